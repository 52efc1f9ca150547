// A ficha da venda no seu diálogo, na tela do notebook do escritório (1366 ×
// 768), no tema padrão e no escuro: a janela cabe e os botões de baixo
// (Alterar, Salvar, Fechar) aparecem inteiros, sem rolar, também numa venda
// cheia (nomes compridos, todas as etapas, andamento longo), depois de Alterar
// e depois de uma gravação recusada; e a ficha não rola de lado.
#include "Apoio.h"
#include "Caber.h"
#include "Caixas.h"
#include "FichaDialog.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VendaFicha.h"
#include "Vendas.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

// Each data row combines a theme, a sale and a state of the form. The test opens that form in its
// dialog, brings it to the state, and then asks the Caber helpers for lists of layout problems,
// which must become empty. init and cleanup run around each row, so the database, the captured
// boxes and the palette do not carry over from one row to the next.
class TesteVendasTela1366 : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Filled by the responder set in init. The refused save waits on its size to know that the
    // warning has come up.
    QList<Caixas::Pedido> m_caixas;

    // A venda de todo dia: três donos, comprador e corretor de nome comprido,
    // financiada, com sinal, todas as etapas até a escritura e vinte anotações.
    static bool vendaCheia()
    {
        // This text is pasted into a quoted SQL literal through arg, so it must not contain an
        // apostrophe.
        const QString nomeLongo = QStringLiteral("Apartamento 1204 da Torre B do Residencial "
                                                 "Parque das Palmeiras Imperiais, frente para o "
                                                 "mar, com duas vagas e depósito");
        // The inserts are chained with ||, so the first failure stops the rest and makes the
        // function return false, which init turns into a test failure. The shares of the three
        // owners add up to 100: 50 + 25 + 25.
        if (!Apoio::sql(
                QStringLiteral("INSERT INTO imoveis (id, identificacao, tipo, endereco, nr) "
                               "VALUES (8, '%1', 'apartamento', 'Avenida Governador "
                               "Doutor Adhemar Pereira de Barros', '1500')")
                    .arg(nomeLongo))
            || !Apoio::sql(
                "INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES "
                "(11, 'Maria Aparecida dos Santos Albuquerque Cavalcanti', '111.444.777-35'), "
                "(12, 'José Roberto dos Santos Albuquerque Cavalcanti Filho', "
                "'529.982.247-25'), "
                "(13, 'Ana Beatriz Albuquerque Cavalcanti de Oliveira Neta', "
                "'390.533.447-05'), "
                "(14, 'Construtora e Incorporadora Horizonte Azul do Litoral Norte "
                "Ltda.', '11.222.333/0001-81'), "
                "(15, 'Francisco de Assis Nascimento Corretor de Imóveis', '')")
            || !Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (8, 11, 50), (8, 12, 25), (8, 13, 25)")
            || !Apoio::sql(
                "INSERT INTO vendas (id, id_imovel, id_comprador, valor, forma_pagamento, "
                "sinal_valor, etapa, proposta_em, aceita_em, sinal_em, contrato_em, escritura_em, "
                "comissao_pct, comissao_paga_por, id_corretor, corretor_pct, comissao_recebida_em, "
                "observacoes) VALUES (102, 8, 14, '1875000.00', 'financiamento', '187500.00', "
                "'escritura', '2026-01-10', '2026-01-15', '2026-01-20', '2026-02-02', "
                "'2026-03-05', 6, 'comprador', 15, 30, '2026-03-10', 'Financiamento pela Caixa em "
                "360 parcelas; o comprador paga o ITBI e a escritura; as chaves depois do "
                "registro. Parcelas do saldo: 12 de R$ 25.000,00 e a última com o FGTS.')"))
            return false;
        // The first arg pads the day to two digits and the second writes the plain number: i = 3
        // gives '2026-02-03 10:00:00' and "Parcela 3". Stopping at 20 keeps the dates inside
        // February.
        for (int i = 1; i <= 20; ++i)
            if (!Apoio::sql(
                    QStringLiteral("INSERT INTO venda_andamento (id_venda, em, login, texto) "
                                   "VALUES (102, '2026-02-%1 10:00:00', 'bia', 'Parcela "
                                   "%2 de 12 do saldo combinada com o comprador, com o "
                                   "boleto enviado por e-mail e a confirmação pedida ao "
                                   "banco.')")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(i)))
                return false;
        return true;
    }

    static QList<QAbstractButton*> daFileira(QWidget* dialogo)
    {
        // Matches on the exact button text. findChildren also returns hidden buttons, so the
        // result can hold ones that the current state of the form does not display.
        QList<QAbstractButton*> r;
        for (const char* t : {"Alterar", "Cancelar", "Salvar", "Fechar"})
            for (QPushButton* b : dialogo->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(t))
                    r << b;
        return r;
    }

private slots:
    void initTestCase() { Vendas::registrarExtensoes(); }

    void init()
    {
        // A new database for each row also gets rid of the trigger that the refused case creates;
        // otherwise it would block updates in the rows that follow.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::definirAtual(Usuarios::Usuario());
        m_caixas.clear();
        // Records the request and answers with 0 at once, so a message box does not leave the test
        // waiting for a click.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (7, 'Casa 7', 'casa')"));
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (5, 'Bruna Lima', "
                           "'111.444.777-35')"));
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, id_comprador, valor, etapa, "
                           "proposta_em) VALUES (101, 7, 5, '350000.00', 'proposta', "
                           "'2026-01-10')"));
        QVERIFY(vendaCheia());
    }

    void cleanup()
    {
        // The responder captures this object, so it is taken out before the test object can go
        // away.
        Caixas::definirRespondedor({});
        // The palette belongs to the whole application. Without this the dark theme would still be
        // in force after its rows.
        QApplication::setPalette(QApplication::style()->standardPalette());
        m_banco.reset();
    }

    void botoesInteiros_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<qint64>("venda"); // 0: nova
        QTest::addColumn<QString>("depois"); // "", "alterar" ou "recusada"
        // Two themes with five cases each give ten rows: sale 101 as stored, a new sale, and the
        // full sale 102 viewed, in editing and after a refused save.
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")}) {
            QTest::newRow(qPrintable(tema + QStringLiteral(", gravada")))
                << tema << qint64(101) << QString();
            QTest::newRow(qPrintable(tema + QStringLiteral(", nova")))
                << tema << qint64(0) << QString();
            for (const char* depois : {"", "alterar", "recusada"})
                QTest::newRow(qPrintable(tema + QStringLiteral(", cheia ") + depois))
                    << tema << qint64(102) << QString::fromLatin1(depois);
        }
    }

    void botoesInteiros()
    {
        QFETCH(QString, tema);
        QFETCH(qint64, venda);
        QFETCH(QString, depois);
        // Set before the form is built, so its widgets start out under the theme being tested.
        QApplication::setPalette(Temas::paleta(tema));
        auto* ficha = new VendaFicha;
        // Zero stands for a sale not yet stored: the form opens on property 7 with no price.
        if (venda == 0)
            ficha->novaVenda(7, 0);
        else
            ficha->carregar(venda);
        // Como a tela de vendas abre a ficha.
        FichaDialog dialogo(nullptr, ficha, QSize(780, 820));
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        dialogo.ajustarAoConteudo(true);
        if (!depois.isEmpty()) {
            QPushButton* alterar = nullptr;
            for (QPushButton* b : dialogo.findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Alterar"))
                    alterar = b;
            QVERIFY(alterar);
            QTest::mouseClick(alterar, Qt::LeftButton);
            // The click puts the form into editing, and the disappearance of this button is the
            // sign that the switch has happened.
            QTRY_VERIFY(!alterar->isVisible());
        }
        if (depois == QLatin1String("recusada")) {
            // O banco recusa a gravação: o aviso aparece e a ficha continua em edição.
            QVERIFY(Apoio::sql("CREATE TRIGGER venda_travada BEFORE UPDATE ON vendas BEGIN "
                               "SELECT RAISE(ABORT, 'banco travado pela rede'); END"));
            // Looked up by object name, so renaming the field in the form breaks this step.
            auto* valor = dialogo.findChild<QWidget*>(QStringLiteral("valorVenda"));
            QVERIFY(valor);
            valor->setFocus();
            // Selects the current amount so that the typed one replaces it instead of being mixed
            // into it. The new amount differs from the stored 1875000.00, which gives the form a
            // change to save.
            QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(valor, QStringLiteral("1880000,00"));
            QPushButton* salvar = nullptr;
            for (QPushButton* b : dialogo.findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Salvar"))
                    salvar = b;
            QVERIFY(salvar);
            QTRY_VERIFY(salvar->isEnabled());
            QTest::mouseClick(salvar, Qt::LeftButton);
            // One box, the refusal warning, is expected. Salvar still being visible afterwards
            // shows that the user stays in editing and can try again.
            QTRY_COMPARE(m_caixas.size(), 1);
            QVERIFY(m_caixas.first().texto.startsWith(QStringLiteral("Não foi possível gravar")));
            QVERIFY(salvar->isVisible());
        }
        // Pictures are saved only when the variable names a folder. They are taken before the
        // layout checks, so a failing row leaves its image too, for example
        // venda-grafite-102recusada.png.
        if (const QString pasta = qEnvironmentVariable("VINDARA_FOTOS"); !pasta.isEmpty())
            dialogo.grab().save(
                pasta + QStringLiteral("/venda-%1-%2%3.png").arg(tema).arg(venda).arg(depois));
        // The layout may need some event loop turns to settle, so the check is repeated until the
        // list is empty or time runs out. The message then names what is still wrong.
        QTRY_VERIFY2(Caber::foraDaTela().isEmpty(), qPrintable(Caber::foraDaTela().join('\n')));
        QTRY_VERIFY2(Caber::botoesCortados(&dialogo).isEmpty(),
            qPrintable(Caber::botoesCortados(&dialogo).join('\n')));
        // Os nomes compridos quebram, inteiros: a ficha não rola de lado.
        QTRY_VERIFY2(Caber::rolamDeLado(&dialogo).isEmpty(),
            qPrintable(Caber::rolamDeLado(&dialogo).join('\n')));
        QTRY_VERIFY2(Caber::rotulosCortados(&dialogo).isEmpty(),
            qPrintable(Caber::rotulosCortados(&dialogo).join('\n')));
        const QList<QAbstractButton*> fileira = daFileira(&dialogo);
        // Guards the next check: if the button texts changed, the list would be empty and there
        // would be nothing to find out of view.
        QVERIFY(fileira.size() >= 2);
        QTRY_VERIFY2(Caber::foraDaVista(fileira).isEmpty(),
            qPrintable(Caber::foraDaVista(fileira).join('\n')));
    }
};

int main(int argc, char** argv)
{
    // A tela do notebook do escritório, no lugar dos 800 × 600 do offscreen.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TELA_1366);
    // The platform variable has to be in place before this constructor, which is when Qt picks its
    // platform plugin. That is why the test has its own main instead of a QTest macro.
    QApplication app(argc, argv);
    TesteVendasTela1366 t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vendas_tela1366.moc"
