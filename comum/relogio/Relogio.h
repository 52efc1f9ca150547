#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// A data e a hora da casa. Tudo o que decide pela data (vencimentos, multas,
// meses, lembretes, prazos, agendas) pergunta aqui, nunca ao sistema: assim os
// testes põem o relógio no dia que conferem.
namespace Relogio {

// A data de hoje, hora local.
QDate hoje();
// Agora, hora local.
QDateTime agora();
// Agora, em UTC.
QDateTime agoraUtc();
// Agora, hora local, como o banco guarda os momentos: "yyyy-MM-dd HH:mm:ss".
QString agoraTexto();

} // namespace Relogio
