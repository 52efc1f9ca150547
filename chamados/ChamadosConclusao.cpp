// A conclusão do chamado com o custo lançado para quem paga, e a reabertura.
#include "Chamados.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace Chamados {

namespace {

QDate hoje()
{
    return Relogio::hoje();
}

// Gives the month key, year first and two-digit month, so a day in March yields a key ending in
// "-03". The charge, the discount and the preview text take their month from here.
QString competenciaDeAgora()
{
    return hoje().toString(QStringLiteral("yyyy-MM"));
}

// The result is false on every path, so a bool function can refuse with `return falhar(...)`. A
// null `erro` just drops the text.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// The match is exact: other casing or an empty text is refused. `previaConclusao` asks this before
// looking at the cost, so even a conclusion without cost needs one of these three codes.
bool codigoDePagador(const QString& quemPaga)
{
    return quemPaga == QLatin1String("proprietario") || quemPaga == QLatin1String("inquilino")
        || quemPaga == QLatin1String("imobiliaria");
}

// O contrato que recebe o lançamento: o do chamado se é do imóvel do chamado
// e ainda ativo. Senão, o desconto do proprietário vai para o ativo do imóvel;
// a cobrança ao inquilino de um contrato que terminou não: o de agora não
// pediu o conserto, e `encerrado` diz por quê. Um contrato de outro imóvel
// nunca recebe o custo. `lido` false quando o contrato não pôde ser lido.
qint64 contratoDoLancamento(const Chamado& c, bool inquilino, bool* encerrado, bool* lido)
{
    *encerrado = false;
    *lido = true;
    // Without a property there is nothing to look up. The 0 goes out with `lido` still true, so
    // callers take it as "no contract" and not as a failed read.
    if (c.id_imovel <= 0)
        return 0;
    if (c.id_contrato > 0) {
        const QVariant situacao
            = Sql::valor(QStringLiteral("SELECT situacao FROM contratos WHERE id = ? AND "
                                        "id_imovel = ?"),
                {c.id_contrato, c.id_imovel}, lido);
        if (!*lido)
            return 0;
        if (situacao.toString() == QLatin1String("ativo"))
            return c.id_contrato;
        // A valid value means the ticket's own contract was found but isn't active. Only the
        // tenant stops here; for the owner, or when the query brought nothing, the search goes on
        // to the property's active contract.
        if (inquilino && situacao.isValid()) {
            *encerrado = true;
            return 0;
        }
    }
    return contratoAtivo(c.id_imovel, lido);
}

} // namespace

QString descricaoConserto(const Chamado& c)
{
    QString texto = c.descricao.simplified();
    // The result never passes 70 characters: a text of 70 stays whole, while one of 71 keeps its
    // first 67 plus the three dots. Since `simplified()` ran first, line breaks are already single
    // spaces and a blank description is empty, which is what brings in the category label below.
    if (texto.size() > 70)
        texto = texto.left(67) + QStringLiteral("...");
    if (texto.isEmpty())
        texto = rotuloCategoria(c.categoria);
    return QStringLiteral("Conserto (chamado nº %1): %2").arg(DbLocal::textoId(c.id), texto);
}

// Writes nothing. An empty return means the conclusion is refused, with the reason in `erro`; any
// other text means it may go ahead. `concluir` relies on this as its validation, so a new branch
// that accepts must return some text and one that refuses must return empty.
QString previaConclusao(const Chamado& c, qint64 custo, const QString& quemPaga, QString* erro)
{
    if (!codigoDePagador(quemPaga)) {
        falhar(erro, QStringLiteral("Quem paga não é conhecido: \"%1\".").arg(quemPaga));
        return {};
    }
    // Zero and negative costs are treated alike, and answered before the contract lookup because
    // nothing will be posted. The agency case below also skips the lookup.
    if (custo < 1)
        return QStringLiteral("Sem custo: o chamado só fica como concluído.");
    if (quemPaga == QLatin1String("imobiliaria"))
        return QStringLiteral("Custo de ") + Texto::dinheiro(custo)
            + QStringLiteral(" por conta da imobiliária: só fica registrado.");
    const bool inquilino = quemPaga == QLatin1String("inquilino");
    bool encerrado = false;
    bool lido = false;
    const qint64 contrato = contratoDoLancamento(c, inquilino, &encerrado, &lido);
    // The order of these three checks matters: a failed read and an ended contract also come back
    // as contract 0, so testing `contrato <= 0` first would tell the user the property has no
    // active contract.
    if (!lido) {
        falhar(erro, QStringLiteral("Não consegui ler o contrato do chamado."));
        return {};
    }
    if (encerrado) {
        falhar(erro,
            QStringLiteral("O contrato deste chamado não está mais ativo: o inquilino dele não é "
                           "cobrado por aqui, e quem mora lá agora não pediu o conserto. Escolha "
                           "quem paga: o proprietário ou a imobiliária."));
        return {};
    }
    if (contrato <= 0) {
        falhar(erro,
            inquilino
                ? QStringLiteral("O imóvel não tem contrato ativo: não há inquilino para cobrar.")
                : QStringLiteral("O imóvel não tem contrato ativo: não há repasse de onde "
                                 "descontar. Escolha \"a imobiliária\" e combine o "
                                 "pagamento com o proprietário por fora."));
        return {};
    }
    const QString mes = Lancamentos::competenciaPorExtenso(competenciaDeAgora());
    if (!inquilino)
        return QStringLiteral("Um desconto de %1 no repasse de %2 do proprietário (\"%3\").")
            .arg(Texto::dinheiro(custo), mes, descricaoConserto(c));
    bool inquilinoLido = false;
    // A value of 0 or less covers both a contract without a tenant and a failed read; only the
    // flag tells which message is true.
    if (inquilinoDoContrato(contrato, &inquilinoLido) <= 0) {
        falhar(erro,
            inquilinoLido ? QStringLiteral("O contrato do imóvel não tem locatário.")
                          : QStringLiteral("Não consegui ler o locatário do contrato."));
        return {};
    }
    return QStringLiteral("Uma cobrança de %1 para o inquilino, em %2, junto com o aluguel (mesmo "
                          "vencimento, aviso e PIX). O dinheiro fica com a imobiliária (não vai no "
                          "repasse).")
        .arg(Texto::dinheiro(custo), mes);
}

// Checks, posts the cost to whoever pays, then marks the ticket and writes the note, all under one
// transaction. `confirmar` is reached only when every step succeeded, so the ticket and its charge
// or discount are saved together.
bool concluir(qint64 idChamado, const QDate& concluidoEm, qint64 custo, const QString& quemPaga,
    QString* erro)
{
    // A escrita fica reservada antes de ler: dois computadores (ou dois
    // cliques) não concluem o mesmo chamado duas vezes.
    Transacao t(Transacao::Imediata);
    if (!t.aberta())
        return falhar(erro, t.erro());
    bool chamadoLido = false;
    const Chamado c = carregar(idChamado, &chamadoLido, nullptr);
    if (!chamadoLido)
        return falhar(erro, QStringLiteral("Não consegui ler o chamado."));
    if (c.id <= 0)
        return falhar(erro, QStringLiteral("Chamado não encontrado."));
    // Together with the reserved write, this is what stops a second conclusion: whoever comes
    // later reads "concluido" here and leaves before posting another charge.
    if (c.situacao != QLatin1String("aberto") && c.situacao != QLatin1String("agendado"))
        return falhar(erro,
            QStringLiteral("Só um chamado aberto ou agendado pode ser concluído (este está "
                           "\"%1\").")
                .arg(rotuloSituacao(c.situacao)));
    QString motivo;
    // The same rules the user saw in the preview run again on the ticket just loaded, since its
    // contract or tenant may have changed in the meantime.
    if (previaConclusao(c, custo, quemPaga, &motivo).isEmpty())
        return falhar(erro, motivo);
    // From here on a negative cost counts as zero: neither posting branch runs, and zero is what
    // gets stored.
    if (custo < 1)
        custo = 0;

    // Taken from today and not from `concluidoEm`. A repair finished on the 28th of last month and
    // recorded on the 2nd is still charged or discounted in the current month. Read once so that
    // the posting, its due date and the ticket agree.
    const QString competencia = competenciaDeAgora();
    bool encerrado = false;
    bool contratoLido = false;
    // The preview returns only text, so the contract is looked up again. It can be 0 when the
    // agency pays, but the branches below use it only for a positive cost charged to tenant or
    // owner, where the preview already required a contract.
    const qint64 contrato = contratoDoLancamento(
        c, quemPaga == QLatin1String("inquilino"), &encerrado, &contratoLido);
    if (!contratoLido || encerrado)
        return falhar(erro, QStringLiteral("Não consegui ler o contrato do chamado."));
    // At most one of these becomes positive, as the branches exclude each other. The zeros are
    // stored too, and `reabrir` reads them as nothing to undo.
    qint64 idLancamento = 0;
    qint64 idDesconto = 0;
    QString texto;
    if (custo > 0 && quemPaga == QLatin1String("inquilino")) {
        bool lido = false;
        QString erroDia;
        const QVariant dia
            = Sql::valor(QStringLiteral("SELECT dia_vencimento FROM contratos WHERE id = ?"),
                {contrato}, &lido, &erroDia);
        if (!lido)
            return falhar(
                erro, QStringLiteral("Não consegui ler o vencimento do contrato: %1").arg(erroDia));
        Lancamentos::Candidato l;
        l.competencia = competencia;
        l.tipo = QStringLiteral("extra");
        bool inquilinoLido = false;
        l.idPessoa = inquilinoDoContrato(contrato, &inquilinoLido);
        if (!inquilinoLido || l.idPessoa <= 0)
            return falhar(erro, QStringLiteral("Não consegui ler o locatário do contrato."));
        l.idImovel = c.id_imovel;
        l.idContrato = contrato;
        // Keeps this charge out of the owner's transfer, as the preview tells the user: the money
        // stays with the agency.
        l.repassar = false;
        l.descricao = descricaoConserto(c);
        l.valor = custo;
        bool formaLida = false;
        const QString forma = Lancamentos::formaAluguel(contrato, &formaLida);
        if (!formaLida)
            return falhar(erro, QStringLiteral("Não consegui ler a forma do aluguel do contrato."));
        // A contract with no due day falls back to day 10; one that stores 5 uses 5. The rent's
        // payment form also goes into the calculation, so it must be read before this.
        l.vencimento = Lancamentos::vencimento(competencia, dia.isNull() ? 10 : dia.toInt(), forma);
        if (!Lancamentos::incluirAberto(l, Relogio::agoraTexto(), &texto, &idLancamento))
            return falhar(erro, texto);
    } else if (custo > 0 && quemPaga == QLatin1String("proprietario")) {
        if (!Repasses::incluirDesconto(competencia, contrato, QStringLiteral("conserto"),
                descricaoConserto(c), custo, &texto, &idDesconto))
            return falhar(erro, texto);
    }
    const QDate dia = concluidoEm.isValid() ? concluidoEm : hoje();
    // The note is written only if the update worked, and `texto` carries the message of the step
    // that failed. The discount's month is stored only when a discount was created; otherwise the
    // column is null. The payer is saved even when the cost is zero.
    if (!Sql::executar(
            QStringLiteral("UPDATE chamados SET situacao = 'concluido', concluido_em = ?, custo = "
                           "?, quem_paga = ?, id_lancamento = ?, id_desconto = ?, "
                           "competencia_desconto = ? WHERE id = ?"),
            {dia.toString(QStringLiteral("yyyy-MM-dd")), Dinheiro::paraSql(custo), quemPaga,
                idLancamento, idDesconto, idDesconto > 0 ? QVariant(competencia) : QVariant(),
                idChamado},
            &texto)
        || !anotar(idChamado,
            QStringLiteral("Concluído. Custo %1; quem paga: %2.")
                .arg(Texto::dinheiro(custo), rotuloQuemPaga(quemPaga)),
            &texto))
        return falhar(erro, texto);
    if (!t.confirmar())
        return falhar(erro, t.erro());
    return true;
}

// Undoes what `concluir` posted and returns the ticket to "aberto", unless the money has already
// moved. Database failures reach the user as one general message, with the detail only in the log;
// refusals the user can act on have their own text.
bool reabrir(qint64 idChamado, QString* erro)
{
    const QString naoDeu = QStringLiteral("Não foi possível reabrir o chamado.");
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        qWarning().noquote() << "[Chamados] reabrir" << idChamado << ":" << t.erro();
        return falhar(erro, naoDeu);
    }
    // Tudo é conferido de novo aqui dentro: o recebimento ou o repasse podem ter
    // sido feitos em outro computador depois de a ficha abrir.
    bool lido = false;
    const Chamado c = carregar(idChamado, &lido, nullptr);
    if (!lido)
        return falhar(erro, naoDeu);
    if (c.id <= 0)
        return falhar(erro, QStringLiteral("Chamado não encontrado."));
    if (c.situacao != QLatin1String("concluido"))
        return falhar(erro, QStringLiteral("Este chamado não está concluído."));
    bool ok = true;
    QString texto;
    // Stays empty when the conclusion created no charge, so it matches neither "pago" nor "aberto"
    // and both the refusal and the cancellation are skipped.
    QString situacaoLancamento;
    if (c.id_lancamento > 0) {
        situacaoLancamento
            = Sql::valor(QStringLiteral("SELECT situacao FROM lancamentos WHERE id = ?"),
                {c.id_lancamento}, &ok, &texto)
                  .toString();
        if (!ok) {
            qWarning().noquote() << "[Chamados] reabrir" << idChamado << ":" << texto;
            return falhar(erro, naoDeu);
        }
        if (situacaoLancamento == QLatin1String("pago"))
            return falhar(erro,
                QStringLiteral("A cobrança deste conserto já foi paga pelo inquilino: desfaça o "
                               "recebimento antes (Cobranças)."));
    }
    if (c.id_desconto > 0) {
        // Transfers have no direct link to the discount here: they are matched by the same
        // contract and month. A single one is enough to refuse, because the discount was part of
        // that month's sum.
        const qint64 repassados = Sql::contar(
            QStringLiteral("SELECT COUNT(*) FROM repasses r JOIN repasse_descontos d ON "
                           "d.id_contrato = r.id_contrato AND d.competencia = r.competencia "
                           "WHERE d.id = ?"),
            {c.id_desconto}, &ok, &texto);
        if (!ok) {
            qWarning().noquote() << "[Chamados] reabrir" << idChamado << ":" << texto;
            return falhar(erro, naoDeu);
        }
        if (repassados > 0)
            return falhar(erro,
                QStringLiteral("O desconto deste conserto já entrou num repasse feito: desfaça o "
                               "repasse antes (Repasses)."));
    }
    // The call can succeed and still report that it cancelled nothing, so both its return and this
    // flag must be true. It starts true for the case where the call is skipped.
    bool cancelou = true;
    // Each step runs only if the previous one succeeded. A charge that is no longer open is left
    // alone and the reopening continues. The ticket returns to "aberto" even if it had been
    // "agendado" before, and its cost and payer keep their values. The note looks at `c`, loaded
    // before the update, so it still sees the old ids.
    const bool desfez
        = (situacaoLancamento != QLatin1String("aberto")
              || (Lancamentos::cancelarAberto(c.id_lancamento, &cancelou, &texto) && cancelou))
        && (c.id_desconto <= 0 || Repasses::excluirDesconto(c.id_desconto, &texto))
        && Sql::executar(QStringLiteral("UPDATE chamados SET situacao = 'aberto', concluido_em = "
                                        "'', id_lancamento = 0, id_desconto = 0, "
                                        "competencia_desconto = '' WHERE id = ?"),
            {idChamado}, &texto)
        && anotar(idChamado,
            c.id_lancamento > 0 || c.id_desconto > 0 ? QStringLiteral(
                "Reaberto (a cobrança ou o desconto gerado na conclusão foi desfeito).")
                                                     : QStringLiteral("Reaberto."),
            &texto);
    // When a step failed, the commit isn't attempted and the log takes that step's text; when only
    // the commit failed, the reason is in the transaction.
    if (!desfez || !t.confirmar()) {
        qWarning().noquote() << "[Chamados] reabrir" << idChamado << ":"
                             << (desfez ? t.erro() : texto);
        return falhar(erro, naoDeu);
    }
    return true;
}

} // namespace Chamados
