#pragma once

#include "TesteAvisoDialog.h"

// O que liga o teste dos avisos (comum/avisos_teste) a este programa: os
// quatro tipos de aviso, os campos de exemplo, os dados, o transporte e os
// textos de erro e do PIX.
namespace TesteAvisoVindara {

TesteAvisoDialog::Produto produto();
// O `tipo` e os `dados` do pedido de teste (nunca `referencia`).
bool montarDados(const QString& codigo, const QMap<QString, QString>& valores, QString& tipo,
    QJsonObject& dados, QString& erro);
QStringList avisoDoPix(const QJsonObject& resposta);
// O texto de um modelo do WhatsApp, com os parâmetros "{{n}}" (vazio: modelo desconhecido).
QString textoDoModelo(const QString& modelo);

} // namespace TesteAvisoVindara
