#pragma once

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
} // namespace VistoriaCelular

// A janela "Vistoria pelo celular": criar o link, o QR, a validade e o que o
// celular já abriu, mandar pelo WhatsApp, copiar, mandar as mudanças, buscar e encerrar. Os botões
// que escrevem pedem nível 2 em "contratos"; quem só consulta vê o link aberto.
class VistoriaCelularDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriaCelularDialog(VistoriaDialog* dialogo, qint64 idVistoria);

    void atualizarJanelaCelular();

private:
    void criarLink();
    void copiarLink();
    void compartilharNoWhatsApp();
    void mandarMudancas();
    void buscarAgora();
    void encerrarCelular();

    QPointer<VistoriaDialog> m_dialogo;
    qint64 m_id = 0;
    QWidget* m_criacao = nullptr;
    QSpinBox* m_dias = nullptr;
    QPushButton* m_criar = nullptr;
    QWidget* m_aberto = nullptr;
    QLabel* m_qr = nullptr;
    QLabel* m_validade = nullptr;
    QPushButton* m_whatsapp = nullptr;
    QPushButton* m_copiar = nullptr;
    QPushButton* m_mandar = nullptr;
    QPushButton* m_buscar = nullptr;
    QPushButton* m_encerrar = nullptr;
};
