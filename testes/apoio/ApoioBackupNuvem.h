#pragma once

#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupAoFecharDialog.h"
#include "BackupNuvem.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "OkExigido.h"
#include "Simulador.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QtTest>
#include <ctime>
#include <memory>

// O computador de teste dos testes do backup na nuvem sem tela: uma pasta de
// dados e o simulador novos a cada função, a ligação do backup e o envio.
// Cada classe de teste herda daqui e chama preparar() no init() e desfazer()
// no cleanup().
namespace ApoioBackup {

inline const QString senhaDeBackup = QStringLiteral("minha senha de backup");

inline QJsonObject corpoJson(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

struct Envio
{
    bool terminou = false;
    BackupNuvem::ResultadoEnvio resultado = BackupNuvem::ResultadoEnvio::Falhou;
    QString texto;
};

struct Ligacao
{
    bool terminou = false;
    bool ok = false;
    QString erro;
    QByteArray recuperacao;
};

class NuvemDeTeste : public QObject
{
protected:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<QNetworkAccessManager> m_rede;

    // No initTestCase(): a rede de teste (VINDARA_TESTE_REDE) só vale com
    // VINDARA_TESTE, e as horas são as de UTC-3.
    static void prepararProcesso()
    {
        qputenv("VINDARA_TESTE", "1");
        qputenv("TZ", "<-03>3");
        tzset();
    }

    void preparar()
    {
        qunsetenv("VINDARA_TESTE_REDE");
        BackupAoFecharDialog::definirEspera(90000);
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_rede = std::make_unique<QNetworkAccessManager>();
        abrirComputador();
        QVERIFY(ApoioBackup::criarCadastro());
        CofreToken::invalidar();
    }

    // Também os passos de teste: um que ficasse de uma função que falhou no
    // meio apontaria para variáveis que já não existem.
    void desfazer()
    {
        LeituraHttp::definirTetoDoPrazo(0);
        qunsetenv("VINDARA_TESTE_REDE");
        m_rede.reset();
        BackupNuvem::definirPassoNaConferencia({});
        BackupNuvem::definirPassoNoTrabalho({});
        BackupNuvem::definirPassoNaRestauracao({});
        BackupNuvem::definirPausaDaRestauracao({});
        fecharComputador();
        m_sim.reset();
    }

    QString pastaDb() const { return QFileInfo(DbLocal::caminhoBanco()).absolutePath(); }

    Ligacao ligar()
    {
        Ligacao l;
        BackupNuvem::ativar(
            m_rede.get(), senhaDeBackup, [&l](bool o, const QString& e, const QByteArray& k) {
                l.terminou = true;
                l.ok = o;
                l.erro = e;
                l.recuperacao = k;
            });
        Apoio::esperar([&l] { return l.terminou; }, 30000);
        return l;
    }

    // Liga o backup e devolve a chave de recuperação.
    QByteArray ativar()
    {
        const Ligacao l = ligar();
        if (!l.ok)
            qWarning() << "ativar falhou:" << l.erro;
        return l.recuperacao;
    }

    Envio enviar(bool forcar)
    {
        Envio e;
        BackupNuvem::enviar(
            m_rede.get(), forcar, [&e](BackupNuvem::ResultadoEnvio r, const QString& t) {
                e.terminou = true;
                e.resultado = r;
                e.texto = t;
            });
        Apoio::esperar([&e] { return e.terminou; }, 30000);
        return e;
    }

    QByteArray chaveGuardada() const
    {
        return QByteArray::fromBase64(
            BackupNuvem::campo("backup_chave_dados", OkExigido()).toLatin1());
    }

    void abrirComputador()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioBackup::configurarCofre(m_banco->pasta().dados());
    }

    void fecharComputador()
    {
        CofreToken::definirToken(QString());
        m_banco.reset();
    }
};

} // namespace ApoioBackup
