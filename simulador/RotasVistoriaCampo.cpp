// O serviço do fornecedor que leva uma vistoria ao celular do vistoriador.
// Só guarda e repassa bytes cifrados: o pacote que o computador manda e os
// envios do celular, numerados no registro da sessão; a chave fica no link,
// depois do "#", e nunca chega aqui.
//
// A API do escritório (/v1/vistorias/campo, pede o token Bearer e o
// X-Instalacao): POST cria (X-Conteudo-Sha256 conferido, X-Expira-Dias até 30,
// 20 sessões no máximo, pacote até 5 MB); PUT .../pacote troca o pacote; GET
// .../{código} diz a validade, quando o celular abriu e quantos envios
// esperam; DELETE encerra; GET .../lancamentos?depois=&limite= lista o
// registro; GET .../arquivos/{id} devolve um envio; POST .../confirmar
// {ate_seq} solta os envios até ali.
//
// O lado do celular (/v/{código}, sem token: o código é o link): a página que
// abre o pacote com a chave do "#" (Web Crypto do navegador), mostra cômodos e
// itens e manda estados, notas e fotos como envios cifrados; GET
// /v/{código}/pacote e POST /v/{código}/envios?id=&tipo= ("foto" ou "dados").
//
// Estado em Simulador::estado()["vistoria_campo/<código>"]: expira_em,
// pacote, aberto_em, lancamentos [{seq, id, tipo, sha256}], arquivos
// {id: bytes}, proxima_seq; "vistoria_campo.pagina" limita as páginas. Os testes mexem nele para as
// falhas de conteúdo (resumo errado, envelope adulterado); as de transporte (404, 503, 500, sem
// resposta) vêm dos roteiros.
#include "Simulador.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

using Resposta = Simulador::Resposta;
using Pedido = Simulador::Pedido;

// Compared with >= before a session is created: with 19 open another one fits, with 20 the answer
// is 409.
constexpr int maxSessoes = 20;
// 5 << 20 is 5242880 bytes. A package of exactly that size still passes, since the test is >.
constexpr qint64 maxPacote = qint64(5) << 20;
// 15 << 20 is 15728640 bytes, measured on the body as it arrives, that is, already encrypted.
constexpr qint64 maxEnvio = qint64(15) << 20;
constexpr int maxDias = 30;
// Both the ceiling of a page and the value used when the tests set no smaller one.
constexpr int maxPagina = 200;
// The final slash keeps the setting "vistoria_campo.pagina" out of the session count, which goes
// by this prefix. It is also declared above registrado, so it is initialised before the
// registration runs.
const QString prefixo = QStringLiteral("vistoria_campo/");

// The "mensagem" field is left out when there is no text, instead of going out empty.
Resposta recusa(int status, const QString& erro, const QString& mensagem = {})
{
    QVariantMap m{{QStringLiteral("erro"), erro}};
    if (!mensagem.isEmpty())
        m.insert(QStringLiteral("mensagem"), mensagem);
    return Resposta::json(m, status);
}

// Sessions that never existed, were ended or have expired get this same answer, because sessao()
// returns an empty map for all three.
Resposta naoExiste()
{
    return recusa(404, QStringLiteral("sessao_inexistente"));
}

// Returns true when the request must stop, with the refusal already in *r. When it returns false,
// *r was not touched.
bool semCredenciais(const Pedido& p, Resposta* r)
{
    const QByteArray a = p.cabecalho("Authorization");
    // The 7 is the length of "Bearer ". Trimming what follows makes a token of blanks count as
    // missing.
    if (!a.startsWith("Bearer ") || a.mid(7).trimmed().isEmpty()) {
        *r = recusa(401, QStringLiteral("token_invalido"));
        return true;
    }
    // Comes after the token, so a request lacking both headers gets 401 and not 400.
    if (p.cabecalho("X-Instalacao").trimmed().isEmpty()) {
        *r = recusa(400, QStringLiteral("sem_instalacao"));
        return true;
    }
    return false;
}

// SHA-256 of the bytes as 64 lowercase hexadecimal digits. Both the package check and the log of
// uploads use this form.
QString hex(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// O pacote confere com o resumo do cabeçalho e cabe; senão a recusa.
bool pacoteRecusado(const Pedido& p, Resposta* r)
{
    // The size comes first, so an oversized body is refused without computing its digest.
    if (p.corpo.size() > maxPacote) {
        *r = recusa(413, QStringLiteral("grande_demais"));
        return true;
    }
    // The comparison is between texts and is case sensitive, so a digest in capital letters is
    // refused. A missing header gives an empty text, which never equals 64 digits, and ends in the
    // same 400.
    if (QString::fromLatin1(p.cabecalho("X-Conteudo-Sha256")) != hex(p.corpo)) {
        *r = recusa(400, QStringLiteral("sha256_diferente"));
        return true;
    }
    return false;
}

// A session with no expira_em, or with one that cannot be read as a date, counts as still open; it
// takes a readable date in the past to close it. Tests that build a session by hand may thus leave
// the date out.
bool vencida(const QVariantMap& e)
{
    const QDateTime fim
        = QDateTime::fromString(e.value(QStringLiteral("expira_em")).toString(), Qt::ISODateWithMs);
    return fim.isValid() && fim < QDateTime::currentDateTimeUtc();
}

// A sessão do código, vazia quando não existe ou venceu.
QVariantMap sessao(Simulador& s, const QString& codigo)
{
    // This is a copy of the stored map. A route that changes it has to insert it back under the
    // same key, otherwise the change is lost when the route returns.
    const QVariantMap e = s.estado().value(prefixo + codigo).toMap();
    // An expired session is hidden, not removed: its entry stays in the state, but the routes see
    // it as missing.
    return e.isEmpty() || vencida(e) ? QVariantMap() : e;
}

// Goes through the whole state, which other services share, and counts the keys with the session
// prefix. Expired ones are skipped, so they free their place without a DELETE.
int sessoesAbertas(Simulador& s)
{
    int n = 0;
    for (auto it = s.estado().cbegin(); it != s.estado().cend(); ++it)
        if (it.key().startsWith(prefixo) && !vencida(it.value().toMap()))
            ++n;
    return n;
}

QString agoraIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Declared here because the route that serves the page comes before its text, which is kept at the
// end for its length.
QByteArray paginaDoCelular();

// The constant exists for its initialiser, which registers the service; the lambda then adds the
// routes to the Simulador it receives.
const bool registrado = Simulador::registrarServico(
    QStringLiteral("vistoria_campo"), [](Simulador& s) {
        // The routes keep this pointer and use it on later requests, so the Simulador must outlive
        // them.
        Simulador* sim = &s;
        // Wraps the office routes so that none of them runs without credentials. The phone routes
        // below call s.rota directly, since there the code in the link stands in for the token.
        const auto api = [sim](const QByteArray& metodo, const QString& padrao,
                             std::function<Resposta(const Pedido&, const QString&)> rota) {
            // The handler is captured by value because the wrapper is called long after api() has
            // returned.
            sim->rota(metodo, padrao, [rota](const Pedido& p, const QStringList& c) {
                Resposta r;
                if (semCredenciais(p, &r))
                    return r;
                // Just the first capture is passed on. It is the session code, or an empty text
                // for the creation route, whose pattern has no group. A route that needs a second
                // part has to take it from the path itself.
                return rota(p, c.value(0));
            });
        };

        // The checks go from the body to the days and then to the number of sessions, and nothing
        // is stored until all have passed. A refused creation leaves no trace in the state.
        api("POST", QStringLiteral("/v1/vistorias/campo"), [sim](const Pedido& p, const QString&) {
            Resposta r;
            if (pacoteRecusado(p, &r))
                return r;
            // Applies when the header is absent. A header that is present but wrong is refused and
            // does not fall back to 7.
            int dias = 7;
            const QByteArray pedidos = p.cabecalho("X-Expira-Dias");
            if (!pedidos.isEmpty()) {
                bool ok = false;
                dias = pedidos.toInt(&ok);
                // "1" and "30" pass; "0", "31" and "abc" get 400. The ok flag is what tells apart
                // a text that is not a number.
                if (!ok || dias < 1 || dias > maxDias)
                    return recusa(400, QStringLiteral("dias_invalidos"));
            }
            if (sessoesAbertas(*sim) >= maxSessoes)
                return recusa(409, QStringLiteral("sessoes_demais"));
            // Id128 writes the UUID as 32 hexadecimal digits with no braces or hyphens, and the
            // first 16 become the code. It therefore fits in a URL and in a state key without
            // escaping.
            const QString codigo = QUuid::createUuid().toString(QUuid::Id128).left(16);
            // Kept as text in UTC with milliseconds, the same format that vencida() reads back.
            const QString expira
                = QDateTime::currentDateTimeUtc().addDays(dias).toString(Qt::ISODateWithMs);
            // The keys aberto_em, lancamentos and arquivos are not created here. The other routes
            // read a missing key as an empty text, list or map, so a new session needs nothing
            // more.
            sim->estado().insert(prefixo + codigo,
                QVariantMap{{QStringLiteral("expira_em"), expira},
                    {QStringLiteral("pacote"), p.corpo}, {QStringLiteral("proxima_seq"), 1},
                    {QStringLiteral("instalacao"),
                        QString::fromLatin1(p.cabecalho("X-Instalacao"))}});
            // The link goes out without the part after "#". Whoever created the session has to
            // append the key, because the service never receives it.
            return Resposta::json(
                {{QStringLiteral("codigo"), codigo},
                    {QStringLiteral("link_base"), sim->url() + QStringLiteral("/v/") + codigo},
                    {QStringLiteral("expira_em"), expira}},
                201);
        });
        // Replaces the package alone: the expiry, the opening time, the log and the uploads stay
        // as they were. A phone that already has the page open keeps the old package until it
        // loads again.
        api("PUT", QStringLiteral("/v1/vistorias/campo/([^/]+)/pacote"),
            [sim](const Pedido& p, const QString& codigo) {
                QVariantMap e = sessao(*sim, codigo);
                // The session is looked up before the body is checked, so a dead code gives 404
                // even with a wrong digest.
                if (e.isEmpty())
                    return naoExiste();
                Resposta r;
                if (pacoteRecusado(p, &r))
                    return r;
                e.insert(QStringLiteral("pacote"), p.corpo);
                // Needed because e is a copy; without it the old package would still be served.
                sim->estado().insert(prefixo + codigo, e);
                return Resposta::texto(QByteArray(), 204, QByteArray());
            });
        // Reading does not consume anything. The client repeats the call with the last seq it got
        // until "mais" is false, and entries leave the log at /confirmar.
        api("GET", QStringLiteral("/v1/vistorias/campo/([^/]+)/lancamentos"),
            [sim](const Pedido& p, const QString& codigo) {
                const QVariantMap e = sessao(*sim, codigo);
                if (e.isEmpty())
                    return naoExiste();
                // A missing or unreadable value becomes 0. Numbering starts at 1, so that lists
                // the log from its beginning.
                const qint64 depois
                    = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
                // "vistoria_campo.pagina" (testes): páginas menores que a pedida.
                const int limite = qBound(1,
                    qMin(p.consulta.queryItemValue(QStringLiteral("limite")).toInt(),
                        sim->estado()
                            .value(QStringLiteral("vistoria_campo.pagina"), maxPagina)
                            .toInt()),
                    maxPagina);
                // The page size is already between 1 and 200 here: limite=500 gives 200, and
                // limite=50 with the test setting at 2 gives 2. A missing limite reads as 0 and is
                // raised to 1.
                QVariantList saem;
                bool mais = false;
                for (const QVariant& l : e.value(QStringLiteral("lancamentos")).toList()) {
                    // The entry equal to "depois" is skipped too, since the client already has it.
                    // With seqs 1 to 5, depois=2 and a page of 2, entries 3 and 4 go out.
                    if (l.toMap().value(QStringLiteral("seq")).toLongLong() <= depois)
                        continue;
                    // Tested before adding, so "mais" needs a real entry left over. In the example
                    // above, entry 5 finds the page full and sets it; if the log ended at 4,
                    // "mais" would stay false.
                    if (saem.size() == limite) {
                        mais = true;
                        break;
                    }
                    saem << l;
                }
                return Resposta::json(
                    {{QStringLiteral("lancamentos"), saem}, {QStringLiteral("mais"), mais}});
            });
        api("GET", QStringLiteral("/v1/vistorias/campo/([^/]+)/arquivos/([^/]+)"),
            [sim](const Pedido& p, const QString& codigo) {
                const QVariantMap e = sessao(*sim, codigo);
                // The wrapper passes on the code alone, so the id comes from the path. Splitting
                // "/v1/vistorias/campo/X/arquivos/Y" at the slashes gives an empty piece 0, the
                // code in piece 4 and the id in piece 6. Decoding comes after the split, so an
                // escaped slash inside the id does not shift the pieces.
                const QString id = QUrl::fromPercentEncoding(
                    p.caminhoCodificado.section(QLatin1Char('/'), 6, 6).toUtf8());
                const QVariantMap arquivos = e.value(QStringLiteral("arquivos")).toMap();
                // A missing session and a missing file share this answer, unlike the other routes,
                // which say sessao_inexistente.
                if (e.isEmpty() || !arquivos.contains(id))
                    return recusa(404, QStringLiteral("arquivo_inexistente"));
                // Gives back the encrypted bytes as they were stored. The file stays until it is
                // confirmed, so a download that failed can be repeated.
                return Resposta::texto(
                    arquivos.value(id).toByteArray(), 200, "application/octet-stream");
            });
        // The client should call this once it has kept what it downloaded, because the files up to
        // ate_seq cannot be fetched again.
        api("POST", QStringLiteral("/v1/vistorias/campo/([^/]+)/confirmar"),
            [sim](const Pedido& p, const QString& codigo) {
                QVariantMap e = sessao(*sim, codigo);
                if (e.isEmpty())
                    return naoExiste();
                const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
                // Refuses a missing field, a number sent as text such as "3", and a body that is
                // not a JSON object. Without the test these would read as 0 and answer success
                // while releasing nothing.
                if (!o.value(QStringLiteral("ate_seq")).isDouble())
                    return recusa(400, QStringLiteral("ate_seq_invalido"));
                // JSON numbers arrive as double; the conversion drops a fraction, so 3.9 confirms
                // up to 3.
                const qint64 ate = qint64(o.value(QStringLiteral("ate_seq")).toDouble());
                // O que foi confirmado sai do serviço: ele só guardava até chegar.
                QVariantList ficam;
                QVariantMap arquivos = e.value(QStringLiteral("arquivos")).toMap();
                // With entries 1, 2 and 3 and ate_seq 2, the files of 1 and 2 are removed and
                // entry 3 stays with its file. Repeating the same call changes nothing, and a
                // number beyond the last entry empties the log.
                for (const QVariant& l : e.value(QStringLiteral("lancamentos")).toList()) {
                    const QVariantMap m = l.toMap();
                    if (m.value(QStringLiteral("seq")).toLongLong() <= ate)
                        arquivos.remove(m.value(QStringLiteral("id")).toString());
                    else
                        ficam << l;
                }
                // The log and the files are written back together, so an entry that is still
                // listed keeps its file. The counter proxima_seq is not touched, and the numbers
                // already given are not used again.
                e.insert(QStringLiteral("lancamentos"), ficam);
                e.insert(QStringLiteral("arquivos"), arquivos);
                e.insert(QStringLiteral("confirmado"), ate);
                sim->estado().insert(prefixo + codigo, e);
                return Resposta::json({});
            });
        api("GET", QStringLiteral("/v1/vistorias/campo/([^/]+)"),
            [sim](const Pedido&, const QString& codigo) {
                const QVariantMap e = sessao(*sim, codigo);
                if (e.isEmpty())
                    return naoExiste();
                // "pendentes" counts the entries not yet confirmed, whether or not the office has
                // listed or downloaded them. "aberto_em" is an empty text until the phone fetches
                // the package.
                return Resposta::json(
                    {{QStringLiteral("expira_em"), e.value(QStringLiteral("expira_em"))},
                        {QStringLiteral("pendentes"),
                            e.value(QStringLiteral("lancamentos")).toList().size()},
                        {QStringLiteral("aberto_em"),
                            e.value(QStringLiteral("aberto_em")).toString()}});
            });
        api("DELETE", QStringLiteral("/v1/vistorias/campo/([^/]+)"),
            [sim](const Pedido&, const QString& codigo) {
                // An expired session gives 404 here as well, the same as one that was already
                // ended.
                if (sessao(*sim, codigo).isEmpty())
                    return naoExiste();
                // The package, the log and the uploads live in this one entry, so unconfirmed
                // uploads are lost with it. The link stops working at once.
                sim->estado().remove(prefixo + codigo);
                return Resposta::texto(QByteArray(), 204, QByteArray());
            });

        // O lado do celular.
        s.rota("GET", QStringLiteral("/v/([^/]+)"), [sim](const Pedido&, const QStringList& c) {
            // A person opens this address in a browser, so the refusal is a readable page and not
            // the JSON of the other routes.
            if (sessao(*sim, c.value(0)).isEmpty())
                return Resposta::texto(
                    QStringLiteral(
                        "<!doctype html><meta charset=\"utf-8\"><p>Este link de vistoria "
                        "não vale mais. Peça um novo à imobiliária.</p>")
                        .toUtf8(),
                    404, "text/html; charset=utf-8");
            Resposta r = Resposta::texto(paginaDoCelular(), 200, "text/html; charset=utf-8");
            // Keeps the browser from storing the page, so that opening the link again asks the
            // service and shows the notice once the session is over.
            r.cabecalhos.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
            return r;
        });
        // The page asks for this after it has imported the key from the link, so a link without a
        // valid key stops before reaching here and does not mark the session as opened.
        s.rota(
            "GET", QStringLiteral("/v/([^/]+)/pacote"), [sim](const Pedido&, const QStringList& c) {
                QVariantMap e = sessao(*sim, c.value(0));
                if (e.isEmpty())
                    return naoExiste();
                // Records the first opening and no other. Loading the page again returns the
                // package without changing the time the office sees.
                if (e.value(QStringLiteral("aberto_em")).toString().isEmpty()) {
                    e.insert(QStringLiteral("aberto_em"), agoraIso());
                    sim->estado().insert(prefixo + c.value(0), e);
                }
                return Resposta::texto(e.value(QStringLiteral("pacote")).toByteArray(), 200,
                    "application/octet-stream");
            });
        // An upload passes the checks of session, name, size and repetition, in that order, before
        // anything changes. A refusal uses up no number in the log.
        s.rota("POST", QStringLiteral("/v/([^/]+)/envios"),
            [sim](const Pedido& p, const QStringList& c) {
                QVariantMap e = sessao(*sim, c.value(0));
                if (e.isEmpty())
                    return naoExiste();
                // Static, so the expression is compiled once. The ids made by the page have 24
                // hexadecimal digits and fit well within the 60 allowed.
                static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9_-]{1,60}$"));
                const QString id = p.consulta.queryItemValue(QStringLiteral("id"));
                const QString tipo = p.consulta.queryItemValue(QStringLiteral("tipo"));
                // The type is checked against the two words the log may carry; it is stored as
                // given and the content is not examined, since it is encrypted.
                if (!nome.match(id).hasMatch()
                    || (tipo != QLatin1String("foto") && tipo != QLatin1String("dados")))
                    return recusa(400, QStringLiteral("envio_invalido"));
                if (p.corpo.size() > maxEnvio)
                    return recusa(413, QStringLiteral("grande_demais"));
                QVariantMap arquivos = e.value(QStringLiteral("arquivos")).toMap();
                // The first upload with an id stays as it is. Accepting a second would replace
                // bytes whose digest is already in the log.
                if (arquivos.contains(id))
                    return recusa(409, QStringLiteral("envio_repetido"));
                // The default of 1 serves sessions put into the state without the counter.
                const int seq = e.value(QStringLiteral("proxima_seq"), 1).toInt();
                arquivos.insert(id, p.corpo);
                QVariantList lancamentos = e.value(QStringLiteral("lancamentos")).toList();
                // The digest is of the encrypted bytes, the same ones that GET .../arquivos/{id}
                // returns, so the receiver can check the download before decrypting it.
                lancamentos << QVariantMap{{QStringLiteral("seq"), seq}, {QStringLiteral("id"), id},
                    {QStringLiteral("tipo"), tipo}, {QStringLiteral("sha256"), hex(p.corpo)}};
                e.insert(QStringLiteral("arquivos"), arquivos);
                e.insert(QStringLiteral("lancamentos"), lancamentos);
                // The counter is kept apart from the list because confirming shortens the list.
                // After 1 to 3 are confirmed the list is empty, yet the next upload gets 4, and a
                // client asking for depois=3 still finds it.
                e.insert(QStringLiteral("proxima_seq"), seq + 1);
                // One insertion stores the file, its entry and the new counter, so the log never
                // shows an upload without its bytes.
                sim->estado().insert(prefixo + c.value(0), e);
                return Resposta::json({{QStringLiteral("seq"), seq}}, 201);
            });
    });

// A página do celular: abre o pacote com a chave do "#", mostra o cabeçalho,
// os cômodos e os itens, e manda cada mudança como um envio cifrado com o
// rótulo do arquivo (o mesmo prefixo que o Vindara usa).
QByteArray paginaDoCelular()
{
    // The raw text needs the PAGINA delimiter because the script has quotes and parentheses of its
    // own. An envelope is one byte of value 1, 12 of IV, then the AES-GCM output with its 16-byte
    // tag: 1 + 12 + 16 = 29, the minimum abrir() accepts. The label is authenticated too:
    // "|pacote" after the prefix for the package, the code and the id for an upload, so an
    // envelope moved to another id does not open. A photo goes as two uploads, first the image and
    // then a "dados" one naming its id. Changing the prefix or the layout breaks the exchange with
    // the office side.
    return QByteArrayLiteral(R"PAGINA(<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vistoria pelo celular</title>
<style>
body{font-family:sans-serif;margin:0 auto;max-width:42em;padding:0 .8em}
section{border-top:1px solid #ccc;padding:.4em 0}
label{display:block;margin:.3em 0}
input[type=text],textarea,select{width:100%;box-sizing:border-box;font-size:1em}
button{font-size:1em;margin:.3em .3em .3em 0}
.item{margin:.5em 0;padding:.3em;background:#f4f4f4}
.ponto img{max-width:8em;vertical-align:middle}
#situacao{font-weight:bold}
</style></head>
<body><h1>Vistoria pelo celular</h1>
<p id="situacao">Abrindo a vistoria...</p>
<div id="vistoria"></div>
<script>
'use strict';
const PREFIXO = 'vindara-vistoria-campo-1';
const base = location.pathname.replace(/\/+$/, '');
const codigo = decodeURIComponent(base.split('/').pop());
const enc = new TextEncoder();
let chave = null, pacote = null;

// Os motivos da página vêm em português; os do navegador (atob, fetch, JSON), em
// inglês e sem sentido para quem está na vistoria, viram um motivo nosso.
class Aviso extends Error {}
function motivo(e) {
  if (e instanceof Aviso) return e.message;
  if (e instanceof TypeError && /fetch|network|rede/i.test(e.message || ''))
    return 'sem conexão com a imobiliária (confira a internet do celular)';
  return 'o link veio estragado (peça o link de novo à imobiliária)';
}
function situacao(t) { document.getElementById('situacao').textContent = t; }
// "2026-12-27" -> "27/12/2026"; com hora, "27/12/2026 09:00" (a hora daqui).
function dataLegivel(s) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s || '');
  if (m) return m[3] + '/' + m[2] + '/' + m[1];
  const d = new Date(s);
  if (!s || isNaN(d)) return s || '';
  const p = n => String(n).padStart(2, '0');
  return p(d.getDate()) + '/' + p(d.getMonth() + 1) + '/' + d.getFullYear() + ' ' +
    p(d.getHours()) + ':' + p(d.getMinutes());
}
// O nome do estado como o pacote o chama ("nao_tem" -> "Não tem").
function nomeDoEstado(codigo) {
  const e = (pacote.estados || []).find(x => x.codigo === codigo);
  return e ? e.nome : (codigo || '—');
}
function el(tag, props, ...filhos) {
  const e = document.createElement(tag);
  Object.assign(e, props || {});
  for (const f of filhos) e.append(f);
  return e;
}
function deBase64Url(s) {
  s = s.replace(/-/g, '+').replace(/_/g, '/');
  while (s.length % 4) s += '=';
  let bruta;
  try { bruta = atob(s); } catch (e) {
    throw new Aviso('a chave do link veio estragada (a parte depois do #); peça o link de ' +
                    'novo à imobiliária');
  }
  return Uint8Array.from(bruta, c => c.charCodeAt(0));
}
function novoId() {
  return Array.from(crypto.getRandomValues(new Uint8Array(12)),
                    b => b.toString(16).padStart(2, '0')).join('');
}
async function abrir(envelope, rotulo) {
  const b = new Uint8Array(envelope);
  if (b.length < 29 || b[0] !== 1) throw new Aviso('o pacote veio estragado (envelope inválido)');
  let t;
  try {
    t = await crypto.subtle.decrypt(
      {name: 'AES-GCM', iv: b.slice(1, 13), additionalData: enc.encode(rotulo), tagLength: 128},
      chave, b.slice(13));
  } catch (e) {
    throw new Aviso('a chave do link não abre esta vistoria (o link foi cortado ou é de ' +
                    'outra vistoria; peça o link de novo à imobiliária)');
  }
  return new Uint8Array(t);
}
async function fechar(bytes, rotulo) {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const c = new Uint8Array(await crypto.subtle.encrypt(
    {name: 'AES-GCM', iv, additionalData: enc.encode(rotulo), tagLength: 128}, chave, bytes));
  const saida = new Uint8Array(13 + c.length);
  saida[0] = 1; saida.set(iv, 1); saida.set(c, 13);
  return saida;
}
async function enviar(tipo, bytes) {
  const id = novoId();
  const envelope = await fechar(bytes, PREFIXO + '|' + codigo + '|' + id);
  const r = await fetch(base + '/envios?id=' + id + '&tipo=' + tipo,
    {method: 'POST', headers: {'Content-Type': 'application/octet-stream'}, body: envelope});
  if (!r.ok) throw new Aviso('o servidor respondeu ' + r.status);
  return id;
}
async function mandar(objeto, aviso) {
  try {
    await enviar('dados', enc.encode(JSON.stringify(objeto)));
    situacao('✅ ' + aviso);
    return true;
  } catch (e) { situacao('Não foi: ' + motivo(e) + '. Tente de novo.'); return false; }
}
async function reduzir(arquivo) {
  try {
    const img = await createImageBitmap(arquivo);
    const f = Math.min(1, 1600 / Math.max(img.width, img.height));
    const c = el('canvas', {width: Math.round(img.width * f), height: Math.round(img.height * f)});
    c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
    const blob = await new Promise(r => c.toBlob(r, 'image/jpeg', 0.85));
    return new Uint8Array(await blob.arrayBuffer());
  } catch (e) { return new Uint8Array(await arquivo.arrayBuffer()); }
}
function botaoDeFoto(texto, comodo, fotoEntrada) {
  const entrada = el('input', {type: 'file', accept: 'image/*', capture: 'environment'});
  entrada.style.display = 'none';
  entrada.onchange = async () => {
    if (!entrada.files.length) return;
    situacao('Mandando a foto...');
    try {
      const arquivo = await enviar('foto', await reduzir(entrada.files[0]));
      await mandar({tipo: 'foto', arquivo, id_comodo: comodo.id, comodo_nome: comodo.nome,
                    foto_entrada: fotoEntrada || ''}, 'Foto mandada.');
    } catch (e) { situacao('A foto não foi: ' + motivo(e) + '. Tente de novo.'); }
    entrada.value = '';
  };
  return el('span', {}, entrada, el('button', {textContent: texto, onclick: () => entrada.click()}));
}
function seletorDeEstado(atual) {
  const s = el('select', {}, el('option', {value: '', textContent: '—'}));
  for (const e of pacote.estados) s.append(el('option', {value: e.codigo, textContent: e.nome}));
  s.value = atual || '';
  return s;
}
function mostrarItem(lista, comodo, item) {
  const estado = seletorDeEstado(item.estado);
  const nota = el('input', {type: 'text', value: item.observacao || '', placeholder: 'Observação'});
  // Vai só o que mudou: o resto do item fica como está na imobiliária.
  const salvar = (campo, valor) => mandar(Object.assign({tipo: 'item', id_comodo: comodo.id,
    comodo_nome: comodo.nome, id_item: item.id, item_nome: item.nome}, {[campo]: valor}),
    item.nome + ' mandado.');
  estado.onchange = () => salvar('estado', estado.value);
  nota.onchange = () => salvar('observacao', nota.value);
  const entrada = item.estado_entrada !== undefined
    ? el('small', {textContent: ' (na entrada: ' + nomeDoEstado(item.estado_entrada) + ')'})
    : '';
  lista.append(el('div', {className: 'item'}, el('b', {textContent: item.nome}), entrada,
                  estado, nota));
}
function mostrarComodo(comodo) {
  const itens = el('div');
  for (const item of comodo.itens || []) mostrarItem(itens, comodo, item);
  const nomeNovo = el('input', {type: 'text', placeholder: 'Item novo'});
  const novo = el('button', {textContent: 'Pôr o item', onclick: () => {
    const nome = nomeNovo.value.trim();
    if (!nome) return;
    const item = {id: 'i-' + novoId(), nome, estado: '', observacao: ''};
    mostrarItem(itens, comodo, item);
    nomeNovo.value = '';
    mandar({tipo: 'item', id_comodo: comodo.id, comodo_nome: comodo.nome, id_item: item.id,
            item_nome: nome}, nome + ' posto.');
  }});
  const pontos = el('div');
  for (const p of comodo.pontos || []) {
    pontos.append(el('div', {className: 'ponto'}, 'Ponto ' + p.ponto + ' ',
      p.miniatura ? el('img', {src: p.miniatura, alt: 'foto da entrada'}) : '',
      p.tem_foto_saida ? ' ✅ ' : ' ',
      botaoDeFoto('Foto deste ponto', comodo, p.foto_entrada)));
  }
  document.getElementById('vistoria').append(el('section', {},
    el('h2', {textContent: comodo.nome}), pontos, itens, nomeNovo, novo,
    botaoDeFoto('Tirar uma foto', comodo, '')));
}
function mostrarCabecalho(v) {
  const campos = [['leitura_agua', 'Leitura da água'], ['leitura_luz', 'Leitura da luz'],
    ['leitura_gas', 'Leitura do gás'], ['chaves', 'Chaves entregues'],
    ['observacoes', 'Observações']];
  const caixa = el('section', {},
    el('p', {textContent: (v.imovel || '') + (v.data ? ' — ' + dataLegivel(v.data) : '')}));
  const valores = {}, mandados = {};
  for (const [k, rotulo] of campos) {
    mandados[k] = v[k] || '';
    valores[k] = k === 'observacoes' ? el('textarea', {rows: 3, value: mandados[k]})
                                     : el('input', {type: 'text', value: mandados[k]});
    caixa.append(el('label', {textContent: rotulo}, valores[k]));
  }
  // Só os campos que o vistoriador mudou: um campo que a imobiliária mudou
  // enquanto isso não volta ao que o pacote trouxe.
  caixa.append(el('button', {textContent: 'Mandar leituras e observações', onclick: async () => {
    const o = {tipo: 'vistoria'};
    for (const [k] of campos)
      if (valores[k].value !== mandados[k]) o[k] = valores[k].value;
    if (Object.keys(o).length === 1) { situacao('Nada mudou nas leituras e observações.'); return; }
    if (await mandar(o, 'Leituras mandadas.'))
      for (const k of Object.keys(o)) if (k !== 'tipo') mandados[k] = o[k];
  }}));
  document.getElementById('vistoria').append(caixa);
}
function mostrarComodoNovo() {
  const nome = el('input', {type: 'text', placeholder: 'Nome do cômodo novo'});
  document.getElementById('vistoria').append(el('section', {}, nome,
    el('button', {textContent: 'Pôr o cômodo', onclick: () => {
      const n = nome.value.trim();
      if (!n) return;
      const comodo = {id: 'c-' + novoId(), nome: n, itens: []};
      nome.value = '';
      mandar({tipo: 'comodo', id_comodo: comodo.id, comodo_nome: n}, n + ' posto.');
      mostrarComodo(comodo);
    }})));
}
async function iniciar() {
  try {
    const bruta = deBase64Url(location.hash.slice(1));
    if (bruta.length !== 32) throw new Aviso('o link veio sem a chave (a parte depois do #)');
    chave = await crypto.subtle.importKey('raw', bruta, 'AES-GCM', false, ['encrypt', 'decrypt']);
    const r = await fetch(base + '/pacote', {cache: 'no-store'});
    if (!r.ok) throw new Aviso('o servidor respondeu ' + r.status);
    const texto = await abrir(await r.arrayBuffer(), PREFIXO + '|pacote');
    pacote = JSON.parse(new TextDecoder().decode(texto));
  } catch (e) {
    situacao('Não consegui abrir a vistoria: ' + motivo(e) + '.');
    return;
  }
  situacao('Vistoria aberta. Cada mudança vai na hora para a imobiliária.');
  mostrarCabecalho(pacote.vistoria || {});
  for (const c of pacote.comodos || []) mostrarComodo(c);
  mostrarComodoNovo();
}
iniciar();
</script></body></html>
)PAGINA");
}

} // namespace
