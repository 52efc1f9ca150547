/*
 * Dialog that shows the notice log and sends notices again, in two modes chosen by a check box:
 * the latest records, resent one at a time from the selected row, or the recent failures, resent
 * in bulk from ticked rows. carregarLista refills the lists and the table, and atualizar then
 * derives button and check box states from them, so the two run in that order after each change.
 * Sending is asynchronous: enviando holds the buttons off until the callback clears it and
 * reloads. Table row i stands for registros[i], and in failure mode for falhas[i] too.
 */
#include "AvisosHistoricoDialog.h"

#include "AvisosTextos.h"
#include "Caixas.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace AvisosTextos;

namespace {

QString canalTexto(bool email)
{
    return email ? QStringLiteral("e-mail") : QStringLiteral("WhatsApp");
}

} // namespace

// The first load comes last, once every widget it touches exists. The action buttons use
// ActionRole, so clicking them does not close the dialog; only Fechar rejects it.
AvisosHistoricoDialog::AvisosHistoricoDialog(QWidget* pai)
    : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Avisos enviados"));
    resize(980, 520);
    auto* layout = new QVBoxLayout(this);
    descricao = new QLabel(this);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setWordWrap(true);
    layout->addWidget(descricao);
    caixaFalhas = new QCheckBox(QStringLiteral("Só os que falharam"), this);
    caixaFalhas->setObjectName(QStringLiteral("soFalhas"));
    caixaFalhas->setToolTip(QStringLiteral(
        "Mostra, dos últimos 30 dias, a última tentativa de cada cobrança, pessoa e canal que\n"
        "falhou e que nenhum envio depois resolveu. Com ela marcada, dá para escolher quais\n"
        "mandar de novo (com os dados de hoje)."));
    layout->addWidget(caixaFalhas);
    tabela = new QTableWidget(0, 7, this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setHorizontalHeaderLabels({QStringLiteral("Quando"), QStringLiteral("Tipo"),
        QStringLiteral("Para"), QStringLiteral("Por"), QStringLiteral("Mês"),
        QStringLiteral("Valor"), QStringLiteral("Situação")});
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabela, 1);
    situacao = new QLabel(this);
    situacao->setObjectName(QStringLiteral("situacao"));
    situacao->setWordWrap(true);
    layout->addWidget(situacao);

    auto* linha = new QHBoxLayout;
    caixaTodos = new QCheckBox(QStringLiteral("Selecionar todos"), this);
    caixaTodos->setObjectName(QStringLiteral("selecionarTodos"));
    caixaTodos->setToolTip(
        QStringLiteral("Marca (ou desmarca) todos os avisos da lista que dá para mandar de novo."));
    linha->addWidget(caixaTodos);
    auto* botoes = new QDialogButtonBox(this);
    botaoSelecionados
        = botoes->addButton(QStringLiteral("Mandar os selecionados"), QDialogButtonBox::ActionRole);
    botaoSelecionados->setObjectName(QStringLiteral("mandarSelecionados"));
    botaoSelecionados->setToolTip(QStringLiteral(
        "Manda de novo os avisos marcados, cada um pelo seu canal, com os dados de hoje (o "
        "e-mail/celular da ficha da pessoa e o valor ainda em aberto)"));
    botaoDeNovo = botoes->addButton(QStringLiteral("Mandar de novo"), QDialogButtonBox::ActionRole);
    botaoDeNovo->setObjectName(QStringLiteral("mandarDeNovo"));
    botaoDeNovo->setToolTip(QStringLiteral(
        "Manda outra vez o aviso da linha escolhida, pelo mesmo canal, com os dados de hoje (o "
        "e-mail/celular da ficha da pessoa e o valor ainda em aberto)"));
    QPushButton* fechar = botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    linha->addWidget(botoes);
    layout->addLayout(linha);

    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    // The old result message is cleared because it speaks of a send made in the other view.
    connect(caixaFalhas, &QCheckBox::toggled, this, [this] {
        situacao->clear();
        carregarLista();
        atualizar();
    });
    connect(caixaTodos, &QCheckBox::toggled, this, [this](bool marcado) {
        {
            // Each setCheckState would emit itemChanged and run atualizar halfway through,
            // recounting with some rows still unticked. Blocking the table leaves one recount,
            // done after the loop.
            const QSignalBlocker b(tabela);
            for (int i = 0; i < tabela->rowCount(); ++i) {
                QTableWidgetItem* it = tabela->item(i, 2);
                // Rows that can't be resent lack this flag, so they never gain a check box here.
                if (it && (it->flags() & Qt::ItemIsUserCheckable))
                    it->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
            }
        }
        atualizar();
    });
    connect(tabela, &QTableWidget::itemSelectionChanged, this, [this] { atualizar(); });
    // Only column 2 carries check boxes, so edits to other cells can't change the counts.
    connect(tabela, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (it->column() == 2)
            atualizar();
    });
    connect(botaoDeNovo, &QPushButton::clicked, this, [this] { mandarDeNovo(); });
    connect(botaoSelecionados, &QPushButton::clicked, this, [this] { mandarSelecionados(); });
    carregarLista();
    atualizar();
}

bool AvisosHistoricoDialog::soFalhas() const
{
    return caixaFalhas->isChecked();
}

// Refills falhas, registros and the table together, and leaves the button states to the caller,
// who must run atualizar afterwards. On a failed read registros stays empty, which keeps the
// single resend button off while the table shows the error text.
void AvisosHistoricoDialog::carregarLista()
{
    bool falhasLidas = false;
    // Read in both modes, because the check box label shows the number of failures even while the
    // full history is on screen. The 30 days must match the texts shown to the user.
    falhas = Avisos::falhasPendentes(30, &falhasLidas);
    caixaFalhas->setText(falhasLidas ? QStringLiteral("Só os que falharam (%1)").arg(falhas.size())
                                     : QStringLiteral("Só os que falharam (não lidos)"));
    registros.clear();
    // Filling the cells would otherwise emit itemChanged for column 2 and run atualizar against a
    // half-built table.
    const QSignalBlocker b(tabela);
    // clearContents further down empties cells but does not undo merged ones, so spans from an
    // earlier message would spoil the new rows.
    tabela->clearSpans();
    if (soFalhas() && !falhasLidas) {
        descricao->setText(QStringLiteral("Não foi possível ler os avisos que falharam."));
        Telas::naoLida(tabela, descricao->text());
        return;
    }
    // registros is copied from falhas in the same order, which is what lets the loop below use one
    // index for both.
    if (soFalhas()) {
        for (const Avisos::Falha& f : std::as_const(falhas))
            registros << f.registro;
        descricao->setText(falhas.isEmpty()
                ? QStringLiteral("Nenhum aviso falhou nos últimos 30 dias.")
                : QStringLiteral(
                    "Os avisos que falharam nos últimos 30 dias. Marque os que devem ir "
                    "de novo e clique em <b>Mandar os selecionados</b>."));
    } else {
        bool lidos = false;
        registros = Avisos::historico(500, &lidos);
        if (!lidos) {
            descricao->setText(QStringLiteral("Não foi possível ler os avisos mandados."));
            Telas::naoLida(tabela, descricao->text());
            return;
        }
        descricao->setText(registros.isEmpty()
                ? QStringLiteral("Nenhum aviso foi mandado ainda.")
                : QStringLiteral("Os últimos avisos (os mais novos primeiro). A pessoa diz que não "
                                 "recebeu? Escolha a linha e clique em <b>Mandar de novo</b>."));
    }
    tabela->clearContents();
    tabela->setRowCount(int(registros.size()));
    for (int i = 0; i < registros.size(); ++i) {
        const Avisos::Registro& r = registros[i];
        const QDateTime quando
            = QDateTime::fromString(r.dataHora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A date that does not parse gives a blank cell rather than the raw text.
        tabela->setItem(i, 0,
            new QTableWidgetItem(quando.isValid()
                    ? quando.toString(QStringLiteral("dd/MM/yyyy HH'h'mm"))
                    : QString()));
        tabela->setItem(i, 1, new QTableWidgetItem(tipo(r.tipo)));
        auto* para = new QTableWidgetItem(r.nome);
        // New table items carry the checkable flag by default. It is taken off first and given
        // back only to sendable failures, since the select-all loop goes by this flag.
        para->setFlags(para->flags() & ~Qt::ItemIsUserCheckable); // só as que dá para mandar
        para->setToolTip(r.destino);
        if (soFalhas()) {
            const Avisos::Falha& f = falhas[i];
            if (f.podeMandar) {
                para->setFlags(para->flags() | Qt::ItemIsUserCheckable);
                // Setting a state is what makes the box appear; the flag alone shows nothing. It
                // also means each reload starts with no row ticked.
                para->setCheckState(Qt::Unchecked);
                para->setToolTip(r.destino + QStringLiteral("\nPode mandar de novo."));
            } else {
                // The reason a row has no box is only visible here, in the tooltip.
                para->setToolTip(
                    r.destino + QStringLiteral("\nNão dá para mandar de novo: ") + f.motivo);
            }
        }
        tabela->setItem(i, 2, para);
        tabela->setItem(i, 3, new QTableWidgetItem(canalTexto(r.canal == QLatin1String("email"))));
        tabela->setItem(i, 4, new QTableWidgetItem(Lancamentos::competenciaCurta(r.competencia)));
        auto* valor = new QTableWidgetItem(Texto::dinheiro(r.valorCentavos));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabela->setItem(i, 5, valor);
        auto* sit = new QTableWidgetItem(
            r.sucesso ? QStringLiteral("✅ Saiu ") + r.detalhe : QStringLiteral("❌ ") + r.detalhe);
        sit->setForeground(QColor(
            r.sucesso ? Temas::tomNome(Temas::Tom::Verde) : Temas::tomNome(Temas::Tom::Vermelho)));
        sit->setToolTip(r.detalhe);
        tabela->setItem(i, 6, sit);
    }
    Colunas::restaurar(tabela);
}

// Recomputes everything from current state and can be called at any time. m counts the failures
// that can be resent and k the ticked rows, so with 5 failures of which 3 are sendable, select-all
// shows ticked only at k = 3. In history mode k stays 0, which keeps the bulk button disabled as
// well as hidden.
void AvisosHistoricoDialog::atualizar()
{
    int m = 0, k = 0;
    for (const Avisos::Falha& f : std::as_const(falhas))
        if (f.podeMandar)
            ++m;
    if (soFalhas())
        for (int i = 0; i < tabela->rowCount(); ++i)
            if (tabela->item(i, 2) && tabela->item(i, 2)->checkState() == Qt::Checked)
                ++k;
    const bool falhasModo = soFalhas();
    botaoDeNovo->setVisible(!falhasModo);
    const int atual = tabela->currentRow();
    // The current row can outlive the selection, so both are tested; otherwise the button could
    // act on a row that isn't highlighted.
    botaoDeNovo->setEnabled(!enviando && atual >= 0 && atual < registros.size()
        && !tabela->selectedItems().isEmpty() && !Avisos::rodando());
    botaoSelecionados->setVisible(falhasModo);
    botaoSelecionados->setText(k > 0 ? QStringLiteral("Mandar os selecionados (%1)").arg(k)
                                     : QStringLiteral("Mandar os selecionados"));
    botaoSelecionados->setEnabled(!enviando && k >= 1 && !Avisos::rodando());
    caixaTodos->setVisible(falhasModo);
    caixaTodos->setEnabled(m > 0 && !enviando);
    // Without the blocker, setChecked would fire the select-all handler. Unticking one row of
    // three would set this box to off, and the handler would then untick the other two.
    const QSignalBlocker b(caixaTodos);
    caixaTodos->setChecked(m > 0 && k == m);
}

// Shared gate for both send paths. It tells the user why sending is refused, so callers just
// return on false. A blocking reason is checked before a send already in progress, and only the
// first of the two is shown.
bool AvisosHistoricoDialog::podeMandarAgora(const QString& titulo)
{
    const QString motivo = Avisos::motivoBloqueio(true);
    if (!motivo.isEmpty()) {
        Caixas::informar(this, titulo, QStringLiteral("Não dá para mandar agora: ") + motivo);
        return false;
    }
    if (Avisos::rodando()) {
        Caixas::informar(this, titulo,
            QStringLiteral("Há avisos saindo agora. Espere um pouco e tente de novo."));
        return false;
    }
    return true;
}

// Resends the selected history row. The notice is rebuilt by pendenteDe, so the amount, due date
// and contact in the question come from the rebuilt notice, while the old record serves to point
// out what changed.
void AvisosHistoricoDialog::mandarDeNovo()
{
    const int atual = tabela->currentRow();
    if (atual < 0 || atual >= registros.size())
        return;
    const QString titulo = QStringLiteral("Mandar de novo");
    if (!podeMandarAgora(titulo))
        return;
    // A copy, so the comparisons below don't depend on registros staying unchanged.
    const Avisos::Registro r = registros[atual];
    Avisos::Pendente p;
    QString erro;
    if (!Avisos::pendenteDe(r, p, erro)) {
        Caixas::informar(this, titulo, erro);
        return;
    }
    // The rebuilt notice tells its channel by this flag: set means e-mail, otherwise the phone
    // number is used.
    const bool email = p.avisarEmail;
    const QString destino = email ? p.email : p.celular;
    // The box is shown as rich text, so the month, name and destination are escaped; a name
    // holding < or & would otherwise be read as markup.
    QString texto = QStringLiteral(
        "Mandar de novo %1 de <b>%2</b> para <b>%3</b>, por %4 (<b>%5</b>)?<br><br>"
        "Valor em aberto hoje: <b>%6</b> (vencimento %7).")
                        .arg(p.tipo == QLatin1String("lembrete") ? QStringLiteral("o lembrete")
                                                                 : QStringLiteral("a cobrança"),
                            Lancamentos::competenciaCurta(p.competencia).toHtmlEscaped(),
                            p.nome.toHtmlEscaped(), canalTexto(email), destino.toHtmlEscaped(),
                            Texto::dinheiro(p.valorCentavos),
                            p.vencimento.toString(QStringLiteral("dd/MM/yyyy")));
    // The kind can differ from the logged one, for instance a reminder whose due date has since
    // passed. The user is told before confirming, as the message that goes out is not the one in
    // the row.
    if (p.tipo != r.tipo)
        texto
            += QStringLiteral("<br><br>Como o vencimento já passou, sai como <b>cobrança</b> (com "
                              "o PIX), não como lembrete.");
    // An empty logged destination is skipped, since there is no earlier contact to compare with.
    if (!r.destino.isEmpty() && r.destino != destino)
        texto += QStringLiteral("<br><br>Atenção: o %1 mudou na ficha da pessoa (antes: %2).")
                     .arg(email ? QStringLiteral("e-mail") : QStringLiteral("celular"),
                         r.destino.toHtmlEscaped());
    if (!Caixas::confirmar(this, titulo, texto, false, Caixas::Formato::Rico))
        return;
    // Must be set before atualizar, which reads it to disable both send buttons until the callback
    // runs.
    enviando = true;
    atualizar();
    situacao->setText(QStringLiteral("⏳ Mandando..."));
    // The dialog may be destroyed before the send ends. QPointer turns null then, so the callback
    // returns instead of touching a deleted object.
    QPointer<AvisosHistoricoDialog> eu(this);
    Avisos::enviar({p}, [eu](int enviados, int) {
        if (!eu)
            return;
        // Cleared before the atualizar call below; in the other order the buttons would stay
        // disabled after the send.
        eu->enviando = false;
        eu->situacao->setText(enviados > 0
                ? QStringLiteral("✅ Aviso mandado de novo (está na primeira linha).")
                : QStringLiteral("❌ Não saiu: veja o motivo na primeira linha."));
        // The history is read newest first, which is why the message points to the first row for
        // the result.
        eu->carregarLista();
        eu->atualizar();
    });
}

// Sends every ticked failure in one call, using the notices falhasPendentes already built when the
// list was loaded. Amounts and contacts are therefore those of the last reload, not read again at
// the click.
void AvisosHistoricoDialog::mandarSelecionados()
{
    QList<Avisos::Pendente> escolhidos;
    QStringList linhas;
    // Row i is matched to falhas[i], so the loop stops at the shorter of the two. podeMandar is
    // tested again because only then was pendente filled in for sending.
    for (int i = 0; i < tabela->rowCount() && i < falhas.size(); ++i) {
        const QTableWidgetItem* it = tabela->item(i, 2);
        if (!it || it->checkState() != Qt::Checked || !falhas[i].podeMandar)
            continue;
        const Avisos::Pendente& p = falhas[i].pendente;
        escolhidos << p;
        linhas << QStringLiteral("• %1 de %2 para %3, por %4: %5")
                      .arg(tipo(p.tipo), Lancamentos::competenciaCurta(p.competencia), p.nome,
                          canalTexto(p.avisarEmail), Texto::dinheiro(p.valorCentavos));
    }
    // Checked before the gate, so a call with nothing ticked ends silently instead of showing a
    // reason.
    if (escolhidos.isEmpty())
        return;
    const QString titulo = QStringLiteral("Mandar os selecionados");
    if (!podeMandarAgora(titulo))
        return;
    Caixas::Pedido pedido;
    pedido.icone = QMessageBox::Question;
    pedido.titulo = titulo;
    // A costura das caixas não tem texto informativo à parte: vai num parágrafo.
    pedido.texto
        = (escolhidos.size() == 1
                  ? QStringLiteral("Mandar de novo o aviso marcado?")
                  : QStringLiteral("Mandar de novo os %1 avisos marcados?").arg(escolhidos.size()))
        + QStringLiteral("\n\n") + linhas.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nVão com o valor em aberto de hoje e o contato da ficha da pessoa. O "
                         "lembrete que já venceu sai como cobrança.");
    pedido.botoes = {QStringLiteral("Mandar"), QStringLiteral("Cancelar")};
    // Both values are positions in botoes: 0 is Mandar, the default, and 1 is Cancelar, taken on
    // Escape. Any answer other than 0 stops the send.
    pedido.padrao = 0;
    pedido.escape = 1;
    if (Caixas::mostrar(this, pedido) != 0)
        return;
    enviando = true;
    atualizar();
    situacao->setText(QStringLiteral("⏳ Mandando..."));
    // Same guard as in mandarDeNovo: the callback can arrive after the dialog is gone.
    QPointer<AvisosHistoricoDialog> eu(this);
    Avisos::enviar(escolhidos, [eu](int enviados, int falhasEnvio) {
        if (!eu)
            return;
        eu->enviando = false;
        // With 3 sent and 1 failed, both counts appear, joined by a semicolon; with no failure
        // only the sent count is shown.
        if (falhasEnvio > 0)
            eu->situacao->setText(
                contagem(enviados, QStringLiteral("enviado"), QStringLiteral("enviados"))
                + QStringLiteral("; ")
                + contagem(falhasEnvio, QStringLiteral("não saiu de novo (continua na lista)."),
                    QStringLiteral("não saíram de novo (continuam na lista).")));
        else
            eu->situacao->setText(QStringLiteral("✅ ")
                + contagem(enviados, QStringLiteral("aviso enviado."),
                    QStringLiteral("avisos enviados.")));
        // Reloading clears the ticks and rereads the failures. A failure followed by a later
        // logged success drops out, while one that failed again is represented by its newest
        // attempt.
        eu->carregarLista();
        eu->atualizar();
    });
}
