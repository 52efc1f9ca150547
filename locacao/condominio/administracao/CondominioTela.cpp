/*
 * Builds the widgets the condominium screens share: the labelled list of condominiums, a
 * read-only-looking frame for tables and a rich-text summary. Filling the list stores on the combo
 * box itself, as a property, whether the read worked. What a screen says when no condominium is
 * chosen is worked out from that property, so no state lives outside the widget.
 */
#include "CondominioTela.h"

#include "CondominioDespesas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace CondominioTela {

QComboBox* listaDeCondominios(QHBoxLayout* fileira, int largura, QLabel** rotulo)
{
    auto* r = new QLabel(QStringLiteral("Condomínio:"));
    fileira->addWidget(r);
    if (rotulo)
        *rotulo = r;
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("condominio"));
    lista->setMinimumWidth(largura);
    encherCondominios(lista);
    fileira->addWidget(lista);
    return lista;
}

// Appends without clearing, so whoever refills the list has to clear it first. The property is set
// after the items: a slot that runs on the first addItem still sees the earlier value, unless
// signals are held.
void encherCondominios(QComboBox* lista)
{
    bool leu = false;
    const auto condominios = Condominio::condominiosAtivos(&leu);
    // Sem a lista, a tela não mostra condomínio nenhum, e diz por quê.
    if (!leu)
        lista->addItem(QStringLiteral("(não foi possível ler os condomínios)"), qint64(0));
    for (const auto& [id, nome] : condominios)
        lista->addItem(nome, id);
    lista->setProperty("condominiosLidos", leu);
}

bool condominiosLidos(const QComboBox* lista)
{
    return lista->property("condominiosLidos").toBool();
}

QString semCondominio(const QComboBox* lista, const QString& nenhum)
{
    return condominiosLidos(lista)
        ? nenhum
        : QStringLiteral("Não foi possível ler os condomínios. Feche e abra a tela.");
}

QTableWidget* tabela(const QString& nome, const QStringList& titulos)
{
    auto* t = new QTableWidget(0, int(titulos.size()));
    t->setObjectName(nome);
    t->setHorizontalHeaderLabels(titulos);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    return t;
}

QLabel* resumo(QVBoxLayout* layout)
{
    auto* r = new QLabel;
    r->setObjectName(QStringLiteral("resumo"));
    r->setTextFormat(Qt::RichText);
    r->setWordWrap(true);
    layout->addWidget(r);
    return r;
}

} // namespace CondominioTela
