// O diálogo "Características dos imóveis": a lista do escritório, com nomes,
// ordem e as escondidas.
#include "ImoveisCaracteristicasDialog.h"

#include "Caixas.h"
#include "Imoveis.h"
#include "TeclaEnter.h"

#include "Usuarios.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Imoveis {

namespace {

const QString tituloAvisos = QStringLiteral("Características");

// Compares without regard to case, but accents still count as a difference. Hidden features are in
// the list too, so their names are also taken. ignorar is the item being renamed: without it,
// changing only the case of a name would be refused as a duplicate of itself.
bool nomeRepetido(QListWidget* lista, const QString& nome, const QListWidgetItem* ignorar)
{
    for (int i = 0; i < lista->count(); ++i) {
        const QListWidgetItem* it = lista->item(i);
        if (it != ignorar && it->text().compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Pede um nome; vazio quando cancelou ou ficou curto demais.
QString pedirNome(QWidget* parent, const QString& titulo, const QString& atual)
{
    bool ok = false;
    const QString texto = QInputDialog::getText(
        parent, titulo, QStringLiteral("Nome (até 40 letras):"), QLineEdit::Normal, atual, &ok);
    // Cleaning comes before the length test, so spaces do not count: " a " becomes "a" and is
    // refused. Callers cannot tell this from a cancel and simply stop.
    const QString nome = nomeDeCaracteristica(texto);
    return ok && nome.size() >= 2 ? nome : QString();
}

// The item carries the whole feature: the code in UserRole (empty while unsaved), the name as text
// and the active flag as the check box. gerenciarCaracteristicas() rebuilds the list from these
// three when saving. The item has no owner until the caller adds it to a list.
QListWidgetItem* novoItem(const Caracteristica& c)
{
    auto* it = new QListWidgetItem(c.nome);
    it->setData(Qt::UserRole, c.codigo);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(c.ativo ? Qt::Checked : Qt::Unchecked);
    return it;
}

// passo is -1 for up and 1 for down; with no selection currentRow() is -1 and nothing moves. At
// either end of the list the target falls outside and the call does nothing.
void mover(QListWidget* lista, int passo)
{
    const int linha = lista->currentRow();
    const int destino = linha + passo;
    if (linha < 0 || destino < 0 || destino >= lista->count())
        return;
    // takeItem() hands the item over and insertItem() gives it back to the list. destino needs no
    // correction after the removal: moving row 2 down, the old row 3 slides to 2 and the item goes
    // in at 3, right after it.
    QListWidgetItem* it = lista->takeItem(linha);
    lista->insertItem(destino, it);
    // Keeps the moved item selected, so repeated clicks carry the same one along.
    lista->setCurrentItem(it);
}

void renomear(QListWidget* lista, QWidget* parent)
{
    QListWidgetItem* it = lista->currentItem();
    if (!it)
        return;
    const QString nome = pedirNome(parent, QStringLiteral("Renomear"), it->text());
    if (nome.isEmpty())
        return;
    if (nomeRepetido(lista, nome, it)) {
        Caixas::informar(parent, tituloAvisos, QStringLiteral("Já existe uma com esse nome."));
        return;
    }
    // Only the text changes. The code in UserRole stays, so saving updates the same row instead of
    // creating a new feature.
    it->setText(nome);
}

} // namespace

void novaCaracteristica(QListWidget* lista, QWidget* parent)
{
    // Hidden features count toward the limit, since the list holds them as well. The limit is
    // checked here and not in salvarCaracteristicas().
    if (lista->count() >= maximoCaracteristicas) {
        Caixas::informar(
            parent, tituloAvisos, QStringLiteral("A lista chegou a 120 características."));
        return;
    }
    const QString nome = pedirNome(parent, QStringLiteral("Nova característica"), QString());
    if (nome.isEmpty())
        return;
    if (nomeRepetido(lista, nome, nullptr)) {
        Caixas::informar(parent, tituloAvisos, QStringLiteral("Já existe uma com esse nome."));
        return;
    }
    // The empty code marks the item as new; salvarCaracteristicas() derives one from the name as
    // it stands when saving, after any rename. The item starts checked and goes to the end of the
    // list.
    QListWidgetItem* it = novoItem({QString(), nome, true});
    lista->addItem(it);
    lista->setCurrentItem(it);
}

// Returns true only when the list was written. Missing permission, a failed read, a cancel and a
// failed save all give false, and all but the cancel show a message first.
bool gerenciarCaracteristicas(QWidget* parent)
{
    // A lista vale para todos os imóveis: mudar é mudar imóveis.
    if (Usuarios::nivel(QStringLiteral("imoveis")) < 2) {
        Caixas::informar(parent, tituloAvisos,
            QStringLiteral("Você não tem permissão para mudar a lista de características."));
        return false;
    }
    // Sem a lista lida, o diálogo não abre vazio: salvar esconderia as que faltam.
    bool lidas = false;
    const QList<Caracteristica> atuais = carregarCaracteristicas(&lidas);
    if (!lidas) {
        Caixas::alertar(parent, tituloAvisos,
            QStringLiteral("Não foi possível ler a lista de características. Tente de novo."));
        return false;
    }
    QDialog dialogo(parent);
    dialogo.setWindowTitle(QStringLiteral("Características dos imóveis"));
    auto* layout = new QVBoxLayout(&dialogo);

    auto* ajuda = new QLabel(QStringLiteral(
        "As características que se marcam nos imóveis (e aparecem no anúncio do site). Acrescente "
        "as suas, mude o nome e a ordem. <b>Desmarcada = escondida</b>: não aparece mais para "
        "marcar, mas os imóveis que já têm continuam com ela."));
    ajuda->setWordWrap(true);
    ajuda->setTextFormat(Qt::RichText);
    ajuda->setMinimumWidth(440);
    layout->addWidget(ajuda);

    // Widgets are created without a parent; adding them to the layout makes them children of the
    // dialog, which lives on the stack and destroys them on return.
    auto* lista = new QListWidget;
    lista->setObjectName(QStringLiteral("listaCaracteristicas"));
    lista->setMinimumHeight(360);
    for (const Caracteristica& c : atuais)
        lista->addItem(novoItem(c));
    layout->addWidget(lista, 1);

    auto* linha = new QHBoxLayout;
    auto* nova = new QPushButton(QStringLiteral("Nova..."));
    auto* renomeia = new QPushButton(QStringLiteral("Renomear..."));
    auto* sobe = new QPushButton(QStringLiteral("▲"));
    auto* desce = new QPushButton(QStringLiteral("▼"));
    sobe->setFixedWidth(34);
    desce->setFixedWidth(34);
    for (QPushButton* b : {nova, renomeia, sobe, desce})
        linha->addWidget(b);
    linha->addStretch();
    layout->addLayout(linha);

    auto* botoes = new QDialogButtonBox;
    botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    // Enter (na lista, no nome) não grava a lista sem o clique em "Salvar".
    TeclaEnter::soAcaoPropria(&dialogo);

    // The buttons change only the list widget. The table keeps its old content until the dialog is
    // accepted, which is what lets Cancelar discard the edits.
    QObject::connect(nova, &QPushButton::clicked, &dialogo,
        [lista, d = &dialogo] { novaCaracteristica(lista, d); });
    QObject::connect(
        renomeia, &QPushButton::clicked, &dialogo, [lista, d = &dialogo] { renomear(lista, d); });
    QObject::connect(sobe, &QPushButton::clicked, &dialogo, [lista] { mover(lista, -1); });
    QObject::connect(desce, &QPushButton::clicked, &dialogo, [lista] { mover(lista, 1); });
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    if (dialogo.exec() != QDialog::Accepted)
        return false;
    // Read after exec() returns, while the dialog object and its list still exist. Row order is
    // the order that gets saved: row 0 is stored with ordem 1. An unchecked item goes along as
    // inactive rather than being left out, because leaving it out would not change its row.
    QList<Caracteristica> itens;
    for (int i = 0; i < lista->count(); ++i) {
        const QListWidgetItem* it = lista->item(i);
        itens.append(
            {it->data(Qt::UserRole).toString(), it->text(), it->checkState() == Qt::Checked});
    }
    QString erro;
    if (!salvarCaracteristicas(itens, &erro)) {
        Caixas::alertar(parent, tituloAvisos, QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    return true;
}

} // namespace Imoveis
