/*
 * Checks the text that DocumentosVindara produces for generated documents: document numbers,
 * addresses, the office header, the qualification of a party and the map of field values per
 * context. Tests that read data open their own temporary database, and most then fill it with
 * EscritorioDocumentos::montar() before calling the code, so changes made by one row do not reach
 * the next. Data-driven tests pair a _data function, which lists inputs and expected text, with a
 * function of the same name that runs once per row. A second group of tests breaks a table or
 * column first and expects an empty result with ok set to false.
 */
#include "Apoio.h"
#include "Cobranca.h"
#include "DocumentosVindara.h"
#include "EscritorioDocumentos.h"
#include "ItensCobranca.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Vendas.h"

#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>

// Os valores dos campos de cada contexto num escritório pequeno, a qualificação
// das partes, o cabeçalho do escritório e a pontuação de CPF e CNPJ.
class TesteValores : public QObject
{
    Q_OBJECT

    const QDate hoje = QDate(2026, 10, 2);
    // Expected qualification of person 1, compared whole in qualificacao() and reused in
    // valores_data(). The result is HTML, with the name in bold. Bruno's text below has no marital
    // status, profession, RG or CEP, and those pieces disappear together with their commas and
    // labels.
    const QString ana
        = QStringLiteral("<b>Ana Souza</b>, de nacionalidade brasileira, casada, professora, CPF "
                         "123.456.789-09, RG 1234567, "
                         "residente em Rua A, 10 - Centro - Curitiba/PR - CEP 80000-000");
    const QString bruno
        = QStringLiteral("<b>Bruno Lima</b>, de nacionalidade brasileira, CPF 987.654.321-00, "
                         "residente em Rua B, 5 - Batel - Curitiba/PR");

private slots:
    // O contexto "venda", como a partida registra.
    void initTestCase() { Vendas::registrarExtensoes(); }

    // Punctuation depends on how many letters and digits remain once separators are dropped: 11
    // give a CPF split 3.3.3-2, and 14 give a CNPJ split 2.3.3/4-2. With any other count in these
    // rows, the text comes back as typed, only trimmed.
    void formatarDocumento_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        QTest::newRow("CPF pontuado") << "123.456.789-09"
                                      << "123.456.789-09";
        QTest::newRow("CPF só dígitos") << "12345678909"
                                        << "123.456.789-09";
        QTest::newRow("CPF com espaços") << "  123 456 789 09 "
                                         << "123.456.789-09";
        QTest::newRow("CNPJ") << "12345678000190"
                              << "12.345.678/0001-90";
        // A CNPJ may contain letters, so counting digits alone would miss it: 12ABC34501DE35 has
        // 14 characters but only 9 digits.
        QTest::newRow("CNPJ alfanumérico") << "12ABC34501DE35"
                                           << "12.ABC.345/01DE-35";
        QTest::newRow("quatro dígitos") << " 1234 "
                                        << "1234";
        // Without the separators this is 1234567890912, 13 characters, which is neither 11 nor 14.
        // The input keeps the punctuation it came with instead of being cut to a CPF.
        QTest::newRow("treze caracteres") << "123.456.789-0912"
                                          << "123.456.789-0912";
        QTest::newRow("vazio") << ""
                               << "";
    }

    void formatarDocumento()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        QCOMPARE(DocumentosVindara::formatarDocumento(entrada), saida);
    }

    void enderecoCompleto_data()
    {
        // The order of this list must match the order of the placeholders in the SELECT of
        // enderecoCompleto(), because the values are bound by position.
        QTest::addColumn<QStringList>(
            "colunas"); // endereco, nr, complemento, bairro, cidade, uf, cep
        QTest::addColumn<QString>("endereco");
        QTest::newRow("completo") << QStringList{"Rua das Flores", "120", "apto 3", "Centro",
            "Curitiba", "PR", "80000-000"}
                                  << "Rua das Flores, 120, apto 3 - Centro - Curitiba/PR - CEP "
                                     "80000-000";
        QTest::newRow("sem CEP") << QStringList{"Rua A", "10", "", "Centro", "Curitiba", "PR", ""}
                                 << "Rua A, 10 - Centro - Curitiba/PR";
        // Blank pieces take their separators with them: no leading comma or dash, no slash without
        // a UF, and the spaces around the city are trimmed.
        QTest::newRow("só a cidade") << QStringList{"", "", "", "", " Itá ", "", ""} << "Itá";
        QTest::newRow("nada") << QStringList{"", "", "", "", "", "", ""} << "";
    }

    void enderecoCompleto()
    {
        QFETCH(QStringList, colunas);
        QFETCH(QString, endereco);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // A QSqlQuery built without a connection takes the default one, so it is created only
        // after the test database is open.
        QSqlQuery q;
        // Selecting bound values under column aliases produces one row with the address columns,
        // so no table has to be filled for each case.
        QVERIFY(q.prepare(QStringLiteral("SELECT ? AS endereco, ? AS nr, ? AS complemento, ? AS "
                                         "bairro, ? AS cidade, ? AS uf, ? AS cep")));
        for (const QString& c : colunas)
            q.addBindValue(c);
        // enderecoCompleto() receives a query already standing on a row, so next() has to succeed
        // before the call.
        QVERIFY(q.exec() && q.next());
        QCOMPARE(DocumentosVindara::enderecoCompleto(q), endereco);
    }

    // Each expected list holds the header lines in order: name, document with CRECI, address,
    // contacts. Parts of a line are joined by the separator only when they have content, so the
    // second row, with neither landline nor e-mail, ends in a line holding just the mobile number.
    void cabecalho_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("telefone");
        QTest::addColumn<QString>("celular");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("linhas");
        const QString nome = QStringLiteral("<span style=\"font-size:14pt;\"><b>Sol &amp; "
                                            "Lua</b></span>");
        // These are HTML entities, because the header lines are HTML. For the same reason the name
        // and street expected below have &, < and > escaped.
        const QString sep = QStringLiteral(" &nbsp;·&nbsp; ");
        QTest::newRow("onze dígitos e fixo")
            << "PJ"
            << "12345678000190"
            << "41 3333-4444"
            << "41 99999-8888"
            << "a@b.com"
            << QStringList{nome, "CNPJ 12.345.678/0001-90" + sep + "CRECI 77-J",
                   "Rua &lt;1&gt;, 2 - Curitiba/PR",
                   "(41) 3333-4444" + sep + "(41) 99999-8888" + sep + "a@b.com"};
        // Numbers with 10 or 11 digits, as in the row above, get the area code in parentheses. +55
        // 41 99999-8888 has 13 digits and stays as typed.
        QTest::newRow("com +55 fica como digitado")
            << "pj"
            << "12345678909"
            << ""
            << "+55 41 99999-8888"
            << ""
            << QStringList{nome, "CPF 123.456.789-09" + sep + "CRECI 77-J",
                   "Rua &lt;1&gt;, 2 - Curitiba/PR", "+55 41 99999-8888"};
    }

    void cabecalho()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, documento);
        QFETCH(QString, telefone);
        QFETCH(QString, celular);
        QFETCH(QString, email);
        QFETCH(QStringList, linhas);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // An office with no record yet gives an empty list. A failed read gives the same list in
        // cabecalhoEQualificacaoQueNaoLeem(), so the list alone does not tell a caller which of
        // the two happened.
        QCOMPARE(DocumentosVindara::cabecalho(OkExigido()), QStringList());
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id, tipo_pessoa, nome, cpf_cnpj, creci, "
                           "endereco, nr, cidade, uf, telefone, celular, email) VALUES (1, ?, "
                           "' Sol & Lua ', ?, '77-J', 'Rua <1>', '2', 'Curitiba', 'PR', ?, ?, ?)",
            {tipo, documento, telefone, celular, email}));
        // The second call sees the row inserted after the first, so the header cannot be kept from
        // an earlier call. The spaces stored around the name are gone in the expected line.
        QCOMPARE(DocumentosVindara::cabecalho(OkExigido()), linhas);
    }

    // With no document, CRECI, address or phone stored, their lines are left out altogether, and
    // the e-mail becomes the second line instead of the fourth.
    void cabecalhoSoNomeEEmail()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(
            Apoio::sql("INSERT INTO meu_cadastro (id, nome, email) VALUES (1, 'Sol', 'a@b.com')"));
        QCOMPARE(DocumentosVindara::cabecalho(OkExigido()),
            QStringList({"<span style=\"font-size:14pt;\"><b>Sol</b></span>", "a@b.com"}));
    }

    void qualificacao()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        // The marker text "fica" shows whether the call wrote to the output: it must be replaced
        // when the person is found and must survive when there is none.
        QString nome = QStringLiteral("fica"), documento, endereco;
        QCOMPARE(
            DocumentosVindara::qualificacao(1, OkExigido(), &nome, &documento, &endereco), ana);
        QCOMPARE(nome, QStringLiteral("Ana Souza"));
        QCOMPARE(documento, QStringLiteral("123.456.789-09"));
        QCOMPARE(endereco, QStringLiteral("Rua A, 10 - Centro - Curitiba/PR - CEP 80000-000"));
        // A company gets other wording: CNPJ instead of CPF, "com sede em" instead of "residente
        // em", and no nationality. This call passes only the name output, so documento still holds
        // Ana's number afterwards.
        QCOMPARE(DocumentosVindara::qualificacao(3, OkExigido(), &nome),
            QStringLiteral("<b>Construtora &lt;Alfa&gt; &amp; Cia</b>, CNPJ 12.ABC.345/01DE-35, "
                           "com sede em Av. B &amp; C, 200 - Centro - Londrina/PR"));
        // The outputs are plain text while the returned qualification is HTML. Whoever puts nome
        // into a document has to escape it, or a name such as this one would be read as a tag.
        QCOMPARE(nome, QStringLiteral("Construtora <Alfa> & Cia"));
        // Sem a pessoa, nada muda nas saídas.
        nome = QStringLiteral("fica");
        QCOMPARE(DocumentosVindara::qualificacao(999, OkExigido(), &nome, &documento), QString());
        QCOMPARE(nome, QStringLiteral("fica"));
        // This is the number left by the first call, for person 1, which shows that the call for
        // person 999 did not clear it.
        QCOMPARE(documento, QStringLiteral("123.456.789-09"));
        // "pj" em minúsculas é pessoa física.
        QVERIFY(Apoio::sql("UPDATE pessoas SET tipo_pessoa = 'pj' WHERE id = 3"));
        QVERIFY(DocumentosVindara::qualificacao(3, OkExigido(), &nome)
                    .contains(QLatin1String(", CPF ")));
    }

    // Building the values of one context takes several reads, and each row takes away the table
    // behind one of them. Several rows per context are needed because an error in a later read
    // must also discard what the earlier ones found.
    void leituraQueFalha_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("tabela");
        // QTest compares the type of each streamed value with the type of its column, so ids must
        // be qint64. A bare 1 would be an int and stop the test, hence the casts below.
        const qint64 c = EscritorioDocumentos::idContrato;
        // The office fields go into the values of the other contexts too, so a person's document
        // fails when only the office table cannot be read.
        QTest::newRow("o escritório") << "pessoa" << qint64(1) << "meu_cadastro";
        QTest::newRow("contrato: ele") << "contrato" << c << "contratos";
        QTest::newRow("contrato: locatários e fiador") << "contrato" << c << "contrato_pessoas";
        QTest::newRow("contrato: locadores") << "contrato" << c << "imovel_proprietarios";
        QTest::newRow("contrato: as qualificações") << "contrato" << c << "pessoas";
        QTest::newRow("contrato: o imóvel") << "contrato" << c << "imoveis";
        QTest::newRow("contrato: o reajuste") << "contrato" << c << "contrato_reajustes";
        QTest::newRow("venda: ela") << "venda" << qint64(7) << "vendas";
        QTest::newRow("venda: vendedores") << "venda" << qint64(7) << "imovel_proprietarios";
        QTest::newRow("venda: comprador") << "venda" << qint64(7) << "pessoas";
        QTest::newRow("recibo: o lançamento") << "lancamento" << qint64(101) << "lancamentos";
        // Entry 101 belongs to a condominium quota, whose condominium is the payee, so finding the
        // payee requires reading cotas.
        QTest::newRow("recibo: o condomínio da cota") << "lancamento" << qint64(101) << "cotas";
        QTest::newRow("condomínio: ele") << "condominio" << qint64(1) << "grupos";
        QTest::newRow("condomínio: as unidades") << "condominio" << qint64(1) << "imoveis";
        QTest::newRow("pessoa: ela") << "pessoa" << qint64(1) << "pessoas";
        QTest::newRow("pessoa: os débitos") << "pessoa" << qint64(1) << "lancamentos";
        QTest::newRow("pessoa: o contrato") << "pessoa" << qint64(1) << "contrato_pessoas";
    }

    // Uma leitura que falha não vira um campo em branco, "nenhum valor em
    // aberto" ou uma parte a menos: não há valores e `ok` diz que não leu.
    void leituraQueFalha()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        QFETCH(QString, tabela);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        // Renaming the table makes the query itself fail. Deleting the rows would only give an
        // empty result, which is a valid answer and a different case. Both %1 markers are replaced
        // by the single arg() call.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // Starts as true so that the false checked below can only have been written by valores().
        bool ok = true;
        // The whole map has to be empty. A partly filled one would let a document be printed with
        // some fields silently blank.
        QCOMPARE(DocumentosVindara::valores(contexto, id, hoje, &ok), ModelosDocumento::Valores());
        QVERIFY(!ok);
    }

    // These contexts carry the address of a property; person 1 does so by being a tenant.
    void enderecoQueNaoLe_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::newRow("contrato") << "contrato" << EscritorioDocumentos::idContrato;
        QTest::newRow("venda") << "venda" << qint64(7);
        QTest::newRow("pessoa que aluga") << "pessoa" << qint64(1);
    }

    // O endereço do imóvel que não lê não vira um endereço em branco no documento.
    void enderecoQueNaoLe()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        // Renaming one column breaks only the statements that name it, while renaming grupos would
        // break all reads of that table and not single out the address.
        QVERIFY(Apoio::sql("ALTER TABLE grupos RENAME COLUMN complemento TO complemento_fora"));
        bool ok = true;
        QCOMPARE(DocumentosVindara::valores(contexto, id, hoje, &ok), ModelosDocumento::Valores());
        QVERIFY(!ok);
    }

    // O nome do imóvel que não se lê não vira um campo em branco no documento.
    // Ele vem com o nome do prédio, coluna que as outras leituras destes
    // contextos não pedem.
    void descricaoDoImovelQueNaoLe_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::newRow("contrato") << "contrato" << EscritorioDocumentos::idContrato;
        QTest::newRow("lançamento") << "lancamento" << qint64(102);
    }
    void descricaoDoImovelQueNaoLe()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        // Confirms first that the description is filled on intact data. Otherwise the failure
        // expected below could come from a context that never had this field.
        QVERIFY(!DocumentosVindara::valores(contexto, id, hoje, OkExigido())
                     .value(QStringLiteral("imovel_descricao"))
                     .isEmpty());
        QVERIFY(Apoio::sql("ALTER TABLE grupos RENAME COLUMN nome TO nome_fora"));
        bool ok = true;
        QCOMPARE(DocumentosVindara::valores(contexto, id, hoje, &ok), ModelosDocumento::Valores());
        QVERIFY(!ok);
    }

    void cabecalhoEQualificacaoQueNaoLeem()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        QVERIFY(Apoio::sql("ALTER TABLE meu_cadastro RENAME TO meu_cadastro_fora"));
        QVERIFY(Apoio::sql("ALTER TABLE pessoas RENAME TO pessoas_fora"));
        bool ok = true;
        QCOMPARE(DocumentosVindara::cabecalho(&ok), QStringList());
        QVERIFY(!ok);
        // The header call has just set ok to false, so it is set back to true. Without this the
        // next check would pass even if qualificacao() never touched it.
        ok = true;
        QString nome = QStringLiteral("fica");
        QCOMPARE(DocumentosVindara::qualificacao(1, &ok, &nome), QString());
        QVERIFY(!ok);
        // A failed read leaves the output as it was, the same as for a person who does not exist.
        // The returned text is empty in both cases too, so ok is what separates them.
        QCOMPARE(nome, QStringLiteral("fica"));
    }

    void valores_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("presente");
        QTest::addColumn<QString>("valor");
        // Builds one row for valores(). Here valor comes before presente so that presente can
        // default to true, but the values are streamed in column order, presente first. Passing
        // false means the key must be missing from the map, which differs from a key that is
        // present with blank text.
        auto linha = [](const char* nome, const char* contexto, qint64 id, const char* chave,
                         const QString& valor, bool presente = true) {
            QTest::newRow(nome) << QString::fromUtf8(contexto) << id << QString::fromUtf8(chave)
                                << presente << valor;
        };
        const qint64 c = EscritorioDocumentos::idContrato;
        // Escritório e datas, em todo contexto.
        linha("eu_documento", "pessoa", 1, "eu_documento", "12.345.678/0001-90");
        // The field has none of the punctuation that cabecalho() gives to the same kind of number.
        linha("eu_telefone", "venda", 7, "eu_telefone", "4933334444");
        linha("eu_endereco", "pessoa", 1, "eu_endereco",
            "Rua das Flores, 120, sala 3 - Centro - Concórdia/SC - CEP 89700-000");
        linha("data_hoje", "contrato", c, "data_hoje", "02/10/2026");
        // The city is the office's own and the day has no leading zero, unlike data_hoje. The
        // condominium context puts the condominium's city in this key instead.
        linha("cidade_data", "contrato", c, "cidade_data", "Concórdia, 2 de outubro de 2026");
        // Contrato.
        linha("donos 60/40", "contrato", c, "locador_nome", "Ana Souza e Bruno Lima");
        linha("locatários Ana e Bruno", "contrato", c, "locatario_nome", "Ana Souza e Bruno Lima");
        linha("locatários na ordem da inclusão", "contrato", 20000006, "locatario_nome",
            "Bruno Lima e Ana Souza");
        // Qualifications are joined with a semicolon because each one already contains commas;
        // names alone are joined with " e ".
        linha("qualificações dos locatários", "contrato", c, "locatario_qualificacao",
            ana + QStringLiteral("; ") + bruno);
        linha("fiadora", "contrato", c, "fiador_nome", "Carla Dias");
        // Sem fiador, os campos dele marcam a parte ausente (o bloco sai do documento).
        linha("sem fiador", "contrato", 20000006, "fiador_nome",
            QLatin1String(ModelosDocumento::ausente));
        linha("sem fiador, qualificação", "contrato", 20000006, "fiador_qualificacao",
            QLatin1String(ModelosDocumento::ausente));
        // An owner whose person record is gone still takes a place in the list with an empty name,
        // so the joining " e " stays at the end.
        linha("dono apagado", "contrato", 30, "locador_nome", "Ana Souza e ");
        linha("cidade do grupo", "contrato", c, "imovel_cidade", "Joinville/SC");
        linha("cidade sem UF", "contrato", 30, "imovel_cidade", "Itá");
        linha("matrícula", "contrato", c, "imovel_matricula", "M-55");
        linha("número 2-5", "contrato", c, "contrato_numero", "2-5");
        // In binary floating point 19.99 * 100 falls just below 1999, so a conversion to cents
        // that truncates would show 19,98. The next row checks the same amount in words, given as
        // 1999 cents.
        linha("19,99", "contrato", c, "contrato_valor", "19,99");
        linha("19,99 por extenso", "contrato", c, "contrato_valor_extenso",
            ModelosDocumento::valorPorExtenso(1999));
        linha("multa", "contrato", c, "contrato_multa", "10,00");
        linha("juros", "contrato", c, "contrato_juros", "1,00");
        linha("garantia", "contrato", c, "contrato_garantia", "Fiador: Carla Dias");
        linha("sem garantia", "contrato", 20000006, "contrato_garantia",
            "A locação é contratada sem garantia locatícia");
        linha("prazo", "contrato", c, "contrato_prazo_meses", "36");
        linha("início", "contrato", c, "contrato_inicio", "01/01/2024");
        linha("início vazio", "contrato", 20000006, "contrato_inicio", "");
        linha("último reajuste", "contrato", c, "reajuste_indice", "IPCA");
        linha("percentual do reajuste", "contrato", c, "reajuste_percentual", "7,30");
        // The three amounts agree: 18.63 raised by 7.30% is 18.63 * 1.073 = 19.98999, which rounds
        // to the current rent of 19,99.
        linha("aluguel antes", "contrato", c, "reajuste_valor_anterior", "18,63");
        linha("período", "contrato", c, "reajuste_periodo", "01/2025 a 12/2025");
        // Without any adjustment the key is missing, whereas the blank start date of this same
        // contract stays in the map as empty text.
        linha("nunca reajustado", "contrato", 20000006, "reajuste_data", "", false);
        // An unknown contract yields no party keys at all, while an unknown person, further down,
        // still has pessoa_nome with empty text.
        linha("contrato que não existe", "contrato", 999, "locador_nome", "", false);
        // Lançamento.
        linha("0,125 dá 13 centavos", "lancamento", 101, "pagamento_valor", "0,13");
        linha("pago em", "lancamento", 101, "pagamento_data", "09/03/2025");
        linha("forma", "lancamento", 101, "pagamento_forma", Cobranca::rotuloForma("pix"));
        linha("mês", "lancamento", 101, "lancamento_competencia", "03/2025");
        linha("recebedor da cota", "lancamento", 101, "recebedor_nome", "Residencial Ipê");
        linha("CNPJ do condomínio", "lancamento", 101, "recebedor_documento", "11.222.333/0001-81");
        linha("recebedor sem cota", "lancamento", 102, "recebedor_nome", "Imobiliária Sol & Lua");
        // When the quota cannot be found, the payee falls back to the office, as it does for an
        // entry that has no quota. This is an absent row and not a failed read, so the values are
        // still returned.
        linha("cota que não existe", "lancamento", 105, "recebedor_nome", "Imobiliária Sol & Lua");
        linha("pago sem data", "lancamento", 105, "pagamento_data", "");
        linha("sem pessoa", "lancamento", 105, "pessoa_nome", "");
        // The payment keys exist only for a paid entry. Entry 105, paid without a date, keeps
        // pagamento_data with blank text.
        linha("em aberto não tem pagamento", "lancamento", 102, "pagamento_valor", "", false);
        linha("19,99 em aberto", "lancamento", 102, "lancamento_valor", "19,99");
        // Pessoa.
        linha("débitos", "pessoa", 1, "pessoa_debitos_total", "1.019,99");
        // O valor esperado leva o nome do item "aluguel", lido do banco no teste.
        linha("lista escapada", "pessoa", 1, "pessoa_debitos_lista", QString());
        linha("aluga", "pessoa", 1, "pessoa_contrato_inicio", "01/01/2024");
        // A reference month that cannot be shown as month/year is printed as stored, and escaped,
        // since the list is HTML.
        linha("mês que não é mês, escapado", "pessoa", 3, "pessoa_debitos_lista",
            "• Vistoria extra (&lt;x&gt;), vencimento 10/06/2025: R$\u00a05,00");
        linha("PJ", "pessoa", 3, "pessoa_qualificacao",
            "<b>Construtora &lt;Alfa&gt; &amp; Cia</b>, CNPJ 12.ABC.345/01DE-35, com sede em Av. "
            "B &amp; C, 200 - Centro - Londrina/PR");
        linha("sem débitos", "pessoa", 5, "pessoa_debitos_lista", "nenhum valor em aberto");
        linha("total zero", "pessoa", 5, "pessoa_debitos_total", "0,00");
        linha("não aluga", "pessoa", 5, "pessoa_imovel_endereco", "", false);
        linha("pessoa que não existe", "pessoa", 999, "pessoa_nome", "");
        // The context name is accepted in any letter case here, unlike the stored person type,
        // where "pj" is not taken as "PJ".
        linha("Pessoa maiúscula", "Pessoa", 5, "pessoa_nome", "Diego Alves");
        // Condomínio.
        linha("síndico", "condominio", 1, "sindico_nome", "Diego Alves");
        linha("unidades ativas", "condominio", 1, "condominio_unidades", "1");
        linha("endereço do condomínio", "condominio", 1, "condominio_endereco",
            "Rua do Ipê, 45 - Glória - Joinville/SC - CEP 89200-000");
        linha("cidade do condomínio", "condominio", 1, "cidade_data",
            "Joinville, 2 de outubro de 2026");
        // Venda.
        linha("valor da venda", "venda", 7, "venda_valor", "350.000,00");
        linha("comissão 6%", "venda", 7, "venda_comissao_pct", "6,00");
        // 6% of 350.000,00 is 21.000,00, matching the price and the percentage of the two rows
        // above.
        linha("valor da comissão", "venda", 7, "venda_comissao_valor", "21.000,00");
        linha("comissão de 2,5% arredonda", "venda", 8, "venda_comissao_valor", "25,00");
        linha("quem paga", "venda", 7, "venda_comissao_pagador", "vendedor(a)");
        linha("o comprador paga", "venda", 8, "venda_comissao_pagador", "comprador(a)");
        linha("vendedores", "venda", 7, "vendedor_nome", "Ana Souza e Bruno Lima");
        linha("comprador", "venda", 7, "comprador_nome", "Carla Dias");
        // A sale without a broker has no broker key, while a sale without a buyer, below, keeps
        // comprador_nome with blank text.
        linha("sem corretor", "venda", 7, "corretor_nome", "", false);
        linha("corretor", "venda", 8, "corretor_nome", "Diego Alves");
        linha("sem comprador", "venda", 20000005, "comprador_nome", "");
        // The id 20000005 is printed as 2-5: the leading 2, then the 5 without the zeros between
        // them.
        linha("número da venda como impresso", "venda", 20000005, "venda_numero", "2-5");
        linha("forma da venda", "venda", 7, "venda_forma_pagamento",
            Vendas::rotuloFormaPagamento("avista"));
    }

    void valores()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        QFETCH(QString, chave);
        QFETCH(bool, presente);
        QFETCH(QString, valor);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        const ModelosDocumento::Valores v
            = DocumentosVindara::valores(contexto, id, hoje, OkExigido());
        // Presence is checked on its own because value() returns an empty string for a missing
        // key, which the last comparison could not tell from a blank field.
        QCOMPARE(v.contains(chave), presente);
        if (QByteArray(QTest::currentDataTag()) == "lista escapada")
            valor = QStringLiteral("• Aluguel &lt;abril&gt; &amp; taxa (04/2025), vencimento "
                                   "10/04/2025: R$\u00a019,99<br>• %1 (05/2025), vencimento "
                                   "10/05/2025: R$\u00a01.000,00")
                        .arg(ItensCobranca::nome(QStringLiteral("aluguel")).toHtmlEscaped());
        QCOMPARE(v.value(chave), valor);
    }

    void contratoSemFiadorNemGarantia_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("comFiador");
        QTest::newRow("com fiador") << EscritorioDocumentos::idContrato << true;
        QTest::newRow("sem fiador nem garantia") << qint64(20000006) << false;
    }

    // Follows the whole path from database to printed text: the values of the contract fill the
    // standard model, and the result is read back as plain text. The row with a guarantor keeps
    // the check for FIADOR(A) from passing merely because the model never mentions one.
    void contratoSemFiadorNemGarantia()
    {
        QFETCH(qint64, id);
        QFETCH(bool, comFiador);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        DocumentosVindara::configurar();
        QString modelo;
        // The model is looked up by its title. If the title changes, modelo stays empty and the
        // check after the loop stops the test, instead of letting the "does not contain" checks
        // succeed on an empty text.
        for (const DocumentosVindara::ModeloPadrao& m : DocumentosVindara::modelosVersao1())
            if (m.nome == QStringLiteral("Contrato de locação residencial"))
                modelo = m.html;
        QVERIFY(!modelo.isEmpty());
        QTextDocument doc;
        doc.setHtml(ModelosDocumento::preencher(
            modelo, DocumentosVindara::valores(QStringLiteral("contrato"), id, hoje, OkExigido())));
        // Comparing plain text keeps tags inside a sentence from splitting the phrases searched
        // for below.
        const QString texto = doc.toPlainText();
        // Quem não está no contrato não tem linha nem assinatura, e nada fica a preencher.
        QCOMPARE(texto.contains(QLatin1String("FIADOR(A)")), comFiador);
        QVERIFY2(!texto.contains(QLatin1String("DA GARANTIA. [preencher]")), qPrintable(texto));
        QVERIFY(!texto.contains(QChar(0x1)));
        QVERIFY(texto.contains(QStringLiteral("LOCATÁRIO(A)")));
        QVERIFY(texto.contains(QLatin1String("Testemunha")));
        // Nationality is written as "de nacionalidade brasileira", as in the expected texts at the
        // top, so the bare adjective between commas must not appear.
        QVERIFY(!texto.contains(QLatin1String(", brasileira,")));
        if (!comFiador)
            QVERIFY(texto.contains(
                QStringLiteral("DA GARANTIA. A locação é contratada sem garantia locatícia.")));
    }

    // The steps share one database and depend on their order: first no office record, then one
    // with only a name and phones, and finally a condominium without a city that falls back to
    // that office, which has none either.
    void semCadastroDoEscritorio()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        QVERIFY(Apoio::sql("DELETE FROM meu_cadastro"));
        const auto v
            = DocumentosVindara::valores(QStringLiteral("lancamento"), 102, hoje, OkExigido());
        QVERIFY(!v.contains(QStringLiteral("eu_nome")));
        // With no office city, the comma that would follow it goes away too.
        QCOMPARE(v.value(QStringLiteral("cidade_data")), QStringLiteral("2 de outubro de 2026"));
        // Entry 102 is paid to the office, so without an office record the key remains but its
        // name is blank, unlike eu_nome, which is missing.
        QVERIFY(v.contains(QStringLiteral("recebedor_nome")));
        QCOMPARE(v.value(QStringLiteral("recebedor_nome")), QString());
        // Telefone em branco: vale o celular.
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id, nome, telefone, celular) VALUES (1, "
                           "'Sol', '   ', '49 98888-7777')"));
        // A phone made only of spaces counts as blank, so the mobile number takes its place.
        QCOMPARE(DocumentosVindara::valores(QStringLiteral("pessoa"), 1, hoje, OkExigido())
                     .value(QStringLiteral("eu_telefone")),
            QStringLiteral("49 98888-7777"));
        // Condomínio sem cidade fica com a do escritório (vazia aqui).
        QVERIFY(Apoio::sql("UPDATE grupos SET cidade = ' ' WHERE id = 1"));
        QCOMPARE(DocumentosVindara::valores(QStringLiteral("condominio"), 1, hoje, OkExigido())
                     .value(QStringLiteral("cidade_data")),
            QStringLiteral("2 de outubro de 2026"));
    }

    // Person 1 already rents under a contract that started on 01/01/2024, the date expected by the
    // "aluga" row. After a second active contract is added, the values must come from the one with
    // the later start, 01/06/2025.
    void inquilinoDeDoisContratos()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        QVERIFY(Apoio::sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, "
                           "situacao) VALUES (40, 3, '2025-06-01', 900, 'ativo')"));
        QVERIFY(Apoio::sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                           "(40, 1, 'locatario')"));
        QCOMPARE(DocumentosVindara::valores(QStringLiteral("pessoa"), 1, hoje, OkExigido())
                     .value(QStringLiteral("pessoa_contrato_inicio")),
            QStringLiteral("01/06/2025"));
    }
};

// Creates the application object before any test runs; QTextDocument needs a GUI one for its
// fonts. The .moc include that follows is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TesteValores)
#include "tst_documentos_valores.moc"
