/*
 * Hides the buttons a caller's test picks and keeps them hidden: one event filter, owned by the
 * screen, hides each again whenever it is shown.
 */
#include "OrvalisUsuariosTela.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace OrvalisUsuarios {

namespace {

// Reesconde o botão travado sempre que alguém tenta mostrá-lo.
class Trava : public QObject
{
public:
    explicit Trava(QObject* parent)
        : QObject(parent)
    {
    }

    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Show || ev->type() == QEvent::ShowToParent) {
            // Hiding waits for a later event loop turn, once the show has finished; with w as
            // context, the call is dropped if the button dies first.
            if (auto* w = qobject_cast<QWidget*>(obj))
                QTimer::singleShot(0, w, [w] { w->hide(); });
        }
        return false;
    }
};

} // namespace

void travar(QWidget* tela, const std::function<bool(QAbstractButton*)>& esconder)
{
    if (!tela || !esconder)
        return;
    Trava* trava = nullptr;
    const auto botoes = tela->findChildren<QPushButton*>();
    for (QPushButton* b : botoes) {
        if (!esconder(b))
            continue;
        if (!trava)
            trava = new Trava(tela);
        b->hide();
        b->installEventFilter(trava);
    }
}

} // namespace OrvalisUsuarios
