#include "Contraste.h"

#include "Temas.h"

#include <QHash>
#include <QImage>
#include <QWidget>

namespace Contraste {

Medida pintado(QWidget* w, const QRect& parte)
{
    Medida m;
    const QImage imagem = w->grab(parte.isValid() ? parte : QRect(QPoint(0, 0), QSize(-1, -1)))
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> vezes;
    for (int y = 0; y < imagem.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x)
            ++vezes[linha[x]];
    }
    QRgb fundo = 0;
    int mais = -1;
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
        if (it.value() > mais) {
            mais = it.value();
            fundo = it.key();
        }
    m.fundo = QColor(fundo);
    m.texto = m.fundo;
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it) {
        const double r = Temas::contraste(QColor(it.key()), m.fundo);
        if (r > m.razao) {
            m.razao = r;
            m.texto = QColor(it.key());
        }
    }
    return m;
}

} // namespace Contraste
