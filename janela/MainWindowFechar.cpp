/*
 * Refuses to close while the program is locked or the open screen may not be left; otherwise sends
 * what is pending and makes the backups before accepting.
 */
#include "MainWindow.h"

#include "Atividades.h"
#include "BackupAoFecharDialog.h"
#include "BloqueioInatividadeTela.h"
#include "Caixas.h"
#include "DbBackup.h"
#include "RedeAoSairDialog.h"

#include <QCloseEvent>
#include <QMessageBox>

void MainWindow::closeEvent(QCloseEvent* evento)
{
    if (OrvalisAcesso::BloqueioInatividade::instancia()->bloqueado()) {
        evento->ignore();
        return;
    }
    if (!telaAtualPodeSair()) {
        evento->ignore();
        return;
    }
    Atividades::saiu();
    // O que ficou na fila vai para a rede antes do backup do fechamento.
    RedeAoSairDialog::enviar(this);
    QString erro;
    // A failed backup only warns the user: the close goes on and is still accepted.
    if (!DbBackup::executar(&erro)) {
        Caixas::alertar(this, QStringLiteral("Backup"),
            QStringLiteral("Não foi possível gerar o backup automático do banco "
                           "de dados:\n")
                + erro);
    }
    BackupAoFecharDialog::enviar(this);
    evento->accept();
}
