#pragma once

#include "NfseCore.h"
#include "OrvalisNfse.h"

#include <QDate>
#include <string>

// DPS prontas para mandar ao simulador: o emitente é o CNPJ dos A1 de teste
// (11222333000181), a data é a de agora. Só cabeçalho: quem usa já liga o
// cliente da NFS-e.
namespace Apoio::DpsTeste {

template <typename Registro> void preencher(Registro& d, int numero)
{
    d.dhEmi = OrvalisNfse::dataHoraComFuso().toStdString();
    d.verAplic = "Vindara 0.0.24";
    d.nDPS = std::to_string(numero);
    d.dCompet = QDate::currentDate().toString(Qt::ISODate).toStdString();
    d.cLocEmi = "3509502";
    d.docPrestador = "11222333000181";
    d.docTomador = "52998224725";
}

inline NfseCore::Dps honorarios(int numero)
{
    NfseCore::Dps d;
    preencher(d, numero);
    d.xNome = "Carla Dias";
    d.xDescServ = "Taxa de administração de março";
    d.vServ = "150.00";
    d.pAliq = "2.00";
    d.regEspTrib = "";
    return d;
}

inline NfseCore::DpsCondominio cota(int numero)
{
    NfseCore::DpsCondominio d;
    preencher(d, numero);
    d.xNome = "Diego Alves";
    d.xDescServ = "Cota condominial - Casa 1";
    d.CEP = "13010000";
    d.xLgr = "Alameda dos Ipês";
    d.nro = "1";
    d.dVencOrig = QDate::currentDate().toString(Qt::ISODate).toStdString();
    d.cobrancas = {{"01", "", "450.00"}, {"99", "Fundo de obras", "30.50"}};
    return d;
}

} // namespace Apoio::DpsTeste
