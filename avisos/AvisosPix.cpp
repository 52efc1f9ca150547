#include "AvisosPix.h"

#include "ContasRecebimento.h"
#include "Pix.h"
#include "Sql.h"

namespace AvisosPix {

namespace {

Pecas& pecas()
{
    static Pecas p;
    return p;
}

// A conta de recebimento da cobrança: a do grupo do condomínio da cota ("U-"),
// senão a do escritório (grupo 0).
ContasRecebimento::Conta contaDe(const QString& referencia)
{
    if (referencia.startsWith(QLatin1String("U-"))) {
        bool ok = false;
        const qint64 idCota = referencia.mid(2).toLongLong(&ok);
        if (ok && idCota > 0) {
            const qint64 grupo = Sql::valor(QStringLiteral("SELECT i.id_grupo FROM cotas c "
                                                           "JOIN imoveis i ON i.id = c.id_imovel "
                                                           "WHERE c.id = ?"),
                {idCota}, &ok)
                                     .toLongLong();
            if (grupo > 0) {
                const ContasRecebimento::Conta c = ContasRecebimento::contaPadrao(grupo);
                if (c.id > 0)
                    return c;
            }
        }
    }
    return ContasRecebimento::contaPadrao(0);
}

} // namespace

void definirPecas(const Pecas& p)
{
    pecas() = p;
}

Conta contaDaReferencia(const QString& referencia)
{
    if (pecas().conta)
        return pecas().conta(referencia);
    const ContasRecebimento::Conta c = contaDe(referencia);
    // As contas de hoje ainda não guardam a conta no serviço de pagamento.
    return Conta{c.tipo, QString()};
}

void cobrar(QNetworkAccessManager* rede, const QString& referencia, const QString& competencia,
    qint64 valorCentavos, AoCobrar aoCobrar)
{
    if (pecas().cobrar) {
        pecas().cobrar(rede, referencia, competencia, valorCentavos, std::move(aoCobrar));
        return;
    }
    const Conta c = contaDaReferencia(referencia);
    Resultado r;
    if (c.tipo != QLatin1String("automatica") || c.contaServidor.isEmpty() || valorCentavos <= 0
        || competencia.isEmpty()) {
        r.erro = QStringLiteral("sem_baixa_automatica");
        r.mensagem = QStringLiteral(
            "A conta desta cobrança não tem baixa automática ligada: vai o PIX simples.");
    } else {
        r.erro = QStringLiteral("sem_baixa_automatica");
        r.mensagem = QStringLiteral("O serviço de pagamento ainda não está ligado a esta conta.");
    }
    if (aoCobrar)
        aoCobrar(r);
}

QString pixCopiaECola(const QString& referencia, const QString& competencia, qint64 valorCentavos)
{
    if (pecas().pix)
        return pecas().pix(referencia, competencia, valorCentavos);
    const ContasRecebimento::Conta c = contaDe(referencia);
    if (c.id <= 0 || c.pixChave.trimmed().isEmpty() || valorCentavos <= 0)
        return {};
    QString msg;
    const QString chave = Pix::normalizarChave(Pix::tipoDoCodigo(c.pixTipo), c.pixChave, &msg);
    if (chave.isEmpty())
        return {};
    bool ok = false;
    const QString cidade
        = Sql::valor(QStringLiteral("SELECT cidade FROM meu_cadastro ORDER BY id LIMIT 1"), {}, &ok)
              .toString();
    return Pix::brCode(
        chave, c.recebedor, cidade, valorCentavos, Pix::txid(referencia, competencia));
}

} // namespace AvisosPix
