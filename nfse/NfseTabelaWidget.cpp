/*
 * Turns a list of notes into table rows and keeps row heights in step with the wrapped text.
 * preencher converts each Nfse::Linha into a Fileira, swaps the whole list into the model, sizes
 * the columns, sets the one-line height and then calls acertarAlturas, which depends on both the
 * widths and that height. The model answers the view from those ready-made texts and holds the
 * check marks. Changes to marks travel as dataChanged with CheckStateRole, which the widget relays
 * as marcasMudaram. A zero-delay timer measures the heights again when a wrapping column changes
 * width.
 */
#include "NfseTabelaWidget.h"

#include "Colunas.h"
#include "Nfse.h"
#include "Temas.h"
#include "Texto.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The amber shared by the situations still waiting and by the missing-data notice.
QColor corTexto()
{
    return Temas::tom(Temas::Tom::Ambar);
}

// Quantas linhas um texto ocupa quebrado nos espaços, somando a largura de
// cada letra (guardada na primeira vez): medir o texto inteiro com quebra,
// célula a célula, custava mais que montar a tabela.
class MedidaDeLetras
{
public:
    // Keeps a reference to the metrics, so the QFontMetrics must outlive this object;
    // acertarAlturas declares it first for that reason.
    explicit MedidaDeLetras(const QFontMetrics& fm)
        : m_fm(fm)
    {
        // -1 means not measured yet, because 0 is a possible width for a character.
        m_latin.fill(-1);
    }

    int linhas(const QString& texto, int largura, int entrelinha)
    {
        int total = 0;
        for (const QChar c : texto) {
            // Half of a surrogate pair has no width of its own and a newline forces a break, so
            // adding letters would not work for either; Qt measures the whole text instead.
            if (c.isSurrogate() || c == QLatin1Char('\n'))
                return exata(texto, largura, entrelinha);
            total += letra(c);
        }
        if (total <= largura)
            return 1;
        const int espaco = letra(QLatin1Char(' '));
        int n = 1;
        int linha = 0;
        int palavra = 0;
        const auto fecharPalavra = [&] {
            // The test on linha > 0 keeps a word wider than the column from opening a line when
            // the current one is still empty; such a word counts as one line.
            if (linha > 0 && linha + espaco + palavra > largura) {
                ++n;
                linha = palavra;
            } else {
                linha += (linha > 0 ? espaco : 0) + palavra;
            }
            palavra = 0;
        };
        for (const QChar c : texto) {
            if (c == QLatin1Char(' '))
                fecharPalavra();
            else
                palavra += letra(c);
        }
        // The last word has no space after it, so it must be closed here or it would be left out
        // of the count.
        fecharPalavra();
        return n;
    }

private:
    int letra(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < m_latin.size()) {
            int& l = m_latin[u];
            if (l < 0)
                l = m_fm.horizontalAdvance(c);
            return l;
        }
        // Characters from 256 up go to a hash, filled as they appear, so the fixed array stays
        // small.
        auto it = m_outras.find(u);
        if (it == m_outras.end())
            it = m_outras.insert(u, m_fm.horizontalAdvance(c));
        return *it;
    }

    int exata(const QString& texto, int largura, int entrelinha) const
    {
        // The rectangle is tall enough that just the width constrains the text.
        const int altura
            = m_fm.boundingRect(QRect(0, 0, largura, 1 << 20), Qt::TextWordWrap, texto).height();
        // Rounds up to whole lines: a height of 33 with a spacing of 16 gives (33 + 15) / 16 = 3,
        // while 32 gives 2. The caller keeps entrelinha at 1 or more, which rules out a division
        // by zero.
        return std::max(1, (altura + entrelinha - 1) / entrelinha);
    }

    const QFontMetrics& m_fm;
    std::array<int, 256> m_latin;
    QHash<char16_t, int> m_outras;
};

// Texto e cor da célula de situação.
struct Aparencia
{
    QString texto;
    QColor cor;
};

// A situation outside the list, including an empty one, falls through to "A emitir" with an
// invalid colour. data() then returns nothing for the colour roles and the cell keeps the view's
// default look.
Aparencia aparencia(const QString& situacao)
{
    if (situacao == QLatin1String("emitida"))
        return {QStringLiteral("✅ Emitida"), Temas::tom(Temas::Tom::Verde)};
    if (situacao == QLatin1String("enviando"))
        return {QStringLiteral("⏳ Enviando"), corTexto()};
    if (situacao == QLatin1String("pendente") || situacao == QLatin1String("aguardando"))
        return {QStringLiteral("⏳ Sem resposta"), corTexto()};
    if (situacao == QLatin1String("rejeitada"))
        return {QStringLiteral("❌ Recusada"), Temas::tom(Temas::Tom::Vermelho)};
    if (situacao == QLatin1String("cancelada"))
        return {QStringLiteral("Cancelada"), Temas::tom(Temas::Tom::Cinza)};
    return {QStringLiteral("A emitir"), QColor()};
}

// The same colour at alpha 40 of 255, a light tint behind the text. An invalid colour comes back
// invalid, so the cell gets no background.
QColor fundoDe(const QColor& cor)
{
    if (!cor.isValid())
        return cor;
    QColor fundo = cor;
    fundo.setAlpha(40);
    return fundo;
}

// O que a tabela mostra de uma nota, com os textos feitos uma vez ao pôr.
struct Fileira
{
    qint64 id = 0;
    qint64 idNota = 0;
    qint64 valor = 0;
    bool emitida = false;
    bool podeMarcar = false;
    bool marcada = false;
    QString unidade;
    QString nome;
    QString documento;
    QString cobrancas;
    QString valorTexto;
    QString situacao;
    QString chaveAcesso;
    QString problema;
    QString textoSituacao;
    QString dicaSituacao;
    QColor frente;
    QColor fundo;
};

// Code "99" carries its own description, and the other codes take the name of their charge type.
// Two charges come out as "name value; name value" in a single cell.
QString cobrancasDe(const Nfse::Linha& l)
{
    QStringList itens;
    itens.reserve(l.cobrancas.size());
    for (const Nfse::Cobranca& c : l.cobrancas) {
        const QString rotulo
            = c.codigo == QLatin1String("99") ? c.descricao : Nfse::nomeTipoCobranca(c.codigo);
        itens << rotulo + QLatin1Char(' ') + Texto::dinheiro(c.valor);
    }
    return itens.join(QStringLiteral("; "));
}

Fileira fileiraDe(const Nfse::Linha& l)
{
    Fileira f;
    f.id = Nfse::idDaLinha(l);
    f.idNota = l.idNota;
    f.valor = l.valor;
    f.emitida = l.situacao == QLatin1String("emitida");
    f.problema = Nfse::validarLinha(l);
    // Only these two conditions decide whether a row can be marked; the other situations do not
    // enter into it.
    f.podeMarcar = !f.emitida && f.problema.isEmpty();
    f.unidade = l.unidade;
    f.nome = l.nome;
    f.documento = NfseTabelaWidget::documentoFormatado(l.documento);
    f.cobrancas = cobrancasDe(l);
    f.valorTexto = Texto::dinheiro(l.valor);
    f.situacao = l.situacao;
    f.chaveAcesso = l.chaveAcesso;
    Aparencia a = aparencia(l.situacao);
    f.textoSituacao = std::move(a.texto);
    f.frente = a.cor;
    f.fundo = fundoDe(a.cor);
    f.dicaSituacao = l.mensagens;
    // Missing data takes over the text of the situation, except on an issued note, which keeps its
    // own look even if validation finds a problem. The tooltip puts the problem first and then the
    // messages of the last attempt, if there are any.
    if (!f.problema.isEmpty() && !f.emitida) {
        f.textoSituacao = QStringLiteral("⚠ Falta dado");
        f.frente = corTexto();
        f.dicaSituacao = l.mensagens.isEmpty()
            ? f.problema
            : f.problema + QStringLiteral("\n\nÚltima tentativa:\n") + l.mensagens;
    }
    return f;
}

} // namespace

// As fileiras da tabela, trocadas inteiras num reset.
class NfseTabelaModelo : public QAbstractTableModel
{
public:
    explicit NfseTabelaModelo(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    static constexpr int colunas = 7;

    int rowCount(const QModelIndex& pai = {}) const override
    {
        return pai.isValid() ? 0 : int(m_fileiras.size());
    }
    int columnCount(const QModelIndex& pai = {}) const override
    {
        return pai.isValid() ? 0 : colunas;
    }

    // The check box of a row that cannot go stays visible but disabled, and the delegate does not
    // toggle a disabled item. The other columns remain enabled, so the row can still be selected.
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        if (i.column() != 0)
            return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        return Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
            | (m_fileiras.at(i.row()).podeMarcar ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    }

    QVariant data(const QModelIndex& i, int papel) const override
    {
        if (!i.isValid() || i.row() >= m_fileiras.size())
            return {};
        const Fileira& f = m_fileiras.at(i.row());
        switch (papel) {
        case NfseTabelaWidget::PapelId:
            return f.id;
        case NfseTabelaWidget::PapelNota:
            return f.idNota;
        case NfseTabelaWidget::PapelSituacao:
            return f.situacao;
        case NfseTabelaWidget::PapelChaveAcesso:
            return f.chaveAcesso;
        default:
            break;
        }
        switch (i.column()) {
        case 0:
            if (papel == Qt::CheckStateRole)
                return f.marcada ? Qt::Checked : Qt::Unchecked;
            if (papel == Qt::ToolTipRole)
                return f.emitida            ? QStringLiteral("Já emitida")
                    : !f.problema.isEmpty() ? f.problema
                                            : QStringLiteral("Marque para emitir");
            return {};
        case 1:
            return papel == Qt::DisplayRole ? QVariant(f.unidade) : QVariant();
        case 2:
            return papel == Qt::DisplayRole || papel == Qt::ToolTipRole ? QVariant(f.nome)
                                                                        : QVariant();
        case 3:
            return papel == Qt::DisplayRole ? QVariant(f.documento) : QVariant();
        case 4:
            return papel == Qt::DisplayRole || papel == Qt::ToolTipRole ? QVariant(f.cobrancas)
                                                                        : QVariant();
        case 5:
            if (papel == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return papel == Qt::DisplayRole ? QVariant(f.valorTexto) : QVariant();
        case 6:
            if (papel == Qt::DisplayRole)
                return f.textoSituacao;
            if (papel == Qt::ToolTipRole)
                return f.dicaSituacao;
            if (papel == Qt::ForegroundRole && f.frente.isValid())
                return QBrush(f.frente);
            if (papel == Qt::BackgroundRole && f.fundo.isValid())
                return QBrush(f.fundo);
            return {};
        default:
            return {};
        }
    }

    // Accepts the check state of column 0 and nothing else. It does not look at podeMarcar:
    // flags() blocks the click and marcada() tests the field again when the marks are read.
    bool setData(const QModelIndex& i, const QVariant& valor, int papel) override
    {
        if (!i.isValid() || i.column() != 0 || papel != Qt::CheckStateRole)
            return false;
        m_fileiras[i.row()].marcada = valor.toInt() == Qt::Checked;
        // The role list matters: the widget looks for CheckStateRole in it to emit marcasMudaram.
        emit dataChanged(i, i, {Qt::CheckStateRole});
        return true;
    }

    QVariant headerData(int secao, Qt::Orientation direcao, int papel) const override
    {
        if (direcao != Qt::Horizontal)
            return QAbstractTableModel::headerData(secao, direcao, papel);
        if (papel == Qt::DisplayRole)
            return m_titulos.value(secao);
        // As situações são poucas: a largura da coluna mede só essas.
        if (papel == Colunas::papelTextosDistintos && secao == 6) {
            // Each text goes in once, so the cost of measuring depends on the number of different
            // situations and not on the number of notes.
            QStringList textos;
            for (const Fileira& f : m_fileiras)
                if (!textos.contains(f.textoSituacao))
                    textos << f.textoSituacao;
            return textos;
        }
        return {};
    }

    void definirTitulos(const QStringList& titulos)
    {
        if (titulos == m_titulos)
            return;
        m_titulos = titulos;
        emit headerDataChanged(Qt::Horizontal, 0, colunas - 1);
    }

    // The swap leaves the old rows in the parameter, which frees them on return, after the reset
    // has been announced. A reset also drops the view's current index, so notaSelecionada returns
    // 0 until a row is chosen again.
    void trocar(QList<Fileira> fileiras)
    {
        beginResetModel();
        m_fileiras.swap(fileiras);
        endResetModel();
    }

    // No range check here: the widget's methods test the row first. The reference lasts until the
    // next trocar.
    const Fileira& fileira(int linha) const { return m_fileiras.at(linha); }
    int linhas() const { return int(m_fileiras.size()); }

    void marcarTodas()
    {
        bool mudou = false;
        for (Fileira& f : m_fileiras)
            if (f.podeMarcar && !f.marcada) {
                f.marcada = true;
                mudou = true;
            }
        // One signal spans column 0 from the first to the last row, so listeners recalculate once
        // instead of once per note. Without a change there is no signal; with one there is at
        // least one row, so both indexes are valid.
        if (mudou)
            emit dataChanged(index(0, 0), index(linhas() - 1, 0), {Qt::CheckStateRole});
    }

    // Changes what the cell shows and nothing else: situacao, emitida, podeMarcar and the mark
    // keep their loaded values until the next preencher. PapelSituacao therefore still returns the
    // earlier situation.
    void mostrarSituacao(int linha, const QString& situacao, const QString& dica)
    {
        Fileira& f = m_fileiras[linha];
        Aparencia a = aparencia(situacao);
        f.textoSituacao = std::move(a.texto);
        f.frente = a.cor;
        f.fundo = fundoDe(a.cor);
        f.dicaSituacao = dica;
        emit dataChanged(index(linha, 6), index(linha, 6));
    }

private:
    QStringList m_titulos;
    QList<Fileira> m_fileiras;
};

NfseTabelaWidget::NfseTabelaWidget(QWidget* parent)
    : QTableView(parent)
    , m_modelo(new NfseTabelaModelo(this))
{
    setObjectName(QStringLiteral("tabelaNotas"));
    setModel(m_modelo);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // O nome e as cobranças quebram em mais linhas; a altura é medida por
    // acertarAlturas, só nas células que não cabem numa linha.
    setWordWrap(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    Colunas::ajustarAoCarregar(this);
    connect(m_modelo, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& de, const QModelIndex&, const QList<int>& papeis) {
            if (de.column() == 0 && papeis.contains(Qt::CheckStateRole))
                emit marcasMudaram();
        });
    // Dragging a column or resizing the window fires many sectionResized signals. Restarting a
    // single-shot timer of 0 ms joins them into one measurement when control returns to the event
    // loop.
    auto* medirDeNovo = new QTimer(this);
    medirDeNovo->setSingleShot(true);
    medirDeNovo->setInterval(0);
    connect(medirDeNovo, &QTimer::timeout, this, [this] {
        // preencher also changes widths and starts the timer, but it has already measured the
        // heights by then; equal widths mean there is nothing left to do.
        if (m_larguraMedida[0] != columnWidth(2) || m_larguraMedida[1] != columnWidth(4))
            acertarAlturas();
    });
    connect(
        horizontalHeader(), &QHeaderView::sectionResized, medirDeNovo, [medirDeNovo](int coluna) {
            if (coluna == 2 || coluna == 4)
                medirDeNovo->start();
        });
}

void NfseTabelaWidget::definirTitulos(const QStringList& titulos)
{
    m_modelo->definirTitulos(titulos);
}

void NfseTabelaWidget::limpar()
{
    if (m_modelo->linhas() > 0)
        m_modelo->trocar({});
}

// The order matters: the rows go in before the columns are measured, and the widths and the
// one-line height must be settled before acertarAlturas uses them.
NfseTabelaWidget::Totais NfseTabelaWidget::preencher(const QList<Nfse::Linha>& linhas)
{
    Totais t;
    QList<Fileira> fileiras;
    fileiras.reserve(linhas.size());
    QHash<QString, int> primeiraDaSituacao;
    for (const Nfse::Linha& l : linhas) {
        Fileira f = fileiraDe(l);
        if (!f.problema.isEmpty() && !f.emitida)
            ++t.comProblema;
        // Keyed by the text shown, after any change to the missing-data notice. The size before
        // the append is the index this row will have.
        if (!primeiraDaSituacao.contains(f.textoSituacao))
            primeiraDaSituacao.insert(f.textoSituacao, int(fileiras.size()));
        t.total += l.valor;
        if (f.emitida) {
            ++t.emitidas;
            // The issued total adds valorNota, whereas the general total adds valor.
            t.totalEmitido += l.valorNota;
        }
        fileiras.append(std::move(f));
    }
    // As fileiras de antes saem de uma vez, com o reset.
    m_modelo->trocar(std::move(fileiras));
    for (int c : {1, 3, 5, 6})
        Colunas::ajustarPelosMaisCompridos(this, c);
    Colunas::caberInteiras(this, {5, 6});
    if (!linhas.isEmpty()) {
        // A altura de uma linha de texto: a das colunas que não quebram na
        // primeira linha, com a de cada situação (os símbolos vêm de outra
        // fonte); acertarAlturas acrescenta as linhas do texto quebrado.
        QHeaderView* linhasCab = verticalHeader();
        const int grade = showGrid() ? 1 : 0;
        int altura = linhasCab->minimumSectionSize();
        for (int c : {0, 1, 3, 5})
            altura = std::max(altura, sizeHintForIndex(m_modelo->index(0, c)).height() + grade);
        for (int r : std::as_const(primeiraDaSituacao))
            altura = std::max(altura, sizeHintForIndex(m_modelo->index(r, 6)).height() + grade);
        // acertarAlturas reads this default as the height of a row with one line of text.
        if (linhasCab->defaultSectionSize() != altura)
            linhasCab->setDefaultSectionSize(altura);
        acertarAlturas();
    }
    return t;
}

// Each row gets the one-line height plus one line spacing per extra line of the longer of the two
// texts. With a base of 24, a spacing of 16 and 3 lines, that is 24 + 2 * 16 = 56. Rows whose text
// fits again go back to the base.
void NfseTabelaWidget::acertarAlturas()
{
    const int colunas[2] = {2, 4};
    int larguras[2];
    const int margem = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QFontMetrics fm(font());
    // Folga por linha: a soma das letras soltas passa um pouco da largura que o
    // texto ocupa (o par de letras se aproxima), e a conta só erra para mais.
    const int folga = fm.averageCharWidth();
    for (int k = 0; k < 2; ++k) {
        m_larguraMedida[k] = columnWidth(colunas[k]);
        // A column of 200 with a margin of 6 and a slack of 7 leaves 187 for text. The minimum of
        // 1 covers a column narrower than its margins.
        larguras[k] = std::max(1, m_larguraMedida[k] - margem - folga);
    }
    QHeaderView* linhasCab = verticalHeader();
    const int umaLinha = linhasCab->defaultSectionSize();
    const int entrelinha = std::max(1, fm.lineSpacing());
    MedidaDeLetras medida(fm);
    for (int r = 0; r < m_modelo->linhas(); ++r) {
        const Fileira& f = m_modelo->fileira(r);
        const int linhasDeTexto = std::max({1, medida.linhas(f.nome, larguras[0], entrelinha),
            medida.linhas(f.cobrancas, larguras[1], entrelinha)});
        const int altura = umaLinha + (linhasDeTexto - 1) * entrelinha;
        if (linhasCab->sectionSize(r) != altura)
            linhasCab->resizeSection(r, altura);
    }
}

int NfseTabelaWidget::linhas() const
{
    return m_modelo->linhas();
}

// Outside the table, index() returns an invalid index and the text comes back empty.
QString NfseTabelaWidget::texto(int linha, int coluna) const
{
    return m_modelo->index(linha, coluna).data().toString();
}

int NfseTabelaWidget::linhaDoId(qint64 id) const
{
    for (int r = 0; r < m_modelo->linhas(); ++r)
        if (m_modelo->fileira(r).id == id)
            return r;
    return -1;
}

qint64 NfseTabelaWidget::valorDaLinha(int linha) const
{
    return linha >= 0 && linha < m_modelo->linhas() ? m_modelo->fileira(linha).valor : 0;
}

// Goes by the current row. Without one it returns 0 and leaves both outputs untouched; either
// pointer may be null when the caller does not need that value.
qint64 NfseTabelaWidget::notaSelecionada(QString* situacao, QString* chaveAcesso) const
{
    const int r = currentIndex().row();
    if (r < 0 || r >= m_modelo->linhas())
        return 0;
    const Fileira& f = m_modelo->fileira(r);
    if (situacao)
        *situacao = f.situacao;
    if (chaveAcesso)
        *chaveAcesso = f.chaveAcesso;
    return f.idNota;
}

bool NfseTabelaWidget::marcada(int linha) const
{
    if (linha < 0 || linha >= m_modelo->linhas())
        return false;
    const Fileira& f = m_modelo->fileira(linha);
    return f.podeMarcar && f.marcada;
}

// Returns the ids made by Nfse::idDaLinha, in table order, and not the idNota values.
QList<qint64> NfseTabelaWidget::marcadas() const
{
    QList<qint64> ids;
    for (int r = 0; r < m_modelo->linhas(); ++r)
        if (marcada(r))
            ids << m_modelo->fileira(r).id;
    return ids;
}

void NfseTabelaWidget::marcarTodas()
{
    m_modelo->marcarTodas();
}

void NfseTabelaWidget::mostrarSituacao(int linha, const QString& situacao, const QString& dica)
{
    if (linha < 0 || linha >= m_modelo->linhas())
        return;
    m_modelo->mostrarSituacao(linha, situacao, dica);
    scrollTo(m_modelo->index(linha, 6));
}

// Goes by length alone and does not check the characters: "12345678901" becomes "123.456.789-01"
// and "12345678000190" becomes "12.345.678/0001-90".
QString NfseTabelaWidget::documentoFormatado(const QString& d)
{
    if (d.size() == 11)
        return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3)
            + QLatin1Char('-') + d.mid(9);
    if (d.size() == 14)
        return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3)
            + QLatin1Char('/') + d.mid(8, 4) + QLatin1Char('-') + d.mid(12);
    return d;
}
