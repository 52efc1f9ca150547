// Só endereços http e https chegam ao navegador.
#include "Anuncios.h"
#include "Navegador.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

// Feeds addresses to Anuncios::abrirEndereco and checks both its return value and what reached the
// browser, which a Navegador object replaces by recording the URLs it is given. The handlers are
// set once for the class, and the rows share that one object.
class TstAnunciosEndereco : public QObject
{
    Q_OBJECT
    Navegador navegador;

private slots:
    void initTestCase()
    {
        // Schemes that must be refused get a handler too, so one that slipped through would be
        // recorded here instead of starting a real program.
        for (const char* esquema : {"http", "https", "file", "javascript", "ftp", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), &navegador, "abrir");
    }
    void cleanupTestCase()
    {
        for (const char* esquema : {"http", "https", "file", "javascript", "ftp", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
    }

    void soHttpEHttps_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("abre");
        QTest::newRow("https") << "https://vitrine.example/imoveis/12" << true;
        QTest::newRow("http com espaços") << "  http://vitrine.example/x  " << true;
        QTest::newRow("maiúsculas") << "HTTPS://vitrine.example/" << true;
        QTest::newRow("arquivo") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://vitrine.example/" << false;
        QTest::newRow("e-mail") << "mailto:a@b.example" << false;
        QTest::newRow("sem esquema") << "vitrine.example/x" << false;
        // The scheme is accepted, but the host between the slashes is empty.
        QTest::newRow("sem máquina") << "https:///x" << false;
        QTest::newRow("vazio") << "" << false;
    }
    void soHttpEHttps()
    {
        QFETCH(QString, endereco);
        QFETCH(bool, abre);
        // The list survives from row to row, so it is emptied before each count.
        navegador.abertos.clear();
        QCOMPARE(Anuncios::abrirEndereco(endereco), abre);
        QCOMPARE(navegador.abertos.size(), abre ? 1 : 0);
        // Blanks around the address are dropped before opening, as in the "http com espaços" row.
        if (abre)
            QCOMPARE(navegador.abertos.first(), QUrl(endereco.trimmed()));
    }
};

QTEST_MAIN(TstAnunciosEndereco)
#include "tst_anuncios_endereco.moc"
