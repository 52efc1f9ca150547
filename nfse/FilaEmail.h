#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace Nfse {

// A fila dos e-mails das notas emitidas: o estado fica na própria linha de
// nfse_notas (email_situacao "fila", "decidir", "enviado" ou "falhou"); uma passada manda
// uma nota de cada vez ao serviço de avisos do fornecedor e grava o resultado.
// Só o computador responsável da rede (ou o que está fora de uma) manda.
class FilaEmail : public QObject
{
    Q_OBJECT

public:
    static FilaEmail* instancia();
    // Pede uma passada assim que o laço de eventos estiver livre.
    void iniciar();
    // Há token da API neste computador?
    static bool disponivel();
    // Põe a nota emitida na fila, com chave e prazo novos.
    void enfileirar(qint64 idNota);
    // Põe na fila só quando quem paga quer avisos por e-mail (e tem e-mail);
    // sem conseguir ler isso, a nota fica "decidir" e a fila lê de novo depois.
    void enfileirarSeAvisar(qint64 idNota);
    // O e-mail de quem paga a nota; false com `erro` (`email` e `erro` podem ser
    // nulos). `lido` false quando a leitura falhou, e o motivo diz isso.
    static bool destinatario(qint64 idNota, QString* email, QString* erro, bool* lido);
    // Sem conseguir ler, responde que sim (fica no log): nada sai duas vezes.
    static bool naFila(qint64 idNota);
    // Grava um resultado na linha e avisa `mudou`.
    void marcar(
        qint64 idNota, const QString& situacao, const QString& mensagem, const QString& avisoId);
    // A linha de situação do e-mail da nota ("⏳ ...", "✅ ...", "❌ ..." ou vazio,
    // também sem a nota); `ok` false (e vazio) quando a linha não foi lida.
    static QString situacaoTexto(qint64 idNota, bool* ok);
    // Uma passada: manda a próxima nota da fila que não está esperando.
    void rodar();
    bool enviando() const { return m_enviando; }
    // Até quando (ms desde a época) a nota espera; 0 quando não espera.
    static qint64 proximaTentativa(qint64 idNota);

signals:
    void mudou();

private:
    enum class Decisao { Vai, NaoVai, NaoLida };
    // Quem paga quer a nota por e-mail e tem e-mail? `erro` diz o que não leu.
    static Decisao decidir(qint64 idNota, QString* erro);
    explicit FilaEmail(QObject* parent);
    void falhar(qint64 idNota, const QString& mensagem);
    // Grava o resultado só se a linha ainda tem a chave do envio (nula: sem
    // conferir): uma nota posta de novo na fila durante o voo vai de novo.
    bool marcarDoEnvio(qint64 idNota, const QString& chave, const QString& situacao,
        const QString& mensagem, const QString& avisoId);
    void aoResponder(QNetworkReply* resposta, qint64 idNota, const QString& chave);
    void proximaEm(int ms);

    QNetworkAccessManager* m_rede = nullptr;
    QTimer* m_relogio = nullptr;
    bool m_enviando = false;
};

} // namespace Nfse
