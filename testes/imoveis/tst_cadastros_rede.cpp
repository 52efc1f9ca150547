// As listas de pessoas e de imóveis se atualizam quando a rede do escritório
// avisa que aplicou dados de outro computador.
#include "Apoio.h"
#include "Escritorio.h"
#include "ImoveisListaView.h"
#include "PessoasListaView.h"
#include "SyncRede.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QtTest>

class TesteRede : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listasSeguemOsDadosRecebidos()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        PessoasListaView pessoas(nullptr);
        ImoveisListaView imoveis(nullptr);
        QCOMPARE(pessoas.tabela()->model()->rowCount(), 0);
        QCOMPARE(imoveis.tabela()->model()->rowCount(), 0);

        // Como se um lote de outro computador tivesse chegado.
        {
            Apoio::Escritorio::Gravador g;
            const qint64 ana = g.pessoa(QStringLiteral("Ana Souza"));
            QVERIFY(ana > 0);
            QVERIFY(g.imovel(0, QStringLiteral("Casa da praia"), ana, QStringLiteral("casa")) > 0);
        }
        QCOMPARE(pessoas.tabela()->model()->rowCount(), 0);

        Q_EMIT SyncRede::instancia()->dadosRecebidos();
        QTRY_COMPARE(pessoas.tabela()->model()->rowCount(), 1);
        QTRY_COMPARE(imoveis.tabela()->model()->rowCount(), 1);
    }
};

QTEST_MAIN(TesteRede)
#include "tst_cadastros_rede.moc"
