/*
 * Opens CondominioView for users with different permission levels and checks which tabs, titles
 * and lists they get. Each case sets the current user, builds the view and then moves the shared
 * condominium list, reading the effect in the quota and expense tabs. init() fills a new database
 * with two active condominiums and some entries that must stay out of the list, and cleanup() logs
 * the user out and drops the database.
 */
#include "ApoioCondominio.h"
#include "CondominioView.h"
#include "CotasView.h"
#include "DespesasView.h"
#include "Usuarios.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

// A tela "Condomínio": as abas pelos níveis e a lista que manda nas duas.
namespace {

// Builds a user from the two levels. In the cases below 0 hides the tab, 1 shows quotas without
// editing, and 2 or more allows editing them.
Usuarios::Usuario usuario(int cotas, int despesas)
{
    return ApoioCondominio::usuario(
        {{QStringLiteral("cotas"), cotas}, {QStringLiteral("despesas"), despesas}});
}

// Returns the tab titles in screen order. The QTabWidget named "abas" must exist even when the
// user may see no tab, since the pointer is used without a test.
QStringList abas(const CondominioView& v)
{
    QStringList l;
    auto* t = v.findChild<QTabWidget*>("abas");
    for (int i = 0; i < t->count(); ++i)
        l << t->tabText(i);
    return l;
}

} // namespace

class TstCondominioTela : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(
            Apoio::sql("INSERT INTO grupos (id, tipo, nome) VALUES (1, 'condominio', 'Bosque'), "
                       "(2, 'condominio', 'Aurora'), (3, 'condominio', 'Velho'), "
                       "(4, 'predio', 'Torre')"));
        // Velho is switched off and Torre is of another type, so the list must hold just Bosque
        // and Aurora.
        QVERIFY(Apoio::sql("UPDATE grupos SET ativo = 0 WHERE id = 3"));
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao) VALUES "
                           "(10, 1, 'B1'), (11, 1, 'B2'), (20, 2, 'A1')"));
        // The expense uses the current month so that it appears without the test choosing a month.
        QVERIFY(Apoio::sql("INSERT INTO condominio_despesas (id_grupo, competencia, categoria, "
                           "valor) VALUES (2, ?, 'Água', '1.00')",
            {QDate::currentDate().toString(QStringLiteral("yyyy-MM"))}));
    }
    void cleanup()
    {
        // Logs out so that the next case does not inherit this user; semCondominio() sets none of
        // its own.
        Usuarios::sair();
        m_banco.reset();
    }

    void abasPorNivel_data()
    {
        QTest::addColumn<int>("cotas");
        QTest::addColumn<int>("despesas");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("as duas") << 2 << 1 << QStringList{"Cotas", "Despesas"};
        QTest::newRow("só cotas") << 1 << 0 << QStringList{"Cotas"};
        QTest::newRow("só despesas") << 0 << 3 << QStringList{"Despesas"};
        QTest::newRow("nenhuma") << 0 << 0 << QStringList{};
    }
    void abasPorNivel()
    {
        QFETCH(int, cotas);
        QFETCH(int, despesas);
        QFETCH(QStringList, esperadas);
        // The user is set before the view is built, because the tabs are expected to be right as
        // soon as it is shown.
        Usuarios::definirAtual(usuario(cotas, despesas));
        CondominioView v(nullptr);
        v.show();
        QCOMPARE(abas(v), esperadas);
        QCOMPARE(v.cotas() != nullptr, cotas > 0);
        QCOMPARE(v.despesas() != nullptr, despesas > 0);
        QVERIFY(v.podeSair());
        // Só o título e a lista desta tela aparecem.
        int titulos = 0, listas = 0;
        // The tab views may carry a title or list with the same object name, so the visible ones
        // are counted instead of the existing ones.
        for (QLabel* l : v.findChildren<QLabel*>("tituloTela"))
            titulos += l->isVisible();
        for (QComboBox* c : v.findChildren<QComboBox*>("condominio"))
            listas += c->isVisible();
        QCOMPARE(titulos, 1);
        QCOMPARE(listas, 1);
        int rotulos = 0;
        for (QLabel* l : v.findChildren<QLabel*>())
            rotulos += l->isVisible() && l->text() == QStringLiteral("Condomínio:");
        QCOMPARE(rotulos, 1);
        // A lista manda nas abas que existem.
        auto* lista = v.findChildren<QComboBox*>("condominio").first();
        QCOMPARE(lista->count(), 2);
        // Aurora comes first by name although its id is 2 and Bosque's is 1.
        QCOMPARE(lista->currentData().toLongLong(), qint64(2)); // Aurora
        // Moves the list to Bosque; the checks below then require each existing tab to have
        // followed.
        lista->setCurrentIndex(lista->findData(1));
        if (v.cotas()) {
            QCOMPARE(v.cotas()->idGrupo(), qint64(1));
            QCOMPARE(v.cotas()->findChild<QTableWidget*>("unidades")->rowCount(), 2);
            // Nível 1: sem "Calcular as cotas..." e sem editar.
            QCOMPARE(ApoioCondominio::botao(v.cotas(), QStringLiteral("Calcular as cotas..."))
                         ->isVisible(),
                cotas > 1);
            auto* t = v.cotas()->findChild<QTableWidget*>("unidades");
            // Column 3 of a unit row can be edited from level 2 on, the same limit as the button
            // above.
            QCOMPARE(bool(t->item(0, 3)->flags() & Qt::ItemIsEditable), cotas > 1);
        }
        if (v.despesas()) {
            QCOMPARE(v.despesas()->idGrupo(), qint64(1));
            // Bosque has no expenses, so 0 rows are expected; going back to Aurora brings the one
            // that init() inserted.
            QCOMPARE(v.despesas()->findChild<QTableWidget*>("despesas")->rowCount(), 0);
            lista->setCurrentIndex(lista->findData(2));
            QCOMPARE(v.despesas()->findChild<QTableWidget*>("despesas")->rowCount(), 1);
        }
    }

    // Separates an empty list from a list that could not be read. Renaming the column makes the
    // query fail while the rows are still there.
    void semCondominio_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("dito");
        QTest::newRow("nenhum ativo") << "UPDATE grupos SET ativo = 0"
                                      << "Nenhum condomínio cadastrado.";
        // A lista que não foi lida não passa por nenhum condomínio cadastrado.
        QTest::newRow("lista não lida") << "ALTER TABLE grupos RENAME COLUMN nome TO nome_fora"
                                        << "Não foi possível ler os condomínios.";
    }

    // With no condominium to show, both tabs must still exist, hold group 0 and give the reason in
    // their text.
    void semCondominio()
    {
        QFETCH(QString, preparo);
        QFETCH(QString, dito);
        QVERIFY(Apoio::sql(preparo));
        // Built after the preparation, so the view meets the changed database on its first read.
        CondominioView v(nullptr);
        QCOMPARE(v.cotas()->idGrupo(), qint64(0));
        const QString info = v.cotas()->findChild<QLabel*>("info")->text();
        QVERIFY2(info.startsWith(dito), qPrintable(info));
        const QString resumo = v.despesas()->findChild<QLabel*>("resumo")->text();
        QVERIFY2(resumo.startsWith(dito), qPrintable(resumo));
    }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

// Widgets need a QApplication, and the locale is set before any view is built.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TstCondominioTela t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_condominio_tela.moc"
