/*
 * Shows the offers that fit an interessado in a table and turns the user's rows back into offers.
 * The list compativeis and the table run in parallel: row r of one is position r of the other, so
 * sorting or removing rows in the table alone would pair rows with the wrong offers. carregar
 * empties both before it queries and fills them again, while mostrarNaoLido leaves them empty with
 * the buttons off. escolhidos and atual then read the selection and the current row against that
 * list.
 */
#include "CrmAbaCompativeis.h"

#include "Colunas.h"
#include "Telas.h"
#include "Texto.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

CrmAbaCompativeis::CrmAbaCompativeis(QWidget* parent)
    : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    explicacao = new QLabel(this);
    explicacao->setObjectName(QStringLiteral("explicacao"));
    explicacao->setWordWrap(true);
    v->addWidget(explicacao);
    tabela = new QTableWidget(0, 6, this);
    tabela->setObjectName(QStringLiteral("compativeis"));
    tabela->setHorizontalHeaderLabels(
        {QStringLiteral("Imóvel"), QStringLiteral("Tipo"), QStringLiteral("Bairro"),
            QStringLiteral("Negócio"), QStringLiteral("Valor"), QStringLiteral("No site")});
    // Clicking a cell selects its whole row. escolhidos needs this, because selectedRows returns
    // only the rows selected in all their columns.
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->setVisible(false);
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(tabela, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    whatsapp = Telas::botao(QStringLiteral("Mandar pelo meu WhatsApp"),
        QStringLiteral("Abre o WhatsApp (o seu) com os imóveis escolhidos na lista (ou todos) e "
                       "os links do site"),
        this);
    site = Telas::botao(QStringLiteral("Abrir no site"), QString(), this);
    botoes->addWidget(whatsapp);
    botoes->addWidget(site);
    botoes->addStretch();
    v->addLayout(botoes);
}

void CrmAbaCompativeis::limpar()
{
    tabela->setRowCount(0);
    compativeis.clear();
    explicacao->clear();
    // Undoes the lock left by mostrarNaoLido, so a failed reading does not keep the buttons off
    // for the next interessado.
    whatsapp->setEnabled(true);
    site->setEnabled(true);
}

void CrmAbaCompativeis::mostrarNaoLido(const QString& texto)
{
    // Has to come first: limpar clears the explanation and turns the buttons back on, which would
    // cancel the lines below.
    limpar();
    explicacao->setText(texto);
    whatsapp->setEnabled(false);
    site->setEnabled(false);
}

void CrmAbaCompativeis::carregar(qint64 id, const Crm::Interessado& registro)
{
    limpar();
    if (id <= 0) {
        explicacao->setText(QStringLiteral("Salve o interessado primeiro."));
        return;
    }
    bool leu = false;
    compativeis = Crm::imoveisCompativeis(registro, &leu);
    // A failed query also gives an empty list. Without this test the user would be told that no
    // property fits and advised to loosen the profile.
    if (!leu) {
        mostrarNaoLido(QStringLiteral("Não foi possível ler os imóveis compatíveis."));
        return;
    }
    tabela->setRowCount(int(compativeis.size()));
    for (int r = 0; r < compativeis.size(); ++r) {
        const Crm::ImovelCompativel& c = compativeis.at(r);
        tabela->setItem(r, 0, Telas::celula(c.descricao));
        tabela->setItem(r, 1, Telas::celula(c.tipo));
        tabela->setItem(r, 2, Telas::celula(c.bairro));
        // Only "venda" is tested, so a different code is shown as aluguel.
        tabela->setItem(r, 3,
            Telas::celula(c.negocio == QLatin1String("venda") ? QStringLiteral("venda")
                                                              : QStringLiteral("aluguel")));
        // A value of 0 means no value, and the cell stays blank instead of showing a price of
        // zero.
        tabela->setItem(
            r, 4, Telas::celula(c.valor > 0 ? Texto::dinheiro(c.valor) : QString(), true));
        // The cell only tells whether there is an address; the address itself stays in
        // compativeis.
        tabela->setItem(
            r, 5, Telas::celula(c.url.isEmpty() ? QString() : QStringLiteral("anúncio no ar")));
    }
    Colunas::restaurar(tabela);
    // Set again after restaurar, so that the first column takes the spare width whatever the
    // restored layout was.
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    explicacao->setText(compativeis.isEmpty()
            ? QStringLiteral("Nenhum imóvel combina com o perfil agora. Afrouxe o perfil "
                             "(bairros, valor, quartos) na aba Dados e perfil.")
            : QStringLiteral("%1 imóvel(is) combinam (vagos para alugar, ou com anúncio de "
                             "venda), os que mais combinam primeiro. Escolha alguns (ou nenhum = "
                             "todos) e mande pelo WhatsApp.")
                  .arg(compativeis.size()));
}

QList<Crm::ImovelCompativel> CrmAbaCompativeis::escolhidos() const
{
    QList<int> linhas;
    for (const QModelIndex& i : tabela->selectionModel()->selectedRows())
        linhas << i.row();
    if (linhas.isEmpty())
        return compativeis;
    // The selection model does not promise rows from top to bottom. With row 4 clicked before row
    // 1, sorting still returns offer 1 and then offer 4, keeping the best matches first.
    std::sort(linhas.begin(), linhas.end());
    QList<Crm::ImovelCompativel> r;
    for (int l : linhas)
        if (l >= 0 && l < compativeis.size())
            r << compativeis.at(l);
    return r;
}

// The pointer leads into compativeis, so it holds only until the next limpar or carregar; copy the
// offer to keep it longer. The current row is the one with the focus, which may differ from the
// selected rows that escolhidos reads.
const Crm::ImovelCompativel* CrmAbaCompativeis::atual() const
{
    const int r = tabela->currentRow();
    return r >= 0 && r < compativeis.size() ? &compativeis.at(r) : nullptr;
}
