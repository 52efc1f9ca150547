#include "MainWindow.h"

#include "Atividades.h"
#include "BackupNuvem.h"
#include "BloqueioInatividade.h"
#include "Caixas.h"
#include "DbBackup.h"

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
    QString erro;
    if (!DbBackup::executar(&erro)) {
        Caixas::alertar(this, QStringLiteral("Backup"),
            QStringLiteral("Não foi possível gerar o backup automático do banco "
                           "de dados:\n")
                + erro);
    }
    BackupNuvem::enviarAoFechar(this);
    evento->accept();
}
