/*
 * Runs the import and clean-up actions of a loteamento end to end against a test database, and
 * inspects the drawing review dialog through its widgets. A test normally writes a file into the
 * temporary folder, queues it as the picked file, queues answers for the message boxes, calls the
 * action, and then compares the recorded boxes and the stored rows. init prepares the database,
 * folder and loteamento that the tests share through the members, and cleanup undoes the global
 * state. Answers and dialog handlers have to be queued before the action, because a modal action
 * does not return until they have been used. The dialog tests skip the action and build the dialog
 * from DXF text, so they can change a combo or a contour and read the table and the summary
 * straight after.
 */
#include "Apoio.h"
#include "ApoioImportacao.h"
#include "Dxf.h"
#include "ImportarDesenhoDialog.h"
#include "Loteamentos.h"
#include "LoteamentosAcoes.h"
#include "Modais.h"
#include "Respostas.h"
#include "RevisaoDesenhoModelo.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// As ações do loteamento: a planilha, o desenho (DXF e arquivo de contornos,
// o DWG sem conversor), a limpeza, e o diálogo de importação com a revisão.
class TstLoteamentosImportacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Holds the files written by arquivo(). cleanup leaves it alone, so the paths stay valid for
    // the whole test.
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Id of the loteamento that init prepares. The tests count on it holding Quadra A with lots 1,
    // 2 and 3.
    qint64 m_grupo = 0;

    // Returns an empty path when the file cannot be written. An empty path also stands for a
    // cancelled file choice, so a failed write surfaces as a failed check on the action's result.
    QString arquivo(const QString& nome, const QByteArray& bytes)
    {
        const QString c = m_pasta->filePath(nome);
        return ApoioImportacao::gravarArquivo(c, bytes) ? c : QString();
    }

    // Builds a contour file with a single lot. The lot is a QJsonValue so that callers can pass a
    // number or a string, such as 2 or "LOTE 02".
    static QByteArray contornos(const QString& quadra, const QJsonValue& lote)
    {
        // A 12 by 25 rectangle, 300 m², given by its four corners without repeating the first one.
        const QJsonArray pontos{
            QJsonArray{0, 0}, QJsonArray{12, 0}, QJsonArray{12, 25}, QJsonArray{0, 25}};
        const QJsonObject o{{"formato", "vindara-loteamento"}, {"origem", "x.dxf (camada L)"},
            {"lotes",
                QJsonArray{QJsonObject{{"quadra", quadra}, {"lote", lote}, {"pontos", pontos}}}},
            {"fundo", QJsonArray()}};
        return QJsonDocument(o).toJson();
    }

    // Returns -1 when the drawing cannot be read, so a read failure is never taken for a
    // loteamento with 0 contours.
    static int contornosGravados(qint64 grupo)
    {
        // The count is taken in its own statement before the flag is tested, because
        // carregarDesenho fills the flag during the call.
        bool lido = false;
        const int n = int(Loteamentos::carregarDesenho(grupo, &lido).contornos.size());
        return lido ? n : -1;
    }

    // O diálogo montado direto, sem rodar: a revisão é conferida pelos widgets.
    std::unique_ptr<ImportarDesenhoDialog> dialogo(const QString& dxf)
    {
        // The drawing comes from the text in memory; the path handed to the dialog is only a label
        // here, as no file is written. Returns null when the text does not parse, so each caller
        // checks the pointer before using it.
        Dxf::Desenho d;
        QString erro;
        if (!Dxf::lerBytes(dxf.toUtf8(), &d, &erro))
            return nullptr;
        return std::make_unique<ImportarDesenhoDialog>(
            nullptr, m_grupo, QStringLiteral("/tmp/x.dxf"), QStringLiteral("quadra.dxf"), d);
    }

    // Finds a descendant by object name, at any depth. The result is null if no widget of that
    // type has the name, and callers use it directly, so renaming a widget in the dialog means
    // changing the name here too.
    template <typename T> static T* filho(QWidget* w, const char* nome)
    {
        return w->findChild<T*>(QString::fromLatin1(nome));
    }

    // O texto de cada coluna, uma linha da tabela por item, na ordem mostrada.
    static QStringList coluna(QTableView* t, int c)
    {
        // Reads the model behind the view, so a row number here is the one that texto(),
        // abrirLista() and escolher() take.
        QStringList r;
        for (int i = 0; i < t->model()->rowCount(); ++i)
            r << texto(t, i, c);
        return r;
    }

    // The tests use plain column numbers: 1 is the lot, 2 its registered area, 3 the chosen
    // contour, 4 the contour's area, 5 and 6 the front and back measures, 7 how the match was
    // made. `papel` allows the tooltip to be read as well.
    static QString texto(QTableView* t, int linha, int c, int papel = Qt::DisplayRole)
    {
        return t->model()->index(linha, c).data(papel).toString();
    }

    // A lista do contorno da linha, aberta como o usuário abre: a linha
    // escolhida e F2. Espera a lista de contornos aparecer.
    static QComboBox* abrirLista(QTableView* t, int linha)
    {
        // The dialog must already be on screen through mostrar(), otherwise the wait for the
        // visible list below cannot succeed.
        t->setFocus();
        // The current cell is put on the Quadra column, not on the contour one: F2 has to open the
        // contour list of the row from there too.
        t->setCurrentIndex(t->model()->index(linha, RevisaoDesenhoModelo::Quadra));
        QTest::keyClick(t, Qt::Key_F2);
        // The editor exists only while a cell is being edited, so it is looked up by name each
        // time and must not be kept after the list closes.
        auto* e = t->findChild<QComboBox*>(QStringLiteral("escolhaContorno"));
        // A missing editor and a list that never becomes visible both end as null, which the
        // callers turn into a false or empty result.
        if (!e || !QTest::qWaitFor([e] { return e->view()->isVisible(); }))
            return nullptr;
        return e;
    }

    // Fecha a lista aberta sem escolher (Esc) e espera o editor sair.
    static bool fecharLista(QTableView* t, QComboBox* e)
    {
        // The key goes to the popup view, which holds the keyboard while the list is open, and not
        // to the table.
        QTest::keyClick(e->view(), Qt::Key_Escape);
        // Qt deletes a closed editor later, from the event loop. Without this wait the next
        // abrirLista() could find the old combo instead of the new one.
        return QTest::qWaitFor(
            [t] { return !t->findChild<QComboBox*>(QStringLiteral("escolhaContorno")); });
    }

    // Escolhe `item` na lista aberta da linha pelo teclado (setas e Enter) e
    // espera o editor fechar.
    static bool escolher(QTableView* t, int linha, const QString& item)
    {
        // Walks the list with arrow keys from the current entry to the wanted one, then confirms,
        // so the choice goes through the same editor and delegate as a user's choice.
        QComboBox* e = abrirLista(t, linha);
        if (!e)
            return false;
        // The text must match the whole entry, area included, as in "nº 1 · 300,00 m²".
        const int alvo = e->findText(item);
        if (alvo < 0)
            return false;
        QAbstractItemView* v = e->view();
        // The sign gives the direction. From entry 3 to entry 0 the difference is -3, which sends
        // three Up keys; from 1 to 3 it is 2, which sends two Down keys. Zero sends only Enter.
        const int passos = alvo - e->currentIndex();
        for (int i = 0; i < std::abs(passos); ++i)
            QTest::keyClick(v, passos > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(v, Qt::Key_Return);
        return QTest::qWaitFor(
            [t] { return !t->findChild<QComboBox*>(QStringLiteral("escolhaContorno")); });
    }

    // Os textos da lista da linha, aberta e fechada sem escolher.
    static QStringList itensDaLista(QTableView* t, int linha, QString* atual = nullptr)
    {
        // Returns an empty list when the list does not open or does not close. Callers read it
        // with value(), which then gives an empty string and a failed comparison instead of an
        // access out of range.
        QComboBox* e = abrirLista(t, linha);
        if (!e)
            return {};
        // The texts are copied before closing, because the combo is destroyed together with the
        // editor.
        QStringList r;
        for (int i = 0; i < e->count(); ++i)
            r << e->itemText(i);
        if (atual)
            *atual = e->currentText();
        if (!fecharLista(t, e))
            return {};
        return r;
    }

    // O diálogo na tela, para a lista abrir como abre para o usuário.
    static bool mostrar(QWidget* d)
    {
        // Waiting for exposure matters because the popup and the keyboard steps depend on a window
        // that is really shown.
        d->show();
        return QTest::qWaitForWindowExposed(d);
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so rows do not
    // see each other's lots or contours.
    void init()
    {
        QString erro;
        QVERIFY2(ApoioImportacao::preparar(m_banco, m_pasta, &m_grupo, &erro), qPrintable(erro));
        // dwgSemConversor sets this variable for the whole process and does not clear it, so it is
        // cleared here before the next test or row.
        qunsetenv("VINDARA_DWG2DXF");
    }

    // Runs after each test or row, failed ones included, so a test that stops halfway does not
    // leave its global state to the next one.
    void cleanup()
    {
        Modais::cancelarTodos();
        // limparComDesenho installs a responder that captures its local variables by reference. It
        // has to be dropped here, since those locals are gone once the test returns.
        Caixas::definirRespondedor({});
        // Restores the default user, because semLoteamentoOuSemPermissao switches to one who may
        // not run these actions.
        Usuarios::definirAtual(Usuarios::Usuario());
        m_banco.reset();
    }

    // Separates two refusals. An id of 0 or -1 returns false without showing a box, while a user
    // without permission gets one box for each action.
    void semLoteamentoOuSemPermissao()
    {
        Respostas r;
        QVERIFY(!LoteamentosAcoes::importarPlanilha(nullptr, 0));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, -1));
        QVERIFY(!LoteamentosAcoes::limparDesenho(nullptr, 0));
        QVERIFY(r.pedidos.isEmpty());
        ApoioImportacao::usuarioQueAltera(1);
        QVERIFY(!LoteamentosAcoes::importarPlanilha(nullptr, m_grupo));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QVERIFY(!LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        // The list was still empty after the three invalid ids, so these three boxes come from the
        // three permission refusals.
        QCOMPARE(r.pedidos.size(), 3);
        // The three prepared lots are still there, so no refused action touched them.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), 3);
    }

    // The same text in two encodings must give the same lots. "ã" and "Ç" take two bytes each in
    // UTF-8 and one in Latin-1, so reading with the wrong encoding would change the quadra's name.
    void planilha_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString texto
            = QStringLiteral("quadra;lote;area\nJoão Ç;1;250\nJoão Ç;2;260,5\nA;1;310\n");
        QTest::newRow("UTF-8") << texto.toUtf8();
        QTest::newRow("Latin-1") << texto.toLatin1();
    }

    void planilha()
    {
        QFETCH(QByteArray, bytes);
        Respostas r;
        // Answers are used in the order the boxes appear: 1 declines choosing an owner, 0 closes
        // the result box.
        r.fila = {1, 0}; // sem dono; OK
        Modais::escolherArquivo(arquivo(QStringLiteral("lotes.csv"), bytes));
        QVERIFY(LoteamentosAcoes::importarPlanilha(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 2);
        QCOMPARE(r.pedidos[0].titulo, QStringLiteral("Importar lotes"));
        QVERIFY(r.pedidos[0].texto.startsWith("Escolher agora o proprietário dos lotes"));
        // The default button is the one that chooses an owner, so the 1 above is a deliberate
        // refusal and not the default.
        QCOMPARE(r.pedidos[0].padrao, 0);
        // João Ç 1 and 2 are new; A 1 already exists among the prepared lots, so its line updates
        // it.
        QCOMPARE(r.pedidos[1].texto, QStringLiteral("✅ 2 lote(s) novo(s), 1 atualizado(s)."));
        // The quadra is stored in capitals, accents included. SQLite's LIKE ignores case only for
        // ASCII letters by default, so a stored "ã" or "ç" would not match this pattern.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ? AND "
                              "identificacao LIKE 'Quadra JOÃO Ç - Lote %'",
                     {m_grupo})
                     .toInt(),
            2);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imovel_proprietarios").toInt(), 0);
    }

    // Cancelling the owner dialog does not cancel the import: the good line still goes in, without
    // an owner, and the bad lines are reported.
    void planilhaComDonoCanceladoEProblemas()
    {
        Respostas r;
        r.fila = {0, 0}; // escolher o dono (cancelado no diálogo); OK
        // There is no header here, so the first line is already a lot and the reported numbers 2
        // and 3 are the file's own line numbers, counted from 1. "B;2" lacks the area and "abc" is
        // not a number.
        Modais::escolherArquivo(
            arquivo(QStringLiteral("lotes.txt"), QByteArray("B;1;200\nB;2\nB;3;abc\n")));
        // Registered before the action, because the owner dialog blocks inside importarPlanilha
        // until this handler rejects it.
        Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, nullptr, 5000,
            &QDialog::staticMetaObject);
        QVERIFY(LoteamentosAcoes::importarPlanilha(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 2);
        QCOMPARE(r.pedidos[1].texto,
            QStringLiteral("✅ 1 lote(s) novo(s), 0 atualizado(s).\n\n2 linha(s) com problema:\n"
                           "linha 2: faltam colunas\nlinha 3: a área não é um número"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imovel_proprietarios").toInt(), 0);
    }

    // Os números como o escritório escreve, pela importação de verdade: o que
    // fica gravado e a linha de problema do que não se lê com certeza.
    void planilhaComNumerosDoEscritorio_data()
    {
        // Both inputs are text exactly as typed in the sheet. The stored price is in cents, so
        // "155.000" becomes 15500000.
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("preco");
        QTest::addColumn<double>("areaGravada"); // -1: o lote não entra
        QTest::addColumn<qint64>("precoGravado");
        QTest::addColumn<QString>("problema");
        const QString ilegivel = QStringLiteral(
            "linha 2, coluna %1 (%2): não sei ler \"%3\" com certeza (escreva como 1.250,50 ou "
            "1250,5)");
        // A dot followed by three digits separates thousands: "1.080" is 1080 m², not 1.08.
        QTest::newRow("milhar de área e de preço")
            << "1.080"
            << "155.000" << 1080.0 << qint64(15500000) << QString();
        // With both signs present, the dots group thousands and the comma marks the decimals:
        // 1,250,000 reais are 125000000 cents.
        QTest::newRow("milhares com centavos")
            << "360,75"
            << "1.250.000,00" << 360.75 << qint64(125000000) << QString();
        QTest::newRow("reais sem centavos")
            << "300"
            << "R$ 1.250.000" << 300.0 << qint64(125000000) << QString();
        // A single digit after the dot cannot be a thousands group, so it is a decimal: 12.5.
        QTest::newRow("ponto decimal") << "12.5"
                                       << "R$ 45.000,00" << 12.5 << qint64(4500000) << QString();
        // Two digits after the dot are decimals as well. The empty price is stored as 0 and is not
        // reported as a problem.
        QTest::newRow("ponto com dois") << "360.75"
                                        << "" << 360.75 << qint64(0) << QString();
        // Three digits after the dot suggest thousands, but no thousands number starts with a lone
        // 0, so the text is refused. Only the price is lost: the lot goes in with price 0.
        QTest::newRow("preço ambíguo") << "300"
                                       << "0.500" << 300.0 << qint64(0)
                                       << ilegivel.arg(7).arg(QStringLiteral("preço"), "0.500");
        // A comma before the dot reverses the expected order of separators, so the text is
        // reported and not reinterpreted.
        QTest::newRow("preço americano")
            << "300"
            << "1,250.00" << 300.0 << qint64(0)
            << ilegivel.arg(7).arg(QStringLiteral("preço"), "1,250.00");
        // Four digits before the dot rule out a thousands group, and three after it do not look
        // like decimals. Without an area the lot does not go in, hence -1.
        QTest::newRow("área ambígua") << "1234.567"
                                      << "1000" << -1.0 << qint64(0)
                                      << ilegivel.arg(3).arg(QStringLiteral("área"), "1234.567");
        QTest::newRow("área com unidade")
            << "300 m2"
            << "1000" << -1.0 << qint64(0) << ilegivel.arg(3).arg(QStringLiteral("área"), "300 m2");
        // The comma could mark decimals (155) or thousands (155000), two values a thousand times
        // apart, so the price is reported and stays 0.
        QTest::newRow("preço com vírgula e três")
            << "300"
            << "155,000" << 300.0 << qint64(0)
            << ilegivel.arg(7).arg(QStringLiteral("preço"), "155,000");
        // This text can be read, unlike the ambiguous ones, so it has its own message about the
        // sign.
        QTest::newRow("preço negativo")
            << "300"
            << "-155.000" << 300.0 << qint64(0)
            << QStringLiteral("linha 2, coluna 7 (preço): \"-155.000\" é negativo");
        // A well-formed number can still be refused for its size: the largest price a lot keeps is
        // R$ 999.999.999,99.
        QTest::newRow("preço absurdo")
            << "300"
            << "R$ 9.999.999.999.999,00" << 300.0 << qint64(0)
            << QStringLiteral("linha 2, coluna 7 (preço): \"R$ 9.999.999.999.999,00\" passa do "
                              "maior preço que o lote guarda (R$ 999.999.999,99)");
    }

    // An unreadable area and an unreadable price end differently: the first keeps the lot out and
    // makes the action return false, the second leaves the lot in with price 0 and returns true.
    void planilhaComNumerosDoEscritorio()
    {
        QFETCH(QString, area);
        QFETCH(QString, preco);
        QFETCH(double, areaGravada);
        QFETCH(qint64, precoGravado);
        QFETCH(QString, problema);
        Respostas r;
        r.fila = {1, 0}; // sem dono; OK
        // The empty fields for declividade, frente and fundos keep the area in column 3 and the
        // price in column 7, the numbers quoted in the problem messages.
        const QString texto
            = QStringLiteral("quadra;lote;área;declividade;frente;fundos;preço\nB;1;%1;;;;%2\n")
                  .arg(area, preco);
        Modais::escolherArquivo(arquivo(QStringLiteral("lotes.csv"), texto.toUtf8()));
        // The -1 rows are the ones in which the lot must not be created.
        const bool entrou = areaGravada > 0;
        QCOMPARE(LoteamentosAcoes::importarPlanilha(nullptr, m_grupo), entrou);
        QCOMPARE(r.pedidos.size(), 2);
        // The result box has three forms. A clean row shows only the count; a bad price, such as
        // "0.500", shows the count and then the problem; a bad area, such as "300 m2", shows
        // "Nenhum lote foi lido" and then the problem.
        QString esperado = entrou ? QStringLiteral("✅ 1 lote(s) novo(s), 0 atualizado(s).")
                                  : QStringLiteral("Nenhum lote foi lido:\n") + problema;
        if (entrou && !problema.isEmpty())
            esperado += QStringLiteral("\n\n1 linha(s) com problema:\n") + problema;
        QCOMPARE(r.pedidos[1].texto, esperado);

        bool ok = false;
        const QList<Loteamentos::Lote> lotes = Loteamentos::lotes(m_grupo, &ok);
        QVERIFY(ok);
        // The prepared lots are all in Quadra A, so a lot in Quadra B can only come from this
        // sheet.
        const auto b = std::find_if(lotes.cbegin(), lotes.cend(),
            [](const Loteamentos::Lote& l) { return l.quadra == QLatin1String("B"); });
        QCOMPARE(b != lotes.cend(), entrou);
        if (!entrou)
            return;
        QCOMPARE(b->areaTerrenoM2, areaGravada);
        QCOMPARE(b->valor, precoGravado);
    }

    // A comment line and a blank line are not lots and not problems either, so the sheet counts as
    // empty and gets a warning after the owner question.
    void planilhaSemLotesOuSemArquivo()
    {
        Respostas r;
        r.fila = {1, 0};
        Modais::escolherArquivo(arquivo(QStringLiteral("vazia.csv"), QByteArray("# nada\n\n")));
        QVERIFY(!LoteamentosAcoes::importarPlanilha(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 2);
        QCOMPARE(r.pedidos[1].icone, QMessageBox::Warning);
        QCOMPARE(r.pedidos[1].texto, QStringLiteral("Não achei nenhum lote no arquivo."));
        // An empty path means that no file was picked: the action returns false and shows nothing,
        // so the count of boxes stays at 2.
        Modais::escolherArquivo(QString());
        QVERIFY(!LoteamentosAcoes::importarPlanilha(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 2);
    }

    // Um arquivo maior do que qualquer planilha ou arquivo de contornos é recusado
    // antes de ser lido, com o tamanho dele. O arquivo é esparso: não ocupa o disco.
    void arquivoGrandeDemais_data()
    {
        // Selects the action to run: the sheet import when true, the drawing import when false.
        QTest::addColumn<bool>("planilha");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        // Each kind of file has its own limit, 32, 64 or 100 MB, and the file made by the test, at
        // 1024 MB, is above all three.
        QTest::newRow("planilha") << true << "lotes.csv"
                                  << "O arquivo escolhido tem 1 GB, e uma planilha de lotes não "
                                     "passa de 32 MB: ele não foi lido. Confira se escolheu o "
                                     "arquivo certo.";
        QTest::newRow("contornos") << false << "contornos.json"
                                   << "O arquivo escolhido tem 1 GB, e um arquivo de contornos não "
                                      "passa de 64 MB: ele não foi lido. Confira se escolheu o "
                                      "arquivo certo.";
        QTest::newRow("desenho DXF")
            << false << "quadra.dxf"
            << "O arquivo escolhido tem 1 GB, e o desenho de um loteamento "
               "não passa de 100 MB: ele não foi lido. Confira se escolheu "
               "o arquivo certo.";
    }
    void arquivoGrandeDemais()
    {
        QFETCH(bool, planilha);
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        QFile f(m_pasta->filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1 << 30 is 1073741824 bytes, shown as 1 GB. Resizing sets the length without writing
        // that much data.
        QVERIFY(f.resize(qint64(1) << 30));
        f.close();
        Respostas r;
        r.fila = {1, 0};
        Modais::escolherArquivo(f.fileName());
        QVERIFY(!(planilha ? LoteamentosAcoes::importarPlanilha(nullptr, m_grupo)
                           : LoteamentosAcoes::importarDesenho(nullptr, m_grupo)));
        // One box only: the size is refused before the owner question that a normal sheet import
        // would ask first.
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos.first().icone, QMessageBox::Warning);
        QCOMPARE(r.pedidos.first().texto, esperado);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), 3);
    }

    // The three rows name the same lot in different ways, as the number 2, as "LOTE 02" and as
    // "2", in files with an upper-case suffix, a txt suffix and none. All must reach Quadra A, lot
    // 2.
    void arquivoDeContornos_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QJsonValue>("lote");
        QTest::newRow("JSON em maiúsculas") << "contornos.JSON" << QJsonValue(2);
        QTest::newRow("txt") << "contornos.txt" << QJsonValue("LOTE 02");
        QTest::newRow("sem sufixo") << "contornos" << QJsonValue("2");
    }

    void arquivoDeContornos()
    {
        QFETCH(QString, nome);
        QFETCH(QJsonValue, lote);
        Respostas r;
        Modais::escolherArquivo(arquivo(nome, contornos("A", lote)));
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].titulo, QStringLiteral("Desenho dos lotes"));
        // Only lot 2 gets a contour, so the message lists the other two lots of the quadra as
        // still without one.
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("✅ 1 lote(s) com o contorno do desenho. Na planta, cada lote aparece "
                           "pintado inteiro na cor da situação; a localização (latitude e "
                           "longitude) de cada um foi para o cadastro do imóvel.\n\nSem contorno "
                           "no desenho (continuam com o marcador na imagem da planta): A1, A3."));
        QCOMPARE(contornosGravados(m_grupo), 1);
    }

    // Covers two different refusals: a valid file whose quadra and lot are not registered, and a
    // file whose JSON is cut short.
    void arquivoDeContornosRecusado()
    {
        Respostas r;
        Modais::escolherArquivo(arquivo(QStringLiteral("outro.json"), contornos("B", "9")));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].icone, QMessageBox::Warning);
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("Nenhum lote do arquivo combina com os lotes "
                           "cadastrados (pela quadra e o número)."));
        Modais::escolherArquivo(arquivo(QStringLiteral("lixo.json"), QByteArray("{")));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QVERIFY(r.pedidos[1].texto.startsWith("Este arquivo não é um desenho de loteamento"));
    }

    // Both rows expect the same answer: a variable that points to a file which cannot be run
    // counts as having no converter.
    void dwgSemConversor_data()
    {
        QTest::addColumn<bool>("naoExecutavel");
        QTest::newRow("sem variável") << false;
        QTest::newRow("variável para um arquivo comum") << true;
    }

    void dwgSemConversor()
    {
        QFETCH(bool, naoExecutavel);
        // The text begins like a script, but the file is written as ordinary data, which is the
        // case this row is about.
        if (naoExecutavel)
            qputenv("VINDARA_DWG2DXF", arquivo(QStringLiteral("dwg2dxf"), "#!/bin/sh\n").toUtf8());
        Respostas r;
        // The upper-case suffix must be recognised as DWG. The content is not a real drawing, and
        // the expected message speaks of the converter, not of the content.
        Modais::escolherArquivo(arquivo(QStringLiteral("QUADRA.DWG"), QByteArray("x")));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].titulo, QStringLiteral("Desenho dos lotes (DWG)"));
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("O conversor de DWG (dwg2dxf) não está junto do Vindara. Reinstale o "
                           "Vindara.\n\nSe continuar, no programa do topógrafo abra o desenho, use "
                           "\"Salvar como\" → DXF e importe o DXF aqui."));
    }

    // Follows a DXF from the file choice through the dialog to the stored contours, background,
    // origin, position and measures.
    void dxfDeFimAFim()
    {
        Respostas r;
        Modais::escolherArquivo(
            arquivo(QStringLiteral("quadra.DXF"), ApoioImportacao::quadraEmUtm(3).toUtf8()));
        QString arquivoMostrado, resumo;
        // Starts at -1 so that a handler that never ran is not mistaken for an empty table.
        int linhas = -1;
        // The handler runs while the dialog is open inside importarDesenho. It copies the texts
        // into locals, since the widgets cannot be counted on after the action returns, and clicks
        // the save button last because saving ends the dialog.
        Modais::quandoAbrir(
            [&](QWidget* w) {
                arquivoMostrado = filho<QLabel>(w, "arquivo")->text();
                resumo = filho<QLabel>(w, "resumo")->text();
                linhas = filho<QTableView>(w, "tabela")->model()->rowCount();
                filho<QPushButton>(w, "gravar")->click();
            },
            nullptr, 5000, &ImportarDesenhoDialog::staticMetaObject);
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        // The name is shown exactly as the file has it, upper-case suffix included.
        QCOMPARE(arquivoMostrado, QStringLiteral("quadra.DXF"));
        QCOMPARE(linhas, 3);
        QVERIFY2(resumo.startsWith("<b>3 de 3 lotes</b> com o contorno do desenho.<br>Frente e "
                                   "fundos: <b>"),
            qPrintable(resumo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("✅ 3 lote(s) com o contorno do desenho. Na planta, cada lote aparece "
                           "pintado inteiro na cor da situação."));
        QCOMPARE(contornosGravados(m_grupo), 3);
        // O fundo começa na camada dos lotes: os três contornos, fechados.
        bool lido = false;
        const Loteamentos::Desenho gravado = Loteamentos::carregarDesenho(m_grupo, &lido);
        QVERIFY(lido);
        QCOMPARE(gravado.fundo.size(), 3);
        // Each lot has four corners, and the closed line repeats the first one, which makes 5
        // points.
        QCOMPARE(gravado.fundo.first().size(), 5);
        QCOMPARE(
            Apoio::texto("SELECT origem FROM loteamento_desenho WHERE id_grupo = ?", {m_grupo}),
            QStringLiteral("quadra.DXF (camada LOTES)"));
        // O lote do meio tem a frente e os fundos; todos têm a posição.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ? AND latitude < -26",
                     {m_grupo})
                     .toInt(),
            3);
        QCOMPARE(Apoio::valor("SELECT i.frente_m FROM imoveis i JOIN lote_dados d ON d.id_imovel "
                              "= i.id WHERE i.identificacao = 'Quadra A - Lote 2'")
                     .toDouble(),
            12.0);
    }

    // Covers a file that is not a DXF and a loteamento with no lots. Each is refused with a single
    // box and the dialog is not needed.
    void dxfQueNaoLeOuSemLotes()
    {
        Respostas r;
        Modais::escolherArquivo(arquivo(QStringLiteral("ruim.dxf"), QByteArray("nada aqui\n")));
        QVERIFY(!LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].titulo, QStringLiteral("Desenho dos lotes"));
        QVERIFY(r.pedidos[0].texto.startsWith("Este arquivo não parece um DXF"));

        QString erro;
        const qint64 vazio = Loteamentos::criar(QStringLiteral("Sem lotes"), {}, {}, {}, &erro);
        // Calls the dialog's static entry directly, without a file choice. The drawing is a good
        // one, so the refusal comes from the loteamento having no lots to match.
        QVERIFY(ImportarDesenhoDialog::importar(nullptr, vazio,
                    arquivo(QStringLiteral("q.dxf"), ApoioImportacao::quadraEmUtm(2).toUtf8()),
                    QString())
            == false);
        QCOMPARE(r.pedidos.size(), 2);
        QVERIFY(r.pedidos[1].texto.startsWith("Este loteamento ainda não tem lotes cadastrados."));
    }

    // Checks what the dialog proposes before the user touches anything: the layers, the UTM zone
    // and the table that follows from them.
    void dialogoComAsCamadasSugeridas()
    {
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Desenho dos lotes - Vale Verde"));
        auto* lotes = filho<QComboBox>(d.get(), "camadaLotes");
        auto* numeros = filho<QComboBox>(d.get(), "camadaNumeros");
        auto* fundo = filho<QComboBox>(d.get(), "camadaFundo");
        auto* eixos = filho<QComboBox>(d.get(), "camadaEixos");
        QCOMPARE(lotes->currentText(), QStringLiteral("LOTES  (3 contornos fechados)"));
        // Only the layer with closed contours is offered for the lots, while the background list
        // below has four entries, "(nenhuma)" among them.
        QCOMPARE(lotes->count(), 1);
        QCOMPARE(numeros->currentText(), QStringLiteral("NUM  (3 textos)"));
        QCOMPARE(fundo->currentData().toString(), QStringLiteral("LOTES"));
        QCOMPARE(fundo->itemText(0), QStringLiteral("(nenhuma)"));
        QCOMPARE(fundo->count(), 4);
        QCOMPARE(eixos->currentText(), QStringLiteral("EIXO RUA  (1 linhas)"));
        QCOMPARE(eixos->count(), 3);
        QCOMPARE(filho<QSpinBox>(d.get(), "fusoUtm")->value(), 22);
        auto* t = filho<QTableView>(d.get(), "tabela");
        QCOMPARE(coluna(t, 1), (QStringList{"1", "2", "3"}));
        // QStringList(3, x) is a list of three equal strings: every row shows the same registered
        // area.
        QCOMPARE(coluna(t, 2), (QStringList(3, "300,00 m²")));
        QCOMPARE(coluna(t, 7), (QStringList(3, "pelo número e a área")));
        QCOMPARE(texto(t, 1, 5), QStringLiteral("12,00 m"));
        QCOMPARE(texto(t, 1, 6), QStringLiteral("12,00 m"));
        QVERIFY(filho<QPushButton>(d.get(), "gravar")->isEnabled());

        // Sem eixos: o traço, com o motivo na dica, e o resumo sem a linha da frente.
        eixos->setCurrentIndex(0);
        // Entry 0 of the axes combo means no axes. Without a street line there is nothing to tell
        // the front of a lot from its back, so the measure becomes a dash and the tooltip gives
        // the reason.
        QCOMPARE(texto(t, 1, 5), QStringLiteral("—"));
        QCOMPARE(texto(t, 1, 5, Qt::ToolTipRole),
            QStringLiteral("Preencha na ficha do lote: sem os eixos das ruas"));
        QVERIFY(!filho<QLabel>(d.get(), "resumo")->text().contains("Frente e fundos"));
    }

    // Em milímetros, o desenho vira metros antes de reconhecer: os mesmos lotes
    // que em metros, e o diálogo diz a conversão.
    void desenhoEmMilimetros()
    {
        // The quadra is drawn a thousand times larger, so a 12 by 25 m lot measures 12000 by 25000
        // units. Without the conversion its area could not match the registered 300 m².
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3, 4, 1000));
        QVERIFY(d);
        auto* avisos = filho<QLabel>(d.get(), "avisosDoDesenho");
        QVERIFY(!avisos->isHidden());
        QCOMPARE(avisos->text(),
            QStringLiteral("O desenho estava em milímetros: as medidas foram convertidas para "
                           "metros."));
        QCOMPARE(filho<QComboBox>(d.get(), "camadaLotes")->currentText(),
            QStringLiteral("LOTES  (3 contornos fechados)"));
        auto* t = filho<QTableView>(d.get(), "tabela");
        QCOMPARE(coluna(t, 4), (QStringList(3, "300,00 m²")));
        QCOMPARE(coluna(t, 7), (QStringList(3, "pelo número e a área")));
        QCOMPARE(texto(t, 1, 5), QStringLiteral("12,00 m"));
        // Em metros, nenhum aviso.
        auto m = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(m);
        QVERIFY(filho<QLabel>(m.get(), "avisosDoDesenho")->isHidden());
    }

    // Os lotes de um bloco posto duas vezes não são lidos: o diálogo conta os
    // blocos e diz o que fazer; os lotes soltos no modelo seguem como sempre.
    void desenhoComBlocos()
    {
        // The drawing has a block with six closed lots, inserted twice, next to three loose lots.
        // The warning must count 2 insertions, not 12 lots, and the table must work with the loose
        // ones only.
        Apoio::EscritorDxf e;
        e.bloco(QStringLiteral("QUADRA B"));
        for (int i = 0; i < 6; ++i)
            e.lwpolilinha(QStringLiteral("LOTES"),
                QPolygonF({QPointF(12 * i, 0), QPointF(12 * i + 12, 0), QPointF(12 * i + 12, 25),
                    QPointF(12 * i, 25)}),
                true);
        e.fimDoBloco();
        const QString soltos = ApoioImportacao::quadraEmUtm(3);
        // In a DXF INSERT, group 2 names the block and groups 10 and 20 give the insertion point.
        // The two insertions are 100 m apart.
        e.entidade(QStringLiteral("INSERT"), QStringLiteral("0"))
            .grupo(2, QStringLiteral("QUADRA B"))
            .grupo(10, 500000.0)
            .grupo(20, 7000100.0);
        e.entidade(QStringLiteral("INSERT"), QStringLiteral("0"))
            .grupo(2, QStringLiteral("QUADRA B"))
            .grupo(10, 500000.0)
            .grupo(20, 7000200.0);
        // Os lotes soltos do modelo, copiados do desenho em metros.
        const qsizetype ini = soltos.indexOf(QStringLiteral("ENTITIES\n")) + 9;
        // The 9 added above is the length of "ENTITIES" plus its line break, so the copy starts at
        // the first entity. Searching from the end finds the closing of the last section, since
        // earlier sections end with the same two lines.
        const qsizetype fim = soltos.lastIndexOf(QStringLiteral("  0\nENDSEC"));
        QString dxf = e.texto();
        // Inserted just before the last ENDSEC, so the loose lots join the section that holds the
        // two INSERTs. Placed inside the block they would not be read.
        dxf.insert(dxf.lastIndexOf(QStringLiteral("  0\nENDSEC")), soltos.mid(ini, fim - ini));
        auto d = dialogo(dxf);
        QVERIFY(d);
        auto* avisos = filho<QLabel>(d.get(), "avisosDoDesenho");
        QVERIFY(!avisos->isHidden());
        QCOMPARE(avisos->text(),
            QStringLiteral("⚠ 2 bloco(s) inserido(s) no desenho têm contornos fechados dentro, e "
                           "o que está dentro de um bloco não é lido: os lotes deles não aparecem "
                           "aqui. No programa do topógrafo, exploda os blocos (comando "
                           "\"explodir\") e salve de novo como DXF."));
        QCOMPARE(filho<QComboBox>(d.get(), "camadaLotes")->currentText(),
            QStringLiteral("LOTES  (3 contornos fechados)"));
        QCOMPARE(coluna(filho<QTableView>(d.get(), "tabela"), 7),
            (QStringList(3, "pelo número e a área")));
    }

    // The zone and the background layer have no part in matching lots to contours, so changing
    // them must leave the summary and the table as they were.
    void zonaEFundoNaoMudamATela()
    {
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d);
        auto* t = filho<QTableView>(d.get(), "tabela");
        auto* resumo = filho<QLabel>(d.get(), "resumo");
        const QString antes = resumo->text();
        const QStringList como = coluna(t, 7);
        // Comparing texts alone would not reveal a table rebuilt with the same content. A model
        // reset would, and it would also lose the selection and any open list.
        QSignalSpy refeita(t->model(), &QAbstractItemModel::modelReset);
        filho<QSpinBox>(d.get(), "fusoUtm")->setValue(23);
        filho<QComboBox>(d.get(), "camadaFundo")->setCurrentIndex(0);
        QCOMPARE(resumo->text(), antes);
        QCOMPARE(coluna(t, 7), como);
        QCOMPARE(refeita.count(), 0); // a tabela não foi refeita
        // A caixa da frente e dos fundos só muda o resumo.
        filho<QCheckBox>(d.get(), "frenteFundos")->setChecked(false);
        // The measures are still described in the summary but marked as not to be saved, and the
        // table is not rebuilt for it.
        QVERIFY(resumo->text().contains("do meio da quadra (não serão gravados);"));
        QCOMPARE(refeita.count(), 0);
    }

    // With no text in the drawing, area is the only clue. All three lots are matched, but each one
    // is marked for checking.
    void desenhoSemTextosSoPelaArea()
    {
        // Each lot gets a different area, 300, 360 or 420 m², so that each contour fits exactly
        // one lot.
        QVERIFY(Apoio::sql("UPDATE imoveis SET area_terreno_m2 = CASE identificacao WHEN 'Quadra "
                           "A - Lote 2' THEN 360 WHEN 'Quadra A - Lote 3' THEN 420 ELSE 300 END"));
        Apoio::EscritorDxf e;
        // The width stays at 12 and the height grows by 5: 12 × 25 = 300, 12 × 30 = 360 and 12 ×
        // 35 = 420, the registered areas in order.
        for (int i = 0; i < 3; ++i)
            e.lwpolilinha(QStringLiteral("LOTES"),
                QPolygonF({QPointF(12 * i, 0), QPointF(12 * i + 12, 0),
                    QPointF(12 * i + 12, 25 + 5 * i), QPointF(12 * i, 25 + 5 * i)}),
                true);
        auto d = dialogo(e.texto());
        QVERIFY(d);
        QCOMPARE(filho<QComboBox>(d.get(), "camadaNumeros")->count(), 0);
        auto* t = filho<QTableView>(d.get(), "tabela");
        QCOMPARE(
            coluna(t, 7), QStringList(3, "⚠ só pela área (o número não está dentro do contorno)"));
        QCOMPARE(coluna(t, 4), (QStringList{"300,00 m²", "360,00 m²", "420,00 m²"}));
        QVERIFY(mostrar(d.get()));
        // Entry 0 is the choice of no contour. A contour without a number inside is named only by
        // its area.
        QCOMPARE(itensDaLista(t, 0).value(1), QStringLiteral("sem número · 300,00 m²"));
        QVERIFY(
            filho<QLabel>(d.get(), "resumo")
                ->text()
                .startsWith("<b>3 de 3 lotes</b> com o contorno do desenho. 3 para conferir (⚠)."));
    }

    // Follows one lot through a conflict, an explicit "(nenhum)", a table rebuild and a new
    // recognition. The steps depend on each other, since each one starts from the choice left by
    // the one before.
    void escolhaAMaoEConflito()
    {
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d);
        auto* t = filho<QTableView>(d.get(), "tabela");
        auto* gravar = filho<QPushButton>(d.get(), "gravar");
        auto* resumo = filho<QLabel>(d.get(), "resumo");
        QVERIFY(mostrar(d.get()));
        QString atual;
        const QStringList itens = itensDaLista(t, 1, &atual);
        // The "(nenhum)" entry plus the three contours: those already matched to other lots are
        // offered too, which is what makes a conflict possible.
        QCOMPARE(itens.size(), 4);
        QCOMPARE(itens.value(0), QStringLiteral("(nenhum)"));
        QCOMPARE(atual, QStringLiteral("nº 2 · 300,00 m²"));
        QCOMPARE(texto(t, 1, 3), atual);
        // Fechar a lista sem escolher não muda nada.
        QCOMPARE(texto(t, 1, 7), QStringLiteral("pelo número e a área"));
        // O lote 2 com o contorno do lote 1: conflito, o botão desliga.
        QVERIFY(escolher(t, 1, QStringLiteral("nº 1 · 300,00 m²")));
        QCOMPARE(texto(t, 1, 3), QStringLiteral("nº 1 · 300,00 m²"));
        QCOMPARE(texto(t, 1, 7), QStringLiteral("escolhido à mão"));
        QVERIFY(resumo->text().contains(
            "<br>⚠ <b>1 contorno(s) escolhido(s) para mais de um lote.</b>"));
        // Saving stays off while one contour belongs to two lots, and comes back as soon as the
        // conflict is gone.
        QVERIFY(!gravar->isEnabled());
        // "(nenhum)" à mão: células vazias, sem conflito.
        QVERIFY(escolher(t, 1, QStringLiteral("(nenhum)")));
        QCOMPARE(texto(t, 1, 3), QStringLiteral("(nenhum)"));
        QCOMPARE(texto(t, 1, 7), QStringLiteral("sem contorno (escolhido à mão)"));
        // Without a contour there is no drawn area and no front to show, so the cells are empty
        // and not a dash.
        QCOMPARE(texto(t, 1, 4), QString());
        QCOMPARE(texto(t, 1, 5), QString());
        QVERIFY(gravar->isEnabled());
        QVERIFY(resumo->text().startsWith(
            "<b>2 de 3 lotes</b> com o contorno do desenho. 1 sem contorno."));
        // Trocar os eixos refaz a tabela com a escolha: o lote 2 sobe, "não achado".
        filho<QComboBox>(d.get(), "camadaEixos")->setCurrentIndex(0);
        // Lots that need attention go to the top, so lot 2 moves from row 1 to row 0. Row numbers
        // taken before a rebuild no longer point to the same lot.
        QCOMPARE(coluna(t, 1), (QStringList{"2", "1", "3"}));
        QCOMPARE(texto(t, 0, 7), QStringLiteral("⚠ não achado no desenho"));
        // Outro reconhecimento (a camada dos números) desfaz as escolhas à mão.
        d->reconhecer();
        // The new recognition starts from the drawing again, so lot 2 is matched and the order
        // returns to 1, 2, 3.
        QCOMPARE(coluna(t, 1), (QStringList{"1", "2", "3"}));
        QCOMPARE(texto(t, 1, 7), QStringLiteral("pelo número e a área"));
    }

    // A lista aberta por um clique na célula e escolhida pelo teclado: o que se
    // escolhe é o que o desenho grava.
    void escolhaPelaListaEhGravada()
    {
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d);
        QVERIFY(mostrar(d.get()));
        auto* t = filho<QTableView>(d.get(), "tabela");
        QCOMPARE(coluna(t, 1), (QStringList{"1", "2", "3"}));
        // Frees contour nº 3 first. Otherwise giving it to lot 1 would be a conflict and the save
        // button would be off.
        QVERIFY(escolher(t, 2, QStringLiteral("(nenhum)")));
        const QModelIndex celula = t->model()->index(0, RevisaoDesenhoModelo::ContornoDesenho);
        // The click goes to the viewport because visualRect() uses its coordinates, not those of
        // the table with its headers.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(celula).center());
        QComboBox* e = nullptr;
        // The search is repeated on each attempt, as the editor may appear only after some events
        // have been processed.
        QTRY_VERIFY((e = t->findChild<QComboBox*>(QStringLiteral("escolhaContorno")))
            && e->view()->isVisible());
        QCOMPARE(e->currentText(), QStringLiteral("nº 1 · 300,00 m²"));
        const int alvo = e->findText(QStringLiteral("nº 3 · 300,00 m²"));
        QVERIFY(alvo > e->currentIndex());
        for (int i = e->currentIndex(); i < alvo; ++i)
            QTest::keyClick(e->view(), Qt::Key_Down);
        QTest::keyClick(e->view(), Qt::Key_Return);
        QTRY_VERIFY(!t->findChild<QComboBox*>(QStringLiteral("escolhaContorno")));
        QCOMPARE(texto(t, 0, 3), QStringLiteral("nº 3 · 300,00 m²"));
        QCOMPARE(texto(t, 0, 7), QStringLiteral("escolhido à mão"));
        QVERIFY(filho<QLabel>(d.get(), "resumo")
                    ->text()
                    .startsWith("<b>2 de 3 lotes</b> com o contorno do desenho. 1 sem contorno."));

        Respostas r;
        filho<QPushButton>(d.get(), "gravar")->click();
        QCOMPARE(r.pedidos.size(), 1);
        QVERIFY(r.pedidos[0].texto.startsWith(QStringLiteral("✅ 2 lote(s) com o contorno")));
        bool lido = false;
        const Loteamentos::Desenho gravado = Loteamentos::carregarDesenho(m_grupo, &lido);
        QVERIFY(lido);
        // Finds the database id by the lot's identification, since the stored contours are keyed
        // by that id and not by the lot number.
        const auto id = [](const char* lote) {
            return Apoio::valor(
                QStringLiteral("SELECT id FROM imoveis WHERE identificacao = 'Quadra A - Lote %1'")
                    .arg(QLatin1String(lote)))
                .toLongLong();
        };
        QCOMPARE(gravado.contornos.size(), 2);
        // Lot 3 was left on "(nenhum)", so it must have no entry at all, not an empty contour.
        QVERIFY(!gravado.contornos.contains(id("3")));
        // O lote 1 ficou com o contorno do lote 3, 12 m à direita do lote 2.
        QCOMPARE(gravado.contornos.value(id("1")).boundingRect().left(),
            gravado.contornos.value(id("2")).boundingRect().left() + 12);
    }

    // Cancelling leaves the database alone, and a failed save keeps the dialog usable, so the same
    // object can save once the cause is gone.
    void cancelarNaoGravaEGravarDeNovoDepoisDoErro()
    {
        auto d = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d);
        d->reject();
        QCOMPARE(contornosGravados(m_grupo), 0);

        // O banco recusa o contorno: aviso, o diálogo fica; com a tabela de volta, grava.
        const QString definicao = Apoio::texto(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'lote_contorno'");
        // SQLite keeps the CREATE TABLE text in sqlite_master. It must be read before the DROP,
        // which removes that row too.
        QVERIFY(!definicao.isEmpty());
        QVERIFY(Apoio::sql("DROP TABLE lote_contorno"));
        auto d2 = dialogo(ApoioImportacao::quadraEmUtm(3));
        QVERIFY(d2);
        Respostas r;
        // gravar() is called directly so that its result can be checked: false here, with one box
        // giving the reason.
        QVERIFY(!d2->gravar());
        QCOMPARE(r.pedidos.size(), 1);
        QVERIFY(r.pedidos[0].texto.startsWith("Não foi possível gravar o contorno: "));
        QVERIFY(Apoio::sql(definicao));
        // The same dialog, without a new recognition, saves its three contours once the table
        // exists again.
        QVERIFY(d2->gravar());
        QCOMPARE(contornosGravados(m_grupo), 3);
    }

    // Covers a lot whose contour exists only from an earlier import, and a lot with no registered
    // area, which can be matched only by its number.
    void contornoAnteriorEAreaNoCadastroZero()
    {
        // O lote 3 já tinha contorno e agora some do desenho; o 2 não tem área.
        Respostas r;
        Modais::escolherArquivo(arquivo(QStringLiteral("c.json"), contornos("A", "3")));
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QVERIFY(Apoio::sql("UPDATE imoveis SET area_terreno_m2 = 0 WHERE identificacao = 'Quadra A "
                           "- Lote 2'"));
        // This drawing has only two lots, so lot 3, which got a contour from the JSON file above,
        // is not found in it.
        auto d = dialogo(ApoioImportacao::quadraEmUtm(2));
        QVERIFY(d);
        auto* t = filho<QTableView>(d.get(), "tabela");
        // The row is looked up by lot number because lots that need attention move to the top, and
        // the check below expects it in the first two rows.
        const int l3 = int(coluna(t, 1).indexOf(QStringLiteral("3")));
        QVERIFY(l3 >= 0 && l3 < 2);
        QCOMPARE(texto(t, l3, 7),
            QStringLiteral("⚠ não achado no desenho: fica o contorno da importação anterior"));
        QVERIFY(mostrar(d.get()));
        QCOMPARE(itensDaLista(t, l3).value(0), QStringLiteral("(nenhum: fica o de antes)"));
        QCOMPARE(texto(t, l3, 3), QStringLiteral("(nenhum: fica o de antes)"));
        // Any other row will do, and this picks one: row 1 when lot 3 is in row 0, otherwise row
        // 0. A lot with no earlier contour has nothing to keep, so its entry is plain "(nenhum)".
        QCOMPARE(itensDaLista(t, l3 == 0 ? 1 : 0).value(0), QStringLiteral("(nenhum)"));
        const int l2 = int(coluna(t, 1).indexOf(QStringLiteral("2")));
        // A registered area of 0 means unknown and is shown as a dash, not as 0,00 m².
        QCOMPARE(texto(t, l2, 2), QStringLiteral("—"));
        // The contour with the lot's own number comes right after the empty choice, so the list
        // does not simply start at nº 1.
        QCOMPARE(itensDaLista(t, l2).value(1), QStringLiteral("nº 2 · 300,00 m²"));
    }

    // With no drawing and every lot sold there is nothing to remove, so the action returns false
    // without asking.
    void limparSemNada()
    {
        QVERIFY(Apoio::sql("UPDATE lote_dados SET situacao = 'vendido'"));
        Respostas r;
        QVERIFY(!LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        QVERIFY(r.pedidos.isEmpty());
    }

    // Without a drawing the question is about the lots alone. Lot 3 is sold, so 2 can go and 1
    // always stays.
    void limparSemDesenhoApagaOsLotes()
    {
        QVERIFY(Apoio::sql("UPDATE lote_dados SET situacao = 'vendido' WHERE id_imovel = (SELECT "
                           "id FROM imoveis WHERE identificacao = 'Quadra A - Lote 3')"));
        Respostas r;
        // 1 answers no, which is also the default button of this question, because the deletion
        // cannot be undone.
        r.fila = {1};
        QVERIFY(!LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos[0].texto,
            QStringLiteral("Este loteamento não tem desenho importado.\n\nApagar os 2 lote(s) sem "
                           "venda, para importar a planilha de novo? Isso não tem volta.\n\nFicam "
                           "sempre os 1 lote(s) com venda, reserva, interessado ou outro registro "
                           "ligado."));
        QCOMPARE(r.pedidos[0].padrao, 1);
        // No tick box here: it belongs to the question about a drawing, where deleting the lots is
        // an extra.
        QVERIFY(r.pedidos[0].marcar.isEmpty());
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), 3);
        // 0 confirms the question and the next 0 closes the report. Entry 0 of the boxes is the
        // refused question and entry 1 the confirmed one, so the report is entry 2.
        r.fila = {0, 0};
        QVERIFY(LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos[2].texto,
            QStringLiteral("✅ 2 lote(s) apagado(s). Agora dá para importar a planilha de novo "
                           "(\"Importar lotes...\")."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), 1);
    }

    // The box text is the same in both rows; only the tick decides whether the lots go together
    // with the drawing.
    void limparComDesenho_data()
    {
        QTest::addColumn<bool>("marcada");
        QTest::newRow("só o desenho") << false;
        QTest::newRow("e os lotes") << true;
    }

    void limparComDesenho()
    {
        QFETCH(bool, marcada);
        Respostas r;
        Modais::escolherArquivo(arquivo(QStringLiteral("c.json"), contornos("A", "1")));
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        // Gives every lot a mark on the plan, to prove below that removing the drawing keeps the
        // marks.
        QVERIFY(Apoio::sql("UPDATE lote_dados SET mapa_x = 0.5, mapa_y = 0.5"));
        // The queued answers only choose a button, so this responder takes over to set the tick
        // box as well. It records the box itself, and the import result stays as entry 0.
        Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
            r.pedidos << p;
            // The pointer is set only for boxes that have a tick box; writing through it is how
            // the choice gets back to the action.
            if (p.marcada)
                *p.marcada = marcada;
            return 0;
        });
        QVERIFY(LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos.size(), 3);
        const Caixas::Pedido& q = r.pedidos[1];
        QCOMPARE(q.icone, QMessageBox::Question);
        QCOMPARE(q.texto,
            QStringLiteral(
                "Apagar o desenho importado deste loteamento (1 contorno(s) de lote e as "
                "linhas de fundo)?\n\nA planta (imagem), as marcas na planta e a "
                "localização dos lotes continuam. Depois, é só importar o desenho de "
                "novo."));
        QCOMPARE(q.marcar,
            QStringLiteral("Apagar também os 3 lote(s) sem venda, para importar a planilha de novo "
                           "(não tem volta)"));
        // No lot has a sale, so there is no note about lots that stay.
        QVERIFY(q.informativo.isEmpty());
        QString relato = QStringLiteral("✅ Desenho apagado (1 contorno(s)). A planta volta a "
                                        "mostrar os marcadores.");
        if (marcada)
            relato += QStringLiteral("\n\n✅ 3 lote(s) apagado(s). Agora dá para importar a "
                                     "planilha de novo (\"Importar lotes...\").");
        QCOMPARE(r.pedidos[2].texto, relato);
        QCOMPARE(contornosGravados(m_grupo), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM loteamento_desenho").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), marcada ? 0 : 3);
        // The marks survive with the drawing gone, and disappear only when the lots that carry
        // them are deleted.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lote_dados WHERE mapa_x = 0.5").toInt(),
            marcada ? 0 : 3);
    }

    // With lots 1 and 3 sold, the question offers to delete 1 lot and notes that 2 stay. Answering
    // no must leave the contour stored.
    void limparComDesenhoNaoERespondidoNao()
    {
        Respostas r;
        Modais::escolherArquivo(arquivo(QStringLiteral("c.json"), contornos("A", "1")));
        QVERIFY(LoteamentosAcoes::importarDesenho(nullptr, m_grupo));
        QVERIFY(Apoio::sql("UPDATE lote_dados SET situacao = 'vendido' WHERE id_imovel <> (SELECT "
                           "id FROM imoveis WHERE identificacao = 'Quadra A - Lote 2')"));
        // Queued after the import on purpose: the import shows a result box of its own, which
        // would have used up this answer.
        r.fila = {1};
        QVERIFY(!LoteamentosAcoes::limparDesenho(nullptr, m_grupo));
        QCOMPARE(r.pedidos[1].informativo,
            QStringLiteral("Ficam sempre os 2 lote(s) com venda, reserva, interessado ou outro "
                           "registro ligado."));
        QVERIFY(r.pedidos[1].marcar.startsWith("Apagar também os 1 lote(s)"));
        QCOMPARE(contornosGravados(m_grupo), 1);
    }
};

// Creates the application object that the dialogs and tables need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstLoteamentosImportacao)
#include "tst_loteamentos_importacao.moc"
