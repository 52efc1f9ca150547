#pragma once

#include <QTableView>

// A tabela que confere o desenho, sobre um RevisaoDesenhoModelo. O contorno de
// cada lote parece uma lista na célula e só vira uma de verdade ao editar: um
// clique na célula, um duplo clique ou F2 na linha abrem a lista dos contornos
// daquela linha; escolher grava, Esc deixa como estava.
class RevisaoDesenhoView : public QTableView
{
    Q_OBJECT

public:
    explicit RevisaoDesenhoView(QWidget* pai);

protected:
    bool edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento) override;
};
