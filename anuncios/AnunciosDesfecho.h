#pragma once

#include "Anuncios.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

namespace Anuncios {

// A resposta de uma conversa com o site, dada uma vez só. Se a rede de quem
// chamou for destruída antes do fim (os pedidos pendentes somem com ela, sem
// resposta), `aoSumir` diz o desfecho, entregue depois, no laço de eventos:
// quem chamou pode estar no meio do próprio destrutor.
class Desfecho : public std::enable_shared_from_this<Desfecho>
{
public:
    using AoSumir = std::function<std::pair<bool, QString>()>;

    static std::shared_ptr<Desfecho> criar(
        QNetworkAccessManager* rede, Resposta callback, AoSumir aoSumir)
    {
        auto d = std::shared_ptr<Desfecho>(new Desfecho(std::move(callback)));
        if (rede) {
            // A ligação guarda o desfecho vivo até ele ser dado (dar() a desfaz).
            d->m_vigia
                = QObject::connect(rede, &QObject::destroyed, [d, aoSumir = std::move(aoSumir)] {
                      if (d->m_dado)
                          return;
                      const auto [ok, mensagem] = aoSumir();
                      d->m_dado = true;
                      QTimer::singleShot(0, QCoreApplication::instance(),
                          [cb = std::move(d->m_callback), ok, mensagem] {
                              if (cb)
                                  cb(ok, mensagem);
                          });
                  });
        }
        return d;
    }
    bool dado() const { return m_dado; }
    void dar(bool ok, const QString& mensagem)
    {
        if (m_dado)
            return;
        m_dado = true;
        QObject::disconnect(m_vigia);
        const Resposta cb = std::move(m_callback);
        if (cb)
            cb(ok, mensagem);
    }

    // O mesmo, mas só depois que quem chamou voltou (recusas na hora).
    void darDepois(bool ok, const QString& mensagem)
    {
        QTimer::singleShot(0, QCoreApplication::instance(),
            [d = shared_from_this(), ok, mensagem] { d->dar(ok, mensagem); });
    }

private:
    explicit Desfecho(Resposta callback)
        : m_callback(std::move(callback))
    {
    }
    Resposta m_callback;
    QMetaObject::Connection m_vigia;
    bool m_dado = false;
};

} // namespace Anuncios
