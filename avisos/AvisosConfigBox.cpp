#include "AvisosConfigBox.h"

#include "CfgApp.h"
#include "Cobranca.h"

#include <QCheckBox>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

int numero(const QString& texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? n : 0;
}

void gravar(const QString& chave, int valor)
{
    QString erro;
    if (!CfgApp::gravar(chave, QString::number(valor), &erro))
        qWarning().noquote() << "[Avisos] configuração não gravada:" << chave << erro;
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
    campoLembrete->setSpecialValueText(QStringLiteral("não mandar lembrete"));
    form->addRow(QStringLiteral("Lembrete:"), campoLembrete);
    campoCobranca = new QSpinBox(this);
    campoCobranca->setRange(0, 30);
    campoCobranca->setPrefix(QStringLiteral("no dia seguinte ao vencimento e, depois, a cada "));
    campoCobranca->setSpecialValueText(QStringLiteral("não mandar cobrança"));
    form->addRow(QStringLiteral("Cobrança:"), campoCobranca);
    campoValidadePix = new QSpinBox(this);
    campoValidadePix->setRange(0, 365);
    campoValidadePix->setPrefix(QStringLiteral("até "));
    campoValidadePix->setSuffix(QStringLiteral(" dias depois do vencimento"));
    campoValidadePix->setSpecialValueText(QStringLiteral("só até o dia do vencimento"));
    form->addRow(QStringLiteral("PIX vale:"), campoValidadePix);
    layout->addLayout(form);
    rotuloSituacao = new QLabel(this);
    rotuloSituacao->setWordWrap(true);
    layout->addWidget(rotuloSituacao);

    for (QSpinBox* campo : {campoLembrete, campoCobranca, campoValidadePix}) {
        connect(campo, &QSpinBox::valueChanged, this, [this] {
            atualizarSufixos();
            emit mudou();
        });
    }
    connect(caixaLigar, &QCheckBox::toggled, this, &AvisosConfigBox::mudou);
    setSomenteLeitura(true);
    carregar();
}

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
    QString erro;
    if (!CfgApp::gravar(QStringLiteral("avisos_ativo"),
            valores.value(QStringLiteral("#avisos_ativo")) == QLatin1String("1")
                ? QStringLiteral("1")
                : QStringLiteral("0"),
            &erro))
        qWarning().noquote() << "[Avisos] configuração não gravada:" << erro;
    gravar(QStringLiteral("avisos_dias_lembrete"),
        qBound(0, numero(valores.value(QStringLiteral("#avisos_lembrete"))), 15));
    gravar(QStringLiteral("avisos_dias_cobranca"),
        qBound(0, numero(valores.value(QStringLiteral("#avisos_cobranca"))), 30));
    if (valores.contains(QStringLiteral("#pix_validade")))
        Cobranca::definirValidadePixDias(numero(valores.value(QStringLiteral("#pix_validade"))));
    carregar();
}

void AvisosConfigBox::carregar()
{
    {
        const QSignalBlocker b1(caixaLigar), b2(campoLembrete), b3(campoCobranca),
            b4(campoValidadePix);
        campoValidadePix->setValue(Cobranca::validadePixDias());
        caixaLigar->setChecked(CfgApp::ler(QStringLiteral("avisos_ativo")) == QLatin1String("1"));
        campoLembrete->setValue(
            numero(CfgApp::ler(QStringLiteral("avisos_dias_lembrete"), QStringLiteral("3"))));
        campoCobranca->setValue(
            numero(CfgApp::ler(QStringLiteral("avisos_dias_cobranca"), QStringLiteral("7"))));
    }
    atualizarSufixos();
    atualizarSituacao();
}

void AvisosConfigBox::setSomenteLeitura(bool somenteLeitura)
{
    for (QWidget* w :
        std::initializer_list<QWidget*>{caixaLigar, campoLembrete, campoCobranca, campoValidadePix})
        w->setEnabled(!somenteLeitura);
}

void AvisosConfigBox::atualizarSituacao()
{
    rotuloSituacao->setText(CfgApp::ler(QStringLiteral("avisos_ativo")) == QLatin1String("1")
            ? QStringLiteral("<span style='color:#2f9e44'><b>✅ Os avisos estão ligados.</b></span>")
            : QStringLiteral("Os avisos estão <b>desligados</b>."));
}

void AvisosConfigBox::atualizarSufixos()
{
    campoLembrete->setSuffix(campoLembrete->value() == 1
            ? QStringLiteral(" dia antes do vencimento")
            : QStringLiteral(" dias antes do vencimento"));
    campoCobranca->setSuffix(
        campoCobranca->value() == 1 ? QStringLiteral(" dia") : QStringLiteral(" dias"));
}
