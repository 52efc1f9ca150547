// A página de eventos do portal lida sem banco nem rede. O alvo de entradas
// estragadas (testes/chamados) compila este arquivo só com o DoServico.
#include "Chamados.h"

#include "DoServico.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace Chamados {

namespace {

// Up to this bound a double holds every integer exactly; above it two different ids could read as
// the same number.
constexpr double kMaiorInteiro = 9007199254740992.0; // 2^53

// Um número do portal: inteiro do JSON ou texto de dígitos, de 0 a 2^53; 0 fora disso.
qint64 numero(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range is tested before the cast because converting an out-of-range double to qint64
        // is undefined; NaN fails both comparisons and gives 0. A fraction is cut, so 12.7 reads
        // as 12.
        return d >= 0 && d <= kMaiorInteiro ? qint64(std::floor(d)) : 0;
    }
    bool ok = false;
    // A value that is neither number nor text gives an empty string here, so the conversion fails
    // and the result is 0.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok && n >= 0 && n <= qint64(kMaiorInteiro) ? n : 0;
}

// Unlike numero, a fractional number yields an empty id instead of being cut, since 12.7 turned
// into 12 would name another record. Text is returned as it came, without trimming.
QString textoDoId(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d >= 0 && d <= kMaiorInteiro && std::floor(d) == d ? QString::number(qint64(d))
                                                                  : QString();
    }
    return v.toString();
}

QString texto(const QJsonObject& o, const char* chave)
{
    return o.value(QLatin1String(chave)).toString();
}

} // namespace

bool nomeDeFotoValido(const QString& nome)
{
    // A vírgula separa os nomes guardados no chamado.
    return DoServico::nomeSimples(nome) && !nome.contains(QLatin1Char(','));
}

// No failure is reported: a field read through numero, textoDoId or texto becomes 0 or empty when
// missing or mistyped, and each array entry still adds an event. Checking the content falls to
// whoever uses the page.
PaginaDoPortal lerPaginaDoPortal(const QJsonObject& resposta)
{
    PaginaDoPortal p;
    const QJsonArray eventos = resposta.value(QStringLiteral("eventos")).toArray();
    for (const QJsonValue& v : eventos) {
        const QJsonObject o = v.toObject();
        EventoDoPortal ev;
        ev.tipo = texto(o, "tipo");
        ev.idPortal = textoDoId(o.value(QStringLiteral("id_chamado")));
        ev.seq = DoServico::inteiro(o.value(QStringLiteral("seq")));
        ev.apagado = o.value(QStringLiteral("apagado")).toBool();
        const QJsonArray fotos = o.value(QStringLiteral("fotos")).toArray();
        // A photo without a usable id still adds an empty string, so the list keeps one entry per
        // photo received.
        for (const QJsonValue& f : fotos)
            ev.fotos << textoDoId(f.toObject().value(QStringLiteral("id")));
        ev.idImovel = numero(o.value(QStringLiteral("id_imovel")));
        ev.idContrato = numero(o.value(QStringLiteral("id_contrato")));
        ev.idPessoa = numero(o.value(QStringLiteral("id_pessoa")));
        ev.idAcesso = textoDoId(o.value(QStringLiteral("id_acesso")));
        ev.categoria = texto(o, "categoria");
        ev.urgente = texto(o, "urgencia") == QLatin1String("urgente");
        ev.descricao = texto(o, "descricao");
        ev.horarios = texto(o, "horarios");
        ev.resposta = texto(o, "resposta");
        ev.comentario = texto(o, "comentario");
        ev.texto = texto(o, "texto");
        p.eventos << ev;
    }
    p.ultimaSeq = numero(resposta.value(QStringLiteral("ultima_seq")));
    p.mais = resposta.value(QStringLiteral("mais")).toBool();
    return p;
}

} // namespace Chamados
