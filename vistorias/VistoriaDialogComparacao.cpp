/*
 * Lets the user compare the photos of an exit inspection with those of the entry inspection it is
 * based on, point by point, and sends the comparative report for signature. The points are read by
 * lerPares into m_pares, listed by preencherPontos, put on screen by mostrarPonto and written back
 * by gravarPonto at each edit. m_atual is the index of the point on screen, and m_preenchendo
 * tells changes made by the code from changes made by the user. A failed read sets m_atual to -1,
 * which stops the writing. The summary and the approval label are read again from Vistorias rather
 * than worked out from m_pares.
 */
#include "VistoriaDialogComparacao.h"

#include "Assinatura.h"
#include "AssinaturaEnvioDialog.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "VistoriaDialog.h"
#include "VistoriasLaudoAcoes.h"
#include "VistoriasTela.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString titulo = QStringLiteral("Entrada × Saída");

// A entrada em que a saída se baseia; 0 (nada a comparar) quando não foi lida.
qint64 entradaDa(qint64 idSaida)
{
    bool lida = false;
    QString erro;
    const Vistorias::Vistoria saida = Vistorias::carregar(idSaida, &lida, &erro);
    if (!lida)
        qWarning().noquote() << "[Vistorias]" << erro;
    // A failed read and an exit inspection with no base both give 0 here; the constructor later
    // tests for an id below 1 to choose its message, and the cause of a failed read goes to the
    // log.
    return lida ? saida.id_base : 0;
}

using VistoriasTela::botao;

// The 320×240 minimum is the same floor mostrarPonto uses for the picture size, so a scaled photo
// is never asked for below what the label can show.
QLabel* rotuloDeFoto(QWidget* pai)
{
    auto* l = new QLabel(pai);
    l->setMinimumSize(320, 240);
    l->setAlignment(Qt::AlignCenter);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    l->setToolTip(QStringLiteral(
        "Clique duas vezes no ponto, à esquerda, para abrir as fotos no tamanho real"));
    return l;
}

} // namespace

// Saves first because the dialog receives just the id and reads the inspection through Vistorias,
// not from this form. exec() blocks until it closes; then the rooms and the signature label are
// filled again, as the comparison may have changed both. The signal refreshes the label while the
// dialog is still open.
void VistoriaDialog::abrirComparacao()
{
    salvar();
    ComparacaoDialog d(this, m_v.id, m_concluida->isChecked());
    connect(&d, &ComparacaoDialog::aprovacaoMandada, this,
        &VistoriaDialog::atualizarAssinaturaComparativo);
    d.exec();
    preencherComodos(comodoAtual());
    atualizarAssinaturaComparativo();
}

// O título do ponto, as fotos da entrada e da saída lado a lado e a marca da comparação.
void ComparacaoDialog::montarFotos(QWidget* direita, QVBoxLayout* painel)
{
    m_titulo = new QLabel(direita);
    m_titulo->setObjectName(QStringLiteral("titulo"));
    m_titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    painel->addWidget(m_titulo);
    auto* fotos = new QHBoxLayout;
    auto* colEntrada = new QVBoxLayout;
    colEntrada->addWidget(new QLabel(QStringLiteral("<b>Entrada</b>"), direita));
    m_fotoEntrada = rotuloDeFoto(direita);
    m_fotoEntrada->setObjectName(QStringLiteral("fotoEntrada"));
    colEntrada->addWidget(m_fotoEntrada, 1);
    auto* colSaida = new QVBoxLayout;
    colSaida->addWidget(new QLabel(QStringLiteral("<b>Saída</b>"), direita));
    m_fotoSaida = rotuloDeFoto(direita);
    m_fotoSaida->setObjectName(QStringLiteral("fotoSaida"));
    colSaida->addWidget(m_fotoSaida, 1);
    fotos->addLayout(colEntrada, 1);
    fotos->addLayout(colSaida, 1);
    painel->addLayout(fotos, 1);
    m_marca = new QLabel(direita);
    m_marca->setObjectName(QStringLiteral("marca"));
    m_marca->setWordWrap(true);
    painel->addWidget(m_marca);
}

// Builds the widgets first, then reads the points, and connects the signals last, so that setting
// up the fields writes nothing. The read cannot come earlier: on failure it touches the title, the
// fields and the navigation buttons.
ComparacaoDialog::ComparacaoDialog(QWidget* parent, qint64 idSaida, bool concluida)
    : QDialog(parent)
    , m_idSaida(idSaida)
    , m_idEntrada(entradaDa(idSaida))
    , m_concluida(concluida)
{
    setWindowTitle(titulo);
    VistoriasTela::dimensionarJanela(this, QSize(1200, 800), QSize(800, 520));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral(
            "Cada foto da vistoria de entrada é um <b>ponto</b>; ao lado, a foto da saída tirada "
            "do mesmo lugar. Diga se cada ponto ficou <b>igual</b> ou <b>mudou</b> (com o reparo, "
            "que vai para o acerto). O programa compara as fotos e marca 🟢 <i>parece igual</i> "
            "ou 🟡 <i>olhe com atenção</i> (com a parte que mais mudou): é só uma ajuda, "
            "porque "
            "luz, horário e ângulo também mudam a foto. <b>Quem decide é você.</b>"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setTextFormat(Qt::RichText);
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    m_pontos = new QListWidget(divisor);
    m_pontos->setObjectName(QStringLiteral("pontos"));
    auto* direita = new QWidget(divisor);
    auto* painel = new QVBoxLayout(direita);
    painel->setContentsMargins(0, 0, 0, 0);
    montarFotos(direita, painel);

    auto* grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Resultado:"), direita), 0, 0);
    auto* linhaVeredito = new QHBoxLayout;
    m_igual = new QRadioButton(QStringLiteral("Igual"), direita);
    m_mudou = new QRadioButton(QStringLiteral("Mudou"), direita);
    // The group keeps the two answers exclusive and, unlike the automatic exclusivity of radio
    // buttons, can be switched off for a moment, which mostrarPonto needs for a point without an
    // answer.
    m_veredito = new QButtonGroup(this);
    m_veredito->addButton(m_igual);
    m_veredito->addButton(m_mudou);
    m_veredito->setExclusive(true);
    linhaVeredito->addWidget(m_igual);
    linhaVeredito->addWidget(m_mudou);
    linhaVeredito->addStretch();
    m_trocar = botao(direita, linhaVeredito, QStringLiteral("Trocar a foto da saída..."));
    m_trocar->setToolTip(QStringLiteral(
        "A foto da saída deste ponto é outra? Escolha entre as fotos do cômodo na saída."));
    grade->addLayout(linhaVeredito, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Observação:"), direita), 1, 0);
    m_observacao = new QLineEdit(direita);
    m_observacao->setObjectName(QStringLiteral("observacao"));
    m_observacao->setPlaceholderText(
        QStringLiteral("o que mudou (ex.: parede riscada, piso trincado)"));
    grade->addWidget(m_observacao, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Reparo (R$):"), direita), 2, 0);
    m_reparo = new CampoValor(direita);
    m_reparo->setObjectName(QStringLiteral("reparo"));
    m_reparo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_reparo->setMinimumWidth(130);
    m_reparo->setMaximumWidth(140);
    m_reparo->setCentavos(0);
    grade->addWidget(m_reparo, 2, 1, Qt::AlignLeft);
    painel->addLayout(grade);
    auto* navegar = new QHBoxLayout;
    m_anterior = botao(direita, navegar, QStringLiteral("◀ Anterior"));
    navegar->addStretch();
    m_proximo = botao(direita, navegar, QStringLiteral("Próximo ▶"));
    painel->addLayout(navegar);
    // Adding them again fixes the order in the splitter, list at 0 and photos at 1, which the
    // stretch factors below count on: extra width is shared 1 to 5.
    divisor->addWidget(m_pontos);
    divisor->addWidget(direita);
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 5);
    layout->addWidget(divisor, 1);

    auto* baixo = new QHBoxLayout;
    m_aprovacao = new QLabel(this);
    m_aprovacao->setObjectName(QStringLiteral("aprovacao"));
    m_aprovacao->setTextFormat(Qt::RichText);
    baixo->addWidget(m_aprovacao);
    baixo->addStretch();
    auto* laudo = botao(this, baixo, QStringLiteral("Laudo comparativo (PDF)"));
    auto* aprovar = botao(this, baixo, QStringLiteral("Mandar para aprovação..."));
    aprovar->setToolTip(QStringLiteral(
        "Gera o laudo comparativo e manda para o locador e o inquilino assinarem (o serviço de "
        "assinatura). Assinar = aprovar; recusar, com o motivo = contestar."));
    auto* fechar = botao(this, baixo, QStringLiteral("Fechar"));
    layout->addLayout(baixo);

    const bool leu = lerPares();
    if (m_concluida)
        travarEdicao();

    connect(m_pontos, &QListWidget::currentRowChanged, this, &ComparacaoDialog::mostrarPonto);
    connect(m_pontos, &QListWidget::itemDoubleClicked, this, &ComparacaoDialog::abrirFotosDoPonto);
    // An equal point has no repair, so choosing it clears the value before writing. The
    // m_preenchendo test keeps a stored value from being zeroed when mostrarPonto merely checks
    // the button. Passing from one answer to the other toggles both buttons, so gravarPonto runs
    // more than once; each run takes the whole state of the form, and the last one leaves the
    // final answer.
    connect(m_igual, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado && !m_preenchendo)
            m_reparo->setValor(0);
        gravarPonto();
    });
    connect(m_mudou, &QRadioButton::toggled, this, &ComparacaoDialog::gravarPonto);
    connect(m_observacao, &QLineEdit::editingFinished, this, &ComparacaoDialog::gravarPonto);
    connect(m_reparo, &CampoValor::valueChanged, this, &ComparacaoDialog::gravarPonto);
    connect(m_anterior, &QPushButton::clicked, this, [this] { andar(-1); });
    connect(m_proximo, &QPushButton::clicked, this, [this] { andar(+1); });
    connect(m_trocar, &QPushButton::clicked, this, &ComparacaoDialog::trocarFotoDaSaida);
    connect(laudo, &QPushButton::clicked, this, &ComparacaoDialog::gerarLaudoComparativo);
    connect(aprovar, &QPushButton::clicked, this, &ComparacaoDialog::mandarParaAprovacao);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);

    // Tested together with leu so that the error lerPares left in the title is not replaced by a
    // message saying there is nothing to compare.
    if (leu && m_pares.isEmpty()) {
        m_titulo->setText(m_idEntrada < 1
                ? QStringLiteral(
                    "Esta vistoria de saída não tem uma vistoria de entrada para comparar.")
                : QStringLiteral(
                    "A vistoria de entrada não tem fotos: não há pontos para comparar."));
        travarEdicao();
    }

    atualizarResumoComparacao();
    preencherPontos();
    // O primeiro ponto só depois de a janela estar na tela, com as fotos do tamanho de verdade.
    QTimer::singleShot(0, this, [this] { mostrarPonto(m_pontos->currentRow()); });
}

// Replaces m_pares whole, so a reference or pointer to a point taken before the call is no longer
// valid after it. Returns false on failure, with the error in the title and the fields locked.
bool ComparacaoDialog::lerPares()
{
    bool ok = false;
    QString erro;
    m_pares = Vistorias::pares(m_idSaida, &ok, &erro);
    if (ok)
        return true;
    // Sem os pontos lidos, nada se grava: o que estivesse na tela seria meia comparação.
    m_atual = -1;
    m_titulo->setText(erro);
    travarEdicao();
    return false;
}

// Used for a finished inspection, a failed read and an empty comparison. While there are points,
// the navigation buttons stay usable, so a finished comparison can still be looked through.
// Nothing in this class enables the locked fields again, and the report and approval buttons are
// left alone.
void ComparacaoDialog::travarEdicao()
{
    for (QWidget* w :
        std::initializer_list<QWidget*>{m_igual, m_mudou, m_observacao, m_reparo, m_trocar})
        w->setEnabled(false);
    if (m_pares.isEmpty()) {
        m_anterior->setEnabled(false);
        m_proximo->setEnabled(false);
    }
}

// Ao destruir, a nota perde o foco e avisaria que terminou, com os pontos já desfeitos.
ComparacaoDialog::~ComparacaoDialog()
{
    // Members such as m_pares are destroyed before the QWidget base deletes its child widgets, so
    // a late editingFinished would reach gravarPonto after its data is gone.
    m_observacao->disconnect(this);
}

// Gives the mark, the number and the room, as in "3 · Sala" after the mark. The room goes in last,
// so a "%1" typed in its name is not taken for a place to fill.
QString ComparacaoDialog::linhaDoPonto(const Vistorias::Par& p) const
{
    return QStringLiteral("%1  %2 · %3")
        .arg(VistoriasTela::marcaDoPar(p))
        .arg(p.numero)
        .arg(p.comodo);
}

void ComparacaoDialog::preencherPontos()
{
    // clear() and the new selection would otherwise fire currentRowChanged and run mostrarPonto
    // halfway through. The caller therefore has to show the point itself.
    const bool antes = m_pontos->blockSignals(true);
    const int atual = m_pontos->currentRow();
    m_pontos->clear();
    for (const Vistorias::Par& p : std::as_const(m_pares))
        m_pontos->addItem(linhaDoPonto(p));
    if (!m_pares.isEmpty())
        m_pontos->setCurrentRow(qBound(0, atual, int(m_pares.size()) - 1));
    m_pontos->blockSignals(antes);
}

// Puts one point on screen and makes it the one gravarPonto writes to. It may also compute and
// store the similarity, so showing a point can write. An index out of range, such as the -1 of an
// empty list, changes nothing.
void ComparacaoDialog::mostrarPonto(int indice)
{
    if (indice < 0 || indice >= m_pares.size())
        return;
    m_atual = indice;
    // The setters below fire the same signals as the user's edits. Without this flag gravarPonto
    // would write a half-filled form, mixing the previous point's fields into this one.
    m_preenchendo = true;
    Vistorias::Par& p = m_pares[indice];
    m_titulo->setText(
        QStringLiteral("Ponto %1 de %2 · %3").arg(p.numero).arg(m_pares.size()).arg(p.comodo));
    const bool temSaida = !p.foto_saida.isEmpty();
    QRectF regiao;
    if (temSaida) {
        const QString entrada = Vistorias::caminhoFoto(m_idEntrada, p.foto_entrada, false);
        const QString saida = Vistorias::caminhoFoto(m_idSaida, p.foto_saida, false);
        // Calculada uma vez e guardada; a região, que não se guarda, só para as diferentes.
        if (p.semelhanca < 0) {
            p.semelhanca = Vistorias::semelhanca(entrada, saida);
            Vistorias::gravarPar(m_idSaida, p);
            if (QListWidgetItem* i = m_pontos->item(indice))
                i->setText(linhaDoPonto(p));
        }
        // This second call is made for its region, which is drawn over the exit photo. The 0.8
        // limit must match the one that chooses the text below, which promises a yellow frame
        // under it.
        if (p.semelhanca >= 0 && p.semelhanca < 0.8)
            Vistorias::semelhanca(entrada, saida, &regiao);
    }
    // Leaves 4 pixels of slack but never goes below the label's minimum: 500×400 gives 496×396,
    // while 320×240 would give 316×236 and goes back to 320×240. The entry label's size serves
    // both photos, so they appear at the same scale limit.
    const QSize tamanho = (m_fotoEntrada->size() - QSize(4, 4)).expandedTo(QSize(320, 240));
    m_fotoEntrada->setPixmap(VistoriasTela::carregarFotoComDestaque(
        Vistorias::caminhoFoto(m_idEntrada, p.foto_entrada, true), tamanho, {}));
    if (temSaida) {
        m_fotoSaida->setText(QString());
        m_fotoSaida->setPixmap(VistoriasTela::carregarFotoComDestaque(
            Vistorias::caminhoFoto(m_idSaida, p.foto_saida, true), tamanho, regiao));
        // Rounded for display alone; the choice of text uses the raw value. A similarity of 0.796
        // reads 80% and still gets the yellow warning.
        const long porCento = std::lround(p.semelhanca * 100);
        if (p.semelhanca < 0)
            m_marca->setText(QStringLiteral(
                "· Não deu para comparar as duas fotos (uma delas não abriu): olhe você mesmo."));
        else if (p.semelhanca >= 0.8)
            m_marca->setText(
                QStringLiteral("🟢 Semelhança de %1%: parece igual (confira assim mesmo).")
                    .arg(porCento));
        else
            m_marca->setText(QStringLiteral("🟡 Semelhança de %1%: olhe com atenção. O quadro "
                                            "amarelo marca onde as fotos mais diferem (pode ser "
                                            "só luz ou ângulo).")
                                 .arg(porCento));
    } else {
        // A QLabel holds either a picture or a text, so the text is set last to be the one that
        // stays.
        m_fotoSaida->setPixmap(QPixmap());
        m_fotoSaida->setText(QStringLiteral("Sem foto da saída para este ponto.\nTire pelo celular "
                                            "(ou ponha em \"Pôr fotos...\" no cômodo) e volte "
                                            "aqui."));
        m_marca->setText(QStringLiteral("⚪ Falta a foto da saída deste ponto."));
    }
    // An exclusive group does not let its checked button be unchecked. Without this, a point with
    // no answer would show the answer of the point seen before it.
    m_veredito->setExclusive(false);
    m_igual->setChecked(p.resultado == QLatin1String("igual"));
    m_mudou->setChecked(p.resultado == QLatin1String("mudou"));
    m_veredito->setExclusive(true);
    m_observacao->setText(p.observacao);
    m_reparo->setCentavos(p.valor_reparo);
    m_anterior->setEnabled(indice > 0);
    m_proximo->setEnabled(indice + 1 < m_pares.size());
    m_preenchendo = false;
}

// Copies the form into the current point and stores it. Does nothing while mostrarPonto is filling
// the fields or when no valid point is current, as after a failed read. With neither button
// checked the result is stored empty, meaning not evaluated.
void ComparacaoDialog::gravarPonto()
{
    if (m_preenchendo || m_atual < 0 || m_atual >= m_pares.size())
        return;
    Vistorias::Par& p = m_pares[m_atual];
    p.resultado = m_igual->isChecked() ? QStringLiteral("igual")
        : m_mudou->isChecked()         ? QStringLiteral("mudou")
                                       : QString();
    p.observacao = m_observacao->text();
    p.valor_reparo = qMax<qint64>(0, m_reparo->centavos);
    // On failure the point in m_pares keeps the new values, so the next edit of this point tries
    // to store them again.
    if (!Vistorias::gravarPar(m_idSaida, p))
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível gravar o ponto %1. O que está na tela ainda não foi "
                           "guardado.")
                .arg(p.numero));
    if (QListWidgetItem* i = m_pontos->item(m_atual))
        i->setText(linhaDoPonto(p));
    atualizarResumoComparacao();
}

void ComparacaoDialog::trocarFotoDaSaida()
{
    if (m_atual < 0 || m_atual >= m_pares.size())
        return;
    // A copy, not a reference: lerPares replaces m_pares further down, and the old photo names are
    // still needed until then.
    const Vistorias::Par p = m_pares.at(m_atual);
    const QString trocar = QStringLiteral("Trocar a foto");
    if (p.id_comodo_saida <= 0) {
        Caixas::informar(this, trocar,
            QStringLiteral("Na saída não há um cômodo chamado \"%1\".").arg(p.comodo));
        return;
    }
    bool leu = false;
    const QStringList fotos = Vistorias::fotosDoComodo(m_idSaida, p.id_comodo_saida, &leu);
    if (!leu) {
        Caixas::informar(this, trocar,
            QStringLiteral("Não foi possível ler as fotos do cômodo \"%1\" na saída.")
                .arg(p.comodo));
        return;
    }
    if (fotos.isEmpty()) {
        Caixas::informar(this, trocar,
            QStringLiteral("O cômodo \"%1\" ainda não tem fotos na saída.").arg(p.comodo));
        return;
    }
    QDialog escolha(this);
    escolha.setObjectName(QStringLiteral("escolherFotoDaSaida"));
    escolha.setWindowTitle(QStringLiteral("A foto da saída do ponto %1").arg(p.numero));
    auto* layout = new QVBoxLayout(&escolha);
    layout->addWidget(
        new QLabel(QStringLiteral("Clique duas vezes na foto tirada do mesmo lugar:"), &escolha));
    auto* lista = new QListWidget(&escolha);
    lista->setViewMode(QListView::IconMode);
    lista->setIconSize(QSize(180, 135));
    lista->setGridSize(QSize(196, 150));
    lista->setResizeMode(QListView::Adjust);
    lista->setMinimumSize(640, 340);
    for (const QString& f : fotos) {
        auto* i = new QListWidgetItem(lista);
        // The item carries the file name as hidden data, since the list shows just the picture;
        // the double click reads it back from there.
        i->setData(Qt::UserRole, f);
        i->setIcon(QIcon(VistoriasTela::carregarFotoComDestaque(
            Vistorias::caminhoFoto(m_idSaida, f, false), lista->iconSize(), {})));
    }
    layout->addWidget(lista);
    QString escolhida;
    // Capturing by reference works because exec() below does not return while the list can still
    // be clicked. Closing the window another way leaves escolhida empty and nothing is changed.
    connect(lista, &QListWidget::itemDoubleClicked, &escolha, [&](QListWidgetItem* i) {
        escolhida = i->data(Qt::UserRole).toString();
        escolha.accept();
    });
    if (escolha.exec() != QDialog::Accepted || escolhida.isEmpty())
        return;

    Vistorias::Par novo = p;
    novo.foto_saida = escolhida;
    // Makes the old similarity void, so that mostrarPonto compares the entry photo with the newly
    // chosen one.
    novo.semelhanca = -1;
    // A foto de antes guarda a sua marca; a escolhida passa a ser deste lugar.
    if (!Vistorias::definirFotoBase(m_idSaida, escolhida, p.foto_entrada)
        || !Vistorias::gravarPar(m_idSaida, novo)) {
        Caixas::alertar(this, trocar,
            QStringLiteral("Não foi possível gravar a foto nova do ponto %1.").arg(p.numero));
    }
    // If this read fails, m_atual becomes -1 and mostrarPonto returns at once, leaving the error
    // in the title.
    lerPares();
    preencherPontos();
    mostrarPonto(m_atual);
    atualizarResumoComparacao();
}

void ComparacaoDialog::abrirFotosDoPonto()
{
    if (m_atual < 0 || m_atual >= m_pares.size())
        return;
    const Vistorias::Par& p = m_pares.at(m_atual);
    VistoriasTela::abrirNoVisualizador(Vistorias::caminhoFoto(m_idEntrada, p.foto_entrada, true));
    if (!p.foto_saida.isEmpty())
        VistoriasTela::abrirNoVisualizador(Vistorias::caminhoFoto(m_idSaida, p.foto_saida, true));
}

// Just moves the selection; currentRowChanged then runs mostrarPonto. At either end the target
// falls outside the list and the step is ignored.
void ComparacaoDialog::andar(int passo)
{
    const int alvo = m_pontos->currentRow() + passo;
    if (alvo >= 0 && alvo < m_pontos->count())
        m_pontos->setCurrentRow(alvo);
}

// Asks Vistorias again by id, so the summary reflects what was stored and not an edit that failed
// to be written. Each label shows its own error when its read fails.
void ComparacaoDialog::atualizarResumoComparacao()
{
    bool ok = false;
    QString erro;
    const Vistorias::Comparacao c = Vistorias::comparar(m_idSaida, &ok, &erro);
    m_resumo->setText(QStringLiteral("<b>")
        + (ok ? Vistorias::resumoComparacao(c) : erro).toHtmlEscaped() + QStringLiteral("</b>"));
    bool lida = false;
    QString erroSaida;
    const Vistorias::Vistoria saida = Vistorias::carregar(m_idSaida, &lida, &erroSaida);
    m_aprovacao->setText(
        lida ? VistoriasTela::rotuloAprovacao(saida.id_doc_comparativo) : erroSaida);
}

void ComparacaoDialog::gerarLaudoComparativo()
{
    VistoriasLaudoAcoes::emitirLaudoComparativo(this, m_idSaida);
    atualizarResumoComparacao();
}

void ComparacaoDialog::mandarParaAprovacao()
{
    bool ok = false;
    QString erro;
    const Vistorias::Comparacao c = Vistorias::comparar(m_idSaida, &ok, &erro);
    if (!ok) {
        Caixas::alertar(this, QStringLiteral("Mandar para aprovação"), erro);
        return;
    }
    // One pending point is enough to ask: 2 not evaluated and 0 without a photo still need a
    // confirmation. Refusing leaves before any report is made or signal sent.
    if ((c.semAvaliar != 0 || c.semFotoSaida != 0)
        && !Caixas::confirmar(this, QStringLiteral("Mandar para aprovação"),
            Vistorias::resumoComparacao(c)
                + QStringLiteral("\n\nMandar assim mesmo? O laudo mostra os pontos sem foto ou sem "
                                 "avaliar.")))
        return;
    if (!Assinatura::configurado()) {
        Caixas::informar(this, QStringLiteral("Mandar para aprovação"),
            QStringLiteral(
                "A assinatura digital ainda não está configurada (Documentos → "
                "Assinatura digital...).\n\nO laudo comparativo vai ser gerado e guardado "
                "em Documentos; dá para imprimir e assinar no papel."));
        VistoriasLaudoAcoes::emitirLaudoComparativo(this, m_idSaida);
    } else {
        const qint64 doc = VistoriasLaudoAcoes::emitirLaudoComparativo(this, m_idSaida);
        // An id of 0 or less means there is no document to send, so the signature dialog is not
        // opened.
        if (doc > 0)
            Assinatura::enviarDialogo(this, doc);
    }
    atualizarResumoComparacao();
    // Sent on both paths, with or without the signature service and whatever came of the sending,
    // so it is a cue to read the state again and not proof that the report went out.
    emit aprovacaoMandada();
}
