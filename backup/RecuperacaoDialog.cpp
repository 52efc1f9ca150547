/*
 * Recovers a registration in two steps within one window. The first click sends the system ID and
 * a secret to the server, keeps the token it returns and then fills the list of versions. The
 * second click obtains the key of the chosen version, downloads and restores that version, and
 * restarts the program. Each request starts in the callback of the one before, so token is set
 * before versions are listed, and versoes is filled before one can be chosen. The callbacks given
 * to BackupNuvem hold a QPointer and do nothing once the dialog is destroyed, while mostrarEstado
 * keeps the buttons off during a request.
 */
#include "RecuperacaoDialog.h"

#include "BackupNuvem.h"
#include "BackupNuvemDialog.h"
#include "Caixas.h"
#include "Temas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

RecuperacaoDialog::RecuperacaoDialog(int, QWidget* parent)
    : QDialog(parent)
    , rede(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("Já possuo um ID"));
    setMinimumSize(580, 600);
    resize(620, 660);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto* intro = new QLabel(
        QStringLiteral(
            "Recupere um cadastro que já tinha o <b>backup na nuvem</b> ativado. Informe o "
            "<b>ID Sistema</b> (está na folha de recuperação) e a <b>senha de backup</b> ou a "
            "<b>chave de recuperação</b>.<br><br>O backup escolhido será restaurado neste "
            "computador, e o computador antigo perde o acesso a este cadastro."),
        this);
    intro->setWordWrap(true);
    intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    campoId = new QLineEdit(this);
    campoId->setObjectName(QStringLiteral("idSistema"));
    campoId->setMaxLength(12);
    // The validator accepts a partial ID so that typing is possible at all; the full length of 12
    // is demanded only in recuperar. Small letters pass too, because idDigitado raises them.
    campoId->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,12}")), campoId));
    QFont fixa = campoId->font();
    fixa.setFamily(QStringLiteral("monospace"));
    campoId->setFont(fixa);
    form->addRow(QStringLiteral("ID Sistema:"), campoId);
    auto* opcoes = new QVBoxLayout;
    opcoes->setSpacing(6);
    opcaoSenha = new QRadioButton(QStringLiteral("Senha de backup"), this);
    opcaoSenha->setChecked(true);
    opcaoChave = new QRadioButton(QStringLiteral("Chave de recuperação (da folha impressa)"), this);
    opcoes->addWidget(opcaoSenha);
    opcoes->addWidget(opcaoChave);
    form->addRow(QStringLiteral("Usar:"), opcoes);
    campoSegredo = new QLineEdit(this);
    campoSegredo->setObjectName(QStringLiteral("segredo"));
    campoSegredo->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha / chave:"), campoSegredo);
    layout->addLayout(form);

    botaoRecuperar = new QPushButton(QStringLiteral("Recuperar"), this);
    botaoRecuperar->setDefault(true);
    layout->addWidget(botaoRecuperar);

    painelRestaurar = new QWidget(this);
    auto* painel = new QVBoxLayout(painelRestaurar);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(new QLabel(QStringLiteral("Backup a restaurar:"), painelRestaurar));
    caixaVersoes = new QComboBox(painelRestaurar);
    painel->addWidget(caixaVersoes);
    botaoRestaurar
        = new QPushButton(QStringLiteral("Restaurar o backup escolhido"), painelRestaurar);
    painel->addWidget(botaoRestaurar);
    // The panel stays hidden until a list with at least one version has arrived, so
    // restaurarEscolhida has no button to start it before then.
    painelRestaurar->hide();
    layout->addWidget(painelRestaurar);

    barra = new QProgressBar(this);
    barra->hide();
    layout->addWidget(barra);
    rotuloEstado = new QLabel(this);
    rotuloEstado->setObjectName(QStringLiteral("estado"));
    rotuloEstado->setWordWrap(true);
    layout->addWidget(rotuloEstado);
    layout->addStretch();
    auto* linha = new QHBoxLayout;
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    // Buttons in a QDialog are auto-default unless told otherwise. Switching that off keeps this
    // one from taking the Enter key away from the default button when it has the focus.
    fechar->setAutoDefault(false);
    linha->addStretch();
    linha->addWidget(fechar);
    layout->addLayout(linha);

    // The two radio buttons share a parent and so exclude each other, which is why listening to
    // one of them covers both directions: true shows the key in clear with a format hint, false
    // goes back to hidden password entry without a hint.
    connect(opcaoChave, &QRadioButton::toggled, this, [this](bool chave) {
        campoSegredo->setEchoMode(chave ? QLineEdit::Normal : QLineEdit::Password);
        campoSegredo->setPlaceholderText(
            chave ? QStringLiteral("XXXX-XXXX-XXXX-... (com ou sem traços)") : QString());
    });
    connect(botaoRecuperar, &QPushButton::clicked, this, &RecuperacaoDialog::recuperar);
    connect(botaoRestaurar, &QPushButton::clicked, this, &RecuperacaoDialog::restaurarEscolhida);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    // O Enter num campo aperta "Recuperar" só enquanto ele está ligado.
    for (QLineEdit* campo : {campoId, campoSegredo}) {
        connect(campo, &QLineEdit::returnPressed, this, [this] {
            if (botaoRecuperar->isEnabled())
                recuperar();
        });
    }
    campoId->setFocus();
}

// False means the recovery key. The same answer goes with the secret both to the first request and
// to chaveDaVersao, so the server call and the opening of the key read the field in the same way.
bool RecuperacaoDialog::porSenha() const
{
    return opcaoSenha->isChecked();
}

// Gives the ID in the one form used in requests: "ab12cd34ef56" becomes "AB12CD34EF56".
QString RecuperacaoDialog::idDigitado() const
{
    return campoId->text().trimmed().toUpper();
}

// Writes a neutral message and sets both buttons. It also clears the colour and text left by
// mostrarErro, so on a failure this must be called first and mostrarErro second. Recuperar comes
// back only while token is empty: after access was recovered it stays off even when nothing is
// running.
void RecuperacaoDialog::mostrarEstado(bool ocupado, const QString& texto)
{
    rotuloEstado->setStyleSheet(QString());
    rotuloEstado->setText(texto);
    botaoRecuperar->setEnabled(!ocupado && token.isEmpty());
    botaoRestaurar->setEnabled(!ocupado);
}

// Touches only the label. The buttons keep the state given by the last mostrarEstado, so a caller
// that ends a request must release them there.
void RecuperacaoDialog::mostrarErro(const QString& texto)
{
    rotuloEstado->setStyleSheet(
        QStringLiteral("color: %1;").arg(Temas::tomNome(Temas::Tom::Vermelho)));
    rotuloEstado->setText(texto);
}

// Both fields are checked here before anything is sent; a refused field gets the focus and the
// buttons stay as they were.
void RecuperacaoDialog::recuperar()
{
    const QString id = idDigitado();
    if (id.size() != 12) {
        Caixas::alertar(this, windowTitle(),
            QStringLiteral("O ID Sistema tem 12 letras ou números."), Caixas::Formato::Simples);
        campoId->setFocus();
        return;
    }
    // The secret is taken exactly as typed, so a space at either end counts as part of it.
    const QString segredo = campoSegredo->text();
    if (segredo.isEmpty()) {
        Caixas::alertar(this, windowTitle(),
            QStringLiteral("Informe a senha de backup ou a chave de recuperação."),
            Caixas::Formato::Simples);
        campoSegredo->setFocus();
        return;
    }
    mostrarEstado(true, QStringLiteral("Conferindo com o servidor..."));
    // The reply may come after the window was destroyed, and a plain this would then dangle; the
    // QPointer turns null instead.
    QPointer<RecuperacaoDialog> eu(this);
    BackupNuvem::recuperar(rede, id, porSenha(), segredo,
        [eu](bool ok, const QString& erro, const QString& tokenRecebido, const QString& nome) {
            if (!eu)
                return;
            if (!ok) {
                eu->mostrarEstado(false, QString());
                eu->mostrarErro(erro);
                return;
            }
            // The token must be stored before the next mostrarEstado, which reads it to decide on
            // the Recuperar button, and before listarVersoes, which sends it.
            eu->token = tokenRecebido;
            // The ID is read from this field again when restoring, so it is locked to keep it
            // matched with the token just received.
            eu->campoId->setReadOnly(true);
            eu->mostrarEstado(
                true, QStringLiteral("Acesso recuperado: %1. Buscando os backups...").arg(nome));
            BackupNuvem::listarVersoes(
                eu->rede, eu->token, [eu](const QJsonArray& lista, const QString& erroLista) {
                    if (!eu)
                        return;
                    eu->mostrarEstado(false, QString());
                    if (!erroLista.isEmpty()) {
                        eu->mostrarErro(erroLista);
                        return;
                    }
                    if (lista.isEmpty()) {
                        eu->mostrarEstado(false,
                            QStringLiteral("Este cadastro ainda não tem nenhum backup na nuvem."));
                        return;
                    }
                    eu->versoes = lista;
                    eu->caixaVersoes->clear();
                    // Each item carries its position in versoes as data, so the list and the array
                    // have to be filled together and in the same order.
                    for (int i = 0; i < lista.size(); ++i)
                        eu->caixaVersoes->addItem(
                            BackupNuvemDialog::textoDaVersao(lista.at(i).toObject()), i);
                    eu->painelRestaurar->show();
                    eu->mostrarEstado(false,
                        QStringLiteral("Escolha o backup (o primeiro da lista é o mais recente) e "
                                       "clique em Restaurar."));
                });
        });
}

void RecuperacaoDialog::restaurarEscolhida()
{
    // With no current item the data is invalid, and toInt alone would turn that into 0, the first
    // version. The -1 makes the range check below reject it.
    const int indice
        = caixaVersoes->currentData().isValid() ? caixaVersoes->currentData().toInt() : -1;
    if (indice < 0 || indice >= versoes.size())
        return;
    if (!Caixas::confirmar(this, windowTitle(),
            QStringLiteral("Restaurar este backup neste computador?\n\n")
                + caixaVersoes->currentText()
                + QStringLiteral(
                    "\n\nO sistema será reiniciado. Se houver dados neste computador, eles "
                    "ficam guardados na pasta db-backup antes da troca."),
            true, Caixas::Formato::Simples))
        return;
    // The values are copied out of versoes now, since the callbacks further down run later and
    // capture them by value.
    const QJsonObject versao = versoes.at(indice).toObject();
    const int chaveiro = versao.value(QStringLiteral("chaveiro_versao")).toInt();
    const QString id = versao.value(QStringLiteral("id")).toString();
    mostrarEstado(true, QStringLiteral("Abrindo o chaveiro..."));
    QPointer<RecuperacaoDialog> eu(this);
    BackupNuvem::chaveDaVersao(
        rede, token, idDigitado(), chaveiro, porSenha(), campoSegredo->text(),
        [eu, chaveiro, id](const QByteArray& chave, const QString& erro) {
            if (!eu)
                return;
            // An empty key is how a failure is told here. Nothing has been downloaded at this
            // point and the bar is still hidden, so only the state and the message change.
            if (chave.isEmpty()) {
                eu->mostrarEstado(false, QString());
                eu->mostrarErro(erro);
                return;
            }
            eu->mostrarEstado(true, QStringLiteral("Baixando o backup..."));
            // The range is set again on each attempt because the checking phase of an earlier one
            // may have left it at 0 to 0, the busy display.
            eu->barra->setRange(0, 100);
            eu->barra->setValue(0);
            eu->barra->show();
            BackupNuvem::restaurarVersao(
                eu->rede, eu->token, id, chave, chaveiro,
                [eu](qint64 recebidos, qint64 total) {
                    // A total of zero or less gives no percentage and would break the division.
                    // With 5000 of 20000 bytes received, 5000 * 100 / 20000 sets the bar to 25.
                    if (eu && total > 0) {
                        eu->barra->setMaximum(100);
                        eu->barra->setValue(int(recebidos * 100 / total));
                    }
                },
                [eu](bool pronto, const QString& erroRestauracao) {
                    if (!eu)
                        return;
                    // The bar is hidden and the buttons are released for success and failure
                    // alike, before the two paths part.
                    eu->barra->hide();
                    eu->mostrarEstado(false, QString());
                    if (!pronto) {
                        eu->mostrarErro(erroRestauracao);
                        return;
                    }
                    Caixas::informar(eu, eu->windowTitle(),
                        QStringLiteral(
                            "Backup pronto para restaurar. O sistema vai reiniciar agora.\n\nPara "
                            "entrar depois, use o login e a senha do sistema do Vindara (os mesmos "
                            "que eram usados no computador antigo)."),
                        Caixas::Formato::Simples);
                    BackupNuvem::reiniciar();
                },
                [eu] {
                    if (!eu)
                        return;
                    // Sem um número a mostrar: a barra só diz que continua.
                    eu->barra->setRange(0, 0);
                    eu->mostrarEstado(true, QStringLiteral("Conferindo a cópia restaurada..."));
                });
        },
        false);
}
