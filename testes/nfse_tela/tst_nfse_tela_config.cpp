// "Configurar a nota...": as linhas por tipo de emissor, as conferências dos
// códigos, a pergunta da produção, o que vai para o banco e a busca do
// município pelo CEP (serviço de CEP do simulador).
#include "Apoio.h"
#include "Caixas.h"
#include "Modais.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseView.h"
#include "NfseViewConfigDialog.h"
#include "OkExigido.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using Apoio::sql;
using Apoio::texto;

namespace {

// Seeds one row set that the whole suite leans on. Key 5 is the condominium, 0 the agency, and the
// rent key -70 is answered by person 60, the owner of property 51. The inserts are chained with
// &&, so the first failure stops the rest and init() reports it. Both nfse_config rows start in
// ambiente '2' with municipality 3509502, and several tests compare against these values,
// including the counters 7 and 50 of key 5.
bool montar()
{
    return sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj, cep) VALUES (1, 'Imobiliária "
               "Aurora', '11222333000181', '')")
        && sql("INSERT INTO pessoas (id, nome, cpf_cnpj, cep) VALUES (60, 'Álvaro Lima', "
               "'11222333000181', '88010-001')")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, ativo) VALUES (5, 'Residencial "
               "Ipê', 'condominio', '11222333000181', ' 89900-000 ', 1)")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, 'casa', "
               "'Casa 1')")
        && sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (51, 60)")
        && sql("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio, serie, proximo_teste, "
               "proximo_producao, descricao_modelo) VALUES (5, '2', '3509502', '1', 7, 50, ''), "
               "(0, '2', '3509502', '1', 3, 9, 'Modelo da administração {imoveis}')");
}

// Looks a widget up by object name anywhere below the dialog. The result is null when the name is
// missing or the widget is not a T, so T must match the real class unless plain QWidget is enough,
// as it is for visibility checks.
template <typename T> T* campo(QWidget* d, const char* nome)
{
    return d->findChild<T*>(QString::fromUtf8(nome));
}

// click() runs the connected handler before it returns, so right after this call d->isVisible()
// already tells whether the save was accepted (dialog closed) or refused (still open).
void salvar(QWidget* d)
{
    Modais::botao(d, QStringLiteral("Salvar"))->click();
}

} // namespace

// Each test picks an issuer key in an NfseView, then goes through configurar(), whose action edits
// the open dialog and copies what it sees into local variables. The assertions come after
// configurar() returns, on those copies and on the database, because the dialog's widgets should
// not be touched once it has closed.
class TstNfseTelaConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Rebuilt by init() for each test and each data row, so a row never sees what an earlier one
    // saved, renamed or updated.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Abre o diálogo da chave, roda `acao` nele (que fecha o diálogo) e espera.
    static void configurar(NfseView& t, std::function<void(QWidget*)> acao)
    {
        // The watcher has to be armed before the click, since the click is what opens the dialog.
        // Passing the dialog's staticMetaObject ties the action to that class of window.
        auto caixa = Modais::quandoAbrir(
            std::move(acao), nullptr, 10000, &NfseViewConfigDialog::staticMetaObject);
        Modais::botao(&t, QStringLiteral("Configurar a nota..."))->click();
        // Without this check a dialog that never opened would leave the caller's variables at
        // their initial values. QVERIFY returns from this helper only, so callers also choose
        // initial values or comparisons that fail when the action did not run.
        QVERIFY(caixa->vista);
    }

private slots:
    // Runs once for the suite. The environment variable belongs to the whole process, so it is set
    // here, before any dialog can search a CEP, and it points those searches at the local
    // simulator.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_CEP_URL", (m_sim->url() + QStringLiteral("/cep")).toUtf8());
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
    }
    // Runs after failed tests too. The responder lambdas hold references to locals of the test
    // that just ended, so the responder is cleared first; leftover dialogs are cancelled while the
    // database still exists, and the database goes last.
    void cleanup()
    {
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
        m_banco.reset();
    }

    // In "visiveis" each character stands for one field, in the order used by the loop in
    // linhasPorTipo(). For the condominium, "000001001" means that only the sixth (descricao) and
    // the ninth (cst) are shown. A new field has to be added at the same position in both places
    // and in all the rows.
    void linhasPorTipo_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>(
            "visiveis"); // inscrição, regime, ISS, PIS, alíquota, descrição, NBS, IBS, CST
        QTest::addColumn<QString>("explicacao");
        QTest::newRow("condomínio") << qint64(5) << "000001001"
                                    << "Os dados da NFS-e deste condomínio";
        QTest::newRow("administração") << qint64(0) << "110011110"
                                       << "Os dados da NFS-e da imobiliária";
        QTest::newRow("intermediação") << qint64(-1) << "110010110"
                                       << "A NFS-e da imobiliária pela taxa de INTERMEDIAÇÃO";
        QTest::newRow("aluguel") << qint64(-70) << "111101110"
                                 << "A NFS-e do aluguel em nome do proprietário";
    }

    void linhasPorTipo()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, visiveis);
        QFETCH(QString, explicacao);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(chave));
        QString vistos, titulo, inicio;
        // Both start at the opposite of what a working dialog gives for keys up to 0. For key 5
        // apuracaoDepois is expected to stay false, but apuracaoAntes still fails if the action
        // never ran.
        bool apuracaoAntes = true, apuracaoDepois = false;
        configurar(t, [&](QWidget* d) {
            titulo = d->windowTitle();
            inicio = campo<QLabel>(d, "explicacao")->text();
            // isVisible() is true only while the widget and all its parents are shown, so this has
            // to be read here, before d->close().
            for (const char* n : {"inscricao", "regime", "iss", "pisCofins", "aliquota",
                     "descricao", "nbsRes", "ibsCbs", "cst"})
                vistos += campo<QWidget>(d, n)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
            // The regime is chosen by its stored value with findData, not by position, so
            // reordering the list does not break the test. Value 2 must hide the apuracao field;
            // value 3 must show it together with tributosSimples.
            auto* regime = campo<QComboBox>(d, "regime");
            regime->setCurrentIndex(regime->findData(QStringLiteral("2")));
            apuracaoAntes = campo<QWidget>(d, "apuracao")->isVisible();
            regime->setCurrentIndex(regime->findData(QStringLiteral("3")));
            apuracaoDepois = campo<QWidget>(d, "apuracao")->isVisible()
                && campo<QWidget>(d, "tributosSimples")->isVisible();
            d->close();
        });
        QCOMPARE(vistos, visiveis);
        QVERIFY2(inicio.startsWith(explicacao), qPrintable(inicio));
        // The title must end with the text of the selected entry in comboChaves, so it follows
        // whatever label the view gives the key.
        QCOMPARE(titulo,
            QStringLiteral("Configurar a nota - ")
                + t.findChild<QComboBox*>(QStringLiteral("comboChaves"))->currentText());
        QVERIFY(!apuracaoAntes);
        // Keys 0, -1 and -70 have a regime row, so regime 3 reveals the extra fields. For key 5
        // the combo exists but its row is hidden, and changing it must reveal nothing.
        QCOMPARE(apuracaoDepois, chave <= 0);
    }

    // Each row changes one field and presses save. The rows pin down when a blank passes: a blank
    // CST is accepted without IBS/CBS and refused with it, while a blank cIndOp passes even with
    // it. A filled value of the wrong length, such as the 8-digit NBS, is refused even with
    // IBS/CBS off.
    void conferencias_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("ibsCbs");
        QTest::addColumn<QString>("aviso"); // vazio: aceito
        const QString nbs = QStringLiteral(
            "O NBS tem 9 dígitos (ex.: 1.1001.11.00); o CST, 3; a classificação, 6; o indicador "
            "da operação, 6.");
        const QString codigo
            = QStringLiteral("O código de tributação tem 6 dígitos; o CST, 3; a classificação, 6.");
        QTest::newRow("NBS de 8 dígitos") << qint64(0) << "nbsRes"
                                          << "11001110" << false << nbs;
        QTest::newRow("CST vazio sem IBS/CBS") << qint64(0) << "cstIbsCbs"
                                               << "" << false << "";
        QTest::newRow("CST vazio com IBS/CBS") << qint64(0) << "cstIbsCbs"
                                               << "" << true << nbs;
        QTest::newRow("indicador vazio") << qint64(0) << "cIndOp"
                                         << "" << true << "";
        QTest::newRow("indicador de 5") << qint64(0) << "cIndOp"
                                        << "02030" << true << nbs;
        QTest::newRow("não residencial de 9") << qint64(-70) << "nbsNres"
                                              << "110021000" << true << "";
        QTest::newRow("código de 5") << qint64(0) << "cTribNac"
                                     << "17120" << true << codigo;
        QTest::newRow("CST do condomínio de 2") << qint64(5) << "cst"
                                                << "41" << true << codigo;
        QTest::newRow("condomínio certo") << qint64(5) << "cst"
                                          << "410" << true << "";
    }

    void conferencias()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(bool, ibsCbs);
        QFETCH(QString, aviso);
        QStringList avisos;
        // Warnings are recorded and answered at once, so no message box waits for a person. Title
        // and text are joined to let one comparison cover both.
        Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
            avisos << p.titulo + QStringLiteral(" | ") + p.texto;
            return 0;
        });
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(chave));
        bool ficouAberto = false;
        configurar(t, [&](QWidget* d) {
            // The leading :: is needed because the fetched QString named campo hides the helper
            // template in this function. The null test lets the row go on when the dialog has no
            // check box of that name.
            if (auto* c = ::campo<QCheckBox>(d, "ibsCbs"))
                c->setChecked(ibsCbs);
            auto* e = d->findChild<QLineEdit*>(campo);
            e->setText(valor);
            salvar(d);
            // A refused save leaves the dialog open, so the action has to close it by hand, or
            // configurar() would be left waiting on it.
            ficouAberto = d->isVisible();
            if (ficouAberto)
                d->close();
        });
        if (aviso.isEmpty()) {
            QVERIFY(avisos.isEmpty());
            QVERIFY(!ficouAberto);
        } else {
            // Comparing the whole list also proves that the warning appeared exactly once and that
            // no other box came with it.
            QCOMPARE(avisos, QStringList{QStringLiteral("Nota fiscal | ") + aviso});
            QVERIFY(ficouAberto);
        }
    }

    // A alíquota do ISS como a pessoa digita: só o que a nota nacional aceita
    // é gravado; o resto fica no campo, com o aviso.
    void aliquotaDigitada_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado"); // vazio: recusado, nada muda
        QTest::newRow("inteiro") << "5"
                                 << "5";
        QTest::newRow("uma casa") << "2,5"
                                  << "2.5";
        QTest::newRow("duas casas") << "9,99"
                                    << "9.99";
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("com ponto") << "2.75"
                                   << "2.75";
        QTest::newRow("zero à frente") << "05"
                                       << "";
        QTest::newRow("doze") << "12"
                              << "";
        QTest::newRow("três casas") << "2,555"
                                    << "";
        QTest::newRow("dez") << "10,00"
                             << "";
        QTest::newRow("texto") << "dois"
                               << "";
    }

    void aliquotaDigitada()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        QStringList avisos;
        Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
            avisos << p.texto;
            return 0;
        });
        // montar() puts nothing in nfse_prestador, so the value is read before the dialog opens
        // instead of being assumed. The refused rows compare against it at the end.
        const QString antes = texto("SELECT aliquota_iss FROM nfse_prestador WHERE id_grupo = 0");
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(0));
        bool ficouAberto = false;
        QString noCampo;
        configurar(t, [&](QWidget* d) {
            auto* e = campo<QLineEdit>(d, "aliquota");
            // The value is typed key by key, which goes through the field's own key handling;
            // setText() would skip that. The old content is selected and erased first so that the
            // typed digits are not added to it.
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, digitado);
            salvar(d);
            ficouAberto = d->isVisible();
            noCampo = e->text();
            if (ficouAberto)
                d->close();
        });
        if (!gravado.isEmpty()) {
            QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join('\n')));
            QVERIFY(!ficouAberto);
            // What is stored uses a point and keeps the decimals as typed: "2,5" becomes "2.5",
            // and "5" stays "5" without gaining zeros.
            QCOMPARE(texto("SELECT aliquota_iss FROM nfse_prestador WHERE id_grupo = 0"), gravado);
            return;
        }
        QVERIFY(ficouAberto);
        // The refused text must still be in the field exactly as typed, so the person can correct
        // it. This also shows that the field did not drop characters on the way, as it could with
        // "dois".
        QCOMPARE(noCampo, digitado);
        QCOMPARE(avisos,
            QStringList{QStringLiteral("A alíquota do ISS vai de 0 a 9,99, com até duas casas "
                                       "depois da vírgula (ex.: 2 ou 2,5 ou 2,75). \"%1\" a nota "
                                       "nacional recusa.")
                            .arg(digitado)});
        QCOMPARE(texto("SELECT aliquota_iss FROM nfse_prestador WHERE id_grupo = 0"), antes);
    }

    // A configuração que não se lê não abre o diálogo com os padrões (que, salvos,
    // trocariam a numeração e o certificado): a tela diz que não leu.
    void configuracaoQueNaoLeNaoAbre()
    {
        QStringList avisos;
        Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
            avisos << p.titulo + QStringLiteral(" | ") + p.texto;
            return 0;
        });
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        // The key is selected and the row is copied while the table can still be read; only then
        // is the table renamed, so the failure hits the click alone.
        const QString antes = texto("SELECT * FROM nfse_config WHERE id_grupo = 5");
        QVERIFY(sql("ALTER TABLE nfse_config RENAME TO nfse_config_fora"));
        {
            // This test clicks the button directly because configurar() demands that the dialog
            // appear, and here none may. The watcher lives only inside this block, and its empty
            // vistas shows that no window opened.
            Modais::FechaCaixas janelas;
            Modais::botao(&t, QStringLiteral("Configurar a nota..."))->click();
            QCOMPARE(janelas.vistas.size(), 0);
        }
        QCOMPARE(avisos,
            QStringList{QStringLiteral("Nota fiscal | Não foi possível ler a configuração da nota "
                                       "fiscal. Tente de novo.")});
        // The table gets its name back before the last comparison, which reads the row again and
        // expects every column unchanged.
        QVERIFY(sql("ALTER TABLE nfse_config_fora RENAME TO nfse_config"));
        QCOMPARE(texto("SELECT * FROM nfse_config WHERE id_grupo = 5"), antes);
    }

    // The question comes up when the save would move ambiente from '2' to '1'. Answering no must
    // drop the whole save, not just the change of environment.
    void producaoRecusadaNaoSalvaNada()
    {
        QStringList perguntas;
        Caixas::definirRespondedor([&perguntas](const Caixas::Pedido& p) {
            perguntas << p.titulo + QStringLiteral(" | ") + p.texto;
            return 1; // Não
        });
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        const QString antes = texto("SELECT * FROM nfse_config WHERE id_grupo = 5");
        configurar(t, [](QWidget* d) {
            auto* a = campo<QComboBox>(d, "ambiente");
            a->setCurrentIndex(a->findData(QStringLiteral("1")));
            // A second, harmless edit. If only the environment were held back, series 9 would be
            // written and the SELECT * comparison at the end would catch it.
            campo<QLineEdit>(d, "serie")->setText(QStringLiteral("9"));
            salvar(d);
        });
        QCOMPARE(perguntas,
            QStringList{QStringLiteral(
                "Produção | No ambiente de PRODUÇÃO as notas valem de verdade (e vão para a "
                "prefeitura e a Receita).\n\nPassar para produção?")});
        QCOMPARE(texto("SELECT * FROM nfse_config WHERE id_grupo = 5"), antes);
    }

    // The series is normalised on the way to the database: "007" is stored as "7", and a blank one
    // becomes "1".
    void gravacao_data()
    {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("serieGravada");
        QTest::newRow("zeros à esquerda") << "007"
                                          << "7";
        QTest::newRow("vazia") << ""
                               << "1";
    }

    void gravacao()
    {
        QFETCH(QString, serie);
        QFETCH(QString, serieGravada);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(0));
        // One save spreads over three tables: the series goes to nfse_config, the regime and the
        // percentages to nfse_prestador, and the NBS to cfg_app. The checks below read all three.
        configurar(t, [&](QWidget* d) {
            campo<QLineEdit>(d, "serie")->setText(serie);
            auto* regime = campo<QComboBox>(d, "regime");
            regime->setCurrentIndex(regime->findData(QStringLiteral("3")));
            campo<QLineEdit>(d, "tributosSimples")->setText(QStringLiteral("6,5"));
            // The spaces around the number are deliberate. " 2,75 " must be stored as "2.75",
            // trimmed and with a point.
            campo<QLineEdit>(d, "aliquota")->setText(QStringLiteral(" 2,75 "));
            campo<QLineEdit>(d, "nbsRes")->setText(QStringLiteral("110011100"));
            salvar(d);
        });
        QCOMPARE(texto("SELECT serie FROM nfse_config WHERE id_grupo = 0"), serieGravada);
        // texto() joins the columns of a row with "|", so a single string checks the three values
        // in the order of the SELECT.
        QCOMPARE(texto("SELECT op_simp_nac, p_tot_trib_sn, aliquota_iss FROM nfse_prestador "
                       "WHERE id_grupo = 0"),
            QStringLiteral("3|6.5|2.75"));
        QCOMPARE(texto("SELECT valor FROM cfg_app WHERE chave = 'nfse_adm_nbs_res'"),
            QStringLiteral("110011100"));
    }

    // Os percentuais aparecem com as duas casas com que vão na nota.
    void percentuaisComDuasCasas()
    {
        // The configuration is loaded first and only two values are changed, so the rest is saved
        // back as it was. The values go in with a point and few decimals, 2.5 and 6, to show that
        // the padding to "2,50" and "6,00" happens on display.
        Nfse::Config c = Nfse::carregarConfig(0, OkExigido());
        c.aliquotaIss = QStringLiteral("2.5");
        c.pTotTribSN = QStringLiteral("6");
        QVERIFY(Nfse::salvarConfig(c));
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(0));
        QString aliquota, simples;
        configurar(t, [&](QWidget* d) {
            aliquota = campo<QLineEdit>(d, "aliquota")->text();
            simples = campo<QLineEdit>(d, "tributosSimples")->text();
            // Leaves without saving; this test only reads what the dialog shows.
            qobject_cast<QDialog*>(d)->reject();
        });
        QCOMPARE(aliquota, QStringLiteral("2,50"));
        QCOMPARE(simples, QStringLiteral("6,00"));
    }

    // Key -1 has no nfse_config row of its own and writes to that of key 0. Its dialog does not
    // show the description, so saving must carry over the stored text instead of blanking it; the
    // final count confirms that no row for -1 was created.
    void intermediacaoMantemOModelo()
    {
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(-1));
        configurar(t, [](QWidget* d) {
            campo<QLineEdit>(d, "serie")->setText(QStringLiteral("3"));
            salvar(d);
        });
        QCOMPARE(texto("SELECT serie, descricao_modelo FROM nfse_config WHERE id_grupo = 0"),
            QStringLiteral("3|Modelo da administração {imoveis}"));
        QCOMPARE(
            texto("SELECT COUNT(*) FROM nfse_config WHERE id_grupo = -1"), QStringLiteral("0"));
    }

    // The counter is seeded with 7 and moves to 12 while the dialog is open. If the person did not
    // touch the field, saving must keep 12 and not put 7 back, which would reuse numbers already
    // issued. If they typed 20, then 20 wins. The production counter stays at 50 in both rows.
    void contadorAvancadoNaoDesce_data()
    {
        QTest::addColumn<int>("digitado"); // 0: não mexe
        QTest::addColumn<QString>("gravado");
        QTest::newRow("sem mexer: o de agora") << 0 << "12|50";
        QTest::newRow("mexido: o digitado") << 20 << "20|50";
    }

    void contadorAvancadoNaoDesce()
    {
        QFETCH(int, digitado);
        QFETCH(QString, gravado);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        configurar(t, [&](QWidget* d) {
            // Outra tela emitiu enquanto o diálogo estava aberto.
            sql("UPDATE nfse_config SET proximo_teste = 12 WHERE id_grupo = 5");
            if (digitado)
                campo<QSpinBox>(d, "proximoTeste")->setValue(digitado);
            salvar(d);
        });
        QCOMPARE(
            texto("SELECT proximo_teste, proximo_producao FROM nfse_config WHERE id_grupo = 5"),
            gravado);
    }

    void novoCertificadoApagaOGuardado_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<bool>("apaga");
        QTest::newRow("outro arquivo") << "/tmp/outro.pfx" << true;
        QTest::newRow("o mesmo") << "" << false;
    }

    // Choosing another file must drop the certificate the view holds in memory, since it came from
    // the previous one. Saving without changing the file must keep it.
    void novoCertificadoApagaOGuardado()
    {
        QFETCH(QString, arquivo);
        QFETCH(bool, apaga);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        // The test keeps its own shared_ptr, so the object outlives the view's reference and its
        // contents can be inspected after the save.
        auto guardado = std::make_shared<NfseCore::Certificado>();
        guardado->chavePem = "chave";
        t.m_certificado = guardado;
        // Marks the held certificate as belonging to key 5, the key being configured.
        t.m_chaveCertificado = 5;
        configurar(t, [&](QWidget* d) {
            if (!arquivo.isEmpty())
                campo<QLineEdit>(d, "certificado")->setText(arquivo);
            salvar(d);
        });
        // Two separate effects are checked: the key text inside the object is emptied, and the
        // view lets go of its pointer. Releasing the pointer alone would leave the text alive for
        // any other holder, such as guardado here.
        QCOMPARE(guardado->chavePem.empty(), apaga);
        QCOMPARE(t.m_certificado == nullptr, apaga);
        QCOMPARE(texto("SELECT certificado_arquivo FROM nfse_config WHERE id_grupo = 5"), arquivo);
    }

    // Each key searches with the CEP of whoever issues the note: the group for 5, the owner for
    // -70, the agency's own record for 0. The condominium's CEP is seeded as " 89900-000 ", so the
    // row also covers surrounding spaces and the dash. With no CEP the municipality keeps its
    // 3509502 and the label explains why.
    void buscaDoMunicipio_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("condomínio") << qint64(5) << "4217204"
                                    << "São Miguel do Oeste/SC";
        QTest::newRow("proprietário") << qint64(-70) << "4205407"
                                      << "Florianópolis/SC";
        QTest::newRow("imobiliária sem CEP") << qint64(0) << "3509502"
                                             << "A Imobiliária (em Configurações) está sem CEP.";
    }

    void buscaDoMunicipio()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, codigo);
        QFETCH(QString, rotulo);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(chave));
        QString achado, lido;
        configurar(t, [&](QWidget* d) {
            auto* resultado = campo<QLabel>(d, "resultadoBusca");
            campo<QPushButton>(d, "buscarMunicipio")->click();
            // The answer arrives through the event loop, so the action has to wait inside the open
            // dialog. In the row without CEP the label already holds its final message and the
            // wait ends at once. If the answer never came, the label comparison at the end would
            // fail.
            Apoio::esperar([&] { return resultado->text() != QStringLiteral("Buscando..."); });
            achado = campo<QLineEdit>(d, "municipio")->text();
            lido = resultado->text();
            d->close();
        });
        QCOMPARE(achado, codigo);
        QCOMPARE(lido, rotulo);
    }

    // O CEP que não se lê não passa por "está sem CEP": o diálogo diz que não leu
    // e não busca nada.
    void cepQueNaoSeLe_data()
    {
        // The table named in each row is the one whose cep column that key depends on, so renaming
        // the column breaks exactly that read.
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("condomínio") << qint64(5) << "grupos";
        QTest::newRow("proprietário") << qint64(-70) << "pessoas";
        QTest::newRow("imobiliária") << qint64(0) << "meu_cadastro";
    }
    void cepQueNaoSeLe()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, tabela);
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(chave));
        QString antes, achado, lido;
        configurar(t, [&](QWidget* d) {
            antes = campo<QLineEdit>(d, "municipio")->text();
            // The column is renamed only after the dialog has opened, so opening works normally
            // and the search is the first thing to meet the failure.
            QVERIFY(
                sql(QStringLiteral("ALTER TABLE %1 RENAME COLUMN cep TO cep_fora").arg(tabela)));
            campo<QPushButton>(d, "buscarMunicipio")->click();
            achado = campo<QLineEdit>(d, "municipio")->text();
            lido = campo<QLabel>(d, "resultadoBusca")->text();
            // Replies started by a search are children of the dialog. Finding none right after the
            // click proves that no request went out, so the texts above could be read without
            // waiting.
            QVERIFY(d->findChildren<QNetworkReply*>().isEmpty());
            d->close();
        });
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME COLUMN cep_fora TO cep").arg(tabela)));
        QVERIFY2(lido.startsWith(QStringLiteral("Não foi possível ler o CEP de quem emite: ")),
            qPrintable(lido));
        QCOMPARE(achado, antes);
    }

    // When the service does not know the CEP, the municipality already in the field must survive.
    // The new CEP is written before the view is created, so the search is sure to use it.
    void cepDesconhecidoDeixaComoEsta()
    {
        QVERIFY(sql("UPDATE grupos SET cep = '01001-999' WHERE id = 5"));
        NfseView t(nullptr);
        QVERIFY(t.selecionarChave(5));
        QString achado, lido;
        configurar(t, [&](QWidget* d) {
            // The reply must be seen open right after the click, before events are processed;
            // otherwise the wait below could succeed merely because nothing had been sent.
            campo<QPushButton>(d, "buscarMunicipio")->click();
            // A resposta chegou e foi largada: nenhum pedido do diálogo ficou aberto.
            QVERIFY(!d->findChildren<QNetworkReply*>().isEmpty());
            QVERIFY(Apoio::esperar([d] { return d->findChildren<QNetworkReply*>().isEmpty(); }));
            achado = campo<QLineEdit>(d, "municipio")->text();
            lido = campo<QLabel>(d, "resultadoBusca")->text();
            d->close();
        });
        // The label stays at "Buscando...", so this test cannot wait for it to change as
        // buscaDoMunicipio() does and watches the replies instead. The code is still the one
        // seeded by montar().
        QCOMPARE(achado, QStringLiteral("3509502"));
        QCOMPARE(lido, QStringLiteral("Buscando..."));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included here,
// after the class.
QTEST_MAIN(TstNfseTelaConfig)
#include "tst_nfse_tela_config.moc"
