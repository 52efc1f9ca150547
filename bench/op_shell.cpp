#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

// O início do programa até a janela principal aparecer, num escritório grande,
// contra um programa Qt Widgets cru que abre o mesmo banco e mostra uma janela
// vazia. Os dois num processo novo. O login é o de verdade, preenchido pelo
// modo de teste assim que o diálogo aparece: o tempo inclui a conferência da
// senha (Argon2id), que a base não tem.
namespace {

void rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VINDARA_TESTE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VINDARA_TESTE_SAIR_AO_MOSTRAR"), QStringLiteral("1"));
    env.insert(QStringLiteral("VINDARA_TESTE_LOGIN"), QStringLiteral("bench:senha-do-bench"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationDirPath() + programa, argumentos);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qWarning() << "[Bench] falhou:" << programa << p.exitCode() << p.errorString();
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

const bool inicio = Bench::registrar({
    QStringLiteral("início até a janela principal"),
    montar,
    [] { rodar(QStringLiteral("/../app/vindara"), {}); },
    [] {
        rodar(QStringLiteral("/../testes/shell/vindara-janela-vazia"), {DbLocal::caminhoBanco()});
    },
    {},
    {},
    QStringLiteral("até 1,5× a base; inclui a conferência da senha"),
});

} // namespace
