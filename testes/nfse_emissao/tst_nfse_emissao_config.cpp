/*
 * Exercises how the tax settings of an invoice issuer get their defaults, are stored and come
 * back. A signed key picks the issuer: positive for a condominium, 0 for administration, -1 for
 * intermediation, -11 and below for a property owner. Tests that need a database open their own,
 * load a Config, change fields, save it and compare the reload with an expected copy.
 * Intermediation is the odd case throughout, because it saves into the row of key 0 and keeps only
 * its own service code apart. Functions ending in _data feed rows to the slot of the same name,
 * which runs once per row.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "Nfse.h"
#include "OkExigido.h"

#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;

// Lets a whole Config travel in a test data column; addColumn and QFETCH need the type known to
// Qt's meta-type system. It has to stay at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Nfse::Config)

namespace {

// Positive, so it takes the condominium path.
const qint64 condominio = 7;
// An owner key is -10 minus the person id, so 33 gives -43 and person 1 gives -11, the first key
// of that range.
const qint64 dono = Nfse::chaveDaPessoa(33); // -43

// Tudo o que salvarConfig escreve, para ver que uma falha não mexeu em nada.
QString gravado()
{
    // Each query has a fixed order, so two dumps can be compared as plain text. The model is
    // listed twice, once as IS NULL, so that a NULL is told apart from an empty text.
    return texto("SELECT chave, valor FROM cfg_app WHERE chave LIKE 'nfse_%' ORDER BY chave")
        + QStringLiteral("\n--\n")
        + texto("SELECT id_grupo, ambiente, certificado_arquivo, cod_municipio, serie, "
                "proximo_teste, proximo_producao, descricao_modelo IS NULL, descricao_modelo, "
                "ctrib_nac, cst, c_class_trib FROM nfse_config ORDER BY id_grupo")
        + QStringLiteral("\n--\n") + texto("SELECT * FROM nfse_prestador ORDER BY id_grupo");
}

} // namespace

// A configuração dos emissores: padrões por tipo de chave, a ida e a volta pelo
// banco e a gravação inteira numa transação.
class TstNfseEmissaoConfig : public QObject
{
    Q_OBJECT

private slots:
    // Pins the borders of the key ranges: -10 still counts as administration and -11 is the first
    // rental key. Code that tests for "negative" alone would put -1 and -10 in the wrong group.
    void chaves()
    {
        QCOMPARE(Nfse::tipoDaChave(5), Nfse::TipoChave::Condominio);
        QCOMPARE(Nfse::tipoDaChave(0), Nfse::TipoChave::Administracao);
        QCOMPARE(Nfse::tipoDaChave(-1), Nfse::TipoChave::Intermediacao);
        QCOMPARE(Nfse::tipoDaChave(-10), Nfse::TipoChave::Administracao);
        QCOMPARE(Nfse::tipoDaChave(-11), Nfse::TipoChave::Aluguel);
        // The way back from key to person: -10 - (-43) = 33. Keys outside the owner range give 0,
        // meaning no owner.
        QCOMPARE(Nfse::idProprietario(-43), qint64(33));
        QCOMPARE(Nfse::idProprietario(-10), qint64(0));
        QCOMPARE(Nfse::idProprietario(4), qint64(0));
        // Intermediation has no settings row of its own and is sent to row 0, while an owner key
        // stays as it is.
        QCOMPARE(Nfse::chaveDaConfiguracao(-1), qint64(0));
        QCOMPARE(Nfse::chaveDaConfiguracao(-43), qint64(-43));
        // A line is identified by its cota when it has one, and by its person when idCota is 0.
        Nfse::Linha cota;
        cota.idCota = 12;
        cota.idPessoa = 3;
        QCOMPARE(Nfse::idDaLinha(cota), qint64(12));
        cota.idCota = 0;
        QCOMPARE(Nfse::idDaLinha(cota), qint64(3));
        // Only 14 digits make a CNPJ. The 13-digit text and the null one both fall to CPF, so the
        // result is never empty.
        QCOMPARE(Nfse::tipoDoDocumento(QStringLiteral("11222333000181")), QStringLiteral("CNPJ"));
        QCOMPARE(Nfse::tipoDoDocumento(QStringLiteral("1122233300018")), QStringLiteral("CPF"));
        QCOMPARE(Nfse::tipoDoDocumento(QString()), QStringLiteral("CPF"));
    }

    void padroes_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<Nfse::Config>("esperado");

        // Only the fields that differ from a freshly built Config are set; the rest of the
        // expectation comes from the struct's own initial values.
        Nfse::Config adm;
        adm.chave = 0;
        adm.cTribNac = QStringLiteral("171201");
        adm.descricaoModelo = Nfse::descricaoPadraoTaxaAdministracao();
        adm.nbsRes = QStringLiteral("110011100");
        QTest::newRow("administração") << qint64(0) << adm;

        // Copied from the administration case, so the four lines below are the full list of what
        // sets intermediation apart.
        Nfse::Config inter = adm;
        inter.chave = -1;
        inter.cTribNac = QStringLiteral("100501");
        inter.descricaoModelo = Nfse::descricaoPadraoIntermediacao();
        inter.nbsRes = QStringLiteral("110012100");
        QTest::newRow("intermediação") << qint64(-1) << inter;

        // Starts from a fresh Config and not from adm: a condominium gets no service code or NBS
        // of its own here, just the model text.
        Nfse::Config cond;
        cond.chave = condominio;
        cond.descricaoModelo = Nfse::descricaoPadraoCondominio();
        QTest::newRow("condomínio") << condominio << cond;

        // Rental overrides the most fields, including the tax treatment ("4") and pisCofins
        // switched off.
        Nfse::Config alu = adm;
        alu.chave = dono;
        alu.cTribNac = QStringLiteral("990301");
        alu.descricaoModelo = Nfse::descricaoPadraoAluguel();
        alu.nbsRes = QStringLiteral("110021000");
        alu.cIndOp = QStringLiteral("020201");
        alu.cClassTribIbsCbs = QStringLiteral("200027");
        alu.tribIssqn = QStringLiteral("4");
        alu.pisCofins = false;
        QTest::newRow("aluguel do proprietário") << dono << alu;
    }

    // One row per table, so that each read is shown to report its own failure while the other
    // table still works.
    void leituraQueFalha_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::newRow("nfse_config") << "nfse_config";
        QTest::newRow("nfse_prestador") << "nfse_prestador";
    }

    // Uma leitura que falha não vira a configuração padrão como se fosse a gravada.
    void leituraQueFalha()
    {
        QFETCH(QString, tabela);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Renaming the table makes every statement on it fail while the rest of the database stays
        // usable. Both %1 marks are filled by the single arg call.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // Key 5 has to fail as well when only nfse_prestador is gone, although a condominium
        // stores nothing in that table.
        for (const qint64 chave : {qint64(0), qint64(5)}) {
            // Starts as true so that a load which never writes the flag is caught.
            bool ok = true;
            Q_UNUSED(Nfse::carregarConfig(chave, &ok));
            QVERIFY(!ok);
        }
        // A intermediação grava pela linha da administração: sem lê-la, não grava.
        bool leu = false;
        Nfse::Config inter = Nfse::carregarConfig(-1, &leu);
        QVERIFY(!leu);
        QString erro;
        QVERIFY(!Nfse::salvarConfig(inter, &erro));
        QVERIFY2(!erro.isEmpty(), "sem motivo");
    }

    void padroes()
    {
        QFETCH(qint64, chave);
        QFETCH(Nfse::Config, esperado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QCOMPARE(Nfse::carregarConfig(chave, OkExigido()), esperado);
        // O condomínio não lê configuração nenhuma: as de imposto ficam no padrão do registro.
        QVERIFY(CfgApp::gravar(QStringLiteral("nfse_adm_cindop"), QStringLiteral("999999")));
        // The foreign code was written after the comparison above, so it cannot disturb the
        // defaults checked there. Key 7 must still answer 020301 and not 999999.
        if (chave > 0)
            QCOMPARE(Nfse::carregarConfig(chave, OkExigido()).cIndOp, QStringLiteral("020301"));
    }

    void idaEVolta_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::newRow("administração") << qint64(0);
        QTest::newRow("intermediação") << qint64(-1);
        QTest::newRow("condomínio") << condominio;
        QTest::newRow("aluguel do proprietário") << dono;
    }

    void idaEVolta()
    {
        QFETCH(qint64, chave);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));

        // Begins with the loaded defaults and then changes the fields one by one, so a field that
        // is not saved comes back as its default and breaks the final comparison.
        Nfse::Config c = Nfse::carregarConfig(chave, OkExigido());
        c.ambiente = QStringLiteral("1");
        c.certificadoArquivo = QStringLiteral("/certificados/a1.pfx");
        // Goes in with punctuation on purpose; the expected value further down has the digits
        // alone.
        c.codMunicipio = QStringLiteral("35.095-02");
        c.serie = QStringLiteral("3");
        c.proximoTeste = 8;
        c.proximoProducao = 41;
        // The outer spaces must survive the round trip, unlike those of the municipal registration
        // and the ISS rate, which are trimmed.
        c.descricaoModelo = QStringLiteral(" Nota de {competencia} ");
        c.cTribNac = QStringLiteral("123456");
        c.inscricaoMunicipal = QStringLiteral(" 4455 ");
        c.opSimpNac = QStringLiteral("3");
        c.regApTribSN = QStringLiteral("2");
        c.regEspTrib = QStringLiteral("1");
        c.aliquotaIss = QStringLiteral(" 2,5 ");
        c.pTotTribSN = QStringLiteral("6.1");
        c.ibsCbs = false;
        c.nbsRes = QString(); // vazio fica vazio, não volta ao padrão
        c.nbsNres = QStringLiteral("110012200");
        c.cIndOp = QStringLiteral("010101");
        c.cstIbsCbs = QStringLiteral("000");
        c.cClassTribIbsCbs = QStringLiteral("000001");
        c.tribIssqn = QStringLiteral("1");
        c.pisCofins = true;
        QVERIFY(Nfse::salvarConfig(c));

        // Read before the branches below, which only adjust the expected copy and look at
        // neighbouring rows; the comparison closes the test.
        const Nfse::Config lido = Nfse::carregarConfig(chave, OkExigido());
        Nfse::Config esperado = c;
        esperado.codMunicipio = QStringLiteral("3509502"); // guardado só com os dígitos
        if (chave > 0) {
            // O condomínio não tem prestador nem configurações de imposto.
            const Nfse::Config padrao = Nfse::carregarConfig(999, OkExigido());
            // Key 999 was never saved, so its load gives pure defaults. The tax fields set on c
            // must come back as these, because saving a condominium drops them.
            esperado.inscricaoMunicipal = padrao.inscricaoMunicipal;
            esperado.opSimpNac = padrao.opSimpNac;
            esperado.regApTribSN = padrao.regApTribSN;
            esperado.regEspTrib = padrao.regEspTrib;
            esperado.aliquotaIss = padrao.aliquotaIss;
            esperado.pTotTribSN = padrao.pTotTribSN;
            esperado.ibsCbs = padrao.ibsCbs;
            esperado.nbsRes = padrao.nbsRes;
            esperado.nbsNres = padrao.nbsNres;
            esperado.cIndOp = padrao.cIndOp;
            esperado.cstIbsCbs = padrao.cstIbsCbs;
            esperado.cClassTribIbsCbs = padrao.cClassTribIbsCbs;
            esperado.tribIssqn = padrao.tribIssqn;
            esperado.pisCofins = padrao.pisCofins;
            // Saving must not leave even an empty provider row behind for a condominium.
            QCOMPARE(valor("SELECT COUNT(*) FROM nfse_prestador").toInt(), 0);
        } else {
            // Both texts lose their outer spaces, and the comma in the rate is kept: " 2,5 "
            // becomes "2,5".
            esperado.inscricaoMunicipal = QStringLiteral("4455");
            esperado.aliquotaIss = QStringLiteral("2,5");
        }
        if (chave == 0 || chave == dono) // o da chave -1 é sempre o de código
            QCOMPARE(Nfse::carregarConfig(chave, OkExigido()).tribIssqn, c.tribIssqn);
        if (chave == -1) {
            // A -1 grava na linha da 0; o modelo é sempre o da intermediação.
            esperado.descricaoModelo = Nfse::descricaoPadraoIntermediacao();
            esperado.tribIssqn = QStringLiteral("1");
            // Had the save created a row -1, certificate and counters would exist twice and could
            // drift apart.
            QCOMPARE(valor("SELECT COUNT(*) FROM nfse_config WHERE id_grupo = -1").toInt(), 0);
            // The service code cannot go into the shared row, where it would replace the 171201 of
            // administration, so it lives in cfg_app under a key of its own.
            QCOMPARE(valor("SELECT valor FROM cfg_app WHERE chave = 'nfse_ctrib_intermediacao'")
                         .toString(),
                QStringLiteral("123456"));
            // Reads key 0 to see both sides of the sharing: certificate, counter 41 and rate come
            // through, while service code, model and NBS of administration stay untouched.
            const Nfse::Config adm = Nfse::carregarConfig(0, OkExigido());
            QCOMPARE(adm.certificadoArquivo, c.certificadoArquivo);
            QCOMPARE(adm.proximoProducao, qint64(41));
            QCOMPARE(adm.cTribNac, QStringLiteral("171201"));
            QCOMPARE(adm.descricaoModelo, Nfse::descricaoPadraoTaxaAdministracao());
            QCOMPARE(adm.nbsRes, QStringLiteral("110011100")); // as de imposto da 0 ficam
            QCOMPARE(adm.aliquotaIss, QStringLiteral("2,5"));
        }
        QCOMPARE(lido, esperado);
    }

    // Each text goes into both counters. Anything that does not read as a number of at least 1
    // must load as 1; 17 passes unchanged.
    void numerosEModeloGuardados_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<qint64>("lido");
        QTest::newRow("zero") << "0" << qint64(1);
        QTest::newRow("negativo") << "-4" << qint64(1);
        QTest::newRow("nulo") << QString() << qint64(1);
        QTest::newRow("texto") << "abc" << qint64(1);
        QTest::newRow("número") << "17" << qint64(17);
    }

    void numerosEModeloGuardados()
    {
        QFETCH(QString, guardado);
        QFETCH(qint64, lido);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Tests isNull and not isEmpty, so only the "nulo" row binds a real SQL NULL.
        const QVariant v = guardado.isNull() ? QVariant() : QVariant(guardado);
        // Inserted directly, since salvarConfig might tidy the values first. Environment 'x', the
        // empty series, the blank model and the empty code each have to fall back to a usable
        // value on load.
        QVERIFY(sql("INSERT INTO nfse_config (id_grupo, ambiente, serie, proximo_teste, "
                    "proximo_producao, descricao_modelo, ctrib_nac) VALUES (0, 'x', '', ?, ?, "
                    "'   ', '')",
            {v, v}));
        const Nfse::Config c = Nfse::carregarConfig(0, OkExigido());
        QCOMPARE(c.proximoTeste, lido);
        QCOMPARE(c.proximoProducao, lido);
        QCOMPARE(c.ambiente, QStringLiteral("2")); // só "1" é produção
        QCOMPARE(c.serie, QStringLiteral("1"));
        QCOMPARE(c.cTribNac, QStringLiteral("171201"));
        QCOMPARE(c.descricaoModelo, Nfse::descricaoPadraoTaxaAdministracao());

        // O modelo igual ao embutido vai como NULL e volta como o embutido.
        QVERIFY(Nfse::salvarConfig(c));
        // Because NULL is stored and not a copy, a configuration that never changed its model
        // keeps following the built-in text.
        QCOMPARE(
            valor("SELECT descricao_modelo IS NULL FROM nfse_config WHERE id_grupo = 0").toInt(),
            1);
        QCOMPARE(Nfse::carregarConfig(0, OkExigido()).descricaoModelo,
            Nfse::descricaoPadraoTaxaAdministracao());
    }

    void configuracaoVaziaFicaVazia()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // The two settings now exist with empty content, which counts as a choice and must not be
        // replaced by the default. A missing setting is a different case, checked by
        // cClassTribIbsCbs below.
        QVERIFY(CfgApp::gravar(QStringLiteral("nfse_alu_nbs_res"), QString()));
        QVERIFY(CfgApp::gravar(QStringLiteral("nfse_alu_cindop"), QString()));
        const Nfse::Config c = Nfse::carregarConfig(dono, OkExigido());
        QCOMPARE(c.nbsRes, QString());
        QCOMPARE(c.cIndOp, QString());
        QCOMPARE(c.cClassTribIbsCbs, QStringLiteral("200027")); // a que não existe: padrão
        // A intermediação sem nada gravado usa o código padrão, mesmo com a 0 gravada.
        Nfse::Config adm = Nfse::carregarConfig(0, OkExigido());
        adm.descricaoModelo = QStringLiteral("Minha taxa");
        QVERIFY(Nfse::salvarConfig(adm));
        const Nfse::Config inter = Nfse::carregarConfig(-1, OkExigido());
        QCOMPARE(inter.cTribNac, QStringLiteral("100501"));
        QCOMPARE(inter.descricaoModelo, Nfse::descricaoPadraoIntermediacao());
        // Clearing the code and saving stores 100501 again, so an intermediation code can't end up
        // blank, unlike the NBS and operation codes above.
        Nfse::Config semCodigo = inter;
        semCodigo.cTribNac.clear();
        QVERIFY(Nfse::salvarConfig(semCodigo));
        QCOMPARE(Apoio::cfg(QStringLiteral("nfse_ctrib_intermediacao")), QStringLiteral("100501"));
        // Two saves through key -1 share the row with administration; its custom model must
        // survive them.
        QCOMPARE(
            Nfse::carregarConfig(0, OkExigido()).descricaoModelo, QStringLiteral("Minha taxa"));
    }

    // Names the table each key writes last. A condominium has no provider row, so for it the last
    // one is nfse_config.
    void falhaNoFimNaoMudaNada_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("administração, prestador") << qint64(0) << "nfse_prestador";
        QTest::newRow("intermediação, prestador da 0") << qint64(-1) << "nfse_prestador";
        QTest::newRow("aluguel, prestador") << dono << "nfse_prestador";
        QTest::newRow("condomínio, configuração") << condominio << "nfse_config";
    }

    void falhaNoFimNaoMudaNada()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, tabela);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // A first save puts real rows in place, so the later comparison is between two filled
        // states and not between two empty tables.
        Nfse::Config antes = Nfse::carregarConfig(chave, OkExigido());
        antes.serie = QStringLiteral("2");
        QVERIFY(Nfse::salvarConfig(antes));
        const QString guardado = gravado();

        // A última gravação de cada chave falha: nada do que veio antes fica.
        QVERIFY(sql(QStringLiteral("CREATE TRIGGER falhar BEFORE INSERT ON %1 BEGIN SELECT "
                                   "RAISE(ABORT, 'falha de teste'); END")
                        .arg(tabela)));
        // RAISE(ABORT) undoes only its own statement, so earlier writes of the same save stay
        // until the transaction is rolled back; that rollback is what is tested. The rows already
        // exist, so the trigger fires only if the save uses an INSERT, as an upsert does; a plain
        // UPDATE would pass it by.
        Nfse::Config depois = antes;
        depois.serie = QStringLiteral("9");
        depois.proximoTeste = 500;
        // Flipped and not set to a constant, so it differs from the stored value whatever the
        // default for this key is.
        depois.ibsCbs = !antes.ibsCbs;
        depois.nbsRes = QStringLiteral("110099900");
        depois.tribIssqn = QStringLiteral("2");
        depois.cTribNac = QStringLiteral("654321");
        // Has to come before the call that logs. Qt Test also fails the test if the announced
        // warning never appears, so this checks that the cause reaches the log.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Nfse\\] salvar .*falha de teste")));
        QVERIFY(!Nfse::salvarConfig(depois));
        // Compares the raw tables first and then, through carregarConfig, what a caller would see.
        QCOMPARE(gravado(), guardado);
        QCOMPARE(Nfse::carregarConfig(chave, OkExigido()), antes);
    }

    // Pairs a charge type with its two-digit code and the name of that code. "Condominio" with a
    // capital gives 99, so the match is case-sensitive and 99 takes what has no code of its own,
    // such as "agua".
    void codigosDaCobranca_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("condomínio") << "condominio"
                                    << "01"
                                    << "Cota ordinária";
        QTest::newRow("com maiúscula") << "Condominio"
                                       << "99"
                                       << "Outra";
        QTest::newRow("iptu") << "iptu"
                              << "04"
                              << "Impostos e taxas";
        QTest::newRow("fundo de reserva") << "fundo_reserva"
                                          << "05"
                                          << "Fundo de reserva";
        QTest::newRow("água") << "agua"
                              << "99"
                              << "Outra";
    }

    void codigosDaCobranca()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, codigo);
        QFETCH(QString, nome);
        QCOMPARE(Nfse::tipoCobranca(tipo), codigo);
        QCOMPARE(Nfse::nomeTipoCobranca(codigo), nome);
        // Codes 02 and 03 are not reached by the types in the rows, so their names are checked
        // directly.
        QCOMPARE(Nfse::nomeTipoCobranca(QStringLiteral("02")), QStringLiteral("Despesa privativa"));
        QCOMPARE(Nfse::nomeTipoCobranca(QStringLiteral("03")), QStringLiteral("Fundo de obras"));
        QCOMPARE(Nfse::nomeAmbiente(QStringLiteral("1")), QStringLiteral("Produção"));
        QCOMPARE(
            Nfse::nomeAmbiente(QStringLiteral("2")), QStringLiteral("Teste (produção restrita)"));
        QVERIFY(Nfse::linkConsultaPublica(QStringLiteral("123"))
                    .endsWith(QStringLiteral("/ConsultaPublica/?tpc=1&chave=123")));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstNfseEmissaoConfig)
#include "tst_nfse_emissao_config.moc"
