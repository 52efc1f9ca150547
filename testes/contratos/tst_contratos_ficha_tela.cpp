// A ficha do contrato no diálogo, na tela do notebook do escritório (1366 ×
// 768): trocar de aba não muda o tamanho da janela.
#include "Apoio.h"
#include "ApoioContratos.h"
#include "ContratosListaView.h"
#include "DocumentosEmissao.h"
#include "Modais.h"
#include "Usuarios.h"
#include "Vistorias.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using Apoio::Escritorio::Pequeno;

namespace {

// Deixa rodar o que a troca de aba pôs na fila (os ajustes do diálogo vão por ela).
void assentar()
{
    // Handling one event may post another, as when a layout change asks for a further resize, so a
    // single pass may leave work behind. Five passes cover short chains and still end.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TesteFichaTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> banco;
    Pequeno esc;

private slots:
    void initTestCase()
    {
        DocumentosVindara::registrarNosContratos();
        Vistorias::registrarNosContratos();
    }
    void init()
    {
        Usuarios::sair();
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
        QString erro;
        QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    }
    void cleanup()
    {
        // This comes before the database is destroyed, so whatever it still closes finds the
        // database in place.
        Modais::cancelarTodos();
        banco.reset();
    }

    void abasNaoMudamOTamanho_data()
    {
        QTest::addColumn<bool>("novo");
        QTest::newRow("contrato gravado") << false;
        QTest::newRow("contrato novo") << true;
    }

    void abasNaoMudamOTamanho()
    {
        QFETCH(bool, novo);
        ContratosListaView lista(nullptr);
        QList<QSize> tamanhos;
        QStringList abas;
        bool viu = false;
        // The handler has to be in place before abrirContrato: the checks right after that call
        // read what the handler gathered while the dialog was open.
        Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* d = qobject_cast<QDialog*>(w);
                auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr;
                if (tabs) {
                    assentar();
                    const QRect tela = d->screen()->availableGeometry();
                    // viu stays false if no dialog with tabs shows up or if its frame, title bar
                    // included, is taller than the available screen.
                    viu = d->frameGeometry().height() <= tela.height();
                    // The second round goes back to tabs already shown, so a size that changes
                    // only on return is caught too.
                    for (int volta = 0; volta < 2; ++volta) {
                        for (int i = 0; i < tabs->count(); ++i) {
                            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                                tabs->tabBar()->tabRect(i).center());
                            assentar();
                            tamanhos << d->size();
                            abas << tabs->tabText(tabs->currentIndex());
                        }
                    }
                }
                // Closes whatever was opened, even without tabs, so that the test can go on to its
                // checks.
                w->close();
            },
            nullptr, 5000, &QDialog::staticMetaObject);
        lista.abrirContrato(novo ? 0 : esc.contratos[0], false);
        QVERIFY(viu);
        // Two rounds over three tabs give six entries; a new tab in the dialog changes this
        // number.
        QCOMPARE(abas.size(), 6);
        for (const QSize& t : tamanhos)
            QVERIFY2(t == tamanhos.first(),
                qPrintable(QStringLiteral("%1x%2 depois de %3x%4")
                               .arg(t.width())
                               .arg(t.height())
                               .arg(tamanhos.first().width())
                               .arg(tamanhos.first().height())));
    }
};

int main(int argc, char** argv)
{
    // A tela do notebook do escritório, no lugar dos 800 × 600 do offscreen.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TELA_1366);
    // Qt picks the platform plugin while building the application, so the variable must already be
    // set here.
    QApplication app(argc, argv);
    TesteFichaTela t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_contratos_ficha_tela.moc"
