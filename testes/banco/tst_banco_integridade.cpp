#include "Apoio.h"
#include "ConferenciaDoBanco.h"
#include "DbLocal.h"
#include "PaginasDoBanco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

QStringList copias()
{
    return QDir(DbLocal::pastaBackup()).entryList({QStringLiteral("db-*.db")}, QDir::Files);
}

} // namespace

// O banco danificado achado ao abrir, no arquivo inteiro, e a troca pela cópia boa.
class TesteIntegridade : public QObject
{
    Q_OBJECT

private slots:
    void arquivoInteiroConferidoNumaThread_data()
    {
        QTest::addColumn<qint64>("pagina"); // primeira página estragada; 0: nenhuma
        QTest::addColumn<bool>("danificado");
        QTest::newRow("bom") << qint64(0) << false;
        QTest::newRow("logo depois do esquema") << qint64(2) << true;
        QTest::newRow("no meio") << qint64(600) << true;
        QTest::newRow("as últimas páginas") << qint64(-3) << true;
    }

    // Sem prazo: a conferência vai até o fim do arquivo, na sua própria
    // thread, e responde na thread de quem a pediu.
    void arquivoInteiroConferidoNumaThread()
    {
        QFETCH(qint64, pagina);
        QFETCH(bool, danificado);
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(20000));
        QString erro;
        if (pagina != 0)
            QVERIFY2(Apoio::estragarPaginas(DbLocal::caminhoBanco(), pagina, 3, &erro),
                qPrintable(erro));
        if (danificado)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(
                    QStringLiteral("^\\[DbLocal\\] conferência do banco: danificado")));

        std::atomic<QThread*> onde{nullptr};
        ConferenciaDoBanco::definirParada(
            [&onde](const std::atomic_bool&) { onde = QThread::currentThread(); });
        ConferenciaDoBanco c;
        QSignalSpy terminou(&c, &ConferenciaDoBanco::terminou);
        c.iniciar(DbLocal::caminhoBanco());
        QTRY_COMPARE_WITH_TIMEOUT(terminou.size(), 1, 60000);
        ConferenciaDoBanco::definirParada({});
        QVERIFY(c.pronta());
        QVERIFY(onde.load() != nullptr);
        QVERIFY(onde.load() != QThread::currentThread());
        QCOMPARE(c.resultado(),
            danificado ? DbLocal::Integridade::Danificado : DbLocal::Integridade::Bom);
        QCOMPARE(c.motivo().isEmpty(), !danificado);
        // A mesma resposta chamando direto, sem quem a pare.
        QString motivo;
        QCOMPARE(
            DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), nullptr, &motivo), c.resultado());
        QCOMPARE(motivo, c.motivo());
    }

    void paradaNaoDizQueEstaDanificado()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000));
        QString erro;
        QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^\\[DbLocal\\] conferência do banco parada")));
        QString motivo;
        const std::atomic_bool parar{true};
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), &parar, &motivo),
            DbLocal::Integridade::NaoConferido);
        QVERIFY2(motivo.contains(QStringLiteral("interrupt")), qPrintable(motivo));
        // Banco que ainda não existe: nada a conferir.
        QCOMPARE(DbLocal::conferirIntegridade(
                     pasta.raiz() + QStringLiteral("/nada.db"), nullptr, &motivo),
            DbLocal::Integridade::Bom);
    }

    // Quem sai antes do fim (o login cancelado) não espera a conferência
    // inteira: ela para, e a resposta não chega a ninguém.
    void destruidaNoMeioPara()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000));
        QSemaphore comecou;
        // Segura a thread até o destrutor pedir para parar.
        ConferenciaDoBanco::definirParada([&comecou](const std::atomic_bool& parar) {
            comecou.release();
            while (!parar)
                QThread::yieldCurrentThread();
        });
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^\\[DbLocal\\] conferência do banco parada")));
        int respostas = 0;
        {
            ConferenciaDoBanco c;
            QObject::connect(&c, &ConferenciaDoBanco::terminou, [&respostas] { ++respostas; });
            c.iniciar(DbLocal::caminhoBanco());
            QVERIFY(comecou.tryAcquire(1, 60000));
        }
        ConferenciaDoBanco::definirParada({});
        QCoreApplication::processEvents();
        QCOMPARE(respostas, 0);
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
        QCOMPARE(DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), nullptr, &motivo),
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
