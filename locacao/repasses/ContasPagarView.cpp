/*
 * Lists the bills of one month in a table, sums them and offers actions on the selected one. The
 * shared state is mes, kept on the first day of the shown month, and contas, the last list read.
 * Filters, arrows and finished actions lead back to carregar, which reads contas again, redraws
 * the table and totals and has atualizarBotoes decide which buttons work. Undoing and deleting
 * take the bill's id from the first column, read the bill afresh and check the rights before
 * changing it. Recurring bills have to be generated before carregar, or they would be absent from
 * that listing.
 */
#include "ContasPagarView.h"
#include "ContasPagarTela.h"

#include "BotaoSeta.h"
#include "Caixas.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "Repasses.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Telas;

// Builds the widgets, then connects the signals, and loads data only at the end. The buttons kept
// as members are those that atualizarBotoes switches with the selection; the local ones do not
// depend on it.
ContasPagarView::ContasPagarView(QWidget* pai)
    : TelaBase(pai)
    , mes(QDate(Relogio::hoje().year(), Relogio::hoje().month(), 1))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->addWidget(titulo(QStringLiteral("Contas a pagar"), this));
    v->addWidget(introducao(
        QStringLiteral("O que a imobiliária tem a pagar, num lugar só: os <b>repasses</b> aos "
                       "proprietários, os <b>fornecedores</b> (consertos, que podem ser "
                       "descontados do repasse) e as despesas do <b>escritório</b>. O Vindara não "
                       "paga sozinho: em <b>Pagar</b> aparece a chave PIX (ou o banco) do "
                       "favorecido para você pagar no seu banco e dar a baixa aqui."),
        this));

    auto* filtros = new QHBoxLayout;
    m_situacao = new QComboBox(this);
    // criarContasDosRepasses finds this combo by its object name and sets index 0 to show the open
    // bills, so the name must stay and "A pagar" must remain the first item. The item data, not
    // the visible label, is what carregar passes to ContasPagar::listar.
    m_situacao->setObjectName(QStringLiteral("situacao"));
    m_situacao->addItem(QStringLiteral("A pagar"), QStringLiteral("apagar"));
    m_situacao->addItem(QStringLiteral("Pagas"), QStringLiteral("pagas"));
    m_situacao->addItem(QStringLiteral("Todas"), QStringLiteral("todas"));
    m_categoria = new QComboBox(this);
    m_categoria->setObjectName(QStringLiteral("categoria"));
    m_categoria->addItem(QStringLiteral("Todas as categorias"), QString());
    for (const ContasPagar::Par& p : ContasPagar::categorias())
        m_categoria->addItem(p.second, p.first);
    filtros->addWidget(m_situacao);
    filtros->addSpacing(12);
    const LinhaDoMes setas = linhaDoMes(filtros, this, true);
    m_rotuloMes = setas.rotulo;
    filtros->addSpacing(12);
    filtros->addWidget(m_categoria);
    filtros->addStretch();
    v->addLayout(filtros);

    m_tabela = new QTableWidget(0, 7, this);
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Vencimento"), QStringLiteral("Favorecido"),
        QStringLiteral("Descrição"), QStringLiteral("Categoria"), QStringLiteral("Imóvel"),
        QStringLiteral("Valor"), QStringLiteral("Situação")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    v->addWidget(m_tabela, 1);
    m_totais = new QLabel(this);
    m_totais->setObjectName(QStringLiteral("totais"));
    // carregar writes bold and coloured HTML here, which is why it escapes error messages before
    // joining them to the text.
    m_totais->setTextFormat(Qt::RichText);
    v->addWidget(m_totais);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* nova = botao(QStringLiteral("Nova conta..."), {}, this);
    m_alterar = botao(QStringLiteral("Alterar..."), {}, this);
    m_pagar = botao(QStringLiteral("Pagar..."),
        QStringLiteral("Mostra a chave PIX / o banco do favorecido e dá a baixa (data, valor e "
                       "forma)"),
        this);
    m_desfazer = botao(QStringLiteral("Desfazer o pagamento"), {}, this);
    m_comprovante = botao(QStringLiteral("Comprovante..."),
        QStringLiteral("Guarda o comprovante (PDF ou foto) em Documentos, junto da conta"), this);
    m_excluir = botao(QStringLiteral("Excluir"), {}, this);
    auto* recorrentes = botao(QStringLiteral("Recorrentes..."),
        QStringLiteral("As contas de todo mês (aluguel do escritório, contador, internet...): a "
                       "conta do mês aparece sozinha"),
        this);
    auto* repasses = botao(QStringLiteral("Repasses do mês..."),
        QStringLiteral("Cria as contas a pagar dos repasses aos proprietários de um mês (o que foi "
                       "recebido e ainda não foi repassado)"),
        this);
    for (QPushButton* b : {nova, m_alterar, m_pagar, m_desfazer, m_comprovante, m_excluir})
        botoes->addWidget(b);
    botoes->addStretch();
    v->addLayout(botoes);
    // As do mês inteiro ficam na linha do mês: numa fileira só, os oito botões
    // passavam da largura da janela de 1366 e a tela rolava de lado.
    filtros->addWidget(recorrentes);
    filtros->addWidget(repasses);
    // Estes três não têm legenda que o filtro de permissões conheça: a tela mesma os esconde.
    if (!podeAlterar()) {
        m_desfazer->hide();
        m_comprovante->hide();
    }
    // Creating these bills also touches the Repasses screen, so the user needs level 2 in both
    // areas; lacking either one hides the button.
    if (!podeAlterar() || !podeMexerNosRepasses())
        repasses->hide();

    // Connected only now because adding the first item to an empty combo already changes its
    // index: an earlier connection would run carregar while the table and the labels were still
    // null.
    connect(m_situacao, &QComboBox::currentIndexChanged, this, &ContasPagarView::carregar);
    connect(m_categoria, &QComboBox::currentIndexChanged, this, &ContasPagarView::carregar);
    connect(setas.antes, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(setas.depois, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &ContasPagarView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // A double click does not pass through the enabled state of the buttons, so the right is
    // checked here. editarConta itself then turns away paid bills and those tied to a repasse the
    // user may not change.
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] {
        if (podeAlterar())
            editarConta(idSelecionado());
    });
    connect(m_alterar, &QPushButton::clicked, this, [this] { editarConta(idSelecionado()); });
    connect(nova, &QPushButton::clicked, this, [this] { editarConta(0); });
    connect(m_pagar, &QPushButton::clicked, this, &ContasPagarView::pagar);
    connect(m_desfazer, &QPushButton::clicked, this, &ContasPagarView::desfazerPagamento);
    connect(m_comprovante, &QPushButton::clicked, this, &ContasPagarView::anexarComprovante);
    connect(m_excluir, &QPushButton::clicked, this, &ContasPagarView::excluir);
    connect(recorrentes, &QPushButton::clicked, this, &ContasPagarView::gerenciarRecorrentes);
    connect(repasses, &QPushButton::clicked, this, &ContasPagarView::criarContasDosRepasses);

    // This order matters: bills generated now enter the first listing, and a failure is already
    // recorded when carregar writes the totals line.
    gerarRecorrentes();
    carregar();
}

void ContasPagarView::gerarRecorrentes()
{
    bool ok = false;
    QString erro;
    ContasPagar::gerarRecorrentes(mes, &ok, &erro);
    // Success stores a null date, which carregar reads as nothing to report. Failure keeps the
    // month together with its reason, so the notice shows only while that same month is on screen.
    m_mesSemRecorrentes = ok ? QDate() : mes;
    m_falhaRecorrentes = ok ? QString() : erro;
}

bool ContasPagarView::podeAlterar() const
{
    return Usuarios::nivel(QStringLiteral("contas_pagar")) >= 2;
}

// Static because it depends on the current user alone, not on the state of the screen.
bool ContasPagarView::podeMexerNosRepasses()
{
    return Usuarios::nivel(QStringLiteral("repasses")) >= 2;
}

// Returns true when the action has to stop, with the warning already shown; false means the caller
// may go on. It needs a bill that was really read, so callers run lerConta first.
bool ContasPagarView::recusarSemDireitoNosRepasses(
    const ContasPagar::Conta& c, const QString& titulo)
{
    // Two kinds of bill touch a repasse: the one that pays it, marked by chave_repasse, and the
    // one discounted from it, marked by id_desconto. Other bills pass whatever the user's level in
    // Repasses. atualizarBotoes repeats this test, so the two must change together.
    const bool mexe = !c.chave_repasse.isEmpty() || c.id_desconto > 0;
    if (!mexe || podeMexerNosRepasses())
        return false;
    Caixas::alertar(this, titulo,
        QStringLiteral("Esta conta muda um repasse ao proprietário (tela Repasses), e o seu "
                       "usuário não pode alterar os repasses.\n\nPeça ao administrador o "
                       "direito de alterar em Repasses."));
    return true;
}

// Redraws everything from a new read, for the month in mes and the two filters. It does not
// generate recurring bills, so it can run after any action.
void ContasPagarView::carregar()
{
    m_rotuloMes->setText(
        Lancamentos::competenciaPorExtenso(mes.toString(QStringLiteral("yyyy-MM"))));
    const QString situacao = m_situacao->currentData().toString();
    bool leu = false;
    QString erro;
    // The range runs from the first to the last day of the month: with mes at 2024-02-01, adding a
    // month gives 2024-03-01 and taking off a day gives 2024-02-29, so month lengths and leap
    // years need no special case.
    contas = ContasPagar::listar(situacao, mes, mes.addMonths(1).addDays(-1),
        m_categoria->currentData().toString(), &leu, &erro);
    const QDate hoje = Relogio::hoje();
    // Going through zero rows drops the old items and their selection, so no row keeps the id of a
    // bill from the previous list.
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(contas.size());
    // Sums in whole cents, with vencidas a part of aPagar and not an addition to it. Open bills of
    // 100.00 overdue and 50.00 not yet due, plus one paid at 30.00, give aPagar 15000, vencidas
    // 10000 and pago 3000.
    qint64 aPagar = 0, vencidas = 0, pago = 0;
    for (int i = 0; i < contas.size(); ++i) {
        const ContasPagar::Conta& c = contas[i];
        auto* venc = celula(c.vencimento.toString(QStringLiteral("dd/MM/yyyy")));
        // The first column carries the id that idSelecionado reads back; the other columns hold
        // only what is shown.
        venc->setData(Qt::UserRole, c.id);
        m_tabela->setItem(i, 0, venc);
        m_tabela->setItem(i, 1, celula(c.nomePessoa));
        m_tabela->setItem(i, 2,
            celula(c.descricao
                + (c.descontar_repasse ? QStringLiteral("  (desconta do repasse)") : QString())));
        m_tabela->setItem(i, 3, celula(ContasPagar::rotuloCategoria(c.categoria)));
        m_tabela->setItem(i, 4, celula(c.descricaoImovel));
        const bool paga = c.pago_em.isValid();
        // A paid bill shows what was actually paid, which may differ from the billed value, and
        // pago sums that same figure so the column and the total agree.
        m_tabela->setItem(i, 5, celula(Texto::dinheiro(paga ? c.valor_pago : c.valor), true));
        QString texto, cor;
        if (paga) {
            texto = QStringLiteral("Paga em ") + c.pago_em.toString(QStringLiteral("dd/MM/yyyy"));
            if (!c.forma.isEmpty())
                texto
                    += QStringLiteral(" (") + ContasPagar::rotuloForma(c.forma) + QLatin1Char(')');
            if (c.id_doc_comprovante > 0)
                texto += QStringLiteral(" 📎");
            cor = Temas::tomNome(Temas::Tom::Verde);
            // The comparison is strict, so a bill due today is still "A pagar". One due on the 5th
            // and seen on the 8th reads 3 days. A bill with an invalid due date also falls to the
            // last branch instead of counting as overdue.
            pago += c.valor_pago;
        } else if (c.vencimento.isValid() && c.vencimento < hoje) {
            texto = QStringLiteral("Vencida há %1 dia(s)").arg(c.vencimento.daysTo(hoje));
            cor = Temas::tomNome(Temas::Tom::Vermelho);
            aPagar += c.valor;
            vencidas += c.valor;
        } else {
            texto = QStringLiteral("A pagar");
            cor = Temas::tomNome(Temas::Tom::Ambar);
            aPagar += c.valor;
        }
        auto* sit = celula(texto);
        sit->setForeground(QColor(cor));
        m_tabela->setItem(i, 6, sit);
    }
    Colunas::restaurar(m_tabela);
    // Set after the restore so that the description column ends up stretched whatever widths were
    // restored.
    m_tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    QStringList pedacos;
    // Each total appears only when the filter can list such bills: "pagas" drops the open sum,
    // "apagar" drops the paid one, and "todas" shows both.
    if (situacao != QLatin1String("pagas")) {
        QString p
            = QStringLiteral("A pagar: <b>") + Texto::dinheiro(aPagar) + QStringLiteral("</b>");
        if (vencidas > 0)
            p += QStringLiteral(" (<span style='color:%1'>vencidas: %2</span>)")
                     .arg(Temas::tomNome(Temas::Tom::Vermelho), Texto::dinheiro(vencidas));
        pedacos << p;
    }
    if (situacao != QLatin1String("apagar"))
        pedacos << QStringLiteral("Pago: <b>") + Texto::dinheiro(pago) + QStringLiteral("</b>");
    // After a failed read the sums mean nothing, so the error takes their place instead of a
    // misleading count of zero.
    QString totais = !leu
        ? QStringLiteral("Não foi possível ler as contas a pagar: %1").arg(erro.toHtmlEscaped())
        : QStringLiteral("%1 conta(s) · ").arg(contas.size()) + pedacos.join(QStringLiteral(" · "));
    // O mês sem as recorrentes não passa por completo.
    if (m_mesSemRecorrentes.isValid() && m_mesSemRecorrentes == mes)
        totais += QStringLiteral("<br>Não foi possível gerar as contas recorrentes deste mês: %1")
                      .arg(m_falhaRecorrentes.toHtmlEscaped());
    m_totais->setText(totais);
    // Called directly so that the buttons match the refilled table even if no selection signal was
    // sent.
    atualizarBotoes();
}

// Gives 0 when there is no current row or its first cell is missing; the actions take 0 or less as
// nothing to do, while editarConta takes it as a new bill.
qint64 ContasPagarView::idSelecionado() const
{
    const int linha = m_tabela->currentRow();
    const QTableWidgetItem* i = linha >= 0 ? m_tabela->item(linha, 0) : nullptr;
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

// Works from contas, the copy in memory, and not from a new read; the actions therefore read the
// bill again, since it may have changed in the meantime.
void ContasPagarView::atualizarBotoes()
{
    // A table can keep a current row with nothing selected, so the selection is tested before
    // asking for the id.
    const qint64 id = m_tabela->selectedItems().isEmpty() ? 0 : idSelecionado();
    const ContasPagar::Conta* c = nullptr;
    for (const ContasPagar::Conta& x : std::as_const(contas))
        if (x.id == id && id > 0)
            c = &x;
    // Alter, pay and delete need an open bill, undo needs a paid one, and the receipt only needs a
    // selected bill. Without a selection c is null and all of them go off.
    const bool aberta = c && !c->pago_em.isValid();
    const bool semDireito
        = c && (!c->chave_repasse.isEmpty() || c->id_desconto > 0) && !podeMexerNosRepasses();
    m_alterar->setEnabled(aberta && !semDireito);
    m_pagar->setEnabled(aberta && !semDireito);
    m_excluir->setEnabled(aberta && !semDireito);
    m_desfazer->setEnabled(c && c->pago_em.isValid() && !semDireito);
    m_comprovante->setEnabled(c != nullptr);
}

void ContasPagarView::mudarMes(int meses)
{
    // Since mes sits on day 1, addMonths never has to shorten the day, and the year turns by
    // itself: 2024-01-01 less one month is 2023-12-01.
    mes = mes.addMonths(meses);
    carregar();
}

void ContasPagarView::desfazerPagamento()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    ContasPagar::Conta c;
    // The order in this test counts: the || stops at a failed read, so the rights are never judged
    // on a bill that was not read.
    if (!lerConta(id, &c, QStringLiteral("Desfazer"))
        || recusarSemDireitoNosRepasses(c, QStringLiteral("Desfazer")))
        return;
    if (Caixas::confirmar(this, QStringLiteral("Desfazer"),
            QStringLiteral("Voltar esta conta para \"a pagar\"?"))) {
        QString erro;
        if (!ContasPagar::desfazerPagamento(id, &erro))
            Caixas::alertar(this, QStringLiteral("Desfazer"), erro);
    }
    // Runs after a "no" or a failure too, so the list shows what is stored now.
    carregar();
}

void ContasPagarView::anexarComprovante()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    // Only success is announced here; the helper has already shown its own warning on failure and
    // stays silent when the user cancels.
    if (ContasPagarTela::anexarComprovante(this, id))
        Caixas::informar(this, QStringLiteral("Comprovante"),
            QStringLiteral("✅ Guardado em Documentos, junto da conta."));
    carregar();
}

void ContasPagarView::excluir()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    ContasPagar::Conta c;
    if (!lerConta(id, &c, QStringLiteral("Excluir"))
        || recusarSemDireitoNosRepasses(c, QStringLiteral("Excluir")))
        return;
    // The question grows with what deleting brings along, taken from the bill just read: a
    // discount in the repasse, a recurring origin, or both.
    QString pergunta = QStringLiteral("Apagar a conta \"%1\"?").arg(c.descricao);
    if (c.id_desconto > 0)
        pergunta += QStringLiteral("\n\nO desconto dela no repasse do proprietário também sai.");
    if (c.id_recorrente > 0)
        pergunta += QStringLiteral("\n\nÉ de uma conta recorrente: neste mês ela não volta (para "
                                   "parar todo mês, mude em Recorrentes).");
    if (Caixas::confirmar(this, QStringLiteral("Excluir"), pergunta)) {
        QString erro;
        if (!ContasPagar::excluir(id, &erro))
            Caixas::alertar(this, QStringLiteral("Excluir"), erro);
    }
    carregar();
}

// The bill in c is overwritten even when the read fails, so callers may use it only after a true
// result.
bool ContasPagarView::lerConta(qint64 id, ContasPagar::Conta* c, const QString& titulo)
{
    bool ok = false;
    QString erro;
    *c = ContasPagar::carregar(id, &ok, &erro);
    if (!ok)
        Caixas::alertar(this, titulo, erro);
    return ok;
}
