#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;

// "Backup na nuvem": a situação, ligar (com a senha de backup e a folha de
// recuperação), o plano, as versões guardadas, enviar agora e restaurar uma
// versão. Toda a lógica está em BackupNuvem; aqui ficam os textos, o que
// aparece em cada situação e as perguntas antes dos passos que apagam.
class BackupNuvemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BackupNuvemDialog(QWidget* parent = nullptr);

    void atualizarSituacao();
    void executarTroca(const QString& codigo, const QString& nome, int confirmarApagar);

    // "dd/MM/yyyy às HHhmm · N KB · retenção" de uma versão da lista do serviço.
    static QString textoDaVersao(const QJsonObject& versao);
    // A senha de backup nova (com a confirmação); false quando cancelada.
    static bool pedirSenhaDeBackup(QWidget* pai, QString* senha);
    // A folha com o ID e a chave: só volta depois de "Concluir".
    static void mostrarFolhaRecuperacao(QWidget* pai, const QByteArray& chave);
    static void salvarFolhaPdf(
        const QString& idSistema, const QString& chave, QWidget* folha, QCheckBox* guardei);

public slots:
    void ativar();
    void ajustarTamanho(bool grande);
    void fazerBackupAgora();
    void carregarVersoes();
    void restaurarSelecionada();
    void carregarPlano();
    void trocarPlanoSelecionado();

private:
    void voltarBotaoRestaurar();

    QNetworkAccessManager* rede = nullptr;
    QLabel* rotuloSituacao = nullptr;
    QPushButton* botaoAtivar = nullptr;
    QPushButton* botaoAgora = nullptr;
    QListWidget* listaVersoes = nullptr;
    QPushButton* botaoRestaurar = nullptr;
    QGroupBox* grupoPlano = nullptr;
    QLabel* rotuloPlano = nullptr;
    QComboBox* caixaPlanos = nullptr;
    QPushButton* botaoTrocar = nullptr;
    QString planoAtual;
};
