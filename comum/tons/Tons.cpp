#include "Tons.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace Tons {

namespace {

// O preto ou o branco, o que mais se afasta de `fundo`: para onde a cor é puxada.
QColor alvoDe(const QColor& fundo)
{
    return contraste(fundo, Qt::black) >= contraste(fundo, Qt::white) ? QColor(Qt::black)
                                                                      : QColor(Qt::white);
}

QColor puxar(const QColor& cor, const QList<QColor>& fundos)
{
    const QColor alvo = alvoDe(fundos.first());
    for (double t = 0.0; t < 1.0; t += 0.02) {
        // Em 8 bits por canal: a cor comparada e guardada é a que se pinta.
        const QColor c(misturar(alvo, cor, t).rgb());
        if (std::all_of(fundos.cbegin(), fundos.cend(),
                [&](const QColor& f) { return contraste(naLetra(c, f), f) >= 4.5; }))
            return c;
    }
    return alvo;
}

// "#rrggbb", "rgb(r, g, b)", "rgba(r, g, b, a)" (a de 0 a 1), "palette(base)" ou
// "palette(window)"; inválida para o resto ("transparent" deixa o fundo como está).
QColor lerFundo(const QString& valor, const QPalette& paleta)
{
    const QString v = valor.trimmed();
    if (v.startsWith(QLatin1Char('#')))
        return QColor(v.left(7));
    if (v.startsWith(QLatin1String("palette(")))
        return v.contains(QLatin1String("base"))  ? paleta.color(QPalette::Base)
            : v.contains(QLatin1String("window")) ? paleta.color(QPalette::Window)
                                                  : QColor();
    static const QRegularExpression rgb(QStringLiteral(
        "^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)"));
    const QRegularExpressionMatch m = rgb.match(v);
    if (!m.hasMatch())
        return QColor();
    QColor c(std::clamp(m.captured(1).toInt(), 0, 255), std::clamp(m.captured(2).toInt(), 0, 255),
        std::clamp(m.captured(3).toInt(), 0, 255));
    if (m.capturedLength(4) > 0)
        c.setAlphaF(float(std::clamp(m.captured(4).toDouble(), 0.0, 1.0)));
    return c;
}

// O fundo pintado no bloco de declarações em volta de `onde` (o atributo style,
// o bloco { } de uma folha de estilo ou a folha inteira); inválido se não pinta.
QColor fundoDoBloco(const QString& html, qsizetype onde, const QPalette& paleta)
{
    static const QString fechos = QStringLiteral("'\"{}<>");
    qsizetype inicio = onde;
    while (inicio > 0 && !fechos.contains(html.at(inicio - 1)))
        --inicio;
    qsizetype fim = onde;
    while (fim < html.size() && !fechos.contains(html.at(fim)))
        ++fim;
    static const QRegularExpression fundo(
        QStringLiteral("(?<![\\w-])background(?:-color)?\\s*:\\s*([^;]+)"));
    const QRegularExpressionMatch m = fundo.match(html.mid(inicio, fim - inicio));
    return m.hasMatch() ? lerFundo(m.captured(1), paleta) : QColor();
}

} // namespace

QColor misturar(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(b.redF() * (1 - t) + a.redF() * t),
        float(b.greenF() * (1 - t) + a.greenF() * t), float(b.blueF() * (1 - t) + a.blueF() * t),
        1.0f);
}

double contraste(const QColor& a, const QColor& b)
{
    const auto luminancia = [](const QColor& c) {
        const auto canal = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    };
    const double la = luminancia(a);
    const double lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor naLetra(const QColor& cor, const QColor& fundo)
{
    // Medido no que se pinta: o miolo das letras do texto comum cobre perto de 90%.
    return QColor(misturar(cor, fundo, 0.88).rgb());
}

QColor sobre(const QColor& tinta, const QColor& fundo)
{
    return QColor(misturar(QColor(tinta.rgb()), fundo, tinta.alphaF()).rgb());
}

QColor legivelEm(const QColor& cor, std::initializer_list<QColor> fundos)
{
    return fundos.size() == 0 ? cor : puxar(cor, QList<QColor>(fundos));
}

QColor legivel(const QColor& cor, const QPalette& paleta)
{
    // Num fundo claro a cor escurece; num escuro, clareia: o tom fica, a leitura melhora.
    return legivelEm(cor, {paleta.color(QPalette::Window), paleta.color(QPalette::Base)});
}

QColor legivel(const QColor& cor)
{
    const QPalette p = QGuiApplication::palette();
    thread_local QHash<QString, QRgb> feitos;
    const QString chave
        = p.color(QPalette::Window).name() + p.color(QPalette::Base).name() + cor.name();
    const auto it = feitos.constFind(chave);
    if (it != feitos.constEnd())
        return QColor(*it);
    const QColor c = legivel(cor, p);
    feitos.insert(chave, c.rgb());
    return c;
}

QColor legivelSobre(const QColor& cor, const QColor& fundo)
{
    return legivelEm(cor, {fundo});
}

QString legivelNoHtml(QString html, const QPalette& paleta)
{
    static const QRegularExpression cores(
        QStringLiteral("(?<![\\w-])color:\\s*(#[0-9A-Fa-f]{6}(?![0-9A-Fa-f])|gr[ae]y\\b)"));
    QRegularExpressionMatchIterator it = cores.globalMatch(html);
    QList<QPair<QPair<qsizetype, qsizetype>, QString>> trocas;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QColor cor(m.captured(1));
        const QColor tinta = fundoDoBloco(html, m.capturedStart(0), paleta);
        // Numa caixa tingida, a letra lê sobre a tinta pintada nos dois fundos do tema.
        const QColor nova = tinta.isValid() ? legivelEm(cor,
                                {sobre(tinta, paleta.color(QPalette::Window)),
                                    sobre(tinta, paleta.color(QPalette::Base))})
                                            : legivel(cor, paleta);
        trocas.prepend({{m.capturedStart(1), m.capturedLength(1)}, nova.name()});
    }
    for (const auto& [onde, nova] : std::as_const(trocas))
        html.replace(onde.first, onde.second, nova);
    return html;
}

QString legivelNoHtml(const QString& html)
{
    return legivelNoHtml(html, QGuiApplication::palette());
}

QString legivelNoPapel(const QString& html)
{
    QPalette papel;
    papel.setColor(QPalette::Window, Qt::white);
    papel.setColor(QPalette::Base, Qt::white);
    return legivelNoHtml(html, papel);
}

QColor base(Tom t)
{
    static const QRgb bases[] = {0x2f9e44, 0xb08900, 0xd64545, 0x888888, 0x1c7ed6, 0xe67700};
    return QColor(bases[int(t)]);
}

QColor tom(Tom t)
{
    return legivel(base(t));
}

QString tomNome(Tom t)
{
    return tom(t).name();
}

} // namespace Tons
