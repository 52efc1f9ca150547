/*
 * Runs the tab with a contract's property, parties, dates, rent and yearly adjustment. novo or
 * preencher fills the widgets, and juntarValores turns them back into text under the column names.
 * The labels and lists show only text; the identities live in m_idImovel and in the id stored with
 * each list item. definirEstado sets the contract id and the editing flag, which steer the start
 * date's handler and the search for other active contracts, so it has to be kept in step with what
 * the tab shows. User changes leave through mudou, with extra signals for the rent and for an
 * added guarantor.
 */
#include "ContratosContratoAba.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "ContratosTela.h"
#include "Dinheiro.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Temas.h"
#include "Texto.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Contratos");

// The label is what the user sees and the code goes in the item's data, so reading a choice back
// means currentData, not the text.
void encher(QComboBox* combo, const QList<Contratos::Par>& pares)
{
    for (const auto& [codigo, rotulo] : pares)
        combo->addItem(rotulo, codigo);
}

} // namespace

ContratosContratoAba::ContratosContratoAba(QWidget* parent)
    : QWidget(parent)
{
    QFormLayout* form = ContratosTela::formularioDaAba(this);

    m_imovel = new QLabel(QStringLiteral("(escolha o imóvel)"), this);
    m_imovel->setObjectName(QStringLiteral("imovelContrato"));
    m_imovel->setWordWrap(true);
    m_escolherImovel = new QPushButton(QStringLiteral("Escolher..."), this);
    auto* linhaImovel = new QHBoxLayout;
    linhaImovel->addWidget(m_imovel, 1);
    linhaImovel->addWidget(m_escolherImovel);
    form->addRow(QStringLiteral("Imóvel:"), linhaImovel);

    m_locador = new QLabel(this);
    m_locador->setObjectName(QStringLiteral("locadorContrato"));
    m_locador->setWordWrap(true);
    m_locador->setToolTip(
        QStringLiteral("O locador é o proprietário do imóvel (cadastrado em Imóveis)"));
    form->addRow(QStringLiteral("Locador:"), m_locador);

    m_finalidade = new QComboBox(this);
    encher(m_finalidade, Contratos::finalidades());
    form->addRow(QStringLiteral("Finalidade:"), m_finalidade);

    // caixaDePessoas creates the lists and buttons and returns them through these pointers.
    // m_locatarios and m_fiadores can be used only after the two calls below.
    QPushButton *addLoc = nullptr, *tirarLoc = nullptr, *addFia = nullptr, *tirarFia = nullptr;
    auto* pessoas = new QHBoxLayout;
    pessoas->setSpacing(16);
    pessoas->addWidget(
        caixaDePessoas(QStringLiteral("Locatário(s):"), QStringLiteral("Adicionar locatário"),
            QStringLiteral("Escolher o locatário"), &m_locatarios, &addLoc, &tirarLoc),
        1);
    pessoas->addWidget(
        caixaDePessoas(QStringLiteral("Fiador(es):"), QStringLiteral("Adicionar fiador"),
            QStringLiteral("Escolher o fiador"), &m_fiadores, &addFia, &tirarFia),
        1);
    m_locatarios->setObjectName(QStringLiteral("locatarios"));
    m_fiadores->setObjectName(QStringLiteral("fiadores"));
    form->addRow(pessoas);

    m_inicio = new CampoData(this);
    m_inicio->setObjectName(QStringLiteral("inicio"));
    m_inicio->setCalendarPopup(true);
    m_inicio->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_prazo = new QSpinBox(this);
    m_prazo->setObjectName(QStringLiteral("prazo"));
    // The spin box pulls values set from code into this range as well, so a stored term of 0 shows
    // as 1.
    m_prazo->setRange(1, 360);
    m_prazo->setSuffix(QStringLiteral(" meses"));
    m_termino = new QLabel(this);
    m_termino->setObjectName(QStringLiteral("termino"));
    auto* linhaDatas = new QHBoxLayout;
    linhaDatas->addWidget(m_inicio);
    linhaDatas->addWidget(new QLabel(QStringLiteral("prazo:"), this));
    linhaDatas->addWidget(m_prazo);
    linhaDatas->addWidget(m_termino, 1);
    form->addRow(QStringLiteral("Início:"), linhaDatas);

    m_aluguel = new CampoValor(this);
    m_aluguel->setObjectName(QStringLiteral("aluguel"));
    m_aluguel->setToolTip(QStringLiteral("Digite só os números: os dois últimos são os centavos"));
    m_dia = new QSpinBox(this);
    m_dia->setObjectName(QStringLiteral("diaVencimento"));
    // Day 28 is the last one that February has in every year, so the due day exists in whichever
    // month is charged.
    m_dia->setRange(1, 28);
    m_dia->setPrefix(QStringLiteral("todo dia "));
    // A forma do aluguel só passa da leitura para a gravação: não se muda aqui.
    m_forma = new QComboBox(this);
    encher(m_forma, Contratos::formasAluguel());
    m_forma->hide();
    auto* linhaAluguel = new QHBoxLayout;
    linhaAluguel->addWidget(m_aluguel);
    linhaAluguel->addWidget(new QLabel(QStringLiteral("vencimento:"), this));
    linhaAluguel->addWidget(m_dia);
    linhaAluguel->addStretch(1);
    form->addRow(QStringLiteral("Aluguel:"), linhaAluguel);

    m_indice = new QComboBox(this);
    m_indice->setObjectName(QStringLiteral("indice"));
    encher(m_indice, Contratos::indices());
    m_mes = new QComboBox(this);
    m_mes->setObjectName(QStringLiteral("mesReajuste"));
    // Month m sits at index m - 1 and carries m as data. Code that sets the month uses the index;
    // juntarValores reads the data.
    for (int m = 1; m <= 12; ++m)
        m_mes->addItem(QStringLiteral("em ") + Texto::nomeDoMes(m), m);
    m_mes->setToolTip(
        QStringLiteral("Mês do reajuste anual (normalmente o mês de aniversário do contrato)"));
    auto* linhaReajuste = new QHBoxLayout;
    linhaReajuste->addWidget(m_indice);
    linhaReajuste->addWidget(m_mes);
    linhaReajuste->addStretch(1);
    form->addRow(QStringLiteral("Reajuste anual:"), linhaReajuste);
    m_ultimoReajuste = new QLabel(this);
    m_ultimoReajuste->setStyleSheet(QStringLiteral("color: palette(mid);"));
    form->addRow(QString(), m_ultimoReajuste);

    // The signals are connected after the combos are filled, because the first item added to an
    // empty combo changes its index and would emit mudou during construction.
    connect(m_escolherImovel, &QPushButton::clicked, this, &ContratosContratoAba::escolherImovel);
    connect(addLoc, &QPushButton::clicked, this,
        [this] { adicionarPessoa(m_locatarios, QStringLiteral("Escolher o locatário")); });
    connect(addFia, &QPushButton::clicked, this,
        [this] { adicionarPessoa(m_fiadores, QStringLiteral("Escolher o fiador")); });
    connect(tirarLoc, &QPushButton::clicked, this, [this] { tirarPessoa(m_locatarios); });
    connect(tirarFia, &QPushButton::clicked, this, [this] { tirarPessoa(m_fiadores); });
    // While a new contract is being edited, the adjustment month follows the start date: 15/03
    // selects index 2, which is March. This also replaces a month picked by hand before the date
    // was changed. A contract with an id keeps its month.
    connect(m_inicio, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_editando && m_idContrato == 0)
            m_mes->setCurrentIndex(d.month() - 1);
        atualizarTermino();
        emit mudou();
    });
    connect(m_prazo, &QSpinBox::valueChanged, this, [this] {
        atualizarTermino();
        emit mudou();
    });
    connect(m_aluguel, &CampoValor::valueChanged, this, [this] {
        emit aluguelMudou(m_aluguel->centavos);
        emit mudou();
    });
    // Without an adjustment the month is only hidden and keeps its value, so it comes back when an
    // index is chosen again; juntarValores writes 0 meanwhile.
    connect(m_indice, &QComboBox::currentIndexChanged, this, [this] {
        m_mes->setVisible(m_indice->currentData().toString() != QLatin1String("nenhum"));
        emit mudou();
    });
    for (QComboBox* c : {m_finalidade, m_forma, m_mes})
        connect(c, &QComboBox::currentIndexChanged, this, &ContratosContratoAba::mudou);
    connect(m_dia, &QSpinBox::valueChanged, this, &ContratosContratoAba::mudou);
}

// Builds one titled list with its two buttons, for tenants or guarantors. The box has this tab as
// parent, while the caller places it in a layout and connects the buttons.
QWidget* ContratosContratoAba::caixaDePessoas(const QString& legenda, const QString& botao,
    const QString& titulo, QListWidget** lista, QPushButton** adicionar, QPushButton** tirar)
{
    Q_UNUSED(titulo)
    auto* caixa = new QWidget(this);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(legenda, caixa));
    *lista = new QListWidget(caixa);
    (*lista)->setMaximumHeight(70);
    v->addWidget(*lista);
    auto* h = new QHBoxLayout;
    *adicionar = new QPushButton(botao, caixa);
    *tirar = new QPushButton(QStringLiteral("Tirar"), caixa);
    (*tirar)->setToolTip(QStringLiteral("Tira da lista a pessoa escolhida"));
    h->addWidget(*adicionar);
    h->addWidget(*tirar);
    h->addStretch(1);
    v->addLayout(h);
    // travar reaches these buttons only through this list; a button left out would stay active in
    // a locked form.
    m_botoesPessoas << *adicionar << *tirar;
    return caixa;
}

// Only stores the state: no widget changes here, and locking is a separate call to travar. Id 0
// stands for a contract not yet saved.
void ContratosContratoAba::definirEstado(qint64 idContrato, bool editando)
{
    m_idContrato = idContrato;
    m_editando = editando;
}

QDate ContratosContratoAba::inicio() const
{
    return m_inicio->date();
}

void ContratosContratoAba::novo(const QDate& hoje)
{
    mostrarImovel(0);
    ContratosTela::escolherCodigo(m_finalidade, QStringLiteral("residencial"));
    ContratosTela::escolherCodigo(m_forma, QStringLiteral("vencido"));
    // Going to day 1 before adding the month keeps the result on the first: 31/01/2026 becomes
    // 01/01/2026 and then 01/02/2026. A December date moves to 1 January of the next year.
    const QDate inicio = QDate(hoje.year(), hoje.month(), 1).addMonths(1);
    {
        // With the signal blocked, the date's handler does not run, so the adjustment month and
        // the end date are set by hand below. The other widgets are not blocked and can still emit
        // mudou.
        const QSignalBlocker b(m_inicio);
        m_inicio->setDate(inicio);
    }
    m_mes->setCurrentIndex(inicio.month() - 1);
    m_prazo->setValue(30);
    atualizarTermino();
    m_aluguel->setCentavos(0);
    m_dia->setValue(10);
    ContratosTela::escolherCodigo(m_indice, QStringLiteral("IGP-M"));
    m_ultimoReajuste->clear();
    m_locatarios->clear();
    m_fiadores->clear();
}

void ContratosContratoAba::preencher(const Contratos::Contrato& c)
{
    const Contratos::Valores& v = c.valores;
    mostrarImovel(v.value(QStringLiteral("id_imovel")).toLongLong());
    // Whatever is not "comercial" shows as residential, an empty value included, and that is what
    // juntarValores would then write. The form of rent below works the same way, with "vencido" as
    // the fallback.
    ContratosTela::escolherCodigo(m_finalidade,
        v.value(QStringLiteral("finalidade")) == QLatin1String("comercial")
            ? QStringLiteral("comercial")
            : QStringLiteral("residencial"));
    ContratosTela::escolherCodigo(m_forma,
        v.value(QStringLiteral("forma_aluguel")) == QLatin1String("antecipado")
            ? QStringLiteral("antecipado")
            : QStringLiteral("vencido"));
    {
        // Blocked so that loading a stored date does not run the handler meant for a date the user
        // changes; the month comes from the record further down.
        const QSignalBlocker b(m_inicio);
        m_inicio->setDate(QDate::fromString(v.value(QStringLiteral("inicio")), Qt::ISODate));
    }
    m_prazo->setValue(v.value(QStringLiteral("prazo_meses")).toInt());
    // This call is needed even though the term has its own handler: when the new term equals the
    // one already in the box, valueChanged does not fire, and the label would keep the previous
    // contract's end date.
    atualizarTermino();
    m_aluguel->setCentavos(Dinheiro::deSql(v.value(QStringLiteral("valor_aluguel"))));
    // A stored day 31 shows as 28, and a missing one, read as 0, shows as 1.
    m_dia->setValue(std::clamp(v.value(QStringLiteral("dia_vencimento")).toInt(), 1, 28));
    ContratosTela::escolherCodigo(m_indice, v.value(QStringLiteral("indice_reajuste")));
    // A stored 7 gives index 6. The 0 written for contracts without adjustment is raised to 1, so
    // the index stays valid.
    m_mes->setCurrentIndex(std::clamp(v.value(QStringLiteral("mes_reajuste")).toInt(), 1, 12) - 1);
    // Display only: juntarValores does not send this date back.
    m_ultimoReajuste->setText(c.ultimoReajuste.isEmpty()
            ? QStringLiteral("Ainda sem reajuste.")
            : QStringLiteral("Último reajuste em %1.").arg(Fmt::dataBr(c.ultimoReajuste)));
    preencherPessoas(m_locatarios, c.locatarios);
    preencherPessoas(m_fiadores, c.fiadores);
}

// Adds this tab's keys to the caller's map without clearing it, so other values there remain.
void ContratosContratoAba::juntarValores(Contratos::Valores* v) const
{
    // Ids are joined in list order, such as "12,7", and an empty list gives an empty text. The
    // order matters because the first tenant is the main one.
    const auto ids = [](const QListWidget* lista) {
        QStringList t;
        for (qint64 id : idsDaLista(lista))
            t << QString::number(id);
        return t.join(QLatin1Char(','));
    };
    const QString indice = m_indice->currentData().toString();
    v->insert(QStringLiteral("id_imovel"), QString::number(m_idImovel));
    v->insert(QStringLiteral("finalidade"), m_finalidade->currentData().toString());
    v->insert(QStringLiteral("forma_aluguel"), m_forma->currentData().toString());
    v->insert(QStringLiteral("inicio"), m_inicio->date().toString(Qt::ISODate));
    v->insert(QStringLiteral("prazo_meses"), QString::number(m_prazo->value()));
    // The end is calculated again from the start and the term, not taken from the label:
    // 01/03/2026 with 30 months gives 31/08/2028.
    v->insert(QStringLiteral("fim"),
        Contratos::fim(m_inicio->date(), m_prazo->value()).toString(Qt::ISODate));
    v->insert(QStringLiteral("valor_aluguel"), Dinheiro::textoDecimal(m_aluguel->centavos));
    v->insert(QStringLiteral("dia_vencimento"), QString::number(m_dia->value()));
    v->insert(QStringLiteral("indice_reajuste"), indice);
    // The hidden combo still holds a month, so "nenhum" has to be tested here to write 0.
    v->insert(QStringLiteral("mes_reajuste"),
        indice == QLatin1String("nenhum") ? QStringLiteral("0")
                                          : QString::number(m_mes->currentData().toInt()));
    v->insert(QStringLiteral("#locatarios"), ids(m_locatarios));
    v->insert(QStringLiteral("#fiadores"), ids(m_fiadores));
}

// The two lists of people are not among the locked widgets, so long ones can still be scrolled;
// what is locked is the buttons that change them.
void ContratosContratoAba::travar(bool travada)
{
    QList<QWidget*> campos = {m_escolherImovel, m_finalidade, m_forma, m_inicio, m_prazo, m_aluguel,
        m_dia, m_indice, m_mes};
    for (QPushButton* b : m_botoesPessoas)
        campos << b;
    for (QWidget* w : campos)
        w->setEnabled(!travada);
}

// Sets the property that juntarValores will write and shows its address and owners. Zero or a
// negative id clears the choice.
void ContratosContratoAba::mostrarImovel(qint64 idImovel)
{
    // Stored before the reads, so a failed address or owner query changes only the text shown and
    // the contract keeps its property.
    m_idImovel = idImovel;
    if (idImovel <= 0) {
        m_imovel->setText(QStringLiteral("(escolha o imóvel)"));
        m_locador->clear();
        return;
    }
    // The flags tell a failed read from an empty answer, which would otherwise look the same on
    // screen.
    bool leuEndereco = false, leuDonos = false;
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &leuEndereco);
    // The label gets HTML, so the address is escaped. arg acts on the opening span alone, so a
    // percent sign in an address is not taken as a placeholder.
    m_imovel->setText(Imoveis::descricaoNaTela(idImovel)
        + QStringLiteral("<br><span style='color:%1'>")
              .arg(QApplication::palette().color(QPalette::Mid).name())
        + (leuEndereco ? endereco : Imoveis::naoLido(QStringLiteral("o endereço do imóvel")))
              .toHtmlEscaped()
        + QStringLiteral("</span>"));
    const QString donos = Imoveis::proprietarios(idImovel, &leuDonos);
    // Three outcomes are kept apart: the query failed, it ran and found no owner (shown as a
    // coloured notice), or it returned names.
    if (!leuDonos)
        m_locador->setText(
            Imoveis::naoLido(QStringLiteral("os proprietários do imóvel")).toHtmlEscaped());
    else
        m_locador->setText(donos.isEmpty() ? Temas::legivelNoHtml(QStringLiteral(
                               "<span style='color:#b08900'>O imóvel não tem proprietário "
                               "cadastrado (veja em Imóveis).</span>"))
                                           : donos.toHtmlEscaped());
}

// The property enters the contract only at the end, after the checks; each early return leaves the
// previous one in place.
void ContratosContratoAba::escolherImovel()
{
    const qint64 id = Imoveis::escolher(this, QStringLiteral("Escolher o imóvel do contrato"));
    if (id <= 0)
        return;
    bool leu = false;
    QString erro;
    const QString situacao = Imoveis::situacaoLocacao(id, &leu, &erro);
    // Sem saber se o imóvel já está alugado, não o põe no contrato às cegas.
    if (!leu) {
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Não foi possível ver se o imóvel já está alugado; ele não foi posto "
                           "no contrato. Tente de novo.\n\n")
                + erro);
        return;
    }
    // The count is needed only when the property is not available. It receives this contract's id
    // so that choosing its own property again does not count as another contract. A property that
    // is not available but has no other active contract goes in without a question.
    const qint64 outros
        = situacao != Imoveis::disponivel ? Contratos::outrosAtivos(id, m_idContrato) : 0;
    // -1 means the count did not run, which must not pass for zero.
    if (outros < 0) {
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Não foi possível ver se o imóvel tem outro contrato ativo; ele não foi "
                           "posto no contrato. Tente de novo."));
        return;
    }
    if (outros > 0
        && !Caixas::confirmar(this, kTitulo,
            QStringLiteral("Este imóvel já está <b>%1</b> (outro contrato ativo).<br><br>Se é uma "
                           "renovação, encerre o contrato antigo depois. Usar este imóvel assim "
                           "mesmo?")
                .arg(situacao.toLower().toHtmlEscaped()),
            false, Caixas::Formato::Rico))
        return;
    mostrarImovel(id);
    emit mudou();
}

void ContratosContratoAba::adicionarPessoa(QListWidget* lista, const QString& titulo)
{
    const qint64 id = Pessoas::escolher(this, titulo);
    if (id <= 0)
        return;
    // Both lists are searched, so a person cannot appear twice nor be tenant and guarantor of the
    // same contract.
    if (idsDaLista(m_locatarios).contains(id) || idsDaLista(m_fiadores).contains(id)) {
        Caixas::informar(this, kTitulo, QStringLiteral("Esta pessoa já está no contrato."));
        return;
    }
    // The list is rebuilt with the new id at the end, so the first tenant remains the main one.
    preencherPessoas(lista, idsDaLista(lista) << id);
    if (lista == m_fiadores)
        emit fiadorAdicionado();
    emit mudou();
}

// Does nothing without a current item. Removing the first tenant makes the next in the list the
// main one.
void ContratosContratoAba::tirarPessoa(QListWidget* lista)
{
    if (QListWidgetItem* item = lista->currentItem()) {
        // Deleting a QListWidgetItem also takes it out of its list.
        delete item;
        emit mudou();
    }
}

void ContratosContratoAba::preencherPessoas(QListWidget* lista, const QList<qint64>& ids)
{
    bool leu = false;
    QString erro;
    // One call brings the names of the whole list. If it fails, the rows are still created with a
    // substitute text and their ids, so a save made afterwards keeps the people.
    const QHash<qint64, QString> nomes = Pessoas::descricoes(ids, &leu, &erro);
    if (!leu)
        qWarning().noquote() << "[Contratos] nomes das pessoas do contrato não lidos:" << erro;
    lista->clear();
    for (qint64 id : ids) {
        auto* item
            = new QListWidgetItem(leu ? nomes.value(id) : Pessoas::descricaoNaoLida(), lista);
        // idsDaLista reads this value back; a row without it would count as id 0.
        item->setData(Qt::UserRole, id);
    }
}

QList<qint64> ContratosContratoAba::idsDaLista(const QListWidget* lista)
{
    QList<qint64> ids;
    for (int i = 0; i < lista->count(); ++i)
        ids << lista->item(i)->data(Qt::UserRole).toLongLong();
    return ids;
}

// Uses the same calculation as juntarValores, so the date shown matches the one handed over for
// saving.
void ContratosContratoAba::atualizarTermino()
{
    m_termino->setText(QStringLiteral("termina em ")
        + Contratos::fim(m_inicio->date(), m_prazo->value())
              .toString(QStringLiteral("dd/MM/yyyy")));
}
