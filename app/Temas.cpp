#include "Temas.h"

#include <QHash>

#include <algorithm>

namespace Temas {

namespace {

struct Tema
{
    QString id;
    QString nome;
    QStringList fontes;
    QHash<QString, QString> cores;
};

// A face de um botão como o Fusion, o estilo do programa, a parte: clareada
// conforme o quanto é escura, com um quarto a menos de saturação.
QColor faceDoFusion(const QColor& c)
{
    QColor b = c.lighter(100 + std::max(1, (180 - qGray(c.rgb())) / 6));
    b.setHsv(b.hsvHue(), int(b.hsvSaturation() * 0.75), b.value());
    return b;
}

// O botão como o Fusion o pinta: no meio do degradê (onde fica a letra) ainda
// um pouco mais claro que a face.
QColor botaoPintado(const QColor& c)
{
    return QColor(faceDoFusion(c).lighter(112).rgb());
}

// O chão da página de uma aba, que o Fusion pinta a partir do papel Button.
QColor painelPintado(const QColor& c)
{
    return QColor(faceDoFusion(c).lighter(104).rgb());
}

// O papel Button que faz o Fusion pintar as páginas das abas (e os cabeçalhos,
// as abas, os botões de ferramenta) no chão `chao`: a letra da janela e as
// cores legíveis nela valem também ali.
QColor botaoDoPainel(const QColor& chao)
{
    QColor b(chao.rgb());
    QColor melhor = b;
    int erroMelhor = 1 << 30;
    for (int i = 0; i < 64; ++i) {
        const QColor p = painelPintado(b);
        const int dr = chao.red() - p.red(), dg = chao.green() - p.green(),
                  db = chao.blue() - p.blue();
        const int erro = dr * dr + dg * dg + db * db;
        if (erro < erroMelhor) {
            erroMelhor = erro;
            melhor = b;
        }
        if (erro == 0)
            break;
        b.setRgb(std::clamp(b.red() + dr, 0, 255), std::clamp(b.green() + dg, 0, 255),
            std::clamp(b.blue() + db, 0, 255));
    }
    return melhor;
}

// A linha escolhida de uma lista: o Fusion a pinta num degradê leve em volta da cor.
QColor escolhaPintada(const QColor& c)
{
    return QColor(c.lighter(104).rgb());
}

// Ordem das colunas de cores na tabela abaixo; "" = não definida.
const char* const papeis[] = {"fundo_principal", "fundo_widget", "texto", "botao_primario",
    "botao_primario_letra", "botao_secundario", "link"};

// `fundo` (o botão principal, a linha escolhida) no mesmo tom, escurecido (ou
// clareado, sob uma letra escura) só até `letra` ler a 4,5:1 nele como se pinta.
QString fundoDaLetra(
    const QString& fundo, const QString& letra, QColor (*comoPintado)(const QColor&))
{
    const QColor l(letra);
    const QColor alvo = Tons::contraste(l, Qt::black) >= Tons::contraste(l, Qt::white)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    for (double t = 0.0; t < 1.0; t += 0.005) {
        const QColor c(Tons::misturar(alvo, QColor(fundo), t).rgb());
        const QColor pintado = comoPintado(c);
        if (Tons::contraste(Tons::naLetra(l, pintado), pintado) >= 4.5)
            return c.name().toUpper();
    }
    return alvo.name().toUpper();
}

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
    // A letra do botão vai no botão principal e na linha escolhida das listas.
    const QString letra = t.cores.value(QStringLiteral("botao_primario_letra"));
    const QString botao = QStringLiteral("botao_primario");
    const QString escolha = QStringLiteral("botao_secundario");
    t.cores.insert(botao, fundoDaLetra(t.cores.value(botao), letra, botaoPintado));
    t.cores.insert(escolha, fundoDaLetra(t.cores.value(escolha), letra, escolhaPintada));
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
        return achar(t ? tema : padrao())->cores.value(QStringLiteral("botao_primario"));
    return QStringLiteral("#000000");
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

QPalette paleta(const QString& id)
{
    const QColor texto(cor(id, QStringLiteral("texto")));
    const QColor fundo(cor(id, QStringLiteral("fundo_principal")));
    const QColor fundoWidget(cor(id, QStringLiteral("fundo_widget")));
    const QColor letraBotao(cor(id, QStringLiteral("botao_primario_letra")));
    const QColor link(cor(id, QStringLiteral("link")));
    const QColor suave = textoSuave(id);
    // O papel Button pinta também as páginas das abas: fica no chão da janela,
    // com a letra do texto. A cor do botão principal vai na folha de estilo.
    const QColor painel = botaoDoPainel(fundo);

    QPalette p;
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, fundoWidget);
    p.setColor(QPalette::AlternateBase, fundo);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, painel);
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::Highlight, QColor(cor(id, QStringLiteral("botao_secundario"))));
    p.setColor(QPalette::HighlightedText, letraBotao);
    p.setColor(QPalette::PlaceholderText, suave);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, link);
    // Apagado, mas legível: o texto suave já lê a 4,5:1 nos dois fundos.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, suave);
    p.setColor(QPalette::Disabled, QPalette::Text, suave);
    p.setColor(QPalette::Disabled, QPalette::WindowText, suave);
    p.setColor(QPalette::Mid, suave);
    p.setColor(QPalette::ToolTipBase, QColor(QStringLiteral("#2b2b2b")));
    p.setColor(QPalette::ToolTipText, QColor(QStringLiteral("#f0f0f0")));
    return p;
}

QString folha(const QString& id)
{
    const QColor texto(cor(id, QStringLiteral("texto")));
    const QColor fundo(cor(id, QStringLiteral("fundo_principal")));
    const QColor botao(cor(id, QStringLiteral("botao_primario")));
    const QColor letraBotao(cor(id, QStringLiteral("botao_primario_letra")));
    const QColor botaoApagado(misturar(botao, fundo, 0.35).rgb());
    // A letra apagada fica clara, mas ainda lê sobre o botão apagado.
    const QColor letraApagada
        = legivelSobre(misturar(letraBotao, fundo, 0.45), botaoPintado(botaoApagado));
    // Sem borda própria o Fusion continua desenhando o botão, só que nestas
    // cores; o botão chato (a barra de status, os títulos do menu) fica sem
    // fundo e lê na cor do texto.
    return QStringLiteral(
        "QPushButton { background-color: %2; color: %3; }"
        "QPushButton:disabled { background-color: %4; color: %5; }"
        "QPushButton:flat { background-color: transparent; color: %6; }"
        "QComboBox { background: palette(base); color: palette(text); }"
        "QComboBox:disabled { background: palette(window); color: %1; }"
        "QToolTip { background-color: #2b2b2b; color: #f0f0f0; border: 1px solid #555555; "
        "padding: 4px; }")
        .arg(textoSuave(id).name(), botao.name(), letraBotao.name(), botaoApagado.name(),
            letraApagada.name(), texto.name());
}

} // namespace Temas
