/*
 * Drives the template editor as a user would, with clicks, keys and list selection, and checks
 * both the widgets and the rows of documento_modelos. init() sets up a new database, two contexts
 * and three header options; a test then inserts its templates, calls abrir(), and calls editar()
 * where it changes text, since a stored template opens read-only. Modal boxes block the click that
 * opens them, so their answers are armed beforehand through Modais, and `vista` tells whether the
 * box appeared. Widgets are found by object name, tooltip or button text, so changing those in the
 * dialog breaks the lookups.
 */
#include "Apoio.h"
#include "BaseModelos.h"
#include "Caixas.h"
#include "Modais.h"
#include "ModelosDocumentoDialog.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

using Modais::clicar;
using Modais::clicarTexto;

// O editor de modelos dirigido pela tela: lista, criar, copiar, renomear,
// excluir, mudanças não salvas e as ferramentas da barra.
class TstModelosEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioModelos::Banco> m_banco;
    // Declared after m_banco, so it is also destroyed before it if the members are ever released
    // without cleanup().
    std::unique_ptr<ModelosDocumentoDialog> m_dlg;
    ModelosDocumento::OpcaoCabecalho::Pronto m_prontoLento;

    // Templates and configuration must be in place before this call, because the tests expect the
    // dialog to show them once open. Returns null when the window does not appear in time, hence
    // the QVERIFY around the calls. m_dlg keeps ownership.
    ModelosDocumentoDialog* abrir()
    {
        m_dlg = std::make_unique<ModelosDocumentoDialog>();
        m_dlg->show();
        if (!QTest::qWaitForWindowExposed(m_dlg.get()))
            return nullptr;
        return m_dlg.get();
    }

    QPushButton* botao(const QString& texto) { return Modais::botao(m_dlg.get(), texto); }
    // Toolbar buttons are told apart by their exact tooltip. Gives null when none matches, and the
    // callers use the result without a check.
    QToolButton* ferramenta(const QString& dica)
    {
        for (QToolButton* b : m_dlg->findChildren<QToolButton*>()) {
            if (b->toolTip() == dica)
                return b;
        }
        return nullptr;
    }
    // This lookup and the three below search again on each call instead of keeping pointers, so
    // they follow m_dlg when a test closes the dialog and opens another.
    QListWidget* lista() { return m_dlg->findChild<QListWidget*>("listaModelos"); }
    QLineEdit* nome() { return m_dlg->findChild<QLineEdit*>("nomeModelo"); }
    QComboBox* contexto() { return m_dlg->findChild<QComboBox*>("contextoModelo"); }
    QTextEdit* editor() { return m_dlg->findChild<QTextEdit*>("editorModelo"); }

    // Reads what is stored, not what the editor shows. A failed query, a missing row and an empty
    // template all give an empty string, so a "does not contain" check passes in those cases too.
    static QString html(qint64 id)
    {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT html FROM documento_modelos WHERE id = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // Returns 0 when no template has exactly this name, so "idDe(...) > 0" in the tests means that
    // the row exists.
    static qint64 idDe(const QString& nome)
    {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT id FROM documento_modelos WHERE nome = ?"));
        q.addBindValue(nome);
        return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    }
    QStringList textosDaLista()
    {
        QStringList r;
        for (int i = 0; i < lista()->count(); ++i)
            r << lista()->item(i)->text();
        return r;
    }
    // A QVERIFY that fails here marks the test as failed but returns only from this helper; the
    // calling test carries on.
    void editar()
    {
        botao("Editar")->click();
        QVERIFY(!editor()->isReadOnly());
    }
    // Moves to the end first, so the text joins the last paragraph and replaces no selection. Real
    // key events are used, so a read-only editor would refuse them.
    void digitar(const QString& texto)
    {
        editor()->setFocus();
        editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor(), texto);
    }

    // A plain image without alpha, so the result is a JPEG data URI. The tests depend only on its
    // proportions.
    static QString logoDe(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        return ModelosDocumento::imagemParaDataUri(img);
    }

    // Imagens do documento do editor: (nome, largura, altura).
    QList<QTextImageFormat> imagens()
    {
        // The chain of blocks also runs through table cells, so an image inside a header table is
        // found as well.
        QList<QTextImageFormat> r;
        for (QTextBlock b = editor()->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    r << it.fragment().charFormat().toImageFormat();
        return r;
    }
    // Looks only at direct children of the root frame: a table nested in another one would not be
    // counted.
    QList<QTextTable*> tabelas()
    {
        QList<QTextTable*> r;
        for (QTextFrame* f : editor()->document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f))
                r << t;
        return r;
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<ApoioModelos::Banco>();
        QVERIFY(m_banco->aberto());
        ModelosDocumento::Config c;
        c.nomeAplicacao = QStringLiteral("Vindara");
        c.contextos = {QStringLiteral("pessoa"), QStringLiteral("contrato")};
        // A key with no label comes back unchanged.
        c.rotulo = [](const QString& k) {
            return k == "pessoa"  ? QStringLiteral("Pessoa")
                : k == "contrato" ? QStringLiteral("Contrato")
                                  : k;
        };
        // The group "Pessoa" appears twice with "Documentos" in between, so the menu test can tell
        // grouping by name from merely following the list. Any key other than "pessoa" gets the
        // contract field.
        c.campos = [](const QString& k) {
            if (k == "pessoa")
                return QList<ModelosDocumento::Campo>{{"pessoa_nome", "Nome", "Pessoa"},
                    {"pessoa_cpf", "CPF", "Documentos"}, {"pessoa_endereco", "Endereço", "Pessoa"}};
            return QList<ModelosDocumento::Campo>{{"contrato_valor", "Valor", "Contrato"}};
        };
        c.textoExclusao = QStringLiteral(
            "Os documentos já emitidos com ele continuam guardados em Documentos.");
        // The tests trigger these options by position, so the order matters: 0 answers at once
        // with three lines, 1 answers later, 2 answers with no lines. The flag given to `pronto`
        // says whether the data could be read.
        c.cabecalhos = {
            {QStringLiteral("Logotipo + meus dados"),
                [](QWidget*, const ModelosDocumento::OpcaoCabecalho::Pronto& pronto) {
                    pronto({QStringLiteral("<b>Imobiliária Exemplo</b>"),
                               QStringLiteral("CRECI 123"), QStringLiteral("Rua das Flores, 10")},
                        true);
                }},
            {QStringLiteral("Demorado"),
                [this](QWidget*, const ModelosDocumento::OpcaoCabecalho::Pronto& pronto) {
                    // Keeps a copy of the callback so that the test decides when the answer comes,
                    // even after the dialog has closed.
                    m_prontoLento = pronto;
                }},
            {QStringLiteral("Sem dados"),
                [](QWidget*, const ModelosDocumento::OpcaoCabecalho::Pronto& pronto) {
                    pronto({}, true);
                }},
        };
        ModelosDocumento::configurar(c);
    }
    void cleanup()
    {
        // Pending box handlers go first, so that none acts on a later test. The dialog goes next,
        // while the database it works with still exists.
        Modais::cancelarTodos();
        m_dlg.reset();
        m_prontoLento = {};
        m_banco.reset();
    }

    void tabelaVaziaSoDeixaNovo()
    {
        QVERIFY(abrir());
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Modelos de documentos"));
        QCOMPARE(lista()->count(), 0);
        QVERIFY(lista()->isEnabled());
        QVERIFY(botao("Novo")->isEnabled());
        // The button text is passed as the failure message, since the line alone would not say
        // which of the four was wrong.
        for (const char* t : {"Duplicar", "Excluir", "Editar", "Salvar"})
            QVERIFY2(!botao(t)->isEnabled(), t);
        QVERIFY(!nome()->isEnabled());
        QVERIFY(!editor()->isEnabled());
        QVERIFY(!contexto()->isEnabled());
        QVERIFY(!ferramenta("Negrito")->isEnabled());
    }

    void modeloAninhadoDemaisSoMostraAMensagem()
    {
        // 500 nested elements go past the accepted depth, so the editor shows a message in place
        // of the template.
        const QString hostil = QStringLiteral("<div>").repeated(500) + QStringLiteral("x");
        ModelosDocumento::criarModelo("Hostil", "pessoa", hostil);
        QVERIFY(abrir());
        QVERIFY(editor()->toPlainText().startsWith(
            QStringLiteral("O modelo tem elementos uns dentro dos outros demais")));
        // Não se edita (salvar trocaria o modelo pela mensagem), mas se exclui.
        QVERIFY(!botao("Editar")->isEnabled());
        QVERIFY(!botao("Duplicar")->isEnabled());
        QVERIFY(botao("Excluir")->isEnabled());
        // Opening the dialog must leave the stored text exactly as it was, even though the editor
        // shows something else.
        QCOMPARE(html(idDe("Hostil")), hostil);
    }

    void novoCriaNoPrimeiroContextoEmEdicao()
    {
        QVERIFY(abrir());
        botao("Novo")->click();
        // The row exists as soon as "Novo" is clicked, with empty html and the first configured
        // context; it does not wait for "Salvar".
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos WHERE nome = 'Novo "
                                      "modelo' AND contexto = 'pessoa' AND html = ''"),
            1);
        QCOMPARE(textosDaLista(), QStringList{"Novo modelo  —  Pessoa"});
        QVERIFY(!editor()->isReadOnly());
        QVERIFY(contexto()->isEnabled());
        QVERIFY(ferramenta("Negrito")->isEnabled());
        // The name is left selected so that typing replaces it.
        QCOMPARE(nome()->selectedText(), QStringLiteral("Novo modelo"));
        // Nothing differs from the row just inserted, so there is nothing to save until the first
        // key is typed.
        QVERIFY(!botao("Salvar")->isEnabled());
        QVERIFY(!botao("Editar")->isEnabled());
        digitar("x");
        QVERIFY(botao("Salvar")->isEnabled());
    }

    void novoSemContextosGravaContextoVazio()
    {
        // Changes a copy of the configuration from init() and puts it back, which keeps the
        // labels, fields and headers. It has to happen before the dialog opens.
        ModelosDocumento::Config c = ModelosDocumento::config();
        c.contextos.clear();
        ModelosDocumento::configurar(c);
        QVERIFY(abrir());
        botao("Novo")->click();
        QCOMPARE(
            ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos WHERE contexto = ''"), 1);
        digitar("abc");
        // An empty context is still a valid state: the template must remain editable and savable
        // with no context to choose.
        QVERIFY(botao("Salvar")->isEnabled());
        botao("Salvar")->click();
        QVERIFY(html(idDe("Novo modelo")).contains("abc"));
    }

    void soEditaDepoisDeEditar()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Recebi de {pessoa_nome}.</p>");
        QVERIFY(abrir());
        QCOMPARE(lista()->currentRow(), 0);
        QVERIFY(editor()->isReadOnly());
        QVERIFY(nome()->isReadOnly());
        QVERIFY(editor()->toPlainText().contains("Recebi de {pessoa_nome}."));
        // These keys reach the editor but must be ignored, because "Editar" has not been clicked
        // yet.
        QTest::keyClicks(editor(), "zzz");
        QVERIFY(!editor()->toPlainText().contains("zzz"));
        QVERIFY(!botao("Salvar")->isEnabled());

        editar();
        QVERIFY(!botao("Editar")->isEnabled());
        // Copying and deleting act on the stored template, so both stay off while there may be
        // unsaved text.
        QVERIFY(!botao("Duplicar")->isEnabled());
        QVERIFY(!botao("Excluir")->isEnabled());
        digitar(" Obrigado");
        QVERIFY(botao("Salvar")->isEnabled());
        botao("Salvar")->click();
        QVERIFY(html(idDe("Recibo")).contains("Obrigado"));
        // A successful save also ends editing; further changes need "Editar" again.
        QVERIFY(editor()->isReadOnly());
        QVERIFY(botao("Editar")->isEnabled());
        QVERIFY(!botao("Salvar")->isEnabled());
    }

    void renomearApara()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>a</p>");
        QVERIFY(abrir());
        editar();
        nome()->selectAll();
        // Three blanks differ from "Recibo", so "Salvar" is enabled, but nothing is left after
        // trimming and the save must be refused.
        QTest::keyClicks(nome(), "   ");
        QVERIFY(botao("Salvar")->isEnabled());
        // Armed before the click, because click() does not return until the box has been answered.
        auto aviso = clicar(QMessageBox::Ok);
        botao("Salvar")->click();
        QVERIFY(aviso->vista);
        QCOMPARE(aviso->titulo, QStringLiteral("Modelo"));
        QCOMPARE(aviso->texto, QStringLiteral("Dê um nome ao modelo antes de salvar."));
        // A refused save stays in edit mode, so the user can correct the name without losing the
        // work, and the row keeps its old name.
        QVERIFY(!editor()->isReadOnly());
        QCOMPARE(idDe("Recibo") > 0, true);

        nome()->selectAll();
        QTest::keyClicks(nome(), "  Recibo de aluguel  ");
        // Index 1 is "contrato", the second context set in init(). Name and context are stored by
        // the same save, and the list entry is rewritten with both.
        contexto()->setCurrentIndex(1);
        botao("Salvar")->click();
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos WHERE nome = "
                                      "'Recibo de aluguel' AND contexto = 'contrato'"),
            1);
        QCOMPARE(textosDaLista(), QStringList{"Recibo de aluguel  —  Contrato"});
    }

    void trocarComMudancasPergunta()
    {
        ModelosDocumento::criarModelo("A", "pessoa", "<p>original A</p>");
        ModelosDocumento::criarModelo("B", "pessoa", "<p>original B</p>");
        QVERIFY(abrir());
        editar();
        digitar(" mudado");

        auto pergunta = clicar(QMessageBox::Cancel);
        // The question appears during this call. After "Cancelar" the selection must return to row
        // 0 with the edited text intact, although row 1 was asked for.
        lista()->setCurrentRow(1);
        QVERIFY(pergunta->vista);
        QCOMPARE(pergunta->titulo, QStringLiteral("Modelo alterado"));
        QCOMPARE(pergunta->texto, QStringLiteral("O modelo \"A\" foi alterado. Salvar?"));
        QCOMPARE(lista()->currentRow(), 0);
        QVERIFY(editor()->toPlainText().contains("mudado"));

        // Discarding lets the move go through: B is shown read-only and the stored A never
        // receives "mudado".
        auto descartar = clicar(QMessageBox::Discard);
        lista()->setCurrentRow(1);
        QVERIFY(descartar->vista);
        QCOMPARE(lista()->currentRow(), 1);
        QVERIFY(editor()->toPlainText().contains("original B"));
        QVERIFY(editor()->isReadOnly());
        QVERIFY(!html(idDe("A")).contains("mudado"));

        // Moving to B left it read-only, so editing starts again before the third answer. "Salvar"
        // must store B's text although the selection is already moving to A.
        editar();
        digitar(" salvo");
        auto salvarResp = clicar(QMessageBox::Save);
        lista()->setCurrentRow(0);
        QVERIFY(salvarResp->vista);
        QVERIFY(html(idDe("B")).contains("salvo"));
        QVERIFY(editor()->toPlainText().contains("original A"));
    }

    void trocarSalvandoRenomeiaAEntradaDoModeloGravado()
    {
        ModelosDocumento::criarModelo("A", "pessoa", "<p>a</p>");
        ModelosDocumento::criarModelo("B", "pessoa", "<p>b</p>");
        QVERIFY(abrir());
        editar();
        nome()->selectAll();
        QTest::keyClicks(nome(), "A2");
        auto salvarResp = clicar(QMessageBox::Save);
        // The save happens while the selection is moving to B, so the entry to rename is row 0,
        // where the saved template is, and not the current row. Using the current row would turn
        // "B" into "A2" on screen.
        lista()->setCurrentRow(1);
        QVERIFY(salvarResp->vista);
        QCOMPARE(idDe("A2") > 0, true);
        QCOMPARE(lista()->currentRow(), 1);
        QCOMPARE(nome()->text(), QStringLiteral("B"));
        QCOMPARE(textosDaLista(), QStringList({"A2  —  Pessoa", "B  —  Pessoa"}));
    }

    void duplicarCopiaOQueEstaGravado()
    {
        ModelosDocumento::criarModelo("Recibo", "contrato", "<p>Texto do recibo</p>");
        QVERIFY(abrir());
        botao("Duplicar")->click();
        QCOMPARE(
            textosDaLista(), QStringList({"Recibo  —  Contrato", "Recibo (cópia)  —  Contrato"}));
        QCOMPARE(lista()->currentRow(), 1);
        QCOMPARE(nome()->text(), QStringLiteral("Recibo (cópia)"));
        QVERIFY(!editor()->isReadOnly());
        // The stored html is identical to the source. Had the copy passed through the editor's
        // toHtml(), it would have come back as a complete document with styles.
        QCOMPARE(html(idDe("Recibo (cópia)")), QStringLiteral("<p>Texto do recibo</p>"));
        QCOMPARE(ApoioModelos::contar(
                     "SELECT COUNT(*) FROM documento_modelos WHERE contexto = 'contrato'"),
            2);
    }

    void duplicarUsaGerarId()
    {
        ModelosDocumento::Config c = ModelosDocumento::config();
        qint64 proximo = 20000001;
        // Numbers are handed out in call order: criarModelo() takes 20000001, "Duplicar" takes
        // 20000002 and "Novo" takes 20000003.
        c.gerarId = [&](const QString&) { return proximo++; };
        ModelosDocumento::configurar(c);
        ModelosDocumento::criarModelo("Recibo", "pessoa", "x");
        QVERIFY(abrir());
        botao("Duplicar")->click();
        QCOMPARE(idDe("Recibo (cópia)"), 20000002);
        // The dialog must select the new template by the generated number; the name shown proves
        // that it opened the copy and not the original.
        QCOMPARE(nome()->text(), QStringLiteral("Recibo (cópia)"));
        botao("Novo")->click();
        QCOMPARE(idDe("Novo modelo"), 20000003);
        QCOMPARE(nome()->text(), QStringLiteral("Novo modelo"));
    }

    // Sem número para o modelo novo, o aviso passa pelas caixas da aplicação
    // (que os testes respondem) e nada é gravado.
    void semNumeroAvisaPelasCaixas()
    {
        // Created before gerarId is replaced, so that there is one template for "Duplicar" to act
        // on.
        ModelosDocumento::criarModelo("Recibo", "pessoa", "x");
        ModelosDocumento::Config c = ModelosDocumento::config();
        // A number of 0 means that none could be generated; neither button may then insert a row.
        c.gerarId = [](const QString&) { return qint64(0); };
        ModelosDocumento::configurar(c);
        QStringList vistos;
        // Captures a local list by reference, so it is removed below before the comparisons, which
        // may return early and leave it pointing at a list that is gone.
        Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
            vistos << p.titulo + QLatin1Char('|') + p.texto;
            return 0;
        });
        QVERIFY(abrir());
        botao("Novo")->click();
        botao("Duplicar")->click();
        Caixas::definirRespondedor({});
        QCOMPARE(vistos,
            (QStringList{
                "Modelo|Erro ao criar o modelo:\nnão foi possível gerar o número do modelo.",
                "Modelo|Erro ao duplicar o modelo:\nnão foi possível gerar o número do modelo."}));
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos"), 1);
    }

    void excluirPerguntaEApaga()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "x");
        QVERIFY(abrir());
        // "Não" must leave the row and the list untouched. The text passed as textoExclusao in
        // init() comes after a blank line in the question.
        auto nao = clicar(QMessageBox::No);
        botao("Excluir")->click();
        QVERIFY(nao->vista);
        QCOMPARE(nao->titulo, QStringLiteral("Excluir modelo"));
        QCOMPARE(nao->texto,
            QStringLiteral("Excluir o modelo \"Recibo\"?\n\nOs documentos já "
                           "emitidos com ele continuam guardados em Documentos."));
        QCOMPARE(lista()->count(), 1);

        auto sim = clicar(QMessageBox::Yes);
        botao("Excluir")->click();
        QVERIFY(sim->vista);
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos"), 0);
        QCOMPARE(lista()->count(), 0);
        // Deleting the last template brings the dialog to the same state as an empty table, with
        // no name left over from the deleted one.
        QVERIFY(!editor()->isEnabled());
        QVERIFY(!botao("Excluir")->isEnabled());
        QVERIFY(nome()->text().isEmpty());
    }

    void contextoDesconhecidoVaiParaOPrimeiro()
    {
        ModelosDocumento::criarModelo("Antigo", "sumiu", "<p>x</p>");
        QVERIFY(abrir());
        // "sumiu" is not among the configured contexts, so the first one is shown. The row itself
        // takes on "pessoa" only through the save below.
        QCOMPARE(contexto()->currentData().toString(), QStringLiteral("pessoa"));
        editar();
        digitar("y");
        botao("Salvar")->click();
        QCOMPARE(ApoioModelos::contar(
                     "SELECT COUNT(*) FROM documento_modelos WHERE contexto = 'pessoa'"),
            1);
    }

    void fecharComMudancasPergunta()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "x");
        QVERIFY(abrir());
        editar();
        nome()->selectAll();
        QTest::keyClicks(nome(), " ");
        // Salvar com nome em branco: avisa e não fecha.
        auto pergunta = clicar(QMessageBox::Save);
        // Answering "Salvar" leads to a second box about the blank name. Both are message boxes,
        // so this handler looks at the text before clicking.
        auto aviso = Modais::quandoAbrir([](QWidget* w) {
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->text().startsWith("Dê um nome"))
                m->button(QMessageBox::Ok)->click();
        });
        botao("Fechar")->click();
        QVERIFY(pergunta->vista);
        QTRY_VERIFY(aviso->vista);
        // A refused save must also cancel the closing, or the changes would be lost without the
        // user having chosen that.
        QVERIFY(m_dlg->isVisible());

        auto descartar = clicar(QMessageBox::Discard);
        // Escape must go through the same question as the "Fechar" button.
        QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        QVERIFY(descartar->vista);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(idDe("Recibo") > 0, true);
    }

    void fecharSemMudancasNaoPergunta()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "x");
        QVERIFY(abrir());
        editar();
        // Entering edit mode is not a change in itself, so the dialog closes without a question;
        // no answer is armed here.
        botao("Fechar")->click();
        QVERIFY(!m_dlg->isVisible());
    }

    void menuDeCamposPorGrupo()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Nome: </p>");
        QVERIFY(abrir());
        editar();
        QMenu* menu = m_dlg->findChild<QToolButton*>("inserirCampo")->menu();
        QVERIFY(menu);
        QStringList grupos;
        for (QAction* a : menu->actions())
            grupos << a->text();
        // Groups follow the order in which they first appear in the field list, and a later field
        // joins the existing group: Nome and Endereço share "Pessoa".
        QCOMPARE(grupos, QStringList({"Pessoa", "Documentos"}));
        QMenu* pessoa = menu->actions().at(0)->menu();
        QCOMPARE(pessoa->actions().size(), 2);
        QCOMPARE(pessoa->actions().at(0)->text(), QStringLiteral("Nome"));
        QCOMPARE(pessoa->actions().at(1)->text(), QStringLiteral("Endereço"));
        QCOMPARE(pessoa->actions().at(1)->toolTip(), QStringLiteral("{pessoa_endereco}"));

        editor()->moveCursor(QTextCursor::End);
        // Inserts the key in braces at the cursor and counts as a change, just like typed text.
        pessoa->actions().at(0)->trigger();
        QVERIFY(editor()->toPlainText().contains("Nome: {pessoa_nome}"));
        QVERIFY(botao("Salvar")->isEnabled());

        // Trocar o contexto refaz o menu na hora e marca a mudança.
        botao("Salvar")->click();
        editar();
        // A QPointer turns null when the menu is destroyed. The old menu may go only later,
        // through the event loop, which is why the last check waits.
        QPointer<QMenu> antigo = m_dlg->findChild<QToolButton*>("inserirCampo")->menu();
        contexto()->setCurrentIndex(1);
        QMenu* novo = m_dlg->findChild<QToolButton*>("inserirCampo")->menu();
        QVERIFY(novo != antigo);
        QCOMPARE(novo->actions().size(), 1);
        QCOMPARE(novo->actions().at(0)->text(), QStringLiteral("Contrato"));
        QVERIFY(botao("Salvar")->isEnabled());
        QTRY_VERIFY(antigo.isNull());
    }

    void dicaComOPrimeiroCampo()
    {
        QVERIFY(abrir());
        bool achou = false;
        for (QLabel* l : m_dlg->findChildren<QLabel*>())
            achou = achou
                || l->text().startsWith(
                    "Os campos aparecem entre chaves, como <b>{pessoa_nome}</b>.");
        QVERIFY(achou);
    }

    void negritoSegueOCaractereDoCursor()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>normal <b>forte</b></p>");
        QVERIFY(abrir());
        editar();
        // Seleção mista com o cursor no trecho normal: fica tudo em negrito.
        QTextCursor c(editor()->document());
        // "normal forte" has 12 characters and characterCount() also counts the closing paragraph
        // mark, so this is position 12, the end of the text. Dragging back to 0 leaves the cursor
        // in the normal part.
        c.setPosition(editor()->document()->characterCount() - 1);
        c.setPosition(0, QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
        QCOMPARE(editor()->currentCharFormat().fontWeight(), int(QFont::Normal));
        ferramenta("Negrito")->click();
        QTextCursor leitor(editor()->document());
        // charFormat() describes the character before the cursor, so position 2 reads a letter
        // inside "normal", which was not bold before the click.
        leitor.setPosition(2);
        QCOMPARE(leitor.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(botao("Salvar")->isEnabled());

        // Agora o cursor está em negrito: o mesmo botão tira.
        ferramenta("Negrito")->click();
        // Position 12 reads the last letter of "forte", which was bold from the start: the second
        // click must clear the original bold as well.
        leitor.setPosition(12);
        QCOMPARE(leitor.charFormat().fontWeight(), int(QFont::Normal));

        ferramenta("Centralizar")->click();
        // The mask drops the vertical alignment bits, so only the horizontal choice is compared.
        QCOMPARE(editor()->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
    }

    void logomarcaDoCadastroMedia()
    {
        ApoioModelos::criarCadastro(logoDe(1000, 500));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Texto</p>");
        QVERIFY(abrir());
        editar();
        editor()->moveCursor(QTextCursor::Start);
        // Two boxes follow one another, first the image and then its size, so both answers are
        // armed before the click.
        auto qual = clicarTexto(QStringLiteral("O logotipo da Imobiliária"));
        auto tamanho = Modais::quandoAbrir([](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            QVERIFY(d);
            QCOMPARE(d->comboBoxItems().size(), 3);
            // The medium size must be offered as the default; accepting without choosing gives the
            // widths checked below.
            QCOMPARE(d->textValue(), QStringLiteral("Média (cerca de 5 cm)"));
            d->accept();
        });
        m_dlg->findChild<QToolButton*>("inserirLogomarca")->click();
        QVERIFY(qual->vista);
        QCOMPARE(qual->texto, QStringLiteral("Qual imagem colocar no modelo?"));
        QVERIFY(tamanho->vista);
        QCOMPARE(tamanho->texto, QStringLiteral("Tamanho no documento:"));
        const auto imgs = imagens();
        QCOMPARE(imgs.size(), 1);
        // 5 cm at 96 dots per inch is about 189, and the 1000x500 logo keeps its proportions: 189
        // / 2 is 94.5, rounded to 95.
        QCOMPARE(imgs.at(0).width(), 189.0);
        QCOMPARE(imgs.at(0).height(), 95.0);
        QVERIFY(imgs.at(0).name().startsWith("data:image/jpeg;base64,"));
        // Não estava no fim do parágrafo: o texto vai para o parágrafo seguinte.
        QCOMPARE(editor()->document()->blockCount(), 2);
        QVERIFY(botao("Salvar")->isEnabled());
        botao("Salvar")->click();
        QVERIFY(html(idDe("Recibo")).contains("data:image/jpeg;base64,"));
    }

    void logomarcaCanceladaNaoMuda()
    {
        ApoioModelos::criarCadastro(logoDe(100, 100));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Texto</p>");
        QVERIFY(abrir());
        editar();
        auto qual = clicarTexto(QStringLiteral("O logotipo da Imobiliária"));
        // Gives up at the second step, the size. The image chosen in the first step must then
        // leave no trace, not even an enabled "Salvar".
        auto tamanho = Modais::escolher(QString());
        m_dlg->findChild<QToolButton*>("inserirLogomarca")->click();
        QVERIFY(tamanho->vista);
        QVERIFY(imagens().isEmpty());
        QVERIFY(!botao("Salvar")->isEnabled());

        clicarTexto(QStringLiteral("Cancelar"));
        m_dlg->findChild<QToolButton*>("inserirLogomarca")->click();
        QVERIFY(imagens().isEmpty());
    }

    void outraImagemDeArquivo()
    {
        QTemporaryDir pasta;
        QImage img(300, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        // Painted to the edges, so there is no white border to trim and the 3:1 proportion is
        // kept.
        QPainter(&img).fillRect(QRect(0, 0, 300, 100), Qt::red);
        const QString arquivo = pasta.filePath("logo.png");
        QVERIFY(img.save(arquivo));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Texto</p>");
        QVERIFY(abrir());
        editar();
        // With the cursor at the end there is no text after the image to push down, so one
        // paragraph remains, where an insertion at the start gave two.
        editor()->moveCursor(QTextCursor::End);
        // Sem logotipo no cadastro vai direto ao arquivo.
        auto arq = Modais::escolherArquivo(arquivo);
        auto tamanho = Modais::escolher(QStringLiteral("Pequena (cerca de 3 cm)"));
        m_dlg->findChild<QToolButton*>("inserirLogomarca")->click();
        QVERIFY(arq->vista);
        QCOMPARE(arq->titulo, QStringLiteral("Escolher a logomarca"));
        QVERIFY(tamanho->vista);
        const auto imgs = imagens();
        QCOMPARE(imgs.size(), 1);
        // 3 cm at 96 dots per inch is about 113, and 113 / 3 is 37.7, rounded to 38.
        QCOMPARE(imgs.at(0).width(), 113.0);
        QCOMPARE(imgs.at(0).height(), 38.0);
        QCOMPARE(editor()->document()->blockCount(), 1);
    }

    void cabecalhoComLogoQuadrado()
    {
        ApoioModelos::criarCadastro(logoDe(200, 200));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo do recibo</p>");
        QVERIFY(abrir());
        editar();
        QMenu* menu = m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu();
        QStringList textos;
        for (QAction* a : menu->actions())
            textos << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The options appear in configuration order, followed by a separator and the removal
        // action. Other tests rely on this when they trigger the last action.
        QCOMPARE(textos,
            QStringList(
                {"Logotipo + meus dados", "Demorado", "Sem dados", "-", "Remover cabeçalho"}));
        menu->actions().at(0)->trigger();
        QCOMPARE(tabelas().size(), 1);
        QTextTable* t = tabelas().first();
        QCOMPARE(t->rows(), 2);
        QCOMPARE(t->columns(), 2);
        const auto imgs = imagens();
        QCOMPARE(imgs.size(), 1);
        // A square logo is held by the height, 58, well inside the width allowed for wide logos.
        QCOMPARE(imgs.at(0).width(), 58.0);
        QCOMPARE(imgs.at(0).height(), 58.0);
        QVERIFY(editor()->toHtml().contains("width=\"70\""));
        QVERIFY(editor()->toPlainText().contains("Imobiliária Exemplo"));
        QVERIFY(editor()->toPlainText().contains("Corpo do recibo"));
        QVERIFY(botao("Salvar")->isEnabled());

        // De novo: continua um só cabeçalho, e o corpo fica.
        menu->actions().at(0)->trigger();
        QCOMPARE(tabelas().size(), 1);
        QCOMPARE(imagens().size(), 1);
        // The second insertion must replace the first header only: the body is neither repeated
        // nor removed, and the header lines appear once.
        QCOMPARE(editor()->toPlainText().count("Corpo do recibo"), 1);
        QCOMPARE(editor()->toPlainText().count("CRECI 123"), 1);

        // Gravado e aberto de novo, ainda se reconhece e sai.
        botao("Salvar")->click();
        lista()->setCurrentRow(0);
        // A new dialog has only the stored html to go by, so the header must be recognised from
        // its shape. `menu` died with the old dialog, hence the new lookup below.
        m_dlg.reset();
        QVERIFY(abrir());
        editar();
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().last()->trigger();
        QVERIFY(tabelas().isEmpty());
        QVERIFY(imagens().isEmpty());
        QVERIFY(editor()->toPlainText().trimmed().startsWith("Corpo do recibo"));
    }

    void cabecalhoComLogoLargo()
    {
        ApoioModelos::criarCadastro(logoDe(500, 100));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo</p>");
        QVERIFY(abrir());
        editar();
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().at(0)->trigger();
        const auto imgs = imagens();
        QCOMPARE(imgs.size(), 1);
        // A wide logo is held by the width: at a height of 58 the 500x100 image would be 290 wide,
        // so it is cut to 220 and the height becomes 44.
        QCOMPARE(imgs.at(0).width(), 220.0);
        QCOMPARE(imgs.at(0).height(), 44.0);
    }

    void cabecalhoSemLogoAvisa()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo</p>");
        QVERIFY(abrir());
        editar();
        // With no logo stored the header is still inserted, in a single column, and the box says
        // how to get the logo.
        auto info = clicar(QMessageBox::Ok);
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().at(0)->trigger();
        QVERIFY(info->vista);
        QCOMPARE(info->titulo, QStringLiteral("Cabeçalho"));
        QCOMPARE(info->texto,
            QStringLiteral("Cabeçalho inserido sem logotipo.\nPara ter o "
                           "logotipo, escolha a imagem no seu cadastro (aba "
                           "Dados)."));
        QCOMPARE(tabelas().size(), 1);
        QCOMPARE(tabelas().first()->columns(), 1);
        QVERIFY(imagens().isEmpty());

        // Option 2 answers with no lines: nothing is inserted and the header already there stays,
        // so the number of tables does not change.
        auto vazio = clicar(QMessageBox::Ok);
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().at(2)->trigger();
        QVERIFY(vazio->vista);
        QCOMPARE(vazio->texto,
            QStringLiteral("Não há dados para o cabeçalho (preencha o seu cadastro)."));
        QCOMPARE(tabelas().size(), 1);
    }

    void leituraQueFalha_data()
    {
        QTest::addColumn<bool>("depoisDeAbrir"); // a lista leu; falha o modelo escolhido
        QTest::newRow("a lista") << false;
        QTest::newRow("o modelo escolhido") << true;
    }

    // Uma leitura que falha não deixa o editor vazio como se fosse o modelo: a
    // lista ou o editor diz o que não leu, e nada fica para editar ou copiar.
    void leituraQueFalha()
    {
        QFETCH(bool, depoisDeAbrir);
        ModelosDocumento::criarModelo("Contrato", "contrato", "<p>Contrato</p>");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Recibo</p>");
        // A tabela que falta é criada de novo ao abrir: falha a coluna.
        const char* fora = "ALTER TABLE documento_modelos RENAME COLUMN html TO html_fora";
        // The column disappears either before the list is read or after it. The first case must
        // fail in the list, the second only when a template is selected.
        if (!depoisDeAbrir) {
            QVERIFY(Apoio::sql(fora));
            QVERIFY(abrir());
            QCOMPARE(textosDaLista(), QStringList({"Não foi possível ler os modelos."}));
        } else {
            QVERIFY(abrir());
            QCOMPARE(nome()->text(), QStringLiteral("Contrato"));
            QVERIFY(Apoio::sql(fora));
            // The list is sorted by name, so row 0 is "Contrato", already shown, and row 1 is
            // "Recibo", which has to be read now. Its entry stays correct because the list was
            // read earlier.
            lista()->setCurrentRow(1);
            QCOMPARE(lista()->currentItem()->text(), QStringLiteral("Recibo  —  Pessoa"));
            const QString dito = editor()->toPlainText();
            // The message must carry the database's own error, recognised here by the name of the
            // column it could not find.
            QVERIFY2(dito.startsWith(QStringLiteral("Não foi possível abrir o modelo: "))
                    && dito.contains(QStringLiteral("html")),
                qPrintable(dito));
        }
        // Holds for both cases: no name may remain from the template shown before, or it would
        // look as if that one were still open.
        QVERIFY(nome()->text().isEmpty());
        for (const char* t : {"Duplicar", "Excluir", "Editar", "Salvar"})
            QVERIFY2(!botao(t)->isEnabled(), t);
    }

    // Os dados do cabeçalho que não leem não viram "preencha o seu cadastro".
    void cabecalhoQueNaoLe()
    {
        ModelosDocumento::Config c = ModelosDocumento::config();
        c.cabecalhos.append({QStringLiteral("Não lido"),
            [](QWidget*, const ModelosDocumento::OpcaoCabecalho::Pronto& pronto) {
                // No lines with `false` means that reading failed; option 2 in init() gives no
                // lines with `true`, which means there is no data. The two must produce different
                // messages.
                pronto({}, false);
            }});
        ModelosDocumento::configurar(c);
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo</p>");
        QVERIFY(abrir());
        editar();
        // Comparing the whole html also catches small changes, such as an extra empty paragraph.
        const QString antes = editor()->toHtml();
        auto aviso = clicar(QMessageBox::Ok);
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().at(3)->trigger();
        QVERIFY(aviso->vista);
        QCOMPARE(aviso->titulo, QStringLiteral("Cabeçalho"));
        QCOMPARE(aviso->texto,
            QStringLiteral("Não foi possível ler os dados do cabeçalho. Nada foi inserido."));
        QCOMPARE(editor()->toHtml(), antes);
    }

    void logotipoQueNaoLe_data()
    {
        QTest::addColumn<bool>("cabecalho"); // senão a logomarca sozinha
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("logomarca") << false << "Logomarca"
                                   << "Não foi possível ler o logotipo do escritório. Tente de "
                                      "novo.";
        QTest::newRow("cabeçalho") << true << "Cabeçalho"
                                   << "Não foi possível ler o logotipo do escritório. O cabeçalho "
                                      "não foi inserido; tente de novo.";
    }

    // O logotipo que não se lê não vira "sem logotipo": nem a logomarca vai
    // direto a um arquivo, nem o cabeçalho sai sem ela.
    void logotipoQueNaoLe()
    {
        QFETCH(bool, cabecalho);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        ApoioModelos::criarCadastro(logoDe(200, 200));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo</p>");
        QVERIFY(abrir());
        editar();
        // Removed after the dialog has opened and the template is loaded, so the only read that
        // fails is that of the logo.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        const QString antes = editor()->toHtml();
        // Armed only to show that it is not used: a file dialog here would mean that the failed
        // read was taken for "no logo".
        auto arquivo = Modais::escolherArquivo(QString());
        auto aviso = clicar(QMessageBox::Ok);
        if (cabecalho)
            m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().at(0)->trigger();
        else
            m_dlg->findChild<QToolButton*>("inserirLogomarca")->click();
        QVERIFY(aviso->vista);
        QCOMPARE(aviso->titulo, titulo);
        QCOMPARE(aviso->texto, texto);
        QVERIFY(!arquivo->vista);
        QCOMPARE(editor()->toHtml(), antes);
    }

    void removerCabecalho_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("tinha");
        QTest::addColumn<QString>("fica");
        // A rule counts as the end of a header only when nothing but blank lines comes before it;
        // here real text does.
        QTest::newRow("começa com texto") << "<p>Texto</p><hr><p>Mais</p>" << false << "Texto";
        QTest::newRow("linhas em branco e régua")
            << "<p> </p><p></p><hr><p>Corpo</p>" << true << "Corpo";
        // The header the editor inserts has two rows. A table of three rows is taken as content
        // and must survive.
        QTest::newRow("tabela grande não é cabeçalho")
            << "<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table><p>Corpo</"
               "p>"
            << false << "a";
    }
    void removerCabecalho()
    {
        QFETCH(QString, html);
        QFETCH(bool, tinha);
        QFETCH(QString, fica);
        ModelosDocumento::criarModelo("Recibo", "pessoa", html);
        QVERIFY(abrir());
        editar();
        auto info = clicar(QMessageBox::Ok);
        m_dlg->findChild<QToolButton*>("inserirCabecalho")->menu()->actions().last()->trigger();
        // Lets pending events run before `vista` is read, so that a box opened late would still be
        // noticed.
        QVERIFY(Apoio::esvaziarFila());
        // The notice appears only when there was nothing to remove, and in that case the template
        // must not count as changed either.
        QCOMPARE(info->vista, !tinha);
        if (!tinha)
            QCOMPARE(info->texto, QStringLiteral("Este modelo não tem cabeçalho no começo."));
        QVERIFY2(editor()->toPlainText().trimmed().startsWith(fica),
            qPrintable(editor()->toPlainText()));
        QCOMPARE(botao("Salvar")->isEnabled(), tinha);
        if (tinha) {
            QCOMPARE(editor()->document()->blockCount(), 1);
            // Qt keeps a horizontal rule as a property of a paragraph, so removing the text is not
            // enough: the paragraph left over could still draw the line.
            QVERIFY(!editor()->document()->begin().blockFormat().hasProperty(
                QTextFormat::BlockTrailingHorizontalRulerWidth));
        }
    }

    void cabecalhoDemoradoEFechado()
    {
        ApoioModelos::criarCadastro(logoDe(100, 100));
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>Corpo</p>");
        QVERIFY(abrir());
        editar();
        auto* botaoCab = m_dlg->findChild<QToolButton*>("inserirCabecalho");
        botaoCab->menu()->actions().at(1)->trigger();
        QVERIFY(m_prontoLento);
        // The button stays off while an answer is awaited, so a second request cannot start and
        // insert another header.
        QVERIFY(!botaoCab->isEnabled());
        // Salvar e voltar a editar não religa o botão enquanto se espera.
        digitar("x");
        botao("Salvar")->click();
        // Going back to edit mode enables the toolbar again, so the pending request must be
        // remembered separately from that state.
        editar();
        QVERIFY(ferramenta("Negrito")->isEnabled());
        QVERIFY(!botaoCab->isEnabled());

        // A resposta chega depois: aplica e religa.
        m_prontoLento({QStringLiteral("Linha 1")}, true);
        QVERIFY(botaoCab->isEnabled());
        // The late answer applies to the text as it is now, including what was typed and saved
        // while waiting.
        QCOMPARE(tabelas().size(), 1);
        botao("Salvar")->click();
        const QString gravado = html(idDe("Recibo"));
        QVERIFY(gravado.contains("Linha 1"));

        // Pedido de novo e o editor fecha antes da resposta: nada acontece.
        editar();
        // Cleared so that the check after the trigger proves that a new callback arrived and not
        // the one already used.
        m_prontoLento = {};
        botaoCab->menu()->actions().at(1)->trigger();
        QVERIFY(m_prontoLento);
        botao("Fechar")->click();
        QVERIFY(!m_dlg->isVisible());
        // The dialog is closed but the object still exists, so the answer must be dropped because
        // of the closing.
        m_prontoLento({QStringLiteral("Tarde demais")}, true);
        QVERIFY(!editor()->toPlainText().contains("Tarde demais"));
        // Now the object itself is gone. The callback held by the test must notice this and touch
        // neither the dialog nor the stored template.
        m_dlg.reset();
        m_prontoLento({QStringLiteral("Mais tarde ainda")}, true);
        QCOMPARE(html(idDe("Recibo")), gravado);
    }
};

// Windows, focus and key events are used throughout, so this needs the full application that
// QTEST_MAIN creates.
QTEST_MAIN(TstModelosEditor)
#include "tst_modelos_editor.moc"
