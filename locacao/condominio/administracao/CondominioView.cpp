/*
 * Puts one list of condominiums above the tabs for quotas and expenses and keeps both on the same
 * choice. The constructor creates a tab only when the user's level for it is above zero, so a null
 * pointer means no access, and the other methods test for it. A change in the list reaches each
 * existing tab as an id.
 */
#include "CondominioView.h"

#include "CondominioDespesas.h"
#include "CondominioTela.h"
#include "CotasView.h"
#include "DespesasView.h"
#include "PermissoesTela.h"
#include "Telas.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

CondominioView::CondominioView(QWidget* parent)
    : TelaBase(parent)
{
    QVBoxLayout* layout = Telas::montar(this, QStringLiteral("Condomínio"));
    auto* topo = new QHBoxLayout;
    m_condominio = CondominioTela::listaDeCondominios(topo, 320);
    topo->addStretch();
    layout->addLayout(topo);

    auto* abas = new QTabWidget;
    abas->setObjectName(QStringLiteral("abas"));
    layout->addWidget(abas, 1);
    if (Usuarios::nivel(QStringLiteral("cotas")) > 0) {
        m_cotas = new CotasView(abas);
        Telas::hospedar(m_cotas);
        m_cotas->esconderCondominio();
        PermissoesTela::aplicar(m_cotas, QStringLiteral("cotas"));
        abas->addTab(m_cotas, QStringLiteral("Cotas"));
    }
    if (Usuarios::nivel(QStringLiteral("despesas")) > 0) {
        m_despesas = new DespesasView(abas);
        Telas::hospedar(m_despesas);
        m_despesas->esconderCondominio();
        PermissoesTela::aplicar(m_despesas, QStringLiteral("despesas"));
        abas->addTab(m_despesas, QStringLiteral("Despesas"));
    }
    connect(
        m_condominio, &QComboBox::currentIndexChanged, this, &CondominioView::aoEscolherCondominio);
    // The list was filled before the connect, so its first choice raised no call; this passes it
    // on to the tabs.
    aoEscolherCondominio();
}

void CondominioView::aoEscolherCondominio()
{
    const qint64 id = m_condominio->currentData().toLongLong();
    if (m_cotas)
        m_cotas->selecionarCondominio(id);
    if (m_despesas)
        m_despesas->selecionarCondominio(id);
}

// The quotas tab is asked first, and if it refuses the expenses tab isn't asked.
bool CondominioView::podeSair()
{
    if (m_cotas && !m_cotas->podeSair())
        return false;
    return m_despesas ? m_despesas->podeSair() : true;
}
