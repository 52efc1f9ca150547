/*
 * Checks the rules for users and for the single access by calling Usuarios and AuthSistema
 * directly, with no window. Starting states are mostly written by SQL through inserir() and
 * gravarAcesso(), which go around the rules under test; the result is then read back from the
 * database or from the current user. Which store answers depends on the data: with no users the
 * login lives in cfg_acesso, and once there are some the usuarios table rules. The data-driven
 * tests take their rows from the function of the same name ending in _data, and rows made by
 * inserir() share one hash computed at the start.
 */
#include "Apoio.h"
#include "ApoioUsuarios.h"
#include "AuthSistema.h"
#include "CfgApp.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "OrvalisUsuarios.h"
#include "Usuarios.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <sodium.h>

// Regras da camada de usuários e do acesso único, sobre um banco novo por teste.
class TstUsuariosRegras : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioUsuarios::Sessao> m_sessao;
    // The password that matches it is abc-1234, so that one opens whatever user inserir() creates.
    QString m_hashAbc; // hash de "abc", feito uma vez (cada hash custa 64 MiB)

    // Writes the row without Usuarios::salvar(), which lets a test build states without passing
    // its checks or being logged in. The optional arguments are positional: activity, name,
    // permissions as JSON text, and the right to publish. A failed insert gives a warning and the
    // id is returned all the same.
    qint64 inserir(const QString& login, bool administrador, bool ativo = true,
        const QString& nome = QString(), const QString& permissoes = QStringLiteral("{}"),
        bool publicar = false)
    {
        const qint64 id = DbLocal::novoId(QStringLiteral("usuarios"));
        QSqlQuery q;
        q.prepare(
            QStringLiteral("INSERT INTO usuarios (id, login, nome, senha_hash, administrador, "
                           "ativo, publicar_anuncios, permissoes, criado_em) VALUES (?, ?, ?, "
                           "?, ?, ?, ?, ?, '2026-01-01 08:00:00')"));
        // The values are bound by position, so this order has to follow the column list in the
        // INSERT.
        q.addBindValue(id);
        q.addBindValue(login);
        q.addBindValue(nome);
        q.addBindValue(m_hashAbc);
        q.addBindValue(administrador ? 1 : 0);
        q.addBindValue(ativo ? 1 : 0);
        q.addBindValue(publicar ? 1 : 0);
        q.addBindValue(permissoes);
        if (!q.exec())
            qWarning() << "inserir" << login << "falhou";
        return id;
    }

    // Stores a login and hash exactly as given, spaces included, without creating the first
    // administrator as AuthSistema::definirLoginESenha() may do.
    void gravarAcesso(const QString& login, const QString& hash)
    {
        // The row with id 1 must exist first: an UPDATE that finds no row succeeds and changes
        // nothing.
        AuthSistema::garantirRegistro();
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE cfg_acesso SET login = ?, senha_hash = ? WHERE id = 1"));
        q.addBindValue(login);
        q.addBindValue(hash);
        QVERIFY(q.exec());
    }

    // Gives -1 when the table can't be read, so that a failure is not taken for an empty table.
    int contarUsuarios()
    {
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM usuarios"));
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    // Runs once, before the first init(), so no test may change this hash.
    void initTestCase() { m_hashAbc = OrvalisUsuarios::gerarHash(QStringLiteral("abc-1234")); }

    // Qt Test calls this for each data row as well as for each plain test, so rows don't see what
    // earlier ones stored.
    void init()
    {
        m_sessao = std::make_unique<ApoioUsuarios::Sessao>();
        QVERIFY2(m_sessao->pronta(), qPrintable(m_sessao->erro()));
    }

    void cleanup() { m_sessao.reset(); }

    void regrasDeSalvar_data()
    {
        // The values streamed into a row must follow these columns in number, order and type, as
        // the types are checked while the tests run.
        QTest::addColumn<QString>("alvo"); // "novo", "admin" ou "recepcao"
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("outroAdmin"); // há um segundo administrador ativo
        QTest::addColumn<QString>("erro"); // vazio: grava

        const QString duplicado = QStringLiteral("Já existe um usuário com esse login.");
        const QString ultimoAdmin = QStringLiteral(
            "Precisa haver pelo menos um usuário administrador ativo: marque outro antes.");
        // Three spaces count as blank because the login is trimmed before it is checked. The
        // password is valid, so the login is the one reason to refuse.
        QTest::newRow("login em branco") << "novo"
                                         << "   " << false << true << "x-123456" << false
                                         << QStringLiteral("O login não pode ficar em branco.");
        QTest::newRow("novo sem senha") << "novo"
                                        << "maria" << false << true << "" << false
                                        << QStringLiteral("Defina a senha do usuário novo.");
        // Here and in the next row the login matches an existing one only after letter case and
        // spaces are ignored.
        QTest::newRow("novo repetindo login em outra caixa")
            << "novo"
            << "ADMIN" << false << true << "x-123456" << false << duplicado;
        QTest::newRow("novo repetindo login com espaços")
            << "novo"
            << "  Recepcao " << false << true << "x-123456" << false << duplicado;
        QTest::newRow("existente tomando login de outro")
            << "recepcao"
            << "admin" << false << true << "" << false << duplicado;
        QTest::newRow("novo válido") << "novo"
                                     << " maria " << false << true << "x-123456" << false << "";
        // A new administrator may start out inactive, because the existing one still satisfies the
        // rule of at least one active administrator.
        QTest::newRow("novo administrador desativado")
            << "novo"
            << "joao" << true << false << "x-123456" << false << "";
        // There are two ways to lose the last active administrator, by removing the mark or by
        // deactivating the user, and this row and the next cover them. The same changes are
        // accepted further down, where a second administrator exists.
        QTest::newRow("único admin perde a marca")
            << "admin"
            << "admin" << false << true << "" << false << ultimoAdmin;
        QTest::newRow("único admin desativado")
            << "admin"
            << "admin" << true << false << "" << false << ultimoAdmin;
        QTest::newRow("admin perde a marca havendo outro")
            << "admin"
            << "admin" << false << true << "" << true << "";
        QTest::newRow("admin desativado havendo outro")
            << "admin"
            << "admin" << true << false << "" << true << "";
        QTest::newRow("não administrador desativado")
            << "recepcao"
            << "recepcao" << false << false << "" << false << "";
        // The user's own row must be left out of the search for duplicates, or nobody could fix
        // the letter case of their own login.
        QTest::newRow("o próprio login em outra caixa")
            << "admin"
            << "Admin" << true << true << "" << false << "";
    }

    void regrasDeSalvar()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, login);
        QFETCH(bool, administrador);
        QFETCH(bool, ativo);
        QFETCH(QString, senha);
        QFETCH(bool, outroAdmin);
        QFETCH(QString, erro);

        // These two users exist in every row, so "antes" is 2, or 3 with the second administrator.
        const qint64 idAdmin = inserir(QStringLiteral("admin"), true);
        const qint64 idRecepcao = inserir(QStringLiteral("recepcao"), false);
        if (outroAdmin)
            inserir(QStringLiteral("gerente"), true);
        const int antes = contarUsuarios();

        // A new record has id 0, and that is how salvar() tells an insert from an update.
        Usuarios::Usuario u;
        if (alvo == QLatin1String("admin"))
            u = Usuarios::carregar(idAdmin, OkExigido(), nullptr);
        else if (alvo == QLatin1String("recepcao"))
            u = Usuarios::carregar(idRecepcao, OkExigido(), nullptr);
        const qint64 idAntes = u.id;
        u.login = login;
        // The spaces show where trimming happens: the database gets "Nome", while the record
        // passed in keeps its text.
        u.nome = QStringLiteral("  Nome  ");
        u.administrador = administrador;
        u.ativo = ativo;
        QString texto;
        const bool ok = Usuarios::salvar(u, senha, &texto);
        // Compared on success too, when the message must be empty.
        QCOMPARE(texto, erro);
        QCOMPARE(ok, erro.isEmpty());
        QCOMPARE(u.login, login.trimmed()); // sempre volta aparado
        QCOMPARE(u.nome, QStringLiteral("  Nome  ")); // o nome do registro não muda
        // A refusal must leave no trace: a new record gets no id and no row is added.
        if (!ok) {
            QCOMPARE(u.id, idAntes);
            QCOMPARE(contarUsuarios(), antes);
            return;
        }
        // Read again from the database, because u would show just what was put into it.
        const Usuarios::Usuario lido = Usuarios::carregar(u.id, OkExigido(), nullptr);
        QCOMPARE(lido.login, login.trimmed());
        QCOMPARE(lido.nome, QStringLiteral("Nome"));
        QCOMPARE(lido.administrador, administrador);
        QCOMPARE(lido.ativo, ativo);
        if (idAntes == 0) {
            // Outside a network the ids come from the first block, starting at 1. A computer with
            // number 2 would start at twice tamanhoBlocoIds, as the first-administrator test
            // checks.
            QVERIFY(u.id >= 1 && u.id < DbLocal::tamanhoBlocoIds);
            QCOMPARE(contarUsuarios(), antes + 1);
            // The right password of an inactive user is refused, so the expected result is the
            // same as the active flag.
            QVERIFY(Usuarios::conferirSenha(login, senha) == ativo);
            QSqlQuery q;
            q.prepare(QStringLiteral("SELECT criado_em FROM usuarios WHERE id = ?"));
            q.addBindValue(u.id);
            QVERIFY(q.exec() && q.next());
            // A date in another format would parse as invalid.
            QVERIFY(QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss").isValid());
        }
    }

    void salvarSemSenhaMantemOHash()
    {
        const qint64 id = inserir(QStringLiteral("recepcao"), false);
        inserir(QStringLiteral("admin"), true);
        // An empty password means "keep the present one" for an existing user, whereas a new user
        // is refused without one. Since hashes are salted, finding the same string proves it was
        // not computed again.
        Usuarios::Usuario u = Usuarios::carregar(id, OkExigido(), nullptr);
        u.nome = QStringLiteral("Recepção");
        u.permissoes = {{QStringLiteral("pessoas"), 2}};
        QVERIFY(Usuarios::salvar(u, QString()));
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("recepcao")), m_hashAbc);
        QCOMPARE(Usuarios::carregar(id, OkExigido(), nullptr).permissoes, u.permissoes);
        // The same record saved with a password does replace the hash.
        QVERIFY(Usuarios::salvar(u, QStringLiteral("nova-1234")));
        QVERIFY(ApoioUsuarios::hashDe(QStringLiteral("recepcao")) != m_hashAbc);
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("nova-1234")));
    }

    void salvarOUsuarioLogadoAtualizaOAtual()
    {
        const qint64 id = inserir(QStringLiteral("admin"), true);
        // Without this second administrator, taking the mark from the first would be refused.
        inserir(QStringLiteral("gerente"), true);
        QVERIFY(Usuarios::entrar(QStringLiteral("admin"), QStringLiteral("abc-1234")));
        Usuarios::Usuario u = Usuarios::carregar(id, OkExigido(), nullptr);
        u.administrador = false;
        u.permissoes = {{QStringLiteral("vendas"), 1}};
        u.login = QStringLiteral("Chefe");
        QVERIFY(Usuarios::salvar(u, QString()));
        // Saving the logged user also refreshes the copy held for the session, so the loss of
        // rights takes effect at once, with no new login. The level for "vendas" drops from 3,
        // which an administrator has, to the stored 1, and a code with nothing stored gives 0.
        QCOMPARE(Usuarios::atual().login, QStringLiteral("Chefe"));
        QVERIFY(!Usuarios::atual().administrador);
        QCOMPARE(Usuarios::nivel(QStringLiteral("vendas")), 1);
        QCOMPARE(Usuarios::nivel(QStringLiteral("pessoas")), 0);
    }

    void soQuemGerenciaSalvaUsuarios()
    {
        inserir(QStringLiteral("admin"), true);
        const qint64 id = inserir(QStringLiteral("recepcao"), false);
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        QVERIFY(!Usuarios::podeGerenciarUsuarios());
        // A user without the right tries to promote their own record and change its password in
        // one go. Both parts must be refused, so the mark and the hash are checked separately.
        Usuarios::Usuario u = Usuarios::carregar(id, OkExigido(), nullptr);
        u.administrador = true;
        QString erro;
        QVERIFY(!Usuarios::salvar(u, QStringLiteral("outra-123"), &erro));
        QVERIFY(!erro.isEmpty());
        QVERIFY(!Usuarios::carregar(id, OkExigido(), nullptr).administrador);
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("recepcao")), m_hashAbc);
    }

    void nivelEPublicar_data()
    {
        QTest::addColumn<bool>("logado");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<bool>("publicar");
        QTest::addColumn<QString>("permissoes");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("podePublicar");
        // With nobody logged in, nothing is restricted: the level is 3 and publishing is allowed.
        QTest::newRow("ninguém logado") << false << false << false << "{}"
                                        << "credito" << 3 << true;
        QTest::newRow("admin sem o código") << true << true << false << "{}"
                                            << "vendas" << 3 << true;
        // Publishing depends on the level for "anuncios", not on the code asked about: 2 is enough
        // here, while "vendas", which is not stored, gives 0.
        QTest::newRow("comum sem o código") << true << false << true << "{\"anuncios\":2}"
                                            << "vendas" << 0 << true;
        // An empty code stands for something without a permission of its own, so a common user
        // gets 3 as well.
        QTest::newRow("comum código vazio") << true << false << false << "{}"
                                            << "" << 3 << false;
        QTest::newRow("comum nível guardado") << true << false << false << "{\"vendas\":1}"
                                              << "vendas" << 1 << false;
        // Publishing needs both the user's right and at least level 2 for "anuncios". This row has
        // the right with level 1 and fails; the one without the right has level 3 and fails too.
        QTest::newRow("publica com anúncios 1") << true << false << true << "{\"anuncios\":1}"
                                                << "anuncios" << 1 << false;
        QTest::newRow("publica com anúncios 3") << true << false << true << "{\"anuncios\":3}"
                                                << "anuncios" << 3 << true;
        QTest::newRow("sem direito de publicar") << true << false << false << "{\"anuncios\":3}"
                                                 << "anuncios" << 3 << false;
        QTest::newRow("código sensível à caixa") << true << false << false << "{\"vendas\":2}"
                                                 << "Vendas" << 0 << false;
    }

    void nivelEPublicar()
    {
        QFETCH(bool, logado);
        QFETCH(bool, administrador);
        QFETCH(bool, publicar);
        QFETCH(QString, permissoes);
        QFETCH(QString, codigo);
        QFETCH(int, nivel);
        QFETCH(bool, podePublicar);
        // In the row with nobody logged in the table stays empty as well.
        if (logado) {
            inserir(QStringLiteral("pessoa"), administrador, true, QString(), permissoes, publicar);
            QVERIFY(Usuarios::entrar(QStringLiteral("pessoa"), QStringLiteral("abc-1234")));
            QVERIFY(Usuarios::atual().id != 0);
        }
        QCOMPARE(Usuarios::nivel(codigo), nivel);
        QCOMPARE(Usuarios::podePublicarAnuncios(), podePublicar);
        // Nobody logged in counts as administrator, hence the "or" in the expected value.
        QCOMPARE(Usuarios::ehAdministrador(), !logado || administrador);
        QCOMPARE(Usuarios::podeGerenciarUsuarios(), !logado || administrador);
    }

    void entrar_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("erro");
        // One text for an unknown login and for a wrong password, so the answer does not tell
        // which logins exist.
        const QString incorreto = QStringLiteral("Login ou senha incorretos.");
        QTest::newRow("certo") << "recepcao"
                               << "abc-1234"
                               << "";
        QTest::newRow("espaços e outra caixa") << "  Recepcao  "
                                               << "abc-1234"
                                               << "";
        QTest::newRow("senha errada") << "recepcao"
                                      << "abd-1234" << incorreto;
        QTest::newRow("login que não existe") << "ninguem"
                                              << "abc-1234" << incorreto;
        // The notice about deactivation appears once the password has been proved right; with a
        // wrong one, the next row gets the common message.
        QTest::newRow("desativado com a senha certa")
            << "antigo"
            << "abc-1234"
            << QStringLiteral("Este usuário está desativado. Fale com o administrador do Vindara.");
        QTest::newRow("desativado com a senha errada") << "antigo"
                                                       << "x-123456" << incorreto;
    }

    void entrar()
    {
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(QString, erro);
        const qint64 id = inserir(QStringLiteral("recepcao"), false, true, QStringLiteral("Rê"),
            QStringLiteral("{\"pessoas\":2}"));
        inserir(QStringLiteral("antigo"), false, false);
        QString texto;
        const bool ok = Usuarios::entrar(login, senha, &texto);
        QCOMPARE(texto, erro);
        QCOMPARE(ok, erro.isEmpty());
        // A failed attempt with nobody logged in leaves the id at 0.
        QCOMPARE(Usuarios::atual().id, ok ? id : 0);
        if (ok) {
            // The current login is the stored spelling, even when "  Recepcao  " was typed.
            QCOMPARE(Usuarios::atual().login, QStringLiteral("recepcao"));
            QCOMPARE(Usuarios::atual().nome, QStringLiteral("Rê"));
            QCOMPARE(Usuarios::nivel(QStringLiteral("pessoas")), 2);
            // Uma tentativa errada depois não troca o atual.
            QVERIFY(!Usuarios::entrar(QStringLiteral("antigo"), QStringLiteral("abc-1234")));
            QCOMPARE(Usuarios::atual().id, id);
        }
    }

    void hashQuebradoNoBancoNaoEntra()
    {
        inserir(QStringLiteral("recepcao"), false);
        QSqlQuery q;
        // The text begins like a real hash but has no parameters, salt or result. It must end as
        // an ordinary wrong password, not as an error of its own.
        QVERIFY(
            q.exec(QStringLiteral("UPDATE usuarios SET senha_hash = '$argon2id$v=19$quebrado'")));
        QString erro;
        QVERIFY(!Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234"), &erro));
        QCOMPARE(erro, QStringLiteral("Login ou senha incorretos."));
        QVERIFY(!Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
    }

    void hashFracoRefeitoNoLogin()
    {
        // 8 KiB e uma passada: aceito, mas trocado pelo de agora depois do login certo.
        char fraco[crypto_pwhash_STRBYTES] = {};
        // The 8 is the password length, 1 the number of passes and 8192 the memory in bytes.
        QVERIFY(crypto_pwhash_argon2id_str(fraco, "abc-1234", 8, 1, 8192) == 0);
        const qint64 id = inserir(QStringLiteral("recepcao"), false);
        // A second user, there to catch a rewrite that would reach more rows than the one logging
        // in.
        inserir(QStringLiteral("outra-123"), false);
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE usuarios SET senha_hash = ? WHERE id = ?"));
        q.addBindValue(QString::fromLatin1(fraco));
        q.addBindValue(id);
        QVERIFY(q.exec());

        // A wrong password must not cause a rewrite: the new hash is made from the text typed,
        // which would then become the password.
        QVERIFY(!Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abd-1234")));
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("recepcao")), QString::fromLatin1(fraco));
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        const QString novo = ApoioUsuarios::hashDe(QStringLiteral("recepcao"));
        QVERIFY(novo != QString::fromLatin1(fraco));
        // In this notation m is in KiB, so 65536 is 64 MiB, with two passes and one lane.
        QVERIFY(novo.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")));
        QVERIFY(!OrvalisUsuarios::hashFraco(novo));
        // The hash is already up to date, so a second login has to leave it alone. A new one would
        // have another salt and the comparison below would fail.
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("recepcao")), novo);
        // O hash do outro usuário não mudou.
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("outra-123")), m_hashAbc);
    }

    void hashFracoDoAcessoUnicoRefeito()
    {
        char fraco[crypto_pwhash_STRBYTES] = {};
        QVERIFY(crypto_pwhash_argon2id_str(fraco, "abc-1234", 8, 1, 8192) == 0);
        // Written directly, since definirLoginESenha() would make its own hash and the weak one
        // could not get in.
        gravarAcesso(QStringLiteral("chefe"), QString::fromLatin1(fraco));
        // Computador da rede que não cria o primeiro administrador: vale o acesso único.
        QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("computador"), QStringLiteral("3")));
        QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("responsavel"), QStringLiteral("0")));
        // Checking the password is what triggers the rewrite here, without any user being created.
        QVERIFY(
            AuthSistema::conferirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        QCOMPARE(contarUsuarios(), 0);
        QSqlQuery q(QStringLiteral("SELECT senha_hash FROM cfg_acesso WHERE id = 1"));
        QVERIFY(q.next());
        const QString novo = q.value(0).toString();
        QVERIFY(novo != QString::fromLatin1(fraco));
        QVERIFY(!OrvalisUsuarios::hashFraco(novo));
        // The replacement must still be a hash of the same password.
        QVERIFY(OrvalisUsuarios::conferirHash(novo, QStringLiteral("abc-1234")));
    }

    // A stored hash carries its own cost, and checking it means doing that much work. This one
    // asks for 4294967295 passes, the largest 32-bit number, so it has to be refused before the
    // computation starts or the login would hang.
    void hashComCustoHostilNaoEntra()
    {
        inserir(QStringLiteral("recepcao"), false);
        const QString hostil = QStringLiteral(
            "$argon2id$v=19$m=8,t=4294967295,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE usuarios SET senha_hash = ?"));
        q.addBindValue(hostil);
        QVERIFY(q.exec());
        QString erro;
        QVERIFY(!Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234"), &erro));
        QCOMPARE(erro, QStringLiteral("Login ou senha incorretos."));
        // The refused hash stays as it was; a rewrite needs a correct login first.
        QCOMPARE(ApoioUsuarios::hashDe(QStringLiteral("recepcao")), hostil);
    }

    void conferirETrocarSenha()
    {
        inserir(QStringLiteral("recepcao"), false);
        inserir(QStringLiteral("antigo"), false, false);
        // The login ignores spaces and letter case, while the password is compared exactly, as the
        // next line shows.
        QVERIFY(Usuarios::conferirSenha(QStringLiteral(" RECEPCAO "), QStringLiteral("abc-1234")));
        QVERIFY(!Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("ABC-1234")));
        QVERIFY(!Usuarios::conferirSenha(QStringLiteral("antigo"), QStringLiteral("abc-1234")));
        QString erro;
        QVERIFY(!Usuarios::trocarSenha(QStringLiteral("recepcao"), QString(), &erro));
        QCOMPARE(erro, QStringLiteral("A senha não pode ficar em branco."));
        // The password is valid here, so the unknown login is what gets refused.
        QVERIFY(
            !Usuarios::trocarSenha(QStringLiteral("ninguem"), QStringLiteral("x-123456"), &erro));
        QCOMPARE(erro, QStringLiteral("Usuário não encontrado."));
        // The login is trimmed, but the spaces in the password are part of it: further down the
        // version without them is refused.
        QVERIFY(Usuarios::trocarSenha(
            QStringLiteral("Recepcao "), QStringLiteral(" nova-1234 "), &erro));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral(" nova-1234 ")));
        QVERIFY(!Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("nova-1234")));
        // Também troca a de um desativado.
        QVERIFY(Usuarios::trocarSenha(QStringLiteral("antigo"), QStringLiteral("y-123456"), &erro));
    }

    void perfis_data()
    {
        // The four counts say how many screens get levels 0 to 3, and they add up to 18 in each
        // row: 4 + 14 for the attendant, 1 + 17 for the consultation profile.
        QTest::addColumn<int>("perfil");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<int>("emZero");
        QTest::addColumn<int>("emUm");
        QTest::addColumn<int>("emDois");
        QTest::addColumn<int>("emTres");
        QTest::newRow("administrador") << 0 << true << 0 << 0 << 0 << 18;
        QTest::newRow("atendente") << 1 << false << 0 << 4 << 14 << 0;
        QTest::newRow("consulta") << 2 << false << 1 << 17 << 0 << 0;
        QTest::newRow("outro número é atendente") << 7 << false << 0 << 4 << 14 << 0;
    }

    void perfis()
    {
        QFETCH(int, perfil);
        QFETCH(bool, administrador);
        QFETCH(int, emZero);
        QFETCH(int, emUm);
        QFETCH(int, emDois);
        QFETCH(int, emTres);
        Usuarios::Usuario u;
        u.login = QStringLiteral("fica");
        u.ativo = false;
        // The record starts with the opposite marks and a permission that is in no profile, so
        // values left untouched by aplicarPerfil() would show.
        u.administrador = !administrador;
        u.publicar_anuncios = !administrador;
        u.permissoes = {{QStringLiteral("sobra"), 3}};
        u.aplicarPerfil(perfil);
        QCOMPARE(u.administrador, administrador);
        QCOMPARE(u.publicar_anuncios, administrador);
        QCOMPARE(u.login, QStringLiteral("fica"));
        QVERIFY(!u.ativo);
        // The old permissions must be replaced and not merged: with "sobra" still there the size
        // would be 19.
        QCOMPARE(u.permissoes.size(), 18);
        // Positions 0 to 3 are counters indexed by the level itself, so the levels have to stay
        // within that range.
        QList<int> contagem(4, 0);
        for (int n : std::as_const(u.permissoes))
            ++contagem[n];
        QCOMPARE(contagem, QList<int>({emZero, emUm, emDois, emTres}));
        // These four codes are the whole count of 4 at level 1, so the other 14 are at level 2.
        if (perfil == 1)
            for (const char* c : {"nfse", "repasses", "configuracoes", "informe_ir"})
                QCOMPARE(u.permissoes.value(QString::fromLatin1(c)), 1);
        // The single level 0 of this profile.
        if (perfil == 2)
            QCOMPARE(u.permissoes.value(QStringLiteral("configuracoes")), 0);
    }

    void telasEMenu()
    {
        // The same 18 as in the profiles, so a screen added to the list changes the counts in
        // perfis_data() too.
        QCOMPARE(Usuarios::telas().size(), 18);
        QCOMPARE(Usuarios::telas().first().codigo, QStringLiteral("imoveis"));
        QCOMPARE(Usuarios::telas().last().codigo, QStringLiteral("configuracoes"));
        // A menu group leads to one screen code, which need not resemble the menu's name.
        QCOMPARE(
            Usuarios::telaDoMenu(QStringLiteral("Financeiro")), QStringLiteral("contas_pagar"));
        QCOMPARE(Usuarios::telaDoMenu(QStringLiteral("Anúncios")), QStringLiteral("anuncios"));
        // The menu text is matched with its letter case, and entries without a screen of their own
        // give an empty code.
        QVERIFY(Usuarios::telaDoMenu(QStringLiteral("financeiro")).isEmpty());
        QVERIFY(Usuarios::telaDoMenu(QStringLiteral("Início")).isEmpty());
        QVERIFY(Usuarios::telaDoMenu(QStringLiteral("Condomínio")).isEmpty());
    }

    void listarAtivosPrimeiroPorNome()
    {
        inserir(QStringLiteral("z"), false, false, QStringLiteral("Álvaro"));
        inserir(QStringLiteral("b"), false, true, QStringLiteral("bruna"));
        inserir(QStringLiteral("a"), true, true, QStringLiteral("Ângela"));
        inserir(QStringLiteral("c"), false, true, QStringLiteral("Carlos"));
        inserir(QStringLiteral("d"), false, false, QStringLiteral("Davi"));
        QStringList nomes;
        for (const Usuarios::Usuario& u : Usuarios::listar(OkExigido()))
            nomes << u.nome;
        // Active users come first, then the names in order without regard to accents or case. By
        // plain character codes "Carlos" would come before "bruna" and "Ângela" after both.
        QCOMPARE(nomes, QStringList({"Ângela", "bruna", "Carlos", "Álvaro", "Davi"}));
        // An id that does not exist gives a record with id 0, the same mark as a new user.
        QVERIFY(Usuarios::carregar(987654, OkExigido(), nullptr).id == 0);
        QCOMPARE(ApoioUsuarios::existem(), 1);
    }

    void primeiroAdministrador_data()
    {
        QTest::addColumn<QString>("computador"); // vazio: fora de rede
        QTest::addColumn<QString>("responsavel"); // vazio: sem a chave
        QTest::addColumn<bool>("cria");
        QTest::newRow("sem rede") << ""
                                  << "" << true;
        // In a network the computer marked as responsible creates the administrator, and the mark
        // must be exactly "1": a missing key or " 1" with a space does not count.
        QTest::newRow("computador responsável") << "2"
                                                << "1" << true;
        QTest::newRow("computador não responsável") << "3"
                                                    << "0" << false;
        QTest::newRow("rede sem a chave responsável") << "4"
                                                      << "" << false;
        QTest::newRow("responsável com outro texto") << "5"
                                                     << " 1" << false;
    }

    void primeiroAdministrador()
    {
        QFETCH(QString, computador);
        QFETCH(QString, responsavel);
        QFETCH(bool, cria);
        // An empty column leaves the key out altogether, which is a different state from an empty
        // value.
        if (!computador.isEmpty())
            QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("computador"), computador));
        if (!responsavel.isEmpty())
            QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("responsavel"), responsavel));
        QSqlQuery q;
        // The first administrator takes their name from this registration.
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO meu_cadastro (id, nome) VALUES (1, 'Imobiliária Sol')")));
        // Sem login no acesso único: nada.
        Usuarios::criarPrimeiroAdministrador();
        QCOMPARE(contarUsuarios(), 0);
        // The spaces must be gone from the user created, who logs in below as "chefe".
        gravarAcesso(QStringLiteral(" chefe "), m_hashAbc);
        Usuarios::criarPrimeiroAdministrador();
        QCOMPARE(contarUsuarios(), cria ? 1 : 0);
        if (!cria)
            return;
        Usuarios::criarPrimeiroAdministrador(); // já existe: não repete
        QCOMPARE(contarUsuarios(), 1);
        QVERIFY(Usuarios::entrar(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        const Usuarios::Usuario& u = Usuarios::atual();
        QCOMPARE(u.nome, QStringLiteral("Imobiliária Sol"));
        QVERIFY(u.administrador && u.ativo && u.publicar_anuncios);
        // An administrator needs no stored levels, since a missing code already gives 3.
        QVERIFY(u.permissoes.isEmpty());
        // Computer 2 must give an id of at least 2 × tamanhoBlocoIds. Separate ranges keep
        // computers in a network from handing out the same id.
        if (!computador.isEmpty())
            QVERIFY(u.id >= computador.toLongLong() * DbLocal::tamanhoBlocoIds);
    }

    void minutosBloqueio_data()
    {
        QTest::addColumn<QString>("guardado"); // "-" = nada guardado
        QTest::addColumn<int>("minutos");
        // Text that is not a number falls back to 10 minutes, while a number out of range is
        // brought to the nearest limit, 1 or 120.
        QTest::newRow("nada") << "-" << 10;
        QTest::newRow("letras") << "dez" << 10;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negativo") << "-5" << 1;
        QTest::newRow("quinhentos") << "500" << 120;
        QTest::newRow("trinta") << "30" << 30;
        // Above the largest int, 2147483647, so the conversion fails and gives the default of 10,
        // not the upper limit.
        QTest::newRow("grande demais para int") << "99999999999" << 10;
    }

    void minutosBloqueio()
    {
        QFETCH(QString, guardado);
        QFETCH(int, minutos);
        if (guardado != QLatin1String("-"))
            CfgApp::gravar(QStringLiteral("bloqueio_minutos"), guardado);
        QCOMPARE(AuthSistema::minutosBloqueio(), minutos);
    }

    void definirMinutosBloqueio()
    {
        // The limits apply on writing as well: the stored text is read directly, because
        // minutosBloqueio() would correct it on reading and hide a wrong value.
        AuthSistema::definirMinutosBloqueio(0);
        QCOMPARE(Apoio::cfg(QStringLiteral("bloqueio_minutos")), QStringLiteral("1"));
        AuthSistema::definirMinutosBloqueio(999);
        QCOMPARE(Apoio::cfg(QStringLiteral("bloqueio_minutos")), QStringLiteral("120"));
        AuthSistema::definirMinutosBloqueio(15);
        QCOMPARE(AuthSistema::minutosBloqueio(), 15);
    }

    void usuariosNaoLidos_data()
    {
        // Two kinds of failure: the whole table is missing, or it is there and can be counted but
        // a query that uses "ativo" fails.
        QTest::addColumn<bool>("semTabela");
        QTest::newRow("tabela renomeada") << true;
        QTest::newRow("coluna ativo tirada") << false;
    }

    // Sem os usuários lidos, o acesso único que deu origem ao primeiro
    // administrador não volta a valer: nem entra, nem é regravado.
    void usuariosNaoLidos()
    {
        QFETCH(bool, semTabela);
        gravarAcesso(QStringLiteral("chefe"), m_hashAbc);
        // Creates the user while the table can still be read; the damage comes afterwards.
        Usuarios::criarPrimeiroAdministrador();
        QCOMPARE(contarUsuarios(), 1);
        QVERIFY(semTabela
                ? Apoio::sql(QStringLiteral("ALTER TABLE usuarios RENAME TO usuarios_fora"))
                : Apoio::tirarColuna(QStringLiteral("usuarios"), QStringLiteral("ativo")));
        const QString naoLidos
            = QStringLiteral("Não foi possível ler os usuários deste computador: ");
        QString erro;
        QVERIFY(!AuthSistema::conferirLoginESenha(
            QStringLiteral("chefe"), QStringLiteral("abc-1234"), &erro));
        // Just the start is compared, since what follows the colon is not fixed by this test.
        QVERIFY2(erro.startsWith(naoLidos), qPrintable(erro));
        // Cleared so that the next message is known to come from the second call.
        erro.clear();
        QVERIFY(!AuthSistema::definirLoginESenha(
            QStringLiteral("outro"), QStringLiteral("nova-12345"), &erro));
        QVERIFY2(erro.startsWith(naoLidos), qPrintable(erro));
        // Both columns joined by "|": the login and hash must be as they were before the refused
        // change.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT login, senha_hash FROM cfg_acesso")),
            QStringLiteral("chefe|") + m_hashAbc);
        // Neither yes nor no: with -1 a caller can tell an unreadable table from an empty one,
        // which would let the single access back in.
        QCOMPARE(ApoioUsuarios::existem(), -1);
        QCOMPARE(ApoioUsuarios::acessoCriado(), -1);
    }

    void acessoUnicoAntesDosUsuarios()
    {
        QCOMPARE(ApoioUsuarios::acessoCriado(), 0);
        // Here the login is empty and the flag is true, meaning that the reading worked and
        // nothing is set yet.
        bool loginLido = false;
        QCOMPARE(AuthSistema::loginAtual(&loginLido), QString());
        QVERIFY(loginLido);
        QString erro;
        QVERIFY(!AuthSistema::conferirLoginESenha(
            QStringLiteral("x-123456"), QStringLiteral("y-123456"), &erro));
        QCOMPARE(erro, QStringLiteral("O login ainda não foi configurado."));
        QVERIFY(!AuthSistema::definirLoginESenha(
            QStringLiteral("  "), QStringLiteral("y-123456"), &erro));
        QCOMPARE(erro, QStringLiteral("O login não pode ficar em branco."));
        QVERIFY(!AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QString(), &erro));
        QCOMPARE(erro, QStringLiteral("A senha não pode ficar em branco."));

        // Numa rede sem ser o responsável, o acesso único continua sendo o único.
        QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("computador"), QStringLiteral("3")));
        QVERIFY(ApoioUsuarios::gravarSync(QStringLiteral("responsavel"), QStringLiteral("0")));
        // The password has 9 characters with its outer spaces and 7 without, so accepting it shows
        // that it is not trimmed before its length is measured.
        QVERIFY(AuthSistema::definirLoginESenha(
            QStringLiteral(" chefe "), QStringLiteral(" s s s s "), &erro));
        QCOMPARE(contarUsuarios(), 0);
        QCOMPARE(ApoioUsuarios::acessoCriado(), 1);
        loginLido = false;
        QCOMPARE(AuthSistema::loginAtual(&loginLido), QStringLiteral("chefe"));
        QVERIFY(loginLido);
        QVERIFY(AuthSistema::conferirLoginESenha(
            QStringLiteral("chefe "), QStringLiteral(" s s s s ")));
        // The single access trims the login but respects letter case, so "Chefe" is refused; the
        // users table would accept it.
        QVERIFY(!AuthSistema::conferirLoginESenha(
            QStringLiteral("Chefe"), QStringLiteral(" s s s s "), &erro));
        QCOMPARE(erro, QStringLiteral("Login ou senha incorretos."));
        QVERIFY(!AuthSistema::conferirLoginESenha(
            QStringLiteral("chefe"), QStringLiteral("s s"), &erro));
        QCOMPARE(erro, QStringLiteral("Login ou senha incorretos."));
    }

    void senhaNovaCurtaRecusada_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("serve");
        QTest::newRow("um caractere") << "1" << false;
        QTest::newRow("sete") << "1234567" << false;
        QTest::newRow("oito") << "12345678" << true;
        // Conta caracteres, não unidades UTF-16: 4 emojis são 8 unidades.
        QTest::newRow("quatro emojis") << QString::fromUtf8("😀😀😀😀") << false;
    }

    void senhaNovaCurtaRecusada()
    {
        QFETCH(QString, senha);
        QFETCH(bool, serve);
        const QString motivo = QStringLiteral("A senha precisa ter pelo menos 8 caracteres.");
        QString erro;
        // O primeiro acesso, o usuário novo e a troca de senha seguem a mesma regra.
        QCOMPARE(AuthSistema::definirLoginESenha(QStringLiteral("chefe"), senha, &erro), serve);
        if (!serve) {
            QCOMPARE(erro, motivo);
            // The later steps need "chefe" to exist, so after a refusal it is created with a
            // password that passes.
            QVERIFY(AuthSistema::definirLoginESenha(
                QStringLiteral("chefe"), QStringLiteral("abc-1234"), &erro));
        }
        QVERIFY(AuthSistema::conferirLoginESenha(
            QStringLiteral("chefe"), serve ? senha : QStringLiteral("abc-1234")));
        // A new record, saved with nobody logged in, which is allowed to manage users.
        Usuarios::Usuario u;
        u.login = QStringLiteral("maria");
        erro.clear();
        QCOMPARE(Usuarios::salvar(u, senha, &erro), serve);
        QCOMPARE(erro, serve ? QString() : motivo);
        erro.clear();
        // In the accepted row this is the password "chefe" already has; repeating it is not an
        // error.
        QCOMPARE(Usuarios::trocarSenha(QStringLiteral("chefe"), senha, &erro), serve);
        QCOMPARE(erro, serve ? QString() : motivo);
    }

    void acessoUnicoViraPrimeiroAdministrador()
    {
        // Outside a network this call stores the single access and creates the administrator
        // together.
        QVERIFY(
            AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        QCOMPARE(contarUsuarios(), 1);
        QCOMPARE(ApoioUsuarios::acessoCriado(), 1);
        // Com usuários, a regra da tabela vale (sem caixa) e o usuário fica logado.
        QVERIFY(
            AuthSistema::conferirLoginESenha(QStringLiteral("CHEFE"), QStringLiteral("abc-1234")));
        // Checking the login through AuthSistema also logs the user in once there are users.
        QVERIFY(Usuarios::atual().id != 0);
        bool loginLido = false;
        // The login comes back as stored, not as the "CHEFE" just typed.
        QCOMPARE(AuthSistema::loginAtual(&loginLido), QStringLiteral("chefe"));
        QVERIFY(loginLido);
        // Trocar a senha agora vai para o usuário.
        QVERIFY(
            AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QStringLiteral("nova-1234")));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("nova-1234")));
        QString erro;
        // With users present, an unknown login is neither created nor used to rename the existing
        // one.
        QVERIFY(!AuthSistema::definirLoginESenha(
            QStringLiteral("outro"), QStringLiteral("x-123456"), &erro));
        QCOMPARE(erro, QStringLiteral("Usuário não encontrado."));
    }
};

// No widgets are used here, so a main without a graphical application is enough.
QTEST_GUILESS_MAIN(TstUsuariosRegras)
#include "tst_usuarios_regras.moc"
