#pragma once

#include <QHash>
#include <QString>

// Como o condomínio cobra as cotas: uma linha de condominio_config por grupo.
namespace Condominio {

struct Config
{
    QString modo = QStringLiteral("fixa"); // "fixa" ou "rateio"
    QString divisao = QStringLiteral("fracao"); // "fracao" ou "igual"
    double fundoReservaPct = 0;
    double multaPct = 2;
    double jurosMesPct = 1;
    qint64 cotaPadrao = 0; // centavos
};

// A configuração do grupo; sem linha, os padrões. Se a leitura falhar, também
// os padrões, e `ok` fica false: quem calcula com ela não pode seguir.
Config config(qint64 idGrupo, bool* ok);
// As configurações gravadas de todos os grupos numa consulta (grupo sem linha
// fica de fora: vale config() sem linha, os padrões). Vazio e `ok` false se a
// leitura falhar.
QHash<qint64, Config> configs(bool* ok);
// Grava (substitui) a configuração do grupo. false (e o motivo) se o comando falhou.
bool salvarConfig(qint64 idGrupo, const Config& c, QString* erro = nullptr);
// Apaga a configuração do grupo (na exclusão do grupo).
bool apagarConfig(qint64 idGrupo, QString* erro);

// O que o condomínio põe no cadastro de imóveis: a aba "Cobrança das cotas" da
// ficha do grupo, a gravação dela e a cascata da exclusão
// (CondominioNoCadastro.cpp).
void registrarNosCadastros();

} // namespace Condominio
