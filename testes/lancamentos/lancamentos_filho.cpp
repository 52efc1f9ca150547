// Processo filho do teste de queda da geração do mês: abre o banco da pasta de
// dados herdada do teste (APPIMAGE e XDG_DATA_HOME), lança os candidatos do mês
// como a tela (numa thread com a sua conexão, até o COMMIT) e, se pedido, cai
// (SIGKILL) num passo.
//
//   lancamentos_filho <aaaa-MM> <passo>
//     passo: "-" até o fim; um número: cai quando o andamento chega a tantos
//     feitos (antes do COMMIT); "depois": cai logo depois do COMMIT.
//   Escreve "lancando" antes de começar e "ok <n>" ou "falha <motivo>" no fim.
#include "DbLocal.h"
#include "Lancamentos.h"
#include "SegundoPlano.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::printf("falha argumentos\n");
        return 2;
    }
    const QString mes = args.at(1);
    const QString passo = args.at(2);
    QString erro;
    QList<Lancamentos::Candidato> candidatos;
    if (!DbLocal::abrir(&erro) || !Lancamentos::candidatosDoMes(mes, &candidatos, &erro)) {
        std::printf("falha %s\n", qPrintable(erro));
        return 1;
    }
    bool numero = false;
    const qint64 cair = passo.toLongLong(&numero);
    if (numero)
        SegundoPlano::definirAoAndar([cair](const SegundoPlano::Andamento& a) {
            if (a.feitos >= cair)
                ::raise(SIGKILL);
        });
    else if (passo == QLatin1String("depois"))
        SegundoPlano::definirAoTerminar([] { ::raise(SIGKILL); });
    std::printf("lancando %lld\n", static_cast<long long>(candidatos.size()));
    std::fflush(stdout);
    const int n
        = Lancamentos::lancarEmSegundoPlano(candidatos, &erro, [](qint64, qint64) { return true; });
    if (n < 0) {
        std::printf("falha %s\n", qPrintable(erro));
        return 1;
    }
    std::printf("ok %d\n", n);
    return 0;
}
