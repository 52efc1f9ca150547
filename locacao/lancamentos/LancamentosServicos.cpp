#include "LancamentosServicos.h"

#include "Lancamentos.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlRecord>

namespace LancamentosServicos {

namespace {

CancelarAbertas& cancelarRegistrado()
{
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
    emitirRegistrado()(pai, contexto, idRegistro, rotulo);
    return true;
}

QString rotuloLancamento(qint64 idLancamento)
{
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT COALESCE(p.nome, ''), l.competencia FROM lancamentos l "
                       "LEFT JOIN pessoas p ON p.id = l.id_pessoa WHERE l.id = ?"),
        {idLancamento}, &ok, &erro);
    if (!ok)
        qWarning().noquote() << "[Lancamentos] rótulo do lançamento" << idLancamento
                             << "não lido:" << erro;
    if (r.isEmpty())
        return QStringLiteral("Lançamento %1").arg(idLancamento);
    QStringList partes;
    const QString nome = r.first().value(0).toString().trimmed();
    const QString mes = Lancamentos::competenciaCurta(r.first().value(1).toString())
                            .replace(QLatin1Char('/'), QLatin1Char('-'))
                            .trimmed();
    for (const QString& p : {nome, mes})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral(" - "));
}

} // namespace LancamentosServicos
