#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;

// PROVISÓRIO: a rede do escritório chega com o seu subsistema; por ora este
// computador nunca está numa rede.
class SyncRede : public QObject
{
    Q_OBJECT

public:
    static SyncRede* instancia();
    static bool redeDisponivel();
    // Portões do trabalho que só um computador do escritório faz. Provisório:
    // fora dos testes este computador está sempre sozinho; com VINDARA_TESTE,
    // VINDARA_TESTE_REDE "responsavel" ou "outro" o põe numa rede.
    static bool emRede();
    static bool ehResponsavel();
    static bool ehResponsavelOuSozinho();
    static QString soNoResponsavel(const QString& funcao);

    void definirNome(const QString& nome);
    void iniciar(QNetworkAccessManager* rede);
    void sincronizar(std::function<void(bool ok, const QString& texto)> aoTerminar);
    QString textoSituacao() const;

signals:
    void mudou();
    // Dados de outro computador foram aplicados; as listas se atualizam.
    void dadosRecebidos();
    void eventosDaRede(const QStringList& avisos);
    void alteracoesSubstituidas(const QStringList& avisos);
    void pedidoDeEntrada(const QString& pedidoId, const QString& nome,
        const QByteArray& chavePublica, const QString& avisoCobranca);

private:
    using QObject::QObject;
    QString m_nome;
};
