#pragma once

#include "Apoio.h"

#include <QString>
#include <QStringList>

// Um escritório pequeno para os testes dos documentos, com ids fixos:
//   meu_cadastro: Imobiliária Sol & Lua (PJ), em Concórdia/SC;
//   pessoas: 1 Ana Souza (PF completa), 2 Bruno Lima (PF), 3 Construtora <Alfa> & Cia
//            (PJ, CNPJ alfanumérico, endereço com "&"), 4 Carla Dias (fiadora e
//            compradora), 5 Diego Alves (síndico e corretor);
//   grupos: 1 Residencial Ipê (condomínio em Joinville/SC, síndico Diego);
//   imóveis: 1 Apto 12 (sem cidade própria; 60% Ana, 40% Bruno), 2 Apto 13 (inativo);
//   contrato 20000005 (o quinto do computador 2): Apto 12, Ana e depois Bruno
//            locatários, Carla fiadora, aluguel 19,99, reajustado duas vezes;
//   cota 1 do Apto 12; lançamentos: 101 pago (da cota), 102 e 103 em aberto de Ana
//            (um com "<" e "&" na descrição, um sem descrição);
//   venda 7: Apto 12 para Carla, 350.000,00 com 6%; venda 8 com Diego de corretor,
//            desistida; venda 20000005 concluída;
//   contrato 20000006 (Apto 13, sem início, encerrado): Bruno e depois Ana; contrato 30
//            da Casa 3 (sem grupo, em Itá), de Ana e de uma pessoa apagada;
//   lançamentos 104 (da Construtora, mês "<x>", item sem descrição) e 105 (pago, sem
//            pessoa, de uma cota que não existe).
namespace EscritorioDocumentos {

inline constexpr qint64 idContrato = 20000005;
inline constexpr qint64 idVenda = 7;
inline constexpr qint64 idLancamentoPago = 101;
inline constexpr qint64 idCondominio = 1;
inline constexpr qint64 idAna = 1;

inline bool montar()
{
    const QStringList comandos = {
        "INSERT INTO meu_cadastro (id, tipo_pessoa, nome, cpf_cnpj, creci, endereco, nr, "
        "complemento, bairro, cidade, uf, cep, telefone, celular, email) VALUES (1, 'PJ', "
        "'Imobiliária Sol & Lua', '12345678000190', '1234-J', 'Rua das Flores', '120', 'sala 3', "
        "'Centro', 'Concórdia', 'SC', '89700-000', '4933334444', '49 99999-8888', "
        "'contato@sol.com.br')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj, nacionalidade, estado_civil, "
        "profissao, rg_ie, endereco, nr, complemento, bairro, cidade, uf, cep) VALUES (1, 'PF', "
        "'Ana Souza', '123.456.789-09', 'brasileira', 'casada', 'professora', '1234567', 'Rua A', "
        "'10', '', 'Centro', 'Curitiba', 'PR', '80000-000')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj, bairro, endereco, nr, cidade, uf) "
        "VALUES (2, 'PF', 'Bruno Lima', '98765432100', 'Batel', 'Rua B', '5', 'Curitiba', 'PR')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj, endereco, nr, bairro, cidade, uf) "
        "VALUES (3, 'PJ', 'Construtora <Alfa> & Cia', '12ABC34501DE35', 'Av. B & C', '200', "
        "'Centro', 'Londrina', 'PR')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj) VALUES (4, 'PF', 'Carla Dias', "
        "'11122233344')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome) VALUES (5, 'PF', 'Diego Alves')",
        "INSERT INTO grupos (id, tipo, nome, cnpj, endereco, nr, bairro, cidade, uf, cep, "
        "id_sindico, ativo) VALUES (1, 'condominio', 'Residencial Ipê', '11222333000181', "
        "'Rua do Ipê', '45', 'Glória', 'Joinville', 'SC', '89200-000', 5, 1)",
        "INSERT INTO imoveis (id, id_grupo, tipo, identificacao, matricula, inscricao_iptu, "
        "ativo) VALUES (1, 1, 'apartamento', 'Apto 12', 'M-55', 'IPTU-9', 1)",
        "INSERT INTO imoveis (id, id_grupo, tipo, identificacao, ativo) VALUES (2, 1, "
        "'apartamento', 'Apto 13', 0)",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (1, 2, 40)",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (1, 1, 60)",
        "INSERT INTO contratos (id, id_imovel, finalidade, inicio, fim, prazo_meses, "
        "valor_aluguel, dia_vencimento, indice_reajuste, multa_atraso_pct, juros_mes_pct, "
        "garantia_tipo, garantia_descricao, situacao) VALUES (20000005, 1, 'residencial', "
        "'2024-01-01', '2026-12-31', 36, 19.99, 10, 'IGP-M', 10, 1, 'Fiador', 'Carla Dias', "
        "'ativo')",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (20000005, 1, "
        "'locatario')",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (20000005, 2, "
        "'locatario')",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (20000005, 4, "
        "'fiador')",
        "INSERT INTO contrato_reajustes (id, id_contrato, data, indice, percentual, periodo, "
        "valor_anterior, valor_novo) VALUES (1, 20000005, '2025-01-01', 'IGP-M', 3.5, '', 18.00, "
        "18.63)",
        "INSERT INTO contrato_reajustes (id, id_contrato, data, indice, percentual, periodo, "
        "valor_anterior, valor_novo) VALUES (2, 20000005, '2026-01-01', 'IPCA', 7.3, "
        "'01/2025 a 12/2025', 18.63, 19.99)",
        "INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (1, 1, 1)",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_cota, tipo, "
        "descricao, valor, vencimento, situacao, pago_em, valor_pago, forma_pagamento) VALUES "
        "(101, '2025-03', 1, 1, 1, 'condominio', 'Cota de condomínio', 0.125, '2025-03-10', "
        "'pago', '2025-03-09', 0.125, 'pix')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, tipo, descricao, valor, "
        "vencimento, situacao) VALUES (102, '2025-04', 1, 1, 'aluguel', 'Aluguel <abril> & "
        "taxa', 19.99, '2025-04-10', 'aberto')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, tipo, descricao, valor, "
        "vencimento, situacao) VALUES (103, '2025-05', 1, 1, 'aluguel', '  ', 1000, "
        "'2025-05-10', 'aberto')",
        "INSERT INTO vendas (id, id_imovel, id_comprador, valor, sinal_valor, forma_pagamento, "
        "comissao_pct, comissao_paga_por, id_corretor, etapa) VALUES (7, 1, 4, 350000, 35000, "
        "'avista', 6, 'vendedor', 0, 'proposta')",
        "INSERT INTO vendas (id, id_imovel, id_comprador, valor, sinal_valor, forma_pagamento, "
        "comissao_pct, comissao_paga_por, id_corretor, etapa) VALUES (8, 1, 4, 1000.10, 100, "
        "'financiado', 2.5, 'comprador', 5, 'desistencia')",
        "INSERT INTO vendas (id, id_imovel, id_comprador, valor, etapa) VALUES (20000005, 1, 0, "
        "10, 'concluida')",
        // Bruno incluído antes de Ana: a ordem é a da inclusão, não a do id nem a do nome.
        "INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, situacao) VALUES (20000006, "
        "2, '', 500, 'encerrado')",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (20000006, 2, "
        "'locatario')",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (20000006, 1, "
        "'locatario')",
        // Dois donos, o segundo já apagado do cadastro.
        "INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cidade, ativo) VALUES (3, 0, "
        "'casa', 'Casa 3', 'Itá', 1)",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (3, 1, 50)",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (3, 99, 50)",
        "INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, situacao) VALUES (30, 3, "
        "'2023-02-01', 700, 'ativo')",
        "INSERT INTO itens_cobranca (id, codigo, nome) VALUES (900, 'vistoria_extra', 'Vistoria "
        "extra')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, tipo, descricao, valor, "
        "vencimento, situacao) VALUES (104, '<x>', 3, 1, 'vistoria_extra', '', 5, '2025-06-10', "
        "'aberto')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_cota, tipo, "
        "descricao, valor, vencimento, situacao, pago_em, valor_pago, forma_pagamento) VALUES "
        "(105, '2025-03', 0, 0, 99, 'aluguel', 'Avulso', 10, '2025-03-10', 'pago', '', 10, "
        "'dinheiro')",
    };
    for (const QString& c : comandos)
        if (!Apoio::sql(c))
            return false;
    return true;
}

} // namespace EscritorioDocumentos
