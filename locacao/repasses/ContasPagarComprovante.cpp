/*
 * Stores a payment receipt in documentos_emitidos and points the account to it. The chosen file
 * and the account are read and checked first. The new document and the id_doc_comprovante update
 * then share one transaction, so the account is not left pointing to a document that was not
 * stored. A failure returns false with its text in erro, when erro is given.
 */
#include "ContasPagar.h"

#include "ArquivoEscolhido.h"
#include "DbLocal.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QFileInfo>

namespace ContasPagar {

bool guardarComprovante(qint64 idConta, const QString& caminho, QString* erro)
{
    auto falhar = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const QFileInfo info(caminho);
    const ArquivoEscolhido::Lido lido = ArquivoEscolhido::ler(
        caminho, limiteComprovante, QStringLiteral("um comprovante (um PDF ou uma foto)"));
    // A file over the limit brings its own text; the other read failures share one general
    // message.
    if (lido.falha == ArquivoEscolhido::Falha::GrandeDemais)
        return falhar(lido.erro);
    if (!lido.ok())
        return falhar(QStringLiteral("Não consegui abrir o arquivo."));
    const QByteArray& bytes = lido.bytes;
    bool lida = false;
    QString erroLido;
    const Conta c = carregar(idConta, &lida, &erroLido);
    if (!lida)
        return falhar(erroLido);
    if (c.id == 0)
        return falhar(QStringLiteral("A conta não existe mais."));
    // A receipt can be kept before the account is marked as paid; its name then carries today's
    // date.
    const QDate dia = c.pago_em.isValid() ? c.pago_em : Relogio::hoje();
    QString nome = QStringLiteral("Comprovante - %1 - %2.%3")
                       .arg(c.descricao.left(60), dia.toString(QStringLiteral("dd-MM-yyyy")),
                           info.suffix().toLower());
    // Descriptions can carry slashes: "Repasse 01/2024" becomes "Repasse 01-2024", so the name
    // holds no path separator.
    nome.replace(QLatin1Char('/'), QLatin1Char('-'));

    Transacao t;
    QString e;
    const qint64 idDoc
        = t.aberta() ? DbLocal::novoId(QStringLiteral("documentos_emitidos"), &e) : -1;
    // With the transaction closed no id was requested and e is still empty, so the reason comes
    // from t.
    if (!t.aberta())
        e = t.erro();
    if (idDoc < 0
        || !Sql::executar(
            QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                           "nome_arquivo, tamanho, conteudo, criado_em) "
                           "VALUES (?, 'conta_pagar', ?, ?, ?, ?, ?)"),
            {idDoc, idConta, nome, qint64(bytes.size()), bytes, Relogio::agoraTexto()}, &e))
        return falhar(QStringLiteral("Não consegui guardar o comprovante:\n") + e);
    // A conta aponta para o comprovante mais novo; os de antes ficam em Documentos.
    if (!Sql::executar(
            QStringLiteral("UPDATE contas_pagar SET id_doc_comprovante = ? WHERE id = ?"),
            {idDoc, idConta}, &e))
        return falhar(QStringLiteral("Não consegui guardar o comprovante:\n") + e);
    if (!t.confirmar())
        return falhar(QStringLiteral("Não consegui guardar o comprovante:\n") + t.erro());
    return true;
}

} // namespace ContasPagar
