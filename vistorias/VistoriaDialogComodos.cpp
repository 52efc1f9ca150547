// Os cômodos, os itens e as fotos do editor da vistoria: as listas, a tabela
// e o que os botões fazem. Cada mudança se grava na hora e refaz do banco a
// lista ou a tabela que mudou.
#include "VistoriaDialog.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "Colunas.h"
#include "Temas.h"
#include "Texto.h"
#include "VistoriasTela.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using VistoriasTela::botao;

// O texto digitado, sem as pontas; vazio quando cancelou.
QString pedirNome(QWidget* pai, const QString& titulo, const QString& rotulo, const QString& atual)
{
    bool ok = false;
    const QString t
        = QInputDialog::getText(pai, titulo, rotulo, QLineEdit::Normal, atual, &ok).trimmed();
    // A cancelled box and a blank answer both come back empty, so callers have a single test for
    // "change nothing".
    return ok ? t : QString();
}

// A largura do campo do reparo com o maior valor ("R$ 99.999,99"): o texto,
// as margens de dentro do campo e a moldura, com folga para o cursor.
int larguraDoReparo()
{
    // Measures a throwaway field, so the width follows the font and style in use. 9999999 cents is
    // 99.999,99. With a text of 95 pixels, margins of 2 and 2 and a frame of 1, the sum is 95 + 4
    // + 2 + 16 = 117; with a text of 75 it is 97, and the minimum of 110 wins.
    CampoValor sonda;
    sonda.setCentavos(9999999);
    const QMargins m = sonda.textMargins();
    const int moldura = sonda.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &sonda);
    return qMax(110,
        sonda.fontMetrics().horizontalAdvance(sonda.text()) + m.left() + m.right() + 2 * moldura
            + 16);
}

} // namespace

QWidget* VistoriaDialog::montarComodos()
{
    auto* lado = new QWidget(this);
    auto* layout = new QVBoxLayout(lado);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("<b>Cômodos</b>"), lado));
    m_comodos = new QListWidget(lado);
    m_comodos->setObjectName(QStringLiteral("comodos"));
    layout->addWidget(m_comodos, 1);
    auto* botoes = new QHBoxLayout;
    auto* novo = botao(lado, botoes, QStringLiteral("+ Cômodo"));
    auto* renomear = botao(lado, botoes, QStringLiteral("Renomear"));
    auto* tirar = botao(lado, botoes, QStringLiteral("Tirar"));
    auto* subir = botao(lado, botoes, QStringLiteral("▲"));
    auto* descer = botao(lado, botoes, QStringLiteral("▼"));
    subir->setFixedWidth(34);
    descer->setFixedWidth(34);
    subir->setToolTip(QStringLiteral("Subir o cômodo"));
    descer->setToolTip(QStringLiteral("Descer o cômodo"));
    layout->addLayout(botoes);
    // These go into m_edicao before those of the items panel, which then sets the visibility of
    // the whole list.
    m_edicao << novo << renomear << tirar << subir << descer;

    // Follows the user's choice of room. While preencherComodos() refills the list its signals are
    // blocked, and it makes these two calls itself.
    connect(m_comodos, &QListWidget::currentRowChanged, this, [this] {
        preencherItens();
        preencherFotos();
    });
    connect(novo, &QPushButton::clicked, this, &VistoriaDialog::novoComodo);
    connect(renomear, &QPushButton::clicked, this, &VistoriaDialog::renomearComodo);
    connect(tirar, &QPushButton::clicked, this, &VistoriaDialog::tirarComodo);
    connect(subir, &QPushButton::clicked, this, [this] { moverComodoAtual(-1); });
    connect(descer, &QPushButton::clicked, this, [this] { moverComodoAtual(+1); });
    return lado;
}

QWidget* VistoriaDialog::montarItensEFotos()
{
    auto* lado = new QWidget(this);
    auto* layout = new QVBoxLayout(lado);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tituloComodo = new QLabel(lado);
    m_tituloComodo->setObjectName(QStringLiteral("tituloComodo"));
    m_tituloComodo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    layout->addWidget(m_tituloComodo);

    // The column layout depends on the mode. Without comparison it is item 0, state 1, note 2;
    // with it, item 0, entry state 1, state 2, note 3, repair 4. preencherItens() and
    // salvarLinhaItem() work out the same positions from m_comparar, so a new column must be added
    // in all three places.
    m_itens = new QTableWidget(0, m_comparar ? 5 : 3, lado);
    m_itens->setObjectName(QStringLiteral("itens"));
    m_itens->setHorizontalHeaderLabels(
        m_comparar ? QStringList{QStringLiteral("Item"), QStringLiteral("Na entrada"),
            QStringLiteral("Estado"), QStringLiteral("Observação"), QStringLiteral("Reparo (R$)")}
                   : QStringList{QStringLiteral("Item"), QStringLiteral("Estado"),
                       QStringLiteral("Observação")});
    m_itens->verticalHeader()->hide();
    m_itens->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itens->setSelectionMode(QAbstractItemView::SingleSelection);
    m_itens->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // m_comparar counts as 0 or 1 here, so the note column, 2 or 3, is the one that takes the
    // spare width.
    m_itens->horizontalHeader()->setSectionResizeMode(2 + m_comparar, QHeaderView::Stretch);
    if (m_comparar) {
        // A coluna do reparo cabe o maior valor que se digita, sem cortar.
        m_itens->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
        m_itens->setColumnWidth(4, larguraDoReparo());
    }
    Colunas::ajustarAoCarregar(m_itens);
    layout->addWidget(m_itens, 3);
    auto* botoesItens = new QHBoxLayout;
    auto* novoItem = botao(lado, botoesItens, QStringLiteral("+ Item"));
    auto* tirarItem = botao(lado, botoesItens, QStringLiteral("Tirar o item"));
    botoesItens->addStretch();
    layout->addLayout(botoesItens);

    layout->addWidget(
        new QLabel(Temas::legivelNoHtml(QStringLiteral("<b>Fotos do cômodo</b> <span "
                                                       "style='color:gray'>(ficam só neste "
                                                       "computador)</span>")),
            lado));
    m_fotos = new QListWidget(lado);
    m_fotos->setObjectName(QStringLiteral("fotos"));
    m_fotos->setViewMode(QListView::IconMode);
    m_fotos->setIconSize(QSize(130, 98));
    m_fotos->setGridSize(QSize(144, 110));
    m_fotos->setResizeMode(QListView::Adjust);
    // Keeps the thumbnails where the view lays them out; the user can't drag them around.
    m_fotos->setMovement(QListView::Static);
    m_fotos->setMinimumHeight(120);
    layout->addWidget(m_fotos, 1);
    auto* botoesFotos = new QHBoxLayout;
    auto* porFotos = botao(lado, botoesFotos, QStringLiteral("Pôr fotos..."));
    auto* tirarFoto = botao(lado, botoesFotos, QStringLiteral("Tirar a foto"));
    botoesFotos->addStretch();
    layout->addLayout(botoesFotos);
    m_edicao << novoItem << tirarItem << porFotos << tirarFoto;

    // Tirar pede o direito de excluir de "contratos"; o resto, o de alterar.
    for (QPushButton* b : m_edicao) {
        // The label itself decides the level: "Tirar", "Tirar o item" and "Tirar a foto" need 3,
        // the other six need 2. Changing the wording of a button can therefore change who sees it.
        // A user at level 2 sees the adding buttons but not the removing ones, and at level 1 none
        // of the nine appears.
        const bool tira = b->text().startsWith(QLatin1String("Tirar"));
        b->setVisible(m_nivel >= (tira ? 3 : 2));
    }

    connect(novoItem, &QPushButton::clicked, this, &VistoriaDialog::novoItem);
    connect(tirarItem, &QPushButton::clicked, this, &VistoriaDialog::tirarItem);
    connect(porFotos, &QPushButton::clicked, this, &VistoriaDialog::porFotos);
    connect(tirarFoto, &QPushButton::clicked, this, &VistoriaDialog::tirarFoto);
    connect(m_fotos, &QListWidget::itemDoubleClicked, this, &VistoriaDialog::abrirFoto);
    // Catches edits to the name and the note. The state and the repair are cell widgets, not
    // items, and have their own connections in preencherItens().
    connect(m_itens, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        // The signal also fires when code puts items in the table, so without the flag filling the
        // table would save half-built rows. A row with no first cell has no id to save under.
        if (m_carregando || !m_itens->item(i->row(), 0))
            return;
        salvarLinhaItem(i->row(), m_itens->item(i->row(), 0)->data(Qt::UserRole).toLongLong());
    });
    return lado;
}

qint64 VistoriaDialog::comodoAtual() const
{
    const QListWidgetItem* i = m_comodos->currentItem();
    // 0 stands for no room: either nothing is chosen or the entry is the "could not read" line,
    // which carries no id. The editing methods test for it before acting.
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

QString VistoriaDialog::nomeComodoAtual() const
{
    const QListWidgetItem* i = m_comodos->currentItem();
    // The plain name is kept apart from the text shown, which may carry a photo count: "Sala  📷 3"
    // on screen is still "Sala" here, in the title and in the rename box.
    return i ? i->data(Qt::UserRole + 1).toString() : QString();
}

// Refills the list from the database and then the two panels that depend on the chosen room. It is
// also the way to refresh the photo count shown beside each room, so the photo methods call it
// too.
void VistoriaDialog::preencherComodos(qint64 idComodo)
{
    {
        // clear() and setCurrentRow() would each set off the row signal and fill the panels from a
        // half-made list. The inner block ends the silence before the two explicit calls below, so
        // each panel is filled once.
        const QSignalBlocker bloqueio(m_comodos);
        m_comodos->clear();
        int atual = 0;
        bool lidos = false;
        QString erro;
        const QList<Vistorias::Comodo> comodos = Vistorias::comodos(m_v.id, &lidos, &erro);
        // Sem os cômodos lidos, a lista não passa por vazia: preencherItens diz o motivo.
        if (!lidos) {
            auto* i = new QListWidgetItem(
                QStringLiteral("Não foi possível ler os cômodos."), m_comodos);
            // Can't be selected and has no id, so comodoAtual() answers 0 for it.
            i->setFlags(Qt::NoItemFlags);
        }
        for (const Vistorias::Comodo& c : comodos) {
            bool leu = false;
            const int fotos = int(Vistorias::fotosDoComodo(m_v.id, c.id, &leu).size());
            auto* i = new QListWidgetItem(!leu ? QStringLiteral("%1  (fotos não lidas)").arg(c.nome)
                    : fotos > 0 ? QStringLiteral("%1  📷 %2").arg(c.nome).arg(fotos)
                                : c.nome,
                m_comodos);
            i->setData(Qt::UserRole, c.id);
            i->setData(Qt::UserRole + 1, c.nome);
            // The entry was just added, so its row is the count minus one. With rooms 4, 7 and 9
            // and idComodo 7, the count is 2 at the match and row 1 is chosen; an id that isn't
            // there leaves row 0.
            if (c.id == idComodo)
                atual = m_comodos->count() - 1;
        }
        if (m_comodos->count() > 0)
            m_comodos->setCurrentRow(atual);
    }
    preencherItens();
    preencherFotos();
}

void VistoriaDialog::preencherFotos()
{
    m_fotos->clear();
    bool leu = false;
    const QStringList fotos = Vistorias::fotosDoComodo(m_v.id, comodoAtual(), &leu);
    if (!leu) {
        auto* i = new QListWidgetItem(QStringLiteral("Não foi possível ler as fotos."), m_fotos);
        i->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const QString& f : fotos) {
        auto* i = new QListWidgetItem(m_fotos);
        // Da miniatura, nunca da grande: a grande só abre com dois cliques.
        const QString caminho = Vistorias::caminhoFoto(m_v.id, f, false);
        // A photo without a thumbnail still gets an entry, with an empty icon, so it can be chosen
        // and removed.
        i->setIcon(QIcon(caminho.isEmpty() ? QPixmap() : QPixmap(caminho)));
        // The id that abrirFoto() and tirarFoto() read back.
        i->setData(Qt::UserRole, f);
    }
}

// Builds the table of the current room anew from the database, then the summary line. Changes of
// room, lock, item list or state all pass through here, so each cell gets its lock and its colour
// in one place. m_carregando covers the building, and each way out of that stretch has to switch
// it off.
void VistoriaDialog::preencherItens()
{
    m_carregando = true;
    m_itens->setRowCount(0);
    const QString nome = nomeComodoAtual();
    m_tituloComodo->setText(nome.isEmpty() ? QStringLiteral("Escolha um cômodo") : nome);
    const bool t = travada();
    const qint64 id = comodoAtual();
    const int colEstado = 1 + m_comparar;
    // Os estados da entrada numa leitura só, não um por item. Sem eles a coluna
    // da entrada sairia em branco; sem os cômodos, a tabela não teria o que
    // mostrar: a tabela fica vazia e o aviso diz por quê.
    bool lido = true;
    QString erro;
    // lido starts as true, so without comparison the rooms are read directly. With it, a failed
    // read of the entry states skips the rooms, and the first error is the one shown.
    const QHash<QPair<QString, QString>, QString> naBase = m_comparar
        ? Vistorias::estadosNaBase(m_v.id_base, &lido, &erro)
        : QHash<QPair<QString, QString>, QString>();
    const QList<Vistorias::Comodo> comodos
        = lido ? Vistorias::comodos(m_v.id, &lido, &erro) : QList<Vistorias::Comodo>();
    if (!lido) {
        // If the flag stayed on, salvarLinhaItem() would silently drop later edits.
        m_carregando = false;
        m_aviso->setText(erro.toHtmlEscaped());
        return;
    }
    Vistorias::Comodo comodo;
    // The items come inside the rooms, so the room is picked out by id. When none matches, comodo
    // stays empty and the table has no rows.
    for (const Vistorias::Comodo& c : comodos)
        if (c.id == id)
            comodo = c;
    const auto soLeitura = [](QTableWidgetItem* i) {
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
        return i;
    };
    for (const Vistorias::Item& item : comodo.itens) {
        const int r = m_itens->rowCount();
        m_itens->insertRow(r);
        auto* nomeItem = new QTableWidgetItem(item.nome);
        // The item's id travels in the first cell; the itemChanged handler and tirarItem() take it
        // from there.
        nomeItem->setData(Qt::UserRole, item.id);
        m_itens->setItem(r, 0, t ? soLeitura(nomeItem) : nomeItem);
        // The entry state is looked up by room name and item name together, not by id, so both
        // must be equal to the entry's. "Porta" in "Sala" does not find "Porta" in "Quarto 1".
        const QString naEntrada = naBase.value({comodo.nome, item.nome});
        if (m_comparar) {
            auto* base = soLeitura(new QTableWidgetItem(Vistorias::rotuloEstado(naEntrada)));
            base->setForeground(Temas::tom(Temas::Tom::Cinza));
            m_itens->setItem(r, 1, base);
        }
        auto* estado = new QComboBox(m_itens);
        for (const auto& e : Vistorias::estados())
            estado->addItem(e.second, e.first);
        // findData() gives -1 for a state that isn't in the list, and qMax turns that into the
        // first option. This is done before the signal is connected, so showing a row never saves
        // it.
        estado->setCurrentIndex(qMax(0, estado->findData(item.estado)));
        estado->setEnabled(!t);
        const int notaEntrada = Vistorias::notaEstado(naEntrada);
        const int nota = Vistorias::notaEstado(item.estado);
        // Red marks an item worse than at the entry. If the entry scored 3, a 2 now is red and a 3
        // is not; "nao_tem" is red whatever its score. A state with score 0 otherwise stays plain,
        // and without a scored entry state there is nothing to be worse than.
        if (m_comparar && notaEntrada > 0
            && (item.estado == QLatin1String("nao_tem") || (nota > 0 && nota < notaEntrada)))
            estado->setStyleSheet(
                Temas::legivelNoHtml(QStringLiteral("color: #d64545; font-weight: bold;")));
        m_itens->setCellWidget(r, colEstado, estado);
        auto* observacao = new QTableWidgetItem(item.observacao);
        m_itens->setItem(r, colEstado + 1, t ? soLeitura(observacao) : observacao);
        // Copied because the handlers run long after the loop's item is gone. The row number they
        // capture stays right since adding or removing an item rebuilds the table, with new
        // widgets and new handlers.
        const qint64 idItem = item.id;
        connect(estado, &QComboBox::currentIndexChanged, this, [this, r, idItem] {
            salvarLinhaItem(r, idItem);
            // Refaz depois do sinal: o combo que avisou sai junto com a tabela.
            QMetaObject::invokeMethod(this, &VistoriaDialog::preencherItens, Qt::QueuedConnection);
        });
        if (m_comparar) {
            auto* reparo = new CampoValor(m_itens);
            reparo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            reparo->setMinimumWidth(larguraDoReparo());
            // Negative values show as zero, the same limit salvarLinhaItem() applies on the way
            // back. Set before connecting, so it does not save.
            reparo->setCentavos(qMax<qint64>(0, item.valor_reparo));
            reparo->setEnabled(!t);
            m_itens->setCellWidget(r, 4, reparo);
            // Unlike the state, a new repair value doesn't rebuild the table: that would destroy
            // the field while the user is typing in it. Saving comes first because
            // mostrarReparos() adds up what the database holds.
            connect(reparo, &CampoValor::valueChanged, this, [this, r, idItem] {
                salvarLinhaItem(r, idItem);
                mostrarReparos();
            });
        }
    }
    m_carregando = false;

    if (!m_comparar) {
        m_aviso->setText(Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:gray'>Marque o estado de cada item; o nome e a observação se "
            "mudam com dois cliques. Dois cliques numa foto abrem ela grande.</span>")));
        return;
    }
    // Asked for the whole inspection, not for the room on screen, so the count and the total don't
    // change when another room is chosen.
    const QList<Vistorias::Diferenca> piores = Vistorias::diferencas(m_v.id, &lido, &erro);
    if (!lido) {
        m_aviso->setText(erro.toHtmlEscaped());
        return;
    }
    // The sum is in cents, kept as an integer so nothing is lost to rounding: 15000 and 4550 make
    // 19550, or R$ 195,50.
    qint64 reparos = 0;
    for (const Vistorias::Diferenca& d : piores)
        reparos += d.valorReparo;
    m_aviso->setText(piores.isEmpty()
            ? QStringLiteral("Comparada com a entrada: nada pior até agora.")
            : Temas::legivelNoHtml(
                QStringLiteral(
                    "Comparada com a entrada: <span style='color:#d64545'><b>%1 item(ns) "
                    "pior(es)</b></span> ou com reparo. Reparos: <b>%2</b> (vão para o "
                    "acerto da rescisão)."))
                  .arg(piores.size())
                  .arg(Texto::dinheiro(reparos)));
}

// The light version of the end of preencherItens(): it rewrites only the line under the lists and
// leaves the table and the keyboard focus alone.
void VistoriaDialog::mostrarReparos()
{
    if (!m_comparar)
        return;
    bool lido = false;
    QString erro;
    const QList<Vistorias::Diferenca> diferencas = Vistorias::diferencas(m_v.id, &lido, &erro);
    if (!lido) {
        m_aviso->setText(erro.toHtmlEscaped());
        return;
    }
    qint64 reparos = 0;
    for (const Vistorias::Diferenca& d : diferencas)
        reparos += d.valorReparo;
    m_aviso->setText(
        QStringLiteral("Reparos desta saída: <b>%1</b> (vão para o acerto da rescisão).")
            .arg(Texto::dinheiro(reparos)));
}

// Gathers the whole row from the screen and saves it as one item, whichever cell changed. So every
// handler can call it with just the row and the id, and the other columns go along with their
// current content.
void VistoriaDialog::salvarLinhaItem(int linha, qint64 idItem)
{
    // Refuses calls made while the table is being filled and rows that no longer exist.
    if (m_carregando || linha < 0 || linha >= m_itens->rowCount())
        return;
    // As colunas pelo modo da tabela: a saída sem base tem as três da entrada.
    const int colEstado = 1 + m_comparar;
    Vistorias::Item item;
    item.id = idItem;
    item.nome = m_itens->item(linha, 0) ? m_itens->item(linha, 0)->text() : QString();
    // The state is stored by the combo's data, not by the label the user reads.
    if (const auto* e = qobject_cast<QComboBox*>(m_itens->cellWidget(linha, colEstado)))
        item.estado = e->currentData().toString();
    if (const QTableWidgetItem* o = m_itens->item(linha, colEstado + 1))
        item.observacao = o->text();
    if (m_comparar)
        if (const auto* r = qobject_cast<CampoValor*>(m_itens->cellWidget(linha, 4)))
            item.valor_reparo = qMax<qint64>(0, r->centavos);
    // The row is not refilled after a failure, so what the user typed stays on screen to try
    // again.
    if (!Vistorias::salvarItem(item))
        Caixas::alertar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível gravar o item \"%1\".").arg(item.nome));
}

void VistoriaDialog::novoComodo()
{
    if (travada())
        return;
    const QString nome = pedirNome(this, QStringLiteral("Novo cômodo"),
        QStringLiteral("Nome do cômodo (ex.: Quarto 3, Varanda):"), QString());
    // The new room's id goes straight to preencherComodos(), which leaves it selected and ready
    // for items.
    if (!nome.isEmpty())
        preencherComodos(Vistorias::adicionarComodo(m_v.id, nome, true));
}

void VistoriaDialog::renomearComodo()
{
    const qint64 id = comodoAtual();
    // The buttons are already disabled under the lock; the methods test again so the rule also
    // holds when they are called from elsewhere, as they are public.
    if (id <= 0 || travada())
        return;
    const QString nome = pedirNome(
        this, QStringLiteral("Renomear"), QStringLiteral("Nome do cômodo:"), nomeComodoAtual());
    if (nome.isEmpty())
        return;
    Vistorias::renomearComodo(id, nome);
    // The list is read again with the same id, so the room stays chosen under its new name.
    preencherComodos(id);
}

void VistoriaDialog::tirarComodo()
{
    const qint64 id = comodoAtual();
    // The order matters: the question comes last, so it is asked only when there is a room and the
    // user may remove it. Level 3 is the same limit that hides the button.
    if (id <= 0 || travada() || m_nivel < 3
        || !Caixas::confirmar(this, QStringLiteral("Tirar"),
            QStringLiteral("Tirar o cômodo \"%1\" da vistoria, com os itens e as fotos dele?")
                .arg(nomeComodoAtual())))
        return;
    QString erro;
    if (!Vistorias::excluirComodo(id, &erro))
        Caixas::alertar(this, QStringLiteral("Tirar"), erro);
    // The removed id can no longer be chosen, so 0 sends the selection to the first room. It runs
    // after a failure too, and the list again shows what the database has.
    preencherComodos(0);
}

void VistoriaDialog::moverComodoAtual(int delta)
{
    const qint64 id = comodoAtual();
    // The list is refilled only when the move was made, and the moved room stays selected, so
    // repeated clicks keep carrying it along.
    if (id > 0 && !travada() && Vistorias::moverComodo(id, delta))
        preencherComodos(id);
}

void VistoriaDialog::novoItem()
{
    const qint64 id = comodoAtual();
    if (id <= 0 || travada())
        return;
    const QString nome = pedirNome(this, QStringLiteral("Novo item"),
        QStringLiteral("Item (ex.: Ar-condicionado, Cortina, Armário):"), QString());
    if (nome.isEmpty())
        return;
    Vistorias::adicionarItem(id, nome);
    // The rooms list shows no item count, so refreshing the table is enough here.
    preencherItens();
}

void VistoriaDialog::tirarItem()
{
    // -1 when no row is current, which the next test turns away.
    const int linha = m_itens->currentRow();
    if (linha < 0 || !m_itens->item(linha, 0) || travada() || m_nivel < 3)
        return;
    Vistorias::excluirItem(m_itens->item(linha, 0)->data(Qt::UserRole).toLongLong());
    preencherItens();
}

void VistoriaDialog::porFotos()
{
    const qint64 id = comodoAtual();
    if (id <= 0 || travada())
        return;
    const QStringList arquivos
        = QFileDialog::getOpenFileNames(this, QStringLiteral("Fotos do cômodo"),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp *.heic *.bmp)"));
    if (arquivos.isEmpty())
        return;
    // Override cursors pile up, so this needs exactly one restore. Keep any early return out of
    // the loop below, or the wait cursor would stay for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList falhas;
    for (const QString& caminho : arquivos) {
        QString erro;
        // An empty answer means the photo did not go in. The loop carries on with the rest: with
        // five files and two failures, three are added and one message at the end lists the two
        // with their reasons.
        if (Vistorias::adicionarFoto(m_v.id, id, caminho, &erro).isEmpty())
            falhas << QFileInfo(caminho).fileName() + QStringLiteral(": ") + erro;
    }
    QApplication::restoreOverrideCursor();
    // Goes through the rooms and not just preencherFotos(), because the count beside the room's
    // name changes as well.
    preencherComodos(id);
    if (!falhas.isEmpty())
        Caixas::informar(this, QStringLiteral("Fotos"),
            QStringLiteral("Não entraram:\n") + falhas.join(QLatin1Char('\n')));
}

void VistoriaDialog::tirarFoto()
{
    const QList<QListWidgetItem*> escolhidas = m_fotos->selectedItems();
    if (escolhidas.isEmpty() || travada() || m_nivel < 3)
        return;
    // Taken before the question, so the photo removed is the one that was selected when the button
    // was pressed.
    const QString idFoto = escolhidas.first()->data(Qt::UserRole).toString();
    if (!Caixas::confirmar(
            this, QStringLiteral("Fotos"), QStringLiteral("Tirar a foto da vistoria?")))
        return;
    Vistorias::excluirFoto(m_v.id, idFoto);
    // The current room is read before the call clears the list, so the same room is chosen again
    // with its new photo count.
    preencherComodos(comodoAtual());
}
