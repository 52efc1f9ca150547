#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// O que os módulos de cima acrescentam à ficha da pessoa sem que o cadastro os
// conheça: abas (crédito, nota fiscal, portal) e ações (emitir documento).
// Cada módulo registra as suas no início do programa; as verificações e
// cascatas da exclusão vão por Referencias, com o alvo "pessoa".
namespace PessoasExtensoes {

// Uma aba de outro módulo na ficha da pessoa.
class Aba : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // A pessoa da ficha (0: ficha vazia ou pessoa nova). Devolve se a aba aparece.
    virtual bool mostrarPessoa(qint64 idPessoa) = 0;
    // A ficha travou (true) ou entrou em edição.
    virtual void fichaTravada(bool travada) { Q_UNUSED(travada); }

signals:
    // Algo mudou pela aba (uma configuração, um acesso): a ficha refaz as abas.
    void pedirAtualizacao();
};

struct AbaDaFicha
{
    QString titulo;
    int posicao = 0; // ordem entre as abas acrescentadas (menor primeiro)
    std::function<Aba*(QWidget* pai)> criar;
};

// Uma ação sobre a pessoa (id e nome como aparece na tela).
using Acao = std::function<void(QWidget* pai, qint64 idPessoa, const QString& rotulo)>;

// Ação de emitir um documento a partir de um modelo.
inline const QString acaoDocumento = QStringLiteral("documento");

// Registrar de novo com o mesmo nome troca o anterior.
void registrarAba(const QString& nome, const AbaDaFicha& aba);
void registrarAcao(const QString& nome, const Acao& acao);

// As abas registradas, pela posição.
QList<AbaDaFicha> abas();
// Roda a ação; false quando nenhum módulo a registrou.
bool executar(const QString& nome, QWidget* pai, qint64 idPessoa, const QString& rotulo);

} // namespace PessoasExtensoes
