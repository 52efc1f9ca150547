/*
 * Holds the three dialogs of the payments screen: a contract's discounts, the confirmation of a
 * payment to an owner, and the brokers' commissions. Each one fixes the month at the start, builds
 * a modal dialog on the stack and works on copies of the data it needs. Discounts are saved or
 * removed at the click, whereas a payment is recorded only after the dialog is accepted. Both then
 * call carregar() to bring the screen up to date, while the commissions dialog only reads. The
 * helpers in the unnamed namespace build and fill the discounts dialog, and the table helper also
 * serves the commissions.
 */
#include "RepassesView.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "RepassesTela.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Telas;

namespace {

// Starts with no rows, so callers set the row count before placing items. Whole rows are selected
// one at a time, which lets the discounts dialog treat any selected cell as its row.
QTableWidget* tabelaSimples(const QStringList& titulos, QWidget* pai)
{
    auto* t = new QTableWidget(0, titulos.size(), pai);
    t->setHorizontalHeaderLabels(titulos);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    return t;
}

// Os campos do diálogo dos descontos.
struct CamposDoDesconto
{
    QTableWidget* tabela = nullptr;
    QComboBox* tipo = nullptr;
    QLineEdit* descricao = nullptr;
    CampoValor* valor = nullptr;
    QPushButton* incluir = nullptr;
    QPushButton* excluir = nullptr;
};

// O texto do alto e, com o contrato já repassado, o aviso da trava.
void explicarDescontos(
    QDialog& d, QVBoxLayout* v, const Repasses::Linha& linha, const QString& comp, bool travado)
{
    // The property name is escaped because it goes into rich text, where a "<" or "&" in it would
    // be read as markup.
    auto* texto = new QLabel(
        QStringLiteral("O que sai do repasse de <b>%1</b> em <b>%2</b>: um conserto que você "
                       "pagou, o IPTU ou o condomínio pagos por você, uma tarifa... Com mais de um "
                       "proprietário, cada um tem a sua parte descontada.")
            .arg(linha.imovel.toHtmlEscaped(), Lancamentos::competenciaPorExtenso(comp)),
        &d);
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    v->addWidget(texto);
    if (!travado)
        return;
    auto* aviso = new QLabel(QStringLiteral("🔒 Este contrato já foi repassado neste mês. Para "
                                            "mudar os descontos, desfaça o repasse antes."),
        &d);
    aviso->setObjectName(QStringLiteral("avisoTravado"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(Temas::legivelNoHtml(QStringLiteral("color: #b08900;")));
    v->addWidget(aviso);
}

// A tabela, a fileira de incluir e excluir e o botão de fechar.
CamposDoDesconto montarCamposDoDesconto(QDialog& d, QVBoxLayout* v)
{
    // Returned by value, and copied again into the dialog's lambdas. That is cheap and valid
    // because the struct holds only pointers to widgets that belong to the dialog.
    CamposDoDesconto c;
    c.tabela = tabelaSimples(
        {QStringLiteral("Descrição"), QStringLiteral("Tipo"), QStringLiteral("Valor")}, &d);
    c.tabela->setMinimumHeight(160);
    c.tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    c.tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    v->addWidget(c.tabela);

    auto* entrada = new QHBoxLayout;
    c.tipo = new QComboBox(&d);
    // The label is shown and the code travels as item data, so currentData() gives the code that
    // incluirDesconto() and the description suggestion work with.
    for (const Repasses::Par& p : Repasses::tiposDesconto())
        c.tipo->addItem(p.second, p.first);
    c.tipo->setToolTip(QStringLiteral("O IPTU e o condomínio pagos pelo proprietário reduzem o "
                                      "carnê-leão dele (pessoa física); conserto e reforma não."));
    c.descricao = new QLineEdit(&d);
    c.descricao->setObjectName(QStringLiteral("descricao"));
    c.descricao->setPlaceholderText(QStringLiteral("ex.: conserto do chuveiro"));
    c.descricao->setMaxLength(120);
    c.valor = new CampoValor(&d);
    c.valor->setCentavos(0);
    c.incluir = new QPushButton(QStringLiteral("Incluir"), &d);
    c.excluir = new QPushButton(QStringLiteral("Excluir"), &d);
    entrada->addWidget(c.tipo);
    entrada->addWidget(c.descricao, 1);
    entrada->addWidget(c.valor);
    entrada->addWidget(c.incluir);
    entrada->addWidget(c.excluir);
    v->addLayout(entrada);
    auto* fechar = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    v->addWidget(fechar);
    // The Close button has the reject role, so the box emits rejected() and not accepted().
    QObject::connect(fechar, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return c;
}

// Os descontos do contrato no mês e, por último, a intermediação, que também
// sai do repasse mas não se exclui aqui (vem do contrato).
void encherDescontos(
    QTableWidget* tabela, const QString& comp, qint64 idContrato, qint64 intermediacao)
{
    // Empties the table first, so a failed read leaves no old discounts on screen. This also
    // deletes the items, so a pointer to one must not be used after a refill.
    tabela->setRowCount(0);
    bool leu = false;
    const QList<Repasses::Desconto> lista = Repasses::descontos(comp, idContrato, &leu);
    // A failed read is told apart from a contract without discounts, which simply leaves the table
    // without discount rows.
    if (!leu) {
        Telas::naoLida(tabela, QStringLiteral("Não foi possível ler os descontos do repasse."));
        return;
    }
    // Drops any cell span still set on the table, so that no cell covers its neighbours once the
    // rows are filled.
    tabela->clearSpans();
    // One extra row is reserved when there is an intermediation amount: 3 discounts plus the fee
    // make 4 rows, with the fee at index 3.
    tabela->setRowCount(int(lista.size()) + (intermediacao > 0 ? 1 : 0));
    for (int i = 0; i < lista.size(); ++i) {
        auto* c = celula(lista[i].descricao);
        // The id is kept in the first column's item, which is where the delete action looks for it
        // whichever cell was selected.
        c->setData(Qt::UserRole, lista[i].id);
        tabela->setItem(i, 0, c);
        tabela->setItem(i, 1, celula(Repasses::rotuloTipoDesconto(lista[i].tipo)));
        tabela->setItem(i, 2, celula(Texto::dinheiro(lista[i].valor), true));
    }
    if (intermediacao > 0) {
        const int i = int(lista.size());
        const QList<QTableWidgetItem*> itens = {
            celula(QStringLiteral("Intermediação do contrato (muda-se no contrato)")),
            celula(QStringLiteral("Intermediação")), celula(Texto::dinheiro(intermediacao), true)};
        for (int col = 0; col < itens.size(); ++col) {
            // Enabled but not selectable, so this row cannot turn up in selectedItems(). That
            // keeps the delete button off for it, which matters because it carries no discount id.
            itens[col]->setFlags(Qt::ItemIsEnabled);
            tabela->setItem(i, col, itens[col]);
        }
    }
}

// A descrição que o tipo sugere ("IPTU MM/yyyy"); o que a pessoa digitou nunca
// é trocado pela sugestão.
void sugerirDescricao(QDialog& d, const CamposDoDesconto& c, const QString& mesCurto,
    const std::shared_ptr<QString>& sugestao)
{
    // Connected after the combo is filled, so the type shown on opening brings no suggestion until
    // the user changes it. The shared string remembers the last suggestion between calls.
    QObject::connect(c.tipo, &QComboBox::currentIndexChanged, &d, [=] {
        const QString codigo = c.tipo->currentData().toString();
        QString nova;
        if (codigo == QLatin1String("iptu"))
            nova = QStringLiteral("IPTU ") + mesCurto;
        else if (codigo == QLatin1String("condominio"))
            nova = QStringLiteral("Condomínio ") + mesCurto;
        // Replaces the text only if it is blank or still equal to the last suggestion. With
        // 03/2025, choosing "iptu" writes "IPTU 03/2025" and moving to "condominio" writes
        // "Condomínio 03/2025"; after the user adds " bloco B", another change leaves the text
        // alone. A type without a suggestion clears an untouched one.
        if (c.descricao->text().trimmed().isEmpty() || c.descricao->text() == *sugestao) {
            c.descricao->setText(nova);
            *sugestao = nova;
        }
        c.descricao->setPlaceholderText(codigo == QLatin1String("conserto")
                ? QStringLiteral("ex.: conserto do chuveiro")
                : QStringLiteral("a descrição"));
    });
}

} // namespace

// Works on the whole contract, not just the selected owner's row: the lock and the intermediation
// amount are gathered from all the month's rows with the same idContrato.
void RepassesView::editarDescontos()
{
    const int indice = linhaSelecionada();
    if (indice < 0)
        return;
    const Repasses::Linha linha = linhas()[indice];
    const QString comp = competencia();
    // Um repasse feito de qualquer proprietário do contrato trava os descontos.
    bool travado = false;
    // With two owners, one paid and one pending, the lock applies whichever of the two rows is
    // selected. It is worked out once, when the dialog opens.
    for (const Repasses::Linha& l : linhas())
        travado = travado || (l.idContrato == linha.idContrato && l.idRepasse > 0);

    QDialog d(this);
    d.setObjectName(QStringLiteral("descontosDoRepasse"));
    d.setWindowTitle(QStringLiteral("Descontos do repasse"));
    d.setMinimumWidth(520);
    auto* v = new QVBoxLayout(&d);
    explicarDescontos(d, v, linha, comp, travado);
    const CamposDoDesconto c = montarCamposDoDesconto(d, v);

    qint64 intermediacao = 0;
    // Each owner's row carries its own amount, so they are added up for the contract: 300 and 200
    // show as one line of 500.
    for (const Repasses::Linha& l : linhas())
        if (l.idContrato == linha.idContrato)
            intermediacao += l.intermediacao;
    // Both lambdas copy what they use, including the month and the lock, so they can run from any
    // signal while the dialog is open.
    auto recarregar = [=] { encherDescontos(c.tabela, comp, linha.idContrato, intermediacao); };
    // Incluir needs a description that is not just spaces and a value above zero; Excluir needs a
    // selected row. The lock turns both off, whatever the fields hold.
    auto estados = [=] {
        c.incluir->setEnabled(
            !travado && !c.descricao->text().trimmed().isEmpty() && c.valor->centavos > 0);
        c.excluir->setEnabled(!travado && !c.tabela->selectedItems().isEmpty());
    };
    recarregar();
    Colunas::ajustarAoCarregar(c.tabela, {1});
    // The entry fields are set once, because the lock does not change while the dialog is open;
    // only the two buttons are re-evaluated later.
    c.tipo->setEnabled(!travado);
    c.descricao->setEnabled(!travado);
    c.valor->setEnabled(!travado);
    estados();

    // Shared, because two handlers change the same text: the type change stores the suggestion and
    // a successful inclusion clears it.
    auto sugestao = std::make_shared<QString>();
    sugerirDescricao(d, c, m_mes.toString(QStringLiteral("MM/yyyy")), sugestao);
    connect(c.valor, &CampoValor::valueChanged, &d, estados);
    connect(c.tabela, &QTableWidget::itemSelectionChanged, &d, estados);
    connect(c.descricao, &QLineEdit::textChanged, &d, [=] {
        recarregar();
        estados();
    });
    connect(c.incluir, &QPushButton::clicked, &d, [=, &d] {
        QString erro;
        // On failure the handler stops here with the fields untouched, so the user can correct
        // them or try again without retyping.
        if (!Repasses::incluirDesconto(comp, linha.idContrato, c.tipo->currentData().toString(),
                c.descricao->text(), c.valor->centavos, &erro)) {
            Caixas::avisar(&d, QMessageBox::Critical, QStringLiteral("Descontos"),
                QStringLiteral("Não foi possível incluir:\n") + erro);
            return;
        }
        sugestao->clear();
        c.descricao->clear();
        c.valor->setCentavos(0);
        c.tipo->setCurrentIndex(0);
        // Cleared a second time on purpose: going back to the first type can fire the suggestion
        // handler, which fills an empty description.
        c.descricao->clear();
        recarregar();
        estados();
        c.descricao->setFocus();
    });
    connect(c.excluir, &QPushButton::clicked, &d, [=, &d] {
        const QList<QTableWidgetItem*> sel = c.tabela->selectedItems();
        if (sel.isEmpty())
            return;
        // The id is read from column 0 before the refill below, which destroys this item.
        const QTableWidgetItem* item = c.tabela->item(sel.first()->row(), 0);
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        if (Caixas::confirmar(&d, QStringLiteral("Descontos"),
                QStringLiteral("Excluir o desconto \"%1\"?").arg(item->text()))) {
            QString erro;
            if (!Repasses::excluirDesconto(id, &erro))
                Caixas::avisar(&d, QMessageBox::Critical, QStringLiteral("Descontos"),
                    QStringLiteral("Não foi possível excluir:\n") + erro);
        }
        // Refills the table whether the deletion worked, failed or was declined.
        recarregar();
        estados();
    });
    d.exec();
    // Runs however the dialog was closed, since each inclusion or deletion has already been
    // carried out and there is nothing to cancel.
    carregar();
}

// Shows the figures, asks for date, form and note, records the payment and then offers to send the
// statement. Both the Repassar button and a double click arrive here, so the index and the row are
// checked again: without an owner, or with a payment already recorded, nothing opens.
void RepassesView::repassarLinha(int indice)
{
    if (indice < 0 || indice >= linhas().size())
        return;
    // A copy, because carregar() below replaces the rows while the owner's name and id are still
    // needed for the final question.
    const Repasses::Linha linha = linhas()[indice];
    if (linha.idPessoa <= 0 || linha.idRepasse >= 1)
        return;
    const QString comp = competencia();
    QDialog d(this);
    d.setObjectName(QStringLiteral("repassarAoProprietario"));
    d.setWindowTitle(QStringLiteral("Repassar ao proprietário"));
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    QString resumo = QStringLiteral("<b>%1</b><br>%2 · %3<br><br><table>")
                         .arg(linha.proprietario.toHtmlEscaped(), linha.imovel.toHtmlEscaped(),
                             Lancamentos::competenciaPorExtenso(comp));
    // The texts go in as they are, so the caller must escape them. Passing both to a single arg()
    // call fills the places in one pass, so a "%2" typed in a description stays plain text.
    auto linhaTabela = [](const QString& a, const QString& b) {
        return QStringLiteral("<tr><td>%1</td><td align='right'>%2</td></tr>").arg(a, b);
    };
    resumo += linhaTabela(QStringLiteral("Recebido"), Texto::dinheiro(linha.recebido));
    resumo += linhaTabela(
        QStringLiteral("(−) Taxa de administração (%1%)").arg(Texto::percentual(linha.taxaPct)),
        Texto::dinheiro(linha.taxaValor));
    if (linha.intermediacao > 0)
        resumo += linhaTabela(QStringLiteral("(−) Taxa de intermediação (1º aluguel do contrato)"),
            Texto::dinheiro(linha.intermediacao));
    for (const auto& i : linha.itensDesconto)
        resumo += linhaTabela(
            QStringLiteral("(−) ") + i.first.toHtmlEscaped(), Texto::dinheiro(i.second));
    // The net amount comes ready in the row and is not recalculated from the lines above.
    resumo += QStringLiteral("<tr><td><b>Líquido a repassar</b></td><td align='right'><b>")
        + Texto::dinheiro(linha.valor) + QStringLiteral("</b></td></tr></table>");
    auto* rotulo = new QLabel(resumo, &d);
    rotulo->setTextFormat(Qt::RichText);
    v->addWidget(rotulo);
    auto* form = new QFormLayout;
    auto* quando = new CampoData(Relogio::hoje(), &d);
    quando->setCalendarPopup(true);
    quando->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* forma = new QComboBox(&d);
    for (const Repasses::Par& p : Repasses::formas())
        forma->addItem(p.second, p.first);
    auto* obs = new QLineEdit(&d);
    obs->setPlaceholderText(QStringLiteral("opcional (ex.: comprovante nº ...)"));
    obs->setMaxLength(200);
    form->addRow(QStringLiteral("Repassado em:"), quando);
    form->addRow(QStringLiteral("Forma:"), forma);
    form->addRow(QStringLiteral("Observação:"), obs);
    v->addLayout(form);
    auto* caixa = new QDialogButtonBox(&d);
    // These buttons have custom texts, so the role is what decides the signal: AcceptRole leads to
    // accepted(), RejectRole to rejected().
    caixa->addButton(QStringLiteral("Marcar como repassado"), QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(caixa, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(caixa, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(caixa);
    if (d.exec() != QDialog::Accepted)
        return;
    QString erro;
    // Receives the same copy that filled the summary, so the amounts handed over are the ones the
    // user confirmed. A failure returns before the reload and before the statement is offered.
    if (!Repasses::marcarRepassado(
            comp, linha, quando->date(), forma->currentData().toString(), obs->text(), &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Repassar"),
            QStringLiteral("Não foi possível marcar:\n") + erro);
        return;
    }
    // Reloads before the question, so the table behind it already reflects the payment.
    carregar();
    const int r = Caixas::mostrar(this,
        {QMessageBox::Question, QStringLiteral("Repassar"),
            QStringLiteral("✅ Marcado como repassado.\n\nQuer mandar agora o extrato do mês "
                           "para %1?")
                .arg(linha.proprietario),
            {QStringLiteral("Avisar (e-mail com o PDF e WhatsApp)"),
                QStringLiteral("Só gerar o PDF"), QStringLiteral("Agora não")},
            {}, 0, 2});
    // The result follows the order of the button texts: 0 sends by e-mail and WhatsApp, 1 only
    // creates the PDF, and any other value does nothing.
    if (r == 0)
        mandarExtrato(linha.idPessoa);
    else if (r == 1)
        RepassesTela::abrirExtrato(this, linha.idPessoa, comp);
}

void RepassesView::mostrarComissoes()
{
    const QString comp = competencia();
    bool ok = false;
    QString erro;
    // The list is checked before the dialog is built, so a failed read shows only the alert and
    // not an empty table that would pass for a month without commissions.
    const QList<Repasses::Comissao> lista = Repasses::comissoesCorretores(comp, &ok, &erro);
    if (!ok) {
        Caixas::alertar(this, QStringLiteral("Comissões dos corretores"), erro);
        return;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("comissoesDoMes"));
    d.setWindowTitle(
        QStringLiteral("Comissões dos corretores - ") + Lancamentos::competenciaPorExtenso(comp));
    d.resize(720, 360);
    auto* v = new QVBoxLayout(&d);
    auto* texto = new QLabel(
        QStringLiteral("A parte de cada corretor na <b>taxa de intermediação</b> dos contratos "
                       "cujo 1º aluguel foi pago neste mês (o corretor e a % ficam na ficha do "
                       "contrato). Por enquanto é só a conta: o pagamento ao corretor é feito por "
                       "fora."),
        &d);
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    v->addWidget(texto);
    auto* tabela = tabelaSimples(
        {QStringLiteral("Corretor"), QStringLiteral("Imóvel"), QStringLiteral("Intermediação"),
            QStringLiteral("Parte"), QStringLiteral("Comissão")},
        &d);
    tabela->horizontalHeader()->setStretchLastSection(true);
    tabela->setRowCount(lista.size());
    qint64 total = 0;
    for (int i = 0; i < lista.size(); ++i) {
        const Repasses::Comissao& c = lista[i];
        // Adds the commission as it comes in the list; the base and the percentage are only
        // displayed. Commissions of 150 and 250 give a total of 400.
        total += c.valor;
        tabela->setItem(i, 0, celula(c.corretor));
        // Marks commissions whose contract payment is still pending; they count in the total all
        // the same.
        tabela->setItem(i, 1,
            celula(c.descricao
                + (c.repasseFeito ? QString() : QStringLiteral(" (repasse ainda não feito)"))));
        tabela->setItem(i, 2, celula(Texto::dinheiro(c.base), true));
        tabela->setItem(i, 3, celula(Texto::percentual(c.pct) + QLatin1Char('%'), true));
        tabela->setItem(i, 4, celula(Texto::dinheiro(c.valor), true));
    }
    Colunas::restaurar(tabela);
    v->addWidget(tabela, 1);
    auto* totalRotulo = new QLabel(lista.isEmpty()
            ? QStringLiteral("Nenhuma comissão neste mês.")
            : QStringLiteral("Total das comissões: ") + Texto::dinheiro(total),
        &d);
    totalRotulo->setObjectName(QStringLiteral("totalComissoes"));
    v->addWidget(totalRotulo);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch();
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), &d);
    // Accepting or rejecting makes no difference here, because the result of exec() is not read.
    connect(fechar, &QPushButton::clicked, &d, &QDialog::accept);
    baixo->addWidget(fechar);
    v->addLayout(baixo);
    d.exec();
}
