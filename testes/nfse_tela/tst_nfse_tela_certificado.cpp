// A tela "Nota fiscal" contra a Sefin do simulador (TLS mútuo): a senha do
// certificado e a guarda dele por emissor, o teste do certificado e a emissão
// das marcadas.
#include "Apoio.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "Modais.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseEmissor.h"
#include "NfseView.h"
#include "OrvalisNfse.h"
#include "PortaoDaRede.h"
#include "TabelaTeste.h"

#include <QComboBox>
#include <QDate>
#include <QInputDialog>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Resp = Simulador::Resposta;

namespace {

// Base of the simulator paths: "/dps/" answers the certificate test and "/nfse" the emission.
// Searching by the base alone covers the requests below it.
const QString caminho = QStringLiteral("/nfse-nacional/SefinNacional");

QString mesAtual()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

// addMonths crosses the year and shortens the day when needed: from 31 March it lands on the last
// day of February, and January gives December of the year before.
QString mesAnterior()
{
    return QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM"));
}

// As caixas da tela: cada pedido guardado; as respostas na ordem (0 = OK/Sim).
struct Caixas_
{
    QList<Caixas::Pedido> vistas;
    QList<int> respostas;

    // The respondent keeps a pointer to this object, so it must not be copied or moved while
    // registered. The tests declare it before the NfseView, which makes the view go first and
    // leaves the boxes answerable until then.
    Caixas_()
    {
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            vistas << p;
            // With no answers left the box gets 0, so a test only lists answers when it wants
            // something else or wants to make the choice plain.
            return respostas.isEmpty() ? 0 : respostas.takeFirst();
        });
    }
    // Joins title and text, so one comparison checks the number of boxes, their order and their
    // content.
    QStringList textos() const
    {
        QStringList r;
        for (const Caixas::Pedido& p : vistas)
            r << p.titulo + QStringLiteral(" | ") + p.texto;
        return r;
    }
};

// Responde a próxima pergunta da senha com `senha` (nula: cancela).
std::shared_ptr<Modais::Caixa> senha(const QString& s)
{
    // Must be called before the action that asks for the password, because that action blocks
    // until the prompt closes. The returned handle tells through vista whether the prompt really
    // opened, which lets a test prove that no password was asked.
    return Modais::quandoAbrir(
        [s](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            // Null and empty are different here: QString() cancels the prompt, while an empty but
            // non-null text would be submitted as a password.
            if (s.isNull()) {
                d->reject();
                return;
            }
            d->setTextValue(s);
            d->accept();
        },
        nullptr, 10000, &QInputDialog::staticMetaObject);
}

} // namespace

// Covers the life of the certificate in the screen: asked for once, kept under the key of the
// issuer, wiped when the issuer changes or the certificate stops being acceptable. The static
// helpers reach the view's stored state, so a test can compare what abrirCertificado returned with
// what was kept. The emission tests then go through the buttons, and the emission advances only
// while the event loop runs, which gives them room to inspect the screen halfway.
class TstNfseTelaCertificado : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QString m_ipe; // CNPJ do Residencial Ipê e da imobiliária
    QString m_outra; // de outra empresa
    QString m_vencido;
    const QString m_senha = QStringLiteral("senha-teste");

    // Returns the same shared object the view holds, not a copy. A test that keeps it can see the
    // private key being wiped, and can change the validity the view will show.
    static std::shared_ptr<NfseCore::Certificado> guardado(NfseView& t) { return t.m_certificado; }
    // Key of the issuer the certificate was kept for. It is -1000 when there is none, since 0 and
    // -1 are both keys of the imobiliária.
    static qint64 chaveGuardada(NfseView& t) { return t.m_chaveCertificado; }
    // Runs the opening synchronously, password prompt and boxes included. The result is null when
    // the user cancels, the password is wrong, no file is chosen or the certificate is refused.
    static std::shared_ptr<NfseCore::Certificado> abrir(NfseView& t)
    {
        return t.abrirCertificado();
    }

    // Condomínios 5 (Ipê) e 7 (Alvorada, outro CNPJ), cada um com cotas no mês
    // atual e no anterior (mesmos ids); a imobiliária com o CNPJ do Ipê.
    bool montar()
    {
        // Other tests depend on these numbers. The current month of group 5 adds up to 300 +
        // 310.50 + 320 = 930.50, the total in the confirmation. Unit 101 also has an entry in the
        // previous month, needed to tell the two months apart, and unit 103 starts with a rejected
        // note, which can still be marked and sent again. Group 0 holds the settings of the
        // imobiliária and uses the same file as group 5.
        const QString mes = mesAtual(), antes = mesAnterior();
        return sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj) VALUES (1, 'Imobiliária "
                   "Aurora', '11.222.333/0001-81')")
            && sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego Alves', "
                   "'529.982.247-25'), (2, 'Carla Dias', '111.444.777-35'), (3, 'Érica Nunes', "
                   "'52998224725')")
            && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro, ativo) "
                   "VALUES (5, 'Residencial Ipê', 'condominio', '11222333000181', '13010-000', "
                   "'Alameda', '100', 'Jardim', 1), (7, 'Alvorada', 'condominio', "
                   "'11444777000161', '13010-000', 'Rua', '1', 'Centro', 1)")
            && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, "
                   "'casa', 'Casa 1'), (52, 5, 'casa', 'Casa 2'), (53, 5, 'casa', 'Casa 3'), "
                   "(71, 7, 'casa', 'Casa A')")
            && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, "
                   "52, 2), (103, 53, 3), (701, 71, 1)")
            && sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, valor, "
                   "vencimento) VALUES (?, 1, 101, 'condominio', 300, ?), (?, 2, 102, "
                   "'condominio', 310.5, ?), (?, 3, 103, 'condominio', 320, ?), (?, 1, 701, "
                   "'condominio', 100, ?), (?, 1, 101, 'condominio', 290, ?)",
                {mes, mes + "-10", mes, mes + "-10", mes, mes + "-10", mes, mes + "-10", antes,
                    antes + "-10"})
            && sql("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio, serie, "
                   "proximo_teste, proximo_producao, certificado_arquivo) VALUES (5, '2', "
                   "'3509502', '1', 7, 50, ?), (7, '2', '3509502', '1', 1, 1, ?), (0, '2', "
                   "'3509502', '1', 1, 1, ?)",
                {m_ipe, m_outra, m_ipe})
            && sql("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, ambiente, "
                   "situacao, valor, mensagens) VALUES (5, 103, 3, ?, '2', 'rejeitada', 320, "
                   "'E999 Falha')",
                {mes});
    }

    static QPushButton* botao(NfseView& t, const char* texto)
    {
        return Modais::botao(&t, QString::fromUtf8(texto));
    }
    static QTableView* tabela(NfseView& t)
    {
        return t.findChild<QTableView*>(QStringLiteral("tabelaNotas"));
    }
    static int linha(NfseView& t, qint64 id) { return Apoio::linhaDoId(tabela(t), id); }
    // Ticks the box through the model in column 0, so no mouse position or visible window is
    // needed.
    static void marcar(NfseView& t, qint64 id)
    {
        QAbstractItemModel* m = tabela(t)->model();
        m->setData(m->index(linha(t, id), 0), Qt::Checked, Qt::CheckStateRole);
    }
    static QString situacao(NfseView& t, qint64 id)
    {
        // A unit that is not in the table gives a negative row; the empty text avoids reading a
        // cell that does not exist.
        const int r = linha(t, id);
        return r < 0 ? QString() : Apoio::textoDaCelula(tabela(t), r, 6);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_pasta.isValid());
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmllint"));
        QString erro;
        m_sim = Apoio::CertificadoA1::simuladorTls(m_pasta.path(), &erro);
        QVERIFY2(m_sim, qPrintable(erro));
        qputenv("VINDARA_NFSE_URL", (m_sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
        // The same request object makes both files. Only the name and the number change, so the
        // password stays the same and m_senha opens either one.
        Apoio::CertificadoA1::Pedido p;
        // Same number as the cnpj of group 5 and, without punctuation, of the imobiliária in
        // montar, so this file is accepted for both.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        m_ipe = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("ipe"), p, &erro);
        QVERIFY2(!m_ipe.isEmpty(), qPrintable(erro));
        p.nomeComum = QStringLiteral("OUTRA EMPRESA LTDA:11444777000161");
        // The list is replaced, not appended to; otherwise the second certificate would also carry
        // the number of the first. The new number is the cnpj of group 7.
        p.outrosNomes = QStringList{QStringLiteral("2.16.76.1.3.3;UTF8:11444777000161")};
        m_outra = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("outra"), p, &erro);
        QVERIFY2(!m_outra.isEmpty(), qPrintable(erro));
        OrvalisNfse::Textos t;
        t.programa = QStringLiteral("Vindara");
        t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
        OrvalisNfse::configurar(t);
    }

    void init()
    {
        // Stops here when initTestCase did not get as far as creating the simulator, because the
        // next lines dereference it.
        if (!m_sim)
            QFAIL("sem o simulador");
        // Scripted replies, recorded requests and state last as long as the simulator. A leftover
        // 403 would break the next test, and a leftover request would break the check that nothing
        // was sent.
        m_sim->limparRoteiro();
        m_sim->limparPedidos();
        m_sim->estado().clear();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
    }

    void cleanup()
    {
        // The Caixas_ of the test was a local and is already destroyed, so its respondent has to
        // go before anything below can open a box.
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
        // The environment belongs to the whole process, so a value left by one test would reach
        // the following ones.
        qunsetenv("VINDARA_TESTE_REDE");
        // Waits for pending requests before the database goes away, because their replies may
        // still write to it.
        QTRY_COMPARE_WITH_TIMEOUT(OrvalisNfse::gerenciadoresAtivos(), 0, 30000);
        m_banco.reset();
    }

    void umaSenhaParaAsDuasChavesDaImobiliaria()
    {
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(0));
        auto pedido = senha(m_senha);
        const auto primeiro = abrir(t);
        QVERIFY(primeiro);
        QVERIFY(pedido->vista);
        QCOMPARE(pedido->titulo, QStringLiteral("Certificado da imobiliária"));
        QCOMPARE(pedido->texto,
            QStringLiteral("Senha do certificado (ipe.pfx).\nEla não fica gravada: é pedida de "
                           "novo ao reabrir esta tela."));
        QCOMPARE(chaveGuardada(t), 0);
        // The other key of the imobiliária. The certificate was kept under key 0 and has to serve
        // this one too.
        QVERIFY(t.selecionarChave(-1));
        // Registered only to prove it is not used: vista must stay false.
        auto outra = senha(m_senha);
        // Compares pointers, so it proves the stored object was reused and not that the file was
        // opened again with equal content.
        QCOMPARE(abrir(t), primeiro);
        QVERIFY(!outra->vista);
        QVERIFY(caixas.vistas.isEmpty());
    }

    void trocarDeCondominioApagaAntesDePedir()
    {
        Caixas_ caixas;
        caixas.respostas << 0; // o certificado da outra empresa no teste: Sim
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        senha(m_senha);
        const auto primeiro = abrir(t);
        QVERIFY(primeiro);
        // Without this check, the empty key found later would prove nothing.
        QVERIFY(!primeiro->chavePem.empty());
        QVERIFY(t.selecionarChave(7));
        // Stays false if the prompt never opens, so the check below fails in that case.
        bool apagadaAntes = false;
        Modais::quandoAbrir(
            [&](QWidget* w) {
                // Looks at the moment the second password is asked for. Because primeiro still
                // holds the object, an empty chavePem shows that the key was wiped inside it, not
                // merely released by the view.
                apagadaAntes = primeiro->chavePem.empty() && !guardado(t);
                auto* d = qobject_cast<QInputDialog*>(w);
                d->setTextValue(m_senha);
                d->accept();
            },
            nullptr, 10000, &QInputDialog::staticMetaObject);
        const auto segundo = abrir(t);
        QVERIFY(apagadaAntes);
        QVERIFY(segundo);
        QCOMPARE(chaveGuardada(t), 7);
    }

    void outraEmpresa_data()
    {
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<int>("resposta"); // 0 Sim, 1 Não
        QTest::addColumn<bool>("guarda");
        // Production asks nothing, it only warns, so -1 stands for an answer that has no effect
        // there.
        QTest::newRow("produção recusa") << "1" << -1 << false;
        QTest::newRow("teste, Sim guarda") << "2" << 0 << true;
        QTest::newRow("teste, Não apaga") << "2" << 1 << false;
    }

    void outraEmpresa()
    {
        QFETCH(QString, ambiente);
        QFETCH(int, resposta);
        QFETCH(bool, guarda);
        // Group 5 gets the file whose number belongs to group 7, which is what makes the issuer
        // differ.
        QVERIFY(sql("UPDATE nfse_config SET certificado_arquivo = ?, ambiente = ? WHERE id_grupo "
                    "= 5",
            {m_outra, ambiente}));
        Caixas_ caixas;
        caixas.respostas << resposta;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        senha(m_senha);
        const auto c = abrir(t);
        QCOMPARE(bool(c), guarda);
        // The refusal has to hold for the view as well: returning null while keeping the
        // certificate would let a later call reuse it.
        QCOMPARE(bool(guardado(t)), guarda);
        QCOMPARE(caixas.vistas.size(), 1);
        const Caixas::Pedido& p = caixas.vistas.first();
        QVERIFY2(p.texto.startsWith(
                     QStringLiteral("Este certificado é de outro CNPJ (11.444.777/0001-61)")),
            qPrintable(p.texto));
        if (ambiente == QLatin1String("1")) {
            QCOMPARE(p.titulo, QStringLiteral("Certificado"));
            QCOMPARE(p.icone, QMessageBox::Warning);
        } else {
            QCOMPARE(p.titulo, QStringLiteral("Certificado de outra empresa (teste)"));
            QVERIFY(p.texto.endsWith(QStringLiteral(
                "a nota de teste sai em nome de OUTRA EMPRESA LTDA (11444777000161).\n\nNa "
                "produção isto não é aceito.\n\nUsar este certificado no teste?")));
            // The default is button 1, Não, so pressing Enter by habit does not accept the
            // certificate of another company.
            QCOMPARE(p.padrao, 1);
        }
        if (guarda) {
            // No teste, a aceita fica guardada; na produção, é conferida de novo e largada.
            auto semPedido = senha(m_senha);
            QCOMPARE(abrir(t), c);
            QVERIFY(!semPedido->vista);
            // Drops the handler that was never used, before another one is registered for the
            // production step.
            Modais::cancelarTodos();
            // The setting changes in the database while the screen stays open. The refusal that
            // follows shows that a certificate already kept is still checked against the current
            // environment.
            QVERIFY(sql("UPDATE nfse_config SET ambiente = '1' WHERE id_grupo = 5"));
            // p refers to an element of this list, so it must not be used from here on.
            caixas.vistas.clear();
            senha(m_senha);
            QVERIFY(!abrir(t));
            // c keeps the object alive, which makes it possible to see that the key was wiped and
            // not just forgotten.
            QVERIFY(c->chavePem.empty());
            QVERIFY(!guardado(t));
            QCOMPARE(caixas.vistas.size(), 1);
            QCOMPARE(caixas.vistas.first().titulo, QStringLiteral("Certificado"));
        }
    }

    void senhaCanceladaNaoMudaNada()
    {
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        // A null text makes the helper cancel the prompt.
        auto pedido = senha(QString());
        QVERIFY(!abrir(t));
        QVERIFY(pedido->vista);
        QVERIFY(!guardado(t));
        // Still the initial value: cancelling must not tie the screen to issuer 5.
        QCOMPARE(chaveGuardada(t), -1000);
        QVERIFY(caixas.vistas.isEmpty());
        // Senha errada: o aviso do certificado e nada guardado.
        senha(QStringLiteral("errada"));
        QVERIFY(!abrir(t));
        QCOMPARE(caixas.vistas.size(), 1);
        QCOMPARE(caixas.vistas.first().titulo, QStringLiteral("Certificado"));
        QVERIFY(!guardado(t));
    }

    void semArquivoAvisa()
    {
        // An empty path stops the opening before the password, so no prompt handler is registered
        // here.
        QVERIFY(sql("UPDATE nfse_config SET certificado_arquivo = '' WHERE id_grupo = 5"));
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        QVERIFY(!abrir(t));
        QCOMPARE(caixas.textos(),
            QStringList{QStringLiteral("Nota fiscal | Escolha antes o certificado A1 do condomínio "
                                       "em \"Configurar a nota\".")});
    }

    void testeDoCertificado_data()
    {
        QTest::addColumn<QString>("validade"); // vazia: a do arquivo
        QTest::addColumn<bool>("recusa");
        // The second row replaces the validity with a text in the wrong format, to check that the
        // message still comes out.
        QTest::newRow("aceito") << "" << false;
        QTest::newRow("validade que não é data") << "31/12/2030" << false;
        QTest::newRow("recusado") << "" << true;
    }

    void testeDoCertificado()
    {
        QFETCH(QString, validade);
        QFETCH(bool, recusa);
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        senha(m_senha);
        const auto c = abrir(t);
        QVERIFY(c);
        // c is the object the view keeps, so changing it here changes what the message will show.
        if (!validade.isEmpty())
            c->validade = validade.toStdString();
        // The certificate test sends its request below /dps/, and a 403 there counts as a refusal
        // of the certificate.
        if (recusa)
            m_sim->roteirizar(caminho + QStringLiteral("/dps/"), Resp::texto("", 403));
        QPushButton* testar = botao(t, "Testar o certificado");
        testar->click();
        // Read right after the click, while the reply is still to come. The disabled button
        // prevents a second test from starting meanwhile.
        QCOMPARE(testar->text(), QStringLiteral("Testando..."));
        QVERIFY(!testar->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(caixas.vistas.size(), 1, 30000);
        QCOMPARE(testar->text(), QStringLiteral("Testar o certificado"));
        QVERIFY(testar->isEnabled());
        const Caixas::Pedido& p = caixas.vistas.first();
        QCOMPARE(p.titulo, QStringLiteral("Certificado"));
        // The stored form 2030-12-31 is shown as 31/12/2030. A text that is not in the yyyy-MM-dd
        // form gives an invalid date, whose text is empty, so that row expects "(válido até )".
        const QString vence = validade.isEmpty()
            ? QDate::fromString(QString::fromStdString(c->validade), QStringLiteral("yyyy-MM-dd"))
                  .toString(QStringLiteral("dd/MM/yyyy"))
            : QString();
        const QString inicio = QStringLiteral("Certificado: %1 (válido até %2).\nAmbiente: %3.\n\n")
                                   .arg(QString::fromStdString(c->nome), vence,
                                       Nfse::nomeAmbiente(QStringLiteral("2")));
        if (recusa) {
            QCOMPARE(p.icone, QMessageBox::Warning);
            // Only the start is compared, because the explanation of the refusal comes after it.
            QVERIFY2(p.texto.startsWith(inicio), qPrintable(p.texto));
        } else {
            QCOMPARE(p.icone, QMessageBox::Information);
            QCOMPARE(p.texto,
                QStringLiteral("✅ ") + inicio
                    + QStringLiteral("A Sefin Nacional aceitou o certificado."));
        }
    }

    void computadorQueNaoEmiteNaoManda()
    {
        // Makes the test network name another computer as the one responsible for sending.
        Apoio::redeDeTeste("outro");
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        marcar(t, 101);
        botao(t, "Emitir as marcadas...")->click();
        QCOMPARE(caixas.vistas.size(), 1);
        QCOMPARE(caixas.vistas.first().titulo, QStringLiteral("Nota fiscal"));
        QCOMPARE(caixas.vistas.first().texto,
            PortaoDaRede::soNoResponsavel(QStringLiteral("Emitir a nota fiscal")));
        // The refusal comes before any emission object exists, and no password is asked for
        // either.
        QVERIFY(!t.findChild<Nfse::Emissor*>());
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }

    void semCodigoIbge()
    {
        // One digit short of the seven in the seeded code. The screen has to notice this before
        // asking for the password.
        QVERIFY(sql("UPDATE nfse_config SET cod_municipio = '350950' WHERE id_grupo = 5"));
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        marcar(t, 101);
        botao(t, "Emitir as marcadas...")->click();
        QCOMPARE(caixas.textos(),
            QStringList{QStringLiteral(
                "Nota fiscal | Falta o código IBGE do município em \"Configurar a nota\".")});
        QVERIFY(!t.findChild<Nfse::Emissor*>());
    }

    void emitirTresMarcadas()
    {
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        // Unit 103 has a rejected note, so this also covers sending again after a refusal.
        for (qint64 id : {101, 102, 103})
            marcar(t, id);
        auto pedido = senha(m_senha);
        // Password and confirmation are both answered inside this click. It returns with the
        // emission started but not finished, which is the state checked next.
        botao(t, "Emitir as marcadas...")->click();
        QVERIFY(pedido->vista);
        QCOMPARE(caixas.vistas.size(), 1);
        const Caixas::Pedido conferir = caixas.vistas.first();
        QCOMPARE(conferir.titulo, QStringLiteral("Conferir antes de emitir"));
        auto* meses = t.findChild<QComboBox*>(QStringLiteral("comboMeses"));
        // The total is 300 + 310.50 + 320, written the Brazilian way because of the default
        // locale.
        QCOMPARE(conferir.texto,
            QStringLiteral("Notas de: Residencial Ipê\nMês: %1\nAmbiente: %2\n\n3 notas, total R$ "
                           "930,50.\n\nEmitir agora?")
                .arg(meses->currentText(), Nfse::nomeAmbiente(QStringLiteral("2"))));
        // Não is the default here too, because confirming sends the notes.
        QCOMPARE(conferir.padrao, 1);

        auto* emissor = t.findChild<Nfse::Emissor*>();
        QVERIFY(emissor);
        // Shortens the pauses after the start, since the object is created by the screen and is
        // only reachable now.
        emissor->definirPausas(0, 5);
        // Enviando: só "Ver a nota" poderia ficar ligado, e não se sai da tela.
        for (const char* b : {"Configurar a nota...", "Testar o certificado", "Marcar todas",
                 "Emitir as marcadas...", "Cancelar a nota..."})
            QVERIFY2(!botao(t, b)->isEnabled(), b);
        caixas.vistas.clear();
        // While sending, leaving is refused with a box; at the end of the test the same call
        // returns true and shows none.
        QVERIFY(!t.podeSair());
        QCOMPARE(caixas.textos(),
            QStringList{QStringLiteral("Nota fiscal | As notas ainda estão sendo enviadas à Sefin. "
                                       "Espere terminar antes de sair desta tela.")});
        caixas.vistas.clear();
        QSignalSpy fim(emissor, &Nfse::Emissor::terminou);
        QVERIFY(fim.wait(60000));
        // The spy may see the signal before the screen shows its summary, so the box is awaited
        // and not read at once.
        QTRY_COMPARE(caixas.vistas.size(), 1);
        QCOMPARE(caixas.textos(), QStringList{QStringLiteral("Nota fiscal | ✅ 3 notas emitidas.")});
        for (qint64 id : {101, 102, 103})
            QCOMPARE(situacao(t, id), QStringLiteral("✅ Emitida"));
        caixas.vistas.clear();
        QVERIFY(t.podeSair());
        QVERIFY(caixas.vistas.isEmpty());
        QVERIFY(botao(t, "Configurar a nota...")->isEnabled());
    }

    void progressoDeOutroMesNaoPinta()
    {
        Caixas_ caixas;
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        marcar(t, 101);
        // Makes the emission fail, so the current month ends with a status clearly different from
        // "A emitir".
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"),
            Resp::texto(R"({"erros":[{"codigo":"E999","descricao":"Falha simulada"}]})", 400));
        senha(m_senha);
        botao(t, "Emitir as marcadas...")->click();
        auto* emissor = t.findChild<Nfse::Emissor*>();
        QVERIFY(emissor);
        emissor->definirPausas(0, 5);
        // O mês anterior tem a mesma cota 101: o progresso não é dela.
        auto* meses = t.findChild<QComboBox*>(QStringLiteral("comboMeses"));
        // Position 2 is the previous month and position 3, used at the end, the current one.
        meses->setCurrentIndex(2);
        QCOMPARE(situacao(t, 101), QStringLiteral("A emitir"));
        QStringList vistas;
        // Connected after the click that created the emissor, and Qt calls slots in the order of
        // connection. A slot the screen connected during that click has therefore already run when
        // the cell is read.
        connect(emissor, &Nfse::Emissor::progresso, &t,
            [&](qint64, const QString&, const QString&) { vistas << situacao(t, 101); });
        QSignalSpy fim(emissor, &Nfse::Emissor::terminou);
        QVERIFY(fim.wait(60000));
        // One unit gives two progress signals here, and neither may change the row of the month
        // being shown, although the id is the same.
        QCOMPARE(vistas, QStringList({"A emitir", "A emitir"}));
        // Two boxes: the confirmation before sending and the summary at the end.
        QTRY_COMPARE(caixas.vistas.size(), 2);
        QCOMPARE(caixas.vistas.last().icone, QMessageBox::Warning);
        QCOMPARE(caixas.vistas.last().texto,
            QStringLiteral("0 notas emitidas; 1 com problema. Passe o mouse na situação de cada "
                           "linha para ver o motivo."));
        // O fim refaz a tabela do mês mostrado.
        QCOMPARE(situacao(t, 101), QStringLiteral("A emitir"));
        // Back in the month that was sent, the refusal appears, so the result was kept even though
        // the progress was not painted.
        meses->setCurrentIndex(3);
        QCOMPARE(situacao(t, 101), QStringLiteral("❌ Recusada"));
    }
};

QTEST_MAIN(TstNfseTelaCertificado)
#include "tst_nfse_tela_certificado.moc"
