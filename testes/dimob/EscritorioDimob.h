#pragma once

#include "Apoio.h"
#include "Dimob.h"

#include <QString>
#include <QStringList>

#include <memory>

// O escritório de 2024 de que sai o dimob_2024.txt desta pasta:
//   Meu Cadastro: Imobiliária Ação Ltda, PJ, CNPJ 11.222.333/0001-81, em
//     Florianópolis (CEP 88010-000, uf "sc");
//   contrato 7: Av. Beira-Mar Norte, 2000 (Florianópolis), de Dora Lima (100 %),
//     alugado para Eva Ramos Comércio (CNPJ alfanumérico), taxa de 8 %, desde
//     01/06/2023; R$ 1,25 pagos em março;
//   contrato 10000042 (o 42 do computador 1): Rua Augusta, 500 (São Paulo), de
//     André Luís e Bruna Sá (50 % cada), alugado para Célia D'Ávila Gonçalves
//     (CPF com pontos), taxa de 8 %, desde 15/02/2024; janeiro R$ 1.000,01,
//     fevereiro R$ 1.000,00 mais R$ 20,00 de multa, 31/12 R$ 1.000,00; ficam de
//     fora a cota de condomínio paga, o aluguel em aberto e os pagos em
//     31/12/2023 e 05/01/2025.
namespace EscritorioDimob {

// Os comandos na ordem; o primeiro que não grava vai para `erro`.
inline bool gravarTodos(const QStringList& comandos, QString* erro)
{
    for (const QString& c : comandos) {
        if (!Apoio::sql(c)) {
            *erro = QStringLiteral("não gravou: ") + c;
            return false;
        }
    }
    return true;
}

inline const QString cpfResponsavel = QStringLiteral("529.982.247-25");

inline bool montar(QString* erro)
{
    const QStringList comandos{
        "INSERT INTO meu_cadastro (tipo_pessoa, nome, cpf_cnpj, endereco, nr, complemento, "
        "bairro, cep, cidade, uf) VALUES ('PJ', 'Imobiliária Ação Ltda', '11.222.333/0001-81', "
        "' Rua das Flores ', '100', 'Sala 2', 'Centro', '88010-000', 'Florianópolis', 'sc')",
        "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj) VALUES "
        "(1, 'PF', 'Dora Lima', '390.533.447-05'), "
        "(2, 'PJ', 'Eva Ramos Comércio', '12.ABC.345/01DE-35'), "
        "(3, 'PJ', 'André Luís', '11.222.333/0001-81'), "
        "(4, 'PF', 'Bruna Sá', '11144477735'), "
        "(5, 'PF', 'Célia D''Ávila Gonçalves', '123.456.789-09')",
        "INSERT INTO imoveis (id, tipo, identificacao, endereco, nr, complemento, bairro, cep, "
        "cidade, uf) VALUES "
        "(11, 'apartamento', 'Frente mar', 'Av. Beira-Mar Norte', '2000', '', 'Centro', "
        "'88015-100', 'Florianópolis', 'SC'), "
        "(12, 'apartamento', 'Apto 31', 'Rua Augusta', '500', 'Apto 31', 'Consolação', "
        "'01305-000', 'São Paulo', 'sp')",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
        "(11, 1, 100), (12, 4, 50), (12, 3, 50)",
        "INSERT INTO contratos (id, id_imovel, inicio, taxa_adm_pct) VALUES "
        "(7, 11, '2023-06-01', 8), (10000042, 12, '2024-02-15', 8)",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
        "(7, 2, 'locatario'), (10000042, 5, 'locatario'), (10000042, 1, 'fiador')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, "
        "valor, situacao, pago_em, valor_pago) VALUES "
        "(101, '2024-03', 2, 11, 7, 'aluguel', 1.25, 'pago', '2024-03-05', 1.25), "
        "(201, '2024-01', 5, 12, 10000042, 'aluguel', 1000, 'pago', '2024-01-10', 1000.01), "
        "(202, '2024-02', 5, 12, 10000042, 'aluguel', 1000, 'pago', '2024-02-10', 1000), "
        "(203, '2024-02', 5, 12, 10000042, 'multa', 20, 'pago', '2024-02-12', 20), "
        "(204, '2024-03', 5, 12, 10000042, 'condominio', 300, 'pago', '2024-03-10', 300), "
        "(205, '2024-04', 5, 12, 10000042, 'aluguel', 1000, 'aberto', '', 0), "
        "(206, '2024-12', 5, 12, 10000042, 'aluguel', 1000, 'pago', '2024-12-31', 1000), "
        "(207, '2025-01', 5, 12, 10000042, 'aluguel', 1000, 'pago', '2025-01-05', 1000), "
        "(208, '2023-12', 5, 12, 10000042, 'aluguel', 1000, 'pago', '2023-12-31', 1000)",
    };
    return gravarTodos(comandos, erro);
}

// Mais `n` contratos de 2024, cada um com o seu imóvel em Florianópolis, uma
// dona, um inquilino e um aluguel pago em cada mês (ids a partir de 100000).
inline bool acrescentarContratos(int n, QString* erro)
{
    const QString serie = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM s WHERE i < %1) ")
                              .arg(n);
    const QStringList comandos{
        serie
            + "INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj) SELECT 100000 + 2 * i, 'PF', "
              "'Dona ' || i, '390.533.447-05' FROM s UNION ALL SELECT 100001 + 2 * i, 'PF', "
              "'Inquilino ' || i, '123.456.789-09' FROM s",
        serie
            + "INSERT INTO imoveis (id, tipo, identificacao, endereco, nr, complemento, bairro, "
              "cep, cidade, uf) SELECT 100000 + i, 'apartamento', 'Apto ' || i, 'Rua Longa', i, "
              "'', 'Centro', '88015-100', 'Florianópolis', 'SC' FROM s",
        serie
            + "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) SELECT "
              "100000 + i, 100000 + 2 * i, 100 FROM s",
        serie
            + "INSERT INTO contratos (id, id_imovel, inicio, taxa_adm_pct) SELECT 100000 + i, "
              "100000 + i, '2023-06-01', 8 FROM s",
        serie
            + "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) SELECT 100000 + i, "
              "100001 + 2 * i, 'locatario' FROM s",
        serie
            + ", m(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM m WHERE k < 12) INSERT INTO "
              "lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, valor, "
              "situacao, pago_em, valor_pago) SELECT 1000000 + 12 * i + k, printf('2024-%02d', "
              "k), 100001 + 2 * i, 100000 + i, 100000 + i, 'aluguel', 1000 + i, 'pago', "
              "printf('2024-%02d-10', k), 1000 + i FROM s, m",
    };
    return gravarTodos(comandos, erro);
}

// O chão de cada teste: a tabela pequena de municípios desta pasta e um banco
// novo com o escritório acima.
class Ambiente
{
public:
    Ambiente() { Dimob::usarTabelaMunicipios(QStringLiteral(DIMOB_DADOS "/municipios_teste.txt")); }
    ~Ambiente()
    {
        m_banco.reset();
        Dimob::usarTabelaMunicipios(QString());
    }
    bool comecar(QString* erro)
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        if (!m_banco->aberto()) {
            *erro = m_banco->erro();
            return false;
        }
        return montar(erro);
    }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

} // namespace EscritorioDimob
