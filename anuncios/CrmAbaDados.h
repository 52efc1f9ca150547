#pragma once

#include "Crm.h"

#include <QWidget>

class CampoValor;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// A aba "Dados e perfil" da ficha do interessado: quem é, como falar, de onde
// veio, a etapa, o corretor, o consentimento e o perfil do que procura.
class CrmAbaDados : public QWidget
{
    Q_OBJECT

public:
    explicit CrmAbaDados(QWidget* parent = nullptr);

    void limpar();
    void mostrar(const Crm::Interessado& i);
    // O registro `base` com o que os campos têm agora.
    Crm::Interessado coletar(const Crm::Interessado& base) const;
    void definirSomenteLeitura(bool travar);
    void aoMudarEtapa();
    void mostrarCorretor();
    void escolherCorretor();
    void focarNome();
    void focarCelular();

    qint64 corretor = 0;
    QPushButton* botaoCorretor = nullptr;

private:
    QLineEdit* nome = nullptr;
    QLineEdit* celular = nullptr;
    QLineEdit* email = nullptr;
    QComboBox* prefere = nullptr;
    QComboBox* origem = nullptr;
    QComboBox* negocio = nullptr;
    QComboBox* etapa = nullptr;
    QLabel* rotuloMotivo = nullptr;
    QLineEdit* motivo = nullptr;
    QLabel* nomeCorretor = nullptr;
    QCheckBox* consentimento = nullptr;
    QPlainTextEdit* observacoes = nullptr;
    QListWidget* tipos = nullptr;
    QLineEdit* cidade = nullptr;
    QLineEdit* uf = nullptr;
    QLineEdit* bairros = nullptr;
    CampoValor* valorMin = nullptr;
    CampoValor* valorMax = nullptr;
    QSpinBox* quartos = nullptr;
    QSpinBox* vagas = nullptr;
};
