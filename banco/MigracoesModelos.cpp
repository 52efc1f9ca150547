#include "DbLocal.h"
#include "Sql.h"

#include <QCryptographicHash>
#include <QSet>

// O passo 22: as duas linhas de testemunha no fim dos modelos prontos de
// locação. Só o modelo que o escritório não mexeu muda: o texto inteiro igual,
// byte a byte, ao que veio pronto (pelo SHA-256 de cada um). O editado fica
// como está, e quem o editou acrescenta as linhas se quiser.
namespace {

QString traco()
{
    return QString(31, QLatin1Char('_'));
}

// O fim da tabela de assinaturas como veio, com uma testemunha sem linha de nome.
QString fimAntigo()
{
    return QStringLiteral("<td align=\"center\"><br><br>") + traco()
        + QStringLiteral("<br>{fiador_nome}<br>FIADOR(A)</td><td align=\"center\"><br><br>")
        + traco() + QStringLiteral("<br><br>Testemunha</td></tr></table>");
}

// O fim de agora: o fiador na linha toda e as duas testemunhas com nome e CPF.
QString fimNovo()
{
    const QString testemunha = QStringLiteral("<td align=\"center\" width=\"50%\"><br><br>")
        + traco() + QStringLiteral("<br>Testemunha %1<br>Nome e CPF:</td>");
    return QStringLiteral("<td align=\"center\" colspan=\"2\"><br><br>") + traco()
        + QStringLiteral("<br>{fiador_nome}<br>FIADOR(A)</td></tr><tr>") + testemunha.arg(1)
        + testemunha.arg(2) + QStringLiteral("</tr></table>");
}

// Os textos prontos de antes: os dois contratos de locação, o termo de vistoria e o distrato.
const QSet<QByteArray>& resumosAntigos()
{
    static const QSet<QByteArray> resumos = {
        "231c787532e7439b4b8105d3c4efea2f654a4fa581dcec81e5b1e05ed662136c",
        "bc4f15089b0220ad79e4823fb3a3a10f6c6a6a4b6e1b5c094fc1f443e5c4b35b",
        "5a30f43dd29a70789c8dd572604da0483fb5812a24d4702ed9c271c365d2cf86",
        "77bcc2f775127ce32d4e520fc1cc44261fb33bd923e3bfef1be9d92b4a7be4b2",
    };
    return resumos;
}

} // namespace

namespace DbLocal {

bool migrarV22(QSqlDatabase& db, QString* erro)
{
    bool ok = false;
    const QList<QSqlRecord> modelos = Sql::linhas(
        db, QStringLiteral("SELECT id, html FROM documento_modelos ORDER BY id"), {}, &ok, erro);
    if (!ok)
        return false;
    const QString antigo = fimAntigo();
    const QString novo = fimNovo();
    for (const QSqlRecord& m : modelos) {
        const QString html = m.value(1).toString();
        const QByteArray resumo
            = QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Sha256).toHex();
        if (!resumosAntigos().contains(resumo) || !html.endsWith(antigo))
            continue;
        if (!Sql::executar(db,
                QStringLiteral("UPDATE documento_modelos SET html = ? WHERE id = ? AND html = ?"),
                {html.chopped(antigo.size()) + novo, m.value(0), html}, erro))
            return false;
    }
    return true;
}

} // namespace DbLocal
