/*
 * Lets the user choose a template, see it filled with a record's values, adjust that text and turn
 * it into a PDF that the caller's function stores. Choosing a template refills the preview,
 * forgets the last PDF and disables opening and copying until gerar succeeds again. gerar takes
 * its HTML from the editor, so hand edits reach the PDF but never the stored template. abrir and
 * salvarCopia use the bytes and the name that gerar kept in memory.
 */
#include "EmitirDocumentoDialog.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "ModelosDocumento.h"
#include "ModelosDocumentoDialog.h"
#include "Relogio.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

EmitirDocumentoDialog::EmitirDocumentoDialog(const QString& contexto, qint64 idRegistro,
    const QString& titulo, Guardar guardar, const QString& ondeGuarda, QWidget* parent)
    : QDialog(parent)
    , m_contexto(contexto)
    , m_idRegistro(idRegistro)
    , m_titulo(titulo)
    , m_guardar(std::move(guardar))
    , m_ondeGuarda(ondeGuarda)
{
    // Has to come before carregarModelos at the end of the constructor: it creates the table when
    // there is none and asks for the default templates when it has no rows.
    ModelosDocumento::garantirTabela();
    setWindowTitle(QStringLiteral("Emitir documento — ") + titulo);
    resize(760, 680);

    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Modelo:"), this));
    m_modelos = new QComboBox(this);
    m_modelos->setObjectName(QStringLiteral("escolhaModelo"));
    m_modelos->setMinimumWidth(300);
    topo->addWidget(m_modelos, 1);
    m_editarModelos = new QPushButton(QStringLiteral("Editar modelos..."), this);
    // Só quem pode alterar modelos abre o editor daqui.
    if (ModelosDocumento::podeEditarModelos()) {
        m_editarModelos->setToolTip(QStringLiteral("Criar ou alterar os modelos de documento"));
    } else {
        m_editarModelos->setEnabled(false);
        m_editarModelos->setToolTip(
            QStringLiteral("Você não tem permissão para alterar os modelos de documento."));
    }
    topo->addWidget(m_editarModelos);

    auto* explicacao = new QLabel(
        QStringLiteral("Confira o texto abaixo. Dá para ajustar o que precisar <b>só neste "
                       "documento</b> (o modelo não muda). O que aparecer como [preencher] é "
                       "informação que o sistema não tem: complete aqui antes de gerar."),
        this);
    explicacao->setWordWrap(true);

    m_previa = new QTextEdit(this);
    m_previa->setObjectName(QStringLiteral("previa"));
    // Installed before the font is set and any text is written: setDocument replaces the whole
    // document, so a font given to the earlier one would be lost. m_previa is the parent and frees
    // it.
    m_previa->setDocument(new ModelosDocumento::DocumentoSeguro(m_previa));
    m_previa->document()->setDefaultFont(ModelosDocumento::fontePadrao());

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    auto* rodape = new QHBoxLayout;
    m_gerar = new QPushButton(QStringLiteral("Gerar PDF"), this);
    m_gerar->setToolTip(QStringLiteral("Gera o PDF e guarda ") + ondeGuarda);
    m_abrir = new QPushButton(QStringLiteral("Abrir PDF"), this);
    m_abrir->setEnabled(false);
    m_salvarCopia = new QPushButton(QStringLiteral("Salvar cópia..."), this);
    m_salvarCopia->setEnabled(false);
    m_salvarCopia->setToolTip(
        QStringLiteral("Salva o PDF numa pasta, por exemplo para assinar no gov.br"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    // Push buttons inside a QDialog are autoDefault, so Enter could press one of them; with this
    // off, Enter alone does not generate or close anything.
    for (QPushButton* b : {m_editarModelos, m_gerar, m_abrir, m_salvarCopia, fechar})
        b->setAutoDefault(false);
    rodape->addStretch();
    rodape->addWidget(m_gerar);
    rodape->addWidget(m_abrir);
    rodape->addWidget(m_salvarCopia);
    rodape->addSpacing(20);
    rodape->addWidget(fechar);
    rodape->addStretch();

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(explicacao);
    raiz->addWidget(m_previa, 1);
    raiz->addWidget(m_status);
    raiz->addLayout(rodape);

    connect(
        m_modelos, &QComboBox::currentIndexChanged, this, &EmitirDocumentoDialog::atualizarPrevia);
    connect(m_editarModelos, &QPushButton::clicked, this, &EmitirDocumentoDialog::editarModelos);
    connect(m_gerar, &QPushButton::clicked, this, &EmitirDocumentoDialog::gerar);
    connect(m_abrir, &QPushButton::clicked, this, &EmitirDocumentoDialog::abrir);
    connect(m_salvarCopia, &QPushButton::clicked, this, &EmitirDocumentoDialog::salvarCopia);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);

    // 0 is no template's id, so the first choice falls to what the record asks for. This call also
    // fills the first preview.
    carregarModelos(0);
}

void EmitirDocumentoDialog::carregarModelos(qint64 idSelecionar)
{
    // clear, addItem and setCurrentIndex would each emit currentIndexChanged and fill a preview
    // along the way. With the signals blocked, the preview is filled once, by the explicit call at
    // the end, even when the index ends up where it was.
    const QSignalBlocker bloqueio(m_modelos);
    m_modelos->clear();
    const QList<ModelosDocumento::Modelo> modelos = ModelosDocumento::listar(m_contexto, &m_lidos);
    if (!m_lidos) {
        naoLidos();
        return;
    }
    for (const ModelosDocumento::Modelo& m : modelos)
        m_modelos->addItem(m.nome, m.id);
    // Gives -1 when the remembered template was deleted or none was remembered; the searches below
    // run only in that case.
    int i = m_modelos->findData(idSelecionar);
    // Sem modelo lembrado, abre no que o registro pede (o da finalidade do
    // contrato) ou no documento do próprio registro ("Contrato de locação…" para
    // um contrato), não no primeiro da ordem alfabética.
    const auto& doRegistro = ModelosDocumento::config().modeloDoRegistro;
    const QString pedido = doRegistro && i < 0 ? doRegistro(m_contexto, m_idRegistro) : QString();
    const QString rotulo = ModelosDocumento::rotuloContexto(m_contexto);
    // The whole list is searched for what the record asks for before the context's label is tried,
    // and the first hit stops both loops. With "Aditivo", "Contrato comercial" and "Contrato
    // residencial", a pedido of "Contrato res" gives index 2; with an empty pedido and the label
    // "Contrato", index 1.
    for (const QString& comeco : {pedido, rotulo})
        for (int j = 0; i < 0 && !comeco.isEmpty() && j < m_modelos->count(); ++j)
            if (m_modelos->itemText(j).startsWith(comeco, Qt::CaseInsensitive))
                i = j;
    // Without a match the first template is taken. On an empty list Qt leaves the index at -1,
    // which atualizarPrevia treats as no template.
    m_modelos->setCurrentIndex(i >= 0 ? i : 0);
    atualizarPrevia();
}

void EmitirDocumentoDialog::naoLidos()
{
    m_gerar->setEnabled(false);
    m_abrir->setEnabled(false);
    m_salvarCopia->setEnabled(false);
    m_previa->setPlainText(QStringLiteral("Não foi possível ler os modelos de documento de ")
        + ModelosDocumento::rotuloContexto(m_contexto).toLower() + QLatin1Char('.'));
}

void EmitirDocumentoDialog::atualizarPrevia()
{
    // The kept PDF belongs to the text shown before, so it is dropped before anything else:
    // otherwise "Abrir PDF" could open a document that no longer matches the preview.
    m_ultimoPdf.clear();
    m_ultimoNome.clear();
    m_abrir->setEnabled(false);
    m_salvarCopia->setEnabled(false);
    m_status->clear();

    const qint64 id = m_modelos->currentIndex() >= 0 ? m_modelos->currentData().toLongLong() : 0;
    // Provisional: the failures further down disable the button again.
    m_gerar->setEnabled(id > 0);
    if (id <= 0 && !m_lidos) {
        naoLidos();
        return;
    }
    // Here the templates were read and there are none, which is a different message from a failed
    // reading: the user can solve this one by creating a template.
    if (id <= 0) {
        m_previa->setPlainText(QStringLiteral("Nenhum modelo de documento de ")
            + ModelosDocumento::rotuloContexto(m_contexto).toLower()
            + QStringLiteral(". Use \"Editar modelos...\" para criar um."));
        return;
    }
    bool lidos = false;
    // The combo box holds only names and ids, so the HTML is read again here, as it is stored at
    // this moment.
    const QList<ModelosDocumento::Modelo> modelos = ModelosDocumento::listar(m_contexto, &lidos);
    if (!lidos) {
        naoLidos();
        return;
    }
    for (const ModelosDocumento::Modelo& m : modelos) {
        if (m.id != id)
            continue;
        const auto& valores = ModelosDocumento::config().valores;
        // Starts true so that a configuration without a values function goes on with no values,
        // and each field then shows the fill-in marker.
        bool valoresLidos = true;
        const ModelosDocumento::Valores v = valores
            ? valores(m_contexto, m_idRegistro, &valoresLidos)
            : ModelosDocumento::Valores{};
        // Sem os dados, nenhuma prévia: o documento sairia com campos em branco.
        if (!valoresLidos) {
            m_previa->setPlainText(QStringLiteral(
                "Não foi possível ler os dados do documento. Nada foi preenchido; tente de novo."));
            m_gerar->setEnabled(false);
            return;
        }
        const QString html = ModelosDocumento::preencher(m.html, v);
        QString erro;
        // The check looks at the filled HTML and not at the bare template, because preencher
        // inserts the values of the chavesHtml keys with their own markup.
        if (!ModelosDocumento::modeloAceitavel(html, &erro)) {
            m_previa->setPlainText(erro);
            m_gerar->setEnabled(false);
            return;
        }
        m_previa->setHtml(html);
        // Has to follow setHtml, since it works on the content that setHtml has just put in the
        // document.
        ModelosDocumento::carregarImagensEmbutidas(m_previa->document());
        return;
    }
}

void EmitirDocumentoDialog::editarModelos()
{
    if (!ModelosDocumento::podeEditarModelos())
        return;
    // With no template in the list, currentData is invalid and converts to 0, which
    // carregarModelos takes as nothing remembered.
    const qint64 lembrado = m_modelos->currentData().toLongLong();
    {
        ModelosDocumentoDialog editor(this);
        editor.exec();
    }
    // Runs even when nothing was changed in the editor, and refills the preview: text adjusted by
    // hand before opening the editor is lost.
    carregarModelos(lembrado);
}

void EmitirDocumentoDialog::gerar()
{
    const QString html = m_previa->toHtml();
    // Searched in the plain text, so formatting inside the word cannot hide it, and without the
    // closing bracket, so "[preencher: CPF]" is found as well as "[preencher]".
    if (m_previa->toPlainText().contains(QLatin1String("[preencher"))) {
        if (!Caixas::confirmar(this, QStringLiteral("Campos em branco"),
                QStringLiteral("Ainda há informações a preencher ([preencher]) no documento.\n\n"
                               "Gerar assim mesmo?"))) {
            m_status->setText(QStringLiteral(
                "Nada foi gerado. Complete o que falta ([preencher]) na prévia e gere de novo."));
            return;
        }
    }
    QString erroPdf;
    const QByteArray pdf = ModelosDocumento::modeloParaPdf(html, &erroPdf);
    // An empty result is the sign of failure; erroPdf may still be empty, and then only the
    // general sentence is shown.
    if (pdf.isEmpty()) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Documento"),
            QStringLiteral("Não foi possível gerar o PDF.")
                + (erroPdf.isEmpty() ? QString() : QStringLiteral("\n\n") + erroPdf));
        return;
    }
    // The date uses dashes because nomeDeArquivo drops slashes: 05/03/2030 would come out as
    // 05032030.
    const QString nome = ModelosDocumento::nomeDeArquivo(m_modelos->currentText()
        + QStringLiteral(" - ") + m_titulo + QStringLiteral(" - ")
        + Relogio::hoje().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf"));
    if (m_guardar) {
        QString erro;
        // On failure nothing below runs: m_ultimoPdf keeps the last PDF that was stored, if there
        // is one, and the buttons stay as they were.
        if (!m_guardar(nome, pdf, &erro)) {
            Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Documento"),
                QStringLiteral("O PDF foi gerado, mas não foi possível "
                               "guardar:\n")
                    + erro);
            return;
        }
    }
    // A snapshot: text edited in the preview after this does not reach "Abrir PDF" or "Salvar
    // cópia..." until gerar runs again.
    m_ultimoPdf = pdf;
    m_ultimoNome = nome;
    m_abrir->setEnabled(true);
    m_salvarCopia->setEnabled(true);
    m_status->setText(
        QStringLiteral("✅ PDF gerado e guardado ") + m_ondeGuarda + QStringLiteral(": ") + nome);
}

void EmitirDocumentoDialog::abrir()
{
    if (m_ultimoPdf.isEmpty())
        return;
    QString erro;
    QString caminho;
    if (!ModelosDocumento::salvarEAbrir(m_ultimoNome, m_ultimoPdf, &erro, &caminho))
        Caixas::alertarArquivo(this, QStringLiteral("Documento"),
            QStringLiteral("Não foi possível abrir o PDF:\n") + erro, caminho);
}

void EmitirDocumentoDialog::salvarCopia()
{
    if (m_ultimoPdf.isEmpty())
        return;
    const QString inicio = AbrirArquivo::propostoEmDocumentos(m_ultimoNome);
    const QString caminho = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salvar cópia do PDF"), inicio, QStringLiteral("PDF (*.pdf)"));
    // An empty path means the user cancelled, so nothing is said.
    if (caminho.isEmpty())
        return;
    // Grava ao lado e troca no fim: um arquivo antigo nunca fica pela metade.
    QSaveFile arquivo(caminho);
    // The order matters: if the file does not open or the write comes up short, as on a full disk,
    // commit is not reached. QSaveFile then discards its temporary file, and a file already at
    // that path stays as it was.
    if (arquivo.open(QIODevice::WriteOnly) && arquivo.write(m_ultimoPdf) == m_ultimoPdf.size()
        && arquivo.commit()) {
        m_status->setText(QStringLiteral("✅ Cópia salva em: ") + caminho);
        return;
    }
    Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Documento"),
        QStringLiteral("Não foi possível salvar o arquivo:\n") + arquivo.errorString());
}
