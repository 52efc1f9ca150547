#pragma once

#include <QPushButton>
#include <functional>

class QNetworkAccessManager;

// PROVISÓRIO: a busca de versão nova chega com o seu subsistema; por ora o
// botão nunca aparece.
namespace OrvalisVersao {

struct Config
{
    QString programa;
    QString nome;
    QString versaoAtual;
};

class BotaoVersaoNova : public QPushButton
{
    Q_OBJECT

public:
    BotaoVersaoNova(QNetworkAccessManager* rede, Config config,
        std::function<void()> fecharPrograma, QWidget* parent);

private:
    Config m_config;
    std::function<void()> m_fechar;
};

} // namespace OrvalisVersao
