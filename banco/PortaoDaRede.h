#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// Os portões do trabalho que, numa rede de escritório, só o computador
// responsável faz (gerar o mês, emitir notas, avisos, PIX, backup...). Os
// subsistemas de baixo perguntam aqui; a rede preenche na partida. Sem a rede
// preenchida, este computador está sozinho e faz tudo.
class PortaoDaRede
{
public:
    struct Respostas
    {
        std::function<bool()> emRede;
        std::function<bool()> ehResponsavel;
    };
    static void definir(const Respostas& respostas);

    static bool emRede();
    static bool ehResponsavel();
    static bool ehResponsavelOuSozinho();
    // O aviso de quem não é o responsável: "<funcao> é feito pelo computador...".
    static QString soNoResponsavel(const QString& funcao);

    // A prova do segredo e a chave dos dados pelo chaveiro, que a entrada na rede
    // pede ao backup na nuvem: o backup preenche, a rede usa.
    using FimChave = std::function<void(const QByteArray& chave, const QString& erro)>;
    struct Recuperacao
    {
        std::function<void(QNetworkAccessManager* rede, const QString& idSistema, bool porSenha,
            const QString& segredo, FimChave fim)>
            comprovante;
        std::function<void(QNetworkAccessManager* rede, const QString& token,
            const QString& idSistema, int versao, bool porSenha, const QString& segredo,
            FimChave fim)>
            chaveDaVersao;
    };
    static void definirRecuperacao(const Recuperacao& recuperacao);
    static const Recuperacao& recuperacao();

private:
    PortaoDaRede() = delete;
};
