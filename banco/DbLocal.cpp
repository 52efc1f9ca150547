#include "DbLocal.h"

#include "Atividades.h"
#include "CopiaSegura.h"
#include "Descritor.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions permissoesPasta = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions permissoesArquivo = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

QString pastaDoExecutavel()
{
    return QCoreApplication::applicationDirPath();
}

// As opções só mudam a velocidade e a espera da trava: sem uma, o banco abre
// igual, e o registro diz qual faltou. O modo do diário grava no cabeçalho de
// um banco que não está em WAL: só com `gravando`.
void darOpcoes(QSqlDatabase& db, bool gravando)
{
    QSqlQuery q(db);
    for (const QString& sql : DbLocal::opcoesDaConexao())
        if (gravando == sql.startsWith(QLatin1String("PRAGMA journal_mode")) && !q.exec(sql))
            qWarning().noquote() << "[DbLocal]" << sql << "não rodou:" << Sql::textoDoErro(q);
}

QString textoMaisNovo()
{
    return QStringLiteral("Este banco de dados é de uma versão mais nova do Vindara (banco v%1, "
                          "sistema v%2).\n\nAtualize o Vindara para abrir este banco.");
}

void executarIgnorando(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning().noquote() << "[DbLocal]" << sql << "não rodou:" << Sql::textoDoErro(q);
}

// Cópia de segurança antes de migrar, em db-backup, só para o usuário.
bool copiaAntesDeMigrar(QSqlDatabase& db, int v, QString* erro)
{
    const QString pasta = DbLocal::pastaBackup();
    DbLocal::criarPastaPrivada(pasta);
    const QFileInfo info(pasta);
    if (!info.isDir() || !info.isWritable()) {
        if (erro)
            *erro
                = QStringLiteral("Não foi possível fazer a cópia de segurança antes de atualizar o "
                                 "banco: a pasta \n")
                + QDir::toNativeSeparators(pasta)
                + QStringLiteral("\nnão existe ou não é gravável para este usuário (se ela foi "
                                 "criada por um programa aberto com sudo, o dono é o root).");
        return false;
    }
    CopiaSegura::limparTemporarios(pasta);
    const QString copia = QDir::cleanPath(pasta
        + QStringLiteral("/antes-da-atualizacao-v%1-%2.db")
              .arg(v)
              .arg(Relogio::agora().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    QString motivo;
    if (!CopiaSegura::gravar(db, copia, &motivo)) {
        if (erro)
            *erro = QStringLiteral(
                        "Não foi possível fazer a cópia de segurança antes de atualizar o banco: ")
                + motivo;
        return false;
    }
    return true;
}

// A versão gravada no banco, ou false com o motivo para o usuário: uma versão
// que não se leu não é 0, que mandaria migrar de novo um banco em dia.
bool lerVersao(QSqlDatabase& db, int* v, QString* erro)
{
    bool ok = false;
    QString motivo;
    *v = DbLocal::versao(db, &ok, &motivo);
    if (!ok && erro)
        *erro = QStringLiteral("Não foi possível ler a versão do banco de dados: %1").arg(motivo);
    return ok;
}

// Um passo por transação; para no primeiro que falhar, também quando o COMMIT
// não passa (aí a transação é desfeita e nada do passo fica).
bool migrar(QSqlDatabase& db, int v, const QList<DbLocal::PassoMigracao>& passos, QString* erro)
{
    for (const DbLocal::PassoMigracao& p : passos) {
        if (p.versao <= v)
            continue;
        QString erroPasso;
        bool ok = false;
        {
            Transacao transacao(db, Transacao::Imediata);
            ok = transacao.aberta();
            if (!ok) {
                erroPasso = transacao.erro();
            } else {
                // Outro processo pode ter migrado enquanto este esperava a trava:
                // a versão lida aqui dentro é a que vale.
                int gravada = 0;
                ok = lerVersao(db, &gravada, &erroPasso);
                if (ok && gravada >= p.versao) {
                    v = gravada;
                    continue;
                }
                ok = ok && p.operacao(db, &erroPasso);
                if (ok && !DbLocal::definirVersao(db, p.versao)) {
                    ok = false;
                    erroPasso = QStringLiteral("a versão nova não pôde ser gravada");
                }
            }
            if (ok && !transacao.confirmar()) {
                ok = false;
                erroPasso = transacao.erro();
            }
        }
        if (!ok) {
            if (erro)
                *erro = QStringLiteral("Falha ao atualizar o banco para a versão %1 (%2): %3\n\n"
                                       "Nada foi alterado. Uma cópia do banco foi guardada em "
                                       "db-backup.")
                            .arg(p.versao)
                            .arg(p.descricao, erroPasso);
            return false;
        }
        qInfo().noquote() << "[DbLocal] banco atualizado para a versão" << p.versao << "-"
                          << p.descricao;
        v = p.versao;
    }
    return true;
}

// Estado dos arquivos sincronizados pela rede: os já conferidos e os que aguardam.
bool criarTabelasDosArquivos(QSqlDatabase& db, QString* erro)
{
    return Sql::executar(db,
               QStringLiteral("CREATE TABLE IF NOT EXISTS sync_arquivos_ok (chave CHAR(64) "
                              "PRIMARY KEY, em DATETIME DEFAULT '')"),
               {}, erro)
        && Sql::executar(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS sync_arquivos_espera (chave CHAR(64) "
                           "PRIMARY KEY, ate DATETIME DEFAULT '')"),
            {}, erro);
}

const QString chaveDaInstalacao = QStringLiteral("instalacao_conferida");

// O esquema que as instalações de cada início deixam só depende do esquema que
// acham (as colunas das tabelas) e do código que as roda. A marca junta os dois:
// o schema_version do SQLite, que todo CREATE, DROP ou ALTER muda (também os de
// outro processo, de outro programa, do sqlite3 na mão), e a assinatura das
// fontes do banco, com as versões do SQLite que dá as colunas e do Qt que monta
// o texto. Vazia se não deu para ler.
QString marcaDoEsquema(QSqlDatabase& db)
{
    bool ok = false;
    const QVariant versao = Sql::valor(db, QStringLiteral("PRAGMA schema_version"), {}, &ok);
    if (!ok || versao.isNull())
        return QString();
    return QStringLiteral("%1 sqlite %2 qt %3 esquema %4")
        .arg(QLatin1String(DbLocal::assinaturaDasFontes()), QLatin1String(sqlite3_libversion()),
            QLatin1String(qVersion()), versao.toString());
}

// A marca anotada pela última instalação completa é a de agora: desde ela
// nada mudou no esquema nem no código, e refazer tudo não mudaria nada.
bool instalacaoEmDia(QSqlDatabase& db)
{
    const QString marca = marcaDoEsquema(db);
    bool ok = false;
    const QVariant anotada = Sql::valor(db,
        QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"), {chaveDaInstalacao}, &ok);
    return ok && !marca.isEmpty() && anotada.toString() == marca;
}

// Anotada na mesma transação das instalações: ou as duas ficam, ou nenhuma.
bool anotarInstalacao(QSqlDatabase& db, QString* erro)
{
    const QString marca = marcaDoEsquema(db);
    if (marca.isEmpty()) // sem marca, o próximo início confere tudo de novo
        return Sql::executar(db, QStringLiteral("DELETE FROM sync_estado WHERE chave = ?"),
            {chaveDaInstalacao}, erro);
    return Sql::executar(db,
        QStringLiteral("INSERT OR REPLACE INTO sync_estado (chave, valor) VALUES (?, ?)"),
        {chaveDaInstalacao, marca}, erro);
}

// As instalações de cada início, juntas numa transação: são só DDL e o fim da
// sessão anterior, e numa transação só o disco é sincronizado uma vez. Com a
// instalação em dia, só o que não é esquema: as linhas que os gatilhos leem e
// o fim da sessão anterior.
bool instalarACadaInicio(QSqlDatabase& db, QString* erro)
{
    Transacao transacao(db, Transacao::Imediata);
    if (!transacao.aberta()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    const bool ok = instalacaoEmDia(db)
        ? DbLocal::semearEstadoDaCaptura(db, erro) && Atividades::encerrarSessaoAnterior(db, erro)
        : Atividades::migrar(db, erro) && DbLocal::instalarCaptura(db, erro)
            && criarTabelasDosArquivos(db, erro) && Atividades::instalar(db, erro)
            && anotarInstalacao(db, erro);
    if (!ok)
        return false;
    if (!transacao.confirmar()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível concluir a abertura do banco: ")
                + transacao.erro();
        return false;
    }
    return true;
}

// Um arquivo de sonda criado, escrito e apagado: só assim se sabe que a pasta
// aceita gravação (também para o root e com o limite de tamanho de arquivo).
bool pastaGravavel(const QString& pasta, QString* erro)
{
    const QByteArray sonda = QFile::encodeName(pasta + QStringLiteral("/.sonda-")
        + QString::number(QRandomGenerator::system()->generate64(), 16));
    int fd = ::open(sonda.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    int codigo = errno;
    if (ok) {
        ok = ::write(fd, "v", 1) == 1 && ::fsync(fd) == 0;
        codigo = errno;
        ::close(fd);
        ::unlink(sonda.constData());
    }
    if (ok)
        return true;
    if (erro)
        *erro = QStringLiteral("O Vindara não consegue gravar na pasta do banco de dados:\n")
            + QDir::toNativeSeparators(pasta) + QStringLiteral("\n(")
            + QString::fromLocal8Bit(std::strerror(codigo))
            + QStringLiteral(")\n\nSem isso nada do que for feito seria guardado. Confira o "
                             "espaço em disco e as permissões da pasta.");
    return false;
}

// user_version por uma conexão só de leitura, que não escreve no arquivo nem
// no -wal (o SQLite só mexe no -shm, o índice em memória compartilhada).
bool lerVersaoSoLeitura(const QString& caminho, int* v, QString* erro)
{
    const QString nome = QStringLiteral("verificacao_versao");
    QString problema;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            problema = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
                problema = q.lastError().text();
            else
                *v = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (problema.isEmpty())
        return true;
    if (erro)
        *erro = problema;
    return false;
}

// user_version direto do cabeçalho do arquivo (bytes 60 a 63), só quando o
// arquivo é o banco inteiro: sem -wal nem -journal ao lado, nada confirmado
// está fora dele. false quando não dá para saber assim; aí vale a conexão só
// de leitura, que também dá o motivo de um arquivo que não é banco.
bool versaoDoCabecalho(const QString& caminho, int* v)
{
    for (const char* sufixo : {"-wal", "-journal"}) {
        struct stat info;
        const QByteArray lado = QFile::encodeName(caminho + QLatin1String(sufixo));
        if (::lstat(lado.constData(), &info) == 0 || errno != ENOENT)
            return false;
    }
    Descritor arquivo(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC));
    unsigned char cabecalho[100];
    if (arquivo.fd() < 0
        || ::pread(arquivo.fd(), cabecalho, sizeof cabecalho, 0) != ssize_t(sizeof cabecalho)
        || std::memcmp(cabecalho, "SQLite format 3", 16) != 0)
        return false;
    *v = qFromBigEndian<qint32>(cabecalho + 60);
    return true;
}

// Um banco de antes das versões passa a ser da versão 1, só se outro processo
// não o levou adiante antes; false quando a versão não pôde ser lida.
bool marcarVersaoUm(QSqlDatabase& db, int* v, QString* erro)
{
    Transacao transacao(db, Transacao::Imediata);
    if (!lerVersao(db, v, erro))
        return false;
    if (transacao.aberta() && *v == 0 && DbLocal::definirVersao(db, 1) && transacao.confirmar())
        *v = 1;
    *v = qMax(*v, 1);
    return true;
}

// O banco novo nasce com outro nome (0600, já com o cabeçalho do SQLite) e só
// então ganha o nome de verdade, sem cobrir um que outro processo criou: nunca
// fica um vindara.db de 0 bytes para trás. 1: criado; 0: outro processo o
// criou antes; -1: falhou.
int criarBancoNovo(const QString& caminho, QString* erro)
{
    auto falhar = [&](const QString& motivo) {
        if (erro)
            *erro = QStringLiteral("Não foi possível criar o banco de dados em %1: %2")
                        .arg(QDir::toNativeSeparators(caminho), motivo);
        return -1;
    };
    const QString temporario = caminho + QStringLiteral(".novo-")
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    QString motivo;
    if (!CopiaSegura::criarPrivado(temporario, &motivo))
        return falhar(motivo);
    const QByteArray nativo = QFile::encodeName(temporario);
    const QString nome = QStringLiteral("criacao_banco");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(temporario);
        if (!db.open()) {
            motivo = db.lastError().text();
        } else {
            // Já na versão atual: outro processo que o abra antes de este
            // terminar não o toma por um banco antigo a migrar.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
                || !DbLocal::definirVersao(db, DbLocal::versaoEsquema))
                motivo = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (motivo.isEmpty() && QFileInfo(temporario).size() == 0)
        motivo = QStringLiteral("o arquivo novo ficou vazio");
    if (!motivo.isEmpty()) {
        ::unlink(nativo.constData());
        return falhar(motivo);
    }
    const QByteArray destino = QFile::encodeName(caminho);
    int resultado = 1;
    if (::link(nativo.constData(), destino.constData()) != 0) {
        const int codigo = errno;
        if (codigo == EEXIST) {
            resultado = 0;
        } else if ((codigo == EPERM || codigo == EOPNOTSUPP) && !QFileInfo::exists(caminho)) {
            // Sistema de arquivos sem links (um pen drive, por exemplo).
            if (::rename(nativo.constData(), destino.constData()) != 0)
                return falhar(QString::fromLocal8Bit(std::strerror(errno)));
            return 1;
        } else {
            ::unlink(nativo.constData());
            return falhar(QString::fromLocal8Bit(std::strerror(codigo)));
        }
    }
    ::unlink(nativo.constData());
    return resultado;
}

} // namespace

namespace DbLocal {

QString pastaDados()
{
    if (qEnvironmentVariable("APPIMAGE").isEmpty())
        return pastaDoExecutavel();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return pastaDoExecutavel();
    const QString pasta = base + QStringLiteral("/Vindara");
    QDir().mkpath(pasta);
    return pasta;
}

QString caminhoBanco()
{
    const QString pasta = pastaDados() + QStringLiteral("/db");
    criarPastaPrivada(pasta);
    return pasta + QStringLiteral("/vindara.db");
}

QString pastaBackup()
{
    return QDir::cleanPath(
        QFileInfo(caminhoBanco()).absolutePath() + QStringLiteral("/../db-backup"));
}

QString caminhoDoPrograma()
{
    const QString appimage = qEnvironmentVariable("APPIMAGE");
    if (!appimage.isEmpty() && QFileInfo(appimage).isFile())
        return appimage;
    return QCoreApplication::applicationFilePath();
}

const QStringList& opcoesDaConexao()
{
    static const QStringList lista = {
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA cache_size = -20000"),
        QStringLiteral("PRAGMA synchronous = NORMAL"),
        QStringLiteral("PRAGMA foreign_keys = OFF"),
        QStringLiteral("PRAGMA busy_timeout = 5000"),
        QStringLiteral("PRAGMA temp_store = MEMORY"),
        QStringLiteral("PRAGMA secure_delete = ON"),
    };
    return lista;
}

bool criarPastaPrivada(const QString& pasta)
{
    if (!QDir().mkpath(pasta))
        return false;
    return QFile::setPermissions(pasta, permissoesPasta);
}

bool tornarArquivoPrivado(const QString& arquivo)
{
    return QFile::setPermissions(arquivo, permissoesArquivo);
}

int versao(QSqlDatabase& db, bool* ok, QString* erro)
{
    bool rodou = false;
    QString motivo;
    const QVariant v = Sql::valor(db, QStringLiteral("PRAGMA user_version"), {}, &rodou, &motivo);
    *ok = rodou && !v.isNull();
    if (rodou && v.isNull())
        motivo = QStringLiteral("o banco não respondeu a versão");
    if (!*ok && erro)
        *erro = motivo;
    return *ok ? v.toInt() : 0;
}

bool definirVersao(QSqlDatabase& db, int n)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA user_version = %1").arg(n));
}

int versaoAtual()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen())
        return 0;
    bool ok = false;
    const int v = versao(db, &ok);
    if (!ok)
        qWarning().noquote() << "[DbLocal] a versão do banco não foi lida";
    return v;
}

bool abrir(QString* erro)
{
    return abrir(erro, passosMigracao());
}

bool conferirPastaDados(QString* erro)
{
    auto recusar = [erro](const QString& t) {
        if (erro)
            *erro = t;
        return false;
    };
    const QString dados = pastaDados();
    QStringList pastas{dados + QStringLiteral("/db")};
    // Fora do pacote a pasta de dados é a do programa, que pode ser do sistema.
    if (QDir::cleanPath(dados) != QDir::cleanPath(pastaDoExecutavel()))
        pastas.prepend(dados);
    const uid_t eu = ::geteuid();
    for (const QString& pasta : pastas) {
        const QByteArray nativo = QFile::encodeName(pasta);
        struct stat link;
        if (::lstat(nativo.constData(), &link) != 0)
            continue; // ainda não existe: será criada só para este usuário
        struct stat alvo = link;
        if (S_ISLNK(link.st_mode) && ::stat(nativo.constData(), &alvo) != 0)
            continue;
        if (S_ISLNK(link.st_mode) && (link.st_uid != eu || alvo.st_uid != eu))
            return recusar(
                QStringLiteral("A pasta de dados do Vindara é um atalho (link) para uma pasta de "
                               "outro usuário do computador:\n")
                + QDir::toNativeSeparators(pasta)
                + QStringLiteral("\n\nPor segurança o Vindara não a usa. Apague o atalho ou "
                                 "troque-o pela pasta de verdade."));
        if (alvo.st_uid != eu)
            return recusar(QStringLiteral("A pasta de dados do Vindara pertence a outro usuário "
                                          "do computador:\n")
                + QDir::toNativeSeparators(pasta)
                + QStringLiteral("\n\nPor segurança o Vindara não a usa. Confira o dono da pasta "
                                 "(se ela foi criada por um programa aberto com sudo, o dono é o "
                                 "root)."));
    }
    return true;
}

namespace {

// O que abrirSemGravar achou e concluirAbertura usa.
struct Abertura
{
    bool existia = false;
    bool concluida = true;
};

Abertura& abertura()
{
    static Abertura a;
    return a;
}

} // namespace

bool abrir(QString* erro, const QList<PassoMigracao>& passos)
{
    return abrirSemGravar(erro) && concluirAbertura(erro, passos);
}

bool abrirSemGravar(QString* erro)
{
    abertura() = Abertura{};
    if (!conferirPastaDados(erro))
        return false;
    const QString caminho = caminhoBanco();
    bool existia = QFileInfo::exists(caminho);

    // O banco que já existe abre enquanto a sonda da pasta espera o disco (o
    // fsync dela leva o tempo de um commit do sistema de arquivos) e as sobras
    // saem; um banco novo só nasce numa pasta que aceita gravação e limpa.
    const QString pasta = QFileInfo(caminho).absolutePath();
    auto prepararPasta = [pasta, caminho] {
        QString motivo;
        if (!pastaGravavel(pasta, &motivo))
            return motivo;
        // Cópias em claro que um processo derrubado deixou ao lado do banco (e
        // a da troca pela cópia boa com o nome de antes).
        CopiaSegura::limparTemporarios(pasta);
        QFile::remove(caminho + QStringLiteral(".restaurar.copiando"));
        return QString();
    };
    std::future<QString> sonda;
    if (existia)
        sonda = std::async(std::launch::async, prepararPasta);
    else if (const QString motivo = prepararPasta(); !motivo.isEmpty()) {
        if (erro)
            *erro = motivo;
        return false;
    }
    auto pastaRecusou = [&sonda, erro] {
        const QString motivo = sonda.valid() ? sonda.get() : QString();
        if (!motivo.isEmpty() && erro)
            *erro = motivo;
        return !motivo.isEmpty();
    };
    if (!existia) {
        const int criado = criarBancoNovo(caminho, erro);
        if (criado < 0)
            return false;
        existia = criado == 0;
    }

    if (existia) {
        const QFileInfo infoBanco(caminho);
        // Um arquivo vazio não é um escritório novo: algo o zerou.
        if (infoBanco.isFile() && infoBanco.size() == 0) {
            if (erro)
                *erro = QStringLiteral("O arquivo do banco de dados está vazio (0 bytes):\n")
                    + QDir::toNativeSeparators(caminho)
                    + QStringLiteral("\n\nEle não foi aberto como um escritório novo. Restaure "
                                     "uma cópia de db-backup ou apague o arquivo para começar "
                                     "do zero.");
            return false;
        }
        // Um banco de um programa mais novo é recusado antes de qualquer escrita,
        // lido só para leitura: nem ele nem o seu -wal mudam.
        int lida = 0;
        if (!versaoDoCabecalho(caminho, &lida) && !lerVersaoSoLeitura(caminho, &lida, erro))
            return false;
        if (lida > versaoEsquema) {
            if (pastaRecusou())
                return false;
            if (erro)
                *erro = textoMaisNovo().arg(lida).arg(versaoEsquema);
            // Aberta só para leitura, para quem chama ainda ver a versão.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(caminho);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.open();
            return false;
        }
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(caminho);
    if (!db.open()) {
        if (erro)
            *erro = db.lastError().text();
        return false;
    }
    // Até concluirAbertura, a conexão só lê: nem um passo esquecido grava no
    // arquivo antes de a conferência dele responder.
    executarIgnorando(db, QStringLiteral("PRAGMA query_only = 1"));
    darOpcoes(db, false);
    if (pastaRecusou()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        return false;
    }
    abertura().existia = existia;
    abertura().concluida = false;
    return true;
}

bool aberturaEmDia()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    bool ok = false;
    return db.isOpen() && versao(db, &ok) == versaoEsquema && ok && instalacaoEmDia(db);
}

bool concluirAbertura(QString* erro)
{
    return concluirAbertura(erro, passosMigracao());
}

bool concluirAbertura(QString* erro, const QList<PassoMigracao>& passos)
{
    if (abertura().concluida)
        return true;
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("o banco de dados não está aberto");
        return false;
    }
    const bool existia = abertura().existia;
    executarIgnorando(db, QStringLiteral("PRAGMA query_only = 0"));
    darOpcoes(db, true);
    // Outra janela aberta junto pode estar migrando o mesmo banco: cada passo
    // dela segura a trava de escrita, e numa máquina ocupada passa de 5 s.
    if (existia)
        executarIgnorando(db, QStringLiteral("PRAGMA busy_timeout = 60000"));
    // Com a instalação em dia, o esquema é o que a última abertura completa
    // deixou: as tabelas já estão todas lá.
    int v = 0;
    if (existia && !lerVersao(db, &v, erro))
        return false;
    const bool emDia = existia && v == versaoEsquema && instalacaoEmDia(db);
    if (!emDia && !criarTabelas(db, erro))
        return false;

    if (!existia) {
        if (!definirVersao(db, versaoEsquema)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível gravar a versão no banco de dados novo.");
            return false;
        }
    } else {
        // Outro processo pode ter migrado enquanto criarTabelas esperava a trava.
        if (!lerVersao(db, &v, erro))
            return false;
        if (v == 0 && !marcarVersaoUm(db, &v, erro))
            return false;
        if (v > versaoEsquema) {
            if (erro)
                *erro = textoMaisNovo().arg(v).arg(versaoEsquema);
            return false;
        }
        if (v < versaoEsquema) {
            if (!copiaAntesDeMigrar(db, v, erro))
                return false;
            if (!migrar(db, v, passos, erro))
                return false;
        }
        executarIgnorando(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    if (!instalarACadaInicio(db, erro))
        return false;
    abertura().concluida = true;
    return true;
}

} // namespace DbLocal
