#pragma once

#include "Contratos.h"
#include "TelaBase.h"

class ContratosCobrancasAba;
class ContratosContratoAba;
class ContratosGarantiaAba;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

// A ficha do contrato de locação, com a lista de contratos ao lado: a moldura
// (título, lista, cabeçalho, abas, botões e os estados da ficha) sobre uma
// classe por aba. Embutida (modoEmbutido) é a ficha que a lista de contratos
// abre num FichaDialog.
class ContratosView : public TelaBase
{
    Q_OBJECT

public:
    explicit ContratosView(QWidget* parent = nullptr);

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    // ---- Estados (ContratosView.cpp) ----
    void limparFicha();
    // Mostra o contrato, travado; sem ele (ou leitura que falha) a ficha fica como estava.
    bool carregarContrato(qint64 id);
    void travarFicha(bool travada);
    void atualizarBotoes();
    bool temMudancas() const;
    void modoEmbutido();
    QString tituloDaFicha() const;
    Contratos::Valores valoresDaFicha() const;
    void novoContrato();
    void alterar();
    void descartar();
    void abrir(qint64 idContrato, bool liberado);
    void editarEncargo(int indice);

    // ---- Gravação, encerramento e exclusão (ContratosViewRegistro.cpp) ----
    bool salvar();
    void encerrarOuReabrir();
    void encerrarOuReabrirContrato(qint64 idContrato);
    void excluir();
    void excluirContrato(qint64 idContrato);

    // ---- A lista ao lado (ContratosViewLista.cpp) ----
    void carregarLista(qint64 idSelecionar);
    void aoEscolherNaLista();

    qint64 idContrato() const { return m_idContrato; }
    bool exibindo() const { return m_exibindo; }
    bool editando() const { return m_editando; }
    bool ativo() const { return m_ativo; }
    bool embutido() const { return m_embutido; }
    ContratosContratoAba* abaContrato() const { return m_abaContrato; }
    ContratosGarantiaAba* abaGarantia() const { return m_abaGarantia; }
    ContratosCobrancasAba* abaCobrancas() const { return m_abaCobrancas; }

signals:
    void mudou();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void montar();
    QWidget* montarLista();
    void mudouCampo();
    void definirEstado(qint64 id, bool exibindo, bool editando);

    qint64 m_idContrato = 0;
    bool m_exibindo = false;
    bool m_editando = false;
    bool m_ativo = true;
    bool m_embutido = false;
    bool m_preenchendo = false;
    bool m_listaPendente = true;
    Contratos::Valores m_valoresIniciais;

    QVBoxLayout* m_layout = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_descricao = nullptr;
    QWidget* m_painelLista = nullptr;
    QLineEdit* m_busca = nullptr;
    QCheckBox* m_encerrados = nullptr;
    QTableWidget* m_lista = nullptr;
    QPushButton* m_novo = nullptr;

    QLabel* m_cabecalho = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_rolagem = nullptr;
    QWidget* m_conteudo = nullptr;
    QTabWidget* m_abas = nullptr;
    ContratosContratoAba* m_abaContrato = nullptr;
    ContratosGarantiaAba* m_abaGarantia = nullptr;
    ContratosCobrancasAba* m_abaCobrancas = nullptr;

    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QList<QPushButton*> m_acoes; // as de ContratosExtensoes que valem na ficha
    QPushButton* m_encerrar = nullptr;
    QPushButton* m_excluir = nullptr;
};
