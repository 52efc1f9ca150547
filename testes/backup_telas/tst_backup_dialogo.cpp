/*
 * Opens the backup window against the simulator and compares what it shows and does with the state
 * placed in the database and on the server. The tests that open it build a ComputadorDeTeste
 * first, prepare that state and then create the dialog; answers from the server arrive later, so
 * they are awaited with QTRY macros. Display tests write the settings straight into the table with
 * ligar(), while the tests that restore a version upload a real one with ligarEEnviar(), since
 * they need a password that opens it. The restart is counted instead of carried out, which leaves
 * the prepared file there to be checked.
 */
#include "ApoioTelasBackup.h"
#include "BackupNuvemDialog.h"
#include "DbLocal.h"
#include "Sql.h"

#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <ctime>

// A janela "Backup na nuvem": as três situações (e a de um computador da rede
// que não é o responsável), o último envio, os textos e a troca do plano, o
// tamanho das versões e a restauração.
class TstBackupDialogo : public QObject
{
    Q_OBJECT

    static QString situacao(BackupNuvemDialog& d)
    {
        return d.findChild<QLabel*>("situacao")->text();
    }
    static bool visivel(BackupNuvemDialog& d, const QString& texto)
    {
        QPushButton* b = botaoDe(&d, texto);
        // The dialog is never shown in these tests, so isVisible() would be false for each child;
        // isVisibleTo() tells whether the button would appear if the dialog did. A missing button
        // counts as not visible.
        return b && b->isVisibleTo(&d);
    }
    // A próxima pergunta da senha de backup, respondida com `senha`.
    static void digitarSenha(QWidget* d, const QString& senha)
    {
        // Call this before the click that leads to the question. The cast below relies on the
        // QInputDialog meta object passed as the wanted type.
        Modais::quandoAbrir(
            [senha](QWidget* w) {
                auto* e = static_cast<QInputDialog*>(w);
                e->setTextValue(senha);
                e->accept();
            },
            d, 5000, &QInputDialog::staticMetaObject);
    }
    // Turns the backup on just in the local row, without contacting the server. criarCadastro()
    // has to run first: with no row of id 1 the UPDATE would change nothing. The optional argument
    // is stored as the last upload exactly as given, which lets a test write an unreadable date.
    static bool ligar(const QString& ultimoEnvio = QString())
    {
        return Sql::executar(
            "UPDATE meu_cadastro SET backup_nuvem_ativo = 1, backup_chave_dados = 'abc', "
            "backup_ultimo_envio = ? WHERE id = 1",
            {ultimoEnvio});
    }

private slots:
    void initTestCase()
    {
        // In POSIX notation this is a zone three hours behind UTC with no daylight saving, so
        // 15:07Z is shown as 12h07 on any machine. tzset() makes the C library take the new value.
        qputenv("TZ", "<-03>3");
        tzset();
    }

    // Runs after each test, even one that stopped at a failed check, so the step installed by
    // restaurarMostraAConferencia() does not reach the next test.
    void cleanup() { BackupNuvem::definirPassoNaConferencia({}); }

    void situacoes_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QString>("comeco");
        QTest::addColumn<bool>("ativar");
        QTest::addColumn<bool>("agora");
        QTest::addColumn<bool>("versoes");
        QTest::newRow("sem token")
            << false << false << ""
            << "O backup na nuvem precisa do acesso" << false << false << false;
        QTest::newRow("desligado") << true << false << ""
                                   << "Guarde uma cópia do banco" << true << false << false;
        QTest::newRow("ligado") << true << true << ""
                                << "✅ <b>Backup na nuvem ativo.</b>" << false << true << true;
        // The computer in charge of the network behaves like one on its own: still off, it is
        // offered the activation.
        QTest::newRow("responsável da rede")
            << true << false << "responsavel"
            << "Guarde uma cópia do banco" << true << false << false;
        // The role in the network outweighs the stored setting: the backup is marked as on here,
        // yet no button and no list appear.
        QTest::newRow("outro computador da rede")
            << true << true << "outro"
            << "O backup na nuvem é feito pelo computador RESPONSÁVEL" << false << false << false;
    }
    void situacoes()
    {
        QFETCH(bool, token);
        QFETCH(bool, ligado);
        QFETCH(QString, rede);
        QFETCH(QString, comeco);
        QFETCH(bool, ativar);
        QFETCH(bool, agora);
        QFETCH(bool, versoes);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro(token ? ApoioBackup::tokenEscritorio : QString()));
        if (ligado)
            QVERIFY(ligar());
        // Set before the dialog is created, so that it opens in that role; the destructor of `c`
        // removes the variable, and the next row starts without it.
        if (!rede.isEmpty())
            qputenv("VINDARA_TESTE_REDE", rede.toUtf8());
        BackupNuvemDialog d;
        QVERIFY2(situacao(d).startsWith(comeco), qPrintable(situacao(d)));
        QCOMPARE(visivel(d, "Ativar backup na nuvem"), ativar);
        QCOMPARE(visivel(d, "Fazer backup agora"), agora);
        QCOMPARE(d.findChild<QListWidget*>()->isVisibleTo(&d), versoes);
        QCOMPARE(visivel(d, "Restaurar a versão selecionada"), versoes);
        // An empty answer from the server becomes one list item with this text, not an empty list.
        // Tests that need a real version therefore can't go by the item count alone.
        if (versoes)
            QTRY_COMPARE(d.findChild<QListWidget*>()->item(0)->text(),
                QStringLiteral("Nenhuma versão guardada ainda."));
    }

    void ultimoEnvio_data()
    {
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("mostrado");
        // 15:07 in UTC minus the three hours set in initTestCase() gives 12h07.
        QTest::newRow("data") << "2026-03-04T15:07:00.000Z"
                              << "04/03/2026 às 12h07";
        QTest::newRow("nenhum") << ""
                                << "ainda nenhum";
        // A stored value that is not a date leaves the bold part empty; it must not turn into
        // "ainda nenhum", which is kept for an empty value.
        QTest::newRow("ilegível") << "ontem"
                                  << "";
    }
    void ultimoEnvio()
    {
        QFETCH(QString, gravado);
        QFETCH(QString, mostrado);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(ligar(gravado));
        BackupNuvemDialog d;
        QVERIFY2(
            situacao(d).contains("Último envio: <b>" + mostrado + "</b>"), qPrintable(situacao(d)));
    }

    void configuracaoNaoLida_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("agora");
        // Failing to read the date alone does not prevent a new backup, so the button stays. In
        // the next two rows it is unknown whether the backup is on or has its key, and the button
        // goes away.
        QTest::newRow("último envio")
            << "backup_ultimo_envio"
            << "Último envio: <b>não lido</b><br>Não foi possível ler a data do último envio: "
            << true;
        QTest::newRow("marca de ligado")
            << "backup_nuvem_ativo"
            << "Não foi possível ler a configuração do backup neste computador: " << false;
        QTest::newRow("chave dos dados")
            << "backup_chave_dados"
            << "Não foi possível ler a configuração do backup neste computador: " << false;
    }
    // O que não foi lido não aparece como "ainda nenhum" nem como backup
    // desligado, que ofereceria ativá-lo de novo.
    void configuracaoNaoLida()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(bool, agora);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(ligar());
        // Reading the missing column now fails. ligar() writes all three columns used by the rows,
        // so it has to come before this.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), coluna));
        BackupNuvemDialog d;
        QVERIFY2(situacao(d).contains(texto), qPrintable(situacao(d)));
        // The failure must be told apart from an empty date, and below, from a backup that is off.
        QVERIFY2(!situacao(d).contains("ainda nenhum"), qPrintable(situacao(d)));
        QVERIFY(!visivel(d, "Ativar backup na nuvem"));
        QCOMPARE(visivel(d, "Fazer backup agora"), agora);
    }

    void textosDoPlano_data()
    {
        QTest::addColumn<bool>("isento");
        QTest::addColumn<QString>("aPartir");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("pago");
        QTest::newRow("sem anúncio")
            << false << ""
            << "Plano atual: <b>Completo</b> — dá para voltar até <b>30 dias</b>."
            << "Completo — volta até 30 dias — R$ 19,90 por mês  (atual)";
        // A price change is announced in this row too, but for an exempt account neither text
        // mentions it.
        QTest::newRow("isento")
            << true << "2026-03"
            << "Plano atual: <b>Completo</b> — dá para voltar até <b>30 dias</b>.<br>Cadastro "
               "isento: qualquer plano <b>sem cobrança</b>."
            << "Completo — volta até 30 dias — sem cobrança  (atual)";
        QTest::newRow("março")
            << false << "2026-03"
            << "Plano atual: <b>Completo</b> — dá para voltar até <b>30 dias</b>.<br>Preço do seu "
               "plano a partir de março/2026: R$ 24,90 por mês."
            << "Completo — volta até 30 dias — R$ 19,90 por mês (a partir de março/2026: R$ "
               "24,90 por mês)  (atual)";
        // There is no month 13, so the text falls back to the raw "2026-13" instead of a month
        // name.
        QTest::newRow("mês ilegível")
            << false << "2026-13"
            << "Plano atual: <b>Completo</b> — dá para voltar até <b>30 dias</b>.<br>Preço "
               "do seu plano a partir de 2026-13: R$ 24,90 por mês."
            << "Completo — volta até 30 dias — R$ 19,90 por mês (a partir de 2026-13: R$ "
               "24,90 por mês)  (atual)";
    }
    void textosDoPlano()
    {
        QFETCH(bool, isento);
        QFETCH(QString, aPartir);
        QFETCH(QString, rotulo);
        QFETCH(QString, pago);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(ligar());
        // The server state has to be ready before the dialog is created, because the dialog asks
        // for the plan on its own.
        c.sim->estado().insert("backup/isento", isento);
        if (!aPartir.isEmpty())
            c.sim->estado().insert(
                "backup/proximo_preco", QVariantMap{{"preco", "24.90"}, {"a_partir", aPartir}});
        BackupNuvemDialog d;
        auto* planos = d.findChild<QComboBox*>();
        // The combo box is filled when the server answers; two entries mean the plans have arrived
        // and the texts can be compared.
        QTRY_COMPARE(planos->count(), 2);
        QCOMPARE(d.findChild<QLabel*>("plano")->text(), rotulo);
        QCOMPARE(planos->itemText(0), QStringLiteral("Básico — volta até 7 dias — grátis"));
        QCOMPARE(planos->itemText(1), pago);
        // The current plan comes selected, and with nothing to change the button stays off.
        QCOMPARE(planos->currentIndex(), 1);
        QVERIFY(!botaoDe(&d, "Trocar plano")->isEnabled());
    }

    void trocaDePlano_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::newRow("confirma") << true;
        QTest::newRow("desiste") << false;
    }
    void trocaDePlano()
    {
        QFETCH(bool, sim);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(ligar());
        QVariantList guardadas;
        // Ten versions are stored and the expected question speaks of deleting 3, which leaves 7
        // under the smaller plan.
        for (int i = 1; i <= 10; ++i)
            guardadas << QVariantMap{
                {"id", QString("v%1").arg(i)}, {"tamanho", 1000}, {"arquivo", ""}};
        c.sim->estado().insert("backup/" + ApoioBackup::idSistema + "/versoes", guardadas);
        // Refuses just the box titled "Trocar plano", and just in the "desiste" row. When
        // confirming, the result box has the same title and also gets 0.
        c.resposta
            = [sim](const Caixas::Pedido& p) { return p.titulo == "Trocar plano" && !sim ? 1 : 0; };
        BackupNuvemDialog d;
        auto* planos = d.findChild<QComboBox*>();
        QTRY_COMPARE(planos->count(), 2);
        planos->setCurrentIndex(1); // o atual: nada a trocar
        QVERIFY(!botaoDe(&d, "Trocar plano")->isEnabled());
        planos->setCurrentIndex(0);
        QVERIFY(botaoDe(&d, "Trocar plano")->isEnabled());
        // Taken after the plans have loaded and before the click, so the difference covers the
        // exchange alone: one PUT plus one new reading make the + 2 checked below.
        const int leiturasAntes = c.sim->pedidosEm("/v1/backup/plano").size();
        botaoDe(&d, "Trocar plano")->click();
        const QString pergunta = "Trocar plano: Isto vai apagar 3 versões de backup. Continuar?";
        if (sim) {
            QTRY_VERIFY(c.caixas.contains(
                "Trocar plano: Plano trocado para Básico.\n3 versões antigas foram apagadas."));
            // The question has to be the first box; the one awaited above reports the result.
            QCOMPARE(c.caixas.first(), pergunta);
            QCOMPARE(c.padroes.first(), 1); // o Enter fica no Não
            // The server's own state is checked as well, since the message alone would not prove
            // the change.
            QCOMPARE(
                c.sim->estado().value("backup/" + ApoioBackup::idSistema + "/plano").toString(),
                QStringLiteral("basico"));
            QTRY_COMPARE(d.findChild<QLabel*>("plano")->text(),
                QStringLiteral("Plano atual: <b>Básico</b> — dá para voltar até <b>7 dias</b>."));
        } else {
            // Um PUT só, e o plano relido mostra o que vale.
            QTRY_COMPARE(c.sim->pedidosEm("/v1/backup/plano").size(), leiturasAntes + 2);
            QCOMPARE(c.caixas, QStringList{pergunta});
            // After the refusal the combo box goes back from the plan picked above to the one in
            // force.
            QTRY_COMPARE(planos->currentIndex(), 1);
        }
    }

    void tamanhoEmKb_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("kb");
        QTest::newRow("1.500") << 1500.0 << "1 KB";
        QTest::newRow("2.048") << 2048.0 << "2 KB";
        // 10000 / 1024 is about 9.77 and gives 9, so the size is cut, not rounded. Dividing by
        // 1000 would give 10, which makes this the row that tells the two units apart.
        QTest::newRow("10.000") << 10000.0 << "9 KB";
    }
    void tamanhoEmKb()
    {
        QFETCH(double, bytes);
        QFETCH(QString, kb);
        // textoDaVersao() is called without a window and builds the line from the JSON object
        // alone, so this test needs neither database nor simulator.
        const QString texto
            = BackupNuvemDialog::textoDaVersao({{"criado_em", "2026-03-04T15:07:00.000Z"},
                {"tamanho", bytes}, {"mantida_como", "mais_recente"}});
        QCOMPARE(texto, "04/03/2026 às 12h07  ·  " + kb + "  ·  a mais recente");
    }

    void restaurar()
    {
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        const QString senha = QStringLiteral("senha de backup 1");
        // Uploads a version protected by this password; the attempts below use the wrong one first
        // and then this one.
        c.ligarEEnviar(senha);
        BackupNuvemDialog d;
        auto* lista = d.findChild<QListWidget*>();
        // The "no version" text is also a single item, but without an id in Qt::UserRole. Waiting
        // for the id makes sure a real version has been listed.
        QTRY_VERIFY(
            lista->count() == 1 && !lista->item(0)->data(Qt::UserRole).toString().isEmpty());
        const QString id = lista->item(0)->data(Qt::UserRole).toString();
        // The simulator records requests by path, so this one tells whether the content of the
        // version was asked for.
        const QString download = "/v1/backup/versoes/" + id;

        // Cancelar a senha não faz nada.
        Modais::quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, &d, 5000,
            &QInputDialog::staticMetaObject);
        botaoDe(&d, "Restaurar a versão selecionada")->click();
        // The confirmation comes before the password: it was answered with 0, and cancelling the
        // password adds no box of its own.
        QCOMPARE(c.caixas.size(), 1); // só a pergunta
        QCOMPARE(c.padroes.first(), 1); // o Enter no Não

        // Senha errada: para no chaveiro, antes do download.
        digitarSenha(&d, "errada errada");
        botaoDe(&d, "Restaurar a versão selecionada")->click();
        // One box from the cancelled attempt, one new confirmation and one error message: 1 + 1 +
        // 1 = 3.
        QTRY_COMPARE(c.caixas.size(), 3);
        QVERIFY(c.caixas.last().startsWith("Restaurar backup: "));
        QVERIFY(c.sim->pedidosEm(download).isEmpty());
        // A wrong password must leave the button usable, because the next attempt clicks it again.
        QVERIFY(botaoDe(&d, "Restaurar a versão selecionada")->isEnabled());

        // A certa: baixa, prepara e reinicia.
        digitarSenha(&d, senha);
        botaoDe(&d, "Restaurar a versão selecionada")->click();
        QTRY_COMPARE_WITH_TIMEOUT(c.reinicios, 1, 30000);
        QCOMPARE(c.caixas.last(),
            QStringLiteral(
                "Restaurar backup: Backup pronto para restaurar. O sistema vai reiniciar agora."));
        // Exactly one download over the three attempts: neither the cancelled one nor the wrong
        // password reached it.
        QCOMPARE(c.sim->pedidosEm(download).size(), 1);
        // The prepared copy waits next to the database under this suffix. As the restart is just
        // counted, the file is still there to be seen.
        QVERIFY(QFileInfo::exists(DbLocal::caminhoBanco() + ".restaurar"));
        // The downloaded file is temporary and must be gone once the copy is prepared.
        QVERIFY(!QFileInfo::exists(
            QFileInfo(DbLocal::caminhoBanco()).absolutePath() + "/.backup-baixado.bin"));
    }

    // Uma cópia de antes de este computador entrar na rede: antes de
    // reiniciar, o que isso quer dizer; "Não" desfaz a restauração preparada.
    void restaurarCopiaDeAntesDaRede_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::newRow("restaurar mesmo assim") << true;
        QTest::newRow("desistir") << false;
    }

    void restaurarCopiaDeAntesDaRede()
    {
        QFETCH(bool, sim);
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        const QString senha = QStringLiteral("senha de backup 1");
        c.ligarEEnviar(senha);
        // Depois do backup, este computador entrou na rede.
        QVERIFY(Sql::executar(
            QStringLiteral("UPDATE sync_estado SET valor = '2' WHERE chave = 'computador'")));
        // Carries the title in front, the same "title: text" form in which `caixas` stores the
        // boxes, so it can be searched for there.
        const QString pergunta = "Restaurar backup: " + DbLocal::textoAntesDaRede()
            + "\n\nRestaurar esta cópia mesmo assim?";
        c.resposta = [sim, pergunta](const Caixas::Pedido& p) {
            // Refuses this one question. The first confirmation still gets 0, otherwise the
            // restore would end before the copy was downloaded and examined.
            return !sim && "Restaurar backup: " + p.texto == pergunta ? 1 : 0;
        };
        BackupNuvemDialog d;
        auto* lista = d.findChild<QListWidget*>();
        QTRY_VERIFY(
            lista->count() == 1 && !lista->item(0)->data(Qt::UserRole).toString().isEmpty());
        digitarSenha(&d, senha);
        botaoDe(&d, "Restaurar a versão selecionada")->click();
        QTRY_VERIFY_WITH_TIMEOUT(c.caixas.contains(pergunta), 30000);
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        if (sim) {
            QTRY_COMPARE(c.reinicios, 1);
            QVERIFY(QFileInfo::exists(restaurar));
        } else {
            // Being the last box, the question was not followed by the notice that the system will
            // restart.
            QCOMPARE(c.caixas.last(), pergunta);
            QCOMPARE(c.reinicios, 0);
            // The copy had been prepared before the question, so refusing has to remove the file
            // as well as skip the restart.
            QVERIFY(!QFileInfo::exists(restaurar));
        }
    }

    // Com tudo recebido, o botão diz que a cópia está sendo conferida enquanto
    // o último passo roda no trabalho, e a janela segue respondendo.
    void restaurarMostraAConferencia()
    {
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        const QString senha = QStringLiteral("senha de backup 1");
        c.ligarEEnviar(senha);
        // Shared between the test and the step run by the worker, so it lives as long as either
        // still holds it.
        auto trava = std::make_shared<ApoioBackup::Trava>();
        // Installed before the click, so that the worker finds it and stops there until `liberar`
        // is released.
        BackupNuvem::definirPassoNaConferencia(ApoioBackup::Trava::passo(trava));
        {
            BackupNuvemDialog d;
            auto* lista = d.findChild<QListWidget*>();
            QTRY_VERIFY(
                lista->count() == 1 && !lista->item(0)->data(Qt::UserRole).toString().isEmpty());
            // Keeps the pointer because the text changes during the work, and botaoDe() would no
            // longer find the button by its old text.
            QPushButton* botao = botaoDe(&d, "Restaurar a versão selecionada");
            digitarSenha(&d, senha);
            botao->click();
            // QTRY keeps processing events on this thread while the worker is held, so the new
            // text appearing also shows that the window still responds.
            QTRY_COMPARE_WITH_TIMEOUT(
                botao->text(), QStringLiteral("Conferindo a cópia restaurada..."), 30000);
            QVERIFY(trava->chegou);
            QVERIFY(trava->emOutraThread);
            QVERIFY(!botao->isEnabled());
            // While the check is held nothing may be final: neither the prepared file nor the
            // restart exists yet.
            QVERIFY(!QFileInfo::exists(DbLocal::caminhoBanco() + ".restaurar"));
            QCOMPARE(c.reinicios, 0);
            // Lets the worker finish; what was absent above must now appear, and the button gets
            // its first text back.
            trava->liberar.release();
            QTRY_COMPARE_WITH_TIMEOUT(c.reinicios, 1, 30000);
            QCOMPARE(botao->text(), QStringLiteral("Restaurar a versão selecionada"));
            QVERIFY(QFileInfo::exists(DbLocal::caminhoBanco() + ".restaurar"));
        }
    }

    void restaurarSemVersaoNaoFazNada()
    {
        ComputadorDeTeste c;
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(ligar());
        BackupNuvemDialog d;
        auto* lista = d.findChild<QListWidget*>();
        // Waits for the empty answer, so that the click happens with the text item in the list and
        // not before the list has loaded.
        QTRY_COMPARE(lista->item(0)->text(), QStringLiteral("Nenhuma versão guardada ainda."));
        botaoDe(&d, "Restaurar a versão selecionada")->click();
        // With no version to restore, not even the confirmation is asked.
        QVERIFY(c.caixas.isEmpty());
    }
};

QTEST_MAIN(TstBackupDialogo)
#include "tst_backup_dialogo.moc"
