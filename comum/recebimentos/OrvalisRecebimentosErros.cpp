// Os textos para o usuário das falhas do serviço de recebimentos.
#include "LeituraHttp.h"
#include "OrvalisRecebimentos.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

namespace OrvalisRecebimentos {

namespace {

// arg() applies to the literal alone, before the concatenation, so a "%1" inside ondeObterAcesso
// would stay as written. When that field is empty the message ends after the first sentence, with
// no trailing space.
QString semAcesso()
{
    const QString onde = configuracao().ondeObterAcesso;
    return QStringLiteral("Sem acesso ao serviço do %1: o token da API não está neste "
                          "computador ou foi recusado.")
               .arg(programa())
        + (onde.isEmpty() ? QString() : QLatin1Char(' ') + onde);
}

// Builds the text from vence_em in three steps: no value gives the sentence without a date, a
// readable ISO value gives a day, and an unreadable one is shown exactly as the server sent it.
QString vencido(const QJsonObject& json)
{
    const QString quando = json.value(QStringLiteral("vence_em")).toString();
    if (quando.isEmpty())
        return QStringLiteral("O certificado está vencido.");
    // The moment is converted to local time before the day is taken, so an expiry at 01:00 UTC
    // shows as the previous day on a computer at UTC-3.
    const QDateTime dt = QDateTime::fromString(quando, Qt::ISODateWithMs);
    const QString data
        = dt.isValid() ? dt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : quando;
    return QStringLiteral("O certificado venceu em ") + data + QLatin1Char('.');
}

// Lists the scopes the server reported, joined by commas: an array with "a.write" and "b.write"
// gives "(a.write, b.write)". A missing or non-array escopos gives an empty pair of parentheses,
// not a failure.
QString escopos(const QJsonObject& json)
{
    QStringList lista;
    for (const QJsonValue& v : json.value(QStringLiteral("escopos")).toArray())
        lista << v.toString();
    return QStringLiteral("O aplicativo no portal do banco tem permissões que movem dinheiro (")
        + lista.join(QStringLiteral(", "))
        + QStringLiteral("). Crie o aplicativo só com: cob.read, cob.write, pix.read, "
                         "webhook.read e webhook.write.");
}

// The detail goes in its own paragraph after a blank line; with no detail the text comes back
// unchanged.
QString comDetalhe(const QString& texto, const QString& detalhes)
{
    return detalhes.isEmpty() ? texto : texto + QStringLiteral("\n\nDetalhe: ") + detalhes;
}

// Os textos fixos; os que leem outras chaves ficam em textoDoCodigo.
const QHash<QString, QString>& fixos()
{
    // Built on the first call and kept for the life of the program, which is why a reference can
    // be returned. Codes tested one by one in textoDoCodigo return before this table is read, so
    // an entry added here for one of them would have no effect.
    static const QHash<QString, QString> t = {
        {QStringLiteral("consultorio_inativo"),
            QStringLiteral("Este cadastro está inativo no servidor.")},
        {QStringLiteral("muitas_requisicoes"),
            QStringLiteral("Muitas chamadas ao servidor em pouco tempo. Aguarde alguns minutos.")},
        {QStringLiteral("recebimentos_nao_configurado"),
            QStringLiteral("O recebimento por PIX está temporariamente indisponível no servidor.")},
        {QStringLiteral("payload_invalido"),
            QStringLiteral("Dados inválidos no pedido ao servidor.")},
        {QStringLiteral("ambiente_nao_permitido"),
            QStringLiteral(
                "Este ambiente ainda não está liberado no servidor (produção ou teste).")},
        {QStringLiteral("certificado_obrigatorio"),
            QStringLiteral("Faltou o certificado (.pfx) ou a senha.")},
        {QStringLiteral("token_sandbox_obrigatorio"),
            QStringLiteral("Faltou o token do ambiente de teste do banco.")},
        {QStringLiteral("certificado_senha_incorreta"),
            QStringLiteral("A senha não abre o certificado. Confira a senha do arquivo .pfx.")},
        {QStringLiteral("certificado_ilegivel"),
            QStringLiteral(
                "O arquivo não é um certificado válido (.pfx corrompido ou de outro tipo).")},
        {QStringLiteral("certificado_sem_documento"),
            QStringLiteral(
                "O certificado não tem CNPJ nem CPF da ICP-Brasil. Use o e-CNPJ ou e-CPF.")},
        {QStringLiteral("certificado_documento_divergente"),
            QStringLiteral(
                "O documento no nome do certificado é diferente do documento oficial dele.")},
        {QStringLiteral("certificado_ainda_nao_valido"),
            QStringLiteral("O certificado ainda não começou a valer (data de início no futuro).")},
        {QStringLiteral("chave_pix_outro_cnpj"),
            QStringLiteral("A chave PIX é um CNPJ diferente do CNPJ da empresa.")},
        {QStringLiteral("somente_dono"),
            QStringLiteral(
                "Só o responsável pela empresa pode cadastrar ou desativar a conta da empresa.")},
        {QStringLiteral("sem_empresa"),
            QStringLiteral("Este cadastro não faz parte de uma empresa.")},
        {QStringLiteral("chave_pix_em_outra_conta"),
            QStringLiteral("Esta chave PIX já está em outra conta com baixa automática. Desative "
                           "a outra (e espere ela encerrar) ou use outra chave.")},
        {QStringLiteral("conta_ja_desativada"), QStringLiteral("Esta conta já estava desativada.")},
        {QStringLiteral("muitas_trocas_de_conta"),
            QStringLiteral("Limite de envios de certificado por hoje atingido. Tente amanhã.")},
        {QStringLiteral("nada_a_confirmar"),
            QStringLiteral("Não há envio esperando código. Envie o certificado de novo.")},
        {QStringLiteral("codigo_expirado"),
            QStringLiteral("O código venceu (vale 15 minutos). Envie o certificado de novo para "
                           "receber outro.")},
        {QStringLiteral("muitas_tentativas"),
            QStringLiteral("Código errado muitas vezes. O envio foi cancelado; envie o "
                           "certificado de novo.")},
        {QStringLiteral("conta_nao_encontrada"),
            QStringLiteral("Conta não encontrada no servidor (desativada, ou de outro cadastro).")},
        {QStringLiteral("sem_permissao_receber"),
            QStringLiteral("Você não tem permissão para receber PIX na conta da empresa.")},
        {QStringLiteral("conta_nao_ativa"),
            QStringLiteral("A conta escolhida ainda não está ativa.")},
        {QStringLiteral("conta_nao_escolhida"),
            QStringLiteral("Nenhuma conta escolhida para receber: será usado o PIX simples.")},
        {QStringLiteral("idempotencia_conflito"),
            QStringLiteral("Conflito na identificação da cobrança (erro interno do desktop).")},
        {QStringLiteral("prazo_do_pix_vencido"), QStringLiteral("O prazo deste PIX já terminou.")},
        {QStringLiteral("muitas_cobrancas"),
            QStringLiteral("Muitas cobranças em pouco tempo. Aguarde alguns minutos.")},
        {QStringLiteral("cobranca_nao_encontrada"), QStringLiteral("Cobrança não encontrada.")},
        {QStringLiteral("cobranca_paga"), QStringLiteral("Essa cobrança já foi paga.")},
        {QStringLiteral("desde_obrigatorio"),
            QStringLiteral("Faltou a data inicial na busca dos pagamentos (erro interno do "
                           "desktop).")},
        {QStringLiteral("periodo_invalido"), QStringLiteral("Período inválido.")},
        {QStringLiteral("periodo_longo_demais"),
            QStringLiteral("O período pode ter no máximo um ano.")},
        {QStringLiteral("simulado_recusou"),
            QStringLiteral("O banco simulado recusou (cobrança já paga, cancelada ou sem "
                           "pagamento).")},
        {QStringLiteral("nao_encontrado"),
            QStringLiteral("Modo de teste não disponível para este cadastro.")},
    };
    return t;
}

// O texto do código, ou vazio quando a tabela não o conhece.
QString textoDoCodigo(
    const QString& codigo, int status, const QJsonObject& json, const QString& detalhes)
{
    // The same code has two meanings, told apart by the HTTP status: 503 is a passing outage of
    // the bank, any other status means the bank is not offered yet.
    if (codigo == QLatin1String("banco_nao_disponivel"))
        return status == 503
            ? QStringLiteral("O banco desta conta está temporariamente indisponível.")
            : QStringLiteral("Este banco ainda não está disponível no ") + programa()
                + QLatin1Char('.');
    if (codigo == QLatin1String("selo_invalido"))
        return QStringLiteral("O servidor não conseguiu abrir o certificado enviado. Tente de "
                              "novo; se continuar, atualize o ")
            + programa() + QLatin1Char('.');
    if (codigo == QLatin1String("certificado_vencido"))
        return vencido(json);
    // The document number is added in parentheses as received, without formatting; when the server
    // omits it the parentheses go too and the sentence still reads well.
    if (codigo == QLatin1String("certificado_outro_cnpj")) {
        const QString doc = json.value(QStringLiteral("documento_do_certificado")).toString();
        return QStringLiteral("O certificado é de outro CNPJ")
            + (doc.isEmpty() ? QString() : QStringLiteral(" (") + doc + QLatin1Char(')'))
            + QStringLiteral(". Na conta da empresa, o certificado tem que ser do CNPJ da "
                             "empresa.");
    }
    // A limit of 3 gives "atingido (3)". A missing or non-numeric limite falls back to 0, which is
    // then shown.
    if (codigo == QLatin1String("limite_contas"))
        return QStringLiteral("Limite de contas com baixa automática atingido (%1). Desative uma "
                              "antes de cadastrar outra.")
            .arg(json.value(QStringLiteral("limite")).toInteger(0));
    if (codigo == QLatin1String("codigo_incorreto")) {
        // The default of -1 separates a missing count from a real zero: 2 gives "Tentativas
        // restantes: 2.", 0 is also shown, and a missing field gives only "Código incorreto."
        const qint64 resta = json.value(QStringLiteral("tentativas_restantes")).toInteger(-1);
        return resta < 0 ? QStringLiteral("Código incorreto.")
                         : QStringLiteral("Código incorreto. Tentativas restantes: %1.").arg(resta);
    }
    // The one known code that passes on the server's detalhes; for the others the detail is
    // dropped, and it appears again only in the generic text for unknown codes.
    if (codigo == QLatin1String("banco_recusou"))
        return comDetalhe(QStringLiteral("O banco recusou a operação."), detalhes);
    if (codigo == QLatin1String("escopo_perigoso"))
        return escopos(json);
    // value() gives an empty string for a code not in the table, including an empty code, and
    // mensagemDoErro takes that as the signal to use its generic text. The match is case
    // sensitive.
    return fixos().value(codigo);
}

} // namespace

// Tries the sources from the most certain to the most general: no response, no access, the
// program's own hook, the known codes, then a generic text with the status. The first one that
// yields text wins, so moving a step changes which message the user sees.
QString mensagemDoErro(int status, const QJsonObject& json, const QString& erroRede)
{
    // With status 0 there is no server answer to read, so json is ignored and the text comes from
    // erroRede. The failure that transportar reports when no transport is set also lands here.
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, erroRede, QStringLiteral("o servidor do ") + programa());
    // Missing or non-string fields become empty strings, so an error page that is not the expected
    // JSON still reaches the generic text below.
    const QString codigo = json.value(QStringLiteral("erro")).toString();
    const QString detalhes = json.value(QStringLiteral("detalhes")).toString();
    // Tested before the hook, so the program cannot replace this message. The code token_ausente
    // counts as no access whatever status came with it.
    if (status == 401 || codigo == QLatin1String("token_ausente"))
        return semAcesso();
    // The hook is copied before the call, so it stays alive even if it replaces the configuration
    // while running. An unset hook is false and is skipped; an empty answer moves on to the table.
    if (const MensagemDeErro gancho = configuracao().mensagemDeErro) {
        const QString proprio = gancho(status, json);
        if (!proprio.isEmpty())
            return proprio;
    }
    const QString texto = textoDoCodigo(codigo, status, json, detalhes);
    if (!texto.isEmpty())
        return texto;
    // Status 500 with an unknown code and detalhes "x" gives "Erro no servidor (código 500).", a
    // blank line, and "Detalhe: x".
    return comDetalhe(QStringLiteral("Erro no servidor (código %1).").arg(status), detalhes);
}

} // namespace OrvalisRecebimentos
