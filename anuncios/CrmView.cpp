/*
 * Lists the people looking to rent or buy property and runs the actions on the selected one. The
 * constructor builds the widgets, hides what the user's level does not allow and connects the
 * signals. From then on atualizar alone fills the table: it runs on a change of filter or search
 * text, on a data notice and after actions that may have changed a record. Each row keeps its ids
 * in the cell of column 0, where idSelecionado and atualizarBotoes read them back.
 */
#include "CrmView.h"

#include "AvisoDeDados.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "Colunas.h"
#include "Crm.h"
#include "CrmFicha.h"
#include "FichaDialog.h"
#include "PermissoesTela.h"
#include "Pessoas.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A pessoa ligada ao interessado da linha, lida com a lista.
constexpr int papelPessoa = Qt::UserRole + 1;
} // namespace

CrmView::CrmView(QWidget* parent)
    : TelaBase(parent)
    , nivel(Usuarios::nivel(QStringLiteral("crm")))
{
    // A data notice reloads the list and passes the selected id back in, so the same row stays
    // selected if it still passes the filter. With this as context, the connection ends with the
    // screen.
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this,
        [this] { atualizar(idSelecionado()); });

    QVBoxLayout* v = Telas::montar(this, QStringLiteral("Interessados"),
        QStringLiteral("Quem procura um imóvel para <b>alugar</b> ou <b>comprar</b>: o contato, a "
                       "etapa (novo, em contato, visita, proposta, fechado ou perdido), o que "
                       "procura e o histórico. Na ficha, <b>Imóveis que combinam</b> mostra os "
                       "seus imóveis do perfil, para mandar pelo WhatsApp. Dois cliques abrem a "
                       "ficha."));

    auto* linhaFiltro = new QHBoxLayout;
    linhaFiltro->addWidget(new QLabel(QStringLiteral("Mostrar:"), this));
    filtro = new QComboBox(this);
    filtro->setObjectName(QStringLiteral("filtro"));
    filtro->addItem(QStringLiteral("Em andamento"), QStringLiteral("#abertos"));
    for (const Crm::Par& e : Crm::etapas())
        filtro->addItem(e.second, e.first);
    filtro->addItem(QStringLiteral("Todos"), QString());
    linhaFiltro->addWidget(filtro);
    busca = new QLineEdit(this);
    busca->setObjectName(QStringLiteral("busca"));
    busca->setPlaceholderText(QStringLiteral("Buscar por nome, celular, e-mail ou bairro"));
    busca->setClearButtonEnabled(true);
    linhaFiltro->addWidget(busca, 1);
    v->addLayout(linhaFiltro);

    tabela = new QTableWidget(0, 7, this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Celular"),
        QStringLiteral("Procura"), QStringLiteral("Etapa"), QStringLiteral("Último contato"),
        QStringLiteral("Próxima visita"), QStringLiteral("Veio por")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->setVisible(false);
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(tabela, 1);

    contagem = new QLabel(this);
    contagem->setObjectName(QStringLiteral("contagem"));
    contagem->setStyleSheet(QStringLiteral("color: palette(mid);"));
    v->addWidget(contagem);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    novo = Telas::botao(QStringLiteral("Novo interessado"), QString(), this);
    exibir = Telas::botao(
        QStringLiteral("Exibir"), QStringLiteral("Abre a ficha para ver (travada)"), this);
    alterar = Telas::botao(
        QStringLiteral("Alterar"), QStringLiteral("Abre a ficha já liberada para mudar"), this);
    agendar = Telas::botao(QStringLiteral("Agendar visita..."), QString(), this);
    cadastrar = Telas::botao(QStringLiteral("Cadastrar em Pessoas"),
        QStringLiteral("Fechou negócio? Cria (ou liga) o cadastro dele em Pessoas, para o "
                       "contrato ou a venda"),
        this);
    apagar = Telas::botao(QStringLiteral("Excluir"),
        QStringLiteral("Apaga o interessado e todo o histórico dele (inclusive se ele pedir, pela "
                       "LGPD)"),
        this);
    buscarSite = Telas::botao(QStringLiteral("Buscar do site"),
        QStringLiteral("Traz os interessados dos formulários do site (Anúncios → Vitrine... → "
                       "Formulários no site)"),
        this);
    // Em duas fileiras: as sete numa só alargavam a tela além da janela de um
    // notebook, e os últimos botões ficavam fora da vista.
    for (QPushButton* b : {novo, exibir, alterar, agendar})
        botoes->addWidget(b);
    botoes->addStretch();
    v->addLayout(botoes);
    auto* botoes2 = new QHBoxLayout;
    botoes2->addStretch();
    for (QPushButton* b : {cadastrar, apagar, buscarSite})
        botoes2->addWidget(b);
    botoes2->addStretch();
    v->addLayout(botoes2);

    // Quem só vê não muda nada; apagar pede o nível 3.
    const bool podeMudar = nivel >= 2;
    // Levels are applied once, through visibility; atualizarBotoes later changes only the enabled
    // state, so a hidden button stays hidden. Level 1 is left with Exibir, level 2 has all but
    // Excluir, and level 3 has the seven.
    for (QPushButton* b : {novo, alterar, agendar, cadastrar, buscarSite})
        b->setVisible(podeMudar);
    apagar->setVisible(nivel >= 3);

    connect(novo, &QPushButton::clicked, this, [this] { abrirFicha(0, true, false); });
    connect(exibir, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado())
            abrirFicha(id, false, false);
    });
    connect(alterar, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado(); id > 0)
            abrirFicha(id, true, false);
    });
    connect(agendar, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado(); id > 0)
            abrirFicha(id, false, true);
    });
    connect(cadastrar, &QPushButton::clicked, this, &CrmView::cadastrarEmPessoas);
    connect(apagar, &QPushButton::clicked, this, &CrmView::excluir);
    connect(buscarSite, &QPushButton::clicked, this, [this] { buscarDoSite(true); });
    // Connected only after the combo was filled: the first addItem already changes the current
    // index, and atualizar would then use busca and tabela before they exist.
    connect(filtro, &QComboBox::currentIndexChanged, this, [this] { atualizar(idSelecionado()); });
    connect(busca, &QLineEdit::textChanged, this, [this] { atualizar(idSelecionado()); });
    connect(tabela, &QTableWidget::itemSelectionChanged, this, &CrmView::atualizarBotoes);
    // The double click goes through the button, so it follows the state of Exibir: click() does
    // nothing while the button is disabled.
    connect(tabela, &QTableWidget::cellDoubleClicked, exibir, &QPushButton::click);

    // First load, with no row selected. It has to come after the table, the count label and the
    // buttons are created, since atualizar uses them all.
    atualizar(0);

    bool lido = false;
    QString erro;
    const bool formularios
        = CfgApp::ler(QStringLiteral("anuncio_formularios"), QStringLiteral("0"), &lido, &erro)
        == QLatin1String("1");
    // Sem saber se os formulários estão ligados, não busca sozinho; o botão continua.
    if (!lido)
        qWarning().noquote() << "[Crm] não foi lido se os formulários do site estão ligados:"
                             << erro;
    // The timer lets the constructor finish before the site is contacted, and it does not fire if
    // the screen is destroyed within the 300 ms. Passing false keeps the search silent when it
    // brings nobody new.
    if (lido && formularios && podeMudar)
        QTimer::singleShot(300, this, [this] { buscarDoSite(false); });
}

// Reads the list again with the current filter and search text, then selects the row whose id is
// idSelecionar. With 0, or with an id the filter left out, no row is selected and the buttons that
// act on a row are disabled.
void CrmView::atualizar(qint64 idSelecionar)
{
    const QString codigo = filtro->currentData().toString();
    const bool abertos = codigo == QLatin1String("#abertos");
    bool leu = false;
    const QList<Crm::Interessado> lista
        = Crm::listar(abertos ? QString() : codigo, busca->text(), abertos, &leu);

    // Without the block, itemSelectionChanged would call atualizarBotoes while the rows are being
    // replaced. That is why atualizarBotoes is called by hand at the end. The earlier state is
    // kept and put back, so a block set by a caller survives.
    const bool bloqueado = tabela->blockSignals(true);
    tabela->clearSelection();
    tabela->setRowCount(0);
    tabela->setRowCount(int(lista.size()));
    const QDate amanha = Relogio::hoje().addDays(1);
    int linhaEscolhida = -1;
    for (int r = 0; r < lista.size(); ++r) {
        const Crm::Interessado& i = lista.at(r);
        // The neighbourhoods win over the city: with bairros "Centro" and a city also filled in,
        // the text ends in " · Centro". With both empty, only the type of deal is shown.
        QString procura = Crm::rotulo(Crm::negocios(), i.negocio);
        if (!i.bairros.isEmpty())
            procura += QStringLiteral(" · ") + i.bairros;
        else if (!i.cidade.isEmpty())
            procura += QStringLiteral(" · ") + i.cidade;
        auto* nome = Telas::celula(i.nome);
        // Column 0 must have an item in each row: idSelecionado answers 0 for a row without one.
        nome->setData(Qt::UserRole, i.id);
        nome->setData(papelPessoa, i.idPessoa);
        tabela->setItem(r, 0, nome);
        tabela->setItem(r, 1, Telas::celula(i.celular));
        tabela->setItem(r, 2, Telas::celula(procura));
        tabela->setItem(r, 3, Telas::celula(Crm::nomeDaEtapa(i.etapa)));
        tabela->setItem(r, 4,
            Telas::celula(i.ultimoContato.isValid()
                    ? i.ultimoContato.toString(QStringLiteral("dd/MM/yyyy"))
                    : QString()));
        // The quoted parts of the format are literal text, so 5 March at 14:30 shows as "05/03 às
        // 14h30".
        auto* proxima = Telas::celula(i.proximaAtividade.isValid()
                ? i.proximaAtividade.toString(QStringLiteral("dd/MM 'às' HH'h'mm"))
                : QString());
        // Amber marks what falls up to tomorrow, past dates included. Only the date counts: if
        // today is the 10th, the 11th at 18:00 is amber and the 12th is not.
        if (i.proximaAtividade.isValid() && i.proximaAtividade.date() <= amanha)
            proxima->setForeground(Temas::tom(Temas::Tom::Ambar));
        tabela->setItem(r, 5, proxima);
        tabela->setItem(r, 6, Telas::celula(Crm::rotulo(Crm::origens(), i.origem)));
        if (idSelecionar > 0 && i.id == idSelecionar)
            linhaEscolhida = r;
    }
    Colunas::restaurar(tabela);
    // Set again after Colunas::restaurar, so the name column takes the spare width whatever was
    // restored.
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (linhaEscolhida >= 0)
        tabela->selectRow(linhaEscolhida);
    // The failed read is tested first; otherwise an empty list from a failure would be shown as "0
    // interessados".
    contagem->setText(!leu      ? QStringLiteral("Não foi possível ler os interessados.")
            : lista.size() == 1 ? QStringLiteral("1 interessado")
                                : QStringLiteral("%1 interessados").arg(lista.size()));
    atualizarBotoes();
    tabela->blockSignals(bloqueado);
}

// Returns the id stored in the selected row, or 0 when there is none. The current row is not
// enough by itself, because a table can keep a current cell after its selection is cleared; hence
// the check on selectedItems.
qint64 CrmView::idSelecionado() const
{
    const int r = tabela->currentRow();
    if (r < 0 || !tabela->item(r, 0) || tabela->selectedItems().isEmpty())
        return 0;
    return tabela->item(r, 0)->data(Qt::UserRole).toLongLong();
}

void CrmView::atualizarBotoes()
{
    const qint64 s = idSelecionado();
    for (QPushButton* b : {exibir, alterar, agendar, apagar})
        b->setEnabled(s > 0);
    // A pessoa ligada vem da lista já lida: nenhuma leitura a mais por escolha.
    const int r = tabela->currentRow();
    // The test s > 0 must come first: it proves that row r and its cell in column 0 exist, and
    // item(r, 0) could be null without it. A person id above 0 means the link is already made, so
    // there is nothing to register.
    const bool ligado = s > 0 && tabela->item(r, 0)->data(papelPessoa).toLongLong() > 0;
    cadastrar->setEnabled(s > 0 && !ligado);
    novo->setEnabled(true);
    buscarSite->setEnabled(true);
}

// Runs the form in a modal dialog. An id below 1 starts a new record; any other opens that record,
// ready for changes when editar is true. The list is read again only if the form emitted mudou.
void CrmView::abrirFicha(qint64 id, bool editar, bool agendarVisita)
{
    auto* ficha = new CrmFicha(nullptr);
    FichaDialog dialogo(this, ficha, QSize(860, 760));
    PermissoesTela::aplicar(ficha, QStringLiteral("crm"));
    bool mudou = false;
    connect(ficha, &CrmFicha::mudou, this, [&mudou] { mudou = true; });
    if (id < 1)
        ficha->novo();
    else
        ficha->abrir(id, editar);
    dialogo.setWindowTitle(ficha->titulo());
    // The dialog is not running yet at this point. A zero timer fires inside the event loop of
    // exec(), so the visit dialog opens over the form and not ahead of it.
    if (agendarVisita)
        QTimer::singleShot(
            0, ficha, [ficha] { ficha->dialogoAtividade(QStringLiteral("visita")); });
    dialogo.exec();
    // For a record just created, id is still 0 and only the form knows the new one, which is then
    // used to select its row.
    if (mudou)
        atualizar(ficha->idInteressado() > 0 ? ficha->idInteressado() : id);
}

// comMensagem is true for the button and false for the search made on opening. If 2 new people
// arrive, both reload the list and show the message; if none arrive, the automatic search ends
// silently, even when ok is false.
void CrmView::buscarDoSite(bool comMensagem)
{
    if (nivel < 2)
        return;
    // Enquanto o site responde: o cursor de ocupado e o botão desligado. O
    // cursor volta mesmo que a tela já tenha fechado.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    buscarSite->setEnabled(false);
    // The pointer becomes null if the screen is destroyed before the answer arrives, so the
    // callback can test it before touching a member.
    QPointer<CrmView> tela(this);
    Crm::importarDoSite([tela, comMensagem](bool ok, int novos, const QString& mensagem) {
        QApplication::restoreOverrideCursor();
        if (!tela)
            return;
        tela->buscarSite->setEnabled(true);
        if (novos > 0)
            tela->atualizar(tela->idSelecionado());
        else if (!comMensagem)
            return;
        if (ok)
            Caixas::informar(
                tela, QStringLiteral("Interessados"), mensagem, Caixas::Formato::Simples);
        else
            Caixas::alertar(
                tela, QStringLiteral("Interessados"), mensagem, Caixas::Formato::Simples);
    });
}

void CrmView::cadastrarEmPessoas()
{
    const qint64 id = idSelecionado();
    if (id <= 0 || nivel < 2)
        return;
    QString erro;
    const qint64 idPessoa = Crm::cadastrarComoPessoa(id, &erro);
    bool leu = false;
    // leu stays false both when nothing was registered and when only the name could not be read.
    // That is why idPessoa is tested first below: it tells the two cases apart.
    const QString nome = idPessoa > 0 ? Pessoas::descricao(idPessoa, &leu, &erro) : QString();
    if (idPessoa <= 0)
        Caixas::alertar(this, QStringLiteral("Pessoas"),
            QStringLiteral("Não foi possível cadastrar:\n") + erro, Caixas::Formato::Simples);
    else if (!leu)
        // Já gravou: o aviso diz isso, e que o nome não foi lido.
        Caixas::alertar(this, QStringLiteral("Pessoas"),
            QStringLiteral("O interessado foi cadastrado em Pessoas, mas não foi possível ler o "
                           "cadastro para conferir:\n")
                + erro,
            Caixas::Formato::Simples);
    else
        Caixas::informar(this, QStringLiteral("Pessoas"),
            QStringLiteral("✅ ") + nome
                + QStringLiteral(" está em Pessoas (complete o CPF e o endereço lá)."),
            Caixas::Formato::Simples);
    // Reloaded in each outcome, on the same row. A new link reaches papelPessoa only through the
    // list, and that value is what disables "Cadastrar em Pessoas".
    atualizar(id);
}

void CrmView::excluir()
{
    const qint64 id = idSelecionado();
    // The level is checked here as well, so the rule does not depend only on the button being
    // hidden.
    if (id <= 0 || nivel < 3)
        return;
    // O nome da lista já lida: a pergunta nunca sai sem ele.
    const QString nome = tabela->item(tabela->currentRow(), 0)->text();
    if (!Caixas::confirmar(this, QStringLiteral("Excluir"),
            QStringLiteral("Apagar ") + nome
                + QStringLiteral(" e todo o histórico dele?\n\nIsso não tem volta."),
            false, Caixas::Formato::Simples))
        return;
    QString erro;
    if (!Crm::excluir(id, &erro))
        Caixas::alertar(this, QStringLiteral("Excluir"), erro, Caixas::Formato::Simples);
    // Runs after a failed deletion too, so the table shows what is stored now; 0 leaves no row
    // selected.
    atualizar(0);
}
