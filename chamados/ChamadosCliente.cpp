// O portal: os pedidos que o usuário começa (acessos, andamento, autorização).
#include "Chamados.h"

#include "ApiHttp.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "LeituraHttp.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QUrl>

namespace Chamados {

namespace {

const QString kAceitouSemAnotar
    = QStringLiteral("O portal aceitou, mas não foi possível anotar aqui: ");

// O id do portal vem como texto ou número; o número fica no seu texto decimal.
QString textoDoId(const QJsonValue& v)
{
    // Printing the double directly would give six significant digits, so 12345678 would become
    // "1.23457e+07"; the trip through qint64 keeps every digit.
    if (v.isDouble())
        return QString::number(v.toVariant().toLongLong());
    // A missing or null value ends up as empty text, which criarAcesso treats as an access without
    // an id.
    return v.toString();
}

// With an empty entrega no loose line break is added, so the result of textoEntregaWhatsApp can be
// passed straight in.
QString comEntrega(const QString& texto, const QString& entrega)
{
    return entrega.isEmpty() ? texto : texto + QLatin1Char('\n') + entrega;
}

// As escritas daqui depois de o portal aceitar, numa transação só; o motivo da
// falha vem com o aviso de que o portal já tem a mudança.
bool anotarAqui(const std::function<bool(QString*)>& escrever, QString* erro)
{
    // The confirmation is reached only when escrever returned true, so a pair of writes is never
    // confirmed by half. The reason comes from the opening, from escrever itself or, if that left
    // the text empty, from the transaction. erro is written on every failure and cannot be null.
    Transacao t;
    QString texto;
    if (!t.aberta())
        texto = t.erro();
    else if (escrever(&texto) && t.confirmar())
        return true;
    else if (texto.isEmpty())
        texto = t.erro();
    qWarning().noquote() << "[Chamados] o portal aceitou e a escrita local falhou:" << texto;
    *erro = kAceitouSemAnotar + texto;
    return false;
}

// criarAcesso fills this with the e-mail trimmed and the phone normalised, so an empty field means
// that channel cannot be used.
struct Pessoa
{
    QString nome, email, whatsapp;
};

// O que o chamado tem do portal; sem ler, `fim` recebe o motivo.
bool lerPortal(qint64 idChamado, ChamadoPortal* portal, const Fim& fim)
{
    bool lido = false;
    QString erro;
    *portal = portalDoChamado(idChamado, &lido, &erro);
    if (!lido)
        fim(false, QStringLiteral("Não foi possível ler se o chamado veio do portal: ") + erro);
    // On false, fim has already been called; the caller must just return, or fim would run twice.
    return lido;
}

} // namespace

QNetworkAccessManager* rede()
{
    // Created on the first call and shared by all later ones. Its parent is the application
    // object, which therefore has to exist before that call, and Qt expects the manager to be used
    // from the thread that created it.
    static QNetworkAccessManager* r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

QString enderecoDoPortal()
{
    // A variable that is unset and one that is set but empty both lead to the default.
    QString base = qEnvironmentVariable("VINDARA_PORTAL_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://portal.vindara.invalid");
    // All trailing slashes go, not just one, so a path that starts with a slash can be appended
    // without doubling it.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString pedacoDoCaminho(const QString& texto)
{
    // Percent-encoding leaves dots as they are, so "." and ".." have to be refused here. Callers
    // must stop on an empty result: with it, revogarAcesso would send a DELETE to the whole
    // acessos collection instead of one access.
    if (texto.isEmpty() || texto == QLatin1String(".") || texto == QLatin1String(".."))
        return {};
    // A slash inside the id is encoded too: "a/b" becomes "a%2Fb" and remains a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

// Picks the message by going from the specific to the general, so the order of the tests matters:
// no HTTP answer first, then the codes the portal sends in "erro", then the bare status, and last
// a generic text with the status and whatever is known.
QString mensagemErro(int status, const QJsonObject& resposta, const QString& erro)
{
    const QJsonValue valorCodigo = resposta.value(QStringLiteral("erro"));
    // An "erro" that is not text leaves codigo empty, and the choice then falls to the status.
    const QString codigo = valorCodigo.isString() ? valorCodigo.toString() : QString();
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erro, QStringLiteral("o servidor do Vindara"));
    if (codigo == QLatin1String("sem_acesso_locador"))
        return QStringLiteral("O proprietário ainda não tem acesso ao portal com este imóvel. Dê o "
                              "acesso a ele primeiro (Chamados → Portal...).");
    if (codigo == QLatin1String("ja_respondida"))
        return QStringLiteral("O locador já respondeu este pedido.");
    if (codigo == QLatin1String("tipo_indisponivel"))
        return QStringLiteral("O WhatsApp do portal está indisponível agora. Use o e-mail (ou "
                              "copie o link e mande você mesmo).");
    if (codigo == QLatin1String("acessos_demais"))
        return QStringLiteral(
            "O limite de acessos ao portal foi atingido. Revogue os que não são mais usados.");
    if (codigo == QLatin1String("email_nao_confirmado"))
        return QStringLiteral(
            "Confirme antes o e-mail da Imobiliária, em Configurações (o portal sai pelo servidor "
            "do Vindara).");
    // This comes after the codes above so that a 503 carrying tipo_indisponivel still gets its own
    // WhatsApp message instead of the one about the portal not being ready.
    if (status == 503 || codigo == QLatin1String("portal_nao_configurado"))
        return QStringLiteral("O portal ainda não está pronto no servidor (falta instalar o "
                              "endereço %1).")
            .arg(enderecoDoPortal());
    if (status == 404)
        return QStringLiteral(
            "O portal ainda não está no servidor (ou o chamado/acesso não existe mais lá).");
    if (codigo == QLatin1String("dados_invalidos")) {
        // The name of the refused field is preferred; without it, the server's own mensagem
        // completes the sentence.
        const QJsonValue campo = resposta.value(QStringLiteral("campo"));
        return QStringLiteral("O servidor recusou algum dado: ")
            + (campo.isString() ? campo.toString()
                                : resposta.value(QStringLiteral("mensagem")).toString());
    }
    // A 500 with code "x" reads "O servidor respondeu 500 (x)."; without a code, the request's
    // error text goes between the parentheses.
    return QStringLiteral("O servidor respondeu %1 (%2).")
        .arg(status)
        .arg(codigo.isEmpty() ? erro : codigo);
}

// Takes either an object with a "status" field or the status as bare text. Empty means the reply
// says nothing about WhatsApp, and comEntrega then adds no line; a status not listed here falls
// through to the last text, as a delivery that failed.
QString textoEntregaWhatsApp(const QJsonValue& valor)
{
    const QString status = valor.isObject()
        ? valor.toObject().value(QStringLiteral("status")).toString()
        : valor.toString();
    if (status.isEmpty())
        return {};
    if (status == QLatin1String("enviado"))
        return QStringLiteral("📱 O WhatsApp saiu.");
    if (status == QLatin1String("sem_whatsapp"))
        return QStringLiteral(
            "(Sem WhatsApp: a pessoa não tem celular no acesso do portal; só o e-mail.)");
    if (status == QLatin1String("limite"))
        return QStringLiteral(
            "⚠️ O WhatsApp não saiu: o limite de mensagens das primeiras 24 h "
            "foi atingido. Tente de novo amanhã (o e-mail saiu normalmente).");
    return QStringLiteral(
        "⚠️ O WhatsApp não saiu (o servidor tentou e não conseguiu). O e-mail e "
        "o portal seguem normalmente.");
}

// Everything that can be refused locally is checked before the request, so a bad record creates
// nothing on the portal. Each path calls fim once, and the link is handed over only when the
// portal accepted and the local write was confirmed.
void criarAcesso(const QString& papel, qint64 idPessoa, qint64 idContrato,
    const QString& enviarLink, FimAcesso fim)
{
    bool ok = false;
    QString erro;
    const auto linhas
        = Sql::linhas(QStringLiteral("SELECT nome, email, celular FROM pessoas WHERE id = ?"),
            {idPessoa}, &ok, &erro);
    if (!ok) {
        fim(false, erro, {});
        return;
    }
    if (linhas.isEmpty()) {
        fim(false, QStringLiteral("Pessoa não encontrada."), {});
        return;
    }
    Pessoa p{linhas.first().value(0).toString(), linhas.first().value(1).toString().trimmed(),
        Texto::normalizarCelular(linhas.first().value(2).toString())};

    const bool inquilino = papel == QLatin1String("inquilino");
    // Proprietor accesses are stored under contract 0, whatever idContrato was passed; the UPDATE
    // further down finds the earlier ones by that same value.
    const qint64 contrato = inquilino ? idContrato : 0;
    QList<qint64> imoveis;
    if (inquilino) {
        // A contract that does not exist or has no property gives 0 here, which leaves the list
        // empty and ends in the "não tem imóvel" message rather than in a read error.
        const qint64 imovel
            = Sql::valor(QStringLiteral("SELECT id_imovel FROM contratos WHERE id = ?"),
                {idContrato}, &ok, &erro)
                  .toLongLong();
        if (imovel > 0)
            imoveis << imovel;
    } else {
        // At most 50 properties go into the access: a proprietor of 60 gets 50 of them, with no
        // set order in the query.
        for (const QSqlRecord& r : Sql::linhas(
                 QStringLiteral(
                     "SELECT id_imovel FROM imovel_proprietarios WHERE id_pessoa = ? LIMIT 50"),
                 {idPessoa}, &ok, &erro))
            imoveis << r.value(0).toLongLong();
    }
    // The descriptions are looked up only if the previous read worked, so a false ok from either
    // branch survives until the test below.
    const QHash<qint64, QString> descricoes
        = ok ? Imoveis::descricoes(imoveis, &ok) : QHash<qint64, QString>();
    // Imoveis::descricoes is not given erro, so its failure can leave the text empty; the generic
    // sentence covers that case.
    if (!ok) {
        fim(false,
            erro.isEmpty() ? QStringLiteral("Não foi possível ler os imóveis da pessoa.") : erro,
            {});
        return;
    }
    if (imoveis.isEmpty()) {
        fim(false,
            inquilino ? QStringLiteral("O contrato não tem imóvel.")
                      : QStringLiteral("Esta pessoa não é proprietária de nenhum imóvel."),
            {});
        return;
    }
    // Asking for a channel the person does not have is refused before the request; otherwise an
    // access would be created with a link that reaches nobody.
    if (enviarLink == QLatin1String("email") && p.email.isEmpty()) {
        fim(false, p.nome + QStringLiteral(" não tem e-mail no cadastro (Pessoas)."), {});
        return;
    }
    if (enviarLink == QLatin1String("whatsapp") && p.whatsapp.isEmpty()) {
        fim(false, p.nome + QStringLiteral(" não tem celular válido no cadastro (Pessoas)."), {});
        return;
    }

    QJsonArray lista;
    for (qint64 id : imoveis)
        lista.append(QJsonObject{{QStringLiteral("id_imovel"), id},
            {QStringLiteral("descricao"), descricoes.value(id).left(120)}});
    QJsonObject corpo{{QStringLiteral("papel"), papel}, {QStringLiteral("id_pessoa"), idPessoa},
        {QStringLiteral("nome"), p.nome.left(120)}, {QStringLiteral("imoveis"), lista},
        {QStringLiteral("enviar_link"), enviarLink}};
    if (inquilino)
        corpo.insert(QStringLiteral("id_contrato"), idContrato);
    // Both contacts are sent whenever they exist, whatever enviarLink says; a missing one is left
    // out of the body instead of going as empty text.
    if (!p.email.isEmpty())
        corpo.insert(QStringLiteral("email"), p.email);
    if (!p.whatsapp.isEmpty())
        corpo.insert(QStringLiteral("whatsapp"), p.whatsapp);

    // The callback may run after this function has returned, so it captures copies of what it
    // needs and nothing from the local variables by reference.
    ApiHttp::requisitar(rede(), "POST", QStringLiteral("/v1/portal/acessos"), &corpo,
        [fim, papel, idPessoa, contrato, enviarLink](
            int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200 && status != 201) {
                fim(false, mensagemErro(status, r, erroRede), {});
                return;
            }
            const QString idAcesso = textoDoId(r.value(QStringLiteral("id_acesso")));
            const QString link = r.value(QStringLiteral("link")).toString();
            QString erroLocal;
            // Without an id the row could not be revoked later, since revogarAcesso addresses the
            // access by it, so nothing is written.
            if (idAcesso.isEmpty()) {
                fim(false,
                    kAceitouSemAnotar + QStringLiteral("o portal não mandou o id do acesso."), {});
                return;
            }
            const bool anotou = anotarAqui(
                [&](QString* e) {
                    // The earlier accesses are marked before the insert; in the opposite order the
                    // UPDATE would also revoke the new row. It matches person, role and contract
                    // together: a new access for person 7 as tenant of contract 3 leaves the one
                    // for contract 5 in force. Both writes stand or fall in the same transaction.
                    return Sql::executar(
                               QStringLiteral("UPDATE portal_acessos SET revogado = 1 WHERE "
                                              "id_pessoa = ? AND papel = ? AND id_contrato = ?"),
                               {idPessoa, papel, contrato}, e)
                        && Sql::executar(
                            QStringLiteral("INSERT OR REPLACE INTO portal_acessos (id_acesso, "
                                           "papel, id_pessoa, id_contrato, link, expira_em, "
                                           "criado_em, revogado) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                            {idAcesso, papel, idPessoa, contrato, link,
                                r.value(QStringLiteral("expira_em")).toString(),
                                Relogio::agoraTexto()},
                            e);
                },
                &erroLocal);
            if (!anotou) {
                fim(false, erroLocal, {});
                return;
            }
            QString texto;
            if (enviarLink == QLatin1String("nenhum"))
                texto = QStringLiteral("✅ Acesso criado. Copie o link e mande à pessoa.");
            else if (enviarLink == QLatin1String("email"))
                texto = QStringLiteral("✅ Acesso criado e o link mandado por e-mail.");
            else
                texto = QStringLiteral("✅ Acesso criado.");
            // The portal's aviso, when present, replaces the standard sentence, so a delivery that
            // failed is shown beside the access that was created.
            if (enviarLink == QLatin1String("whatsapp")) {
                const QString entrega = textoEntregaWhatsApp(r.value(QStringLiteral("aviso")));
                texto = comEntrega(texto,
                    entrega.isEmpty() ? QStringLiteral("📱 O link foi mandado pelo WhatsApp.")
                                      : entrega);
            }
            fim(true, texto, link);
        });
}

// The portal is asked first and the local row changes only afterwards. If the portal refuses or
// cannot be reached, the access still shows as in force here and revoking can be tried again.
void revogarAcesso(const QString& idAcesso, Fim fim)
{
    const QString pedaco = pedacoDoCaminho(idAcesso);
    if (pedaco.isEmpty()) {
        fim(false, QStringLiteral("O acesso não tem um id que o portal reconheça."));
        return;
    }
    ApiHttp::requisitar(rede(), "DELETE", QStringLiteral("/v1/portal/acessos/") + pedaco, nullptr,
        [fim, idAcesso](int status, const QJsonObject& r, const QString& erroRede) {
            // 404: o portal já não conhece o acesso; aqui ele fica revogado também.
            if (status != 200 && status != 204 && status != 404) {
                fim(false, mensagemErro(status, r, erroRede));
                return;
            }
            QString erroLocal;
            if (!anotarAqui(
                    [&](QString* e) {
                        return Sql::executar(QStringLiteral("UPDATE portal_acessos SET revogado = "
                                                            "1 WHERE id_acesso = ?"),
                            {idAcesso}, e);
                    },
                    &erroLocal)) {
                fim(false, erroLocal);
                return;
            }
            fim(true, QStringLiteral("✅ Acesso revogado: o link não abre mais."));
        });
}

void enviarAndamento(qint64 idChamado, const QString& mensagem, Fim fim)
{
    ChamadoPortal portal;
    if (!lerPortal(idChamado, &portal, fim))
        return;
    // A chamado that did not come from the portal has nobody to notify there: this is a success
    // with an empty message, so callers need not check the origin first.
    if (portal.id_portal.isEmpty()) {
        fim(true, {});
        return;
    }
    const QString pedaco = pedacoDoCaminho(portal.id_portal);
    if (pedaco.isEmpty()) {
        fim(false, QStringLiteral("O chamado não tem um id que o portal reconheça."));
        return;
    }
    bool lido = false;
    QString erroLido;
    const Chamado c = carregar(idChamado, &lido, &erroLido);
    if (!lido) {
        fim(false, QStringLiteral("Não foi possível ler o chamado: ") + erroLido);
        return;
    }
    QString situacao = c.situacao;
    // These three codes go to the portal unchanged, even with an authorisation pending. Anything
    // else depends on the authorisation: "aberto" becomes "aguardando_locador" while it is
    // "pendente", and "em_analise" when there is none or it was answered.
    if (situacao != QLatin1String("agendado") && situacao != QLatin1String("concluido")
        && situacao != QLatin1String("cancelado"))
        situacao = portal.autorizacao == QLatin1String("pendente")
            ? QStringLiteral("aguardando_locador")
            : QStringLiteral("em_analise");
    QJsonObject corpo{{QStringLiteral("situacao"), situacao}, {QStringLiteral("avisar"), true}};
    // O chamado marca só o dia: sem hora inventada, o portal mostra só a data.
    if (situacao == QLatin1String("agendado") && c.agendado_para.isValid())
        corpo.insert(QStringLiteral("agendado_para"), c.agendado_para.toString(Qt::ISODate));
    // An empty message is left out of the body, and a longer one is cut to its first 300
    // characters.
    if (!mensagem.isEmpty())
        corpo.insert(QStringLiteral("mensagem"), mensagem.left(300));
    ApiHttp::requisitar(rede(), "PUT", QStringLiteral("/v1/portal/chamados/") + pedaco, &corpo,
        [fim, idChamado, situacao](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200 && status != 204) {
                fim(false, mensagemErro(status, r, erroRede));
                return;
            }
            QString erroLocal;
            if (!anotarAqui(
                    [&](QString* e) {
                        // What is stored is the situation as sent to the portal, not the chamado's
                        // own: an open chamado is recorded here as "em_analise", for example.
                        return Sql::executar(QStringLiteral("UPDATE chamados_portal SET "
                                                            "ultima_situacao = ? WHERE "
                                                            "id_chamado = ?"),
                            {situacao, idChamado}, e);
                    },
                    &erroLocal)) {
                fim(false, erroLocal);
                return;
            }
            fim(true,
                comEntrega(QStringLiteral("O inquilino já vê o andamento no portal."),
                    textoEntregaWhatsApp(r.value(QStringLiteral("aviso_whatsapp")))));
        });
}

void pedirAutorizacao(qint64 idChamado, qint64 idPessoaLocador, const QString& descricao,
    qint64 valorCentavos, const QString& prestador, const QString& quemPaga, const QString& enviar,
    Fim fim)
{
    ChamadoPortal portal;
    if (!lerPortal(idChamado, &portal, fim))
        return;
    // Unlike in enviarAndamento, a chamado from outside the portal is a failure here, because the
    // caller expects a request to reach the locador.
    if (portal.id_portal.isEmpty()) {
        fim(false,
            QStringLiteral("Este chamado não está no portal (não foi aberto pelo inquilino lá)."));
        return;
    }
    const QString pedaco = pedacoDoCaminho(portal.id_portal);
    if (pedaco.isEmpty()) {
        fim(false, QStringLiteral("O chamado não tem um id que o portal reconheça."));
        return;
    }
    // The portal uses "locador" where this program stores "proprietario"; the other codes go as
    // they are. The value travels in centavos, so R$ 350,00 is sent as 35000.
    const QJsonObject corpo{{QStringLiteral("id_pessoa_locador"), idPessoaLocador},
        {QStringLiteral("descricao"), descricao.left(600)},
        {QStringLiteral("valor_centavos"), valorCentavos},
        {QStringLiteral("prestador"), prestador.left(80)},
        {QStringLiteral("quem_paga"),
            quemPaga == QLatin1String("proprietario") ? QStringLiteral("locador") : quemPaga},
        {QStringLiteral("enviar"), enviar}};
    ApiHttp::requisitar(rede(), "POST",
        QStringLiteral("/v1/portal/chamados/") + pedaco + QStringLiteral("/autorizacao"), &corpo,
        [fim, idChamado](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200 && status != 201) {
                fim(false, mensagemErro(status, r, erroRede));
                return;
            }
            const QString idAutorizacao = textoDoId(r.value(QStringLiteral("id_autorizacao")));
            QString erroLocal;
            // The pending state and the note are written in one transaction: if anotar fails, for
            // instance because the login could not be read, the pending state is not confirmed
            // either.
            if (!anotarAqui(
                    [&](QString* e) {
                        // The comment and time of an earlier answer are cleared along with the new
                        // id; otherwise an old refusal's comment would appear beside a request
                        // still waiting for its answer.
                        return Sql::executar(
                                   QStringLiteral("UPDATE chamados_portal SET id_autorizacao = ?, "
                                                  "autorizacao = 'pendente', "
                                                  "autorizacao_comentario = '', autorizacao_em = "
                                                  "'' WHERE id_chamado = ?"),
                                   {idAutorizacao, idChamado}, e)
                            && anotar(idChamado,
                                QStringLiteral(
                                    "Pedida a autorização do conserto ao locador pelo portal."),
                                e);
                    },
                    &erroLocal)) {
                fim(false, erroLocal);
                return;
            }
            // Success means the portal took the request and it was noted here; the locador's
            // answer is not part of this reply.
            fim(true,
                comEntrega(QStringLiteral("✅ Pedido mandado: o locador recebe o aviso e responde "
                                          "no portal."),
                    textoEntregaWhatsApp(r.value(QStringLiteral("aviso_whatsapp")))));
        });
}

} // namespace Chamados
