/*
 * Looks over the database after a batch's last change and turns what it finds into warnings for
 * the user; it changes no rows and never makes the batch fail. One check compares the people who
 * arrived with the whole pessoas table by CPF/CNPJ. The other follows the table of links in both
 * directions: from deleted records to the rows still pointing at them, and from inserted rows to
 * the parents they name. Both must run with the batch already written, and both yield to the
 * window between steps. A query that fails becomes a warning of its own, so silence is never
 * mistaken for "nothing found".
 */
#include "SyncLotes.h"
#include "SyncLotesAplicarInterno.h"

#include "LinhaCapturada.h"
#include "Sql.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <limits>

// O que se confere depois da última mudança de um lote: CPF/CNPJ repetido e
// ligações a registros apagados.
namespace SyncLotes {

namespace {

// Linhas de pessoas lidas por vez na procura de CPF/CNPJ repetido.
constexpr int kParteDaVarredura = 4000;

} // namespace

// Works in three steps: gathers the documents that arrived, reads pessoas once remembering only
// the rows that carry one of them, then matches the two. One pass over the table serves the whole
// batch, instead of one search per person.
void conferirCpfDuplicado(
    const QList<Incluida>& incluidas, const QString& remetente, QStringList& avisos)
{
    // Os CPF/CNPJ que chegaram, sem pontuação.
    static const QRegularExpression fora(QStringLiteral("[^A-Za-z0-9]"));
    // The pointers lead into `incluidas`, which stays unchanged for the whole function.
    QList<QPair<const Incluida*, QString>> chegados;
    // Quantas das que chegaram têm cada documento, e os ids delas: uma pessoa
    // que chegou só é lembrada na varredura se outra chegou com o mesmo
    // documento (ela mesma não conta), e o lote grande não monta uma lista por
    // pessoa.
    QHash<QString, int> procurados;
    QSet<qint64> chegaram;
    for (const Incluida& inc : incluidas) {
        VezDaJanela::ceder();
        if (inc.tabela != QLatin1String("pessoas"))
            continue;
        // "111.222.333-44" becomes "11122233344", with 11 characters, and is kept. Anything
        // shorter, an empty field included, is left out, or people without a document would all
        // look like duplicates of one another.
        QString cpf = LinhaCapturada::valor(inc.linha.value(QStringLiteral("cpf_cnpj"))).toString();
        cpf.remove(fora);
        if (cpf.size() < 11)
            continue;
        chegados.append({&inc, cpf});
        ++procurados[cpf];
        chegaram.insert(LinhaCapturada::valor(inc.linha.value(QStringLiteral("id"))).toLongLong());
    }
    if (chegados.isEmpty())
        return;
    // The batch still goes in; the user is only told that the check wasn't made, and why.
    auto naoConferiu = [&](const QString& erro) {
        qWarning().noquote() << "[Rede] conferência de CPF/CNPJ repetido:" << erro;
        avisos << QStringLiteral("Não foi possível conferir se as pessoas que vieram do %1 já "
                                 "estavam cadastradas com o mesmo CPF/CNPJ: %2")
                      .arg(remetente, erro);
    };
    // Uma passada pela tabela em partes, na ordem dos ids, com a janela rodando
    // entre elas; os procurados ficam aqui, e o nome só é lido dos achados.
    // Por documento, os que já estão aqui (id e nome), na ordem dos ids.
    const QString normal = QStringLiteral("replace(replace(replace(replace(cpf_cnpj, '.', ''), "
                                          "'-', ''), '/', ''), ' ', '')");
    // Each part starts after the last id read instead of using an OFFSET, so later parts don't
    // have to walk the earlier rows again.
    const QString parte
        = QStringLiteral("SELECT id, %1, nome FROM pessoas WHERE id > ? ORDER BY id LIMIT %2")
              .arg(normal)
              .arg(kParteDaVarredura);
    QHash<QString, QList<QPair<qint64, QString>>> aqui;
    // Starts at the smallest value there is, so that no ordinary id, not even a negative one, is
    // left out of the first part.
    qint64 depoisDe = std::numeric_limits<qint64>::min();
    for (;;) {
        int lidas = 0;
        QString erro;
        if (!Sql::varrer(
                parte, {depoisDe},
                [&](const Sql::Colunas& c) {
                    ++lidas;
                    // Moves forward for every row, before the filter below; if it moved only on
                    // matches, the next part would read the same rows again.
                    depoisDe = c.inteiro(0);
                    const QString cpf = c.texto(1);
                    const auto vezes = procurados.constFind(cpf);
                    // A document that arrived once, found on a row that arrived, is that very
                    // person, so it isn't remembered. If it arrived twice, both rows are kept,
                    // because each is the other's duplicate.
                    if (vezes == procurados.constEnd()
                        || (*vezes == 1 && chegaram.contains(depoisDe)))
                        return;
                    aqui[cpf].append({depoisDe, c.texto(2)});
                },
                &erro))
            return naoConferiu(erro);
        // A part that isn't full is the last one. With 9000 people the parts have 4000, 4000 and
        // 1000 rows; with exactly 4000, a second, empty part ends the loop.
        if (lidas < kParteDaVarredura)
            break;
        VezDaJanela::ceder();
    }
    for (const auto& [inc, cpf] : std::as_const(chegados)) {
        VezDaJanela::ceder();
        const auto achados = aqui.constFind(cpf);
        if (achados == aqui.constEnd())
            continue;
        const qint64 id
            = LinhaCapturada::valor(inc->linha.value(QStringLiteral("id"))).toLongLong();
        // Warns about the first other person with the document and stops, so there is at most one
        // warning per arrival. If 10 and 25 arrive and 3 was already here, the list is 3, 10, 25
        // and both are compared with 3; without 3, each one names the other.
        for (const auto& [outro, nome] : *achados) {
            if (outro == id)
                continue;
            avisos << QStringLiteral("Possível cadastro duplicado: \"%1\" (veio do %2) e \"%3\" "
                                     "têm o mesmo CPF/CNPJ %4. Se for a mesma pessoa, confira em "
                                     "Pessoas.")
                          .arg(textoDoValor(
                                   LinhaCapturada::valor(inc->linha.value(QStringLiteral("nome")))),
                              remetente, textoDoValor(nome), cpf);
            break;
        }
    }
}

// Goes through the links twice: first the deleted records, counting who still points at them, then
// the inserted rows, looking for the parent each one names. Since the batch is already applied,
// children it deleted no longer count and parents it brought are found.
void conferirLigacoes(const QList<Apagado>& apagados, const QList<Incluida>& incluidas,
    const QString& remetente, QStringList& avisos)
{
    // Uma contagem que não rodou não é "nada ligado": o aviso diz que não deu
    // para conferir, com o motivo.
    auto naoRodou = [](const QSqlQuery& q, bool rodou, QString& erro) {
        // Returns true when the query failed, filling `erro` from the query only if it came empty.
        // It has to be called before finish(), while the query still holds its error.
        if (rodou)
            return false;
        if (erro.isEmpty())
            erro = Sql::textoDoErro(q);
        qWarning().noquote() << "[Rede] conferência das ligações:" << erro;
        return true;
    };
    for (const Apagado& a : apagados) {
        VezDaJanela::ceder();
        qint64 total = 0;
        QStringList ligados, naoContados;
        QString motivo;
        for (const Referencia& r : referencias()) {
            // The second column must match too: a deleted photo, noted with id_vistoria, is
            // checked only against the links that use id_vistoria, and a record with a plain id
            // only against those without one.
            if (r.pai != a.tabela || r.junto != a.junto)
                continue;
            bool ok = false;
            QString erro;
            // Two different outcomes: a schema that couldn't be read goes to the "not checked"
            // list, while a table that doesn't exist here has nothing to count and is passed over.
            const bool existe = !colunasDaTabela(r.tabela, &ok, &erro).colunas.isEmpty();
            if (!ok) {
                if (motivo.isEmpty())
                    motivo = erro;
                if (!naoContados.contains(nomeNoPlural(r.tabela)))
                    naoContados << nomeNoPlural(r.tabela);
                continue;
            }
            if (!existe)
                continue;
            QSqlQuery local;
            // With a key of two columns the id alone could match a photo of another vistoria, so
            // the shared column goes into the condition as well.
            QSqlQuery* q = r.junto.isEmpty()
                ? rodar(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.tabela, r.coluna),
                    {a.id}, local, &ok, &erro)
                : rodar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                            .arg(r.tabela, r.coluna, r.junto),
                    {a.id, a.valorJunto}, local, &ok, &erro);
            // COUNT(*) gives one row even when it counts zero, so no row at all is a failure here.
            // That isn't so in the second pass below, where no row simply means the parent wasn't
            // found.
            const bool contou = ok && q->next();
            const qint64 n = contou ? q->value(0).toLongLong() : 0;
            const bool falhou = naoRodou(*q, contou, erro);
            q->finish();
            const QString nome = nomeNoPlural(r.tabela);
            if (falhou) {
                if (motivo.isEmpty())
                    motivo = erro;
                if (!naoContados.contains(nome))
                    naoContados << nome;
                continue;
            }
            // The total adds up all the links, but each table is named once: 2 contratos and 3
            // lançamentos of a deleted imóvel give 5 records and two names. vistoria_pares has two
            // links to the same photo, hence the test before adding the name.
            total += n;
            if (n > 0 && !ligados.contains(nome))
                ligados << nome;
        }
        const bool ela = nomeFeminino(a.tabela);
        const QString apagado = ela ? QStringLiteral("apagada") : QStringLiteral("apagado");
        const QString pronome = ela ? QStringLiteral("ela") : QStringLiteral("ele");
        if (total > 0)
            avisos << QStringLiteral("%1 foi %2 no %3, mas aqui há %4 registro(s) ligados a %5 "
                                     "(%6). Confira esses registros.")
                          .arg(a.titulo, apagado, remetente)
                          .arg(total)
                          .arg(pronome, ligados.join(QStringLiteral(", ")));
        // Can come out together with the warning above, when some tables were counted and others
        // weren't. Only the first reason is shown.
        if (!naoContados.isEmpty())
            avisos << QStringLiteral("%1 foi %2 no %3, mas não foi possível conferir se aqui há "
                                     "registros ligados a %4 (%5): %6. Confira esses registros.")
                          .arg(a.titulo, apagado, remetente, pronome,
                              naoContados.join(QStringLiteral(", ")), motivo);
    }
    for (const Incluida& inc : incluidas) {
        VezDaJanela::ceder();
        for (const Referencia& r : referencias()) {
            if (r.tabela != inc.tabela)
                continue;
            // Sem o esquema lido, a consulta abaixo confere e diz se falhar.
            bool esquemaLido = false;
            if (colunasDaTabela(r.pai, &esquemaLido, nullptr).colunas.isEmpty() && esquemaLido)
                continue;
            const QVariant id = LinhaCapturada::valor(inc.linha.value(r.coluna));
            // Null, empty text and 0 all mean that the row isn't linked to anything, so there is
            // no parent to look for.
            if (id.isNull() || id.toString().isEmpty() || id.toString() == QLatin1String("0"))
                continue;
            QSqlQuery local;
            bool ok = false;
            QString erro;
            QSqlQuery* q = r.junto.isEmpty()
                ? rodar(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(r.pai), {id}, local,
                    &ok, &erro)
                : rodar(
                    QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND %2 = ?").arg(r.pai, r.junto),
                    {id, LinhaCapturada::valor(inc.linha.value(r.junto))}, local, &ok, &erro);
            // Read before finish(), like the error that is examined next, because finish() lets go
            // of the result.
            const bool achou = ok && q->next();
            // Sem linha, next() falso com a consulta boa: só o erro dela é falha.
            const bool falhou
                = naoRodou(*q, ok && q->lastError().type() == QSqlError::NoError, erro);
            q->finish();
            if (achou && !falhou)
                continue;
            const bool filha = nomeFeminino(inc.tabela), pai = nomeFeminino(r.pai);
            const QString titulo = tituloDaLinha(inc.tabela, inc.linha);
            const QString ligada = filha ? QStringLiteral("ligada") : QStringLiteral("ligado");
            const QString artigo = pai ? QStringLiteral("uma") : QStringLiteral("um");
            const QString nomePai = nomeDaTabela(r.pai).toLower();
            // The wording separates "couldn't check" from "the parent isn't here"; the first
            // brings the reason, the second states that the parent was deleted.
            if (falhou)
                avisos << QStringLiteral("%1 que veio do %2 está %3 a %4 %5, mas não foi possível "
                                         "conferir se %6 ainda existe aqui: %7. Confira.")
                              .arg(titulo, remetente, ligada, artigo, nomePai,
                                  pai ? QStringLiteral("ela") : QStringLiteral("ele"), erro);
            else
                avisos << QStringLiteral("%1 que veio do %2 está %3 a %4 %5 que foi %6 aqui. "
                                         "Confira.")
                              .arg(titulo, remetente, ligada, artigo, nomePai,
                                  pai ? QStringLiteral("apagada") : QStringLiteral("apagado"));
        }
    }
}

// Each entry reads child table, its column, parent table and, when the parent's key has two
// columns, the one they share. aplicarApagamento uses it too: a deleted record with a key of two
// columns is noted only if its second column appears here. A link left out of the list gets no
// warning in either direction, and the order of the entries is the order of the table names in the
// warnings.
const QList<Referencia>& referencias()
{
    static const QList<Referencia> lista{
        {QStringLiteral("contratos"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("id_contrato"),
            QStringLiteral("contratos")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("id_pessoa"),
            QStringLiteral("pessoas")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("id_imovel"),
            QStringLiteral("imoveis")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("id_pessoa"),
            QStringLiteral("pessoas")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_pessoa"), QStringLiteral("pessoas")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_contrato"), QStringLiteral("contratos")},
        {QStringLiteral("cotas"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("crm_atividades"), QStringLiteral("id_interessado"),
            QStringLiteral("crm_interessados")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("id_chamado"),
            QStringLiteral("chamados")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("id_comodo"),
            QStringLiteral("vistoria_comodos")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("foto_entrada"),
            QStringLiteral("vistoria_fotos"), QStringLiteral("id_vistoria")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("foto_saida"),
            QStringLiteral("vistoria_fotos"), QStringLiteral("id_vistoria")},
        {QStringLiteral("venda_andamento"), QStringLiteral("id_venda"), QStringLiteral("vendas")},
    };
    return lista;
}

} // namespace SyncLotes
