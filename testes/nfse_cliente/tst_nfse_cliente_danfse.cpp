/*
 * Follows a stored note from its XML to the printed page. Danfse::lerNota unpacks base64 and gzip
 * and fills a Dados, Danfse::html turns the Dados into a page, Danfse::incluirQrCode hands the
 * document the image that the page refers to, and Danfse::pdf gives the finished file. The reading
 * tests start from one sample XML, changed in memory where needed, while the page tests use a
 * Dados filled in by hand, so a fault in reading doesn't spoil them. Program name and hosts are
 * set once, before the first test, and stay the same for all of them.
 */
#include "Apoio.h"
#include "Danfse.h"
#include "OrvalisNfse.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

using Danfse::Dados;

namespace {

// The build must define VINDARA_DADOS_TESTE as a quoted string, because QStringLiteral needs a
// literal at compile time.
const QString dados = QStringLiteral(VINDARA_DADOS_TESTE);
// The 50 digits that follow NFS in the Id of the sample note. lerNota_data expects to read this
// same value back.
const QString chaveDaNota = QStringLiteral("35095022211222333000181000000000001226030000000127");

// A file that can't be opened gives empty bytes and no message. gzip turns those into an empty
// text, so a missing sample shows up as lerNota refusing a blank note.
QByteArray ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Como o lado que emite guarda a nota: base64 do gzip.
QString guardar(const QByteArray& xml)
{
    return QString::fromLatin1(OrvalisNfse::gzip(xml).toBase64());
}

// Passed to lerNota as the function that names a charge by its type code. Codes other than 01 and
// 05 give Outra, and nomesDasCobrancas relies on that for 07 and 99.
QString nomeDoTipo(const QString& tipo)
{
    if (tipo == QLatin1String("01"))
        return QStringLiteral("Cota ordinária");
    if (tipo == QLatin1String("05"))
        return QStringLiteral("Fundo de reserva");
    return QStringLiteral("Outra");
}

// Gives one field of the Dados as text, so that a single string column can check fields of
// different types. Flags come out as 0 or 1 and money with two decimals and a point. The name must
// be in the table: an unknown one yields an empty std::function, and calling that throws
// std::bad_function_call.
QString campoDe(const Dados& d, const QString& nome)
{
    static const QHash<QString, std::function<QString(const Dados&)>> campos{
        {"chaveAcesso", [](const Dados& x) { return x.chaveAcesso; }},
        {"numeroNfse", [](const Dados& x) { return x.numeroNfse; }},
        {"numeroDps", [](const Dados& x) { return x.numeroDps; }},
        {"serie", [](const Dados& x) { return x.serie; }},
        {"emitidaEm", [](const Dados& x) { return x.emitidaEm; }},
        {"dataCompetencia", [](const Dados& x) { return x.dataCompetencia; }},
        {"municipio", [](const Dados& x) { return x.municipio; }},
        {"localPrestacao", [](const Dados& x) { return x.localPrestacao; }},
        {"descricaoCodigo", [](const Dados& x) { return x.descricaoCodigo; }},
        {"prestadorNome", [](const Dados& x) { return x.prestadorNome; }},
        {"prestadorDocumento", [](const Dados& x) { return x.prestadorDocumento; }},
        {"prestadorEndereco", [](const Dados& x) { return x.prestadorEndereco; }},
        {"prestadorFone", [](const Dados& x) { return x.prestadorFone; }},
        {"prestadorEmail", [](const Dados& x) { return x.prestadorEmail; }},
        {"tomadorNome", [](const Dados& x) { return x.tomadorNome; }},
        {"tomadorDocumento", [](const Dados& x) { return x.tomadorDocumento; }},
        {"tomadorEmail", [](const Dados& x) { return x.tomadorEmail; }},
        {"imovelEndereco", [](const Dados& x) { return x.imovelEndereco; }},
        {"inscricaoImobiliaria", [](const Dados& x) { return x.inscricaoImobiliaria; }},
        {"codigoServico", [](const Dados& x) { return x.codigoServico; }},
        {"descricaoServico", [](const Dados& x) { return x.descricaoServico; }},
        {"vencimento", [](const Dados& x) { return x.vencimento; }},
        {"valorServico", [](const Dados& x) { return QString::number(x.valorServico, 'f', 2); }},
        {"valorLiquido", [](const Dados& x) { return QString::number(x.valorLiquido, 'f', 2); }},
        {"valorIss", [](const Dados& x) { return QString::number(x.valorIss, 'f', 2); }},
        {"cst", [](const Dados& x) { return x.cst; }},
        {"classificacaoTributaria", [](const Dados& x) { return x.classificacaoTributaria; }},
        {"aliquota", [](const Dados& x) { return x.aliquota; }},
        {"teste", [](const Dados& x) { return QString::number(x.teste); }},
        {"tributavel", [](const Dados& x) { return QString::number(x.tributavel); }},
        {"referencia", [](const Dados& x) { return x.referencia; }},
        {"idNota", [](const Dados& x) { return QString::number(x.idNota); }},
        {"cobrancas",
            [](const Dados& x) {
                // The list becomes one line, with | between the parts of a charge and ; between
                // charges, as in 01|Cota ordinária|450.00;99|Fundo de obras|30.50.
                QStringList l;
                for (const auto& c : x.cobrancas)
                    l << c.tipo + QLatin1Char('|') + c.descricao + QLatin1Char('|')
                            + QString::number(c.valor, 'f', 2);
                return l.join(QLatin1Char(';'));
            }},
    };
    return campos.value(nome)(d);
}

// What the caller knows before reading the note. The rows referencia and idNota of lerNota_data
// check that reading the XML leaves these values as they were.
Dados doChamador()
{
    Dados d;
    d.idNota = 41;
    d.competencia = QStringLiteral("2025-03");
    d.referencia = QStringLiteral("Casa 1");
    return d;
}

// A note with its fields set by hand, without going through lerNota. Rate, ISS and charges are
// filled in for both kinds of note, so what the page shows or hides depends on tributavel alone.
Dados notaCompleta(bool tributavel)
{
    Dados d;
    d.competencia = QStringLiteral("2025-03");
    d.referencia = QStringLiteral("Bloco A/12");
    d.chaveAcesso = chaveDaNota;
    d.numeroNfse = QStringLiteral("12");
    d.numeroDps = QStringLiteral("5");
    d.serie = QStringLiteral("1");
    d.emitidaEm = QStringLiteral("10/03/2025 14:22:05");
    d.dataCompetencia = QStringLiteral("01/03/2025");
    d.municipio = QStringLiteral("Campinas");
    // The angle brackets and the ampersand are there for the escaping checks in emitenteEEscape,
    // and pdf looks for them again as plain characters.
    d.prestadorNome = QStringLiteral("Imobiliária <Aurora> & Filhos");
    // Comes out as 12.ABC.345/01DE-35. Its 18 characters are what makes the page write CNPJ before
    // it.
    d.prestadorDocumento = Danfse::formatarDocumento(QStringLiteral("12abc34501de35"));
    d.prestadorEndereco = QStringLiteral("Rua X - Centro - Campinas/SP - CEP 13010-000");
    d.prestadorFone = QStringLiteral("1932345678");
    d.tomadorNome = QStringLiteral("Diego Alves");
    d.tomadorDocumento = QStringLiteral("529.982.247-25");
    d.codigoServico = QStringLiteral("171201");
    d.descricaoCodigo = QStringLiteral("Administração de imóveis");
    d.localPrestacao = QStringLiteral("Campinas");
    d.descricaoServico = QStringLiteral("Taxa de março\nContrato 12");
    d.vencimento = QStringLiteral("10/03/2025");
    d.cobrancas = {{QStringLiteral("01"), QStringLiteral("Cota ordinária"), 450},
        {QStringLiteral("99"), QStringLiteral("Fundo de obras"), 30.5}};
    d.valorServico = 1234.5;
    d.valorLiquido = 1234.5;
    d.cst = QStringLiteral("410");
    d.classificacaoTributaria = QStringLiteral("410012");
    d.tributavel = tributavel;
    d.aliquota = QStringLiteral("2.00");
    d.valorIss = 10;
    return d;
}

struct Saida
{
    // Stays at -1 when the program didn't finish, so comparing it with 0 also catches a tool that
    // never ran.
    int codigo = -1;
    QByteArray texto;
};

// Runs a program to its end and keeps its exit code and standard output. The output is read after
// the wait, when all of it has arrived.
Saida rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    Saida s;
    // False both when the program couldn't start and when 60 s went by. Either way the caller gets
    // the untouched Saida with codigo -1.
    if (!p.waitForFinished(60000))
        return s;
    s.codigo = p.exitCode();
    s.texto = p.readAllStandardOutput();
    return s;
}

} // namespace

class TesteDanfse : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The program name shows up in the page footer and as the
    // PDF creator, hostConsulta in the link and in the QR code, and hostPortal in the text on
    // where to check the note.
    void initTestCase()
    {
        OrvalisNfse::Textos t;
        t.programa = QStringLiteral("Vindara");
        OrvalisNfse::configurar(t);
        OrvalisNfse::Servidores s;
        s.hostConsulta = QStringLiteral("consulta.exemplo");
        s.hostPortal = QStringLiteral("portal.exemplo");
        OrvalisNfse::configurarServidores(s);
    }

    void lerNota_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("esperado");
        // One entry per field, as name=value, with the name spelled as in campoDe. The sample note
        // gives place of service and city different values, so that a mix-up between the two would
        // show. Its service value, 480.50, is the sum of the two charges, 450.00 and 30.50.
        const QStringList linhas{
            "chaveAcesso=" + chaveDaNota,
            "numeroNfse=12", // nem o 999 repetido nem o 777 da assinatura
            "numeroDps=5",
            "serie=1",
            "emitidaEm=10/03/2025 14:22:05",
            "dataCompetencia=01/03/2025",
            "municipio=Campinas",
            "localPrestacao=Valinhos",
            "descricaoCodigo=Condomínio & rateio",
            "prestadorNome=Condomínio Ipê <Bloco A>",
            "prestadorDocumento=11.222.333/0001-81",
            "prestadorEndereco=Rua X - Centro - Campinas/SP - CEP 13010-000",
            "prestadorFone=1932345678",
            "prestadorEmail=sindico@ipe.com.br",
            "tomadorNome=Diego Alves",
            "tomadorDocumento=529.982.247-25",
            "tomadorEmail=diego@exemplo.com.br",
            "imovelEndereco=Alameda dos Ipês, 1 - Jardim Ipê - CEP 13010-000",
            "inscricaoImobiliaria=3421.55.12",
            "codigoServico=990501",
            "descricaoServico=Cota condominial de março\nCasa 1",
            "vencimento=10/03/2025",
            "valorServico=480.50",
            "valorLiquido=480.50", // sem vLiq: o valor do serviço
            "valorIss=0.00",
            "cst=410",
            "classificacaoTributaria=410012",
            "aliquota=",
            "teste=1",
            "tributavel=0", // código 99...: continua sem ISS
            "referencia=Casa 1",
            "idNota=41",
            "cobrancas=01|Cota ordinária|450.00;99|Fundo de obras|30.50",
        };
        for (const QString& l : linhas) {
            // Cuts at the first equals sign, so a value could hold another one. For "aliquota="
            // the rest is empty, which means that the field must come back empty.
            const int i = l.indexOf(QLatin1Char('='));
            // One row per field: a wrong field fails under its own name and the others are still
            // checked.
            QTest::newRow(qPrintable(l.left(i))) << l.left(i) << l.mid(i + 1);
        }
    }

    // Reads the whole note again for each row and compares just the field that the row names. The
    // Dados starts with the caller's values, as in real use, and not empty.
    void lerNota()
    {
        QFETCH(QString, campo);
        QFETCH(QString, esperado);
        Dados d = doChamador();
        QString erro;
        QVERIFY2(Danfse::lerNota(guardar(ler(dados + QStringLiteral("/nota_nacional.xml"))), d,
                     &erro, nomeDoTipo),
            qPrintable(erro));
        // On success the error text must stay empty as well, not only the result be true.
        QVERIFY(erro.isEmpty());
        QCOMPARE(campoDe(d, campo), esperado);
    }

    void nomesDasCobrancas()
    {
        const QString guardada = guardar(ler(dados + QStringLiteral("/nota_nacional.xml")));
        Dados d;
        // Without a naming function the type code itself goes into the name, as in Cobrança 01.
        // Type 99 takes the text written in the note, Fundo de obras.
        QVERIFY(Danfse::lerNota(guardada, d));
        QCOMPARE(campoDe(d, QStringLiteral("cobrancas")),
            QStringLiteral("01|Cobrança 01|450.00;99|Fundo de obras|30.50"));
        // Uma linha posta por quem chama também ganha o nome; 99 sem texto é como as outras.
        Dados e;
        // Two lines that are in the list before reading, both without a name.
        e.cobrancas = {{QStringLiteral("07"), QString(), 1}, {QStringLiteral("99"), QString(), 2}};
        QVERIFY(Danfse::lerNota(guardada, e, nullptr, nomeDoTipo));
        // The charges of the note go after the ones already there: 2 + 2 = 4, with the caller's
        // still at positions 0 and 1. Reading twice into the same Dados would therefore repeat the
        // lines.
        QCOMPARE(e.cobrancas.size(), 4);
        QCOMPARE(e.cobrancas.at(0).descricao, QStringLiteral("Outra"));
        QCOMPARE(e.cobrancas.at(1).descricao, QStringLiteral("Outra"));
    }

    void dadosDoChamador()
    {
        const QByteArray xml = ler(dados + QStringLiteral("/nota_nacional.xml"));
        // A chave guardada vale mais que o Id; tpAmb 1 desliga o teste; código
        // fora do 99 liga o ISS.
        QByteArray producao = xml;
        // replace does nothing when it doesn't find the text, so these strings must match the
        // sample letter by letter, prefix n: included. The checks on teste and tributavel below
        // would fail if it didn't.
        producao.replace("<n:tpAmb>2</n:tpAmb>", "<n:tpAmb>1</n:tpAmb>");
        producao.replace("<n:cTribNac>990501</n:cTribNac>", "<n:cTribNac>171201</n:cTribNac>");
        Dados d;
        d.chaveAcesso = QStringLiteral("guardada");
        // Starts as true so that the false expected below can come only from tpAmb 1 in the note.
        d.teste = true;
        // The note says 5. A number already filled in by the caller is kept, just like the key.
        d.numeroDps = QStringLiteral("88");
        QVERIFY(Danfse::lerNota(guardar(producao), d));
        QCOMPARE(d.chaveAcesso, QStringLiteral("guardada"));
        QVERIFY(!d.teste);
        QVERIFY(d.tributavel);
        QCOMPARE(d.numeroDps, QStringLiteral("88"));

        // Sem tpAmb o teste fica como veio; Id sem "NFS" não dá chave.
        QByteArray semAmbiente = xml;
        semAmbiente.replace("<n:tpAmb>2</n:tpAmb>", "");
        // Spoils the Id alone. The rest of the note must still be read, which the number 12 at the
        // end confirms.
        semAmbiente.replace("Id=\"NFS3509", "Id=\"XYZ3509");
        Dados e;
        e.teste = true;
        QVERIFY(Danfse::lerNota(guardar(semAmbiente), e));
        QVERIFY(e.teste);
        QVERIFY(e.chaveAcesso.isEmpty());
        QCOMPARE(e.numeroNfse, QStringLiteral("12"));
    }

    // Each row pairs a stored text with the start of the message it must cause. Some messages go
    // on with a detail that comes from lower down, so the table fixes only their beginning.
    void falhas_data()
    {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<QString>("comeco");
        const QByteArray gz = OrvalisNfse::gzip(ler(dados + QStringLiteral("/nota_nacional.xml")));
        QTest::newRow("só espaços") << " \n\t "
                                    << "Esta nota não tem o arquivo da Sefin guardado no sistema.";
        // The base64 is valid here, so the failure comes one step later, when unpacking.
        QTest::newRow("não é gzip") << QString::fromLatin1(QByteArray("<NFSe/>").toBase64())
                                    << "Não foi possível abrir a nota guardada: ";
        // Half of a real gzip: the header is good but the data ends too soon.
        QTest::newRow("gzip cortado") << QString::fromLatin1(gz.left(gz.size() / 2).toBase64())
                                      << "Não foi possível abrir a nota guardada: ";
        // Well-formed XML with the usual outer elements, but with neither a key in the Id nor a
        // number, so it isn't taken for a note.
        QTest::newRow("não é NFS-e")
            << guardar("<NFSe><infNFSe><xLocEmi>Campinas</xLocEmi></infNFSe></NFSe>")
            << "O arquivo guardado não parece ser uma NFS-e.";
        // Arquivos que não são de nota nenhuma: recusados antes de montar a página.
        const QByteArray nota = ler(dados + QStringLiteral("/nota_nacional.xml"));
        const QString naoVale = QStringLiteral("O arquivo guardado da nota não vale: ");
        // The cut is made before packing, so the gzip opens without error and the fault is found
        // only when the XML is parsed.
        QTest::newRow("XML cortado (a gzip inteira)") << guardar(
            nota.left(nota.size() - 40)) << naoVale + "o XML está incompleto ou danificado";
        // The nesting is balanced and the Id is a good one, which leaves the number of elements as
        // the reason to refuse. The answer must be an error message, with no stack used up by
        // 100,000 levels.
        QTest::newRow("100.000 elementos aninhados") << guardar("<NFSe><infNFSe Id=\"NFS"
            + chaveDaNota.toLatin1() + "\">" + QByteArray("<a>").repeated(100000)
            + QByteArray("</a>").repeated(100000)
            + "</infNFSe></NFSe>") << naoVale + "o arquivo tem elementos demais para uma nota.";
        // This note has a number, so it passes as an NFS-e and is refused for the length of its
        // list of charges.
        QTest::newRow("250 cobranças") << guardar("<NFSe><infNFSe><nNFSe>1</nNFSe>"
            + QByteArray("<g><gCobranca><tpCobranca>01</tpCobranca></gCobranca></g>").repeated(250)
            + "</infNFSe></NFSe>") << naoVale + "o arquivo tem cobranças demais para uma nota.";
        // 60 << 20 is 62,914,560 letters. A single repeated letter packs very small, so the length
        // of the stored text says little, and the limit has to apply to the unpacked size.
        QTest::newRow("nome de 60 MB") << guardar("<NFSe><infNFSe><emit><xNome>"
            + QByteArray(60 << 20, 'N') + "</xNome></emit></infNFSe></NFSe>")
                                       << naoVale + "o arquivo é grande demais para uma nota.";
        // The file as a whole is small here. The limit that applies is the one for a single field.
        QTest::newRow("nome de 10.000 letras")
            << guardar("<NFSe><infNFSe><emit><xNome>" + QByteArray(10000, 'N')
                   + "</xNome></emit></infNFSe></NFSe>")
            << naoVale + "um campo do arquivo é longo demais para uma nota.";
    }

    // A refused note must leave the caller's Dados as it was. The page made before the call serves
    // as a snapshot: a field that was written and appears on the page would change the HTML.
    void falhas()
    {
        QFETCH(QString, guardada);
        QFETCH(QString, comeco);
        Dados d = notaCompleta(false);
        // lerNota keeps a key that is already there, so with one filled in, a key written by a
        // failed read would go unnoticed. The number is cleared as well, to make such a write
        // visible.
        d.chaveAcesso.clear();
        d.numeroNfse.clear();
        const QString antes = Danfse::html(d);
        QString erro;
        QVERIFY(!Danfse::lerNota(guardada, d, &erro, nomeDoTipo));
        QVERIFY2(erro.startsWith(comeco), qPrintable(erro));
        // A message that stops at the colon tells the user nothing, so some detail must follow it.
        if (comeco.endsWith(QLatin1String(": ")))
            QVERIFY(erro.size() > comeco.size());
        QCOMPARE(Danfse::html(d), antes);
        QCOMPARE(d.cobrancas.size(), 2);
        QVERIFY(!Danfse::lerNota(guardada, d)); // sem o texto do erro, só o false
    }

    // Dados montados à mão também têm limite na página: campos cortados e as
    // cobranças além das primeiras resumidas numa linha.
    void paginaComLimites()
    {
        Dados d = notaCompleta(false);
        // 5 << 20 is 5,242,880 letters in a single field, set directly in the Dados and so out of
        // reach of the limits in lerNota.
        d.tomadorNome = QString(5 << 20, QLatin1Char('T'));
        // The list of charges is part of the page only when the note isn't taxable.
        d.tributavel = false;
        d.cobrancas.clear();
        for (int i = 0; i < 200000; ++i)
            d.cobrancas.append({QStringLiteral("01"), QStringLiteral("Cota"), 1.0});
        const QString h = Danfse::html(d);
        // The bound is on the page as a whole: it must stay under 200,000 characters although the
        // input has millions.
        QVERIFY2(h.size() < 200000, qPrintable(QString::number(h.size())));
        // The field is cut to exactly 4000 letters and an ellipsis is added. The next check, with
        // 4001, shows that no further letter slipped through.
        QVERIFY(h.contains(QString(4000, QLatin1Char('T')) + QStringLiteral("…")));
        QVERIFY(!h.contains(QString(4001, QLatin1Char('T'))));
        // 200,000 charges less the 199,800 in the summary leaves 200 listed one by one.
        QVERIFY(h.contains(QStringLiteral("… e mais 199800 cobranças")));
    }

    // The first column names the function to call. Several rows hold the same rule: input that
    // isn't in the expected form comes back unchanged, so an odd value still reaches the page
    // instead of vanishing.
    void formatadores_data()
    {
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        QTest::newRow("data") << "dataBr"
                              << "2025-03-01"
                              << "01/03/2025";
        QTest::newRow("data com hora") << "dataBr"
                                       << "2025-03-01 10:00"
                                       << "01/03/2025";
        QTest::newRow("não é data") << "dataBr"
                                    << "março"
                                    << "março";
        // The hour stays as written in the text and the offset is dropped. Nothing is converted to
        // the time zone of the machine.
        QTest::newRow("data e hora") << "dataHoraBr"
                                     << "2025-03-10T14:22:05-03:00"
                                     << "10/03/2025 14:22:05";
        // Without the seconds the text is too short for the format and stays as it is.
        QTest::newRow("curta") << "dataHoraBr"
                               << "2025-03-10T14:22"
                               << "2025-03-10T14:22";
        // Long enough for a date and time, but with the parts in other places, so it is left alone
        // too.
        QTest::newRow("outro formato") << "dataHoraBr"
                                       << "10/03/2025 14:22:05 x"
                                       << "10/03/2025 14:22:05 x";
        QTest::newRow("CNPJ") << "formatarDocumento"
                              << "12345678000190"
                              << "12.345.678/0001-90";
        QTest::newRow("CPF") << "formatarDocumento"
                             << "12345678901"
                             << "123.456.789-01";
        // Neither the 11 digits of a CPF nor the 14 of a CNPJ.
        QTest::newRow("13 dígitos") << "formatarDocumento"
                                    << "1234567890123"
                                    << "1234567890123";
        QTest::newRow("CNPJ alfanumérico") << "formatarDocumento"
                                           << "12abc34501de35"
                                           << "12.ABC.345/01DE-35";
        // A document that is already punctuated must survive a second pass, because the Dados may
        // hold it in that form.
        QTest::newRow("CNPJ alfanumérico pontuado") << "formatarDocumento"
                                                    << "12.ABC.345/01DE-35"
                                                    << "12.ABC.345/01DE-35";
        // 11 characters, like a CPF, but a CPF has digits only. Letters are accepted in the 14
        // characters of a CNPJ.
        QTest::newRow("CPF com letra fica") << "formatarDocumento"
                                            << "1234567890A"
                                            << "1234567890A";
        QTest::newRow("CEP") << "formatarCep"
                             << "13010000"
                             << "13010-000";
        QTest::newRow("CEP já com traço") << "formatarCep"
                                          << "13010-000"
                                          << "13010-000";
    }

    void formatadores()
    {
        QFETCH(QString, funcao);
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        static const QHash<QString, std::function<QString(const QString&)>> f{
            {"dataBr", Danfse::dataBr}, {"dataHoraBr", Danfse::dataHoraBr},
            {"formatarDocumento", Danfse::formatarDocumento}, {"formatarCep", Danfse::formatarCep}};
        QCOMPARE(f.value(funcao)(entrada), saida);
    }

    void secoes_data()
    {
        QTest::addColumn<bool>("tributavel");
        QTest::newRow("imobiliária") << true;
        QTest::newRow("condomínio") << false;
    }

    // Compares contains() with the flag or its opposite, so each line checks that a part is there
    // for one kind of note and gone for the other. The plain QVERIFY lines cover what both kinds
    // share.
    void secoes()
    {
        QFETCH(bool, tributavel);
        const QString h = Danfse::html(notaCompleta(tributavel));
        QCOMPARE(h.contains(QStringLiteral("<b>TOMADOR (PROPRIETÁRIO)</b>")), tributavel);
        QCOMPARE(h.contains(QStringLiteral("<b>TOMADOR (CONDÔMINO)</b>")), !tributavel);
        QCOMPARE(h.contains(QStringLiteral("<b>IMÓVEL</b>")), !tributavel);
        QCOMPARE(h.contains(QStringLiteral("<b>COBRANÇAS DO CONDOMÍNIO</b>")), !tributavel);
        QCOMPARE(h.contains(QStringLiteral(">Vencimento</span>")), !tributavel);
        QCOMPARE(h.contains(QStringLiteral("<td>Alíquota 2,00% - R$\u00a010,00</td>")), tributavel);
        QCOMPARE(h.contains(QStringLiteral("<td>Não incide (operações condominiais)</td>")),
            !tributavel);
        // The six digits 171201 are shown in pairs, 17.12.01.
        QVERIFY(h.contains(QStringLiteral("<td>17.12.01 - Administração de imóveis</td>")));
        QVERIFY(h.contains(QStringLiteral("<td>R$\u00a01.234,50</td>")));
        QVERIFY(h.contains(QStringLiteral("<td>CST 410, classificação 410012</td>")));
        QVERIFY(h.contains(QStringLiteral("<b>VALOR LÍQUIDO</b></td><td><b>R$\u00a01.234,50</b>")));
        QVERIFY(h.contains(QStringLiteral("Taxa de março<br>Contrato 12")));
        // This address is the name under which incluirQrCode stores the image in the document. If
        // one of them changes alone, the page shows no QR code.
        QVERIFY(h.contains(QStringLiteral(
            "<img src=\"orvalis-nfse://qrcode.png\" width=\"110\" height=\"110\">")));
        QVERIFY(h.contains(QStringLiteral("Consulte a autenticidade em<br>portal.exemplo</span>")));
        QVERIFY(h.contains(QStringLiteral("Documento gerado pelo Vindara a partir")));
        // The ampersand of the link must be escaped as &amp; in the HTML, while the QR code
        // carries the plain link.
        QVERIFY(h.contains(
            QStringLiteral("consulte em https://consulta.exemplo/ConsultaPublica/?tpc=1&amp;chave=")
            + chaveDaNota + QStringLiteral("</p>")));
        // Seções na ordem.
        const QStringList ordem{QStringLiteral("<b>TOMADOR"), QStringLiteral("<b>SERVIÇO</b>"),
            QStringLiteral("<b>VALORES</b>")};
        // indexOf gives -1 for a heading that isn't there. TOMADOR was found above, and a missing
        // SERVIÇO or VALORES makes one of these two comparisons false.
        QVERIFY(h.indexOf(ordem.at(0)) < h.indexOf(ordem.at(1)));
        QVERIFY(h.indexOf(ordem.at(1)) < h.indexOf(ordem.at(2)));
    }

    // Names go into the page as text, so characters that mean something in HTML must be escaped.
    // The word before the document follows its length: 18 characters give CNPJ, 14 give CPF.
    void emitenteEEscape()
    {
        const QString h = Danfse::html(notaCompleta(true));
        // CNPJ com letras: 18 caracteres, a linha diz CNPJ.
        QVERIFY(h.contains(QStringLiteral("<br>CNPJ 12.ABC.345/01DE-35<br>")));
        QVERIFY(h.contains(QStringLiteral("<b>Imobiliária &lt;Aurora&gt; &amp; Filhos</b>")));
        QVERIFY(!h.contains(QStringLiteral("<Aurora>")));
        Dados cpf = notaCompleta(true);
        cpf.prestadorDocumento = QStringLiteral("123.456.789-01");
        QVERIFY(Danfse::html(cpf).contains(QStringLiteral("<br>CPF 123.456.789-01<br>")));
        // A %1 inside a value must come out as typed. Filling a template with one arg() call after
        // another would take it for a placeholder and put a later field in its place.
        Dados pct = notaCompleta(true);
        pct.tomadorNome = QStringLiteral("100%1 \"A\"");
        QVERIFY(Danfse::html(pct).contains(QStringLiteral("<td>100%1 &quot;A&quot;</td>")));
    }

    // Both stamps may appear together: the cancellation first, then the test notice, both above
    // the title of the page. The order is checked by their positions in the HTML.
    void carimbos()
    {
        Dados d = notaCompleta(true);
        d.cancelada = true;
        d.teste = true;
        d.canceladaEm = QStringLiteral("12/03/2025");
        const QString h = Danfse::html(d);
        const int cancelada = h.indexOf(QStringLiteral("<b>NOTA CANCELADA EM 12/03/2025</b>"));
        const int teste = h.indexOf(
            QStringLiteral("<b>NOTA DE TESTE (produção restrita) - SEM VALOR FISCAL</b>"));
        QVERIFY(cancelada > 0);
        QVERIFY(teste > cancelada);
        QVERIFY(teste < h.indexOf(QStringLiteral("DANFSe")));
        // Without a date the stamp is shortened and doesn't end in a loose EM.
        d.canceladaEm.clear();
        QVERIFY(Danfse::html(d).contains(QStringLiteral("<b>NOTA CANCELADA</b>")));
        QVERIFY(!Danfse::html(notaCompleta(true)).contains(QStringLiteral("NOTA CANCELADA")));
    }

    void iss_data()
    {
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<double>("iss");
        QTest::addColumn<QString>("texto");
        QTest::newRow("com ISS") << "2.00" << 10.0 << "Alíquota 2,00% - R$\u00a010,00";
        // 0.004 would be shown as 0,00, so the amount is left out and just the rate remains.
        QTest::newRow("ISS quase zero") << "2.00" << 0.004 << "Alíquota 2,00%";
        // With neither rate nor amount, the line still says that the service is taxed.
        QTest::newRow("sem alíquota") << "" << 0.0 << "Tributável";
    }

    void iss()
    {
        QFETCH(QString, aliquota);
        QFETCH(double, iss);
        QFETCH(QString, texto);
        Dados d = notaCompleta(true);
        d.aliquota = aliquota;
        d.valorIss = iss;
        QVERIFY(Danfse::html(d).contains(QStringLiteral("<td>") + texto + QStringLiteral("</td>")));
    }

    // A Dados with nothing filled in must still give a whole page, with gaps where the values
    // would go. Its default is a note that isn't taxable, which is why the property section and
    // the due date appear.
    void vazia()
    {
        const Dados d;
        const QString h = Danfse::html(d);
        QVERIFY(h.contains(
            QStringLiteral("<span style=\"font-size:12pt;\"><b></b></span><br>CNPJ </p>")));
        // A missing number becomes a dash.
        QVERIFY(h.contains(QStringLiteral("NFS-e nº <b>-</b>")));
        QVERIFY(h.contains(QStringLiteral("<p>Emitida em: <br>Competência: </p>")));
        // No key means no image tag, since there would be nothing to look up, while the text
        // beside it stays.
        QVERIFY(!h.contains(QStringLiteral("<img")));
        QVERIFY(h.contains(QStringLiteral("Consulte a autenticidade em")));
        QVERIFY(h.contains(QStringLiteral("<b>IMÓVEL</b>")));
        QVERIFY(h.contains(QStringLiteral(">Vencimento</span></td><td align=\"right\"></td>")));
        QVERIFY(h.contains(QStringLiteral("<td>R$\u00a00,00</td>")));
        QVERIFY(h.contains(QStringLiteral("chave=</p>")));
        QTextDocument doc;
        doc.setHtml(h);
        // The function holds to the same rule as the page: without a key it adds no image to the
        // document.
        Danfse::incluirQrCode(&doc, d);
        QVERIFY(doc.resource(QTextDocument::ImageResource,
                       QUrl(QStringLiteral("orvalis-nfse://qrcode.png")))
                    .isNull());
        Danfse::incluirQrCode(nullptr, notaCompleta(true)); // nada a fazer, nada quebra
    }

    // Checks the drawing by its measures: each module is 4 pixels wide and there is a margin of 16
    // pixels, four modules, on every side. A code of 37 modules would be 37 * 4 + 32 = 180 pixels
    // wide.
    void imagemDoQr()
    {
        QTextDocument doc;
        Danfse::incluirQrCode(&doc, notaCompleta(true));
        const QImage img = doc.resource(QTextDocument::ImageResource,
                                  QUrl(QStringLiteral("orvalis-nfse://qrcode.png")))
                               .value<QImage>();
        QVERIFY(!img.isNull());
        QCOMPARE(img.width(), img.height());
        // 32 is the two margins together. What remains must be a whole number of modules, or the
        // code would be drawn with uneven edges.
        QCOMPARE((img.width() - 32) % 4, 0);
        // The last pixel of the margin. The next one along the diagonal, 16, is the first of the
        // code, and the corner of a finder pattern is dark.
        QCOMPARE(img.pixel(15, 15), qRgb(255, 255, 255)); // zona quieta
        QCOMPARE(img.pixel(16, 16), qRgb(0, 0, 0)); // canto do localizador

        // Um link grande demais para um QR: a página tem a tag, o documento não tem a imagem.
        Dados grande = notaCompleta(true);
        // Together with the address the link has over 4000 characters, more than the 2953 bytes
        // that the largest QR code holds in byte mode.
        grande.chaveAcesso = QString(4000, QLatin1Char('7'));
        QTextDocument outro;
        Danfse::incluirQrCode(&outro, grande);
        QVERIFY(outro
                    .resource(QTextDocument::ImageResource,
                        QUrl(QStringLiteral("orvalis-nfse://qrcode.png")))
                    .isNull());
        // The page looks only at whether there is a key, not at whether the link fits in a code.
        QVERIFY(Danfse::html(grande).contains(QStringLiteral("<img src=")));
    }

    // Checks the finished file from outside, with tools that don't share code with the program:
    // pdftotext for the words, pdfinfo for title and page, and pdftoppm with zbarimg to read the
    // QR code from a picture of the page, as a phone would.
    void pdf()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        EXIGIR_FERRAMENTA(QStringLiteral("pdftoppm"));
        EXIGIR_FERRAMENTA(QStringLiteral("zbarimg"));
        EXIGIR_FERRAMENTA(QStringLiteral("pdfinfo"));
        const Dados d = notaCompleta(false);
        const QByteArray bytes = Danfse::pdf(d);
        QVERIFY(bytes.startsWith("%PDF-"));
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("nota.pdf"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out what QFile still holds. The tools below open the file by its path and
        // would otherwise find it cut short.
        f.close();

        const Saida texto = rodar(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
        QCOMPARE(texto.codigo, 0);
        const QString t = QString::fromUtf8(texto.texto);
        // The name appears here with its real < and &, which shows that the escaping made for the
        // HTML is undone when the page is drawn.
        for (const QString& trecho : {QStringLiteral("DANFSe - Documento Auxiliar da NFS-e"),
                 QStringLiteral("NFS-e nº 12"), QStringLiteral("Imobiliária <Aurora> & Filhos"),
                 QStringLiteral("CNPJ 12.ABC.345/01DE-35"),
                 QStringLiteral("COBRANÇAS DO CONDOMÍNIO"), QStringLiteral("Fundo de obras"),
                 QStringLiteral("R$ 30,50"), QStringLiteral("VALOR LÍQUIDO"),
                 QStringLiteral("R$ 1.234,50"), chaveDaNota})
            QVERIFY2(t.contains(trecho), qPrintable(trecho + QStringLiteral(" em:\n") + t));

        const Saida info = rodar(QStringLiteral("pdfinfo"), {arquivo});
        QCOMPARE(info.codigo, 0);
        // pdfinfo lines its values up in a column, so the spaces after each label are part of the
        // text being compared.
        QVERIFY2(info.texto.contains("Title:           NFS-e 12"), info.texto.constData());
        QVERIFY2(info.texto.contains("Creator:         Vindara"), info.texto.constData());
        // One page is part of the expected layout: a change that pushes this note onto a second
        // page fails here.
        QVERIFY2(info.texto.contains("Pages:           1"), info.texto.constData());
        QVERIFY2(info.texto.contains("(A4)"), info.texto.constData());

        const QString prefixo = pasta.filePath(QStringLiteral("pagina"));
        // With -singlefile the tool adds no page number to the name, so the picture is exactly the
        // prefix plus .png.
        const Saida img = rodar(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), arquivo, prefixo});
        QCOMPARE(img.codigo, 0);
        const QImage pagina(prefixo + QStringLiteral(".png"));
        QVERIFY(!pagina.isNull());
        // A4 a 150 ppp: 1240 x 1754.
        QVERIFY(qAbs(pagina.width() - 1240) <= 2);
        // At 150 dots per inch, 210 x 297 mm comes to 1240.2 x 1753.9 pixels, so a small
        // difference is left for rounding.
        QVERIFY(qAbs(pagina.height() - 1754) <= 2);
        // --raw prints the content alone, without the kind of code in front. The line end that the
        // tool adds is trimmed before the comparison.
        const Saida qr = rodar(QStringLiteral("zbarimg"),
            {QStringLiteral("--raw"), QStringLiteral("-q"), prefixo + QStringLiteral(".png")});
        QCOMPARE(qr.codigo, 0);
        QCOMPARE(
            QString::fromUtf8(qr.texto).trimmed(), OrvalisNfse::linkConsultaPublica(d.chaveAcesso));
    }

    void nomeArquivo_data()
    {
        QTest::addColumn<QString>("competencia");
        QTest::addColumn<QString>("numeroNfse");
        QTest::addColumn<QString>("numeroDps");
        QTest::addColumn<bool>("teste");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("nome");
        // The slash is taken out, because in a file name it would start a folder. 2025-03 becomes
        // março-2025, and a test note is marked right after its number.
        QTest::newRow("teste com barra") << "2025-03"
                                         << "123"
                                         << "" << true << "Bloco A/12"
                                         << "NFS-e 123 (teste) - Bloco A12 - março-2025.pdf";
        // An empty reference goes away together with its separator. The part for the month keeps
        // its dash even when there is no month.
        QTest::newRow("sem mês") << ""
                                 << "123"
                                 << "" << false << ""
                                 << "NFS-e 123 - .pdf";
        // While the note has no number of its own, the number of the DPS takes its place.
        QTest::newRow("número da DPS") << "2024-12"
                                       << ""
                                       << "7" << false << "Aluguel de imóvel"
                                       << "NFS-e 7 - Aluguel de imóvel - dezembro-2024.pdf";
        // The characters that Windows forbids in file names are removed, with nothing put in their
        // place. A month that can't be read is used as it came.
        QTest::newRow("proibidos saem") << "x"
                                        << "1"
                                        << "" << false << "a\\b:c*d?e\"f<g>h|i"
                                        << "NFS-e 1 - abcdefghi - x.pdf";
    }

    void nomeArquivo()
    {
        QFETCH(QString, competencia);
        QFETCH(QString, numeroNfse);
        QFETCH(QString, numeroDps);
        QFETCH(bool, teste);
        QFETCH(QString, referencia);
        QFETCH(QString, nome);
        Dados d;
        d.competencia = competencia;
        d.numeroNfse = numeroNfse;
        d.numeroDps = numeroDps;
        d.teste = teste;
        d.referencia = referencia;
        QCOMPARE(Danfse::nomeArquivo(d), nome);
    }

    void dinheiroELinha()
    {
        QCOMPARE(Danfse::dinheiro(1234.5), QStringLiteral("R$\u00a01.234,50"));
        // The minus sign goes next to the number, after the currency sign.
        QCOMPARE(Danfse::dinheiro(-1234.5), QStringLiteral("R$\u00a0-1.234,50"));
        // O double de 0,285 e de 1,005 fica logo abaixo do meio centavo.
        QCOMPARE(Danfse::dinheiro(0.285), QStringLiteral("R$\u00a00,29"));
        // Here half a cent goes up even though the stored double is just below it, unlike
        // formatarValor, which gives 1.00 for the same number. The two functions can't be swapped
        // for each other.
        QCOMPARE(Danfse::dinheiro(1.005), QStringLiteral("R$\u00a01,01"));
        // A value made only of spaces gives no row at all, so the page has no label without
        // content.
        QCOMPARE(Danfse::linhaTabela(QStringLiteral("Nome"), QStringLiteral("   ")), QString());
        // The label is escaped, and a value that isn't blank keeps the spaces around it.
        QCOMPARE(Danfse::linhaTabela(QStringLiteral("A&B"), QStringLiteral(" x ")),
            QStringLiteral("<tr><td width=\"30%\"><span "
                           "style=\"color:#555;\">A&amp;B</span></td><td> x </td></tr>"));
    }
};

// QImage, QTextDocument and the drawing of the PDF need a GUI application with fonts, so the plain
// QCoreApplication of the other test program wouldn't be enough.
QTEST_MAIN(TesteDanfse)
#include "tst_nfse_cliente_danfse.moc"
