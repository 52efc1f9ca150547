#include "MeuCadastro.h"

#include "CofreToken.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDate>
#include <QDebug>
#include <QVariant>

namespace MeuCadastro {

namespace {

// Guarda o token e confere lendo de volta de onde ficou (o cofre ou o banco).
bool guardarToken(const QString& token, QString* erro)
{
    CofreToken::definirToken(token);
    CofreToken::invalidar();
    if (CofreToken::token() == token)
        return true;
    *erro = QStringLiteral("Não foi possível guardar o token da API do escritório de teste; o ID "
                           "Sistema não foi gravado (a próxima abertura tenta de novo).");
    return false;
}

} // namespace

bool receberEscritorioDoSimulador(QString* erro)
{
    const QString id = qEnvironmentVariable("VINDARA_SIMULADOR_ID_SISTEMA").trimmed();
    const QString token = qEnvironmentVariable("VINDARA_SIMULADOR_TOKEN").trimmed();
    if (id.isEmpty() || token.isEmpty())
        return true;
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    bool ok = false;
    const QVariant linha = Sql::valor(
        QStringLiteral("SELECT id FROM meu_cadastro ORDER BY id LIMIT 1"), {}, &ok, erro);
    if (!ok)
        return false;
    if (!linha.isNull()) {
        const QString atual = Sql::valor(QStringLiteral("SELECT id_sistema FROM meu_cadastro "
                                                        "WHERE id = ?"),
            {linha}, &ok, erro)
                                  .toString()
                                  .trimmed();
        if (!ok)
            return false;
        // O ID do simulador que ficou sem o token (uma gravação do token que
        // falhou numa abertura de antes): o token vai agora.
        if (atual == id && CofreToken::token().isEmpty()) {
            if (!t.confirmar()) {
                *erro = t.erro();
                return false;
            }
            return guardarToken(token, erro);
        }
        if (!atual.isEmpty())
            return true;
    }
    // O token primeiro: sem ele guardado, o ID não entra.
    if (!guardarToken(token, erro))
        return false;
    if (!linha.isNull()) {
        ok = Sql::executar(QStringLiteral("UPDATE meu_cadastro SET id_sistema = ? WHERE id = ?"),
            {id, linha}, erro);
    } else {
        ok = Sql::executar(
            QStringLiteral("INSERT INTO meu_cadastro (id_sistema, inicio_uso) VALUES (?, ?)"),
            {id, Relogio::hoje().toString(QStringLiteral("yyyy-MM-dd"))}, erro);
    }
    if (!ok)
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    qInfo().noquote() << "[MeuCadastro] escritório de teste do simulador:" << id;
    return true;
}

} // namespace MeuCadastro
