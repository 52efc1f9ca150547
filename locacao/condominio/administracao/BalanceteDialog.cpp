/*
 * Asks for a month and an opening cash balance in a modal dialog, then produces the statement as a
 * PDF, keeps a copy in the database and opens it. The stored balance is read while the dialog is
 * being built, and nothing is written until the user accepts. After that the steps run in a fixed
 * order: read the group, save the balance, build the HTML, convert it, store it, open it. Each
 * step that fails shows an alert and ends the run, and what earlier steps saved stays saved.
 */
#include "BalanceteDialog.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "CondominioBalancete.h"
#include "CondominioUnidades.h"
#include "Lancamentos.h"
#include "ModelosDocumento.h"

#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Condominio {

namespace {

const QString tituloCaixa = QStringLiteral("Balancete");

QString mesDe(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM"));
}

// Os meses de `de` a `ate` (deslocamentos de `base`), em ordem.
void encherMeses(QComboBox* c, const QDate& base, int de, int ate, const QString& prefixo)
{
    // Both ends are included. The visible text is the month in words, while the item data keeps
    // yyyy-MM, the form used for storing and searching.
    for (int i = de; i <= ate; ++i) {
        const QString m = mesDe(base.addMonths(i));
        c->addItem(prefixo + Lancamentos::competenciaPorExtenso(m), m);
    }
}

} // namespace

void gerarBalancete(QWidget* pai, qint64 idGrupo, const QString& competencia)
{
    // The month arrives as yyyy-MM and needs a day to be parsed. A bad month or group leaves
    // silently, before any window is shown.
    const QDate base = QDate::fromString(competencia + QStringLiteral("-01"), Qt::ISODate);
    if (idGrupo < 1 || !base.isValid())
        return;
    QDialog dialogo(pai);
    dialogo.setObjectName(QStringLiteral("balanceteDialog"));
    dialogo.setWindowTitle(QStringLiteral("Balancete do condomínio"));
    auto* layout = new QVBoxLayout(&dialogo);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* explica = new QLabel(QStringLiteral(
        "O balancete do mês em PDF, para os condôminos: o que entrou, o que saiu, o saldo, o "
        "fundo de reserva, as contas a pagar e as unidades em atraso (só a unidade, sem o nome)."));
    explica->setWordWrap(true);
    explica->setMinimumWidth(460);
    layout->addWidget(explica);

    auto* form = new QFormLayout;
    auto* mes = new QComboBox;
    mes->setObjectName(QStringLiteral("mesBalancete"));
    encherMeses(mes, base, -12, 1, QString());
    // The list starts twelve months back, so offset -12 is index 0, the month received is index 12
    // and the following month is index 13.
    mes->setCurrentIndex(12);
    form->addRow(QStringLiteral("Mês:"), mes);

    bool saldoLido = false;
    QString erroSaldo;
    const SaldoInicial s = saldoInicial(idGrupo, &saldoLido, &erroSaldo);
    // Sem o saldo guardado lido, não há o que mostrar nem o que gravar por cima.
    if (!saldoLido) {
        qWarning().noquote() << "[Condominio] o saldo em caixa inicial não foi lido:" << erroSaldo;
        Caixas::alertar(pai, tituloCaixa,
            QStringLiteral("Não foi possível ler o saldo em caixa guardado:\n") + erroSaldo);
        return;
    }
    auto* valor = new CampoValor;
    valor->setObjectName(QStringLiteral("saldoInicial"));
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setMinimumWidth(130);
    valor->setMaximumWidth(180);
    valor->setCentavos(s.valor > 0 ? s.valor : 0);
    auto* inicio = new QComboBox;
    inicio->setObjectName(QStringLiteral("mesSaldoInicial"));
    const QString prefixo = QStringLiteral("no início de ");
    encherMeses(inicio, base, -24, 1, prefixo);
    // Um mês guardado fora da lista entra nela, escolhido: confirmar sem mexer
    // não pode mudar o começo do caixa.
    const QDate guardado = QDate::fromString(s.mes + QStringLiteral("-01"), Qt::ISODate);
    if (!s.mes.isEmpty() && inicio->findData(s.mes) < 0 && guardado.isValid()) {
        // Keeps the list in date order. With a base of 2024-05 it runs from 2022-05 to 2024-06, so
        // a stored 2021-01 goes in at index 0 and a stored 2024-09 goes after the 26 existing
        // items.
        const int onde = guardado < base ? 0 : inicio->count();
        inicio->insertItem(onde, prefixo + Lancamentos::competenciaPorExtenso(s.mes), s.mes);
    }
    // With no stored month the one received is selected; the line after falls back to it as well
    // when the stored text could not be placed in the list.
    const int escolhido = inicio->findData(s.mes.isEmpty() ? competencia : s.mes);
    inicio->setCurrentIndex(escolhido >= 0 ? escolhido : inicio->findData(competencia));
    auto* saldo = new QHBoxLayout;
    saldo->addWidget(valor);
    saldo->addWidget(inicio);
    form->addRow(QStringLiteral("Saldo em caixa:"), saldo);
    layout->addLayout(form);

    auto* dica = new QLabel(
        QStringLiteral("O saldo em caixa (banco) do condomínio quando começou a usar o Vindara. "
                       "Informe uma vez; os meses seguintes partem dele."));
    dica->setWordWrap(true);
    dica->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(dica);

    auto* botoes = new QDialogButtonBox;
    botoes->addButton(QStringLiteral("Gerar o PDF"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);

    if (dialogo.exec() != QDialog::Accepted)
        return;
    const SaldoInicial novo{valor->centavos, inicio->currentData().toString()};
    const QString mesRelatorio = mes->currentData().toString();

    QString erro;
    bool ok = false;
    // Read before anything is written, so that a missing group stops the run with nothing saved.
    // The name is needed later for the file.
    const DadosDoCondominio dados = dadosDoCondominio(idGrupo, &ok, &erro);
    if (!ok || !dados.achou) {
        // When the read worked but found no group there is no reason to quote, so the placeholder
        // is filled with empty text.
        Caixas::alertar(pai, tituloCaixa,
            QStringLiteral("Não foi possível ler o condomínio%1. Nada foi guardado.")
                .arg(ok ? QString() : QStringLiteral(":\n") + erro));
        return;
    }
    // Must come before balancete(), which reads the opening balance back from storage instead of
    // receiving it as an argument.
    if (!definirSaldoInicial(idGrupo, novo, &erro)) {
        Caixas::alertar(
            pai, tituloCaixa, QStringLiteral("Não foi possível gravar o saldo em caixa:\n") + erro);
        return;
    }
    // An empty text is how balancete() signals failure; a finished statement has at least its
    // heading.
    const QString html = balancete(idGrupo, mesRelatorio, &erro);
    if (html.isEmpty()) {
        Caixas::alertar(
            pai, tituloCaixa, QStringLiteral("Não foi possível montar o balancete:\n") + erro);
        return;
    }
    const QByteArray pdf = ModelosDocumento::htmlParaPdf(html);
    if (pdf.isEmpty()) {
        Caixas::alertar(pai, tituloCaixa, QStringLiteral("Não foi possível gerar o PDF."));
        return;
    }
    // A group named Solar gives "Balancete Solar - 2024-05.pdf" before nomeDeArquivo() handles it;
    // a blank name is replaced by "condominio".
    const QString nome = ModelosDocumento::nomeDeArquivo(
        QStringLiteral("Balancete %1 - %2.pdf")
            .arg(dados.nome.trimmed().isEmpty() ? QStringLiteral("condominio") : dados.nome,
                mesRelatorio));
    // Stored before the attempt to open, so a failure to open does not lose the document, which is
    // what the last alert tells the user.
    if (!guardarBalancete(idGrupo, nome, pdf, &erro)) {
        Caixas::alertar(pai, tituloCaixa,
            QStringLiteral("Não foi possível guardar o balancete em Documentos:\n") + erro);
        return;
    }
    // Drops text left by earlier steps, so the alert quotes only the reason for not opening.
    erro.clear();
    QString caminho;
    if (!ModelosDocumento::salvarEAbrir(nome, pdf, &erro, &caminho))
        Caixas::alertarArquivo(pai, tituloCaixa,
            QStringLiteral("O PDF foi guardado em Documentos, mas não abriu:\n") + erro, caminho);
}

} // namespace Condominio
