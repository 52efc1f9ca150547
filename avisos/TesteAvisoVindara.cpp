/*
 * Fits the generic notice-test dialog to this program by filling one Produto with the notice
 * types, their sample fields and the callbacks. A code such as cobranca_condominio ties the parts
 * together: it is the key of the template table, and montarDados splits it at the underscore into
 * service and subject. Typed values become the request data there, with a PIX code added for
 * charges, and avisoDoPix turns the server's reply into warnings. montarDados reports failure as
 * false plus a message in erro, so its result must be tested before tipo or dados is used.
 */
#include "TesteAvisoVindara.h"

#include "ApiHttp.h"
#include "Avisos.h"
#include "AvisosPix.h"
#include "CampoData.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSqlQuery>

namespace TesteAvisoVindara {

namespace {

QNetworkAccessManager* rede()
{
    // The manager is a child of the QCoreApplication and is deleted with it. The QPointer then
    // turns null, so a later call creates a new manager instead of returning a dangling pointer.
    static QPointer<QNetworkAccessManager> r;
    if (!r)
        r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

// O PIX copia e cola de exemplo: a primeira cota que tiver um (condomínio), senão o do
// escritório; `ok` false se uma conta não foi lida.
QString pixDoTeste(bool condominio, const QString& competencia, qint64 centavos, bool* ok)
{
    if (condominio) {
        QSqlQuery q;
        q.setForwardOnly(true);
        // A failed query is reported through ok and not as an empty code, because empty with ok
        // true means that there is simply no PIX to offer.
        if (!Sql::executar(q, QStringLiteral("SELECT id FROM cotas ORDER BY id"))) {
            *ok = false;
            return QString();
        }
        while (q.next()) {
            const QString pix = AvisosPix::pixCopiaECola(
                QStringLiteral("U-") + q.value(0).toString(), competencia, centavos, ok);
            // A failed read ends the search at once, while an empty code with ok true moves on to
            // the next id. The caller starts ok as false, so success depends on pixCopiaECola
            // setting it to true.
            if (!*ok || !pix.isEmpty())
                return pix;
        }
    }
    return AvisosPix::pixCopiaECola(QStringLiteral("C-0"), competencia, centavos, ok);
}

} // namespace

QString textoDoModelo(const QString& modelo)
{
    // Os modelos do WhatsApp como foram aprovados: {{1}} o nome, {{2}} o imóvel,
    // {{3}} o vencimento, {{4}} o valor.
    static const QMap<QString, QString> textos{
        {QStringLiteral("lembrete_aluguel"),
            QStringLiteral("Olá, {{1}}! Lembrete: o aluguel de {{2}} vence em {{3}}, no valor de "
                           "{{4}}.")},
        {QStringLiteral("cobranca_aluguel"),
            QStringLiteral("Olá, {{1}}. O aluguel de {{2}}, vencido em {{3}}, no valor de {{4}}, "
                           "ainda está em aberto. Se já pagou, desconsidere esta mensagem.")},
        {QStringLiteral("lembrete_condominio"),
            QStringLiteral("Olá, {{1}}! Lembrete: a taxa de condomínio de {{2}} vence em {{3}}, "
                           "no valor de {{4}}.")},
        {QStringLiteral("cobranca_condominio"),
            QStringLiteral("Olá, {{1}}. A taxa de condomínio de {{2}}, vencida em {{3}}, no "
                           "valor de {{4}}, ainda está em aberto. Se já pagou, desconsidere "
                           "esta mensagem.")},
    };
    return textos.value(modelo);
}

bool montarDados(const QString& codigo, const QMap<QString, QString>& valores, QString& tipo,
    QJsonObject& dados, QString& erro)
{
    // For "cobranca_condominio" servico is "cobranca" and assunto is "condominio". A code without
    // an underscore leaves assunto empty.
    const QString servico = codigo.section(QLatin1Char('_'), 0, 0);
    const QString assunto = codigo.section(QLatin1Char('_'), 1, 1);
    const QDate vencimento = QDate::fromString(
        valores.value(QStringLiteral("vencimento")), QStringLiteral("yyyy-MM-dd"));
    // An empty or unparsable date stops here, before tipo and dados are touched.
    if (!vencimento.isValid()) {
        erro = QStringLiteral("Escolha o vencimento.");
        return false;
    }
    bool ok = false;
    // The value is read as whole cents, so R$ 1.500,00 has to arrive as "150000". Text that is not
    // an integer counts as 0 and does not stop the test.
    qint64 centavos = valores.value(QStringLiteral("valor")).toLongLong(&ok);
    if (!ok)
        centavos = 0;
    tipo = servico;
    const QString competencia = vencimento.toString(QStringLiteral("yyyy-MM"));
    // The cuts at 120 and 80 characters repeat the limits given to the nome and imovel fields in
    // produto(); change them together.
    dados = QJsonObject{
        {QStringLiteral("nome"), valores.value(QStringLiteral("nome")).left(120)},
        {QStringLiteral("assunto"), assunto},
        {QStringLiteral("imovel"), valores.value(QStringLiteral("imovel")).left(80)},
        {QStringLiteral("competencia"), competencia},
        {QStringLiteral("vencimento_iso"), vencimento.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("valor_centavos"), centavos},
    };
    // Only a charge carries a PIX code, so a reminder skips the account lookup and cannot fail
    // because of it.
    if (servico == QLatin1String("cobranca")) {
        bool lido = false;
        const QString pix
            = pixDoTeste(assunto == QLatin1String("condominio"), competencia, centavos, &lido);
        if (!lido) {
            erro = QStringLiteral("Não foi possível ler a conta que recebe o PIX: o teste da "
                                  "cobrança não sai sem ele.");
            return false;
        }
        // Accounts that were read but gave no code are not an error: the key is left out and the
        // charge goes on without it.
        if (!pix.isEmpty())
            dados.insert(QStringLiteral("pix_copia_cola"), pix);
    }
    return true;
}

QStringList avisoDoPix(const QJsonObject& resposta)
{
    // The two checks are independent, so one reply can add two warnings. A field absent from the
    // reply reads as an empty string, and a reply without either problem gives an empty list.
    QStringList avisos;
    const QString ignorado = resposta.value(QStringLiteral("pix_ignorado")).toString();
    if (ignorado == QLatin1String("template_desligado"))
        avisos << QStringLiteral("O modelo do WhatsApp com o botão do PIX ainda não está ligado no "
                                 "servidor do Vindara: saiu a cobrança sem o PIX.");
    else if (!ignorado.isEmpty())
        avisos << QStringLiteral("A cobrança saiu SEM o botão do PIX (%1).").arg(ignorado);
    if (resposta.value(QStringLiteral("erro")).toString() == QLatin1String("pix_invalido"))
        avisos << QStringLiteral(
            "O código PIX da conta não passou na conferência do servidor (%1). "
            "Confira a chave em Contas de recebimento.")
                      .arg(resposta.value(QStringLiteral("motivo")).toString());
    return avisos;
}

TesteAvisoDialog::Produto produto()
{
    TesteAvisoDialog::Produto p;
    p.nome = QStringLiteral("Vindara");
    p.destinatario = QStringLiteral("o inquilino ou o condômino");
    const QStringList campos{QStringLiteral("nome"), QStringLiteral("imovel"),
        QStringLiteral("vencimento"), QStringLiteral("valor")};
    // Each code here must also be a key in textoDoModelo and keep the service_subject form that
    // montarDados splits.
    p.tipos = {
        {QStringLiteral("lembrete_aluguel"), QStringLiteral("Lembrete do vencimento do aluguel"),
            campos},
        {QStringLiteral("cobranca_aluguel"), QStringLiteral("Cobrança do aluguel em aberto"),
            campos},
        {QStringLiteral("lembrete_condominio"),
            QStringLiteral("Lembrete do vencimento da taxa de condomínio"), campos},
        {QStringLiteral("cobranca_condominio"),
            QStringLiteral("Cobrança da taxa de condomínio em aberto"), campos},
    };
    // The first string of each field is the key montarDados looks up in valores. A key renamed on
    // one side alone would read as empty there: no due date, a value of 0, or a blank name.
    p.campos = {
        {QStringLiteral("nome"), QStringLiteral("Nome de quem paga:"), 0, QStringLiteral("Maria"),
            120, {}},
        {QStringLiteral("imovel"), QStringLiteral("Imóvel:"), 0,
            QStringLiteral("Sala 3 - Rua de Exemplo, 100"), 80,
            QStringLiteral("Como o imóvel aparece na mensagem (até 80 letras)")},
        {QStringLiteral("vencimento"), QStringLiteral("Vencimento:"), 1, QStringLiteral("3"), 0,
            QStringLiteral(
                "No lembrete, um dia que ainda vai chegar; na cobrança, um dia que já passou")},
        {QStringLiteral("valor"), QStringLiteral("Valor (R$):"), 3, QStringLiteral("1.500,00"), 0,
            {}},
    };
    p.montarDados = [](const QString& codigo, const QString&, const QMap<QString, QString>& valores,
                        QString& tipo, QJsonObject& dados, QJsonObject&,
                        QString& erro) { return montarDados(codigo, valores, tipo, dados, erro); };
    p.requisitar = [](const QString& caminho, const QJsonObject& corpo,
                       TesteAvisoDialog::Resposta resposta) {
        ApiHttp::requisitar(rede(), "POST", caminho, &corpo, std::move(resposta));
    };
    p.textoDoModelo = &textoDoModelo;
    p.campoData = [](QWidget* pai) -> QDateEdit* { return new CampoData(pai); };
    p.textoDoErro = &Avisos::textoDoErro;
    p.avisosDoPix = &avisoDoPix;
    return p;
}

} // namespace TesteAvisoVindara
