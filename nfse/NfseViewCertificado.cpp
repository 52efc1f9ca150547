// O certificado A1 da tela da nota fiscal: a senha pedida na hora, o
// certificado aberto guardado por emissor e o teste na Sefin.
#include "Caixas.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseView.h"

#include <QDate>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

// Maps an emitter key to the key under which its certificate is held: 5 stays 5, -12 stays -12,
// and both 0 and -1 become 0.
qint64 NfseView::chaveDaGuarda(qint64 chave)
{
    // A administração e a intermediação usam o mesmo arquivo: uma abertura só.
    return chave > 0 || chave < -10 ? chave : 0;
}

// The key is erased before the pointer is released because the object is shared: reset() alone
// drops this reference and leaves the key in memory for as long as another holder exists. An empty
// m_certificado is what marks the guard as empty, and abrirCertificado() tests it before comparing
// keys.
void NfseView::largarCertificado()
{
    if (m_certificado)
        m_certificado->apagarChave();
    m_certificado.reset();
    m_chaveCertificado = -1000;
}

// Returns the held certificate when it still fits, otherwise asks for the password and opens the
// file. One certificate is held at a time, so moving to another emitter and back asks for the
// password again.
std::shared_ptr<NfseCore::Certificado> NfseView::abrirCertificado()
{
    const qint64 chave = chaveAtual();
    bool leuConfig = false;
    const Nfse::Config config = Nfse::carregarConfig(chave, &leuConfig);
    if (!leuConfig) {
        Caixas::alertar(this, QStringLiteral("Certificado"),
            QStringLiteral("Não foi possível ler a configuração da nota fiscal."),
            Caixas::Formato::Simples);
        return nullptr;
    }
    const qint64 guarda = chaveDaGuarda(chave);
    const bool producao = config.ambiente == QLatin1String("1");

    if (m_certificado) {
        // In test the match is not checked again, as the person already accepted any difference
        // when it was opened. In production it is, so a certificate accepted for testing is
        // dropped here once the configuration changes to production.
        if (m_chaveCertificado == guarda
            && (!producao || Nfse::conferirCertificado(*m_certificado, chave).isEmpty()))
            return m_certificado;
        largarCertificado();
    }
    if (config.certificadoArquivo.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Escolha antes o certificado A1 ") + deQuem()
                + QStringLiteral(" em \"Configurar a nota\"."),
            Caixas::Formato::Simples);
        return nullptr;
    }

    QString senha;
    {
        QInputDialog pedido(this);
        pedido.setWindowTitle(QStringLiteral("Certificado ") + deQuem());
        pedido.setLabelText(QStringLiteral("Senha do certificado (")
            + QFileInfo(config.certificadoArquivo).fileName()
            + QStringLiteral(").\nEla não fica gravada: é pedida de novo ao reabrir esta tela."));
        pedido.setInputMode(QInputDialog::TextInput);
        pedido.setTextEchoMode(QLineEdit::Password);
        pedido.setTextValue(QString());
        const bool aceito = pedido.exec() == QDialog::Accepted;
        senha = pedido.textValue();
        // O campo larga o texto dele: a cópia daqui fica única e é ela que se apaga.
        pedido.setTextValue(QString());
        if (!aceito) {
            // Giving up also overwrites what had been typed.
            senha.fill(QChar(u'\0'));
            return nullptr;
        }
    }
    QString erro;
    std::shared_ptr<NfseCore::Certificado> certificado
        = Nfse::abrirCertificado(config.certificadoArquivo, senha, &erro);
    // Overwritten before the result is looked at, so a failed opening leaves no password in this
    // variable either.
    senha.fill(QChar(u'\0'));
    if (!certificado) {
        Caixas::alertar(this, QStringLiteral("Certificado"), erro, Caixas::Formato::Simples);
        return nullptr;
    }

    // An empty answer means the certificate matches the emitter. Otherwise the text says what
    // differs: production refuses with it, while test shows it and lets the person decide.
    const QString diferente = Nfse::conferirCertificado(*certificado, chave);
    if (!diferente.isEmpty()) {
        if (producao) {
            // This certificate is not in m_certificado yet, so largarCertificado() would not reach
            // it and its key has to be erased here. The refusal in the test question below does
            // the same.
            certificado->apagarChave();
            Caixas::alertar(
                this, QStringLiteral("Certificado"), diferente, Caixas::Formato::Simples);
            return nullptr;
        }
        const QString pergunta = diferente
            + QStringLiteral("\n\nNo ambiente de TESTE (as notas não valem) dá para usar este "
                             "certificado assim mesmo: a nota de teste sai em nome de ")
            + QString::fromStdString(certificado->nome) + QStringLiteral(" (")
            + QString::fromStdString(certificado->documento)
            + QStringLiteral(").\n\nNa produção isto não é aceito.\n\nUsar este certificado no "
                             "teste?");
        if (!Caixas::confirmar(this, QStringLiteral("Certificado de outra empresa (teste)"),
                pergunta, false, Caixas::Formato::Simples)) {
            certificado->apagarChave();
            return nullptr;
        }
    }
    // Stored only after the checks, together with the key that later calls compare.
    m_certificado = certificado;
    m_chaveCertificado = guarda;
    return m_certificado;
}

void NfseView::testarCertificado()
{
    const std::shared_ptr<NfseCore::Certificado> certificado = abrirCertificado();
    if (!certificado)
        return;
    bool leuConfig = false;
    const Nfse::Config config = Nfse::carregarConfig(chaveAtual(), &leuConfig);
    if (!leuConfig) {
        Caixas::alertar(this, QStringLiteral("Certificado"),
            QStringLiteral("Não foi possível ler a configuração da nota fiscal."),
            Caixas::Formato::Simples);
        return;
    }
    // The button stays off and shows "Testando..." until the callback puts the text back and
    // atualizarBotoes() decides whether to enable it.
    m_testar->setEnabled(false);
    m_testar->setText(QStringLiteral("Testando..."));
    const QString nome = QString::fromStdString(certificado->nome);
    // The date is turned round for display: "2027-03-05" becomes "05/03/2027". One that cannot be
    // parsed leaves the text empty.
    const QDate vence = QDate::fromString(
        QString::fromStdString(certificado->validade), QStringLiteral("yyyy-MM-dd"));
    const QString validade
        = vence.isValid() ? vence.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    QPointer<NfseView> tela(this);
    // The name, expiry and configuration are captured by value, so the message describes what was
    // tested even if another emitter has been selected since. The QPointer covers a screen closed
    // before the answer.
    Nfse::testarCertificado(config.ambiente, certificado,
        [tela, nome, validade, config](bool aceito, const QString& mensagem) {
            if (!tela)
                return;
            tela->m_testar->setText(QStringLiteral("Testar o certificado"));
            tela->atualizarBotoes();
            const QString texto
                = QStringLiteral("Certificado: %1 (válido até %2).\nAmbiente: %3.\n\n%4")
                      .arg(nome, validade, Nfse::nomeAmbiente(config.ambiente), mensagem);
            if (aceito)
                Caixas::informar(tela, QStringLiteral("Certificado"), QStringLiteral("✅ ") + texto,
                    Caixas::Formato::Simples);
            else
                Caixas::alertar(
                    tela, QStringLiteral("Certificado"), texto, Caixas::Formato::Simples);
        });
}
