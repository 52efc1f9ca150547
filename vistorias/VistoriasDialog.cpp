/*
 * Shows the inspections of one contract in a table and lets the user create, open, print and
 * delete them. The constructor builds the window and wires the buttons, then atualizarLista()
 * reads the database and fills the table. An inspection's id travels in the UserRole data of
 * column 0, where idSelecionada() picks it up for abrir(), laudo() and excluir(). criar() hands
 * its new id straight to abrir(). Creating, editing and deleting are followed by a reload, which
 * clears the selection, so abrir() selects its row again by id.
 */
#include "VistoriasDialog.h"

#include "Caixas.h"
#include "Colunas.h"
#include "Imoveis.h"
#include "Telas.h"
#include "Usuarios.h"
#include "VistoriaDialog.h"
#include "Vistorias.h"
#include "VistoriasLaudoAcoes.h"
#include "VistoriasTela.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The permission key given to Usuarios::nivel(), both when buttons are hidden and when an action
// runs, so the two checks cannot drift apart.
const QString kContratos = QStringLiteral("contratos");

} // namespace

VistoriasDialog::VistoriasDialog(QWidget* parent, qint64 idContrato)
    : QDialog(parent)
    , m_idContrato(idContrato)
{
    // A failed read must not put a wrong property in the title, so the contract number stands in
    // for the description.
    bool imovelLido = false;
    const qint64 idImovel = Vistorias::imovelDoContrato(idContrato, &imovelLido);
    setWindowTitle(QStringLiteral("Vistorias · ")
        + (imovelLido ? Imoveis::descricaoNaTela(idImovel)
                      : QStringLiteral("contrato nº %1").arg(idContrato)));
    auto* layout = new QVBoxLayout(this);
    auto* explicacao = new QLabel(
        QStringLiteral("O estado do imóvel cômodo por cômodo, com fotos: a vistoria de "
                       "<b>entrada</b> (quando o inquilino recebe as chaves) e a de <b>saída</b> "
                       "(quando devolve). A de saída começa como cópia da de entrada: mude só o "
                       "que mudou; o que piorou aparece em vermelho, e o valor do reparo vai para "
                       "o acerto da rescisão. O laudo sai em PDF para as partes assinarem."),
        this);
    explicacao->setWordWrap(true);
    // The text holds <b> tags, so the format is fixed instead of left to Qt's detection.
    explicacao->setTextFormat(Qt::RichText);
    layout->addWidget(explicacao);

    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("vistorias"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Vistoria"), QStringLiteral("Data"),
        QStringLiteral("Cômodos"), QStringLiteral("Situação")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tabela, 1);
    // Hidden until atualizarLista() meets a failed read. Plain text keeps its message from being
    // interpreted as markup.
    m_falha = new QLabel(this);
    m_falha->setObjectName(QStringLiteral("falhaDaLista"));
    m_falha->setTextFormat(Qt::PlainText);
    m_falha->setWordWrap(true);
    m_falha->hide();
    layout->addWidget(m_falha);

    // Duas fileiras: criar em cima, o que se faz com a escolhida embaixo. Sete
    // botões numa fileira só não cabem na janela.
    auto* criacao = new QHBoxLayout;
    auto* acoes = new QHBoxLayout;
    // Buttons in a QDialog are auto-default unless told otherwise, so without
    // setAutoDefault(false) the Enter key could press one of them.
    const auto botao = [this](QHBoxLayout* fileira, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setAutoDefault(false);
        Telas::ajustarLargura(b);
        fileira->addWidget(b);
        return b;
    };
    criacao->addStretch();
    auto* entrada = botao(criacao, QStringLiteral("Nova de entrada"));
    auto* saida = botao(criacao, QStringLiteral("Nova de saída"));
    saida->setToolTip(QStringLiteral("Começa como cópia da vistoria de entrada"));
    auto* intermediaria = botao(criacao, QStringLiteral("Intermediária"));
    acoes->addStretch();
    m_abrir = botao(acoes, QStringLiteral("Abrir"));
    m_laudo = botao(acoes, QStringLiteral("Laudo (PDF)"));
    m_excluir = botao(acoes, QStringLiteral("Excluir"));
    auto* fechar = botao(acoes, QStringLiteral("Fechar"));
    // Both rows must be in the layout before the window is sized, because totalMinimumSize()
    // counts them. If they need 520 pixels the minimum is 520 x 360; if they need 400 it stays 480
    // x 360.
    layout->addLayout(criacao);
    layout->addLayout(acoes);
    // A janela nunca fica mais estreita que as suas fileiras de botões.
    VistoriasTela::dimensionarJanela(
        this, QSize(760, 460), QSize(qMax(480, layout->totalMinimumSize().width()), 360));

    // Criar pede quem altera contratos; excluir, quem exclui.
    const int nivel = Usuarios::nivel(kContratos);
    // Level 2 shows the three creation buttons and level 3 also shows Excluir. criar() and
    // excluir() test the same levels again.
    for (QPushButton* b : {entrada, saida, intermediaria})
        b->setVisible(nivel >= 2);
    m_excluir->setVisible(nivel >= 3);

    // The literals are the stored type keys, without accents, not the labels on the buttons;
    // criar() compares against "saida" as written here.
    connect(entrada, &QPushButton::clicked, this, [this] { criar(QStringLiteral("entrada")); });
    connect(saida, &QPushButton::clicked, this, [this] { criar(QStringLiteral("saida")); });
    connect(intermediaria, &QPushButton::clicked, this,
        [this] { criar(QStringLiteral("intermediaria")); });
    connect(m_abrir, &QPushButton::clicked, this, [this] { abrir(idSelecionada()); });
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] { abrir(idSelecionada()); });
    connect(m_laudo, &QPushButton::clicked, this, &VistoriasDialog::laudo);
    connect(m_excluir, &QPushButton::clicked, this, &VistoriasDialog::excluir);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &VistoriasDialog::atualizarBotoes);
    atualizarLista();
}

qint64 VistoriasDialog::idSelecionada() const
{
    // A table can keep a current row while nothing is selected, so both are tested. Zero means no
    // choice, and callers treat it as nothing to do.
    const int linha = m_tabela->currentRow();
    if (linha < 0 || m_tabela->selectedItems().isEmpty() || !m_tabela->item(linha, 0))
        return 0;
    return m_tabela->item(linha, 0)->data(Qt::UserRole).toLongLong();
}

void VistoriasDialog::atualizarLista()
{
    // Emptying the table first means a reload never appends to old rows; it also drops the
    // selection.
    m_tabela->setRowCount(0);
    bool contagemLida = false;
    bool listaLida = false;
    const QHash<qint64, int> comodos = Vistorias::contagemDeComodos(m_idContrato, &contagemLida);
    const QList<Vistorias::Vistoria> vistorias = Vistorias::daContrato(m_idContrato, &listaLida);
    // One label serves both reads. When both fail, the message about the list wins, since without
    // the list the room counts have no meaning.
    m_falha->setVisible(!contagemLida || !listaLida);
    m_falha->setText(!listaLida ? QStringLiteral("Não foi possível ler as vistorias do contrato. "
                                                 "Feche e abra de novo.")
                                : QStringLiteral("Não foi possível contar os cômodos das "
                                                 "vistorias."));
    for (const Vistorias::Vistoria& v : vistorias) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        auto* tipo = new QTableWidgetItem(Vistorias::rotuloTipo(v.tipo));
        // idSelecionada() and the search in abrir() read the id from this cell, so it has to stay
        // in column 0.
        tipo->setData(Qt::UserRole, v.id);
        m_tabela->setItem(r, 0, tipo);
        m_tabela->setItem(r, 1,
            new QTableWidgetItem(
                v.data.isValid() ? v.data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
        // An inspection absent from the hash has 0 rooms, while "?" marks a count that could not
        // be read; showing 0 there would be false.
        m_tabela->setItem(r, 2,
            new QTableWidgetItem(
                contagemLida ? QString::number(comodos.value(v.id)) : QStringLiteral("?")));
        m_tabela->setItem(r, 3,
            new QTableWidgetItem(
                v.concluida ? QStringLiteral("Concluída") : QStringLiteral("Em andamento")));
    }
    Colunas::restaurar(m_tabela);
    // Called directly so the buttons are right even if refilling the table emitted no selection
    // signal, as on the first load.
    atualizarBotoes();
}

void VistoriasDialog::atualizarBotoes()
{
    const bool tem = idSelecionada() > 0;
    m_abrir->setEnabled(tem);
    m_laudo->setEnabled(tem);
    m_excluir->setEnabled(tem);
}

void VistoriasDialog::abrir(qint64 idVistoria)
{
    // A double click or a click with no valid selection arrives here as 0.
    if (idVistoria <= 0)
        return;
    {
        bool lida = false;
        QString erro;
        (void)Vistorias::carregar(idVistoria, &lida, &erro);
        if (!lida) {
            Caixas::alertar(this, QStringLiteral("Vistoria"), erro);
            return;
        }
        // The editor is modal and lives only in this block, so it is destroyed before the list is
        // read again.
        VistoriaDialog d(this, idVistoria);
        d.exec();
    }
    // The reload lost the selection and may have changed the order, so the row is found by id. If
    // the inspection is gone, nothing is selected.
    atualizarLista();
    for (int r = 0; r < m_tabela->rowCount(); ++r)
        if (m_tabela->item(r, 0)->data(Qt::UserRole).toLongLong() == idVistoria) {
            m_tabela->selectRow(r);
            break;
        }
}

void VistoriasDialog::criar(const QString& tipo)
{
    // This method is public, so the level is tested here and not only through the visibility of
    // the buttons.
    if (Usuarios::nivel(kContratos) < 2)
        return;
    // Only an exit inspection depends on another one. The user is asked first when there is no
    // entry inspection to copy; the other types go straight to creation.
    if (tipo == QLatin1String("saida")) {
        bool temEntrada = false;
        bool lidas = false;
        for (const Vistorias::Vistoria& v : Vistorias::daContrato(m_idContrato, &lidas))
            temEntrada = temEntrada || v.tipo == QLatin1String("entrada");
        // Sem ler as que existem, a pergunta sobre a de entrada mentiria.
        if (!lidas) {
            Caixas::alertar(this, QStringLiteral("Vistoria de saída"),
                QStringLiteral("Não foi possível ler as vistorias do contrato; nada foi criado. "
                               "Tente de novo."));
            return;
        }
        if (!temEntrada
            && !Caixas::confirmar(this, QStringLiteral("Vistoria de saída"),
                QStringLiteral("Este contrato não tem vistoria de entrada: a de saída vai "
                               "começar com os cômodos do imóvel, sem comparação. Continuar?"),
                true))
            return;
    }
    QString erro;
    const qint64 id = Vistorias::criar(m_idContrato, tipo, &erro);
    // An id of zero or less means failure, with the reason in erro.
    if (id <= 0) {
        Caixas::alertar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível criar a vistoria:\n") + erro);
        return;
    }
    // Reloaded before opening, because abrir() returns without a reload when it cannot load the
    // inspection, and the new row would then be absent.
    atualizarLista();
    abrir(id);
}

void VistoriasDialog::laudo()
{
    const qint64 id = idSelecionada();
    if (id > 0)
        VistoriasLaudoAcoes::emitirLaudo(this, id);
}

void VistoriasDialog::excluir()
{
    const qint64 id = idSelecionada();
    // O direito de novo aqui: o botão escondido ainda se deixa clicar.
    if (id <= 0 || Usuarios::nivel(kContratos) < 3
        || !Caixas::confirmar(this, QStringLiteral("Excluir"),
            QStringLiteral("Apagar esta vistoria, com os cômodos, os itens e as fotos?\n\nIsso "
                           "não tem volta (o laudo já emitido continua em Documentos).")))
        return;
    QString erro;
    // The list is reloaded after a failure too, so the table shows what the database holds and not
    // what was attempted.
    if (!Vistorias::excluir(id, &erro))
        Caixas::alertar(this, QStringLiteral("Excluir"), erro);
    atualizarLista();
}
