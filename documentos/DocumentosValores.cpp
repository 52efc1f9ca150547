/*
 * Builds the map of template keys to values for one record. The public function loads the office
 * data and the dates first, then dispatches on the context to a reader that adds its own keys.
 * That order matters, because later readers copy or overwrite keys set earlier. Each reader
 * returns false only when a read failed; a missing record returns true and leaves its keys out.
 * Any failure discards the whole map, so a document is never filled from partial data.
 */
#include "DocumentosEmissao.h"
#include "DocumentosValoresComum.h"
#include "DocumentosVindara.h"
#include "LinhaDoEscritorio.h"

#include "Cobranca.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QDate>
#include <QDebug>
#include <QLocale>
#include <QSqlQuery>

namespace DocumentosVindara {

namespace Pecas {

// Amounts pass through here as integers, so sums and the wording in full start from the same exact
// number.
qint64 centavos(const QVariant& coluna)
{
    return Dinheiro::deSql(coluna);
}

QString dinheiro(const QVariant& coluna)
{
    return Texto::reais(centavos(coluna));
}

// Looks the column up by name, so the query must select it under that name or alias and be
// positioned on a row.
QString texto(const QSqlQuery& q, const char* coluna)
{
    return q.value(QLatin1String(coluna)).toString();
}

// A NULL or non-numeric column converts to 0 before formatting.
QString percentual(const QVariant& coluna)
{
    return Texto::percentual(coluna.toDouble());
}

} // namespace Pecas

namespace {

using ModelosDocumento::dataCurta;
using ModelosDocumento::juntar;
using ModelosDocumento::valorPorExtenso;
using Pecas::texto;

// A descrição gravada, ou o nome do item de cobrança quando está em branco.
QString descricaoDoLancamento(const QSqlQuery& q)
{
    const QString d = texto(q, "descricao").trimmed();
    return d.isEmpty() ? ItensCobranca::nome(texto(q, "tipo")) : d;
}

// As chaves do escritório e a cidade dele (vazia sem cadastro); false se não leu.
bool escritorio(ModelosDocumento::Valores& v, QString* cidade)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj, creci, telefone, celular, "
                                                     "email, endereco, nr, complemento, bairro, "
                                                     "cidade, uf, cep"))))
        return false;
    // No office record is not an error: the eu_ keys stay absent and cidade keeps the empty string
    // given by the caller.
    if (!q.next())
        return true;
    v.insert(QStringLiteral("eu_nome"), texto(q, "nome"));
    v.insert(QStringLiteral("eu_documento"), formatarDocumento(texto(q, "cpf_cnpj")));
    v.insert(QStringLiteral("eu_creci"), texto(q, "creci"));
    const QString telefone = texto(q, "telefone").trimmed();
    // The mobile number stands in only when the landline is blank after trimming.
    v.insert(QStringLiteral("eu_telefone"), telefone.isEmpty() ? texto(q, "celular") : telefone);
    v.insert(QStringLiteral("eu_email"), texto(q, "email"));
    v.insert(QStringLiteral("eu_endereco"), enderecoCompleto(q));
    *cidade = texto(q, "cidade").trimmed();
    return true;
}

// Gives the place and date line, such as a city followed by the date in words, from the date
// passed in rather than the clock.
QString cidadeEData(const QString& cidade, const QDate& hoje)
{
    return juntar({cidade, ModelosDocumento::dataPorExtenso(hoje)}, QStringLiteral(", "));
}

// Fills the person's identification, open debts and current rental. The pessoa_qualificacao and
// pessoa_debitos_lista values hold HTML with their data already escaped, whereas name, document
// and address are plain text.
bool pessoa(ModelosDocumento::Valores& v, qint64 id)
{
    QString nome, documento, endereco;
    bool leu = false;
    const QString q = qualificacao(id, &leu, &nome, &documento, &endereco);
    if (!leu)
        return false;
    v.insert(QStringLiteral("pessoa_qualificacao"), q);
    // An empty qualification means the person was not found: an existing row yields at least the
    // bold tags around the name, even if that name is blank.
    v.insert(QStringLiteral("pessoa_nome"), q.isEmpty() ? QString() : nome);
    v.insert(QStringLiteral("pessoa_documento"), q.isEmpty() ? QString() : documento);
    v.insert(QStringLiteral("pessoa_endereco"), q.isEmpty() ? QString() : endereco);

    qint64 total = 0;
    QStringList linhas;
    QSqlQuery abertos;
    // Sem os débitos lidos, nada de "nenhum valor em aberto" e total zero.
    if (!Sql::executar(abertos,
            QStringLiteral("SELECT descricao, tipo, competencia, vencimento, valor FROM "
                           "lancamentos WHERE id_pessoa = ? AND situacao = 'aberto' ORDER BY "
                           "vencimento"),
            {id}))
        return false;
    while (abertos.next()) {
        const qint64 c = Pecas::centavos(abertos.value(QStringLiteral("valor")));
        // The total accumulates the same integers that are printed on each line, so list and total
        // agree: 1010 and 2020 give 3030.
        total += c;
        // O mês volta como veio quando não é um mês: também é texto do banco.
        linhas
            << QStringLiteral("• %1 (%2), vencimento %3: %4")
                   .arg(descricaoDoLancamento(abertos).toHtmlEscaped(),
                       Lancamentos::competenciaCurta(texto(abertos, "competencia")).toHtmlEscaped(),
                       dataCurta(texto(abertos, "vencimento")), Texto::dinheiroNoDocumento(c));
    }
    // With no open entries the total is 0 and the list becomes a fixed phrase, so these three keys
    // exist whenever the query succeeded.
    v.insert(QStringLiteral("pessoa_debitos_total"), Texto::reais(total));
    v.insert(QStringLiteral("pessoa_debitos_total_extenso"), valorPorExtenso(total));
    v.insert(QStringLiteral("pessoa_debitos_lista"),
        linhas.isEmpty() ? QStringLiteral("nenhum valor em aberto")
                         : linhas.join(QStringLiteral("<br>")));

    // Picks the active contract in which the person is the tenant. With several, the latest start
    // wins, and the higher id breaks a tie. Without one, the property and start keys are not
    // inserted.
    QSqlQuery aluga;
    if (!Sql::executar(aluga,
            QStringLiteral("SELECT c.id_imovel, c.inicio FROM contratos c JOIN contrato_pessoas "
                           "cp ON cp.id_contrato = c.id WHERE cp.id_pessoa = ? AND cp.papel = "
                           "'locatario' AND c.situacao = 'ativo' ORDER BY c.inicio DESC, c.id "
                           "DESC LIMIT 1"),
            {id}))
        return false;
    if (aluga.next()) {
        bool leuImovel = false;
        // Position 0 is id_imovel, so the column order of the SELECT above must be kept.
        const QString doImovel = Imoveis::enderecoCompleto(aluga.value(0).toLongLong(), &leuImovel);
        if (!leuImovel)
            return false;
        v.insert(QStringLiteral("pessoa_imovel_endereco"), doImovel);
        v.insert(QStringLiteral("pessoa_contrato_inicio"), dataCurta(texto(aluga, "inicio")));
    }
    return true;
}

// Serves receipts and other documents about one entry. It relies on the eu_ keys already being in
// the map, because the recipient defaults to the office.
bool lancamento(ModelosDocumento::Valores& v, qint64 id)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_pessoa, descricao, tipo, competencia, vencimento, valor, "
                           "situacao, valor_pago, pago_em, forma_pagamento, id_imovel, id_cota "
                           "FROM lancamentos WHERE id = ?"),
            {id}))
        return false;
    if (!q.next())
        return true;
    QString nome, documento;
    bool leu = false;
    // A NULL id_pessoa converts to 0. The read flag is checked separately because an unknown
    // person only leaves the name and document empty.
    qualificacao(q.value(QStringLiteral("id_pessoa")).toLongLong(), &leu, &nome, &documento);
    if (!leu)
        return false;
    v.insert(QStringLiteral("pessoa_nome"), nome);
    v.insert(QStringLiteral("pessoa_documento"), documento);
    v.insert(QStringLiteral("lancamento_descricao"), descricaoDoLancamento(q));
    v.insert(QStringLiteral("lancamento_competencia"),
        Lancamentos::competenciaCurta(texto(q, "competencia")));
    v.insert(QStringLiteral("lancamento_vencimento"), dataCurta(texto(q, "vencimento")));
    v.insert(QStringLiteral("lancamento_valor"), Pecas::dinheiro(q.value(QStringLiteral("valor"))));
    // The payment keys exist only for a paid entry; for any other status they are absent rather
    // than zero.
    if (texto(q, "situacao") == QLatin1String("pago")) {
        const qint64 pago = Pecas::centavos(q.value(QStringLiteral("valor_pago")));
        v.insert(QStringLiteral("pagamento_valor"), Texto::reais(pago));
        v.insert(QStringLiteral("pagamento_valor_extenso"), valorPorExtenso(pago));
        v.insert(QStringLiteral("pagamento_data"), dataCurta(texto(q, "pago_em")));
        v.insert(
            QStringLiteral("pagamento_forma"), Cobranca::rotuloForma(texto(q, "forma_pagamento")));
    }
    const QString imovel
        = Imoveis::descricao(q.value(QStringLiteral("id_imovel")).toLongLong(), &leu);
    if (!leu)
        return false;
    v.insert(QStringLiteral("imovel_descricao"), imovel);

    // The office is set as recipient first, then replaced by the condominium if the entry belongs
    // to a quota and its group is found.
    v.insert(QStringLiteral("recebedor_nome"), v.value(QStringLiteral("eu_nome")));
    v.insert(QStringLiteral("recebedor_documento"), v.value(QStringLiteral("eu_documento")));
    const qint64 idCota = q.value(QStringLiteral("id_cota")).toLongLong();
    // A NULL id_cota reads as 0, which marks an entry not tied to a quota; the office remains the
    // recipient.
    if (idCota <= 0)
        return true;
    QSqlQuery g;
    // O recibo da cota é do condomínio: sem lê-lo, não sai como se fosse do escritório.
    if (!Sql::executar(g,
            QStringLiteral("SELECT g.nome, g.cnpj FROM cotas c JOIN imoveis i ON i.id = "
                           "c.id_imovel JOIN grupos g ON g.id = i.id_grupo WHERE c.id = ?"),
            {idCota}))
        return false;
    if (g.next()) {
        v.insert(QStringLiteral("recebedor_nome"), texto(g, "nome"));
        v.insert(QStringLiteral("recebedor_documento"), formatarDocumento(texto(g, "cnpj")));
    }
    return true;
}

// The LEFT JOIN keeps a condominium without a manager in the result, with sindico_nome empty.
bool condominio(ModelosDocumento::Valores& v, qint64 id, const QDate& hoje)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT g.nome, g.cnpj, g.endereco, g.nr, g.complemento, g.bairro, "
                           "g.cidade, g.uf, g.cep, p.nome AS sindico FROM grupos g LEFT JOIN "
                           "pessoas p ON p.id = g.id_sindico WHERE g.id = ?"),
            {id}))
        return false;
    if (!q.next())
        return true;
    v.insert(QStringLiteral("condominio_nome"), texto(q, "nome"));
    v.insert(QStringLiteral("condominio_cnpj"), formatarDocumento(texto(q, "cnpj")));
    v.insert(QStringLiteral("condominio_endereco"), enderecoCompleto(q));
    v.insert(QStringLiteral("sindico_nome"), texto(q, "sindico"));
    bool ok = false;
    // Counts only active units. The ok flag is needed because a failed count could otherwise be
    // printed as a real number.
    const qint64 unidades = Sql::contar(
        QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ? AND ativo = 1"), {id}, &ok);
    if (!ok)
        return false;
    v.insert(QStringLiteral("condominio_unidades"), QString::number(unidades));
    // Overwrites the office's place and date with the condominium's city; if that city is blank,
    // the office version stays.
    if (const QString cidade = texto(q, "cidade").trimmed(); !cidade.isEmpty())
        v.insert(QStringLiteral("cidade_data"), cidadeEData(cidade, hoje));
    return true;
}

// As chaves do contexto; false se uma leitura falhou.
bool doContexto(
    ModelosDocumento::Valores& v, const QString& contexto, qint64 idRegistro, const QDate& hoje)
{
    // The contrato and venda contexts run their own reader first and may then be extended by a
    // registered one. Any other registered context is served by its registration alone, ahead of
    // the built-in lancamento and condominio branches, and succeeds with no extra keys if it has
    // no reader. An unregistered, unrecognised name falls through to pessoa, so idRegistro is then
    // read as a person id.
    bool leu = false;
    if (contexto == QLatin1String("contrato"))
        leu = Pecas::contrato(v, idRegistro);
    else if (contexto == QLatin1String("venda"))
        leu = Pecas::venda(v, idRegistro);
    else if (const Contexto c = contextoRegistrado(contexto); !c.chave.isEmpty())
        return !c.valores || c.valores(v, idRegistro);
    else if (contexto == QLatin1String("lancamento"))
        leu = lancamento(v, idRegistro);
    else if (contexto == QLatin1String("condominio"))
        leu = condominio(v, idRegistro, hoje);
    else
        leu = pessoa(v, idRegistro);
    // O que só o subsistema do contexto sabe dar (a forma de pagamento da venda...).
    if (const Contexto c = contextoRegistrado(contexto); leu && c.valores)
        leu = c.valores(v, idRegistro);
    return leu;
}

} // namespace

// Uses today's date from Relogio; the overload below takes the date explicitly.
ModelosDocumento::Valores valores(const QString& contexto, qint64 idRegistro, bool* ok)
{
    return valores(contexto, idRegistro, Relogio::hoje(), ok);
}

// One date feeds every date key, so a document produced around midnight cannot mix two days. The
// ok flag turns true only after all reads succeed.
ModelosDocumento::Valores valores(
    const QString& contexto, qint64 idRegistro, const QDate& hoje, bool* ok)
{
    *ok = false;
    ModelosDocumento::Valores v;
    QString cidade;
    if (!escritorio(v, &cidade))
        return {};
    v.insert(QStringLiteral("data_hoje"), hoje.toString(QStringLiteral("dd/MM/yyyy")));
    v.insert(QStringLiteral("data_hoje_extenso"), ModelosDocumento::dataPorExtenso(hoje));
    // Must precede doContexto, since the condominium reader may replace this key.
    v.insert(QStringLiteral("cidade_data"), cidadeEData(cidade, hoje));
    if (!doContexto(v, contexto, idRegistro, hoje)) {
        qWarning() << "[Documentos] valores não lidos:" << contexto << idRegistro;
        return {};
    }
    *ok = true;
    return v;
}

} // namespace DocumentosVindara
