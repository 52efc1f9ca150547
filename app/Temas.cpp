#include "Temas.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>

namespace Temas {

namespace {

struct Tema
{
    QString id;
    QString nome;
    QStringList fontes;
    QHash<QString, QString> cores;
};

// Ordem das colunas de cores na tabela abaixo; "" = não definida.
const char* const papeis[] = {"fundo_principal", "fundo_widget", "texto", "botao_primario",
    "botao_primario_letra", "botao_secundario", "link"};

Tema tema(
    const char* id, const char* nome, QStringList fontes, std::initializer_list<const char*> c)
{
    Tema t{QString::fromUtf8(id), QString::fromUtf8(nome), std::move(fontes), {}};
    int i = 0;
    for (const char* valor : c) {
        if (*valor)
            t.cores.insert(QString::fromLatin1(papeis[i]), QString::fromLatin1(valor));
        ++i;
    }
    return t;
}

const QList<Tema>& temas()
{
    static const QList<Tema> lista = [] {
        const QStringList gibi
            = {"Comic Sans MS", "Comic Neue", "Comic Relief", "Chalkboard SE", "Comic Sans"};
        const QStringList terminal
            = {"Courier New", "Courier Prime", "Liberation Mono", "DejaVu Sans Mono", "Monospace"};
        const QStringList junina = {"Segoe Print", "Patrick Hand", "Comic Neue", "Comic Sans MS"};
        return QList<Tema>{
            tema("verde_agua", "Verde-água", {},
                {"#EAF6F3", "#D3ECE4", "#2F3E3A", "#2F9C82", "#FFFFFF", "#6FBFA8", ""}),
            tema("terracota", "Terracota", {},
                {"#FAF3EC", "#F0E3D3", "#4A3B2E", "#C97B4A", "#FFFFFF", "#E0A876", ""}),
            tema("lavanda", "Lavanda", {},
                {"#F3F0FA", "#E4DEF3", "#362F4A", "#7C6BB0", "#FFFFFF", "#A395CE", ""}),
            tema("ardosia", "Ardósia", {},
                {"#F0F2F4", "#E1E5E9", "#2B333A", "#2C6E8C", "#FFFFFF", "#4A93B5", ""}),
            tema("rose", "Rosé", {},
                {"#FAF1F3", "#F1DFE4", "#4A2F38", "#B5677A", "#FFFFFF", "#D597A8", ""}),
            tema("oliva", "Oliva", {},
                {"#F4F5EC", "#E5E8D3", "#343A26", "#6E7F3A", "#FFFFFF", "#9BAA63", ""}),
            tema("ceu", "Céu", {},
                {"#EEF5FC", "#DCEAF8", "#23364A", "#3B7DC4", "#FFFFFF", "#79A9DD", ""}),
            tema("grafite", "Grafite (escuro)", {},
                {"#1F2326", "#2A2F33", "#E6E8EA", "#3E8E90", "#FFFFFF", "#4C7A7C", "#7FD0D2"}),
            tema("alto_contraste", "Alto contraste", {},
                {"#FFFFFF", "#F2F2F2", "#000000", "#003A8C", "#FFFFFF", "#1E5BC6", "#003A8C"}),
            tema("carnaval", "Carnaval (o maluco)", {},
                {"#FFF6D6", "#FFD6EC", "#3A0F4D", "#E6286F", "#FFFFFF", "#00A99B", "#7A1FA2"}),
            tema("gibi", "Gibi (o mais maluco)", gibi,
                {"#F1FFD1", "#FFE3B3", "#1B2A6B", "#E85D00", "#FFFFFF", "#2E6FE0", "#C2185B"}),
            tema("terminal", "Terminal retrô (escuro)", terminal,
                {"#0B0F0B", "#121A12", "#33FF66", "#1F7A3A", "#D9FFE3", "#2E9E52", "#7CFF9E"}),
            tema("festa_junina", "Festa junina", junina,
                {"#FBF3DC", "#FFE38A", "#4A2A10", "#D62828", "#FFFFFF", "#1D5FBF", "#1D5FBF"}),
            tema("praia", "Praia", {},
                {"#FBF4E4", "#D7EEF6", "#1F3B4D", "#E8705A", "#FFFFFF", "#2BAE9E", "#1F7BA8"}),
            tema("doce", "Doce", {},
                {"#FFF5FA", "#E3F7F0", "#4A3550", "#A07BD1", "#FFFFFF", "#F2A7C3", "#8A5CC2"}),
        };
    }();
    return lista;
}

const Tema* achar(const QString& id)
{
    for (const Tema& t : temas()) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

} // namespace

QString padrao()
{
    return QStringLiteral("verde_agua");
}

QStringList ids()
{
    static const QStringList lista = [] {
        QStringList l;
        for (const Tema& t : temas())
            l << t.id;
        return l;
    }();
    return lista;
}

QString nome(const QString& id)
{
    const Tema* t = achar(id);
    return t ? t->nome : id;
}

QStringList fontes(const QString& id)
{
    const Tema* t = achar(id);
    return t ? t->fontes : QStringList();
}

QString cor(const QString& tema, const QString& papel)
{
    const Tema* t = achar(tema);
    if (t) {
        const auto it = t->cores.constFind(papel);
        if (it != t->cores.constEnd())
            return *it;
    }
    if (papel == QLatin1String("link"))
        return t ? t->cores.value(QStringLiteral("botao_primario")) : QStringLiteral("#2F9C82");
    return QStringLiteral("#000000");
}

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

QColor textoSuave(const QString& tema)
{
    const QColor texto(cor(tema, QStringLiteral("texto")));
    const QColor fundo(cor(tema, QStringLiteral("fundo_principal")));
    const QColor fundoWidget(cor(tema, QStringLiteral("fundo_widget")));
    // Começa no meio-tom de sempre e puxa para o texto até ler bem nos dois fundos.
    for (double t = 0.55; t < 1.0; t += 0.01) {
        const QColor c = misturar(texto, fundo, t);
        if (contraste(c, fundo) >= 4.5 && contraste(c, fundoWidget) >= 4.5)
            return c;
    }
    return texto;
}

QColor legivel(const QColor& cor, const QPalette& paleta)
{
    const QColor fundo = paleta.color(QPalette::Window);
    const QColor campo = paleta.color(QPalette::Base);
    // Num fundo claro a cor escurece; num escuro, clareia: o tom fica, a leitura melhora.
    const QColor alvo = contraste(fundo, Qt::black) >= contraste(fundo, Qt::white)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    for (double t = 0.0; t < 1.0; t += 0.02) {
        // Em 8 bits por canal: a cor comparada e guardada é a que se pinta.
        const QColor c(misturar(alvo, cor, t).rgb());
        if (contraste(c, fundo) >= 4.5 && contraste(c, campo) >= 4.5)
            return c;
    }
    return alvo;
}

QString legivelNoHtml(QString html, const QPalette& paleta)
{
    static const QRegularExpression cores(
        QStringLiteral("color:\\s*(#[0-9A-Fa-f]{6}(?![0-9A-Fa-f])|gr[ae]y\\b)"));
    QRegularExpressionMatchIterator it = cores.globalMatch(html);
    QList<QPair<QPair<qsizetype, qsizetype>, QString>> trocas;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        trocas.prepend({{m.capturedStart(1), m.capturedLength(1)},
            legivel(QColor(m.captured(1)), paleta).name()});
    }
    for (const auto& [onde, nova] : std::as_const(trocas))
        html.replace(onde.first, onde.second, nova);
    return html;
}

QString legivelNoHtml(const QString& html)
{
    return legivelNoHtml(html, QGuiApplication::palette());
}

QColor legivelSobre(const QColor& cor, const QColor& fundo)
{
    const QColor alvo = contraste(fundo, Qt::black) >= contraste(fundo, Qt::white)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    for (double t = 0.0; t < 1.0; t += 0.02) {
        const QColor c = misturar(alvo, cor, t);
        if (contraste(c, fundo) >= 4.5)
            return c;
    }
    return alvo;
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

QColor tom(Tom t)
{
    static const QRgb bases[] = {0x2f9e44, 0xb08900, 0xd64545, 0x888888, 0x1c7ed6, 0xe67700};
    return legivel(QColor(bases[int(t)]));
}

QString tomNome(Tom t)
{
    return tom(t).name();
}

QPalette paleta(const QString& id)
{
    const QColor texto(cor(id, QStringLiteral("texto")));
    const QColor fundo(cor(id, QStringLiteral("fundo_principal")));
    const QColor fundoWidget(cor(id, QStringLiteral("fundo_widget")));
    const QColor botao(cor(id, QStringLiteral("botao_primario")));
    const QColor letraBotao(cor(id, QStringLiteral("botao_primario_letra")));
    const QColor link(cor(id, QStringLiteral("link")));
    const QColor suave = textoSuave(id);

    QPalette p;
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, fundoWidget);
    p.setColor(QPalette::AlternateBase, fundo);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, botao);
    p.setColor(QPalette::ButtonText, letraBotao);
    p.setColor(QPalette::Highlight, QColor(cor(id, QStringLiteral("botao_secundario"))));
    p.setColor(QPalette::HighlightedText, letraBotao);
    p.setColor(QPalette::PlaceholderText, suave);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, link);
    const QColor botaoApagado = misturar(botao, fundo, 0.35);
    p.setColor(QPalette::Disabled, QPalette::Button, botaoApagado);
    // A letra apagada fica clara, mas ainda lê sobre o botão apagado.
    p.setColor(QPalette::Disabled, QPalette::ButtonText,
        legivelSobre(misturar(letraBotao, fundo, 0.45), botaoApagado));
    // Apagado, mas legível: o texto suave já lê a 4,5:1 nos dois fundos.
    p.setColor(QPalette::Disabled, QPalette::Text, suave);
    p.setColor(QPalette::Disabled, QPalette::WindowText, suave);
    p.setColor(QPalette::Mid, suave);
    p.setColor(QPalette::ToolTipBase, QColor(QStringLiteral("#2b2b2b")));
    p.setColor(QPalette::ToolTipText, QColor(QStringLiteral("#f0f0f0")));
    return p;
}

} // namespace Temas
