// As fichas de verdade, como a janela as pinta em cada um dos 15 temas numa
// tela de notebook: cada rótulo, caixa de marcar apagada e dica de cada aba lê
// a 4,5:1 sobre o que está pintado embaixo dele (a página da aba, o painel).
#include "Apoio.h"
#include "ApoioShell.h"
#include "Caixas.h"
#include "Contraste.h"
#include "Escritorio.h"
#include "MainWindow.h"
#include "Modais.h"
#include "Partida.h"
#include "TelaDoNotebook.h"
#include "Temas.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

class TesteContrasteDasFichas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> banco;

    // As abas de primeiro nível dentro de `raiz` (as de dentro de uma aba são
    // percorridas quando ela está à frente).
    static QList<QTabWidget*> abasDe(QWidget* raiz)
    {
        QList<QTabWidget*> r;
        for (QTabWidget* t : raiz->findChildren<QTabWidget*>()) {
            if (!t->isVisible())
                continue;
            bool dentroDeOutra = false;
            for (QWidget* p = t->parentWidget(); p && p != raiz; p = p->parentWidget())
                if (qobject_cast<QTabWidget*>(p))
                    dentroDeOutra = true;
            if (!dentroDeOutra)
                r << t;
        }
        return r;
    }

    // Com VINDARA_FOTOS (uma pasta), guarda a imagem medida para revisar a olho.
    static void fotografar(QWidget* w, const QString& nome)
    {
        const QString pasta = qEnvironmentVariable("VINDARA_FOTOS");
        if (!pasta.isEmpty())
            w->window()->grab().save(pasta + QLatin1Char('/')
                + QString(nome).replace(QLatin1Char('/'), QLatin1Char('-'))
                + QStringLiteral(".png"));
    }

    // Mede o que está à vista e, em cada área de rolagem, o que aparece rolando.
    static void medirRolando(
        QWidget* raiz, const QString& onde, QSet<const QWidget*>* vistos, QStringList* problemas)
    {
        QVERIFY(Apoio::esvaziarFila());
        fotografar(raiz, onde);
        for (const QString& p : Contraste::abaixoDoMinimo(raiz, vistos))
            *problemas << onde + QStringLiteral(": ") + p;
        for (QScrollArea* area : raiz->findChildren<QScrollArea*>()) {
            QScrollBar* barra = area->verticalScrollBar();
            if (!area->isVisible() || barra->maximum() == 0)
                continue;
            for (int v = barra->pageStep(); v < barra->maximum() + barra->pageStep();
                 v += barra->pageStep()) {
                barra->setValue(std::min(v, barra->maximum()));
                QVERIFY(Apoio::esvaziarFila());
                for (const QString& p : Contraste::abaixoDoMinimo(area->viewport(), vistos))
                    *problemas << onde + QStringLiteral(": ") + p;
            }
            barra->setValue(0);
        }
    }

    // Cada aba de `raiz`, uma por vez à frente, com as de dentro dela.
    static void percorrer(QWidget* raiz, const QString& onde, QSet<const QWidget*>* vistos,
        QStringList* problemas, QStringList* abasVistas)
    {
        medirRolando(raiz, onde, vistos, problemas);
        for (QTabWidget* t : abasDe(raiz)) {
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i))
                    continue;
                t->setCurrentIndex(i);
                const QString aqui = onde + QStringLiteral(" › ") + t->tabText(i);
                *abasVistas << t->tabText(i);
                percorrer(t->widget(i), aqui, vistos, problemas, abasVistas);
            }
            t->setCurrentIndex(0);
        }
    }

    // A primeira linha da lista da tela escolhida: a ficha mostra um registro, travada.
    static bool escolherPrimeira(QWidget* tela)
    {
        for (QTableView* t : tela->findChildren<QTableView*>()) {
            if (!t->isVisible() || !t->model() || t->model()->rowCount() == 0)
                continue;
            t->setFocus();
            t->setCurrentIndex(t->model()->index(0, 0));
            t->selectRow(0);
            return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        Partida::registrarExtensoes();
    }

    void init()
    {
        // Fechar a ficha medida não pergunta nada a ninguém: a caixa responde sozinha.
        Caixas::definirRespondedor([](const Caixas::Pedido& p) { return p.escape; });
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
        Apoio::Escritorio::Pequeno esc;
        QString erro;
        QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_interessados (id, nome, celular) "
                                          "VALUES (1, 'João Prado', '41999998888')")));
        ApoioShell::entrarComo({}, true, true);
    }

    void cleanup()
    {
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
        Usuarios::sair();
        banco.reset();
    }

    void fichasLegiveis_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("tela");
        QTest::addColumn<QString>("abaQueTemDeHaver");
        const QList<std::pair<QString, QString>> telas = {
            {QStringLiteral("Pessoas"), QStringLiteral("Crédito")},
            {QStringLiteral("Contratos"), QString()}, {QStringLiteral("Interessados"), QString()},
            {QStringLiteral("Financeiro"), QStringLiteral("Fluxo de caixa")}};
        for (const QString& tema : Temas::ids())
            for (const auto& [tela, aba] : telas)
                QTest::newRow(qPrintable(tema + QLatin1Char(' ') + tela)) << tema << tela << aba;
    }

    void fichasLegiveis()
    {
        QFETCH(QString, tema);
        QFETCH(QString, tela);
        QFETCH(QString, abaQueTemDeHaver);
        MainWindow w;
        w.abrirNaTela();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.isMaximized());
        w.aplicarTema(tema);
        w.irPara(tela);
        QWidget* mostrada = w.telaMostrada();
        QVERIFY(mostrada);
        QTRY_VERIFY(mostrada->isVisible());
        QSet<const QWidget*> vistos;
        QStringList problemas, abas;
        if (tela == QLatin1String("Financeiro")) {
            percorrer(mostrada, tela, &vistos, &problemas, &abas);
        } else {
            // A ficha abre num diálogo por cima da janela, travada: os campos e as
            // caixas de marcar apagados, como a pessoa vê ao exibir um registro.
            bool medida = false;
            Modais::quando(
                [] {
                    QWidget* m = QApplication::activeModalWidget();
                    return m && m->isVisible() && !m->findChildren<QTabWidget*>().isEmpty()
                        ? m
                        : nullptr;
                },
                [&](QWidget* ficha) {
                    percorrer(ficha, tela, &vistos, &problemas, &abas);
                    medida = true;
                    ficha->close();
                });
            QVERIFY(escolherPrimeira(mostrada));
            QPushButton* exibir = Modais::botao(mostrada, QStringLiteral("Exibir"));
            QVERIFY(exibir);
            QTRY_VERIFY(exibir->isEnabled());
            QTest::mouseClick(exibir, Qt::LeftButton);
            QTRY_VERIFY(medida);
        }
        QVERIFY2(abaQueTemDeHaver.isEmpty() || abas.contains(abaQueTemDeHaver),
            qPrintable(abas.join(QLatin1Char('|'))));
        // Medido de fato: rótulos e caixas em número, não uma tela vazia.
        QVERIFY2(vistos.size() >= 8, qPrintable(QString::number(vistos.size())));
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv)
{
    return TelaDoNotebook::rodar<TesteContrasteDasFichas>(argc, argv, TELA_1366);
}

#include "tst_shell_contraste.moc"
