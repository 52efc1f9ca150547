#include "AbaCredito.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

AbaCredito::AbaCredito(QWidget* parent)
    : QWidget(parent)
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

void AbaCredito::setPessoa(qint64 idPessoa)
{
    m_idPessoa = idPessoa;
    m_historico->setRowCount(0);
    if (idPessoa <= 0) {
        m_resumo->setText(QStringLiteral("Salve a pessoa para ver as consultas de crédito."));
        return;
    }
    QSqlQuery q;
    if (q.prepare(
            QStringLiteral("SELECT consultado_em, fonte, restricao, usuario FROM "
                           "credito_consultas WHERE id_pessoa = ? ORDER BY consultado_em DESC"))) {
        q.addBindValue(idPessoa);
        if (q.exec()) {
            while (q.next()) {
                const int linha = m_historico->rowCount();
                m_historico->insertRow(linha);
                m_historico->setItem(linha, 0, new QTableWidgetItem(q.value(0).toString()));
                m_historico->setItem(linha, 1, new QTableWidgetItem(q.value(1).toString()));
                m_historico->setItem(linha, 2,
                    new QTableWidgetItem(
                        q.value(2).toInt() ? QStringLiteral("sim") : QStringLiteral("não")));
                m_historico->setItem(linha, 3, new QTableWidgetItem(q.value(3).toString()));
            }
        }
    }
    m_resumo->setText(m_historico->rowCount() == 0
            ? QStringLiteral("Nenhuma consulta de crédito desta pessoa.")
            : QStringLiteral("Consultas de crédito desta pessoa:"));
}

int AbaCredito::consultasMostradas() const
{
    return m_historico->rowCount();
}
