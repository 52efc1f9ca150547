/*
 * Builds the group boxes that the settings screen places on its pages: invoice, access, backup,
 * appearance and about. The boxes for access and appearance hold values which the screen reads,
 * fills and locks; they emit a signal when the user changes one, and stay silent when the code
 * loads one. The others act by themselves through buttons that open dialogs. Work belonging to the
 * main window, such as changing the login, is reached through the hooks kept here, which must be
 * set before something reads them.
 */
#include "MeuCadastroPaginas.h"

#include "BackupNuvemDialog.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "DbLocal.h"
#include "Nfse.h"
#include "NfsePainel.h"
#include "NfseView.h"
#include "PortaoDaRede.h"
#include "RecuperacaoDialog.h"
#include "SobreDialog.h"
#include "Temas.h"
#include "Usuarios.h"
#include "Versao.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace MeuCadastroPaginas {

namespace {

// The single set of hooks lives in a function-local static, built on first use, so there is no
// dependence on the order in which globals are initialised. Until definirGanchos() runs, its
// functions are empty, and calling an empty std::function throws; callers test each one first.
Ganchos& guardados()
{
    static Ganchos g;
    return g;
}

// Seleciona pelo dado do item; valor que não está na caixa fica no primeiro.
void selecionar(QComboBox* caixa, const QString& valor)
{
    // Loading a stored value must not look like a choice by the user, so currentIndexChanged is
    // held back until the function returns.
    const QSignalBlocker b(caixa);
    const int i = caixa->findData(valor);
    caixa->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

void definirGanchos(const Ganchos& ganchos)
{
    // Replaces the whole set: a hook left empty in the argument becomes empty here too.
    guardados() = ganchos;
}

const Ganchos& ganchos()
{
    return guardados();
}

QGroupBox* grupoSobre(QWidget* pai)
{
    auto* grupo = new QGroupBox(QStringLiteral("Sobre"), pai);
    auto* layout = new QVBoxLayout(grupo);
    // The colours are adjusted on the template, before the values go in. The three values are
    // filled by one arg() call, so a "%3" inside the folder's path is not taken for a placeholder.
    // The path is escaped because the label renders HTML and a folder name may contain "&".
    auto* texto = new QLabel(
        Temas::legivelNoHtml(
            QStringLiteral(
                "<b style='font-size:15px'>Vindara</b> versão %1<br>.<br>Um produto "
                "Orvalis.<br><br><span style='color:gray'>Dados em %2 (banco versão "
                "%3).<br>Faça cópias das pastas \"db\" e \"db-backup\" num pendrive ou HD "
                "externo de vez em quando.</span>"))
            .arg(Versao::texto(), QDir::toNativeSeparators(DbLocal::pastaDados()).toHtmlEscaped(),
                QString::number(DbLocal::versaoAtual())),
        grupo);
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(texto);
    auto* linha = new QHBoxLayout;
    auto* sobre = new QPushButton(QStringLiteral("Sobre e licenças..."), grupo);
    sobre->setToolTip(QStringLiteral(
        "Mostra a versão, quem faz o programa e os componentes que ele usa, com as suas licenças"));
    // The group is the context object of the connection, so the connection ends with it. The
    // dialog lives on the stack and exec() holds the handler until it is closed.
    QObject::connect(sobre, &QPushButton::clicked, grupo, [grupo] {
        SobreDialog caixa(grupo);
        caixa.exec();
    });
    linha->addWidget(sobre);
    linha->addStretch();
    layout->addLayout(linha);
    return grupo;
}

} // namespace MeuCadastroPaginas

// Both configuration buttons share one NfseView and differ only in the key: 0 for the
// administration invoice, -1 for the intermediation one. The summary is filled at the end, once
// its label exists.
MeuCadastroNfse::MeuCadastroNfse(QWidget* parent)
    : QGroupBox(QStringLiteral("A nota da imobiliária"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* explicacao = new QLabel(
        QStringLiteral(
            "A NFS-e da <b>imobiliária</b>: a da <b>taxa de administração</b> "
            "(17.12.01, uma por proprietário, dos repasses do mês) e a da "
            "<b>intermediação</b> (10.05.01). O certificado, o município, o regime, o "
            "ISS e a numeração são os mesmos nas duas; os códigos de cada uma, com a sua "
            "contabilidade. As notas do mês saem no menu <b>Nota fiscal</b>. (A nota de "
            "cada condomínio fica na ficha dele, em Imóveis; a do proprietário pessoa "
            "jurídica, na ficha dele, em Pessoas.)"),
        this);
    explicacao->setWordWrap(true);
    layout->addWidget(explicacao);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumoNfse"));
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);
    auto* linha = new QHBoxLayout;
    auto* administracao
        = new QPushButton(QStringLiteral("Configurar a nota (administração)..."), this);
    auto* intermediacao = new QPushButton(QStringLiteral("Configurar a intermediação..."), this);
    auto* testar = new QPushButton(QStringLiteral("Testar o certificado"), this);
    testar->setToolTip(
        QStringLiteral("Abre o certificado (pede a senha) e confere a conexão com a Sefin"));
    linha->addWidget(administracao);
    linha->addWidget(intermediacao);
    linha->addWidget(testar);
    linha->addStretch();
    layout->addLayout(linha);
    layout->addStretch();

    connect(administracao, &QPushButton::clicked, this, [this] { configurar(0); });
    connect(intermediacao, &QPushButton::clicked, this, [this] { configurar(-1); });
    connect(testar, &QPushButton::clicked, this, [this] {
        // The key must be selected before the test, since the view works on its current selection;
        // if the selection is refused, nothing is tested.
        NfseView* tela = telaNfse();
        if (tela->selecionarChave(0))
            tela->testarCertificado();
    });
    resumoNfse();
}

// Creates the view on first use and keeps it for the later clicks. It is a child of this box,
// which therefore destroys it. It is hidden explicitly so that it does not appear over the box
// when the box is shown; only its dialogs are wanted.
NfseView* MeuCadastroNfse::telaNfse()
{
    if (!m_nfse) {
        m_nfse = new NfseView(this);
        m_nfse->hide();
    }
    return m_nfse;
}

// Selects the key, opens the view's configuration and then refreshes the label. A refused key
// leaves both the configuration and the summary untouched.
void MeuCadastroNfse::configurar(qint64 chave)
{
    NfseView* tela = telaNfse();
    if (!tela->selecionarChave(chave))
        return;
    tela->configurar();
    resumoNfse();
}

// The summary is always that of key 0, even after the intermediation was configured. It reads the
// configuration again on each call, and a failed read shows a message in place of a summary built
// from defaults.
void MeuCadastroNfse::resumoNfse()
{
    bool leu = false;
    const Nfse::Config config = Nfse::carregarConfig(0, &leu);
    m_resumo->setText(leu ? NfsePainel::resumo(config, true)
                          : QStringLiteral("Não foi possível ler a configuração da nota fiscal."));
}

// The suffix is set before the signals are connected, so building the box emits no mudou(). The
// box starts marked as read-only, but the spin box itself is only disabled when definirMinutos()
// or setSomenteLeitura() runs.
MeuCadastroAcesso::MeuCadastroAcesso(QWidget* parent)
    : QGroupBox(QStringLiteral("Acesso"), parent)
{
    auto* form = new QFormLayout(this);
    m_minutos = new QSpinBox(this);
    m_minutos->setObjectName(QStringLiteral("minutosBloqueio"));
    m_minutos->setRange(1, 120);
    m_minutos->setMinimumWidth(230);
    m_minutos->setMaximumWidth(280);
    m_minutos->setToolTip(QStringLiteral(
        "<b>Bloqueio por inatividade</b><br><br>Depois desse tempo sem uso (nenhuma tecla, clique "
        "ou movimento do mouse), o Vindara cobre a tela (deixando tudo ofuscado) e pede a sua "
        "senha. Nada é fechado: o que estava aberto continua lá.<br><br>Ctrl+L bloqueia na hora."));
    form->addRow(QStringLiteral("Bloquear a tela após:"), m_minutos);
    auto* login = new QPushButton(QStringLiteral("Alterar login e senha..."), this);
    login->setMaximumWidth(220);
    login->setToolTip(
        QStringLiteral("Troca o login e a senha de entrada no Vindara (pede a senha atual)"));
    form->addRow(QStringLiteral("Login e senha:"), login);
    atualizarSufixo();

    // The suffix goes first, so whoever handles mudou() finds the field already consistent.
    connect(m_minutos, &QSpinBox::valueChanged, this, [this] {
        atualizarSufixo();
        emit mudou();
    });
    connect(login, &QPushButton::clicked, this, [this] {
        // The hook is looked up at click time, not when the box is built. With no hook, or when it
        // returns false, nothing is announced.
        const auto& alterar = MeuCadastroPaginas::ganchos().alterarLoginESenha;
        if (alterar && alterar(this))
            Caixas::informar(this, QStringLiteral("Acesso"),
                QStringLiteral("✅ O login e a senha foram alterados."));
    });
}

int MeuCadastroAcesso::minutos() const
{
    return m_minutos->value();
}

// Loads a value from outside. With 15 the range is 1 to 120 and the field shows "15 minutos sem
// uso". With 0 the minimum drops to 0, the value sits on it and Qt shows the special text "não
// lido" alone. Negative values are treated as 0, and those above 120 are capped by the range.
void MeuCadastroAcesso::definirMinutos(int minutos)
{
    {
        // Changing the minimum can move the value too, so the blocker covers all three calls, not
        // just setValue().
        const QSignalBlocker b(m_minutos);
        // O 0 só existe para mostrar "não lido" (o texto do mínimo).
        m_minutos->setMinimum(minutos <= 0 ? 0 : 1);
        m_minutos->setSpecialValueText(minutos <= 0 ? QStringLiteral("não lido") : QString());
        // Must come after the new minimum: with the minimum still at 1, a 0 would be raised to 1
        // and pass for a real setting.
        m_minutos->setValue(qMax(minutos, 0));
    }
    // The blocker also kept the valueChanged handler from running, so the suffix is updated by
    // hand.
    atualizarSufixo();
    // Whether the field is enabled depends on the value as well, so the remembered lock state is
    // applied again.
    setSomenteLeitura(m_somenteLeitura);
}

// Unlocking is not enough to enable the field: a value of 0 keeps it disabled, so the user can't
// edit minutes that were never read.
void MeuCadastroAcesso::setSomenteLeitura(bool somenteLeitura)
{
    m_somenteLeitura = somenteLeitura;
    m_minutos->setEnabled(!somenteLeitura && m_minutos->value() > 0);
}

void MeuCadastroAcesso::atualizarSufixo()
{
    // Only 1 takes the singular. At 0 the suffix doesn't appear, because the special text replaces
    // the whole display.
    m_minutos->setSuffix(m_minutos->value() == 1 ? QStringLiteral(" minuto sem uso")
                                                 : QStringLiteral(" minutos sem uso"));
}

// Two fixed texts and two buttons; the box keeps no state and takes no part in the screen's
// editing and saving.
MeuCadastroBackup::MeuCadastroBackup(QWidget* parent)
    : QGroupBox(QStringLiteral("Backup na nuvem"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(
        QStringLiteral("Uma cópia do banco <b>fora deste computador</b>, cifrada aqui antes de "
                       "enviar (nem a Orvalis consegue abrir). Se o computador estragar ou for "
                       "roubado, os dados voltam num computador novo. A cópia diária local (pasta "
                       "db-backup) é feita sempre, ao fechar."),
        this);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* alerta = new QLabel(
        QStringLiteral("<b>O usuário é o responsável pela cópia dos dados.</b> Guarde também "
                       "cópias das pastas \"db\" e \"db-backup\" fora deste computador (pen drive, "
                       "HD externo)."),
        this);
    alerta->setWordWrap(true);
    alerta->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(230, 170, 0, 0.14); border: 1px solid rgba(230, 170, 0, 0.5); "
        "border-radius: 4px; padding: 6px; }"));
    layout->addWidget(alerta);
    auto* linha = new QHBoxLayout;
    auto* nuvem = new QPushButton(QStringLiteral("Backup na nuvem..."), this);
    nuvem->setToolTip(QStringLiteral(
        "Ligar o backup na nuvem, ver os planos, mandar uma cópia agora e restaurar uma versão"));
    auto* recuperar = new QPushButton(QStringLiteral("Já possuo um ID..."), this);
    recuperar->setToolTip(
        QStringLiteral("Recuperar os dados de quem já usava o Vindara em outro computador (com o "
                       "backup na nuvem ativado), usando a folha de recuperação."));
    // Checked once, when the box is built: a later change of user does not show or hide the
    // buttons of an existing box.
    const bool administrador = Usuarios::ehAdministrador();
    nuvem->setVisible(administrador);
    recuperar->setVisible(administrador);
    linha->addWidget(nuvem);
    linha->addWidget(recuperar);
    linha->addStretch();
    layout->addLayout(linha);

    connect(nuvem, &QPushButton::clicked, this, [this] {
        // Tested on each click, so it follows the current network role. A computer outside a
        // network passes straight through; one in a network passes only if it is the responsible
        // one.
        if (PortaoDaRede::emRede() && !PortaoDaRede::ehResponsavel()) {
            Caixas::informar(this, QStringLiteral("Backup na nuvem"),
                QStringLiteral("Em rede, o backup na nuvem é feito pelo computador RESPONSÁVEL (os "
                               "dados são os mesmos em todos os computadores). Use-o lá."));
            return;
        }
        BackupNuvemDialog dialogo(this);
        dialogo.exec();
    });
    connect(recuperar, &QPushButton::clicked, this, [this] {
        RecuperacaoDialog dialogo(0, this);
        dialogo.exec();
    });
}

// Each item shows a readable name and carries the stored identifier as its data, and only the data
// leaves the box. The stored choices are loaded before the signals are connected, so opening the
// screen doesn't trigger a preview.
MeuCadastroAparencia::MeuCadastroAparencia(QWidget* parent)
    : QGroupBox(QStringLiteral("Aparência"), parent)
{
    auto* form = new QFormLayout(this);
    m_tema = new QComboBox(this);
    m_tema->setObjectName(QStringLiteral("tema"));
    for (const QString& id : Temas::ids())
        m_tema->addItem(Temas::nome(id), id);
    m_tema->setToolTip(
        QStringLiteral("As cores do sistema (clique em Alterar para escolher; muda na "
                       "hora, e o Salvar grava). Também dá para trocar pelo 🎨 na "
                       "barra de baixo."));
    form->addRow(QStringLiteral("Tema:"), m_tema);
    m_menu = new QComboBox(this);
    m_menu->setObjectName(QStringLiteral("menu"));
    m_menu->addItem(QStringLiteral("À esquerda"), QStringLiteral("esquerda"));
    m_menu->addItem(QStringLiteral("À direita"), QStringLiteral("direita"));
    m_menu->addItem(QStringLiteral("Em cima"), QStringLiteral("cima"));
    m_menu->addItem(QStringLiteral("Embaixo"), QStringLiteral("baixo"));
    m_menu->setToolTip(QStringLiteral(
        "Onde fica o menu das telas (clique em Alterar para escolher; muda na hora, e o Salvar "
        "grava). Vale só neste computador. Em cima ou embaixo, o nome curto fica embaixo do ícone "
        "(o nome inteiro aparece ao parar o mouse)."));
    form->addRow(QStringLiteral("Menu:"), m_menu);
    carregar();

    connect(m_tema, &QComboBox::currentIndexChanged, this, [this] { emit temaEscolhido(tema()); });
    connect(m_menu, &QComboBox::currentIndexChanged, this,
        [this] { emit posicaoMenuEscolhida(menu()); });
}

// Puts both boxes back on the stored choices. As no signal goes out, a preview already applied
// elsewhere stays in place until the caller announces the restored values itself, as
// MeuCadastroView::cancelar() does.
void MeuCadastroAparencia::carregar()
{
    const QString tema = CfgApp::tema();
    // An empty stored theme means that none was chosen, so the default is selected. An identifier
    // no longer in the list falls to the first item instead.
    MeuCadastroPaginas::selecionar(m_tema, tema.isEmpty() ? Temas::padrao() : tema);
    MeuCadastroPaginas::selecionar(m_menu, CfgApp::posicaoDoMenu());
}

QString MeuCadastroAparencia::tema() const
{
    return m_tema->currentData().toString();
}

QString MeuCadastroAparencia::menu() const
{
    return m_menu->currentData().toString();
}

void MeuCadastroAparencia::setSomenteLeitura(bool somenteLeitura)
{
    m_tema->setEnabled(!somenteLeitura);
    m_menu->setEnabled(!somenteLeitura);
}
