#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;
struct QMetaObject;

// O único jeito de os testes responderem às janelas modais que o código em
// teste abre (caixas de mensagem, escolhas, arquivos, diálogos): sonda o laço
// de eventos até a janela aparecer e então age sobre ela, para o teste nunca
// ficar parado esperando alguém.
namespace Modais {

// O que se viu da janela respondida.
struct Caixa
{
    QString titulo;
    QString texto;
    bool vista = false;
};

// Desiste das respostas que ainda esperam janela: uma sobra não pode responder
// à caixa do teste seguinte. Chamar no cleanup().
void cancelarTodos();

// Na próxima janela modal que não seja `exceto` (e, com `tipo`, seja desse
// tipo), guarda título e texto e roda `acao`. Desiste quando o laço de eventos
// olhou por `limiteMs` sem ver a janela.
std::shared_ptr<Caixa> quandoAbrir(std::function<void(QWidget*)> acao, QWidget* exceto = nullptr,
    int limiteMs = 5000, const QMetaObject* tipo = nullptr);

// Roda `fazer` com o primeiro widget que `achar` devolver (sem prazo).
void quando(std::function<QWidget*()> achar, std::function<void(QWidget*)> fazer);

// Clica o botão padrão `b` da próxima caixa de mensagem (sem ele, fecha a caixa).
std::shared_ptr<Caixa> clicar(
    QMessageBox::StandardButton b, QWidget* exceto = nullptr, int limiteMs = 5000);
// Clica o botão de texto `texto` da próxima caixa de mensagem.
std::shared_ptr<Caixa> clicarTexto(
    const QString& texto, QWidget* exceto = nullptr, int limiteMs = 5000);
// Responde às próximas caixas, uma depois da outra, com os botões dados na
// ordem; uma vista por posição.
QList<std::shared_ptr<Caixa>> clicarEmSequencia(
    const QList<QMessageBox::StandardButton>& botoes, int limiteMs = 5000);
// Escolhe `item` na próxima QInputDialog (ou cancela, com item vazio).
std::shared_ptr<Caixa> escolher(const QString& item, QWidget* exceto = nullptr);
// Escolhe o arquivo `caminho` na próxima QFileDialog (ou cancela, vazio).
std::shared_ptr<Caixa> escolherArquivo(const QString& caminho, QWidget* exceto = nullptr);
// Responde a próxima caixa de mensagem com `resposta` (sem prazo), guardando
// título e texto.
void responderCaixa(
    QMessageBox::StandardButton resposta, QString* titulo = nullptr, QString* texto = nullptr);

// A janela de nível mais alto visível com esse objectName, ou com esse título.
QWidget* janela(const QString& nomeOuTitulo);
// Roda o laço de eventos por `ms` e diz se `janela` seguiu a modal ativa o
// tempo todo; senão, `outra` diz qual tomou o lugar dela (ou "nenhuma").
bool ficaPorCima(QWidget* janela, int ms, QString* outra = nullptr);
// A caixa de mensagem modal ativa, se houver.
QMessageBox* caixaAberta();
// O botão de `w` com o texto dado (também os de dentro de widgets filhos).
QPushButton* botao(QWidget* w, const QString& texto);

// Enquanto existir, fecha cada janela modal que aparecer e guarda o título e o
// texto (o texto só de caixas de mensagem).
class FechaCaixas
{
public:
    FechaCaixas();

    QList<Caixa> vistas;

private:
    QTimer m_timer;
};

} // namespace Modais
