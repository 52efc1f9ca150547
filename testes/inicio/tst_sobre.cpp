/*
 * Drives the about box through its widgets and checks what it prints against live sources: the
 * database version from DbLocal, the running Qt version, the current year. The licences test swaps
 * the handler of file URLs for Abridor, so a click that would open a folder is only recorded in a
 * list. Both tests need a ready Sessao before the dialog is built, and its list of boxes tells
 * which messages came up.
 */
#include "ApoioInicio.h"
#include "DbLocal.h"
#include "SobreDialog.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

using ApoioInicio::botao;

// Recebe o que o programa mandaria abrir no navegador de arquivos.
class Abridor : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> abertos;

public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // that takes one QUrl.
    void abrir(const QUrl& url) { abertos << url; }
};

// A caixa "Sobre": versões, ano, as bibliotecas e a pasta das licenças.
class TstSobre : public QObject
{
    Q_OBJECT

private slots:
    void versoesEAno()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        SobreDialog caixa(nullptr);
        const QString texto = caixa.findChild<QLabel*>(QStringLiteral("cabecalhoSobre"))->text();
        QVERIFY(DbLocal::versaoAtual() > 0);
        QVERIFY2(
            texto.contains(
                QStringLiteral("Versão 0.0.24 · banco de dados v%1").arg(DbLocal::versaoAtual())),
            qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("© %1 ").arg(QDate::currentDate().year())));
        // Os sites são configurações; sem elas, endereços que não resolvem.
        QVERIFY(texto.contains(QStringLiteral("https://orvalis.invalid")));
        const QString bibliotecas
            = caixa.findChild<QTextBrowser*>(QStringLiteral("bibliotecas"))->toPlainText();
        QVERIFY(bibliotecas.contains(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))));
        for (const char* nome :
            {"SQLite", "libsodium", "QR Code generator library", "OpenSSL", "zlib", "QtKeychain"})
            QVERIFY2(bibliotecas.contains(QString::fromUtf8(nome)), nome);
        QVERIFY(!bibliotecas.contains(QStringLiteral("Windows")));
    }

    void pastaDasLicencas()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        Abridor abridor;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor, "abrir");
        const QString pasta = SobreDialog::pastaLicencas();
        // Starts without the folder, so the first click must give one box with the path and record
        // no URL.
        QDir(pasta).removeRecursively();
        SobreDialog caixa(nullptr);
        botao(&caixa, "Ver licenças")->click();
        QCOMPARE(s.caixas,
            QStringList{
                QStringLiteral(
                    "Licenças: A pasta \"licencas\" não foi encontrada junto do programa:\n")
                + pasta});
        QVERIFY(abridor.abertos.isEmpty());

        QVERIFY(QDir().mkpath(pasta));
        botao(&caixa, "Ver licenças")->click();
        // The folder and the handler go before the last checks, because a failed QCOMPARE leaves
        // the function at once. The box count is still 1: the second click found the folder and
        // opened it without a message.
        QDir(pasta).removeRecursively();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(abridor.abertos, QList<QUrl>{QUrl::fromLocalFile(pasta)});
    }
};

QTEST_MAIN(TstSobre)
#include "tst_sobre.moc"
