#pragma once

#include <QList>
#include <QString>
#include <functional>

// As comissões de venda recebidas num mês: os repasses pagam delas a parte do
// corretor e a nota fiscal das taxas as cobra de quem paga. As vendas
// registram a fonte na partida; sem ela não há comissão de venda nenhuma.
namespace ComissoesDeVenda {

struct Recebida
{
    qint64 idVenda = 0;
    qint64 idImovel = 0;
    qint64 idPagador = 0; // quem paga a comissão; 0 quando não há
    qint64 valor = 0; // a comissão da imobiliária, centavos
    qint64 idCorretor = 0;
    double corretorPct = 0;
    qint64 doCorretor = 0; // a parte do corretor, centavos
};

// As recebidas na competência ("aaaa-mm"), em ordem de id.
using Fonte = std::function<QList<Recebida>(const QString& competencia, bool* ok, QString* erro)>;
void registrar(Fonte fonte);
// Lista vazia e `*ok` true quando nenhuma fonte foi registrada.
QList<Recebida> recebidasNoMes(const QString& competencia, bool* ok, QString* erro = nullptr);

} // namespace ComissoesDeVenda
