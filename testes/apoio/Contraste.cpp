#include "Contraste.h"

#include "Temas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace Contraste {

namespace {

// A cor que mais aparece nas linhas [de, ate) da imagem.
QRgb maisFrequente(const QImage& imagem, int de, int ate)
{
    QHash<QRgb, int> vezes;
    for (int y = de; y < ate; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x)
            ++vezes[linha[x]];
    }
    QRgb cor = 0;
    int mais = -1;
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
        if (it.value() > mais) {
            mais = it.value();
            cor = it.key();
        }
    return cor;
}

// O fundo (a cor mais frequente) e a letra (o pixel mais afastado dele) da imagem.
Medida medir(const QImage& imagem)
{
    Medida m;
    if (imagem.isNull())
        return m;
    m.fundo = QColor(maisFrequente(imagem, 0, imagem.height()));
    m.texto = m.fundo;
    for (int y = 0; y < imagem.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            const double r = Temas::contraste(QColor(linha[x]), m.fundo);
            if (r > m.razao) {
                m.razao = r;
                m.texto = QColor(linha[x]);
            }
        }
    }
    return m;
}

// Onde o texto de `w` é pintado, no próprio widget; vazio se ele não tem texto.
QRect ondeOTexto(QWidget* w, QString* texto)
{
    if (auto* l = qobject_cast<QLabel*>(w)) {
        *texto = l->text();
        if (l->text().trimmed().isEmpty())
            return {};
        return l->contentsRect();
    }
    auto* b = qobject_cast<QAbstractButton*>(w);
    const bool caixa = qobject_cast<QCheckBox*>(w);
    if (!b || (!caixa && !qobject_cast<QRadioButton*>(w)) || b->text().trimmed().isEmpty())
        return {};
    *texto = b->text();
    QStyleOptionButton opcao;
    opcao.initFrom(b);
    opcao.text = b->text();
    return b->style()->subElementRect(
        caixa ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opcao, b);
}

} // namespace

QStringList abaixoDoMinimo(QWidget* raiz, QSet<const QWidget*>* vistos)
{
    QWidget* janela = raiz->window();
    const QImage imagem = janela->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList r;
    QList<QWidget*> todos = raiz->findChildren<QWidget*>();
    todos.prepend(raiz);
    for (QWidget* w : todos) {
        if (!w->isVisible() || (vistos && vistos->contains(w)))
            continue;
        QString texto;
        const QRect parte = ondeOTexto(w, &texto);
        // Só o pedaço à vista: o resto está rolado para fora ou coberto pelo pai.
        const QRect aVista = parte & w->visibleRegion().boundingRect();
        if (aVista.isEmpty())
            continue;
        const QRect naJanela
            = QRect(w->mapTo(janela, aVista.topLeft()), aVista.size()) & imagem.rect();
        const Medida m = medir(imagem.copy(naJanela));
        // Sem tinta nenhuma num pedaço cortado: a letra está na parte de fora.
        if (m.razao == 1.0 && aVista != parte)
            continue;
        if (vistos)
            vistos->insert(w);
        if (m.razao >= 4.5)
            continue;
        r << QStringLiteral("%1 \"%2\"%3: %4 sobre %5 = %6:1")
                 .arg(QString::fromLatin1(w->metaObject()->className()),
                     texto.left(60).simplified(),
                     w->isEnabled() ? QString() : QStringLiteral(" (apagado)"), m.texto.name(),
                     m.fundo.name())
                 .arg(m.razao, 0, 'f', 2);
    }
    return r;
}

Medida pintado(QWidget* w, const QRect& parte)
{
    Medida m;
    // Com folha de estilo, do pai: um fundo translúcido (a tinta de uma caixa)
    // aparece sobre o que está embaixo dele, como a pessoa vê.
    QWidget* base
        = w->testAttribute(Qt::WA_StyledBackground) && !w->isWindow() ? w->parentWidget() : w;
    const QRect local = parte.isValid() ? parte : w->rect();
    const QImage imagem = base->grab(QRect(w->mapTo(base, local.topLeft()), local.size()))
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return imagem.isNull() ? m : medir(imagem);
}

QRect ultimaLinha(QWidget* w)
{
    const QImage imagem = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor fundo = pintado(w).fundo;
    // Uma linha de pixels com tinta: algum deles se afasta do fundo.
    const auto comTinta = [&](int y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x)
            if (Temas::contraste(QColor(linha[x]), fundo) > 1.5)
                return true;
        return false;
    };
    int fim = imagem.height() - 1;
    while (fim >= 0 && !comTinta(fim))
        --fim;
    if (fim < 0)
        return {};
    int inicio = fim;
    while (inicio > 0 && comTinta(inicio - 1))
        --inicio;
    return QRect(0, inicio, imagem.width(), fim - inicio + 1);
}

QRect trechoNoVisor(QTextEdit* visor, const QString& trecho)
{
    const QTextCursor achado = visor->document()->find(trecho);
    if (achado.isNull())
        return {};
    QTextCursor inicio = achado;
    inicio.setPosition(achado.selectionStart());
    QTextCursor fim = achado;
    fim.setPosition(achado.selectionEnd());
    // Sem seleção: o trecho é medido como pintado, não como escolhido.
    visor->setTextCursor(fim);
    visor->ensureCursorVisible();
    const QRect a = visor->cursorRect(inicio);
    const QRect b = visor->cursorRect(fim);
    // O trecho numa linha só: da posição do começo à do fim, na altura da linha.
    return QRect(QPoint(a.left(), a.top()),
        QPoint(b.left() > a.left() ? b.left() : a.left() + 1, a.bottom()));
}

} // namespace Contraste
