/*
 * Waits for the database check and settles with the user what to do when the file is damaged.
 * esperarConferencia keeps the event loop running until the answer or "Sair";
 * agirSobreAConferencia then needs a finished check and either lets the start go on, offers the
 * newest good copy or, without one, asks whether to open anyway. After a swap the database is
 * closed, and `trocou` tells the caller to open it again.
 */
#include "PartidaTela.h"

#include "Caixas.h"
#include "ConferenciaDoBanco.h"
#include "DbLocal.h"
#include "Partida.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>

namespace PartidaTela {

namespace {

const QString titulo = QStringLiteral("Banco de dados danificado");

Conferencia semCopia(const Partida::BancoAoAbrir& b)
{
    Caixas::Pedido p;
    p.icone = QMessageBox::Critical;
    p.titulo = titulo;
    p.texto = QStringLiteral("O banco de dados deste computador está danificado (%1) e não há "
                             "uma cópia local boa em:\n%2\n\nAbrir mesmo assim pode mostrar "
                             "dados errados ou perder o que for gravado. Se há backup na "
                             "nuvem, recupere-o por ele.")
                  .arg(b.motivo, QDir::toNativeSeparators(DbLocal::pastaBackup()));
    p.botoes = {QStringLiteral("Sair"), QStringLiteral("Abrir mesmo assim")};
    // Index 0 is "Sair" for both Enter and Esc, so opening a damaged database takes a deliberate
    // choice of the other button.
    p.padrao = 0;
    p.escape = 0;
    return Caixas::mostrar(nullptr, p) == 1 ? Conferencia::Seguir : Conferencia::Sair;
}

} // namespace

Conferencia conferirBancoAoAbrir()
{
    ConferenciaDoBanco conferencia;
    conferencia.iniciar(DbLocal::caminhoBanco());
    if (!esperarConferencia(conferencia))
        return Conferencia::Sair;
    return agirSobreAConferencia(conferencia, nullptr);
}

bool esperarConferencia(ConferenciaDoBanco& conferencia)
{
    // A check that was never started would send no signal, and the loop below would wait forever.
    if (conferencia.pronta() || !conferencia.iniciada())
        return true;
    // A resposta pode já estar na fila, enquanto a janela principal se montava:
    // sem ela, "Conferindo o banco…" piscaria à toa.
    QCoreApplication::sendPostedEvents(&conferencia, QEvent::MetaCall);
    if (conferencia.pronta())
        return true;
    // Sem janela modal: nada a responder, só o que se vê enquanto espera. Sair
    // não espera o fim (quem sai destrói a conferência, que para na hora).
    QProgressDialog espera(QStringLiteral("Conferindo o banco…"), QStringLiteral("Sair"), 0, 0);
    // The test helper in PartidaTela.cpp looks for the dialog by this name; change both together.
    espera.setObjectName(QStringLiteral("conferindoOBanco"));
    espera.setWindowTitle(QStringLiteral("Vindara"));
    espera.setWindowModality(Qt::NonModal);
    // Shows at once instead of after Qt's usual delay. The range 0 to 0 makes the bar show only
    // activity, as there is no progress to measure.
    espera.setMinimumDuration(0);
    QEventLoop laco;
    QObject::connect(&conferencia, &ConferenciaDoBanco::terminou, &laco, &QEventLoop::quit);
    QObject::connect(&espera, &QProgressDialog::canceled, &laco, &QEventLoop::quit);
    espera.show();
    // quit() has no effect on a loop that isn't running yet, so an answer that came before this
    // point must be caught here.
    if (!conferencia.pronta())
        laco.exec();
    // The state decides, not the signal that ended the loop: an answer that arrived together with
    // the click on "Sair" still counts.
    return conferencia.pronta();
}

Conferencia agirSobreAConferencia(const ConferenciaDoBanco& conferencia, bool* trocou)
{
    // Cleared first, so every early return below reports that the file is still the same.
    if (trocou)
        *trocou = false;
    const Partida::BancoAoAbrir b
        = Partida::avaliarConferencia(conferencia.resultado(), conferencia.motivo());
    if (!b.danificado)
        return Conferencia::Seguir;
    if (b.copia.isEmpty())
        return semCopia(b);

    Caixas::Pedido p;
    p.icone = QMessageBox::Warning;
    p.titulo = titulo;
    p.texto
        = QStringLiteral("O banco de dados deste computador está danificado (%1).\n\nA cópia "
                         "boa mais recente é de %2:\n%3\n\n%4Usar essa cópia? O que foi "
                         "gravado depois dela não volta; o banco danificado fica guardado na "
                         "pasta dos backups.")
              .arg(b.motivo, b.quando, QDir::toNativeSeparators(b.copia),
                  b.antesDaRede ? DbLocal::textoAntesDaRede() + QStringLiteral("\n\n") : QString());
    p.botoes = {QStringLiteral("Usar a cópia"), QStringLiteral("Sair")};
    p.padrao = 0;
    // Esc leaves, and any answer other than button 0 returns before the connection or the file is
    // touched.
    p.escape = 1;
    if (Caixas::mostrar(nullptr, p) != 0)
        return Conferencia::Sair;

    QString guardado;
    QString erro;
    if (!Partida::usarCopia(b.copia, &guardado, &erro)) {
        Caixas::alertar(nullptr, titulo, erro);
        return Conferencia::Falhou;
    }
    // Set only after the swap worked: abrirBancoEEntrar uses it to choose between a full open and
    // finishing the read-only one, and to ask for the login again.
    if (trocou)
        *trocou = true;
    Caixas::informar(nullptr, titulo,
        QStringLiteral("O Vindara passou a usar a cópia de %1.").arg(b.quando)
            + (guardado.isEmpty() ? QString() : QStringLiteral("\n\n") + guardado));
    // Comes after the box on purpose. If the program dies before this, the next start still finds
    // the notice and shows it.
    DbLocal::esquecerAvisoDaTroca();
    return Conferencia::Seguir;
}

} // namespace PartidaTela
