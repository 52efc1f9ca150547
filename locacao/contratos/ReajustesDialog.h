#pragma once

#include "Reajustes.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>

class QDoubleSpinBox;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTableWidget;

// "Reajustes do mês": os contratos que fazem aniversário no mês, um
// percentual por índice (digitado ou do Banco Central), o novo aluguel de cada
// um e a aplicação dos marcados.
class ReajustesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReajustesDialog(QWidget* parent);

    void carregar();
    void recalcular();
    void buscarNoBancoCentral();
    void aplicar();

    QDate mes() const { return m_mes; }
    // Muda o mês como as setas (as notas do Banco Central caem).
    void irParaMes(const QDate& mes);
    const QList<Reajustes::Candidato>& candidatos() const { return m_candidatos; }
    QDoubleSpinBox* caixa(const QString& indice) const { return m_caixas.value(indice); }
    const QMap<QString, QString>& origem() const { return m_origem; }
    QNetworkAccessManager* rede() const { return m_rede; }

private:
    // O percentual da caixa do índice; 0 para código sem caixa.
    double percentualDe(const QString& indice) const;
    QList<int> marcadas() const;

    QDate m_mes;
    QList<Reajustes::Candidato> m_candidatos;
    bool m_lido = false; // os contratos do mês foram lidos
    QMap<QString, QDoubleSpinBox*> m_caixas;
    QMap<QString, QString> m_origem;
    QNetworkAccessManager* m_rede = nullptr;

    QLabel* m_rotuloMes = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_nota = nullptr;
    QPushButton* m_buscar = nullptr;
    QPushButton* m_aplicar = nullptr;
};
