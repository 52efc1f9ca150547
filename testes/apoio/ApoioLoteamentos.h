#pragma once

#include "Apoio.h"
#include "Caixas.h"
#include "Loteamentos.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <functional>

// Um loteamento pequeno para os testes da ficha do lote e da tela: lotes,
// vendas e as caixas respondidas no lugar da pessoa.
namespace ApoioLoteamentos {

// Um lote gravado pelo modelo (área de `area` m²); `ajustar` muda o resto antes.
inline qint64 lote(qint64 idGrupo, const QString& quadra, const QString& numero, double area,
    const std::function<void(Loteamentos::Lote&)>& ajustar = {})
{
    Loteamentos::Lote l;
    l.idGrupo = idGrupo;
    l.quadra = quadra;
    l.lote = numero;
    l.areaTerrenoM2 = area;
    if (ajustar)
        ajustar(l);
    QString erro;
    if (!Loteamentos::gravarLote(l, &erro))
        qWarning() << "[Teste] lote não gravado:" << erro;
    return l.idImovel;
}

inline bool venda(qint64 id, qint64 idImovel, const QString& etapa)
{
    return Apoio::sql(QStringLiteral("INSERT INTO vendas (id, id_imovel, id_comprador, valor, "
                                     "etapa, proposta_em) VALUES (?, ?, 0, '1000.00', ?, "
                                     "'2026-01-10')"),
        {id, idImovel, etapa});
}

// Enquanto existir, responde às caixas: nas de pergunta com `resposta`
// (0 = Sim), nas outras com OK; guarda cada pedido.
class CaixasRespondidas
{
public:
    CaixasRespondidas()
    {
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            vistas << p;
            return p.botoes.size() > 1 ? resposta : 0;
        });
    }
    ~CaixasRespondidas() { Caixas::definirRespondedor({}); }

    QList<Caixas::Pedido> vistas;
    int resposta = 1;
};

} // namespace ApoioLoteamentos
