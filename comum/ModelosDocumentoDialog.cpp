/*
 * Shows the list of templates beside an editor and lets the user create, change, duplicate and
 * delete them, storing them through ModelosDocumento. A row change goes to trocarModelo, which has
 * podeTrocar ask about unsaved changes before carregar fills the editor. m_idAtual is 0 when no
 * template is open; with m_editando, m_alterado and m_recusado it decides what atualizarEstado
 * enables. m_carregando is up while code fills the widgets, so their signals are not taken for
 * user edits. An opened template stays read-only until Editar is pressed, except one just created
 * or duplicated.
 */
#include "ModelosDocumentoDialog.h"

#include "Caixas.h"
#include "ModelosDocumento.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A template's row keeps its id here; a row without it reads as 0, which carregar takes as nothing
// to open.
constexpr int papelId = Qt::UserRole;

} // namespace

ModelosDocumentoDialog::ModelosDocumentoDialog(QWidget* parent)
    : QDialog(parent)
{
    ModelosDocumento::garantirTabela();
    setWindowTitle(QStringLiteral("Modelos de documentos"));
    resize(960, 640);

    // Coluna da esquerda: a lista e os botões de criar, copiar e excluir.
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(new QLabel(QStringLiteral("<b>Modelos</b>"), this));
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("listaModelos"));
    m_lista->setMinimumWidth(240);
    esquerda->addWidget(m_lista, 1);
    auto* botoesLista = new QHBoxLayout;
    m_novo = new QPushButton(QStringLiteral("Novo"), this);
    m_duplicar = new QPushButton(QStringLiteral("Duplicar"), this);
    m_duplicar->setToolTip(
        QStringLiteral("Faz uma cópia do modelo selecionado, para criar um parecido"));
    m_excluir = new QPushButton(QStringLiteral("Excluir"), this);
    botoesLista->addWidget(m_novo);
    botoesLista->addWidget(m_duplicar);
    botoesLista->addWidget(m_excluir);
    esquerda->addLayout(botoesLista);

    // Coluna da direita: nome, contexto, barra, editor e a dica.
    auto* direita = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("nomeModelo"));
    m_nome->setMaxLength(80);
    m_contexto = new QComboBox(this);
    m_contexto->setObjectName(QStringLiteral("contextoModelo"));
    m_contexto->setToolTip(
        QStringLiteral("De quem é o documento: define quais campos podem ser usados"));
    // The user sees the label and the item data keeps the context key; carregar finds the entry by
    // that key and salvar stores it.
    for (const QString& c : ModelosDocumento::config().contextos)
        m_contexto->addItem(ModelosDocumento::rotuloContexto(c), c);
    form->addRow(QStringLiteral("Nome do modelo:"), m_nome);
    form->addRow(QStringLiteral("Documento de:"), m_contexto);
    direita->addLayout(form);

    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("editorModelo"));
    // Replaced before the font is set, because the default font belongs to the document; setHtml
    // in carregar keeps this document, with its limits on loading images.
    m_editor->setDocument(new ModelosDocumento::DocumentoSeguro(m_editor));
    m_editor->setAcceptRichText(true);
    m_editor->document()->setDefaultFont(ModelosDocumento::fontePadrao());
    direita->addWidget(montarBarra());
    direita->addWidget(m_editor, 1);

    QString exemplo;
    const QStringList& contextos = ModelosDocumento::config().contextos;
    if (!contextos.isEmpty()) {
        const QList<ModelosDocumento::Campo> campos
            = ModelosDocumento::camposDoContexto(contextos.first());
        if (!campos.isEmpty())
            exemplo = campos.first().chave;
    }
    m_dica = new QLabel(QStringLiteral("Os campos aparecem entre chaves, como <b>{") + exemplo
            + QStringLiteral("}</b>. Na hora de emitir, o sistema troca cada um "
                             "pelo dado de verdade. Campo sem informação aparece "
                             "como [preencher], para completar na emissão."),
        this);
    m_dica->setWordWrap(true);
    m_dica->setStyleSheet(QStringLiteral("color: palette(mid);"));
    direita->addWidget(m_dica);

    auto* colunas = new QHBoxLayout;
    colunas->addLayout(esquerda, 0);
    colunas->addLayout(direita, 1);

    auto* rodape = new QHBoxLayout;
    m_editar = new QPushButton(QStringLiteral("Editar"), this);
    m_editar->setToolTip(QStringLiteral("Libera o modelo para alterar"));
    m_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    m_salvar->setEnabled(false);
    m_fechar = new QPushButton(QStringLiteral("Fechar"), this);
    m_editar->setAutoDefault(false);
    m_salvar->setAutoDefault(false);
    m_fechar->setAutoDefault(false);
    rodape->addStretch();
    rodape->addWidget(m_editar);
    rodape->addSpacing(20);
    rodape->addWidget(m_salvar);
    rodape->addSpacing(20);
    rodape->addWidget(m_fechar);
    rodape->addStretch();

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(colunas, 1);
    raiz->addLayout(rodape);

    connect(m_editor, &QTextEdit::textChanged, this, &ModelosDocumentoDialog::marcarAlterado);
    // textEdited, unlike textChanged, does not fire for the setText in carregar.
    connect(m_nome, &QLineEdit::textEdited, this, &ModelosDocumentoDialog::marcarAlterado);
    connect(m_contexto, &QComboBox::currentIndexChanged, this, [this] {
        montarMenuCampos();
        marcarAlterado();
    });
    connect(m_lista, &QListWidget::currentItemChanged, this, &ModelosDocumentoDialog::trocarModelo);
    connect(m_novo, &QPushButton::clicked, this, &ModelosDocumentoDialog::novo);
    connect(m_duplicar, &QPushButton::clicked, this, &ModelosDocumentoDialog::duplicar);
    connect(m_excluir, &QPushButton::clicked, this, &ModelosDocumentoDialog::excluir);
    connect(m_salvar, &QPushButton::clicked, this, &ModelosDocumentoDialog::salvar);
    connect(m_editar, &QPushButton::clicked, this, [this] {
        m_editando = true;
        atualizarEstado();
        m_editor->setFocus();
    });
    connect(m_fechar, &QPushButton::clicked, this, &ModelosDocumentoDialog::reject);

    montarMenuCampos();
    recarregarLista(0);
}

// Qt sends Esc and the window's close button here as well as Fechar, so one check covers the
// three.
void ModelosDocumentoDialog::reject()
{
    if (podeTrocar())
        QDialog::reject();
}

// Also receives signals raised by code, hence m_carregando; with nothing open or in read-only mode
// there is nothing to save.
void ModelosDocumentoDialog::marcarAlterado()
{
    if (m_carregando || m_idAtual <= 0 || !m_editando)
        return;
    m_alterado = true;
    m_salvar->setEnabled(true);
}

// Only reads the flags: code that changes one must call this afterwards, or set the button itself
// as marcarAlterado does. An open template outside editing is read-only rather than disabled, so
// its text can still be selected and copied.
void ModelosDocumentoDialog::atualizarEstado()
{
    const bool aberto = m_idAtual > 0;
    const bool editavel = aberto && m_editando;
    m_nome->setEnabled(aberto);
    m_nome->setReadOnly(!editavel);
    m_editor->setEnabled(aberto);
    m_editor->setReadOnly(!editavel);
    m_contexto->setEnabled(editavel);
    for (QWidget* w : std::as_const(m_ferramentas))
        w->setEnabled(editavel);
    // Enquanto uma opção de cabeçalho não responde, o botão fica desligado.
    if (m_esperandoCabecalho)
        m_cabecalho->setEnabled(false);
    m_editar->setEnabled(aberto && !m_editando && !m_recusado);
    m_duplicar->setEnabled(aberto && !m_editando && !m_recusado);
    // A refused template can still be deleted, though not edited or duplicated.
    m_excluir->setEnabled(aberto && !m_editando);
    m_salvar->setEnabled(editavel && m_alterado);
    m_novo->setEnabled(true);
    m_lista->setEnabled(true);
}

// Opens the template `id`, or empties the editor for 0. m_idAtual stays 0 until the read succeeds,
// so after a failed read the message in the editor cannot be edited or saved over the stored
// template.
void ModelosDocumentoDialog::carregar(qint64 id)
{
    m_carregando = true;
    m_idAtual = 0;
    m_recusado = false;
    m_nome->clear();
    m_editor->clear();
    ModelosDocumento::Modelo lido;
    if (id > 0) {
        QString erro;
        if (!ModelosDocumento::lerModelo(id, &lido, &erro)) {
            // Nada aberto: o editor diz o que não leu, em vez de um modelo vazio.
            m_editor->setPlainText(QStringLiteral("Não foi possível abrir o modelo: ") + erro);
        } else {
            m_idAtual = id;
            m_nome->setText(lido.nome);
            const int i = m_contexto->findData(lido.contexto);
            // findData gives -1 when the stored context is not among the configured ones; the
            // first entry is shown then.
            m_contexto->setCurrentIndex(i >= 0 ? i : 0);
            const QString& html = lido.html;
            QString recusa;
            // The check has to precede setHtml, since from there on Qt parses the HTML in this
            // process.
            m_recusado = !ModelosDocumento::modeloAceitavel(html, &recusa);
            if (m_recusado) {
                // Fica só a mensagem, sem editar: salvar trocaria o modelo por ela.
                m_editor->setPlainText(recusa);
            } else {
                m_editor->setHtml(html);
                ModelosDocumento::carregarImagensEmbutidas(m_editor->document());
            }
        }
    }
    montarMenuCampos();
    m_editando = false;
    m_alterado = false;
    m_carregando = false;
    atualizarEstado();
}

QString ModelosDocumentoDialog::textoDaLista(const QString& nome, const QString& contexto) const
{
    return nome + QStringLiteral("  —  ") + ModelosDocumento::rotuloContexto(contexto);
}

// Rebuilds the rows and opens the template `id`, or the first row when it is not in the list. It
// does not ask about unsaved changes, so callers settle them first.
void ModelosDocumentoDialog::recarregarLista(qint64 id)
{
    m_carregando = true;
    // Clearing can fire currentItemChanged; with m_carregando up, trocarModelo ignores it instead
    // of asking about changes.
    m_lista->clear();
    int linha = 0;
    bool lidos = false;
    const QList<ModelosDocumento::Modelo> modelos = ModelosDocumento::listar(QString(), &lidos);
    if (!lidos) {
        auto* item
            = new QListWidgetItem(QStringLiteral("Não foi possível ler os modelos."), m_lista);
        item->setFlags(Qt::ItemIsEnabled);
        m_carregando = false;
        carregar(0);
        return;
    }
    for (const ModelosDocumento::Modelo& m : modelos) {
        auto* item = new QListWidgetItem(textoDaLista(m.nome, m.contexto), m_lista);
        item->setData(papelId, m.id);
        // The row just added is the last one: with three rows so far, count() - 1 gives row 2.
        if (m.id == id)
            linha = m_lista->count() - 1;
    }
    m_carregando = false;
    if (m_lista->count() == 0) {
        carregar(0);
        return;
    }
    {
        // Unblocked, the selection would reach trocarModelo and load the template there, and then
        // again below.
        const QSignalBlocker bloqueio(m_lista);
        m_lista->setCurrentRow(linha);
    }
    carregar(m_lista->currentItem()->data(papelId).toLongLong());
}

// When this runs the list has already moved to `atual`, while m_idAtual and the editor still
// belong to the previous template; that is the one podeTrocar saves.
void ModelosDocumentoDialog::trocarModelo(QListWidgetItem* atual, QListWidgetItem* anterior)
{
    if (m_carregando)
        return;
    if (podeTrocar()) {
        carregar(atual ? atual->data(papelId).toLongLong() : 0);
        return;
    }
    // Fica no modelo aberto.
    const QSignalBlocker bloqueio(m_lista);
    // With the signal blocked, going back does not enter this method again and repeat the
    // question.
    m_lista->setCurrentItem(anterior);
}

// True when the open template may be left: nothing changed, saved or discarded. A cancelled
// question or a failed save gives false, and the caller must stop.
bool ModelosDocumentoDialog::podeTrocar()
{
    if (!m_alterado)
        return true;
    const Caixas::Saida r = Caixas::perguntarSaida(this, QStringLiteral("Modelo alterado"),
        QStringLiteral("O modelo \"") + m_nome->text().trimmed()
            + QStringLiteral("\" foi alterado. Salvar?"),
        true);
    if (r == Caixas::Saida::Salvar)
        return salvar();
    if (r == Caixas::Saida::Descartar) {
        m_alterado = false;
        m_salvar->setEnabled(false);
        return true;
    }
    return false;
}

bool ModelosDocumentoDialog::salvar()
{
    if (m_idAtual <= 0)
        return false;
    const QString nome = m_nome->text().trimmed();
    if (nome.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Modelo"),
            QStringLiteral("Dê um nome ao modelo antes de salvar."));
        m_nome->setFocus();
        return false;
    }
    const QString contexto = m_contexto->currentData().toString();
    QString erro;
    // Stores the HTML that Qt writes for the document, which is not the text that was read.
    if (!ModelosDocumento::gravarModelo({m_idAtual, nome, contexto, m_editor->toHtml()}, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Modelo"),
            QStringLiteral("Erro ao salvar o modelo:\n") + erro);
        return false;
    }
    m_alterado = false;
    m_editando = false;
    atualizarEstado();
    // A entrada do modelo gravado: ao trocar de modelo, a atual já é a nova.
    for (int i = 0; i < m_lista->count(); ++i) {
        QListWidgetItem* item = m_lista->item(i);
        if (item->data(papelId).toLongLong() == m_idAtual) {
            item->setText(textoDaLista(nome, contexto));
            break;
        }
    }
    return true;
}

// The row is written to the database at once, before the user types, so leaving without saving
// keeps an empty "Novo modelo" in the list.
void ModelosDocumentoDialog::novo()
{
    if (!podeTrocar())
        return;
    QString erro;
    const qint64 id = ModelosDocumento::novoModelo(&erro);
    if (id <= 0) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Modelo"),
            QStringLiteral("Erro ao criar o modelo:\n") + erro);
        return;
    }
    recarregarLista(id);
    // recarregarLista ends in carregar, which lowers m_editando, so the flag is raised only after
    // it. If that read failed, m_idAtual is 0 and the editor stays locked.
    m_editando = true;
    atualizarEstado();
    m_nome->setFocus();
    m_nome->selectAll();
}

// Copies the stored row, not the editor's text, so podeTrocar settles pending changes first.
void ModelosDocumentoDialog::duplicar()
{
    if (m_idAtual <= 0 || !podeTrocar())
        return;
    QString erro;
    const qint64 id = ModelosDocumento::duplicarModelo(m_idAtual, &erro);
    if (id <= 0) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Modelo"),
            QStringLiteral("Erro ao duplicar o modelo:\n") + erro);
        return;
    }
    recarregarLista(id);
    m_editando = true;
    atualizarEstado();
}

void ModelosDocumentoDialog::excluir()
{
    if (m_idAtual <= 0)
        return;
    QString pergunta
        = QStringLiteral("Excluir o modelo \"") + m_nome->text().trimmed() + QStringLiteral("\"?");
    if (!ModelosDocumento::config().textoExclusao.isEmpty())
        pergunta += QStringLiteral("\n\n") + ModelosDocumento::config().textoExclusao;
    if (!Caixas::confirmar(this, QStringLiteral("Excluir modelo"), pergunta))
        return;
    QString erro;
    if (!ModelosDocumento::excluirModelo(m_idAtual, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Modelo"),
            QStringLiteral("Erro ao excluir o modelo:\n") + erro);
        return;
    }
    // Pending changes went with the deleted template; asking for 0 then opens the first one left.
    m_alterado = false;
    recarregarLista(0);
}
