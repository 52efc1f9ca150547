/*
 * Starts Xvfb as a child process, learns through a pipe which display number it took, and only
 * then changes this process's environment. The child's pid is kept in one file-level variable,
 * written by the fork and read again by the stop routine, which ends the child, reaps it and
 * zeroes the pid so that a second call does nothing. A failure before the number arrives leaves
 * the environment untouched.
 */
#include "TelaVirtual.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TelaVirtual {

namespace {

pid_t xvfb = 0;

void pararXvfb()
{
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        xvfb = 0;
    }
}

} // namespace

bool subir(int largura, int altura, QString* erro)
{
    const QByteArray programa
        = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    if (programa.isEmpty()) {
        *erro = QStringLiteral("o Xvfb não está instalado");
        return false;
    }
    int cano[2];
    if (pipe(cano) != 0) {
        *erro = QStringLiteral("sem um cano para o Xvfb");
        return false;
    }
    const QByteArray tela = QByteArray::number(largura) + 'x' + QByteArray::number(altura) + "x24";
    const QByteArray fd = QByteArray::number(cano[1]);
    const pid_t pai = getpid();
    xvfb = fork();
    if (xvfb == 0) {
        // O Xvfb morre junto com o teste, mesmo num abort.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that case.
        if (getppid() != pai)
            _exit(1);
        close(cano[0]);
        // -displayfd: o próprio Xvfb escolhe um número livre e o escreve no cano,
        // sem a corrida de vários testes escolhendo ao mesmo tempo.
        execl(programa.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0",
            tela.constData(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, read() returns 0 as soon as Xvfb dies, instead of poll
    // waiting out its time.
    close(cano[1]);
    if (xvfb < 0) {
        close(cano[0]);
        *erro = QStringLiteral("o Xvfb não foi iniciado");
        return false;
    }
    QByteArray numero;
    pollfd espera{cano[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on until the newline; the 20 s limit applies
    // to each wait.
    while (!numero.contains('\n') && poll(&espera, 1, 20000) > 0) {
        char bloco[16];
        const ssize_t n = read(cano[0], bloco, sizeof bloco);
        if (n <= 0)
            break;
        numero.append(bloco, n);
    }
    close(cano[0]);
    numero = numero.trimmed();
    if (numero.isEmpty()) {
        pararXvfb();
        *erro = QStringLiteral("o Xvfb não subiu");
        return false;
    }
    std::atexit(pararXvfb);
    qputenv("DISPLAY", ':' + numero);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace TelaVirtual
