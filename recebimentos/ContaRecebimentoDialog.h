#pragma once

#include "ContasRecebimento.h"

#include <QDialog>

class CampoPix;
class QComboBox;
class QLabel;
class QLineEdit;

// A ficha de uma conta de recebimento: nome, tipo, banco, chave PIX, nome e
// cidade no PIX. Só fecha aceita com a chave conferida.
class ContaRecebimentoDialog : public QDialog
{
    Q_OBJECT

public:
    ContaRecebimentoDialog(qint64 idGrupo, const ContasRecebimento::Conta& conta, QWidget* parent);

    // A conta como a ficha a deixou (chave normalizada).
    ContasRecebimento::Conta conta() const;

    void accept() override;

private:
    void aoTrocarTipo();
    QString tipo() const;

    ContasRecebimento::Conta m_carregada;
    QLineEdit* m_nome = nullptr;
    QComboBox* m_tipo = nullptr;
    QLineEdit* m_banco = nullptr;
    CampoPix* m_pix = nullptr;
    QLineEdit* m_recebedor = nullptr;
    QLineEdit* m_cidade = nullptr;
    QLabel* m_explicacao = nullptr;
    QString m_chaveNormalizada;
};
