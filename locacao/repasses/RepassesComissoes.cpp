#include "Repasses.h"

#include "ComissoesDeVenda.h"
#include "Contratos.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QCollator>
#include <QLocale>
#include <QMap>
#include <QSqlRecord>
#include <algorithm>

namespace Repasses {

namespace {

struct Intermediacao
{
    qint64 soma = 0;
    bool feito = true;
    QString imovel;
};

} // namespace

QList<Comissao> comissoesCorretores(const QString& competencia)
{
    QList<Comissao> lista;
    QMap<qint64, Intermediacao> contratos; // em ordem de id
    for (const Linha& l : calcularMes(competencia)) {
        if (l.intermediacao <= 0)
            continue;
        Intermediacao& i = contratos[l.idContrato];
        i.soma += l.intermediacao;
        i.feito = i.feito && l.idRepasse > 0;
        i.imovel = l.imovel;
    }
    bool ok = false;
    for (auto it = contratos.constBegin(); it != contratos.constEnd(); ++it) {
        const QList<QSqlRecord> r = Sql::linhas(
            QStringLiteral("SELECT c.id_corretor, c.corretor_pct, p.nome FROM contratos c "
                           "LEFT JOIN pessoas p ON p.id = c.id_corretor WHERE c.id = ?"),
            {it.key()}, &ok);
        if (r.isEmpty())
            continue;
        const qint64 corretor = r.first().value(0).toLongLong();
        const double pct = r.first().value(1).toDouble();
        if (corretor <= 0 || pct <= 0)
            continue;
        Comissao c;
        c.idCorretor = corretor;
        c.corretor = r.first().value(2).toString();
        c.descricao = it->imovel;
        c.base = it->soma;
        c.pct = pct;
        c.valor = Contratos::comissaoDoCorretor(c.base, pct);
        c.repasseFeito = it->feito;
        lista << c;
    }

    for (const ComissoesDeVenda::Recebida& v : ComissoesDeVenda::recebidasNoMes(competencia)) {
        if (v.idCorretor <= 0 || v.corretorPct <= 0)
            continue;
        Comissao c;
        c.idCorretor = v.idCorretor;
        c.corretor = Sql::valor(
            QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"), {v.idCorretor}, &ok)
                         .toString();
        c.descricao = QStringLiteral("Venda: ") + Imoveis::descricao(v.idImovel);
        c.base = v.valor;
        c.pct = v.corretorPct;
        c.valor = v.doCorretor;
        lista << c;
    }

    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(lista.begin(), lista.end(), [&col](const Comissao& a, const Comissao& b) {
        const int n = col.compare(a.corretor, b.corretor);
        if (n != 0)
            return n < 0;
        return col.compare(a.descricao, b.descricao) < 0;
    });
    return lista;
}

} // namespace Repasses
