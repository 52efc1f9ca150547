/*
 * Checks which invoice lines Nfse::linhasDoMes builds for a month, and what Nfse::validarLinha
 * says about them, by comparing them as text with expected strings. A database test opens its own
 * BancoTeste, runs montarCondominio or montarEscritorio, may add rows of its own, and then asks
 * for lines by key: 5 for the condominium, 0 for administration fees, -1 for intermediation and
 * sale commissions, Nfse::chaveDaPessoa for an owner's rents. Lines are flattened by resumoCota or
 * resumo, so a change in those formats must be repeated in the expected texts. The registered
 * source of sale commissions is shared between tests, and the one test that replaces it must put
 * it back.
 */
#include "Apoio.h"
#include "Condominio.h"
#include "Dinheiro.h"
#include "Nfse.h"
#include "OkExigido.h"

#include "ComissoesDeVenda.h"
#include "ImovelNaoLido.h"
#include "Vendas.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using Apoio::sql;

namespace {

// Joins the charges as code:description:value in list order. An empty description leaves two
// colons in a row, so a plain condominium fee reads "01::300.00".
QString itens(const QList<Nfse::Cobranca>& cobrancas)
{
    QStringList partes;
    for (const Nfse::Cobranca& c : cobrancas)
        partes << c.codigo + QLatin1Char(':') + c.descricao + QLatin1Char(':')
                + Dinheiro::textoDecimal(c.valor);
    return partes.join(QStringLiteral("; "));
}

// Commas carry no space here, unlike the "; " of itens. An empty list gives an empty string, seen
// as "lanc []" in the expected texts.
QString ids(const QList<qint64>& lista)
{
    QStringList partes;
    for (qint64 id : lista)
        partes << QString::number(id);
    return partes.join(QLatin1Char(','));
}

// Uma linha de cota em texto, para comparar com a tabela.
QString resumoCota(const Nfse::Linha& l)
{
    // The values go in through one arg call with many strings, which replaces the markers in a
    // single pass; chained calls could take a "%" inside a value for a marker. The numbers are
    // turned into strings first because that overload takes strings only. With no invoice the
    // status is empty, hence the two spaces in "nota 0  | ".
    return QStringLiteral("cota %1 pessoa %2 %3 [%4] venc %5 {%6} nota %7 %8 | %9 | %10 %11, %12 "
                          "%13 %14")
        .arg(QString::number(l.idCota), QString::number(l.idPessoa),
            Dinheiro::textoDecimal(l.valor), ids(l.lancamentos), l.vencimento.toString(Qt::ISODate),
            itens(l.cobrancas), QString::number(l.idNota), l.situacao, l.complemento, l.cep,
            l.logradouro, l.numero, l.bairro, l.tipoDocumento);
}

// Uma linha da imobiliária ou do proprietário em texto.
QString resumo(const Nfse::Linha& l)
{
    // One pass matters more here, since descriptions such as "Casa 3 (50,00%)" contain a percent
    // sign. The text ends with the invoice status, so a line without an invoice ends in "nota 0 "
    // with a trailing space that the expected strings must keep.
    return QStringLiteral("%1 %2 %3/%4 imóvel %5 [%6] %7 lanc [%8] itens {%9} meses [%10] "
                          "detalhes {%11} repasse %12 %13 end %14|%15|%16|%17|%18|%19 nota %20 %21")
        .arg(QString::number(l.idPessoa), l.nome, l.documento, l.tipoDocumento,
            QString::number(l.idImovel), l.unidade, Dinheiro::textoDecimal(l.valor),
            ids(l.lancamentos), itens(l.cobrancas), l.competencias.join(QLatin1Char(',')),
            l.detalhes.join(QStringLiteral(" / ")),
            l.mostrarRepasse ? QStringLiteral("sim") : QStringLiteral("não"),
            Dinheiro::textoDecimal(l.totalRecebido), l.cep, l.logradouro, l.numero, l.complemento,
            l.bairro, l.inscricaoImobiliaria, QString::number(l.idNota), l.situacao);
}

// Takes the formatter as a function pointer so that the condominium test can pass resumoCota and
// the office test resumo. Line order is kept, so the comparisons also check the order in which
// linhasDoMes returns the lines.
QStringList resumos(const QList<Nfse::Linha>& linhas, QString (*f)(const Nfse::Linha&))
{
    QStringList r;
    for (const Nfse::Linha& l : linhas)
        r << f(l);
    return r;
}

// Adds one entry per line, even when validarLinha returns an empty string. A valid line is
// therefore expected as QStringList{QString()}, while QStringList() means that there were no lines
// at all.
QStringList problemas(const QList<Nfse::Linha>& linhas)
{
    QStringList r;
    for (const Nfse::Linha& l : linhas)
        r << Nfse::validarLinha(l);
    return r;
}

// Condomínio Residencial Ipê (grupo 5) com três unidades: Casa 1 (cota 101, de
// Diego, CPF válido; endereço do condomínio), Casa 2 (cota 102, de Érica, sem
// CPF; endereço e complemento próprios), Casa 3 (cota 103, sem quem pague).
bool montarCondominio()
{
    // The chain stops at the first insert that fails and returns false, which the callers check
    // with QVERIFY. Casa 1 and Casa 3 leave their address blank to make the group's address apply;
    // Casa 2 has its own, with the CEP typed as 13.020-000 and expected back as 13020000.
    return sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego Alves', "
               "'529.982.247-25'), (2, 'Érica Nunes', '')")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro) VALUES (5, "
               "'Residencial Ipê', 'condominio', '11.222.333/0001-81', '13010-000', 'Alameda dos "
               "Ipês', '100', 'Jardim Ipê')")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cep, endereco, nr, "
               "complemento, bairro, inscricao_iptu) VALUES (51, 5, 'casa', 'Casa 1', '', '', '', "
               "'', '', '11.1'), (52, 5, 'casa', 'Casa 2', '13.020-000', 'Rua B', '2', 'Fundos', "
               "'Centro', ''), (53, 5, 'casa', 'Casa 3', '', '', '', '', '', '')")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, 52, "
               "2), (103, 53, 0)");
}

QString lanc(int id, int cota, const char* tipo, const char* descricao, const char* valor,
    const char* vencimento, const char* situacao = "aberto", const char* competencia = "2026-03")
{
    // Only builds the SQL text; the caller runs it. The value goes in without quotes, so it must
    // be a numeric literal, and a description must not contain an apostrophe. id_pessoa is fixed
    // at 1 even for cotas 102 and 103, whose lines are expected with persons 2 and 0: the payer
    // comes from the cota, not from the entry.
    return QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, id_cota, tipo, "
                          "descricao, valor, vencimento, situacao) VALUES (%1, '%2', 1, %3, "
                          "'%4', '%5', %6, '%7', '%8')")
        .arg(QString::number(id), QLatin1String(competencia), QString::number(cota),
            QLatin1String(tipo), QString::fromUtf8(descricao), QLatin1String(valor),
            QLatin1String(vencimento), QLatin1String(situacao));
}

QString nota(int id, int grupo, int cota, int pessoa, const char* ambiente, const char* situacao,
    const char* competencia = "2026-03")
{
    // The id is used twice, as the row id and as n_dps. The grupo argument also carries the keys
    // that are not groups: 0 for fees, -1 for commissions, and -20 for the rents of person 10.
    return QStringLiteral("INSERT INTO nfse_notas (id, id_grupo, id_cota, id_pessoa, competencia, "
                          "ambiente, situacao, n_dps, valor) VALUES (%1, %2, %3, %4, '%5', '%6', "
                          "'%7', '%1', 1)")
        .arg(QString::number(id), QString::number(grupo), QString::number(cota),
            QString::number(pessoa), QLatin1String(competencia), QLatin1String(ambiente),
            QLatin1String(situacao));
}

// Tail of the expected text for cota 101 when the group's address applies. The unit name stands in
// for its blank complement, and the CEP 13010-000 appears as digits alone.
const QString endereco1 = QStringLiteral("Casa 1 | 13010000 Alameda dos Ipês, 100 Jardim Ipê CPF");

// Escritório de uma imobiliária para as taxas e os aluguéis do proprietário.
//   pessoas: Ana Souza (10, CNPJ; dona de Apto 101, Loja 2, metade da Casa 3 e
//            10% da Sala 4), bruno Lima (11, metade da Casa 3), Carla Dias (12,
//            inquilina do Apto 101 e da Loja 2), Diego Alves (13, da Casa 3),
//            Érica Nunes (14, da Sala 4 e compradora).
//   repasses de 03/2026: 40 Apto 101/Ana taxa 150,00; 41 Loja 2/Ana (percentual
//            0) taxa 80,00 e intermediação 500,00; 42 Casa 3/Ana só com
//            percentual; 43 Casa 3/bruno taxa 40,00; 44 Sala 4/Ana taxa 0,50.
bool montarEscritorio()
{
    // Repasse 42 has neither fee nor intermediation and 45 belongs to February, so neither may
    // show up in the March fees. The percentages 50 and 10 are there to exercise the split of
    // rents and its rounding.
    return sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj) VALUES (1, 'Imobiliária Aurora', "
               "'11.222.333/0001-81')")
        && sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (10, 'Ana Souza', "
               "'11.222.333/0001-81'), (11, 'bruno Lima', '111.444.777-35'), (12, 'Carla Dias', "
               "'529.982.247-25'), (13, 'Diego Alves', '98.765.432/0001-98'), (14, 'Érica "
               "Nunes', '')")
        && sql("INSERT INTO grupos (id, nome, tipo, cep, endereco, nr, bairro) VALUES (6, "
               "'Edifício Aurora', 'predio', '13030-000', 'Avenida C', '30', 'Vila')")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cep, endereco, nr, "
               "complemento, bairro, inscricao_iptu) VALUES (20, 0, 'apartamento', 'Apto 101', "
               "'13010-000', 'Rua A', '1', 'Bloco 1', 'Centro', '20.1'), (21, 0, 'loja', 'Loja 2', "
               "'13010-000', 'Rua B', '2', '', 'Centro', ''), (22, 6, 'casa', 'Casa 3', '', '', "
               "'', 'Fundos', '', '22.3'), (23, 0, 'sala', 'Sala 4', '13010-000', 'Rua D', '4', "
               "'', 'Centro', '')")
        && sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (20, "
               "10, 100), (21, 10, 100), (22, 10, 50), (22, 11, 50), (23, 10, 10)")
        && sql("INSERT INTO contratos (id, id_imovel) VALUES (30, 20), (31, 21), (32, 22), (33, "
               "23)")
        && sql("INSERT INTO repasses (id, competencia, id_contrato, id_pessoa, percentual, "
               "taxa_valor, intermediacao) VALUES (40, '2026-03', 30, 10, 100, 150, 0), (41, "
               "'2026-03', 31, 10, 0, 80, 500), (42, '2026-03', 32, 10, 50, 0, 0), (43, "
               "'2026-03', 32, 11, 50, 40, 0), (44, '2026-03', 33, 10, 10, 0.5, 0), (45, "
               "'2026-02', 30, 10, 100, 150, 0)")
        // Aluguéis: pago no último dia do mês (60) e no primeiro do seguinte (61);
        // 150,25 da Loja 2 (62); atrasado de fevereiro da Casa 3 (63), IPTU (64) e
        // aluguel sem valor_pago (65) da Casa 3; 0,01 da Sala 4 (67); um em aberto
        // (68) e um que não é repassado (69).
        && sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_contrato, id_imovel, "
               "tipo, descricao, valor, valor_pago, vencimento, situacao, pago_em, repassar) "
               "VALUES "
               "(60, '2026-03', 12, 30, 0, 'aluguel', '', 1500, 1500, '2026-03-10', 'pago', "
               "'2026-03-31', 1), "
               "(61, '2026-04', 12, 30, 0, 'aluguel', '', 1500, 1500, '2026-04-10', 'pago', "
               "'2026-04-01', 1), "
               "(62, '2026-03', 12, 31, 0, 'aluguel', '', 150.25, 150.25, '2026-03-10', 'pago', "
               "'2026-03-10', 1), "
               "(63, '2026-02', 13, 32, 0, 'aluguel', '', 150.25, 150.25, '2026-02-10', 'pago', "
               "'2026-03-05', 1), "
               "(64, '2026-03', 13, 32, 22, 'iptu', '', 40, 40, '2026-03-10', 'pago', "
               "'2026-03-05', 1), "
               "(65, '2026-03', 13, 32, 0, 'aluguel', '', 1200, 0, '2026-03-10', 'pago', "
               "'2026-03-06', 1), "
               "(67, '2026-03', 14, 33, 0, 'aluguel', '', 0.01, 0.01, '2026-03-10', 'pago', "
               "'2026-03-07', 1), "
               "(68, '2026-03', 12, 30, 0, 'multa', '', 30, 0, '2026-03-10', 'aberto', '', 1), "
               "(69, '2026-03', 12, 30, 0, 'multa', '', 30, 30, '2026-03-10', 'pago', "
               "'2026-03-20', 0), "
               "(70, '2026-03', 12, 0, 20, 'aluguel', '', 99, 99, '2026-03-10', 'pago', "
               "'2026-03-20', 1)")
        // Vendas: comissão paga pela compradora (80), pela dona do imóvel (81),
        // desistência (82) e comissão recebida em abril (83).
        && sql("INSERT INTO vendas (id, id_imovel, id_comprador, valor, etapa, comissao_pct, "
               "comissao_paga_por, comissao_recebida_em) VALUES (80, 21, 14, 100000, "
               "'concluida', 6, 'comprador', '2026-03-15'), (81, 20, 14, 200000, 'concluida', 6, "
               "'vendedor', '2026-03-20'), (82, 21, 14, 100000, 'desistencia', 6, 'comprador', "
               "'2026-03-02'), (83, 21, 14, 100000, 'concluida', 6, 'comprador', '2026-04-02')")
        // Notas: a da taxa de Ana tem duas linhas (vale a mais nova) e uma de produção.
        && sql(nota(1, 0, 0, 10, "2", "rejeitada")) && sql(nota(2, 0, 0, 10, "2", "emitida"))
        && sql(nota(3, -1, 0, 10, "2", "pendente")) && sql(nota(4, 0, 0, 10, "1", "cancelada"))
        && sql(nota(5, -20, 0, 12, "2", "emitida"));
}

} // namespace

// As notas do mês de cada emissor: cotas de condomínio, taxas da imobiliária e
// aluguéis do proprietário, com a conferência das linhas.
class TstNfseEmissaoLinhas : public QObject
{
    Q_OBJECT

private slots:
    // As comissões de venda chegam às taxas pelas vendas registradas.
    void initTestCase() { Vendas::registrarExtensoes(); }

    void condominio_data()
    {
        // "preparo" holds SQL that runs after montarCondominio, so a row can add entries or change
        // what that function inserted. "problemas" has one entry for each expected line.
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("problemas");

        // Cota 101 has a cancelled entry and one of 0.004, which rounds to 0.00. Cota 102 has -5
        // in March, and its 200 belongs to 2026-04. Neither cota reaches a positive total for
        // March, so no line comes out.
        QTest::newRow("cancelado e 0,004 não dão linha")
            << QStringList{lanc(1, 101, "condominio", "", "300", "2026-03-10", "cancelado"),
                   lanc(2, 101, "extra", "Ajuste", "0.004", "2026-03-10"),
                   lanc(3, 102, "condominio", "", "-5", "2026-03-10"),
                   lanc(4, 102, "condominio", "", "200", "2026-04-10", "aberto", "2026-04")}
            << "2" << QStringList() << QStringList();

        // "Multa " and "Multa (restante)" become one charge once the trailing space and the suffix
        // are dropped: 10 + 5.50 = 15.50. The merged line still lists all four entry ids. The
        // water entry has no description, so its type supplies "Água". Total: 15.50 + 20 + 7 =
        // 42.50.
        QTest::newRow("restante junta com o original")
            << QStringList{lanc(1, 101, "extra", "Multa ", "10", "2026-03-10"),
                   lanc(2, 101, "extra", "Multa (restante)", "5.5", "2026-03-12"),
                   lanc(3, 101, "extra", "Taxa de mudança", "20", ""),
                   lanc(4, 101, "agua", "", "7", "")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 42.50 [1,2,3,4] venc 2026-03-10 "
                                          "{99:Multa:15.50; 99:Taxa de mudança:20.00; "
                                          "99:Água:7.00} nota 0  | ")
                   + endereco1}
            << QStringList{QString()};

        // Both IPTU entries add up to 75.00 under code 04 and lose their descriptions. Code 04
        // comes before 01 because the charges follow the first entry of their kind and are not
        // sorted by code.
        QTest::newRow("iptu e condomínio na ordem dos lançamentos")
            << QStringList{lanc(1, 101, "iptu", "IPTU 3/10", "50", "2026-03-08"),
                   lanc(2, 101, "condominio", "Cota", "300", "2026-03-10"),
                   lanc(3, 101, "iptu", "", "25", "2026-03-08")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 375.00 [1,2,3] venc 2026-03-10 "
                                          "{04::75.00; 01::300.00} nota 0  | ")
                   + endereco1}
            << QStringList{QString()};

        // The due date is that of the "condominio" entry, 2026-03-10, although the reserve fund is
        // due on the 5th and the extra on the 2nd.
        QTest::newRow("vencimento da cota ordinária")
            << QStringList{lanc(1, 101, "fundo_reserva", "", "30", "2026-03-05"),
                   lanc(2, 101, "condominio", "", "300", "2026-03-10"),
                   lanc(3, 101, "extra", "Obra", "12", "2026-03-02")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 342.00 [1,2,3] venc 2026-03-10 "
                                          "{05::30.00; 01::300.00; 99:Obra:12.00} nota 0  | ")
                   + endereco1}
            << QStringList{QString()};

        // "lixo" is not a date and is skipped. The result is 2026-03-05, from the second entry,
        // and not the earlier 2026-03-01 of the third: without an ordinary fee, the first readable
        // date in entry order wins, not the smallest one.
        QTest::newRow("sem cota ordinária vale o primeiro vencimento")
            << QStringList{lanc(1, 101, "fundo_reserva", "", "30", "lixo"),
                   lanc(2, 101, "iptu", "", "20", "2026-03-05"),
                   lanc(3, 101, "agua", "", "10", "2026-03-01")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 60.00 [1,2,3] venc 2026-03-05 "
                                          "{05::30.00; 04::20.00; 99:Água:10.00} nota 0  | ")
                   + endereco1}
            << QStringList{QString()};

        // The third line has no payer and no due date, and its two messages are joined by a line
        // break. Its document is empty too, yet no CPF message is expected: with no payer, only
        // the missing payer is reported. An empty document is given the type CPF.
        QTest::newRow("endereço próprio, sem quem pague, CPF vazio")
            << QStringList{lanc(1, 101, "condominio", "", "300", "2026-03-10"),
                   lanc(2, 102, "condominio", "", "300", "2026-03-10"),
                   lanc(3, 103, "condominio", "", "300", "")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 300.00 [1] venc 2026-03-10 "
                                          "{01::300.00} nota 0  | ")
                       + endereco1,
                   QStringLiteral("cota 102 pessoa 2 300.00 [2] venc 2026-03-10 {01::300.00} "
                                  "nota 0  | Fundos | 13020000 Rua B, 2 Centro CPF"),
                   QStringLiteral("cota 103 pessoa 0 300.00 [3] venc  {01::300.00} nota 0  | "
                                  "Casa 3 | 13010000 Alameda dos Ipês, 100 Jardim Ipê CPF")}
            << QStringList{QString(),
                   QStringLiteral("O CPF/CNPJ de Érica Nunes está vazio ou inválido (cadastro de "
                                  "Pessoas)."),
                   QStringLiteral("A cota não tem quem paga (Condomínio → Cotas).\nA cota não tem "
                                  "vencimento.")};

        // The street is a single space. It stays untrimmed in the line, which explains the three
        // spaces after the bar (two from the format, one from the street), but validation still
        // counts it as missing.
        QTest::newRow("sem CEP nem endereço")
            << QStringList{QStringLiteral(
                               "UPDATE grupos SET cep = '', endereco = ' ' WHERE id = 5"),
                   lanc(1, 101, "condominio", "", "300", "2026-03-10")}
            << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 300.00 [1] venc 2026-03-10 "
                                          "{01::300.00} nota 0  | Casa 1 |   , 100 Jardim Ipê CPF")}
            << QStringList{QStringLiteral("Falta o CEP do imóvel ou do condomínio.\nFalta o "
                                          "endereço (rua e número) do imóvel ou do condomínio.")};

        // Note 9 is inserted before note 8, so the highest id can be told apart from the last row
        // inserted. Note 10 has a higher id but belongs to February, and note 11 is in environment
        // 1 under group 99. Later rows depend on note 11 being the last element.
        const QStringList comNotas{lanc(1, 101, "condominio", "", "300", "2026-03-10"),
            nota(7, 5, 101, 1, "2", "rejeitada"), nota(9, 5, 101, 1, "2", "emitida"),
            nota(8, 5, 101, 1, "2", "pendente"), nota(10, 5, 101, 1, "2", "cancelada", "2026-02"),
            nota(11, 99, 101, 1, "1", "cancelada")};
        // Among the March notes of environment 2 (7, 8 and 9) the highest id wins, so the line
        // shows 9 and not the pending 8.
        QTest::newRow("a nota mais nova do ambiente")
            << comNotas << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 300.00 [1] venc 2026-03-10 "
                                          "{01::300.00} nota 9 emitida | ")
                   + endereco1}
            << QStringList{QString()};
        // mid(0, 5) keeps the entry and notes 7 to 10, leaving out note 11. No note of environment
        // 1 remains, so the line has invoice 0.
        QTest::newRow("a nota de teste não vale na produção")
            << comNotas.mid(0, 5) << "1"
            << QStringList{QStringLiteral("cota 101 pessoa 1 300.00 [1] venc 2026-03-10 "
                                          "{01::300.00} nota 0  | ")
                   + endereco1}
            << QStringList{QString()};
        // id_grupo não entra na busca da nota da cota.
        QTest::newRow("nota da cota de outro grupo")
            << comNotas << "1"
            << QStringList{QStringLiteral("cota 101 pessoa 1 300.00 [1] venc 2026-03-10 "
                                          "{01::300.00} nota 11 cancelada | ")
                   + endereco1}
            << QStringList{QString()};

        // One fee of 300 plus 19 extras of 1 gives 20 charges and a total of 319.00. The
        // descriptions must differ, or entries would merge and the limit would not be reached.
        QStringList vinte{lanc(1, 101, "condominio", "", "300", "2026-03-10")};
        QString esperado20 = QStringLiteral("01::300.00");
        // Starts at 2 because id 1 is already taken by the condominium fee.
        for (int i = 2; i <= 20; ++i) {
            // The byte array needs a name: lanc receives a plain pointer into it, which must stay
            // valid until lanc has copied the text.
            const QByteArray d = "Item " + QByteArray::number(i);
            vinte << lanc(i, 101, "extra", d.constData(), "1", "");
            esperado20 += QStringLiteral("; 99:Item %1:1.00").arg(i);
        }
        QTest::newRow("20 cobranças passam")
            << vinte << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 319.00 [%1] venc 2026-03-10 {%2} "
                                          "nota 0  | ")
                               .arg(ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                        18, 19, 20}),
                                   esperado20)
                   + endereco1}
            << QStringList{QString()};
        // Works on a copy, so the list of 20 stays as it is and the two rows sit on either side of
        // the limit.
        QStringList vinteEUm = vinte;
        vinteEUm << lanc(21, 101, "extra", "Item 21", "1", "");
        // Going over the limit does not suppress the line or cut its charges. It comes out whole,
        // with 21 charges and 320.00, and it is validarLinha that reports the excess.
        QTest::newRow("21 cobranças não")
            << vinteEUm << "2"
            << QStringList{QStringLiteral("cota 101 pessoa 1 320.00 [%1] venc 2026-03-10 {%2} "
                                          "nota 0  | ")
                               .arg(ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                        18, 19, 20, 21}),
                                   esperado20 + QStringLiteral("; 99:Item 21:1.00"))
                   + endereco1}
            << QStringList{QStringLiteral("Mais de 20 cobranças no mês (o limite da nota).")};
    }

    void condominio()
    {
        QFETCH(QStringList, preparo);
        QFETCH(QString, ambiente);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, problemas);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCondominio());
        // Must come after montarCondominio, since one row updates group 5 and would otherwise find
        // nothing to change. The failing SQL is printed, because a broken row would otherwise look
        // like a wrong line.
        for (const QString& comando : preparo)
            QVERIFY2(sql(comando), qPrintable(comando));
        const QList<Nfse::Linha> lidas
            = Nfse::linhasDoMes(5, QStringLiteral("2026-03"), ambiente, OkExigido());
        QCOMPARE(resumos(lidas, resumoCota), linhas);
        // The fetched variable "problemas" hides the helper of the same name, so the leading :: is
        // needed to reach the function.
        QCOMPARE(::problemas(lidas), problemas);
        // Checks fields that resumoCota leaves out. Cota ids are 100 plus the house number, so 103
        // must give "Casa 3".
        for (const Nfse::Linha& l : lidas) {
            QCOMPARE(l.unidade,
                l.idCota == 102 ? QStringLiteral("Casa 2")
                                : QStringLiteral("Casa %1").arg(l.idCota - 100));
            // Casa 1 is the only unit inserted with an inscricao_iptu; for the others an empty
            // text is expected.
            QCOMPARE(l.inscricaoImobiliaria, l.idCota == 101 ? QStringLiteral("11.1") : QString());
            // Months, details and the received total belong to the office's lines and must stay at
            // their empty values on a cota line.
            QVERIFY(l.competencias.isEmpty() && l.detalhes.isEmpty() && !l.mostrarRepasse);
            QCOMPARE(l.totalRecebido, qint64(0));
        }
    }

    // O CNPJ alfanumérico certo não é dado como erro de digitação: o leiaute
    // é que ainda não o aceita. Com o dígito errado, continua inválido.
    void cnpjAlfanumericoDoTomador_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("problema");
        // The two rows differ in the last check digit alone, 35 against 36. This shows that the
        // check digits are verified with letters present before the message is chosen.
        QTest::newRow("certo") << "12.ABC.345/01DE-35"
                               << "O CNPJ de Érica Nunes é alfanumérico (com letras), e o leiaute "
                                  "nacional da NFS-e ainda não aceita CNPJ alfanumérico: não é "
                                  "erro de digitação.";
        QTest::newRow("dígito errado")
            << "12.ABC.345/01DE-36"
            << "O CPF/CNPJ de Érica Nunes está vazio ou inválido (cadastro de Pessoas).";
    }
    void cnpjAlfanumericoDoTomador()
    {
        QFETCH(QString, cnpj);
        QFETCH(QString, problema);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCondominio());
        // Replaces the empty document of Érica, who is responsible for cota 102, so the single
        // line read below is hers.
        QVERIFY(sql(QStringLiteral("UPDATE pessoas SET cpf_cnpj = '%1' WHERE id = 2").arg(cnpj)));
        QVERIFY(sql(lanc(1, 102, "condominio", "", "300", "2026-03-10")));
        const QList<Nfse::Linha> lidas
            = Nfse::linhasDoMes(5, QStringLiteral("2026-03"), "2", OkExigido());
        QCOMPARE(lidas.size(), 1);
        QCOMPARE(Nfse::validarLinha(lidas.first()), problema);
    }

    // A unidade alugada sem responsável escolhido: a nota vai para o inquilino,
    // o mesmo "Automático" da tela de cotas e da geração do mês.
    void quemPagaComoNaTelaDeCotas()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCondominio());
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (4, 'Tina Reis', "
                    "'111.444.777-35')"));
        // Cota 103 has id_responsavel 0. An active contract on its unit 53, with Tina as
        // "locatario", is what lets a payer be found; without these rows the line would have
        // person 0.
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel, situacao) VALUES (60, 53, 'ativo')"));
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (60, 4, "
                    "'locatario')"));
        QVERIFY(sql(lanc(1, 103, "condominio", "", "300", "2026-03-10")));
        const QList<Nfse::Linha> lidas
            = Nfse::linhasDoMes(5, QStringLiteral("2026-03"), "2", OkExigido());
        QCOMPARE(lidas.size(), 1);
        bool ok = false;
        // Compares with Condominio::pagador for the same unit and no chosen person, so that
        // invoice and cota screen cannot drift apart. The fixed id 4 further down is still needed,
        // since both sides could agree on a wrong person.
        QCOMPARE(lidas.first().idPessoa, Condominio::pagador(53, 0, &ok));
        QVERIFY(ok);
        QCOMPARE(lidas.first().idPessoa, qint64(4));
        QCOMPARE(lidas.first().nome, QStringLiteral("Tina Reis"));
        QCOMPARE(Nfse::validarLinha(lidas.first()), QString());
    }

    void taxasEAlugueis_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<QStringList>("linhas");

        // Unit labels as expected in the fee lines: units without a group show street and number,
        // while Casa 3, in group 6, shows the group's name.
        const QString apto = QStringLiteral("Apto 101 - Rua A, 1");
        const QString loja = QStringLiteral("Loja 2 - Rua B, 2");
        const QString casa = QStringLiteral("Casa 3 - Edifício Aurora");
        const QString sala = QStringLiteral("Sala 4 - Rua D, 4");
        // Ana's fees are 150 + 80 + 0.50 = 230.50, and "lanc" holds repasse ids here. Her received
        // total is 1500 + 150.25: entry 61 was paid on 1 April, 68 is open, 69 is not passed on,
        // and 10% of 0.01 rounds to zero. Casa 3 is absent because repasse 42 has no fee. For
        // bruno, half of 150.25 is 75.125, shown as 75.13; that rent is of February but was paid
        // in March, and payment decides the month.
        QTest::newRow("administração")
            << qint64(0) << "2"
            << QStringList{QStringLiteral("10 Ana Souza 11222333000181/CNPJ imóvel 0 [%1; %2; %3] "
                                          "230.50 lanc [40,41,44] itens {99:%1:150.00; "
                                          "99:%2:80.00; 99:%3:0.50} meses [] detalhes {Aluguel "
                                          "%1 - 03/2026: 1.500,00 / Aluguel %2 - 03/2026: 150,25} "
                                          "repasse sim 1650.25 end ||||| nota 2 emitida")
                               .arg(apto, loja, sala),
                   QStringLiteral("11 bruno Lima 11144477735/CPF imóvel 0 [%1] 40.00 lanc [43] "
                                  "itens {99:%1:40.00} meses [] detalhes {Aluguel %1 - 02/2026: "
                                  "75,13} repasse sim 75.13 end ||||| nota 0 ")
                       .arg(casa)};
        // Same lines as in environment 2; what changes is the invoice, now the cancelled note 4,
        // the one Ana has in environment 1.
        QTest::newRow("administração na produção")
            << qint64(0) << "1"
            << QStringList{QStringLiteral("10 Ana Souza 11222333000181/CNPJ imóvel 0 [%1; %2; %3] "
                                          "230.50 lanc [40,41,44] itens {99:%1:150.00; "
                                          "99:%2:80.00; 99:%3:0.50} meses [] detalhes {Aluguel "
                                          "%1 - 03/2026: 1.500,00 / Aluguel %2 - 03/2026: 150,25} "
                                          "repasse sim 1650.25 end ||||| nota 4 cancelada")
                               .arg(apto, loja, sala),
                   QStringLiteral("11 bruno Lima 11144477735/CPF imóvel 0 [%1] 40.00 lanc [43] "
                                  "itens {99:%1:40.00} meses [] detalhes {Aluguel %1 - 02/2026: "
                                  "75,13} repasse sim 75.13 end ||||| nota 0 ")
                       .arg(casa)};
        // Ana pays 500 of intermediation plus 6% of 200000 as owner of the unit in sale 81:
        // 12500.00. Érica, buyer in sale 80, pays 6% of 100000. Sale 82 was given up and 83 was
        // received in April, so neither counts. Sales add no id to "lanc".
        QTest::newRow("intermediação e comissões")
            << qint64(-1) << "2"
            << QStringList{QStringLiteral("10 Ana Souza 11222333000181/CNPJ imóvel 0 [%1; %2] "
                                          "12500.00 lanc [41] itens {99:%1:500.00; 99:Venda: "
                                          "%2:12000.00} meses [] detalhes {} repasse não 0.00 end "
                                          "||||| nota 3 pendente")
                               .arg(loja, apto),
                   QStringLiteral("14 Érica Nunes /CPF imóvel 0 [%1] 6000.00 lanc [] itens "
                                  "{99:Venda: %1:6000.00} meses [] detalhes {} repasse não 0.00 "
                                  "end ||||| nota 0 ")
                       .arg(loja)};
        // The name of this row is compared in taxasEAlugueis to switch to another month, so
        // renaming it here alone would break the test.
        QTest::newRow("mês sem repasses") << qint64(0) << "2" << QStringList();
        // One line per tenant. Carla: 1500 + 150.25 + 30 = 1680.25, with the address of her first
        // unit; entry 69 counts here although it is not passed on. Diego: half of 150.25 and half
        // of 1200 give 75.13 + 600 = 675.13, kept as two charges despite the equal description.
        // His IPTU share, 20.00, appears in the details but not in the value or in "lanc". Érica's
        // 10% of 0.01 rounds to zero, so she gets no line.
        QTest::newRow("aluguéis de Ana")
            << Nfse::chaveDaPessoa(10) << "2"
            << QStringList{QStringLiteral("12 Carla Dias 52998224725/CPF imóvel 20 [Apto 101; "
                                          "Loja 2] 1680.25 lanc [60,62,69] itens {99:Apto "
                                          "101:1500.00; 99:Loja 2:150.25; 99:Multa / juros - "
                                          "Apto 101:30.00} meses [2026-03] detalhes {Aluguel "
                                          "Apto 101 - 03/2026: 1.500,00 / Aluguel Loja 2 - "
                                          "03/2026: 150,25 / Multa / juros - 03/2026: 30,00} "
                                          "repasse não 0.00 end "
                                          "13010000|Rua A|1|Bloco 1|Centro|20.1 nota 5 emitida"),
                   QStringLiteral("13 Diego Alves 98765432000198/CNPJ imóvel 22 [Casa 3] 675.13 "
                                  "lanc [63,65] itens {99:Casa 3 (50,00%):75.13; 99:Casa 3 "
                                  "(50,00%):600.00} meses [2026-02,2026-03] detalhes {Aluguel "
                                  "Casa 3 - 02/2026: 75,13 / IPTU - 03/2026: 20,00 (reembolso, "
                                  "não compõe o valor da nota) / Aluguel Casa 3 - 03/2026: "
                                  "600,00} repasse não 0.00 end 13030000|Avenida C|30|Fundos|"
                                  "Vila|22.3 nota 0 ")};
        // bruno owns the other half of Casa 3, so his line for Diego matches Ana's, each share
        // being rounded on its own. Carla is missing because she rents none of his units.
        QTest::newRow("aluguéis de bruno")
            << Nfse::chaveDaPessoa(11) << "2"
            << QStringList{QStringLiteral(
                   "13 Diego Alves 98765432000198/CNPJ imóvel 22 [Casa 3] 675.13 lanc [63,65] "
                   "itens {99:Casa 3 (50,00%):75.13; 99:Casa 3 (50,00%):600.00} meses "
                   "[2026-02,2026-03] detalhes {Aluguel Casa 3 - 02/2026: 75,13 / IPTU - 03/2026: "
                   "20,00 (reembolso, não compõe o valor da nota) / Aluguel Casa 3 - 03/2026: "
                   "600,00} repasse não 0.00 end 13030000|Avenida C|30|Fundos|Vila|22.3 nota 0 ")};
    }

    void taxasEAlugueis()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, ambiente);
        QFETCH(QStringList, linhas);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarEscritorio());
        // currentDataTag returns a char pointer, and the QByteArray on the other side makes this a
        // comparison of text instead of addresses. May 2026 has no repasses in montarEscritorio.
        const QString mes = QTest::currentDataTag() == QByteArray("mês sem repasses")
            ? QStringLiteral("2026-05")
            : QStringLiteral("2026-03");
        const QList<Nfse::Linha> lidas = Nfse::linhasDoMes(chave, mes, ambiente, OkExigido());
        QCOMPARE(resumos(lidas, resumo), linhas);
        // -10 e acima não são chave de proprietário: o dono 0 não tem imóvel.
        QVERIFY(Nfse::linhasAluguelDoProprietario(-10, mes, ambiente, OkExigido()).isEmpty());
        // These lines are not tied to a cota and have no due date. The received total is for the
        // administration fees, so with another key mostrarRepasse must be false.
        for (const Nfse::Linha& l : lidas) {
            QCOMPARE(l.idCota, qint64(0));
            QVERIFY(l.vencimento.isNull());
            if (chave != 0)
                QCOMPARE(l.mostrarRepasse, false);
        }
    }

    // O imóvel da venda que não se lê não vira "Venda: " na nota: as linhas não
    // saem.
    void vendaComOImovelQueNaoSeLe()
    {
        const auto volta = qScopeGuard([] { Vendas::registrarExtensoes(); });
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarEscritorio());
        // A venda é lida depois das taxas do mês; o imóvel dela, depois.
        bool sumir = false;
        // A single sale, on unit 21 (Loja 2) and paid by person 14 (Érica), both inserted by
        // montarEscritorio, so its description can be predicted.
        ComissoesDeVenda::Recebida venda;
        venda.idVenda = 1;
        venda.idImovel = 21;
        venda.idPagador = 14;
        venda.valor = 600000;
        ComissoesDeVenda::registrar(ImovelNaoLido::vendaQueTiraOsGrupos(sumir, venda));
        // First pass, with "sumir" still false: the sale must appear with its full unit label.
        // This proves that the empty result further down comes from the failed read and not from a
        // sale that never got in.
        QStringList itens;
        for (const Nfse::Linha& l : Nfse::linhasDoMes(-1, "2026-03", "2", OkExigido()))
            for (const Nfse::Cobranca& c : l.cobrancas)
                itens << c.descricao;
        QVERIFY2(itens.contains(QStringLiteral("Venda: Loja 2 - Rua B, 2")),
            qPrintable(itens.join(QStringLiteral(" | "))));
        // The registered function sees this change, so the same request now meets a unit that
        // cannot be read.
        sumir = true;
        // Must be set before the call that logs the warning; QTest also fails the test if the
        // message never arrives. The pattern stops after the colon because the rest is the error
        // text.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Nfse\\] o imóvel da venda 1 não foi lido: ")));
        // Starts as true so that the check for false proves that linhasDoMes wrote to it. An empty
        // list alone could also mean a month without lines.
        bool ok = true;
        QVERIFY(Nfse::linhasDoMes(-1, "2026-03", "2", &ok).isEmpty());
        QVERIFY(!ok);
    }

    // Sem o catálogo dos itens, um item do escritório sairia da nota (ou com o
    // código no lugar do nome): as linhas não saem.
    void catalogoQueNaoSeLe_data()
    {
        QTest::addColumn<qint64>("chave");
        // The three rows cover the three kinds of issuer, because the catalogue must stop the
        // lines for each of them.
        QTest::newRow("cotas do condomínio") << qint64(5);
        QTest::newRow("taxas da imobiliária") << qint64(0);
        QTest::newRow("aluguéis do proprietário") << Nfse::chaveDaPessoa(10);
    }

    void catalogoQueNaoSeLe()
    {
        QFETCH(qint64, chave);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Key 5 needs the condominium data plus one entry, as montarCondominio inserts none; the
        // other two keys use the office data, which already has entries for March.
        if (chave == 5)
            QVERIFY(
                montarCondominio() && sql(lanc(90, 101, "condominio", "", "330", "2026-03-10")));
        else
            QVERIFY(montarEscritorio());
        // Control read: the same key must give lines while the catalogue is there, or the empty
        // result after the rename would prove nothing.
        QVERIFY(!Nfse::linhasDoMes(chave, "2026-03", "2", OkExigido()).isEmpty());
        // Renaming makes reads of the table fail, which is different from an empty catalogue.
        QVERIFY(sql("ALTER TABLE itens_cobranca RENAME TO itens_cobranca_fora"));
        bool ok = true;
        QVERIFY(Nfse::linhasDoMes(chave, "2026-03", "2", &ok).isEmpty());
        QVERIFY(!ok);
    }

    void validarLinhaDaImobiliaria_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<qint64>("imovel");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("problemas");
        // Without a unit (imovel 0) the blank CEP is accepted, since the address is checked only
        // when the line points to a unit.
        QTest::newRow("tudo certo") << "52998224725" << qint64(100) << qint64(0) << ""
                                    << "";
        // The value 1 is the smallest one above zero and must pass.
        QTest::newRow("CNPJ certo, com imóvel")
            << "11222333000181" << qint64(1) << qint64(3) << "13010000"
            << "";
        // One digit short of a CNPJ, and zero value. Both messages are expected, document first,
        // joined by a line break.
        QTest::newRow("13 dígitos e sem valor")
            << "1122233300018" << qint64(0) << qint64(0) << ""
            << "O CPF/CNPJ de Fulano está vazio ou inválido (cadastro de Pessoas).\nSem valor "
               "neste mês.";
        // The CEP has seven digits instead of eight. Street and number are filled in, so the CEP
        // alone triggers the message, which names the whole address.
        QTest::newRow("imóvel sem CEP") << "52998224725" << qint64(5) << qint64(3) << "1301000"
                                        << "Falta o endereço (CEP, rua e número) do imóvel.";
    }

    void validarLinhaDaImobiliaria()
    {
        QFETCH(QString, documento);
        QFETCH(qint64, valor);
        QFETCH(qint64, imovel);
        QFETCH(QString, cep);
        QFETCH(QString, problemas);
        // Built by hand, without a database, which shows that validarLinha works from the fields
        // of the line. idCota keeps its default, so the rules for condominium lines do not apply.
        Nfse::Linha l;
        l.idPessoa = 0; // sem tomador não há aviso próprio fora do condomínio
        l.nome = QStringLiteral("Fulano");
        l.documento = documento;
        // Derived from the document as typed in the row, so that type and number agree as far as
        // the number allows.
        l.tipoDocumento = Nfse::tipoDoDocumento(documento);
        l.valor = valor;
        l.idImovel = imovel;
        l.cep = cep;
        l.logradouro = QStringLiteral("Rua A");
        l.numero = QStringLiteral("1");
        QCOMPARE(Nfse::validarLinha(l), problemas);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include has to follow the
// class, since a Q_OBJECT class defined in a .cpp file gets its generated code that way.
QTEST_GUILESS_MAIN(TstNfseEmissaoLinhas)
#include "tst_nfse_emissao_linhas.moc"
