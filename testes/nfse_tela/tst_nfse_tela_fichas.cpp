// As fichas chegam à configuração pela tela da nota escondida do painel: um
// condomínio criado depois é achado ao recarregar a lista; quem não emite, não.
#include "Apoio.h"
#include "Caixas.h"
#include "Modais.h"
#include "NfsePainel.h"
#include "NfseView.h"
#include "NfseViewConfigDialog.h"

#include <QPushButton>
#include <QTest>

using Apoio::sql;

class TstNfseTelaFichas : public QObject
{
    Q_OBJECT

    static NfsePainel::Textos textos()
    {
        NfsePainel::Textos t;
        t.nomeDoResumo = QStringLiteral("resumoNota");
        t.foraDaLista = QStringLiteral("Fora da lista.");
        return t;
    }

    // Clica "Configurar a nota..." e devolve o título do diálogo (vazio: não abriu).
    static QString configurar(NfsePainel& painel)
    {
        auto caixa = Modais::quandoAbrir(
            [](QWidget* w) { w->close(); }, nullptr, 5000, &NfseViewConfigDialog::staticMetaObject);
        Modais::botao(&painel, QStringLiteral("Configurar a nota..."))->click();
        const QString titulo = caixa->vista ? caixa->titulo : QString();
        Modais::cancelarTodos();
        return titulo;
    }

private slots:
    void cleanup()
    {
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
    }

    void telaEscondidaAchaQuemChegouDepois()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QStringList avisos;
        Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
            avisos << p.texto;
            return 0;
        });
        QVERIFY(
            sql("INSERT INTO grupos (id, nome, tipo, ativo) VALUES (5, 'Ipê', 'condominio', 1)"));
        NfsePainel painel(textos(), nullptr);
        painel.mostrar(5);
        QCOMPARE(configurar(painel), QStringLiteral("Configurar a nota - Ipê"));
        auto* escondida = painel.findChild<NfseView*>();
        QVERIFY(escondida);
        QVERIFY(!escondida->isVisible());

        // Criado com a tela escondida já de pé.
        QVERIFY(sql("INSERT INTO grupos (id, nome, tipo, ativo) VALUES (9, 'Jacarandá', "
                    "'condominio', 1)"));
        painel.mostrar(9);
        QCOMPARE(configurar(painel), QStringLiteral("Configurar a nota - Jacarandá"));
        QCOMPARE(painel.findChildren<NfseView*>().size(), 1);

        // Proprietário sem CNPJ: não está na lista e nada abre.
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (61, 'Sem CNPJ', "
                    "'52998224725'), (60, 'Álvaro', '11222333000181')"));
        QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (1, 9, "
                    "'casa', 'C1')"));
        QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 60), (1, "
                    "61)"));
        painel.mostrar(-71);
        QCOMPARE(configurar(painel), QString());
        QCOMPARE(avisos, QStringList{QStringLiteral("Fora da lista.")});
        painel.mostrar(-70);
        QCOMPARE(configurar(painel), QStringLiteral("Configurar a nota - Aluguel: Álvaro"));
    }
};

QTEST_MAIN(TstNfseTelaFichas)
#include "tst_nfse_tela_fichas.moc"
