#pragma once

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

// O catálogo dos modelos do site da vitrine: a cópia que veio do serviço, o
// recurso embutido ou, sem nenhum, o "classico"; a prévia de cada modelo e a
// escolha de um deles.
namespace ModelosVitrine {

struct Modelo
{
    QString codigo;
    QString nome;
    QString descricao;
    QString layout; // "grade", "lista", "destaque", "mosaico", "compacto"
    QString topo; // "faixa", "claro", "capa"
    QString cartao; // "arredondado", "reto", "sombra"
    QString fonte; // "serifa", "sans", "arredondada"
    QString principal;
    QString destaque;
    QString fundo;
    QString texto;
    bool escuro = false;
    QString exemplo_url; // só a cópia do serviço traz
};

// Os modelos do documento (array, ou objeto com "modelos"), na ordem dele; os
// sem código ficam de fora.
QList<Modelo> lerJson(const QByteArray& bytes);
// O catálogo, nunca vazio; lido de novo só quando a versão guardada muda.
QList<Modelo> lista();
// O "classico" de fábrica, para quando nada mais dá modelo.
Modelo modeloPadrao();
// Um esboço da página da vitrine nesse modelo, do tamanho dado.
QPixmap desenharPrevia(const Modelo& modelo, QSize tamanho);
// O endereço da página de exemplo do modelo no site do fornecedor.
QString enderecoDoExemplo(const QString& codigo, const QString& exemploUrl);

} // namespace ModelosVitrine
