#include "CondominioTela.h"

#include "CondominioDespesas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace CondominioTela {

QComboBox* listaDeCondominios(QHBoxLayout* fileira, int largura, QLabel** rotulo)
{
    auto* r = new QLabel(QStringLiteral("Condomínio:"));
    fileira->addWidget(r);
    if (rotulo)
        *rotulo = r;
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("condominio"));
    lista->setMinimumWidth(largura);
    encherCondominios(lista);
    fileira->addWidget(lista);
    return lista;
}

void encherCondominios(QComboBox* lista)
{
    for (const auto& [id, nome] : Condominio::condominiosAtivos())
        lista->addItem(nome, id);
}

} // namespace CondominioTela
