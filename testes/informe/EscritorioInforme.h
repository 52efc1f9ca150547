#pragma once

#include "Apoio.h"
#include "ApoioFichas.h"
#include "ModelosDocumento.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// O ano de 2024 dos testes do informe:
//   pessoas: 1 Ana Souza (CPF), 2 Bruno Lima (sem CPF), 3 Carla Dias, 4 Diego
//     Alves e 5 Érica Nunes;
//   Apto 101 do Edifício Aurora, de Ana e Bruno (50 % cada): contrato 10 com
//     Carla, taxa de 10 %: R$ 1.000,00 em 10/03, R$ 100,01 de Carla em 10/06 e
//     R$ 100,01 de Érica em 11/06, R$ 1.000,00 em 31/12 (e R$ 1.000,00 em
//     05/01/2025); a cota de condomínio e o IPTU pagos e o aluguel em aberto
//     ficam de fora;
//   Casa 7 (Rua das Acácias, 45), de Ana com parte 0 (vale 100 %): contrato 20
//     com Diego, taxa de 8 %: R$ 1.500,00 em 10/05 e R$ 30,00 de multa em 20/05;
//   Casa 1 do Residencial Ipê, de Bruno: contrato 30 com Diego (R$ 1.200,00 em
//     10/01) e contrato 40 com Érica (R$ 1.300,00 em 10/09), taxa de 10 %.
namespace EscritorioInforme {

inline bool montar(QString* erro)
{
    const QStringList comandos{
        "INSERT INTO meu_cadastro (tipo_pessoa, nome, cpf_cnpj) VALUES ('PJ', "
        "'Imobiliária Aurora & Filhos', '11.222.333/0001-81')",
        "INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana Souza', '529.982.247-25'), "
        "(2, 'Bruno Lima', ''), (3, 'Carla Dias', '123.456.789-09'), "
        "(4, 'Diego Alves', '111.444.777-35'), (5, 'Érica Nunes', '390.533.447-05')",
        "INSERT INTO grupos (id, tipo, nome) VALUES (1, 'predio', 'Edifício Aurora'), "
        "(2, 'condominio', 'Residencial Ipê')",
        "INSERT INTO imoveis (id, id_grupo, tipo, identificacao, endereco, nr) VALUES "
        "(101, 1, 'apartamento', 'Apto 101', '', ''), "
        "(102, 0, 'casa', 'Casa 7', 'Rua das Acácias', '45'), "
        "(103, 2, 'casa', 'Casa 1', '', '')",
        "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
        "(101, 1, 50), (101, 2, 50), (102, 1, 0), (103, 2, 100)",
        "INSERT INTO contratos (id, id_imovel, inicio, taxa_adm_pct) VALUES "
        "(10, 101, '2023-01-01', 10), (20, 102, '2023-01-01', 8), (30, 103, '2023-01-01', 10), "
        "(40, 103, '2024-08-01', 10)",
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
        "(10, 3, 'locatario'), (20, 4, 'locatario'), (30, 4, 'locatario'), (40, 5, 'locatario')",
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, "
        "valor, situacao, pago_em, valor_pago) VALUES "
        "(1, '2024-03', 3, 101, 10, 'aluguel', 1000, 'pago', '2024-03-10', 1000), "
        "(2, '2024-06', 3, 101, 10, 'aluguel', 100.01, 'pago', '2024-06-10', 100.01), "
        "(3, '2024-06', 5, 101, 10, 'aluguel', 100.01, 'pago', '2024-06-11', 100.01), "
        "(4, '2024-12', 3, 101, 10, 'aluguel', 1000, 'pago', '2024-12-31', 1000), "
        "(5, '2025-01', 3, 101, 10, 'aluguel', 1000, 'pago', '2025-01-05', 1000), "
        "(6, '2024-03', 3, 101, 10, 'condominio', 300, 'pago', '2024-03-10', 300), "
        "(7, '2024-04', 3, 101, 10, 'iptu', 50, 'pago', '2024-04-10', 50), "
        "(8, '2024-07', 3, 101, 10, 'aluguel', 1000, 'aberto', '', 0), "
        "(9, '2024-05', 4, 102, 20, 'aluguel', 1500, 'pago', '2024-05-10', 1500), "
        "(10, '2024-05', 4, 102, 20, 'multa', 30, 'pago', '2024-05-20', 30), "
        "(11, '2024-01', 4, 103, 30, 'aluguel', 1200, 'pago', '2024-01-10', 1200), "
        "(12, '2024-09', 5, 103, 40, 'aluguel', 1300, 'pago', '2024-09-10', 1300)",
    };
    for (const QString& c : comandos) {
        if (!Apoio::sql(c)) {
            *erro = QStringLiteral("não gravou: ") + c;
            return false;
        }
    }
    return true;
}

// O chão de cada teste: banco novo com o escritório acima, a pasta temporária
// dos PDFs, as caixas contadas e o "abrir" do PDF anotado (e que pode falhar).
class Ambiente
{
public:
    ~Ambiente()
    {
        ModelosDocumento::configurar({});
        qunsetenv("TMPDIR");
    }
    bool comecar(QString* erro)
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        if (!m_banco->aberto()) {
            *erro = m_banco->erro();
            return false;
        }
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        ModelosDocumento::Config c;
        c.nomeAplicacao = QStringLiteral("Vindara");
        c.abrirArquivo = [this](const QString& caminho) {
            abertos << caminho;
            return abreBem;
        };
        ModelosDocumento::configurar(c);
        return montar(erro);
    }
    const QList<Caixas::Pedido>& caixas() const { return m_caixas.vistas; }

    QStringList abertos;
    bool abreBem = true;

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QTemporaryDir m_tmp;
    ApoioFichas::CaixasContadas m_caixas;
};

} // namespace EscritorioInforme
