/*
 * Times the electronic signature client against a local simulator, once for checking 500 pending
 * envelopes and once for sending a large PDF, with plain POSTs as the base. abrir sets up the
 * database, the simulator, its address, the session token and the client, in that order, and each
 * measure then adds its own data. The calls are asynchronous, so each operation waits in a local
 * event loop that the completion callback ends. limpar undoes the setup for both.
 */
#include "Apoio.h"
#include "Assinatura.h"
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>

// A assinatura eletrônica contra o simulador: conferir 500 envios em parte
// assinados (um pedido e uma atualização por envio) contra 500 POSTs crus do
// mesmo corpo numa conexão mantida; e mandar um PDF de 2 MB contra um POST cru
// dele.
namespace {

std::unique_ptr<Simulador> sim;
std::unique_ptr<Assinatura::Cliente> cliente;
QByteArray pdfGrande;

// The simulator has to be running before its address can be put in the environment, and address
// and token are both set before the client is created.
bool abrir(QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    sim = Apoio::iniciarSimulador();
    if (!sim) {
        *erro = QStringLiteral("o simulador não subiu");
        return false;
    }
    qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
    Assinatura::definirTokenDaSessao(QStringLiteral("chave-de-teste"));
    cliente = std::make_unique<Assinatura::Cliente>(nullptr);
    return true;
}

bool prepararConferencia(const Bench::Parametros&, QString* erro)
{
    if (!abrir(erro))
        return false;
    // One transaction for the 500 inserts, so SQLite does not sync to disk for each row.
    QSqlDatabase::database().transaction();
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO assinaturas (id, id_documento, autentique_id, nome, "
                             "total, situacao) VALUES (?, ?, ?, ?, 3, 'aguardando')"));
    // One signer of three has signed, and the list length agrees with the total of 3 written in
    // each row.
    const QVariantList signers
        = {QVariantMap{{QStringLiteral("estado"), QStringLiteral("assinado")}},
            QVariantMap{{QStringLiteral("estado"), QString()}},
            QVariantMap{{QStringLiteral("estado"), QString()}}};
    for (int i = 1; i <= 500; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        // The simulator's document key and the row's autentique_id carry the same id, d1 to d500,
        // which is what links a local envelope to its remote state.
        sim->estado().insert(QStringLiteral("assinatura/docs/") + id,
            QVariantMap{{QStringLiteral("signers"), signers}});
        q.addBindValue(i);
        q.addBindValue(i);
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("Contrato %1").arg(i));
        if (!q.exec()) {
            *erro = QStringLiteral("assinaturas: não deu para gravar");
            return false;
        }
    }
    return QSqlDatabase::database().commit();
}

void limpar()
{
    // The client is destroyed before the simulator it talks to. The address and the token belong
    // to the whole process, so they are cleared to keep them from reaching later measures.
    cliente.reset();
    sim.reset();
    qunsetenv("VINDARA_ASSINATURA_URL");
    Assinatura::esquecerToken();
    EscritorioSintetico::fecharPadrao();
}

void conferir()
{
    // The callback has to arrive once exec() is running, because quit() on a loop that has not
    // started does nothing. Capturing laco by reference holds because the function does not return
    // before the loop ends.
    QEventLoop laco;
    Assinatura::conferirPendentes(
        cliente.get(), [&laco](int, const QString&) { laco.quit(); }, 0);
    laco.exec();
}

// Os mesmos 500 corpos, um por vez, no mesmo gerenciador (conexão mantida).
void postsCrus(const QByteArray& corpo, int vezes, const QString& tipo)
{
    // A single manager for the whole series lets the POSTs reuse the connection, so only the first
    // one pays for opening it.
    QNetworkAccessManager rede;
    QNetworkRequest r = Assinatura::requisicao(Assinatura::token());
    r.setHeader(QNetworkRequest::ContentTypeHeader, tipo);
    for (int i = 0; i < vezes; ++i) {
        QEventLoop laco;
        QNetworkReply* resposta = rede.post(r, corpo);
        // finished is delivered through the event loop, so connecting after post() does not miss
        // it.
        QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
        resposta->readAll();
        resposta->deleteLater();
    }
}

const bool conferencia = Bench::registrar({
    QStringLiteral("assinatura: conferir 500 envios em parte assinados"),
    prepararConferencia,
    conferir,
    [] {
        // Repeats the query for d1 500 times, with no database work, so the base is the cost of
        // the network alone.
        postsCrus(Assinatura::corpoGraphQL(QStringLiteral(
                      "query { document(id: \"d1\") { id files { signed } signatures { name "
                      "email signed { created_at } rejected { created_at } } } }")),
            500, QStringLiteral("application/json"));
    },
    {},
    limpar,
    QStringLiteral("até 1,5× os 500 POSTs crus"),
});

const bool envio = Bench::registrar({
    QStringLiteral("assinatura: mandar um PDF de 2 MB"),
    [](const Bench::Parametros&, QString* erro) {
        if (!abrir(erro))
            return false;
        // The 9-byte header plus 2,097,152 filler bytes make 2,097,161. The bytes stay in the
        // namespace so that the base posts exactly what the operation reads from the database.
        pdfGrande = QByteArray("%PDF-1.4\n") + QByteArray(2 * 1024 * 1024, 'p');
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                                 "nome_arquivo, tamanho, conteudo) VALUES (1, 'contrato', 1, "
                                 "'Grande.pdf', ?, ?)"));
        q.addBindValue(pdfGrande.size());
        q.addBindValue(pdfGrande);
        return q.exec();
    },
    [] {
        Assinatura::Signatario s;
        s.nome = QStringLiteral("Ana");
        s.email = QStringLiteral("ana@x.com.br");
        QEventLoop laco;
        // The 1 is the id of the row inserted by the preparation. A failed send is only logged, so
        // a timing counts only when that warning is absent.
        Assinatura::enviarDocumento(
            cliente.get(), 1, {s}, QString(), [&laco](bool ok, const QString& m) {
                if (!ok)
                    qWarning() << "[Bench] envio falhou:" << m;
                laco.quit();
            });
        laco.exec();
    },
    [] { postsCrus(pdfGrande, 1, QStringLiteral("application/pdf")); },
    {},
    limpar,
    QStringLiteral("até 1,3× o POST cru"),
});

} // namespace
