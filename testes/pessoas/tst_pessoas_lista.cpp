// Lista de pessoas (tela do menu): busca, ordem, inativas, botões e direitos,
// e a ficha aberta num FichaDialog.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Credito.h"
#include "PermissoesTela.h"
#include "PessoasLista.h"
#include "PessoasListaModelo.h"
#include "PessoasListaView.h"
#include "PessoasView.h"
#include "Sql.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

using ApoioPessoas::botao;
using ApoioPessoas::contar;
using ApoioPessoas::quandoAbrir;
using ApoioPessoas::responder;
using ApoioPessoas::sql;

namespace {

// Row r is the row as displayed, because the index comes from the model the table is showing.
// After a search or a new order the same r can be another person.
QModelIndex celula(PessoasListaView& l, int r, int c)
{
    return l.tabela()->model()->index(r, c);
}

// Reads top to bottom in display order, so comparing the result checks who is in the list and in
// what order at once.
QStringList coluna(PessoasListaView& l, int c)
{
    QStringList v;
    for (int r = 0; r < l.tabela()->model()->rowCount(); ++r)
        v << celula(l, r, c).data().toString();
    return v;
}

// The label is found by its object name. If that name changes in the view, findChild returns null
// and the test crashes here instead of failing a comparison.
QString contagem(PessoasListaView& l)
{
    return l.findChild<QLabel*>("contagemPessoas")->text();
}

// Os nomes que a busca deve mostrar, pela regra escrita à parte: cada campo
// com o texto, o CPF/CNPJ e o celular também só pelos algarismos; na ordem de
// uma lista aberta agora com o mesmo texto.
QStringList esperados(const QString& busca)
{
    // Spaces around the text don't count. The digits are gathered apart, so "105.4" searches as
    // "105.4" and also as "1054".
    const QString texto = busca.trimmed();
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    QStringList nomes;
    QSqlQuery q;
    // An empty text matches everyone active. The name is also tried exactly as typed because
    // SQLite's lower() only folds ASCII letters. The digits part needs the "? <> ''" guard:
    // instr(x, '') returns 1, so without it a text such as "-" would match every active person
    // with a document or a phone.
    q.prepare(QStringLiteral(
        "SELECT nome FROM pessoas WHERE ativo = 1 AND (? = '' OR instr(nome, ?) OR "
        "instr(lower(nome), "
        "lower(?)) OR instr(lower(cpf_cnpj), lower(?)) OR instr(lower(email), lower(?)) OR "
        "instr(lower(cidade), lower(?)) OR (? <> '' AND (instr(REPLACE(REPLACE(REPLACE(REPLACE("
        "cpf_cnpj, '.', ''), '-', ''), '/', ''), ' ', ''), ?) OR instr(REPLACE(REPLACE(REPLACE("
        "REPLACE(celular, '(', ''), ')', ''), '-', ''), ' ', ''), ?))))"));
    // The binds are positional: the text fills the first six placeholders and the digits the last
    // three. Adding a field to the SQL means changing this list too.
    for (const QString& v : {texto, texto, texto, texto, texto, texto, digitos, digitos, digitos})
        q.addBindValue(v);
    // A failed query comes back as a one-item list holding the error, so the caller's comparison
    // fails and prints it, where an empty list could pass for "nobody found".
    if (!q.exec())
        return {QStringLiteral("erro: ") + q.lastError().text()};
    while (q.next())
        nomes << q.value(0).toString();
    // Who belongs comes from the SQL above, the order from this newly opened list. The two are
    // compared as sorted copies, so repeated names must also match in number. If they differ, the
    // text returned matches no real column and shows the names the rule found.
    PessoasListaView aberta(nullptr);
    aberta.findChild<QLineEdit*>("buscaPessoas")->setText(texto);
    QStringList naOrdem = coluna(aberta, 0);
    QStringList a = naOrdem, b = nomes;
    a.sort();
    b.sort();
    return a == b ? naOrdem : QStringList{QStringLiteral("a regra achou: ") + nomes.join(", ")};
}

// 60 pessoas de nomes, documentos, celulares e cidades variados.
bool povoarMuitas()
{
    const QStringList nomes = {"Ana", "Sousa", "Lima", "Souza", "Álvaro", "Érica", "joão", "MARIA"};
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj, celular, email, cidade, "
                             "ativo) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= 60; ++i) {
        q.addBindValue(i);
        q.addBindValue(nomes.at(i % 8) + QLatin1Char(' ') + nomes.at((i * 3) % 8));
        q.addBindValue(QStringLiteral("%1.%2.789-%3").arg(100 + i).arg(400 + i).arg(i % 100));
        q.addBindValue(QStringLiteral("(49) 9%1-%2").arg(8800 + i).arg(1000 + i * 7));
        q.addBindValue(QStringLiteral("p%1@%2.com").arg(i).arg(i % 2 ? "x" : "y"));
        q.addBindValue(i % 3 ? QStringLiteral("Chapecó") : QStringLiteral("Xaxim"));
        // Ids 11, 22, 33, 44 and 55 are inactive, which leaves 55 people the default list can
        // show.
        q.addBindValue(i % 11 ? 1 : 0);
        // The statement is prepared once. After each exec the next addBindValue starts again at
        // the first placeholder, so the seven binds must keep the column order.
        if (!q.exec())
            return false;
    }
    return true;
}

// Each row serves some check: Ana has a document and the only property link, bruno has a lowercase
// name and a phone, Ângela has an accent and a city with spaces around it, and Duda is inactive.
// Many tests spell out these names and ids, so a change here reaches them all.
bool povoar()
{
    return sql(QStringLiteral(
               "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, email, cidade, uf, ativo) VALUES "
               "(1, 'Ana Lima', '123.456.789-09', '', 'ana@x.com', 'Chapecó', 'SC', 1), "
               "(2, 'bruno', '', '(49) 95678-1111', 'b@y.com', '', 'PR', 1), "
               "(3, 'Ângela', '9.876.543', '', '', ' Xaxim ', '', 1), "
               "(4, 'Duda', '', '', 'duda@z.com', 'Joaçaba', 'SC', 0)"))
        && sql(QStringLiteral(
            "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 1)"));
}

// Sets a current user whose only listed permission is "pessoas". As direitosPorNivel expects,
// level 1 shows "Exibir", level 2 adds creating, altering and documents, and level 3 adds
// "Inativar" and "Excluir". The user outlives the test body, so cleanup() logs out.
void usuario(int nivelPessoas)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("u");
    u.permissoes = {{QStringLiteral("pessoas"), nivelPessoas}};
    Usuarios::definirAtual(u);
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test opens its own BancoTeste and fills it before building the view,
// because the view reads the people when it is created.
class TestePessoasLista : public QObject
{
    Q_OBJECT

private slots:
    // A consulta de crédito segura a pessoa, como a partida registra.
    void initTestCase() { Credito::registrarNosCadastros(); }
    void cleanup();
    void colunasEContagem();
    void busca_data();
    void busca();
    void cadaTeclaRespondida_data();
    void cadaTeclaRespondida();
    void teclasNoMeioDaBusca();
    void leituraCortadaNaoViraListaMenor_data();
    void leituraCortadaNaoViraListaMenor();
    void ordemPorDocumento();
    void ordemPorEmailLembrada();
    void inativas();
    void ordemComEmpates_data();
    void ordemComEmpates();
    void excluirSoSemVinculo();
    void vinculosQueNaoLeem_data();
    void vinculosQueNaoLeem();
    void direitosPorNivel_data();
    void direitosPorNivel();
    void fichaAbertaSegueODireito();
    void enterAbreALinha();
    void novaPessoaPelaFicha();
    void fecharSemMudancaNaoAtualiza();
    void sairDaFichaComMudancasPergunta();
    void inativarEExcluirDaLista();
};

// Runs after each test and each data row, even a failed one. It has to be here and not at the end
// of the tests because a failed QCOMPARE returns at once, and an armed dialog answer or a
// logged-in user would reach the next test.
void TestePessoasLista::cleanup()
{
    ApoioPessoas::cancelarTodos();
    Usuarios::sair();
}

void TestePessoasLista::colunasEContagem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    {
        // Zero takes the plural. The block destroys this view before the people are inserted, so
        // the next one starts from the filled database.
        PessoasListaView vazia(nullptr);
        QCOMPARE(contagem(vazia), QStringLiteral("0 pessoas"));
    }
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    QStringList titulos;
    for (int c = 0; c < l.tabela()->model()->columnCount(); ++c)
        titulos << l.tabela()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(
        titulos, QStringList({"Nome", "CPF / CNPJ", "Celular", "E-mail", "Cidade", "Vínculos"}));
    // Four people were inserted; Duda is inactive and stays out.
    QCOMPARE(contagem(l), QStringLiteral("3 pessoas"));
    // The city is trimmed and joined to the state by a slash. Without a state there is no slash
    // ("Xaxim"), and without a city the slash stays ("/PR").
    QCOMPARE(coluna(l, 4), QStringList({"Chapecó/SC", "Xaxim", "/PR"}));
    QCOMPARE(coluna(l, 5), QStringList({"proprietário(a) de 1 imóvel", "", ""}));
    l.findChild<QLineEdit*>("buscaPessoas")->setText(QStringLiteral("Lima"));
    QCOMPARE(contagem(l), QStringLiteral("1 pessoa"));
    // The id travels in Qt::UserRole of column 0, apart from the displayed text. Other tests also
    // read it there.
    QCOMPARE(celula(l, 0, 0).data(Qt::UserRole).toLongLong(), 1);
}

void TestePessoasLista::busca_data()
{
    QTest::addColumn<QString>("busca");
    QTest::addColumn<QStringList>("nomes");
    QTest::newRow("nome") << "lima" << QStringList{"Ana Lima"};
    // Ana matches by the document as stored ("56.7" is inside 123.456.789-09), bruno by the digits
    // alone: "567" is inside 49956781111.
    QTest::newRow("documento e celular") << "56.7" << QStringList{"Ana Lima", "bruno"};
    QTest::newRow("documento como guardado") << "9.876" << QStringList{"Ângela"};
    QTest::newRow("celular sem pontuação") << "4995678" << QStringList{"bruno"};
    QTest::newRow("e-mail") << "@y.com" << QStringList{"bruno"};
    QTest::newRow("cidade") << "xaxim" << QStringList{"Ângela"};
    // Sem dígitos, os números sem pontuação não casam ("-" não acha o CPF).
    QTest::newRow("sem dígitos") << "-" << QStringList{"Ana Lima"};
    QTest::newRow("inativa não aparece") << "duda" << QStringList{};
}

void TestePessoasLista::busca()
{
    QFETCH(QString, busca);
    QFETCH(QStringList, nomes);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    // Goes through the keyboard, one key per character, so the list passes through each partial
    // text before the final one is compared.
    QTest::keyClicks(l.findChild<QLineEdit*>("buscaPessoas"), busca);
    QCOMPARE(coluna(l, 0), nomes);
}

void TestePessoasLista::cadaTeclaRespondida_data()
{
    QTest::addColumn<QString>("teclas"); // "\b" apaga
    QTest::newRow("nome") << "sou";
    QTest::newRow("nome com acento") << "Álv";
    QTest::newRow("documento pelos algarismos") << "1054";
    QTest::newRow("documento como guardado") << "105.4";
    QTest::newRow("celular pelos algarismos") << "4998";
    QTest::newRow("e-mail") << "@y.c";
    QTest::newRow("cidade") << "xax";
    // Types "lima" and erases three letters, ending in "l". Each erased letter must widen the list
    // again, so a search that only narrows the previous result would fail here.
    QTest::newRow("apagando") << "lima\\b\\b\\b";
}

// Cada tecla responde com as pessoas da regra, na ordem da lista aberta com
// o mesmo texto; também depois de uma mudança feita por fora (como a rede).
void TestePessoasLista::cadaTeclaRespondida()
{
    QFETCH(QString, teclas);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoarMuitas());
    PessoasListaView l(nullptr);
    auto* campo = l.findChild<QLineEdit*>("buscaPessoas");
    for (int i = 0; i < teclas.size(); ++i) {
        // The erase mark is two characters in the string, a backslash and a "b", but one key. The
        // extra ++i skips the "b", which would otherwise be typed.
        if (teclas.mid(i, 2) == QLatin1String("\\b")) {
            QTest::keyClick(campo, Qt::Key_Backspace);
            ++i;
        } else {
            const QChar c = teclas.at(i);
            if (c.unicode() < 128)
                QTest::keyClick(campo, c.toLatin1());
            else
                campo->insert(QString(c)); // como a tecla de um acento
        }
        // Compared right after the key with no waiting, so the answer must already be in the list
        // when the key event returns.
        QCOMPARE(coluna(l, 0), esperados(campo->text()));
    }
    // Two empty lists would also compare equal. This makes sure the final text really finds
    // someone.
    QVERIFY(!coluna(l, 0).isEmpty());
    // Por fora, o primeiro da lista ganha outro celular e um nome novo entra.
    const qint64 id = celula(l, 0, 0).data(Qt::UserRole).toLongLong();
    QVERIFY(sql(
        QStringLiteral("UPDATE pessoas SET celular = '(11) 97777-0000' WHERE id = %1").arg(id)));
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, celular) VALUES (99, 'Zeca', "
                               "'(11) 97777-0001')")));
    // Both new phones contain these digits: 11977770000 and 11977770001. The list must therefore
    // find the changed row and the inserted one, though neither change went through the view, and
    // the size of 2 rules out leftovers of the earlier search.
    campo->setText(QStringLiteral("977770"));
    QCOMPARE(coluna(l, 0), esperados(campo->text()));
    QCOMPARE(coluna(l, 0).size(), 2);
}

// Teclas que chegam enquanto a busca da anterior roda: a lista termina
// respondendo ao texto do campo, com todas elas.
void TestePessoasLista::teclasNoMeioDaBusca()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoarMuitas());
    PessoasListaView l(nullptr);
    auto* campo = l.findChild<QLineEdit*>("buscaPessoas");
    int teclas = 0;
    // Each call types one letter of "ima" and schedules the next with a zero timer, so the keys
    // arrive whenever events are processed, even inside a running search. The view is the timer's
    // context: if the test returns early, destroying it drops the pending call, which holds
    // references to locals of this function.
    std::function<void()> digitar = [&] {
        if (teclas >= 3)
            return;
        QTest::keyClick(campo, "ima"[teclas++]);
        QTimer::singleShot(0, &l, digitar);
    };
    // Armed before the "l" is typed. If it came after, the first search would already be over and
    // no key could land in the middle of it.
    QTimer::singleShot(0, &l, digitar);
    QTest::keyClick(campo, 'l');
    QTRY_COMPARE(teclas, 3);
    QCOMPARE(campo->text(), QStringLiteral("lima"));
    // Waits, unlike the key-by-key test, because the search for the last letter may still be
    // pending when the field already reads "lima".
    QTRY_COMPARE(coluna(l, 0), esperados(QStringLiteral("lima")));
    QVERIFY(!coluna(l, 0).isEmpty());
}

void TestePessoasLista::leituraCortadaNaoViraListaMenor_data()
{
    // Chooses which reading is cut: idsDaBusca when true, consultar when false. Both must obey the
    // same rule.
    QTest::addColumn<bool>("soIds");
    QTest::newRow("as linhas") << false;
    QTest::newRow("só os ids") << true;
}

// A leitura de uma tecla que ficou para trás é cortada no meio: ela diz que
// não leu, em vez de entregar as pessoas achadas até o corte.
void TestePessoasLista::leituraCortadaNaoViraListaMenor()
{
    QFETCH(bool, soIds);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // All 3000 names match "sou", and the number is large enough for the reading to take many
    // steps and be cut with rows already read.
    QVERIFY(sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 3000) INSERT INTO pessoas (id, nome) SELECT i, 'Sousa ' "
                               "|| i FROM n")));
    PessoasLista::Filtro filtro;
    filtro.busca = QStringLiteral("sou");
    filtro.naOrdem = false;
    auto ler = [&](bool* ok) {
        return soIds ? int(PessoasLista::idsDaBusca(filtro, ok).size())
                     : int(PessoasLista::consultar(filtro, ok).size());
    };
    // Quantos passos do SQLite a leitura inteira dá; o corte chega perto do fim,
    // com linhas já lidas (como o da tecla seguinte).
    sqlite3* alca = Sql::alca(QSqlDatabase::database());
    // The progress handler belongs to one SQLite connection, so it must be set on the handle of
    // the connection the reading uses.
    QVERIFY(alca);
    // dados counts calls of the handler, not single SQLite steps. It is raised before the
    // comparison and so is at least 1 there, which is why a corte of 0 never matches.
    struct Passos
    {
        int dados = 0;
        int corte = 0; // 0: sem corte
    } passos;
    // A non-zero return makes SQLite interrupt the running statement. The lambda captures nothing
    // so that it converts to the C function pointer, and its state comes through the void pointer.
    auto contar = [](void* v) {
        auto* p = static_cast<Passos*>(v);
        return ++p->dados == p->corte ? 1 : 0;
    };
    // Called about every 10 virtual machine instructions. The first reading runs whole and only
    // measures.
    sqlite3_progress_handler(alca, 10, contar, &passos);
    bool ok = false;
    QCOMPARE(ler(&ok), 3000);
    QVERIFY(ok);
    QVERIFY(passos.dados > 100);
    // With 5000 calls measured, the cut comes at call 4500. It must be worked out before dados is
    // zeroed; the other way round corte would be 0 and nothing would be cut.
    passos.corte = passos.dados * 9 / 10;
    passos.dados = 0;
    const int lidas = ler(&ok);
    // Taken off as soon as the second reading ends, so later SQL on this connection is neither
    // counted nor cut.
    sqlite3_progress_handler(alca, 0, nullptr, nullptr);
    // Proves that the cut was reached. Without it, a false ok could come from some other failure.
    QVERIFY(passos.dados >= passos.corte);
    QVERIFY2(!ok, qPrintable(QString::number(lidas)));
    // The rows read before the cut must be dropped: a partial count, even with ok false, could be
    // shown as a shorter list.
    QCOMPARE(lidas, 0);
}

void TestePessoasLista::ordemPorDocumento()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    QCOMPARE(coluna(l, 0), QStringList({"Ana Lima", "Ângela", "bruno"}));
    // A column other than the current one starts ascending; calling again with the same column
    // turns the direction.
    l.ordenarPorColuna(1);
    // Pelos dígitos, como números: 9876543 < 12345678909; sem documento por último.
    QCOMPARE(coluna(l, 0), QStringList({"Ângela", "Ana Lima", "bruno"}));
    l.ordenarPorColuna(1);
    QVERIFY(l.decrescente());
    // Not a plain reversal, which would give bruno first: whoever has no document stays last in
    // both directions.
    QCOMPARE(coluna(l, 0), QStringList({"Ana Lima", "Ângela", "bruno"}));
    QCOMPARE(l.tabela()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestePessoasLista::ordemPorEmailLembrada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    {
        PessoasListaView l(nullptr);
        l.ordenarPorColuna(1);
        // Emits the header's own signal, so the path of a mouse click is tested as well as the
        // direct call. Coming from another column, e-mail starts ascending.
        l.tabela()->horizontalHeader()->sectionClicked(3);
        QCOMPARE(l.colunaOrdem(), 3);
        QVERIFY(!l.decrescente());
        QCOMPARE(coluna(l, 3), QStringList({"ana@x.com", "b@y.com", ""}));
        l.ordenarPorColuna(3);
        QVERIFY(l.decrescente());
        QCOMPARE(coluna(l, 3), QStringList({"b@y.com", "ana@x.com", ""}));
        l.ordenarPorColuna(3);
        QVERIFY(!l.decrescente());
        // From the header click on, column 3 goes ascending, descending, ascending and, with this
        // call, descending. That last state is what the settings and the second view must show.
        l.ordenarPorColuna(3);
    }
    QCOMPARE(QSettings().value("pessoas/ordem_coluna").toInt(), 3);
    QCOMPARE(QSettings().value("pessoas/ordem_decrescente").toBool(), true);
    PessoasListaView outra(nullptr); // como depois de abrir o programa de novo
    QCOMPARE(outra.colunaOrdem(), 3);
    QVERIFY(outra.decrescente());
    QCOMPARE(coluna(outra, 3), QStringList({"b@y.com", "ana@x.com", ""}));
}

void TestePessoasLista::inativas()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    // The check box is found by type alone, so another one placed before it in the view would be
    // taken instead.
    l.findChild<QCheckBox*>()->setChecked(true);
    QCOMPARE(contagem(l), QStringLiteral("4 pessoas"));
    l.selecionarId(4);
    QCOMPARE(l.idSelecionado(), 4);
    // The row comes from the selection made by id, so the checks don't depend on where Duda falls
    // in the order.
    const int r = l.tabela()->currentIndex().row();
    QCOMPARE(celula(l, r, 0).data().toString(), QStringLiteral("Duda (inativa)"));
    // The next role after the id carries the active flag, so code needn't read it from the
    // "(inativa)" suffix in the text.
    QCOMPARE(celula(l, r, 0).data(Qt::UserRole + 1).toBool(), false);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(celula(l, r, c).data(Qt::ForegroundRole).value<QColor>(),
            Temas::tom(Temas::Tom::Cinza));
    // An active row gives no colour at all, which leaves it to the table's normal text colour.
    QVERIFY(!celula(l, 0, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!l.ativoSelecionado());
    QPushButton* reativar = botao(l, QStringLiteral("Reativar"));
    QVERIFY(reativar);
    QCOMPARE(reativar->toolTip(), QStringLiteral("Volta a mostrar a pessoa na lista"));
    // Hiding the inactive people removes the selected row. The selection must go to 0 and the
    // button back to "Inativar", or it would act on a person no longer displayed.
    l.findChild<QCheckBox*>()->setChecked(false);
    QCOMPARE(l.idSelecionado(), 0);
    QVERIFY(botao(l, QStringLiteral("Inativar")));
}

void TestePessoasLista::ordemComEmpates_data()
{
    QTest::addColumn<int>("colunaOrdem");
    QTest::addColumn<bool>("decrescente");
    QTest::addColumn<QStringList>("nomes");
    // Pelo nome: números como números, sem caixa, acento depois da letra simples; o espaço
    // na frente só desempata. "ANA 9" e "ana 9" empatam no colador e ficam na ordem da
    // consulta: o nome como está, maiúsculas antes.
    QTest::newRow("nome") << 0 << false
                          << QStringList({"abel", "Ábia", " Ana 9", "ANA 9", "ana 9", "Ana 10"});
    // Descending is not the ascending list upside down: "ANA 9" still comes before "ana 9", since
    // a tie keeps the order of the query in both directions.
    QTest::newRow("nome, decrescente")
        << 0 << true << QStringList({"Ana 10", "ANA 9", "ana 9", " Ana 9", "Ábia", "abel"});
    // Documento pelos dígitos, como números; sem documento por último, pelo nome.
    QTest::newRow("documento") << 1 << false
                               << QStringList(
                                      {"Ábia", "Ana 10", "ANA 9", "ana 9", " Ana 9", "abel"});
    // The documents fall 10, 3, 2, 1. The two people without one stay at the end but swap places:
    // " Ana 9", "abel" when ascending, "abel", " Ana 9" here.
    QTest::newRow("documento, decrescente")
        << 1 << true << QStringList({"ana 9", "ANA 9", "Ana 10", "Ábia", "abel", " Ana 9"});
    // E-mail sem caixa: b@x e B@x empatam e o nome decide.
    QTest::newRow("e-mail") << 3 << false
                            << QStringList({"Ábia", "ana 9", "Ana 10", "abel", "ANA 9", " Ana 9"});
    // Cidade: três em Xaxim, dois deles com o mesmo nome sem caixa.
    QTest::newRow("cidade") << 4 << false
                            << QStringList({"abel", " Ana 9", "ANA 9", "ana 9", "Ana 10", "Ábia"});
    // Ábia has no city and closes the list in both directions. Within Xaxim the names now fall,
    // but "ANA 9" still precedes "ana 9".
    QTest::newRow("cidade, decrescente")
        << 4 << true << QStringList({"Ana 10", "ANA 9", "ana 9", " Ana 9", "abel", "Ábia"});
}

void TestePessoasLista::ordemComEmpates()
{
    QFETCH(int, colunaOrdem);
    QFETCH(bool, decrescente);
    QFETCH(QStringList, nomes);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // "ana 9" entra antes de "ANA 9": a ordem de inserção não é a esperada.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, email, cidade) VALUES "
        "(1, 'Ana 10', '2', '', 'b@x', 'Xaxim'), (2, 'ana 9', '10', '', 'B@x', 'xaxim'), "
        "(3, ' Ana 9', '', '', '', 'Chapecó'), (4, 'Ábia', '1', '(49) 1', 'a@x', ''), "
        "(5, 'abel', '', '(49) 2', 'c', 'chapeco'), (6, 'ANA 9', '3', '', 'c', 'Xaxim')")));
    PessoasListaView l(nullptr);
    l.ordenarPorColuna(colunaOrdem);
    // Asking for the column already in use turns the direction, so the first call may or may not
    // give the wanted one. The second runs only if needed.
    if (l.decrescente() != decrescente)
        l.ordenarPorColuna(colunaOrdem);
    QCOMPARE(l.colunaOrdem(), colunaOrdem);
    QCOMPARE(l.decrescente(), decrescente);
    QCOMPARE(coluna(l, 0), nomes);
    // De novo, como depois de uma tecla da busca: a mesma ordem.
    l.atualizar();
    QCOMPARE(coluna(l, 0), nomes);
}

void TestePessoasLista::excluirSoSemVinculo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    QPushButton* excluir = botao(l, QStringLiteral("Excluir"));
    // With nobody selected the button is off but keeps its ordinary hint, because there is no link
    // to blame.
    QVERIFY(!excluir->isEnabled());
    QCOMPARE(excluir->toolTip(), QStringLiteral("Apaga a pessoa (não tem nada ligado a ela)."));
    l.selecionarId(1);
    QVERIFY(!excluir->isEnabled());
    // The hint has to name the link that holds the person and point to "Inativar" as the way out.
    QCOMPARE(excluir->toolTip(),
        QStringLiteral("Não dá para excluir: é proprietário(a) de imóvel. Use \"Inativar\" (sai da "
                       "lista e nada se perde)."));
    l.selecionarId(2);
    QVERIFY(excluir->isEnabled());
    // Consulta de crédito também segura a pessoa.
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa) VALUES (1, 2)")));
    // The selection stays on the same person, so the button must be worked out again from the
    // links just read and not only when the selection changes. Counting credit consultations
    // depends on the registration done in initTestCase().
    l.atualizar();
    QCOMPARE(l.idSelecionado(), 2);
    QVERIFY(!excluir->isEnabled());
    QVERIFY(excluir->toolTip().contains(QStringLiteral("consultas de crédito")));
}

void TestePessoasLista::vinculosQueNaoLeem_data()
{
    QTest::addColumn<bool>("painel"); // a lista ao lado da ficha, não a do menu
    QTest::addColumn<QString>("tabela");
    QTest::newRow("lista, donos") << false << "imovel_proprietarios";
    QTest::newRow("lista, papéis") << false << "pessoa_papeis";
    QTest::newRow("painel, donos") << true << "imovel_proprietarios";
    QTest::newRow("painel, cotas") << true << "cotas";
}

// Vínculos que não leem não viram "sem vínculo": as pessoas lidas aparecem e a
// coluna diz que não leu.
void TestePessoasLista::vinculosQueNaoLeem()
{
    QFETCH(bool, painel);
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    // Renaming makes any reading of the table fail while pessoas remains readable. The single
    // arg() replaces both %1 marks.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    const QString naoLido = QStringLiteral("(não foi possível ler os vínculos)");
    // All three rows must say so, even those of people without links: after a failed reading
    // nobody can be told apart.
    const QStringList tres = {naoLido, naoLido, naoLido};
    if (!painel) {
        PessoasListaView l(nullptr);
        QCOMPARE(contagem(l), QStringLiteral("3 pessoas"));
        QCOMPARE(coluna(l, 5), tres);
        return;
    }
    PessoasView v;
    v.show();
    auto* t = v.findChild<QTableWidget*>(QStringLiteral("tabelaPessoas"));
    QVERIFY(t);
    // The side panel may fill after show(), hence the wait. The list above is compared at once.
    QTRY_COMPARE(t->rowCount(), 3);
    QStringList vinculos;
    // A missing cell becomes an empty text, so it fails the comparison instead of crashing on a
    // null item.
    for (int r = 0; r < t->rowCount(); ++r)
        vinculos << (t->item(r, 3) ? t->item(r, 3)->text() : QString());
    QCOMPARE(vinculos, tres);
}

void TestePessoasLista::direitosPorNivel_data()
{
    QTest::addColumn<int>("nivel");
    QTest::addColumn<QStringList>("visiveis");
    const QStringList todos{
        "Nova pessoa", "Exibir", "Alterar", "Documento...", "Inativar", "Excluir"};
    QTest::newRow("ver") << 1 << QStringList{"Exibir"};
    QTest::newRow("alterar") << 2
                             << QStringList{"Nova pessoa", "Exibir", "Alterar", "Documento..."};
    QTest::newRow("excluir") << 3 << todos;
}

void TestePessoasLista::direitosPorNivel()
{
    QFETCH(int, nivel);
    QFETCH(QStringList, visiveis);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    usuario(nivel);
    PessoasListaView l(nullptr);
    // isVisible() is false for any child of a window not yet shown, so without this no button
    // would count as visible at any level.
    l.show();
    PermissoesTela::aplicar(&l, QStringLiteral("pessoas"));
    QStringList vistos;
    for (const char* t :
        {"Nova pessoa", "Exibir", "Alterar", "Documento...", "Inativar", "Excluir"}) {
        QPushButton* b = botao(l, t);
        // Buttons without the right are hidden, not absent: each one must exist at every level.
        QVERIFY(b);
        if (b->isVisible())
            vistos << t;
    }
    QCOMPARE(vistos, visiveis);
}

void TestePessoasLista::fichaAbertaSegueODireito()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    usuario(1);
    PessoasListaView l(nullptr);
    l.show();
    l.selecionarId(2);
    QStringList vistos;
    // Starts as true, the wrong answer, so the test also fails if the dialog never opens.
    bool editando = true;
    QString titulo;
    // Armed before the double click, because the dialog is handled while that signal is still
    // being delivered. The callback must gather what it needs and then close the dialog; the
    // checks run after it.
    quandoAbrir(
        [&](QWidget* dialogo) {
            auto* ficha = dialogo->findChild<PessoasView*>();
            editando = ficha->editando();
            titulo = dialogo->windowTitle();
            for (QPushButton* b : dialogo->findChildren<QPushButton*>()) {
                if (b->isVisible())
                    vistos << b->text();
            }
            botao(*dialogo, QStringLiteral("Fechar"))->click();
        },
        nullptr, &QDialog::staticMetaObject);
    // Dois cliques abrem como "Exibir": travada.
    l.tabela()->doubleClicked(l.tabela()->currentIndex());
    QVERIFY(!editando);
    QCOMPARE(titulo, QStringLiteral("bruno"));
    QVERIFY(!vistos.contains(QStringLiteral("Alterar")));
    QVERIFY(!vistos.contains(QStringLiteral("Documento...")));
    QVERIFY(!vistos.contains(QStringLiteral("Dar acesso ao portal...")));
    QVERIFY(!vistos.contains(QStringLiteral("Inativar")));
    // Also guards the four checks above, which an empty list of buttons would satisfy.
    QVERIFY(vistos.contains(QStringLiteral("Fechar")));
}

void TestePessoasLista::enterAbreALinha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    l.show();
    l.selecionarId(2);
    QString titulo;
    quandoAbrir(
        [&](QWidget* dialogo) {
            titulo = dialogo->windowTitle();
            botao(*dialogo, QStringLiteral("Fechar"))->click();
        },
        nullptr, &QDialog::staticMetaObject);
    // Enter na linha marcada abre como os dois cliques.
    QTest::keyClick(l.tabela(), Qt::Key_Return);
    QCOMPARE(titulo, QStringLiteral("bruno"));
}

void TestePessoasLista::novaPessoaPelaFicha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    l.show();
    quandoAbrir(
        [&](QWidget* dialogo) {
            auto* ficha = dialogo->findChild<PessoasView*>();
            ficha->findChild<QLineEdit*>("campoNome")->setText(QStringLiteral("Carla Nova"));
            botao(*dialogo, QStringLiteral("Salvar"))->click();
            botao(*dialogo, QStringLiteral("Fechar"))->click();
        },
        nullptr, &QDialog::staticMetaObject);
    // The callback fills in, saves and closes during this click. Because something was saved, the
    // list is read again on closing and the new person ends up selected, unlike in
    // fecharSemMudancaNaoAtualiza.
    botao(l, QStringLiteral("Nova pessoa"))->click();
    QCOMPARE(contagem(l), QStringLiteral("4 pessoas"));
    const qint64 id = l.idSelecionado();
    QVERIFY(id > 0);
    QCOMPARE(celula(l, l.tabela()->currentIndex().row(), 0).data().toString(),
        QStringLiteral("Carla Nova"));
}

void TestePessoasLista::fecharSemMudancaNaoAtualiza()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    l.show();
    l.selecionarId(1);
    quandoAbrir(
        [&](QWidget* dialogo) {
            // Outra tela grava enquanto a ficha está aberta; sem mudança na ficha, a lista
            // não é refeita ao fechar.
            sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (50, 'Zeca')"));
            botao(*dialogo, QStringLiteral("Fechar"))->click();
        },
        nullptr, &QDialog::staticMetaObject);
    botao(l, QStringLiteral("Exibir"))->click();
    QCOMPARE(contagem(l), QStringLiteral("3 pessoas"));
    // The explicit refresh shows that Zeca really was inserted, so the count of 3 just before came
    // from not reading again and not from a failed insert.
    l.atualizar();
    QCOMPARE(contagem(l), QStringLiteral("4 pessoas"));
}

void TestePessoasLista::sairDaFichaComMudancasPergunta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    l.show();
    l.selecionarId(2);
    bool ficouAberta = false;
    QString pergunta;
    quandoAbrir(
        [&](QWidget* dialogo) {
            auto* ficha = dialogo->findChild<PessoasView*>();
            QVERIFY(ficha->editando()); // "Alterar" abre liberada
            ficha->findChild<QLineEdit*>("campoNome")->setText(QStringLiteral("Bruno Mudado"));
            // The answer is armed before "Fechar" is clicked because the question opens inside
            // that click. The returned object keeps the text of the question for checking
            // afterwards.
            auto cancelar = responder(QStringLiteral("Cancelar"), dialogo);
            botao(*dialogo, QStringLiteral("Fechar"))->click();
            pergunta = cancelar->texto;
            ficouAberta = dialogo->isVisible();
            // Closing is tried twice: "Cancelar" must keep the card open with its changes, and
            // "Descartar" lets it close. Each question needs its own answer.
            responder(QStringLiteral("Descartar"), dialogo);
            botao(*dialogo, QStringLiteral("Fechar"))->click();
        },
        nullptr, &QDialog::staticMetaObject);
    botao(l, QStringLiteral("Alterar"))->click();
    QCOMPARE(pergunta, QStringLiteral("A ficha tem mudanças que não foram salvas."));
    QVERIFY(ficouAberta);
    // The discarded name must not have reached the database.
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT nome FROM pessoas WHERE id = 2")).toString(),
        QStringLiteral("bruno"));
}

void TestePessoasLista::inativarEExcluirDaLista()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(povoar());
    PessoasListaView l(nullptr);
    l.selecionarId(1);
    auto pergunta = responder(QMessageBox::Yes);
    botao(l, QStringLiteral("Inativar"))->click();
    // Only the start of the question is compared, so the explanation after it can change without
    // breaking the test.
    QVERIFY(pergunta->texto.startsWith(QStringLiteral("Inativar <b>Ana Lima</b>?")));
    QCOMPARE(coluna(l, 0), QStringList({"Ângela", "bruno"}));
    // The person left the list, so nothing stays selected and a following click can't act on her.
    QCOMPARE(l.idSelecionado(), 0);

    l.selecionarId(2);
    responder(QMessageBox::Yes);
    botao(l, QStringLiteral("Excluir"))->click();
    QCOMPARE(coluna(l, 0), QStringList({"Ângela"}));
    // Excluding deletes bruno's row, while inactivating only cleared the flag and kept Ana's. Ana
    // couldn't have been excluded here, since she has a property link.
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = 2")), 0);
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = 1 AND ativo = 0")), 1);
}

// Creates the QApplication that the widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestePessoasLista)
#include "tst_pessoas_lista.moc"
