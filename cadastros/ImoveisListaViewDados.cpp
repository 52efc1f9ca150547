// A leitura da lista de imóveis: consultas por conjunto (imóveis, donos,
// locações, lotes), a ordenação com chaves do collator e o preenchimento.
#include "ImoveisListaView.h"

#include "Caixas.h"
#include "Colunas.h"
#include "ImoveisExtensoes.h"
#include "OrdemLista.h"

#include <QCheckBox>
#include <QCollator>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>

namespace {

// Gray marks inactive rows and green a free property. Lots bring their own colour, and an invalid
// colour leaves the cell with the default one.
const QColor cinza(0x88, 0x88, 0x88);
const QColor verde(0x2f, 0x9e, 0x44);

// Text is trimmed so that a cell with only spaces counts as empty when sorting. Column 0, and any
// number outside 1 to 5, sorts by the identification.
QString chaveDaColuna(const ImoveisListaView::Linha& l, int coluna)
{
    switch (coluna) {
    case 1:
        return l.tipo;
    case 2:
        return l.grupo.trimmed();
    case 3:
        return l.endereco.trimmed();
    case 4:
        return l.proprietarios.trimmed();
    case 5:
        return l.situacao;
    default:
        return l.identificacao.trimmed();
    }
}

// Uma linha pronta para ordenar: as chaves do collator calculadas uma vez.
struct Chaveada
{
    // Keeps a pointer to the row and not a copy, so the list it came from must stay alive and
    // unchanged while the keys are in use.
    Chaveada(const ImoveisListaView::Linha& l, int coluna)
        : linha(&l)
        , vazia(chaveDaColuna(l, coluna).isEmpty())
        , chave(OrdemLista::colador().sortKey(chaveDaColuna(l, coluna)))
        , ident(OrdemLista::colador().sortKey(l.identificacao))
    {
    }
    const ImoveisListaView::Linha* linha;
    bool vazia;
    QCollatorSortKey chave;
    QCollatorSortKey ident;
};

// In column 0 two lots go by their position in the loteamento, not by name: position 2 comes
// before 10 whatever they are called. If either row has no position (-1), the text decides. The
// comparisons are strict in both directions, as std::stable_sort requires.
bool vemAntes(const Chaveada& a, const Chaveada& b, int coluna, bool decrescente)
{
    if (coluna == 0 && a.linha->ordem >= 0 && b.linha->ordem >= 0)
        return decrescente ? a.linha->ordem > b.linha->ordem : a.linha->ordem < b.linha->ordem;
    // The lambda compares in ascending order only; emptiness and direction are passed on
    // separately. Rows with equal keys are separated by their identification.
    return OrdemLista::vemAntes(a.vazia, b.vazia, decrescente, [&] {
        const int c = a.chave.compare(b.chave);
        return c != 0 ? c : a.ident.compare(b.ident);
    });
}

// Empty parts leave no stray separator: "Rua A", "10", no bairro, "Cidade" and "PR" give "Rua A,
// 10 - Cidade/PR". A number without a street is left out.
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

// The item has no owner until setItem hands it to the table.
QTableWidgetItem* celula(const QString& texto, const QColor& cor = QColor())
{
    auto* item = new QTableWidgetItem(texto);
    if (cor.isValid())
        item->setForeground(cor);
    return item;
}

// The offsets follow the order of ImoveisListaModelo::Papel, which selecionado and cliqueNaCelula
// read from column 0. Both sides have to change together.
void guardarPapeis(QTableWidgetItem* item, const ImoveisListaView::Linha& l)
{
    item->setData(Qt::UserRole, l.ehGrupo);
    item->setData(Qt::UserRole + 1, l.id);
    item->setData(Qt::UserRole + 2, l.idGrupo);
    item->setData(Qt::UserRole + 3, l.ativo);
    item->setData(Qt::UserRole + 4, l.lote);
}

} // namespace

// Calculates the keys of both rows at each call, which suits a single comparison; for whole lists
// ordenar prepares them once.
bool ImoveisListaView::compararLinhas(const Linha& a, const Linha& b) const
{
    return vemAntes(
        Chaveada(a, m_colunaOrdem), Chaveada(b, m_colunaOrdem), m_colunaOrdem, m_decrescente);
}

// Collator keys are expensive, so each row gets its keys once and the many comparisons of the sort
// only read them. Rows that tie on the column and the identification keep the order they came in.
void ImoveisListaView::ordenar(QList<Linha>& linhas) const
{
    std::vector<Chaveada> chaves;
    chaves.reserve(linhas.size());
    // as_const keeps the loop from detaching the list, so the pointers stored in the keys refer to
    // the rows it holds now.
    for (const Linha& l : std::as_const(linhas))
        chaves.emplace_back(l, m_colunaOrdem);
    std::stable_sort(chaves.begin(), chaves.end(), [this](const Chaveada& a, const Chaveada& b) {
        return vemAntes(a, b, m_colunaOrdem, m_decrescente);
    });
    QList<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    // The rows are copied out in full before linhas is replaced, since the keys still point into
    // it.
    for (const Chaveada& c : chaves)
        ordenadas.append(*c.linha);
    linhas = std::move(ordenadas);
}

// The queries form a chain in which each runs only if the one before it worked, so erro keeps the
// first failure. m_dadosLidos turns true only on the last step.
bool ImoveisListaView::lerDados(QString* erro)
{
    // Tudo, ativo ou não: a caixa dos inativos só filtra na montagem. Uma
    // consulta que falha deixa a lista vazia (nunca curta) e diz por quê.
    m_dadosLidos = false;
    m_posicaoDoLote.clear();
    m_situacaoDoLote.clear();
    m_indice.clear();
    bool ok = false;
    m_lista = Imoveis::resumos(false, false, &ok, erro);
    if (ok)
        m_donos = Imoveis::nomesDosProprietarios(&ok, erro);
    if (ok)
        m_alugados = Imoveis::locacoes(&ok, erro);
    if (ok)
        m_avulsos = Imoveis::avulsos(&ok, erro);
    QList<Imoveis::GrupoResumido> grupos;
    if (ok)
        grupos = Imoveis::grupos(false, 0, &ok, erro);
    m_grupos.clear();
    if (!ok) {
        m_lista.clear();
        m_donos.clear();
        m_alugados.clear();
        m_avulsos.clear();
        return false;
    }
    // Lets montarLinhaImovel go from an id straight to its record instead of walking the list for
    // each row.
    m_indice.reserve(m_lista.size());
    for (qsizetype i = 0; i < m_lista.size(); ++i)
        m_indice.insert(m_lista[i].id, i);

    const ImoveisExtensoes::Lotes lotes = ImoveisExtensoes::lotes();
    for (const Imoveis::GrupoResumido& r : std::as_const(grupos)) {
        GrupoLido g;
        g.id = r.id;
        g.tipo = r.tipo;
        g.nome = r.nome;
        g.endereco = enderecoDoGrupo(r);
        g.ativo = r.ativo;
        // With no lots registered in the extension, a loteamento keeps an empty list and shows as
        // "0 lotes · 0 disponíveis".
        if (g.tipo == QLatin1String("loteamento") && lotes.registrados()) {
            bool leuLotes = false;
            const QList<QPair<qint64, QString>> doGrupo = lotes.doGrupo(g.id, &leuLotes);
            if (!leuLotes) {
                if (erro)
                    *erro = QStringLiteral("Não foi possível ler os lotes do loteamento %1.")
                                .arg(g.nome);
                m_grupos.clear();
                m_lista.clear();
                return false;
            }
            // The index becomes the order vemAntes uses, starting again at 0 in each loteamento.
            // Three lots of which the first and third are "disponivel" get positions 0, 1 and 2,
            // and disponiveis ends at 2.
            for (int i = 0; i < doGrupo.size(); ++i) {
                const QString& codigo = doGrupo[i].second;
                g.lotes.append(doGrupo[i].first);
                m_posicaoDoLote.insert(doGrupo[i].first, i);
                // Also serves as the mark of a lot: montarLinhaImovel treats a property as one
                // when its id is in this hash.
                m_situacaoDoLote.insert(doGrupo[i].first, codigo);
                if (codigo == QLatin1String("disponivel"))
                    ++g.disponiveis;
            }
        }
        m_grupos.append(g);
    }
    m_dadosLidos = true;
    return true;
}

// Fills linha and tells whether the property is to be shown. It returns false for an id that was
// not read or that the search leaves out; linha may then be half filled, and the callers drop it.
bool ImoveisListaView::montarLinhaImovel(
    qint64 id, qint64 idGrupo, const QString& nomeGrupo, bool grupoCasou, Linha& linha)
{
    const auto i = m_indice.constFind(id);
    if (i == m_indice.cend())
        return false;
    const Imoveis::Resumo* r = &m_lista.at(i.value());
    linha.identificacao = r->nome;
    linha.endereco = r->enderecoCompleto;
    linha.proprietarios = m_donos.value(id);
    // When the group itself matched, its properties skip the test, so searching for a building by
    // name shows all of its units and not only those repeating the word.
    if (!grupoCasou && !m_buscaAtual.isEmpty()) {
        bool casa = false;
        // The matrícula takes part in the search although no column shows it, so a row can match
        // with no visible reason.
        const std::initializer_list<const QString*> textos = {
            &linha.identificacao, &linha.endereco, &r->matricula, &linha.proprietarios, &nomeGrupo};
        for (const QString* t : textos)
            casa = casa || t->contains(m_buscaAtual, Qt::CaseInsensitive);
        if (!casa)
            return false;
    }
    linha.ehGrupo = false;
    linha.id = id;
    linha.idGrupo = idGrupo;
    linha.ativo = r->ativo;
    linha.tipo = Imoveis::nomeDoTipo(r->tipo);
    linha.grupo = nomeGrupo;
    linha.lote = m_situacaoDoLote.contains(id);
    // -1 means no position, which sends vemAntes to the text comparison.
    linha.ordem = m_posicaoDoLote.value(id, -1);
    // The order of the cases matters: an inactive lot reads "inativo" and not its sale status, and
    // a lot never reaches the rental lookup.
    if (!r->ativo) {
        linha.situacao = QStringLiteral("inativo");
        linha.cor = cinza;
    } else if (linha.lote) {
        const ImoveisExtensoes::SituacaoDoLote s
            = ImoveisExtensoes::lotes().descrever(m_situacaoDoLote.value(id));
        linha.situacao = s.rotulo;
        linha.cor = s.cor;
    } else {
        // A property absent from m_alugados is a free one, hence the default value, which is also
        // what turns the cell green.
        linha.situacao = m_alugados.value(id, Imoveis::disponivel);
        linha.cor = linha.situacao == Imoveis::disponivel ? verde : QColor();
    }
    return true;
}

void ImoveisListaView::inserirLinhaGrupo(const Linha& l)
{
    const int i = m_tabela->rowCount();
    m_tabela->insertRow(i);
    // The arrow is part of the cell's text, so cliqueNaSetinha has to judge by position whether it
    // was hit.
    auto* nome = celula((l.aberto ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + l.identificacao);
    QFont negrito = nome->font();
    negrito.setWeight(QFont::Bold);
    nome->setFont(negrito);
    QString dica = l.aberto ? QStringLiteral("Clique na setinha para fechar (esconder os imóveis)")
                            : QStringLiteral("Clique na setinha para abrir (mostrar os imóveis)");
    if (l.lote)
        dica += QStringLiteral(
            "\nNa ficha do loteamento: \"Planta e lotes...\" e \"Importar lotes...\"");
    nome->setToolTip(dica);
    guardarPapeis(nome, l);
    m_tabela->setItem(i, 0, nome);
    auto* tipo = celula(l.tipo);
    tipo->setFont(negrito);
    m_tabela->setItem(i, 1, tipo);
    m_tabela->setItem(i, 2, celula(QString()));
    m_tabela->setItem(i, 3, celula(l.endereco));
    m_tabela->setItem(i, 4, celula(QString()));
    m_tabela->setItem(i, 5, celula(l.situacao, l.cor));
}

void ImoveisListaView::inserirLinhaImovel(const Linha& l)
{
    const int i = m_tabela->rowCount();
    m_tabela->insertRow(i);
    auto* nome
        = celula(l.idGrupo > 0 ? QStringLiteral("      ") + l.identificacao : l.identificacao);
    guardarPapeis(nome, l);
    m_tabela->setItem(i, 0, nome);
    m_tabela->setItem(i, 1, celula(l.tipo));
    m_tabela->setItem(i, 2, celula(l.grupo));
    m_tabela->setItem(i, 3, celula(l.endereco));
    m_tabela->setItem(i, 4, celula(l.proprietarios));
    m_tabela->setItem(i, 5, celula(l.situacao, l.cor));
    // Counts rows really inserted, so the properties of closed groups are not in the total shown
    // below the table.
    ++m_contaImoveis;
}

void ImoveisListaView::atualizar()
{
    QString erro;
    const bool leu = lerDados(&erro);
    montarTabela();
    if (!leu)
        Caixas::alertar(this, QStringLiteral("Imóveis"),
            QStringLiteral("Não foi possível ler a lista de imóveis:\n") + erro);
}

void ImoveisListaView::filtrar()
{
    // m_dadosLidos is still false after a failed reading, so the next search keystroke reads
    // again.
    if (!m_dadosLidos) {
        atualizar();
        return;
    }
    montarTabela();
}

// Works in three steps: gathers each group with its matching properties, sorts groups, children
// and loose properties separately, and only then inserts rows. Sorting before inserting keeps the
// children right under their group.
void ImoveisListaView::montarTabela()
{
    m_gruposLidos.clear();
    // Must be read before setRowCount(0), which removes the current row.
    const Selecao antes = selecionado();
    // The previous state is kept and put back at the end, instead of simply unblocking, so a
    // caller that had already blocked the signals finds them still blocked.
    const bool sinais = m_tabela->blockSignals(true);
    m_tabela->setUpdatesEnabled(false);
    m_tabela->setRowCount(0);
    const bool inativos = m_inativos->isChecked();
    m_buscaAtual = m_busca->text().trimmed();
    m_contaImoveis = 0;

    // Os imóveis de cada grupo, na ordem da identificação como está.
    QHash<qint64, QList<qint64>> idsPorGrupo;
    {
        QList<const Imoveis::Resumo*> doGrupo;
        for (const Imoveis::Resumo& r : std::as_const(m_lista))
            if (r.idGrupo != 0 && (inativos || r.ativo))
                doGrupo.append(&r);
        std::stable_sort(
            doGrupo.begin(), doGrupo.end(), [](const Imoveis::Resumo* a, const Imoveis::Resumo* b) {
                return a->identificacao < b->identificacao;
            });
        // The properties of all groups were sorted together, so handing them out in that order
        // leaves each group's own list sorted too.
        for (const Imoveis::Resumo* r : std::as_const(doGrupo))
            idsPorGrupo[r->idGrupo].append(r->id);
    }

    QList<QPair<Linha, QList<Linha>>> entradas;
    for (const GrupoLido& lido : std::as_const(m_grupos)) {
        if (!inativos && !lido.ativo)
            continue;
        const bool loteamento = lido.tipo == QLatin1String("loteamento");
        // Lots come in the order the extension gave; other groups use the list built above, which
        // already respects the inactive checkbox.
        const QList<qint64> ids = loteamento ? lido.lotes : idsPorGrupo.value(lido.id);
        // Noted before the search is applied, so it also holds the groups the search is about to
        // hide.
        m_gruposLidos.append({lido.id, loteamento});

        Linha g;
        g.ehGrupo = true;
        // A group row carries its own id as idGrupo, so "Novo imóvel" with that row selected
        // starts inside the group.
        g.id = g.idGrupo = lido.id;
        g.ativo = lido.ativo;
        g.lote = loteamento;
        g.identificacao = lido.nome;
        g.tipo = Imoveis::nomeDoTipoDeGrupo(lido.tipo);
        g.endereco = lido.endereco;
        g.aberto = m_buscaAtual.isEmpty() ? grupoAberto(lido.id, loteamento) : true;
        // Counts the group's properties before the search: a building with 12 units of which 2
        // match still says "12 unidades".
        const int n = static_cast<int>(ids.size());
        if (!lido.ativo) {
            g.situacao = QStringLiteral("inativo");
            g.cor = cinza;
        } else if (loteamento) {
            g.situacao = QStringLiteral("%1 %2 · %3 %4")
                             .arg(n)
                             .arg(n == 1 ? QStringLiteral("lote") : QStringLiteral("lotes"))
                             .arg(lido.disponiveis)
                             .arg(lido.disponiveis == 1 ? QStringLiteral("disponível")
                                                        : QStringLiteral("disponíveis"));
        } else {
            g.situacao = QStringLiteral("%1 %2").arg(n).arg(
                n == 1 ? QStringLiteral("unidade") : QStringLiteral("unidades"));
        }
        // An empty search counts as a match, so every group passes.
        const bool casou = m_buscaAtual.isEmpty()
            || lido.nome.contains(m_buscaAtual, Qt::CaseInsensitive)
            || lido.endereco.contains(m_buscaAtual, Qt::CaseInsensitive);
        QList<Linha> filhos;
        // Only a closed group skips this work, and that happens only without a search, because a
        // search opens every group.
        if (!casou || g.aberto) {
            for (qint64 idImovel : ids) {
                Linha l;
                if (montarLinhaImovel(idImovel, lido.id, lido.nome, casou, l))
                    filhos.append(l);
            }
        }
        // A group that matched appears even with no rows under it; one that did not needs at least
        // one matching property to appear as their heading.
        if (casou || !filhos.isEmpty())
            entradas.append({g, filhos});
    }

    QList<Linha> soltos;
    for (const auto& [id, ativo] : std::as_const(m_avulsos)) {
        Linha l;
        // Loose properties have no group that could match for them, so with a search on, each has
        // to match by itself.
        if ((inativos || ativo) && montarLinhaImovel(id, 0, QString(), false, l))
            soltos.append(l);
    }

    // Os grupos pela linha do grupo; dentro de cada um, os seus imóveis.
    QList<Linha> grupos;
    // ordenar moves only the group rows, so the id is what leads each one back to the entry
    // holding its children.
    QHash<qint64, int> indiceDaEntrada;
    for (int i = 0; i < entradas.size(); ++i) {
        grupos.append(entradas[i].first);
        indiceDaEntrada.insert(entradas[i].first.id, i);
    }
    ordenar(grupos);
    ordenar(soltos);
    for (const Linha& g : std::as_const(grupos)) {
        // A reference, so the children are sorted in place inside entradas and not in a copy.
        QList<Linha>& filhos = entradas[indiceDaEntrada.value(g.id)].second;
        ordenar(filhos);
        inserirLinhaGrupo(g);
        for (const Linha& l : std::as_const(filhos))
            inserirLinhaImovel(l);
    }
    for (const Linha& l : std::as_const(soltos))
        inserirLinhaImovel(l);

    Colunas::restaurar(m_tabela);
    m_tabela->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    const int nGrupos = static_cast<int>(grupos.size());
    m_contagem->setText(
        QStringLiteral("%1 %2 · %3 %4")
            .arg(m_contaImoveis)
            .arg(m_contaImoveis == 1 ? QStringLiteral("imóvel") : QStringLiteral("imóveis"))
            .arg(nGrupos)
            .arg(nGrupos == 1 ? QStringLiteral("prédio/condomínio")
                              : QStringLiteral("prédios/condomínios")));
    m_tabela->setUpdatesEnabled(true);
    // The signals come back before selecionar, so the restored selection is not silenced on the
    // table.
    m_tabela->blockSignals(sinais);
    if (antes.id > 0)
        selecionar(antes.ehGrupo, antes.id);
    atualizarBotoes();
    emit listaMudou();
}
