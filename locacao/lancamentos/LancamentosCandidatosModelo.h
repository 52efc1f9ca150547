#pragma once

#include "Lancamentos.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <vector>

// A lista da geração do mês: quem paga (com a marca de lançar), imóvel,
// descrição, vencimento e valor de cada candidato. Os textos saem quando a
// tabela os pede; a marca de cada linha e o total dos marcados ficam aqui, sem
// um item por célula.
class LancamentosCandidatosModelo : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LancamentosCandidatosModelo(QObject* pai);
    ~LancamentosCandidatosModelo() override;

    // Todos marcados.
    void trocar(Lancamentos::CandidatosLidos lidos);
    void limpar();

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    // Também os textos distintos do valor (Colunas::papelTextosDistintos).
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

    const QList<Lancamentos::Candidato>& candidatos() const { return m_lidos.candidatos; }
    // Os marcados, na ordem da lista.
    QList<Lancamentos::Candidato> marcados() const;
    int quantosMarcados() const { return m_quantos; }
    qint64 totalMarcado() const { return m_total; }

signals:
    void marcacaoMudou();

private:
    void soltar();

    Lancamentos::CandidatosLidos m_lidos;
    std::vector<char> m_marcado;
    int m_quantos = 0;
    qint64 m_total = 0;
    mutable QStringList m_valores; // os textos distintos do valor, feitos uma vez
    mutable bool m_valoresFeitos = false;
};
