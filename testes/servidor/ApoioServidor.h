#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// Apoio dos testes do cliente do fornecedor e do cofre do token.
namespace ApoioServidor {

// A cópia do token "no banco", vista pelos dois callbacks do cofre.
struct BancoFalso
{
    QString copia;
    int leituras = 0;
    QStringList gravacoes;
    bool naoLe = false; // com lerComOk: a leitura falha

    std::function<QString()> ler()
    {
        return [this] {
            ++leituras;
            return copia;
        };
    }
    std::function<QString(bool*)> lerComOk()
    {
        return [this](bool* ok) {
            ++leituras;
            *ok = !naoLe;
            return naoLe ? QString() : copia;
        };
    }
    std::function<void(const QString&)> gravar()
    {
        return [this](const QString& t) {
            gravacoes << t;
            copia = t;
        };
    }
};

// A chave que o cofre deve usar para uma pasta de dados.
inline QString chavePara(const QString& pasta)
{
    QString caminho = QFileInfo(pasta).canonicalFilePath();
    if (caminho.isEmpty())
        caminho = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    const QByteArray h = QCryptographicHash::hash(caminho.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("token_api@") + QString::fromLatin1(h.toHex().left(16));
}

// Guarda todas as mensagens de log do processo, para conferir que nenhum
// segredo foi parar nelas; repassa cada uma ao tratador anterior.
class LogGravado
{
public:
    LogGravado() { anterior() = qInstallMessageHandler(&LogGravado::tratar); }
    ~LogGravado() { qInstallMessageHandler(anterior()); }

    static bool contem(const QString& texto)
    {
        QMutexLocker l(&trava());
        for (const QString& m : linhas())
            if (m.contains(texto))
                return true;
        return false;
    }

private:
    static void tratar(QtMsgType tipo, const QMessageLogContext& ctx, const QString& msg)
    {
        {
            QMutexLocker l(&trava());
            linhas() << msg;
        }
        if (anterior())
            anterior()(tipo, ctx, msg);
    }
    static QtMessageHandler& anterior()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static QStringList& linhas()
    {
        static QStringList l;
        return l;
    }
    static QMutex& trava()
    {
        static QMutex m;
        return m;
    }
};

} // namespace ApoioServidor
