#pragma once

#include <QBoxLayout>
#include <QString>
#include <QWidget>

class QLabel;

// Base de toda tela e de toda ficha: o anfitrião pergunta se o usuário pode
// sair agora e onde fica a fileira de botões de ação.
class TelaBase : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // false mantém o usuário onde está; pode perguntar antes (mudanças não salvas).
    virtual bool podeSair() { return true; }
    // A fileira de botões da ficha, ou nulo quando não há.
    virtual QBoxLayout* barraDeBotoes() { return nullptr; }

    // O rótulo do título de toda tela ("tituloTela"), no estilo da casa.
    static QLabel* rotuloTitulo(const QString& texto, QWidget* pai);

signals:
    // O que a tela mostra mudou de nome (o anfitrião põe no título da janela).
    void tituloMudou(const QString& titulo);
    // A tela acabou o que o anfitrião abriu (ex.: cancelou o registro novo).
    void terminou();
};
