/*
 * Runs the modal dialog that creates a single entry or changes one, then stores it. The struct `a`
 * is the working copy: the person and property buttons write into it at once, while type,
 * description, value and due date are copied from their widgets only after the dialog is accepted.
 * Nothing is stored before gravarAvulso, so leaving the dialog drops every change. Missing input
 * keeps the dialog open, but a failed save is reported after it has closed, and what was typed is
 * gone by then.
 */
#include "LancamentosView.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "ItensCobranca.h"
#include "LancamentosLista.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Telas.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool LancamentosView::editarLancamento(qint64 id)
{
    // Read once, so the default due date, the heading, the final description and the save all use
    // the same month.
    const QString competencia = competenciaAtual();
    const QString titulo = QStringLiteral("Lançamento");
    LancamentosLista::Avulso a;
    a.vencimento = LancamentosLista::vencimentoPadrao(competencia);
    if (id > 0) {
        QString erro;
        switch (LancamentosLista::carregarAvulso(id, &a, &erro)) {
        case LancamentosLista::Leitura::NaoLido:
            Caixas::alertar(this, titulo,
                QStringLiteral("Não foi possível ler o lançamento; nada foi mudado.\n\n") + erro);
            return false;
        // Returns without a message, and the caller gets the same false as for a cancelled dialog.
        case LancamentosLista::Leitura::NaoExiste:
            return false;
        case LancamentosLista::Leitura::NaoEstaAberto:
            Caixas::informar(
                this, titulo, QStringLiteral("Só dá para mudar um lançamento em aberto."));
            return false;
        case LancamentosLista::Leitura::Lido:
            break;
        }
    }

    QDialog dialogo(this);
    dialogo.setWindowTitle(
        id > 0 ? QStringLiteral("Alterar lançamento") : QStringLiteral("Novo lançamento"));
    auto* layout = new QVBoxLayout(&dialogo);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* cabecalho = new QLabel(QStringLiteral("Competência <b>%1</b>.")
                                     .arg(Lancamentos::competenciaPorExtenso(competencia)),
        &dialogo);
    cabecalho->setTextFormat(Qt::RichText);
    layout->addWidget(cabecalho);

    auto* form = new QFormLayout;
    auto* pagador
        = new QLabel(Pessoas::descricaoNaTela(a.idPessoa, QStringLiteral("(escolha)")), &dialogo);
    pagador->setObjectName(QStringLiteral("pagador"));
    pagador->setMinimumWidth(320);
    auto* escolherPessoa = new QPushButton(QStringLiteral("Escolher..."), &dialogo);
    escolherPessoa->setObjectName(QStringLiteral("escolherPessoa"));
    auto* linhaPessoa = new QHBoxLayout;
    linhaPessoa->addWidget(pagador, 1);
    linhaPessoa->addWidget(escolherPessoa);
    form->addRow(QStringLiteral("Quem paga:"), linhaPessoa);

    auto* imovel = new QLabel(
        a.idImovel > 0 ? Imoveis::descricaoNaTela(a.idImovel) : QStringLiteral("(nenhum)"),
        &dialogo);
    imovel->setObjectName(QStringLiteral("imovel"));
    auto* escolherImovel = new QPushButton(QStringLiteral("Escolher..."), &dialogo);
    escolherImovel->setObjectName(QStringLiteral("escolherImovel"));
    auto* tirar = new QPushButton(QStringLiteral("Tirar"), &dialogo);
    tirar->setObjectName(QStringLiteral("tirarImovel"));
    auto* linhaImovel = new QHBoxLayout;
    linhaImovel->addWidget(imovel, 1);
    linhaImovel->addWidget(escolherImovel);
    linhaImovel->addWidget(tirar);
    form->addRow(QStringLiteral("Imóvel:"), linhaImovel);

    auto* tipo = new QComboBox(&dialogo);
    tipo->setObjectName(QStringLiteral("tipo"));
    // The visible text is the name and the item data is the code; the code is what gets saved, so
    // both must be supplied for each item.
    for (const auto& [codigo, nome] : ItensCobranca::ativos())
        tipo->addItem(nome, codigo);
    // findData gives -1 for a code that is not in the list. With five active items and an entry
    // whose type was deactivated, the sixth item is appended and atual becomes 6 - 1 = 5. Without
    // that, the fallback below would select index 0 and saving would silently change the entry's
    // type.
    int atual = tipo->findData(a.tipo);
    if (atual < 0 && id > 0 && !a.tipo.isEmpty()) {
        // O item saiu da lista de escolha: o lançamento mantém o seu tipo.
        tipo->addItem(ItensCobranca::nome(a.tipo) + QStringLiteral(" (desativado)"), a.tipo);
        atual = tipo->count() - 1;
    }
    tipo->setCurrentIndex(atual < 0 ? 0 : atual);
    form->addRow(QStringLiteral("Tipo:"), tipo);

    auto* descricao = new QLineEdit(a.descricao, &dialogo);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setPlaceholderText(
        QStringLiteral("ex.: IPTU parcela 3/10, conta de água de outubro"));
    form->addRow(QStringLiteral("Descrição:"), descricao);

    auto* valor = new CampoValor(&dialogo);
    valor->setObjectName(QStringLiteral("valor"));
    valor->setCentavos(a.valor);
    form->addRow(QStringLiteral("Valor:"), valor);

    auto* vencimento = new CampoData(a.vencimento, &dialogo);
    vencimento->setObjectName(QStringLiteral("vencimento"));
    vencimento->setCalendarPopup(true);
    vencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Vencimento:"), vencimento);
    layout->addLayout(form);

    auto* caixa = Telas::botoesDoDialogo(&dialogo, QStringLiteral("Salvar"));
    layout->addWidget(caixa);

    // These handlers capture locals by reference, which holds because exec() blocks this method
    // until the dialog closes, and the dialog as context object ends the connections with it.
    connect(escolherPessoa, &QPushButton::clicked, &dialogo, [&] {
        const qint64 p = Pessoas::escolher(&dialogo, QStringLiteral("Quem paga este lançamento"));
        // A result of zero or less keeps the person chosen before, so the label and `a` stay in
        // step.
        if (p > 0) {
            a.idPessoa = p;
            pagador->setText(Pessoas::descricaoNaTela(p));
        }
    });
    connect(escolherImovel, &QPushButton::clicked, &dialogo, [&] {
        const qint64 i = Imoveis::escolher(&dialogo, QStringLiteral("Imóvel do lançamento"));
        if (i > 0) {
            a.idImovel = i;
            imovel->setText(Imoveis::descricaoNaTela(i));
        }
    });
    // The property is optional: 0 stands for none, matching the idImovel > 0 test that chose the
    // label's first text.
    connect(tirar, &QPushButton::clicked, &dialogo, [&] {
        a.idImovel = 0;
        imovel->setText(QStringLiteral("(nenhum)"));
    });
    // Returning without accept() leaves the dialog open with its contents intact; only the first
    // problem found is reported, the payer coming before the value.
    connect(caixa, &QDialogButtonBox::accepted, &dialogo, [&] {
        if (a.idPessoa <= 0) {
            Caixas::alertar(&dialogo, titulo, QStringLiteral("Escolha quem paga."));
            return;
        }
        if (valor->centavos <= 0) {
            Caixas::alertar(&dialogo, titulo, QStringLiteral("Preencha o valor."));
            valor->setFocus();
            return;
        }
        dialogo.accept();
    });

    if (dialogo.exec() != QDialog::Accepted)
        return false;
    // The type has to be copied first, because the final description is built from the name of
    // a.tipo.
    a.tipo = tipo->currentData().toString();
    a.descricao = LancamentosLista::descricaoFinal(
        descricao->text(), ItensCobranca::nome(a.tipo), competencia);
    a.valor = valor->centavos;
    a.vencimento = vencimento->date();
    QString erro;
    // The id parameter is not passed on, so whatever tells a change from a new entry has to travel
    // inside `a`; replacing the struct after loading would lose it.
    if (!LancamentosLista::gravarAvulso(competencia, a, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    return true;
}
