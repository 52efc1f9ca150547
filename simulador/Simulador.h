#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>
#include <functional>
#include <memory>

class QTemporaryDir;

// Servidor HTTP local que faz o papel dos serviços que não estão nesta máquina
// (API do fornecedor, CEP, séries do Banco Central, assinatura eletrônica,
// birô de crédito, NFS-e nacional). Cada serviço registra suas rotas sob um
// prefixo próprio; todo pedido fica gravado para os testes conferirem, e
// respostas podem ser roteirizadas (status, corpo, atraso, resposta quebrada,
// conexão derrubada) para os testes de falha.
class Simulador : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct Pedido
    {
        QByteArray metodo;
        QString caminho; // sem a consulta
        QString caminhoCodificado; // o mesmo com os %XX como vieram (um "%2F" não vira "/")
        QUrlQuery consulta;
        QList<QPair<QByteArray, QByteArray>> cabecalhos;
        QByteArray corpo;
        QString certificadoCliente; // assunto (CN) do certificado do cliente, só na escuta TLS

        // Valor de um cabeçalho, sem diferenciar maiúsculas no nome.
        QByteArray cabecalho(const QByteArray& nome) const;
    };

    // CorpoCortado: cabeçalhos e metade do corpo, e fecha. MetadeESegura:
    // cabeçalhos e metade do corpo, e a conexão fica aberta sem mais nada.
    // CorpoSemFim: cabeçalhos sem tamanho e o corpo repetido sem parar, até o
    // cliente fechar a conexão. Gotejamento: cabeçalhos sem tamanho e um byte do
    // corpo a cada 50 ms, sem fim (nunca para tempo bastante para o limite sem bytes).
    // TamanhoEnorme: cabeçalhos que prometem um corpo de 1 PB, um pedaço dele e
    // a conexão aberta.
    enum class Falha {
        Nenhuma,
        RespostaQuebrada,
        DerrubarConexao,
        SemResposta,
        CorpoCortado,
        MetadeESegura,
        CorpoSemFim,
        Gotejamento,
        TamanhoEnorme
    };

    struct Resposta
    {
        int status = 200;
        QByteArray corpo;
        QByteArray tipo = "application/json";
        QList<QPair<QByteArray, QByteArray>> cabecalhos;
        int atrasoMs = 0;
        Falha falha = Falha::Nenhuma;

        static Resposta json(const QVariantMap& objeto, int status = 200);
        static Resposta texto(
            const QByteArray& corpo, int status = 200, const QByteArray& tipo = "text/plain");
        // Uma página HTML simples, com o título em <title> e <h1> (já escapado
        // aqui) e o corpo como veio.
        static Resposta pagina(const QString& titulo, const QString& corpoHtml, int status = 200);
    };

    // Um e-mail (ou mensagem de WhatsApp) que um serviço "mandou".
    struct Email
    {
        QDateTime quando;
        QString para;
        QString assunto;
        QString texto;
    };

    // A rota recebe o pedido e as capturas da expressão regular do caminho.
    using Rota = std::function<Resposta(const Pedido&, const QStringList& capturas)>;
    using Instalador = std::function<void(Simulador&)>;

    explicit Simulador(QObject* parent = nullptr);
    ~Simulador() override;

    // Escuta em 127.0.0.1; porta 0 escolhe uma livre. Devolve a porta (0 se falhou).
    quint16 iniciar(quint16 porta = 0);
    quint16 porta() const { return m_porta; }
    QString url() const; // "http://127.0.0.1:<porta>"

    // Segunda escuta, HTTPS, com a configuração dada (certificado do servidor,
    // ACs aceitas, modo de verificação do cliente). A escuta HTTP fica como está.
    quint16 iniciarTls(const QSslConfiguration& configuracao, quint16 porta = 0);
    QString urlTls() const; // "https://127.0.0.1:<porta TLS>"
    QSslConfiguration configuracaoTls() const { return m_tls; }
    // As ACs aceitas pela escuta TLS em PEM, gravadas antes de ela abrir (quem
    // confere assinaturas lê daqui); vazio sem escuta TLS.
    QString arquivoAc() const { return m_arquivoAc; }
    // Apertos de mão TLS recusados (cliente sem certificado, de outra AC...).
    int recusasTls() const { return m_recusasTls; }

    // Rota por método ("GET", "POST", ..., "*" para qualquer) e expressão do caminho
    // (ancorada no início e no fim). A última registrada vence em caso de empate.
    void rota(const QByteArray& metodo, const QString& padraoCaminho, Rota r);

    // A próxima(s) `vezes` resposta(s) a caminhos que começam com `prefixo`
    // passam a ser `r`, antes das rotas (vezes < 0: para sempre, até limparRoteiro).
    void roteirizar(const QString& prefixo, const Resposta& r, int vezes = 1);
    void limparRoteiro();

    QList<Pedido> pedidos() const;
    QList<Pedido> pedidosEm(const QString& prefixo) const;
    void limparPedidos();

    // Estado em memória dos serviços (códigos, tokens, cobranças...), livre para cada rota.
    QVariantMap& estado() { return m_estado; }
    // Entrega um e-mail: ele fica na caixa de /caixa-de-email (a mais nova
    // primeiro) e sai uma linha no log, para quem experimenta ler o código ou
    // o link que o serviço de verdade mandaria.
    void entregarEmail(const QString& para, const QString& assunto, const QString& texto);
    QList<Email> caixaDeEmail() const { return m_caixa; }

    // Data e hora ISO (ou só a data) como uma pessoa lê: "dd/MM/yyyy HH:mm"
    // na hora local, ou "dd/MM/yyyy"; o texto como veio se não for uma data.
    static QString dataHoraLegivel(const QString& iso);

    // ID do escritório de "consultorios" dono do token Bearer do pedido; vazio se não vale.
    QString escritorioDoToken(const Pedido& p) const;

    // Cada arquivo de rotas de um serviço registra seu instalador com
    // `static const bool x = Simulador::registrarServico("cep", ...)`;
    // todo Simulador novo instala todos os serviços registrados.
    static bool registrarServico(const QString& nome, Instalador instalador);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct RotaRegistrada
    {
        QByteArray metodo;
        QRegularExpression padrao;
        Rota rota;
    };
    struct Roteiro
    {
        QString prefixo;
        Resposta resposta;
        int vezes;
    };

    Resposta responder(const Pedido& p);
    void escrever(QTcpSocket* socket, const Resposta& r);

    quint16 m_porta = 0;
    quint16 m_portaTls = 0;
    QSslConfiguration m_tls;
    std::unique_ptr<QTemporaryDir> m_pastaTls;
    QString m_arquivoAc;
    int m_recusasTls = 0;
    QList<RotaRegistrada> m_rotas;
    QList<Roteiro> m_roteiro;
    QList<Pedido> m_pedidos;
    QVariantMap m_estado;
    QList<Email> m_caixa;
};
