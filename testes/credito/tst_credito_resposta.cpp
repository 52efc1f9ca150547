/*
 * Checks, without any network, how lerResultado turns an HTTP status and a JSON body into a
 * Resultado, and how relatorioHtml turns a Resultado plus a Consulta into the HTML report. The
 * helpers at the top build small JSON replies, the _data slots arrange them in rows, and the
 * matching test slots parse each row and compare whole texts, so a change of wording in the tested
 * code must be repeated here. The converters for money, detail lines, documents and labels are
 * called directly. No state is kept between slots, so they do not depend on their order.
 */
#include "ConsultaCredito.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace ConsultaCredito;

namespace {

// Goes with status 0, whatever the body holds: the rows below give it both with an empty body and
// with one that carries a password message.
const QString kSemConexao
    = QStringLiteral("Sem conexão com o SPC. Confira a internet e tente de novo.");

// The text for a refusal that comes without a message of its own, as in the 403 row with an empty
// body. When a message is there, respondeu builds the text instead.
QString recusado(int status)
{
    return QStringLiteral(
        "O SPC recusou o acesso (código %1): o código do operador ou a senha de WebService não "
        "conferem, ou o operador não tem acesso por WebService. A senha de WebService é "
        "diferente da senha do site; peça à CDL, se ainda não tem.")
        .arg(status);
}

const QString kSenha = QStringLiteral(
    "O código do operador ou a senha de WebService não conferem. Lembre: a senha de WebService é "
    "diferente da senha do site do SPC (peça à CDL, se ainda não tem).");
// Has priority over kSenha: a message that speaks of both a block and a wrong password must give
// this text, because trying again would not help a blocked operator.
const QString kBloqueado = QStringLiteral(
    "O operador está BLOQUEADO no SPC. Em geral é por tentativas com a senha errada (por exemplo, "
    "a senha do site no lugar da senha de WebService). Peça à CDL para desbloquear o operador e, "
    "se ainda não tem, para criar a senha de WebService. Não tente de novo antes disso.");

// Joins the pieces with + and not with arg(), so a percent sign inside the quoted message stays as
// it was written.
QString respondeu(const QString& explicacao, const QString& mensagem)
{
    return explicacao + QStringLiteral("\n\n(O SPC respondeu: \"") + mensagem
        + QStringLiteral("\")");
}

// QJsonObject keeps its keys sorted, so the bytes come out in key order and not in the order in
// which a test inserted them.
QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The smallest object that lerResultado must accept as a result: a protocolo and a consumidor, the
// latter empty. Tests start from it and add or replace a key, so a failure points to that key.
QJsonObject resultadoMinimo()
{
    return {{QStringLiteral("protocolo"),
                QJsonObject{{QStringLiteral("protocoloFormatado"), QStringLiteral("P-1")}}},
        {QStringLiteral("consumidor"), QJsonObject()}};
}

// Works on a fresh minimal result, so sections from different rows never mix.
QJsonObject comSecao(const QString& chave, const QJsonObject& secao)
{
    QJsonObject r = resultadoMinimo();
    r.insert(chave, secao);
    return r;
}

// The names are numbered from 0, so the last of n records is "LOJA n-1": detalhes(30) ends in
// "LOJA 29". The section tests use this to tell which record closed the list.
QJsonArray detalhes(int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{QStringLiteral("nomeAssociado"), QStringLiteral("LOJA %1").arg(i)}});
    return a;
}

} // namespace

class TesteCreditoResposta : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each slot with the one of the same name plus _data and runs it once for each
    // row. Renaming one of the two without the other breaks the pair.
    void erros_data();
    void erros();
    void resultadoEmQualquerFundura_data();
    void resultadoEmQualquerFundura();
    void protocolo_data();
    void protocolo();
    void consumidor();
    void secoes_data();
    void secoes();
    void linhasDeDetalhe_data();
    void linhasDeDetalhe();
    void camposPequenos();
    void centavos_data();
    void centavos();
    void numerosForaDaFaixa_data();
    void numerosForaDaFaixa();
    void relatorio();
    void relatorioSemSecoesNemProtocolo();
};

void TesteCreditoResposta::erros_data()
{
    // Each row must stream its values in this column order and with exactly these types, which is
    // why an empty body is written as QByteArray().
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("erro");

    const QByteArray senhaInvalida
        = json({{QStringLiteral("mensagem"), QStringLiteral("Usuário ou senha inválida")}});
    // A 200 is not enough for success: with a message and no result in the body, the message
    // itself becomes the error.
    QTest::newRow("200 só mensagem")
        << 200 << json({{QStringLiteral("mensagem"), QStringLiteral("Documento em análise")}})
        << QStringLiteral("O SPC respondeu: Documento em análise (código 200).");
    QTest::newRow("401 senha inválida")
        << 401 << senhaInvalida << respondeu(kSenha, QStringLiteral("Usuário ou senha inválida"));
    // The same body as the row above, now with status 0. The status must win, or a lost connection
    // would be reported as a wrong password.
    QTest::newRow("0 com a mesma mensagem") << 0 << senhaInvalida << kSemConexao;
    QTest::newRow("0 sem corpo") << 0 << QByteArray() << kSemConexao;
    QTest::newRow("403 sem mensagem") << 403 << QByteArray() << recusado(403);
    // The body is not JSON, so the status alone picks the text. The rows for 499, 500 and 502 mark
    // the border: from 500 on the service has a problem, while 499 and 404 are only an unexpected
    // answer.
    QTest::newRow("502 html") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                              << QStringLiteral("O SPC está fora do ar ou com problema (código "
                                                "502). Tente de novo em alguns minutos.");
    QTest::newRow("404 html") << 404 << QByteArray("<html>Not Found</html>")
                              << QStringLiteral("O SPC não respondeu como esperado (código 404).");
    QTest::newRow("500") << 500 << QByteArray()
                         << QStringLiteral("O SPC está fora do ar ou com problema (código 500). "
                                           "Tente de novo em alguns minutos.");
    QTest::newRow("499") << 499 << QByteArray()
                         << QStringLiteral("O SPC não respondeu como esperado (código 499).");
    // Valid JSON that holds neither a result nor a message falls through to the general text, even
    // with status 200.
    QTest::newRow("200 sem resultado")
        << 200 << QByteArray("{\"ok\":true}")
        << QStringLiteral("O SPC não respondeu como esperado (código 200).");
    // Covers three things at once: the message sits one level down, under the key "message", and
    // names both a block and an invalid password, here without accents. The block must be the one
    // chosen.
    QTest::newRow("bloqueado com senha inválida, fundo")
        << 400
        << json({{QStringLiteral("erro"),
               QJsonObject{{QStringLiteral("message"),
                   QStringLiteral("Operador BLOQUEADO: senha invalida")}}}})
        << respondeu(kBloqueado, QStringLiteral("Operador BLOQUEADO: senha invalida"));
    // The message is searched for inside arrays too, and the spaces around it are trimmed before
    // it is quoted. The product number in it does not matter to the explanation chosen.
    QTest::newRow("faultstring numa lista")
        << 400
        << json({{QStringLiteral("detalhes"),
               QJsonArray{QJsonObject{{QStringLiteral("faultstring"),
                   QStringLiteral(" Operador nao possui acesso ao produto 999 ")}}}}})
        << respondeu(QStringLiteral("Este operador não tem acesso ao produto configurado. Confira "
                                    "o código do produto com a CDL (Configurações → Consulta de "
                                    "crédito)."),
               QStringLiteral("Operador nao possui acesso ao produto 999"));
    // The word "senha" alone must not lead to the wrong-password text. Without "inválida" the
    // search goes on, and "sem dispositivo" leads to the missing WebService access.
    QTest::newRow("senha sem inválida segue")
        << 403 << json({{QStringLiteral("message"), QStringLiteral("senha sem dispositivo")}})
        << respondeu(QStringLiteral("Este operador não tem acesso pelo "
                                    "WebService. Peça à CDL para "
                                    "liberar o acesso por WebService."),
               QStringLiteral("senha sem dispositivo"));
    // The message brings its own place marker. If the text were filled by chained arg() calls, the
    // second call would also replace this %2 and give "x 200 y"; it must come out untouched.
    QTest::newRow("mensagem com %2")
        << 200 << json({{QStringLiteral("mensagem"), QStringLiteral("x %2 y")}})
        << QStringLiteral("O SPC respondeu: x %2 y (código 200).");
}

void TesteCreditoResposta::erros()
{
    QFETCH(int, status);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, erro);
    const Resultado r = lerResultado(status, corpo);
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, erro);
    // An error must not bring sections along, so that nobody shows a partial result next to the
    // error text.
    QVERIFY(r.secoes.isEmpty());
}

void TesteCreditoResposta::resultadoEmQualquerFundura_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::newRow("topo") << json(resultadoMinimo());
    QTest::newRow("resultado") << json({{QStringLiteral("resultado"), resultadoMinimo()}});
    // The result lies three objects down, at b, c, d, and the plain number in "a" comes first in
    // key order, so the search must step over values that are not objects.
    QTest::newRow("fundo") << json({{QStringLiteral("a"), 1},
        {QStringLiteral("b"),
            QJsonObject{
                {QStringLiteral("c"), QJsonObject{{QStringLiteral("d"), resultadoMinimo()}}}}}});
}

void TesteCreditoResposta::resultadoEmQualquerFundura()
{
    QFETCH(QByteArray, corpo);
    const Resultado r = lerResultado(200, corpo);
    QVERIFY(r.ok);
    QVERIFY(r.erro.isEmpty());
    QCOMPARE(r.protocolo, QStringLiteral("P-1"));
    // O mesmo corpo com outro status é um erro.
    QVERIFY(!lerResultado(201, corpo).ok);
}

void TesteCreditoResposta::protocolo_data()
{
    QTest::addColumn<QJsonObject>("protocolo");
    QTest::addColumn<QString>("esperado");
    // The formatted text wins when both forms are there; the number 1 must not show up in the
    // answer.
    QTest::newRow("formatado") << QJsonObject{{QStringLiteral("protocoloFormatado"),
                                                  QStringLiteral("12.34-5")},
        {QStringLiteral("numero"), 1}}
                               << QStringLiteral("12.34-5");
    QTest::newRow("número e dígito")
        << QJsonObject{{QStringLiteral("numero"), 123456}, {QStringLiteral("digito"), 7}}
        << QStringLiteral("123456-7");
    // The fraction is cut and not rounded, so 123456.9 gives 123456 and not 123457. The missing
    // digit counts as 0.
    QTest::newRow("número cortado")
        << QJsonObject{{QStringLiteral("numero"), 123456.9}} << QStringLiteral("123456-0");
    // With neither form present the protocol stays empty instead of becoming "0-0", so the report
    // can leave its line out.
    QTest::newRow("sem protocolo") << QJsonObject() << QString();
}

void TesteCreditoResposta::protocolo()
{
    QFETCH(QJsonObject, protocolo);
    QFETCH(QString, esperado);
    QJsonObject r = resultadoMinimo();
    // insert() replaces the value of a key that is already there, so the "P-1" of the minimal
    // result is gone.
    r.insert(QStringLiteral("protocolo"), protocolo);
    QCOMPARE(lerResultado(200, json(r)).protocolo, esperado);
}

// One company reply that exercises the fallbacks together: the empty razaoSocial gives way to
// nomeComercial, the CNPJ arrives as a number, and the list of bases mixes strings, an empty
// string and an object with a name.
void TesteCreditoResposta::consumidor()
{
    QJsonObject r = resultadoMinimo();
    r.insert(QStringLiteral("restricao"), true);
    // JSON numbers are doubles, and milliseconds of this size fit in one without loss, so the date
    // can be compared for equality below.
    r.insert(QStringLiteral("data"), 1709658420000.0); // 2024-03-05 17:07 UTC
    r.insert(QStringLiteral("consumidor"),
        QJsonObject{{QStringLiteral("consumidorPessoaJuridica"),
            QJsonObject{{QStringLiteral("razaoSocial"), QString()},
                {QStringLiteral("nomeComercial"), QStringLiteral("PADARIA")},
                {QStringLiteral("cnpj"), QJsonObject{{QStringLiteral("numero"), 11222333000181.0}}},
                {QStringLiteral("situacaoCnpj"),
                    QJsonObject{
                        {QStringLiteral("descricaoSituacao"), QStringLiteral("ATIVA")}}}}}});
    r.insert(QStringLiteral("baseInoperante"),
        QJsonArray{QStringLiteral("CCF"), QString(),
            QJsonObject{{QStringLiteral("nome"), QStringLiteral("SERASA")}}});
    r.insert(QStringLiteral("mensagemBaseExterna"), QJsonArray{QStringLiteral(" Base X ")});
    r.insert(QStringLiteral("restricao "), false); // outra chave: não pesa
    const Resultado res = lerResultado(200, json(r));
    QVERIFY(res.ok);
    QVERIFY(res.restricao);
    QCOMPARE(res.nome, QStringLiteral("PADARIA"));
    // The 14 digits are below 2^53, so the double holds them exactly. They must be written out in
    // full, without an exponent.
    QCOMPARE(res.documento, QStringLiteral("11222333000181"));
    QCOMPARE(res.situacao, QStringLiteral("ATIVA"));
    // The empty entry is dropped, the object gives its nome, and the trimmed mensagemBaseExterna
    // comes after the entries of baseInoperante.
    QCOMPARE(res.basesInoperantes,
        QStringList({QStringLiteral("CCF"), QStringLiteral("SERASA"), QStringLiteral("Base X")}));
    QCOMPARE(res.data, QDateTime::fromMSecsSinceEpoch(1709658420000LL).toLocalTime());

    // Restrição que não é booleano vale não.
    r.insert(QStringLiteral("restricao"), 1);
    QVERIFY(!lerResultado(200, json(r)).restricao);
}

void TesteCreditoResposta::secoes_data()
{
    QTest::addColumn<QJsonObject>("secao");
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("ultima");
    // Only 30 records are listed. With 45, the list holds those 30 plus one closing line for the
    // other 15, which makes 31, while the quantity stays at 45.
    QTest::newRow("45") << QJsonObject{{QStringLiteral("detalheSpc"), detalhes(45)}} << 45 << 31
                        << QStringLiteral("... e mais 15 (o total está no resumo do quadro)");
    // The limit itself: exactly 30 records fit, so no closing line is added and the last line is
    // still a record.
    QTest::newRow("30") << QJsonObject{{QStringLiteral("detalheSpc"), detalhes(30)}} << 30 << 30
                        << QStringLiteral("LOJA 29");
    // A summary of 0 next to three records would hide them, so the records are counted instead.
    QTest::newRow("3 com 0 no resumo") << QJsonObject{
        {QStringLiteral("resumo"), QJsonObject{{QStringLiteral("quantidadeTotal"), 0}}},
        {QStringLiteral("detalheSpc"),
            detalhes(3)}} << 3 << 3 << QStringLiteral("LOJA 2");
    // A summary above zero is taken over the number of records sent: 9 is kept although a single
    // line can be shown.
    QTest::newRow("resumo manda") << QJsonObject{{QStringLiteral("resumo"),
                                                     QJsonObject{
                                                         {QStringLiteral("quantidadeTotal"), 9}}},
        {QStringLiteral("detalheSpc"), detalhes(1)}}
                                  << 9 << 1 << QStringLiteral("LOJA 0");
    // A section that is present but empty still appears, with quantity 0. The test slot requires
    // one section in this row as well.
    QTest::newRow("vazia") << QJsonObject() << 0 << 0 << QString();
    // When several detalhe keys hold lists, the last one in key order is used, not the sum: 2 and
    // not 7. detalheC comes later still but is not a list, so it does not count.
    QTest::newRow("último detalhe em ordem")
        << QJsonObject{{QStringLiteral("detalheA"), detalhes(5)},
               {QStringLiteral("detalheB"), detalhes(2)},
               {QStringLiteral("detalheC"), QStringLiteral("não é lista")}}
        << 2 << 2 << QStringLiteral("LOJA 1");
    // Records without a usable field count towards the quantity but add no blank lines, so 2
    // records go with 0 lines.
    QTest::newRow("registros vazios")
        << QJsonObject{{QStringLiteral("detalheSpc"), QJsonArray{QJsonObject(), QJsonObject()}}}
        << 2 << 0 << QString();
}

void TesteCreditoResposta::secoes()
{
    QFETCH(QJsonObject, secao);
    QFETCH(int, quantidade);
    QFETCH(int, linhas);
    QFETCH(QString, ultima);
    const Resultado r = lerResultado(200, json(comSecao(QStringLiteral("spc"), secao)));
    QCOMPARE(r.secoes.size(), 1);
    // The reference points into r, so r must live until the end of the checks.
    const Secao& s = r.secoes.first();
    QCOMPARE(s.titulo, QStringLiteral("Registros no SPC (dívidas em atraso)"));
    QVERIFY(s.destaque);
    QCOMPARE(s.quantidade, quantidade);
    QCOMPARE(s.linhas.size(), linhas);
    // last() may not be called on an empty list, hence the guard; rows with 0 lines leave "ultima"
    // empty.
    if (linhas > 0)
        QCOMPARE(s.linhas.last(), ultima);
}

void TesteCreditoResposta::linhasDeDetalhe_data()
{
    QTest::addColumn<QJsonObject>("detalhe");
    QTest::addColumn<QString>("linha");
    // The parts follow a fixed order, date, value, name, and a name found under two keys is
    // written once. The date keeps the day written in the text, 10/05/2023.
    QTest::newRow("data ISO e nome repetido uma vez") << QJsonObject{
        {QStringLiteral("dataInclusao"), QStringLiteral("2023-05-10T08:30:00.000-03:00")},
        {QStringLiteral("nomeAssociado"), QStringLiteral("BANCO X")},
        {QStringLiteral("requerenteCredor"), QStringLiteral("BANCO X")},
        {QStringLiteral("valor"),
            1234.5}} << QStringLiteral("incluído em 10/05/2023 · R$ 1.234,50 · BANCO X");
    // The moment is built from local noon, so the day printed is 05/03/2024 in whatever time zone
    // the test runs.
    QTest::newRow("data em ms") << QJsonObject{{QStringLiteral("dataVencimento"),
        double(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch())}}
                                << QStringLiteral("venceu em 05/03/2024");
    // A date text that cannot be parsed is shown as it came, so the information is not lost.
    QTest::newRow("data que não é ISO")
        << QJsonObject{{QStringLiteral("dataOcorrencia"), QStringLiteral("ontem")}}
        << QStringLiteral("em ontem");
    // Here quantidade means cheques and the nested city and registry objects are flattened into
    // short texts. The valor of 0 adds no part to the line.
    QTest::newRow("cheques, cidade, cartório e contrato")
        << QJsonObject{{QStringLiteral("quantidade"), 3}, {QStringLiteral("alinea"), 12},
               {QStringLiteral("cidadeAssociado"),
                   QJsonObject{{QStringLiteral("nome"), QStringLiteral("JOINVILLE")},
                       {QStringLiteral("estado"),
                           QJsonObject{{QStringLiteral("siglaUf"), QStringLiteral("SC")}}}}},
               {QStringLiteral("cartorio"),
                   QJsonObject{{QStringLiteral("nome"), QStringLiteral("1º OFÍCIO")},
                       {QStringLiteral("cidade"),
                           QJsonObject{{QStringLiteral("nome"), QStringLiteral("ITAJAÍ")}}}}},
               {QStringLiteral("contrato"), 778899}, {QStringLiteral("valor"), 0}}
        << QStringLiteral("3 cheque(s) · alínea: 12 · JOINVILLE/SC · cartório 1º OFÍCIO (ITAJAÍ) · "
                          "contrato 778899");
    // A negative value is announced as unreadable, while a value of 0 is simply left out, as the
    // next row shows.
    QTest::newRow("valor negativo")
        << QJsonObject{{QStringLiteral("valor"), -5}} << QStringLiteral("valor ilegível");
    QTest::newRow("vazio") << QJsonObject{{QStringLiteral("valor"), 0}} << QString();
}

void TesteCreditoResposta::linhasDeDetalhe()
{
    QFETCH(QJsonObject, detalhe);
    QFETCH(QString, linha);
    QCOMPARE(linhaDetalhe(detalhe), linha);
}

void TesteCreditoResposta::camposPequenos()
{
    QCOMPARE(formatarDocumento(QStringLiteral("52998224725")), QStringLiteral("529.982.247-25"));
    QCOMPARE(
        formatarDocumento(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    // Twelve digits are neither a CPF (11) nor a CNPJ (14), so the text comes back without
    // punctuation.
    QCOMPARE(formatarDocumento(QStringLiteral("123456789012")), QStringLiteral("123456789012"));
    QCOMPARE(
        rotuloAutorizacao(QStringLiteral("whatsapp")), QStringLiteral("Autorizou por WhatsApp"));
    // An unknown code is returned as it is, so a stored value without a label can still be read in
    // the report.
    QCOMPARE(rotuloAutorizacao(QStringLiteral("carta")), QStringLiteral("carta"));
    QCOMPARE(formasAutorizacao().size(), 5);
    QCOMPARE(rotuloAmbiente(QStringLiteral("producao")),
        QStringLiteral("Produção (consultas de verdade, cobradas pela CDL)"));
    // The comparison is case sensitive: only the exact "producao" gets the production label, and
    // this spelling falls to the training one.
    QCOMPARE(rotuloAmbiente(QStringLiteral("Producao")),
        QStringLiteral("Treinamento (teste: dados de mentira, sem custo)"));
    // The number of days goes into the section title. Consultations by others are not a debt, so
    // this section is not highlighted.
    QJsonObject dias = comSecao(QStringLiteral("consultaRealizada"),
        QJsonObject{{QStringLiteral("quantidadeDiasConsultados"), 90}});
    const Resultado r = lerResultado(200, json(dias));
    QCOMPARE(r.secoes.first().titulo,
        QStringLiteral("Consultas feitas por outras empresas (últimos 90 dias)"));
    QVERIFY(!r.secoes.first().destaque);
}

// Fills the Resultado by hand instead of parsing JSON, so a failure here comes from the report and
// not from the reader.
void TesteCreditoResposta::relatorio()
{
    Resultado r;
    r.ok = true;
    r.restricao = true;
    // The characters <, & and > here, in a base name, in a detail line and in the shop name check
    // that the report writes them as text and not as markup.
    r.nome = QStringLiteral("ANA <& CIA>");
    r.situacao = QStringLiteral("REGULAR");
    r.basesInoperantes = {QStringLiteral("CCF"), QStringLiteral("A&B")};
    // The values follow the field order of Secao: title, quantity, total in cents, highlight,
    // lines. So 123450 stands for R$ 1.234,50. Sections with zero, with no lines and without
    // highlight are all present.
    r.secoes = {{QStringLiteral("Registros no SPC (dívidas em atraso)"), 2, 123450, true,
                    {QStringLiteral("LOJA <1>"), QStringLiteral("LOJA 2")}},
        {QStringLiteral("Protestos em cartório"), 1, 0, true, {}},
        {QStringLiteral("Consultas feitas por outras empresas"), 1, 0, false,
            {QStringLiteral("X")}},
        {QStringLiteral("Ações judiciais"), 0, 0, true, {}},
        {QStringLiteral("Cheques sem fundo (CCF do Banco Central)"), 0, 0, true, {}},
        {QStringLiteral("Cheques sustados"), 0, 0, true, {}}};
    Consulta c;
    c.tipo = QStringLiteral("F");
    c.documento = QStringLiteral("52998224725");
    c.ambiente = QStringLiteral("treinamento");
    c.protocolo = QStringLiteral("GUARDADO-1");
    c.consultado_em = QStringLiteral("2024-03-05 14:07:00");
    c.usuario = QStringLiteral("Bia \"B\"");
    c.produto = QStringLiteral("325");
    c.autorizacao_data = QStringLiteral("2024-03-04");
    c.autorizacao_forma = QStringLiteral("presencial");
    // VINDARA_DADOS_TESTE must be a string literal set by the build, since the compiler joins it
    // to the file name.
    QFile referencia(QStringLiteral(VINDARA_DADOS_TESTE "/relatorio_teste.html"));
    QVERIFY(referencia.open(QIODevice::ReadOnly));
    // Only the reference is trimmed, so a line break at the end of the file does not matter, but
    // the generated report may not have blank space at its ends. A wanted change in the report
    // needs a new reference file.
    QCOMPARE(relatorioHtml(r, c, QStringLiteral("Ana & Filhos")),
        QString::fromUtf8(referencia.readAll()).trimmed());

    // A produção não tem a faixa de teste; o selo segue só a restrição.
    c.ambiente = QStringLiteral("producao");
    r.restricao = false;
    const QString producao = relatorioHtml(r, c, QStringLiteral("Ana"));
    QVERIFY(!producao.contains(QStringLiteral("CONSULTA DE TESTE")));
    QVERIFY(producao.contains(QStringLiteral("background:#227231;color:white")));
    QVERIFY(producao.contains(QStringLiteral("SEM RESTRIÇÕES")));
}

// The report must leave out what it does not have: no protocol line, no consultation time when the
// stored text is not a date, and no "Nada consta" when there are no sections to say it of.
void TesteCreditoResposta::relatorioSemSecoesNemProtocolo()
{
    Resultado r;
    r.ok = true;
    Consulta c;
    c.tipo = QStringLiteral("J");
    c.ambiente = QStringLiteral("producao");
    c.consultado_em = QStringLiteral("não é data");
    c.autorizacao_data = QStringLiteral("2024-01-02");
    c.autorizacao_forma = QStringLiteral("carta");
    const QString h = relatorioHtml(r, c, QStringLiteral("X"));
    QVERIFY(!h.contains(QStringLiteral("Protocolo do SPC:")));
    QVERIFY(!h.contains(QStringLiteral("Consultado em:")));
    QVERIFY(!h.contains(QStringLiteral("Nada consta")));
    // The document was left empty, so nothing follows the label; the tipo "J" is what selects
    // CNPJ.
    QVERIFY(h.contains(QStringLiteral(" · CNPJ </p>")));
    QVERIFY(h.contains(QStringLiteral("<td>02/01/2024 — carta</td>")));
}

void TesteCreditoResposta::centavos_data()
{
    QTest::addColumn<QJsonValue>("valor");
    QTest::addColumn<bool>("lido");
    QTest::addColumn<qint64>("centavos");
    // The casts to qint64 matter: a row value must have the exact type of its column, and a plain
    // int would not match.
    QTest::newRow("reais e centavos") << QJsonValue(1234.5) << true << qint64(123450);
    // The sum is 0.30000000000000004 as a double, and must still give 30 cents.
    QTest::newRow("arredonda o double") << QJsonValue(0.1 + 0.2) << true << qint64(30);
    // O double fica logo abaixo do meio centavo: a conta × 100 daria um a menos.
    QTest::newRow("0,285") << QJsonValue(0.285) << true << qint64(29);
    // 1.005 × 100 gives 100.49999999999999, which would round to 100; the decimal value the sender
    // wrote asks for 101.
    QTest::newRow("1,005") << QJsonValue(1.005) << true << qint64(101);
    QTest::newRow("zero") << QJsonValue(0) << true << qint64(0);
    // This is 2^53 cents. Up to there a double holds each whole number exactly; beyond it
    // neighbouring cents can no longer be told apart.
    QTest::newRow("o maior exato")
        << QJsonValue(90071992547409.92) << true << qint64(9007199254740992);
    // Far beyond what qint64 can hold, so it must be refused before any conversion.
    QTest::newRow("1e300") << QJsonValue(1e300) << false << qint64(0);
    QTest::newRow("negativo") << QJsonValue(-0.01) << false << qint64(0);
    // Text is not converted, even when it looks like a number.
    QTest::newRow("texto") << QJsonValue(QStringLiteral("12")) << false << qint64(0);
    QTest::newRow("nulo") << QJsonValue() << false << qint64(0);
}

void TesteCreditoResposta::centavos()
{
    QFETCH(QJsonValue, valor);
    QFETCH(bool, lido);
    QFETCH(qint64, centavos);
    // Starts at 0, so the refused rows check that nothing else was left in c, whether centavosDe
    // wrote to it or not.
    qint64 c = 0;
    QCOMPARE(centavosDe(valor, &c), lido);
    QCOMPARE(c, centavos);
}

// Números fora da faixa viram "não se leu", no resultado e no relatório: nunca
// um valor negativo, um protocolo com sinal ou um ano absurdo.
void TesteCreditoResposta::numerosForaDaFaixa_data()
{
    // "ilegivel" is the one label that must be listed as unreadable; "noRelatorio" is a piece of
    // HTML to look for, and when empty that check is skipped.
    QTest::addColumn<QJsonObject>("resultado");
    QTest::addColumn<QString>("ilegivel");
    QTest::addColumn<QString>("noRelatorio");
    const QString spc = QStringLiteral("Registros no SPC (dívidas em atraso)");
    // The count of 1 is good and must survive although the total does not. The heading closes
    // right after the count, with no amount.
    QJsonObject divida = resultadoMinimo();
    divida.insert(QStringLiteral("spc"),
        QJsonObject{{QStringLiteral("resumo"),
            QJsonObject{
                {QStringLiteral("quantidadeTotal"), 1}, {QStringLiteral("valorTotal"), 1e300}}}});
    QTest::newRow("dívida de 1e300")
        << divida << spc << QStringLiteral("Registros no SPC (dívidas em atraso): 1</h3>");
    // Two bad numbers in the same section still give its title only once in the list.
    QJsonObject negativa = resultadoMinimo();
    negativa.insert(QStringLiteral("spc"),
        QJsonObject{{QStringLiteral("resumo"),
            QJsonObject{
                {QStringLiteral("quantidadeTotal"), -4}, {QStringLiteral("valorTotal"), -10}}}});
    QTest::newRow("quantidade e total negativos") << negativa << spc << QString();
    QJsonObject protocolo = resultadoMinimo();
    protocolo.insert(QStringLiteral("protocolo"),
        QJsonObject{{QStringLiteral("numero"), 1e300}, {QStringLiteral("digito"), 7}});
    QTest::newRow("protocolo 1e300") << protocolo << QStringLiteral("o protocolo") << QString();
    // One bad part spoils the whole protocol: the number 12 is fine, but joined to this digit it
    // would read "12--7".
    QJsonObject digito = resultadoMinimo();
    digito.insert(QStringLiteral("protocolo"),
        QJsonObject{{QStringLiteral("numero"), 12}, {QStringLiteral("digito"), -7}});
    QTest::newRow("dígito negativo") << digito << QStringLiteral("o protocolo") << QString();
    QJsonObject data = resultadoMinimo();
    data.insert(QStringLiteral("data"), -1e300);
    QTest::newRow("data -1e300") << data << QStringLiteral("a data da consulta") << QString();
    // 9.2e18 still fits in a qint64, so a check of the integer range alone would let it through;
    // the year has to be limited as well.
    QJsonObject longe = resultadoMinimo();
    longe.insert(QStringLiteral("data"), 9.2e18);
    QTest::newRow("data no ano 292 milhões")
        << longe << QStringLiteral("a data da consulta") << QString();
    // Three bad fields in one record: each is announced in its own place in the line, while the
    // list of unreadable data names the section once.
    QJsonObject detalhe = resultadoMinimo();
    detalhe.insert(QStringLiteral("protesto"),
        QJsonObject{{QStringLiteral("detalheProtesto"),
            QJsonArray{QJsonObject{{QStringLiteral("dataProtesto"), 1e300},
                {QStringLiteral("valor"), 1e300}, {QStringLiteral("quantidade"), -1}}}}});
    QTest::newRow("detalhe com data, valor e quantidade fora")
        << detalhe << QStringLiteral("Protestos em cartório")
        << QStringLiteral("<li>protestado em data ilegível · valor ilegível · quantidade "
                          "ilegível</li>");
}

void TesteCreditoResposta::numerosForaDaFaixa()
{
    QFETCH(QJsonObject, resultado);
    QFETCH(QString, ilegivel);
    QFETCH(QString, noRelatorio);
    const Resultado r = lerResultado(200, json(resultado));
    QVERIFY(r.ok);
    // The whole list is compared, so an extra or repeated label fails too.
    QCOMPARE(r.ilegiveis, QStringList{ilegivel});
    QVERIFY(!r.protocolo.startsWith(QLatin1Char('-')));
    // An invalid date is fine here, since it means that none was read; a valid one must fall
    // between 1900 and 2199.
    if (r.data.isValid())
        QVERIFY(r.data.date().year() >= 1900 && r.data.date().year() < 2200);
    for (const Secao& s : r.secoes) {
        QVERIFY(s.quantidade >= 0);
        // Holds for each row because its total is either absent or unreadable, and an unreadable
        // total must stay at 0.
        QCOMPARE(s.centavosTotal, qint64(0));
    }
    Consulta c;
    c.ambiente = QStringLiteral("producao");
    const QString h = relatorioHtml(r, c, QStringLiteral("X"));
    // The warning carries the escaped label, and on failure the whole report is printed to show
    // what came instead.
    QVERIFY2(h.contains(QStringLiteral("<b>Atenção:</b> números da resposta do SPC que não se "
                                       "leram (")
                 + ilegivel.toHtmlEscaped()
                 + QStringLiteral("). Confira esses dados no extrato da consulta no SPC.")),
        qPrintable(h));
    QVERIFY(!h.contains(QStringLiteral("R$ -")));
    // This is the smallest qint64, a common outcome of converting a double that is out of range,
    // so finding it would mean an unchecked conversion.
    QVERIFY(!h.contains(QStringLiteral("-9223372036854775808")));
    if (!noRelatorio.isEmpty())
        QVERIFY2(h.contains(noRelatorio), qPrintable(h));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TesteCreditoResposta)
#include "tst_credito_resposta.moc"
