#pragma once

#include "TelaBase.h"

#include <QList>
#include <QPair>

class QLabel;
class QListWidget;

// PROVISÓRIO: a tela "Configurações" chega com o seu subsistema. Por ora só a
// lista de seções e a página de cada uma em construção.
class MeuCadastroView : public TelaBase
{
    Q_OBJECT

public:
    explicit MeuCadastroView(QWidget* parent);

    // (emoji, nome) de cada seção, em ordem.
    static QList<QPair<QString, QString>> secoes();
    void selecionarSecao(const QString& nome);
    QString secaoAtual() const;
    void esconderListaSecoes(bool esconder);

signals:
    void temaEscolhido(const QString& tema);
    void temaSalvo(const QString& tema);
    void posicaoMenuEscolhida(const QString& posicao);
    void posicaoMenuSalva(const QString& posicao);

private:
    QListWidget* lista;
    QLabel* titulo;
};
