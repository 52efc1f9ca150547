/*
 * Shows the due notices and the recent failures in one modal dialog, sends the rows left checked,
 * and once a day offers that dialog if something is waiting. The constructor joins both lists into
 * one, due notices first, and the table rows and checkboxes follow that same order. atualizar
 * alone decides whether the send button is enabled; mandar locks the controls, passes the chosen
 * notices to Avisos::enviar and reports in its callback. conferirFalhasDoDia does the daily check
 * and opens the dialog through abrirPendentes.
 */
#include "AvisosView.h"

#include "Avisos.h"
#include "AvisosTextos.h"
#include "Caixas.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Telas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace AvisosTextos;

namespace {

// The data is read once, in the constructor, and isn't reloaded while the dialog is open, so the
// rows stay as they were even after a send.
class DialogoPendentes : public QDialog
{
public:
    explicit DialogoPendentes(QWidget* pai);

private:
    void atualizar();
    void marcarTodos(bool marcado);
    void mandar();

    // Positions 0 to n - 1 are the due notices; from n on come the failures, in the order of
    // falhas.
    QList<Avisos::Pendente> lista;
    QList<Avisos::FalhaResumida> falhas;
    qsizetype n = 0;
    // Why sending is blocked, as found when the dialog opened; empty means it is allowed.
    QString motivo;
    // Goes true when a send starts and returns to false only if nothing went out. After a real
    // send it stays true, so the same dialog can't send the batch twice.
    bool enviando = false;
    // marcas[i] is the checkbox of lista[i]; mandar picks the notices by this index.
    QList<QCheckBox*> marcas;
    QCheckBox* caixaTodos = nullptr;
    QLabel* situacao = nullptr;
    QPushButton* botaoMandar = nullptr;
};

QString canais(const Avisos::Pendente& p)
{
    QStringList c;
    if (p.avisarEmail)
        c << QStringLiteral("e-mail");
    if (p.avisarWhats)
        c << QStringLiteral("WhatsApp");
    return c.join(QStringLiteral(" e "));
}

DialogoPendentes::DialogoPendentes(QWidget* pai)
    : QDialog(pai)
{
    bool pendentesLidos = false;
    lista = Avisos::pendentes(Avisos::agora().date(), &pendentesLidos);
    // Must be taken before the failures are appended, because it marks where they begin.
    n = lista.size();
    // Sem os da vez, não se sabe quais falhas eles já cobrem: nenhuma vai.
    bool falhasLidas = false;
    if (pendentesLidos)
        falhas = Avisos::resumoFalhas(lista, 30, &falhasLidas);
    for (const Avisos::FalhaResumida& f : falhas)
        lista << f.pendente;
    motivo = Avisos::motivoBloqueio(true);

    setWindowTitle(QStringLiteral("Avisos que sairiam agora"));
    resize(980, 480);
    auto* layout = new QVBoxLayout(this);
    auto* topo = new QLabel(this);
    topo->setObjectName(QStringLiteral("topo"));
    topo->setWordWrap(true);
    const QString falhasNaoLidas
        = QStringLiteral("Não foi possível ler os avisos que falharam antes.");
    // This case has to come first: when the due notices weren't read, falhasLidas is false and the
    // list is empty too, and the next branch would claim that there is nothing to send today.
    if (!pendentesLidos) {
        topo->setText(QStringLiteral("Não foi possível ler os avisos que sairiam agora."));
    } else if (lista.isEmpty() && !falhasLidas) {
        topo->setText(
            QStringLiteral("Hoje não há lembrete nem cobrança a mandar. ") + falhasNaoLidas);
    } else if (lista.isEmpty()) {
        topo->setText(QStringLiteral(
            "Hoje não há lembrete nem cobrança a mandar, e nenhum aviso ficou sem sair."));
    } else {
        // With one due notice and two failures the text starts "1 aviso está na vez; 2 avisos
        // falharam antes"; a part with a zero count is left out.
        QStringList partes;
        if (n > 0)
            partes << contagem(
                int(n), QStringLiteral("aviso está na vez"), QStringLiteral("avisos estão na vez"));
        if (!falhas.isEmpty())
            partes << contagem(int(falhas.size()), QStringLiteral("aviso falhou antes"),
                          QStringLiteral("avisos falharam antes"))
                    + QStringLiteral(" (\"falhou em\"; vão com o valor em aberto e o contato da "
                                     "ficha de hoje)");
        topo->setText(partes.join(QStringLiteral("; ")) + QStringLiteral(". ")
            + (falhasLidas ? QString() : falhasNaoLidas + QLatin1Char(' '))
            + QStringLiteral("Desmarque quem não deve receber:"));
    }
    layout->addWidget(topo);
    caixaTodos = new QCheckBox(QStringLiteral("Marcar todos"), this);
    caixaTodos->setObjectName(QStringLiteral("marcarTodos"));
    caixaTodos->setVisible(!lista.isEmpty());
    layout->addWidget(caixaTodos);

    auto* tabela = new QTableWidget(int(lista.size()), 8, this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setHorizontalHeaderLabels({QString(), QStringLiteral("Tipo"), QStringLiteral("Para"),
        QStringLiteral("Por"), QStringLiteral("Imóvel"), QStringLiteral("Mês"),
        QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionMode(QAbstractItemView::NoSelection);
    tabela->setFocusPolicy(Qt::NoFocus);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < lista.size(); ++i) {
        const Avisos::Pendente& p = lista[i];
        auto* celula = new QWidget(tabela);
        auto* cl = new QHBoxLayout(celula);
        cl->setContentsMargins(6, 0, 6, 0);
        auto* marca = new QCheckBox(celula);
        // Checked before the signal is connected. The other way round, atualizar would run while
        // botaoMandar is still null.
        marca->setChecked(true);
        cl->addWidget(marca, 0, Qt::AlignCenter);
        tabela->setCellWidget(i, 0, celula);
        marcas << marca;
        connect(marca, &QCheckBox::toggled, this, [this] { atualizar(); });
        auto* itemTipo = new QTableWidgetItem(tipo(p.tipo));
        if (i >= n) {
            // With n = 3, row 5 is the failure at index 2.
            const Avisos::FalhaResumida& f = falhas[i - n];
            itemTipo->setText(
                itemTipo->text() + QStringLiteral(" (falhou em ") + f.quando + QLatin1Char(')'));
            itemTipo->setToolTip(f.detalhe.isEmpty()
                    ? QStringLiteral("Não saiu na última tentativa.")
                    : QStringLiteral("Não saiu na última tentativa: ") + f.detalhe);
        }
        tabela->setItem(i, 1, itemTipo);
        tabela->setItem(i, 2, new QTableWidgetItem(p.nome));
        tabela->setItem(i, 3, new QTableWidgetItem(canais(p)));
        tabela->setItem(i, 4, new QTableWidgetItem(p.imovel));
        tabela->setItem(i, 5, new QTableWidgetItem(Lancamentos::competenciaCurta(p.competencia)));
        tabela->setItem(
            i, 6, new QTableWidgetItem(p.vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        auto* valor = new QTableWidgetItem(Texto::dinheiro(p.valorCentavos));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabela->setItem(i, 7, valor);
    }
    if (!pendentesLidos)
        Telas::naoLida(tabela, topo->text());
    Colunas::restaurar(tabela);
    layout->addWidget(tabela, 1);

    situacao = new QLabel(this);
    situacao->setObjectName(QStringLiteral("situacao"));
    situacao->setWordWrap(true);
    // The reason is shown here only if there are rows; with an empty list there is nothing to send
    // anyway, and the button's tooltip still carries it.
    if (!motivo.isEmpty() && !lista.isEmpty())
        situacao->setText(QStringLiteral("Não dá para mandar agora: ") + motivo);
    layout->addWidget(situacao);

    auto* botoes = new QDialogButtonBox(this);
    // ActionRole doesn't close the dialog, so the outcome of the send can be read in it
    // afterwards.
    botaoMandar
        = botoes->addButton(QStringLiteral("Mandar os marcados"), QDialogButtonBox::ActionRole);
    botaoMandar->setObjectName(QStringLiteral("mandar"));
    botaoMandar->setToolTip(motivo.isEmpty()
            ? QStringLiteral("Manda os avisos marcados já, sem esperar a próxima rodada")
            : motivo);
    QPushButton* fechar = botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(botaoMandar, &QPushButton::clicked, this, [this] { mandar(); });
    connect(caixaTodos, &QCheckBox::toggled, this, [this](bool m) { marcarTodos(m); });
    layout->addWidget(botoes);
    // Runs last because it touches botaoMandar and caixaTodos, which must exist by now; it sets
    // the initial count and button state.
    atualizar();
}

void DialogoPendentes::atualizar()
{
    int k = 0;
    for (const QCheckBox* m : std::as_const(marcas))
        if (m->isChecked())
            ++k;
    botaoMandar->setText(k > 0 ? QStringLiteral("Mandar os marcados (%1)").arg(k)
                               : QStringLiteral("Mandar os marcados"));
    // The running state is asked again at each call, while motivo keeps its value from the opening
    // of the dialog.
    botaoMandar->setEnabled(!enviando && k >= 1 && motivo.isEmpty() && !Avisos::rodando());
    // Without the block, changing this box would call marcarTodos: unchecking one row of five
    // would set it to false and clear the other four as well.
    const QSignalBlocker b(caixaTodos);
    caixaTodos->setChecked(k == marcas.size());
}

void DialogoPendentes::marcarTodos(bool marcado)
{
    for (QCheckBox* m : std::as_const(marcas)) {
        // Blocked so that atualizar runs once at the end rather than once per row.
        const QSignalBlocker b(m);
        m->setChecked(marcado);
    }
    atualizar();
}

void DialogoPendentes::mandar()
{
    // The notices are copied out before the question is asked, so what goes out is what was
    // checked at the click.
    QList<Avisos::Pendente> escolhidos;
    for (int i = 0; i < marcas.size(); ++i)
        if (marcas[i]->isChecked())
            escolhidos << lista[i];
    if (escolhidos.isEmpty())
        return;
    const QString pergunta = escolhidos.size() == 1
        ? QStringLiteral("Mandar o aviso marcado agora?")
        : QStringLiteral("Mandar os %1 avisos marcados agora?").arg(escolhidos.size());
    if (!Caixas::confirmar(this, QStringLiteral("Avisos"), pergunta))
        return;
    // Set before atualizar, which reads it to disable the send button.
    enviando = true;
    atualizar();
    for (QCheckBox* m : std::as_const(marcas))
        m->setEnabled(false);
    caixaTodos->setEnabled(false);
    situacao->setText(QStringLiteral("⏳ Mandando..."));
    // Uma recusa (uma rodada começou entre a conta e o clique) volta (0, 0):
    // diz o porquê e deixa mandar de novo, em vez de "0 avisos enviados".
    const QString motivoAgora = Avisos::rodando()
        ? QStringLiteral("Há avisos saindo agora. Espere um pouco e tente de novo.")
        : Avisos::motivoBloqueio(true);
    // The user can close the dialog while notices are still going out, and it is destroyed then.
    // The pointer turns null and the callback returns without touching it.
    QPointer<DialogoPendentes> eu(this);
    Avisos::enviar(escolhidos, [eu, motivoAgora](int enviados, int falhasEnvio) {
        if (!eu)
            return;
        if (enviados == 0 && falhasEnvio == 0) {
            eu->enviando = false;
            for (QCheckBox* m : std::as_const(eu->marcas))
                m->setEnabled(true);
            eu->caixaTodos->setEnabled(true);
            eu->situacao->setText(QStringLiteral("Nada saiu: ")
                + (motivoAgora.isEmpty()
                        ? QStringLiteral("Há avisos saindo agora. Espere um pouco e tente de novo.")
                        : motivoAgora));
            // The button may stay disabled after this call, because the other round can still be
            // running; the timer below takes care of that.
            eu->atualizar();
            // O botão volta quando a rodada que estava saindo acabar.
            auto* espera = new QTimer(eu);
            // Checks every 200 ms and removes itself the first time nothing is running. The dialog
            // is its parent and the context of the connection, so closing the dialog ends the wait
            // as well.
            QObject::connect(espera, &QTimer::timeout, eu, [eu, espera] {
                if (Avisos::rodando())
                    return;
                espera->deleteLater();
                eu->atualizar();
            });
            espera->start(200);
            return;
        }
        // One failure is enough for this text, even if nothing was sent: "0 enviados; 2 com
        // problema".
        if (falhasEnvio > 0)
            eu->situacao->setText(
                contagem(enviados, QStringLiteral("enviado"), QStringLiteral("enviados"))
                + QStringLiteral("; ") + QString::number(falhasEnvio)
                + QStringLiteral(" com problema (veja em \"Avisos enviados\")."));
        else
            eu->situacao->setText(QStringLiteral("✅ ")
                + contagem(enviados, QStringLiteral("aviso enviado."),
                    QStringLiteral("avisos enviados.")));
    });
}

} // namespace

namespace AvisosView {

// exec returns only when the dialog is closed, and its own event loop lets the send callback
// arrive meanwhile. The dialog lives on the stack and ends with this call.
void abrirPendentes(QWidget* pai)
{
    DialogoPendentes d(pai);
    d.exec();
}

} // namespace AvisosView

namespace Avisos {

void conferirFalhasDoDia(QWidget* pai)
{
    const int hora = agora().time().hour();
    // Both limits are inclusive by hour: 8:00 to 20:59 passes, 7:59 and 21:00 don't.
    if (hora < 8 || hora > 20)
        return;
    // These early exits come before the day is recorded, so a later call on the same day can still
    // do the check.
    if (rodando() || !motivoBloqueio(false).isEmpty())
        return;
    const QString hoje = agora().date().toString(QStringLiteral("yyyy-MM-dd"));
    QSettings ajustes;
    if (ajustes.value(QStringLiteral("avisos/checagem_dia")).toString() == hoje)
        return;
    // Recorded before anything is read or asked: a failed read, an empty result or the answer
    // "Agora não" also uses up today's check, and the user is bothered at most once a day.
    ajustes.setValue(QStringLiteral("avisos/checagem_dia"), hoje);
    bool pendentesLidos = false;
    const QList<Pendente> lista = pendentes(agora().date(), &pendentesLidos);
    bool falhasLidas = false;
    const QList<FalhaResumida> falhas
        = pendentesLidos ? resumoFalhas(lista, 30, &falhasLidas) : QList<FalhaResumida>();
    // Sem a lista lida, o silêncio diria que tudo saiu: diz o que não foi lido.
    if (!pendentesLidos || !falhasLidas) {
        qWarning().noquote() << "[Avisos] a conferência do dia parou: os avisos não foram lidos";
        Caixas::avisar(pai, QMessageBox::Warning,
            QStringLiteral("Avisos aos inquilinos e condôminos"),
            !pendentesLidos
                ? QStringLiteral("Não foi possível ler os avisos de hoje para conferir o que "
                                 "não saiu.")
                : QStringLiteral("Não foi possível ler os avisos que falharam antes."));
        return;
    }
    // One due notice and two failures give "1 aviso não foi enviado, 2 avisos falharam."
    QStringList partes;
    if (!lista.isEmpty())
        partes << (lista.size() == 1
                ? QStringLiteral("1 aviso não foi enviado")
                : QStringLiteral("%1 avisos não foram enviados").arg(lista.size()));
    if (!falhas.isEmpty())
        partes << (falhas.size() == 1 ? QStringLiteral("1 aviso falhou")
                                      : QStringLiteral("%1 avisos falharam").arg(falhas.size()));
    // Both lists were read and are empty, so staying silent is correct here.
    if (partes.isEmpty())
        return;
    Caixas::Pedido p;
    p.icone = QMessageBox::Warning;
    p.titulo = QStringLiteral("Avisos aos inquilinos e condôminos");
    // A costura das caixas não tem texto informativo à parte: vai num parágrafo.
    p.texto = partes.join(QStringLiteral(", ")) + QStringLiteral(".\n\n")
        + QStringLiteral("Deseja reenviar agora? (Antes de mandar, você confere a lista.)");
    p.botoes = {QStringLiteral("Ver e reenviar"), QStringLiteral("Agora não")};
    // These are positions in botoes: 0 is "Ver e reenviar", the default, and 1 is "Agora não",
    // used for escape. Only 0 opens the dialog, where nothing goes out until the user confirms.
    p.padrao = 0;
    p.escape = 1;
    if (Caixas::mostrar(pai, p) == 0)
        AvisosView::abrirPendentes(pai);
}

} // namespace Avisos
