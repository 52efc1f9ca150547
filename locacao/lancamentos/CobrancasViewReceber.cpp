/*
 * Records the payment of the selected charge, or reopens one that was received. The charge is read
 * first, and its values fill a modal dialog where each change of date recomputes the debt and
 * offers it as the amount received. Nothing is written until the dialog is accepted; the outcome
 * of that write then decides the message, and a successful one goes on to cancel the month's open
 * service charges and offer a receipt. The dialog's lambdas share totalNaData and erroDevido by
 * reference, so devidoNaData has to run before avisar.
 */
#include "CobrancasView.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "LancamentosServicos.h"
#include "Pessoas.h"
#include "Recebimento.h"
#include "Recibo.h"
#include "ReciboTela.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void CobrancasView::receber()
{
    const qint64 id = idSelecionado();
    if (id == 0)
        return;
    const QString titulo = QStringLiteral("Receber");
    Recebimento::Aberto a;
    bool lido = false;
    QString erroLido;
    const bool aberto = Recebimento::lerAberto(id, &a, &lido, &erroLido);
    // The read flag is tested before the result: a false result alone could mean a failed read or
    // a charge that is not open. The first gets a message, the second leaves silently.
    if (!lido) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível ler a cobrança; nada foi recebido.\n\n") + erroLido);
        return;
    }
    if (!aberto)
        return;

    QDialog dialogo(this);
    dialogo.setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The dash belongs to the optional part, so a charge without a property leaves no loose
    // separator in the header.
    const QString imovel = a.idImovel > 0
        ? QStringLiteral(" — ") + Imoveis::descricaoNaTela(a.idImovel).toHtmlEscaped()
        : QString();
    // All five values go in one arg call, which replaces the markers in a single pass: a "%2"
    // typed in a description stays as text. Names and descriptions are escaped because the label
    // renders rich text.
    auto* cabecalho = new QLabel(
        QStringLiteral("<b>%1</b><br>%2%3<br>Valor %4, vencimento %5.")
            .arg(Pessoas::descricaoNaTela(a.idPessoa).toHtmlEscaped(), a.descricao.toHtmlEscaped(),
                imovel, Texto::dinheiro(a.valor), Fmt::dataBr(a.vencimento)),
        &dialogo);
    cabecalho->setTextFormat(Qt::RichText);
    cabecalho->setWordWrap(true);
    cabecalho->setMinimumWidth(420);
    layout->addWidget(cabecalho);

    auto* form = new QFormLayout;
    auto* campoData = new CampoData(Relogio::hoje(), &dialogo);
    campoData->setObjectName(QStringLiteral("pagoEm"));
    campoData->setCalendarPopup(true);
    campoData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Pago em:"), campoData);
    auto* devido = new QLabel(&dialogo);
    devido->setObjectName(QStringLiteral("devido"));
    devido->setTextFormat(Qt::RichText);
    form->addRow(QStringLiteral("Devido nessa data:"), devido);
    auto* valor = new CampoValor(&dialogo);
    valor->setObjectName(QStringLiteral("valorRecebido"));
    form->addRow(QStringLiteral("Valor recebido:"), valor);
    auto* forma = new QComboBox(&dialogo);
    forma->setObjectName(QStringLiteral("forma"));
    // The label is what the user sees; the code travels as item data and is what currentData hands
    // to the write.
    for (const auto& [codigo, rotulo] : Cobranca::formasPagamento())
        forma->addItem(rotulo, codigo);
    form->addRow(QStringLiteral("Forma:"), forma);
    layout->addLayout(form);
    auto* aviso = new QLabel(&dialogo);
    aviso->setObjectName(QStringLiteral("aviso"));
    aviso->setTextFormat(Qt::RichText);
    aviso->setWordWrap(true);
    layout->addWidget(aviso);
    auto* caixa = Telas::botoesDoDialogo(&dialogo, titulo);
    layout->addWidget(caixa);

    qint64 totalNaData = a.valor;
    QString erroDevido;
    // An error in calculating the debt takes the place of the usual notice, since a comparison
    // with the total would mean nothing then. The error is escaped because this label also renders
    // rich text.
    auto avisar = [&] {
        aviso->setText(erroDevido.isEmpty()
                ? Temas::legivelNoHtml(Recebimento::aviso(a.valor, totalNaData, valor->centavos))
                : erroDevido.toHtmlEscaped());
    };
    auto devidoNaData = [&] {
        bool leu = false;
        erroDevido.clear();
        const Cobranca::Atraso at = Cobranca::atraso(id, campoData->date(), &leu, &erroDevido);
        // An empty erroDevido means success to avisar and to the OK handler, so a failure that
        // brings no text needs one here.
        if (!leu && erroDevido.isEmpty())
            erroDevido = QStringLiteral("Não foi possível calcular o devido na data.");
        totalNaData = at.total;
        devido->setText(Recebimento::textoDevido(at));
        // O valor oferecido é sempre o devido na data, no lugar do digitado.
        valor->setCentavos(at.total);
    };
    // avisar is called directly and not left to valueChanged: the notice also depends on the total
    // and the error, which can change while the amount stays the same.
    connect(campoData, &QDateEdit::dateChanged, &dialogo, [&] {
        devidoNaData();
        avisar();
    });
    connect(valor, &CampoValor::valueChanged, &dialogo, [&] { avisar(); });
    // The dialog is accepted here only after both checks: the debt was calculated for the chosen
    // date and an amount was entered.
    connect(caixa, &QDialogButtonBox::accepted, &dialogo, [&] {
        if (!erroDevido.isEmpty()) {
            Caixas::alertar(&dialogo, titulo, erroDevido);
            return;
        }
        // The amount is in centavos, so 1 (one centavo) is the smallest accepted; zero and
        // negative values keep the dialog open.
        if (valor->centavos < 1) {
            Caixas::alertar(&dialogo, titulo, QStringLiteral("Preencha o valor recebido."));
            valor->setFocus();
            return;
        }
        dialogo.accept();
    });
    // The date was set before the signals were connected, so the first calculation has to be made
    // by hand.
    devidoNaData();
    avisar();
    // O que mais se digita é o valor: o foco começa nele, todo marcado.
    valor->setFocus();
    valor->selectAll();
    if (dialogo.exec() != QDialog::Accepted)
        return;

    // The fields can still be read after exec returns, because the dialog is a local object that
    // lives until the method ends.
    const qint64 recebido = valor->centavos;
    QString erro;
    const Recebimento::Resultado r = Recebimento::receber(
        id, campoData->date(), recebido, forma->currentData().toString(), nullptr, &erro);
    if (r == Recebimento::Resultado::Falhou) {
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível gravar o recebimento."));
        return;
    }
    if (r == Recebimento::Resultado::NaoEstaAberto) {
        // O PIX ou outro computador deu a baixa enquanto o diálogo estava aberto.
        carregar();
        Caixas::informar(this, titulo,
            QStringLiteral(
                "Este lançamento não está mais em aberto: foi recebido ou mudado em "
                "outro lugar enquanto o diálogo estava aberto. Nada foi gravado; confira "
                "a lista."));
        return;
    }
    bool conferido = false;
    // Two steps share this flag: finding the reference, then cancelling its open charges, where a
    // negative count means failure. An empty reference with the flag true means there is nothing
    // to cancel. Neither failure undoes the payment already recorded.
    const QString referencia = Recebimento::referenciaQuitada(a, &conferido);
    if (conferido && !referencia.isEmpty())
        conferido = LancamentosServicos::cancelarAbertas(referencia, a.competencia, QString()) >= 0;
    carregar();
    if (!conferido)
        Caixas::alertar(this, titulo,
            QStringLiteral("O recebimento foi gravado, mas não foi possível conferir a cobrança "
                           "por PIX deste mês: ela pode continuar aberta no banco e ser paga de "
                           "novo."));
    // The receipt is offered even after the warning above, because the payment stands either way.
    if (Caixas::confirmar(this, titulo,
            QStringLiteral("✅ Recebido: %1.\n\nGerar o recibo agora?")
                .arg(Texto::dinheiro(recebido)),
            true))
        ReciboTela::gerar(this, id);
}

void CobrancasView::desfazerRecebimento()
{
    const qint64 id = idSelecionado();
    if (id == 0)
        return;
    // Without a selection or a confirmation nothing is changed; the reload comes last so that the
    // list is read after the change.
    if (!Caixas::confirmar(this, QStringLiteral("Desfazer o recebimento"),
            QStringLiteral("Voltar este lançamento para \"em aberto\"?\n\nUse quando o recebimento "
                           "foi lançado errado. (Se ele foi parcial, o \"restante\" continua como "
                           "está.)")))
        return;
    Recebimento::desfazer(id);
    carregar();
}
