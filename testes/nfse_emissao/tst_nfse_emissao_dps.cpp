/*
 * Exercises the path from a note line and its issuer settings to a signed DPS, plus the note text,
 * the issuer lookup and the certificate check. initTestCase makes three PFX certificates and a
 * schema copy that the later tests share, so tests that need a certificate first ask whether it
 * exists. Tests that read registrations open their own test database and, apart from the
 * condominium DPS, fill it with the same fixed rows. The DPS tests fill the structure, compare its
 * fields, validate it, generate the XML and look for the signature; for some agency and owner
 * cases xmllint then checks the XML against the schema.
 */
#include "Apoio.h"
#include "CertificadoA1.h"
#include "EsquemasNfse.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseEmissor.h"
#include "OkExigido.h"
#include "OrvalisNfse.h"

#include <QTemporaryDir>
#include <QTest>

using Apoio::sql;

// Needed so Nfse::Linha can be a column in descricao_data and be read back by QFETCH. It stays at
// global scope, outside the anonymous namespace, because it specializes a Qt template.
Q_DECLARE_METATYPE(Nfse::Linha)

namespace {

// The macro must expand to a string literal, since it is joined to "/nfse" at compile time.
const QString referencias = QStringLiteral(VINDARA_REFERENCIAS "/nfse");

// Base line that the other builders adjust. Amounts, address and property are left untouched, so
// each builder sets what its case needs. Person 12 is the same id that codigoNbs links to
// properties.
Nfse::Linha linha(qint64 idCota, const QString& unidade, const QStringList& meses = {})
{
    Nfse::Linha l;
    l.idCota = idCota;
    l.idPessoa = 12;
    l.unidade = unidade;
    l.nome = QStringLiteral("Carla Dias");
    l.documento = QStringLiteral("52998224725");
    l.tipoDocumento = QStringLiteral("CPF");
    l.competencias = meses;
    return l;
}

// Linha da taxa de administração de Ana (10), com o aluguel que entrou na base.
Nfse::Linha linhaTaxa()
{
    // The zero quota id matters: with a blank template, descricaoDaNota writes the administration
    // fee text for it, while a nonzero id gives the condominium quota text.
    Nfse::Linha l = linha(0, QStringLiteral("Apto 101 - Rua A, 1"));
    l.idPessoa = 10;
    // The double space is deliberate: the filled DPS must carry "Ana Souza" with a single one.
    l.nome = QStringLiteral("Ana  Souza");
    l.documento = QStringLiteral("11222333000181");
    l.tipoDocumento = QStringLiteral("CNPJ");
    l.cobrancas = {{QStringLiteral("99"), QStringLiteral("Apto 101 - Rua A, 1"), 15025}};
    // Amounts are whole cents, so 15025 is R$ 150,25 and becomes "150.25" in the DPS.
    l.valor = 15025;
    l.lancamentos = {40};
    l.detalhes = {QStringLiteral("Aluguel Apto 101 - Rua A, 1 - 03/2026: 1.502,50")};
    l.mostrarRepasse = true;
    // Together with valor this gives the transfer shown in the text: 150250 - 15025 = 135225
    // cents, printed as 1.352,25.
    l.totalRecebido = 150250;
    return l;
}

// Linha do aluguel de Carla, inquilina da Loja 2 de Ana.
Nfse::Linha linhaAluguel()
{
    Nfse::Linha l = linha(0, QStringLiteral("Loja 2"), {QStringLiteral("2026-03")});
    // Property 21 is the shop that montarCadastros registers.
    l.idImovel = 21;
    l.cobrancas = {{QStringLiteral("99"), QStringLiteral("Loja 2"), 220000}};
    l.valor = 220000;
    l.cep = QStringLiteral("13010000");
    // The run of spaces must collapse to one in xLgr, which dpsDaImobiliaria compares with "Rua
    // das Flores".
    l.logradouro = QStringLiteral("Rua das   Flores");
    l.numero = QStringLiteral("100");
    l.complemento = QStringLiteral("Loja 2");
    l.bairro = QStringLiteral("Centro");
    l.inscricaoImobiliaria = QStringLiteral("3421.55.12");
    return l;
}

// Cota da Casa 1 com 20 cobranças (o limite da nota).
Nfse::Linha linhaCota()
{
    Nfse::Linha l = linha(101, QStringLiteral("Casa 1"));
    l.idImovel = 51;
    l.idPessoa = 1;
    l.nome = QStringLiteral("Diego Alves");
    // The first charge has code 01 and no description; the others use code 99 and carry one.
    l.cobrancas = {{QStringLiteral("01"), QString(), 45000}};
    // Charge i is worth i cents, which makes the total easy to check: 2 + 3 + ... + 20 = 209, and
    // 45000 + 209 = 45209, or 452.09. The tab in the description has to come out as a plain space,
    // as in "Item 20".
    for (int i = 2; i <= 20; ++i)
        l.cobrancas.append(
            {QStringLiteral("99"), QStringLiteral("Item\t%1").arg(i), static_cast<qint64>(i)});
    // The total is summed from the charges, so changing the list above keeps the line consistent;
    // the expected 452.09 in dpsDoCondominio would still have to follow by hand.
    for (const Nfse::Cobranca& c : l.cobrancas)
        l.valor += c.valor;
    l.vencimento = QDate(2026, 3, 10);
    l.cep = QStringLiteral("13010000");
    l.logradouro = QStringLiteral("Alameda dos Ipês");
    l.numero = QStringLiteral("100");
    l.complemento = QStringLiteral("Casa 1");
    l.bairro = QStringLiteral("Jardim Ipê");
    l.inscricaoImobiliaria = QStringLiteral("11.1");
    return l;
}

// QCOMPARE wants the same type on both sides, and the DPS fields are std::string, so literals are
// converted here.
std::string s(const char* texto)
{
    return std::string(texto);
}

} // namespace

// O texto da nota, a conferência do certificado e o preenchimento da DPS de
// cada tipo de nota, assinada pelo núcleo e conferida com os esquemas oficiais.
class TstNfseEmissaoDps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Null until initTestCase succeeds, and still null afterwards if openssl was not available.
    // The three certificates are created in the same run and a failed QVERIFY there stops the
    // other tests, so testing this one pointer is enough to know that all three are usable.
    std::shared_ptr<NfseCore::Certificado> m_cnpj; // 11222333000181
    std::shared_ptr<NfseCore::Certificado> m_outro; // 12345678000195
    std::shared_ptr<NfseCore::Certificado> m_cpf; // 52998224725
    QString m_esquema; // DPS_v1.01.xsd da cópia corrigida

    // Maps the name in a data row to a certificate. A name other than "cpf" or "outro" falls back
    // to the CNPJ one, so a typo in a row would not be noticed here. Callers dereference the
    // result and must check m_cnpj first.
    std::shared_ptr<NfseCore::Certificado> certificado(const QString& nome)
    {
        if (nome == QLatin1String("cpf"))
            return m_cpf;
        return nome == QLatin1String("outro") ? m_outro : m_cnpj;
    }

    // Rows shared by the tests. Documents are stored with punctuation while certificates carry
    // digits only, so a match proves that punctuation is ignored. Group 6 has only separators and
    // group 8 an empty string: both must count as having no CNPJ. Ids 9, 77 and 99 are left out on
    // purpose, as tests use them for registrations that do not exist. The && chain stops at the
    // first failed insert, and callers wrap the call in QVERIFY.
    bool montarCadastros()
    {
        return sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj) VALUES (1, 'Imobiliária "
                   "Aurora', '11.222.333/0001-81')")
            && sql("INSERT INTO grupos (id, nome, tipo, cnpj) VALUES (5, 'Residencial Ipê', "
                   "'condominio', '11.222.333/0001-81'), (6, 'Residencial Sem CNPJ', "
                   "'condominio', ' ./-'), (8, 'Condomínio Jardim', 'condominio', '')")
            && sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (10, 'Ana Souza', "
                   "'11.222.333/0001-81'), (34, 'Pessoa Física', '529.982.247-25')")
            && sql("INSERT INTO imoveis (id, tipo, identificacao) VALUES (20, 'casa', 'Casa'), "
                   "(21, 'loja', 'Loja 2'), (22, 'sala', 'Sala 3')");
    }

private slots:
    // Qt Test runs this once before the other tests, and a failure here keeps them from running.
    // Returning early for lack of openssl is not a failure in itself: the certificates stay null
    // and each dependent test decides through Apoio::exigir.
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        OrvalisNfse::Textos t;
        t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
        // Must come before a DPS is filled, because verAplic is compared with the version
        // configured here.
        OrvalisNfse::configurar(t);
        if (!Apoio::exigirFerramenta(QStringLiteral("openssl")))
            return;
        QString erro;
        Apoio::CertificadoA1::Pedido p;
        // The CNPJ travels in the certificate's subject alternative name under this ICP-Brasil
        // identifier, and abrirCertificado has to find it there.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        const QString cnpj
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("cnpj"), p, &erro);
        QVERIFY2(!cnpj.isEmpty(), qPrintable(erro));
        m_cnpj = Nfse::abrirCertificado(cnpj, p.senha, &erro);
        QVERIFY2(m_cnpj, qPrintable(erro));
        // A request with no extra names yields the document 12345678000195, which the mismatch
        // messages expect. It opens with p.senha because neither request changes the default
        // password.
        const QString outro = Apoio::CertificadoA1::criarPfx(
            m_pasta.path(), QStringLiteral("outro"), Apoio::CertificadoA1::Pedido(), &erro);
        QVERIFY2(!outro.isEmpty(), qPrintable(erro));
        m_outro = Nfse::abrirCertificado(outro, p.senha, &erro);
        QVERIFY2(m_outro, qPrintable(erro));
        Apoio::CertificadoA1::Pedido pf;
        pf.nomeComum = QStringLiteral("PESSOA FISICA");
        // In this field the CPF is not at the start: eight digits of birth date come first, then
        // 52998224725, then filler. The comparison with m_cpf->documento below proves that the
        // right slice is taken.
        pf.outrosNomes << QStringLiteral("2.16.76.1.3.1;UTF8:01011980529982247250000000");
        const QString cpf
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("cpf"), pf, &erro);
        QVERIFY2(!cpf.isEmpty(), qPrintable(erro));
        m_cpf = Nfse::abrirCertificado(cpf, pf.senha, &erro);
        QVERIFY2(m_cpf, qPrintable(erro));
        QCOMPARE(m_cpf->documento, s("52998224725"));
        // A wrong password must yield a null certificate and a message in erro.
        QVERIFY(!Nfse::abrirCertificado(cpf, QStringLiteral("errada"), &erro));
        QVERIFY(!erro.isEmpty());

        // The schema copy goes into the temporary folder, so the reference files are not the ones
        // changed, and it lasts as long as m_pasta does.
        const QString copia
            = Apoio::EsquemasNfse::copia101Corrigida(referencias, m_pasta.path(), &erro);
        QVERIFY2(!copia.isEmpty(), qPrintable(erro));
        m_esquema = copia + QStringLiteral("/DPS_v1.01.xsd");
    }

    void versaoDoAplicativo()
    {
        QCOMPARE(Nfse::versaoAplicativo(), QStringLiteral("Vindara " VINDARA_VERSAO));
    }

    // Each row gives a template, a line and the exact text expected. The month 2026-03 and the
    // condominium name are fixed in descricao(), so a line without its own months shows 03/2026.
    void descricao_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<Nfse::Linha>("linha");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("modelo em branco, cota")
            << "  " << linha(3, QStringLiteral("Casa 1"))
            << "Cota condominial de 03/2026 - Casa 1 - Residencial Ipê";
        QTest::newRow("modelo em branco, taxa")
            << "" << linha(0, QStringLiteral("Apto 101; Loja 2"))
            << "Taxa de administração de imóveis - Apto 101; Loja 2";
        // The months are given out of order to show that they are sorted, then joined with commas
        // and a final "e": 03, 01, 02 becomes "01/2026, 02/2026 e 03/2026".
        QTest::newRow("três meses fora de ordem")
            << Nfse::descricaoPadraoAluguel()
            << linha(0, QStringLiteral("Loja 2"),
                   {QStringLiteral("2026-03"), QStringLiteral("2026-01"),
                       QStringLiteral("2026-02")})
            << "Aluguel de 01/2026, 02/2026 e 03/2026 - Loja 2";
        QTest::newRow("dois meses")
            << "{competencia}"
            << linha(0, QString(), {QStringLiteral("2026-02"), QStringLiteral("2026-01")})
            << "01/2026 e 02/2026";
        QTest::newRow("repasse e total")
            << Nfse::descricaoPadraoTaxaAdministracao() << linhaTaxa()
            << "Taxa de administração de imóveis - Apto 101 - Rua A, 1\nAluguel Apto 101 - Rua "
               "A, 1 - 03/2026: 1.502,50\nRepasse ao proprietário: 1.352,25\nTotal da nota: R$ "
               "150,25";
        // mostrarRepasse is still true in this copy, but with nothing received and no details the
        // text must stay at the unit alone.
        Nfse::Linha semRecebido = linhaTaxa();
        semRecebido.totalRecebido = 0;
        semRecebido.detalhes.clear();
        QTest::newRow("repasse sem aluguel recebido")
            << "{imoveis}" << semRecebido << "Apto 101 - Rua A, 1";
        // Markers are case sensitive: "{Competencia}" is left as written, like the unknown
        // "{xyz}", while the valid ones around them are replaced.
        QTest::newRow("marcadores desconhecidos ficam")
            << "{Competencia} {xyz} {proprietario} de {condominio}"
            << linha(0, QStringLiteral("Apto"))
            << "{Competencia} {xyz} Carla Dias de Residencial Ipê";
        // 2500 letters go in and exactly the first 2000 must come out, with no ellipsis.
        QTest::newRow("corta em 2000") << QString(2500, QLatin1Char('a')) << linha(0, QString())
                                       << QString(2000, QLatin1Char('a'));
    }

    void descricao()
    {
        QFETCH(QString, modelo);
        // This local hides the helper function of the same name, so linha(...) cannot be called
        // inside this test.
        QFETCH(Nfse::Linha, linha);
        QFETCH(QString, esperado);
        QCOMPARE(Nfse::descricaoDaNota(
                     modelo, linha, QStringLiteral("2026-03"), QStringLiteral("Residencial Ipê")),
            esperado);
    }

    // An empty expected text means the certificate is accepted; otherwise it is the full message
    // shown to the user. Keys 0 and -1 are both checked against the agency's document, positive
    // keys against a condominium, and chaveDaPessoa keys against an owner.
    void conferirCertificado_data()
    {
        QTest::addColumn<QString>("certificado");
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("imobiliária, mesmo CNPJ") << "cnpj" << qint64(0) << "";
        QTest::newRow("intermediação, mesmo CNPJ") << "cnpj" << qint64(-1) << "";
        QTest::newRow("imobiliária, outro CNPJ")
            << "outro" << qint64(0)
            << "Este certificado é de outro CNPJ/CPF (12.345.678/0001-95), não o da Imobiliária em "
               "Configurações (11.222.333/0001-81).";
        QTest::newRow("condomínio, mesmo CNPJ") << "cnpj" << qint64(5) << "";
        QTest::newRow("condomínio, outro CNPJ")
            << "outro" << qint64(5)
            << "Este certificado é de outro CNPJ (12.345.678/0001-95), não do condomínio "
               "Residencial "
               "Ipê (11.222.333/0001-81).";
        QTest::newRow("condomínio sem CNPJ")
            << "cnpj" << qint64(6)
            << "O condomínio Residencial Sem CNPJ está sem CNPJ no cadastro (Imóveis > Prédios e "
               "condomínios).";
        // The name already begins with "Condomínio", so the message must not repeat the word
        // before it.
        QTest::newRow("condomínio de nome Condomínio")
            << "cnpj" << qint64(8)
            << "O Condomínio Jardim está sem CNPJ no cadastro (Imóveis > Prédios e condomínios).";
        QTest::newRow("condomínio que não existe")
            << "cnpj" << qint64(9) << "Condomínio não encontrado.";
        QTest::newRow("proprietário, mesmo CNPJ") << "cnpj" << Nfse::chaveDaPessoa(10) << "";
        QTest::newRow("proprietário pessoa física") << "cpf" << Nfse::chaveDaPessoa(34) << "";
        QTest::newRow("certificado de CPF, proprietário com CNPJ")
            << "cpf" << Nfse::chaveDaPessoa(10)
            << "Este certificado é de outro CNPJ (529.982.247-25), não do proprietário Ana Souza "
               "(11.222.333/0001-81).";
        QTest::newRow("proprietário que não existe")
            << "cnpj" << Nfse::chaveDaPessoa(77) << "Proprietário não encontrado.";
    }

    void conferirCertificado()
    {
        QFETCH(QString, certificado);
        QFETCH(qint64, chave);
        QFETCH(QString, esperado);
        if (!Apoio::exigir(bool(m_cnpj), QStringLiteral("os certificados de teste (openssl)")))
            return;
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCadastros());
        // this-> is required because the fetched string hides the member function certificado().
        QCOMPARE(Nfse::conferirCertificado(*this->certificado(certificado), chave), esperado);
        // Covers the agency keys in the rows, 0 and -1; owner keys fall below -10. For these the
        // test also blanks the agency's document, and a lone "-" must count as missing even with a
        // certificate that matched before.
        if (chave <= 0 && chave >= -10) {
            QVERIFY(sql("UPDATE meu_cadastro SET cpf_cnpj = '-'"));
            QCOMPARE(Nfse::conferirCertificado(*m_cnpj, chave),
                QStringLiteral("A Imobiliária está sem CNPJ/CPF (Configurações → Imobiliária)."));
        }
    }

    void nomeDoPrestador()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCadastros());
        // Folds the ok flag into the returned text, so one comparison can tell a failed read,
        // "(não lido)", from a successful read that found nobody, which gives an empty string.
        auto nome = [](qint64 chave) {
            bool ok = false;
            const QString n = Nfse::nomeDoPrestador(chave, &ok);
            return ok ? n : QStringLiteral("(não lido)");
        };
        QCOMPARE(nome(0), QStringLiteral("Imobiliária Aurora"));
        QCOMPARE(nome(-1), QStringLiteral("Imobiliária Aurora"));
        QCOMPARE(nome(5), QStringLiteral("Residencial Ipê"));
        QCOMPARE(nome(Nfse::chaveDaPessoa(10)), QStringLiteral("Ana Souza"));
        QCOMPARE(nome(Nfse::chaveDaPessoa(99)), QString());
        // O que não se lê não é quem não existe.
        QVERIFY(sql("ALTER TABLE pessoas RENAME TO pessoas_fora"));
        QCOMPARE(nome(Nfse::chaveDaPessoa(10)), QStringLiteral("(não lido)"));
        QVERIFY(sql("ALTER TABLE grupos RENAME TO grupos_fora"));
        QCOMPARE(nome(5), QStringLiteral("(não lido)"));
        // Placed this late so the name checks above run even without openssl. The check that
        // follows relies on grupos still being renamed: the unread registration must give its own
        // message, not the one for a missing condominium.
        if (!Apoio::exigir(bool(m_cnpj), QStringLiteral("os certificados de teste (openssl)")))
            return;
        QCOMPARE(Nfse::conferirCertificado(*m_cnpj, 5),
            QStringLiteral("Não foi possível ler o cadastro de quem emite; o certificado não foi "
                           "conferido."));
    }

    // For agency keys the choice depends on all properties linked to the customer: one house among
    // them is enough for the residential code. For an owner key it depends on the property of the
    // line itself. Having no property, or no non-residential code configured, also falls back to
    // residential. Expected values have no dots: 1.1001.22.00 becomes 110012200.
    void codigoNbs_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("imoveis"); // do tomador (chave da imobiliária)
        QTest::addColumn<qint64>("imovel"); // da linha (chave do proprietário)
        QTest::addColumn<QString>("nbsNres");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("loja e casa: residencial")
            << qint64(0) << "20,21" << qint64(0) << "1.1001.22.00"
            << "110011100";
        QTest::newRow("só comerciais: não residencial")
            << qint64(0) << "21,22" << qint64(0) << "1.1001.22.00"
            << "110012200";
        QTest::newRow("só comerciais sem o código") << qint64(0) << "21,22" << qint64(0) << ""
                                                    << "110011100";
        QTest::newRow("tomador sem imóvel") << qint64(-1) << "" << qint64(0) << "110012200"
                                            << "110011100";
        QTest::newRow("aluguel de uma loja")
            << Nfse::chaveDaPessoa(10) << "" << qint64(21) << "110012200"
            << "110012200";
        QTest::newRow("aluguel de uma casa")
            << Nfse::chaveDaPessoa(10) << "" << qint64(20) << "110012200"
            << "110011100";
    }

    void codigoNbs()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, imoveis);
        QFETCH(qint64, imovel);
        QFETCH(QString, nbsNres);
        QFETCH(QString, esperado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCadastros());
        // Links the listed properties to person 12, the idPessoa that linha() sets; if the two ids
        // diverge, the customer would seem to own nothing. An empty list inserts no rows.
        for (const QString& id : imoveis.split(QLatin1Char(','), Qt::SkipEmptyParts))
            QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (?, 12)",
                {id.toLongLong()}));
        // The key reaches codigoNbs only through the loaded settings. Both codes are then
        // overwritten, so the result does not depend on the defaults.
        Nfse::Config c = Nfse::carregarConfig(chave, OkExigido());
        c.nbsRes = QStringLiteral("1.1001.11.00");
        c.nbsNres = nbsNres;
        Nfse::Linha l = linha(0, QString());
        l.idImovel = imovel;
        bool ok = false;
        QCOMPARE(Nfse::Emissor::codigoNbs(l, c, &ok), esperado);
        QVERIFY(ok);
    }

    // The last column says whether the schema covers the case. Rows with IBS/CBS set it to false
    // and stop after the signature check; the others go on to xmllint. The rental rows use
    // tribIssqn "4", which also exercises leaving out the rate.
    void dpsDaImobiliaria_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("certificado");
        QTest::addColumn<bool>("ibsCbs");
        QTest::addColumn<QString>("opSimpNac");
        QTest::addColumn<QString>("tribIssqn");
        QTest::addColumn<bool>("esquema"); // o leiaute de produção cobre este caso
        QTest::newRow("taxa sem IBS/CBS") << qint64(0) << "cnpj" << false << "1"
                                          << "1" << true;
        QTest::newRow("taxa com IBS/CBS") << qint64(0) << "cnpj" << true << "1"
                                          << "1" << false;
        QTest::newRow("intermediação do Simples (3)") << qint64(-1) << "cnpj" << false << "3"
                                                      << "1" << true;
        QTest::newRow("emitente pessoa física") << qint64(0) << "cpf" << false << "1"
                                                << "1" << true;
        QTest::newRow("aluguel com imóvel, sem IBS/CBS")
            << Nfse::chaveDaPessoa(10) << "cnpj" << false << "1"
            << "4" << true;
        QTest::newRow("aluguel com imóvel e IBS/CBS")
            << Nfse::chaveDaPessoa(10) << "cnpj" << true << "1"
            << "4" << false;
    }

    void dpsDaImobiliaria()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, certificado);
        QFETCH(bool, ibsCbs);
        QFETCH(QString, opSimpNac);
        QFETCH(QString, tribIssqn);
        QFETCH(bool, esquema);
        if (!Apoio::exigir(bool(m_cnpj), QStringLiteral("os certificados de teste (openssl)")))
            return;
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montarCadastros());

        Nfse::Config c = Nfse::carregarConfig(chave, OkExigido());
        c.ambiente = QStringLiteral("2");
        c.codMunicipio = QStringLiteral("3509502");
        c.serie = QStringLiteral("7");
        // The surrounding spaces are there to be trimmed: the DPS must carry "12345".
        c.inscricaoMunicipal = QStringLiteral("  12345  ");
        c.opSimpNac = opSimpNac;
        c.regApTribSN = QStringLiteral("1");
        c.aliquotaIss = QStringLiteral(" 2,50 ");
        c.pTotTribSN = opSimpNac == QLatin1String("3") ? QStringLiteral("6,10") : QString();
        c.ibsCbs = ibsCbs;
        c.tribIssqn = tribIssqn;
        c.descricaoModelo = QStringLiteral("{condominio}: {proprietario} - {imoveis}");
        // Keys below -10 belong to owners, whose notes are for rent; 0 and -1 are the agency's and
        // use the fee line.
        const bool aluguel = chave < -10;
        const Nfse::Linha l = aluguel ? linhaAluguel() : linhaTaxa();
        const QString documento = QString::fromStdString(this->certificado(certificado)->documento);
        const NfseCore::Dps d = Nfse::Emissor::preencherDps(
            l, c, documento, QStringLiteral("31"), QStringLiteral("2026-03"), OkExigido(), nullptr);

        QCOMPARE(d.tpAmb, s("2"));
        QCOMPARE(d.verAplic, Nfse::versaoAplicativo().toStdString());
        QCOMPARE(d.serie, s("7"));
        QCOMPARE(d.nDPS, s("31"));
        // The month 2026-03 must become a full date, its last day.
        QCOMPARE(d.dCompet, s("2026-03-31"));
        QCOMPARE(d.cLocEmi, s("3509502"));
        QCOMPARE(d.tipoPrestador, certificado == QLatin1String("cpf") ? s("CPF") : s("CNPJ"));
        QCOMPARE(d.docPrestador, documento.toStdString());
        QCOMPARE(d.IM, s("12345"));
        QCOMPARE(d.opSimpNac, opSimpNac.toStdString());
        QCOMPARE(d.tipoTomador, l.tipoDocumento.toStdString());
        QCOMPARE(d.docTomador, l.documento.toStdString());
        QCOMPARE(d.xNome, aluguel ? s("Carla Dias") : s("Ana Souza"));
        QCOMPARE(d.cTribNac, c.cTribNac.toStdString());
        QCOMPARE(d.cNBS, c.nbsRes.toStdString());
        QCOMPARE(d.vServ, aluguel ? s("2200.00") : s("150.25"));
        QCOMPARE(d.tribISSQN, tribIssqn.toStdString());
        // A alíquota só vai com ISS "1", e sempre com o ponto decimal.
        QCOMPARE(d.pAliq, tribIssqn == QLatin1String("1") ? s("2.50") : std::string());
        QCOMPARE(d.pTotTribSN, opSimpNac == QLatin1String("3") ? s("6.10") : std::string());
        // Same settings with one decimal digit: "2,5" must become "2.50" and " 1,5" must become
        // "1.50". The second is expected for every opSimpNac, so that percentage depends on being
        // filled in, unlike pAliq, which depends on tribIssqn.
        Nfse::Config virgula = c;
        virgula.aliquotaIss = QStringLiteral("2,5");
        virgula.pTotTribSN = QStringLiteral(" 1,5");
        const NfseCore::Dps v = Nfse::Emissor::preencherDps(l, virgula, documento,
            QStringLiteral("31"), QStringLiteral("2026-03"), OkExigido(), nullptr);
        // Com as duas casas que o leiaute pede.
        QCOMPARE(v.pAliq, tribIssqn == QLatin1String("1") ? s("2.50") : std::string());
        QCOMPARE(v.pTotTribSN, s("1.50"));
        QCOMPARE(d.comPisCofins, c.pisCofins);
        QCOMPARE(d.comIbsCbs, ibsCbs);
        QCOMPARE(d.cIndOp, c.cIndOp.toStdString());
        QCOMPARE(d.comImovel, aluguel);
        // "{condominio}" é sempre a imobiliária na DPS, também na do proprietário.
        const std::string inicio = aluguel ? "Imobiliária Aurora: Carla Dias - Loja 2"
                                           : "Imobiliária Aurora: Ana Souza - Apto 101 - Rua A, 1";
        // Only the beginning is compared, so text added after the template does not matter. The
        // length is in UTF-8 bytes on both sides, which keeps the accents from shifting the cut.
        QCOMPARE(d.xDescServ.substr(0, inicio.size()), inicio);
        if (aluguel) {
            QCOMPARE(d.CEP, s("13010000"));
            QCOMPARE(d.xLgr, s("Rua das Flores"));
            QCOMPARE(d.inscImobFisc, s("3421.55.12"));
        } else {
            // A fee note describes no property, so its address fields have to stay empty, in line
            // with comImovel being false.
            QVERIFY(d.CEP.empty() && d.xLgr.empty() && d.inscImobFisc.empty());
        }

        // An empty string from validar means no objection. It runs before gerarDps so that a bad
        // field shows up as its own message and not as a generation failure.
        QCOMPARE(NfseCore::validar(d), std::string());
        std::string erro;
        const std::string xml = NfseCore::gerarDps(d, *this->certificado(certificado), erro);
        QVERIFY2(!xml.empty(), erro.c_str());
        QVERIFY(xml.find("<Signature") != std::string::npos);
        if (!esquema)
            return;
        if (!Apoio::exigirFerramenta(QStringLiteral("xmllint")))
            return;
        QString saida;
        QVERIFY2(Apoio::EsquemasNfse::validar(
                     QByteArray::fromStdString(xml), m_esquema, m_pasta.path(), &saida),
            qPrintable(saida));
    }

    // Covers the condominium's own DPS type, which takes the name as an argument; that is why
    // montarCadastros is not called here.
    void dpsDoCondominio()
    {
        if (!Apoio::exigir(bool(m_cnpj), QStringLiteral("os certificados de teste (openssl)")))
            return;
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
        c.ambiente = QStringLiteral("1");
        c.codMunicipio = QStringLiteral("3509502");
        c.cst = QStringLiteral("411");
        c.cClassTrib = QStringLiteral("410013");
        const Nfse::Linha l = linhaCota();
        // The line has exactly 20 charges, the limit, and must still be accepted.
        QCOMPARE(Nfse::validarLinha(l), QString());
        const NfseCore::DpsCondominio d
            = Nfse::Emissor::preencherDpsCondominio(l, c, QStringLiteral("11222333000181"),
                QStringLiteral("8"), QStringLiteral("2026-03"), QStringLiteral("Residencial Ipê"));
        QCOMPARE(d.tpAmb, s("1"));
        QCOMPARE(d.nDPS, s("8"));
        QCOMPARE(d.cTribNac, s("990501"));
        QCOMPARE(d.xDescServ, s("Cota condominial de 03/2026 - Casa 1 - Residencial Ipê"));
        QCOMPARE(d.docTomador, s("52998224725"));
        QCOMPARE(d.xNome, s("Diego Alves"));
        QCOMPARE(d.xCpl, s("Casa 1"));
        QCOMPARE(d.inscImobFisc, s("11.1"));
        QCOMPARE(d.dVencOrig, s("2026-03-10"));
        QCOMPARE(d.CST, s("411"));
        QCOMPARE(d.cClassTrib, s("410013"));
        QCOMPARE(d.cobrancas.size(), size_t(20));
        QCOMPARE(d.cobrancas[0].tpCobranca, s("01"));
        QCOMPARE(d.cobrancas[0].vCobranca, s("450.00"));
        // Index 19 is the twentieth charge, worth 20 cents: this checks at once the order, the tab
        // turned into a space and the leading zero in "0.20".
        QCOMPARE(d.cobrancas[19].xTpCobranca, s("Item 20"));
        QCOMPARE(d.cobrancas[19].vCobranca, s("0.20"));
        QCOMPARE(NfseCore::totalCobrancas(d), s("452.09"));
        QCOMPARE(NfseCore::validar(d), std::string());
        std::string erro;
        const std::string xml = NfseCore::gerarDps(d, *m_cnpj, erro);
        QVERIFY2(!xml.empty(), erro.c_str());
        // O leiaute de produção não tem as cobranças do condomínio: confere o conteúdo.
        QVERIFY(xml.find("<dVencOrig>2026-03-10</dVencOrig>") != std::string::npos);
        QVERIFY(xml.find("<Signature") != std::string::npos);
        // An invalid QDate must leave dVencOrig empty instead of producing a malformed date.
        Nfse::Linha semVencimento = l;
        semVencimento.vencimento = QDate();
        QVERIFY(Nfse::Emissor::preencherDpsCondominio(
            semVencimento, c, QString(), QStringLiteral("8"), QStringLiteral("2026-03"), QString())
                    .dVencOrig.empty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstNfseEmissaoDps)
#include "tst_nfse_emissao_dps.moc"
