#pragma once

#include "DesenhoLotes.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QSet>

#include <functional>
#include <memory>

// As linhas da tabela que confere o desenho: um lote por linha, na ordem da
// revisão. Os textos saem do reconhecimento quando a tabela pede (só as linhas
// à vista), e a lista de contornos de uma linha só quando ela é editada.
class RevisaoDesenhoModelo : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Coluna { Quadra, Lote, AreaCadastro, ContornoDesenho, AreaDesenho, Frente, Fundos, Como };
    static constexpr int kColunas = 8;
    // Na coluna Quadra: a linha do reconhecimento.
    static constexpr int PapelLinha = Qt::UserRole;
    // Na coluna do contorno: o contorno escolhido (-1: nenhum); é o que setData recebe.
    static constexpr int PapelContorno = Qt::UserRole + 1;

    // O que o diálogo guarda; os ponteiros valem enquanto o modelo existir.
    struct Fonte
    {
        const DesenhoLotes::Reconhecimento* reconhecimento = nullptr;
        const QList<int>* escolha = nullptr;
        const QList<bool>* aMao = nullptr;
        const QSet<qint64>* comContornoAnterior = nullptr;
        std::function<DesenhoLotes::FrenteFundos(int contorno)> frenteFundos;
        // A escolha à mão do contorno para a linha `r` do reconhecimento.
        std::function<void(int r, int contorno)> escolher;
    };

    RevisaoDesenhoModelo(const Fonte& fonte, QObject* pai);
    ~RevisaoDesenhoModelo() override;

    // Refaz as linhas do reconhecimento e da escolha de agora.
    void montar();

    // A lista do contorno da linha: (texto, contorno), "(nenhum)" primeiro, e
    // em `atual` a posição do escolhido.
    QList<QPair<QString, int>> opcoes(int linha, int* atual) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel) override;

private:
    QString textoNenhum(const DesenhoLotes::LoteNoDesenho& l) const;
    QString textoContorno(int contorno) const;
    QString textoComo(int linha) const;

    Fonte m_fonte;
    QList<int> m_ordem; // a linha do reconhecimento de cada linha da tabela
    QList<bool> m_trocada; // escolhida à mão nesta tabela
    mutable std::unique_ptr<DesenhoLotes::Candidatos> m_candidatos;
};
