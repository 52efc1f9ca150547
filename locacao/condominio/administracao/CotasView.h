#pragma once

#include "CondominioUnidades.h"
#include "TelaBase.h"

#include <QHash>

class CampoValor;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Cotas de condomínio": de cada unidade, quem paga, quanto paga por mês e se
// o Gerar o mês a cobra; o resumo de como o condomínio cobra e a divisão de um
// total do mês entre as unidades que pagam.
class CotasView : public TelaBase
{
    Q_OBJECT

public:
    // Papéis dos itens da tabela.
    enum Papel {
        PapelImovel = Qt::UserRole, // coluna 0: id do imóvel
        PapelCota = Qt::UserRole + 1, // coluna 0: id da linha de cotas (0 sem linha)
        PapelValor = Qt::UserRole + 2, // coluna 3: a cota mostrada, em centavos
        PapelPaga = Qt::UserRole + 3, // coluna 3: a unidade paga
        PapelFracao = Qt::UserRole + 4, // coluna 0: fração ideal em milionésimos
    };

    explicit CotasView(QWidget* parent = nullptr);

    void carregarCondominios();
    qint64 idGrupo() const;
    void selecionarCondominio(qint64 id);
    void esconderCondominio();
    void carregar();
    QString mostrarComoCobrar() const;
    // O usuário pode mudar as cotas? Se não, diz e devolve false.
    bool podeAlterar();
    // O valor digitado na "Cota do mês" da unidade.
    void gravarCota(qint64 idImovel, qint64 centavos);
    // A lista de quem paga da unidade (o editor da coluna "Quem paga").
    QComboBox* criarComboPagador(const Condominio::UnidadeCota& u, QWidget* pai);
    void gravarPagador(QComboBox* lista);
    int linhaSelecionada() const;
    void recarregarDepois();
    void atualizarBotaoCalcular();
    void abrirComoCobrar();
    void ratearTotal();

private:
    QComboBox* m_condominio = nullptr;
    QLabel* m_rotuloCondominio = nullptr;
    QLabel* m_info = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_resumo = nullptr;
    QLabel* m_comoCobrar = nullptr;
    QPushButton* m_alterarComo = nullptr;
    QGroupBox* m_calcular = nullptr;
    CampoValor* m_total = nullptr;
    QRadioButton* m_porFracao = nullptr;
    QRadioButton* m_igual = nullptr;
    QPushButton* m_botaoCalcular = nullptr;
    QHash<qint64, Condominio::UnidadeCota> m_unidades; // as da última carga
    bool m_podeAlterar = false;
    bool m_rateio = false;
};
