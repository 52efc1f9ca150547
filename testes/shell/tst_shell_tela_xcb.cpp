// A janela numa tela X (Xvfb de 1366 × 768), com o estilo, a fonte e os filtros
// que o programa põe ao começar: sem gerenciador de janelas ela abre do tamanho
// que o programa dá (1200 × 760), e maximizada ela ocupa a tela toda. Cobranças,
// Lançamentos do mês e Chamados, com os dados das primeiras semanas de um
// escritório, não rolam de lado nem cortam uma coluna de valor ou de situação.
#include "Apoio.h"
#include "ApoioShell.h"
#include "AvisoDeDados.h"
#include "Caber.h"
#include "JanelaNaTela.h"
#include "Modais.h"
#include "PartidaTela.h"
#include "TelaVirtual.h"

#include <QApplication>
#include <QScreen>
#include <QTranslator>
#include <QtTest>

namespace {

bool g_naTela = false;
QString g_erroTela;

} // namespace

class TesteTelaXcb : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> banco;

    static QRect tela() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        if (!Apoio::exigir(g_naTela, g_erroTela))
            return;
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    }

    // Um escritório nas primeiras semanas: nomes e endereços compridos, o mês
    // gerado com os aluguéis vencendo no mês seguinte (um já pago), um aluguel
    // do mês que venceu no mês passado, as cobranças antigas em atraso e um
    // chamado aberto em cada imóvel.
    void init()
    {
        Apoio::Escritorio::Pequeno esc;
        QString erro;
        QVERIFY2(JanelaNaTela::novoEscritorio(&banco, &esc, &erro), qPrintable(erro));
        const QDate hoje = QDate::currentDate();
        const QDate inicioDoMes(hoje.year(), hoje.month(), 1);
        const QString competencia = hoje.toString(QStringLiteral("yyyy-MM"));
        Apoio::Escritorio::Gravador g;
        for (int i = 0; i < 3; ++i)
            g.lancamento(esc.contratos.at(i), esc.pessoas.at(2 + i), esc.imoveis.at(i), competencia,
                12345678 + i * 111111, inicioDoMes.addMonths(1).addDays(9), i == 0);
        g.lancamento(esc.contratos.at(1), esc.pessoas.at(3), esc.imoveis.at(2), competencia,
            9876543, inicioDoMes.addDays(-5));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        QVERIFY2(Apoio::Escritorio::alongarNomes(&erro), qPrintable(erro));
        QVERIFY(Apoio::sql(
            QStringLiteral("INSERT INTO chamados (id_imovel, aberto_em, descricao, situacao) "
                           "SELECT id, ?, 'Vazamento no banheiro', 'aberto' FROM imoveis"),
            {hoje.toString(Qt::ISODate)}));
    }

    void cleanup()
    {
        Modais::cancelarTodos();
        Usuarios::sair();
        banco.reset();
    }

    void telaCabe_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("maximizada");
        QTest::addColumn<int>("pontos");
        for (const QString& nome : {QStringLiteral("Cobranças"),
                 QStringLiteral("Lançamentos do mês"), QStringLiteral("Chamados")}) {
            QTest::addRow("%s, como abre", qPrintable(nome)) << nome << false << 0;
            QTest::addRow("%s, maximizada, 12 pt", qPrintable(nome)) << nome << true << 12;
        }
    }

    void telaCabe()
    {
        QFETCH(QString, nome);
        QFETCH(bool, maximizada);
        QFETCH(int, pontos);
        ApoioShell::entrarComo({}, true, true);
        MainWindow w;
        QVERIFY(JanelaNaTela::abrir(&w, false));
        // Sem gerenciador de janelas ninguém maximiza: é o que ele faria.
        if (maximizada) {
            w.setGeometry(tela());
            QTRY_COMPARE(w.width(), tela().width());
        }
        const JanelaNaTela::LetraMaior letra(pontos);
        // O menu com as Configurações e as partes abertas, rolando.
        QString erro;
        QVERIFY2(JanelaNaTela::abrirConfiguracoesEPartes(&w, &erro), qPrintable(erro));
        QVERIFY(JanelaNaTela::menuRolando(&w));
        if (nome == QLatin1String("Chamados")) {
            // A lista se mede (e lembra as larguras) antes de haver uma visita agendada.
            w.irPara(nome);
            QVERIFY(Apoio::esvaziarFila());
            QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET situacao = 'agendado', "
                                              "agendado_para = ? WHERE id_imovel % 2 = 1"),
                {QDate::currentDate().addDays(2).toString(Qt::ISODate)}));
            w.irPara(QStringLiteral("Início"));
            QVERIFY(Apoio::esvaziarFila());
        }
        w.irPara(nome);
        QVERIFY(Apoio::esvaziarFila());
        QWidget* mostrada = w.telaMostrada();
        QVERIFY(mostrada);
        QTRY_VERIFY(mostrada->isVisible());
        mostrada->setObjectName(nome);
        Caber::fotografar(&w, QString::fromUtf8(QTest::currentDataTag()));
        const int oferece = Caber::larguraOferecida(mostrada);
        QVERIFY(oferece > 0);
        QStringList problemas = Caber::rolamDeLado(&w) + Caber::foraDaTela()
            + Caber::colunasCortadas(mostrada, &Caber::colunaDeValorOuSituacao)
            + Caber::cortadasComSobra(mostrada);
        const int pede = mostrada->minimumSizeHint().width();
        if (pede > oferece)
            problemas << QStringLiteral("a tela pede %1 px, a área tem %2").arg(pede).arg(oferece);
        QVERIFY2(problemas.isEmpty(),
            qPrintable(QStringLiteral("janela de %1 px, fonte de %2 px:\n")
                           .arg(w.width())
                           .arg(QFontInfo(QApplication::font()).pixelSize())
                + problemas.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv)
{
    g_naTela = TelaVirtual::subir(1366, 768, &g_erroTela);
    QApplication app(argc, argv);
    QTranslator tradutor;
    PartidaTela::prepararAplicacao(app, tradutor);
    TesteTelaXcb t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell_tela_xcb.moc"
