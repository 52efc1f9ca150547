/*
 * Sends the pending changes to the network before the program closes, holding the caller in a
 * local event loop until the send answers or the time limit runs out. The callback, the delayed
 * window and the loop meet in one shared state. Afterwards the queue is counted again, and what
 * stayed behind is told to the user with the reason.
 */
#include "RedeAoSairDialog.h"

#include "Caixas.h"
#include "SyncRede.h"

#include <QDebug>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace RedeAoSairDialog {

namespace {

int esperaMs = 5000;

QString feitasAqui(int n)
{
    return n == 1 ? QStringLiteral("1 mudança feita") : QStringLiteral("%1 mudanças feitas").arg(n);
}

QString naoForam(int n, const QString& motivo)
{
    if (n == 1)
        return QStringLiteral("1 mudança deste computador ainda não foi para a rede (%1).\n\nEla "
                              "vai na próxima vez que o Vindara abrir aqui, com a internet ligada.")
            .arg(motivo);
    return QStringLiteral("%1 mudanças deste computador ainda não foram para a rede (%2).\n\nElas "
                          "vão na próxima vez que o Vindara abrir aqui, com a internet ligada.")
        .arg(n)
        .arg(motivo);
}

} // namespace

void definirEspera(int ms)
{
    esperaMs = ms;
}

void enviar(QWidget* pai)
{
    const int antes = SyncRede::pendentesParaEnviar();
    if (antes == 0)
        return;

    // Held by shared_ptr because the answer may come after the time limit, when enviar has
    // returned and its locals are gone.
    struct Estado
    {
        bool terminou = false;
        bool ok = false;
        QString erro;
        QPointer<QEventLoop> laco;
    };
    auto estado = std::make_shared<Estado>();
    QEventLoop laco;
    estado->laco = &laco;

    auto janela = std::make_unique<QDialog>(pai);
    janela->setObjectName(QStringLiteral("redeAoSair"));
    janela->setWindowTitle(QStringLiteral("Rede"));
    janela->setModal(true);
    auto* layout = new QVBoxLayout(janela.get());
    layout->addWidget(new QLabel(
        QStringLiteral("Mandando para os outros computadores %1 aqui...\nLeva só uns segundos.")
            .arg(feitasAqui(antes)),
        janela.get()));
    // Um envio rápido não chega a mostrar a janela.
    QPointer<QDialog> ponteiro = janela.get();
    QTimer::singleShot(400, janela.get(), [ponteiro, estado] {
        if (ponteiro && !estado->terminou)
            ponteiro->show();
    });

    SyncRede::instancia()->enviarAoSair([estado](bool ok, const QString& erro) {
        estado->terminou = true;
        estado->ok = ok;
        estado->erro = erro;
        if (estado->laco)
            estado->laco->quit();
    });
    // The answer may arrive inside enviarAoSair itself: quit() on a loop not yet running is lost,
    // and exec() would then wait out the whole limit.
    if (!estado->terminou) {
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
        limite.start(esperaMs);
        laco.exec();
    }
    estado->laco = nullptr;
    janela->hide();

    // Counted again because ok alone is not enough: changes still queued after a successful send
    // are reported too.
    const int faltam = SyncRede::pendentesParaEnviar();
    if (estado->ok && faltam == 0)
        return;
    // The missing answer is tested first, since erro is still empty then.
    const QString motivo = !estado->terminou ? QStringLiteral("a rede não respondeu a tempo")
        : estado->erro.isEmpty()             ? QStringLiteral("o envio não terminou")
                                             : estado->erro;
    qWarning().noquote() << "[Rede] ao fechar ficaram" << faltam << "pendentes:" << motivo;
    // A failed send can coincide with a count of 0; the floor of 1 keeps the text from announcing
    // 0 changes.
    Caixas::informar(pai, QStringLiteral("Rede"), naoForam(qMax(faltam, 1), motivo));
}

} // namespace RedeAoSairDialog
