// As ações das telas do loteamento que abrem janelas ou perguntam: quem pode
// alterar, "Limpar tudo", a janela "Planta e lotes" e a ficha do lote.
#include "LoteamentosAcoes.h"

#include "Caixas.h"
#include "FichaLote.h"
#include "Imoveis.h"
#include "Loteamentos.h"
#include "LoteamentosView.h"
#include "Usuarios.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace LoteamentosAcoes {

using namespace Loteamentos;

// The refusal notice is shown here, so a caller such as limparTudo or abrirLote just stops on
// false without a message of its own.
bool podeAlterar(QWidget* parent)
{
    if (Usuarios::nivel(QStringLiteral("imoveis")) > 1)
        return true;
    Caixas::informar(parent, QStringLiteral("Loteamentos"),
        QStringLiteral("O seu usuário pode só ver os imóveis (e os loteamentos)."));
    return false;
}

// Reads everything first, builds the question from what was found, asks, and only then calls
// apagarTudo. Each reading has its own success flag, because a failed read looks like an empty
// result and would make the question promise less than what is deleted. False means nothing was
// touched, whether by refusal, failed read, nothing to clear or a "no".
bool limparTudo(QWidget* parent, qint64 idGrupo)
{
    if (idGrupo <= 0 || !podeAlterar(parent))
        return false;
    const QString titulo = QStringLiteral("Limpar tudo");
    bool loteamentoLido = false;
    const Loteamento loteamento = carregar(idGrupo, &loteamentoLido);
    bool desenhoLido = false;
    // Counts only what carregarDesenho accepts: contours of active properties with at least 3
    // points.
    const qsizetype n = carregarDesenho(idGrupo, &desenhoLido).contornos.size();
    if (!desenhoLido || !loteamentoLido) {
        Caixas::alertar(parent, titulo,
            QStringLiteral("Não foi possível ler o desenho do loteamento; nada foi apagado. Tente "
                           "de novo."));
        return false;
    }
    bool livresLidos = false;
    bool todosLidos = false;
    // k is how many lots would go and t how many exist, so t - k stay. With 10 lots of which 7
    // have no link, the question lists 7 to be deleted and says that 3 remain.
    const qsizetype k = lotesSemVinculo(idGrupo, &livresLidos).size();
    const qsizetype t = lotes(idGrupo, &todosLidos).size();
    // Sem saber quantos lotes saem e quantos ficam, a pergunta mentiria.
    if (!livresLidos || !todosLidos) {
        Caixas::alertar(parent, titulo,
            QStringLiteral("Não foi possível ler os lotes do loteamento; nada foi apagado. Tente "
                           "de novo."));
        return false;
    }
    QStringList sai;
    if (k > 0)
        sai << QStringLiteral("• %1 lote(s) sem venda").arg(k);
    if (n > 0)
        sai << QStringLiteral("• o desenho (%1 contorno(s) de lote e as linhas de fundo)").arg(n);
    if (loteamento.temPlanta)
        sai << QStringLiteral("• a planta (a imagem) e as marcas dos lotes nela");
    // An empty list does not yet mean there is nothing to clear: lots with links may still carry
    // marks on a plan that has no image. temDesenhoOuPlanta decides, and it also answers true when
    // it could not read, so a doubt leads to the question and not to a silent exit.
    if (sai.isEmpty()) {
        if (!temDesenhoOuPlanta(idGrupo))
            return false;
        sai << QStringLiteral("• as marcas dos lotes na planta");
    }
    QString pergunta = QStringLiteral("Limpar tudo do loteamento \"%1\", para começar de "
                                      "novo?\n\nSai:\n%2\n\nFicam: o nome, o endereço, o CNPJ e "
                                      "a matrícula (aba Dados)")
                           .arg(loteamento.nome, sai.join(QLatin1Char('\n')));
    if (k < t)
        pergunta += QStringLiteral(", e os %1 lote(s) com venda, reserva, interessado ou outro "
                                   "registro ligado (o histórico não pode ficar sem eles)")
                        .arg(t - k);
    pergunta += QStringLiteral(".\n\nIsso não tem volta.");
    if (!Caixas::confirmar(parent, titulo, pergunta))
        return false;

    // apagarTudo fills the result as counts and a flag; the final message is built from these and
    // not from the numbers read before the question, which may have changed while it was open.
    ResultadoLimpeza resultado;
    QString erro;
    if (!apagarTudo(idGrupo, resultado, &erro)) {
        Caixas::alertar(parent, titulo,
            QStringLiteral("Parou no meio: ") + erro
                + QStringLiteral("\n\nO que já tinha saído não volta; tente de novo."));
        // True even though it failed: part of the data may be gone, so the caller has to reload
        // its screen.
        return true;
    }
    QStringList feito;
    if (resultado.lotesApagados > 0)
        feito << QStringLiteral("%1 lote(s) apagado(s)").arg(resultado.lotesApagados);
    if (resultado.contornosApagados > 0)
        feito << QStringLiteral("o desenho apagado");
    if (resultado.plantaApagada)
        feito << QStringLiteral("a planta apagada");
    // With no lot, contour or plan in the result, the marks are the one thing left that can have
    // been cleared.
    QString texto = QStringLiteral("✅ Pronto: ")
        + (feito.isEmpty() ? QStringLiteral("as marcas na planta apagadas")
                           : feito.join(QStringLiteral(", ")))
        + QStringLiteral(".");
    if (resultado.lotesRestantes > 0)
        texto += QStringLiteral("\n\nFicaram %1 lote(s) com venda ou registro ligado.")
                     .arg(resultado.lotesRestantes);
    texto += QStringLiteral("\n\nAgora: \"Importar lotes...\", \"Importar o desenho...\" e a "
                            "planta em \"Planta e lotes...\".");
    Caixas::informar(parent, titulo, texto);
    return true;
}

// Runs modally and returns when the window closes. The dialog lives on the stack, so the view that
// its layout adopts is destroyed with it.
void abrirPlanta(QWidget* parent, qint64 idGrupo)
{
    QDialog janela(parent);
    janela.setObjectName(QStringLiteral("janelaPlanta"));
    bool lido = false;
    const QString nome = carregar(idGrupo, &lido).nome;
    janela.setWindowTitle(QStringLiteral("Planta e lotes - ")
        + (lido ? nome : QStringLiteral("(não foi possível ler o nome)")));
    // Uses the parent's screen, then the primary one, then a fixed 1280x720 area, so the size
    // below can be worked out even with no screen.
    const QScreen* monitor
        = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = monitor ? monitor->availableGeometry() : QRect(0, 0, 1280, 720);
    const int w = area.width();
    const int h = area.height();
    // Both sizes are capped at 9/10 of the free area, so that the minimum cannot exceed a small
    // screen. On 1280x720 the window opens at 1152x648; on an area 500 wide the minimum width
    // drops from 480 to 450.
    janela.setMinimumSize(qMin(480, 9 * w / 10), qMin(360, 9 * h / 10));
    janela.resize(qMin(1400, 9 * w / 10), qMin(900, 9 * h / 10));
    QRect lugar = janela.geometry();
    lugar.moveCenter(area.center());
    janela.move(lugar.topLeft());

    auto* v = new QVBoxLayout(&janela);
    auto* vista = new LoteamentosView;
    v->addWidget(vista, 1);
    vista->fixarLoteamento(idGrupo);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    fechar->setFixedWidth(170);
    QObject::connect(fechar, &QPushButton::clicked, &janela, &QDialog::accept);
    vista->montarBarraDaPlanta(fechar);
    janela.exec();
}

// An id above 0 opens the stored lot; otherwise a blank lot of idLoteamento is prepared. Only the
// new lot requires the right to change at this point, so a user who can only view still reaches
// the form of a stored one.
bool abrirLote(QWidget* parent, qint64 idImovel, qint64 idLoteamento, bool editar)
{
    Lote lote;
    if (idImovel > 0) {
        bool ok = false;
        lote = carregarLote(idImovel, &ok);
        // carregarLote reports a missing lot as a successful read with id 0, so both conditions
        // are tested and each has its own message.
        if (!ok || lote.idImovel <= 0) {
            Caixas::alertar(parent, QStringLiteral("Lote"),
                ok ? QStringLiteral("Este lote não existe mais.")
                   : QStringLiteral("Não foi possível ler o lote. Tente de novo."));
            return false;
        }
    } else {
        if (!podeAlterar(parent))
            return false;
        lote.idGrupo = idLoteamento;
    }
    return fichaLote(parent, lote, editar);
}

// lote is both input and output: it receives the form's version only when something changed, and
// otherwise keeps the caller's values.
bool fichaLote(QWidget* parent, Lote& lote, bool editar)
{
    FichaLote ficha(parent, lote, editar);
    ficha.exec();
    if (ficha.alterado())
        lote = ficha.lote();
    return ficha.alterado();
}

// The return value says whether the opening was dealt with here, not whether anything was saved;
// that goes in mudou, which may be null. False is returned only for a property or group that is
// not a loteamento, and then mudou is left untouched.
bool abrirDoCadastro(QWidget* pai, qint64 idImovel, qint64 idGrupo, bool editar, bool* mudou)
{
    bool lido = true;
    // For a stored property the group is read from the database and replaces the one received; the
    // parameter counts only for a new one.
    if (idImovel > 0)
        idGrupo = Imoveis::grupoDoImovel(idImovel, &lido);
    // The short circuit keeps lido false when the first read failed; otherwise ehLoteamento sets
    // it again. One test below thus covers both reads.
    const bool eh = lido && ehLoteamento(idGrupo, &lido);
    // Sem saber, o lote não abre na ficha de um imóvel qualquer.
    if (!lido) {
        Caixas::alertar(pai, QStringLiteral("Loteamentos"),
            QStringLiteral("Não foi possível ver se o imóvel é de um loteamento; nada foi "
                           "aberto. Tente de novo."));
        if (mudou)
            *mudou = false;
        return true;
    }
    if (!eh)
        return false;
    const bool gravou = abrirLote(pai, idImovel, idGrupo, editar);
    if (mudou)
        *mudou = gravou;
    return true;
}

} // namespace LoteamentosAcoes
