#pragma once

#include "Imoveis.h"

#include <QMap>
#include <QWidget>
#include <functional>

class EnderecoWidget;
class ImovelDonosWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// A ficha de um imóvel: os campos, as regras de visibilidade, as
// características e o captador; os donos em ImovelDonosWidget. Quem a hospeda (ImoveisView) cuida
// da trava, do título e da árvore.
//
// ImovelFichaMontar.cpp: os campos e suas ligações. ImovelFicha.cpp: mostrar,
// ler, conferir e gravar.
class ImovelFicha : public QWidget
{
    Q_OBJECT

public:
    using Proprietario = Imoveis::Proprietario;

    explicit ImovelFicha(QWidget* parent = nullptr);

    // Mostra o imóvel lido (`id` para o título).
    void mostrar(qint64 id, const Imoveis::FichaImovel& ficha);
    // Ficha limpa para um imóvel novo no grupo (0: avulso).
    void limpar(qint64 idGrupo);
    QMap<QString, QString> valores() const;
    // Confere e grava (id 0 = novo); as mensagens vão à pessoa. true: gravou.
    bool salvar(qint64 id, qint64* idGravado);
    void definirSomenteLeitura(bool somenteLeitura);
    void atualizarDireitos();

    QString titulo() const { return m_titulo; }
    QString subtitulo() const { return m_subtitulo; }
    bool ativo() const { return m_ativo; }
    qint64 grupoEscolhido() const;
    QWidget* primeiroCampo() const;

    // A escolha de uma pessoa (captador, donos); os testes trocam.
    std::function<qint64(QWidget* parent, const QString& titulo)> escolherPessoa;

signals:
    // Um campo mudou.
    void alterado();

private:
    void montar();
    // As peças da ficha: tipo, endereço, cômodos e registros; venda e anúncio; captação.
    QFormLayout* montarTopo();
    QGroupBox* montarVenda();
    QGroupBox* montarCaptacao();
    void conectar();
    void montarCaracteristicas(const QStringList& marcadas);
    QStringList caracteristicasMarcadas() const;
    // Grupos ativos; `manter` (o grupo do imóvel) entra mesmo inativo.
    void preencherGrupos(qint64 manter = 0);
    void atualizarEnderecoPorGrupo();
    void atualizarObra();
    void atualizarCaptador();
    void verNoMapa();
    void editarListaDeCaracteristicas();
    void escolherCaptador();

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
    QLabel* m_avisoTipoGrupo = nullptr;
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
    QLabel* m_caracteristicasNaoLidas = nullptr;
    bool m_caracteristicasLidas = true;
    QStringList m_marcadasSemLista;
    QPushButton* m_editarLista = nullptr;
    QLineEdit* m_mapa = nullptr;
    QPushButton* m_verMapa = nullptr;
    QLabel* m_captadorRotulo = nullptr;
    QPushButton* m_escolherCaptador = nullptr;
    QPushButton* m_semCaptador = nullptr;
    QCheckBox* m_exclusividade = nullptr;
    QDateEdit* m_exclusividadeAte = nullptr;
    QDoubleSpinBox* m_comissao = nullptr;
    ImovelDonosWidget* m_donos = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;

    qint64 m_captador = 0;
    bool m_ativo = true;
    QString m_titulo;
    QString m_subtitulo;
};
