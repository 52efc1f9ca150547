#include "PessoasListaTrabalho.h"

#include "DbLocal.h"
#include "Sql.h"

#include <QDebug>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>

struct PessoasListaTrabalho::Dados
{
    std::mutex trava;
    std::condition_variable mudou;
    // O pedido da vez (um só: quem pede espera o fim) e o arquivo dele.
    std::function<void()> pedido;
    QString arquivo;
    bool feito = false;
    bool abriu = false;
    QString motivo;
    bool fim = false;
    // A conexão da thread enquanto um pedido roda, para interromper().
    sqlite3* alca = nullptr;
    QThread* thread = nullptr;
};

namespace {

std::atomic<qint64> numero{0};

// A conexão da thread, aberta no primeiro pedido (e de novo se o arquivo da
// conexão padrão mudar), com as opções de sempre.
class Conexao
{
public:
    ~Conexao() { fechar(); }

    bool abrir(const QString& arquivo, QString* motivo)
    {
        if (m_db.isOpen() && m_db.databaseName() == arquivo)
            return true;
        fechar();
        m_nome = QStringLiteral("pessoas_lista_%1").arg(++numero);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        m_db.setDatabaseName(arquivo);
        if (!m_db.open()) {
            *motivo = Sql::textoDoErro(m_db.lastError().text());
            fechar();
            return false;
        }
        QSqlQuery q(m_db);
        // As opções só mudam a velocidade e a espera da trava.
        for (const QString& sql : DbLocal::opcoesDaConexao())
            if (!q.exec(sql))
                qWarning().noquote()
                    << "[PessoasLista]" << sql << "não rodou:" << Sql::textoDoErro(q);
        m_daThread.emplace(m_db);
        return true;
    }

    sqlite3* alca() const { return Sql::alca(m_db); }

private:
    void fechar()
    {
        m_daThread.reset();
        if (m_nome.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
        m_nome.clear();
    }

    QString m_nome;
    QSqlDatabase m_db;
    std::optional<Sql::ConexaoDaThread> m_daThread;
};

void rodar(PessoasListaTrabalho::Dados& d)
{
    Conexao conexao;
    std::unique_lock<std::mutex> trava(d.trava);
    for (;;) {
        d.mudou.wait(trava, [&d] { return d.fim || d.pedido; });
        if (d.fim)
            return;
        const std::function<void()> pedido = std::move(d.pedido);
        d.pedido = nullptr;
        const QString arquivo = d.arquivo;
        trava.unlock();
        QString motivo;
        const bool abriu = conexao.abrir(arquivo, &motivo);
        if (abriu) {
            {
                const std::lock_guard<std::mutex> comAlca(d.trava);
                d.alca = conexao.alca();
            }
            pedido();
        }
        trava.lock();
        d.alca = nullptr;
        d.abriu = abriu;
        d.motivo = motivo;
        d.feito = true;
        d.mudou.notify_all();
    }
}

} // namespace

PessoasListaTrabalho::PessoasListaTrabalho()
    : d(std::make_shared<Dados>())
{
    Dados* dados = d.get();
    d->thread = QThread::create([dados] { rodar(*dados); });
    d->thread->start();
}

PessoasListaTrabalho::~PessoasListaTrabalho()
{
    {
        const std::lock_guard<std::mutex> trava(d->trava);
        d->fim = true;
        if (d->alca)
            sqlite3_interrupt(d->alca);
        d->mudou.notify_all();
    }
    d->thread->wait();
    delete d->thread;
}

bool PessoasListaTrabalho::executar(const std::function<void()>& trabalho, QString* erro)
{
    const QString arquivo
        = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    if (arquivo.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("o banco não está aberto");
        return false;
    }
    QEventLoop laco;
    // O aviso do fim vai para o laço antes de `feito`: quem espera só solta o
    // laço depois de ver `feito`.
    const auto pedido = [&trabalho, &laco, dados = d.get()] {
        trabalho();
        const std::lock_guard<std::mutex> trava(dados->trava);
        QMetaObject::invokeMethod(
            &laco, [&laco] { laco.quit(); }, Qt::QueuedConnection);
    };
    {
        const std::lock_guard<std::mutex> trava(d->trava);
        d->feito = false;
        d->arquivo = arquivo;
        d->pedido = pedido;
        d->mudou.notify_all();
    }
    // Quem sair da espera antes (o programa saindo) espera o fim aqui.
    const std::shared_ptr<Dados> dados = d;
    laco.exec(QEventLoop::ExcludeSocketNotifiers);
    std::unique_lock<std::mutex> trava(dados->trava);
    dados->mudou.wait(trava, [&dados] { return dados->feito; });
    if (!dados->abriu) {
        qWarning() << "[PessoasLista] a conexão da lista não abriu:" << dados->motivo;
        if (erro)
            *erro = dados->motivo;
    }
    return dados->abriu;
}

void PessoasListaTrabalho::interromper()
{
    const std::lock_guard<std::mutex> trava(d->trava);
    if (d->alca)
        sqlite3_interrupt(d->alca);
}
