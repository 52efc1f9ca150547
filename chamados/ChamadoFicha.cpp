/*
 * Shows one chamado as a form, lets the user edit it and writes it back through the Chamados
 * functions. The record in m_chamado is the source for the widgets: carregar() reads it,
 * preencher() copies it to the screen, and salvar() builds a new copy from the widgets, stores it
 * and loads it again. m_editando decides which fields and buttons respond, and a text snapshot of
 * the fields tells whether something changed. Concluding, reopening, annotating and asking for
 * authorization go through dialogs instead of the fields. After a stored change mudou() is
 * emitted, and the constructor's handler then sends the progress to the portal.
 */
#include "ChamadoFicha.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "CampoData.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Stands for "no date" in the date field, which cannot be empty. It is also the field's minimum,
// so a date equal to or below it means that nothing was chosen.
const QDate kSemData(2000, 1, 1);

} // namespace

ChamadoFicha::ChamadoFicha(QWidget* parent)
    : TelaBase(parent)
{
    montar();
    // O andamento vai para o portal a cada mudança gravada (só os que vieram de lá).
    connect(this, &ChamadoFicha::mudou, this, [this] {
        // A chamado without an id has nothing to send. The reply handler captures nothing from the
        // form, so it can still run after the form is closed; a failed send is only logged and
        // does not undo the local change.
        if (m_chamado.id > 0)
            Chamados::enviarAndamento(m_chamado.id, QString(), [](bool ok, const QString& erro) {
                if (!ok)
                    qWarning().noquote() << "[Chamados] andamento não enviado ao portal:" << erro;
            });
    });
}

// Builds the widgets once and connects them last. The combos emit currentIndexChanged when their
// first item arrives, and atualizarBotoes() touches buttons created near the end, so connecting
// earlier would reach null pointers.
void ChamadoFicha::montar()
{
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(6, 6, 6, 6);
    auto* rolagem = new QScrollArea(this);
    rolagem->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the scroll area, so that the word-wrapped labels wrap
    // instead of forcing a horizontal scroll.
    rolagem->setWidgetResizable(true);
    externo->addWidget(rolagem);
    auto* conteudo = new QWidget(rolagem);
    rolagem->setWidget(conteudo);
    auto* layout = new QVBoxLayout(conteudo);

    m_titulo = new QLabel(conteudo);
    m_titulo->setObjectName(QStringLiteral("tituloChamado"));
    m_titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    layout->addWidget(m_titulo);

    auto* form = new QFormLayout;
    // Kept because preencher() hides the whole situation row, label included, through the form
    // layout.
    m_form = form;
    layout->addLayout(form);
    // Takes the member pointers by reference and fills them in, so the label and the button can be
    // reached later. The returned row has no parent until addRow() takes it over.
    auto linhaComBotao = [conteudo](QLabel*& rotulo, QPushButton*& botao, const QString& texto) {
        auto* linha = new QHBoxLayout;
        rotulo = new QLabel(conteudo);
        rotulo->setWordWrap(true);
        botao = new QPushButton(texto, conteudo);
        linha->addWidget(rotulo, 1);
        linha->addWidget(botao);
        return linha;
    };
    form->addRow(QStringLiteral("Imóvel:"),
        linhaComBotao(m_imovel, m_escolherImovel, QStringLiteral("Escolher imóvel...")));
    m_imovel->setObjectName(QStringLiteral("imovel"));
    form->addRow(QStringLiteral("Quem pediu:"),
        linhaComBotao(
            m_solicitante, m_escolherSolicitante, QStringLiteral("Escolher quem pediu...")));
    m_categoria = new QComboBox(conteudo);
    // The item text is what the user reads and the item data is the code that gets stored. Reading
    // and writing go through currentData() and findData(), so a label can be reworded without
    // touching the records.
    for (const auto& [codigo, rotulo] : Chamados::rotulosCategoria())
        m_categoria->addItem(rotulo, codigo);
    form->addRow(QStringLiteral("Tipo de problema:"), m_categoria);
    m_prioridade = new QComboBox(conteudo);
    m_prioridade->addItem(QStringLiteral("Normal"), QStringLiteral("normal"));
    m_prioridade->addItem(
        QStringLiteral("⚠ Urgente (ex.: vazamento grande, sem luz)"), QStringLiteral("urgente"));
    form->addRow(QStringLiteral("Prioridade:"), m_prioridade);
    m_descricao = new QPlainTextEdit(conteudo);
    m_descricao->setMaximumHeight(90);
    m_descricao->setPlaceholderText(
        QStringLiteral("O que está acontecendo (ex.: vazamento embaixo da pia da cozinha)"));
    form->addRow(QStringLiteral("O problema:"), m_descricao);
    m_situacao = new QComboBox(conteudo);
    // There is no item for "concluido": that state needs a cost and a payer, which concluir() asks
    // for. The text codes here must match the ones compared elsewhere in the form.
    m_situacao->addItem(QStringLiteral("Aberto"), QStringLiteral("aberto"));
    m_situacao->addItem(QStringLiteral("Agendado"), QStringLiteral("agendado"));
    m_situacao->addItem(QStringLiteral("Cancelado"), QStringLiteral("cancelado"));
    m_situacao->setToolTip(
        QStringLiteral("Para concluir (com o custo), use o botão \"Concluir...\""));
    form->addRow(QStringLiteral("Situação:"), m_situacao);
    m_agendado = new CampoData(conteudo);
    m_agendado->setObjectName(QStringLiteral("agendadoPara"));
    m_agendado->setMinimumDate(kSemData);
    // Qt shows this text in place of the date only while the value equals the minimum, which is
    // why the minimum set just before has to be kSemData.
    m_agendado->setSpecialValueText(QStringLiteral("sem data"));
    m_agendado->setMaximumWidth(160);
    form->addRow(QStringLiteral("Agendado para:"), m_agendado);
    m_prestador = new QLineEdit(conteudo);
    m_prestador->setPlaceholderText(QStringLiteral("quem vai fazer o serviço (nome e telefone)"));
    form->addRow(QStringLiteral("Prestador:"), m_prestador);
    m_conclusao = new QLabel(conteudo);
    m_conclusao->setObjectName(QStringLiteral("conclusaoChamado"));
    m_conclusao->setWordWrap(true);
    m_conclusao->setTextFormat(Qt::RichText);
    form->addRow(QStringLiteral("Conclusão:"), m_conclusao);

    auto* andamento = new QHBoxLayout;
    andamento->addWidget(new QLabel(QStringLiteral("<b>Andamento</b>"), conteudo));
    andamento->addSpacing(12);
    m_anotar = new QPushButton(QStringLiteral("Anotar..."), conteudo);
    m_anotar->setToolTip(
        QStringLiteral("Uma anotação com a data e o seu usuário (ex.: liguei para o encanador)"));
    m_concluir = new QPushButton(QStringLiteral("Concluir..."), conteudo);
    m_concluir->setToolTip(QStringLiteral(
        "O serviço foi feito: o custo e quem paga (vai sozinho para o repasse ou a cobrança)"));
    m_reabrir = new QPushButton(QStringLiteral("Reabrir"), conteudo);
    m_reabrir->setToolTip(QStringLiteral("Volta para aberto (desfaz o desconto ou a cobrança, se "
                                         "ainda não foram repassados ou pagos)"));
    andamento->addWidget(m_anotar);
    andamento->addWidget(m_concluir);
    andamento->addWidget(m_reabrir);
    andamento->addStretch();
    layout->addLayout(andamento);

    auto* portal = new QHBoxLayout;
    m_portal = new QLabel(conteudo);
    m_portal->setObjectName(QStringLiteral("portalChamado"));
    m_portal->setWordWrap(true);
    // The label interprets HTML, so free text that goes into it has to be escaped first, as
    // textoPortal() does with the locador's comment.
    m_portal->setTextFormat(Qt::RichText);
    m_fotos = new QPushButton(QStringLiteral("Fotos do inquilino"), conteudo);
    m_autorizacao = new QPushButton(QStringLiteral("Pedir autorização ao locador..."), conteudo);
    m_autorizacao->setToolTip(QStringLiteral("O proprietário recebe o pedido (o que é, o "
                                             "orçamento, quem paga) e responde no portal"));
    portal->addWidget(m_portal, 1);
    portal->addWidget(m_fotos);
    portal->addWidget(m_autorizacao);
    layout->addLayout(portal);

    m_notas = new QListWidget(conteudo);
    m_notas->setObjectName(QStringLiteral("notasChamado"));
    m_notas->setWordWrap(true);
    m_notas->setMinimumHeight(110);
    layout->addWidget(m_notas);

    // Kept in a member because barraDeBotoes() hands this row out to callers.
    m_barra = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"), conteudo);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), conteudo);
    m_salvar = new QPushButton(QStringLiteral("Salvar"), conteudo);
    for (QPushButton* b : {m_alterar, m_cancelar, m_salvar}) {
        Telas::ajustarLargura(b);
        m_barra->addWidget(b);
    }
    m_barra->addStretch();
    layout->addLayout(m_barra);
    layout->addStretch();

    connect(m_escolherImovel, &QPushButton::clicked, this, &ChamadoFicha::escolherImovel);
    connect(m_escolherSolicitante, &QPushButton::clicked, this, &ChamadoFicha::escolherSolicitante);
    connect(m_anotar, &QPushButton::clicked, this, &ChamadoFicha::anotar);
    connect(m_concluir, &QPushButton::clicked, this, &ChamadoFicha::concluir);
    connect(m_reabrir, &QPushButton::clicked, this, &ChamadoFicha::reabrir);
    connect(m_autorizacao, &QPushButton::clicked, this, &ChamadoFicha::pedirAutorizacao);
    connect(m_fotos, &QPushButton::clicked, this, &ChamadoFicha::abrirFotos);
    connect(m_alterar, &QPushButton::clicked, this, &ChamadoFicha::alterar);
    connect(m_cancelar, &QPushButton::clicked, this, &ChamadoFicha::cancelar);
    connect(m_salvar, &QPushButton::clicked, this, &ChamadoFicha::salvar);
    auto mudouCampo = [this] { atualizarBotoes(); };
    connect(m_categoria, &QComboBox::currentIndexChanged, this, mudouCampo);
    connect(m_prioridade, &QComboBox::currentIndexChanged, this, mudouCampo);
    // The situation has its own handler because choosing "agendado" may also have to fill in a
    // date; the other fields only refresh the buttons.
    connect(m_situacao, &QComboBox::currentIndexChanged, this, &ChamadoFicha::aoMudarSituacao);
    connect(m_descricao, &QPlainTextEdit::textChanged, this, mudouCampo);
    connect(m_agendado, &QDateEdit::dateChanged, this, mudouCampo);
    connect(m_prestador, &QLineEdit::textChanged, this, mudouCampo);
}

// Opens a chamado, or starts an empty one in editing mode when the id is below 1. The order at the
// end matters: the snapshot needs the filled widgets, and atualizarBotoes() must come after
// travar(), which enables the date field without looking at the situation.
void ChamadoFicha::carregar(qint64 id)
{
    if (id < 1) {
        m_chamado = Chamados::Chamado();
        m_chamado.aberto_em = Relogio::hoje();
        m_editando = true;
    } else {
        // m_lido separates a failed read from a good one; titulo() and preencher() use it to show
        // the failure, with m_erroLido as the reason.
        m_chamado = Chamados::carregar(id, &m_lido, &m_erroLido);
        m_editando = false;
    }
    // The same form can be loaded more than once, so a new chamado must clear the mark left by an
    // earlier failed read.
    if (id < 1)
        m_lido = true;
    preencher();
    m_retrato = retratoDosCampos();
    travar(!m_editando);
    atualizarBotoes();
}

// The failed read is tested first, so that it is not announced as a new chamado because of its id.
QString ChamadoFicha::titulo() const
{
    if (!m_lido)
        return QStringLiteral("Chamado não lido");
    return m_chamado.id == 0 ? QStringLiteral("Novo chamado")
                             : QStringLiteral("Chamado nº %1").arg(DbLocal::textoId(m_chamado.id));
}

// Copies m_chamado to the widgets and reads the portal data, photos and notes again. It does not
// read the chamado itself, so whoever changes the stored record has to call carregar() instead.
void ChamadoFicha::preencher()
{
    // Filling the fields must not look like typing. Without the blockers each set call would
    // refresh the buttons from a half-filled form, and in editing mode aoMudarSituacao() could
    // replace the "no date" value with tomorrow. The signals return when the method ends.
    const QSignalBlocker b1(m_categoria), b2(m_prioridade), b3(m_situacao), b4(m_descricao),
        b5(m_agendado), b6(m_prestador);
    const Chamados::Chamado& c = m_chamado;
    m_titulo->setText(!m_lido ? QStringLiteral("Não foi possível ler o chamado: ") + m_erroLido
            : c.id == 0
            ? QStringLiteral("Novo chamado: escolha o imóvel e descreva o problema")
            : QStringLiteral("Chamado nº %1 · aberto em %2")
                  .arg(DbLocal::textoId(c.id), c.aberto_em.toString(QStringLiteral("dd/MM/yyyy"))));
    m_imovel->setText(c.id_imovel > 0 ? Imoveis::descricaoNaTela(c.id_imovel)
                                      : QStringLiteral("(escolha o imóvel)"));
    m_solicitante->setText(Pessoas::descricaoNaTela(c.id_solicitante, QStringLiteral("(ninguém)")));
    // findData() gives -1 for a code that is not in the list; qMax turns that into 0, so the first
    // item is selected instead of a blank combo.
    m_categoria->setCurrentIndex(qMax(0, m_categoria->findData(c.categoria)));
    m_prioridade->setCurrentIndex(c.prioridade == QLatin1String("urgente") ? 1 : 0);
    m_descricao->setPlainText(c.descricao);
    m_situacao->setCurrentIndex(qMax(0, m_situacao->findData(c.situacao)));
    // A concluded chamado has no matching item, so the line above selects index 0, "Aberto".
    // Hiding the row keeps that wrong state off the screen; textoConclusao() tells the real one.
    m_form->setRowVisible(m_situacao, c.situacao != QLatin1String("concluido"));
    m_agendado->setDate(c.agendado_para.isValid() ? c.agendado_para : kSemData);
    m_prestador->setText(c.prestador);
    m_conclusao->setText(textoConclusao());

    bool portalLido = false;
    const Chamados::ChamadoPortal portal = Chamados::portalDoChamado(c.id, &portalLido, nullptr);
    m_portal->setText(portalLido
            ? textoPortal(portal)
            : QStringLiteral("Não foi possível ler se o chamado veio do portal."));
    // The label stays hidden for a chamado that did not come from the portal, but a failed read
    // keeps it visible with the message, so the two cases are not confused.
    m_portal->setVisible(!portalLido || !portal.id_portal.isEmpty());
    // The count comes straight from the .jpg files in the chamado's folder. A new chamado has no
    // id and therefore no folder to look in, so it counts 0 and the button is hidden.
    const int fotos = c.id > 0 ? int(QDir(Chamados::pastaFotos(c.id))
                                         .entryList({QStringLiteral("*.jpg")}, QDir::Files)
                                         .size())
                               : 0;
    m_fotos->setText(QStringLiteral("Fotos do inquilino (%1)").arg(fotos));
    m_fotos->setVisible(fotos > 0);
    const bool aberto
        = c.situacao == QLatin1String("aberto") || c.situacao == QLatin1String("agendado");
    // Authorization can be requested only for a chamado that came from the portal, is still open
    // or scheduled, and for a user allowed to change it. pedirAutorizacao() checks the user's
    // right again.
    m_autorizacao->setVisible(!portal.id_portal.isEmpty() && aberto && podeMudar());

    m_notas->clear();
    bool notasLidas = false;
    const QList<Chamados::NotaAndamento> notas = Chamados::andamento(c.id, &notasLidas, nullptr);
    // An unread list gets its own message and leaves here; going on would show "(nenhuma
    // anotação)" and suggest that there are no notes.
    if (!notasLidas) {
        m_notas->addItem(QStringLiteral("Não foi possível ler as anotações do chamado."));
        return;
    }
    for (const Chamados::NotaAndamento& n : notas) {
        // The stored text is parsed and formatted again without the seconds: a note stored at
        // 14:07:32 shows 14:07. The login follows when there is one, and the note's text goes on
        // the next line.
        QString quando = QDateTime::fromString(n.em, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (!n.login.isEmpty())
            quando += QStringLiteral(" · ") + n.login;
        m_notas->addItem(quando + QLatin1Char('\n') + n.texto);
    }
    if (m_notas->count() == 0)
        m_notas->addItem(QStringLiteral("(nenhuma anotação)"));
}

// Builds the conclusion as HTML. Once concluded, it always gives date, cost and payer; the
// sentences on the repasse discount and the tenant charge are added only when the record holds the
// id of the matching entry.
QString ChamadoFicha::textoConclusao() const
{
    const Chamados::Chamado& c = m_chamado;
    if (c.situacao != QLatin1String("concluido"))
        return QStringLiteral("<span style='color:palette(mid)'>Ainda não concluído.</span>");
    QString t = QStringLiteral("✅ Concluído em %1. Custo <b>%2</b>; quem paga: <b>%3</b>.")
                    .arg(c.concluido_em.toString(QStringLiteral("dd/MM/yyyy")),
                        Texto::dinheiro(c.custo), Chamados::rotuloQuemPaga(c.quem_paga));
    if (c.id_desconto > 0)
        t += QStringLiteral(" Descontado no repasse de ")
            + QDate::fromString(c.competencia_desconto, QStringLiteral("yyyy-MM"))
                  .toString(QStringLiteral("MM/yyyy"))
            + QLatin1Char('.');
    if (c.id_lancamento > 0)
        t += QStringLiteral(" Cobrado do inquilino junto com o aluguel.");
    return t;
}

// Returns nothing without a portal id. The answer of the locador is added for the three known
// codes; with another value, or none, only the opening sentence remains.
QString ChamadoFicha::textoPortal(const Chamados::ChamadoPortal& p) const
{
    if (p.id_portal.isEmpty())
        return {};
    QString t = QStringLiteral("🌐 Aberto pelo inquilino no portal.");
    // Ends the sentence for both answers: a plain full stop without a comment, or a colon followed
    // by it. The comment is typed by a person, so its HTML characters are escaped before entering
    // the rich text label.
    const QString comentario = p.autorizacao_comentario.isEmpty()
        ? QStringLiteral(".")
        : QStringLiteral(": ") + p.autorizacao_comentario.toHtmlEscaped();
    if (p.autorizacao == QLatin1String("pendente"))
        t += Temas::legivelNoHtml(QStringLiteral(
            " <span style='color:#b08900'>⏳ Esperando a autorização do locador.</span>"));
    else if (p.autorizacao == QLatin1String("autorizo"))
        t += Temas::legivelNoHtml(
                 QStringLiteral(" <span style='color:#2f9e44'>✅ O locador autorizou</span>"))
            + comentario;
    else if (p.autorizacao == QLatin1String("nao_autorizo"))
        t += Temas::legivelNoHtml(
                 QStringLiteral(" <span style='color:#d64545'>❌ O locador não autorizou</span>"))
            + comentario;
    return t;
}

// Joins the editable values into one string, so that a change is found with a single comparison.
// The property and the requester come from m_chamado because their widgets are only labels. Texts
// are trimmed as in salvar(), so an extra space at the end does not count as a change.
QString ChamadoFicha::retratoDosCampos() const
{
    return QStringList{QString::number(m_chamado.id_imovel),
        QString::number(m_chamado.id_solicitante), m_categoria->currentData().toString(),
        m_prioridade->currentData().toString(), m_descricao->toPlainText().trimmed(),
        m_situacao->currentData().toString(), m_agendado->date().toString(Qt::ISODate),
        m_prestador->text().trimmed()}
        .join(QLatin1Char('|'));
}

// Outside editing the answer is false whatever the fields hold. Putting a value back as it was
// also makes it false again, since contents are compared and not keystrokes.
bool ChamadoFicha::temMudancas() const
{
    return m_editando && retratoDosCampos() != m_retrato;
}

bool ChamadoFicha::podeMudar() const
{
    // Level 2 is the lowest one that may change chamados.
    return Usuarios::nivel(QStringLiteral("chamados")) >= 2;
}

// The description becomes read-only instead of disabled, so its text can still be selected and
// scrolled. The date field is enabled here with the others, and atualizarBotoes() then narrows it
// down by situation.
void ChamadoFicha::travar(bool travada)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_escolherImovel, m_escolherSolicitante,
             m_categoria, m_prioridade, m_situacao, m_agendado, m_prestador})
        w->setEnabled(!travada);
    m_descricao->setReadOnly(travada);
}

// Derives the state of the buttons from m_chamado, m_editando and the current fields. It changes
// no data, so it can be called after any change.
void ChamadoFicha::atualizarBotoes()
{
    const Chamados::Chamado& c = m_chamado;
    const bool concluido = c.situacao == QLatin1String("concluido");
    const bool cancelado = c.situacao == QLatin1String("cancelado");
    m_alterar->setVisible(!m_editando);
    // A concluded chamado has to be reopened before editing, because its conclusion may have
    // created a discount or a charge that only the reopening undoes.
    m_alterar->setEnabled(c.id > 0 && !concluido);
    m_alterar->setToolTip(concluido ? QStringLiteral("Chamado concluído: reabra para mudar")
                                    : QStringLiteral("Libera a ficha para mudar os dados"));
    m_cancelar->setVisible(m_editando);
    // A new chamado needs no difference from the snapshot, only a property and a description; an
    // existing one needs all three. A description made only of spaces counts as empty.
    m_salvar->setEnabled(m_editando && (c.id == 0 || temMudancas()) && c.id_imovel > 0
        && !m_descricao->toPlainText().trimmed().isEmpty());
    m_anotar->setEnabled(c.id > 0 && !m_editando);
    m_concluir->setVisible(!concluido);
    // A cancelled chamado cannot be concluded directly; it offers the reopen button instead.
    m_concluir->setEnabled(c.id > 0 && !m_editando && !cancelado);
    m_reabrir->setVisible(concluido || cancelado);
    m_reabrir->setEnabled(!m_editando);
    // The date is open only while editing with "Agendado" selected. With "Aberto" the field is
    // disabled, and salvar() would not store its date anyway.
    m_agendado->setEnabled(
        m_editando && m_situacao->currentData().toString() == QLatin1String("agendado"));
}

// Suggests tomorrow when "Agendado" is picked with no date set: on the 10th the field gets the
// 11th. A date already chosen is kept, even after switching to another situation and back.
void ChamadoFicha::aoMudarSituacao()
{
    if (m_editando && m_situacao->currentData().toString() == QLatin1String("agendado")
        && m_agendado->date() <= kSemData)
        m_agendado->setDate(Relogio::hoje().addDays(1));
    atualizarBotoes();
}

// Changes the property together with its active contract and, if nobody was chosen yet, takes the
// tenant of that contract as the requester. Everything stays in m_chamado until salvar(); a
// cancelled choice changes nothing.
void ChamadoFicha::escolherImovel()
{
    const qint64 id = Imoveis::escolher(this, QStringLiteral("Escolher o imóvel do chamado"));
    if (id <= 0)
        return;
    bool lido = false;
    const qint64 contrato = Chamados::contratoAtivo(id, &lido);
    qint64 solicitante = m_chamado.id_solicitante;
    // Both reads report through the same flag. If the first fails this block is skipped and the
    // flag stays false; if the second fails it becomes false, so one test below covers both.
    if (lido && solicitante <= 0 && contrato > 0)
        solicitante = Chamados::inquilinoDoContrato(contrato, &lido);
    // Sem o contrato lido, o chamado ficaria gravado como de um imóvel sem contrato.
    if (!lido) {
        Caixas::alertar(this, QStringLiteral("Chamado"),
            QStringLiteral("Não foi possível ler o contrato ativo deste imóvel; o imóvel não foi "
                           "trocado. Tente de novo."));
        return;
    }
    // Assigned only after both reads worked, so the record does not end up with the new property
    // and the contract of the old one.
    m_chamado.id_imovel = id;
    m_chamado.id_contrato = contrato;
    m_chamado.id_solicitante = solicitante;
    m_imovel->setText(Imoveis::descricaoNaTela(id)
        + (m_chamado.id_contrato > 0 ? QString() : QStringLiteral(" (sem contrato ativo)")));
    m_solicitante->setText(
        Pessoas::descricaoNaTela(m_chamado.id_solicitante, QStringLiteral("(ninguém)")));
    atualizarBotoes();
}

void ChamadoFicha::escolherSolicitante()
{
    const qint64 id = Pessoas::escolher(this, QStringLiteral("Quem pediu o conserto"));
    if (id <= 0)
        return;
    m_chamado.id_solicitante = id;
    m_solicitante->setText(Pessoas::descricaoNaTela(id));
    atualizarBotoes();
}

// Takes the snapshot again at the moment editing starts, so only what is changed from here on
// counts.
void ChamadoFicha::alterar()
{
    m_editando = true;
    m_retrato = retratoDosCampos();
    travar(false);
    atualizarBotoes();
}

// Leaves editing first, so temMudancas() already answers false when terminou() goes out. A chamado
// that was never stored has nothing to go back to and ends the form; a stored one is read again,
// which also drops a property or requester picked meanwhile.
void ChamadoFicha::cancelar()
{
    m_editando = false;
    if (m_chamado.id <= 0) {
        emit terminou();
        return;
    }
    carregar(m_chamado.id);
}

// Repeats the checks behind the Salvar button because podeSair() calls it directly. Returns true
// only after the record was stored.
bool ChamadoFicha::salvar()
{
    if (m_chamado.id_imovel <= 0) {
        Caixas::informar(this, QStringLiteral("Chamado"), QStringLiteral("Escolha o imóvel."));
        return false;
    }
    if (m_descricao->toPlainText().trimmed().isEmpty()) {
        Caixas::informar(this, QStringLiteral("Chamado"), QStringLiteral("Descreva o problema."));
        m_descricao->setFocus();
        return false;
    }
    // The values go into a copy, so a failed write leaves m_chamado and the typed fields as they
    // were and the user can try again.
    Chamados::Chamado c = m_chamado;
    c.categoria = m_categoria->currentData().toString();
    c.prioridade = m_prioridade->currentData().toString();
    c.situacao = m_situacao->currentData().toString();
    c.descricao = m_descricao->toPlainText().trimmed();
    c.prestador = m_prestador->text().trimmed();
    // The date is stored only for a scheduled chamado with a real date. In the other cases it
    // becomes an invalid QDate, which preencher() shows as "sem data".
    c.agendado_para = c.situacao == QLatin1String("agendado") && m_agendado->date() > kSemData
        ? m_agendado->date()
        : QDate();
    // Found out before storing, because afterwards c.id is used as the number of the stored
    // chamado and no longer tells whether it was new.
    const bool novo = c.id <= 0;
    QString erro;
    if (!Chamados::salvar(c, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Chamado"),
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    if (novo)
        Chamados::anotar(c.id, QStringLiteral("Chamado aberto."));
    m_editando = false;
    // Reloading comes before the signals: titulo() reads m_chamado, and the handler of mudou()
    // needs its id to send the progress, which a new chamado only has after this.
    carregar(c.id);
    emit tituloMudou(titulo());
    emit mudou();
    return true;
}

// Passes on the result of salvar(), so a refused or failed save can be told apart from a completed
// one when leaving the form.
bool ChamadoFicha::podeSair()
{
    return Caixas::podeSairDaFicha(
        this, QStringLiteral("Chamado"), temMudancas(), [this] { return salvar(); }, [] {});
}

QBoxLayout* ChamadoFicha::barraDeBotoes()
{
    return m_barra;
}

void ChamadoFicha::abrirFotos()
{
    AbrirArquivo::abrirPasta(
        this, QStringLiteral("Fotos do chamado"), Chamados::pastaFotos(m_chamado.id));
}
