/*
 * Reads and writes the catalogue of charge items, with two ways of looking up a code. The free
 * functions use a short-lived copy kept per thread, while Catalogo is a snapshot read from the
 * database when it is created. Both are filled by listar and share the same defaults for unknown
 * codes. salvar does not touch the copy, so the free functions can give the earlier values until
 * it is read again.
 */
#include "ItensCobranca.h"

#include "DbLocal.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlQuery>
#include <QVariant>

namespace ItensCobranca {

namespace {

// lerLinha reads these columns by position, 0 to 6, so the two have to change together.
const QString colunas = QStringLiteral(
    "id, codigo, nome, fica_com_proprietario, soma_nota_aluguel, base_taxa, ativo");

// An invalid carregadaEm means there is no usable copy, which is the state at the start and after
// a failed read.
struct Copia
{
    QList<ItemCobranca> itens;
    QDateTime carregadaEm;
};

// Uma por thread: a geração numa thread de trabalho lê o catálogo na conexão dela.
Copia& copia()
{
    static thread_local Copia c;
    return c;
}

// The pointer leads into this thread's copy and holds only until the copy is refilled, so callers
// use it at once and do not keep it.
const ItemCobranca* achar(const QString& codigo)
{
    for (const ItemCobranca& i : cache())
        if (i.codigo == codigo)
            return &i;
    return nullptr;
}

// As marcas de um código fora do catálogo.
bool somaPorPadrao(const QString& codigo)
{
    return codigo == QLatin1String("aluguel");
}

// The two defaults differ for "multa": it enters the fee base but is not added to the rent
// invoice.
bool basePorPadrao(const QString& codigo)
{
    return codigo == QLatin1String("aluguel") || codigo == QLatin1String("multa");
}

bool marca(const QVariant& v)
{
    // Only 1 counts as set; NULL converts to 0 and gives false.
    return v.toInt() == 1;
}

// Returning false lets a caller set the text and leave in one statement; a null erro is accepted.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

const QList<ItemCobranca>& cache()
{
    Copia& c = copia();
    const QDateTime t = Relogio::agora();
    // At 20 seconds the copy still serves, at 21 it is read again. An empty list does not count as
    // a copy, so an empty catalogue is queried on each call.
    if (c.carregadaEm.isValid() && c.carregadaEm.secsTo(t) <= 20 && !c.itens.isEmpty())
        return c.itens;
    bool lido = false;
    // Inactive items are loaded too, because existing entries may still use their codes and need
    // the name and flags.
    c.itens = listar(false, &lido);
    // Uma leitura que falha não fica guardada: a próxima chamada lê de novo.
    c.carregadaEm = lido ? t : QDateTime();
    return c.itens;
}

Catalogo catalogo()
{
    // After a failed read the map stays empty and the lookups would answer with defaults, so the
    // caller has to check lido() before using them for money.
    Catalogo r;
    // Do banco, não da cópia: a cópia pode ser de outro banco aberto há pouco.
    for (const ItemCobranca& i : listar(false, &r.m_lido, &r.m_erro))
        r.m_itens.insert(i.codigo, i);
    return r;
}

QString Catalogo::nome(const QString& codigo) const
{
    const auto i = m_itens.constFind(codigo);
    return i != m_itens.cend() ? i->nome : codigo;
}

bool Catalogo::somaNotaAluguel(const QString& codigo) const
{
    const auto i = m_itens.constFind(codigo);
    return i != m_itens.cend() ? i->somaNotaAluguel : somaPorPadrao(codigo);
}

bool Catalogo::baseTaxa(const QString& codigo) const
{
    const auto i = m_itens.constFind(codigo);
    return i != m_itens.cend() ? i->baseTaxa : basePorPadrao(codigo);
}

bool Catalogo::ficaComProprietario(const QString& codigo) const
{
    const auto i = m_itens.constFind(codigo);
    return i != m_itens.cend() ? i->ficaComProprietario : true;
}

QString nome(const QString& codigo)
{
    const ItemCobranca* i = achar(codigo);
    return i ? i->nome : codigo;
}

bool somaNotaAluguel(const QString& codigo)
{
    const ItemCobranca* i = achar(codigo);
    return i ? i->somaNotaAluguel : somaPorPadrao(codigo);
}

bool baseTaxa(const QString& codigo)
{
    const ItemCobranca* i = achar(codigo);
    return i ? i->baseTaxa : basePorPadrao(codigo);
}

bool ficaComProprietario(const QString& codigo)
{
    const ItemCobranca* i = achar(codigo);
    return i ? i->ficaComProprietario : true;
}

QList<QPair<QString, QString>> ativos()
{
    QList<QPair<QString, QString>> r;
    // The copy also holds inactive items, so they are filtered here.
    for (const ItemCobranca& i : cache())
        if (i.ativo)
            r.append({i.codigo, i.nome});
    return r;
}

ItemCobranca lerLinha(const QSqlQuery& q)
{
    ItemCobranca i;
    i.id = q.value(0).toLongLong();
    i.codigo = q.value(1).toString();
    i.nome = q.value(2).toString();
    i.ficaComProprietario = marca(q.value(3));
    i.somaNotaAluguel = marca(q.value(4));
    i.baseTaxa = marca(q.value(5));
    i.ativo = marca(q.value(6));
    return i;
}

QList<ItemCobranca> listar(bool soAtivos, bool* ok, QString* erro)
{
    *ok = false;
    QSqlQuery q(Sql::conexao());
    QList<ItemCobranca> r;
    // Rows with the same ordem are sorted by name. This matters for items added by salvar, which
    // all receive 100.
    if (!Sql::executar(q,
            QStringLiteral("SELECT %1 FROM itens_cobranca %2 ORDER BY ordem, %3")
                .arg(colunas, soAtivos ? QStringLiteral("WHERE ativo = 1") : QString(),
                    DbLocal::chaveOrdenacao(QStringLiteral("nome"))),
            {}, erro)) {
        qWarning() << "[Itens] catálogo:" << Sql::textoDoErro(q);
        return r;
    }
    while (q.next())
        r.append(lerLinha(q));
    *ok = true;
    return r;
}

ItemCobranca porCodigo(const QString& codigo, bool* ok, QString* erro)
{
    QSqlQuery q(Sql::conexao());
    *ok = Sql::executar(q,
        QStringLiteral("SELECT %1 FROM itens_cobranca WHERE codigo = ?").arg(colunas), {codigo},
        erro);
    if (!*ok) {
        qWarning() << "[Itens] item" << codigo << ":" << Sql::textoDoErro(q);
        return {};
    }
    // No row leaves ok true and gives an item with id 0, which is how a missing code differs from
    // a failed read.
    if (!q.next())
        return {};
    return lerLinha(q);
}

bool emUso(const QString& codigo, bool* ok, QString* erro)
{
    // The search stops at the first table where the code appears. A false answer means "not in
    // use" only when ok is true, because a failed query also returns false.
    for (const char* tabela : {"lancamentos", "contrato_encargos"}) {
        QString e;
        const QVariant v = Sql::valor(
            QStringLiteral("SELECT 1 FROM %1 WHERE tipo = ? LIMIT 1").arg(QLatin1String(tabela)),
            {codigo}, ok, &e);
        if (!*ok) {
            qWarning().noquote() << "[Itens] o uso do item" << codigo << "não foi lido:" << e;
            if (erro)
                *erro = e;
            return false;
        }
        if (!v.isNull())
            return true;
    }
    return false;
}

bool salvar(ItemCobranca& item, QString* erro)
{
    // The work is done on a local object and copied back after a successful write, so a failure
    // leaves the caller's item unchanged.
    ItemCobranca novo = item;
    // Trims the ends and reduces inner runs of spaces to one: "  Taxa   extra " becomes "Taxa
    // extra", so spacing alone cannot make a name look new.
    novo.nome = novo.nome.simplified();
    if (novo.nome.isEmpty())
        return falhar(erro, QStringLiteral("Digite o nome do item."));

    bool ok = false;
    QString texto;
    // The comparison ignores case, and excluding the item's own id lets it be saved again under
    // the same name.
    const QVariant repetido
        = Sql::valor(QStringLiteral("SELECT 1 FROM itens_cobranca WHERE lower(nome) = lower(?) "
                                    "AND id <> ?"),
            {novo.nome, novo.id}, &ok, &texto);
    // Sem conseguir conferir o nome, não grava: poderia sair um nome repetido.
    if (!ok)
        return falhar(erro, texto);
    if (!repetido.isNull())
        return falhar(erro, QStringLiteral("Já existe um item com esse nome."));

    // These two codes stay active whatever was asked; the request to turn them off is dropped
    // without an error.
    if (novo.codigo == QLatin1String("aluguel") || novo.codigo == QLatin1String("multa"))
        novo.ativo = true;
    const QString alteradoEm = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The order matches the first six placeholders of both statements. The UPDATE then appends the
    // id, the INSERT the id and the code.
    const QVariantList valores = {novo.nome, novo.ficaComProprietario, novo.somaNotaAluguel,
        novo.baseTaxa, novo.ativo, alteradoEm};

    // An update leaves the stored code and order alone, so entries that hold the code keep finding
    // their item.
    if (novo.id > 0) {
        if (!Sql::executar(
                QStringLiteral("UPDATE itens_cobranca SET nome = ?, fica_com_proprietario = ?, "
                               "soma_nota_aluguel = ?, base_taxa = ?, ativo = ?, alterado_em = ? "
                               "WHERE id = ?"),
                valores + QVariantList{novo.id}, erro))
            return false;
        item = novo;
        return true;
    }

    // O id e a linha juntos: um id de inclusão que falhou volta a servir.
    Transacao transacao;
    if (!transacao.aberta())
        return falhar(erro, transacao.erro());
    novo.id = DbLocal::novoId(QStringLiteral("itens_cobranca"), &texto);
    if (novo.id < 1)
        return falhar(erro, texto);
    // The code comes from the new id, so id 37 gives "item_37"; a code already in the item is
    // replaced.
    novo.codigo = QStringLiteral("item_%1").arg(novo.id);
    if (!Sql::executar(
            QStringLiteral("INSERT INTO itens_cobranca (nome, fica_com_proprietario, "
                           "soma_nota_aluguel, base_taxa, ativo, alterado_em, id, codigo, ordem) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 100)"),
            valores + QVariantList{novo.id, novo.codigo}, erro))
        return false;
    if (!transacao.confirmar())
        return falhar(erro, transacao.erro());
    // The caller receives the id and code only once the transaction is confirmed.
    item = novo;
    return true;
}

} // namespace ItensCobranca
