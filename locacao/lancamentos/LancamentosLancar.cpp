#include "Lancamentos.h"

#include "Condominio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>

namespace Lancamentos {

namespace {

bool ehCota(const QString& tipo)
{
    return tipo == QLatin1String("condominio") || tipo == QLatin1String("fundo_reserva");
}

// O id do lançamento não cancelado que já cobre o candidato (0 se nenhum):
// a cobrança mensal pela cobrança e competência; aluguel, cota e fundo de
// reserva pela regra de existe().
qint64 lancamentoExistente(const Candidato& c, qint64 idCota, bool* ok, QString* erro)
{
    QString coluna;
    qint64 id = 0;
    if (c.idEncargo > 0) {
        return Sql::valor(
            QStringLiteral("SELECT id FROM lancamentos WHERE id_encargo = ? AND competencia = ? "
                           "AND situacao <> 'cancelado' LIMIT 1"),
            {c.idEncargo, c.competencia}, ok, erro)
            .toLongLong();
    }
    if (c.tipo == QLatin1String("aluguel") && c.idContrato > 0) {
        coluna = QStringLiteral("id_contrato");
        id = c.idContrato;
    } else if (ehCota(c.tipo) && idCota > 0) {
        coluna = QStringLiteral("id_cota");
        id = idCota;
    } else {
        *ok = true;
        return 0;
    }
    return Sql::valor(QStringLiteral("SELECT id FROM lancamentos WHERE %1 = ? AND competencia = ? "
                                     "AND tipo = ? AND situacao <> 'cancelado' LIMIT 1")
                          .arg(coluna),
        {id, c.competencia, c.tipo}, ok, erro)
        .toLongLong();
}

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
    const QVariant v
        = Sql::valor(QStringLiteral("SELECT 1 FROM lancamentos WHERE %1 = ? AND competencia = ? "
                                    "AND tipo = ? AND situacao <> 'cancelado' LIMIT 1")
                         .arg(coluna),
            {id, competencia, tipo}, &rodou);
    if (ok)
        *ok = rodou;
    return rodou && !v.isNull();
}

int lancar(const QList<Candidato>& candidatos, QString* erro)
{
    if (candidatos.isEmpty())
        return 0;
    // Imediata: a escrita fica reservada antes das conferências, e ninguém
    // lança o mesmo mês entre a conferência e a inclusão.
    Transacao transacao(Transacao::Imediata);
    if (!transacao.aberta())
        return falhar(erro, transacao.erro());
    const QString criadoEm
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    QSqlQuery inclusao;
    if (!inclusao.prepare(QStringLiteral(
            "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, id_cota, "
            "tipo, descricao, valor, vencimento, situacao, criado_em, id_encargo, repassar) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?, ?)")))
        return falhar(erro, Sql::textoDoErro(inclusao));

    for (const Candidato& c : candidatos) {
        qint64 idCota = c.idCota;
        if (ehCota(c.tipo) && idCota < 1 && c.idImovel > 0) {
            idCota = Condominio::garantirCota(c.idImovel);
            if (idCota < 1)
                return falhar(erro, QStringLiteral("não foi possível criar a cota da unidade"));
        }
        bool ok = false;
        QString texto;
        const qint64 ja = lancamentoExistente(c, idCota, &ok, &texto);
        if (!ok)
            return falhar(erro, texto);
        if (ja > 0)
            return falhar(erro,
                QStringLiteral("\"%1\" já está lançado (lançamento %2). Gere a lista do mês de "
                               "novo.")
                    .arg(c.descricao, DbLocal::textoId(ja)));

        const qint64 id = DbLocal::novoId(QStringLiteral("lancamentos"), &texto);
        if (id < 1)
            return falhar(erro, texto);
        const QVariantList valores = {id, c.competencia, c.idPessoa, c.idImovel, c.idContrato,
            idCota, c.tipo, c.descricao, Dinheiro::paraSql(c.valor),
            c.vencimento.isValid() ? c.vencimento.toString(Qt::ISODate) : QStringLiteral(""),
            criadoEm, c.idEncargo, c.repassar ? 1 : 0};
        for (int i = 0; i < valores.size(); ++i)
            inclusao.bindValue(i, valores.at(i));
        if (!inclusao.exec())
            return falhar(erro, Sql::textoDoErro(inclusao));
    }
    if (!transacao.confirmar())
        return falhar(erro, transacao.erro());
    return int(candidatos.size());
}

} // namespace Lancamentos
