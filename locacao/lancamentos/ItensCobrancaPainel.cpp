/*
 * Shows the billing items in a five-column table and lets a user with enough access create, edit,
 * deactivate or reactivate them. carregar reads the catalogue into m_itens and draws one row per
 * item, so a table row number is also an index into that list. editarItem and alternarAtivo each
 * change a copy of the chosen item, pass it to ItensCobranca::salvar and then reload, so the table
 * shows what was read back, not what was typed. atualizarBotoes derives the state of the three
 * buttons from the access level and the selection.
 */
#include "ItensCobrancaPainel.h"

#include "Caixas.h"
#include "Colunas.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The level is asked for on each call and not cached: 2 or more allows changes, 1 leaves the three
// buttons disabled.
bool podeMudar()
{
    return Usuarios::nivel(QStringLiteral("configuracoes")) >= 2;
}

// Matches by codigo and not by nome, because the name can be edited in the dialog.
bool itemDoSistema(const ItemCobranca& i)
{
    return i.codigo == QLatin1String("aluguel") || i.codigo == QLatin1String("multa");
}

} // namespace

ItensCobrancaPainel::ItensCobrancaPainel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* explica = new QLabel(
        QStringLiteral("Os itens que se cobram do inquilino ou do condômino (aluguel, condomínio, "
                       "IPTU, água, taxas...). Eles aparecem para escolher nas <b>cobranças do "
                       "contrato</b> e nos <b>lançamentos avulsos</b>, e o nome vai no aviso, no "
                       "recibo e na <b>nota fiscal</b>. <b>Soma na nota do aluguel</b>: entra no "
                       "valor da nota que o proprietário com CNPJ emite (os outros aparecem na "
                       "descrição, como reembolso). Confirme com a contabilidade."),
        this);
    explica->setTextFormat(Qt::RichText);
    explica->setWordWrap(true);
    layout->addWidget(explica);

    // The column order here must match the indexes 0 to 4 that carregar fills.
    m_tabela = new QTableWidget(0, 5, this);
    m_tabela->setObjectName(QStringLiteral("itens"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Fica com"),
        QStringLiteral("Soma na nota do aluguel"), QStringLiteral("Base da taxa de adm."),
        QStringLiteral("Situação")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only because nothing copies their text back to m_itens; changes go through
    // the dialog.
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->setMinimumHeight(320);
    layout->addWidget(m_tabela, 1);

    auto* botoes = new QHBoxLayout;
    m_novo = new QPushButton(QStringLiteral("Novo item..."), this);
    m_alterar = new QPushButton(QStringLiteral("Alterar..."), this);
    m_ativo = new QPushButton(QStringLiteral("Desativar"), this);
    m_ativo->setToolTip(QStringLiteral("Desativado, o item some da lista de escolha; o que já foi "
                                       "cobrado com ele continua igual"));
    botoes->addWidget(m_novo);
    botoes->addWidget(m_alterar);
    botoes->addWidget(m_ativo);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(m_novo, &QPushButton::clicked, this, [this] { editarItem(true); });
    connect(m_alterar, &QPushButton::clicked, this, [this] { editarItem(false); });
    TeclaEnter::abrirComEnter(m_tabela);
    // The clicked cell is ignored: a double click has already made its row current, and editarItem
    // reads the current row.
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] { editarItem(false); });
    connect(m_ativo, &QPushButton::clicked, this, &ItensCobrancaPainel::alternarAtivo);
    connect(
        m_tabela, &QTableWidget::itemSelectionChanged, this, &ItensCobrancaPainel::atualizarBotoes);
    // Comes last because it uses the table and the three buttons, which must all exist by now.
    carregar();
}

// Rebuilds the table from a fresh read; it also runs after a save, so the current row is noted
// first and selected again at the end.
void ItensCobrancaPainel::carregar()
{
    const int atual = m_tabela->currentRow();
    bool lidos = false;
    // lidos tells a failed read apart from a catalogue that is merely empty.
    m_itens = ItensCobranca::listar(false, &lidos);
    if (!lidos) {
        // Sem o catálogo lido, nada se inclui nem se muda.
        Telas::naoLida(m_tabela, QStringLiteral("Não foi possível ler os itens de cobrança."));
        atualizarBotoes();
        // Must follow atualizarBotoes, which would enable this button for a user who may change
        // items.
        m_novo->setEnabled(false);
        return;
    }
    // Removes any cell span left in the table, so the item rows show their five separate cells.
    m_tabela->clearSpans();
    // Keeps itemSelectionChanged from calling atualizarBotoes while the rows are only partly
    // rebuilt; the explicit call at the end makes up for it.
    const bool antes = m_tabela->blockSignals(true);
    m_tabela->setRowCount(int(m_itens.size()));
    for (int r = 0; r < m_itens.size(); ++r) {
        const ItemCobranca& i = m_itens.at(r);
        m_tabela->setItem(r, 0, new QTableWidgetItem(i.nome));
        m_tabela->setItem(r, 1,
            new QTableWidgetItem(i.ficaComProprietario ? QStringLiteral("o proprietário")
                                                       : QStringLiteral("a imobiliária")));
        m_tabela->setItem(r, 2,
            new QTableWidgetItem(i.somaNotaAluguel ? QStringLiteral("sim") : QStringLiteral("—")));
        m_tabela->setItem(
            r, 3, new QTableWidgetItem(i.baseTaxa ? QStringLiteral("sim") : QStringLiteral("—")));
        auto* situacao = new QTableWidgetItem(
            i.ativo ? QStringLiteral("ativo") : QStringLiteral("desativado"));
        QColor cor(i.ativo ? Temas::tomNome(Temas::Tom::Verde) : Temas::tomNome(Temas::Tom::Ambar));
        situacao->setForeground(cor);
        // The foreground already holds its own opaque copy of the colour, so lowering alpha to 40
        // of 255 gives only the background a light tint of the same tone.
        cor.setAlpha(40);
        situacao->setBackground(cor);
        m_tabela->setItem(r, 4, situacao);
    }
    Colunas::restaurar(m_tabela);
    // Set after restaurar so that the item name column ends up taking the spare width.
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The selection returns by position: with row 3 current, it needs at least four rows in the
    // new list.
    if (atual >= 0 && atual < m_tabela->rowCount())
        m_tabela->selectRow(atual);
    m_tabela->blockSignals(antes);
    atualizarBotoes();
}

void ItensCobrancaPainel::atualizarBotoes()
{
    const bool pode = podeMudar();
    const int r = m_tabela->currentRow();
    // A current row can remain without being selected, so both are checked; the bounds test also
    // protects the at(r) calls below, which run only when this is true.
    const bool escolhido = r >= 0 && r < m_itens.size() && !m_tabela->selectedItems().isEmpty();
    m_novo->setEnabled(pode);
    m_alterar->setEnabled(pode && escolhido);
    m_ativo->setEnabled(pode && escolhido && !itemDoSistema(m_itens.at(r)));
    m_ativo->setText(escolhido && !m_itens.at(r).ativo ? QStringLiteral("Reativar")
                                                       : QStringLiteral("Desativar"));
}

// With novo true it starts from a default item and ignores the current row, which may be -1;
// otherwise it needs a valid row.
void ItensCobrancaPainel::editarItem(bool novo)
{
    // De novo aqui: o duplo clique não passa pelos botões.
    if (!podeMudar())
        return;
    const int r = m_tabela->currentRow();
    if (!novo && (r < 0 || r >= m_itens.size()))
        return;
    ItemCobranca item = novo ? ItemCobranca{} : m_itens.at(r);

    QDialog dialogo(this);
    dialogo.setWindowTitle(novo ? QStringLiteral("Novo item de cobrança")
                                : QStringLiteral("Alterar item de cobrança"));
    auto* layout = new QVBoxLayout(&dialogo);
    auto* form = new QFormLayout;
    auto* nome = new QLineEdit(item.nome, &dialogo);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setMaxLength(60);
    nome->setMinimumWidth(320);
    nome->setPlaceholderText(QStringLiteral("ex.: Taxa de lixo"));
    form->addRow(QStringLiteral("Nome:"), nome);
    auto* ficaCom = new QComboBox(&dialogo);
    ficaCom->setObjectName(QStringLiteral("ficaCom"));
    ficaCom->addItem(QStringLiteral("o proprietário (entra no repasse)"), true);
    ficaCom->addItem(QStringLiteral("a imobiliária (não entra no repasse)"), false);
    // The index follows the order of the two addItem calls above; the value saved is the bool
    // stored with the entry, so the labels can change freely.
    ficaCom->setCurrentIndex(item.ficaComProprietario ? 0 : 1);
    ficaCom->setToolTip(QStringLiteral("O padrão ao incluir este item numa cobrança do contrato "
                                       "(dá para mudar em cada contrato)"));
    form->addRow(QStringLiteral("O dinheiro fica com:"), ficaCom);
    auto* nota = new QCheckBox(
        QStringLiteral("Soma no valor da nota do aluguel (proprietário com CNPJ)"), &dialogo);
    nota->setObjectName(QStringLiteral("somaNota"));
    nota->setChecked(item.somaNotaAluguel);
    nota->setToolTip(QStringLiteral("Marcado: entra no valor da nota. Desmarcado: aparece na "
                                    "descrição da nota como reembolso, sem somar. Confirme com a "
                                    "contabilidade."));
    form->addRow(nota);
    auto* base = new QCheckBox(QStringLiteral("Entra na base da taxa de administração"), &dialogo);
    base->setObjectName(QStringLiteral("baseTaxa"));
    base->setChecked(item.baseTaxa);
    base->setToolTip(QStringLiteral("Marcado: a taxa de administração do contrato incide sobre "
                                    "este item (o aluguel e a multa)"));
    form->addRow(base);
    // This label only informs; the block itself is in atualizarBotoes and alternarAtivo.
    if (itemDoSistema(item)) {
        auto* sistema = new QLabel(
            QStringLiteral("Item do sistema: dá para mudar o nome e as marcas, mas não desativar."),
            &dialogo);
        sistema->setObjectName(QStringLiteral("itemDoSistema"));
        sistema->setWordWrap(true);
        form->addRow(sistema);
    }
    layout->addLayout(form);
    auto* caixa = Telas::botoesDoDialogo(&dialogo, QStringLiteral("Salvar"));
    layout->addWidget(caixa);
    // Capturing by reference works because exec() below blocks while these locals are alive.
    connect(caixa, &QDialogButtonBox::accepted, &dialogo, [&] {
        // Starting from the original item keeps the fields that the form does not show, such as
        // codigo and ativo.
        ItemCobranca gravar = item;
        gravar.nome = nome->text();
        gravar.ficaComProprietario = ficaCom->currentData().toBool();
        gravar.somaNotaAluguel = nota->isChecked();
        gravar.baseTaxa = base->isChecked();
        QString erro;
        // On failure the dialog stays open with the typed values, so the user can correct them and
        // try again.
        if (!ItensCobranca::salvar(gravar, &erro)) {
            Caixas::alertar(&dialogo, QStringLiteral("Item de cobrança"), erro);
            return;
        }
        dialogo.accept();
    });
    if (dialogo.exec() == QDialog::Accepted)
        carregar();
}

// Flips ativo on the current item, repeating the system item test that atualizarBotoes uses to
// disable the button.
void ItensCobrancaPainel::alternarAtivo()
{
    const int r = m_tabela->currentRow();
    if (r < 0 || r >= m_itens.size() || itemDoSistema(m_itens.at(r)))
        return;
    ItemCobranca item = m_itens.at(r);
    // Only deactivating asks for confirmation; an inactive item is reactivated at once.
    if (item.ativo
        && !Caixas::confirmar(this, QStringLiteral("Desativar item"),
            QStringLiteral("Desativar \"%1\"? Ele some da lista de escolha; as cobranças já feitas "
                           "e as mensais dos contratos continuam como estão.")
                .arg(item.nome)))
        return;
    item.ativo = !item.ativo;
    QString erro;
    if (!ItensCobranca::salvar(item, &erro))
        Caixas::alertar(this, QStringLiteral("Item de cobrança"), erro);
    // Runs after a failed save too, so the row is redrawn from the catalogue and not from the
    // flipped copy.
    carregar();
}
