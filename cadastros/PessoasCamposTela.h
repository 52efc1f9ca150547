#pragma once

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPair>
#include <QPushButton>

#include <initializer_list>

// Pecinhas de montagem das abas da ficha da pessoa.
namespace PessoasCampos {

inline QLineEdit* campo(const char* nome, QWidget* pai)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

inline QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    return b;
}

// Uma linha de widgets com os fatores de esticar; nulo = espaço desse tamanho.
inline QHBoxLayout* linha(std::initializer_list<QPair<QWidget*, int>> itens)
{
    auto* l = new QHBoxLayout;
    for (const auto& [w, fator] : itens) {
        if (w)
            l->addWidget(w, fator);
        else
            l->addSpacing(fator);
    }
    return l;
}

inline QString um(bool marcado)
{
    return marcado ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace PessoasCampos
