// A ficha do grupo (prédio, condomínio, loteamento): abas e trava.
#include "ImoveisView.h"

#include "CampoValor.h"
#include "EnderecoWidget.h"
#include "Loteamentos.h"
#include "NfseConfig.h"
#include "NfseView.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds a two-decimal percentage box that accepts 0 up to maximo. QDoubleSpinBox pulls values
// into that range, so a stored 25 put into the fine box, whose maximum is 20, would show as 20. No
// initial value is set here: carregarGrupo or novoGrupo fills it in.
QDoubleSpinBox* percentual(double maximo, const QString& sufixo, int largura, const QString& dica)
{
    auto* s = new QDoubleSpinBox;
    s->setRange(0, maximo);
    s->setDecimals(2);
    s->setSuffix(sufixo);
    s->setMaximumWidth(largura);
    s->setToolTip(dica);
    return s;
}

// Rich text is forced rather than detected, so whatever goes into these labels is read as HTML.
// That is why atualizarResumoGrupo escapes the certificate name, the municipality code and the
// series before joining them to its own tags.
QLabel* rotuloRico()
{
    auto* l = new QLabel;
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

} // namespace

// Builds the whole group page once, with the five tabs for the three group types. Nothing is
// loaded or connected here: conectarFichaGrupo wires the widgets, carregarGrupo and novoGrupo fill
// them, aplicarTipoGrupo hides what the chosen type does not use and definirSomenteLeituraGrupo
// locks them. All of those dereference the pointers set by the montarAba methods, so this has to
// run first.
QWidget* ImoveisView::montarFichaGrupo()
{
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    m_abasGrupo = new QTabWidget;
    m_abasGrupo->setObjectName(QStringLiteral("abasGrupo"));
    // The order of these addTab calls must match the Aba enum in ImoveisViewGrupo.cpp, because
    // aplicarTipoGrupo shows and hides tabs by index. A tab inserted in the middle needs the enum
    // renumbered too.
    m_abasGrupo->addTab(montarAbaDados(), QStringLiteral("Dados"));
    m_abasGrupo->addTab(montarAbaCobranca(), QStringLiteral("Cobrança das cotas"));
    m_abasGrupo->addTab(montarAbaRecebimento(), QStringLiteral("Recebimento"));
    m_abasGrupo->addTab(montarAbaNota(), QStringLiteral("Nota fiscal"));
    m_abasGrupo->addTab(montarAbaLotes(), QStringLiteral("Lotes"));
    v->addWidget(m_abasGrupo);
    return pagina;
}

QWidget* ImoveisView::montarAbaDados()
{
    auto* aba = new QWidget;
    auto* v = new QVBoxLayout(aba);
    v->setContentsMargins(6, 6, 6, 6);
    m_formDados = new QFormLayout;
    m_formDados->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_tipoGrupo = new QComboBox;
    m_tipoGrupo->setObjectName(QStringLiteral("tipoGrupo"));
    // The second argument is the code that gets stored and compared ("predio", "condominio",
    // "loteamento"); the visible text can change freely, the code cannot. Prédio comes first on
    // purpose of the logic too: index 0 is the type of a new group and the fallback when a stored
    // type is not found.
    m_tipoGrupo->addItem(
        QStringLiteral("Prédio (só para agrupar os imóveis)"), QStringLiteral("predio"));
    m_tipoGrupo->addItem(
        QStringLiteral("Condomínio (com CNPJ, síndico e cotas)"), QStringLiteral("condominio"));
    m_tipoGrupo->addItem(
        QStringLiteral("Loteamento (lotes à venda, com a planta)"), QStringLiteral("loteamento"));
    m_formDados->addRow(QStringLiteral("Tipo:"), m_tipoGrupo);

    m_nomeGrupo = new QLineEdit;
    m_nomeGrupo->setObjectName(QStringLiteral("nomeGrupo"));
    m_nomeGrupo->setPlaceholderText(
        QStringLiteral("ex.: Edifício Aurora, Condomínio Residencial Solar, Loteamento Pirâmides"));
    m_formDados->addRow(QStringLiteral("Nome:"), m_nomeGrupo);

    m_matriculaGrupo = new QLineEdit;
    m_matriculaGrupo->setObjectName(QStringLiteral("matriculaGrupo"));
    m_matriculaGrupo->setMaximumWidth(200);
    m_matriculaGrupo->setToolTip(
        QStringLiteral("A matrícula do loteamento no registro de imóveis"));
    m_formDados->addRow(QStringLiteral("Matrícula:"), m_matriculaGrupo);

    m_cnpj = new QLineEdit;
    m_cnpj->setObjectName(QStringLiteral("cnpjGrupo"));
    m_cnpj->setMaximumWidth(200);
    m_formDados->addRow(QStringLiteral("CNPJ:"), m_cnpj);

    // The label and both buttons sit in one container widget, since setRowVisible finds a form row
    // by its field. aplicarTipoGrupo passes m_linhaSindico to hide the whole row for types without
    // a síndico.
    m_linhaSindico = new QWidget;
    auto* sindico = new QHBoxLayout(m_linhaSindico);
    sindico->setContentsMargins(0, 0, 0, 0);
    m_sindicoRotulo = new QLabel(QStringLiteral("(nenhum)"));
    m_escolherSindico = new QPushButton(QStringLiteral("Escolher..."));
    m_escolherSindico->setObjectName(QStringLiteral("escolherSindico"));
    m_tirarSindico = new QPushButton(QStringLiteral("Tirar"));
    sindico->addWidget(m_sindicoRotulo, 1);
    sindico->addWidget(m_escolherSindico);
    sindico->addWidget(m_tirarSindico);
    m_formDados->addRow(QStringLiteral("Síndico:"), m_linhaSindico);

    m_enderecoGrupo = new EnderecoWidget(true, aba);
    m_enderecoGrupo->setObjectName(QStringLiteral("enderecoGrupo"));
    // Added without a label, so the address block takes both columns of the form.
    m_formDados->addRow(m_enderecoGrupo);

    m_observacoesGrupo = new QPlainTextEdit;
    m_observacoesGrupo->setMaximumHeight(80);
    m_formDados->addRow(QStringLiteral("Observações:"), m_observacoesGrupo);
    v->addLayout(m_formDados);

    // Initial text only: aplicarTipoGrupo replaces it with the wording for a unit, a lot or a
    // property as soon as a group is loaded or started.
    m_botaoUnidade
        = new QPushButton(QStringLiteral("Cadastrar um imóvel neste prédio / condomínio"));
    m_botaoUnidade->setObjectName(QStringLiteral("botaoUnidade"));
    v->addWidget(m_botaoUnidade, 0, Qt::AlignLeft);
    v->addStretch();
    return aba;
}

QWidget* ImoveisView::montarAbaCobranca()
{
    auto* aba = new QWidget;
    m_formCobranca = new QFormLayout(aba);
    m_modoCobranca = new QComboBox;
    m_modoCobranca->setObjectName(QStringLiteral("modoCobranca"));
    // carregarGrupo selects by position here (0 fixed, 1 rateio) and in the division combo below
    // (0 fração ideal, 1 equal parts), while saving uses the item data. Reordering the items would
    // make a loaded group show the wrong mode.
    m_modoCobranca->addItem(QStringLiteral("Cota fixa"), QStringLiteral("fixa"));
    m_modoCobranca->addItem(
        QStringLiteral("Rateio das despesas do mês anterior"), QStringLiteral("rateio"));
    m_formCobranca->addRow(QStringLiteral("Como cobrar:"), m_modoCobranca);

    m_divisao = new QComboBox;
    m_divisao->addItem(QStringLiteral("pela fração ideal"), QStringLiteral("fracao"));
    m_divisao->addItem(QStringLiteral("em partes iguais"), QStringLiteral("igual"));
    m_formCobranca->addRow(QStringLiteral("Dividir:"), m_divisao);

    m_cotaPadrao = new CampoValor;
    m_cotaPadrao->setObjectName(QStringLiteral("cotaPadrao"));
    m_cotaPadrao->setToolTip(QStringLiteral(
        "O valor de cada unidade. Uma unidade com valor diferente: em Condomínio → Cotas, clique "
        "na \"Cota do mês\" dela."));
    m_formCobranca->addRow(QStringLiteral("Cota padrão:"), m_cotaPadrao);

    m_fundo = percentual(100, QStringLiteral(" %"), 120,
        QStringLiteral(
            "O fundo de reserva sai SEPARADO na cobrança (\"Fundo de reserva\"), sobre o "
            "valor da cota. 0 = sem fundo de reserva."));
    m_formCobranca->addRow(QStringLiteral("Fundo de reserva:"), m_fundo);

    // The box goes up to 20% although the tooltip quotes a 2% limit. The limit is not enforced
    // while typing; salvarGrupo asks for confirmation when Imoveis::multaPassaDoLimite says the
    // fine exceeds it.
    m_multa = percentual(20, QStringLiteral(" % de multa"), 160,
        QStringLiteral("Cota paga depois do vencimento. O Código Civil (art. 1.336, § 1º) limita a "
                       "multa a 2%."));
    m_multa->setObjectName(QStringLiteral("multa"));
    m_juros = percentual(10, QStringLiteral(" % de juros ao mês"), 200,
        QStringLiteral("Os juros da convenção do condomínio (se ela não disser, 1% ao mês), "
                       "contados por dia de atraso"));
    auto* atraso = new QHBoxLayout;
    atraso->addWidget(m_multa);
    atraso->addWidget(m_juros);
    atraso->addStretch();
    m_formCobranca->addRow(QStringLiteral("Em atraso:"), atraso);

    m_vencimento = new QSpinBox;
    m_vencimento->setObjectName(QStringLiteral("vencimento"));
    // Stopping at 28 keeps the due day valid in every month, February included.
    m_vencimento->setRange(1, 28);
    m_vencimento->setPrefix(QStringLiteral("dia "));
    m_vencimento->setMaximumWidth(100);
    m_vencimento->setToolTip(QStringLiteral("Dia do mês em que vencem as cotas de condomínio"));
    m_formCobranca->addRow(QStringLiteral("Vencimento:"), m_vencimento);

    // Starts empty; atualizarResumoGrupo writes the explanation of the chosen billing mode, and
    // adds the reserve fund sentence when its percentage is above zero.
    m_resumoCobranca = rotuloRico();
    m_resumoCobranca->setObjectName(QStringLiteral("resumoCobranca"));
    m_resumoCobranca->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_formCobranca->addRow(m_resumoCobranca);
    return aba;
}

// This tab holds no editable field: it shows the default account and opens the accounts dialog.
// atualizarRecebimento supplies the text and enables the button only when the group already has an
// id, because accounts are looked up by it.
QWidget* ImoveisView::montarAbaRecebimento()
{
    auto* aba = new QWidget;
    auto* form = new QFormLayout(aba);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    m_recebeEm = new QLabel;
    m_recebeEm->setWordWrap(true);
    m_contas = new QPushButton(QStringLiteral("Contas de recebimento..."));
    m_contas->setToolTip(QStringLiteral(
        "As contas onde o condomínio recebe as cotas (PIX simples, caixa ou, depois, PIX com baixa "
        "automática). A padrão vai no PIX das cobranças."));
    linha->addWidget(m_recebeEm, 1);
    linha->addWidget(m_contas);
    form->addRow(QStringLiteral("Recebe em:"), linha);
    return aba;
}

// Shows a summary of the invoice settings, with buttons that act on the NfseView returned by
// nfseDoGrupo. These settings are not part of valoresDoGrupo, so saving the form does not carry
// them.
QWidget* ImoveisView::montarAbaNota()
{
    auto* aba = new QWidget;
    auto* v = new QVBoxLayout(aba);
    m_resumoNota = rotuloRico();
    m_resumoNota->setObjectName(QStringLiteral("resumoNota"));
    v->addWidget(m_resumoNota);
    auto* linha = new QHBoxLayout;
    m_configurarNota = new QPushButton(QStringLiteral("Configurar a nota..."));
    m_configurarNota->setToolTip(QStringLiteral(
        "Certificado do condomínio, ambiente (teste ou produção), município, série e número"));
    m_testarCertificado = new QPushButton(QStringLiteral("Testar o certificado"));
    m_testarCertificado->setToolTip(
        QStringLiteral("Abre o certificado (pede a senha) e confere a conexão com a Sefin"));
    linha->addWidget(m_configurarNota);
    linha->addWidget(m_testarCertificado);
    linha->addStretch();
    v->addLayout(linha);
    v->addStretch();
    return aba;
}

// The tooltips set here are starting values. atualizarBotoesLotes swaps them for the reason a
// button is disabled, and sets the normal text again when the form is unlocked, so a change of
// wording has to be made in both places.
QWidget* ImoveisView::montarAbaLotes()
{
    auto* aba = new QWidget;
    auto* v = new QVBoxLayout(aba);
    m_resumoLotes = rotuloRico();
    m_resumoLotes->setObjectName(QStringLiteral("resumoLotes"));
    v->addWidget(m_resumoLotes);

    auto* linha = new QHBoxLayout;
    m_plantaLotes = new QPushButton(QStringLiteral("Planta e lotes..."));
    m_plantaLotes->setToolTip(QStringLiteral(
        "A planta do loteamento com um marcador em cada lote, na cor da situação; pôr a planta, "
        "marcar os lotes e abrir a ficha de cada um"));
    m_importarLotes = new QPushButton(QStringLiteral("Importar lotes..."));
    m_importarLotes->setToolTip(
        QStringLiteral("Cadastra os lotes de uma planilha (CSV): quadra; "
                       "lote; área; declividade [; frente; fundos; valor]"));
    m_importarDesenho
        = new QPushButton(QStringLiteral("Importar o desenho dos lotes (DWG ou DXF)..."));
    m_importarDesenho->setToolTip(QStringLiteral(
        "O desenho do topógrafo, em DWG ou DXF: cada lote pintado inteiro na planta, e a "
        "localização (latitude e longitude) de cada lote"));
    m_limparDesenho = new QPushButton(QStringLiteral("Limpar o desenho..."));
    m_limparDesenho->setToolTip(QStringLiteral(
        "Apaga o desenho importado (os contornos dos lotes e o fundo) e, se quiser, os lotes sem "
        "venda, para importar de novo do zero"));
    // No tooltip here: atualizarBotoesLotes gives this button one in both its locked and unlocked
    // paths.
    m_limparTudo = new QPushButton(QStringLiteral("Limpar tudo..."));
    for (QPushButton* b :
        {m_plantaLotes, m_importarLotes, m_importarDesenho, m_limparDesenho, m_limparTudo})
        linha->addWidget(b);
    linha->addStretch();
    v->addLayout(linha);

    m_ajudaLotes = rotuloRico();
    m_ajudaLotes->setStyleSheet(QStringLiteral("color: gray;"));
    v->addWidget(m_ajudaLotes);
    v->addStretch();
    return aba;
}

// Call once, after montarFichaGrupo: the widgets must exist, and a second call would connect
// everything twice, opening each dialog two times per click. Most field changes only lead to
// atualizarBotoes; the two combos that alter the layout also run aplicarTipoGrupo.
void ImoveisView::conectarFichaGrupo()
{
    auto botoes = [this] { atualizarBotoes(); };
    // The rows and tabs are rearranged before the buttons are refreshed. Loading code silences
    // this combo with SemSinais and then calls aplicarTipoGrupo itself, once the other fields are
    // filled.
    connect(m_tipoGrupo, &QComboBox::currentIndexChanged, this, [this] {
        aplicarTipoGrupo();
        atualizarBotoes();
    });
    connect(m_modoCobranca, &QComboBox::currentIndexChanged, this, [this] {
        aplicarTipoGrupo();
        atualizarBotoes();
    });
    for (QLineEdit* l : {m_nomeGrupo, m_cnpj, m_matriculaGrupo})
        connect(l, &QLineEdit::textChanged, this, botoes);
    // textEdited fires for typing but not for setText, so the mask can rewrite the field without
    // calling itself again. The textChanged connection above still sees both kinds of change.
    connect(m_cnpj, &QLineEdit::textEdited, this, &ImoveisView::mascararCnpj);
    connect(m_vencimento, &QSpinBox::valueChanged, this, botoes);
    connect(m_enderecoGrupo, &EnderecoWidget::mudou, this, botoes);
    connect(m_observacoesGrupo, &QPlainTextEdit::textChanged, this, botoes);
    connect(m_divisao, &QComboBox::currentIndexChanged, this, botoes);
    connect(m_cotaPadrao, &CampoValor::valueChanged, this, botoes);
    for (QDoubleSpinBox* s : {m_fundo, m_multa, m_juros})
        connect(s, &QDoubleSpinBox::valueChanged, this, botoes);
    connect(m_escolherSindico, &QPushButton::clicked, this, &ImoveisView::escolherSindico);
    // m_sindico is a plain number with no signal of its own, so the label and the buttons have to
    // be updated by hand. Zero means no síndico, and nothing reaches the database until the group
    // is saved.
    connect(m_tirarSindico, &QPushButton::clicked, this, [this] {
        m_sindico = 0;
        m_sindicoRotulo->setText(QStringLiteral("(nenhum)"));
        atualizarBotoes();
    });
    connect(m_botaoUnidade, &QPushButton::clicked, this, &ImoveisView::acaoDaUnidade);
    connect(m_contas, &QPushButton::clicked, this, &ImoveisView::abrirContasRecebimento);
    // nfseDoGrupo returns null when there is no saved group or it cannot be selected, and then
    // nothing opens. After configuring, the summary is rebuilt because it reads the stored
    // settings.
    connect(m_configurarNota, &QPushButton::clicked, this, [this] {
        if (NfseView* nfse = nfseDoGrupo()) {
            Nfse::configurar(nfse);
            atualizarResumoGrupo();
        }
    });
    connect(m_testarCertificado, &QPushButton::clicked, this, [this] {
        if (NfseView* nfse = nfseDoGrupo())
            Nfse::testarCertificado(nfse);
    });
    connect(m_plantaLotes, &QPushButton::clicked, this, &ImoveisView::abrirPlanta);
    // The four lot operations share the signature bool(QWidget*, int), so acaoDeLotes can check
    // the group, run them and refresh the form in one place.
    connect(m_importarLotes, &QPushButton::clicked, this,
        [this] { acaoDeLotes(Loteamentos::importarPlanilha); });
    connect(m_importarDesenho, &QPushButton::clicked, this,
        [this] { acaoDeLotes(Loteamentos::importarDesenho); });
    connect(m_limparDesenho, &QPushButton::clicked, this,
        [this] { acaoDeLotes(Loteamentos::limparDesenho); });
    connect(m_limparTudo, &QPushButton::clicked, this,
        [this] { acaoDeLotes(Loteamentos::limparTudo); });
}

void ImoveisView::mascararCnpj()
{
    // The text is written back only if masking changed it, which avoids a needless setText and the
    // textChanged it would cause.
    const QString novo = Imoveis::cnpjMascarado(m_cnpj->text());
    if (novo != m_cnpj->text())
        m_cnpj->setText(novo);
}

// Text fields become read-only instead of disabled, so their content can still be selected and
// copied. The combos, number boxes and síndico buttons are disabled outright.
void ImoveisView::definirSomenteLeituraGrupo(bool somenteLeitura)
{
    const bool livre = !somenteLeitura;
    for (QLineEdit* l : {m_nomeGrupo, m_cnpj, m_matriculaGrupo})
        l->setReadOnly(somenteLeitura);
    m_enderecoGrupo->setSomenteLeitura(somenteLeitura);
    m_observacoesGrupo->setReadOnly(somenteLeitura);
    const QList<QWidget*> campos = {m_tipoGrupo, m_vencimento, m_modoCobranca, m_divisao,
        m_cotaPadrao, m_fundo, m_multa, m_juros, m_escolherSindico, m_tirarSindico};
    for (QWidget* w : campos)
        w->setEnabled(livre);
    // These buttons work on the stored group, so the rule is the reverse of the fields: they are
    // enabled only while the form is locked and the group has an id. During editing, or for a new
    // group with id 0, they stay off.
    const bool grupoSalvo = somenteLeitura && m_tipoRegistro == Grupo && m_id > 0;
    for (QPushButton* b : {m_configurarNota, m_testarCertificado, m_botaoUnidade})
        b->setEnabled(grupoSalvo);
    // The lot buttons follow their own rules, which depend on the lots and drawing already stored,
    // so they are left to atualizarBotoesLotes.
    atualizarBotoesLotes(somenteLeitura);
}
