#pragma once

#include "DbLocal.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QThread;

// O quick_check do banco numa thread própria, com a sua conexão só de leitura,
// enquanto a janela segue: `terminou` chega na thread de quem a criou. Destruída
// antes do fim, corta o quick_check no meio e espera a thread sair.
class ConferenciaDoBanco : public QObject
{
    Q_OBJECT

public:
    explicit ConferenciaDoBanco(QObject* pai = nullptr);
    ~ConferenciaDoBanco() override;

    // Começa a conferir `arquivo`; uma vez por objeto.
    void iniciar(const QString& arquivo);
    bool iniciada() const { return m_thread != nullptr; }
    bool pronta() const { return m_pronta; }
    DbLocal::Integridade resultado() const { return m_resultado; }
    QString motivo() const { return m_motivo; }

    // Chamada na thread da conferência antes do quick_check, com o pedido de
    // parar (testes).
    static void definirParada(std::function<void(const std::atomic_bool& parar)> parada);
    // Chamada na thread da conferência logo depois de a resposta ir para a fila
    // de quem a criou (testes).
    static void definirAoResponder(std::function<void()> aviso);

Q_SIGNALS:
    void terminou();

private:
    void receber(DbLocal::Integridade r, const QString& motivo);

    QThread* m_thread = nullptr;
    std::atomic_bool m_parar{false};
    DbLocal::InterrupcaoDaConferencia m_interrupcao;
    bool m_pronta = false;
    DbLocal::Integridade m_resultado = DbLocal::Integridade::NaoConferido;
    QString m_motivo;
};
