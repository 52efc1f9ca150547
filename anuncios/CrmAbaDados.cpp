/*
 * Edits the registration and search profile of an interessado in a form, without saving anything
 * itself. mostrar copies a record into the widgets, and coletar lays the widgets over a copy of a
 * base record, so what the form does not show, such as id, idPessoa and idServidor, passes through
 * untouched. The corretor is the exception among the fields: its id lives in a member and the
 * label only describes it, so the two must be updated together. The chosen etapa decides whether
 * the reason for the loss is visible and whether it is collected.
 */
#include "CrmAbaDados.h"

#include "CampoValor.h"
#include "Fmt.h"
#include "FmtTela.h"
#include "Imoveis.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Telas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The label is what the user sees and the code goes along as the item's data. escolher finds an
// entry by that code and coletar reads it back with currentData, so the labels can change without
// touching stored values.
QComboBox* combo(const QList<Crm::Par>& itens, const char* nome, QWidget* pai)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    for (const Crm::Par& p : itens)
        c->addItem(p.second, p.first);
    return c;
}

// O código que não está no combo escolhe a primeira entrada.
void escolher(QComboBox* c, const QString& codigo)
{
    // findData gives -1 for an unknown code, and qMax turns that into 0. The form then really
    // holds the first entry: an unknown etapa appears as "Novo" and coletar returns "novo".
    c->setCurrentIndex(qMax(0, c->findData(codigo)));
}

QLineEdit* campo(const char* nome, QWidget* pai)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

QHBoxLayout* linha(std::initializer_list<QWidget*> itens, bool esticar = true)
{
    auto* l = new QHBoxLayout;
    for (QWidget* w : itens)
        l->addWidget(w);
    // The stretch takes the leftover width, keeping the widgets together on the left at their own
    // sizes.
    if (esticar)
        l->addStretch();
    return l;
}

} // namespace

CrmAbaDados::CrmAbaDados(QWidget* parent)
    : QWidget(parent)
{
    // O formulário no alto; a sobra de altura fica embaixo, não entre as linhas.
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    v->addLayout(f);
    v->addStretch(1);

    nome = campo("nome", this);
    f->addRow(QStringLiteral("Nome:"), nome);

    celular = campo("celular", this);
    email = campo("email", this);
    auto* linhaContato = new QHBoxLayout;
    linhaContato->addWidget(celular, 1);
    linhaContato->addWidget(new QLabel(QStringLiteral("E-mail:"), this));
    linhaContato->addWidget(email, 1);
    f->addRow(QStringLiteral("Celular:"), linhaContato);
    // textEdited fires for typing but not for setText, so the mask acts on what the user enters
    // and mostrar does not trigger it.
    connect(celular, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(celular); });

    prefere = combo(Crm::contatos(), "prefere", this);
    origem = combo(Crm::origens(), "origem", this);
    f->addRow(QStringLiteral("Prefere:"),
        linha({prefere, new QLabel(QStringLiteral("Veio por:"), this), origem}));

    negocio = combo(Crm::negocios(), "negocio", this);
    etapa = combo(Crm::etapas(), "etapa", this);
    f->addRow(QStringLiteral("Quer:"),
        linha({negocio, new QLabel(QStringLiteral("Etapa:"), this), etapa}));
    // Connected after the combo is filled, since adding the first item already changes the index.
    // The slot uses motivo and rotuloMotivo, created just below, so nothing may change the etapa
    // before they exist.
    connect(etapa, &QComboBox::currentIndexChanged, this, &CrmAbaDados::aoMudarEtapa);

    motivo = campo("motivo", this);
    motivo->setPlaceholderText(
        QStringLiteral("por que não fechou (ex.: achou mais barato, desistiu)"));
    // Kept as a member because the slot has to hide the label along with its field.
    rotuloMotivo = new QLabel(QStringLiteral("Motivo:"), this);
    f->addRow(rotuloMotivo, motivo);

    nomeCorretor = new QLabel(this);
    nomeCorretor->setObjectName(QStringLiteral("corretor"));
    botaoCorretor = new QPushButton(QStringLiteral("Escolher..."), this);
    auto* linhaCorretor = new QHBoxLayout;
    linhaCorretor->addWidget(nomeCorretor, 1);
    linhaCorretor->addWidget(botaoCorretor);
    f->addRow(QStringLiteral("Corretor:"), linhaCorretor);
    connect(botaoCorretor, &QPushButton::clicked, this, &CrmAbaDados::escolherCorretor);

    consentimento
        = new QCheckBox(QStringLiteral("A pessoa autorizou o contato sobre imóveis (LGPD)"), this);
    consentimento->setObjectName(QStringLiteral("consentimento"));
    f->addRow(consentimento);

    observacoes = new QPlainTextEdit(this);
    observacoes->setObjectName(QStringLiteral("observacoes"));
    observacoes->setMaximumHeight(60);
    f->addRow(QStringLiteral("Observações:"), observacoes);

    f->addRow(new QLabel(QStringLiteral("<b>O que procura</b>"), this));

    tipos = new QListWidget(this);
    tipos->setObjectName(QStringLiteral("tipos"));
    tipos->setFlow(QListView::LeftToRight);
    tipos->setWrapping(true);
    tipos->setResizeMode(QListView::Adjust);
    tipos->setMaximumHeight(90);
    for (const auto& [codigo, rotulo] : Imoveis::tipos()) {
        auto* item = new QListWidgetItem(rotulo, tipos);
        // The code travels in UserRole, where mostrar and coletar look for it; the visible text is
        // only the label.
        item->setData(Qt::UserRole, codigo);
        // Leaving out the selectable flag makes the entries plain check boxes, so there is no
        // highlighted row to be mistaken for a ticked type.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    f->addRow(QStringLiteral("Tipos:"), tipos);

    cidade = campo("cidade", this);
    uf = campo("uf", this);
    uf->setMaxLength(2);
    uf->setMaximumWidth(50);
    auto* linhaCidade = new QHBoxLayout;
    linhaCidade->addWidget(cidade, 1);
    linhaCidade->addWidget(new QLabel(QStringLiteral("UF:"), this));
    linhaCidade->addWidget(uf);
    f->addRow(QStringLiteral("Cidade:"), linhaCidade);

    bairros = campo("bairros", this);
    bairros->setPlaceholderText(QStringLiteral("separados por vírgula (vazio = qualquer bairro)"));
    f->addRow(QStringLiteral("Bairros:"), bairros);

    valorMin = new CampoValor(this);
    valorMin->setObjectName(QStringLiteral("valorMin"));
    valorMax = new CampoValor(this);
    valorMax->setObjectName(QStringLiteral("valorMax"));
    f->addRow(QStringLiteral("Valor de:"),
        linha({valorMin, new QLabel(QStringLiteral("até"), this), valorMax}));

    quartos = new QSpinBox(this);
    quartos->setObjectName(QStringLiteral("quartos"));
    // mostrar clamps to these same limits, for both quartos and vagas; change them together.
    quartos->setRange(0, 10);
    vagas = new QSpinBox(this);
    vagas->setObjectName(QStringLiteral("vagas"));
    vagas->setRange(0, 10);
    f->addRow(QStringLiteral("Quartos (mínimo):"),
        linha({quartos, new QLabel(QStringLiteral("Vagas (mínimo):"), this), vagas}));
}

void CrmAbaDados::limpar()
{
    corretor = 0;
    for (QLineEdit* e : {nome, celular, email, motivo, cidade, uf, bairros})
        e->clear();
    observacoes->clear();
    // Entry 0 of each list is the default of the same field in Interessado: whatsapp, balcao,
    // aluguel and novo. Reordering those lists would change what a blank form proposes.
    for (QComboBox* c : {prefere, origem, negocio, etapa})
        c->setCurrentIndex(0);
    consentimento->setChecked(false);
    valorMin->setCentavos(0);
    valorMax->setCentavos(0);
    quartos->setValue(0);
    vagas->setValue(0);
    for (int n = 0; n < tipos->count(); ++n)
        tipos->item(n)->setCheckState(Qt::Unchecked);
    // Called by hand because the combo sends no signal when its index was already 0, and the
    // reason row would keep its earlier visibility.
    aoMudarEtapa();
    mostrarCorretor();
}

void CrmAbaDados::mostrar(const Crm::Interessado& i)
{
    nome->setText(i.nome);
    celular->setText(i.celular);
    email->setText(i.email);
    escolher(prefere, i.contatoPreferido);
    escolher(origem, i.origem);
    escolher(negocio, i.negocio);
    escolher(etapa, i.etapa);
    motivo->setText(i.motivoPerda);
    // Also called directly, for when the new etapa equals the one already shown and no signal
    // comes.
    aoMudarEtapa();
    corretor = i.idCorretor;
    mostrarCorretor();
    // The date is what marks the consent; a text without a valid date leaves the box unticked.
    consentimento->setChecked(i.consentimentoEm.isValid());
    if (!i.consentimentoEm.isValid())
        consentimento->setToolTip(
            QStringLiteral("Marque quando a pessoa pediu ou aceitou receber contato. A data fica "
                           "registrada. Se ela pedir para ser esquecida, use Excluir na lista."));
    else
        consentimento->setToolTip(QStringLiteral("Autorizou em ")
            + i.consentimentoEm.toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm"))
            + (i.consentimentoTexto.isEmpty() ? QString()
                                              : QStringLiteral(":\n") + i.consentimentoTexto));
    observacoes->setPlainText(i.observacoes);
    for (int n = 0; n < tipos->count(); ++n) {
        QListWidgetItem* item = tipos->item(n);
        item->setCheckState(
            i.tipos.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    cidade->setText(i.cidade);
    uf->setText(i.uf);
    bairros->setText(i.bairros);
    // A negative value is shown as 0, which in the record means no limit.
    valorMin->setCentavos(qMax<qint64>(0, i.valorMin));
    valorMax->setCentavos(qMax<qint64>(0, i.valorMax));
    // Keeps a stored number inside the range of the spin box: 12 appears as 10, and 10 is what
    // coletar then returns.
    quartos->setValue(qBound(0, i.quartos, 10));
    vagas->setValue(qBound(0, i.vagas, 10));
}

Crm::Interessado CrmAbaDados::coletar(const Crm::Interessado& base) const
{
    // Starting from the base is what preserves the fields with no widget. The caller has to pass
    // the record being edited, or the id and the site's data would come from another one.
    Crm::Interessado r = base;
    r.nome = nome->text().simplified();
    r.celular = celular->text().trimmed();
    r.email = email->text().trimmed();
    r.contatoPreferido = prefere->currentData().toString();
    r.origem = origem->currentData().toString();
    r.negocio = negocio->currentData().toString();
    r.etapa = etapa->currentData().toString();
    // The reason goes only with "perdido". Moving the etapa to another one hides the field without
    // clearing it, so the text is still there if the user moves back before the form is refilled,
    // but coletar returns it empty meanwhile.
    r.motivoPerda = r.etapa == QLatin1String("perdido") ? motivo->text().trimmed() : QString();
    r.idCorretor = corretor;
    // There are three cases. Unticked, the date and the text are both erased. Ticked with a date
    // already in the base, both stay as they were, so a consent of 2024-03-05 keeps that date
    // through later edits. Ticked for the first time, the date is now and the text remains what
    // the base had.
    if (!consentimento->isChecked()) {
        r.consentimentoEm = QDateTime();
        r.consentimentoTexto.clear();
    } else if (!base.consentimentoEm.isValid()) {
        r.consentimentoEm = Relogio::agora();
    }
    r.observacoes = observacoes->toPlainText().trimmed();
    // The copy brought the types of the base; without clearing, the ticked ones would be added
    // after them, repeating some and keeping those the user unticked.
    r.tipos.clear();
    for (int n = 0; n < tipos->count(); ++n) {
        if (tipos->item(n)->checkState() == Qt::Checked)
            r.tipos << tipos->item(n)->data(Qt::UserRole).toString();
    }
    r.cidade = cidade->text().trimmed();
    // Upper case here, so "sp" typed in the form is returned as "SP".
    r.uf = uf->text().trimmed().toUpper();
    r.bairros = bairros->text().trimmed();
    r.valorMin = qMax<qint64>(0, valorMin->centavos);
    r.valorMax = qMax<qint64>(0, valorMax->centavos);
    r.quartos = quartos->value();
    r.vagas = vagas->value();
    return r;
}

void CrmAbaDados::definirSomenteLeitura(bool travar)
{
    // Text fields become read-only instead of disabled, so their content can still be selected and
    // copied.
    for (QLineEdit* e : {nome, celular, email, motivo, cidade, uf, bairros})
        e->setReadOnly(travar);
    observacoes->setReadOnly(travar);
    // The list type is spelled out because these are pointers to different widget classes, from
    // which the compiler cannot deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{prefere, origem, negocio, etapa,
             consentimento, botaoCorretor, valorMin, valorMax, quartos, vagas, tipos})
        w->setEnabled(!travar);
}

void CrmAbaDados::aoMudarEtapa()
{
    // Compares the code in the item's data, not the label. It runs from the combo's signal and
    // also from limpar and mostrar.
    const bool perdido = etapa->currentData().toString() == QLatin1String("perdido");
    rotuloMotivo->setVisible(perdido);
    motivo->setVisible(perdido);
}

void CrmAbaDados::mostrarCorretor()
{
    // Changing corretor sends no signal, so this must be called after each assignment to it, or
    // the label would go on describing the previous person.
    nomeCorretor->setText(Pessoas::descricaoNaTela(corretor, QStringLiteral("(nenhum)")));
}

void CrmAbaDados::escolherCorretor()
{
    const qint64 escolhido
        = Pessoas::escolher(this, QStringLiteral("Escolher o corretor que atende este interessado"),
            0, QStringLiteral("corretor"));
    // A result that is not positive leaves the current corretor as it is. A new one stays only in
    // the form until coletar copies it to idCorretor.
    if (escolhido > 0) {
        corretor = escolhido;
        mostrarCorretor();
    }
}

void CrmAbaDados::focarNome()
{
    nome->setFocus();
}

void CrmAbaDados::focarCelular()
{
    celular->setFocus();
}
