#pragma once

#include "Apoio.h"
#include "Caixas.h"
#include "Usuarios.h"

#include <QMap>
#include <QPushButton>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>

// O condomínio de exemplo dos testes desta área, gravado com SQL ligado.
//
// Grupo 1 "Residencial Ipê & <Cia>" (CNPJ, endereço, sem síndico), unidades
// 10 "Apto 101", 11 "Apto 102" e 12 "Apto 201" com as cotas 100, 101 e 102 e
// os donos 1, 2 e 3 (Ana, Bruno, Carla). Março de 2025:
//   - cota de 100,00 do 101 paga com 102,50 em 10/03 e fundo de reserva de
//     10,00 pago no mesmo dia; cota de 100,00 do 102 paga com 90,00 em 12/03;
//   - um aluguel de 500,00 do 101 pago em 05/03 (sem cota: não conta);
//   - cotas do 201 em aberto: 01/2025 e 03/2025, de 100,00;
//   - despesas pagas: Água 50,00 (05/03), Limpeza 30,00 (06/03), obras 20,00
//     (07/03); a pagar: Elevador 45,00 "Manutenção &<" vencendo 20/03;
//   - fevereiro: cota do 102 de 100,00 paga em 10/02 e despesa Seguro de
//     40,00 paga em 15/02.
namespace ApoioCondominio {

// Um usuário (não administrador) com estes níveis por tela.
inline Usuarios::Usuario usuario(const QMap<QString, int>& niveis)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("teste");
    u.permissoes = niveis;
    return u;
}

// Enquanto existe, responde às caixas no lugar da pessoa (com `resposta`, ou
// o primeiro botão) e guarda "título: texto" de cada uma.
struct Caixas
{
    QStringList vistas;
    std::function<int(const ::Caixas::Pedido&)> resposta;

    Caixas()
    {
        ::Caixas::definirRespondedor([this](const ::Caixas::Pedido& p) {
            vistas << p.titulo + QStringLiteral(": ") + p.texto;
            return resposta ? resposta(p) : 0;
        });
    }
    ~Caixas() { ::Caixas::definirRespondedor({}); }
    Caixas(const Caixas&) = delete;
    Caixas& operator=(const Caixas&) = delete;
};

// O botão de `w` com esse texto, também dentro dos filhos.
inline QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

inline bool montar()
{
    using Apoio::sql;
    return sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana Souza'), (2, 'Bruno Lima'), "
               "(3, 'Carla Dias')")
        && sql("INSERT INTO grupos (id, tipo, nome, cnpj, endereco, nr, bairro, cidade, uf, "
               "dia_vencimento) VALUES (1, 'condominio', 'Residencial Ipê & <Cia>', "
               "'12.345.678/0001-90', 'Rua das Flores', '100', 'Centro', 'Curitiba', 'PR', 10)")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, ativo, fracao_ideal) "
               "VALUES (10, 1, 'apartamento', 'Apto 101', 1, 30), "
               "(11, 1, 'apartamento', 'Apto 102', 1, 30), "
               "(12, 1, 'apartamento', 'Apto 201', 1, 40)")
        && sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (10, 1), (11, 2), "
               "(12, 3)")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel, ativo) VALUES (100, 10, 0, 1), "
               "(101, 11, 0, 1), (102, 12, 0, 1)")
        && sql("INSERT INTO lancamentos (competencia, id_pessoa, id_imovel, id_cota, tipo, valor, "
               "vencimento, situacao, pago_em, valor_pago) VALUES "
               "('2025-03', 1, 10, 100, 'condominio', '100.00', '2025-03-10', 'pago', "
               "'2025-03-10', '102.50'), "
               "('2025-03', 1, 10, 100, 'fundo_reserva', '10.00', '2025-03-10', 'pago', "
               "'2025-03-10', '10.00'), "
               "('2025-03', 2, 11, 101, 'condominio', '100.00', '2025-03-10', 'pago', "
               "'2025-03-12', '90.00'), "
               "('2025-03', 1, 10, 0, 'aluguel', '500.00', '2025-03-05', 'pago', '2025-03-05', "
               "'500.00'), "
               "('2025-01', 3, 12, 102, 'condominio', '100.00', '2025-01-10', 'aberto', '', 0), "
               "('2025-03', 3, 12, 102, 'condominio', '100.00', '2025-03-10', 'aberto', '', 0), "
               "('2025-02', 2, 11, 101, 'condominio', '100.00', '2025-02-10', 'pago', "
               "'2025-02-10', '100.00')")
        && sql("INSERT INTO condominio_despesas (id_grupo, competencia, categoria, descricao, "
               "fornecedor, valor, vencimento, pago_em, forma_pagamento) VALUES "
               "(1, '2025-03', 'Água', 'conta de março', 'Companhia de Água', '50.00', "
               "'2025-03-05', '2025-03-05', 'pix'), "
               "(1, '2025-03', 'Limpeza', '', 'Limpa Bem', '30.00', '2025-03-06', '2025-03-06', "
               "'pix'), "
               "(1, '2025-03', 'obras', 'portão', '', '20.00', '2025-03-07', '2025-03-07', "
               "'dinheiro'), "
               "(1, '2025-03', 'Elevador', 'Manutenção &<', '', '45.00', '2025-03-20', '', ''), "
               "(1, '2025-02', 'Seguro', 'apólice', '', '40.00', '2025-02-15', '2025-02-15', "
               "'boleto')");
}

} // namespace ApoioCondominio
