/*
 * Decides in which months a contract's recurring charge is due, words its instalments, and reads
 * and saves the charges in contrato_encargos. Rows are read by position: colunasEncargo() fixes
 * the order and both encargo() readers follow it from any starting column. salvarEncargos() makes
 * the table match a given list, deleting what the list no longer has before it updates or inserts
 * the rest. It opens no transaction itself, so a caller that needs all or nothing must hold one.
 */
#include "Lancamentos.h"
#include "LancamentosLeitura.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"

#include <QSet>
#include <QSqlRecord>

namespace Lancamentos {

bool Encargo::cobraNoMes(const QString& competencia) const
{
    if (valor <= 0)
        return false;
    // Without a start month the charge is due in every month, and parcelas is not consulted.
    if (inicio.isEmpty())
        return true;
    const int n = mesesEntre(inicio, competencia);
    if (n < 0)
        return false;
    // n counts months from the start, beginning at 0: with 3 parcelas, n of 0, 1 and 2 are due and
    // 3 is not. Zero or less means no end.
    return parcelas <= 0 || n < parcelas;
}

QString descricaoParcelas(const Encargo& e)
{
    if (e.parcelas <= 0)
        return QStringLiteral("enquanto durar o contrato");
    QDate primeiro = QDate::fromString(primeiroDia(e.inicio), QStringLiteral("yyyy-MM-dd"));
    // With no start month the count runs from today.
    if (e.inicio.isEmpty())
        primeiro = Relogio::hoje();
    // The first month is itself an instalment, hence the minus 1: 12 from January 2025 end in
    // 12/2025.
    const QDate ultimo = primeiro.addMonths(e.parcelas - 1);
    return QStringLiteral("%1 %2, até %3")
        .arg(e.parcelas)
        .arg(e.parcelas == 1 ? QStringLiteral("parcela") : QStringLiteral("parcelas"),
            ultimo.toString(QStringLiteral("MM/yyyy")));
}

namespace Leitura {

// The query must give the table the alias e. A column added or moved here has to change in both
// encargo() readers too.
QString colunasEncargo()
{
    return QStringLiteral("e.id, e.tipo, e.descricao, e.valor, e.inicio, e.parcelas, e.repassar");
}

Encargo encargo(const QSqlRecord& r, int primeira)
{
    Encargo e;
    e.id = r.value(primeira).toLongLong();
    e.tipo = r.value(primeira + 1).toString();
    e.descricao = r.value(primeira + 2).toString();
    e.valor = Dinheiro::deSql(r.value(primeira + 3));
    e.inicio = r.value(primeira + 4).toString();
    e.parcelas = r.value(primeira + 5).toInt();
    e.repassar = r.value(primeira + 6).toInt() != 0;
    return e;
}

Encargo encargo(const Sql::Colunas& r, int primeira)
{
    Encargo e;
    e.id = r.inteiro(primeira);
    e.tipo = r.texto(primeira + 1);
    e.descricao = r.texto(primeira + 2);
    e.valor = Dinheiro::deSql(r.valor(primeira + 3));
    e.inicio = r.texto(primeira + 4);
    e.parcelas = static_cast<int>(r.inteiro(primeira + 5));
    e.repassar = r.inteiro(primeira + 6) != 0;
    return e;
}

} // namespace Leitura

QList<Encargo> encargosDoContrato(qint64 idContrato, bool* ok, QString* erro)
{
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT %1 FROM contrato_encargos e WHERE e.id_contrato = ? ORDER BY e.id")
            .arg(Leitura::colunasEncargo()),
        {idContrato}, ok, erro);
    QList<Encargo> lista;
    for (const QSqlRecord& r : linhas)
        lista.append(Leitura::encargo(r, 0));
    return lista;
}

bool salvarEncargos(qint64 idContrato, const QList<Encargo>& lista, QString* erro)
{
    // New charges have no id yet, so they take no part in deciding what to delete.
    QSet<qint64> mantidos;
    for (const Encargo& e : lista)
        if (e.id > 0)
            mantidos.insert(e.id);

    // Uma leitura que falha não pode virar "o contrato não tinha cobranças".
    bool ok = false;
    const QList<Encargo> atuais = encargosDoContrato(idContrato, &ok, erro);
    if (!ok)
        return false;
    // An empty list therefore deletes all the charges of the contract.
    for (const Encargo& e : atuais)
        if (!mantidos.contains(e.id)
            && !Sql::executar(
                QStringLiteral("DELETE FROM contrato_encargos WHERE id = ?"), {e.id}, erro))
            return false;

    for (const Encargo& e : lista) {
        // Both statements below take these six values first and in this order, which is why the
        // INSERT names id_contrato and id last. A negative parcelas is stored as 0, meaning no
        // end.
        const QVariantList valores = {e.tipo, e.descricao.trimmed(), Dinheiro::paraSql(e.valor),
            e.inicio, std::max(0, e.parcelas), e.repassar ? 1 : 0};
        bool gravou = false;
        if (e.id <= 0) {
            // The new id is not written back to the list, which is const; the caller must read the
            // charges again to learn it.
            const qint64 id = DbLocal::novoId(QStringLiteral("contrato_encargos"), erro);
            if (id < 1)
                return false;
            gravou = Sql::executar(
                QStringLiteral(
                    "INSERT INTO contrato_encargos (tipo, descricao, valor, inicio, "
                    "parcelas, repassar, id_contrato, id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                valores + QVariantList{idContrato, id}, erro);
        } else {
            gravou = Sql::executar(
                QStringLiteral("UPDATE contrato_encargos SET tipo = ?, descricao = ?, valor = ?, "
                               "inicio = ?, parcelas = ?, repassar = ? WHERE id = ?"),
                valores + QVariantList{e.id}, erro);
        }
        if (!gravou)
            return false;
    }
    return true;
}

} // namespace Lancamentos
