/*
 * Takes one inspection through the phone link with no password vault within reach, against a
 * simulated service. Setup cuts off D-Bus first, then starts the simulator and the temporary
 * database, whose URL and folder the later configuration steps use. The test creates a link, plays
 * the phone by writing an encrypted reading into the simulator's state, and fetches it back into
 * the inspection. Replies come through callbacks, so the test waits on a flag after asking.
 */
#include "ApoioVistorias.h"
#include "CofreToken.h"
#include "OkExigido.h"
#include "Simulador.h"
#include "VistoriaCampo.h"
#include "Vistorias.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Apoio::valor;

// Sem cofre de senhas (o barramento aponta para um socket que não existe, antes
// de qualquer uso do D-Bus neste processo): a chave do link fica na coluna e o
// link segue funcionando.
class TstVistoriasCampoSemCofre : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vindara-sem-barramento");
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(),
            [] { return QStringLiteral("tk-vistorias"); }, [](const QString&) {});
        QVERIFY(ApoioVistorias::contrato(5, 50));
    }
    void cleanupTestCase() { m_banco.reset(); }

    void chaveNaColuna()
    {
        const qint64 id = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(id > 0);
        bool fim = false, ok = false;
        QString erro;
        VistoriaCampo::criar(id, 3, [&](bool certo, const QString& e) {
            fim = true;
            ok = certo;
            erro = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(fim, 30000);
        QVERIFY2(ok, qPrintable(erro));
        const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(id, OkExigido());
        QCOMPARE(s.chave.size(), 32);
        // The column holds the key itself as base64 text: decoding it must give back the same 32
        // bytes that the session carries.
        QCOMPARE(QByteArray::fromBase64(
                     valor("SELECT chave FROM vistoria_campo WHERE id_vistoria = ?", {id})
                         .toString()
                         .toLatin1()),
            s.chave);

        // O celular manda as leituras; a busca abre com a chave da coluna.
        const QString arquivo = QStringLiteral("h1");
        // The label is built from the link's code and the file id, so the id used here has to be
        // the one announced in the state below.
        const QByteArray env
            = VistoriaCampo::cifrar(s.chave, VistoriaCampo::rotuloArquivo(s.codigo, arquivo),
                QJsonDocument(QJsonObject{{"tipo", "vistoria"}, {"leitura_luz", "4521"}})
                    .toJson(QJsonDocument::Compact));
        const QString chave = QStringLiteral("vistoria_campo/") + s.codigo;
        QVariantMap e = m_sim->estado().value(chave).toMap();
        e.insert(QStringLiteral("arquivos"), QVariantMap{{arquivo, env}});
        // The id points to the entry in arquivos, and the hash is taken over the encrypted bytes,
        // not over the JSON.
        e.insert(QStringLiteral("lancamentos"),
            QVariantList{QVariantMap{{"seq", 1}, {"id", arquivo}, {"tipo", "dados"},
                {"sha256", VistoriaCampo::sha256Hex(env)}}});
        // What was edited is a copy of the stored map, so it has to be put back.
        m_sim->estado().insert(chave, e);
        // Without this reset the wait below would pass at once on the flag left by criar.
        fim = false;
        VistoriaCampo::receber(
            id, [&](bool certo, const VistoriaCampo::Recebido&, const QString& texto) {
                fim = true;
                ok = certo;
                erro = texto;
            });
        QTRY_VERIFY_WITH_TIMEOUT(fim, 30000);
        QVERIFY2(ok, qPrintable(erro));
        QCOMPARE(Vistorias::carregar(id, OkExigido(), nullptr).leitura_luz, QStringLiteral("4521"));

        VistoriaCampo::limpar(s.codigo, id);
        QVERIFY(!VistoriaCampo::carregarSessao(id, OkExigido()).existe);
    }
};

QTEST_MAIN(TstVistoriasCampoSemCofre)
#include "tst_vistorias_campo_sem_cofre.moc"
