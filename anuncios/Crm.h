#pragma once
// Os interessados (leads) e as suas atividades.
#include <QDateTime>
#include <QList>
#include <QString>

namespace Crm {

// Uma atividade de um interessado: nota, ligação, visita... feita ou marcada.
struct Atividade
{
    qint64 id = 0;
    qint64 idInteressado = 0;
    QDateTime em;
    QString tipo = QStringLiteral("nota");
    QString descricao;
    qint64 idImovel = 0; // 0: nenhum
    QDateTime agendadoPara; // nulo: não marcada
    bool feito = true;
    QString login;
};

// Uma atividade da agenda, com o nome do interessado.
struct ItemAgenda : Atividade
{
    QString nomeInteressado;
};

// "yyyy-MM-dd HH:mm:ss" (vazio para nulo ou inválido).
QString textoDataHora(const QDateTime& dataHora);
// O inverso; vazio dá nulo, e o que não se lê nem como ISO dá inválido.
QDateTime lerDataHora(const QString& valor);

// As atividades abertas marcadas entre `de` e `ate` (inclusive), de todos os
// interessados, pela hora marcada; vazia se a consulta falhar.
QList<ItemAgenda> agenda(const QDateTime& de, const QDateTime& ate);

} // namespace Crm
