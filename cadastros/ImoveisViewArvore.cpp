// A árvore da tela de imóveis: grupos com seus imóveis e, no fim, os avulsos.
#include "ImoveisView.h"

#include "Colunas.h"

#include "Caixas.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>

// Rebuilds the tree from scratch: property rows are created first and gathered by group id, then
// each group collects its own, and the rows left over go under one last heading.
void ImoveisView::atualizarLista()
{
    if (m_embutido)
        return;
    const QString busca = m_busca->text().trimmed();
    const bool inativos = m_mostrarInativos->isChecked();
    auto casa
        = [&busca](const QString& texto) { return texto.contains(busca, Qt::CaseInsensitive); };

    // Clearing and refilling must not count as a choice by the user, which would make
    // escolhidoNaLista load a record.
    const bool antes = m_arvore->blockSignals(true);
    m_arvore->setUpdatesEnabled(false);
    m_arvore->clear();

    // Imóveis, situações e grupos: uma consulta cada, não uma por linha. Se
    // uma falha, a árvore fica vazia e a pessoa sabe: nunca uma lista curta.
    bool ok = false, okLocacoes = false, okGrupos = false;
    QString erro;
    const QList<Imoveis::Resumo> todos = Imoveis::resumos(!inativos, true, &ok, &erro);
    // Each read runs only if the one before it worked, so erro holds the message of the read that
    // failed.
    const QHash<qint64, QString> alugados
        = ok ? Imoveis::locacoes(&okLocacoes, &erro) : QHash<qint64, QString>();
    const QList<Imoveis::GrupoResumido> grupos = ok && okLocacoes
        ? Imoveis::grupos(!inativos, 0, &okGrupos, &erro)
        : QList<Imoveis::GrupoResumido>();
    if (!ok || !okLocacoes || !okGrupos) {
        // Drawing and signals are restored before the warning opens, so this early exit does not
        // leave the tree frozen.
        m_arvore->setUpdatesEnabled(true);
        m_arvore->blockSignals(antes);
        Caixas::alertar(this, QStringLiteral("Imóveis"),
            QStringLiteral("Não foi possível ler a lista de imóveis:\n") + erro);
        return;
    }
    QMap<qint64, QList<QTreeWidgetItem*>> porGrupo;
    for (const Imoveis::Resumo& r : todos) {
        if (!busca.isEmpty() && !casa(r.nome) && !casa(r.endereco) && !casa(r.matricula)
            && !casa(r.enderecoCompleto))
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.ativoColuna == 0 ? r.nome + QStringLiteral(" (inativo)") : r.nome);
        item->setText(1, alugados.value(r.id, Imoveis::disponivel));
        // Column 0 carries the id in UserRole and the kind in UserRole + 1: 1 for a property, 2
        // for a group, 0 for the last heading. escolhidoNaLista and selecionarNaLista depend on
        // these values.
        item->setData(0, Qt::UserRole, r.id);
        item->setData(0, Qt::UserRole + 1, 1);
        item->setToolTip(
            0, Imoveis::nomeDoTipo(r.tipo) + QStringLiteral(" - ") + r.enderecoCompleto);
        porGrupo[r.idGrupo].append(item);
    }

    for (const Imoveis::GrupoResumido& g : grupos) {
        const bool condominio = g.tipo == QLatin1String("condominio");
        // take removes the entry, so whatever remains in porGrupo after the loop has no listed
        // group. The rows have no parent yet; a group is skipped only when filhos is empty, so
        // none is lost.
        const QList<QTreeWidgetItem*> filhos = porGrupo.take(g.id);
        if (!busca.isEmpty() && !casa(g.nome) && !casa(g.endereco) && filhos.isEmpty())
            continue;
        auto* grupo = new QTreeWidgetItem;
        grupo->setText(0,
            (condominio ? QStringLiteral("🏢 ") : QStringLiteral("🏬 ")) + g.nome
                + (g.ativo ? QString() : QStringLiteral(" (inativo)")));
        // Counts the rows listed, not the whole group: if 2 of 5 units match the search, it shows
        // 2.
        grupo->setText(1,
            (condominio ? QStringLiteral("condomínio, %1 unidade(s)")
                        : QStringLiteral("prédio, %1 imóvel(is)"))
                .arg(filhos.size()));
        grupo->setData(0, Qt::UserRole, g.id);
        grupo->setData(0, Qt::UserRole + 1, 2);
        grupo->addChildren(filhos);
        m_arvore->addTopLevelItem(grupo);
        // Expansion takes effect only once the item is in the tree, hence after addTopLevelItem.
        grupo->setExpanded(true);
    }

    // Sem grupo, ou com um grupo que não foi listado (inativo ou apagado).
    QList<QTreeWidgetItem*> avulsos;
    for (const QList<QTreeWidgetItem*>& itens : std::as_const(porGrupo))
        avulsos += itens;
    if (!avulsos.isEmpty()) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QStringLiteral("🏠 Imóveis avulsos"));
        item->setText(1, QStringLiteral("%1 imóvel(is)").arg(avulsos.size()));
        item->setData(0, Qt::UserRole + 1, 0);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        item->addChildren(avulsos);
        m_arvore->addTopLevelItem(item);
        item->setExpanded(true);
    }

    m_arvore->resizeColumnToContents(0);
    // Um nome longo não empurra a "Situação" para fora: termina em "…".
    m_arvore->setColumnWidth(0,
        std::min(
            m_arvore->columnWidth(0), Colunas::larguraDeCaracteres(m_arvore->fontMetrics(), 60)));
    m_arvore->setUpdatesEnabled(true);
    // The rebuilt rows are new items, so the highlight is set again while signals are still
    // blocked.
    selecionarNaLista(m_tipoRegistro, m_id);
    m_arvore->blockSignals(antes);
}
