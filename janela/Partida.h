#pragma once

#include "OrvalisNfse.h"

#include <QString>

class QTranslator;

// O que o início do programa prepara sem janela: os registros dos subsistemas,
// as traduções, os textos e o token dos módulos e a conferência do banco.
namespace Partida {

// O que cada subsistema acrescenta às telas de baixo (abas, painéis, ações,
// verificações e cascatas da exclusão). Antes da janela principal.
void registrarExtensoes();

// Antes de abrir: o banco danificado (quick_check num prazo curto) e a cópia
// local boa mais nova (vazia: nenhuma), com a data dela para o usuário.
struct BancoAoAbrir
{
    bool danificado = false;
    QString motivo;
    QString copia;
    QString quando;
};
BancoAoAbrir conferirBanco();
// Troca o banco pela cópia pela troca segura da restauração. true com
// `guardado` (onde ficou o banco danificado, pode vir vazio); false com `erro`
// no texto para o usuário.
bool usarCopia(const QString& copia, QString* guardado, QString* erro);

bool carregarTraducao(QTranslator& tradutor, const QStringList& pastas);
QStringList pastasDeTraducao();
OrvalisNfse::Textos textosNfse(const QString& versao);
QString carregarTokenDoBanco();
void salvarTokenNoBanco(const QString& token);

} // namespace Partida
