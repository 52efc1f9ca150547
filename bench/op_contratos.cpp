#include "Bench.h"
#include "ContratosListaView.h"
#include "EscritorioSintetico.h"

#include <QDebug>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

// A tela de contratos no escritório grande (5.000 contratos): refazer a lista
// (ler os contratos, os locatários e os imóveis por conjunto e encher a
// tabela), uma tecla da busca (filtra as linhas já lidas) e a troca do
// contrato escolhido (as três contagens do "Excluir"), cada uma contra uma
// consulta crua que devolve as mesmas linhas.
namespace {

using EscritorioSintetico::fecharPadrao;

ContratosListaView* lista = nullptr;
qint64 idEscolhido = 0;

// As linhas da lista numa consulta: o contrato, as partes da descrição do
// imóvel e os locatários por nome, lidas até o fim, coluna por coluna.
void consultaDaLista(const QString& busca)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT * FROM (SELECT c.id, c.id_imovel, c.valor_aluguel, c.dia_vencimento, c.inicio, "
        "c.fim, c.situacao, i.identificacao, i.tipo, i.endereco, i.nr, g.nome AS grupo, "
        "(SELECT group_concat(nome, ' e ') FROM (SELECT p.nome FROM contrato_pessoas cp JOIN "
        "pessoas p ON p.id = cp.id_pessoa WHERE cp.id_contrato = c.id AND cp.papel = "
        "'locatario' ORDER BY p.nome)) AS locatarios FROM contratos c LEFT JOIN imoveis i ON "
        "i.id = c.id_imovel LEFT JOIN grupos g ON g.id = i.id_grupo WHERE c.situacao = 'ativo' "
        "ORDER BY c.inicio DESC) WHERE ? = '' OR locatarios LIKE ? OR identificacao LIKE ? OR "
        "grupo LIKE ? OR endereco LIKE ?"));
    const QString like = QLatin1Char('%') + busca + QLatin1Char('%');
    for (const QVariant& v : QVariantList{busca, like, like, like, like})
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << "[Bench] consulta da lista de contratos falhou";
    qint64 soma = 0;
    while (q.next())
        for (int c = 0; c < 13; ++c)
            soma += q.value(c).toString().size();
    Q_UNUSED(soma);
}

bool preparar(const Bench::Parametros& p, QString* erro, const QString& busca)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    lista = new ContratosListaView(nullptr);
    lista->findChild<QLineEdit*>(QStringLiteral("buscaContratos"))->setText(busca);
    QSqlQuery q(QStringLiteral("SELECT id FROM contratos ORDER BY id LIMIT 1 OFFSET 2500"));
    idEscolhido = q.next() ? q.value(0).toLongLong() : 1;
    return true;
}

void limpar()
{
    delete lista;
    lista = nullptr;
    fecharPadrao();
}

const bool refazer = Bench::registrar({
    QStringLiteral("contratos: refazer a lista de contratos (5.000, sem busca)"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, QString()); },
    [] { lista->carregar(); },
    [] { consultaDaLista(QString()); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

const bool refazerComBusca = Bench::registrar({
    QStringLiteral("contratos: refazer a lista de contratos, busca \"sou\""),
    [](const Bench::Parametros& p, QString* erro) {
        return preparar(p, erro, QStringLiteral("sou"));
    },
    [] { lista->carregar(); },
    [] { consultaDaLista(QStringLiteral("sou")); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

// Uma tecla: as linhas já estão lidas, só se filtra e enche a tabela.
const bool tecla = Bench::registrar({
    QStringLiteral("contratos: uma tecla da busca \"sou\" (linhas já lidas)"),
    [](const Bench::Parametros& p, QString* erro) {
        return preparar(p, erro, QStringLiteral("sou"));
    },
    [] { lista->filtrar(); },
    [] { consultaDaLista(QStringLiteral("sou")); },
    {},
    limpar,
    QStringLiteral("abaixo da consulta crua"),
});

const bool escolher = Bench::registrar({
    QStringLiteral("contratos: trocar o contrato escolhido (as três contagens)"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, QString()); },
    [] { lista->selecionarId(idEscolhido); },
    [] {
        QSqlQuery q;
        q.prepare(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM lancamentos WHERE id_contrato = ?), (SELECT COUNT(*) "
            "FROM documentos_emitidos WHERE contexto = 'contrato' AND id_registro = ?), (SELECT "
            "COUNT(*) FROM vistorias WHERE id_contrato = ?)"));
        for (int i = 0; i < 3; ++i)
            q.addBindValue(idEscolhido);
        if (!q.exec() || !q.next())
            qWarning() << "[Bench] contagens falharam";
    },
    // Sem escolha antes de cada medida, para que a troca aconteça de fato.
    [] { lista->findChild<QTableView*>(QStringLiteral("tabelaContratos"))->clearSelection(); },
    limpar,
    QStringLiteral("abaixo de 10 ms"),
});

} // namespace
