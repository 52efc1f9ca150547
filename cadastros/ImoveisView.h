#pragma once

#include "Imoveis.h"
#include "TelaBase.h"

#include <QMap>
#include <QMessageBox>
#include <functional>

class CampoValor;
class EnderecoWidget;
class NfseView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QVBoxLayout;

// A tela de imóveis: a árvore de prédios/condomínios/loteamentos e imóveis à
// esquerda e a ficha do escolhido (imóvel ou grupo) à direita. Embutida num
// FichaDialog, só a ficha e seus botões aparecem.
//
// ImoveisView.cpp: moldura, modos, botões, exclusão e inativação.
// ImoveisViewArvore.cpp: a árvore. ImoveisViewFichaImovel.cpp e
// ImoveisViewImovel.cpp: a ficha do imóvel e seus dados. ImoveisViewFichaGrupo.cpp
// e ImoveisViewGrupo.cpp: a ficha do grupo, painéis do condomínio e lotes.
class ImoveisView : public TelaBase
{
    Q_OBJECT

public:
    using Proprietario = Imoveis::Proprietario;
    enum Tipo { Nada = 0, Imovel = 1, Grupo = 2 };

    explicit ImoveisView(QWidget* parent = nullptr);

    void modoEmbutido();
    void abrirImovel(qint64 id, bool editar);
    void abrirGrupo(qint64 id, bool editar);
    void novoImovel(qint64 idGrupo);
    void novoGrupo();
    void excluirRegistro(bool grupo, qint64 id);
    void mudarAtivoRegistro(bool grupo, qint64 id);
    void mostrarAba(int indice);
    QString titulo() const;
    bool salvar();
    void comecarEdicao();
    void cancelarEdicao();
    void escolhidoNaLista();
    void selecionarNaLista(int tipo, qint64 id);

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    // Exclusão, inativação e estado dos botões.
    void excluir();
    void mudarAtivo();
    void atualizarBotoes();
    void mostrarVazio();

    // Imóvel.
    void carregarImovel(qint64 id);
    bool salvarImovel();
    QMap<QString, QString> valoresDaFicha() const;
    bool temMudancas() const;
    QList<Proprietario> proprietariosDaTabela() const;
    void adicionarProprietario();
    void retirarProprietario();
    void montarCaracteristicas(const QStringList& marcadas);
    QStringList caracteristicasMarcadas() const;
    // Grupos ativos; `manter` (o grupo do imóvel) entra mesmo inativo.
    void preencherGrupos(qint64 manter = 0);
    void atualizarEnderecoPorGrupo();
    void atualizarObra();
    void atualizarCaptador();
    void mostrarProprietarios(const QList<Proprietario>& donos);
    void definirSomenteLeitura(bool somenteLeitura);

    // Grupo.
    void carregarGrupo(qint64 id);
    bool salvarGrupo();
    void aplicarTipoGrupo();
    void atualizarResumoGrupo();
    void atualizarRecebimento();
    NfseView* nfseDoGrupo();
    void atualizarBotoesLotes(bool travado);
    void aposMudarLotes();

    // A árvore à esquerda.
    void atualizarLista();

    int tipoMostrado() const { return m_tipoRegistro; }
    qint64 idMostrado() const { return m_id; }
    bool editando() const { return m_editando; }

    // Costuras para os testes (e para quem hospeda): as caixas de mensagem, a
    // escolha de pessoa e o envio do anúncio ao site.
    std::function<void(QMessageBox::Icon, const QString& titulo, const QString& texto)> avisar;
    // Sim/Não com Não como padrão; true = Sim.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    enum class Saida { Salvar, Descartar, Cancelar };
    std::function<Saida(const QString& texto)> perguntarSaida;
    std::function<qint64(QWidget* parent, const QString& titulo)> escolherPessoa;
    std::function<void(QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao,
        std::function<void(bool ok, const QString& erro)> resposta)>
        enviarAnuncio;

signals:
    void mudou();

private:
    void montarTela();
    QWidget* montarPainelLista();
    QWidget* montarFichaImovel();
    QWidget* montarFichaGrupo();
    QWidget* montarAbaDados();
    QWidget* montarAbaCobranca();
    QWidget* montarAbaRecebimento();
    QWidget* montarAbaNota();
    QWidget* montarAbaLotes();
    void conectarFichaImovel();
    void conectarFichaGrupo();
    void novoImovelPeloBotao();
    // Fim de "novo": árvore sem escolha, edição ligada, retrato tirado, foco no campo.
    void comecarNovo(QWidget* foco);
    void limparFichaImovel(qint64 idGrupo);
    QMap<QString, QString> valoresDoImovel() const;
    QMap<QString, QString> valoresDoGrupo() const;
    void republicarAnuncio(qint64 id);
    void verNoMapa();
    void editarListaDeCaracteristicas();
    void escolherCaptador();
    void escolherSindico();
    void mascararCnpj();
    void abrirContasRecebimento();
    void acaoDaUnidade();
    void acaoDeLotes(const std::function<bool(QWidget*, int)>& acao);
    void abrirPlanta();
    void definirSomenteLeituraGrupo(bool somenteLeitura);
    QString tipoGrupoEscolhido() const;
    void definirTitulo(const QString& titulo, const QString& subtitulo);

    // Moldura.
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_painelLista = nullptr;
    QLabel* m_tituloTela = nullptr;
    QLabel* m_subtituloTela = nullptr;
    QLineEdit* m_busca = nullptr;
    QCheckBox* m_mostrarInativos = nullptr;
    QTreeWidget* m_arvore = nullptr;
    QPushButton* m_novoImovel = nullptr;
    QPushButton* m_novoGrupo = nullptr;
    QLabel* m_tituloFicha = nullptr;
    QLabel* m_subtituloFicha = nullptr;
    QStackedWidget* m_paginas = nullptr;
    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_inativar = nullptr;
    QPushButton* m_excluir = nullptr;

    // Ficha do imóvel.
    QComboBox* m_tipo = nullptr;
    QLineEdit* m_identificacao = nullptr;
    QComboBox* m_grupo = nullptr;
    QCheckBox* m_mesmoEndereco = nullptr;
    QLabel* m_rotuloComplemento = nullptr;
    QLineEdit* m_complemento = nullptr;
    EnderecoWidget* m_endereco = nullptr;
    QDoubleSpinBox* m_area = nullptr;
    QCheckBox* m_mobiliado = nullptr;
    QSpinBox* m_quartos = nullptr;
    QSpinBox* m_suites = nullptr;
    QSpinBox* m_banheiros = nullptr;
    QSpinBox* m_salas = nullptr;
    QSpinBox* m_vagas = nullptr;
    QLineEdit* m_matricula = nullptr;
    QLineEdit* m_inscricao = nullptr;
    QLabel* m_rotuloFracao = nullptr;
    QDoubleSpinBox* m_fracao = nullptr;
    QDoubleSpinBox* m_areaTotal = nullptr;
    QDoubleSpinBox* m_areaTerreno = nullptr;
    QDoubleSpinBox* m_frente = nullptr;
    QComboBox* m_situacaoObra = nullptr;
    QWidget* m_linhaObra = nullptr;
    QSpinBox* m_obraPct = nullptr;
    QLineEdit* m_entrega = nullptr;
    QList<QCheckBox*> m_aceita;
    QGridLayout* m_gradeCaracteristicas = nullptr;
    QList<QCheckBox*> m_caixasCaracteristicas;
    QPushButton* m_editarLista = nullptr;
    QLineEdit* m_mapa = nullptr;
    QPushButton* m_verMapa = nullptr;
    QLabel* m_captadorRotulo = nullptr;
    QPushButton* m_escolherCaptador = nullptr;
    QPushButton* m_semCaptador = nullptr;
    QCheckBox* m_exclusividade = nullptr;
    QDateEdit* m_exclusividadeAte = nullptr;
    QDoubleSpinBox* m_comissao = nullptr;
    QPushButton* m_adicionarDono = nullptr;
    QPushButton* m_retirarDono = nullptr;
    QTableWidget* m_donos = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;

    // Ficha do grupo.
    QTabWidget* m_abasGrupo = nullptr;
    QFormLayout* m_formDados = nullptr;
    QFormLayout* m_formCobranca = nullptr;
    QComboBox* m_tipoGrupo = nullptr;
    QLineEdit* m_nomeGrupo = nullptr;
    QLineEdit* m_matriculaGrupo = nullptr;
    QLineEdit* m_cnpj = nullptr;
    QWidget* m_linhaSindico = nullptr;
    QLabel* m_sindicoRotulo = nullptr;
    QPushButton* m_escolherSindico = nullptr;
    QPushButton* m_tirarSindico = nullptr;
    EnderecoWidget* m_enderecoGrupo = nullptr;
    QPlainTextEdit* m_observacoesGrupo = nullptr;
    QPushButton* m_botaoUnidade = nullptr;
    QComboBox* m_modoCobranca = nullptr;
    QComboBox* m_divisao = nullptr;
    CampoValor* m_cotaPadrao = nullptr;
    QDoubleSpinBox* m_fundo = nullptr;
    QDoubleSpinBox* m_multa = nullptr;
    QDoubleSpinBox* m_juros = nullptr;
    QSpinBox* m_vencimento = nullptr;
    QLabel* m_resumoCobranca = nullptr;
    QLabel* m_recebeEm = nullptr;
    QPushButton* m_contas = nullptr;
    QLabel* m_resumoNota = nullptr;
    QPushButton* m_configurarNota = nullptr;
    QPushButton* m_testarCertificado = nullptr;
    QLabel* m_resumoLotes = nullptr;
    QPushButton* m_plantaLotes = nullptr;
    QPushButton* m_importarLotes = nullptr;
    QPushButton* m_importarDesenho = nullptr;
    QPushButton* m_limparDesenho = nullptr;
    QPushButton* m_limparTudo = nullptr;
    QLabel* m_ajudaLotes = nullptr;

    // Estado.
    qint64 m_captador = 0;
    qint64 m_sindico = 0;
    QNetworkAccessManager* m_rede = nullptr;
    NfseView* m_nfse = nullptr;
    bool m_embutido = false;
    int m_tipoRegistro = Nada;
    qint64 m_id = 0;
    bool m_editando = false;
    bool m_ativo = true;
    QMap<QString, QString> m_instantaneo;
};
