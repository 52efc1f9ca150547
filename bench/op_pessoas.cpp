#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "PessoasLista.h"
#include "PessoasListaModelo.h"
#include "PessoasListaView.h"
#include "PessoasView.h"
#include "Transacao.h"

#include <QDebug>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

// Medidas do cadastro de pessoas no escritório do --pessoas (100.000 por padrão):
// refazer a lista de pessoas, uma tecla da busca como o usuário a espera (a
// lista mostrando as linhas da busca, com a tela parada no máximo 100 ms),
// abrir uma pessoa e a busca do diálogo de escolha, cada uma contra uma
// consulta crua que devolve as mesmas linhas.
namespace {

using EscritorioSintetico::fecharPadrao;

PessoasListaView* lista = nullptr;
QTableWidget* tabelaEscolha = nullptr;
qint64 idAberto = 0;

bool executar(const QString& sql, QString* erro)
{
    QSqlQuery q;
    if (q.exec(sql))
        return true;
    *erro = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// O escritório sintético com contatos, fornecedores, corretores e cotas, para
// que a lista tenha de tudo nas colunas e nos vínculos.
bool montar(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    Transacao transacao;
    const bool ok
        = executar(
              QStringLiteral(
                  "UPDATE pessoas SET celular = printf('(49) 9%04d-%04d', id % 10000, id % 7919), "
                  "email = 'p' || id || '@exemplo.com.br', cidade = CASE id % 3 WHEN 0 THEN "
                  "'Chapecó' WHEN 1 THEN 'Xanxerê' ELSE 'Joaçaba' END, uf = 'SC'"),
              erro)
        && executar(QStringLiteral("INSERT INTO pessoas_pagamento (id_pessoa, fornecedor, servico) "
                                   "SELECT id, 1, 'Encanador' FROM pessoas WHERE id % 40 = 0"),
            erro)
        && executar(
            QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) SELECT id, "
                           "'corretor', id || '-F' FROM pessoas WHERE id % 100 = 7"),
            erro)
        && executar(
            QStringLiteral(
                "INSERT INTO cotas (id_imovel, id_responsavel, ativo) SELECT "
                "id_imovel, id_pessoa, 1 FROM imovel_proprietarios WHERE id_imovel % 4 = 0"),
            erro)
        && executar(QStringLiteral("UPDATE pessoas SET ativo = 0 WHERE id % 50 = 3"), erro);
    if (!ok)
        return false;
    if (!transacao.confirmar()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    QSqlQuery meio(
        QStringLiteral("SELECT id FROM pessoas WHERE ativo = 1 AND EXISTS (SELECT 1 FROM "
                       "imovel_proprietarios ip WHERE ip.id_pessoa = pessoas.id) "
                       "ORDER BY id LIMIT 1 OFFSET 500"));
    idAberto = meio.next() ? meio.value(0).toLongLong() : 1;
    return true;
}

// A base da lista: as linhas e colunas da lista numa consulta só, na ordem da
// lista (a mesma consulta, com o mesmo ORDER BY), com os fatos da coluna de
// vínculos (imóveis, locações e fianças ativas, cotas, condomínios, serviço e
// papéis) por junção, lida até o fim, coluna por coluna. Devolve as linhas.
int consultaDaLista(const QString& busca)
{
    PessoasLista::Filtro f;
    f.busca = busca;
    f.buscarCidade = true;
    const QString sql = QStringLiteral(
        "WITH lista AS (%1), "
        "donos AS (SELECT id_pessoa, COUNT(*) AS n FROM imovel_proprietarios GROUP BY id_pessoa), "
        "contratos_ativos AS (SELECT cp.id_pessoa, SUM(cp.papel = 'locatario') AS locacoes, "
        " SUM(cp.papel = 'fiador') AS fiancas FROM contrato_pessoas cp JOIN contratos c "
        " ON c.id = cp.id_contrato WHERE cp.papel IN ('locatario', 'fiador') "
        " AND c.situacao = 'ativo' GROUP BY cp.id_pessoa), "
        "cotas_ativas AS (SELECT id_responsavel, COUNT(*) AS n FROM cotas WHERE ativo = 1 "
        " GROUP BY id_responsavel), "
        "sindicos AS (SELECT id_sindico, COUNT(*) AS n FROM grupos WHERE ativo = 1 "
        " GROUP BY id_sindico), "
        "fornecedores AS (SELECT id_pessoa, MAX(servico) AS servico FROM pessoas_pagamento "
        " WHERE fornecedor = 1 GROUP BY id_pessoa), "
        "papeis AS (SELECT id_pessoa, group_concat(papel || ':' || registro) AS lista "
        " FROM pessoa_papeis GROUP BY id_pessoa) "
        "SELECT l.id, l.nome, l.cpf_cnpj, l.celular, l.email, l.cidade, l.uf, l.ativo, d.n, "
        "a.locacoes, a.fiancas, c.n, s.n, f.servico, p.lista FROM lista l "
        "LEFT JOIN donos d ON d.id_pessoa = l.id "
        "LEFT JOIN contratos_ativos a ON a.id_pessoa = l.id "
        "LEFT JOIN cotas_ativas c ON c.id_responsavel = l.id "
        "LEFT JOIN sindicos s ON s.id_sindico = l.id "
        "LEFT JOIN fornecedores f ON f.id_pessoa = l.id "
        "LEFT JOIN papeis p ON p.id_pessoa = l.id ORDER BY %2, l.id")
                            .arg(PessoasLista::sql(f),
                                DbLocal::chaveOrdenacao(QStringLiteral("l.nome")));
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : PessoasLista::valores(f))
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << "[Bench] consulta da lista falhou:" << q.lastError().text();
    qint64 soma = 0;
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        for (int c = 0; c < 15; ++c)
            soma += q.value(c).toString().size();
    }
    Q_UNUSED(soma);
    return linhas;
}

bool prepararLista(const Bench::Parametros& p, QString* erro, const QString& busca)
{
    if (!montar(p, erro))
        return false;
    lista = new PessoasListaView(nullptr);
    lista->findChild<QLineEdit*>(QStringLiteral("buscaPessoas"))->setText(busca);
    // A base tem de devolver as linhas da lista: se não, a razão não compara nada.
    const int naLista = lista->modelo()->rowCount();
    const int naBase = consultaDaLista(busca);
    if (naLista != naBase) {
        *erro = QStringLiteral("a lista mostra %1 pessoas e a base devolve %2")
                    .arg(naLista)
                    .arg(naBase);
        return false;
    }
    return true;
}

void limparLista()
{
    delete lista;
    lista = nullptr;
    fecharPadrao();
}

const bool listaInteira = Bench::registrar({
    QStringLiteral("pessoas: refazer a lista de pessoas (sem busca)"),
    [](const Bench::Parametros& p, QString* erro) { return prepararLista(p, erro, QString()); },
    [] { lista->atualizar(); },
    [] { consultaDaLista(QString()); },
    {},
    limparLista,
    QStringLiteral("até 5× a base (a mesma consulta com os vínculos por junção), com a tela "
                   "parada no máximo 100 ms"),
    100,
});

const bool listaComBusca = Bench::registrar({
    QStringLiteral("pessoas: refazer a lista de pessoas, busca \"sou\""),
    [](const Bench::Parametros& p, QString* erro) {
        return prepararLista(p, erro, QStringLiteral("sou"));
    },
    [] { lista->atualizar(); },
    [] { consultaDaLista(QStringLiteral("sou")); },
    {},
    limparLista,
    QStringLiteral("até 5× a base (a mesma consulta com os vínculos por junção), com a tela "
                   "parada no máximo 100 ms"),
    100,
});

// Uma tecla da busca como o usuário a espera: de `antes` para `depois` (a tecla
// anterior fora do tempo), a lista mostrando as pessoas de `depois`, a tela
// parada no máximo 100 ms e a tecla respondida em menos de 150 ms. De "so" para
// "sou" (um décimo das pessoas) e a primeira tecla, de nada para "a" (quase
// todas).
int linhasDaBusca = 0;

QLineEdit* campoDaBusca()
{
    return lista->findChild<QLineEdit*>(QStringLiteral("buscaPessoas"));
}

bool registrarTecla(const QString& antes, const QString& depois)
{
    return Bench::registrar({
        QStringLiteral("pessoas: uma tecla da busca na lista (\"%1\" → \"%2\")").arg(antes, depois),
        [depois](const Bench::Parametros& p, QString* erro) {
            if (!prepararLista(p, erro, depois))
                return false;
            linhasDaBusca = lista->modelo()->rowCount();
            return true;
        },
        [depois] {
            campoDaBusca()->setText(depois);
            if (lista->modelo()->rowCount() != linhasDaBusca)
                Bench::falhar(QStringLiteral("a tecla mostrou %1 pessoas, a base %2")
                                  .arg(lista->modelo()->rowCount())
                                  .arg(linhasDaBusca));
        },
        [depois] { consultaDaLista(depois); },
        [antes] { campoDaBusca()->setText(antes); },
        limparLista,
        QStringLiteral("abaixo de 150 ms e a tela parada no máximo 100 ms"),
        100,
        150,
    });
}

const bool umaTecla = registrarTecla(QStringLiteral("so"), QStringLiteral("sou"));
const bool primeiraTecla = registrarTecla(QString(), QStringLiteral("a"));

// Abrir uma pessoa como a lista abre: a ficha embutida, carregada.
const bool abrir = Bench::registrar({
    QStringLiteral("pessoas: abrir uma pessoa na ficha"),
    montar,
    [] {
        PessoasView ficha;
        ficha.modoEmbutido();
        ficha.abrirPessoa(idAberto, false);
    },
    [] {
        // Os registros que a ficha mostra: a pessoa, o pagamento, os papéis, a foto e os
        // fatos dos vínculos.
        const QStringList consultas = {QStringLiteral("SELECT * FROM pessoas WHERE id = ?"),
            QStringLiteral("SELECT * FROM pessoas_pagamento WHERE id_pessoa = ?"),
            QStringLiteral("SELECT papel, registro FROM pessoa_papeis WHERE id_pessoa = ?"),
            QStringLiteral("SELECT foto_b64, mostrar_no_site FROM pessoa_foto WHERE id_pessoa = ?"),
            QStringLiteral(
                "WITH e(id) AS (SELECT ?) SELECT (SELECT COUNT(*) FROM imovel_proprietarios WHERE "
                "id_pessoa = e.id), "
                "(SELECT COUNT(*) FROM contrato_pessoas cp JOIN contratos c ON c.id = "
                "cp.id_contrato WHERE cp.id_pessoa = e.id AND cp.papel = 'locatario' AND "
                "c.situacao = 'ativo'), (SELECT COUNT(*) FROM contrato_pessoas cp JOIN "
                "contratos c ON c.id = cp.id_contrato WHERE cp.id_pessoa = e.id AND cp.papel = "
                "'fiador' AND c.situacao = 'ativo'), (SELECT COUNT(*) FROM cotas WHERE "
                "id_responsavel = e.id AND ativo = 1), (SELECT COUNT(*) FROM grupos WHERE "
                "id_sindico = e.id AND ativo = 1) FROM e")};
        qint64 soma = 0;
        for (const QString& sql : consultas) {
            QSqlQuery q;
            q.prepare(sql);
            q.addBindValue(idAberto);
            if (!q.exec())
                qWarning() << "[Bench] base da ficha falhou:" << q.lastError().text();
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    soma += q.value(c).toString().size();
        }
        Q_UNUSED(soma);
    },
    {},
    fecharPadrao,
    QStringLiteral("base: a pessoa, o pagamento, os papéis, a foto e os fatos dos vínculos; a "
                   "ficha lê também o painel de situação"),
});

void consultaDaEscolha(const QString& busca)
{
    bool ok = false;
    const auto linhas = Pessoas::buscarParaEscolha(busca, 0, QStringLiteral("corretor"), &ok);
    if (!ok)
        qWarning() << "[Bench] consulta da escolha falhou";
    Q_UNUSED(linhas);
}

bool prepararEscolha(const Bench::Parametros& p, QString* erro)
{
    if (!montar(p, erro))
        return false;
    tabelaEscolha = new QTableWidget(0, 3);
    return true;
}

void limparEscolha()
{
    delete tabelaEscolha;
    tabelaEscolha = nullptr;
    fecharPadrao();
}

const bool escolhaInteira = Bench::registrar({
    QStringLiteral("pessoas: escolha de pessoa, encher sem busca"),
    prepararEscolha,
    [] { Pessoas::preencherEscolha(tabelaEscolha, QString(), 0, QStringLiteral("corretor")); },
    [] { consultaDaEscolha(QString()); },
    {},
    limparEscolha,
    QStringLiteral("até 5× a consulta crua"),
});

const bool escolhaBusca = Bench::registrar({
    QStringLiteral("pessoas: escolha de pessoa, uma tecla da busca (\"sou\")"),
    prepararEscolha,
    [] {
        Pessoas::preencherEscolha(
            tabelaEscolha, QStringLiteral("sou"), 0, QStringLiteral("corretor"));
    },
    [] { consultaDaEscolha(QStringLiteral("sou")); },
    {},
    limparEscolha,
    QStringLiteral("até 5× a consulta crua"),
});

} // namespace
