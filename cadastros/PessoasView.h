#pragma once

#include "Pessoas.h"
#include "TelaBase.h"

#include <QList>
#include <QMap>
#include <QString>

class AbaCredito;
class NfseView;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

// A ficha de uma pessoa, com a lista de pessoas ao lado. Embutida (modoEmbutido)
// é a ficha que a lista de pessoas abre num FichaDialog.
class PessoasView : public TelaBase
{
    Q_OBJECT

public:
    explicit PessoasView(QWidget* parent = nullptr);

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    void modoEmbutido();
    bool embutido() const { return m_embutido; }
    // O texto do cabeçalho (nome da pessoa, "Nova pessoa"...).
    QString titulo() const;
    qint64 idAtual() const { return m_id; }
    bool editando() const { return m_editando; }
    bool ativa() const { return m_ativo; }

    // Lista ao lado da ficha; seleciona a linha do id, se estiver lá.
    void recarregarLista(qint64 idSelecionar);

    // ---- Registro ----
    void carregar(qint64 id);
    // Confere a ficha; na falha, a mensagem e o campo que recebe o foco.
    bool validar(QString* mensagem, QWidget** campo) const;
    bool salvar();
    void descartar();
    void abrirPessoa(qint64 id, bool editar);
    void buscarCep();
    void escolherFoto();
    // Usa a imagem do arquivo como foto (recorte quadrado, 400 × 400, JPEG 85).
    bool usarFoto(const QString& arquivo);
    void emitirDocumento();

    // ---- Exclusão e inativação ----
    void excluir();
    void mudarAtivo();
    void excluirRegistro(qint64 id);
    void mudarAtivoRegistro(qint64 id);

    // ---- Situação (crédito, nota fiscal, portal) ----
    void atualizarPainelSituacao();
    NfseView* nfseDoProprietario();
    void configurarNota();
    void testarCertificado();
    void darAcessoAoPortal();

    // ---- Modos da ficha ----
    Pessoas::Valores valoresDoFormulario() const;
    bool temMudancas() const;
    void atualizarBotoes();
    void travar(bool travado);
    void aplicarMarcacaoAutomatica();
    void mostrarCamposDoPapel();
    void aplicarTipoPessoa();
    static QString mascaraCnpj(const QString& texto);
    void mostrarFoto();
    void removerFoto();
    void limparFicha();
    void novaPessoa();
    void alterar();

signals:
    void mudou();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void montarTela();
    QWidget* montarLista();
    QWidget* montarAbaDados();
    QWidget* montarAbaPapeis();
    QWidget* montarAbaPagar();
    QWidget* montarAbaNota();
    QWidget* montarAbaPortal();
    void montarBotoes();
    void conectar();
    void preencherLista(qint64 idSelecionar);
    void selecaoMudou();
    void marcacaoAutomaticaMudou();
    void mascararDocumento();
    void mostrarAbaCredito(bool pessoaSalva);
    QList<QLineEdit*> camposDeDados() const;
    QList<QLineEdit*> camposDePagamento() const;
    QWidget* campoDaChave(const QString& chave) const;

    // Estado
    qint64 m_id = 0;
    bool m_editando = false;
    bool m_ativo = true;
    bool m_embutido = false;
    bool m_listaPendente = false;
    qint64 m_idListaPendente = 0;
    Pessoas::Valores m_instantaneo;
    QString m_foto;
    QList<bool> m_estadosAutomaticos;
    QNetworkAccessManager* m_rede = nullptr;
    NfseView* m_nfse = nullptr;
    int m_indiceNota = -1;
    int m_indiceCredito = -1;

    // Tela e lista
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_subtitulo = nullptr;
    QSplitter* m_divisor = nullptr;
    QWidget* m_painelLista = nullptr;
    QComboBox* m_filtroPapel = nullptr;
    QLineEdit* m_busca = nullptr;
    QCheckBox* m_mostrarInativas = nullptr;
    QTableWidget* m_tabela = nullptr;
    QPushButton* m_botaoNova = nullptr;

    // Ficha
    QScrollArea* m_rolagem = nullptr;
    QLabel* m_cabecalho = nullptr;
    QLabel* m_rotuloVinculos = nullptr;
    QTabWidget* m_abas = nullptr;

    // Aba "Dados"
    QFormLayout* m_formDados = nullptr;
    QComboBox* m_tipo = nullptr;
    QLabel* m_rotuloNome = nullptr;
    QLineEdit* m_nome = nullptr;
    QLabel* m_rotuloDocumento = nullptr;
    QLineEdit* m_documento = nullptr;
    QLabel* m_rotuloRg = nullptr;
    QLineEdit* m_rg = nullptr;
    QLineEdit* m_nascimento = nullptr;
    QComboBox* m_estadoCivil = nullptr;
    QLineEdit* m_profissao = nullptr;
    QLineEdit* m_nacionalidade = nullptr;
    QList<QWidget*> m_soPessoaFisica;
    QLineEdit* m_cep = nullptr;
    QPushButton* m_botaoCep = nullptr;
    QLineEdit* m_endereco = nullptr;
    QLineEdit* m_nr = nullptr;
    QLineEdit* m_complemento = nullptr;
    QLineEdit* m_bairro = nullptr;
    QLineEdit* m_cidade = nullptr;
    QLineEdit* m_uf = nullptr;
    QLineEdit* m_telefone = nullptr;
    QLineEdit* m_celular = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_avisarWhats = nullptr;
    QCheckBox* m_avisarEmail = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;

    // Aba "Papéis"
    QCheckBox* m_automatico = nullptr;
    QList<QCheckBox*> m_caixasAutomaticas;
    QMap<QString, QCheckBox*> m_caixasManuais;
    QCheckBox* m_fornecedor = nullptr;
    QFormLayout* m_formPapeis = nullptr;
    QLineEdit* m_creci = nullptr;
    QLineEdit* m_oab = nullptr;
    QLabel* m_imagemFoto = nullptr;
    QPushButton* m_botaoFoto = nullptr;
    QPushButton* m_botaoRemoverFoto = nullptr;
    QCheckBox* m_fotoNoSite = nullptr;

    // Aba "Dados para pagar"
    QComboBox* m_servico = nullptr;
    QComboBox* m_tipoPix = nullptr;
    QLineEdit* m_chavePix = nullptr;
    QLineEdit* m_banco = nullptr;
    QLineEdit* m_agencia = nullptr;
    QLineEdit* m_conta = nullptr;
    QLineEdit* m_titular = nullptr;
    QLineEdit* m_docTitular = nullptr;

    // Abas "Nota fiscal", "Portal" e "Crédito"
    QLabel* m_rotuloNota = nullptr;
    QPushButton* m_botaoConfigurarNota = nullptr;
    QPushButton* m_botaoTestarCertificado = nullptr;
    QLabel* m_rotuloPortal = nullptr;
    QPushButton* m_botaoPortal = nullptr;
    AbaCredito* m_abaCredito = nullptr;

    // Botões
    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_botaoAlterar = nullptr;
    QPushButton* m_botaoCancelar = nullptr;
    QPushButton* m_botaoSalvar = nullptr;
    QPushButton* m_botaoDocumento = nullptr;
    QPushButton* m_botaoInativar = nullptr;
    QPushButton* m_botaoExcluir = nullptr;
};
