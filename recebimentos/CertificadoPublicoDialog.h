#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QJsonObject>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

// A parte pública do certificado A1 do titular, para o portal do banco: o .pfx
// é aberto aqui com a senha; para o servidor vai só o PEM do certificado, que
// volta como um link de 7 dias (e, se a pessoa quiser, um e-mail à equipe).
class CertificadoPublicoDialog : public QDialog
{
    Q_OBJECT

public:
    static void exportar(QWidget* parent);

    explicit CertificadoPublicoDialog(QWidget* parent);

    void lerCertificado();
    void extrair();
    void avisarEquipe();
    void mostrarAvisoEquipe(const QJsonObject& resposta, const QString& base);

    static QString textoDoErro(int status, const QJsonObject& resposta, const QString& erroRede);
    static QDateTime lerDataHora(const QJsonValue& v);
    static QString dataHoraCurta(const QDateTime& dt);
    static QString dataCurta(const QJsonValue& v);

    static constexpr int limiteRecado = 500;

private:
    void aoTrocarArquivo();
    void atualizarLer();
    void reiniciarExtracao();

    QNetworkAccessManager* m_rede = nullptr;
    QByteArray m_publico;
    QString m_idCertificado;
    QLineEdit* m_arquivo = nullptr;
    QLineEdit* m_senha = nullptr;
    QLabel* m_detalhes = nullptr;
    QWidget* m_linhaLink = nullptr;
    QLineEdit* m_link = nullptr;
    QPushButton* m_copiar = nullptr;
    QWidget* m_areaRecado = nullptr;
    QPlainTextEdit* m_recado = nullptr;
    QLabel* m_contador = nullptr;
    QLabel* m_avisoEquipe = nullptr;
    QPushButton* m_ler = nullptr;
    QPushButton* m_extrair = nullptr;
    QPushButton* m_enviar = nullptr;
};
