#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

// O início do programa até a janela de login e até a janela principal, num
// escritório grande, contra um programa Qt Widgets cru que abre o mesmo banco e
// mostra uma janela vazia. Todos num processo novo. Até a principal, o login é
// o de verdade, preenchido pelo modo de teste assim que o diálogo aparece: o
// tempo inclui a conferência da senha (Argon2id), que a base não tem, e a espera
// pela conferência do banco, que roda enquanto o login está na tela; a base
// dela faz as mesmas duas conferências antes da janela vazia. O tempo vai até
// a janela acabar de ser pintada ("janela pintada" na saída padrão, dos dois
// programas); o encerramento do processo fica para fora, antes da medida
// seguinte. Até a de login, o diálogo é cancelado assim que aparece, e o tempo
// vai até o processo terminar.
namespace {

// O processo medido até a pintura, que termina fora do tempo.
QProcess* terminando = nullptr;

bool terminou(QProcess* p, const QString& programa)
{
    const bool ok = p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit
        && p->exitCode() == 0;
    if (!ok)
        qWarning() << "[Bench] falhou:" << programa << p->exitCode() << p->errorString();
    return ok;
}

void esperarOAnterior()
{
    if (!terminando)
        return;
    terminou(terminando, terminando->program());
    delete terminando;
    terminando = nullptr;
}

void rodar(const QString& programa, const QStringList& argumentos,
    const QString& login = QStringLiteral("bench:senha-do-bench"), bool atePintar = false)
{
    esperarOAnterior();
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VINDARA_TESTE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VINDARA_TESTE_SAIR_AO_MOSTRAR"), QStringLiteral("1"));
    env.insert(QStringLiteral("VINDARA_TESTE_LOGIN"), login);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationDirPath() + programa, argumentos);
    if (!atePintar) {
        terminou(p, programa);
        delete p;
        return;
    }
    QByteArray lido;
    while (!lido.contains("janela pintada\n") && p->waitForReadyRead(120000))
        lido += p->readAllStandardOutput();
    if (!lido.contains("janela pintada\n"))
        qWarning() << "[Bench] sem a janela pintada:" << programa;
    terminando = p;
}

bool montar(const Bench::Parametros& p, QString* erro)
{
    const bool ok = EscritorioSintetico::abrirEMontar(p, erro);
    EscritorioSintetico::fecharPadrao();
    // A primeira entrada cria o acesso; as medidas são de entradas comuns.
    if (ok)
        rodar(QStringLiteral("/../app/vindara"), {});
    return ok;
}

void janelaVazia()
{
    rodar(QStringLiteral("/../testes/shell/vindara-janela-vazia"), {DbLocal::caminhoBanco()});
}

// A janela vazia depois de conferir a mesma senha (Argon2id) e, ao mesmo tempo,
// o banco inteiro: o que o usuário espera entre o login e a janela principal
// quando digita a senha de uma vez, sem a janela principal em si.
void janelaVaziaComLogin()
{
    rodar(QStringLiteral("/../testes/shell/vindara-janela-vazia"),
        {DbLocal::caminhoBanco(), QStringLiteral("--login"), QStringLiteral("bench"),
            QStringLiteral("senha-do-bench")},
        QStringLiteral("bench:senha-do-bench"), true);
}

const bool login = Bench::registrar({
    QStringLiteral("início até a janela de login"),
    montar,
    [] { rodar(QStringLiteral("/../app/vindara"), {}, QStringLiteral("cancelar")); },
    janelaVazia,
    {},
    {},
    QStringLiteral("até 2× a base; a conferência do banco roda atrás do login"),
});

// Sair no meio da conferência do banco: o login cancelado enquanto o
// quick_check do arquivo inteiro roda atrás dele, ou a senha aceita e "Sair" na
// espera "Conferindo o banco…" que vem depois dela. O tempo da saída vai do
// clique (o aviso do modo de teste na saída padrão) ao fim do processo; a
// conferência tem de ter sido cortada (o aviso dela no log), senão a vez não
// mediu a saída no meio dela.
QList<double> saidas;

void sairNoMeioDaConferencia(const QString& pedido, const QByteArray& clique)
{
    esperarOAnterior();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VINDARA_TESTE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VINDARA_TESTE_LOGIN"), pedido);
    env.insert(QStringLiteral("VINDARA_TESTE_CONFERENCIA"), QStringLiteral("sair"));
    // Com a conferência já terminada, a janela principal aparece e sai: a vez falha.
    env.insert(QStringLiteral("VINDARA_TESTE_SAIR_AO_MOSTRAR"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/vindara"), {});
    QByteArray lido;
    while (
        !lido.contains(clique) && !lido.contains("janela pintada\n") && p.waitForReadyRead(120000))
        lido += p.readAllStandardOutput();
    QElapsedTimer saida;
    saida.start();
    const bool terminou = p.waitForFinished(120000);
    const double ms = double(saida.nsecsElapsed()) / 1e6;
    const QString log = QString::fromUtf8(p.readAllStandardError());
    if (!lido.contains(clique) || !terminou || p.exitCode() != 0) {
        Bench::falhar(QStringLiteral("o programa não saiu por \"%1\": ")
                          .arg(QString::fromUtf8(clique).trimmed())
            + log.right(300));
        return;
    }
    if (!log.contains(QStringLiteral("conferência do banco parada"))) {
        Bench::falhar(QStringLiteral("a conferência do banco acabou antes do clique (banco "
                                     "pequeno demais para esta medida)"));
        return;
    }
    saidas.append(ms);
}

QString julgarSaidas(QString* medido)
{
    QList<double> ordem = saidas;
    std::sort(ordem.begin(), ordem.end());
    const double maior = ordem.isEmpty() ? 0 : ordem.last();
    *medido = QStringLiteral("saída: mediana %1 ms, a maior %2 ms, banco de %3 MiB")
                  .arg(ordem.isEmpty() ? 0 : ordem.at(ordem.size() / 2), 0, 'f', 1)
                  .arg(maior, 0, 'f', 1)
                  .arg(double(QFileInfo(DbLocal::caminhoBanco()).size()) / (1 << 20), 0, 'f', 1);
    return maior < 200 ? QString() : QStringLiteral("saída acima de 200 ms");
}

const bool saidaNaConferencia = Bench::registrar({
    QStringLiteral("início: sair no meio da conferência do banco"),
    [](const Bench::Parametros& p, QString* erro) {
        saidas.clear();
        return montar(p, erro);
    },
    [] { sairNoMeioDaConferencia(QStringLiteral("cancelar"), "login cancelado\n"); },
    {},
    {},
    {},
    QStringLiteral("do login cancelado ao fim do processo abaixo de 200 ms"),
    0,
    0,
    julgarSaidas,
});

// Um arquivo grande, para a conferência ainda rodar depois da senha (Argon2id)
// e da janela principal montada: o escritório e, por cima, uma tabela de
// enchimento até `mb` MiB.
bool montarGrande(const Bench::Parametros& p, int mb, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    const qint64 alvo = qint64(mb) << 20;
    if (!Sql::executar(QStringLiteral("CREATE TABLE bench_enchimento (x BLOB)"), {}, erro))
        return false;
    while (QFileInfo(DbLocal::caminhoBanco()).size() < alvo)
        if (!Sql::executar(QStringLiteral("INSERT INTO bench_enchimento (x) WITH RECURSIVE "
                                          "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                          "WHERE i < 16384) SELECT randomblob(4000) FROM n"),
                {}, erro)
            || !Sql::executar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, erro))
            return false;
    EscritorioSintetico::fecharPadrao();
    // A primeira entrada cria o acesso; as medidas são de entradas comuns.
    rodar(QStringLiteral("/../app/vindara"), {});
    return true;
}

const bool sairDepoisDaSenha = Bench::registrar({
    QStringLiteral("início: Sair em \"Conferindo o banco…\" depois da senha"),
    [](const Bench::Parametros& p, QString* erro) {
        saidas.clear();
        return montarGrande(p, p.bancoGrandeMb, erro);
    },
    [] {
        sairNoMeioDaConferencia(QStringLiteral("bench:senha-do-bench"), "sair na conferência\n");
    },
    {},
    {},
    {},
    QStringLiteral("do clique em Sair ao fim do processo abaixo de 200 ms"),
    0,
    0,
    julgarSaidas,
});

const bool inicio = Bench::registrar({
    QStringLiteral("início até a janela principal"),
    montar,
    [] {
        rodar(QStringLiteral("/../app/vindara"), {}, QStringLiteral("bench:senha-do-bench"), true);
    },
    janelaVaziaComLogin,
    esperarOAnterior,
    esperarOAnterior,
    QStringLiteral("até 1,5× a base, que também confere a senha e o banco"),
});

} // namespace
