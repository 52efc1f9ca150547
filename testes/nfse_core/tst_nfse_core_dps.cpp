#include "NfseCore.h"

#include <QStringList>
#include <QTest>

using NfseCore::CobrancaCota;
using NfseCore::Dps;
using NfseCore::DpsCondominio;
using NfseCore::PedidoCancelamento;

Q_DECLARE_METATYPE(Dps)
Q_DECLARE_METATYPE(DpsCondominio)
Q_DECLARE_METATYPE(std::string)

namespace {

const std::string cnpjImobiliaria = "11222333000181";
const std::string cpfTomador = "52998224725";

// Nota de taxa de administração que passa em todas as conferências.
Dps notaValida()
{
    Dps d;
    d.dhEmi = "2026-03-10T09:30:00-03:00";
    d.verAplic = "Vindara 0.0.24";
    d.nDPS = "27";
    d.dCompet = "2026-03-10";
    d.cLocEmi = "3509502";
    d.docPrestador = cnpjImobiliaria;
    d.docTomador = cpfTomador;
    d.xNome = "Carla Dias";
    d.xDescServ = "Taxa de administração de março";
    d.vServ = "150.00";
    return d;
}

DpsCondominio cotaValida()
{
    DpsCondominio d;
    d.dhEmi = "2026-03-10T09:30:00-03:00";
    d.verAplic = "Vindara 0.0.24";
    d.nDPS = "5";
    d.dCompet = "2026-03-01";
    d.cLocEmi = "3509502";
    d.docPrestador = "98765432000198";
    d.docTomador = cpfTomador;
    d.xNome = "Diego Alves";
    d.xDescServ = "Cota condominial de março";
    d.CEP = "13010-000";
    d.xLgr = "Rua das Flores";
    d.nro = "100";
    d.dVencOrig = "2026-03-10";
    d.cobrancas = {{"01", "", "450.00"}, {"99", "Fundo de obras", "30.00"}};
    return d;
}

QString linhas(const QStringList& l)
{
    return l.join(QLatin1Char('\n'));
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string acentos(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "é";
    return s;
}

const QString vMunicipio
    = QStringLiteral("Informe o código IBGE do município (7 dígitos) na configuração da nota.");
const QString vNumero = QStringLiteral("Número da DPS inválido.");
const QString vSerie = QStringLiteral("Série inválida.");
const QString vValor = QStringLiteral("O valor do serviço deve ser maior que zero.");
const QString vNbs1 = QStringLiteral("O código NBS deve ter 9 dígitos (ou ficar em branco).");
const QString vNbs2 = QStringLiteral("O código NBS tem 9 dígitos (ex.: 110011100 = 1.1001.11.00).");
const QString vNbs3 = QStringLiteral(
    "IBS/CBS: informe o código NBS na configuração (administração: 1.1001.11.00).");
const QString vVersao = QStringLiteral("Versão do aplicativo inválida.");
const QString vDatas = QStringLiteral("Data de emissão ou de competência inválida.");
const QString vLetras = QStringLiteral(
    "O CNPJ de quem emite tem letras, e o identificador da DPS só aceita números.");
const QString vRepete = QStringLiteral(
    "O mesmo tipo de cobrança aparece duas vezes na nota (só o \"99 - Outra\" pode repetir).");
const QString vCobrancaZero = QStringLiteral("Cobrança com valor zerado ou inválido.");
const QString vQuantas = QStringLiteral("A nota precisa de 1 a 20 cobranças.");

} // namespace

class TesteDps : public QObject
{
    Q_OBJECT

private slots:
    void identificadores_data()
    {
        QTest::addColumn<std::string>("obtido");
        QTest::addColumn<std::string>("esperado");

        Dps d = notaValida();
        QTest::newRow("DPS de CNPJ")
            << NfseCore::idDps(d) << std::string("DPS350950221122233300018100001000000000000027");
        Dps cpf = d;
        cpf.tipoPrestador = "CPF";
        cpf.docPrestador = "529.982.247-25";
        QTest::newRow("DPS de CPF")
            << NfseCore::idDps(cpf) << std::string("DPS350950210005299822472500001000000000000027");
        DpsCondominio so;
        so.tpAmb = "1";
        so.cLocEmi = d.cLocEmi;
        so.docPrestador = d.docPrestador;
        so.nDPS = d.nDPS;
        QTest::newRow("condomínio igual à nota") << NfseCore::idDps(so) << NfseCore::idDps(d);
        Dps longo = d;
        longo.serie = "00000";
        longo.nDPS = "123456789012345";
        QTest::newRow("série e número cheios")
            << NfseCore::idDps(longo)
            << std::string("DPS3509502211222333000181000001234567890123"
                           "45");

        PedidoCancelamento p;
        p.chNFSe = "35095022 11222333000181 0000000000000001 2603 1234567890";
        QTest::newRow("evento 1.01")
            << NfseCore::idEvento(p)
            << std::string("PRE3509502211222333000181000000000000000126031234567890"
                           "101101");
        p.versao100 = true;
        QTest::newRow("evento 1.00")
            << NfseCore::idEvento(p)
            << std::string("PRE3509502211222333000181000000000000000126031234567890"
                           "101101001");

        DpsCondominio c;
        c.cobrancas = {{"01", "", "100.00"}, {"02", "", "50.5"}, {"03", "", "0.25"}};
        QTest::newRow("total de três") << NfseCore::totalCobrancas(c) << std::string("150.75");
        c.cobrancas = {{"01", "", "7"}};
        QTest::newRow("total inteiro") << NfseCore::totalCobrancas(c) << std::string("7.00");
        c.cobrancas = {{"01", "", "1234.5"}, {"02", "", "999999999999999.99"}};
        QTest::newRow("total grande")
            << NfseCore::totalCobrancas(c) << std::string("1000000000001234.49");
        c.cobrancas.clear();
        QTest::newRow("sem cobranças") << NfseCore::totalCobrancas(c) << std::string("0.00");
    }

    void identificadores()
    {
        QFETCH(std::string, obtido);
        QFETCH(std::string, esperado);
        QCOMPARE(q(obtido), q(esperado));
        if (obtido.rfind("DPS", 0) == 0)
            QCOMPARE(obtido.size(), std::size_t(45));
    }

    void validarNota_data()
    {
        QTest::addColumn<Dps>("dps");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("válida") << notaValida() << QString();
        QTest::newRow("padrão") << Dps()
                                << linhas({vMunicipio,
                                       "O CNPJ de quem emite (do certificado) é inválido.", vNumero,
                                       "A descrição do serviço está vazia.", vValor,
                                       "O CPF do tomador é inválido.",
                                       "O nome do tomador está vazio.", vVersao, vDatas});
        Dps d = notaValida();
        d.cNBS = "11001110";
        QTest::newRow("NBS de 8 dígitos") << d << linhas({vNbs1, vNbs2});
        d.comIbsCbs = true;
        QTest::newRow("NBS de 8 dígitos com IBS/CBS") << d << linhas({vNbs1, vNbs2, vNbs3});
        d.cNBS.clear();
        QTest::newRow("NBS vazio com IBS/CBS") << d << linhas({vNbs3});
        d.cNBS = "1.1001.11.00";
        QTest::newRow("NBS pontuado com IBS/CBS") << d << QString();
        for (const char* c : {"020-301", " 20301"}) {
            Dps i = d;
            i.cIndOp = c;
            QTest::newRow(qPrintable(QStringLiteral("cIndOp \"%1\"").arg(c)))
                << i
                << QStringLiteral(
                       "IBS/CBS: o indicador da operação (cIndOp) tem 6 dígitos (ex.: 020301).");
        }
        d.cIndOp = "020301";
        QTest::newRow("cIndOp certo") << d << QString();
        d.CST = "20";
        d.cClassTrib = "2000460";
        QTest::newRow("CST e classificação")
            << d
            << linhas({"IBS/CBS: o CST tem 3 dígitos (ex.: 200).",
                   "IBS/CBS: a classificação (cClassTrib) tem 6 dígitos (ex.: 200046)."});

        for (const char* n : {"0", "0123", "1234567890123456", "12a", ""}) {
            Dps x = notaValida();
            x.nDPS = n;
            QTest::newRow(qPrintable(QStringLiteral("nDPS \"%1\"").arg(n))) << x << vNumero;
        }
        for (const char* n : {"1", "123456789012345"}) {
            Dps x = notaValida();
            x.nDPS = n;
            QTest::newRow(qPrintable(QStringLiteral("nDPS \"%1\"").arg(n))) << x << QString();
        }
        for (const char* s : {"123456", "", "1 "}) {
            Dps x = notaValida();
            x.serie = s;
            QTest::newRow(qPrintable(QStringLiteral("série \"%1\"").arg(s))) << x << vSerie;
        }
        Dps s5 = notaValida();
        s5.serie = "00000";
        QTest::newRow("série 00000") << s5 << QString();

        for (const char* v : {"0", "0.00", "0.0", "00", "000.00", "1,50", "5.", ".5", "1.234",
                 "-1.00", " 1.00", "1234567890123456.00"}) {
            Dps x = notaValida();
            x.vServ = v;
            QTest::newRow(qPrintable(QStringLiteral("vServ \"%1\"").arg(v))) << x << vValor;
        }
        for (const char* v : {"0.01", "0.1", "123456789012345.99", "10"}) {
            Dps x = notaValida();
            x.vServ = v;
            QTest::newRow(qPrintable(QStringLiteral("vServ \"%1\"").arg(v))) << x << QString();
        }

        Dps longa = notaValida();
        longa.xDescServ = acentos(2000);
        QTest::newRow("2000 caracteres acentuados") << longa << QString();
        longa.xDescServ += "a";
        QTest::newRow("2001 caracteres")
            << longa << QStringLiteral("A descrição do serviço passou de 2000 caracteres.");

        Dps letras = notaValida();
        letras.docPrestador = "12.ABC.345/01DE-35";
        QTest::newRow("CNPJ de quem emite com letras") << letras << vLetras;
        letras.docPrestador = "12ABC34501DE36";
        QTest::newRow("CNPJ com letras e dígito errado")
            << letras << linhas({"O CNPJ de quem emite (do certificado) é inválido.", vLetras});

        Dps me = notaValida();
        me.opSimpNac = "3";
        me.pTotTribSN = "6,00";
        QTest::newRow("ME/EPP sem regime e percentual com vírgula")
            << me
            << linhas({"ME/EPP do Simples Nacional: informe o regime de apuração.",
                   "ME/EPP do Simples Nacional: informe o percentual aproximado dos tributos (ex.: "
                   "6.00)."});
        Dps imovel = notaValida();
        imovel.comImovel = true;
        imovel.CEP = "1301000";
        imovel.xLgr = "Rua A";
        imovel.nro = "1";
        QTest::newRow("imóvel sem CEP completo, mesmo sem IBS/CBS")
            << imovel
            << QStringLiteral(
                   "Falta o endereço do imóvel (CEP, rua e número) no cadastro do imóvel.");
        Dps tudo = notaValida();
        tudo.tpAmb = "3";
        tudo.opSimpNac = "4";
        tudo.cTribNac = "17120";
        tudo.pAliq = "2,0";
        tudo.tribISSQN = "5";
        tudo.tipoTomador = "CNPJ";
        tudo.xNome = " \t";
        QTest::newRow("vários erros, na ordem")
            << tudo
            << linhas({"Ambiente inválido.", "Informe a situação no Simples Nacional.",
                   "O código de tributação nacional deve ter 6 dígitos (administração: 171201).",
                   "Alíquota do ISS inválida (ex.: 2.00).", "O CNPJ do tomador é inválido.",
                   "O nome do tomador está vazio.", "Tributação do ISS inválida."});
    }

    void validarNota()
    {
        QFETCH(Dps, dps);
        QFETCH(QString, esperado);
        QCOMPARE(q(NfseCore::validar(dps)), esperado);
    }

    void validarCota_data()
    {
        QTest::addColumn<DpsCondominio>("dps");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("válida") << cotaValida() << QString();
        QTest::newRow("padrão")
            << DpsCondominio()
            << linhas({vMunicipio, "O CNPJ do condomínio (do certificado) é inválido.", vNumero,
                   "A descrição está vazia.", "Falta o CPF/CNPJ de quem paga a cota (o tomador).",
                   "Falta o CEP do imóvel (8 dígitos).",
                   "Falta o endereço do imóvel (rua e número).",
                   "Falta a data de vencimento da cota.", vQuantas, vVersao, vDatas});

        DpsCondominio muitas = cotaValida();
        muitas.cobrancas.clear();
        for (int i = 1; i <= 21; ++i)
            muitas.cobrancas.push_back(
                {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), "",
                    i == 21 ? "0" : "10.00"});
        QTest::newRow("21 cobranças") << muitas << linhas({vQuantas, vCobrancaZero});

        DpsCondominio tres = cotaValida();
        tres.cobrancas
            = {{"05", "", "1.00"}, {"05", "", "2.00"}, {"01", "", "3.00"}, {"05", "", "4.00"}};
        QTest::newRow("05 três vezes") << tres << linhas({vRepete, vRepete, vRepete});

        DpsCondominio outras = cotaValida();
        outras.cobrancas = {{"99", "Multa", "1.00"}, {"99", "Juros", "2.00"}};
        QTest::newRow("dois 99 com descrição") << outras << QString();
        outras.cobrancas = {{"99", "  ", "1.00"}, {"5", "", "2.00"}, {"0a", "", "2.00"}};
        QTest::newRow("99 sem descrição e tipos inválidos")
            << outras
            << linhas({"A cobrança \"99 - Outra\" precisa de descrição.",
                   "Tipo de cobrança inválido.", "Tipo de cobrança inválido."});

        for (const char* v : {"0", "0.00", "0.0", "000.00", "1,00", "", "1234567890123456"}) {
            DpsCondominio x = cotaValida();
            x.cobrancas[0].vCobranca = v;
            QTest::newRow(qPrintable(QStringLiteral("cobrança \"%1\"").arg(v)))
                << x << vCobrancaZero;
        }

        DpsCondominio semTomador = cotaValida();
        semTomador.docTomador.clear();
        semTomador.xNome.clear();
        QTest::newRow("sem quem paga")
            << semTomador << QStringLiteral("Falta o CPF/CNPJ de quem paga a cota (o tomador).");
        DpsCondominio tomadorRuim = cotaValida();
        tomadorRuim.docTomador = "52998224724";
        tomadorRuim.xNome = " ";
        QTest::newRow("quem paga inválido e sem nome")
            << tomadorRuim
            << linhas({"O CPF de quem paga a cota é inválido.",
                   "O nome de quem paga a cota está vazio."});

        DpsCondominio longa = cotaValida();
        longa.xDescServ = acentos(2000);
        QTest::newRow("2000 caracteres acentuados") << longa << QString();
        longa.xDescServ += "é";
        QTest::newRow("2001 caracteres")
            << longa << QStringLiteral("A descrição passou de 2000 caracteres.");

        DpsCondominio letras = cotaValida();
        letras.docPrestador = "12ABC34501DE35";
        QTest::newRow("CNPJ do condomínio com letras") << letras << vLetras;

        DpsCondominio codigos = cotaValida();
        codigos.CST = "41";
        codigos.cNBS = "12345";
        codigos.cTribNac = "99050";
        QTest::newRow("códigos")
            << codigos
            << linhas({"O código de tributação nacional deve ter 6 dígitos (condomínio: 990501).",
                   vNbs1, "IBS/CBS: CST (3 dígitos) e cClassTrib (6 dígitos) inválidos."});
    }

    void validarCota()
    {
        QFETCH(DpsCondominio, dps);
        QFETCH(QString, esperado);
        QCOMPARE(q(NfseCore::validar(dps)), esperado);
    }

    void documentos_data()
    {
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<std::string>("texto");
        QTest::addColumn<bool>("valido");

        QTest::newRow("CPF") << true << std::string("52998224725") << true;
        QTest::newRow("CPF pontuado") << true << std::string("529.982.247-25") << true;
        QTest::newRow("CPF dígito errado") << true << std::string("529.982.247-24") << false;
        QTest::newRow("CPF todos iguais") << true << std::string("111.111.111-11") << false;
        QTest::newRow("CPF com 10") << true << std::string("5299822472") << false;
        QTest::newRow("CPF com 12") << true << std::string("529982247250") << false;
        QTest::newRow("CNPJ") << false << std::string("11222333000181") << true;
        QTest::newRow("CNPJ pontuado") << false << std::string("11.222.333/0001-81") << true;
        QTest::newRow("CNPJ dígito errado") << false << std::string("11222333000182") << false;
        QTest::newRow("CNPJ com letras") << false << std::string("12.ABC.345/01DE-35") << true;
        QTest::newRow("CNPJ com letras minúsculas")
            << false << std::string("12abc34501de35") << true;
        QTest::newRow("CNPJ todos iguais") << false << std::string("00000000000000") << false;
        QTest::newRow("CNPJ letra no dígito") << false << std::string("12ABC34501DE3A") << false;
        QTest::newRow("CNPJ com 13") << false << std::string("1122233300018") << false;
        QTest::newRow("CNPJ com 15") << false << std::string("112223330001811") << false;
        QTest::newRow("CNPJ vazio") << false << std::string() << false;
    }

    void documentos()
    {
        QFETCH(bool, cpf);
        QFETCH(std::string, texto);
        QFETCH(bool, valido);
        QCOMPARE(cpf ? NfseCore::cpfValido(texto) : NfseCore::cnpjValido(texto), valido);
    }

    void textos_data()
    {
        QTest::addColumn<std::string>("obtido");
        QTest::addColumn<std::string>("esperado");
        QTest::newRow("aparar") << NfseCore::aparar("\tTexto do meio\r\n")
                                << std::string("Texto do meio");
        QTest::newRow("aparar brancos") << NfseCore::aparar("   ") << std::string();
        QTest::newRow("aparar não mexe em UTF-8") << NfseCore::aparar("\xC2\xA0"
                                                                      "ação\xC2\xA0")
                                                  << std::string("\xC2\xA0"
                                                                 "ação\xC2\xA0");
        QTest::newRow("elemento") << NfseCore::escaparXml("x", "  Silva & Souza <Ltda> \"a\" 'b' ")
                                  << std::string("<x>Silva &amp; Souza &lt;Ltda&gt; \"a\" 'b'</x>");
        QTest::newRow("retorno de carro")
            << NfseCore::escaparXml("x", "a\rb\nc") << std::string("<x>a&#xD;b\nc</x>");
        QTest::newRow("elemento vazio") << NfseCore::escaparXml("x", " ") << std::string("<x></x>");
        QTest::newRow("opcional vazio")
            << NfseCore::escaparXmlOpcional("x", " \t") << std::string();
        QTest::newRow("opcional") << NfseCore::escaparXmlOpcional("x", "1")
                                  << std::string("<x>1</x>");
        QTest::newRow("só dígitos") << NfseCore::soDigitos("12.AB/é-3 4") << std::string("1234");
        QTest::newRow("zeros") << NfseCore::zerosAEsquerda("123", 5) << std::string("00123");
        QTest::newRow("zeros sem cortar")
            << NfseCore::zerosAEsquerda("123456", 5) << std::string("123456");
        std::string juntas;
        NfseCore::juntarLinha(juntas, "a");
        QTest::newRow("primeira linha") << juntas << std::string("a");
        NfseCore::juntarLinha(juntas, "b");
        NfseCore::juntarLinha(juntas, "");
        QTest::newRow("mais linhas") << juntas << std::string("a\nb\n");
    }

    void textos()
    {
        QFETCH(std::string, obtido);
        QFETCH(std::string, esperado);
        QCOMPARE(q(obtido), q(esperado));
    }

    void decimais_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        for (const char* s : {"5", "12.3", "12.34", "0"})
            QTest::newRow(s) << QString::fromUtf8(s) << true;
        for (const char* s : {"12.", ".5", "1.234", "1,50", "", "-1", "+1", "1.2.3", " 1"})
            QTest::newRow(s[0] ? s : "vazio") << QString::fromUtf8(s) << false;
    }

    void decimais()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(NfseCore::decimalValido(texto.toStdString()), valido);
    }

    void disponivel() { QVERIFY(NfseCore::disponivel()); }
};

QTEST_GUILESS_MAIN(TesteDps)
#include "tst_nfse_core_dps.moc"
