/*
 * Helpers for the inspection windows: marks and labels as text, photos scaled for display,
 * buttons, and the size and place of a window. They keep no state between calls and work from
 * their arguments, the approval read for a document, the image file or the current screen. Window
 * placement is split in two: one function does the arithmetic without touching a widget, the other
 * finds the screen and applies the result.
 */
#include "VistoriasTela.h"

#include "Assinatura.h"
#include "LeitorImagem.h"
#include "ModelosDocumento.h"
#include "Temas.h"
#include "Vistorias.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace VistoriasTela {

// The order of the tests is the priority: a missing exit photo comes first, then a recorded
// result, and only without one does the similarity count. A negative similarity means there is no
// score; 0.8 is already green and 0.79 is yellow.
QString marcaDoPar(const Vistorias::Par& par)
{
    if (par.foto_saida.isEmpty())
        return QStringLiteral("⚪");
    if (par.resultado == QLatin1String("igual"))
        return QStringLiteral("✅");
    if (par.resultado == QLatin1String("mudou"))
        return QStringLiteral("\u2757");
    if (par.semelhanca < 0)
        return QStringLiteral("·");
    return par.semelhanca >= 0.8 ? QStringLiteral("🟢") : QStringLiteral("🟡");
}

QPixmap carregarFotoComDestaque(const QString& caminho, const QSize& tamanho, const QRectF& regiao)
{
    const QImage lida = LeitorImagem::ler(caminho, LeitorImagem::kFotoGuardada, false).imagem;
    if (lida.isNull())
        return {};
    QPixmap p
        = QPixmap::fromImage(lida.scaled(tamanho, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // regiao is in fractions of the image, so it is scaled by the pixmap's real size, which may be
    // smaller than tamanho, and widened by 6 pixels on each side. On 400 x 300, a region at 0.25,
    // 0.5 sized 0.5 x 0.25 is drawn at 94, 144 with 212 x 87.
    if (regiao.width() != 0 || regiao.height() != 0) {
        QPainter pintor(&p);
        pintor.setRenderHint(QPainter::Antialiasing);
        pintor.setPen(QPen(QColor(QStringLiteral("#ffc107")), 3));
        pintor.setBrush(Qt::NoBrush);
        const double w = p.width(), h = p.height();
        pintor.drawRect(QRectF(regiao.x() * w - 6, regiao.y() * h - 6, regiao.width() * w + 12,
            regiao.height() * h + 12));
    }
    return p;
}

QString rotuloAssinatura(qint64 idDocumento, QString* dica)
{
    if (dica)
        dica->clear();
    // Starts true so that having no document gives an empty label and not a reading error.
    bool leu = true;
    const Assinatura::Situacao s = idDocumento > 0
        ? Assinatura::situacaoDoDocumento(idDocumento, &leu)
        : Assinatura::Situacao();
    if (!leu)
        return QStringLiteral("Não foi possível ler a aprovação do laudo comparativo.");
    if (s.situacao == QLatin1String("assinado"))
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#2f9e44'>✅ Laudo comparativo aprovado</span>"));
    if (s.situacao == QLatin1String("recusado")) {
        if (dica)
            *dica = QStringLiteral("Alguém recusou assinar o laudo comparativo. O motivo está no "
                                   "serviço de assinatura (e no e-mail dele).");
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#d64545'>❌ Laudo comparativo contestado</span>"));
    }
    if (s.situacao == QLatin1String("aguardando"))
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#b08900'>⏳ Aprovação: falta(m) %1 de %2</span>"))
            .arg(s.total - s.assinados)
            .arg(s.total);
    return {};
}

QString rotuloAprovacao(qint64 idDocumento)
{
    bool leu = true;
    const Assinatura::Situacao s = idDocumento > 0
        ? Assinatura::situacaoDoDocumento(idDocumento, &leu)
        : Assinatura::Situacao();
    if (!leu)
        return QStringLiteral("Não foi possível ler a aprovação do laudo.");
    if (s.situacao == QLatin1String("assinado"))
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#2f9e44'>✅ Aprovado por todos</span>"));
    if (s.situacao == QLatin1String("recusado"))
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#d64545'>❌ Contestado (o motivo está no serviço "
                           "de assinatura)</span>"));
    if (s.situacao == QLatin1String("aguardando"))
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#b08900'>⏳ Aguardando a aprovação: %1 de %2</span>"))
            .arg(s.total - s.assinados)
            .arg(s.total);
    return {};
}

void abrirNoVisualizador(const QString& caminho)
{
    if (caminho.isEmpty())
        return;
    // The program's own way of opening files wins when one is configured; the desktop's is the
    // fallback.
    if (ModelosDocumento::config().abrirArquivo)
        ModelosDocumento::config().abrirArquivo(caminho);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

QPushButton* botao(QWidget* pai, QBoxLayout* layout, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    // Inside a dialog, Enter would otherwise press a button the user did not choose.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

// Limits the size and the minimum to nine tenths of the available area and centres the window
// there. With 1920 x 1080 from 0, 0, a wish of 1000 x 1200 becomes 1000 x 972 at 459, 53. A null
// area falls back on the fixed values, which are those of a 1280 x 720 screen.
Medidas medidasDaJanela(const QRect& disponivel, const QSize& tamanho, const QSize& minimo)
{
    int w = 1152, h = 648;
    QPoint centro(639, 359);
    if (!disponivel.isNull()) {
        w = 9 * disponivel.width() / 10;
        h = 9 * disponivel.height() / 10;
        centro = QPoint((disponivel.left() + disponivel.right()) / 2,
            (disponivel.top() + disponivel.bottom()) / 2);
    }
    Medidas m;
    m.minimo = QSize(qMin(minimo.width(), w), qMin(minimo.height(), h));
    const QSize s(qMin(tamanho.width(), w), qMin(tamanho.height(), h));
    m.geometria = QRect(QPoint(centro.x() - s.width() / 2, centro.y() - s.height() / 2), s);
    return m;
}

void dimensionarJanela(QWidget* janela, const QSize& tamanho, const QSize& minimo)
{
    // The parent's screen comes first, so that with several monitors the window opens where the
    // user is working.
    QScreen* tela = nullptr;
    if (QWidget* pai = janela->parentWidget())
        tela = pai->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    const Medidas m = medidasDaJanela(tela ? tela->availableGeometry() : QRect(), tamanho, minimo);
    janela->setMinimumSize(m.minimo);
    janela->resize(m.geometria.size());
    janela->move(m.geometria.topLeft());
}

} // namespace VistoriasTela
