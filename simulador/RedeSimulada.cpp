/*
 * Shared helpers for a simulated network service. Records live in the simulator's state map under
 * "rede/<id>/<name>" keys, while file contents go to a temporary folder. computadorDo identifies
 * the computer behind a request and notes the contact; registrarEvento appends to the event log.
 * Both take their time from agora, so a fixed clock affects them alike.
 */
#include "RedeSimulada.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir& pastaArquivos()
{
    // Created on first use and removed with its contents when the program ends, so nothing stored
    // here survives a restart.
    static QTemporaryDir pasta;
    return pasta;
}

} // namespace

namespace RedeSimulada {

Simulador::Resposta erro(int status, const QString& codigo)
{
    return Simulador::Resposta::json({{QStringLiteral("erro"), codigo}}, status);
}

QString chave(const QString& id, const char* nome)
{
    return QStringLiteral("rede/") + id + QLatin1Char('/') + QLatin1String(nome);
}

bool gravar(const QString& nome, const QByteArray& dados)
{
    QFile f(pastaArquivos().filePath(nome));
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

QByteArray ler(const QString& nome)
{
    QFile f(pastaArquivos().filePath(nome));
    // A file that cannot be opened reads as empty, just like one with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sha(const QByteArray& dados)
{
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex());
}

QDateTime agora(Simulador& s)
{
    // An ISO date under "rede/relogio" freezes the time until it is changed or removed.
    const QString fixo = s.estado().value(QStringLiteral("rede/relogio")).toString();
    return fixo.isEmpty() ? QDateTime::currentDateTimeUtc()
                          : QDateTime::fromString(fixo, Qt::ISODate);
}

// O número do computador do pedido, conferido contra a instalação que o registrou:
// 0 e o erro quando não vale.
qint64 computadorDo(
    Simulador& s, const QString& id, const Simulador::Pedido& p, Simulador::Resposta* recusa)
{
    const QVariantMap computadores = s.estado().value(chave(id, "computadores")).toMap();
    const QString instalacao = QString::fromLatin1(p.cabecalho("X-Instalacao"));
    // A missing or non-numeric header becomes 0 and is refused by the test below.
    const qint64 n = p.cabecalho("X-Computador").toLongLong();
    if (n <= 0 || !computadores.contains(instalacao)
        || computadores.value(instalacao).toLongLong() != n) {
        *recusa = erro(403, QStringLiteral("computador_nao_registrado"));
        return 0;
    }
    if (s.estado().value(chave(id, "revogados")).toList().contains(n)) {
        *recusa = erro(403, QStringLiteral("computador_revogado"));
        return 0;
    }
    // The map is a copy, so it must be inserted back for the contact to be kept. Refused requests
    // return earlier and leave no contact.
    QVariantMap contatos = s.estado().value(chave(id, "contatos")).toMap();
    contatos.insert(QString::number(n), agora(s).toString(Qt::ISODate));
    s.estado().insert(chave(id, "contatos"), contatos);
    return n;
}

void registrarEvento(
    Simulador& s, const QString& id, const QString& acao, qint64 computador, qint64 alvo)
{
    const QVariantMap nomes = s.estado().value(chave(id, "nomes")).toMap();
    QVariantList eventos = s.estado().value(chave(id, "eventos")).toList();
    // Numbers follow the list size: with two events stored, the next gets id 3. Removing entries
    // would make ids repeat.
    QVariantMap e{{QStringLiteral("id"), eventos.size() + 1}, {QStringLiteral("acao"), acao},
        {QStringLiteral("computador"), computador},
        {QStringLiteral("nome"), nomes.value(QString::number(computador))},
        {QStringLiteral("em"), agora(s).toString(Qt::ISODate)}};
    // An event without a target passes 0 and stores a null value instead of a computer number.
    e.insert(QStringLiteral("alvo"), alvo > 0 ? QVariant(alvo) : QVariant());
    e.insert(QStringLiteral("alvo_nome"), nomes.value(QString::number(alvo)).toString());
    eventos << e;
    s.estado().insert(chave(id, "eventos"), eventos);
}

bool ehResponsavel(Simulador& s, const QString& id, qint64 n)
{
    return s.estado().value(chave(id, "responsavel")).toLongLong() == n;
}

} // namespace RedeSimulada
