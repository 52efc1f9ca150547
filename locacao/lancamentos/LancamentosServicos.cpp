/*
 * Holds one replaceable function per service and forwards calls to it, so the entries can use
 * modules above them without depending on them. An empty slot leads to the fallback of each call.
 */
#include "LancamentosServicos.h"

#include <QDebug>

namespace LancamentosServicos {

namespace {

CancelarAbertas& cancelarRegistrado()
{
    // Being local, the static is built on first use, so a registration made during another file's
    // static initialisation still finds it ready. The reference lets the same accessor serve for
    // writing and calling.
    static CancelarAbertas f;
    return f;
}

PixCopiaECola& pixRegistrado()
{
    static PixCopiaECola f;
    return f;
}

Emitir& emitirRegistrado()
{
    static Emitir f;
    return f;
}

} // namespace

void registrarCancelarAbertas(const CancelarAbertas& f)
{
    cancelarRegistrado() = f;
}

void registrarPixCopiaECola(const PixCopiaECola& f)
{
    pixRegistrado() = f;
}

void registrarEmitir(const Emitir& f)
{
    emitirRegistrado() = f;
}

int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter)
{
    if (cancelarRegistrado())
        return cancelarRegistrado()(referencia, competencia, manter);
    qInfo().noquote() << "[Lancamentos] sem cobrança por PIX para cancelar:" << referencia
                      << competencia;
    return 0;
}

QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 centavos, bool* ok)
{
    if (pixRegistrado())
        return pixRegistrado()(referencia, competencia, centavos, ok);
    *ok = true;
    return {};
}

bool emitir(QWidget* pai, const QString& contexto, qint64 idRegistro, const QString& rotulo)
{
    if (!emitirRegistrado())
        return false;
    // True means the registered function was called; it returns nothing, so the outcome of the
    // dialog is not reported.
    emitirRegistrado()(pai, contexto, idRegistro, rotulo);
    return true;
}

} // namespace LancamentosServicos
