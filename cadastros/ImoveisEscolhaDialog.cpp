// Diálogo de escolha de um imóvel ativo, com busca pela descrição e pelo endereço.
#include "ImoveisEscolhaDialog.h"

#include "Caixas.h"
#include "Colunas.h"
#include "EscolhaDialog.h"

#include <QPushButton>
#include <QTableWidget>

namespace Imoveis {

// Reads the database on each call; use the overload that takes the data when the table is refilled
// at every keystroke.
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
    // Holds pointers into dados.imoveis instead of copies, so that list must not change until the
    // rows are filled. Filtering first gives the final row count before any item is created.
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
        // The id travels in the first column's item, so the chosen row can be identified whatever
        // the text shows. The table takes ownership of the items.
        nome->setData(Qt::UserRole, r.id);
        tabela->setItem(i, 0, nome);
        tabela->setItem(i, 1, new QTableWidgetItem(r.enderecoCompleto));
        // The hash has entries only for rented imóveis, so a missing id shows the available text.
        tabela->setItem(i, 2, new QTableWidgetItem(alugados.value(r.id, disponivel)));
    }
    tabela->setUpdatesEnabled(true);
    Colunas::restaurar(tabela);
    // Refilling discards the rows that were selected, so the button waits for a new selection.
    if (escolher)
        escolher->setEnabled(false);
}

qint64 escolher(QWidget* parent, const QString& titulo)
{
    // Read once, before the dialog opens. The lambda below captures it by reference, so each
    // search filters this same reading without another query.
    const DadosDaEscolha dados = lerEscolha();
    // Uma lista que não leu não é oferecida como se estivesse inteira.
    if (!dados.erro.isEmpty()) {
        Caixas::alertar(parent, titulo,
            QStringLiteral("Não foi possível ler a lista de imóveis:\n") + dados.erro);
        return 0;
    }
    return EscolhaDialog::escolher(parent,
        {titulo, QSize(680, 460),
            QStringLiteral("Busque pelo nome ou endereço e dê dois cliques (ou Escolher). Quem não "
                           "estiver na lista é cadastrado antes em <b>Imóveis</b>."),
            QStringLiteral("buscaEscolhaImovel"), QStringLiteral("tabelaEscolhaImovel"),
            {QStringLiteral("Imóvel"), QStringLiteral("Endereço"), QStringLiteral("Situação")}},
        [&dados](QTableWidget* tabela, const QString& texto, QPushButton* botao) {
            preencherEscolha(tabela, texto, botao, dados);
        });
}

} // namespace Imoveis
