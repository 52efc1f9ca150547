#include "AvisosInterno.h"

#include "Dinheiro.h"
#include "Sql.h"

namespace Avisos {

namespace {

Registro registroDe(const QSqlRecord& r)
{
    Registro x;
    x.dataHora = r.value(0).toString();
    x.tipo = r.value(1).toString();
    x.canal = r.value(2).toString();
    x.referencia = r.value(3).toString();
    x.competencia = r.value(4).toString();
    x.nome = r.value(5).toString();
    x.destino = r.value(6).toString();
    x.detalhe = r.value(7).toString();
    x.valorCentavos = Dinheiro::deSql(r.value(8));
    x.sucesso = r.value(9).toInt() == 1;
    x.idPessoa = r.value(10).toLongLong();
    return x;
}

const QString kColunas = QStringLiteral(
    "a.data_hora, a.tipo, a.canal, a.referencia, a.competencia, p.nome, a.destino, a.detalhe, "
    "a.valor, a.sucesso, a.id_pessoa");

} // namespace

QList<Registro> historico(int limite)
{
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(QStringLiteral("SELECT ") + kColunas
            + QStringLiteral(" FROM avisos_log a LEFT JOIN pessoas p ON p.id = a.id_pessoa "
                             "ORDER BY a.id DESC LIMIT ?"),
        {limite}, &ok);
    QList<Registro> lista;
    for (const QSqlRecord& r : linhas)
        lista << registroDe(r);
    return lista;
}

QList<Falha> falhasPendentes(int dias)
{
    // A última tentativa de cada cobrança, mês, pessoa e canal: nenhuma outra
    // linha depois (ou na mesma hora com id maior). O índice
    // avisos_log_item deixa o NOT EXISTS numa busca por linha.
    Interno::garantirIndices();
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(QStringLiteral("SELECT ") + kColunas
            + QStringLiteral(" FROM avisos_log a LEFT JOIN pessoas p ON p.id = a.id_pessoa "
                             "WHERE a.sucesso = 0 AND a.data_hora >= ? AND NOT EXISTS ("
                             "SELECT 1 FROM avisos_log b WHERE b.referencia = a.referencia "
                             "AND b.competencia = a.competencia AND b.id_pessoa = a.id_pessoa "
                             "AND b.canal = a.canal AND (b.data_hora > a.data_hora "
                             "OR (b.data_hora = a.data_hora AND b.id > a.id))) "
                             "ORDER BY a.data_hora DESC, a.id DESC"),
        {agora().addDays(-dias).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}, &ok);
    QList<Falha> lista;
    for (const QSqlRecord& r : linhas) {
        Falha f;
        f.registro = registroDe(r);
        QString motivo;
        f.podeMandar = pendenteDe(f.registro, f.pendente, motivo);
        if (!f.podeMandar)
            f.motivo = motivo;
        lista << f;
    }
    return lista;
}

QList<FalhaResumida> resumoFalhas(const QList<Pendente>& doDia, int dias)
{
    QList<FalhaResumida> lista;
    const QList<Falha> falhas = falhasPendentes(dias);
    for (const Falha& f : falhas) {
        if (!f.podeMandar)
            continue;
        const Registro& r = f.registro;
        const bool email = r.canal == QLatin1String("email");
        bool coberta = false;
        for (const Pendente& p : doDia)
            if (p.referencia == r.referencia && p.competencia == r.competencia
                && p.idPessoa == r.idPessoa && (email ? p.avisarEmail : p.avisarWhats)) {
                coberta = true;
                break;
            }
        if (coberta)
            continue;
        const QDateTime quando
            = QDateTime::fromString(r.dataHora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lista << FalhaResumida{f.pendente,
            quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH'h'mm")) : r.dataHora,
            r.detalhe};
    }
    return lista;
}

// O índice das tentativas por cobrança, mês, pessoa e canal, que a busca das
// falhas usa; criado na primeira busca (IF NOT EXISTS não regrava nada).
void Interno::garantirIndices()
{
    Sql::executar(QStringLiteral("CREATE INDEX IF NOT EXISTS avisos_log_item ON avisos_log("
                                 "referencia, competencia, id_pessoa, canal, data_hora)"));
}

} // namespace Avisos
