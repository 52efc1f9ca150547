/*
 * Prepares the OrvalisRecebimentos library for this program by filling one Configuracao and
 * handing it over in configurar. The list of accepted keys comes from a built-in constant, plus
 * one from the environment when the API address is local. Requests are passed on to ApiHttp, and
 * one error code gets a text of its own.
 */
#include "RecebimentosVindara.h"

#include "ApiHttp.h"
#include "CofreToken.h"
#include "OrvalisRecebimentos.h"

#include <QHostAddress>
#include <QUrl>

namespace RecebimentosVindara {

namespace {

// Só o simulador local pode ganhar uma chave a mais pelo ambiente: fora do
// 127.0.0.1 a variável não vale.
bool apiLocal()
{
    const QString host = QUrl(ApiHttp::urlBase()).host();
    // Compared by name because QHostAddress parses only numeric addresses and would be null for
    // "localhost".
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress endereco(host);
    return !endereco.isNull() && endereco.isLoopback();
}

QStringList chavesConfiaveis()
{
    // Keys are trimmed and lowercased and empty pieces skipped, so "AB, ,cd" gives "ab", an empty
    // string and "cd".
    QStringList chaves;
    for (const QString& c : QString::fromLatin1(VINDARA_RECEBIMENTOS_CHAVES)
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        chaves << c.trimmed().toLower();
    const QString doSimulador = qEnvironmentVariable("VINDARA_RECEBIMENTOS_CHAVE").trimmed();
    if (!doSimulador.isEmpty() && apiLocal())
        chaves << doSimulador.toLower();
    return chaves;
}

} // namespace

void configurar()
{
    OrvalisRecebimentos::Configuracao c;
    c.programa = QStringLiteral("Vindara");
    c.chavesConfiaveis = chavesConfiaveis();
    c.ondeObterAcesso = CofreToken::ondeObterAcesso();
    c.transporte = [](QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
                       const QJsonObject* corpo, OrvalisRecebimentos::Resposta resposta) {
        ApiHttp::requisitar(rede, verbo, caminho, corpo, std::move(resposta));
    };
    // The status number is ignored and only "erro" decides; other codes return an empty string.
    c.mensagemDeErro = [](int, const QJsonObject& json) {
        if (json.value(QStringLiteral("erro")).toString() == QLatin1String("prazo_do_pix_vencido"))
            return QStringLiteral("O prazo do PIX deste aluguel já terminou (vencimento + a "
                                  "validade das Configurações). O inquilino paga pelo link "
                                  "pessoal do portal, em \"Pagar aluguel em atraso\".");
        return QString();
    };
    OrvalisRecebimentos::configurar(c);
}

} // namespace RecebimentosVindara
