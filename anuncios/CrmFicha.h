#pragma once

#include "Crm.h"
#include "TelaBase.h"

class CrmAbaCompativeis;
class CrmAbaDados;
class CrmAbaHistorico;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

// A ficha de um interessado: a moldura com o título, as três abas (dados e
// perfil, histórico, imóveis que combinam) e a fileira de botões. Travada para
// ver, liberada para mudar; emite mudou a cada mudança gravada.
class CrmFicha : public TelaBase
{
    Q_OBJECT

public:
    explicit CrmFicha(QWidget* parent);

    QString titulo() const;
    qint64 idInteressado() const { return id; }
    void novo();
    void abrir(qint64 idInteressado, bool editar);
    void carregar(qint64 idInteressado);
    // O interessado `idNaoLido` não foi lido: a ficha diz isso, fica vazia e
    // travada, e não salva nada por cima do gravado.
    void mostrarNaoLido(qint64 idNaoLido, const QString& erro);
    void limpar();
    Crm::Interessado coletar() const;
    bool salvar();
    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    void definirSomenteLeitura(bool travar);
    void atualizarBotoes();
    void liberarEdicao();
    void cancelarEdicao();
    void aoMudarEtapa();
    void escolherCorretor();
    void mostrarCorretor();

    // O histórico e os imóveis que combinam.
    void carregarHistorico();
    void marcarFeito();
    void apagarAtividade();
    void dialogoAtividade(const QString& modo);
    void carregarCompativeis();
    void mandarPorWhatsApp();
    void abrirNoSite();

signals:
    void mudou();

private:
    qint64 id = 0;
    bool editando = false;
    bool interessadoLido = true; // false: o interessado `id` não foi lido
    int nivel = 0; // o nível do usuário em "crm"
    Crm::Interessado registro;

    QLabel* rotuloTitulo = nullptr;
    QTabWidget* abas = nullptr;
    CrmAbaDados* dados = nullptr;
    CrmAbaHistorico* historico = nullptr;
    CrmAbaCompativeis* compativeis = nullptr;
    QHBoxLayout* barra = nullptr;
    QPushButton* botaoAlterar = nullptr;
    QPushButton* botaoCancelar = nullptr;
    QPushButton* botaoSalvar = nullptr;
};
