#include "SegundoPlano.h"

#include "DbLocal.h"
#include "Sql.h"

#include <QDebug>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

namespace SegundoPlano {

namespace {

std::atomic<int> esperas{0};

std::function<void(const Andamento&)>& aoAndar()
{
    static std::function<void(const Andamento&)> a;
    return a;
}

std::function<void()>& aoTerminar()
{
    static std::function<void()> a;
    return a;
}

// O prazo de espera da conexão padrão fora de um trabalho (o das opções).
constexpr int esperaPadraoMs = 5000;

// A conexão padrão, ocupada pelo trabalho, espera enquanto ele roda: a
// gravação da janela sai depois dele, não falha.
int esperarOTrabalho(void* rodando, int vez)
{
    const bool doTrabalho = static_cast<std::atomic_bool*>(rodando)->load();
    // Sem o trabalho (outro processo com a trava), o prazo de sempre.
    if (!doTrabalho && vez * 5 >= esperaPadraoMs)
        return 0;
    if (doTrabalho && vez == 0) {
        ++esperas;
        qInfo() << "[Banco] uma gravação da janela espera o trabalho em segundo plano terminar";
    }
    QThread::msleep(5);
    return 1;
}

// Enquanto vive, a espera da conexão padrão acompanha o trabalho.
class EsperaDaJanela
{
public:
    explicit EsperaDaJanela(std::atomic_bool* rodando)
        : m_alca(Sql::alca(QSqlDatabase::database(QSqlDatabase::defaultConnection, false)))
    {
        if (m_alca)
            sqlite3_busy_handler(m_alca, esperarOTrabalho, rodando);
    }
    ~EsperaDaJanela()
    {
        if (m_alca)
            sqlite3_busy_timeout(m_alca, esperaPadraoMs);
    }
    EsperaDaJanela(const EsperaDaJanela&) = delete;
    EsperaDaJanela& operator=(const EsperaDaJanela&) = delete;

private:
    sqlite3* m_alca;
};

} // namespace

bool andar(Andamento& andamento, qint64 feitos, qint64 total)
{
    andamento.total = total;
    andamento.feitos = feitos;
    if (aoAndar())
        aoAndar()(andamento);
    return !andamento.parar;
}

bool nestaThread(
    const QString& arquivo, bool soLer, const std::function<void()>& trabalho, QString* erro)
{
    static std::atomic<qint64> numero{0};
    const QString nome = QStringLiteral("segundo_plano_%1").arg(++numero);
    bool abriu = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo);
        abriu = db.open();
        if (abriu) {
            QSqlQuery q(db);
            // As opções só mudam a velocidade e a espera da trava; quem só lê
            // não mexe no diário, que é do arquivo todo.
            for (const QString& sql : DbLocal::opcoesDaConexao())
                if (!(soLer && sql.startsWith(QLatin1String("PRAGMA journal_mode")))
                    && !q.exec(sql))
                    qWarning().noquote()
                        << "[SegundoPlano]" << sql << "não rodou:" << Sql::textoDoErro(q);
            q.finish();
            const Sql::ConexaoDaThread daThread(db);
            if (soLer) {
                const Sql::SoLeitura soLeitura(db);
                trabalho();
            } else {
                trabalho();
            }
        } else if (erro) {
            *erro = Sql::textoDoErro(db.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return abriu;
}

bool executar(
    const std::function<void()>& trabalho, const std::function<void()>& aCada, QString* erro)
{
    const QString arquivo
        = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    if (arquivo.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("o banco não está aberto");
        return false;
    }
    std::atomic_bool rodando{true};
    const std::function<void()> depois = aoTerminar();
    bool abriu = false;
    QString motivo;
    QThread* thread = QThread::create([&] {
        abriu = nestaThread(
            arquivo, false,
            [&] {
                trabalho();
                if (depois)
                    depois();
            },
            &motivo);
        rodando = false;
    });
    const EsperaDaJanela espera(&rodando);
    QEventLoop laco;
    QObject::connect(thread, &QThread::finished, &laco, &QEventLoop::quit);
    QTimer relogio;
    if (aCada)
        QObject::connect(&relogio, &QTimer::timeout, &laco, aCada);
    relogio.start(50);
    thread->start();
    // As respostas da rede (que gravam) ficam para depois, como nas partes
    // feitas na thread da janela.
    laco.exec(QEventLoop::ExcludeSocketNotifiers);
    thread->wait();
    delete thread;
    if (!abriu) {
        qWarning() << "[Banco] a conexão do trabalho em segundo plano não abriu:" << motivo;
        if (erro)
            *erro = motivo;
    }
    return abriu;
}

bool executar(const std::function<void(Andamento& andamento)>& trabalho, const Mostrar& mostrar,
    QString* erro)
{
    Andamento andamento;
    const auto aCada = [&] {
        if (mostrar && !mostrar(andamento.feitos, andamento.total))
            andamento.parar = true;
    };
    const bool rodou = executar([&] { trabalho(andamento); }, aCada, erro);
    aCada();
    return rodou;
}

int esperasDaJanela()
{
    return esperas;
}

void definirAoAndar(std::function<void(const Andamento& andamento)> aviso)
{
    aoAndar() = std::move(aviso);
}

void definirAoTerminar(std::function<void()> aviso)
{
    aoTerminar() = std::move(aviso);
}

} // namespace SegundoPlano
