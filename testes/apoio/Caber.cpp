/*
 * Measures widgets as they are currently laid out and describes in text what doesn't fit: windows,
 * buttons, labels, table columns and scroll areas. Nothing here forces a layout, so the caller
 * must have shown and sized the widgets first. The checks walk the child widgets, compare actual
 * geometry with size hints, font metrics or the rectangles of ancestors, and name the culprit
 * through nomeDe. They keep no state between calls, and an empty list means nothing was found.
 */
#include "Caber.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <limits>

namespace Caber {

namespace {

// Falls back to the class name, plus the window title if there is one, so a widget without an
// object name can still be located in a failure message.
QString nomeDe(const QWidget* w)
{
    const QString titulo = w->window()->windowTitle();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
            + (titulo.isEmpty() ? QString() : " em " + titulo)
                                     : w->objectName();
}

// Dentro de uma área de rolagem o que não aparece é para rolar, não está cortado.
bool rolando(const QWidget* w, const QWidget* ate)
{
    // The walk starts at the parent and stops before `ate`, so a scroll area that is itself the
    // limit doesn't count.
    for (const QWidget* p = w->parentWidget(); p && p != ate; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

} // namespace

QStringList foraDaTela()
{
    QStringList r;
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (!t->isVisible() || t->windowType() == Qt::ToolTip || t->windowType() == Qt::Popup)
            continue;
        const QRect livre = t->screen()->availableGeometry();
        // The frame includes the title bar and borders, and the available area leaves out space
        // reserved by the system such as a taskbar. Both are in desktop coordinates, so they
        // compare directly, also on a second screen.
        const QRect onde = t->frameGeometry();
        if (!livre.contains(onde))
            r << QStringLiteral("%1: %2,%3 %4×%5 fora de %6×%7")
                     .arg(nomeDe(t))
                     .arg(onde.x())
                     .arg(onde.y())
                     .arg(onde.width())
                     .arg(onde.height())
                     .arg(livre.width())
                     .arg(livre.height());
    }
    return r;
}

QStringList botoesCortados(QWidget* janela)
{
    QStringList r;
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
        // Visibility is relative to `janela`, so the check also works while the window itself
        // isn't shown.
        if (!b->isVisibleTo(janela) || b->text().isEmpty() || rolando(b, janela))
            continue;
        const QSize dica = b->sizeHint();
        // Height gets two pixels of tolerance and width none: with a hint of 80×30, a button of
        // 80×28 passes, while 80×27 or 79×30 is reported.
        if (b->width() < dica.width() || b->height() < dica.height() - 2)
            r << QStringLiteral("\"%1\": %2×%3, precisa de %4×%5")
                     .arg(b->text())
                     .arg(b->width())
                     .arg(b->height())
                     .arg(dica.width())
                     .arg(dica.height());
        // Cortado por quem o contém: o retângulo dele, visto de cada antepassado.
        for (QWidget* p = b->parentWidget(); p; p = p->parentWidget()) {
            const QRect noPai(b->mapTo(p, QPoint(0, 0)), b->size());
            if (!p->rect().contains(noPai)) {
                r << QStringLiteral("\"%1\" cortado por %2").arg(b->text(), nomeDe(p));
                // The innermost ancestor that clips is enough, so a button yields at most two
                // lines, one for its size and one for the clipping.
                break;
            }
            if (p == janela)
                break;
        }
    }
    return r;
}

QStringList foraDaVista(const QList<QAbstractButton*>& botoes)
{
    QStringList r;
    for (QAbstractButton* b : botoes) {
        if (!b->isVisible())
            continue;
        // Unlike botoesCortados, this doesn't excuse scroll areas: the climb passes through the
        // viewport, where a button scrolled away falls outside the rectangle. In a viewport 600
        // high, a button at y=580 with height 30 ends at 609, past the last row 599, and is
        // reported.
        for (QWidget* p = b->parentWidget(); p; p = p->parentWidget()) {
            const QRect noPai(b->mapTo(p, QPoint(0, 0)), b->size());
            if (!p->rect().contains(noPai)) {
                r << QStringLiteral("\"%1\" fora da vista em %2: de y=%3 a y=%4, a vista vai "
                                    "de 0 a %5")
                         .arg(b->text(), nomeDe(p))
                         .arg(noPai.top())
                         .arg(noPai.bottom())
                         .arg(p->height() - 1);
                break;
            }
            if (p->isWindow())
                break;
        }
    }
    return r;
}

QStringList rotulosCortados(QWidget* janela)
{
    QStringList r;
    for (QLabel* l : janela->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(janela) || !l->wordWrap() || l->text().isEmpty())
            continue;
        // The height the wrapped text needs at the label's present width, so a narrower label
        // demands more lines.
        const int precisa = l->heightForWidth(l->width());
        if (l->height() < precisa)
            r << QStringLiteral("\"%1\": %2 px de altura, o texto pede %3")
                     .arg(l->text().left(40))
                     .arg(l->height())
                     .arg(precisa);
    }
    return r;
}

bool colunaDeValorOuSituacao(const QString& titulo)
{
    static const QStringList nomes = {QStringLiteral("Valor"), QStringLiteral("Situação"),
        QStringLiteral("Total"), QStringLiteral("Recebido"), QStringLiteral("Descontos"),
        QStringLiteral("Repassar"), QStringLiteral("Taxa"), QStringLiteral("Multa e juros"),
        QStringLiteral("Hoje"), QStringLiteral("Aluguel")};
    // A prefix match, case sensitive, so a longer title such as "Valor pago" counts too.
    for (const QString& n : nomes)
        if (titulo.startsWith(n))
            return true;
    return false;
}

// Reports cut columns only when the table could have avoided at least one of them. If a column of
// 100 needs 130 and another of 200 needs 150, the 50 spare covers the missing 30 and the cut is
// listed; with 20 spare it isn't.
QStringList cortadasComSobra(QWidget* raiz)
{
    QStringList r;
    for (QTableView* t : raiz->findChildren<QTableView*>()) {
        if (!t->isVisible() || !t->model())
            continue;
        QHeaderView* h = t->horizontalHeader();
        const QAbstractItemModel* m = t->model();
        int sobra = 0;
        QStringList cortadas;
        int menorFalta = std::numeric_limits<int>::max();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString titulo = m->headerData(c, Qt::Horizontal).toString();
            // Starting from the header's hint reserves room for the title. If only the title is
            // too wide, `maisComprido` stays empty, so the column isn't listed as cut but its
            // shortage is taken from the spare.
            int maior = h->sectionSizeHint(c);
            QString maisComprido;
            // At most 200 rows are measured, which bounds the cost on long tables; longer texts
            // further down go unnoticed.
            for (int l = 0; l < std::min(m->rowCount(), 200); ++l) {
                const QString texto = m->index(l, c).data().toString();
                // Com a margem da célula, sem contar como corte um ou dois pixels.
                const int precisa = t->fontMetrics().horizontalAdvance(texto) + 4;
                if (!texto.isEmpty() && precisa > maior) {
                    maior = precisa;
                    maisComprido = texto;
                }
            }
            const int tem = h->sectionSize(c);
            // Numa tabela que quebra linha, o texto cabe se cabe nas linhas da célula.
            const int linhas = t->wordWrap() && m->rowCount() > 0
                ? std::max(1, t->rowHeight(0) / t->fontMetrics().lineSpacing())
                : 1;
            // Takes 8 pixels off for margins and counts 80% of each line as usable, since wrapping
            // at words leaves gaps. With two lines and a column of 108, that is 2 × 100 × 8 / 10 =
            // 160: a text of 150 fits, one of 170 doesn't.
            const bool cabeQuebrando = linhas > 1 && maior <= linhas * (tem - 8) * 8 / 10;
            if (maior > tem && !maisComprido.isEmpty() && !cabeQuebrando) {
                cortadas << QStringLiteral("%1/%2: \"%3\" (%4 > %5)")
                                .arg(nomeDe(t), titulo, maisComprido)
                                .arg(maior)
                                .arg(tem);
                menorFalta = std::min(menorFalta, maior - tem);
            } else {
                sobra += tem - maior;
            }
        }
        // The smallest shortage decides, but then every cut column of the table is listed.
        if (!cortadas.isEmpty() && sobra >= menorFalta)
            for (const QString& c : std::as_const(cortadas))
                r << QStringLiteral("%1, com %2 px sobrando nas outras colunas").arg(c).arg(sobra);
    }
    return r;
}

// Stricter than cortadasComSobra: it reads all rows, allows no wrapping and ignores spare room
// elsewhere. `conta` must be callable, and one column can yield two lines, for cut text and for
// lying past the right edge.
QStringList colunasCortadas(QWidget* raiz, const std::function<bool(const QString&)>& conta)
{
    QStringList r;
    for (QTableView* t : raiz->findChildren<QTableView*>()) {
        if (!t->isVisible() || !t->model())
            continue;
        QHeaderView* h = t->horizontalHeader();
        const QAbstractItemModel* m = t->model();
        const int deslocado = t->horizontalScrollBar()->value();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString titulo = m->headerData(c, Qt::Horizontal).toString();
            if (!conta(titulo))
                continue;
            int maior = 0;
            QString maisComprido;
            for (int l = 0; l < m->rowCount(); ++l) {
                const QString texto = m->index(l, c).data().toString();
                const int precisa = t->fontMetrics().horizontalAdvance(texto) + 8;
                if (!texto.isEmpty() && precisa > maior) {
                    maior = precisa;
                    maisComprido = texto;
                }
            }
            if (maior > h->sectionSize(c))
                r << QStringLiteral("%1/%2: \"%3\" (%4 > %5)")
                         .arg(nomeDe(t), titulo, maisComprido)
                         .arg(maior)
                         .arg(h->sectionSize(c));
            // Right edge of the column within the viewport. With the bar at 0, a column at 900
            // with width 120 ends at 1020, beyond a viewport of 1000.
            const int fim = h->sectionPosition(c) + h->sectionSize(c) - deslocado;
            if (fim > t->viewport()->width())
                r << QStringLiteral("%1/%2: atrás da rolagem de lado (%3 > %4)")
                         .arg(nomeDe(t), titulo)
                         .arg(fim)
                         .arg(t->viewport()->width());
        }
    }
    return r;
}

int larguraOferecida(QWidget* tela)
{
    // QScrollArea puts its widget inside the viewport, so the area is the grandparent, not the
    // parent.
    auto* rolagem = tela && tela->parentWidget()
        ? qobject_cast<QScrollArea*>(tela->parentWidget()->parentWidget())
        : nullptr;
    if (!rolagem)
        return -1;
    // maximumViewportSize is computed as if no scroll bars were shown, so a visible vertical bar
    // must be subtracted: 800 with a bar of 14 gives 786.
    return rolagem->maximumViewportSize().width()
        - (rolagem->verticalScrollBar()->isVisible()
                ? rolagem->verticalScrollBar()->sizeHint().width()
                : 0);
}

void fotografar(QWidget* w, const QString& nome)
{
    // Unset or empty, the variable turns this into a no-op, so calls can stay in the tests.
    const QString pasta = qEnvironmentVariable("VINDARA_FOTOS");
    if (!pasta.isEmpty())
        w->grab().save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

QStringList rolamDeLado(QWidget* raiz)
{
    QStringList r;
    for (QScrollArea* a : raiz->findChildren<QScrollArea*>()) {
        // The maximum is the number of pixels hidden sideways; a bar that is shown but has nothing
        // to scroll isn't a problem.
        if (!a->isVisible() || !a->horizontalScrollBar()->isVisible()
            || a->horizontalScrollBar()->maximum() == 0)
            continue;
        r << QStringLiteral("%1 rola de lado (%2 px a mais)")
                 .arg(nomeDe(a))
                 .arg(a->horizontalScrollBar()->maximum());
    }
    return r;
}

} // namespace Caber
