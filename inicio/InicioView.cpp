/*
 * Builds a scrolling start page of summary cards and fills them with rich text obtained through
 * the Inicio functions. The constructor lays out the page, has cartao create the cards and their
 * body labels, and ends with atualizar, which asks the texto methods for the content of the
 * permitted ones. Permission is settled in cartao and stored on the body label as the property
 * "permitido", which atualizar consults later. The date kept in m_hoje feeds the queries, so the
 * cards agree on what today is. Navigation leaves through the irPara signal, with the screen name
 * as its argument.
 */
#include "InicioView.h"

#include "DbLocal.h"
#include "Inicio.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "RotuloRico.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// O card que não leu o que mostraria diz isso, e não "nada".
QString naoLido(const QString& oque)
{
    // `oque` enters the markup as it stands; the callers here pass fixed phrases, article
    // included, that complete the sentence.
    return Temas::legivelNoHtml(
        QStringLiteral("<span style='color:#d64545'>Não foi possível ler %1.</span>").arg(oque));
}

// legivelNoHtml receives the template before the values go in, so a payer's name is not processed
// as part of the markup. The four values enter through a single arg call, which replaces the
// markers in one pass: a name containing "%4" stays as typed instead of receiving the amount.
QString linhaLancamento(const Inicio::Lancamento& l)
{
    // A description made of blanks counts as none, and the row then shows the name of the entry
    // type. A stored date of 2030-03-05 appears as 05/03; text that does not fit that format gives
    // an empty cell.
    const QString descricao = l.descricao.trimmed();
    return Temas::legivelNoHtml(
        QStringLiteral("<tr><td style='padding-right:10px; color:gray'>%1</td>"
                       "<td style='padding-right:10px'>%2</td>"
                       "<td style='padding-right:10px; color:gray'>%3</td>"
                       "<td align='right'>%4</td></tr>"))
        .arg(QDate::fromString(l.vencimento, QStringLiteral("yyyy-MM-dd"))
                 .toString(QStringLiteral("dd/MM")),
            l.pagador.toHtmlEscaped(),
            (descricao.isEmpty() ? ItensCobranca::nome(l.tipo) : descricao).toHtmlEscaped(),
            Texto::dinheiro(l.valor));
}

// O número grande, a contagem, as primeiras linhas e o "e mais".
QString corpoCobrancas(const Inicio::Cobrancas& c, const QColor& cor)
{
    QString linhas;
    for (const Inicio::Lancamento& l : c.primeiros)
        linhas += linhaLancamento(l);
    // With kLinhasPorCard + 3 entries the text says "e mais 3..."; with exactly kLinhasPorCard it
    // is empty and %5 leaves nothing behind.
    const QString mais = c.quantidade > Inicio::kLinhasPorCard
        ? Temas::legivelNoHtml(QStringLiteral("<span style='color:gray'>e mais %1...</span>"))
              .arg(c.quantidade - Inicio::kLinhasPorCard)
        : QString();
    // `linhas` already holds escaped names and must not be escaped again, or its table tags would
    // show up as text.
    return Temas::legivelNoHtml(
        QStringLiteral("<span style='font-size:18pt; color:%1'><b>%2</b></span><br>"
                       "<span style='color:gray'>%3</span>"
                       "<table style='margin-top:6px'>%4</table>%5"))
        .arg(cor.name(), Texto::dinheiro(c.soma),
            Inicio::contagem(
                c.quantidade, QStringLiteral("lançamento"), QStringLiteral("lançamentos")),
            linhas, mais);
}

// O card só aparece a quem pode abrir a tela do link.
bool podeAbrir(const QString& destino)
{
    // "Cobranças em atraso" is a destination of irPara but not a menu name, so its permission is
    // looked up under "Cobranças".
    const QString tela
        = destino == QStringLiteral("Cobranças em atraso") ? QStringLiteral("Cobranças") : destino;
    // An empty code lets the card through without asking for a level; otherwise the level must be
    // above 0.
    const QString codigo = Usuarios::telaDoMenu(tela);
    return codigo.isEmpty() || Usuarios::nivel(codigo) > 0;
}

} // namespace

// The order matters: m_pagina has to be set before the first cartao, which uses it as the card's
// parent, and atualizar runs last because it dereferences avisoTeste and the pointers that cartao
// fills in. The date is fixed here: a later atualizar queries again but keeps the same day.
InicioView::InicioView(QWidget* parent, const QDate& hoje)
    : TelaBase(parent)
    , m_hoje(hoje.isValid() ? hoje : Relogio::hoje())
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea(this);
    rolagem->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the viewport, so the word-wrapped labels reflow when the
    // window changes size.
    rolagem->setWidgetResizable(true);
    fora->addWidget(rolagem);

    auto* pagina = new QWidget(rolagem);
    m_pagina = pagina;
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(rotuloTitulo(QStringLiteral("Início"), pagina));

    avisoTeste = new RotuloRico(pagina);
    avisoTeste->setObjectName(QStringLiteral("avisoTeste"));
    avisoTeste->setTextFormat(Qt::RichText);
    avisoTeste->setWordWrap(true);
    layout->addWidget(avisoTeste);

    auto* grade = new QGridLayout;
    grade->setSpacing(14);
    grade->setColumnStretch(0, 1);
    grade->setColumnStretch(1, 1);
    grade->addWidget(cartao(QStringLiteral("EM ATRASO"), &corpoAtraso, QStringLiteral("Cobranças"),
                         QStringLiteral("Cobranças em atraso")),
        0, 0);
    grade->addWidget(cartao(QStringLiteral("VENCEM NOS PRÓXIMOS 7 DIAS"), &corpoProximos,
                         QStringLiteral("Cobranças"), QStringLiteral("Cobranças")),
        0, 1);
    grade->addWidget(
        cartao(QStringLiteral("O MÊS"), &corpoMes, QStringLiteral("Lançamentos do mês"),
            QStringLiteral("Lançamentos do mês")),
        1, 0);
    grade->addWidget(cartao(QStringLiteral("CONTRATOS"), &corpoContratos,
                         QStringLiteral("Contratos"), QStringLiteral("Contratos")),
        1, 1);
    layout->addLayout(grade);
    // With no destination, this card gets no button and counts as permitted for every user.
    layout->addWidget(cartao(QStringLiteral("LEMBRETES"), &corpoLembretes, QString(), QString()));
    // Takes up the leftover height, so the cards stay at the top of a tall window.
    layout->addStretch();
    rolagem->setWidget(pagina);

    atualizar();
}

// The label belongs to the card and the card to m_pagina, so Qt's parent chain destroys them; the
// caller just places the returned widget in a layout.
QWidget* InicioView::cartao(
    const QString& titulo, QLabel** corpo, const QString& textoDoLink, const QString& destino)
{
    auto* card = new QFrame(m_pagina);
    card->setObjectName(QStringLiteral("cartaoInicio"));
    // The selector by object name keeps the border on the card: QLabel derives from QFrame, so a
    // plain QFrame rule would also reach the labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#cartaoInicio { background: palette(base); border: "
                                       "1px solid palette(mid); border-radius: 10px; }"));
    card->setProperty("titulo", titulo);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(16, 10, 16, 12);
    l->setSpacing(6);

    auto* rotulo = new QLabel(titulo, card);
    rotulo->setStyleSheet(QStringLiteral(
        "color: palette(mid); font-weight: 600; background: transparent; border: none;"));
    l->addWidget(rotulo);

    auto* c = new RotuloRico(card);
    c->setTextFormat(Qt::RichText);
    c->setWordWrap(true);
    c->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    c->setOpenExternalLinks(false);
    c->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->addWidget(c, 1);
    *corpo = c;

    if (!textoDoLink.isEmpty()) {
        auto* link = new QPushButton(textoDoLink + QStringLiteral(" →"), card);
        link->setCursor(Qt::PointingHandCursor);
        l->addWidget(link, 0, Qt::AlignRight);
        // `destino` is captured by copy because the click comes after cartao has returned, when
        // the referenced string may be gone.
        connect(link, &QPushButton::clicked, this, [this, destino] { emit irPara(destino); });
    }
    // Nomes e valores só para quem pode abrir a tela do link.
    const bool permitido = destino.isEmpty() || podeAbrir(destino);
    // Stored on the label because that is what atualizar holds, not the card. It is computed once,
    // so a changed access level takes effect in a new InicioView.
    c->setProperty("permitido", permitido);
    card->setVisible(permitido);
    return card;
}

void InicioView::atualizar()
{
    avisoTeste->setText(Temas::legivelNoHtml(QStringLiteral(
        "<div style='background: rgba(230,170,0,0.18); color: #b08900; padding: 10px; "
        "border-radius: 8px'><b>⚠ Versão de teste.</b> Ainda não use para cobranças de verdade: a "
        "nota fiscal ainda está em teste na Sefin. Os dados que você digitar ficam neste "
        "computador.</div>")));
    // Um card escondido nem lê o banco.
    const auto visivel = [](QLabel* corpo) { return corpo->property("permitido").toBool(); };
    // The property is read instead of isVisible(), which would still be false while the
    // constructor runs, leaving the cards blank on the first fill.
    if (visivel(corpoAtraso))
        corpoAtraso->setText(textoAtraso());
    if (visivel(corpoProximos))
        corpoProximos->setText(textoProximos());
    if (visivel(corpoMes))
        corpoMes->setText(textoMes());
    if (visivel(corpoContratos))
        corpoContratos->setText(textoContratos());
    // Runs without a permission test, and the items are joined as ready rich text.
    const QStringList linhas = Inicio::lembretes(m_hoje);
    corpoLembretes->setText(linhas.isEmpty() ? Temas::legivelNoHtml(
                                QStringLiteral("<span style='color:#2f9e44'>Tudo em dia. ✅</span>"))
                                             : linhas.join(QStringLiteral("<br>")));
}

QString InicioView::textoAtraso() const
{
    // `ok` has to be tested before `quantidade`; otherwise a failed read with a count of zero
    // would be announced as nothing overdue.
    const Inicio::Cobrancas c = Inicio::emAtraso(m_hoje);
    if (!c.ok)
        return naoLido(QStringLiteral("as cobranças em atraso"));
    if (c.quantidade == 0)
        return Temas::legivelNoHtml(QStringLiteral(
            "<span style='font-size:16pt; color:#2f9e44'><b>Nada em atraso</b></span>"));
    return corpoCobrancas(c, Temas::tom(Temas::Tom::Vermelho));
}

QString InicioView::textoProximos() const
{
    const Inicio::Cobrancas c = Inicio::proximos(m_hoje);
    if (!c.ok)
        return naoLido(QStringLiteral("os vencimentos dos próximos 7 dias"));
    if (c.quantidade == 0)
        return Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:gray'>Nenhum vencimento nos próximos 7 dias.</span>"));
    return corpoCobrancas(c, Temas::tom(Temas::Tom::Ambar));
}

QString InicioView::textoMes() const
{
    // Used just for the heading: 15 March 2030 becomes "2030-03". The query below receives the
    // whole date instead.
    const QString competencia = m_hoje.toString(QStringLiteral("yyyy-MM"));
    const Inicio::Mes m = Inicio::doMes(m_hoje);
    if (!m.ok)
        return naoLido(QStringLiteral("os valores do mês"));
    return Temas::legivelNoHtml(
        QStringLiteral("<b>%1</b><table style='margin-top:6px'>"
                       "<tr><td style='padding-right:14px; color:gray'>Lançado no mês</td>"
                       "<td align='right'>%2</td></tr>"
                       "<tr><td style='padding-right:14px; color:gray'>Ainda em aberto</td>"
                       "<td align='right'>%3</td></tr>"
                       "<tr><td style='padding-right:14px; color:gray'>Recebido até hoje</td>"
                       "<td align='right' style='color:#2f9e44'><b>%4</b></td></tr></table>"))
        .arg(Lancamentos::competenciaPorExtenso(competencia).toHtmlEscaped(),
            Texto::dinheiro(m.lancado), Texto::dinheiro(m.emAberto), Texto::dinheiro(m.recebido));
}

QString InicioView::textoContratos() const
{
    QStringList reajustes;
    QStringList terminam;
    // Reports the read separately from the list, so an empty list after a failure is not taken for
    // an absence of contracts.
    bool leu = false;
    const QList<Inicio::Contrato> contratos = Inicio::doCardDeContratos(m_hoje, &leu);
    if (!leu)
        return naoLido(QStringLiteral("os contratos"));
    // The two tests are independent: a contract that is adjusted this month and also ends soon
    // goes into both lists, and one that meets neither appears in neither.
    for (const Inicio::Contrato& c : contratos) {
        const QString nome
            = c.nomeAchado ? c.nome : QStringLiteral("contrato %1").arg(DbLocal::textoId(c.id));
        if (Inicio::reajustaNoMes(c, m_hoje))
            reajustes << nome.toHtmlEscaped()
                    + Temas::legivelNoHtml(QStringLiteral(" <span style='color:gray'>("))
                    + c.indice.toHtmlEscaped() + QStringLiteral(")</span>");
        if (Inicio::terminaEmBreve(c, m_hoje))
            terminam << nome.toHtmlEscaped()
                    + Temas::legivelNoHtml(QStringLiteral(" <span style='color:gray'>(termina em "))
                    + c.fim.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")</span>");
    }
    const QString parteReajustes = reajustes.isEmpty()
        ? Temas::legivelNoHtml(
            QStringLiteral("<span style='color:gray'>Nenhum reajuste neste mês.</span>"))
        : QStringLiteral("<b>Reajuste neste mês:</b><br>") + reajustes.join(QStringLiteral("<br>"));
    // The 60 days are fixed text here, while Inicio::terminaEmBreve makes the choice; a change to
    // one has to be matched in the other.
    const QString parteFim = terminam.isEmpty()
        ? Temas::legivelNoHtml(
            QStringLiteral("<span style='color:gray'>Nenhum contrato termina nos próximos 60 "
                           "dias.</span>"))
        : QStringLiteral("<b>Terminam em breve:</b><br>") + terminam.join(QStringLiteral("<br>"));
    return parteReajustes + QStringLiteral("<br><br>") + parteFim;
}
