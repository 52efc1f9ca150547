#include "Apoio.h"
#include "CertificadoA1.h"
#include "NfseCore.h"
#include "OrvalisNfse.h"

#include <QDate>
#include <QFile>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/provider.h>

using Apoio::CertificadoA1::Pedido;

Q_DECLARE_METATYPE(Pedido)

namespace {

QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString msgAbrir = QStringLiteral(
    "Não foi possível abrir o certificado. Confira a senha e se o arquivo é o .pfx (A1).");
const QString msgChave
    = QStringLiteral("O certificado foi aberto, mas não foi possível ler a chave "
                     "(precisa ser RSA, como os A1 ICP-Brasil). ");
const QString msgCnpj = QStringLiteral(
    "Não foi possível ler o CNPJ do certificado. Ele é um A1 ICP-Brasil (e-CNPJ)?");

} // namespace

class TesteCertificado : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    int m_arquivos = 0;

    QString criar(const Pedido& p)
    {
        QString erro;
        const QString pfx = Apoio::CertificadoA1::criarPfx(
            m_pasta.path(), QStringLiteral("a1-%1").arg(++m_arquivos), p, &erro);
        if (pfx.isEmpty())
            qWarning() << erro;
        return pfx;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        if (!Apoio::exigirFerramenta(QStringLiteral("openssl")))
            return;
    }

    // Primeiro de todos: os provedores antigos só entram no primeiro arquivo que precisa deles.
    void legado()
    {
        Pedido p;
        p.legado = true;
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        const QString a = criar(p);
        const QString b = criar(p);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(!OSSL_PROVIDER_available(nullptr, "legacy"));
        NfseCore::Certificado c1, c2;
        std::string erro;
        QVERIFY2(NfseCore::carregarCertificado(
                     lerArquivo(a).toStdString(), p.senha.toStdString(), c1, erro),
            erro.c_str());
        QVERIFY(OSSL_PROVIDER_available(nullptr, "legacy"));
        QVERIFY(OSSL_PROVIDER_available(nullptr, "default"));
        QVERIFY2(NfseCore::carregarCertificado(
                     lerArquivo(b).toStdString(), p.senha.toStdString(), c2, erro),
            erro.c_str());
        QCOMPARE(QString::fromStdString(c2.documento), QStringLiteral("11222333000181"));
    }

    void carregar_data()
    {
        QTest::addColumn<Pedido>("pedido");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("erro"); // início da mensagem de carregarCertificado
        QTest::addColumn<QString>("erroAbrir"); // mensagem de abrirCertificado

        Pedido p;
        p.outrosNomes = {QStringLiteral("2.16.76.1.3.3;UTF8:0011222333000181")};
        QTest::newRow("CNPJ com mais de 14 dígitos") << p << p.senha << "IMOBILIARIA TESTE LTDA"
                                                     << "11222333000181" << QString() << QString();
        p.outrosNomes = {QStringLiteral("2.16.76.1.3.3;UTF8:1122233300018"),
            QStringLiteral("2.16.76.1.3.1;UTF8:01011980529982247250000000")};
        QTest::newRow("13 dígitos e depois o CPF") << p << p.senha << "IMOBILIARIA TESTE LTDA"
                                                   << "52998224725" << QString() << QString();
        p.outrosNomes = {QStringLiteral("2.16.76.1.3.1;OCTETSTRING:010119805299822472500"),
            QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181")};
        QTest::newRow("CPF em OCTET STRING vem primeiro")
            << p << p.senha << "IMOBILIARIA TESTE LTDA"
            << "52998224725" << QString() << QString();
        p.outrosNomes = {QStringLiteral("2.16.76.1.3.1;UTF8:010119805299822472")};
        p.nomeComum = QStringLiteral("PESSOA TESTE");
        QTest::newRow("CPF de 18 dígitos não vale") << p << p.senha << "PESSOA TESTE"
                                                    << "" << QString() << msgCnpj;
        p = Pedido();
        QTest::newRow("CNPJ do nome comum") << p << p.senha << "IMOBILIARIA TESTE LTDA"
                                            << "12345678000195" << QString() << QString();
        p.nomeComum = QStringLiteral("EMPRESA:FILIAL:123");
        QTest::newRow("dois dois-pontos") << p << p.senha << "EMPRESA"
                                          << "" << QString() << msgCnpj;
        p = Pedido();
        p.dias = -1;
        QTest::newRow("vencido") << p << p.senha << "IMOBILIARIA TESTE LTDA"
                                 << "12345678000195" << QString() << "venceu";
        p = Pedido();
        p.chave = QStringLiteral("ec");
        QTest::newRow("chave EC") << p << p.senha << "IMOBILIARIA TESTE LTDA"
                                  << "12345678000195" << msgChave << msgChave;
        p = Pedido();
        QTest::newRow("senha errada") << p << "outra"
                                      << ""
                                      << "" << msgAbrir + " [" << msgAbrir + " [";
        p.senha.clear();
        p.comCadeia = false;
        QTest::newRow("senha vazia, sem cadeia") << p << ""
                                                 << "IMOBILIARIA TESTE LTDA"
                                                 << "12345678000195" << QString() << QString();
    }

    void carregar()
    {
        QFETCH(Pedido, pedido);
        QFETCH(QString, senha);
        QFETCH(QString, nome);
        QFETCH(QString, documento);
        QFETCH(QString, erro);
        QFETCH(QString, erroAbrir);
        const QString pfx = criar(pedido);
        QVERIFY(!pfx.isEmpty());

        NfseCore::Certificado c;
        std::string falha;
        const bool certo = NfseCore::carregarCertificado(
            lerArquivo(pfx).toStdString(), senha.toStdString(), c, falha);
        QCOMPARE(certo, erro.isEmpty());
        QVERIFY2(QString::fromStdString(falha).startsWith(erro), falha.c_str());
        if (erro.endsWith(QLatin1String(" [")))
            QVERIFY(falha.size() > std::size_t(erro.toUtf8().size()) + 2 && falha.back() == ']');
        QCOMPARE(QString::fromStdString(c.nome), nome);
        QCOMPARE(QString::fromStdString(c.documento), documento);
        if (certo) {
            QCOMPARE(c.vencido, pedido.dias < 0);
            QCOMPARE(
                QDate::fromString(QString::fromStdString(c.validade), QStringLiteral("yyyy-MM-dd")),
                QDateTime::currentDateTimeUtc().addDays(pedido.dias).date());
            QVERIFY(QByteArray::fromStdString(c.chavePem)
                        .startsWith("-----BEGIN RSA PRIVATE KEY-----"));
            QVERIFY(QByteArray::fromStdString(c.certificadoPem)
                        .startsWith("-----BEGIN CERTIFICATE-----"));
            QVERIFY(c.certificadoDerBase64.find('\n') == std::string::npos);
            QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(c.certificadoDerBase64)),
                QSslCertificate(QByteArray::fromStdString(c.certificadoPem)).toDer());
            QCOMPARE(c.cadeiaPem.empty(), !pedido.comCadeia);
            const QSslConfiguration tls = OrvalisNfse::configuracaoTls(c);
            QCOMPARE(tls.localCertificateChain().size(), pedido.comCadeia ? 2 : 1);
            QCOMPARE(tls.localCertificateChain().first(), tls.localCertificate());
            QVERIFY(!tls.privateKey().isNull());
            c.apagarChave();
            QVERIFY(c.chavePem.empty());
            QVERIFY(!c.certificadoDerBase64.empty());
            std::string e;
            QVERIFY(
                NfseCore::assinarXml("<a/>", "x", c.chavePem, c.certificadoDerBase64, e).empty());
            QCOMPARE(
                QString::fromStdString(e), QStringLiteral("O certificado não está carregado."));
        }

        QString erroQt;
        const auto aberto = OrvalisNfse::abrirCertificado(pfx, senha, erroQt);
        if (erroAbrir.isEmpty()) {
            QVERIFY2(aberto, qPrintable(erroQt));
            QVERIFY(erroQt.isEmpty());
            QCOMPARE(QString::fromStdString(aberto->documento), documento);
        } else if (erroAbrir == QLatin1String("venceu")) {
            QVERIFY(!aberto);
            QCOMPARE(erroQt,
                QStringLiteral("O certificado venceu em %1. Renove o certificado A1.")
                    .arg(QDateTime::currentDateTimeUtc().addDays(-1).date().toString(
                        QStringLiteral("dd/MM/yyyy"))));
        } else {
            QVERIFY(!aberto);
            QVERIFY2(erroQt.startsWith(erroAbrir), qPrintable(erroQt));
        }
    }

    void textosDoArquivo()
    {
        QString erro;
        QVERIFY(!OrvalisNfse::abrirCertificado(QString(), QStringLiteral("x"), erro));
        QCOMPARE(erro,
            QStringLiteral("Escolha o arquivo do certificado (.pfx) na configuração da nota."));
        const QString falta = m_pasta.filePath(QStringLiteral("nao-existe.pfx"));
        QVERIFY(!OrvalisNfse::abrirCertificado(falta, QStringLiteral("x"), erro));
        QCOMPARE(
            erro, QStringLiteral("Não foi possível abrir o arquivo do certificado:\n") + falta);

        OrvalisNfse::Textos t;
        t.ondeConfigurar = QStringLiteral("nas opções");
        t.dicaArquivo = QStringLiteral("\nConfira se o pendrive está ligado.");
        OrvalisNfse::configurar(t);
        QCOMPARE(OrvalisNfse::textos().dicaArquivo, t.dicaArquivo);
        QVERIFY(!OrvalisNfse::abrirCertificado(QString(), QStringLiteral("x"), erro));
        QCOMPARE(erro, QStringLiteral("Escolha o arquivo do certificado (.pfx) nas opções."));
        QVERIFY(!OrvalisNfse::abrirCertificado(falta, QStringLiteral("x"), erro));
        QCOMPARE(erro,
            QStringLiteral("Não foi possível abrir o arquivo do certificado:\n") + falta
                + t.dicaArquivo);
        OrvalisNfse::configurar(OrvalisNfse::Textos());
        QCOMPARE(OrvalisNfse::textos().programa, QStringLiteral("programa"));

        // Um arquivo de 3 GB (esparso) é recusado antes de ser lido, com o tamanho.
        QFile grande(m_pasta.filePath(QStringLiteral("grande.pfx")));
        QVERIFY(grande.open(QIODevice::WriteOnly));
        QVERIFY(grande.resize(qint64(3) << 30));
        grande.close();
        QVERIFY(!OrvalisNfse::abrirCertificado(grande.fileName(), QStringLiteral("x"), erro));
        QCOMPARE(erro,
            QStringLiteral("O arquivo escolhido tem 3 GB, e um certificado .pfx não passa de "
                           "64 KB: ele não foi lido. Confira se escolheu o arquivo certo."));

        // Sucesso não mexe no texto de erro.
        Pedido p;
        const QString pfx = criar(p);
        erro = QStringLiteral("intocado");
        QVERIFY(OrvalisNfse::abrirCertificado(pfx, p.senha, erro));
        QCOMPARE(erro, QStringLiteral("intocado"));
    }
};

QTEST_GUILESS_MAIN(TesteCertificado)
#include "tst_nfse_core_certificado.moc"
