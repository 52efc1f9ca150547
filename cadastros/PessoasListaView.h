#pragma once

#include "PessoasLista.h"
#include "TelaBase.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PessoasListaModelo;
class PessoasListaTrabalho;
class QTableView;

// A tela "Pessoas" do menu: a lista do cadastro com busca, filtro por papel e
// inativas, ordenável por qualquer coluna (a tabela mostra um modelo próprio,
// trocado de uma vez; a tecla da busca mostra as linhas achadas entre as da
// última atualização, sem copiá-las); abre a ficha (PessoasView embutida num
// FichaDialog), inativa, exclui e emite documento.
class PessoasListaView : public TelaBase
{
    Q_OBJECT

public:
    // Uma pessoa achada, com o resumo dos vínculos e o motivo para não excluí-la.
    // Compacta (a lista tem todas as pessoas do filtro): os textos do cadastro
    // num bloco só, o "Cidade/UF" montado quando pedido, e os vínculos e o
    // motivo partilhados entre as linhas de texto igual.
    class Linha
    {
    public:
        Linha() = default;
        Linha(const PessoasLista::Linha& l, QString resumo, QString motivoNaoExcluir);

        QStringView nome() const { return parte(0); }
        QStringView cpfCnpj() const { return parte(1); }
        QStringView celular() const { return parte(2); }
        QStringView email() const { return parte(3); }
        QString cidadeUf() const;

        qint64 id = 0;
        QString vinculos;
        QString motivo;

    private:
        enum { kPartes = 6 }; // nome, CPF/CNPJ, celular, e-mail, cidade, UF
        QStringView parte(int i) const;
        QString m_textos;
        std::array<quint32, kPartes - 1> m_fim{}; // onde acaba cada parte (a última, no fim)

    public:
        bool ativo = true; // por último: cabe no que sobra depois de m_fim
    };

    explicit PessoasListaView(QWidget* parent);
    ~PessoasListaView() override;

    // Linha a vem antes de b na ordem atual (coluna e direção).
    bool compararLinhas(const Linha& a, const Linha& b) const;
    void ordenarPorColuna(int coluna);
    void abrirFicha(qint64 id, bool editar);
    void inativarSelecionado();
    void excluirSelecionado();
    void emitirDocumento();
    qint64 idSelecionado() const;
    bool ativoSelecionado() const;
    void selecionarId(qint64 id);

    int colunaOrdem() const { return m_colunaOrdem; }
    bool decrescente() const { return m_decrescente; }
    QTableView* tabela() const { return m_tabela; }
    PessoasListaModelo* modelo() const { return m_modelo; }

public slots:
    // Refaz a lista inteira do banco: as pessoas, os vínculos, os motivos para
    // não excluir e a ordem de todas as do filtro.
    void atualizar();
    void atualizarBotoes();

private:
    enum class Vez { Feita, Inteira, Morta };
    PessoasLista::Filtro filtroAtual() const;
    // Uma tecla da busca: só as pessoas que casam vêm do banco; os vínculos, os
    // motivos e a ordem são os da última atualizar() (que também roda quando
    // os dados mudam). Sem eles, atualizar().
    void buscar();
    // Cada vez lê na thread da lista, com a sua conexão, a janela rodando; um
    // pedido que chega no meio fica para o fim dela, com o que estiver nos
    // filtros, e corta a busca que ela estiver fazendo.
    void pedir(bool inteira);
    Vez refazerInteira();
    Vez refazerBusca();
    // Dá ao modelo as linhas (`trocar`) e acerta as colunas, a contagem e a
    // seleção lembrada. Sem `leu`, a contagem diz que as pessoas não foram lidas.
    // `dasTodas`: o modelo mostra linhas de m_todas (todas ou parte delas).
    void mostrar(const std::function<void()>& trocar, qint64 lembrado, bool leu, bool dasTodas);

    QLineEdit* m_busca = nullptr;
    QCheckBox* m_mostrarInativas = nullptr;
    QComboBox* m_filtroPapel = nullptr;
    QTableView* m_tabela = nullptr;
    PessoasListaModelo* m_modelo = nullptr;
    QLabel* m_contagem = nullptr;
    QPushButton* m_botaoNova = nullptr;
    QPushButton* m_botaoExibir = nullptr;
    QPushButton* m_botaoAlterar = nullptr;
    QPushButton* m_botaoDocumento = nullptr;
    QPushButton* m_botaoInativar = nullptr;
    QPushButton* m_botaoExcluir = nullptr;
    int m_colunaOrdem = 0;
    bool m_decrescente = false;
    // A verificação dos motivos para não excluir que não rodou na última atualização.
    QString m_falhaMotivos;
    // Da última atualizar(): as linhas de todas as pessoas do filtro (sem a
    // busca) na ordem da tabela, as posições delas na ordem do id, e a versão
    // dos dados que elas leram (-1: não lida).
    std::shared_ptr<const QList<Linha>> m_todas;
    QList<int> m_porId;
    qint64 m_versao = -1;
    // Todas as linhas de m_todas já medidas na coluna do e-mail, que ficou nesta largura.
    bool m_todasMedidas = false;
    int m_larguraMedida = 0;
    bool m_buscando = false;
    std::atomic_bool m_cortada{false}; // lido na thread: declarado antes dela
    std::unique_ptr<PessoasListaTrabalho> m_trabalho;
    bool m_pronta = false;
    bool m_ocupada = false;
    bool m_pedido = false;
    bool m_pedidoInteira = false;
};
