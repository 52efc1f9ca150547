#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPair>

// Rótulo de texto rico que quebra linhas e guarda a altura de cada largura já
// medida. Os layouts perguntam as mesmas poucas larguras dezenas de vezes ao
// mostrar e redimensionar uma tela, e o QLabel refaz o documento inteiro (com
// a forma de cada letra) a cada pergunta. O guardado vale enquanto o texto, a
// fonte, as margens e o estilo forem os mesmos.
class RotuloRico : public QLabel
{
public:
    explicit RotuloRico(QWidget* parent = nullptr);

    int heightForWidth(int largura) const override;

protected:
    void changeEvent(QEvent* evento) override;

private:
    // O que a altura de uma largura depende além da largura.
    struct Estado
    {
        QString texto;
        QFont fonte;
        QMargins margens;
        int margem = 0;
        int recuo = 0;
        bool quebra = false;
        Qt::TextFormat formato = Qt::AutoText;
        Qt::Alignment alinhamento;
        QString folha;
        const QStyle* estilo = nullptr;
        bool operator==(const Estado&) const = default;
    };
    Estado estadoAtual() const;

    mutable Estado m_estado;
    mutable QList<QPair<int, int>> m_alturas; // largura, altura
};
