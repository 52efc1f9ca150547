// Backup na nuvem do fornecedor (/v1/backup/...).
// Estado em Simulador::estado():
//   "consultorios"                 ID Sistema -> {token, nome}; também das rotas da rede
//   "backup/<ID>/chaveiros"        número (texto) -> chaveiro; "backup/<ID>/chaveiro_versao"
//   "backup/<ID>/recuperacao"      o objeto de recuperação do último chaveiro
//   "backup/<ID>/versoes"          lista de {id, criado_em, tamanho, mantida_como,
//                                  chaveiro_versao, arquivo, sha256}, a mais nova no fim
//   "backup/<ID>/plano"            código do plano atual; "backup/<ID>/erros" tentativas erradas
// Chaves que os testes ligam:
//   "backup/sem_parametros"        o GET do chaveiro responde sem `parametros`
//   "backup/envio_erro"            {status, erro}: o POST de versões responde isso
//   "backup/limite_bytes"          tamanho máximo de uma versão (padrão 4 GiB)
//   "backup/baixar_falha"          "cortar" ou "metade_segurar" no download
//   "backup/isento"                o escritório não paga plano nenhum
//   "backup/proximo_preco"         {preco, a_partir} anunciado para o plano pago
// O resto das falhas (500, conexão derrubada, demora) por roteirizar.
#include "Simulador.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Pedido = Simulador::Pedido;
using Resposta = Simulador::Resposta;

// Wrong recovery attempts accepted per office. Attempts one to five answer 403 and the sixth gets
// 429, even with the right proof.
constexpr int kTentativas = 5;

// Created on the first call and shared by the whole process. QTemporaryDir deletes the folder when
// the static is destroyed at exit, so the paths kept in "versoes" are good only during the run.
QTemporaryDir& pastaArquivos()
{
    static QTemporaryDir pasta;
    return pasta;
}

// "erro" is inserted last and wins over an entry of the same name in `extra`, which carries
// details such as the current version or a preview.
Resposta erro(int status, const QString& codigo, const QVariantMap& extra = {})
{
    QVariantMap m = extra;
    m.insert(QStringLiteral("erro"), codigo);
    return Resposta::json(m, status);
}

// Joins the office and the field into one flat state key: "ABC123DEF456" and "versoes" give
// "backup/ABC123DEF456/versoes". This keeps each office's data apart.
QString chave(const QString& id, const char* nome)
{
    return QStringLiteral("backup/") + id + QLatin1Char('/') + QLatin1String(nome);
}

QString escritorioDo(Simulador& s, const Pedido& p)
{
    return s.escritorioDoToken(p);
}

// Malformed JSON, or a top level that is not an object, becomes an empty object. Handlers
// therefore see missing fields and answer with their own 400, 403 or 409.
QJsonObject json(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

// Returns a copy, oldest version first. A handler that changes it must insert the list back under
// the same key.
QVariantList versoes(Simulador& s, const QString& id)
{
    return s.estado().value(chave(id, "versoes")).toList();
}

QString novoToken()
{
    return QStringLiteral("tk_") + QString::number(QRandomGenerator::global()->generate64(), 16);
}

const bool registrado = Simulador::registrarServico(QStringLiteral("backup"), [](Simulador& s) {
    // Reads the existing map, adds one office and writes it back, so offices registered by other
    // services stay. The ID has the twelve characters that formatoId asks for, so the recovery
    // routes accept it too.
    QVariantMap cadastrados = s.estado().value(QStringLiteral("consultorios")).toMap();
    cadastrados.insert(QStringLiteral("ABC123DEF456"),
        QVariantMap{{QStringLiteral("token"), QStringLiteral("tk_backup_escritorio")},
            {QStringLiteral("nome"), QStringLiteral("Imobiliária Horizonte")}});
    s.estado().insert(QStringLiteral("consultorios"), cadastrados);
    // The handlers copy this pointer and use it on later requests, after this function has
    // returned, so the simulator must live at least as long as its routes.
    Simulador* sim = &s;

    // Wraps a handler so that it runs only with a known token and receives the office ID as its
    // first argument. The ID comes from the token and not from the request body, so a wrapped
    // route works on the state of the token's own office.
    auto comToken = [sim](auto rota) {
        return [sim, rota](const Pedido& p, const QStringList& capturas) {
            const QString id = escritorioDo(*sim, p);
            if (id.isEmpty())
                return erro(401, QStringLiteral("token_invalido"));
            return rota(id, p, capturas);
        };
    };

    s.rota("PUT", QStringLiteral("/v1/backup/chaveiro"),
        comToken([sim](const QString& id, const Pedido& p, const QStringList&) {
            const QJsonObject corpo = json(p.corpo);
            const qint64 atual = sim->estado().value(chave(id, "chaveiro_versao")).toLongLong();
            const qint64 anterior = corpo.value(QStringLiteral("versao_anterior")).toInteger(0);
            // Guards against two computers overwriting each other. With version 3 stored, only
            // versao_anterior 3 is accepted and the new keychain becomes 4; a second client still
            // sending 3 gets 409 with versao_atual 4. For the first keychain the field may be 0 or
            // absent.
            if (anterior != atual)
                return erro(409, QStringLiteral("chaveiro_desatualizado"),
                    {{QStringLiteral("versao_atual"), atual}});
            if (!corpo.value(QStringLiteral("chaveiro")).isObject()
                || !corpo.value(QStringLiteral("recuperacao")).isObject())
                return erro(400, QStringLiteral("payload_invalido"));
            // Earlier keychains stay under their own numbers, because an older backup version may
            // name one of them in chaveiro_versao. The recovery object has no history: each PUT
            // replaces it.
            QVariantMap chaveiros = sim->estado().value(chave(id, "chaveiros")).toMap();
            chaveiros.insert(QString::number(atual + 1),
                corpo.value(QStringLiteral("chaveiro")).toObject().toVariantMap());
            sim->estado().insert(chave(id, "chaveiros"), chaveiros);
            sim->estado().insert(chave(id, "chaveiro_versao"), atual + 1);
            sim->estado().insert(chave(id, "recuperacao"),
                corpo.value(QStringLiteral("recuperacao")).toObject().toVariantMap());
            return Resposta::json({{QStringLiteral("versao"), atual + 1}}, 201);
        }));

    s.rota("GET", QStringLiteral("/v1/backup/chaveiro"),
        comToken([sim](const QString& id, const Pedido& p, const QStringList&) {
            qint64 versao = p.consulta.queryItemValue(QStringLiteral("versao")).toLongLong();
            // A missing, non-numeric or negative `versao` means the current keychain.
            if (versao <= 0)
                versao = sim->estado().value(chave(id, "chaveiro_versao")).toLongLong();
            QVariantMap chaveiro = sim->estado()
                                       .value(chave(id, "chaveiros"))
                                       .toMap()
                                       .value(QString::number(versao))
                                       .toMap();
            // Covers both an unknown number and an office that has no keychain yet, where the
            // version is 0 and the lookup finds nothing.
            if (chaveiro.isEmpty())
                return erro(404, QStringLiteral("chaveiro_inexistente"));
            // Removes the field from the local copy only; the stored keychain keeps it and is
            // returned whole once the switch is off.
            if (sim->estado().value(QStringLiteral("backup/sem_parametros")).toBool())
                chaveiro.remove(QStringLiteral("parametros"));
            return Resposta::json({{QStringLiteral("chaveiro"), chaveiro}});
        }));

    s.rota("POST", QStringLiteral("/v1/backup/versoes"),
        comToken([sim](const QString& id, const Pedido& p, const QStringList&) {
            // Checked before everything else about the upload, so the forced error comes back even
            // for an office with no keychain or for a bad body. Without a status in the map it
            // answers 500.
            const QVariantMap falha
                = sim->estado().value(QStringLiteral("backup/envio_erro")).toMap();
            if (!falha.isEmpty())
                return erro(falha.value(QStringLiteral("status"), 500).toInt(),
                    falha.value(QStringLiteral("erro")).toString());
            // A keychain must be saved through the PUT route before the first upload.
            if (sim->estado().value(chave(id, "chaveiro_versao")).toLongLong() <= 0)
                return erro(409, QStringLiteral("backup_nao_configurado"));
            // The cast comes before the shift because 4 << 30 does not fit in a 32-bit int; the
            // result is 4294967296 bytes. A body of exactly the limit is accepted.
            const qint64 limite = sim->estado()
                                      .value(QStringLiteral("backup/limite_bytes"), qint64(4) << 30)
                                      .toLongLong();
            if (p.corpo.size() > limite)
                return erro(413, QStringLiteral("arquivo_grande_demais"));
            // A missing or unreadable Content-Length reads as 0 and so fails for a body that is
            // not empty.
            if (p.cabecalho("Content-Length").toLongLong() != p.corpo.size())
                return erro(400, QStringLiteral("tamanho_divergente"));
            const QByteArray sha
                = QCryptographicHash::hash(p.corpo, QCryptographicHash::Sha256).toHex();
            // toHex writes lowercase, so the header is lowered before comparing and a hash in
            // capitals is accepted. A missing header never matches.
            if (p.cabecalho("X-Backup-Sha256").toLower() != sha)
                return erro(400, QStringLiteral("sha256_divergente"));

            QVariantList lista = versoes(*sim, id);
            const QString vid = QStringLiteral("v%1").arg(lista.size() + 1);
            const QString arquivo = pastaArquivos().filePath(id + QLatin1Char('-') + vid);
            QFile f(arquivo);
            // The file is written before the list is touched, so a failed or short write answers
            // 507 and leaves the listed versions as they were.
            if (!f.open(QIODevice::WriteOnly) || f.write(p.corpo) != p.corpo.size())
                return erro(507, QStringLiteral("servidor_sem_espaco"));
            f.close();
            // Demotes the stored versions to "diaria" so that only the one appended next is
            // "mais_recente". toMap gives a copy, hence the assignment back to `v`.
            for (QVariant& v : lista) {
                QVariantMap m = v.toMap();
                m.insert(QStringLiteral("mantida_como"), QStringLiteral("diaria"));
                v = m;
            }
            // Appending at the end keeps the list oldest first, an order that both the listing and
            // the plan change depend on.
            lista.append(QVariantMap{
                {QStringLiteral("id"), vid},
                {QStringLiteral("criado_em"),
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                {QStringLiteral("tamanho"), p.corpo.size()},
                {QStringLiteral("mantida_como"), QStringLiteral("mais_recente")},
                {QStringLiteral("chaveiro_versao"),
                    p.cabecalho("X-Backup-Chaveiro-Versao").toLongLong()},
                {QStringLiteral("arquivo"), arquivo},
                {QStringLiteral("sha256"), QString::fromLatin1(sha)},
            });
            sim->estado().insert(chave(id, "versoes"), lista);
            return Resposta::json({{QStringLiteral("id"), vid}}, 201);
        }));

    s.rota("GET", QStringLiteral("/v1/backup/versoes"),
        comToken([sim](const QString& id, const Pedido&, const QStringList&) {
            QVariantList saida;
            const QVariantList lista = versoes(*sim, id);
            // Walks backwards to answer newest first. The server path and the hash are taken out
            // of each copy; the hash reaches the client in the download's header instead.
            for (auto it = lista.crbegin(); it != lista.crend(); ++it) {
                QVariantMap m = it->toMap();
                m.remove(QStringLiteral("arquivo"));
                m.remove(QStringLiteral("sha256"));
                saida.append(m);
            }
            return Resposta::json({{QStringLiteral("versoes"), saida}});
        }));

    s.rota("GET", QStringLiteral("/v1/backup/versoes/([^/]+)"),
        comToken([sim](const QString& id, const Pedido&, const QStringList& capturas) {
            // Searches only the versions of the token's office, so another office's ID, or a
            // listed version whose file can no longer be opened, gives the same 404.
            for (const QVariant& v : versoes(*sim, id)) {
                const QVariantMap m = v.toMap();
                if (m.value(QStringLiteral("id")).toString() != capturas.value(0))
                    continue;
                QFile f(m.value(QStringLiteral("arquivo")).toString());
                if (!f.open(QIODevice::ReadOnly))
                    return erro(404, QStringLiteral("versao_inexistente"));
                Resposta r = Resposta::texto(f.readAll(), 200, "application/octet-stream");
                r.cabecalhos.append(
                    {"X-Backup-Sha256", m.value(QStringLiteral("sha256")).toString().toLatin1()});
                // The body and X-Backup-Sha256 are still set from the complete file; only `falha`
                // marks how the transfer should break. A client can thus compare what arrived with
                // the hash of the whole.
                const QString falha
                    = sim->estado().value(QStringLiteral("backup/baixar_falha")).toString();
                if (falha == QLatin1String("cortar"))
                    r.falha = Simulador::Falha::CorpoCortado;
                else if (falha == QLatin1String("metade_segurar"))
                    r.falha = Simulador::Falha::MetadeESegura;
                return r;
            }
            return erro(404, QStringLiteral("versao_inexistente"));
        }));

    // Planos: quantas versões cada um guarda.
    static const QList<QPair<QString, int>> planos
        = {{QStringLiteral("basico"), 7}, {QStringLiteral("completo"), 30}};
    // Returns how many versions the plan keeps, or -1 for an unknown code, which the PUT route
    // tests as a negative number. `planos` is static, so the lambda uses it without capturing it.
    auto retencao = [](const QString& codigo) {
        for (const auto& p : planos)
            if (p.first == codigo)
                return p.second;
        return -1;
    };

    // Um plano como o serviço descreve: código, nome, dias de retenção, preço
    // (texto com ponto) e, quando anunciado, o próximo preço.
    auto descrever = [sim](const QPair<QString, int>& p) {
        // The number 7 doubles as the mark of the basic plan, choosing its name and price here.
        // Changing that number in `planos` alone would make the basic plan appear as "Completo" at
        // 19.90.
        QVariantMap m{{QStringLiteral("codigo"), p.first},
            {QStringLiteral("nome"),
                p.second == 7 ? QStringLiteral("Básico") : QStringLiteral("Completo")},
            {QStringLiteral("dias_retencao"), p.second},
            {QStringLiteral("preco"),
                p.second == 7 ? QStringLiteral("0.00") : QStringLiteral("19.90")}};
        const QVariant proximo = sim->estado().value(QStringLiteral("backup/proximo_preco"));
        // The announced price is attached only to the paid plan, and only when a test has set it.
        if (p.second != 7 && proximo.isValid())
            m.insert(QStringLiteral("proximo_preco"), proximo);
        return m;
    };

    s.rota("GET", QStringLiteral("/v1/backup/plano"),
        comToken([sim, descrever](const QString& id, const Pedido&, const QStringList&) {
            // An office that has not chosen a plan is treated as "completo". Codes saved by the
            // PUT route come from `planos`, so the loop below finds them and fills plano_atual.
            const QString atual
                = sim->estado().value(chave(id, "plano"), QStringLiteral("completo")).toString();
            QVariantList opcoes;
            QVariantMap doAtual;
            for (const auto& p : planos) {
                opcoes.append(descrever(p));
                if (p.first == atual)
                    doAtual = descrever(p);
            }
            return Resposta::json({
                {QStringLiteral("plano_atual"), doAtual},
                {QStringLiteral("isento"),
                    sim->estado().value(QStringLiteral("backup/isento"), false)},
                {QStringLiteral("opcoes"), opcoes},
            });
        }));

    // Changes the plan in two steps when versions would be lost: the refusal carries a preview,
    // and the client repeats the request with the number it accepts. Nothing is deleted or saved
    // until all the checks pass.
    s.rota("PUT", QStringLiteral("/v1/backup/plano"),
        comToken([sim, retencao](const QString& id, const Pedido& p, const QStringList&) {
            const QJsonObject corpo = json(p.corpo);
            const QString codigo = corpo.value(QStringLiteral("plano")).toString();
            // Must come before the lookup: "antigo" is not in `planos` and would otherwise be
            // reported as plano_inexistente.
            if (codigo == QLatin1String("antigo"))
                return erro(400, QStringLiteral("plano_indisponivel"));
            const int guarda = retencao(codigo);
            if (guarda < 0)
                return erro(400, QStringLiteral("plano_inexistente"));
            QVariantList lista = versoes(*sim, id);
            // Ten stored versions moving to "basico" give 10 - 7 = 3 to delete. Moving to
            // "completo" gives 10 - 30, held at 0 by qMax, and then no confirmation is needed.
            const int apagar = qMax(0, int(lista.size()) - guarda);
            qint64 bytes = 0;
            // Adds up the first entries, the oldest, which are the same ones the removal loop
            // takes later, so bytes_a_liberar matches what is deleted.
            for (int i = 0; i < apagar; ++i)
                bytes += lista.at(i).toMap().value(QStringLiteral("tamanho")).toLongLong();
            const QJsonValue confirmou = corpo.value(QStringLiteral("confirmar_apagar"));
            const QVariantMap previa{{QStringLiteral("versoes_a_apagar"), apagar},
                {QStringLiteral("bytes_a_liberar"), bytes}};
            if (apagar > 0 && confirmou.isNull())
                return erro(409, QStringLiteral("confirmacao_necessaria"), previa);
            // The confirmed number must equal the count worked out now. If the client accepted 3
            // and another backup arrived meanwhile, the count is 4 and it gets 409 with a new
            // preview. Anything that is not a whole number reads as -1 and cannot match.
            if (apagar > 0 && confirmou.toInt(-1) != apagar)
                return erro(409, QStringLiteral("previa_desatualizada"), previa);
            // takeFirst shortens the list on each pass, so the loop runs on the count fixed
            // earlier and not on the list's size. Each file goes together with its entry.
            for (int i = 0; i < apagar; ++i)
                QFile::remove(
                    lista.takeFirst().toMap().value(QStringLiteral("arquivo")).toString());
            sim->estado().insert(chave(id, "versoes"), lista);
            sim->estado().insert(chave(id, "plano"), codigo);
            return Resposta::json({{QStringLiteral("versoes_apagadas"), apagar}});
        }));

    // Being static, it serves both recovery handlers without capture. It is applied before the ID
    // becomes part of a state key, so an ID with a slash cannot reach another key.
    static const QRegularExpression formatoId(QStringLiteral("^[A-Z0-9]{12}$"));

    // Not wrapped in comToken: the office is named by id_sistema and no token is asked for. Only
    // `parametros` leaves the recovery object; the stored proofs stay out of the answer.
    s.rota("GET", QStringLiteral("/v1/backup/recuperacao/parametros"),
        [sim](const Pedido& p, const QStringList&) {
            const QString id
                = p.consulta.queryItemValue(QStringLiteral("id_sistema"), QUrl::FullyDecoded);
            if (!formatoId.match(id).hasMatch())
                return erro(400, QStringLiteral("payload_invalido"));
            const QVariantMap rec = sim->estado().value(chave(id, "recuperacao")).toMap();
            if (rec.isEmpty())
                return erro(404, QStringLiteral("recuperacao_recusada"));
            return Resposta::json(
                {{QStringLiteral("parametros"), rec.value(QStringLiteral("parametros"))}});
        });

    // Trades a recovery proof for a new token, also without asking for the old one. The attempt
    // limit is checked before the proof, so a blocked office gets 429 whatever it sends.
    s.rota("POST", QStringLiteral("/v1/backup/recuperacao"),
        [sim](const Pedido& p, const QStringList&) {
            const QJsonObject corpo = json(p.corpo);
            const QString id = corpo.value(QStringLiteral("id_sistema")).toString();
            const QString tipo = corpo.value(QStringLiteral("tipo")).toString();
            if (!formatoId.match(id).hasMatch()
                || (tipo != QLatin1String("senha") && tipo != QLatin1String("chave")))
                return erro(400, QStringLiteral("payload_invalido"));
            const int erros = sim->estado().value(chave(id, "erros")).toInt();
            // A blocked request does not raise the counter. The time announced is 900 seconds, 15
            // minutes, after the current request.
            if (erros >= kTentativas)
                return erro(429, QStringLiteral("muitas_tentativas"),
                    {{QStringLiteral("proximo_em"),
                        QDateTime::currentDateTimeUtc().addSecs(900).toString(Qt::ISODateWithMs)}});
            const QVariantMap rec = sim->estado().value(chave(id, "recuperacao")).toMap();
            // `tipo` was limited to "senha" or "chave" above, so the second branch can only mean
            // the key's proof.
            const QString esperado
                = rec.value(tipo == QLatin1String("senha") ? QStringLiteral("comprovante_senha")
                                                           : QStringLiteral("comprovante_chave"))
                      .toString();
            QVariantMap escritorios = sim->estado().value(QStringLiteral("consultorios")).toMap();
            // The empty check matters: with no stored proof, a request without `comprovante` would
            // compare equal, empty against empty. An unconfigured office, a wrong proof and an
            // unregistered ID share one answer, and each counts as an attempt.
            if (esperado.isEmpty()
                || esperado != corpo.value(QStringLiteral("comprovante")).toString()
                || !escritorios.contains(id)) {
                sim->estado().insert(chave(id, "erros"), erros + 1);
                return erro(403, QStringLiteral("recuperacao_recusada"));
            }
            // Success clears the counter, so only failures since the last successful recovery add
            // up to the limit.
            sim->estado().insert(chave(id, "erros"), 0);
            // The office is a copy inside a copied map, so the new token takes effect only after
            // both are put back: the office into the map, then the map into the state. The other
            // fields, such as the name, are kept.
            QVariantMap escritorio = escritorios.value(id).toMap();
            const QString token = novoToken();
            escritorio.insert(QStringLiteral("token"), token); // o token antigo deixa de valer
            escritorios.insert(id, escritorio);
            sim->estado().insert(QStringLiteral("consultorios"), escritorios);
            return Resposta::json({{QStringLiteral("token"), token},
                {QStringLiteral("consultorio"),
                    QVariantMap{
                        {QStringLiteral("nome"), escritorio.value(QStringLiteral("nome"))}}}});
        });
});

} // namespace
