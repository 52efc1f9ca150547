#pragma once

#include "Apoio.h"

#include "Caixas.h"
#include "Contratos.h"
#include "Escritorio.h"

#include <QList>

// Apoio dos testes de contratos: o escritório pequeno, os valores de um
// contrato simples e as respostas às caixas (cada pedido fica anotado).
namespace ApoioContratos {

using Apoio::sql;
using Apoio::texto;

// Responde às caixas na ordem dada; sem resposta na fila, "Não" nas perguntas
// e OK nos avisos. Desliga no destrutor.
struct Caixas
{
    QList<::Caixas::Pedido> pedidos;
    QList<int> fila;
    Caixas()
    {
        ::Caixas::definirRespondedor([this](const ::Caixas::Pedido& p) {
            pedidos << p;
            if (!fila.isEmpty())
                return fila.takeFirst();
            return p.icone == QMessageBox::Question ? int(p.botoes.size()) - 1 : 0;
        });
    }
    ~Caixas() { ::Caixas::definirRespondedor({}); }
    QString ultimo() const { return pedidos.isEmpty() ? QString() : pedidos.last().texto; }
};

// "contratos|pessoas|cobranças": quantas linhas do contrato restam em cada tabela.
inline QString oQueFica(qint64 id)
{
    return texto("SELECT (SELECT COUNT(*) FROM contratos WHERE id = ?), (SELECT COUNT(*) FROM "
                 "contrato_pessoas WHERE id_contrato = ?), (SELECT COUNT(*) FROM "
                 "contrato_encargos WHERE id_contrato = ?)",
        {id, id, id});
}

// As 21 colunas de um contrato residencial simples e as pessoas.
inline Contratos::Valores valores(
    qint64 idImovel, const QList<qint64>& locatarios, qint64 aluguelCentavos = 150000)
{
    QStringList ids;
    for (qint64 id : locatarios)
        ids << QString::number(id);
    return {{"corretor_pct", "0.00"}, {"dia_vencimento", "10"}, {"fim", "2026-12-31"},
        {"finalidade", "residencial"}, {"forma_aluguel", "vencido"}, {"garantia_descricao", ""},
        {"garantia_tipo", ""}, {"garantia_valor", "0.00"}, {"garantia_vence", ""},
        {"id_corretor", "0"}, {"id_imovel", QString::number(idImovel)},
        {"indice_reajuste", "IGP-M"}, {"inicio", "2025-01-01"}, {"intermediacao_valor", "0.00"},
        {"juros_mes_pct", "1.00"}, {"mes_reajuste", "1"}, {"multa_atraso_pct", "10.00"},
        {"observacoes", ""}, {"prazo_meses", "24"}, {"taxa_adm_pct", "10.00"},
        {"valor_aluguel",
            QString::number(aluguelCentavos / 100) + "."
                + QString::number(aluguelCentavos % 100).rightJustified(2, '0')},
        {"#locatarios", ids.join(',')}, {"#fiadores", ""}, {"#encargos", ""}};
}

} // namespace ApoioContratos

#include <QAbstractButton>
#include <QWidget>

namespace ApoioContratos {

// O botão de texto `texto` dentro de `w` (nulo se não há).
inline QAbstractButton* botao(QWidget* w, const QString& texto)
{
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// "v+" visível e ligado, "v-" visível e desligado, "h" escondido, "?" não existe.
inline QString estado(QWidget* w, const QString& texto)
{
    QAbstractButton* b = botao(w, texto);
    if (!b)
        return QStringLiteral("?");
    if (b->isHidden())
        return QStringLiteral("h");
    return b->isEnabled() ? QStringLiteral("v+") : QStringLiteral("v-");
}

} // namespace ApoioContratos
