// Quem não pode ser apagado e o que vai junto: as checagens de imóveis e grupos,
// uma tabela que referencia por vez, as cascatas, uma falha no meio da
// exclusão e uma checagem que não roda (recusa em vez de apagar).
#include "Anuncios.h"
#include "Apoio.h"
#include "ChamadosPortal.h"
#include "CondominioConfig.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "Loteamentos.h"
#include "Referencias.h"
#include "Vendas.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

using Apoio::sql;

// Runs a count, or reads one integer column, for an id. It gives -1 when the query fails or finds
// no row, so a check that expects 0 cannot pass just because the query did not run.
int contar(const QString& sql, qint64 id)
{
    const QVariant v = Apoio::valor(sql, {id});
    return v.isValid() ? v.toInt() : -1;
}

} // namespace

// Most tests follow one path: create a property or group, add what refers to it, ask for the
// reason against deletion, try to delete and then count the rows left. The checks and cascades
// that other modules contribute are registered once, before the first test, and stay in force for
// the whole run.
class TesteExclusao : public QObject
{
    Q_OBJECT

private slots:
    // O que é dos lotes e do condomínio vai pelas cascatas dos donos, e o que as
    // vendas, os anúncios e os chamados impedem, pelas verificações, como na partida.
    void initTestCase()
    {
        // Qt Test calls this function once before the first test. verificacaoRegistradaImpede
        // calls it again after clearing the registrations, so whatever the tests need registered
        // has to be listed here.
        Condominio::registrarNosCadastros();
        Loteamentos::registrarNosCadastros();
        Vendas::registrarExtensoes();
        Anuncios::registrarVerificacoes();
        Chamados::registrarNosCadastros();
    }
    void imovelReferenciado_data();
    void imovelReferenciado();
    void primeiroMotivoNaOrdem();
    void imovelApagaDonosLoteEContorno();
    void grupoReferenciado_data();
    void grupoReferenciado();
    void grupoApagaConfigPlantaEDesenho();
    void falhaNoMeioNaoApagaNada();
    void checagemQueNaoRodaRecusa_data();
    void checagemQueNaoRodaRecusa();
    void inativarEReativar();
    void verificacaoRegistradaImpede_data();
    void verificacaoRegistradaImpede();
};

// Each row adds a single record that refers to the property and gives the exact reason expected
// for it. An insertion must have just one mark, because the test binds one value.
void TesteExclusao::imovelReferenciado_data()
{
    QTest::addColumn<QString>("insercao"); // "?" = id do imóvel
    QTest::addColumn<QString>("motivo");
    // A contract that has ended still blocks the deletion.
    QTest::newRow("contrato encerrado")
        << "INSERT INTO contratos (id_imovel, situacao) VALUES (?, 'encerrado')"
        << "já teve contrato de locação";
    // The quota is inactive and blocks all the same.
    QTest::newRow("cota") << "INSERT INTO cotas (id_imovel, id_responsavel, ativo) VALUES (?, 1, 0)"
                          << "tem cota de condomínio";
    QTest::newRow("lançamento")
        << "INSERT INTO lancamentos (id_imovel, competencia, id_pessoa) VALUES (?, '2024-01', 1)"
        << "tem lançamentos";
    QTest::newRow("venda") << "INSERT INTO vendas (id_imovel) VALUES (?)"
                           << "tem venda (Vendas)";
    QTest::newRow("anúncio") << "INSERT INTO anuncios (id_imovel) VALUES (?)"
                             << "tem anúncio (Anúncios)";
    QTest::newRow("chamado") << "INSERT INTO chamados (id_imovel) VALUES (?)"
                             << "tem chamado de conserto";
    QTest::newRow("conta a pagar") << "INSERT INTO contas_pagar (id_imovel) VALUES (?)"
                                   << "tem conta a pagar";
    QTest::newRow("conta recorrente")
        << "INSERT INTO contas_pagar_recorrentes (id_imovel) VALUES (?)"
        << "tem conta a pagar recorrente";
    QTest::newRow("visita")
        << "INSERT INTO crm_atividades (id_interessado, id_imovel) VALUES (1, ?)"
        << "está no histórico de um interessado (visita)";
    QTest::newRow("interesse") << "INSERT INTO crm_interessados (id_imovel_interesse) VALUES (?)"
                               << "é o imóvel de interesse de alguém (Interessados)";
    // It is the interested person that blocks. A row in lote_dados without id_interessado does
    // not, and goes away with the property in imovelApagaDonosLoteEContorno.
    QTest::newRow("lote com interessado")
        << "INSERT INTO lote_dados (id_imovel, id_interessado) VALUES (?, 7)"
        << "é um lote aguardando a resposta de um interessado";
    // This table has no property column of its own: the record is found by contexto 'imovel'
    // together with id_registro.
    QTest::newRow("documento")
        << "INSERT INTO documentos_emitidos (contexto, id_registro, nome_arquivo) "
           "VALUES ('imovel', ?, 'a.pdf')"
        << "tem documentos emitidos";
}

void TesteExclusao::imovelReferenciado()
{
    QFETCH(QString, insercao);
    QFETCH(QString, motivo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 dono = g.pessoa(QStringLiteral("Ana"));
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"), dono);
    // A second property of the same owner serves as a control: the reason must not reach it.
    const qint64 outro = g.imovel(0, QStringLiteral("Sala 2"), dono);
    QVERIFY(g.ok());
    // Asked before the insertion, so that the reason found afterwards can come only from the new
    // record.
    QCOMPARE(Imoveis::motivoParaNaoExcluir(id), QString());
    QVERIFY(sql(insercao, {id}));
    QCOMPARE(Imoveis::motivoParaNaoExcluir(id), motivo);
    QCOMPARE(Imoveis::motivoParaNaoExcluir(outro), QString()); // só o imóvel referenciado
    QString erro;
    // The deletion is tried even though the reason is known, because excluirImovel has to refuse
    // by itself and hand back the same sentence.
    QVERIFY(!Imoveis::excluirImovel(id, &erro));
    QCOMPARE(erro, motivo);
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"), id), 1);
    // The owner's row must survive too: a refusal may not leave the property without its
    // dependents.
    QCOMPARE(
        contar(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_imovel = ?"), id),
        1);
}

void TesteExclusao::primeiroMotivoNaOrdem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    // The ad is stored before the contract, yet the contract's reason is the one returned. The
    // order of the checks decides, whatever the order of the records.
    QVERIFY(sql(QStringLiteral("INSERT INTO anuncios (id_imovel) VALUES (?)"), {id}));
    QVERIFY(sql(QStringLiteral("INSERT INTO contratos (id_imovel) VALUES (?)"), {id}));
    QCOMPARE(Imoveis::motivoParaNaoExcluir(id), QStringLiteral("já teve contrato de locação"));
}

void TesteExclusao::imovelApagaDonosLoteEContorno()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 lot = g.grupo(QStringLiteral("Loteamento Sol"), QStringLiteral("loteamento"));
    const qint64 lote = g.imovel(lot, QStringLiteral("Lote 1"), ana, QStringLiteral("terreno"));
    // The neighbour gets the same owner, group and lot records, so a cascade that deleted more
    // than the chosen lot would show.
    const qint64 vizinho = g.imovel(lot, QStringLiteral("Lote 2"), ana, QStringLiteral("terreno"));
    QVERIFY(g.ok());
    // The lot data has no interested person, so it does not stop the deletion and has to be
    // removed by it.
    for (qint64 id : {lote, vizinho}) {
        QVERIFY(sql(
            QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote) VALUES (?, 'A', '1')"),
            {id}));
        QVERIFY(sql(QStringLiteral(
                        "INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, '0,0;1,0;1,1')"),
            {id}));
    }
    QString erro;
    QVERIFY2(Imoveis::excluirImovel(lote, &erro), qPrintable(erro));
    for (const char* sql : {"SELECT COUNT(*) FROM imoveis WHERE id = ?",
             "SELECT COUNT(*) FROM imovel_proprietarios WHERE id_imovel = ?",
             "SELECT COUNT(*) FROM lote_dados WHERE id_imovel = ?",
             "SELECT COUNT(*) FROM lote_contorno WHERE id_imovel = ?"}) {
        // For each table the deleted lot must count 0 and its neighbour 1. As contar gives -1 on
        // failure, a broken query cannot pass for an empty table.
        QCOMPARE(contar(QString::fromLatin1(sql), lote), 0);
        QCOMPARE(contar(QString::fromLatin1(sql), vizinho), 1);
    }
}

void TesteExclusao::grupoReferenciado_data()
{
    QTest::addColumn<QString>("insercao");
    QTest::addColumn<QString>("motivo");
    // A property that is merely inactive still keeps its group from being deleted.
    QTest::newRow("imóvel inativo")
        << "INSERT INTO imoveis (id_grupo, identificacao, ativo) VALUES (?, 'X', 0)"
        << "tem imóveis (ou lotes) dentro dele";
    QTest::newRow("nota fiscal") << "INSERT INTO nfse_notas (id_grupo, id_cota, competencia, "
                                    "ambiente) VALUES (?, 1, '2024-01', '2')"
                                 << "tem notas fiscais";
    QTest::newRow("despesa")
        << "INSERT INTO condominio_despesas (id_grupo, competencia) VALUES (?, '2024-01')"
        << "tem despesas do condomínio";
    QTest::newRow("conta de recebimento") << "INSERT INTO contas_recebimento (id_grupo) VALUES (?)"
                                          << "tem contas de recebimento (PIX)";
    QTest::newRow("documento do grupo")
        << "INSERT INTO documentos_emitidos (contexto, id_registro, "
           "nome_arquivo) VALUES ('grupo', ?, 'a.pdf')"
        << "tem documentos emitidos";
    // Documents of a group can be stored under two contexts, 'grupo' and 'condominio'. Both must
    // block, and with the same sentence.
    QTest::newRow("documento do condomínio")
        << "INSERT INTO documentos_emitidos (contexto, id_registro, "
           "nome_arquivo) VALUES ('condominio', ?, 'a.pdf')"
        << "tem documentos emitidos";
}

void TesteExclusao::grupoReferenciado()
{
    QFETCH(QString, insercao);
    QFETCH(QString, motivo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    QVERIFY(g.ok());
    // A group with nothing in it has no reason against deletion, so the reason seen after the
    // insertion comes from that record.
    QCOMPARE(Imoveis::motivoParaNaoExcluirGrupo(id), QString());
    QVERIFY(sql(insercao, {id}));
    QCOMPARE(Imoveis::motivoParaNaoExcluirGrupo(id), motivo);
    QString erro;
    QVERIFY(!Imoveis::excluirGrupo(id, &erro));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?"), id), 1);
}

void TesteExclusao::grupoApagaConfigPlantaEDesenho()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.grupo(QStringLiteral("Loteamento Sol"), QStringLiteral("loteamento"));
    const qint64 outro = g.grupo(QStringLiteral("Loteamento Lua"), QStringLiteral("loteamento"));
    // Both groups get a row in each of the three dependent tables. Unlike the records in
    // grupoReferenciado_data, these do not block: they belong to the group and go with it.
    for (qint64 x : {id, outro}) {
        QVERIFY(sql(QStringLiteral("INSERT INTO condominio_config (id_grupo) VALUES (?)"), {x}));
        QVERIFY(sql(
            QStringLiteral("INSERT INTO loteamento_planta (id_grupo, matricula) VALUES (?, '123')"),
            {x}));
        QVERIFY(
            sql(QStringLiteral("INSERT INTO loteamento_desenho (id_grupo, fundo) VALUES (?, 'x')"),
                {x}));
    }
    QString erro;
    QVERIFY2(Imoveis::excluirGrupo(id, &erro), qPrintable(erro));
    for (const char* sql : {"SELECT COUNT(*) FROM grupos WHERE id = ?",
             "SELECT COUNT(*) FROM condominio_config WHERE id_grupo = ?",
             "SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?",
             "SELECT COUNT(*) FROM loteamento_desenho WHERE id_grupo = ?"}) {
        // The deleted group must leave nothing behind, and the other one must keep its own row in
        // each table.
        QCOMPARE(contar(QString::fromLatin1(sql), id), 0);
        QCOMPARE(contar(QString::fromLatin1(sql), outro), 1);
    }
}

void TesteExclusao::falhaNoMeioNaoApagaNada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"), ana);
    // With no interested person this row passes the checks, so the deletion really starts and only
    // stops at the trigger.
    QVERIFY(sql(QStringLiteral("INSERT INTO lote_dados (id_imovel) VALUES (?)"), {id}));
    // In SQLite, RAISE(ABORT) undoes only the statement that hit it. Rows deleted by earlier
    // statements come back only if the whole transaction is rolled back, which is what the counts
    // below look for.
    QVERIFY(sql(QStringLiteral("CREATE TEMP TRIGGER falha_lote BEFORE DELETE ON lote_dados "
                               "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END")));
    QString erro;
    QVERIFY(!Imoveis::excluirImovel(id, &erro));
    // The database's own message has to reach the caller through erro.
    QVERIFY2(erro.contains(QStringLiteral("bloqueado")), qPrintable(erro));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"), id), 1);
    QCOMPARE(
        contar(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_imovel = ?"), id),
        1);
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM lote_dados WHERE id_imovel = ?"), id), 1);
}

// The expected sentence is the usual reason with "não foi possível verificar se" before it, so the
// user can tell an unanswered check from a record that was really found.
void TesteExclusao::checagemQueNaoRodaRecusa_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("chamados") << false << "chamados"
                              << "não foi possível verificar se tem chamado de conserto";
    QTest::newRow("documentos") << false << "documentos_emitidos"
                                << "não foi possível verificar se tem documentos emitidos";
    QTest::newRow("notas do grupo") << true << "nfse_notas"
                                    << "não foi possível verificar se tem notas fiscais";
}

void TesteExclusao::checagemQueNaoRodaRecusa()
{
    QFETCH(bool, grupo);
    QFETCH(QString, tabela);
    QFETCH(QString, motivo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id
        = grupo ? g.grupo(QStringLiteral("Edifício Sol")) : g.imovel(0, QStringLiteral("Sala 1"));
    // arg() fills both places of %1, so chamados becomes chamados_fora and the check that reads it
    // can no longer run.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    // Nothing refers to this property or group, so the reason comes from the failed check alone: a
    // count that cannot be read must not be taken for zero.
    QCOMPARE(
        grupo ? Imoveis::motivoParaNaoExcluirGrupo(id) : Imoveis::motivoParaNaoExcluir(id), motivo);
    QString erro;
    QVERIFY(!(grupo ? Imoveis::excluirGrupo(id, &erro) : Imoveis::excluirImovel(id, &erro)));
    QCOMPARE(erro, motivo);
    // The row must still be there, since the refusal has to come before any deletion.
    QCOMPARE(contar(grupo ? QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?")
                          : QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"),
                 id),
        1);
}

void TesteExclusao::inativarEReativar()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 grupo = g.grupo(QStringLiteral("Edifício Sol"));
    const qint64 id = g.imovel(grupo, QStringLiteral("Apto 1"));
    QString erro;
    // The first argument chooses the table, false for a property and true for a group, and the
    // third is the new state.
    QVERIFY(Imoveis::definirAtivo(false, id, false, &erro));
    QVERIFY(Imoveis::definirAtivo(true, grupo, false, &erro));
    QCOMPARE(contar(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id), 0);
    QCOMPARE(contar(QStringLiteral("SELECT ativo FROM grupos WHERE id = ?"), grupo), 0);
    // The property comes back while its group is still inactive: the two flags are set
    // independently.
    QVERIFY(Imoveis::definirAtivo(false, id, true, &erro));
    QCOMPARE(contar(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id), 1);
}

// The same scenario runs for both kinds, because checks are registered under the name "imovel" or
// "grupo" and each deletion has to consult its own.
void TesteExclusao::verificacaoRegistradaImpede_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::newRow("imóvel") << false;
    QTest::newRow("grupo") << true;
}

void TesteExclusao::verificacaoRegistradaImpede()
{
    QFETCH(bool, grupo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id
        = grupo ? g.grupo(QStringLiteral("Edifício Sol")) : g.imovel(0, QStringLiteral("Sala 1"));
    // Um subsistema de cima acrescenta a sua: conta o registro na tabela dele.
    QVERIFY(sql(QStringLiteral("CREATE TABLE vistorias_teste (id_registro INTEGER)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO vistorias_teste VALUES (?)"), {id}));
    // The registration lasts beyond this test and its database. The query takes the id as its one
    // bound value, and a count above zero turns the text beside it into the reason.
    Referencias::registrarVerificacao(grupo ? QStringLiteral("grupo") : QStringLiteral("imovel"),
        {QStringLiteral("SELECT COUNT(*) FROM vistorias_teste WHERE id_registro = ?"),
            QStringLiteral("tem vistoria")});
    // The results are kept in variables and compared only after the registrations have been
    // restored. A failed check leaves the function at once, and the extra check would then stay
    // for the tests that follow, whose databases have no vistorias_teste table.
    const QString motivo
        = grupo ? Imoveis::motivoParaNaoExcluirGrupo(id) : Imoveis::motivoParaNaoExcluir(id);
    QString erro;
    const bool apagou
        = grupo ? Imoveis::excluirGrupo(id, &erro) : Imoveis::excluirImovel(id, &erro);
    Referencias::limparRegistros();
    // Clearing also drops what was registered before the first test, so it has to be registered
    // again for the next data row and any later test.
    initTestCase();
    QCOMPARE(motivo, QStringLiteral("tem vistoria"));
    QVERIFY(!apagou);
    QCOMPARE(erro, QStringLiteral("tem vistoria"));
    QCOMPARE(contar(grupo ? QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?")
                          : QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"),
                 id),
        1);
}

QTEST_GUILESS_MAIN(TesteExclusao)
#include "tst_imoveis_exclusao.moc"
