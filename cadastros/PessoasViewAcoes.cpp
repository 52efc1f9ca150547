// Ações sobre a pessoa da ficha: excluir, inativar/reativar, e o painel de
// situação (crédito, nota fiscal do proprietário, portal).
#include "PessoasView.h"

#include "ChamadosPortal.h"
#include "NfseConfig.h"
#include "NfseView.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>

namespace {

// A pessoa está entre os proprietários com CNPJ da NFS-e (dona de algum imóvel,
// documento com 14 dígitos)? Uma linha, em vez da lista de todos os donos.
bool proprietarioComCnpj(qint64 id)
{
    QSqlQuery q;
    if (!q.prepare(QStringLiteral("SELECT cpf_cnpj FROM pessoas WHERE id = ? AND EXISTS (SELECT 1 "
                                  "FROM imovel_proprietarios ip WHERE ip.id_pessoa = pessoas.id)")))
        return false;
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    QString digitos = q.value(0).toString();
    digitos.remove(QRegularExpression(QStringLiteral("\\D")));
    return digitos.size() == 14;
}

bool confirmar(QWidget* pai, const QString& titulo, const QString& texto)
{
    return QMessageBox::question(
               pai, titulo, texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

void PessoasView::excluir()
{
    if (m_id == 0)
        return;
    bool falhou = false;
    const QString motivo = Pessoas::motivoParaNaoExcluir(m_id, &falhou);
    if (falhou) {
        // Sem a verificação não se sabe o que ficaria sem dono: não apaga.
        QMessageBox::warning(this, QStringLiteral("Excluir"),
            motivo
                + QStringLiteral(
                    "\n\nNada foi apagado. Tente de novo; se continuar, use \"Inativar\"."));
        return;
    }
    if (!motivo.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Excluir"),
            QStringLiteral("Esta pessoa não pode ser apagada: ") + motivo
                + QStringLiteral(". O histórico ficaria sem dono.\n\nUse \"Inativar\": ela sai da "
                                 "lista e nada se perde."));
        return;
    }
    if (!confirmar(this, QStringLiteral("Excluir"),
            QStringLiteral("Apagar <b>%1</b> do cadastro?<br><br>Isso não tem volta.")
                .arg(m_nome->text().toHtmlEscaped())))
        return;
    QString erro;
    if (!Pessoas::excluir(m_id, &erro)) {
        QMessageBox::critical(this, QStringLiteral("Excluir"),
            QStringLiteral("Não foi possível apagar a pessoa; nada foi apagado:\n") + erro);
        return;
    }
    emit mudou();
    m_id = 0;
    recarregarLista(0);
    limparFicha();
    travar(true);
    atualizarBotoes();
}

void PessoasView::mudarAtivo()
{
    if (m_id == 0)
        return;
    const bool estavaAtiva = m_ativo;
    if (estavaAtiva) {
        QString pergunta
            = QStringLiteral("Inativar <b>%1</b>?<br><br>A pessoa sai da lista, mas nada "
                             "é apagado. Dá para reativar depois (marque \"Mostrar "
                             "também as inativas\").")
                  .arg(m_nome->text().toHtmlEscaped());
        const QString vinculos = Pessoas::vinculos(m_id);
        if (!vinculos.isEmpty()) {
            pergunta += QStringLiteral("<br><br>Atenção: ela ainda tem vínculos (")
                + vinculos.toHtmlEscaped() + QStringLiteral(").");
        }
        if (!confirmar(this, QStringLiteral("Inativar"), pergunta))
            return;
    }
    QString erro;
    if (!Pessoas::definirAtivo(m_id, !estavaAtiva, &erro)) {
        QMessageBox::critical(this,
            estavaAtiva ? QStringLiteral("Inativar") : QStringLiteral("Reativar"),
            (estavaAtiva ? QStringLiteral("Não foi possível inativar a pessoa:\n")
                         : QStringLiteral("Não foi possível reativar a pessoa:\n"))
                + erro);
        return;
    }
    emit mudou();
    if (!estavaAtiva || m_mostrarInativas->isChecked()) {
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
    if (m_id == id)
        excluir();
}

void PessoasView::mudarAtivoRegistro(qint64 id)
{
    carregar(id);
    if (m_id == id)
        mudarAtivo();
}

void PessoasView::atualizarPainelSituacao()
{
    if (m_id <= 0)
        return;
    mostrarAbaCredito(true);

    const bool dono = proprietarioComCnpj(m_id);
    m_abas->setTabVisible(m_indiceNota, dono);
    if (dono) {
        const Nfse::Config c = Nfse::carregarConfig(static_cast<int>(-10 - m_id));
        QString texto = QStringLiteral(
            "A <b>NFS-e do aluguel</b> sai em nome deste proprietário (com o certificado A1 dele) "
            "para o inquilino. As notas do mês são emitidas no menu <b>Nota fiscal</b> (\"Aluguel: "
            "...\").<br><br>");
        texto
            += QStringLiteral("<b>Ambiente:</b> ") + Nfse::nomeAmbiente(c.ambiente).toHtmlEscaped();
        texto += QStringLiteral("<br><b>Certificado:</b> ");
        if (c.certificado_arquivo.isEmpty())
            texto += QStringLiteral("<span style='color:#d64545'>ainda não escolhido</span>");
        else
            texto += QFileInfo(c.certificado_arquivo).fileName().toHtmlEscaped()
                + QStringLiteral(" (a senha é pedida na hora; nunca é guardada)");
        texto += QStringLiteral("<br><b>Município (IBGE):</b> ")
            + (c.cod_municipio.isEmpty() ? QStringLiteral("—") : c.cod_municipio);
        // Os dois de uma vez: um "%1" dentro da série não vira o número.
        texto += QStringLiteral("<br><b>Série:</b> %1 · <b>próximo número:</b> %2")
                     .arg(c.serie.toHtmlEscaped(),
                         QString::number(c.ambiente == QLatin1String("1") ? c.proximo_producao
                                                                          : c.proximo_teste));
        m_rotuloNota->setText(texto);
    }

    QStringList linhas;
    for (const Chamados::AcessoPortal& a : Chamados::acessosDaPessoa(m_id)) {
        if (a.revogado)
            continue;
        const QString quem = a.papel == QLatin1String("locador")
            ? QStringLiteral("Acesso de proprietário (autoriza os consertos)")
            : QStringLiteral("Acesso de inquilino (abre chamados)");
        const QString ate = QDateTime::fromString(a.expira_em, Qt::ISODateWithMs)
                                .toLocalTime()
                                .toString(QStringLiteral("dd/MM/yyyy"));
        linhas << QStringLiteral("✅ %1, vale até %2").arg(quem, ate);
    }
    m_rotuloPortal->setText(
        QStringLiteral("No <b>portal</b> (pelo celular), o inquilino abre chamados de conserto com "
                       "fotos e acompanha; o proprietário autoriza (ou não) os consertos. O link é "
                       "pessoal e vale 12 meses.<br><br>")
        + (linhas.isEmpty() ? QStringLiteral("Esta pessoa ainda não tem acesso ao portal.")
                            : linhas.join(QStringLiteral("<br>"))));
}

NfseView* PessoasView::nfseDoProprietario()
{
    if (m_id <= 0)
        return nullptr;
    if (!m_nfse) {
        m_nfse = new NfseView(this);
        m_nfse->hide();
    }
    if (!Nfse::selecionarChave(m_nfse, static_cast<int>(-10 - m_id))) {
        QMessageBox::information(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("A nota do aluguel em nome do proprietário é só para pessoa jurídica "
                           "(CNPJ) que seja proprietária de algum imóvel (Imóveis)."));
        return nullptr;
    }
    return m_nfse;
}

void PessoasView::configurarNota()
{
    if (NfseView* tela = nfseDoProprietario()) {
        Nfse::configurar(tela);
        atualizarPainelSituacao();
    }
}

void PessoasView::testarCertificado()
{
    if (NfseView* tela = nfseDoProprietario())
        Nfse::testarCertificado(tela);
}

void PessoasView::darAcessoAoPortal()
{
    // O botão já some sem o direito de alterar; a conferência fica aqui também.
    if (m_id <= 0 || Usuarios::nivel(QStringLiteral("pessoas")) < 2)
        return;
    qint64 contrato = 0;
    QSqlQuery q;
    if (q.prepare(QStringLiteral("SELECT c.id FROM contrato_pessoas cp JOIN contratos c ON c.id = "
                                 "cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = 'locatario' "
                                 "AND c.situacao = 'ativo' LIMIT 1"))) {
        q.addBindValue(m_id);
        if (q.exec() && q.next())
            contrato = q.value(0).toLongLong();
    }
    ChamadosTela::darAcessoAoPortal(this, m_id, contrato, contrato > 0);
    atualizarPainelSituacao();
}
