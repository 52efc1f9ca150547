#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Dimob.h"
#include "InformeIr.h"
#include "Repasses.h"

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
        for (const QString& mes : {QStringLiteral("2024-11"), QStringLiteral("2024-12")}) {
            const QList<Repasses::Linha> linhas = Repasses::calcularMes(mes);
            QCOMPARE(linhas.size(), 1);
            retidoPorMes << linhas.first().taxaValor + linhas.first().intermediacao;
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

        // A DIMOB: a comissão de novembro e a de dezembro na linha do contrato.
        const Dimob::Resultado r = Dimob::gerarArquivo(2024, "529.982.247-25", false, QString());
        QCOMPARE(r.erros, QStringList());
        QCOMPARE(r.locacoes, 1);
        QByteArray r02;
        for (const QByteArray& linha : r.conteudo.split('\n'))
            if (linha.startsWith("R02"))
                r02 = linha;
        QVERIFY(!r02.isEmpty());
        // Cada mês: aluguel, comissão e imposto, 14 algarismos cada, desde a 191ª coluna.
        auto campo
            = [&r02](int mes, int qual) { return r02.mid(190 + (mes - 1) * 42 + qual * 14, 14); };
        QCOMPARE(campo(11, 0), QByteArray("00000000250000"));
        QCOMPARE(campo(11, 1), QByteArray("00000000250000"));
        QCOMPARE(campo(12, 0), QByteArray("00000000250000"));
        QCOMPARE(campo(12, 1), QByteArray("00000000025000"));
    }
};

QTEST_GUILESS_MAIN(TstInformeRepasse)
#include "tst_informe_repasse.moc"
