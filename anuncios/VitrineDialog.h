#pragma once

#include "Anuncios.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// "Vitrine da imobiliária": como o escritório aparece nos anúncios, o modelo
// do site e o domínio próprio. O logotipo grava na hora; o resto no "Salvar".
class VitrineDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VitrineDialog(QWidget* pai);

    // O exemplo de domínio próprio da dica e do aviso (ninguém pode registrá-lo).
    static QString exemploDeDominio();
    // As configurações como o diálogo as deixou (o domínio já normalizado).
    Anuncios::Vitrine vitrine() const;
    QString modeloEscolhido() const { return modelo; }
    // false (com o motivo) quando a vitrine guardada não foi lida: o diálogo
    // não abre com o padrão no lugar dela.
    bool lida() const { return m_lida; }
    const QString& erroLeitura() const { return m_erroLeitura; }

    void salvar();
    void escolherLogotipo();
    void tirarLogotipo();
    void escolherModelo();

private:
    void mostrarModelo();

    bool m_lida = false;
    QString m_erroLeitura;
    Anuncios::Vitrine inicial;
    QString modelo;
    QLineEdit* nome = nullptr;
    QLabel* logo = nullptr;
    QLineEdit* creci = nullptr;
    QLineEdit* whatsapp = nullptr;
    QLineEdit* email = nullptr;
    QCheckBox* portal = nullptr;
    QCheckBox* formularios = nullptr;
    QLabel* previa = nullptr;
    QLabel* resumoModelo = nullptr;
    QLineEdit* dominio = nullptr;
};
