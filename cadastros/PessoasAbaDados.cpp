/*
 * Builds the personal data form, keeps its masks and labels in step with the person type, and
 * moves values between the widgets and a Pessoas::Valores map. The constructor creates the widgets
 * first and connects them afterwards, since the connections need the pointers. From then on
 * preencher or limpar sets the form, user edits emit `mudou`, and juntarValores reads everything
 * back. The type combo decides between individual and company, and aplicarTipoPessoa must run
 * after each change to it. travar locks the fields and also tells the postal code search whether
 * it may still write.
 */
#include "PessoasAbaDados.h"

#include "EnderecoWidget.h"
#include "Fmt.h"
#include "FmtTela.h"
#include "PessoasCamposTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using PessoasCampos::botao;
using PessoasCampos::campo;
using PessoasCampos::linha;
using PessoasCampos::um;

namespace {

// Linhas do formulário escondidas na pessoa jurídica.
constexpr int kLinhaNascimento = 3;
// Both numbers are row positions in the order montar calls addRow: type 0, name 1, document 2,
// birth 3, profession 4. Inserting a row above them means raising them, or the wrong rows get
// hidden.
constexpr int kLinhaProfissao = 4;

} // namespace

PessoasAbaDados::PessoasAbaDados(QWidget* parent)
    : QWidget(parent)
    , m_rede(new QNetworkAccessManager(this))
{
    montar();
    conectar();
}

void PessoasAbaDados::montar()
{
    auto* externo = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    externo->addLayout(m_form);
    externo->addStretch();

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("tipoPessoa"));
    // The item data, "PF" or "PJ", is what pj and juntarValores read, so the visible text can
    // change freely. The positions matter too: preencher and limpar select by index, 0 for PF and
    // 1 for PJ.
    m_tipo->addItem(QStringLiteral("Pessoa física"), QStringLiteral("PF"));
    m_tipo->addItem(QStringLiteral("Pessoa jurídica (empresa)"), QStringLiteral("PJ"));
    m_form->addRow(QStringLiteral("Tipo:"), m_tipo);

    m_rotuloNome = new QLabel(QStringLiteral("Nome:"), this);
    m_nome = campo("campoNome", this);
    m_form->addRow(m_rotuloNome, m_nome);

    m_rotuloDocumento = new QLabel(QStringLiteral("CPF:"), this);
    m_documento = campo("campoDocumento", this);
    m_rotuloRg = new QLabel(QStringLiteral("RG:"), this);
    m_rg = campo("campoRg", this);
    m_form->addRow(
        m_rotuloDocumento, linha({{m_documento, 1}, {nullptr, 16}, {m_rotuloRg, 0}, {m_rg, 1}}));

    auto* rotuloNascimento = new QLabel(QStringLiteral("Nascimento:"), this);
    m_nascimento = campo("campoNascimento", this);
    m_nascimento->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    auto* rotuloEstadoCivil = new QLabel(QStringLiteral("Estado civil:"), this);
    m_estadoCivil = new QComboBox(this);
    m_estadoCivil->setObjectName(QStringLiteral("estadoCivil"));
    // The empty first item stands for no marital status. The item text itself is the stored value,
    // so rewording an item stops preencher from finding records saved with the old wording.
    m_estadoCivil->addItems({QString(), QStringLiteral("solteiro(a)"), QStringLiteral("casado(a)"),
        QStringLiteral("união estável"), QStringLiteral("divorciado(a)"),
        QStringLiteral("separado(a)"), QStringLiteral("viúvo(a)")});
    m_form->addRow(rotuloNascimento,
        linha({{m_nascimento, 1}, {nullptr, 16}, {rotuloEstadoCivil, 0}, {m_estadoCivil, 1}}));

    auto* rotuloProfissao = new QLabel(QStringLiteral("Profissão:"), this);
    m_profissao = campo("campoProfissao", this);
    auto* rotuloNacionalidade = new QLabel(QStringLiteral("Nacionalidade:"), this);
    m_nacionalidade = campo("campoNacionalidade", this);
    m_form->addRow(rotuloProfissao,
        linha({{m_profissao, 1}, {nullptr, 16}, {rotuloNacionalidade, 0}, {m_nacionalidade, 1}}));
    // These widgets sit in nested row layouts, so aplicarTipoPessoa switches them one by one
    // besides hiding the two rows. A new field for individuals on those rows belongs in this list,
    // with its label.
    m_soPessoaFisica = {m_nascimento, m_estadoCivil, m_profissao, m_nacionalidade, rotuloNascimento,
        rotuloEstadoCivil, rotuloProfissao, rotuloNacionalidade};

    m_cep = campo("campoCep", this);
    m_cep->setMaximumWidth(120);
    m_botaoCep = botao(QStringLiteral("Buscar endereço"),
        QStringLiteral("Preenche rua, bairro, cidade e UF pelo CEP (Correios)"), this);
    auto* linhaCep = linha({{m_cep, 0}, {m_botaoCep, 0}});
    linhaCep->addStretch();
    m_form->addRow(QStringLiteral("CEP:"), linhaCep);

    m_endereco = campo("campoEndereco", this);
    m_form->addRow(QStringLiteral("Endereço:"), m_endereco);
    m_nr = campo("campoNumero", this);
    m_nr->setMaximumWidth(90);
    m_complemento = campo("campoComplemento", this);
    m_complemento->setPlaceholderText(QStringLiteral("complemento"));
    m_form->addRow(QStringLiteral("Número:"), linha({{m_nr, 0}, {m_complemento, 1}}));

    m_bairro = campo("campoBairro", this);
    m_cidade = campo("campoCidade", this);
    m_uf = campo("campoUf", this);
    m_uf->setMaximumWidth(50);
    // The limit also holds for setText, so a longer value coming from code is cut to two
    // characters.
    m_uf->setMaxLength(2);
    m_uf->setPlaceholderText(QStringLiteral("UF"));
    m_form->addRow(QStringLiteral("Bairro:"),
        linha({{m_bairro, 1}, {nullptr, 16}, {new QLabel(QStringLiteral("Cidade:"), this), 0},
            {m_cidade, 1}, {m_uf, 0}}));

    m_telefone = campo("campoTelefone", this);
    m_celular = campo("campoCelular", this);
    m_celular->setToolTip(
        QStringLiteral("Celular com DDD. É para ele que vão os avisos pelo WhatsApp."));
    m_form->addRow(QStringLiteral("Telefone:"),
        linha({{m_telefone, 1}, {nullptr, 16},
            {new QLabel(QStringLiteral("Celular (WhatsApp):"), this), 0}, {m_celular, 1}}));

    m_email = campo("campoEmail", this);
    m_form->addRow(QStringLiteral("E-mail:"), m_email);

    m_avisarWhats = new QCheckBox(QStringLiteral("pelo WhatsApp"), this);
    m_avisarEmail = new QCheckBox(QStringLiteral("por e-mail"), this);
    auto* linhaAvisos = linha({{m_avisarWhats, 0}, {m_avisarEmail, 0}});
    linhaAvisos->addStretch();
    m_form->addRow(QStringLiteral("Receber avisos:"), linhaAvisos);

    m_observacoes = new QPlainTextEdit(this);
    m_observacoes->setObjectName(QStringLiteral("campoObservacoes"));
    m_observacoes->setMaximumHeight(80);
    m_form->addRow(QStringLiteral("Observações:"), m_observacoes);
}

void PessoasAbaDados::conectar()
{
    // The form is adapted before `mudou` goes out, so listeners read labels and document already
    // in the new shape. If the new mask alters the document, its own textChanged emits `mudou` as
    // well.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        aplicarTipoPessoa();
        emit mudou();
    });
    // The masks hang on textEdited, which fires for user edits but not for setText. That keeps a
    // mask from calling itself when it rewrites the field, and lets preencher show stored text as
    // it came.
    connect(m_documento, &QLineEdit::textEdited, this, &PessoasAbaDados::mascararDocumento);
    Fmt::ligarMascaraData(m_nascimento);
    connect(m_cep, &QLineEdit::textEdited, this, [this] { Fmt::mascaraCep(m_cep); });
    connect(m_telefone, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_telefone); });
    connect(m_celular, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_celular); });
    connect(m_uf, &QLineEdit::textEdited, this, [this] {
        // setText sends the cursor to the end, so its position is saved and put back. Typing "p"
        // before the "R" of "R" gives "PR" with the cursor still after the "P".
        const int cursor = m_uf->cursorPosition();
        const QString maior = m_uf->text().toUpper();
        if (maior != m_uf->text()) {
            m_uf->setText(maior);
            m_uf->setCursorPosition(cursor);
        }
    });
    connect(m_botaoCep, &QPushButton::clicked, this, &PessoasAbaDados::buscarCep);
    EnderecoWidget::buscarComEnter(m_cep, m_botaoCep);
    // textChanged also fires for setText and clear, so preencher and limpar emit `mudou` while
    // they work. A listener that tracks unsaved edits has to allow for that.
    for (QLineEdit* c : campos())
        connect(c, &QLineEdit::textChanged, this, &PessoasAbaDados::mudou);
    connect(m_estadoCivil, &QComboBox::currentIndexChanged, this, &PessoasAbaDados::mudou);
    for (QCheckBox* c : {m_avisarWhats, m_avisarEmail})
        connect(c, &QCheckBox::toggled, this, &PessoasAbaDados::mudou);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, &PessoasAbaDados::mudou);
}

// conectar, limpar and travar all walk this list, so a line edit left out of it is neither
// watched, cleared nor locked. preencher and juntarValores name their fields separately and need
// their own line for a new one.
QList<QLineEdit*> PessoasAbaDados::campos() const
{
    return {m_nome, m_documento, m_rg, m_nascimento, m_profissao, m_nacionalidade, m_cep,
        m_endereco, m_nr, m_complemento, m_bairro, m_cidade, m_uf, m_telefone, m_celular, m_email};
}

void PessoasAbaDados::preencher(const Pessoas::Valores& v)
{
    // A key absent from the map gives an empty string, so whatever the previous person left in
    // that field is wiped.
    const auto texto = [&v](const char* chave) { return v.value(QString::fromLatin1(chave)); };
    {
        // With signals blocked, the combo handler doesn't run, so the call to aplicarTipoPessoa
        // below is needed. It comes before the document is set: the remask touches just the old
        // text, and the stored document is shown unaltered.
        const QSignalBlocker b(m_tipo);
        m_tipo->setCurrentIndex(texto("tipo_pessoa") == QLatin1String("PJ") ? 1 : 0);
    }
    aplicarTipoPessoa();
    m_nome->setText(texto("nome"));
    m_documento->setText(texto("cpf_cnpj"));
    m_rg->setText(texto("rg_ie"));
    m_nascimento->setText(texto("nascimento"));
    // findText returns -1 for a status not in the list, and max turns that into 0, the blank item.
    m_estadoCivil->setCurrentIndex(std::max(0, m_estadoCivil->findText(texto("estado_civil"))));
    m_profissao->setText(texto("profissao"));
    m_nacionalidade->setText(texto("nacionalidade"));
    m_cep->setText(texto("cep"));
    m_endereco->setText(texto("endereco"));
    m_nr->setText(texto("nr"));
    m_complemento->setText(texto("complemento"));
    m_bairro->setText(texto("bairro"));
    m_cidade->setText(texto("cidade"));
    m_uf->setText(texto("uf"));
    m_telefone->setText(texto("telefone"));
    m_celular->setText(texto("celular"));
    m_email->setText(texto("email"));
    m_avisarEmail->setChecked(texto("avisar_email") == QLatin1String("1"));
    m_avisarWhats->setChecked(texto("avisar_whats") == QLatin1String("1"));
    m_observacoes->setPlainText(texto("observacoes"));
}

// Adds to the caller's map without clearing it, so keys put there by others survive and equal keys
// are overwritten. Fields hidden for a company are read too.
void PessoasAbaDados::juntarValores(Pessoas::Valores* valores) const
{
    Pessoas::Valores& v = *valores;
    v.insert(QStringLiteral("tipo_pessoa"), m_tipo->currentData().toString());
    // simplified also collapses inner spaces, so " Ana   Maria " becomes "Ana Maria"; the other
    // line edits lose only the outer ones.
    v.insert(QStringLiteral("nome"), m_nome->text().simplified());
    v.insert(QStringLiteral("cpf_cnpj"), m_documento->text().trimmed());
    v.insert(QStringLiteral("rg_ie"), m_rg->text().trimmed());
    v.insert(QStringLiteral("nascimento"), m_nascimento->text().trimmed());
    v.insert(QStringLiteral("estado_civil"), m_estadoCivil->currentText());
    v.insert(QStringLiteral("profissao"), m_profissao->text().trimmed());
    v.insert(QStringLiteral("nacionalidade"), m_nacionalidade->text().trimmed());
    v.insert(QStringLiteral("cep"), m_cep->text().trimmed());
    v.insert(QStringLiteral("endereco"), m_endereco->text().trimmed());
    v.insert(QStringLiteral("nr"), m_nr->text().trimmed());
    v.insert(QStringLiteral("complemento"), m_complemento->text().trimmed());
    v.insert(QStringLiteral("bairro"), m_bairro->text().trimmed());
    v.insert(QStringLiteral("cidade"), m_cidade->text().trimmed());
    // Uppercased again because text set by code doesn't pass through the textEdited handler.
    v.insert(QStringLiteral("uf"), m_uf->text().trimmed().toUpper());
    v.insert(QStringLiteral("telefone"), m_telefone->text().trimmed());
    v.insert(QStringLiteral("celular"), m_celular->text().trimmed());
    v.insert(QStringLiteral("email"), m_email->text().trimmed());
    v.insert(QStringLiteral("avisar_email"), um(m_avisarEmail->isChecked()));
    v.insert(QStringLiteral("avisar_whats"), um(m_avisarWhats->isChecked()));
    v.insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());
}

void PessoasAbaDados::limpar()
{
    {
        const QSignalBlocker bloqueioTipo(m_tipo);
        m_tipo->setCurrentIndex(0);
    }
    for (QLineEdit* c : campos())
        c->clear();
    // Must follow the loop above, which clears this field along with the rest.
    m_nacionalidade->setText(QStringLiteral("brasileira"));
    m_estadoCivil->setCurrentIndex(0);
    m_avisarEmail->setChecked(true);
    m_avisarWhats->setChecked(true);
    m_observacoes->clear();
    // Called by hand because the type combo was changed with its signals blocked.
    aplicarTipoPessoa();
}

void PessoasAbaDados::travar(bool travada)
{
    // Kept as a member because the search started by buscarCep consults it later.
    m_travada = travada;
    for (QLineEdit* c : campos())
        c->setReadOnly(travada);
    m_observacoes->setReadOnly(travada);
    // These widgets have no read-only mode, so they are disabled, whereas locked text fields still
    // allow selecting and copying. The casts give the braced list the single type that the loop
    // needs.
    for (QWidget* w : {static_cast<QWidget*>(m_tipo), static_cast<QWidget*>(m_estadoCivil),
             static_cast<QWidget*>(m_avisarWhats), static_cast<QWidget*>(m_avisarEmail),
             static_cast<QWidget*>(m_botaoCep)})
        w->setEnabled(!travada);
}

bool PessoasAbaDados::pj() const
{
    return m_tipo->currentData().toString() == QLatin1String("PJ");
}

QString PessoasAbaDados::nome() const
{
    return m_nome->text();
}

QString PessoasAbaDados::documento() const
{
    return m_documento->text().trimmed();
}

// Keys without a case here return null, even for fields this tab does have, such as "cep", so the
// caller must check before focusing the widget.
QWidget* PessoasAbaDados::campoDaChave(const QString& chave) const
{
    if (chave == QLatin1String("nome"))
        return m_nome;
    if (chave == QLatin1String("cpf_cnpj"))
        return m_documento;
    if (chave == QLatin1String("nascimento"))
        return m_nascimento;
    if (chave == QLatin1String("uf"))
        return m_uf;
    if (chave == QLatin1String("email"))
        return m_email;
    if (chave == QLatin1String("celular"))
        return m_celular;
    return nullptr;
}

QString PessoasAbaDados::mascaraCnpj(const QString& texto)
{
    const QString limpo = Fmt::soLetrasENumeros(texto).left(14);
    QString saida;
    // Each separator is written before the character at its position, so a partial number never
    // ends in one: "12" stays "12" and "123" becomes "12.3". A full "11222333000144" comes out as
    // "11.222.333/0001-44", and anything past 14 characters is dropped.
    for (int i = 0; i < limpo.size(); ++i) {
        if (i == 2 || i == 5)
            saida += QLatin1Char('.');
        else if (i == 8)
            saida += QLatin1Char('/');
        else if (i == 12)
            saida += QLatin1Char('-');
        saida += limpo.at(i);
    }
    return saida;
}

void PessoasAbaDados::mascararDocumento()
{
    if (pj()) {
        const QString forma = mascaraCnpj(m_documento->text());
        // Rewriting only on a difference leaves the cursor alone when the edit already fits the
        // mask; otherwise it goes to the end.
        if (forma != m_documento->text()) {
            m_documento->setText(forma);
            m_documento->setCursorPosition(static_cast<int>(forma.size()));
        }
    } else {
        Fmt::mascaraCpf(m_documento);
    }
}

void PessoasAbaDados::aplicarTipoPessoa()
{
    const bool ehPj = pj();
    m_rotuloNome->setText(ehPj ? QStringLiteral("Razão social:") : QStringLiteral("Nome:"));
    m_rotuloDocumento->setText(ehPj ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:"));
    m_rotuloRg->setText(ehPj ? QStringLiteral("Inscrição estadual:") : QStringLiteral("RG:"));
    m_form->setRowVisible(kLinhaNascimento, !ehPj);
    m_form->setRowVisible(kLinhaProfissao, !ehPj);
    for (QWidget* w : std::as_const(m_soPessoaFisica))
        w->setVisible(!ehPj);
    // The document is kept on a type change and only regrouped: "111.222.333-44" turns into
    // "11.122.233/344" when switching to a company.
    if (ehPj)
        m_documento->setText(mascaraCnpj(m_documento->text()));
    else
        Fmt::mascaraCpf(m_documento);
}

void PessoasAbaDados::buscarCep()
{
    // The lambda reads `m_travada` each time it is called, not at the click, so a form locked in
    // the meantime answers false.
    EnderecoWidget::buscarNosCampos(this, m_rede,
        {m_cep, m_botaoCep, m_endereco, m_nr, m_bairro, m_cidade, m_uf},
        [this] { return !m_travada; });
}
