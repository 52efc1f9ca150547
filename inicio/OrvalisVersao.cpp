/*
 * Stores the program config and the close callback in a flat button that hides itself on
 * construction.
 */
#include "OrvalisVersao.h"

namespace OrvalisVersao {

BotaoVersaoNova::BotaoVersaoNova(
    QNetworkAccessManager*, Config config, std::function<void()> fecharPrograma, QWidget* parent)
    : QPushButton(parent)
    , m_config(std::move(config))
    , m_fechar(std::move(fecharPrograma))
{
    setFlat(true);
    hide();
}

} // namespace OrvalisVersao
