// Diálogo de escolha de uma pessoa ativa, com busca por nome, documento e celular.
#include "PessoasEscolhaDialog.h"

#include "Colunas.h"
#include "EscolhaDialog.h"
#include "Pessoas.h"
#include "Telas.h"

#include <QPushButton>
#include <QTableWidget>

namespace Pessoas {

// Each call rebuilds the table from scratch: it reads the matches, empties the rows and fills them
// again. A failed read goes to Telas::naoLida instead, so an error is not shown as a search
// without matches.
void preencherEscolha(QTableWidget* tabela, const QString& busca, qint64 excluir,
    const QString& papel, QPushButton* botaoEscolher)
{
    bool leu = false;
    const QList<Escolha> linhas = buscarParaEscolha(busca, excluir, papel, &leu);
    // Done before the read is checked, so the button is also off when the read failed and the
    // function returns early.
    if (botaoEscolher)
        botaoEscolher->setEnabled(false);
    if (!leu) {
        Telas::naoLida(tabela, QStringLiteral("Não foi possível ler as pessoas."));
        return;
    }
    tabela->clearSpans();
    tabela->setRowCount(0);
    tabela->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const Escolha& e = linhas.at(i);
        auto* nome = new QTableWidgetItem(e.nome);
        // The id travels in the first column's item, so whoever reads the chosen row must look in
        // column 0 under Qt::UserRole.
        nome->setData(Qt::UserRole, e.id);
        // With papel "corretor", a holder named Ana appears as "Ana  (corretor)" in bold; the
        // visible text then differs from the registered name.
        if (!papel.isEmpty() && e.temPapel) {
            QFont f = nome->font();
            f.setWeight(QFont::Bold);
            nome->setFont(f);
            nome->setText(e.nome + QStringLiteral("  (") + papel + QLatin1Char(')'));
        }
        tabela->setItem(i, 0, nome);
        tabela->setItem(i, 1, new QTableWidgetItem(e.cpfCnpj));
        tabela->setItem(i, 2, new QTableWidgetItem(e.celular));
    }
    Colunas::restaurar(tabela);
    // Repeated after the fill, so the button ends disabled whatever the table's signals did to it
    // meanwhile.
    if (botaoEscolher)
        botaoEscolher->setEnabled(false);
}

qint64 escolher(QWidget* parent, const QString& titulo, qint64 excluir, const QString& papel)
{
    return EscolhaDialog::escolher(parent,
        {titulo, QSize(620, 460),
            QStringLiteral("Busque pelo nome, CPF/CNPJ ou celular e dê dois cliques (ou Escolher). "
                           "Quem não estiver na lista é cadastrado antes em <b>Pessoas</b>."),
            QStringLiteral("buscaEscolha"), QStringLiteral("tabelaEscolha"),
            {QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"), QStringLiteral("Celular")}},
        [excluir, papel](QTableWidget* tabela, const QString& texto, QPushButton* botao) {
            preencherEscolha(tabela, texto, excluir, papel, botao);
        });
}

} // namespace Pessoas
