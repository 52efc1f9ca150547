#pragma once

#include "Imoveis.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>

// A lista de imóveis do menu para a tabela. O que a leitura trouxe fica aqui
// uma vez, um registro pequeno por imóvel; as linhas mostradas são posições
// nele: cada prédio/condomínio/loteamento seguido dos seus imóveis quando
// aberto, e os avulsos no fim. Os textos das células saem em data(). Na
// coluna 0 ficam os papéis abaixo.
class ImoveisListaModelo : public QAbstractTableModel
{
public:
    enum Papel {
        PapelGrupo = Qt::UserRole, // a linha é de um grupo
        PapelId,
        PapelIdGrupo, // o grupo em que a linha aparece (0 nos avulsos)
        PapelAtivo,
        PapelLote, // loteamento, ou lote de um loteamento
    };
    static constexpr int colunas = 6;

    struct Filtro
    {
        QString busca; // já sem espaços nas pontas
        bool inativos = false;
        // Se o grupo fica aberto quando não há busca (com busca, todos abrem).
        std::function<bool(qint64 id, bool loteamento)> aberto;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Lê tudo de novo (ativos ou não: o filtro escolhe). false (e o motivo em
    // `erro`) quando uma consulta falhou: nada fica lido e a lista, vazia.
    bool ler(QString* erro);
    bool lido() const { return m_lido; }
    // Refaz as linhas mostradas com o filtro, na ordem escolhida.
    void montar(const Filtro& filtro);
    // Ordena pela coluna (0 a 5): os grupos entre si, os imóveis dentro de
    // cada grupo e os avulsos entre si. O escolhido segue a sua linha.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

    // A linha mostrada do grupo ou imóvel, ou -1.
    int linhaDe(bool ehGrupo, qint64 id) const;
    // Os grupos que a última montagem considerou: (id, é loteamento).
    const QList<QPair<qint64, bool>>& gruposMontados() const { return m_gruposMontados; }
    int imoveisMostrados() const { return m_contaImoveis; }
    int gruposMostrados() const { return m_contaGrupos; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    struct Grupo
    {
        qint64 id = 0;
        QString tipo;
        QString nome;
        QString endereco;
        bool ativo = true;
        bool loteamento = false;
        QList<qint64> lotes; // os lotes ativos, na ordem dos lotes
        int disponiveis = 0;
        // Da última montagem: aberto e a quantidade de imóveis dele.
        bool aberto = false;
        int unidades = 0;
    };
    // Um grupo (imovel -1) ou um imóvel (grupo -1 nos avulsos).
    struct Linha
    {
        int grupo = -1;
        int imovel = -1;
    };

    QString texto(const Linha& l, int coluna) const;
    QString situacao(const Linha& l) const;
    bool casaNaBusca(int imovel, const QString& nomeGrupo) const;
    void ordenar(QList<Linha>& linhas) const;
    void ordenarTudo();

    bool m_lido = false;
    QList<Imoveis::ItemDaLista> m_imoveis;
    QHash<qint64, int> m_indice; // id -> posição em m_imoveis
    QHash<qint64, QString> m_donos;
    QHash<qint64, QString> m_alugados;
    QHash<qint64, int> m_posicaoDoLote;
    QHash<qint64, QString> m_situacaoDoLote;
    QList<Grupo> m_grupos; // pela chave do nome
    QList<QPair<qint64, bool>> m_avulsos; // (id, ativo) pela chave da identificação

    QList<Linha> m_linhas;
    QList<QPair<qint64, bool>> m_gruposMontados;
    int m_contaImoveis = 0;
    int m_contaGrupos = 0;
    int m_coluna = 0;
    bool m_decrescente = false;
};
