#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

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
