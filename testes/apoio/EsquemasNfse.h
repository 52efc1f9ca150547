#pragma once

#include <QByteArray>
#include <QString>

// Os esquemas oficiais da NFS-e (resources/nfse) e o xmllint.
namespace Apoio::EsquemasNfse {

// O arquivo inteiro (vazio se não abriu) e a gravação de um arquivo inteiro.
QByteArray lerArquivo(const QString& caminho);
bool gravarArquivo(const QString& caminho, const QByteArray& bytes);

// Copia a pasta 1.01 para `pasta` corrigindo só o padrão de TSSerieDPS, que o
// libxml2 lê com ^ e $ literais (os oficiais ficam intocados). Devolve a pasta
// da cópia; vazio, com `erro`, quando algo falhou.
QString copia101Corrigida(const QString& referencias, const QString& pasta, QString* erro);

// xmllint --nonet --noout --schema `esquema` sobre `xml` (gravado em `pasta`).
// true com código 0; `saida` recebe o que o xmllint disse.
bool validar(const QByteArray& xml, const QString& esquema, const QString& pasta, QString* saida);

} // namespace Apoio::EsquemasNfse
