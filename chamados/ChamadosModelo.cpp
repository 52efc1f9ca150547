// O chamado, as anotações, os rótulos e as leituras do portal.
#include "Chamados.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace Chamados {

namespace {

// Holds the single login source that registrarLogin writes and loginAtual reads. Being a static
// inside a function, it is built on first use, so registering works even during the start-up of
// other static objects.
std::function<QString(bool*)>& fonteDoLogin()
{
    static std::function<QString(bool*)> f;
    return f;
}

// A null or malformed value gives an invalid QDate, which dataSql turns back into NULL, so "no
// date" survives a read followed by a save.
QDate data(const QVariant& v)
{
    return QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
}

QVariant dataSql(const QDate& d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

} // namespace

void registrarLogin(std::function<QString(bool* ok)> login)
{
    // A later call replaces the earlier source, and an empty function brings loginAtual back to
    // the user from Usuarios.
    fonteDoLogin() = std::move(login);
}

QString loginAtual(bool* ok)
{
    *ok = true;
    // ok starts as true because the Usuarios fallback doesn't touch it; a registered source
    // receives the pointer and has to set false itself when it fails. The pointer can't be null.
    return fonteDoLogin() ? fonteDoLogin()(ok) : Usuarios::atual().login;
}

// There are three outcomes: ok false when the read fails, ok true with a default Chamado when no
// row has this id, and ok true with the fields filled. Callers must therefore check both ok and
// the id. ok is dereferenced and can't be null, while erro may be.
Chamado carregar(qint64 id, bool* ok, QString* erro)
{
    Chamado c;
    QString e;
    // The fields below are read by position, from 0 to 16, so a column added in the middle of this
    // SELECT shifts every index after it.
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT id, id_imovel, id_contrato, id_solicitante, aberto_em, categoria, "
                       "prioridade, descricao, situacao, agendado_para, prestador, concluido_em, "
                       "custo, quem_paga, id_lancamento, id_desconto, competencia_desconto "
                       "FROM chamados WHERE id = ?"),
        {id}, ok, &e);
    if (!*ok) {
        qWarning().noquote() << "[Chamados] carregar" << id << ":" << e;
        if (erro)
            *erro = e;
        return c;
    }
    if (linhas.isEmpty())
        return c;
    const QSqlRecord& r = linhas.first();
    c.id = r.value(0).toLongLong();
    c.id_imovel = r.value(1).toLongLong();
    c.id_contrato = r.value(2).toLongLong();
    c.id_solicitante = r.value(3).toLongLong();
    c.aberto_em = data(r.value(4));
    c.categoria = r.value(5).toString();
    // Anything other than "urgente", NULL included, is read as "normal", so the rest of the
    // program meets just two values.
    c.prioridade = r.value(6).toString() == QLatin1String("urgente") ? QStringLiteral("urgente")
                                                                     : QStringLiteral("normal");
    c.descricao = r.value(7).toString();
    c.situacao = r.value(8).toString();
    c.agendado_para = data(r.value(9));
    c.prestador = r.value(10).toString();
    c.concluido_em = data(r.value(11));
    c.custo = Dinheiro::deSql(r.value(12));
    const QString paga = r.value(13).toString();
    // A ticket with no payer recorded counts as paid by the owner, the same default rotuloQuemPaga
    // uses.
    c.quem_paga = paga.isEmpty() ? QStringLiteral("proprietario") : paga;
    c.id_lancamento = r.value(14).toLongLong();
    c.id_desconto = r.value(15).toLongLong();
    c.competencia_desconto = r.value(16).toString();
    return c;
}

// The id decides the path: zero or less inserts a new ticket, a positive one updates the existing
// row. Neither statement writes the conclusion date, cost, payer, posting or discount fields, so
// changes to those in c are not stored by this method.
bool salvar(Chamado& c, QString* erro)
{
    if (c.id <= 0) {
        // The id is reserved before the INSERT and a value below 1 means failure, with the reason
        // left in erro.
        const qint64 id = DbLocal::novoId(QStringLiteral("chamados"), erro);
        if (id < 1)
            return false;
        // An opening date already set by the caller is kept; today is only the default.
        if (!c.aberto_em.isValid())
            c.aberto_em = Relogio::hoje();
        if (!Sql::executar(
                QStringLiteral("INSERT INTO chamados (id_imovel, id_contrato, id_solicitante, "
                               "categoria, prioridade, descricao, situacao, agendado_para, "
                               "prestador, id, aberto_em, criado_em) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {c.id_imovel, c.id_contrato, c.id_solicitante, c.categoria, c.prioridade,
                    c.descricao.trimmed(), c.situacao, dataSql(c.agendado_para),
                    c.prestador.trimmed(), id, dataSql(c.aberto_em), Relogio::agoraTexto()},
                erro))
            return false;
        // c gets its id only after the INSERT succeeds. Set earlier, it would make a retry after a
        // failure take the UPDATE path for a row that doesn't exist.
        c.id = id;
        return true;
    }
    // The opening date isn't in this list, so editing a ticket keeps the stored one even if c
    // holds another. The id is bound last, to match the WHERE.
    return Sql::executar(
        QStringLiteral("UPDATE chamados SET id_imovel = ?, id_contrato = ?, id_solicitante = ?, "
                       "categoria = ?, prioridade = ?, descricao = ?, situacao = ?, "
                       "agendado_para = ?, prestador = ? WHERE id = ?"),
        {c.id_imovel, c.id_contrato, c.id_solicitante, c.categoria, c.prioridade,
            c.descricao.trimmed(), c.situacao, dataSql(c.agendado_para), c.prestador.trimmed(),
            c.id},
        erro);
}

// Adds one note to a ticket's progress, signed with the current login and the current time. The
// login is read before an id is requested, so a note is never written without knowing that the
// author was read.
bool anotar(qint64 idChamado, const QString& texto, QString* erro)
{
    bool loginLido = false;
    const QString login = loginAtual(&loginLido);
    if (!loginLido) {
        if (erro)
            *erro = QStringLiteral("O login de quem anota não pôde ser lido; a anotação não foi "
                                   "gravada.");
        return false;
    }
    const qint64 id = DbLocal::novoId(QStringLiteral("chamado_andamento"), erro);
    if (id < 1)
        return false;
    // Trimming comes before the cut, so outer spaces don't use up the limit: 10 spaces followed by
    // 1000 letters keep all 1000 letters. Longer text is shortened without an error.
    return Sql::executar(QStringLiteral("INSERT INTO chamado_andamento (id, id_chamado, em, login, "
                                        "texto) VALUES (?, ?, ?, ?, ?)"),
        {id, idChamado, Relogio::agoraTexto(), login, texto.trimmed().left(1000)}, erro);
}

// An empty list means no notes only when ok is true; on failure ok is false and the cause goes to
// the log and, if given, to erro.
QList<NotaAndamento> andamento(qint64 idChamado, bool* ok, QString* erro)
{
    QList<NotaAndamento> lista;
    QString e;
    // Notes come oldest first, and rowid settles the order of those that share the same time.
    const auto linhas = Sql::linhas(QStringLiteral("SELECT em, login, texto FROM chamado_andamento "
                                                   "WHERE id_chamado = ? ORDER BY em, rowid"),
        {idChamado}, ok, &e);
    if (!*ok) {
        qWarning().noquote() << "[Chamados] andamento" << idChamado << ":" << e;
        if (erro)
            *erro = e;
        return {};
    }
    for (const QSqlRecord& r : linhas)
        lista.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return lista;
}

// An unknown code is returned unchanged, so it still shows on screen instead of leaving a blank.
QString rotuloSituacao(const QString& codigo)
{
    if (codigo == QLatin1String("aberto"))
        return QStringLiteral("Aberto");
    if (codigo == QLatin1String("agendado"))
        return QStringLiteral("Agendado");
    if (codigo == QLatin1String("concluido"))
        return QStringLiteral("Concluído");
    if (codigo == QLatin1String("cancelado"))
        return QStringLiteral("Cancelado");
    return codigo;
}

// Unlike the other labels, an unknown or empty code doesn't show itself here: it reads as the
// owner. The labels carry their article because they are used inside sentences such as the cost
// tooltip.
QString rotuloQuemPaga(const QString& codigo)
{
    if (codigo == QLatin1String("inquilino"))
        return QStringLiteral("o inquilino");
    if (codigo == QLatin1String("imobiliaria"))
        return QStringLiteral("a imobiliária");
    return QStringLiteral("o proprietário");
}

// The first text is the code stored in the ticket and the second is what people read. Changing a
// code would leave tickets already saved with it without a label; changing a label affects only
// the display.
const QList<QPair<QString, QString>>& rotulosCategoria()
{
    static const QList<QPair<QString, QString>> lista = {
        {QStringLiteral("hidraulica"), QStringLiteral("Hidráulica (vazamento, entupimento)")},
        {QStringLiteral("eletrica"), QStringLiteral("Elétrica")},
        {QStringLiteral("telhado"), QStringLiteral("Telhado e infiltração")},
        {QStringLiteral("pintura"), QStringLiteral("Pintura e reboco")},
        {QStringLiteral("fechadura"), QStringLiteral("Fechadura, portão e portas")},
        {QStringLiteral("vidros"), QStringLiteral("Vidros e janelas")},
        {QStringLiteral("aparelhos"), QStringLiteral("Aparelhos (aquecedor, interfone...)")},
        {QStringLiteral("outros"), QStringLiteral("Outros")},
    };
    return lista;
}

// A category absent from the list comes back as its own code, and an empty one stays empty.
QString rotuloCategoria(const QString& codigo)
{
    for (const auto& [c, rotulo] : rotulosCategoria())
        if (c == codigo)
            return rotulo;
    return codigo;
}

// Returns 0 both when the property has no active contract and when the query fails; ok tells the
// two apart. With several active contracts the one that started last wins, and the higher id
// settles equal dates.
qint64 contratoAtivo(qint64 idImovel, bool* ok)
{
    QString erro;
    const qint64 id
        = Sql::valor(QStringLiteral("SELECT id FROM contratos WHERE id_imovel = ? AND situacao = "
                                    "'ativo' ORDER BY inicio DESC, id DESC LIMIT 1"),
            {idImovel}, ok, &erro)
              .toLongLong();
    if (!*ok) {
        qWarning().noquote() << "[Chamados] contrato do imóvel" << idImovel << ":" << erro;
        return 0;
    }
    return id;
}

// With several tenants on the contract, the one with the lowest rowid is returned. As in
// contratoAtivo, 0 with ok true means there is none.
qint64 inquilinoDoContrato(qint64 idContrato, bool* ok)
{
    QString erro;
    const qint64 id
        = Sql::valor(QStringLiteral("SELECT id_pessoa FROM contrato_pessoas WHERE id_contrato = ? "
                                    "AND papel = 'locatario' ORDER BY rowid LIMIT 1"),
            {idContrato}, ok, &erro)
              .toLongLong();
    if (!*ok) {
        qWarning().noquote() << "[Chamados] inquilino do contrato" << idContrato << ":" << erro;
        return 0;
    }
    return id;
}

// Only builds the path, for example ending in /db/chamados/42 for ticket 42; it doesn't create the
// folder or check that it exists.
QString pastaFotos(qint64 idChamado)
{
    return DbLocal::pastaDados() + QStringLiteral("/db/chamados/") + QString::number(idChamado);
}

// Revoked and expired accesses are returned too, newest first, so a caller that needs a usable one
// must look at revogado and expira_em.
QList<AcessoPortal> acessosDaPessoa(qint64 idPessoa, bool* ok, QString* erro)
{
    QList<AcessoPortal> lista;
    QString e;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT id_acesso, papel, link, expira_em, id_contrato, revogado "
                       "FROM portal_acessos WHERE id_pessoa = ? ORDER BY criado_em DESC"),
        {idPessoa}, ok, &e);
    if (!*ok) {
        qWarning().noquote() << "[Chamados] acessos da pessoa" << idPessoa << ":" << e;
        if (erro)
            *erro = e;
        return {};
    }
    for (const QSqlRecord& r : linhas) {
        AcessoPortal a;
        a.id_acesso = r.value(0).toString();
        a.papel = r.value(1).toString();
        a.link = r.value(2).toString();
        a.expira_em = r.value(3).toString();
        a.id_pessoa = idPessoa;
        a.id_contrato = r.value(4).toLongLong();
        // Only the value 1 counts as revoked; NULL converts to 0 and reads as not revoked.
        a.revogado = r.value(5).toInt() == 1;
        lista.append(a);
    }
    return lista;
}

bool temAcessoAoPortal(bool* ok)
{
    // The query selects the constant 1, so a valid value means at least one row was found. Only
    // the revoked flag is tested, not the expiry date.
    return Sql::valor(
        QStringLiteral("SELECT 1 FROM portal_acessos WHERE revogado = 0 LIMIT 1"), {}, ok)
        .isValid();
}

// A ticket without a portal row gives a default ChamadoPortal with ok true, which is a normal
// result and not an error.
ChamadoPortal portalDoChamado(qint64 idChamado, bool* ok, QString* erro)
{
    ChamadoPortal p;
    QString e;
    const auto linhas
        = Sql::linhas(QStringLiteral("SELECT id_portal, fotos, id_autorizacao, autorizacao, "
                                     "autorizacao_comentario, autorizacao_em FROM chamados_portal "
                                     "WHERE id_chamado = ?"),
            {idChamado}, ok, &e);
    if (!*ok) {
        qWarning().noquote() << "[Chamados] portal do chamado" << idChamado << ":" << e;
        if (erro)
            *erro = e;
        return p;
    }
    if (linhas.isEmpty())
        return p;
    const QSqlRecord& r = linhas.first();
    p.id_portal = r.value(0).toString();
    // The column holds names joined by commas: "a.jpg,b.jpg" gives two. Skipping empty parts makes
    // an empty column an empty list instead of one blank name, and nomeDeFotoValido refuses names
    // with a comma that would split in two here.
    p.fotos = r.value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    p.id_autorizacao = r.value(2).toString();
    p.autorizacao = r.value(3).toString();
    p.autorizacao_comentario = r.value(4).toString();
    p.autorizacao_em = r.value(5).toString();
    return p;
}

qint64 chamadoDoPortal(const QString& idPortal, bool* ok)
{
    *ok = true;
    // An empty id names no ticket, so it returns before the query, which could otherwise match a
    // row whose id_portal is empty. ok is already true, making this a plain "not found".
    if (idPortal.isEmpty())
        return 0;
    return Sql::valor(
        QStringLiteral("SELECT id_chamado FROM chamados_portal WHERE id_portal = ? LIMIT 1"),
        {idPortal}, ok)
        .toLongLong();
}

QList<QPair<qint64, QString>> proprietariosDoImovel(qint64 idImovel, bool* ok)
{
    QList<QPair<qint64, QString>> lista;
    QString erro;
    // The owner with the largest share comes first. The inner join leaves out an owner whose
    // record is no longer in pessoas.
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT p.id, p.nome FROM imovel_proprietarios ip JOIN pessoas p ON p.id = "
                       "ip.id_pessoa WHERE ip.id_imovel = ? ORDER BY ip.percentual DESC"),
        {idImovel}, ok, &erro);
    for (const QSqlRecord& r : linhas)
        lista.append({r.value(0).toLongLong(), r.value(1).toString()});
    return lista;
}

} // namespace Chamados
