#include "NfseTabelaWidget.h"

#include "Colunas.h"
#include "Nfse.h"
#include "Temas.h"
#include "Texto.h"

#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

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
    explicit MedidaDeLetras(const QFontMetrics& fm)
        : m_fm(fm)
    {
        m_latin.fill(-1);
    }

    int linhas(const QString& texto, int largura, int entrelinha)
    {
        int total = 0;
        for (const QChar c : texto) {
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
        auto it = m_outras.find(u);
        if (it == m_outras.end())
            it = m_outras.insert(u, m_fm.horizontalAdvance(c));
        return *it;
    }

    int exata(const QString& texto, int largura, int entrelinha) const
    {
        const int altura
            = m_fm.boundingRect(QRect(0, 0, largura, 1 << 20), Qt::TextWordWrap, texto).height();
        return std::max(1, (altura + entrelinha - 1) / entrelinha);
    }

    const QFontMetrics& m_fm;
    std::array<int, 256> m_latin;
    QHash<char16_t, int> m_outras;
};

} // namespace

NfseTabelaWidget::NfseTabelaWidget(QWidget* parent)
    : QTableWidget(0, 7, parent)
{
    setObjectName(QStringLiteral("tabelaNotas"));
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
    auto* medirDeNovo = new QTimer(this);
    medirDeNovo->setSingleShot(true);
    medirDeNovo->setInterval(0);
    connect(medirDeNovo, &QTimer::timeout, this, [this] {
        if (m_larguraMedida[0] != columnWidth(2) || m_larguraMedida[1] != columnWidth(4))
            acertarAlturas();
    });
    connect(
        horizontalHeader(), &QHeaderView::sectionResized, medirDeNovo, [medirDeNovo](int coluna) {
            if (coluna == 2 || coluna == 4)
                medirDeNovo->start();
        });
}

NfseTabelaWidget::Totais NfseTabelaWidget::preencher(const QList<Nfse::Linha>& linhas)
{
    Totais t;
    QHash<QString, int> primeiraDaSituacao;
    setUpdatesEnabled(false);
    {
        // Cada item posto avisaria os botões e a tabela, célula a célula: os
        // botões se acertam no fim e a tabela se pinta inteira ao religar.
        const QSignalBlocker bloqueio(this);
        setRowCount(int(linhas.size()));
        const QSignalBlocker bloqueioModelo(model());
        for (int r = 0; r < linhas.size(); ++r) {
            const Nfse::Linha& l = linhas.at(r);
            const QString problema = Nfse::validarLinha(l);
            const bool emitida = l.situacao == QLatin1String("emitida");

            auto* marca = new QTableWidgetItem;
            marca->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                | (!emitida && problema.isEmpty() ? Qt::ItemIsEnabled : Qt::NoItemFlags));
            marca->setCheckState(Qt::Unchecked);
            marca->setToolTip(emitida     ? QStringLiteral("Já emitida")
                    : !problema.isEmpty() ? problema
                                          : QStringLiteral("Marque para emitir"));
            setItem(r, 0, marca);

            auto* unidade = new QTableWidgetItem(l.unidade);
            unidade->setData(PapelId, Nfse::idDaLinha(l));
            unidade->setData(PapelNota, l.idNota);
            unidade->setData(PapelSituacao, l.situacao);
            unidade->setData(PapelChaveAcesso, l.chaveAcesso);
            setItem(r, 1, unidade);
            auto* nome = new QTableWidgetItem(l.nome);
            nome->setToolTip(l.nome);
            setItem(r, 2, nome);
            setItem(r, 3, new QTableWidgetItem(documentoFormatado(l.documento)));

            QStringList itens;
            for (const Nfse::Cobranca& c : l.cobrancas) {
                const QString rotulo = c.codigo == QLatin1String("99")
                    ? c.descricao
                    : Nfse::nomeTipoCobranca(c.codigo);
                itens << rotulo + QLatin1Char(' ') + Texto::dinheiro(c.valor);
            }
            const QString cobrancas = itens.join(QStringLiteral("; "));
            auto* itensCelula = new QTableWidgetItem(cobrancas);
            itensCelula->setToolTip(cobrancas);
            setItem(r, 4, itensCelula);

            auto* valor = new QTableWidgetItem(Texto::dinheiro(l.valor));
            valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r, 5, valor);

            auto* situacao = new QTableWidgetItem;
            situacaoCelula(situacao, l.situacao);
            situacao->setToolTip(l.mensagens);
            if (!problema.isEmpty() && !emitida) {
                situacao->setData(Qt::DisplayRole, QStringLiteral("⚠ Falta dado"));
                situacao->setForeground(corTexto());
                situacao->setToolTip(l.mensagens.isEmpty()
                        ? problema
                        : problema + QStringLiteral("\n\nÚltima tentativa:\n") + l.mensagens);
                ++t.comProblema;
            }
            setItem(r, 6, situacao);

            if (!primeiraDaSituacao.contains(situacao->text()))
                primeiraDaSituacao.insert(situacao->text(), r);

            t.total += l.valor;
            if (emitida) {
                ++t.emitidas;
                t.totalEmitido += l.valorNota;
            }
        }
    }
    setUpdatesEnabled(true);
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
            altura = std::max(altura, sizeHintForIndex(model()->index(0, c)).height() + grade);
        for (int r : std::as_const(primeiraDaSituacao))
            altura = std::max(altura, sizeHintForIndex(model()->index(r, 6)).height() + grade);
        if (linhasCab->defaultSectionSize() != altura)
            linhasCab->setDefaultSectionSize(altura);
        acertarAlturas();
    }
    return t;
}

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
        larguras[k] = std::max(1, m_larguraMedida[k] - margem - folga);
    }
    QHeaderView* linhasCab = verticalHeader();
    const int umaLinha = linhasCab->defaultSectionSize();
    const int entrelinha = std::max(1, fm.lineSpacing());
    MedidaDeLetras medida(fm);
    for (int r = 0; r < rowCount(); ++r) {
        int linhasDeTexto = 1;
        for (int k = 0; k < 2; ++k) {
            if (const QTableWidgetItem* celula = item(r, colunas[k]))
                linhasDeTexto = std::max(
                    linhasDeTexto, medida.linhas(celula->text(), larguras[k], entrelinha));
        }
        const int altura = umaLinha + (linhasDeTexto - 1) * entrelinha;
        if (linhasCab->sectionSize(r) != altura)
            linhasCab->resizeSection(r, altura);
    }
}

qint64 NfseTabelaWidget::notaSelecionada(QString* situacao, QString* chaveAcesso) const
{
    const int r = currentRow();
    const QTableWidgetItem* celula = r >= 0 ? item(r, 1) : nullptr;
    if (!celula)
        return 0;
    if (situacao)
        *situacao = celula->data(PapelSituacao).toString();
    if (chaveAcesso)
        *chaveAcesso = celula->data(PapelChaveAcesso).toString();
    return celula->data(PapelNota).toLongLong();
}

bool NfseTabelaWidget::marcada(int linha) const
{
    const QTableWidgetItem* marca = item(linha, 0);
    return marca && marca->flags().testFlag(Qt::ItemIsEnabled)
        && marca->checkState() == Qt::Checked;
}

QList<qint64> NfseTabelaWidget::marcadas() const
{
    QList<qint64> ids;
    for (int r = 0; r < rowCount(); ++r)
        if (marcada(r))
            ids << item(r, 1)->data(PapelId).toLongLong();
    return ids;
}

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

void NfseTabelaWidget::situacaoCelula(QTableWidgetItem* item, const QString& situacao)
{
    QString texto = QStringLiteral("A emitir");
    QColor cor;
    if (situacao == QLatin1String("emitida")) {
        texto = QStringLiteral("✅ Emitida");
        cor = Temas::tom(Temas::Tom::Verde);
    } else if (situacao == QLatin1String("enviando")) {
        texto = QStringLiteral("⏳ Enviando");
        cor = corTexto();
    } else if (situacao == QLatin1String("pendente") || situacao == QLatin1String("aguardando")) {
        texto = QStringLiteral("⏳ Sem resposta");
        cor = corTexto();
    } else if (situacao == QLatin1String("rejeitada")) {
        texto = QStringLiteral("❌ Recusada");
        cor = Temas::tom(Temas::Tom::Vermelho);
    } else if (situacao == QLatin1String("cancelada")) {
        texto = QStringLiteral("Cancelada");
        cor = Temas::tom(Temas::Tom::Cinza);
    }
    item->setData(Qt::DisplayRole, texto);
    if (cor.isValid()) {
        item->setForeground(cor);
        QColor fundo = cor;
        fundo.setAlpha(40);
        item->setBackground(fundo);
    } else {
        item->setData(Qt::ForegroundRole, QVariant());
        item->setData(Qt::BackgroundRole, QVariant());
    }
}
