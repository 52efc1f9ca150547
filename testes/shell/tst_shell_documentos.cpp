/*
 * Opens the document-issuing dialog under different logins and checks whether its button for
 * editing templates is enabled. Each data row sets a permission map and an administrator flag; the
 * test logs in with them, creates a template and only then builds the dialog, so the button
 * reflects that row's user.
 */
#include "Apoio.h"
#include "ApoioShell.h"
#include "DocumentosVindara.h"
#include "EmitirDocumentoDialog.h"
#include "ModelosDocumento.h"

#include <QPushButton>
#include <QtTest>

// O motor de documentos configurado pela aplicação: o direito de editar os
// modelos vem do usuário que entrou.
class TesteDocumentos : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Usuarios::sair(); }

    void editarModelosSegueODireito_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<QVariantMap>("permissoes");
        QTest::addColumn<bool>("habilitado");
        QTest::newRow("administrador") << true << QVariantMap() << true;
        // Levels 2 and 3 on "documentos" enable the button and level 1 does not. The last row
        // gives level 3 to "pessoas" alone, so a high level on another screen must not count.
        QTest::newRow("altera em Documentos") << false << QVariantMap{{"documentos", 2}} << true;
        QTest::newRow("exclui em Documentos") << false << QVariantMap{{"documentos", 3}} << true;
        QTest::newRow("só vê Documentos") << false << QVariantMap{{"documentos", 1}} << false;
        QTest::newRow("altera outra tela") << false << QVariantMap{{"pessoas", 3}} << false;
    }

    void editarModelosSegueODireito()
    {
        QFETCH(bool, administrador);
        QFETCH(QVariantMap, permissoes);
        QFETCH(bool, habilitado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        DocumentosVindara::configurar();
        QMap<QString, int> direitos;
        for (auto it = permissoes.cbegin(); it != permissoes.cend(); ++it)
            direitos.insert(it.key(), it.value().toInt());
        ApoioShell::entrarComo(direitos, false, administrador);
        ModelosDocumento::criarModelo(
            QStringLiteral("Recibo"), QStringLiteral("pessoa"), QStringLiteral("<p>x</p>"));

        EmitirDocumentoDialog dlg(QStringLiteral("pessoa"), 1, QStringLiteral("Ana"), {},
            QStringLiteral("em Documentos"));
        QPushButton* editar = nullptr;
        // The button is found by its exact visible text. If that text changes, editar stays null
        // and the check below stops the test before the pointer is used.
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Editar modelos..."))
                editar = b;
        QVERIFY(editar);
        QCOMPARE(editar->isEnabled(), habilitado);
    }
};

QTEST_MAIN(TesteDocumentos)
#include "tst_shell_documentos.moc"
