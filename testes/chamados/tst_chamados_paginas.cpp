/*
 * Exercises the portal over HTTP from both ends: the Chamados functions play the agency, while a
 * network manager fetches and posts the pages as the tenant and the owner would. The simulator is
 * started once and shared by the tests, whereas the database is rebuilt for each. The calls are
 * asynchronous, so the helpers start one and wait in Apoio::esperar until the reply is finished or
 * a shared flag is set. What is posted on a page reaches the local database when receber runs;
 * news travels the other way through enviarAndamento and pedirAutorizacao.
 */
#include "ApoioChamados.h"
#include "OkExigido.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace ApoioChamados;

namespace {

// Holds what is kept of a reply after the reply itself is released. status is 0 when no HTTP
// status came back, because an absent attribute converts to 0.
struct Pagina
{
    int status = 0;
    QString html;
};

// Takes over r: the status and body are copied out and the reply is then scheduled for deletion,
// so callers must not use it afterwards. The body is read for error statuses too, which the check
// of the revoked link's 404 page relies on.
Pagina esperarPagina(QNetworkReply* r)
{
    Apoio::esperar([r] { return r->isFinished(); });
    Pagina p{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        QString::fromUtf8(r->readAll())};
    r->deleteLater();
    return p;
}

// Encodes a real JPEG in memory, so the test needs no image file and can later compare the stored
// photo with these exact bytes.
QByteArray jpeg()
{
    QImage im(64, 48, QImage::Format_RGB32);
    im.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    im.save(&buf, "JPG");
    return b;
}

} // namespace

// O caminho inteiro de um chamado pelo portal do simulador, como o inquilino e
// o proprietário usam as páginas do link: o chamado com foto chega à
// imobiliária, o andamento volta à página, o pedido de autorização aparece ao
// proprietário e a resposta dele chega na próxima busca.
class TstChamadosPaginas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Members are destroyed in reverse order, so the network manager and a database still open go
    // before the simulator they talk to.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QNetworkAccessManager m_navegador;

    // Turns the callback of criarAcesso into a blocking call. The link and the flag are held by
    // shared pointers copied into the lambda, so a callback arriving after the wait has ended
    // still writes to live memory. If none arrives, the returned link is empty.
    QString darAcesso(const QString& papel, qint64 pessoa, qint64 contrato)
    {
        auto link = std::make_shared<QString>();
        auto feito = std::make_shared<bool>(false);
        Chamados::criarAcesso(papel, pessoa, contrato, QStringLiteral("nenhum"),
            [link, feito](bool ok, const QString& m, const QString& l) {
                if (!ok)
                    qWarning().noquote() << m;
                *link = l;
                *feito = true;
            });
        Apoio::esperar([feito] { return *feito; });
        return *link;
    }
    Pagina abrir(const QString& link)
    {
        return esperarPagina(m_navegador.get(QNetworkRequest(QUrl(link))));
    }
    // Sends the fields as a browser form does. FullyEncoded percent-encodes accented text such as
    // "Está", so the bytes posted are plain ASCII.
    Pagina mandarFormulario(const QString& url, const QList<QPair<QString, QString>>& campos)
    {
        QUrlQuery q;
        for (const auto& [k, v] : campos)
            q.addQueryItem(k, v);
        QNetworkRequest req{QUrl(url)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return esperarPagina(m_navegador.post(req, q.toString(QUrl::FullyEncoded).toUtf8()));
    }
    // Blocks until one fetch from the portal has ended; false means that it failed or did not
    // answer in time. The lambda copies the novos pointer, not the number, so the caller's int
    // must outlive the callback. feito is set last, once the other two values are in place.
    bool receber(int* novos)
    {
        auto feito = std::make_shared<bool>(false);
        auto ok = std::make_shared<bool>(false);
        Chamados::receberDoPortal([=](bool b, int n, const QString&) {
            *ok = b;
            *novos = n;
            *feito = true;
        });
        Apoio::esperar([feito] { return *feito; }, 30000);
        return *ok;
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Repeated for each test because the database it receives is new. The rows that follow go
        // in order of dependence: the property names owner 10, and the contract names property 1
        // and tenant 11.
        apontar(*m_banco, *m_sim);
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona")));
        QVERIFY(pessoa(11, QStringLiteral("Carla Inquilina")));
        QVERIFY(imovel(1, QStringLiteral("Casa 1"), 10));
        QVERIFY(contrato(5, 1, 11));
    }
    void cleanup() { m_banco.reset(); }

    void chamadoDePontaAPonta()
    {
        const QString link = darAcesso(QStringLiteral("inquilino"), 11, 5);
        QVERIFY(link.startsWith(m_sim->url() + QStringLiteral("/portal/a/")));
        Pagina p = abrir(link);
        QCOMPARE(p.status, 200);
        QVERIFY(p.html.contains(QStringLiteral("Abrir um chamado")));
        QVERIFY(p.html.contains(QStringLiteral("Carla Inquilina")));
        // O tipo se escolhe numa lista, como o inquilino faz.
        QVERIFY(p.html.contains(QStringLiteral("<option>Hidráulica</option>")));

        // O inquilino abre o chamado pela página, com uma foto.
        auto* partes = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Adds one part to the form. The photo differs from the text fields by its filename and
        // its image content type.
        auto campo = [partes](const QString& nome, const QByteArray& valor, bool arquivo = false) {
            QHttpPart parte;
            parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"%1\"%2")
                    .arg(nome, arquivo ? QStringLiteral("; filename=\"pia.jpg\"") : QString()));
            if (arquivo)
                parte.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
            parte.setBody(valor);
            partes->append(parte);
        };
        campo(QStringLiteral("descricao"), "Vazamento embaixo da pia");
        campo(QStringLiteral("categoria"), "Hidráulica");
        campo(QStringLiteral("urgencia"), "urgente");
        campo(QStringLiteral("horarios"), "depois das 18h");
        const QByteArray foto = jpeg();
        campo(QStringLiteral("foto"), foto, true);
        QNetworkReply* r
            = m_navegador.post(QNetworkRequest(QUrl(link + QStringLiteral("/chamado"))), partes);
        // The form must stay alive while the upload runs. As a child of the reply, it is freed
        // when esperarPagina disposes of the reply.
        partes->setParent(r);
        p = esperarPagina(r);
        QCOMPARE(p.status, 200);
        QVERIFY2(
            p.html.contains(QStringLiteral("Chamado mandado à imobiliária.")), qPrintable(p.html));

        int novos = 0;
        QVERIFY(receber(&novos));
        QCOMPARE(novos, 1);
        // pc1 is the portal's id for this record, and doPortal maps it to the local one. The
        // photo's file name and the address for comments below use the same id.
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("pc1"));
        QVERIFY(id > 0);
        const Chamados::Chamado c = Chamados::carregar(id, OkExigido(), nullptr);
        QCOMPARE(c.id_imovel, qint64(1));
        QCOMPARE(c.id_contrato, qint64(5));
        QCOMPARE(c.id_solicitante, qint64(11));
        QCOMPARE(c.prioridade, QStringLiteral("urgente"));
        // The page sent the visible option "Hidráulica"; on arrival it is turned into the stored
        // code, whose label in the program is longer than the one on the page.
        QCOMPARE(c.categoria, QStringLiteral("hidraulica"));
        QCOMPARE(Chamados::rotuloCategoria(c.categoria),
            QStringLiteral("Hidráulica (vazamento, entupimento)"));
        // The preferred visiting hours are not compared as a separate field: they arrive as a
        // second line added to the description.
        QCOMPARE(c.descricao,
            QStringLiteral(
                "Vazamento embaixo da pia\n(Melhores horários para a visita: depois das 18h)"));
        QFile arquivo(Chamados::pastaFotos(id) + QStringLiteral("/pc1-1.jpg"));
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        // The photo must arrive byte for byte; encoding it again on the way would break this
        // comparison.
        QCOMPARE(arquivo.readAll(), foto);

        // O andamento aparece na página do inquilino.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET situacao = 'agendado', "
                                          "agendado_para = '2025-03-14' WHERE id = ?"),
            {id}));
        // The same flag serves the later waits too, and it is set back to false before each new
        // call; otherwise the wait would end at once on the earlier result. The callback's success
        // value is ignored because the page itself is checked.
        auto feito = std::make_shared<bool>(false);
        Chamados::enviarAndamento(id, QStringLiteral("O encanador vai às 9h"),
            [feito](bool, const QString&) { *feito = true; });
        QVERIFY(Apoio::esperar([feito] { return *feito; }));
        p = abrir(link);
        QVERIFY(p.html.contains(QStringLiteral("agendado")));
        QVERIFY(p.html.contains(QStringLiteral("O encanador vai às 9h")));
        // A data como se lê, não como o serviço a guarda.
        QVERIFY2(p.html.contains(QStringLiteral("14/03/2025")), qPrintable(p.html));
        QVERIFY(!p.html.contains(QStringLiteral("2025-03-14")));

        // O inquilino comenta.
        p = mandarFormulario(link + QStringLiteral("/comentario/pc1"),
            {{QStringLiteral("texto"), QStringLiteral("Está pingando mais")}});
        QVERIFY(p.html.contains(QStringLiteral("Comentário mandado.")));

        // O proprietário recebe o pedido e autoriza.
        const QString linkDono = darAcesso(QStringLiteral("locador"), 10, 0);
        *feito = false;
        // The amount is in centavos: 18000 must show as R$ 180,00 on the owner's page. Once the
        // request has gone out, the local record already reads pendente, before the owner has
        // opened anything.
        Chamados::pedirAutorizacao(id, 10, QStringLiteral("Troca do sifão"), 18000,
            QStringLiteral("Seu Zé"), QStringLiteral("proprietario"), QStringLiteral("email"),
            [feito](bool, const QString&) { *feito = true; });
        QVERIFY(Apoio::esperar([feito] { return *feito; }));
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("pendente"));
        p = abrir(linkDono);
        QVERIFY(p.html.contains(QStringLiteral("Troca do sifão")));
        QVERIFY(p.html.contains(QStringLiteral("R$ 180,00")));
        p = mandarFormulario(linkDono + QStringLiteral("/autorizacao/1"),
            {{QStringLiteral("resposta"), QStringLiteral("autorizo")},
                {QStringLiteral("comentario"), QStringLiteral("pode fazer")}});
        QVERIFY(p.html.contains(QStringLiteral("Resposta mandada.")));

        // This fetch brings the tenant's comment and the owner's answer, but novos counts new
        // records, so it is 0 although data arrived. Both also become notes on the existing
        // record, the answer under the name of person 10.
        QVERIFY(receber(&novos));
        QCOMPARE(novos, 0);
        const Chamados::ChamadoPortal portal = Chamados::portalDoChamado(id, OkExigido(), nullptr);
        QCOMPARE(portal.autorizacao, QStringLiteral("autorizo"));
        QCOMPARE(portal.autorizacao_comentario, QStringLiteral("pode fazer"));
        QStringList notas;
        for (const auto& n : Chamados::andamento(id, OkExigido(), nullptr))
            notas << n.texto;
        QVERIFY(notas.contains(
            QStringLiteral("Comentário do inquilino no portal: Está pingando mais")));
        QVERIFY(notas.contains(
            QStringLiteral("Ana Dona AUTORIZOU o conserto pelo portal: pode fazer")));

        // Revogado, o link deixa de abrir.
        *feito = false;
        // Person 11 was given a single access in this test, so the first one listed is the
        // tenant's link. The owner's belongs to person 10.
        Chamados::revogarAcesso(
            Chamados::acessosDaPessoa(11, OkExigido(), nullptr).first().id_acesso,
            [feito](bool, const QString&) { *feito = true; });
        QVERIFY(Apoio::esperar([feito] { return *feito; }));
        p = abrir(link);
        QCOMPARE(p.status, 404);
        QVERIFY(p.html.contains(QStringLiteral("Este link não vale mais")));
    }

    // Builds its requests by hand to check the order of refusals: without a token the answer is
    // 401, and with a token but no installation named it is 400.
    void apiPedeTokenEInstalacao()
    {
        QNetworkRequest semToken(QUrl(m_sim->url() + QStringLiteral("/v1/portal/eventos")));
        Pagina p = esperarPagina(m_navegador.get(semToken));
        QCOMPARE(p.status, 401);
        QNetworkRequest semInstalacao(semToken);
        semInstalacao.setRawHeader("Authorization", "Bearer tk");
        p = esperarPagina(m_navegador.get(semInstalacao));
        QCOMPARE(p.status, 400);
    }
};

// Creates the application object whose event loop delivers the network replies that the helpers
// wait for.
QTEST_MAIN(TstChamadosPaginas)
#include "tst_chamados_paginas.moc"
