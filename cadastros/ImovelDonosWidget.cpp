/*
 * Shows a property's owners in a table of names and shares and lets the user add, remove and
 * adjust them. The table is the only store: mostrar rebuilds its rows, and donos reads the list
 * back from them. Both buttons read that list, change it, redraw it and emit alterado. The state
 * set by definirSomenteLeitura is remembered so that redrawn rows follow it. Whoever creates the
 * widget must assign escolherPessoa before the add button is used, since calling an empty
 * std::function throws.
 */
#include "ImovelDonosWidget.h"

#include "Pessoas.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ImovelDonosWidget::ImovelDonosWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* linha = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("<b>Proprietário(s)</b>"));
    rotulo->setTextFormat(Qt::RichText);
    m_adicionar = new QPushButton(QStringLiteral("Adicionar proprietário"));
    m_retirar = new QPushButton(QStringLiteral("Retirar"));
    m_retirar->setToolTip(QStringLiteral("Retira da lista o proprietário escolhido"));
    linha->addWidget(rotulo);
    linha->addSpacing(12);
    linha->addWidget(m_adicionar);
    linha->addWidget(m_retirar);
    linha->addStretch();
    v->addLayout(linha);

    m_tabela = new QTableWidget(0, 2);
    m_tabela->setObjectName(QStringLiteral("tabelaDonos"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Parte")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one row at a time, currentRow() is enough for retirar to know which owner is meant.
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    // Blocks typing over the names. The shares are cell widgets and are not affected; they are
    // enabled or disabled separately.
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tabela->setMaximumHeight(120);
    v->addWidget(m_tabela);

    connect(m_adicionar, &QPushButton::clicked, this, &ImovelDonosWidget::adicionar);
    connect(m_retirar, &QPushButton::clicked, this, &ImovelDonosWidget::retirar);
}

void ImovelDonosWidget::mostrar(const QList<Proprietario>& donos, bool editando)
{
    // The ids are gathered first so that all names come from one call.
    QList<qint64> ids;
    for (const Proprietario& d : donos)
        ids << d.idPessoa;
    // If the names can't be read, each row shows a placeholder but keeps its real id and share, so
    // donos still returns the full list.
    bool leu = false;
    QString erro;
    const QHash<qint64, QString> nomes = Pessoas::descricoes(ids, &leu, &erro);
    if (!leu)
        qWarning().noquote() << "[Imoveis] nomes dos proprietários não lidos:" << erro;
    // Going through zero removes the old rows together with their items and spin boxes; the table
    // owns both.
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(static_cast<int>(donos.size()));
    for (int i = 0; i < donos.size(); ++i) {
        auto* nome = new QTableWidgetItem(
            leu ? nomes.value(donos[i].idPessoa) : Pessoas::descricaoNaoLida());
        nome->setData(Qt::UserRole, donos[i].idPessoa);
        m_tabela->setItem(i, 0, nome);
        auto* parte = new QDoubleSpinBox;
        // The spin box forces values into this range, so a stored share of 0 would show, and be
        // read back, as 0.01.
        parte->setRange(0.01, 100);
        parte->setDecimals(2);
        parte->setSuffix(QStringLiteral(" %"));
        parte->setValue(donos[i].percentual);
        parte->setEnabled(editando);
        // Connected after setValue, so filling the table doesn't emit alterado; only later changes
        // do.
        connect(parte, &QDoubleSpinBox::valueChanged, this, &ImovelDonosWidget::alterado);
        m_tabela->setCellWidget(i, 1, parte);
    }
}

// Rows come back in table order, which lets retirar use the selected row as an index into this
// list.
QList<ImovelDonosWidget::Proprietario> ImovelDonosWidget::donos() const
{
    QList<Proprietario> r;
    for (int i = 0; i < m_tabela->rowCount(); ++i) {
        const QTableWidgetItem* nome = m_tabela->item(i, 0);
        const auto* parte = qobject_cast<const QDoubleSpinBox*>(m_tabela->cellWidget(i, 1));
        if (nome && parte)
            r.append({nome->data(Qt::UserRole).toLongLong(), parte->value()});
    }
    return r;
}

void ImovelDonosWidget::definirSomenteLeitura(bool somenteLeitura)
{
    // Kept for adicionar and retirar, which pass it to mostrar; the loop below only reaches the
    // spin boxes that exist now.
    m_livre = !somenteLeitura;
    m_adicionar->setEnabled(m_livre);
    m_retirar->setEnabled(m_livre);
    for (int i = 0; i < m_tabela->rowCount(); ++i)
        if (QWidget* w = m_tabela->cellWidget(i, 1))
            w->setEnabled(m_livre);
}

void ImovelDonosWidget::adicionar()
{
    const qint64 id = escolherPessoa(this, QStringLiteral("Escolher o proprietário"));
    // Read back from the table so that shares changed since the last mostrar are not lost.
    QList<Proprietario> lista = donos();
    if (!Imoveis::adicionarProprietario(lista, id))
        return;
    mostrar(lista, m_livre);
    // mostrar is silent about its own filling, so the change is announced here, and only when the
    // list accepted the person.
    emit alterado();
}

void ImovelDonosWidget::retirar()
{
    // -1 means that no row is current.
    const int linha = m_tabela->currentRow();
    if (linha < 0)
        return;
    QList<Proprietario> lista = donos();
    Imoveis::retirarProprietario(lista, linha);
    mostrar(lista, m_livre);
    emit alterado();
}
