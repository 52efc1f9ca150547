/*
 * Shows the notice settings for editing and hands them to the settings screen as a map of texts.
 * carregar reads the stored values into the widgets and notes, separately for the notice settings
 * and the PIX validity, whether each was read; those two flags then decide what can be edited and
 * what aplicar may write. A person's edits only emit mudou, and switching the notices on first
 * passes through a confirmation. The situation label describes the stored settings, not the edits
 * still on screen.
 */
#include "AvisosConfigBox.h"

#include "Avisos.h"
#include "AvisosHistoricoDialog.h"
#include "AvisosView.h"
#include "Caixas.h"
#include "Cobranca.h"
#include "Temas.h"
#include "TesteAvisoDialog.h"
#include "TesteAvisoVindara.h"

#include <QCheckBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString semLembrete = QStringLiteral("não mandar lembrete");
const QString semCobranca = QStringLiteral("não mandar cobrança");
const QString soAteVencimento = QStringLiteral("só até o dia do vencimento");
// No mínimo, a caixa mostra o texto especial: um valor não lido aparece assim.
const QString naoLido = QStringLiteral("não lido");

// Text that is not a whole number becomes 0, the value at which the spin boxes show their special
// text.
int numero(const QString& texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

AvisosConfigBox::AvisosConfigBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Avisos aos inquilinos e condôminos"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* explicacao = new QLabel(
        QStringLiteral("O Vindara avisa sozinho quem paga, por <b>e-mail</b> e <b>WhatsApp</b> "
                       "(como marcado no cadastro de cada pessoa): um <b>lembrete</b> antes do "
                       "vencimento e a <b>cobrança</b> do que venceu e está em aberto. Os avisos "
                       "saem das 7h às 21h, ao abrir o programa e a cada 30 minutos. O valor do "
                       "aviso é o valor em aberto, sem multa nem juros."),
        this);
    explicacao->setWordWrap(true);
    layout->addWidget(explicacao);

    auto* form = new QFormLayout;
    caixaLigar = new QCheckBox(QStringLiteral("Mandar os avisos"), this);
    caixaLigar->setToolTip(QStringLiteral("Liga ou desliga todos os avisos automáticos"));
    form->addRow(caixaLigar);
    campoLembrete = new QSpinBox(this);
    campoLembrete->setRange(0, 15);
    // At the minimum, 0, Qt shows this text in place of the prefix, the number and the suffix.
    campoLembrete->setSpecialValueText(semLembrete);
    form->addRow(QStringLiteral("Lembrete:"), campoLembrete);
    campoCobranca = new QSpinBox(this);
    campoCobranca->setRange(0, 30);
    campoCobranca->setPrefix(QStringLiteral("no dia seguinte ao vencimento e, depois, a cada "));
    campoCobranca->setSpecialValueText(semCobranca);
    form->addRow(QStringLiteral("Cobrança:"), campoCobranca);
    campoValidadePix = new QSpinBox(this);
    campoValidadePix->setRange(0, 365);
    campoValidadePix->setPrefix(QStringLiteral("até "));
    campoValidadePix->setSuffix(QStringLiteral(" dias depois do vencimento"));
    campoValidadePix->setSpecialValueText(soAteVencimento);
    campoValidadePix->setToolTip(QStringLiteral(
        "Vale para o PIX com baixa automática.\n\nDepois do vencimento, o mesmo PIX continua "
        "valendo por este prazo, já com a multa e os juros do contrato calculados no dia do "
        "pagamento.\n\nPassado o prazo sem pagamento, o PIX é apagado no banco e a cobrança fica "
        "\"PIX vencido sem pagamento\" (o aluguel continua em aberto). Aí o inquilino paga pelo "
        "link pessoal do portal, em \"Pagar aluguel em atraso\": um PIX novo com o valor do dia, "
        "que vale 30 minutos.\n\n0 = o PIX vale só até o vencimento. Máximo: 365 dias."));
    form->addRow(QStringLiteral("PIX vale:"), campoValidadePix);
    layout->addLayout(form);
    rotuloSituacao = new QLabel(this);
    rotuloSituacao->setObjectName(QStringLiteral("situacao"));
    rotuloSituacao->setTextFormat(Qt::RichText);
    rotuloSituacao->setWordWrap(true);
    layout->addWidget(rotuloSituacao);

    auto* botoes = new QHBoxLayout;
    botaoPendentes = new QPushButton(QStringLiteral("Ver o que sai agora..."), this);
    botaoPendentes->setToolTip(QStringLiteral(
        "Os lembretes e cobranças que sairiam hoje, para conferir (e mandar agora)"));
    botaoHistorico = new QPushButton(QStringLiteral("Avisos enviados..."), this);
    botaoHistorico->setToolTip(QStringLiteral("O que já saiu (ou não saiu, e por quê)"));
    botaoTeste = new QPushButton(QStringLiteral("Enviar teste..."), this);
    botaoTeste->setToolTip(QStringLiteral(
        "Manda um lembrete ou uma cobrança de exemplo para o seu WhatsApp ou e-mail, "
        "com a prévia antes (não liga a nenhuma cobrança real)"));
    botoes->addWidget(botaoPendentes);
    botoes->addWidget(botaoHistorico);
    botoes->addWidget(botaoTeste);
    botoes->addStretch();
    layout->addLayout(botoes);

    // These two boxes need a suffix that agrees with the number, so each change updates it before
    // mudou goes out. The PIX box has a fixed suffix and only reports the change.
    for (QSpinBox* campo : {campoLembrete, campoCobranca}) {
        connect(campo, &QSpinBox::valueChanged, this, &AvisosConfigBox::atualizarSufixos);
        connect(campo, &QSpinBox::valueChanged, this, &AvisosConfigBox::mudou);
    }
    connect(campoValidadePix, &QSpinBox::valueChanged, this, &AvisosConfigBox::mudou);
    // The tick goes through confirmarLigar instead of straight to mudou, because switching on can
    // still be refused by the person.
    connect(caixaLigar, &QCheckBox::toggled, this, &AvisosConfigBox::confirmarLigar);
    connect(botaoPendentes, &QPushButton::clicked, this, &AvisosConfigBox::verPendentes);
    connect(botaoHistorico, &QPushButton::clicked, this, &AvisosConfigBox::verHistorico);
    connect(botaoTeste, &QPushButton::clicked, this, &AvisosConfigBox::enviarTeste);
    // The box starts locked. carregar then applies the same lock again with the read flags known,
    // and the fields open only after setSomenteLeitura(false).
    setSomenteLeitura(true);
    carregar();
}

// Includes fields that were not read as well; aplicar is what leaves those out, using its read
// flags.
QMap<QString, QString> AvisosConfigBox::valores() const
{
    return {
        {QStringLiteral("#avisos_ativo"),
            caixaLigar->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("#avisos_lembrete"), QString::number(campoLembrete->value())},
        {QStringLiteral("#avisos_cobranca"), QString::number(campoCobranca->value())},
        {QStringLiteral("#pix_validade"), QString::number(campoValidadePix->value())},
    };
}

void AvisosConfigBox::aplicar(const QMap<QString, QString>& valores)
{
    // The three notice values are written as a group and the PIX validity on its own, so a failed
    // read of one does not stop the other from being saved.
    if (configLida)
        Avisos::salvarConfiguracao(
            {valores.value(QStringLiteral("#avisos_ativo")) == QLatin1String("1"),
                numero(valores.value(QStringLiteral("#avisos_lembrete"))),
                numero(valores.value(QStringLiteral("#avisos_cobranca")))});
    if (validadeLida && valores.contains(QStringLiteral("#pix_validade")))
        Cobranca::definirValidadePixDias(numero(valores.value(QStringLiteral("#pix_validade"))));
    // Reading back shows what is really stored, which can differ from what was passed in: a
    // reminder of 20 days, for example, is stored as 15.
    carregar();
}

void AvisosConfigBox::carregar()
{
    // Both reads run even if the first fails, so erroLeitura can name both problems, joined by a
    // semicolon.
    QString erroConfig, erroValidade;
    const Avisos::Config c = Avisos::configuracao(&configLida, &erroConfig);
    const int validade = Cobranca::validadePixDias(&validadeLida, &erroValidade);
    erroLeitura.clear();
    if (!configLida)
        erroLeitura = QStringLiteral("a configuração dos avisos (%1)").arg(erroConfig);
    if (!validadeLida)
        erroLeitura += (erroLeitura.isEmpty() ? QString() : QStringLiteral("; "))
            + QStringLiteral("a validade do PIX (%1)").arg(erroValidade);
    if (!erroLeitura.isEmpty())
        qWarning().noquote() << "[Avisos] não foram lidas:" << erroLeitura;
    {
        // Filling the widgets must not look like a person's edit: without the blockers, setChecked
        // could open the confirmation and setValue would emit mudou. They also silence
        // atualizarSufixos, which is why it is called by hand after this scope.
        const QSignalBlocker b1(caixaLigar), b2(campoLembrete), b3(campoCobranca),
            b4(campoValidadePix);
        campoLembrete->setSpecialValueText(configLida ? semLembrete : naoLido);
        campoCobranca->setSpecialValueText(configLida ? semCobranca : naoLido);
        campoValidadePix->setSpecialValueText(validadeLida ? soAteVencimento : naoLido);
        campoValidadePix->setValue(validade);
        caixaLigar->setChecked(c.ativo);
        // The stored number comes without limits, and the spin box clamps it: 40 reminder days
        // would appear as 15. After a failed read both counts are 0, which brings up the "not
        // read" text.
        campoLembrete->setValue(c.diasLembrete);
        campoCobranca->setValue(c.diasCobranca);
    }
    // Passing the current value back looks redundant, but it recalculates which fields are enabled
    // from the flags just read.
    setSomenteLeitura(somenteLeitura);
    atualizarSufixos();
    atualizarSituacao();
}

void AvisosConfigBox::setSomenteLeitura(bool somente)
{
    // Remembered even while a field stays disabled for not having been read, so that a later
    // carregar that succeeds can open it.
    somenteLeitura = somente;
    // O que não foi lido fica sem edição: não há valor a mudar.
    for (QWidget* w : std::initializer_list<QWidget*>{caixaLigar, campoLembrete, campoCobranca})
        w->setEnabled(!somente && configLida);
    campoValidadePix->setEnabled(!somente && validadeLida);
}

void AvisosConfigBox::atualizarSituacao()
{
    // This error dates from the last carregar, as do the values on screen, so it comes before any
    // new read.
    if (!erroLeitura.isEmpty()) {
        rotuloSituacao->setText(QStringLiteral("<b>Não foi possível ler</b> ")
            + erroLeitura.toHtmlEscaped()
            + QStringLiteral(". Os valores abaixo não são os guardados e não serão gravados."));
        return;
    }
    // Reads the settings again instead of looking at the checkbox: a tick not yet saved must not
    // be announced as notices being on.
    bool lida = false;
    QString erro;
    const Avisos::Config c = Avisos::configuracao(&lida, &erro);
    if (!lida) {
        rotuloSituacao->setText(QStringLiteral("<b>Não foi possível ler</b> a configuração dos "
                                               "avisos (%1).")
                                    .arg(erro.toHtmlEscaped()));
        return;
    }
    if (!c.ativo) {
        rotuloSituacao->setText(QStringLiteral("Os avisos estão <b>desligados</b>."));
        return;
    }
    // With true the hour is ignored, so at 22h the label still says the notices are on. What
    // remains to report is the computer's role in the network or a failed read.
    const QString motivo = Avisos::motivoBloqueio(true);
    // The reason is plain text and may carry characters such as < or &, so it is escaped before it
    // joins the markup.
    rotuloSituacao->setText(motivo.isEmpty()
            ? Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:#2f9e44'><b>✅ Os avisos estão ligados.</b></span>"))
            : Temas::legivelNoHtml(QStringLiteral(
                  "<span style='color:#b08900'><b>⚠ Ligados, mas não saem agora:</b> "))
                + motivo.toHtmlEscaped() + QStringLiteral("</span>"));
}

// Runs on each toggle by the person. Switching off needs no question; switching on is announced
// with mudou only after a yes, and even then nothing is written until aplicar.
void AvisosConfigBox::confirmarLigar(bool ligado)
{
    if (!ligado) {
        emit mudou();
        return;
    }
    bool lidos = false;
    // Counts what is due today just for the message. A failed read gives an empty list, so lidos
    // is tested before n; otherwise the text would claim there is nothing to send.
    const int n = int(Avisos::pendentes(Avisos::agora().date(), &lidos).size());
    QString texto = QStringLiteral("Com os avisos ligados, o Vindara manda sozinho os lembretes e "
                                   "as cobranças aos inquilinos e condôminos.");
    if (!lidos)
        texto += QStringLiteral("\n\nNão foi possível ler os avisos que sairiam hoje.");
    else if (n > 0)
        texto += QStringLiteral("\n\nHoje ")
            + (n == 1 ? QStringLiteral("sairia ") : QStringLiteral("sairiam ")) + QString::number(n)
            + QLatin1Char(' ') + (n == 1 ? QStringLiteral("aviso") : QStringLiteral("avisos"))
            + QStringLiteral(". Use \"Ver o que sai agora\" para conferir antes, se quiser.");
    else
        texto += QStringLiteral("\n\nHoje não há nada a mandar.");
    texto += QStringLiteral("\n\nLigar os avisos?")
        + QStringLiteral("\n\n(Grava ao clicar em Salvar.)");
    if (Caixas::confirmar(this, QStringLiteral("Avisos"), texto)) {
        emit mudou();
        return;
    }
    // Without the blocker, unticking would call this slot again with false and emit mudou for a
    // change that did not happen.
    const QSignalBlocker b(caixaLigar);
    caixaLigar->setChecked(false);
}

void AvisosConfigBox::verPendentes()
{
    AvisosView::abrirPendentes(this);
    carregar();
}

void AvisosConfigBox::verHistorico()
{
    AvisosHistoricoDialog d(this);
    d.exec();
}

void AvisosConfigBox::enviarTeste()
{
    // A successful read with no office row leaves both texts empty and gives no warning; the alert
    // is only for a failed read.
    QString celular, email, erro;
    // Sem o contato lido, o teste abre em branco, mas dizendo por quê.
    if (!Avisos::contatoDoEscritorio(celular, email, &erro))
        Caixas::alertar(this, QStringLiteral("Teste dos avisos"),
            QStringLiteral("Não foi possível ler o celular e o e-mail da imobiliária; preencha "
                           "para onde vai o teste.\n\n")
                + erro);
    TesteAvisoDialog d(TesteAvisoVindara::produto(), celular, email, this);
    d.exec();
}

void AvisosConfigBox::atualizarSufixos()
{
    // Only 1 takes the singular. At 0 the suffix is hidden by the special text, so the plural
    // there never shows.
    campoLembrete->setSuffix(campoLembrete->value() == 1
            ? QStringLiteral(" dia antes do vencimento")
            : QStringLiteral(" dias antes do vencimento"));
    campoCobranca->setSuffix(
        campoCobranca->value() == 1 ? QStringLiteral(" dia") : QStringLiteral(" dias"));
}
