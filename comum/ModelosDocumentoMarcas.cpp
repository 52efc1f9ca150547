#include "ModelosDocumento.h"

#include <QHash>

#include <vector>

// A árvore que o leitor de HTML do Qt monta, medida sem ser montada: as marcas
// são lidas como ele as lê (brancos depois do '<', nomes entre aspas ou com
// entidades, atributos, "/>" em qualquer lugar da marca) e cada elemento vai
// para o pai que ele escolheria. Só a cadeia de pais do elemento atual é
// guardada, e ela nunca passa do limite de fundura: a conta é linear.
namespace ModelosDocumento {

namespace {

enum class Tipo {
    Outro,
    Body,
    P,
    Li,
    Dl,
    Dd,
    Dt,
    Table,
    Tr,
    Td,
    Th,
    Thead,
    Tbody,
    Tfoot,
    Caption,
    Head,
    Vazio, // img, hr, br, meta: não têm filhos
};

enum class Exibicao { Bloco, Linha, Tabela, Nenhuma };

struct Elemento
{
    Tipo tipo = Tipo::Outro;
    Exibicao exibicao = Exibicao::Linha;
};

// Os elementos que o Qt conhece, com o modo de exibição que ele dá a cada um;
// um nome desconhecido é um elemento "em linha" qualquer.
Elemento elementoDe(const QString& nome)
{
    using E = Exibicao;
    static const QHash<QString, Elemento> tabela = [] {
        QHash<QString, Elemento> t;
        for (const char* n :
            {"a", "address", "b", "big", "cite", "code", "dfn", "em", "font", "html", "i", "kbd",
                "nobr", "s", "samp", "small", "span", "strong", "sub", "sup", "tt", "u", "var"})
            t.insert(QLatin1String(n), {Tipo::Outro, E::Linha});
        for (const char* n :
            {"blockquote", "center", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ol", "pre", "ul"})
            t.insert(QLatin1String(n), {Tipo::Outro, E::Bloco});
        for (const char* n : {"link", "script", "style", "title"})
            t.insert(QLatin1String(n), {Tipo::Outro, E::Nenhuma});
        t.insert(QStringLiteral("body"), {Tipo::Body, E::Bloco});
        t.insert(QStringLiteral("qt"), {Tipo::Body, E::Bloco});
        t.insert(QStringLiteral("head"), {Tipo::Head, E::Nenhuma});
        t.insert(QStringLiteral("p"), {Tipo::P, E::Bloco});
        t.insert(QStringLiteral("li"), {Tipo::Li, E::Bloco});
        t.insert(QStringLiteral("dl"), {Tipo::Dl, E::Bloco});
        t.insert(QStringLiteral("dd"), {Tipo::Dd, E::Bloco});
        t.insert(QStringLiteral("dt"), {Tipo::Dt, E::Bloco});
        t.insert(QStringLiteral("caption"), {Tipo::Caption, E::Bloco});
        t.insert(QStringLiteral("table"), {Tipo::Table, E::Tabela});
        t.insert(QStringLiteral("tr"), {Tipo::Tr, E::Tabela});
        t.insert(QStringLiteral("thead"), {Tipo::Thead, E::Tabela});
        t.insert(QStringLiteral("tbody"), {Tipo::Tbody, E::Tabela});
        t.insert(QStringLiteral("tfoot"), {Tipo::Tfoot, E::Tabela});
        t.insert(QStringLiteral("td"), {Tipo::Td, E::Bloco});
        t.insert(QStringLiteral("th"), {Tipo::Th, E::Bloco});
        t.insert(QStringLiteral("img"), {Tipo::Vazio, E::Linha});
        t.insert(QStringLiteral("br"), {Tipo::Vazio, E::Linha});
        t.insert(QStringLiteral("hr"), {Tipo::Vazio, E::Bloco});
        t.insert(QStringLiteral("meta"), {Tipo::Vazio, E::Nenhuma});
        return t;
    }();
    return tabela.value(nome, Elemento{});
}

// Onde o Qt aceita cada elemento; fora disso ele sobe até um pai que sirva.
bool cabeEm(Tipo filho, Tipo pai)
{
    switch (filho) {
    case Tipo::Dd:
    case Tipo::Dt:
        return pai == Tipo::Dl;
    case Tipo::Tr:
        return pai == Tipo::Table || pai == Tipo::Thead || pai == Tipo::Tbody || pai == Tipo::Tfoot;
    case Tipo::Td:
    case Tipo::Th:
        return pai == Tipo::Tr;
    case Tipo::Thead:
    case Tipo::Tbody:
    case Tipo::Tfoot:
    case Tipo::Caption:
        return pai == Tipo::Table;
    case Tipo::Body:
        return pai != Tipo::Head;
    default:
        return true;
    }
}

struct Aberto
{
    QString nome;
    Tipo tipo = Tipo::Outro;
    Exibicao exibicao = Exibicao::Linha;
    int tabelas = 0;
};

class Leitor
{
public:
    explicit Leitor(const QString& texto)
        : m_t(texto)
        , m_n(texto.size())
    {
        m_abertos.push_back({}); // a raiz
    }

    MedidaDasMarcas medir()
    {
        while (m_i < m_n && !m_passou) {
            const QChar c = m_t.at(m_i++);
            // Uma entidade no texto nunca esconde um '<': só ele importa.
            if (c == QLatin1Char('<'))
                lerMarca();
        }
        m_medida.passou = m_passou;
        return m_medida;
    }

private:
    bool em(QChar c, qsizetype adiante = 0) const
    {
        return m_i + adiante < m_n && m_t.at(m_i + adiante) == c;
    }

    void pularBrancos()
    {
        while (m_i < m_n && m_t.at(m_i).isSpace() && m_t.at(m_i) != QChar::ParagraphSeparator)
            ++m_i;
    }

    // "&...;" com até 9 caracteres: uma entidade, que entra na palavra. Os
    // nomes de entidade viram uma marca própria (dois nomes iguais dão a mesma,
    // nunca a de um elemento); a que não fecha volta a ser texto.
    QString entidade()
    {
        const qsizetype volta = m_i;
        qsizetype tamanho = 0;
        while (m_i < m_n) {
            const QChar c = m_t.at(m_i++);
            if (c.isSpace() || m_i - volta > 9) {
                m_i = volta;
                return QStringLiteral("&");
            }
            if (c == QLatin1Char(';'))
                break;
            ++tamanho;
        }
        const QStringView nome = QStringView(m_t).mid(volta, tamanho);
        if (!nome.isEmpty()) {
            if (nome.size() > 1 && nome.at(0) == QLatin1Char('#')) {
                QStringView n = nome.mid(1);
                int base = 10;
                if (!n.isEmpty() && n.at(0).toLower() == QLatin1Char('x')) {
                    n = n.mid(1);
                    base = 16;
                }
                bool ok = false;
                const uint u = n.toUInt(&ok, base);
                if (ok) {
                    const char32_t c = char32_t(u);
                    return u <= 0x10FFFF ? QString::fromUcs4(&c, 1)
                                         : QStringLiteral("\uE000#") + nome.toString();
                }
            } else {
                bool simples = true;
                for (const QChar c : nome)
                    simples = simples && c.unicode() < 0x80 && c.isLetterOrNumber();
                if (simples)
                    return QStringLiteral("\uE000") + nome.toString() + QStringLiteral("\uE001");
            }
        }
        m_i = volta;
        return QStringLiteral("&");
    }

    QString palavra()
    {
        QString r;
        if (em(QLatin1Char('"'))) {
            ++m_i;
            while (m_i < m_n) {
                const QChar c = m_t.at(m_i++);
                if (c == QLatin1Char('"'))
                    break;
                if (c == QLatin1Char('&'))
                    r += entidade();
                else
                    r += c;
            }
        } else if (em(QLatin1Char('\''))) {
            ++m_i;
            while (m_i < m_n) {
                const QChar c = m_t.at(m_i++);
                // Como no Qt: \' não fecha.
                if (c == QLatin1Char('\'') && m_t.at(m_i - 2) != QLatin1Char('\\'))
                    break;
                r += c;
            }
        } else {
            while (m_i < m_n) {
                const QChar c = m_t.at(m_i++);
                if (c == QLatin1Char('>') || (c == QLatin1Char('/') && em(QLatin1Char('>')))
                    || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace()) {
                    --m_i;
                    break;
                }
                if (c == QLatin1Char('&'))
                    r += entidade();
                else
                    r += c;
            }
        }
        return r;
    }

    void lerAtributos()
    {
        while (m_i < m_n) {
            pularBrancos();
            if (em(QLatin1Char('>')) || em(QLatin1Char('/')))
                break;
            if (palavra().isEmpty())
                break;
            pularBrancos();
            if (em(QLatin1Char('='))) {
                ++m_i;
                pularBrancos();
                palavra();
            }
        }
    }

    void contar(int elementos)
    {
        m_medida.elementos += elementos;
        if (m_medida.elementos > kMaximosElementosModelo)
            m_passou = true;
    }

    // Abre `novo` como filho do aberto `pai` (índice na cadeia), largando os que
    // estavam abaixo dele.
    void abrirEm(size_t pai, Aberto novo)
    {
        m_abertos.resize(pai + 1);
        novo.tabelas = m_abertos.back().tabelas + (novo.tipo == Tipo::Table ? 1 : 0);
        m_abertos.push_back(std::move(novo));
        const int fundura = int(m_abertos.size()) - 1;
        m_medida.fundura = std::max(m_medida.fundura, fundura);
        m_medida.tabelas = std::max(m_medida.tabelas, m_abertos.back().tabelas);
        if (m_medida.fundura > kMaximaFunduraModelo || m_medida.tabelas > kMaximaFunduraTabelas)
            m_passou = true;
    }

    void lerMarca()
    {
        pularBrancos();
        if (em(QLatin1Char('!'))) {
            ++m_i;
            if (em(QLatin1Char('-')) && em(QLatin1Char('-'), 1)) {
                m_i += 2;
                const qsizetype fim = m_t.indexOf(QLatin1String("-->"), m_i);
                m_i = fim >= 0 ? fim + 3 : m_n;
            } else {
                while (m_i < m_n && m_t.at(m_i++) != QLatin1Char('>')) { }
            }
            return;
        }
        if (em(QLatin1Char('/'))) {
            fecharMarca();
            return;
        }
        const QString nome = palavra().toLower();
        if (m_i < m_n && m_t.at(m_i).isSpace())
            lerAtributos();
        bool fechaSozinha = false;
        while (m_i < m_n && m_t.at(m_i) != QLatin1Char('>')) {
            if (m_t.at(m_i) == QLatin1Char('/'))
                fechaSozinha = true;
            ++m_i;
        }
        ++m_i;
        contar(1);
        // Sem nome, o Qt faz um nó que nunca é pai de nada.
        if (nome.isEmpty())
            return;
        const Elemento e = elementoDe(nome);
        size_t p = m_abertos.size() - 1;
        const auto subirAte = [this](size_t de, Tipo tipo) {
            while (de > 0 && m_abertos[de].tipo != tipo)
                --de;
            return de;
        };
        // Célula sem linha e linha sem tabela: o Qt põe as que faltam.
        if (e.tipo == Tipo::Td && subirAte(p, Tipo::Tr) == 0) {
            abrirEm(p, {QStringLiteral("table"), Tipo::Table, Exibicao::Linha, 0});
            abrirEm(p + 1, {QStringLiteral("tr"), Tipo::Tr, Exibicao::Linha, 0});
            p += 2;
            contar(2);
        }
        if (e.tipo == Tipo::Tr && subirAte(p, Tipo::Table) == 0) {
            abrirEm(p, {QStringLiteral("table"), Tipo::Table, Exibicao::Linha, 0});
            p += 1;
            contar(1);
        }
        // Um parágrafo fecha os elementos em linha do parágrafo aberto.
        if (e.tipo == Tipo::P) {
            size_t q = p;
            while (q > 0 && m_abertos[q].exibicao != Exibicao::Bloco)
                --q;
            if (q > 0 && m_abertos[q].tipo == Tipo::P)
                p = q;
        }
        // p e li não se aninham no pai do mesmo tipo.
        if ((e.tipo == Tipo::P || e.tipo == Tipo::Li) && p > 0 && m_abertos[p].tipo == e.tipo)
            --p;
        while ((p > 0 && !cabeEm(e.tipo, m_abertos[p].tipo)) || m_abertos[p].tipo == Tipo::Vazio)
            --p;
        const Exibicao exibicao
            = m_abertos[p].exibicao == Exibicao::Nenhuma ? Exibicao::Nenhuma : e.exibicao;
        abrirEm(p, {nome, e.tipo, exibicao, 0});
        if (e.tipo == Tipo::Vazio || fechaSozinha) {
            m_abertos.pop_back();
            contar(1); // o nó de texto que vem depois
        }
    }

    void fecharMarca()
    {
        ++m_i;
        const QString nome = palavra().toLower().trimmed();
        while (m_i < m_n && m_t.at(m_i++) != QLatin1Char('>')) { }
        // Sem aberto desse nome, o fim é deixado de lado.
        size_t p = m_abertos.size() - 1;
        while (p > 0 && m_abertos[p].nome != nome)
            --p;
        if (p == 0)
            return;
        m_abertos.resize(p);
        contar(1);
    }

    const QString& m_t;
    const qsizetype m_n;
    qsizetype m_i = 0;
    std::vector<Aberto> m_abertos;
    MedidaDasMarcas m_medida;
    bool m_passou = false;
};

} // namespace

MedidaDasMarcas medirMarcas(const QString& html)
{
    return Leitor(html).medir();
}

} // namespace ModelosDocumento
