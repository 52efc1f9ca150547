/*
 * Shows one sale and lets the user edit it, move it through its stages and annotate it. `m_venda`
 * holds the record: loading copies it into the widgets and takes a text snapshot of the fields,
 * against which later edits are compared. Property, buyer and broker live in `m_venda` itself even
 * while editing, whereas the other fields stay in their widgets until `salvar` collects them.
 * Stage, commission and note actions write straight to the stored sale by id, then reload the
 * whole form, so they are enabled only outside editing.
 */
#include "VendaFicha.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "Dinheiro.h"
#include "DocumentosEmissao.h"
#include "DocumentosEmissaoDialog.h"
#include "Imoveis.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Telas.h"
#include "Texto.h"
#include "VendasTela.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using VendasTela::podeAlterarVendas;

namespace {

const QString tituloCaixa = QStringLiteral("Venda");

// Word wrap keeps long names from widening the form. The label has no parent yet; it gets one when
// its layout is attached to a widget.
QLabel* rotuloQuebrado(const QString& toolTip = {})
{
    auto* l = new QLabel;
    l->setWordWrap(true);
    l->setToolTip(toolTip);
    return l;
}

// An invalid date would give an empty text, so the callers test `isValid` first.
QString dataBr(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// O imóvel, as partes, o valor, a comissão, o corretor e as observações.
void VendaFicha::montarDados(QVBoxLayout* v)
{
    // The widgets below are created without a parent. They receive one when `v`, already the
    // layout of the scrolled content, takes in the form at the end.
    auto* form = new QFormLayout;
    m_imovel = rotuloQuebrado(QStringLiteral("O imóvel desta venda. Imóvel errado: registre a "
                                             "desistência desta venda e comece outra."));
    form->addRow(QStringLiteral("Imóvel:"), m_imovel);
    m_vendedores
        = rotuloQuebrado(QStringLiteral("Os proprietários do imóvel (cadastrados em Imóveis)"));
    m_vendedores->setObjectName(QStringLiteral("vendedoresVenda"));
    form->addRow(QStringLiteral("Vendedor(es):"), m_vendedores);

    // Num widget próprio: o formulário então dá à linha a altura do nome que quebra.
    auto* caixaComprador = new QWidget;
    auto* linhaComprador = new QHBoxLayout(caixaComprador);
    linhaComprador->setContentsMargins(0, 0, 0, 0);
    m_comprador = rotuloQuebrado();
    m_escolherComprador = new QPushButton(QStringLiteral("Escolher comprador..."));
    linhaComprador->addWidget(m_comprador, 1);
    linhaComprador->addWidget(m_escolherComprador);
    form->addRow(QStringLiteral("Comprador:"), caixaComprador);

    m_valor = new CampoValor;
    m_valor->setObjectName(QStringLiteral("valorVenda"));
    form->addRow(QStringLiteral("Valor da venda:"), m_valor);
    m_forma = new QComboBox;
    // The code goes in as item data and the label as text: `preencher` looks the item up by code
    // and `salvar` stores the code, so labels can change without touching saved sales.
    for (const Vendas::Par& p : Vendas::formasPagamento())
        m_forma->addItem(p.second, p.first);
    form->addRow(QStringLiteral("Pagamento:"), m_forma);
    m_sinal = new CampoValor;
    m_sinal->setObjectName(QStringLiteral("sinalVenda"));
    m_sinal->setToolTip(QStringLiteral("O sinal (arras) combinado; R$ 0,00 = sem sinal"));
    form->addRow(QStringLiteral("Sinal (arras):"), m_sinal);

    auto* linhaComissao = new QHBoxLayout;
    m_comissaoPct = new QDoubleSpinBox;
    m_comissaoPct->setObjectName(QStringLiteral("comissaoPct"));
    // The range applies to values set by code as well as typed ones.
    m_comissaoPct->setRange(0, 20);
    m_comissaoPct->setDecimals(2);
    m_comissaoPct->setSuffix(QStringLiteral(" % do valor"));
    m_pagaPor = new QComboBox;
    // The order matters: `preencher` selects index 1 for "comprador" and index 0 for anything
    // else. The item data is what gets saved.
    m_pagaPor->addItem(QStringLiteral("paga pelo vendedor"), QStringLiteral("vendedor"));
    m_pagaPor->addItem(QStringLiteral("paga pelo comprador"), QStringLiteral("comprador"));
    m_resumoComissao = new QLabel;
    m_resumoComissao->setObjectName(QStringLiteral("resumoComissao"));
    linhaComissao->addWidget(m_comissaoPct);
    linhaComissao->addWidget(m_pagaPor);
    linhaComissao->addWidget(m_resumoComissao);
    linhaComissao->addStretch();
    form->addRow(QStringLiteral("Comissão:"), linhaComissao);

    auto* caixaCorretor = new QWidget;
    auto* linhaCorretor = new QHBoxLayout(caixaCorretor);
    linhaCorretor->setContentsMargins(0, 0, 0, 0);
    m_corretor = rotuloQuebrado();
    m_corretorPct = new QDoubleSpinBox;
    m_corretorPct->setObjectName(QStringLiteral("corretorPct"));
    // A share of the commission, not of the sale value, hence the full range up to 100.
    m_corretorPct->setRange(0, 100);
    m_corretorPct->setDecimals(2);
    m_corretorPct->setSuffix(QStringLiteral(" % da comissão"));
    m_escolherCorretor = new QPushButton(QStringLiteral("Escolher corretor..."));
    m_semCorretor = new QPushButton(QStringLiteral("Sem corretor"));
    linhaCorretor->addWidget(m_corretor, 1);
    linhaCorretor->addWidget(m_corretorPct);
    linhaCorretor->addWidget(m_escolherCorretor);
    linhaCorretor->addWidget(m_semCorretor);
    form->addRow(QStringLiteral("Corretor:"), caixaCorretor);

    m_observacoes = new QPlainTextEdit;
    m_observacoes->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observações:"), m_observacoes);
    v->addLayout(form);
}

VendaFicha::VendaFicha(QWidget* pai)
    : TelaBase(pai)
{
    setObjectName(QStringLiteral("VendaFicha"));
    // The outer layout holds the scroll area and, below it, the button bar; everything else goes
    // into `v`, inside the scrolled content.
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(6, 6, 6, 6);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the window, which the wrapping labels need in order to
    // break their lines.
    rolagem->setWidgetResizable(true);
    externo->addWidget(rolagem);
    auto* conteudo = new QWidget;
    rolagem->setWidget(conteudo);
    auto* v = new QVBoxLayout(conteudo);

    m_titulo = new QLabel;
    m_titulo->setObjectName(QStringLiteral("tituloVenda"));
    m_titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    // O título traz o imóvel, que pode ser comprido: quebra em vez de alargar a ficha.
    m_titulo->setWordWrap(true);
    v->addWidget(m_titulo);

    // Has to run before the connections below, since it creates the fields they listen to.
    montarDados(v);

    auto* cabEtapa = new QLabel(QStringLiteral("<b>Etapa</b>"));
    cabEtapa->setTextFormat(Qt::RichText);
    v->addWidget(cabEtapa);
    m_etapa = rotuloQuebrado();
    m_etapa->setObjectName(QStringLiteral("etapaVenda"));
    // `preencher` writes markup into this label, so plain text placed there must be escaped.
    m_etapa->setTextFormat(Qt::RichText);
    v->addWidget(m_etapa);

    auto* linhaEtapas = new QHBoxLayout;
    m_avancar = new QPushButton(QStringLiteral("Avançar..."));
    m_desistir = new QPushButton(QStringLiteral("Registrar desistência..."));
    m_comissaoRecebida = new QPushButton(QStringLiteral("Comissão recebida..."));
    m_comissaoRecebida->setToolTip(QStringLiteral("A data em que a comissão foi recebida: entra na "
                                                  "nota fiscal (Imobiliária: intermediação)"));
    m_documento = new QPushButton(QStringLiteral("Documento..."));
    m_documento->setToolTip(QStringLiteral(
        "Autorização de venda, proposta, recibo de sinal, contrato... (ficam em Documentos)"));
    for (QPushButton* b : {m_avancar, m_desistir, m_comissaoRecebida, m_documento})
        linhaEtapas->addWidget(b);
    linhaEtapas->addStretch();
    v->addLayout(linhaEtapas);

    auto* linhaAndamento = new QHBoxLayout;
    auto* cabAndamento = new QLabel(QStringLiteral("<b>Andamento</b>"));
    cabAndamento->setTextFormat(Qt::RichText);
    m_anotar = new QPushButton(QStringLiteral("Anotar..."));
    linhaAndamento->addWidget(cabAndamento);
    linhaAndamento->addSpacing(12);
    linhaAndamento->addWidget(m_anotar);
    linhaAndamento->addStretch();
    v->addLayout(linhaAndamento);
    m_andamento = new QListWidget;
    m_andamento->setObjectName(QStringLiteral("andamentoVenda"));
    m_andamento->setWordWrap(true);
    m_andamento->setMinimumHeight(100);
    v->addWidget(m_andamento);

    v->addStretch();

    // A fileira de ações fica fora da rolagem: numa venda comprida ela continua
    // inteira embaixo, em vez de rolar junto e aparecer cortada ao pé da janela.
    m_barra = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"));
    m_salvar = new QPushButton(QStringLiteral("Salvar"));
    for (QPushButton* b : {m_alterar, m_cancelar, m_salvar})
        m_barra->addWidget(b);
    m_barra->addStretch();
    externo->addLayout(m_barra);

    // One handler serves every editable widget: the commission summary and the state of Salvar
    // both depend on them. It is connected after the combo boxes are filled, because adding the
    // first item to an empty one changes its index and would fire it too early.
    const auto mudouCampo = [this] {
        atualizarComissao();
        atualizarBotoes();
    };
    connect(m_valor, &CampoValor::valueChanged, this, mudouCampo);
    connect(m_sinal, &CampoValor::valueChanged, this, mudouCampo);
    connect(m_comissaoPct, &QDoubleSpinBox::valueChanged, this, mudouCampo);
    connect(m_corretorPct, &QDoubleSpinBox::valueChanged, this, mudouCampo);
    connect(m_forma, &QComboBox::currentIndexChanged, this, mudouCampo);
    connect(m_pagaPor, &QComboBox::currentIndexChanged, this, mudouCampo);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, mudouCampo);

    connect(m_escolherComprador, &QPushButton::clicked, this, &VendaFicha::escolherComprador);
    connect(m_escolherCorretor, &QPushButton::clicked, this, &VendaFicha::escolherCorretor);
    connect(m_semCorretor, &QPushButton::clicked, this, &VendaFicha::semCorretor);
    connect(m_avancar, &QPushButton::clicked, this, &VendaFicha::avancar);
    connect(m_desistir, &QPushButton::clicked, this, &VendaFicha::desistir);
    connect(m_comissaoRecebida, &QPushButton::clicked, this, &VendaFicha::comissaoRecebida);
    connect(m_documento, &QPushButton::clicked, this, &VendaFicha::documento);
    connect(m_anotar, &QPushButton::clicked, this, &VendaFicha::anotar);
    connect(m_alterar, &QPushButton::clicked, this, &VendaFicha::alterar);
    connect(m_cancelar, &QPushButton::clicked, this, &VendaFicha::cancelar);
    connect(m_salvar, &QPushButton::clicked, this, &VendaFicha::salvar);
}

// An id of zero or less skips the read and starts from an empty sale. The mode follows the id in
// `m_venda` afterwards, not the one asked for.
void VendaFicha::carregar(qint64 idVenda)
{
    bool ok = true;
    QString erro;
    m_venda = idVenda > 0 ? Vendas::carregar(idVenda, &ok, &erro) : Vendas::Venda();
    if (!ok)
        Caixas::alertar(
            this, tituloCaixa, QStringLiteral("Não foi possível ler a venda:\n") + erro);
    m_editando = m_venda.id <= 0;
    preencher();
    // The snapshot reads the widgets, so it must come after `preencher` and before
    // `atualizarBotoes`, which compares against it.
    m_estadoSalvo = estadoDosCampos();
    setSomenteLeitura(!m_editando);
    atualizarBotoes();
    emit tituloMudou(titulo());
}

// The price is in centavos. No read takes place: the sale exists just in `m_venda` until `salvar`
// gives it an id.
void VendaFicha::novaVenda(qint64 idImovel, qint64 valor)
{
    m_venda = Vendas::Venda();
    m_venda.idImovel = idImovel;
    m_venda.valor = valor;
    m_editando = true;
    preencher();
    // The property and price handed in are part of the snapshot, so an untouched new sale counts
    // as unchanged. It can still be saved, because `atualizarBotoes` asks for changes only in a
    // sale that already has an id.
    m_estadoSalvo = estadoDosCampos();
    setSomenteLeitura(false);
    atualizarBotoes();
}

QString VendaFicha::titulo() const
{
    return m_venda.id <= 0 ? QStringLiteral("Nova venda") : Vendas::descricao(m_venda.id);
}

// Overwrites every field from `m_venda`, so anything typed and not saved is lost. It does not
// touch the snapshot or the buttons; the callers update both afterwards.
void VendaFicha::preencher()
{
    // The blockers hold until the function returns. Without them the first field set would run the
    // change handler while the others still show the previous sale.
    const QSignalBlocker b1(m_valor), b2(m_forma), b3(m_sinal), b4(m_comissaoPct), b5(m_pagaPor),
        b6(m_corretorPct), b7(m_observacoes);
    const bool salva = m_venda.id > 0;
    m_titulo->setText(salva ? Vendas::descricao(m_venda.id)
                            : QStringLiteral("Nova venda: escolha o comprador e confira o valor"));
    if (m_venda.idImovel > 0) {
        m_imovel->setText(Imoveis::descricaoNaTela(m_venda.idImovel));
        // Keeps a failed read apart from an empty result, so that a failure is not shown as a
        // property without owners.
        bool leu = false;
        const QString donos = Imoveis::proprietarios(m_venda.idImovel, &leu);
        if (!leu)
            m_vendedores->setText(Imoveis::naoLido(QStringLiteral("os proprietários do imóvel")));
        else
            m_vendedores->setText(donos.isEmpty()
                    ? QStringLiteral("(o imóvel não tem proprietário "
                                     "cadastrado: cadastre em Imóveis)")
                    : donos);
    } else {
        m_imovel->setText(QStringLiteral("(escolha o imóvel)"));
        m_vendedores->clear();
    }
    const QString comprador = Pessoas::descricaoNaTela(m_venda.idComprador);
    m_comprador->setText(comprador.isEmpty() ? QStringLiteral("(a definir)") : comprador);
    // A negative stored amount is shown as zero, here and in the down payment.
    m_valor->setCentavos(qMax<qint64>(m_venda.valor, 0));
    m_sinal->setCentavos(qMax<qint64>(m_venda.sinalValor, 0));
    // `findData` gives -1 for a code that is not in the list; the first item is selected then.
    const int forma = m_forma->findData(m_venda.formaPagamento);
    m_forma->setCurrentIndex(forma < 0 ? 0 : forma);
    m_comissaoPct->setValue(m_venda.comissaoPct);
    m_pagaPor->setCurrentIndex(m_venda.comissaoPagaPor == QLatin1String("comprador") ? 1 : 0);
    m_corretorPct->setValue(m_venda.corretorPct);
    m_observacoes->setPlainText(m_venda.observacoes);
    // Called by hand because the signals are blocked, and placed after the value and both
    // percentages because it reads them from the widgets.
    atualizarComissao();

    QString etapa = salva
        ? QStringLiteral("Agora: <b>%1</b>").arg(Vendas::rotuloEtapa(m_venda.etapa).toHtmlEscaped())
        : QStringLiteral("Começa como proposta.");
    QStringList datas;
    // The dates follow the order of `Vendas::etapas()`, not the calendar, and stages without a
    // valid date are left out.
    for (const Vendas::Par& p : Vendas::etapas()) {
        const QDate d = m_venda.dataDaEtapa(p.first);
        if (d.isValid())
            datas << QStringLiteral("%1 %2").arg(p.second, dataBr(d));
    }
    if (!datas.isEmpty())
        etapa += QStringLiteral("<br><span style='color:palette(mid)'>")
            + datas.join(QStringLiteral(" · ")) + QStringLiteral("</span>");
    if (m_venda.comissaoRecebidaEm.isValid())
        etapa += QStringLiteral("<br>✅ Comissão recebida em %1.")
                     .arg(dataBr(m_venda.comissaoRecebidaEm));
    m_etapa->setText(etapa);

    // An empty result means there is no next stage: the button keeps its generic text and
    // `atualizarBotoes` disables it.
    const QString proxima = Vendas::proximaEtapa(m_venda.etapa);
    m_avancar->setText(proxima.isEmpty()
            ? QStringLiteral("Avançar...")
            : QStringLiteral("Avançar para: %1...").arg(Vendas::rotuloEtapa(proxima)));
    Telas::ajustarLargura(m_avancar);

    m_andamento->clear();
    bool ok = true;
    // A new sale has no notes to look up, so `ok` stays true and the list shows the "none" line
    // rather than the failure one.
    const QList<Vendas::Anotacao> notas
        = salva ? Vendas::andamento(m_venda.id, &ok) : QList<Vendas::Anotacao>();
    for (const Vendas::Anotacao& a : notas) {
        // The moment arrives as text and is reformatted without its seconds; a text in another
        // format does not parse and leaves this part empty.
        QString linha = QDateTime::fromString(a.em, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                            .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (!a.login.isEmpty())
            linha += QStringLiteral(" · ") + a.login;
        m_andamento->addItem(linha + QLatin1Char('\n') + a.texto);
    }
    // The failure is tested first, since an empty list alone cannot tell a failed read from a sale
    // without notes.
    if (!ok)
        m_andamento->addItem(QStringLiteral("(não foi possível ler o andamento)"));
    else if (notas.isEmpty())
        m_andamento->addItem(QStringLiteral("(nenhuma anotação)"));
}

// Works from what is on screen, not from the saved amounts, so the summary follows the typing.
// With R$ 200.000,00 at 5 % the commission is R$ 10.000,00, and a broker at 40 % gets R$ 4.000,00
// of it. Without a broker the share is zero whatever the percentage field says. It also refreshes
// the broker's name.
void VendaFicha::atualizarComissao()
{
    const qint64 comissao = Vendas::comissaoDe(m_valor->centavos, m_comissaoPct->value());
    const qint64 doCorretor
        = m_venda.idCorretor > 0 ? Vendas::comissaoDe(comissao, m_corretorPct->value()) : 0;
    QString resumo = QStringLiteral("= ") + Texto::dinheiro(comissao);
    if (doCorretor > 0)
        resumo += QStringLiteral(" (corretor: %1)").arg(Texto::dinheiro(doCorretor));
    m_resumoComissao->setText(resumo);
    const QString corretor = Pessoas::descricaoNaTela(m_venda.idCorretor);
    m_corretor->setText(corretor.isEmpty() ? QStringLiteral("(nenhum)") : corretor);
}

void VendaFicha::atualizarBotoes()
{
    const bool salva = m_venda.id > 0;
    m_alterar->setVisible(!m_editando);
    m_alterar->setEnabled(salva);
    m_cancelar->setVisible(m_editando);
    // Saving needs edit mode, a property and a value above zero. A stored sale must also differ
    // from the snapshot; a new one need not.
    m_salvar->setEnabled(
        m_editando && m_venda.idImovel > 0 && m_valor->centavos > 0 && (!salva || temMudancas()));
    // These actions end in a reload that overwrites the fields, so they are locked during editing
    // to keep typed data from being lost.
    const bool acoes = salva && !m_editando;
    const QString etapa = m_venda.etapa;
    const bool desistida = etapa == QLatin1String("desistencia");
    m_avancar->setEnabled(acoes && !Vendas::proximaEtapa(etapa).isEmpty() && !desistida);
    m_desistir->setEnabled(acoes && etapa != QLatin1String("concluida") && !desistida);
    // Stays available for a concluded sale, unlike the withdrawal above, because the commission
    // may be received after the conclusion.
    m_comissaoRecebida->setEnabled(acoes && !desistida);
    m_documento->setEnabled(acoes);
    m_anotar->setEnabled(acoes);
    // The button changes meaning with this date. `comissaoRecebida` makes the same test to choose
    // between marking and undoing, so the two must stay in step.
    m_comissaoRecebida->setText(m_venda.comissaoRecebidaEm.isValid()
            ? QStringLiteral("Desfazer a comissão recebida")
            : QStringLiteral("Comissão recebida..."));
    Telas::ajustarLargura(m_comissaoRecebida);
}

void VendaFicha::setSomenteLeitura(bool somenteLeitura)
{
    for (QWidget* w : QList<QWidget*>{m_escolherComprador, m_valor, m_forma, m_sinal, m_comissaoPct,
             m_pagaPor, m_escolherCorretor, m_semCorretor, m_corretorPct})
        w->setEnabled(!somenteLeitura);
    // Read-only instead of disabled, so a long text can still be scrolled, selected and copied.
    m_observacoes->setReadOnly(somenteLeitura);
}

// Joins all that `salvar` can change into one text, used just for comparison and not parsed back.
// Notes are trimmed and percentages cut to two decimals, so a trailing space is not a change. A
// new editable field must be added here, or editing it alone would not enable Salvar, and also in
// `preencher` with its blocker, `setSomenteLeitura`, the change connections and `salvar`.
QString VendaFicha::estadoDosCampos() const
{
    return QStringList{QString::number(m_venda.idImovel), QString::number(m_venda.idComprador),
        Dinheiro::textoDecimal(m_valor->centavos), m_forma->currentData().toString(),
        Dinheiro::textoDecimal(m_sinal->centavos),
        Dinheiro::decimalDuasCasas(m_comissaoPct->value()), m_pagaPor->currentData().toString(),
        QString::number(m_venda.idCorretor), Dinheiro::decimalDuasCasas(m_corretorPct->value()),
        m_observacoes->toPlainText().trimmed()}
        .join(QLatin1Char('|'));
}

// Outside edit mode the answer is false without comparing anything, which `cancelar` relies on.
bool VendaFicha::temMudancas() const
{
    return m_editando && estadoDosCampos() != m_estadoSalvo;
}

bool VendaFicha::salvar()
{
    // Também a venda nova: a ficha do lote a abre sem perguntar pelo usuário.
    if (!podeAlterarVendas(this))
        return false;
    // Salvar is already disabled in these cases, but `podeSair` also reaches this method without
    // going through the button.
    if (m_venda.idImovel <= 0 || m_valor->centavos <= 0) {
        Caixas::informar(
            this, tituloCaixa, QStringLiteral("Escolha o imóvel e digite o valor da venda."));
        return false;
    }
    // Works on a copy: if the write fails, `m_venda` is unchanged and the form stays in edit mode
    // with the typed data intact.
    Vendas::Venda v = m_venda;
    v.valor = m_valor->centavos;
    v.formaPagamento = m_forma->currentData().toString();
    v.sinalValor = m_sinal->centavos;
    v.comissaoPct = m_comissaoPct->value();
    v.comissaoPagaPor = m_pagaPor->currentData().toString();
    v.corretorPct = m_corretorPct->value();
    v.observacoes = m_observacoes->toPlainText().trimmed();
    // Must be read before `Vendas::salvar`, since the id in `v` is used after it as that of the
    // stored sale.
    const bool nova = v.id <= 0;
    QString erro;
    if (!Vendas::salvar(v, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloCaixa,
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    // The sale is already stored here, so the outcome of this first note does not affect the
    // return value.
    if (nova)
        Vendas::anotar(v.id, QStringLiteral("Venda registrada (proposta)."));
    m_editando = false;
    // Reloading fills the form with what was really stored and takes a new snapshot. It comes
    // before `mudou`, so whoever reacts to the signal finds the form already up to date and out of
    // edit mode.
    carregar(v.id);
    emit mudou();
    return true;
}

bool VendaFicha::podeSair()
{
    // "Descartar" sai sem desfazer nada: a ficha fecha em seguida.
    return Caixas::podeSairDaFicha(
        this, tituloCaixa, temMudancas(), [this] { return salvar(); }, [] {});
}

// Hands out the live layout, which still belongs to the form. It ends in a stretch, so widgets
// appended by the caller are pushed to the far side.
QBoxLayout* VendaFicha::barraDeBotoes()
{
    return m_barra;
}

// The snapshot is taken again at the start, so Salvar begins disabled and lights up at the first
// real difference.
void VendaFicha::comecarEdicao()
{
    m_editando = true;
    m_estadoSalvo = estadoDosCampos();
    setSomenteLeitura(false);
    atualizarBotoes();
}

void VendaFicha::alterar()
{
    if (podeAlterarVendas(this))
        comecarEdicao();
}

void VendaFicha::cancelar()
{
    // Cleared first so that `temMudancas` is already false when `terminou` is emitted, and closing
    // finds no pending changes.
    m_editando = false;
    if (m_venda.id <= 0) {
        emit terminou();
        return;
    }
    // Rereading the stored sale also undoes a buyer or broker chosen meanwhile, since those were
    // written directly into `m_venda`.
    carregar(m_venda.id);
}

void VendaFicha::recarregarEAvisar()
{
    carregar(m_venda.id);
    emit mudou();
}

void VendaFicha::avancar()
{
    if (!podeAlterarVendas(this))
        return;
    // The id and the next stage are fixed before any dialog opens, so the stage named in the
    // question is the one that gets recorded.
    const qint64 id = m_venda.id;
    const QString proxima = Vendas::proximaEtapa(m_venda.etapa);
    if (id <= 0 || proxima.isEmpty())
        return;
    QString texto
        = QStringLiteral("Passar a venda para <b>%1</b>.").arg(Vendas::rotuloEtapa(proxima));
    if (proxima == QLatin1String("concluida") && !m_venda.comissaoRecebidaEm.isValid())
        texto += QStringLiteral(
            " Depois, registre quando a comissão foi recebida (\"Comissão recebida...\").");
    // A buyer is required for every step forward, not just for the conclusion.
    if (m_venda.idComprador <= 0) {
        Caixas::informar(this, tituloCaixa,
            QStringLiteral("Escolha antes o comprador (Alterar → Escolher comprador)."));
        return;
    }
    const QDate dia = VendasTela::perguntarData(this, Vendas::rotuloEtapa(proxima), texto);
    // An invalid date means that no day was given; nothing has been written up to this point.
    if (!dia.isValid())
        return;
    QString erro;
    if (!Vendas::avancarEtapa(id, proxima, dia, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloCaixa, erro);
        return;
    }
    recarregarEAvisar();
}

void VendaFicha::desistir()
{
    if (!podeAlterarVendas(this))
        return;
    const qint64 id = m_venda.id;
    bool aceito = false;
    const QString motivo
        = QInputDialog::getMultiLineText(this, QStringLiteral("Registrar desistência"),
            QStringLiteral("A venda não vai acontecer. O motivo (fica no andamento):"), QString(),
            &aceito);
    // Cancelling the dialog stops here, while accepting it with an empty reason goes ahead and
    // simply leaves no reason in the notes.
    if (!aceito || id <= 0)
        return;
    QString erro;
    // The withdrawal is recorded as a stage like the others, but dated today without asking.
    if (!Vendas::avancarEtapa(id, QStringLiteral("desistencia"), Relogio::hoje(), &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloCaixa, erro);
        return;
    }
    // Written after the stage change succeeded, so a failed withdrawal leaves no reason behind.
    if (!motivo.trimmed().isEmpty())
        Vendas::anotar(id, QStringLiteral("Motivo da desistência: ") + motivo.trimmed());
    recarregarEAvisar();
}

void VendaFicha::comissaoRecebida()
{
    if (!podeAlterarVendas(this))
        return;
    const qint64 id = m_venda.id;
    // Stays invalid when undoing: passing an invalid date to `marcarComissaoRecebida` is how the
    // receipt is cleared.
    QDate dia;
    if (!m_venda.comissaoRecebidaEm.isValid()) {
        dia = VendasTela::perguntarData(this, QStringLiteral("Comissão recebida"),
            QStringLiteral("A comissão de %1 foi recebida em que dia? Ela entra na nota fiscal da "
                           "imobiliária (Nota fiscal → Imobiliária: intermediação) daquele mês.")
                .arg(Texto::dinheiro(m_venda.comissao())));
        if (!dia.isValid())
            return;
    } else if (!Caixas::confirmar(this, QStringLiteral("Comissão recebida"),
                   QStringLiteral("Desfazer o recebimento da comissão?"))) {
        return;
    }
    QString erro;
    if (!Vendas::marcarComissaoRecebida(id, dia, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloCaixa, erro);
        return;
    }
    recarregarEAvisar();
}

void VendaFicha::anotar()
{
    if (!podeAlterarVendas(this))
        return;
    const qint64 id = m_venda.id;
    bool aceito = false;
    const QString texto = QInputDialog::getMultiLineText(this,
        QStringLiteral("Anotar no andamento"),
        QStringLiteral("O que aconteceu (fica com a data e o seu usuário):"), QString(), &aceito);
    // The trim serves just to reject a blank note; the text itself is passed on as typed.
    if (!aceito || texto.trimmed().isEmpty() || id <= 0)
        return;
    QString erro;
    if (!Vendas::anotar(id, texto, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloCaixa, erro);
        return;
    }
    recarregarEAvisar();
}

// Works from the stored sale by its id; the button is disabled while editing, so the fields on
// screen match it.
void VendaFicha::documento()
{
    if (m_venda.id > 0)
        DocumentosVindara::emitir(
            this, QStringLiteral("venda"), m_venda.id, Vendas::descricao(m_venda.id));
}

// The choice goes straight into `m_venda` but is not stored until `salvar`. Leaving the picker
// without a person keeps the current buyer. Labels send no change signal, so the buttons are
// refreshed by hand.
void VendaFicha::escolherComprador()
{
    const qint64 id = Pessoas::escolher(this, QStringLiteral("Escolher o comprador"));
    if (id <= 0)
        return;
    m_venda.idComprador = id;
    m_comprador->setText(Pessoas::descricaoNaTela(id));
    atualizarBotoes();
}

void VendaFicha::escolherCorretor()
{
    const qint64 id = Pessoas::escolher(
        this, QStringLiteral("Escolher o corretor"), 0, QStringLiteral("corretor"));
    if (id <= 0)
        return;
    m_venda.idCorretor = id;
    // Shows the new broker's name and also the share, which was zero while there was no broker.
    atualizarComissao();
    atualizarBotoes();
}

void VendaFicha::semCorretor()
{
    // Cleared before the percentage, whose change signal recalculates the commission and must
    // already find no broker. If the percentage was zero to begin with no signal fires, which is
    // why both updates are also called explicitly.
    m_venda.idCorretor = 0;
    m_corretorPct->setValue(0);
    atualizarComissao();
    atualizarBotoes();
}
