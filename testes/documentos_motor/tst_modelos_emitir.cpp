/*
 * Drives EmitirDocumentoDialog as a user would, by clicking buttons found by their text and
 * answering the modal windows that open, then checks the preview, the status label and the PDFs
 * produced. init() gives each test a fresh database and a ModelosDocumento configuration whose
 * callbacks read and write the fixture's fields, so a test steers the application side by changing
 * a flag or a value. Tests first create their templates and set their values, then call abrir(),
 * which shows the dialog for record 42. Because a modal window blocks the click that opens it, its
 * answer is armed before that click. PDFs handed over for keeping land in m_guardados, and paths
 * sent to be opened land in m_abertos.
 */
#include "Apoio.h"
#include "BaseModelos.h"
#include "EmitirDocumentoDialog.h"
#include "LerPdf.h"
#include "Modais.h"
#include "ModelosDocumentoDialog.h"
#include "OkExigido.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using Modais::clicar;

// Emissão de um documento: prévia preenchida, gerar, guardar, abrir, salvar
// cópia e a ida ao editor de modelos.
class TstModelosEmitir : public QObject
{
    Q_OBJECT

    struct Guardado
    {
        QString nome;
        QByteArray pdf;
    };

    std::unique_ptr<ApoioModelos::Banco> m_banco;
    // Answer given by the abrirArquivo callback. init() does not restore it, so a test that turns
    // it off puts it back itself.
    bool m_abreArquivo = true;
    // Owned here rather than deleted on closing, so result() and the widgets can still be read
    // after the dialog closes.
    std::unique_ptr<EmitirDocumentoDialog> m_dlg;
    QList<Guardado> m_guardados;
    // Makes the guardar callback refuse the PDF with "disco cheio" instead of storing it.
    bool m_guardarFalha = false;
    bool m_podeEditar = true;
    // When false, the valores callback reports failure through its ok argument, which is different
    // from succeeding with no values.
    bool m_valoresLidos = true;
    QStringList m_abertos;
    ModelosDocumento::Valores m_valores;
    // One directory for the whole run: files written by one test are still there in the next.
    QTemporaryDir m_tmp;

    // Replaces any dialog left from an earlier call and returns null if the window is never
    // exposed, hence the QVERIFY around each call. The record id is fixed at 42, the only one the
    // valores callback has data for.
    EmitirDocumentoDialog* abrir(const QString& contexto = QStringLiteral("pessoa"),
        const QString& titulo = QStringLiteral("Ana Souza"), bool comGuardar = true)
    {
        // Stays empty when comGuardar is false, which is how the dialog is opened without anywhere
        // to hand the PDF over.
        EmitirDocumentoDialog::Guardar guardar;
        if (comGuardar) {
            guardar = [this](const QString& nome, const QByteArray& pdf, QString* erro) {
                if (m_guardarFalha) {
                    *erro = QStringLiteral("disco cheio");
                    return false;
                }
                m_guardados.append({nome, pdf});
                return true;
            };
        }
        m_dlg = std::make_unique<EmitirDocumentoDialog>(
            contexto, 42, titulo, guardar, QStringLiteral("em Documentos"));
        m_dlg->show();
        if (!QTest::qWaitForWindowExposed(m_dlg.get()))
            return nullptr;
        return m_dlg.get();
    }

    QPushButton* botao(const QString& texto) { return Modais::botao(m_dlg.get(), texto); }
    // These lookups depend on the object names set in the dialog. If one is renamed, findChild
    // returns null and the test crashes on the first use.
    QComboBox* modelos() { return m_dlg->findChild<QComboBox*>("escolhaModelo"); }
    QTextEdit* previa() { return m_dlg->findChild<QTextEdit*>("previa"); }
    QLabel* status() { return m_dlg->findChild<QLabel*>("status"); }

    // Lets a test check the wording inside a PDF instead of comparing its raw bytes.
    QString textoDoPdf(const QByteArray& pdf) { return LerPdf::ler(m_tmp.path(), pdf).texto; }

    // Same day format that ends the generated file names, for example "Recibo - Ana Souza -
    // 05-03-2026.pdf".
    static QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")); }

private slots:
    void init()
    {
        m_banco = std::make_unique<ApoioModelos::Banco>();
        QVERIFY(m_banco->aberto());
        m_guardados.clear();
        m_guardarFalha = false;
        m_podeEditar = true;
        m_valoresLidos = true;
        m_abertos.clear();
        // There is no "valor" key here on purpose: a template using {valor} shows [preencher] and
        // makes Gerar PDF ask first. Tests that want to generate without a question insert it
        // themselves.
        m_valores = {{"pessoa_nome", "Ana Souza"}, {"pessoa_cpf", "123.456.789-09"}};
        ModelosDocumento::Config c;
        c.nomeAplicacao = QStringLiteral("Vindara");
        c.contextos = {QStringLiteral("pessoa"), QStringLiteral("contrato")};
        c.rotulo = [](const QString& k) {
            return k == "pessoa" ? QStringLiteral("Pessoa") : QStringLiteral("Contrato");
        };
        // Captures the fixture, not a copy of the values, so changes a test makes after init() are
        // still seen when the dialog asks.
        c.valores = [this](const QString& contexto, qint64 id, bool* ok) {
            *ok = m_valoresLidos;
            if (!m_valoresLidos)
                return ModelosDocumento::Valores{};
            // Any other context or id succeeds with an empty set, as a record with nothing filled
            // in would.
            return contexto == "pessoa" && id == 42 ? m_valores : ModelosDocumento::Valores{};
        };
        c.podeEditarModelos = [this] { return m_podeEditar; };
        // Only records the path, so no external program is started; the returned flag stands for
        // whether one accepted the file.
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return m_abreArquivo;
        };
        ModelosDocumento::configurar(c);
        // On Unix, Qt takes its temporary path from TMPDIR, so temporary files go inside m_tmp and
        // not into the system's shared directory.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void cleanup()
    {
        // The order matters: pending window answers go first so they cannot act on a later test,
        // then the dialog, and only then the database behind it.
        Modais::cancelarTodos();
        m_dlg.reset();
        m_banco.reset();
        qunsetenv("TMPDIR");
    }

    void semModeloDoContexto()
    {
        // The template belongs to another context, so the empty list below shows that the dialog
        // filters by context and not that the table is empty.
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>x</p>");
        QVERIFY(abrir(QStringLiteral("contrato"), QStringLiteral("Contrato 7")));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Emitir documento — Contrato 7"));
        QCOMPARE(modelos()->count(), 0);
        QCOMPARE(previa()->toPlainText(),
            QStringLiteral("Nenhum modelo de documento de contrato. Use \"Editar "
                           "modelos...\" para criar um."));
        QVERIFY(!botao("Gerar PDF")->isEnabled());
        QVERIFY(!botao("Abrir PDF")->isEnabled());
        QVERIFY(!botao("Salvar cópia...")->isEnabled());
        QCOMPARE(
            botao("Gerar PDF")->toolTip(), QStringLiteral("Gera o PDF e guarda em Documentos"));
    }

    // Sem os modelos lidos, a prévia não diz "nenhum modelo".
    void leituraQueFalha()
    {
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>x</p>");
        // A tabela que falta é criada de novo ao abrir: falha a coluna.
        QVERIFY(Apoio::sql("ALTER TABLE documento_modelos RENAME COLUMN html TO html_fora"));
        QVERIFY(abrir(QStringLiteral("pessoa"), QStringLiteral("Ana")));
        QCOMPARE(modelos()->count(), 0);
        QCOMPARE(previa()->toPlainText(),
            QStringLiteral("Não foi possível ler os modelos de documento de pessoa."));
        QVERIFY(!botao("Gerar PDF")->isEnabled());
    }

    // Sem os valores do registro, a prévia não mostra o modelo com os campos
    // em branco e não há o que gerar.
    void valoresQueNaoLeem()
    {
        m_valoresLidos = false;
        ModelosDocumento::criarModelo("Declaração", "pessoa", "<p>Declaro que {pessoa_nome}.</p>");
        QVERIFY(abrir());
        // The template is still listed: reading templates and reading the record's values fail
        // independently, and only the second one fails here.
        QCOMPARE(modelos()->count(), 1);
        QCOMPARE(previa()->toPlainText(),
            QStringLiteral("Não foi possível ler os dados do documento. Nada foi preenchido; "
                           "tente de novo."));
        QVERIFY(!botao("Gerar PDF")->isEnabled());
    }

    void abreNoDocumentoDoRegistro()
    {
        ModelosDocumento::criarModelo("Comunicado de reajuste", "contrato", "<p>Reajuste</p>");
        ModelosDocumento::criarModelo("Contrato de locação", "contrato", "<p>Contrato</p>");
        ModelosDocumento::criarModelo("Aditivo", "contrato", "<p>Aditivo</p>");
        QVERIFY(abrir(QStringLiteral("contrato"), QStringLiteral("Contrato nº 7")));
        // The expected choice is neither the first created ("Comunicado de reajuste") nor the
        // first alphabetically ("Aditivo"), so opening on a plain first item would fail here.
        QCOMPARE(modelos()->currentText(), QStringLiteral("Contrato de locação"));
    }

    void previaPreenchidaEEscapada()
    {
        // If the value went into the HTML unescaped, <A> would be read as a tag and vanish from
        // the plain text. The test expects "Rua <A> & Cia" back intact.
        m_valores.insert("pessoa_endereco", "Rua <A> & Cia");
        ModelosDocumento::criarModelo("Declaração", "pessoa",
            "<p>Declaro que {pessoa_nome}, CPF {pessoa_cpf}, mora em "
            "{pessoa_endereco}.</p>");
        QVERIFY(abrir());
        QCOMPARE(previa()->toPlainText(),
            QStringLiteral("Declaro que Ana Souza, CPF 123.456.789-09, mora em Rua <A> & "
                           "Cia."));
        QVERIFY(botao("Gerar PDF")->isEnabled());
    }

    void modeloAninhadoDemaisRecusadoNaPrevia()
    {
        // The tags are never closed, so each table opens inside the cell of the previous one, 40
        // levels deep.
        ModelosDocumento::criarModelo("Hostil", "pessoa",
            QStringLiteral("<table><tr><td>").repeated(40) + QStringLiteral("{pessoa_nome}"));
        QVERIFY(abrir());
        QVERIFY(previa()->toPlainText().startsWith(
            QStringLiteral("O modelo tem tabelas umas dentro das outras demais")));
        QVERIFY(!botao("Gerar PDF")->isEnabled());
    }

    void gerarPerguntaQuandoFaltaInformacao()
    {
        ModelosDocumento::criarModelo(
            "Recibo", "pessoa", "<p>Recebi de {pessoa_nome} o valor de {valor}.</p>");
        QVERIFY(abrir());
        // {valor} has no value, so the preview carries the [preencher] marker in its place.
        QVERIFY(previa()->toPlainText().contains("o valor de [preencher]."));

        // O Enter fica no Não.
        auto nao = Modais::quandoAbrir([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        botao("Gerar PDF")->click();
        QVERIFY(nao->vista);
        QCOMPARE(nao->titulo, QStringLiteral("Campos em branco"));
        QCOMPARE(nao->texto,
            QStringLiteral("Ainda há informações a preencher ([preencher]) no "
                           "documento.\n\nGerar assim mesmo?"));
        // Answering No must leave no trace: nothing stored, nothing to open, and a status line
        // saying how to go on.
        QVERIFY(m_guardados.isEmpty());
        QVERIFY(!botao("Abrir PDF")->isEnabled());
        QCOMPARE(status()->text(),
            QStringLiteral(
                "Nada foi gerado. Complete o que falta ([preencher]) na prévia e gere de novo."));

        // Second pass with the same preview: answering Yes generates it with the marker still in
        // the text.
        auto sim = clicar(QMessageBox::Yes);
        botao("Gerar PDF")->click();
        QVERIFY(sim->vista);
        QCOMPARE(m_guardados.size(), 1);
        // The name joins template, title and date with " - ".
        QCOMPARE(m_guardados.at(0).nome, QStringLiteral("Recibo - Ana Souza - %1.pdf").arg(hoje()));
        QVERIFY(textoDoPdf(m_guardados.at(0).pdf).contains("o valor de [preencher]"));
        QVERIFY(botao("Abrir PDF")->isEnabled());
        QVERIFY(botao("Salvar cópia...")->isEnabled());
        QCOMPARE(status()->text(),
            QStringLiteral("✅ PDF gerado e guardado em Documentos: Recibo - "
                           "Ana Souza - %1.pdf")
                .arg(hoje()));
    }

    void textoCorrigidoNaPreviaVaiParaOPdf()
    {
        const QString modelo = QStringLiteral("<p>Recebi de {pessoa_nome} o valor de {valor}.</p>");
        ModelosDocumento::criarModelo("Recibo", "pessoa", modelo);
        QVERIFY(abrir());
        // Completa o que faltava: gera sem perguntar.
        QTextDocument* doc = previa()->document();
        // find() returns a cursor with the match selected, so insertText() below replaces the
        // marker instead of adding text beside it.
        QTextCursor achado = doc->find(QStringLiteral("[preencher]"));
        QVERIFY(!achado.isNull());
        achado.insertText(QStringLiteral("R$ 1.500,00 (mil e quinhentos reais)"));
        // Expects no window at all. Should one appear, it is closed so that the click cannot
        // block, and vista gives it away below.
        auto nenhuma = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 1500);
        botao("Gerar PDF")->click();
        QCOMPARE(m_guardados.size(), 1);
        QVERIFY(textoDoPdf(m_guardados.at(0).pdf).contains("mil e quinhentos reais"));
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(!nenhuma->vista);
        // O modelo guardado não muda.
        QCOMPARE(ModelosDocumento::listar("pessoa", OkExigido()).at(0).html, modelo);

        // Gerar de novo guarda outro documento.
        botao("Gerar PDF")->click();
        QCOMPARE(m_guardados.size(), 2);
    }

    void tituloComBarraEDoisPontos()
    {
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir(QStringLiteral("pessoa"), QStringLiteral("Contrato 12/2026: Ana")));
        botao("Gerar PDF")->click();
        QCOMPARE(m_guardados.size(), 1);
        // The slash and the colon, not usable in file names everywhere, are dropped and not
        // replaced: "12/2026: Ana" becomes "122026 Ana".
        QCOMPARE(m_guardados.at(0).nome,
            QStringLiteral("Recibo - Contrato 122026 Ana - %1.pdf").arg(hoje()));
    }

    void guardarQueFalhaNaoFicaComOPdf()
    {
        // With {valor} filled in there is no question about blank fields, so the only window
        // expected is the storing error.
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir());
        m_guardarFalha = true;
        auto erro = clicar(QMessageBox::Ok);
        botao("Gerar PDF")->click();
        QVERIFY(erro->vista);
        QCOMPARE(erro->titulo, QStringLiteral("Documento"));
        QCOMPARE(erro->texto,
            QStringLiteral("O PDF foi gerado, mas não foi possível guardar:\ndisco cheio"));
        // A PDF that could not be stored does not count as generated, so there is nothing to open
        // or copy.
        QVERIFY(!botao("Abrir PDF")->isEnabled());
        QVERIFY(!botao("Salvar cópia...")->isEnabled());
        QVERIFY(status()->text().isEmpty());

        // Depois de uma geração guardada, uma falha não tira o PDF anterior.
        m_guardarFalha = false;
        botao("Gerar PDF")->click();
        QVERIFY(botao("Abrir PDF")->isEnabled());
        // Kept to prove that the failure below leaves the earlier success message as it was.
        const QString antes = status()->text();
        m_guardarFalha = true;
        clicar(QMessageBox::Ok);
        botao("Gerar PDF")->click();
        QVERIFY(botao("Abrir PDF")->isEnabled());
        QCOMPARE(status()->text(), antes);
    }

    void abrirPdfPelaPastaParticular()
    {
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir());
        botao("Gerar PDF")->click();
        botao("Abrir PDF")->click();
        QCOMPARE(m_abertos.size(), 1);
        QFile f(m_abertos.at(0));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The opened file must be byte for byte the stored PDF, under the same name.
        QCOMPARE(f.readAll(), m_guardados.at(0).pdf);
        QCOMPARE(QFileInfo(f).fileName(), m_guardados.at(0).nome);

        // Um link plantado no lugar do arquivo: recusa e avisa.
        QVERIFY(f.remove());
        // The link points to fora.pdf, which does not exist. Writing through it would create that
        // file, so its absence below shows that the link was not followed.
        QVERIFY(QFile::link(m_tmp.filePath("fora.pdf"), m_abertos.at(0)));
        auto aviso = clicar(QMessageBox::Ok);
        botao("Abrir PDF")->click();
        QVERIFY(aviso->vista);
        QVERIFY(aviso->texto.startsWith(QStringLiteral("Não foi possível abrir o PDF:\n")));
        QVERIFY(!QFile::exists(m_tmp.filePath("fora.pdf")));
        // Still 1: the second attempt stopped before reaching the abrirArquivo callback.
        QCOMPARE(m_abertos.size(), 1);
    }

    void semProgramaDizOndeFicou()
    {
        m_abreArquivo = false;
        m_valores.insert("valor", "10");
        // Outro nome: o teste de abrir deixa um link no lugar do arquivo do "Recibo".
        ModelosDocumento::criarModelo("Aviso", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir());
        botao("Gerar PDF")->click();
        QString texto;
        QStringList botoes;
        // The text and buttons are copied out while the box is open, since they cannot be read
        // after OK closes it. Capturing by reference works because the callback runs during the
        // click below, with this function still active.
        const auto caixa = Modais::quandoAbrir([&](QWidget* w) {
            texto = static_cast<QMessageBox*>(w)->text();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                botoes << b->text();
            Modais::botao(w, "OK")->click();
        });
        botao("Abrir PDF")->click();
        QVERIFY(caixa->vista);
        m_abreArquivo = true;
        QCOMPARE(m_abertos.size(), 1);
        // A caixa diz por que não abriu e onde o arquivo ficou, com o botão da pasta.
        QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível abrir o PDF:\nNenhum programa "
                                                 "deste computador abriu o arquivo")),
            qPrintable(texto));
        QVERIFY2(texto.endsWith(QStringLiteral("O arquivo está em: ")
                     + QDir::toNativeSeparators(m_abertos.at(0))),
            qPrintable(texto));
        QVERIFY(botoes.contains(QStringLiteral("Abrir a pasta")));
        // A program failing to open the file does not remove it, so the path shown in the box
        // remains valid.
        QVERIFY(QFile::exists(m_abertos.at(0)));
    }

    void salvarCopia()
    {
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir());
        botao("Gerar PDF")->click();
        const QString destino = m_tmp.filePath(QStringLiteral("copia.pdf"));
        auto arquivo = Modais::escolherArquivo(destino);
        botao("Salvar cópia...")->click();
        QVERIFY(arquivo->vista);
        QCOMPARE(arquivo->titulo, QStringLiteral("Salvar cópia do PDF"));
        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_guardados.at(0).pdf);
        QCOMPARE(status()->text(), QStringLiteral("✅ Cópia salva em: ") + destino);

        // Cancelado: nada muda.
        auto cancelado = Modais::escolherArquivo(QString());
        botao("Salvar cópia...")->click();
        QVERIFY(cancelado->vista);
        QCOMPARE(status()->text(), QStringLiteral("✅ Cópia salva em: ") + destino);

        // Pasta que não existe: erro claro.
        auto falha = clicar(QMessageBox::Ok);
        auto ruim = Modais::quandoAbrir([this](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            // "fileNameEdit" is the name field of Qt's own file dialog; a native system dialog has
            // no such child.
            d->findChild<QLineEdit*>("fileNameEdit")
                ->setText(m_tmp.filePath(QStringLiteral("nao/existe/x.pdf")));
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(d)->accept();
        });
        Q_UNUSED(ruim);
        botao("Salvar cópia...")->click();
        // Keeps processing events until the error box has been seen, instead of requiring it right
        // after the click.
        QTRY_VERIFY(falha->vista);
        QVERIFY(falha->texto.startsWith(QStringLiteral("Não foi possível salvar o arquivo:\n")));
    }

    void trocarDeModeloEsqueceOPdf()
    {
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("A", "pessoa", "<p>modelo A {valor}</p>");
        ModelosDocumento::criarModelo("B", "pessoa", "<p>modelo B {valor}</p>");
        QVERIFY(abrir());
        QCOMPARE(modelos()->currentText(), QStringLiteral("A"));
        botao("Gerar PDF")->click();
        QVERIFY(botao("Abrir PDF")->isEnabled());
        // Index 1 is B. The PDF in memory came from A, so keeping it would let the user open a
        // document that no longer matches the preview.
        modelos()->setCurrentIndex(1);
        QVERIFY(previa()->toPlainText().contains("modelo B 10"));
        QVERIFY(!botao("Abrir PDF")->isEnabled());
        QVERIFY(status()->text().isEmpty());
    }

    void editarModelosSemPermissao()
    {
        m_podeEditar = false;
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>x</p>");
        QVERIFY(abrir());
        QVERIFY(!botao("Editar modelos...")->isEnabled());
        auto nenhuma = Modais::quandoAbrir([](QWidget* w) { w->close(); }, m_dlg.get(), 500);
        // click() on a disabled button does nothing, so neither the editor nor any other window
        // should appear.
        botao("Editar modelos...")->click();
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(!nenhuma->vista);
    }

    void editarModelosMantemOEscolhido()
    {
        ModelosDocumento::criarModelo("A", "pessoa", "<p>modelo A</p>");
        ModelosDocumento::criarModelo("B", "pessoa", "<p>modelo B</p>");
        ModelosDocumento::criarModelo("C", "pessoa", "<p>modelo C</p>");
        QVERIFY(abrir());
        QVERIFY(botao("Editar modelos...")->isEnabled());
        // Chooses B, not the first item, so that a list reloaded from scratch would be noticed by
        // falling back to A.
        modelos()->setCurrentIndex(1);

        // No editor: só fecha. O B continua escolhido.
        auto editor = Modais::quandoAbrir(
            [](QWidget* w) {
                QVERIFY(qobject_cast<ModelosDocumentoDialog*>(w));
                static_cast<QDialog*>(w)->reject();
            },
            m_dlg.get());
        botao("Editar modelos...")->click();
        QVERIFY(editor->vista);
        QCOMPARE(editor->titulo, QStringLiteral("Modelos de documentos"));
        QCOMPARE(modelos()->currentText(), QStringLiteral("B"));
        QVERIFY(previa()->toPlainText().contains("modelo B"));

        // Agora exclui o B no editor: volta ao primeiro e refaz a prévia.
        editor = Modais::quandoAbrir(
            [](QWidget* w) {
                auto* lista = w->findChild<QListWidget*>("listaModelos");
                // Row 1 is B, the template currently chosen in the dialog underneath.
                lista->setCurrentRow(1);
                QPushButton* excluir = Modais::botao(w, QStringLiteral("Excluir"));
                // Armed inside the callback because the confirmation opens on top of the editor,
                // and before the click that brings it up.
                clicar(QMessageBox::Yes, w);
                excluir->click();
                static_cast<QDialog*>(w)->reject();
            },
            m_dlg.get());
        botao("Editar modelos...")->click();
        QVERIFY(editor->vista);
        // A and C remain; with B gone the choice cannot be kept and goes back to A.
        QCOMPARE(modelos()->count(), 2);
        QCOMPARE(modelos()->currentText(), QStringLiteral("A"));
        QVERIFY(previa()->toPlainText().contains("modelo A"));
    }

    void fecharAceitaEscRejeita()
    {
        // No template exists in this test, so closing also works with an empty list.
        QVERIFY(abrir());
        botao("Fechar")->click();
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QVERIFY(abrir());
        QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    }

    void semGuardarAindaGuardaOUltimo()
    {
        m_valores.insert("valor", "10");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "<p>{pessoa_nome} {valor}</p>");
        QVERIFY(abrir(QStringLiteral("pessoa"), QStringLiteral("Ana"), false));
        botao("Gerar PDF")->click();
        // With no callback nothing reaches m_guardados, yet the dialog keeps the last PDF itself
        // and can still open it.
        QVERIFY(botao("Abrir PDF")->isEnabled());
    }
};

// Runs the private slots in the order they are declared, with init() and cleanup() around each
// one. The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstModelosEmitir)
#include "tst_modelos_emitir.moc"
