#pragma once

#include "Crm.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// A aba "Imóveis que combinam" da ficha do interessado: as ofertas do perfil,
// as que mais combinam primeiro, para mandar pelo WhatsApp ou abrir no site.
class CrmAbaCompativeis : public QWidget
{
    Q_OBJECT

public:
    explicit CrmAbaCompativeis(QWidget* parent = nullptr);

    void limpar();
    // A lista vazia com o que não foi lido, sem nada a mandar nem a abrir.
    void mostrarNaoLido(const QString& texto);
    // Refaz a lista para o interessado gravado (id 0: pede para salvar antes).
    void carregar(qint64 id, const Crm::Interessado& registro);
    // As ofertas das linhas escolhidas, na ordem da lista; todas sem escolha.
    QList<Crm::ImovelCompativel> escolhidos() const;
    // A oferta da linha atual; nulo sem linha.
    const Crm::ImovelCompativel* atual() const;

    QList<Crm::ImovelCompativel> compativeis;
    QLabel* explicacao = nullptr;
    QTableWidget* tabela = nullptr;
    QPushButton* whatsapp = nullptr;
    QPushButton* site = nullptr;
};
