#pragma once

#include <QHash>
#include <QJsonObject>
#include <QWidget>

#include "ContasRecebimento.h"

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTableWidget;

// As contas de recebimento de um grupo (0: o escritório; acima de 0: um
// condomínio): a lista, a ficha de cada conta, a padrão e a situação.
class ContasRecebimentoWidget : public QWidget
{
    Q_OBJECT

public:
    ContasRecebimentoWidget(qint64 idGrupo, QWidget* parent);

    void recarregar();
    // A ficha da conta (id abaixo de 1: nova); true quando foi gravada.
    bool editarConta(qint64 idGrupo, qint64 idConta);
    void tornarPadrao();
    void ativar();
    qint64 idSelecionado() const;

signals:
    void mudou();

private slots:
    void atualizarBotoes();

private:
    void alterar();
    void abrirBaixaAutomatica();
    QString situacao(const ContasRecebimento::Conta& c) const;
    // A situação das contas ligadas, pedida ao serviço: a mesma que a janela
    // da baixa automática mostra.
    void consultarServidor();
    void mostrarSituacoes();

    qint64 m_idGrupo = 0;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_padrao = nullptr;
    QPushButton* m_nova = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_tornarPadrao = nullptr;
    QPushButton* m_ativar = nullptr;
    QPushButton* m_baixa = nullptr;
    QNetworkAccessManager* m_rede = nullptr;
    QHash<QString, QJsonObject> m_noServidor;
    QString m_erroConsulta;
    bool m_consultou = false;
};
