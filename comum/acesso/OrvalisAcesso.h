#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// Módulo de acesso da Orvalis (bloqueio por inatividade e redefinição da senha
// por código no e-mail). Não sabe nada do programa que o usa: textos e funções
// chegam por este registro, preenchido uma vez na partida.
namespace OrvalisAcesso {

// `erro`: o que houve quando não veio resposta (status 0), como LeituraHttp::erro o diz.
using RespostaServidor
    = std::function<void(int status, const QJsonObject& resposta, const QString& erro)>;

struct Configuracao
{
    QString nomePrograma;
    QString textoSuporte;
    QString origemDoEmail;
    QString introducaoRedefinicao;
    QString avisoAposRedefinir;
    QString dicaEsqueciSenha;
    QString dicaFechar;
    // `ok` false quando o login não pôde ser lido: o bloqueio trava mesmo assim.
    std::function<QString(bool* ok)> loginAtual;
    std::function<bool(const QString& login, const QString& senha, QString* erro)>
        conferirLoginESenha;
    std::function<bool(const QString& login, const QString& senha, QString* erro)>
        definirLoginESenha;
    std::function<QString()> tokenApi;
    std::function<void(QNetworkAccessManager* rede, const QString& caminho,
        const QJsonObject& corpo, RespostaServidor resposta)>
        requisitar;
    std::function<int()> minutosBloqueio;
    std::function<bool()> bloqueioLigado;
    std::function<void()> aoBloquear;
};

void configurar(const Configuracao& c);
const Configuracao& configuracao();

} // namespace OrvalisAcesso
