#include "VistoriasTela.h"

#include "Assinatura.h"
#include "ModelosDocumento.h"
#include "Vistorias.h"

#include <QDesktopServices>
#include <QUrl>

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace VistoriasTela {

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
    QImageReader leitor(caminho);
    leitor.setDecideFormatFromContent(true);
    const QImage lida = leitor.read();
    if (lida.isNull())
        return {};
    QPixmap p
        = QPixmap::fromImage(lida.scaled(tamanho, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
    const Assinatura::Situacao s
        = idDocumento > 0 ? Assinatura::situacaoDoDocumento(idDocumento) : Assinatura::Situacao();
    if (s.situacao == QLatin1String("assinado"))
        return QStringLiteral("<span style='color:#2f9e44'>✅ Laudo comparativo aprovado</span>");
    if (s.situacao == QLatin1String("recusado")) {
        if (dica)
            *dica = QStringLiteral("Alguém recusou assinar o laudo comparativo. O motivo está no "
                                   "serviço de assinatura (e no e-mail dele).");
        return QStringLiteral("<span style='color:#d64545'>❌ Laudo comparativo contestado</span>");
    }
    if (s.situacao == QLatin1String("aguardando"))
        return QStringLiteral("<span style='color:#b08900'>⏳ Aprovação: falta(m) %1 de %2</span>")
            .arg(s.total - s.assinados)
            .arg(s.total);
    return {};
}

QString rotuloAprovacao(qint64 idDocumento)
{
    const Assinatura::Situacao s
        = idDocumento > 0 ? Assinatura::situacaoDoDocumento(idDocumento) : Assinatura::Situacao();
    if (s.situacao == QLatin1String("assinado"))
        return QStringLiteral("<span style='color:#2f9e44'>✅ Aprovado por todos</span>");
    if (s.situacao == QLatin1String("recusado"))
        return QStringLiteral("<span style='color:#d64545'>❌ Contestado (o motivo está no serviço "
                              "de assinatura)</span>");
    if (s.situacao == QLatin1String("aguardando"))
        return QStringLiteral(
            "<span style='color:#b08900'>⏳ Aguardando a aprovação: %1 de %2</span>")
            .arg(s.total - s.assinados)
            .arg(s.total);
    return {};
}

void abrirNoVisualizador(const QString& caminho)
{
    if (caminho.isEmpty())
        return;
    if (ModelosDocumento::config().abrirArquivo)
        ModelosDocumento::config().abrirArquivo(caminho);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

void dimensionarJanela(QWidget* janela, const QSize& tamanho, const QSize& minimo)
{
    QScreen* tela = janela->parentWidget() ? janela->parentWidget()->screen() : nullptr;
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    int largura = 1152, altura = 648;
    QPoint centro(639, 359);
    if (tela) {
        const QRect g = tela->availableGeometry();
        largura = 9 * g.width() / 10;
        altura = 9 * g.height() / 10;
        centro = QPoint((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2);
    }
    janela->setMinimumSize(qMin(minimo.width(), largura), qMin(minimo.height(), altura));
    janela->resize(qMin(tamanho.width(), largura), qMin(tamanho.height(), altura));
    janela->move(centro.x() - janela->width() / 2, centro.y() - janela->height() / 2);
}

} // namespace VistoriasTela
