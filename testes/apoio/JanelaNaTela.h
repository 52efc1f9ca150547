#pragma once

#include "Apoio.h"
#include "Escritorio.h"
#include "MainWindow.h"
#include "MenuLateralPainel.h"
#include "Usuarios.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

// O que os testes da janela principal numa tela de notebook repetem: o banco
// com o escritório pequeno, a janela aberta, a letra maior e o menu lateral
// com as Configurações e as partes abertas, rolando.
namespace JanelaNaTela {

// Ninguém logado, um banco novo em `banco` e nele o escritório pequeno.
inline bool novoEscritorio(std::unique_ptr<Apoio::BancoTeste>* banco,
    Apoio::Escritorio::Pequeno* escritorio, QString* erro)
{
    Usuarios::sair();
    *banco = std::make_unique<Apoio::BancoTeste>();
    if (!(*banco)->aberto()) {
        *erro = (*banco)->erro();
        return false;
    }
    return Apoio::Escritorio::montarPequeno(escritorio, erro);
}

// A janela aberta na tela e exposta; com `maximizada`, também já maximizada.
inline bool abrir(MainWindow* w, bool maximizada)
{
    w->abrirNaTela();
    return QTest::qWaitForWindowExposed(w)
        && (!maximizada || QTest::qWaitFor([w] { return w->isMaximized(); }));
}

// A letra da aplicação em `pontos` (0: a de sempre) enquanto este objeto vive.
class LetraMaior
{
public:
    explicit LetraMaior(int pontos)
        : m_antes(QApplication::font())
    {
        if (pontos <= 0)
            return;
        QFont maior = m_antes;
        maior.setPointSize(pontos);
        QApplication::setFont(maior);
    }
    ~LetraMaior() { QApplication::setFont(m_antes); }
    LetraMaior(const LetraMaior&) = delete;
    LetraMaior& operator=(const LetraMaior&) = delete;

private:
    QFont m_antes;
};

// O primeiro botão à vista no menu cujo texto passa em `qual`; nulo sem ele.
inline QPushButton* doMenu(QScrollArea* menu, const std::function<bool(const QString&)>& qual)
{
    for (QPushButton* b : menu->findChildren<QPushButton*>())
        if (b->isVisible() && qual(b->text()))
            return b;
    return nullptr;
}

// Abre as Configurações no menu e, com elas abertas, Cadastros e depois Dia a
// dia (cada parte aberta dobra a anterior). false, com o que faltou em `erro`.
inline bool abrirConfiguracoesEPartes(MainWindow* w, QString* erro)
{
    QScrollArea* menu = w->menuLateral()->area();
    QPushButton* configuracoes = doMenu(
        menu, [](const QString& t) { return t.startsWith(QStringLiteral("Configurações")); });
    if (!configuracoes) {
        *erro = QStringLiteral("sem Configurações no menu");
        return false;
    }
    QTest::mouseClick(configuracoes, Qt::LeftButton);
    if (!QTest::qWaitFor([w] {
            const auto assuntos = w->menuLateral()->botoesDasSecoesConfig();
            return !assuntos.isEmpty() && assuntos.last()->isVisible();
        })) {
        *erro = QStringLiteral("os assuntos das Configurações não apareceram");
        return false;
    }
    for (const QString& secao : {QStringLiteral("Cadastros"), QStringLiteral("Dia a dia")}) {
        QPushButton* cabecalho
            = doMenu(menu, [&secao](const QString& t) { return t.endsWith(secao); });
        if (!cabecalho) {
            *erro = QStringLiteral("sem a parte ") + secao;
            return false;
        }
        if (cabecalho->text().startsWith(QStringLiteral("▸")))
            QTest::mouseClick(cabecalho, Qt::LeftButton);
        if (!QTest::qWaitFor(
                [cabecalho] { return cabecalho->text().startsWith(QStringLiteral("▾")); })) {
            *erro = QStringLiteral("a parte %1 não abriu").arg(secao);
            return false;
        }
    }
    return Apoio::esvaziarFila();
}

// A barra de rolagem do menu sempre à vista (como num menu que não cabe).
inline bool menuRolando(MainWindow* w)
{
    QScrollArea* menu = w->menuLateral()->area();
    menu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return QTest::qWaitFor([menu] { return menu->verticalScrollBar()->isVisible(); });
}

} // namespace JanelaNaTela
