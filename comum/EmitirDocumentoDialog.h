#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

// Emissão de um documento para um registro: escolhe o modelo, confere e ajusta
// o texto preenchido e gera o PDF, que quem chamou guarda.
class EmitirDocumentoDialog : public QDialog
{
    Q_OBJECT

public:
    using Guardar
        = std::function<bool(const QString& nomeArquivo, const QByteArray& pdf, QString* erro)>;

    EmitirDocumentoDialog(const QString& contexto, qint64 idRegistro, const QString& titulo,
        Guardar guardar, const QString& ondeGuarda, QWidget* parent = nullptr);

private:
    void carregarModelos(qint64 idSelecionar);
    void atualizarPrevia();
    // Os modelos não foram lidos: a prévia diz isso e nada se gera.
    void naoLidos();
    void editarModelos();
    void gerar();
    void abrir();
    void salvarCopia();

    QString m_contexto;
    qint64 m_idRegistro = 0;
    QString m_titulo;
    Guardar m_guardar;
    QString m_ondeGuarda;
    QByteArray m_ultimoPdf;
    QString m_ultimoNome;

    QComboBox* m_modelos = nullptr;
    bool m_lidos = false; // os modelos do contexto foram lidos
    QTextEdit* m_previa = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_editarModelos = nullptr;
    QPushButton* m_gerar = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_salvarCopia = nullptr;
};
