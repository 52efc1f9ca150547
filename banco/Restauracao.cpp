#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <functional>

// Troca do banco pelo que a recuperação do backup deixou em vindara.db.restaurar.
// O banco em uso vai para db-backup/antes-da-restauracao-...; só um banco que
// com certeza não tem dados é apagado.
namespace {

int pausaEntreTentativas = 250;
constexpr int tentativas = 40;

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

// Vazio só quando as três contagens rodam e dão zero. Um arquivo que não abre,
// que não é banco, sem as tabelas ou ocupado pode ter dados: fica guardado.
bool bancoVazio(const QString& caminho)
{
    if (!QFileInfo::exists(caminho))
        return true;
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

void devolver(const QString& banco, const QString& pasta, const QStringList& nomes)
{
    for (const QString& sufixo : nomes) {
        const QString nome = QFileInfo(banco).fileName() + sufixo;
        QFile::rename(pasta + QLatin1Char('/') + nome, banco + sufixo);
    }
}

} // namespace

namespace DbLocal {

void definirPausaTentativas(int ms)
{
    pausaEntreTentativas = qMax(0, ms);
}

bool aplicarRestauracaoPendente(QString* texto)
{
    return aplicarRestauracaoPendente(texto, QDateTime::currentDateTime());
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
    if (!QFileInfo::exists(pendente))
        return false;

    const bool vazio = bancoVazio(banco);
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

    QStringList movidos;
    for (const QString& sufixo : sufixos) {
        const QString arquivo = banco + sufixo;
        if (!QFileInfo::exists(arquivo))
            continue;
        if (vazio) {
            if (!tentar([&] { return QFile::remove(arquivo); }))
                return responder(
                    QStringLiteral("Não foi possível substituir o banco vazio. Feche o sistema e "
                                   "tente de novo."),
                    false);
            continue;
        }
        const QString destino = pasta + QLatin1Char('/') + nomeBanco + sufixo;
        if (!tentar([&] { return QFile::rename(arquivo, destino); })) {
            devolver(banco, pasta, movidos);
            return responder(naoGuardou.arg(nomeBanco + sufixo), false);
        }
        movidos << sufixo;
    }

    if (!QFile::rename(pendente, banco)) {
        devolver(banco, pasta, sufixos);
        return responder(
            QStringLiteral("Não foi possível colocar o banco restaurado no lugar. O banco "
                           "anterior foi mantido."),
            false);
    }
    tornarArquivoPrivado(banco);

    if (vazio)
        return responder(QStringLiteral("Backup restaurado com sucesso."), true);
    return responder(
        QStringLiteral("Backup restaurado com sucesso.\n\nO banco que estava em uso foi "
                       "guardado em:\n")
            + pasta,
        true);
}

} // namespace DbLocal
