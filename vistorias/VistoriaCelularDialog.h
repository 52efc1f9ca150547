#pragma once

#include "VistoriaCampo.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class VistoriaDialog;

namespace VistoriaCelular {
// "05/03/2025 às 14h07" de um ISO 8601 do servidor (com ou sem milésimos), na
// hora local; vazio quando não dá para ler.
QString dataHoraDoServidor(const QString& texto);

// As respostas das buscas que o editor começa. Cada uma olha se o editor ainda
// existe; o que é de uma janela fechada fica de fora.
//
// A busca do editor (o minuto, a abertura e "Buscar agora"): sem mensagem, uma
// falha fica na linha do celular e só se mostra o resumo quando algo chegou.
void aoReceberDoCelular(const QPointer<VistoriaDialog>& editor, bool ok,
    const VistoriaCampo::Recebido& r, const QString& erro, bool comMensagem);
// Marcada "Vistoria concluída" com o link aberto: pergunta se busca e encerra.
void encerrarAoConcluir(VistoriaDialog* editor, qint64 idVistoria);
// A busca antes de encerrar ao concluir: só encerra se ela deu certo.
void aoReceberAoConcluir(const QPointer<VistoriaDialog>& editor, qint64 idVistoria, bool ok,
    const VistoriaCampo::Recebido& r, const QString& erro);
void aoEncerrarAoConcluir(const QPointer<VistoriaDialog>& editor, const VistoriaCampo::Recebido& r,
    bool ok, const QString& erro);
} // namespace VistoriaCelular

// A janela "Vistoria pelo celular": criar o link com a validade, o QR, o que o
// celular já abriu, mandar pelo WhatsApp, copiar, mandar as mudanças, buscar e
// encerrar. Os botões que escrevem pedem nível 2 em "contratos"; quem só
// consulta vê o link aberto. As respostas da rede podem chegar com esta janela
// ou o editor já fechados: cada uma olha os dois.
class VistoriaCelularDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriaCelularDialog(VistoriaDialog* dialogo, qint64 idVistoria);

    void atualizarJanelaCelular();

private:
    void criarLinkCelular();
    void copiarLink();
    void compartilharNoWhatsApp();
    void mandarMudancas();
    void buscarAgora();
    void encerrarCelular();

    static void aoCriarLink(
        const QPointer<VistoriaCelularDialog>& janela, bool ok, const QString& erro);
    static void aoMandarMudancas(
        const QPointer<VistoriaCelularDialog>& janela, bool ok, const QString& erro);
    static void aoReceberParaEncerrar(const QPointer<VistoriaCelularDialog>& janela,
        const QPointer<VistoriaDialog>& editor, qint64 idVistoria, bool ok,
        const VistoriaCampo::Recebido& r, const QString& erro);
    static void aoEncerrarCelular(const QPointer<VistoriaCelularDialog>& janela,
        const QPointer<VistoriaDialog>& editor, bool okReceber, const VistoriaCampo::Recebido& r,
        bool ok, const QString& erro);

    QPointer<VistoriaDialog> m_dialogo;
    qint64 m_id = 0;
    QWidget* m_criacao = nullptr;
    QSpinBox* m_dias = nullptr;
    QPushButton* m_criar = nullptr;
    QLabel* m_qr = nullptr;
    QLabel* m_validade = nullptr;
    QPushButton* m_whatsapp = nullptr;
    QPushButton* m_copiar = nullptr;
    QPushButton* m_mandar = nullptr;
    QPushButton* m_buscar = nullptr;
    QPushButton* m_encerrar = nullptr;
};
