#pragma once

#include <QDate>
#include <QList>
#include <QString>

// O dinheiro do escritório num mês, dia a dia: o que os pagadores pagaram e as
// contas pagas, e o previsto (a receber e a pagar). As cotas de condomínio
// ficam de fora. Dinheiro em centavos.
namespace FluxoCaixa {

struct Movimento
{
    QDate data;
    QString descricao;
    qint64 entrada = 0;
    qint64 saida = 0;
    bool previsto = false;
};

// As linhas do mês de `mes`, por data; no mesmo dia o real antes do previsto.
// Vazia, com `ok` falso e o motivo em `erro`, quando uma leitura falhou.
QList<Movimento> movimentos(const QDate& mes, bool comPrevisto, bool* ok, QString* erro = nullptr);

} // namespace FluxoCaixa
