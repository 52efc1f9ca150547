#include "Bench.h"
#include "EscritorioSintetico.h"
#include "Imoveis.h"
#include "ImoveisListaView.h"
#include "ImoveisView.h"

#include <QDebug>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>

// Medidas do cadastro de imóveis no escritório grande: refazer a lista de
// imóveis (com e sem busca) e a busca do diálogo de escolha, cada uma contra
// uma consulta crua que devolve as mesmas linhas.
namespace {

using EscritorioSintetico::abrirEMontar;
using EscritorioSintetico::fecharPadrao;

const QString buscaLista = QStringLiteral("unidade 77");

ImoveisListaView* lista = nullptr;
ImoveisView* tela = nullptr;
QTableWidget* tabelaEscolha = nullptr;

void lerTudo(QSqlQuery& q)
{
    qint64 soma = 0;
    const int colunas = 21;
    while (q.next())
        for (int c = 0; c < colunas; ++c)
            soma += q.value(c).toString().size();
    Q_UNUSED(soma);
}

// As linhas da lista numa consulta só: imóvel, grupo, endereços, donos e locatários.
const QString sqlCru = QStringLiteral(
    "SELECT i.id, i.id_grupo, i.identificacao, i.tipo, i.matricula, i.ativo, i.endereco, i.nr, "
    "i.complemento, i.bairro, i.cidade, i.uf, g.nome, g.endereco, g.nr, g.complemento, g.bairro, "
    "g.cidade, g.uf, "
    "(SELECT group_concat(p.nome, ', ') FROM imovel_proprietarios ip JOIN pessoas p "
    " ON p.id = ip.id_pessoa WHERE ip.id_imovel = i.id), "
    "(SELECT group_concat(p.nome, ' e ') FROM contratos c JOIN contrato_pessoas cp "
    " ON cp.id_contrato = c.id AND cp.papel = 'locatario' JOIN pessoas p ON p.id = cp.id_pessoa "
    " WHERE c.id_imovel = i.id AND c.situacao = 'ativo') "
    "FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo WHERE i.ativo = 1 %1 "
    "ORDER BY g.nome, i.identificacao");

void consultaCrua(const QString& busca)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (busca.isEmpty()) {
        q.prepare(sqlCru.arg(QString()));
    } else {
        q.prepare(sqlCru.arg(QStringLiteral("AND (i.identificacao LIKE ? OR g.nome LIKE ?)")));
        q.addBindValue(QLatin1Char('%') + busca + QLatin1Char('%'));
        q.addBindValue(QLatin1Char('%') + busca + QLatin1Char('%'));
    }
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou";
    lerTudo(q);
}

bool prepararLista(const Bench::Parametros& p, QString* erro, const QString& busca)
{
    if (!abrirEMontar(p, erro))
        return false;
    lista = new ImoveisListaView;
    lista->findChild<QLineEdit*>(QStringLiteral("buscaImoveis"))->setText(busca);
    return true;
}

void limparLista()
{
    delete lista;
    lista = nullptr;
    fecharPadrao();
}

const bool listaSemBusca = Bench::registrar({
    QStringLiteral("imoveis: refazer a lista de imóveis"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, QString()); },
    [] { lista->atualizar(); },
    [] { consultaCrua(QString()); },
    {},
    limparLista,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

const bool listaComBusca = Bench::registrar({
    QStringLiteral("imoveis: refazer a lista de imóveis com busca (lendo tudo)"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, buscaLista); },
    [] { lista->atualizar(); },
    [] { consultaCrua(buscaLista); },
    {},
    limparLista,
    QStringLiteral("abaixo de 200 ms"),
});

// Cada tecla da busca filtra o que a última atualização leu.
const bool listaTecla = Bench::registrar({
    QStringLiteral("imoveis: lista de imóveis, uma tecla da busca"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, buscaLista); },
    [] { lista->filtrar(); },
    [] { consultaCrua(buscaLista); },
    {},
    limparLista,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

// A árvore ao lado da ficha: refeita a cada ficha aberta pela lista.
const bool arvore = Bench::registrar({
    QStringLiteral("imoveis: refazer a árvore da tela de imóveis"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tela = new ImoveisView;
        return true;
    },
    [] { tela->atualizarLista(); },
    [] { consultaCrua(QString()); },
    {},
    [] {
        delete tela;
        tela = nullptr;
        fecharPadrao();
    },
    QStringLiteral("até 5× a consulta crua"),
});

Imoveis::DadosDaEscolha dadosEscolha;

const bool escolhaAbrir = Bench::registrar({
    QStringLiteral("imoveis: escolha de imóvel, ler e encher"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tabelaEscolha = new QTableWidget(0, 3);
        return true;
    },
    [] { Imoveis::preencherEscolha(tabelaEscolha, QString(), nullptr); },
    [] { consultaCrua(QString()); },
    {},
    [] {
        delete tabelaEscolha;
        tabelaEscolha = nullptr;
        fecharPadrao();
    },
    QStringLiteral("até 5× a consulta crua"),
});

const bool escolha = Bench::registrar({
    QStringLiteral("imoveis: escolha de imóvel, uma tecla da busca"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tabelaEscolha = new QTableWidget(0, 3);
        dadosEscolha = Imoveis::lerEscolha();
        return true;
    },
    [] { Imoveis::preencherEscolha(tabelaEscolha, buscaLista, nullptr, dadosEscolha); },
    [] { consultaCrua(buscaLista); },
    {},
    [] {
        delete tabelaEscolha;
        tabelaEscolha = nullptr;
        dadosEscolha = {};
        fecharPadrao();
    },
    QStringLiteral("até 5× a consulta crua"),
});

} // namespace
