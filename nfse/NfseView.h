#pragma once

#include "NfseTabelaWidget.h"
#include "TelaBase.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace NfseCore {
struct Certificado;
}
namespace Nfse {
class Emissor;
}

// A tela "Nota fiscal": escolhe quem emite e o mês, mostra uma linha por nota
// do mês (NfseTabelaWidget), emite as marcadas, mostra e cancela a nota
// emitida. A configuração (NfseViewConfigDialog.cpp), o certificado
// (NfseViewCertificado.cpp) e o cancelamento (NfseViewCancelar.cpp) são desta
// mesma classe. Outras fichas
// criam uma escondida e chamam selecionarChave e configurar ou
// testarCertificado; o certificado aberto fica com ela enquanto ela viver.
class NfseView : public TelaBase
{
    Q_OBJECT

public:
    explicit NfseView(QWidget* parent);
    ~NfseView() override;

    // Seleciona o emissor da chave, recarregando a lista uma vez quando ela
    // não está lá; false quando a chave não é de nenhum emissor.
    bool selecionarChave(qint64 chave);
    void configurar();
    void testarCertificado();
    bool podeSair() override;

    // Papéis das células da tabela.
    using Papel = NfseTabelaWidget::Papel;
    using enum NfseTabelaWidget::Papel;

private:
    // Os testes conferem a guarda do certificado por dentro.
    friend class TstNfseTelaCertificado;
    friend class TstNfseTelaCancelar;
    friend class TstNfseTelaConfig;
    friend class MedidaNfseView;

    void carregarChaves();
    void atualizar();
    qint64 chaveAtual() const;
    QString competenciaAtual() const;
    bool naoEhCondominio() const;
    bool ehAluguelDoProprietario() const;
    QString deQuem() const;
    void atualizarBotoes();
    void marcarTodas();
    void verNota();
    void emitir();
    void aoProgresso(qint64 idCota, const QString& situacao, const QString& mensagem);
    void resumoResultado(int emitidas, int comProblema);

    // O certificado aberto da chave atual (pede a senha quando precisa); nulo
    // quando a pessoa desistiu ou o certificado não serve (ela já foi avisada).
    std::shared_ptr<NfseCore::Certificado> abrirCertificado();
    // Apaga a chave privada do certificado guardado e esvazia a guarda.
    void largarCertificado();
    static qint64 chaveDaGuarda(qint64 chave);
    void cancelar();

    QComboBox* m_chaves = nullptr;
    QComboBox* m_meses = nullptr;
    QLabel* m_ambiente = nullptr;
    QLabel* m_explicacao = nullptr;
    NfseTabelaWidget* m_tabela = nullptr;
    QLabel* m_resumo = nullptr;
    bool m_emissoresLidos = true; // a lista dos condomínios e proprietários foi lida
    QPushButton* m_configurar = nullptr;
    QPushButton* m_marcarTodas = nullptr;
    QPushButton* m_testar = nullptr;
    QPushButton* m_verNota = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_emitir = nullptr;

    std::shared_ptr<NfseCore::Certificado> m_certificado;
    qint64 m_chaveCertificado = -1000;

    // O emissor que está enviando (nulo: nenhum), e de que chave e mês: o
    // progresso só pinta a tabela enquanto ela mostra esse emissor e mês.
    QPointer<Nfse::Emissor> m_emissor;
    qint64 m_chaveEmissao = 0;
    QString m_competenciaEmissao;
};
