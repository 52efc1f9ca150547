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

// Primeira coluna da primeira linha (nulo sem linha); `ok` false, com o motivo
// em `erro`, quando não rodou. Um comando guardado que falha é preparado de novo
// uma vez: a conexão pode ter sido fechada e reaberta. Solta o comando no fim,
// para não segurar leitura aberta.
QVariant consultar(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    *ok = false;
    QString motivo;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        QSqlQuery* q = Sql::preparada(sql, tentativa > 0, &motivo);
        if (!q)
            break;
        for (const QVariant& v : valores)
            q->addBindValue(v);
        bool rodou = q->exec();
        QVariant v;
        if (rodou && q->next())
            v = q->value(0);
        else if (rodou && q->lastError().isValid())
            rodou = false;
        if (!rodou)
            motivo = Sql::textoDoErro(*q);
        q->finish();
        if (rodou) {
            *ok = true;
            return v;
        }
    }
    if (erro)
        *erro = motivo;
    return QVariant();
}

// Nenhum id sai: o motivo vai para o registro e para quem pediu.
qint64 recusar(const QString& texto, QString* erro)
{
    qWarning().noquote() << "[DbLocal]" << texto;
    if (erro)
        *erro = texto;
    return -1;
}

// Um id que sai sem o que já foi dado lido seria o de uma linha que já existe.
qint64 naoLido(const QString& tabela, const QString& motivo, QString* erro)
{
    return recusar(QStringLiteral("Não foi possível ler os números de registro de %1 (%2). O "
                                  "registro não foi gravado.")
                       .arg(tabela, motivo),
        erro);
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
    if (!nomeDeTabelaValido(tabela))
        return recusar(
            QStringLiteral("Nome de tabela inválido para novo registro: \"%1\".").arg(tabela),
            erro);

    bool lido = false;
    QString motivo;
    const QVariant estado
        = consultar(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"),
            {QStringLiteral("computador")}, &lido, &motivo);
    if (!lido)
        return naoLido(tabela, motivo, erro);
    bool numero = false;
    qint64 n = estado.toString().toLongLong(&numero, 10);
    if (!numero)
        n = 0;
    // O bloco do computador n vai de n × tamanho a (n + 1) × tamanho - 1: um
    // número fora disso passaria do maior id de 64 bits.
    constexpr qint64 maiorComputador = std::numeric_limits<qint64>::max() / tamanhoBlocoIds - 1;
    if (n < 0 || n > maiorComputador)
        return recusar(QStringLiteral("O número deste computador na rede do escritório "
                                      "(%1) é inválido. O registro não foi gravado.")
                           .arg(n),
            erro);
    const qint64 baixo = n < 1 ? 1 : n * tamanhoBlocoIds;
    const qint64 alto = n < 1 ? tamanhoBlocoIds : baixo + tamanhoBlocoIds;
    qint64 candidato = baixo;

    const QVariant maior
        = consultar(QStringLiteral("SELECT MAX(id) FROM %1 WHERE id >= ? AND id < ?").arg(tabela),
            {baixo, alto}, &lido, &motivo);
    if (!lido)
        return naoLido(tabela, motivo, erro);
    if (!maior.isNull())
        candidato = std::max(maior.toLongLong() + 1, baixo);

    // proximo = alto quer dizer que o último id do bloco já saiu: vale como piso.
    const QVariant proximo = consultar(
        QStringLiteral("SELECT proximo FROM sync_ids WHERE tabela = ?"), {tabela}, &lido, &motivo);
    if (!lido)
        return naoLido(tabela, motivo, erro);
    if (!proximo.isNull()) {
        const qint64 p = proximo.toLongLong();
        if (p >= baixo && p <= alto)
            candidato = std::max(candidato, p);
    }

    // Fora da rede, segue o maior id que a tabela já teve (ids dados pelo próprio
    // SQLite), mas só dentro do bloco: um número de outro computador não conta.
    if (n == 0) {
        // Sem sqlite_sequence (nenhuma tabela AUTOINCREMENT no banco) não há o que
        // seguir; os ids dados daqui já estão em sync_ids, lido acima.
        const QVariant seq
            = consultar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {tabela},
                &lido, &motivo);
        if (!seq.isNull()) {
            const qint64 s = seq.toLongLong();
            if (s < alto)
                candidato = std::max(candidato, s + 1);
        }
    }

    if (candidato > alto - quantos)
        return recusar(
            QStringLiteral("Acabaram os números de registro de %1 neste computador (de %2 a %3). "
                           "O registro não foi gravado.")
                .arg(tabela, textoId(baixo), textoId(alto - 1)),
            erro);

    // Sem o próximo anotado, a vez seguinte daria os mesmos números.
    consultar(QStringLiteral("INSERT INTO sync_ids (tabela, proximo) VALUES (?, ?) "
                             "ON CONFLICT(tabela) DO UPDATE SET proximo = excluded.proximo"),
        {tabela, candidato + quantos}, &lido, &motivo);
    if (!lido)
        return recusar(QStringLiteral("Não foi possível anotar os números de registro de "
                                      "%1 (%2). O registro não foi gravado.")
                           .arg(tabela, motivo),
            erro);
    return candidato;
}

QString textoId(qint64 id)
{
    if (id > tamanhoBlocoIds - 1)
        return QStringLiteral("%1-%2").arg(id / tamanhoBlocoIds).arg(id % tamanhoBlocoIds);
    return QString::number(id);
}

QString estadoSync(const QString& chave, bool* ok, QString* erro)
{
    QString motivo;
    const QVariant v = consultar(
        QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"), {chave}, ok, &motivo);
    if (!*ok) {
        qWarning().noquote() << "[DbLocal] o estado" << chave << "não foi lido:" << motivo;
        if (erro)
            *erro = QStringLiteral("Não consegui ler o estado da rede (%1): %2").arg(chave, motivo);
        return QString();
    }
    return v.isNull() ? QString() : v.toString();
}

qint64 computador(bool* ok, QString* erro)
{
    const QString v = estadoSync(QStringLiteral("computador"), ok, erro);
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler o número deste computador na rede: ") + *erro;
        return 0;
    }
    bool numero = false;
    const qint64 n = v.toLongLong(&numero, 10);
    return numero ? n : 0;
}

bool capturaLigada(bool* ok, QString* erro)
{
    return estadoSync(QStringLiteral("captura"), ok, erro) == QLatin1String("1");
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
