/*
 * Runs the dialogs that edit a bill, pay it and create the bills of a month's repasses. Each one
 * reads what it needs and checks the rights before opening, waits in exec and writes through
 * ContasPagar only if the user accepted. A successful write is followed by carregar, so the list
 * behind the dialog is read again. Creating the repasse bills also moves the screen to the month
 * in which they fall due, because they would not show in the month they refer to.
 */
#include "ContaPagarDialog.h"
#include "ContasPagarTela.h"
#include "ContasPagarView.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Lancamentos.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Texto.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// An id below 1 means a new bill, which starts with today as its due date. An existing one must be
// readable, unpaid and within the user's rights before the form opens.
void ContasPagarView::editarConta(qint64 id)
{
    const QString titulo = QStringLiteral("Contas a pagar");
    ContasPagar::Conta c;
    if (id >= 1) {
        if (!lerConta(id, &c, titulo))
            return;
        if (c.pago_em.isValid()) {
            Caixas::informar(this, titulo,
                QStringLiteral("Esta conta já foi paga. Para mudar, desfaça o pagamento antes."));
            return;
        }
        if (recusarSemDireitoNosRepasses(c, titulo))
            return;
    } else {
        c.vencimento = Relogio::hoje();
    }
    ContaPagarDialog d(this, c);
    if (d.exec() != QDialog::Accepted)
        return;
    // Replaces the whole bill with the one the dialog hands back, so whatever the form must
    // preserve has to travel through ContaPagarDialog.
    c = d.conta();
    QString erro;
    if (ContasPagar::salvar(c, &erro) > 0)
        carregar();
    else
        Caixas::alertar(this, titulo, QStringLiteral("Não foi possível gravar:\n") + erro);
}

// The payment itself happens in the user's bank: this dialog shows where to send the money and
// then records date, value and form.
void ContasPagarView::pagar()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    ContasPagar::Conta c;
    // The test for id 0 also stops a read that reported success but brought no bill.
    if (!lerConta(id, &c, QStringLiteral("Pagar")) || c.id == 0
        || recusarSemDireitoNosRepasses(c, QStringLiteral("Pagar")))
        return;
    QString chavePix, dados;
    // Starts true so that a bill without a payee is not reported as a failed read; it falls to the
    // message about missing data instead.
    bool dadosLidos = true;
    if (c.id_pessoa > 0)
        dados = ContasPagar::dadosParaPagar(c.id_pessoa, &chavePix, &dadosLidos, nullptr);
    QDialog d(this);
    d.setObjectName(QStringLiteral("pagarConta"));
    d.setWindowTitle(QStringLiteral("Pagar a conta"));
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    // Description and payee are typed by users and go into rich text, so they are escaped to keep
    // a "<" from being read as markup. Giving the four values to a single arg call also keeps a
    // "%2" inside the description from being replaced.
    auto* cabeca = new QLabel(
        QStringLiteral("<b>%1</b><br>%2 · vence em %3 · %4")
            .arg(c.descricao.toHtmlEscaped(),
                (c.nomePessoa.isEmpty() ? QStringLiteral("sem favorecido") : c.nomePessoa)
                    .toHtmlEscaped(),
                c.vencimento.toString(QStringLiteral("dd/MM/yyyy")), Texto::dinheiro(c.valor)),
        &d);
    cabeca->setTextFormat(Qt::RichText);
    cabeca->setWordWrap(true);
    cabeca->setMinimumWidth(440);
    v->addWidget(cabeca);
    // The failed read is tested first, because dados could be empty then too and the user would be
    // told that the payee has no key when it simply was not read.
    auto* linhaDados = new QLabel(!dadosLidos
            ? QStringLiteral("1) Pague no seu banco: não foi possível ler os dados para pagar do "
                             "favorecido; confira em Pessoas antes de pagar.")
            : dados.isEmpty()
            ? QStringLiteral("1) Pague no seu banco: Sem chave PIX nem banco no cadastro do "
                             "favorecido (Pessoas → \"Fornecedor e dados para pagar\").")
            : QStringLiteral("1) Pague no seu banco: ") + dados,
        &d);
    linhaDados->setObjectName(QStringLiteral("dadosParaPagar"));
    // Plain text shows the payee's data exactly as they are, so they need no escaping here.
    linhaDados->setTextFormat(Qt::PlainText);
    linhaDados->setWordWrap(true);
    v->addWidget(linhaDados);
    if (!chavePix.isEmpty()) {
        auto* copiar = new QPushButton(QStringLiteral("Copiar a chave PIX"), &d);
        v->addWidget(copiar, 0, Qt::AlignLeft);
        // The key is captured by value, and the button is the context of both the click and the
        // timer: if the dialog closes within the 2 seconds, the pending change of text is dropped
        // with the button.
        connect(copiar, &QPushButton::clicked, copiar, [copiar, chavePix] {
            QGuiApplication::clipboard()->setText(chavePix);
            copiar->setText(QStringLiteral("✅ Copiada"));
            QTimer::singleShot(
                2000, copiar, [copiar] { copiar->setText(QStringLiteral("Copiar a chave PIX")); });
        });
    }
    v->addWidget(new QLabel(QStringLiteral("2) Depois de pagar, dê a baixa:"), &d));
    auto* form = new QFormLayout;
    auto* quando = new CampoData(Relogio::hoje(), &d);
    quando->setCalendarPopup(true);
    quando->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* valor = new CampoValor(&d);
    // Starts from the billed value, but the user can change it, for instance to include interest.
    valor->setCentavos(c.valor);
    auto* forma = new QComboBox(&d);
    for (const ContasPagar::Par& p : ContasPagar::formas())
        forma->addItem(p.second, p.first);
    form->addRow(QStringLiteral("Pago em:"), quando);
    form->addRow(QStringLiteral("Valor pago:"), valor);
    form->addRow(QStringLiteral("Forma:"), forma);
    v->addLayout(form);
    if (!c.chave_repasse.isEmpty()) {
        auto* nota = new QLabel(QStringLiteral("É um repasse: a baixa também marca \"Repassado\" "
                                               "na tela Repasses (com o valor de agora)."),
            &d);
        nota->setWordWrap(true);
        v->addWidget(nota);
    }
    v->addWidget(ContasPagarTela::botoesDoDialogo(&d, QStringLiteral("Dar a baixa")));
    if (d.exec() != QDialog::Accepted)
        return;
    const QString titulo = QStringLiteral("Contas a pagar");
    QString erro;
    // The fields can still be read after exec because the dialog lives on the stack until the
    // method ends.
    if (!ContasPagar::pagar(
            id, quando->date(), valor->centavos, forma->currentData().toString(), &erro)) {
        Caixas::alertar(this, titulo, QStringLiteral("Não foi possível dar a baixa:\n") + erro);
        return;
    }
    // The list is refreshed before the question so the payment already shows behind it. The redraw
    // clears the selection, hence the receipt uses the id taken at the start.
    carregar();
    if (Caixas::confirmar(this, titulo,
            QStringLiteral("✅ Baixa feita.\n\nGuardar agora o comprovante do pagamento?"))) {
        // The result is not needed, since the helper warns by itself on failure; the reload then
        // brings in the receipt mark.
        ContasPagarTela::anexarComprovante(this, id);
        carregar();
    }
}

void ContasPagarView::criarContasDosRepasses()
{
    const QString titulo = QStringLiteral("Repasses do mês");
    // The constructor already hides the button in this case, but the method is public, so it
    // checks again.
    if (!podeAlterar() || !podeMexerNosRepasses()) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Criar as contas dos repasses muda a tela Repasses, e o seu usuário "
                           "não pode alterar os repasses.\n\nPeça ao administrador o direito "
                           "de alterar em Repasses."));
        return;
    }
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        Caixas::informar(this, titulo,
            PortaoDaRede::soNoResponsavel(QStringLiteral("Criar as contas dos repasses")));
        return;
    }
    bool diaLido = false;
    QString erroDia;
    const int diaGravado = ContasPagar::diaRepasse(&diaLido, &erroDia);
    // Sem o dia guardado lido, o diálogo não oferece o padrão para gravar por cima.
    if (!diaLido) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível ler o dia do repasse guardado:\n") + erroDia);
        return;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("repassesDoMes"));
    d.setWindowTitle(titulo);
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* texto = new QLabel(
        QStringLiteral("Cria as contas a pagar dos repasses aos proprietários: o que foi "
                       "<b>recebido</b> no mês escolhido e ainda não foi repassado (tela "
                       "Repasses). Pagar a conta marca o repasse como feito, e vice-versa."),
        &d);
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    texto->setMinimumWidth(420);
    v->addWidget(texto);
    auto* form = new QFormLayout;
    auto* mesEscolhido = new QComboBox(&d);
    const QDate atual(Relogio::hoje().year(), Relogio::hoje().month(), 1);
    // Offers the current month and the five before it, newest first. In January 2025 the list goes
    // from 2025-01 back to 2024-08, and index 1 preselects 2024-12, the month just ended.
    for (int i = 0; i < 6; ++i) {
        const QString comp = atual.addMonths(-i).toString(QStringLiteral("yyyy-MM"));
        mesEscolhido->addItem(Lancamentos::competenciaPorExtenso(comp), comp);
    }
    mesEscolhido->setCurrentIndex(1);
    auto* dia = new QSpinBox(&d);
    // Stops at 28 so that the day exists in every month, February included.
    dia->setRange(1, 28);
    dia->setValue(diaGravado);
    dia->setToolTip(QStringLiteral("O repasse do que foi recebido num mês vence neste dia do mês "
                                   "seguinte (fica guardado)"));
    form->addRow(QStringLiteral("Recebido em:"), mesEscolhido);
    form->addRow(QStringLiteral("Vence no dia (do mês seguinte):"), dia);
    v->addLayout(form);
    v->addWidget(ContasPagarTela::botoesDoDialogo(&d, QStringLiteral("Criar as contas")));
    if (d.exec() != QDialog::Accepted)
        return;
    // Stored before the creation because criarDosRepasses receives only the month, not the day.
    ContasPagar::setDiaRepasse(dia->value());
    const QString comp = mesEscolhido->currentData().toString();
    QString erro;
    const int n = ContasPagar::criarDosRepasses(comp, &erro);
    // A negative result is an error, zero means there was nothing to create, and a positive one is
    // the number of new bills.
    if (n < 0)
        Caixas::alertar(this, titulo, erro);
    else if (n == 0)
        Caixas::informar(this, titulo,
            QStringLiteral("Nenhuma conta nova: os repasses desse mês já têm conta, já foram "
                           "feitos ou não há o que repassar."));
    else
        Caixas::informar(
            this, titulo, QStringLiteral("✅ %1 conta(s) de repasse criada(s).").arg(n));
    // Bills fall due in the month after the receipt, so for 2024-12 the screen goes to 2025-01-01.
    mes = QDate::fromString(comp + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
              .addMonths(1);
    // Changing the index triggers carregar by signal, so mes has to be set first. The direct call
    // below covers the case where "A pagar" was already chosen and no signal is sent.
    if (auto* situacao = findChild<QComboBox*>(QStringLiteral("situacao")))
        situacao->setCurrentIndex(0);
    carregar();
}
