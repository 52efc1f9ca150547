/*
 * Builds the widgets the screens share and holds the small rules that go with them. Screens start
 * with montar(), and hospedar() later undoes its title and margins when the screen goes into a
 * tab. Lists come from tabela(), whose selected row idDaLinha() turns into a record id. Long work
 * creates its dialog with andamento() and calls deixarRodar() after each part, stopping when it
 * returns false.
 */
#include "Telas.h"
#include "TelaBase.h"

#include "BotaoSeta.h"
#include "Colunas.h"
#include "TeclaEnter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace Telas {

QLabel* titulo(const QString& texto, QWidget* pai)
{
    return TelaBase::rotuloTitulo(texto, pai);
}

QLabel* introducao(const QString& html, QWidget* pai)
{
    auto* l = new QLabel(html, pai);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

QVBoxLayout* montar(QWidget* tela, const QString& texto, const QString& explicacao)
{
    auto* layout = new QVBoxLayout(tela);
    layout->setContentsMargins(18, 14, 18, 14);
    // Made without a parent: the layout gives it to tela, so it becomes the direct child that
    // hospedar() looks for.
    layout->addWidget(titulo(texto));
    if (!explicacao.isEmpty())
        layout->addWidget(introducao(explicacao));
    return layout;
}

void hospedar(QWidget* tela)
{
    // Direct children only, so a screen nested deeper keeps its own title.
    const QList<QLabel*> rotulos
        = tela->findChildren<QLabel*>(QStringLiteral("tituloTela"), Qt::FindDirectChildrenOnly);
    for (QLabel* l : rotulos)
        l->hide();
    if (tela->layout())
        tela->layout()->setContentsMargins(6, 6, 6, 6);
}

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    ajustarLargura(b);
    return b;
}

void ajustarLargura(QPushButton* b)
{
    b->setFixedWidth(larguraDoBotao(b));
}

int larguraDoBotao(const QPushButton* b)
{
    // A text of 100 px gives a button of 136; one of 60 px would give 96 and gets 120. The width
    // is fixed from the text of this moment, so a longer text set later needs ajustarLargura()
    // again.
    return std::max(120, QFontMetrics(b->font()).horizontalAdvance(b->text()) + 36);
}

QTableView* tabela(QAbstractItemModel* modelo, QWidget* pai)
{
    auto* t = new QTableView(pai);
    t->setObjectName(QStringLiteral("tabela"));
    t->setModel(modelo);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    // Um nome muito comprido não empurra o resto da lista para fora da tela.
    Colunas::limitarAoMedir(t, 36);
    // Sem coluna de ordem até a pessoa clicar num título: vale a ordem da consulta.
    t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so this must come after the
    // indicator is set to -1.
    t->setSortingEnabled(true);
    return t;
}

void caber(QTableView* tabela, int coluna, const QString& texto)
{
    // The 16 px leave room for the cell's inner margins. The column only grows: a wider one set by
    // the user stays.
    const int largura = tabela->fontMetrics().horizontalAdvance(texto) + 16;
    if (tabela->columnWidth(coluna) < largura)
        tabela->setColumnWidth(coluna, largura);
}

qint64 idDaLinha(const QTableView* tabela)
{
    const QModelIndexList sel = tabela->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return 0;
    // Whole rows are selected, so whichever cell comes first, its sibling in column 0 holds the
    // id. A model used with this function must answer UserRole there, and 0 must not be a real id.
    return sel.first().siblingAtColumn(0).data(Qt::UserRole).toLongLong();
}

QTableWidgetItem* celula(const QString& texto, bool direita)
{
    auto* i = new QTableWidgetItem(texto);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (direita)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

void naoLida(QTableWidget* tabela, const QString& texto)
{
    tabela->clearSpans();
    // Going through zero rows deletes the old items, so none remains in the row that is created
    // next.
    tabela->setRowCount(0);
    tabela->setRowCount(1);
    auto* i = new QTableWidgetItem(texto);
    // Enabled but without ItemIsSelectable: the message reads normally and cannot be chosen as a
    // record.
    i->setFlags(Qt::ItemIsEnabled);
    tabela->setItem(0, 0, i);
    // Qt refuses a span of a single cell with a warning, hence the test.
    if (tabela->columnCount() > 1)
        tabela->setSpan(0, 0, 1, tabela->columnCount());
}

LinhaDoMes linhaDoMes(QHBoxLayout* linha, QWidget* pai, bool comDicas)
{
    LinhaDoMes m;
    m.antes = new BotaoSeta(false, pai);
    m.antes->setFixedWidth(34);
    m.rotulo = new QLabel(pai);
    m.rotulo->setAlignment(Qt::AlignCenter);
    // Month names narrower than this do not move the arrows when the month changes.
    m.rotulo->setMinimumWidth(150);
    m.rotulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m.depois = new BotaoSeta(true, pai);
    m.depois->setFixedWidth(34);
    if (comDicas) {
        m.antes->setToolTip(QStringLiteral("Mês anterior"));
        m.depois->setToolTip(QStringLiteral("Próximo mês"));
    }
    linha->addWidget(m.antes);
    linha->addWidget(m.rotulo);
    linha->addWidget(m.depois);
    return m;
}

QDialogButtonBox* botoesDoDialogo(QDialog* dialogo, const QString& aceitar)
{
    auto* caixa = new QDialogButtonBox(dialogo);
    // Only rejected is connected below; accepting closes nothing until the caller connects it, so
    // the checks can keep the dialog open.
    QPushButton* padrao = caixa->addButton(aceitar, QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(caixa, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    TeclaEnter::soAcaoPropria(dialogo, padrao);
    return caixa;
}

std::unique_ptr<QProgressDialog> andamento(
    QWidget* pai, const QString& titulo, const QString& texto)
{
    // Minimum and maximum both 0 show a busy bar until deixarRodar() sets the real total.
    auto d = std::make_unique<QProgressDialog>(texto, QStringLiteral("Cancelar"), 0, 0, pai);
    d->setObjectName(QStringLiteral("andamento"));
    d->setWindowTitle(titulo);
    d->setWindowModality(Qt::WindowModal);
    // Without these two, reaching the maximum would reset and hide the dialog while the caller may
    // still have work to finish.
    d->setAutoReset(false);
    d->setAutoClose(false);
    // Uma barra própria: o setValue do diálogo modal roda o laço inteiro,
    // também as respostas da rede.
    d->setBar(new QProgressBar(d.get()));
    // O QProgressDialog se mostra sozinho depois da duração mínima, mesmo
    // escondido no fim do trabalho (cobriria o aviso de pronto): aqui ele só
    // aparece com show(), de quem chama.
    d->reset();
    return d;
}

bool deixarRodar(QProgressDialog* andamento, qint64 feitos, qint64 total)
{
    if (andamento->wasCanceled())
        return false;
    // Finds the bar that andamento() created as a child of the dialog; a dialog from elsewhere
    // must have one too.
    auto* barra = andamento->findChild<QProgressBar*>();
    barra->setRange(0, int(total));
    barra->setValue(int(feitos));
    // Só a pintura e os cliques: respostas da rede e temporizadores (que gravam)
    // ficam para depois do trabalho.
    QCoreApplication::processEvents(
        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    // Asked again because the click on Cancel may have been handled just above; the caller then
    // stops before the next part.
    return !andamento->wasCanceled();
}

} // namespace Telas
