/*
 * Checks password hashing, verification and the JSON form of permissions, with no window involved.
 * Hashes made by gerarHash() go through conferirHash() and also through a Python process with a
 * separate Argon2 implementation, so both sides have to agree on the format. For the cost table,
 * hashCom() makes genuine hashes of "abc" at chosen costs and comCustos() rewrites the cost field
 * of a finished one; each row states what conferirHash() and hashFraco() must answer. The
 * permission tests turn maps into JSON text and back and compare the text.
 */
#include "Apoio.h"
#include "OrvalisUsuarios.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sodium.h>

namespace {

// Hash de "abc" com os custos dados (libsodium), para a tabela dos custos.
QString hashCom(bool argon2i, unsigned long long passadas, size_t memoria)
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative value
    // is a failure.
    if (sodium_init() < 0)
        return {};
    char saida[crypto_pwhash_STRBYTES] = {};
    // Argon2i in libsodium needs at least 3 passes, so lower values are raised. The 3 after "abc"
    // is its length without the terminator. memoria is in bytes, while the hash text states KiB:
    // 8192 becomes m=8.
    const int r = argon2i
        ? crypto_pwhash_argon2i_str(saida, "abc", 3, passadas < 3 ? 3 : passadas, memoria)
        : crypto_pwhash_argon2id_str(saida, "abc", 3, passadas, memoria);
    // The call fails, for example, when the memory cannot be allocated; the caller then gets an
    // empty string.
    return r == 0 ? QString::fromLatin1(saida) : QString();
}

// O mesmo hash com a parte "m=…,t=…,p=…" trocada (o hash em si deixa de valer,
// mas a conta que ele pediria é o que importa).
QString comCustos(const QString& hash, const QString& custos)
{
    // A hash such as "$argon2id$v=19$m=8,t=1,p=1$salt$hash" splits into 6 parts, the first one
    // empty because the text starts with "$", so the costs are at index 3. Text with another
    // number of parts comes back unchanged.
    QStringList partes = hash.split(QLatin1Char('$'));
    if (partes.size() == 6)
        partes[3] = custos;
    return partes.join(QLatin1Char('$'));
}

} // namespace

// Hash das senhas, conferência e o formato das permissões.
class TstUsuariosHash : public QObject
{
    Q_OBJECT

    // Um Python com o módulo argon2 (python3-argon2), conferido uma vez.
    QString pythonComArgon2()
    {
        QStringList candidatos = {QStringLiteral("/usr/bin/python3")};
        const QString doPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!doPath.isEmpty())
            candidatos << doPath;
        for (const QString& p : candidatos) {
            if (!QFile::exists(p))
                continue;
            QProcess pr;
            pr.start(p, {QStringLiteral("-c"), QStringLiteral("import argon2")});
            // A Python that does not start or takes over 20 seconds fails the first condition, and
            // a missing module gives a non-zero exit code. In both cases the next candidate is
            // tried.
            if (pr.waitForFinished(20000) && pr.exitStatus() == QProcess::NormalExit
                && pr.exitCode() == 0)
                return p;
        }
        return {};
    }

    // Confere o hash com a implementação Argon2 do Python; a senha vai pela entrada padrão.
    QJsonObject conferirNoPython(
        const QString& python, const QString& hash, const QByteArray& senha)
    {
        // A wrong password raises VerificationError and is reported as ok = false. Any other
        // exception ends the script before it prints, which reaches the caller as an empty object.
        static const QString script = QStringLiteral(
            "import sys, json\n"
            "from argon2 import extract_parameters\n"
            "from argon2.low_level import verify_secret, Type\n"
            "from argon2.exceptions import VerificationError\n"
            "h = sys.argv[1].encode('ascii')\n"
            "s = sys.stdin.buffer.read()\n"
            "p = extract_parameters(sys.argv[1])\n"
            "try:\n"
            "    ok = verify_secret(h, s, Type.ID)\n"
            "except VerificationError:\n"
            "    ok = False\n"
            "print(json.dumps({'ok': bool(ok), 'tipo': p.type.name, 'versao': p.version,\n"
            "    't': p.time_cost, 'm': p.memory_cost, 'p': p.parallelism,\n"
            "    'sal': p.salt_len, 'tam': p.hash_len}))\n");
        QProcess pr;
        pr.start(python, {QStringLiteral("-c"), script, hash});
        if (!pr.waitForStarted(10000))
            return {};
        pr.write(senha);
        // The script reads its input to the end, so it would wait forever if this channel stayed
        // open.
        pr.closeWriteChannel();
        if (!pr.waitForFinished(60000))
            return {};
        return QJsonDocument::fromJson(pr.readAllStandardOutput()).object();
    }

private Q_SLOTS:
    // Non-ASCII text checks that the password is hashed as UTF-8, outer spaces check that it is
    // not trimmed, and 300 characters check that a long one still verifies.
    void conferidoPorOutraImplementacao_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::newRow("simples") << QStringLiteral("senha123");
        QTest::newRow("acentos") << QStringLiteral("Ação-Ünico ç");
        QTest::newRow("espaços em volta") << QStringLiteral("  com espaço  ");
        QTest::newRow("vazia") << QString();
        QTest::newRow("longa") << QString(300, QLatin1Char('x'));
    }

    void conferidoPorOutraImplementacao()
    {
        QFETCH(QString, senha);
        const QString python = pythonComArgon2();
        if (!Apoio::exigir(!python.isEmpty(),
                QStringLiteral("falta o python3 com o módulo argon2 (python3-argon2)")))
            return;
        QString erro;
        const QString hash = OrvalisUsuarios::gerarHash(senha, &erro);
        QVERIFY2(!hash.isEmpty(), qPrintable(erro));
        QVERIFY(hash.startsWith(QLatin1String("$argon2id$")));
        // libsodium reserves 128 bytes for a hash string including the terminator, so the text
        // itself must be shorter.
        QVERIFY(hash.size() < 128);

        const QJsonObject certo = conferirNoPython(python, hash, senha.toUtf8());
        QCOMPARE(certo.value("ok").toBool(), true);
        QCOMPARE(certo.value("tipo").toString(), QStringLiteral("ID"));
        // 19 is 0x13, the number for Argon2 version 1.3; the hash text carries it as "v=19".
        QCOMPARE(certo.value("versao").toInt(), 19);
        QCOMPARE(certo.value("t").toInt(), 2);
        QCOMPARE(certo.value("m").toInt(), 65536); // KiB = 64 MiB
        QCOMPARE(certo.value("p").toInt(), 1);
        QCOMPARE(certo.value("sal").toInt(), 16);

        // One extra byte must be enough to fail. An empty reply would also read as false here, so
        // it is the earlier positive check that shows the Python side works.
        const QJsonObject errado = conferirNoPython(python, hash, senha.toUtf8() + "!");
        QCOMPARE(errado.value("ok").toBool(), false);
    }

    // Each hash gets its own random salt, so equal passwords give different texts. Stored hashes
    // therefore cannot be compared with each other, only verified.
    void doisHashesDiferemEAmbosConferem()
    {
        const QString a = OrvalisUsuarios::gerarHash(QStringLiteral("mesma"));
        const QString b = OrvalisUsuarios::gerarHash(QStringLiteral("mesma"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(a != b);
        QVERIFY(OrvalisUsuarios::conferirHash(a, QStringLiteral("mesma")));
        QVERIFY(OrvalisUsuarios::conferirHash(b, QStringLiteral("mesma")));
    }

    void senhaErradaRecusada_data()
    {
        QTest::addColumn<QString>("tentativa");
        QTest::addColumn<bool>("confere");
        QTest::newRow("a mesma") << QStringLiteral("Açaí Ç") << true;
        QTest::newRow("sem acento") << QStringLiteral("Acai C") << false;
        QTest::newRow("outra caixa") << QStringLiteral("açaí ç") << false;
        QTest::newRow("espaço a mais") << QStringLiteral("Açaí Ç ") << false;
        QTest::newRow("vazia") << QString() << false;
        // Reads the UTF-8 bytes as Latin-1, so "ç" (C3 A7) turns into the two characters "Ã§" and
        // no longer matches.
        QTest::newRow("latin-1 em vez de UTF-8")
            << QString::fromLatin1(QStringLiteral("Açaí Ç").toUtf8()) << false;
    }

    void senhaErradaRecusada()
    {
        QFETCH(QString, tentativa);
        QFETCH(bool, confere);
        // Static, so the costly hash is computed once and reused by all rows.
        static const QString hash = OrvalisUsuarios::gerarHash(QStringLiteral("Açaí Ç"));
        QCOMPARE(OrvalisUsuarios::conferirHash(hash, tentativa), confere);
    }

    void hashMalformadoRecusado_data()
    {
        QTest::addColumn<QString>("hash");
        const QString bom = OrvalisUsuarios::gerarHash(QStringLiteral("abc"));
        QString trocado = bom;
        // Picks A or B, whichever differs from the present character, so the text is sure to
        // change. The last base64 digit is avoided because it may hold bits that are mere padding.
        trocado[trocado.size() - 3] = trocado.at(trocado.size() - 3) == QLatin1Char('A')
            ? QLatin1Char('B')
            : QLatin1Char('A');
        QTest::newRow("vazio") << QString();
        QTest::newRow("lixo") << QStringLiteral("não é hash");
        QTest::newRow("só o prefixo") << QStringLiteral("$argon2id$");
        QTest::newRow("sem sal nem hash") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$");
        QTest::newRow("cortado") << bom.left(bom.size() / 2);
        QTest::newRow("um caractere trocado") << trocado;
        QTest::newRow("bcrypt") << QStringLiteral(
            "$2y$10$abcdefghijklmnopqrstuuabcdefghijklmnopqrstuvwxyz012");
        // 4294967295 KiB is about 4 TiB, so verification has to refuse before trying to allocate
        // it.
        QTest::newRow("memória absurda") << QStringLiteral(
            "$argon2id$v=19$m=4294967295,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
        // Replaces the character at index 20 and keeps the length. Code that treats the text as a
        // C string would stop at the zero.
        QTest::newRow("zero no meio") << bom.left(20) + QChar(0) + bom.mid(21);
        // The euro sign has no Latin-1 code, so a plain conversion would turn it into some other
        // character.
        QTest::newRow("fora do latin-1") << bom + QStringLiteral("€");
    }

    void hashMalformadoRecusado()
    {
        QFETCH(QString, hash);
        QCOMPARE(OrvalisUsuarios::conferirHash(hash, QStringLiteral("abc")), false);
        // A malformed hash must not match the empty password either.
        QCOMPARE(OrvalisUsuarios::conferirHash(hash, QString()), false);
    }

    // "fraco" marks a hash that is accepted but cheaper than the program's own 64 MiB and 2
    // passes. Refused hashes are expected to give false there, even when their stated costs are
    // low.
    void custosDoHash_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("confere");
        QTest::addColumn<bool>("fraco");
        const QString proprio = OrvalisUsuarios::gerarHash(QStringLiteral("abc"));
        // 8192 bytes and 1 pass are the lowest costs libsodium accepts for argon2id, which keeps
        // this base hash quick to make.
        const QString minimo = hashCom(false, 1, 8192);
        QVERIFY(!proprio.isEmpty() && !minimo.isEmpty());
        QTest::newRow("o do programa") << proprio << true << false;
        QTest::newRow("argon2id com 8 KiB e 1 passada") << minimo << true << true;
        // 67108864 bytes are the usual 64 MiB, so the single pass alone makes this one weak; in
        // the next row the memory, at half the usual, does.
        QTest::newRow("argon2id com 1 passada") << hashCom(false, 1, 67108864) << true << true;
        QTest::newRow("argon2id com 32 MiB") << hashCom(false, 2, 33554432) << true << true;
        QTest::newRow("argon2id mais forte") << hashCom(false, 3, 134217728) << true << false;
        // Feito pelo módulo argon2 do Python, com quatro pistas.
        QTest::newRow("argon2id de outra implementação, p=4")
            << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=4$c2FsdHNhbHRzYWx0c2FsdA$"
                              "IAh8Nn5PA4jozJtSn4xMNWFzxp3UFwR2loqM6S9NEPk")
            << true << false;
        // A genuine hash of "abc", refused only because of its type.
        QTest::newRow("argon2i") << hashCom(true, 3, 67108864) << false << false;
        QTest::newRow("argon2d") << QString(proprio).replace(
            QLatin1String("$argon2id$"), QLatin1String("$argon2d$"))
                                 << false << false;
        QTest::newRow("versão 16")
            << QString(proprio).replace(QLatin1String("$v=19$"), QLatin1String("$v=16$")) << false
            << false;
        // From here on the digest no longer belongs to the stated costs, so a match is impossible
        // anyway. What these rows add is that the answer comes quickly and that hashFraco() stays
        // false.
        QTest::newRow("passadas 2^32-1")
            << comCustos(minimo, QStringLiteral("m=8,t=4294967295,p=1")) << false << false;
        QTest::newRow("passadas acima do teto")
            << comCustos(minimo, QStringLiteral("m=8,t=9,p=1")) << false << false;
        QTest::newRow("passadas zero")
            << comCustos(minimo, QStringLiteral("m=8,t=0,p=1")) << false << false;
        QTest::newRow("memória de 4 TiB")
            << comCustos(minimo, QStringLiteral("m=4294967295,t=1,p=1")) << false << false;
        // 262145 KiB is exactly 1 KiB more than 256 MiB.
        QTest::newRow("memória acima do teto")
            << comCustos(minimo, QStringLiteral("m=262145,t=1,p=1")) << false << false;
        // Argon2 needs at least 8 KiB for each lane, so 4 is too little even with p=1.
        QTest::newRow("memória abaixo do mínimo")
            << comCustos(minimo, QStringLiteral("m=4,t=1,p=1")) << false << false;
        QTest::newRow("paralelismo enorme")
            << comCustos(minimo, QStringLiteral("m=8,t=1,p=16777215")) << false << false;
        // The value is still 8; it is the run of 14 digits that must be refused.
        QTest::newRow("número longo demais")
            << comCustos(minimo, QStringLiteral("m=00000000000008,t=1,p=1")) << false << false;
        QTest::newRow("custo negativo")
            << comCustos(minimo, QStringLiteral("m=8,t=-1,p=1")) << false << false;
        // The costs have to come in the order m, t, p.
        QTest::newRow("custos fora de ordem")
            << comCustos(minimo, QStringLiteral("t=1,m=8,p=1")) << false << false;
        QTest::newRow("lixo") << QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$$") << false << false;
    }

    void custosDoHash()
    {
        QFETCH(QString, hash);
        QFETCH(bool, confere);
        QFETCH(bool, fraco);
        QVERIFY(!hash.isEmpty());
        // Um custo hostil seria horas de conta: a recusa vem antes, num instante.
        // O limite é largo (a máquina pode estar carregada); só pega a trava.
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(OrvalisUsuarios::conferirHash(hash, QStringLiteral("abc")), confere);
        QVERIFY2(relogio.elapsed() < 30000, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(OrvalisUsuarios::hashFraco(hash), fraco);
        // Runs for accepted hashes too, so a row with confere == true cannot pass merely because
        // every password is accepted.
        QVERIFY(!OrvalisUsuarios::conferirHash(hash, QStringLiteral("abd")));
    }

    // Only 0, 1 and 2 have names of their own. Any other number tried here, 5 and -1 included,
    // gets the same name as 3.
    void nomeDoNivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QString>("nome");
        QTest::newRow("0") << 0 << QStringLiteral("Sem acesso");
        QTest::newRow("1") << 1 << QStringLiteral("Só ver");
        QTest::newRow("2") << 2 << QStringLiteral("Alterar");
        QTest::newRow("3") << 3 << QStringLiteral("Alterar e excluir");
        QTest::newRow("5") << 5 << QStringLiteral("Alterar e excluir");
        QTest::newRow("-1") << -1 << QStringLiteral("Alterar e excluir");
    }

    void nomeDoNivel()
    {
        QFETCH(int, nivel);
        QFETCH(QString, nome);
        QCOMPARE(OrvalisUsuarios::nomeDoNivel(nivel), nome);
    }

    // The keys come out in alphabetical order whatever the order of insertion, so the text is
    // stable and can be compared. A level of 0 is written out, not dropped.
    void permissoesParaJson()
    {
        QCOMPARE(OrvalisUsuarios::permissoesParaJson({}), QStringLiteral("{}"));
        const QMap<QString, int> m = {{"vendas", 2}, {"anuncios", 3}, {"crm", 0}};
        QCOMPARE(OrvalisUsuarios::permissoesParaJson(m),
            QStringLiteral("{\"anuncios\":3,\"crm\":0,\"vendas\":2}"));
        QCOMPARE(OrvalisUsuarios::permissoesDeJson(OrvalisUsuarios::permissoesParaJson(m)), m);
    }

    // Broken JSON and a top-level list give an empty map. Inside an object, a value that is not a
    // whole number becomes 0 but keeps its key, and 2.0 still counts as 2.
    void permissoesDeJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("esperado"); // de volta em JSON, para comparar fácil
        QTest::newRow("vazio") << QStringLiteral("{}") << QStringLiteral("{}");
        QTest::newRow("texto vazio") << QString() << QStringLiteral("{}");
        QTest::newRow("quebrado") << QStringLiteral("{\"a\":1") << QStringLiteral("{}");
        QTest::newRow("lista") << QStringLiteral("[1,2]") << QStringLiteral("{}");
        QTest::newRow("fração") << QStringLiteral("{\"a\":2.5}") << QStringLiteral("{\"a\":0}");
        QTest::newRow("texto com número")
            << QStringLiteral("{\"a\":\"2\"}") << QStringLiteral("{\"a\":0}");
        QTest::newRow("bool") << QStringLiteral("{\"a\":true,\"b\":3}")
                              << QStringLiteral("{\"a\":0,\"b\":3}");
        QTest::newRow("inteiro com ponto")
            << QStringLiteral("{\"a\":2.0}") << QStringLiteral("{\"a\":2}");
    }

    void permissoesDeJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, esperado);
        QCOMPARE(
            OrvalisUsuarios::permissoesParaJson(OrvalisUsuarios::permissoesDeJson(json)), esperado);
    }
};

// Uses a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TstUsuariosHash)
#include "tst_usuarios_hash.moc"
