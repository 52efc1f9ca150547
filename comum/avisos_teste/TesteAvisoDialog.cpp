/*
 * Builds a dialog where the user fills in sample data, previews a notification and sends it for
 * real as a test over WhatsApp or e-mail. The product description passed in supplies the message
 * types, the fields and the callbacks that shape and carry out the requests. An edit to a field
 * disables the send button and restarts a short timer, which then asks the server for a simulated
 * run; a good reply fills the preview and enables the button. Preview and sending build their
 * request through the same method, so they apply the same checks. Replies arrive through callbacks
 * that first check that the dialog still exists.
 */
#include "TesteAvisoDialog.h"

#include "Relogio.h"
#include "Texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the placeholders, the tooltip and the error texts, so the hint in the field and the
// message after a mistake show the same example.
const QString kNumeroDeFora = QStringLiteral("+351 912 345 678");
const QString kEmailExemplo = QStringLiteral("voce@exemplo.com.br");

// Takes a form label and drops every colon, so that "Valor:" can be quoted inside an error message
// as "Valor". The argument is a copy, so the label itself does not change.
QString semDoisPontos(QString rotulo)
{
    return rotulo.remove(QLatin1Char(':'));
}

} // namespace

TesteAvisoDialog::TesteAvisoDialog(
    const Produto& p, const QString& celular, const QString& email, QWidget* parent)
    : QDialog(parent)
    , produto(p)
{
    setWindowTitle(QStringLiteral("Teste dos avisos"));
    setMinimumWidth(580);
    auto* layout = new QVBoxLayout(this);
    auto* explica = new QLabel(
        QStringLiteral("A <b>prévia</b> mostra a mensagem como %1 vai receber, sem enviar nada.<br>"
                       "<b>Enviar teste</b> manda de verdade para o seu celular ou e-mail, marcado "
                       "como teste no servidor (com dados de exemplo; não liga a nenhuma cobrança "
                       "real).")
            .arg(
                produto.destinatario.isEmpty() ? QStringLiteral("a pessoa") : produto.destinatario),
        this);
    explica->setWordWrap(true);
    layout->addWidget(explica);

    auto* grupoDados = new QGroupBox(QStringLiteral("Dados do teste"), this);
    auto* form = new QFormLayout(grupoDados);
    listaCanal = new QComboBox(grupoDados);
    listaCanal->setObjectName(QStringLiteral("canal"));
    // The second argument is the code kept as item data. ehWhatsApp() compares that code, so the
    // visible title can change freely but "whatsapp" cannot.
    listaCanal->addItem(QStringLiteral("WhatsApp"), QStringLiteral("whatsapp"));
    listaCanal->addItem(QStringLiteral("E-mail"), QStringLiteral("email"));
    form->addRow(QStringLiteral("Enviar por:"), listaCanal);
    listaTipo = new QComboBox(grupoDados);
    listaTipo->setObjectName(QStringLiteral("tipo"));
    for (const Tipo& t : std::as_const(produto.tipos))
        listaTipo->addItem(t.titulo, t.codigo);
    form->addRow(QStringLiteral("Tipo de mensagem:"), listaTipo);
    // One editor per field, whatever the message type; atualizarCampos() later shows just those
    // the chosen type uses. The widget class chosen here for each c.tipo is what montarPedido(),
    // valorParaPrevia() and valoresLidos() cast back to, so a change here must be repeated in all
    // three.
    for (const Campo& c : std::as_const(produto.campos)) {
        QWidget* editor = nullptr;
        if (c.tipo == 1) {
            // The product may supply its own date widget; a plain QDateEdit is created when it has
            // no factory or the factory returns null.
            QDateEdit* d = produto.campoData ? produto.campoData(grupoDados) : nullptr;
            if (!d) {
                d = new QDateEdit(grupoDados);
                d->setCalendarPopup(true);
                d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            }
            bool ok = false;
            const int dias = c.valor.toInt(&ok);
            // For a date, c.valor is an offset in days from today, not a date: "3" starts the
            // field three days ahead, and an empty or non-numeric text starts it today.
            d->setDate(Relogio::hoje().addDays(ok ? dias : 0));
            // Connected after the initial date is set. agendarPrevia() uses botaoEnviar and
            // relogio, which are created further down, so it must not run while the form is being
            // filled in.
            connect(d, &QDateEdit::dateChanged, this, &TesteAvisoDialog::agendarPrevia);
            editor = d;
        } else if (c.tipo == 2) {
            auto* h = new QTimeEdit(grupoDados);
            h->setDisplayFormat(QStringLiteral("HH'h'mm"));
            // The initial time is read as HH:mm, with 14:00 when the field brings none. The screen
            // shows it as 14h00, but the request goes back to HH:mm.
            h->setTime(QTime::fromString(
                c.valor.isEmpty() ? QStringLiteral("14:00") : c.valor, QStringLiteral("HH:mm")));
            connect(h, &QTimeEdit::timeChanged, this, &TesteAvisoDialog::agendarPrevia);
            editor = h;
        } else {
            auto* e = new QLineEdit(c.valor, grupoDados);
            // Zero or a negative size means no limit of its own, and the line edit keeps its
            // default maximum.
            if (c.tamanhoMaximo > 0)
                e->setMaxLength(c.tamanhoMaximo);
            if (c.tipo == 3)
                e->setPlaceholderText(QStringLiteral("ex.: 1.500,00"));
            connect(e, &QLineEdit::textChanged, this, &TesteAvisoDialog::agendarPrevia);
            editor = e;
        }
        editor->setObjectName(QStringLiteral("campo_") + c.chave);
        if (!c.dica.isEmpty())
            editor->setToolTip(c.dica);
        auto* rotulo = new QLabel(c.rotulo, grupoDados);
        form->addRow(rotulo, editor);
        // Editor and label are stored under the same key because atualizarCampos() has to hide
        // both; hiding the editor alone would leave its label in the form.
        editores.insert(c.chave, editor);
        rotulos.insert(c.chave, rotulo);
    }
    campoCelular = new QLineEdit(celular, grupoDados);
    campoCelular->setObjectName(QStringLiteral("celular"));
    campoCelular->setPlaceholderText(QStringLiteral("(49) 99999-0000   ou   ") + kNumeroDeFora);
    campoCelular->setToolTip(
        QStringLiteral(
            "Para onde vai o teste. Já vem com o seu celular do cadastro.\nNúmero de fora "
            "do Brasil: comece com + e o código do país, sem o 0 depois do código (ex.: ")
        + kNumeroDeFora + QStringLiteral(")."));
    rotuloCelular = new QLabel(QStringLiteral("Enviar para (celular):"), grupoDados);
    form->addRow(rotuloCelular, campoCelular);
    campoEmail = new QLineEdit(email, grupoDados);
    campoEmail->setObjectName(QStringLiteral("email"));
    campoEmail->setPlaceholderText(kEmailExemplo);
    campoEmail->setToolTip(
        QStringLiteral("Para onde vai o teste. Já vem com o seu e-mail do cadastro."));
    rotuloEmail = new QLabel(QStringLiteral("Enviar para (e-mail):"), grupoDados);
    form->addRow(rotuloEmail, campoEmail);
    layout->addWidget(grupoDados);

    grupoPrevia = new QGroupBox(QStringLiteral("Prévia da mensagem"), this);
    auto* lp = new QVBoxLayout(grupoPrevia);
    previa = new QTextEdit(grupoPrevia);
    previa->setObjectName(QStringLiteral("previa"));
    previa->setReadOnly(true);
    previa->setMinimumHeight(170);
    lp->addWidget(previa);
    // The stretch factor gives the extra height of a resized window to the preview, while the
    // result box stays at its fixed height.
    layout->addWidget(grupoPrevia, 1);

    auto* grupoResultado = new QGroupBox(QStringLiteral("Resultado do envio"), this);
    auto* lr = new QVBoxLayout(grupoResultado);
    resultado = new QPlainTextEdit(grupoResultado);
    resultado->setObjectName(QStringLiteral("resultado"));
    resultado->setReadOnly(true);
    resultado->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    resultado->setFixedHeight(95);
    resultado->setPlaceholderText(QStringLiteral("Nenhum envio ainda."));
    lr->addWidget(resultado);
    layout->addWidget(grupoResultado);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botaoEnviar = new QPushButton(QStringLiteral("Enviar teste"), this);
    botaoEnviar->setObjectName(QStringLiteral("enviar"));
    // Starts disabled, because sending is offered after the server has accepted a simulated run of
    // the request.
    botaoEnviar->setEnabled(false);
    botaoEnviar->setToolTip(QStringLiteral("Manda de verdade, marcado como teste"));
    botaoEnviar->setMinimumWidth(140);
    botoes->addWidget(botaoEnviar);
    botoes->addSpacing(20);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setMinimumWidth(140);
    botoes->addWidget(fechar);
    botoes->addStretch();
    layout->addLayout(botoes);

    relogio = new QTimer(this);
    // Single shot and restarted at each edit, so a burst of typing yields one preview request,
    // half a second after the last key.
    relogio->setSingleShot(true);
    relogio->setInterval(500);
    connect(relogio, &QTimer::timeout, this, &TesteAvisoDialog::atualizarPrevia);
    // Changing the channel or the type swaps the visible fields, so these two go straight to
    // atualizarCampos() with no delay. Text edits go through the timer instead.
    connect(listaCanal, &QComboBox::currentIndexChanged, this, &TesteAvisoDialog::atualizarCampos);
    connect(listaTipo, &QComboBox::currentIndexChanged, this, &TesteAvisoDialog::atualizarCampos);
    connect(campoCelular, &QLineEdit::textChanged, this, &TesteAvisoDialog::agendarPrevia);
    connect(campoEmail, &QLineEdit::textChanged, this, &TesteAvisoDialog::agendarPrevia);
    connect(botaoEnviar, &QPushButton::clicked, this, &TesteAvisoDialog::enviar);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    // The combos were filled before their signals were connected, so nothing has set the visible
    // fields yet. This call does it and asks for the first preview; it must stay last because it
    // touches the preview, the result box, the timer and the button.
    atualizarCampos();
}

bool TesteAvisoDialog::ehWhatsApp() const
{
    return listaCanal->currentData().toString() == QLatin1String("whatsapp");
}

// Looks up the chosen type by its code and returns the keys of the fields it uses. With no
// matching type the list is empty, which hides all the product's fields and leaves them out of the
// request.
QStringList TesteAvisoDialog::camposDoTipo() const
{
    const QString codigo = listaTipo->currentData().toString();
    for (const Tipo& t : produto.tipos)
        if (t.codigo == codigo)
            return t.campos;
    return {};
}

// Brings the form in line with the chosen channel and type, then renews the preview. Hidden
// editors keep their contents, so going back to a type shows what was typed before.
void TesteAvisoDialog::atualizarCampos()
{
    const QStringList visiveis = camposDoTipo();
    for (auto it = editores.cbegin(); it != editores.cend(); ++it) {
        const bool ver = visiveis.contains(it.key());
        it.value()->setVisible(ver);
        rotulos.value(it.key())->setVisible(ver);
    }
    const bool whats = ehWhatsApp();
    campoCelular->setVisible(whats);
    rotuloCelular->setVisible(whats);
    campoEmail->setVisible(!whats);
    rotuloEmail->setVisible(!whats);
    grupoPrevia->setTitle(
        whats ? QStringLiteral("Prévia da mensagem") : QStringLiteral("Prévia do e-mail"));
    previa->setToolTip(
        QStringLiteral("O seu nome e os seus contatos vêm do cadastro no servidor do "
                       "%1 (atualizados ao salvar as Configurações).")
            .arg(produto.nome));
    // The text left from an earlier send belongs to the previous channel or type, so it is
    // removed.
    resultado->clear();
    // A timer still pending from an edit would ask for a second, identical preview right after the
    // one requested below.
    relogio->stop();
    atualizarPrevia();
}

void TesteAvisoDialog::agendarPrevia()
{
    // The edited data has not been previewed yet, so the button goes off at once, without waiting
    // for the timer.
    botaoEnviar->setEnabled(false);
    relogio->start();
}

// montarPedido() takes an empty return as a number that cannot be used and stops with an error.
QString TesteAvisoDialog::destinoWhatsApp(const QString& texto)
{
    return Texto::normalizarCelular(texto);
}

// Reads an amount in Brazilian notation into whole cents, avoiding floating point. "R$ 1.500,00"
// loses the symbol and the dots, becomes "1500,00" and gives 150000. On false, centavos is left as
// it was.
bool TesteAvisoDialog::lerCentavos(const QString& texto, qint64& centavos)
{
    QString t = texto.trimmed();
    t.remove(QStringLiteral("R$"));
    t = t.trimmed();
    t.remove(QLatin1Char('.'));
    // Up to nine digits of reais and, after a comma, one or two of cents. A minus sign, an empty
    // text or a third decimal does not match.
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,9})(,(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch())
        return false;
    QString cents = m.captured(3);
    // A single decimal digit means tenths: "150,5" becomes 150 and "50", which gives 15050 cents
    // and not 15005.
    if (cents.size() == 1)
        cents += QLatin1Char('0');
    centavos = m.captured(1).toLongLong() * 100 + (cents.isEmpty() ? 0 : cents.toLongLong());
    return true;
}

// Checks the form and builds the path and body used by both the preview and the real send. It
// stops at the first problem and returns false with the message in erro; caminho and corpo are
// written only after everything has passed.
bool TesteAvisoDialog::montarPedido(QString& caminho, QJsonObject& corpo, QString& erro) const
{
    const bool whats = ehWhatsApp();
    QString destino;
    if (whats) {
        destino = destinoWhatsApp(campoCelular->text());
        if (destino.isEmpty()) {
            erro = QStringLiteral(
                       "Preencha o celular para onde enviar, com DDD (ex.: (49) 99999-0000). "
                       "De fora do Brasil: + e o código do país (ex.: ")
                + kNumeroDeFora + QStringLiteral(").");
            return false;
        }
    } else {
        destino = campoEmail->text().trimmed();
        static const QRegularExpression forma(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!forma.match(destino).hasMatch()) {
            erro = QStringLiteral("Preencha o e-mail para onde enviar (ex.: ") + kEmailExemplo
                + QStringLiteral(").");
            return false;
        }
    }
    const QStringList visiveis = camposDoTipo();
    QMap<QString, QString> valores;
    for (const Campo& c : produto.campos) {
        QWidget* w = editores.value(c.chave);
        // Fields that the chosen type does not use are skipped before validation, so an empty
        // hidden field cannot block the request.
        if (!visiveis.contains(c.chave) || !w)
            continue;
        if (c.tipo == 2) {
            valores.insert(
                c.chave, static_cast<QTimeEdit*>(w)->time().toString(QStringLiteral("HH:mm")));
        } else if (c.tipo == 1) {
            valores.insert(
                c.chave, static_cast<QDateEdit*>(w)->date().toString(QStringLiteral("yyyy-MM-dd")));
        } else if (c.tipo == 3) {
            qint64 centavos = 0;
            // Zero is well formed for lerCentavos() but makes no sense as an amount here, so
            // "0,00" gets the same error as a text that cannot be read.
            if (!lerCentavos(static_cast<QLineEdit*>(w)->text(), centavos) || centavos < 1) {
                erro = QStringLiteral(
                    "Preencha um valor válido em \"%1\" (ex.: 150,00 ou 1.500,00).")
                           .arg(semDoisPontos(c.rotulo));
                return false;
            }
            // The amount travels as a text of cents, so 1.500,00 goes as "150000". valoresLidos()
            // builds its keys in this same form.
            valores.insert(c.chave, QString::number(centavos));
        } else {
            const QString t = static_cast<QLineEdit*>(w)->text().trimmed();
            if (t.isEmpty()) {
                erro = QStringLiteral("Preencha \"%1\".").arg(semDoisPontos(c.rotulo));
                return false;
            }
            valores.insert(c.chave, t);
        }
    }
    // The product provides the step that turns the values into the server's fields. Without it
    // there is no request to build, and false comes back with erro empty.
    if (!produto.montarDados) {
        erro.clear();
        return false;
    }
    QString tipo;
    QJsonObject dados, referencia;
    // The callback fills in tipo, dados and referencia, and may refuse by returning false. The
    // tipo it returns goes into the body, and may differ from the code chosen in the list.
    if (!produto.montarDados(listaTipo->currentData().toString(),
            whats ? QStringLiteral("whatsapp") : QStringLiteral("email"), valores, tipo, dados,
            referencia, erro))
        return false;
    // The test mark is set here, in the shared method, so neither the preview nor the real send
    // can go out without it.
    corpo = QJsonObject{{QStringLiteral("tipo"), tipo}, {QStringLiteral("destino"), destino},
        {QStringLiteral("dados"), dados}, {QStringLiteral("teste"), true}};
    if (!referencia.isEmpty())
        corpo.insert(QStringLiteral("referencia"), referencia);
    caminho = whats ? QStringLiteral("/v1/avisos/whatsapp") : QStringLiteral("/v1/avisos/email");
    return true;
}

// Asks the server for a simulated run with the current data and shows the outcome. When the form
// itself has a problem, the message takes the place of the preview and no request is made.
void TesteAvisoDialog::atualizarPrevia()
{
    QString caminho, erro;
    QJsonObject corpo;
    if (!montarPedido(caminho, corpo, erro)) {
        previaOk = false;
        previa->setPlainText(QStringLiteral("⚠ ") + erro);
        botaoEnviar->setEnabled(false);
        return;
    }
    // Numbers each preview request. The reply compares its own number with the current one, so a
    // slow answer to an older request cannot replace the preview of a newer one.
    ++geracao;
    previa->setPlainText(QStringLiteral("Gerando a prévia..."));
    // Added only on this path; enviar() uses the same body without it, and that is what separates
    // a preview from a real send.
    corpo.insert(QStringLiteral("simular"), true);
    QPointer<TesteAvisoDialog> eu(this);
    const int minha = geracao;
    produto.requisitar(caminho, corpo,
        [eu, minha, corpo](int status, const QJsonObject& resposta, const QString& erroTexto) {
            // The dialog may have been destroyed before the reply; the QPointer is then null and
            // must be tested before geracao is read.
            if (!eu || eu->geracao != minha)
                return;
            // Both the status and the "ok" field must agree; a 200 reply without "ok" counts as a
            // failure.
            eu->previaOk = status == 200 && resposta.value(QStringLiteral("ok")).toBool(false);
            if (eu->previaOk)
                eu->previa->setPlainText(eu->mostrarPrevia(resposta, corpo));
            else
                eu->previa->setPlainText(QStringLiteral("⚠ ")
                    + (eu->produto.textoDoErro
                            ? eu->produto.textoDoErro(status, resposta, erroTexto)
                            : erroTexto));
            // A preview reply that arrives during a send must not turn the button back on, or the
            // user could send twice.
            eu->botaoEnviar->setEnabled(eu->previaOk && !eu->enviando);
        });
}

// Formats one field for the e-mail summary, as a person would read it rather than as it goes in
// the request. The editor must exist for the field, which mostrarPrevia() checks before calling.
QString TesteAvisoDialog::valorParaPrevia(const Campo& c) const
{
    QWidget* w = editores.value(c.chave);
    if (c.tipo == 1)
        return static_cast<QDateEdit*>(w)->date().toString(QStringLiteral("dd/MM/yyyy"));
    if (c.tipo == 2)
        return static_cast<QTimeEdit*>(w)->time().toString(QStringLiteral("HH'h'mm"));
    const QString t = static_cast<QLineEdit*>(w)->text().trimmed();
    qint64 centavos = 0;
    if (c.tipo == 3 && lerCentavos(t, centavos))
        return Texto::dinheiro(centavos);
    return c.tipo == 3 ? QStringLiteral("R$ ") + t : t;
}

// Maps the form in which dates and amounts go in the request to the form a person reads:
// yyyy-MM-dd to dd/MM/yyyy, and "150000" to the text from Texto::dinheiro(). Two fields with the
// same value share one entry.
QMap<QString, QString> TesteAvisoDialog::valoresLidos() const
{
    QMap<QString, QString> lidos;
    const QStringList visiveis = camposDoTipo();
    for (const Campo& c : produto.campos) {
        QWidget* w = editores.value(c.chave);
        if (!w || !visiveis.contains(c.chave))
            continue;
        if (c.tipo == 1) {
            const QDate d = static_cast<QDateEdit*>(w)->date();
            lidos.insert(
                d.toString(QStringLiteral("yyyy-MM-dd")), d.toString(QStringLiteral("dd/MM/yyyy")));
        } else if (c.tipo == 3) {
            qint64 centavos = 0;
            if (lerCentavos(static_cast<QLineEdit*>(w)->text(), centavos))
                lidos.insert(QString::number(centavos), Texto::dinheiro(centavos));
        }
    }
    return lidos;
}

// Builds the preview text from the server's reply. A reply that names a template is shown as the
// WhatsApp message; without one, the text is a summary of the e-mail with its recipient, subject
// and data.
QString TesteAvisoDialog::mostrarPrevia(const QJsonObject& resposta, const QJsonObject& corpo) const
{
    const QJsonObject parametros = resposta.value(QStringLiteral("parametros")).toObject();
    const QString modelo = parametros.value(QStringLiteral("template")).toString();
    // Os valores como quem recebe os lê: a data e o dinheiro dos campos, não o que vai no pedido.
    const QMap<QString, QString> lidos = valoresLidos();
    QStringList valores;
    for (const QJsonValue& v : parametros.value(QStringLiteral("valores")).toArray()) {
        // Going through QVariant also turns numbers into text, where toString() on the JSON value
        // would return an empty string for them.
        const QString bruto = v.toVariant().toString();
        // A value with no readable form, such as a name, is shown just as the server returned it.
        valores << lidos.value(bruto, bruto);
    }
    QString texto;
    if (!modelo.isEmpty()) {
        const QString base = produto.textoDoModelo ? produto.textoDoModelo(modelo) : QString();
        if (!base.isEmpty()) {
            texto = base;
            // Placeholders count from 1 and the list from 0, so {{2}} receives valores[1].
            for (qsizetype i = valores.size(); i >= 1; --i)
                texto.replace(QStringLiteral("{{%1}}").arg(i), valores[i - 1]);
        } else {
            QStringList linhas;
            // When the product has no text for the template, its name and numbered values are
            // listed instead. The value goes in with the last arg(), so a percent sign inside it
            // is not taken as a placeholder.
            for (qsizetype i = 0; i < valores.size(); ++i)
                linhas << QStringLiteral("{{%1}} = %2").arg(i + 1).arg(valores[i]);
            texto = QStringLiteral("Modelo: ") + modelo + QStringLiteral("\n\n")
                + linhas.join(QLatin1Char('\n'));
        }
    } else {
        QStringList linhas{QStringLiteral("✅ O servidor conferiu o pedido: o e-mail pode sair."),
            QString(),
            QStringLiteral("Para: ") + corpo.value(QStringLiteral("destino")).toString()};
        const QString assunto = resposta.value(QStringLiteral("assunto")).toString();
        if (!assunto.isEmpty())
            linhas << QStringLiteral("Assunto: ") + assunto;
        linhas << QString() << QStringLiteral("Com os dados:");
        const QStringList visiveis = camposDoTipo();
        for (const Campo& c : produto.campos)
            if (visiveis.contains(c.chave) && editores.contains(c.chave))
                linhas << QStringLiteral("  ") + c.rotulo + QLatin1Char(' ') + valorParaPrevia(c);
        texto = linhas.join(QLatin1Char('\n'));
    }
    if (corpo.value(QStringLiteral("tipo")).toString() == QLatin1String("cobranca")) {
        const QJsonObject dados = corpo.value(QStringLiteral("dados")).toObject();
        // Whether a PIX was asked for is judged by the request, and whether it will go by the
        // reply. If it was asked for but the reply brings no "pix" object, neither note is added.
        const bool temPix = dados.contains(QStringLiteral("pix_copia_cola"))
            || dados.contains(QStringLiteral("recebimento_cobranca_id"));
        if (temPix && resposta.value(QStringLiteral("pix")).isObject())
            texto += QStringLiteral(
                "\n\n💠 Vai com o link \"Pagar com PIX\" (QR Code e copia e cola), "
                "gerado no envio.");
        else if (!temPix)
            texto.prepend(
                QStringLiteral("⚠ Sem o PIX: não há conta de recebimento com chave PIX para "
                               "esta cobrança (cadastre em Contas de recebimento).\n\n"));
    }
    if (produto.avisosDoPix)
        for (const QString& w : produto.avisosDoPix(resposta))
            texto.prepend(QStringLiteral("⚠ ") + w + QStringLiteral("\n\n"));
    return texto;
}

// Builds the request again from the fields as they are now and sends it for real. A form error
// goes to the result box and leaves the preview alone.
void TesteAvisoDialog::enviar()
{
    QString caminho, erro;
    QJsonObject corpo;
    if (!montarPedido(caminho, corpo, erro)) {
        resultado->setPlainText(QStringLiteral("❌ ") + erro);
        return;
    }
    // Set before the request goes out and cleared only in mostrarResultado(). The product's
    // requisitar must therefore call back on failure too, or the button stays disabled with
    // "Enviando...".
    enviando = true;
    botaoEnviar->setEnabled(false);
    botaoEnviar->setText(QStringLiteral("Enviando..."));
    resultado->clear();
    QPointer<TesteAvisoDialog> eu(this);
    // The channel is noted at the click, because the user can change the list before the reply
    // arrives and the result has to describe what was sent.
    const bool whats = ehWhatsApp();
    produto.requisitar(caminho, corpo,
        [eu, whats, corpo](int status, const QJsonObject& resposta, const QString& erroTexto) {
            if (eu)
                eu->mostrarResultado(whats, corpo, status, resposta, erroTexto);
        });
}

// Ends a send: frees the button and writes the outcome. The recipient and type come from the body
// that was sent, not from the form.
void TesteAvisoDialog::mostrarResultado(bool whats, const QJsonObject& corpo, int status,
    const QJsonObject& resposta, const QString& erro)
{
    enviando = false;
    botaoEnviar->setText(QStringLiteral("Enviar teste"));
    // Goes back to the state of the last preview instead of simply enabling, since that preview
    // may have failed in the meantime.
    botaoEnviar->setEnabled(previaOk);
    const QJsonValue id = resposta.value(QStringLiteral("aviso_id"));
    // The number may come as a JSON number or as text. Going through qint64 avoids the short
    // format for doubles, which would show 1234567 as 1.23457e+06. A missing id gives an empty
    // text, and its line is left out.
    const QString numero = id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
    QStringList linhas;
    if (status == 200 && resposta.value(QStringLiteral("ok")).toBool(false)) {
        if (whats) {
            // The real reply also carries the template values, so the preview is redrawn with what
            // the server reports for this send.
            if (resposta.value(QStringLiteral("parametros")).isObject())
                previa->setPlainText(mostrarPrevia(resposta, corpo));
            linhas << QStringLiteral("✅ Enviado! O WhatsApp aceitou a mensagem (a entrega é "
                                     "confirmada depois, no servidor).");
            if (!numero.isEmpty())
                linhas << QStringLiteral("Número do aviso no servidor: ") + numero;
            const QString mensagem = resposta.value(QStringLiteral("mensagem_id")).toString();
            if (!mensagem.isEmpty())
                linhas << QStringLiteral("ID da mensagem no WhatsApp: ") + mensagem;
        } else {
            linhas << QStringLiteral("✅ E-mail de teste enviado para ")
                    + corpo.value(QStringLiteral("destino")).toString() + QLatin1Char('.')
                   << QStringLiteral(
                          "Confira a caixa de entrada (se não aparecer em alguns minutos, "
                          "olhe também a pasta de spam).");
            if (!numero.isEmpty())
                linhas << QStringLiteral("Número do aviso no servidor: ") + numero;
        }
        // A missing "pix" becomes an empty object and then an empty link, so no separate test is
        // needed.
        const QJsonObject pix = resposta.value(QStringLiteral("pix")).toObject();
        const QString link = pix.value(QStringLiteral("link")).toString();
        if (!link.isEmpty()) {
            QString l = QStringLiteral("Link do PIX: ") + link;
            const QString expira = pix.value(QStringLiteral("expira_em")).toString();
            // The expiry is tried with milliseconds and then without. If neither form can be read,
            // the link is still shown, just without its validity.
            QDateTime quando = QDateTime::fromString(expira, Qt::ISODateWithMs);
            if (!quando.isValid())
                quando = QDateTime::fromString(expira, Qt::ISODate);
            if (quando.isValid())
                l += QStringLiteral("  (vale até ")
                    + quando.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))
                    + QLatin1Char(')');
            linhas << l;
        } else if (corpo.value(QStringLiteral("tipo")).toString() == QLatin1String("cobranca")) {
            // Said only for charges, where a link could be expected; other types finish without
            // mentioning PIX.
            linhas << QStringLiteral("Saiu sem o link do PIX.");
        }
    } else {
        linhas << QStringLiteral("❌ ")
                + (produto.textoDoErro ? produto.textoDoErro(status, resposta, erro) : erro);
        // A failed send can still bring an aviso number, and it is shown so the attempt can be
        // found on the server.
        if (!numero.isEmpty())
            linhas << QStringLiteral("Número do aviso no servidor: ") + numero;
    }
    // Runs after success and failure alike, and here the warnings keep the order in which the
    // product returns them.
    if (produto.avisosDoPix)
        for (const QString& w : produto.avisosDoPix(resposta))
            linhas << QStringLiteral("⚠ ") + w;
    resultado->setPlainText(linhas.join(QLatin1Char('\n')));
}
