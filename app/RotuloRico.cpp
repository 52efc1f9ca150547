#include "RotuloRico.h"

#include <QEvent>

namespace {

// Larguras guardadas: as de uma tela que se mostra e muda de tamanho cabem.
constexpr qsizetype kLarguras = 8;

} // namespace

RotuloRico::RotuloRico(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

RotuloRico::Estado RotuloRico::estadoAtual() const
{
    return {text(), font(), contentsMargins(), margin(), indent(), wordWrap(), textFormat(),
        alignment(), styleSheet(), style()};
}

int RotuloRico::heightForWidth(int largura) const
{
    Estado agora = estadoAtual();
    if (!(agora == m_estado)) {
        m_estado = std::move(agora);
        m_alturas.clear();
    }
    for (const auto& [l, a] : std::as_const(m_alturas))
        if (l == largura)
            return a;
    const int altura = QLabel::heightForWidth(largura);
    if (m_alturas.size() >= kLarguras)
        m_alturas.removeFirst();
    m_alturas.append({largura, altura});
    return altura;
}

void RotuloRico::changeEvent(QEvent* evento)
{
    // A fonte ou o estilo herdados mudam sem mudar o que estadoAtual() lê de fora.
    switch (evento->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_alturas.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(evento);
}
