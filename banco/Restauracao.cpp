#include "CopiaSegura.h"
#include "DbLocal.h"
#include "Relogio.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <functional>
#include <sys/stat.h>

// Troca do banco pelo que a recuperação do backup deixou em vindara.db.restaurar.
// O banco em uso vai para db-backup/antes-da-restauracao-...; só um banco que
// com certeza não tem dados é apagado, e nunca um -wal.
//
// A troca é anotada em vindara.db.troca antes de qualquer arquivo sair do
// lugar: se o programa cair no meio, o próximo início lê a anotação e termina
// a troca (o restaurado já está no lugar) ou a desfaz (ainda há .restaurar).
namespace {

int pausaEntreTentativas = 250;
constexpr int tentativas = 40;
std::function<void(const QString&)> paradaDaTroca;

const QStringList sufixos{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool tentar(const std::function<bool()>& operacao)
{
    for (int i = 0; i < tentativas; ++i) {
        if (operacao())
            return true;
        QThread::msleep(pausaEntreTentativas);
    }
    return false;
}

void parada(const QString& passo)
{
    if (paradaDaTroca)
        paradaDaTroca(passo);
}

// Vazio só quando as três contagens rodam e dão zero. Um arquivo que não abre,
// que não é banco, sem as tabelas ou ocupado pode ter dados: fica guardado.
// Um -wal sem o arquivo principal é do banco vivo: também fica.
bool bancoVazio(const QString& caminho)
{
    if (!QFileInfo::exists(caminho))
        return !QFileInfo::exists(caminho + QStringLiteral("-wal"));
    // O -wal pode ter transações confirmadas: não é apagado, vai junto.
    if (QFileInfo::exists(caminho + QStringLiteral("-wal")))
        return false;
    const QString nomeConexao = QStringLiteral("verificacao_banco_vazio");
    bool vazio = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeConexao);
        db.setDatabaseName(caminho);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            vazio = false;
        } else {
            for (const char* tabela : {"meu_cadastro", "pessoas", "imoveis"}) {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela)))
                    || !q.next() || q.value(0).toLongLong() > 0) {
                    vazio = false;
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nomeConexao);
    return vazio;
}

// Põe de volta o que foi para a pasta, sem cobrir nada que esteja no lugar.
bool devolver(const QString& banco, const QString& pasta)
{
    bool ok = true;
    for (const QString& sufixo : sufixos) {
        const QString guardado = pasta + QLatin1Char('/') + QFileInfo(banco).fileName() + sufixo;
        if (!QFileInfo::exists(guardado))
            continue;
        if (QFileInfo::exists(banco + sufixo) || !QFile::rename(guardado, banco + sufixo))
            ok = false;
    }
    return ok;
}

struct Anotacao
{
    QString pasta;
    bool vazio = false;
    quint64 arquivo = 0; // o inode do pendente, que é o do banco depois da troca
};

quint64 inode(const QString& caminho)
{
    struct stat st;
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

bool anotar(const QString& arquivo, const Anotacao& a)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write((a.vazio ? "vazio\n" : "guardado\n") + QFile::encodeName(a.pasta) + '\n'
        + QByteArray::number(a.arquivo) + '\n');
    return f.commit();
}

bool lerAnotacao(const QString& arquivo, Anotacao* a)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    if (linhas.size() < 3 || (linhas[0] != "vazio" && linhas[0] != "guardado"))
        return false;
    bool ok = false;
    a->vazio = linhas[0] == "vazio";
    a->pasta = QFile::decodeName(linhas[1]);
    a->arquivo = linhas[2].toULongLong(&ok);
    return ok && a->arquivo != 0;
}

QString arquivoDoAviso()
{
    return DbLocal::caminhoBanco() + QStringLiteral(".aviso-da-troca");
}

// Guardado antes de a anotação sair: se o programa cair antes de mostrar o
// texto, o próximo início ainda o mostra.
void guardarAviso(const QString& texto)
{
    QSaveFile f(arquivoDoAviso());
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
        qWarning().noquote() << "[DbLocal] aviso da troca não guardado:" << f.errorString();
    DbLocal::tornarArquivoPrivado(arquivoDoAviso());
}

QString textoDeSucesso(bool vazio, const QString& pasta, bool saiuDaRede)
{
    const QString rede
        = saiuDaRede ? QStringLiteral("\n\n") + DbLocal::textoSaiuDaRede() : QString();
    // Só se nomeia a pasta que existe e guarda mesmo o banco de antes.
    const QString guardado
        = pasta + QLatin1Char('/') + QFileInfo(DbLocal::caminhoBanco()).fileName();
    if (vazio || !QFileInfo::exists(guardado))
        return QStringLiteral("Backup restaurado com sucesso.") + rede;
    return QStringLiteral("Backup restaurado com sucesso.\n\nO banco que estava em uso foi "
                          "guardado em:\n")
        + pasta + rede;
}

// O número deste computador na rede gravado em `arquivo` (0: fora da rede, também
// num banco de antes dela); false quando o arquivo não pôde ser lido.
bool computadorNoArquivo(const QString& arquivo, qint64* n)
{
    const QString nome = QStringLiteral("computador_do_arquivo");
    bool lido = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery t(db);
            lido = t.exec(QStringLiteral(
                       "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = "
                       "'sync_estado'"))
                && t.next();
            *n = 0;
            if (lido && t.value(0).toInt() > 0) {
                QSqlQuery q(db);
                lido = q.exec(
                    QStringLiteral("SELECT valor FROM sync_estado WHERE chave = 'computador'"));
                if (lido && q.next())
                    *n = q.value(0).toLongLong();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return lido;
}

} // namespace

namespace DbLocal {

void definirPausaTentativas(int ms)
{
    pausaEntreTentativas = qMax(0, ms);
}

void definirParadaDaTroca(std::function<void(const QString& passo)> p)
{
    paradaDaTroca = std::move(p);
}

bool aplicarRestauracaoPendente(QString* texto)
{
    return aplicarRestauracaoPendente(texto, Relogio::agora());
}

bool aplicarRestauracaoPendente(QString* texto, const QDateTime& agora)
{
    auto responder = [texto](const QString& t, bool ok) {
        if (texto)
            *texto = t;
        return ok;
    };
    if (texto)
        texto->clear();

    const QString banco = caminhoBanco();
    const QString pendente = banco + QStringLiteral(".restaurar");
    const QString anotacao = banco + QStringLiteral(".troca");
    const bool haPendente = QFileInfo::exists(pendente);
    const bool haAnotacao = QFileInfo::exists(anotacao);
    if (!haPendente && !haAnotacao)
        return false;

    QString recusa;
    if (!conferirPastaDados(&recusa))
        return responder(recusa, false);

    // Uma troca interrompida: termina ou desfaz antes de qualquer outra coisa.
    if (haAnotacao) {
        Anotacao a;
        if (!lerAnotacao(anotacao, &a)) {
            QFile::remove(anotacao);
        } else if (inode(banco) == a.arquivo) {
            // O restaurado já tinha tomado o lugar: falta só a anotação. Um
            // .restaurar que apareceu depois fica para o próximo início.
            tornarArquivoPrivado(banco);
            const QString sucesso = textoDeSucesso(a.vazio, a.pasta,
                !a.vazio
                    && copiaDeAntesDaRede(
                        banco, a.pasta + QLatin1Char('/') + QFileInfo(banco).fileName()));
            guardarAviso(sucesso);
            QFile::remove(anotacao);
            return responder(sucesso, true);
        } else {
            if (!a.vazio && !devolver(banco, a.pasta))
                return responder(
                    QStringLiteral("Uma restauração anterior foi interrompida e o banco que "
                                   "estava em uso não pôde voltar ao lugar. Os arquivos dele "
                                   "estão em:\n")
                        + a.pasta,
                    false);
            QDir().rmdir(a.pasta);
            QFile::remove(anotacao);
        }
    }

    if (!QFileInfo::exists(pendente))
        return false;

    // O arquivo pendente tem de ser um banco inteiro que este programa abre;
    // senão fica de lado e o banco em uso continua.
    int versaoPendente = 0;
    QString motivo;
    const bool pendenteBom = CopiaSegura::conferir(pendente, &versaoPendente, &motivo);
    if (!pendenteBom || versaoPendente > versaoEsquema) {
        if (pendenteBom)
            motivo = QStringLiteral("é de uma versão mais nova do Vindara (banco v%1, sistema v%2)")
                         .arg(versaoPendente)
                         .arg(versaoEsquema);
        const QString backup = pastaBackup();
        criarPastaPrivada(backup);
        const QString deLado = backup + QStringLiteral("/restauracao-recusada-")
            + agora.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".db");
        const bool moveu = !QFileInfo::exists(deLado) && QFile::rename(pendente, deLado);
        return responder(
            QStringLiteral("O banco restaurado não foi usado: %1.\n\nO banco atual continua em "
                           "uso. ")
                    .arg(motivo)
                + (moveu ? QStringLiteral("O arquivo recusado foi guardado em:\n") + deLado
                         : QStringLiteral("O arquivo recusado continua em:\n") + pendente),
            false);
    }

    const bool vazio = bancoVazio(banco);
    const bool saiDaRede = !vazio && copiaDeAntesDaRede(pendente, banco);
    const QString nomeBanco = QFileInfo(banco).fileName();
    const QString pasta = QDir::cleanPath(QFileInfo(banco).absolutePath()
        + QStringLiteral("/../db-backup/antes-da-restauracao-")
        + agora.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString naoGuardou = QStringLiteral(
        "Não foi possível guardar o banco atual antes de restaurar (%1). Nada foi alterado.");

    if (!vazio) {
        criarPastaPrivada(QFileInfo(pasta).absolutePath());
        // Sem a pasta não há para onde mover: não adianta tentar 40 vezes.
        if (!criarPastaPrivada(pasta))
            return responder(naoGuardou.arg(nomeBanco), false);
    }
    if (!anotar(anotacao, {pasta, vazio, inode(pendente)}))
        return responder(naoGuardou.arg(QFileInfo(anotacao).fileName()), false);
    parada(QStringLiteral("anotada"));

    for (const QString& sufixo : sufixos) {
        const QString arquivo = banco + sufixo;
        if (!QFileInfo::exists(arquivo))
            continue;
        if (vazio) {
            // Aqui não há -wal (bancoVazio): só o arquivo principal e o -shm.
            if (!tentar([&] { return QFile::remove(arquivo); })) {
                QFile::remove(anotacao);
                return responder(
                    QStringLiteral("Não foi possível substituir o banco vazio. Feche o sistema e "
                                   "tente de novo."),
                    false);
            }
            continue;
        }
        const QString destino = pasta + QLatin1Char('/') + nomeBanco + sufixo;
        if (!tentar([&] { return QFile::rename(arquivo, destino); })) {
            devolver(banco, pasta);
            QFile::remove(anotacao);
            return responder(naoGuardou.arg(nomeBanco + sufixo), false);
        }
        parada(QStringLiteral("movido") + sufixo);
    }

    if (!QFile::rename(pendente, banco)) {
        devolver(banco, pasta);
        QFile::remove(anotacao);
        return responder(
            QStringLiteral("Não foi possível colocar o banco restaurado no lugar. O banco "
                           "anterior foi mantido."),
            false);
    }
    parada(QStringLiteral("trocado"));
    tornarArquivoPrivado(banco);
    const QString sucesso = textoDeSucesso(vazio, pasta, saiDaRede);
    guardarAviso(sucesso);
    QFile::remove(anotacao);
    return responder(sucesso, true);
}

bool copiaDeAntesDaRede(const QString& copia, const QString& emUso)
{
    qint64 daCopia = 0;
    qint64 doEmUso = 0;
    return QFileInfo::exists(emUso) && computadorNoArquivo(emUso, &doEmUso) && doEmUso > 0
        && computadorNoArquivo(copia, &daCopia) && daCopia <= 0;
}

QString textoAntesDaRede()
{
    return QStringLiteral(
        "Esta cópia é de antes de este computador entrar na rede do escritório. Com ela, ele "
        "sai da rede: o que os outros computadores gravarem não chega mais aqui, e o que for "
        "feito aqui não vai para eles, até ele entrar na rede de novo (e então os dados dele "
        "passam a ser os da rede).");
}

QString textoSaiuDaRede()
{
    return QStringLiteral(
        "A cópia restaurada é de antes de este computador entrar na rede do escritório: ele "
        "saiu da rede. Para voltar, abra Configurações → Usuários e rede e clique em \"Entrar "
        "numa rede\"; um computador da rede aprova o pedido com um código de 6 números, e os "
        "dados deste computador passam a ser os da rede.");
}

QString avisoDaTroca()
{
    QFile f(arquivoDoAviso());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void esquecerAvisoDaTroca()
{
    QFile::remove(arquivoDoAviso());
}

} // namespace DbLocal
