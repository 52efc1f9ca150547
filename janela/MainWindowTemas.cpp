#include "MainWindow.h"

#include "CfgApp.h"
#include "MenuLateralPainel.h"
#include "Temas.h"

#include <QApplication>
#include <QFrame>
#include <QPalette>
#include <QStatusBar>

#include <optional>

namespace {

// A fonte do programa antes do primeiro tema: os temas sem fonte própria voltam a ela.
std::optional<QFont>& fonteInicial()
{
    static std::optional<QFont> fonte;
    return fonte;
}

} // namespace

void MainWindow::aplicarTema(const QString& id)
{
    const QColor texto(Temas::cor(id, QStringLiteral("texto")));
    const QColor fundoWidget(Temas::cor(id, QStringLiteral("fundo_widget")));
    const QPalette p = Temas::paleta(id);
    QApplication::setPalette(p);

    if (!fonteInicial())
        fonteInicial() = QApplication::font();
    QFont fonte = *fonteInicial();
    const QStringList familias = Temas::fontes(id);
    if (!familias.isEmpty())
        fonte.setFamilies(familias);
    QApplication::setFont(fonte);

    areaConteudo->setStyleSheet(
        QStringLiteral("QFrame#areaConteudo { background-color: %1; }").arg(fundoWidget.name()));
    temaAtual = id;
    menu->aplicarTema(id);

    qApp->setStyleSheet(Temas::folha(id));

    // Os botões chatos da barra de status leem na cor do texto. Depois da folha
    // de estilo: ao repolir, ela devolveria à barra a paleta do tema anterior.
    QPalette daBarra = p;
    daBarra.setColor(QPalette::ButtonText, texto);
    statusBar()->setPalette(daBarra);
}

void MainWindow::trocarTema()
{
    const QStringList ids = Temas::ids();
    const int proximo = (ids.indexOf(temaAtual) + 1) % int(ids.size());
    const QString id = ids.at(proximo);
    aplicarTema(id);
    if (QString erro; !CfgApp::gravarTema(id, &erro))
        qWarning().noquote() << "[MainWindow] tema não gravado:" << erro;
    mostrarRecado(
        QStringLiteral("Tema: %1 (%2 de %3)").arg(Temas::nome(id)).arg(proximo + 1).arg(ids.size()),
        6000);
}
