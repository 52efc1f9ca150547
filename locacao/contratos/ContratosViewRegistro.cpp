// A ficha do contrato: salvar (as conferências, depois uma transação),
// sair com mudanças, encerrar ou reabrir, excluir e os ganchos de depois de gravar.
#include "ContratosView.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "ContratosCobrancasAba.h"
#include "ContratosContratoAba.h"
#include "ContratosExtensoes.h"
#include "ContratosGarantiaAba.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "Pessoas.h"
#include "RescisaoDialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSpinBox>

namespace {

const QString kTitulo = QStringLiteral("Contratos");

} // namespace

// Runs the field checks first, then the questions and lookups, and writes only at the end. Every
// return of false leaves the sheet in editing with its values intact, which podeSair relies on
// when it offers to save.
bool ContratosView::salvar()
{
    // Returns false itself, so a failed check can warn and leave in one statement.
    const auto avisar = [this](const QString& texto) {
        Caixas::alertar(this, kTitulo, texto);
        return false;
    };
    ContratosContratoAba* aba = m_abaContrato;
    if (aba->idImovel() < 1)
        return avisar(QStringLiteral("Escolha o imóvel do contrato."));
    const QList<qint64> locatarios = ContratosContratoAba::idsDaLista(aba->locatarios());
    if (locatarios.isEmpty())
        return avisar(QStringLiteral("Adicione pelo menos um locatário (quem aluga)."));
    if (aba->aluguel()->centavos <= 0) {
        avisar(QStringLiteral("Preencha o valor do aluguel."));
        aba->aluguel()->setFocus();
        return false;
    }
    // Prazo longo demais costuma ser um ano digitado no campo errado.
    if (aba->prazo()->value() > 120
        && !Caixas::confirmar(this, kTitulo,
            QStringLiteral("O prazo é de %1 meses (mais de 10 anos).\n\nSalvar assim mesmo?")
                .arg(aba->prazo()->value()))) {
        aba->prazo()->setFocus();
        return false;
    }
    // Guarantee and guarantor list must agree. The type "fiador" with no guarantor stops the save,
    // while a guarantor under another type only raises a question, because the user may go ahead.
    const bool comFiador = aba->fiadores()->count() > 0;
    const bool garantiaFiador = m_abaGarantia->tipoGarantia() == QLatin1String("fiador");
    if (garantiaFiador && !comFiador)
        return avisar(QStringLiteral("A garantia é \"Fiador\": adicione o fiador."));
    if (comFiador && !garantiaFiador
        && !Caixas::confirmar(this, kTitulo,
            QStringLiteral("Há fiador no contrato, mas a garantia escolhida não é \"Fiador\".\n\nA "
                           "lei do inquilinato permite só UMA modalidade de garantia. Salvar "
                           "assim mesmo?")))
        return false;
    // Checked for each tenant, so two tenants who both own the property raise two questions, and
    // refusing either one cancels the save.
    for (qint64 id : locatarios) {
        bool leu = false;
        QString erro;
        const bool dono = Contratos::ehProprietario(aba->idImovel(), id, &leu, &erro);
        // Sem saber se é dono, a pergunta não é pulada: o contrato não é salvo.
        if (!leu)
            return avisar(QStringLiteral("O contrato não foi salvo: não foi possível ler os "
                                         "proprietários do imóvel.\n\n")
                + erro);
        if (!dono)
            continue;
        const QString nome = Pessoas::descricao(id, &leu, &erro);
        if (!leu)
            return avisar(QStringLiteral("O contrato não foi salvo: não foi possível ler o "
                                         "locatário que é proprietário deste imóvel.\n\n")
                + erro);
        if (!Caixas::confirmar(this, kTitulo,
                nome
                    + QStringLiteral(" é proprietário(a) deste imóvel e está como locatário(a)."
                                     "\n\nSalvar assim mesmo?")))
            return false;
    }

    // Noted before m_idContrato receives the saved id, because aposGravar needs to know whether
    // this was a new contract.
    const bool era_novo = m_idContrato == 0;
    qint64 idSalvo = 0;
    QString erro;
    // Id 0 asks for a new contract, and the id it was given comes back in idSalvo. On failure the
    // editing state is untouched, so the user can correct and try again.
    if (!Contratos::gravar(
            m_idContrato, valoresDaFicha(), m_abaCobrancas->encargos(), &idSalvo, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, kTitulo, erro);
        return false;
    }
    m_editando = false;
    // Set before the reload, so that even if reading the contract back fails, another save updates
    // this contract instead of creating a second one.
    m_idContrato = idSalvo;
    carregarLista(idSalvo);
    carregarContrato(idSalvo);
    emit mudou();
    // Comes last, when the sheet has been reloaded and mudou has gone out; nothing it does alters
    // the result returned.
    ContratosExtensoes::aposGravar(this, idSalvo, m_abaContrato->idImovel(), era_novo);
    return true;
}

bool ContratosView::podeSair()
{
    // Whether there are changes is worked out before the call, while saving and discarding are
    // passed as callbacks. The result of salvar goes back through its callback, so a refused save
    // can be told from a completed one.
    return Caixas::podeSairDaFicha(
        this, kTitulo, temMudancas(), [this] { return salvar(); }, [this] { descartar(); });
}

void ContratosView::encerrarOuReabrir()
{
    const qint64 id = m_idContrato;
    if (id == 0)
        return;
    // The state before the action picks the path here and again below, where it decides if the
    // contract can still appear in the list.
    const bool estavaAtivo = m_ativo;
    if (estavaAtivo) {
        // A false result leaves the sheet and the list alone, and mudou is not emitted.
        if (!Rescisao::dialogo(this, id))
            return;
    } else {
        QString erro;
        if (!Contratos::reabrir(id, &erro)) {
            Caixas::alertar(
                this, kTitulo, QStringLiteral("Não foi possível reabrir o contrato:\n") + erro);
            return;
        }
    }
    emit mudou();
    // A reopened contract is active again, and an ended one is listed only with the checkbox on;
    // in both cases it stays open. Otherwise it has just left the list, so the sheet is emptied
    // and no row is selected.
    if (!estavaAtivo || m_encerrados->isChecked()) {
        carregarLista(id);
        carregarContrato(id);
    } else {
        limparFicha();
        carregarLista(0);
    }
}

void ContratosView::encerrarOuReabrirContrato(qint64 idContrato)
{
    // Loading comes first because encerrarOuReabrir works from m_idContrato and m_ativo. If the
    // read fails, those could still describe another contract, so nothing is done.
    if (carregarContrato(idContrato))
        encerrarOuReabrir();
}

void ContratosView::excluir()
{
    const qint64 id = m_idContrato;
    if (id == 0)
        return;
    const Referencias::Resultado r = Contratos::impedimento(id);
    // Not being able to check counts as a reason not to delete, and is told apart from a real
    // impediment so that the message shows the database error.
    if (r.falhou) {
        Caixas::alertar(this, QStringLiteral("Excluir"),
            QStringLiteral("Não foi possível verificar se o contrato %1, então ele não foi "
                           "apagado:\n%2")
                .arg(r.motivo, r.erroBanco));
        return;
    }
    if (r.impede()) {
        // The reason is a phrase that completes "Este contrato ...". The rent case is recognised
        // by its exact wording, so if that text changes where it is produced, the general message
        // appears instead.
        Caixas::informar(this, QStringLiteral("Excluir"),
            r.motivo == QStringLiteral("já tem aluguéis lançados")
                ? QStringLiteral("Este contrato já tem aluguéis lançados, então não pode ser "
                                 "apagado: o histórico de cobranças ficaria sem contrato.\n\nUse "
                                 "\"Encerrar contrato\".")
                : QStringLiteral("Este contrato %1, então não pode ser apagado.\n\nUse "
                                 "\"Encerrar contrato\".")
                      .arg(r.motivo));
        return;
    }
    // An unreadable property does not stop the deletion; the question then says "imóvel não lido"
    // in place of the description.
    bool leuImovel = false;
    const QString imovel = Imoveis::descricao(m_abaContrato->idImovel(), &leuImovel);
    // The question is shown as rich text, so the description is escaped; a name containing "<"
    // would otherwise be taken as markup.
    if (!Caixas::confirmar(this, QStringLiteral("Excluir"),
            QStringLiteral("Apagar o contrato nº %1 (%2)?<br><br>Isso não tem volta.")
                .arg(DbLocal::textoId(id),
                    leuImovel ? imovel.toHtmlEscaped() : QStringLiteral("imóvel não lido")),
            false, Caixas::Formato::Rico))
        return;
    QString erro;
    if (!Contratos::excluir(id, &erro)) {
        Caixas::alertar(this, QStringLiteral("Excluir"),
            QStringLiteral("Não foi possível apagar o contrato:\n") + erro);
        return;
    }
    // Emitted while idContrato() still returns the deleted id; limparFicha then resets it to 0.
    emit mudou();
    limparFicha();
    carregarLista(0);
}

void ContratosView::excluirContrato(qint64 idContrato)
{
    // As with ending a contract, a failed read stops here, so excluir cannot act on a contract
    // that was open before.
    if (carregarContrato(idContrato))
        excluir();
}
