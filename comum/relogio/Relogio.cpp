/*
 * Answers every reading of the clock from one replaceable function, or from the system while that
 * function is empty; definir, fixar and soltar change the same slot that agora and agoraUtc
 * consult.
 */
#include "Relogio.h"
#include "RelogioDeTeste.h"

namespace {

std::function<QDateTime()>& ajuste()
{
    // Static inside the function, so it is built on first use.
    static std::function<QDateTime()> f;
    return f;
}

} // namespace

namespace Relogio {

QDateTime agora()
{
    return ajuste() ? ajuste()().toLocalTime() : QDateTime::currentDateTime();
}

QDate hoje()
{
    return agora().date();
}

QString agoraTexto()
{
    return agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime agoraUtc()
{
    return ajuste() ? ajuste()().toUTC() : QDateTime::currentDateTimeUtc();
}

} // namespace Relogio

namespace RelogioDeTeste {

void definir(std::function<QDateTime()> relogio)
{
    ajuste() = std::move(relogio);
}

void fixar(const QDateTime& momento)
{
    ajuste() = [momento] { return momento; };
}

void soltar()
{
    ajuste() = {};
}

} // namespace RelogioDeTeste
