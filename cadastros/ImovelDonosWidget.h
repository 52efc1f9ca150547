#pragma once

#include "Imoveis.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableWidget;

// Os proprietários na ficha do imóvel: a linha "Proprietário(s)" com os
// botões e a tabela de nomes e partes.
class ImovelDonosWidget : public QWidget
{
    Q_OBJECT

public:
    using Proprietario = Imoveis::Proprietario;

    explicit ImovelDonosWidget(QWidget* parent = nullptr);

    // `editando`: as partes ficam livres (a ficha em edição).
    void mostrar(const QList<Proprietario>& donos, bool editando);
    QList<Proprietario> donos() const;
    void definirSomenteLeitura(bool somenteLeitura);

    std::function<qint64(QWidget* parent, const QString& titulo)> escolherPessoa;

signals:
    void alterado();

private:
    void adicionar();
    void retirar();

    QPushButton* m_adicionar = nullptr;
    QPushButton* m_retirar = nullptr;
    QTableWidget* m_tabela = nullptr;
    bool m_livre = false;
};
