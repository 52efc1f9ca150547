/*
 * Builds the users page of the settings, with a table and its buttons for whoever may manage users
 * and just the password change for everybody else. Each row keeps its user's id in the first cell,
 * and idSelecionado() reads it back for the actions on the selected user. Actions that can change
 * a user refill the table afterwards, so it follows what Usuarios has stored. Without the managing
 * right the table and its buttons stay null, which is why the methods that refresh or read the
 * table test it first.
 */
#include "UsuariosAba.h"

#include "Caixas.h"
#include "Colunas.h"
#include "FichaDialog.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "UsuarioFicha.h"
#include "Usuarios.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kAtivo = QStringLiteral("Ativo");
const QString kTituloSenha = QStringLiteral("Trocar a minha senha");

// O perfil pronto cujos direitos o usuário tem exatamente, ou "Personalizado".
QString textoDoPerfil(const Usuarios::Usuario& u)
{
    // The administrator mark wins over the individual rights, so these are not compared at all.
    if (u.administrador)
        return QStringLiteral("★ Administrador");
    const QList<QPair<int, QString>> perfis = {{Usuarios::Atendente, QStringLiteral("Atendente")},
        {Usuarios::Consulta, QStringLiteral("Consulta")}};
    // Applies each ready profile to a copy of the user and looks for one that changes nothing. A
    // user with exactly Atendente's permissoes but a different publicar_anuncios fails the test
    // and, unless Consulta matches, ends up as "Personalizado".
    for (const auto& p : perfis) {
        Usuarios::Usuario copia = u;
        copia.aplicarPerfil(p.first);
        if (copia.permissoes == u.permissoes && copia.publicar_anuncios == u.publicar_anuncios)
            return p.second;
    }
    return QStringLiteral("Personalizado");
}

} // namespace

// The managing right is read once, here; a page already open keeps its layout if that right
// changes later. Without it the constructor returns early, leaving a layout with only the note and
// the password button.
UsuariosAba::UsuariosAba(QWidget* parent)
    : QWidget(parent)
    , m_gerencia(Usuarios::podeGerenciarUsuarios())
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* nota = new QLabel(this);
    nota->setWordWrap(true);
    nota->setTextFormat(Qt::RichText);
    v->addWidget(nota);

    m_minhaSenha = new QPushButton(QStringLiteral("Trocar a minha senha..."), this);
    // With id 0 there is no current user whose password could be changed, so the button is hidden.
    m_minhaSenha->setVisible(Usuarios::atual().id != 0);
    connect(m_minhaSenha, &QPushButton::clicked, this, &UsuariosAba::trocarMinhaSenha);

    if (!m_gerencia) {
        nota->setText(
            QStringLiteral("O cadastro dos usuários é feito por um <b>administrador</b> do "
                           "Vindara. Aqui você pode trocar a sua senha."));
        v->addLayout(linhaDeBotoes({m_minhaSenha}));
        v->addStretch(1);
        return;
    }
    nota->setText(QStringLiteral(
        "<b>Quem usa o Vindara e o que cada um pode fazer.</b> Cada pessoa tem o seu login e a sua "
        "senha (valem em todos os computadores da rede). Para cada parte do sistema: <i>sem "
        "acesso</i> (nem aparece no menu), <i>só ver</i>, <i>alterar</i> ou <i>alterar e "
        "excluir</i>."));

    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Login"),
        QStringLiteral("Perfil"), QStringLiteral("Situação")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_tabela, 1);

    m_novo = new QPushButton(QStringLiteral("Novo usuário"), this);
    m_exibir = new QPushButton(QStringLiteral("Exibir"), this);
    m_alterar = new QPushButton(QStringLiteral("Alterar"), this);
    m_desativar = new QPushButton(QStringLiteral("Desativar"), this);
    m_desativar->setToolTip(
        QStringLiteral("Desativado não entra mais no Vindara (o histórico fica)"));
    m_historico = new QPushButton(QStringLiteral("Histórico..."), this);
    m_historico->setToolTip(QStringLiteral(
        "Quando entrou e saiu, e o que incluiu, alterou e excluiu (em todos os computadores)"));
    m_lixeira = new QPushButton(QStringLiteral("Lixeira..."), this);
    m_lixeira->setToolTip(
        QStringLiteral("O que foi excluído (por qualquer usuário) e pode voltar"));
    v->addLayout(linhaDeBotoes({m_novo, m_exibir, m_alterar, m_desativar}));
    v->addLayout(linhaDeBotoes({m_historico, m_lixeira, m_minhaSenha}));

    // Id 0 asks the form for a new user; the other buttons read the selected id at the moment of
    // the click, not when connected.
    connect(m_novo, &QPushButton::clicked, this, [this] { abrirFicha(0, true); });
    connect(m_exibir, &QPushButton::clicked, this, [this] { abrirFicha(idSelecionado(), false); });
    connect(m_alterar, &QPushButton::clicked, this, [this] { abrirFicha(idSelecionado(), true); });
    TeclaEnter::abrirComEnter(m_tabela);
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this,
        [this] { abrirFicha(idSelecionado(), false); });
    connect(m_desativar, &QPushButton::clicked, this, &UsuariosAba::ativarOuDesativar);
    connect(m_historico, &QPushButton::clicked, this, &UsuariosAba::mostrarHistorico);
    connect(m_lixeira, &QPushButton::clicked, this, &UsuariosAba::mostrarLixeira);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &UsuariosAba::atualizarBotoes);
    // The first filling comes last because it ends in atualizarBotoes(), which uses the buttons
    // created above.
    atualizarLista();
}

// The stretch at each end keeps the buttons centred. The layout returned has no parent yet, so the
// caller must add it to another layout or widget, which then owns it.
QHBoxLayout* UsuariosAba::linhaDeBotoes(const QList<QPushButton*>& botoes)
{
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton* b : botoes) {
        Telas::ajustarLargura(b);
        h->addWidget(b);
    }
    h->addStretch(1);
    return h;
}

void UsuariosAba::atualizarLista()
{
    if (!m_tabela)
        return;
    // Must be read before the rows are removed, since the id lives in them; afterwards the
    // selection could not be found again.
    const qint64 selecionado = idSelecionado();
    m_tabela->setRowCount(0);
    bool lidos = false;
    const QList<Usuarios::Usuario> lista = Usuarios::listar(&lidos);
    // A failed reading is shown as such in the table, so that it isn't taken for an empty list of
    // users.
    if (!lidos) {
        Telas::naoLida(m_tabela, QStringLiteral("Não foi possível ler os usuários."));
        atualizarBotoes();
        return;
    }
    // Removes any cell span still set on the table; otherwise a spanned cell would cover the
    // normal rows.
    m_tabela->clearSpans();
    m_tabela->setRowCount(static_cast<int>(lista.size()));
    int linhaSelecionada = -1;
    for (int i = 0; i < lista.size(); ++i) {
        const Usuarios::Usuario& u = lista.at(i);
        auto* nome = new QTableWidgetItem(u.nome.isEmpty() ? u.login : u.nome);
        // Only this first cell carries the id, so idSelecionado() depends on it staying in column
        // 0.
        nome->setData(Qt::UserRole, u.id);
        const QList<QTableWidgetItem*> celulas
            = {nome, new QTableWidgetItem(u.login), new QTableWidgetItem(textoDoPerfil(u)),
                new QTableWidgetItem(u.ativo ? kAtivo : QStringLiteral("Desativado"))};
        for (int c = 0; c < celulas.size(); ++c) {
            if (!u.ativo)
                celulas.at(c)->setForeground(Temas::tom(Temas::Tom::Cinza));
            m_tabela->setItem(i, c, celulas.at(c));
        }
        if (u.id == selecionado)
            linhaSelecionada = i;
    }
    // The row is found again by id, not by position, because users may have been added or
    // reordered. If the user is no longer listed, nothing is reselected.
    if (linhaSelecionada >= 0)
        m_tabela->selectRow(linhaSelecionada);
    Colunas::restaurar(m_tabela);
    // Gives the name column 24 pixels of slack within 220 to 360: a width of 150 becomes 220, 300
    // becomes 324 and 400 becomes 360. It has to come after restaurar(), whose resulting width it
    // starts from.
    m_tabela->setColumnWidth(0, qBound(220, m_tabela->columnWidth(0) + 24, 360));
    atualizarBotoes();
}

// Returns 0 when there is no table, no selected row or no item in the first cell; callers treat 0
// as no user.
qint64 UsuariosAba::idSelecionado() const
{
    if (!m_tabela)
        return 0;
    const int linha = m_tabela->currentRow();
    // The current row alone isn't enough: Qt can keep a current cell while no row is selected.
    if (linha < 0 || m_tabela->selectionModel()->selectedRows().isEmpty())
        return 0;
    const QTableWidgetItem* item = m_tabela->item(linha, 0);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void UsuariosAba::atualizarBotoes()
{
    if (!m_tabela)
        return;
    const qint64 id = idSelecionado();
    const bool tem = id > 0;
    m_exibir->setEnabled(tem);
    m_alterar->setEnabled(tem);
    m_historico->setEnabled(tem);
    // The current user can't be deactivated from their own session through this button.
    m_desativar->setEnabled(tem && id != Usuarios::atual().id);
    const QTableWidgetItem* situacao = tem ? m_tabela->item(m_tabela->currentRow(), 3) : nullptr;
    // The label follows the text of the status cell, so that column must go on being filled with
    // the same kAtivo constant. With nothing selected it falls back to "Desativar".
    m_desativar->setText(!situacao || situacao->text() == kAtivo ? QStringLiteral("Desativar")
                                                                 : QStringLiteral("Ativar"));
}

void UsuariosAba::abrirFicha(qint64 id, bool editar)
{
    auto* ficha = new UsuarioFicha;
    FichaDialog dlg(this, ficha, QSize(720, 760));
    bool mudou = false;
    // Connected before the form is opened, so no change it announces is missed. The flag is
    // captured by reference, which works because exec() keeps this function running while the
    // dialog is open.
    connect(ficha, &UsuarioFicha::mudou, &dlg, [&mudou] { mudou = true; });
    // The form has already shown its own warning when it returns false, so no second message is
    // given here.
    if (!ficha->abrir(id, editar))
        return;
    dlg.setWindowTitle(ficha->titulo());
    dlg.ajustarAoConteudo(true);
    dlg.exec();
    if (mudou)
        atualizarLista();
}

// Reads the user again instead of trusting the row, so the question and the new status start from
// the stored record even if the table is out of date.
void UsuariosAba::ativarOuDesativar()
{
    bool lido = false;
    QString erro;
    Usuarios::Usuario u = Usuarios::carregar(idSelecionado(), &lido, &erro);
    if (!lido) {
        Caixas::alertar(this, QStringLiteral("Usuários"),
            QStringLiteral("Não foi possível ler o usuário; nada foi mudado.\n") + erro);
        return;
    }
    if (u.id == 0)
        return;
    const QString pergunta = u.ativo
        ? QStringLiteral(
            "Desativar \"%1\"?\n\nEle não entra mais no Vindara, em nenhum computador. "
            "Dá para ativar de novo depois.")
              .arg(u.login)
        : QStringLiteral("Ativar \"%1\" de novo?").arg(u.login);
    if (!Caixas::confirmar(this, QStringLiteral("Usuários"), pergunta))
        return;
    u.ativo = !u.ativo;
    // Drops any text left by the reading, so that a message shown next belongs to the saving.
    erro.clear();
    if (!Usuarios::salvar(u, QString(), &erro))
        Caixas::alertar(this, QStringLiteral("Usuários"), erro);
    // Runs after a failed saving too, so the table shows what is really stored.
    atualizarLista();
}

void UsuariosAba::trocarMinhaSenha()
{
    // The login is fixed when the dialog opens, and both the check and the change use it.
    const QString login = Usuarios::atual().login;
    QDialog dlg(this);
    dlg.setWindowTitle(kTituloSenha);
    dlg.setMinimumWidth(380);
    auto* v = new QVBoxLayout(&dlg);
    v->addWidget(new QLabel(QStringLiteral("Usuário: <b>%1</b>").arg(login.toHtmlEscaped()), &dlg));
    auto* form = new QFormLayout;
    auto campo = [&dlg] {
        auto* c = new QLineEdit(&dlg);
        c->setEchoMode(QLineEdit::Password);
        return c;
    };
    QLineEdit* atual = campo();
    QLineEdit* nova = campo();
    QLineEdit* repetida = campo();
    form->addRow(QStringLiteral("Senha atual:"), atual);
    form->addRow(QStringLiteral("Senha nova:"), nova);
    form->addRow(QStringLiteral("Repita a nova:"), repetida);
    v->addLayout(form);
    auto* caixa = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    caixa->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Trocar a senha"));
    caixa->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    v->addWidget(caixa);
    connect(caixa, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The Ok button isn't tied straight to accept(): each failed check returns with the dialog
    // still open and the typed text kept. Capturing everything by reference is possible because
    // these locals live until exec() returns.
    connect(caixa, &QDialogButtonBox::accepted, &dlg, [&] {
        auto aviso = [&dlg](const QString& t) { Caixas::alertar(&dlg, kTituloSenha, t); };
        // The current password is checked first, so nothing is said about the new one until the
        // person has proved who they are.
        if (!Usuarios::conferirSenha(login, atual->text())) {
            aviso(QStringLiteral("A senha atual não confere."));
            atual->setFocus();
            atual->selectAll();
            return;
        }
        if (nova->text().isEmpty())
            return aviso(QStringLiteral("Digite a senha nova."));
        if (repetida->text() != nova->text())
            return aviso(QStringLiteral("A senha nova e a repetição estão diferentes."));
        QString erro;
        if (!Usuarios::trocarSenha(login, nova->text(), &erro))
            return aviso(erro);
        Caixas::informar(&dlg, kTituloSenha,
            QStringLiteral("Senha trocada. Vale em todos os computadores da rede."));
        dlg.accept();
    });
    atual->setFocus();
    dlg.exec();
}
