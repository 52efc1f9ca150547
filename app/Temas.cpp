#include "Temas.h"

#include <QHash>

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

} // namespace Temas
