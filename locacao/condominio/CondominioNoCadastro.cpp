// A aba "Cobrança das cotas" da ficha do grupo (CondominioCobrancaPainel), a
// gravação dela junto com o grupo e a cascata da exclusão: o que o condomínio
// põe no cadastro de imóveis.
#include "CondominioCobrancaPainel.h"
#include "CondominioConfig.h"
#include "Dinheiro.h"
#include "ImoveisExtensoes.h"
#include "Referencias.h"

namespace Condominio {

namespace {

const QString condominio = QStringLiteral("condominio");

// As chaves "@..." da ficha, gravadas na transação do grupo.
bool gravarCobranca(qint64 idGrupo, const QMap<QString, QString>& valores, QString* erro)
{
    QMap<QString, QString> cobranca;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        if (it.key().startsWith(QLatin1Char('@')))
            cobranca.insert(it.key().mid(1), it.value());
    if (cobranca.isEmpty())
        return true;
    Config c;
    c.modo = cobranca.value(QStringLiteral("modo"), QStringLiteral("fixa"));
    c.divisao = cobranca.value(QStringLiteral("divisao"), QStringLiteral("fracao"));
    c.cotaPadrao = Dinheiro::deSql(cobranca.value(QStringLiteral("cota_padrao")));
    c.fundoReservaPct = cobranca.value(QStringLiteral("fundo")).toDouble();
    c.multaPct = cobranca.value(QStringLiteral("multa")).toDouble();
    c.jurosMesPct = cobranca.value(QStringLiteral("juros")).toDouble();
    return salvarConfig(idGrupo, c, erro);
}

} // namespace

void registrarNosCadastros()
{
    ImoveisExtensoes::registrarPainelDoGrupo({QStringLiteral("Cobrança das cotas"), {condominio},
        10, [](QWidget* pai) { return new CondominioCobrancaPainel(pai); }});
    ImoveisExtensoes::registrarGravacaoDoGrupo(
        {QStringLiteral("a cobrança das cotas"), {QStringLiteral("@")},
            [](qint64 id, const QString&, const QMap<QString, QString>& v, QString* erro) {
                return gravarCobranca(id, v, erro);
            }});
    Referencias::registrarCascata(QStringLiteral("grupo"), QStringLiteral("condominio_config"),
        [](qint64 id, QString* erro) { return apagarConfig(id, erro); });
}

} // namespace Condominio
