/*
 * Reads an advert's status and code by property id and stamps the time it last changed; enviar
 * makes no request and gives a refusal as its answer.
 */
#include "Anuncios.h"

#include "Sql.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

namespace Anuncios {

Anuncio carregar(qint64 idImovel)
{
    Anuncio a;
    a.idImovel = idImovel;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT situacao, codigo FROM anuncios WHERE id_imovel = ?"));
    q.addBindValue(idImovel);
    // With no row, or when the query fails, the struct keeps its defaults: situacao "rascunho" and
    // an empty codigo.
    if (q.exec() && q.next()) {
        a.situacao = q.value(0).toString();
        a.codigo = q.value(1).toString();
    }
    return a;
}

void enviar(QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao,
    std::function<void(bool ok, const QString& erro)> resposta)
{
    Q_UNUSED(rede)
    qInfo() << "[Anuncios] envio ao site ainda não disponível; imóvel" << idImovel << situacao;
    // The zero delay delivers the answer from the event loop, after enviar has returned, so
    // callers need not expect a callback during the call.
    QTimer::singleShot(0, [resposta = std::move(resposta)] {
        if (resposta)
            resposta(
                false, QStringLiteral("o envio ao site ainda não está disponível nesta versão."));
    });
}

void marcarAlterado(qint64 idImovel)
{
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE anuncios SET alterado_em = ? WHERE id_imovel = ?"),
            {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                idImovel},
            &erro))
        qWarning() << "[Anuncios] não marcou o anúncio como alterado:" << idImovel << erro;
}

} // namespace Anuncios
