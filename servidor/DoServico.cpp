#include "DoServico.h"

#include <QJsonValue>

#include <cmath>

namespace DoServico {

namespace {

// O serviço pula números (o que foi apagado antes de vir), mas não mil por item.
constexpr qint64 kFolgaPorItem = 1000;

} // namespace

bool nomeSimples(const QString& nome)
{
    if (nome.isEmpty() || nome.size() > kMaiorNome || nome == QLatin1String(".")
        || nome == QLatin1String(".."))
        return false;
    for (const QChar c : nome)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    return true;
}

qint64 inteiro(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!(d >= 1 && d <= 9007199254740992.0) || std::floor(d) != d)
        return 0;
    return qint64(d);
}

bool seqPlausivel(qint64 seq, qint64 depois, int limite)
{
    if (seq <= depois || depois < 0)
        return false;
    return seq - depois <= qMax(1, limite) * kFolgaPorItem;
}

} // namespace DoServico
