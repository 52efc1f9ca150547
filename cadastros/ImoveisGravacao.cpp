/*
 * Shares out a property among its owners and writes the property, its owners and its measures to
 * the database. Shares travel as doubles but are summed and split as whole hundredths of a point,
 * where 10000 stands for 100 %. gravarImovel checks the column names before opening its
 * transaction, then writes the row in imoveis and its rows in imovel_proprietarios under that one
 * transaction. It stores the shares as they come; partesConferem is the separate test of their
 * sum.
 */
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace Imoveis {

namespace {

// A soma das partes em centavos de ponto percentual; false quando uma parte
// não é número ou passa de 100 % para um lado ou outro (veio assim do banco):
// aí não há soma que valha, e nada estoura.
bool somaEmCentavos(const QList<Proprietario>& donos, qint64* soma)
{
    *soma = 0;
    for (const Proprietario& p : donos) {
        // Exactly 100 and -100 still pass. On false, *soma holds just the parts added so far, so
        // callers test the result before using it.
        if (!std::isfinite(p.percentual) || std::fabs(p.percentual) > 100)
            return false;
        *soma += Dinheiro::centesimos(p.percentual);
    }
    return true;
}

// As colunas que a ficha grava (id e ativo não entram).
const QSet<QString>& colunasDoImovel()
{
    static const QSet<QString> c = [] {
        QSet<QString> s;
        for (const char* n : {"id_grupo", "tipo", "identificacao", "endereco", "nr", "complemento",
                 "bairro", "cep", "cidade", "uf", "area_m2", "quartos", "suites", "banheiros",
                 "vagas", "mobiliado", "salas", "area_total_m2", "area_terreno_m2", "frente_m",
                 "situacao_obra", "obra_pct", "entrega", "aceita", "caracteristicas", "latitude",
                 "longitude", "id_captador", "exclusividade_ate", "comissao_venda_pct", "matricula",
                 "inscricao_iptu", "fracao_ideal", "observacoes"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return c;
}

} // namespace

bool adicionarProprietario(QList<Proprietario>& donos, qint64 idPessoa)
{
    if (idPessoa <= 0)
        return false;
    for (const Proprietario& p : donos)
        if (p.idPessoa == idPessoa)
            return false;
    qint64 soma = 0;
    const bool valida = somaEmCentavos(donos, &soma);
    if (donos.isEmpty()) {
        donos.append({idPessoa, 100});
    } else if (valida && soma < 10000) {
        // The newcomer takes what is missing and the others keep theirs: with 60 and 15 in the
        // list soma is 7500, so the new share is 25.
        donos.append({idPessoa, (10000 - soma) / 100.0});
    } else {
        // Partes iguais em centavos; o que sobra da divisão fica com o primeiro,
        // para a soma dar 100 % certinho (33,34 + 33,33 + 33,33).
        donos.append({idPessoa, 0});
        // n already counts the new owner. This also runs when a share could not be summed, and the
        // old shares are overwritten. With 7 owners parte is 1428 and the remainder 4: six get
        // 14.28 and the first 14.32.
        const qint64 n = donos.size();
        const qint64 parte = 10000 / n;
        for (Proprietario& p : donos)
            p.percentual = parte / 100.0;
        donos.first().percentual = (parte + 10000 % n) / 100.0;
    }
    return true;
}

void retirarProprietario(QList<Proprietario>& donos, int linha)
{
    if (linha < 0 || linha >= donos.size())
        return;
    donos.removeAt(linha);
    // With two or more left the shares stay as they were: taking the 20 out of 50, 30 and 20
    // leaves 80, and adicionarProprietario would give the next person the missing 20.
    if (donos.size() == 1)
        donos.first().percentual = 100;
}

bool partesConferem(const QList<Proprietario>& donos, double* soma)
{
    qint64 total = 0;
    if (!somaEmCentavos(donos, &total)) {
        // NaN tells the caller there is no sum to show, which 0 could not, since an empty list
        // sums to 0.
        if (soma)
            *soma = std::numeric_limits<double>::quiet_NaN();
        return false;
    }
    if (soma)
        *soma = total / 100.0;
    // One hundredth of slack either way: three shares of 33.33 sum to 9999 and pass, 9998 does
    // not.
    return donos.isEmpty() || qAbs(total - 10000) <= 1;
}

QString textoDosProprietarios(const QList<Proprietario>& donos)
{
    QStringList partes;
    for (const Proprietario& p : donos)
        partes << QStringLiteral("%1:%2").arg(p.idPessoa).arg(p.percentual, 0, 'f', 2);
    return partes.join(QLatin1Char(';'));
}

// A day is put in front so that QDate has a whole date to check: 03/2026 becomes 01/03/2026 and
// then 2026-03, while 13/2026 or an empty text gives an empty string.
QString mesDeEntrega(const QString& texto)
{
    const QDate d = QDate::fromString(QStringLiteral("01/") + texto, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString();
}

bool gravarImovel(qint64 id, const QMap<QString, QString>& valores,
    const QList<Proprietario>& donos, qint64* idGravado, QString* erro, FalhaGravacao* falha)
{
    auto falhar = [&](FalhaGravacao f, const QString& texto) {
        if (falha)
            *falha = f;
        if (erro)
            *erro = texto;
        return false;
    };
    if (falha)
        *falha = FalhaGravacao::Nenhuma;
    QStringList colunas;
    QVariantList dados;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        // The names are joined into the SQL text, where a bound value cannot stand, so just the
        // names in colunasDoImovel get through.
        if (!colunasDoImovel().contains(it.key()))
            return falhar(
                FalhaGravacao::Registro, QStringLiteral("coluna desconhecida: ") + it.key());
        colunas << it.key();
        dados << it.value();
    }
    if (colunas.isEmpty())
        return falhar(FalhaGravacao::Registro, QStringLiteral("nada para gravar"));

    Transacao t;
    if (!t.aberta())
        return falhar(FalhaGravacao::Registro, t.erro());

    QSqlQuery q;
    QString texto;
    qint64 idFinal = id;
    if (id > 0) {
        QStringList sets;
        for (const QString& c : colunas)
            sets << c + QStringLiteral(" = ?");
        dados << id;
        if (!Sql::executar(q,
                QStringLiteral("UPDATE imoveis SET %1 WHERE id = ?")
                    .arg(sets.join(QStringLiteral(", "))),
                dados, &texto))
            return falhar(FalhaGravacao::Registro, texto);
        if (q.numRowsAffected() < 1)
            return falhar(FalhaGravacao::Registro,
                QStringLiteral(
                    "o imóvel não está mais no banco (foi apagado em outro computador?)"));
    } else {
        const qint64 novo = DbLocal::novoId(QStringLiteral("imoveis"), &texto);
        if (novo <= 0)
            return falhar(FalhaGravacao::Registro, texto);
        dados.prepend(novo);
        QStringList marcas(colunas.size(), QStringLiteral("?"));
        if (!Sql::executar(q,
                QStringLiteral("INSERT INTO imoveis (id, %1) VALUES (?, %2)")
                    .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                dados, &texto))
            return falhar(FalhaGravacao::Registro, texto);
        idFinal = novo;
    }

    // The owners are replaced whole: an empty list leaves the property with none, and for a new
    // property there is nothing to delete.
    if (!Sql::executar(QStringLiteral("DELETE FROM imovel_proprietarios WHERE id_imovel = ?"),
            {idFinal}, &texto))
        return falhar(FalhaGravacao::Proprietarios, texto);
    QSqlQuery ins;
    ins.prepare(QStringLiteral(
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (?, ?, ?)"));
    for (const Proprietario& p : donos) {
        ins.addBindValue(idFinal);
        ins.addBindValue(p.idPessoa);
        ins.addBindValue(p.percentual);
        if (!ins.exec())
            return falhar(FalhaGravacao::Proprietarios, ins.lastError().text());
    }
    if (!t.confirmar())
        return falhar(FalhaGravacao::Proprietarios, t.erro());
    // Handed over after the commit, so the caller gets no id for a property that was not saved.
    if (idGravado)
        *idGravado = idFinal;
    return true;
}

bool gravarMedidas(qint64 idImovel, const Medidas& medidas, QString* erro)
{
    return Sql::executar(QStringLiteral("UPDATE imoveis SET area_m2 = ?, quartos = ?, suites = ?, "
                                        "banheiros = ?, vagas = ?, mobiliado = ? WHERE id = ?"),
        {Dinheiro::decimalDuasCasas(medidas.area_m2), medidas.quartos, medidas.suites,
            medidas.banheiros, medidas.vagas, medidas.mobiliado ? 1 : 0, idImovel},
        erro);
}

} // namespace Imoveis
