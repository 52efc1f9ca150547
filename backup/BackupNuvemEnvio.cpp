#include "ApiHttp.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "BackupNuvemInterno.h"
#include "CopiaSegura.h"
#include "Descritor.h"
#include "LinhaDoEscritorio.h"
#include "PortaoDaRede.h"
#include "Relogio.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

// O envio do banco cifrado: cópia consistente, impressão do conteúdo, arquivo
// cifrado e o POST do arquivo, sem o banco inteiro na memória.
namespace BackupNuvem {

namespace {

const QString nomeCopia = QStringLiteral("/.backup-copia.db");
const QString nomeEnvio = QStringLiteral("/.backup-envio");
const QString nomeTrava = QStringLiteral("/.trava-backup-nuvem");

std::function<void(const QString& cifrado)> paradaDoEnvio;

// Um envio por vez em cada pasta de dados, entre processos: vazio quando outro segura a trava.
std::shared_ptr<Descritor> travarEnvio(const QString& pasta)
{
    auto d = std::make_shared<Descritor>(::open(QFile::encodeName(pasta + nomeTrava).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (d->fd() < 0 || ::flock(d->fd(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    return d;
}

// Com a trava na mão: o que um envio interrompido deixou (o cifrado e os
// temporários dele, e a cópia com o nome antigo) sai.
void limparSobras(const QString& pasta)
{
    const QStringList nomes = QDir(pasta).entryList(
        {nomeEnvio.mid(1) + QLatin1Char('*'), nomeCopia.mid(1), nomeCopia.mid(1) + "-journal"},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nome : nomes)
        if (QFile::remove(pasta + QLatin1Char('/') + nome))
            qInfo().noquote() << "[BackupNuvem] sobra de um envio interrompido apagada:" << nome;
    CopiaSegura::limparTemporarios(pasta);
}

// Códigos dos tipos de valor na impressão.
enum TipoValor { Nulo = 0, Inteiro = 1, Real = 2, Texto = 3, Blob = 4 };

QByteArray aspas(const QString& nome)
{
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + n.toUtf8() + '"';
}

// Lê uma tabela para a impressão; false quando a consulta não roda.
bool imprimirTabela(QSqlDatabase& db, const QString& tabela, BackupCripto::Sha256& h)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(") + QString::fromUtf8(aspas(tabela)) + ')'))
        return true;
    QList<QByteArray> colunas;
    while (info.next()) {
        const QString nome = info.value(1).toString();
        if (tabela == QLatin1String("meu_cadastro")
            && (nome == QLatin1String("backup_ultimo_hash")
                || nome == QLatin1String("backup_ultimo_envio")))
            continue;
        colunas << aspas(nome);
    }
    if (colunas.isEmpty())
        return true;
    const QByteArray lista = colunas.join(',');
    h.adicionar(QByteArray("\x01") + tabela.toUtf8() + QByteArray("\x01") + lista);

    const QString base = QStringLiteral("SELECT ") + QString::fromUtf8(lista)
        + QStringLiteral(" FROM ") + QString::fromUtf8(aspas(tabela));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(base + QStringLiteral(" ORDER BY rowid"))) {
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        if (!q.exec(base + QStringLiteral(" ORDER BY 1")))
            return false;
    }
    // O tipo de cada valor é o que o driver do SQLite dá ao QVariant.
    while (q.next()) {
        h.adicionar(QByteArray("\x02"));
        const QSqlRecord rec = q.record();
        for (int i = 0; i < colunas.size(); ++i) {
            const QVariant v = rec.value(i);
            int tipo = Texto;
            QByteArray bytes;
            if (v.isNull()) {
                tipo = Nulo;
            } else {
                switch (v.typeId()) {
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::ULongLong:
                    tipo = Inteiro;
                    bytes = QByteArray::number(v.toLongLong());
                    break;
                case QMetaType::Double:
                    tipo = Real;
                    bytes = QByteArray::number(v.toDouble(), 'g', 17);
                    break;
                case QMetaType::QByteArray:
                    tipo = Blob;
                    bytes = v.toByteArray();
                    break;
                default:
                    bytes = v.toString().toUtf8();
                }
            }
            h.adicionar(QByteArray::number(tipo) + ':' + bytes + QByteArray("\x03"));
        }
    }
    return true;
}

void remover(const QString& arquivo)
{
    QFile::remove(arquivo);
}

} // namespace

void definirParadaDoEnvio(std::function<void(const QString& cifrado)> parada)
{
    paradaDoEnvio = std::move(parada);
}

QString impressaoDoBanco(const QString& caminho)
{
    const QString nome = QStringLiteral("backup_impressao");
    QString resultado;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            BackupCripto::Sha256 h;
            bool ok = true;
            {
                QSqlQuery v(db);
                if (v.exec(QStringLiteral("PRAGMA user_version")) && v.next())
                    h.adicionar("v" + v.value(0).toString().toUtf8());
                QStringList tabelas;
                QSqlQuery t(db);
                if (t.exec(QStringLiteral(
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name")))
                    while (t.next())
                        tabelas << t.value(0).toString();
                for (const QString& tabela : std::as_const(tabelas))
                    if (!(ok = imprimirTabela(db, tabela, h)))
                        break;
            }
            if (ok)
                resultado = h.hex();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return resultado;
}

void enviar(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar)
{
    if (!enviaDaqui()) {
        if (aoTerminar)
            aoTerminar(ResultadoEnvio::Pulado,
                PortaoDaRede::soNoResponsavel(QStringLiteral("O backup na nuvem")));
        return;
    }
    subir(rede, forcar, std::move(aoTerminar));
}

void subir(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar)
{
    auto responder = [aoTerminar](ResultadoEnvio r, const QString& texto) {
        if (aoTerminar)
            aoTerminar(r, texto);
    };
    const QString token = ApiHttp::tokenApi();
    const QByteArray chave = QByteArray::fromBase64(campo("backup_chave_dados").toLatin1());
    if (token.isEmpty() || chave.size() != 32 || !rede) {
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("O backup na nuvem não está ativado neste computador."));
        return;
    }
    const QString pasta = Interno::pastaDoBanco();
    std::shared_ptr<Descritor> trava = travarEnvio(pasta);
    if (!trava) {
        responder(ResultadoEnvio::Pulado,
            QStringLiteral("Outro backup na nuvem desta pasta de dados já está em andamento."));
        return;
    }
    limparSobras(pasta);

    // A cópia em claro nasce 0600, travada enquanto este envio a usa: se o
    // processo cair, a abertura seguinte do banco a apaga.
    QString copia;
    int fdCopia = -1;
    QString erro;
    if (!CopiaSegura::criarTemporario(pasta + nomeCopia, &copia, &fdCopia, &erro)) {
        responder(
            ResultadoEnvio::Falhou, QStringLiteral("Não foi possível copiar o banco: ") + erro);
        return;
    }
    auto travaCopia = std::make_unique<Descritor>(fdCopia);
    const QString envio = pasta + nomeEnvio + QLatin1Char('-')
        + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".bin");
    auto apagarCopia = [&] {
        remover(copia);
        remover(copia + QStringLiteral("-journal"));
        travaCopia.reset();
    };

    {
        // O caminho vai ligado, não colado no texto do comando.
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(copia);
        if (!q.exec()) {
            const QString erroBanco = q.lastError().text();
            apagarCopia();
            responder(ResultadoEnvio::Falhou,
                QStringLiteral("Não foi possível copiar o banco: ") + erroBanco);
            return;
        }
    }
    Interno::pontoDeParada("copia_do_envio_feita");
    QString impressao = impressaoDoBanco(copia);
    if (impressao.isEmpty())
        impressao = BackupCripto::sha256Arquivo(copia);
    if (!forcar && impressao == campo("backup_ultimo_hash")) {
        apagarCopia();
        responder(ResultadoEnvio::Pulado, QStringLiteral("Nada mudou desde o último backup."));
        return;
    }
    QString lido;
    const bool cifrou = BackupCripto::cifrarArquivo(copia, envio, chave, &erro, &lido);
    apagarCopia();
    if (!cifrou) {
        remover(envio);
        responder(ResultadoEnvio::Falhou, erro);
        return;
    }
    if (paradaDoEnvio)
        paradaDoEnvio(envio);
    // O que sobe é o que foi lido da cópia: decifrado e descompactado de novo,
    // tem de dar o mesmo resumo.
    QString conferido;
    if (!BackupCripto::conferirArquivo(envio, chave, &conferido, &erro) || conferido != lido) {
        remover(envio);
        qWarning().noquote() << "[BackupNuvem] o arquivo cifrado não confere com a cópia:" << erro;
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("O arquivo do backup não conferiu depois de cifrado; nada foi "
                           "enviado. Tente de novo."));
        return;
    }
    const QString digest = BackupCripto::sha256Arquivo(envio);
    auto arquivo = std::make_unique<QFile>(envio);
    if (digest.isEmpty() || !arquivo->open(QIODevice::ReadOnly)) {
        remover(envio);
        responder(ResultadoEnvio::Falhou, QStringLiteral("Não foi possível ler o backup cifrado."));
        return;
    }
    // O arquivo aberto continua legível depois de sair da pasta: nada fica
    // para trás se o processo cair no meio do envio.
    ::unlink(QFile::encodeName(envio).constData());
    const qint64 tamanho = arquivo->size();

    QNetworkRequest req = Interno::pedido(QStringLiteral("/v1/backup/versoes"), token);
    req.setTransferTimeout(Interno::limiteArquivoMs);
    req.setRawHeader("Content-Type", "application/octet-stream");
    req.setHeader(QNetworkRequest::ContentLengthHeader, tamanho);
    req.setRawHeader("X-Backup-Sha256", digest.toLatin1());
    const qint64 versaoChaveiro = campo("backup_chaveiro_versao").toLongLong();
    if (versaoChaveiro > 0)
        req.setRawHeader("X-Backup-Chaveiro-Versao", QByteArray::number(versaoChaveiro));

    QFile* corpo = arquivo.release();
    QNetworkReply* r = rede->post(req, corpo);
    corpo->setParent(r);
    // O prazo cobre o envio do arquivo inteiro: o do pedido só conta o tempo sem bytes.
    LeituraHttp::limitar(r, {Interno::limitesJson.bytes, 4 * 60 * 60 * 1000});
    QObject::connect(r, &QNetworkReply::finished, r, [r, responder, impressao, tamanho, trava] {
        r->deleteLater();
        const int status = Interno::statusDe(r);
        if (status != 201) {
            const QJsonObject obj
                = status ? QJsonDocument::fromJson(LeituraHttp::corpo(r)).object() : QJsonObject();
            responder(ResultadoEnvio::Falhou, mensagemDeErro(status, obj, LeituraHttp::erro(r)));
            return;
        }
        QString erroBanco;
        if (!executar(LinhaDoEscritorio::sqlGravar(
                          QStringLiteral("backup_ultimo_hash = ?, backup_ultimo_envio = ?")),
                {impressao, Relogio::agoraUtc().toString(Qt::ISODateWithMs)}, &erroBanco))
            qWarning() << "[BackupNuvem] envio feito, mas não foi possível anotá-lo:" << erroBanco;
        responder(ResultadoEnvio::Enviado,
            QStringLiteral("Backup enviado (%1 KB).").arg(qMax<qint64>(1, tamanho / 1024)));
    });
}

} // namespace BackupNuvem
