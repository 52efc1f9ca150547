#include "CondominioTela.h"
#include "TelaBase.h"

#include "CondominioDespesas.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace CondominioTela {

QLabel* titulo(const QString& texto)
{
    return TelaBase::rotuloTitulo(texto, nullptr);
}

QVBoxLayout* montar(QWidget* tela, const QString& texto, const QString& explicacao)
{
    auto* layout = new QVBoxLayout(tela);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(titulo(texto));
    if (!explicacao.isEmpty()) {
        auto* l = new QLabel(explicacao);
        l->setTextFormat(Qt::RichText);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    return layout;
}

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

void ajustarLargura(QPushButton* b)
{
    b->setFixedWidth(std::max(120, QFontMetrics(b->font()).horizontalAdvance(b->text()) + 36));
}

QPushButton* botao(const QString& texto, const QString& dica)
{
    auto* b = new QPushButton(texto);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    ajustarLargura(b);
    return b;
}

void hospedar(QWidget* tela)
{
    const QList<QLabel*> rotulos
        = tela->findChildren<QLabel*>(QStringLiteral("tituloTela"), Qt::FindDirectChildrenOnly);
    for (QLabel* l : rotulos)
        l->hide();
    if (tela->layout())
        tela->layout()->setContentsMargins(6, 6, 6, 6);
}

} // namespace CondominioTela
