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
