#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

// Para dirigir diálogos modais nos testes sem travar: sonda o laço de eventos
// até o diálogo aparecer e então age sobre ele.
namespace ApoioDialogos {

// Roda `fazer` com o primeiro widget que `achar` devolver (sondando a cada 10 ms).
inline void quando(std::function<QWidget*()> achar, std::function<void(QWidget*)> fazer)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, achar, fazer] {
        if (QWidget* w = achar()) {
            t->stop();
            t->deleteLater();
            fazer(w);
        }
    });
    t->start();
}

// A janela de nível mais alto visível com esse objectName, ou com esse título.
inline QWidget* janela(const QString& nomeOuTitulo)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->objectName() == nomeOuTitulo || w->windowTitle() == nomeOuTitulo))
            return w;
    return nullptr;
}

inline QMessageBox* caixaAberta()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

inline QPushButton* botao(QWidget* w, const QString& texto)
{
    const auto botoes = w->findChildren<QPushButton*>();
    for (QPushButton* b : botoes)
        if (b->text() == texto)
            return b;
    return nullptr;
}

// Responde a próxima caixa de mensagem com `resposta`, guardando título e texto.
inline void responderCaixa(
    QMessageBox::StandardButton resposta, QString* titulo = nullptr, QString* texto = nullptr)
{
    quando([] { return static_cast<QWidget*>(caixaAberta()); },
        [resposta, titulo, texto](QWidget* w) {
            auto* caixa = static_cast<QMessageBox*>(w);
            if (titulo)
                *titulo = caixa->windowTitle();
            if (texto)
                *texto = caixa->text();
            if (QAbstractButton* b = caixa->button(resposta))
                b->click();
            else
                caixa->reject();
        });
}

} // namespace ApoioDialogos
