/*
 * Stores an issued service note in a test database, loads it back, renders it to PDF and reads the
 * PDF text to check what was printed. A data row carries the issuer key, the note XML and two
 * lists: phrases the page must contain and phrases it must not. The XML is stored gzipped and in
 * base64, loaded by note id into a Danfse::Dados, and that structure is what the PDF is drawn
 * from. The database is local to the test function, so a row sees nothing of the one before.
 */
#include "Apoio.h"
#include "Danfse.h"
#include "LerPdf.h"
#include "NfseDanfse.h"
#include "OrvalisNfse.h"

#include <QTemporaryDir>
#include <QTest>

// O PDF de uma nota de cada tipo, lido de volta: o leiaute e o ISS são os da
// nota emitida (o condomínio sem ISS; a taxa, o aluguel do proprietário e a
// intermediação de venda com o ISS do XML).
namespace {

QString nota(const QString& cTribNac, const QString& tomador, const QString& iss,
    const QString& aliquota, const QString& cobrancas)
{
    // The five-argument arg() fills the markers in one pass, so a percent sign inside a value is
    // not expanded again. The values go in as raw text: a taxpayer name with & or < would break
    // the XML.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<NFSe xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.01\">"
        "<infNFSe Id=\"NFS35095022211222333000181000000000001226030000000127\">"
        "<xLocEmi>Campinas</xLocEmi><nNFSe>12</nNFSe><dhProc>2026-03-10T14:22:05-03:00</dhProc>"
        "<emit><CNPJ>11222333000181</CNPJ><xNome>Imobiliária Aurora</xNome></emit>"
        "<valores><vISSQN>%3</vISSQN></valores>"
        "<DPS versao=\"1.01\"><infDPS Id=\"DPS1\"><tpAmb>2</tpAmb><serie>1</serie><nDPS>5</nDPS>"
        "<toma><CPF>52998224725</CPF><xNome>%2</xNome></toma>"
        "<serv><cServ><cTribNac>%1</cTribNac><xDescServ>Serviço do mês</xDescServ></cServ></serv>"
        "<valores><vServPrest><vServ>4100.00</vServ></vServPrest>"
        "<trib><tribMun><tribISSQN>1</tribISSQN>%4</tribMun></trib></valores>"
        "%5</infDPS></DPS></infNFSe></NFSe>")
                            .arg(cTribNac, tomador, iss,
                                aliquota.isEmpty()
                                    ? QString()
                                    : QStringLiteral("<pAliq>%1</pAliq>").arg(aliquota),
                                cobrancas);
    return QString::fromLatin1(OrvalisNfse::gzip(xml.toUtf8()).toBase64());
}

} // namespace

class TstNfseTelaImpressao : public QObject
{
    Q_OBJECT

private slots:
    void notaDeCadaTipo_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("tem");
        QTest::addColumn<QStringList>("naoTem");
        const QString condominial = QStringLiteral("Não incide (operações condominiais)");
        const QString cobrancasDoCondominio = QStringLiteral("COBRANÇAS DO CONDOMÍNIO");
        // The XML does not mention "Casa 1", so finding it in the PDF shows that the unit was
        // fetched from the database through id_cota. With zero ISS the page must state that the
        // tax does not apply and print no rate.
        QTest::newRow("condomínio")
            << qint64(5)
            << nota("990501", "Diego Alves", "0.00", "",
                   "<IBSCBS><condominios><dVencOrig>2026-03-10</dVencOrig><gCobranca>"
                   "<tpCobranca>01</tpCobranca><vCobranca>4100.00</vCobranca></gCobranca>"
                   "</condominios></IBSCBS>")
            << QStringList{"TOMADOR (CONDÔMINO)", cobrancasDoCondominio, condominial, "Casa 1"}
            << QStringList{"Alíquota"};
        // The expected tax agrees with the fixed service value in the XML: 2% of 4100.00 is 82.00,
        // printed with a decimal comma. The next rows follow suit, with 5% giving 205.00 and 3%
        // giving 123.00.
        QTest::newRow("taxa de administração")
            << qint64(0) << nota("171201", "Ana Souza", "82.00", "2.00", "")
            << QStringList{"TOMADOR (PROPRIETÁRIO)", "Alíquota 2,00% - R$ 82,00"}
            << QStringList{cobrancasDoCondominio, condominial};
        QTest::newRow("aluguel do proprietário")
            << qint64(-20) << nota("990301", "Carla Dias", "205.00", "5.00", "")
            << QStringList{"TOMADOR (INQUILINO)", "Alíquota 5,00% - R$ 205,00"}
            << QStringList{cobrancasDoCondominio, condominial, "CONDÔMINO"};
        QTest::newRow("comissão de venda")
            << qint64(-1) << nota("100501", "Bruno Lima", "123.00", "3.00", "")
            << QStringList{"TOMADOR (PROPRIETÁRIO)", "Alíquota 3,00% - R$ 123,00"}
            << QStringList{cobrancasDoCondominio, condominial};
    }
    void notaDeCadaTipo()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, xml);
        QFETCH(QStringList, tem);
        QFETCH(QStringList, naoTem);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql("INSERT INTO grupos (id, nome, tipo) VALUES (5, 'Ipê', 'condominio')"));
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, 'casa', "
            "'Casa 1')"));
        QVERIFY(
            Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 0)"));
        // Only a positive key, a condominium, ties the note to cota 101. The other issuers store 0
        // there, so their rows run without a unit behind the note.
        QVERIFY(Apoio::sql(
            "INSERT INTO nfse_notas (id, id_grupo, id_cota, competencia, ambiente, n_dps, serie, "
            "situacao, nfse_xml_gz_b64) VALUES (1, ?, ?, '2026-03', '2', '5', '1', 'emitida', ?)",
            {chave, chave > 0 ? 101 : 0, xml}));
        Danfse::Dados d;
        QString erro;
        bool lido = false;
        QVERIFY2(NfseDanfse::carregar(1, &d, &erro, &lido), qPrintable(erro));
        QTemporaryDir pasta;
        const LerPdf::Pdf pdf = LerPdf::ler(pasta.path(), Danfse::pdf(d));
        QVERIFY(pdf.paginas > 0);
        // O texto do PDF sem as quebras de linha do leiaute.
        const QString texto = pdf.texto.simplified();
        // The whole text goes into the failure message, because a missing phrase alone would not
        // tell whether the layout or the loaded data changed.
        for (const QString& t : tem)
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" | ") + texto));
        for (const QString& t : naoTem)
            QVERIFY2(!texto.contains(t), qPrintable(t + QStringLiteral(" | ") + texto));
    }
};

QTEST_MAIN(TstNfseTelaImpressao)
#include "tst_nfse_tela_impressao.moc"
