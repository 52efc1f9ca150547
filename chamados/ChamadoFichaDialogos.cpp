// As ações da ficha do chamado que abrem um diálogo: anotar, concluir, reabrir
// e pedir a autorização do locador.
#include "ChamadoFicha.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Relogio.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// A wrapping label with a minimum width, so that the long explanations do not squeeze the dialog
// into a narrow column.
QLabel* rotuloLargo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    l->setMinimumWidth(420);
    return l;
}

// Each pair is the text shown first and the stored code second; callers read the choice with
// currentData().
QComboBox* combo(const QList<QPair<QString, QString>>& itens, QWidget* pai)
{
    auto* c = new QComboBox(pai);
    for (const auto& [rotulo, codigo] : itens)
        c->addItem(rotulo, codigo);
    return c;
}

} // namespace

// Stores a note on the current chamado. An empty or blank text is treated like a cancel: nothing
// is stored and no signal goes out.
void ChamadoFicha::anotar()
{
    QInputDialog d(this);
    d.setObjectName(QStringLiteral("anotarChamado"));
    d.setWindowTitle(QStringLiteral("Anotar no andamento"));
    d.setLabelText(QStringLiteral("O que aconteceu (fica com a data e o seu usuário):"));
    d.setOption(QInputDialog::UsePlainTextEditForTextInput);
    if (d.exec() != QDialog::Accepted || d.textValue().trimmed().isEmpty())
        return;
    QString erro;
    if (!Chamados::anotar(m_chamado.id, d.textValue(), &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Chamado"),
            QStringLiteral("Não foi possível anotar:\n") + erro);
        return;
    }
    // Only the list of notes changed, so the screen is refilled without reading the chamado again.
    // The Anotar button is disabled while editing, so this does not overwrite fields being typed.
    preencher();
    emit mudou();
}

// Works in three steps: ask for date, cost and payer; show a preview of the effects; store after a
// second confirmation. Leaving at either question changes nothing.
void ChamadoFicha::concluir()
{
    // The number is fixed before the dialogs run their own event loops, so storing and reloading
    // refer to the chamado the user started with.
    const qint64 id = m_chamado.id;
    QDialog d(this);
    d.setObjectName(QStringLiteral("concluirChamado"));
    d.setWindowTitle(QStringLiteral("Concluir o chamado"));
    auto* form = new QFormLayout(&d);
    form->addRow(rotuloLargo(QStringLiteral("O serviço foi feito. Informe o custo e quem paga: o "
                                            "sistema lança sozinho o desconto no repasse do "
                                            "proprietário, ou a cobrança do inquilino junto com o "
                                            "aluguel."),
        &d));
    auto* dia = new CampoData(Relogio::hoje(), &d);
    form->addRow(QStringLiteral("Concluído em:"), dia);
    auto* custo = new CampoValor(&d);
    form->addRow(QStringLiteral("Custo do serviço:"), custo);
    auto* quemPaga = combo(
        {{QStringLiteral("O proprietário (desconto no repasse)"), QStringLiteral("proprietario")},
            {QStringLiteral("O inquilino (cobrança junto com o aluguel)"),
                QStringLiteral("inquilino")},
            {QStringLiteral("A imobiliária (só registra)"), QStringLiteral("imobiliaria")}},
        &d);
    form->addRow(QStringLiteral("Quem paga:"), quemPaga);
    auto* botoes = new QDialogButtonBox(&d);
    botoes->addButton(QStringLiteral("Continuar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(botoes);
    if (d.exec() != QDialog::Accepted)
        return;

    // The dialog was closed but still exists, since it lives on the stack until the method ends;
    // that is why its fields can still be read here and below.
    const QString paga = quemPaga->currentData().toString();
    QString erro;
    // An empty preview means that the conclusion is refused, and erro holds the reason to show.
    // The same cost and payer go to the preview and to the conclusion, so what is confirmed is
    // what is stored.
    const QString previa = Chamados::previaConclusao(m_chamado, custo->centavos, paga, &erro);
    if (previa.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Concluir o chamado"), erro);
        return;
    }
    if (!Caixas::confirmar(this, QStringLiteral("Conferir antes de concluir"),
            previa + QStringLiteral("\n\nConcluir o chamado?"), true))
        return;
    if (!Chamados::concluir(id, dia->date(), custo->centavos, paga, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Concluir o chamado"),
            QStringLiteral("Não foi possível concluir:\n") + erro);
        return;
    }
    // The conclusion was written by Chamados and not to m_chamado, so the record has to be read
    // again before the form can show it and the progress can be sent.
    carregar(id);
    emit mudou();
}

// Brings a concluded or cancelled chamado back to open. The concluded one goes through
// Chamados::reabrir(), as its discount or charge has to be undone; the cancelled one only has its
// situation changed.
void ChamadoFicha::reabrir()
{
    const qint64 id = m_chamado.id;
    const bool concluido = m_chamado.situacao == QLatin1String("concluido");
    if (!Caixas::confirmar(this, QStringLiteral("Reabrir o chamado"),
            concluido
                ? QStringLiteral("Voltar o chamado para aberto?\n\nO desconto no repasse ou a "
                                 "cobrança do inquilino lançados na conclusão são desfeitos "
                                 "(se ainda não foram repassados ou pagos).")
                : QStringLiteral("Voltar o chamado para aberto?")))
        return;
    QString erro;
    if (concluido) {
        // May be refused, and then the form stays as it was and the user sees the reason.
        if (!Chamados::reabrir(id, &erro)) {
            Caixas::informar(this, QStringLiteral("Reabrir"), erro);
            return;
        }
    } else {
        bool lido = false;
        // Starts from the stored record instead of m_chamado, so that only the situation differs
        // in what is written back.
        Chamados::Chamado c = Chamados::carregar(id, &lido, &erro);
        // Sem o chamado lido, gravar daria um chamado novo e vazio.
        if (!lido || c.id <= 0) {
            Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Reabrir"),
                QStringLiteral("Não foi possível ler o chamado; nada foi mudado.\n") + erro);
            return;
        }
        c.situacao = QStringLiteral("aberto");
        if (!Chamados::salvar(c, &erro)) {
            Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Reabrir"), erro);
            return;
        }
        // This route goes through the ordinary save, so the note that records the reopening is
        // added here.
        Chamados::anotar(id, QStringLiteral("Reaberto."));
    }
    carregar(id);
    emit mudou();
}

// Asks the locador to approve a repair. The dialog starts with the description and the prestador
// of the chamado, but what is edited there goes only into the request; m_chamado is not changed by
// it.
void ChamadoFicha::pedirAutorizacao()
{
    // O botão some sem o direito de mudar os chamados; a conferência fica aqui também.
    if (!podeMudar())
        return;
    const qint64 id = m_chamado.id;
    bool leu = false;
    // The flag keeps a failed read apart from a property without owners, because an empty list
    // alone would send the user to register an owner who may already exist.
    const auto donos = Chamados::proprietariosDoImovel(m_chamado.id_imovel, &leu);
    if (!leu) {
        Caixas::informar(this, QStringLiteral("Autorização"),
            QStringLiteral("Não foi possível ler os proprietários do imóvel; nada foi pedido."));
        return;
    }
    if (donos.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Autorização"),
            QStringLiteral("O imóvel não tem proprietário cadastrado (Imóveis)."));
        return;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("pedirAutorizacao"));
    d.setWindowTitle(QStringLiteral("Pedir autorização ao locador"));
    auto* form = new QFormLayout(&d);
    form->addRow(rotuloLargo(QStringLiteral("O proprietário recebe o aviso e responde no portal: "
                                            "Autorizo / Não autorizo. O inquilino não vê o valor "
                                            "nem o prestador."),
        &d));
    auto* locador = new QComboBox(&d);
    // The name is shown and the person's id travels as item data, so owners with the same name
    // remain distinct.
    for (const auto& [idPessoa, nome] : donos)
        locador->addItem(nome, idPessoa);
    form->addRow(QStringLiteral("Locador:"), locador);
    auto* conserto = new QPlainTextEdit(m_chamado.descricao, &d);
    conserto->setMaximumHeight(90);
    form->addRow(QStringLiteral("O conserto:"), conserto);
    auto* orcamento = new CampoValor(&d);
    form->addRow(QStringLiteral("Orçamento:"), orcamento);
    auto* prestador = new QLineEdit(m_chamado.prestador, &d);
    prestador->setMaxLength(80);
    form->addRow(QStringLiteral("Prestador:"), prestador);
    auto* quemPaga = combo({{QStringLiteral("O proprietário"), QStringLiteral("proprietario")},
                               {QStringLiteral("O inquilino"), QStringLiteral("inquilino")},
                               {QStringLiteral("A imobiliária"), QStringLiteral("imobiliaria")},
                               {QStringLiteral("Dividido"), QStringLiteral("dividido")}},
        &d);
    form->addRow(QStringLiteral("Quem paga:"), quemPaga);
    auto* avisar = combo({{QStringLiteral("Por e-mail"), QStringLiteral("email")},
                             {QStringLiteral("Pelo WhatsApp"), QStringLiteral("whatsapp")},
                             {QStringLiteral("Pelos dois"), QStringLiteral("os_dois")}},
        &d);
    form->addRow(QStringLiteral("Avisar:"), avisar);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Pedir a autorização"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // Validates before accepting, so the dialog stays open with the typed values when something is
    // missing. Capturing by reference works because the dialog and its fields live until this
    // method returns.
    connect(botoes, &QDialogButtonBox::accepted, &d, [&] {
        // The amount is held in centavos, so the smallest accepted budget is 1, that is R$ 0,01;
        // an untouched zero is refused.
        if (conserto->toPlainText().trimmed().isEmpty() || orcamento->centavos < 1) {
            Caixas::informar(&d, QStringLiteral("Autorização"),
                QStringLiteral("Descreva o conserto e ponha o valor do orçamento."));
            return;
        }
        d.accept();
    });
    connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(botoes);
    if (d.exec() != QDialog::Accepted)
        return;

    // The answer may come after the form was closed. The QPointer turns null when the form is
    // destroyed, which the callback checks before using it.
    QPointer<ChamadoFicha> eu(this);
    // The values are read from the widgets now and passed on; the callback keeps only the pointer
    // and the id, as the dialog is gone once this method returns.
    Chamados::pedirAutorizacao(id, locador->currentData().toLongLong(),
        conserto->toPlainText().trimmed(), orcamento->centavos, prestador->text().trimmed(),
        quemPaga->currentData().toString(), avisar->currentData().toString(),
        [eu, id](bool ok, const QString& mensagem) {
            if (!eu)
                return;
            if (!ok) {
                Caixas::alertar(eu, QStringLiteral("Autorização"), mensagem);
                return;
            }
            Caixas::informar(eu, QStringLiteral("Autorização"), mensagem);
            // The message box runs an event loop, during which the form can be destroyed, so the
            // pointer is checked again before the reload.
            if (!eu)
                return;
            eu->carregar(id);
            emit eu->mudou();
        });
}
