#include "ApoioBackup.h"
#include "BackupNuvem.h"
#include "DbLocal.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

// Processo de teste do backup, sem tela, com as bibliotecas de verdade e a
// pasta de dados do teste (herdada pelo ambiente). Os testes o derrubam com
// kill -9 num ponto escolhido e conferem o que ficou no disco.
//   vindara-teste-backup enviar
//   vindara-teste-backup baixar <id> <destino>     (escreve "progresso <n>" a cada parte)
//   vindara-teste-backup restaurar <id> <chave em Base64>   (idem; baixa e prepara num passo)
//   vindara-teste-backup preparar <arquivo> <chave em Base64> <versão do chaveiro>
//   vindara-teste-backup reiniciar [argumentos...]
namespace {

void dizer(const QString& linha)
{
    QTextStream(stdout) << linha << Qt::endl;
    std::fflush(stdout);
}

bool abrirBanco()
{
    QString erro;
    if (!DbLocal::abrir(&erro)) {
        dizer(QStringLiteral("erro ") + erro);
        return false;
    }
    ApoioBackup::configurarCofre(DbLocal::pastaDados());
    return true;
}

void aoProgredir(qint64 recebidos, qint64)
{
    dizer(QStringLiteral("progresso %1").arg(recebidos));
}

void aoTerminar(bool ok, const QString& erro)
{
    dizer(QStringLiteral("resultado %1 %2").arg(ok ? 1 : 0).arg(erro));
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString modo = args.value(1);
    QNetworkAccessManager rede;

    if (modo == QLatin1String("enviar")) {
        if (!abrirBanco())
            return 2;
        QTimer::singleShot(0, &app, [&rede] {
            BackupNuvem::enviar(&rede, false, [](BackupNuvem::ResultadoEnvio r, const QString& t) {
                dizer(QStringLiteral("resultado %1 %2").arg(int(r)).arg(t));
                QCoreApplication::exit(0);
            });
        });
        return app.exec();
    }
    if (modo == QLatin1String("baixar")) {
        if (!abrirBanco())
            return 2;
        QTimer::singleShot(0, &app, [&rede, &args] {
            BackupNuvem::baixarVersao(
                &rede, QString(), args.value(2), args.value(3), aoProgredir, aoTerminar);
        });
        return app.exec();
    }
    if (modo == QLatin1String("restaurar")) {
        if (!abrirBanco())
            return 2;
        QTimer::singleShot(0, &app, [&rede, &args] {
            BackupNuvem::restaurarVersao(&rede, QString(), args.value(2),
                QByteArray::fromBase64(args.value(3).toLatin1()), 1, aoProgredir, aoTerminar);
        });
        return app.exec();
    }
    if (modo == QLatin1String("preparar")) {
        QString erro;
        const bool ok = BackupNuvem::prepararRestauracao(args.value(2),
            QByteArray::fromBase64(args.value(3).toLatin1()), QString(), args.value(4).toInt(),
            &erro);
        dizer(QStringLiteral("resultado %1 %2").arg(ok ? 1 : 0).arg(erro));
        return 0;
    }
    if (modo == QLatin1String("reiniciar")) {
        if (!abrirBanco())
            return 2;
        QTimer::singleShot(0, &app, [] { BackupNuvem::reiniciar(); });
        const int codigo = app.exec();
        dizer(QStringLiteral("saiu %1").arg(codigo));
        return codigo;
    }
    dizer(QStringLiteral("modo desconhecido"));
    return 3;
}
