#include "CopiaSegura.h"
#include "Descritor.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString marcaTemporario = QStringLiteral(".copiando-");
// O nome do temporário antes da trava: a limpeza não o vê como abandonado no
// instante entre criar o arquivo e travá-lo.
const QString marcaCriacao = QStringLiteral(".abrindo-");

std::function<void(const QString&)> paradaDaCopia;

QString textoErrno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString sufixoAleatorio()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

namespace CopiaSegura {

void definirParadaDaCopia(std::function<void(const QString&)> parada)
{
    paradaDaCopia = std::move(parada);
}

bool criarPrivado(const QString& arquivo, QString* erro)
{
    const int fd = ::open(QFile::encodeName(arquivo).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (erro)
            *erro = textoErrno();
        return false;
    }
    ::close(fd);
    return true;
}

bool conferir(const QString& arquivo, int* versao, QString* motivo)
{
    auto falhar = [motivo](const QString& m) {
        if (motivo)
            *motivo = m;
        return false;
    };
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return falhar(QStringLiteral("o arquivo não abre: ") + f.errorString());
        if (f.size() == 0)
            return falhar(QStringLiteral("o arquivo está vazio (0 bytes)"));
        if (f.read(16) != QByteArray("SQLite format 3", 16))
            return falhar(QStringLiteral("o arquivo não é um banco de dados"));
    }
    // immutable: sem travas, sem -wal nem -shm; o arquivo é só lido.
    const QString nome = QStringLiteral("conferencia_")
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    QString problema;
    int lida = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QStringLiteral("file:")
            + QString::fromLatin1(QUrl::toPercentEncoding(
                QFileInfo(arquivo).absoluteFilePath(), QByteArrayLiteral("/")))
            + QStringLiteral("?immutable=1"));
        if (!db.open()) {
            problema = QStringLiteral("o banco não abre: ") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
                problema = QStringLiteral("o banco não pôde ser lido: ") + q.lastError().text();
            } else {
                lida = q.value(0).toInt();
                QSqlQuery c(db);
                if (!c.exec(QStringLiteral("PRAGMA quick_check")) || !c.next())
                    problema
                        = QStringLiteral("o banco não pôde ser conferido: ") + c.lastError().text();
                else if (c.value(0).toString() != QLatin1String("ok"))
                    problema = QStringLiteral("o banco está danificado (") + c.value(0).toString()
                        + QLatin1Char(')');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (!problema.isEmpty())
        return falhar(problema);
    if (versao)
        *versao = lida;
    return true;
}

bool criarTemporario(const QString& base, QString* caminho, int* fd, QString* erro)
{
    auto falhar = [erro](const QString& m) {
        if (erro)
            *erro = m;
        return false;
    };
    const QString sufixo = sufixoAleatorio();
    const QString temporario = base + marcaTemporario + sufixo;
    const QByteArray caminhoTemporario = QFile::encodeName(temporario);
    const QByteArray caminhoCriacao = QFile::encodeName(base + marcaCriacao + sufixo);
    // O temporário é só deste processo: criado aqui (0600) com um nome que a
    // limpeza de outro processo não apaga, travado, e só então renomeado para
    // o nome que ela confere (a trava acompanha o arquivo).
    const int novo = ::open(
        caminhoCriacao.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (novo < 0)
        return falhar(textoErrno());
    if (::flock(novo, LOCK_EX | LOCK_NB) != 0
        || std::rename(caminhoCriacao.constData(), caminhoTemporario.constData()) != 0) {
        const QString motivo = textoErrno();
        ::unlink(caminhoCriacao.constData());
        ::close(novo);
        return falhar(motivo);
    }
    *caminho = temporario;
    *fd = novo;
    return true;
}

bool gravar(QSqlDatabase& db, const QString& destino, QString* erro)
{
    auto falhar = [erro](const QString& m) {
        if (erro)
            *erro = m;
        return false;
    };
    QString temporario;
    int fd = -1;
    if (!criarTemporario(destino, &temporario, &fd, erro))
        return false;
    Descritor trava(fd);
    const QByteArray caminhoTemporario = QFile::encodeName(temporario);
    auto desistir = [&](const QString& m) {
        ::unlink(caminhoTemporario.constData());
        QFile::remove(temporario + QStringLiteral("-journal"));
        return falhar(m);
    };
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(temporario);
        if (!q.exec())
            return desistir(Sql::textoDoErro(q));
    }
    if (::fsync(trava.fd()) != 0)
        return desistir(textoErrno());
    // O nome ainda tem de ser o do arquivo criado aqui (e não um recriado por
    // outro caminho depois de apagado).
    struct stat nosso, noNome;
    if (::fstat(trava.fd(), &nosso) != 0 || ::stat(caminhoTemporario.constData(), &noNome) != 0
        || nosso.st_ino != noNome.st_ino || nosso.st_dev != noNome.st_dev)
        return desistir(QStringLiteral("o arquivo temporário da cópia foi trocado"));
    if (paradaDaCopia)
        paradaDaCopia(temporario);
    QString motivo;
    if (!conferir(temporario, nullptr, &motivo))
        return desistir(QStringLiteral("a cópia gravada não passou na conferência: ") + motivo);
    // rename() troca o arquivo de uma vez, mesmo que já exista um com o nome.
    if (std::rename(caminhoTemporario.constData(), QFile::encodeName(destino).constData()) != 0)
        return desistir(textoErrno());
    return true;
}

void limparTemporarios(const QString& pasta)
{
    // Uma leitura só da pasta (a do banco é lida a cada início). Como em
    // QDir::Files: arquivos, também por link, a marca sem diferença de caixa.
    QStringList nomes, criadosVelhos;
    const qint64 agoraMs = QDateTime::currentMSecsSinceEpoch();
    DIR* dir = ::opendir(QFile::encodeName(pasta).constData());
    if (!dir)
        return;
    while (const dirent* entrada = ::readdir(dir)) {
        const QString nome = QFile::decodeName(entrada->d_name);
        const bool temporario = nome.contains(marcaTemporario, Qt::CaseInsensitive);
        const bool criado = nome.contains(marcaCriacao, Qt::CaseInsensitive);
        if (!temporario && !criado)
            continue;
        const QString caminho = pasta + QLatin1Char('/') + nome;
        struct stat info;
        if (::stat(QFile::encodeName(caminho).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (temporario)
            nomes << nome;
        // Um nome de criação só fica para trás se o processo morreu entre criar e
        // renomear (um instante): vazio e velho, sai.
        const qint64 modificadoMs
            = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        if (criado && info.st_size == 0 && (agoraMs - modificadoMs) / 1000 > 60)
            criadosVelhos << caminho;
    }
    ::closedir(dir);
    for (const QString& caminho : std::as_const(criadosVelhos))
        QFile::remove(caminho);
    const QString diario = QStringLiteral("-journal");
    for (const QString& nome : nomes) {
        const QString caminho = pasta + QLatin1Char('/') + nome;
        // O diário do SQLite acompanha o seu temporário: sai com ele, ou se
        // ficou sozinho.
        if (nome.endsWith(diario)) {
            if (!nomes.contains(nome.chopped(diario.size())))
                QFile::remove(caminho);
            continue;
        }
        const QByteArray nativo = QFile::encodeName(caminho);
        Descritor trava(::open(nativo.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (trava.fd() < 0)
            continue;
        // Travado: outro processo ainda escreve nele.
        if (::flock(trava.fd(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QFile::remove(caminho + diario);
        if (::unlink(nativo.constData()) == 0)
            qInfo().noquote() << "[CopiaSegura] temporário de uma cópia interrompida apagado:"
                              << nome;
    }
}

} // namespace CopiaSegura
