// O painel "Lotes" da ficha do loteamento, no cadastro de imóveis: o resumo
// dos lotes, da planta e do desenho, e as ações sobre eles.
#include "LotesPainel.h"

#include "Loteamentos.h"
#include "LoteamentosAcoes.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace Loteamentos;

const QString loteamento = QStringLiteral("loteamento");
const QString paraAlterar = QStringLiteral("Para usar, clique em \"Alterar\".");

// The label is created without a parent; adding it to the panel's layout gives it one. The format
// is fixed as rich text so that the tags are interpreted whatever the content.
QLabel* rotuloRico()
{
    auto* l = new QLabel;
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

// The host calls atualizar with the state of the group, and the panel rebuilds its summary and its
// buttons from fresh reads. Actions started here write immediately, and gravouNaHora tells the
// host about it. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class PainelDosLotes : public ImoveisExtensoes::PainelDoGrupo
{
    Q_OBJECT

public:
    explicit PainelDosLotes(QWidget* pai)
        : PainelDoGrupo(pai)
    {
        auto* v = new QVBoxLayout(this);
        m_resumo = rotuloRico();
        m_resumo->setObjectName(QStringLiteral("resumoLotes"));
        v->addWidget(m_resumo);

        auto* linha = new QHBoxLayout;
        m_planta = new QPushButton(QStringLiteral("Planta e lotes..."));
        m_planta->setToolTip(QStringLiteral(
            "A planta do loteamento com um marcador em cada lote, na cor da situação; pôr a "
            "planta, marcar os lotes e abrir a ficha de cada um"));
        m_importar = new QPushButton(QStringLiteral("Importar lotes..."));
        m_importarDesenho
            = new QPushButton(QStringLiteral("Importar o desenho dos lotes (DWG ou DXF)..."));
        m_limparDesenho = new QPushButton(QStringLiteral("Limpar o desenho..."));
        m_limparTudo = new QPushButton(QStringLiteral("Limpar tudo..."));
        for (QPushButton* b :
            {m_planta, m_importar, m_importarDesenho, m_limparDesenho, m_limparTudo})
            linha->addWidget(b);
        linha->addStretch();
        v->addLayout(linha);

        m_ajuda = rotuloRico();
        m_ajuda->setStyleSheet(QStringLiteral("color: palette(mid);"));
        v->addWidget(m_ajuda);
        v->addStretch();

        // No result is checked here, unlike in acao: the signal goes out whenever abrirPlanta
        // returns, so the host hears of it even if nothing was changed.
        connect(m_planta, &QPushButton::clicked, this, [this] {
            if (m_id <= 0)
                return;
            LoteamentosAcoes::abrirPlanta(this, m_id);
            emit gravouNaHora();
        });
        connect(m_importar, &QPushButton::clicked, this,
            [this] { acao(LoteamentosAcoes::importarPlanilha); });
        connect(m_importarDesenho, &QPushButton::clicked, this,
            [this] { acao(LoteamentosAcoes::importarDesenho); });
        connect(m_limparDesenho, &QPushButton::clicked, this,
            [this] { acao(LoteamentosAcoes::limparDesenho); });
        connect(m_limparTudo, &QPushButton::clicked, this,
            [this] { acao(LoteamentosAcoes::limparTudo); });
    }

    // m_id has to be set before the buttons are refreshed, because atualizarBotoes and the click
    // handlers work from it and not from the state received.
    void atualizar(const ImoveisExtensoes::EstadoDoGrupo& e) override
    {
        m_id = e.idGrupo;
        m_planta->setVisible(e.tipo == loteamento);
        m_importar->setVisible(e.tipo == loteamento);
        atualizarResumo(e);
        atualizarBotoes(e.travado);
    }

private:
    // Shared path of the import and clear buttons. The function receives this panel as the parent
    // widget, and gravouNaHora is emitted only when it returns true, so a false result leaves the
    // host undisturbed.
    void acao(bool (*fazer)(QWidget*, qint64))
    {
        if (m_id > 0 && fazer(this, m_id))
            emit gravouNaHora();
    }

    // The early returns go from unsaved group to failed read to empty list, each with its own
    // text. The order keeps a failed read from being shown as a development without lots.
    void atualizarResumo(const ImoveisExtensoes::EstadoDoGrupo& e)
    {
        if (e.tipo != loteamento)
            return;
        if (e.idGrupo <= 0) {
            m_resumo->setText(QStringLiteral(
                "Salve o loteamento primeiro; depois, ponha os lotes e a planta aqui."));
            return;
        }
        bool leuLotes = false;
        const QList<Lote> todos = lotes(e.idGrupo, &leuLotes);
        if (!leuLotes) {
            m_resumo->setText(QStringLiteral("Não foi possível ler os lotes do loteamento."));
            return;
        }
        if (todos.isEmpty()) {
            m_resumo->setText(QStringLiteral(
                "Nenhum lote ainda: \"Importar lotes...\" (da planilha) ou \"Cadastrar um lote "
                "neste loteamento\" (na aba Dados)."));
            return;
        }
        QHash<QString, int> porSituacao;
        int marcados = 0;
        for (const Lote& l : todos) {
            ++porSituacao[situacaoDoLote(l)];
            // A negative coordinate means that the lot has no mark, so both must be zero or more
            // to count; a mark exactly on the left or top edge still counts.
            if (l.mapaX >= 0 && l.mapaY >= 0)
                ++marcados;
        }
        QStringList pecas;
        // Walking situacoes() instead of the hash gives a fixed order and also shows situations
        // without lots, since value() returns 0 for a missing key.
        for (const Situacao& s : situacoes())
            pecas << QStringLiteral("<span style='color:%1'>●</span> %2 %3")
                         .arg(s.cor.name())
                         .arg(porSituacao.value(s.codigo))
                         .arg(s.rotulo.toLower());
        bool leuPlanta = false;
        const bool planta = Loteamentos::carregar(e.idGrupo, &leuPlanta).temPlanta;
        bool desenhoLido = false;
        const Desenho desenho = carregarDesenho(e.idGrupo, &desenhoLido);
        int comContorno = 0;
        // The count goes through the lots, not the outlines, so it cannot exceed the total. With
        // 12 lots and 10 outlines, 8 of them belonging to listed lots, the text says 8 of 12.
        for (const Lote& l : todos)
            if (desenho.contornos.contains(l.idImovel))
                ++comContorno;
        const int total = static_cast<int>(todos.size());
        // The total fills %1 first; the three texts then go into one arg() call, which replaces %2
        // to %4 in a single pass, so a percent sign inside one text is not taken for another
        // placeholder. With 12 lots, 5 marked and a plan present, the plan part ends in "5 de 12
        // lotes marcados nela".
        QString t = QStringLiteral("<b>%1 lotes</b>: %2<br>Planta: %3%4")
                        .arg(total)
                        .arg(pecas.join(QStringLiteral(" · ")),
                            !leuPlanta   ? QStringLiteral("não foi possível ler")
                                : planta ? QStringLiteral("sim")
                                         : QStringLiteral("ainda não (\"Planta e lotes...\")"),
                            planta ? QStringLiteral(" · %1 de %2 lotes marcados nela")
                                         .arg(marcados)
                                         .arg(total)
                                   : QString());
        if (!desenhoLido)
            t += QStringLiteral("<br>Desenho dos lotes: não foi possível ler");
        else if (comContorno > 0)
            t += QStringLiteral("<br>Desenho dos lotes: %1 de %2 com o contorno")
                     .arg(comContorno)
                     .arg(total);
        else
            t += QStringLiteral("<br>Desenho dos lotes: ainda não (\"Importar o desenho dos lotes "
                                "(DWG ou DXF)...\")");
        m_resumo->setText(t);
    }

    void atualizarBotoes(bool travado)
    {
        // The flag starts as true because ehLoteamento is not called when m_id is 0. An unsaved
        // group therefore gets an empty help text, not the message about a failed read.
        bool lido = true;
        const bool eh = m_id > 0 && ehLoteamento(m_id, &lido);
        // The plan button depends only on the group being a development, so it stays available
        // while the record is locked.
        m_planta->setEnabled(eh);
        const QList<QPushButton*> acoes
            = {m_importar, m_importarDesenho, m_limparDesenho, m_limparTudo};
        // This branch also avoids the reads below, whose results would not matter while the
        // actions are disabled.
        if (!eh || travado) {
            for (QPushButton* b : acoes) {
                b->setEnabled(false);
                b->setToolTip(paraAlterar);
            }
            // Three outcomes: a locked development explains which actions need "Alterar", a group
            // that was read and is not a development shows nothing, and a failed read asks to
            // reopen.
            m_ajuda->setText(eh ? QStringLiteral("Para importar ou limpar, clique em "
                                                 "<b>Alterar</b>. A planta e a ficha de cada "
                                                 "lote abrem sem ele.")
                    : lido      ? QString()
                                : QStringLiteral("Não foi possível ler o loteamento; feche e "
                                                      "abra de novo."));
            return;
        }
        bool lotesLidos = false;
        bool livresLidos = false;
        const qsizetype n = lotes(m_id, &lotesLidos).size();
        // These are the lots that lotesSemVinculo returns; their number decides below both whether
        // a spreadsheet may be imported and whether there is something to clear.
        const qsizetype livres = lotesSemVinculo(m_id, &livresLidos).size();
        bool desenhoLido = false;
        const bool contorno = !carregarDesenho(m_id, &desenhoLido).contornos.isEmpty();

        // Sem saber se há lotes, importar a planilha por cima não é oferecido.
        m_importar->setEnabled(lotesLidos && livresLidos && (n == 0 || livres == 0));
        m_importar->setToolTip(livres > 0
                ? QStringLiteral("O loteamento já tem lotes. Para importar a planilha de novo, "
                                 "use \"Limpar tudo...\" (ou \"Limpar o desenho...\" marcando "
                                 "\"apagar os lotes sem venda\"). Para um lote a mais: "
                                 "\"Cadastrar um lote neste loteamento\" (aba Dados).")
                : QStringLiteral("Cadastra os lotes de uma planilha (CSV): quadra; lote; área; "
                                 "declividade [; frente; fundos; valor]"));
        // Sem ler o desenho, importar outro por cima não é oferecido.
        m_importarDesenho->setEnabled(desenhoLido && !contorno);
        // The explanation depends on the outlines alone, so when the drawing could not be read the
        // button is disabled but may still carry the general description.
        m_importarDesenho->setToolTip(contorno
                ? QStringLiteral("O loteamento já tem o desenho. Para importar de novo, use "
                                 "\"Limpar o desenho...\" antes.")
                : QStringLiteral("O desenho do topógrafo, em DWG ou DXF: cada lote pintado "
                                 "inteiro na planta, e a localização (latitude e longitude) de "
                                 "cada lote"));
        // Either free lots or an outline is enough, because the action can remove both.
        m_limparDesenho->setEnabled(livres > 0 || contorno);
        m_limparDesenho->setToolTip(
            QStringLiteral("Apaga o desenho importado (os contornos dos lotes e o fundo) e, se "
                           "quiser, os lotes sem venda, para importar de novo do zero"));
        m_limparTudo->setEnabled(temDesenhoOuPlanta(m_id));
        m_limparTudo->setToolTip(QStringLiteral(
            "Para começar de novo: apaga o desenho, a planta e os lotes sem venda. Ficam o nome, "
            "o endereço, o CNPJ, a matrícula e os lotes com venda ou registro ligado."));
        m_ajuda->setText(QStringLiteral("Importar e limpar gravam na hora (cada um pede "
                                        "confirmação antes): o <b>Cancelar</b> não desfaz."));
    }

    // Id of the group last passed to atualizar; 0 or less means that it has not been saved, and
    // the handlers then do nothing.
    qint64 m_id = 0;
    QLabel* m_resumo = nullptr;
    QPushButton* m_planta = nullptr;
    QPushButton* m_importar = nullptr;
    QPushButton* m_importarDesenho = nullptr;
    QPushButton* m_limparDesenho = nullptr;
    QPushButton* m_limparTudo = nullptr;
    QLabel* m_ajuda = nullptr;
};

} // namespace

namespace LotesPainel {

// The panel is handed back as its base type, which keeps the class private to this file; pai is
// passed on to the base constructor.
ImoveisExtensoes::PainelDoGrupo* criar(QWidget* pai)
{
    return new PainelDosLotes(pai);
}

} // namespace LotesPainel

#include "LotesPainel.moc"
