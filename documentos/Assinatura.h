#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// A assinatura eletrônica dos documentos emitidos: o estado de cada documento
// enviado (tabela assinaturas) e o seu texto nas listas.
// PROVISÓRIO: o envio, a conferência e a configuração chegam com a assinatura
// eletrônica; até lá não enviam nada.
namespace Assinatura {

// O estado da assinatura de um documento emitido; id 0 quando nunca foi enviado.
struct Situacao
{
    qint64 id = 0;
    QString situacao;
    int assinados = 0;
    int total = 0;
    bool teste = false;
};

// O envio mais novo (maior id) em que o documento é o enviado ou a cópia
// assinada; o estado vazio quando não há ou a leitura falha.
Situacao situacaoDoDocumento(qint64 idDocumento);
// O mesmo para todos os documentos de uma vez: só os que têm envio entram.
QHash<qint64, Situacao> situacoesDosDocumentos(bool* ok = nullptr);
// "✅ Assinado", "❌ Recusado", "⚠ Erro", "⏳ Aguardando 2 de 3"; com " (teste)".
QString textoSituacao(const Situacao& s);
// Algum envio ainda aguarda assinaturas?
bool haAguardando();

// Quem fala com o serviço de assinatura; dono das requisições em andamento.
class Cliente : public QObject
{
    Q_OBJECT

public:
    explicit Cliente(QObject* parent);
};

// Pergunta ao serviço pelos envios que aguardam (todos com `idDocumento` 0) e
// chama `pronto` com quantas cópias assinadas chegaram e as mensagens.
using Conferido = std::function<void(int copiasGuardadas, const QString& mensagens)>;
void conferirPendentes(Cliente* cliente, const Conferido& pronto, qint64 idDocumento = 0);
// O diálogo de envio do documento; true quando ele foi enviado.
bool enviarDialogo(QWidget* parent, qint64 idDocumento);
// O diálogo da chave do serviço e do modo de teste.
void configurar(QWidget* parent);

// Acompanha, como filho de `pai`, os documentos enviados para assinar.
void iniciarAcompanhamento(QObject* pai);

} // namespace Assinatura
