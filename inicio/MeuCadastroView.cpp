#include "MeuCadastroView.h"

#include "ItensCobrancaConfig.h"
#include "SyncRede.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

MeuCadastroView::MeuCadastroView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QHBoxLayout(this);
    lista = new QListWidget(this);
    lista->setFixedWidth(200);
    for (const auto& [emoji, nome] : secoes()) {
        auto* item = new QListWidgetItem(emoji + QLatin1Char(' ') + nome, lista);
        item->setData(Qt::UserRole, nome);
    }
    layout->addWidget(lista);

    auto* pagina = new QVBoxLayout;
    titulo = new QLabel(this);
    titulo->setObjectName(QStringLiteral("tituloTela"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    pagina->addWidget(titulo);
    auto* aviso = new QLabel(QStringLiteral("<i>Esta tela está sendo construída.</i>"), this);
    aviso->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    pagina->addWidget(aviso);
    auto* itens = new QGroupBox(
        QStringLiteral("Os itens que se cobram (como um cadastro de produtos)"), this);
    auto* caixaItens = new QVBoxLayout(itens);
    caixaItens->addWidget(new ItensCobrancaConfig(itens));
    itens->hide();
    pagina->addWidget(itens, 1);
    auto* fim = new QWidget(this);
    pagina->addWidget(fim, 1);
    layout->addLayout(pagina, 1);

    connect(lista, &QListWidget::currentItemChanged, this,
        [this, aviso, itens, fim](QListWidgetItem* item) {
            const QString nome = item ? item->data(Qt::UserRole).toString() : QString();
            titulo->setText(nome);
            const bool deItens = nome == QLatin1String("Itens de cobrança");
            itens->setVisible(deItens);
            aviso->setVisible(!deItens);
            fim->setVisible(!deItens);
        });
    lista->setCurrentRow(0);
}

QList<QPair<QString, QString>> MeuCadastroView::secoes()
{
    return {
        {QStringLiteral("🏢"), QStringLiteral("Imobiliária")},
        {QStringLiteral("💳"), QStringLiteral("Cobrança e avisos")},
        {QStringLiteral("🧾"), QStringLiteral("Nota fiscal")},
        {QStringLiteral("👥"),
            SyncRede::redeDisponivel() ? QStringLiteral("Usuários e rede")
                                       : QStringLiteral("Usuários")},
        {QStringLiteral("🧺"), QStringLiteral("Itens de cobrança")},
        {QStringLiteral("🔎"), QStringLiteral("Consulta de crédito")},
        {QStringLiteral("🔒"), QStringLiteral("Segurança")},
        {QStringLiteral("🎨"), QStringLiteral("Aparência")},
        {QStringLiteral("ℹ️"), QStringLiteral("Sobre")},
    };
}

void MeuCadastroView::selecionarSecao(const QString& nome)
{
    for (int i = 0; i < lista->count(); ++i) {
        if (lista->item(i)->data(Qt::UserRole).toString() == nome) {
            lista->setCurrentRow(i);
            return;
        }
    }
}

QString MeuCadastroView::secaoAtual() const
{
    const QListWidgetItem* item = lista->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void MeuCadastroView::esconderListaSecoes(bool esconder)
{
    lista->setVisible(!esconder);
}
