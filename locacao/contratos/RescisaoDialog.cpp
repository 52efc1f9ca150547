/*
 * Shows the settlement screen for ending a contract and drives the two ways of closing it. The
 * constructor reads the starting data, builds the widgets, adds the first lines, connects the
 * signals and only then calculates. From there, atualizarCalculo() goes from the database to the
 * fields, while resumo() goes from the fields back to m_acerto, the struct both share and the one
 * that is finally saved. Closing with the settlement calls Rescisao::aplicar() and then produces
 * the PDF term; the other button only closes the contract. Read failures during construction end
 * up in m_falha, which dialogo() tests before showing the window.
 */
#include "RescisaoDialog.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Colunas.h"
#include "ContratosExtensoes.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Temas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QDateEdit* campoData(const QDate& data, QWidget* pai)
{
    auto* d = new CampoData(data, pai);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// The label is set to rich text, so names and error messages from outside must be escaped before
// they are placed in it, or a "<" in them would be read as markup.
QLabel* explicacao(QWidget* pai)
{
    auto* l = new QLabel(pai);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

// Antes do primeiro " (": o nome sem o documento.
QString semDocumento(const QString& nome)
{
    const qsizetype i = nome.indexOf(QStringLiteral(" ("));
    return i < 0 ? nome : nome.left(i);
}

// Sizes the window to fit the usable area of the parent's screen, then the primary screen's, then
// an assumed 1280 × 720. In that last case the width is min(760, 1152) = 760 and the height
// min(760, 648) = 648. The minimum size has the same 9/10 limit, so it cannot exceed the screen.
void posicionar(QDialog* d, QWidget* pai)
{
    QScreen* tela = pai && pai->window() ? pai->window()->screen() : nullptr;
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->availableGeometry() : QRect(0, 0, 1280, 720);
    const int largura = qMin(760, area.width() * 9 / 10);
    const int altura = qMin(760, area.height() * 9 / 10);
    d->setMinimumSize(qMin(480, area.width() * 9 / 10), qMin(360, area.height() * 9 / 10));
    d->resize(largura, altura);
    d->move(area.center() - QPoint(largura / 2, altura / 2));
}

// O que a rescisão já traz: os débitos da saída que os outros módulos dão e a
// devolução da caução.
QList<Rescisao::Linha> linhasIniciais(qint64 idContrato, QString* falha)
{
    bool leuGarantia = false;
    const Rescisao::Garantia garantia = Rescisao::garantia(idContrato, &leuGarantia);
    // Sem a garantia lida, a devolução da caução sumiria do acerto.
    if (!leuGarantia) {
        *falha = QStringLiteral("Não foi possível ler a garantia do contrato.");
        return {};
    }
    QList<Rescisao::Linha> iniciais;
    QList<ContratosExtensoes::Debito> debitos;
    // The list comes back empty on failure, which looks the same as having no debits. The text in
    // `falha` is what marks the error, so a default is supplied when the call left none.
    if (!ContratosExtensoes::debitosDaSaida(idContrato, &debitos, falha)) {
        if (falha->isEmpty())
            *falha = QStringLiteral("Não consegui ler os débitos da saída.");
        return {};
    }
    for (const ContratosExtensoes::Debito& r : std::as_const(debitos))
        iniciais << Rescisao::Linha{r.descricao, r.valor, false};
    // Only a guarantee of type "caucao" is money to return, so only that one creates a credit
    // line. The user can still change or remove it in the table.
    if (garantia.tipo == QLatin1String("caucao"))
        iniciais << Rescisao::Linha{QStringLiteral("Devolução da caução"), garantia.valor, true};
    return iniciais;
}

} // namespace

// The steps depend on their order: m_acerto gets its defaults before the date fields are created
// from it, and the first calculation comes last because it writes to widgets from every group and
// to the settlement button.
RescisaoDialog::RescisaoDialog(QWidget* pai, qint64 idContrato)
    : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Encerrar contrato: rescisão e acerto"));
    bool leuImovel = false;
    // The first failure message is kept: the property error is used only when linhasIniciais()
    // reported nothing. Construction continues anyway, and the caller decides by looking at
    // falha().
    const qint64 idImovel = Rescisao::imovelDoContrato(idContrato, &leuImovel);
    const QList<Rescisao::Linha> iniciais = linhasIniciais(idContrato, &m_falha);
    if (!leuImovel && m_falha.isEmpty())
        m_falha = QStringLiteral("Não foi possível ler o contrato.");

    const QDate hoje = Relogio::hoje();
    m_acerto.idContrato = idContrato;
    m_acerto.saida = hoje;
    m_acerto.vencimento = hoje.addDays(5);
    // Matches the starting value set in montarMulta(). From the first atualizarCalculo() on, the
    // field on the screen is the source of this number.
    m_acerto.multaAlugueis = 3;

    auto* externo = new QVBoxLayout(this);
    // The form scrolls, while the buttons are added to the outer layout, so they stay visible on a
    // small screen.
    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(rolagem);
    auto* v = new QVBoxLayout(conteudo);
    rolagem->setWidget(conteudo);
    externo->addWidget(rolagem, 1);

    montarDatas(conteudo, v, idImovel);
    v->addWidget(montarAluguel(conteudo));
    v->addWidget(montarMulta(conteudo));
    v->addWidget(montarOutros(conteudo));
    m_resumo = explicacao(conteudo);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    v->addWidget(m_resumo);
    v->addStretch();
    externo->addWidget(montarBotoes());
    posicionar(this, pai);

    // Added before ligarCampos(), so filling the table cannot trigger a summary before the first
    // calculation exists.
    for (const Rescisao::Linha& l : iniciais)
        adicionarLinha(l);
    ligarCampos();
    atualizarCalculo();
    // O primeiro cálculo que não se faz: a rescisão nem abre.
    if (!m_calculado && m_falha.isEmpty())
        m_falha = m_erroCalculo;
}

void RescisaoDialog::montarDatas(QWidget* conteudo, QVBoxLayout* v, qint64 idImovel)
{
    bool leuNomes = false;
    // Failing to read the names does not stop the dialog, because they serve only this
    // introduction. A placeholder takes their place.
    QStringList nomes = Rescisao::locatarios(m_acerto.idContrato, &leuNomes);
    if (!leuNomes)
        nomes = {QStringLiteral("(não foi possível ler os locatários)")};
    auto* intro = explicacao(conteudo);
    intro->setObjectName(QStringLiteral("introducao"));
    // The two values go in through a single arg() call, which replaces both at once; a "%2" inside
    // the property description is therefore not taken as a placeholder.
    intro->setText(QStringLiteral("Encerrar o contrato de <b>%1</b> com <b>%2</b>.<br>O Vindara "
                                  "calcula o acerto da saída: confira, ajuste o que precisar e "
                                  "acrescente os outros débitos e créditos. Nada do histórico é "
                                  "apagado.")
                       .arg(Imoveis::descricaoNaTela(idImovel).toHtmlEscaped(),
                           semDocumento(nomes.join(QStringLiteral("; "))).toHtmlEscaped()));
    v->addWidget(intro);

    auto* datas = new QFormLayout;
    m_saida = campoData(m_acerto.saida, conteudo);
    m_saida->setObjectName(QStringLiteral("saida"));
    m_vencimento = campoData(m_acerto.vencimento, conteudo);
    m_vencimento->setObjectName(QStringLiteral("vencimento"));
    m_vencimento->setToolTip(QStringLiteral("O vencimento do que for lançado agora (o aluguel "
                                            "proporcional, a multa e os débitos)"));
    datas->addRow(QStringLiteral("Entrega das chaves:"), m_saida);
    datas->addRow(QStringLiteral("Vencimento do acerto:"), m_vencimento);
    v->addLayout(datas);
}

// The field holds the calculated amount but stays editable. What the user types goes to m_acerto
// through resumo() and lasts until the next full calculation.
QGroupBox* RescisaoDialog::montarAluguel(QWidget* conteudo)
{
    auto* grupoAluguel = new QGroupBox(QStringLiteral("Aluguel do mês da saída"), conteudo);
    auto* fa = new QFormLayout(grupoAluguel);
    m_textoAluguel = explicacao(grupoAluguel);
    m_textoAluguel->setObjectName(QStringLiteral("textoAluguel"));
    m_proporcional = new CampoValor(grupoAluguel);
    m_proporcional->setObjectName(QStringLiteral("proporcional"));
    fa->addRow(m_textoAluguel);
    fa->addRow(QStringLiteral("Valor proporcional:"), m_proporcional);
    return grupoAluguel;
}

QGroupBox* RescisaoDialog::montarMulta(QWidget* conteudo)
{
    auto* grupoMulta = new QGroupBox(
        QStringLiteral("Multa por devolver antes do prazo (Lei 8.245/91, art. 4º)"), conteudo);
    auto* fm = new QFormLayout(grupoMulta);
    m_textoMulta = explicacao(grupoMulta);
    m_textoMulta->setObjectName(QStringLiteral("textoMulta"));
    m_multaAlugueis = new QDoubleSpinBox(grupoMulta);
    m_multaAlugueis->setObjectName(QStringLiteral("multaAlugueis"));
    // One decimal place fits calcular(), which turns the value into whole tenths: 3.5 becomes 35,
    // with nothing lost. The arrows move by half a rent, but other tenths can be typed.
    m_multaAlugueis->setRange(0, 12);
    m_multaAlugueis->setSingleStep(0.5);
    m_multaAlugueis->setDecimals(1);
    m_multaAlugueis->setSuffix(QStringLiteral(" aluguéis"));
    m_multaAlugueis->setValue(3);
    m_multaAlugueis->setToolTip(QStringLiteral(
        "A multa escrita no contrato (o mais comum é 3 aluguéis); é cobrada proporcional ao tempo "
        "que falta para o fim do prazo"));
    m_dispensar = new QCheckBox(
        QStringLiteral("Dispensar a multa (transferência do inquilino pelo empregador, ou acordo)"),
        grupoMulta);
    m_multa = new CampoValor(grupoMulta);
    m_multa->setObjectName(QStringLiteral("multa"));
    fm->addRow(m_textoMulta);
    fm->addRow(QStringLiteral("Multa do contrato:"), m_multaAlugueis);
    fm->addRow(m_dispensar);
    fm->addRow(QStringLiteral("Valor da multa:"), m_multa);
    return grupoMulta;
}

QGroupBox* RescisaoDialog::montarOutros(QWidget* conteudo)
{
    auto* grupoOutros = new QGroupBox(QStringLiteral("Outros débitos e créditos"), conteudo);
    auto* vo = new QVBoxLayout(grupoOutros);
    auto* textoOutros = new QLabel(
        QStringLiteral("Pintura, conserto, contas que ficaram (débitos do inquilino); devolução da "
                       "caução, benfeitoria aceita (créditos do inquilino)."),
        grupoOutros);
    textoOutros->setWordWrap(true);
    vo->addWidget(textoOutros);
    // Column 0 is a normal item, column 1 a QComboBox and column 2 a CampoValor. adicionarLinha()
    // creates this layout and resumo() reads it by the same positions, so a change of columns must
    // be made in both.
    m_outros = new QTableWidget(0, 3, grupoOutros);
    m_outros->setObjectName(QStringLiteral("outros"));
    m_outros->setHorizontalHeaderLabels(
        {QStringLiteral("Descrição"), QStringLiteral("É"), QStringLiteral("Valor")});
    m_outros->verticalHeader()->hide();
    m_outros->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_outros->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_outros->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_outros->setMinimumHeight(130);
    Colunas::ajustarAoCarregar(m_outros);
    vo->addWidget(m_outros);
    auto* linhaBotoes = new QHBoxLayout;
    auto* acrescentar = new QPushButton(QStringLiteral("Acrescentar"), grupoOutros);
    auto* remover = new QPushButton(QStringLiteral("Remover"), grupoOutros);
    linhaBotoes->addWidget(acrescentar);
    linhaBotoes->addWidget(remover);
    linhaBotoes->addStretch();
    vo->addLayout(linhaBotoes);
    // Starts a blank debit of zero and opens its description for typing. The totals do not move
    // until an amount is entered, so no new summary is needed here.
    connect(acrescentar, &QPushButton::clicked, this, [this] {
        adicionarLinha({});
        const int linha = m_outros->rowCount() - 1;
        m_outros->setCurrentCell(linha, 0);
        m_outros->editItem(m_outros->item(linha, 0));
    });
    // Removing a row does not emit itemChanged, so the summary is refreshed by hand. With no
    // current row the index is -1 and nothing is removed.
    connect(remover, &QPushButton::clicked, this, [this] {
        const int linha = m_outros->currentRow();
        if (linha >= 0)
            m_outros->removeRow(linha);
        resumo();
    });
    return grupoOutros;
}

// As três saídas: com o acerto, só encerrar e cancelar.
QDialogButtonBox* RescisaoDialog::montarBotoes()
{
    auto* caixa = new QDialogButtonBox(this);
    auto* comAcerto
        = caixa->addButton(QStringLiteral("Encerrar com o acerto"), QDialogButtonBox::AcceptRole);
    m_comAcerto = comAcerto;
    // A button with ActionRole makes the box emit neither accepted nor rejected, so its own click
    // has to be connected.
    auto* so = caixa->addButton(QStringLiteral("Só encerrar"), QDialogButtonBox::ActionRole);
    so->setToolTip(QStringLiteral("Encerra sem lançar nada (o acerto foi feito por fora)"));
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(caixa, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to the click and not to accept(): the window must stay open when the user declines
    // the confirmation or the saving fails. encerrarComAcerto() calls accept() itself once the
    // settlement is stored.
    connect(comAcerto, &QPushButton::clicked, this, &RescisaoDialog::encerrarComAcerto);
    connect(so, &QPushButton::clicked, this, &RescisaoDialog::soEncerrar);
    return caixa;
}

// Depois das linhas iniciais: mudar um campo refaz o cálculo ou o resumo.
void RescisaoDialog::ligarCampos()
{
    // Moving the exit date also moves the due date to five days later, replacing one chosen by
    // hand: exit on 10/03 gives 15/03. The blocker keeps that change from firing its own signal;
    // atualizarCalculo() reads the new due date right after.
    connect(m_saida, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        {
            const QSignalBlocker bloqueio(m_vencimento);
            m_vencimento->setDate(d.addDays(5));
        }
        atualizarCalculo();
    });
    // No amount depends on the due date, so it is only stored. A full calculation here would
    // needlessly discard the amounts the user had adjusted.
    connect(m_vencimento, &QDateEdit::dateChanged, this,
        [this](const QDate& d) { m_acerto.vencimento = d; });
    // The fine factor and the waiver need a full calculation, which replaces hand-typed rent and
    // fine amounts. The two amount fields below call only resumo(), which keeps them.
    connect(
        m_multaAlugueis, &QDoubleSpinBox::valueChanged, this, &RescisaoDialog::atualizarCalculo);
    connect(m_dispensar, &QCheckBox::toggled, this, &RescisaoDialog::atualizarCalculo);
    connect(m_proporcional, &CampoValor::valueChanged, this, &RescisaoDialog::resumo);
    connect(m_multa, &CampoValor::valueChanged, this, &RescisaoDialog::resumo);
    // Covers only the description column, the one made of items. The combo box and the amount in
    // each row are connected in adicionarLinha().
    connect(m_outros, &QTableWidget::itemChanged, this, &RescisaoDialog::resumo);
}

void RescisaoDialog::adicionarLinha(const Rescisao::Linha& linha)
{
    // Setting the item would emit itemChanged and run resumo() while the row still lacks its other
    // two cells.
    const QSignalBlocker bloqueio(m_outros);
    const int r = m_outros->rowCount();
    m_outros->insertRow(r);
    m_outros->setItem(r, 0, new QTableWidgetItem(linha.descricao));
    auto* tipo = new QComboBox(m_outros);
    tipo->addItems({QStringLiteral("Débito"), QStringLiteral("Crédito")});
    // Index 1 means credit, and resumo() relies on that same position when reading the row back.
    tipo->setCurrentIndex(linha.credito ? 1 : 0);
    m_outros->setCellWidget(r, 1, tipo);
    auto* valor = new CampoValor(m_outros);
    // Amounts are never negative; the direction comes from the type column. A negative starting
    // value becomes 0 and so has no effect on the totals.
    valor->setCentavos(qMax<qint64>(0, linha.valor));
    m_outros->setCellWidget(r, 2, valor);
    // Connected after the initial values are set, so creating the row does not trigger the
    // summary.
    connect(tipo, &QComboBox::currentIndexChanged, this, &RescisaoDialog::resumo);
    connect(valor, &CampoValor::valueChanged, this, &RescisaoDialog::resumo);
}

// Copies the inputs to m_acerto, calculates, and writes the results to the fields. The table is
// left as it is, so the user's lines survive, but manual changes to the rent and the fine are
// replaced.
void RescisaoDialog::atualizarCalculo()
{
    Rescisao::Acerto& a = m_acerto;
    a.saida = m_saida->date();
    a.vencimento = m_vencimento->date();
    a.multaAlugueis = m_multaAlugueis->value();
    a.dispensarMulta = m_dispensar->isChecked();
    QString erro;
    m_calculado = Rescisao::calcular(a, &erro);
    // Only the settlement button depends on the calculation. "Só encerrar" stays available, since
    // it needs nothing but the exit date.
    m_comAcerto->setEnabled(m_calculado);
    if (!m_calculado) {
        // Nada de valores de um cálculo pela metade: a tela diz o que não leu.
        m_erroCalculo = QStringLiteral("Não foi possível calcular o acerto: ") + erro;
        m_textoAluguel->setText(m_erroCalculo.toHtmlEscaped());
        m_textoMulta->clear();
        m_resumo->setText(m_erroCalculo.toHtmlEscaped());
        return;
    }
    m_erroCalculo.clear();

    const QString mes = Lancamentos::competenciaCurta(a.saida.toString(QStringLiteral("yyyy-MM")));
    // Explains the calculated amount, not one edited later. With a rent of 1000.00 and 15 of 30
    // days, it shows 500.00.
    QString texto = QStringLiteral("Aluguel de %1: %2 por %3 de %4 dias = %5.")
                        .arg(mes, Texto::dinheiro(a.aluguel))
                        .arg(a.diasUsados)
                        .arg(a.diasDoMes)
                        .arg(Texto::dinheiro(a.proporcional));
    // The three texts announce what aplicar() will do with the month's rent: leave a paid one and
    // credit the excess, post a missing one, or change an open one. A new case there needs its
    // text here.
    if (a.aluguelPago)
        texto += QStringLiteral("<br>O aluguel de %1 já foi pago (%2): os dias não usados voltam "
                                "como crédito.")
                     .arg(mes, Texto::dinheiro(a.valorPago));
    else if (a.idAluguelMes < 1)
        texto += QStringLiteral(
            "<br>O aluguel de %1 ainda não foi lançado: será lançado com o valor proporcional.")
                     .arg(mes);
    else
        texto += QStringLiteral("<br>O aluguel de %1 já está lançado: passa a ter o valor "
                                "proporcional.")
                     .arg(mes);
    m_textoAluguel->setText(texto);
    {
        // The blocker protects the new fine. If this change reached resumo(), it would copy the
        // old amount still in m_multa over a.multa, and the field would then be filled with that
        // stale value.
        const QSignalBlocker bloqueio(m_proporcional);
        m_proporcional->setCentavos(a.proporcional);
    }

    if (!a.fimPrazo.isValid())
        m_textoMulta->setText(
            QStringLiteral("O contrato não tem prazo definido: sem multa por prazo."));
    else if (a.diasFaltam < 1)
        m_textoMulta->setText(QStringLiteral("O prazo terminou em ")
            + Rescisao::textoData(a.fimPrazo) + QStringLiteral(": não há multa por sair antes."));
    else
        m_textoMulta->setText(QStringLiteral("O prazo vai até %1: faltam %2 de %3 dias. Multa = "
                                             "aluguel × multa do contrato × %2 / %3.")
                                  .arg(Rescisao::textoData(a.fimPrazo))
                                  .arg(a.diasFaltam)
                                  .arg(a.diasPrazo));
    // With no days missing there is nothing to waive, so the fine controls are disabled together.
    // When a fine applies, the waiver box stays enabled even if ticked, so that it can be undone.
    const bool temMulta = a.fimPrazo.isValid() && a.diasFaltam >= 1;
    m_dispensar->setEnabled(temMulta);
    m_multaAlugueis->setEnabled(temMulta && !a.dispensarMulta);
    m_multa->setEnabled(temMulta && !a.dispensarMulta);
    {
        // Blocked so the summary runs once, at the end, with rent and fine already in place.
        const QSignalBlocker bloqueio(m_multa);
        m_multa->setCentavos(a.multa);
    }
    resumo();
}

// The sign decides who pays: debits of 90000 and credits of 40000 leave 50000 for the tenant to
// pay. A negative balance is shown as a positive amount to return. The summary and the
// confirmation share this text.
QString RescisaoDialog::linhaDoSaldo() const
{
    const qint64 saldo = m_acerto.saldo();
    if (saldo > 0)
        return QStringLiteral("Saldo a pagar pelo inquilino: ") + Texto::dinheiro(saldo);
    if (saldo < 0)
        return QStringLiteral("Saldo a devolver ao inquilino: ") + Texto::dinheiro(-saldo);
    return QStringLiteral("Sem saldo.");
}

// Copies the fields to m_acerto and rebuilds the summary without touching the database. It is what
// carries the user's adjustments into the data that aplicar() saves.
void RescisaoDialog::resumo()
{
    // After a failed calculation m_acerto may be half filled, so the error stays on the screen
    // instead of totals, even if the user edits a line.
    if (!m_calculado) {
        m_resumo->setText(m_erroCalculo.toHtmlEscaped());
        return;
    }
    Rescisao::Acerto& a = m_acerto;
    // From here on the amounts on the screen replace the calculated ones. Negative values count as
    // 0, so a field cannot turn a debit into a hidden credit.
    a.proporcional = qMax<qint64>(0, m_proporcional->centavos);
    a.multa = qMax<qint64>(0, m_multa->centavos);
    // The list is rebuilt from the table each time. Blank and zero lines are kept here;
    // encerrarComAcerto() checks the descriptions and aplicar() skips debits of zero.
    a.outros.clear();
    for (int r = 0; r < m_outros->rowCount(); ++r) {
        Rescisao::Linha l;
        if (const QTableWidgetItem* item = m_outros->item(r, 0))
            l.descricao = item->text().trimmed();
        if (const auto* tipo = qobject_cast<QComboBox*>(m_outros->cellWidget(r, 1)))
            l.credito = tipo->currentIndex() == 1; // "Crédito"
        if (const auto* valor = qobject_cast<CampoValor*>(m_outros->cellWidget(r, 2)))
            l.valor = qMax<qint64>(0, valor->centavos);
        a.outros << l;
    }

    QString r = QStringLiteral("<b>Resumo</b><br>");
    if (a.totalEmAberto > 0)
        r += QStringLiteral("Cobranças já lançadas e em aberto: %1 (%2)<br>")
                 .arg(Texto::dinheiro(a.totalEmAberto))
                 .arg(a.emAberto.size());
    r += QStringLiteral("Débitos: <b>") + Texto::dinheiro(a.totalDebitos())
        + QStringLiteral("</b> · Créditos: <b>") + Texto::dinheiro(a.totalCreditos())
        + QStringLiteral("</b><br><b>") + linhaDoSaldo().toHtmlEscaped() + QStringLiteral("</b>");
    // Only the opening tag and fixed text go through Temas. The descriptions come from the
    // database, so they are escaped and appended afterwards.
    if (!a.aCancelar.isEmpty())
        r += Temas::legivelNoHtml(QStringLiteral(
                 "<br><span style='color:gray'>Serão cancelados (depois da saída): "))
            + a.descricaoCancelados.toHtmlEscaped() + QStringLiteral("</span>");
    m_resumo->setText(r);
}

// Validates, asks for confirmation, saves, and only then deals with the PDF. Until aplicar()
// succeeds, any exit from here leaves the dialog open and the contract as it was.
void RescisaoDialog::encerrarComAcerto()
{
    if (!m_calculado)
        return;
    // Reads the fields once more, so that what is listed for confirmation and what is saved come
    // from the same values as the screen.
    resumo();
    const Rescisao::Acerto& a = m_acerto;
    // A description is required only when the line has an amount. A blank line left over from
    // "Acrescentar" with zero does not block the closing.
    for (const Rescisao::Linha& l : a.outros)
        if (l.valor > 0 && l.descricao.isEmpty()) {
            Caixas::informar(this, QStringLiteral("Rescisão"),
                QStringLiteral("Escreva a descrição de cada débito ou crédito."));
            return;
        }

    // The list mirrors the steps of aplicar(), so a change in what is recorded there should be
    // reflected in this text too.
    QStringList linhas;
    linhas << QStringLiteral("• o contrato é encerrado em ") + Rescisao::textoData(a.saida)
            + QLatin1Char(';');
    if (!a.aluguelPago && a.proporcional > 0)
        linhas << QStringLiteral("• o aluguel do mês da saída fica em ")
                + Texto::dinheiro(a.proporcional) + QLatin1Char(';');
    if (a.multa > 0)
        linhas << QStringLiteral("• é lançada a multa rescisória de ") + Texto::dinheiro(a.multa)
                + QLatin1Char(';');
    // Counts by the same test aplicar() uses to post extras: a debit with an amount above zero. A
    // line of 0 or a credit is not announced as a new charge.
    int debitos = 0;
    for (const Rescisao::Linha& l : a.outros)
        if (!l.credito && l.valor > 0)
            ++debitos;
    if (debitos > 0)
        linhas << QStringLiteral("• são lançados %1 outro(s) débito(s);").arg(debitos);
    if (!a.aCancelar.isEmpty())
        linhas << QStringLiteral("• são cancelada(s) %1 cobrança(s) de depois da saída;")
                      .arg(a.aCancelar.size());
    // The total includes the excess of a rent already paid, not only the lines of the table, so
    // this notice can appear with no credit line at all.
    if (a.totalCreditos() > 0)
        linhas << QStringLiteral("• os créditos (") + Texto::dinheiro(a.totalCreditos())
                + QStringLiteral(") não viram cobrança: acerte na hora (devolva ou desconte do "
                                 "saldo);");
    linhas << QStringLiteral("• o termo de rescisão (PDF) fica em Documentos.");
    if (!Caixas::confirmar(this, QStringLiteral("Encerrar com o acerto"),
            QStringLiteral("Confirma?\n\n") + linhas.join(QLatin1Char('\n'))
                + QStringLiteral("\n\n") + linhaDoSaldo(),
            true))
        return;

    QString erro;
    bool desatualizado = false;
    // On failure the dialog stays open. When the cause was changed data, the calculation runs
    // again, which also replaces any rent or fine typed by hand, so the user must look at the
    // figures again before retrying.
    if (!Rescisao::aplicar(a, &erro, &desatualizado)) {
        Caixas::alertar(this, QStringLiteral("Rescisão"),
            QStringLiteral("Não foi possível gravar o acerto (nada foi mudado):\n") + erro);
        // Algo mudou desde o cálculo: a tela mostra o acerto de agora.
        if (desatualizado)
            atualizarCalculo();
        return;
    }
    // Set before the term is made: the contract is already closed in the database, and a failure
    // in the PDF does not undo that. The caller must still learn that it was closed.
    m_encerrou = true;
    guardarEAbrirTermo();
    accept();
}

// Builds the HTML, converts it to PDF, stores it and opens it. Each failure is only reported,
// since the settlement is already saved. m_acerto must still hold the values that were saved, as
// the term is written from it.
void RescisaoDialog::guardarEAbrirTermo()
{
    QString erro;
    const QString html = Rescisao::termoHtml(m_acerto, &erro);
    if (html.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Rescisão"),
            QStringLiteral("O acerto foi gravado e o contrato encerrado, mas o termo não pôde ser "
                           "montado:\n")
                + erro);
        return;
    }
    const QByteArray pdf = ModelosDocumento::htmlParaPdf(html, &erro);
    if (pdf.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Rescisão"),
            QStringLiteral("Não foi possível gerar o PDF do termo."));
        return;
    }
    // O nome só dá nome ao arquivo: sem ele, o arquivo fica com o do contrato.
    bool leuNomes = false;
    const QStringList nomes = Rescisao::locatarios(m_acerto.idContrato, &leuNomes);
    const QString nome
        = !leuNomes || nomes.isEmpty() ? QStringLiteral("locatario") : semDocumento(nomes.first());
    const QString arquivo
        = ModelosDocumento::nomeDeArquivo(QStringLiteral("Rescisao contrato %1 - %2.pdf")
                                              .arg(DbLocal::textoId(m_acerto.idContrato), nome));
    // If storing fails, the PDF is still saved to disk and opened, so the user has a copy to keep
    // or print even though it is not among the documents.
    if (!Rescisao::guardarTermo(m_acerto.idContrato, arquivo, pdf, &erro)) {
        qWarning() << "[Rescisao] termo não guardado:" << erro;
        Caixas::alertar(this, QStringLiteral("Rescisão"),
            QStringLiteral("O acerto foi gravado e o contrato encerrado, mas o termo não foi "
                           "guardado em Documentos:\n")
                + erro);
        QString caminho;
        if (!ModelosDocumento::salvarEAbrir(arquivo, pdf, &erro, &caminho))
            Caixas::alertarArquivo(this, QStringLiteral("Rescisão"),
                QStringLiteral("O termo não abriu:\n") + erro, caminho);
        return;
    }
    QString caminho;
    if (!ModelosDocumento::salvarEAbrir(arquivo, pdf, &erro, &caminho))
        Caixas::alertarArquivo(this, QStringLiteral("Rescisão"),
            QStringLiteral("O termo foi guardado em Documentos, mas não abriu:\n") + erro, caminho);
}

// Uses just the date on the screen, so it also works when the settlement could not be calculated.
// Existing charges stay as they are, including those of months after the exit.
void RescisaoDialog::soEncerrar()
{
    const QDate saida = m_saida->date();
    if (!Caixas::confirmar(this, QStringLiteral("Só encerrar"),
            QStringLiteral("Encerrar o contrato em ") + Rescisao::textoData(saida)
                + QStringLiteral(" sem lançar nenhum acerto?\n\nAs cobranças já lançadas ficam "
                                 "como estão.")))
        return;
    QString erro;
    if (!Rescisao::encerrar(m_acerto.idContrato, saida, &erro)) {
        Caixas::alertar(this, QStringLiteral("Rescisão"),
            QStringLiteral("Não foi possível encerrar:\n") + erro);
        return;
    }
    // Set only after the database accepted the closing. Cancelling or failing leaves it unset, and
    // the dialog remains open after a failure.
    m_encerrou = true;
    accept();
}

namespace Rescisao {

// A read failure in the constructor is shown to the user and the window never opens. Otherwise the
// answer comes from encerrou(), which is set by either way of closing, so the caller knows whether
// the contract changed.
bool dialogo(QWidget* pai, qint64 idContrato)
{
    RescisaoDialog d(pai, idContrato);
    if (!d.falha().isEmpty()) {
        Caixas::alertar(pai, QStringLiteral("Rescisão"), d.falha());
        return false;
    }
    d.exec();
    return d.encerrou();
}

} // namespace Rescisao
