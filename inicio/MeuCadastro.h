#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// O cadastro do escritório: a primeira linha de meu_cadastro, como a tela
// "Configurações" a lê e grava. Conexão padrão, sem janelas.
namespace MeuCadastro {

// As 14 colunas da ficha, em ordem de nome: as únicas que a tela grava.
const QStringList& colunas();

// As 14 colunas da primeira linha, como texto. Sem linha (ou quando a leitura
// falha, com `erro`), mapa vazio e `*existe` false.
QMap<QString, QString> carregar(bool* existe, QString* erro = nullptr);

// Grava as 14 colunas de `valores` (qualquer outra chave fica de fora; coluna
// que falta vai vazia): atualiza a primeira linha ou, sem linha, cria-a com
// inicio_uso de hoje. Token, id do sistema, backup, inicio_uso e logotipo de
// uma linha que já existe não mudam.
bool gravar(const QMap<QString, QString>& valores, QString* erro);

// scripts/executar --simulador: VINDARA_SIMULADOR_ID_SISTEMA e
// VINDARA_SIMULADOR_TOKEN trazem o escritório de teste do fornecedor simulado.
// Enquanto este computador não tem ID, o ID vai para a primeira linha (criada
// se não houver) e o token para o cofre (CofreToken, já configurado); um ID que
// já existe fica como está. false, com `erro`, quando a gravação falhou.
bool receberEscritorioDoSimulador(QString* erro);

} // namespace MeuCadastro
