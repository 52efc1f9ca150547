#include "ApiHttp.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "BackupNuvemInterno.h"
#include "CopiaSegura.h"
#include "DbLocal.h"
#include "Descritor.h"
#include "LinhaDoEscritorio.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"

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
#include <QThread>
#include <QTimer>
#include <atomic>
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

// Lê uma tabela para a impressão; false quando a consulta não roda ou o
// trabalho foi interrompido.
bool imprimirTabela(QSqlDatabase& db, const QString& tabela, BackupCripto::Sha256& h,
    const std::function<bool()>& seguir)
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
    qint64 linhas = 0;
    while (q.next()) {
        if ((++linhas & 0xfff) == 0 && !seguir())
            return false;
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

// A impressão com o progresso por tabela (feitas, total); o progresso false
// interrompe e a impressão sai vazia. Cada chamada tem a sua conexão, porque
// roda na thread do trabalho.
QString imprimir(const QString& caminho, const BackupCripto::Progresso& progresso)
{
    static std::atomic<int> contador{0};
    const QString nome = QStringLiteral("backup_impressao-%1").arg(++contador);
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
                qint64 feitas = 0;
                const qint64 total = tabelas.size();
                const auto seguir
                    = [&] { return !progresso || progresso(feitas, qMax<qint64>(1, total)); };
                for (const QString& tabela : std::as_const(tabelas)) {
                    if (!(ok = seguir() && imprimirTabela(db, tabela, h, seguir)))
                        break;
                    ++feitas;
                }
                ok = ok && seguir();
            }
            if (ok)
                resultado = h.hex();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return resultado;
}

std::function<void()> passoDeTeste;

// O progresso de uma etapa (de `de` a `ate` por cento) mandado à janela só
// quando o número muda; false quando o trabalho deve parar.
class Aviso
{
public:
    Aviso(QObject* contexto, AoProgredir progresso)
        : m_contexto(contexto)
        , m_progresso(std::move(progresso))
    {
    }

    void mandar(int porcento)
    {
        if (!m_progresso || m_ultimo.exchange(porcento) == porcento)
            return;
        QMetaObject::invokeMethod(
            m_contexto, [p = m_progresso, porcento] { p(porcento); }, Qt::QueuedConnection);
    }

    BackupCripto::Progresso etapa(int de, int ate, const std::atomic<bool>& parar)
    {
        return [this, de, ate, &parar](qint64 feito, qint64 total) {
            mandar(de + int((ate - de) * feito / qMax<qint64>(1, total)));
            return !parar.load();
        };
    }

private:
    QObject* m_contexto;
    AoProgredir m_progresso;
    std::atomic<int> m_ultimo{-1};
};

} // namespace

void definirParadaDoEnvio(std::function<void(const QString& cifrado)> parada)
{
    paradaDoEnvio = std::move(parada);
}

void definirPassoNoTrabalho(std::function<void()> passo)
{
    passoDeTeste = std::move(passo);
}

void Interno::passoNoTrabalho()
{
    if (passoDeTeste)
        passoDeTeste();
}

QString impressaoDoBanco(const QString& caminho)
{
    return imprimir(caminho, {});
}

void enviar(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar, AoProgredir progresso,
    std::function<void()> aoPostar)
{
    bool lido = false;
    QString erro;
    const bool daqui = enviaDaqui(&lido, &erro);
    if (!lido) {
        if (aoTerminar)
            aoTerminar(ResultadoEnvio::Falhou,
                QStringLiteral("Não foi possível ler a configuração do backup neste computador; "
                               "nada foi enviado: ")
                    + erro);
        return;
    }
    if (!daqui) {
        if (aoTerminar)
            aoTerminar(ResultadoEnvio::Pulado,
                PortaoDaRede::soNoResponsavel(QStringLiteral("O backup na nuvem")));
        return;
    }
    subir(rede, forcar, std::move(aoTerminar), std::move(progresso), std::move(aoPostar));
}

namespace {

using Responder = std::function<void(ResultadoEnvio r, const QString& texto)>;

// O que o trabalho do envio leva e devolve entre a janela e a thread dele.
struct Envio
{
    QString copia;
    std::unique_ptr<Descritor> travaCopia;
    QString envio;
    QByteArray chave;
    qint64 versaoChaveiro = 0;
    QString ultimoHash;
    bool forcar = false;
    QString impressao;
    QString lido;
    QString digest;
    QString erro;
    bool pulado = false;
    bool cifrou = false;
    bool conferiu = false;
    std::unique_ptr<Aviso> aviso;

    // Um trabalho abandonado (o gerenciador de rede destruído) não deixa
    // arquivo; o que já subiu foi tirado da pasta antes.
    ~Envio()
    {
        apagarCopia();
        remover(envio);
    }

    void apagarCopia()
    {
        remover(copia);
        remover(copia + QStringLiteral("-journal"));
        travaCopia.reset();
    }
};

// Na thread do trabalho, numa conexão só dela: a cópia consistente do banco.
// A janela segue enquanto ela corre, e as gravações dela não esperam por esta
// leitura (WAL). false com o motivo em `e.erro`.
bool copiar(Envio& e, const QString& banco)
{
    const QString nome = QStringLiteral("backup_copia-%1").arg(quintptr(&e), 0, 16);
    QString erro;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(banco);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            erro = Sql::textoDoErro(db.lastError().text());
        } else {
            // O caminho vai ligado, não colado no texto do comando.
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(e.copia);
            if (!q.exec())
                erro = Sql::textoDoErro(q);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (erro.isEmpty())
        return true;
    e.erro = QStringLiteral("Não foi possível copiar o banco: ") + erro;
    e.apagarCopia();
    return false;
}

// Na thread do trabalho: impressão e, se mudou (ou forçado), o arquivo cifrado.
void imprimirECifrar(Envio& e, const std::atomic<bool>& parar)
{
    e.impressao = imprimir(e.copia, e.aviso->etapa(0, 30, parar));
    if (parar)
        return e.apagarCopia();
    if (e.impressao.isEmpty())
        e.impressao = BackupCripto::sha256Arquivo(e.copia);
    Interno::passoNoTrabalho();
    if (!e.forcar && e.impressao == e.ultimoHash) {
        e.pulado = true;
        return e.apagarCopia();
    }
    e.cifrou = BackupCripto::cifrarArquivo(
        e.copia, e.envio, e.chave, &e.erro, &e.lido, e.aviso->etapa(30, 60, parar));
    e.apagarCopia();
    if (!e.cifrou)
        remover(e.envio);
}

// Na thread do trabalho: o que sobe é o que foi lido da cópia; decifrado e
// descompactado de novo, tem de dar o mesmo resumo.
void conferir(Envio& e, const std::atomic<bool>& parar)
{
    QString conferido;
    e.conferiu = BackupCripto::conferirArquivo(
                     e.envio, e.chave, &conferido, &e.erro, e.aviso->etapa(60, 80, parar))
        && conferido == e.lido;
    if (e.conferiu)
        e.digest = BackupCripto::sha256Arquivo(e.envio);
    else
        remover(e.envio);
}

void postar(QNetworkAccessManager* rede, const QString& token, std::shared_ptr<Envio> e,
    std::shared_ptr<Descritor> trava, const Responder& responder,
    const std::function<void()>& aoPostar)
{
    auto arquivo = std::make_unique<QFile>(e->envio);
    if (e->digest.isEmpty() || !arquivo->open(QIODevice::ReadOnly)) {
        remover(e->envio);
        responder(ResultadoEnvio::Falhou, QStringLiteral("Não foi possível ler o backup cifrado."));
        return;
    }
    // O arquivo aberto continua legível depois de sair da pasta: nada fica
    // para trás se o processo cair no meio do envio.
    ::unlink(QFile::encodeName(e->envio).constData());
    const qint64 tamanho = arquivo->size();

    QNetworkRequest req = Interno::pedido(QStringLiteral("/v1/backup/versoes"), token);
    req.setTransferTimeout(Interno::limiteArquivoMs);
    req.setRawHeader("Content-Type", "application/octet-stream");
    req.setHeader(QNetworkRequest::ContentLengthHeader, tamanho);
    req.setRawHeader("X-Backup-Sha256", e->digest.toLatin1());
    if (e->versaoChaveiro > 0)
        req.setRawHeader("X-Backup-Chaveiro-Versao", QByteArray::number(e->versaoChaveiro));

    QFile* corpo = arquivo.release();
    QNetworkReply* r = rede->post(req, corpo);
    corpo->setParent(r);
    // O prazo cobre o envio do arquivo inteiro: o do pedido só conta o tempo sem bytes.
    LeituraHttp::limitar(r, {Interno::limitesJson.bytes, 4 * 60 * 60 * 1000});
    QObject::connect(r, &QNetworkReply::uploadProgress, r, [e](qint64 foi, qint64 total) {
        if (total > 0)
            e->aviso->mandar(80 + int(20 * foi / total));
    });
    const QString impressao = e->impressao;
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
    if (aoPostar)
        aoPostar();
}

} // namespace

void subir(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar, AoProgredir progresso,
    std::function<void()> aoPostar)
{
    const Responder responder = [aoTerminar](ResultadoEnvio r, const QString& texto) {
        if (aoTerminar)
            aoTerminar(r, texto);
    };
    const QString token = ApiHttp::tokenApi();
    QString chaveTexto, erroLido;
    if (!lerDoCadastro("backup_chave_dados", &chaveTexto, &erroLido)) {
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("Não foi possível ler a chave do backup neste computador: ") + erroLido);
        return;
    }
    const QByteArray chave = QByteArray::fromBase64(chaveTexto.toLatin1());
    if (token.isEmpty() || chave.size() != 32 || !rede) {
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("O backup na nuvem não está ativado neste computador."));
        return;
    }
    // A versão diz ao serviço qual chaveiro abre este backup; sem ela lida, um
    // backup enviado poderia não abrir depois.
    QString versaoTexto;
    if (!lerDoCadastro("backup_chaveiro_versao", &versaoTexto, &erroLido)) {
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("Não foi possível ler a versão da chave do backup neste computador; "
                           "nada foi enviado: ")
                + erroLido);
        return;
    }
    // Sem a impressão do último envio lida, não há como saber se algo mudou.
    QString ultimoHash;
    if (!forcar && !lerDoCadastro("backup_ultimo_hash", &ultimoHash, &erroLido)) {
        responder(ResultadoEnvio::Falhou,
            QStringLiteral("Não foi possível ler o último backup enviado deste computador; "
                           "nada foi enviado: ")
                + erroLido);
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
    auto e = std::make_shared<Envio>();
    int fdCopia = -1;
    QString erro;
    if (!CopiaSegura::criarTemporario(pasta + nomeCopia, &e->copia, &fdCopia, &erro)) {
        responder(
            ResultadoEnvio::Falhou, QStringLiteral("Não foi possível copiar o banco: ") + erro);
        return;
    }
    e->travaCopia = std::make_unique<Descritor>(fdCopia);
    e->envio = pasta + nomeEnvio + QLatin1Char('-')
        + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".bin");
    e->chave = chave;
    e->forcar = forcar;
    e->versaoChaveiro = versaoTexto.toLongLong();
    e->ultimoHash = ultimoHash;
    e->aviso = std::make_unique<Aviso>(rede, std::move(progresso));

    e->aviso->mandar(0);

    QPointer<QNetworkAccessManager> dono(rede);
    Interno::emSegundoPlano(
        rede,
        [e, banco = DbLocal::caminhoBanco()](const std::atomic<bool>& parar) {
            if (!copiar(*e, banco))
                return;
            Interno::pontoDeParada("copia_do_envio_feita");
            imprimirECifrar(*e, parar);
        },
        [dono, token, e, trava, responder, aoPostar] {
            if (e->pulado) {
                responder(
                    ResultadoEnvio::Pulado, QStringLiteral("Nada mudou desde o último backup."));
                return;
            }
            if (!e->cifrou) {
                responder(ResultadoEnvio::Falhou, e->erro);
                return;
            }
            if (paradaDoEnvio)
                paradaDoEnvio(e->envio);
            Interno::emSegundoPlano(
                dono, [e](const std::atomic<bool>& parar) { conferir(*e, parar); },
                [dono, token, e, trava, responder, aoPostar] {
                    if (!e->conferiu) {
                        qWarning().noquote()
                            << "[BackupNuvem] o arquivo cifrado não confere com a cópia:"
                            << e->erro;
                        responder(ResultadoEnvio::Falhou,
                            QStringLiteral("O arquivo do backup não conferiu depois de cifrado; "
                                           "nada foi enviado. Tente de novo."));
                        return;
                    }
                    postar(dono, token, e, trava, responder, aoPostar);
                });
        });
}

} // namespace BackupNuvem
