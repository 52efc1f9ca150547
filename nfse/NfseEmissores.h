#pragma once

#include <QList>
#include <QPair>
#include <QString>

// O que a tela da nota fiscal lê do banco fora da emissão: os condomínios da
// lista de emissores e o CEP de quem emite. Só lê; conexão padrão.
namespace NfseEmissores {

// (id, nome) dos condomínios ativos, por nome; `ok` false se a leitura falhar.
QList<QPair<qint64, QString>> condominiosAtivos(bool* ok);
// O CEP (aparado) de quem emite pela chave: o proprietário, o Meu Cadastro
// (0 e -1) ou o condomínio; vazio quando não há. `ok` false (vazio, e o motivo
// em `erro`) quando a leitura falhou.
QString cepDoEmissor(qint64 chave, bool* ok, QString* erro = nullptr);

} // namespace NfseEmissores
