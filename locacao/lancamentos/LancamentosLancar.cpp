#include "Lancamentos.h"

#include "Condominio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "SegundoPlano.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>

namespace Lancamentos {

namespace {

bool ehCota(const QString& tipo)
{
    return tipo == QLatin1String("condominio") || tipo == QLatin1String("fundo_reserva");
}

// O lançamento não cancelado da coluna, competência e tipo (a regra de existe()).
const QString sqlJaLancado
    = QStringLiteral("SELECT id FROM lancamentos WHERE %1 = ? AND competencia = ? "
                     "AND tipo = ? AND situacao <> 'cancelado' LIMIT 1");

// As conferências de já lançado, preparadas uma vez para a lista toda.
class Conferencia
{
public:
    Conferencia()
        : m_encargo(Sql::conexao())
        , m_coluna{QSqlQuery(Sql::conexao()), QSqlQuery(Sql::conexao())}
    {
        m_encargo.prepare(
            QStringLiteral("SELECT id FROM lancamentos WHERE id_encargo = ? AND competencia = ? "
                           "AND situacao <> 'cancelado' LIMIT 1"));
        m_coluna[0].prepare(sqlJaLancado.arg(QLatin1String("id_contrato")));
        m_coluna[1].prepare(sqlJaLancado.arg(QLatin1String("id_cota")));
    }

    // O id do lançamento não cancelado que já cobre o candidato (0 se nenhum):
    // a cobrança mensal pela cobrança e competência; aluguel, cota e fundo de
    // reserva pela regra de existe().
    qint64 existente(const Candidato& c, qint64 idCota, bool* ok, QString* erro)
    {
        QSqlQuery* q = nullptr;
        QVariantList valores;
        if (c.idEncargo > 0) {
            q = &m_encargo;
            valores = {c.idEncargo, c.competencia};
        } else if (c.tipo == QLatin1String("aluguel") && c.idContrato > 0) {
            q = &m_coluna[0];
            valores = {c.idContrato, c.competencia, c.tipo};
        } else if (ehCota(c.tipo) && idCota > 0) {
            q = &m_coluna[1];
            valores = {idCota, c.competencia, c.tipo};
        } else {
            *ok = true;
            return 0;
        }
        for (int i = 0; i < valores.size(); ++i)
            q->bindValue(i, valores.at(i));
        *ok = q->exec();
        if (!*ok) {
            *erro = Sql::textoDoErro(*q);
            return 0;
        }
        const qint64 id = q->next() ? q->value(0).toLongLong() : 0;
        q->finish();
        return id;
    }

private:
    QSqlQuery m_encargo;
    QSqlQuery m_coluna[2]; // id_contrato, id_cota
};

int falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return -1;
}

} // namespace

bool existe(
    const QString& coluna, qint64 id, const QString& competencia, const QString& tipo, bool* ok)
{
    // O nome da coluna vai no texto do SQL: só as duas do programa passam.
    if (coluna != QLatin1String("id_contrato") && coluna != QLatin1String("id_cota")) {
        if (ok)
            *ok = false;
        return false;
    }
    bool rodou = false;
    const QVariant v = Sql::valor(sqlJaLancado.arg(coluna), {id, competencia, tipo}, &rodou);
    if (ok)
        *ok = rodou;
    return rodou && !v.isNull();
}

int lancar(const QList<Candidato>& candidatos, QString* erro, const Progresso& progresso)
{
    if (candidatos.isEmpty())
        return 0;
    // Imediata: a escrita fica reservada antes das conferências, e ninguém
    // lança o mesmo mês entre a conferência e a inclusão.
    Transacao transacao(Transacao::Imediata);
    if (!transacao.aberta())
        return falhar(erro, transacao.erro());
    const QString criadoEm = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    // Os ids da lista de uma vez, pela regra de DbLocal::novoId.
    QString texto;
    qint64 id = DbLocal::novosIds(QStringLiteral("lancamentos"), candidatos.size(), &texto);
    if (id < 1)
        return falhar(erro, texto);
    Conferencia conferencia;
    QSqlQuery inclusao(Sql::conexao());
    if (!inclusao.prepare(QStringLiteral(
            "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, id_cota, "
            "tipo, descricao, valor, vencimento, situacao, criado_em, id_encargo, repassar) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?, ?)")))
        return falhar(erro, Sql::textoDoErro(inclusao));

    const qint64 total = candidatos.size();
    const QString interrompido
        = QStringLiteral("A geração do mês foi interrompida: nada foi lançado.");
    // A janela roda com a transação do mês aberta: o que um evento gravasse nesse
    // meio entraria nela e sumiria num "Cancelar". Enquanto ela roda, só se lê.
    const auto deixarRodar = [&](qint64 feitos) {
        const Sql::SoLeitura soLeitura;
        return progresso(feitos, total);
    };
    if (progresso && !deixarRodar(0))
        return falhar(erro, interrompido);
    qint64 feitos = 0;
    for (const Candidato& c : candidatos) {
        if (progresso && feitos > 0 && feitos % parteDoLancamento == 0 && !deixarRodar(feitos))
            return falhar(erro, interrompido);
        ++feitos;
        // Só a cota da própria unidade ganha linha de cotas: uma cobrança do
        // contrato do tipo condomínio fica só com o contrato.
        const bool daContrato = c.idContrato > 0;
        qint64 idCota = daContrato ? 0 : c.idCota;
        if (ehCota(c.tipo) && !daContrato && idCota < 1 && c.idImovel > 0) {
            idCota = Condominio::garantirCota(c.idImovel);
            if (idCota < 1)
                return falhar(erro, QStringLiteral("não foi possível criar a cota da unidade"));
        }
        bool ok = false;
        const qint64 ja = conferencia.existente(c, idCota, &ok, &texto);
        if (!ok)
            return falhar(erro, texto);
        if (ja > 0)
            return falhar(erro,
                QStringLiteral("\"%1\" já está lançado (lançamento %2). Gere a lista do mês de "
                               "novo.")
                    .arg(c.descricao, DbLocal::textoId(ja)));

        const QVariantList valores = {id++, c.competencia, c.idPessoa, c.idImovel, c.idContrato,
            idCota, c.tipo, c.descricao, Dinheiro::paraSql(c.valor),
            c.vencimento.isValid() ? c.vencimento.toString(Qt::ISODate) : QStringLiteral(""),
            criadoEm, c.idEncargo, c.repassar ? 1 : 0};
        for (int i = 0; i < valores.size(); ++i)
            inclusao.bindValue(i, valores.at(i));
        if (!inclusao.exec())
            return falhar(erro, Sql::textoDoErro(inclusao));
    }
    if (progresso && !deixarRodar(total))
        return falhar(erro, interrompido);
    if (!transacao.confirmar())
        return falhar(erro, transacao.erro());
    return int(candidatos.size());
}

int lancarEmSegundoPlano(
    const QList<Candidato>& candidatos, QString* erro, const Progresso& andamento)
{
    int n = -1;
    QString motivo;
    const bool rodou = SegundoPlano::executar(
        [&](SegundoPlano::Andamento& a) {
            n = lancar(candidatos, &motivo, [&a](qint64 feitos, qint64 total) {
                return SegundoPlano::andar(a, feitos, total);
            });
        },
        andamento, &motivo);
    if (erro && (!rodou || n < 0))
        *erro = motivo;
    return rodou ? n : -1;
}

} // namespace Lancamentos
