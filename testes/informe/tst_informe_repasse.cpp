#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Dimob.h"
#include "Dinheiro.h"
#include "InformeIr.h"
#include "OkExigido.h"
#include "Repasses.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QSqlRecord>
#include <QtTest>

// Um contrato com intermediação no primeiro aluguel: o repasse, o informe do IR
// e a DIMOB dizem as mesmas taxas (a intermediação no mês do primeiro aluguel,
// a de administração nos outros).
namespace {

// Ana (dona de tudo) e Carla (inquilina); contrato 5 de 10 % com 2.500,00 de
// intermediação, aluguéis de novembro e dezembro de 2024 de 2.500,00.
bool montar()
{
    using namespace ApoioRepasses;
    return Apoio::sql("INSERT INTO meu_cadastro (tipo_pessoa, nome, cpf_cnpj, endereco, nr, "
                      "bairro, cep, cidade, uf) VALUES ('PJ', 'Imobiliária Ação Ltda', "
                      "'11.222.333/0001-81', 'Rua das Flores', '100', 'Centro', '88010-000', "
                      "'Florianópolis', 'SC')")
        && pessoa(10, QStringLiteral("Ana Souza")) && pessoa(20, QStringLiteral("Carla Dias"))
        && Apoio::sql("UPDATE pessoas SET cpf_cnpj = '390.533.447-05' WHERE id = 10")
        && Apoio::sql("UPDATE pessoas SET cpf_cnpj = '111.444.777-35' WHERE id = 20")
        && imovel(1, QStringLiteral("Casa 1"))
        && Apoio::sql("UPDATE imoveis SET endereco = 'Rua A', nr = '1', cep = '88015-100', "
                      "cidade = 'Florianópolis', uf = 'SC' WHERE id = 1")
        && dono(1, 10, QStringLiteral("100"))
        && contrato(5, 1, QStringLiteral("10"), QStringLiteral("2500.00"), 20, 0,
            QStringLiteral("0"), QStringLiteral("2024-11-01"))
        && lancamento(5, QStringLiteral("aluguel"), QStringLiteral("2024-11"),
            QStringLiteral("2500.00"), QStringLiteral("2024-11-10"))
        && lancamento(5, QStringLiteral("aluguel"), QStringLiteral("2024-12"),
            QStringLiteral("2500.00"), QStringLiteral("2024-12-10"));
}

// O arquivo da DIMOB de 2024, sem erros, com o registro único do contrato.
bool registroDoContrato(QByteArray* r02)
{
    const Dimob::Resultado r = Dimob::gerarArquivo(2024, "529.982.247-25", false, QString());
    if (!r.erros.isEmpty() || r.locacoes != 1) {
        qWarning() << "[Teste] DIMOB:" << r.erros << r.locacoes;
        return false;
    }
    for (const QByteArray& linha : r.conteudo.split('\n'))
        if (linha.startsWith("R02"))
            *r02 = linha;
    return !r02->isEmpty();
}

} // namespace

class TstInformeRepasse : public QObject
{
    Q_OBJECT

private slots:
    void asTresContasConcordam()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());

        // O repasse de cada mês: o que reteve.
        qint64 retidoNoAno = 0;
        QList<qint64> retidoPorMes;
        QList<qint64> intermediacaoPorMes;
        for (const QString& mes : {QStringLiteral("2024-11"), QStringLiteral("2024-12")}) {
            const QList<Repasses::Linha> linhas = Repasses::calcularMes(mes, OkExigido());
            QCOMPARE(linhas.size(), 1);
            retidoPorMes << linhas.first().taxaValor + linhas.first().intermediacao;
            intermediacaoPorMes << linhas.first().intermediacao;
            retidoNoAno += retidoPorMes.last();
        }
        QCOMPARE(retidoPorMes, (QList<qint64>{250000, 25000}));

        // O informe do IR da dona.
        QString erro;
        const QList<InformeIr::Pessoa> informe = InformeIr::calcularAno(2024, true, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(informe.size(), 1);
        QCOMPARE(informe.first().totalAluguel, qint64(500000));
        QCOMPARE(informe.first().totalTaxa, retidoNoAno);
        QCOMPARE(informe.first().contratos.size(), 1);
        const QList<InformeIr::Mes>& meses = informe.first().contratos.first().meses;
        QCOMPARE(meses.size(), 2);
        QCOMPARE(meses.at(0).taxa, retidoPorMes.at(0));
        QCOMPARE(meses.at(1).taxa, retidoPorMes.at(1));
        // A intermediação na sua linha, no mês em que foi retida, e a coluna
        // com o nome das duas taxas.
        QVERIFY(intermediacaoPorMes.at(0) > 0);
        QCOMPARE(meses.at(0).intermediacao, intermediacaoPorMes.at(0));
        QCOMPARE(meses.at(1).intermediacao, qint64(0));
        const QString html
            = InformeIr::informeHtml(informe.first(), 2024, true, QDate(2025, 2, 1), &erro);
        QVERIFY(html.contains(QStringLiteral("Taxas de administração<br>e intermediação</th>")));
        QVERIFY2(html.contains(QStringLiteral(
                                   "<tr><td class='cinza'>&nbsp;&nbsp;dos quais "
                                   "intermediação (retida em novembro)</td><td></td><td class='v'>")
                     + Texto::dinheiroNoDocumento(intermediacaoPorMes.at(0))),
            qPrintable(html));
        QCOMPARE(html.count(QStringLiteral("dos quais intermediação")), 1);

        // A DIMOB: a comissão de novembro e a de dezembro na linha do contrato.
        QByteArray r02;
        QVERIFY(registroDoContrato(&r02));
        // Cada mês: aluguel, comissão e imposto, 14 algarismos cada, desde a 191ª coluna.
        auto campo
            = [&r02](int mes, int qual) { return r02.mid(190 + (mes - 1) * 42 + qual * 14, 14); };
        QCOMPARE(campo(11, 0), QByteArray("00000000250000"));
        QCOMPARE(campo(11, 1), QByteArray("00000000250000"));
        QCOMPARE(campo(12, 0), QByteArray("00000000250000"));
        QCOMPARE(campo(12, 1), QByteArray("00000000025000"));
    }

    // A DIMOB lê o recebido e o retido numa passada só pelos lançamentos do
    // ano; cada conta tem de sair como na leitura de cada uma, também nas
    // linhas que só uma delas conta.
    void recebidoERetidoNumaPassada_data()
    {
        QTest::addColumn<QStringList>("comandos");
        const QString insere = QStringLiteral(
            "INSERT INTO lancamentos (competencia, id_pessoa, id_contrato, tipo, valor, "
            "valor_pago, situacao, pago_em, vencimento, repassar) VALUES ");
        QTest::newRow("só os dois aluguéis") << QStringList();
        QTest::newRow("aluguel que não se repassa") << QStringList{insere
            + "('2024-10', 20, 5, 'aluguel', 1000, 1000, 'pago', '2024-10-05', "
              "'2024-10-10', 0)"};
        QTest::newRow("item repassado que não se declara") << QStringList{insere
            + "('2024-09', 20, 5, 'iptu', 300, 300, 'pago', '2024-09-05', '2024-09-10', "
              "1)"};
        QTest::newRow("pago com hora no último dia do mês") << QStringList{insere
            + "('2024-09', 20, 5, 'aluguel', 2500, 2500, 'pago', '2024-09-30 18:00', "
              "'2024-09-10', 1)"};
        QTest::newRow("multas de centavos no mesmo mês") << QStringList{insere
                + "('2024-12', 20, 5, 'multa', 0.1, 0.1, 'pago', '2024-12-15', "
                  "'2024-12-10', 1)",
            insere
                + "('2024-12', 20, 5, 'multa', 0.2, 0.2, 'pago', '2024-12-20', "
                  "'2024-12-10', 1)"};
        // Somados antes de arredondar: 0,005 + 0,005 é um centavo, não dois.
        QTest::newRow("três casas somadas no mês") << QStringList{insere
                + "('2024-08', 20, 5, 'multa', 0.005, 0.005, 'pago', '2024-08-15', "
                  "'2024-08-10', 1)",
            insere
                + "('2024-08', 20, 5, 'multa', 0.005, 0.005, 'pago', '2024-08-20', "
                  "'2024-08-10', 1)"};
        QTest::newRow("em aberto e cancelado") << QStringList{
            insere + "('2024-07', 20, 5, 'aluguel', 2500, 0, 'aberto', '', '2024-07-10', 1)",
            insere
                + "('2024-06', 20, 5, 'aluguel', 2500, 2500, 'cancelado', '2024-06-05', "
                  "'2024-06-10', 1)"};
    }
    void recebidoERetidoNumaPassada()
    {
        QFETCH(QStringList, comandos);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        for (const QString& c : comandos)
            QVERIFY2(Apoio::sql(c), qPrintable(c));

        bool ok = false;
        QString erro;
        const Repasses::Retido sozinho = Repasses::retidoNoAno(2024, &ok, &erro);
        QVERIFY2(ok, qPrintable(erro));
        Repasses::RecebidoNoAno recebido;
        const Repasses::Retido junto = Repasses::retidoERecebidoNoAno(2024, &recebido, &ok, &erro);
        QVERIFY2(ok, qPrintable(erro));
        QVERIFY(junto == sozinho);

        // O recebido como a consulta agrupada dos recebimentos do ano o dá.
        Repasses::RecebidoNoAno agrupado;
        const QList<QSqlRecord> linhas = Sql::linhas(
            QStringLiteral("SELECT id_contrato, CAST(strftime('%m', pago_em) AS INTEGER), "
                           "SUM(valor_pago) FROM lancamentos WHERE situacao = 'pago' AND "
                           "id_contrato > 0 AND tipo IN ('aluguel', 'multa') AND pago_em "
                           "BETWEEN '2024-01-01' AND '2024-12-31' GROUP BY 1, 2"),
            {}, &ok, &erro);
        QVERIFY2(ok, qPrintable(erro));
        for (const QSqlRecord& l : linhas)
            agrupado[l.value(0).toLongLong()][l.value(1).toInt()] = Dinheiro::deSql(l.value(2));
        QVERIFY(recebido == agrupado);

        // E o arquivo escreve os dois, mês a mês, na linha da dona.
        QByteArray r02;
        QVERIFY(registroDoContrato(&r02));
        for (int mes = 1; mes <= 12; ++mes) {
            const QByteArray meses = r02.mid(190 + (mes - 1) * 42, 28);
            QCOMPARE(meses,
                (Dimob::valor(agrupado.value(5)[mes], OkExigido())
                    + Dimob::valor(sozinho.value({5, 10, mes}), OkExigido()))
                    .toLatin1());
        }
    }
};

QTEST_GUILESS_MAIN(TstInformeRepasse)
#include "tst_informe_repasse.moc"
