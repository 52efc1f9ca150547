/*
 * Runs the phone side of an inspection: a window that creates, shows, shares and closes the link,
 * plus free functions that bring what the phone sent into the open editor. The session is not
 * cached here; it is read again through VistoriaCampo whenever it is needed, so the screen follows
 * what is stored. Network work goes through callbacks that hold QPointers, because the window or
 * the editor may be gone when the answer comes. Closing is a chain in a fixed order: save the
 * editor, receive what is waiting, reload the editor, and only then end the link.
 */
#include "VistoriaCelularDialog.h"

#include "Anuncios.h"
#include "Caixas.h"
#include "Crm.h"
#include "Pix.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaDialog.h"
#include "VistoriasTela.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace VistoriaCelular {

// Parses the text with milliseconds first and then without, and returns an empty string when
// neither works, so callers show a blank instead of a wrong date. The result is in this computer's
// time zone: a text ending in 17:05:00Z reads as 14h05 on a machine at UTC-3.
QString dataHoraDoServidor(const QString& texto)
{
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(texto, Qt::ISODate);
    if (!d.isValid())
        return {};
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm"));
}

namespace {

// O que chegou entra no editor: o cabeçalho (sem o que está sendo digitado)
// e os cômodos, no mesmo cômodo.
void recarregarEditor(VistoriaDialog* editor)
{
    // The header goes first. comodoAtual() is evaluated before preencherComodos starts to refill
    // the list, which is how the selected room is kept.
    editor->recarregarCabecalho();
    editor->preencherComodos(editor->comodoAtual());
}

// Shared by the two ways of closing: on finishing the inspection and from the window's button.
const QString encerrado = QStringLiteral("✅ O link do celular foi encerrado.");

// A sessão em `s`; sem a linha lida, avisa e responde false.
bool sessaoLida(QWidget* pai, qint64 idVistoria, VistoriaCampo::Sessao* s)
{
    // leu separates a failed read from an inspection that has no session; both could otherwise
    // look like "no link".
    bool leu = false;
    *s = VistoriaCampo::carregarSessao(idVistoria, &leu);
    // Only a failed read raises the alert. A true result says the read worked, not that there is a
    // session, so callers still have to test s->existe.
    if (!leu)
        Caixas::alertar(pai, QStringLiteral("Celular"), VistoriaCampo::sessaoNaoLida());
    return leu;
}

} // namespace

// Handles the end of a search, whether asked for or periodic. comMensagem decides how loud it is:
// with it, a failure opens an alert and a success shows its summary even when nothing came;
// without it, a failure is only written in the editor's phone line, and a success stays silent
// unless something was applied or left unread.
void aoReceberDoCelular(const QPointer<VistoriaDialog>& editor, bool ok,
    const VistoriaCampo::Recebido& r, const QString& erro, bool comMensagem)
{
    if (!editor)
        return;
    // Uma busca que falhou no meio pode ter aplicado uma parte: ela aparece.
    if (r.algo())
        recarregarEditor(editor);
    // Done on success and on failure alike, before either kind of message is shown.
    editor->atualizarCelular();
    if (!ok) {
        if (comMensagem)
            Caixas::alertar(editor, QStringLiteral("Celular"), erro);
        else
            editor->mostrarNoCelular(
                Temas::legivelNoHtml(QStringLiteral("<span style='color:#b08900'>📱 "))
                + erro.toHtmlEscaped() + QStringLiteral("</span>"));
        return;
    }
    // O que foi recusado aparece também na busca de cada minuto: não some calado.
    if (r.algo() || r.naoLidos > 0 || comMensagem)
        editor->mostrarAviso(QStringLiteral("<b>📱 ") + VistoriaCampo::resumo(r).toHtmlEscaped()
            + QStringLiteral("</b>"));
}

// Starts the closing chain when an inspection is finished. It goes on through aoReceberAoConcluir
// and aoEncerrarAoConcluir, each called only if the step before it allows.
void encerrarAoConcluir(VistoriaDialog* editor, qint64 idVistoria)
{
    VistoriaCampo::Sessao s;
    // The order of the tests matters: a failed read has already alerted the user, a missing
    // session ends quietly, and the question is asked only when there is a link to close.
    if (!sessaoLida(editor, idVistoria, &s) || !s.existe
        || !Caixas::confirmar(editor, QStringLiteral("Vistoria concluída"),
            QStringLiteral("Esta vistoria ainda está aberta no celular.\n\nBuscar agora o que o "
                           "vistoriador mandou e encerrar o link do celular?"),
            true))
        return;
    // Saved before the search, because the editor is refilled when the answer arrives.
    editor->salvar();
    QPointer<VistoriaDialog> eu(editor);
    VistoriaCampo::receber(idVistoria,
        [eu, idVistoria](bool ok, const VistoriaCampo::Recebido& r, const QString& erro) {
            aoReceberAoConcluir(eu, idVistoria, ok, r, erro);
        });
}

void aoReceberAoConcluir(const QPointer<VistoriaDialog>& editor, qint64 idVistoria, bool ok,
    const VistoriaCampo::Recebido& r, const QString& erro)
{
    // With the editor closed the chain stops here, before encerrar, so the link stays open.
    if (!editor)
        return;
    // Reloaded before ok is looked at, since a search that failed midway may have applied a part.
    recarregarEditor(editor);
    // A failed search never closes the link on this path; what has not arrived can still be
    // fetched later. The window's own button is different: there the user may choose to close
    // anyway.
    if (!ok) {
        Caixas::alertar(editor, QStringLiteral("Celular"),
            erro + QStringLiteral("\n\nO link do celular continua aberto."));
        return;
    }
    // r is captured by copy, because the summary is needed only when encerrar answers, after this
    // function has returned.
    VistoriaCampo::encerrar(idVistoria, [editor, r](bool okEncerrar, const QString& erroEncerrar) {
        aoEncerrarAoConcluir(editor, r, okEncerrar, erroEncerrar);
    });
}

void aoEncerrarAoConcluir(const QPointer<VistoriaDialog>& editor, const VistoriaCampo::Recebido& r,
    bool ok, const QString& erro)
{
    if (!editor)
        return;
    // The editor's phone state is refreshed before the message. The message joins two results:
    // what was received, then either the closing text or the error from encerrar.
    editor->atualizarCelular();
    Caixas::informar(editor, QStringLiteral("Celular"),
        VistoriaCampo::resumo(r) + QStringLiteral("\n\n") + (ok ? encerrado : erro));
}

} // namespace VistoriaCelular

namespace {

using VistoriasTela::botao;

bool podeEscrever()
{
    // Writing needs a level above 1 in "contratos": level 2 passes, level 1 can only look.
    return Usuarios::nivel(QStringLiteral("contratos")) > 1;
}

} // namespace

// Builds the widgets for every state at once; atualizarJanelaCelular then decides which of them
// appear.
VistoriaCelularDialog::VistoriaCelularDialog(VistoriaDialog* dialogo, qint64 idVistoria)
    : QDialog(dialogo)
    , m_dialogo(dialogo)
    , m_id(idVistoria)
{
    setWindowTitle(QStringLiteral("Vistoria pelo celular"));
    auto* layout = new QVBoxLayout(this);
    // Nunca menor que as linhas que aparecem; cresce quando o link aparece.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* intro = new QLabel(
        QStringLiteral("O vistoriador abre esta vistoria no <b>navegador do celular</b>, sem "
                       "instalar nada: lê o QR Code, marca o estado de cada item, escreve as "
                       "observações, as leituras e as chaves e <b>tira as fotos</b> no imóvel. "
                       "Sem sinal, o celular guarda e manda depois.<br>Tudo chega aqui sozinho, a "
                       "cada minuto, com a vistoria aberta."),
        this);
    intro->setWordWrap(true);
    // A word-wrapped label can be squeezed very narrow, so the minimum width keeps the text from
    // becoming a tall column.
    intro->setMinimumWidth(460);
    layout->addWidget(intro);
    auto* cadeado = new QLabel(
        QStringLiteral("🔒 O link leva a <b>chave</b> desta vistoria: o servidor só guarda dados "
                       "cifrados que ele não consegue abrir. Mande o link <b>só ao "
                       "vistoriador</b>, pelo QR Code ou pelo <b>seu</b> WhatsApp."),
        this);
    cadeado->setWordWrap(true);
    cadeado->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(47, 158, 68, 0.14); border: 1px solid rgba(47, 158, 68, 0.5); "
        "border-radius: 8px; padding: 8px; }"));
    layout->addWidget(cadeado);

    // The creation row has its own widget so that label, spin box and button are hidden or shown
    // together.
    m_criacao = new QWidget(this);
    auto* criacao = new QHBoxLayout(m_criacao);
    criacao->setContentsMargins(0, 0, 0, 0);
    criacao->addWidget(new QLabel(QStringLiteral("O link vale por"), m_criacao));
    m_dias = new QSpinBox(m_criacao);
    m_dias->setObjectName(QStringLiteral("dias"));
    // The validity is kept between 1 and 30 days, starting at 7, and criarLinkCelular passes the
    // value on as it is.
    m_dias->setRange(1, 30);
    m_dias->setValue(7);
    m_dias->setSuffix(QStringLiteral(" dias"));
    criacao->addWidget(m_dias);
    criacao->addStretch();
    m_criar = botao(m_criacao, criacao, QStringLiteral("Criar o link do celular"));
    layout->addWidget(m_criacao);

    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("qr"));
    m_qr->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_qr);
    m_validade = new QLabel(this);
    m_validade->setObjectName(QStringLiteral("validade"));
    m_validade->setWordWrap(true);
    m_validade->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_validade);
    auto* linha1 = new QHBoxLayout;
    m_whatsapp = botao(this, linha1, QStringLiteral("Mandar pelo meu WhatsApp"));
    m_whatsapp->setToolTip(QStringLiteral(
        "Abre o WhatsApp deste computador (ou o WhatsApp Web) com o link pronto: escolha o "
        "vistoriador e envie. Vai cifrado de ponta a ponta, do seu WhatsApp para o dele."));
    m_copiar = botao(this, linha1, QStringLiteral("Copiar o link"));
    m_mandar = botao(this, linha1, QStringLiteral("Mandar as mudanças"));
    m_mandar->setToolTip(
        QStringLiteral("Mudou cômodos ou itens aqui depois de criar o link? Manda a versão nova "
                       "ao celular (ele vê na próxima vez que abrir a página)."));
    layout->addLayout(linha1);
    auto* linha2 = new QHBoxLayout;
    m_buscar = botao(this, linha2, QStringLiteral("Buscar agora"));
    m_encerrar = botao(this, linha2, QStringLiteral("Encerrar o celular"));
    m_encerrar->setToolTip(QStringLiteral(
        "Busca o que falta e encerra o link: ele deixa de abrir, e o servidor apaga tudo."));
    linha2->addStretch();
    auto* fechar = botao(this, linha2, QStringLiteral("Fechar"));
    layout->addLayout(linha2);

    // Without write permission the four buttons that change something are disabled, while copying
    // and WhatsApp stay usable. The slots of those four check the permission again.
    const bool escreve = podeEscrever();
    for (QPushButton* b : {m_criar, m_mandar, m_buscar, m_encerrar})
        b->setEnabled(escreve);
    connect(m_criar, &QPushButton::clicked, this, &VistoriaCelularDialog::criarLinkCelular);
    connect(
        m_whatsapp, &QPushButton::clicked, this, &VistoriaCelularDialog::compartilharNoWhatsApp);
    connect(m_copiar, &QPushButton::clicked, this, &VistoriaCelularDialog::copiarLink);
    connect(m_mandar, &QPushButton::clicked, this, &VistoriaCelularDialog::mandarMudancas);
    connect(m_buscar, &QPushButton::clicked, this, &VistoriaCelularDialog::buscarAgora);
    connect(m_encerrar, &QPushButton::clicked, this, &VistoriaCelularDialog::encerrarCelular);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);

    // Aberto de novo: o celular recebe a versão de agora dos cômodos, sem uma palavra.
    // Sem a linha lida, a janela diz logo abaixo que não leu.
    bool leu = false;
    // carregarSessao fills leu before the last operand reads it, so that test must stay after the
    // call. The empty callback drops the result, and the window opens without waiting for it.
    if (escreve && VistoriaCampo::carregarSessao(m_id, &leu).existe && leu)
        VistoriaCampo::atualizarPacote(m_id, [](bool, const QString&) {});
    atualizarJanelaCelular();
}

// Puts the window in one of three states: session unreadable (only the warning), no session (the
// creation row), or session open (QR code, validity and actions). It is called again after each
// action that may have changed the session.
void VistoriaCelularDialog::atualizarJanelaCelular()
{
    bool leu = false;
    const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id, &leu);
    // Sem a linha lida não se oferece um link novo: pode haver um aberto.
    m_criacao->setVisible(leu && !s.existe);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_qr, m_validade, m_whatsapp, m_copiar, m_mandar, m_buscar, m_encerrar})
        w->setVisible(s.existe);
    // The loop above ties the label to s.existe, so it has to be shown again here to carry the
    // warning.
    if (!leu) {
        m_validade->setText(VistoriaCampo::sessaoNaoLida());
        m_validade->setVisible(true);
        return;
    }
    if (!s.existe)
        return;
    m_qr->setPixmap(QPixmap::fromImage(Pix::imagemQr(VistoriaCampo::link(s), 6)));
    const QString vale = QStringLiteral("Vale até <b>%1</b>.");
    // The validity appears at once from the stored session; the answer from situacao later
    // replaces it with a fuller text.
    m_validade->setText(vale.arg(VistoriaCelular::dataHoraDoServidor(s.expiraEm)));
    QPointer<VistoriaCelularDialog> eu(this);
    const qint64 id = m_id;
    VistoriaCampo::situacao(
        m_id, [eu, id, vale](bool ok, const QString& abertoEm, int pendentes, const QString& erro) {
            // The window may have been closed while the query was running.
            if (!eu)
                return;
            bool lida = false;
            // Read again because the session may have changed between the request and the answer.
            const VistoriaCampo::Sessao agora = VistoriaCampo::carregarSessao(id, &lida);
            if (!lida) {
                eu->m_validade->setText(VistoriaCampo::sessaoNaoLida());
                return;
            }
            // The validity always comes first, followed by the error, by the notice that the link
            // was not opened yet, or by the opening time. With pendentes at 2 the last case ends
            // in ". 2 envio(s) esperando para chegar aqui."; with 0 it ends in a plain full stop.
            QString t = vale.arg(VistoriaCelular::dataHoraDoServidor(agora.expiraEm))
                + QStringLiteral("<br>");
            if (!ok)
                t += Temas::legivelNoHtml(QStringLiteral("<span style='color:#b08900'>"))
                    + erro.toHtmlEscaped() + QStringLiteral("</span>");
            else if (abertoEm.isEmpty())
                t += QStringLiteral("O celular ainda não abriu o link.");
            else
                t += QStringLiteral("✅ O celular abriu em ")
                    + VistoriaCelular::dataHoraDoServidor(abertoEm)
                    + (pendentes > 0 ? QStringLiteral(". %1 envio(s) esperando para chegar aqui.")
                                           .arg(pendentes)
                                     : QStringLiteral("."));
            eu->m_validade->setText(t);
        });
}

void VistoriaCelularDialog::criarLinkCelular()
{
    if (!podeEscrever())
        return;
    // Disabled until the answer comes, so a second click cannot ask for another link meanwhile.
    // aoCriarLink enables it again on success and on failure.
    m_criar->setEnabled(false);
    QPointer<VistoriaCelularDialog> eu(this);
    VistoriaCampo::criar(
        m_id, m_dias->value(), [eu](bool ok, const QString& erro) { aoCriarLink(eu, ok, erro); });
}

void VistoriaCelularDialog::aoCriarLink(
    const QPointer<VistoriaCelularDialog>& janela, bool ok, const QString& erro)
{
    if (!janela)
        return;
    janela->m_criar->setEnabled(true);
    if (!ok) {
        Caixas::alertar(janela, QStringLiteral("Celular"), erro);
        return;
    }
    // The refresh swaps the creation row for the QR code, and the editor behind the window is
    // updated too.
    janela->atualizarJanelaCelular();
    if (janela->m_dialogo)
        janela->m_dialogo->atualizarCelular();
}

void VistoriaCelularDialog::copiarLink()
{
    // The session is read at the moment of the click, so the link copied belongs to the session as
    // stored now.
    VistoriaCampo::Sessao s;
    if (!VistoriaCelular::sessaoLida(this, m_id, &s) || !s.existe)
        return;
    QApplication::clipboard()->setText(VistoriaCampo::link(s));
    m_copiar->setText(QStringLiteral("✅ Copiado"));
    // Using the button as the timer's context cancels the call if the button is destroyed within
    // the two seconds.
    QTimer::singleShot(
        2000, m_copiar, [b = m_copiar] { b->setText(QStringLiteral("Copiar o link")); });
}

// Sem número: quem escolhe o vistoriador é a pessoa, no WhatsApp.
void VistoriaCelularDialog::compartilharNoWhatsApp()
{
    VistoriaCampo::Sessao s;
    if (!VistoriaCelular::sessaoLida(this, m_id, &s) || !s.existe)
        return;
    const QString mensagem
        = QStringLiteral("Vistoria do imóvel: abra no celular ") + VistoriaCampo::link(s);
    // The number goes empty, and the alert appears only when the address could not be opened.
    if (!Anuncios::abrirEndereco(Crm::linkWhatsApp(QString(), mensagem)))
        Caixas::alertar(this, QStringLiteral("Celular"),
            QStringLiteral("Não foi possível abrir o WhatsApp no navegador."));
}

void VistoriaCelularDialog::mandarMudancas()
{
    if (!podeEscrever())
        return;
    // atualizarPacote receives just the id, so edits that are only on the screen have to be saved
    // first.
    if (m_dialogo)
        m_dialogo->salvar();
    QPointer<VistoriaCelularDialog> eu(this);
    VistoriaCampo::atualizarPacote(
        m_id, [eu](bool ok, const QString& erro) { aoMandarMudancas(eu, ok, erro); });
}

void VistoriaCelularDialog::aoMandarMudancas(
    const QPointer<VistoriaCelularDialog>& janela, bool ok, const QString& erro)
{
    if (!janela)
        return;
    if (ok)
        Caixas::informar(janela, QStringLiteral("Celular"),
            QStringLiteral("✅ Mandado. O celular vê a versão nova na próxima vez que abrir (ou "
                           "recarregar) a página."));
    else
        Caixas::alertar(janela, QStringLiteral("Celular"), erro);
    // Refreshed after a failure as well, so the status line is queried again either way.
    janela->atualizarJanelaCelular();
}

void VistoriaCelularDialog::buscarAgora()
{
    if (!podeEscrever())
        return;
    if (m_dialogo)
        m_dialogo->receberDoCelular(true);
    // Com ou sem busca, a linha de situação conta de novo o que espera.
    QTimer::singleShot(1500, this, &VistoriaCelularDialog::atualizarJanelaCelular);
}

void VistoriaCelularDialog::encerrarCelular()
{
    if (!podeEscrever()
        || !Caixas::confirmar(this, QStringLiteral("Encerrar o celular"),
            QStringLiteral("Buscar o que falta e encerrar o link do celular?\n\nDepois disso o "
                           "link não abre mais e o servidor apaga tudo o que guardava desta "
                           "vistoria.")))
        return;
    if (m_dialogo)
        m_dialogo->salvar();
    // The callback carries the two guarded pointers and a copy of the id, never this, so the
    // closing can go on after the window is gone.
    QPointer<VistoriaCelularDialog> eu(this);
    QPointer<VistoriaDialog> editor = m_dialogo;
    const qint64 id = m_id;
    VistoriaCampo::receber(
        id, [eu, editor, id](bool ok, const VistoriaCampo::Recebido& r, const QString& erro) {
            aoReceberParaEncerrar(eu, editor, id, ok, r, erro);
        });
}

// A successful search goes straight to closing, even with no window. After a failure the window
// must still exist and the user must accept losing what did not arrive; otherwise the link stays
// open.
void VistoriaCelularDialog::aoReceberParaEncerrar(const QPointer<VistoriaCelularDialog>& janela,
    const QPointer<VistoriaDialog>& editor, qint64 idVistoria, bool ok,
    const VistoriaCampo::Recebido& r, const QString& erro)
{
    if (editor)
        VistoriaCelular::recarregarEditor(editor);
    // Sem a janela não há a quem perguntar: o link fica aberto, nada se perde.
    if (!ok
        && (!janela
            || !Caixas::confirmar(janela, QStringLiteral("Celular"),
                erro + QStringLiteral("\n\nEncerrar mesmo assim? O que não chegou se perde."))))
        return;
    // The result of the search travels along with r, so the last step knows whether there is a
    // summary worth showing.
    VistoriaCampo::encerrar(idVistoria, [janela, editor, ok, r](bool okEncerrar, const QString& e) {
        aoEncerrarCelular(janela, editor, ok, r, okEncerrar, e);
    });
}

void VistoriaCelularDialog::aoEncerrarCelular(const QPointer<VistoriaCelularDialog>& janela,
    const QPointer<VistoriaDialog>& editor, bool okReceber, const VistoriaCampo::Recebido& r,
    bool ok, const QString& erro)
{
    // The editor is updated before the window is tested, because it may outlive the window and
    // must still show the new state.
    if (editor)
        editor->atualizarCelular();
    if (!janela)
        return;
    // After a failed search the summary is left out: if the user closed anyway, the message holds
    // only the result of closing.
    const QString antes = okReceber ? VistoriaCampo::resumo(r) + QStringLiteral("\n\n") : QString();
    Caixas::informar(
        janela, QStringLiteral("Celular"), antes + (ok ? VistoriaCelular::encerrado : erro));
    // If the session no longer exists, this brings back the creation row; if closing failed, the
    // link and its buttons remain.
    janela->atualizarJanelaCelular();
}
