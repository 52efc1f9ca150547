/*
 * Changes one contract's rent in the database together with its history row, both or neither. The
 * stored rent, status and last adjustment date are read inside the transaction and checked before
 * the new value is worked out. Refusals found before the first write return at once, while later
 * failures meet at one rollback that joins their messages.
 */
#include "Reajustes.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QSqlQuery>

namespace Reajustes {

namespace {

// Lets each refusal be a single return statement; `erro` may be null when the caller wants no
// reason.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

bool aplicar(qint64 idContrato, const QString& indice, double percentual, const QString& periodo,
    const QDate& data, QString* erro)
{
    if (!data.isValid())
        return falhar(erro, QStringLiteral("data do reajuste inválida"));
    // Imediata: a leitura e a escrita ficam juntas, e outro processo não
    // reajusta o mesmo contrato entre uma e outra.
    Transacao transacao(Transacao::Imediata);
    if (!transacao.aberta())
        return falhar(erro, transacao.erro());

    QSqlQuery q;
    QString texto;
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT valor_aluguel, situacao, ultimo_reajuste FROM contratos WHERE id = ?"),
            {idContrato}, &texto)
        || !q.next())
        return falhar(erro, QStringLiteral("contrato não encontrado"));
    const qint64 anterior = Dinheiro::deSql(q.value(0));
    const bool ativo = q.value(1).toString() == QLatin1String("ativo");
    // A null or unreadable date gives an invalid QDate, which counts as no earlier adjustment and
    // skips the 10-month check below. A last adjustment on 2024-05-10 blocks up to and including
    // 2025-03-10.
    const QDate ultimo = QDate::fromString(q.value(2).toString(), Qt::ISODate);
    q.finish();
    if (!ativo)
        return falhar(erro, QStringLiteral("o contrato não está mais ativo"));
    // A mesma regra da lista do mês: um reajuste nos últimos 10 meses barra
    // outro (a lista pode ter sido lida antes de outro computador reajustar).
    if (ultimo.isValid() && ultimo.addMonths(10) >= data)
        return falhar(erro,
            QStringLiteral("o contrato já foi reajustado em %1")
                .arg(ultimo.toString(QStringLiteral("dd/MM/yyyy"))));

    // Based on the rent just read, not on the one a screen showed, so the old and new values in
    // the history match the row being changed.
    const qint64 novo = novoAluguel(anterior, percentual);
    const QString dataIso = data.toString(Qt::ISODate);
    QString erroUpdate, erroInsert;
    int linhas = 0;
    bool certo = Sql::executar(
        QStringLiteral("UPDATE contratos SET valor_aluguel = ?, ultimo_reajuste = ? WHERE id = ? "
                       "AND situacao = 'ativo'"),
        {Dinheiro::paraSql(novo), dataIso, idContrato}, &erroUpdate, &linhas);
    // An UPDATE that matches no row still succeeds as SQL, so the row count is what reveals a
    // contract that is no longer active.
    if (certo && linhas != 1) {
        certo = false;
        erroUpdate = QStringLiteral("o contrato não está mais ativo");
    }
    if (certo) {
        // Reached only once the rent was updated; an id of 0 or less counts as a failure and leads
        // to the rollback below.
        const qint64 id = DbLocal::novoId(QStringLiteral("contrato_reajustes"), &erroInsert);
        certo = id > 0
            && Sql::executar(
                QStringLiteral("INSERT INTO contrato_reajustes (id, id_contrato, data, indice, "
                               "percentual, periodo, valor_anterior, valor_novo, criado_em) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, idContrato, dataIso, indice, QString::number(percentual, 'f', 4), periodo,
                    Dinheiro::paraSql(anterior), Dinheiro::paraSql(novo),
                    Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                &erroInsert);
    }
    if (certo && !transacao.confirmar()) {
        certo = false;
        erroInsert = transacao.erro();
    }
    if (!certo) {
        transacao.desfazer();
        return falhar(erro, (erroUpdate + QLatin1Char(' ') + erroInsert).trimmed());
    }
    qInfo() << "[Reajustes] contrato" << idContrato << indice << percentual << "%:" << anterior
            << "->" << novo;
    return true;
}

} // namespace Reajustes
