#include "SyncRede.h"

#include "AvisoDeDados.h"

SyncRede* SyncRede::instancia()
{
    static SyncRede* unica = [] {
        auto* r = new SyncRede(nullptr);
        // As telas de baixo ouvem o aviso do banco, não a rede.
        QObject::connect(
            r, &SyncRede::dadosRecebidos, AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos);
        return r;
    }();
    return unica;
}

bool SyncRede::redeDisponivel()
{
    return qEnvironmentVariable("VINDARA_REDE_TESTE") == QLatin1String("1");
}

namespace {

QString redeDeTeste()
{
    if (!qEnvironmentVariableIsSet("VINDARA_TESTE"))
        return QString();
    return qEnvironmentVariable("VINDARA_TESTE_REDE");
}

} // namespace

bool SyncRede::emRede()
{
    const QString r = redeDeTeste();
    return r == QLatin1String("responsavel") || r == QLatin1String("outro");
}

bool SyncRede::ehResponsavel()
{
    return redeDeTeste() == QLatin1String("responsavel");
}

bool SyncRede::ehResponsavelOuSozinho()
{
    return !emRede() || ehResponsavel();
}

QString SyncRede::soNoResponsavel(const QString& funcao)
{
    return funcao
        + QStringLiteral(" é feito pelo computador RESPONSÁVEL da rede (Configurações → Usuários "
                         "e rede), para não sair em dobro. O resultado chega a este computador "
                         "pela rede.");
}

void SyncRede::definirNome(const QString& nome)
{
    const QString limpo = nome.trimmed().left(60);
    if (!limpo.isEmpty())
        m_nome = limpo;
}

void SyncRede::iniciar(QNetworkAccessManager*) { }

void SyncRede::sincronizar(std::function<void(bool ok, const QString& texto)> aoTerminar)
{
    if (aoTerminar)
        aoTerminar(false, QStringLiteral("Este computador não está numa rede de imobiliária."));
}

QString SyncRede::textoSituacao() const
{
    return QString();
}
