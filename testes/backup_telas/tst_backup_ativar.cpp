/*
 * Drives the password prompt and the whole activation through the real widgets, answering modal
 * windows from handlers armed before the call that opens them. The data-driven test types two
 * passwords, reads the hint and the button state, and rejects the prompt. The other goes from the
 * activation click through the password to the recovery sheet, which is first dismissed with Esc
 * and then, when it returns, saved, copied and concluded. Values seen inside the handlers go into
 * locals that the test body checks afterwards. It ends with the text of the PDF, the stored active
 * state and the first upload.
 */
#include "ApoioTelasBackup.h"
#include "BackupNuvemDialog.h"
#include "OkExigido.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QUrl>

// Recebe o que o programa mandaria abrir (o PDF da folha).
class Abridor : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> abertos;

public slots:
    // setUrlHandler() looks this up by the name "abrir" at run time, so it has to remain a slot
    // taking one QUrl.
    void abrir(const QUrl& url) { abertos << url; }
};

// Ligar o backup: a senha de backup com as suas dicas, a folha de recuperação
// que só sai com "Concluir" e o primeiro envio logo depois.
class TstBackupAtivar : public QObject
{
    Q_OBJECT

private slots:
    void dicasDaSenha_data()
    {
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("dica");
        QTest::addColumn<bool>("continuar");
        QTest::newRow("vazia") << ""
                               << ""
                               << "" << false;
        // Nine characters are one short of the ten required, so the hint says 10 - 9 = 1.
        QTest::newRow("nove") << "123456789"
                              << ""
                              << Temas::legivelNoHtml(QStringLiteral(
                                     "<span style='color:#b08900;'>Faltam 1 caractere(s).</span>"))
                              << false;
        // Two equal passwords still get the length hint: length is judged before equality.
        QTest::newRow("nove iguais")
            << "123456789"
            << "123456789"
            << Temas::legivelNoHtml(
                   QStringLiteral("<span style='color:#b08900;'>Faltam 1 caractere(s).</span>"))
            << false;
        // While the second field is empty the hint asks for the repetition instead of reporting a
        // mismatch.
        QTest::newRow("dez")
            << "1234567890"
            << ""
            << Temas::legivelNoHtml(QStringLiteral(
                   "<span style='color:gray;'>Agora repita a senha no segundo campo.</span>"))
            << false;
        QTest::newRow("diferentes")
            << "1234567890"
            << "1234567891"
            << Temas::legivelNoHtml(
                   QStringLiteral("<span style='color:#d64545;'>As senhas não são iguais.</span>"))
            << false;
        QTest::newRow("iguais") << "1234567890"
                                << "1234567890"
                                << Temas::legivelNoHtml(QStringLiteral(
                                       "<span style='color:#2f9e44;'>✓ As senhas conferem.</span>"))
                                << true;
    }
    void dicasDaSenha()
    {
        QFETCH(QString, primeira);
        QFETCH(QString, segunda);
        QFETCH(QString, dica);
        QFETCH(bool, continuar);
        QString visto;
        // Starts as the opposite of the expected value, so the test fails if the handler never
        // runs; `ecoes` starts false for the same reason.
        bool ligado = !continuar;
        bool ecoes = false;
        Modais::quando([] { return Modais::janela(QStringLiteral("senhaDeBackup")); },
            [&](QWidget* w) {
                auto* a = w->findChild<QLineEdit*>("senha");
                auto* b = w->findChild<QLineEdit*>("repetir");
                a->setText(primeira);
                b->setText(segunda);
                visto = w->findChild<QLabel*>("dica")->text();
                ligado = botaoDe(w, "Continuar")->isEnabled();
                auto* mostrar = w->findChild<QCheckBox*>();
                mostrar->setChecked(true);
                // One checkbox governs both fields, so both must turn readable here and both must
                // be masked again after it is unchecked.
                const bool claro
                    = a->echoMode() == QLineEdit::Normal && b->echoMode() == QLineEdit::Normal;
                mostrar->setChecked(false);
                ecoes = claro && a->echoMode() == QLineEdit::Password
                    && b->echoMode() == QLineEdit::Password;
                static_cast<QDialog*>(w)->reject();
            });
        // Rejecting must return false and leave the caller's string alone; a non-empty start value
        // makes an overwrite show.
        QString senha = "intocada";
        QVERIFY(!BackupNuvemDialog::pedirSenhaDeBackup(nullptr, &senha));
        QCOMPARE(senha, QStringLiteral("intocada"));
        QCOMPARE(visto, dica);
        QCOMPARE(ligado, continuar);
        QVERIFY(ecoes);
    }

    void ligarMostraAFolhaEEnvia()
    {
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        Abridor abridor;
        // Takes the place of the system viewer for file URLs until the unset call below, so the
        // address of the PDF lands in `abertos`.
        QDesktopServices::setUrlHandler("file", &abridor, "abrir");
        const QString pdf = c.banco->pasta().raiz() + "/Vindara - Folha de recuperacao - "
            + ApoioBackup::idSistema + ".pdf";
        // The password ends in a space, so the flow runs with a value that trimming would change.
        const QString senha = QStringLiteral("minha senha de backup ");

        Modais::quando([] { return Modais::janela(QStringLiteral("senhaDeBackup")); },
            [senha](QWidget* w) {
                w->findChild<QLineEdit*>("senha")->setText(senha);
                w->findChild<QLineEdit*>("repetir")->setText(senha);
                botaoDe(w, "Continuar")->click();
            });
        // Counts the openings of the sheet: 1 when Esc is pressed, 2 when it comes back. The wait
        // below needs exactly 2.
        int vezes = 0;
        QString chave, copiado, tituloProposto;
        bool concluirDesligado = false, marcaDesligada = false;
        // A primeira vez, Esc: a folha volta. Na segunda, salva, copia e conclui.
        Modais::quando([] { return Modais::janela(QStringLiteral("folhaRecuperacao")); },
            [&](QWidget* w) {
                ++vezes;
                QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
                QTest::keyClick(w, Qt::Key_Escape);
                // Armed after Esc, and it asks for a visible sheet, so the one just dismissed is
                // not taken again while hidden.
                Modais::quando(
                    [] {
                        QWidget* f = Modais::janela(QStringLiteral("folhaRecuperacao"));
                        return f && f->isVisible() ? f : nullptr;
                    },
                    [&](QWidget* f) {
                        ++vezes;
                        chave = f->findChild<QLabel*>("chave")->text();
                        auto* guardei = f->findChild<QCheckBox*>();
                        // Both states are read before saving and copying, because the sheet must
                        // open with the button and the checkbox off.
                        concluirDesligado = !botaoDe(f, "Concluir")->isEnabled();
                        marcaDesligada = !guardei->isEnabled();
                        // The file choice is set up before the click that asks for it.
                        Modais::escolherArquivo(pdf, nullptr);
                        botaoDe(f, "Salvar a folha em PDF (para imprimir)")->click();
                        botaoDe(f, "Copiar a chave")->click();
                        copiado = QApplication::clipboard()->text();
                        guardei->setChecked(true);
                        // click() does nothing on a disabled button, so this concludes the sheet
                        // just when the steps above have enabled it.
                        botaoDe(f, "Concluir")->click();
                    });
            });
        BackupNuvemDialog d;
        botaoDe(&d, "Ativar backup na nuvem")->click();

        // On a timeout the boxes shown so far are printed, which tells at which step the
        // activation stopped.
        QTRY_VERIFY2_WITH_TIMEOUT(
            vezes == 2 && !copiado.isEmpty(), qPrintable(c.caixas.join(" | ")), 30000);
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(concluirDesligado && marcaDesligada);
        // Thirteen groups have twelve dashes between them: 52 + 12 = 64.
        QCOMPARE(chave.size(), 64); // 52 caracteres em 13 grupos com traços
        QCOMPARE(
            copiado, "ID Sistema: " + ApoioBackup::idSistema + "\nChave de recuperação: " + chave);
        // Comparing the whole list also checks that the PDF was opened once and nothing else was.
        QCOMPARE(abridor.abertos, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QProcess leitor;
        // The "-" makes pdftotext write the text to standard output, where it is read below.
        leitor.start("pdftotext", {pdf, "-"});
        QVERIFY(leitor.waitForFinished(30000));
        const QString texto = QString::fromUtf8(leitor.readAllStandardOutput());
        QVERIFY2(texto.contains(ApoioBackup::idSistema), qPrintable(texto));
        QVERIFY(texto.contains(chave));
        QVERIFY(texto.contains("Imobiliária Horizonte"));

        // Ligado, e o primeiro envio sai sem outro clique.
        QVERIFY(BackupNuvem::ativo(OkExigido(), nullptr));
        QVERIFY(d.findChild<QLabel*>("situacao")->text().startsWith("✅"));
        QTRY_COMPARE_WITH_TIMEOUT(c.sim->pedidosEm("/v1/backup/versoes").size() >= 1, true, 30000);
    }
};

QTEST_MAIN(TstBackupAtivar)
#include "tst_backup_ativar.moc"
