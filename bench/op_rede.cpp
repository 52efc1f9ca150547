/*
 * Times how a batch of changes from another computer is applied to the local database, against the
 * same rows written by one prepared statement in a transaction. Each setup fills the local tables
 * and builds the batch as JSON in memory; aplicar hands it to SyncLotes::aplicar and records how
 * long the window was held up. The batches reuse one id, so the reset functions must erase the
 * applied marks as well as restore the rows before the next run. The row generators are repeated
 * in setup, base and reset, and they have to stay in step.
 */
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "SyncLotes.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <utility>

// SyncLotes::aplicar de lotes já decifrados de 10.000 linhas: inclusões de
// lançamentos e alterações de pessoas com 30 dias de registro de mudanças deste
// computador. Base: um INSERT (ou UPDATE) preparado, das mesmas linhas, numa
// transação, na mesma tabela, com a captura desligada.
namespace {

constexpr int linhas = 10000;
// Three id ranges are kept apart: existing people from 10000001, entries from here, and new people
// from 30000001.
constexpr qint64 primeiroId = 20000001;

struct Estado
{
    QByteArray insercoes;
    QByteArray alteracoes;
};

// Built on first use and kept between setup and measurement. A new preparar overwrites both
// batches.
Estado& estado()
{
    static Estado e;
    return e;
}

// The error text is optional: setup code passes erro to stop on failure, while the reset functions
// leave it out and go on.
bool executar(const QString& sql, QString* erro = nullptr)
{
    QSqlQuery q;
    if (q.exec(sql))
        return true;
    if (erro)
        *erro = q.lastError().text() + " - " + sql;
    return false;
}

// The sender is computer 2, while the setups mark this one as 1, so the batch comes from
// elsewhere. lote_id is the same for every batch built here, which is why the resets delete the
// lote_aplicado marks.
QByteArray lote(const QJsonArray& mudancas)
{
    return QJsonDocument(QJsonObject{{"formato", 1}, {"computador", 2}, {"nome", "Balcão"},
                             {"lote_id", "bench"}, {"mudancas", mudancas}})
        .toJson(QJsonDocument::Compact);
}

// Used by the setups and by voltar, so the name restored is the one first inserted.
QString nomeOriginal(int i)
{
    return QStringLiteral("Pessoa %1").arg(i);
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    if (!executar("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'", erro))
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery p;
    p.prepare("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, ?, ?)");
    QSqlQuery m;
    m.prepare("INSERT INTO sync_mudancas (tabela, chave, operacao, colunas, mudaram, criada_em, "
              "lote_id, base_seq) VALUES ('pessoas', ?, 'u', '', ?, ?, ?, ?)");
    const QDateTime agora = QDateTime::currentDateTime();
    // Thirty sent batches, d0 to d29 with seq 1 to 30, dated from 30 days ago to yesterday.
    for (int dia = 0; dia < 30; ++dia)
        executar(QStringLiteral("INSERT INTO sync_lotes_enviados (lote_id, seq, criado_em) VALUES "
                                "('d%1', %2, '%3')")
                     .arg(dia)
                     .arg(dia + 1)
                     .arg(agora.addDays(-30 + dia).toString("yyyy-MM-dd HH:mm:ss")));
    QJsonArray insercoes, alteracoes;
    for (int i = 0; i < linhas; ++i) {
        const qint64 id = 10000001 + i;
        p.addBindValue(id);
        p.addBindValue(nomeOriginal(i));
        p.addBindValue(QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')));
        if (!p.exec()) {
            *erro = p.lastError().text();
            return false;
        }
        // Três mudanças deste computador por pessoa nos últimos 30 dias.
        for (int k = 0; k < 3; ++k) {
            // The three changes of a person fall on different days, ten apart: i = 25 gives days
            // 25, 5 and 15. Only the one with k = 0 touches nome, the column that the incoming
            // change also carries.
            const int dia = (i + k * 10) % 30;
            m.addBindValue(QStringLiteral("{\"id\":%1}").arg(id));
            m.addBindValue(k == 0 ? QStringLiteral("nome") : QStringLiteral("email,cep"));
            m.addBindValue(agora.addDays(-30 + dia).toString("yyyy-MM-dd HH:mm:ss"));
            m.addBindValue(QStringLiteral("d%1").arg(dia));
            m.addBindValue(dia);
            if (!m.exec()) {
                *erro = m.lastError().text();
                return false;
            }
        }
        const qint64 lid = primeiroId + i;
        // Entry i belongs to person i, inserted just above, and its amount 1500 + i makes each row
        // different. baseInsercoes writes the same values.
        insercoes.append(QJsonObject{{"t", "lancamentos"}, {"o", "i"},
            {"k", QJsonObject{{"id", lid}}}, {"b", 30},
            {"c",
                QJsonObject{{"id", lid}, {"competencia", "2026-05"}, {"id_pessoa", id},
                    {"tipo", "aluguel"}, {"descricao", "Aluguel"}, {"valor", 1500.0 + i},
                    {"vencimento", "2026-05-10"}, {"situacao", "aberto"}}}});
        // With b at 15, the local changes to nome fall on both sides of that number: day i % 30
        // went out with seq 1 to 30, so for about half of the people it is above 15.
        alteracoes.append(QJsonObject{{"t", "pessoas"}, {"o", "u"}, {"k", QJsonObject{{"id", id}}},
            {"b", 15}, {"c", QJsonObject{{"nome", QStringLiteral("Pessoa %1 Silva").arg(i)}}}});
    }
    db.commit();
    estado().insercoes = lote(insercoes);
    estado().alteracoes = lote(alteracoes);
    return true;
}

// A tela parada de cada vez que um lote se aplica (a primeira e a maior).
struct Paradas
{
    // Negative means that nothing has been measured yet; aplicar then stores the first value once.
    double primeira = -1;
    double maior = 0;
};

Paradas& paradas()
{
    static Paradas p;
    return p;
}

// Como na passada: a janela roda entre as fatias do lote.
void aplicar(const QByteArray& json)
{
    QString erro;
    // Built before the call so that it watches the whole application of the batch.
    const Bench::Parada parada;
    // A failure ends the program, since the time of a batch that was not applied would mean
    // nothing.
    if (!SyncLotes::aplicar(json, 100, &erro, false, SyncLotes::deixarAJanelaRodar))
        qFatal("%s", qPrintable(erro));
    SyncLotes::tomarAvisos();
    Paradas& p = paradas();
    const double ms = parada.maiorMs();
    if (p.primeira < 0)
        p.primeira = ms;
    p.maior = std::max(p.maior, ms);
}

// Diz a tela parada da medida e recomeça para a seguinte.
void dizerParadas(const QString& nome)
{
    // Takes the values and resets them in one step, so the next bench starts again with no first
    // value.
    const Paradas p = std::exchange(paradas(), Paradas{});
    qInfo().noquote() << QStringLiteral("[Bench] %1: tela parada até %2 ms (primeira %3 ms)%4")
                             .arg(nome)
                             .arg(p.maior, 0, 'f', 0)
                             .arg(p.primeira, 0, 'f', 0)
                             .arg(p.maior > 100 ? QStringLiteral(" — FORA DA META (100 ms)")
                                                : QString());
}

void fechar(const QString& nome)
{
    dizerParadas(nome);
    EscritorioSintetico::fecharPadrao();
}

// Uses the same ids as the batch, so voltar must run between this and aplicar or the inserts would
// collide.
void baseInsercoes()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO lancamentos (id, competencia, id_pessoa, tipo, descricao, valor, "
              "vencimento, situacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < linhas; ++i) {
        q.addBindValue(primeiroId + i);
        q.addBindValue(QStringLiteral("2026-05"));
        q.addBindValue(qint64(10000001 + i));
        q.addBindValue(QStringLiteral("aluguel"));
        q.addBindValue(QStringLiteral("Aluguel"));
        q.addBindValue(1500.0 + i);
        q.addBindValue(QStringLiteral("2026-05-10"));
        q.addBindValue(QStringLiteral("aberto"));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

void baseAlteracoes()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("UPDATE pessoas SET nome = ? WHERE id = ?");
    for (int i = 0; i < linhas; ++i) {
        q.addBindValue(QStringLiteral("Pessoa %1 Silva").arg(i));
        q.addBindValue(qint64(10000001 + i));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

// Fora do tempo: volta as tabelas ao estado de antes, sem capturar.
void voltar()
{
    // Goes first so that the deletes and updates below are not recorded as local changes.
    DbLocal::ligarCaptura(false);
    // The whole table can go because preparar puts no entries in it.
    executar("DELETE FROM lancamentos");
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("UPDATE pessoas SET nome = ? WHERE id = ?");
    for (int i = 0; i < linhas; ++i) {
        q.addBindValue(nomeOriginal(i));
        q.addBindValue(qint64(10000001 + i));
        q.exec();
    }
    db.commit();
    // O mesmo lote volta a ser aplicado na medida seguinte.
    executar("DELETE FROM sync_estado WHERE chave LIKE 'lote_aplicado:%'");
    // 30 is the seq of the last batch that preparar registers, and also the b of the insertions.
    SyncLotes::gravarUltimaSeq(30);
}

// --- Primeira sincronização: N pessoas novas num escritório de N pessoas ---

constexpr qint64 primeiraNova = 30000001;
// Number of people on each side, taken from the parameters. The base needs it to rebuild the same
// rows.
int g_novas = 0;
QByteArray g_pessoasNovas;

// The number depends only on the index, zero-padded to 11 digits: 42 gives 00000000042. Existing
// people use indexes 0 to N - 1, and new ones N to 2N - 1 apart from the deliberate repeats.
QString cpfDe(int i)
{
    return QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'));
}

// Os daqui com o CPF pontuado; os que chegam sem pontuação, um em cada cem com
// o CPF de alguém daqui (o aviso de cadastro repetido entra na conta).
bool prepararPessoasNovas(const Bench::Parametros& par, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    if (!executar("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'", erro))
        return false;
    g_novas = par.novas;
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery p;
    p.prepare("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, ?, ?)");
    QJsonArray mudancas;
    for (int i = 0; i < g_novas; ++i) {
        const QString cpf = cpfDe(i);
        p.addBindValue(qint64(10000001 + i));
        p.addBindValue(nomeOriginal(i));
        // Cuts the digits 3-3-3-2, so 00000000042 is stored as 000.000.000-42. The same number
        // arrives without punctuation, so a plain text comparison would not match the two.
        p.addBindValue(cpf.left(3) + '.' + cpf.mid(3, 3) + '.' + cpf.mid(6, 3) + '-' + cpf.mid(9));
        if (!p.exec()) {
            *erro = p.lastError().text();
            return false;
        }
        const qint64 id = primeiraNova + i;
        // Every hundredth new person repeats the number of the local person with the same index.
        // With 5,000 people that makes 50 repeats.
        mudancas.append(
            QJsonObject{{"t", "pessoas"}, {"o", "i"}, {"k", QJsonObject{{"id", id}}}, {"b", 30},
                {"c",
                    QJsonObject{{"id", id}, {"nome", QStringLiteral("Nova %1").arg(i)},
                        {"cpf_cnpj", i % 100 == 0 ? cpfDe(i) : cpfDe(g_novas + i)}}}});
    }
    db.commit();
    g_pessoasNovas = lote(mudancas);
    SyncLotes::gravarUltimaSeq(30);
    return true;
}

// O piso: as mesmas linhas num INSERT preparado, numa transação.
void basePessoasNovas()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, ?, ?)");
    for (int i = 0; i < g_novas; ++i) {
        q.addBindValue(primeiraNova + i);
        q.addBindValue(QStringLiteral("Nova %1").arg(i));
        // Must follow the same rule as the batch, or the base would insert different rows.
        q.addBindValue(i % 100 == 0 ? cpfDe(i) : cpfDe(g_novas + i));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

void voltarPessoasNovas()
{
    DbLocal::ligarCaptura(false);
    QSqlQuery q;
    // New people are the only ones from primeiraNova up, so the local people stay as they were.
    q.prepare("DELETE FROM pessoas WHERE id >= ?");
    q.addBindValue(primeiraNova);
    q.exec();
    executar("DELETE FROM sync_estado WHERE chave LIKE 'lote_aplicado:%'");
    SyncLotes::gravarUltimaSeq(30);
}

// The reported name and the target both speak of the first run, so dizerParadas shows the first
// pause apart from the largest.
const bool pessoasNovas = Bench::registrar({
    QStringLiteral("rede: primeira sincronização, pessoas novas num escritório do mesmo tamanho"),
    prepararPessoasNovas,
    [] { aplicar(g_pessoasNovas); },
    basePessoasNovas,
    voltarPessoasNovas,
    [] { fechar(QStringLiteral("primeira sincronização")); },
    QStringLiteral("até 3x a base, também na primeira vez, e a tela parada no máximo 100 ms"),
});

// This bench and the next share preparar and voltar: the setup builds both batches, and the reset
// restores both tables whichever batch was applied.
const bool insercoes = Bench::registrar({
    QStringLiteral("rede: aplicar um lote de 10.000 lançamentos novos"),
    preparar,
    [] { aplicar(estado().insercoes); },
    baseInsercoes,
    voltar,
    [] { fechar(QStringLiteral("10.000 lançamentos novos")); },
    QStringLiteral("até 4x a base e abaixo de 3 s"),
});

const bool alteracoes = Bench::registrar({
    QStringLiteral("rede: aplicar um lote de 10.000 alterações de pessoas (30 dias de registro)"),
    preparar,
    [] { aplicar(estado().alteracoes); },
    baseAlteracoes,
    voltar,
    [] { fechar(QStringLiteral("10.000 alterações de pessoas")); },
    QStringLiteral("até 8x a base e abaixo de 3 s"),
});

} // namespace
