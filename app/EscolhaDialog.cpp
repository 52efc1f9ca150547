/*
 * Builds a modal dialog around a search field and a table, runs it, and returns the id of the row
 * picked. The caller's callback refills the table once before the dialog opens and again on each
 * change of the search text. The selection ties the parts together: it enables the accept button,
 * and the result is read from it after the dialog closes. Returning 0 covers both cancelling and
 * accepting with nothing selected, so 0 cannot serve as a real id.
 */
#include "EscolhaDialog.h"

#include "Colunas.h"
#include "TeclaEnter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace EscolhaDialog {

namespace {

// Seta para baixo na busca desce para a tabela, já com uma linha marcada.
class DescerParaATabela : public QObject
{
public:
    // The search field is the QObject parent, so the filter is destroyed with the field it
    // watches.
    DescerParaATabela(QLineEdit* busca, QTableWidget* tabela)
        : QObject(busca)
        , m_tabela(tabela)
    {
    }

    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        // With an empty table the key goes on to the field, so focus never lands on a table with
        // nothing to select.
        if ((tecla != Qt::Key_Down && tecla != Qt::Key_PageDown) || m_tabela->rowCount() == 0)
            return false;
        m_tabela->setFocus(Qt::TabFocusReason);
        // An existing selection is kept; row 0 is only the fallback. Returning true afterwards
        // consumes the key, so it does not also move the selection one row further.
        if (m_tabela->selectedItems().isEmpty())
            m_tabela->selectRow(0);
        return true;
    }

private:
    QTableWidget* m_tabela;
};

// Uma só linha achada já fica marcada: Enter a escolhe.
void marcarUnica(QTableWidget* tabela)
{
    if (tabela->rowCount() == 1 && tabela->selectedItems().isEmpty())
        tabela->selectRow(0);
}

} // namespace

qint64 escolher(QWidget* parent, const Config& config, const Preencher& preencher)
{
    QDialog dialogo(parent);
    dialogo.setWindowTitle(config.titulo);
    dialogo.resize(config.tamanho);
    auto* layout = new QVBoxLayout(&dialogo);

    auto* ajuda = new QLabel(config.ajuda);
    ajuda->setWordWrap(true);
    ajuda->setTextFormat(Qt::RichText);
    layout->addWidget(ajuda);

    auto* busca = new QLineEdit;
    busca->setObjectName(config.nomeBusca);
    busca->setPlaceholderText(QStringLiteral("Buscar..."));
    busca->setClearButtonEnabled(true);
    layout->addWidget(busca);

    auto* tabela = new QTableWidget(0, static_cast<int>(config.colunas.size()));
    tabela->setObjectName(config.nomeTabela);
    tabela->setHorizontalHeaderLabels(config.colunas);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    Colunas::limitarAoMedir(tabela, 40);
    layout->addWidget(tabela, 1);

    auto* botoes = new QDialogButtonBox;
    QPushButton* botaoEscolher
        = botoes->addButton(QStringLiteral("Escolher"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    botaoEscolher->setEnabled(false);
    layout->addWidget(botoes);
    // A ação da janela é escolher: Enter escolhe a linha marcada, e só ela.
    TeclaEnter::soAcaoPropria(&dialogo, botaoEscolher);

    // Capturing the callback by reference is sound only because the dialog lives inside this
    // function: exec() blocks, and the connection dies with the dialog before the reference does.
    QObject::connect(busca, &QLineEdit::textChanged, tabela,
        [&preencher, tabela, botaoEscolher](const QString& texto) {
            preencher(tabela, texto, botaoEscolher);
            marcarUnica(tabela);
        });
    QObject::connect(tabela, &QTableWidget::itemSelectionChanged, botaoEscolher,
        [=] { botaoEscolher->setEnabled(!tabela->selectedItems().isEmpty()); });
    QObject::connect(tabela, &QTableWidget::cellDoubleClicked, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    busca->installEventFilter(new DescerParaATabela(busca, tabela));

    // The first fill comes after the connections, so selecting a lone row here already enables the
    // button through itemSelectionChanged.
    preencher(tabela, QString(), botaoEscolher);
    marcarUnica(tabela);
    busca->setFocus();
    if (dialogo.exec() != QDialog::Accepted)
        return 0;
    const QList<QTableWidgetItem*> selecionados = tabela->selectedItems();
    if (selecionados.isEmpty())
        return 0;
    // The id sits in column 0, whichever cell of the row comes first in the selection.
    const QTableWidgetItem* primeiro = tabela->item(selecionados.first()->row(), 0);
    return primeiro ? primeiro->data(Qt::UserRole).toLongLong() : 0;
}

} // namespace EscolhaDialog
