/*
 * Hosts one screen widget in a dialog sized to its content, within 90% of the available screen
 * area. The constructor places the widget, merges the close button into the widget's own button
 * row when it has one, and routes both ways of ending through reject(), which asks the widget
 * first. Size adjustments requested while hidden wait for showEvent; later layout requests seen by
 * the event filter are merged into one adjustment per event loop turn. The first adjustment may
 * shrink the height, the later ones only grow the window.
 */
#include "FichaDialog.h"

#include "TeclaEnter.h"
#include "TelaBase.h"
#include "Telas.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Área disponível da tela (direita e base inclusivas); sem tela, 1280 × 720.
QRect areaDisponivel(QScreen* tela)
{
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    if (!tela)
        return QRect(QPoint(0, 0), QPoint(1279, 719));
    return tela->availableGeometry();
}

// O maior tamanho: 90% da área, truncado.
QSize tamanhoMaximo(const QRect& area)
{
    return QSize(9 * area.width() / 10, 9 * area.height() / 10);
}

} // namespace

FichaDialog::FichaDialog(QWidget* parent, TelaBase* tela_, QSize tamanho)
    : QDialog(parent)
    , tela(tela_)
{
    QScreen* telaDoPai = parent ? parent->screen() : nullptr;
    const QRect area = areaDisponivel(telaDoPai);
    const QSize maximo = tamanhoMaximo(area);

    // The minimum is capped by the maximum, so a small screen still gets a window that fits: an
    // area 500 wide gives a maximum of 450, which replaces 480.
    setMinimumSize(std::min(480, maximo.width()), std::min(360, maximo.height()));
    resize(std::min(tamanho.width(), maximo.width()), std::min(tamanho.height(), maximo.height()));
    const int x1 = area.left(), y1 = area.top(), x2 = area.right(), y2 = area.bottom();
    // Centres on the available area, whose origin need not be 0,0 with several monitors. An 800
    // wide window on a 0 to 1919 area lands at 959 - 400 = 559.
    move((x1 + x2) / 2 - width() / 2, (y1 + y2) / 2 - height() / 2);

    // Enter nos campos não aperta botão nenhum: a ficha não tem ação padrão.
    TeclaEnter::soAcaoPropria(this);

    auto* layout = new QVBoxLayout(this);
    if (tela) {
        // Reparenting hands ownership of the widget to the dialog, so it is destroyed along with
        // it.
        tela->setParent(this);
        layout->addWidget(tela, 1);
        connect(tela, &TelaBase::tituloMudou, this, [this](const QString& titulo) {
            if (!titulo.isEmpty())
                setWindowTitle(titulo);
        });
        connect(tela, &TelaBase::terminou, this, [this] { reject(); });
    }

    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setFixedWidth(170);

    QBoxLayout* barra = tela ? tela->barraDeBotoes() : nullptr;
    if (barra) {
        // Tira os espaçadores da fileira e centraliza os botões com "Fechar" no fim.
        for (int i = barra->count() - 1; i >= 0; --i) {
            // The loop runs backwards because takeAt shifts the later indices down. The removed
            // item no longer belongs to the layout and has to be deleted here.
            if (barra->itemAt(i)->spacerItem())
                delete barra->takeAt(i);
        }
        barra->insertStretch(0, 0);
        Telas::ajustarLargura(fechar);
        barra->addWidget(fechar);
        barra->addStretch(0);
    } else {
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        linha->addWidget(fechar);
        layout->addLayout(linha);
    }
    connect(fechar, &QPushButton::clicked, this, [this] { reject(); });
}

void FichaDialog::ajustarAoConteudo(bool primeiraVez)
{
    if (!isVisible()) {
        // A hidden window has no settled geometry to measure. Only the request is remembered, not
        // its argument: showEvent runs it as a first adjustment.
        ajustePendente = true;
        return;
    }

    // Starting at INT_MIN lets a negative difference through, so the first pass can reduce the
    // height. Starting at 0, as the width does in both cases, allows growth only.
    int extraH = primeiraVez ? INT_MIN : 0;
    int extraW = 0;
    bool achouArea = false;
    const auto areas = findChildren<QScrollArea*>();
    const auto medir = [&] {
        for (QScrollArea* rolagem : areas) {
            QWidget* conteudo = rolagem->widget();
            // Scroll areas on tab pages that are not current are skipped; the first pass reaches
            // them by switching tabs.
            if (!conteudo || !rolagem->isVisibleTo(this))
                continue;
            achouArea = true;
            // O tamanho guardado pelo layout pode ser de antes de uma aba aparecer.
            if (primeiraVez && conteudo->layout())
                conteudo->layout()->invalidate();
            const QSize precisa = conteudo->sizeHint().expandedTo(conteudo->minimumSizeHint());
            // The difference is between what the content needs and what the viewport shows, and
            // the largest one wins. Content needing 700 in a 500 high viewport asks for 200 more.
            extraH = std::max(extraH, precisa.height() - rolagem->viewport()->height());
            extraW = std::max(extraW, precisa.width() - rolagem->viewport()->width());
        }
    };
    medir();
    // Na primeira vez, a aba mais alta dá o tamanho: trocar de aba depois não
    // faz a janela pular. A troca aqui não avisa ninguém.
    if (primeiraVez) {
        for (QTabWidget* abas : findChildren<QTabWidget*>()) {
            if (!abas->isVisibleTo(this) || abas->count() < 2)
                continue;
            const QSignalBlocker bloqueio(abas);
            const int atual = abas->currentIndex();
            for (int i = 0; i < abas->count(); ++i) {
                if (i == atual || !abas->isTabVisible(i))
                    continue;
                abas->setCurrentIndex(i);
                // A page that was never shown may not have its style applied yet, which would
                // change its size hints.
                abas->currentWidget()->ensurePolished();
                medir();
            }
            abas->setCurrentIndex(atual);
        }
    }
    // Without a scroll area the dialog's own hints decide: the preferred height, and only the
    // minimum width.
    if (!achouArea) {
        extraH = sizeHint().height() - height();
        if (!primeiraVez)
            extraH = std::max(extraH, 0);
        extraW = std::max(minimumSizeHint().width() - width(), 0);
    }
    if (extraH == INT_MIN || (extraH == 0 && extraW == 0))
        return;

    const QRect area = areaDisponivel(screen());
    const QSize maximo = tamanhoMaximo(area);
    // Clamped to both limits: a height of 600 plus 400 with a maximum of 972 becomes 972, and the
    // content scrolls for the rest.
    const int novaH = std::min(std::max(height() + extraH, minimumHeight()), maximo.height());
    const int novaW = std::min(std::max(width() + extraW, minimumWidth()), maximo.width());
    if (QSize(novaW, novaH) == size())
        return;

    // Mantém o centro, sem sair da área disponível.
    const QRect atual = geometry();
    const int esquerda = std::max(area.left(),
        std::min((atual.left() + atual.right()) / 2 - (novaW - 1) / 2, area.right() - novaW));
    const int topo = std::max(area.top(),
        std::min((atual.top() + atual.bottom()) / 2 - (novaH - 1) / 2, area.bottom() - novaH));
    resize(novaW, novaH);
    move(esquerda, topo);
}

void FichaDialog::reject()
{
    // The close button, the widget's ending signal and Esc all arrive here, so none of them skips
    // the widget's consent.
    if (!tela || tela->podeSair())
        QDialog::reject();
}

void FichaDialog::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (ajustePendente) {
        ajustePendente = false;
        // Waits for the event loop so the layout of the newly shown window is in place before
        // measuring. The flag is cleared first, so one pending request gives one adjustment.
        QTimer::singleShot(0, this, [this] { ajustarAoConteudo(true); });
    }
}

bool FichaDialog::eventFilter(QObject* observado, QEvent* evento)
{
    if (evento->type() == QEvent::LayoutRequest && !ajusteAgendado && isVisible()) {
        ajusteAgendado = true;
        QTimer::singleShot(0, this, [this] {
            ajustarAoConteudo(false);
            // Cleared only after the adjustment, so layout requests delivered while it runs do not
            // schedule another one.
            ajusteAgendado = false;
        });
    }
    return QDialog::eventFilter(observado, evento);
}
