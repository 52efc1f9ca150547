/*
 * Shows and edits an address, and fills it from a postal code search. The form exchanges its
 * content as a map of strings, and any text change, typed or set by code, is announced through
 * mudou. The search itself is static and works on a set of field pointers, so another form can
 * reuse it with its own widgets. For this widget, buscarCep wraps that search and combines two
 * flags, search running and read-only, to decide when the button may be enabled.
 */
#include "EnderecoWidget.h"

#include "Caixas.h"
#include "Cep.h"
#include "Fmt.h"
#include "FmtTela.h"
#include "Texto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kBuscar = QStringLiteral("Buscar endereço");
const QString kNaoAchou = QStringLiteral("CEP não encontrado. Preencha o endereço à mão.");
const QString kSemServico
    = QStringLiteral("Não foi possível consultar o serviço de CEP agora (sem resposta). "
                     "Preencha o endereço à mão.");

// Maiúsculas no lugar, com o cursor onde estava.
void maiusculasNoCampo(QLineEdit* campo)
{
    // setText sends the cursor to the end, so its position is saved first and put back after.
    // Otherwise, typing in the middle of the text would jump.
    const int cursor = campo->cursorPosition();
    const QString maior = campo->text().toUpper();
    if (maior != campo->text()) {
        campo->setText(maior);
        campo->setCursorPosition(cursor);
    }
}

} // namespace

EnderecoWidget::EnderecoWidget(bool mostrarComplemento, QWidget* parent)
    : QWidget(parent)
    , m_rede(new QNetworkAccessManager(this))
    , m_mostrarComplemento(mostrarComplemento)
{
    m_cep = new QLineEdit;
    m_cep->setMaximumWidth(120);
    m_buscar = new QPushButton(kBuscar);
    m_buscar->setToolTip(QStringLiteral("Preenche rua, bairro, cidade e UF pelo CEP (Correios)"));
    m_endereco = new QLineEdit;
    m_nr = new QLineEdit;
    m_nr->setMaximumWidth(90);
    m_complemento = new QLineEdit;
    m_complemento->setPlaceholderText(QStringLiteral("ex.: apto 201, bloco B, sala 3"));
    m_bairro = new QLineEdit;
    m_cidade = new QLineEdit;
    m_uf = new QLineEdit;
    m_uf->setMaximumWidth(50);
    m_uf->setMaxLength(2);
    m_uf->setPlaceholderText(QStringLiteral("UF"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto* linhaCep = new QHBoxLayout;
    linhaCep->addWidget(m_cep);
    linhaCep->addWidget(m_buscar);
    linhaCep->addStretch();
    form->addRow(QStringLiteral("CEP:"), linhaCep);
    form->addRow(QStringLiteral("Endereço:"), m_endereco);

    auto* linhaNumero = new QHBoxLayout;
    linhaNumero->addWidget(m_nr);
    m_rotuloComplemento = new QLabel(QStringLiteral("Complemento:"));
    if (mostrarComplemento) {
        linhaNumero->addSpacing(12);
        linhaNumero->addWidget(m_rotuloComplemento);
        linhaNumero->addWidget(m_complemento, 1);
    } else {
        // Outside any layout, the label and the field need a parent here: it owns and destroys
        // them, and keeps them from being top-level windows. The field must exist even when
        // hidden, since the other methods use it unconditionally.
        m_rotuloComplemento->setParent(this);
        m_complemento->setParent(this);
        m_rotuloComplemento->hide();
        m_complemento->hide();
        linhaNumero->addStretch();
    }
    form->addRow(QStringLiteral("Número:"), linhaNumero);
    form->addRow(QStringLiteral("Bairro:"), m_bairro);

    auto* linhaCidade = new QHBoxLayout;
    linhaCidade->addWidget(m_cidade, 1);
    linhaCidade->addWidget(m_uf);
    form->addRow(QStringLiteral("Cidade:"), linhaCidade);

    // textEdited fires for typing and not for setText, so the corrections these handlers write do
    // not call them again.
    connect(m_cep, &QLineEdit::textEdited, this, [this] { Fmt::mascaraCep(m_cep); });
    connect(m_uf, &QLineEdit::textEdited, this, [this] { maiusculasNoCampo(m_uf); });
    connect(m_buscar, &QPushButton::clicked, this, &EnderecoWidget::buscarCep);
    buscarComEnter(m_cep, m_buscar);
    // textChanged also fires for setText, so loading a record or receiving a search result emits
    // mudou too.
    for (QLineEdit* campo : {m_cep, m_endereco, m_nr, m_complemento, m_bairro, m_cidade, m_uf})
        connect(campo, &QLineEdit::textChanged, this, &EnderecoWidget::mudou);
}

// Returns before the answer arrives when a request goes out. With fewer or more than 8 digits it
// stops at the message, the button stays as it was and aoVoltar is not called.
void EnderecoWidget::buscarNosCampos(QWidget* dono, QNetworkAccessManager* rede,
    const CamposCep& campos, std::function<bool()> aoVoltar)
{
    if (Texto::soDigitos(campos.cep->text()).size() != 8) {
        Caixas::informar(
            dono, QStringLiteral("CEP"), QStringLiteral("Digite o CEP completo (8 números)."));
        campos.cep->setFocus();
        return;
    }
    // Disabled until the answer comes back, which prevents a second search on the same fields from
    // this button.
    campos.botao->setEnabled(false);
    campos.botao->setText(QStringLiteral("Buscando..."));
    // The owner may be destroyed while the request is running. The pointer then becomes null and
    // the callback leaves without touching the fields, which are raw pointers and must live as
    // long as the owner.
    QPointer<QWidget> guarda(dono);
    Cep::buscar(rede, campos.cep->text(), [guarda, campos, aoVoltar](const Cep::Resposta& r) {
        if (!guarda)
            return;
        campos.botao->setText(kBuscar);
        // The button is restored before any message, on success and on failure alike. Without
        // aoVoltar it is simply enabled.
        campos.botao->setEnabled(aoVoltar ? aoVoltar() : true);
        if (r.situacao != Cep::Situacao::Achou) {
            Caixas::informar(guarda, QStringLiteral("CEP"),
                r.situacao == Cep::Situacao::NaoAchou ? kNaoAchou : kSemServico);
            return;
        }
        const QJsonObject& obj = r.endereco;
        // A key absent from the answer gives an empty string, which replaces what was in the
        // field. The number is left alone, because the service does not supply it.
        campos.endereco->setText(obj.value(QStringLiteral("logradouro")).toString());
        campos.bairro->setText(obj.value(QStringLiteral("bairro")).toString());
        campos.cidade->setText(obj.value(QStringLiteral("localidade")).toString());
        campos.uf->setText(obj.value(QStringLiteral("uf")).toString());
        // CEP só da cidade: falta a rua, e é nela que se digita em seguida.
        (campos.endereco->text().trimmed().isEmpty() ? campos.endereco : campos.nr)->setFocus();
    });
}

void EnderecoWidget::buscarComEnter(QLineEdit* cep, QPushButton* botao)
{
    // Enter no CEP é pedir a busca; nos outros campos não faz nada.
    connect(cep, &QLineEdit::returnPressed, botao, [botao] {
        // While a search is running the button is disabled, so Enter does nothing.
        if (botao->isEnabled())
            botao->click();
    });
}

void EnderecoWidget::buscarCep()
{
    // Set only when the 8 digits are there. With an incomplete code the callback below does not
    // run, and nothing would clear the flag.
    m_buscando = Texto::soDigitos(m_cep->text()).size() == 8; // a busca vai sair
    buscarNosCampos(
        this, m_rede, {m_cep, m_buscar, m_endereco, m_nr, m_bairro, m_cidade, m_uf}, [this] {
            m_buscando = false;
            return !m_somenteLeitura;
        });
}

// Checks the state code and nothing else. An empty one passes, and " sc " is tested as "SC", the
// same form valores returns.
QLineEdit* EnderecoWidget::validar(QString* erro) const
{
    const QString uf = m_uf->text().trimmed().toUpper();
    if (!uf.isEmpty() && !Fmt::ufValida(uf)) {
        if (erro)
            *erro = QStringLiteral("A UF não existe (ex.: SC, PR, RS).");
        return m_uf;
    }
    return nullptr;
}

void EnderecoWidget::definirValores(const QMap<QString, QString>& valores)
{
    m_cep->setText(valores.value(QStringLiteral("cep")));
    m_endereco->setText(valores.value(QStringLiteral("endereco")));
    m_nr->setText(valores.value(QStringLiteral("nr")));
    m_complemento->setText(valores.value(QStringLiteral("complemento")));
    m_bairro->setText(valores.value(QStringLiteral("bairro")));
    m_cidade->setText(valores.value(QStringLiteral("cidade")));
    m_uf->setText(valores.value(QStringLiteral("uf")));
}

// Texts come out trimmed and the state in capitals. With the complement hidden its key is still
// present but empty, even if definirValores put text in the field.
QMap<QString, QString> EnderecoWidget::valores() const
{
    return {
        {QStringLiteral("cep"), m_cep->text().trimmed()},
        {QStringLiteral("endereco"), m_endereco->text().trimmed()},
        {QStringLiteral("nr"), m_nr->text().trimmed()},
        {QStringLiteral("complemento"),
            m_mostrarComplemento ? m_complemento->text().trimmed() : QString()},
        {QStringLiteral("bairro"), m_bairro->text().trimmed()},
        {QStringLiteral("cidade"), m_cidade->text().trimmed()},
        {QStringLiteral("uf"), m_uf->text().trimmed().toUpper()},
    };
}

void EnderecoWidget::limpar()
{
    definirValores({});
}

void EnderecoWidget::setSomenteLeitura(bool somenteLeitura)
{
    // Stored because the search callback reads it when the answer arrives. If the form is locked
    // during a search, the callback returns false and the button stays off.
    m_somenteLeitura = somenteLeitura;
    for (QLineEdit* campo : {m_cep, m_endereco, m_nr, m_complemento, m_bairro, m_cidade, m_uf})
        campo->setReadOnly(somenteLeitura);
    // Unlocking during a search leaves the button off; the callback enables it when the answer
    // arrives.
    m_buscar->setEnabled(!somenteLeitura && !m_buscando);
}

void EnderecoWidget::setDicaComplemento(const QString& dica)
{
    m_complemento->setPlaceholderText(dica);
}
