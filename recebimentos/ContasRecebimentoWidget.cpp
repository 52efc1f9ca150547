#include "ContasRecebimentoWidget.h"

#include <QLabel>
#include <QListWidget>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QVariant>

ContasRecebimentoWidget::ContasRecebimentoWidget(qint64 idGrupo, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* lista = new QListWidget(this);
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT nome, tipo, ativo, padrao FROM contas_recebimento "
                             "WHERE id_grupo = ? ORDER BY padrao DESC, id"));
    q.addBindValue(idGrupo);
    if (q.exec()) {
        while (q.next()) {
            QString t = q.value(0).toString() + QStringLiteral(" (") + q.value(1).toString()
                + QStringLiteral(")");
            if (q.value(3).toInt() == 1)
                t += QStringLiteral(" · padrão");
            if (q.value(2).toInt() != 1)
                t += QStringLiteral(" · inativa");
            lista->addItem(t);
        }
    }
    layout->addWidget(lista, 1);
    auto* aviso = new QLabel(
        QStringLiteral("O cadastro das contas chega com o módulo de recebimentos."), this);
    aviso->setWordWrap(true);
    layout->addWidget(aviso);
}
