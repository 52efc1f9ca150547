// Registro da ficha da pessoa: carregar, conferir, salvar, descartar, sair,
// foto do corretor e documento.
#include "PessoasView.h"

#include "Caixas.h"
#include "CampoAVista.h"
#include "PessoasAbaDados.h"
#include "PessoasAbaPagar.h"
#include "PessoasAbaPapeis.h"
#include "PessoasExtensoes.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QString kTituloPessoas = QStringLiteral("Pessoas");

} // namespace

// Both early exits happen before m_id or any tab is touched, so a failed read or a missing id
// leaves the previous person on screen. The failed read raises an alert; the missing id returns in
// silence, and callers must compare m_id to learn the outcome.
void PessoasView::carregar(qint64 id)
{
    const Pessoas::Carga carga = Pessoas::carregar(id);
    if (!carga.carregou()) {
        Caixas::alertar(this, kTituloPessoas,
            QStringLiteral("Não foi possível abrir a pessoa:\n") + carga.erro);
        return;
    }
    if (!carga.existe)
        return;
    m_id = id;
    m_editando = false;
    m_ativo = carga.ativo;
    m_dados->preencher(carga.valores);
    m_pagar->preencher(carga.valores);
    m_papeis->preencher(carga.valores, carga.papeisPeloCadastro);
    atualizarAbasExtras();

    definirCabecalho(nome() + (m_ativo ? QString() : QStringLiteral("  (inativa)")));
    // The flag separates a failed read from a person with no links; without it both would arrive
    // as an empty text and show the same message.
    bool leuVinculos = false;
    const QString vinculos = Pessoas::vinculos(id, &leuVinculos);
    m_rotuloVinculos->setText(!leuVinculos
            ? QStringLiteral("Não foi possível ler os vínculos desta pessoa.")
            : vinculos.isEmpty()
            ? QStringLiteral("Sem vínculos ainda (imóveis, contratos ou cotas).")
            : QStringLiteral("Vínculos: ") + vinculos + QLatin1Char('.'));
    travar(true);
    atualizarBotoes();
}

// Pessoas::conferir answers with the key of the refused field, empty when everything passes. That
// key is looked up in the data tab and then in the payment tab, so *campo stays null if neither
// knows it. Either output pointer may be null.
bool PessoasView::validar(QString* mensagem, QWidget** campo) const
{
    QString texto;
    const QString chave = Pessoas::conferir(valoresDoFormulario(), &texto);
    if (chave.isEmpty())
        return true;
    if (mensagem)
        *mensagem = texto;
    if (campo) {
        *campo = m_dados->campoDaChave(chave);
        if (!*campo)
            *campo = m_pagar->campoDaChave(chave);
    }
    return false;
}

// Returns true once the person's own record is written, even if the payment data or the roles
// failed, since those only raise alerts. Every false return comes before m_id changes, leaving the
// form as typed.
bool PessoasView::salvar()
{
    QString mensagem;
    QWidget* campo = nullptr;
    if (!validar(&mensagem, &campo)) {
        Caixas::alertar(this, kTituloPessoas, mensagem);
        CampoAVista::focar(campo);
        return false;
    }
    const QString documento = m_dados->documento();
    if (!documento.isEmpty()) {
        bool lido = false;
        QString erro;
        const QString outro = Pessoas::nomeComDocumento(documento, m_id, &lido, &erro);
        // Sem a conferência, um documento repetido seria gravado sem a pergunta.
        if (!lido) {
            Caixas::alertar(this, kTituloPessoas,
                QStringLiteral("Não foi possível ver se o %1 já está no cadastro; nada foi "
                               "gravado.\n")
                        .arg(m_dados->pj() ? QStringLiteral("CNPJ") : QStringLiteral("CPF"))
                    + erro);
            return false;
        }
        if (!outro.isEmpty()) {
            // The question is shown as rich text, so the document and the name are escaped; a name
            // containing "<" would otherwise be read as markup.
            const QString pergunta
                = QStringLiteral(
                    "O %1 %2 já está no cadastro de <b>%3</b>.<br><br>Salvar assim mesmo?")
                      .arg(m_dados->pj() ? QStringLiteral("CNPJ") : QStringLiteral("CPF"),
                          documento.toHtmlEscaped(), outro.toHtmlEscaped());
            if (!Caixas::confirmar(this, kTituloPessoas, pergunta, false, Caixas::Formato::Rico))
                return false;
        }
    }

    const Pessoas::Gravacao g = Pessoas::gravar(m_id, valoresDoFormulario());
    if (!g.gravou()) {
        Caixas::avisar(this, QMessageBox::Critical, kTituloPessoas,
            QStringLiteral("Não foi possível gravar:\n") + g.erroPessoa);
        return false;
    }
    // The id is taken before the partial failures are reported, so a person just created is
    // already tied to its record when the list and the form are reloaded.
    m_id = g.id;
    if (!g.erroPagamento.isEmpty()) {
        Caixas::alertar(this, kTituloPessoas,
            QStringLiteral("A pessoa foi gravada, mas os dados para pagar não:\n")
                + g.erroPagamento);
    }
    if (!g.erroPapeis.isEmpty()) {
        Caixas::alertar(this, kTituloPessoas,
            QStringLiteral("A pessoa foi gravada, mas os papéis ou a foto não:\n") + g.erroPapeis);
    }
    // Cleared here as well as in carregar, which leaves the flag alone when the reload fails.
    m_editando = false;
    recarregarLista(m_id);
    carregar(m_id);
    emit mudou();
    return true;
}

// A saved person is read again from the database, which overwrites what was typed; one never saved
// (m_id of zero or less) has nothing to read, so the form is cleared.
void PessoasView::descartar()
{
    m_editando = false;
    if (m_id <= 0) {
        limparFicha();
        travar(true);
        // Na janela aberta só para a pessoa nova não há lista para onde voltar.
        if (m_embutido) {
            atualizarBotoes();
            emit terminou();
            return;
        }
    } else {
        carregar(m_id);
    }
    atualizarBotoes();
}

bool PessoasView::podeSair()
{
    return Caixas::podeSairDaFicha(
        this, kTituloPessoas, temMudancas(), [this] { return salvar(); }, [this] { descartar(); });
}

// If another person was open and this load fails, m_id still holds the old id and the comparison
// keeps alterar from opening the wrong record for editing.
void PessoasView::abrirPessoa(qint64 id, bool editar)
{
    carregar(id);
    if (editar && m_id == id)
        alterar();
}

bool PessoasView::usarFoto(const QString& arquivo)
{
    return m_papeis->usarFoto(arquivo);
}

// A person not yet saved has no id to hand over, so the request is ignored.
void PessoasView::emitirDocumento()
{
    if (m_id > 0)
        PessoasExtensoes::executar(PessoasExtensoes::acaoDocumento, this, m_id, nome().trimmed());
}
