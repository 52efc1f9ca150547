/*
 * Builds a small test office in a new database, calls Dimob::gerarArquivo on it and checks the
 * errors, warnings, rental count, interruption flag and bytes that come back. The office is set up
 * again before a test runs, so a test changes the rows it needs with SQL and only then generates
 * the file. The layout checks cut the content into records and read fields by zero-based byte
 * offset, while the table-driven tests pair SQL commands with the exact messages expected. Checks
 * by index depend on the record order of the base data, with Dora at 2 and André at 3.
 */
#include "Apoio.h"
#include "Dimob.h"
#include "EscritorioDimob.h"

#include <QFile>
#include <QtTest>

#include <memory>

// O arquivo da DIMOB de um escritório de teste, byte a byte contra o escrito à
// mão a partir do leiaute, e os erros e avisos de cada falta.
class TstDimobArquivo : public QObject
{
    Q_OBJECT

    std::unique_ptr<EscritorioDimob::Ambiente> m_ambiente;

    // Gives an empty array when the file cannot be opened, so callers have to rule that out:
    // arquivoInteiro checks for it, and unidadeComOEnderecoDoCondominio would stop at the
    // comparison of record counts.
    static QByteArray referencia()
    {
        QFile f(QStringLiteral(DIMOB_DADOS "/dimob_2024.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Splits on the line feed alone, so a record keeps its carriage return as last byte, which
    // leiaute checks. The line feed that ends the content leaves one empty piece, and dropping it
    // makes the list size the record count. Only one piece is dropped, so an extra blank line
    // would still be counted. Empty content gives an empty list.
    static QList<QByteArray> registros(const QByteArray& conteudo)
    {
        QList<QByteArray> r = conteudo.split('\n');
        if (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
        return r;
    }

private slots:
    // Qt Test calls this before each test function and, where there is a _data table, before each
    // row, so what one row deletes or drops is back for the next. If the setup fails, the test
    // body does not run and the message carries the reason.
    void init()
    {
        m_ambiente = std::make_unique<EscritorioDimob::Ambiente>();
        QString erro;
        QVERIFY2(m_ambiente->comecar(&erro), qPrintable(erro));
    }
    // The reset has to happen here and not be left to the assignment in init. That assignment
    // builds the new Ambiente first and destroys the old one afterwards, so the old destructor
    // would undo the municipality table the new one had just set.
    void cleanup() { m_ambiente.reset(); }

    void arquivoInteiro()
    {
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        QCOMPARE(r.erros, QStringList());
        QCOMPARE(r.avisos, QStringList());
        // A rental is one contract with one owner: contract 7 has one owner and contract 10000042
        // has two, so two contracts give 3.
        QCOMPARE(r.locacoes, 3);
        const QByteArray esperado = referencia();
        QVERIFY(!esperado.isEmpty());
        // Registro a registro primeiro, para a falha apontar onde.
        const QList<QByteArray> a = registros(r.conteudo), b = registros(esperado);
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            QCOMPARE(a.at(i), b.at(i));
        QCOMPARE(r.conteudo, esperado);
    }

    // Com o progresso, o mesmo arquivo; os números sobem até o total das
    // leituras e dos contratos.
    void emPartesIgualAoDeUmaVez()
    {
        QString erro;
        // The large office makes the contract phase long enough to report progress several times;
        // the base office has just two contracts.
        QVERIFY2(EscritorioDimob::acrescentarContratos(1200, &erro), qPrintable(erro));
        const Dimob::Resultado direto
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        QList<qint64> feitos;
        qint64 total = -1;
        // The callback gets the steps done and the total, and its answer decides whether the work
        // goes on. Here it accepts each report, so the result must match the call without a
        // callback in errors, warnings and bytes.
        const Dimob::Resultado partes = Dimob::gerarArquivo(
            2024, EscritorioDimob::cpfResponsavel, false, QString(), [&](qint64 f, qint64 t) {
                feitos << f;
                total = t;
                return true;
            });
        QVERIFY(!partes.interrompida);
        QCOMPARE(partes.erros, direto.erros);
        QCOMPARE(partes.avisos, direto.avisos);
        // The 1200 added contracts have one owner each, so they add 1200 rentals to the 3 of the
        // base office.
        QCOMPARE(partes.locacoes, 1203);
        QCOMPARE(partes.conteudo, direto.conteudo);
        // Progress counts contracts, not rentals: 1200 added plus the 2 of the base office, with
        // the reading steps in front. The contract with two owners counts once, hence 1202 here
        // against 1203 above.
        QCOMPARE(total, Dimob::passosDaLeitura + 1202);
        // Equal neighbours pass this check, so a repeated number is accepted but a step backwards
        // is not.
        QVERIFY(std::is_sorted(feitos.cbegin(), feitos.cend()));
        QCOMPARE(feitos.first(), 0);
        QCOMPARE(feitos.last(), total);
        // Reporting only the start and the end would satisfy the checks above; a minimum of 8
        // calls demands reports along the way.
        QVERIFY2(feitos.size() >= 8, qPrintable(QString::number(feitos.size())));
    }

    void interrompidaNaoDaArquivo_data()
    {
        // The column type is matched exactly by Qt Test, which is why the plain 2 below is wrapped
        // in qint64.
        QTest::addColumn<qint64>("ate");
        QTest::newRow("nas leituras") << qint64(2);
        // This value has to be one the generator really reports, so it is built from its own
        // constants: the reading steps plus one full batch of contracts.
        QTest::newRow("nos contratos") << Dimob::passosDaLeitura + Dimob::parteDosContratos;
        // The last report of the run: refusing even this one, with the contracts already gone
        // through, must still discard the file.
        QTest::newRow("no fim") << Dimob::passosDaLeitura + 1202;
    }

    void interrompidaNaoDaArquivo()
    {
        QFETCH(qint64, ate);
        QString erro;
        QVERIFY2(EscritorioDimob::acrescentarContratos(1200, &erro), qPrintable(erro));
        qint64 ultimo = -1;
        // The callback refuses at the first report that reaches the row's limit. With a limit of
        // 2, reports 0 and 1 go on and 2 stops the work.
        const Dimob::Resultado r = Dimob::gerarArquivo(
            2024, EscritorioDimob::cpfResponsavel, false, QString(), [&](qint64 f, qint64) {
                ultimo = f;
                return f < ate;
            });
        // Fails if the reports jump over the limit, and also if a higher one still arrives after
        // the refusal.
        QCOMPARE(ultimo, ate);
        QVERIFY(r.interrompida);
        QVERIFY(r.conteudo.isEmpty());
        QCOMPARE(r.locacoes, 0);
        QCOMPARE(r.avisos, QStringList());
    }

    // A unidade com o "mesmo endereço do prédio / condomínio" sai com o endereço
    // do condomínio, como na fatura e no contrato: o mesmo arquivo de antes.
    void unidadeComOEnderecoDoCondominio()
    {
        QVERIFY(Apoio::sql("INSERT INTO grupos (id, tipo, nome, endereco, nr, bairro, cep, "
                           "cidade, uf) VALUES (20, 'condominio', 'Residencial Mar', 'Av. "
                           "Beira-Mar Norte', '2000', 'Centro', '88015-100', 'Florianópolis', "
                           "'SC')"));
        // With its own fields blank, unit 11 can only get its address through id_grupo. The group
        // holds the same address the unit had, so the reference file still applies, and a
        // generator reading the unit's fields would differ from it.
        QVERIFY(Apoio::sql("UPDATE imoveis SET id_grupo = 20, endereco = '', nr = '', bairro = "
                           "'', cep = '', cidade = '', uf = '' WHERE id = 11"));
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        QCOMPARE(r.erros, QStringList());
        QCOMPARE(r.avisos, QStringList());
        const QList<QByteArray> a = registros(r.conteudo), b = registros(referencia());
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            QCOMPARE(a.at(i), b.at(i));
    }

    void leiaute()
    {
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        const QList<QByteArray> linhas = registros(r.conteudo);
        QCOMPARE(linhas.size(), 6);
        // Lengths leave out the carriage return, hence the size() - 1 below. The three of 799 are
        // the rentals, between two opening records and the closing one.
        const QList<int> tamanhos{374, 270, 799, 799, 799, 102};
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            QVERIFY(linhas.at(i).endsWith('\r'));
            QCOMPARE(linhas.at(i).size() - 1, tamanhos.at(i));
        }
        // From byte 190 on, a month takes 42 bytes: three amounts of 14 digits, in cents.
        // January's share of 500,01 is written as 50001 and the 8 % fee, 40,0008, as 4000.
        // December is the twelfth block, so it starts at 190 + 42 * 11 = 652.
        const QByteArray andre = linhas.at(3);
        QCOMPARE(andre.mid(176, 6), QByteArray("1-42  ")); // o número impresso no contrato
        // The punctuation is removed and the 11 digits are padded with spaces on the right to fill
        // 14 bytes.
        QCOMPARE(andre.mid(102, 14), QByteArray("12345678909   ")); // CPF com pontos
        // Janeiro: 1.000,01 pela metade, 500,005 sobe para 500,01; a taxa de 8 %.
        QCOMPARE(andre.mid(190, 42),
            QByteArray("00000000050001"
                       "00000000004000"
                       "00000000000000"));
        // Dezembro: o pago em 31/12 conta; o de 05/01/2025 não.
        QCOMPARE(andre.mid(190 + 42 * 11, 14), QByteArray("00000000050000"));
    }

    // Um nome com letra fora do Latin-1 sai em ASCII; o arquivo volta ao texto.
    void latin1()
    {
        QVERIFY(Apoio::sql("UPDATE pessoas SET nome = 'Ĳsel Œdipo Ñandú' WHERE id = 1"));
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        const QByteArray dora = registros(r.conteudo).at(2);
        // Three different outcomes in one name: Ĳ opens into the two letters IJ, Œ has no ASCII
        // form here and disappears, and Ñ and ú lose their accents. The field is 60 bytes wide, so
        // the padding is trimmed before comparing.
        QCOMPARE(dora.mid(42, 60).trimmed(), QByteArray("IJsel dipo Nandu"));
        for (const char c : r.conteudo)
            QVERIFY(c == '\r' || c == '\n' || (c >= 32 && c <= 126));
    }

    void retificadora()
    {
        const Dimob::Resultado r = Dimob::gerarArquivo(
            2024, EscritorioDimob::cpfResponsavel, true, QStringLiteral("12.345.678.901-2"));
        QCOMPARE(r.erros, QStringList());
        const QByteArray r01 = registros(r.conteudo).at(1);
        // The flag sits right after the four digits of the year, which start at 17, and the
        // receipt number follows it.
        QCOMPARE(r01.mid(21, 1), QByteArray("1"));
        // The receipt has 12 digits once the punctuation is gone, 123456789012, so the first two
        // are cut.
        QCOMPARE(r01.mid(22, 10), QByteArray("3456789012")); // os dez da direita
    }

    void anoSemAluguel()
    {
        // The base office has no payment in 2022. That is not an error: the file still comes out,
        // with its two opening records and the closing one but no rental between them.
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2022, EscritorioDimob::cpfResponsavel, false, QString());
        QCOMPARE(r.erros, QStringList());
        QCOMPARE(r.locacoes, 0);
        const QList<QByteArray> linhas = registros(r.conteudo);
        QCOMPARE(linhas.size(), 3);
        QVERIFY(linhas.at(0).startsWith("DIMOB"));
        QCOMPARE(linhas.at(1).mid(17, 4), QByteArray("2022"));
        QVERIFY(linhas.at(2).startsWith("T9"));
    }

    void erros_data()
    {
        QTest::addColumn<QStringList>("comandos");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("retificadora");
        QTest::addColumn<QString>("recibo");
        QTest::addColumn<QStringList>("erros");
        const QString cpf = EscritorioDimob::cpfResponsavel;
        const QString pj
            = QStringLiteral("A DIMOB é da pessoa jurídica: a Imobiliária (em "
                             "Configurações) precisa ser de pessoa jurídica, com o CNPJ.");
        const QString cpfRuim = QStringLiteral(
            "Informe o CPF do responsável pela empresa perante a Receita (um CPF válido).");
        const QString recibo = QStringLiteral(
            "Na retificadora, informe o número do recibo da declaração que está sendo corrigida.");
        const QString municipio = QStringLiteral("Confira o CEP, a cidade e a UF da Imobiliária "
                                                 "(o município não foi achado na tabela da "
                                                 "Receita).");
        QTest::newRow("pessoa física") << QStringList{"UPDATE meu_cadastro SET tipo_pessoa = 'PF'"}
                                       << cpf << false << "" << QStringList{pj};
        QTest::newRow("PJ com CPF")
            << QStringList{"UPDATE meu_cadastro SET cpf_cnpj = '529.982.247-25'"} << cpf << false
            << "" << QStringList{pj};
        // Differs from the valid CPF of the base office only in the last check digit, 4 in place
        // of 5.
        QTest::newRow("CPF do responsável errado")
            << QStringList{} << "529.982.247-24" << false << "" << QStringList{cpfRuim};
        QTest::newRow("CPF do responsável vazio")
            << QStringList{} << "" << false << "" << QStringList{cpfRuim};
        // A text without a single digit counts as no receipt number, although the field is not
        // empty.
        QTest::newRow("retificadora sem recibo")
            << QStringList{} << cpf << true << "não sei" << QStringList{recibo};
        // Both ways to the municipality are closed: the CEP is blank and the city name is not
        // found. In the next row a bad UF is enough, even with the CEP and city intact.
        QTest::newRow("município do escritório")
            << QStringList{"UPDATE meu_cadastro SET cep = '', cidade = 'Nenhures'"} << cpf << false
            << "" << QStringList{municipio};
        QTest::newRow("UF do escritório") << QStringList{"UPDATE meu_cadastro SET uf = 'S'"} << cpf
                                          << false << "" << QStringList{municipio};
        // The checks do not stop at the first failure, and the messages must come in this order,
        // since the lists are compared whole.
        QTest::newRow("todos juntos")
            << QStringList{"UPDATE meu_cadastro SET tipo_pessoa = 'PF', cep = '', cidade = ''"}
            << "1" << true << "" << QStringList{pj, cpfRuim, recibo, municipio};
        // Without the office row just this message comes out, although the CPF and the receipt are
        // also missing.
        QTest::newRow("sem os dados da imobiliária")
            << QStringList{"DELETE FROM meu_cadastro"} << "" << true << ""
            << QStringList{"Preencha os dados da Imobiliária (Configurações → Imobiliária)."};
    }
    void erros()
    {
        QFETCH(QStringList, comandos);
        QFETCH(QString, cpf);
        QFETCH(bool, retificadora);
        QFETCH(QString, recibo);
        QFETCH(QStringList, erros);
        for (const QString& c : comandos)
            QVERIFY(Apoio::sql(c));
        const Dimob::Resultado r = Dimob::gerarArquivo(2024, cpf, retificadora, recibo);
        QCOMPARE(r.erros, erros);
        QVERIFY(r.conteudo.isEmpty());
        QCOMPARE(r.locacoes, 0);
    }

    // Uma consulta que falha nunca vira "nenhum aluguel": é erro, e nada se grava.
    void consultaQueFalha_data()
    {
        // Each row drops one table the generator reads. The base office puts nothing in the last
        // two, but their absence must still be an error and not pass for an empty result.
        QTest::addColumn<QString>("comando");
        QTest::newRow("recebimentos") << "DROP TABLE lancamentos";
        QTest::newRow("contratos") << "DROP TABLE contratos";
        QTest::newRow("inquilinos") << "DROP TABLE contrato_pessoas";
        QTest::newRow("proprietários") << "DROP TABLE imovel_proprietarios";
        QTest::newRow("repasses feitos") << "DROP TABLE repasses";
        QTest::newRow("descontos do repasse") << "DROP TABLE repasse_descontos";
    }
    void consultaQueFalha()
    {
        QFETCH(QString, comando);
        QVERIFY(Apoio::sql(comando));
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        // Exactly one error is expected, with the database's own message after the fixed prefix.
        QCOMPARE(r.erros.size(), 1);
        QVERIFY2(r.erros.first().startsWith(
                     QStringLiteral("Não foi possível ler os recebimentos do ano: ")),
            qPrintable(r.erros.first()));
        QVERIFY(r.erros.first().contains(QStringLiteral("no such table")));
        QVERIFY(r.conteudo.isEmpty());
        QCOMPARE(r.locacoes, 0);
    }

    void avisos_data()
    {
        QTest::addColumn<QStringList>("comandos");
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<int>("locacoes");
        const QString sete = QStringLiteral("Contrato 7 (Av. Beira-Mar Norte, 2000 - Centro)");
        const QString augusta
            = QStringLiteral("Contrato 1-42 (Rua Augusta, 500 - Apto 31 - Consolação)");
        QTest::newRow("sem inquilino")
            << QStringList{"DELETE FROM contrato_pessoas WHERE id_contrato = 7"}
            << QStringList{sete + ": o contrato não tem inquilino."} << 3;
        // Person 1 stays linked to the contract as 'fiador', which does not make a tenant. The
        // contract yields two rentals, one per owner, yet the warning appears once.
        QTest::newRow("só o fiador não é inquilino")
            << QStringList{"DELETE FROM contrato_pessoas WHERE id_contrato = 10000042 AND papel "
                           "= 'locatario'"}
            << QStringList{augusta + ": o contrato não tem inquilino."} << 3;
        QTest::newRow("documento do inquilino")
            << QStringList{"UPDATE pessoas SET cpf_cnpj = '12.ABC.345/01DE-36' WHERE id = 2"}
            << QStringList{sete + ": confira o CPF/CNPJ do inquilino Eva Ramos Comércio."} << 3;
        // Rentals are written per owner, so a contract without one has nothing to write and the
        // count falls from 3 to 2. The other warnings in this table leave their rentals in the
        // file.
        QTest::newRow("sem proprietário fica de fora")
            << QStringList{"DELETE FROM imovel_proprietarios WHERE id_imovel = 11"}
            << QStringList{sete + ": o imóvel não tem proprietário cadastrado (ficou de fora)."}
            << 2;
        QTest::newRow("documento do proprietário")
            << QStringList{"UPDATE pessoas SET cpf_cnpj = '' WHERE id = 4"}
            << QStringList{augusta + ": confira o CPF/CNPJ do proprietário Bruna Sá."} << 3;
        QTest::newRow("sem data de início")
            << QStringList{"UPDATE contratos SET inicio = '' WHERE id = 7"}
            << QStringList{sete + ": falta a data de início do contrato."} << 3;
        // February 30 does not exist, so the text is treated like a missing date and gets the same
        // message.
        QTest::newRow("data de início torta")
            << QStringList{"UPDATE contratos SET inicio = '2023-02-30' WHERE id = 7"}
            << QStringList{sete + ": falta a data de início do contrato."} << 3;
        QTest::newRow("CEP do imóvel")
            << QStringList{"UPDATE imoveis SET cep = '8801510', cidade = 'Nenhures' WHERE id = 11"}
            << QStringList{sete + ": confira o CEP, a cidade e a UF do imóvel."} << 3;
        QTest::newRow("CEP de 7 algarismos achado pelo nome ainda é aviso")
            << QStringList{"UPDATE imoveis SET cep = '8801510' WHERE id = 11"}
            << QStringList{sete + ": confira o CEP, a cidade e a UF do imóvel."} << 3;
        QTest::newRow("CEP de zeros não vira exterior")
            << QStringList{"UPDATE imoveis SET cep = '00000-000' WHERE id = 11"}
            << QStringList{sete + ": confira o CEP, a cidade e a UF do imóvel."} << 3;
        // Person 3 goes to 60 while Bruna Sá keeps 50, giving 110.
        QTest::newRow("partes que não somam 100")
            << QStringList{"UPDATE imovel_proprietarios SET percentual = 60 WHERE id_pessoa = 3"}
            << QStringList{augusta + ": as partes dos proprietários somam 110,00%."} << 3;
        // As partes em centésimos, com a folga de 0,01.
        QTest::newRow("três partes de 33,33") << QStringList{
            "UPDATE imovel_proprietarios SET percentual = 33.33 WHERE id_imovel = "
            "12",
            "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
            "(12, 5, 33.33)"} << QStringList{} << 4;
        QTest::newRow("50 e 49,99")
            << QStringList{"UPDATE imovel_proprietarios SET percentual = 49.99 WHERE id_pessoa = 3"}
            << QStringList{} << 3;
        // The sum of 99,98 is 0,02 away from 100, just past the tolerance; 99,99 in the row before
        // and 100,01 in the next are 0,01 away and pass.
        QTest::newRow("50 e 49,98")
            << QStringList{"UPDATE imovel_proprietarios SET percentual = 49.98 WHERE id_pessoa = 3"}
            << QStringList{augusta + ": as partes dos proprietários somam 99,98%."} << 3;
        QTest::newRow("50 e 50,01")
            << QStringList{"UPDATE imovel_proprietarios SET percentual = 50.01 WHERE id_pessoa = 3"}
            << QStringList{} << 3;
        QTest::newRow("parte 0 conta como 100")
            << QStringList{"UPDATE imovel_proprietarios SET percentual = 0 WHERE id_imovel = 11"}
            << QStringList{} << 3;
        // 1234567 não cabe nos seis: sai 234567, o número do outro contrato.
        QTest::newRow("dois contratos com o mesmo número no arquivo")
            << QStringList{"UPDATE contratos SET id = 234567 WHERE id = 7",
                   "UPDATE contrato_pessoas SET id_contrato = 234567 WHERE id_contrato = 7",
                   "UPDATE lancamentos SET id_contrato = 234567 WHERE id_contrato = 7",
                   "INSERT INTO contratos (id, id_imovel, inicio, taxa_adm_pct) VALUES "
                   "(1234567, 11, '2024-01-01', 8)",
                   "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                   "(1234567, 2, 'locatario')",
                   "INSERT INTO lancamentos (id, competencia, id_pessoa, id_contrato, tipo, "
                   "situacao, pago_em, valor_pago) VALUES "
                   "(301, '2024-05', 2, 1234567, 'aluguel', 'pago', '2024-05-10', 10)"}
            << QStringList{QStringLiteral("Contrato 1234567 (Av. Beira-Mar Norte, 2000 - "
                                          "Centro): sai no arquivo com o número 234567, o mesmo "
                                          "do contrato 234567.")}
            << 4;
    }

    void avisos()
    {
        QFETCH(QStringList, comandos);
        QFETCH(QStringList, avisos);
        QFETCH(int, locacoes);
        for (const QString& c : comandos)
            QVERIFY(Apoio::sql(c));
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        QCOMPARE(r.erros, QStringList());
        QCOMPARE(r.avisos, avisos);
        QCOMPARE(r.locacoes, locacoes);
        // Besides the rentals there are three fixed records, two at the start and one at the end.
        // A rental left out must therefore be missing from the content as well as from the count.
        QCOMPARE(registros(r.conteudo).size(), locacoes + 3);
    }

    void semInquilinoFicaEmBranco()
    {
        QVERIFY(Apoio::sql("DELETE FROM contrato_pessoas WHERE id_contrato = 7"));
        QVERIFY(Apoio::sql("UPDATE contratos SET inicio = NULL WHERE id = 7"));
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString());
        const QByteArray dora = registros(r.conteudo).at(2);
        // These 74 bytes run from the tenant's document at 102 up to the contract number at 176.
        // They must be spaces so that the fields after them keep their positions.
        QCOMPARE(dora.mid(102, 74), QByteArray(74, ' '));
        // A missing date is filled with zeros, not spaces as the tenant is. NULL is used here,
        // where avisos_data uses an empty text.
        QCOMPARE(dora.mid(182, 8), QByteArray("00000000"));
    }
};

// Runs the tests without a graphical interface. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstDimobArquivo)
#include "tst_dimob_arquivo.moc"
