#pragma once

#include <QGroupBox>
#include <QString>
#include <functional>

class NfseView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// O que a tela de configurações pede à janela principal, que conhece o acesso
// e os usuários: a aba dos usuários, a troca de login e os minutos do bloqueio.
namespace MeuCadastroPaginas {

struct Ganchos
{
    std::function<QWidget*(QWidget* pai)> abaUsuarios;
    std::function<bool(QWidget* pai)> alterarLoginESenha;
    std::function<int()> minutosBloqueio;
    std::function<void(int minutos)> definirMinutosBloqueio;
};
// Uma vez, na partida.
void definirGanchos(const Ganchos& ganchos);
const Ganchos& ganchos();

// O grupo "Sobre": versão, pasta dos dados, versão do banco e o botão da caixa "Sobre".
QGroupBox* grupoSobre(QWidget* pai);

} // namespace MeuCadastroPaginas

// O grupo "A nota da imobiliária": o resumo da NFS-e da taxa de administração
// e os botões que abrem os diálogos da tela de NFS-e (feita no primeiro uso).
class MeuCadastroNfse : public QGroupBox
{
    Q_OBJECT

public:
    explicit MeuCadastroNfse(QWidget* parent);

    void resumoNfse();
    QLabel* rotuloResumo() const { return m_resumo; }

private:
    NfseView* telaNfse();
    void configurar(qint64 chave);

    QLabel* m_resumo = nullptr;
    NfseView* m_nfse = nullptr;
};

// O grupo "Acesso": os minutos do bloqueio e a troca de login e senha.
class MeuCadastroAcesso : public QGroupBox
{
    Q_OBJECT

public:
    explicit MeuCadastroAcesso(QWidget* parent);

    int minutos() const; // 0 quando não foram lidos
    // Sem avisar mudança; 0 (não lidos) mostra "não lido" e não deixa editar.
    void definirMinutos(int minutos);
    void setSomenteLeitura(bool somenteLeitura);

signals:
    void mudou();

private:
    void atualizarSufixo();

    QSpinBox* m_minutos = nullptr;
    bool m_somenteLeitura = true;
};

// O grupo "Backup na nuvem": o texto e os dois botões (só para o administrador).
class MeuCadastroBackup : public QGroupBox
{
    Q_OBJECT

public:
    explicit MeuCadastroBackup(QWidget* parent);
};

// O grupo "Aparência": o tema e o lugar do menu; a troca é prévia até o Salvar.
class MeuCadastroAparencia : public QGroupBox
{
    Q_OBJECT

public:
    explicit MeuCadastroAparencia(QWidget* parent);

    // O tema e o menu gravados, sem sinais.
    void carregar();
    QString tema() const;
    QString menu() const;
    void setSomenteLeitura(bool somenteLeitura);

signals:
    void temaEscolhido(const QString& tema);
    void posicaoMenuEscolhida(const QString& posicao);

private:
    QComboBox* m_tema = nullptr;
    QComboBox* m_menu = nullptr;
};
