/*
 * Creates the accounts that pay owners their monthly repasses, and pays or reopens accounts in
 * general. chave_repasse links such an account to its repasse: criarDosRepasses writes it, and
 * pagar and desfazerPagamento split it again to act on the repasse itself. Accounts without a
 * valid key have only their own payment columns changed. Creation for a month runs in one
 * transaction, and running it again updates the open accounts instead of adding new ones.
 */
#include "ContasPagar.h"

#include "Dinheiro.h"
#include "PortaoDaRede.h"
#include "Repasses.h"
#include "Sql.h"
#include "Transacao.h"

#include <QHash>
#include <QSqlRecord>
#include <QStringList>

namespace ContasPagar {

namespace {

bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// A chave "competencia|contrato|pessoa" de uma conta de repasse.
struct Chave
{
    bool valida = false;
    QString competencia;
    qint64 idContrato = 0;
    qint64 idPessoa = 0;
};

// "2024-01|12|34" gives competencia "2024-01", contract 12 and person 34. Another number of parts,
// or an id that is not a number, leaves valida false, and the account is then handled as an
// ordinary one.
Chave lerChave(const QString& texto)
{
    Chave k;
    const QStringList partes = texto.split(QLatin1Char('|'));
    if (texto.isEmpty() || partes.size() != 3)
        return k;
    bool okContrato = false, okPessoa = false;
    k.competencia = partes[0];
    k.idContrato = partes[1].toLongLong(&okContrato);
    k.idPessoa = partes[2].toLongLong(&okPessoa);
    k.valida = okContrato && okPessoa;
    return k;
}

} // namespace

// An account with a valid key is paid by marking its repasse; the others get the payment written
// straight into their row. valorPago is used only in that direct UPDATE.
bool pagar(qint64 id, const QDate& data, qint64 valorPago, const QString& forma, QString* erro)
{
    bool lida = false;
    QString erroLido;
    const Conta c = carregar(id, &lida, &erroLido);
    if (!lida)
        return falhar(erro, erroLido);
    // The read worked but found no row, so the account was deleted in the meantime.
    if (c.id == 0)
        return falhar(erro, QStringLiteral("A conta não existe mais."));
    const Chave k = lerChave(c.chave_repasse);
    if (k.valida) {
        // Pagar a conta de um repasse é marcar o repasse: só a conta dele é calculada.
        bool ok = false;
        QString e;
        const QList<Repasses::Linha> linhas
            = Repasses::linhasDoContrato(k.competencia, k.idContrato, &ok, &e);
        if (!ok)
            return falhar(erro, e);
        // Only the line of the same person that is not yet marked as passed on will do. When there
        // is none, the code goes on to the UPDATE below and marks just the account.
        for (const Repasses::Linha& l : linhas)
            if (l.idPessoa == k.idPessoa && l.idRepasse == 0)
                return Repasses::marcarRepassado(
                    k.competencia, l, data, forma, QStringLiteral("Pelas contas a pagar"), erro);
    }
    return Sql::executar(
        QStringLiteral(
            "UPDATE contas_pagar SET pago_em = ?, valor_pago = ?, forma = ? WHERE id = ?"),
        {data.toString(QStringLiteral("yyyy-MM-dd")), Dinheiro::paraSql(valorPago),
            Repasses::semNulo(forma), id},
        erro);
}

// Mirrors pagar: with a valid key and a stored repasse, the repasse is undone; otherwise the
// payment columns go back to empty, and the empty pago_em is what makes the account open again.
bool desfazerPagamento(qint64 id, QString* erro)
{
    bool ok = false;
    QString e;
    const QString chave = Sql::valor(
        QStringLiteral("SELECT chave_repasse FROM contas_pagar WHERE id = ?"), {id}, &ok, &e)
                              .toString();
    if (!ok)
        return falhar(erro, e);
    const Chave k = lerChave(chave);
    if (k.valida) {
        const qint64 idRepasse
            = Sql::valor(QStringLiteral("SELECT id FROM repasses WHERE competencia = ? AND "
                                        "id_contrato = ? AND id_pessoa = ?"),
                {k.competencia, k.idContrato, k.idPessoa}, &ok, &e)
                  .toLongLong();
        if (!ok)
            return falhar(erro, e);
        if (idRepasse > 0)
            return Repasses::desfazer(idRepasse, erro);
    }
    return Sql::executar(QStringLiteral("UPDATE contas_pagar SET pago_em = '', valor_pago = 0, "
                                        "forma = '' WHERE id = ?"),
        {id}, erro);
}

// Returns how many accounts were created, or -1 with the reason in erro. 0 is a normal result, for
// example when the month's accounts already exist and only their values were updated.
int criarDosRepasses(const QString& competencia, QString* erro)
{
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        falhar(erro, PortaoDaRede::soNoResponsavel(QStringLiteral("Criar as contas dos repasses")));
        return -1;
    }
    // Adding "-01" both checks the text and gives the first day of the month: "2024-13" yields an
    // invalid date and stops here.
    const QDate inicio
        = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!inicio.isValid()) {
        falhar(erro, QStringLiteral("Mês inválido."));
        return -1;
    }
    bool diaLido = false;
    QString erroDia;
    const int dia = diaRepasse(&diaLido, &erroDia);
    if (!diaLido) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: não foi possível ler o dia do repasse (%1).")
                .arg(erroDia));
        return -1;
    }
    // The repasse is due in the month after the competencia. For "2024-01" and day 10: 2024-01-01
    // plus one month is 2024-02-01, plus 9 days is 2024-02-10. As the day is at most 28, the date
    // stays within that month.
    const QDate vencimento = inicio.addMonths(1).addDays(dia - 1);

    // Todas as contas do mês numa transação: uma que falha desfaz as outras.
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: o banco de dados não abriu a gravação (%1).")
                .arg(t.erro()));
        return -1;
    }

    // As contas de repasse que o mês já tem, de uma vez: chave -> (id, aberta).
    struct Existente
    {
        qint64 id = 0;
        bool aberta = false;
    };
    QHash<QString, Existente> existentes;
    // Sem saber as que já existem, criar faria contas em dobro.
    bool ok = false;
    QString texto;
    // The key starts with the month, so "2024-01|%" brings that month's accounts, whether open or
    // paid.
    const QList<QSqlRecord> jaTem
        = Sql::linhas(QStringLiteral("SELECT id, pago_em, chave_repasse FROM contas_pagar "
                                     "WHERE chave_repasse LIKE ?"),
            {competencia + QStringLiteral("|%")}, &ok, &texto);
    if (!ok) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: não foi possível ler as contas de repasse "
                           "do mês (%1).")
                .arg(texto));
        return -1;
    }
    // An empty pago_em means open; the loop below needs this to know which values it may still
    // change.
    for (const QSqlRecord& r : jaTem)
        existentes.insert(
            r.value(2).toString(), {r.value(0).toLongLong(), r.value(1).toString().isEmpty()});
    const QList<Repasses::Linha> linhas = Repasses::calcularMes(competencia, &ok, &texto);
    if (!ok) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: não foi possível calcular os repasses do mês "
                           "(%1).")
                .arg(texto));
        return -1;
    }

    // O motivo do banco já vem em português, com o texto do driver depois dele.
    auto recusar = [&](const Repasses::Linha& l, const QString& motivo) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: a conta do repasse de %1 (%2) não foi "
                           "gravada (%3).")
                .arg(l.proprietario, l.imovel, motivo));
        return -1;
    };
    int criadas = 0;
    for (const Repasses::Linha& l : linhas) {
        // Leaves out lines with no person to pay, those already passed on and those with nothing
        // to pay.
        if (l.idPessoa <= 0 || l.idRepasse > 0 || l.valor <= 0)
            continue;
        const QString chave = Repasses::chave(competencia, l.idContrato, l.idPessoa);
        const auto it = existentes.constFind(chave);
        if (it != existentes.constEnd()) {
            // An open account follows the newly calculated value; a paid one keeps the value it
            // had. Neither counts as created, and the other fields stay as they are.
            if (it->aberta
                && !Sql::executar(QStringLiteral("UPDATE contas_pagar SET valor = ? WHERE id = ?"),
                    {Dinheiro::paraSql(l.valor), it->id}, &texto))
                return recusar(l, texto);
            continue;
        }
        Conta c;
        c.descricao = QStringLiteral("Repasse %1 - %2")
                          .arg(inicio.toString(QStringLiteral("MM/yyyy")), l.imovel)
                          .left(120);
        c.id_pessoa = l.idPessoa;
        c.categoria = QStringLiteral("repasse");
        c.vencimento = vencimento;
        c.valor = l.valor;
        c.id_contrato = l.idContrato;
        c.competencia = competencia;
        // Without this key a new run would not find the account, and paying it would not mark the
        // repasse.
        c.chave_repasse = chave;
        // texto is shared by several calls, so it is emptied to keep an earlier message out of the
        // reason for this failure.
        texto.clear();
        // Uses the transaction already open here, where salvar would open its own. Returning on
        // the first failure skips the commit, so the month is not left half created.
        if (salvarNaTransacao(c, &texto) < 1)
            return recusar(l, texto);
        ++criadas;
    }
    if (!t.confirmar()) {
        falhar(erro,
            QStringLiteral("Nenhuma conta foi criada: o banco de dados não confirmou a gravação "
                           "(%1).")
                .arg(t.erro()));
        return -1;
    }
    return criadas;
}

} // namespace ContasPagar
