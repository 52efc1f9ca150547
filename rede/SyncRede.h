#pragma once

#include "ApiHttp.h"
#include "PortaoDaRede.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;
class SyncRedeComputadores;
class SyncRedeEntrada;
class SyncRedeEnvio;
class SyncRedeEstado;
class SyncRedeFoto;
class SyncRedeRecebimento;

// A rede do escritório neste computador: as entradas dela para o resto do
// programa, os portões do trabalho que só um computador faz e a passada de
// sincronização (receber, enviar, arquivos, foto do dia). Cada parte do
// trabalho é uma classe sua: o estado (SyncRedeEstado), o envio, o
// recebimento, as fotos do banco, a entrada na rede e os computadores e
// eventos. Tudo na thread da tela.
class SyncRede : public QObject
{
    Q_OBJECT

public:
    using Fim = std::function<void(bool ok, const QString& mensagem)>;
    using FimFoto = std::function<void(bool ok, qint64 ateSeq, const QString& erro)>;
    using FimDepois = std::function<void(bool ok, const QString& erro, bool semConexao)>;

    static SyncRede* instancia();
    // Em rede ou no modo de teste da rede (VINDARA_REDE_TESTE). Os portões do
    // trabalho do responsável ficam em PortaoDaRede.
    static bool redeDisponivel();

    void definirNome(const QString& nome);
    static QString nomeDoComputador();
    static QString valorEstado(const QString& chave, bool* ok);
    static void gravarValorEstado(const QString& chave, const QString& valor);
    static QByteArray chaveDosDados();
    static QString faltaParaLigar();
    QString textoSituacao() const;
    int situacao() const;
    static QString sha256Hex(const QByteArray& dados);
    static QString mensagemDoServidor(int status, const QJsonObject& json, const QString& erro);
    // Corpo JSON compacto e os cabeçalhos dados com o Content-Type dele.
    static QByteArray corpoJson(const QJsonObject& corpo);
    static ApiHttp::Cabecalhos comJson(ApiHttp::Cabecalhos cabecalhos = {});

    // A passada.
    void iniciar(QNetworkAccessManager* rede);
    void aoTique();
    void sincronizar(Fim fim);
    void receber(Fim fim);
    void enviar(Fim fim);
    bool sincronizando() const;
    // O que este computador ainda tem para mandar à rede (mudanças e um
    // arquivo pendente contam); 0 fora da rede.
    static int pendentesParaEnviar();
    // Ao fechar: manda o que está na fila daqui, sem receber antes. Uma
    // passada em curso termina primeiro (ela também manda).
    void enviarAoSair(Fim fim);

    // Fotos do banco.
    void mandarFoto(qint64 ateSeq, Fim fim);
    void depoisDosArquivos(FimDepois fim);
    void aplicarFoto(int status, const QByteArray& corpo, const QJsonObject& json,
        const QString& erro, qint64 ateSeq, const QString& sha256, FimFoto fim);
    // As colunas da tabela no esquema; `ok` falso (com o erro) quando não foram lidas.
    static QStringList colunasComuns(
        QSqlDatabase db, const QString& esquema, const QString& tabela, bool* ok, QString* erro);
    static QString arquivoDeTrabalho();

    // Eventos da rede.
    void listarEventos(qint64 depois,
        std::function<void(bool ok, const QJsonArray& eventos, const QString& erro)> fim);
    void conferirEventos();
    void aplicarEventos(bool ok, const QJsonArray& eventos, const QString& anterior);
    static QString textoDoEvento(const QJsonObject& evento);

    // Ligar a rede e entrar nela.
    enum EstadoPedido { Aguardando = 0, Aprovado = 1, Recusado = 2, Expirado = 3, Falha = 4 };
    using FimPedido = std::function<void(EstadoPedido estado, const QString& mensagem)>;
    void ligar(const QString& nome, Fim fim);
    void pedirEntrada(const QString& idSistema, const QString& nome, Fim fim);
    void consultarPedido(FimPedido fim);
    void concluirEntrada(const QJsonObject& resposta, FimPedido fim);
    void gravarEntrada(const QString& idSistema, const QString& nome, const QByteArray& chaveDados,
        const QJsonObject& resposta, Fim fim);
    void entrarComSenha(const QString& idSistema, const QString& nome, bool porSenha,
        const QString& segredo, bool assumir, Fim fim);
    static QString codigoVerificacao(const QByteArray& chavePublica, const QString& pedidoId);
    static bool temPedido();
    static void limparPedido();
    // A prova do segredo e a chave dos dados pelo chaveiro vêm do backup na
    // nuvem, pelo portão do piso.
    using FimChave = PortaoDaRede::FimChave;
    using Recuperacao = PortaoDaRede::Recuperacao;
    static void definirRecuperacao(const Recuperacao& recuperacao);

    // Pedidos de entrada e computadores da rede.
    void conferirPedidos();
    void anunciarPedidos(int status, const QJsonObject& resposta);
    // O pedido volta a ser anunciado numa próxima conferência ("Decidir depois").
    void esquecerPedidoAnunciado(const QString& pedidoId);
    void aprovarPedido(const QString& pedidoId, const QByteArray& chavePublica, Fim fim);
    void recusarPedido(const QString& pedidoId, Fim fim);
    void listarComputadores(
        std::function<void(bool ok, const QJsonArray& computadores, const QString& erro)> fim);
    void revogar(int computador, Fim fim);
    void reativar(int computador, Fim fim);
    void tornarResponsavel(int computador, bool forcar, Fim fim);

    // Pernas dos arquivos.
    void enviarArquivos(Fim fim);
    void baixarArquivos(std::function<void()> fim);

    // Ponto de parada dos testes de queda: "lote_aceito" (o servidor guardou o
    // lote, antes de anotar o seq) e "foto_tabela" (no meio da aplicação da foto).
    void definirParada(std::function<void(const QString& passo)> parada);

signals:
    void mudou();
    // Dados de outro computador foram aplicados; as listas se atualizam.
    void dadosRecebidos();
    void eventosDaRede(const QStringList& avisos);
    void alteracoesSubstituidas(const QStringList& avisos);
    // O quarto argumento (aviso de cobrança) fica vazio por ora.
    void pedidoDeEntrada(const QString& pedidoId, const QString& nome,
        const QByteArray& chavePublica, const QString& avisoCobranca);

private:
    friend class SyncRedeComputadores;
    friend class SyncRedeEntrada;
    friend class SyncRedeEnvio;
    friend class SyncRedeFoto;
    friend class SyncRedeRecebimento;
    // O acesso dos testes ao encanamento (testes/apoio/ApoioRede.h).
    friend struct SyncRedeNosTestes;

    explicit SyncRede(QObject* pai);
    ~SyncRede() override;
    SyncRedeEstado& estado() { return *m_estado; }
    // O encanamento das partes.
    void mudarSituacao(int situacao, const QString& mensagem);
    void avisarDadosRecebidos();
    QNetworkAccessManager* rede();
    ApiHttp::Cabecalhos cabecalhos() const;
    void enviarLote(Fim fim);
    void baixarEAplicarFoto(FimFoto fim);
    void terminarPassada(bool ok, const QString& erro, bool semConexao, const Fim& fim);

    std::unique_ptr<SyncRedeEstado> m_estado;
    std::unique_ptr<SyncRedeEnvio> m_envio;
    std::unique_ptr<SyncRedeRecebimento> m_recebimento;
    std::unique_ptr<SyncRedeFoto> m_foto;
    std::unique_ptr<SyncRedeEntrada> m_entrada;
    std::unique_ptr<SyncRedeComputadores> m_computadores;
    QTimer* m_timerTique = nullptr;
};
