/*
 * Builds and tears down the environment the backup window tests share: simulator, database,
 * answered message boxes and restart hook. The constructor starts the simulator, publishes its
 * address and opens a database before installing the hooks; the destructor removes the hooks
 * before closing the database. Tests steer the boxes through `resposta` and afterwards read
 * `caixas`, `padroes` and `reinicios`.
 */
#pragma once

#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupNuvem.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "Modais.h"
#include "Simulador.h"

#include <QNetworkAccessManager>
#include <QPushButton>
#include <memory>

// Um computador de teste com o escritório do simulador, as caixas respondidas
// (guardadas como "título: texto") e o reinício do programa só anotado.
class ComputadorDeTeste
{
public:
    ComputadorDeTeste()
    {
        qputenv("VINDARA_TESTE", "1");
        sim = Apoio::iniciarSimulador();
        qputenv("VINDARA_API", sim->url().toUtf8());
        abrir();
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            caixas << p.titulo + QStringLiteral(": ") + p.texto;
            padroes << p.padrao;
            // With no `resposta` set the answer is 0, which the tests use for going ahead; 1 is
            // their refusal.
            return resposta ? resposta(p) : 0;
        });
        BackupNuvem::definirReinicio([this] { ++reinicios; });
    }
    ~ComputadorDeTeste()
    {
        // Both hooks capture this object, so they are cleared before its members go away.
        BackupNuvem::definirReinicio({});
        Caixas::definirRespondedor({});
        fechar();
        qunsetenv("VINDARA_TESTE_REDE");
    }

    // Banco novo (outro computador), sem token.
    void abrir()
    {
        banco = std::make_unique<Apoio::BancoTeste>();
        ApoioBackup::configurarCofre(banco->pasta().dados());
        CofreToken::invalidar();
    }
    void fechar()
    {
        CofreToken::definirToken(QString());
        banco.reset();
    }

    // Liga o backup pela lógica (sem a tela) e manda uma versão.
    QByteArray ligarEEnviar(const QString& senha)
    {
        QNetworkAccessManager rede;
        QByteArray chave;
        bool fim = false;
        BackupNuvem::ativar(&rede, senha, [&](bool, const QString&, const QByteArray& k) {
            chave = k;
            fim = true;
        });
        // Activation has to end before the upload starts, and the callbacks write to locals of
        // this frame, hence the wait.
        Apoio::esperar([&] { return fim; }, 30000);
        fim = false;
        BackupNuvem::enviar(
            &rede, true, [&](BackupNuvem::ResultadoEnvio, const QString&) { fim = true; });
        Apoio::esperar([&] { return fim; }, 30000);
        return chave;
    }

    std::unique_ptr<Simulador> sim;
    std::unique_ptr<Apoio::BancoTeste> banco;
    QStringList caixas;
    QList<int> padroes;
    std::function<int(const Caixas::Pedido&)> resposta;
    int reinicios = 0;
};

// Matches the exact text, hidden buttons included, and gives nullptr when there is none, so a
// button whose text changes is no longer found.
inline QPushButton* botaoDe(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}
