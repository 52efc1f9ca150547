#pragma once

#include "CofreToken.h"
#include "LinhaDoEscritorio.h"
#include "Sql.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <sodium.h>

// Apoio dos testes e medidas do backup: um leitor e um escritor do arquivo cifrado
// feitos à parte (tudo na memória, qCompress inteiro), o cofre do token sobre
// meu_cadastro e pequenas leituras de arquivo.
namespace ApoioBackup {

// O escritório do simulador.
inline const QString idSistema = QStringLiteral("ABC123DEF456");
inline const QString tokenEscritorio = QStringLiteral("tk_backup_escritorio");

inline QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}

inline bool escrever(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

// Cifra `claro` (já no formato tamanho + zlib) em pedaços de 64 KiB.
inline QByteArray cifrarReferencia(const QByteArray& claro, const QByteArray& chave)
{
    if (sodium_init() < 0 || chave.size() != 32)
        return QByteArray();
    crypto_secretstream_xchacha20poly1305_state st;
    QByteArray cab(crypto_secretstream_xchacha20poly1305_HEADERBYTES, '\0');
    crypto_secretstream_xchacha20poly1305_init_push(&st,
        reinterpret_cast<unsigned char*>(cab.data()),
        reinterpret_cast<const unsigned char*>(chave.constData()));
    QByteArray saida = QByteArray("VNDRBK01") + cab;
    qsizetype pos = 0;
    do {
        const qsizetype n = qMin<qsizetype>(65536, claro.size() - pos);
        const bool ultimo = pos + n >= claro.size();
        QByteArray c(n + crypto_secretstream_xchacha20poly1305_ABYTES, '\0');
        unsigned long long t = 0;
        crypto_secretstream_xchacha20poly1305_push(&st, reinterpret_cast<unsigned char*>(c.data()),
            &t, reinterpret_cast<const unsigned char*>(claro.constData() + pos), quint64(n),
            nullptr, 0,
            ultimo ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                   : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        saida += c.left(qsizetype(t));
        pos += n;
    } while (pos < claro.size());
    return saida;
}

// Lê o arquivo inteiro na memória; vazio quando algo não confere.
inline QByteArray decifrarReferencia(const QByteArray& arquivo, const QByteArray& chave)
{
    if (sodium_init() < 0 || chave.size() != 32 || !arquivo.startsWith("VNDRBK01")
        || arquivo.size() < 32)
        return QByteArray();
    crypto_secretstream_xchacha20poly1305_state st;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&st,
            reinterpret_cast<const unsigned char*>(arquivo.constData() + 8),
            reinterpret_cast<const unsigned char*>(chave.constData()))
        != 0)
        return QByteArray();
    QByteArray claro;
    qsizetype pos = 32;
    bool final = false;
    while (pos < arquivo.size() && !final) {
        const QByteArray pedaco = arquivo.mid(pos, 65553);
        QByteArray m(pedaco.size(), '\0');
        unsigned long long t = 0;
        unsigned char marca = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&st,
                reinterpret_cast<unsigned char*>(m.data()), &t, &marca,
                reinterpret_cast<const unsigned char*>(pedaco.constData()), quint64(pedaco.size()),
                nullptr, 0)
            != 0)
            return QByteArray();
        claro += m.left(qsizetype(t));
        pos += pedaco.size();
        final = marca == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    }
    if (!final || pos != arquivo.size())
        return QByteArray();
    return qUncompress(claro);
}

// Segura um passo de um trabalho em segundo plano até o teste liberar (ou o
// trabalho ser parado). Guardada por cópia no passo: ela vive enquanto ele.
struct Trava
{
    QSemaphore liberar;
    std::atomic<bool> chegou{false};
    std::atomic<bool> emOutraThread{false};

    static std::function<void(const std::atomic<bool>& parar)> passo(std::shared_ptr<Trava> t)
    {
        return [t](const std::atomic<bool>& parar) {
            t->emOutraThread = QThread::currentThread() != qApp->thread();
            t->chegou = true;
            while (!parar && !t->liberar.tryAcquire(1, 50)) { }
        };
    }
};

// O cofre do token como no programa: o banco é o caminho de chegada.
inline void configurarCofre(const QString& pastaDados)
{
    CofreToken::configurar(
        QStringLiteral("Vindara"), pastaDados,
        [] {
            bool ok = false;
            QString erro;
            const QString token
                = Sql::valor(LinhaDoEscritorio::sqlLer(QStringLiteral("token_api")), {}, &ok, &erro)
                      .toString();
            if (!ok)
                qWarning() << "[Teste] token do cofre:" << erro;
            return token;
        },
        [](const QString& token) {
            if (!Sql::executar(
                    LinhaDoEscritorio::sqlGravar(QStringLiteral("token_api = ?")), {token}))
                qWarning() << "[Apoio] token não gravado";
        });
}

// A linha 1 de meu_cadastro com o token do escritório do simulador.
inline bool criarCadastro(const QString& token = tokenEscritorio)
{
    return Sql::executar(
        QStringLiteral("INSERT INTO meu_cadastro (id, nome, id_sistema, token_api) "
                       "VALUES (1, 'Imobiliária Horizonte', ?, ?)"),
        {idSistema, token});
}

} // namespace ApoioBackup
