/*
 * A flat status bar button that stays hidden until a newer version is found, then asks the user
 * and hands over to the updater. A VersaoNova child does the checking, once shortly after start
 * and then on a repeating timer, and its disponivel signal fills in the text and shows the button.
 * A click leads through the question, closing the program and launching the updater. The button
 * also follows its parent's palette, so its text colour changes with the theme.
 */
#include "OrvalisVersaoWidget.h"

#include "Caixas.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace OrvalisVersao {

namespace {

constexpr int kEsperaPrimeiraMs = 20000;
// Twelve hours is 43,200,000 ms, well within an int.
constexpr int kIntervaloMs = 12 * 60 * 60 * 1000;

} // namespace

BotaoVersaoNova::BotaoVersaoNova(QNetworkAccessManager* rede, Config config,
    std::function<bool()> fecharPrograma, QWidget* parent)
    : QPushButton(parent)
    , m_config(std::move(config))
    , m_fechar(std::move(fecharPrograma))
{
    setObjectName(QStringLiteral("versaoNova"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    vigiarPai();
    aplicarEstilo();
    hide();

    // Takes m_config, not config: the parameter was already moved from in the initialiser list.
    m_verificador = new VersaoNova(rede, m_config, this);
    connect(m_verificador, &VersaoNova::disponivel, this, &BotaoVersaoNova::mostrarVersao);
    connect(this, &QPushButton::clicked, this, &BotaoVersaoNova::perguntarEAtualizar);

    QTimer::singleShot(kEsperaPrimeiraMs, Qt::CoarseTimer, m_verificador, &VersaoNova::verificar);
    auto* relogio = new QTimer(this);
    relogio->setInterval(kIntervaloMs);
    connect(relogio, &QTimer::timeout, this, &BotaoVersaoNova::verificar);
    relogio->start();
}

void BotaoVersaoNova::verificar()
{
    m_verificador->verificar();
}

void BotaoVersaoNova::mostrarVersao(const QString& versao, const QString& notas)
{
    m_versao = versao;
    m_notas = notas;
    setText(QStringLiteral("⬆ Versão ") + versao + QStringLiteral(" disponível"));
    const QString novidades
        = notas.isEmpty() ? QString() : QStringLiteral("Novidades: ") + notas + QLatin1Char('\n');
    // The two-argument arg replaces both markers in one pass, so a "%1" inside the notes stays as
    // written. Chained calls would substitute into the notes.
    setToolTip(QStringLiteral("Você está na versão %1.\n%2Clique para atualizar.")
                   .arg(m_config.versaoAtual, novidades));
    show();
}

void BotaoVersaoNova::perguntarEAtualizar()
{
    // m_versao stays empty until mostrarVersao runs, so before that there is nothing to offer.
    if (m_versao.isEmpty())
        return;
    QString informativo;
    if (!m_notas.isEmpty())
        informativo = QStringLiteral("Novidades: ") + m_notas + QStringLiteral("\n\n");
    informativo += QStringLiteral("Para atualizar, o ") + m_config.nome
        + QStringLiteral(" fecha e o atualizador abre. Antes de trocar os arquivos, ele guarda "
                         "uma cópia dos seus dados (db e db-backup) na pasta copias.\n\n"
                         "Atualizar agora?");
    Caixas::Pedido p;
    p.icone = QMessageBox::Information;
    p.titulo = QStringLiteral("Versão nova");
    p.texto = QStringLiteral("Há uma versão nova do %1: %2 (você está na %3).")
                  .arg(m_config.nome, m_versao, m_config.versaoAtual)
        + QStringLiteral("\n\n") + informativo;
    p.botoes = {QStringLiteral("Atualizar agora"), QStringLiteral("Depois")};
    p.papeis = {QMessageBox::AcceptRole, QMessageBox::RejectRole};
    p.padrao = 0;
    p.escape = 1;
    p.formato = Caixas::Formato::Simples; // versão e novidades vêm do site
    // Index 0 is "Atualizar agora" in the list above; any other result leaves the program running
    // and the button visible.
    if (Caixas::mostrar(window(), p) != 0)
        return;

    // Without the updater file this call is made for its error message, shown while the main
    // window is still open. The program is neither closed nor exited.
    if (caminhoInstalador().isEmpty()) {
        abrirAtualizador(window(), m_config);
        return;
    }
    // Closing comes before launching: if fecharPrograma returns false, the updater has not been
    // started and the program carries on. An empty function skips this step.
    if (m_fechar && !m_fechar())
        return;
    // The main window may already be closed here, so the error box gets no parent. sair() runs
    // whether or not a terminal opened.
    abrirAtualizador(nullptr, m_config);
    sair();
}

// setStyleSheet can itself raise a palette change, which comes back here through changeEvent.
// m_aplicando stops that re-entry, and comparing with m_corAplicada avoids setting the same style
// twice.
void BotaoVersaoNova::aplicarEstilo()
{
    if (m_aplicando)
        return;
    // The colour comes from the parent because the button's own palette may already reflect the
    // style sheet applied below, which would hide a theme change.
    const QWidget* fonte = parentWidget() ? parentWidget() : this;
    const QString cor = fonte->palette().color(QPalette::WindowText).name();
    if (cor == m_corAplicada)
        return;
    m_aplicando = true;
    m_corAplicada = cor;
    setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; color: %1; border: none; "
                                 "background: transparent; padding: 2px 8px; }"
                                 "QPushButton:hover { text-decoration: underline; }")
                      .arg(cor));
    m_aplicando = false;
}

QString BotaoVersaoNova::caminhoInstalador() const
{
    return caminhoDoInstalador(m_config);
}

bool BotaoVersaoNova::abrirAtualizador(QWidget* pai, const Config& config)
{
    QString erro;
    if (OrvalisVersao::abrirAtualizador(config, &erro))
        return true;
    Caixas::alertar(pai, QStringLiteral("Atualizar"), erro, Caixas::Formato::Simples);
    return false;
}

bool BotaoVersaoNova::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_vigiado && evento->type() == QEvent::PaletteChange)
        aplicarEstilo();
    return QPushButton::eventFilter(objeto, evento);
}

void BotaoVersaoNova::changeEvent(QEvent* evento)
{
    if (evento->type() == QEvent::ParentChange) {
        // The filter has to move to the new parent first, then the colour is read from that
        // parent.
        vigiarPai();
        aplicarEstilo();
    } else if (evento->type() == QEvent::PaletteChange) {
        aplicarEstilo();
    }
    QPushButton::changeEvent(evento);
}

// Keeps the event filter on the current parent only. m_vigiado is a QPointer, so it turns null if
// the old parent was destroyed and the removal is skipped.
void BotaoVersaoNova::vigiarPai()
{
    if (m_vigiado)
        m_vigiado->removeEventFilter(this);
    m_vigiado = parentWidget();
    if (m_vigiado)
        m_vigiado->installEventFilter(this);
}

} // namespace OrvalisVersao
