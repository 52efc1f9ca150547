// A caixa de e-mail do simulador (GET /caixa-de-email): cada e-mail ou
// mensagem que um serviço "mandou" (o código da conta de recebimento, o da
// nova senha, os avisos, os convites para assinar), o mais novo primeiro, com
// os links clicáveis. Quem entrega é Simulador::entregarEmail.
#include "Simulador.h"

#include <QRegularExpression>

namespace {

using Resposta = Simulador::Resposta;

// O texto escapado, com cada endereço http(s) virando link.
QString comLinks(const QString& texto)
{
    static const QRegularExpression endereco(QStringLiteral("https?://[^\\s<>\"]+"));
    QString saida;
    qsizetype de = 0;
    auto it = endereco.globalMatch(texto);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        saida += texto.mid(de, m.capturedStart() - de).toHtmlEscaped();
        const QString url = m.captured().toHtmlEscaped();
        saida += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
        de = m.capturedEnd();
    }
    return saida + texto.mid(de).toHtmlEscaped();
}

Resposta caixa(const Simulador& s)
{
    const QList<Simulador::Email> emails = s.caixaDeEmail();
    QString corpo = QStringLiteral("<p>O que os serviços simulados mandaram por e-mail ou "
                                   "WhatsApp, o mais novo primeiro. Atualize a página para ver "
                                   "os novos.</p>");
    if (emails.isEmpty())
        corpo += QStringLiteral("<p id=\"vazia\">Nenhum e-mail por enquanto.</p>");
    for (auto it = emails.crbegin(); it != emails.crend(); ++it)
        corpo
            += QStringLiteral("<article class=\"email\" style=\"border-top:1px solid #999;"
                              "padding:6px 0\"><p class=\"cabecalho\">%1 · para <b "
                              "class=\"para\">%2</b></p><h2 class=\"assunto\">%3</h2><pre "
                              "class=\"texto\" style=\"white-space:pre-wrap\">%4</pre>"
                              "</article>")
                   .arg(it->quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       it->para.toHtmlEscaped(), it->assunto.toHtmlEscaped(), comLinks(it->texto));
    return Resposta::pagina(QStringLiteral("Caixa de e-mail do simulador"), corpo);
}

const bool registrado
    = Simulador::registrarServico(QStringLiteral("caixa-de-email"), [](Simulador& s) {
          Simulador* sim = &s;
          s.rota("GET", QStringLiteral("/caixa-de-email/?"),
              [sim](const Simulador::Pedido&, const QStringList&) { return caixa(*sim); });
      });

} // namespace
