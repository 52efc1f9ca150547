/*
 * Shows and edits one user: login, password, administrator flag and the level for each part of the
 * program. abrir must come first, as it reads the user, fills the widgets through carregar and
 * picks reading or editing through definirEdicao. m_usuario holds the base that the edits are laid
 * over when saving, while m_carregando, m_editando and m_alterado decide whether a changed widget
 * counts as an unsaved change. Saving reloads the form from what was saved and emits mudou, and
 * podeSair is the question to ask before the form goes away.
 */
#include "UsuarioFicha.h"

#include "Caixas.h"
#include "OrvalisUsuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

UsuarioFicha::UsuarioFicha(QWidget* parent)
    : TelaBase(parent)
{
    auto* v = new QVBoxLayout(this);
    auto* intro
        = new QLabel(QStringLiteral("O login e a senha valem em todos os computadores da rede. "
                                    "Marque o que este usuário pode fazer em cada parte do "
                                    "Vindara."),
            this);
    intro->setWordWrap(true);
    v->addWidget(intro);

    auto* form = new QFormLayout;
    m_login = new QLineEdit(this);
    m_nome = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("login"));
    m_nome->setObjectName(QStringLiteral("nome"));
    m_nome->setPlaceholderText(QStringLiteral("Ex.: Maria (recepção)"));
    auto* linhaLogin = new QHBoxLayout;
    linhaLogin->addWidget(m_login, 1);
    linhaLogin->addSpacing(16);
    linhaLogin->addWidget(new QLabel(QStringLiteral("Nome:"), this));
    linhaLogin->addWidget(m_nome, 2);
    form->addRow(QStringLiteral("Login:"), linhaLogin);

    m_senha = new QLineEdit(this);
    m_senha->setEchoMode(QLineEdit::Password);
    m_confirmacao = new QLineEdit(this);
    m_confirmacao->setEchoMode(QLineEdit::Password);
    m_senha->setObjectName(QStringLiteral("senha"));
    m_confirmacao->setObjectName(QStringLiteral("confirmacao"));
    auto* linhaSenha = new QHBoxLayout;
    linhaSenha->addWidget(m_senha, 1);
    linhaSenha->addSpacing(16);
    linhaSenha->addWidget(new QLabel(QStringLiteral("Confirmar:"), this));
    linhaSenha->addWidget(m_confirmacao, 1);
    form->addRow(QStringLiteral("Senha:"), linhaSenha);

    m_ativo = new QCheckBox(QStringLiteral("Ativo (pode entrar)"), this);
    form->addRow(m_ativo);
    m_administrador = new QCheckBox(
        QStringLiteral("Administrador: tudo liberado, cadastra usuários e administra a rede"),
        this);
    form->addRow(m_administrador);
    v->addLayout(form);

    auto* linhaPerfis = new QHBoxLayout;
    linhaPerfis->addWidget(new QLabel(QStringLiteral("Preencher como:"), this));
    const QStringList nomesPerfis = {QStringLiteral("Administrador"),
        QStringLiteral("Atendente (altera, não exclui)"), QStringLiteral("Consulta (só vê)")};
    for (int p = 0; p < nomesPerfis.size(); ++p) {
        auto* b = new QPushButton(nomesPerfis.at(p), this);
        // In a dialog, Enter in a text field presses an auto-default button; without this it could
        // apply a profile over what was being typed.
        b->setAutoDefault(false);
        // `p` is captured by value because the loop variable is gone by the time of the click. It
        // is also the number given to Usuario::aplicarPerfil, so the order of the names above
        // can't change on its own.
        connect(b, &QPushButton::clicked, this, [this, p] { aplicarPerfil(p); });
        linhaPerfis->addWidget(b);
        m_perfis.append(b);
    }
    linhaPerfis->addStretch(1);
    v->addLayout(linhaPerfis);

    auto* grupo = new QGroupBox(QStringLiteral("O que pode fazer em cada parte"), this);
    auto* grade = new QGridLayout(grupo);
    int linha = 0;
    for (const Usuarios::Tela& t : Usuarios::telas()) {
        grade->addWidget(new QLabel(t.nome + QStringLiteral(":"), grupo), linha, 0);
        auto* caixa = new QComboBox(grupo);
        caixa->setObjectName(QStringLiteral("nivel_") + t.codigo);
        // The level goes in as item data, and loading and saving use that data rather than the
        // position or the text.
        for (int n = 0; n <= 3; ++n)
            caixa->addItem(OrvalisUsuarios::nomeDoNivel(n), n);
        grade->addWidget(caixa, linha, 1);
        // carregar and salvar walk this map, so a screen added to Usuarios::telas() gets its box,
        // its loading and its saving with no further change here.
        m_niveis.insert(t.codigo, caixa);
        connect(caixa, &QComboBox::currentIndexChanged, this, &UsuarioFicha::marcarAlterado);
        ++linha;
    }
    m_publicar = new QCheckBox(
        QStringLiteral("Pode publicar, pausar e tirar anúncios do site (o que o público vê)"),
        grupo);
    grade->addWidget(m_publicar, linha, 0, 1, 2);
    v->addWidget(grupo);

    m_botoes = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"), this);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    for (QPushButton* b : {m_alterar, m_cancelar, m_salvar}) {
        b->setAutoDefault(false);
        m_botoes->addWidget(b);
    }
    m_botoes->addStretch(1);
    v->addLayout(m_botoes);
    v->addStretch(1);

    for (QLineEdit* c : {m_login, m_nome, m_senha, m_confirmacao})
        connect(c, &QLineEdit::textChanged, this, &UsuarioFicha::marcarAlterado);
    for (QCheckBox* c : {m_ativo, m_administrador, m_publicar})
        connect(c, &QCheckBox::toggled, this, &UsuarioFicha::marcarAlterado);
    // A second connection on the same box: besides counting as a change, ticking administrator
    // locks the levels right away.
    connect(m_administrador, &QCheckBox::toggled, this, &UsuarioFicha::atualizarEstado);
    connect(m_alterar, &QPushButton::clicked, this, [this] { definirEdicao(true); });
    connect(m_cancelar, &QPushButton::clicked, this, &UsuarioFicha::cancelar);
    // A refused save keeps the form in editing, with everything typed still there.
    connect(m_salvar, &QPushButton::clicked, this, [this] {
        if (salvar())
            definirEdicao(false);
    });
}

// An id of zero or less means a new user, built from the defaults of Usuario. Returns false only
// when an existing user can't be read, and the form is then left as it was.
bool UsuarioFicha::abrir(qint64 id, bool editar)
{
    Usuarios::Usuario u;
    if (id > 0) {
        bool lido = false;
        QString erro;
        u = Usuarios::carregar(id, &lido, &erro);
        // Sem ler, a ficha vazia seria a de um usuário novo.
        if (!lido) {
            Caixas::alertar(this, QStringLiteral("Usuários"),
                QStringLiteral("Não foi possível ler o usuário; a ficha não foi aberta.\n") + erro);
            return false;
        }
    }
    carregar(u);
    // A new user has nothing to look at yet, so it opens in editing even with `editar` false. This
    // comes after carregar, so the form starts with no pending change and "Salvar" disabled.
    definirEdicao(editar || id <= 0);
    if (id <= 0)
        m_login->setFocus();
    return true;
}

// Fills the widgets and makes `usuario` the new base for saving. The setters fire the same signals
// as the user's typing, so m_carregando stays true until the last one has run; otherwise just
// opening a user would count as a change.
void UsuarioFicha::carregar(const Usuarios::Usuario& usuario)
{
    m_carregando = true;
    m_usuario = usuario;
    m_login->setText(usuario.login);
    m_nome->setText(usuario.nome);
    // The password is not part of what is loaded. Both fields start blank, and blank on an
    // existing user means the password stays the same.
    m_senha->clear();
    m_confirmacao->clear();
    m_senha->setPlaceholderText(
        usuario.id != 0 ? QStringLiteral("(em branco = continua a mesma)") : QString());
    m_ativo->setChecked(usuario.ativo);
    m_administrador->setChecked(usuario.administrador);
    m_publicar->setChecked(usuario.publicar_anuncios);
    // A screen missing from `permissoes` is taken as level 0; a stored 2 selects the item whose
    // data is 2.
    for (auto it = m_niveis.cbegin(); it != m_niveis.cend(); ++it) {
        // Nível fora de 0..3 fica sem seleção (e grava 0).
        it.value()->setCurrentIndex(it.value()->findData(usuario.permissoes.value(it.key(), 0)));
    }
    m_alterado = false;
    m_carregando = false;
    // setChecked signals only when the value really changes, so the lock on the levels can't
    // depend on that signal.
    atualizarEstado();
}

// Switches between reading and editing without touching the values. It forgets any pending change,
// so it belongs after a load or a successful save.
void UsuarioFicha::definirEdicao(bool editar)
{
    m_editando = editar;
    m_alterado = false;
    for (QLineEdit* c : {m_login, m_nome, m_senha, m_confirmacao})
        c->setReadOnly(!editar);
    m_ativo->setEnabled(editar);
    m_administrador->setEnabled(editar);
    for (QPushButton* b : m_perfis)
        b->setEnabled(editar);
    m_alterar->setVisible(!editar);
    m_cancelar->setVisible(editar);
    m_salvar->setVisible(true);
    // "Salvar" is visible in both modes, but only marcarAlterado enables it, on the first change
    // made while editing.
    m_salvar->setEnabled(false);
    atualizarEstado();
}

// An administrator has everything allowed, so the levels and the publishing box are locked. They
// keep their values, which are still saved and come back into use if the flag is cleared.
void UsuarioFicha::atualizarEstado()
{
    const bool liberado = m_editando && !m_administrador->isChecked();
    for (QComboBox* c : std::as_const(m_niveis))
        c->setEnabled(liberado);
    m_publicar->setEnabled(liberado);
}

// Connected to every field, so it must tell the user's changes from those made by carregar, and it
// ignores anything outside editing.
void UsuarioFicha::marcarAlterado()
{
    if (m_carregando || !m_editando)
        return;
    m_alterado = true;
    m_salvar->setEnabled(true);
}

// Applies the profile to a copy and then puts back the login, name and active flag as they are on
// screen, so only the rights follow the profile. Nothing is written to the database until
// "Salvar".
void UsuarioFicha::aplicarPerfil(int perfil)
{
    Usuarios::Usuario copia = m_usuario;
    copia.aplicarPerfil(perfil);
    copia.login = m_login->text();
    copia.nome = m_nome->text();
    copia.ativo = m_ativo->isChecked();
    // carregar blanks both password fields, so what was typed is taken out before it and put back
    // after.
    const QString senha = m_senha->text();
    const QString confirmacao = m_confirmacao->text();
    carregar(copia);
    m_senha->setText(senha);
    m_confirmacao->setText(confirmacao);
    atualizarEstado();
    // carregar has just cleared m_alterado, and with blank passwords the two setText calls signal
    // nothing; without this the new profile would not count as a change.
    marcarAlterado();
}

bool UsuarioFicha::salvar()
{
    // Two blank fields are equal and pass, which is how an existing user is saved without a new
    // password.
    if (m_senha->text() != m_confirmacao->text()) {
        Caixas::alertar(this, QStringLiteral("Usuário"),
            QStringLiteral("A senha e a confirmação estão diferentes."));
        return false;
    }
    // Starting from the loaded user keeps the id and whatever the form has no field for.
    Usuarios::Usuario u = m_usuario;
    u.login = m_login->text();
    u.nome = m_nome->text();
    u.ativo = m_ativo->isChecked();
    u.administrador = m_administrador->isChecked();
    u.publicar_anuncios = m_publicar->isChecked();
    // Rebuilt from the boxes alone, so a code that no longer has a screen is dropped on saving.
    u.permissoes.clear();
    for (auto it = m_niveis.cbegin(); it != m_niveis.cend(); ++it)
        u.permissoes.insert(it.key(), it.value()->currentData().toInt());
    QString erro;
    if (!Usuarios::salvar(u, m_senha->text(), &erro)) {
        Caixas::alertar(this, QStringLiteral("Usuário"), erro);
        return false;
    }
    // Makes the saved data the new base, blanks the passwords and clears m_alterado. Editing mode
    // is left as it is; the button's handler is what ends it.
    carregar(u);
    // window() returns the form itself when it has no window around it, and then no title is set.
    if (window() != this)
        window()->setWindowTitle(titulo());
    emit mudou();
    return true;
}

QString UsuarioFicha::titulo() const
{
    return m_usuario.id != 0 ? QStringLiteral("Usuário: ") + m_usuario.login
                             : QStringLiteral("Novo usuário");
}

// An existing user is read again from the database, so changes saved elsewhere in the meantime
// show up too. A new one has nothing to go back to, so its window closes.
void UsuarioFicha::cancelar()
{
    if (m_usuario.id != 0) {
        bool lido = false;
        QString erro;
        const Usuarios::Usuario lidoAgora = Usuarios::carregar(m_usuario.id, &lido, &erro);
        if (!lido)
            qWarning().noquote() << "[Usuarios] a ficha volta ao que foi lido ao abrir:" << erro;
        carregar(lido ? lidoAgora : m_usuario);
        definirEdicao(false);
        return;
    }
    if (window() != this)
        window()->close();
}

// True means the form may go away. Choosing to save returns the result of salvar, so mismatched
// passwords or a refused write keep the user here; discarding leaves without writing.
bool UsuarioFicha::podeSair()
{
    if (!m_editando || !m_alterado)
        return true;
    const Caixas::Saida r = Caixas::perguntarSaida(this, QStringLiteral("Usuário"),
        QStringLiteral("Há mudanças não salvas. Salvar antes de sair?"), true);
    if (r == Caixas::Saida::Cancelar)
        return false;
    if (r == Caixas::Saida::Salvar)
        return salvar();
    return true;
}

// The layout still belongs to the form. It ends in a stretch, so a button added at the end goes to
// the far right; inserted at index 3 it sits beside "Salvar".
QBoxLayout* UsuarioFicha::barraDeBotoes()
{
    return m_botoes;
}
