// Ações sobre a pessoa da ficha: excluir e inativar/reativar.
#include "PessoasView.h"

#include "Caixas.h"
#include "PessoasPainelLista.h"

namespace {

const QString kExcluir = QStringLiteral("Excluir");

} // namespace

// A failed check, a reason to keep the person or a refused question each end the method before
// anything is deleted.
void PessoasView::excluir()
{
    if (m_id == 0)
        return;
    bool falhou = false;
    const QString motivo = Pessoas::motivoParaNaoExcluir(m_id, &falhou);
    // Tested before the reason itself, because on failure the same string carries the error text
    // and would be shown as a link that prevents deletion.
    if (falhou) {
        // Sem a verificação não se sabe o que ficaria sem dono: não apaga.
        Caixas::alertar(this, kExcluir,
            motivo
                + QStringLiteral(
                    "\n\nNada foi apagado. Tente de novo; se continuar, use \"Inativar\"."));
        return;
    }
    if (!motivo.isEmpty()) {
        Caixas::informar(this, kExcluir,
            QStringLiteral("Esta pessoa não pode ser apagada: ") + motivo
                + QStringLiteral(". O histórico ficaria sem dono.\n\nUse \"Inativar\": ela sai da "
                                 "lista e nada se perde."));
        return;
    }
    // The question is rich text, so the name is escaped; an angle bracket in it appears as typed
    // instead of being read as markup.
    if (!Caixas::confirmar(this, kExcluir,
            QStringLiteral("Apagar <b>%1</b> do cadastro?<br><br>Isso não tem volta.")
                .arg(nome().toHtmlEscaped()),
            false, Caixas::Formato::Rico))
        return;
    QString erro;
    if (!Pessoas::excluir(m_id, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, kExcluir,
            QStringLiteral("Não foi possível apagar a pessoa; nada foi apagado:\n") + erro);
        return;
    }
    emit mudou();
    // The id is dropped before the refresh, so the list does not look for the deleted person and
    // atualizarBotoes() disables the actions that need one.
    m_id = 0;
    recarregarLista(0);
    limparFicha();
    travar(true);
    atualizarBotoes();
}

// Only inactivating asks for confirmation; reactivating goes straight to the write.
void PessoasView::mudarAtivo()
{
    if (m_id == 0)
        return;
    // Kept in a local because carregar() below may change m_ativo, while the question, the write
    // and the messages must refer to the same starting state.
    const bool estavaAtiva = m_ativo;
    if (estavaAtiva) {
        QString pergunta
            = QStringLiteral("Inativar <b>%1</b>?<br><br>A pessoa sai da lista, mas nada "
                             "é apagado. Dá para reativar depois (marque \"Mostrar "
                             "também as inativas\").")
                  .arg(nome().toHtmlEscaped());
        bool leuVinculos = false;
        const QString vinculos = Pessoas::vinculos(m_id, &leuVinculos);
        // Unlike in excluir(), links that exist or could not be read only add a warning, since
        // inactivating erases nothing.
        if (!leuVinculos) {
            pergunta += QStringLiteral(
                "<br><br>Atenção: não foi possível ler os vínculos desta pessoa.");
        } else if (!vinculos.isEmpty()) {
            pergunta += QStringLiteral("<br><br>Atenção: esta pessoa ainda tem vínculos (")
                + vinculos.toHtmlEscaped() + QStringLiteral(").");
        }
        if (!Caixas::confirmar(
                this, QStringLiteral("Inativar"), pergunta, false, Caixas::Formato::Rico))
            return;
    }
    QString erro;
    if (!Pessoas::definirAtivo(m_id, !estavaAtiva, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical,
            estavaAtiva ? QStringLiteral("Inativar") : QStringLiteral("Reativar"),
            (estavaAtiva ? QStringLiteral("Não foi possível inativar a pessoa:\n")
                         : QStringLiteral("Não foi possível reativar a pessoa:\n"))
                + erro);
        return;
    }
    emit mudou();
    // The person is still in the list if just reactivated, or if inactive people are shown, so the
    // form stays on them. Otherwise it is emptied and locked, as after a deletion.
    if (!estavaAtiva || m_lista->mostrandoInativas()) {
        recarregarLista(m_id);
        carregar(m_id);
    } else {
        m_id = 0;
        recarregarLista(0);
        limparFicha();
        travar(true);
        atualizarBotoes();
    }
}

void PessoasView::excluirRegistro(qint64 id)
{
    carregar(id);
    // A failed load leaves the form as it was, with another id or none. Comparing the ids keeps
    // excluir() from acting on a person other than the one requested.
    if (m_id == id)
        excluir();
}

void PessoasView::mudarAtivoRegistro(qint64 id)
{
    carregar(id);
    // The same check matters here because mudarAtivo() takes its direction from m_ativo, which
    // must belong to this person.
    if (m_id == id)
        mudarAtivo();
}
