/*
 * Shows the units of one condominium with who pays, the monthly quota and the situation of each,
 * and lets the user change payer or amount in the cell. carregar() reads everything again and
 * rebuilds the table; the item roles it fills carry ids and figures to the editors and to the
 * split of a total. A cell edit is written through Condominio and followed by a reload left to the
 * event loop, because the rebuild destroys the editor. Permission is read at load for the display
 * and again before a quota, payer or split is written.
 */
#include "CotasView.h"

#include "AvisoDeDados.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "Colunas.h"
#include "Condominio.h"
#include "CondominioDespesas.h"
#include "CondominioTela.h"
#include "CondominioUnidades.h"
#include "Dinheiro.h"
#include "FichaDialog.h"
#include "ImoveisView.h"
#include "Lancamentos.h"
#include "PermissoesTela.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Same order as the titles given to CondominioTela::tabela() in the constructor; a column added to
// one has to go in the same place in the other.
enum Coluna { Unidade, Fracao, QuemPaga, Cota, Situacao };

const QString tituloCaixa = QStringLiteral("Cotas de condomínio");
const QString verde = QStringLiteral("#2f9e44");
const QString ambar = QStringLiteral("#b08900");
const QString dicaPagador = QStringLiteral("Automático: o inquilino, se a unidade está alugada, "
                                           "ou o dono. Escolha outra pessoa só se for diferente.");

// O editor de dinheiro da "Cota do mês". Leva o imóvel da linha (não a linha:
// a tabela pode ser refeita enquanto ele está aberto) e só grava quando se
// digitou alguma coisa.
class ValorDelegate : public QStyledItemDelegate
{
public:
    using Gravar = std::function<void(qint64 idImovel, qint64 centavos)>;

    ValorDelegate(QObject* pai, Gravar gravar)
        : QStyledItemDelegate(pai)
        , m_gravar(std::move(gravar))
    {
    }
    ~ValorDelegate() override = default;

    // The unit's id and the "digitou" flag travel on the editor as properties: one delegate serves
    // every row, so it can't hold them itself.
    QWidget* createEditor(
        QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        auto* e = new CampoValor(pai);
        e->setObjectName(QStringLiteral("editorCota"));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMinimumWidth(130);
        // Lifts any maximum width the field may bring, so that updateEditorGeometry() can stretch
        // it over the whole cell.
        e->setMaximumWidth(QWIDGETSIZE_MAX);
        e->setProperty("digitou", false);
        e->setProperty("idImovel", indice.siblingAtColumn(Unidade).data(CotasView::PapelImovel));
        // textEdited comes from the user's typing and not from a text set by code, so filling the
        // editor leaves the flag false.
        QObject::connect(e, &QLineEdit::textEdited, e, [e] { e->setProperty("digitou", true); });
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        auto* e = static_cast<CampoValor*>(editor);
        // PapelValor is 0 for a unit under rateio, without a value or that doesn't pay, so for
        // those the editor opens at zero.
        const qint64 c = indice.data(CotasView::PapelValor).toLongLong();
        e->setCentavos(c > 0 ? c : 0);
        e->selectAll();
    }

    // Leaves the model alone: the cell gets its new text from the reload after the write. Without
    // the "digitou" test, opening a cell that shows the default quota and leaving it would send
    // that amount to be written although nobody typed it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        auto* e = static_cast<CampoValor*>(editor);
        if (!e->property("digitou").toBool())
            return;
        // Uma vez só, mesmo que o editor feche por dois caminhos.
        e->setProperty("digitou", false);
        // Both values are copied now because the editor may be gone when the timer fires. The
        // delegate's parent is the timer's context, so if the view is destroyed first the write
        // isn't attempted.
        const qint64 idImovel = e->property("idImovel").toLongLong();
        const qint64 centavos = e->centavos;
        // Grava depois: dentro do commit do editor a tabela não pode ser refeita.
        QTimer::singleShot(
            0, parent(), [gravar = m_gravar, idImovel, centavos] { gravar(idImovel, centavos); });
    }

    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& opcao, const QModelIndex&) const override
    {
        editor->setGeometry(opcao.rect);
    }

private:
    Gravar m_gravar;
};

// A lista de quem paga de uma unidade abre só na célula que se clica: uma
// lista por linha, montada a cada carga, custaria mais que ler as unidades.
class PagadorDelegate : public QStyledItemDelegate
{
public:
    using Criar = std::function<QWidget*(QWidget* pai, qint64 idImovel)>;

    PagadorDelegate(QObject* pai, Criar criar)
        : QStyledItemDelegate(pai)
        , m_criar(std::move(criar))
    {
    }

    // Knows nothing of payers: it passes on the id of the row's unit, and the view builds the
    // combo from its own map of units.
    QWidget* createEditor(
        QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        return m_criar(
            pai, indice.siblingAtColumn(Unidade).data(CotasView::PapelImovel).toLongLong());
    }
    // A lista grava pelo `activated`; fechar o editor não grava nada.
    void setEditorData(QWidget*, const QModelIndex&) const override { }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override { }
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& opcao, const QModelIndex&) const override
    {
        editor->setGeometry(opcao.rect);
    }

private:
    Criar m_criar;
};

// Os itens da lista de quem paga (texto, pessoa: 0 automático, -1 outra) e o
// que está escolhido.
QList<QPair<QString, qint64>> opcoesDePagador(const Condominio::UnidadeCota& u, int* atual)
{
    QList<QPair<QString, qint64>> l;
    // The automatic entry comes first, so index 0 is a valid answer when no other entry matches
    // the saved payer.
    l.append({u.padrao > 0
            ? QStringLiteral("Automático: %1 (%2)")
                  .arg(u.nomePadrao,
                      u.padraoInquilino ? QStringLiteral("inquilino") : QStringLiteral("dono"))
            : QStringLiteral("Automático: ninguém (cadastre o dono em Imóveis)"),
        0});
    // Ids already offered. A saved payer who is also among the people of the unit would otherwise
    // show up twice.
    QSet<qint64> listados;
    for (const Condominio::PessoaDaUnidade& p : u.pessoas) {
        l.append({QStringLiteral("%1 (%2)").arg(p.nome, p.papel), p.id});
        listados.insert(p.id);
    }
    // A payer chosen through "Outra pessoa..." may not belong to the unit; without this entry the
    // list would show automatic as the current choice.
    if (u.idResponsavel > 0 && !listados.contains(u.idResponsavel))
        l.append({u.nomeResponsavel, u.idResponsavel});
    l.append({QStringLiteral("Outra pessoa..."), -1});
    *atual = 0;
    // An idResponsavel of 0 or less counts as 0 and matches the automatic entry; -1 can't match.
    // With people 7 and 9 and idResponsavel 9, the list is automatic, 7, 9, other, and *atual
    // becomes 2.
    for (int i = 0; i < l.size(); ++i)
        if (l.at(i).second == std::max<qint64>(0, u.idResponsavel))
            *atual = i;
    return l;
}

// Uma unidade da divisão de um total: a ordem é a da tabela.
struct UnidadeRateio
{
    qint64 idImovel = 0;
    qint64 fracao = 0; // milionésimos
    qint64 valor = 0;
    QString texto;
};

// Table items are editable by default in Qt, so the flag is taken off unless asked for. The
// cellClicked handler in the constructor reads the same flag to decide whether a click opens an
// editor.
QTableWidgetItem* item(const QString& texto, bool editavel = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (!editavel)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// O que a carga conta das unidades, para o resumo.
struct Contagem
{
    // A unit enters at most one of these three, and one that doesn't pay enters none, so their sum
    // can be below the number of units.
    int cobradas = 0, semPagador = 0, semValor = 0;
    // Centavos of the units counted in `cobradas`. Stays 0 under rateio, where the amounts aren't
    // known at this point.
    qint64 somaMes = 0;
    // In percent, over all the units, including those that don't pay.
    double somaFracoes = 0;
};

// "Quem paga": a lista para escolher, quando se pode mudar, ou só o nome.
QTableWidgetItem* itemDeQuemPaga(const Condominio::UnidadeCota& u, qint64 pagador, bool editavel)
{
    QString nome;
    if (pagador <= 0)
        nome = QStringLiteral("(ninguém)");
    else if (u.idResponsavel <= 0)
        nome = QStringLiteral("Automático: %1").arg(u.nomePadrao);
    else
        nome = u.nomeResponsavel;
    // A unit that doesn't pay, or a user who may only look, gets a cell without the editable flag,
    // so no list opens on it.
    if (!u.paga || !editavel)
        return item(nome);
    int atual = 0;
    const QList<QPair<QString, qint64>> opcoes = opcoesDePagador(u, &atual);
    // The text comes from the same options the combo is built from, so the cell and the open list
    // say the same. A paying unit with nobody to pay therefore reads "Automático: ninguém..." here
    // and "(ninguém)" only when it can't be edited.
    auto* quem = item(opcoes.at(atual).first, true);
    quem->setToolTip(dicaPagador);
    return quem;
}

// A "Cota do mês": o valor próprio, a padrão, o rateio ou o que falta.
QTableWidgetItem* itemDaCota(const Condominio::UnidadeCota& u, const Condominio::Config& cfg,
    bool rateio, bool editavel, const QColor& apagado)
{
    const QString dica = QStringLiteral(" Digite 0 se a unidade não paga (ex.: a do zelador).");
    auto* valor = item(QString(), editavel);
    valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // ratearTotal() reads this role to leave out the units that don't pay.
    valor->setData(CotasView::PapelPaga, u.paga);
    // What the editor will open with. It changes only in the two cases that have a figure of their
    // own, the unit's value and the default quota.
    qint64 mostrado = 0;
    // The order of the cases decides: rateio hides an own value the unit may still have, and an
    // own value comes before the default. With cotaPadrao 30000 and valorFixo 45000 the cell shows
    // 450,00; with valorFixo 0 it shows 300,00 marked as the default.
    if (u.paga && rateio) {
        valor->setText(QStringLiteral("pelo rateio"));
        valor->setToolTip(QStringLiteral("O valor sai do rateio das despesas.") + dica);
    } else if (u.paga && u.valorFixo > 0) {
        mostrado = u.valorFixo;
        valor->setText(Texto::dinheiro(u.valorFixo));
        valor->setToolTip(QStringLiteral("O valor próprio desta unidade. Clique para mudar; o "
                                         "valor da cota padrão volta a seguir a padrão.")
            + dica);
    } else if (u.paga && cfg.cotaPadrao > 0) {
        mostrado = cfg.cotaPadrao;
        valor->setText(Texto::dinheiro(cfg.cotaPadrao) + QStringLiteral(" (padrão)"));
        valor->setForeground(apagado);
        valor->setToolTip(QStringLiteral("A cota padrão do condomínio. Clique para dar outro "
                                         "valor só a esta unidade.")
            + dica);
    } else if (u.paga) {
        valor->setText(QStringLiteral("clique para digitar"));
        valor->setForeground(Temas::legivel(QColor(ambar)));
        valor->setToolTip(QStringLiteral("Digite o valor desta unidade, ou a cota padrão em "
                                         "\"Como cobrar\" (vale para todas)."));
    } else {
        valor->setText(QStringLiteral("R$ 0,00 (não paga)"));
        valor->setForeground(apagado);
        valor->setToolTip(rateio
                ? QStringLiteral("Esta unidade fica fora do rateio. Clique e digite qualquer "
                                 "valor para ela voltar a pagar.")
                : QStringLiteral("Esta unidade não paga. Clique e digite um valor (o da cota "
                                 "padrão, para seguir a padrão) para ela voltar a pagar."));
    }
    valor->setData(CotasView::PapelValor, mostrado);
    return valor;
}

// A situação da unidade no Gerar o mês, contada em `n`.
QTableWidgetItem* itemDaSituacao(const Condominio::UnidadeCota& u, qint64 pagador, qint64 cota,
    bool rateio, const QColor& apagado, Contagem& n)
{
    QTableWidgetItem* situacao = nullptr;
    // The first match wins: a unit with neither payer nor value shows "falta quem paga" and adds
    // to semPagador alone, so the summary doesn't count it twice.
    if (!u.paga) {
        situacao = item(QStringLiteral("não paga"));
        situacao->setForeground(apagado);
    } else if (pagador <= 0) {
        situacao = item(QStringLiteral("falta quem paga"));
        situacao->setForeground(Temas::legivel(QColor(ambar)));
        ++n.semPagador;
    } else if (!rateio && cota <= 0) {
        // Only a fixed quota can lack its value; under rateio the amount comes from the expenses.
        situacao = item(QStringLiteral("falta o valor"));
        situacao->setForeground(Temas::legivel(QColor(ambar)));
        ++n.semValor;
    } else {
        situacao = item(QStringLiteral("✅ cobrada no Gerar o mês"));
        situacao->setForeground(Temas::legivel(QColor(verde)));
        ++n.cobradas;
        if (!rateio)
            n.somaMes += cota;
    }
    return situacao;
}

// O resumo embaixo da tabela: quantas unidades, quantas cobradas e o que falta.
QString textoDoResumo(
    bool leu, const QString& erro, int unidades, bool rateio, const Contagem& contagem)
{
    // The summary label shows rich text, so the error message is escaped before it goes in.
    // Failure is tested before the empty case, or a failed read would be told as a condominium
    // without units.
    if (!leu)
        return QStringLiteral("<span style='color:#d64545'>Não foi possível ler as unidades: "
                              "%1</span>")
            .arg(erro.toHtmlEscaped());
    if (unidades == 0)
        return QStringLiteral("Este condomínio ainda não tem unidades. Em <b>Imóveis</b>, "
                              "cadastre as unidades dentro dele.");
    const QString unidadesTexto
        = unidades == 1 ? QStringLiteral("unidade") : QStringLiteral("unidades");
    QString resumo = rateio ? QStringLiteral("%1 %2; %3 cobradas pelo rateio.")
                                  .arg(unidades)
                                  .arg(unidadesTexto)
                                  .arg(contagem.cobradas)
                            : QStringLiteral("%1 %2; %3 cobradas, somando <b>%4</b> por mês.")
                                  .arg(unidades)
                                  .arg(unidadesTexto)
                                  .arg(contagem.cobradas)
                                  .arg(Texto::dinheiro(contagem.somaMes));
    // Each notice appears only when its count is above zero, so a condominium with everything
    // filled in gets just the first sentence.
    if (contagem.semPagador > 0)
        resumo += QStringLiteral(" %1 sem quem paga (cadastre o dono da unidade em Imóveis).")
                      .arg(contagem.semPagador);
    if (contagem.semValor > 0)
        resumo += QStringLiteral(" %1 sem valor: preencha a <b>cota padrão</b> em \"Como "
                                 "cobrar\".")
                      .arg(contagem.semValor);
    // The fractions are added as doubles, so a small tolerance absorbs rounding: a sum of 99.995
    // passes, 99.9 brings the notice. A sum of 0 means no fractions were filled in, and nothing is
    // said.
    if (contagem.somaFracoes > 0 && std::abs(contagem.somaFracoes - 100) > 0.01)
        resumo += QStringLiteral(" <span style='color:#b08900'>As frações ideais somam %1% (o "
                                 "normal é 100%).</span>")
                      .arg(Texto::percentual(contagem.somaFracoes, Texto::Percentual::QuatroCasas));
    return resumo;
}

QString competencia(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM"));
}

} // namespace

CotasView::CotasView(QWidget* parent)
    : TelaBase(parent)
{
    QVBoxLayout* layout = Telas::montar(this, QStringLiteral("Cotas de condomínio"),
        QStringLiteral(
            "Toda unidade do condomínio é cobrada no <b>Gerar o mês</b> (em Lançamentos do mês). "
            "<b>Quem paga</b> é automático: o inquilino, se a unidade está alugada, ou o dono. "
            "<b>Quanto</b> é a <b>cota padrão</b> (em \"Como cobrar\", embaixo) ou o rateio das "
            "despesas. Para mudar uma unidade, clique na célula dela, na tabela: na \"Cota do "
            "mês\", <b>0</b> = a unidade não paga (ex.: a do zelador) e o valor da cota padrão = "
            "volta a seguir a padrão."));

    auto* topo = new QHBoxLayout;
    m_condominio = CondominioTela::listaDeCondominios(topo, 320, &m_rotuloCondominio);
    topo->addStretch();
    layout->addLayout(topo);

    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setWordWrap(true);
    m_info->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(m_info);

    m_tabela = CondominioTela::tabela(QStringLiteral("unidades"),
        {QStringLiteral("Unidade"), QStringLiteral("Fração ideal"), QStringLiteral("Quem paga"),
            QStringLiteral("Cota do mês"), QStringLiteral("Situação")});
    // A first click on an unselected row isn't among these triggers; the cellClicked handler
    // further down opens the editor in that case.
    m_tabela->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed);
    m_tabela->setItemDelegateForColumn(
        QuemPaga, new PagadorDelegate(this, [this](QWidget* pai, qint64 idImovel) -> QWidget* {
            // value() returns a copy, so the combo is built from data that doesn't depend on the
            // map, which carregar() clears. An id no longer in the map gives a default unit.
            return criarComboPagador(m_unidades.value(idImovel), pai);
        }));
    // The delegate calls this from a timer, after the editor's commit, so gravarCota() may show
    // messages and ask for a reload.
    m_tabela->setItemDelegateForColumn(Cota,
        new ValorDelegate(this, [this](qint64 idImovel, qint64 c) { gravarCota(idImovel, c); }));
    m_tabela->verticalHeader()->setDefaultSectionSize(32);
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tabela, 1);
    m_resumo = CondominioTela::resumo(layout);

    auto* como = new QGroupBox(QStringLiteral("Como cobrar"));
    auto* comoLayout = new QHBoxLayout(como);
    m_comoCobrar = new QLabel;
    m_comoCobrar->setObjectName(QStringLiteral("comoCobrar"));
    m_comoCobrar->setTextFormat(Qt::RichText);
    m_comoCobrar->setWordWrap(true);
    comoLayout->addWidget(m_comoCobrar, 1);
    m_alterarComo = Telas::botao(QStringLiteral("Alterar como cobrar..."),
        QStringLiteral("Abre a ficha do condomínio (Imóveis) na aba \"Cobrança das cotas\": cota "
                       "fixa ou rateio, fundo de reserva, multa, juros e o dia do vencimento"));
    comoLayout->addWidget(m_alterarComo, 0, Qt::AlignTop);
    layout->addWidget(como);

    m_calcular = new QGroupBox(QStringLiteral("Calcular as cotas fixas a partir de um total"));
    m_calcular->setObjectName(QStringLiteral("calcular"));
    auto* calc = new QHBoxLayout(m_calcular);
    calc->addWidget(new QLabel(QStringLiteral("Total do mês:")));
    m_total = new CampoValor;
    m_total->setObjectName(QStringLiteral("totalDoMes"));
    m_total->setToolTip(QStringLiteral("O total das despesas do mês a dividir entre as unidades "
                                       "(com o fundo de reserva, se houver)"));
    calc->addWidget(m_total);
    m_porFracao = new QRadioButton(QStringLiteral("pela fração ideal"));
    m_porFracao->setObjectName(QStringLiteral("porFracao"));
    m_porFracao->setChecked(true);
    m_igual = new QRadioButton(QStringLiteral("igual para todas"));
    m_igual->setObjectName(QStringLiteral("igualParaTodas"));
    calc->addWidget(m_porFracao);
    calc->addWidget(m_igual);
    calc->addStretch();
    m_botaoCalcular = Telas::botao(QStringLiteral("Calcular as cotas..."),
        QStringLiteral("Divide o total entre as unidades que pagam e mostra para conferir antes "
                       "de gravar"));
    calc->addWidget(m_botaoCalcular);
    layout->addWidget(m_calcular);

    // Data that arrives while the screen is open causes the same full reload as a change of
    // condominium. It can come at any moment, also during a modal dialog, so code that waits on
    // one can't count on rows or editors still being there.
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &CotasView::carregar);
    connect(m_condominio, &QComboBox::currentIndexChanged, this, &CotasView::carregar);
    connect(
        m_tabela, &QTableWidget::itemSelectionChanged, this, &CotasView::atualizarBotaoCalcular);
    // Opens the editor with a single click in the two columns that have one. The flag test leaves
    // alone the cells that item() made read-only.
    connect(m_tabela, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        QTableWidgetItem* i = m_tabela->item(linha, coluna);
        if ((coluna == Cota || coluna == QuemPaga) && i && (i->flags() & Qt::ItemIsEditable))
            m_tabela->editItem(i);
    });
    connect(m_alterarComo, &QPushButton::clicked, this, &CotasView::abrirComoCobrar);
    connect(m_botaoCalcular, &QPushButton::clicked, this, &CotasView::ratearTotal);
    // Has to come last: the load it starts writes to the widgets created above, down to
    // m_botaoCalcular.
    carregarCondominios();
}

void CotasView::carregarCondominios()
{
    // Clearing and refilling change the current index, and each change would start a load halfway
    // through. With the signals held there is one load, at the end. The earlier choice isn't kept:
    // the list goes back to its first entry.
    const bool antes = m_condominio->blockSignals(true);
    m_condominio->clear();
    CondominioTela::encherCondominios(m_condominio);
    m_condominio->blockSignals(antes);
    carregar();
}

// Gives 0 both for an empty list and for the line saying the condominiums couldn't be read, as
// that line carries id 0. carregar() takes 0 as no condominium.
qint64 CotasView::idGrupo() const
{
    return m_condominio->currentData().toLongLong();
}

// Called by the host view with the choice of its own list. An id not in the list is ignored and
// the current condominium stays; for the one already chosen nothing is reloaded. Otherwise the
// index change triggers carregar().
void CotasView::selecionarCondominio(qint64 id)
{
    const int i = m_condominio->findData(id);
    if (i >= 0 && i != m_condominio->currentIndex())
        m_condominio->setCurrentIndex(i);
}

// The list is hidden, not removed: idGrupo() goes on reading the current condominium from it, and
// selecionarCondominio() goes on changing it.
void CotasView::esconderCondominio()
{
    m_condominio->hide();
    m_rotuloCondominio->hide();
}

// Asks for the level at the moment of the change and not through m_podeAlterar, which dates from
// the last load. It also tells the user, so callers only have to stop.
bool CotasView::podeAlterar()
{
    if (Usuarios::nivel(QStringLiteral("cotas")) > 1)
        return true;
    Caixas::informar(this, tituloCaixa, QStringLiteral("O seu usuário pode só ver as cotas."));
    return false;
}

void CotasView::carregar()
{
    const qint64 grupo = idGrupo();
    // Signals and updates are switched off here and restored on both ways out, the early return
    // without a condominium and the end. A return added in between has to restore them too, or the
    // table stays frozen and silent.
    const bool antes = m_tabela->blockSignals(true);
    // Sem pintar nem medir a cada linha: a tabela se desenha uma vez no fim.
    m_tabela->setUpdatesEnabled(false);
    // Removes the rows and, with them, any editor open on a cell; this is why edits ask for the
    // reload through a timer.
    m_tabela->setRowCount(0);
    m_unidades.clear();
    m_podeAlterar = Usuarios::nivel(QStringLiteral("cotas")) > 1;
    if (grupo <= 0) {
        m_info->setTextFormat(Qt::RichText);
        m_info->setText(CondominioTela::semCondominio(m_condominio,
            QStringLiteral(
                "Nenhum condomínio cadastrado. Em <b>Imóveis</b>, crie um \"Novo prédio / "
                "condomínio / loteamento\" do tipo condomínio e cadastre as unidades dele.")));
        m_resumo->clear();
        m_comoCobrar->clear();
        m_tabela->setUpdatesEnabled(true);
        m_tabela->blockSignals(antes);
        atualizarBotaoCalcular();
        return;
    }
    bool ok = false;
    const Condominio::DadosDoCondominio dados = Condominio::dadosDoCondominio(grupo, &ok);
    if (ok && dados.achou) {
        // The same label takes rich text in the branch without a condominium, so each branch sets
        // its format. Plain text here shows the registered CNPJ as it is, without reading tags in
        // it.
        m_info->setTextFormat(Qt::PlainText);
        m_info->setText(QStringLiteral("Vencimento das cotas: dia %1%2.")
                            .arg(dados.diaVencimento)
                            .arg(dados.cnpj.isEmpty() ? QStringLiteral(
                                     " · Sem CNPJ cadastrado (precisa para a nota fiscal)")
                                                      : QStringLiteral(" · CNPJ ") + dados.cnpj));
    }
    {
        // O total com os sinais calados: carregar não é digitar.
        const bool calado = m_total->blockSignals(true);
        bool leuTotal = false;
        QString erroTotal;
        const qint64 total = Condominio::ultimoTotal(grupo, &leuTotal, &erroTotal);
        m_total->setCentavos(leuTotal ? total : 0);
        // Qt shows a placeholder only in an empty field, so the notice depends on the clear() that
        // follows a failed read.
        m_total->setPlaceholderText(
            leuTotal ? QString() : QStringLiteral("o último total não foi lido"));
        if (!leuTotal) {
            // Vazio, e não 0,00: zero seria um total lido.
            m_total->clear();
            qWarning().noquote() << "[Condominio] o último total dividido não foi lido:"
                                 << erroTotal;
        }
        m_total->blockSignals(calado);
    }
    m_comoCobrar->setText(mostrarComoCobrar());
    bool leuConfig = false;
    const Condominio::Config cfg = Condominio::config(grupo, &leuConfig);
    m_rateio = cfg.modo == QLatin1String("rateio");
    // Sem saber como o condomínio cobra, não há cota a calcular.
    m_calcular->setVisible(leuConfig && !m_rateio);

    QString erro;
    // `ok` is reused: from here on it tells whether the units were read, and textoDoResumo() shows
    // `erro` in place of the counts when they weren't.
    const QList<Condominio::UnidadeCota> unidades = Condominio::unidadesDoGrupo(grupo, &ok, &erro);
    // Keyed by the unit's id and not by row, because a row may hold another unit after a reload.
    // The payer editor takes its unit from here.
    for (const Condominio::UnidadeCota& u : unidades)
        m_unidades.insert(u.idImovel, u);
    const QColor apagado = palette().color(QPalette::Disabled, QPalette::Text);
    Contagem contagem;
    m_tabela->setRowCount(int(unidades.size()));
    for (int r = 0; r < unidades.size(); ++r) {
        const Condominio::UnidadeCota& u = unidades.at(r);
        const qint64 pagador = u.pagador();
        // Used for the situation and the monthly sum; itemDaCota() chooses the text of the quota
        // cell by itself.
        const qint64 cota = Condominio::valorDaCota(cfg.cotaPadrao, u.valorFixo);
        auto* unidade = item(u.descricao);
        // The first column carries the row's data: both delegates reach PapelImovel through
        // siblingAtColumn(Unidade), and ratearTotal() reads it together with PapelFracao. Without
        // it an edit wouldn't know its unit.
        unidade->setData(PapelImovel, u.idImovel);
        unidade->setData(PapelCota, u.idCota);
        unidade->setData(PapelFracao, u.fracaoMilionesimos);
        m_tabela->setItem(r, Unidade, unidade);
        auto* fracao = item(
            Texto::percentual(u.fracao, Texto::Percentual::QuatroCasas) + QStringLiteral(" %"));
        fracao->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tabela->setItem(r, Fracao, fracao);
        m_tabela->setItem(r, QuemPaga, itemDeQuemPaga(u, pagador, m_podeAlterar));
        m_tabela->setItem(r, Cota, itemDaCota(u, cfg, m_rateio, m_podeAlterar, apagado));
        // Besides making the item, this call adds the unit to `contagem`, so it must run exactly
        // once per row and before the summary is written.
        m_tabela->setItem(
            r, Situacao, itemDaSituacao(u, pagador, cota, m_rateio, apagado, contagem));
        contagem.somaFracoes += u.fracao;
    }
    // The minimum widths are applied after restaurar(), so they hold whatever widths it leaves: a
    // payer column of 200 goes to 280, one of 300 stays.
    Colunas::restaurar(m_tabela);
    if (m_tabela->columnWidth(QuemPaga) < 280)
        m_tabela->setColumnWidth(QuemPaga, 280);
    if (m_tabela->columnWidth(Cota) < 150)
        m_tabela->setColumnWidth(Cota, 150);

    const QString resumo = textoDoResumo(ok, erro, int(unidades.size()), m_rateio, contagem);
    m_resumo->setText(Temas::legivelNoHtml(resumo, m_resumo->palette()));
    m_tabela->setUpdatesEnabled(true);
    m_tabela->blockSignals(antes);
    // The selection signal was held during the load, so the button has to be brought in line with
    // the new row count by hand.
    atualizarBotaoCalcular();
}

QString CotasView::mostrarComoCobrar() const
{
    const qint64 grupo = idGrupo();
    bool leu = false;
    const Condominio::Config c = Condominio::config(grupo, &leu);
    // Leaves before any percentage is put in the text, so figures that weren't read aren't shown
    // as the condominium's rules.
    if (!leu)
        return QStringLiteral("Não foi possível ler como este condomínio cobra as cotas (modo, "
                              "multa e juros).");
    QString t;
    // Whatever isn't "rateio" is described as a fixed quota, the same test carregar() uses for
    // m_rateio; the two have to agree, or the text would contradict the table.
    if (c.modo != QLatin1String("rateio")) {
        t = QStringLiteral("Cada unidade paga a <b>cota padrão</b>, a menos que tenha um valor "
                           "próprio (coluna \"Cota do mês\"). As despesas (aba Despesas, ao lado) "
                           "servem para a prestação de contas.");
    } else {
        // The example follows the calendar: in March, the expenses of March so far are shown as
        // the quotas of April. addMonths() also turns the year, so December points to January of
        // the next one.
        const QDate hoje = Relogio::hoje();
        const QString mes = competencia(hoje);
        bool leuDespesas = false;
        const qint64 total = Condominio::totalDespesas(grupo, mes, true, &leuDespesas);
        const QString totalDoMes
            = leuDespesas ? Texto::dinheiro(total) : QStringLiteral("não foi possível ler");
        t = QStringLiteral("A cota de cada mês é o total das <b>despesas rateáveis do mês "
                           "anterior</b> (menu Despesas do condomínio), dividido %1. Ex.: as "
                           "despesas de %2 (até agora <b>%3</b>) viram as cotas de %4.")
                .arg(c.divisao == QLatin1String("igual") ? QStringLiteral("em partes iguais")
                                                         : QStringLiteral("pela fração ideal"),
                    Lancamentos::competenciaCurta(mes), totalDoMes,
                    Lancamentos::competenciaCurta(competencia(hoje.addMonths(1))));
    }
    // A reserve fund of 0% is left out of the text, while the fine and the interest are stated
    // even at 0%.
    if (c.fundoReservaPct > 0)
        t += QStringLiteral(" O <b>fundo de reserva</b> (%1%) sai separado na cobrança, sobre a "
                            "cota.")
                 .arg(Texto::percentual(c.fundoReservaPct, Texto::Percentual::QuatroAlgarismos));
    t += QStringLiteral(" Em atraso: multa de %1% e juros de %2% ao mês.")
             .arg(Texto::percentual(c.multaPct, Texto::Percentual::QuatroAlgarismos),
                 Texto::percentual(c.jurosMesPct, Texto::Percentual::QuatroAlgarismos));
    return t;
}

void CotasView::gravarCota(qint64 idImovel, qint64 centavos)
{
    // The reload on refusal is useful too: carregar() reads the level again and rebuilds the cells
    // without the editable flag.
    if (!podeAlterar()) {
        recarregarDepois();
        return;
    }
    QString erro;
    // The amount goes on as typed, 0 included. What it means for the unit (not paying, following
    // the default, own value) isn't decided in this view.
    if (!Condominio::gravarCota(idImovel, idGrupo(), centavos, &erro))
        Caixas::alertar(
            this, tituloCaixa, QStringLiteral("Não foi possível gravar a cota:\n") + erro);
    // Runs after success and after failure, so the table ends up showing what is stored and not
    // what was typed.
    recarregarDepois();
}

QComboBox* CotasView::criarComboPagador(const Condominio::UnidadeCota& u, QWidget* pai)
{
    auto* lista = new QComboBox(pai);
    lista->setObjectName(QStringLiteral("pagador"));
    lista->setToolTip(dicaPagador);
    int atual = 0;
    for (const auto& [texto, id] : opcoesDePagador(u, &atual))
        lista->addItem(texto, id);
    lista->setCurrentIndex(atual);
    // The index to return to if the choice is refused or given up; gravarPagador() also compares
    // with it to see whether anything changed.
    lista->setProperty("anterior", atual);
    lista->setProperty("idImovel", u.idImovel);
    lista->setProperty("descricao", u.descricao);
    // `activated` comes from a choice by the user, also when the same entry is picked again, and
    // not from the setCurrentIndex() above. So opening the list writes nothing.
    connect(lista, &QComboBox::activated, this, [this, lista] { gravarPagador(lista); });
    return lista;
}

void CotasView::gravarPagador(QComboBox* combo)
{
    // A pergunta e a escolha de pessoa são modais: nelas a rede pode refazer a
    // tabela, então o imóvel e a escolha saem da lista antes, e a lista só é
    // tocada depois se ainda existir.
    QPointer<QComboBox> lista = combo;
    const int anterior = lista->property("anterior").toInt();
    if (lista->currentIndex() == anterior)
        return;
    const qint64 idImovel = lista->property("idImovel").toLongLong();
    const QString descricao = lista->property("descricao").toString();
    // 0 puts the unit back on automatic, a positive id is a person in the list, and -1 stands for
    // "Outra pessoa...", which still has to be replaced by a real id before the write.
    qint64 escolhido = lista->currentData().toLongLong();
    // Takes the QPointer by reference, so it sees a combo destroyed in the meantime and does
    // nothing. Otherwise it puts the earlier entry back with the signals held.
    auto voltar = [&lista, anterior] {
        if (!lista)
            return;
        const bool antes = lista->blockSignals(true);
        lista->setCurrentIndex(anterior);
        lista->blockSignals(antes);
    };
    if (!podeAlterar()) {
        voltar();
        return;
    }
    if (escolhido < 0) {
        escolhido = Pessoas::escolher(this, QStringLiteral("Quem paga a cota de ") + descricao);
        // Anything below 1 is taken as no person chosen. Without this stop, a 0 would be written
        // and would turn the unit to automatic.
        if (escolhido < 1) {
            voltar();
            return;
        }
    }
    QString erro;
    if (!Condominio::gravarPagador(idImovel, escolhido, &erro))
        Caixas::alertar(
            this, tituloCaixa, QStringLiteral("Não foi possível gravar quem paga:\n") + erro);
    // No voltar() after a failed write: the reload redoes the cell from the stored payer.
    recarregarDepois();
}

// The table selects one whole row at a time, so any selected item gives the row; -1 when there is
// none.
int CotasView::linhaSelecionada() const
{
    const QList<QTableWidgetItem*> s = m_tabela->selectedItems();
    return s.isEmpty() ? -1 : s.first()->row();
}

void CotasView::recarregarDepois()
{
    // Read before the timer, because carregar() empties the table and the selection goes with it.
    // The row is kept by position, and the range check covers a reload with fewer units: position
    // 5 isn't selected again in a table that now has 5 rows.
    const int linha = linhaSelecionada();
    QTimer::singleShot(0, this, [this, linha] {
        carregar();
        if (linha >= 0 && linha < m_tabela->rowCount())
            m_tabela->selectRow(linha);
    });
}

void CotasView::atualizarBotaoCalcular()
{
    // Permission isn't looked at here: ratearTotal() checks it on the click and tells the user
    // why.
    m_botaoCalcular->setEnabled(idGrupo() > 0 && m_tabela->rowCount() > 0);
}

void CotasView::abrirComoCobrar()
{
    const qint64 grupo = idGrupo();
    if (grupo <= 0)
        return;
    auto* ficha = new ImoveisView(nullptr, ImoveisView::Modo::Embutida);
    // The QPointer becomes null if the dialog is destroyed while exec() runs, and the delete below
    // then does nothing instead of freeing it a second time.
    QPointer<FichaDialog> dialogo = new FichaDialog(this, ficha, QSize(900, 720));
    PermissoesTela::aplicar(ficha, QStringLiteral("imoveis"));
    ficha->abrirGrupo(grupo, false);
    ficha->mostrarAba(1);
    dialogo->setWindowTitle(ficha->titulo());
    dialogo->ajustarAoConteudo(true);
    for (QScrollArea* area : dialogo->findChildren<QScrollArea*>())
        if (area->widget())
            area->widget()->installEventFilter(dialogo);
    dialogo->exec();
    delete dialogo;
    // The form can change the mode, the default quota and the rates, so everything is read again
    // however it was closed, without looking at the result of exec().
    carregar();
}

void CotasView::ratearTotal()
{
    if (!podeAlterar())
        return;
    const qint64 grupo = idGrupo();
    const qint64 total = m_total->centavos;
    if (total <= 0) {
        Caixas::informar(
            this, QStringLiteral("Rateio"), QStringLiteral("Digite o total do mês a dividir."));
        m_total->setFocus();
        return;
    }
    // The units come from the table and not from a new read, so the split covers exactly the rows
    // on screen that pay.
    QList<UnidadeRateio> unidades;
    qint64 somaFracoes = 0;
    for (int r = 0; r < m_tabela->rowCount(); ++r) {
        const QTableWidgetItem* cota = m_tabela->item(r, Cota);
        const QTableWidgetItem* unidade = m_tabela->item(r, Unidade);
        if (!cota || !unidade || !cota->data(PapelPaga).toBool())
            continue;
        UnidadeRateio u;
        u.idImovel = unidade->data(PapelImovel).toLongLong();
        u.fracao = unidade->data(PapelFracao).toLongLong();
        u.texto = unidade->text();
        somaFracoes += u.fracao;
        unidades.append(u);
    }
    if (unidades.isEmpty())
        return;
    const bool porFracao = m_porFracao->isChecked();
    // Only the split by fraction needs a positive sum. If just some units lack the fraction, the
    // split goes on and they enter with weight 0.
    if (porFracao && somaFracoes <= 0) {
        Caixas::informar(this, QStringLiteral("Rateio"),
            QStringLiteral("As unidades não têm fração ideal cadastrada (em Imóveis). Cadastre as "
                           "frações, ou escolha \"igual para todas\"."));
        return;
    }
    // Em centavos inteiros, como a geração do mês: a soma das partes é o total.
    QList<qint64> pesos;
    // With equal weights, 10000 centavos among three units can't be 3333 for each, as one centavo
    // would be lost; repartir() returns whole parts that add up to 10000.
    for (const UnidadeRateio& u : std::as_const(unidades))
        pesos << (porFracao ? u.fracao : 1);
    const QList<qint64> partes = Dinheiro::repartir(total, pesos);
    QStringList linhas;
    QList<QPair<qint64, qint64>> gravar;
    for (int i = 0; i < unidades.size(); ++i) {
        // Only the position ties a part to its unit: `pesos` was filled in the order of
        // `unidades`, so neither list may be sorted or filtered in between.
        unidades[i].valor = partes.at(i);
        linhas << QStringLiteral("%1: %2").arg(unidades.at(i).texto, Texto::dinheiro(partes.at(i)));
        gravar.append({unidades.at(i).idImovel, partes.at(i)});
    }
    // The group, the total and the pairs to write are already local copies, so a table rebuilt
    // while the question is open doesn't change what was shown for approval.
    Caixas::Pedido p;
    p.icone = QMessageBox::Question;
    p.titulo = QStringLiteral("Rateio");
    p.texto = QStringLiteral("Dividir %1 %2 entre %3 unidade(s)?")
                  .arg(Texto::dinheiro(total),
                      porFracao ? QStringLiteral("pela fração ideal")
                                : QStringLiteral("em partes iguais"))
                  .arg(unidades.size())
        + QStringLiteral("\n\n") + linhas.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nAs cotas passam a ter estes valores (a partir do próximo \"Gerar o "
                         "mês\"; o que já foi lançado não muda).");
    p.botoes = {QStringLiteral("Gravar as cotas"), QStringLiteral("Cancelar")};
    // Both numbers are positions in `botoes`, and so is the 0 tested after mostrar(). A button put
    // in front of these would shift all three.
    p.padrao = 0;
    p.escape = 1;
    if (Caixas::mostrar(this, p) != 0)
        return;
    QString erro;
    // All the units go in a single call because the message below promises that a failure changed
    // nothing; one write per unit could stop halfway.
    if (!Condominio::gravarRateio(grupo, gravar,
            porFracao ? QStringLiteral("fracao") : QStringLiteral("igual"), total, &erro))
        Caixas::alertar(this, QStringLiteral("Rateio"),
            QStringLiteral("As cotas não foram gravadas (nada mudou):\n") + erro);
    // Reloads at once and not through a timer: the click came from a button, so no cell editor is
    // in the middle of its commit.
    carregar();
}
