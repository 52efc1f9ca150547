/*
 * Checks a condominium's monthly statement at three levels: the amounts and HTML that
 * Condominio::balancete and recebimentos return, the text of the PDF made from that HTML, and the
 * dialog that saves and opens the PDF. Tests start from the sample data written by
 * ApoioCondominio::montar, change a few rows by SQL where needed, and compare the result with
 * amounts worked out by hand. Summary values are read from the HTML by linha. Dialog tests tell
 * Modais what to click before calling gerarBalancete, then look at the messages in m_respostas,
 * the paths in m_abertos and the saved rows.
 */
#include "Apoio.h"
#include "ApoioCondominio.h"
#include "BalanceteDialog.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "Condominio.h"
#include "CondominioBalancete.h"
#include "LerPdf.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// O balancete do condomínio de exemplo: o texto do PDF contra o de
// referência, o saldo anterior, as entradas e o diálogo que guarda o PDF.
namespace {

// O valor da linha do resumo com esse rótulo ("Saldo anterior"...).
QString linha(const QString& html, const QString& rotulo)
{
    // The label is escaped because it goes into a pattern, and the optional class lets one pattern
    // read both plain rows and total rows.
    const QRegularExpression re(QStringLiteral("<tr(?: class='total')?><td>%1</td><td "
                                               "class='v'>([^<]*)</td></tr>")
                                    .arg(QRegularExpression::escape(rotulo)));
    // With no matching row this is an empty string, which is how entradas checks that the row for
    // fines was left out.
    return re.match(html).captured(1);
}

} // namespace

class TstCondominioBalancete : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, so changes made
    // by SQL, even a dropped table, do not reach the next case.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(ApoioCondominio::montar());
        m_abertos.clear();
        ModelosDocumento::Config c;
        c.nomeAplicacao = QStringLiteral("Vindara");
        // Takes the place of the system's viewer: it notes the path and returns true, so the
        // caller goes on as if the file had opened.
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return true;
        };
        ModelosDocumento::configurar(c);
        m_respostas = std::make_unique<ApoioCondominio::Caixas>();
    }
    void cleanup()
    {
        // Must be emptied here and not left to the assignment in init: that would build the new
        // Caixas first and destroy the old one after, and the old destructor would remove the
        // responder just installed.
        m_respostas.reset();
        Modais::cancelarTodos();
        m_banco.reset();
    }

    // O PDF inteiro, lido pelo pdftotext, contra o arquivo de referência.
    void textoDoPdf()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QVERIFY(Apoio::sql("UPDATE grupos SET id_sindico = 3"));
        Condominio::Config cfg;
        cfg.fundoReservaPct = 5;
        QVERIFY(Condominio::salvarConfig(1, cfg));
        // 100000 centavos is R$ 1.000,00 at the start of February. By the sums in
        // saldoAnterior_data, February adds 100,00 - 40,00, so March opens with 1.060,00 and
        // closes with 1.060,00 + 212,50 - 100,00 = 1.172,50.
        Condominio::definirSaldoInicial(1, {100000, QStringLiteral("2025-02")}, nullptr);
        QString erro;
        const QString html = Condominio::balancete(1, QStringLiteral("2025-03"), &erro);
        QVERIFY2(!html.isEmpty(), qPrintable(erro));
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(html, &erro);
        QVERIFY2(!pdf.isEmpty(), qPrintable(erro));
        const QString texto = LerPdf::poppler(m_banco->pasta().raiz(), QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf, {QStringLiteral("-")}, &erro);
        QVERIFY2(!texto.isEmpty(), qPrintable(erro));
        QFile f(QFINDTESTDATA("balancete-2025-03.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString esperado = QString::fromUtf8(f.readAll());
        esperado.replace(
            QStringLiteral("{hoje}"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Comparing lists of lines makes a failure point to the first line that differs. trimmed
        // also drops the form feed that pdftotext writes after the last page.
        QCOMPARE(
            texto.trimmed().split(QLatin1Char('\n')), esperado.trimmed().split(QLatin1Char('\n')));
    }

    void saldoAnterior_data()
    {
        // An empty mesInicial means that no opening balance is recorded. The expected amounts have
        // a no-break space after R$, so an ordinary space there would not match.
        QTest::addColumn<QString>("mesInicial");
        QTest::addColumn<qint64>("valorInicial");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anterior");
        QTest::addColumn<QString>("final");
        // Tells whether the report must warn that no opening balance was given. Past movements
        // still count in that case: 60,00 from February, then 60,00 + 112,50 = 172,50.
        QTest::addColumn<bool>("nota");
        // Antes de março: 100,00 de cota e 40,00 de despesa, em fevereiro. Março:
        // entradas 102,50 + 10,00 + 100,00 = 212,50; saídas 100,00.
        QTest::newRow("sem saldo inicial") << "" << qint64(0) << "2025-03"
                                           << "R$\u00a060,00"
                                           << "R$\u00a0172,50" << true;
        // The opening balance holds for the start of its month, so February is left out: 500,00 +
        // 212,50 - 100,00 = 612,50.
        QTest::newRow("no próprio mês") << "2025-03" << qint64(50000) << "2025-03"
                                        << "R$\u00a0500,00"
                                        << "R$\u00a0612,50" << false;
        // February comes after the start, so its 60,00 is added: 500,00 + 60,00 = 560,00 before
        // March and 560,00 + 112,50 = 672,50 after it.
        QTest::newRow("três meses antes") << "2024-12" << qint64(50000) << "2025-03"
                                          << "R$\u00a0560,00"
                                          << "R$\u00a0672,50" << false;
        // A report from before the opening month takes the opening value as it stands, with
        // nothing worked backwards.
        QTest::newRow("relatório antes do início") << "2025-04" << qint64(50000) << "2025-03"
                                                   << "R$\u00a0500,00"
                                                   << "R$\u00a0612,50" << false;
        // A recorded zero differs from no record: the note is not shown, and February closes with
        // 0,00 + 100,00 - 40,00 = 60,00.
        QTest::newRow("fevereiro, antes do início") << "2025-03" << qint64(0) << "2025-02"
                                                    << "R$\u00a00,00"
                                                    << "R$\u00a060,00" << false;
    }
    void saldoAnterior()
    {
        QFETCH(QString, mesInicial);
        QFETCH(qint64, valorInicial);
        QFETCH(QString, mes);
        QFETCH(QString, anterior);
        QFETCH(QString, final);
        QFETCH(bool, nota);
        if (!mesInicial.isEmpty())
            QVERIFY(Condominio::definirSaldoInicial(1, {valorInicial, mesInicial}, nullptr));
        const QString html = Condominio::balancete(1, mes);
        QCOMPARE(linha(html, QStringLiteral("Saldo anterior")), anterior);
        QCOMPARE(linha(html, QStringLiteral("Saldo final")), final);
        QCOMPARE(html.contains(QStringLiteral("Saldo inicial não informado")), nota);
    }

    void saldoNegativo()
    {
        // Água goes from 50,00 to 500,00, so March pays out 500,00 + 30,00 + 20,00 = 550,00 and
        // closes with 0,00 + 212,50 - 550,00 = -337,50.
        QVERIFY(
            Apoio::sql("UPDATE condominio_despesas SET valor = '500.00' WHERE categoria = 'Água'"));
        QVERIFY(Condominio::definirSaldoInicial(1, {0, QStringLiteral("2025-03")}, nullptr));
        QCOMPARE(linha(Condominio::balancete(1, QStringLiteral("2025-03")),
                     QStringLiteral("Saldo final")),
            QStringLiteral("R$\u00a0-337,50"));
    }

    void entradas_data()
    {
        QTest::addColumn<QString>("pago");
        QTest::addColumn<QString>("multas");
        QTest::addColumn<qint64>("total");
        // What is paid above the cota goes to fines: 10250 - 10000 = 250 centavos.
        QTest::newRow("102,50 sobre 100") << "102.50"
                                          << "R$\u00a02,50" << qint64(10250);
        // The excess of 0,003 is less than a centavo and is lost in rounding, so no fines row of
        // 0,00 appears.
        QTest::newRow("100,003 sobre 100") << "100.003"
                                           << "" << qint64(10000);
        // Paying less does not lower the receipt. This is also why Bruno's 90,00 enters the March
        // sums as 100,00.
        QTest::newRow("90 sobre 100 conta 100") << "90.00"
                                                << "" << qint64(10000);
        QTest::newRow("valor pago 0 conta 100") << "0"
                                                << "" << qint64(10000);
    }
    void entradas()
    {
        QFETCH(QString, pago);
        QFETCH(QString, multas);
        QFETCH(qint64, total);
        // Clears the sample's paid March rows, so the one inserted next is the month's whole
        // income. It names cota 100 but no id_imovel, and must count all the same.
        QVERIFY(Apoio::sql(
            "DELETE FROM lancamentos WHERE situacao = 'pago' AND competencia = '2025-03'"));
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, valor, "
                           "situacao, pago_em, valor_pago) VALUES ('2025-03', 1, 100, "
                           "'condominio', '100.00', 'pago', '2025-03-10', ?)",
            {pago}));
        bool ok = false;
        const Condominio::Recebimentos r = Condominio::recebimentos(
            1, QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"), &ok);
        QVERIFY(ok);
        QCOMPARE(r.total, total);
        QCOMPARE(r.porTipo.value(QStringLiteral("condominio")), qint64(10000));
        const QString html = Condominio::balancete(1, QStringLiteral("2025-03"));
        QCOMPARE(
            linha(html, QStringLiteral("Cotas condominiais")), QStringLiteral("R$\u00a0100,00"));
        QCOMPARE(linha(html, QStringLiteral("Multas e juros recebidos")), multas);
        QCOMPARE(
            linha(html, QStringLiteral("Total das entradas")), Texto::dinheiroNoDocumento(total));
    }

    void partesDoRelatorio()
    {
        const QString html = Condominio::balancete(1, QStringLiteral("2025-03"));
        // Categorias na ordem do português, sem caixa.
        const int agua = html.indexOf(QStringLiteral("<tr><td>Água</td><td class='v'>"));
        const int limpeza = html.indexOf(QStringLiteral("<tr><td>Limpeza</td><td class='v'>"));
        const int obras = html.indexOf(QStringLiteral("<tr><td>obras</td><td class='v'>"));
        // indexOf gives -1 for a missing row; agua > 0 and the strict order after it rule that out
        // for the three. By code point Água would come after obras, so a plain string sort fails
        // here.
        QVERIFY(agua > 0 && agua < limpeza && limpeza < obras);
        // Atraso só pela unidade, com os meses em ordem.
        QVERIFY(html.contains(QStringLiteral("<tr><td>Apto 201</td><td>01/2025, 03/2025</td><td "
                                             "class='v'>R$\u00a0200,00</td></tr>")));
        QVERIFY(!html.contains(QStringLiteral("Carla")));
        // Os textos do banco vão escapados.
        QVERIFY(html.contains(QStringLiteral("Residencial Ipê &amp; &lt;Cia&gt;")));
        QVERIFY(html.contains(QStringLiteral("Elevador · Manutenção &amp;&lt;")));
        QVERIFY(!html.contains(QStringLiteral("&<")));
        // O aluguel (sem cota) não entra.
        QVERIFY(!html.contains(QStringLiteral("500,00")));
        // Sem síndico: nem a linha do cabeçalho nem a assinatura.
        QVERIFY(!html.contains(QStringLiteral("Síndico(a)")));
        QVERIFY(!html.contains(QStringLiteral("_____")));
        // Fundo de reserva: 0% mas com fundo pago, a seção sai.
        QCOMPARE(linha(html, QStringLiteral("Arrecadado no mês")), QStringLiteral("R$\u00a010,00"));
    }

    void mesSemMovimento()
    {
        // With the percentage at 0, a paid fund entry is enough to bring the section in, as
        // partesDoRelatorio shows, so it is removed first.
        QVERIFY(Apoio::sql("DELETE FROM lancamentos WHERE tipo = 'fundo_reserva'"));
        const QString html = Condominio::balancete(1, QStringLiteral("2024-06"));
        QVERIFY(html.contains(QStringLiteral("Nenhum recebimento no mês.")));
        QVERIFY(html.contains(QStringLiteral("Nenhuma despesa paga no mês.")));
        // Apto 201's open cotas and the Elevador bill fall due in 2025. Their absence from June
        // 2024 shows that the report goes by its own month and not by today.
        QVERIFY(html.contains(QStringLiteral("Nenhuma unidade em atraso.")));
        QVERIFY(!html.contains(QStringLiteral("Contas a pagar")));
        QVERIFY(!html.contains(QStringLiteral("Fundo de reserva")));
    }

    void condominioQueNaoExiste()
    {
        QString erro;
        QVERIFY(Condominio::balancete(999, QStringLiteral("2025-03"), &erro).isEmpty());
        QVERIFY(!erro.isEmpty());
        // An unreadable table must give an error and no HTML, since a report without the expenses
        // would look like a month with nothing paid.
        QVERIFY(Apoio::sql("DROP TABLE condominio_despesas"));
        QVERIFY(Condominio::balancete(1, QStringLiteral("2025-03"), &erro).isEmpty());
        QVERIFY2(erro.contains(QStringLiteral("não foi possível ler")), qPrintable(erro));
    }

    // O diálogo: o PDF vai para Documentos e abre; o saldo fica guardado.
    void dialogoGuardaEAbre()
    {
        // QPointer becomes null if the dialog is deleted, so the check after the call holds
        // whether it was destroyed or just hidden.
        QPointer<QWidget> visto;
        Modais::quandoAbrir([&](QWidget* w) {
            visto = w;
            auto* mes = w->findChild<QComboBox*>(QStringLiteral("mesBalancete"));
            QCOMPARE(mes->count(), 14);
            QCOMPARE(mes->currentData().toString(), QStringLiteral("2025-03"));
            auto* inicio = w->findChild<QComboBox*>(QStringLiteral("mesSaldoInicial"));
            QCOMPARE(inicio->count(), 26);
            QCOMPARE(inicio->currentData().toString(), QStringLiteral("2025-03"));
            Modais::botao(w, QStringLiteral("Gerar o PDF"))->click();
        });
        QWidget pai;
        Condominio::gerarBalancete(&pai, 1, QStringLiteral("2025-03"));
        QVERIFY(visto.isNull() || !visto->isVisible());
        QCOMPARE(m_respostas->vistas, QStringList());
        // The angle brackets of "Ipê & <Cia>" are gone from the file name and the & stays. The
        // last two values are SQL comparisons: the recorded size matches the content and is above
        // zero.
        QCOMPARE(
            Apoio::texto("SELECT contexto, id_registro, nome_arquivo, tamanho = length(conteudo), "
                         "tamanho > 0 FROM documentos_emitidos"),
            QStringLiteral("balancete|1|Balancete Residencial Ipê & Cia - 2025-03.pdf|1|1"));
        QCOMPARE(m_abertos.size(), 1);
        // The opening balance is saved even though nobody touched its fields: the month offered,
        // and 0.00. The keys end with the group's id.
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_saldo_mes_1")), QStringLiteral("2025-03"));
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_saldo_valor_1")), QStringLiteral("0.00"));
    }

    // Um mês inicial guardado mais antigo que a lista entra nela, escolhido.
    void mesInicialAntigo()
    {
        QVERIFY(Condominio::definirSaldoInicial(1, {123456, QStringLiteral("2021-05")}, nullptr));
        Modais::quandoAbrir([&](QWidget* w) {
            auto* inicio = w->findChild<QComboBox*>(QStringLiteral("mesSaldoInicial"));
            // One more than the 26 months in dialogoGuardaEAbre: 2021-05 is added at the front.
            // Confirming without editing must then write the same month and value back.
            QCOMPARE(inicio->count(), 27);
            QCOMPARE(inicio->itemData(0).toString(), QStringLiteral("2021-05"));
            QCOMPARE(inicio->currentIndex(), 0);
            Modais::botao(w, QStringLiteral("Gerar o PDF"))->click();
        });
        QWidget pai;
        Condominio::gerarBalancete(&pai, 1, QStringLiteral("2025-03"));
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_saldo_mes_1")), QStringLiteral("2021-05"));
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_saldo_valor_1")), QStringLiteral("1234.56"));
    }

    void ilegivelNaoGuardaNada_data()
    {
        QTest::addColumn<qint64>("grupo");
        QTest::addColumn<bool>("semLogotipo");
        QTest::addColumn<QString>("comeco");
        QTest::addColumn<int>("saldos"); // as linhas do saldo em caixa gravadas
        // An unreadable condominium stops things before the balance is written, hence 0 keys. The
        // logo fails while the report is being built, after the month and the value were written,
        // hence 2.
        QTest::newRow("o condomínio")
            << qint64(999) << false << "Balancete: Não foi possível ler o condomínio" << 0;
        // Sem o logotipo lido, o balancete não sai sem ele (o saldo digitado fica).
        QTest::newRow("o logotipo") << qint64(1) << true
                                    << "Balancete: Não foi possível montar o balancete:\nnão foi "
                                       "possível ler o logotipo do escritório: "
                                    << 2;
    }

    void ilegivelNaoGuardaNada()
    {
        QFETCH(qint64, grupo);
        QFETCH(bool, semLogotipo);
        QFETCH(QString, comeco);
        QFETCH(int, saldos);
        if (semLogotipo)
            QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        Modais::quandoAbrir(
            [](QWidget* w) { Modais::botao(w, QStringLiteral("Gerar o PDF"))->click(); });
        QWidget pai;
        Condominio::gerarBalancete(&pai, grupo, QStringLiteral("2025-03"));
        QCOMPARE(m_respostas->vistas.size(), 1);
        QVERIFY2(m_respostas->vistas.first().startsWith(comeco),
            qPrintable(m_respostas->vistas.first()));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM cfg_app WHERE chave LIKE 'cond_saldo_%'").toInt(),
            saldos);
        QVERIFY(m_abertos.isEmpty());
    }

    // Sem a linha em Documentos, não se diz que o PDF foi guardado.
    void documentoNaoGravado()
    {
        // RAISE(ABORT) makes the insert fail with this text, which the message box has to pass on.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusar BEFORE INSERT ON documentos_emitidos BEGIN "
                           "SELECT RAISE(ABORT, 'disco cheio'); END"));
        Modais::quandoAbrir(
            [](QWidget* w) { Modais::botao(w, QStringLiteral("Gerar o PDF"))->click(); });
        QWidget pai;
        Condominio::gerarBalancete(&pai, 1, QStringLiteral("2025-03"));
        QCOMPARE(m_respostas->vistas.size(), 1);
        QVERIFY2(m_respostas->vistas.first().contains(
                     QStringLiteral("Não foi possível guardar o balancete em "
                                    "Documentos")),
            qPrintable(m_respostas->vistas.first()));
        QVERIFY(m_respostas->vistas.first().contains(QStringLiteral("disco cheio")));
        QVERIFY(!m_respostas->vistas.first().contains(QStringLiteral("foi guardado")));
        QVERIFY(m_abertos.isEmpty());
    }

    void cancelarNaoGuardaNada()
    {
        Modais::quandoAbrir(
            [](QWidget* w) { Modais::botao(w, QStringLiteral("Cancelar"))->click(); });
        QWidget pai;
        Condominio::gerarBalancete(&pai, 1, QStringLiteral("2025-03"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
        // Cancel must drop the opening balance too, which the dialog otherwise saves even when the
        // report fails.
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM cfg_app WHERE chave LIKE 'cond_saldo_%'").toInt(),
            0);
    }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QStringList m_abertos;
    std::unique_ptr<ApoioCondominio::Caixas> m_respostas;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before the tests run, so that formatting by the default locale does not depend on the
    // machine.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TstCondominioBalancete t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_condominio_balancete.moc"
