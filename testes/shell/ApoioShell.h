#pragma once

#include "Usuarios.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Apoio dos testes da janela principal.
namespace ApoioShell {

struct CaixaVista
{
    QString titulo;
    QString texto;
};

// Enquanto existir, fecha cada caixa modal que aparecer e guarda o título e o texto.
class FechaCaixas
{
public:
    FechaCaixas()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            const auto* caixa = qobject_cast<QMessageBox*>(modal);
            vistas.append({modal->windowTitle(), caixa ? caixa->text() : QString()});
            modal->close();
        });
        m_timer.start(10);
    }

    QList<CaixaVista> vistas;

private:
    QTimer m_timer;
};

// Um usuário logado com estas permissões (id diferente de 0: não é "ninguém logado").
inline void entrarComo(
    const QMap<QString, int>& permissoes, bool publicar = false, bool administrador = false)
{
    Usuarios::Usuario u;
    u.id = 42;
    u.login = QStringLiteral("ana");
    u.nome = QStringLiteral("Ana");
    u.administrador = administrador;
    u.publicar_anuncios = publicar;
    u.permissoes = permissoes;
    Usuarios::definirAtual(u);
}

} // namespace ApoioShell
