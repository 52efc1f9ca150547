#include "ApoioBackup.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "Bench.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "LinhaDoEscritorio.h"
#include "OkExigido.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <memory>
#include <sodium.h>
#include <unistd.h>

// O backup de um banco grande (--backup-mb, 1024 para o 1 GB da meta) pelo
// simulador, que roda em outro processo para a memória dele não contar aqui.
// Bases: o mesmo trabalho, passo a passo e com tudo na memória.
namespace {

struct Estado
{
    std::unique_ptr<QProcess> simulador;
    std::unique_ptr<QNetworkAccessManager> rede;
    QByteArray banco; // bytes da cópia do banco, para as bases
    QByteArray cifrado; // o arquivo cifrado da base da ida
    QByteArray chave;
    qint64 inicioKb = 0;
};

Estado& estado()
{
    static Estado e;
    return e;
}

using Bench::memoriaKb;

// Zera o pico de memória do processo e anota o uso atual.
void marcarInicio()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    estado().inicioKb = memoriaKb("VmRSS:");
}

void relatarPico(const char* oque)
{
    const qint64 pico = memoriaKb("VmHWM:");
    qInfo().noquote() << QStringLiteral("[Bench] %1: pico de memória %2 MiB acima do início")
                             .arg(QLatin1String(oque))
                             .arg(double(pico - estado().inicioKb) / 1024.0, 0, 'f', 1);
}

bool iniciarSimulador(QString* erro)
{
    auto& e = estado();
    e.simulador = std::make_unique<QProcess>();
    e.simulador->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    e.simulador->start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../simulador/vindara-simulador"),
        {QStringLiteral("--porta"), QStringLiteral("0")});
    QString saida;
    static const QRegularExpression url(QStringLiteral("http://127\\.0\\.0\\.1:\\d+"));
    while (e.simulador->waitForReadyRead(20000)) {
        saida += QString::fromUtf8(e.simulador->readAllStandardOutput());
        const auto m = url.match(saida);
        if (m.hasMatch()) {
            qputenv("VINDARA_API", m.captured(0).toUtf8());
            return true;
        }
    }
    *erro = QStringLiteral("o simulador não subiu: ") + saida;
    return false;
}

// Como a janela espera: dormindo até o próximo evento. (Com um prazo, o
// processEvents não dorme e a espera gira, tomando um núcleo inteiro.)
bool esperar(const std::function<bool()>& pronto)
{
    while (!pronto())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // O que a resposta deixou para depois (o pedido apagado, a trava do envio
    // solta) acontece antes da próxima vez, como na janela.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return true;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    auto& e = estado();
    if (!iniciarSimulador(erro))
        return false;
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    const qint64 alvo = qint64(p.backupMb) << 20;
    while (QFileInfo(DbLocal::caminhoBanco()).size() < alvo) {
        if (!EscritorioSintetico::montar(p, erro))
            return false;
        if (!Sql::executar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, erro))
            return false;
    }
    if (!Sql::executar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, erro))
        return false;
    if (!ApoioBackup::criarCadastro()
        && !Sql::executar(QStringLiteral("UPDATE meu_cadastro SET token_api = ? WHERE id = 1"),
            {ApoioBackup::tokenEscritorio}, erro))
        return false;
    CofreToken::configurar(
        QStringLiteral("Vindara-bench"), DbLocal::pastaDados(),
        [] { return ApoioBackup::tokenEscritorio; }, [](const QString&) {});

    e.rede = std::make_unique<QNetworkAccessManager>();
    bool fim = false, ok = false;
    BackupNuvem::ativar(e.rede.get(), QStringLiteral("senha do bench"),
        [&](bool o, const QString& t, const QByteArray&) {
            ok = o;
            *erro = t;
            fim = true;
        });
    esperar([&] { return fim; });
    if (!ok)
        return false;
    e.chave
        = QByteArray::fromBase64(BackupNuvem::campo("backup_chave_dados", OkExigido()).toLatin1());

    const QString copia = DbLocal::caminhoBanco() + QStringLiteral(".bench-copia");
    QFile::remove(copia);
    if (!Sql::executar(QStringLiteral("VACUUM INTO ?"), {copia}, erro))
        return false;
    e.banco = ApoioBackup::ler(copia);
    QFile::remove(copia);
    qInfo().noquote() << QStringLiteral("[Bench] banco de %1 MiB")
                             .arg(double(e.banco.size()) / (1 << 20), 0, 'f', 1);
    return true;
}

// A base da ida: o mesmo trabalho do envio, um passo depois do outro e do
// jeito mais direto: a cópia do banco, a impressão do conteúdo, comprimir e
// cifrar na memória, decifrar de novo e comparar, o resumo, o POST e a
// anotação do envio.
void baseIda()
{
    auto& e = estado();
    const QString copia = DbLocal::caminhoBanco() + QStringLiteral(".bench-ida");
    QFile::remove(copia);
    QString erro;
    if (!Sql::executar(QStringLiteral("VACUUM INTO ?"), {copia}, &erro))
        qWarning() << "[Bench] a base da ida não copiou o banco:" << erro;
    const QString impressao = BackupNuvem::impressaoDoBanco(copia);
    const QByteArray banco = ApoioBackup::ler(copia);
    QFile::remove(copia);
    e.cifrado = ApoioBackup::cifrarReferencia(qCompress(banco, 9), e.chave);
    if (ApoioBackup::decifrarReferencia(e.cifrado, e.chave) != banco)
        qWarning() << "[Bench] a base da ida não conferiu o cifrado";
    BackupCripto::Sha256 resumo;
    resumo.adicionar(e.cifrado);
    QNetworkRequest pedido(
        QUrl(qEnvironmentVariable("VINDARA_API") + QStringLiteral("/v1/backup/versoes")));
    pedido.setRawHeader("Authorization", "Bearer " + ApoioBackup::tokenEscritorio.toUtf8());
    pedido.setRawHeader("Content-Type", "application/octet-stream");
    pedido.setRawHeader("X-Backup-Sha256", resumo.hex().toLatin1());
    pedido.setRawHeader("X-Backup-Chaveiro-Versao", "1");
    QNetworkReply* r = e.rede->post(pedido, e.cifrado);
    esperar([r] { return r->isFinished(); });
    if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201)
        qWarning() << "[Bench] a base da ida não subiu:" << r->readAll();
    r->deleteLater();
    if (!Sql::executar(LinhaDoEscritorio::sqlGravar(
                           QStringLiteral("backup_ultimo_hash = ?, backup_ultimo_envio = ?")),
            {impressao, QStringLiteral("2026-01-01T00:00:00.000Z")}, &erro))
        qWarning() << "[Bench] a base da ida não anotou o envio:" << erro;
}

void subir()
{
    marcarInicio();
    bool fim = false;
    BackupNuvem::subir(
        estado().rede.get(), true, [&](BackupNuvem::ResultadoEnvio r, const QString& t) {
            if (r != BackupNuvem::ResultadoEnvio::Enviado)
                qWarning() << "[Bench] envio falhou:" << t;
            fim = true;
        });
    esperar([&] { return fim; });
    relatarPico("subir");
}

// Como na janela: baixado, decifrado e conferido num passo só.
void baixarEPreparar()
{
    marcarInicio();
    auto& e = estado();
    bool fim = false;
    BackupNuvem::restaurarVersao(e.rede.get(), QString(), QStringLiteral("v1"), e.chave, 1, {},
        [&](bool ok, const QString& t) {
            if (!ok)
                qWarning() << "[Bench] restauração falhou:" << t;
            fim = true;
        });
    esperar([&] { return fim; });
    relatarPico("baixar e preparar");
}

// A base da volta: o mesmo trabalho da restauração, um passo depois do outro
// e do jeito mais direto: o corpo inteiro na memória, o resumo, decifrar e
// descompactar, gravar, conferir o banco inteiro, os valores deste
// computador, fsync e o nome.
void baseVolta()
{
    auto& e = estado();
    QNetworkRequest pedido(
        QUrl(qEnvironmentVariable("VINDARA_API") + QStringLiteral("/v1/backup/versoes/v1")));
    pedido.setRawHeader("Authorization", "Bearer " + ApoioBackup::tokenEscritorio.toUtf8());
    QNetworkReply* r = e.rede->get(pedido);
    esperar([r] { return r->isFinished(); });
    const QByteArray corpo = r->readAll();
    const QByteArray esperado = r->rawHeader("X-Backup-Sha256").trimmed().toLower();
    r->deleteLater();
    BackupCripto::Sha256 resumo;
    resumo.adicionar(corpo);
    if (resumo.hex().toLatin1() != esperado)
        qWarning() << "[Bench] a base da volta baixou outro arquivo";
    const QByteArray banco = ApoioBackup::decifrarReferencia(corpo, e.chave);
    if (banco.size() != e.banco.size())
        qWarning() << "[Bench] a base da volta não deu o banco";
    const QString temporario = DbLocal::caminhoBanco() + QStringLiteral(".bench-volta");
    if (!ApoioBackup::escrever(temporario, banco))
        qWarning() << "[Bench] a base da volta não gravou";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench_volta");
        db.setDatabaseName(temporario);
        bool ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
            && q.value(0).toString() == QLatin1String("ok");
        ok = ok && q.exec(QStringLiteral("SELECT COUNT(*) FROM meu_cadastro")) && q.next();
        q.finish();
        ok = ok && q.exec(QStringLiteral("PRAGMA journal_mode = DELETE"))
            && q.exec(QStringLiteral("PRAGMA synchronous = OFF")) && db.transaction()
            && q.prepare(LinhaDoEscritorio::sqlGravar(
                QStringLiteral("backup_nuvem_ativo = 1, backup_chave_dados = ?, "
                               "backup_chaveiro_versao = ?, backup_ultimo_hash = ''")));
        q.addBindValue(QString::fromLatin1(e.chave.toBase64()));
        q.addBindValue(1);
        ok = ok && q.exec() && db.commit();
        if (!ok)
            qWarning() << "[Bench] a base da volta não conferiu o banco";
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_volta"));
    QFile f(temporario);
    if (!f.open(QIODevice::ReadOnly) || ::fsync(f.handle()) != 0)
        qWarning() << "[Bench] a base da volta não sincronizou";
    f.close();
    if (std::rename(QFile::encodeName(temporario).constData(),
            QFile::encodeName(DbLocal::caminhoBanco() + QStringLiteral(".restaurar")).constData())
        != 0)
        qWarning() << "[Bench] a base da volta não pôs o nome";
}

void limpar()
{
    auto& e = estado();
    e.rede.reset();
    if (e.simulador) {
        e.simulador->kill();
        e.simulador->waitForFinished(20000);
    }
    e.simulador.reset();
    e.banco.clear();
    e.cifrado.clear();
    EscritorioSintetico::fecharPadrao();
}

const bool ida = Bench::registrar({
    QStringLiteral("backup: subir pelo simulador"),
    preparar,
    subir,
    baseIda,
    {},
    limpar,
    QStringLiteral("até 2× a base (o mesmo trabalho passo a passo: a cópia, a impressão, zlib 9 "
                   "e secretstream, a conferência, o resumo, o POST e a anotação), também a "
                   "primeira vez; pico abaixo de 256 MiB; a janela nunca parada mais de 100 ms"),
    100,
});

const bool volta = Bench::registrar({
    QStringLiteral("backup: baixar e preparar a restauração"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!preparar(p, erro))
            return false;
        bool fim = false;
        BackupNuvem::subir(estado().rede.get(), true,
            [&](BackupNuvem::ResultadoEnvio, const QString&) { fim = true; });
        esperar([&] { return fim; });
        // As duas deixam o mesmo .restaurar, byte a byte.
        const QString restaurar = DbLocal::caminhoBanco() + QStringLiteral(".restaurar");
        baixarEPreparar();
        const QByteArray daOperacao = ApoioBackup::ler(restaurar);
        QFile::remove(restaurar);
        baseVolta();
        const bool iguais = ApoioBackup::ler(restaurar) == daOperacao;
        QFile::remove(restaurar);
        if (!iguais || !daOperacao.startsWith("SQLite format 3")) {
            *erro = QStringLiteral("a base da volta não deixou o mesmo banco da restauração");
            return false;
        }
        return true;
    },
    baixarEPreparar,
    baseVolta,
    // Cada vez começa como a do usuário, sem uma restauração pendente: pôr o
    // novo no lugar de um .restaurar anterior apaga o anterior, outra conta.
    [] { QFile::remove(DbLocal::caminhoBanco() + QStringLiteral(".restaurar")); },
    limpar,
    QStringLiteral("até 2× a base (o mesmo trabalho passo a passo: download, resumo, decifrar, "
                   "descompactar, quick_check, os valores, fsync e o nome); pico abaixo de 64 MiB"),
});

// A chave de um chaveiro aberto pela senha, com os parâmetros de um chaveiro
// novo (Argon2id de 256 MiB). Base: a derivação, a subchave e o desembrulho
// direto, na thread de quem chama.
struct Chaveiro
{
    QJsonObject chaveiro;
    QByteArray dados;
    QByteArray aberta;
};

Chaveiro& chaveiro()
{
    static Chaveiro c;
    return c;
}

const QString senhaDoChaveiro = QStringLiteral("senha do bench");

bool prepararChaveiro(const Bench::Parametros&, QString* erro)
{
    using namespace BackupCripto;
    auto& c = chaveiro();
    const Parametros p = novosParametros();
    c.dados = aleatorio(32);
    const QByteArray embrulho
        = subchave(chaveDaSenha(senhaDoChaveiro, p), subchaveEmbrulho, rotuloSenha);
    if (embrulho.isEmpty()) {
        *erro = QStringLiteral("a chave da senha não saiu");
        return false;
    }
    c.chaveiro = QJsonObject{
        {QStringLiteral("parametros"), parametrosParaJson(p)},
        {QStringLiteral("por_senha"), embrulhar(c.dados, embrulho)},
    };
    return true;
}

void abrirPelaSenha()
{
    auto& c = chaveiro();
    QObject dono;
    bool fim = false;
    c.aberta.clear();
    BackupNuvem::abrirChaveiro(
        &dono, c.chaveiro, true, senhaDoChaveiro, [&](const QByteArray& k, const QString&) {
            c.aberta = k;
            fim = true;
        });
    esperar([&] { return fim; });
    if (c.aberta != c.dados)
        Bench::falhar(QStringLiteral("o chaveiro não abriu com a senha"));
}

void baseChaveiro()
{
    using namespace BackupCripto;
    auto& c = chaveiro();
    bool ok = false;
    const Parametros p
        = parametrosDeJson(c.chaveiro.value(QStringLiteral("parametros")).toObject(), &ok);
    if (!ok) {
        Bench::falhar(QStringLiteral("a base não leu os parâmetros do chaveiro"));
        return;
    }
    const QByteArray embrulho
        = subchave(chaveDaSenha(senhaDoChaveiro, p), subchaveEmbrulho, rotuloSenha);
    c.aberta = desembrulhar(c.chaveiro.value(QStringLiteral("por_senha")).toObject(), embrulho);
    if (c.aberta != c.dados)
        Bench::falhar(QStringLiteral("a base não abriu o chaveiro"));
}

const bool senha = Bench::registrar({
    QStringLiteral("backup: chave da senha (a janela rodando)"),
    prepararChaveiro,
    abrirPelaSenha,
    baseChaveiro,
    {},
    [] { chaveiro() = Chaveiro(); },
    QStringLiteral("até 1,2× a base (a derivação, a subchave e o desembrulho, direto), também a "
                   "primeira vez; a janela nunca parada mais de 100 ms"),
    100,
});

} // namespace
