/*
 * Drives the office registration screen as a user would and checks what reaches the database. Each
 * test opens its own ApoioInicio::Sessao and then builds a MeuCadastroView, so the view is
 * destroyed before the session it works on. The usual path is to click "Alterar", fill fields
 * found by object name and call salvar(), then compare its result, the message boxes collected in
 * s.caixas and the meu_cadastro row. The lock minutes go through the session (s.minutos) and not
 * through that row. The simulator test skips the screen and feeds MeuCadastro through environment
 * variables.
 */
#include "ApoioInicio.h"
#include "CofreToken.h"
#include "EnderecoWidget.h"
#include "Fmt.h"
#include "MeuCadastro.h"
#include "ModelosDocumento.h"

#include <QDate>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using ApoioInicio::botao;
using ApoioInicio::campo;

// O cadastro do escritório: as conferências antes de gravar, a primeira
// gravação, a atualização que não mexe nas colunas do computador, o logotipo e
// a gravação que falha.
class TstMeuCadastro : public QObject
{
    Q_OBJECT

    static QString contar() { return Apoio::valor("SELECT COUNT(*) FROM meu_cadastro").toString(); }

    // Um logotipo pequeno, como o cadastro o guarda.
    static QString logoDeTeste()
    {
        // A QImage built from a size starts with undefined pixels, so the fill is what gives the
        // data URI a stable content.
        QImage imagem(8, 4, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        return ModelosDocumento::imagemParaDataUri(imagem);
    }

private slots:
    // Qt Test pairs this with recusas() by name and runs that once per row. Each row breaks one
    // rule, and "foco" is the object name of the field that must get the focus, except for "uf",
    // which recusas() looks up another way.
    void recusas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("celular");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        // A valid number, so that in the row using it the CPF is the one thing wrong.
        const QString cel = QStringLiteral("(49) 99999-0000");
        // Three spaces count as blank. The refusal must still leave them in the field, since
        // recusas() compares the text with exactly what was entered.
        QTest::newRow("nome em branco, pessoa") << "PF"
                                                << "   "
                                                << ""
                                                << ""
                                                << ""
                                                << "SC"
                                                << "Preencha o nome."
                                                << "nome";
        QTest::newRow("nome em branco, empresa") << "PJ"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "SC"
                                                 << "Preencha a razão social."
                                                 << "nome";
        // The check digits of 123.456.789 are 09: the first weighted sum is 210, remainder 1 by
        // 11, giving 0; the second is 255, remainder 2, giving 11 - 2 = 9. Here the first digit
        // matches and the last does not.
        QTest::newRow("CPF errado") << "PF"
                                    << "Ana"
                                    << "123.456.789-00"
                                    << "" << cel << "SC"
                                    << "O CPF não confere. Confira os números."
                                    << "cpfCnpj";
        // For 11.222.333/0001 the check digits are 81 (sums 102 and 120, remainders 3 and 10 by
        // 11), so 00 fails.
        QTest::newRow("CNPJ errado") << "PJ"
                                     << "Imob"
                                     << "11.222.333/0001-00"
                                     << ""
                                     << ""
                                     << "SC"
                                     << "O CNPJ não confere. Confira os números."
                                     << "cpfCnpj";
        // Differs by the last digit alone from the number that aceitaOQueEstaCerto() saves, so it
        // is refused for the check digit and not for having letters.
        QTest::newRow("CNPJ com letras errado") << "PJ"
                                                << "Imob"
                                                << "12.ABC.345/01DE-36"
                                                << ""
                                                << ""
                                                << "SC"
                                                << "O CNPJ não confere. Confira os números."
                                                << "cpfCnpj";
        QTest::newRow("e-mail") << "PF"
                                << "Ana"
                                << ""
                                << "ana@"
                                << ""
                                << "SC"
                                << "O e-mail não parece certo (ex.: contato@imobiliaria.com.br)."
                                << "email";
        // 2 digits of area code plus 8 make 10, one short of the 11 that a mobile number needs.
        QTest::newRow("celular de 10 dígitos")
            << "PF"
            << "Ana"
            << ""
            << ""
            << "(49) 9999-0000"
            << "SC"
            << "O celular precisa do DDD e dos 9 dígitos (ex.: (49) 99999-0000)."
            << "celular";
        // Two letters, so the length is right; it is the state itself that has to be looked up.
        QTest::newRow("UF que não existe") << "PF"
                                           << "Ana"
                                           << ""
                                           << ""
                                           << ""
                                           << "XX"
                                           << "A UF não existe (ex.: SC, PR, RS)."
                                           << "uf";
    }
    // Fills the screen from one data row and expects salvar() to refuse it: a single message,
    // focus on the guilty field, edit mode and typed text kept, and nothing written.
    void recusas()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, nome);
        QFETCH(QString, documento);
        QFETCH(QString, email);
        QFETCH(QString, celular);
        QFETCH(QString, uf);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        // A widget reports focus only inside an active window, so this test has to show the
        // screen; tests that merely read fields and the database do without it.
        QVERIFY(ApoioInicio::mostrar(&tela));
        auto* endereco = tela.findChild<EnderecoWidget*>();
        botao(&tela, "Alterar")->click();
        auto* caixaTipo = campo<QComboBox>(&tela, "tipo");
        // The type goes before the document because changing it regroups the document text, as
        // mascaraDoCpfECnpj() checks. It is chosen by its stored code, which does not depend on
        // the position or label in the list.
        caixaTipo->setCurrentIndex(caixaTipo->findData(tipo));
        campo(&tela, "nome")->setText(nome);
        campo(&tela, "cpfCnpj")->setText(documento);
        campo(&tela, "email")->setText(email);
        campo(&tela, "celular")->setText(celular);
        endereco->campoUf()->setText(uf);

        QVERIFY(!tela.salvar());
        // Comparing the whole list also proves that one box appeared and no more. The first row,
        // for instance, gives "Imobiliária: Preencha o nome."
        QCOMPARE(s.caixas, QStringList{QStringLiteral("Imobiliária: ") + mensagem});
        // The state field belongs to the EnderecoWidget, so it is taken from there instead of by
        // its name on the screen.
        QWidget* esperado
            = foco == QLatin1String("uf") ? endereco->campoUf() : campo(&tela, qPrintable(foco));
        // Focus can arrive after salvar() returns, once events are processed, so this keeps
        // retrying for a while instead of checking once.
        QTRY_VERIFY(esperado->hasFocus());
        QVERIFY(tela.estaEditando());
        QCOMPARE(campo(&tela, "nome")->text(), nome);
        QCOMPARE(contar(), QStringLiteral("0"));
    }

    void aceitaOQueEstaCerto()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // O CNPJ com letras de exemplo confere.
        QVERIFY(Fmt::cnpjValido(QStringLiteral("12.ABC.345/01DE-35")));
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        auto* caixaTipo = campo<QComboBox>(&tela, "tipo");
        caixaTipo->setCurrentIndex(caixaTipo->findData("PJ"));
        campo(&tela, "nome")->setText(QStringLiteral("Imobiliária Sol"));
        // Keys are typed one by one because setText() does not emit textEdited as a user's typing
        // does. The 14 raw characters must come out in upper case with the punctuation in place.
        QTest::keyClicks(campo(&tela, "cpfCnpj"), QStringLiteral("12abc34501de35"));
        QCOMPARE(campo(&tela, "cpfCnpj")->text(), QStringLiteral("12.ABC.345/01DE-35"));
        QTest::keyClicks(campo(&tela, "celular"), QStringLiteral("49999990000"));
        // On failure the report shows the boxes the screen raised, which tell which check refused
        // the data.
        QVERIFY2(tela.salvar(), qPrintable(s.caixas.join('\n')));
        QCOMPARE(Apoio::texto("SELECT tipo_pessoa, nome, cpf_cnpj, celular FROM meu_cadastro"),
            QStringLiteral("PJ|Imobiliária Sol|12.ABC.345/01DE-35|(49) 99999-0000"));
    }

    void primeiraGravacaoCriaALinha()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        // The screen is never shown here, so isVisible() would be false for everything in it;
        // isVisibleTo() answers whether the label would appear if the screen did.
        QVERIFY(campo<QLabel>(&tela, "dicaCadastroNovo")->isVisibleTo(&tela));
        botao(&tela, "Alterar")->click();
        QVERIFY(!campo<QLabel>(&tela, "dicaCadastroNovo")->isVisibleTo(&tela));
        // Saving trims the ends and collapses inner spaces, so this becomes "Ana Maria"; the
        // lower-case state below becomes "SC".
        campo(&tela, "nome")->setText(QStringLiteral("  Ana   Maria "));
        tela.findChild<EnderecoWidget*>()->campoUf()->setText(QStringLiteral("sc"));
        QVERIFY(tela.salvar());
        // The type was not touched, so PF is the screen's initial choice. The four bars after SC
        // enclose three empty columns (document, district, e-mail) before inicio_uso, which the
        // first save fills with today's date.
        QCOMPARE(Apoio::texto("SELECT tipo_pessoa, nome, uf, cpf_cnpj, bairro, email, inicio_uso "
                              "FROM meu_cadastro"),
            QStringLiteral("PF|Ana Maria|SC||||") + QDate::currentDate().toString("yyyy-MM-dd"));
        QVERIFY(!tela.estaEditando());
        QVERIFY(campo(&tela, "nome")->isReadOnly());
        QVERIFY(!campo<QLabel>(&tela, "dicaCadastroNovo")->isVisibleTo(&tela));
        QCOMPARE(s.minutos, 10); // os minutos também passam pelo Salvar
    }

    // A dica do cadastro novo some no Alterar sem puxar a ficha para cima.
    void alterarNaoMexeNaFicha()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        tela.resize(1366, 700);
        tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tela));
        // Layout changes are posted as events, and one pass may request another in a parent
        // widget. Several rounds let nested layouts settle before positions are measured.
        const auto assentar = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        assentar();
        QVERIFY(campo<QLabel>(&tela, "dicaCadastroNovo")->isVisibleTo(&tela));
        // Measured relative to the screen, so the value covers every layout between the field and
        // the window. It must be the same after the hint disappears.
        const int antes = campo(&tela, "nome")->mapTo(&tela, QPoint()).y();
        botao(&tela, "Alterar")->click();
        assentar();
        QVERIFY(!campo<QLabel>(&tela, "dicaCadastroNovo")->isVisibleTo(&tela));
        QCOMPARE(campo(&tela, "nome")->mapTo(&tela, QPoint()).y(), antes);
    }

    void atualizarNaoMexeNoQueEDoComputador()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        const QString logo = logoDeTeste();
        // The row carries columns that the screen has no field for (token, system ID, backup
        // state, start date), to show later that saving leaves them alone.
        QVERIFY(
            Apoio::sql("INSERT INTO meu_cadastro (nome, token_api, id_sistema, backup_nuvem_ativo, "
                       "backup_ultimo_hash, inicio_uso, logotipo) VALUES "
                       "('Velho', 'tok', 'ABC123456789', 1, 'h1', '2020-01-02', ?)",
                {logo}));
        QVERIFY(Apoio::sql("CREATE TABLE log_logo (n INTEGER)"));
        // In SQLite, UPDATE OF fires when the column is named in the SET clause, even if the value
        // stays the same. An empty log_logo therefore proves that the save left logotipo out, not
        // that it rewrote an equal value.
        QVERIFY(Apoio::sql("CREATE TRIGGER conta_logo AFTER UPDATE OF logotipo ON meu_cadastro "
                           "BEGIN INSERT INTO log_logo VALUES (1); END"));
        MeuCadastroView tela(nullptr);
        QCOMPARE(campo(&tela, "nome")->text(), QStringLiteral("Velho"));
        QVERIFY(!botao(&tela, "Tirar")->isEnabled()); // só editando

        botao(&tela, "Alterar")->click();
        campo(&tela, "nome")->setText(QStringLiteral("Novo"));
        QVERIFY(tela.salvar());
        const QString fixo = QStringLiteral("Novo|tok|ABC123456789|1|h1|2020-01-02");
        QCOMPARE(Apoio::texto("SELECT nome, token_api, id_sistema, backup_nuvem_ativo, "
                              "backup_ultimo_hash, inicio_uso FROM meu_cadastro"),
            fixo);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM log_logo").toInt(),
            0); // logotipo igual: não regrava

        botao(&tela, "Alterar")->click();
        QVERIFY(botao(&tela, "Tirar")->isEnabled());
        // "Tirar" changes just the state of the screen: the button goes off because there is no
        // logo left to remove, while the database keeps it until salvar().
        botao(&tela, "Tirar")->click();
        QVERIFY(!botao(&tela, "Tirar")->isEnabled());
        QCOMPARE(
            Apoio::valor("SELECT logotipo FROM meu_cadastro").toString(), logo); // só no Salvar
        QVERIFY(tela.salvar());
        QCOMPARE(Apoio::valor("SELECT logotipo FROM meu_cadastro").toString(), QString());
        // Two saves, one logged: only the second, with the logo removed, named the column. The row
        // count below confirms that both updated the existing row instead of inserting.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM log_logo").toInt(), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM meu_cadastro").toInt(), 1);
    }

    // O logotipo que não se leu ao abrir não aparece como "sem logotipo", e o
    // Salvar dos outros campos não apaga o guardado.
    void logotipoQueNaoLe()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        const QString logo = logoDeTeste();
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Velho')"));
        // Without the column, reading the logo fails while the name still loads, which is the
        // state this test needs.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        MeuCadastroView tela(nullptr);
        QCOMPARE(campo(&tela, "nome")->text(), QStringLiteral("Velho"));
        QCOMPARE(tela.findChild<QLabel*>(QStringLiteral("previaLogotipo"))->text(),
            QStringLiteral("Não foi possível ler o logotipo."));
        // A coluna volta (com o logotipo) antes do Salvar.
        QVERIFY(Apoio::sql("ALTER TABLE meu_cadastro ADD COLUMN logotipo TEXT DEFAULT ''"));
        // The column has to be back with a logo before the save. Otherwise a save that wrongly
        // wrote an empty logo would have nothing to erase, and the last comparison would prove
        // nothing.
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET logotipo = ?", {logo}));
        botao(&tela, "Alterar")->click();
        campo(&tela, "nome")->setText(QStringLiteral("Novo"));
        QVERIFY(tela.salvar());
        QCOMPARE(Apoio::texto("SELECT nome FROM meu_cadastro"), QStringLiteral("Novo"));
        QCOMPARE(Apoio::valor("SELECT logotipo FROM meu_cadastro").toString(), logo);
    }

    // scripts/executar --simulador: o escritório de teste chega enquanto não há ID.
    void escritorioDoSimulador_data()
    {
        QTest::addColumn<QString>("linha"); // INSERT de antes, vazio sem linha
        QTest::addColumn<bool>("comVariaveis");
        QTest::addColumn<QString>("esperado"); // nome|id_sistema
        QTest::addColumn<QString>("token");
        // With no row yet, one is created with an empty name, hence nothing before the bar.
        QTest::newRow("sem linha") << "" << true << "|SIMULADO0001"
                                   << "tk_simulado";
        QTest::newRow("linha sem ID")
            << "INSERT INTO meu_cadastro (nome, inicio_uso) VALUES ('Sol', '2020-01-02')" << true
            << "Sol|SIMULADO0001"
            << "tk_simulado";
        // An ID from another office is kept, and the simulator's token is not stored either, so
        // the two never end up mixed.
        QTest::newRow("ID que já existe fica")
            << "INSERT INTO meu_cadastro (nome, id_sistema, inicio_uso) VALUES "
               "('Sol', 'ABC123456789', '2020-01-02')"
            << true << "Sol|ABC123456789"
            << "";
        // Without the variables the call still reports success, but creates no row and stores no
        // token.
        QTest::newRow("sem o simulador") << "" << false << ""
                                         << "";
    }
    void escritorioDoSimulador()
    {
        QFETCH(QString, linha);
        QFETCH(bool, comVariaveis);
        QFETCH(QString, esperado);
        QFETCH(QString, token);
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // The reading callback returns nothing and the writing one discards what it gets, so the
        // token compared at the end cannot have come from them.
        CofreToken::configurar(
            QStringLiteral("Vindara"), s.banco->pasta().dados(), [] { return QString(); },
            [](const QString&) {});
        if (!linha.isEmpty())
            QVERIFY(Apoio::sql(linha));
        if (comVariaveis) {
            qputenv("VINDARA_SIMULADOR_ID_SISTEMA", "SIMULADO0001");
            qputenv("VINDARA_SIMULADOR_TOKEN", "tk_simulado");
        }
        QString erro;
        const bool ok = MeuCadastro::receberEscritorioDoSimulador(&erro);
        // The variables belong to the whole process and a failed QVERIFY leaves the function at
        // once. They are removed before any check so that a failing row does not pass them on to
        // the next.
        qunsetenv("VINDARA_SIMULADOR_ID_SISTEMA");
        qunsetenv("VINDARA_SIMULADOR_TOKEN");
        QVERIFY2(ok, qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT nome, id_sistema FROM meu_cadastro"), esperado);
        QCOMPARE(CofreToken::token(), token);
        // The token outlives this function in CofreToken, and the following rows include some that
        // expect it empty.
        CofreToken::definirToken(QString());
    }

    void gravacaoQueFalhaContinuaEditando()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Velho')"));
        // RAISE(ABORT) makes every UPDATE of the table fail with this text, which must then reach
        // the user inside the message box. The row is inserted beforehand so that saving takes the
        // update path.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON meu_cadastro "
                           "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        campo(&tela, "nome")->setText(QStringLiteral("Novo"));
        campo<QSpinBox>(&tela, "minutosBloqueio")->setValue(25);
        QVERIFY(!tela.salvar());
        QCOMPARE(s.caixas.size(), 1);
        QVERIFY(
            s.caixas.first().startsWith(QStringLiteral("Imobiliária: Não foi possível gravar:\n")));
        QVERIFY(s.caixas.first().contains(QStringLiteral("disco cheio")));
        QVERIFY(tela.estaEditando());
        QCOMPARE(campo(&tela, "nome")->text(), QStringLiteral("Novo"));
        QCOMPARE(Apoio::valor("SELECT nome FROM meu_cadastro").toString(), QStringLiteral("Velho"));
        // The minutes are not undone when the row fails: 25 is already stored although the name is
        // still "Velho".
        QCOMPARE(s.minutos, 25); // o que é de outros donos já foi gravado
    }

    // Os minutos do bloqueio que não foram lidos (o gancho responde 0): o campo
    // diz, não se edita, e salvar a tela não grava um valor no lugar deles.
    void minutosQueNaoForamLidos()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // Zero is the mark for "not read", not a duration. The save below must succeed and leave
        // it at 0, without putting the spin box's number in its place.
        s.minutos = 0;
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Sol')"));
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        auto* minutos = campo<QSpinBox>(&tela, "minutosBloqueio");
        QCOMPARE(minutos->text(), QStringLiteral("não lido"));
        QVERIFY(!minutos->isEnabled());
        QVERIFY(tela.salvar());
        QCOMPARE(s.minutos, 0);
        // Lidos de novo, o mínimo (1) é um valor como outro.
        s.minutos = 1;
        // Reloading refreshes the same spin box, so the pointer taken earlier still serves. It
        // does not rely on edit mode surviving, which is why "Alterar" is clicked again.
        tela.carregar();
        QCOMPARE(minutos->text(), QStringLiteral("1 minuto sem uso"));
        botao(&tela, "Alterar")->click();
        QVERIFY(minutos->isEnabled());
    }

    void mascaraDoCpfECnpj()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        QVERIFY(Apoio::sql(
            "INSERT INTO meu_cadastro (nome, cpf_cnpj) VALUES ('Ana', '123.456.789-01')"));
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        auto* caixaTipo = campo<QComboBox>(&tela, "tipo");
        QLineEdit* documento = campo(&tela, "cpfCnpj");
        // Switching the type keeps the characters and regroups them: the 11 digits 12345678901
        // become 12.345.678/901 in the 2-3-3-4-2 pattern, and going back to PF restores
        // 123.456.789-01.
        caixaTipo->setCurrentIndex(caixaTipo->findData("PJ"));
        QCOMPARE(documento->text(), QStringLiteral("12.345.678/901"));
        caixaTipo->setCurrentIndex(caixaTipo->findData("PF"));
        QCOMPARE(documento->text(), QStringLiteral("123.456.789-01"));

        caixaTipo->setCurrentIndex(caixaTipo->findData("PJ"));
        documento->clear();
        // The typed dot falls where the mask puts its own, and the result must have one, not two.
        QTest::keyClicks(documento, QStringLiteral("ab.cde"));
        QCOMPARE(documento->text(), QStringLiteral("AB.CDE"));
        // With the 5 letters already there, 17 are typed and the field keeps 14, so "opq" is
        // dropped. The mask accepts letters even in the last two places; whether the number is
        // valid is a matter for salvar().
        QTest::keyClicks(documento, QStringLiteral("fghijklmnopq"));
        QCOMPARE(documento->text(), QStringLiteral("AB.CDE.FGH/IJKL-MN"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include has to come
// after the class, because Q_OBJECT is used in a .cpp and its generated code needs the full
// definition.
QTEST_MAIN(TstMeuCadastro)
#include "tst_meu_cadastro.moc"
