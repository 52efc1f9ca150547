#pragma once

#include "Imoveis.h"
#include "ImoveisExtensoes.h"

#include <QMap>
#include <QWidget>
#include <functional>

class EnderecoWidget;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// A ficha de um grupo (prédio, condomínio, loteamento): a aba "Dados" e as
// abas que os subsistemas de cima registram (ImoveisExtensoes). Quem a hospeda
// (ImoveisView) cuida da trava, do título e da árvore.
class GrupoFicha : public QWidget
{
    Q_OBJECT

public:
    explicit GrupoFicha(QWidget* parent = nullptr);

    void mostrar(qint64 id, const Imoveis::FichaGrupo& ficha);
    void limpar();
    QMap<QString, QString> valores() const;
    // Confere e grava (id 0 = novo); as mensagens vão à pessoa. true: gravou.
    bool salvar(qint64 id, qint64* idGravado);
    // `idSalvo`: o grupo mostrado (0 se novo); os painéis se acertam por ele.
    void definirSomenteLeitura(bool somenteLeitura, qint64 idSalvo, bool editando);
    // Resumos e botões dos painéis de novo (depois de uma ação que gravou).
    void atualizarPaineis();
    // Relê quantos imóveis o grupo tem, para o subtítulo.
    void recontar();
    void mostrarAba(int indice);

    QString titulo() const { return m_titulo; }
    QString subtitulo() const { return m_subtitulo; }
    bool ativo() const { return m_ativo; }
    QWidget* primeiroCampo() const;

    std::function<qint64(QWidget* parent, const QString& titulo)> escolherPessoa;

signals:
    void alterado();
    // "Cadastrar um imóvel neste prédio": a moldura abre um imóvel novo no grupo.
    void pediuNovoImovel(qint64 idGrupo);
    // Uma ação de um painel já gravou (lotes): a moldura avisa e relê.
    void gravouNaHora();
    // Um registro ligado ao grupo mudou (um lote novo): a moldura só avisa.
    void registroMudou();

private:
    QWidget* montarAbaDados();
    void conectar();
    void aplicarTipo();
    void mascararCnpj();
    void escolherSindico();
    void acaoDaUnidade();
    QString tipoEscolhido() const;
    ImoveisExtensoes::EstadoDoGrupo estado() const;

    QTabWidget* m_abas = nullptr;
    QFormLayout* m_formDados = nullptr;
    QComboBox* m_tipo = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_matricula = nullptr;
    QLineEdit* m_cnpj = nullptr;
    QWidget* m_linhaSindico = nullptr;
    QLabel* m_sindicoRotulo = nullptr;
    QPushButton* m_escolherSindico = nullptr;
    QPushButton* m_tirarSindico = nullptr;
    EnderecoWidget* m_endereco = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
    QPushButton* m_botaoUnidade = nullptr;

    struct Aba
    {
        ImoveisExtensoes::Painel painel;
        ImoveisExtensoes::PainelDoGrupo* widget = nullptr;
        int indice = 0;
    };
    QList<Aba> m_paineis;

    qint64 m_sindico = 0;
    qint64 m_id = 0;
    bool m_travado = true;
    bool m_editando = false;
    bool m_ativo = true;
    QString m_titulo;
    QString m_subtitulo;
    static QString subtituloDe(const QString& tipo, int imoveisAtivos);
};
