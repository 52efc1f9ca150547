#pragma once

#include "Pessoas.h"
#include "TelaBase.h"

#include <QList>
#include <QString>

namespace PessoasExtensoes {
class Aba;
}
class PessoasAbaDados;
class PessoasAbaPagar;
class PessoasAbaPapeis;
class PessoasPainelLista;
class QHBoxLayout;
class QLabel;
class RotuloCortado;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

// A ficha de uma pessoa, com a lista de pessoas ao lado: a moldura (título,
// abas, botões e os modos da ficha) sobre uma classe por aba. Embutida
// (modoEmbutido) é a ficha que a lista de pessoas abre num FichaDialog.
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
    // Mostra a pessoa; uma leitura que falha é avisada e a ficha fica como estava.
    void carregar(qint64 id);
    // Confere a ficha; na falha, a mensagem e o campo que recebe o foco.
    bool validar(QString* mensagem, QWidget** campo) const;
    bool salvar();
    void descartar();
    void abrirPessoa(qint64 id, bool editar);
    // Usa a imagem do arquivo como foto (recorte quadrado, 400 × 400, JPEG 85).
    bool usarFoto(const QString& arquivo);
    void emitirDocumento();

    // ---- Exclusão e inativação ----
    void excluir();
    void mudarAtivo();
    void excluirRegistro(qint64 id);
    void mudarAtivoRegistro(qint64 id);

    // ---- Modos da ficha ----
    Pessoas::Valores valoresDoFormulario() const;
    bool temMudancas() const;
    void atualizarBotoes();
    void travar(bool travado);
    void limparFicha();
    void novaPessoa();
    void alterar();

signals:
    void mudou();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void montarTela();
    void montarAbas(QWidget* pai);
    void montarBotoes();
    void conectar();
    void preencherLista(qint64 idSelecionar);
    void pessoaEscolhida(qint64 id);
    // As abas dos outros módulos seguem a pessoa da ficha.
    void atualizarAbasExtras();
    void mostrarAbasExtras(qint64 idPessoa);
    QString nome() const;
    void definirCabecalho(const QString& texto);

    // Estado
    qint64 m_id = 0;
    bool m_editando = false;
    bool m_ativo = true;
    bool m_embutido = false;
    bool m_listaPendente = false;
    qint64 m_idListaPendente = 0;
    Pessoas::Valores m_instantaneo;

    // Tela e lista
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_subtitulo = nullptr;
    QSplitter* m_divisor = nullptr;
    PessoasPainelLista* m_lista = nullptr;

    // Ficha
    QScrollArea* m_rolagem = nullptr;
    RotuloCortado* m_cabecalho = nullptr;
    QLabel* m_rotuloVinculos = nullptr;
    QTabWidget* m_abas = nullptr;
    PessoasAbaDados* m_dados = nullptr;
    PessoasAbaPapeis* m_papeis = nullptr;
    PessoasAbaPagar* m_pagar = nullptr;
    QList<PessoasExtensoes::Aba*> m_extras;

    // Botões
    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_botaoAlterar = nullptr;
    QPushButton* m_botaoCancelar = nullptr;
    QPushButton* m_botaoSalvar = nullptr;
    QPushButton* m_botaoDocumento = nullptr;
    QPushButton* m_botaoInativar = nullptr;
    QPushButton* m_botaoExcluir = nullptr;
};
