/*
 * Holds two small dialogs shared by the sales screens: a permission check that warns and returns
 * false, and a question for a date. Neither changes data; the caller acts on the answer.
 */
#include "VendasTela.h"

#include "Caixas.h"
#include "CampoData.h"
#include "Relogio.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace VendasTela {

bool podeAlterarVendas(QWidget* pai)
{
    if (Usuarios::nivel(QStringLiteral("vendas")) > 1)
        return true;
    Caixas::informar(
        pai, QStringLiteral("Vendas"), QStringLiteral("O seu usuário pode só ver as vendas."));
    return false;
}

// Callers must test the result before passing it on. A null date means cancelled here, but
// avancarEtapa takes it as today and marcarComissaoRecebida as undoing the receipt.
QDate perguntarData(QWidget* pai, const QString& titulo, const QString& texto)
{
    QDialog d(pai);
    d.setObjectName(QStringLiteral("perguntaData"));
    d.setWindowTitle(titulo);
    auto* form = new QFormLayout(&d);
    auto* rotulo = new QLabel(texto);
    rotulo->setWordWrap(true);
    rotulo->setMinimumWidth(360);
    form->addRow(rotulo);
    auto* data = new CampoData(Relogio::hoje());
    form->addRow(QStringLiteral("Data:"), data);
    auto* botoes = new QDialogButtonBox;
    botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(botoes);
    // Closing the window or pressing Esc also ends in a rejection, so it counts as cancelling.
    if (d.exec() != QDialog::Accepted)
        return {};
    // The field belongs to the dialog through its layout and is destroyed with it on return, so
    // its value is copied out here.
    return data->date();
}

} // namespace VendasTela
