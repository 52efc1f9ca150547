#pragma once

#include "ApiHttp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QTimer;
class SyncRede;

// O estado da rede neste computador: o guardado no banco (sync_estado, o nome,
// a chave dos dados) e o da sessão (a situação mostrada, as marcas da passada,
// o relógio e as paradas dos testes). As outras partes da rede o leem daqui.
class SyncRedeEstado
{
public:
    explicit SyncRedeEstado(SyncRede& rede);

    // --- No banco ---
    // Vazio quando a chave não existe; uma leitura que falhou sai em `ok` (e no log).
    static QString valor(const QString& chave, bool* ok);
    static void gravar(const QString& chave, const QString& valor);
    static QString nomeDoComputador();
    static void definirNome(const QString& nome);
    static QByteArray chaveDosDados();
    static QString faltaParaLigar();

    // --- Da sessão ---
    QString textoSituacao() const;
    int situacao() const { return m_situacao; }
    void mudarSituacao(int situacao, const QString& mensagem);
    // As listas se atualizam uma vez depois de uma leva de dados recebidos.
    void avisarDadosRecebidos();
    QNetworkAccessManager* rede();
    void usarRede(QNetworkAccessManager* rede);
    ApiHttp::Cabecalhos cabecalhos() const;
    QDateTime agora() const;
    void definirParada(std::function<void(const QString& passo)> parada);
    void parar(const QString& passo) const;

    // Marcas da passada, mexidas pelas partes dela.
    bool sincronizando = false;
    QDateTime ultimoSucesso;
    QDateTime ultimoRecebimento;
    int pendentesNoTique = -1;
    // A foto é aplicada porque o servidor não tem mais os lotes: os deste
    // computador acima dela voltam a ser aplicados aqui (sync_estado "proprios_acima").
    bool fotoForcada = false;

private:
    SyncRede& m_dono;
    QNetworkAccessManager* m_rede = nullptr;
    QTimer* m_timerDados = nullptr;
    int m_situacao = 0;
    QString m_mensagem;
    std::function<void(const QString&)> m_parada;
};
