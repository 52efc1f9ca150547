// Diálogo de escolha de um imóvel ativo, com busca pela descrição e pelo endereço.
#include "Imoveis.h"

#include "Colunas.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Imoveis {

DadosDaEscolha lerEscolha()
{
    // Duas consultas por conjunto, não três por imóvel.
    return {resumos(true), locacoes()};
}

void preencherEscolha(QTableWidget* tabela, const QString& busca, QPushButton* escolher)
{
    preencherEscolha(tabela, busca, escolher, lerEscolha());
}

void preencherEscolha(
    QTableWidget* tabela, const QString& busca, QPushButton* escolher, const DadosDaEscolha& dados)
{
    const QString texto = busca.trimmed();
    const QList<Resumo>& todos = dados.imoveis;
    const QHash<qint64, QString>& alugados = dados.alugados;

    tabela->setUpdatesEnabled(false);
    tabela->setRowCount(0);
    QList<const Resumo*> linhas;
    linhas.reserve(todos.size());
    for (const Resumo& r : todos) {
        if (!texto.isEmpty() && !r.descricao.contains(texto, Qt::CaseInsensitive)
            && !r.enderecoCompleto.contains(texto, Qt::CaseInsensitive))
            continue;
        linhas.append(&r);
    }
    tabela->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const Resumo& r = *linhas.at(i);
        auto* nome = new QTableWidgetItem(r.descricao);
        nome->setData(Qt::UserRole, r.id);
        tabela->setItem(i, 0, nome);
        tabela->setItem(i, 1, new QTableWidgetItem(r.enderecoCompleto));
        tabela->setItem(i, 2, new QTableWidgetItem(alugados.value(r.id, disponivel)));
    }
    tabela->setUpdatesEnabled(true);
    Colunas::restaurar(tabela);
    if (escolher)
        escolher->setEnabled(false);
}

qint64 escolher(QWidget* parent, const QString& titulo)
{
    QDialog dialogo(parent);
    dialogo.setWindowTitle(titulo);
    dialogo.resize(680, 460);
    auto* layout = new QVBoxLayout(&dialogo);

    auto* ajuda = new QLabel(QStringLiteral(
        "Busque pelo nome ou endereço e dê dois cliques (ou Escolher). Quem não estiver na lista "
        "é cadastrado antes em <b>Imóveis</b>."));
    ajuda->setWordWrap(true);
    ajuda->setTextFormat(Qt::RichText);
    layout->addWidget(ajuda);

    auto* busca = new QLineEdit;
    busca->setObjectName(QStringLiteral("buscaEscolhaImovel"));
    busca->setPlaceholderText(QStringLiteral("Buscar..."));
    busca->setClearButtonEnabled(true);
    layout->addWidget(busca);

    auto* tabela = new QTableWidget(0, 3);
    tabela->setObjectName(QStringLiteral("tabelaEscolhaImovel"));
    tabela->setHorizontalHeaderLabels(
        {QStringLiteral("Imóvel"), QStringLiteral("Endereço"), QStringLiteral("Situação")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabela, 1);

    auto* botoes = new QDialogButtonBox;
    QPushButton* botaoEscolher
        = botoes->addButton(QStringLiteral("Escolher"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    botaoEscolher->setEnabled(false);
    layout->addWidget(botoes);

    const DadosDaEscolha dados = lerEscolha();
    QObject::connect(busca, &QLineEdit::textChanged, tabela, [=, &dados](const QString& texto) {
        preencherEscolha(tabela, texto, botaoEscolher, dados);
    });
    QObject::connect(tabela, &QTableWidget::itemSelectionChanged, botaoEscolher,
        [=] { botaoEscolher->setEnabled(!tabela->selectedItems().isEmpty()); });
    QObject::connect(tabela, &QTableWidget::cellDoubleClicked, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    preencherEscolha(tabela, QString(), botaoEscolher, dados);
    busca->setFocus();
    if (dialogo.exec() != QDialog::Accepted)
        return 0;
    const QList<QTableWidgetItem*> selecionados = tabela->selectedItems();
    if (selecionados.isEmpty())
        return 0;
    const QTableWidgetItem* primeiro = tabela->item(selecionados.first()->row(), 0);
    return primeiro ? primeiro->data(Qt::UserRole).toLongLong() : 0;
}

} // namespace Imoveis
