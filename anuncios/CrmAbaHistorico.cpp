/*
 * Builds the table of a client's activities and fills it from Crm::historico, swapping property
 * ids for descriptions fetched in one lookup. The constructor only lays out the table and the
 * buttons; CrmFicha connects the buttons to its own slots. Each filled row carries its activity id
 * in the first cell, which is how atividadeAtual tells the owner what the selected row stands for.
 */
#include "CrmAbaHistorico.h"

#include "Colunas.h"
#include "Crm.h"
#include "Imoveis.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CrmAbaHistorico::CrmAbaHistorico(QWidget* parent)
    : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    tabela = new QTableWidget(0, 4, this);
    tabela->setObjectName(QStringLiteral("historico"));
    tabela->setHorizontalHeaderLabels({QStringLiteral("Quando"), QStringLiteral("O quê"),
        QStringLiteral("Descrição"), QStringLiteral("Situação")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->setVisible(false);
    tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    v->addWidget(tabela, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    registrar = Telas::botao(QStringLiteral("Registrar contato..."), QString(), this);
    agendar = Telas::botao(QStringLiteral("Agendar visita..."), QString(), this);
    feito = Telas::botao(QStringLiteral("Feito"),
        QStringLiteral("Marca a visita (ou o retorno) escolhida como feita"), this);
    apagar = Telas::botao(QStringLiteral("Apagar"), QString(), this);
    for (QPushButton* b : {registrar, agendar, feito, apagar})
        botoes->addWidget(b);
    botoes->addStretch();
    v->addLayout(botoes);
}

void CrmAbaHistorico::carregar(qint64 idInteressado)
{
    // The rows go first, so a zero id or a failed read doesn't leave the previous client's
    // activities on screen.
    tabela->setRowCount(0);
    if (idInteressado <= 0)
        return;
    bool lidas = false;
    const QList<Crm::Atividade> lista = Crm::historico(idInteressado, &lidas);
    if (!lidas) {
        Telas::naoLida(tabela, QStringLiteral("Não foi possível ler o histórico do interessado."));
        return;
    }
    // A span still set on the table would make one cell cover several columns of the new rows.
    tabela->clearSpans();
    QList<qint64> imoveis;
    for (const Crm::Atividade& a : lista)
        if (a.idImovel > 0)
            imoveis << a.idImovel;
    bool leuImoveis = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &leuImoveis);
    // Empty when the lookup worked, so an id it didn't return shows blank; after a failed lookup
    // the rows with a property say it wasn't read.
    const QString naoLido = leuImoveis ? QString() : Imoveis::naoLido(QStringLiteral("o imóvel"));
    const QDateTime agora = Relogio::agora();
    tabela->setRowCount(int(lista.size()));
    for (int r = 0; r < lista.size(); ++r) {
        const Crm::Atividade& a = lista.at(r);
        // A scheduled activity shows its appointment; the others fall back to their own date.
        const QDateTime quando = a.agendadoPara.isValid() ? a.agendadoPara : a.em;
        auto* celulaQuando = Telas::celula(quando.toString(QStringLiteral("dd/MM/yyyy HH'h'mm")));
        celulaQuando->setData(Qt::UserRole, a.id);
        tabela->setItem(r, 0, celulaQuando);
        tabela->setItem(r, 1, Telas::celula(Crm::nomeDoTipoAtividade(a.tipo)));
        QString descricao = a.descricao;
        if (a.idImovel > 0) {
            descricao = descricoes.value(a.idImovel, naoLido)
                + (a.descricao.isEmpty() ? QString() : QStringLiteral(" — ") + a.descricao);
        }
        tabela->setItem(r, 2, Telas::celula(descricao));
        auto* situacao
            = Telas::celula(a.feito ? QStringLiteral("feito") : QStringLiteral("marcado"));
        // Open items are red once their time has passed, amber otherwise: a visit set for 10:00
        // turns red on a load at 10:01. One with no appointment stays amber.
        if (!a.feito)
            situacao->setForeground(QColor(a.agendadoPara.isValid() && a.agendadoPara < agora
                    ? Temas::tomNome(Temas::Tom::Vermelho)
                    : Temas::tomNome(Temas::Tom::Ambar)));
        tabela->setItem(r, 3, situacao);
    }
    Colunas::restaurar(tabela);
    // Set again after the restore, so the description column ends up stretched whatever the
    // restore did.
    tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

qint64 CrmAbaHistorico::atividadeAtual() const
{
    const int r = tabela->currentRow();
    // A cell without a stored id also gives 0, since an invalid QVariant converts to 0.
    if (r < 0 || !tabela->item(r, 0))
        return 0;
    return tabela->item(r, 0)->data(Qt::UserRole).toLongLong();
}
