/*
 * Lets the user choose a site model from a grid of previews. escolher runs the dialog modally and
 * returns the chosen code; the constructor fills the grid from ModelosVitrine::lista and stores
 * each model's code and example address in its item. The current item of the list is the only
 * state: the buttons, codigoAtual and verExemplo all depend on it.
 */
#include "ModeloVitrineDialog.h"

#include "Anuncios.h"
#include "Caixas.h"
#include "ModelosVitrine.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kPapelCodigo = Qt::UserRole;
constexpr int kPapelExemplo = Qt::UserRole + 1;

} // namespace

ModeloVitrineDialog::ModeloVitrineDialog(QWidget* pai, const QString& atual)
    : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Modelo do site da vitrine"));
    QScreen* tela = pai && pai->screen() ? pai->screen() : QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->availableGeometry() : QRect(0, 0, 1280, 720);
    // Sizes are capped at 90% of the free screen area. On the fallback 1280 x 720, 90% is 1152 x
    // 648, so the dialog opens at 1080 x 648 and its minimum stays 480 x 360.
    setMinimumSize(int(qMin(480.0, 0.9 * area.width())), int(qMin(360.0, 0.9 * area.height())));
    resize(int(qMin(1080.0, 0.9 * area.width())), int(qMin(760.0, 0.9 * area.height())));
    // Must follow resize, because rect() is what gives the final size to centre.
    move(area.center() - rect().center());

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Escolha como a <b>sua vitrine</b> aparece no site (as cores, o topo e o "
                       "jeito de mostrar os imóveis). Os anúncios, as fotos e os dados de contato "
                       "são os mesmos em todos; dá para trocar quando quiser. <b>Ver exemplo no "
                       "site</b> mostra o modelo com imóveis de exemplo."),
        this);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);

    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("modelos"));
    lista->setViewMode(QListView::IconMode);
    lista->setIconSize(QSize(240, 170));
    // Each cell is 62 pixels taller than the 170 of the icon, which leaves room for the name and
    // the description under it.
    lista->setGridSize(QSize(262, 232));
    lista->setResizeMode(QListView::Adjust);
    lista->setMovement(QListView::Static);
    lista->setWordWrap(true);
    lista->setSpacing(4);
    const QList<ModelosVitrine::Modelo> modelos = ModelosVitrine::lista();
    for (const ModelosVitrine::Modelo& m : modelos) {
        auto* item = new QListWidgetItem(QIcon(ModelosVitrine::desenharPrevia(m, QSize(240, 170))),
            m.nome + QLatin1Char('\n') + m.descricao, lista);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setToolTip(m.descricao);
        item->setData(kPapelCodigo, m.codigo);
        item->setData(kPapelExemplo, m.exemplo_url);
        // If no code equals atual, no item is made current here and both buttons start disabled.
        if (m.codigo == atual)
            lista->setCurrentItem(item);
    }
    layout->addWidget(lista, 1);

    auto* botoes = new QDialogButtonBox(this);
    botaoExemplo
        = botoes->addButton(QStringLiteral("Ver exemplo no site"), QDialogButtonBox::ActionRole);
    botaoUsar = botoes->addButton(QStringLiteral("Usar este modelo"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);

    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(botaoExemplo, &QPushButton::clicked, this, [this] { verExemplo(); });
    connect(lista, &QListWidget::currentItemChanged, this, [this] { atualizarBotoes(); });
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // The selection made while filling the list came before the connect, so the first button state
    // has to be set by hand.
    atualizarBotoes();
}

QString ModeloVitrineDialog::codigoAtual() const
{
    const QListWidgetItem* item = lista->currentItem();
    return item ? item->data(kPapelCodigo).toString() : QString();
}

void ModeloVitrineDialog::atualizarBotoes()
{
    const bool tem = lista->currentItem() != nullptr;
    botaoUsar->setEnabled(tem);
    botaoExemplo->setEnabled(tem);
}

void ModeloVitrineDialog::verExemplo()
{
    const QListWidgetItem* item = lista->currentItem();
    if (!item)
        return;
    const QString endereco = ModelosVitrine::enderecoDoExemplo(
        item->data(kPapelCodigo).toString(), item->data(kPapelExemplo).toString());
    // The address may come from the downloaded catalogue, so a refusal is reported with at most
    // its first 200 characters, to keep the message box small.
    if (!Anuncios::abrirEndereco(endereco))
        Caixas::alertar(this, QStringLiteral("Anúncios"),
            QStringLiteral("Não abri o exemplo: o endereço que o site mandou não é de uma página "
                           "(http ou https).\n\n")
                + endereco.left(200),
            Caixas::Formato::Simples);
}

// An empty result means "no change" to the caller. The code is read while the dialog is still
// alive, as it comes from the list item.
QString ModeloVitrineDialog::escolher(QWidget* pai, const QString& atual)
{
    ModeloVitrineDialog dialogo(pai, atual);
    if (dialogo.exec() != QDialog::Accepted)
        return QString();
    return dialogo.codigoAtual();
}
