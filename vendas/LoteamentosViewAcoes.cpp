// As ações da tela do loteamento: marcar os lotes na planta, pôr e girar a
// planta e abrir a ficha do lote.
#include "LoteamentosView.h"

#include "Caixas.h"
#include "LeitorImagem.h"
#include "LoteamentosAcoes.h"
#include "MapaLotesWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>

namespace {

// A primeira página do PDF com o lado maior em 4000 px (os produtos cortados,
// não arredondados); nula quando o PDF não abre ou não tem página.
QImage primeiraPagina(const QString& arquivo)
{
    // The page size is read before rendering, because the scale depends on the longer side. A file
    // that fails to load, has no pages or reports an empty page size returns a null image, which
    // escolherPlanta turns into a message.
    QPdfDocument pdf;
    if (pdf.load(arquivo) != QPdfDocument::Error::None || pdf.pageCount() < 1)
        return {};
    const QSizeF pontos = pdf.pagePointSize(0);
    const double maior = qMax(pontos.width(), pontos.height());
    if (maior <= 0)
        return {};
    // The same factor applies to both sides, so the proportions hold: a page of 1000 x 500 points
    // gives a factor of 4 and an image of 4000 x 2000 pixels.
    const double s = 4000.0 / maior;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage imagem = pdf.render(
        0, QSize(static_cast<int>(pontos.width() * s), static_cast<int>(pontos.height() * s)));
    QApplication::restoreOverrideCursor();
    return imagem;
}

} // namespace

// Turning the mode on needs permission to change; when refused, the button is unchecked and the
// mode stays as it was. The signal blockers keep setChecked from emitting the button's signals
// while the code itself sets its state.
void LoteamentosView::definirModoMarcar(bool ligar)
{
    if (ligar && !LoteamentosAcoes::podeAlterar(this)) {
        const QSignalBlocker bloqueio(m_marcar);
        m_marcar->setChecked(false);
        return;
    }
    m_modoMarcar = ligar;
    {
        const QSignalBlocker bloqueio(m_marcar);
        m_marcar->setChecked(ligar);
    }
    m_mapa->setModoMarcar(ligar);
    m_aviso->setVisible(ligar);
    if (!ligar)
        return;
    m_aviso->setText(QStringLiteral("📍 Escolha o lote na lista e clique na planta onde ele fica."));
    // With no lot selected, the first one without a mark becomes the selection, so the next click
    // on the plan already has a target. If every lot is marked, nothing is selected here.
    if (loteSelecionado() <= 0) {
        for (const Loteamentos::Lote& l : m_lotes) {
            if (!l.marcado()) {
                atualizarLotes(l.idImovel);
                // Leaving the loop at once matters beyond saving time: atualizarLotes reads the
                // lots again, and this loop is walking m_lotes.
                break;
            }
        }
    }
    aoSelecionarLote();
}

void LoteamentosView::marcarPonto(double x, double y)
{
    const qint64 id = loteSelecionado();
    if (id <= 0) {
        m_aviso->setText(QStringLiteral("📍 Escolha primeiro o lote na lista."));
        return;
    }
    QString erro;
    if (!Loteamentos::marcarNaPlanta(id, x, y, &erro)) {
        Caixas::alertar(this, QStringLiteral("Loteamentos"),
            QStringLiteral("Não foi possível marcar: ") + erro);
        return;
    }
    // O próximo sem marca, na ordem do loteamento inteiro (os filtros não contam).
    qint64 proximo = id;
    // The search covers only lots after the one just marked and does not wrap around. With lots 1
    // to 4, 2 just marked and 3 marked earlier, the selection moves to 4; if none qualifies, it
    // stays on 2.
    bool depois = false;
    for (const Loteamentos::Lote& l : m_lotes) {
        if (depois && !l.marcado()) {
            proximo = l.idImovel;
            break;
        }
        // The flag changes after the test above, so the current lot cannot be picked as its own
        // successor even though m_lotes still holds it as read before the mark.
        depois = depois || l.idImovel == id;
    }
    atualizarLotes(proximo);
}

void LoteamentosView::abrirLote(qint64 idImovel)
{
    if (m_atual <= 0)
        return;
    if (LoteamentosAcoes::abrirLote(this, idImovel, m_atual, false))
        atualizarLotes(idImovel);
}

void LoteamentosView::escolherPlanta()
{
    // The id is copied first because the file dialog runs its own event loop; the image is stored
    // under the development that was current when the action began.
    const qint64 g = m_atual;
    if (g < 1 || !LoteamentosAcoes::podeAlterar(this))
        return;
    const QString arquivo = QFileDialog::getOpenFileName(this,
        QStringLiteral("Planta do loteamento"), QDir::homePath(),
        QStringLiteral("Planta (*.pdf *.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff)"));
    if (arquivo.isEmpty())
        return;
    const QString titulo = QStringLiteral("Planta");
    QImage imagem;
    if (arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        imagem = primeiraPagina(arquivo);
        if (imagem.isNull()) {
            Caixas::alertar(this, titulo, QStringLiteral("Não consegui abrir este PDF."));
            return;
        }
    } else {
        // O limite de memória do leitor de imagens fica como está: uma planta
        // grande em JPEG é lida já reduzida ao tamanho em que fica guardada.
        const LeitorImagem::Lida lida = LeitorImagem::ler(arquivo, LeitorImagem::kPlanta);
        // Only the too-large case is handled here, since it can suggest the PDF instead. Other
        // reading failures reach the null-image check below.
        if (lida.falha == LeitorImagem::Falha::GrandeDemais) {
            Caixas::alertar(
                this, titulo, lida.erro + QStringLiteral(" Se for o caso, use o PDF da planta."));
            return;
        }
        imagem = lida.imagem;
    }
    if (imagem.isNull()) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não consegui abrir este arquivo. Tente uma imagem JPG ou PNG."));
        return;
    }
    QString erro;
    if (!Loteamentos::gravarPlanta(g, imagem, &erro)) {
        Caixas::alertar(this, titulo, erro);
        return;
    }
    // The map receives the plan as read back from storage, not the image just opened, and the same
    // read refreshes m_plantaLida.
    const QImage guardada = Loteamentos::planta(g, &m_plantaLida);
    m_temPlanta = !guardada.isNull();
    m_mapa->setPlanta(guardada);
    atualizarLotes(loteSelecionado());
    Caixas::informar(this, titulo,
        QStringLiteral("Planta guardada. A rodinha do mouse aproxima e afasta; arrastar move a "
                       "planta.\n\nSe ela ficou deitada, use \"Girar a planta\".\n\nAs marcas dos "
                       "lotes ficam no mesmo lugar se a planta nova for a mesma (só com outra "
                       "resolução). Se mudou o desenho, confira as marcas."));
}

void LoteamentosView::girarPlanta()
{
    const qint64 g = m_atual;
    // A drawing with outlines is enough to allow the turn, even without a plan image.
    if (g < 1 || (!m_temPlanta && m_contornos.isEmpty()) || !LoteamentosAcoes::podeAlterar(this))
        return;
    QString erro;
    if (!Loteamentos::girarMarcas(g, &erro)) {
        Caixas::alertar(this, QStringLiteral("Planta"), erro);
        return;
    }
    // Both the plan and the lots are read again after the turn, so the map does not combine a new
    // image with old mark positions.
    const QImage guardada = Loteamentos::planta(g, &m_plantaLida);
    m_temPlanta = !guardada.isNull();
    m_mapa->setPlanta(guardada);
    atualizarLotes(loteSelecionado());
}
