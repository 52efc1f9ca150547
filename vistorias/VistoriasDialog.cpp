#include "VistoriasDialog.h"

#include "Caixas.h"
#include "VistoriaDialog.h"
#include "Vistorias.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

VistoriasDialog::VistoriasDialog(QWidget* parent, qint64 idContrato)
    : QDialog(parent)
    , m_idContrato(idContrato)
{
    setWindowTitle(QStringLiteral("Vistorias do contrato"));
    auto* layout = new QVBoxLayout(this);
    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("vistorias"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Data"),
        QStringLiteral("Feita por"), QStringLiteral("Concluída")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tabela);

    auto* botoes = new QHBoxLayout;
    const auto botao = [this, botoes](const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    connect(botao(QStringLiteral("Nova de entrada")), &QPushButton::clicked, this,
        [this] { criar(QStringLiteral("entrada")); });
    connect(botao(QStringLiteral("Nova de saída")), &QPushButton::clicked, this,
        [this] { criar(QStringLiteral("saida")); });
    connect(botao(QStringLiteral("Nova intermediária")), &QPushButton::clicked, this,
        [this] { criar(QStringLiteral("intermediaria")); });
    botoes->addStretch();
    m_abrir = botao(QStringLiteral("Abrir"));
    m_laudo = botao(QStringLiteral("Laudo (PDF)"));
    m_excluir = botao(QStringLiteral("Excluir"));
    auto* fechar = botao(QStringLiteral("Fechar"));
    layout->addLayout(botoes);

    connect(m_abrir, &QPushButton::clicked, this, &VistoriasDialog::abrir);
    connect(m_laudo, &QPushButton::clicked, this, &VistoriasDialog::laudo);
    connect(m_excluir, &QPushButton::clicked, this, &VistoriasDialog::excluir);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &VistoriasDialog::atualizarBotoes);
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, &VistoriasDialog::abrir);
    recarregar();
    resize(640, 360);
}

qint64 VistoriasDialog::idSelecionada() const
{
    const int linha = m_tabela->currentRow();
    if (linha < 0 || m_tabela->selectedItems().isEmpty() || !m_tabela->item(linha, 0))
        return 0;
    return m_tabela->item(linha, 0)->data(Qt::UserRole).toLongLong();
}

void VistoriasDialog::recarregar()
{
    const QList<Vistorias::Vistoria> vs = Vistorias::daContrato(m_idContrato);
    m_tabela->setRowCount(0);
    for (const Vistorias::Vistoria& v : vs) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        auto* tipo = new QTableWidgetItem(Vistorias::rotuloTipo(v.tipo));
        tipo->setData(Qt::UserRole, v.id);
        m_tabela->setItem(r, 0, tipo);
        m_tabela->setItem(r, 1,
            new QTableWidgetItem(
                v.data.isValid() ? v.data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
        m_tabela->setItem(r, 2, new QTableWidgetItem(v.vistoriador));
        m_tabela->setItem(
            r, 3, new QTableWidgetItem(v.concluida ? QStringLiteral("Sim") : QString()));
    }
    atualizarBotoes();
}

void VistoriasDialog::atualizarBotoes()
{
    const bool tem = idSelecionada() > 0;
    m_abrir->setEnabled(tem);
    m_laudo->setEnabled(tem);
    m_excluir->setEnabled(tem);
}

void VistoriasDialog::criar(const QString& tipo)
{
    QString erro;
    const qint64 id = Vistorias::criar(m_idContrato, tipo, &erro);
    if (id <= 0) {
        Caixas::alertar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível criar a vistoria:\n") + erro);
        return;
    }
    recarregar();
    VistoriaDialog d(this, id);
    d.exec();
    recarregar();
}

void VistoriasDialog::abrir()
{
    const qint64 id = idSelecionada();
    if (id <= 0)
        return;
    VistoriaDialog d(this, id);
    d.exec();
    recarregar();
}

void VistoriasDialog::laudo()
{
    const qint64 id = idSelecionada();
    if (id > 0)
        Vistorias::emitirLaudo(this, id);
}

void VistoriasDialog::excluir()
{
    const qint64 id = idSelecionada();
    if (id <= 0
        || !Caixas::confirmar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Excluir esta vistoria, com os cômodos, os itens e as fotos?\n\nOs "
                           "laudos já guardados em Documentos ficam.")))
        return;
    QString erro;
    if (!Vistorias::excluir(id, &erro))
        Caixas::alertar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível excluir a vistoria:\n") + erro);
    recarregar();
}
