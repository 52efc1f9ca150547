// O portal do fornecedor (/v1/portal/...): os acessos pessoais de inquilinos e
// proprietários, o andamento dos chamados, os pedidos de autorização, o feed
// numerado de eventos com a confirmação e as fotos. O link de cada acesso abre
// /portal/a/<id>, uma página simples onde o inquilino abre chamados (texto,
// urgência, foto) e comenta, e o proprietário responde aos pedidos: cada ação
// vira um evento do feed, como no serviço de verdade.
//
// A API pede o token (Bearer) e o cabeçalho X-Instalacao. As falhas (códigos
// de erro, 503, 500, sem resposta, conexão derrubada) vêm dos roteiros.
//
// Um acesso novo manda o link pelo canal pedido (enviar_link: email, whatsapp,
// os_dois) à caixa de e-mail do simulador.
//
// Estado em Simulador::estado():
//   "portal.acessos"     id_acesso -> {papel, id_pessoa, id_contrato, nome, imoveis, revogado}
//   "portal.chamados"    id_portal -> {id_imovel, descricao, situacao, agendado_para, mensagens}
//   "portal.autorizacoes" id_autorizacao -> {id_chamado, id_pessoa_locador, descricao,
//                         valor_centavos, respondida}
//   "portal.eventos"     lista do feed: cada um um mapa com "seq" (os testes põem os seus)
//   "portal.fotos"       nome -> bytes do JPEG
//   "portal.confirmado"  o último ate_seq confirmado
//   "portal.pagina"      (int) quantos eventos por página no máximo, abaixo do limite pedido
//   "portal.id_numerico" (bool) o id_acesso volta como número
//   "portal.falha_na_pagina" (int n) a n-ésima página pedida daqui em diante responde 500
//                        (a que falha depois de outras que deram certo)
#include "Simulador.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace {

using Resposta = Simulador::Resposta;

const QString kAcessos = QStringLiteral("portal.acessos");
const QString kChamados = QStringLiteral("portal.chamados");
const QString kAutorizacoes = QStringLiteral("portal.autorizacoes");
const QString kEventos = QStringLiteral("portal.eventos");
const QString kFotos = QStringLiteral("portal.fotos");

Resposta recusa(int status, const QString& erro)
{
    return Resposta::json({{QStringLiteral("erro"), erro}}, status);
}

// Vazio quando o pedido pode seguir; senão a recusa.
bool semCredenciais(const Simulador::Pedido& p, Resposta* r)
{
    const QByteArray a = p.cabecalho("Authorization");
    if (!a.startsWith("Bearer ") || a.mid(7).trimmed().isEmpty()) {
        *r = recusa(401, QStringLiteral("token_invalido"));
        return true;
    }
    if (p.cabecalho("X-Instalacao").trimmed().isEmpty()) {
        *r = recusa(400, QStringLiteral("sem_instalacao"));
        return true;
    }
    return false;
}

// O pedaço `i` do caminho como veio, decodificado: um id com "/" fica inteiro.
QString pedaco(const Simulador::Pedido& p, int i)
{
    return QUrl::fromPercentEncoding(p.caminhoCodificado.section(QLatin1Char('/'), i, i).toUtf8());
}

QString idAleatorio()
{
    QByteArray bytes(12, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QStringLiteral("ac") + QString::fromLatin1(bytes.toHex());
}

int proximo(QVariantMap& e, const QString& chave)
{
    const int n = e.value(chave, 1).toInt();
    e.insert(chave, n + 1);
    return n;
}

qint64 ultimaSeq(const QVariantMap& e)
{
    qint64 maior = 0;
    for (const QVariant& v : e.value(kEventos).toList())
        maior = qMax(maior, v.toMap().value(QStringLiteral("seq")).toLongLong());
    return maior;
}

void publicar(QVariantMap& e, QVariantMap evento)
{
    evento.insert(QStringLiteral("seq"), ultimaSeq(e) + 1);
    QVariantList feed = e.value(kEventos).toList();
    feed.append(evento);
    e.insert(kEventos, feed);
}

// O chamado existe no portal: aberto pela página ou posto no feed pelos testes.
bool chamadoConhecido(const QVariantMap& e, const QString& idPortal)
{
    if (e.value(kChamados).toMap().contains(idPortal))
        return true;
    for (const QVariant& v : e.value(kEventos).toList()) {
        const QVariantMap ev = v.toMap();
        if (ev.value(QStringLiteral("tipo")).toString() == QLatin1String("chamado_novo")
            && ev.value(QStringLiteral("id_chamado")).toString() == idPortal)
            return true;
    }
    return false;
}

// O pedido sobre um chamado do portal (credenciais, o chamado conhecido e o
// corpo); false com a recusa em `r`.
bool pedidoDoChamado(
    Simulador& s, const Simulador::Pedido& p, QString* id, QJsonObject* corpo, Resposta* r)
{
    if (semCredenciais(p, r))
        return false;
    *id = pedaco(p, 4);
    if (!chamadoConhecido(s.estado(), *id)) {
        *r = recusa(404, QStringLiteral("chamado_nao_encontrado"));
        return false;
    }
    *corpo = QJsonDocument::fromJson(p.corpo).object();
    return true;
}

QString aviso(const QString& enviar)
{
    return enviar.contains(QLatin1String("whatsapp")) || enviar == QLatin1String("os_dois")
        ? QStringLiteral("enviado")
        : QString();
}

// O link do acesso vai para a caixa de e-mail do simulador pelo canal pedido,
// como o portal de verdade manda ao inquilino ou ao proprietário.
void entregarLink(Simulador& s, const QJsonObject& c, const QString& link)
{
    const QString enviar = c.value(QStringLiteral("enviar_link")).toString();
    const QString portal = c.value(QStringLiteral("papel")).toString() == QLatin1String("inquilino")
        ? QStringLiteral("portal do inquilino")
        : QStringLiteral("portal do proprietário");
    const QString texto = QStringLiteral("Olá, %1.\n\nO seu acesso ao %2 da imobiliária:\n\n%3"
                                         "\n\nO link é pessoal: quem o tiver entra no portal.")
                              .arg(c.value(QStringLiteral("nome")).toString(), portal, link);
    const QString assunto = QStringLiteral("O seu acesso ao ") + portal;
    const QString email = c.value(QStringLiteral("email")).toString();
    const QString whatsapp = c.value(QStringLiteral("whatsapp")).toString();
    if ((enviar == QLatin1String("email") || enviar == QLatin1String("os_dois"))
        && !email.isEmpty())
        s.entregarEmail(email, assunto, texto);
    if ((enviar.contains(QLatin1String("whatsapp")) || enviar == QLatin1String("os_dois"))
        && !whatsapp.isEmpty())
        s.entregarEmail(QStringLiteral("WhatsApp ") + whatsapp, assunto, texto);
}

QString html(const QString& texto)
{
    return texto.toHtmlEscaped();
}

Resposta pagina(const QString& titulo, const QString& corpo, int status = 200)
{
    const QString h = QStringLiteral("<!doctype html><html lang=\"pt-BR\"><head><meta "
                                     "charset=\"utf-8\"><meta name=\"viewport\" "
                                     "content=\"width=device-width\"><title>%1</title></head>"
                                     "<body style=\"font-family:sans-serif;max-width:40em\">"
                                     "<h1>%1</h1>%2</body></html>")
                          .arg(html(titulo), corpo);
    return Resposta::texto(h.toUtf8(), status, "text/html; charset=utf-8");
}

// As partes de um multipart/form-data: nome -> conteúdo.
QMap<QString, QByteArray> partes(const Simulador::Pedido& p)
{
    QMap<QString, QByteArray> r;
    const QByteArray tipo = p.cabecalho("Content-Type");
    const int i = tipo.indexOf("boundary=");
    if (i < 0) {
        const QUrlQuery q(QString::fromUtf8(p.corpo).replace(QLatin1Char('+'), QLatin1Char(' ')));
        for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded))
            r.insert(k, v.toUtf8());
        return r;
    }
    QByteArray limite = tipo.mid(i + 9);
    if (limite.startsWith('"'))
        limite = limite.mid(1, limite.indexOf('"', 1) - 1);
    const QByteArray separador = "--" + limite;
    const QByteArray& bloco = p.corpo;
    int pos = 0;
    while ((pos = bloco.indexOf(separador, pos)) >= 0) {
        const int inicio = bloco.indexOf("\r\n\r\n", pos);
        const int fim = bloco.indexOf(separador, pos + separador.size());
        if (inicio < 0 || fim < 0)
            break;
        const QByteArray cabeca = bloco.mid(pos, inicio - pos);
        const int n = cabeca.indexOf("name=\"");
        if (n >= 0) {
            const int f = cabeca.indexOf('"', n + 6);
            r.insert(QString::fromUtf8(cabeca.mid(n + 6, f - n - 6)),
                bloco.mid(inicio + 4, fim - inicio - 4 - 2));
        }
        pos = fim;
    }
    return r;
}

Resposta paginaDoAcesso(Simulador& s, const QString& idAcesso, const QString& aviso)
{
    QVariantMap& e = s.estado();
    const QVariantMap a = e.value(kAcessos).toMap().value(idAcesso).toMap();
    if (a.isEmpty() || a.value(QStringLiteral("revogado")).toBool())
        return pagina(QStringLiteral("Portal"),
            QStringLiteral("<p>Este link não vale mais. Peça um novo à imobiliária.</p>"), 404);
    const QString base
        = QStringLiteral("/portal/a/") + QString::fromUtf8(QUrl::toPercentEncoding(idAcesso));
    QString corpo
        = QStringLiteral("<p>Olá, %1.</p>").arg(html(a.value(QStringLiteral("nome")).toString()));
    if (!aviso.isEmpty())
        corpo += QStringLiteral("<p id=\"aviso\"><b>%1</b></p>").arg(html(aviso));
    QStringList imoveis;
    for (const QVariant& v : a.value(QStringLiteral("imoveis")).toList())
        imoveis << v.toMap().value(QStringLiteral("id_imovel")).toString();
    if (a.value(QStringLiteral("papel")).toString() == QLatin1String("locador")) {
        corpo += QStringLiteral("<h2>Pedidos de autorização</h2>");
        const QVariantMap aut = e.value(kAutorizacoes).toMap();
        int vistos = 0;
        for (auto it = aut.cbegin(); it != aut.cend(); ++it) {
            const QVariantMap m = it.value().toMap();
            if (m.value(QStringLiteral("id_pessoa_locador")).toLongLong()
                != a.value(QStringLiteral("id_pessoa")).toLongLong())
                continue;
            ++vistos;
            const qint64 c = m.value(QStringLiteral("valor_centavos")).toLongLong();
            corpo += QStringLiteral("<div><p>%1<br>Orçamento: R$ %2,%3</p>")
                         .arg(html(m.value(QStringLiteral("descricao")).toString()))
                         .arg(c / 100)
                         .arg(c % 100, 2, 10, QLatin1Char('0'));
            if (m.value(QStringLiteral("respondida")).toBool()) {
                corpo += QStringLiteral("<p>Respondido.</p></div>");
                continue;
            }
            corpo
                += QStringLiteral("<form method=\"post\" action=\"%1/autorizacao/%2\">"
                                  "<input name=\"comentario\" placeholder=\"Comentário\"> "
                                  "<button name=\"resposta\" value=\"autorizo\">Autorizo</button> "
                                  "<button name=\"resposta\" value=\"nao_autorizo\">Não "
                                  "autorizo</button></form></div>")
                       .arg(base, html(it.key()));
        }
        if (vistos == 0)
            corpo += QStringLiteral("<p>Nenhum pedido por enquanto.</p>");
        return pagina(QStringLiteral("Portal do proprietário"), corpo);
    }
    corpo += QStringLiteral("<h2>Abrir um chamado</h2><form method=\"post\" action=\"%1/chamado\" "
                            "enctype=\"multipart/form-data\"><p><textarea name=\"descricao\" "
                            "rows=\"4\" cols=\"40\" placeholder=\"O que está acontecendo\" "
                            "required></textarea></p><p><label>Tipo: <select "
                            "name=\"categoria\"><option>Hidráulica</option><option>Elétrica"
                            "</option><option>Telhado e infiltração</option><option>Pintura"
                            "</option><option>Fechadura, portão e portas</option><option>Vidros "
                            "e janelas</option><option>Aparelhos</option><option "
                            "selected>Outros</option></select></label></p><p><label><input "
                            "type=\"checkbox\" name=\"urgencia\" value=\"urgente\"> "
                            "Urgente</label></p><p><input name=\"horarios\" "
                            "placeholder=\"Melhores horários\"></p><p><input type=\"file\" "
                            "name=\"foto\" accept=\"image/jpeg\"></p><p><button>Mandar</button>"
                            "</p></form><h2>Meus chamados</h2>")
                 .arg(base);
    const QVariantMap chamados = e.value(kChamados).toMap();
    for (auto it = chamados.cbegin(); it != chamados.cend(); ++it) {
        const QVariantMap c = it.value().toMap();
        if (c.value(QStringLiteral("id_acesso")).toString() != idAcesso)
            continue;
        corpo
            += QStringLiteral("<div><p><b>%1</b> · %2 %3<br>%4</p><form method=\"post\" "
                              "action=\"%5/comentario/%6\"><input name=\"texto\" "
                              "placeholder=\"Comentar\"> <button>Comentar</button></form></div>")
                   .arg(html(c.value(QStringLiteral("situacao")).toString()),
                       html(Simulador::dataHoraLegivel(
                           c.value(QStringLiteral("agendado_para")).toString())),
                       html(c.value(QStringLiteral("mensagem")).toString()),
                       html(c.value(QStringLiteral("descricao")).toString()), base, html(it.key()));
    }
    return pagina(QStringLiteral("Portal do inquilino"), corpo);
}

const bool registrado = Simulador::registrarServico(QStringLiteral("portal"), [](Simulador& s) {
    Simulador* sim = &s;

    s.rota("POST", QStringLiteral("/v1/portal/acessos"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            if (semCredenciais(p, &r))
                return r;
            const QJsonObject c = QJsonDocument::fromJson(p.corpo).object();
            const QString papel = c.value(QStringLiteral("papel")).toString();
            if ((papel != QLatin1String("inquilino") && papel != QLatin1String("locador"))
                || c.value(QStringLiteral("imoveis")).toArray().isEmpty())
                return Resposta::json({{QStringLiteral("erro"), QStringLiteral("dados_invalidos")},
                                          {QStringLiteral("campo"), QStringLiteral("papel")}},
                    422);
            QVariantMap& e = sim->estado();
            const int n = proximo(e, QStringLiteral("portal.proximo_acesso"));
            const bool numerico = e.value(QStringLiteral("portal.id_numerico")).toBool();
            // Um id que não se adivinha a partir de outro: o link é a senha do acesso.
            const QString id = numerico ? QString::number(7000 + n) : idAleatorio();
            QVariantMap acessos = e.value(kAcessos).toMap();
            acessos.insert(id,
                QVariantMap{{QStringLiteral("papel"), papel},
                    {QStringLiteral("id_pessoa"), c.value(QStringLiteral("id_pessoa")).toVariant()},
                    {QStringLiteral("id_contrato"),
                        c.value(QStringLiteral("id_contrato")).toVariant()},
                    {QStringLiteral("nome"), c.value(QStringLiteral("nome")).toString()},
                    {QStringLiteral("imoveis"),
                        c.value(QStringLiteral("imoveis")).toArray().toVariantList()},
                    {QStringLiteral("revogado"), false}});
            e.insert(kAcessos, acessos);
            const QString link = sim->url() + QStringLiteral("/portal/a/") + id;
            entregarLink(*sim, c, link);
            QVariantMap resp{{QStringLiteral("link"), link},
                {QStringLiteral("expira_em"),
                    QDateTime::currentDateTimeUtc().addMonths(12).toString(Qt::ISODateWithMs)},
                {QStringLiteral("aviso"),
                    aviso(c.value(QStringLiteral("enviar_link")).toString())}};
            if (numerico)
                resp.insert(QStringLiteral("id_acesso"), 7000 + n);
            else
                resp.insert(QStringLiteral("id_acesso"), id);
            return Resposta::json(resp, 201);
        });

    s.rota("DELETE", QStringLiteral("/v1/portal/acessos/.+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            if (semCredenciais(p, &r))
                return r;
            QVariantMap acessos = sim->estado().value(kAcessos).toMap();
            const QString id = pedaco(p, 4);
            if (!acessos.contains(id))
                return recusa(404, QStringLiteral("acesso_nao_encontrado"));
            QVariantMap a = acessos.value(id).toMap();
            a.insert(QStringLiteral("revogado"), true);
            acessos.insert(id, a);
            sim->estado().insert(kAcessos, acessos);
            return Resposta::texto({}, 204, {});
        });

    s.rota("PUT", QStringLiteral("/v1/portal/chamados/.+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            QString id;
            QJsonObject c;
            if (!pedidoDoChamado(*sim, p, &id, &c, &r))
                return r;
            QVariantMap& e = sim->estado();
            QVariantMap chamados = e.value(kChamados).toMap();
            QVariantMap ch = chamados.value(id).toMap();
            ch.insert(QStringLiteral("situacao"), c.value(QStringLiteral("situacao")).toString());
            ch.insert(QStringLiteral("agendado_para"),
                c.value(QStringLiteral("agendado_para")).toString());
            ch.insert(QStringLiteral("mensagem"), c.value(QStringLiteral("mensagem")).toString());
            chamados.insert(id, ch);
            e.insert(kChamados, chamados);
            return Resposta::json({{QStringLiteral("aviso_whatsapp"), QStringLiteral("enviado")}});
        });

    s.rota("POST", QStringLiteral("/v1/portal/chamados/[^/]+/autorizacao"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            QString id;
            QJsonObject c;
            if (!pedidoDoChamado(*sim, p, &id, &c, &r))
                return r;
            QVariantMap& e = sim->estado();
            const qint64 locador
                = c.value(QStringLiteral("id_pessoa_locador")).toVariant().toLongLong();
            bool temAcesso = false;
            const QVariantMap acessos = e.value(kAcessos).toMap();
            for (const QVariant& v : acessos) {
                const QVariantMap a = v.toMap();
                temAcesso = temAcesso
                    || (a.value(QStringLiteral("papel")).toString() == QLatin1String("locador")
                        && !a.value(QStringLiteral("revogado")).toBool()
                        && a.value(QStringLiteral("id_pessoa")).toLongLong() == locador);
            }
            if (!temAcesso)
                return recusa(409, QStringLiteral("sem_acesso_locador"));
            const int n = proximo(e, QStringLiteral("portal.proxima_autorizacao"));
            QVariantMap aut = e.value(kAutorizacoes).toMap();
            aut.insert(QString::number(n),
                QVariantMap{{QStringLiteral("id_chamado"), id},
                    {QStringLiteral("id_pessoa_locador"), locador},
                    {QStringLiteral("descricao"), c.value(QStringLiteral("descricao")).toString()},
                    {QStringLiteral("valor_centavos"),
                        c.value(QStringLiteral("valor_centavos")).toVariant()},
                    {QStringLiteral("respondida"), false}});
            e.insert(kAutorizacoes, aut);
            return Resposta::json({{QStringLiteral("id_autorizacao"), n},
                                      {QStringLiteral("aviso_whatsapp"),
                                          aviso(c.value(QStringLiteral("enviar")).toString())}},
                201);
        });

    s.rota("GET", QStringLiteral("/v1/portal/eventos"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            if (semCredenciais(p, &r))
                return r;
            QVariantMap& e = sim->estado();
            const int falha = e.value(QStringLiteral("portal.falha_na_pagina")).toInt();
            if (falha == 1) {
                e.remove(QStringLiteral("portal.falha_na_pagina"));
                return recusa(500, QStringLiteral("erro_interno"));
            }
            if (falha > 1)
                e.insert(QStringLiteral("portal.falha_na_pagina"), falha - 1);
            const qint64 depois = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
            int limite = p.consulta.queryItemValue(QStringLiteral("limite")).toInt();
            if (limite <= 0 || limite > 100)
                limite = 100;
            const int pagina = e.value(QStringLiteral("portal.pagina")).toInt();
            if (pagina > 0)
                limite = qMin(limite, pagina);
            QVariantList eventos;
            bool mais = false;
            for (const QVariant& v : e.value(kEventos).toList()) {
                if (v.toMap().value(QStringLiteral("seq")).toLongLong() <= depois)
                    continue;
                if (eventos.size() == limite) {
                    mais = true;
                    break;
                }
                eventos.append(v);
            }
            const qint64 ultima = eventos.isEmpty()
                ? qMax(depois, qint64(0))
                : eventos.last().toMap().value(QStringLiteral("seq")).toLongLong();
            return Resposta::json({{QStringLiteral("eventos"), eventos},
                {QStringLiteral("ultima_seq"), ultima}, {QStringLiteral("mais"), mais}});
        });

    s.rota("POST", QStringLiteral("/v1/portal/eventos/confirmar"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            if (semCredenciais(p, &r))
                return r;
            const QJsonObject c = QJsonDocument::fromJson(p.corpo).object();
            sim->estado().insert(QStringLiteral("portal.confirmado"),
                c.value(QStringLiteral("ate_seq")).toVariant().toLongLong());
            return Resposta::json({{QStringLiteral("ok"), true}});
        });

    s.rota("GET", QStringLiteral("/v1/portal/fotos/.+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            Resposta r;
            if (semCredenciais(p, &r))
                return r;
            const QVariant foto = sim->estado().value(kFotos).toMap().value(pedaco(p, 4));
            if (!foto.isValid())
                return recusa(404, QStringLiteral("foto_nao_encontrada"));
            return Resposta::texto(foto.toByteArray(), 200, "image/jpeg");
        });

    // As páginas do link pessoal.
    s.rota("GET", QStringLiteral("/portal/a/[^/]+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            return paginaDoAcesso(*sim, pedaco(p, 3), {});
        });

    s.rota("POST", QStringLiteral("/portal/a/[^/]+/chamado"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            QVariantMap& e = sim->estado();
            const QString idAcesso = pedaco(p, 3);
            const QVariantMap a = e.value(kAcessos).toMap().value(idAcesso).toMap();
            if (a.isEmpty() || a.value(QStringLiteral("revogado")).toBool()
                || a.value(QStringLiteral("papel")).toString() != QLatin1String("inquilino"))
                return paginaDoAcesso(*sim, idAcesso, {});
            const auto campos = partes(p);
            const QString descricao
                = QString::fromUtf8(campos.value(QStringLiteral("descricao"))).trimmed();
            if (descricao.isEmpty())
                return paginaDoAcesso(*sim, idAcesso, QStringLiteral("Descreva o problema."));
            const QString idPortal
                = QStringLiteral("pc%1").arg(proximo(e, QStringLiteral("portal.proximo_chamado")));
            QVariantList fotos;
            const QByteArray foto = campos.value(QStringLiteral("foto"));
            if (foto.startsWith("\xff\xd8")) {
                const QString nome = idPortal + QStringLiteral("-1");
                QVariantMap todas = e.value(kFotos).toMap();
                todas.insert(nome, foto);
                e.insert(kFotos, todas);
                fotos << QVariantMap{{QStringLiteral("id"), nome}};
            }
            const QVariantMap imovel = a.value(QStringLiteral("imoveis")).toList().value(0).toMap();
            QVariantMap chamados = e.value(kChamados).toMap();
            chamados.insert(idPortal,
                QVariantMap{{QStringLiteral("id_acesso"), idAcesso},
                    {QStringLiteral("descricao"), descricao},
                    {QStringLiteral("situacao"), QStringLiteral("recebido")}});
            e.insert(kChamados, chamados);
            publicar(e,
                {{QStringLiteral("tipo"), QStringLiteral("chamado_novo")},
                    {QStringLiteral("id_chamado"), idPortal},
                    {QStringLiteral("id_acesso"), idAcesso},
                    {QStringLiteral("id_imovel"), imovel.value(QStringLiteral("id_imovel"))},
                    {QStringLiteral("id_contrato"), a.value(QStringLiteral("id_contrato"))},
                    {QStringLiteral("id_pessoa"), a.value(QStringLiteral("id_pessoa"))},
                    {QStringLiteral("categoria"),
                        QString::fromUtf8(campos.value(QStringLiteral("categoria"))).trimmed()},
                    {QStringLiteral("urgencia"),
                        QString::fromUtf8(campos.value(QStringLiteral("urgencia")))},
                    {QStringLiteral("descricao"), descricao},
                    {QStringLiteral("horarios"),
                        QString::fromUtf8(campos.value(QStringLiteral("horarios"))).trimmed()},
                    {QStringLiteral("fotos"), fotos}});
            return paginaDoAcesso(*sim, idAcesso, QStringLiteral("Chamado mandado à imobiliária."));
        });

    s.rota("POST", QStringLiteral("/portal/a/[^/]+/comentario/[^/]+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            QVariantMap& e = sim->estado();
            const QString idAcesso = pedaco(p, 3);
            const QString idPortal = pedaco(p, 5);
            const QVariantMap c = e.value(kChamados).toMap().value(idPortal).toMap();
            const QString texto
                = QString::fromUtf8(partes(p).value(QStringLiteral("texto"))).trimmed();
            if (c.value(QStringLiteral("id_acesso")).toString() != idAcesso || texto.isEmpty())
                return paginaDoAcesso(*sim, idAcesso, {});
            publicar(e,
                {{QStringLiteral("tipo"), QStringLiteral("comentario_inquilino")},
                    {QStringLiteral("id_chamado"), idPortal}, {QStringLiteral("texto"), texto}});
            return paginaDoAcesso(*sim, idAcesso, QStringLiteral("Comentário mandado."));
        });

    s.rota("POST", QStringLiteral("/portal/a/[^/]+/autorizacao/[^/]+"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            QVariantMap& e = sim->estado();
            const QString idAcesso = pedaco(p, 3);
            const QString idAut = pedaco(p, 5);
            const QVariantMap a = e.value(kAcessos).toMap().value(idAcesso).toMap();
            QVariantMap todas = e.value(kAutorizacoes).toMap();
            QVariantMap aut = todas.value(idAut).toMap();
            if (a.isEmpty() || a.value(QStringLiteral("revogado")).toBool() || aut.isEmpty()
                || aut.value(QStringLiteral("respondida")).toBool()
                || aut.value(QStringLiteral("id_pessoa_locador")).toLongLong()
                    != a.value(QStringLiteral("id_pessoa")).toLongLong())
                return paginaDoAcesso(*sim, idAcesso, {});
            const auto campos = partes(p);
            const QString resposta = QString::fromUtf8(campos.value(QStringLiteral("resposta")))
                    == QLatin1String("autorizo")
                ? QStringLiteral("autorizo")
                : QStringLiteral("nao_autorizo");
            aut.insert(QStringLiteral("respondida"), true);
            todas.insert(idAut, aut);
            e.insert(kAutorizacoes, todas);
            publicar(e,
                {{QStringLiteral("tipo"), QStringLiteral("autorizacao")},
                    {QStringLiteral("id_chamado"), aut.value(QStringLiteral("id_chamado"))},
                    {QStringLiteral("id_pessoa"), a.value(QStringLiteral("id_pessoa"))},
                    {QStringLiteral("resposta"), resposta},
                    {QStringLiteral("comentario"),
                        QString::fromUtf8(campos.value(QStringLiteral("comentario"))).trimmed()}});
            return paginaDoAcesso(*sim, idAcesso, QStringLiteral("Resposta mandada."));
        });
});

} // namespace
