#include "CofreToken.h"
#include "DbLocal.h"
#include "Sql.h"
#include "VistoriaCampo.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <signal.h>
#include <sqlite3.h>

// Processo de teste do recebimento do celular, sem tela, com a pasta de dados e
// o endereço do serviço herdados do teste. Busca o que veio para a vistoria e
// morre com SIGKILL na escrita de linha pedida (a primeira é 1), como uma queda
// no meio da página; sem ela, termina com 0 (busca certa) ou 1:
//   vindara-teste-vistorias-campo <pasta do cofre> <id da vistoria> [<escrita>]
namespace {

int g_escritas = 0;
int g_morrerNa = 0;

void contar(void*, int, const char*, const char*, sqlite3_int64)
{
    if (++g_escritas == g_morrerNa)
        raise(SIGKILL);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QString erro;
    if (!DbLocal::abrir(&erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    CofreToken::configurar(
        QStringLiteral("Vindara"), a.value(1), [] { return QStringLiteral("tk-vistorias"); },
        [](const QString&) {});
    g_morrerNa = a.value(3).toInt();
    sqlite3_update_hook(Sql::alca(QSqlDatabase::database()), contar, nullptr);
    const qint64 id = a.value(2).toLongLong();
    QTimer::singleShot(0, &app, [id] {
        VistoriaCampo::receber(id, [](bool ok, const VistoriaCampo::Recebido&, const QString& e) {
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(e));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    });
    return app.exec();
}
