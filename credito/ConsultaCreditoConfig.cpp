/*
 * Connects the generic credit settings screen to this program's storage and user rights. armazem()
 * builds the set of functions that the base class receives for loading, saving, checking
 * permission and preparing the service, and the constructor adds the introductory text.
 */
#include "ConsultaCreditoConfig.h"

#include "Credito.h"
#include "Usuarios.h"

#include <QDebug>

namespace {

ConsultaCreditoTelas::Armazem armazem()
{
    ConsultaCreditoTelas::Armazem a;
    a.carregar = [](bool* ok, QString* erro) { return Credito::carregarConfigCredito(ok, erro); };
    a.salvar = [](const ConsultaCredito::Config& c, QString* erro) {
        return Credito::salvarConfigCredito(c, erro);
    };
    // Asked on each call rather than fixed at construction, so the answer follows the current
    // user's level.
    a.podeAlterar = [] { return Usuarios::nivel(QStringLiteral("configuracoes")) >= 2; };
    a.servico = [](QString* erro) {
        if (Credito::configurarServico(erro))
            return true;
        // erro is dereferenced for the log, so the caller must pass a valid pointer.
        qWarning().noquote() << "[Credito] os endereços do serviço não foram lidos:" << *erro;
        return false;
    };
    return a;
}

} // namespace

ConsultaCreditoConfig::ConsultaCreditoConfig(QWidget* parent)
    : ConsultaCreditoTelas::Configuracao(armazem(),
        QStringLiteral(
            "Para consultar o CPF ou o CNPJ de um inquilino ou fiador no <b>SPC Brasil</b>, "
            "direto da ficha da pessoa (aba <b>Crédito</b>). O login é o da <b>CDL da sua "
            "cidade</b>: o código do operador e a <b>senha de WebService</b> (diferente da "
            "senha do site; peça à CDL). Cada consulta é cobrada pela CDL e só pode ser feita "
            "com a <b>autorização da pessoa</b>."),
        parent)
{
}
