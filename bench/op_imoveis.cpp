#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "ImoveisListaView.h"
#include "ImoveisView.h"

#include <QDebug>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTreeWidget>

// Medidas do cadastro de imóveis no escritório grande: refazer a lista de
// imóveis (com e sem busca), a árvore da tela e a escolha de imóvel, cada uma
// contra uma consulta crua que devolve as mesmas linhas e colunas, na mesma
// ordem (conferido ao preparar: a contagem das duas tem de bater).
namespace {

using EscritorioSintetico::abrirEMontar;
using EscritorioSintetico::fecharPadrao;

const QString buscaLista = QStringLiteral("unidade 77");

ImoveisListaView* lista = nullptr;
ImoveisView* tela = nullptr;
QTableWidget* tabelaEscolha = nullptr;

// Lê todas as linhas, coluna por coluna; devolve quantas.
int lerTudo(QSqlQuery& q)
{
    qint64 soma = 0;
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        const int colunas = q.record().count();
        for (int c = 0; c < colunas; ++c)
            soma += q.value(c).toString().size();
    }
    Q_UNUSED(soma);
    return linhas;
}

int rodar(const QString& sql, const QString& busca)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql);
    if (!busca.isEmpty())
        q.addBindValue(QLatin1Char('%') + busca + QLatin1Char('%'));
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    return lerTudo(q);
}

// Um texto casa com a busca (b.t) em qualquer das colunas.
QString casaEm(const QStringList& colunas)
{
    return QLatin1Char('(') + colunas.join(QStringLiteral(" LIKE b.t OR "))
        + QStringLiteral(" LIKE b.t)");
}

// Donos ("a, b", maior parte primeiro) e locatários de contrato ativo ("a e b") por imóvel.
const QString sqlDonosELocatarios = QStringLiteral(
    "donos AS (SELECT id_imovel, group_concat(nome, ', ') AS nomes FROM (SELECT ip.id_imovel, "
    " p.nome FROM imovel_proprietarios ip JOIN pessoas p ON p.id = ip.id_pessoa "
    " ORDER BY ip.id_imovel, ip.percentual DESC, p.nome) GROUP BY id_imovel), "
    "loc AS (SELECT id_imovel, group_concat(nome, ' e ') AS nomes FROM (SELECT c.id_imovel, "
    " p.nome FROM contratos c JOIN contrato_pessoas cp ON cp.id_contrato = c.id "
    " AND cp.papel = 'locatario' JOIN pessoas p ON p.id = cp.id_pessoa "
    " WHERE c.situacao = 'ativo' ORDER BY c.id_imovel, p.nome) GROUP BY id_imovel)");

// As colunas de endereço do imóvel e do seu grupo: o endereço completo sai delas.
const QStringList colunasDoEndereco = {QStringLiteral("im.endereco"), QStringLiteral("im.nr"),
    QStringLiteral("im.complemento"), QStringLiteral("im.bairro"), QStringLiteral("im.cidade"),
    QStringLiteral("im.uf"), QStringLiteral("im.g_endereco"), QStringLiteral("im.g_nr"),
    QStringLiteral("im.g_complemento"), QStringLiteral("im.g_bairro"),
    QStringLiteral("im.g_cidade"), QStringLiteral("im.g_uf")};

// Os imóveis ativos com o grupo, os donos e os locatários.
QString sqlImoveis(const QString& condicao)
{
    return QStringLiteral(
        "im AS MATERIALIZED (SELECT i.id, i.id_grupo, i.identificacao, i.tipo, i.matricula, "
        "i.endereco, "
        "i.nr, i.complemento, i.bairro, i.cidade, i.uf, COALESCE(g.nome, '') AS grupo, "
        "g.ativo AS grupo_ativo, g.endereco AS g_endereco, g.nr AS g_nr, "
        "g.complemento AS g_complemento, g.bairro AS g_bairro, g.cidade AS g_cidade, "
        "g.uf AS g_uf, COALESCE(d.nomes, '') AS donos, COALESCE(l.nomes, '') AS locatarios "
        "FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo "
        "LEFT JOIN donos d ON d.id_imovel = i.id LEFT JOIN loc l ON l.id_imovel = i.id "
        "WHERE i.ativo = 1 %1)")
        .arg(condicao);
}

// A ordem das listas: avulsos por último, grupos pela chave do nome, cada grupo
// antes dos seus imóveis, os imóveis pela chave da identificação.
QString ordemDasListas()
{
    return QStringLiteral(" ORDER BY id_grupo = 0, %1, id_grupo, eh_grupo DESC, %2, id")
        .arg(DbLocal::chaveOrdenacao(QStringLiteral("nome_grupo")),
            DbLocal::chaveOrdenacao(QStringLiteral("identificacao")));
}

// A base da lista de imóveis: as linhas da lista (grupos ativos, cada um com os seus
// imóveis ativos, e os avulsos) com as colunas dela, na ordem dela. Com busca, um
// imóvel aparece quando a identificação, o endereço, a matrícula, os donos ou o grupo
// casam; um grupo, quando o nome ou o endereço dele casam (e então com todos os
// imóveis) ou quando algum imóvel dele casa.
int consultaCrua(const QString& busca)
{
    const bool buscando = !busca.isEmpty();
    const QString casaImovel = buscando
        ? casaEm(QStringList({QStringLiteral("im.identificacao"), QStringLiteral("im.matricula"),
                     QStringLiteral("im.donos"), QStringLiteral("im.grupo")})
            + colunasDoEndereco)
        : QStringLiteral("1");
    const QString casaGrupo = buscando
        ? casaEm({QStringLiteral("g.nome"), QStringLiteral("g.endereco"), QStringLiteral("g.nr"),
            QStringLiteral("g.bairro"), QStringLiteral("g.cidade"), QStringLiteral("g.uf")})
        : QStringLiteral("1");
    const QString sql
        = QStringLiteral(
              "WITH b(t) AS (SELECT %1), %2, %3, "
              "gr AS (SELECT g.id, g.tipo, g.nome, g.endereco, g.nr, g.bairro, g.cidade, g.uf, "
              " %4 AS casou FROM grupos g, b WHERE g.ativo = 1) "
              "SELECT * FROM (SELECT 1 AS eh_grupo, gr.id AS id, gr.id AS id_grupo, "
              " gr.nome AS nome_grupo, gr.nome AS identificacao, gr.tipo AS tipo, '' AS matricula, "
              " gr.endereco AS endereco, gr.nr AS nr, '' AS complemento, gr.bairro AS bairro, "
              " gr.cidade AS cidade, gr.uf AS uf, '' AS donos, "
              " (SELECT COUNT(*) FROM im WHERE im.id_grupo = gr.id) AS situacao FROM gr, b "
              " WHERE gr.casou OR EXISTS (SELECT 1 FROM im WHERE im.id_grupo = gr.id AND %5) "
              "UNION ALL SELECT 0, im.id, im.id_grupo, im.grupo, im.identificacao, im.tipo, "
              " im.matricula, im.endereco, im.nr, im.complemento, im.bairro, im.cidade, im.uf, "
              " im.donos, im.locatarios FROM im JOIN b LEFT JOIN gr ON gr.id = im.id_grupo "
              " WHERE (im.id_grupo = 0 OR gr.id IS NOT NULL) AND (gr.casou OR %5))")
              .arg(buscando ? QStringLiteral("?") : QStringLiteral("NULL"), sqlDonosELocatarios,
                  sqlImoveis(QStringLiteral("AND (i.id_grupo = 0 OR g.ativo = 1)")), casaGrupo,
                  casaImovel)
        + ordemDasListas();
    return rodar(sql, busca);
}

// A base da árvore da tela de imóveis: os grupos ativos com os seus imóveis ativos
// e, por último, os avulsos (sem grupo ou de grupo que não aparece), com a situação
// da locação; sem os donos, que a árvore não mostra.
int consultaDaArvore()
{
    const QString sql
        = QStringLiteral(
              "WITH %1, %2 SELECT * FROM (SELECT 1 AS eh_grupo, g.id AS id, g.id AS id_grupo, "
              " g.nome AS nome_grupo, g.nome AS identificacao, g.tipo AS tipo, g.endereco AS "
              "endereco, "
              " (SELECT COUNT(*) FROM im WHERE im.id_grupo = g.id) AS situacao "
              " FROM grupos g WHERE g.ativo = 1 "
              "UNION ALL SELECT 0, im.id, CASE WHEN im.grupo_ativo = 1 THEN im.id_grupo ELSE 0 "
              "END, "
              " CASE WHEN im.grupo_ativo = 1 THEN im.grupo ELSE '' END, im.identificacao, im.tipo, "
              " im.endereco, im.locatarios FROM im)")
              .arg(sqlDonosELocatarios, sqlImoveis(QString()))
        + ordemDasListas();
    return rodar(sql, QString());
}

// A base da escolha de imóvel: os imóveis ativos pela chave da identificação, com
// descrição (identificação, grupo, endereço), endereço completo e locatários; a busca
// olha a descrição e o endereço.
int consultaDaEscolha(const QString& busca)
{
    const QString casa = busca.isEmpty()
        ? QStringLiteral("1")
        : casaEm(QStringList({QStringLiteral("im.identificacao"), QStringLiteral("im.grupo")})
            + colunasDoEndereco);
    const QString sql = QStringLiteral(
        "WITH b(t) AS (SELECT %1), %2, %3 SELECT im.id, im.identificacao, im.tipo, im.grupo, "
        "im.endereco, im.nr, im.complemento, im.bairro, im.cidade, im.uf, im.g_endereco, im.g_nr, "
        "im.g_complemento, im.g_bairro, im.g_cidade, im.g_uf, im.locatarios FROM im, b WHERE %4 "
        "ORDER BY %5")
                            .arg(busca.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?"),
                                sqlDonosELocatarios, sqlImoveis(QString()), casa,
                                DbLocal::chaveOrdenacao(QStringLiteral("im.identificacao")));
    return rodar(sql, busca);
}

// A base tem de devolver as linhas da operação: se não, a razão não compara nada.
bool mesmasLinhas(int naOperacao, int naBase, QString* erro)
{
    if (naOperacao == naBase)
        return true;
    *erro = QStringLiteral("a operação mostra %1 linhas e a base devolve %2")
                .arg(naOperacao)
                .arg(naBase);
    return false;
}

bool prepararLista(const Bench::Parametros& p, QString* erro, const QString& busca)
{
    if (!abrirEMontar(p, erro))
        return false;
    lista = new ImoveisListaView;
    lista->findChild<QLineEdit*>(QStringLiteral("buscaImoveis"))->setText(busca);
    return mesmasLinhas(lista->tabela()->model()->rowCount(), consultaCrua(busca), erro);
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
    QStringLiteral("abaixo de 200 ms e até 5× a base: as linhas da lista (grupos, imóveis, donos, "
                   "locatários) numa consulta"),
});

const bool listaComBusca = Bench::registrar({
    QStringLiteral("imoveis: refazer a lista de imóveis com busca (lendo tudo)"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, buscaLista); },
    [] { lista->atualizar(); },
    [] { consultaCrua(buscaLista); },
    {},
    limparLista,
    QStringLiteral("abaixo de 200 ms; base: a consulta com a mesma busca (identificação, endereço, "
                   "matrícula, donos, grupo)"),
});

// Cada tecla da busca filtra o que a última atualização leu.
const bool listaTecla = Bench::registrar({
    QStringLiteral("imoveis: lista de imóveis, uma tecla da busca"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, buscaLista); },
    [] { lista->filtrar(); },
    [] { consultaCrua(buscaLista); },
    {},
    limparLista,
    QStringLiteral("abaixo de 200 ms e até 5× a base: a consulta com a mesma busca (identificação, "
                   "endereço, matrícula, donos, grupo)"),
});

// A árvore ao lado da ficha: refeita a cada ficha aberta pela lista.
const bool arvore = Bench::registrar({
    QStringLiteral("imoveis: refazer a árvore da tela de imóveis"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tela = new ImoveisView;
        // Na árvore, os grupos e os imóveis; o título "Imóveis avulsos" não é linha da base.
        int linhas = 0;
        const QTreeWidget* widget = tela->findChild<QTreeWidget*>();
        for (int i = 0; widget && i < widget->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = widget->topLevelItem(i);
            linhas += item->childCount() + (item->data(0, Qt::UserRole + 1).toInt() == 2 ? 1 : 0);
        }
        return mesmasLinhas(linhas, consultaDaArvore(), erro);
    },
    [] { tela->atualizarLista(); },
    [] { consultaDaArvore(); },
    {},
    [] {
        delete tela;
        tela = nullptr;
        fecharPadrao();
    },
    QStringLiteral("até 5× a base: grupos e imóveis da árvore com os locatários numa consulta"),
});

Imoveis::DadosDaEscolha dadosEscolha;

const bool escolhaAbrir = Bench::registrar({
    QStringLiteral("imoveis: escolha de imóvel, ler e encher"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tabelaEscolha = new QTableWidget(0, 3);
        Imoveis::preencherEscolha(tabelaEscolha, QString(), nullptr);
        return mesmasLinhas(tabelaEscolha->rowCount(), consultaDaEscolha(QString()), erro);
    },
    [] { Imoveis::preencherEscolha(tabelaEscolha, QString(), nullptr); },
    [] { consultaDaEscolha(QString()); },
    {},
    [] {
        delete tabelaEscolha;
        tabelaEscolha = nullptr;
        fecharPadrao();
    },
    QStringLiteral(
        "até 5× a base: os imóveis ativos com descrição, endereço e locatários numa consulta"),
});

const bool escolha = Bench::registrar({
    QStringLiteral("imoveis: escolha de imóvel, uma tecla da busca"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!abrirEMontar(p, erro))
            return false;
        tabelaEscolha = new QTableWidget(0, 3);
        dadosEscolha = Imoveis::lerEscolha();
        Imoveis::preencherEscolha(tabelaEscolha, buscaLista, nullptr, dadosEscolha);
        return mesmasLinhas(tabelaEscolha->rowCount(), consultaDaEscolha(buscaLista), erro);
    },
    [] { Imoveis::preencherEscolha(tabelaEscolha, buscaLista, nullptr, dadosEscolha); },
    [] { consultaDaEscolha(buscaLista); },
    {},
    [] {
        delete tabelaEscolha;
        tabelaEscolha = nullptr;
        dadosEscolha = {};
        fecharPadrao();
    },
    QStringLiteral("até 5× a base: a consulta com a mesma busca (descrição e endereço)"),
});

} // namespace
