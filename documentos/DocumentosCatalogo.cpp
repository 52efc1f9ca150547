/*
 * Builds the list of fields offered for each kind of document. Small functions, one per context,
 * join labelled groups made by `grupo`, and `catalogo` picks one of them by the context's text and
 * appends the fields common to all contexts. The lists are rebuilt at each call and share no
 * state. A field's key is the name that a template writes between braces, so a key here, the
 * templates that use it and the code that supplies its value must keep the same spelling.
 */
#include "DocumentosVindara.h"

// Os campos de cada contexto, como o menu "Inserir campo" do editor os mostra.
// Os mesmos que valores() preenche para o contexto.
namespace DocumentosVindara {

namespace {

using Campos = QList<ModelosDocumento::Campo>;

// Turns pairs of key and label into fields that all carry the same group name. The texts are UTF-8
// literals with accents, so each goes through fromUtf8. The order of the pairs is kept, and the
// callers join groups with `+`, so the order in the source is the order of the resulting list.
Campos grupo(const char* nome, std::initializer_list<std::pair<const char*, const char*>> itens)
{
    Campos r;
    for (const auto& [chave, rotulo] : itens)
        r.append({QString::fromUtf8(chave), QString::fromUtf8(rotulo), QString::fromUtf8(nome)});
    return r;
}

// Shared by the contract and sale contexts, so a key added here appears in both and needs a value
// in both.
Campos imovel()
{
    return grupo("Imóvel",
        {{"imovel_descricao", "Descrição (identificação e tipo)"},
            {"imovel_endereco", "Endereço completo"}, {"imovel_cidade", "Cidade/UF"},
            {"imovel_matricula", "Matrícula"}, {"imovel_iptu", "Inscrição imobiliária (IPTU)"}});
}

// The reajuste group belongs to this context because the adjustment notice is a contract template.
// `contrato_indice` is the index agreed in the contract and `reajuste_indice` the one used in the
// last adjustment; the notice prints both, so they stay separate keys.
Campos contrato()
{
    return grupo("Locador",
               {{"locador_nome", "Nome(s)"},
                   {"locador_qualificacao", "Qualificação completa (nome, documento, endereço)"}})
        + grupo("Locatário",
            {{"locatario_nome", "Nome(s)"},
                {"locatario_qualificacao",
                    "Qualificação completa (nome, nacionalidade, estado civil, profissão, "
                    "documentos, endereço)"}})
        + grupo("Fiador",
            {{"fiador_nome", "Nome(s)"}, {"fiador_qualificacao", "Qualificação completa"}})
        + imovel()
        + grupo("Contrato",
            {{"contrato_numero", "Número do contrato"},
                {"contrato_finalidade", "Finalidade (residencial/comercial)"},
                {"contrato_inicio", "Início"}, {"contrato_fim", "Término"},
                {"contrato_prazo_meses", "Prazo (meses)"}, {"contrato_valor", "Aluguel (valor)"},
                {"contrato_valor_extenso", "Aluguel por extenso"},
                {"contrato_dia_vencimento", "Dia do vencimento"},
                {"contrato_indice", "Índice de reajuste"},
                {"contrato_multa", "Multa por atraso (%)"}, {"contrato_juros", "Juros ao mês (%)"},
                {"contrato_garantia", "Garantia (tipo e descrição)"}})
        + grupo("Reajuste",
            {{"reajuste_data", "Data do último reajuste"}, {"reajuste_indice", "Índice usado"},
                {"reajuste_percentual", "Percentual (%)"},
                {"reajuste_periodo", "Período do índice (10/2025 a 09/2026)"},
                {"reajuste_valor_anterior", "Aluguel antes"},
                {"reajuste_valor_novo", "Aluguel novo"},
                {"reajuste_valor_novo_extenso", "Aluguel novo por extenso"}});
}

// Writes out its own one-field Imóvel group instead of calling `imovel`, so a template of this
// context can name the property but has no address, registration or IPTU field to draw on.
Campos lancamento()
{
    return grupo("Pagador",
               {{"pessoa_nome", "Nome de quem paga"},
                   {"pessoa_documento", "CPF/CNPJ de quem paga"}})
        + grupo("Lançamento",
            {{"lancamento_descricao", "Descrição"}, {"lancamento_competencia", "Mês (competência)"},
                {"lancamento_vencimento", "Vencimento"}, {"lancamento_valor", "Valor"}})
        + grupo("Pagamento",
            {{"pagamento_valor", "Valor pago"},
                {"pagamento_valor_extenso", "Valor pago por extenso"},
                {"pagamento_data", "Data do pagamento"}, {"pagamento_forma", "Forma de pagamento"}})
        + grupo("Imóvel", {{"imovel_descricao", "Imóvel"}})
        + grupo("Recebedor",
            {{"recebedor_nome", "Quem recebe (você ou o condomínio)"},
                {"recebedor_documento", "CPF/CNPJ de quem recebe"}});
}

// The amounts come in pairs, the number and the same number in words (`venda_sinal` and
// `venda_sinal_extenso`). The templates write "R$" and "%" themselves, so the values are meant to
// come without those signs.
Campos venda()
{
    return grupo("Vendedor",
               {{"vendedor_nome", "Nome(s)"}, {"vendedor_qualificacao", "Qualificação completa"}})
        + grupo("Comprador",
            {{"comprador_nome", "Nome"}, {"comprador_qualificacao", "Qualificação completa"}})
        + imovel()
        + grupo("Venda",
            {{"venda_numero", "Número da venda"}, {"venda_valor", "Valor da venda"},
                {"venda_valor_extenso", "Valor da venda por extenso"},
                {"venda_forma_pagamento", "Forma de pagamento"}, {"venda_sinal", "Sinal (arras)"},
                {"venda_sinal_extenso", "Sinal por extenso"},
                {"venda_comissao_pct", "Comissão (%)"},
                {"venda_comissao_valor", "Comissão (valor)"},
                {"venda_comissao_pagador", "Quem paga a comissão (vendedor/comprador)"},
                {"corretor_nome", "Corretor"}});
}

// The manager's name sits in the condominium group; the two condominium templates sign with it,
// not with the office's own name.
Campos condominio()
{
    return grupo("Condomínio",
        {{"condominio_nome", "Nome"}, {"condominio_cnpj", "CNPJ"},
            {"condominio_endereco", "Endereço"}, {"sindico_nome", "Nome do síndico"},
            {"condominio_unidades", "Quantidade de unidades"}});
}

// `pessoa_nome` and `pessoa_documento` also exist in the lancamento context, where they mean the
// payer. The Locação fields speak of the active contract only, and the declaration of residence
// depends on them.
Campos pessoa()
{
    return grupo("Pessoa",
               {{"pessoa_nome", "Nome"}, {"pessoa_documento", "CPF/CNPJ"},
                   {"pessoa_endereco", "Endereço"},
                   {"pessoa_qualificacao", "Qualificação completa"}})
        + grupo("Débitos",
            {{"pessoa_debitos_total", "Total em aberto"},
                {"pessoa_debitos_total_extenso", "Total em aberto por extenso"},
                {"pessoa_debitos_lista", "Lista do que está em aberto"}})
        + grupo("Locação",
            {{"pessoa_imovel_endereco", "Endereço do imóvel que ela aluga (contrato ativo)"},
                {"pessoa_contrato_inicio", "Início do contrato ativo"}});
}

// The fields that do not depend on the chosen record. `cidade_data` already carries both city and
// date, which is why the templates close with that single field and add only the full stop.
Campos escritorioEDatas()
{
    return grupo("Meus dados",
               {{"eu_nome", "Nome"}, {"eu_documento", "CPF/CNPJ"}, {"eu_creci", "CRECI"},
                   {"eu_telefone", "Telefone"}, {"eu_email", "E-mail"},
                   {"eu_endereco", "Endereço"}})
        + grupo("Datas",
            {{"data_hoje", "Data de hoje (02/10/2026)"},
                {"data_hoje_extenso", "Data de hoje por extenso (2 de outubro de 2026)"},
                {"cidade_data", "Cidade e data (Concórdia, 2 de outubro de 2026)"}});
}

} // namespace

// The comparison is exact and case-sensitive. For example, "venda" gives the seller, buyer,
// property and sale groups, followed by the office and date groups.
QList<ModelosDocumento::Campo> catalogo(const QString& contexto)
{
    Campos r;
    // There is no error for an unknown or empty context: it falls to the last branch and gets the
    // person's fields. A new context therefore needs its own branch here.
    if (contexto == QLatin1String("contrato"))
        r = contrato();
    else if (contexto == QLatin1String("lancamento"))
        r = lancamento();
    else if (contexto == QLatin1String("venda"))
        r = venda();
    else if (contexto == QLatin1String("condominio"))
        r = condominio();
    else
        r = pessoa();
    // Added after the choice, so every context, the fallback included, ends with the same two
    // groups.
    return r + escritorioEDatas();
}

} // namespace DocumentosVindara
