#include "BackupNuvemInterno.h"

#include "BackupNuvem.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <memory>

namespace BackupNuvem {

namespace {

std::function<void()> passoNaDerivacao;

} // namespace

void definirPassoNaDerivacao(std::function<void()> passo)
{
    passoNaDerivacao = std::move(passo);
}

namespace Interno {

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

void chaveDaSenhaAoFundo(QObject* contexto, const QString& senha,
    const BackupCripto::Parametros& parametros,
    std::function<void(const QByteArray& mestra)> aoTerminar)
{
    auto promessa = std::make_shared<QPromise<QByteArray>>();
    // Sem espera na destruição do contexto: a derivação não se interrompe, e
    // o que ela der depois fica sem dono.
    promessa->future().then(contexto ? contexto : QCoreApplication::instance(),
        [aoTerminar = std::move(aoTerminar)](const QByteArray& mestra) {
            if (aoTerminar)
                aoTerminar(mestra);
        });
    promessa->start();
    QThreadPool::globalInstance()->start([promessa, senha, parametros] {
        if (passoNaDerivacao)
            passoNaDerivacao();
        promessa->addResult(BackupCripto::chaveDaSenha(senha, parametros));
        promessa->finish();
    });
}

} // namespace Interno

} // namespace BackupNuvem
