// O histórico e os imóveis que combinam, na ficha do interessado.
#include "Anuncios.h"
#include "Caixas.h"
#include "CrmAbaCompativeis.h"
#include "CrmAbaHistorico.h"
#include "CrmAtividadeDialog.h"
#include "CrmFicha.h"

#include <QDebug>
#include <QTabWidget>

namespace {

// O que não gravou vai para o registro e para a pessoa, com o motivo do banco.
void avisarNaoGravado(QWidget* tela, const QString& oQue, const QString& erro)
{
    // The same text goes to the log and to the dialog, so `erro` should already carry the
    // database's reason when this is called.
    qWarning().noquote() << "[Crm]" << oQue << erro;
    Caixas::alertar(tela, QStringLiteral("Interessados"), oQue + QLatin1Char(' ') + erro,
        Caixas::Formato::Simples);
}

} // namespace

void CrmFicha::carregarHistorico()
{
    historico->carregar(id);
}

// Works on the activity selected in the history tab. An id of 0 or less counts as no selection,
// and marking needs `nivel` 2 or more; in both cases the click does nothing.
void CrmFicha::marcarFeito()
{
    const qint64 atividade = historico->atividadeAtual();
    if (atividade <= 0 || nivel < 2)
        return;
    QString erro;
    if (!Crm::marcarFeito(atividade, true, &erro)) {
        avisarNaoGravado(
            this, QStringLiteral("Não foi possível marcar a atividade como feita:"), erro);
        return;
    }
    // The list is read again before `mudou` goes out, so whoever reacts to the signal finds the
    // history tab already showing the stored state. A failed write returns earlier and emits
    // nothing.
    carregarHistorico();
    emit mudou();
}

// Deleting asks for `nivel` 3, one step above marking. The id is taken before the question is
// shown, so the record deleted is the one selected when the button was used.
void CrmFicha::apagarAtividade()
{
    const qint64 atividade = historico->atividadeAtual();
    if (atividade <= 0 || nivel < 3)
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Apagar"),
            QStringLiteral("Apagar este registro do histórico?"), false, Caixas::Formato::Simples))
        return;
    QString erro;
    if (!Crm::excluirAtividade(atividade, &erro)) {
        avisarNaoGravado(this, QStringLiteral("Não foi possível apagar a atividade:"), erro);
        return;
    }
    carregarHistorico();
    emit mudou();
}

// Only the exact text "visita" opens the visit form; another `modo` opens the general one. The
// activity is committed first and the stage change is a separate save, so a failure in the second
// step leaves the activity in place, as its messages say.
void CrmFicha::dialogoAtividade(const QString& modo)
{
    if (id <= 0 || !interessadoLido || nivel < 2)
        return;
    const bool visita = modo == QLatin1String("visita");
    // `exec` runs its own event loop, so the id is fixed here and used for the rest of the method,
    // whatever happens to the sheet meanwhile.
    const qint64 idLead = id;
    CrmAtividadeDialog dialogo(this, visita, registro.idImovelInteresse);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const Crm::Atividade a = dialogo.atividade(idLead);
    QString erro;
    if (Crm::registrarAtividade(a, &erro) < 1) {
        Caixas::alertar(this, QStringLiteral("Interessados"),
            QStringLiteral("Não foi possível gravar:\n") + erro, Caixas::Formato::Simples);
        return;
    }
    // A etapa anda com o contato: o primeiro tira do "novo", a proposta leva
    // à proposta; a visita marcada leva à visita.
    bool leu = false;
    // `Crm::salvar` writes the whole row, so the stage is changed on a fresh copy from the
    // database and not on `registro`.
    Crm::Interessado lead = Crm::carregar(idLead, &leu, &erro);
    if (!leu) {
        // Sem o interessado lido a etapa fica como está: gravá-lo agora poria
        // os padrões por cima do que ele tem.
        Caixas::alertar(this, QStringLiteral("Interessados"),
            QStringLiteral("A atividade foi registrada, mas não foi possível ler o interessado "
                           "para mudar a etapa:\n")
                + erro,
            Caixas::Formato::Simples);
        carregar(idLead);
        abas->setCurrentIndex(1);
        emit mudou();
        return;
    }
    if (!visita) {
        // A proposal leaves "fechado" alone, so a closed deal is not reopened by it.
        if (lead.etapa == QLatin1String("novo"))
            lead.etapa = QStringLiteral("contato");
        else if (a.tipo == QLatin1String("proposta") && lead.etapa != QLatin1String("fechado"))
            lead.etapa = QStringLiteral("proposta");
    } else if (lead.etapa == QLatin1String("novo") || lead.etapa == QLatin1String("contato")) {
        // A visit only moves the stage forward: from "proposta" or later it stays where it is.
        lead.etapa = QStringLiteral("visita");
    }
    // If the row was deleted meanwhile, `Crm::carregar` succeeds with id 0, and saving that would
    // insert a blank interessado. Hence the test on `lead.id`.
    if (lead.id > 0 && Crm::salvar(lead, &erro) <= 0)
        avisarNaoGravado(this,
            QStringLiteral("A atividade foi registrada, mas não foi possível mudar a etapa do "
                           "interessado:"),
            erro);
    carregar(idLead);
    abas->setCurrentIndex(1);
    emit mudou();
}

void CrmFicha::carregarCompativeis()
{
    // Sem o perfil lido, o perfil vazio acharia todos os imóveis.
    if (id > 0 && !interessadoLido) {
        compativeis->mostrarNaoLido(QStringLiteral(
            "Não foi possível ler o interessado: os imóveis do perfil dele não foram procurados."));
        return;
    }
    // A sheet with no id yet also gets here, since the check above needs `id` above 0.
    compativeis->carregar(id, registro);
}

void CrmFicha::mandarPorWhatsApp()
{
    if (id <= 0 || !interessadoLido)
        return;
    QList<Crm::ImovelCompativel> escolhidos = compativeis->escolhidos();
    if (escolhidos.isEmpty() || registro.celular.isEmpty()) {
        Caixas::informar(this, QStringLiteral("WhatsApp"),
            QStringLiteral("Precisa do celular do interessado e de pelo menos um imóvel."),
            Caixas::Formato::Simples);
        return;
    }
    // The list itself is cut, so the message and the count in the history agree: 12 chosen become
    // the first 8, and the note says 8.
    if (escolhidos.size() > 8)
        escolhidos = escolhidos.mid(0, 8);
    Anuncios::abrirEndereco(
        Crm::linkWhatsApp(registro.celular, Crm::mensagemImoveis(registro, escolhidos)));
    Crm::Atividade a;
    a.idInteressado = id;
    a.tipo = QStringLiteral("whatsapp");
    // Recorded as done, so `Crm::listar` counts it towards the last contact.
    a.feito = true;
    a.descricao = QStringLiteral("Mandei %1 imóvel(is) pelo WhatsApp").arg(escolhidos.size());
    QString erro;
    if (Crm::registrarAtividade(a, &erro) < 1) {
        avisarNaoGravado(this,
            QStringLiteral("O WhatsApp foi aberto, mas não foi possível registrar o envio no "
                           "histórico:"),
            erro);
        return;
    }
    carregarHistorico();
    emit mudou();
}

void CrmFicha::abrirNoSite()
{
    const Crm::ImovelCompativel* c = compativeis->atual();
    if (c && !c->url.isEmpty())
        Anuncios::abrirEndereco(c->url);
}
