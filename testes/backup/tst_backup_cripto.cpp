/*
 * Checks the cryptographic base of the backup, following the path of a secret: parameters and a
 * password give a master key, a labelled subkey of it wraps the data key, and the keyring carries
 * the parameters beside the wrapped key. The printable form of the recovery key is tested apart,
 * in both directions. Plain functions report refusal with an empty result or a false flag. The
 * keyring opens asynchronously, so its tests run the event loop until a callback has filled their
 * local variables.
 */
#include "BackupCripto.h"
#include "BackupNuvem.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <memory>
#include <sodium.h>

using namespace BackupCripto;

namespace {

// Puts the given values at the start and leaves the rest at zero: bytes({0x08}, 32) is 08 followed
// by 31 zeros. `total` must be at least the number of values, because the loop writes by position
// into the space reserved here.
QByteArray bytes(std::initializer_list<int> valores, int total)
{
    QByteArray b(total, '\0');
    int i = 0;
    for (int v : valores)
        b[i++] = char(v);
    return b;
}

// Accepted as it stands, so when a test changes one member, that member alone decides the outcome.
QJsonObject parametrosValidos()
{
    return QJsonObject{{"versao", 1}, {"alg", "argon2id13"}, {"opslimit", 3},
        {"memlimit", 268435456}, {"sal", QString::fromLatin1(QByteArray(16, 'x').toBase64())}};
}

// Parâmetros baratos, mas dentro dos limites aceitos: o teste roda rápido.
Parametros parametrosRapidos()
{
    Parametros p;
    // These are also the lowest limits that parametrosDeJson accepts, as the rows "no mínimo"
    // show, so a keyring made with them can still be opened.
    p.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    p.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    p.sal = QByteArray(16, 's');
    return p;
}

} // namespace

class TstBackupCripto : public QObject
{
    Q_OBJECT

private slots:
    void textoDaChaveTem13GruposEVolta()
    {
        for (int i = 0; i < 20; ++i) {
            const QByteArray chave = aleatorio(32);
            const QString texto = textoChaveRecuperacao(chave);
            // 32 bytes are 256 bits; at 5 bits per character they need 52 characters, which make
            // 13 groups of 4 joined by 12 dashes: 52 + 12 = 64.
            QCOMPARE(texto.size(), 64);
            QCOMPARE(texto.count(QLatin1Char('-')), 12);
            QCOMPARE(texto.split(QLatin1Char('-')).size(), 13);
            QCOMPARE(lerChaveRecuperacao(texto), chave);
        }
        QCOMPARE(textoChaveRecuperacao(QByteArray()), QString());
    }

    void textoDeBytesConhecidos()
    {
        // 0xFF... dá "Z" em todo grupo de 5 bits; o último leva 1 bit e 4 zeros.
        const QString t = textoChaveRecuperacao(QByteArray(32, char(0xff)));
        QCOMPARE(t.left(5), QStringLiteral("ZZZZ-"));
        QVERIFY(t.endsWith(QStringLiteral("ZZZG")));
        // 0x08 is 00001000: the first five bits give 1 and the following ones give 0, which shows
        // that bits are taken from the highest down.
        QCOMPARE(textoChaveRecuperacao(bytes({0x08}, 32)).left(4), QStringLiteral("1000"));
    }

    void leituraDaChave_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("valida");
        // This key prints as 04HM-ASW9-NF6Y-Y400 followed by groups of zeros. The test below
        // builds the same bytes again as the expected reading, so the two lists must change
        // together.
        const QByteArray chave = bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10}, 32);
        const QString texto = textoChaveRecuperacao(chave);
        QString semDigitos = texto;
        semDigitos.remove(QLatin1Char('-'));
        QString trocado = texto.toLower();
        trocado.replace(QLatin1Char('1'), QLatin1Char('i'))
            .replace(QLatin1Char('0'), QLatin1Char('o'));
        QString comL = texto;
        comL.replace(QLatin1Char('1'), QLatin1Char('l'));
        QString comU = texto;
        // U is not in the alphabet and is not accepted as a slip for another character, unlike o
        // for 0, so a single U makes the whole reading fail.
        comU[0] = QLatin1Char('U');

        QTest::newRow("como impresso") << texto << true;
        QTest::newRow("minúsculas") << texto.toLower() << true;
        QTest::newRow("espaços") << QString(texto).replace(QLatin1Char('-'), QLatin1Char(' '))
                                 << true;
        QTest::newRow("sem traços") << semDigitos << true;
        QTest::newRow("i e o no lugar de 1 e 0") << trocado << true;
        QTest::newRow("l no lugar de 1") << comL << true;
        // A group with its dash takes 5 characters, so the first 20 are four whole groups and the
        // line break falls before the fifth.
        QTest::newRow("quebras de linha e pontuação")
            << QStringLiteral("  ") + texto.left(20) + QStringLiteral("\n.") + texto.mid(20)
            << true;
        // Without separators the length must be exactly 52: one character fewer or one more is
        // refused instead of being padded or cut.
        QTest::newRow("51 caracteres") << semDigitos.left(51) << false;
        QTest::newRow("53 caracteres") << semDigitos + QLatin1Char('A') << false;
        QTest::newRow("U no lugar de um caractere") << comU << false;
        QTest::newRow("vazio") << QString() << false;
    }

    void leituraDaChave()
    {
        QFETCH(QString, digitado);
        QFETCH(bool, valida);
        const QByteArray esperado
            = bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10}, 32);
        const QByteArray lido = lerChaveRecuperacao(digitado);
        if (valida)
            QCOMPARE(lido, esperado);
        else
            QVERIFY(lido.isEmpty());
    }

    void osQuatroBitsFinaisNaoContam()
    {
        const QByteArray chave = aleatorio(32);
        QString texto = textoChaveRecuperacao(chave);
        const QString alfabeto = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
        // The last character holds one key bit above four padding bits, so its value here is 0 or
        // 16. Setting the low four bits turns 0 into F (15) or G into Z (31), and the reading must
        // ignore the change.
        const int ultimo = int(alfabeto.indexOf(texto.back()));
        texto.back() = alfabeto.at(ultimo | 0x0f);
        QCOMPARE(lerChaveRecuperacao(texto), chave);
    }

    void parametrosNovosEIdaEVolta()
    {
        const Parametros p = novosParametros();
        QCOMPARE(p.versao, 1);
        QCOMPARE(p.opslimit, quint64(3));
        QCOMPARE(p.memlimit, quint64(268435456));
        QCOMPARE(p.sal.size(), 16);
        // Each call draws another salt, so two keyrings with the same password do not share a
        // master key.
        QVERIFY(novosParametros().sal != p.sal);
        const QJsonObject o = parametrosParaJson(p);
        QCOMPARE(o.value("alg").toString(), QStringLiteral("argon2id13"));
        QVERIFY(o.value("opslimit").isDouble());
        bool ok = false;
        const Parametros lido = parametrosDeJson(o, &ok);
        QVERIFY(ok);
        QCOMPARE(lido.sal, p.sal);
        QCOMPARE(lido.memlimit, p.memlimit);
    }

    void parametrosInutilizaveis_data()
    {
        QTest::addColumn<QString>("membro");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<bool>("usavel");
        // The range is tested at both edges and one step outside them. With libsodium's argon2id
        // values, opslimit goes from 2 to 4, so 1 and 5 are refused, and memlimit from 67108864 to
        // 1073741824. The upper bound matters too: the derivation allocates the memory that the
        // parameters ask for.
        const auto mi = qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
        const auto ms = qint64(crypto_pwhash_MEMLIMIT_SENSITIVE);
        const auto oi = qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE);
        const auto os = qint64(crypto_pwhash_OPSLIMIT_SENSITIVE);
        QTest::newRow("alg argon2id") << "alg" << QJsonValue("argon2id") << false;
        QTest::newRow("versão 2") << "versao" << QJsonValue(2) << false;
        // A null value here means that the test takes the member out of the object, so these rows
        // check absence and not a JSON null.
        QTest::newRow("sem opslimit") << "opslimit" << QJsonValue() << false;
        QTest::newRow("sem memlimit") << "memlimit" << QJsonValue() << false;
        QTest::newRow("sal de 15 bytes")
            << "sal" << QJsonValue(QString::fromLatin1(QByteArray(15, 'x').toBase64())) << false;
        QTest::newRow("opslimit 1 (barato)") << "opslimit" << QJsonValue(1) << false;
        QTest::newRow("opslimit no mínimo") << "opslimit" << QJsonValue(oi) << true;
        QTest::newRow("opslimit no máximo") << "opslimit" << QJsonValue(os) << true;
        QTest::newRow("opslimit acima") << "opslimit" << QJsonValue(os + 1) << false;
        QTest::newRow("memlimit 8 KiB (barato)") << "memlimit" << QJsonValue(8192) << false;
        QTest::newRow("memlimit no mínimo") << "memlimit" << QJsonValue(mi) << true;
        QTest::newRow("memlimit abaixo") << "memlimit" << QJsonValue(mi - 1) << false;
        QTest::newRow("memlimit no máximo") << "memlimit" << QJsonValue(ms) << true;
        QTest::newRow("memlimit acima") << "memlimit" << QJsonValue(ms + 1) << false;
        QTest::newRow("memlimit negativo") << "memlimit" << QJsonValue(-1) << false;
    }

    void parametrosInutilizaveis()
    {
        QFETCH(QString, membro);
        QFETCH(QJsonValue, valor);
        QFETCH(bool, usavel);
        QJsonObject o = parametrosValidos();
        if (valor.isUndefined() || valor.isNull())
            o.remove(membro);
        else
            o.insert(membro, valor);
        // Starts with the opposite of the expected answer, so the test also fails if
        // parametrosDeJson leaves the flag untouched.
        bool ok = !usavel;
        parametrosDeJson(o, &ok);
        QCOMPARE(ok, usavel);
    }

    void senhaDaSempreAMesmaMestra()
    {
        const Parametros p = parametrosRapidos();
        const QByteArray a = chaveDaSenha(QStringLiteral("céu azul 42"), p);
        QCOMPARE(a.size(), 32);
        QCOMPARE(chaveDaSenha(QStringLiteral("céu azul 42"), p), a);
        // A senha vai como foi digitada: um espaço a mais é outra senha.
        QVERIFY(chaveDaSenha(QStringLiteral("céu azul 42 "), p) != a);
        Parametros outroSal = p;
        outroSal.sal = QByteArray(16, 't');
        QVERIFY(chaveDaSenha(QStringLiteral("céu azul 42"), outroSal) != a);
        // Conferido com a libsodium chamada direto.
        QByteArray direto(32, '\0');
        // libsodium takes the length in bytes, not characters: these 11 characters are 12 bytes in
        // UTF-8, because é takes two.
        const QByteArray utf8 = QStringLiteral("céu azul 42").toUtf8();
        QCOMPARE(
            crypto_pwhash(reinterpret_cast<unsigned char*>(direto.data()), 32, utf8.constData(),
                utf8.size(), reinterpret_cast<const unsigned char*>(p.sal.constData()), p.opslimit,
                p.memlimit, crypto_pwhash_ALG_ARGON2ID13),
            0);
        QCOMPARE(a, direto);
    }

    void subchaves()
    {
        const QByteArray mestra = aleatorio(32);
        // A subkey depends on the master key, a number and a label. Changing just the number or
        // just the label must give another key, so that one use cannot stand in for another. A
        // master key one byte short gives an empty result.
        const QByteArray s1 = subchave(mestra, subchaveEmbrulho, rotuloSenha);
        QCOMPARE(s1.size(), 32);
        QCOMPARE(subchave(mestra, subchaveEmbrulho, rotuloSenha), s1);
        QVERIFY(subchave(mestra, subchaveComprovante, rotuloSenha) != s1);
        QVERIFY(subchave(mestra, subchaveEmbrulho, rotuloRecuperacao) != s1);
        QVERIFY(subchave(mestra.left(31), subchaveEmbrulho, rotuloSenha).isEmpty());
        QVERIFY(qstrcmp(rotuloSenha, rotuloRecuperacao) != 0);
    }

    void embrulhoIdaEVolta()
    {
        const QByteArray chave = aleatorio(32);
        const QByteArray embrulho = aleatorio(32);
        const QJsonObject a = embrulhar(chave, embrulho);
        const QJsonObject b = embrulhar(chave, embrulho);
        // The nonce is drawn again on each call, so wrapping the same key twice gives different
        // objects that both open.
        QVERIFY(a.value("nonce") != b.value("nonce"));
        QVERIFY(a.value("cifra") != b.value("cifra"));
        // 32 bytes of key plus 16 of authentication tag.
        QCOMPARE(QByteArray::fromBase64(a.value("cifra").toString().toLatin1()).size(), 48);
        QCOMPARE(desembrulhar(a, embrulho), chave);
        QCOMPARE(desembrulhar(b, embrulho), chave);
    }

    void desembrulharRecusa_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("chave de embrulho errada") << "errada";
        QTest::newRow("nonce de 23 bytes") << "nonce23";
        QTest::newRow("cifra de 16 bytes") << "cifra16";
        QTest::newRow("chave de embrulho de 16 bytes") << "embrulho16";
        QTest::newRow("cifra alterada") << "alterada";
        QTest::newRow("sem nonce") << "semnonce";
    }

    void desembrulharRecusa()
    {
        QFETCH(QString, caso);
        const QByteArray chave = aleatorio(32);
        QByteArray embrulho = aleatorio(32);
        QJsonObject o = embrulhar(chave, embrulho);
        auto b64 = [](const QByteArray& b) { return QString::fromLatin1(b.toBase64()); };
        const QByteArray cifra = QByteArray::fromBase64(o.value("cifra").toString().toLatin1());
        const QByteArray nonce = QByteArray::fromBase64(o.value("nonce").toString().toLatin1());
        // Two of the cases change the wrapping key, the others the object. Sixteen bytes of cipher
        // are no more than the tag, with no key after it, and in "alterada" one flipped bit is
        // enough for authentication to fail.
        if (caso == "errada")
            embrulho = aleatorio(32);
        else if (caso == "nonce23")
            o.insert("nonce", b64(nonce.left(23)));
        else if (caso == "cifra16")
            o.insert("cifra", b64(cifra.left(16)));
        else if (caso == "embrulho16")
            embrulho = embrulho.left(16);
        else if (caso == "alterada") {
            QByteArray c = cifra;
            c[20] = char(c[20] ^ 1);
            o.insert("cifra", b64(c));
        } else if (caso == "semnonce")
            o.remove("nonce");
        QVERIFY(desembrulhar(o, embrulho).isEmpty());
    }

    void chaveiroComOutroAlgNaoAbre()
    {
        const Parametros p = parametrosRapidos();
        const QByteArray dados = aleatorio(32);
        const QByteArray embrulho = subchave(
            chaveDaSenha(QStringLiteral("senha certa"), p), subchaveEmbrulho, rotuloSenha);
        QJsonObject pars = parametrosParaJson(p);
        QJsonObject chaveiro{{"parametros", pars}, {"por_senha", embrulhar(dados, embrulho)}};

        QObject dono;
        QByteArray aberta;
        QString erro;
        bool veio = false;
        auto abrir = [&](bool porSenha, const QString& segredo) {
            // Cleared before each opening; otherwise the wait that follows would end at once on
            // the previous answer.
            veio = false;
            BackupNuvem::abrirChaveiro(
                &dono, chaveiro, porSenha, segredo, [&](const QByteArray& k, const QString& e) {
                    aberta = k;
                    erro = e;
                    veio = true;
                });
        };
        abrir(true, QStringLiteral("senha certa"));
        QTRY_VERIFY_WITH_TIMEOUT(veio, 30000);
        QCOMPARE(aberta, dados);
        QVERIFY(erro.isEmpty());
        abrir(true, QStringLiteral("senha errada"));
        QTRY_VERIFY_WITH_TIMEOUT(veio, 30000);
        QVERIFY(aberta.isEmpty());
        QCOMPARE(erro, QStringLiteral("A senha de backup não abre este backup."));
        // The keyring holds its own copy of `pars`, so the change takes effect only when inserted
        // again. The password is right here: the algorithm name causes the refusal, with the same
        // text as a wrong password.
        pars.insert("alg", "argon2i13");
        chaveiro.insert("parametros", pars);
        abrir(true, QStringLiteral("senha certa"));
        QTRY_VERIFY_WITH_TIMEOUT(veio, 30000);
        QVERIFY(aberta.isEmpty());
        QCOMPARE(erro, QStringLiteral("A senha de backup não abre este backup."));
        // Four characters cannot be a recovery key, and this keyring has no recovery entry either.
        // The error text names the recovery key instead of the password.
        abrir(false, QStringLiteral("ABCD"));
        QTRY_VERIFY_WITH_TIMEOUT(veio, 30000);
        QCOMPARE(erro, QStringLiteral("A chave de recuperação não abre este backup."));
    }

    // O dono destruído com a derivação no meio: ela termina sem entregar nada
    // a ele, e o chaveiro seguinte responde normalmente.
    void donoDestruidoNaoRecebeAChave()
    {
        const Parametros p = parametrosRapidos();
        const QByteArray dados = aleatorio(32);
        const QByteArray embrulho = subchave(
            chaveDaSenha(QStringLiteral("senha certa"), p), subchaveEmbrulho, rotuloSenha);
        const QJsonObject chaveiro{
            {"parametros", parametrosParaJson(p)}, {"por_senha", embrulhar(dados, embrulho)}};

        QSemaphore liberar;
        std::atomic<bool> esperando{false};
        // Holds the derivation at a known point, so that the owner can be destroyed while it is
        // under way. The time limit keeps a failed test from leaving the thread blocked for good.
        BackupNuvem::definirPassoNaDerivacao([&] {
            esperando = true;
            liberar.tryAcquire(1, 30000);
        });
        bool entregue = false;
        auto dono = std::make_unique<QObject>();
        BackupNuvem::abrirChaveiro(dono.get(), chaveiro, true, QStringLiteral("senha certa"),
            [&](const QByteArray&, const QString&) { entregue = true; });
        QTRY_VERIFY_WITH_TIMEOUT(esperando, 30000);
        dono.reset();
        liberar.release();
        // Removed before the second opening, which would otherwise stop at the same step, and
        // because the function refers to local variables.
        BackupNuvem::definirPassoNaDerivacao({});

        QObject outro;
        QByteArray aberta;
        BackupNuvem::abrirChaveiro(&outro, chaveiro, true, QStringLiteral("senha certa"),
            [&](const QByteArray& k, const QString&) { aberta = k; });
        QTRY_COMPARE_WITH_TIMEOUT(aberta, dados, 30000);
        // Both steps are needed before the check: the pool finishes its work, then the event loop
        // hands out what was queued. Checked earlier, `entregue` could be false only because the
        // answer was still on its way.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
        QVERIFY(!entregue);
    }
};

QTEST_GUILESS_MAIN(TstBackupCripto)
#include "tst_backup_cripto.moc"
