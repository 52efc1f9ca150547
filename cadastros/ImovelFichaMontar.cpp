// A ficha do imóvel: campos, visibilidade, características, captador e donos.
#include "ImovelFicha.h"

#include "CampoData.h"
#include "ImovelDonosWidget.h"

#include "Caixas.h"
#include "EnderecoWidget.h"
#include "ImoveisCaracteristicasDialog.h"
#include "Pessoas.h"
#include "Relogio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sets a floor of 0, so a negative area, percentage or length can't be typed. Qt clamps values set
// from code to the same range, so a stored value above `maximo` would show as `maximo`. The spin
// box has no parent here; it gets one when its layout is installed in a widget.
QDoubleSpinBox* numero(double maximo, int casas, const QString& sufixo, int largura)
{
    auto* s = new QDoubleSpinBox;
    s->setRange(0, maximo);
    s->setDecimals(casas);
    s->setSuffix(sufixo);
    s->setMaximumWidth(largura);
    return s;
}

// Counts run from 0 to `maximo`, both included. With inteiro(20), setValue(25) leaves 20 in the
// field, so raise the limit at the call before storing larger counts.
QSpinBox* inteiro(int maximo)
{
    auto* s = new QSpinBox;
    s->setRange(0, maximo);
    return s;
}

// Uma fileira "Nome: [campo]  Nome: [campo] ..." terminada por um espaço livre.
QHBoxLayout* fileira(const QList<QPair<QString, QWidget*>>& campos)
{
    // The name labels are not kept anywhere, so a field placed through this helper can't be hidden
    // together with its label. A field that must come and go needs its own label member, as
    // m_fracao has.
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < campos.size(); ++i) {
        if (i > 0)
            h->addSpacing(10);
        h->addWidget(new QLabel(campos[i].first));
        h->addWidget(campos[i].second);
    }
    h->addStretch();
    return h;
}

// Onde abre o "Ver no mapa" (guardado por usuário; o padrão é um mapa público).
QString enderecoDoMapa()
{
    // Read on each click, so a changed setting takes effect without reopening the form. verNoMapa
    // appends "?q=lat,lon" to this text, so the stored address must not already carry a query
    // part.
    return QSettings()
        .value(QStringLiteral("imoveis/endereco_mapa"), QStringLiteral("https://maps.google.com/"))
        .toString();
}

} // namespace

// The order matters: conectar() dereferences the widgets that montar() creates. Because nothing is
// connected during montar(), filling the combo boxes there doesn't emit alterado().
ImovelFicha::ImovelFicha(QWidget* parent)
    : QWidget(parent)
{
    montar();
    conectar();
    // The lambda looks up escolherPessoa at the moment of each call instead of copying it. Whoever
    // replaces the member after construction therefore changes the choice of owners as well as
    // that of the captador.
    m_donos->escolherPessoa
        = [this](QWidget* pai, const QString& titulo) { return escolherPessoa(pai, titulo); };
}

// Stacks the sections from top to bottom and hands the widgets to this form through the layout.
// The group combo is left empty here: preencherGrupos fills it.
void ImovelFicha::montar()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(montarTopo());
    v->addSpacing(6);
    v->addWidget(montarVenda());
    v->addWidget(montarCaptacao());
    v->addSpacing(6);

    m_donos = new ImovelDonosWidget;
    v->addWidget(m_donos);

    auto* fo = new QFormLayout;
    m_observacoes = new QPlainTextEdit;
    m_observacoes->setMaximumHeight(80);
    fo->addRow(QStringLiteral("Observações:"), m_observacoes);
    v->addLayout(fo);
    v->addStretch();

    // Must come after montarTopo and montarVenda: it reads m_identificacao and writes to the grid
    // and the warning label that montarVenda creates. With no marks passed in, just the active
    // characteristics get a box.
    montarCaracteristicas({});
}

QFormLayout* ImovelFicha::montarTopo()
{
    auto* topo = new QFormLayout;
    topo->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_tipo = new QComboBox;
    m_tipo->setObjectName(QStringLiteral("tipoImovel"));
    // The person sees `second`, while `first` travels as the item data. Read the choice with
    // currentData(), not with the text, so that a reworded label doesn't change what the code
    // compares. The situation combo below follows the same rule.
    for (const Imoveis::Par& t : Imoveis::tipos())
        m_tipo->addItem(t.second, t.first);
    topo->addRow(QStringLiteral("Tipo:"), m_tipo);

    m_identificacao = new QLineEdit;
    m_identificacao->setObjectName(QStringLiteral("identificacao"));
    m_identificacao->setPlaceholderText(
        QStringLiteral("ex.: Sala 3, Apto 201, Casa da Rua das Flores, Barracão 2"));
    m_identificacao->setToolTip(QStringLiteral(
        "O nome curto do imóvel: é assim que ele aparece nas listas, nos avisos e nos recibos"));
    topo->addRow(QStringLiteral("Identificação:"), m_identificacao);

    m_grupo = new QComboBox;
    m_grupo->setObjectName(QStringLiteral("grupoDoImovel"));
    m_grupo->setToolTip(QStringLiteral(
        "O prédio ou condomínio de que o imóvel faz parte (ou nenhum, se for avulso)"));
    topo->addRow(QStringLiteral("Prédio / condomínio:"), m_grupo);

    m_mesmoEndereco = new QCheckBox(QStringLiteral("Mesmo endereço do prédio / condomínio"));
    m_mesmoEndereco->setObjectName(QStringLiteral("mesmoEndereco"));
    topo->addRow(QString(), m_mesmoEndereco);

    // The label is kept in a member because atualizarEnderecoPorGrupo hides it along with the
    // field; hiding just the field would leave "Complemento:" alone on the row.
    m_rotuloComplemento = new QLabel(QStringLiteral("Complemento:"));
    m_complemento = new QLineEdit;
    m_complemento->setObjectName(QStringLiteral("complementoSeparado"));
    m_complemento->setPlaceholderText(QStringLiteral("ex.: sala 3, apto 201, bloco B"));
    topo->addRow(m_rotuloComplemento, m_complemento);

    m_endereco = new EnderecoWidget(true, this);
    m_endereco->setObjectName(QStringLiteral("enderecoImovel"));
    topo->addRow(m_endereco);

    m_area = numero(9999999, 2, QStringLiteral(" m²"), 160);
    m_mobiliado = new QCheckBox(QStringLiteral("Mobiliado"));
    auto* linhaArea = new QHBoxLayout;
    linhaArea->addWidget(m_area);
    linhaArea->addSpacing(16);
    linhaArea->addWidget(m_mobiliado);
    linhaArea->addStretch();
    topo->addRow(QStringLiteral("Área privativa / útil:"), linhaArea);

    m_quartos = inteiro(20);
    m_suites = inteiro(20);
    m_banheiros = inteiro(20);
    m_salas = inteiro(20);
    m_vagas = inteiro(50);
    topo->addRow(QStringLiteral("Cômodos:"),
        fileira({{QStringLiteral("Quartos:"), m_quartos}, {QStringLiteral("Suítes:"), m_suites},
            {QStringLiteral("Banheiros:"), m_banheiros}, {QStringLiteral("Salas:"), m_salas},
            {QStringLiteral("Vagas:"), m_vagas}}));

    m_matricula = new QLineEdit;
    m_matricula->setToolTip(
        QStringLiteral("Número da matrícula no Registro de Imóveis (vai para o contrato)"));
    topo->addRow(QStringLiteral("Matrícula:"), m_matricula);
    m_inscricao = new QLineEdit;
    topo->addRow(QStringLiteral("Inscrição do IPTU:"), m_inscricao);
    m_rotuloFracao = new QLabel(QStringLiteral("Fração ideal:"));
    // Four decimals keep the sum of the units close to 100 %. With 48 equal units each one has
    // 2.0833 %, which adds up to 99.9984 %; with two decimals it would be 2.08 %, adding up to
    // 99.84 %.
    m_fracao = numero(100, 4, QStringLiteral(" %"), 160);
    m_fracao->setObjectName(QStringLiteral("fracaoIdeal"));
    m_fracao->setToolTip(QStringLiteral("A parte da unidade no condomínio (está na convenção). "
                                        "Serve para o rateio das despesas."));
    topo->addRow(m_rotuloFracao, m_fracao);
    m_avisoTipoGrupo = new QLabel;
    m_avisoTipoGrupo->setObjectName(QStringLiteral("avisoTipoGrupo"));
    // The text ends with an error message that comes from outside the form. Plain text keeps
    // QLabel from taking characters such as "<" in it for markup.
    m_avisoTipoGrupo->setTextFormat(Qt::PlainText);
    m_avisoTipoGrupo->setWordWrap(true);
    m_avisoTipoGrupo->hide();
    topo->addRow(m_avisoTipoGrupo);
    return topo;
}

QGroupBox* ImovelFicha::montarVenda()
{
    auto* venda = new QGroupBox(QStringLiteral("Venda e anúncio"));
    auto* fv = new QFormLayout(venda);
    m_areaTotal = numero(99999999, 2, QStringLiteral(" m²"), 150);
    m_areaTotal->setToolTip(
        QStringLiteral("A área total (com as áreas comuns, garagem...), como na matrícula"));
    m_areaTerreno = numero(99999999, 2, QStringLiteral(" m²"), 150);
    m_frente = numero(99999999, 2, QStringLiteral(" m"), 150);
    m_frente->setToolTip(QStringLiteral("A frente do terreno, em metros"));
    fv->addRow(QStringLiteral("Outras áreas:"),
        fileira({{QStringLiteral("Total:"), m_areaTotal},
            {QStringLiteral("Terreno:"), m_areaTerreno}, {QStringLiteral("Frente:"), m_frente}}));

    m_situacaoObra = new QComboBox;
    m_situacaoObra->setObjectName(QStringLiteral("situacaoObra"));
    for (const Imoveis::Par& s : Imoveis::situacoesObra())
        m_situacaoObra->addItem(s.second, s.first);
    // A container of its own lets atualizarObra show or hide the percentage, the "Entrega:" label
    // and the date with a single call.
    m_linhaObra = new QWidget;
    auto* obra = new QHBoxLayout(m_linhaObra);
    obra->setContentsMargins(0, 0, 0, 0);
    m_obraPct = inteiro(100);
    m_obraPct->setSuffix(QStringLiteral(" % pronta"));
    m_entrega = new QLineEdit;
    m_entrega->setObjectName(QStringLiteral("entrega"));
    // In a Qt mask, "0" accepts a digit but doesn't require it, and the slash is part of the text.
    // An untouched field therefore returns "/" from text(), not an empty string. The mask doesn't
    // check the month either: 13/2027 fits, so whoever reads the field has to check it.
    m_entrega->setInputMask(QStringLiteral("00/0000;_"));
    m_entrega->setMaximumWidth(90);
    m_entrega->setToolTip(QStringLiteral("O mês e o ano da entrega (ex.: 06/2027)"));
    obra->addWidget(m_obraPct);
    obra->addSpacing(10);
    obra->addWidget(new QLabel(QStringLiteral("Entrega:")));
    obra->addWidget(m_entrega);
    auto* linhaSituacao = new QHBoxLayout;
    linhaSituacao->addWidget(m_situacaoObra);
    linhaSituacao->addSpacing(10);
    linhaSituacao->addWidget(m_linhaObra);
    linhaSituacao->addStretch();
    fv->addRow(QStringLiteral("Situação:"), linhaSituacao);

    auto* linhaAceita = new QHBoxLayout;
    // These boxes carry no code, unlike the characteristics. Position is the link: m_aceita[i]
    // belongs to condicoesAceitas()[i], so code that reads or fills them must walk both in the
    // same order.
    for (const Imoveis::Par& c : Imoveis::condicoesAceitas()) {
        auto* caixa = new QCheckBox(c.second);
        m_aceita.append(caixa);
        linhaAceita->addWidget(caixa);
    }
    linhaAceita->addStretch();
    fv->addRow(QStringLiteral("Aceita:"), linhaAceita);

    auto* painelCarac = new QWidget;
    auto* vc = new QVBoxLayout(painelCarac);
    vc->setContentsMargins(0, 0, 0, 0);
    // The grid sits in its own widget, apart from the warning and the button, so
    // montarCaracteristicas can replace the boxes without disturbing either of them.
    auto* grade = new QWidget;
    m_gradeCaracteristicas = new QGridLayout(grade);
    m_gradeCaracteristicas->setContentsMargins(0, 0, 0, 0);
    m_gradeCaracteristicas->setHorizontalSpacing(16);
    vc->addWidget(grade);
    m_caracteristicasNaoLidas = new QLabel(
        QStringLiteral("Não foi possível ler as características. As do imóvel ficam como estão."));
    m_caracteristicasNaoLidas->setObjectName(QStringLiteral("caracteristicasNaoLidas"));
    m_caracteristicasNaoLidas->setWordWrap(true);
    m_caracteristicasNaoLidas->hide();
    vc->addWidget(m_caracteristicasNaoLidas);
    m_editarLista = new QPushButton(QStringLiteral("Editar a lista..."));
    m_editarLista->setToolTip(QStringLiteral("Acrescentar, renomear, mudar a ordem ou esconder as "
                                             "características (vale para todos os imóveis)"));
    vc->addWidget(m_editarLista, 0, Qt::AlignLeft);
    fv->addRow(QStringLiteral("Características:"), painelCarac);

    m_mapa = new QLineEdit;
    m_mapa->setObjectName(QStringLiteral("mapa"));
    m_mapa->setPlaceholderText(QStringLiteral("ex.: -27.217210, -52.031083"));
    m_mapa->setToolTip(QStringLiteral(
        "A posição do imóvel no mapa (latitude, longitude).<br>No Google Maps: clique com o botão "
        "direito em cima do imóvel e clique nos números que aparecem (eles são copiados); depois "
        "cole aqui."));
    m_verMapa = new QPushButton(QStringLiteral("Ver no mapa"));
    m_verMapa->setToolTip(QStringLiteral("Abre o Google Maps nesta posição, para conferir"));
    auto* linhaMapa = new QHBoxLayout;
    linhaMapa->addWidget(m_mapa, 1);
    linhaMapa->addWidget(m_verMapa);
    fv->addRow(QStringLiteral("Mapa:"), linhaMapa);
    return venda;
}

QGroupBox* ImovelFicha::montarCaptacao()
{
    auto* captacao
        = new QGroupBox(QStringLiteral("Captação (só para a imobiliária: não vai ao site)"));
    auto* fc = new QFormLayout(captacao);
    m_captadorRotulo = new QLabel;
    m_escolherCaptador = new QPushButton(QStringLiteral("Escolher..."));
    m_semCaptador = new QPushButton(QStringLiteral("Sem captador"));
    auto* linhaCaptador = new QHBoxLayout;
    linhaCaptador->addWidget(m_captadorRotulo, 1);
    linhaCaptador->addWidget(m_escolherCaptador);
    linhaCaptador->addWidget(m_semCaptador);
    fc->addRow(QStringLiteral("Captador:"), linhaCaptador);
    m_exclusividade = new QCheckBox(QStringLiteral("Com exclusividade até"));
    // Just a starting suggestion; the date can be edited only while the exclusivity box is ticked.
    // addMonths stays inside the target month: from 31 August it gives the last day of February.
    m_exclusividadeAte = new CampoData(Relogio::hoje().addMonths(6));
    m_exclusividadeAte->setCalendarPopup(true);
    m_exclusividadeAte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* linhaExclusiva = new QHBoxLayout;
    linhaExclusiva->addWidget(m_exclusividade);
    linhaExclusiva->addWidget(m_exclusividadeAte);
    linhaExclusiva->addStretch();
    fc->addRow(QStringLiteral("Exclusividade:"), linhaExclusiva);
    m_comissao = numero(100, 2, QStringLiteral(" %"), 120);
    m_comissao->setToolTip(
        QStringLiteral("A comissão de venda combinada com o proprietário (sugestão para a venda)"));
    fc->addRow(QStringLiteral("Comissão de venda:"), m_comissao);
    return captacao;
}

// Brings the changes of the fields together in alterado(). Qt also sends these signals when code
// sets a value, so filling the form by program emits alterado() too, unless signals are blocked.
// Call it once: a second call would duplicate the connections. The characteristic boxes are
// connected where they are created, because they are rebuilt later.
void ImovelFicha::conectar()
{
    auto botoes = [this] { emit alterado(); };
    for (QLineEdit* l :
        {m_identificacao, m_complemento, m_matricula, m_inscricao, m_entrega, m_mapa})
        connect(l, &QLineEdit::textChanged, this, botoes);
    for (QComboBox* c : {m_tipo, m_grupo})
        connect(c, &QComboBox::currentIndexChanged, this, botoes);
    // Slots run in the order they were connected. On a change of group, alterado() therefore goes
    // out before the visibility is updated; for m_mesmoEndereco, just below, the visibility comes
    // first. A listener of alterado() shouldn't rely on what is visible at that moment.
    connect(
        m_grupo, &QComboBox::currentIndexChanged, this, &ImovelFicha::atualizarEnderecoPorGrupo);
    connect(m_mesmoEndereco, &QCheckBox::toggled, this, &ImovelFicha::atualizarEnderecoPorGrupo);
    connect(m_mesmoEndereco, &QCheckBox::toggled, this, botoes);
    connect(m_endereco, &EnderecoWidget::mudou, this, botoes);
    for (QDoubleSpinBox* s : {m_area, m_fracao, m_areaTotal, m_areaTerreno, m_frente, m_comissao})
        connect(s, &QDoubleSpinBox::valueChanged, this, botoes);
    for (QSpinBox* s : {m_quartos, m_suites, m_banheiros, m_salas, m_vagas, m_obraPct})
        connect(s, &QSpinBox::valueChanged, this, botoes);
    connect(m_mobiliado, &QCheckBox::toggled, this, botoes);
    for (QCheckBox* c : std::as_const(m_aceita))
        connect(c, &QCheckBox::toggled, this, botoes);
    connect(m_situacaoObra, &QComboBox::currentIndexChanged, this, [this] {
        atualizarObra();
        emit alterado();
    });
    // atualizarObra also decides whether the exclusivity date is enabled, which is why this box
    // calls it although it has nothing to do with the construction work.
    connect(m_exclusividade, &QCheckBox::toggled, this, [this] {
        atualizarObra();
        emit alterado();
    });
    connect(m_exclusividadeAte, &QDateEdit::dateChanged, this, botoes);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, botoes);
    connect(m_escolherCaptador, &QPushButton::clicked, this, &ImovelFicha::escolherCaptador);
    // 0 means no captador. This button is the person's way to remove one, since cancelling the
    // choice in escolherCaptador keeps the current one.
    connect(m_semCaptador, &QPushButton::clicked, this, [this] {
        m_captador = 0;
        atualizarCaptador();
        emit alterado();
    });
    connect(m_verMapa, &QPushButton::clicked, this, &ImovelFicha::verNoMapa);
    connect(m_editarLista, &QPushButton::clicked, this, &ImovelFicha::editarListaDeCaracteristicas);
    connect(m_donos, &ImovelDonosWidget::alterado, this, &ImovelFicha::alterado);
}

// Throws away the current boxes and builds new ones from the list, ticking the codes in
// `marcadas`. The old ticks are not consulted, so a caller that wants to keep them must collect
// them first, as editarListaDeCaracteristicas does.
void ImovelFicha::montarCaracteristicas(const QStringList& marcadas)
{
    // deleteLater acts only when control returns to the event loop. Until then the old boxes would
    // still be on screen under the new ones, so they are taken out of the grid and hidden at once.
    // Clearing the list afterwards keeps other methods from reaching deleted boxes.
    for (QCheckBox* c : std::as_const(m_caixasCaracteristicas)) {
        m_gradeCaracteristicas->removeWidget(c);
        c->hide();
        c->deleteLater();
    }
    m_caixasCaracteristicas.clear();

    bool ativasLidas = false, todasLidas = false;
    QList<Imoveis::Par> entradas = Imoveis::caracteristicas(false, &ativasLidas);
    const QList<Imoveis::Par> todas = Imoveis::caracteristicas(true, &todasLidas);
    // Sem a lista, nenhuma caixa: as marcadas são guardadas como vieram, para
    // gravar a ficha não apagar as do imóvel.
    m_caracteristicasLidas = ativasLidas && todasLidas;
    // Both reads must succeed. With just the active ones, a hidden characteristic that the
    // property has would get no box and would be lost when the marks are collected.
    m_caracteristicasNaoLidas->setVisible(!m_caracteristicasLidas);
    m_marcadasSemLista = m_caracteristicasLidas ? QStringList() : marcadas;
    if (!m_caracteristicasLidas)
        return;
    // Example: the active codes are A and B, the full list is A, B, C and D, and the property has
    // B and C. The boxes are A unticked, B ticked and "C (escondida)" ticked; D doesn't appear.
    QSet<QString> ativas;
    for (const Imoveis::Par& p : std::as_const(entradas))
        ativas.insert(p.first);
    // Uma escondida só aparece no imóvel que já a tem, depois das ativas.
    for (const Imoveis::Par& p : todas)
        if (!ativas.contains(p.first) && marcadas.contains(p.first))
            entradas.append({p.first, p.second + QStringLiteral(" (escondida)")});

    // The read-only state of m_identificacao stands for that of the whole form, as
    // definirSomenteLeitura sets them together. Without this test, rebuilding the list on a locked
    // form would bring back boxes that can be ticked.
    const bool habilitadas = m_identificacao && !m_identificacao->isReadOnly();
    for (int i = 0; i < entradas.size(); ++i) {
        auto* caixa = new QCheckBox(entradas[i].second);
        caixa->setProperty("codigo", entradas[i].first);
        // Ticked before the connection is made, so that building the boxes doesn't announce a
        // change nobody made.
        caixa->setChecked(marcadas.contains(entradas[i].first));
        caixa->setEnabled(habilitadas);
        connect(caixa, &QCheckBox::toggled, this, &ImovelFicha::alterado);
        // Three boxes per row: the fifth one, i = 4, goes to row 1, column 1, counting from 0.
        m_gradeCaracteristicas->addWidget(caixa, i / 3, i % 3);
        m_caixasCaracteristicas.append(caixa);
    }
}

// Returns the codes of the ticked boxes in screen order. When the list couldn't be read there are
// no boxes, so it returns the codes exactly as montarCaracteristicas received them; an empty
// result there would look like a property with no characteristics.
QStringList ImovelFicha::caracteristicasMarcadas() const
{
    if (!m_caracteristicasLidas)
        return m_marcadasSemLista;
    QStringList r;
    for (const QCheckBox* c : m_caixasCaracteristicas)
        if (c->isChecked())
            r << c->property("codigo").toString();
    return r;
}

void ImovelFicha::editarListaDeCaracteristicas()
{
    // Collected before the dialog opens, so ticks not yet saved survive the rebuild. A ticked
    // characteristic that the person hides in the dialog comes back marked "(escondida)".
    const QStringList marcadas = caracteristicasMarcadas();
    if (Imoveis::gerenciarCaracteristicas(this))
        montarCaracteristicas(marcadas);
}

// Rebuilds the combo and leaves "Nenhum" selected; `manter` only keeps that group in the list, it
// doesn't select it. With signals blocked, neither alterado() nor atualizarEnderecoPorGrupo runs,
// so the caller must select the group and update the visibility afterwards.
void ImovelFicha::preencherGrupos(qint64 manter)
{
    const bool antes = m_grupo->blockSignals(true);
    m_grupo->clear();
    m_grupo->addItem(QStringLiteral("Nenhum (imóvel avulso)"), 0);
    bool ok = false;
    QString erro;
    const QList<Imoveis::GrupoResumido> grupos = Imoveis::grupos(true, manter, &ok, &erro);
    if (!ok)
        Caixas::alertar(this, QStringLiteral("Imóveis"),
            QStringLiteral("Não foi possível ler os prédios e condomínios:\n") + erro);
    for (const Imoveis::GrupoResumido& g : grupos) {
        QString texto = g.nome;
        if (g.tipo == QLatin1String("condominio"))
            texto += QStringLiteral(" (condomínio)");
        // O grupo inativo do imóvel continua na lista, para não se perder ao salvar.
        if (!g.ativo)
            texto += QStringLiteral(" (inativo)");
        m_grupo->addItem(texto, g.id);
    }
    // Restores the previous state instead of simply unblocking, so a caller that had already
    // blocked the combo's signals keeps them blocked.
    m_grupo->blockSignals(antes);
}

// Changes only what is visible; the values stay in the hidden fields. For a condominium with the
// same-address box ticked, the address disappears and the complement and the fraction appear. For
// a building the fraction disappears as well.
void ImovelFicha::atualizarEnderecoPorGrupo()
{
    const qint64 g = m_grupo->currentData().toLongLong();
    bool leu = false;
    QString erro;
    const QString tipo = Imoveis::tipoDoGrupo(g, &leu, &erro);
    // Sem o tipo lido, a fração fica à vista: escondida, a ficha a gravaria zerada.
    const bool condominio = !leu || tipo == QLatin1String("condominio");
    m_avisoTipoGrupo->setText(
        QStringLiteral("Não foi possível ler o tipo do prédio / condomínio: ") + erro);
    m_avisoTipoGrupo->setVisible(!leu);
    // Both conditions are needed: the box may still be ticked when the person goes back to
    // "Nenhum". Without a group there is no address to share, so the property's own address must
    // show.
    const bool mesmo = g > 0 && m_mesmoEndereco->isChecked();
    m_mesmoEndereco->setVisible(g > 0);
    m_endereco->setVisible(!mesmo);
    m_rotuloComplemento->setVisible(mesmo);
    m_complemento->setVisible(mesmo);
    m_rotuloFracao->setVisible(condominio);
    m_fracao->setVisible(condominio);
}

void ImovelFicha::atualizarObra()
{
    m_linhaObra->setVisible(m_situacaoObra->currentData().toString() == QLatin1String("em_obra"));
    // The date depends on two things: the box being ticked and the form being unlocked. Testing
    // only the tick would reopen the date on a read-only form.
    m_exclusividadeAte->setEnabled(m_exclusividade->isEnabled() && m_exclusividade->isChecked());
}

// Call it after each change of m_captador, since nothing else here refreshes the label. The
// removal button shows only when there is someone to remove.
void ImovelFicha::atualizarCaptador()
{
    m_captadorRotulo->setText(Pessoas::descricaoNaTela(m_captador, QStringLiteral("(nenhum)")));
    m_semCaptador->setVisible(m_captador != 0);
}

void ImovelFicha::escolherCaptador()
{
    // Calling an empty std::function throws, so escolherPessoa must have a value before the button
    // is used. A result of 0 or less counts as no choice: the current captador stays and
    // alterado() isn't emitted.
    const qint64 id = escolherPessoa(
        this, QStringLiteral("Escolher o captador (o corretor que trouxe o imóvel)"));
    if (id <= 0)
        return;
    m_captador = id;
    atualizarCaptador();
    emit alterado();
}

void ImovelFicha::verNoMapa()
{
    double lat = 0, lon = 0;
    if (!Imoveis::lerCoordenadas(m_mapa->text(), lat, lon)) {
        Caixas::informar(this, QStringLiteral("Mapa"),
            QStringLiteral("Cole a posição no formato \"-27.217210, -52.031083\" (latitude, "
                           "longitude), como o Google Maps copia."));
        return;
    }
    // arg() formats numbers with a decimal point whatever the system language, so the comma is
    // left to separate latitude from longitude. The 'f' format avoids exponents, and seven places
    // give about one centimetre: -27.21721 becomes -27.2172100. arg() applies only to the literal,
    // so a "%" in the configured address is left alone.
    QDesktopServices::openUrl(QUrl(
        enderecoDoMapa() + QStringLiteral("?q=%1,%2").arg(lat, 0, 'f', 7).arg(lon, 0, 'f', 7)));
}

// Text fields become read-only instead of disabled, so their content can still be selected and
// copied; the other inputs have no such need or mode and are disabled. m_verMapa and m_editarLista
// are not touched here.
void ImovelFicha::definirSomenteLeitura(bool somenteLeitura)
{
    const bool livre = !somenteLeitura;
    for (QLineEdit* l :
        {m_identificacao, m_complemento, m_matricula, m_inscricao, m_entrega, m_mapa})
        l->setReadOnly(somenteLeitura);
    m_observacoes->setReadOnly(somenteLeitura);
    m_endereco->setSomenteLeitura(somenteLeitura);
    const QList<QWidget*> campos
        = {m_tipo, m_grupo, m_mesmoEndereco, m_area, m_quartos, m_suites, m_banheiros, m_salas,
            m_vagas, m_fracao, m_areaTotal, m_areaTerreno, m_frente, m_obraPct, m_comissao,
            m_mobiliado, m_situacaoObra, m_exclusividade, m_escolherCaptador, m_semCaptador};
    for (QWidget* w : campos)
        w->setEnabled(livre);
    for (QCheckBox* c : std::as_const(m_aceita))
        c->setEnabled(livre);
    for (QCheckBox* c : std::as_const(m_caixasCaracteristicas))
        c->setEnabled(livre);
    m_donos->definirSomenteLeitura(somenteLeitura);
    // Must come after the loop that enables or disables m_exclusividade, because it reads that
    // state. m_exclusividadeAte is missing from the list above for this reason: unlocking the form
    // must not open the date while the box is unticked.
    atualizarObra();
}
