#include "Apoio.h"
#include "ConferenciaDoBanco.h"
#include "DbLocal.h"
#include "PaginasDoBanco.h"

#include <QDir>
#include <QElapsedTimer>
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
#include <sqlite3.h>

namespace {

QStringList copias()
{
    return QDir(DbLocal::pastaBackup()).entryList({QStringLiteral("db-*.db")}, QDir::Files);
}

// Um disco lento para a conferência: enquanto existe, cada leitura de página
// de um arquivo aberto pelo SQLite leva 2 ms a mais (um VFS padrão que chama o
// de sempre). Assim o quick_check de um banco pequeno dura segundos.
class DiscoLento
{
public:
    DiscoLento()
    {
        m_base = sqlite3_vfs_find(nullptr);
        m_vfs = *m_base;
        m_vfs.zName = "disco_lento";
        m_vfs.szOsFile = int(sizeof(Arquivo)) + m_base->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &DiscoLento::abrir;
        instancia() = this;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~DiscoLento()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_base, 1);
        instancia() = nullptr;
    }

    // Quantas leituras de página já passaram por aqui.
    static int leituras() { return leiturasFeitas(); }

private:
    static std::atomic_int& leiturasFeitas()
    {
        static std::atomic_int n{0};
        return n;
    }
    struct Arquivo
    {
        sqlite3_file cabeca;
        sqlite3_file* real;
    };
    static DiscoLento*& instancia()
    {
        static DiscoLento* d = nullptr;
        return d;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Arquivo*>(f)->real; }

    static int abrir(sqlite3_vfs* vfs, const char* nome, sqlite3_file* f, int flags, int* saida)
    {
        auto* eu = static_cast<DiscoLento*>(vfs->pAppData);
        auto* a = reinterpret_cast<Arquivo*>(f);
        a->real = reinterpret_cast<sqlite3_file*>(a + 1);
        const int rc = eu->m_base->xOpen(eu->m_base, nome, a->real, flags, saida);
        a->cabeca.pMethods = rc == SQLITE_OK && a->real->pMethods ? &metodos() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods& metodos()
    {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods r{};
            r.iVersion = 3;
            r.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            r.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
                ++leiturasFeitas();
                QThread::usleep(2000);
                return real(f)->pMethods->xRead(real(f), p, n, o);
            };
            r.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xWrite(real(f), p, n, o);
            };
            r.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                return real(f)->pMethods->xTruncate(real(f), n);
            };
            r.xSync = [](sqlite3_file* f, int fl) { return real(f)->pMethods->xSync(real(f), fl); };
            r.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                return real(f)->pMethods->xFileSize(real(f), n);
            };
            r.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
            r.xUnlock
                = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
            r.xCheckReservedLock = [](sqlite3_file* f, int* reservado) {
                return real(f)->pMethods->xCheckReservedLock(real(f), reservado);
            };
            r.xFileControl = [](sqlite3_file* f, int op, void* p) {
                return real(f)->pMethods->xFileControl(real(f), op, p);
            };
            r.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            r.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            r.xShmMap = [](sqlite3_file* f, int i, int n, int e, void volatile** p) {
                return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
            };
            r.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
                return real(f)->pMethods->xShmLock(real(f), o, n, fl);
            };
            r.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            r.xShmUnmap
                = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
            // Sem mmap: toda página passa pela leitura lenta.
            r.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** p) {
                *p = nullptr;
                return SQLITE_OK;
            };
            r.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
            return r;
        }();
        return m;
    }

    sqlite3_vfs* m_base = nullptr;
    sqlite3_vfs m_vfs{};
};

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

    // O quick_check roda como um passo só: quem sai no meio dele (o login
    // cancelado) não espera o arquivo inteiro, e a resposta não diz danificado.
    void saidaNoMeioDoQuickCheckNaoEspera()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(40000));
        // Mais de 1.000 páginas a 2 ms: o arquivo inteiro levaria segundos.
        QVERIFY(QFileInfo(DbLocal::caminhoBanco()).size() > 1000 * 4096);
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^\\[DbLocal\\] conferência do banco parada")));
        QElapsedTimer saida;
        {
            const DiscoLento lento;
            const int antes = DiscoLento::leituras();
            ConferenciaDoBanco c;
            c.iniciar(DbLocal::caminhoBanco());
            // Já dentro do quick_check: o esquema lido e as árvores sendo percorridas.
            QTRY_VERIFY_WITH_TIMEOUT(DiscoLento::leituras() - antes > 100, 60000);
            saida.start();
        }
        QVERIFY2(saida.elapsed() < 500, qPrintable(QString::number(saida.elapsed())));
    }

    // Um processo derrubado no meio da troca pela cópia boa deixa a cópia em
    // claro ao lado do banco: o próximo início a apaga.
    void sobraDaTrocaSaiNoProximoInicio_data()
    {
        QTest::addColumn<QString>("sobra");
        QTest::newRow("com o nome de antes") << QStringLiteral("vindara.db.restaurar.copiando");
    }

    void sobraDaTrocaSaiNoProximoInicio()
    {
        QFETCH(QString, sobra);
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10));
        const QString arquivo
            = QFileInfo(DbLocal::caminhoBanco()).absolutePath() + QLatin1Char('/') + sobra;
        QVERIFY(QFile::copy(DbLocal::caminhoBanco(), arquivo));
        QString erro;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        QVERIFY(!QFileInfo::exists(arquivo));
        QVERIFY(!QFileInfo::exists(DbLocal::caminhoBanco() + QStringLiteral(".restaurar")));
    }

    // Restaurar num computador da rede uma cópia de antes de ele entrar: dito
    // antes (copiaDeAntesDaRede) e, depois da troca, como voltar.
    void copiaDeAntesDaRede_data()
    {
        QTest::addColumn<int>("emUso"); // o número do computador no banco em uso
        QTest::addColumn<int>("naCopia");
        QTest::addColumn<bool>("sai");
        QTest::newRow("cópia de antes de entrar") << 3 << 0 << true;
        QTest::newRow("cópia da rede") << 3 << 3 << false;
        QTest::newRow("fora da rede") << 0 << 0 << false;
    }

    void copiaDeAntesDaRede()
    {
        QFETCH(int, emUso);
        QFETCH(int, naCopia);
        QFETCH(bool, sai);
        Apoio::PastaTeste pasta;
        auto computador = [](int n) {
            QSqlQuery q;
            return q.exec(QStringLiteral("UPDATE sync_estado SET valor = '%1' WHERE chave = "
                                         "'computador'")
                              .arg(n));
        };
        QString erro;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')")));
        QVERIFY(computador(naCopia));
        const QString copia = pasta.raiz() + QStringLiteral("/copia.db");
        QVERIFY(QSqlQuery().exec(QStringLiteral("VACUUM INTO '%1'").arg(copia)));
        QVERIFY(computador(emUso));
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);

        QCOMPARE(DbLocal::copiaDeAntesDaRede(copia, DbLocal::caminhoBanco()), sai);
        QVERIFY(QFile::copy(copia, DbLocal::caminhoBanco() + QStringLiteral(".restaurar")));
        QString texto;
        QVERIFY2(DbLocal::aplicarRestauracaoPendente(&texto), qPrintable(texto));
        QCOMPARE(texto.endsWith(DbLocal::textoSaiuDaRede()), sai);
        QCOMPARE(DbLocal::avisoDaTroca(), texto);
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
