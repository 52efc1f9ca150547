/*
 * Runs the import of a DWG through an external converter, whose behaviour is steered by directives
 * written inside the test file itself. Each test builds such a file with dwg() and hands it to
 * importar(), or to the import action directly, and then checks the recorded message boxes, the
 * shown file name or the database. The modal answers have to be registered before the import
 * starts, because it runs its dialogs before returning. The converter variable and the time limit
 * outlive a single test, so init() sets both again each time.
 */
#include "Apoio.h"
#include "ApoioImportacao.h"
#include "ImportarDesenhoDialog.h"
#include "Loteamentos.h"
#include "LoteamentosAcoes.h"
#include "Modais.h"
#include "Respostas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

// O DWG pelo conversor de mentira (simulador/dwg2dxf): o que ele diz, o
// código de saída, a saída vazia, o "Cancelar" e o limite de tempo. Este
// programa tem uma cópia do conversor na própria pasta (a pasta do Vindara).
class TstLoteamentosConversor : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<QTemporaryDir> m_pasta;
    qint64 m_grupo = 0;

    // The directives have to end with a line break, because the DXF marker is appended straight
    // after them. Everything after that marker is the drawing of three lots. An empty path comes
    // back when the file could not be written.
    QString dwg(const QString& nome, const QString& diretivas, bool comDxf = true)
    {
        QString t = QStringLiteral("VINDARA DWG DE TESTE\n") + diretivas;
        if (comDxf)
            t += QStringLiteral("DXF\n") + ApoioImportacao::quadraEmUtm(3);
        const QString c = m_pasta->filePath(nome);
        return ApoioImportacao::gravarArquivo(c, t.toUtf8()) ? c : QString();
    }

    // Importa o DWG; o diálogo que abrir é cancelado, com o nome que mostrou.
    bool importar(const QString& caminho, QString* mostrado = nullptr)
    {
        Modais::escolherArquivo(caminho);
        Modais::quandoAbrir(
            [mostrado](QWidget* w) {
                // Tests of failures pass no pointer, since they expect no dialog whose name could
                // be read.
                if (mostrado)
                    *mostrado = w->findChild<QLabel*>(QStringLiteral("arquivo"))->text();
                qobject_cast<QDialog*>(w)->reject();
            },
            nullptr, 20000, &ImportarDesenhoDialog::staticMetaObject);
        // Rejecting the dialog makes this false even after a good conversion, so callers tell
        // success from failure by the name shown and the recorded boxes.
        return LoteamentosAcoes::importarDesenho(nullptr, m_grupo);
    }

    // Starts with a blank line so that it can be joined directly to the sentence of any failure
    // message.
    static QString dica()
    {
        return QStringLiteral("\n\nSe continuar, no programa do topógrafo abra o desenho, use "
                              "\"Salvar como\" → DXF e importe o DXF aqui.");
    }

    // The detail brings its own punctuation: "." ends the sentence at once, while ": lendo." gives
    // "este DWG: lendo." before the explanation.
    static QString naoLeu(const QString& detalhe)
    {
        return QStringLiteral("O conversor não conseguiu ler este DWG") + detalhe
            + QStringLiteral("\nPode ser uma versão do programa do topógrafo que ele ainda não lê, "
                             "ou o arquivo danificado.")
            + dica();
    }

private slots:
    void initTestCase()
    {
        // Sem o conversor construído, os testes falham: é uma parte do projeto.
        QVERIFY2(
            QFileInfo(QStringLiteral(VINDARA_DWG2DXF_TESTE)).isExecutable(), VINDARA_DWG2DXF_TESTE);
        // The rows with an unusable variable depend on this copy beside the test program.
        QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + "/dwg2dxf").isExecutable());
    }

    void init()
    {
        QString erro;
        QVERIFY2(ApoioImportacao::preparar(m_banco, m_pasta, &m_grupo, &erro), qPrintable(erro));
        // convertidoMostraONomeDoDwg() leaves other values in the variable, so the good path is
        // set again before each test.
        qputenv("VINDARA_DWG2DXF", VINDARA_DWG2DXF_TESTE);
        LoteamentosAcoes::definirLimiteDaConversao(5 * 60 * 1000);
    }

    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        Usuarios::definirAtual(Usuarios::Usuario());
        LoteamentosAcoes::definirLimiteDaConversao(5 * 60 * 1000);
        // The folder is not released here; it lives until preparar() replaces it for the next
        // test.
        m_banco.reset();
    }

    void convertidoMostraONomeDoDwg_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("variavel");
        QTest::newRow("da variável") << "QUADRA-B.dwg" << QByteArray(VINDARA_DWG2DXF_TESTE);
        QTest::newRow("DWG em maiúsculas, com avisos")
            << "Lotes com espaço.DWG" << QByteArray(VINDARA_DWG2DXF_TESTE);
        // A variável para um arquivo que não é executável: vale o da pasta do programa.
        QTest::newRow("não executável") << "q.dwg" << QByteArray("naoexecutavel");
        QTest::newRow("variável vazia") << "q.dwg" << QByteArray();
    }

    void convertidoMostraONomeDoDwg()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, variavel);
        // Qt Test calls the data function before init(), so a row cannot hold a path inside this
        // test's folder. The marker is exchanged for a real path here.
        if (variavel == "naoexecutavel") {
            variavel = m_pasta->filePath(QStringLiteral("texto")).toUtf8();
            // QFile creates the file without execute permission, so its script header alone does
            // not make it usable as a converter.
            QVERIFY(ApoioImportacao::gravarArquivo(QString::fromUtf8(variavel), "#!/bin/sh\n"));
        }
        qputenv("VINDARA_DWG2DXF", variavel);
        Respostas r;
        QString mostrado;
        QVERIFY(!importar(
            dwg(nome, QStringLiteral("stderr Warning: classe desconhecida\n")), &mostrado));
        QCOMPARE(mostrado, nome);
        // A warning from the converter must not become a message box when the conversion itself
        // succeeds.
        QVERIFY(r.pedidos.isEmpty());
    }

    void falhas_data()
    {
        QTest::addColumn<QString>("diretivas");
        QTest::addColumn<bool>("comDxf");
        QTest::addColumn<QString>("texto");
        // With nothing but warnings there is no line worth quoting, so the message ends in a plain
        // full stop.
        QTest::newRow("só avisos")
            << "saida 1\nstderr Warning: versao R2018\nstdout Warning: outra coisa\n"
            << false << naoLeu(".");
        // The later error wins over the first one, the closing warning is skipped and the outer
        // spaces are trimmed: "  ERROR: secao 7 ilegivel  " becomes ": ERROR: secao 7 ilegivel."
        QTest::newRow("a última linha que não é aviso")
            << "saida 3\nstdout ERROR: cabecalho ruim\nstderr   ERROR: secao 7 ilegivel  \n"
               "stderr Warning: fim\n"
            << true << naoLeu(": ERROR: secao 7 ilegivel.");
        // Exit code 0 is not enough; an empty result counts as a failure.
        QTest::newRow("saída 0 com o DXF vazio") << "vazio\n" << true << naoLeu(".");
        QTest::newRow("quebra") << "stdout lendo\nquebrar\n" << true << naoLeu(": lendo.");
    }

    void falhas()
    {
        QFETCH(QString, diretivas);
        QFETCH(bool, comDxf);
        QFETCH(QString, texto);
        Respostas r;
        QVERIFY(!importar(dwg(QStringLiteral("q.dwg"), diretivas, comDxf)));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].titulo, QStringLiteral("Desenho dos lotes (DWG)"));
        QCOMPARE(r.pedidos[0].icone, QMessageBox::Warning);
        QCOMPARE(r.pedidos[0].texto, texto);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lote_contorno").toInt(), 0);
    }

    void oQueNaoEDwgDeTeste()
    {
        Respostas r;
        const QString c = m_pasta->filePath(QStringLiteral("real.dwg"));
        // The length is given because the literal holds zero bytes: 6 characters plus 3 zeros make
        // 9, and without it the array would stop at the first zero.
        QVERIFY(ApoioImportacao::gravarArquivo(c, QByteArray("AC1032\0\0\0", 9)));
        QVERIFY(!importar(c));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].texto,
            naoLeu(": ERROR: este arquivo nao e um DWG que este conversor le."));
    }

    void cancelar()
    {
        Respostas r;
        // Proves that the progress window really appeared, so the import did not end for some
        // other reason.
        bool vista = false;
        Modais::quandoAbrir(
            [&vista](QWidget* w) {
                vista = true;
                Modais::botao(w, QStringLiteral("Cancelar"))->click();
            },
            nullptr, 20000, &QProgressDialog::staticMetaObject);
        QVERIFY(!importar(dwg(QStringLiteral("q.dwg"), QStringLiteral("demora 120000\n"))));
        QVERIFY(vista);
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].texto, QStringLiteral("Conversão cancelada.") + dica());
    }

    void limiteDeTempo()
    {
        // Lowered from 300000 ms so the test does not wait; the expected message still speaks of
        // five minutes because its text is fixed.
        LoteamentosAcoes::definirLimiteDaConversao(400);
        Respostas r;
        QVERIFY(!importar(dwg(QStringLiteral("q.dwg"), QStringLiteral("demora 120000\n"))));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("A conversão do DWG demorou demais (mais de 5 minutos).") + dica());
    }

    void dwgDeFimAFim()
    {
        Respostas r;
        Modais::escolherArquivo(dwg(QStringLiteral("QUADRA-B.dwg"), QString()));
        Modais::quandoAbrir([](QWidget* w) { w->findChild<QPushButton*>("gravar")->click(); },
            nullptr, 20000, &ImportarDesenhoDialog::staticMetaObject);
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        // The drawing numbers its lots 1 to 3 and preparar() registered A1, A2 and A3, so each one
        // receives a contour.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lote_contorno").toInt(), 3);
        // The origin keeps the name of the DWG the user chose, not that of the converted file.
        QCOMPARE(Apoio::texto("SELECT origem FROM loteamento_desenho"),
            QStringLiteral("QUADRA-B.dwg (camada LOTES)"));
    }
};

QTEST_MAIN(TstLoteamentosConversor)
#include "tst_loteamentos_conversor.moc"
