/*
 * Keeps the signed-in user of the program, answers what that user may open or change, and reads
 * and writes the usuarios table. entrar checks the password and copies the row into the shared
 * object behind corrente; nivel, ehAdministrador and podePublicarAnuncios read that object, and
 * salvar refreshes it when the saved user is the signed-in one. While its id is 0 these checks
 * grant full access, so entrar or definirAtual has to run before permissions restrict anything.
 * Queries for whole users select kColunas and hand the row to lerUsuario, so the two must keep the
 * same order.
 */
#include "Usuarios.h"

#include "DbLocal.h"
#include "LinhaDoEscritorio.h"
#include "OrvalisUsuarios.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Usuarios {

namespace {

// Colunas de toda leitura de usuário, sempre nesta ordem.
const QString kColunas
    = QStringLiteral("id, login, nome, administrador, ativo, publicar_anuncios, permissoes");
// Shared by the unknown login and the wrong password in entrar, so the message does not tell which
// of the two failed.
const QString kLoginOuSenha = QStringLiteral("Login ou senha incorretos.");

// Returns a reference to a single static object, created on first use, so a write by entrar, sair,
// definirAtual or salvar is seen by the next permission check.
Usuario& corrente()
{
    static Usuario u;
    return u;
}

void escrever(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

// Hash guardado do login (busca sem caixa), ou vazio quando não há.
bool lerHash(const QString& sql, const QString& login, QString* hash, Usuario* usuario)
{
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(login.trimmed());
    if (!q.exec() || !q.next())
        return false;
    // With a usuario to fill, the query must select kColunas first and the hash right after: seven
    // columns take indexes 0 to 6, which puts the hash at 7. Without one, the hash is the first
    // column.
    if (usuario) {
        *usuario = lerUsuario(q, 0);
        *hash = q.value(7).toString();
    } else {
        *hash = q.value(0).toString();
    }
    return true;
}

} // namespace

// Replaces all earlier permissions, including ones adjusted by hand, and changes only this object;
// salvar is what stores the result. A value other than Administrador or Consulta falls into the
// last branch: level 1 on the four screens named there and 2 on the others.
void Usuario::aplicarPerfil(int perfil)
{
    permissoes.clear();
    administrador = perfil == Administrador;
    publicar_anuncios = perfil == Administrador;
    for (const Tela& t : telas()) {
        int n = 0;
        if (perfil == Administrador)
            n = 3;
        else if (perfil == Consulta)
            n = 1;
        else
            n = (t.codigo == QLatin1String("nfse") || t.codigo == QLatin1String("repasses")
                    || t.codigo == QLatin1String("configuracoes")
                    || t.codigo == QLatin1String("informe_ir"))
                ? 1
                : 2;
        permissoes.insert(t.codigo, n);
    }
    // Has to come after the loop: insert replaces the 1 that the loop has just stored for this
    // screen.
    if (perfil == Consulta)
        permissoes.insert(QStringLiteral("configuracoes"), 0);
}

// Reads seven consecutive columns by position, starting at primeira: with primeira = 2, the login
// comes from column 3. The query must already be on a row. A flag is true only when its column
// holds 1, so NULL, which converts to 0, reads as false.
Usuario lerUsuario(const QSqlQuery& q, int primeira)
{
    Usuario u;
    u.id = q.value(primeira).toLongLong();
    u.login = q.value(primeira + 1).toString();
    u.nome = q.value(primeira + 2).toString();
    u.administrador = q.value(primeira + 3).toLongLong() == 1;
    u.ativo = q.value(primeira + 4).toLongLong() == 1;
    u.publicar_anuncios = q.value(primeira + 5).toLongLong() == 1;
    u.permissoes = OrvalisUsuarios::permissoesDeJson(q.value(primeira + 6).toString());
    return u;
}

// The reference follows the shared object: after sair or another entrar it shows the new state.
// Copy it to keep the earlier user.
const Usuario& atual()
{
    return corrente();
}

void definirAtual(const Usuario& usuario)
{
    corrente() = usuario;
}

void sair()
{
    corrente() = Usuario();
}

// The order of the tests matters: the full-access cases are settled before the permission map is
// read, so an administrator's map may be empty. For the others, a code absent from the map counts
// as 0.
int nivel(const QString& codigo)
{
    const Usuario& u = corrente();
    if (u.id == 0 || u.administrador)
        return 3;
    // telaDoMenu returns an empty code for a menu name it does not map; such a code is not
    // restricted here.
    if (codigo.isEmpty())
        return 3;
    return u.permissoes.value(codigo, 0);
}

bool ehAdministrador()
{
    return corrente().id == 0 || corrente().administrador;
}

bool podeGerenciarUsuarios()
{
    return ehAdministrador();
}

// Other users need both the flag and level 2 on the anuncios screen: the flag with level 1 gives
// false, and so does level 3 without the flag.
bool podePublicarAnuncios()
{
    const Usuario& u = corrente();
    if (u.id == 0 || u.administrador)
        return true;
    if (!u.publicar_anuncios)
        return false;
    return nivel(QStringLiteral("anuncios")) >= 2;
}

// Counts active users only, so a table holding nothing but deactivated ones gives false. Look at
// ok before using the answer, as criarPrimeiroAdministrador does.
bool existem(bool* ok, QString* erro)
{
    return Sql::contar(
               QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE ativo = 1"), {}, ok, erro)
        > 0;
}

// Only compares: it neither signs the user in nor renews the hash. The query filters by ativo, so
// a deactivated user gets false even with the right password.
bool conferirSenha(const QString& login, const QString& senha)
{
    QString hash;
    if (!lerHash(QStringLiteral("SELECT senha_hash FROM usuarios WHERE login = ? COLLATE NOCASE "
                                "AND ativo = 1"),
            login, &hash, nullptr))
        return false;
    return OrvalisUsuarios::conferirHash(hash, senha);
}

bool trocarSenha(const QString& login, const QString& senhaNova, QString* erro)
{
    if (senhaNova.isEmpty()) {
        escrever(erro, QStringLiteral("A senha não pode ficar em branco."));
        return false;
    }
    if (const QString curta = OrvalisUsuarios::conferirSenhaNova(senhaNova); !curta.isEmpty()) {
        escrever(erro, curta);
        return false;
    }
    QString erroHash;
    const QString hash = OrvalisUsuarios::gerarHash(senhaNova, &erroHash);
    if (hash.isEmpty()) {
        escrever(erro, erroHash);
        return false;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE usuarios SET senha_hash = ? WHERE login = ? COLLATE NOCASE"));
    q.addBindValue(hash);
    q.addBindValue(login.trimmed());
    // An UPDATE that matches no login still runs without error; the count of affected rows is what
    // reveals it.
    if (!q.exec() || q.numRowsAffected() < 1) {
        escrever(erro, QStringLiteral("Usuário não encontrado."));
        return false;
    }
    return true;
}

// Creates the first user from the login and hash kept in cfg_acesso. The hash is copied as it is,
// so the password behind it goes on working without being known here. Once an active user exists,
// further calls create nothing.
void criarPrimeiroAdministrador()
{
    bool lido = false;
    QString erro;
    const bool ha = existem(&lido, &erro);
    if (!lido)
        qWarning().noquote() << "[Usuarios] primeiro administrador não criado: os usuários não "
                                "foram lidos:"
                             << erro;
    // A failed read must not pass for an empty table, or an administrator could be added beside
    // existing users.
    if (!lido || ha)
        return;
    // Numa rede, só o computador responsável cria; os outros recebem a tabela pela rede.
    bool numeroLido = false;
    QString erroNumero;
    const qint64 numero = DbLocal::computador(&numeroLido, &erroNumero);
    if (!numeroLido) {
        qWarning().noquote() << "[Usuarios] primeiro administrador não criado:" << erroNumero;
        return;
    }
    // With numero equal to 0 this test is skipped and the creation goes on.
    if (numero > 0) {
        QSqlQuery r;
        if (!r.exec(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = 'responsavel'"))
            || !r.next() || r.value(0).toString() != QLatin1String("1"))
            return;
    }
    QSqlQuery a;
    if (!a.exec(QStringLiteral("SELECT login, senha_hash FROM cfg_acesso WHERE id = 1"))
        || !a.next())
        return;
    const QString login = a.value(0).toString().trimmed();
    const QString hash = a.value(1).toString();
    if (login.isEmpty() || hash.isEmpty())
        return;
    // The name is optional: if it cannot be read it stays empty and the user is still created.
    QString nome;
    QSqlQuery m;
    if (m.exec(LinhaDoEscritorio::sqlLer(QStringLiteral("nome"))) && m.next())
        nome = m.value(0).toString();

    const qint64 id = DbLocal::novoId(QStringLiteral("usuarios"));
    if (id <= 0)
        return;
    QSqlQuery ins;
    // The empty permissions object is enough, because administrador = 1 makes nivel return 3
    // before it looks at the map.
    ins.prepare(QStringLiteral("INSERT INTO usuarios (id, login, nome, senha_hash, administrador, "
                               "ativo, publicar_anuncios, permissoes, criado_em) VALUES (?, ?, ?, "
                               "?, 1, 1, 1, '{}', ?)"));
    ins.addBindValue(id);
    ins.addBindValue(login);
    ins.addBindValue(nome);
    ins.addBindValue(hash);
    ins.addBindValue(Relogio::agoraTexto());
    if (!ins.exec())
        qWarning() << "[Usuarios] primeiro administrador não criado:" << ins.lastError().text();
}

// ok is written without a test, so it must point to a bool. It reports only whether the query ran:
// an id with no row leaves it true and returns a default Usuario.
Usuario carregar(qint64 id, bool* ok, QString* erro)
{
    QSqlQuery q;
    *ok = Sql::executar(
        q, QStringLiteral("SELECT %1 FROM usuarios WHERE id = ?").arg(kColunas), {id}, erro);
    if (!*ok || !q.next())
        return Usuario();
    return lerUsuario(q, 0);
}

// Unlike conferirSenha, the query does not filter by ativo, so that a deactivated user can get a
// message of their own. The shared user changes only after the checks pass; a refused attempt
// leaves whoever was there before.
bool entrar(const QString& login, const QString& senha, QString* erro)
{
    QString hash;
    Usuario u;
    if (!lerHash(QStringLiteral("SELECT %1, senha_hash FROM usuarios WHERE login = ? COLLATE "
                                "NOCASE")
                     .arg(kColunas),
            login, &hash, &u)) {
        escrever(erro, kLoginOuSenha);
        return false;
    }
    if (!OrvalisUsuarios::conferirHash(hash, senha)) {
        escrever(erro, kLoginOuSenha);
        return false;
    }
    // Só quem sabe a senha descobre que o usuário está desativado.
    if (!u.ativo) {
        escrever(erro,
            QStringLiteral("Este usuário está desativado. Fale com o administrador do Vindara."));
        return false;
    }
    // This is done here because the plain password is at hand, and a new hash cannot be made from
    // the old one. A failure is only logged and does not stop the sign-in.
    renovarHashFraco(
        QStringLiteral("UPDATE usuarios SET senha_hash = ? WHERE id = ? AND senha_hash = ?"), u.id,
        hash, senha);
    corrente() = u;
    return true;
}

// The atualizar statement must take its three values in this order: new hash, id, old hash.
// Matching the old hash as well protects a password changed in the meantime: the UPDATE then finds
// no row and the newer hash stays.
void renovarHashFraco(
    const QString& atualizar, qint64 id, const QString& hash, const QString& senha)
{
    if (!OrvalisUsuarios::hashFraco(hash))
        return;
    QString erro;
    const QString novo = OrvalisUsuarios::gerarHash(senha, &erro);
    if (novo.isEmpty()) {
        qWarning().noquote() << "[Usuarios] hash fraco mantido:" << erro;
        return;
    }
    QSqlQuery q;
    q.prepare(atualizar);
    q.addBindValue(novo);
    q.addBindValue(id);
    q.addBindValue(hash);
    if (!q.exec())
        qWarning().noquote() << "[Usuarios] hash fraco mantido:" << q.lastError().text();
    else if (q.numRowsAffected() > 0)
        qInfo() << "[Usuarios] hash da senha refeito com os custos atuais, registro" << id;
}

// An id of 0 inserts a new user and any other id updates that row. The caller's object is changed
// along the way: the login is trimmed and a new user receives its id. When updating, an empty
// senha keeps the stored password.
bool salvar(Usuario& usuario, const QString& senha, QString* erro)
{
    if (!podeGerenciarUsuarios()) {
        escrever(
            erro, QStringLiteral("Só um administrador do Vindara cadastra e altera usuários."));
        return false;
    }
    usuario.login = usuario.login.trimmed();
    if (usuario.login.isEmpty()) {
        escrever(erro, QStringLiteral("O login não pode ficar em branco."));
        return false;
    }
    if (usuario.id == 0 && senha.isEmpty()) {
        escrever(erro, QStringLiteral("Defina a senha do usuário novo."));
        return false;
    }
    if (!senha.isEmpty()) {
        if (const QString curta = OrvalisUsuarios::conferirSenhaNova(senha); !curta.isEmpty()) {
            escrever(erro, curta);
            return false;
        }
    }
    {
        // Excluding the user's own id lets an existing user be saved without changing the login.
        // The comparison ignores ASCII case, so Ana and ana count as the same login.
        QSqlQuery q;
        q.prepare(
            QStringLiteral("SELECT id FROM usuarios WHERE login = ? COLLATE NOCASE AND id <> ?"));
        q.addBindValue(usuario.login);
        q.addBindValue(usuario.id);
        if (!q.exec()) {
            escrever(erro, q.lastError().text());
            return false;
        }
        if (q.next()) {
            escrever(erro, QStringLiteral("Já existe um usuário com esse login."));
            return false;
        }
    }
    // Runs when the row would stop being, or would not be, an active administrator, and counts the
    // others. With two administrators, demoting the first finds 1 and passes; demoting the second
    // then finds 0 and is refused.
    if (usuario.id != 0 && (!usuario.administrador || !usuario.ativo)) {
        QSqlQuery q;
        q.prepare(
            QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE administrador = 1 AND ativo = "
                           "1 AND id <> ?"));
        q.addBindValue(usuario.id);
        if (!q.exec() || !q.next()) {
            escrever(erro, q.lastError().text());
            return false;
        }
        if (q.value(0).toLongLong() == 0) {
            escrever(erro,
                QStringLiteral("Precisa haver pelo menos um usuário administrador ativo: "
                               "marque outro antes."));
            return false;
        }
    }
    QString hash;
    if (!senha.isEmpty()) {
        QString erroHash;
        hash = OrvalisUsuarios::gerarHash(senha, &erroHash);
        if (hash.isEmpty()) {
            escrever(erro, erroHash);
            return false;
        }
    }
    const QString nome = usuario.nome.trimmed();
    const QString permissoes = OrvalisUsuarios::permissoesParaJson(usuario.permissoes);
    QSqlQuery q;
    if (usuario.id != 0) {
        // The hash column enters the statement only when there is a new password. Its placeholder
        // falls between permissoes and the id, so the binds below must keep that order and the
        // same condition.
        q.prepare(
            QStringLiteral("UPDATE usuarios SET login = ?, nome = ?, administrador = ?, ativo "
                           "= ?, publicar_anuncios = ?, permissoes = ?%1 WHERE id = ?")
                .arg(hash.isEmpty() ? QString() : QStringLiteral(", senha_hash = ?")));
        q.addBindValue(usuario.login);
        q.addBindValue(nome);
        q.addBindValue(usuario.administrador ? 1 : 0);
        q.addBindValue(usuario.ativo ? 1 : 0);
        q.addBindValue(usuario.publicar_anuncios ? 1 : 0);
        q.addBindValue(permissoes);
        if (!hash.isEmpty())
            q.addBindValue(hash);
        q.addBindValue(usuario.id);
    } else {
        QString erroId;
        const qint64 id = DbLocal::novoId(QStringLiteral("usuarios"), &erroId);
        if (id <= 0) {
            escrever(erro, erroId);
            return false;
        }
        usuario.id = id;
        q.prepare(
            QStringLiteral("INSERT INTO usuarios (id, login, nome, senha_hash, administrador, "
                           "ativo, publicar_anuncios, permissoes, criado_em) VALUES (?, ?, ?, "
                           "?, ?, ?, ?, ?, ?)"));
        q.addBindValue(usuario.id);
        q.addBindValue(usuario.login);
        q.addBindValue(nome);
        q.addBindValue(hash);
        q.addBindValue(usuario.administrador ? 1 : 0);
        q.addBindValue(usuario.ativo ? 1 : 0);
        q.addBindValue(usuario.publicar_anuncios ? 1 : 0);
        q.addBindValue(permissoes);
        q.addBindValue(Relogio::agoraTexto());
    }
    if (!q.exec()) {
        escrever(erro, q.lastError().text());
        return false;
    }
    // When users edit their own record, the new permissions apply at once, without signing in
    // again. This comes after the write succeeds, so a failed save leaves the session as it was.
    Usuario& c = corrente();
    if (c.id != 0 && c.id == usuario.id) {
        c.login = usuario.login;
        c.nome = nome;
        c.administrador = usuario.administrador;
        c.ativo = usuario.ativo;
        c.publicar_anuncios = usuario.publicar_anuncios;
        c.permissoes = usuario.permissoes;
    }
    return true;
}

// The codes are the keys of the permission maps, and aplicarPerfil, podePublicarAnuncios and
// telaDoMenu repeat some of them as literals. Renaming one here alone would leave permissions
// under the old key, and nivel would answer 0 for the new one.
const QList<Tela>& telas()
{
    static const QList<Tela> lista = {
        {QStringLiteral("imoveis"), QStringLiteral("Imóveis")},
        {QStringLiteral("pessoas"), QStringLiteral("Pessoas")},
        {QStringLiteral("contratos"), QStringLiteral("Contratos (e vistorias, rescisão)")},
        {QStringLiteral("cotas"), QStringLiteral("Cotas de condomínio")},
        {QStringLiteral("lancamentos"), QStringLiteral("Lançamentos do mês")},
        {QStringLiteral("cobrancas"), QStringLiteral("Cobranças (receber, PIX, avisos)")},
        {QStringLiteral("repasses"), QStringLiteral("Repasses")},
        {QStringLiteral("contas_pagar"), QStringLiteral("Contas a pagar e fluxo de caixa")},
        {QStringLiteral("crm"), QStringLiteral("Interessados (CRM)")},
        {QStringLiteral("chamados"), QStringLiteral("Chamados (consertos)")},
        {QStringLiteral("vendas"), QStringLiteral("Vendas")},
        {QStringLiteral("anuncios"), QStringLiteral("Anúncios")},
        {QStringLiteral("despesas"), QStringLiteral("Despesas do condomínio")},
        {QStringLiteral("nfse"), QStringLiteral("Nota fiscal")},
        {QStringLiteral("documentos"), QStringLiteral("Documentos")},
        {QStringLiteral("informe_ir"), QStringLiteral("Informe para o IR (e DIMOB)")},
        {QStringLiteral("credito"), QStringLiteral("Consulta de crédito (SPC)")},
        {QStringLiteral("configuracoes"),
            QStringLiteral("Configurações (Imobiliária, avisos, contas...)")},
    };
    return lista;
}

// The name must match exactly, accents included; a name outside the map gives an empty string.
// Menu and screen names can differ: Financeiro leads to contas_pagar. A renamed menu entry needs
// its key changed here too.
QString telaDoMenu(const QString& nomeMenu)
{
    static const QHash<QString, QString> mapa = {
        {QStringLiteral("Imóveis"), QStringLiteral("imoveis")},
        {QStringLiteral("Pessoas"), QStringLiteral("pessoas")},
        {QStringLiteral("Contratos"), QStringLiteral("contratos")},
        {QStringLiteral("Lançamentos do mês"), QStringLiteral("lancamentos")},
        {QStringLiteral("Cobranças"), QStringLiteral("cobrancas")},
        {QStringLiteral("Repasses"), QStringLiteral("repasses")},
        {QStringLiteral("Financeiro"), QStringLiteral("contas_pagar")},
        {QStringLiteral("Interessados"), QStringLiteral("crm")},
        {QStringLiteral("Chamados"), QStringLiteral("chamados")},
        {QStringLiteral("Vendas"), QStringLiteral("vendas")},
        {QStringLiteral("Anúncios"), QStringLiteral("anuncios")},
        {QStringLiteral("Nota fiscal"), QStringLiteral("nfse")},
        {QStringLiteral("Documentos"), QStringLiteral("documentos")},
        {QStringLiteral("Informe para o IR"), QStringLiteral("informe_ir")},
        {QStringLiteral("Configurações"), QStringLiteral("configuracoes")},
    };
    return mapa.value(nomeMenu);
}

// ok tells an empty table from a failed read, since both return an empty list. It becomes true
// only after the rows are gone through.
QList<Usuario> listar(bool* ok)
{
    *ok = false;
    QList<Usuario> lista;
    QSqlQuery q;
    // Both texts go into a single arg call, which fills %1 and %2 in one pass, so a percent sign
    // inside either text is not taken for a placeholder.
    if (!q.exec(QStringLiteral("SELECT %1 FROM usuarios ORDER BY ativo DESC, %2")
                    .arg(kColunas, DbLocal::chaveOrdenacao(QStringLiteral("nome"))))) {
        qWarning().noquote() << "[Usuarios] lista não lida:" << q.lastError().text();
        return lista;
    }
    while (q.next())
        lista.append(lerUsuario(q, 0));
    *ok = true;
    return lista;
}

} // namespace Usuarios
