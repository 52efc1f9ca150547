// A moldura da tela de pessoas: título, lista ao lado, abas da ficha, botões e
// os modos da ficha (vazia, travada, em edição).
#include "PessoasView.h"

#include "PessoasAbaDados.h"
#include "PessoasAbaPagar.h"
#include "PessoasAbaPapeis.h"
#include "PessoasCamposTela.h"
#include "PessoasExtensoes.h"
#include "PessoasPainelLista.h"
#include "RotuloCortado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using PessoasCampos::botao;

namespace {

const QString kExplicacao = QStringLiteral(
    "Um cadastro só para todo mundo: <b>proprietários, inquilinos, fiadores, condôminos e "
    "síndicos</b>. A mesma pessoa pode ter um imóvel e alugar outro. Os dados de "
    "contato servem para os avisos de cobrança (WhatsApp e e-mail) e para os contratos.");

} // namespace

// The widgets must exist before the other calls use them. The view is not visible yet, so
// recarregarLista(0) reads nothing and leaves the list pending for showEvent().
PessoasView::PessoasView(QWidget* parent)
    : TelaBase(parent)
{
    montarTela();
    recarregarLista(0);
    travar(true);
    atualizarBotoes();
}

void PessoasView::montarTela()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 14, 18, 14);

    m_titulo = new QLabel(QStringLiteral("Pessoas"), this);
    m_titulo->setObjectName(QStringLiteral("tituloTela"));
    m_titulo->setTextFormat(Qt::PlainText);
    m_titulo->setAlignment(Qt::AlignCenter);
    m_titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: "
                                           "palette(window-text); margin-bottom: 14px;"));
    m_titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_titulo);

    m_subtitulo = new QLabel(kExplicacao, this);
    m_subtitulo->setTextFormat(Qt::RichText);
    m_subtitulo->setWordWrap(true);
    m_layout->addWidget(m_subtitulo);

    m_divisor = new QSplitter(Qt::Horizontal, this);
    m_layout->addWidget(m_divisor, 1);
    m_lista = new PessoasPainelLista(this);
    m_divisor->addWidget(m_lista);

    m_rolagem = new QScrollArea(m_divisor);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setWidgetResizable(true);
    auto* conteudo = new QWidget(m_rolagem);
    auto* ficha = new QVBoxLayout(conteudo);
    ficha->setContentsMargins(8, 8, 0, 0);
    m_cabecalho = new RotuloCortado(conteudo);
    m_cabecalho->setObjectName(QStringLiteral("cabecalhoPessoa"));
    m_cabecalho->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    ficha->addWidget(m_cabecalho);
    m_rotuloVinculos = new QLabel(conteudo);
    m_rotuloVinculos->setObjectName(QStringLiteral("vinculosPessoa"));
    m_rotuloVinculos->setWordWrap(true);
    m_rotuloVinculos->setStyleSheet(QStringLiteral("color: palette(mid);"));
    ficha->addWidget(m_rotuloVinculos);

    montarAbas(conteudo);
    ficha->addWidget(m_abas);

    montarBotoes();
    ficha->addLayout(m_barra);
    ficha->addStretch();
    m_rolagem->setWidget(conteudo);
    m_divisor->addWidget(m_rolagem);
    m_divisor->setStretchFactor(0, 3);
    m_divisor->setStretchFactor(1, 4);

    // These two come last: conectar() needs the list, tabs and buttons already created, and
    // limparFicha() writes to the header, the links label and the tabs.
    conectar();
    limparFicha();
}

void PessoasView::montarAbas(QWidget* pai)
{
    m_abas = new QTabWidget(pai);
    // The tabs are created without a parent; addTab() hands them to the tab widget, which then
    // owns them.
    m_dados = new PessoasAbaDados;
    m_papeis = new PessoasAbaPapeis;
    m_pagar = new PessoasAbaPagar;
    m_abas->addTab(m_dados, QStringLiteral("Dados"));
    m_abas->addTab(m_papeis, QStringLiteral("Papéis"));
    m_abas->addTab(m_pagar, QStringLiteral("Dados para pagar"));
    for (const PessoasExtensoes::AbaDaFicha& extra : PessoasExtensoes::abas()) {
        // An extension may have no creator, or its creator may return null; both are skipped.
        // m_extras therefore holds valid pointers, and the loops over it need no check.
        PessoasExtensoes::Aba* aba = extra.criar ? extra.criar(m_abas) : nullptr;
        if (!aba)
            continue;
        m_abas->addTab(aba, extra.titulo);
        m_extras.append(aba);
        connect(
            aba, &PessoasExtensoes::Aba::pedirAtualizacao, this, &PessoasView::atualizarAbasExtras);
    }
}

void PessoasView::montarBotoes()
{
    // The row has no parent until montarTela() adds it to the form's layout. Its order on screen
    // comes from the addWidget() calls below, with the stretch separating editing from the other
    // actions.
    m_barra = new QHBoxLayout;
    m_botaoAlterar = botao(
        QStringLiteral("Alterar"), QStringLiteral("Libera a ficha para mudar os dados"), this);
    m_botaoCancelar = botao(QStringLiteral("Cancelar"),
        QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"), this);
    m_botaoSalvar = botao(QStringLiteral("Salvar"),
        QStringLiteral("Grava as mudanças (só acende quando algo ficou diferente)"), this);
    m_botaoDocumento = botao(QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento para esta pessoa a partir de um modelo (declaração de "
                       "quitação, notificação de débito...)"),
        this);
    m_botaoInativar = botao(QStringLiteral("Inativar"), QString(), this);
    m_botaoExcluir = botao(QStringLiteral("Excluir"),
        QStringLiteral("Apaga a pessoa. Só é possível sem vínculos (imóveis, contratos, cotas, "
                       "lançamentos)."),
        this);
    m_barra->addWidget(m_botaoAlterar);
    m_barra->addWidget(m_botaoCancelar);
    m_barra->addWidget(m_botaoSalvar);
    m_barra->addStretch();
    m_barra->addWidget(m_botaoDocumento);
    m_barra->addWidget(m_botaoInativar);
    m_barra->addWidget(m_botaoExcluir);
}

void PessoasView::conectar()
{
    // The signal carries no id, so the current one is supplied here: the person in the form stays
    // selected if the new filter still includes them.
    connect(m_lista, &PessoasPainelLista::filtroMudou, this, [this] { recarregarLista(m_id); });
    connect(m_lista, &PessoasPainelLista::escolheu, this, &PessoasView::pessoaEscolhida);
    connect(m_lista, &PessoasPainelLista::novaPessoa, this, &PessoasView::novaPessoa);
    connect(m_dados, &PessoasAbaDados::mudou, this, &PessoasView::atualizarBotoes);
    connect(m_papeis, &PessoasAbaPapeis::mudou, this, &PessoasView::atualizarBotoes);
    connect(m_pagar, &PessoasAbaPagar::mudou, this, &PessoasView::atualizarBotoes);
    connect(m_botaoDocumento, &QPushButton::clicked, this, &PessoasView::emitirDocumento);
    connect(m_botaoAlterar, &QPushButton::clicked, this, &PessoasView::alterar);
    connect(m_botaoCancelar, &QPushButton::clicked, this, &PessoasView::descartar);
    connect(m_botaoSalvar, &QPushButton::clicked, this, &PessoasView::salvar);
    connect(m_botaoInativar, &QPushButton::clicked, this, &PessoasView::mudarAtivo);
    connect(m_botaoExcluir, &QPushButton::clicked, this, &PessoasView::excluir);
}

// Call it before the view is shown, as abrirFicha() does; otherwise showEvent() would fill a list
// that is about to be hidden. Setting m_embutido also makes barraDeBotoes() return the button row.
void PessoasView::modoEmbutido()
{
    m_lista->hide();
    m_titulo->hide();
    m_subtitulo->hide();
    m_botaoInativar->hide();
    m_botaoExcluir->hide();
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_embutido = true;
}

QBoxLayout* PessoasView::barraDeBotoes()
{
    // Outside a dialog the row stays in the form, and null tells the caller that there is none to
    // take.
    return m_embutido ? m_barra : nullptr;
}

QString PessoasView::titulo() const
{
    return m_cabecalho->textoInteiro();
}

// Header and signal change together, so a listener to tituloMudou gets the same text that titulo()
// returns.
void PessoasView::definirCabecalho(const QString& texto)
{
    m_cabecalho->definirTexto(texto);
    emit tituloMudou(texto);
}

QString PessoasView::nome() const
{
    return m_dados->nome();
}

// ---- Lista ao lado ----

void PessoasView::recarregarLista(qint64 idSelecionar)
{
    // Escondida (embutida ou antes de aparecer) a lista não é vista: enche ao aparecer.
    if (m_embutido || !isVisible()) {
        // Only the latest request is kept: several calls while hidden cost a single query when the
        // view appears.
        m_listaPendente = true;
        m_idListaPendente = idSelecionar;
        return;
    }
    preencherLista(idSelecionar);
}

void PessoasView::showEvent(QShowEvent* evento)
{
    TelaBase::showEvent(evento);
    if (m_listaPendente && !m_embutido) {
        m_listaPendente = false;
        // The person in the form wins over the remembered id. If the constructor left 0 pending
        // and m_id has since become 7, row 7's person is selected, not nobody.
        preencherLista(m_id > 0 ? m_id : m_idListaPendente);
    }
}

void PessoasView::preencherLista(qint64 idSelecionar)
{
    m_listaPendente = false;
    m_lista->preencher(idSelecionar);
}

// Choosing the person already shown does nothing unless the form is being edited. During editing,
// podeSair() decides whether the form may be left.
void PessoasView::pessoaEscolhida(qint64 id)
{
    if (!m_editando) {
        if (id != m_id)
            carregar(id);
        return;
    }
    if (!podeSair()) {
        // The table has already moved its highlight to the other person, so refilling brings it
        // back to m_id. preencher() emits no selection signal, so this does not call the method
        // again.
        recarregarLista(m_id);
        return;
    }
    carregar(id);
}

// ---- Modos da ficha ----

Pessoas::Valores PessoasView::valoresDoFormulario() const
{
    Pessoas::Valores v;
    m_dados->juntarValores(&v);
    m_papeis->juntarValores(&v);
    m_pagar->juntarValores(&v);
    return v;
}

bool PessoasView::temMudancas() const
{
    // Outside editing the snapshot may belong to an earlier person, so m_editando is tested first
    // and the comparison is not made.
    return m_editando && valoresDoFormulario() != m_instantaneo;
}

// Buttons follow m_id, m_editando and m_ativo, so call this after changing them. With no person
// chosen, "Alterar" is visible but disabled.
void PessoasView::atualizarBotoes()
{
    const bool salva = m_id >= 1;
    m_botaoAlterar->setVisible(!m_editando);
    m_botaoAlterar->setEnabled(m_id > 0);
    m_botaoCancelar->setVisible(m_editando);
    m_botaoSalvar->setVisible(true);
    // An existing person needs a difference from the snapshot; a new one (id 0) does not. Both
    // need a name: three spaces trim to nothing and keep the button off.
    m_botaoSalvar->setEnabled(
        m_editando && (temMudancas() || m_id == 0) && !m_dados->nome().trimmed().isEmpty());
    m_botaoInativar->setEnabled(salva && !m_editando);
    if (m_ativo) {
        m_botaoInativar->setText(QStringLiteral("Inativar"));
        m_botaoInativar->setToolTip(
            QStringLiteral("Tira a pessoa da lista (sem apagar nada). Dá para reativar depois."));
    } else {
        m_botaoInativar->setText(QStringLiteral("Reativar"));
        m_botaoInativar->setToolTip(QStringLiteral("Volta a mostrar a pessoa na lista"));
    }
    m_botaoExcluir->setEnabled(salva && !m_editando);
    m_botaoDocumento->setEnabled(salva && !m_editando);
}

// Passes the lock to the tabs without touching m_editando; callers set both, then refresh the
// buttons.
void PessoasView::travar(bool travado)
{
    m_dados->travar(travado);
    m_papeis->travar(travado);
    m_pagar->travar(travado);
    for (PessoasExtensoes::Aba* aba : std::as_const(m_extras))
        aba->fichaTravada(travado);
}

void PessoasView::atualizarAbasExtras()
{
    // A request from an extra tab is ignored while the form has no saved person.
    if (m_id > 0)
        mostrarAbasExtras(m_id);
}

void PessoasView::mostrarAbasExtras(qint64 idPessoa)
{
    // Each extra tab answers whether it applies to this person, and that answer shows or hides it.
    // The position is looked up by widget, so tabs skipped during creation do not shift it.
    for (PessoasExtensoes::Aba* aba : std::as_const(m_extras))
        m_abas->setTabVisible(m_abas->indexOf(aba), aba->mostrarPessoa(idPessoa));
}

// Clears what is displayed but leaves m_id and m_editando alone; the caller sets those.
void PessoasView::limparFicha()
{
    m_dados->limpar();
    m_papeis->limpar();
    m_pagar->limpar();
    definirCabecalho(QStringLiteral("Escolha uma pessoa na lista, ou clique em \"Nova pessoa\"."));
    m_rotuloVinculos->clear();
    m_abas->setCurrentIndex(0);
    // Ficha vazia ou nova: as abas dos outros módulos não ficam com a pessoa anterior.
    mostrarAbasExtras(0);
    // Without this, a blank form opened after an inactive person would still offer "Reativar".
    m_ativo = true;
}

// Pending edits are settled first, and a refusal leaves the form and the selection untouched.
void PessoasView::novaPessoa()
{
    if (m_editando && !podeSair())
        return;
    m_lista->limparSelecao();
    m_id = 0;
    limparFicha();
    definirCabecalho(QStringLiteral("Nova pessoa"));
    // Taken after clearing, so the blank form, with whatever defaults the tabs set, is the
    // baseline for temMudancas().
    m_instantaneo = valoresDoFormulario();
    m_editando = true;
    travar(false);
    atualizarBotoes();
    m_dados->campoNome()->setFocus();
}

void PessoasView::alterar()
{
    if (m_id == 0)
        return;
    // The snapshot is taken before the fields are released, so it holds the values as they were
    // before any typing.
    m_instantaneo = valoresDoFormulario();
    m_editando = true;
    travar(false);
    atualizarBotoes();
    m_dados->campoNome()->setFocus();
}
