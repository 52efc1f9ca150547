// O painel da NFS-e (o mesmo na ficha do proprietário e na do condomínio): o
// resumo mostra os valores do banco como foram digitados, e as ações.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Caixas.h"
#include "Modais.h"
#include "Nfse.h"
#include "NfsePainel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using ApoioPessoas::sql;

namespace {

// O painel de um condomínio: textos e nome do resumo próprios.
NfsePainel::Textos textosDoGrupo()
{
    NfsePainel::Textos t;
    // findChild in the tests looks the summary label up by this name, so the two strings must stay
    // equal.
    t.nomeDoResumo = QStringLiteral("resumoNota");
    t.depois = QStringLiteral("<br><br>Fim do resumo.");
    t.semChave = QStringLiteral("Salve o condomínio primeiro; depois, configure a nota aqui.");
    t.foraDaLista = QStringLiteral("Este condomínio não está na lista da nota fiscal.");
    return t;
}

// O que a pessoa lê no rótulo (o texto rico já desenhado).
QString lido(const QLabel* rotulo)
{
    // The label holds rich text, so it is parsed and flattened first: a line break tag becomes a
    // newline and an escaped character comes back as itself. The expected values can then be
    // written as a person reads them.
    QTextDocument d;
    d.setHtml(rotulo->text());
    return d.toPlainText();
}

// The first button with exactly this text, or nullptr. The trailing dots are part of the caption
// and must be passed too.
QPushButton* botao(QWidget& w, const QString& texto)
{
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

} // namespace

// Each test opens its own test database before it builds the panel. Being declared first, the
// database is also destroyed last, after the panel that reads from it.
class TestePessoasNota : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after each test and each data row, even when a check ended it early. The responder
        // in semChaveEForaDaLista holds a reference to a local list, so it must not stay
        // registered once that test returns.
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
    }
    void resumoMostraOQueFoiDigitado_data();
    void resumoMostraOQueFoiDigitado();
    void semChaveEForaDaLista();
    void configurarRefazOResumo();
};

void TestePessoasNota::resumoMostraOQueFoiDigitado_data()
{
    QTest::addColumn<QString>("serie");
    QTest::addColumn<QString>("municipio");
    QTest::addColumn<QString>("ambiente");
    QTest::addColumn<QString>("esperado");
    // The environment picks the counter: "1" shows proximo_producao (40) and "2" shows
    // proximo_teste (3), the two values the test inserts for each row.
    QTest::newRow("comum") << "7"
                           << "4205407"
                           << "1"
                           << "Município (IBGE): 4205407\nSérie: 7 · próximo número: 40";
    // With chained arg() calls, a "%1" that came in with the series would be taken for a
    // placeholder and replaced by the next value. The series has to come out as typed, with the
    // number 3 in its own place.
    QTest::newRow("série com %1") << "%1"
                                  << "4205407"
                                  << "2"
                                  << "Município (IBGE): 4205407\nSérie: %1 · próximo número: 3";
    QTest::newRow("série com %1 e %2") << "A%2%1"
                                       << "1"
                                       << "1"
                                       << "Município (IBGE): 1\nSérie: A%2%1 · próximo número: 40";
    // The town code contains a tag. If it reached the label unescaped, the text would turn bold
    // and the tag would vanish from what is read.
    QTest::newRow("município com marcação")
        << "1"
        << "<b>x"
        << "2"
        << "Município (IBGE): <b>x\nSérie: 1 · próximo número: 3";
    // An empty code is shown as a dash, so the line never ends right after the colon.
    QTest::newRow("município vazio") << "1"
                                     << ""
                                     << "2"
                                     << "Município (IBGE): —\nSérie: 1 · próximo número: 3";
}

void TestePessoasNota::resumoMostraOQueFoiDigitado()
{
    QFETCH(QString, serie);
    QFETCH(QString, municipio);
    QFETCH(QString, ambiente);
    QFETCH(QString, esperado);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // There is no row for 5 in grupos here: the summary must come out from the nfse_config row
    // alone.
    QVERIFY(sql(QStringLiteral("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio, serie, "
                               "proximo_teste, proximo_producao) VALUES (5, ?, ?, ?, 3, 40)"),
        {ambiente, municipio, serie}));
    NfsePainel painel(textosDoGrupo(), nullptr);
    painel.mostrar(5);
    auto* rotulo = painel.findChild<QLabel*>(QStringLiteral("resumoNota"));
    QVERIFY(rotulo);
    const QString texto = lido(rotulo);
    // The summary has other lines as well, so the expected pair is searched for inside it. The
    // next check makes sure the panel's own closing text comes last.
    QVERIFY2(texto.contains(esperado), qPrintable(texto));
    QVERIFY2(texto.endsWith(QStringLiteral("Fim do resumo.")), qPrintable(texto));
}

void TestePessoasNota::semChaveEForaDaLista()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QStringList avisos;
    // Records the text of each box and answers 0, so that nobody has to click and the test can
    // count the warnings.
    Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
        avisos << p.texto;
        return 0;
    });
    NfsePainel painel(textosDoGrupo(), nullptr);
    painel.mostrar(0);
    QCOMPARE(painel.rotuloResumo()->text(),
        QStringLiteral("Salve o condomínio primeiro; depois, configure a nota aqui."));
    // Sem chave os botões não abrem nada.
    botao(painel, QStringLiteral("Configurar a nota..."))->click();
    QVERIFY(avisos.isEmpty());

    // Um condomínio que não existe (ou inativo) não está na lista dos emissores.
    painel.mostrar(8);
    botao(painel, QStringLiteral("Testar o certificado"))->click();
    // Comparing the whole list also proves that the earlier click, with key 0, left nothing
    // behind.
    QCOMPARE(
        avisos, QStringList{QStringLiteral("Este condomínio não está na lista da nota fiscal.")});
}

void TestePessoasNota::configurarRefazOResumo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO grupos (id, nome, tipo, ativo) VALUES (5, 'Ipê', 'condominio', 1)")));
    NfsePainel painel(textosDoGrupo(), nullptr);
    painel.mostrar(5);
    // Without a row in nfse_config the summary shows series 1.
    QVERIFY(lido(painel.rotuloResumo()).contains(QStringLiteral("Série: 1 ·")));
    QSignalSpy configurou(&painel, &NfsePainel::configurou);
    // Como se outra tela tivesse mudado a série enquanto o diálogo estava aberto.
    auto dialogo = Modais::quandoAbrir([](QWidget* w) {
        // This runs while the dialog is open, inside the click below. It must close the dialog
        // itself, or the click would not return to the checks.
        sql(QStringLiteral("INSERT INTO nfse_config (id_grupo, serie) VALUES (5, 'Z')"));
        w->close();
    });
    botao(painel, QStringLiteral("Configurar a nota..."))->click();
    QVERIFY(dialogo->vista);
    QCOMPARE(dialogo->titulo, QStringLiteral("Configurar a nota - Ipê"));
    // The dialog was closed without saving anything, and the signal is still expected once, with
    // the summary read again from the database (from 1 to Z).
    QCOMPARE(configurou.count(), 1);
    QVERIFY2(lido(painel.rotuloResumo()).contains(QStringLiteral("Série: Z ·")),
        qPrintable(painel.rotuloResumo()->text()));

    painel.habilitar(false);
    QVERIFY(!botao(painel, QStringLiteral("Configurar a nota..."))->isEnabled());
    QVERIFY(!botao(painel, QStringLiteral("Testar o certificado"))->isEnabled());
}

QTEST_MAIN(TestePessoasNota)
#include "tst_pessoas_nota.moc"
