// A janela de escolha: Enter escolhe a linha marcada, e só com uma marcada.
#include "Apoio.h"
#include "EscolhaDialog.h"
#include "Modais.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

const EscolhaDialog::Config kConfig{QStringLiteral("Escolher a pessoa"), QSize(500, 400),
    QStringLiteral("Escolha na lista."), QStringLiteral("busca"), QStringLiteral("tabela"),
    {QStringLiteral("Nome")}};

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

} // namespace

class TesteEscolhaDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Modais::cancelarTodos(); }

    void enterEscolheAMarcada()
    {
        bool ficouAberta = false;
        Modais::quandoAbrir([&](QWidget* janela) {
            auto* busca = janela->findChild<QLineEdit*>(QStringLiteral("busca"));
            auto* tabela = janela->findChild<QTableWidget*>(QStringLiteral("tabela"));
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
};

QTEST_MAIN(TesteEscolhaDialog)
#include "tst_escolha_dialog.moc"
