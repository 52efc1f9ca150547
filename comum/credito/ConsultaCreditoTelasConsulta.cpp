/*
 * Asks the user to confirm one credit query, sends it, has the answer stored through gravar and
 * returns the stored id. The dialog runs modally, so the slots and the answer callback can share
 * the local variables of consultar while exec is running. A click takes the password, opens a wait
 * in DialogoConsulta and sends the request; the answer either ends the wait with a message or,
 * once stored, accepts the dialog. An application with its own date field registers it through
 * definirCampoData before calling consultar.
 */
#include "ConsultaCreditoTelas.h"

#include "Caixas.h"
#include "Relogio.h"
#include "Tons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ConsultaCreditoTelas {

namespace {

// Além do limite de transferência do cliente: depois disso a resposta já veio ou falhou.
constexpr int kEsperaMaximaMs = 90000;

// Enquanto o pedido está no ar, fechar (Cancelar, Esc, o X) só fica anotado: a
// resposta é tratada e gravada primeiro, e então o diálogo fecha.
class DialogoConsulta : public QDialog
{
public:
    using QDialog::QDialog;

    // Has to be set before a wait begins, since reject writes to it then without checking for
    // null.
    QLabel* status = nullptr;

    // The time limit is counted from here, for each attempt, and not from the opening of the
    // dialog.
    void comecarEspera()
    {
        m_esperando = true;
        m_fecharPedido = false;
        m_limite.start();
    }

    // A resposta foi tratada: um fechamento pedido no meio acontece agora.
    void terminarEspera()
    {
        soltar();
        if (m_fecharPedido && isVisible())
            QDialog::reject();
    }

    // A consulta foi gravada: o diálogo fecha aceito, pedido de fechar ou não.
    void aceitarGravada()
    {
        soltar();
        accept();
    }

    // Cancelar at 30 000 ms of waiting is only noted and explained in status; at 95 000 ms it
    // closes at once, so a lost answer cannot hold the window forever. Outside a wait this is the
    // plain QDialog close.
    void reject() override
    {
        if (m_esperando && m_limite.isValid() && m_limite.elapsed() < kEsperaMaximaMs) {
            m_fecharPedido = true;
            status->setText(
                QStringLiteral("Aguardando a resposta do SPC para guardar a consulta (ela já "
                               "pode ter sido cobrada); a janela fecha em seguida."));
            return;
        }
        QDialog::reject();
    }

protected:
    // The X is turned into reject, so it obeys the same wait as Cancelar and Esc. The event is
    // ignored because reject hides the dialog itself.
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        reject();
    }

private:
    void soltar()
    {
        m_esperando = false;
        m_limite.invalidate();
    }

    bool m_esperando = false;
    bool m_fecharPedido = false;
    QElapsedTimer m_limite;
};

std::function<QDateEdit*(QWidget*)>& fabricaCampoData()
{
    static std::function<QDateEdit*(QWidget*)> fabrica;
    return fabrica;
}

// O resumo do que vai ser consultado, com o custo, para conferir antes.
QString textoConferir(
    const ConsultaCredito::Config& config, const Alvo& alvo, const QString& produto)
{
    const bool pj = alvo.tipo == QLatin1String("J");
    const bool producao = config.ambiente == QLatin1String("producao");
    const QString pessoa = alvo.nome.trimmed().isEmpty()
        ? QString()
        : QStringLiteral("<b>Pessoa:</b> %1<br>").arg(alvo.nome.toHtmlEscaped());
    const QString custo = producao
        ? QStringLiteral("<span style='color:%1'><b>Esta consulta é cobrada pela CDL.</b></span>")
              .arg(Tons::tomNome(Tons::Tom::Ambar))
        : QStringLiteral("Teste: sem custo, com dados de mentira.");
    // The five values go into a single arg call, which replaces the markers in one pass: a %1
    // inside a product or operator is not taken for a marker. They are escaped because the label
    // shows rich text.
    return QStringLiteral("<b>Conferir antes de consultar</b><br><br>") + pessoa
        + QStringLiteral("<b>%1:</b> %2<br><b>Produto do SPC:</b> %3<br><b>Operador:</b> "
                         "%4<br><b>Ambiente:</b> %5<br><br>")
              .arg(pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"),
                  ConsultaCredito::formatarDocumento(alvo.documento).toHtmlEscaped(),
                  produto.toHtmlEscaped(), config.operador.toHtmlEscaped(),
                  ConsultaCredito::rotuloAmbiente(config.ambiente).toHtmlEscaped())
        + custo;
}

// A data da autorização: o campo da aplicação, quando ela deu um, até hoje.
QDateEdit* campoDaAutorizacao(QWidget* pai)
{
    // The factory may be unset or return null; both lead to the plain QDateEdit below. Today as
    // initial value and upper limit applies to either widget.
    QDateEdit* data = fabricaCampoData() ? fabricaCampoData()(pai) : nullptr;
    if (!data) {
        data = new QDateEdit(pai);
        data->setCalendarPopup(true);
        data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    data->setDate(Relogio::hoje());
    data->setObjectName(QStringLiteral("autorizouEm"));
    data->setMaximumDate(Relogio::hoje());
    return data;
}

// The error is escaped because status shows rich text. The user is asked for the password again
// since the click handler clears the field before sending.
QString textoDaFalha(const ConsultaCredito::Resultado& r, const ConsultaCredito::Config& config)
{
    return QStringLiteral("<span style='color:%1'>❌ %2</span><br>Tentativa com o "
                          "operador %3, no ambiente %4.<br>Digite a senha de novo "
                          "para tentar outra vez.")
        .arg(Tons::tomNome(Tons::Tom::Vermelho), r.erro.toHtmlEscaped(),
            config.operador.toHtmlEscaped(),
            config.ambiente == QLatin1String("producao") ? QStringLiteral("Produção")
                                                         : QStringLiteral("Treinamento"));
}

} // namespace

// Replaces the factory for later dialogs; an empty function brings back the default field.
void definirCampoData(const std::function<QDateEdit*(QWidget* pai)>& fabrica)
{
    fabricaCampoData() = fabrica;
}

// Returns the id given by gravar, or 0 when the user gave up, the query failed or the answer could
// not be stored. base brings what the caller already knows; document, type, product, environment
// and authorization are overwritten here.
qint64 consultar(QWidget* pai, const ConsultaCredito::Config& config, const Alvo& alvo,
    const ConsultaCredito::Consulta& base, const ConsultaCredito::Gravar& gravar)
{
    // Declared before d so that it is destroyed after it: an answer delivered during that teardown
    // finds guarda null and touches nothing.
    QNetworkAccessManager rede;
    DialogoConsulta d(pai);
    d.setObjectName(QStringLiteral("consultaCredito"));
    d.setWindowTitle(QStringLiteral("Consultar crédito no SPC"));
    auto* layout = new QVBoxLayout(&d);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    const bool pj = alvo.tipo == QLatin1String("J");
    const QString produto = pj ? config.produto_pj : config.produto_pf;
    auto* conferir = new QLabel(&d);
    conferir->setObjectName(QStringLiteral("conferir"));
    conferir->setTextFormat(Qt::RichText);
    conferir->setWordWrap(true);
    conferir->setMinimumWidth(460);
    conferir->setText(textoConferir(config, alvo, produto));
    // O rótulo com quebra de linha não entra no tamanho mínimo do diálogo: sem
    // isto, a linha do custo podia ficar cortada embaixo.
    conferir->setMinimumHeight(conferir->heightForWidth(conferir->minimumWidth()));
    layout->addWidget(conferir);

    auto* form = new QFormLayout;
    auto* autorizou = new QCheckBox(QStringLiteral("A pessoa autorizou esta consulta"), &d);
    autorizou->setToolTip(QStringLiteral(
        "Obrigatório (LGPD e regras do SPC): guarde a autorização assinada ou a mensagem"));
    form->addRow(autorizou);
    QDateEdit* data = campoDaAutorizacao(&d);
    form->addRow(QStringLiteral("Autorizou em:"), data);
    auto* forma = new QComboBox(&d);
    forma->setObjectName(QStringLiteral("forma"));
    for (const auto& [chave, rotulo] : ConsultaCredito::formasAutorizacao())
        forma->addItem(rotulo, chave);
    form->addRow(QStringLiteral("Como:"), forma);
    auto* senha = new QLineEdit(&d);
    senha->setObjectName(QStringLiteral("senha"));
    senha->setEchoMode(QLineEdit::Password);
    senha->setToolTip(
        QStringLiteral("A senha de WebService do operador (não é a do site). Não fica gravada."));
    form->addRow(QStringLiteral("Senha de WebService:"), senha);
    layout->addLayout(form);

    auto* nota = new QLabel(
        QStringLiteral("🔒 A senha é usada só nesta consulta e apagada em seguida; não fica "
                       "gravada."),
        &d);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 4px; padding: 6px;")
                            .arg(Tons::tomNome(Tons::Tom::Verde)));
    layout->addWidget(nota);
    d.status = new QLabel(&d);
    d.status->setObjectName(QStringLiteral("status"));
    d.status->setTextFormat(Qt::RichText);
    d.status->setWordWrap(true);
    layout->addWidget(d.status);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* consultarBotao = new QPushButton(QStringLiteral("Consultar"), &d);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &d);
    consultarBotao->setAutoDefault(false);
    cancelar->setAutoDefault(false);
    botoes->addWidget(consultarBotao);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);
    consultarBotao->setEnabled(false);

    // Keeps Consultar off during a request even if a new password is typed meanwhile, so one
    // answer is handled at a time.
    bool pedindo = false;
    auto habilitar = [&] {
        consultarBotao->setEnabled(!pedindo && autorizou->isChecked() && !senha->text().isEmpty());
    };
    QObject::connect(autorizou, &QCheckBox::toggled, &d, habilitar);
    QObject::connect(senha, &QLineEdit::textChanged, &d, habilitar);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);

    qint64 gravado = 0;
    QPointer<DialogoConsulta> guarda(&d);
    QObject::connect(consultarBotao, &QPushButton::clicked, &d, [&] {
        // The bytes are taken before the string is overwritten and the field cleared. Each attempt
        // therefore needs the password typed again.
        QString texto = senha->text();
        QByteArray bytes = texto.toUtf8();
        texto.fill(QChar(0));
        senha->clear();
        pedindo = true;
        consultarBotao->setEnabled(false);
        autorizou->setEnabled(false);
        d.status->setText(QStringLiteral("Consultando o SPC... (pode levar até um minuto)"));

        ConsultaCredito::Consulta c = base;
        c.documento = alvo.documento;
        c.tipo = alvo.tipo;
        c.produto = produto;
        c.ambiente = config.ambiente;
        // The date and the form of authorization are read at the click, so changing them while
        // waiting does not alter the record.
        c.autorizacao_data = data->date().toString(QStringLiteral("yyyy-MM-dd"));
        c.autorizacao_forma = forma->currentData().toString();

        // The wait opens before the request goes out, so even an answer delivered at once would
        // find it open and end it in the right order.
        d.comecarEspera();
        // O diálogo vive até a resposta: fechar espera por ela (acima). A
        // guarda fica para o caso de ele sumir por fora.
        ConsultaCredito::consultar(&rede, config, alvo.tipo, alvo.documento, bytes,
            [&, guarda, c](const ConsultaCredito::Resultado& r, const QByteArray& corpo) mutable {
                // c is captured by copy because it belongs to the click handler, which does not
                // wait for the answer. The names captured by reference belong to consultar, which
                // is still in exec as long as the dialog is there.
                if (!guarda)
                    return;
                pedindo = false;
                autorizou->setEnabled(true);
                if (!r.ok) {
                    d.status->setText(textoDaFalha(r, config));
                    habilitar();
                    // Comes last, since it closes the dialog if the user asked for that during the
                    // wait.
                    d.terminarEspera();
                    return;
                }
                c.protocolo = r.protocolo;
                c.restricao = r.restricao;
                if (c.nome.trimmed().isEmpty())
                    c.nome = r.nome;
                // The date in the answer is preferred; the local clock stands in when that one is
                // not valid.
                c.consultado_em = (r.data.isValid() ? r.data : Relogio::agora())
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                QString erro;
                // Without a gravar callback the id is 0, which is treated as not stored.
                const qint64 id = gravar ? gravar(c, corpo, &erro) : 0;
                if (id != 0) {
                    gravado = id;
                    d.aceitarGravada();
                    return;
                }
                d.status->setText(QString());
                habilitar();
                // The wait is still open during this notice, so a request to close is held until
                // terminarEspera. guarda is looked at again because the dialog may be gone by
                // then.
                Caixas::avisar(&d, QMessageBox::Critical, QStringLiteral("Consulta de crédito"),
                    QStringLiteral("A consulta foi feita (protocolo ") + c.protocolo
                        + QStringLiteral("), mas não foi possível gravar no histórico:\n") + erro,
                    Caixas::Formato::Simples);
                if (guarda)
                    d.terminarEspera();
            });
    });

    d.exec();
    return gravado;
}

} // namespace ConsultaCreditoTelas
