/*
 * Manages the templates from which the monthly bills are made: one dialog lists them and a second
 * one edits a single template. Both share m_recorrentes, filled by the list dialog, and a table
 * row number is the index into it. After each edit or deletion the list is read again, which keeps
 * rows and indexes in step. When the list dialog closes, the bills of the month on screen are
 * generated again and the main table is reloaded.
 */
#include "ContasPagarView.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "Lancamentos.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Repasses.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Telas;

// The lambdas below capture the dialog by reference, which holds because exec keeps this method,
// and so the dialog, alive while they can run.
void ContasPagarView::gerenciarRecorrentes()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("contasRecorrentes"));
    d.setWindowTitle(QStringLiteral("Contas recorrentes"));
    d.resize(760, 420);
    auto* v = new QVBoxLayout(&d);
    auto* texto = new QLabel(QStringLiteral("As contas que se repetem todo mês. A conta do mês "
                                            "aparece sozinha em Contas a pagar (no dia escolhido), "
                                            "quando a tela é aberta."),
        &d);
    texto->setWordWrap(true);
    v->addWidget(texto);
    auto* tabela = new QTableWidget(0, 5, &d);
    tabela->setHorizontalHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Favorecido"),
        QStringLiteral("Valor"), QStringLiteral("Dia"), QStringLiteral("Situação")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(tabela, 1);
    auto* botoes = new QHBoxLayout;
    auto* nova = new QPushButton(QStringLiteral("Nova..."), &d);
    auto* alterar = new QPushButton(QStringLiteral("Alterar..."), &d);
    auto* excluir = new QPushButton(QStringLiteral("Excluir"), &d);
    excluir->setToolTip(QStringLiteral("Apaga a recorrente (as contas já geradas ficam)"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), &d);
    botoes->addWidget(nova);
    botoes->addWidget(alterar);
    botoes->addWidget(excluir);
    botoes->addStretch();
    botoes->addWidget(fechar);
    v->addLayout(botoes);
    // Creating and altering ask for level 2, deleting for level 3. Hiding the buttons is not
    // enough for the double click, so the lambdas test the level again.
    const int nivel = Usuarios::nivel(QStringLiteral("contas_pagar"));
    nova->setVisible(nivel >= 2);
    alterar->setVisible(nivel >= 2);
    excluir->setVisible(nivel >= 3);

    // Reads the list and fills the table in the same order, without sorting; turning on sorting in
    // the table would make a row open or delete the wrong template. If the read fails it warns and
    // draws whatever came back.
    auto preencher = [this, tabela, &d] {
        bool ok = false;
        QString erro;
        m_recorrentes = ContasPagar::recorrentes(&ok, &erro);
        if (!ok)
            Caixas::alertar(&d, QStringLiteral("Contas recorrentes"), erro);
        tabela->setRowCount(0);
        tabela->setRowCount(m_recorrentes.size());
        for (int i = 0; i < m_recorrentes.size(); ++i) {
            const ContasPagar::Recorrente& r = m_recorrentes[i];
            tabela->setItem(i, 0, celula(r.descricao));
            tabela->setItem(i, 1, celula(r.nomePessoa));
            tabela->setItem(i, 2, celula(Texto::dinheiro(r.valor), true));
            tabela->setItem(i, 3, celula(QString::number(r.dia), true));
            // Being stopped wins over the end month: an inactive template reads "Parada" even when
            // ate is filled. An active one with ate at 2025-06 shows "Ativa até" and that month in
            // words.
            tabela->setItem(i, 4,
                celula(!r.ativo           ? QStringLiteral("Parada")
                        : r.ate.isEmpty() ? QStringLiteral("Ativa")
                                          : QStringLiteral("Ativa até ")
                            + Lancamentos::competenciaPorExtenso(r.ate)));
        }
    };
    preencher();
    // Reloads even when the edit was cancelled, so the table also picks up changes made elsewhere.
    auto abrir = [this, preencher, nivel](int linha) {
        if (nivel < 2)
            return;
        editarRecorrente(linha);
        preencher();
    };
    // No row has index -1, so editarRecorrente takes it as a request for a new template.
    connect(nova, &QPushButton::clicked, &d, [abrir] { abrir(-1); });
    connect(alterar, &QPushButton::clicked, &d, [abrir, tabela] {
        if (tabela->currentRow() >= 0)
            abrir(tabela->currentRow());
    });
    TeclaEnter::abrirComEnter(tabela);
    connect(
        tabela, &QTableWidget::cellDoubleClicked, &d, [abrir](int linha, int) { abrir(linha); });
    connect(excluir, &QPushButton::clicked, &d, [this, tabela, preencher, nivel, &d] {
        const int linha = tabela->currentRow();
        if (nivel < 3 || linha < 0 || linha >= m_recorrentes.size())
            return;
        // A copy, not a reference, so the name in the question and the id to delete do not depend
        // on the list staying untouched while the question is open.
        const ContasPagar::Recorrente r = m_recorrentes[linha];
        if (Caixas::confirmar(&d, QStringLiteral("Excluir"),
                QStringLiteral("Apagar a recorrente \"%1\"? As contas já geradas ficam.")
                    .arg(r.descricao))) {
            QString erro;
            if (!ContasPagar::excluirRecorrente(r.id, &erro))
                Caixas::alertar(&d, QStringLiteral("Excluir"), erro);
        }
        preencher();
    });
    connect(fechar, &QPushButton::clicked, &d, &QDialog::accept);
    d.exec();
    // Runs however the dialog was closed. A template just created gets its bill in the month on
    // screen at once, without reopening it, and the reload that follows shows that bill.
    gerarRecorrentes();
    carregar();
}

// Edits a copy of the template and writes it only after "Salvar", so cancelling leaves
// m_recorrentes as it was. The table is not touched here; the caller fills it again.
void ContasPagarView::editarRecorrente(int linha)
{
    ContasPagar::Recorrente r;
    // A row outside the list starts a new template, valid from the current month, in the yyyy-MM
    // form.
    if (linha >= 0 && linha < m_recorrentes.size())
        r = m_recorrentes[linha];
    else
        r.desde = Relogio::hoje().toString(QStringLiteral("yyyy-MM"));
    QDialog d(this);
    d.setObjectName(QStringLiteral("fichaRecorrente"));
    d.setWindowTitle(r.id > 0 ? QStringLiteral("Alterar a recorrente")
                              : QStringLiteral("Nova conta recorrente"));
    auto* form = new QFormLayout(&d);
    auto* descricao = new QLineEdit(r.descricao, &d);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setMaxLength(120);
    descricao->setPlaceholderText(QStringLiteral("ex.: Aluguel do escritório; Contador; Internet"));
    form->addRow(QStringLiteral("Descrição:"), descricao);
    // Shared because three places need the same value: the label's text, the choice made by the
    // button and the read after exec. A plain number captured by value would leave each with its
    // own old copy.
    auto idPessoa = std::make_shared<qint64>(r.id_pessoa);
    auto* favorecido = new QLabel(&d);
    auto mostrar = [favorecido, idPessoa] {
        favorecido->setText(Pessoas::descricaoNaTela(*idPessoa, QStringLiteral("(nenhum)")));
    };
    mostrar();
    auto* escolher = new QPushButton(QStringLiteral("Escolher..."), &d);
    auto* linhaFav = new QHBoxLayout;
    linhaFav->addWidget(favorecido, 1);
    linhaFav->addWidget(escolher);
    form->addRow(QStringLiteral("Favorecido:"), linhaFav);
    connect(escolher, &QPushButton::clicked, &d, [&d, idPessoa, mostrar] {
        const qint64 id = Pessoas::escolher(&d, QStringLiteral("Escolher o favorecido"));
        // Leaving the picker without a choice keeps the payee already shown. The form has no way
        // to go back to none.
        if (id > 0) {
            *idPessoa = id;
            mostrar();
        }
    });
    auto* categoria = new QComboBox(&d);
    // The repasse category is left out because those bills come from the month's repasses, not
    // from a fixed template.
    for (const ContasPagar::Par& p : ContasPagar::categorias())
        if (p.first != QLatin1String("repasse"))
            categoria->addItem(p.second, p.first);
    // findData gives -1 when the stored category is not offered; qMax turns that into 0, the first
    // item, instead of an empty combo.
    categoria->setCurrentIndex(qMax(0, categoria->findData(r.categoria)));
    form->addRow(QStringLiteral("Categoria:"), categoria);
    auto* valor = new CampoValor(&d);
    valor->setCentavos(r.valor);
    form->addRow(QStringLiteral("Valor:"), valor);
    auto* dia = new QSpinBox(&d);
    dia->setRange(1, 28);
    // Brings a stored day into the range of the field: 0 becomes 1 and 31 becomes 28. Saving then
    // stores the adjusted day.
    dia->setValue(qBound(1, r.dia, 28));
    form->addRow(QStringLiteral("Vence no dia:"), dia);
    auto* ativa = new QCheckBox(QStringLiteral("Ativa (gera a conta todo mês)"), &d);
    ativa->setChecked(r.ativo);
    form->addRow(QString(), ativa);
    auto* caixa = new QDialogButtonBox(&d);
    caixa->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    form->addRow(caixa);
    connect(caixa, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Accepting goes through this check instead of straight to accept, so a refusal keeps the
    // dialog open with what was typed. A description of spaces alone counts as empty, and the
    // value must be at least one cent.
    connect(caixa, &QDialogButtonBox::accepted, &d, [&d, descricao, valor] {
        if (descricao->text().trimmed().isEmpty() || valor->centavos <= 0) {
            Caixas::informar(&d, QStringLiteral("Recorrente"),
                QStringLiteral("Preencha a descrição e o valor."));
            return;
        }
        d.accept();
    });
    if (d.exec() != QDialog::Accepted)
        return;
    // Only the fields of the form are replaced. The id, the starting month and the end month stay
    // as they were in r, and the id is what tells a change from a new template.
    r.descricao = descricao->text().trimmed();
    r.id_pessoa = *idPessoa;
    r.categoria = categoria->currentData().toString();
    r.valor = valor->centavos;
    r.dia = dia->value();
    r.ativo = ativa->isChecked();
    QString erro;
    // A result below 1 is a failure; on success nothing is said, and the refreshed list shows the
    // change.
    if (ContasPagar::salvarRecorrente(r, &erro) < 1)
        Caixas::alertar(this, QStringLiteral("Recorrente"),
            QStringLiteral("Não foi possível gravar:\n") + erro);
}
