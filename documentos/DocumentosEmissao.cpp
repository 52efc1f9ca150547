#include "DocumentosEmissao.h"

#include "Caixas.h"
#include "PessoasExtensoes.h"

namespace DocumentosVindara {

void emitir(QWidget* parent, const QString&, qint64, const QString& rotulo)
{
    Caixas::informar(parent, QStringLiteral("Documento"),
        QStringLiteral("A emissão de documentos para %1 chega com os documentos emitidos.")
            .arg(rotulo.toHtmlEscaped()));
}

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAcao(
        PessoasExtensoes::acaoDocumento, [](QWidget* pai, qint64 idPessoa, const QString& rotulo) {
            emitir(pai, QStringLiteral("pessoa"), idPessoa, rotulo);
        });
}

} // namespace DocumentosVindara
