// Processo filho dos testes de concorrência e de queda: roda uma operação do
// banco na pasta de dados herdada do teste (APPIMAGE e XDG_DATA_HOME) e, se
// pedido, para num passo dado. Sem janela, com as bibliotecas de verdade.
//
//   banco_filho troca <passo|->          troca pendente; morre (SIGKILL) no passo
//   banco_filho abrir [limite-de-bytes]  DbLocal::abrir, com RLIMIT_FSIZE se dado
//   banco_filho copia <aaaa-MM-ddTHH:mm> [espera]
//                                        DbLocal::abrir e DbBackup::executar; com
//                                        "espera", avisa "escrito <temporário>" e
//                                        espera uma linha na entrada antes de conferir
#include "CopiaSegura.h"
#include "DbBackup.h"
#include "DbLocal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int responder(bool ok, const QString& texto)
{
    std::printf("%s\n%s\n", ok ? "ok" : "falha", qPrintable(texto));
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int troca(const QString& passo)
{
    DbLocal::definirPausaTentativas(0);
    DbLocal::definirParadaDaTroca([passo](const QString& p) {
        if (p == passo)
            ::raise(SIGKILL);
    });
    QString texto;
    const bool ok = DbLocal::aplicarRestauracaoPendente(&texto);
    return responder(ok, texto);
}

int abrir(const QStringList& args)
{
    if (!args.isEmpty()) {
        // Com o limite, escrever além dele dá EFBIG em vez de matar o processo.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limite = args.first().toULongLong();
        const rlimit r{limite, limite};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            return responder(false, QStringLiteral("setrlimit falhou"));
    }
    QString erro;
    return responder(DbLocal::abrir(&erro), erro);
}

int copia(const QStringList& args)
{
    if (args.isEmpty())
        return responder(false, QStringLiteral("falta a hora"));
    const QDateTime quando = QDateTime::fromString(args.first(), Qt::ISODate);
    if (args.size() > 1 && args[1] == QLatin1String("espera")) {
        CopiaSegura::definirParadaDaCopia([](const QString& temporario) {
            std::printf("escrito %s\n", qPrintable(temporario));
            std::fflush(stdout);
            char linha[16];
            if (!std::fgets(linha, sizeof linha, stdin))
                return;
        });
    }
    QString erro;
    if (!DbLocal::abrir(&erro))
        return responder(false, erro);
    return responder(DbBackup::executar(quando, &erro), erro);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return responder(false, QStringLiteral("falta o comando"));
    const QString comando = args.takeFirst();
    if (comando == QLatin1String("troca"))
        return troca(args.value(0));
    if (comando == QLatin1String("abrir"))
        return abrir(args);
    if (comando == QLatin1String("copia"))
        return copia(args);
    return responder(false, QStringLiteral("comando desconhecido: ") + comando);
}
