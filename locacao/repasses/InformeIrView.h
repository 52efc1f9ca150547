#pragma once

#include "InformeIr.h"
#include "Relogio.h"
#include "TelaBase.h"

#include <QDate>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

// "Informe para o Imposto de Renda": os aluguéis do ano por proprietário ou
// por inquilino, o PDF de cada pessoa e o arquivo da DIMOB.
class InformeIrView : public TelaBase
{
    Q_OBJECT

public:
    // `hoje` decide o ano em que a tela abre (de janeiro a junho, o anterior).
    explicit InformeIrView(QWidget* parent, const QDate& hoje = Relogio::hoje());

    void carregar();
    bool modoProprietario() const;
    static QTableWidgetItem* celulaValor(qint64 centavos);
    void emitirInforme();

private:
    QList<InformeIr::Pessoa> lista;
    QSpinBox* spinAno = nullptr;
    QComboBox* comboModo = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* labelResumo = nullptr;
    QPushButton* botaoInforme = nullptr;
};
