#pragma once

#include "DbLocal.h"
#include "OrvalisNfse.h"

#include <QString>

class QObject;
class QTranslator;

// O que o início do programa prepara sem janela: os registros dos subsistemas,
// as traduções, os textos e o token dos módulos e a conferência do banco.
namespace Partida {

// O que cada subsistema acrescenta às telas de baixo (abas, painéis, ações,
// verificações e cascatas da exclusão). Antes da janela principal.
void registrarExtensoes();

// A resposta da conferência do banco (ConferenciaDoBanco): danificado, e então
// a cópia local boa mais nova (vazia: nenhuma), com a data dela para o usuário.
struct BancoAoAbrir
{
    bool danificado = false;
    QString motivo;
    QString copia;
    QString quando;
    bool antesDaRede = false; // a cópia é de antes de este computador entrar na rede
};
BancoAoAbrir avaliarConferencia(DbLocal::Integridade r, const QString& motivo);
// Fecha a conexão padrão, se aberta, e troca o banco pela cópia pela troca
// segura da restauração (quem chama abre de novo). true com
// `guardado` (onde ficou o banco danificado, pode vir vazio); false com `erro`
// no texto para o usuário.
bool usarCopia(const QString& copia, QString* guardado, QString* erro);

bool carregarTraducao(QTranslator& tradutor, const QStringList& pastas);
// Os textos do Qt que a tradução dele em português não tem (o tipo "Folder" e
// "File" da lista de arquivos do diálogo): instalado depois dela, responde só
// esses.
QTranslator* textosQueFaltamNoQt(QObject* dono);
QStringList pastasDeTraducao();
OrvalisNfse::Textos textosNfse(const QString& versao);
// `ok` false quando o banco não pôde ser lido (sem linha também é ok).
QString carregarTokenDoBanco(bool* ok);
void salvarTokenNoBanco(const QString& token);

} // namespace Partida
