// A lista de pessoas ao lado da ficha.
#include "PessoasView.h"

#include "Colunas.h"
#include "PessoasLista.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>

void PessoasView::recarregarLista(qint64 idSelecionar)
{
    // Escondida (embutida ou antes de aparecer) a lista não é vista: enche ao aparecer.
    if (m_embutido || !isVisible()) {
        // Only the last request is kept; showEvent picks it up.
        m_listaPendente = true;
        m_idListaPendente = idSelecionar;
        return;
    }
    preencherLista(idSelecionar);
}

void PessoasView::showEvent(QShowEvent* evento)
{
    TelaBase::showEvent(evento);
    if (m_listaPendente && !m_embutido) {
        m_listaPendente = false;
        // A person loaded while the list was hidden takes precedence over the id stored with the
        // request.
        preencherLista(m_id > 0 ? m_id : m_idListaPendente);
    }
}

void PessoasView::preencherLista(qint64 idSelecionar)
{
    m_listaPendente = false;
    PessoasLista::Filtro filtro;
    filtro.busca = m_busca->text().trimmed();
    filtro.papel = m_filtroPapel->currentData().toString();
    filtro.inativas = m_mostrarInativas->isChecked();
    const QList<PessoasLista::Linha> linhas = PessoasLista::consultar(filtro);
    const QHash<qint64, QString> vinculos
        = linhas.isEmpty() ? QHash<qint64, QString>() : Pessoas::vinculosDeTodos();
    const QColor cinza = palette().color(QPalette::Disabled, QPalette::Text);

    // Without this, refilling and selectRow would call selecaoMudou and could load a person in the
    // middle of the refill.
    const QSignalBlocker bloqueio(m_tabela);
    // With sorting on, filling column 0 could move the row at once, and the next columns would
    // land on another person.
    m_tabela->setSortingEnabled(false);
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(static_cast<int>(linhas.size()));
    int selecionar = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        const PessoasLista::Linha& l = linhas.at(i);
        auto* nome = new QTableWidgetItem(l.ativo ? l.nome : l.nome + QStringLiteral(" (inativa)"));
        // The id travels with the name cell, so it survives sorting by any column.
        nome->setData(Qt::UserRole, l.id);
        if (!l.ativo)
            nome->setForeground(cinza);
        m_tabela->setItem(i, 0, nome);
        m_tabela->setItem(i, 1, new QTableWidgetItem(l.cpf_cnpj));
        m_tabela->setItem(i, 2, new QTableWidgetItem(l.celular));
        m_tabela->setItem(i, 3, new QTableWidgetItem(vinculos.value(l.id)));
    }
    m_tabela->setSortingEnabled(true);
    Colunas::restaurar(m_tabela);
    // Runs after sorting because the row numbers only settle then; an id the filter left out ends
    // with nothing selected.
    if (idSelecionar > 0) {
        for (int r = 0; r < m_tabela->rowCount(); ++r) {
            const QTableWidgetItem* item = m_tabela->item(r, 0);
            if (item && item->data(Qt::UserRole).toLongLong() == idSelecionar) {
                selecionar = r;
                break;
            }
        }
    }
    if (selecionar >= 0)
        m_tabela->selectRow(selecionar);
    else
        m_tabela->clearSelection();
}

void PessoasView::selecaoMudou()
{
    const QList<QTableWidgetItem*> itens = m_tabela->selectedItems();
    if (itens.isEmpty())
        return;
    // selectedItems may start at any column, but the id sits in column 0.
    const QTableWidgetItem* primeiro = m_tabela->item(itens.first()->row(), 0);
    if (!primeiro)
        return;
    const qint64 id = primeiro->data(Qt::UserRole).toLongLong();
    if (!m_editando) {
        if (id != m_id)
            carregar(id);
        return;
    }
    if (!podeSair()) {
        // The table already highlights the new row; this moves the mark back to the person being
        // edited (none for a new one, id 0).
        recarregarLista(m_id);
        return;
    }
    carregar(id);
}
