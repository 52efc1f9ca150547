/*
 * Points the program at a simulated payment service and fills the test database with one small
 * office to charge. A test opens its database, creates a Servico when it needs the network side,
 * and calls montarEscritorio() before adding entries with lancamento(), whose defaults refer to
 * the property and contract created there. pagamento() builds what the simulated service reports,
 * with amounts in whole cents, while lancamento() writes the same unit to the database as reais.
 * The SQL helpers return false on failure, so the caller has to check them.
 */
#pragma once

#include "Apoio.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "OrvalisRecebimentos.h"
#include "RecebimentosLocal.h"
#include "RecebimentosVindara.h"
#include "Simulador.h"

#include <QDateTime>
#include <QJsonObject>
#include <QVariantMap>
#include <memory>

// Apoio dos testes dos recebimentos: o programa ligado ao simulador (endereço,
// token e a configuração da partida) e os dados de um escritório com uma conta
// de baixa automática.
namespace ApoioRecebimentos {

inline const QString tokenTeste = QStringLiteral("tk_recebimentos");

// O ambiente gravado; "erro: ..." quando não foi lido.
inline QString ambiente()
{
    // The error travels in the returned string itself, so a failed comparison with "sandbox" or
    // "producao" also prints why the reading failed.
    bool ok = false;
    QString erro;
    const QString a = RecebimentosLocal::ambiente(&ok, &erro);
    return ok ? a : QStringLiteral("erro: ") + erro;
}
inline const QString contaServidor = QStringLiteral("conta-77");

// Keeps the program tied to its own simulator while it is alive: the constructor starts the
// simulator and configures the program, the destructor undoes the address and the receipts
// configuration.
class Servico
{
public:
    Servico()
        : sim(Apoio::iniciarSimulador())
    {
        // The address goes into the environment before configurar() below, so it is already there
        // for anything that reads it from that call on.
        qputenv("VINDARA_API", sim->url().toUtf8());
        // The reader returns the fixed test token and the writer discards what it gets, so saving
        // a token during a test does not change the next read.
        CofreToken::configurar(
            QStringLiteral("Vindara"), DbLocal::pastaDados(), [] { return tokenTeste; },
            [](const QString&) {});
        RecebimentosVindara::configurar();
    }
    ~Servico()
    {
        // This body runs before the member sim is destroyed, so the configuration is dropped while
        // the simulator still exists.
        qunsetenv("VINDARA_API");
        OrvalisRecebimentos::configurar({});
    }

    // An unknown id, or a state with no charges yet, gives an empty map instead of an error.
    QVariantMap cobranca(const QString& id) const
    {
        return sim->estado()
            .value(QStringLiteral("recebimentos/cobrancas"))
            .toMap()
            .value(id)
            .toMap();
    }
    int pedidos(const QByteArray& metodo, const QString& prefixo) const
    {
        int n = 0;
        // The comparison adds 1 or 0; the method has to match exactly, as in "DELETE".
        for (const auto& p : sim->pedidosEm(prefixo))
            n += p.metodo == metodo;
        return n;
    }

    std::unique_ptr<Simulador> sim;
};

// meu_cadastro, a conta automática do escritório (grupo 0), um locatário
// (id 1, "Carla Dias"), o contrato 12 e uma cota 5 de uma unidade do condomínio 3.
inline bool montarEscritorio(const QString& tipoConta = QStringLiteral("automatica"))
{
    // The && chain stops at the first insert that fails, and the rows before it stay. Group 3
    // comes before unit 4, and unit 4 before the quota and the contract that refer to it.
    return Apoio::sql(QStringLiteral("INSERT INTO meu_cadastro (id, nome, cidade) VALUES (1, "
                                     "'Imobiliária Horizonte', 'Florianópolis')"))
        && Apoio::sql(QStringLiteral("INSERT INTO contas_recebimento (id, id_grupo, nome, tipo, "
                                     "pix_tipo, pix_chave, conta_servidor, padrao, ativo) VALUES "
                                     "(1, 0, 'Banco', ?, 'cnpj', '12345678000190', ?, 1, 1)"),
            {tipoConta, tipoConta == QLatin1String("automatica") ? contaServidor : QString()})
        && Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Carla Dias')"))
        && Apoio::sql(QStringLiteral("INSERT INTO grupos (id, tipo, nome, cidade) VALUES (3, "
                                     "'condominio', 'Residencial Ipê', 'Joinville')"))
        && Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) "
                                     "VALUES (4, 3, 'apartamento', 'Apto 1')"))
        && Apoio::sql(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES "
                                     "(5, 4, 1)"))
        && Apoio::sql(QStringLiteral("INSERT INTO contratos (id, id_imovel, inicio, "
                                     "valor_aluguel, dia_vencimento) VALUES (12, 4, "
                                     "'2025-01-01', 1000, 10)"));
}

// Um lançamento em aberto (valor em centavos) do contrato 12 ou da cota 5.
inline bool lancamento(qint64 id, const QString& competencia, const QString& tipo, qint64 centavos,
    const QString& vencimento, qint64 idContrato = 12, qint64 idCota = 0)
{
    // An entry of a quota needs idContrato 0 and idCota 5 passed explicitly. Any type other than
    // "aluguel" is described as "Taxa", "condominio" included. The value is bound as text with two
    // decimals: 30000 becomes "300.00".
    return Apoio::sql(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                     "id_imovel, id_contrato, id_cota, tipo, descricao, valor, "
                                     "vencimento) VALUES (?, ?, 1, 4, ?, ?, ?, ?, ?, ?)"),
        {id, competencia, idContrato, idCota, tipo,
            tipo == QLatin1String("aluguel") ? QStringLiteral("Aluguel") : QStringLiteral("Taxa"),
            QString::number(centavos / 100.0, 'f', 2), vencimento});
}

// The fixed width down to the millisecond makes the texts sort in time order, and moments one
// millisecond apart stay distinct.
inline QString isoMs(const QDateTime& dt)
{
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Um pagamento como o serviço o manda.
inline QVariantMap pagamento(const QString& id, const QString& referencia,
    const QString& competencia, qint64 centavos, const QString& registradoEm,
    const QString& ambiente = QStringLiteral("producao"), qint64 devolvido = 0, qint64 multa = 0,
    qint64 juros = 0)
{
    // The charge id derives from the payment id, so "P1" belongs to "cP1". Fine and interest are
    // not added to valor_centavos: the caller passes a total that already suits the case. The days
    // late stay at 3 whatever the charges are.
    return {{QStringLiteral("pagamento_id"), id},
        {QStringLiteral("cobranca_id"), QStringLiteral("c") + id},
        {QStringLiteral("referencia"),
            QVariantMap{{QStringLiteral("id_paciente"), referencia},
                {QStringLiteral("competencia"), competencia}}},
        {QStringLiteral("valor_centavos"), centavos},
        {QStringLiteral("devolvido_centavos"), devolvido}, {QStringLiteral("ambiente"), ambiente},
        {QStringLiteral("pago_em"), isoMs(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("encargos"),
            QVariantMap{{QStringLiteral("multa_centavos"), multa},
                {QStringLiteral("juros_centavos"), juros}, {QStringLiteral("dias_atraso"), 3}}},
        {QStringLiteral("registrado_em"), registradoEm}};
}

inline QJsonObject comoJson(const QVariantMap& m)
{
    return QJsonObject::fromVariantMap(m);
}

} // namespace ApoioRecebimentos
