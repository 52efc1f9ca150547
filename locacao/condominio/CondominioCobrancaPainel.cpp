/*
 * Fills, shows and reads back the form that says how a condominium charges its monthly quotas.
 * Data comes in through carregar, which loads the stored configuration into the widgets with their
 * signals muted. User edits go out as mudou, and atualizar then sets which fields are enabled and
 * rewrites the summary text. On saving, valores turns the widgets into strings and conferir
 * decides whether they may be written. The flag m_naoLida, set by carregar, links these steps:
 * after a failed read the fields stay disabled and conferir refuses the save, so defaults cannot
 * replace a configuration that was never read.
 */
#include "CondominioCobrancaPainel.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "CondominioConfig.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Texto.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

namespace {

// The group type for which the summary is written and the "@" keys are produced; other types get
// only the due day from this panel.
const QString condominio = QStringLiteral("condominio");

// The spin box is created without a parent; the layout that receives it hands it to the panel. Two
// decimals match the two that valores writes, so a value does not change between screen and saved
// text.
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

const QString textoNaoLida = QStringLiteral(
    "Não foi possível ler a cobrança das cotas deste condomínio (multa, juros, cota). Feche a "
    "ficha e abra de novo; nada desta aba é gravado assim.");

} // namespace

CondominioCobrancaPainel::CondominioCobrancaPainel(QWidget* pai)
    : PainelDoGrupo(pai)
{
    // Creating the layout with this installs it on the panel, so the widgets added to it become
    // children of the panel and are deleted along with it.
    m_form = new QFormLayout(this);
    m_modo = new QComboBox;
    m_modo->setObjectName(QStringLiteral("modoCobranca"));
    // The item data ("fixa", "rateio") is what gets saved, while carregar selects by position.
    // Changing the order of these items, or of those in m_divisao, means changing the indexes
    // there too.
    m_modo->addItem(QStringLiteral("Cota fixa"), QStringLiteral("fixa"));
    m_modo->addItem(
        QStringLiteral("Rateio das despesas do mês anterior"), QStringLiteral("rateio"));
    m_form->addRow(QStringLiteral("Como cobrar:"), m_modo);

    m_divisao = new QComboBox;
    m_divisao->addItem(QStringLiteral("pela fração ideal"), QStringLiteral("fracao"));
    m_divisao->addItem(QStringLiteral("em partes iguais"), QStringLiteral("igual"));
    m_form->addRow(QStringLiteral("Dividir:"), m_divisao);

    m_cota = new CampoValor;
    m_cota->setObjectName(QStringLiteral("cotaPadrao"));
    m_cota->setToolTip(QStringLiteral(
        "O valor de cada unidade. Uma unidade com valor diferente: em Condomínio → Cotas, "
        "clique na \"Cota do mês\" dela."));
    m_form->addRow(QStringLiteral("Cota padrão:"), m_cota);

    m_fundo = percentual(100, QStringLiteral(" %"), 120,
        QStringLiteral(
            "O fundo de reserva sai SEPARADO na cobrança (\"Fundo de reserva\"), sobre o "
            "valor da cota. 0 = sem fundo de reserva."));
    m_form->addRow(QStringLiteral("Fundo de reserva:"), m_fundo);

    // The range goes up to 20 on purpose of the check in conferir: a fine above the legal limit
    // can be typed, and is confirmed by the user when saving.
    m_multa = percentual(20, QStringLiteral(" % de multa"), 160,
        QStringLiteral("Cota paga depois do vencimento. O Código Civil (art. 1.336, § 1º) "
                       "limita a multa a 2%."));
    m_multa->setObjectName(QStringLiteral("multa"));
    m_juros = percentual(10, QStringLiteral(" % de juros ao mês"), 200,
        QStringLiteral("Os juros da convenção do condomínio (se ela não disser, 1% ao mês), "
                       "contados por dia de atraso"));
    auto* atraso = new QHBoxLayout;
    atraso->addWidget(m_multa);
    atraso->addWidget(m_juros);
    atraso->addStretch();
    m_form->addRow(QStringLiteral("Em atraso:"), atraso);

    m_vencimento = new QSpinBox;
    m_vencimento->setObjectName(QStringLiteral("vencimento"));
    // Days 1 to 28 exist in every month, February included, so no due date has to be adjusted for
    // short months.
    m_vencimento->setRange(1, 28);
    m_vencimento->setPrefix(QStringLiteral("dia "));
    m_vencimento->setMaximumWidth(100);
    m_vencimento->setToolTip(QStringLiteral("Dia do mês em que vencem as cotas de condomínio"));
    m_form->addRow(QStringLiteral("Vencimento:"), m_vencimento);

    m_resumo = new QLabel;
    m_resumo->setWordWrap(true);
    m_resumo->setTextFormat(Qt::RichText);
    m_resumo->setObjectName(QStringLiteral("resumoCobranca"));
    m_resumo->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_form->addRow(m_resumo);

    auto avisar = [this] { emit mudou(); };
    // The rows are switched before mudou goes out, so whoever reacts to the signal already finds
    // the form laid out for the new mode.
    connect(m_modo, &QComboBox::currentIndexChanged, this, [this] {
        aplicarModo();
        emit mudou();
    });
    connect(m_vencimento, &QSpinBox::valueChanged, this, avisar);
    connect(m_divisao, &QComboBox::currentIndexChanged, this, avisar);
    connect(m_cota, &CampoValor::valueChanged, this, avisar);
    for (QDoubleSpinBox* s : {m_fundo, m_multa, m_juros})
        connect(s, &QDoubleSpinBox::valueChanged, this, avisar);
}
// An id of 0 or less means a group not yet saved: nothing is read, the fields take the Config
// defaults (fixed quota, 2% fine, 1% interest) and day 10, and m_naoLida ends up false because leu
// keeps its initial true.
void CondominioCobrancaPainel::carregar(qint64 idGrupo, const QMap<QString, QString>& grupo)
{
    bool leu = true;
    const Condominio::Config c
        = idGrupo > 0 ? Condominio::config(idGrupo, &leu) : Condominio::Config();
    m_naoLida = !leu;
    // These are the widgets whose changes emit mudou. They are muted while being filled, otherwise
    // loading a group would look like seven edits by the user.
    const QList<QObject*> campos
        = {m_vencimento, m_modo, m_divisao, m_cota, m_fundo, m_multa, m_juros};
    QList<bool> antes;
    // blockSignals returns the earlier state, kept here by position so that the loop below
    // restores it instead of unblocking a widget that was already blocked.
    for (QObject* o : campos)
        antes << o->blockSignals(true);
    // A missing or non-numeric dia_vencimento becomes 0 in toInt, and it is diaDeVencimento that
    // turns the number into the day to show.
    m_vencimento->setValue(idGrupo > 0
            ? Imoveis::diaDeVencimento(grupo.value(QStringLiteral("dia_vencimento")).toInt())
            : 10);
    // Muted, this change does not reach the handler that calls aplicarModo, which is why the
    // method calls it itself at the end.
    m_modo->setCurrentIndex(c.modo == QLatin1String("rateio") ? 1 : 0);
    m_divisao->setCurrentIndex(c.divisao == QLatin1String("igual") ? 1 : 0);
    m_cota->setCentavos(c.cotaPadrao);
    m_fundo->setValue(c.fundoReservaPct);
    m_multa->setValue(c.multaPct);
    m_juros->setValue(c.jurosMesPct);
    for (int i = 0; i < campos.size(); ++i)
        campos[i]->blockSignals(antes[i]);
    // O vencimento do grupo novo não espera o sinal: a ficha lê o valor.
    aplicarModo();
}
// Fields are enabled or disabled for every group type, since the due day applies to all of them,
// but the summary is rewritten only for a condominium. It depends on m_naoLida, so carregar has to
// run first for the group on display.
void CondominioCobrancaPainel::atualizar(const ImoveisExtensoes::EstadoDoGrupo& e)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_vencimento, m_modo, m_divisao, m_cota, m_fundo, m_multa, m_juros})
        w->setEnabled(!e.travado && !m_naoLida);
    if (e.tipo != condominio)
        return;
    if (m_naoLida) {
        m_resumo->setText(textoNaoLida);
        return;
    }
    // The summary is composed from what the widgets hold now, not from the saved configuration, so
    // it follows edits before they are stored.
    QString cobranca;
    if (m_modo->currentData().toString() != QLatin1String("rateio"))
        cobranca = QStringLiteral("Cada unidade paga a <b>cota padrão</b>, a menos que tenha um "
                                  "valor próprio (em Condomínio → Cotas, coluna \"Cota do mês\").");
    else
        cobranca = QStringLiteral("A cota de cada mês é o total das <b>despesas rateáveis do mês "
                                  "anterior</b> (menu Condomínio → Despesas), dividido %1.")
                       .arg(m_divisao->currentData().toString() == QLatin1String("igual")
                               ? QStringLiteral("em partes iguais")
                               : QStringLiteral("pela fração ideal"));
    if (m_fundo->value() > 0)
        cobranca
            += QStringLiteral(" O <b>fundo de reserva</b> (%1%) sai separado na cobrança, "
                              "sobre a cota.")
                   .arg(Texto::percentual(m_fundo->value(), Texto::Percentual::QuatroAlgarismos));
    m_resumo->setText(cobranca);
}
// The "@" prefix marks the keys that belong to condominio_config; gravarCobranca picks them by it
// and strips it. For another group type no such key is returned, so that function finds nothing to
// save and leaves the table alone.
QMap<QString, QString> CondominioCobrancaPainel::valores(const QString& tipo) const
{
    QMap<QString, QString> v;
    v.insert(QStringLiteral("dia_vencimento"), QString::number(m_vencimento->value()));
    if (tipo != condominio)
        return v;
    auto numero = [](double x) { return QString::number(x, 'f', 2); };
    v.insert(QStringLiteral("@modo"), m_modo->currentData().toString());
    v.insert(QStringLiteral("@divisao"), m_divisao->currentData().toString());
    v.insert(
        QStringLiteral("@cota_padrao"), Dinheiro::textoDecimal(qMax<qint64>(0, m_cota->centavos)));
    v.insert(QStringLiteral("@fundo"), numero(m_fundo->value()));
    v.insert(QStringLiteral("@multa"), numero(m_multa->value()));
    v.insert(QStringLiteral("@juros"), numero(m_juros->value()));
    return v;
}
// The presence of "@multa" tells whether the map carries condominium fields at all. Without it
// there is nothing to check here, and a failed read does not stop a group of another type from
// being saved.
bool CondominioCobrancaPainel::conferir(const QMap<QString, QString>& valores)
{
    // Os campos com os padrões gravariam por cima do que não foi lido.
    if (m_naoLida && valores.contains(QStringLiteral("@multa"))) {
        Caixas::informar(this, QStringLiteral("Imóveis"), textoNaoLida);
        return false;
    }
    if (!valores.contains(QStringLiteral("@multa")))
        return true;
    const double multa = valores.value(QStringLiteral("@multa")).toDouble();
    // The question appears only when the fine passes the limit, because || stops at the first true
    // operand. Declining it returns false, and the values are rejected.
    return !Imoveis::multaPassaDoLimite(multa)
        || Caixas::confirmar(this, QStringLiteral("Imóveis"),
            QStringLiteral("A multa de %1% passa do limite do Código Civil para condomínio "
                           "(2%, art. 1.336, § 1º).\n\nGravar assim mesmo?")
                .arg(Texto::percentual(multa, Texto::Percentual::QuatroAlgarismos)));
}
// Hiding a row keeps its value, and valores still returns it. A fixed quota therefore survives a
// switch to "rateio" and is there again when the user switches back.
void CondominioCobrancaPainel::aplicarModo()
{
    const bool rateio = m_modo->currentData().toString() == QLatin1String("rateio");
    m_form->setRowVisible(m_divisao, rateio);
    m_form->setRowVisible(m_cota, !rateio);
}
