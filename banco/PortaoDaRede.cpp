/*
 * Keeps the callbacks handed in by the upper layers in two function-local statics and answers the
 * network questions from them. A valid test value is looked at first and overrides the callbacks.
 */
#include "PortaoDaRede.h"

#include <QtGlobal>

namespace {

PortaoDaRede::Respostas& respostas()
{
    static PortaoDaRede::Respostas r;
    return r;
}

PortaoDaRede::Recuperacao& guardada()
{
    static PortaoDaRede::Recuperacao r;
    return r;
}

// Nos testes de outros subsistemas, VINDARA_TESTE_REDE ("responsavel" ou
// "outro") põe este computador numa rede de mentira só para os portões.
QString redeDeTeste()
{
    // Both variables are needed; with any other value the callbacks decide.
    if (!qEnvironmentVariableIsSet("VINDARA_TESTE"))
        return QString();
    const QString r = qEnvironmentVariable("VINDARA_TESTE_REDE");
    if (r == QLatin1String("responsavel") || r == QLatin1String("outro"))
        return r;
    return QString();
}

} // namespace

void PortaoDaRede::definir(const Respostas& r)
{
    respostas() = r;
}

bool PortaoDaRede::emRede()
{
    if (!redeDeTeste().isEmpty())
        return true;
    // Calling an empty std::function throws, so it is tested first; unset means not in a network.
    return respostas().emRede && respostas().emRede();
}

bool PortaoDaRede::ehResponsavel()
{
    const QString teste = redeDeTeste();
    if (!teste.isEmpty())
        return teste == QLatin1String("responsavel");
    return respostas().ehResponsavel && respostas().ehResponsavel();
}

bool PortaoDaRede::ehResponsavelOuSozinho()
{
    return !emRede() || ehResponsavel();
}

QString PortaoDaRede::soNoResponsavel(const QString& funcao)
{
    return funcao
        + QStringLiteral(" é feito pelo computador RESPONSÁVEL da rede (Configurações → Usuários "
                         "e rede), para não sair em dobro. O resultado chega a este computador "
                         "pela rede.");
}

void PortaoDaRede::definirRecuperacao(const Recuperacao& r)
{
    guardada() = r;
}

// Refers to the stored object itself, so a later definirRecuperacao shows through it. Its
// functions are empty until then: test them before calling.
const PortaoDaRede::Recuperacao& PortaoDaRede::recuperacao()
{
    return guardada();
}
