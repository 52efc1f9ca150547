/*
 * Installs two event filters that decide what a plain Enter does. The dialog filter clears the
 * automatic default buttons each time the dialog is shown and then clicks the chosen button, or
 * nothing, when an Enter reaches the dialog itself. The list filter turns Enter on the selected
 * current row into doubleClicked. Each filter is a child of the object it watches and dies with
 * it.
 */
#include "TeclaEnter.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace TeclaEnter {

namespace {

class Filtro : public QObject
{
public:
    Filtro(QDialog* dialogo, QPushButton* padrao)
        : QObject(dialogo)
        , m_dialogo(dialogo)
        , m_padrao(padrao)
    {
    }

    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (alvo != m_dialogo)
            return false;
        if (evento->type() == QEvent::Show) {
            tirarAutoPadrao();
            return false;
        }
        if (evento->type() != QEvent::KeyPress)
            return false;
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        // The keypad Enter carries KeypadModifier, which is dropped here so both keys count as
        // plain; Ctrl+Enter or Shift+Enter passes on.
        const Qt::KeyboardModifiers mods = tecla->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        // Chegou ao diálogo: nenhum campo usou o Enter.
        if (m_padrao && m_padrao->isVisible() && m_padrao->isEnabled())
            m_padrao->click();
        // Consumed even when no button was clicked; otherwise QDialog would look for a default
        // button by itself.
        return true;
    }

private:
    void tirarAutoPadrao()
    {
        const auto botoes = m_dialogo->findChildren<QPushButton*>();
        for (QPushButton* b : botoes) {
            if (b == m_padrao)
                continue;
            // A focused push button with autoDefault clicks itself on Enter; without it the key
            // goes on up to the dialog.
            b->setAutoDefault(false);
            b->setDefault(false);
        }
        if (m_padrao)
            m_padrao->setDefault(true);
    }

    QDialog* m_dialogo;
    // Becomes null if the button is destroyed before the dialog, and Enter then does nothing.
    QPointer<QPushButton> m_padrao;
};

class EnterAbre : public QObject
{
public:
    explicit EnterAbre(QAbstractItemView* lista)
        : QObject(lista)
        , m_lista(lista)
    {
    }

    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (alvo != m_lista || evento->type() != QEvent::KeyPress)
            return false;
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Com um editor aberto o Enter vai para ele, não chega aqui.
        const QModelIndex atual = m_lista->currentIndex();
        // The current row can be unselected, for example after the selection is cleared; Enter
        // must not open it then.
        if (!atual.isValid() || !m_lista->selectionModel()
            || !m_lista->selectionModel()->isSelected(atual))
            return false;
        emit m_lista->doubleClicked(atual);
        return true;
    }

private:
    QAbstractItemView* m_lista;
};

} // namespace

void abrirComEnter(QAbstractItemView* lista)
{
    if (lista)
        lista->installEventFilter(new EnterAbre(lista));
}

void soAcaoPropria(QDialog* dialogo, QPushButton* padrao)
{
    if (!dialogo)
        return;
    dialogo->installEventFilter(new Filtro(dialogo, padrao));
}

} // namespace TeclaEnter
