#include "Colunas.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Colunas {

int larguraDeCaracteres(const QFontMetrics& medidas, int caracteres)
{
    return caracteres * medidas.averageCharWidth();
}

void limitarAoMedir(QTableView* tabela, int caracteres)
{
    if (tabela)
        tabela->setProperty("colunasLimiteCaracteres", caracteres);
}

namespace {

const char* const kProntas = "colunasProntas";
const char* const kAgendadas = "colunasAgendadas";

const char* const kLimite = "colunasLimiteCaracteres";
const char* const kAperto = "colunasAperto";

// Com limite pedido, a coluna medida pelo conteúdo não passa dele (nem fica
// menor que o título): o texto longo termina em "…" e vai inteiro na dica.
void limitarMedida(QTableView* tabela, int coluna)
{
    const int caracteres = tabela->property(kLimite).toInt();
    if (caracteres <= 0)
        return;
    const int limite = std::max(tabela->horizontalHeader()->sectionSizeHint(coluna),
        larguraDeCaracteres(tabela->fontMetrics(), caracteres));
    if (tabela->columnWidth(coluna) > limite)
        tabela->setColumnWidth(coluna, limite);
}

} // namespace

QString chave(QTableView* tabela)
{
    const QAbstractItemModel* m = tabela->model();
    QStringList titulos;
    for (int c = 0; c < m->columnCount(); ++c)
        titulos << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QByteArray md5
        = QCryptographicHash::hash(titulos.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Md5)
              .toHex();
    return QStringLiteral("colunas/") + QString::fromLatin1(md5.left(16));
}

namespace {

// Grava as larguras da tabela sob a chave pouco depois de cada mudança (abaixo).
void gravarAoMudar(QTableView* tabela, const QString& chave);

// As colunas que resizeColumnsToContents mede, na ordem da tela: as visíveis.
QList<int> colunasMedidas(const QHeaderView* cab)
{
    QList<int> medidas;
    for (int v = 0; v < cab->count(); ++v) {
        const int c = cab->logicalIndex(v);
        if (!cab->isSectionHidden(c))
            medidas << c;
    }
    return medidas;
}

} // namespace

bool restaurar(
    QTableView* tabela, const QList<int>& colunas, const std::function<bool()>& entreColunas)
{
    if (!tabela || !tabela->model())
        return true;
    if (tabela->property(kProntas).toBool())
        return true;

    QAbstractItemModel* m = tabela->model();
    QHeaderView* cab = tabela->horizontalHeader();
    const QString k = chave(tabela);
    const QVariantList guardadas = QSettings().value(k).toList();

    if (guardadas.size() == m->columnCount()) {
        for (int c = 0; c < m->columnCount(); ++c) {
            if (cab->sectionResizeMode(c) != QHeaderView::Interactive)
                continue;
            bool ok = false;
            const int w = guardadas.at(c).toInt(&ok);
            if (ok && w > 0)
                tabela->setColumnWidth(c, w);
        }
    } else {
        if (colunas.isEmpty() && !entreColunas) {
            tabela->resizeColumnsToContents();
            for (int c = 0; c < m->columnCount(); ++c)
                limitarMedida(tabela, c);
        } else {
            const QList<int> medir = colunas.isEmpty() ? colunasMedidas(cab) : colunas;
            bool primeira = true;
            for (int c : medir) {
                if (c < 0 || c >= m->columnCount())
                    continue;
                if (!primeira && entreColunas && !entreColunas())
                    return false;
                primeira = false;
                tabela->resizeColumnToContents(c);
                limitarMedida(tabela, c);
            }
            // As escondidas também, como acima.
            if (colunas.isEmpty())
                for (int c = 0; c < m->columnCount(); ++c)
                    if (!medir.contains(c))
                        limitarMedida(tabela, c);
        }
        // Sem linhas, só os títulos foram medidos: a próxima carga mede de novo.
        if (m->rowCount() == 0)
            return true;
    }

    tabela->setProperty(kProntas, true);
    gravarAoMudar(tabela, k);
    return true;
}

void ajustarPelosMaisCompridos(QTableView* tabela, int coluna, int amostras)
{
    const QAbstractItemModel* m = tabela ? tabela->model() : nullptr;
    if (!m || coluna < 0 || coluna >= m->columnCount())
        return;
    // (caracteres, linha): os mais compridos primeiro.
    QList<QPair<qsizetype, int>> tamanhos;
    tamanhos.reserve(m->rowCount());
    for (int r = 0; r < m->rowCount(); ++r)
        tamanhos.append({m->index(r, coluna).data().toString().size(), r});
    const auto fim = tamanhos.begin() + std::min<qsizetype>(tamanhos.size(), amostras);
    std::partial_sort(tamanhos.begin(), fim, tamanhos.end(), std::greater<>());
    int largura = tabela->horizontalHeader()->isHidden()
        ? 0
        : tabela->horizontalHeader()->sectionSizeHint(coluna);
    // Textos repetidos (situações, rótulos) são medidos uma vez.
    QSet<QString> medidos;
    for (auto it = tamanhos.begin(); it != fim; ++it) {
        const QModelIndex i = m->index(it->second, coluna);
        const QString texto = i.data().toString();
        if (medidos.contains(texto))
            continue;
        medidos.insert(texto);
        largura
            = std::max(largura, tabela->sizeHintForIndex(i).width() + (tabela->showGrid() ? 1 : 0));
    }
    tabela->setColumnWidth(coluna, largura);
}

namespace {

// Em `f`, o texto com cada algarismo trocado por "0" (sem alocar quando `f`
// já tem o espaço e não é dividida).
void formaEm(const QString& texto, QString& f)
{
    f.resize(texto.size());
    QChar* d = f.data();
    const QChar* o = texto.constData();
    for (qsizetype i = 0; i < texto.size(); ++i)
        d[i] = o[i].unicode() >= '1' && o[i].unicode() <= '9' ? QLatin1Char('0') : o[i];
}

// Se nesta fonte trocar um algarismo por outro nunca muda a largura de um
// texto feito destes caracteres: todos os algarismos da mesma largura e cada
// par com algarismo (o ajuste entre as letras vem aos pares) da largura do
// mesmo par com "0". Então textos da mesma forma medem o mesmo.
bool algarismosIntercambiaveis(const QFont& fonte, const QSet<QChar>& caracteres);

// A mesma resposta, guardada pela fonte e pelos caracteres: medir os pares
// custa milissegundos e cada recarga das telas pergunta de novo.
bool algarismosIntercambiaveisGuardado(const QFont& fonte, const QSet<QChar>& caracteres)
{
    thread_local QHash<QString, bool> respostas;
    QList<QChar> lista(caracteres.cbegin(), caracteres.cend());
    std::sort(lista.begin(), lista.end());
    const QString chave = fonte.key() + QChar(0) + QString(lista.constData(), lista.size());
    auto it = respostas.constFind(chave);
    if (it == respostas.cend()) {
        if (respostas.size() > 1000)
            respostas.clear();
        it = respostas.insert(chave, algarismosIntercambiaveis(fonte, caracteres));
    }
    return *it;
}

bool algarismosIntercambiaveis(const QFont& fonte, const QSet<QChar>& caracteres)
{
    const QFontMetricsF m(fonte);
    auto par = [&m](QChar a, QChar b) {
        const QChar dois[] = {a, b};
        return m.horizontalAdvance(QString(dois, 2));
    };
    const QChar zero = QLatin1Char('0');
    const qreal larguraZero = m.horizontalAdvance(zero);
    const qreal parZero = par(zero, zero);
    for (char d = '0'; d <= '9'; ++d) {
        const QChar c = QLatin1Char(d);
        if (m.horizontalAdvance(c) != larguraZero)
            return false;
        for (char e = '0'; e <= '9'; ++e)
            if (par(c, QLatin1Char(e)) != parZero)
                return false;
        for (const QChar x : caracteres) {
            // Metade de um caractere fora do plano básico não se mede sozinha.
            if (x.isSurrogate())
                return false;
            if (par(c, x) != par(zero, x) || par(x, c) != par(x, zero))
                return false;
        }
    }
    return true;
}

} // namespace

void caberInteiras(QTableView* tabela, const QList<int>& colunas)
{
    const QAbstractItemModel* m = tabela ? tabela->model() : nullptr;
    if (!m)
        return;
    const QFontMetrics medidas = tabela->fontMetrics();
    const int folga = 16 + (tabela->showGrid() ? 1 : 0);
    for (int c : colunas) {
        if (c < 0 || c >= m->columnCount())
            continue;
        int largura = tabela->columnWidth(c);
        // As colunas de dinheiro têm milhares de textos e poucas formas
        // ("R$ 0.000,00"): mede-se um texto de cada forma quando a fonte
        // garante a mesma largura para a forma toda; senão, cada texto.
        const QVariant doModelo = m->headerData(c, Qt::Horizontal, papelTextosDistintos);
        const bool distintosDoModelo = doModelo.typeId() == QMetaType::QStringList;
        const QStringList distintos = doModelo.toStringList();
        const int total = distintosDoModelo ? int(distintos.size()) : m->rowCount();
        auto textoDe = [&](int r) {
            return distintosDoModelo ? distintos.at(r) : m->index(r, c).data().toString();
        };
        QHash<QString, QString> porForma;
        QSet<QChar> caracteres;
        QString f; // a forma do texto da vez, no mesmo espaço a cada linha
        for (int r = 0; r < total; ++r) {
            const QString texto = textoDe(r);
            if (texto.isEmpty())
                continue;
            formaEm(texto, f);
            if (porForma.contains(f))
                continue;
            for (const QChar x : std::as_const(f))
                if (x != QLatin1Char('0'))
                    caracteres.insert(x);
            porForma.insert(f, texto);
        }
        QStringList medir;
        if (algarismosIntercambiaveisGuardado(tabela->font(), caracteres)) {
            medir = porForma.values();
        } else {
            QSet<QString> vistos;
            for (int r = 0; r < total; ++r) {
                const QString texto = textoDe(r);
                if (!texto.isEmpty() && !vistos.contains(texto)) {
                    vistos.insert(texto);
                    medir << texto;
                }
            }
        }
        // A medida do próprio texto, com a folga da célula, mesmo que a
        // tabela quebre linhas (a dica de tamanho seria a da largura atual).
        for (const QString& texto : std::as_const(medir))
            largura = std::max(largura, medidas.horizontalAdvance(texto) + folga);
        if (largura > tabela->columnWidth(c))
            tabela->setColumnWidth(c, largura);
    }
}

namespace {

void encolherAteCaber(QTableView* tabela, const QList<int>& encolhiveis)
{
    QHeaderView* h = tabela->horizontalHeader();
    const QAbstractItemModel* m = tabela->model();
    if (!m)
        return;
    const int sobra = h->length() - tabela->viewport()->width();
    if (sobra <= 0)
        return;
    const QFontMetrics medidas = tabela->fontMetrics();
    QHash<int, int> minimo;
    int folga = 0;
    for (int c : encolhiveis) {
        if (c < 0 || c >= m->columnCount() || h->isSectionHidden(c))
            continue;
        const int titulo
            = medidas.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 24;
        const int menor
            = std::max({h->minimumSectionSize(), titulo, larguraDeCaracteres(medidas, 12)});
        minimo.insert(c, menor);
        folga += std::max(0, h->sectionSize(c) - menor);
    }
    if (folga <= 0)
        return;
    // Cada uma cede na proporção do que tem acima do seu mínimo.
    int falta = sobra;
    for (auto it = minimo.cbegin(); it != minimo.cend() && falta > 0; ++it) {
        const int acima = std::max(0, h->sectionSize(it.key()) - it.value());
        const int corte
            = std::min({acima, falta, int((qint64(sobra) * acima + folga - 1) / folga)});
        if (corte > 0) {
            h->resizeSection(it.key(), h->sectionSize(it.key()) - corte);
            falta -= corte;
        }
    }
}

// Refaz o aperto quando a tabela muda de tamanho (a janela abriu, maximizou).
// O que ele tirou de cada coluna volta quando sobra lugar: numa tabela que
// cresceu, os nomes aparecem inteiros, e não a última coluna esticada.
class Aperto : public QObject
{
public:
    Aperto(QTableView* tabela, QList<int> encolhiveis)
        : QObject(tabela)
        , m_tabela(tabela)
        , m_encolhiveis(std::move(encolhiveis))
    {
        tabela->viewport()->installEventFilter(this);
        // A pessoa que arrasta uma coluna escolhe a largura dela.
        connect(tabela->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int coluna, int, int) {
                if (!m_apertando)
                    m_natural.remove(coluna);
            });
    }

    void apertar()
    {
        QHeaderView* h = m_tabela->horizontalHeader();
        m_apertando = true;
        for (auto it = m_natural.cbegin(); it != m_natural.cend(); ++it)
            if (h->sectionSize(it.key()) < it.value())
                h->resizeSection(it.key(), it.value());
        QHash<int, int> antes;
        for (int c : std::as_const(m_encolhiveis))
            antes.insert(c, h->sectionSize(c));
        encolherAteCaber(m_tabela, m_encolhiveis);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            if (h->sectionSize(it.key()) < it.value())
                m_natural.insert(it.key(), std::max(m_natural.value(it.key()), it.value()));
            else
                m_natural.remove(it.key());
        }
        m_apertando = false;
    }

    // A largura a lembrar: a de antes do aperto, não a apertada.
    int larguraParaGuardar(int coluna) const
    {
        return m_natural.value(coluna, m_tabela->columnWidth(coluna));
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Resize && objeto == m_tabela->viewport())
            QTimer::singleShot(0, this, [this] { apertar(); });
        return false;
    }

private:
    QTableView* m_tabela;
    QList<int> m_encolhiveis;
    QHash<int, int> m_natural; // coluna estreitada aqui -> a largura que tinha
    bool m_apertando = false;
};

Aperto* apertoDa(QTableView* tabela)
{
    return static_cast<Aperto*>(tabela->property(kAperto).value<QObject*>());
}

} // namespace

void caberNaLargura(QTableView* tabela, const QList<int>& encolhiveis)
{
    if (!tabela)
        return;
    // Um aperto por tabela, guardado nela.
    Aperto* aperto = apertoDa(tabela);
    if (!aperto) {
        aperto = new Aperto(tabela, encolhiveis);
        tabela->setProperty(kAperto, QVariant::fromValue<QObject*>(aperto));
    }
    aperto->apertar();
}

namespace {

QVariantList largurasParaGuardar(QTableView* tabela)
{
    QVariantList larguras;
    const Aperto* aperto = apertoDa(tabela);
    for (int c = 0; c < tabela->model()->columnCount(); ++c)
        larguras << (aperto ? aperto->larguraParaGuardar(c) : tabela->columnWidth(c));
    return larguras;
}

// Cada gravação das configurações espera o disco (dezenas de ms, às vezes
// centenas, num disco ocupado), e uma coluna arrastada ou a tela se ajustando
// mudam de largura muitas vezes seguidas: grava-se uma vez, um pouco depois da
// última, numa thread só delas (na ordem em que saíram); ao fechar a tabela
// com uma pendente, ali mesmo, depois das que já saíram.
QThreadPool* filaDeGravacao()
{
    static QThreadPool* fila = [] {
        auto* f = new QThreadPool;
        f->setMaxThreadCount(1);
        return f;
    }();
    return fila;
}

class Gravacao : public QObject
{
public:
    Gravacao(QTableView* tabela, QString chave)
        : QObject(tabela)
        , m_tabela(tabela)
        , m_chave(std::move(chave))
    {
        m_espera.setSingleShot(true);
        m_espera.setInterval(400);
        connect(&m_espera, &QTimer::timeout, this, [this] {
            // O arquivo de agora, mesmo que a pasta das configurações mude antes.
            const QSettings aqui;
            filaDeGravacao()->start([arquivo = aqui.fileName(), formato = aqui.format(),
                                        chave = m_chave, larguras = m_larguras] {
                QSettings(arquivo, formato).setValue(chave, larguras);
            });
        });
        connect(tabela->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            if (!m_tabela->model())
                return;
            m_larguras = largurasParaGuardar(m_tabela);
            m_espera.start();
        });
    }
    ~Gravacao() override
    {
        if (!m_espera.isActive())
            return;
        filaDeGravacao()->waitForDone();
        QSettings().setValue(m_chave, m_larguras);
    }

private:
    QTableView* m_tabela;
    QString m_chave;
    QVariantList m_larguras; // as da última mudança
    QTimer m_espera;
};

void gravarAoMudar(QTableView* tabela, const QString& chave)
{
    new Gravacao(tabela, chave);
}

} // namespace

void salvarLarguras(QTableView* tabela, const QString& chaveLarguras)
{
    if (!tabela || !tabela->model())
        return;
    QSettings().setValue(chaveLarguras, largurasParaGuardar(tabela));
}

void ajustarAoCarregar(QTableView* tabela, QList<int> colunas)
{
    if (!tabela || !tabela->model())
        return;
    QHeaderView* cab = tabela->horizontalHeader();
    const int total = tabela->model()->columnCount();
    if (colunas.isEmpty()) {
        for (int c = 0; c < total; ++c) {
            if (cab->sectionResizeMode(c) == QHeaderView::ResizeToContents)
                colunas << c;
        }
    }
    colunas.removeIf([total](int c) { return c < 0 || c >= total; });
    if (colunas.isEmpty())
        return;
    for (int c : colunas)
        cab->setSectionResizeMode(c, QHeaderView::Interactive);

    QAbstractItemModel* m = tabela->model();
    auto agenda = [tabela, colunas] { agendar(tabela, colunas); };
    QObject::connect(m, &QAbstractItemModel::rowsInserted, tabela, agenda);
    QObject::connect(m, &QAbstractItemModel::modelReset, tabela, agenda);
    QObject::connect(m, &QAbstractItemModel::dataChanged, tabela, agenda);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, tabela, agenda);
    agendar(tabela, colunas);
}

void agendar(QTableView* tabela, QList<int> colunas)
{
    if (!tabela)
        return;
    if (tabela->property(kAgendadas).toBool() || tabela->property(kProntas).toBool())
        return;
    tabela->setProperty(kAgendadas, true);
    QTimer::singleShot(0, tabela, [tabela, colunas] {
        tabela->setProperty(kAgendadas, false);
        restaurar(tabela, colunas);
    });
}

} // namespace Colunas
