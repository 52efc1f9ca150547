#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Modelo do site da vitrine": as prévias do catálogo numa grade de ícones,
// com a página de exemplo de cada modelo no site.
class ModeloVitrineDialog : public QDialog
{
    Q_OBJECT

public:
    ModeloVitrineDialog(QWidget* pai, const QString& atual);
    // O código escolhido, ou vazio quando cancelou.
    static QString escolher(QWidget* pai, const QString& atual);

    // O código do item atual; vazio sem item.
    QString codigoAtual() const;
    void verExemplo();

private:
    void atualizarBotoes();

    QListWidget* lista = nullptr;
    QPushButton* botaoExemplo = nullptr;
    QPushButton* botaoUsar = nullptr;
};
