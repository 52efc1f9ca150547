#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Fatura.h"
#include "FluxoCaixa.h"
#include "InformeIr.h"
#include "Recibo.h"
#include "Repasses.h"
#include "Rescisao.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace ApoioRepasses;

namespace {

// O que um documento deu: o texto (vazio = nada) e o motivo quando não saiu.
struct Saida
{
    QString conteudo;
    QString erro;
};

using Produzir = std::function<Saida()>;

qint64 lancamentoPago()
{
    return Apoio::valor(QStringLiteral("SELECT MAX(id) FROM lancamentos WHERE situacao = 'pago'"))
        .toLongLong();
}

Saida recibo()
{
    Recibo::Pronto p;
    Saida s;
    if (Recibo::montar(lancamentoPago(), &p, &s.erro) == Recibo::Montagem::Pronto)
        s.conteudo = p.html;
    return s;
}

Saida fatura()
{
    Fatura::Pronta p;
    Saida s;
    if (Fatura::montar(lancamentoPago(), &p, &s.erro) == Fatura::Montagem::Pronta)
        s.conteudo = p.html;
    return s;
}

Saida termo()
{
    Rescisao::Acerto a;
    a.idContrato = 5;
    a.saida = QDate(2025, 3, 20);
    Saida s;
    s.conteudo = Rescisao::termoHtml(a, &s.erro);
    return s;
}

Saida extrato()
{
    Saida s;
    s.conteudo = Repasses::extratoHtml(10, QStringLiteral("2025-03"), &s.erro);
    return s;
}

Saida informe()
{
    InformeIr::Pessoa p;
    p.id = 10;
    p.nome = QStringLiteral("Ana");
    Saida s;
    s.conteudo = InformeIr::informeHtml(p, 2025, true, QDate(2026, 2, 1), &s.erro);
    return s;
}

// As linhas do mês como texto: data, entrada e saída de cada uma.
Saida fluxo()
{
    bool ok = false;
    Saida s;
    const QList<FluxoCaixa::Movimento> m
        = FluxoCaixa::movimentos(QDate(2025, 3, 1), true, &ok, &s.erro);
    for (const FluxoCaixa::Movimento& x : m)
        s.conteudo += QStringLiteral("%1 %2 %3\n")
                          .arg(x.data.toString(Qt::ISODate))
                          .arg(x.entrada)
                          .arg(x.saida);
    if (!ok && !s.conteudo.isEmpty())
        s.conteudo += QStringLiteral("(lido pela metade)");
    return s;
}

Saida comissoes()
{
    bool ok = false;
    Saida s;
    for (const Repasses::Comissao& c :
        Repasses::comissoesCorretores(QStringLiteral("2025-03"), &ok, &s.erro))
        s.conteudo += c.corretor + QLatin1Char(' ') + QString::number(c.valor) + QLatin1Char('\n');
    if (!ok && !s.conteudo.isEmpty())
        s.conteudo += QStringLiteral("(lido pela metade)");
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Produzir)

// Os documentos com dinheiro (recibo, fatura, termo de rescisão, extrato do
// repasse, informe de rendimentos, fluxo de caixa, comissões) quando uma das
// leituras falha: nada sai pela metade, o motivo vem para quem pediu e vai
// para o log com o módulo.
class TstLeiturasQueFalham : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj, cidade) VALUES "
                           "(1, 'Imobiliária Boa', '12.345.678/0001-99', 'Florianópolis')"));
        QVERIFY(pessoa(10, "Ana"));
        QVERIFY(pessoa(20, "Inês"));
        QVERIFY(pessoa(30, "Caio Corretor"));
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "500.00", 20, 30, "40"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        // O recibo do aluguel sai em nome dos proprietários do imóvel.
        QVERIFY(Apoio::sql("UPDATE lancamentos SET id_imovel = 1, id_pessoa = 20"));
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, vencimento, valor, pago_em, "
                           "valor_pago) VALUES (1, 'Luz', '2025-03-12', '80.00', '2025-03-12', "
                           "'80.00')"));
    }

    void cleanup() { m_banco.reset(); }

    void nadaPelaMetade_data()
    {
        QTest::addColumn<Produzir>("produzir");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("modulo");

        QTest::newRow("recibo sem o escritório") << Produzir(recibo) << "meu_cadastro"
                                                 << "Recibo";
        QTest::newRow("recibo sem os proprietários") << Produzir(recibo) << "imovel_proprietarios"
                                                     << "Recibo";
        // O nome do imóvel vem com o do prédio: sem os grupos ele não é lido.
        QTest::newRow("recibo sem o imóvel") << Produzir(recibo) << "grupos"
                                             << "Recibo";
        QTest::newRow("fatura sem o escritório") << Produzir(fatura) << "meu_cadastro"
                                                 << "Fatura";
        QTest::newRow("fatura sem o pagador") << Produzir(fatura) << "pessoas"
                                              << "Fatura";
        QTest::newRow("fatura sem o imóvel") << Produzir(fatura) << "grupos"
                                             << "Fatura";
        QTest::newRow("termo sem o escritório") << Produzir(termo) << "meu_cadastro"
                                                << "Rescisao";
        QTest::newRow("termo sem os locatários") << Produzir(termo) << "contrato_pessoas"
                                                 << "Rescisao";
        QTest::newRow("termo sem o imóvel") << Produzir(termo) << "grupos"
                                            << "Rescisao";
        QTest::newRow("extrato sem o escritório") << Produzir(extrato) << "meu_cadastro"
                                                  << "Repasses";
        QTest::newRow("extrato sem os repasses do mês") << Produzir(extrato) << "lancamentos"
                                                        << "Repasses";
        QTest::newRow("informe sem o escritório") << Produzir(informe) << "meu_cadastro"
                                                  << "InformeIr";
        QTest::newRow("fluxo sem as contas a pagar") << Produzir(fluxo) << "contas_pagar"
                                                     << "FluxoCaixa";
        QTest::newRow("fluxo sem os recebimentos") << Produzir(fluxo) << "lancamentos"
                                                   << "FluxoCaixa";
        QTest::newRow("comissões sem as pessoas") << Produzir(comissoes) << "pessoas"
                                                  << "Repasses";
    }

    // Com a tabela no lugar o documento sai (a leitura é mesmo feita); sem
    // ela, nada sai e o motivo diz o que não se leu.
    void nadaPelaMetade()
    {
        QFETCH(Produzir, produzir);
        QFETCH(QString, tabela);
        QFETCH(QString, modulo);

        const Saida inteira = produzir();
        QVERIFY2(!inteira.conteudo.isEmpty(), qPrintable(inteira.erro));
        QVERIFY(inteira.erro.isEmpty());

        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[%1\\]").arg(modulo)));
        const Saida quebrada = produzir();
        QCOMPARE(quebrada.conteudo, QString());
        QVERIFY2(quebrada.erro.startsWith(QStringLiteral("Não foi possível ler")),
            qPrintable(quebrada.erro));
        QVERIFY2(quebrada.erro.contains(tabela), qPrintable(quebrada.erro));
    }

    void semOLogotipo_data()
    {
        QTest::addColumn<Produzir>("produzir");
        QTest::newRow("fatura") << Produzir(fatura);
        QTest::newRow("termo") << Produzir(termo);
        QTest::newRow("extrato") << Produzir(extrato);
        QTest::newRow("informe") << Produzir(informe);
    }

    // O logotipo que não se lê não faz o documento sair sem ele: nada sai, e o
    // motivo diz que foi o logotipo (o resto do cadastro do escritório é lido).
    void semOLogotipo()
    {
        QFETCH(Produzir, produzir);
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        const Saida quebrada = produzir();
        QCOMPARE(quebrada.conteudo, QString());
        QVERIFY2(quebrada.erro.startsWith(
                     QStringLiteral("Não foi possível ler o logotipo do escritório: ")),
            qPrintable(quebrada.erro));
    }
};

QTEST_MAIN(TstLeiturasQueFalham)
#include "tst_leituras_que_falham.moc"
