/*
 * Shows one lot in a dialog that is either locked or open for editing, and writes the edited lot
 * back through Loteamentos. The widgets hold the working values, while m_lote keeps the last known
 * record until a save goes through, so cancelling refills the widgets from it. Building, filling
 * and showing the situation rows must run in that order, because each step uses what the one
 * before left behind. A text snapshot of the fields, taken when editing starts, is compared with
 * the current one to tell whether there is anything to save or to ask about on leaving. A lot tied
 * to a sale shows the sale's situation instead of a choice, and opening or starting a sale closes
 * the dialog.
 */
#include "FichaLote.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "CrmFicha.h"
#include "FichaDialog.h"
#include "LoteamentosAcoes.h"
#include "PermissoesTela.h"
#include "Pessoas.h"
#include "Relogio.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VendaFicha.h"
#include "Vendas.h"
#include "VendasTela.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Lote");
// Starts with a space because mostrarSituacao appends it straight after the full stop of a help
// sentence.
const QString sufixoPessoa
    = QStringLiteral(" A pessoa vem de Interessados; \"Novo...\" cadastra na hora.");

// Measures share two decimals and a floor of zero, so a negative value can't be typed. retrato
// formats them with the same two decimals.
QDoubleSpinBox* medida(double maximo, const QString& sufixo)
{
    auto* s = new QDoubleSpinBox;
    s->setDecimals(2);
    s->setRange(0, maximo);
    s->setSuffix(sufixo);
    s->setMaximumWidth(150);
    return s;
}

QLineEdit* curto()
{
    auto* e = new QLineEdit;
    e->setMaxLength(10);
    e->setMaximumWidth(80);
    return e;
}

// Campo e rótulo do lado, com a folga de 16 px entre eles e o resto esticado.
QHBoxLayout* par(QWidget* a, const QString& rotulo, QWidget* b)
{
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a);
    h->addSpacing(16);
    h->addWidget(new QLabel(rotulo));
    h->addWidget(b);
    h->addStretch();
    return h;
}

// A value that is not in the list selects the first entry instead of leaving the combo blank. For
// the interested people, that entry carries id 0, meaning nobody was chosen.
void escolherPorDado(QComboBox* c, const QVariant& dado)
{
    const int i = c->findData(dado);
    c->setCurrentIndex(i >= 0 ? i : 0);
}

// Fixed two decimals, so the same number gives the same text: 12.5 becomes "12.50", whatever the
// system locale.
QString numero(double v)
{
    return QString::number(v, 'f', 2);
}

// Ids below 1 mean that no sale is attached. This test decides which widgets montar creates, which
// rows are visible and whether the sale button starts a sale or opens one, so those places must
// keep using the same rule.
bool semVenda(const Loteamentos::Lote& l)
{
    return l.idVenda < 1;
}

} // namespace

// The lot is copied into m_lote and counts as new when its idImovel is zero or negative. The
// signals are connected last, so filling the fields does not run aplicarEstado before there is a
// snapshot to compare with.
FichaLote::FichaLote(QWidget* pai, const Loteamentos::Lote& lote, bool editar)
    : QDialog(pai)
    , m_lote(lote)
    , m_novo(lote.idImovel <= 0)
{
    setObjectName(QStringLiteral("fichaLote"));
    montar();
    preencher();
    // preencher silences the situation combo, so the dependent rows and the help text have to be
    // brought up to date by hand here.
    mostrarSituacao();
    // A new lot opens ready for editing. An existing one does so only if the caller asked and the
    // user's level for "imoveis" is above 1: with editar true and level 1 it opens locked, without
    // a message.
    m_editando = m_novo || (editar && Usuarios::nivel(QStringLiteral("imoveis")) > 1);
    // The snapshot comes from the widgets and not from m_lote, so rounding or defaults applied
    // while filling don't count as a change by the user.
    m_retratoBase = retrato();
    aplicarEstado();

    for (QLineEdit* e : {m_quadra, m_numero, m_caracteristicas})
        connect(e, &QLineEdit::textChanged, this, &FichaLote::aplicarEstado);
    connect(m_valor, &CampoValor::valueChanged, this, &FichaLote::aplicarEstado);
    for (QDoubleSpinBox* s : {m_area, m_frente, m_fundos, m_declividade})
        connect(s, &QDoubleSpinBox::valueChanged, this, &FichaLote::aplicarEstado);
    // Rows are rearranged before the buttons are recalculated, since a change of situation affects
    // both.
    connect(m_situacao, &QComboBox::currentIndexChanged, this, [this] {
        mostrarSituacao();
        aplicarEstado();
    });
    connect(m_reservadoAte, &QDateEdit::dateChanged, this, &FichaLote::aplicarEstado);
    connect(m_interessado, &QComboBox::currentIndexChanged, this, &FichaLote::aplicarEstado);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, &FichaLote::aplicarEstado);
    connect(m_alterar, &QPushButton::clicked, this, &FichaLote::alterar);
    connect(m_cancelar, &QPushButton::clicked, this, &FichaLote::cancelar);
    connect(m_salvar, &QPushButton::clicked, this, &FichaLote::salvar);
    connect(m_fechar, &QPushButton::clicked, this, &FichaLote::fechar);
    connect(m_venda, &QPushButton::clicked, this, &FichaLote::abrirVenda);
    connect(m_novoInteressado, &QPushButton::clicked, this, &FichaLote::novoInteressado);
}

// Creates the widgets and their layout without putting the lot's field values in them; preencher
// does that. It reads m_lote to choose between the two layouts, with or without a sale, and that
// choice is made once for the life of the dialog.
void FichaLote::montar()
{
    const QString rotulo = Loteamentos::rotuloLote(m_lote);
    setWindowTitle(m_novo ? QStringLiteral("Novo lote") : rotulo);
    auto* v = new QVBoxLayout(this);
    // The label is rich text, so the lot's name is escaped; a "<" or "&" typed in it would
    // otherwise be taken as markup.
    auto* cabecalho = new QLabel(m_novo ? QStringLiteral("<b>Novo lote</b>")
                                        : QStringLiteral("<b>%1</b>").arg(rotulo.toHtmlEscaped()));
    cabecalho->setTextFormat(Qt::RichText);
    v->addWidget(cabecalho);

    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_quadra = curto();
    m_quadra->setObjectName(QStringLiteral("quadra"));
    m_numero = curto();
    m_numero->setObjectName(QStringLiteral("numeroLote"));
    m_form->addRow(QStringLiteral("Quadra:"), par(m_quadra, QStringLiteral("Lote:"), m_numero));

    m_area = medida(9999999, QStringLiteral(" m²"));
    m_area->setObjectName(QStringLiteral("area"));
    m_form->addRow(QStringLiteral("Área:"), m_area);
    m_frente = medida(99999, QStringLiteral(" m"));
    m_frente->setObjectName(QStringLiteral("frente"));
    m_fundos = medida(99999, QStringLiteral(" m"));
    m_fundos->setObjectName(QStringLiteral("fundos"));
    m_form->addRow(QStringLiteral("Frente:"), par(m_frente, QStringLiteral("Fundos:"), m_fundos));
    m_declividade = medida(1000, QStringLiteral(" %"));
    m_declividade->setObjectName(QStringLiteral("declividade"));
    // Qt shows this text in place of the number when the box is at its minimum, 0. Zero therefore
    // reads as "not known" here, and salvar turns it back into -1.
    m_declividade->setSpecialValueText(QStringLiteral("—"));
    m_declividade->setToolTip(QStringLiteral("A inclinação média do terreno, como na planta (ex.: "
                                             "27,9%). Deixe em \"—\" se não souber."));
    m_form->addRow(QStringLiteral("Declividade:"), m_declividade);

    m_caracteristicas = new QLineEdit;
    m_caracteristicas->setObjectName(QStringLiteral("caracteristicas"));
    m_caracteristicas->setPlaceholderText(
        QStringLiteral("ex.: esquina, vista, plano, perto da área verde"));
    m_form->addRow(QStringLiteral("Características:"), m_caracteristicas);
    m_valor = new CampoValor;
    m_valor->setObjectName(QStringLiteral("valorLote"));
    m_form->addRow(QStringLiteral("Valor de venda:"), m_valor);

    // Given the dialog as parent at once, because with a sale it is not added to the form and
    // would otherwise have no owner. It exists in both cases, since situacaoEscolhida, preencher
    // and salvar read or set it without checking.
    m_situacao = new QComboBox(this);
    m_situacao->setObjectName(QStringLiteral("situacao"));
    for (const Loteamentos::Situacao& s : Loteamentos::situacoesManuais())
        m_situacao->addItem(s.rotulo, s.codigo);
    m_situacao->setToolTip(
        QStringLiteral("Disponível · Reservado (até uma data, para uma pessoa) · Aguardando "
                       "resposta (alguém decidindo) · Vendido (à mão: venda fora do Vindara) · "
                       "Indisponível.\n\"Em negociação\" não se escolhe aqui: vem do \"Nova "
                       "venda\"."));
    if (semVenda(m_lote)) {
        m_form->addRow(QStringLiteral("Situação:"), m_situacao);
    } else {
        m_situacao->hide();
        const Loteamentos::Situacao s = Loteamentos::situacao(Loteamentos::situacaoDoLote(m_lote));
        const QString comprador = m_lote.idComprador > 0 ? QStringLiteral(" · comprador: ")
                + Pessoas::descricaoNaTela(m_lote.idComprador).toHtmlEscaped()
                                                         : QString();
        // The five values go in through a single arg call, so a "%1" inside a description or a
        // buyer's name is not replaced by a later value. Description and buyer are escaped for the
        // rich text label.
        m_situacaoDaVenda = new QLabel(QStringLiteral("<b style='color:%1'>%2</b> — %3 (%4)%5")
                                           .arg(Temas::legivel(s.cor).name(), s.rotulo,
                                               Vendas::descricao(m_lote.idVenda).toHtmlEscaped(),
                                               Vendas::rotuloEtapa(m_lote.etapaVenda), comprador));
        m_situacaoDaVenda->setObjectName(QStringLiteral("situacaoDaVenda"));
        m_situacaoDaVenda->setTextFormat(Qt::RichText);
        m_situacaoDaVenda->setWordWrap(true);
        m_form->addRow(QStringLiteral("Situação:"), m_situacaoDaVenda);
    }

    m_ajuda = new QLabel;
    m_ajuda->setObjectName(QStringLiteral("ajudaSituacao"));
    m_ajuda->setWordWrap(true);
    m_ajuda->setTextFormat(Qt::RichText);
    m_ajuda->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_form->addRow(QString(), m_ajuda);

    m_rotuloReserva = new QLabel(QStringLiteral("Reservado até:"));
    m_reservadoAte = new CampoData;
    m_reservadoAte->setObjectName(QStringLiteral("reservadoAte"));
    m_reservadoAte->setToolTip(
        QStringLiteral("Depois desta data, o lote volta sozinho a \"Disponível\"."));
    m_form->addRow(m_rotuloReserva, m_reservadoAte);

    m_rotuloPessoa = new QLabel(QStringLiteral("Aguardando:"));
    m_rotuloPessoa->setObjectName(QStringLiteral("rotuloPessoa"));
    // The combo and the "Novo..." button sit in one container widget so that mostrarSituacao can
    // show or hide the whole row, label included, with one call.
    m_linhaPessoa = new QWidget;
    auto* pessoa = new QHBoxLayout(m_linhaPessoa);
    pessoa->setContentsMargins(0, 0, 0, 0);
    m_interessado = new QComboBox;
    m_interessado->setObjectName(QStringLiteral("interessado"));
    m_interessado->setToolTip(
        QStringLiteral("A pessoa (de Interessados): quem está decidindo, para quem está "
                       "reservado, ou quem comprou. \"Novo...\" cadastra a pessoa aqui mesmo."));
    m_novoInteressado = new QPushButton(QStringLiteral("Novo..."));
    m_novoInteressado->setToolTip(
        QStringLiteral("Cadastra a pessoa em Interessados e já a escolhe para este lote"));
    pessoa->addWidget(m_interessado, 1);
    pessoa->addWidget(m_novoInteressado);
    m_form->addRow(m_rotuloPessoa, m_linhaPessoa);

    m_observacoes = new QPlainTextEdit;
    m_observacoes->setObjectName(QStringLiteral("observacoes"));
    m_observacoes->setMaximumHeight(70);
    m_form->addRow(QStringLiteral("Observações:"), m_observacoes);
    v->addLayout(m_form);

    auto* botoes = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelar->setToolTip(QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"));
    m_salvar = new QPushButton(QStringLiteral("Salvar"));
    m_fechar = new QPushButton(QStringLiteral("Fechar"));
    if (semVenda(m_lote)) {
        m_venda = new QPushButton(QStringLiteral("Nova venda"));
        m_venda->setToolTip(
            QStringLiteral("Começa a venda deste lote em Vendas (proposta, sinal, contrato, "
                           "escritura); a situação passa a seguir a venda"));
    } else {
        m_venda = new QPushButton(QStringLiteral("Abrir a venda"));
        m_venda->setToolTip(QStringLiteral("Abre a venda deste lote (Vendas)"));
    }
    // Enter num campo não pode gravar nem fechar a ficha.
    for (QPushButton* b : {m_alterar, m_cancelar, m_salvar, m_venda, m_fechar, m_novoInteressado})
        b->setAutoDefault(false);
    botoes->addWidget(m_alterar);
    botoes->addWidget(m_cancelar);
    botoes->addWidget(m_salvar);
    botoes->addStretch();
    botoes->addWidget(m_venda);
    botoes->addWidget(m_fechar);
    v->addLayout(botoes);
}

// Rebuilds the list and selects the given id. With 42 and a failed read, an entry for 42 is added,
// with the name if that can be read or "Interessado nº 42 (o nome não foi lido)" if not. When the
// list was read but lacks the id, the choice falls back to "(escolha a pessoa)".
void FichaLote::preencherInteressados(qint64 escolhido)
{
    // Clearing and adding items changes the current index several times; without the blocker, each
    // change would run aplicarEstado on a half-filled list. Callers refresh the state themselves
    // afterwards.
    const QSignalBlocker bloqueio(m_interessado);
    m_interessado->clear();
    m_interessado->addItem(QStringLiteral("(escolha a pessoa)"), qint64(0));
    bool ok = false;
    for (const auto& [id, nome] : Loteamentos::listaInteressados(&ok))
        m_interessado->addItem(nome, id);
    // Sem a lista, a pessoa do lote fica escolhida: gravar não pode soltá-la.
    if (!ok && escolhido > 0 && m_interessado->findData(escolhido) < 0) {
        bool nomeLido = false;
        const QString nome = Loteamentos::nomeInteressado(escolhido, &nomeLido);
        m_interessado->addItem(nomeLido && !nome.isEmpty()
                ? nome
                : QStringLiteral("Interessado nº %1 (o nome não foi lido)").arg(escolhido),
            escolhido);
    }
    escolherPorDado(m_interessado, escolhido);
}

// Copies m_lote into the widgets, both on opening and when cancelling. It leaves the visible rows
// and the buttons out of date, so the caller has to follow it with mostrarSituacao and
// aplicarEstado.
void FichaLote::preencher()
{
    const QSignalBlocker b1(m_situacao);
    m_quadra->setText(m_lote.quadra);
    m_numero->setText(m_lote.lote);
    m_area->setValue(m_lote.areaTerrenoM2);
    m_frente->setValue(m_lote.frenteM);
    m_fundos->setValue(m_lote.fundosM);
    // A negative slope stands for "not known" and is shown as 0, which the box displays as "—".
    // For example, -1 shows "—" and 27.9 stays 27.9.
    m_declividade->setValue(qMax(0.0, m_lote.declividadePct));
    m_caracteristicas->setText(m_lote.caracteristicas);
    m_valor->setCentavos(qMax<qint64>(0, m_lote.valor));
    escolherPorDado(m_situacao, m_lote.situacao);
    // A lot without a valid reservation date gets one a week from today as a suggestion: on the
    // 10th the field shows the 17th.
    m_reservadoAte->setDate(
        m_lote.reservadoAte.isValid() ? m_lote.reservadoAte : Relogio::hoje().addDays(7));
    preencherInteressados(m_lote.idInteressado);
    m_observacoes->setPlainText(m_lote.observacoes);
}

QString FichaLote::situacaoEscolhida() const
{
    return m_situacao->currentData().toString();
}

// Joins the form's fields into one string, so that comparing two snapshots answers "was anything
// changed?". A field added to the form must be added here too, or changing it alone won't enable
// "Salvar" or trigger the question on closing. Texts are trimmed, so spaces added at the ends
// don't count as a change.
QString FichaLote::retrato() const
{
    // Medidas com as duas casas do campo e o valor em centavos: qualquer
    // mudança muda o texto (R$ 150.000,00 -> 150.000,40 também).
    return QStringList{m_quadra->text().trimmed(), m_numero->text().trimmed(),
        numero(m_area->value()), numero(m_frente->value()), numero(m_fundos->value()),
        numero(m_declividade->value()), m_caracteristicas->text().trimmed(),
        QString::number(m_valor->centavos), situacaoEscolhida(),
        m_reservadoAte->date().toString(Qt::ISODate), m_interessado->currentData().toString(),
        m_observacoes->toPlainText().trimmed()}
        .join(QChar(0x1f));
}

// Derives what is enabled and visible from m_editando, m_novo and the snapshot, and keeps no state
// of its own, so it can be called after any change. "Salvar" is enabled for a new lot even before
// anything is typed; for an existing one, only once the snapshot differs. The sale button stays
// off while editing, because abrirVenda closes the dialog and unsaved changes would go with it.
void FichaLote::aplicarEstado()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_quadra, m_numero, m_area, m_frente,
             m_fundos, m_declividade, m_caracteristicas, m_valor, m_situacao, m_reservadoAte,
             m_interessado, m_novoInteressado, m_observacoes})
        w->setEnabled(m_editando);
    m_alterar->setVisible(!m_editando);
    // A new lot has no stored record to go back to, so it offers only "Fechar".
    m_cancelar->setVisible(m_editando && !m_novo);
    m_salvar->setEnabled(m_editando && (m_novo || retrato() != m_retratoBase));
    // Quem não vê as vendas não abre a venda daqui.
    m_venda->setEnabled(
        !m_editando && m_lote.idImovel > 0 && Usuarios::nivel(QStringLiteral("vendas")) > 0);
}

// Shows the rows that fit the chosen situation: the date for "reservado", and the person for
// "aguardando", "reservado" and "vendido". With a sale attached both rows stay hidden, whatever
// the hidden combo holds.
void FichaLote::mostrarSituacao()
{
    const QString s = situacaoEscolhida();
    const bool livre = semVenda(m_lote);
    m_form->setRowVisible(m_reservadoAte, livre && s == QLatin1String("reservado"));
    m_form->setRowVisible(m_linhaPessoa,
        livre
            && (s == QLatin1String("aguardando") || s == QLatin1String("reservado")
                || s == QLatin1String("vendido")));
    m_rotuloPessoa->setText(s == QLatin1String("reservado") ? QStringLiteral("Reservado para:")
            : s == QLatin1String("vendido")                 ? QStringLiteral("Comprador:")
                                                            : QStringLiteral("Aguardando:"));
    QString ajuda;
    // The sale is tested first because the hidden combo still has a value, and a later branch
    // would then explain a situation the user can't choose.
    if (!livre)
        ajuda = QStringLiteral("A situação segue a venda: <b>Em negociação</b> enquanto ela anda, "
                               "<b>Vendido</b> quando termina. Para mudar, \"Abrir a venda\".");
    else if (s == QLatin1String("reservado"))
        ajuda = QStringLiteral("Guardado para uma pessoa até a data. Passada a data, volta "
                               "sozinho a <b>Disponível</b>.")
            + sufixoPessoa;
    else if (s == QLatin1String("aguardando"))
        ajuda = QStringLiteral("Alguém está decidindo. Fechou negócio: \"Nova venda\" (o lote "
                               "fica <b>Em negociação</b>).")
            + sufixoPessoa;
    else if (s == QLatin1String("vendido"))
        ajuda = QStringLiteral("Só para venda feita antes do Vindara ou fora dele. Venda feita "
                               "aqui: \"Nova venda\" (vira <b>Vendido</b> sozinho quando a venda "
                               "termina).")
            + sufixoPessoa;
    else if (s == QLatin1String("indisponivel"))
        ajuda = QStringLiteral("Fora da venda (ex.: área verde, lote com pendência).");
    else
        ajuda = QStringLiteral(
            "À venda. Para negociar: \"Nova venda\" (o lote fica <b>Em negociação</b> sozinho).");
    m_ajuda->setText(ajuda);
}

// Unlocks an existing lot after the permission check; if that refuses, nothing changes.
void FichaLote::alterar()
{
    if (!LoteamentosAcoes::podeAlterar(this))
        return;
    m_editando = true;
    // Taken again because the fields may differ from the first snapshot without any edit. With no
    // stored date, a form opened on the 10th suggests the 17th, but one cancelled on the 11th is
    // refilled with the 18th.
    m_retratoBase = retrato();
    aplicarEstado();
    m_quadra->setFocus();
}

void FichaLote::cancelar()
{
    // A data da reserva volta também: nada do que foi mudado fica.
    preencher();
    m_editando = false;
    mostrarSituacao();
    aplicarEstado();
}

// Checks the fields, looks for a duplicate, writes, then closes as accepted. Each failure returns
// early with the dialog open and the typed values still in place, so the user can correct them and
// try again.
void FichaLote::salvar()
{
    const QString s = situacaoEscolhida();
    const qint64 interessado = m_interessado->currentData().toLongLong();
    // Only "aguardando" demands a person; "reservado" and "vendido" pass without one. A lot with a
    // sale skips this check, since its person row is hidden and could not be filled in.
    if (s == QLatin1String("aguardando") && semVenda(m_lote) && interessado < 1) {
        Caixas::informar(
            this, titulo, QStringLiteral("Escolha quem está decidindo (o interessado)."));
        m_interessado->setFocus();
        return;
    }
    if (m_area->value() <= 0) {
        Caixas::informar(this, titulo, QStringLiteral("Preencha a área do lote."));
        m_area->setFocus();
        return;
    }
    // Starts from m_lote so that fields without a widget, such as idGrupo, keep their values.
    // Working on a copy also leaves m_lote unchanged if a check or the write fails, so cancelling
    // still restores the old values.
    Loteamentos::Lote copia = m_lote;
    copia.quadra = m_quadra->text();
    copia.lote = m_numero->text();
    copia.areaTerrenoM2 = m_area->value();
    copia.frenteM = m_frente->value();
    copia.fundosM = m_fundos->value();
    // Reverses what preencher did: 0, shown as "—", is stored as -1, while 27.9 is stored as it
    // is.
    copia.declividadePct = m_declividade->value() > 0 ? m_declividade->value() : -1;
    copia.caracteristicas = m_caracteristicas->text();
    copia.valor = m_valor->centavos;
    copia.situacao = s;
    copia.reservadoAte = m_reservadoAte->date();
    copia.idInteressado = interessado;
    copia.observacoes = m_observacoes->toPlainText();

    // Compara como a gravação guarda: "Qd A" e "01" são a quadra A, lote 1.
    const QString quadra = Loteamentos::normalizarQuadra(copia.quadra);
    const QString numeroLote = Loteamentos::normalizarLote(copia.lote);
    bool ok = false;
    // The lots are read at this moment, so the check covers those added while the dialog was open.
    // A failed read stops the save, because an empty list would look the same as having no
    // duplicates.
    const QList<Loteamentos::Lote> doLoteamento = Loteamentos::lotes(copia.idGrupo, &ok);
    if (!ok) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível ler os lotes do loteamento para conferir se este "
                           "já existe. Tente de novo."));
        return;
    }
    for (const Loteamentos::Lote& outro : doLoteamento) {
        // Skips the lot being edited, which would otherwise match itself and block every save that
        // keeps its block and number.
        if (outro.idImovel == copia.idImovel)
            continue;
        if (Loteamentos::normalizarQuadra(outro.quadra) == quadra
            && Loteamentos::normalizarLote(outro.lote) == numeroLote) {
            Caixas::informar(this, titulo,
                QStringLiteral("Já existe este lote (%1) no loteamento.")
                    .arg(Loteamentos::rotuloLote(outro)));
            return;
        }
    }
    QString erro;
    if (!Loteamentos::gravarLote(copia, &erro)) {
        Caixas::alertar(this, titulo, erro);
        return;
    }
    // Reads the lot back so that m_lote holds it as stored. If the read fails or finds nothing,
    // the typed copy is used: the write has already succeeded, so this is not reported as an
    // error.
    bool lido = false;
    const Loteamentos::Lote gravado = Loteamentos::carregarLote(copia.idImovel, &lido);
    m_lote = lido && gravado.idImovel > 0 ? gravado : copia;
    m_alterado = true;
    QDialog::accept();
}

// Asks before dropping changes, but only while editing and when the snapshot differs; a locked or
// untouched form closes straight away.
void FichaLote::fechar()
{
    if (m_editando && retrato() != m_retratoBase
        && !Caixas::confirmar(this, titulo, QStringLiteral("Sair sem salvar o que foi mudado?")))
        return;
    // The base class is named on purpose: a plain reject() would come back to this method through
    // the override and never end.
    QDialog::reject();
}

// Qt calls this for Esc and for the window's close button, so both ask the same question as
// "Fechar".
void FichaLote::reject()
{
    fechar();
}

// Opens the lot's sale, or starts one with the lot's id and price already given to the sale form.
void FichaLote::abrirVenda()
{
    // Ver a venda que já existe basta o nível 1; começar uma pede o de mudar.
    if (semVenda(m_lote) && !VendasTela::podeAlterarVendas(this))
        return;
    auto* ficha = new VendaFicha;
    FichaDialog dialogo(this, ficha, QSize(780, 820));
    PermissoesTela::aplicar(ficha, QStringLiteral("vendas"));
    if (semVenda(m_lote))
        ficha->novaVenda(m_lote.idImovel, m_lote.valor);
    else
        ficha->carregar(m_lote.idVenda);
    dialogo.setWindowTitle(ficha->titulo());
    dialogo.ajustarAoConteudo(true);
    dialogo.exec();
    // Set whatever the user did in the sale form, and this dialog closes too: the sale may have
    // changed the lot's situation, and both m_lote and the layout chosen in montar would then be
    // out of date.
    m_alterado = true;
    QDialog::accept();
}

// Registers a person without leaving the lot. If the form ends without a valid id, the current
// choice stays as it was; otherwise the list is read again with the new person selected.
void FichaLote::novoInteressado()
{
    auto* ficha = new CrmFicha(nullptr);
    FichaDialog dialogo(this, ficha, QSize(860, 760));
    PermissoesTela::aplicar(ficha, QStringLiteral("crm"));
    ficha->novo();
    const QString t = ficha->titulo();
    dialogo.setWindowTitle(t.isEmpty() ? QStringLiteral("Novo interessado") : t);
    dialogo.exec();
    const qint64 id = ficha->idInteressado();
    if (id <= 0)
        return;
    preencherInteressados(id);
    // The refill was done with the combo's signals blocked, so "Salvar" would not notice the new
    // person without this call.
    aplicarEstado();
}
