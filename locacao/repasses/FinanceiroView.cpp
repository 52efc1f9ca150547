/*
 * Builds one page with two tabs, each a full view of its own, and hides their titles and narrows
 * their margins so they fit inside. The cash flow is read again when its tab is opened.
 */
#include "FinanceiroView.h"

#include "ContasPagarView.h"
#include "FluxoCaixaView.h"
#include "Telas.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A tela dentro da aba: sem o próprio título e com margens de 6.
void hospedar(TelaBase* tela)
{
    // Only direct children are searched, so labels nested deeper in the view stay visible.
    for (QLabel* l :
        tela->findChildren<QLabel*>(QStringLiteral("tituloTela"), Qt::FindDirectChildrenOnly))
        l->hide();
    if (tela->layout())
        tela->layout()->setContentsMargins(6, 6, 6, 6);
}

} // namespace

FinanceiroView::FinanceiroView(QWidget* pai)
    : TelaBase(pai)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->addWidget(Telas::titulo(QStringLiteral("Financeiro"), this));
    auto* abas = new QTabWidget(this);
    v->addWidget(abas, 1);
    contasPagar = new ContasPagarView(abas);
    hospedar(contasPagar);
    abas->addTab(contasPagar, QStringLiteral("Contas a pagar"));
    fluxoCaixa = new FluxoCaixaView(abas);
    hospedar(fluxoCaixa);
    abas->addTab(fluxoCaixa, QStringLiteral("Fluxo de caixa"));
    connect(abas, &QTabWidget::currentChanged, this, [this, abas](int) {
        if (abas->currentWidget() == fluxoCaixa)
            fluxoCaixa->carregar();
    });
}

bool FinanceiroView::podeSair()
{
    // The second view isn't asked once the first has refused.
    return contasPagar->podeSair() && fluxoCaixa->podeSair();
}
