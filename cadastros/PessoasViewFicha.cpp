// Modos da ficha da pessoa: valores e mudanças, botões, trava, tipo de pessoa,
// papéis, foto, ficha vazia, pessoa nova e alteração.
#include "PessoasView.h"

#include "AbaCredito.h"
#include "Fmt.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Linhas dos formulários escondidas pelo tipo de pessoa e pelos papéis.
constexpr int kLinhaNascimento = 3;
// Row numbers count the addRow calls in montarAbaDados from zero: type 0, name 1, document 2,
// birth 3, profession 4. A row inserted above these shifts them, and the wrong line would vanish
// for companies.
constexpr int kLinhaProfissao = 4;
constexpr int kLinhaCreci = 0;
constexpr int kLinhaOab = 1;
constexpr int kLinhaFoto = 2;

QString um(bool marcado)
{
    return marcado ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Reads the whole form into one map of cleaned text, which serves both as the snapshot and as the
// value compared with it. An input left out here can change without temMudancas noticing. Keys
// with '#' cover the supplier box and the payment tab, keys with '@' the other inputs of the roles
// tab.
Pessoas::Valores PessoasView::valoresDoFormulario() const
{
    Pessoas::Valores v;
    v.insert(QStringLiteral("tipo_pessoa"), m_tipo->currentData().toString());
    v.insert(QStringLiteral("nome"), m_nome->text().simplified());
    v.insert(QStringLiteral("cpf_cnpj"), m_documento->text().trimmed());
    v.insert(QStringLiteral("rg_ie"), m_rg->text().trimmed());
    v.insert(QStringLiteral("nascimento"), m_nascimento->text().trimmed());
    // The items of this box have no data attached, so the visible text is the value; the type and
    // PIX boxes give their code instead.
    v.insert(QStringLiteral("estado_civil"), m_estadoCivil->currentText());
    v.insert(QStringLiteral("profissao"), m_profissao->text().trimmed());
    v.insert(QStringLiteral("nacionalidade"), m_nacionalidade->text().trimmed());
    v.insert(QStringLiteral("cep"), m_cep->text().trimmed());
    v.insert(QStringLiteral("endereco"), m_endereco->text().trimmed());
    v.insert(QStringLiteral("nr"), m_nr->text().trimmed());
    v.insert(QStringLiteral("complemento"), m_complemento->text().trimmed());
    v.insert(QStringLiteral("bairro"), m_bairro->text().trimmed());
    v.insert(QStringLiteral("cidade"), m_cidade->text().trimmed());
    v.insert(QStringLiteral("uf"), m_uf->text().trimmed().toUpper());
    v.insert(QStringLiteral("telefone"), m_telefone->text().trimmed());
    v.insert(QStringLiteral("celular"), m_celular->text().trimmed());
    v.insert(QStringLiteral("email"), m_email->text().trimmed());
    v.insert(QStringLiteral("avisar_email"), um(m_avisarEmail->isChecked()));
    v.insert(QStringLiteral("avisar_whats"), um(m_avisarWhats->isChecked()));
    v.insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());

    v.insert(QStringLiteral("#fornecedor"), um(m_fornecedor->isChecked()));
    v.insert(QStringLiteral("#servico"), m_servico->currentText().trimmed());
    v.insert(QStringLiteral("#pix_tipo"), m_tipoPix->currentData().toString());
    v.insert(QStringLiteral("#pix_chave"), m_chavePix->text().trimmed());
    v.insert(QStringLiteral("#banco"), m_banco->text().trimmed());
    v.insert(QStringLiteral("#agencia"), m_agencia->text().trimmed());
    v.insert(QStringLiteral("#conta"), m_conta->text().trimmed());
    v.insert(QStringLiteral("#titular"), m_titular->text().simplified());
    v.insert(QStringLiteral("#titular_doc"), m_docTitular->text().trimmed());

    for (auto it = m_caixasManuais.cbegin(); it != m_caixasManuais.cend(); ++it)
        v.insert(QLatin1Char('@') + it.key(), um(it.value()->isChecked()));
    v.insert(QStringLiteral("@creci"), m_creci->text().trimmed());
    v.insert(QStringLiteral("@oab"), m_oab->text().trimmed());
    v.insert(QStringLiteral("@foto"), m_foto);
    v.insert(QStringLiteral("@foto_no_site"), um(m_fotoNoSite->isChecked()));
    // "1" stands for automatic marking. Otherwise "M" is followed by one digit per box in the
    // order of m_caixasAutomaticas: owner and guarantor ticked gives "M10100".
    QString cadastro = QStringLiteral("1");
    if (!m_automatico->isChecked()) {
        cadastro = QStringLiteral("M");
        for (QCheckBox* c : m_caixasAutomaticas)
            cadastro += um(c->isChecked());
    }
    v.insert(QStringLiteral("@cadastro"), cadastro);
    return v;
}

// Outside editing the answer is false without a comparison, so an old snapshot left from an
// earlier edit has no effect.
bool PessoasView::temMudancas() const
{
    return m_editando && valoresDoFormulario() != m_instantaneo;
}

void PessoasView::atualizarBotoes()
{
    const bool salva = m_id >= 1;
    m_botaoAlterar->setVisible(!m_editando);
    m_botaoAlterar->setEnabled(m_id > 0);
    m_botaoCancelar->setVisible(m_editando);
    m_botaoSalvar->setVisible(true);
    // A new person has m_id 0 and needs only a name to be saved; an existing one must also differ
    // from the snapshot. Spaces alone do not count as a name.
    m_botaoSalvar->setEnabled(
        m_editando && (temMudancas() || m_id == 0) && !m_nome->text().trimmed().isEmpty());
    // Only the enabled state changes here, not the visibility, which keeps this button and Excluir
    // hidden after modoEmbutido.
    m_botaoInativar->setEnabled(salva && !m_editando);
    if (m_ativo) {
        m_botaoInativar->setText(QStringLiteral("Inativar"));
        m_botaoInativar->setToolTip(
            QStringLiteral("Tira a pessoa da lista (sem apagar nada). Dá para reativar depois."));
    } else {
        m_botaoInativar->setText(QStringLiteral("Reativar"));
        m_botaoInativar->setToolTip(QStringLiteral("Volta a mostrar a pessoa na lista"));
    }
    m_botaoExcluir->setEnabled(salva && !m_editando);
    m_botaoDocumento->setEnabled(salva && !m_editando);
    m_botaoNova->setEnabled(true);
    // Dar o acesso ao portal muda dados da pessoa: só com o direito de alterar.
    m_botaoPortal->setVisible(Usuarios::nivel(QStringLiteral("pessoas")) >= 2);
}

// Text inputs go read-only, so their content can still be selected and copied; combos, boxes and
// buttons have no such state and are disabled. Callers that unlock set m_editando first, because
// aplicarMarcacaoAutomatica reads it.
void PessoasView::travar(bool travado)
{
    for (QLineEdit* c : camposDeDados())
        c->setReadOnly(travado);
    m_observacoes->setReadOnly(travado);
    QList<QWidget*> controles
        = {m_tipo, m_estadoCivil, m_avisarWhats, m_avisarEmail, m_botaoCep, m_fornecedor, m_servico,
            m_tipoPix, m_botaoFoto, m_botaoRemoverFoto, m_fotoNoSite, m_automatico};
    for (QCheckBox* c : std::as_const(m_caixasManuais))
        controles << c;
    for (QWidget* w : std::as_const(controles))
        w->setEnabled(!travado);
    aplicarMarcacaoAutomatica();
    // The invoice and portal buttons act on a stored person, hence the id above zero, and stay off
    // during an edit.
    if (travado) {
        for (QPushButton* b : {m_botaoConfigurarNota, m_botaoTestarCertificado, m_botaoPortal})
            b->setEnabled(m_id > 0);
    } else {
        for (QPushButton* b : {m_botaoConfigurarNota, m_botaoTestarCertificado, m_botaoPortal})
            b->setEnabled(false);
        m_botaoRemoverFoto->setEnabled(!m_foto.isEmpty());
    }
    m_creci->setReadOnly(travado);
    m_oab->setReadOnly(travado);
    for (QLineEdit* c : camposDePagamento())
        c->setReadOnly(travado);
}

void PessoasView::aplicarMarcacaoAutomatica()
{
    const bool automatico = m_automatico->isChecked();
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas))
        c->setEnabled(!automatico && m_editando);
}

// Going back to automatic discards the marks made by hand and restores the states kept in
// m_estadosAutomaticos; leaving it keeps the current ticks as a starting point. atualizarBotoes is
// called directly because m_automatico is connected to this slot alone.
void PessoasView::marcacaoAutomaticaMudou()
{
    if (m_automatico->isChecked()) {
        for (int i = 0; i < m_caixasAutomaticas.size(); ++i)
            m_caixasAutomaticas.at(i)->setChecked(m_estadosAutomaticos.value(i, false));
    }
    aplicarMarcacaoAutomatica();
    atualizarBotoes();
}

// Hiding a row does not empty it: the CRECI or OAB of an unticked role is still read by
// valoresDoFormulario. Both codes must exist in Pessoas::papeisManuais(), since the boxes found
// here are dereferenced at once.
void PessoasView::mostrarCamposDoPapel()
{
    const bool corretor = m_caixasManuais.value(QStringLiteral("corretor"))->isChecked();
    const bool advogado = m_caixasManuais.value(QStringLiteral("advogado"))->isChecked();
    m_formPapeis->setRowVisible(kLinhaCreci, corretor);
    m_formPapeis->setRowVisible(kLinhaFoto, corretor);
    m_formPapeis->setRowVisible(kLinhaOab, advogado);
}

// Cuts to 14 characters and puts a separator before the characters at 2, 5, 8 and 12:
// 12345678000199 becomes 12.345.678/0001-99. Partial input does not end in a separator ("12" stays
// "12"), so backspace is not undone by the mask.
QString PessoasView::mascaraCnpj(const QString& texto)
{
    const QString limpo = Fmt::soLetrasENumeros(texto).left(14);
    QString saida;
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

void PessoasView::mascararDocumento()
{
    if (m_tipo->currentData().toString() == QLatin1String("PJ")) {
        const QString forma = mascaraCnpj(m_documento->text());
        // Text already in the right form is left alone, so the cursor stays where the user is
        // typing; after a rewrite it goes to the end.
        if (forma != m_documento->text()) {
            m_documento->setText(forma);
            m_documento->setCursorPosition(static_cast<int>(forma.size()));
        }
    } else {
        Fmt::mascaraCpf(m_documento);
    }
}

// Fields hidden for a company keep their text. The document is masked again because the same
// characters are grouped differently for CPF and CNPJ.
void PessoasView::aplicarTipoPessoa()
{
    const bool pj = m_tipo->currentData().toString() == QLatin1String("PJ");
    m_rotuloNome->setText(pj ? QStringLiteral("Razão social:") : QStringLiteral("Nome:"));
    m_rotuloDocumento->setText(pj ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:"));
    m_rotuloRg->setText(pj ? QStringLiteral("Inscrição estadual:") : QStringLiteral("RG:"));
    m_formDados->setRowVisible(kLinhaNascimento, !pj);
    m_formDados->setRowVisible(kLinhaProfissao, !pj);
    for (QWidget* w : std::as_const(m_soPessoaFisica))
        w->setVisible(!pj);
    if (pj)
        m_documento->setText(mascaraCnpj(m_documento->text()));
    else
        Fmt::mascaraCpf(m_documento);
}

void PessoasView::mostrarFoto()
{
    QImage imagem;
    if (!m_foto.isEmpty())
        imagem.loadFromData(QByteArray::fromBase64(m_foto.toLatin1()), "JPEG");
    if (imagem.isNull()) {
        m_imagemFoto->setPixmap(QPixmap());
        m_imagemFoto->setText(QStringLiteral("sem foto"));
    } else {
        // QLabel holds either text or a picture, so the text goes first; clearing it after
        // setPixmap would wipe the photo. In a label of 110 by 110, a photo of 600 by 400 comes
        // out at about 110 by 73.
        m_imagemFoto->setText(QString());
        m_imagemFoto->setPixmap(QPixmap::fromImage(
            imagem.scaled(m_imagemFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    if (m_editando)
        m_botaoRemoverFoto->setEnabled(!m_foto.isEmpty());
}

void PessoasView::removerFoto()
{
    m_foto.clear();
    m_fotoNoSite->setChecked(false);
    mostrarFoto();
    // m_foto is a plain string with no signal, so Save would not light up without this call if the
    // site box was already unticked.
    atualizarBotoes();
}

void PessoasView::mostrarAbaCredito(bool pessoaSalva)
{
    const bool pode = Usuarios::nivel(QStringLiteral("credito")) > 0;
    m_abas->setTabVisible(m_indiceCredito, pode);
    if (pode)
        m_abaCredito->setPessoa(pessoaSalva ? m_id : 0);
}

// Resets the inputs but leaves m_id, m_editando and m_instantaneo to the caller.
void PessoasView::limparFicha()
{
    // The blocked signal is what normally runs aplicarTipoPessoa, which is why it is called by
    // hand at the end, once the document is empty.
    const QSignalBlocker bloqueioTipo(m_tipo);
    m_tipo->setCurrentIndex(0);
    for (QLineEdit* c : camposDeDados())
        c->clear();
    m_nacionalidade->setText(QStringLiteral("brasileira"));
    m_estadoCivil->setCurrentIndex(0);
    m_avisarEmail->setChecked(true);
    m_avisarWhats->setChecked(true);
    m_observacoes->clear();
    m_fornecedor->setChecked(false);
    {
        // Unblocked, this could run marcacaoAutomaticaMudou and tick the boxes from the previous
        // person's m_estadosAutomaticos.
        const QSignalBlocker b(m_automatico);
        m_automatico->setChecked(true);
    }
    m_estadosAutomaticos.clear();
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas)) {
        const QSignalBlocker b(c);
        c->setChecked(false);
        m_estadosAutomaticos.append(false);
    }
    for (QCheckBox* c : std::as_const(m_caixasManuais)) {
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    m_creci->clear();
    m_oab->clear();
    m_foto.clear();
    m_fotoNoSite->setChecked(false);
    mostrarFoto();
    mostrarCamposDoPapel();
    m_servico->setCurrentText(QString());
    m_tipoPix->setCurrentIndex(0);
    for (QLineEdit* c : camposDePagamento())
        c->clear();
    m_cabecalho->setText(
        QStringLiteral("Escolha uma pessoa na lista, ou clique em \"Nova pessoa\"."));
    m_rotuloVinculos->clear();
    m_abas->setCurrentIndex(0);
    m_abas->setTabVisible(m_indiceNota, false);
    // Ficha vazia ou nova: a aba de crédito não fica com o histórico da anterior.
    mostrarAbaCredito(false);
    m_rotuloPortal->setText(
        QStringLiteral("Salve a pessoa primeiro; depois, dê o acesso ao portal aqui."));
    m_botaoPortal->setEnabled(false);
    m_ativo = true;
    aplicarTipoPessoa();
}

void PessoasView::novaPessoa()
{
    if (m_editando && !podeSair())
        return;
    {
        const QSignalBlocker b(m_tabela);
        m_tabela->clearSelection();
    }
    m_id = 0;
    limparFicha();
    m_cabecalho->setText(QStringLiteral("Nova pessoa"));
    // Taken after the defaults are in, so "brasileira" and the two ticked notices do not count as
    // changes.
    m_instantaneo = valoresDoFormulario();
    m_editando = true;
    travar(false);
    atualizarBotoes();
    m_nome->setFocus();
}

void PessoasView::alterar()
{
    if (m_id == 0)
        return;
    // The snapshot comes from the form, not from stored values, so trimming and masks affect both
    // sides alike.
    m_instantaneo = valoresDoFormulario();
    m_editando = true;
    travar(false);
    atualizarBotoes();
    m_nome->setFocus();
}

// Turns a key of valoresDoFormulario into its input. Keys outside this list give nullptr, which
// callers must expect.
QWidget* PessoasView::campoDaChave(const QString& chave) const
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
    if (chave == QLatin1String("#pix_chave"))
        return m_chavePix;
    if (chave == QLatin1String("#titular_doc"))
        return m_docTitular;
    if (chave == QLatin1String("celular"))
        return m_celular;
    return nullptr;
}
