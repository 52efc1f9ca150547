// A moldura da ficha do contrato: título, lista ao lado, cabeçalho, abas,
// botões e os estados da ficha (vazia, nova, travada, em edição, embutida).
#include "ContratosView.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "ContratosCobrancasAba.h"
#include "ContratosContratoAba.h"
#include "ContratosExtensoes.h"
#include "ContratosGarantiaAba.h"
#include "ContratosTela.h"
#include "DbLocal.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "Relogio.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton* botao(QWidget* pai, const QString& texto, const QString& dica)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    return b;
}

} // namespace

ContratosView::ContratosView(QWidget* parent)
    : TelaBase(parent)
{
    // montar comes first because limparFicha writes to labels, tabs and buttons that are null
    // until it has run.
    montar();
    // A lista ao lado é lida na primeira vez que a tela aparece: a ficha
    // embutida e a escondida (encerrar, excluir) não a mostram.
    limparFicha();
}

void ContratosView::showEvent(QShowEvent* evento)
{
    TelaBase::showEvent(evento);
    // The flag starts true and is cleared once the list has really been read, so later shows do
    // not read it again. On an embedded sheet carregarLista sets it back to true and returns at
    // once.
    if (m_listaPendente)
        carregarLista(m_idContrato);
}

void ContratosView::montar()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 14, 18, 14);
    // Both labels are kept because modoEmbutido hides them.
    m_titulo = ContratosTela::titulo(this, m_layout, QString(), &m_descricao);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    m_layout->addWidget(divisor, 1);
    // This also creates m_lista and m_novo, which novoContrato and atualizarBotoes use without a
    // null check.
    m_painelLista = montarLista();
    divisor->addWidget(m_painelLista);

    auto* ficha = new QWidget(divisor);
    auto* v = new QVBoxLayout(ficha);
    v->setContentsMargins(8, 8, 0, 0);
    m_cabecalho = new QLabel(ficha);
    m_cabecalho->setObjectName(QStringLiteral("cabecalhoContrato"));
    m_cabecalho->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    v->addWidget(m_cabecalho);
    m_status = new QLabel(ficha);
    m_status->setObjectName(QStringLiteral("statusContrato"));
    m_status->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_status->setWordWrap(true);
    v->addWidget(m_status);

    m_rolagem = new QScrollArea(ficha);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setWidgetResizable(true);
    // The tabs sit in a widget of their own so that limparFicha can hide them and leave the header
    // and status text visible. The button bar stays outside the scroll area and does not scroll
    // away.
    m_conteudo = new QWidget(m_rolagem);
    auto* c = new QVBoxLayout(m_conteudo);
    c->setContentsMargins(0, 0, 0, 0);
    m_abas = new QTabWidget(m_conteudo);
    m_abaContrato = new ContratosContratoAba(m_abas);
    m_abaGarantia = new ContratosGarantiaAba(m_abas);
    m_abaCobrancas = new ContratosCobrancasAba(m_abas);
    m_abas->addTab(m_abaContrato, QStringLiteral("Contrato"));
    m_abas->addTab(m_abaGarantia, QStringLiteral("Garantia e taxas"));
    m_abas->addTab(m_abaCobrancas, QStringLiteral("Cobranças e observações"));
    c->addWidget(m_abas);
    m_rolagem->setWidget(m_conteudo);
    v->addWidget(m_rolagem, 1);

    m_barra = new QHBoxLayout;
    m_alterar = botao(
        ficha, QStringLiteral("Alterar"), QStringLiteral("Libera a ficha para mudar os dados"));
    m_cancelar = botao(ficha, QStringLiteral("Cancelar"),
        QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"));
    m_salvar = botao(ficha, QStringLiteral("Salvar"),
        QStringLiteral("Grava as mudanças (só acende quando algo ficou diferente)"));
    // The tooltip stays empty here because atualizarBotoes sets both text and tooltip according to
    // whether the contract is active.
    m_encerrar = botao(ficha, QStringLiteral("Encerrar contrato"), QString());
    m_excluir = botao(ficha, QStringLiteral("Excluir"),
        QStringLiteral("Apaga o contrato. Só é possível sem lançamentos (aluguéis gerados)."));
    m_barra->addWidget(m_alterar);
    m_barra->addWidget(m_cancelar);
    m_barra->addWidget(m_salvar);
    m_barra->addStretch(1);
    // As ações dos subsistemas de cima que valem na ficha (o documento).
    for (const ContratosExtensoes::Acao& acao : ContratosExtensoes::acoes()) {
        if (!acao.naFicha)
            continue;
        QPushButton* b = botao(ficha, acao.texto, acao.dica);
        // Copied so that the lambda owns its function and does not depend on the loop's reference.
        // The contract id, in contrast, is read at the click, so the button acts on whichever
        // contract is open then.
        const auto executar = acao.executar;
        connect(b, &QPushButton::clicked, this, [this, executar] {
            if (m_idContrato > 0 && executar)
                executar(this, m_idContrato);
        });
        m_acoes << b;
        m_barra->addWidget(b);
    }
    m_barra->addWidget(m_encerrar);
    m_barra->addWidget(m_excluir);
    v->addLayout(m_barra);
    divisor->addWidget(ficha);
    divisor->setStretchFactor(0, 4);
    divisor->setStretchFactor(1, 5);

    connect(m_alterar, &QPushButton::clicked, this, &ContratosView::alterar);
    connect(m_cancelar, &QPushButton::clicked, this, &ContratosView::descartar);
    connect(m_salvar, &QPushButton::clicked, this, &ContratosView::salvar);
    connect(m_encerrar, &QPushButton::clicked, this, &ContratosView::encerrarOuReabrir);
    connect(m_excluir, &QPushButton::clicked, this, &ContratosView::excluir);
    connect(m_abaContrato, &ContratosContratoAba::mudou, this, &ContratosView::mudouCampo);
    connect(m_abaGarantia, &ContratosGarantiaAba::mudou, this, &ContratosView::mudouCampo);
    connect(m_abaCobrancas, &ContratosCobrancasAba::mudou, this, &ContratosView::mudouCampo);
    connect(
        m_abaCobrancas, &ContratosCobrancasAba::pedirEncargo, this, &ContratosView::editarEncargo);
    // The guarantee tab follows the rent only while a new contract is being filled in. On a stored
    // contract, a changed rent leaves the guarantee tab as it is.
    connect(m_abaContrato, &ContratosContratoAba::aluguelMudou, this, [this](qint64 centavos) {
        if (m_editando && m_idContrato == 0)
            m_abaGarantia->acompanharAluguel(centavos);
    });
    // Adding a guarantor fills in the guarantee type only if none was chosen. A type already
    // picked, such as "caucao", is kept, and salvar asks about the mismatch.
    connect(m_abaContrato, &ContratosContratoAba::fiadorAdicionado, this, [this] {
        if (m_abaGarantia->tipoGarantia().isEmpty())
            m_abaGarantia->definirTipoGarantia(QStringLiteral("fiador"));
    });
}

QBoxLayout* ContratosView::barraDeBotoes()
{
    return m_barra;
}

void ContratosView::mudouCampo()
{
    // While code is filling the tabs, their change signals are ignored; otherwise temMudancas
    // would compare a half-filled sheet with an old snapshot.
    if (!m_preenchendo)
        atualizarBotoes();
}

// Sets the id and the two flags together and passes them on to the contract tab. It neither locks
// fields nor refreshes buttons, so callers finish with travarFicha or atualizarBotoes.
void ContratosView::definirEstado(qint64 id, bool exibindo, bool editando)
{
    m_idContrato = id;
    m_exibindo = exibindo;
    m_editando = editando;
    m_abaContrato->definirEstado(id, editando);
}

void ContratosView::limparFicha()
{
    // With id 0 and editing off, temMudancas is false, so an empty sheet has nothing to lose.
    definirEstado(0, false, false);
    m_conteudo->hide();
    m_cabecalho->setText(
        QStringLiteral("Escolha um contrato na lista, ou clique em \"Novo contrato\"."));
    m_status->setText(
        QStringLiteral("Antes, cadastre o imóvel (em Imóveis) e as pessoas (em Pessoas)."));
    atualizarBotoes();
}

void ContratosView::novoContrato()
{
    // If the user chooses to stay, this returns before anything has been touched.
    if (m_editando && !podeSair())
        return;
    {
        // Blocked so that clearing the selection does not run aoEscolherNaLista in the middle of
        // the change.
        const QSignalBlocker b(m_lista);
        m_lista->clearSelection();
        m_lista->setCurrentItem(nullptr);
    }
    m_preenchendo = true;
    definirEstado(0, true, true);
    m_abaContrato->novo(Relogio::hoje());
    m_abaGarantia->novo();
    m_abaCobrancas->novo();
    // The contract shown before may have been an ended one; without this the new sheet would
    // inherit its inactive state.
    m_ativo = true;
    m_preenchendo = false;
    m_conteudo->show();
    m_cabecalho->setText(QStringLiteral("Novo contrato"));
    m_status->setText(QStringLiteral(
        "Escolha o imóvel e o(s) locatário(s), confira os valores e clique em Salvar."));
    // Taken after the tabs have put in their defaults, so these do not count as changes. It must
    // also precede travarFicha, which refreshes the buttons and compares against this snapshot.
    m_valoresIniciais = valoresDaFicha();
    travarFicha(false);
}

// Replaces whatever is on the sheet without asking about unsaved edits, so callers that may be
// editing check podeSair first. The tabs are touched only after the read has succeeded.
bool ContratosView::carregarContrato(qint64 id)
{
    Contratos::Contrato c;
    QString erro;
    bool achou = false;
    if (!Contratos::carregar(id, &c, &erro, &achou)) {
        // A contract that does not exist, with no error text, returns false silently; an alert
        // appears only when the read itself went wrong.
        if (achou || !erro.isEmpty()) {
            qWarning() << "[Contratos] não foi possível ler o contrato" << id << erro;
            Caixas::alertar(this, QStringLiteral("Contratos"),
                QStringLiteral("Não foi possível ler o contrato:\n") + erro);
        }
        return false;
    }
    m_preenchendo = true;
    definirEstado(id, true, false);
    m_abaContrato->preencher(c);
    m_abaGarantia->preencher(c);
    m_abaCobrancas->preencher(c);
    m_ativo = c.ativo;
    m_preenchendo = false;
    m_conteudo->show();
    const qint64 idImovel = m_abaContrato->idImovel();
    m_cabecalho->setText(QStringLiteral("Contrato nº %1 — %2")
                             .arg(DbLocal::textoId(id), Imoveis::descricaoNaTela(idImovel)));
    // The ended case is dealt with first, so situacao can be called with true. With an end of
    // 31/05, the sheet says "Ativo" on 31/05 and shows the expired-term text from 01/06.
    if (!c.ativo)
        m_status->setText(QStringLiteral("Encerrado em ") + Fmt::dataBr(c.encerradoEm));
    else if (Contratos::situacao(true, c.valores.value(QStringLiteral("fim")), Relogio::hoje())
        == QLatin1String("prazo vencido"))
        m_status->setText(QStringLiteral(
            "Ativo, com o prazo vencido (segue por prazo indeterminado até ser encerrado)"));
    else
        m_status->setText(QStringLiteral("Ativo"));
    travarFicha(true);
    return true;
}

void ContratosView::travarFicha(bool travada)
{
    m_abaContrato->travar(travada);
    m_abaGarantia->travar(travada);
    m_abaCobrancas->travar(travada);
    atualizarBotoes();
}

// Derives the buttons from the state flags and the snapshot, so it can be called at any time. A
// stored contract being viewed shows Alterar and a greyed Salvar; one being edited shows Cancelar,
// and Salvar lights up once something differs.
void ContratosView::atualizarBotoes()
{
    const bool gravado = m_idContrato > 0;
    m_alterar->setVisible(m_exibindo && !m_editando);
    m_alterar->setEnabled(gravado && m_ativo);
    m_alterar->setToolTip(m_ativo ? QStringLiteral("Libera a ficha para mudar os dados")
                                  : QStringLiteral("Contrato encerrado: reabra para mudar"));
    m_cancelar->setVisible(m_editando);
    m_salvar->setVisible(m_exibindo);
    // A new contract can be saved even when untouched, so that salvar can tell the user what is
    // missing.
    m_salvar->setEnabled(m_editando && (!gravado || temMudancas()));
    m_encerrar->setVisible(m_exibindo && !m_embutido);
    m_encerrar->setEnabled(gravado && !m_editando);
    m_encerrar->setText(m_ativo ? QStringLiteral("Encerrar contrato") : QStringLiteral("Reabrir"));
    m_encerrar->setToolTip(m_ativo ? QStringLiteral("O inquilino saiu: marca o fim do contrato (o "
                                                    "imóvel volta a ficar disponível)")
                                   : QStringLiteral("Volta o contrato para ativo"));
    m_excluir->setVisible(m_exibindo && !m_embutido);
    m_excluir->setEnabled(gravado && !m_editando);
    // These actions work on the stored contract, so they are off while the sheet may hold unsaved
    // values. as_const keeps the loop from detaching the shared list.
    for (QPushButton* b : std::as_const(m_acoes))
        b->setEnabled(gravado && !m_editando);
    m_abaCobrancas->atualizarBotoes(m_editando);
    m_novo->setEnabled(!m_editando);
}

bool ContratosView::temMudancas() const
{
    // Compares values instead of remembering that a key was pressed: changing the rent from 1500
    // to 1600 and back to 1500 turns Salvar off again.
    return m_editando && valoresDaFicha() != m_valoresIniciais;
}

void ContratosView::modoEmbutido()
{
    // Set before the sheet is shown, this keeps carregarLista from reading a list nobody sees. The
    // list widgets are hidden, not destroyed, so code that uses them still works.
    m_embutido = true;
    m_painelLista->hide();
    m_titulo->hide();
    m_descricao->hide();
    m_layout->setContentsMargins(6, 6, 6, 6);
    atualizarBotoes();
}

QString ContratosView::tituloDaFicha() const
{
    return m_cabecalho->text();
}

// The snapshot, the change test and the save all collect values through here, so they look at the
// same set of fields.
Contratos::Valores ContratosView::valoresDaFicha() const
{
    Contratos::Valores v;
    m_abaContrato->juntarValores(&v);
    m_abaGarantia->juntarValores(&v);
    m_abaCobrancas->juntarValores(&v);
    return v;
}

void ContratosView::alterar()
{
    if (m_idContrato == 0)
        return;
    definirEstado(m_idContrato, true, true);
    // Taken while the fields still hold what was loaded, before travarFicha unlocks them and
    // compares.
    m_valoresIniciais = valoresDaFicha();
    travarFicha(false);
}

void ContratosView::descartar()
{
    // Turned off before the reload, so temMudancas is already false while the contract is read
    // again.
    m_editando = false;
    // A new contract has nothing to go back to, so the sheet is emptied. The same happens if the
    // reload fails, so discarded values do not stay on screen.
    if (m_idContrato == 0 || !carregarContrato(m_idContrato))
        limparFicha();
}

void ContratosView::abrir(qint64 idContrato, bool liberado)
{
    // An ended contract opens locked even when liberado is true, in line with the disabled Alterar
    // button.
    if (carregarContrato(idContrato) && liberado && m_ativo)
        alterar();
}

void ContratosView::editarEncargo(int indice)
{
    if (!m_editando)
        return;
    // The start date lives in another tab, so the frame fetches it; the tabs do not need to know
    // one another.
    m_abaCobrancas->editarEncargo(indice, m_abaContrato->inicio());
}
