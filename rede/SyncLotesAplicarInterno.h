#pragma once

#include "SyncLotes.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// O que as partes da aplicação de um lote dividem: as consultas guardadas do
// lote e a chave de uma linha achada aqui.
namespace SyncLotes {

// Esquece os índices únicos guardados (parte de esquecerEsquema).
void esquecerIndicesUnicos();

// Liga o cache das consultas por um lote e o esvazia ao fim, para que nenhuma
// consulta fique presa a um banco já fechado.
class CacheDoLote
{
public:
    CacheDoLote();
    ~CacheDoLote();
    CacheDoLote(const CacheDoLote&) = delete;
    CacheDoLote& operator=(const CacheDoLote&) = delete;
    static void esvaziar();
};

// Enquanto um lote se aplica, a vez da janela entre as fatias de trabalho.
class VezDaJanela
{
public:
    explicit VezDaJanela(const DeixarRodar& deixarRodar);
    ~VezDaJanela();
    VezDaJanela(const VezDaJanela&) = delete;
    VezDaJanela& operator=(const VezDaJanela&) = delete;
    // Dá a vez quando a fatia passou; fora de um lote (ou sem quem rode), nada.
    // Nunca no meio de uma consulta que ainda será lida.
    static void ceder();
};

// Roda `sql` com os valores; com o cache ligado, a consulta preparada fica
// guardada pelo texto. Devolve a consulta que rodou (a guardada ou `local`).
QSqlQuery* rodar(const QString& sql, const QVariantList& valores, QSqlQuery& local, bool* ok,
    QString* erro = nullptr);
// Se a consulta acha uma linha; `ok` falso (com o erro) quando ela não rodou.
bool existeLinha(const QString& sql, const QVariantList& valores, bool* ok, QString* erro);

QString textoPlano(const QVariant& v);

// Chave, texto da chave, condição e valores de uma linha achada aqui.
struct ChaveLocal
{
    QJsonObject objeto;
    QString texto;
    QString condicao;
    QVariantList valores;
};

ChaveLocal chaveDaLinha(const QStringList& chaves, const QSqlQuery& q);

} // namespace SyncLotes
