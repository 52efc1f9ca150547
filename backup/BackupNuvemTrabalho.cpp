#include "BackupNuvemInterno.h"

#include <QObject>
#include <QThread>
#include <memory>

namespace BackupNuvem::Interno {

void emSegundoPlano(QObject* contexto, std::function<void(const std::atomic<bool>& parar)> trabalho,
    std::function<void()> depois)
{
    auto parar = std::make_shared<std::atomic<bool>>(false);
    QThread* t = QThread::create([trabalho = std::move(trabalho), parar] { trabalho(*parar); });
    // Filha do contexto: a thread só é apagada depois de esperada.
    t->setParent(contexto);
    QObject::connect(contexto, &QObject::destroyed, t, [t, parar] {
        *parar = true;
        t->wait();
    });
    QObject::connect(t, &QThread::finished, contexto, [t, depois = std::move(depois)] {
        t->deleteLater();
        if (depois)
            depois();
    });
    t->start();
}

} // namespace BackupNuvem::Interno
