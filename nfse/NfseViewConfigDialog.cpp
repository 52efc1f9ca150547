/*
 * Builds, checks and reads back the form in which one issuer's NFS-e settings are edited, and runs
 * that edit from the NFS-e screen. The screen loads the settings for the current key and hands
 * them to the dialog, which keeps a copy, creates the widgets for every kind of issuer and hides
 * the rows that do not apply. Accepting runs the digit checks; after that the screen confirms a
 * move to production, reads the stored settings again, has the dialog merge its fields into a
 * record and writes it. The key decides which rows show and which fields are checked and stored,
 * so those conditions must change together.
 */
#include "NfseViewConfigDialog.h"

#include "Caixas.h"
#include "Cep.h"
#include "NfseEmissores.h"
#include "NfseView.h"
#include "Texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Entradas = QList<QPair<const char*, const char*>>;

// Pairs a visible text with the code kept as item data. Callers read the choice back through
// currentData(), so a label can be reworded without touching saved settings, while changing a code
// changes what is stored.
QComboBox* combo(QWidget* pai, const Entradas& entradas, const QString& valor)
{
    auto* c = new QComboBox(pai);
    for (const auto& [texto, dado] : entradas)
        c->addItem(QString::fromUtf8(texto), QString::fromUtf8(dado));
    // findData() gives -1 for a value that is not in the list, and qMax turns it into 0. An empty
    // or unknown stored value therefore shows the first entry, and saving writes that entry's
    // code, so the order of the entries sets the default.
    c->setCurrentIndex(qMax(0, c->findData(valor)));
    return c;
}

// An empty mask leaves free text and a width of 0 leaves the width to the layout. With a mask, the
// stored value is fitted to it, so characters beyond the mask's length are cut.
QLineEdit* campo(QWidget* pai, const QString& texto, const QString& mascara, int largura)
{
    auto* e = new QLineEdit(pai);
    if (!mascara.isEmpty())
        e->setInputMask(mascara);
    e->setText(texto);
    if (largura > 0)
        e->setMaximumWidth(largura);
    return e;
}

// Os campos lado a lado numa linha do formulário, com um esticador no fim.
QWidget* lado(QWidget* pai, const QList<QWidget*>& widgets, bool esticar = true)
{
    auto* w = new QWidget(pai);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // Adding a widget to this layout moves it from the dialog to the new container, which then
    // shows, hides and deletes it. The members of the dialog that point to it stay valid.
    for (QWidget* x : widgets)
        h->addWidget(x);
    if (esticar)
        h->addStretch();
    return w;
}

// Counts digits rather than characters because a mask's fixed points are part of text(): an empty
// "9.9999.99.99" field reads "...", which counts as 0, and "1.1001.11.00" counts as 9.
qsizetype nDigitos(const QLineEdit* e)
{
    return Texto::soDigitos(e->text()).size();
}

// Brings a typed percentage to the stored form with a decimal point: " 2,50 " becomes "2.50".
QString comPonto(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

} // namespace

// Keeps a copy of the loaded settings. That copy fills the fields, supplies what the form does not
// edit when the record is built, and is the reference for telling whether a counter was touched.
NfseViewConfigDialog::NfseViewConfigDialog(
    const Nfse::Config& config, const QString& emissor, const QString& deQuem, QWidget* parent)
    : QDialog(parent)
    , m_config(config)
    , m_deQuem(deQuem)
{
    setObjectName(QStringLiteral("dialogoConfigurar"));
    setWindowTitle(QStringLiteral("Configurar a nota - ") + emissor);
    // Owned by the dialog, so it goes away with it; the search callback must not count on the
    // dialog still being there.
    m_rede = new QNetworkAccessManager(this);
    const Nfse::TipoChave tipo = Nfse::tipoDaChave(config.chave);
    Quem q;
    q.dono = tipo == Nfse::TipoChave::Aluguel;
    q.condominio = tipo == Nfse::TipoChave::Condominio;
    // The office is whatever is neither owner nor condominium, so for the intermediation key both
    // escritorio and intermediacao are true. Code that treats the two notes differently has to
    // test intermediacao first.
    q.escritorio = !q.dono && !q.condominio;
    q.intermediacao = tipo == Nfse::TipoChave::Intermediacao;

    auto* layout = new QVBoxLayout(this);
    // Keeps the window from being smaller than its content needs, also after the regime choice
    // brings two more rows into view.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* explicacao = new QLabel(explicacaoDoEmissor(q), this);
    explicacao->setObjectName(QStringLiteral("explicacao"));
    explicacao->setWordWrap(true);
    // A word-wrapped label can shrink to a narrow, tall column; this width keeps the explanation
    // readable and sets a floor for the dialog.
    explicacao->setMinimumWidth(520);
    layout->addWidget(explicacao);

    m_form = new QFormLayout;
    layout->addLayout(m_form);
    // The four builders add their rows in screen order. The visibility step comes last because it
    // uses widgets they create. Since the widgets exist for every issuer, checking and saving can
    // read them without null tests.
    montarEmissor(q);
    montarRegime();
    montarCodigos(q);
    montarIbsCbsDoCondominio();
    mostrarLinhasDoEmissor(q);

    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // Connected to the overridden accept(), so the button goes through the checks before the
    // dialog can close as accepted.
    connect(botoes, &QDialogButtonBox::accepted, this, &NfseViewConfigDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &NfseViewConfigDialog::reject);
    layout->addWidget(botoes);
}

// The order of the tests matters: the intermediation note also has escritorio set, and would get
// the administration fee text if that test came first. With no flag matched, the condominium text
// remains.
QString NfseViewConfigDialog::explicacaoDoEmissor(const Quem& q)
{
    if (q.dono)
        return QStringLiteral(
            "A NFS-e do aluguel em nome do proprietário pessoa jurídica (o prestador, com o "
            "certificado A1 DELE; o CNPJ é o do cadastro em Pessoas), para o inquilino. A "
            "numeração é só dele. Os códigos (iguais para todos os proprietários) vêm da "
            "contabilidade: 99.03.01, sem ISS, IBS/CBS com redução de 70%.");
    if (q.intermediacao)
        return QStringLiteral(
            "A NFS-e da imobiliária pela taxa de INTERMEDIAÇÃO. Os códigos (tributação, NBS e "
            "IBS/CBS) são só desta nota: confira com a sua contabilidade. O certificado, o "
            "município, o regime, o ISS e a numeração são os MESMOS da nota da taxa de "
            "administração: mudar aqui muda lá também.");
    if (q.escritorio)
        return QStringLiteral(
            "Os dados da NFS-e da imobiliária (a taxa de administração, código 17.12.01, com "
            "ISS). O CNPJ/CPF é o da Imobiliária (em Configurações). Confira o regime tributário e "
            "a alíquota do "
            "ISS com a contabilidade antes da primeira nota de produção.");
    return QStringLiteral(
        "Os dados da NFS-e deste condomínio. Os códigos de tributação vêm prontos para "
        "condomínio (operações condominiais); confira com a contabilidade antes da primeira "
        "nota de produção.");
}

// Any stored environment other than "1" is shown as "2", so an empty or odd value opens as test
// and never as production.
void NfseViewConfigDialog::montarEmissor(const Quem& q)
{
    const Nfse::Config& config = m_config;
    const QString& deQuem = m_deQuem;
    // 1. Ambiente
    m_ambiente = combo(this,
        {{"Teste (produção restrita): as notas não valem", "2"},
            {"Produção: as notas valem de verdade", "1"}},
        config.ambiente == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2"));
    m_ambiente->setObjectName(QStringLiteral("ambiente"));
    m_form->addRow(QStringLiteral("Ambiente:"), m_ambiente);

    // 2. Certificado
    m_certificado = campo(this, config.certificadoArquivo, QString(), 0);
    m_certificado->setObjectName(QStringLiteral("certificado"));
    // The path changes through the file picker and is not typed; read-only still lets the person
    // select and copy it.
    m_certificado->setReadOnly(true);
    m_certificado->setPlaceholderText(QStringLiteral("o arquivo .pfx do certificado A1 ") + deQuem);
    auto* escolher = new QPushButton(QStringLiteral("Escolher..."), this);
    connect(escolher, &QPushButton::clicked, this, &NfseViewConfigDialog::escolherCertificado);
    // No stretch at the end, so the path field takes the spare width instead of sharing it with
    // empty space.
    m_form->addRow(QStringLiteral("Certificado A1:"), lado(this, {m_certificado, escolher}, false));

    // 3. Município
    m_municipio = campo(this, config.codMunicipio, QStringLiteral("9999999;_"), 110);
    m_municipio->setObjectName(QStringLiteral("municipio"));
    auto* buscar = new QPushButton(q.dono ? QStringLiteral("Buscar pelo CEP do proprietário")
            : q.escritorio                ? QStringLiteral("Buscar pelo CEP da Imobiliária")
                                          : QStringLiteral("Buscar pelo CEP do condomínio"),
        this);
    buscar->setObjectName(QStringLiteral("buscarMunicipio"));
    m_resultadoBusca = new QLabel(this);
    // The label receives text from outside the program, such as the city name of the search reply.
    // Plain text format keeps QLabel from guessing that it is HTML.
    m_resultadoBusca->setTextFormat(Qt::PlainText);
    m_resultadoBusca->setObjectName(QStringLiteral("resultadoBusca"));
    connect(buscar, &QPushButton::clicked, this, &NfseViewConfigDialog::buscarMunicipio);
    {
        QWidget* w = lado(this, {m_municipio, buscar}, false);
        // lado() has just given this container a QHBoxLayout, so the cast holds. Stretch 1 gives
        // the result label the room left by the code and the button.
        qobject_cast<QHBoxLayout*>(w->layout())->addWidget(m_resultadoBusca, 1);
        m_form->addRow(QStringLiteral("Município (IBGE):"), w);
    }

    // 4 a 6. Série e números
    m_serie = campo(this, config.serie, QStringLiteral("99999;"), 80);
    m_serie->setObjectName(QStringLiteral("serie"));
    m_form->addRow(QStringLiteral("Série da DPS:"), m_serie);
    m_proximoTeste = new QSpinBox(this);
    m_proximoTeste->setObjectName(QStringLiteral("proximoTeste"));
    m_proximoTeste->setRange(1, 999999999);
    // Clamped as a 64-bit number before the cast to int, so a large counter cannot wrap:
    // 5000000000 shows as 999999999 and 0 shows as 1. A value altered by the clamp differs from
    // the loaded one, so registro() treats it as edited.
    m_proximoTeste->setValue(int(std::clamp<qint64>(config.proximoTeste, 1, 999999999)));
    m_form->addRow(QStringLiteral("Próximo número (teste):"), m_proximoTeste);
    m_proximoProducao = new QSpinBox(this);
    m_proximoProducao->setObjectName(QStringLiteral("proximoProducao"));
    m_proximoProducao->setRange(1, 999999999);
    // Same limits as the test counter, but a separate sequence: changing the environment does not
    // move either number.
    m_proximoProducao->setValue(int(std::clamp<qint64>(config.proximoProducao, 1, 999999999)));
    m_proximoProducao->setToolTip(
        QStringLiteral("Se %1 já emitiu notas por outro sistema, comece depois do último número "
                       "usado")
            .arg(q.dono            ? QStringLiteral("o proprietário")
                    : q.escritorio ? QStringLiteral("a imobiliária")
                                   : QStringLiteral("o condomínio")));
    m_form->addRow(QStringLiteral("Próximo número (produção):"), m_proximoProducao);

    // 7. Inscrição municipal
    m_inscricao = campo(this, config.inscricaoMunicipal, QString(), 180);
    m_inscricao->setObjectName(QStringLiteral("inscricao"));
    m_inscricao->setToolTip(q.dono ? QStringLiteral("A inscrição municipal do proprietário (se a "
                                                    "prefeitura deu uma)")
                                   : QStringLiteral("A inscrição municipal da imobiliária (se a "
                                                    "prefeitura deu uma)"));
    m_form->addRow(QStringLiteral("Inscrição municipal:"), m_inscricao);
}

// Fills these rows for a condominium too, although they are hidden there and registro() does not
// store them for a positive key. The code "3" in the regime list is the one
// mostrarLinhasDoRegime() looks for, so the two must stay in step.
void NfseViewConfigDialog::montarRegime()
{
    const Nfse::Config& config = m_config;
    // 8 a 11. Regime
    m_regime = combo(this,
        {{"Não optante pelo Simples Nacional", "1"}, {"MEI", "2"},
            {"Simples Nacional (ME/EPP)", "3"}},
        config.opSimpNac);
    m_regime->setObjectName(QStringLiteral("regime"));
    m_form->addRow(QStringLiteral("Regime:"), m_regime);
    m_apuracao = combo(this,
        {{"Tudo pelo Simples (inclusive o ISS)", "1"},
            {"Federais pelo Simples; ISS fora (pela prefeitura)", "2"},
            {"Federais e ISS fora do Simples", "3"}},
        config.regApTribSN);
    m_apuracao->setObjectName(QStringLiteral("apuracao"));
    m_form->addRow(QStringLiteral("Apuração no Simples:"), m_apuracao);
    // Shown through percentualNaTela(); on saving, comPonto() puts the decimal point back, so a
    // comma may be typed here and in the ISS rate.
    m_tributosSimples = campo(this, Nfse::percentualNaTela(config.pTotTribSN), QString(), 80);
    m_tributosSimples->setObjectName(QStringLiteral("tributosSimples"));
    m_tributosSimples->setPlaceholderText(QStringLiteral("6,00"));
    m_tributosSimples->setToolTip(QStringLiteral(
        "O percentual aproximado dos tributos do Simples (a contabilidade informa)"));
    m_form->addRow(QStringLiteral("Tributos do Simples (%):"), m_tributosSimples);
    m_regimeEspecial = combo(this,
        {{"Nenhum", "0"}, {"Ato cooperado", "1"}, {"Estimativa", "2"},
            {"Microempresa municipal", "3"}, {"Notário ou registrador", "4"},
            {"Profissional autônomo", "5"}, {"Sociedade de profissionais", "6"}},
        config.regEspTrib);
    m_regimeEspecial->setObjectName(QStringLiteral("regimeEspecial"));
    m_form->addRow(QStringLiteral("Regime especial:"), m_regimeEspecial);

    // 12 a 14. ISS
    m_iss = combo(this,
        {{"Não incidência (o aluguel não tem ISS)", "4"}, {"Operação tributável", "1"},
            {"Imunidade", "2"}},
        config.tribIssqn);
    m_iss->setObjectName(QStringLiteral("iss"));
    m_form->addRow(QStringLiteral("ISS:"), m_iss);
    m_pisCofins = new QCheckBox(QStringLiteral("Informar o PIS/COFINS na nota (CST 00)"), this);
    m_pisCofins->setObjectName(QStringLiteral("pisCofins"));
    // This box and the ISS list above are visible for the owner and stored for keys below -10;
    // other issuers keep the loaded values.
    m_pisCofins->setChecked(config.pisCofins);
    m_pisCofins->setToolTip(QStringLiteral("Normalmente desmarcado: o proprietário apura o "
                                           "PIS/COFINS dele. Marque só se a Sefin ou a "
                                           "contabilidade pedir."));
    m_form->addRow(m_pisCofins);
    m_aliquota = campo(this, Nfse::percentualNaTela(config.aliquotaIss), QString(), 80);
    m_aliquota->setObjectName(QStringLiteral("aliquota"));
    m_aliquota->setPlaceholderText(QStringLiteral("2,00"));
    m_aliquota->setToolTip(QStringLiteral("A alíquota do ISS da administração de imóveis no "
                                          "município (vazio = não informa)"));
    m_form->addRow(QStringLiteral("Alíquota do ISS (%):"), m_aliquota);
}

// The fields start from the stored settings. The suggested codes appear just in tooltips and in
// the grey note, so changing a suggestion here does not change what is issued.
void NfseViewConfigDialog::montarCodigos(const Quem& q)
{
    const Nfse::Config& config = m_config;
    // 15. Descrição
    m_descricao = new QPlainTextEdit(this);
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setPlainText(config.descricaoModelo);
    m_descricao->setMaximumHeight(70);
    m_descricao->setToolTip(q.dono
            ? QStringLiteral(
                "{competencia} = os meses dos aluguéis pagos (um atrasado entra com o seu mês: "
                "\"03/2026, 04/2026 e 05/2026\"); {imoveis} = os imóveis alugados; "
                "{proprietario} = o nome do inquilino")
            : q.escritorio
            ? QStringLiteral("{competencia} = o mês do recebimento; {imoveis} = os imóveis do "
                             "proprietário; {proprietario} = o nome. Embaixo, sozinhas, vão uma "
                             "linha por aluguel pago (com o mês dele), o repasse ao proprietário e "
                             "o total da nota (a comissão)")
            : QStringLiteral("{competencia} = o mês; {unidade} = a unidade; {condominio} = o nome "
                             "do condomínio"));
    m_form->addRow(QStringLiteral("Descrição da nota:"), m_descricao);

    // 16. Código de tributação
    m_cTribNac = campo(this, config.cTribNac, QStringLiteral("999999;"), 90);
    m_cTribNac->setObjectName(QStringLiteral("cTribNac"));
    auto* nota = new QLabel(this);
    nota->setStyleSheet(QStringLiteral("color: palette(mid);"));
    // Intermediation is tested before the office because both flags are set for it; swapped, it
    // would suggest 171201 instead of 100501.
    if (q.dono) {
        m_cTribNac->setToolTip(
            QStringLiteral("Código de tributação nacional (6 dígitos). "
                           "Sugerido: 990301 = 99.03.01 locação de bem imóvel."));
        nota->setText(QStringLiteral("(padrão 990301 = 99.03.01 locação de bem imóvel; sem ISS)"));
    } else if (q.intermediacao) {
        m_cTribNac->setToolTip(
            QStringLiteral("Código de tributação nacional (6 dígitos). Sugerido: 100501 = "
                           "10.05.01 agenciamento, corretagem ou intermediação de imóveis."));
        nota->setText(QStringLiteral("(padrão 100501 = 10.05.01 intermediação de imóveis)"));
    } else if (q.escritorio) {
        m_cTribNac->setToolTip(
            QStringLiteral("Código de tributação nacional (6 dígitos). Sugerido: 171201 = "
                           "17.12.01 administração de bens e negócios de terceiros."));
        nota->setText(QStringLiteral(
            "(padrão 171201 = 17.12.01 administração de bens de terceiros; com ISS)"));
    } else {
        m_cTribNac->setToolTip(
            QStringLiteral("Código de tributação nacional (6 dígitos). "
                           "Sugerido: 990501 = 99.05.01 operações condominiais."));
        nota->setText(QStringLiteral("(padrão 990501 = 99.05.01 operações condominiais)"));
    }
    {
        QWidget* w = lado(this, {m_cTribNac}, false);
        qobject_cast<QHBoxLayout*>(w->layout())->addWidget(nota, 1);
        m_form->addRow(QStringLiteral("Código de tributação:"), w);
    }

    // 17. NBS
    m_nbsRes = campo(this, config.nbsRes, QStringLiteral("9.9999.99.99;"), 120);
    m_nbsRes->setObjectName(QStringLiteral("nbsRes"));
    m_nbsNres = campo(this, config.nbsNres, QStringLiteral("9.9999.99.99;"), 120);
    m_nbsNres->setObjectName(QStringLiteral("nbsNres"));
    m_nbsNres->setToolTip(q.dono
            ? QStringLiteral("Para o imóvel comercial (sala, loja, barracão, "
                             "prédio). Vazio = usa o residencial.")
            : QStringLiteral("Para o proprietário que só tem imóveis comerciais "
                             "(sala, loja, barracão, prédio). Vazio = usa o "
                             "residencial."));
    // The container is kept in a member because QFormLayout shows and hides a row by the widget
    // placed directly in it. The two fields sit one level deeper and could not be used for that.
    m_linhaNbs
        = lado(this, {m_nbsRes, new QLabel(QStringLiteral("Não residencial:"), this), m_nbsNres});
    m_form->addRow(QStringLiteral("NBS (residencial):"), m_linhaNbs);

    // 18 e 19. IBS/CBS da imobiliária e do proprietário
    m_ibsCbs = new QCheckBox(QStringLiteral("Informar o IBS/CBS (reforma tributária)"), this);
    m_ibsCbs->setObjectName(QStringLiteral("ibsCbs"));
    m_ibsCbs->setChecked(config.ibsCbs);
    m_ibsCbs->setToolTip(QStringLiteral("O grupo do IBS/CBS na nota (CST, classificação, "
                                        "indicador da operação). Se a Sefin recusar por causa "
                                        "dele, desmarque e fale com o suporte."));
    m_form->addRow(m_ibsCbs);
    m_cstIbsCbs = campo(this, config.cstIbsCbs, QStringLiteral("999;"), 60);
    m_cstIbsCbs->setObjectName(QStringLiteral("cstIbsCbs"));
    m_classIbsCbs = campo(this, config.cClassTribIbsCbs, QStringLiteral("999999;"), 90);
    m_classIbsCbs->setObjectName(QStringLiteral("classIbsCbs"));
    m_cIndOp = campo(this, config.cIndOp, QStringLiteral("999999;"), 90);
    m_cIndOp->setObjectName(QStringLiteral("cIndOp"));
    m_cIndOp->setToolTip(q.dono
            ? QStringLiteral("Indicador da operação (cIndOp). Sugerido para o aluguel: 020201.")
            : QStringLiteral(
                "Indicador da operação (cIndOp). Sugerido: 020301 = localidade do imóvel."));
    m_linhaIbs = lado(this,
        {m_cstIbsCbs, new QLabel(QStringLiteral("Classificação:"), this), m_classIbsCbs,
            new QLabel(QStringLiteral("Indicador da operação:"), this), m_cIndOp});
    m_form->addRow(QStringLiteral("IBS/CBS — CST:"), m_linhaIbs);
    // Disabling keeps the typed codes. With the box unchecked conferir() skips them, yet
    // registro() still stores them, so checking it again later finds the same values.
    const auto habilitarIbs = [this](bool ligado) {
        m_cstIbsCbs->setEnabled(ligado);
        m_classIbsCbs->setEnabled(ligado);
        m_cIndOp->setEnabled(ligado);
    };
    // Called once by hand because the box was set before the connection below existed, so its
    // initial state sent nothing here.
    habilitarIbs(m_ibsCbs->isChecked());
    connect(m_ibsCbs, &QCheckBox::toggled, this, habilitarIbs);
}

// These two fields belong to cst and cClassTrib, used for positive keys. The office and the owner
// have their own pair, cstIbsCbs and cClassTribIbsCbs, so the two must not be swapped when saving.
void NfseViewConfigDialog::montarIbsCbsDoCondominio()
{
    const Nfse::Config& config = m_config;
    // 20. IBS/CBS do condomínio
    m_cst = campo(this, config.cst, QStringLiteral("999;"), 60);
    m_cst->setObjectName(QStringLiteral("cst"));
    m_cst->setToolTip(
        QStringLiteral("IBS/CBS: o CST (3 dígitos). Sugerido para o condomínio: 410."));
    m_cClassTrib = campo(this, config.cClassTrib, QStringLiteral("999999;"), 90);
    m_cClassTrib->setObjectName(QStringLiteral("cClassTrib"));
    m_cClassTrib->setToolTip(QStringLiteral(
        "IBS/CBS: a classificação tributária (6 dígitos). Sugerido para o condomínio: 410012."));
    m_linhaCst
        = lado(this, {m_cst, new QLabel(QStringLiteral("Classificação:"), this), m_cClassTrib});
    m_form->addRow(QStringLiteral("IBS/CBS — CST:"), m_linhaCst);
}

// Needs the rows from all the builders in place. A hidden row loses its label as well, but its
// widget keeps its value.
void NfseViewConfigDialog::mostrarLinhasDoEmissor(const Quem& q)
{
    const Nfse::Config& config = m_config;
    // 21. Aviso
    auto* aviso
        = new QLabel(QStringLiteral("⚠️ Confira os códigos, o regime e a alíquota com a "
                                    "sua contabilidade antes de emitir em produção. Em "
                                    "teste (produção restrita), as notas não valem."),
            this);
    aviso->setWordWrap(true);
    m_form->addRow(aviso);

    // As linhas de outros tipos ficam criadas e escondidas.
    m_form->setRowVisible(m_inscricao, !q.condominio);
    m_form->setRowVisible(m_regime, !q.condominio);
    m_form->setRowVisible(m_regimeEspecial, !q.condominio);
    m_form->setRowVisible(m_iss, q.dono);
    m_form->setRowVisible(m_pisCofins, q.dono);
    m_form->setRowVisible(m_aliquota, q.escritorio);
    // Remembers that the rate is on screen, so conferir() does not block the dialog over a field
    // the person cannot see.
    m_comAliquota = q.escritorio && config.chave <= 0;
    // The intermediation note hides the description, yet registro() still reads it, so the loaded
    // text goes back apart from trimmed ends.
    m_form->setRowVisible(m_descricao, !q.intermediacao);
    m_form->setRowVisible(m_linhaNbs, !q.condominio);
    m_form->setRowVisible(m_ibsCbs, !q.condominio);
    m_form->setRowVisible(m_linhaIbs, !q.condominio);
    m_form->setRowVisible(m_linhaCst, q.condominio);
    // The first call sets the state for the loaded regime; the connection reacts to later changes
    // alone. It is made after the combo was filled and set, so building the list does not trigger
    // it.
    mostrarLinhasDoRegime();
    connect(m_regime, &QComboBox::currentIndexChanged, this,
        &NfseViewConfigDialog::mostrarLinhasDoRegime);
}

// The key test keeps both rows hidden for a condominium even if its settings hold regime "3".
// Leaving regime "3" hides the values without clearing them, and they are still saved.
void NfseViewConfigDialog::mostrarLinhasDoRegime()
{
    const bool simples
        = m_config.chave <= 0 && m_regime->currentData().toString() == QLatin1String("3");
    m_form->setRowVisible(m_apuracao, simples);
    m_form->setRowVisible(m_tributosSimples, simples);
}

void NfseViewConfigDialog::escolherCertificado()
{
    const QString arquivo
        = QFileDialog::getOpenFileName(this, QStringLiteral("Certificado A1 ") + m_deQuem,
            QString(), QStringLiteral("Certificado (*.pfx *.p12)"));
    // A cancelled picker returns an empty string, and the path already chosen must survive that.
    // Only the path is taken here; the file is not opened.
    if (!arquivo.isEmpty())
        m_certificado->setText(arquivo);
}

// Looks up the IBGE code from the issuer's registered CEP, not from anything typed in this form.
// The answer arrives later through a callback and fills the field, where it can still be changed
// before saving.
void NfseViewConfigDialog::buscarMunicipio()
{
    const qint64 chave = m_config.chave;
    bool lido = false;
    QString erro;
    const QString cep = NfseEmissores::cepDoEmissor(chave, &lido, &erro);
    // A failed read and a missing CEP are kept apart: the first shows the error, the second tells
    // the person which record to complete.
    if (!lido) {
        m_resultadoBusca->setText(
            QStringLiteral("Não foi possível ler o CEP de quem emite: ") + erro);
        return;
    }
    if (cep.isEmpty()) {
        const Nfse::TipoChave tipo = Nfse::tipoDaChave(chave);
        m_resultadoBusca->setText(tipo == Nfse::TipoChave::Aluguel
                ? QStringLiteral("O proprietário está sem CEP no cadastro (Pessoas).")
                : tipo == Nfse::TipoChave::Condominio
                ? QStringLiteral("O condomínio está sem CEP no cadastro.")
                : QStringLiteral("A Imobiliária (em Configurações) está sem CEP."));
        return;
    }
    m_resultadoBusca->setText(QStringLiteral("Buscando..."));
    // The person may close the dialog while the search runs. QPointer turns null when its widget
    // is deleted, and the callback captures these two instead of `this`, so a late reply finds
    // null rather than a dead widget.
    QPointer<QLabel> resultado(m_resultadoBusca);
    QPointer<QLineEdit> municipio(m_municipio);
    Cep::buscar(m_rede, cep, [resultado, municipio](const Cep::Resposta& r) {
        if (r.situacao != Cep::Situacao::Achou || !resultado || !municipio)
            return;
        const QJsonObject& e = r.endereco;
        if (e.isEmpty() || e.contains(QStringLiteral("erro")))
            return;
        // The code passes through the field's seven-digit mask, like a typed one, and is stored
        // only if the dialog is accepted.
        municipio->setText(e.value(QStringLiteral("ibge")).toString());
        resultado->setText(e.value(QStringLiteral("localidade")).toString() + QLatin1Char('/')
            + e.value(QStringLiteral("uf")).toString());
    });
}

QString NfseViewConfigDialog::ambiente() const
{
    return m_ambiente->currentData().toString();
}

QString NfseViewConfigDialog::certificado() const
{
    return m_certificado->text();
}

// Returns the first problem found: NBS and IBS/CBS for keys up to 0, then the ISS rate, then the
// codes with a fixed length. The split by sign of the key has to match the one in registro().
QString NfseViewConfigDialog::conferir() const
{
    if (m_config.chave <= 0) {
        const qsizetype nbs = nDigitos(m_nbsRes), nbsN = nDigitos(m_nbsNres);
        // The residential NBS is required. The other may be empty or complete, so 0 or 9 digits
        // pass while a half-typed one with 5 is refused.
        bool certo = nbs == 9 && (nbsN == 0 || nbsN == 9);
        if (m_ibsCbs->isChecked()) {
            const qsizetype op = nDigitos(m_cIndOp);
            // The operation indicator is optional, hence 0 or 6 digits; the CST and the
            // classification are required once the box is checked.
            certo = certo && nDigitos(m_cstIbsCbs) == 3 && nDigitos(m_classIbsCbs) == 6
                && (op == 0 || op == 6);
        }
        if (!certo)
            return QStringLiteral("O NBS tem 9 dígitos (ex.: 1.1001.11.00); o CST, 3; a "
                                  "classificação, 6; o indicador da operação, 6.");
    }
    // The rate is examined in any case, but its problem counts only while the row is on screen.
    if (const QString p = Nfse::problemaDaAliquotaIss(m_aliquota->text());
        m_comAliquota && !p.isEmpty())
        return p;
    // Needed for every issuer. This mask has no fixed characters, so the length of the text is the
    // number of digits: "99050" has 5 and is refused.
    bool certo = m_cTribNac->text().trimmed().size() == 6;
    if (m_config.chave > 0)
        certo = certo && m_cst->text().trimmed().size() == 3
            && m_cClassTrib->text().trimmed().size() == 6;
    if (!certo)
        return QStringLiteral(
            "O código de tributação tem 6 dígitos; o CST, 3; a classificação, 6.");
    return QString();
}

// Returning without calling the base method leaves the dialog open with everything typed, so the
// person can correct it. The caller's exec() gives Accepted only after the checks pass.
void NfseViewConfigDialog::accept()
{
    const QString problema = conferir();
    if (!problema.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Nota fiscal"), problema, Caixas::Formato::Simples);
        return;
    }
    QDialog::accept();
}

Nfse::Config NfseViewConfigDialog::registro(const Nfse::Config& agora) const
{
    // Starting from the loaded copy keeps the key and whatever the form does not edit. Fields
    // meant for the other kind of issuer also keep their loaded values instead of taking those of
    // hidden widgets.
    Nfse::Config c = m_config;
    c.cTribNac = m_cTribNac->text().trimmed();
    if (c.chave <= 0) {
        c.ibsCbs = m_ibsCbs->isChecked();
        c.nbsRes = Texto::soDigitos(m_nbsRes->text());
        c.nbsNres = Texto::soDigitos(m_nbsNres->text());
        c.cstIbsCbs = Texto::soDigitos(m_cstIbsCbs->text());
        c.cClassTribIbsCbs = Texto::soDigitos(m_classIbsCbs->text());
        c.cIndOp = Texto::soDigitos(m_cIndOp->text());
    } else {
        c.cst = m_cst->text().trimmed();
        c.cClassTrib = m_cClassTrib->text().trimmed();
    }
    c.ambiente = ambiente();
    c.certificadoArquivo = m_certificado->text();
    c.codMunicipio = m_municipio->text().trimmed();
    const QString serie = m_serie->text().trimmed();
    // Going through a number drops leading zeros: "00007" is stored as "7". An empty series
    // becomes "1".
    c.serie = serie.isEmpty() ? QStringLiteral("1") : QString::number(serie.toLongLong());
    // Um número que a pessoa não mexeu fica com o gravado agora: a emissão de
    // outra tela (ou do computador responsável) pode tê-lo avançado.
    c.proximoTeste = m_proximoTeste->value() == m_config.proximoTeste ? agora.proximoTeste
                                                                      : m_proximoTeste->value();
    // With 41 loaded and left alone while another place advanced the stored counter to 44, 44 is
    // kept; typing 50 stores 50. Typing 41 again counts as untouched, since the comparison is by
    // value.
    c.proximoProducao = m_proximoProducao->value() == m_config.proximoProducao
        ? agora.proximoProducao
        : m_proximoProducao->value();
    c.descricaoModelo = m_descricao->toPlainText().trimmed();
    if (c.chave <= 0) {
        c.inscricaoMunicipal = m_inscricao->text().trimmed();
        c.opSimpNac = m_regime->currentData().toString();
        c.regApTribSN = m_apuracao->currentData().toString();
        c.regEspTrib = m_regimeEspecial->currentData().toString();
        c.pTotTribSN = comPonto(m_tributosSimples->text());
        c.aliquotaIss = comPonto(m_aliquota->text());
        // The ISS list falls back to its first entry, "4", when the stored code is not in it.
        // Limiting the write to these keys keeps that fallback from replacing the office's own
        // value, whose row is hidden.
        if (c.chave < -10) {
            c.tribIssqn = m_iss->currentData().toString();
            c.pisCofins = m_pisCofins->isChecked();
        }
    }
    return c;
}

// The settings are read twice, before the dialog opens and after it closes, because it can stay
// open for long while notes are issued elsewhere. Each early return before salvarConfig() leaves
// the stored settings as they were.
void NfseView::configurar()
{
    const qint64 chave = chaveAtual();
    bool leu = false;
    const Nfse::Config carregada = Nfse::carregarConfig(chave, &leu);
    // Com os padrões no lugar do que não se leu, salvar trocaria a numeração e o certificado.
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Não foi possível ler a configuração da nota fiscal. Tente de novo."),
            Caixas::Formato::Simples);
        return;
    }
    // Lives on the stack and runs modally, so its fields can still be read after exec() returns
    // and are gone when this method ends.
    NfseViewConfigDialog dialogo(carregada, m_chaves->currentText(), deQuem(), this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // Asks only on the change from another environment to production; settings already in
    // production save without the question. Answering no drops the other edits as well, since
    // nothing has been written yet.
    if (dialogo.ambiente() == QLatin1String("1") && carregada.ambiente != QLatin1String("1")
        && !Caixas::confirmar(this, QStringLiteral("Produção"),
            QStringLiteral("No ambiente de PRODUÇÃO as notas valem de verdade (e vão para a "
                           "prefeitura e a Receita).\n\nPassar para produção?"),
            false, Caixas::Formato::Simples))
        return;
    // m_certificado here is the screen's own member, not the dialog's path field of the same name.
    // When the path changes, what the screen holds is let go so it is not used under the new path.
    if (dialogo.certificado() != carregada.certificadoArquivo && m_certificado)
        largarCertificado();
    // Os contadores que a pessoa não mexeu vão como estão gravados agora.
    const Nfse::Config agora = Nfse::carregarConfig(chave, &leu);
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Não foi possível ler a configuração gravada; nada foi salvo."),
            Caixas::Formato::Simples);
        return;
    }
    // The fresh record supplies just the two counters. The other values come from the form or from
    // the first read, so a change made to them elsewhere in the meantime is overwritten.
    const Nfse::Config c = dialogo.registro(agora);
    if (!Nfse::salvarConfig(c))
        Caixas::alertar(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Não foi possível salvar a configuração."), Caixas::Formato::Simples);
    // Runs whether or not the write succeeded.
    atualizar();
}
