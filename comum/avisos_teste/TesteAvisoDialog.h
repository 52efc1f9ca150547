#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// O teste dos avisos: escolhe o canal e o tipo, mostra a prévia que o serviço
// monta e manda um exemplo de verdade, marcado como teste. Tudo o que é do
// programa (tipos, campos, dados, transporte, textos) vem no Produto.
class TesteAvisoDialog : public QDialog
{
    Q_OBJECT

public:
    struct Tipo
    {
        QString codigo;
        QString titulo;
        QStringList campos;
    };

    struct Campo
    {
        QString chave;
        QString rotulo;
        int tipo = 0; // 0 texto, 1 data, 2 hora, 3 dinheiro
        QString valor;
        int tamanhoMaximo = 0;
        QString dica;
    };

    using Resposta
        = std::function<void(int status, const QJsonObject& resposta, const QString& erro)>;

    struct Produto
    {
        QString nome;
        QString destinatario;
        QList<Tipo> tipos;
        QList<Campo> campos;
        std::function<bool(const QString& codigo, const QString& canal,
            const QMap<QString, QString>& valores, QString& tipo, QJsonObject& dados,
            QJsonObject& referencia, QString& erro)>
            montarDados;
        std::function<void(const QString& caminho, const QJsonObject& corpo, Resposta resposta)>
            requisitar;
        std::function<QString(const QString& modelo)> textoDoModelo;
        std::function<QString(int status, const QJsonObject& resposta, const QString& erro)>
            textoDoErro;
        std::function<QStringList(const QJsonObject& resposta)> avisosDoPix;
        // O campo de data do programa (vazio, ou sem ele: um QDateEdit "dd/MM/yyyy").
        std::function<QDateEdit*(QWidget* pai)> campoData;
    };

    TesteAvisoDialog(
        const Produto& produto, const QString& celular, const QString& email, QWidget* parent);

    // Só dígitos com o 55 (10 ou 11 dígitos), até 15; "+" e 8 a 15 dígitos de
    // fora; vazio quando não serve.
    static QString destinoWhatsApp(const QString& texto);
    // "1.500,00", "R$ 150", "1,5": centavos; false quando não é um valor.
    static bool lerCentavos(const QString& texto, qint64& centavos);

private:
    void atualizarCampos();
    void agendarPrevia();
    void atualizarPrevia();
    void enviar();
    bool montarPedido(QString& caminho, QJsonObject& corpo, QString& erro) const;
    QString mostrarPrevia(const QJsonObject& resposta, const QJsonObject& corpo) const;
    void mostrarResultado(bool whatsapp, const QJsonObject& corpo, int status,
        const QJsonObject& resposta, const QString& erro);
    QStringList camposDoTipo() const;
    bool ehWhatsApp() const;
    QString valorParaPrevia(const Campo& c) const;
    // O valor cru que vai no pedido (data ISO, centavos) → como a mensagem o mostra.
    QMap<QString, QString> valoresLidos() const;

    Produto produto;
    QComboBox* listaCanal = nullptr;
    QComboBox* listaTipo = nullptr;
    QMap<QString, QWidget*> editores;
    QMap<QString, QLabel*> rotulos;
    QLineEdit* campoCelular = nullptr;
    QLineEdit* campoEmail = nullptr;
    QLabel* rotuloCelular = nullptr;
    QLabel* rotuloEmail = nullptr;
    QGroupBox* grupoPrevia = nullptr;
    QTextEdit* previa = nullptr;
    QPlainTextEdit* resultado = nullptr;
    QPushButton* botaoEnviar = nullptr;
    QTimer* relogio = nullptr;
    int geracao = 0;
    bool previaOk = false;
    bool enviando = false;
};
