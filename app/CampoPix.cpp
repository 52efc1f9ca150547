/*
 * Lays a type selector and a text field side by side and merges the change signals of both into
 * mudou, so a form needs a single connection.
 */
#include "CampoPix.h"

#include "Pix.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

CampoPix::CampoPix(QWidget* parent)
    : QWidget(parent)
    , tipo(new QComboBox(this))
    , chave(new QLineEdit(this))
{
    for (int t = 0; t <= 4; ++t)
        tipo->addItem(Pix::rotuloTipo(t), Pix::codigoTipo(t));
    chave->setPlaceholderText(QStringLiteral("deixe em branco para cobrar sem PIX"));
    chave->setToolTip(QStringLiteral("A chave PIX da conta que recebe. Vai no botão \"Pagar com "
                                     "PIX\" dos avisos de cobrança."));

    auto* caixa = new QHBoxLayout(this);
    // No margins of its own, so it lines up like a single field; only the key stretches with spare
    // width.
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->addWidget(tipo, 0);
    caixa->addWidget(chave, 1);

    // Both signals also fire when code sets the value, so filling the form emits mudou too, once
    // per child that changes.
    connect(tipo, &QComboBox::currentIndexChanged, this, &CampoPix::mudou);
    connect(chave, &QLineEdit::textChanged, this, &CampoPix::mudou);
}
