#pragma once

#include "Loteamentos.h"

#include <QSqlQuery>

namespace Loteamentos {

// Os comandos da gravação de um lote, preparados uma vez para muitas gravações
// seguidas (a planilha grava centenas numa transação). Na conexão padrão.
class GravadorDeLotes
{
public:
    // Grava como salvarLote; um lote novo recebe `idNovo` quando > 0 (já
    // reservado por quem chama), senão um id novo.
    bool salvar(Lote& lote, qint64 idNovo, QString* erro);

private:
    bool preparar(QSqlQuery& q, const char* sql, QString* erro);

    QSqlQuery m_grupo;
    QSqlQuery m_inserir;
    QSqlQuery m_mudar;
    QSqlQuery m_dados;
    qint64 m_idGrupo = -1;
    QString m_cidade;
    QString m_uf;
};

} // namespace Loteamentos
