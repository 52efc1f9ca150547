#pragma once

#include "Apoio.h"
#include "Caixas.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Apoio dos testes das fichas como o usuário as usa: Enter em cada campo,
// botões à vista e as caixas contadas.
namespace ApoioFichas {

// Enquanto existir, responde a toda caixa com o botão de escape (ou o
// primeiro) e guarda o pedido.
class CaixasContadas
{
public:
    CaixasContadas();
    ~CaixasContadas();
    QList<Caixas::Pedido> vistas;
};

// O chão dos testes de ficha: um simulador para o teste todo (o CEP aponta
// para ele) e, a cada teste, banco novo, pedidos zerados e caixas contadas.
class Ambiente
{
public:
    bool iniciar(); // initTestCase
    bool comecar(); // init
    void terminar(); // cleanup

    Simulador* sim() const { return m_sim.get(); }
    const QList<Caixas::Pedido>& caixas() const { return m_caixas->vistas; }
    QString erro() const { return m_banco ? m_banco->erro() : QString(); }

private:
    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<CaixasContadas> m_caixas;
};

// Tecla Enter e o Enter do teclado numérico em cada campo de linha visível e
// ligado de `raiz` (menos `exceto`), trazendo antes o campo à vista (aba e
// rolagem). Depois de cada tecla, `nadaComecou` confere; o primeiro campo em
// que falha vai em `falha`. Devolve quantos campos receberam as teclas.
int enterEmCadaCampo(
    QWidget* raiz, QWidget* exceto, const std::function<bool()>& nadaComecou, QString* falha);

// Os botões de `textos` estão visíveis e inteiros dentro de `janela`; senão
// diz em `falha` qual não está.
bool botoesDentro(QWidget* janela, const QStringList& textos, QString* falha);

} // namespace ApoioFichas
