/*
 * Builds the invoice screen and drives it from two combos, emitter and month. A change in either
 * runs atualizar(), which reloads the configuration and the rows and then lets atualizarBotoes()
 * decide what can be clicked. Issuing goes through emitir(), which checks, confirms, opens the
 * certificate and hands the marked ids to an Nfse::Emissor. That object reports back through
 * aoProgresso() and resumoResultado(), and while m_emissor is set the screen counts as busy. The
 * sign and range of the emitter key choose between condominium, agency and owner behaviour
 * throughout.
 */
#include "NfseView.h"
#include "Relogio.h"
#include "TeclaEnter.h"
#include "TelaBase.h"
#include "Temas.h"
#include "Texto.h"

#include "Caixas.h"
#include "DanfseDialog.h"
#include "Lancamentos.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseEmissor.h"
#include "NfseEmissores.h"
#include "NfseTabelaWidget.h"
#include "PortaoDaRede.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Nota fiscal");

// O número com a palavra no singular só para 1.
QString contagem(int n, const QString& singular, const QString& plural)
{
    // Zero takes the plural: with "nota" and "notas", 0 gives "0 notas", 1 gives "1 nota" and 2
    // gives "2 notas".
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

} // namespace

// The order matters here: the widgets are created first, the signals are connected next and
// carregarChaves() runs last, because it ends in atualizar(), which writes to the table, the
// labels and the buttons.
NfseView::NfseView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);

    auto* tituloTela = TelaBase::rotuloTitulo(titulo, this);
    layout->addWidget(tituloTela);

    auto* intro = new QLabel(this);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setText(QStringLiteral(
        "A <b>NFS-e das cotas do condomínio</b> (obrigatória a partir de 1º/12/2026): uma nota "
        "por unidade, com as cobranças do mês. E a <b>nota da imobiliária</b> pela taxa de "
        "administração: uma por proprietário, dos repasses feitos no mês. A nota sai <b>deste "
        "computador</b>, assinada com o certificado A1 de quem emite; a senha do certificado é "
        "pedida na hora e não fica gravada."));
    layout->addWidget(intro);

    auto* linhaCombos = new QHBoxLayout;
    linhaCombos->addWidget(new QLabel(QStringLiteral("Notas de:"), this));
    m_chaves = new QComboBox(this);
    m_chaves->setObjectName(QStringLiteral("comboChaves"));
    m_chaves->setMinimumWidth(280);
    m_chaves->setToolTip(
        QStringLiteral("O condomínio (as cotas) ou a imobiliária (a taxa de administração)"));
    linhaCombos->addWidget(m_chaves);
    linhaCombos->addSpacing(12);
    linhaCombos->addWidget(new QLabel(QStringLiteral("Mês:"), this));
    m_meses = new QComboBox(this);
    m_meses->setObjectName(QStringLiteral("comboMeses"));
    m_meses->setToolTip(QStringLiteral("A competência: o mês das cobranças (Lançamentos do mês)"));
    const QDate hoje = Relogio::hoje();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    // Five months go in, from three back to one ahead. With today in December 2026 the list runs
    // from 2026-09 to 2027-01. The visible text is the month in words; the item data keeps
    // "yyyy-MM", which is what competenciaAtual() returns.
    for (int i = -3; i <= 1; ++i) {
        const QString mes = inicio.addMonths(i).toString(QStringLiteral("yyyy-MM"));
        m_meses->addItem(Lancamentos::competenciaPorExtenso(mes), mes);
    }
    // Index 3 is the item added with i = 0, the current month. Changing where the loop starts
    // means changing this number too.
    m_meses->setCurrentIndex(3);
    linhaCombos->addWidget(m_meses);
    linhaCombos->addStretch();
    m_configurar = new QPushButton(QStringLiteral("Configurar a nota..."), this);
    linhaCombos->addWidget(m_configurar);
    layout->addLayout(linhaCombos);

    m_ambiente = new QLabel(this);
    m_ambiente->setObjectName(QStringLiteral("rotuloAmbiente"));
    m_ambiente->setTextFormat(Qt::RichText);
    m_ambiente->setWordWrap(true);
    layout->addWidget(m_ambiente);

    m_explicacao = new QLabel(this);
    m_explicacao->setObjectName(QStringLiteral("rotuloExplicacao"));
    m_explicacao->setTextFormat(Qt::RichText);
    m_explicacao->setWordWrap(true);
    // Stays hidden until atualizar() has a text for it; for a condominium there is normally none,
    // so the label takes no space.
    m_explicacao->hide();
    layout->addWidget(m_explicacao);

    m_tabela = new NfseTabelaWidget(this);
    // The stretch of 1 gives the table the spare height, while the labels and button rows keep
    // their own.
    layout->addWidget(m_tabela, 1);

    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("rotuloResumo"));
    m_resumo->setTextFormat(Qt::RichText);
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);

    auto* botoes = new QHBoxLayout;
    m_marcarTodas = new QPushButton(QStringLiteral("Marcar todas"), this);
    m_testar = new QPushButton(QStringLiteral("Testar o certificado"), this);
    m_verNota = new QPushButton(QStringLiteral("Ver a nota"), this);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar a nota..."), this);
    m_emitir = new QPushButton(QStringLiteral("Emitir as marcadas..."), this);
    botoes->addWidget(m_marcarTodas);
    botoes->addWidget(m_testar);
    botoes->addStretch();
    botoes->addWidget(m_verNota);
    botoes->addWidget(m_cancelar);
    botoes->addWidget(m_emitir);
    layout->addLayout(botoes);

    // These are starting texts. atualizar() rewrites the ones for configuring, marking, cancelling
    // and issuing to suit the chosen emitter; the ones for testing and viewing fit every emitter
    // and stay.
    m_configurar->setToolTip(QStringLiteral(
        "Certificado do condomínio, ambiente (teste ou produção), município, série e número"));
    m_marcarTodas->setToolTip(QStringLiteral("Marca as unidades que ainda não têm nota emitida"));
    m_testar->setToolTip(QStringLiteral(
        "Abre o certificado e confere se a Sefin Nacional o aceita (não emite nada)"));
    m_verNota->setToolTip(
        QStringLiteral("Mostra a nota (o PDF, DANFSe) para abrir, imprimir ou salvar"));
    m_cancelar->setToolTip(
        QStringLiteral("Pede à Sefin o cancelamento da nota emitida desta unidade"));
    m_emitir->setToolTip(QStringLiteral(
        "Mostra um resumo para conferir e, depois, emite uma nota por unidade marcada"));

    // Connected after the months were added and the current one chosen, so filling that combo does
    // not run atualizar() on a half-built screen.
    connect(m_chaves, &QComboBox::currentIndexChanged, this, [this] { atualizar(); });
    connect(m_meses, &QComboBox::currentIndexChanged, this, [this] { atualizar(); });
    // This is tied to the selection model the table has at this moment. If the table were later
    // given another model, Qt would install a new selection model and the buttons would stop
    // following the selected row.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &NfseView::atualizarBotoes);
    connect(m_tabela, &NfseTabelaWidget::marcasMudaram, this, &NfseView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // A double click gets to verNota() without passing by the button, so being disabled there does
    // not stop it; verNota() checks the row's status itself.
    connect(m_tabela, &QAbstractItemView::doubleClicked, this, [this] { verNota(); });
    connect(m_configurar, &QPushButton::clicked, this, &NfseView::configurar);
    connect(m_testar, &QPushButton::clicked, this, &NfseView::testarCertificado);
    connect(m_emitir, &QPushButton::clicked, this, &NfseView::emitir);
    connect(m_verNota, &QPushButton::clicked, this, &NfseView::verNota);
    connect(m_cancelar, &QPushButton::clicked, this, &NfseView::cancelar);
    connect(m_marcarTodas, &QPushButton::clicked, this, &NfseView::marcarTodas);

    carregarChaves();
}

// Erases the private key of the held certificate while the members still exist; child objects are
// deleted later, by the QObject base.
NfseView::~NfseView()
{
    largarCertificado();
}

// Refills the emitter combo and redraws the screen once. The first item added to an empty combo
// becomes the current one, so the previous choice is lost and the selection goes back to the top
// of the list.
void NfseView::carregarChaves()
{
    {
        // Without the blocker, clear() and the first addItem() would each change the current index
        // and run atualizar() in the middle of the refill. The inner braces end the blocking
        // before the explicit call below.
        const QSignalBlocker bloqueio(m_chaves);
        m_chaves->clear();
        bool condominiosLidos = false;
        bool donosLidos = false;
        const auto condominios = NfseEmissores::condominiosAtivos(&condominiosLidos);
        const auto donos = Nfse::proprietariosComCnpj(&donosLidos);
        // Both lists must have been read for this to be true. A failed read does not stop the
        // fill; atualizar() uses the flag to explain an empty table.
        m_emissoresLidos = condominiosLidos && donosLidos;
        for (const auto& [id, nome] : condominios)
            m_chaves->addItem(nome, id);
        // The item data is the emitter key used everywhere else: condominiums carry their positive
        // id, the agency uses 0 for administration and -1 for intermediation, and owners get a key
        // from chaveDaPessoa(), recognised elsewhere as being below -10. The two agency entries
        // are added even when both reads fail.
        m_chaves->addItem(QStringLiteral("Imobiliária: taxa de administração"), qint64(0));
        m_chaves->addItem(QStringLiteral("Imobiliária: intermediação"), qint64(-1));
        for (const auto& [id, nome] : donos)
            m_chaves->addItem(QStringLiteral("Aluguel: ") + nome, Nfse::chaveDaPessoa(id));
    }
    atualizar();
}

// Looks for the key, reloads the list once if it is missing and looks again. When it returns false
// the reload has already moved the selection to the first entry. When the index does change, the
// combo's signal runs atualizar() before this returns.
bool NfseView::selecionarChave(qint64 chave)
{
    int i = m_chaves->findData(chave);
    if (i < 0) {
        carregarChaves();
        i = m_chaves->findData(chave);
    }
    if (i < 0)
        return false;
    m_chaves->setCurrentIndex(i);
    return chaveAtual() == chave;
}

// With nothing selected the data is an invalid QVariant and this gives 0, the same value as the
// agency's administration key. That is why callers also test currentIndex() >= 0 where the
// difference matters.
qint64 NfseView::chaveAtual() const
{
    return m_chaves->currentData().toLongLong();
}

QString NfseView::competenciaAtual() const
{
    return m_meses->currentData().toString();
}

// True for the agency and for owners alike, since both have keys of 0 or less. Code that must tell
// them apart has to ask ehAluguelDoProprietario() first.
bool NfseView::naoEhCondominio() const
{
    return m_chaves->currentIndex() >= 0 && chaveAtual() <= 0;
}

// The limit keeps the agency's keys out: 0 and -1 give false, while -11 and below give true.
bool NfseView::ehAluguelDoProprietario() const
{
    return m_chaves->currentIndex() >= 0 && chaveAtual() < -10;
}

QString NfseView::deQuem() const
{
    // Tested first because an owner's key also passes naoEhCondominio() and would otherwise come
    // out as the agency.
    if (ehAluguelDoProprietario())
        return QStringLiteral("do proprietário");
    return naoEhCondominio() ? QStringLiteral("da imobiliária") : QStringLiteral("do condomínio");
}

// Redraws the whole screen for the selected emitter and month: headers, tooltips, explanation,
// environment, rows and summary. Each way out calls atualizarBotoes(), because the rows and the
// selection it depends on have just changed.
void NfseView::atualizar()
{
    // Emptied before anything else, since the path with no emitter selected returns without
    // filling the table again.
    m_tabela->limpar();
    const int indice = m_chaves->currentIndex();
    const qint64 chave = chaveAtual();
    const bool condominio = indice >= 0 && chave > 0;
    const bool aluguel = ehAluguelDoProprietario();
    // Seven columns, the first with no header text. The order is relied on elsewhere: cancelar()
    // takes the unit from column 1 and the payer, tenant or owner from column 2 to name the note.
    m_tabela->definirTitulos(
        {QString(), condominio ? QStringLiteral("Unidade") : QStringLiteral("Imóveis"),
            condominio    ? QStringLiteral("Quem paga")
                : aluguel ? QStringLiteral("Inquilino")
                          : QStringLiteral("Proprietário"),
            QStringLiteral("CPF/CNPJ"),
            condominio    ? QStringLiteral("Cobranças")
                : aluguel ? QStringLiteral("Aluguel por imóvel")
                          : QStringLiteral("Taxa por imóvel"),
            QStringLiteral("Valor"), QStringLiteral("Situação")});

    if (naoEhCondominio()) {
        m_marcarTodas->setToolTip(
            QStringLiteral("Marca os proprietários que ainda não têm nota emitida"));
        m_cancelar->setToolTip(
            QStringLiteral("Pede à Sefin o cancelamento da nota emitida para este proprietário"));
        m_emitir->setToolTip(QStringLiteral("Mostra um resumo para conferir e, depois, emite uma "
                                            "nota por proprietário marcado"));
        m_configurar->setToolTip(
            QStringLiteral("Certificado da imobiliária, ambiente (teste ou produção), município, "
                           "regime tributário, ISS, série e número"));
    } else {
        m_marcarTodas->setToolTip(
            QStringLiteral("Marca as unidades que ainda não têm nota emitida"));
        m_cancelar->setToolTip(
            QStringLiteral("Pede à Sefin o cancelamento da nota emitida desta unidade"));
        m_emitir->setToolTip(QStringLiteral(
            "Mostra um resumo para conferir e, depois, emite uma nota por unidade marcada"));
        m_configurar->setToolTip(QStringLiteral(
            "Certificado do condomínio, ambiente (teste ou produção), município, série e número"));
    }

    // The first matching case wins. A build without invoice support hides the other explanations,
    // rentals come before the general non-condominium case, and -1 is picked out before the text
    // for administration. A condominium matches none of them and leaves the string empty.
    QString explicacao;
    if (!NfseCore::disponivel())
        explicacao = QStringLiteral(
            "<div style='color:#d64545'><b>Esta versão foi compilada sem a nota fiscal.</b></div>");
    else if (aluguel)
        explicacao = QStringLiteral(
            "A nota do <b>aluguel</b> em nome do <b>proprietário pessoa jurídica</b> (código "
            "99.03.01, sem ISS; IBS/CBS com a redução de 70%), com o <b>certificado A1 dele</b>, "
            "para o <b>inquilino</b>: uma por inquilino, com os aluguéis <b>recebidos</b> no mês, "
            "na parte (%) dele no imóvel. Confira com a contabilidade do proprietário antes da "
            "primeira nota de produção.");
    else if (indice >= 0 && chave == -1)
        explicacao = QStringLiteral(
            "A nota da imobiliária pela <b>taxa de intermediação</b> (código 10.05.01, com ISS), "
            "para o <b>proprietário</b>: aparece aqui depois de o repasse do mês do 1º aluguel "
            "ser <b>marcado como feito</b> (menu Repasses). Usa a mesma configuração e a mesma "
            "numeração da nota da taxa de administração.");
    else if (naoEhCondominio())
        explicacao = QStringLiteral(
            "A nota da imobiliária é pela <b>taxa de administração</b> (código 17.12.01, com "
            "ISS), para o <b>proprietário</b>: aparece aqui depois de o repasse do mês ser "
            "<b>marcado como feito</b> (menu Repasses). Confira o regime e o ISS com a "
            "contabilidade antes da primeira nota de produção.");
    if (explicacao.isEmpty()) {
        m_explicacao->hide();
    } else {
        m_explicacao->setText(explicacao);
        m_explicacao->show();
    }

    // With no emitter there is no key to load a configuration for, and chaveAtual() would return
    // 0, which belongs to the agency.
    if (indice < 0) {
        m_ambiente->clear();
        m_resumo->clear();
        atualizarBotoes();
        return;
    }

    bool leuConfig = false;
    const Nfse::Config config = Nfse::carregarConfig(chave, &leuConfig);
    // Sem a configuração não se sabe o ambiente: nenhuma linha como se fosse dele.
    if (!leuConfig) {
        m_ambiente->setText(QStringLiteral("Não foi possível ler a configuração da nota fiscal."));
        m_tabela->preencher({});
        m_resumo->setText(QStringLiteral("Não foi possível ler a configuração da nota fiscal."));
        atualizarBotoes();
        return;
    }
    // Only "1" is shown as production; any other value falls into the test text.
    // abrirCertificado() makes the same comparison when deciding how strict to be.
    m_ambiente->setText(Temas::legivelNoHtml(config.ambiente == QLatin1String("1")
            ? QStringLiteral("Ambiente: <b>Produção</b> (as notas valem de verdade).")
            : QStringLiteral("<span style='color:#b08900'>Ambiente: <b>TESTE</b> (produção "
                             "restrita): as notas não valem. Para valer, troque em <b>Configurar "
                             "a nota</b>.</span>"),
        m_ambiente->palette()));

    bool leu = false;
    const QList<Nfse::Linha> linhas
        = Nfse::linhasDoMes(chave, competenciaAtual(), config.ambiente, &leu);
    const NfseTabelaWidget::Totais t = m_tabela->preencher(linhas);

    // The order of the cases matters. A failed read is reported first, as its empty list would
    // otherwise look like a month with no charges. An unread emitter list comes next, and only
    // when there are no rows to show.
    if (!leu) {
        m_resumo->setText(QStringLiteral("Não foi possível ler as cobranças e as notas deste mês. "
                                         "Tente de novo; se continuar, feche e abra o programa."));
    } else if (!m_emissoresLidos && linhas.isEmpty()) {
        m_resumo->setText(QStringLiteral("Não foi possível ler a lista dos condomínios e dos "
                                         "proprietários que emitem nota. Feche e abra a tela."));
    } else if (linhas.isEmpty()) {
        m_resumo->setText(aluguel ? QStringLiteral("Nenhum aluguel dos imóveis deste proprietário "
                                                   "recebido neste mês (Cobranças).")
                : naoEhCondominio()
                ? QStringLiteral("Nenhum repasse com taxa de administração feito neste mês (menu "
                                 "Repasses: marque o repasse como feito).")
                : QStringLiteral("Nenhuma cobrança de condomínio neste mês. Gere o mês em "
                                 "<b>Lançamentos do mês</b>."));
    } else {
        const int n = int(linhas.size());
        const QString quantos = aluguel
            ? contagem(n, QStringLiteral("inquilino"), QStringLiteral("inquilinos"))
            : naoEhCondominio()
            ? contagem(n, QStringLiteral("proprietário"), QStringLiteral("proprietários"))
            : contagem(n, QStringLiteral("unidade"), QStringLiteral("unidades"));
        // The count goes in after legivelNoHtml() has handled the coloured text, and the finished
        // piece is then passed on as the fifth argument below. With no problem rows it is empty
        // and the summary ends after the issued total.
        const QString faltando = t.comProblema > 0
            ? Temas::legivelNoHtml(
                QStringLiteral(" <span style='color:#b08900'>%1 com dado faltando (passe o mouse "
                               "na situação).</span>"))
                  .arg(t.comProblema)
            : QString();
        // One arg() call with five strings replaces the markers in a single pass, so a percent
        // sign followed by a digit inside a value is not taken for a marker. Twelve rows with
        // three issued read "12 unidades, total ... Emitidas: 3 (...)."
        m_resumo->setText(
            QStringLiteral("%1, total %2. Emitidas: <b>%3</b> (%4).%5")
                .arg(quantos.toHtmlEscaped(), Texto::dinheiro(t.total), QString::number(t.emitidas),
                    Texto::dinheiro(t.totalEmitido), faltando));
    }
    atualizarBotoes();
}

// Sets the buttons from three things: whether an emission is running, whether an emitter is
// selected and what the selected row holds. Configuring does not need invoice support in the
// build, so it depends on livre and temChave instead of pronta.
void NfseView::atualizarBotoes()
{
    const bool livre = m_emissor.isNull();
    const bool temChave = m_chaves->currentIndex() >= 0;
    const bool pronta = livre && NfseCore::disponivel() && temChave;
    QString situacao, chaveAcesso;
    m_tabela->notaSelecionada(&situacao, &chaveAcesso);
    const bool emitida = situacao == QLatin1String("emitida");
    m_configurar->setEnabled(livre && temChave);
    m_testar->setEnabled(pronta);
    m_marcarTodas->setEnabled(pronta && m_tabela->linhas() > 0);
    m_emitir->setEnabled(pronta && !m_tabela->marcadas().isEmpty());
    // Does not depend on pronta, so an issued or cancelled note can still be viewed while others
    // are being sent. It does need an access key.
    m_verNota->setEnabled(
        (emitida || situacao == QLatin1String("cancelada")) && !chaveAcesso.isEmpty());
    m_cancelar->setEnabled(pronta && emitida && !chaveAcesso.isEmpty());
}

void NfseView::marcarTodas()
{
    m_tabela->marcarTodas();
    atualizarBotoes();
}

// Repeats the status check because the table can call this directly. An id of 0 or less means
// there is no note to show, and the dialog opens only for issued or cancelled ones.
void NfseView::verNota()
{
    QString situacao;
    const qint64 id = m_tabela->notaSelecionada(&situacao, nullptr);
    if (id <= 0 || (situacao != QLatin1String("emitida") && situacao != QLatin1String("cancelada")))
        return;
    DanfseDialog dialogo(id, this);
    dialogo.exec();
}

// Runs the checks in order and stops at the first that fails: network role, marked rows, readable
// configuration, municipality code, the user's confirmation and the certificate. Nothing is handed
// to the emitter object before all of them pass.
void NfseView::emitir()
{
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        Caixas::informar(this, titulo,
            PortaoDaRede::soNoResponsavel(QStringLiteral("Emitir a nota fiscal")),
            Caixas::Formato::Simples);
        return;
    }
    const QList<qint64> ids = m_tabela->marcadas();
    if (ids.isEmpty())
        return;
    const qint64 chave = chaveAtual();
    const QString competencia = competenciaAtual();
    bool leuConfig = false;
    const Nfse::Config config = Nfse::carregarConfig(chave, &leuConfig);
    if (!leuConfig) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível ler a configuração da nota fiscal. Nada foi enviado."),
            Caixas::Formato::Simples);
        return;
    }
    // Only the length is checked here: seven characters pass, while an empty or shorter code stops
    // the emission.
    if (config.codMunicipio.size() != 7) {
        Caixas::informar(this, titulo,
            QStringLiteral("Falta o código IBGE do município em \"Configurar a nota\"."),
            Caixas::Formato::Simples);
        return;
    }
    // Adds up the marked rows for the confirmation text. Marked rows of 30000 and 12500 with an
    // unmarked 5000 between them give 42500.
    qint64 soma = 0;
    for (int r = 0; r < m_tabela->linhas(); ++r)
        if (m_tabela->marcada(r))
            soma += m_tabela->valorDaLinha(r);
    const QString pergunta
        = QStringLiteral("Notas de: %1\nMês: %2\nAmbiente: %3\n\n%4, total "
                         "%5.\n\nEmitir agora?")
              .arg(m_chaves->currentText(), m_meses->currentText(),
                  Nfse::nomeAmbiente(config.ambiente),
                  contagem(int(ids.size()), QStringLiteral("nota"), QStringLiteral("notas")),
                  Texto::dinheiro(soma));
    if (!Caixas::confirmar(this, QStringLiteral("Conferir antes de emitir"), pergunta, false,
            Caixas::Formato::Simples))
        return;
    // Asked for after the confirmation, so someone who declines the summary is not asked for a
    // password.
    const std::shared_ptr<NfseCore::Certificado> certificado = abrirCertificado();
    if (!certificado)
        return;
    // The screen is the parent, so the emitter object is destroyed along with it; podeSair()
    // refuses to leave while one is running.
    auto* emissor = new Nfse::Emissor(certificado, chave, competencia, this);
    m_emissor = emissor;
    // The key and month are kept because the combos stay usable during sending and may show
    // something else by the time progress arrives.
    m_chaveEmissao = chave;
    m_competenciaEmissao = competencia;
    connect(emissor, &Nfse::Emissor::progresso, this, &NfseView::aoProgresso);
    connect(emissor, &Nfse::Emissor::terminou, this, &NfseView::resumoResultado);
    // m_emissor is already set, so this turns off issuing, cancelling, testing and configuring
    // before the first note goes out. The signals were connected above for the same reason: a
    // result that comes early is not missed.
    atualizarBotoes();
    emissor->iniciar(ids);
}

// A message for another emitter or month is simply dropped. Nothing has to be replayed, because
// going back to that selection runs atualizar(), which reads the rows again.
void NfseView::aoProgresso(qint64 idCota, const QString& situacao, const QString& mensagem)
{
    // Os ids se repetem entre meses e entre as chaves 0 e -1: o aviso só vale
    // para a tabela do emissor e mês que estão enviando.
    if (m_chaves->currentIndex() < 0 || chaveAtual() != m_chaveEmissao
        || competenciaAtual() != m_competenciaEmissao)
        return;
    m_tabela->mostrarSituacao(m_tabela->linhaDoId(idCota), situacao, mensagem);
}

void NfseView::resumoResultado(int emitidas, int comProblema)
{
    // This runs inside a signal sent by the emitter object, so it is deleted later, from the event
    // loop, and not while it is still emitting.
    if (m_emissor)
        m_emissor->deleteLater();
    // deleteLater() does not empty the QPointer at once. Without this line atualizarBotoes(),
    // reached through atualizar() below, would still see an emission running and leave the buttons
    // off.
    m_emissor.clear();
    atualizar();
    // The table has been refreshed by now, so the reasons mentioned in the message can be looked
    // up in the rows. With 1 issued and 2 failed the text starts "1 nota emitida; 2 com problema".
    if (comProblema > 0)
        Caixas::alertar(this, titulo,
            contagem(emitidas, QStringLiteral("nota emitida"), QStringLiteral("notas emitidas"))
                + QStringLiteral("; ") + QString::number(comProblema)
                + QStringLiteral(" com problema. Passe o mouse na situação de cada linha para ver "
                                 "o motivo."),
            Caixas::Formato::Simples);
    else
        Caixas::informar(this, titulo,
            QStringLiteral("✅ ")
                + contagem(
                    emitidas, QStringLiteral("nota emitida."), QStringLiteral("notas emitidas.")),
            Caixas::Formato::Simples);
}

// Refuses to leave while m_emissor is set. Destroying the screen would also destroy the emitter
// object, its child, halfway through the list.
bool NfseView::podeSair()
{
    if (m_emissor.isNull())
        return true;
    Caixas::informar(this, titulo,
        QStringLiteral("As notas ainda estão sendo enviadas à Sefin. Espere terminar antes de sair "
                       "desta tela."),
        Caixas::Formato::Simples);
    return false;
}
