#pragma once

#include <QString>
#include <QWidget>

class NfseView;
class QLabel;
class QPushButton;

namespace Nfse {
struct Config;
}

// O resumo da NFS-e de um emissor (ambiente, certificado, município, série e
// próximo número) com "Configurar a nota..." e "Testar o certificado". A ficha
// da pessoa (proprietário) e a do condomínio mostram o mesmo painel, cada uma
// com a sua chave de nfse_config e os seus textos.
class NfsePainel : public QWidget
{
    Q_OBJECT

public:
    struct Textos
    {
        QString nomeDoResumo; // nome de objeto do rótulo do resumo
        QString antes; // texto rico antes do resumo
        QString depois; // texto rico depois do resumo
        QString semChave; // no lugar do resumo quando ainda não há chave (registro novo)
        QString dicaConfigurar;
        QString foraDaLista; // a chave não está entre os emissores da nota
    };

    NfsePainel(const Textos& textos, QWidget* parent);

    // Mostra o resumo da chave (0: ainda não há; mostra `semChave`).
    void mostrar(qint64 chave);
    // No lugar do resumo, o que não se leu (texto simples); sem chave, os botões não agem.
    void naoLido(const QString& texto);
    qint64 chave() const { return m_chave; }
    void habilitar(bool habilitado);
    QLabel* rotuloResumo() const { return m_resumo; }

    // O resumo em texto rico; tudo o que vem do banco entra escapado.
    // `comInscricao`: também a inscrição municipal (o resumo do escritório).
    static QString resumo(const Nfse::Config& config, bool comInscricao = false);

signals:
    // A configuração pode ter mudado.
    void configurou();

private:
    NfseView* telaDaChave();
    void configurar();
    void testarCertificado();

    Textos m_textos;
    qint64 m_chave = 0;
    NfseView* m_nfse = nullptr;
    QLabel* m_resumo = nullptr;
    QPushButton* m_botaoConfigurar = nullptr;
    QPushButton* m_botaoTestar = nullptr;
};
