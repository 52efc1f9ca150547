// Os interessados e as atividades nas tabelas crm_interessados e crm_atividades.
#include "Crm.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Pessoas.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"
#include "Usuarios.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace Crm {

namespace {

// Os textos vão como '' (nunca NULL) para as colunas.
QVariant texto(const QString& s)
{
    // Qt binds a null QString as SQL NULL, so a null one is swapped for an empty, non-null text.
    // An empty but non-null string already goes as ''.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The single source for the column list of both INSERT and UPDATE in `salvar`. The order must
// match `valores` item by item, because binding is by position; `atualizado_em` must stay last,
// since `salvar` copies the last value into `criado_em`. `id` and `criado_em` are left out because
// an UPDATE must not touch them.
const QStringList& colunas()
{
    static const QStringList c = {QStringLiteral("nome"), QStringLiteral("celular"),
        QStringLiteral("email"), QStringLiteral("contato_preferido"), QStringLiteral("origem"),
        QStringLiteral("negocio"), QStringLiteral("etapa"), QStringLiteral("id_corretor"),
        QStringLiteral("id_pessoa"), QStringLiteral("id_imovel_interesse"), QStringLiteral("tipos"),
        QStringLiteral("cidade"), QStringLiteral("uf"), QStringLiteral("bairros"),
        QStringLiteral("valor_min"), QStringLiteral("valor_max"), QStringLiteral("quartos"),
        QStringLiteral("vagas"), QStringLiteral("observacoes"), QStringLiteral("motivo_perda"),
        QStringLiteral("consentimento_em"), QStringLiteral("consentimento_texto"),
        QStringLiteral("id_servidor"), QStringLiteral("atualizado_em")};
    return c;
}

// Gives one value per name in `colunas`, in the same order; a new column has to enter both at the
// same place. Trimming, upper case for `uf` and the 120 limits are applied here, so each save
// passes through them.
QVariantList valores(const Interessado& i)
{
    // The consent text depends on the date: without a valid `consentimentoEm`, the text is saved
    // empty even if the record carries one. With a date and no text, a default is chosen by
    // whether `idServidor` is filled.
    const bool consentiu = i.consentimentoEm.isValid();
    QString consentimento;
    if (consentiu) {
        consentimento = i.consentimentoTexto;
        // Quem veio do site autorizou no formulário de lá, não no balcão.
        if (consentimento.isEmpty())
            consentimento = i.idServidor.isEmpty() ? consentimentoNoBalcao : consentimentoDoSite;
    }
    // The types share one column, joined by commas: "casa" and "sala" become "casa,sala". `montar`
    // splits them back, so a type code must not contain a comma.
    return {texto(i.nome.simplified().left(120)), texto(i.celular.trimmed()),
        texto(i.email.trimmed()), texto(i.contatoPreferido), texto(i.origem), texto(i.negocio),
        texto(i.etapa), i.idCorretor, i.idPessoa, i.idImovelInteresse,
        texto(i.tipos.join(QLatin1Char(','))), texto(i.cidade.trimmed()),
        texto(i.uf.trimmed().toUpper()), texto(i.bairros.trimmed()), Dinheiro::paraSql(i.valorMin),
        Dinheiro::paraSql(i.valorMax), i.quartos, i.vagas, texto(i.observacoes.trimmed()),
        texto(i.motivoPerda.trimmed().left(120)), texto(textoDataHora(i.consentimentoEm)),
        texto(consentimento), texto(i.idServidor), Relogio::agoraTexto()};
}

// O número sem o 55 do Brasil na frente (12 ou 13 dígitos).
QString nacional(const QString& digitos)
{
    // The length test keeps area code 55 intact: "55987654321" has 11 digits and stays whole,
    // while "5511987654321" has 13 and becomes "11987654321".
    if ((digitos.size() == 12 || digitos.size() == 13) && digitos.startsWith(QLatin1String("55")))
        return digitos.mid(2);
    return digitos;
}

// O mesmo celular: os 9 últimos dígitos iguais e, quando os dois números têm
// DDD, o mesmo DDD.
bool mesmoCelular(const QString& doInteressado, const QString& daPessoa)
{
    const QString a = nacional(Texto::soDigitos(doInteressado));
    const QString b = nacional(Texto::soDigitos(daPessoa));
    // The interessado's number needs at least 10 digits, that is, an area code. This also stops an
    // empty number, whose empty ending would match every person.
    if (Texto::soDigitos(doInteressado).size() <= 9 || !b.endsWith(a.right(9)))
        return false;
    // `a` has at least 10 digits by now, so `b` decides. For "(11) 98765-4321", a person with
    // "98765-4321" matches without an area code, and one with "(21) 98765-4321" does not, because
    // 11 differs from 21.
    if (a.size() >= 10 && b.size() >= 10)
        return a.left(2) == b.left(2);
    return true;
}

// Reads by column name, so the SELECT in `historico` must bring all of these columns; their order
// there is free.
Atividade lerAtividade(const QSqlRecord& r)
{
    Atividade a;
    a.id = r.value(QStringLiteral("id")).toLongLong();
    a.idInteressado = r.value(QStringLiteral("id_interessado")).toLongLong();
    a.em = lerDataHora(r.value(QStringLiteral("em")).toString());
    a.tipo = r.value(QStringLiteral("tipo")).toString();
    a.descricao = r.value(QStringLiteral("descricao")).toString();
    a.idImovel = r.value(QStringLiteral("id_imovel")).toLongLong();
    a.agendadoPara = lerDataHora(r.value(QStringLiteral("agendado_para")).toString());
    a.feito = r.value(QStringLiteral("feito")).toInt() == 1;
    a.login = r.value(QStringLiteral("login")).toString();
    return a;
}

} // namespace

namespace {

// As posições das colunas numa linha de "SELECT * FROM crm_interessados",
// achadas uma vez para a lista toda.
struct Posicoes
{
    // Each position is -1 when the query did not bring that column; `montar` relies on this.
    int id, nome, celular, email, contato, origem, negocio, etapa, corretor, pessoa, imovel, tipos,
        cidade, uf, bairros, valorMin, valorMax, quartos, vagas, observacoes, motivo,
        consentimentoEm, consentimentoTexto, servidor, criado, atualizado;

    explicit Posicoes(const QSqlRecord& r)
        : id(r.indexOf(QStringLiteral("id")))
        , nome(r.indexOf(QStringLiteral("nome")))
        , celular(r.indexOf(QStringLiteral("celular")))
        , email(r.indexOf(QStringLiteral("email")))
        , contato(r.indexOf(QStringLiteral("contato_preferido")))
        , origem(r.indexOf(QStringLiteral("origem")))
        , negocio(r.indexOf(QStringLiteral("negocio")))
        , etapa(r.indexOf(QStringLiteral("etapa")))
        , corretor(r.indexOf(QStringLiteral("id_corretor")))
        , pessoa(r.indexOf(QStringLiteral("id_pessoa")))
        , imovel(r.indexOf(QStringLiteral("id_imovel_interesse")))
        , tipos(r.indexOf(QStringLiteral("tipos")))
        , cidade(r.indexOf(QStringLiteral("cidade")))
        , uf(r.indexOf(QStringLiteral("uf")))
        , bairros(r.indexOf(QStringLiteral("bairros")))
        , valorMin(r.indexOf(QStringLiteral("valor_min")))
        , valorMax(r.indexOf(QStringLiteral("valor_max")))
        , quartos(r.indexOf(QStringLiteral("quartos")))
        , vagas(r.indexOf(QStringLiteral("vagas")))
        , observacoes(r.indexOf(QStringLiteral("observacoes")))
        , motivo(r.indexOf(QStringLiteral("motivo_perda")))
        , consentimentoEm(r.indexOf(QStringLiteral("consentimento_em")))
        , consentimentoTexto(r.indexOf(QStringLiteral("consentimento_texto")))
        , servidor(r.indexOf(QStringLiteral("id_servidor")))
        , criado(r.indexOf(QStringLiteral("criado_em")))
        , atualizado(r.indexOf(QStringLiteral("atualizado_em")))
    {
    }
};

// `valor(i)` dá a coluna i da linha atual (QSqlRecord ou QSqlQuery).
template <typename Valor> Interessado montar(const Posicoes& p, const Valor& valor)
{
    // A missing column gives an empty text or 0 instead of reading at index -1. The two money
    // fields repeat the test because they go through `Dinheiro::deSql`.
    const auto txt = [&valor](int i) { return i < 0 ? QString() : valor(i).toString(); };
    const auto num = [&valor](int i) { return i < 0 ? qint64(0) : valor(i).toLongLong(); };
    Interessado i;
    i.id = num(p.id);
    i.nome = txt(p.nome);
    i.celular = txt(p.celular);
    i.email = txt(p.email);
    i.contatoPreferido = txt(p.contato);
    i.origem = txt(p.origem);
    i.negocio = txt(p.negocio);
    i.etapa = txt(p.etapa);
    i.idCorretor = num(p.corretor);
    i.idPessoa = num(p.pessoa);
    i.idImovelInteresse = num(p.imovel);
    // Skipping empty parts turns '' into an empty list; otherwise an interessado without types
    // would come back with one blank type.
    i.tipos = txt(p.tipos).split(QLatin1Char(','), Qt::SkipEmptyParts);
    i.cidade = txt(p.cidade);
    i.uf = txt(p.uf);
    i.bairros = txt(p.bairros);
    i.valorMin = p.valorMin < 0 ? 0 : Dinheiro::deSql(valor(p.valorMin));
    i.valorMax = p.valorMax < 0 ? 0 : Dinheiro::deSql(valor(p.valorMax));
    i.quartos = int(num(p.quartos));
    i.vagas = int(num(p.vagas));
    i.observacoes = txt(p.observacoes);
    i.motivoPerda = txt(p.motivo);
    i.consentimentoEm = lerDataHora(txt(p.consentimentoEm));
    i.consentimentoTexto = txt(p.consentimentoTexto);
    i.idServidor = txt(p.servidor);
    i.criadoEm = lerDataHora(txt(p.criado));
    i.atualizadoEm = lerDataHora(txt(p.atualizado));
    return i;
}

} // namespace

// Looks the positions up again on each call, which suits a single row. `listar` calls `montar`
// directly to do the lookup once.
Interessado lerInteressado(const QSqlRecord& r)
{
    return montar(Posicoes(r), [&r](int i) { return r.value(i); });
}

// `ok` must not be null, since it is read without a check; `erro` may be. An empty Interessado (id
// 0) has two meanings: with `ok` false the read failed, with `ok` true there is no such row.
// Callers must test `ok` before saving what they got.
Interessado carregar(qint64 id, bool* ok, QString* erro)
{
    QString falha;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT * FROM crm_interessados WHERE id = ?"), {id}, ok, &falha);
    if (!*ok) {
        qWarning().noquote() << "[Crm] interessado" << id << "não lido:" << falha;
        if (erro)
            *erro = falha;
        return {};
    }
    if (linhas.isEmpty())
        return {};
    return lerInteressado(linhas.first());
}

// An id of 0 or less inserts, a positive one updates the whole row, so the caller must pass a
// complete record and not just the changed fields. Returns the id, or 0 with the reason in `erro`.
qint64 salvar(const Interessado& interessado, QString* erro)
{
    QVariantList dados = valores(interessado);
    QString falha;
    qint64 id = interessado.id;
    if (id <= 0) {
        id = DbLocal::novoId(QStringLiteral("crm_interessados"), &falha);
        if (id < 1) {
            if (erro)
                *erro = falha.isEmpty() ? QStringLiteral("sem id para o interessado novo") : falha;
            return 0;
        }
        // Built once from `colunas`, with one mark per column, plus one for `id` in front and one
        // for `criado_em` at the end.
        static const QString inserir = [] {
            QStringList marcas;
            for (qsizetype n = 0; n < colunas().size(); ++n)
                marcas << QStringLiteral("?");
            return QStringLiteral("INSERT INTO crm_interessados (id, %1, criado_em) VALUES (?, "
                                  "%2, ?)")
                .arg(colunas().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
        }();
        // The values must follow the marks of the INSERT: `id` first, then the columns, then
        // `criado_em`.
        dados.prepend(id);
        const QVariant criado = dados.last(); // criado_em: a mesma hora de atualizado_em
        dados << criado;
        if (!Sql::executarPreparado(inserir, dados, &falha)) {
            if (erro)
                *erro = falha;
            return 0;
        }
        return id;
    }
    static const QString atualizar = [] {
        QStringList sets;
        for (const QString& c : colunas())
            sets << c + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE crm_interessados SET %1 WHERE id = ?")
            .arg(sets.join(QStringLiteral(", ")));
    }();
    // The id goes last because the WHERE mark comes after all the SET marks.
    dados << id;
    int linhas = 0;
    if (!Sql::executarPreparado(atualizar, dados, &falha, &linhas)) {
        if (erro)
            *erro = falha;
        return 0;
    }
    // An UPDATE that finds no row is not an SQL error, so the count is what reveals an interessado
    // deleted in the meantime. It is reported as a failure and not inserted again.
    if (linhas < 1) {
        if (erro)
            *erro = QStringLiteral("o interessado não está mais no cadastro.");
        return 0;
    }
    return id;
}

// The activities and the interessado go in one transaction, so a failure in either DELETE does not
// leave half of the removal. The second DELETE runs only if the first succeeded.
bool excluir(qint64 id, QString* erro)
{
    Transacao t;
    QString falha;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    if (!Sql::executar(
            QStringLiteral("DELETE FROM crm_atividades WHERE id_interessado = ?"), {id}, &falha)
        || !Sql::executar(
            QStringLiteral("DELETE FROM crm_interessados WHERE id = ?"), {id}, &falha)) {
        if (erro)
            *erro = falha;
        return false;
    }
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

// A given `etapa` wins over `soAbertos`, which counts only when `etapa` is empty. `ok` may be null
// here. An empty list can mean no match or a failed query; only `ok` tells them apart.
QList<Interessado> listar(const QString& etapa, const QString& busca, bool soAbertos, bool* ok)
{
    QString onde;
    // The current time comes first because its mark sits in the subquery, before the one in WHERE.
    // It limits the next activity to the pending ones from now on; an empty `agendado_para`
    // compares below any date and drops out.
    QVariantList valores{Relogio::agoraTexto()};
    if (!etapa.isEmpty()) {
        onde = QStringLiteral(" WHERE i.etapa = ?");
        valores << etapa;
    } else if (soAbertos) {
        onde = QStringLiteral(" WHERE i.etapa NOT IN ('fechado', 'perdido')");
    }
    // O último contato e a próxima atividade de todos numa consulta só,
    // agrupada (o índice crm_atividades_int serve à junção).
    QSqlQuery q;
    // The rows are read once, in order, so the query need not keep the ones already passed.
    q.setForwardOnly(true);
    QString falha;
    const bool rodou = Sql::executar(q,
        QStringLiteral("SELECT i.*, u.ultimo AS _ultimo, u.proxima AS _proxima FROM "
                       "crm_interessados i LEFT JOIN (SELECT id_interessado, MAX(CASE WHEN feito "
                       "= 1 THEN em END) AS ultimo, MIN(CASE WHEN feito = 0 AND agendado_para >= "
                       "? THEN agendado_para END) AS proxima FROM crm_atividades GROUP BY "
                       "id_interessado) u ON u.id_interessado = i.id")
            + onde + QStringLiteral(" ORDER BY i.atualizado_em DESC, i.id DESC"),
        valores, &falha);
    if (ok)
        *ok = rodou;
    if (!rodou) {
        qWarning().noquote() << "[Crm] listar:" << falha;
        return {};
    }
    const QSqlRecord colunas = q.record();
    const Posicoes p(colunas);
    const int ultimo = colunas.indexOf(QStringLiteral("_ultimo"));
    const int proxima = colunas.indexOf(QStringLiteral("_proxima"));
    // The search runs here and not in SQL, because it compares normalized text. An empty key keeps
    // all rows.
    const QString chave = normalizar(busca);
    const QString digitos = Texto::soDigitos(busca);
    const auto valor = [&q](int i) { return q.value(i); };
    QList<Interessado> lista;
    while (q.next()) {
        Interessado i = montar(p, valor);
        if (!chave.isEmpty()) {
            // Digits are compared apart from punctuation: "11 98" becomes "1198" and finds "(11)
            // 98765-4321". The test on `digitos` matters because a search without digits would
            // otherwise match every phone, as any text contains the empty one.
            const bool acha = normalizar(i.nome).contains(chave)
                || normalizar(i.email).contains(chave)
                || (!digitos.isEmpty() && Texto::soDigitos(i.celular).contains(digitos))
                || normalizar(i.bairros).contains(chave);
            if (!acha)
                continue;
        }
        // These two come from the join and not from the table, so `montar` does not fill them.
        // Without activities they are NULL and are read as empty text.
        i.ultimoContato = lerDataHora(q.value(ultimo).toString());
        i.proximaAtividade = lerDataHora(q.value(proxima).toString());
        lista << i;
    }
    return lista;
}

// Links the interessado to a person in `pessoas`, reusing an existing one with the same phone or
// e-mail and creating one only if none matches. Returns the person's id, or 0 with the reason in
// `erro`. Calling it again is harmless: an interessado already linked returns the stored id and
// nothing is written.
qint64 cadastrarComoPessoa(qint64 idInteressado, QString* erro)
{
    const auto falhar = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return qint64(0);
    };
    bool lido = false;
    QString naoLido;
    Interessado i = carregar(idInteressado, &lido, &naoLido);
    if (!lido)
        return falhar(QStringLiteral("não foi possível ler o interessado: ") + naoLido);
    // A successful read with id 0 means that the row is gone; going on would make `salvar` insert
    // a blank interessado.
    if (i.id <= 0)
        return falhar(QStringLiteral("o interessado não está mais no cadastro."));
    if (i.idPessoa > 0)
        return i.idPessoa;

    // A pessoa e a ligação juntas: se a ligação não grava, a pessoa não fica.
    Transacao t;
    if (!t.aberta())
        return falhar(t.erro());
    bool ok = false;
    QString falha;
    const auto pessoas = Sql::linhas(
        QStringLiteral("SELECT id, celular, email FROM pessoas ORDER BY id"), {}, &ok, &falha);
    if (!ok)
        return falhar(falha);
    qint64 idPessoa = 0;
    const QString email = i.email.trimmed();
    for (const QSqlRecord& p : pessoas) {
        const bool pelaFone = mesmoCelular(i.celular, p.value(1).toString());
        // An empty e-mail never matches; otherwise an interessado without one would be linked to
        // the first person without one.
        const bool peloEmail
            = !email.isEmpty() && email.compare(p.value(2).toString(), Qt::CaseInsensitive) == 0;
        if (pelaFone || peloEmail) {
            // Rows come in id order and the search stops at the first match, so with several
            // candidates the lowest id wins.
            idPessoa = p.value(0).toLongLong();
            break;
        }
    }
    if (idPessoa <= 0) {
        Pessoas::Valores v;
        // Each column of the person's sheet starts as '', and the known ones are then filled in
        // over it.
        for (const QString& c : Pessoas::colunasDaFicha())
            v.insert(c, QStringLiteral(""));
        v.insert(QStringLiteral("tipo_pessoa"), QStringLiteral("PF"));
        v.insert(QStringLiteral("nome"), i.nome);
        v.insert(QStringLiteral("celular"), i.celular);
        v.insert(QStringLiteral("email"), i.email);
        v.insert(QStringLiteral("observacoes"), QStringLiteral("Veio do CRM (interessado)."));
        v.insert(QStringLiteral("nacionalidade"), QStringLiteral("brasileira"));
        v.insert(QStringLiteral("avisar_email"), QStringLiteral("1"));
        v.insert(QStringLiteral("avisar_whats"), QStringLiteral("1"));
        const Pessoas::Gravacao g = Pessoas::gravar(0, v);
        if (!g.gravou() || g.id <= 0)
            return falhar(g.erroPessoa);
        idPessoa = g.id;
    }
    i.idPessoa = idPessoa;
    // Goes through the full save, so `atualizado_em` changes too and the interessado rises in the
    // list.
    if (salvar(i, &falha) <= 0)
        return falhar(falha);
    if (!t.confirmar())
        return falhar(t.erro());
    return idPessoa;
}

// Writes the activity and, with `subir`, also moves the interessado up in `listar` through
// `atualizado_em`. It opens no transaction of its own: the caller must hold one so that both
// writes stand or fall together, as `registrarAtividade` does. The id, time and login set in `a`
// are ignored; a new id, the current time and the current user are written.
qint64 inserirAtividade(const Atividade& a, QString* erro, bool subir)
{
    const auto falhar = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return qint64(0);
    };
    QString falha;
    const qint64 id = DbLocal::novoId(QStringLiteral("crm_atividades"), &falha);
    if (id < 1)
        return falhar(falha.isEmpty() ? QStringLiteral("sem id para a atividade") : falha);
    // Taken once, so the activity and the interessado get exactly the same time.
    const QString quando = Relogio::agoraTexto();
    if (!Sql::executarPreparado(
            QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                           "tipo, descricao, id_imovel, agendado_para, feito, "
                           "login) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, a.idInteressado, quando, texto(a.tipo), texto(a.descricao.trimmed()), a.idImovel,
                texto(textoDataHora(a.agendadoPara)), a.feito ? 1 : 0,
                texto(Usuarios::atual().login)},
            &falha))
        return falhar(falha);
    if (subir
        && !Sql::executarPreparado(
            QStringLiteral("UPDATE crm_interessados SET atualizado_em = ? WHERE id = ?"),
            {quando, a.idInteressado}, &falha))
        return falhar(falha);
    return id;
}

qint64 registrarAtividade(const Atividade& a, QString* erro)
{
    // Aninhada: dentro da transação de quem chama, é uma parte dela.
    Transacao t(Transacao::Aninhada);
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return 0;
    }
    // On failure `erro` is already filled by `inserirAtividade`, and the return comes before
    // `confirmar`.
    const qint64 id = inserirAtividade(a, erro);
    if (id <= 0)
        return 0;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return 0;
    }
    return id;
}

bool marcarFeito(qint64 idAtividade, bool feito, QString* erro)
{
    return Sql::executar(QStringLiteral("UPDATE crm_atividades SET feito = ? WHERE id = ?"),
        {feito ? 1 : 0, idAtividade}, erro);
}

bool excluirAtividade(qint64 idAtividade, QString* erro)
{
    return Sql::executar(
        QStringLiteral("DELETE FROM crm_atividades WHERE id = ?"), {idAtividade}, erro);
}

// `ok` must not be null. The order is newest first by the scheduled time, or by the time of record
// when nothing was scheduled: an activity noted on the 1st for the 20th comes above one noted on
// the 10th.
QList<Atividade> historico(qint64 idInteressado, bool* ok)
{
    QString falha;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT id, id_interessado, em, tipo, descricao, id_imovel, agendado_para, "
                       "feito, login FROM crm_atividades WHERE id_interessado = ? ORDER BY "
                       "COALESCE(NULLIF(agendado_para, ''), em) DESC, id DESC"),
        {idInteressado}, ok, &falha);
    if (!*ok) {
        qWarning().noquote() << "[Crm] historico:" << falha;
        return {};
    }
    QList<Atividade> lista;
    lista.reserve(linhas.size());
    for (const QSqlRecord& r : linhas)
        lista << lerAtividade(r);
    return lista;
}

QString linkWhatsApp(const QString& celular, const QString& texto)
{
    QString numero = Texto::soDigitos(celular);
    // 10 or 11 digits are an area code and a number, so the country code is added: "(11)
    // 98765-4321" gives "5511987654321". Other lengths go as they are, including those that
    // already carry 55.
    if (numero.size() == 10 || numero.size() == 11)
        numero.prepend(QStringLiteral("55"));
    // The environment variable replaces the default base. The number is glued right after it, so
    // the value needs its own final slash.
    QString base = qEnvironmentVariable("VINDARA_WHATSAPP_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://wa.vindara.invalid/");
    // Encoding keeps the message in a single parameter: an "&" becomes "%26" and a line break
    // "%0A". The result is pure ASCII, so `fromLatin1` loses nothing.
    return base + numero + QStringLiteral("?text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

} // namespace Crm
