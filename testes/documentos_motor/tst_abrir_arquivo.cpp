/*
 * Checks what the user is told after an outside program is asked to open a saved PDF or its
 * folder, and which folder save dialogs start in. init() installs a responder that stores box
 * requests in m_caixas and answers them with m_resposta, so no real box waits for a click. The
 * tests swap the launcher through definirPrograma() and then read the stored requests. The
 * launched process ends on its own time, so results are awaited with the QTRY macros. The folder
 * test runs against a temporary home set through environment variables.
 */
#include "AbrirArquivo.h"
#include "Apoio.h"
#include "Caixas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <QtTest>

// Abrir um PDF gravado numa máquina sem leitor diz onde ele ficou; os diálogos
// de salvar começam na pasta de documentos, que passa a existir.
class TstAbrirArquivo : public QObject
{
    Q_OBJECT

    QList<Caixas::Pedido> m_caixas;
    // Index of the button the responder returns: in the box with {"OK", "Abrir a pasta"}, 0 is
    // "OK" and 1 is "Abrir a pasta".
    int m_resposta = 0;

private slots:
    void init()
    {
        m_caixas.clear();
        m_resposta = 0;
        // The lambda reads m_resposta when a box is requested, not now, so a test may still change
        // the answer after init().
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return m_resposta;
        });
    }
    void cleanup()
    {
        // Qt Test runs cleanup() even after a failed row, so neither the fake launcher nor the
        // responder, which holds this object, carries over to the next one.
        AbrirArquivo::definirPrograma({});
        Caixas::definirRespondedor({});
    }

    // Two kinds of failure must give the same notice: a program that starts and exits with an
    // error, and one that cannot be started at all.
    void semLeitorDizOnde_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("o leitor abriu") << "true" << false;
        QTest::newRow("o xdg-open falhou") << "false" << true;
        QTest::newRow("não há xdg-open") << "/nao/existe/xdg-open" << true;
    }
    void semLeitorDizOnde()
    {
        QFETCH(QString, programa);
        QFETCH(bool, avisa);
        EXIGIR_FERRAMENTA(QStringLiteral("true"));
        AbrirArquivo::definirPrograma(programa);
        QWidget pai;
        // The test does not create this file. The commands `true` and `false` ignore their
        // arguments, so only their exit status decides the outcome.
        const QString caminho = QStringLiteral("/tmp/pasta de teste/Recibo 12.pdf");
        AbrirArquivo::abrir(&pai, QStringLiteral("Recibo"), caminho);
        // Silence can only be checked once the process is gone; before that, an empty m_caixas
        // would prove nothing.
        if (!avisa) {
            // O processo termina sem aviso: espera ele sair de cena.
            QTRY_COMPARE(QCoreApplication::instance()->findChildren<QProcess*>().size(), 0);
            QVERIFY(m_caixas.isEmpty());
            return;
        }
        QTRY_COMPARE(m_caixas.size(), 1);
        const Caixas::Pedido& p = m_caixas.first();
        QCOMPARE(p.titulo, QStringLiteral("Recibo"));
        QVERIFY(p.texto.startsWith("Nenhum programa deste computador abriu o arquivo"));
        QVERIFY(p.texto.endsWith(QStringLiteral("O arquivo está em: ") + caminho));
        QCOMPARE(p.botoes, QStringList({"OK", "Abrir a pasta"}));
    }

    // "Abrir a pasta" da caixa: sem gerenciador de arquivos, diz qual é a pasta.
    void abrirAPastaSemGerenciadorDizQual_data() { semLeitorDizOnde_data(); }
    // Covers two steps: the first box is answered with "Abrir a pasta", which launches the program
    // again for the folder. Success leaves one stored box, failure adds a second.
    void abrirAPastaSemGerenciadorDizQual()
    {
        QFETCH(QString, programa);
        QFETCH(bool, avisa);
        EXIGIR_FERRAMENTA(QStringLiteral("true"));
        AbrirArquivo::definirPrograma(programa);
        m_resposta = 1; // "Abrir a pasta"
        QWidget pai;
        Caixas::alertarArquivo(&pai, QStringLiteral("Recibo"), QStringLiteral("Não abriu."),
            QStringLiteral("/tmp/pasta de teste/Recibo 12.pdf"));
        if (!avisa) {
            QTRY_COMPARE(QCoreApplication::instance()->findChildren<QProcess*>().size(), 0);
            QCOMPARE(m_caixas.size(), 1);
            return;
        }
        QTRY_COMPARE(m_caixas.size(), 2);
        const Caixas::Pedido& p = m_caixas.last();
        QCOMPARE(p.titulo, QStringLiteral("Recibo"));
        // The folder is the file's path without its last part: "/tmp/pasta de teste/Recibo 12.pdf"
        // gives "/tmp/pasta de teste".
        QCOMPARE(p.texto,
            QStringLiteral("Nenhum gerenciador de arquivos deste computador abriu a pasta.\nA "
                           "pasta é: /tmp/pasta de teste"));
        QCOMPARE(p.botoes, QStringList({"OK"}));
    }

    // A pasta de documentos é a das pastas do usuário; sem elas, "Documentos"
    // (ou a "Documents" que já existe); ainda não existindo, é criada antes do diálogo.
    void pastaDeDocumentosPassaAExistir_data()
    {
        QTest::addColumn<QString>("pastasDoUsuario"); // o user-dirs.dirs; vazio: nenhum
        QTest::addColumn<QString>("jaExiste"); // uma pasta da casa que já existe
        QTest::addColumn<QString>("esperada");
        QTest::newRow("sem as pastas do usuário") << ""
                                                  << ""
                                                  << "Documentos";
        QTest::newRow("sem elas, com a Documents de antes") << ""
                                                            << "Documents"
                                                            << "Documents";
        // The desktop entry comes first, so the folder must be found by its key and not by
        // position; $HOME must expand to the temporary home.
        QTest::newRow("com o nome do usuário")
            << "XDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\nXDG_DOCUMENTS_DIR=\"$HOME/Meus "
               "papéis\"\n"
            << ""
            << "Meus papéis";
    }
    void pastaDeDocumentosPassaAExistir()
    {
        QFETCH(QString, pastasDoUsuario);
        QFETCH(QString, jaExiste);
        QFETCH(QString, esperada);
        Apoio::PastaTeste pasta;
        QVERIFY(pasta.valida());
        const QString casa = pasta.raiz() + QStringLiteral("/casa");
        QVERIFY(QDir().mkpath(casa + QStringLiteral("/.config")));
        if (!jaExiste.isEmpty())
            QVERIFY(QDir(casa).mkdir(jaExiste));
        if (!pastasDoUsuario.isEmpty()) {
            QFile f(casa + QStringLiteral("/.config/user-dirs.dirs"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pastasDoUsuario.toUtf8());
        }
        // qgetenv() returns a null array for an unset variable, which lets the restore below tell
        // "unset" from "set but empty".
        const QByteArray antesCasa = qgetenv("HOME");
        const QByteArray antesConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", casa.toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa + QStringLiteral("/.config")).toUtf8());
        const QString documentos = AbrirArquivo::pastaDeDocumentos();
        const QString proposto = AbrirArquivo::propostoEmDocumentos(QStringLiteral("DIMOB.txt"));
        // Restored before the comparisons: a QCOMPARE that fails returns at once and would leave
        // the temporary home in place for later tests.
        qputenv("HOME", antesCasa);
        if (antesConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antesConfig);
        QCOMPARE(documentos, casa + QLatin1Char('/') + esperada);
        QVERIFY(QDir(documentos).exists());
        QCOMPARE(proposto, QDir(documentos).filePath(QStringLiteral("DIMOB.txt")));
    }
};

QTEST_MAIN(TstAbrirArquivo)
#include "tst_abrir_arquivo.moc"
