#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QWidget;

namespace Vistorias {
struct Par;
}

// Pedaços de tela das vistorias que não dependem de um diálogo: a marca de
// cada ponto da comparação, a foto com o bloco mais diferente em destaque e
// os rótulos da aprovação do laudo comparativo.
namespace VistoriasTela {

// "⚪" sem foto da saída; "✅" igual; "❗" mudou; sem julgar, pela semelhança:
// "·" sem ela, "🟢" de 0,8 para cima, "🟡" abaixo.
QString marcaDoPar(const Vistorias::Par& par);
// A imagem cabendo em `tamanho`; com região, um quadro âmbar em volta dela.
QPixmap carregarFotoComDestaque(const QString& caminho, const QSize& tamanho, const QRectF& regiao);
// O rótulo do diálogo da vistoria e a dica, pelo estado da assinatura do
// laudo comparativo `idDocumento` (0: nenhum).
QString rotuloAssinatura(qint64 idDocumento, QString* dica = nullptr);
// O rótulo da aprovação na janela Entrada × Saída.
QString rotuloAprovacao(qint64 idDocumento);
// Abre o arquivo no visualizador do sistema (nada com o caminho vazio).
void abrirNoVisualizador(const QString& caminho);
// Tamanho e mínimo da janela dentro de 90 % da tela de quem a abre (ou da
// principal), centrada nela.
void dimensionarJanela(QWidget* janela, const QSize& tamanho, const QSize& minimo);

} // namespace VistoriasTela
