#include "CofreToken.h"
#include "DbLocal.h"
#include "RecebimentosSync.h"
#include "RecebimentosVindara.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Processo de teste da busca dos pagamentos, sem tela, com a pasta de dados e
// o endereço do simulador herdados do teste. Faz uma busca inteira e termina
// com _exit(3) na vez pedida do passo (a primeira sem ela), como uma queda no
// meio, com as fatias do tempo dado (sem ele, o de sempre):
//   vindara-teste-recebimentos <passo> [<ms da fatia> [<vez>]]
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString passo = app.arguments().value(1);
    bool ok = false;
    const int fatia = app.arguments().value(2).toInt(&ok);
    RecebimentosSync::definirFatia(ok ? fatia : -1);
    const int vez = std::max(1, app.arguments().value(3).toInt());
    QString erro;
    if (!DbLocal::abrir(&erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    const QString token = qEnvironmentVariable("VINDARA_TESTE_TOKEN");
    CofreToken::configurar(
        QStringLiteral("Vindara"), DbLocal::pastaDados(), [token] { return token; },
        [](const QString&) {});
    RecebimentosVindara::configurar();
    RecebimentosSync::definirParada([passo, vez, visto = 0](const QString& p) mutable {
        if (p == passo && ++visto == vez)
            _exit(3);
    });
    QNetworkAccessManager rede;
    QTimer::singleShot(0, &app, [&rede] {
        RecebimentosSync::sincronizar(&rede);
        if (!RecebimentosSync::sincronizando())
            QCoreApplication::exit(4);
    });
    auto* vigia = new QTimer(&app);
    QObject::connect(vigia, &QTimer::timeout, &app, [] {
        if (!RecebimentosSync::sincronizando())
            QCoreApplication::exit(0);
    });
    vigia->start(10);
    return app.exec();
}
