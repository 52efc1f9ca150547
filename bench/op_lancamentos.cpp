#include "Bench.h"
#include "CandidatosCrus.h"
#include "EscritorioSintetico.h"
#include "Lancamentos.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

// A geração do mês no escritório grande (5.000 contratos, um quinto com uma
// cobrança mensal, cerca de 2.000 unidades de condomínio, 36 meses lançados):
// os candidatos do mês novo contra uma consulta de conjunto que devolve as
// mesmas linhas; o lançamento deles contra um laço de INSERT preparado numa
// transação; e o mês inteiro (candidatos e lançamento).
namespace {

using EscritorioSintetico::fecharPadrao;

QString mesNovo;
QList<Lancamentos::Candidato> lista;
qint64 maiorCota = 0;

bool preparar(const Bench::Parametros& p, QString* erro)
{
    Bench::Parametros grande = p;
    grande.meses = std::max(p.meses, 36);
    if (!EscritorioSintetico::abrirEMontar(grande, erro)
        || !EscritorioSintetico::montarCobranca(grande, erro))
        return false;
    mesNovo = QDate(2024, 1, 1).addMonths(grande.meses).toString("yyyy-MM");
    // A consulta de conjunto, com quem paga buscado um por um, tem de devolver
    // as mesmas linhas.
    if (!Lancamentos::candidatosDoMes(mesNovo, &lista, erro)
        || !CandidatosCrus::conferir(mesNovo, lista, erro))
        return false;
    QSqlQuery q;
    maiorCota = q.exec("SELECT COALESCE(MAX(id), 0) FROM cotas") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    qInfo().noquote() << QStringLiteral("[Bench] %1: %2 candidatos").arg(mesNovo).arg(lista.size());
    return true;
}

// Fora do tempo: o mês novo volta a não ter nada lançado.
void desfazerMes()
{
    QSqlQuery q;
    q.prepare("DELETE FROM lancamentos WHERE competencia = ?");
    q.addBindValue(mesNovo);
    q.exec();
    q.prepare("DELETE FROM cotas WHERE id > ?");
    q.addBindValue(maiorCota);
    q.exec();
}

void limpar()
{
    lista.clear();
    fecharPadrao();
}

// O laço mínimo: um INSERT preparado por linha, numa transação, ids em sequência.
void insercaoCrua()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q;
    qint64 id = q.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM lancamentos") && q.next()
        ? q.value(0).toLongLong()
        : 1;
    q.prepare("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
              "id_cota, tipo, descricao, valor, vencimento, situacao, criado_em, id_encargo, "
              "repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?, ?)");
    for (const Lancamentos::Candidato& c : std::as_const(lista)) {
        q.bindValue(0, id++);
        q.bindValue(1, c.competencia);
        q.bindValue(2, c.idPessoa);
        q.bindValue(3, c.idImovel);
        q.bindValue(4, c.idContrato);
        q.bindValue(5, c.idCota);
        q.bindValue(6, c.tipo);
        q.bindValue(7, c.descricao);
        q.bindValue(8, QString::number(c.valor / 100.0, 'f', 2));
        q.bindValue(9, c.vencimento.toString(Qt::ISODate));
        q.bindValue(10, QStringLiteral("2027-01-01 08:00:00"));
        q.bindValue(11, c.idEncargo);
        q.bindValue(12, c.repassar ? 1 : 0);
        if (!q.exec())
            qWarning() << "[Bench] inclusão crua falhou:" << q.lastError().text();
    }
    db.commit();
}

// Como na tela: a janela roda entre as partes.
bool deixarRodar(qint64, qint64)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return true;
}

void lancarLista()
{
    QString erro;
    if (Lancamentos::lancar(lista, &erro, deixarRodar) != lista.size())
        qWarning() << "[Bench] lancar falhou:" << erro;
}

const bool candidatos = Bench::registrar({
    QStringLiteral("lancamentos: candidatos do mês novo"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro))
            qWarning() << "[Bench] candidatos falhou:" << erro;
    },
    [] { CandidatosCrus::linhas(mesNovo, false); },
    {},
    limpar,
    QStringLiteral("abaixo de 250 ms e até 5× a consulta de conjunto"),
});

const bool lancamento = Bench::registrar({
    QStringLiteral("lancamentos: lançar o mês novo"),
    preparar,
    lancarLista,
    insercaoCrua,
    desfazerMes,
    limpar,
    QStringLiteral("até 3× o laço de INSERT preparado"),
});

// Como na tela: o mês numa thread com a sua conexão, até o COMMIT, e a janela
// rodando; a tela parada no máximo 100 ms.
const bool lancamentoNaTela = Bench::registrar({
    QStringLiteral("lancamentos: lançar o mês novo como a tela (até o COMMIT)"),
    preparar,
    [] {
        QString erro;
        if (Lancamentos::lancarEmSegundoPlano(lista, &erro, [](qint64, qint64) { return true; })
            != lista.size())
            qWarning() << "[Bench] lancar na tela falhou:" << erro;
    },
    insercaoCrua,
    desfazerMes,
    limpar,
    QStringLiteral("até 3× o laço de INSERT preparado e a tela parada no máximo 100 ms"),
    100,
});

const bool mes = Bench::registrar({
    QStringLiteral("lancamentos: gerar o mês (candidatos e lançar)"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro)
            || Lancamentos::lancar(l, &erro, deixarRodar) < 0)
            qWarning() << "[Bench] gerar o mês falhou:" << erro;
    },
    [] {
        CandidatosCrus::linhas(mesNovo, false);
        insercaoCrua();
    },
    desfazerMes,
    limpar,
    QStringLiteral("abaixo de 1 s"),
});

} // namespace
