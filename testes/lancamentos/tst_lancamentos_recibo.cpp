/*
 * Checks how a receipt is built from a paid entry: the issuer, the note about late payment, the
 * HTML, the file name, the QR image and the PDF written to disk. Tests that need data open an
 * Apoio::BancoTeste, fill it with montar(), usually add one entry through lancamento(), and then
 * call Recibo for the built result or ReciboTela for the dialogs around it. Dialog answers are
 * planned before ReciboTela::gerar is called, because it opens them while it runs. Failure cases
 * break the schema or the target path on purpose and expect a reason and an empty receipt. Two
 * tests read their output back with the external programs zbarimg and pdftotext.
 */
#include "Apoio.h"
#include "ArquivosAbertos.h"
#include "Imoveis.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Programa.h"
#include "Recibo.h"
#include "ReciboTela.h"
#include "Texto.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTest>

// Quem dá o recibo, o HTML, o nome do arquivo, o PDF e a imagem do QR Code.
namespace {

using Apoio::sql;

// Pessoas: 1 Ana (60 %, CPF), 2 Bruno <&> (40 %, sem documento), 3 Zeca Ltda
// (PJ); 5 Maria Souza (paga). Imóvel 10 de Ana e Bruno; 11 sem dono; 12 no
// condomínio 20 (com CNPJ); 13 no condomínio 21 (sem). Cotas 30 (imóvel 12),
// 31 (imóvel 13).
bool montar()
{
    // The inserts are chained with &&, so the first one that fails stops the rest and the caller's
    // QVERIFY(montar()) fails. Owner 2 is inserted before owner 1 on property 10, while the tests
    // expect owner 1 first in the receipt, so the expected order can't come from the order of
    // these rows.
    return sql("INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES "
               "(1, 'Ana', '111.111.111-11', 'PF'), (2, 'Bruno <&>', '', 'PF'), "
               "(3, 'Zeca Ltda', '11.222.333/0001-44', 'PJ'), "
               "(5, 'Maria Souza', '123.456.789-00', 'PF')")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj) VALUES (20, 'Residencial Ipê', "
               "'condominio', '12.345.678/0001-90'), (21, 'Vila Sem', 'condominio', '')")
        && sql("INSERT INTO imoveis (id, id_grupo, identificacao, endereco, nr) VALUES "
               "(10, 0, 'Apto 1', 'Rua A', '5'), (11, 0, 'Casa', 'Rua B', '7'), "
               "(12, 20, 'Casa 1', 'Rua C', '1'), (13, 21, 'Casa 2', 'Rua D', '2')")
        && sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
               "(10, 2, 40), (10, 1, 60)")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (30, 12, 0), (31, 13, 0)")
        && sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj, tipo_pessoa, cidade) VALUES "
               "(1, 'Imobiliária Boa', '99.888.777/0001-66', 'PJ', 'Curitiba')");
}

// Inserts one entry with fixed dates: month 2025-03, due on 2025-04-10 and paid on 2025-04-12 by
// pix. The expected texts "03-2025", "paga em 12/04/2025 por PIX" and "12 de abril de 2025" come
// from these. Amounts are decimal text such as "1020.00", and 0 for the property or the quota
// means none.
bool lancamento(qint64 id, qint64 imovel, qint64 cota, const QString& valor, const QString& pago,
    const QString& situacao = QStringLiteral("pago"),
    const QString& descricao = QStringLiteral("Aluguel 03/2025"), qint64 pessoa = 5)
{
    // The bound values follow the column list, not the parameter list: the payer comes second here
    // although it is the last parameter. All the ids are qint64, so a swap would compile without a
    // word.
    return sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_cota, tipo, "
               "descricao, valor, valor_pago, vencimento, situacao, pago_em, forma_pagamento) "
               "VALUES (?, '2025-03', ?, ?, ?, 'aluguel', ?, ?, ?, '2025-04-10', ?, '2025-04-12', "
               "'pix')",
        {id, pessoa, imovel, cota, descricao, valor, pago, situacao});
}

} // namespace

// QTest runs the private slots, and a slot whose name ends in _data supplies the rows for the slot
// it is named after. A test that needs a database opens its own, so rows and schema changes made
// by one test are not there for the next.
class TstLancamentosRecibo : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this once before the first test. Whatever formats through the default QLocale
    // then gives Brazilian separators and Portuguese month names whatever the machine's own
    // settings are.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // QTest calls this after each test row, even when a failed QVERIFY made the test return early,
    // which is when a planned dialog answer could be left waiting for the next test.
    void cleanup() { Modais::cancelarTodos(); }

    // The rows fix who gives the receipt: the condominium of the quota when there is one,
    // otherwise the owners of the property, otherwise the registered office, otherwise nobody.
    void emitente_data()
    {
        QTest::addColumn<qint64>("imovel");
        QTest::addColumn<qint64>("cota");
        QTest::addColumn<bool>("semEscritorio");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("documento");
        QTest::newRow("condomínio com CNPJ")
            << qint64(12) << qint64(30) << false << "Residencial Ipê"
            << "CNPJ 12.345.678/0001-90";
        // A condominium without a CNPJ is still the issuer. The document stays empty instead of
        // being borrowed from the office.
        QTest::newRow("condomínio sem CNPJ")
            << qint64(13) << qint64(31) << false << "Vila Sem" << QString();
        // Quota 99 is not in the fixture, so no condominium is found through it and the choice
        // falls to the owners of property 10.
        QTest::newRow("cota sem condomínio: o dono do imóvel")
            << qint64(10) << qint64(99) << false << "Ana e Bruno <&>"
            << "CPF 111.111.111-11";
        // Both owners are named, but just one document appears because the second owner has none
        // registered.
        QTest::newRow("donos 60/40") << qint64(10) << qint64(0) << false << "Ana e Bruno <&>"
                                     << "CPF 111.111.111-11";
        QTest::newRow("imóvel sem dono: o escritório")
            << qint64(11) << qint64(0) << false << "Imobiliária Boa"
            << "CNPJ 99.888.777/0001-66";
        QTest::newRow("avulso: o escritório")
            << qint64(0) << qint64(0) << false << "Imobiliária Boa"
            << "CNPJ 99.888.777/0001-66";
        // With no property, no quota and the office row deleted, both the name and the document
        // come back empty. Recibo::montar reports this same situation as SemEmitente.
        QTest::newRow("ninguém") << qint64(0) << qint64(0) << true << QString() << QString();
    }
    void emitente()
    {
        QFETCH(qint64, imovel);
        QFETCH(qint64, cota);
        QFETCH(bool, semEscritorio);
        QFETCH(QString, nome);
        QFETCH(QString, documento);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // The deletion has to follow montar(), which inserts the office row.
        if (semEscritorio)
            QVERIFY(sql("DELETE FROM meu_cadastro"));
        const Recibo::Emitente e = Recibo::emitente(imovel, cota, OkExigido());
        QCOMPARE(e.nome, nome);
        QCOMPARE(e.documento, documento);
    }

    void doisDonosComDocumento()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Gives the second owner a document too, so the result must join the two with a comma,
        // each with its own CPF or CNPJ label.
        QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '11.222.333/0001-44', tipo_pessoa = 'PJ' WHERE "
                    "id = 2"));
        QCOMPARE(Recibo::emitente(10, 0, OkExigido()).documento,
            QStringLiteral("CPF 111.111.111-11, CNPJ 11.222.333/0001-44"));
    }

    // Amounts are whole centavos. The note appears when more than the original value was paid, and
    // the surcharge is the difference: 102000 - 100000 = 2000, shown as 20,00.
    void nota_data()
    {
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<qint64>("pago");
        QTest::addColumn<QString>("nota");
        QTest::newRow("o valor exato") << qint64(100000) << qint64(100000) << QString();
        // A payment below the value gives no note, so the difference is not shown as a negative
        // surcharge.
        QTest::newRow("menos que o valor") << qint64(100000) << qint64(60000) << QString();
        // The smallest excess already counts: 100001 - 100000 = 1 centavo, shown as 0,01. The
        // expected text has a non-breaking space after R$, so a plain space there would fail the
        // comparison.
        QTest::newRow("um centavo a mais")
            << qint64(100000) << qint64(100001)
            << "<br>Valor original R$\u00a01.000,00 + multa e juros por atraso R$\u00a00,01.";
        QTest::newRow("20 a mais")
            << qint64(100000) << qint64(102000)
            << "<br>Valor original R$\u00a01.000,00 + multa e juros por atraso R$\u00a020,00.";
    }
    void nota()
    {
        QFETCH(qint64, valor);
        QFETCH(qint64, pago);
        QFETCH(QString, nota);
        QCOMPARE(Recibo::notaDeAtraso(valor, pago), nota);
    }

    void textoValor_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero") << qint64(0) << "R$ 0,00";
        QTest::newRow("milhares") << qint64(123456) << "R$ 1.234,56";
        // 123456789012 centavos does not fit in 32 bits, so this row fails if the amount is
        // narrowed to an int on the way.
        QTest::newRow("milhões") << qint64(123456789012) << "R$ 1.234.567.890,12";
        // For -5 centavos the sign stands after the currency symbol and the reais part is still
        // written as 0.
        QTest::newRow("negativo") << qint64(-5) << "R$ -0,05";
    }
    void textoValor()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        QCOMPARE(Texto::dinheiro(centavos), texto);
    }

    // The document in brackets is dropped from the payer, and the month 2025-03 is turned round to
    // 03-2025.
    void nomeDoArquivo_data()
    {
        QTest::addColumn<QString>("pagador");
        QTest::addColumn<QString>("nome");
        QTest::newRow("com CPF") << "Maria Souza (CPF 123.456.789-00)"
                                 << "Recibo - Maria Souza - 03-2025.pdf";
        QTest::newRow("sem documento") << "Maria Souza"
                                       << "Recibo - Maria Souza - 03-2025.pdf";
        QTest::newRow("caracteres proibidos") << "A/B: \"C\" <D>|*?\\ (CPF 1)"
                                              << "Recibo - AB C D - 03-2025.pdf";
    }
    void nomeDoArquivo()
    {
        QFETCH(QString, pagador);
        QFETCH(QString, nome);
        QCOMPARE(Recibo::nomeDoArquivo(pagador, QStringLiteral("2025-03")), nome);
    }

    // Each row names the result that Recibo::montar must return, stored as an int because the
    // column is declared as int.
    void motivos_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("semEscritorio");
        QTest::addColumn<int>("esperado");
        QTest::newRow("pago") << "pago" << false << int(Recibo::Montagem::Pronto);
        QTest::newRow("em aberto") << "aberto" << false << int(Recibo::Montagem::NaoPago);
        QTest::newRow("sem quem dê") << "pago" << true << int(Recibo::Montagem::SemEmitente);
    }
    void motivos()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, semEscritorio);
        QFETCH(int, esperado);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        if (semEscritorio)
            QVERIFY(sql("DELETE FROM meu_cadastro"));
        // The entry has neither property nor quota, so the office is the one possible issuer.
        // Deleting it is enough to reach SemEmitente.
        QVERIFY(
            lancamento(50, 0, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00"), situacao));
        // Passing nullptr asks just for the outcome; montar accepts that the caller does not want
        // the receipt itself.
        QCOMPARE(int(Recibo::montar(50, nullptr)), esperado);
        // No entry 999 was inserted, so NaoExiste must come back whatever the row set up, even
        // when the office is missing too.
        QCOMPARE(int(Recibo::montar(999, nullptr)), int(Recibo::Montagem::NaoExiste));
    }

    // O que a pessoa digitou aparece como texto: nem marcação, nem um "%10".
    void htmlEscapadoNumPasso()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // The name holds both markup and something that looks like a QString::arg marker. If the
        // HTML were filled by chained arg calls, a later call could replace the %10 that came in
        // with the name; the same goes for %11 in the description below.
        QVERIFY(sql("UPDATE pessoas SET nome = 'Maria %10 <b>&' WHERE id = 5"));
        QVERIFY(lancamento(50, 10, 0, QStringLiteral("1000.00"), QStringLiteral("1020.00"),
            QStringLiteral("pago"), QStringLiteral("Aluguel <i>& %11")));
        Recibo::Pronto p;
        QCOMPARE(Recibo::montar(50, &p), Recibo::Montagem::Pronto);
        // The markup is escaped while %10 stays as typed. The amount is the sum paid, 1020.00, and
        // it is the one spelled out in words, not the original 1000.00.
        QVERIFY2(p.html.contains(QStringLiteral("Recebi(emos) de <b>Maria %10 &lt;b&gt;&amp; (CPF "
                                                "123.456.789-00)</b> a importância de <b>R$\u00a0"
                                                "1.020,00</b> (mil e vinte reais)")),
            qPrintable(p.html));
        QVERIFY(
            p.html.contains(QStringLiteral("referente a Aluguel &lt;i&gt;&amp; %11, do imóvel ")));
        // The original value and the surcharge, 1020.00 - 1000.00 = 20,00, follow straight after
        // the payment method.
        QVERIFY(
            p.html.contains(QStringLiteral("paga em 12/04/2025 por PIX.<br>Valor original R$\u00a0"
                                           "1.000,00 + multa e juros por atraso R$\u00a020,00.")));
        QVERIFY(p.html.contains(QStringLiteral("<b>Ana e Bruno &lt;&amp;&gt;</b><br>CPF "
                                               "111.111.111-11</p>")));
        QVERIFY(p.html.contains(QStringLiteral(">Curitiba, 12 de abril de 2025</p>")));
        QVERIFY(p.html.contains(QStringLiteral("line-height: 160%")));
        // The file name is not HTML, so & stays as it is. Just < and > are taken out, which turns
        // <b>& into b&.
        QCOMPARE(p.nomeArquivo, QStringLiteral("Recibo - Maria %10 b& - 03-2025.pdf"));
    }

    void imovelSemEndereco()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Property 14 has neither address nor number. It has no owner either, so the office issues
        // this receipt.
        QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, identificacao) VALUES (14, 0, 'Sala 9')"));
        QVERIFY(lancamento(50, 14, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00")));
        Recibo::Pronto p;
        QCOMPARE(Recibo::montar(50, &p), Recibo::Montagem::Pronto);
        // The expected wording is taken from Imoveis::descricao and then escaped, so this test
        // asks for the shared description of the property rather than a fixed text.
        QVERIFY2(p.html.contains(QStringLiteral("referente a Aluguel 03/2025, do imóvel ")
                     + Imoveis::descricao(14, OkExigido()).toHtmlEscaped()
                     + QStringLiteral(", paga em")),
            qPrintable(p.html));
    }

    // O endereço do imóvel que não lê não some do recibo: o recibo não sai.
    void enderecoQueNaoLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancamento(50, 10, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00")));
        // After the rename, a statement that names grupos.complemento fails. Property 10 belongs
        // to no group, yet its address can't be read, and montar must answer NaoLido instead of
        // leaving the address out.
        QVERIFY(sql("ALTER TABLE grupos RENAME COLUMN complemento TO complemento_fora"));
        Recibo::Pronto p;
        QString erro;
        QCOMPARE(Recibo::montar(50, &p, &erro), Recibo::Montagem::NaoLido);
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o endereço do imóvel: ")),
            qPrintable(erro));
        QVERIFY(p.html.isEmpty());
    }

    void semCidade()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(sql("UPDATE meu_cadastro SET cidade = ''"));
        QVERIFY(lancamento(50, 0, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00")));
        Recibo::Pronto p;
        QCOMPARE(Recibo::montar(50, &p), Recibo::Montagem::Pronto);
        // The match includes the opening tag, so it proves that nothing, not even a stray comma,
        // stands before the date when the city is empty.
        QVERIFY(
            p.html.contains(QStringLiteral("<p style='text-align:right'>12 de abril de 2025</p>")));
        // Value and payment are equal here, so the note about late payment must be absent.
        QVERIFY(!p.html.contains(QStringLiteral("Valor original")));
    }

    void imagemPng()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("zbarimg"));
        const QString vazio = Recibo::imagemPng(QString());
        QVERIFY(vazio.startsWith(QStringLiteral("data:image/png;base64,")));
        // The prefix "data:image/png;base64," is 22 characters long, so mid(22) leaves just the
        // base64 data.
        const QImage img
            = QImage::fromData(QByteArray::fromBase64(vazio.mid(22).toLatin1()), "PNG");
        // Empty text gives the smallest QR Code, 21 modules a side. At 4 pixels per module plus a
        // margin of 16 pixels on both sides that is 21 * 4 + 2 * 16 = 116.
        QCOMPARE(img.size(), QSize(116, 116));
        // Pixel 15 is the last one of the margin and pixel 16 the first of the symbol. The pair
        // pins down both the width of the margin and where the code starts.
        QCOMPARE(img.pixelColor(15, 15), QColor(Qt::white));
        QCOMPARE(img.pixelColor(16, 16), QColor(Qt::black)); // canto do localizador

        const QString texto = QStringLiteral("00020126360014BR.GOV.BCB.PIX0114+55419999999995204"
                                             "000053039865406120.005802BR6304ABCD");
        const QString uri = Recibo::imagemPng(texto);
        QTemporaryDir pasta;
        const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("qr.png"));
        QVERIFY(
            QImage::fromData(QByteArray::fromBase64(uri.mid(22).toLatin1()), "PNG").save(arquivo));
        int codigo = 0;
        const QByteArray lido = Apoio::rodarPrograma(QStringLiteral("zbarimg"),
            {QStringLiteral("-q"), QStringLiteral("--raw"), arquivo}, &codigo);
        QCOMPARE(codigo, 0);
        // The text read from the saved image must equal the text that went in. The trim drops the
        // line end that zbarimg prints after the result.
        QCOMPARE(QString::fromUtf8(lido).trimmed(), texto);

        // 8000 bytes are more than the largest QR Code can hold, so the result is an empty string
        // instead of a broken image.
        QCOMPARE(Recibo::imagemPng(QString(8000, QLatin1Char('x'))), QString());
    }

    void pdfPeloDialogo()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancamento(50, 10, 0, QStringLiteral("1000.00"), QStringLiteral("1020.00")));
        ArquivosAbertos abertos;
        QWidget pai;
        const QString arquivo = QDir(banco.pasta().raiz()).filePath(QStringLiteral("r.pdf"));
        // The answer to the file dialog must be planned before gerar, which opens the dialog
        // itself and would otherwise wait for a user.
        auto escolha = Modais::escolherArquivo(arquivo);
        ReciboTela::gerar(&pai, 50);
        QVERIFY(escolha->vista);
        QCOMPARE(escolha->titulo, QStringLiteral("Salvar uma cópia do recibo"));
        // When a copy is saved, the copy is what opens, and it opens once.
        QCOMPARE(abertos.caminhos, QStringList{arquivo});
        // O recibo fica entre os documentos emitidos do lançamento, como a fatura.
        const QString emitido = Apoio::texto("SELECT contexto, id_registro, nome_arquivo FROM "
                                             "documentos_emitidos");
        QVERIFY2(
            emitido.startsWith(QStringLiteral("lancamento|50|Recibo - ")), qPrintable(emitido));
        QVERIFY(emitido.endsWith(QStringLiteral(".pdf")));
        int codigo = 0;
        const QString texto = QString::fromUtf8(Apoio::rodarPrograma(
            QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")}, &codigo));
        QCOMPARE(codigo, 0);
        // simplified() turns line breaks and the non-breaking space after R$ into single plain
        // spaces, so the sentence can be matched wherever the PDF wraps it.
        const QString simples = texto.simplified();
        QVERIFY2(simples.contains(QStringLiteral("RECIBO")), qPrintable(texto));
        QVERIFY2(
            simples.contains(QStringLiteral("Recebi(emos) de Maria Souza (CPF 123.456.789-00) "
                                            "a importância de R$ 1.020,00 (mil e vinte reais)")),
            qPrintable(simples));
        QVERIFY(simples.contains(QStringLiteral("Ana e Bruno <&>")));

        // Sem a cópia, o recibo fica só em Documentos e abre de lá.
        auto cancela = Modais::escolherArquivo(QString());
        // An empty path stands for a cancelled dialog. The receipt is still issued and opened, so
        // the list of opened files grows to two and the table gets a second record for the same
        // entry.
        ReciboTela::gerar(&pai, 50);
        QVERIFY(cancela->vista);
        QCOMPARE(abertos.caminhos.size(), 2);
        QVERIFY(abertos.caminhos.at(1) != arquivo);
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = "
                              "'lancamento' AND id_registro = 50"),
            QStringLiteral("2"));
    }

    // Um PDF que não foi gravado é dito, e nada abre.
    void pdfQueNaoGrava()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancamento(50, 0, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00")));
        ArquivosAbertos abertos;
        QWidget pai;
        // Dentro de um arquivo comum: não dá para criar o PDF ali.
        const QString comum = QDir(banco.pasta().raiz()).filePath(QStringLiteral("comum.txt"));
        // Makes an ordinary file and then uses its path as if it were a folder. Creating r.pdf
        // beneath it fails on any system, with no need to change permissions.
        QFile f(comum);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        f.close();
        const QString arquivo = comum + QStringLiteral("/r.pdf");
        auto escolha = Modais::escolherArquivo(arquivo);
        auto aviso = Modais::clicar(QMessageBox::Ok, nullptr, 10000);
        ReciboTela::gerar(&pai, 50);
        QVERIFY(escolha->vista);
        // QTRY_VERIFY keeps the event loop running while it waits, so the warning may also arrive
        // after gerar has returned.
        QTRY_VERIFY(aviso->vista);
        QCOMPARE(aviso->titulo, QStringLiteral("Recibo"));
        QVERIFY2(aviso->texto.startsWith(QStringLiteral("Não foi possível gravar o recibo:")),
            qPrintable(aviso->texto));
        QVERIFY(abertos.caminhos.isEmpty());
    }

    // Sem o nome de quem pagou lido, não sai recibo com o nome em branco.
    void pagadorQueNaoLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancamento(50, 0, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00")));
        // The rename comes last because montar() itself fills tipo_pessoa. From here on, reading
        // the payer fails while the entry can still be found.
        QVERIFY(sql("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora"));
        Recibo::Pronto p;
        QString erro;
        QCOMPARE(Recibo::montar(50, &p, &erro), Recibo::Montagem::NaoLido);
        QVERIFY(p.html.isEmpty());
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não foi possível ler quem pagou: ")), qPrintable(erro));
        QWidget pai;
        auto caixa = Modais::clicar(QMessageBox::Ok);
        ReciboTela::gerar(&pai, 50);
        QVERIFY(caixa->vista);
        // The dialog must show the very text that montar gave as the reason, so the user sees why
        // the read failed.
        QCOMPARE(caixa->texto, erro);
    }

    void mensagens_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("semEscritorio");
        QTest::addColumn<QString>("texto");
        QTest::newRow("em aberto")
            << "aberto" << false << "O recibo só sai de um lançamento já recebido.";
        // The message names both ways out: registering an owner for the property or filling in the
        // office data.
        QTest::newRow("sem quem dê")
            << "pago" << true
            << "Falta quem dá o recibo: cadastre o proprietário do imóvel "
               "(em Imóveis) ou o seu nome em Configurações → Imobiliária.";
    }
    // Checks the same refusals as motivos(), but through the screen: the outcome must reach the
    // user as a box titled "Recibo" with the right text.
    void mensagens()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, semEscritorio);
        QFETCH(QString, texto);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        if (semEscritorio)
            QVERIFY(sql("DELETE FROM meu_cadastro"));
        QVERIFY(
            lancamento(50, 0, 0, QStringLiteral("1000.00"), QStringLiteral("1000.00"), situacao));
        QWidget pai;
        auto caixa = Modais::clicar(QMessageBox::Ok);
        ReciboTela::gerar(&pai, 50);
        QVERIFY(caixa->vista);
        QCOMPARE(caixa->titulo, QStringLiteral("Recibo"));
        QCOMPARE(caixa->texto, texto);
    }
};

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TstLancamentosRecibo)
#include "tst_lancamentos_recibo.moc"
