// A aba "Recebimento" da ficha do grupo: onde o condomínio recebe as cotas.
#include "ContasRecebimento.h"
#include "ContasRecebimentoWidget.h"
#include "ImoveisExtensoes.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ContasRecebimento {

namespace {

// Shows which account receives the group's charges and opens the window that manages its accounts.
// carregar and atualizar store the group and call mostrar, which reads the default account again
// each time. As a Q_OBJECT class declared in a .cpp, it needs the .moc include at the end of the
// file.
class RecebimentoPainel : public ImoveisExtensoes::PainelDoGrupo
{
    Q_OBJECT

public:
    explicit RecebimentoPainel(QWidget* pai)
        : PainelDoGrupo(pai)
    {
        auto* form = new QFormLayout(this);
        auto* linha = new QHBoxLayout;
        linha->setContentsMargins(0, 0, 0, 0);
        m_recebeEm = new QLabel;
        m_recebeEm->setObjectName(QStringLiteral("recebeEm"));
        m_recebeEm->setWordWrap(true);
        m_contas = new QPushButton(QStringLiteral("Contas de recebimento..."));
        m_contas->setToolTip(QStringLiteral(
            "As contas onde o condomínio recebe as cotas (PIX simples, caixa ou PIX com baixa "
            "automática). A padrão vai no PIX das cobranças."));
        linha->addWidget(m_recebeEm, 1);
        linha->addWidget(m_contas);
        form->addRow(QStringLiteral("Recebe em:"), linha);
        connect(m_contas, &QPushButton::clicked, this, &RecebimentoPainel::abrirContas);
    }

    // Only the id is taken here; m_nome, used in the window title, is set by atualizar.
    void carregar(qint64 idGrupo, const QMap<QString, QString>&) override
    {
        m_id = idGrupo;
        mostrar();
    }

    void atualizar(const ImoveisExtensoes::EstadoDoGrupo& e) override
    {
        m_id = e.idGrupo;
        m_nome = e.nome;
        mostrar();
    }

private:
    void mostrar()
    {
        const bool salvo = m_id > 0;
        bool lida = false;
        // A group without a positive id is not looked up. lida then stays false, so the text below
        // must test salvo first, or an unsaved group would show a read error.
        const Conta padrao = salvo ? contaPadrao(m_id, &lida) : Conta();
        m_recebeEm->setText(!salvo ? QStringLiteral("salve o condomínio para cadastrar as contas")
                : lida             ? resumo(padrao)
                       : QStringLiteral("Não foi possível ler a conta das cobranças."));
        m_contas->setEnabled(salvo);
    }

    void abrirContas()
    {
        // Repeats the condition that enables the button, so the window never opens for an unsaved
        // group.
        if (m_id <= 0)
            return;
        // The dialog lives on the stack and owns the widgets placed in it, so they are destroyed
        // when this method returns.
        QDialog dialogo(this);
        dialogo.setWindowTitle(QStringLiteral("Contas de recebimento - ") + m_nome);
        dialogo.resize(760, 420);
        auto* v = new QVBoxLayout(&dialogo);
        v->addWidget(new ContasRecebimentoWidget(m_id, &dialogo), 1);
        auto* fechar = new QPushButton(QStringLiteral("Fechar"));
        connect(fechar, &QPushButton::clicked, &dialogo, &QDialog::accept);
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        linha->addWidget(fechar);
        v->addLayout(linha);
        dialogo.exec();
        // exec blocks until the window closes; the default account may have changed meanwhile, so
        // the text is read again.
        mostrar();
    }

    qint64 m_id = 0;
    QString m_nome;
    QLabel* m_recebeEm = nullptr;
    QPushButton* m_contas = nullptr;
};

} // namespace

void registrarNosCadastros()
{
    // The lambda builds a new panel for the parent it is given, so each panel keeps its own group
    // id and name.
    ImoveisExtensoes::registrarPainelDoGrupo(
        {QStringLiteral("Recebimento"), {QStringLiteral("condominio")}, 20,
            [](QWidget* pai) { return new RecebimentoPainel(pai); }});
}

} // namespace ContasRecebimento

#include "RecebimentosNoCadastroPainel.moc"
