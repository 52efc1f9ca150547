// O armazém dos modelos (documento_modelos): o que o diálogo dos modelos lê e grava.
#include "ModelosDocumento.h"
#include "Relogio.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ModelosDocumento {

namespace {

// Nulo deixa o AUTOINCREMENT escolher; um número dado pela aplicação tem de ser positivo.
bool idValido(const QVariant& id)
{
    return id.isNull() || id.toLongLong() > 0;
}

const QString semNumero = QStringLiteral("não foi possível gerar o número do modelo.");

// Um INSERT com o id novo no primeiro `?` e `valores` nos outros: o id
// gravado, ou 0 com o motivo em `erro`.
qint64 inserir(const QString& sql, const QVariantList& valores, QString* erro)
{
    const QVariant id = novoId(QStringLiteral("documento_modelos"));
    if (!idValido(id)) {
        if (erro)
            *erro = semNumero;
        return 0;
    }
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(id);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return 0;
    }
    // O INSERT ... SELECT de um modelo que já saiu do banco não grava nada.
    if (q.numRowsAffected() < 1) {
        if (erro)
            *erro = QStringLiteral("o modelo não está mais no banco.");
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

} // namespace

bool lerModelo(qint64 id, Modelo* modelo, QString* erro)
{
    QSqlQuery q;
    // Com o prepare recusado, o motivo é o dele (não "Parameter count mismatch").
    if (!q.prepare(
            QStringLiteral("SELECT nome, contexto, html FROM documento_modelos WHERE id = ?"))) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    q.addBindValue(id);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    if (!q.next()) {
        if (erro)
            *erro = QStringLiteral("o modelo não está mais no banco.");
        return false;
    }
    *modelo = {id, q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return true;
}

bool gravarModelo(const Modelo& modelo, QString* erro)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE documento_modelos SET nome = ?, contexto = ?, html = ?, "
                             "atualizado_em = ? WHERE id = ?"));
    q.addBindValue(modelo.nome);
    // Sem contextos: vazio, não NULL.
    q.addBindValue(modelo.contexto.isNull() ? QStringLiteral("") : modelo.contexto);
    q.addBindValue(modelo.html);
    q.addBindValue(Relogio::agoraTexto());
    q.addBindValue(modelo.id);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    return true;
}

qint64 novoModelo(QString* erro)
{
    const QStringList& contextos = config().contextos;
    return inserir(QStringLiteral("INSERT INTO documento_modelos (id, nome, contexto, html, "
                                  "criado_em, atualizado_em) VALUES (?, ?, ?, '', ?, ?)"),
        {QStringLiteral("Novo modelo"),
            contextos.isEmpty() ? QStringLiteral("") : contextos.first(), Relogio::agoraTexto(),
            Relogio::agoraTexto()},
        erro);
}

qint64 duplicarModelo(qint64 idOrigem, QString* erro)
{
    return inserir(QStringLiteral("INSERT INTO documento_modelos (id, nome, contexto, html, "
                                  "criado_em, atualizado_em) SELECT ?, nome || ' (cópia)', "
                                  "contexto, html, ?, ? FROM documento_modelos WHERE id = ?"),
        {Relogio::agoraTexto(), Relogio::agoraTexto(), idOrigem}, erro);
}

bool excluirModelo(qint64 id, QString* erro)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM documento_modelos WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace ModelosDocumento
