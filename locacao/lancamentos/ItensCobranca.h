#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QSqlQuery;

// Um item de cobrança (itens_cobranca): o código guardado no tipo dos
// lançamentos e das cobranças mensais, o nome e as três marcas.
struct ItemCobranca
{
    qint64 id = 0; // 0: ainda não gravado
    QString codigo;
    QString nome;
    bool ficaComProprietario = true;
    bool somaNotaAluguel = false;
    bool baseTaxa = false;
    bool ativo = true;

    bool operator==(const ItemCobranca&) const = default;
};

// O catálogo dos itens de cobrança, com uma cópia em memória que vale 21 s.
namespace ItensCobranca {

// Consultas à cópia em memória; código que não está na lista dá o padrão.
QString nome(const QString& codigo); // o próprio código
bool somaNotaAluguel(const QString& codigo); // só "aluguel"
bool baseTaxa(const QString& codigo); // "aluguel" e "multa"
bool ficaComProprietario(const QString& codigo); // true
// (código, nome) dos itens ativos, na ordem do catálogo.
QList<QPair<QString, QString>> ativos();
// A cópia em memória: relida quando tem 21 s ou mais, ou está vazia.
const QList<ItemCobranca>& cache();

// As marcas do catálogo lidas do banco de uma vez, para uma conta de dinheiro:
// sem o catálogo lido não há marca padrão, a conta para.
class Catalogo
{
public:
    // false (com o texto do banco em `erro()`): o catálogo não foi lido.
    bool lido() const { return m_lido; }
    const QString& erro() const { return m_erro; }
    // Código que não está no catálogo lido dá o padrão das consultas acima.
    QString nome(const QString& codigo) const;
    bool somaNotaAluguel(const QString& codigo) const;
    bool baseTaxa(const QString& codigo) const;
    bool ficaComProprietario(const QString& codigo) const;

private:
    friend Catalogo catalogo();
    QHash<QString, ItemCobranca> m_itens;
    bool m_lido = false;
    QString m_erro;
};
Catalogo catalogo();

// Direto no banco, sem a cópia; `ok` false (e a lista vazia, o texto do banco
// em `erro`) se a leitura falhou.
QList<ItemCobranca> listar(bool soAtivos, bool* ok, QString* erro = nullptr);
// O item do código (id 0 quando não há); `ok` false (e o texto do banco em
// `erro`) quando a leitura falhou.
ItemCobranca porCodigo(const QString& codigo, bool* ok, QString* erro = nullptr);
// Há lançamento ou encargo de contrato com o código; `ok` false (e o texto do
// banco em `erro`) quando não deu para ver.
bool emUso(const QString& codigo, bool* ok, QString* erro = nullptr);
// A linha atual de uma consulta com id, codigo, nome, fica_com_proprietario,
// soma_nota_aluguel, base_taxa, ativo, nessa ordem.
ItemCobranca lerLinha(const QSqlQuery& q);
// Inclui (id 0: ganha id e código "item_<id>") ou altera o item.
bool salvar(ItemCobranca& item, QString* erro);

} // namespace ItensCobranca
