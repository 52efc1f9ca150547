/*
 * Writes sales and their log of notes to the database. salvar covers the fields a user edits,
 * inserting or updating one row. avancarEtapa and marcarComissaoRecebida change columns that
 * salvar leaves alone on an update, and both go through mudarEAnotar, which ties the change to a
 * note written by anotar. The count of affected rows tells a sale that is gone from an update that
 * worked. Failure comes back as false, or as *ok false when reading, with a text in erro if the
 * caller gave one.
 */
#include "Vendas.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Vendas {

namespace {

// Dates are stored as ten-character text. The function data in VendasLeitura.cpp rejects other
// lengths, and recebidas finds a month by matching the start of the text, so a change of format
// has to reach both.
const QString formatoData = QStringLiteral("yyyy-MM-dd");

// A coluna da data de cada etapa: só estes nomes entram no SQL.
QString colunaDaEtapa(const QString& etapa)
{
    // The codes are the same seven that etapas() lists. A stage added there without a column here
    // would have a label but could not be reached through avancarEtapa.
    static const QList<Par> colunas = {
        {QStringLiteral("proposta"), QStringLiteral("proposta_em")},
        {QStringLiteral("aceita"), QStringLiteral("aceita_em")},
        {QStringLiteral("sinal"), QStringLiteral("sinal_em")},
        {QStringLiteral("contrato"), QStringLiteral("contrato_em")},
        {QStringLiteral("escritura"), QStringLiteral("escritura_em")},
        {QStringLiteral("concluida"), QStringLiteral("concluida_em")},
        {QStringLiteral("desistencia"), QStringLiteral("desistencia_em")},
    };
    for (const Par& p : colunas)
        if (p.first == etapa)
            return p.second;
    return {};
}

void escrever(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

// A mudança e a sua anotação juntas: se uma falha, nenhuma fica.
bool mudarEAnotar(qint64 idVenda, const QString& sql, const QVariantList& valores,
    const QString& anotacao, QString* erro)
{
    // anotar writes on the same default connection, so its INSERT falls inside this transaction.
    // The early returns below leave before confirmar(), and the change counts as done once that
    // call succeeds.
    Transacao t;
    if (!t.aberta()) {
        escrever(erro, t.erro());
        return false;
    }
    QString erroBanco;
    int linhas = 0;
    if (!Sql::executar(sql, valores, &erroBanco, &linhas)) {
        escrever(erro, erroBanco);
        return false;
    }
    // An UPDATE whose id matches no row is not an SQL error, so the count is checked before a note
    // is written for a sale that does not exist.
    if (linhas == 0) {
        escrever(
            erro, QStringLiteral("A venda nº %1 não existe mais.").arg(DbLocal::textoId(idVenda)));
        return false;
    }
    QString erroNota;
    if (!anotar(idVenda, anotacao, &erroNota)) {
        escrever(erro, erroNota);
        return false;
    }
    if (!t.confirmar()) {
        escrever(erro, t.erro());
        return false;
    }
    return true;
}

} // namespace

bool salvar(Venda& venda, QString* erro)
{
    const bool nova = venda.id <= 0;
    // Without a broker the share is stored as 0, whatever the record carried, so a percentage left
    // from a removed broker does not come back with the next one.
    const double corretorPct = venda.idCorretor > 0 ? venda.corretorPct : 0.0;
    // These ten values follow the column order shared by both statements. The UPDATE appends the
    // id for its WHERE. The INSERT appends the id, the proposal date and the creation time:
    // thirteen values for fourteen columns, because the stage is written as the literal
    // 'proposta'.
    QVariantList valores
        = {venda.idImovel, venda.idComprador, Dinheiro::paraSql(venda.valor), venda.formaPagamento,
            Dinheiro::paraSql(venda.sinalValor), Dinheiro::decimalDuasCasas(venda.comissaoPct),
            venda.comissaoPagaPor, qMax<qint64>(venda.idCorretor, 0),
            Dinheiro::decimalDuasCasas(corretorPct), venda.observacoes.trimmed()};
    if (!nova) {
        valores << venda.id;
        int linhas = 0;
        if (!Sql::executar(QStringLiteral("UPDATE vendas SET id_imovel = ?, id_comprador = ?, "
                                          "valor = ?, forma_pagamento = ?, sinal_valor = ?, "
                                          "comissao_pct = ?, comissao_paga_por = ?, "
                                          "id_corretor = ?, corretor_pct = ?, observacoes = ? "
                                          "WHERE id = ?"),
                valores, erro, &linhas))
            return false;
        if (linhas == 0) {
            escrever(erro,
                QStringLiteral("A venda nº %1 não existe mais.").arg(DbLocal::textoId(venda.id)));
            return false;
        }
        venda.corretorPct = corretorPct;
        return true;
    }
    QString erroId;
    const qint64 id = DbLocal::novoId(QStringLiteral("vendas"), &erroId);
    if (id <= 0) {
        escrever(erro, erroId);
        return false;
    }
    const QDate proposta = venda.propostaEm.isValid() ? venda.propostaEm : Relogio::hoje();
    valores << id << proposta.toString(formatoData) << Relogio::agoraTexto();
    if (!Sql::executar(QStringLiteral("INSERT INTO vendas (id_imovel, id_comprador, valor, "
                                      "forma_pagamento, sinal_valor, comissao_pct, "
                                      "comissao_paga_por, id_corretor, corretor_pct, "
                                      "observacoes, id, etapa, proposta_em, criado_em) VALUES "
                                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'proposta', ?, ?)"),
            valores, erro))
        return false;
    // Só depois de gravada: uma falha deixa o registro como estava.
    venda.id = id;
    // An insert starts at the proposal even if the caller had filled in another stage, so the
    // record is brought in line with the row.
    venda.etapa = QStringLiteral("proposta");
    venda.propostaEm = proposta;
    venda.corretorPct = corretorPct;
    return true;
}

bool anotar(qint64 idVenda, const QString& texto, QString* erro)
{
    const qint64 id = DbLocal::novoId(QStringLiteral("venda_andamento"));
    // The && keeps the INSERT from running without an id. Trimming comes before the cut, so blanks
    // at the ends do not use up the 1000 characters.
    const bool feito = id > 0
        && Sql::executar(QStringLiteral("INSERT INTO venda_andamento (id, id_venda, em, login, "
                                        "texto) VALUES (?, ?, ?, ?, ?)"),
            {id, idVenda, Relogio::agoraTexto(), Usuarios::atual().login,
                texto.trimmed().left(1000)});
    if (!feito)
        escrever(erro, QStringLiteral("Não foi possível anotar."));
    return feito;
}

QList<Anotacao> andamento(qint64 idVenda, bool* ok, QString* erro)
{
    QList<Anotacao> lista;
    bool lido = false;
    // Two notes can carry the same second in "em"; rowid then decides their order. An empty list
    // with *ok true means the sale has no notes.
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT em, login, texto FROM venda_andamento "
                                     "WHERE id_venda = ? ORDER BY em, rowid"),
            {idVenda}, &lido, erro);
    if (ok)
        *ok = lido;
    for (const QSqlRecord& r : linhas)
        lista << Anotacao{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
    return lista;
}

// The move is not checked against the order of the stages: a sale can skip ahead or go back, and
// the dates of the other stages stay as they were. Moving from "contrato" back to "aceita"
// rewrites aceita_em and keeps contrato_em.
bool avancarEtapa(qint64 idVenda, const QString& etapa, const QDate& data, QString* erro)
{
    const QString coluna = colunaDaEtapa(etapa);
    if (coluna.isEmpty()) {
        escrever(erro, QStringLiteral("Etapa desconhecida."));
        return false;
    }
    const QDate dia = data.isValid() ? data : Relogio::hoje();
    // A placeholder cannot stand for a column name, so that goes in through arg, taken from the
    // fixed table above; the stage and the day are bound as values.
    return mudarEAnotar(idVenda,
        QStringLiteral("UPDATE vendas SET etapa = ?, %1 = ? WHERE id = ?").arg(coluna),
        {etapa, dia.toString(formatoData), idVenda},
        QStringLiteral("Etapa: %1 em %2.")
            .arg(rotuloEtapa(etapa), dia.toString(QStringLiteral("dd/MM/yyyy"))),
        erro);
}

bool marcarComissaoRecebida(qint64 idVenda, const QDate& data, QString* erro)
{
    // The null string is bound as SQL NULL. It is read back as a null date, and the LIKE in
    // recebidas does not match it, so undoing a receipt takes the sale out of that month's
    // commissions.
    const QVariant valor = data.isValid() ? QVariant(data.toString(formatoData))
                                          : QVariant(QMetaType::fromType<QString>());
    const QString nota = data.isValid() ? QStringLiteral("Comissão recebida em %1.")
                                              .arg(data.toString(QStringLiteral("dd/MM/yyyy")))
                                        : QStringLiteral("Recebimento da comissão desfeito.");
    return mudarEAnotar(idVenda,
        QStringLiteral("UPDATE vendas SET comissao_recebida_em = ? WHERE id = ?"), {valor, idVenda},
        nota, erro);
}

} // namespace Vendas
