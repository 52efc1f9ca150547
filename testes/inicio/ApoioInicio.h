#pragma once

#include "Apoio.h"
#include "Caixas.h"
#include "MeuCadastroPaginas.h"
#include "MeuCadastroView.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// Apoio dos testes da tela de configurações: banco novo, os ganchos da janela
// principal trocados por um relógio de minutos em memória e as caixas respondidas.
namespace ApoioInicio {

struct Sessao
{
    Sessao()
    {
        banco = std::make_unique<Apoio::BancoTeste>();
        MeuCadastroPaginas::definirGanchos({
            [](QWidget* pai) -> QWidget* {
                auto* aba = new QWidget(pai);
                aba->setProperty("deTeste", true);
                return aba;
            },
            [](QWidget*) { return false; },
            [this] { return minutos; },
            [this](int m) { minutos = m; },
        });
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            caixas << p.titulo + QStringLiteral(": ") + p.texto;
            return resposta(p);
        });
    }
    ~Sessao()
    {
        Caixas::definirRespondedor({});
        MeuCadastroPaginas::definirGanchos({});
        banco.reset();
    }
    bool pronta() const { return banco->aberto(); }

    std::unique_ptr<Apoio::BancoTeste> banco;
    int minutos = 10;
    QStringList caixas;
    std::function<int(const Caixas::Pedido&)> resposta = [](const Caixas::Pedido&) { return 0; };
};

template <typename T = QLineEdit> T* campo(QWidget* tela, const char* nome)
{
    return tela->findChild<T*>(QString::fromLatin1(nome));
}

// Os botões da ficha; a página do crédito tem os seus Alterar, Cancelar e Salvar.
inline QPushButton* botao(QWidget* tela, const QString& texto)
{
    for (QPushButton* b : tela->findChildren<QPushButton*>()) {
        if (b->text() == texto && b->parentWidget()
            && !b->parentWidget()->inherits("ConsultaCreditoTelas::Configuracao"))
            return b;
    }
    return nullptr;
}

// A tela aberta e ativa, para o foco valer.
inline bool mostrar(QWidget* tela)
{
    tela->show();
    QApplication::setActiveWindow(tela);
    return QTest::qWaitForWindowActive(tela);
}

} // namespace ApoioInicio
