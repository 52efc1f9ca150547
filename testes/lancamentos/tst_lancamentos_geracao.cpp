#include "Apoio.h"
#include "Condominio.h"
#include "Lancamentos.h"
#include "Recebimento.h"
#include "Relogio.h"
#include "RelogioDeTeste.h"
#include "Sql.h"
#include "Transacao.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// A geração do mês sobre um escritório pequeno montado à mão, e o lançamento
// da lista numa transação.
namespace {

using Lancamentos::Candidato;

using Apoio::sql;
using Apoio::texto;

QString descrever(const Candidato& c)
{
    return QStringLiteral("%1|%2|pessoa %3|imovel %4|contrato %5|cota %6|encargo %7|repassar %8|"
                          "%9|%10|%11|%12")
        .arg(c.competencia, c.tipo)
        .arg(c.idPessoa)
        .arg(c.idImovel)
        .arg(c.idContrato)
        .arg(c.idCota)
        .arg(c.idEncargo)
        .arg(c.repassar)
        .arg(c.descricao)
        .arg(c.valor)
        .arg(c.vencimento.toString(Qt::ISODate), c.nota);
}

Candidato candidato(const QString& tipo, qint64 pessoa, qint64 imovel, qint64 contrato, qint64 cota,
    qint64 encargo, bool repassar, const QString& descricao, qint64 valor, const QDate& venc,
    const QString& nota = QString())
{
    Candidato c;
    c.competencia = QStringLiteral("2025-03");
    c.tipo = tipo;
    c.idPessoa = pessoa;
    c.idImovel = imovel;
    c.idContrato = contrato;
    c.idCota = cota;
    c.idEncargo = encargo;
    c.repassar = repassar;
    c.descricao = descricao;
    c.valor = valor;
    c.vencimento = venc;
    c.nota = nota;
    return c;
}

// Pessoas: 1 Tina, 2 Teo, 3 Olga (dona), 4 Rui (responsável), 5 Tales.
// Contratos (competência 2025-03):
//   10 imóvel 100, de 21/03/2025, 3.100,00, dia 10: IPTU 3/10 e seguro da imobiliária;
//   11 imóvel 101, antecipado, dia 31, aluguel pago; cobrança "Taxa" já lançada e cancelada;
//   12 imóvel 202 (unidade do Aurora), de 10/02/2025, dia 5, aluguel cancelado;
//   13 imóvel 102, sem locatário; 14 começa em abril; 15 encerrado;
//   16 imóvel 103, aluguel em aberto, IPTU 3/10 já lançado.
// Condomínios: 1 Aurora "fixa", 350,00, 10 % de fundo, dia 5 (unidades 200 com
// responsável, 201 sem cota, 202 alugada, 203 cota inativa, 204 sem quem pague,
// 205 inativa, 206 cota lançada e fundo cancelado); 2 Bosque "rateio" sem
// despesa rateável em fevereiro; 3 Cedro inativo; 4 Dunas "rateio" com R$ 1,00
// sobre frações 29 e 71 e uma unidade sem quem pague; 5 prédio comum.
bool montar()
{
    bool ok = true;
    for (int i = 1; i <= 5; ++i)
        ok &= sql("INSERT INTO pessoas (id, nome) VALUES (?, ?)",
            {i, QStringList{"Tina", "Teo", "Olga", "Rui", "Tales"}.at(i - 1)});
    const QList<QVariantList> grupos = {{1, "condominio", "Aurora", 1, 5},
        {2, "condominio", "Bosque", 1, 10}, {3, "condominio", "Cedro", 0, 10},
        {4, "condominio", "Dunas", 1, 10}, {5, "predio", "Comum", 1, 10}};
    for (const QVariantList& g : grupos)
        ok &= sql(
            "INSERT INTO grupos (id, tipo, nome, ativo, dia_vencimento) VALUES (?, ?, ?, ?, ?)", g);
    ok &= sql("INSERT INTO condominio_config (id_grupo, modo, divisao, fundo_reserva_pct, "
              "cota_padrao) VALUES (1, 'fixa', 'fracao', 10, '350.00'), "
              "(2, 'rateio', 'fracao', 10, 0), (3, 'fixa', 'fracao', 0, 500), "
              "(4, 'rateio', 'fracao', 0, 0)");
    // imóvel, grupo, ativo, fração
    const QList<QVariantList> imoveis = {{100, 5, 1, 0}, {101, 5, 1, 0}, {102, 5, 1, 0},
        {103, 5, 1, 0}, {104, 5, 1, 0}, {105, 5, 1, 0}, {200, 1, 1, 0}, {201, 1, 1, 0},
        {202, 1, 1, 0}, {203, 1, 1, 0}, {204, 1, 1, 0}, {205, 1, 0, 0}, {206, 1, 1, 0},
        {300, 2, 1, 0.5}, {400, 3, 1, 0}, {500, 4, 1, 0.29}, {501, 4, 1, 0.71}, {502, 4, 1, 0.40}};
    for (const QVariantList& i : imoveis)
        ok &= sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES (?, ?, ?, ?)", i);
    for (int imovel : {201, 202, 203, 205, 206, 300, 400, 500, 501})
        ok &= sql(
            "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (?, 3)", {imovel});
    // cota, imóvel, responsável, valor fixo, ativa
    const QList<QVariantList> cotas = {{70, 200, 4, 0, 1}, {71, 203, 0, 400, 0}, {72, 206, 0, 0, 1},
        {73, 300, 0, 0, 1}, {74, 400, 0, 0, 1}};
    for (const QVariantList& c : cotas)
        ok &= sql("INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo, ativo) "
                  "VALUES (?, ?, ?, ?, ?)",
            c);
    // contrato, imóvel, início, aluguel, dia, forma, situação, locatário
    const QList<QVariantList> contratos
        = {{10, 100, "2025-03-21", "3100.00", 10, "vencido", "ativo", 1},
            {11, 101, "2024-01-01", "2000.00", 31, "antecipado", "ativo", 2},
            {12, 202, "2025-02-10", "1500.00", 5, "vencido", "ativo", 5},
            {13, 102, "2024-01-01", "900.00", 10, "vencido", "ativo", 0},
            {14, 104, "2025-04-01", "900.00", 10, "vencido", "ativo", 1},
            {15, 105, "2024-01-01", "900.00", 10, "vencido", "encerrado", 2},
            {16, 103, "2024-06-01", "800.00", 10, "vencido", "ativo", 2}};
    for (const QVariantList& c : contratos) {
        ok &= sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, dia_vencimento, "
                  "forma_aluguel, situacao) VALUES (?, ?, ?, ?, ?, ?, ?)",
            c.mid(0, 7));
        if (c.at(7).toInt() > 0)
            ok &= sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                      "VALUES (?, ?, 'locatario')",
                {c.at(0), c.at(7)});
    }
    ok &= sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
              "VALUES (10, 3, 'fiador')");
    // cobrança, contrato, tipo, descrição, valor, início, parcelas, repassar
    const QList<QVariantList> encargos
        = {{20, 10, "iptu", "  IPTU 2025 ", "120.00", "2025-01", 10, 1},
            {21, 10, "seguro", "", "45.50", "2025-03", 0, 0},
            {22, 11, "extra", "Taxa", "50.00", "2025-03", 0, 1},
            {23, 13, "extra", "Sem locatário", "10.00", "", 0, 1},
            {24, 16, "iptu", "", "80.00", "2025-01", 10, 1},
            {25, 10, "agua", "Água antiga", "30.00", "2024-01", 3, 1}};
    for (const QVariantList& e : encargos)
        ok &= sql("INSERT INTO contrato_encargos (id, id_contrato, tipo, descricao, valor, inicio, "
                  "parcelas, repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            e);
    // Já lançados em 2025-03: id, contrato, cota, tipo, situação, encargo
    const QList<QVariantList> lancados
        = {{900, 11, 0, "aluguel", "pago", 0}, {901, 11, 0, "extra", "cancelado", 22},
            {902, 12, 0, "aluguel", "cancelado", 0}, {903, 16, 0, "aluguel", "aberto", 0},
            {904, 16, 0, "iptu", "aberto", 24}, {905, 0, 72, "condominio", "aberto", 0},
            {906, 0, 72, "fundo_reserva", "cancelado", 0}, {907, 10, 0, "aluguel", "aberto", 0}};
    for (const QVariantList& l : lancados)
        ok &= sql(
            "INSERT INTO lancamentos (id, competencia, id_pessoa, id_contrato, id_cota, tipo, "
            "situacao, id_encargo) VALUES (?, ?, 1, ?, ?, ?, ?, ?)",
            {l.at(0), l.at(0).toInt() == 907 ? "2025-02" : "2025-03", l.at(1), l.at(2), l.at(3),
                l.at(4), l.at(5)});
    // Despesas de fevereiro: o Bosque só tem a não rateável; as Dunas, R$ 1,00.
    ok &= sql("INSERT INTO condominio_despesas (id_grupo, competencia, valor, rateavel) VALUES "
              "(2, '2025-02', '300.00', 0), (2, '2025-03', '300.00', 1), "
              "(4, '2025-02', '0.60', 1), (4, '2025-02', '0.40', 1), (4, '2025-02', '9.00', 0)");
    return ok;
}

QList<Candidato> esperados()
{
    const QDate abr10(2025, 4, 10), abr5(2025, 4, 5);
    return {
        candidato("aluguel", 1, 100, 10, 0, 0, true, "Aluguel 03/2025 (proporcional: 11 dias)",
            110000, abr10, "contrato começou em 21/03/2025"),
        candidato("iptu", 1, 100, 10, 0, 20, true, "IPTU 2025 03/2025 (3/10)", 12000, abr10),
        candidato("seguro", 1, 100, 10, 0, 21, false, "Seguro incêndio 03/2025", 4550, abr10,
            "fica com a imobiliária (não vai no repasse)"),
        candidato("extra", 2, 101, 11, 0, 22, true, "Taxa 03/2025", 5000, QDate(2025, 3, 31)),
        candidato("aluguel", 5, 202, 12, 0, 0, true, "Aluguel 03/2025", 150000, abr5),
        candidato("condominio", 4, 200, 0, 70, 0, true, "Condomínio 03/2025", 35000, abr5),
        candidato("fundo_reserva", 4, 200, 0, 70, 0, true, "Fundo de reserva 03/2025 (10%)", 3500,
            abr5, "10% sobre a cota"),
        candidato("condominio", 3, 201, 0, 0, 0, true, "Condomínio 03/2025", 35000, abr5),
        candidato("fundo_reserva", 3, 201, 0, 0, 0, true, "Fundo de reserva 03/2025 (10%)", 3500,
            abr5, "10% sobre a cota"),
        candidato("condominio", 5, 202, 0, 0, 0, true, "Condomínio 03/2025", 35000, abr5),
        candidato("fundo_reserva", 5, 202, 0, 0, 0, true, "Fundo de reserva 03/2025 (10%)", 3500,
            abr5, "10% sobre a cota"),
        candidato("fundo_reserva", 3, 206, 0, 72, 0, true, "Fundo de reserva 03/2025 (10%)", 3500,
            abr5, "10% sobre a cota"),
        candidato("condominio", 3, 500, 0, 0, 0, true, "Condomínio 03/2025", 29, abr10,
            "rateio das despesas de 02/2025 (total R$ 1,00)"),
        candidato("condominio", 3, 501, 0, 0, 0, true, "Condomínio 03/2025", 71, abr10,
            "rateio das despesas de 02/2025 (total R$ 1,00)"),
    };
}

// Quem paga, caso a caso, num escritório de um condomínio "fixa" (1, cota de
// 100,00, dia 10) e um "rateio" (2, dia 5, 10,00 de fevereiro por fração):
//   contrato 30 (unidade 201, locatário 5); 31 (202: fiador 2, locatários 7 e 6
//   gravados nessa ordem, aluguel de março cancelado); 32 (206, locatário 9,
//   aluguel em aberto, cobrança "Taxa"); 33 (206, começa em abril, locatário 8
//   gravado antes de todos); 34 (207, primeiro locatário gravado com pessoa 0,
//   depois 5); 35 (205, encerrado, locatário 6).
//   201 cota 70 com responsável 4 (condomínio de março cancelado); 202 sem
//   cota; 203 donos 8 e 2 com 50 % e 9 com 30 %; 204 donos 3 (30 %) e 5 (70 %);
//   205 dono 3; 207 dono 3; 208 cota 71 sem responsável e ninguém; 209 cota 72
//   já lançada; 301 dono 4 e 302 sem ninguém, frações iguais.
bool montarPagadores()
{
    bool ok = true;
    for (int i = 1; i <= 9; ++i)
        ok &= sql(
            "INSERT INTO pessoas (id, nome) VALUES (?, ?)", {i, QStringLiteral("P%1").arg(i)});
    ok &= sql("INSERT INTO grupos (id, tipo, nome, ativo, dia_vencimento) VALUES "
              "(1, 'condominio', 'Aurora', 1, 10), (2, 'condominio', 'Bosque', 1, 5)");
    ok &= sql("INSERT INTO condominio_config (id_grupo, modo, divisao, fundo_reserva_pct, "
              "cota_padrao) VALUES (1, 'fixa', 'fracao', 0, '100.00'), "
              "(2, 'rateio', 'fracao', 0, 0)");
    for (int imovel : {201, 202, 203, 204, 205, 206, 207, 208, 209})
        ok &= sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES (?, 1, 1, 0)",
            {imovel});
    ok &= sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES "
              "(301, 2, 1, 0.5), (302, 2, 1, 0.5)");
    // imóvel, pessoa, percentual
    const QList<QVariantList> donos = {{201, 3, 100}, {203, 8, 50}, {203, 2, 50}, {203, 9, 30},
        {204, 3, 30}, {204, 5, "70.00"}, {205, 3, 100}, {207, 3, 100}, {301, 4, 100}};
    for (const QVariantList& d : donos)
        ok &= sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                  "VALUES (?, ?, ?)",
            d);
    ok &= sql("INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo, ativo) VALUES "
              "(70, 201, 4, 0, 1), (71, 208, 0, 0, 1), (72, 209, 6, '250.00', 1)");
    // contrato, imóvel, início, aluguel, situação
    const QList<QVariantList> contratos = {{30, 201, "2024-01-01", "1000.00", "ativo"},
        {31, 202, "2024-01-01", "1200.00", "ativo"}, {32, 206, "2024-06-01", "900.00", "ativo"},
        {33, 206, "2025-04-02", "950.00", "ativo"}, {34, 207, "2024-01-01", "800.00", "ativo"},
        {35, 205, "2023-01-01", "700.00", "encerrado"}};
    for (const QVariantList& c : contratos)
        ok &= sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, dia_vencimento, "
                  "forma_aluguel, situacao) VALUES (?, ?, ?, ?, 10, 'vencido', ?)",
            c);
    // Na ordem em que foram gravados, que não é a das chaves.
    const QList<QVariantList> pessoas = {{33, 8, "locatario"}, {31, 2, "fiador"},
        {31, 7, "locatario"}, {31, 6, "locatario"}, {30, 5, "locatario"}, {32, 9, "locatario"},
        {34, 0, "locatario"}, {34, 5, "locatario"}, {35, 6, "locatario"}};
    for (const QVariantList& p : pessoas)
        ok &= sql(
            "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (?, ?, ?)", p);
    ok &= sql("INSERT INTO contrato_encargos (id, id_contrato, tipo, descricao, valor, inicio, "
              "parcelas, repassar) VALUES (40, 32, 'extra', 'Taxa', '50.00', '', 0, 1)");
    // id, contrato, cota, tipo, situação
    const QList<QVariantList> lancados
        = {{900, 31, 0, "aluguel", "cancelado"}, {901, 32, 0, "aluguel", "aberto"},
            {902, 0, 70, "condominio", "cancelado"}, {903, 0, 72, "condominio", "aberto"}};
    for (const QVariantList& l : lancados)
        ok &= sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_contrato, id_cota, "
                  "tipo, situacao) VALUES (?, '2025-03', 1, ?, ?, ?, ?)",
            l);
    ok &= sql("INSERT INTO condominio_despesas (id_grupo, competencia, valor, rateavel) VALUES "
              "(2, '2025-02', '10.00', 1)");
    return ok;
}

QString contagens()
{
    return texto("SELECT (SELECT COUNT(*) FROM lancamentos), (SELECT COUNT(*) FROM cotas), "
                 "(SELECT group_concat(tabela || '=' || proximo) FROM "
                 "(SELECT * FROM sync_ids ORDER BY tabela))");
}

// O escritório montado no banco novo e a lista de 2025-03.
bool montarComLista(const Apoio::BancoTeste& banco, QList<Candidato>* lista)
{
    QString erro;
    if (!banco.aberto() || !montar() || !Lancamentos::candidatosDoMes("2025-03", lista, &erro)) {
        qWarning() << banco.erro() << erro;
        return false;
    }
    return true;
}

} // namespace

class TstLancamentosGeracao : public QObject
{
    Q_OBJECT

    // Uma lista de `n` cobranças avulsas de março, sem contrato nem cota.
    static QList<Candidato> listaGrande(int n)
    {
        QList<Candidato> lista;
        for (int i = 1; i <= n; ++i)
            lista << candidato("extra", i, 0, 0, 0, 0, i % 2, QStringLiteral("Extra %1").arg(i),
                1000 + i, QDate(2025, 4, 10));
        return lista;
    }

    static QString gravados()
    {
        return texto("SELECT id, competencia, id_pessoa, id_imovel, id_contrato, id_cota, tipo, "
                     "descricao, valor, vencimento, situacao, id_encargo, repassar FROM "
                     "lancamentos ORDER BY id");
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void listaDoMes()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        QList<Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes("2025-03", &lista, &erro), qPrintable(erro));
        const QList<Candidato> esperada = esperados();
        for (int i = 0; i < std::min(lista.size(), esperada.size()); ++i)
            QCOMPARE(descrever(lista.at(i)), descrever(esperada.at(i)));
        QCOMPARE(lista.size(), esperada.size());
        QVERIFY(lista == esperada);

        // Duas vezes sem nada gravado no meio: a mesma lista.
        QList<Candidato> denovo;
        QVERIFY(Lancamentos::candidatosDoMes("2025-03", &denovo, &erro));
        QVERIFY(denovo == lista);
    }

    // Um condomínio sem configuração gravada cobra pelos padrões (cota fixa,
    // sem fundo): só a unidade de valor fixo. O mês vem do relógio da casa no
    // seu último instante, e um contrato do último dia paga um dia.
    void semConfiguracaoNoUltimoDiaDoMes()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        QVERIFY(sql("INSERT INTO grupos (id, tipo, nome, ativo, dia_vencimento) "
                    "VALUES (6, 'condominio', 'Ipê', 1, 20)"));
        QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES "
                    "(600, 6, 1, 0.5), (601, 6, 1, 0.5), (106, 5, 1, 0)"));
        QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (601, 3)"));
        QVERIFY(sql("INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo, ativo) "
                    "VALUES (80, 600, 4, '250.00', 1)"));
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, dia_vencimento, "
                    "forma_aluguel, situacao) VALUES (17, 106, '2025-03-31', '3100.00', 10, "
                    "'vencido', 'ativo')"));
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                    "VALUES (17, 2, 'locatario')"));

        RelogioDeTeste::definir([] { return QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)); });
        const QString mes = Relogio::hoje().toString(QStringLiteral("yyyy-MM"));
        RelogioDeTeste::soltar();
        QCOMPARE(mes, QStringLiteral("2025-03"));

        QList<Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes(mes, &lista, &erro), qPrintable(erro));
        QList<Candidato> esperada = esperados();
        // Os contratos vêm antes das unidades, em ordem de id; as unidades por grupo.
        esperada.insert(5,
            candidato("aluguel", 2, 106, 17, 0, 0, true, "Aluguel 03/2025 (proporcional: 1 dias)",
                10000, QDate(2025, 4, 10), "contrato começou em 31/03/2025"));
        esperada << candidato(
            "condominio", 4, 600, 0, 80, 0, true, "Condomínio 03/2025", 25000, QDate(2025, 4, 20));
        for (int i = 0; i < std::min(lista.size(), esperada.size()); ++i)
            QCOMPARE(descrever(lista.at(i)), descrever(esperada.at(i)));
        QCOMPARE(lista.size(), esperada.size());
        QVERIFY(lista == esperada);
    }

    // O locatário que paga é o primeiro gravado, não o de menor id; a cota sem
    // responsável vai ao primeiro locatário dos contratos ativos do imóvel
    // (começados ou não), e sem ele ao dono de maior percentual (no empate, o
    // de menor id). Um primeiro locatário sem pessoa não cede a vez ao
    // segundo: o contrato não gera, e a cota vai ao dono.
    void quemPagaCadaUm()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarPagadores());
        QList<Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes("2025-03", &lista, &erro), qPrintable(erro));
        const QDate abr10(2025, 4, 10);
        const QString cota = QStringLiteral("Condomínio 03/2025");
        const QList<Candidato> esperada = {
            candidato("aluguel", 5, 201, 30, 0, 0, true, "Aluguel 03/2025", 100000, abr10),
            candidato("aluguel", 7, 202, 31, 0, 0, true, "Aluguel 03/2025", 120000, abr10),
            candidato("extra", 9, 206, 32, 0, 40, true, "Taxa 03/2025", 5000, abr10),
            candidato("condominio", 4, 201, 0, 70, 0, true, cota, 10000, abr10),
            candidato("condominio", 7, 202, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 2, 203, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 5, 204, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 3, 205, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 8, 206, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 3, 207, 0, 0, 0, true, cota, 10000, abr10),
            candidato("condominio", 4, 301, 0, 0, 0, true, cota, 1000, QDate(2025, 4, 5),
                "rateio das despesas de 02/2025 (total R$ 10,00)"),
        };
        for (int i = 0; i < std::min(lista.size(), esperada.size()); ++i)
            QCOMPARE(descrever(lista.at(i)), descrever(esperada.at(i)));
        QCOMPARE(lista.size(), esperada.size());

        // A regra de uma unidade por vez dá os mesmos pagadores.
        for (const Candidato& c : lista) {
            if (c.tipo != QLatin1String("condominio"))
                continue;
            bool ok = false;
            const qint64 responsavel = c.idCota > 0
                ? Apoio::valor("SELECT id_responsavel FROM cotas WHERE id = ?", {c.idCota})
                      .toLongLong()
                : 0;
            QCOMPARE(Condominio::pagador(c.idImovel, responsavel, &ok), c.idPessoa);
            QVERIFY(ok);
        }
    }

    void parcelaForaDoMes()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        QList<Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes("2025-11", &lista, &erro), qPrintable(erro));
        QStringList encargos;
        for (const Candidato& c : lista)
            if (c.idEncargo > 0)
                encargos << QString::number(c.idEncargo);
        // IPTU de 10 parcelas desde janeiro já acabou em novembro; ficam o seguro e a taxa.
        QCOMPARE(encargos.join(','), QStringLiteral("21,22"));
    }

    void mesInvalido()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        QList<Candidato> lista = {Candidato{}};
        QString erro;
        QVERIFY(Lancamentos::candidatosDoMes("2025-13", &lista, &erro));
        QVERIFY(lista.isEmpty());
    }

    void consultaQueNaoRoda_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("contrato_pessoas") << "DROP TABLE contrato_pessoas";
        QTest::newRow("contrato_encargos") << "DROP TABLE contrato_encargos";
        QTest::newRow("cotas") << "DROP TABLE cotas";
        QTest::newRow("donos") << "DROP TABLE imovel_proprietarios";
        QTest::newRow("despesas") << "DROP TABLE condominio_despesas";
        QTest::newRow("lancamentos") << "ALTER TABLE lancamentos RENAME COLUMN id_encargo TO x";
    }
    void consultaQueNaoRoda()
    {
        QFETCH(QString, comando);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        QVERIFY(sql(comando));
        QList<Candidato> lista = {Candidato{}};
        QString erro;
        QVERIFY(!Lancamentos::candidatosDoMes("2025-03", &lista, &erro));
        QVERIFY(lista.isEmpty());
        QVERIFY(!erro.isEmpty());
    }

    // Em partes, as mesmas linhas de uma vez só, com o progresso em ordem.
    void lancarEmPartesIgualAoDeUmaVez()
    {
        const QList<Candidato> lista = listaGrande(1200);
        QString deUmaVez;
        {
            Apoio::BancoTeste banco;
            QString erro;
            QCOMPARE(Lancamentos::lancar(lista, &erro), 1200);
            deUmaVez = gravados();
        }
        Apoio::BancoTeste banco;
        QString erro;
        QList<qint64> feitos;
        QCOMPARE(Lancamentos::lancar(lista, &erro,
                     [&](qint64 f, qint64 total) {
                         feitos << f;
                         return total == 1200;
                     }),
            1200);
        QCOMPARE(feitos, (QList<qint64>{0, 500, 1000, 1200}));
        QCOMPARE(gravados(), deUmaVez);
    }

    void lancarInterrompidoNaoGrava_data()
    {
        QTest::addColumn<qint64>("ate");
        QTest::newRow("no começo") << qint64(0);
        QTest::newRow("no meio") << qint64(1000);
        QTest::newRow("antes de confirmar") << qint64(1200);
    }

    // Desistir em qualquer parte desfaz tudo, também as cotas criadas.
    void lancarInterrompidoNaoGrava()
    {
        QFETCH(qint64, ate);
        Apoio::BancoTeste banco;
        QList<Candidato> lista;
        QVERIFY(montarComLista(banco, &lista));
        const int pequenos = int(lista.size());
        lista += listaGrande(1200 - pequenos);
        const QString antes
            = texto("SELECT COUNT(*) FROM lancamentos") + '/' + texto("SELECT COUNT(*) FROM cotas");
        QString erro;
        QCOMPARE(
            Lancamentos::lancar(lista, &erro, [ate](qint64 f, qint64) { return f < ate; }), -1);
        QCOMPARE(erro, QStringLiteral("A geração do mês foi interrompida: nada foi lançado."));
        QCOMPARE(
            texto("SELECT COUNT(*) FROM lancamentos") + '/' + texto("SELECT COUNT(*) FROM cotas"),
            antes);
    }

    // Enquanto a janela roda no meio do lançamento, o que um evento tentasse gravar
    // (pelo Sql, por um QSqlQuery com um comando já preparado, numa transação) é
    // recusado, e não entra na transação do mês; depois dela, grava-se de novo.
    void lancarNaoDeixaOutrosGravaremNoMeio()
    {
        Apoio::BancoTeste banco;
        QList<Candidato> lista;
        QVERIFY(montarComLista(banco, &lista));
        lista += listaGrande(1200 - int(lista.size()));
        const qint64 antes = texto("SELECT COUNT(*) FROM lancamentos").toLongLong();
        QSqlQuery preparada;
        QVERIFY(preparada.prepare(
            QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'Preparada')")));
        QVERIFY(Sql::executarPreparado(
            QStringLiteral("UPDATE pessoas SET nome = nome WHERE id = ?"), {-1}));
        QStringList recusas;
        int vezes = 0;
        const auto tentar = [&](qint64 f, qint64) {
            ++vezes;
            QString e;
            if (!Sql::executar(
                    QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'Evento')"),
                    {900000 + f}, &e))
                recusas << QStringLiteral("sql");
            if (!Sql::executarPreparado(
                    QStringLiteral("UPDATE pessoas SET nome = nome WHERE id = ?"), {-1}))
                recusas << QStringLiteral("preparado");
            preparada.bindValue(0, 800000 + f);
            if (!preparada.exec())
                recusas << QStringLiteral("query");
            Transacao parte(Transacao::Aninhada);
            if (!parte.aberta())
                recusas << QStringLiteral("transação");
            return true;
        };
        QString erro;
        QCOMPARE(Lancamentos::lancar(lista, &erro, tentar), int(lista.size()));
        QCOMPARE(vezes, 4); // 0, 500, 1000 e 1200
        QCOMPARE(recusas.size(), 4 * vezes);
        QVERIFY(erro.isEmpty());
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QString::number(antes + lista.size()));
        QCOMPARE(texto("SELECT COUNT(*) FROM pessoas WHERE id >= 800000"), QStringLiteral("0"));
        preparada.bindValue(0, 800001);
        QVERIFY2(preparada.exec(), qPrintable(preparada.lastError().text()));
        QVERIFY(
            Sql::executar(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (900001, 'x')")));
    }

    void lancarTudo()
    {
        Apoio::BancoTeste banco;
        QList<Candidato> lista;
        QVERIFY(montarComLista(banco, &lista));
        QString erro;
        QCOMPARE(Lancamentos::lancar(lista, &erro), int(lista.size()));
        QVERIFY(Lancamentos::candidatosDoMes("2025-03", &lista, &erro));
        QCOMPARE(lista.size(), 0);

        // A cota e o fundo da unidade nova apontam para a mesma linha nova.
        QCOMPARE(texto("SELECT COUNT(*) FROM cotas WHERE id_imovel = 201"), QStringLiteral("1"));
        QCOMPARE(texto("SELECT l.tipo, l.valor, l.situacao, l.pago_em, l.valor_pago, "
                       "l.forma_pagamento, l.repassar FROM lancamentos l JOIN cotas c "
                       "ON c.id = l.id_cota WHERE c.id_imovel = 201 ORDER BY l.id"),
            QStringLiteral("condominio|350|aberto||0||1\nfundo_reserva|35|aberto||0||1"));
        QCOMPARE(texto("SELECT c.id_responsavel, c.calculo, c.valor_fixo, c.ativo FROM cotas c "
                       "WHERE c.id_imovel = 201"),
            QStringLiteral("0|fixo|0|1"));
        QCOMPARE(texto("SELECT descricao, valor, vencimento, id_encargo, repassar FROM lancamentos "
                       "WHERE id_encargo = 21"),
            QStringLiteral("Seguro incêndio 03/2025|45.5|2025-04-10|21|0"));
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos WHERE criado_em = '' AND id < 900"),
            QStringLiteral("0"));
    }

    // Uma cobrança do contrato do tipo condomínio fica só com o contrato: o
    // imóvel fora de condomínio não ganha cota, a unidade alugada não tem a cota
    // dela dada como lançada, e o PIX do contrato se fecha como "C-".
    void cobrancaDoContratoTipoCondominio()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        QVERIFY(sql("INSERT INTO contrato_encargos (id, id_contrato, tipo, descricao, valor, "
                    "inicio, parcelas, repassar) VALUES (30, 10, 'condominio', 'Condomínio do "
                    "prédio', '200.00', '2025-03', 0, 1), (31, 12, 'fundo_reserva', 'Fundo', "
                    "'20.00', '2025-03', 0, 1)"));
        QList<Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes("2025-03", &lista, &erro), qPrintable(erro));
        QVERIFY2(Lancamentos::lancar(lista, &erro) == lista.size(), qPrintable(erro));

        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos WHERE id_contrato > 0 AND id_cota > 0"),
            QStringLiteral("0"));
        QCOMPARE(texto("SELECT COUNT(*) FROM cotas WHERE id_imovel = 100"), QStringLiteral("0"));
        QCOMPARE(texto("SELECT id_contrato, id_cota, valor FROM lancamentos WHERE id_encargo IN "
                       "(30, 31) ORDER BY id_encargo"),
            QStringLiteral("10|0|200\n12|0|20"));
        // A unidade 202 tem a cota e o fundo dela, ligados à cota, além do fundo do contrato.
        QCOMPARE(texto("SELECT l.tipo, l.valor FROM lancamentos l JOIN cotas c ON c.id = "
                       "l.id_cota WHERE c.id_imovel = 202 ORDER BY l.tipo"),
            QStringLiteral("condominio|350\nfundo_reserva|35"));

        const qint64 id
            = Apoio::valor("SELECT id FROM lancamentos WHERE id_encargo = 30").toLongLong();
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id_contrato = 10 AND "
                    "competencia = '2025-03' AND id <> ?",
            {id}));
        Recebimento::Aberto a;
        bool lido = false;
        QVERIFY(Recebimento::lerAberto(id, &a, &lido));
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id = ?", {id}));
        bool ok = false;
        QCOMPARE(Recebimento::referenciaQuitada(a, &ok), QStringLiteral("C-10"));
        QVERIFY(ok);
    }

    void listaVazia()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QString erro;
        // Dentro de uma transação aberta: se lancar abrisse outra, falharia.
        QVERIFY(QSqlDatabase::database().transaction());
        QCOMPARE(Lancamentos::lancar({}, &erro), 0);
        QVERIFY(QSqlDatabase::database().rollback());
    }

    void terceiraFalha()
    {
        Apoio::BancoTeste banco;
        QList<Candidato> lista;
        QVERIFY(montarComLista(banco, &lista));
        QString erro;
        // A cota e o fundo da unidade sem cota (criam a linha), e a terceira recusada.
        QList<Candidato> tres = {lista.at(7), lista.at(8), lista.at(0)};
        tres[2].descricao = QStringLiteral("falha");
        QVERIFY(sql("CREATE TEMP TRIGGER recusar BEFORE INSERT ON lancamentos "
                    "WHEN NEW.descricao = 'falha' BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        const QString antes = contagens();
        QCOMPARE(Lancamentos::lancar(tres, &erro), -1);
        QVERIFY2(erro.contains("recusado"), qPrintable(erro));
        QCOMPARE(contagens(), antes);
    }

    void lancadoNoMeioTempo_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("nome");
        QTest::newRow("aluguel") << 0 << "Aluguel 03/2025 (proporcional: 11 dias)";
        QTest::newRow("cobrança") << 1 << "IPTU 2025 03/2025 (3/10)";
        QTest::newRow("cota") << 5 << "Condomínio 03/2025";
        QTest::newRow("fundo de unidade sem cota") << 8 << "Fundo de reserva 03/2025 (10%)";
    }
    void lancadoNoMeioTempo()
    {
        QFETCH(int, indice);
        QFETCH(QString, nome);
        Apoio::BancoTeste banco;
        QList<Candidato> lista;
        QVERIFY(montarComLista(banco, &lista));
        QString erro;
        // Outra tela lança um item enquanto a lista está aberta.
        QCOMPARE(Lancamentos::lancar({lista.at(indice)}, &erro), 1);
        const QString id = texto("SELECT MAX(id) FROM lancamentos");
        const QString antes = contagens();
        QCOMPARE(Lancamentos::lancar(lista, &erro), -1);
        QCOMPARE(erro,
            QStringLiteral("\"%1\" já está lançado (lançamento %2). Gere a lista do mês de novo.")
                .arg(nome, id));
        QCOMPARE(contagens(), antes);
    }
};

QTEST_GUILESS_MAIN(TstLancamentosGeracao)
#include "tst_lancamentos_geracao.moc"
