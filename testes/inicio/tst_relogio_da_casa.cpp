// O relógio da casa passando da meia-noite do último dia do mês (e do ano): a
// cobrança que vencia hoje fica em atraso com multa e juros, e o lembrete do mês
// para gerar passa ao mês novo.
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "CobrancasView.h"
#include "Escritorio.h"
#include "InicioView.h"
#include "Relogio.h"
#include "RelogioDeTeste.h"
#include "TabelaTeste.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

constexpr qint64 kCobranca = 900;

struct Linha
{
    QString atraso, encargos, total, situacao;
};

// A linha da cobrança na tela "Cobranças" (todos em aberto), aberta agora.
Linha naTela()
{
    CobrancasView v(nullptr);
    auto* tabela = v.findChild<QTableView*>(QStringLiteral("tabela"));
    v.findChild<QPushButton*>(QStringLiteral("todos"))->setChecked(true);
    const int r = Apoio::linhaDoId(tabela, kCobranca);
    if (r < 0)
        return {};
    return {Apoio::textoDaCelula(tabela, r, 4), Apoio::textoDaCelula(tabela, r, 6),
        Apoio::textoDaCelula(tabela, r, 7), Apoio::textoDaCelula(tabela, r, 8)};
}

// Os lembretes da tela de início, aberta agora.
QString lembretes()
{
    InicioView v(nullptr);
    return v.rotuloLembretes()->text();
}

} // namespace

class TstRelogioDaCasa : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(ApoioAvisos::ligar());
        Usuarios::definirAtual(Usuarios::Usuario{});
    }
    void cleanup()
    {
        RelogioDeTeste::soltar();
        Usuarios::definirAtual(Usuarios::Usuario{});
        m_banco.reset();
    }

    void viraOMes_data()
    {
        QTest::addColumn<QDate>("ultimo");
        QTest::addColumn<QString>("mesAntes");
        QTest::addColumn<QString>("mesDepois");
        QTest::newRow("ano") << QDate(2026, 12, 31) << "12/2026"
                             << "01/2027";
        QTest::newRow("fevereiro") << QDate(2027, 2, 28) << "02/2027"
                                   << "03/2027";
        QTest::newRow("bissexto") << QDate(2028, 2, 29) << "02/2028"
                                  << "03/2028";
    }

    void viraOMes()
    {
        QFETCH(QDate, ultimo);
        QFETCH(QString, mesAntes);
        QFETCH(QString, mesDepois);
        // Um contrato de 2024, sem o aluguel do mês lançado; e uma cobrança de
        // R$ 1.000,00 (multa 2 %, juros 1 % ao mês) que vence no último dia do mês.
        Apoio::Escritorio::Gravador g;
        const qint64 dono = g.pessoa(QStringLiteral("Dono"));
        const qint64 inquilino = g.pessoa(QStringLiteral("Inquilino"));
        const qint64 apto = g.imovel(0, QStringLiteral("Apto 9"), dono);
        const qint64 contrato = g.contrato(apto, inquilino, 150000, QDate(2024, 1, 1));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE contratos SET multa_atraso_pct = 2, "
                                          "juros_mes_pct = 1 WHERE id = ?"),
            {contrato}));
        QVERIFY(Apoio::sql(
            QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, "
                           "id_contrato, tipo, descricao, valor, valor_pago, vencimento, "
                           "situacao) VALUES (?, ?, ?, ?, ?, 'iptu', 'IPTU', '1000.00', '0', ?, "
                           "'aberto')"),
            {kCobranca, ultimo.toString(QStringLiteral("yyyy-MM")), inquilino, apto, contrato,
                ultimo.toString(Qt::ISODate)}));

        RelogioDeTeste::fixar(QDateTime(ultimo, QTime(23, 40)));
        QCOMPARE(Relogio::hoje(), ultimo);
        const Linha antes = naTela();
        QCOMPARE(antes.situacao, QStringLiteral("vence hoje"));
        QCOMPARE(antes.atraso, QString());
        QCOMPARE(antes.total, QStringLiteral("R$ 1.000,00"));
        const QString lembreteAntes = lembretes();
        QVERIFY2(lembreteAntes.contains(QStringLiteral("para gerar em <b>%1</b>").arg(mesAntes)),
            qPrintable(lembreteAntes));

        // Vinte e cinco minutos depois, o dia seguinte, em outro mês.
        RelogioDeTeste::fixar(QDateTime(ultimo, QTime(23, 40)).addSecs(25 * 60));
        QCOMPARE(Relogio::hoje(), ultimo.addDays(1));
        QCOMPARE(Relogio::hoje().day(), 1);
        const Linha depois = naTela();
        QCOMPARE(depois.situacao, QStringLiteral("⚠ em atraso"));
        QCOMPARE(depois.atraso, QStringLiteral("1 dia"));
        QCOMPARE(depois.encargos, QStringLiteral("R$ 20,33"));
        QCOMPARE(depois.total, QStringLiteral("R$ 1.020,33"));
        const QString lembreteDepois = lembretes();
        QVERIFY2(lembreteDepois.contains(QStringLiteral("para gerar em <b>%1</b>").arg(mesDepois)),
            qPrintable(lembreteDepois));
    }
};

QTEST_MAIN(TstRelogioDaCasa)
#include "tst_relogio_da_casa.moc"
