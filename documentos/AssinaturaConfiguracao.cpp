#include "Assinatura.h"

#include "CofreToken.h"
#include "Relogio.h"

#include <QDateTime>
#include <QDebug>

namespace Assinatura {

namespace {

const QString nomeApp = QStringLiteral("Vindara");
// O nome da chave no cofre do sistema.
const QString chaveNoCofre = QStringLiteral("assinatura/chave");
// Onde versões antigas deixavam a chave, às claras, no arquivo de configurações.
const QString chaveNoArquivo = QStringLiteral("autentique/token");
const QString chaveTeste = QStringLiteral("autentique/teste");

// A chave em memória: o cofre é lido uma vez, e a chave salva vale na hora.
struct Memoria
{
    bool lida = false;
    QString valor;
};

Memoria& memoria()
{
    static Memoria m;
    return m;
}

} // namespace

std::unique_ptr<QSettings> configuracoes()
{
    return std::make_unique<QSettings>(QStringLiteral("Orvalis"), QStringLiteral("Vindara"));
}

QString token()
{
    Memoria& m = memoria();
    if (m.lida)
        return m.valor;
    m.lida = true;
    // Uma chave antiga no arquivo vai para o cofre e sai do arquivo; se o cofre
    // não aceitar, fica onde estava (apagá-la perderia a chave) e vale assim.
    auto cfg = configuracoes();
    if (cfg->contains(chaveNoArquivo)) {
        const QString antiga = cfg->value(chaveNoArquivo).toString().trimmed();
        if (antiga.isEmpty() || CofreToken::gravarNoCofreDoApp(nomeApp, chaveNoCofre, antiga))
            cfg->remove(chaveNoArquivo);
        else
            qWarning() << "[Assinatura] o cofre do sistema não aceitou a chave antiga; ela fica "
                          "no arquivo até o cofre funcionar";
        m.valor = antiga;
        return m.valor;
    }
    QString lido;
    if (CofreToken::lerDoCofreDoApp(nomeApp, chaveNoCofre, &lido) == CofreToken::Encontrado)
        m.valor = lido.trimmed();
    return m.valor;
}

bool configurado()
{
    return !token().isEmpty();
}

bool gravarToken(const QString& texto)
{
    Memoria& m = memoria();
    m.lida = true;
    m.valor = texto.trimmed();
    configuracoes()->remove(chaveNoArquivo);
    if (m.valor.isEmpty()) {
        CofreToken::apagarDoCofre(nomeApp, chaveNoCofre);
        return true;
    }
    if (CofreToken::gravarNoCofreDoApp(nomeApp, chaveNoCofre, m.valor))
        return true;
    qWarning() << "[Assinatura] o cofre do sistema não aceitou a chave; ela vale até o programa "
                  "fechar";
    return false;
}

void esquecerToken()
{
    memoria() = {};
}

void definirTokenDaSessao(const QString& texto)
{
    memoria() = {true, texto.trimmed()};
}

bool modoTeste()
{
    return configuracoes()->value(chaveTeste, true).toBool();
}

void gravarModoTeste(bool teste)
{
    configuracoes()->setValue(chaveTeste, teste);
}

} // namespace Assinatura
