#include "Apoio.h"
#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

QStringList copias()
{
    return QDir(DbLocal::pastaBackup()).entryList({QStringLiteral("db-*.db")}, QDir::Files);
}

} // namespace

// O banco danificado achado ao abrir, num prazo, e a troca pela cópia boa.
class TesteIntegridade : public QObject
{
    Q_OBJECT

private slots:
    void bomPassaDanificadoEAchado()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000));
        QString motivo;
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), 10000, &motivo),
            DbLocal::Integridade::Bom);
        QVERIFY2(motivo.isEmpty(), qPrintable(motivo));

        QString erro;
        QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[DbLocal\\] conferência do banco: danificado")));
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), 10000, &motivo),
            DbLocal::Integridade::Danificado);
        QVERIFY2(!motivo.isEmpty(), qPrintable(motivo));
    }

    void semTempoNaoDizQueEstaDanificado()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000));
        QString erro;
        QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^\\[DbLocal\\] conferência do banco: não conferido")));
        QString motivo;
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), 0, &motivo),
            DbLocal::Integridade::NaoConferido);
        QVERIFY2(motivo.contains(QStringLiteral("interrupt")), qPrintable(motivo));
        // Banco que ainda não existe: nada a conferir.
        QCOMPARE(
            DbLocal::conferirIntegridade(pasta.raiz() + QStringLiteral("/nada.db"), 0, &motivo),
            DbLocal::Integridade::Bom);
    }

    // A cópia danificada mais nova é pulada; a troca guarda o banco danificado
    // e põe a cópia no lugar, e o texto nomeia a pasta onde ele ficou.
    void trocaPelaCopiaBoaMaisNova()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000, true, 50));
        QCOMPARE(copias().size(), 1);
        const QString boa = DbLocal::pastaBackup() + QLatin1Char('/') + copias().first();
        const QString ruim = DbLocal::pastaBackup() + QStringLiteral("/db-10-18h00.db");
        QVERIFY(QFile::copy(boa, ruim));
        QString erro;
        QVERIFY2(Apoio::danificarBanco(ruim, 200, &erro), qPrintable(erro));
        QFile antiga(boa);
        QVERIFY(antiga.open(QIODevice::ReadWrite));
        QVERIFY(antiga.setFileTime(
            QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        antiga.close();
        QCOMPARE(DbLocal::copiaBoaMaisNova(), boa);

        QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        QVERIFY2(DbLocal::prepararCopiaParaTroca(boa, &erro), qPrintable(erro));
        // Uma segunda não cobre a que já espera.
        QVERIFY(!DbLocal::prepararCopiaParaTroca(boa, &erro));
        QCOMPARE(erro, QStringLiteral("já há uma restauração pendente"));

        QString texto;
        QVERIFY2(DbLocal::aplicarRestauracaoPendente(&texto), qPrintable(texto));
        QCOMPARE(Apoio::pessoasNoArquivo(DbLocal::caminhoBanco()), 10000);
        QString motivo;
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), 10000, &motivo),
            DbLocal::Integridade::Bom);
        const QStringList guardadas = QDir(DbLocal::pastaBackup())
                                          .entryList({QStringLiteral("antes-da-restauracao-*")},
                                              QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(guardadas.size(), 1);
        const QString guardada = DbLocal::pastaBackup() + QLatin1Char('/') + guardadas.first();
        QVERIFY(QFileInfo::exists(guardada + QStringLiteral("/vindara.db")));
        QVERIFY2(texto.endsWith(QDir::cleanPath(guardada)), qPrintable(texto));
        QVERIFY(QFileInfo::exists(boa));

        // O texto fica guardado até quem o mostra esquecê-lo: caindo antes
        // de mostrar, o próximo início ainda o tem.
        QCOMPARE(DbLocal::avisoDaTroca(), texto);
        QVERIFY2(!DbLocal::aplicarRestauracaoPendente(&motivo), qPrintable(motivo));
        QCOMPARE(DbLocal::avisoDaTroca(), texto);
        DbLocal::esquecerAvisoDaTroca();
        QCOMPARE(DbLocal::avisoDaTroca(), QString());
    }
};

QTEST_GUILESS_MAIN(TesteIntegridade)
#include "tst_banco_integridade.moc"
