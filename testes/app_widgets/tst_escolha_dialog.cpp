// A janela de escolha: Enter escolhe a linha marcada, e só com uma marcada.
#include "Apoio.h"
#include "EscolhaDialog.h"
#include "Modais.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// "busca" and "tabela" are the object names the tests pass to findChild later on, so a rename has
// to be made in both places.
const EscolhaDialog::Config kConfig{QStringLiteral("Escolher a pessoa"), QSize(500, 400),
    QStringLiteral("Escolha na lista."), QStringLiteral("busca"), QStringLiteral("tabela"),
    {QStringLiteral("Nome")}};

// Ignores the search text and shows the same two rows. The id goes into Qt::UserRole of column 0,
// and it is this id, not the row number, that escolher is expected to return.
void preencher(QTableWidget* tabela, const QString&, QPushButton*)
{
    tabela->setRowCount(2);
    const QList<QPair<qint64, QString>> linhas = {{41, "Ana"}, {42, "Bia"}};
    for (int i = 0; i < linhas.size(); ++i) {
        auto* item = new QTableWidgetItem(linhas.at(i).second);
        item->setData(Qt::UserRole, linhas.at(i).first);
        tabela->setItem(i, 0, item);
    }
}

// Filtra pelo começo do nome, como as buscas de pessoas e imóveis.
void filtrar(QTableWidget* tabela, const QString& busca, QPushButton*)
{
    const QList<QPair<qint64, QString>> todas = {{41, "Ana"}, {42, "Bia"}, {43, "Bruno"}};
    // Going back to zero rows lets each search rebuild the list; without it a new search would
    // append to the previous one. With "b" the loop leaves 42 and 43.
    tabela->setRowCount(0);
    for (const auto& [id, nome] : todas) {
        if (!nome.startsWith(busca, Qt::CaseInsensitive))
            continue;
        const int i = tabela->rowCount();
        tabela->insertRow(i);
        auto* item = new QTableWidgetItem(nome);
        item->setData(Qt::UserRole, id);
        tabela->setItem(i, 0, item);
    }
}

} // namespace

class TesteEscolhaDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Modais::cancelarTodos(); }

    void enterEscolheAMarcada()
    {
        bool ficouAberta = false;
        // Registered before escolher is called, because escolher returns the chosen id and the
        // lambda has to drive the window while that call is still running.
        Modais::quandoAbrir([&](QWidget* janela) {
            auto* busca = janela->findChild<QLineEdit*>(QStringLiteral("busca"));
            auto* tabela = janela->findChild<QTableWidget*>(QStringLiteral("tabela"));
            // A failed QVERIFY in here returns from the lambda, not from the test, though Qt Test
            // still records the failure.
            QVERIFY(busca && tabela);
            // Sem linha marcada, Enter não escolhe nem fecha.
            QTest::keyClick(busca, Qt::Key_Return);
            ficouAberta = janela->isVisible();
            tabela->selectRow(1);
            QTest::keyClick(busca, Qt::Key_Return);
        });
        QCOMPARE(EscolhaDialog::escolher(nullptr, kConfig, preencher), qint64(42));
        QVERIFY(ficouAberta);
    }

    // A single match ("an") is chosen without any arrow. With "b" two rows match: the first Down
    // lands on 42, the second on 43.
    void tecladoEscolhe_data()
    {
        QTest::addColumn<QString>("busca");
        QTest::addColumn<int>("descidas");
        QTest::addColumn<qint64>("escolhido");
        QTest::newRow("nome único e Enter") << "an" << 0 << qint64(41);
        QTest::newRow("seta e Enter") << "b" << 1 << qint64(42);
        QTest::newRow("duas setas e Enter") << "b" << 2 << qint64(43);
        QTest::newRow("sem busca, seta e Enter") << "" << 1 << qint64(41);
    }

    void tecladoEscolhe()
    {
        QFETCH(QString, busca);
        QFETCH(int, descidas);
        QFETCH(qint64, escolhido);
        Modais::quandoAbrir([&](QWidget* janela) {
            auto* campo = janela->findChild<QLineEdit*>(QStringLiteral("busca"));
            QVERIFY(campo);
            // As setas vão para quem tem o foco: espera a janela ativa e o foco nela.
            QApplication::setActiveWindow(janela);
            QVERIFY(QTest::qWaitForWindowActive(janela));
            QTRY_VERIFY(
                QApplication::focusWidget() && janela->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClicks(campo, busca);
            // The focus widget is looked up again for each key, so the keys follow the focus if an
            // arrow moves it.
            for (int i = 0; i < descidas; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(EscolhaDialog::escolher(nullptr, kConfig, filtrar), escolhido);
    }
};

QTEST_MAIN(TesteEscolhaDialog)
#include "tst_escolha_dialog.moc"
