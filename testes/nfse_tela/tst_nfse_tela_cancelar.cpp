// "Cancelar a nota...": o motivo, quem pode abrir o diálogo e as respostas da
// Sefin do simulador (TLS mútuo), também a que chega depois de a tela fechar.
#include "Apoio.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "Modais.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseEmissor.h"
#include "NfseView.h"
#include "OrvalisNfse.h"
#include "TabelaTeste.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Resp = Simulador::Resposta;

namespace {

// Prefix for the scripted replies. Its first segment has to match the ending put into
// VINDARA_NFSE_URL by initTestCase, otherwise a scripted refusal would meet no request.
const QString caminho = QStringLiteral("/nfse-nacional/SefinNacional");

// Month in the form 2025-03. The seeded entries and notes use it because these tests never pick a
// month on the screen, so the rows must belong to the one it opens on.
QString mesAtual()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

QTableView* tabela(QWidget& t)
{
    return t.findChild<QTableView*>(QStringLiteral("tabelaNotas"));
}

// Rows are found by unit id, so the tests do not depend on the sort order of the table.
int linha(QWidget& t, qint64 id)
{
    return Apoio::linhaDoId(tabela(t), id);
}

void selecionar(QWidget& t, qint64 id)
{
    tabela(t)->selectRow(linha(t, id));
}

// Reads the text shown in column 6, such as "✅ Emitida", not the database value 'emitida'. The
// tests check the two separately.
QString situacao(QWidget& t, qint64 id)
{
    return Apoio::textoDaCelula(tabela(t), linha(t, id), 6);
}

} // namespace

// Each test starts from a fresh database, while the simulator and the certificate are made once
// and shared. The dialogs are modal, so a test registers its answer with Modais first and only
// then clicks; message boxes go to the respondent set in init. The reply from the Sefin comes
// later through the event loop, so results are awaited with QTRY_COMPARE_WITH_TIMEOUT before the
// table and the database are compared.
class TstNfseTelaCancelar : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Declared after m_pasta, so it is destroyed before the temporary folder it was created with.
    std::unique_ptr<Simulador> m_sim;
    // Recreated in init and dropped in cleanup, so data rows of the same test do not see each
    // other's notes.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QString m_pfx;
    // Used only by emitir101. The screen opens the .pfx by itself and asks for the password, which
    // responderMotivo answers.
    std::shared_ptr<NfseCore::Certificado> m_cert;
    QStringList m_caixas;

    // Calls the method without going through the button. A disabled button ignores click(), so
    // only a direct call shows that the method itself refuses.
    static void cancelar(NfseView& t) { t.cancelar(); }

    // Seeds one condominium with units 101 and 102, going from people and group down to the
    // entries that refer to them. The && chain stops at the first statement that fails, and init
    // then fails on the false result. No note is created here; each test adds the one it needs.
    bool montar()
    {
        const QString mes = mesAtual();
        return sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego <Alves>', "
                   "'529.982.247-25'), (2, 'Carla Dias', '111.444.777-35')")
            && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro, ativo) "
                   "VALUES (5, 'Residencial Ipê', 'condominio', '11222333000181', '13010-000', "
                   "'Alameda', '100', 'Jardim', 1)")
            && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, "
                   "'casa', 'Casa 1'), (52, 5, 'casa', 'Casa 2')")
            && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, "
                   "52, 2)")
            && sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, valor, "
                   "vencimento) VALUES (?, 1, 101, 'condominio', 300, ?), (?, 2, 102, "
                   "'condominio', 310, ?)",
                {mes, mes + "-10", mes, mes + "-10"})
            && sql("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio, serie, "
                   "proximo_teste, proximo_producao, certificado_arquivo) VALUES (5, '2', "
                   "'3509502', '1', 7, 50, ?)",
                {m_pfx});
    }

    // A nota da cota 101 emitida de verdade na Sefin do simulador.
    bool emitir101()
    {
        // There is no parent to own it, so it is deleted by hand below, on success and on failure
        // alike.
        auto* e = new Nfse::Emissor(m_cert, 5, mesAtual(), nullptr);
        e->definirPausas(0, 5);
        // The spy is attached before iniciar, so the end of the emission cannot pass unseen.
        QSignalSpy fim(e, &Nfse::Emissor::terminou);
        e->iniciar({101});
        // On a timeout wait gives false and first() is not evaluated, which matters because the
        // list would be empty. The first argument must be 1, for the single unit sent.
        const bool ok = fim.wait(60000) && fim.first().at(0).toInt() == 1;
        delete e;
        return ok;
    }

    // Preenche e confirma o diálogo do motivo; depois, a senha.
    static void responderMotivo(const QString& motivo, int codigo)
    {
        // Must be called before the click that opens the dialog: that click only returns once the
        // dialog has closed, so nothing after it could fill the fields.
        Modais::quandoAbrir(
            [motivo, codigo](QWidget* w) {
                // codigo is the position in the list, not the code of the reason: position 2
                // selects "9 Outros".
                w->findChild<QComboBox*>(QStringLiteral("comboMotivo"))->setCurrentIndex(codigo);
                w->findChild<QPlainTextEdit*>(QStringLiteral("textoMotivo"))->setPlainText(motivo);
                // The password prompt opens from inside the click below, so its answer has to be
                // registered before that click.
                Modais::quandoAbrir(
                    [](QWidget* s) {
                        auto* d = qobject_cast<QInputDialog*>(s);
                        d->setTextValue(QStringLiteral("senha-teste"));
                        d->accept();
                    },
                    w, 10000, &QInputDialog::staticMetaObject);
                // Comes after the text is filled in, since the button stays disabled until the
                // reason has 15 characters.
                Modais::botao(w, QStringLiteral("Cancelar a nota"))->click();
            },
            nullptr, 10000, &QDialog::staticMetaObject);
    }

private slots:
    void initTestCase()
    {
        // The default locale only reaches QLocale objects created afterwards, so it is set before
        // any screen exists.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_pasta.isValid());
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmllint"));
        QString erro;
        m_sim = Apoio::CertificadoA1::simuladorTls(m_pasta.path(), &erro);
        QVERIFY2(m_sim, qPrintable(erro));
        // Set before the first screen or emission, so that requests go to the local simulator.
        qputenv("VINDARA_NFSE_URL", (m_sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
        Apoio::CertificadoA1::Pedido p;
        // The number has to equal the cnpj of group 5 in montar. With another one the certificate
        // would count as belonging to another company and bring up an extra box.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        m_pfx = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("ipe"), p, &erro);
        QVERIFY2(!m_pfx.isEmpty(), qPrintable(erro));
        m_cert = Nfse::abrirCertificado(m_pfx, p.senha, &erro);
        QVERIFY2(m_cert, qPrintable(erro));
        OrvalisNfse::Textos t;
        t.programa = QStringLiteral("Vindara");
        t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
        OrvalisNfse::configurar(t);
    }

    void init()
    {
        // m_sim is null when initTestCase stopped before creating it, and the lines below
        // dereference it.
        if (!m_sim)
            QFAIL("sem o simulador");
        // The simulator outlives the tests, so a refusal scripted for one data row would otherwise
        // still answer the next.
        m_sim->limparRoteiro();
        m_sim->limparPedidos();
        m_sim->estado().clear();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
        m_caixas.clear();
        // Records the box as "title | text" and answers 0 at once, so no real message box opens
        // and blocks the run.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QStringLiteral(" | ") + p.texto;
            return 0;
        });
    }

    void cleanup()
    {
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
        // A late reply still writes to the database, as respostaDepoisDaTelaFechadaELargada shows,
        // so the database is dropped only after the last manager is gone.
        QTRY_COMPARE_WITH_TIMEOUT(OrvalisNfse::gerenciadoresAtivos(), 0, 30000);
        m_banco.reset();
    }

    void tamanhoDoMotivo_data()
    {
        // Length without the outer blanks. The rows sit on both sides of the two limits: 15 and
        // 255 enable the button, 14 and 256 do not.
        QTest::addColumn<int>("letras");
        QTest::addColumn<bool>("liga");
        QTest::newRow("14") << 14 << false;
        QTest::newRow("15") << 15 << true;
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }

    void tamanhoDoMotivo()
    {
        QFETCH(int, letras);
        QFETCH(bool, liga);
        // The note is inserted directly, because this test goes back before anything is sent to
        // the Sefin.
        QVERIFY(sql("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, ambiente, "
                    "situacao, valor, chave_acesso) VALUES (5, 101, 1, ?, '2', 'emitida', 300, ?)",
            {mesAtual(), QString(50, QLatin1Char('1'))}));
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        selecionar(t, 101);
        // Both start with the value that fails the checks below, so a dialog that never opened
        // cannot pass.
        bool antes = true, depois = !liga;
        QString aviso;
        QStringList motivos;
        auto caixa = Modais::quandoAbrir(
            [&](QWidget* w) {
                QPushButton* b = Modais::botao(w, QStringLiteral("Cancelar a nota"));
                antes = b->isEnabled();
                // Os brancos das pontas não contam.
                w->findChild<QPlainTextEdit*>(QStringLiteral("textoMotivo"))
                    ->setPlainText(QStringLiteral("  ") + QString(letras, QLatin1Char('a'))
                        + QStringLiteral(" \n"));
                depois = b->isEnabled();
                aviso = w->findChild<QLabel*>()->text();
                auto* combo = w->findChild<QComboBox*>(QStringLiteral("comboMotivo"));
                // The item data holds the code (1, 2, 9), which differs from the position in the
                // list (0, 1, 2).
                for (int i = 0; i < combo->count(); ++i)
                    motivos << combo->itemData(i).toString() + QLatin1Char(' ')
                            + combo->itemText(i);
                Modais::botao(w, QStringLiteral("Voltar"))->click();
            },
            nullptr, 10000, &QDialog::staticMetaObject);
        // Returns only after "Voltar" closes the dialog, so the locals captured by reference are
        // still alive and already filled in.
        Modais::botao(&t, QStringLiteral("Cancelar a nota..."))->click();
        QVERIFY(caixa->vista);
        QCOMPARE(caixa->titulo, QStringLiteral("Cancelar a nota"));
        QVERIFY(!antes);
        QCOMPARE(depois, liga);
        QCOMPARE(motivos, QStringList({"1 Erro na emissão", "2 Serviço não prestado", "9 Outros"}));
        // Taken from the screen, so the expected text follows the current date.
        const QString mes = t.findChild<QComboBox*>(QStringLiteral("comboMeses"))->currentText();
        QCOMPARE(aviso,
            QStringLiteral("Cancelar a nota <b>da unidade Casa 1</b> (%1). O cancelamento vai "
                           "para a Sefin e não tem volta.")
                .arg(mes));
        QVERIFY(m_caixas.isEmpty());
        QCOMPARE(texto("SELECT situacao FROM nfse_notas"), QStringLiteral("emitida"));
    }

    void soANotaEmitidaAbre()
    {
        QVERIFY(
            sql("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, ambiente, "
                "situacao, valor, chave_acesso) VALUES (5, 102, 2, ?, '2', 'cancelada', 310, ?)",
                {mesAtual(), QString(50, QLatin1Char('2'))}));
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        // Three states that must not open the dialog: nothing selected (0), a unit without a note
        // (101) and a cancelled note (102).
        for (qint64 id : {0, 101, 102}) {
            if (id)
                selecionar(t, id);
            // Closes the dialog if it does open, so a failure shows up in vista instead of hanging
            // the test.
            auto caixa = Modais::quandoAbrir([](QWidget* w) { w->close(); });
            cancelar(t);
            QVERIFY2(!caixa->vista, qPrintable(QString::number(id)));
            // Removes the handler that was left waiting, so it does not remain for the next round.
            Modais::cancelarTodos();
        }
        // Unit 102 is still selected after the loop, so this checks the button against the
        // cancelled note.
        QVERIFY(!Modais::botao(&t, QStringLiteral("Cancelar a nota..."))->isEnabled());
    }

    void cancelamento_data()
    {
        QTest::addColumn<bool>("recusa");
        QTest::newRow("aceito") << false;
        QTest::newRow("recusado") << true;
    }

    void cancelamento()
    {
        QFETCH(bool, recusa);
        QVERIFY(emitir101());
        // Scripted after emitir101, whose own requests need the normal reply.
        if (recusa)
            m_sim->roteirizar(caminho + QStringLiteral("/nfse/"),
                Resp::texto(R"({"erros":[{"codigo":"E1","descricao":"Prazo vencido"}]})", 400));
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        selecionar(t, 101);
        QCOMPARE(situacao(t, 101), QStringLiteral("✅ Emitida"));
        // The outer blanks must not be stored, and position 2 supplies the "Outros: " that the
        // database check expects.
        responderMotivo(QStringLiteral("  Valor da cota errado no mês  "), 2);
        QPushButton* botao = Modais::botao(&t, QStringLiteral("Cancelar a nota..."));
        botao->click();
        // The click returns with the request still under way, and the button stays off so the same
        // note is not sent twice.
        QVERIFY(!botao->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_caixas.size(), 1, 30000);
        QVERIFY2(m_caixas.first().startsWith(recusa ? QStringLiteral("Cancelamento | ")
                                                    : QStringLiteral("Cancelamento | ✅ ")),
            qPrintable(m_caixas.first()));
        QCOMPARE(
            situacao(t, 101), recusa ? QStringLiteral("✅ Emitida") : QStringLiteral("Cancelada"));
        // The columns come joined by "|": a refusal gives "emitida|", with no reason stored.
        QCOMPARE(texto("SELECT situacao, cancelamento_motivo FROM nfse_notas"),
            recusa ? QStringLiteral("emitida|")
                   : QStringLiteral("cancelada|Outros: Valor da cota errado no mês"));
    }

    void respostaDepoisDaTelaFechadaELargada()
    {
        QVERIFY(emitir101());
        auto* t = new NfseView(nullptr);
        QVERIFY(t->selecionarChave(5));
        selecionar(*t, 101);
        responderMotivo(QStringLiteral("Valor da cota errado no mês"), 0);
        Modais::botao(t, QStringLiteral("Cancelar a nota..."))->click();
        // Proves the request is still in flight when the screen is deleted; without it the test
        // could pass with the reply already handled.
        QVERIFY(OrvalisNfse::gerenciadoresAtivos() > 0);
        delete t;
        // Zero managers means the late reply has been dealt with, so the database can be read.
        QTRY_COMPARE_WITH_TIMEOUT(OrvalisNfse::gerenciadoresAtivos(), 0, 30000);
        QVERIFY(m_caixas.isEmpty());
        // A Sefin cancelou; o sistema guarda mesmo sem a tela.
        QCOMPARE(texto("SELECT situacao FROM nfse_notas"), QStringLiteral("cancelada"));
    }
};

QTEST_MAIN(TstNfseTelaCancelar)
#include "tst_nfse_tela_cancelar.moc"
