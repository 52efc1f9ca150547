/*
 * Shows the network page: the situation of this computer, the list of computers and the actions on
 * them. The actions go out through SyncRede, whose answers return in callbacks guarded by a
 * QPointer, and a fresh list is then requested where it matters. carregarComputadores() asks for
 * that list, preencherComputadores() rebuilds the table from it and finishes in atualizar(), which
 * sets texts and buttons from the user's role, the network state and the selected row. The table
 * is also the source for the actions, which read the chosen computer's number back from it.
 */
#include "RedeAba.h"

#include "ApiHttp.h"
#include "Caixas.h"
#include "Colunas.h"
#include "DbLocal.h"
#include "EntrarRedeDialog.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "SyncLotes.h"
#include "SyncRede.h"
#include "Telas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kTitulo = QStringLiteral("Rede");
constexpr int kRecarregarMs = 60000;
// Limit, in seconds since the last contact, for a computer to count as on-line: 119 still does,
// 120 no longer does.
constexpr int kOnlineSegundos = 120;
// O histórico mostra só os mais novos.
constexpr int kUltimosEventos = 500;

// A missing or unreadable value gives an invalid date, not an error, so the caller has to test
// isValid().
QDateTime lerDataHora(const QJsonValue& v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QTableWidgetItem* celula(const QString& texto)
{
    return new QTableWidgetItem(texto);
}

using Eventos = std::shared_ptr<QList<QJsonObject>>;
using FimHistorico = std::function<void(bool ok, const QString& erro)>;

// Pede as páginas do histórico, da mais velha à última, e guarda só os
// eventos mais novos. Uma página vazia, ou que não passa do id já lido, é o fim.
void lerHistorico(qint64 depois, const Eventos& lidos, const FimHistorico& fim)
{
    // Each answer asks for the next page, starting from the highest id read: if a page ends at id
    // 200, the next call passes 200. The shared list lives for as long as some callback of the
    // chain holds it.
    SyncRede::instancia()->listarEventos(
        depois, [depois, lidos, fim](bool ok, const QJsonArray& eventos, const QString& erro) {
            // An error in any page ends the reading, and fim is called once, either here or at the
            // end.
            if (!ok) {
                fim(false, erro);
                return;
            }
            // Starts from the id already read, so a page that brings nothing newer leaves it equal
            // to depois and ends the chain.
            qint64 maior = depois;
            for (const QJsonValue& v : eventos) {
                const QJsonObject e = v.toObject();
                // Going through QVariant accepts the id both as a JSON number and as text.
                maior = qMax(maior, e.value(QStringLiteral("id")).toVariant().toLongLong());
                lidos->append(e);
            }
            // Cut at each page, so the list does not grow with the size of the history: 450 kept
            // plus 200 new make 650, and the 150 oldest go.
            if (lidos->size() > kUltimosEventos)
                lidos->remove(0, lidos->size() - kUltimosEventos);
            // Requiring the id to grow is what guarantees an end: a service that repeated the same
            // page would otherwise be asked forever.
            if (eventos.isEmpty() || maior <= depois) {
                fim(true, QString());
                return;
            }
            lerHistorico(maior, lidos, fim);
        });
}

} // namespace

// Builds the page, connects the buttons and starts the periodic reload. The state of the buttons
// is not decided here but in atualizar(), called once everything exists.
RedeAba::RedeAba(QWidget* pai)
    : QWidget(pai)
{
    rotuloSituacao = new QLabel(this);
    rotuloSituacao->setObjectName(QStringLiteral("rotuloSituacao"));
    rotuloSituacao->setTextFormat(Qt::RichText);
    rotuloSituacao->setWordWrap(true);
    rotuloSituacao->setStyleSheet(QStringLiteral("font-weight: 600;"));

    // The host name is a starting suggestion; in a network, atualizar() replaces it with the
    // registered name.
    campoNome = new QLineEdit(QHostInfo::localHostName(), this);
    campoNome->setObjectName(QStringLiteral("campoNome"));
    campoNome->setMaxLength(60);
    campoNome->setPlaceholderText(QStringLiteral("Ex.: Recepção, Sala do gerente, Notebook"));
    campoNome->setFixedWidth(260);

    const auto botao = [this](const char* nome, const QString& texto, const QString& dica) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        if (!dica.isEmpty())
            b->setToolTip(dica);
        return b;
    };
    botaoLigar = botao("botaoLigar", QStringLiteral("Ligar a rede"), QString());
    botaoEntrar = botao("botaoEntrar", QStringLiteral("Entrar numa rede"),
        QStringLiteral("A imobiliária já usa o Vindara em rede em outro computador: peça para "
                       "entrar"));
    botaoSincronizar = botao("botaoSincronizar", QStringLiteral("Sincronizar agora"), QString());

    tabela = new QTableWidget(0, 7, this);
    tabela->setObjectName(QStringLiteral("tabela"));
    // The order of the columns is fixed by the code that reads them by index:
    // computadorSelecionado() uses 0, trocarResponsavel() uses 1 and atualizar() uses 6. A column
    // added in the middle requires changing all three, besides preencherComputadores().
    tabela->setHorizontalHeaderLabels({QStringLiteral("Nº"), QStringLiteral("Computador"),
        QStringLiteral("Nome"), QStringLiteral("Estado"), QStringLiteral("Responsável"),
        QStringLiteral("Último contato"), QStringLiteral("Situação")});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The actions work on a single computer, so only one row can be selected.
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    tabela->setMinimumHeight(150);

    botaoResponsavel = botao("botaoResponsavel", QStringLiteral("Tornar responsável"), QString());
    botaoTirar = botao("botaoTirar", QStringLiteral("Tirar da rede"),
        QStringLiteral("Computador perdido, vendido ou que não deve mais ver os dados"));
    botaoAtualizar = botao("botaoAtualizar", QStringLiteral("Atualizar a lista"), QString());
    botaoReativar = botao("botaoReativar", QStringLiteral("Reativar"),
        QStringLiteral("Desfaz o \"Tirar da rede\" (tirado por engano): depois o computador pede "
                       "para entrar de novo e alguém aprova"));
    botaoPularLote = botao("botaoPularLote", QStringLiteral("Pular o lote com erro..."), QString());
    // Hidden until atualizar() finds a batch that keeps failing.
    botaoPularLote->hide();
    botaoHistorico = botao("botaoHistorico", QStringLiteral("Histórico..."),
        QStringLiteral("Quem tirou, reativou, aprovou ou trocou o responsável, e quando"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* introducao = new QLabel(
        QStringLiteral(
            "<b>Vários computadores com os mesmos dados</b> (no escritório, em casa, na filial): "
            "cada um trabalha no seu Vindara, até sem internet, e as mudanças vão e vêm pelo "
            "servidor, <b>cifradas</b> com a chave do backup na nuvem (o servidor não consegue "
            "ler).<br><br><b>No 1º computador</b>: com o backup na nuvem ligado, clique em "
            "<b>Ligar a rede</b>. Ele fica sendo o <b>responsável</b> (é ele que manda os avisos, "
            "emite as notas, faz a baixa automática do PIX e o Gerar o mês).<br><b>Nos "
            "outros</b>: instale o Vindara e, na primeira tela, clique em <b>Entrar na rede da "
            "imobiliária</b> (ou aqui, em <b>Entrar numa rede</b>). Um computador da rede aprova "
            "o pedido, conferindo um código de 6 números."),
        this);
    introducao->setTextFormat(Qt::RichText);
    introducao->setWordWrap(true);
    layout->addWidget(introducao);
    layout->addWidget(rotuloSituacao);

    auto* linhaNome = new QHBoxLayout;
    linhaNome->addWidget(new QLabel(QStringLiteral("Nome deste computador:"), this));
    linhaNome->addWidget(campoNome);
    linhaNome->addStretch();
    layout->addLayout(linhaNome);

    auto* linhaLigar = new QHBoxLayout;
    linhaLigar->addWidget(botaoLigar);
    linhaLigar->addWidget(botaoEntrar);
    linhaLigar->addWidget(botaoSincronizar);
    linhaLigar->addStretch();
    layout->addLayout(linhaLigar);

    layout->addWidget(tabela, 1);

    auto* linhaLista = new QHBoxLayout;
    linhaLista->addStretch();
    for (QPushButton* b :
        {botaoAtualizar, botaoHistorico, botaoResponsavel, botaoTirar, botaoReativar}) {
        ajustarLargura(b);
        linhaLista->addWidget(b);
    }
    linhaLista->addStretch();
    layout->addLayout(linhaLista);

    auto* linhaLote = new QHBoxLayout;
    linhaLote->addStretch();
    ajustarLargura(botaoPularLote);
    linhaLote->addWidget(botaoPularLote);
    linhaLote->addStretch();
    layout->addLayout(linhaLote);

    connect(botaoPularLote, &QPushButton::clicked, this, &RedeAba::pularLote);
    connect(botaoLigar, &QPushButton::clicked, this, &RedeAba::ligar);
    connect(botaoEntrar, &QPushButton::clicked, this, &RedeAba::entrarNumaRede);
    connect(botaoSincronizar, &QPushButton::clicked, this, &RedeAba::sincronizarAgora);
    connect(botaoAtualizar, &QPushButton::clicked, this, &RedeAba::carregarComputadores);
    connect(botaoHistorico, &QPushButton::clicked, this, &RedeAba::mostrarHistorico);
    connect(botaoReativar, &QPushButton::clicked, this, &RedeAba::reativar);
    connect(tabela, &QTableWidget::itemSelectionChanged, this, &RedeAba::atualizar);
    connect(botaoResponsavel, &QPushButton::clicked, this, &RedeAba::trocarResponsavel);
    connect(botaoTirar, &QPushButton::clicked, this, &RedeAba::tirarDaRede);
    // Brings in changes that did not start on this page. Qt undoes the connection when the page is
    // destroyed.
    connect(SyncRede::instancia(), &SyncRede::mudou, this, &RedeAba::atualizar);

    timerLista = new QTimer(this);
    timerLista->setObjectName(QStringLiteral("timerLista"));
    timerLista->setInterval(kRecarregarMs);
    // The timer runs all the time, and the test is made at each tick: with the page hidden or the
    // computer outside a network, no list is requested.
    connect(timerLista, &QTimer::timeout, this, [this] {
        if (isVisible() && PortaoDaRede::emRede())
            carregarComputadores();
    });
    timerLista->start();

    atualizar();
    if (PortaoDaRede::emRede())
        carregarComputadores();
}

// The logged user or the network state may have changed while the page was hidden, so the buttons
// are decided again. The list is not requested here.
void RedeAba::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    atualizar();
}

void RedeAba::ajustarLargura(QPushButton* botao)
{
    Telas::ajustarLargura(botao);
}

// Recomputes the situation text and the buttons from the current state. It keeps nothing from one
// call to the next, so it can be called after any change; it only uses the rows already in the
// table and does not ask for new ones.
void RedeAba::atualizar()
{
    SyncRede* rede = SyncRede::instancia();
    const bool emRede = PortaoDaRede::emRede();
    const bool administrador = Usuarios::ehAdministrador();
    const bool gerenciando = administrador && emRede;
    bool numeroLido = false;
    QString erroNumero;
    // The number only counts when numeroLido comes back true, and outroAtivo below depends on it:
    // without knowing its own number, this computer could not tell itself from the others.
    const qint64 eu = DbLocal::computador(&numeroLido, &erroNumero);
    const QString falta = SyncRede::faltaParaLigar();

    // The order is the priority: a failed read hides everything else, then comes the network
    // situation, then what is missing to turn it on. Texts from outside are escaped because the
    // label shows HTML.
    if (!numeroLido)
        rotuloSituacao->setText(Temas::legivelNoHtml(QStringLiteral("<span style='color:#d64545'>"))
            + erroNumero.toHtmlEscaped() + QStringLiteral("</span>"));
    else if (emRede)
        rotuloSituacao->setText(
            QStringLiteral("Este é o computador <b>%1</b>%2. %3")
                .arg(eu)
                .arg(PortaoDaRede::ehResponsavel() ? QStringLiteral(" (o responsável)") : QString(),
                    rede->textoSituacao().toHtmlEscaped()));
    else if (!falta.isEmpty())
        rotuloSituacao->setText(Temas::legivelNoHtml(QStringLiteral("<span style='color:#b08900'>"))
            + falta.toHtmlEscaped() + QStringLiteral("</span>"));
    else
        rotuloSituacao->setText(QStringLiteral("Este computador ainda não está em rede."));

    // Ligar e entrar trocam os dados da imobiliária deste computador: só o
    // administrador os vê.
    campoNome->setEnabled(!emRede);
    // Em rede, o campo mostra o nome que este computador tem nela, não o do sistema.
    if (const QString nome = SyncRede::nomeDoComputador(); emRede && !nome.isEmpty())
        campoNome->setText(nome);
    botaoLigar->setVisible(administrador && !emRede);
    // Enquanto o pedido de ligar não volta, o botão fica apagado.
    botaoLigar->setEnabled(falta.isEmpty() && !botaoLigar->property("ligando").toBool());
    // Outside a network the button appears to any administrator. Inside one, situations 5 and 6
    // bring it back, and entrarNumaRede() then skips its question about replacing the data.
    botaoEntrar->setVisible(
        administrador && (!emRede || rede->situacao() == 5 || rede->situacao() == 6));
    botaoSincronizar->setVisible(emRede);
    botaoAtualizar->setEnabled(emRede);
    botaoHistorico->setEnabled(emRede);

    const int selecionado = computadorSelecionado();
    const int linha = tabela->currentRow();
    // With no current row there is no cell to read, hence the null pointer, which counts as not
    // revoked. That is why the tests below also require selecionado > 0.
    const QTableWidgetItem* situacao = linha >= 0 ? tabela->item(linha, 6) : nullptr;
    // The state is read from the text of the cell. The word "Ativo" written by
    // preencherComputadores() has to stay equal to this one, or every computer would look removed.
    const bool revogado = situacao && situacao->text() != QLatin1String("Ativo");
    // On computer 3, selecting row 5 gives true if it is active and false if it was removed;
    // selecting row 3 itself, or nothing, gives false.
    const bool outroAtivo = numeroLido && selecionado > 0 && !revogado && selecionado != eu;

    botaoTirar->setVisible(gerenciando);
    botaoTirar->setEnabled(gerenciando && outroAtivo);
    // Unlike "Tirar da rede", which stays visible and goes off, this button only exists on screen
    // while a removed computer is selected.
    botaoReativar->setVisible(gerenciando && selecionado > 0 && revogado);
    botaoReativar->setEnabled(gerenciando && selecionado > 0 && revogado);

    botaoResponsavel->setVisible(gerenciando);
    // One button serves both directions. Passing needs another active computer selected; bringing
    // needs no selection, because the target is this computer. trocarResponsavel() makes the same
    // choice again at the click.
    if (PortaoDaRede::ehResponsavel()) {
        botaoResponsavel->setText(QStringLiteral("Passar a responsabilidade"));
        botaoResponsavel->setToolTip(
            QStringLiteral("Escolha na lista o computador que passa a ser o responsável"));
        botaoResponsavel->setEnabled(gerenciando && outroAtivo);
    } else {
        botaoResponsavel->setText(QStringLiteral("Trazer a responsabilidade para cá"));
        botaoResponsavel->setToolTip(
            QStringLiteral("Este computador passa a ser o responsável, na hora"));
        botaoResponsavel->setEnabled(gerenciando);
    }
    // The text has just changed, so the width has to be adjusted again.
    ajustarLargura(botaoResponsavel);

    int vezes = 0;
    // falha() returns the batch that is stopped and fills vezes, which can be compared next
    // because && evaluates from left to right. After two failures the button is still hidden; it
    // appears at the third.
    botaoPularLote->setVisible(gerenciando && SyncLotes::falha(&vezes) > 0 && vezes > 2);
}

// Asks for the list and returns at once; the old rows stay on screen until the answer arrives.
void RedeAba::carregarComputadores()
{
    QPointer<RedeAba> eu(this);
    SyncRede::instancia()->listarComputadores(
        [eu](bool ok, const QJsonArray& computadores, const QString& erro) {
            if (eu)
                eu->preencherComputadores(ok, computadores, erro);
        });
}

void RedeAba::preencherComputadores(bool ok, const QJsonArray& computadores, const QString& erro)
{
    // On failure the old rows stay, and only the situation line shows the error.
    if (!ok) {
        rotuloSituacao->setText(Temas::legivelNoHtml(QStringLiteral("<span style='color:#d64545'>"))
            + erro.toHtmlEscaped() + QStringLiteral("</span>"));
        return;
    }
    // The table is rebuilt from nothing, so the selection is lost at each load and the user has to
    // choose the row again.
    tabela->setRowCount(0);
    bool usuariosLidos = false;
    const QList<Usuarios::Usuario> usuarios = Usuarios::listar(&usuariosLidos);
    bool numeroLido = false;
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&numeroLido, &erroNumero);
    // Without its own number the page could not mark which row is "(este)", so the list is left
    // empty with the error above it.
    if (!numeroLido) {
        rotuloSituacao->setText(Temas::legivelNoHtml(QStringLiteral("<span style='color:#d64545'>"))
            + erroNumero.toHtmlEscaped() + QStringLiteral("</span>"));
        return;
    }
    // Read once, so that all the rows are compared with the same instant.
    const QDateTime agora = Relogio::agoraUtc();
    for (const QJsonValue& v : computadores) {
        const QJsonObject c = v.toObject();
        const qint64 numero = c.value(QStringLiteral("computador")).toVariant().toLongLong();
        const QString nome = c.value(QStringLiteral("nome")).toString();
        const bool revogado = c.value(QStringLiteral("revogado")).toBool();
        // A computer with no recorded contact gives an invalid date: it appears as off-line and
        // with an empty "Último contato".
        const QDateTime visto = lerDataHora(c.value(QStringLiteral("ultimo_contato_em")));
        // Uma hora adiantada (relógio do outro computador) também conta como on-line.
        const bool online = !revogado && visto.isValid() && visto.secsTo(agora) < kOnlineSegundos;
        // Sem os usuários, a coluna não fica em branco como se ninguém usasse o computador.
        QString quem
            = usuariosLidos ? QString() : QStringLiteral("(não foi possível ler os usuários)");
        // The column shows the user whose login is exactly equal to the computer's name, upper and
        // lower case included. With the users read and no match, it stays empty.
        for (const Usuarios::Usuario& u : usuarios) {
            if (u.login == nome) {
                quem = u.nome;
                break;
            }
        }

        const int linha = tabela->rowCount();
        tabela->insertRow(linha);
        // Written as plain digits because computadorSelecionado() converts this text back into a
        // number.
        tabela->setItem(linha, 0, celula(QString::number(numero)));
        tabela->setItem(
            linha, 1, celula(numero == eu && eu > 0 ? nome + QStringLiteral(" (este)") : nome));
        tabela->setItem(linha, 2, celula(quem));
        auto* estado = celula(online ? QStringLiteral("● On-line") : QStringLiteral("○ Off-line"));
        estado->setForeground(
            QColor(online ? Temas::tomNome(Temas::Tom::Verde) : Temas::tomNome(Temas::Tom::Cinza)));
        tabela->setItem(linha, 3, estado);
        tabela->setItem(linha, 4,
            celula(
                c.value(QStringLiteral("responsavel")).toBool() ? QStringLiteral("✔") : QString()));
        // Shown in the time zone of this computer, whatever zone the date came in.
        tabela->setItem(linha, 5,
            celula(visto.isValid()
                    ? visto.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                    : QString()));
        tabela->setItem(linha, 6,
            celula(revogado ? QStringLiteral("Tirado da rede") : QStringLiteral("Ativo")));
    }

    // A folga do "Nome" vai só sobre a largura medida pelo conteúdo: somada a
    // cada carga (ou à largura guardada), a coluna cresceria até o limite.
    const bool medir = !tabela->property("colunasProntas").toBool()
        && !QSettings().contains(Colunas::chave(tabela));
    Colunas::restaurar(tabela);
    // The width gains 24 pixels and stays between 160 and 320: a measured 100 becomes 160, 200
    // becomes 224 and 310 becomes 320.
    if (medir)
        tabela->setColumnWidth(2, qBound(160, tabela->columnWidth(2) + 24, 320));
    // Comes last because it depends on the new rows, and it also replaces an error left in the
    // situation line by an earlier load.
    atualizar();
}

// Gives the number of the selected computer, or 0 when there is none. The callers treat anything
// below 1 as nothing chosen.
int RedeAba::computadorSelecionado() const
{
    const int linha = tabela->currentRow();
    // The current row can outlive the selection, as when the user deselects it with Ctrl, so both
    // are tested.
    if (linha < 0 || tabela->selectedItems().isEmpty())
        return 0;
    const QTableWidgetItem* item = tabela->item(linha, 0);
    if (!item)
        return 0;
    bool ok = false;
    const int n = item->text().toInt(&ok, 10);
    // Text that is not a number, or does not fit an int, counts as no selection.
    return ok ? n : 0;
}

// Repeats at the click the rule that atualizar() applied to the buttons, because the user may have
// changed since then. It shows the warning itself, so the caller only has to return.
bool RedeAba::podeAdministrar()
{
    if (Usuarios::ehAdministrador())
        return true;
    Caixas::alertar(this, kTitulo,
        QStringLiteral("Só um administrador do Vindara pode fazer isso."),
        Caixas::Formato::Simples);
    return false;
}

void RedeAba::mostrarResposta(bool ok, const QString& mensagem)
{
    if (ok)
        Caixas::informar(this, kTitulo, mensagem, Caixas::Formato::Simples);
    else
        Caixas::alertar(this, kTitulo, mensagem, Caixas::Formato::Simples);
}

// Revogar, reativar e trocar o responsável: a resposta numa caixa e a lista de novo.
SyncRede::Fim RedeAba::respostaComRecarga()
{
    QPointer<RedeAba> eu(this);
    // The list is requested after a failure too, so that the table shows the state the service has
    // and not the one that was attempted.
    return [eu](bool ok, const QString& mensagem) {
        if (!eu)
            return;
        eu->mostrarResposta(ok, mensagem);
        eu->carregarComputadores();
    };
}

// Turns the network on with the name in the field. Permission, name and confirmation come first,
// and nothing changes until all three pass.
void RedeAba::ligar()
{
    if (!podeAdministrar())
        return;
    const QString nome = campoNome->text().trimmed();
    if (nome.isEmpty()) {
        Caixas::informar(this, kTitulo,
            QStringLiteral("Dê um nome a este computador (ex.: Recepção)."),
            Caixas::Formato::Simples);
        return;
    }
    if (!Caixas::confirmar(this, kTitulo,
            QStringLiteral("Ligar a rede neste computador?\n\nSe ele for o primeiro, os dados DELE "
                           "passam a ser os da rede.\nSe a rede já existe (outro computador ligou "
                           "antes), os dados da imobiliária DESTE computador são trocados pelos da "
                           "rede (o que é só deste computador, como a senha, fica)."),
            false, Caixas::Formato::Simples))
        return;
    // The mark is kept on the button because atualizar() may run during the wait, by a signal or
    // when the page is shown. Without it, that call would enable the button again and allow a
    // second request.
    botaoLigar->setProperty("ligando", true);
    botaoLigar->setEnabled(false);
    rotuloSituacao->setText(
        QStringLiteral("Ligando a rede... (pode levar alguns minutos na primeira vez)"));
    QPointer<RedeAba> eu(this);
    SyncRede::instancia()->ligar(nome, [eu](bool ok, const QString& mensagem) {
        if (!eu)
            return;
        // Cleared before atualizar(), which is what enables the button again; in the other order
        // it would stay off.
        eu->botaoLigar->setProperty("ligando", false);
        eu->mostrarResposta(ok, mensagem);
        eu->atualizar();
        if (ok)
            eu->carregarComputadores();
    });
}

// Opens the entry window and then refreshes the page with whatever came of it.
void RedeAba::entrarNumaRede()
{
    if (!podeAdministrar())
        return;
    // The question only appears when there is something to lose: the computer is outside a network
    // and already has a token. The conditions run from left to right, so in the other cases the
    // box does not open.
    if (!PortaoDaRede::emRede() && !ApiHttp::tokenApi().isEmpty()
        && !Caixas::confirmar(this, QStringLiteral("Entrar numa rede"),
            QStringLiteral("Este computador já tem um cadastro próprio.\n\nAo entrar na rede de "
                           "outra imobiliária, os dados DESTE computador são trocados pelos da "
                           "rede (o login e a senha ficam). Continuar?"),
            false, Caixas::Formato::Simples))
        return;
    {
        // The inner block destroys the window, with its timer, before the page is refreshed.
        EntrarRedeDialog dialogo(this);
        dialogo.exec();
    }
    // The result of the window is not read: PortaoDaRede tells whether the computer is now in a
    // network, whichever way it was closed.
    atualizar();
    if (PortaoDaRede::emRede())
        carregarComputadores();
}

// Does not ask for an administrator, since any user in a network may synchronize. The button stays
// off until the answer, which avoids two requests from here at the same time.
void RedeAba::sincronizarAgora()
{
    botaoSincronizar->setEnabled(false);
    QPointer<RedeAba> eu(this);
    SyncRede::instancia()->sincronizar([eu](bool ok, const QString& mensagem) {
        if (!eu)
            return;
        eu->botaoSincronizar->setEnabled(true);
        // Success shows no box; the reloaded list, requested in both cases, is the sign that it
        // finished.
        if (!ok)
            Caixas::alertar(eu, kTitulo, mensagem, Caixas::Formato::Simples);
        eu->carregarComputadores();
    });
}

void RedeAba::tirarDaRede()
{
    const int n = computadorSelecionado();
    // The selection is tested first, so with nothing chosen the method ends without the
    // administrator warning.
    if (n < 1 || !podeAdministrar())
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Tirar da rede"),
            QStringLiteral("Tirar o computador %1 da rede?\n\nEle deixa de receber e de enviar as "
                           "mudanças. Use para computador perdido, vendido ou que não deve mais "
                           "ver os dados.")
                .arg(n),
            false, Caixas::Formato::Simples))
        return;
    SyncRede::instancia()->revogar(n, respostaComRecarga());
}

// Goes without confirmation, unlike tirarDaRede(): it does not put the computer back by itself,
// which still has to ask to enter and be approved.
void RedeAba::reativar()
{
    const int n = computadorSelecionado();
    if (n < 1 || !podeAdministrar())
        return;
    SyncRede::instancia()->reativar(n, respostaComRecarga());
}

void RedeAba::trocarResponsavel()
{
    if (!podeAdministrar())
        return;
    // Passar é a troca de sempre; trazer para cá vale também quando o
    // responsável sumiu, e só então vai o "forcar".
    const bool passar = PortaoDaRede::ehResponsavel();
    // Number of the computer that will be responsible: the selected one when passing, this one
    // when bringing.
    int n = 0;
    QString primeiraLinha;
    if (passar) {
        n = computadorSelecionado();
        if (n < 1)
            return;
        const QTableWidgetItem* nome = tabela->item(tabela->currentRow(), 1);
        primeiraLinha
            = QStringLiteral("Passar a responsabilidade para ") + (nome ? nome->text() : QString());
    } else {
        bool numeroLido = false;
        QString erroNumero;
        n = int(DbLocal::computador(&numeroLido, &erroNumero));
        // Here the failed read gets a box, since the user clicked and would otherwise see nothing
        // happen.
        if (!numeroLido) {
            Caixas::alertar(this, kTitulo, erroNumero, Caixas::Formato::Simples);
            return;
        }
        if (n < 1)
            return;
        primeiraLinha = QStringLiteral("Trazer a responsabilidade para este computador");
    }
    if (!Caixas::confirmar(this, QStringLiteral("Responsável pela rede"),
            QStringLiteral("%1?\n\nO computador responsável é o que envia os avisos, emite as "
                           "notas, faz a baixa do PIX, o Gerar o mês e o backup na nuvem (um só, "
                           "para não sair nada em dobro).")
                .arg(primeiraLinha),
            false, Caixas::Formato::Simples))
        return;
    // The second argument is the "forcar". When the responsible computer passes to number 3, (3,
    // false) goes out; when computer 3 brings it to itself, (3, true).
    SyncRede::instancia()->tornarResponsavel(n, !passar, respostaComRecarga());
}

// Gives up a batch that this computer cannot apply, so that the following ones can go on.
void RedeAba::pularLote()
{
    if (!podeAdministrar())
        return;
    int vezes = 0;
    QString erro;
    // The failure is read again at the click, because the batch may have gone through since the
    // button appeared. Zero or less means that nothing is stopped.
    const qint64 seq = SyncLotes::falha(&vezes, &erro);
    if (seq <= 0)
        return;
    // The error text is the last one put in: if it came first, a "%2" inside it would be taken as
    // a place for the next value.
    const int resposta = Caixas::mostrar(this,
        {QMessageBox::Warning, QStringLiteral("Pular o lote com erro"),
            QStringLiteral("A rede deste computador está parada no lote %1, que falhou %2 "
                           "vezes:\n\n%3\n\nPular faz a rede voltar a andar, mas o que vinha "
                           "nesse lote (alterações de outro computador) NÃO entra aqui, e os "
                           "computadores podem ficar diferentes nesses dados. Antes, se puder, "
                           "fale com o suporte.\n\nPular mesmo assim?")
                .arg(seq)
                .arg(vezes)
                .arg(erro),
            {QStringLiteral("Sim"), QStringLiteral("Não")}, {QMessageBox::Yes, QMessageBox::No}, 1,
            1});
    // Only the first button, "Sim", has index 0; any other result leaves the batch where it is.
    if (resposta != 0)
        return;
    // Skips the same number shown in the question, and only then synchronizes, so that the new
    // round already starts past it. The empty callback means no box at the end.
    SyncLotes::pularLote(seq);
    SyncRede::instancia()->sincronizar({});
    atualizar();
}

// Reads the whole history before showing anything, so an error in the middle gives a warning and
// not a partial list.
void RedeAba::mostrarHistorico()
{
    const auto lidos = std::make_shared<QList<QJsonObject>>();
    QPointer<RedeAba> eu(this);
    lerHistorico(0, lidos, [eu, lidos](bool ok, const QString& erro) {
        if (!eu)
            return;
        if (!ok) {
            Caixas::alertar(eu, kTitulo, erro, Caixas::Formato::Simples);
            return;
        }
        QStringList linhas;
        // The list goes from oldest to newest; walking it backwards puts the latest event on the
        // first line.
        for (auto it = lidos->crbegin(); it != lidos->crend(); ++it)
            linhas << SyncRede::textoDoEvento(*it);
        const QString texto
            = linhas.isEmpty() ? QStringLiteral("Nada registrado ainda.") : linhas.join('\n');
        // A janela abre fora da resposta da rede, que termina antes.
        QTimer::singleShot(0, eu, [eu, texto] {
            // The page is the context of the timer, so if it is destroyed first this does not run.
            // The window lives on the stack and exec() holds this point until it is closed.
            QDialog dialogo(eu);
            dialogo.setObjectName(QStringLiteral("historicoRede"));
            dialogo.setWindowTitle(QStringLiteral("Histórico da rede"));
            dialogo.resize(640, 420);
            auto* layout = new QVBoxLayout(&dialogo);
            auto* caixa = new QPlainTextEdit(&dialogo);
            caixa->setReadOnly(true);
            // Set as plain text, so names containing HTML signs appear as they are.
            caixa->setPlainText(texto);
            layout->addWidget(caixa);
            auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, &dialogo);
            // In Qt the Close button has the reject role, so its click arrives as rejected and not
            // as accepted.
            connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
            layout->addWidget(botoes);
            dialogo.exec();
        });
    });
}
