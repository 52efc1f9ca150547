/*
 * Drives the recovery dialog as a user would, finding its widgets by object name or button text,
 * while ComputadorDeTeste supplies the local bank, a simulated server (c.sim) and a record of
 * message boxes and restarts. The tests follow the path of the data: what is typed is checked,
 * then access is recovered, then the list of backups is fetched, and last the chosen one is
 * restored. Requests run asynchronously, so waiting is done with the QTRY macros and a long limit.
 * Where a backup must already exist, it is sent first and the bank is then closed and reopened as
 * a new computer.
 */
#include "ApoioTelasBackup.h"
#include "BackupCripto.h"
#include "DbLocal.h"
#include "RecuperacaoDialog.h"
#include "Temas.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

// "Já possuo um ID": o ID conferido antes de mandar, o Enter, o "Recuperar"
// que não volta depois do acesso recuperado, e a restauração até o reinício.
class TstRecuperacaoDialogo : public QObject
{
    Q_OBJECT

    static QString estado(RecuperacaoDialog& d) { return d.findChild<QLabel*>("estado")->text(); }

private slots:
    // Runs after each test row, also when a check has returned early. The step is set outside the
    // dialog, so one left behind would hold up the restoration of the next row.
    void cleanup() { BackupNuvem::definirPassoNaConferencia({}); }

    void idConferidoAntesDeMandar()
    {
        ComputadorDeTeste c;
        RecuperacaoDialog d(0, nullptr);
        auto* id = d.findChild<QLineEdit*>("idSistema");
        // The hyphen, the space and the asterisk are dropped, leaving abc123def456xyz; its 15
        // characters are then cut to 12, and the lower case stays as typed.
        QTest::keyClicks(id, "abc-123 def45*6xyz");
        QCOMPARE(id->text(), QStringLiteral("abc123def456")); // só letras e números, até 12
        // Eleven characters, one short. The secret is filled in below so that the ID is the sole
        // reason for the refusal.
        id->setText("ABC123DEF45");
        d.findChild<QLineEdit*>("segredo")->setText("qualquer");
        botaoDe(&d, "Recuperar")->click();
        QCOMPARE(c.caixas, QStringList{"Já possuo um ID: O ID Sistema tem 12 letras ou números."});
        id->setText("ABC123DEF456");
        d.findChild<QLineEdit*>("segredo")->clear();
        botaoDe(&d, "Recuperar")->click();
        QCOMPARE(c.caixas.last(),
            QStringLiteral(
                "Já possuo um ID: Informe a senha de backup ou a chave de recuperação."));
        // Both refusals come before the network: the server has seen no recovery request.
        QVERIFY(c.sim->pedidosEm("/v1/backup/recuperacao").isEmpty());
    }

    void recuperarERestaurar_data()
    {
        QTest::addColumn<bool>("porSenha");
        QTest::newRow("senha") << true;
        QTest::newRow("chave da folha") << false;
    }
    void recuperarERestaurar()
    {
        QFETCH(bool, porSenha);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        const QString senha = QStringLiteral("senha de backup 1");
        const QByteArray recuperacao = c.ligarEEnviar(senha);
        QVERIFY(!recuperacao.isEmpty());
        c.fechar();
        c.abrir(); // o computador novo

        RecuperacaoDialog d(0, nullptr);
        d.findChild<QLineEdit*>("idSistema")->setText(ApoioBackup::idSistema.toLower());
        for (QRadioButton* r : d.findChildren<QRadioButton*>())
            if (r->text().startsWith(porSenha ? "Senha" : "Chave"))
                r->setChecked(true);
        auto* segredo = d.findChild<QLineEdit*>("segredo");
        // The password is masked, but the key is shown in clear, since it is copied from a sheet
        // of paper.
        QCOMPARE(segredo->echoMode(), porSenha ? QLineEdit::Password : QLineEdit::Normal);
        segredo->setText(porSenha ? senha : BackupCripto::textoChaveRecuperacao(recuperacao));
        QTest::keyClick(segredo, Qt::Key_Return); // o Enter é o "Recuperar"
        QTRY_VERIFY_WITH_TIMEOUT(estado(d).startsWith("Escolha o backup"), 30000);
        const auto pedidos = c.sim->pedidosEm("/v1/backup/recuperacao");
        QVERIFY(!pedidos.isEmpty());
        QCOMPARE(pedidos.first().consulta.queryItemValue("id_sistema"), ApoioBackup::idSistema);
        QVERIFY(!botaoDe(&d, "Recuperar")->isEnabled());
        QVERIFY(d.findChild<QLineEdit*>("idSistema")->isReadOnly());
        QCOMPARE(d.findChild<QComboBox*>()->count(), 1);

        // Tudo recebido, o último passo preso no trabalho: a janela diz que confere.
        auto trava = std::make_shared<ApoioBackup::Trava>();
        // Has to be set before the click, or the work could pass the last step before anything
        // held it.
        BackupNuvem::definirPassoNaConferencia(ApoioBackup::Trava::passo(trava));
        botaoDe(&d, "Restaurar o backup escolhido")->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            estado(d), QStringLiteral("Conferindo a cópia restaurada..."), 30000);
        // The step is held outside the window's thread, which is why the label and the bar can
        // still be read meanwhile.
        QVERIFY(trava->emOutraThread);
        auto* barra = d.findChild<QProgressBar*>();
        QVERIFY(barra->isVisibleTo(&d));
        // A maximum of 0, with the minimum also 0, makes QProgressBar show a busy bar without a
        // percentage.
        QCOMPARE(barra->maximum(), 0);
        QCOMPARE(c.reinicios, 0);
        trava->liberar.release();
        QTRY_COMPARE_WITH_TIMEOUT(c.reinicios, 1, 30000);
        QCOMPARE(c.padroes.first(), 0); // a pergunta com o Enter no Sim
        QVERIFY(c.caixas.last().startsWith("Já possuo um ID: Backup pronto para restaurar."));
        QVERIFY(QFileInfo::exists(DbLocal::caminhoBanco() + ".restaurar"));
        QVERIFY(!d.findChild<QProgressBar*>()->isVisible());
    }

    void listaQueFalhaNaoReligaORecuperar()
    {
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        const QString senha = QStringLiteral("senha de backup 1");
        c.ligarEEnviar(senha);
        c.fechar();
        c.abrir();
        // Access is recovered normally and just the listing answers 500, so the dialog ends up
        // between the two stages.
        c.sim->roteirizar(
            "/v1/backup/versoes", Simulador::Resposta::json({{"erro", "interno"}}, 500), 3);
        RecuperacaoDialog d(0, nullptr);
        d.findChild<QLineEdit*>("idSistema")->setText(ApoioBackup::idSistema);
        d.findChild<QLineEdit*>("segredo")->setText(senha);
        botaoDe(&d, "Recuperar")->click();
        QTRY_VERIFY_WITH_TIMEOUT(c.sim->pedidosEm("/v1/backup/versoes").size() >= 1
                && botaoDe(&d, "Restaurar o backup escolhido")->isEnabled(),
            30000);
        QTRY_VERIFY(d.findChild<QLabel*>("estado")->styleSheet().contains(
            Temas::tomNome(Temas::Tom::Vermelho)));
        QVERIFY(!botaoDe(&d, "Recuperar")->isEnabled());
        QVERIFY(!d.findChild<QComboBox*>()->isVisibleTo(&d));
        QTest::keyClick(d.findChild<QLineEdit*>("segredo"), Qt::Key_Return);
        // The first attempt accounts for both requests; an Enter that still started a recovery
        // would raise the count above 2.
        QCOMPARE(c.sim->pedidosEm("/v1/backup/recuperacao").size(), 2); // nada de novo
    }
};

QTEST_MAIN(TstRecuperacaoDialogo)
#include "tst_recuperacao_dialogo.moc"
