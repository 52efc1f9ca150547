// A leitura da lista de imóveis por conjunto (imóveis, donos, locações,
// lotes), a montagem das linhas, a ordem com as chaves do colador e as células.
#include "ImoveisListaModelo.h"

#include "ImoveisExtensoes.h"
#include "OrdemLista.h"

#include <QCollator>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <vector>

namespace {

const QColor cinza(0x88, 0x88, 0x88);
const QColor verde(0x2f, 0x9e, 0x44);
// Set in front of a property inside a group so that it looks nested; the table itself is flat.
const QString recuo = QStringLiteral("      ");

const QStringList kTitulos
    = {QStringLiteral("Imóvel"), QStringLiteral("Tipo"), QStringLiteral("Prédio / condomínio"),
        QStringLiteral("Endereço"), QStringLiteral("Proprietário(s)"), QStringLiteral("Situação")};

// Builds, for instance, "Rua A, 10 - Centro - Campinas/SP". A number without a street is dropped,
// and empty parts bring no separator.
QString enderecoDoGrupo(const Imoveis::GrupoResumido& g)
{
    QString rua = g.endereco.trimmed();
    if (!rua.isEmpty() && !g.nr.trimmed().isEmpty())
        rua += QStringLiteral(", ") + g.nr.trimmed();
    QString cidade = g.cidade.trimmed();
    if (!g.uf.trimmed().isEmpty())
        cidade += QLatin1Char('/') + g.uf.trimmed();
    QStringList partes;
    for (const QString& p : {rua, g.bairro.trimmed(), cidade})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral(" - "));
}

// Uma linha pronta para ordenar: as chaves do colador calculadas uma vez.
struct Chaveada
{
    qsizetype posicao;
    int ordem; // a posição do lote no loteamento, ou -1
    bool vazia;
    QCollatorSortKey chave;
    QCollatorSortKey ident;
};

bool vemAntes(const Chaveada& a, const Chaveada& b, int coluna, bool decrescente)
{
    // Lots follow their place in the subdivision, not their name. Both directions compare
    // strictly, so two equal places come out as neither before the other, as std::stable_sort
    // requires.
    if (coluna == 0 && a.ordem >= 0 && b.ordem >= 0)
        return decrescente ? a.ordem > b.ordem : a.ordem < b.ordem;
    return OrdemLista::vemAntes(a.vazia, b.vazia, decrescente, [&] {
        // Equal cells, such as two properties of the same type, are settled by the name.
        const int c = a.chave.compare(b.chave);
        return c != 0 ? c : a.ident.compare(b.ident);
    });
}

} // namespace

// Reads everything into local lists and hands them to the members at the end, after the last step
// that can fail. The rows in m_linhas still hold positions in the old lists, so montar has to
// follow, whether this returned true or false, before the view asks for cells.
bool ImoveisListaModelo::ler(QString* erro)
{
    // Tudo, ativo ou não: a caixa dos inativos só filtra na montagem. Uma
    // consulta que falha deixa a lista vazia (nunca curta) e diz por quê.
    m_lido = false;
    m_imoveis.clear();
    m_indice.clear();
    m_donos.clear();
    m_alugados.clear();
    m_posicaoDoLote.clear();
    m_situacaoDoLote.clear();
    m_grupos.clear();
    m_avulsos.clear();
    bool ok = false;
    // Each later query runs only if the one before it worked, so erro keeps the message of the
    // first failure.
    QList<Imoveis::ItemDaLista> imoveis = Imoveis::itensDaLista(&ok, erro);
    QHash<qint64, QString> donos, alugados;
    QList<QPair<qint64, bool>> avulsos;
    QList<Imoveis::GrupoResumido> grupos;
    if (ok)
        donos = Imoveis::nomesDosProprietarios(&ok, erro);
    if (ok)
        alugados = Imoveis::locacoes(&ok, erro);
    if (ok)
        avulsos = Imoveis::avulsos(&ok, erro);
    if (ok)
        grupos = Imoveis::grupos(false, 0, &ok, erro);
    if (!ok)
        return false;

    const ImoveisExtensoes::Lotes lotes = ImoveisExtensoes::lotes();
    QList<Grupo> lidos;
    QHash<qint64, int> posicaoDoLote;
    QHash<qint64, QString> situacaoDoLote;
    for (const Imoveis::GrupoResumido& r : std::as_const(grupos)) {
        Grupo g;
        g.id = r.id;
        g.tipo = r.tipo;
        g.nome = r.nome;
        g.endereco = enderecoDoGrupo(r);
        g.ativo = r.ativo;
        g.loteamento = g.tipo == QLatin1String("loteamento");
        // montar takes the children of a subdivision from g.lotes alone, so without registered
        // lots the subdivision shows none and counts zero.
        if (g.loteamento && lotes.registrados()) {
            bool leuLotes = false;
            const QList<QPair<qint64, QString>> doGrupo = lotes.doGrupo(g.id, &leuLotes);
            if (!leuLotes) {
                if (erro)
                    *erro = QStringLiteral("Não foi possível ler os lotes do loteamento %1.")
                                .arg(g.nome);
                return false;
            }
            // The index i becomes the lot's place for sorting, the code feeds its situation and
            // colour, and the count goes into the subdivision's row.
            for (int i = 0; i < doGrupo.size(); ++i) {
                const QString& codigo = doGrupo[i].second;
                g.lotes.append(doGrupo[i].first);
                posicaoDoLote.insert(doGrupo[i].first, i);
                situacaoDoLote.insert(doGrupo[i].first, codigo);
                if (codigo == QLatin1String("disponivel"))
                    ++g.disponiveis;
            }
        }
        lidos.append(g);
    }

    m_imoveis = std::move(imoveis);
    // m_indice and the rows built by montar point into m_imoveis by position, so reordering that
    // list alone would make them name other properties.
    m_indice.reserve(m_imoveis.size());
    for (int i = 0; i < m_imoveis.size(); ++i)
        m_indice.insert(m_imoveis.at(i).id, i);
    m_donos = std::move(donos);
    m_alugados = std::move(alugados);
    m_avulsos = std::move(avulsos);
    m_grupos = std::move(lidos);
    m_posicaoDoLote = std::move(posicaoDoLote);
    m_situacaoDoLote = std::move(situacaoDoLote);
    m_lido = true;
    return true;
}

bool ImoveisListaModelo::casaNaBusca(int imovel, const QString& busca) const
{
    // One field that contains the text is enough. Case is ignored but accents are not: "joao" does
    // not find "João".
    const Imoveis::ItemDaLista& r = m_imoveis.at(imovel);
    const QString donos = m_donos.value(r.id);
    for (const QString* t : {&r.nome, &r.enderecoCompleto, &r.matricula, &donos})
        if (t->contains(busca, Qt::CaseInsensitive))
            return true;
    return false;
}

// Builds the visible rows from the lists that ler filled. A Linha holds two positions, in m_grupos
// and in m_imoveis: imovel -1 marks the row of the group itself, grupo -1 a property outside any
// group. The model reset makes views drop their selection and persistent indexes.
void ImoveisListaModelo::montar(const Filtro& filtro)
{
    beginResetModel();
    m_linhas.clear();
    m_gruposMontados.clear();
    m_contaImoveis = 0;
    const QString& busca = filtro.busca;
    const bool inativos = filtro.inativos;

    // Os imóveis de cada grupo, na ordem da identificação como está.
    QHash<qint64, QList<qint64>> idsPorGrupo;
    {
        QList<int> doGrupo;
        for (int i = 0; i < m_imoveis.size(); ++i)
            if (m_imoveis.at(i).idGrupo != 0 && (inativos || m_imoveis.at(i).ativo))
                doGrupo.append(i);
        // A property without identification sorts as empty text and comes first. This is a plain
        // comparison of characters; ordenarTudo reorders with the collator later, and where keys
        // tie this order remains.
        const auto ident = [this](int i) {
            const Imoveis::ItemDaLista& r = m_imoveis.at(i);
            return r.semIdentificacao ? QString() : r.nome;
        };
        std::stable_sort(
            doGrupo.begin(), doGrupo.end(), [&ident](int a, int b) { return ident(a) < ident(b); });
        for (int i : std::as_const(doGrupo))
            idsPorGrupo[m_imoveis.at(i).idGrupo].append(m_imoveis.at(i).id);
    }

    // Gives the position in m_imoveis, or -1 when the id was not read or the search leaves it out.
    // When the group itself matched, its properties skip the search test.
    const auto imovelDe = [&](qint64 id, int grupo, bool grupoCasou) {
        const auto i = m_indice.constFind(id);
        if (i == m_indice.cend())
            return -1;
        if (!grupoCasou && !busca.isEmpty()
            && !(casaNaBusca(i.value(), busca)
                || (grupo >= 0 && m_grupos.at(grupo).nome.contains(busca, Qt::CaseInsensitive))))
            return -1;
        return i.value();
    };

    for (int gi = 0; gi < m_grupos.size(); ++gi) {
        Grupo& g = m_grupos[gi];
        if (!inativos && !g.ativo)
            continue;
        // Lots come as ler stored them, inactive ones included; for other groups idsPorGrupo has
        // already applied the inativos filter.
        const QList<qint64> ids = g.loteamento ? g.lotes : idsPorGrupo.value(g.id);
        m_gruposMontados.append({g.id, g.loteamento});
        // Counted before the search, so the total in the group's row stays the same while it is
        // closed or filtered.
        g.unidades = static_cast<int>(ids.size());
        // A search opens each group it shows, since a match inside a closed one would stay hidden.
        // Without a search the callback decides, and with no callback the group is closed.
        g.aberto = busca.isEmpty() ? (filtro.aberto && filtro.aberto(g.id, g.loteamento)) : true;
        const bool casou = busca.isEmpty() || g.nome.contains(busca, Qt::CaseInsensitive)
            || g.endereco.contains(busca, Qt::CaseInsensitive);
        QList<Linha> filhos;
        if (!casou || g.aberto)
            for (qint64 id : ids)
                if (const int i = imovelDe(id, gi, casou); i >= 0)
                    filhos.append({gi, i});
        // Searching for "sol", a group named "Sol Nascente" comes with all its properties; one
        // that does not match comes only if some of its properties do, and with just those.
        if (casou || !filhos.isEmpty()) {
            m_linhas.append({gi, -1});
            m_linhas += filhos;
        }
    }
    for (const auto& [id, ativo] : std::as_const(m_avulsos))
        if (inativos || ativo)
            if (const int i = imovelDe(id, -1, false); i >= 0)
                m_linhas.append({-1, i});

    m_contaGrupos = 0;
    // Counts rows, so the properties of a closed group are not in m_contaImoveis.
    for (const Linha& l : std::as_const(m_linhas))
        (l.imovel < 0 ? m_contaGrupos : m_contaImoveis) += 1;
    ordenarTudo();
    m_linhas.squeeze();
    endResetModel();
}

void ImoveisListaModelo::sort(int coluna, Qt::SortOrder ordem)
{
    // A column outside the table, such as the -1 that Qt uses for no sorting, leaves the order as
    // it is.
    if (coluna < 0 || coluna >= colunas)
        return;
    m_coluna = coluna;
    m_decrescente = ordem == Qt::DescendingOrder;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    // Views keep selections by row, and rows are about to move, so each persistent index is
    // remembered by id. The flag goes along because a group and a property come from different
    // tables and may share a number.
    QList<std::pair<bool, qint64>> chaves;
    for (const QModelIndex& i : antes)
        chaves.append({i.siblingAtColumn(0).data(PapelGrupo).toBool(),
            i.siblingAtColumn(0).data(PapelId).toLongLong()});
    ordenarTudo();
    QModelIndexList depois;
    for (qsizetype k = 0; k < antes.size(); ++k)
        depois << index(linhaDe(chaves.at(k).first, chaves.at(k).second), antes.at(k).column());
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Os grupos pela linha do grupo; dentro de cada um, os seus imóveis; os
// avulsos no fim, entre si.
void ImoveisListaModelo::ordenarTudo()
{
    QList<Linha> grupos, soltos;
    QHash<int, QList<Linha>> filhos;
    for (const Linha& l : std::as_const(m_linhas)) {
        if (l.imovel < 0)
            grupos.append(l);
        else if (l.grupo < 0)
            soltos.append(l);
        else
            filhos[l.grupo].append(l);
    }
    ordenar(grupos);
    ordenar(soltos);
    QList<Linha> linhas;
    linhas.reserve(m_linhas.size());
    for (const Linha& g : std::as_const(grupos)) {
        linhas.append(g);
        // A closed group has no entry in filhos; operator[] creates an empty list, and the group's
        // row stands alone.
        QList<Linha>& deste = filhos[g.grupo];
        ordenar(deste);
        linhas += deste;
    }
    linhas += soltos;
    m_linhas = std::move(linhas);
}

void ImoveisListaModelo::ordenar(QList<Linha>& linhas) const
{
    const QCollator& colador = OrdemLista::colador();
    std::vector<Chaveada> chaves;
    chaves.reserve(linhas.size());
    for (qsizetype p = 0; p < linhas.size(); ++p) {
        const Linha& l = linhas.at(p);
        // Na coluna 0, o nome sem a setinha e sem o recuo.
        const QString& ident
            = l.imovel < 0 ? m_grupos.at(l.grupo).nome : m_imoveis.at(l.imovel).nome;
        const QString chave = (m_coluna == 0 ? ident : texto(l, m_coluna)).trimmed();
        const int ordem = l.imovel < 0 ? -1 : m_posicaoDoLote.value(m_imoveis.at(l.imovel).id, -1);
        chaves.push_back(
            {p, ordem, chave.isEmpty(), colador.sortKey(chave), colador.sortKey(ident)});
    }
    std::stable_sort(chaves.begin(), chaves.end(), [this](const Chaveada& a, const Chaveada& b) {
        return vemAntes(a, b, m_coluna, m_decrescente);
    });
    QList<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    for (const Chaveada& c : chaves)
        ordenadas.append(linhas.at(c.posicao));
    linhas = std::move(ordenadas);
}

int ImoveisListaModelo::linhaDe(bool ehGrupo, qint64 id) const
{
    for (int r = 0; r < m_linhas.size(); ++r) {
        const Linha& l = m_linhas.at(r);
        if (ehGrupo ? l.imovel < 0 && m_grupos.at(l.grupo).id == id
                    : l.imovel >= 0 && m_imoveis.at(l.imovel).id == id)
            return r;
    }
    // The row is not showing: a closed group or a filter hid it, or the id is unknown.
    return -1;
}

int ImoveisListaModelo::rowCount(const QModelIndex& pai) const
{
    // In a flat table a cell has no children; answering with rows here would make Qt see a tree.
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ImoveisListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : colunas;
}

QString ImoveisListaModelo::situacao(const Linha& l) const
{
    if (l.imovel < 0) {
        const Grupo& g = m_grupos.at(l.grupo);
        const int n = g.unidades;
        // Being inactive hides the rest: a subdivision with 12 lots, 1 of them available, reads
        // "12 lotes · 1 disponível" only while it is active.
        if (!g.ativo)
            return QStringLiteral("inativo");
        if (g.loteamento)
            return QStringLiteral("%1 %2 · %3 %4")
                .arg(n)
                .arg(n == 1 ? QStringLiteral("lote") : QStringLiteral("lotes"))
                .arg(g.disponiveis)
                .arg(g.disponiveis == 1 ? QStringLiteral("disponível")
                                        : QStringLiteral("disponíveis"));
        return QStringLiteral("%1 %2").arg(n).arg(
            n == 1 ? QStringLiteral("unidade") : QStringLiteral("unidades"));
    }
    const Imoveis::ItemDaLista& r = m_imoveis.at(l.imovel);
    if (!r.ativo)
        return QStringLiteral("inativo");
    // A lot's own situation comes before m_alugados, so a rented lot shows the label of its code.
    const auto lote = m_situacaoDoLote.constFind(r.id);
    if (lote != m_situacaoDoLote.cend())
        return ImoveisExtensoes::lotes().descrever(lote.value()).rotulo;
    return m_alugados.value(r.id, Imoveis::disponivel);
}

// Both the cell and, outside column 0, its sort key come from here, so changing a text changes the
// order of that column too. Columns that say nothing about a group, such as the owners, come back
// empty.
QString ImoveisListaModelo::texto(const Linha& l, int coluna) const
{
    if (l.imovel < 0) {
        const Grupo& g = m_grupos.at(l.grupo);
        switch (coluna) {
        case 0:
            return (g.aberto ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + g.nome;
        case 1:
            return Imoveis::nomeDoTipoDeGrupo(g.tipo);
        case 3:
            return g.endereco;
        case 5:
            return situacao(l);
        default:
            return {};
        }
    }
    const Imoveis::ItemDaLista& r = m_imoveis.at(l.imovel);
    switch (coluna) {
    case 0:
        return l.grupo >= 0 ? recuo + r.nome : r.nome;
    case 1:
        return Imoveis::nomeDoTipo(r.tipo);
    case 2:
        return l.grupo >= 0 ? m_grupos.at(l.grupo).nome : QString();
    case 3:
        return r.enderecoCompleto;
    case 4:
        return m_donos.value(r.id);
    case 5:
        return situacao(l);
    default:
        return {};
    }
}

QVariant ImoveisListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const Linha& l = m_linhas.at(indice.row());
    const int c = indice.column();
    const bool grupo = l.imovel < 0;
    switch (papel) {
    case Qt::DisplayRole:
        return texto(l, c);
    case Qt::FontRole: {
        if (!grupo || c > 1)
            return {};
        QFont negrito;
        negrito.setWeight(QFont::Bold);
        return negrito;
    }
    case Qt::ToolTipRole: {
        if (!grupo || c != 0)
            return {};
        const Grupo& g = m_grupos.at(l.grupo);
        QString dica = g.aberto
            ? QStringLiteral("Clique na setinha para fechar (esconder os imóveis)")
            : QStringLiteral("Clique na setinha para abrir (mostrar os imóveis)");
        if (g.loteamento)
            dica += QStringLiteral(
                "\nNa ficha do loteamento: \"Planta e lotes...\" e \"Importar lotes...\"");
        return dica;
    }
    case Qt::ForegroundRole: {
        // Same sequence of tests as situacao, so the colour agrees with the text. An empty
        // QVariant leaves the view's own colour.
        if (c != 5)
            return {};
        if (grupo)
            return m_grupos.at(l.grupo).ativo ? QVariant() : QVariant(cinza);
        const Imoveis::ItemDaLista& r = m_imoveis.at(l.imovel);
        if (!r.ativo)
            return cinza;
        const auto lote = m_situacaoDoLote.constFind(r.id);
        if (lote != m_situacaoDoLote.cend()) {
            const QColor cor = ImoveisExtensoes::lotes().descrever(lote.value()).cor;
            return cor.isValid() ? QVariant(cor) : QVariant();
        }
        return m_alugados.contains(r.id) ? QVariant() : QVariant(verde);
    }
    default:
        break;
    }
    // The roles below answer in column 0 alone, so callers go through siblingAtColumn(0), as sort
    // does.
    if (c != 0)
        return {};
    switch (papel) {
    case PapelGrupo:
        return grupo;
    case PapelId:
        return grupo ? m_grupos.at(l.grupo).id : m_imoveis.at(l.imovel).id;
    case PapelIdGrupo:
        return l.grupo >= 0 ? m_grupos.at(l.grupo).id : qint64(0);
    case PapelAtivo:
        return grupo ? m_grupos.at(l.grupo).ativo : m_imoveis.at(l.imovel).ativo;
    // In a group's row this tells whether it is a subdivision, in a property's whether a lot
    // situation was read for it.
    case PapelLote:
        return grupo ? m_grupos.at(l.grupo).loteamento
                     : m_situacaoDoLote.contains(m_imoveis.at(l.imovel).id);
    default:
        return {};
    }
}

QVariant ImoveisListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0
        && secao < kTitulos.size())
        return kTitulos.at(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}
