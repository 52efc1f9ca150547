#pragma once

#include "Apoio.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrlQuery>

// As páginas do simulador como um navegador as abre: GET, o envio de um
// formulário e a caixa de e-mail lida da página /caixa-de-email.
namespace Apoio {

struct Pagina
{
    int status = 0;
    QString html;
};

inline Pagina esperarPagina(QNetworkReply* r)
{
    esperar([r] { return r->isFinished(); }, 30000);
    Pagina p{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        QString::fromUtf8(r->readAll())};
    r->deleteLater();
    return p;
}

inline Pagina abrirPagina(const QString& url)
{
    QNetworkAccessManager rede;
    return esperarPagina(rede.get(QNetworkRequest(QUrl(url))));
}

inline Pagina mandarFormulario(const QString& url, const QList<QPair<QString, QString>>& campos)
{
    QUrlQuery q;
    for (const auto& [k, v] : campos)
        q.addQueryItem(k, v);
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkAccessManager rede;
    return esperarPagina(rede.post(req, q.toString(QUrl::FullyEncoded).toUtf8()));
}

struct EmailLido
{
    QString para;
    QString assunto;
    QString texto; // já sem as marcas do HTML
};

// Os e-mails da página /caixa-de-email de `base` (a URL do simulador), na
// ordem da página (o mais novo primeiro).
inline QList<EmailLido> lerCaixaDeEmail(const QString& base)
{
    const Pagina p = abrirPagina(base + QStringLiteral("/caixa-de-email"));
    QList<EmailLido> r;
    static const QRegularExpression artigo(
        QStringLiteral("<article class=\"email\".*?<b class=\"para\">(.*?)</b>.*?<h2 "
                       "class=\"assunto\">(.*?)</h2>"
                       ".*?<pre class=\"texto\"[^>]*>(.*?)</pre>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto claro = [](const QString& h) { return QTextDocumentFragment::fromHtml(h).toPlainText(); };
    for (auto it = artigo.globalMatch(p.html); it.hasNext();) {
        const auto m = it.next();
        r.append({claro(m.captured(1)), claro(m.captured(2)),
            QTextDocumentFragment::fromHtml(
                QStringLiteral("<pre>") + m.captured(3) + QStringLiteral("</pre>"))
                .toPlainText()});
    }
    return r;
}

} // namespace Apoio
