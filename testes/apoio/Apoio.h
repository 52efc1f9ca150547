#pragma once

#include "Simulador.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Falta uma parte de verdade do sistema (chaveiro, poppler...): sob CI (a
// variável CI, que scripts/testar liga) o teste falha; fora dele, é pulado.
#define APOIO_FALTA_PARTE(motivo)                                                                  \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("CI"))                                                       \
            QFAIL(motivo);                                                                         \
        QSKIP(motivo);                                                                             \
    } while (false)

// Apoio comum aos testes: uma pasta de dados nova por teste, o simulador dos
// serviços de fora em 127.0.0.1 e pequenas esperas por sinais e callbacks.
namespace Apoio {

// Pasta de dados temporária. Enquanto existir, DbLocal::pastaDados() aponta
// para dentro dela (APPIMAGE ligado + XDG_DATA_HOME na pasta) e os arquivos de
// configuração por usuário (QSettings) também ficam nela.
class PastaTeste
{
public:
    PastaTeste();
    ~PastaTeste();
    bool valida() const { return m_dir.isValid(); }
    QString raiz() const { return m_dir.path(); }
    QString dados() const; // o que DbLocal::pastaDados() devolve

private:
    QTemporaryDir m_dir;
    QByteArray m_appimage, m_xdgData, m_xdgConfig;
    bool m_tinhaAppimage, m_tinhaXdgData, m_tinhaXdgConfig;
};

// Pasta de dados nova com o banco aberto por DbLocal::abrir (conexão padrão).
// Fecha e remove a conexão no destrutor.
class BancoTeste
{
public:
    BancoTeste();
    ~BancoTeste();
    bool aberto() const { return m_aberto; }
    QString erro() const { return m_erro; }
    const PastaTeste& pasta() const { return m_pasta; }

private:
    PastaTeste m_pasta;
    bool m_aberto = false;
    QString m_erro;
};

// Simulador iniciado numa porta livre de 127.0.0.1.
std::unique_ptr<Simulador> iniciarSimulador();

// Roda o laço de eventos até `pronto()` ou o limite (ms). Devolve pronto().
bool esperar(const std::function<bool()>& pronto, int limiteMs = 10000);

} // namespace Apoio
