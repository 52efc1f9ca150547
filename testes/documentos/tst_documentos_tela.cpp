/*
 * Drives the documents screen through its widgets, from the choice of a record to the stored PDF,
 * the list, the buttons and the signature check. A modal dialog blocks its caller, so a test first
 * arms a handler with Modais::quandoAbrir() and only then triggers the action; the handler works
 * the dialog and has to close it. Message boxes go to the responder set in init(), which records
 * them in m_caixas and answers with m_resposta. Each test starts from a new database filled by
 * EscritorioDocumentos::montar(). Several tests rename a table or column to make a read fail, then
 * check that nothing was emitted or sent.
 */
#include "Apoio.h"
#include "Assinatura.h"
#include "Caixas.h"
#include "ContratosExtensoes.h"
#include "DocumentosEmissaoDialog.h"
#include "DocumentosView.h"
#include "DocumentosVindara.h"
#include "EmitirDocumentoDialog.h"
#include "EscritorioDocumentos.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "ModelosDocumentoDialog.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Usuarios.h"
#include "Vendas.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// A tela Documentos dirigida pelos widgets: a emissão de ponta a ponta, a lista,
// os botões, as escolhas de registro e o direito de editar os modelos.
class TesteTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The message boxes requested so far, in order. Tests clear it before an action so that the
    // count covers that action alone.
    QList<Caixas::Pedido> m_caixas;
    int m_resposta = 0; // o botão que as caixas recebem (0: Sim / OK)
    // Paths the engine asked to open. init() swaps the real opening for a function that only notes
    // them here.
    QStringList m_abertos;

    static QTableView* tabela(QWidget* w)
    {
        return w->findChild<QTableView*>(QStringLiteral("tabela"));
    }

    // Columns of the documents list, as the tests read them: 0 date, 1 file name, 2 origin, 3
    // signature state. The helper also serves the record choice, since a QTableWidget is a
    // QTableView.
    static QString celula(QTableView* t, int linha, int coluna, int papel = Qt::DisplayRole)
    {
        return t->model()->index(linha, coluna).data(papel).toString();
    }

    // Setting the current index is what turns on the buttons that act on a row; no mouse click is
    // simulated.
    static void marcar(QTableView* t, int linha)
    {
        t->setCurrentIndex(t->model()->index(linha, 0));
    }

    // Finds a menu entry by how its text begins. Returns null when the button, its menu or the
    // entry isn't there, which semAsVendasRegistradas() uses to prove that an entry is absent.
    static QAction* entrada(DocumentosView& v, const QString& comeco)
    {
        QPushButton* emitir = Modais::botao(&v, QStringLiteral("Emitir um documento"));
        if (!emitir || !emitir->menu())
            return nullptr;
        for (QAction* a : emitir->menu()->actions())
            if (a->text().startsWith(comeco))
                return a;
        return nullptr;
    }

    // Writes the bytes to a file and has pdftotext print the text to its standard output, which is
    // what the final "-" asks for. Any failure along the way gives an empty text, so the search
    // for the expected passages fails.
    static QString textoDoPdf(const QByteArray& pdf, const QString& pasta)
    {
        const QString caminho = pasta + QStringLiteral("/lido.pdf");
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
            return {};
        // Closing flushes the bytes to disk before the other program reads the file.
        f.close();
        QProcess p;
        p.start(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        // simplified() turns line breaks and runs of spaces into one space, so a passage is found
        // even where the page layout wraps or spreads it.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    // No próximo diálogo de emissão: escolhe o modelo, gera o PDF e fecha.
    std::shared_ptr<Modais::Caixa> gerarNoDialogo(const QString& modelo, int vezes = 1)
    {
        // Only arms the handler; the dialog appears later, when the test triggers the action. The
        // last argument restricts it to the emission dialog, so a record choice that opens first
        // doesn't use it up. The returned object tells whether the dialog was seen and with what
        // title.
        return Modais::quandoAbrir(
            [modelo, vezes](QWidget* w) {
                auto* escolha = w->findChild<QComboBox*>(QStringLiteral("escolhaModelo"));
                if (escolha)
                    escolha->setCurrentIndex(escolha->findText(modelo));
                // Each click generates one PDF with the dialog still open, so `vezes` = 2 must
                // leave two stored documents.
                for (int i = 0; i < vezes; ++i)
                    Modais::botao(w, QStringLiteral("Gerar PDF"))->click();
                Modais::botao(w, QStringLiteral("Fechar"))->click();
            },
            nullptr, 30000, &EmitirDocumentoDialog::staticMetaObject);
    }

    // Na próxima escolha de registro: guarda as linhas e escolhe a `linha` (-1: cancela).
    std::shared_ptr<Modais::Caixa> escolherLinha(
        int linha, QStringList* vistas = nullptr, QString* instrucao = nullptr)
    {
        // The pointers are captured as they are and written to when the dialog opens, so the
        // caller's variables must still exist then. The tests declare them before the trigger and
        // read them after it.
        return Modais::quandoAbrir(
            [linha, vistas, instrucao](QWidget* w) {
                auto* t = w->findChild<QTableWidget*>(QStringLiteral("registros"));
                if (vistas)
                    for (int i = 0; i < t->model()->rowCount(); ++i)
                        *vistas << celula(t, i, 0);
                if (instrucao)
                    *instrucao = w->findChild<QLabel*>()->text();
                QPushButton* escolher = Modais::botao(w, QStringLiteral("Escolher"));
                // A negative row cancels, and so does a dialog without the "Escolher" button. Some
                // branch must always close the dialog, or the modal loop that opened it would go
                // on waiting.
                if (linha < 0 || !escolher) {
                    Modais::botao(w, QStringLiteral("Cancelar"))->click();
                    return;
                }
                t->setCurrentCell(linha, 0);
                // With the button off, a click would do nothing and leave the dialog open, so it
                // is rejected instead.
                if (escolher->isEnabled())
                    escolher->click();
                else
                    static_cast<QDialog*>(w)->reject();
            },
            nullptr, 30000);
    }

    // The condition is joined to the SQL as it stands, so it takes only text written in the tests.
    // The default "1 = 1" counts all the documents.
    qint64 documentos(const QString& onde = QStringLiteral("1 = 1"))
    {
        return Apoio::valor(
            QStringLiteral("SELECT COUNT(*) FROM documentos_emitidos WHERE ") + onde)
            .toLongLong();
    }

    // Inserts a document straight into the table, without the emission dialog. The size isn't
    // derived from the content: the default 10 matches the 10 bytes of "%PDF-1.4 x", and a test
    // that changes one has to pass the other.
    bool guardar(qint64 id, const QString& contexto, const QString& nome,
        const QVariant& conteudo = QByteArray("%PDF-1.4 x"), qint64 tamanho = 10,
        const QString& em = QStringLiteral("2025-03-05 14:07:00"))
    {
        return Apoio::sql(
            "INSERT INTO documentos_emitidos (id, contexto, id_registro, "
            "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, ?, 1, ?, ?, ?, ?)",
            {id, contexto, nome, tamanho, conteudo, em});
    }

private slots:
    // O contexto "venda", como a partida registra.
    void initTestCase() { Vendas::registrarExtensoes(); }

    // The order matters: the database comes first because configurar() installs the models in it,
    // and the test's own opening function goes in after configurar(), which would otherwise put
    // the application's settings over it.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_caixas.clear();
        m_resposta = 0;
        m_abertos.clear();
        // The responder captures this object and reads m_resposta at the moment of the answer, so
        // a test can change the reply between two actions.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return m_resposta;
        });
        DocumentosVindara::configurar();
        // Works on a copy of the current settings and puts it back whole, so contexts, HTML keys
        // and headings stay as configurar() left them and only the opening changes.
        ModelosDocumento::Config c = ModelosDocumento::config();
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return true;
        };
        ModelosDocumento::configurar(c);
        // Level 3 on documents is above the 2 needed to edit models. editarModelosSegueONivel()
        // replaces this user to try lower levels.
        Usuarios::Usuario u;
        u.id = 1;
        u.login = QStringLiteral("ana");
        u.permissoes = {{QStringLiteral("documentos"), 3}};
        Usuarios::definirAtual(u);
        QVERIFY(EscritorioDocumentos::montar());
    }

    void cleanup()
    {
        // Qt Test also runs this after a failed test. It drops handlers that never fired, such as
        // those armed to prove that no emission dialog opens, and then the token, the address, the
        // responder and the user, which live outside this object's database. The database goes
        // last.
        Modais::cancelarTodos();
        Assinatura::esquecerToken();
        qunsetenv("VINDARA_ASSINATURA_URL");
        Caixas::definirRespondedor({});
        Usuarios::sair();
        m_banco.reset();
    }

    void emitirUmContratoDePontaAPonta()
    {
        // The text check further down depends on pdftotext, so the tool is required before
        // anything is emitted.
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        DocumentosView tela(nullptr);
        QCOMPARE(tabela(&tela)->model()->rowCount(), 0);
        QStringList contratos;
        // Both handlers are armed before the trigger, because trigger() returns only after the two
        // dialogs have opened and closed, one after the other: first the choice of contract, then
        // the emission.
        auto escolha = escolherLinha(0, &contratos);
        auto emissao = gerarNoDialogo(QStringLiteral("Contrato de locação residencial"));
        entrada(tela, QStringLiteral("De um contrato"))->trigger();
        QVERIFY(escolha->vista);
        QVERIFY(emissao->vista);
        QCOMPARE(emissao->titulo, QStringLiteral("Emitir documento — Apto 12 - Ana Souza"));
        // O ativo primeiro, depois do maior id.
        QCOMPARE(contratos, QStringList({"Apto 12 - Ana Souza", "Casa 3", "Apto 13 - Bruno Lima"}));
        // Tudo preenchido pelo cadastro: nenhuma pergunta de campos em branco.
        QVERIFY(m_caixas.isEmpty());

        // 20000005 is the contract of "Apto 12 - Ana Souza", the first line of the choice. The
        // document is stored with its context and record id, not just with a name.
        QCOMPARE(documentos("contexto = 'contrato' AND id_registro = 20000005"), 1);
        QTableView* t = tabela(&tela);
        QCOMPARE(t->model()->rowCount(), 1);
        QCOMPARE(celula(t, 0, 2), QStringLiteral("Contrato"));
        const QString nome = celula(t, 0, 1);
        QVERIFY2(nome.startsWith(QStringLiteral("Contrato de locação residencial - Apto 12 - Ana "
                                                "Souza - ")),
            qPrintable(nome));
        const qint64 id = Apoio::valor("SELECT id FROM documentos_emitidos").toLongLong();
        // The first column carries the document id under Qt::UserRole, so a row can be traced to
        // its record without relying on the visible text.
        QCOMPARE(t->model()->index(0, 0).data(Qt::UserRole).toLongLong(), id);
        const QByteArray pdf
            = Apoio::valor("SELECT conteudo FROM documentos_emitidos").toByteArray();
        // The size column must equal the real byte count of the stored PDF.
        QCOMPARE(Apoio::valor("SELECT tamanho FROM documentos_emitidos").toLongLong(),
            qint64(pdf.size()));
        QTemporaryDir pasta;
        const QString texto = textoDoPdf(pdf, pasta.path());
        // The passages come from the model title and from the records: parties, rent, CPF and
        // city. Finding them in the PDF shows that the fields were filled in, not only that a file
        // was made.
        for (const char* trecho : {"CONTRATO DE LOCAÇÃO RESIDENCIAL", "Ana Souza", "Bruno Lima",
                 "R$ 19,99", "CPF 123.456.789-09", "Joinville/SC", "LOCATÁRIO(A)"})
            QVERIFY2(texto.contains(QString::fromUtf8(trecho)), trecho);

        // Abrir passa pelo motor, com os bytes guardados.
        marcar(t, 0);
        Modais::botao(&tela, QStringLiteral("Abrir / imprimir"))->click();
        QCOMPARE(m_abertos.size(), 1);
        // The engine writes the stored bytes to a file and hands over its path. Reading that file
        // back shows that the content opened is the stored PDF, byte for byte.
        QFile aberto(m_abertos.first());
        QVERIFY(aberto.open(QIODevice::ReadOnly));
        QCOMPARE(aberto.readAll(), pdf);

        // Salvar cópia.
        const QString destino = pasta.filePath(QStringLiteral("copia.pdf"));
        // Clears the record so that the single box counted below is the one confirming the copy.
        m_caixas.clear();
        auto arquivo = Modais::escolherArquivo(destino);
        Modais::botao(&tela, QStringLiteral("Salvar cópia..."))->click();
        QVERIFY(arquivo->vista);
        QCOMPARE(arquivo->titulo, QStringLiteral("Salvar cópia do PDF"));
        QFile copia(destino);
        QVERIFY(copia.open(QIODevice::ReadOnly));
        QCOMPARE(copia.readAll(), pdf);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto, QStringLiteral("✅ Cópia salva em:\n") + destino);

        // Excluir, com as assinaturas do documento guardadas.
        QVERIFY(Apoio::sql("INSERT INTO assinaturas (id, id_documento, situacao) VALUES (1, ?, "
                           "'assinado')",
            {id}));
        m_caixas.clear();
        // m_resposta is still 0, so the confirmation is answered with "Sim" and the exclusion goes
        // ahead.
        Modais::botao(&tela, QStringLiteral("Excluir"))->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Excluir documento"));
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Excluir o documento \"") + nome
                + QStringLiteral("\"?\n\nO PDF guardado aqui é apagado (as cópias que você salvou "
                                 "em outras pastas continuam)."));
        QCOMPARE(documentos(), 0);
        QCOMPARE(t->model()->rowCount(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM assinaturas").toInt(), 1);
    }

    // "Documento..." de um contrato abre no modelo da finalidade dele, e o fecho
    // que fala das testemunhas tem as duas linhas delas.
    void contratoAbreNoModeloDaFinalidade_data()
    {
        QTest::addColumn<QString>("finalidade");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("residencial") << "residencial"
                                     << "Contrato de locação residencial"
                                     << "CONTRATO DE LOCAÇÃO RESIDENCIAL";
        QTest::newRow("comercial") << "comercial"
                                   << "Contrato de locação comercial"
                                   << "CONTRATO DE LOCAÇÃO NÃO RESIDENCIAL (COMERCIAL)";
    }

    void contratoAbreNoModeloDaFinalidade()
    {
        QFETCH(QString, finalidade);
        QFETCH(QString, modelo);
        QFETCH(QString, titulo);
        // The purpose is changed before the dialog opens, since the dialog picks its model from it
        // on opening.
        QVERIFY(
            Apoio::sql(QStringLiteral("UPDATE contratos SET finalidade = ? WHERE id = 20000005"),
                {finalidade}));
        QString aberto, texto;
        // The handler reads the model and the preview while the dialog exists; after "Fechar" only
        // the two copied texts are used.
        auto emissao = Modais::quandoAbrir(
            [&](QWidget* w) {
                aberto = w->findChild<QComboBox*>(QStringLiteral("escolhaModelo"))->currentText();
                texto = w->findChild<QTextEdit*>(QStringLiteral("previa"))->toPlainText();
                Modais::botao(w, QStringLiteral("Fechar"))->click();
            },
            nullptr, 30000, &EmitirDocumentoDialog::staticMetaObject);
        // Goes straight to one contract, so no record choice appears and only the emission handler
        // is needed.
        DocumentosVindara::emitirContrato(nullptr, 20000005);
        QVERIFY(emissao->vista);
        QCOMPARE(aberto, modelo);
        // The preview is compared as plain text, so the title must be the very first thing in it,
        // with nothing left over before it.
        QVERIFY2(texto.startsWith(titulo), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("na presença das testemunhas")));
        QVERIFY2(texto.contains(QStringLiteral("Testemunha 1"))
                && texto.contains(QStringLiteral("Testemunha 2")),
            qPrintable(texto));
    }

    // Uma leitura que falha não dá um contrato com uma parte em branco: a
    // prévia diz que não leu e não há o que gerar.
    void contratoQueNaoLe_data()
    {
        // Each row names one table that the contract's document reads. Losing any one of them must
        // stop the whole document, even with the others readable.
        QTest::addColumn<QString>("tabela");
        QTest::newRow("partes do contrato") << "contrato_pessoas";
        QTest::newRow("donos do imóvel") << "imovel_proprietarios";
        QTest::newRow("cadastro das partes") << "pessoas";
        QTest::newRow("último reajuste") << "contrato_reajustes";
        QTest::newRow("o escritório") << "meu_cadastro";
    }

    void contratoQueNaoLe()
    {
        QFETCH(QString, tabela);
        // arg() replaces both occurrences of %1, so "pessoas" becomes "pessoas_fora". The data is
        // still there, but queries on the old name fail, which is how a read error is produced.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QString texto;
        // Starts as true, the opposite of what is expected, so the check can't pass merely because
        // the handler didn't run.
        bool gerar = true;
        auto emissao = Modais::quandoAbrir(
            [&](QWidget* w) {
                texto = w->findChild<QTextEdit*>(QStringLiteral("previa"))->toPlainText();
                gerar = Modais::botao(w, QStringLiteral("Gerar PDF"))->isEnabled();
                Modais::botao(w, QStringLiteral("Fechar"))->click();
            },
            nullptr, 30000, &EmitirDocumentoDialog::staticMetaObject);
        DocumentosVindara::emitir(
            nullptr, QStringLiteral("contrato"), 20000005, QStringLiteral("Apto 12"));
        QVERIFY(emissao->vista);
        QCOMPARE(texto,
            QStringLiteral("Não foi possível ler os dados do documento. Nada foi preenchido; "
                           "tente de novo."));
        QVERIFY(!gerar);
        QCOMPARE(documentos(), 0);
    }

    // A pessoa escolhida sem o nome lido: nada é emitido com um nome vazio.
    void pessoaQueNaoLe()
    {
        // Renaming only this column leaves the list of people readable, so the choice still opens;
        // the failure comes when the chosen person is read.
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora")));
        auto escolha = Modais::quandoAbrir([](QWidget* w) {
            auto* t = w->findChild<QTableWidget*>();
            if (t && t->rowCount() > 0)
                t->selectRow(0);
            qobject_cast<QDialog*>(w)->accept();
        });
        // Armed only to prove that it isn't used. If the emission did open, rejecting it would
        // keep the test from hanging, and `vista` would report it.
        auto emissao = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
            nullptr, 5000, &EmitirDocumentoDialog::staticMetaObject);
        // 0 stands for no person chosen, the same result as cancelling, so a caller has no id to
        // go on with.
        QCOMPARE(DocumentosView::escolherPessoa(nullptr), 0);
        QVERIFY(escolha->vista);
        QVERIFY(!emissao->vista);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.first().texto.startsWith(QStringLiteral(
                     "O documento não foi emitido: não foi possível ler a pessoa escolhida.")),
            qPrintable(m_caixas.first().texto));
    }

    // Sem saber se o documento já foi enviado, não manda de novo (nem pergunta).
    void envioSemASituacaoLida()
    {
        QVERIFY(guardar(50, QStringLiteral("contrato"), QStringLiteral("Contrato.pdf")));
        DocumentosView tela(nullptr);
        QTableView* t = tabela(&tela);
        QCOMPARE(t->model()->rowCount(), 1);
        marcar(t, 0);
        // The table is renamed after the screen has loaded and the row is marked. The list and the
        // selection are then in order, and only the check made by the send button fails.
        QVERIFY(Apoio::sql("ALTER TABLE assinaturas RENAME TO assinaturas_fora"));
        m_caixas.clear();
        Modais::FechaCaixas janelas;
        Modais::botao(&tela, QStringLiteral("Enviar para assinar..."))->click();
        // No window may open on the way to the refusal; the only sign is the box that explains why
        // nothing was sent.
        QCOMPARE(janelas.vistas.size(), 0);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Não foi possível ler se este documento já foi enviado para assinar. "
                           "Nada foi enviado."));
    }

    void emitirDuasVezesGuardaDois()
    {
        // Two clicks on "Gerar PDF" for the same entry store two rows with different ids: a new
        // emission doesn't overwrite the earlier one.
        auto emissao = gerarNoDialogo(QStringLiteral("Recibo de pagamento"), 2);
        DocumentosVindara::emitirLancamento(nullptr, 101);
        QVERIFY(emissao->vista);
        QCOMPARE(documentos("contexto = 'lancamento' AND id_registro = 101"), 2);
        QCOMPARE(Apoio::valor("SELECT COUNT(DISTINCT id) FROM documentos_emitidos").toInt(), 2);
    }

    void salvarCopiaSemConteudoRecusa_data()
    {
        QTest::addColumn<QVariant>("conteudo");
        // A QVariant that has a type but no value goes to the database as NULL, while the next row
        // is a real but empty blob. Both must be treated as having no PDF.
        QTest::newRow("nulo") << QVariant(QMetaType::fromType<QByteArray>());
        QTest::newRow("vazio") << QVariant(QByteArray(""));
    }

    void salvarCopiaSemConteudoRecusa()
    {
        QFETCH(QVariant, conteudo);
        // The size says 2048 with no content behind it, like a row whose PDF hasn't arrived yet.
        // The refusal must therefore look at the content, not at the size.
        QVERIFY(guardar(
            5, QStringLiteral("contrato"), QStringLiteral("Vem pela rede.pdf"), conteudo, 2048));
        DocumentosView tela(nullptr);
        marcar(tabela(&tela), 0);
        // This handler must stay unused: the refusal has to come before the user is asked where to
        // save.
        auto arquivo = Modais::escolherArquivo(QString(), nullptr);
        Modais::botao(&tela, QStringLiteral("Salvar cópia..."))->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("O PDF deste documento não está guardado aqui (talvez ainda venha pela "
                           "rede)."));
        QVERIFY(!arquivo->vista);
        // Abrir também recusa: o motor não grava arquivo vazio.
        m_caixas.clear();
        Modais::botao(&tela, QStringLiteral("Abrir / imprimir"))->click();
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(
            m_caixas.first().texto.startsWith(QStringLiteral("Não foi possível abrir o PDF:\n")));
        QVERIFY(m_abertos.isEmpty());
        // A linha continua na lista com o nome e a data.
        QCOMPARE(celula(tabela(&tela), 0, 0), QStringLiteral("05/03/2025 14h07"));
    }

    void editarModelosSegueONivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::newRow("só vê") << 1;
        QTest::newRow("altera") << 2;
    }

    void editarModelosSegueONivel()
    {
        // Replaces the level 3 user from init() with one at the row's level, before the dialog
        // opens and reads it.
        QFETCH(int, nivel);
        Usuarios::Usuario u;
        u.id = 1;
        u.permissoes = {{QStringLiteral("documentos"), nivel}};
        Usuarios::definirAtual(u);
        bool habilitado = false;
        QString dica;
        std::shared_ptr<Modais::Caixa> editor;
        auto emissao = Modais::quandoAbrir(
            [&](QWidget* w) {
                QPushButton* editar = Modais::botao(w, QStringLiteral("Editar modelos..."));
                habilitado = editar->isEnabled();
                dica = editar->toolTip();
                if (habilitado) {
                    // A handler within a handler: the editor opens from the emission dialog, so
                    // its own handler is armed just before the click. It is armed only when the
                    // button is on; otherwise it would wait for a window that never comes.
                    editor = Modais::quandoAbrir([](QWidget* e) { e->close(); }, w, 30000,
                        &ModelosDocumentoDialog::staticMetaObject);
                    editar->click();
                }
                Modais::botao(w, QStringLiteral("Fechar"))->click();
            },
            nullptr, 30000, &EmitirDocumentoDialog::staticMetaObject);
        DocumentosVindara::emitir(nullptr, QStringLiteral("pessoa"), 1, QStringLiteral("Ana"));
        QVERIFY(emissao->vista);
        QCOMPARE(habilitado, nivel >= 2);
        if (nivel < 2) {
            // With the button off, the tooltip is what tells the user why.
            QCOMPARE(dica,
                QStringLiteral("Você não tem permissão para alterar os modelos de documento."));
        } else {
            QVERIFY(editor && editor->vista);
        }
    }

    void lancamentosPagosSoOsTrezentosMaisRecentes()
    {
        QVERIFY(Apoio::sql("DELETE FROM lancamentos"));
        // One transaction for the whole batch; otherwise each of the 302 inserts would be
        // committed separately, which is slow.
        QVERIFY(Apoio::sql("BEGIN"));
        const QDate inicio(2020, 1, 1);
        // Row i gets id 1000 + i and is paid i days after 2020-01-01, so a higher id means a later
        // payment. With 301 rows and a limit of 300, the oldest, id 1000, is the one left out.
        for (int i = 0; i < 301; ++i)
            QVERIFY(Apoio::sql("INSERT INTO lancamentos (id, competencia, id_pessoa, tipo, "
                               "descricao, valor, vencimento, situacao, pago_em, valor_pago) "
                               "VALUES (?, '2020-01', 1, 'aluguel', ?, 10, '2020-01-10', 'pago', "
                               "?, 10)",
                {1000 + i, QStringLiteral("L%1").arg(i), inicio.addDays(i).toString(Qt::ISODate)}));
        // An open entry with the latest competence and due date. It would come first if the list
        // didn't keep to paid entries.
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (id, competencia, id_pessoa, tipo, valor, "
                           "vencimento, situacao) VALUES (5000, '2030-01', 1, 'aluguel', 10, "
                           "'2030-01-10', 'aberto')"));
        QVERIFY(Apoio::sql("COMMIT"));
        const auto lista = DocumentosVindara::lancamentosPagosParaEscolha(300, OkExigido());
        QCOMPARE(lista.size(), 300);
        // The newest comes first: id 1300, paid 300 days after the start, on 27/10/2020. The last
        // is 1001, since 1000 fell outside the limit.
        QCOMPARE(lista.first().id, 1300);
        QCOMPARE(lista.last().id, 1001);
        QCOMPARE(lista.first().celulas,
            QStringList({"Ana Souza", "L300", "01/2020", "R$ 10,00",
                inicio.addDays(300).toString(QStringLiteral("dd/MM/yyyy"))}));

        // Pela tela: a escolha mostra as 300 e "Cancelar" não emite nada.
        DocumentosView tela(nullptr);
        QStringList vistas;
        auto escolha = escolherLinha(-1, &vistas);
        entrada(tela, QStringLiteral("De um lançamento pago"))->trigger();
        QVERIFY(escolha->vista);
        QCOMPARE(escolha->titulo, QStringLiteral("Documento de um lançamento pago"));
        QCOMPARE(vistas.size(), 300);
        QCOMPARE(documentos(), 0);
    }

    void descricaoEmBrancoMostraOItem()
    {
        const auto lista = DocumentosVindara::lancamentosPagosParaEscolha(300, OkExigido());
        // 105 (sem pessoa, descrição "Avulso") e 101, pelo pagamento mais recente.
        QCOMPARE(lista.size(), 2);
        // A single space must count as blank, so the cell shows the name of the charge item
        // instead of an empty-looking description.
        QVERIFY(Apoio::sql("UPDATE lancamentos SET descricao = ' ' WHERE id = 101"));
        for (const auto& l : DocumentosVindara::lancamentosPagosParaEscolha(300, OkExigido()))
            if (l.id == 101)
                QCOMPARE(l.celulas.at(1), ItensCobranca::nome(QStringLiteral("condominio")));
    }

    void umCondominioEmiteDireto()
    {
        DocumentosView tela(nullptr);
        // With only one active condominium, no record choice comes up, and the emission is the
        // first dialog to appear.
        auto emissao = Modais::quandoAbrir(
            [](QWidget* w) { Modais::botao(w, QStringLiteral("Fechar"))->click(); }, nullptr, 30000,
            &EmitirDocumentoDialog::staticMetaObject);
        entrada(tela, QStringLiteral("Para um condomínio"))->trigger();
        QVERIFY(emissao->vista);
        QCOMPARE(emissao->titulo, QStringLiteral("Emitir documento — Residencial Ipê"));

        // Com dois, pergunta; um inativo nunca aparece.
        QVERIFY(Apoio::sql("INSERT INTO grupos (id, tipo, nome, ativo) VALUES (2, 'condominio', "
                           "'Aldeia', 1), (3, 'condominio', 'Velho', 0), (4, 'predio', 'Torre', "
                           "1)"));
        QStringList vistas;
        auto escolha = escolherLinha(-1, &vistas);
        entrada(tela, QStringLiteral("Para um condomínio"))->trigger();
        QVERIFY(escolha->vista);
        QCOMPARE(vistas, QStringList({"Aldeia", "Residencial Ipê"}));

        // With no active condominium left, the same entry neither opens a choice nor emits; it
        // only shows the message.
        QVERIFY(Apoio::sql("UPDATE grupos SET ativo = 0"));
        m_caixas.clear();
        entrada(tela, QStringLiteral("Para um condomínio"))->trigger();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(
            m_caixas.first().texto, QStringLiteral("Nenhum condomínio cadastrado (em Imóveis)."));
    }

    void vendasEmAndamentoPrimeiro()
    {
        const auto lista = DocumentosVindara::candidatos(QStringLiteral("venda"), OkExigido());
        QList<qint64> ids;
        for (const auto& l : lista)
            ids << l.id;
        // 7 (proposta) primeiro; a desistida 8 e a concluída depois, do maior id.
        QCOMPARE(ids, QList<qint64>({7, 20000005, 8}));
        QCOMPARE(lista.first().celulas,
            QStringList({Vendas::descricao(7), Vendas::rotuloEtapa(QStringLiteral("proposta"))}));

        // The entry stays in the menu even with no sales in the table, and using it gives a
        // message instead of an empty choice.
        QVERIFY(Apoio::sql("DELETE FROM vendas"));
        DocumentosView tela(nullptr);
        m_caixas.clear();
        entrada(tela, QStringLiteral("De uma venda"))->trigger();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Documento de uma venda"));
        QCOMPARE(m_caixas.first().texto, QStringLiteral("Nenhuma venda cadastrada (menu Vendas)."));
    }

    // Sem as vendas registradas, os documentos não oferecem nada delas.
    void semAsVendasRegistradas()
    {
        // The contexts are shared by the whole process, so they have to be registered again before
        // the test ends. The results are kept in variables and compared only after that, so a
        // wrong value doesn't leave later tests without sales.
        DocumentosVindara::limparContextos();
        const QStringList contextos = DocumentosVindara::contextos();
        const bool semCandidatos
            = DocumentosVindara::candidatos(QStringLiteral("venda"), OkExigido()).isEmpty();
        {
            // The screen is created after the contexts were cleared, so its menu is built without
            // them. The block destroys it before they come back.
            DocumentosView tela(nullptr);
            QVERIFY(entrada(tela, QStringLiteral("Para um condomínio")));
            QVERIFY(!entrada(tela, QStringLiteral("De uma venda")));
        }
        Vendas::registrarExtensoes();
        QCOMPARE(contextos, QStringList({"contrato", "lancamento", "pessoa", "condominio"}));
        QVERIFY(semCandidatos);
        QVERIFY(DocumentosVindara::contextos().contains(QStringLiteral("venda")));
    }

    void escolhaDeRegistro()
    {
        // Sem linhas: o aviso de vazio e "Escolher" desligado.
        QString instrucao;
        // Row -1 makes the helper press "Cancelar", which is why the expected result is 0 here.
        auto vazia = escolherLinha(-1, nullptr, &instrucao);
        QCOMPARE(DocumentosView::escolherRegistro(nullptr, QStringLiteral("T"),
                     QStringLiteral("Escolha:"), {QStringLiteral("A")}, {}),
            0);
        QVERIFY(vazia->vista);
        QCOMPARE(instrucao, QStringLiteral("Escolha:\n\n(nenhum por enquanto)"));

        // Sem linha atual, "Escolher" fica desligado; com ela, liga.
        bool semLinha = true, comLinha = false;
        auto liga = Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* t = w->findChild<QTableWidget*>(QStringLiteral("registros"));
                QPushButton* escolher = Modais::botao(w, QStringLiteral("Escolher"));
                // -1, -1 removes the current cell, in case the dialog opened with a row already
                // selected.
                t->setCurrentCell(-1, -1);
                semLinha = escolher->isEnabled();
                marcar(t, 0);
                comLinha = escolher->isEnabled();
                // Leaves without choosing although a row is current: having a selection isn't
                // enough to return its id.
                static_cast<QDialog*>(w)->reject();
            },
            nullptr, 30000);
        QCOMPARE(DocumentosView::escolherRegistro(nullptr, QStringLiteral("T"),
                     QStringLiteral("Escolha:"), {QStringLiteral("A")}, {{5, {"cinco"}}}),
            0);
        QVERIFY(liga->vista);
        QVERIFY(!semLinha);
        QVERIFY(comLinha);

        // Duplo clique escolhe.
        const QList<DocumentosView::Linha> linhas = {{11, {"um", "1"}}, {22, {"dois", "2"}}};
        auto duplo = Modais::quandoAbrir(
            [](QWidget* w) {
                auto* t = w->findChild<QTableWidget*>(QStringLiteral("registros"));
                marcar(t, 1);
                // The signal is emitted directly, without simulating the mouse. Row 1 is the
                // second line, id 22, and the click falls on the second column to show that any
                // cell of the row will do.
                emit t->cellDoubleClicked(1, 1);
            },
            nullptr, 30000);
        QCOMPARE(
            DocumentosView::escolherRegistro(nullptr, QStringLiteral("T"),
                QStringLiteral("Escolha:"), {QStringLiteral("A"), QStringLiteral("B")}, linhas),
            22);
        QVERIFY(duplo->vista);

        // Fechar a janela não escolhe.
        auto fechada = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 30000);
        QCOMPARE(
            DocumentosView::escolherRegistro(nullptr, QStringLiteral("T"),
                QStringLiteral("Escolha:"), {QStringLiteral("A"), QStringLiteral("B")}, linhas),
            0);
        QVERIFY(fechada->vista);
    }

    void listaFiltroEBotoes()
    {
        QVERIFY(guardar(3, QStringLiteral("pessoa"), QStringLiteral("Declaração.pdf")));
        QVERIFY(guardar(20000001, QStringLiteral("contrato"), QStringLiteral("Contrato.pdf")));
        QVERIFY(guardar(7, QStringLiteral("conta_pagar"), QStringLiteral("Comprovante.pdf")));
        QVERIFY(guardar(8, QStringLiteral("balancete"), QStringLiteral("Balancete.pdf")));
        // The null date must give an empty cell, and the empty context takes the label "Pessoa".
        // This document is also the signed copy that signature 3 below points to.
        QVERIFY(guardar(9, QStringLiteral(""), QStringLiteral("Sem contexto (assinado).pdf"),
            QByteArray("%PDF"), 4, QString()));
        // Signature 1 is a test send with 3 signers and 1 done, shown as "Aguardando 2 de 3
        // (teste)", because 3 - 1 = 2 still have to sign. Signature 3 belongs to document 20000001
        // and names 9 as the signed copy, so both appear as signed.
        QVERIFY(Apoio::sql("INSERT INTO assinaturas (id, id_documento, situacao, total, "
                           "assinados, teste, id_documento_assinado) VALUES (1, 3, 'aguardando', "
                           "3, 1, 1, 0), (2, 7, 'recusado', 1, 0, 0, 0), (3, 20000001, 'assinado', "
                           "2, 2, 0, 9)"));
        DocumentosView tela(nullptr);
        auto* filtro = tela.findChild<QComboBox*>(QStringLiteral("filtro"));
        QStringList itens;
        for (int i = 0; i < filtro->count(); ++i)
            itens << filtro->itemText(i);
        QCOMPARE(itens,
            QStringList(
                {"Todos", "Contrato", "Lançamento (recibo)", "Pessoa", "Condomínio", "Venda"}));

        QTableView* t = tabela(&tela);
        QStringList nomes, de, estados;
        for (int i = 0; i < t->model()->rowCount(); ++i) {
            nomes << celula(t, i, 1);
            de << celula(t, i, 2);
            estados << celula(t, i, 3);
        }
        // The order follows the id, from the highest down: 20000001, 9, 8, 7, 3. Document 9 has no
        // date and still comes second, so the date isn't what orders the list.
        QCOMPARE(nomes,
            QStringList({"Contrato.pdf", "Sem contexto (assinado).pdf", "Balancete.pdf",
                "Comprovante.pdf", "Declaração.pdf"}));
        QCOMPARE(
            de, QStringList({"Contrato", "Pessoa", "Balancete do condomínio", "Pessoa", "Pessoa"}));
        QCOMPARE(estados,
            QStringList(
                {"✅ Assinado", "✅ Assinado", "", "❌ Recusado", "⏳ Aguardando 2 de 3 (teste)"}));
        QCOMPARE(t->model()->index(0, 3).data(Qt::ForegroundRole).value<QColor>(),
            Temas::tom(Temas::Tom::Verde));
        QCOMPARE(t->model()->index(4, 3).data(Qt::ForegroundRole).value<QColor>(),
            Temas::tom(Temas::Tom::Ambar));
        // With no signature there is no colour of its own, so the view uses the default text
        // colour.
        QVERIFY(!t->model()->index(2, 3).data(Qt::ForegroundRole).isValid());
        QCOMPARE(celula(t, 1, 0), QString());

        // Sem seleção, os quatro da linha ficam desligados; conferir depende de "aguardando".
        for (const char* b :
            {"Abrir / imprimir", "Salvar cópia...", "Excluir", "Enviar para assinar..."})
            QVERIFY2(!Modais::botao(&tela, QString::fromUtf8(b))->isEnabled(), b);
        QPushButton* conferir = Modais::botao(&tela, QStringLiteral("Conferir assinaturas"));
        // This button doesn't depend on the selected row. It is on because one signature, the one
        // for document 3, is still waiting.
        QVERIFY(conferir->isEnabled());
        marcar(t, 2);
        QVERIFY(Modais::botao(&tela, QStringLiteral("Excluir"))->isEnabled());

        // "Pessoa" só lista a chave "pessoa", não o comprovante nem o sem contexto.
        filtro->setCurrentIndex(filtro->findText(QStringLiteral("Pessoa")));
        QCOMPARE(t->model()->rowCount(), 1);
        QCOMPARE(celula(t, 0, 1), QStringLiteral("Declaração.pdf"));

        // Enviar o que aguarda pergunta antes; "Não" não chama o envio.
        marcar(t, 0);
        m_caixas.clear();
        // 1 stands for the second button, "Não". A single box, the question itself, shows that
        // nothing else was attempted.
        m_resposta = 1;
        Modais::botao(&tela, QStringLiteral("Enviar para assinar..."))->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Enviar para assinar"));

        // Conferir sem ninguém novo: a mensagem de sempre, e o botão volta.
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        // Points the signature client at the local simulator, so the test doesn't use the network.
        // cleanup() removes the variable.
        qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
        // The simulated service reports 3 signers with 1 signed, the same numbers stored in
        // signature 1. That is why the check finds nobody new.
        sim->estado().insert(QStringLiteral("assinatura/docs/doc-9"),
            QVariantMap{{QStringLiteral("signers"),
                QVariantList{QVariantMap{{QStringLiteral("estado"), QStringLiteral("assinado")}},
                    QVariantMap{{QStringLiteral("estado"), QString()}},
                    QVariantMap{{QStringLiteral("estado"), QString()}}}}});
        QVERIFY(Apoio::sql("UPDATE assinaturas SET autentique_id = 'doc-9' WHERE id = 1"));
        Assinatura::definirTokenDaSessao(QStringLiteral("chave-de-teste"));
        m_caixas.clear();
        m_resposta = 0;
        conferir->click();
        // The answer comes through the event loop, so QTRY_COMPARE keeps processing events until
        // the box appears or the time runs out.
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Ninguém mais assinou desde a última conferência."));
        QCOMPARE(conferir->text(), QStringLiteral("Conferir assinaturas"));
        QVERIFY(conferir->isEnabled());

        QVERIFY(Apoio::sql("UPDATE assinaturas SET situacao = 'assinado'"));
        // The button follows the table only when the list is read again, so the change made by SQL
        // needs this call.
        tela.carregar();
        QVERIFY(!conferir->isEnabled());
    }

    void sairAntesDaConferenciaNaoMostraNada()
    {
        QVERIFY(Apoio::sql("INSERT INTO assinaturas (id, id_documento, autentique_id, situacao, "
                           "total) VALUES (1, 3, 'doc-1', 'aguardando', 1)"));
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
        Assinatura::definirTokenDaSessao(QStringLiteral("chave-de-teste"));
        // A resposta demora: a tela sai antes dela.
        Simulador::Resposta lenta = Simulador::Resposta::texto("{}", 200, "application/json");
        lenta.atrasoMs = 1500;
        sim->roteirizar(QStringLiteral("/assinatura"), lenta);
        // A QPointer turns null when its object is destroyed, so it can be checked after the
        // screen is gone without touching freed memory.
        QPointer<Assinatura::Cliente> cliente;
        {
            DocumentosView tela(nullptr);
            Modais::botao(&tela, QStringLiteral("Conferir assinaturas"))->click();
            // While waiting, the button changes its text and turns off, so a second check can't
            // start on top of the first.
            QCOMPARE(Modais::botao(&tela, QStringLiteral("Conferindo..."))->isEnabled(), false);
            cliente = tela.findChild<Assinatura::Cliente*>();
            QVERIFY(cliente);
            // Waits until the request has reached the simulator. Leaving the block earlier would
            // test a request not yet sent, not one awaiting its answer.
            QVERIFY(Apoio::esperar([&] { return !sim->pedidos().isEmpty(); }, 30000));
        }
        // O cliente (e com ele a resposta pendente) foi junto com a tela: nada
        // aparece e a linha não muda.
        QVERIFY(cliente.isNull());
        // Runs what is still queued, so that a late message or update would show up in the checks
        // that follow.
        QCoreApplication::processEvents();
        QVERIFY(m_caixas.isEmpty());
        QCOMPARE(Apoio::valor("SELECT conferido_em FROM assinaturas").toString(), QString());
    }

    void rotulos()
    {
        QString erro;
        QCOMPARE(DocumentosVindara::rotuloContrato(20000005, OkExigido(), &erro),
            QStringLiteral("Apto 12 - Ana Souza"));
        QCOMPARE(
            DocumentosVindara::rotuloContrato(30, OkExigido(), &erro), QStringLiteral("Casa 3"));
        // No contract has this id, which isn't a failed read: the label falls back to the id split
        // in two, 30000042 = 3 x 10000000 + 42, hence "3-42".
        QCOMPARE(DocumentosVindara::rotuloContrato(30000042, OkExigido(), &erro),
            QStringLiteral("Contrato 3-42"));
        QCOMPARE(
            Lancamentos::rotulo(101, OkExigido(), &erro), QStringLiteral("Ana Souza - 03-2025"));
        // Entry 105 has no person, so the label is only the competence, without the separator. An
        // unknown entry, in the next check, falls back to its whole id.
        QCOMPARE(Lancamentos::rotulo(105, OkExigido(), &erro), QStringLiteral("03-2025"));
        QCOMPARE(Lancamentos::rotulo(30000042, OkExigido(), &erro),
            QStringLiteral("Lançamento 30000042"));
    }

    // O registro escolhido cujo rótulo não se lê não vira "Contrato 2-5" no
    // título e no nome do PDF: a tela diz que não leu e não abre a emissão.
    void rotuloQueNaoLe_data()
    {
        // `entrada` is the beginning of the menu text, `tabela` the table that goes away, and
        // `aviso` the exact message expected.
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("contrato") << "De um contrato"
                                  << "contratos"
                                  << "Não foi possível ler o contrato para o documento. Nada foi "
                                     "emitido; tente de novo.";
        QTest::newRow("lançamento pago")
            << "De um lançamento pago"
            << "lancamentos"
            << "Não foi possível ler o lançamento para o documento. Nada foi emitido; tente de "
               "novo.";
    }

    void rotuloQueNaoLe()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, tabela);
        QFETCH(QString, aviso);
        DocumentosView tela(nullptr);
        bool renomeou = false;
        // A lista da escolha já foi lida: a tabela some só na hora de emitir.
        auto escolha = Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* t = w->findChild<QTableWidget*>(QStringLiteral("registros"));
                // The first row is made current before the rename, so "Escolher" is on and returns
                // a valid id. Only the later read of the label fails.
                t->setCurrentCell(0, 0);
                renomeou
                    = Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela));
                Modais::botao(w, QStringLiteral("Escolher"))->click();
            },
            nullptr, 30000);
        auto emissao = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 30000,
            &EmitirDocumentoDialog::staticMetaObject);
        // `this->` is needed because the local text `entrada`, fetched above, hides the method of
        // the same name.
        this->entrada(tela, entrada)->trigger();
        QVERIFY(escolha->vista);
        QVERIFY(renomeou);
        QVERIFY(!emissao->vista);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto, aviso);
        QCOMPARE(documentos(), 0);
    }

    // O mesmo pela ação "Documento..." do contrato.
    void acaoDoContratoQueNaoLe()
    {
        QVERIFY(Apoio::sql("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora"));
        auto emissao = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 30000,
            &EmitirDocumentoDialog::staticMetaObject);
        // init() doesn't register the contract actions, so the test does it before looking for
        // "Documento...".
        DocumentosVindara::registrarNosContratos();
        bool achou = false;
        for (const ContratosExtensoes::Acao& a : ContratosExtensoes::acoes())
            if (a.texto == QStringLiteral("Documento...")) {
                achou = true;
                a.executar(nullptr, 20000005);
            }
        // Without this, a changed text in the action would skip the loop body and the cause of the
        // failure would be harder to see.
        QVERIFY(achou);
        QVERIFY(!emissao->vista);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Não foi possível ler o contrato para o documento. Nada foi emitido; "
                           "tente de novo."));
    }

    void guardarPdfUsaOGerador()
    {
        // With 777 as the next id, the stored row must take exactly that one. The size is the 6
        // bytes of "%PDF-x".
        QVERIFY(Apoio::sql("INSERT INTO sync_ids (tabela, proximo) VALUES "
                           "('documentos_emitidos', 777)"));
        QString erro;
        QVERIFY(DocumentosVindara::guardarPdf(
            QStringLiteral("venda"), 7, QStringLiteral("a.pdf"), QByteArray("%PDF-x"), &erro));
        QCOMPARE(Apoio::texto("SELECT id, contexto, id_registro, nome_arquivo, tamanho FROM "
                              "documentos_emitidos"),
            QStringLiteral("777|venda|7|a.pdf|6"));
        // With the table gone the insert can't work, so guardarPdf() has to return false and say
        // why in `erro`.
        QVERIFY(Apoio::sql("DROP TABLE documentos_emitidos"));
        QVERIFY(!DocumentosVindara::guardarPdf(
            QStringLiteral("venda"), 7, QStringLiteral("b.pdf"), QByteArray("%PDF-x"), &erro));
        QVERIFY(!erro.isEmpty());
    }
};

QTEST_MAIN(TesteTela)
#include "tst_documentos_tela.moc"
