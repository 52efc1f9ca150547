// A ficha da venda no seu diálogo, na tela do notebook do escritório (1366 ×
// 768), no tema padrão e no escuro: a janela cabe e os botões de baixo
// (Alterar, Salvar, Fechar) aparecem inteiros.
#include "Apoio.h"
#include "Caber.h"
#include "FichaDialog.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VendaFicha.h"
#include "Vendas.h"

#include <QApplication>
#include <QStyle>
#include <QtTest>

class TesteVendasTela1366 : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void initTestCase() { Vendas::registrarExtensoes(); }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::definirAtual(Usuarios::Usuario());
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (7, 'Casa 7', 'casa')"));
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (5, 'Bruna Lima', "
                           "'111.444.777-35')"));
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, id_comprador, valor, etapa, "
                           "proposta_em) VALUES (101, 7, 5, '350000.00', 'proposta', "
                           "'2026-01-10')"));
    }

    void cleanup()
    {
        QApplication::setPalette(QApplication::style()->standardPalette());
        m_banco.reset();
    }

    void botoesInteiros_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<bool>("nova");
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")}) {
            QTest::newRow(qPrintable(tema + QStringLiteral(", gravada"))) << tema << false;
            QTest::newRow(qPrintable(tema + QStringLiteral(", nova"))) << tema << true;
        }
    }

    void botoesInteiros()
    {
        QFETCH(QString, tema);
        QFETCH(bool, nova);
        QApplication::setPalette(Temas::paleta(tema));
        auto* ficha = new VendaFicha;
        if (nova)
            ficha->novaVenda(7, 0);
        else
            ficha->carregar(101);
        // Como a tela de vendas abre a ficha.
        FichaDialog dialogo(nullptr, ficha, QSize(780, 820));
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        dialogo.ajustarAoConteudo(true);
        if (const QString pasta = qEnvironmentVariable("VINDARA_FOTOS"); !pasta.isEmpty())
            dialogo.grab().save(pasta + QStringLiteral("/venda-%1-%2.png").arg(tema).arg(nova));
        QTRY_VERIFY2(Caber::foraDaTela().isEmpty(), qPrintable(Caber::foraDaTela().join('\n')));
        QTRY_VERIFY2(Caber::botoesCortados(&dialogo).isEmpty(),
            qPrintable(Caber::botoesCortados(&dialogo).join('\n')));
    }
};

int main(int argc, char** argv)
{
    // A tela do notebook do escritório, no lugar dos 800 × 600 do offscreen.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TELA_1366);
    QApplication app(argc, argv);
    TesteVendasTela1366 t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vendas_tela1366.moc"
