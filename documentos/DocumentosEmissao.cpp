#include "DocumentosEmissao.h"

#include "Caixas.h"
#include "DbLocal.h"
#include "PessoasExtensoes.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace DocumentosVindara {

void emitir(QWidget* parent, const QString&, qint64, const QString& rotulo)
{
    Caixas::informar(parent, QStringLiteral("Documento"),
        QStringLiteral("A emissão de documentos para %1 chega com os documentos emitidos.")
            .arg(rotulo.toHtmlEscaped()));
}

QString rotuloContrato(qint64 idContrato)
{
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "SELECT COALESCE(i.identificacao, ''), COALESCE((SELECT p.nome FROM contrato_pessoas cp "
        "JOIN pessoas p ON p.id = cp.id_pessoa WHERE cp.id_contrato = c.id AND cp.papel = "
        "'locatario' ORDER BY cp.rowid LIMIT 1), '') FROM contratos c LEFT JOIN imoveis i ON "
        "i.id = c.id_imovel WHERE c.id = ?"));
    q.addBindValue(idContrato);
    if (!q.exec() || !q.next())
        return QStringLiteral("Contrato %1").arg(DbLocal::textoId(idContrato));
    QStringList partes;
    for (int i = 0; i < 2; ++i)
        if (const QString t = q.value(i).toString().trimmed(); !t.isEmpty())
            partes << t;
    return partes.join(QStringLiteral(" - "));
}

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAcao(
        PessoasExtensoes::acaoDocumento, [](QWidget* pai, qint64 idPessoa, const QString& rotulo) {
            emitir(pai, QStringLiteral("pessoa"), idPessoa, rotulo);
        });
}

} // namespace DocumentosVindara
