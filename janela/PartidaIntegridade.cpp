#include "Partida.h"

#include "Caixas.h"
#include "DbLocal.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace Partida {

namespace {

// Pouco o bastante para não atrasar a partida num banco grande: o que não
// couber fica para a cópia diária, que também confere.
constexpr int orcamentoDaConferenciaMs = 1500;
const QString titulo = QStringLiteral("Banco de dados danificado");

} // namespace

Conferencia conferirBancoAoAbrir()
{
    QString motivo;
    const DbLocal::Integridade r
        = DbLocal::conferirIntegridade(DbLocal::caminhoBanco(), orcamentoDaConferenciaMs, &motivo);
    if (r != DbLocal::Integridade::Danificado)
        return Conferencia::Seguir;
    qWarning().noquote() << "[Partida] banco danificado:" << motivo;

    const QString copia = DbLocal::copiaBoaMaisNova();
    if (copia.isEmpty()) {
        Caixas::Pedido p;
        p.icone = QMessageBox::Critical;
        p.titulo = titulo;
        p.texto = QStringLiteral("O banco de dados deste computador está danificado (%1) e não há "
                                 "uma cópia local boa em:\n%2\n\nAbrir mesmo assim pode mostrar "
                                 "dados errados ou perder o que for gravado. Se há backup na "
                                 "nuvem, recupere-o por ele.")
                      .arg(motivo, QDir::toNativeSeparators(DbLocal::pastaBackup()));
        p.botoes = {QStringLiteral("Sair"), QStringLiteral("Abrir mesmo assim")};
        p.padrao = 0;
        p.escape = 0;
        return Caixas::mostrar(nullptr, p) == 1 ? Conferencia::Seguir : Conferencia::Sair;
    }

    const QString quando
        = QFileInfo(copia).lastModified().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
    Caixas::Pedido p;
    p.icone = QMessageBox::Warning;
    p.titulo = titulo;
    p.texto = QStringLiteral("O banco de dados deste computador está danificado (%1).\n\nA cópia "
                             "boa mais recente é de %2:\n%3\n\nUsar essa cópia? O que foi gravado "
                             "depois dela não volta; o banco danificado fica guardado na pasta "
                             "dos backups.")
                  .arg(motivo, quando, QDir::toNativeSeparators(copia));
    p.botoes = {QStringLiteral("Usar a cópia"), QStringLiteral("Sair")};
    p.padrao = 0;
    p.escape = 1;
    if (Caixas::mostrar(nullptr, p) != 0)
        return Conferencia::Sair;

    QString erro;
    if (!DbLocal::prepararCopiaParaTroca(copia, &erro)) {
        qWarning().noquote() << "[Partida] cópia para a troca:" << erro;
        Caixas::alertar(nullptr, titulo,
            QStringLiteral("Não foi possível usar a cópia (%1). Nada foi alterado.").arg(erro));
        return Conferencia::Falhou;
    }
    QString texto;
    const bool trocou = DbLocal::aplicarRestauracaoPendente(&texto);
    if (!trocou) {
        qWarning().noquote() << "[Partida] troca pela cópia:" << texto;
        Caixas::alertar(nullptr, titulo, texto);
        return Conferencia::Falhou;
    }
    // Sem o "Backup restaurado" da recuperação: aqui foi a cópia local.
    const QString guardado = texto.section(QStringLiteral("\n\n"), 1);
    Caixas::informar(nullptr, titulo,
        QStringLiteral("O Vindara passou a usar a cópia de %1.").arg(quando)
            + (guardado.isEmpty() ? QString() : QStringLiteral("\n\n") + guardado));
    DbLocal::esquecerAvisoDaTroca();
    return Conferencia::Seguir;
}

} // namespace Partida
