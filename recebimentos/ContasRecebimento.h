#pragma once

#include <QString>

// PROVISÓRIO (só o que o cadastro de imóveis usa): as contas onde um grupo
// (ou o escritório, grupo 0) recebe. O módulo de recebimentos substitui este arquivo.
namespace ContasRecebimento {

struct Conta
{
    qint64 id = 0;
    qint64 idGrupo = 0;
    QString nome;
    QString tipo; // "pix", "caixa", ...
    QString pixTipo;
    QString pixChave;
    QString recebedor;
    bool padrao = false;
    bool ativo = true;
};

// A conta padrão ativa do grupo; vazia (id 0) quando não há.
Conta contaPadrao(qint64 idGrupo);
// Uma linha que descreve a conta.
QString resumo(const Conta& conta);

} // namespace ContasRecebimento

// O que os recebimentos põem no cadastro de imóveis: a aba "Recebimento" da
// ficha do grupo (RecebimentosNoCadastro.cpp).
namespace ContasRecebimento {
void registrarNosCadastros();
}
