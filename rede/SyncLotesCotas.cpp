/*
 * Keeps one row of cotas per unit when a synchronised row arrives from another computer.
 * incluirCota compares the incoming id with the rows already here for the same unit: the lowest
 * stays, the others are merged into it or merely noted. The notes live in sync_estado and in the
 * mescladas hash, and anotar and juntar write both. cotasMescladas reloads the hash from the
 * table, and trocarCotaMesclada uses it to redirect rows that still carry a merged id.
 */
#include "SyncLotes.h"

#include "Sql.h"

#include <QHash>
#include <QSqlRecord>

// Uma unidade tem uma só linha de cotas. Dois computadores que criam a linha
// da mesma unidade antes de sincronizar ficam com a de menor id: a outra é
// juntada a ela (os lançamentos e as notas passam para a que fica) e o id
// juntado fica anotado em sync_estado, para os lançamentos que ainda chegarem
// com ele.
namespace SyncLotes {

namespace {

const QString prefixo = QStringLiteral("cota_mesclada:");

// As tabelas que apontam para a cota pela coluna id_cota.
const QStringList& tabelasDaCota()
{
    static const QStringList t = {QStringLiteral("lancamentos"), QStringLiteral("nfse_notas")};
    return t;
}

bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// A linha `de` some, e tudo o que apontava para ela passa a apontar para `para`.
bool juntar(qint64 de, qint64 para, QHash<qint64, qint64>* mescladas, QString* erro)
{
    // References move before the DELETE, so no lançamento or nota is left with the id of a row
    // that is gone.
    for (const QString& tabela : tabelasDaCota())
        if (!Sql::executar(
                QStringLiteral("UPDATE %1 SET id_cota = ? WHERE id_cota = ?").arg(tabela),
                {para, de}, erro))
            return false;
    if (!Sql::executar(QStringLiteral("DELETE FROM cotas WHERE id = ?"), {de}, erro)
        || !Sql::executar(QStringLiteral("UPDATE sync_estado SET valor = ? WHERE chave LIKE "
                                         "'cota_mesclada:%' AND valor = ?"),
            {QString::number(para), QString::number(de)}, erro))
        return false;
    // Earlier merges that ended in `de` move on to `para`, here and in the UPDATE above, so a
    // lookup needs a single hop. With 7→4 noted, merging 4 into 2 leaves 7→2 and 4→2.
    for (auto it = mescladas->begin(); it != mescladas->end(); ++it)
        if (it.value() == de)
            it.value() = para;
    return anotar(de, para, mescladas, erro);
}

} // namespace

bool anotar(qint64 de, qint64 para, QHash<qint64, qint64>* mescladas, QString* erro)
{
    if (!Sql::executar(
            QStringLiteral("INSERT OR REPLACE INTO sync_estado (chave, valor) VALUES (?, ?)"),
            {prefixo + QString::number(de), QString::number(para)}, erro))
        return false;
    // The hash changes only after the note was written, so a failed write doesn't leave it ahead
    // of sync_estado.
    mescladas->insert(de, para);
    return true;
}

QHash<qint64, qint64> cotasMescladas(bool* ok, QString* erro)
{
    QHash<qint64, qint64> r;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT chave, valor FROM sync_estado WHERE chave LIKE "
                                     "'cota_mesclada:%'"),
            {}, ok, erro);
    for (const QSqlRecord& l : linhas)
        r.insert(l.value(0).toString().mid(prefixo.size()).toLongLong(),
            l.value(1).toString().toLongLong());
    return r;
}

void trocarCotaMesclada(
    const QString& tabela, const QHash<qint64, qint64>& mescladas, QJsonObject* linha)
{
    if (mescladas.isEmpty() || !tabelasDaCota().contains(tabela)
        || !linha->contains(QStringLiteral("id_cota")))
        return;
    const qint64 id = valorDoJson(linha->value(QStringLiteral("id_cota"))).toLongLong();
    const auto it = mescladas.constFind(id);
    if (it != mescladas.constEnd())
        linha->insert(QStringLiteral("id_cota"), QJsonValue(it.value()));
}

bool incluirCota(const InfoTabela& info, const QJsonObject& linha, const QString& remetente,
    QHash<qint64, qint64>* mescladas, QStringList& avisos, bool* incluida, QString* erro)
{
    *incluida = false;
    const qint64 id = valorDoJson(linha.value(QStringLiteral("id"))).toLongLong();
    const QVariant imovel = valorDoJson(linha.value(QStringLiteral("id_imovel")));
    bool ok = false;
    QString texto;
    const QList<QSqlRecord> aqui
        = Sql::linhas(QStringLiteral("SELECT id FROM cotas WHERE id_imovel = ? AND id <> ? "
                                     "ORDER BY id"),
            {imovel, id}, &ok, &texto);
    if (!ok)
        return falhar(erro, texto);
    // A row without a valid unit (id_imovel below 1) is stored as it is: sharing a 0 doesn't make
    // two rows duplicates.
    if (aqui.isEmpty() || imovel.toLongLong() < 1) {
        if (!inserirLinha(QStringLiteral("cotas"), info, linha, &texto))
            return falhar(erro, texto);
        *incluida = true;
        return true;
    }
    const qint64 primeira = aqui.first().value(0).toLongLong();
    // The query leaves out the incoming id and sorts, so `primeira` differs from it and is the
    // lowest here. With 4 here and 7 arriving, only the note 7→4 is written and incluida stays
    // false, although the call succeeds. With 7 and 9 here and 4 arriving, 4 is inserted first, to
    // give the references a row to point to, and both are then merged into it.
    if (primeira < id) {
        if (!anotar(id, primeira, mescladas, erro))
            return false;
    } else {
        if (!inserirLinha(QStringLiteral("cotas"), info, linha, &texto))
            return falhar(erro, texto);
        *incluida = true;
        for (const QSqlRecord& r : aqui)
            if (!juntar(r.value(0).toLongLong(), id, mescladas, erro))
                return false;
    }
    bool lido = false;
    // A failed or empty name doesn't stop the inclusion: the notice then shows the unit's id.
    const QString unidade = Sql::valor(
        QStringLiteral("SELECT identificacao FROM imoveis WHERE id = ?"), {imovel}, &lido)
                                .toString();
    avisos << QStringLiteral("Cota de \"%1\": o %2 também criou a cota desta unidade. Ficou uma "
                             "só (a primeira), com os lançamentos das duas; confira em Cotas de "
                             "condomínio quem paga e o valor, e se o mês não saiu duas vezes.")
                  .arg(!lido || unidade.isEmpty() ? imovel.toString() : unidade, remetente);
    return true;
}

} // namespace SyncLotes
