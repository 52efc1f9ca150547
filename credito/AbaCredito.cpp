#include "AbaCredito.h"

#include "Credito.h"
#include "Usuarios.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

AbaCredito::AbaCredito(QWidget* parent)
    : PessoasExtensoes::Aba(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_resumo = new QLabel(this);
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);
    m_historico = new QTableWidget(0, 4, this);
    m_historico->setHorizontalHeaderLabels({QStringLiteral("Quando"), QStringLiteral("Fonte"),
        QStringLiteral("Restrição"), QStringLiteral("Usuário")});
    m_historico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_historico->verticalHeader()->hide();
    m_historico->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_historico, 1);
    setPessoa(0);
}

bool AbaCredito::mostrarPessoa(qint64 idPessoa)
{
    const bool pode = Usuarios::nivel(QStringLiteral("credito")) > 0;
    if (pode)
        setPessoa(idPessoa);
    return pode;
}

void AbaCredito::setPessoa(qint64 idPessoa)
{
    m_idPessoa = idPessoa;
    m_historico->setRowCount(0);
    if (idPessoa <= 0) {
        m_resumo->setText(QStringLiteral("Salve a pessoa para ver as consultas de crédito."));
        return;
    }
    for (const Credito::Consulta& c : Credito::consultasDaPessoa(idPessoa)) {
        const int linha = m_historico->rowCount();
        m_historico->insertRow(linha);
        m_historico->setItem(linha, 0, new QTableWidgetItem(c.consultadoEm));
        m_historico->setItem(linha, 1, new QTableWidgetItem(c.fonte));
        m_historico->setItem(linha, 2,
            new QTableWidgetItem(c.restricao ? QStringLiteral("sim") : QStringLiteral("não")));
        m_historico->setItem(linha, 3, new QTableWidgetItem(c.usuario));
    }
    m_resumo->setText(m_historico->rowCount() == 0
            ? QStringLiteral("Nenhuma consulta de crédito desta pessoa.")
            : QStringLiteral("Consultas de crédito desta pessoa:"));
}

int AbaCredito::consultasMostradas() const
{
    return m_historico->rowCount();
}
