/*
 * Drives the DIMOB dialog through its widgets against a test environment, and compares the
 * summary, the stored CPF and the written file with what is expected. Before a test, `init` builds
 * the environment, a temporary folder and a recorder of message boxes; the test then opens the
 * dialog with `abrir`. Modal windows block the call that opens them, so whatever answers them must
 * be armed before the click. Saving goes through a fixed sequence that the tests pin down:
 * generate again, store the CPF, ask for the name, write the file, show a message.
 */
#include "Apoio.h"
#include "ApoioFichas.h"
#include "CfgApp.h"
#include "DimobDialog.h"
#include "EscritorioDimob.h"
#include "Modais.h"
#include "SegundoPlano.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// O diálogo da DIMOB pelos seus widgets: o resumo, o botão de salvar só sem
// erros, o CPF guardado e a gravação do arquivo.
class TstDimobDialogo : public QObject
{
    Q_OBJECT

    std::unique_ptr<EscritorioDimob::Ambiente> m_ambiente;
    // Keeps title, icon and text of the message boxes shown, so a test can also prove that none
    // appeared.
    std::unique_ptr<ApoioFichas::CaixasContadas> m_caixas;
    std::unique_ptr<DimobDialog> m_dlg;
    std::unique_ptr<QTemporaryDir> m_tmp;

    // Replaces any earlier dialog and waits for the window to be exposed. Returns null if it never
    // is, so callers wrap it in QVERIFY.
    DimobDialog* abrir(int ano = 2024)
    {
        m_dlg = std::make_unique<DimobDialog>(nullptr, ano);
        m_dlg->show();
        return QTest::qWaitForWindowExposed(m_dlg.get()) ? m_dlg.get() : nullptr;
    }
    QString resumo() { return m_dlg->findChild<QPlainTextEdit*>("resumo")->toPlainText(); }
    QLineEdit* cpf() { return m_dlg->findChild<QLineEdit*>("cpf"); }
    QSpinBox* ano() { return m_dlg->findChild<QSpinBox*>("ano"); }
    QPushButton* salvar() { return Modais::botao(m_dlg.get(), "Salvar o arquivo..."); }
    // O CPF digitado e "Conferir": o que habilita "Salvar o arquivo...".
    void digitarCpf(const QString& texto)
    {
        cpf()->setText(texto);
        QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
    }
    // A file that does not open yields a marker text instead of an empty array, so it cannot be
    // mistaken for an empty file.
    static QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(não abriu)");
    }

private slots:
    void init()
    {
        m_ambiente = std::make_unique<EscritorioDimob::Ambiente>();
        QString erro;
        QVERIFY2(m_ambiente->comecar(&erro), qPrintable(erro));
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_caixas = std::make_unique<ApoioFichas::CaixasContadas>();
    }
    // Pending modal answers are cancelled first, and the dialog is destroyed before the
    // environment it works on. The temporary folder stays until the next `init` replaces it or the
    // test object dies.
    void cleanup()
    {
        Modais::cancelarTodos();
        m_caixas.reset();
        m_dlg.reset();
        m_ambiente.reset();
    }

    // `salvando` chooses which generation is held: the one started by opening the dialog, or the
    // one that saving starts again.
    void muitosContratosMostramOAndamento_data()
    {
        QTest::addColumn<bool>("cancelar");
        QTest::addColumn<bool>("salvando");
        QTest::newRow("até o fim") << false << false;
        QTest::newRow("cancelado") << true << false;
        QTest::newRow("cancelado ao salvar") << true << true;
    }

    // A geração roda numa thread com a sua conexão; com ela parada logo depois
    // das leituras do ano, o andamento aparece e a janela pinta, e a barra só
    // sobe. Com "Cancelar", nada a salvar nem gravado (nem o arquivo, nem o
    // CPF) até conferir de novo.
    void muitosContratosMostramOAndamento()
    {
        QFETCH(bool, cancelar);
        QFETCH(bool, salvando);
        QString erro;
        QVERIFY2(EscritorioDimob::acrescentarContratos(1200, &erro), qPrintable(erro));
        // With a CPF stored, opening the dialog already generates the file. In the saving row none
        // is stored, so the CPF check after a cancelled save can show that nothing was written.
        if (!salvando)
            QVERIFY(CfgApp::gravar(Dimob::chaveCpfResponsavel, EscritorioDimob::cpfResponsavel));
        // Both flags are shared between the test and the generation thread, hence atomic.
        // `segurar` says the next generation must stop at the chosen point and turns false once it
        // has; `liberar` lets it go on.
        std::atomic_bool segurar{!salvando}, liberar{false};
        SegundoPlano::definirAoAndar([&](const SegundoPlano::Andamento& a) {
            // While the total does not exceed the reading steps, the contracts are not yet being
            // counted, so the thread is let through.
            if (!segurar || a.total <= Dimob::passosDaLeitura)
                return;
            segurar = false;
            // When cancelling, release alone is not enough: the thread also waits to see the stop
            // request, otherwise it might finish before the cancellation reaches it.
            while (!liberar || (cancelar && !a.parar))
                QThread::msleep(1);
        });
        QList<int> valores;
        // Fora da pilha do teste: o último temporizador pode disparar depois dele.
        auto acabou = std::make_shared<bool>(false);
        // Looks at the progress window once per turn of the event loop and schedules itself again.
        // It has to run from timers because the test is blocked inside `abrir` or `salvarArquivo`
        // meanwhile. `acabou` is captured by value and tested first, so a late call returns before
        // touching locals that no longer exist.
        std::function<void()> observar = [&, acabou] {
            if (*acabou)
                return;
            QWidget* andamento = Modais::janela(QStringLiteral("andamento"));
            // Com a thread segura depois das leituras (o andamento pode já ter
            // aparecido durante elas, numa máquina carregada).
            // A barra anda pelo que a thread disse por último: espera ela chegar lá.
            const QProgressBar* barra = andamento ? andamento->findChild<QProgressBar*>() : nullptr;
            // Only the first sample waits for the bar to reach the reading steps; later ones are
            // taken as they come, so a bar that moved back would show up in the list.
            if (barra && andamento->isVisible() && !segurar && !liberar
                && (valores.size() > 0 || barra->value() >= int(Dimob::passosDaLeitura))) {
                valores << barra->value();
                // Three samples with the thread held prove that the window keeps processing
                // events. Only then is the generation cancelled or released.
                if (valores.size() == 3) {
                    if (cancelar)
                        QTest::mouseClick(Modais::botao(andamento, "Cancelar"), Qt::LeftButton);
                    liberar = true;
                }
            }
            QTimer::singleShot(0, this, observar);
        };
        if (!salvando)
            QTimer::singleShot(0, this, observar);
        QVERIFY(abrir());
        if (salvando) {
            // Conferido sem CPF: o "Salvar" confere de novo, com ele digitado.
            cpf()->setText(EscritorioDimob::cpfResponsavel);
            // Set only after the dialog is open, so the generation that opening may run is not the
            // one held.
            segurar = true;
            QTimer::singleShot(0, this, observar);
            // Called directly because the button is still disabled: the last check ran without a
            // CPF, and a click would do nothing.
            m_dlg->salvarArquivo();
        }
        *acabou = true;
        liberar = true;
        // The hook refers to local variables of this test, so it has to be removed before they go
        // out of scope.
        SegundoPlano::definirAoAndar({});
        QCOMPARE(valores.size(), 3);
        QVERIFY(std::is_sorted(valores.cbegin(), valores.cend()));
        // A barra com a leitura do ano feita, antes do primeiro contrato.
        QCOMPARE(valores.first(), int(Dimob::passosDaLeitura));
        if (cancelar) {
            QCOMPARE(resumo(),
                QStringLiteral("Conferência interrompida: confira de novo para gerar o arquivo."));
            QVERIFY(!salvar()->isEnabled());
            QVERIFY(m_dlg->resultado().conteudo.isEmpty());
            // Nada gravado: nem o CPF, nem um arquivo, nem a pergunta do nome.
            QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel, "nada"),
                salvando ? QStringLiteral("nada") : EscritorioDimob::cpfResponsavel);
            QVERIFY(Modais::caixaAberta() == nullptr);
            QVERIFY(m_caixas->vistas.isEmpty());
            QVERIFY(QDir(m_tmp->path()).isEmpty());
            // The hook is gone by now, so this check runs to the end and the cancelled rows join
            // the uncancelled one in the assertions below.
            QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
        }
        // The 3 locations of the base environment plus the 1200 added give 1203.
        QVERIFY2(resumo().startsWith(QStringLiteral("✅ 1203 locações no arquivo de 2024.")),
            qPrintable(resumo()));
        QVERIFY(salvar()->isEnabled());
        // A direct call with the same inputs must give the same bytes, so running in a thread with
        // progress cannot alter the file.
        QCOMPARE(m_dlg->resultado().conteudo,
            Dimob::gerarArquivo(2024, EscritorioDimob::cpfResponsavel, false, QString()).conteudo);
    }

    void semCpfGuardado()
    {
        QVERIFY(abrir());
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("DIMOB"));
        QVERIFY(m_dlg->isModal());
        QCOMPARE(cpf()->text(), QString());
        QCOMPARE(cpf()->placeholderText(), QStringLiteral("000.000.000-00"));
        QCOMPARE(resumo(),
            QStringLiteral("❌ Falta isto para gerar o arquivo:\n  • Informe o CPF do "
                           "responsável pela empresa perante a Receita (um CPF válido)."));
        QVERIFY(!salvar()->isEnabled());
    }

    // O CPF guardado que não se lê: o campo diz, em vez de parecer vazio; o
    // arquivo não sai sem CPF e o guardado não é trocado por vazio.
    void cpfQueNaoLe()
    {
        QVERIFY(CfgApp::gravar(Dimob::chaveCpfResponsavel, EscritorioDimob::cpfResponsavel));
        // The CPF is stored first and the configuration hidden afterwards, so the dialog meets a
        // failed read and not a missing value.
        QVERIFY(Apoio::esconderConfiguracao());
        // Must come before the dialog opens. It also makes the test fail if the warning is never
        // issued.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Dimob\\] o CPF do responsável não foi lido: ")));
        QVERIFY(abrir());
        QCOMPARE(cpf()->text(), QString());
        QCOMPARE(cpf()->placeholderText(), QStringLiteral("o CPF guardado não foi lido"));
        QVERIFY(!salvar()->isEnabled());
        // The configuration is readable again before saving, so the unchanged CPF below comes from
        // the refusal to save and not from a write that could not work.
        QVERIFY(Apoio::devolverConfiguracao());
        m_dlg->salvarArquivo();
        QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel), EscritorioDimob::cpfResponsavel);
    }

    void conferirComOCpf()
    {
        QVERIFY(abrir());
        // Setting the text does not refresh the result by itself in this flow; the click on
        // "Conferir" is what generates again.
        cpf()->setText(EscritorioDimob::cpfResponsavel);
        QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
        QCOMPARE(resumo(), QStringLiteral("✅ 3 locações no arquivo de 2024."));
        QVERIFY(salvar()->isEnabled());
        // Conferir não guarda o CPF: só salvar guarda.
        QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel, "nada"), QStringLiteral("nada"));
    }

    // O CPF digitado só com os números toma a forma 000.000.000-00.
    void cpfDigitadoGanhaAMascara()
    {
        QVERIFY(abrir());
        cpf()->setFocus();
        QTest::keyClicks(cpf(), QStringLiteral("52998224725"));
        QCOMPARE(cpf()->text(), EscritorioDimob::cpfResponsavel);
        QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
        QVERIFY(salvar()->isEnabled());
    }

    void trocarOAnoConfere()
    {
        QVERIFY(CfgApp::gravar(Dimob::chaveCpfResponsavel, EscritorioDimob::cpfResponsavel));
        QVERIFY(abrir());
        QCOMPARE(cpf()->text(), EscritorioDimob::cpfResponsavel);
        QVERIFY(salvar()->isEnabled());
        ano()->setValue(2022);
        QCOMPARE(resumo(),
            QStringLiteral("✅ 0 locações no arquivo de 2022.\nNenhum aluguel recebido no ano: a "
                           "DIMOB sai sem locações."));
        // Without the owners of property 12, the three locations of 2024 fall to one. The year was
        // moved to 2022 first because a spin box emits no change when given the value it already
        // has, so 2024 would not be checked again.
        QVERIFY(Apoio::sql("DELETE FROM imovel_proprietarios WHERE id_imovel = 12"));
        ano()->setValue(2024);
        QCOMPARE(resumo(),
            QStringLiteral("✅ 1 locação no arquivo de 2024.\n\n⚠ Confira antes (o programa da "
                           "Receita vai apontar):\n  • Contrato 1-42 (Rua Augusta, 500 - Apto 31 "
                           "- Consolação): o imóvel não tem proprietário cadastrado (ficou de "
                           "fora)."));
        QVERIFY(salvar()->isEnabled());
    }

    void retificadora()
    {
        QVERIFY(CfgApp::gravar(Dimob::chaveCpfResponsavel, EscritorioDimob::cpfResponsavel));
        QVERIFY(abrir());
        auto* marca = m_dlg->findChild<QCheckBox*>();
        auto* recibo = m_dlg->findChild<QLineEdit*>("recibo");
        QVERIFY(!recibo->isEnabled());
        QTest::mouseClick(marca, Qt::LeftButton);
        QVERIFY(recibo->isEnabled());
        QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
        // A rectifying declaration without its receipt number is an error, so saving stays blocked
        // until the ten digits are typed and checked.
        QVERIFY(resumo().startsWith(QStringLiteral("❌")));
        QVERIFY(!salvar()->isEnabled());
        QTest::keyClicks(recibo, "1234567890");
        QTest::mouseClick(Modais::botao(m_dlg.get(), "Conferir"), Qt::LeftButton);
        QVERIFY(salvar()->isEnabled());
        // The eleven bytes are the mark 1 followed by the ten digits typed above, which ties the
        // check box and the receipt to adjacent positions in the output.
        QCOMPARE(m_dlg->resultado().conteudo.mid(376 + 21, 11), QByteArray("11234567890"));
    }

    void salvarGravaOArquivo()
    {
        QVERIFY(abrir());
        // The blanks around the CPF must not count: it is accepted here and is stored without
        // them, as the last lines check.
        digitarCpf(QStringLiteral("  ") + EscritorioDimob::cpfResponsavel + QStringLiteral(" "));
        const QString destino = m_tmp->filePath(QStringLiteral("DIMOB-2024.txt"));
        // Armed before the click, because the file dialog runs inside it and nothing after the
        // click executes until it closes.
        auto arquivo = Modais::escolherArquivo(destino);
        QTest::mouseClick(salvar(), Qt::LeftButton);
        QTRY_VERIFY(arquivo->vista);
        QCOMPARE(arquivo->titulo, QStringLiteral("Salvar o arquivo da DIMOB"));
        QCOMPARE(ler(destino), m_dlg->resultado().conteudo);
        QFile referencia(QStringLiteral(DIMOB_DADOS "/dimob_2024.txt"));
        QVERIFY(referencia.open(QIODevice::ReadOnly));
        // Comparing with the stored reference fixes the bytes on disk, including line endings, and
        // not just agreement between the dialog and its own result.
        QCOMPARE(ler(destino), referencia.readAll());
        QCOMPARE(m_caixas->vistas.size(), 1);
        QCOMPARE(m_caixas->vistas.first().titulo, QStringLiteral("DIMOB"));
        QCOMPARE(m_caixas->vistas.first().icone, QMessageBox::Information);
        QVERIFY(m_caixas->vistas.first().texto.startsWith(
            QStringLiteral("✅ Arquivo gravado:\n") + destino + QStringLiteral("\n\nAgora,")));
        QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel), EscritorioDimob::cpfResponsavel);
        QVERIFY(m_dlg->isVisible());
    }

    void cancelarONomeGuardaOCpf()
    {
        QVERIFY(abrir());
        digitarCpf(EscritorioDimob::cpfResponsavel);
        // An empty path stands for giving up on the name. The CPF is stored before the question,
        // so it stays, while no file or message results.
        auto arquivo = Modais::escolherArquivo(QString());
        QTest::mouseClick(salvar(), Qt::LeftButton);
        QTRY_VERIFY(arquivo->vista);
        QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel), EscritorioDimob::cpfResponsavel);
        QVERIFY(m_caixas->vistas.isEmpty());
        QVERIFY(QDir(m_tmp->path()).isEmpty());
    }

    void comErroNaoPerguntaONome()
    {
        QVERIFY(abrir());
        cpf()->setText(QStringLiteral("123"));
        // Saving checks again by itself: "123" was never confirmed with "Conferir", yet it is
        // refused before the CPF is stored or a name is asked.
        m_dlg->salvarArquivo();
        QCOMPARE(Apoio::cfg(Dimob::chaveCpfResponsavel, "nada"), QStringLiteral("nada"));
        QVERIFY(!salvar()->isEnabled());
        QVERIFY(Modais::caixaAberta() == nullptr);
    }

    // Uma gravação curta (limite de tamanho de arquivo do processo) deixa o
    // arquivo anterior de mesmo nome como estava.
    void gravacaoCurtaMantemOAnterior()
    {
        QVERIFY(abrir());
        digitarCpf(EscritorioDimob::cpfResponsavel);
        const QString destino = m_tmp->filePath(QStringLiteral("DIMOB-2024.txt"));
        {
            // The inner block closes the file, and so flushes it, before the dialog tries to
            // replace it.
            QFile antigo(destino);
            QVERIFY(antigo.open(QIODevice::WriteOnly));
            antigo.write("arquivo de antes\r\n");
        }
        rlimit antes{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
        // By default this signal ends the process when the size limit is passed. Ignored, it lets
        // the write fail with an error the dialog can report.
        auto* sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
        // O limite entra quando o nome é escolhido: o banco já gravou o CPF.
        auto arquivo = Modais::quandoAbrir(
            [destino](QWidget* w) {
                // Only the soft limit drops to 1000 bytes. The hard one stays high, since an
                // unprivileged process could not raise it again.
                rlimit pouco{1000, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &pouco);
                auto* d = qobject_cast<QFileDialog*>(w);
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(destino);
                // `accept` is protected in QFileDialog but public in QDialog; being virtual, the
                // call through the base still runs the file dialog's own version.
                static_cast<QDialog*>(d)->accept();
            },
            nullptr, 5000, &QFileDialog::staticMetaObject);
        // Accepting an existing name raises the overwrite question while the dialog is still open,
        // so this answer must also be waiting before the click.
        auto substituir = Modais::clicar(QMessageBox::Yes); // "já existe, substituir?"
        QTest::mouseClick(salvar(), Qt::LeftButton);
        // Limit and signal are restored before the first check, because a failing QVERIFY returns
        // at once and would leave them in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, sinalAntes);
        QVERIFY(arquivo->vista);
        QVERIFY(substituir->vista);
        QCOMPARE(ler(destino), QByteArray("arquivo de antes\r\n"));
        QCOMPARE(m_caixas->vistas.size(), 1);
        QCOMPARE(m_caixas->vistas.first().icone, QMessageBox::Critical);
        QVERIFY2(m_caixas->vistas.first().texto.startsWith(
                     QStringLiteral("Não foi possível gravar o arquivo:\n")),
            qPrintable(m_caixas->vistas.first().texto));
        const QStringList sobras = QDir(m_tmp->path()).entryList(QDir::Files);
        // Just the old file may remain: a partial or temporary one left beside it would appear in
        // this list.
        QCOMPARE(sobras, QStringList{QStringLiteral("DIMOB-2024.txt")});
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TstDimobDialogo)
#include "tst_dimob_dialogo.moc"
