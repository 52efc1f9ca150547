#include "DbLocal.h"
#include "Sql.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

// Ids por computador e o estado da rede do escritório (sync_estado).
namespace {

// A padrão ou, numa thread de trabalho, a dela.
QSqlDatabase conexaoPadrao()
{
    return Sql::conexao();
}

// Só nomes de tabela do próprio programa chegam aqui; isto só barra engano.
bool nomeDeTabelaValido(const QString& tabela)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(tabela).hasMatch();
}

// Primeira coluna da primeira linha (nulo sem linha ou na falha). Um comando
// guardado que falha é preparado de novo uma vez: a conexão pode ter sido
// fechada e reaberta. Solta o comando no fim, para não segurar leitura aberta.
QVariant consultar(const QString& sql, const QVariantList& valores)
{
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        QSqlQuery* q = Sql::preparada(sql, tentativa > 0);
        if (!q)
            return QVariant();
        for (const QVariant& v : valores)
            q->addBindValue(v);
        const bool ok = q->exec();
        QVariant v;
        if (ok && q->next())
            v = q->value(0);
        q->finish();
        if (ok)
            return v;
    }
    return QVariant();
}

} // namespace

namespace DbLocal {

qint64 novoId(const QString& tabela)
{
    return novoId(tabela, nullptr);
}

qint64 novoId(const QString& tabela, QString* erro)
{
    return novosIds(tabela, 1, erro);
}

qint64 novosIds(const QString& tabela, qint64 quantos, QString* erro)
{
    if (quantos < 1) {
        if (erro)
            *erro = QStringLiteral("Quantidade de números de registro inválida.");
        return -1;
    }
    if (!nomeDeTabelaValido(tabela)) {
        const QString texto
            = QStringLiteral("Nome de tabela inválido para novo registro: \"%1\".").arg(tabela);
        qWarning() << "[DbLocal]" << texto;
        if (erro)
            *erro = texto;
        return -1;
    }

    const qint64 n = computador();
    // O bloco do computador n vai de n × tamanho a (n + 1) × tamanho - 1: um
    // número fora disso passaria do maior id de 64 bits.
    constexpr qint64 maiorComputador = std::numeric_limits<qint64>::max() / tamanhoBlocoIds - 1;
    if (n < 0 || n > maiorComputador) {
        const QString texto = QStringLiteral("O número deste computador na rede do escritório "
                                             "(%1) é inválido. O registro não foi gravado.")
                                  .arg(n);
        qWarning() << "[DbLocal]" << texto;
        if (erro)
            *erro = texto;
        return -1;
    }
    const qint64 baixo = n < 1 ? 1 : n * tamanhoBlocoIds;
    const qint64 alto = n < 1 ? tamanhoBlocoIds : baixo + tamanhoBlocoIds;
    qint64 candidato = baixo;

    const QVariant maior
        = consultar(QStringLiteral("SELECT MAX(id) FROM %1 WHERE id >= ? AND id < ?").arg(tabela),
            {baixo, alto});
    if (!maior.isNull())
        candidato = std::max(maior.toLongLong() + 1, baixo);

    // proximo = alto quer dizer que o último id do bloco já saiu: vale como piso.
    const QVariant proximo
        = consultar(QStringLiteral("SELECT proximo FROM sync_ids WHERE tabela = ?"), {tabela});
    if (!proximo.isNull()) {
        const qint64 p = proximo.toLongLong();
        if (p >= baixo && p <= alto)
            candidato = std::max(candidato, p);
    }

    // Fora da rede, segue o maior id que a tabela já teve (ids dados pelo próprio
    // SQLite), mas só dentro do bloco: um número de outro computador não conta.
    if (n == 0) {
        const QVariant seq
            = consultar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {tabela});
        if (!seq.isNull()) {
            const qint64 s = seq.toLongLong();
            if (s < alto)
                candidato = std::max(candidato, s + 1);
        }
    }

    if (candidato > alto - quantos) {
        const QString texto
            = QStringLiteral("Acabaram os números de registro de %1 neste computador (de %2 a %3). "
                             "O registro não foi gravado.")
                  .arg(tabela, textoId(baixo), textoId(alto - 1));
        qWarning() << "[DbLocal]" << texto;
        if (erro)
            *erro = texto;
        return -1;
    }

    consultar(QStringLiteral("INSERT INTO sync_ids (tabela, proximo) VALUES (?, ?) "
                             "ON CONFLICT(tabela) DO UPDATE SET proximo = excluded.proximo"),
        {tabela, candidato + quantos});
    return candidato;
}

QString textoId(qint64 id)
{
    if (id > tamanhoBlocoIds - 1)
        return QStringLiteral("%1-%2").arg(id / tamanhoBlocoIds).arg(id % tamanhoBlocoIds);
    return QString::number(id);
}

QString estadoSync(const QString& chave)
{
    const QVariant v
        = consultar(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"), {chave});
    return v.isNull() ? QString() : v.toString();
}

qint64 computador()
{
    bool ok = false;
    const qint64 n = estadoSync(QStringLiteral("computador")).toLongLong(&ok, 10);
    return ok ? n : 0;
}

bool capturaLigada()
{
    return estadoSync(QStringLiteral("captura")) == QLatin1String("1");
}

bool ligarCaptura(bool ligar, QString* erro)
{
    QSqlQuery q(conexaoPadrao());
    q.prepare(QStringLiteral("UPDATE sync_estado SET valor = ? WHERE chave = 'captura'"));
    q.addBindValue(ligar ? QStringLiteral("1") : QStringLiteral("0"));
    if (!q.exec()) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (erro)
            *erro = QStringLiteral("o estado da captura não existe neste banco.");
        return false;
    }
    return true;
}

int mudancasPendentes(bool* ok, QString* erro)
{
    return int(Sql::contar(conexaoPadrao(),
        QStringLiteral("SELECT COUNT(*) FROM sync_mudancas WHERE lote_id = ''"), {}, ok, erro));
}

bool executarSql(QSqlDatabase& db, const QString& sql, QString* erro)
{
    QString texto;
    if (Sql::executar(db, sql, {}, &texto))
        return true;
    if (erro)
        *erro = texto + QLatin1Char('\n') + sql.left(300);
    return false;
}

} // namespace DbLocal
