// Hash e conferência de senha (Argon2id, 2 passadas, 64 MiB) ao lado da
// libsodium chamada direto com os mesmos limites: tempo e memória de pico.
#include "Bench.h"
#include "OrvalisUsuarios.h"

#include <QString>
#include <cstdio>
#include <functional>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSenha = QStringLiteral("Senha de teste çã 123");

// Holds the hash that preparar writes and that both conferirHash and conferirDireto read, so the
// two sides verify the same string.
QString& hashGuardado()
{
    static QString h;
    return h;
}

void hashDireto()
{
    const QByteArray s = kSenha.toUtf8();
    char saida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(saida, s.constData(), static_cast<unsigned long long>(s.size()),
            OrvalisUsuarios::kOpsLimite, OrvalisUsuarios::kMemLimite)
        != 0)
        std::fprintf(stderr, "crypto_pwhash_str falhou\n");
}

// The encoded hash carries its own salt and limits, so unlike hashDireto no limits are passed
// here. The encoding is plain ASCII, so toLatin1 loses nothing.
void conferirDireto()
{
    const QByteArray h = hashGuardado().toLatin1();
    const QByteArray s = kSenha.toUtf8();
    if (crypto_pwhash_str_verify(
            h.constData(), s.constData(), static_cast<unsigned long long>(s.size()))
        != 0)
        std::fprintf(stderr, "crypto_pwhash_str_verify recusou\n");
}

// Memória de pico (KiB) de um processo filho que roda `f` uma vez.
long picoKiB(const std::function<void()>& f)
{
    // Pending stdout text would be copied into the child by fork and could be printed twice if `f`
    // flushed it.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (f)
            f();
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(0);
    }
    int status = 0;
    rusage uso{};
    // wait4 returns the usage of this one child, so earlier children do not raise the figure.
    if (wait4(pid, &status, 0, &uso) != pid)
        return -1;
    return uso.ru_maxrss;
}

void imprimirPico(
    const char* nome, const std::function<void()>& nosso, const std::function<void()>& direto)
{
    // The empty child gives the baseline that the other two inherit. With 20480 KiB empty and
    // 86016 KiB on both sides, each increase is 64.0 MiB and the ratio 1.00. If the direct side
    // shows no increase, the ratio prints as 0.
    const long vazio = picoKiB({});
    const long a = picoKiB(nosso);
    const long b = picoKiB(direto);
    std::printf("  %s, memória de pico do processo: %.1f MiB; libsodium direto %.1f MiB; "
                "acréscimo %.1f MiB vs %.1f MiB; razão %.2f\n",
        nome, a / 1024.0, b / 1024.0, (a - vazio) / 1024.0, (b - vazio) / 1024.0,
        b - vazio > 0 ? double(a - vazio) / double(b - vazio) : 0.0);
    std::fflush(stdout);
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    // A negative value is the only failure: a repeated call returns 1, so preparar can serve both
    // registrations.
    if (sodium_init() < 0) {
        *erro = QStringLiteral("libsodium não iniciou");
        return false;
    }
    hashGuardado() = OrvalisUsuarios::gerarHash(kSenha, erro);
    return !hashGuardado().isEmpty();
}

const bool hash = Bench::registrar({
    QStringLiteral("usuarios: gerarHash (Argon2id, 2 passadas, 64 MiB)"),
    preparar,
    [] { OrvalisUsuarios::gerarHash(kSenha); },
    hashDireto,
    {},
    [] {
        imprimirPico(
            "gerarHash", [] { OrvalisUsuarios::gerarHash(kSenha); }, hashDireto);
    },
    QStringLiteral("razão perto de 1 contra crypto_pwhash_str"),
});

const bool conferir = Bench::registrar({
    QStringLiteral("usuarios: conferirHash (Argon2id, 2 passadas, 64 MiB)"),
    preparar,
    [] {
        if (!OrvalisUsuarios::conferirHash(hashGuardado(), kSenha))
            std::fprintf(stderr, "conferirHash recusou\n");
    },
    conferirDireto,
    {},
    [] {
        imprimirPico(
            "conferirHash", [] { OrvalisUsuarios::conferirHash(hashGuardado(), kSenha); },
            conferirDireto);
    },
    QStringLiteral("razão perto de 1 contra crypto_pwhash_str_verify"),
});

} // namespace
