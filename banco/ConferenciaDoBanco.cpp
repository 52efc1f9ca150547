#include "ConferenciaDoBanco.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

namespace {

std::function<void(const std::atomic_bool& parar)>& parada()
{
    static std::function<void(const std::atomic_bool& parar)> p;
    return p;
}

std::function<void()>& aoResponder()
{
    static std::function<void()> a;
    return a;
}

} // namespace

ConferenciaDoBanco::ConferenciaDoBanco(QObject* pai)
    : QObject(pai)
{
}

ConferenciaDoBanco::~ConferenciaDoBanco()
{
    if (!m_thread)
        return;
    m_parar = true;
    // O quick_check é um passo só: o corte vai à conexão dele até a thread sair
    // (um corte que chega antes de o passo começar se perde).
    do
        m_interrupcao.interromper();
    while (!m_thread->wait(QDeadlineTimer(10)));
    delete m_thread;
}

void ConferenciaDoBanco::definirParada(std::function<void(const std::atomic_bool& parar)> p)
{
    parada() = std::move(p);
}

void ConferenciaDoBanco::definirAoResponder(std::function<void()> aviso)
{
    aoResponder() = std::move(aviso);
}

void ConferenciaDoBanco::iniciar(const QString& arquivo)
{
    if (m_thread)
        return;
    const std::function<void(const std::atomic_bool& parar)> antes = parada();
    const std::function<void()> depois = aoResponder();
    m_thread = QThread::create([this, arquivo, antes, depois] {
        if (antes)
            antes(m_parar);
        QString motivo;
        const DbLocal::Integridade r
            = DbLocal::conferirIntegridade(arquivo, &m_parar, &motivo, &m_interrupcao);
        // O objeto só some depois de esta thread sair (o destrutor espera).
        QMetaObject::invokeMethod(
            this, [this, r, motivo] { receber(r, motivo); }, Qt::QueuedConnection);
        if (depois)
            depois();
    });
    m_thread->start(QThread::LowPriority);
}

void ConferenciaDoBanco::receber(DbLocal::Integridade r, const QString& motivo)
{
    m_resultado = r;
    m_motivo = motivo;
    m_pronta = true;
    Q_EMIT terminou();
}
