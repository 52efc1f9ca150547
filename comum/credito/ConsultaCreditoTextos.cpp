/*
 * Keeps the shared texts and service data and answers what derives from them: base addresses per
 * environment, TLS settings, labels and document formatting. configurar and configurarServico
 * replace the shared object as a whole, and const references already handed out show the new
 * values. A simulator address in the environment, when present, takes the place of both configured
 * bases.
 */
#include "ConsultaCredito.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QtMath>

namespace ConsultaCredito {

namespace {

Textos& textosEmUso()
{
    static Textos t;
    return t;
}

Servico& servicoEmUso()
{
    static Servico s;
    return s;
}

// Final slashes are cut because the callers append /producao or /treinamento; a value of only
// slashes ends up empty and counts as not set.
QString baseDoSimulador()
{
    QString base = qEnvironmentVariable("VINDARA_CREDITO_URL").trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Names are not resolved: only localhost, in any letter case, or a literal loopback IP counts as
// local.
bool local(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress endereco(host);
    return !endereco.isNull() && endereco.isLoopback();
}

} // namespace

const Textos& textos()
{
    return textosEmUso();
}

void configurar(const Textos& t)
{
    textosEmUso() = t;
}

const Servico& servico()
{
    return servicoEmUso();
}

void configurarServico(const Servico& s)
{
    servicoEmUso() = s;
}

QString urlBaseProducao()
{
    const QString b = baseDoSimulador();
    return b.isEmpty() ? servico().urlBaseProducao : b + QStringLiteral("/producao");
}

QString urlBaseTreinamento()
{
    const QString b = baseDoSimulador();
    return b.isEmpty() ? servico().urlBaseTreinamento : b + QStringLiteral("/treinamento");
}

QString namespaceServicoSpc()
{
    return servico().namespaceServicoSpc;
}

// Only the exact key producao leads to production; an empty or unknown one goes to training, as in
// rotuloAmbiente.
QString urlBase(const QString& ambiente)
{
    return ambiente == QLatin1String("producao") ? urlBaseProducao() : urlBaseTreinamento();
}

QSslConfiguration configuracaoTls(const QUrl& url)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const QString ac = qEnvironmentVariable("VINDARA_CREDITO_AC");
    // The extra certificates join the default ones, and only for a local address; for other hosts
    // the variable has no effect.
    if (!ac.isEmpty() && local(url))
        c.addCaCertificates(QSslCertificate::fromPath(ac, QSsl::Pem));
    return c;
}

// Expects digits only, since length alone decides: 12345678901 becomes 123.456.789-01 and
// 12345678000190 becomes 12.345.678/0001-90. A CPF already punctuated has 14 characters and would
// be cut up as a CNPJ. Other lengths come back unchanged.
QString formatarDocumento(const QString& d)
{
    if (d.size() == 11)
        return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3)
            + QLatin1Char('-') + d.mid(9, 2);
    if (d.size() == 14)
        return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3)
            + QLatin1Char('/') + d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
    return d;
}

const QList<QPair<QString, QString>>& formasAutorizacao()
{
    static const QList<QPair<QString, QString>> formas{
        {QStringLiteral("ficha"), QStringLiteral("Assinou a ficha cadastral / proposta")},
        {QStringLiteral("email"), QStringLiteral("Autorizou por e-mail")},
        {QStringLiteral("whatsapp"), QStringLiteral("Autorizou por WhatsApp")},
        {QStringLiteral("presencial"), QStringLiteral("Autorizou pessoalmente (por escrito)")},
        {QStringLiteral("outra"),
            QStringLiteral("Outra forma (descrever nas observações da pessoa)")},
    };
    return formas;
}

// An unknown key comes back as it is, so the reader still sees what was recorded.
QString rotuloAutorizacao(const QString& chave)
{
    for (const auto& [k, rotulo] : formasAutorizacao())
        if (k == chave)
            return rotulo;
    return chave;
}

QString rotuloAmbiente(const QString& ambiente)
{
    return ambiente == QLatin1String("producao")
        ? QStringLiteral("Produção (consultas de verdade, cobradas pela CDL)")
        : QStringLiteral("Treinamento (teste: dados de mentira, sem custo)");
}

} // namespace ConsultaCredito
