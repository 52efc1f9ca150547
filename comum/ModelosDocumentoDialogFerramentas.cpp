/*
 * Builds the formatting bar of the model editor and carries out its actions on the rich text in
 * m_editor. montarBarra creates and connects the buttons, so it has to run before
 * montarMenuCampos, which hangs the field menu on one of them. The logo path picks an image and a
 * size and ends in inserirImagem. The header path asks a callback for lines and hands them to
 * aplicarCabecalho, which takes out the old header through removerCabecalho before writing the new
 * one. When an image or the header data can't be read, the user is told and the text stays as it
 * was.
 */
#include "ModelosDocumentoDialog.h"

#include "Caixas.h"
#include "ModelosDocumento.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QUrl>

#include <cmath>

// A barra de formatação do editor de modelos: formato, tamanho, campos,
// logomarca e cabeçalho.
namespace {

// The button belongs to pai, which deletes it. The minimum width stops one-letter labels from
// making very narrow buttons.
QToolButton* botao(QWidget* pai, const QString& texto, const QString& dica)
{
    auto* b = new QToolButton(pai);
    b->setText(texto);
    b->setToolTip(dica);
    b->setMinimumWidth(28);
    b->setAutoRaise(false);
    return b;
}

// Spaces, tabs and non-breaking spaces count as blank. An inline image does not: Qt keeps an
// object character in the text for it, so a paragraph holding only a logo is not blank.
bool paragrafoEmBranco(const QTextBlock& b)
{
    return b.text().trimmed().isEmpty();
}

// Qt stores an HTML hr as a property of the block, not as text. A ruler paragraph therefore
// usually passes paragrafoEmBranco as well, and callers that care about rulers have to test for
// them first.
bool paragrafoRegua(const QTextBlock& b)
{
    return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

// Rounds to the nearest integer, with halves going away from zero: 94.5 gives 95, where a plain
// int() would cut it to 94.
int arredondar(double v)
{
    return int(std::lround(v));
}

} // namespace

// Returns the finished bar, owned by the dialog, for the caller to place. The field button leaves
// here without a menu, because its entries depend on the context and come from montarMenuCampos.
QWidget* ModelosDocumentoDialog::montarBarra()
{
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("barraFormatacao"));
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(0, 0, 0, 0);

    auto* negrito = botao(barra, QStringLiteral("N"), QStringLiteral("Negrito"));
    // Starts from the button's own font, so only the weight changes and the family and size stay
    // those of the interface.
    QFont f = negrito->font();
    f.setBold(true);
    negrito->setFont(f);
    auto* italico = botao(barra, QStringLiteral("I"), QStringLiteral("Itálico"));
    f = italico->font();
    f.setItalic(true);
    italico->setFont(f);
    auto* sublinhado = botao(barra, QStringLiteral("S"), QStringLiteral("Sublinhado"));
    f = sublinhado->font();
    f.setUnderline(true);
    sublinhado->setFont(f);
    h->addWidget(negrito);
    h->addWidget(italico);
    h->addWidget(sublinhado);
    h->addSpacing(12);

    auto* esquerda = botao(barra, QStringLiteral("⯇"), QStringLiteral("Alinhar à esquerda"));
    auto* centro = botao(barra, QStringLiteral("≡"), QStringLiteral("Centralizar"));
    auto* direita = botao(barra, QStringLiteral("⯈"), QStringLiteral("Alinhar à direita"));
    auto* justificar = botao(barra, QStringLiteral("☰"), QStringLiteral("Justificar"));
    for (QToolButton* b : {esquerda, centro, direita, justificar})
        h->addWidget(b);
    h->addSpacing(12);

    h->addWidget(new QLabel(QStringLiteral("Tamanho:"), barra));
    m_tamanho = new QComboBox(barra);
    m_tamanho->setObjectName(QStringLiteral("tamanhoFonte"));
    // The size goes in twice, as the label and as the item's data. mudarTamanho and the findData
    // below read the data, so the label could change without affecting them.
    for (int pt : {9, 10, 11, 12, 14, 16, 18, 20, 24})
        m_tamanho->addItem(QString::number(pt), pt);
    m_tamanho->setCurrentIndex(m_tamanho->findData(12));
    h->addWidget(m_tamanho);
    h->addSpacing(12);

    m_inserirCampo = botao(barra, QStringLiteral("Inserir campo"),
        QStringLiteral("Coloca no texto um campo que o sistema preenche na hora de emitir"));
    m_inserirCampo->setObjectName(QStringLiteral("inserirCampo"));
    m_inserirCampo->setPopupMode(QToolButton::InstantPopup);
    h->addWidget(m_inserirCampo);
    h->addSpacing(8);

    m_logomarca = botao(barra, QStringLiteral("Inserir logomarca..."),
        QStringLiteral("Coloca uma imagem (a logomarca) onde está o cursor.\nDica: "
                       "clique no começo do documento antes, e use "
                       "\"Centralizar\"\npara deixá-la no meio. Para trocar o "
                       "tamanho, apague e insira de novo."));
    m_logomarca->setObjectName(QStringLiteral("inserirLogomarca"));
    h->addWidget(m_logomarca);
    h->addSpacing(8);

    m_cabecalho = botao(barra, QStringLiteral("Inserir cabeçalho"),
        QStringLiteral("Coloca no começo do documento uma faixa com o logotipo do "
                       "seu cadastro\nao lado dos dados escolhidos."));
    m_cabecalho->setObjectName(QStringLiteral("inserirCabecalho"));
    m_cabecalho->setPopupMode(QToolButton::InstantPopup);
    auto* menuCabecalho = new QMenu(m_cabecalho);
    const QList<ModelosDocumento::OpcaoCabecalho>& opcoes = ModelosDocumento::config().cabecalhos;
    // Each action keeps only the option's position, and inserirCabecalho looks it up again in the
    // same configuration. The list must keep its order while the dialog lives.
    for (int i = 0; i < opcoes.size(); ++i)
        menuCabecalho->addAction(opcoes.at(i).rotulo, this, [this, i] { inserirCabecalho(i); });
    menuCabecalho->addSeparator();
    menuCabecalho->addAction(
        QStringLiteral("Remover cabeçalho"), this, &ModelosDocumentoDialog::limparCabecalho);
    m_cabecalho->setMenu(menuCabecalho);
    h->addWidget(m_cabecalho);
    h->addStretch();

    // A tool added to the bar has to be added here too, or code that goes through m_ferramentas
    // will miss it.
    m_ferramentas = {negrito, italico, sublinhado, esquerda, centro, direita, justificar, m_tamanho,
        m_inserirCampo, m_logomarca, m_cabecalho};

    connect(negrito, &QToolButton::clicked, this, &ModelosDocumentoDialog::alternarNegrito);
    connect(italico, &QToolButton::clicked, this, &ModelosDocumentoDialog::alternarItalico);
    connect(sublinhado, &QToolButton::clicked, this, &ModelosDocumentoDialog::alternarSublinhado);
    connect(esquerda, &QToolButton::clicked, this, [this] { alinhar(Qt::AlignLeft); });
    connect(centro, &QToolButton::clicked, this, [this] { alinhar(Qt::AlignHCenter); });
    connect(direita, &QToolButton::clicked, this, [this] { alinhar(Qt::AlignRight); });
    connect(justificar, &QToolButton::clicked, this, [this] { alinhar(Qt::AlignJustify); });
    // activated fires only when the user picks an item. Setting the index from code, as done above
    // for size 12, doesn't reformat the text.
    connect(m_tamanho, &QComboBox::activated, this, &ModelosDocumentoDialog::mudarTamanho);
    connect(m_logomarca, &QToolButton::clicked, this, &ModelosDocumentoDialog::inserirLogomarca);
    return barra;
}

// --- Formato de caractere e alinhamento ---

void ModelosDocumentoDialog::alternarNegrito()
{
    // Only the weight is set in this format, so the merge leaves font, size, italics and colour
    // alone. With a selection, the state at the cursor decides for the whole of it, so mixed text
    // ends up uniform.
    QTextCharFormat f;
    // Any weight above Normal counts as bold: a semibold 600 turns back to Normal instead of
    // rising to Bold.
    f.setFontWeight(
        m_editor->currentCharFormat().fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    m_editor->mergeCurrentCharFormat(f);
    m_editor->setFocus();
}

void ModelosDocumentoDialog::alternarItalico()
{
    QTextCharFormat f;
    f.setFontItalic(!m_editor->currentCharFormat().fontItalic());
    m_editor->mergeCurrentCharFormat(f);
    m_editor->setFocus();
}

void ModelosDocumentoDialog::alternarSublinhado()
{
    QTextCharFormat f;
    f.setFontUnderline(!m_editor->currentCharFormat().fontUnderline());
    m_editor->mergeCurrentCharFormat(f);
    m_editor->setFocus();
}

// indice is a position in m_tamanho, not a size: index 3 holds 12 points.
void ModelosDocumentoDialog::mudarTamanho(int indice)
{
    QTextCharFormat f;
    f.setFontPointSize(m_tamanho->itemData(indice).toInt());
    m_editor->mergeCurrentCharFormat(f);
    m_editor->setFocus();
}

// Alignment belongs to the paragraph, so it applies to the one with the cursor or to each one the
// selection touches.
void ModelosDocumentoDialog::alinhar(Qt::Alignment alinhamento)
{
    m_editor->setAlignment(alinhamento);
    marcarAlterado();
}

// --- Campos ---

void ModelosDocumentoDialog::montarMenuCampos()
{
    // Builds a whole new menu from the context now chosen in m_contexto, so it has to run again
    // when that choice should change the fields on offer.
    auto* menu = new QMenu(m_inserirCampo);
    menu->setObjectName(QStringLiteral("menuCampos"));
    QList<QMenu*> submenus;
    const QList<ModelosDocumento::Campo> campos
        = ModelosDocumento::camposDoContexto(m_contexto->currentData().toString());
    for (const ModelosDocumento::Campo& c : campos) {
        QMenu* sub = nullptr;
        // Groups are matched by title and a submenu is created at the group's first field. Fields
        // of groups A, B, A give two submenus, A with two entries and B with one, even though A's
        // fields aren't together.
        for (QMenu* s : std::as_const(submenus)) {
            if (s->title() == c.grupo) {
                sub = s;
                break;
            }
        }
        if (!sub) {
            sub = menu->addMenu(c.grupo);
            sub->setToolTipsVisible(true);
            submenus.append(sub);
        }
        // The marker is the key in braces, so a key "nome" goes into the text as "{nome}". It
        // takes the character format in use at the cursor.
        const QString campo = QLatin1Char('{') + c.chave + QLatin1Char('}');
        QAction* a = sub->addAction(c.rotulo);
        a->setToolTip(campo);
        connect(a, &QAction::triggered, this, [this, campo] {
            m_editor->textCursor().insertText(campo, m_editor->currentCharFormat());
            m_editor->setFocus();
        });
    }
    // setMenu doesn't take ownership, so the old menu would stay as a child of the button. The new
    // one goes in first, and deleteLater holds the deletion until control is back in the event
    // loop.
    QMenu* antigo = m_inserirCampo->menu();
    m_inserirCampo->setMenu(menu);
    if (antigo)
        antigo->deleteLater();
}

// --- Logomarca ---

void ModelosDocumentoDialog::inserirLogomarca()
{
    if (m_idAtual <= 0)
        return;
    // leu tells a failed read from an office without a logo. The first stops here; the second
    // gives a null image and goes straight to the file choice, without the question.
    bool leu = false;
    QImage imagem = ModelosDocumento::imagemDoLogotipo(&leu);
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Logomarca"),
            QStringLiteral("Não foi possível ler o logotipo do escritório. Tente de novo."));
        return;
    }
    bool outra = imagem.isNull();
    if (!outra) {
        const int r = Caixas::mostrar(this,
            {QMessageBox::Question, QStringLiteral("Logomarca"),
                QStringLiteral("Qual imagem colocar no modelo?"),
                {QStringLiteral("O logotipo da Imobiliária"), QStringLiteral("Outra imagem..."),
                    QStringLiteral("Cancelar")},
                {}, 0, 2});
        // The result is the button's position: 0 keeps the office logo, 1 asks for a file, and
        // anything else cancels.
        if (r == 1)
            outra = true;
        else if (r != 0)
            return;
    }
    if (outra) {
        const QString caminho
            = QFileDialog::getOpenFileName(this, QStringLiteral("Escolher a logomarca"),
                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                ModelosDocumento::filtroImagens());
        if (caminho.isEmpty())
            return;
        QString erro;
        imagem = ModelosDocumento::prepararLogotipo(caminho, &erro);
        if (imagem.isNull()) {
            Caixas::alertar(this, QStringLiteral("Logomarca"), erro);
            return;
        }
    }
    const QStringList tamanhos = {QStringLiteral("Pequena (cerca de 3 cm)"),
        QStringLiteral("Média (cerca de 5 cm)"), QStringLiteral("Grande (cerca de 8 cm)")};
    bool ok = false;
    const QString escolha = QInputDialog::getItem(this, QStringLiteral("Logomarca"),
        QStringLiteral("Tamanho no documento:"), tamanhos, 1, false, &ok);
    if (!ok)
        return;
    // Widths pair with tamanhos by position, so both lists must change together. "Média",
    // preselected as item 1, gives 189, and std::max keeps a failed search (-1) from indexing
    // before the array.
    static const int larguras[] = {113, 189, 302};
    inserirImagem(imagem, larguras[std::max(0, int(tamanhos.indexOf(escolha)))]);
}

// The data URI serves as both the image's name in the text and the key of its resource, so the two
// must be the same string. The height follows the proportions: a 600 by 300 image at width 189
// gets 94.5, rounded to 95.
void ModelosDocumentoDialog::inserirImagem(const QImage& imagem, int largura)
{
    const QString uri = ModelosDocumento::imagemParaDataUri(imagem);
    if (uri.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Logomarca"),
            QStringLiteral("Não foi possível preparar a imagem."));
        return;
    }
    m_editor->document()->addResource(QTextDocument::ImageResource, QUrl(uri), imagem);
    QTextImageFormat f;
    f.setName(uri);
    f.setWidth(largura);
    f.setHeight(arredondar(double(imagem.height()) * largura / imagem.width()));
    QTextCursor c = m_editor->textCursor();
    // Has to be read before the insertion moves the cursor. In the middle of a paragraph, the text
    // after the cursor goes to a new one below the image; at the end there is nothing to push
    // down.
    const bool noFim = c.atBlockEnd();
    c.beginEditBlock();
    c.insertImage(f);
    if (!noFim)
        c.insertBlock();
    c.endEditBlock();
    m_editor->setTextCursor(c);
    m_editor->setFocus();
    marcarAlterado();
}

// --- Cabeçalho ---

void ModelosDocumentoDialog::inserirCabecalho(int indice)
{
    const QList<ModelosDocumento::OpcaoCabecalho>& opcoes = ModelosDocumento::config().cabecalhos;
    // No open model, an index outside the list or an option without a callback ends here, before
    // the button is locked.
    if (m_idAtual <= 0 || indice < 0 || indice >= opcoes.size() || !opcoes.at(indice).buscarLinhas)
        return;
    m_esperandoCabecalho = true;
    m_cabecalho->setEnabled(false);
    // The callback may run after the dialog is destroyed. QPointer turns null then, where a
    // captured this would dangle.
    QPointer<ModelosDocumentoDialog> eu(this);
    opcoes.at(indice).buscarLinhas(this, [eu](const QStringList& linhas, bool lidas) {
        // A resposta pode chegar depois de o editor fechar: aí não há o que fazer.
        if (!eu || !eu->isVisible())
            return;
        eu->m_esperandoCabecalho = false;
        // Editing may have ended during the wait, so the button comes back only if a model is
        // still open for editing.
        eu->m_cabecalho->setEnabled(eu->m_idAtual > 0 && eu->m_editando);
        if (!lidas) {
            Caixas::alertar(eu, QStringLiteral("Cabeçalho"),
                QStringLiteral("Não foi possível ler os dados do cabeçalho. Nada foi inserido."));
            return;
        }
        eu->aplicarCabecalho(linhas);
    });
}

// Checks the lines and reads the logo before touching the text, so a failure keeps the header
// already there. An empty list means there is no data, which differs from the failed read handled
// by inserirCabecalho.
void ModelosDocumentoDialog::aplicarCabecalho(const QStringList& linhas)
{
    if (linhas.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Cabeçalho"),
            QStringLiteral("Não há dados para o cabeçalho (preencha o seu "
                           "cadastro)."));
        return;
    }
    bool leu = false;
    const QString logo = ModelosDocumento::logotipo(&leu);
    // Sem o logotipo lido, um cabeçalho sem ele pareceria o certo.
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Cabeçalho"),
            QStringLiteral("Não foi possível ler o logotipo do escritório. O cabeçalho não foi "
                           "inserido; tente de novo."));
        return;
    }
    const QImage imagem = ModelosDocumento::imagemDeDataUri(logo);
    QString html = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"0\"><tr>");
    if (!imagem.isNull()) {
        // The logo's height follows the number of lines, and its width is capped at 220. Three
        // lines give 58; a 400 by 100 image would then be 232 wide, so it becomes 220 by 55.
        double h = 24 + 17 * (linhas.size() - 1);
        double w = h * imagem.width() / imagem.height();
        if (w > 220) {
            w = 220;
            h = double(imagem.height()) * 220 / imagem.width();
        }
        const int wi = arredondar(w);
        const int hi = arredondar(h);
        m_editor->document()->addResource(QTextDocument::ImageResource, QUrl(logo), imagem);
        html += QStringLiteral("<td width=\"%1\" valign=\"middle\"><img src=\"%2\" width=\"%3\" "
                               "height=\"%4\"></td>")
                    .arg(wi + 12)
                    .arg(logo)
                    .arg(wi)
                    .arg(hi);
    }
    // The second row holds the ruler across all columns, so colspan must equal the cells above:
    // two with a logo, one without. This 2 by 2 limit is also what removerCabecalho recognizes.
    html += QStringLiteral("<td valign=\"middle\"><span style=\"font-size:10pt;\">")
        + linhas.join(QStringLiteral("<br>"))
        + QStringLiteral("</span></td></tr><tr><td colspan=\"%1\"><hr></td></tr></table>")
              .arg(imagem.isNull() ? 1 : 2);

    // Without this, each insertion would stack another header on top of the last.
    removerCabecalho();
    QTextCursor c(m_editor->document());
    c.beginEditBlock();
    c.movePosition(QTextCursor::Start);
    c.insertHtml(html);
    c.insertBlock();
    c.endEditBlock();
    m_editor->setTextCursor(c);
    m_editor->setFocus();
    marcarAlterado();

    if (imagem.isNull())
        Caixas::informar(this, QStringLiteral("Cabeçalho"),
            QStringLiteral("Cabeçalho inserido sem logotipo.\nPara ter o "
                           "logotipo, escolha a imagem no seu cadastro (aba "
                           "Dados)."));
}

// Recognizes a header by its shape, since nothing marks it as one. Returns false, with the text
// and the changed state untouched, when neither form is found.
bool ModelosDocumentoDialog::removerCabecalho()
{
    QTextDocument* doc = m_editor->document();

    // Primeira forma: uma tabela pequena no começo, só com linhas em branco antes.
    QTextTable* tabela = nullptr;
    const QList<QTextFrame*> quadros = doc->rootFrame()->childFrames();
    if (!quadros.isEmpty()) {
        auto* t = qobject_cast<QTextTable*>(quadros.first());
        if (t && t->rows() <= 2 && t->columns() <= 2) {
            bool antesEmBranco = true;
            for (QTextBlock b = doc->begin(); b.isValid() && QTextCursor(b).currentTable() != t;
                 b = b.next()) {
                if (!paragrafoEmBranco(b)) {
                    antesEmBranco = false;
                    break;
                }
            }
            if (antesEmBranco)
                tabela = t;
        }
    }
    // Segunda forma: uma régua antes de qualquer texto.
    bool regua = false;
    if (!tabela) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // Tested before the blank check because a ruler paragraph normally has no text. The
            // first paragraph with text ends the search, so a ruler further down in the body isn't
            // taken for a header.
            if (paragrafoRegua(b)) {
                regua = true;
                break;
            }
            if (!paragrafoEmBranco(b))
                break;
        }
    }
    if (!tabela && !regua)
        return false;

    QTextCursor c(doc);
    c.beginEditBlock();
    // Removing all its rows takes the table itself out of the document.
    if (tabela)
        tabela->removeRows(0, tabela->rows());
    // Clears what is left at the top, one paragraph per pass. With a blank, a ruler and then text,
    // the first pass merges the blank into the ruler, and the second drops the ruler and merges
    // its paragraph into the text.
    for (int i = 0; i < 8; ++i) {
        const QTextBlock b = doc->begin();
        const bool ehRegua = paragrafoRegua(b);
        if (!paragrafoEmBranco(b) && !ehRegua)
            break;
        if (ehRegua) {
            QTextCursor r(b);
            QTextBlockFormat f = b.blockFormat();
            f.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            r.setBlockFormat(f);
        }
        const QTextBlock proximo = b.next();
        // A next paragraph inside a table or another frame isn't joined, as the deletion would
        // cross the frame's border.
        const bool mesmoQuadro
            = proximo.isValid() && QTextCursor(proximo).currentFrame() == doc->rootFrame();
        if (paragrafoEmBranco(b) && mesmoQuadro) {
            // Junta ao próximo, que fica com o formato dele.
            const QTextBlockFormat formato = proximo.blockFormat();
            const QTextCharFormat letra = proximo.charFormat();
            QTextCursor j(b);
            j.setPosition(proximo.position(), QTextCursor::KeepAnchor);
            j.removeSelectedText();
            j.setBlockFormat(formato);
            j.setBlockCharFormat(letra);
        } else if (!ehRegua) {
            break;
        }
        // One ruler ends the cleaning, so blank lines or rulers after it stay as part of the body.
        if (ehRegua)
            break;
    }
    c.endEditBlock();
    marcarAlterado();
    return true;
}

// The menu's entry point. It speaks up only when nothing was found, as a removal shows in the text
// itself.
void ModelosDocumentoDialog::limparCabecalho()
{
    if (!removerCabecalho())
        Caixas::informar(this, QStringLiteral("Cabeçalho"),
            QStringLiteral("Este modelo não tem cabeçalho no começo."));
}
