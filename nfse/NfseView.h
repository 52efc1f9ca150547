#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a tela de emissão de NFS-e chega com o seu subsistema.
class NfseView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit NfseView(QWidget* parent);
};

// PROVISÓRIO: as operações da tela de NFS-e que as fichas usam, até a NfseView
// ganhá-las. selecionarChave: true quando a chave está na lista de emissores
// (condomínios ativos e proprietários com CNPJ).
namespace Nfse {

bool selecionarChave(NfseView* tela, qint64 chave);
void configurar(NfseView* tela);
void testarCertificado(NfseView* tela);

} // namespace Nfse
