// O que as vendas põem nos subsistemas de baixo.
#include "ComissoesDeVenda.h"
#include "DocumentosEmissao.h"
#include "ModelosDocumento.h"
#include "Referencias.h"
#include "Sql.h"
#include "Texto.h"
#include "Vendas.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Vendas {

namespace {

// Lists the commissions received in one month. competencia has to be in the form yyyy-MM: with
// "-%" added it matches the start of the stored yyyy-MM-dd text. Withdrawn sales stay out even if
// they have a receipt date.
QList<ComissoesDeVenda::Recebida> recebidas(const QString& competencia, bool* ok, QString* erro)
{
    QList<ComissoesDeVenda::Recebida> lista;
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT id FROM vendas WHERE etapa <> 'desistencia' AND "
                       "comissao_recebida_em LIKE ? ORDER BY id"),
        {competencia + QStringLiteral("-%")}, erro);
    if (!*ok)
        return lista;
    // The ids are gathered first, so this query is read to its end before carregar and
    // idPagadorComissao run theirs.
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    for (const qint64 id : ids) {
        bool lida = false;
        const Venda v = carregar(id, &lida);
        if (!lida || v.id == 0)
            continue;
        ComissoesDeVenda::Recebida r;
        r.idVenda = v.id;
        r.idImovel = v.idImovel;
        bool achou = false;
        r.idPagador = v.idPagadorComissao(&achou);
        // A failed lookup gives 0, the same value as a property without an owner, and the
        // commission still enters the list.
        if (!achou)
            r.idPagador = 0;
        // The table keeps the day of receipt but not the amount. Both amounts are worked out from
        // the sale's present value and percentages, so editing a sale also changes what a past
        // month shows.
        r.valor = v.comissao();
        r.idCorretor = v.idCorretor;
        r.corretorPct = v.corretorPct;
        r.doCorretor = v.comissaoDoCorretor();
        lista << r;
    }
    return lista;
}

// Todas as vendas, as em andamento primeiro e depois do maior id: descrição e etapa.
QList<DocumentosVindara::Candidato> paraEscolha(bool* ok)
{
    QList<DocumentosVindara::Candidato> lista;
    bool lido = false;
    // The IN test gives 0 or 1, so closed sales sort after the open ones.
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT id, etapa FROM vendas ORDER BY etapa IN ('concluida', "
                                     "'desistencia'), id DESC"),
            {}, &lido);
    if (ok)
        *ok = lido;
    for (const QSqlRecord& r : linhas) {
        const qint64 id = r.value(0).toLongLong();
        // The two texts follow the order of the headings in c.colunas. descricao runs its own
        // queries for each sale in the list.
        lista << DocumentosVindara::Candidato{
            id, {descricao(id), rotuloEtapa(r.value(1).toString())}};
    }
    return lista;
}

bool valoresDoDocumento(ModelosDocumento::Valores& v, qint64 idVenda)
{
    bool lida = false;
    const Venda venda = carregar(idVenda, &lida);
    if (!lida)
        return false;
    // A sale that does not exist is not a failure: the result is true and v stays as it came.
    // False is kept for a read that failed.
    if (venda.id == 0)
        return true;
    v.insert(QStringLiteral("venda_forma_pagamento"), rotuloFormaPagamento(venda.formaPagamento));
    v.insert(QStringLiteral("venda_comissao_valor"), Texto::reais(venda.comissao()));
    return true;
}

} // namespace

// Hands function pointers and SQL texts to the other modules, which reach the sales through them.
// Until this has run, they know nothing of sales.
void registrarExtensoes()
{
    ComissoesDeVenda::registrar(&recebidas);
    DocumentosVindara::Contexto c;
    c.chave = QStringLiteral("venda");
    c.rotulo = QStringLiteral("Venda");
    c.entrada
        = QStringLiteral("De uma venda (autorização, proposta, recibo de sinal, promessa...)");
    c.titulo = QStringLiteral("Documento de uma venda");
    c.pergunta = QStringLiteral("Escolha a venda:");
    c.colunas = {QStringLiteral("Venda"), QStringLiteral("Etapa")};
    c.nenhum = QStringLiteral("Nenhuma venda cadastrada (menu Vendas).");
    c.candidatos = &paraEscolha;
    c.descricao = &descricao;
    c.valores = &valoresDoDocumento;
    DocumentosVindara::registrarContexto(c);

    // Quem comprou ou intermediou uma venda, e o imóvel vendido, não se apagam.
    Referencias::registrarVerificacao(QStringLiteral("pessoa"),
        {QStringLiteral("SELECT COUNT(*) FROM vendas WHERE id_comprador = ? OR id_corretor = ?"),
            QStringLiteral("está numa venda (como comprador(a) ou corretor(a))"),
            QStringLiteral(
                "SELECT id_comprador FROM vendas UNION SELECT id_corretor FROM vendas")});
    // The same three parts as for people: a count of the sales that use one id, the reason in
    // words, and the ids found in sales.
    Referencias::registrarVerificacao(QStringLiteral("imovel"),
        {QStringLiteral("SELECT COUNT(*) FROM vendas WHERE id_imovel = ?"),
            QStringLiteral("tem venda (Vendas)"), QStringLiteral("SELECT id_imovel FROM vendas")});
}

} // namespace Vendas
