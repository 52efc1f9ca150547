#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

// A lista da tela Documentos: "Emitido em", "Documento", "De" e "Assinatura",
// lida de uma vez (os documentos sem o conteúdo e os estados de assinatura de
// todos numa consulta). O id do documento vai em Qt::UserRole de cada célula.
class DocumentosListaModelo : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Relê os documentos do contexto (todos, com `contexto` vazio). Devolve o que
    // não pôde ler (vazio quando leu tudo).
    QString carregar(const QString& contexto);
    qint64 idDaLinha(int linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    struct Linha
    {
        qint64 id = 0;
        QString emitidoEm, nome, de, assinatura;
        QColor cor;
    };
    QList<Linha> m_linhas;
};
