/*
 * Shows the sales in a filtered table with totals, and opens the form for a chosen sale or a new
 * one. The constructor builds and wires the widgets and calls atualizar, which reloads the table
 * through VendasLista::carregar; a change of filter, the signal from AvisoDeDados and a closed
 * form call it again. The sale's id travels in the user data of the first cell: atualizar stores
 * it and idSelecionado reads it for opening, for selecting the row again and for enabling the open
 * button.
 */
#include "VendasView.h"

#include "AvisoDeDados.h"
#include "Caixas.h"
#include "Colunas.h"
#include "DbLocal.h"
#include "FichaDialog.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Loteamentos.h"
#include "PermissoesTela.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "VendaFicha.h"
#include "VendasLista.h"
#include "VendasTela.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The table takes ownership of the item in setItem, so there is no delete to match this new.
QTableWidgetItem* item(const QString& texto, bool aDireita = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (aDireita)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

QColor corDaEtapa(const QString& etapa)
{
    if (etapa == QLatin1String("concluida"))
        return Temas::tom(Temas::Tom::Verde);
    if (etapa == QLatin1String("desistencia"))
        return Temas::tom(Temas::Tom::Cinza);
    // Stages in progress get amber, and so does a code that is not a stage, in line with
    // atualizar, which counts both as still in negotiation.
    return Temas::tom(Temas::Tom::Ambar);
}

} // namespace

VendasView::VendasView(QWidget* pai)
    : TelaBase(pai)
{
    setObjectName(QStringLiteral("VendasView"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->addWidget(rotuloTitulo(QStringLiteral("Vendas"), this));
    auto* intro = new QLabel(QStringLiteral(
        "As vendas de imóveis em que você faz a intermediação: o imóvel, o comprador, o valor e "
        "as etapas (proposta, sinal, contrato, escritura), com o andamento anotado; e a sua "
        "<b>comissão</b> (com a parte do corretor). Os documentos (autorização de venda, "
        "proposta, recibo de sinal, contrato) saem em <b>Documentos</b> e podem ir para a "
        "assinatura digital."));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    v->addWidget(intro);

    auto* linhaFiltro = new QHBoxLayout;
    linhaFiltro->addWidget(new QLabel(QStringLiteral("Mostrar:")));
    m_filtro = new QComboBox;
    m_filtro->setObjectName(QStringLiteral("filtroVendas"));
    // The data of these entries is the filter that VendasLista::carregar expects: "andamento" and
    // "todas" are special words there, and the other two are stage codes.
    m_filtro->addItem(QStringLiteral("Em andamento"), QStringLiteral("andamento"));
    m_filtro->addItem(QStringLiteral("Concluídas"), QStringLiteral("concluida"));
    m_filtro->addItem(QStringLiteral("Desistências"), QStringLiteral("desistencia"));
    m_filtro->addItem(QStringLiteral("Todas"), QStringLiteral("todas"));
    linhaFiltro->addWidget(m_filtro);
    linhaFiltro->addStretch();
    v->addLayout(linhaFiltro);

    m_tabela = new QTableWidget(0, 6);
    m_tabela->setObjectName(QStringLiteral("tabelaVendas"));
    m_tabela->setHorizontalHeaderLabels(
        {QStringLiteral("Nº"), QStringLiteral("Imóvel"), QStringLiteral("Comprador"),
            QStringLiteral("Valor"), QStringLiteral("Etapa"), QStringLiteral("Comissão")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    v->addWidget(m_tabela, 1);

    m_totais = new QLabel;
    m_totais->setObjectName(QStringLiteral("totaisVendas"));
    m_totais->setTextFormat(Qt::RichText);
    v->addWidget(m_totais);

    auto* botoes = new QHBoxLayout;
    m_nova = new QPushButton(QStringLiteral("Nova venda"));
    m_nova->setToolTip(QStringLiteral("Registrar uma negociação (começa como proposta)"));
    m_abrir = new QPushButton(QStringLiteral("Abrir..."));
    botoes->addStretch();
    for (QPushButton* b : {m_nova, m_abrir}) {
        Telas::ajustarLargura(b);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    v->addLayout(botoes);

    // Connected after the combo box is filled: adding its first item changes the current index,
    // and atualizar needs the table, the totals and the button, which are created later than the
    // box.
    connect(m_filtro, &QComboBox::currentIndexChanged, this, &VendasView::atualizar);
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &VendasView::atualizar);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this,
        [this] { m_abrir->setEnabled(idSelecionado() > 0); });
    // Shared by the double click and the button. An id of 0 means that no row is selected, and
    // nothing opens.
    const auto abrirSelecionada = [this] {
        if (const qint64 id = idSelecionado(); id > 0)
            abrirFicha(id, 0);
    };
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, abrirSelecionada);
    connect(m_abrir, &QPushButton::clicked, this, abrirSelecionada);
    connect(m_nova, &QPushButton::clicked, this, &VendasView::novaVenda);
    atualizar();
}

void VendasView::atualizar()
{
    // Read before the rows are removed, because removing them drops the selection.
    const qint64 antes = idSelecionado();
    m_tabela->setRowCount(0);
    bool ok = false;
    QString erro;
    const QList<VendasLista::Linha> linhas
        = VendasLista::carregar(m_filtro->currentData().toString(), &ok, &erro);
    qint64 emNegociacao = 0;
    qint64 aReceber = 0;
    int selecionar = -1;
    m_tabela->setUpdatesEnabled(false);
    m_tabela->setRowCount(static_cast<int>(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r) {
        const Vendas::Venda& v = linhas.at(r).venda;
        auto* numero = item(DbLocal::textoId(v.id), true);
        // The id is kept as a number apart from the shown text, so idSelecionado does not depend
        // on how textoId formats it.
        numero->setData(Qt::UserRole, v.id);
        m_tabela->setItem(r, 0, numero);
        m_tabela->setItem(r, 1, item(linhas.at(r).imovel));
        const QString comprador = linhas.at(r).comprador;
        m_tabela->setItem(
            r, 2, item(comprador.isEmpty() ? QStringLiteral("(a definir)") : comprador));
        m_tabela->setItem(r, 3, item(Texto::dinheiro(v.valor), true));
        QString etapa = Vendas::rotuloEtapa(v.etapa);
        // A stage without a recorded date shows its label alone.
        if (const QDate d = v.dataDaEtapa(v.etapa); d.isValid())
            etapa += QStringLiteral(" (%1)").arg(d.toString(QStringLiteral("dd/MM")));
        auto* celulaEtapa = item(etapa);
        celulaEtapa->setForeground(corDaEtapa(v.etapa));
        m_tabela->setItem(r, 4, celulaEtapa);
        const bool recebida = v.comissaoRecebidaEm.isValid();
        auto* comissao = item(
            Texto::dinheiro(v.comissao()) + (recebida ? QStringLiteral(" ✅") : QString()), true);
        comissao->setToolTip(recebida
                ? QStringLiteral("Recebida em %1")
                      .arg(v.comissaoRecebidaEm.toString(QStringLiteral("dd/MM/yyyy")))
                : QStringLiteral("Ainda não recebida"));
        m_tabela->setItem(r, 5, comissao);
        const bool encerrada
            = v.etapa == QLatin1String("concluida") || v.etapa == QLatin1String("desistencia");
        if (!encerrada)
            emNegociacao += v.valor;
        // The two sums cover different sales of the current list. With an open sale of R$ 300.000
        // and a concluded one of R$ 200.000, both at 6% and not yet received, the negotiation
        // total is R$ 300.000, while the commissions to receive are 18.000 + 12.000 = R$ 30.000. A
        // withdrawn sale enters neither.
        if (v.etapa != QLatin1String("desistencia") && !recebida)
            aReceber += v.comissao();
        if (v.id == antes)
            selecionar = r;
    }
    m_tabela->setUpdatesEnabled(true);
    // A sale that has left the filter, for example one concluded while "Em andamento" is shown,
    // leaves selecionar at -1, and no row is selected.
    if (selecionar >= 0)
        m_tabela->selectRow(selecionar);
    Colunas::restaurar(m_tabela);
    // Set after restaurar, so the property column takes the spare width whatever mode that call
    // left it in.
    m_tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A failed read also brings an empty list, so it is tested before the message for no sales.
    // The label shows rich text, which is why the error is escaped.
    if (!ok)
        m_totais->setText(
            QStringLiteral("Não foi possível ler as vendas: ") + erro.toHtmlEscaped());
    else if (linhas.isEmpty())
        m_totais->setText(QStringLiteral("Nenhuma venda nesta lista."));
    else
        m_totais->setText(
            QStringLiteral("Em negociação: <b>%1</b> · comissões a receber: <b>%2</b>")
                .arg(Texto::dinheiro(emNegociacao), Texto::dinheiro(aReceber)));
    // Reloading may end with no selection, so the button is set here too and does not rely on the
    // selection signal alone.
    m_abrir->setEnabled(idSelecionado() > 0);
}

qint64 VendasView::idSelecionado() const
{
    const int r = m_tabela->currentRow();
    // A table can keep a current cell while no row is selected, so the current row alone does not
    // prove a choice.
    if (r < 0 || m_tabela->selectionModel()->selectedRows().isEmpty())
        return 0;
    const QTableWidgetItem* i = m_tabela->item(r, 0);
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

// Called as (sale, 0) to open a saved sale or as (0, property) to start a new one for that
// property. If both ids were given, the saved sale would win.
void VendasView::abrirFicha(qint64 idVenda, qint64 idImovel)
{
    auto* ficha = new VendaFicha;
    FichaDialog dialogo(this, ficha, QSize(780, 820));
    PermissoesTela::aplicar(ficha, QStringLiteral("vendas"));
    // While the form is still open, a change signalled by it already refreshes the table behind.
    connect(ficha, &VendaFicha::mudou, this, &VendasView::atualizar);
    if (idVenda > 0 || idImovel <= 0) {
        ficha->carregar(idVenda);
    } else {
        // Um lote vem com o preço dele; outro imóvel, com R$ 0,00 para digitar.
        bool leu = false;
        const Loteamentos::Lote lote = Loteamentos::carregarLote(idImovel, &leu);
        // Stopping here keeps a failed read from passing as a price of R$ 0,00, which is a normal
        // start for a property that is not a lot.
        if (!leu) {
            Caixas::informar(this, QStringLiteral("Nova venda"),
                QStringLiteral("Não foi possível ler o lote; a venda não foi aberta."));
            return;
        }
        ficha->novaVenda(idImovel, lote.valor);
    }
    // The title and the size are taken after the form has been filled, because both can depend on
    // its content.
    dialogo.setWindowTitle(ficha->titulo());
    dialogo.ajustarAoConteudo(true);
    dialogo.exec();
    // exec() returns once the form is closed, and the list is read again whichever way that
    // happened.
    atualizar();
}

void VendasView::novaVenda()
{
    // Asked before the property is chosen, so a user who may just view sales is told at once and
    // not after making a choice.
    if (!VendasTela::podeAlterarVendas(this))
        return;
    const qint64 id = Imoveis::escolher(this, QStringLiteral("Escolher o imóvel à venda"));
    // Without a chosen property no form opens; the sale gets its own id later, when salvar inserts
    // it.
    if (id > 0)
        abrirFicha(0, id);
}
