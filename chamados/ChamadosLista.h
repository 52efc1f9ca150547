#pragma once

#include <QDate>
#include <QList>
#include <QString>

// A lista da tela dos chamados: o SQL pelo filtro, as linhas lidas de uma vez
// (as descrições dos imóveis numa consulta só) e o texto dos contadores.
namespace ChamadosLista {

struct Linha
{
    qint64 id = 0;
    QDate aberto_em;
    qint64 id_imovel = 0;
    QString imovel; // a descrição do imóvel
    QString categoria;
    QString descricao;
    QString prioridade;
    QString situacao;
    QDate agendado_para;
    qint64 custo = 0; // centavos
    QString quem_paga;
};

// Os filtros da tela, (texto, dado), na ordem: o primeiro é o inicial.
const QList<QPair<QString, QString>>& filtros();
// A consulta do filtro ("abertos", "todos" ou uma situação da lista).
QString sql(const QString& filtro);
// As linhas do filtro; lista vazia com `ok` false se uma leitura falhou.
QList<Linha> ler(const QString& filtro, bool* ok, QString* erro);
// A linha dos contadores para o valor de Chamados::contarAbertos.
QString textoContadores(qint64 contagem);

} // namespace ChamadosLista
