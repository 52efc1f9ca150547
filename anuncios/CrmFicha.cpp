/*
 * Shows one client in three tabs and controls when the record can be edited, saved or left. The
 * state lives in id (0 for a new client), registro (the record as last read), interessadoLido
 * (whether that read worked) and editando. Loading, clearing and cancelling lock the fields; novo,
 * abrir and liberarEdicao unlock them for level 2 and up. After a change of state atualizarBotoes
 * has to run, because the buttons only follow these values when it does. Saving rereads the record
 * and then emits mudou.
 */
#include "CrmFicha.h"

#include "Caixas.h"
#include "CrmAbaCompativeis.h"
#include "CrmAbaDados.h"
#include "CrmAbaHistorico.h"
#include "Telas.h"
#include "Usuarios.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString area = QStringLiteral("Interessados");
}

CrmFicha::CrmFicha(QWidget* parent)
    : TelaBase(parent)
    , nivel(Usuarios::nivel(QStringLiteral("crm")))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    rotuloTitulo = new QLabel(this);
    rotuloTitulo->setObjectName(QStringLiteral("tituloFicha"));
    rotuloTitulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    v->addWidget(rotuloTitulo);

    abas = new QTabWidget(this);
    dados = new CrmAbaDados(abas);
    historico = new CrmAbaHistorico(abas);
    compativeis = new CrmAbaCompativeis(abas);
    abas->addTab(dados, QStringLiteral("Dados e perfil"));
    abas->addTab(historico, QStringLiteral("Histórico"));
    abas->addTab(compativeis, QStringLiteral("Imóveis que combinam"));
    v->addWidget(abas, 1);

    barra = new QHBoxLayout;
    botaoAlterar = Telas::botao(QStringLiteral("Alterar"), QString(), this);
    botaoCancelar = Telas::botao(QStringLiteral("Cancelar"),
        QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"), this);
    botaoSalvar = Telas::botao(QStringLiteral("Salvar"), QString(), this);
    barra->addWidget(botaoAlterar);
    barra->addWidget(botaoCancelar);
    barra->addWidget(botaoSalvar);
    barra->addStretch();
    v->addLayout(barra);

    // Quem só vê não registra nem marca; apagar do histórico pede o nível 3.
    for (QPushButton* b : {historico->registrar, historico->agendar, historico->feito})
        b->setVisible(nivel >= 2);
    historico->apagar->setVisible(nivel >= 3);

    connect(botaoAlterar, &QPushButton::clicked, this, &CrmFicha::liberarEdicao);
    connect(botaoCancelar, &QPushButton::clicked, this, &CrmFicha::cancelarEdicao);
    connect(botaoSalvar, &QPushButton::clicked, this, &CrmFicha::salvar);
    connect(historico->registrar, &QPushButton::clicked, this,
        [this] { dialogoAtividade(QStringLiteral("contato")); });
    connect(historico->agendar, &QPushButton::clicked, this,
        [this] { dialogoAtividade(QStringLiteral("visita")); });
    connect(historico->feito, &QPushButton::clicked, this, &CrmFicha::marcarFeito);
    connect(historico->apagar, &QPushButton::clicked, this, &CrmFicha::apagarAtividade);
    connect(compativeis->whatsapp, &QPushButton::clicked, this, &CrmFicha::mandarPorWhatsApp);
    connect(compativeis->site, &QPushButton::clicked, this, &CrmFicha::abrirNoSite);
    // Matching properties are searched for when their tab, index 2, is opened. The index follows
    // the addTab order above, and carregar relies on it too.
    connect(abas, &QTabWidget::currentChanged, this, [this](int aba) {
        if (aba == 2)
            carregarCompativeis();
    });

    // Comes last because it touches the tabs and buttons created above.
    limpar();
}

QString CrmFicha::titulo() const
{
    if (id <= 0)
        return QStringLiteral("Novo interessado");
    return interessadoLido ? registro.nome : QStringLiteral("Interessado não lido");
}

void CrmFicha::limpar()
{
    id = 0;
    // Nothing was read, but nothing failed either: false would make the blank form count as a
    // failed read and block saving a new client.
    interessadoLido = true;
    registro = Crm::Interessado();
    dados->limpar();
    historico->carregar(0);
    compativeis->limpar();
    editando = false;
    definirSomenteLeitura(true);
    atualizarBotoes();
}

void CrmFicha::novo()
{
    // limpar locks the form, so unlocking has to come after it; below level 2 the form stays
    // locked.
    limpar();
    rotuloTitulo->setText(QStringLiteral("Novo interessado"));
    if (nivel >= 2) {
        editando = true;
        definirSomenteLeitura(false);
    }
    atualizarBotoes();
    abas->setCurrentIndex(0);
    dados->focarNome();
}

void CrmFicha::carregar(qint64 idCarregar)
{
    bool leu = false;
    QString erro;
    const Crm::Interessado lido = Crm::carregar(idCarregar, &leu, &erro);
    if (!leu) {
        mostrarNaoLido(idCarregar, erro);
        return;
    }
    // The read worked but found no such client: the form keeps what it was showing.
    if (lido.id <= 0)
        return;
    id = idCarregar;
    interessadoLido = true;
    registro = lido;
    dados->mostrar(lido);
    rotuloTitulo->setText(lido.nome + QStringLiteral("  ·  ") + Crm::nomeDaEtapa(lido.etapa)
        + (lido.idPessoa > 0 ? QStringLiteral("  ·  em Pessoas") : QString()));
    editando = false;
    definirSomenteLeitura(true);
    carregarHistorico();
    // If the tab is hidden, the search waits until it is opened.
    if (abas->currentIndex() == 2)
        carregarCompativeis();
    atualizarBotoes();
}

void CrmFicha::mostrarNaoLido(qint64 idNaoLido, const QString& erro)
{
    // The id is kept so titulo says the client wasn't read instead of calling it new. With
    // interessadoLido false, editing and saving are refused and the history buttons are disabled.
    id = idNaoLido;
    interessadoLido = false;
    registro = Crm::Interessado();
    dados->limpar();
    // Nem o histórico vazio: sem o interessado, nada dele aparece como se fosse tudo.
    Telas::naoLida(historico->tabela,
        QStringLiteral("Não foi possível ler o interessado: o histórico dele não foi lido."));
    carregarCompativeis();
    rotuloTitulo->setText(QStringLiteral("Não foi possível ler o interessado: ") + erro);
    editando = false;
    definirSomenteLeitura(true);
    atualizarBotoes();
}

void CrmFicha::abrir(qint64 idAbrir, bool editar)
{
    carregar(idAbrir);
    // Checked after carregar, which may have ended with a client that couldn't be read.
    if (editar && id > 0 && interessadoLido && nivel >= 2) {
        editando = true;
        definirSomenteLeitura(false);
        atualizarBotoes();
    }
}

Crm::Interessado CrmFicha::coletar() const
{
    // Starts from the record last read, so what the fields don't cover is carried over instead of
    // being blanked on saving.
    Crm::Interessado r = dados->coletar(registro);
    r.id = id;
    return r;
}

// Returns true only once the record is stored; podeSair relies on that to decide whether the form
// may close.
bool CrmFicha::salvar()
{
    if (!editando || nivel < 2 || !interessadoLido)
        return false;
    const Crm::Interessado rec = coletar();
    if (rec.nome.isEmpty()) {
        Caixas::informar(this, area, QStringLiteral("Preencha o nome."), Caixas::Formato::Simples);
        abas->setCurrentIndex(0);
        dados->focarNome();
        return false;
    }
    if (rec.celular.isEmpty() && rec.email.isEmpty()) {
        Caixas::informar(this, area,
            QStringLiteral("Preencha o celular ou o e-mail (como falar com ele)."),
            Caixas::Formato::Simples);
        abas->setCurrentIndex(0);
        dados->focarCelular();
        return false;
    }
    // A zero maximum means no limit, so a minimum of 300000 with a maximum of 0 is accepted.
    if (rec.valorMax > 0 && rec.valorMax < rec.valorMin) {
        Caixas::informar(this, area, QStringLiteral("O valor mínimo está maior que o máximo."),
            Caixas::Formato::Simples);
        return false;
    }
    QString erro;
    const qint64 salvo = Crm::salvar(rec, &erro);
    // editando stays true on failure, so what was typed remains and can be saved again.
    if (salvo <= 0) {
        Caixas::alertar(this, area, QStringLiteral("Não foi possível gravar:\n") + erro,
            Caixas::Formato::Simples);
        return false;
    }
    editando = false;
    // Rereading gives a new client its id and makes registro match what was stored, ready for the
    // next edit.
    carregar(salvo);
    // window() returns the widget itself when it is top level; the title is changed only on a
    // window that contains the form.
    if (QWidget* janela = window(); janela != this)
        janela->setWindowTitle(titulo());
    emit mudou();
    return true;
}

bool CrmFicha::podeSair()
{
    if (!editando)
        return true;
    if (nivel < 2) {
        // Quem só vê não tem o que salvar: sai ou fica.
        Caixas::Pedido p;
        p.icone = QMessageBox::Question;
        p.titulo = area;
        p.texto = QStringLiteral("A ficha foi alterada e não foi salva. Sair sem salvar?");
        p.botoes = {QStringLiteral("Descartar"), QStringLiteral("Cancelar")};
        p.padroes = {QMessageBox::Discard, QMessageBox::Cancel};
        // These are positions in p.botoes: Enter and Esc both land on "Cancelar". The result is
        // compared with 0, the position of "Descartar", so reordering the buttons means changing
        // all three.
        p.padrao = 1;
        p.escape = 1;
        if (Caixas::mostrar(this, p) != 0)
            return false;
        editando = false;
        return true;
    }
    switch (Caixas::perguntarSaida(
        this, area, QStringLiteral("A ficha foi alterada e não foi salva. Salvar agora?"), true)) {
    case Caixas::Saida::Salvar:
        // A refused or failed save returns false, so the form stays open with its data.
        return salvar();
    case Caixas::Saida::Descartar:
        // Only the flag is cleared; the fields keep the discarded text until the next load or
        // limpar.
        editando = false;
        return true;
    case Caixas::Saida::Cancelar:
        break;
    }
    return false;
}

QBoxLayout* CrmFicha::barraDeBotoes()
{
    // The layout still belongs to the form; callers may add to it but must not delete it.
    return barra;
}

void CrmFicha::definirSomenteLeitura(bool travar)
{
    dados->definirSomenteLeitura(travar);
}

void CrmFicha::atualizarBotoes()
{
    botaoAlterar->setVisible(!editando && nivel >= 2);
    botaoAlterar->setEnabled(id > 0 && interessadoLido);
    botaoCancelar->setVisible(editando);
    botaoSalvar->setVisible(nivel >= 2);
    botaoSalvar->setEnabled(editando);
    // The history buttons need a stored client that was read, and they wait until the edit is
    // saved or cancelled.
    for (QPushButton* b :
        {historico->registrar, historico->agendar, historico->feito, historico->apagar})
        b->setEnabled(id > 0 && interessadoLido && !editando);
}

void CrmFicha::liberarEdicao()
{
    if (id <= 0 || !interessadoLido || nivel < 2)
        return;
    editando = true;
    definirSomenteLeitura(false);
    atualizarBotoes();
}

void CrmFicha::cancelarEdicao()
{
    editando = false;
    // A new client has nothing to reread, so the form is emptied; an existing one is loaded again,
    // which overwrites the edits.
    if (id <= 0)
        limpar();
    else
        carregar(id);
    // Repeated because carregar returns early, without locking, when the client is no longer
    // found.
    definirSomenteLeitura(true);
    atualizarBotoes();
}

void CrmFicha::aoMudarEtapa()
{
    dados->aoMudarEtapa();
}

void CrmFicha::escolherCorretor()
{
    dados->escolherCorretor();
}

void CrmFicha::mostrarCorretor()
{
    dados->mostrarCorretor();
}
