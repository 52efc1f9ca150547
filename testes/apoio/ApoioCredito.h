#pragma once

#include "CertificadosTeste.h"
#include "Simulador.h"

#include <QDir>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// O birô de crédito simulado numa escuta TLS de 127.0.0.1 (AC de teste, sem
// certificado do cliente), com o programa apontado para ele por
// VINDARA_CREDITO_URL e VINDARA_CREDITO_AC enquanto o objeto existir.
namespace ApoioCredito {

inline const QString senhaProducao = QStringLiteral("senha-ws-producao");
inline const QString senhaTreinamento = QStringLiteral("senha-ws-treino");

struct Bureau
{
    QTemporaryDir pasta;
    Simulador sim;
    QString erro;
    quint16 porta = 0;

    // `outraAc`: o servidor mostra um certificado de outra AC, que o programa não conhece.
    explicit Bureau(bool outraAc = false)
    {
        QDir().mkpath(pasta.filePath(QStringLiteral("a")));
        QSslConfiguration c
            = CertificadosTeste::configuracaoServidor(pasta.filePath(QStringLiteral("a")), &erro);
        if (!pasta.isValid() || c.localCertificate().isNull())
            return;
        const QString acPrograma = pasta.filePath(QStringLiteral("a/ac.pem"));
        if (outraAc) {
            QDir().mkpath(pasta.filePath(QStringLiteral("b")));
            c = CertificadosTeste::configuracaoServidor(pasta.filePath(QStringLiteral("b")), &erro);
            if (c.localCertificate().isNull())
                return;
        }
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        porta = sim.iniciarTls(c);
        senha(QStringLiteral("100200"), senhaProducao);
        senha(QStringLiteral("900100"), senhaTreinamento);
        qputenv("VINDARA_CREDITO_URL", (sim.urlTls() + QStringLiteral("/credito")).toUtf8());
        qputenv("VINDARA_CREDITO_AC", acPrograma.toUtf8());
    }
    ~Bureau()
    {
        qunsetenv("VINDARA_CREDITO_URL");
        qunsetenv("VINDARA_CREDITO_AC");
    }
    Bureau(const Bureau&) = delete;
    Bureau& operator=(const Bureau&) = delete;

    bool pronto() const { return porta != 0; }

    void senha(const QString& operador, const QString& s)
    {
        QVariantMap ops = sim.estado().value(QStringLiteral("credito/operadores")).toMap();
        QVariantMap o = ops.value(operador).toMap();
        o.insert(QStringLiteral("senha"), s);
        ops.insert(operador, o);
        sim.estado().insert(QStringLiteral("credito/operadores"), ops);
    }
};

} // namespace ApoioCredito
