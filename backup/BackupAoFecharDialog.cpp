/*
 * Sends the backup to the cloud while the program closes, holding the caller in a local event loop
 * until the upload ends, the user skips it or the time limit runs out. The upload's callbacks and
 * the function meet in a shared Estado, which outlives the function if a callback comes late. The
 * result goes to the log and not to the caller.
 */
#include "BackupAoFecharDialog.h"

#include "BackupNuvem.h"

#include <QDebug>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace BackupAoFecharDialog {

namespace {

int esperaMs = 90000;

} // namespace

void definirEspera(int ms)
{
    esperaMs = qMax(0, ms);
}

void enviar(QWidget* pai)
{
    bool lido = false;
    QString erro;
    // The && skips ativo() when enviaDaqui() says no, so lido and erro describe the last check
    // that ran.
    const bool envia = BackupNuvem::enviaDaqui(&lido, &erro) && BackupNuvem::ativo(&lido, &erro);
    if (!lido)
        qWarning().noquote() << "[Backup] envio ao fechar não feito: a configuração do backup "
                                "não foi lida:"
                             << erro;
    if (!envia)
        return;

    // The loop and the timer live on the stack of enviar(), so the callbacks reach them through
    // QPointers and test for null first.
    struct Estado
    {
        bool terminou = false;
        QString falha;
        QPointer<QEventLoop> laco;
        QPointer<QTimer> limite;
    };
    auto estado = std::make_shared<Estado>();
    QEventLoop laco;
    estado->laco = &laco;
    auto rede = std::make_unique<QNetworkAccessManager>();
    auto janela = std::make_unique<QDialog>(pai);
    janela->setWindowTitle(QStringLiteral("Backup na nuvem"));
    janela->setModal(false);
    auto* layout = new QVBoxLayout(janela.get());
    layout->addWidget(
        new QLabel(QStringLiteral("Enviando o backup para a nuvem...\nIsso leva poucos segundos."),
            janela.get()));
    // A janela continua respondendo enquanto o trabalho anda na outra thread.
    auto* barra = new QProgressBar(janela.get());
    barra->setRange(0, 100);
    layout->addWidget(barra);
    auto* pular = new QPushButton(QStringLiteral("Pular desta vez"), janela.get());
    layout->addWidget(pular);
    QObject::connect(pular, &QPushButton::clicked, &laco, &QEventLoop::quit);

    QPointer<QDialog> ponteiro = janela.get();
    // An upload that ends within 700 ms shows no window at all.
    QTimer::singleShot(700, janela.get(), [ponteiro, estado] {
        if (ponteiro && !estado->terminou)
            ponteiro->show();
    });

    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
    estado->limite = &limite;
    BackupNuvem::enviar(
        rede.get(), false,
        [estado](BackupNuvem::ResultadoEnvio r, const QString& texto) {
            estado->terminou = true;
            if (r == BackupNuvem::ResultadoEnvio::Falhou)
                estado->falha = texto;
            if (estado->laco)
                estado->laco->quit();
        },
        [barra = QPointer<QProgressBar>(barra)](int porcento) {
            if (barra)
                barra->setValue(porcento);
        },
        // O limite é a espera pelo serviço: conta do pedido, não da cópia e da
        // cifragem, que numa máquina ocupada podem levá-lo inteiro.
        [estado] {
            // Until this runs no limit is counting; the wait can then end only by the result or
            // the skip button.
            if (estado->limite)
                estado->limite->start(esperaMs);
        });
    // The result may arrive before enviar() returns. Calling quit() on a loop that is not running
    // has no effect, so exec() would then wait for an end that had already come.
    if (!estado->terminou)
        laco.exec();
    estado->limite = nullptr;
    estado->laco = nullptr;
    janela->hide();
    if (estado->terminou && !estado->falha.isEmpty())
        qWarning().noquote() << "[BackupNuvem] envio ao fechar falhou:" << estado->falha;
}

} // namespace BackupAoFecharDialog
