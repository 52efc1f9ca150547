/*
 * Turns tables, columns, rows and values into the Portuguese wording of the conflict notices.
 * Labels come from fixed maps with a general fallback, so an unknown table still gets a readable
 * name. Titles join the table's label to a value that helps the user recognise the row, taken from
 * the incoming JSON by tituloDaLinha or from the local database by tituloDoRegistro. Values pass
 * through textoDoValor, which keeps them short and on one line.
 */
#include "SyncLotes.h"
#include "SyncLotesAplicarInterno.h"

#include "Atividades.h"
#include "LinhaCapturada.h"

#include <QChar>
#include <QHash>
#include <QSet>

// Os textos das mensagens de conflito: valores, colunas, tabelas e títulos.
namespace SyncLotes {

// simplified() trims the ends and turns line breaks and runs of spaces into single spaces, so a
// long note fits in one line of a notice. A text of 40 characters is shown whole; one of 41 is cut
// to 40 plus an ellipsis. Null, empty and blank values all become "(vazio)".
QString textoDoValor(const QVariant& v)
{
    const QString t = v.toString().simplified();
    if (t.isEmpty())
        return QStringLiteral("(vazio)");
    if (t.size() > 40)
        return t.left(40) + QChar(0x2026);
    return t;
}

// Use this one instead of textoDoValor whenever the column is known, because only here is the
// password column masked.
QString textoDoValorDaColuna(const QString& coluna, const QVariant& v)
{
    // A senha, mesmo em hash, nunca aparece num aviso.
    if (coluna == QLatin1String("senha_hash"))
        return QStringLiteral("(sigiloso)");
    return textoDoValor(v);
}

QString nomeDaColuna(const QString& coluna)
{
    return Atividades::rotuloColuna(coluna);
}

// The map is built on the first call and kept. A table added to the sync needs an entry here to be
// named in notices, and one in nomeFeminino too if its label is feminine.
QString nomeDaTabela(const QString& tabela)
{
    static const QHash<QString, QString> rotulos{
        {QStringLiteral("pessoas"), QStringLiteral("Pessoa")},
        {QStringLiteral("imoveis"), QStringLiteral("Imóvel")},
        {QStringLiteral("contratos"), QStringLiteral("Contrato")},
        {QStringLiteral("lancamentos"), QStringLiteral("Lançamento")},
        {QStringLiteral("grupos"), QStringLiteral("Prédio/condomínio")},
        {QStringLiteral("cotas"), QStringLiteral("Cota")},
        {QStringLiteral("condominio_despesas"), QStringLiteral("Despesa")},
        {QStringLiteral("anuncios"), QStringLiteral("Anúncio")},
        {QStringLiteral("vistorias"), QStringLiteral("Vistoria")},
        {QStringLiteral("meu_cadastro"), QStringLiteral("Cadastro da imobiliária")},
        {QStringLiteral("contrato_encargos"), QStringLiteral("Cobrança mensal do contrato")},
        {QStringLiteral("chamados"), QStringLiteral("Chamado")},
        {QStringLiteral("vendas"), QStringLiteral("Venda")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("Pessoa do contrato")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("Proprietário do imóvel")},
        {QStringLiteral("usuarios"), QStringLiteral("Usuário")},
        {QStringLiteral("repasses"), QStringLiteral("Repasse")},
        {QStringLiteral("contas_pagar"), QStringLiteral("Conta a pagar")},
        {QStringLiteral("contas_pagar_puladas"), QStringLiteral("Mês pulado de conta recorrente")},
        {QStringLiteral("itens_cobranca"), QStringLiteral("Item de cobrança")},
        {QStringLiteral("contas_pagar_recorrentes"), QStringLiteral("Conta recorrente")},
        {QStringLiteral("crm_interessados"), QStringLiteral("Interessado")},
        {QStringLiteral("crm_atividades"), QStringLiteral("Atividade do interessado")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("Andamento do chamado")},
        {QStringLiteral("chamados_portal"), QStringLiteral("Chamado do portal")},
        {QStringLiteral("portal_acessos"), QStringLiteral("Acesso ao portal")},
        {QStringLiteral("vistoria_comodos"), QStringLiteral("Cômodo da vistoria")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("Item da vistoria")},
        {QStringLiteral("vistoria_fotos"), QStringLiteral("Foto da vistoria")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("Par de fotos da vistoria")},
        {QStringLiteral("venda_andamento"), QStringLiteral("Andamento da venda")},
        {QStringLiteral("anuncio_fotos"), QStringLiteral("Foto do anúncio")},
        {QStringLiteral("lote_dados"), QStringLiteral("Lote")},
        {QStringLiteral("lote_contorno"), QStringLiteral("Contorno do lote")},
        {QStringLiteral("loteamento_planta"), QStringLiteral("Planta do loteamento")},
        {QStringLiteral("loteamento_desenho"), QStringLiteral("Desenho do loteamento")},
        {QStringLiteral("assinaturas"), QStringLiteral("Assinatura")},
        {QStringLiteral("contrato_reajustes"), QStringLiteral("Reajuste do contrato")},
        {QStringLiteral("repasse_descontos"), QStringLiteral("Desconto do repasse")},
        {QStringLiteral("documentos_emitidos"), QStringLiteral("Documento")},
        {QStringLiteral("documento_modelos"), QStringLiteral("Modelo de documento")},
        {QStringLiteral("pessoa_papeis"), QStringLiteral("Papel da pessoa")},
        {QStringLiteral("pessoa_foto"), QStringLiteral("Foto da pessoa")},
        {QStringLiteral("pessoas_pagamento"), QStringLiteral("Pagamento da pessoa")},
        {QStringLiteral("imovel_caracteristicas"), QStringLiteral("Característica do imóvel")},
        {QStringLiteral("nfse_notas"), QStringLiteral("Nota fiscal")},
        {QStringLiteral("contas_recebimento"), QStringLiteral("Conta de recebimento")},
        {QStringLiteral("recebimento_cobrancas"), QStringLiteral("Cobrança do recebimento")},
        {QStringLiteral("recebimento_pagamentos"), QStringLiteral("Pagamento recebido")}};
    // Uma tabela sem rótulo não aparece com o nome de dentro do banco.
    return rotulos.value(tabela, QStringLiteral("Registro"));
}

// Gives the gender of the label from nomeDaTabela, so that the words around it can agree:
// "contas_pagar_puladas" is absent because its label starts with "Mês", which is masculine. A
// table not listed counts as masculine, which also fits the fallback "Registro".
bool nomeFeminino(const QString& tabela)
{
    static const QSet<QString> femininos{QStringLiteral("pessoas"), QStringLiteral("cotas"),
        QStringLiteral("condominio_despesas"), QStringLiteral("vistorias"),
        QStringLiteral("contrato_encargos"), QStringLiteral("vendas"),
        QStringLiteral("contrato_pessoas"), QStringLiteral("contas_pagar"),
        QStringLiteral("contas_pagar_recorrentes"), QStringLiteral("crm_atividades"),
        QStringLiteral("vistoria_fotos"), QStringLiteral("anuncio_fotos"),
        QStringLiteral("loteamento_planta"), QStringLiteral("assinaturas"),
        QStringLiteral("pessoa_foto"), QStringLiteral("imovel_caracteristicas"),
        QStringLiteral("nfse_notas"), QStringLiteral("contas_recebimento"),
        QStringLiteral("recebimento_cobrancas")};
    return femininos.contains(tabela);
}

// Lower-case names for use in the middle of a sentence. A table without an entry falls back to its
// singular label in lower case, so "usuarios" gives "usuário"; add an entry where the plural
// matters.
QString nomeNoPlural(const QString& tabela)
{
    static const QHash<QString, QString> plurais{
        {QStringLiteral("contratos"), QStringLiteral("contratos")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("pessoas de contratos")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("proprietários")},
        {QStringLiteral("lancamentos"), QStringLiteral("lançamentos")},
        {QStringLiteral("cotas"), QStringLiteral("cotas de condomínio")},
        {QStringLiteral("crm_atividades"), QStringLiteral("atividades")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("andamentos do chamado")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("itens do cômodo")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("pares de fotos")},
        {QStringLiteral("venda_andamento"), QStringLiteral("andamentos da venda")}};
    return plurais.value(tabela, nomeDaTabela(tabela).toLower());
}

// Names a row that exists only as JSON, with no query. The columns are tried in order and the
// first with visible text wins, so a row with a blank nome and a descricao "Reforma" takes its
// title from descricao. With none filled, the label stands alone.
QString tituloDaLinha(const QString& tabela, const QJsonObject& linha)
{
    QString titulo = nomeDaTabela(tabela);
    for (const char* coluna : {"nome", "descricao", "identificacao", "login", "titulo", "texto"}) {
        const QVariant v = LinhaCapturada::valor(linha.value(QLatin1String(coluna)));
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return titulo + QStringLiteral(" \"") + textoDoValor(v).left(60) + QLatin1Char('"');
    }
    return titulo;
}

// Names a row of the local database; condicao and valores must select it, as those from
// chaveDaLinha do. Unlike tituloDaLinha, it settles on the first title column that the table has,
// even if it is empty in this row. It runs statements through rodar, so callers should have
// finished reading their own query first. A failed read only shortens the title, since a notice is
// still useful without it.
QString tituloDoRegistro(const QString& tabela, const InfoTabela& info, const QString& condicao,
    const QVariantList& valores)
{
    QString titulo = nomeDaTabela(tabela);
    static const QStringList colunasTitulo{QStringLiteral("nome"), QStringLiteral("descricao"),
        QStringLiteral("identificacao"), QStringLiteral("login"), QStringLiteral("titulo"),
        QStringLiteral("endereco")};
    for (const QString& coluna : colunasTitulo) {
        // info tells which columns exist, which avoids preparing a SELECT on a column the table
        // lacks.
        if (!info.colunas.contains(coluna))
            continue;
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q
            = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(coluna, tabela, condicao),
                valores, local, &ok);
        // The value is read before finish, which discards the current row.
        if (ok && q->next() && !q->value(0).toString().trimmed().isEmpty())
            titulo += QStringLiteral(" \"") + textoDoValor(q->value(0)) + QLatin1Char('"');
        q->finish();
        // Returns inside the loop on purpose of the rule above: later title columns and the
        // property lookup are not tried once one column exists.
        return titulo;
    }
    // Sem coluna de título (uma venda): o imóvel dela.
    if (info.colunas.contains(QStringLiteral("id_imovel"))) {
        // condicao sits inside the subquery, so its column names refer to the row's own table and
        // not to imoveis. A sale of the property "Casa 12" becomes: Venda de "Casa 12".
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT i.identificacao FROM imoveis i WHERE i.id = "
                                            "(SELECT id_imovel FROM %1 WHERE %2)")
                                 .arg(tabela, condicao),
            valores, local, &ok);
        if (ok && q->next() && !q->value(0).toString().trimmed().isEmpty())
            titulo += QStringLiteral(" de \"") + textoDoValor(q->value(0)) + QLatin1Char('"');
        q->finish();
    }
    // Reached with just the label when the table has neither a title column nor id_imovel, or when
    // the property was not found or has a blank identificacao.
    return titulo;
}

} // namespace SyncLotes
