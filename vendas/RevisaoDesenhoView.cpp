/*
 * Shows each lot's contour as a painted, closed combo box and builds a real one for the row being
 * edited. The view's `edit` steers clicks, double clicks and F2 to the contour column; the
 * delegate then fills an editor from the model's `opcoes` and opens it at once. Choosing an item
 * writes the contour back through the model's `setData`, while closing the list without a choice
 * just closes the editor.
 */
#include "RevisaoDesenhoView.h"

#include "RevisaoDesenhoModelo.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// A lista do editor: avisa quando o usuário fecha a lista aberta, escolhendo
// ou não.
class ListaDeContornos : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // The timer is bound to this widget, so the signal is dropped if the editor is destroyed
    // before the event loop runs again.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Depois do `activated` de quem escolheu.
        QTimer::singleShot(0, this, [this] { emit listaFechada(); });
    }

signals:
    void listaFechada();
};

// A coluna do contorno: pinta uma lista fechada com o escolhido e monta a
// lista de verdade, já aberta, só na linha que se edita.
class ContornoDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(
        QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        // The cast needs the view to sit directly on a RevisaoDesenhoModelo: through a proxy model
        // it gives null, and the editor comes back empty and unconnected.
        auto* modelo = qobject_cast<const RevisaoDesenhoModelo*>(indice.model());
        auto* e = new ListaDeContornos(pai);
        e->setObjectName(QStringLiteral("escolhaContorno"));
        if (!modelo)
            return e;
        int atual = 0;
        for (const auto& [texto, contorno] : modelo->opcoes(indice.row(), &atual))
            e->addItem(texto, contorno);
        e->setCurrentIndex(atual);
        // `createEditor` is const, but `commitData` and `closeEditor` are non-const signals of the
        // delegate.
        auto* eu = const_cast<ContornoDelegate*>(this);
        // The commit goes first because the view still needs the live editor to call
        // `setModelData`; `closeEditor` lets it go.
        connect(e, &QComboBox::activated, eu, [eu, e] {
            emit eu->commitData(e);
            emit eu->closeEditor(e);
        });
        connect(e, &ListaDeContornos::listaFechada, eu, [eu, e] { emit eu->closeEditor(e); });
        // At this point the view has not yet placed or shown the editor, so opening the list now
        // would put it in the wrong spot; the zero timer waits until it has.
        QTimer::singleShot(0, e, [e] { e->showPopup(); });
        return e;
    }

    // A escolha já está na lista desde que ela foi montada.
    void setEditorData(QWidget*, const QModelIndex&) const override { }

    void setModelData(
        QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        auto* e = static_cast<QComboBox*>(editor);
        // Item data holds the contour number, which is what the model expects, not the position in
        // the list.
        modelo->setData(indice, e->currentData(), RevisaoDesenhoModelo::PapelContorno);
    }

    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& opcao, const QModelIndex&) const override
    {
        editor->setGeometry(opcao.rect);
    }

    void paint(
        QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        QStyleOptionViewItem fundo = opcao;
        initStyleOption(&fundo, indice);
        // The base control paints just background and selection; with its text left in, the value
        // would be drawn twice.
        fundo.text.clear();
        QStyle* estilo = opcao.widget ? opcao.widget->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &fundo, p, opcao.widget);
        const QStyleOptionComboBox lista = opcaoDaLista(opcao, indice);
        estilo->drawComplexControl(QStyle::CC_ComboBox, &lista, p, opcao.widget);
        estilo->drawControl(QStyle::CE_ComboBoxLabel, &lista, p, opcao.widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        const QStyleOptionComboBox lista = opcaoDaLista(opcao, indice);
        QStyle* estilo = opcao.widget ? opcao.widget->style() : QApplication::style();
        const QSize texto = opcao.fontMetrics.size(Qt::TextSingleLine, lista.currentText);
        return estilo->sizeFromContents(QStyle::CT_ComboBox, &lista, texto, opcao.widget);
    }

private:
    // Shared by `paint` and `sizeHint`, so the measured size matches what is drawn. Of the cell's
    // state just the enabled flag passes on, leaving selection and focus to the background.
    static QStyleOptionComboBox opcaoDaLista(
        const QStyleOptionViewItem& opcao, const QModelIndex& indice)
    {
        QStyleOptionComboBox lista;
        lista.rect = opcao.rect;
        lista.state = opcao.state & QStyle::State_Enabled;
        lista.palette = opcao.palette;
        lista.fontMetrics = opcao.fontMetrics;
        lista.direction = opcao.direction;
        lista.frame = true;
        lista.editable = false;
        lista.currentText = indice.data(Qt::DisplayRole).toString();
        return lista;
    }
};

} // namespace

RevisaoDesenhoView::RevisaoDesenhoView(QWidget* pai)
    : QTableView(pai)
{
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed);
    // Setting a delegate does not transfer ownership; the view owns it as its parent.
    setItemDelegateForColumn(RevisaoDesenhoModelo::ContornoDesenho, new ContornoDelegate(this));
}

// `AllEditTriggers` makes the base class skip its check of the configured triggers, which do not
// include a plain click. The cell must still be enabled and editable by the model's flags.
bool RevisaoDesenhoView::edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento)
{
    if (!indice.isValid())
        return QTableView::edit(indice, gatilho, evento);
    const QModelIndex lista = indice.siblingAtColumn(RevisaoDesenhoModelo::ContornoDesenho);
    // Um clique na célula do contorno abre a lista, como uma lista posta ali.
    if (indice.column() == RevisaoDesenhoModelo::ContornoDesenho && evento
        && evento->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton)
        return QTableView::edit(lista, AllEditTriggers, evento);
    // F2 ou um duplo clique em qualquer coluna editam o contorno da linha.
    if (gatilho == EditKeyPressed || gatilho == DoubleClicked)
        return QTableView::edit(lista, gatilho, evento);
    return QTableView::edit(indice, gatilho, evento);
}

#include "RevisaoDesenhoView.moc"
