/*
 * Builds the settings form for the credit query and moves its four values between the store
 * callbacks in m_armazem and the widgets. The form is either locked or being edited, and the
 * read-only flag of m_operador is the record of that state. Alterar unlocks it; Cancelar and a
 * successful save both go through carregar, which reads the store again, refreshes m_salvo and
 * locks the form. Salvar is enabled only while atual() differs from m_salvo. The product list is
 * requested with the operator and environment on screen, saved or not, and a choice from it only
 * fills a field.
 */
#include "ConsultaCreditoTelas.h"

#include "Caixas.h"
#include "Tons.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ConsultaCreditoTelas {

namespace {

const QString kTitulo = QStringLiteral("Consulta de crédito");
const QString kTextoProdutos = QStringLiteral("Ver os produtos liberados...");

// The validator filters what is typed or pasted; setText goes past it, so carregar can show a
// stored value that the pattern would refuse. With [0-9]{0,6} the field takes 325 or nothing, but
// no letter and no seventh digit.
QLineEdit* campo(
    QWidget* pai, const char* nome, int largura, const QString& padrao, const QString& dica)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->setMaximumWidth(largura);
    c->setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), c));
    c->setToolTip(dica);
    return c;
}

} // namespace

// carregar runs last because it needs the fields, the warning label and the buttons to exist. Its
// setText calls already fire the connected slots; their results are provisional until
// setSomenteLeitura recomputes them.
Configuracao::Configuracao(const Armazem& armazem, const QString& texto, QWidget* parent)
    : QWidget(parent)
    , m_armazem(armazem)
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Tons::legivelNoHtml(texto), this);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* nota = new QLabel(QStringLiteral("🔒 A senha de WebService é pedida a cada consulta e "
                                           "<b>nunca fica gravada</b>. O resultado não vai ao "
                                           "servidor da Orvalis."),
        this);
    nota->setTextFormat(Qt::RichText);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 4px; padding: 6px;")
                            .arg(Tons::tomNome(Tons::Tom::Verde)));
    nota->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(nota);
    m_naoLido = new QLabel(this);
    m_naoLido->setObjectName(QStringLiteral("configuracaoNaoLida"));
    m_naoLido->setWordWrap(true);
    // The text includes the error message that came from the store, so it is shown as it is, with
    // no HTML read into it.
    m_naoLido->setTextFormat(Qt::PlainText);
    m_naoLido->hide();
    layout->addWidget(m_naoLido);

    auto* form = new QFormLayout;
    m_operador = campo(this, "operador", 200, QStringLiteral("[0-9A-Za-z]{0,30}"),
        QStringLiteral("O código do operador que a CDL liberou (só números, em geral)"));
    m_produtoPf = campo(this, "produtoPf", 100, QStringLiteral("[0-9]{0,6}"),
        QStringLiteral("O código do produto do SPC para consultar CPF, o que a CDL liberou (no "
                       "treinamento, 325 funciona)"));
    m_produtoPj = campo(this, "produtoPj", 100, QStringLiteral("[0-9]{0,6}"),
        QStringLiteral("O código do produto do SPC para consultar CNPJ (pode ser o mesmo do CPF)"));
    m_ambiente = new QComboBox(this);
    m_ambiente->setObjectName(QStringLiteral("ambiente"));
    // The item data holds the key that is stored and compared, the label is only for reading.
    // Treinamento has to stay first: carregar falls back to index 0 for an unknown key, and that
    // must not land on the charged environment.
    for (const QString& a : {QStringLiteral("treinamento"), QStringLiteral("producao")})
        m_ambiente->addItem(ConsultaCredito::rotuloAmbiente(a), a);
    m_ambiente->setToolTip(QStringLiteral(
        "Treinamento: o ambiente de teste do SPC (o operador de teste é outro, pedido à CDL)"));
    form->addRow(QStringLiteral("Código do operador:"), m_operador);
    form->addRow(QStringLiteral("Produto para CPF:"), m_produtoPf);
    form->addRow(QStringLiteral("Produto para CNPJ:"), m_produtoPj);
    form->addRow(QStringLiteral("Ambiente:"), m_ambiente);
    layout->addLayout(form);

    auto* linhaProdutos = new QHBoxLayout;
    m_produtos = new QPushButton(kTextoProdutos, this);
    m_produtos->setToolTip(
        QStringLiteral("Pergunta ao SPC quais produtos este operador pode usar (não é cobrado; o "
                       "SPC só responde no ambiente de produção) e deixa escolher o de CPF e o de "
                       "CNPJ"));
    auto* ajuda = new QLabel(QStringLiteral("usa o operador e o ambiente escolhidos acima"), this);
    ajuda->setEnabled(false);
    linhaProdutos->addWidget(m_produtos);
    linhaProdutos->addWidget(ajuda);
    linhaProdutos->addStretch();
    layout->addLayout(linhaProdutos);

    auto* botoes = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"), this);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    botoes->addWidget(m_alterar);
    botoes->addWidget(m_cancelar);
    botoes->addWidget(m_salvar);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(m_produtos, &QPushButton::clicked, this, &Configuracao::verProdutos);
    connect(m_operador, &QLineEdit::textChanged, this, [this] {
        m_produtos->setEnabled(
            !m_operador->isReadOnly() && !m_operador->text().trimmed().isEmpty());
    });
    connect(m_alterar, &QPushButton::clicked, this, [this] { setSomenteLeitura(false); });
    connect(m_cancelar, &QPushButton::clicked, this, &Configuracao::carregar);
    connect(m_salvar, &QPushButton::clicked, this, &Configuracao::salvar);
    for (QLineEdit* c : {m_operador, m_produtoPf, m_produtoPj})
        connect(c, &QLineEdit::textChanged, this, &Configuracao::atualizarBotoes);
    connect(m_ambiente, &QComboBox::currentIndexChanged, this, &Configuracao::atualizarBotoes);
    carregar();
}

// Without a callback, changing is allowed. The callback is asked at each call, so a new permission
// takes effect the next time the form is locked or unlocked, or the product list is opened.
bool Configuracao::podeAlterar() const
{
    return !m_armazem.podeAlterar || m_armazem.podeAlterar();
}

void Configuracao::carregar()
{
    // Starts as true so that a store without a carregar callback counts as read, with default
    // values; a callback has to set it to false to block editing.
    bool lido = true;
    QString erro;
    const ConsultaCredito::Config c
        = m_armazem.carregar ? m_armazem.carregar(&lido, &erro) : ConsultaCredito::Config();
    m_lido = lido;
    m_naoLido->setText(lido ? QString()
                            : QStringLiteral("Não foi possível ler a configuração da consulta de "
                                             "crédito; ela não pode ser alterada agora.\n")
                + erro);
    m_naoLido->setVisible(!lido);
    m_operador->setText(c.operador);
    m_produtoPf->setText(c.produto_pf);
    m_produtoPj->setText(c.produto_pj);
    // findData gives -1 for a key that is not in the list, and the form then shows Treinamento.
    // m_salvo keeps the stored key, so such a form counts as changed as soon as it is unlocked.
    const int i = m_ambiente->findData(c.ambiente);
    m_ambiente->setCurrentIndex(i >= 0 ? i : 0);
    // Same fields, order and separator as atual(), because the two are compared as whole strings.
    // salvar also reads the environment back as section 3: "321|325|325|producao" gives
    // "producao".
    m_salvo
        = QStringList{c.operador, c.produto_pf, c.produto_pj, c.ambiente}.join(QLatin1Char('|'));
    setSomenteLeitura(true);
}

// r true locks the form, false opens it for editing. The fields get both flags: isReadOnly is what
// the other methods ask to know the state, setEnabled is what greys the fields out. The button
// update comes last because temMudancas depends on the new read-only flag.
void Configuracao::setSomenteLeitura(bool r)
{
    for (QLineEdit* c : {m_operador, m_produtoPf, m_produtoPj}) {
        c->setReadOnly(r);
        c->setEnabled(!r);
    }
    m_ambiente->setEnabled(!r);
    m_produtos->setEnabled(!r && !m_operador->text().trimmed().isEmpty());
    m_alterar->setVisible(r);
    // After a failed read the fields do not show the stored settings, so editing stays closed and
    // a save cannot overwrite them.
    m_alterar->setEnabled(m_lido && podeAlterar());
    m_cancelar->setVisible(!r);
    atualizarBotoes();
}

QString Configuracao::atual() const
{
    return QStringList{m_operador->text().trimmed(), m_produtoPf->text().trimmed(),
        m_produtoPj->text().trimmed(), m_ambiente->currentData().toString()}
        .join(QLatin1Char('|'));
}

bool Configuracao::temMudancas() const
{
    return !m_operador->isReadOnly() && atual() != m_salvo;
}

void Configuracao::atualizarBotoes()
{
    m_salvar->setEnabled(temMudancas());
}

// Returns true only when the store accepted the values. On missing data, a refused confirmation or
// a store failure the form stays open with what was typed.
bool Configuracao::salvar()
{
    ConsultaCredito::Config c;
    c.operador = m_operador->text().trimmed();
    c.produto_pf = m_produtoPf->text().trimmed();
    c.produto_pj = m_produtoPj->text().trimmed();
    c.ambiente = m_ambiente->currentData().toString();
    // Production needs an operator and at least one product: operator 321 with 325 for CPF and
    // nothing for CNPJ passes, both products empty does not. Training can be saved with blank
    // fields.
    if (c.ambiente == QLatin1String("producao")
        && (c.operador.isEmpty() || (c.produto_pf.isEmpty() && c.produto_pj.isEmpty()))) {
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Para usar a produção, preencha o código do operador e o produto de "
                           "cada tipo que você vai consultar (CPF, CNPJ ou os dois)."),
            Caixas::Formato::Simples);
        return false;
    }
    // The old environment comes from m_salvo, so the confirmation about charges appears on the
    // move to production and not on later edits within it.
    const bool eraProducao = m_salvo.section(QLatin1Char('|'), 3) == QLatin1String("producao");
    if (c.ambiente == QLatin1String("producao") && !eraProducao
        && !Caixas::confirmar(this, QStringLiteral("Produção"),
            QStringLiteral("No ambiente de PRODUÇÃO as consultas são de verdade e cobradas pela "
                           "CDL.\n\nPassar para produção?")))
        return false;
    QString erro;
    // carregar replaces m_salvo with what the store now returns and locks the form again. A
    // missing salvar callback falls through to the error box, with no detail in erro.
    if (m_armazem.salvar && m_armazem.salvar(c, &erro)) {
        carregar();
        return true;
    }
    Caixas::avisar(this, QMessageBox::Critical, kTitulo,
        QStringLiteral("Não foi possível salvar:\n") + erro, Caixas::Formato::Simples);
    return false;
}

// Works on the values on screen, so an operator can be tried before it is saved. The answer comes
// through the callback, which restores the button and then shows either the error or the list.
void Configuracao::verProdutos()
{
    ConsultaCredito::Config c;
    c.operador = m_operador->text().trimmed();
    c.ambiente = m_ambiente->currentData().toString();
    // Sem os endereços guardados, a senha não vai a um endereço que não é o deles.
    QString erroServico;
    if (m_armazem.servico && !m_armazem.servico(&erroServico)) {
        Caixas::alertar(this, QStringLiteral("Produtos liberados"),
            QStringLiteral("Não foi possível ler o endereço do serviço de crédito; nada foi "
                           "perguntado ao SPC.\n")
                + erroServico,
            Caixas::Formato::Simples);
        return;
    }
    bool ok = false;
    QString senha = QInputDialog::getText(this, QStringLiteral("Produtos liberados"),
        QStringLiteral("Senha de WebService do operador %1 (não fica gravada):").arg(c.operador),
        QLineEdit::Password, QString(), &ok);
    // A cancelled prompt and an empty password both end here, before the button or the network is
    // touched.
    if (!ok || senha.isEmpty())
        return;
    m_produtos->setEnabled(false);
    m_produtos->setText(QStringLiteral("Perguntando ao SPC..."));
    auto* rede = new QNetworkAccessManager(this);
    // The UTF-8 bytes have to be taken before the fill, which leaves only null characters in
    // senha.
    QByteArray bytes = senha.toUtf8();
    senha.fill(QChar(0));
    QPointer<Configuracao> eu(this);
    ConsultaCredito::listarProdutos(rede, c, bytes,
        [eu, rede](const QList<ConsultaCredito::Produto>& produtos, const QString& erro) {
            rede->deleteLater();
            if (!eu)
                return;
            eu->m_produtos->setEnabled(!eu->m_operador->isReadOnly());
            eu->m_produtos->setText(kTextoProdutos);
            if (!erro.isEmpty()) {
                const bool producao
                    = eu->m_ambiente->currentData().toString() == QLatin1String("producao");
                Caixas::alertar(eu, QStringLiteral("Produtos liberados"),
                    erro
                        + QStringLiteral("\n\nTentativa com o operador %1, no ambiente %2.")
                              .arg(eu->m_operador->text().trimmed(),
                                  producao
                                      ? QStringLiteral("Produção")
                                      : QStringLiteral("Treinamento (o operador de produção não "
                                                       "funciona aqui)")),
                    Caixas::Formato::Simples);
                return;
            }
            eu->mostrarProdutos(produtos);
        });
}

// Offers the list in a modal dialog and writes the chosen code into the CPF or the CNPJ field;
// nothing is stored until Salvar. The two "Usar" buttons do not close the dialog, so both fields
// can be filled in one visit.
void Configuracao::mostrarProdutos(const QList<ConsultaCredito::Produto>& produtos)
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("produtosLiberados"));
    d.setWindowTitle(QStringLiteral("Produtos liberados para o operador"));
    d.resize(520, 480);
    auto* layout = new QVBoxLayout(&d);
    auto* texto = new QLabel(QStringLiteral("Escolha na lista e clique em \"Usar para CPF\" ou "
                                            "\"Usar para CNPJ\". O preço de cada um é informado "
                                            "pela CDL."),
        &d);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* tabela = new QTableWidget(int(produtos.size()), 2, &d);
    tabela->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Produto")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tabela->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < produtos.size(); ++i) {
        tabela->setItem(i, 0, new QTableWidgetItem(produtos.at(i).codigo));
        tabela->setItem(i, 1, new QTableWidgetItem(produtos.at(i).nome));
    }
    layout->addWidget(tabela, 1);
    auto* caixa = new QDialogButtonBox(&d);
    auto* usarPf = caixa->addButton(QStringLiteral("Usar para CPF"), QDialogButtonBox::ActionRole);
    auto* usarPj = caixa->addButton(QStringLiteral("Usar para CNPJ"), QDialogButtonBox::ActionRole);
    caixa->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    layout->addWidget(caixa);
    // Read once for the life of the dialog: without permission the list can still be consulted,
    // but the "Usar" buttons stay disabled.
    const bool pode = podeAlterar();
    usarPf->setEnabled(false);
    usarPj->setEnabled(false);
    connect(tabela->selectionModel(), &QItemSelectionModel::selectionChanged, &d, [=] {
        const bool escolhido = pode && tabela->currentRow() >= 0;
        usarPf->setEnabled(escolhido);
        usarPj->setEnabled(escolhido);
    });
    auto usar = [this, tabela](QLineEdit* destino) {
        const QTableWidgetItem* item = tabela->item(tabela->currentRow(), 0);
        if (!item)
            return;
        // Cancelar or a save may have locked the form while the answer was on its way. Without
        // unlocking it, temMudancas would stay false and Salvar disabled with a new code on
        // screen.
        if (m_operador->isReadOnly())
            setSomenteLeitura(false);
        destino->setText(item->text());
    };
    connect(usarPf, &QPushButton::clicked, &d, [=, this] { usar(m_produtoPf); });
    connect(usarPj, &QPushButton::clicked, &d, [=, this] { usar(m_produtoPj); });
    connect(caixa, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.exec();
}

} // namespace ConsultaCreditoTelas
