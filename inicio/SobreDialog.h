#pragma once

#include <QDialog>

// "Sobre o Vindara": a versão do programa e do banco, quem faz, e as
// bibliotecas que este programa usa, cada uma com a sua licença.
class SobreDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SobreDialog(QWidget* parent);

    // A pasta "licencas" ao lado do executável.
    static QString pastaLicencas();
    void abrirPasta();
};
