/*
 * Asks for the details of one activity and hands them back as a Crm::Atividade; it writes nothing
 * to the database itself. The visita flag given at construction decides the types offered, the
 * labels, whether a date is asked and whether the result counts as done. The caller runs the
 * dialog and, once accepted, calls atividade with the client's id.
 */
#include "CrmAtividadeDialog.h"

#include "CampoDataHora.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Relogio.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

CrmAtividadeDialog::CrmAtividadeDialog(QWidget* parent, bool visita_, qint64 idImovel_)
    : QDialog(parent)
    , visita(visita_)
    , idImovel(idImovel_)
{
    setObjectName(QStringLiteral("atividade"));
    setWindowTitle(visita ? QStringLiteral("Agendar visita") : QStringLiteral("Registrar contato"));
    auto* f = new QFormLayout(this);
    tipo = new QComboBox(this);
    tipo->setObjectName(QStringLiteral("tipo"));
    // The two conditions must agree: the "visita" type is offered only when scheduling, the other
    // types only when registering a contact.
    for (const Crm::Par& p : Crm::tiposAtividade()) {
        if ((p.first == QLatin1String("visita")) == visita)
            tipo->addItem(p.second, p.first);
    }
    f->addRow(QStringLiteral("O quê:"), tipo);
    // The date field exists only for visits, so quando stays null for a contact. It starts at
    // 10:00 tomorrow.
    if (visita) {
        quando = new CampoDataHora(QDateTime(Relogio::hoje().addDays(1), QTime(10, 0)), this);
        quando->setObjectName(QStringLiteral("quando"));
        f->addRow(QStringLiteral("Quando:"), quando);
    }
    imovel = new QLabel(
        idImovel > 0 ? Imoveis::descricaoNaTela(idImovel) : QStringLiteral("(nenhum)"), this);
    imovel->setObjectName(QStringLiteral("imovel"));
    // Um nome de imóvel comprido quebra a linha em vez de alargar o diálogo.
    imovel->setWordWrap(true);
    imovel->setMinimumWidth(260);
    // Plain text keeps a description containing "<" or "&" from being read as markup.
    imovel->setTextFormat(Qt::PlainText);
    auto* escolher = new QPushButton(QStringLiteral("Escolher..."), this);
    auto* linha = new QHBoxLayout;
    linha->addWidget(imovel, 1);
    linha->addWidget(escolher);
    f->addRow(QStringLiteral("Imóvel:"), linha);
    connect(escolher, &QPushButton::clicked, this, [this] {
        const qint64 id = Imoveis::escolher(this, QStringLiteral("O imóvel"));
        // With no positive id from the picker, the earlier property and its label stay as they
        // were.
        if (id > 0) {
            idImovel = id;
            imovel->setText(Imoveis::descricaoNaTela(id));
        }
    });
    texto = new QPlainTextEdit(this);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setMaximumHeight(80);
    f->addRow(visita ? QStringLiteral("Observação:") : QStringLiteral("Como foi:"), texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)
        ->setText(visita ? QStringLiteral("Agendar") : QStringLiteral("Registrar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    f->addRow(botoes);
}

Crm::Atividade CrmAtividadeDialog::atividade(qint64 idInteressado) const
{
    Crm::Atividade a;
    a.idInteressado = idInteressado;
    a.tipo = tipo->currentData().toString();
    a.descricao = texto->toPlainText();
    a.idImovel = idImovel;
    a.feito = !visita;
    // Guarded because quando is null for a contact; its agendadoPara stays unset, and the history
    // then shows the activity's own date.
    if (visita)
        a.agendadoPara = quando->dateTime();
    return a;
}
