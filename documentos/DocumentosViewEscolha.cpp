/*
 * Lets the user pick the record a document is for and starts its emission. The choosers that work
 * from a list read the candidates, stop at lida() if the read failed and hand the rows to
 * escolherRegistro(), a modal dialog that gives back the id of the chosen row or 0; a person is
 * picked through Pessoas::escolher() instead. The id is returned to the caller after the emission
 * call, whose outcome isn't part of it, so it only tells that a record was chosen.
 */
#include "DocumentosView.h"

#include "Caixas.h"
#include "Colunas.h"
#include "DocumentosEmissaoDialog.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// As escolhas do menu "Emitir um documento": cada uma lista os registros de um
// contexto, e o escolhido vai para a emissão com o seu rótulo.

namespace {

// Sem a lista, a escolha diria "nenhum": diz que não leu.
bool lida(bool ok, QWidget* parent, const QString& titulo)
{
    // Hands `ok` back, so a caller can warn and leave with a single test.
    if (!ok)
        Caixas::informar(parent, titulo,
            QStringLiteral("Não foi possível ler a lista para escolher. Tente de novo."));
    return ok;
}

} // namespace

qint64 DocumentosView::escolherRegistro(QWidget* parent, const QString& titulo,
    const QString& instrucao, const QStringList& cabecalhos, const QList<Linha>& linhas)
{
    QDialog dialogo(parent);
    dialogo.setObjectName(QStringLiteral("escolherRegistro"));
    dialogo.setWindowTitle(titulo);
    dialogo.resize(720, 440);
    auto* raiz = new QVBoxLayout(&dialogo);
    // An empty list still opens the dialog, with a note, and the choose button stays disabled.
    // This serves contracts and paid entries; the condominium and registered-context choosers
    // handle an empty list before getting here.
    auto* ajuda = new QLabel(
        linhas.isEmpty() ? instrucao + QStringLiteral("\n\n(nenhum por enquanto)") : instrucao,
        &dialogo);
    ajuda->setWordWrap(true);
    raiz->addWidget(ajuda);

    auto* tabela = new QTableWidget(int(linhas.size()), int(cabecalhos.size()), &dialogo);
    tabela->setObjectName(QStringLiteral("registros"));
    tabela->setHorizontalHeaderLabels(cabecalhos);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas.at(i);
        for (int c = 0; c < cabecalhos.size(); ++c) {
            // value() gives an empty text when a row has fewer cells than there are headers, where
            // at() would go out of range.
            auto* item = new QTableWidgetItem(l.celulas.value(c));
            // The record's id travels only in the item of column 0, and the end of the function
            // reads it back from there.
            if (c == 0)
                item->setData(Qt::UserRole, l.id);
            tabela->setItem(i, c, item);
        }
    }
    Colunas::restaurar(tabela);
    raiz->addWidget(tabela, 1);

    auto* botoes = new QDialogButtonBox(&dialogo);
    QPushButton* escolher
        = botoes->addButton(QStringLiteral("Escolher"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // Starts disabled, so the button can't accept the dialog before there is a current row.
    escolher->setEnabled(false);
    raiz->addWidget(botoes);

    // Selection and current cell can change separately, so both signals run the same test on the
    // current row.
    QObject::connect(tabela, &QTableWidget::itemSelectionChanged, escolher,
        [tabela, escolher] { escolher->setEnabled(tabela->currentRow() >= 0); });
    QObject::connect(tabela, &QTableWidget::currentCellChanged, escolher,
        [tabela, escolher] { escolher->setEnabled(tabela->currentRow() >= 0); });
    // Accepts without going through the button; the double-clicked row is already the current one.
    QObject::connect(tabela, &QTableWidget::cellDoubleClicked, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    if (dialogo.exec() != QDialog::Accepted)
        return 0;
    // The table is a child of `dialogo`, which lives until the function returns, so its current
    // row can still be read after exec().
    const int linha = tabela->currentRow();
    if (linha < 0 || !tabela->item(linha, 0))
        return 0;
    return tabela->item(linha, 0)->data(Qt::UserRole).toLongLong();
}

qint64 DocumentosView::escolherContrato(QWidget* parent)
{
    const QString titulo = QStringLiteral("Documento de um contrato");
    bool leu = false;
    const QList<Linha> linhas = DocumentosVindara::contratosParaEscolha(&leu);
    // Tested before the dialog opens; otherwise a failed read would be shown as a list with no
    // contracts.
    if (!lida(leu, parent, titulo))
        return 0;
    const qint64 id = escolherRegistro(parent, titulo, QStringLiteral("Escolha o contrato:"),
        {QStringLiteral("Contrato"), QStringLiteral("Início"), QStringLiteral("Situação")}, linhas);
    if (id > 0)
        DocumentosVindara::emitirContrato(parent, id);
    return id;
}

qint64 DocumentosView::escolherLancamentoPago(QWidget* parent)
{
    const QString titulo = QStringLiteral("Documento de um lançamento pago");
    bool leu = false;
    const QList<Linha> linhas = DocumentosVindara::lancamentosPagosParaEscolha(300, &leu);
    if (!lida(leu, parent, titulo))
        return 0;
    const qint64 id = escolherRegistro(parent, titulo,
        QStringLiteral("Escolha o lançamento pago (para o recibo, por exemplo):"),
        {QStringLiteral("Quem pagou"), QStringLiteral("O quê"), QStringLiteral("Mês"),
            QStringLiteral("Valor pago"), QStringLiteral("Pago em")},
        linhas);
    if (id > 0)
        DocumentosVindara::emitirLancamento(parent, id);
    return id;
}

qint64 DocumentosView::escolherPessoa(QWidget* parent)
{
    const QString titulo = QStringLiteral("Documento para uma pessoa");
    const qint64 id = Pessoas::escolher(parent, titulo, 0);
    if (id > 0) {
        bool leu = false;
        QString erro;
        const QString descricao = Pessoas::descricao(id, &leu, &erro);
        // Returns 0 although a person was chosen: nothing was emitted, and the caller treats 0 as
        // nothing to reload.
        if (!leu) {
            Caixas::alertar(parent, titulo,
                QStringLiteral("O documento não foi emitido: não foi possível ler a pessoa "
                               "escolhida.\n\n")
                    + erro);
            return 0;
        }
        // Cuts the description at the first " (" to leave the part before it as the label. "Fulana
        // (locatária)" gives corte 6 and "Fulana"; without a " (" corte is -1 and the whole text
        // is used.
        const qsizetype corte = descricao.indexOf(QLatin1String(" ("));
        DocumentosVindara::emitir(
            parent, QStringLiteral("pessoa"), id, corte < 0 ? descricao : descricao.left(corte));
    }
    return id;
}

qint64 DocumentosView::escolherCondominio(QWidget* parent)
{
    const QString titulo = QStringLiteral("Documento de um condomínio");
    bool leu = false;
    const QList<Linha> linhas = DocumentosVindara::condominiosParaEscolha(&leu);
    if (!lida(leu, parent, titulo))
        return 0;
    // Answered here so the user is told where condominiums are registered, in place of an empty
    // table.
    if (linhas.isEmpty()) {
        Caixas::informar(
            parent, titulo, QStringLiteral("Nenhum condomínio cadastrado (em Imóveis)."));
        return 0;
    }
    // Um só condomínio: nem pergunta.
    const qint64 id = linhas.size() == 1
        ? linhas.first().id
        : escolherRegistro(parent, titulo, QStringLiteral("Escolha o condomínio:"),
            {QStringLiteral("Condomínio"), QStringLiteral("Cidade")}, linhas);
    if (id > 0) {
        QString nome;
        // The label comes from column 0 of the rows already read, so it also works for the single
        // condominium that skipped the dialog, with no further query.
        for (const Linha& l : linhas)
            if (l.id == id)
                nome = l.celulas.value(0);
        DocumentosVindara::emitir(parent, QStringLiteral("condominio"), id, nome);
    }
    return id;
}

qint64 DocumentosView::escolherRegistrado(QWidget* parent, const QString& contexto)
{
    const DocumentosVindara::Contexto c = DocumentosVindara::contextoRegistrado(contexto);
    // A key that isn't registered comes back with an empty `chave`, and the choice ends without a
    // message.
    if (c.chave.isEmpty())
        return 0;
    bool leu = false;
    const QList<Linha> linhas = DocumentosVindara::candidatos(contexto, &leu);
    if (!lida(leu, parent, c.titulo))
        return 0;
    // The title, the question, the columns and the text for an empty list all come from the
    // context, so a new registered context needs no code here.
    if (linhas.isEmpty()) {
        Caixas::informar(parent, c.titulo, c.nenhum);
        return 0;
    }
    const qint64 id = escolherRegistro(parent, c.titulo, c.pergunta, c.colunas, linhas);
    // `c.descricao` is optional: when set, it makes a label for the chosen record; otherwise the
    // context's fixed `rotulo` is used.
    if (id > 0)
        DocumentosVindara::emitir(parent, contexto, id, c.descricao ? c.descricao(id) : c.rotulo);
    return id;
}
