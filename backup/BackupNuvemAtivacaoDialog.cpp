/*
 * Turns the cloud backup on and makes sure the user leaves with a way to open it later. The flow
 * starts in ativar, which asks for a backup password, hands it to BackupNuvem::ativar and gets a
 * recovery key back in a callback. That key goes straight to a modal sheet that can be copied or
 * saved as PDF, and the first backup starts only after the sheet is confirmed. The key travels as
 * an argument and is not stored in the dialog, so showing the sheet has to come before anything
 * else that uses the new activation.
 */
#include "AbrirArquivo.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "BackupNuvemDialog.h"
#include "Caixas.h"
#include "Relogio.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Both the introduction text of the password dialog and the hint below the fields read this
// number, so what is announced and what is enforced cannot drift apart.
const int kMinimoSenha = 10;
const QString kAviso = QStringLiteral(
    "QLabel { background: rgba(230, 170, 0, 0.14); border: 1px solid rgba(230, 170, 0, 0.5); "
    "border-radius: 8px; padding: 8px 10px; }");

// A dica e o "Continuar" conforme o que foi digitado nos dois campos.
QString dicaDaSenha(const QString& primeira, const QString& segunda, bool* pode)
{
    *pode = false;
    // The order of these tests decides which hint wins, and *pode stays false until all of them
    // pass. An untouched first field gives an empty hint, so a newly opened dialog shows no
    // complaint.
    if (primeira.isEmpty())
        return QString();
    // Length is checked before the repetition: with 7 characters typed the hint says that 3 are
    // missing, whatever the second field holds.
    if (primeira.size() < kMinimoSenha)
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#b08900;'>Faltam %1 caractere(s).</span>"))
            .arg(kMinimoSenha - primeira.size());
    // An empty second field is told apart from a mismatch, so the user gets an instruction instead
    // of a red error while still on the way to it.
    if (segunda.isEmpty())
        return Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:gray;'>Agora repita a senha no segundo campo.</span>"));
    // The comparison is exact, including case and spaces; nothing is trimmed in either field.
    if (segunda != primeira)
        return Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#d64545;'>As senhas não são iguais.</span>"));
    *pode = true;
    return Temas::legivelNoHtml(
        QStringLiteral("<span style='color:#2f9e44;'>✓ As senhas conferem.</span>"));
}

// Builds the body of the PDF. The values are escaped because they land inside markup: a name such
// as "A & B <C>" would otherwise be read as tags and lose text on paper.
QString folhaHtml(const QString& nome, const QString& idSistema, const QString& chave)
{
    // The placeholders are, in order, registered name, time of generation, system ID and key. The
    // arguments at the end must keep this order.
    const QString modelo = QStringLiteral(
        "<h1 style=\"font-size:20pt;\">Vindara — Folha de recuperação do backup</h1>"
        "<p>Cadastro: <b>%1</b><br>Gerada em: %2</p>"
        "<hr>"
        "<p style=\"font-size:13pt;\">ID Sistema:</p>"
        "<p style=\"font-size:22pt; font-family:monospace;\"><b>%3</b></p>"
        "<p style=\"font-size:13pt;\">Chave de recuperação:</p>"
        "<p style=\"font-size:16pt; font-family:monospace;\"><b>%4</b></p>"
        "<hr>"
        "<h2 style=\"font-size:14pt;\">Para que serve</h2>"
        "<p>Com o <b>ID Sistema</b> e esta <b>chave</b> (ou a sua senha de backup), você recupera "
        "os\n"
        "backups do Vindara num computador novo: instale o Vindara, escolha <b>\"Já possuo um "
        "ID\"</b>"
        " e informe os dados acima.</p>"
        "<h2 style=\"font-size:14pt;\">Guarde com cuidado</h2>"
        "<p>• Os backups são cifrados no seu computador. <b>Nem a equipe do Vindara consegue\n"
        "abri-los</b>, e por isso também não consegue recuperar esta chave para você.<br>"
        "• Se esquecer a senha de backup e perder esta folha, os backups não poderão ser "
        "abertos.<br>"
        "• Guarde esta folha em lugar seguro, longe do computador (por exemplo, junto com "
        "documentos\n"
        "importantes). Quem tiver esta folha consegue abrir os seus backups.</p>");
    // Os quatro de uma vez: um "%2" no nome do cadastro não vira a data.
    return modelo.arg(nome.toHtmlEscaped(),
        Relogio::agora().toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm")).toHtmlEscaped(),
        idSistema.toHtmlEscaped(), chave.toHtmlEscaped());
}

} // namespace

// Runs from the click to the first upload. Cancelling the password dialog leaves the window
// untouched, because the button, label and cursor change only after a password exists.
void BackupNuvemDialog::ativar()
{
    QString senha;
    if (!pedirSenhaDeBackup(this, &senha))
        return;
    botaoAtivar->setEnabled(false);
    rotuloSituacao->setText(
        QStringLiteral("Preparando a criptografia e enviando a configuração..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the new label, the disabled button and the wait cursor reach the screen before the
    // activation call starts its work.
    QApplication::processEvents();
    // The answer may arrive after this dialog was destroyed. QPointer then turns null, which a
    // captured "this" would not do.
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::ativar(rede, senha, [eu](bool ok, const QString& erro, const QByteArray& chave) {
        // The override cursor belongs to the whole application, so it is restored before the test
        // for a living dialog; returning first would leave the wait cursor on.
        QApplication::restoreOverrideCursor();
        if (!eu)
            return;
        eu->botaoAtivar->setEnabled(true);
        if (!ok) {
            // The message box runs its own event loop, in which the dialog can go away, hence the
            // second test of eu before refreshing the label that still says "Preparando".
            Caixas::alertar(eu, QStringLiteral("Backup na nuvem"),
                QStringLiteral("Não foi possível ativar:\n") + erro, Caixas::Formato::Simples);
            if (eu)
                eu->atualizarSituacao();
            return;
        }
        // Blocks until the user confirms the sheet. The refresh and the upload wait for it, so no
        // progress or result message competes with the key.
        mostrarFolhaRecuperacao(eu, chave);
        if (!eu)
            return;
        // Refreshing first switches the window to its active layout and shows botaoAgora, the
        // button on which fazerBackupAgora then displays its progress.
        eu->atualizarSituacao();
        eu->fazerBackupAgora();
    });
    // Overwrites the characters held by this variable as soon as the call returns. The callback
    // does not capture the password, so it does not depend on this text.
    senha.fill(QLatin1Char('\0'));
}

// Returns true only when the dialog was accepted, and only then writes to *senha; on cancel the
// caller's string keeps its old value. The dialog lives on the stack and owns its widgets, so they
// all end with this call.
bool BackupNuvemDialog::pedirSenhaDeBackup(QWidget* pai, QString* senha)
{
    QDialog dialogo(pai);
    dialogo.setObjectName(QStringLiteral("senhaDeBackup"));
    dialogo.setWindowTitle(QStringLiteral("Senha de backup"));
    auto* layout = new QVBoxLayout(&dialogo);
    // Keeps the window from being made smaller than its contents need, which matters as the hint
    // label gains and loses text.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* texto = new QLabel(
        QStringLiteral(
            "Crie uma <b>senha de backup</b>, com pelo menos %1 caracteres.<br><br>Ela (ou a "
            "folha de recuperação, que vem a seguir) será pedida para abrir os backups num "
            "computador novo.")
            .arg(kMinimoSenha),
        &dialogo);
    texto->setWordWrap(true);
    // A wrapping label has no natural width of its own; without this minimum the text could fold
    // into a tall, narrow column.
    texto->setMinimumWidth(520);
    layout->addWidget(texto);
    auto* aviso = new QLabel(
        QStringLiteral(
            "⚠ <b>Esta não é a senha do sistema.</b> Se você perder a senha de backup "
            "<b>e</b> a folha de recuperação, ninguém (nem a equipe do Vindara) consegue "
            "abrir os backups. Anote-a em lugar seguro."),
        &dialogo);
    aviso->setTextFormat(Qt::RichText);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(kAviso);
    layout->addWidget(aviso);
    auto* form = new QFormLayout;
    auto* primeira = new QLineEdit(&dialogo);
    primeira->setObjectName(QStringLiteral("senha"));
    primeira->setEchoMode(QLineEdit::Password);
    auto* segunda = new QLineEdit(&dialogo);
    segunda->setObjectName(QStringLiteral("repetir"));
    segunda->setEchoMode(QLineEdit::Password);
    auto* mostrar = new QCheckBox(QStringLiteral("Mostrar a senha"), &dialogo);
    form->addRow(QStringLiteral("Senha de backup:"), primeira);
    form->addRow(QStringLiteral("Repita a senha:"), segunda);
    form->addRow(QString(), mostrar);
    layout->addLayout(form);
    auto* dica = new QLabel(&dialogo);
    dica->setObjectName(QStringLiteral("dica"));
    dica->setTextFormat(Qt::RichText);
    layout->addWidget(dica);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    QPushButton* continuar = botoes->button(QDialogButtonBox::Ok);
    continuar->setText(QStringLiteral("Continuar"));
    // The hint function runs only when a field changes, so the initial state of the button has to
    // be set by hand.
    continuar->setEnabled(false);
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(botoes);

    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    // One checkbox drives both fields, so the two entries can be compared by eye.
    QObject::connect(mostrar, &QCheckBox::toggled, &dialogo, [primeira, segunda](bool claro) {
        const auto modo = claro ? QLineEdit::Normal : QLineEdit::Password;
        primeira->setEchoMode(modo);
        segunda->setEchoMode(modo);
    });
    // Recomputes hint and button together from the current text of both fields. It is connected to
    // both of them because editing the first one after repeating it must disable the button again.
    auto atualizar = [primeira, segunda, dica, continuar] {
        bool pode = false;
        dica->setText(dicaDaSenha(primeira->text(), segunda->text(), &pode));
        continuar->setEnabled(pode);
    };
    QObject::connect(primeira, &QLineEdit::textChanged, &dialogo, atualizar);
    QObject::connect(segunda, &QLineEdit::textChanged, &dialogo, atualizar);

    if (dialogo.exec() != QDialog::Accepted)
        return false;
    *senha = primeira->text();
    // Removes the text from the fields once it has been copied out. Each clear fires textChanged,
    // so atualizar runs again, which is harmless with the dialog already closed.
    primeira->clear();
    segunda->clear();
    return true;
}

// Presents the key and does not return until the user declares it stored. The system ID is read
// first, since the label, the clipboard text and the PDF all use it.
void BackupNuvemDialog::mostrarFolhaRecuperacao(QWidget* pai, const QByteArray& chave)
{
    // A chave só aparece agora: a folha sai mesmo sem o ID, que a janela principal também mostra.
    QString idSistema, erro;
    if (!BackupNuvem::lerDoCadastro("id_sistema", &idSistema, &erro)) {
        Caixas::alertar(pai, QStringLiteral("Folha de recuperação"),
            QStringLiteral("Não foi possível ler o ID Sistema deste computador (%1). Guarde a "
                           "chave desta folha e anote o ID Sistema que aparece na janela "
                           "principal.")
                .arg(erro),
            Caixas::Formato::Simples);
        // This replacement text flows on like a real ID: it appears in the label, in the copied
        // text, in the PDF and in its proposed file name.
        idSistema = QStringLiteral("(veja na janela principal)");
    }
    const QString texto = BackupCripto::textoChaveRecuperacao(chave);

    QDialog folha(pai);
    folha.setObjectName(QStringLiteral("folhaRecuperacao"));
    folha.setWindowTitle(QStringLiteral("Folha de recuperação"));
    // Takes away the close button of the title bar, leaving "Concluir" as the visible way out.
    folha.setWindowFlags(folha.windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(&folha);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* aviso = new QLabel(
        QStringLiteral(
            "⚠ <b>Guarde estes dados agora.</b> A chave de recuperação aparece <b>só esta "
            "vez</b>: ela não fica guardada em lugar nenhum, nem neste computador, nem no "
            "servidor."),
        &folha);
    aviso->setTextFormat(Qt::RichText);
    aviso->setWordWrap(true);
    aviso->setMinimumWidth(560);
    aviso->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(214, 69, 69, 0.10); border: 1px solid rgba(214, 69, 69, 0.45); "
        "border-radius: 8px; padding: 8px 10px; }"));
    layout->addWidget(aviso);
    auto* passos = new QLabel(
        QStringLiteral(
            "<b>1.</b> Salve a folha em PDF e imprima (ou copie a chave).<br><b>2.</b> Guarde "
            "num lugar seguro, <b>fora deste computador</b> (se ele quebrar ou for roubado, "
            "é a folha que traz os seus dados de volta).<br><b>3.</b> Confirme abaixo."),
        &folha);
    passos->setTextFormat(Qt::RichText);
    passos->setWordWrap(true);
    layout->addWidget(passos);
    // The fixed-width system font, 3 points larger (10 becomes 13), makes the ID and the key
    // easier to copy by hand.
    QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixa.setPointSizeF(fixa.pointSizeF() + 3);
    layout->addWidget(new QLabel(QStringLiteral("ID Sistema:"), &folha));
    auto* id = new QLabel(idSistema, &folha);
    id->setObjectName(QStringLiteral("idSistema"));
    id->setFont(fixa);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(id);
    layout->addWidget(new QLabel(QStringLiteral("Chave de recuperação:"), &folha));
    auto* rotuloChave = new QLabel(texto, &folha);
    rotuloChave->setObjectName(QStringLiteral("chave"));
    rotuloChave->setFont(fixa);
    rotuloChave->setWordWrap(true);
    rotuloChave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(rotuloChave);
    auto* linha = new QHBoxLayout;
    auto* pdf = new QPushButton(QStringLiteral("Salvar a folha em PDF (para imprimir)"), &folha);
    auto* copiar = new QPushButton(QStringLiteral("Copiar a chave"), &folha);
    linha->addWidget(pdf);
    linha->addWidget(copiar);
    layout->addLayout(linha);
    auto* guardei
        = new QCheckBox(QStringLiteral("Guardei a folha de recuperação em lugar seguro"), &folha);
    // The confirmation is locked in two steps: copying or saving the PDF enables this box, and
    // ticking it enables "Concluir".
    guardei->setEnabled(false);
    guardei->setToolTip(QStringLiteral("Primeiro salve a folha em PDF ou copie a chave."));
    layout->addWidget(guardei);
    auto* concluir = new QPushButton(QStringLiteral("Concluir"), &folha);
    concluir->setEnabled(false);
    layout->addWidget(concluir);

    // The link works in both directions, so unticking the box disables "Concluir" again.
    QObject::connect(guardei, &QCheckBox::toggled, concluir, &QPushButton::setEnabled);
    QObject::connect(concluir, &QPushButton::clicked, &folha, &QDialog::accept);
    // Copies the ID together with the key, because a restore on a new computer asks for both. The
    // strings are captured by value.
    QObject::connect(copiar, &QPushButton::clicked, &folha, [copiar, guardei, idSistema, texto] {
        QApplication::clipboard()->setText(
            QStringLiteral("ID Sistema: %1\nChave de recuperação: %2").arg(idSistema, texto));
        copiar->setText(QStringLiteral("Copiado!"));
        guardei->setEnabled(true);
        guardei->setToolTip(QString());
    });
    // The sheet is captured by reference, which holds because the loop below keeps this function,
    // and therefore folha, alive while the button can be clicked.
    QObject::connect(pdf, &QPushButton::clicked, &folha,
        [idSistema, texto, &folha, guardei] { salvarFolhaPdf(idSistema, texto, &folha, guardei); });

    // Só "Concluir" fecha: o Esc traz a folha de volta na hora.
    while (folha.exec() != QDialog::Accepted) { }
}

// Writes the sheet to a file chosen by the user and unlocks guardei only at the very end. Each
// early return leaves the box as it was, so a copy made earlier still counts.
void BackupNuvemDialog::salvarFolhaPdf(
    const QString& idSistema, const QString& chave, QWidget* folha, QCheckBox* guardei)
{
    QString nome, erro;
    if (!BackupNuvem::lerDoCadastro("nome", &nome, &erro)) {
        Caixas::alertar(folha, QStringLiteral("Salvar a folha de recuperação"),
            QStringLiteral("Não foi possível ler o nome do cadastro: ") + erro,
            Caixas::Formato::Simples);
        return;
    }
    const QString proposto = AbrirArquivo::propostoEmDocumentos(
        QStringLiteral("Vindara - Folha de recuperacao - %1.pdf").arg(idSistema));
    const QString caminho = QFileDialog::getSaveFileName(folha,
        QStringLiteral("Salvar a folha de recuperação"), proposto, QStringLiteral("PDF (*.pdf)"));
    // An empty path means the file dialog was cancelled, which needs no message.
    if (caminho.isEmpty())
        return;
    // Sem o arquivo velho, "existe depois" quer dizer que este foi escrito.
    QFile::remove(caminho);
    {
        // The inner block destroys the document and the writer before the file is examined, so the
        // size test below does not look at a file still being written.
        QPdfWriter escritor(caminho);
        escritor.setPageSize(QPageSize(QPageSize::A4));
        escritor.setResolution(300);
        escritor.setTitle(QStringLiteral("Vindara - Folha de recuperação do backup"));
        QTextDocument documento;
        documento.setHtml(folhaHtml(nome, idSistema, chave));
        // The 300 here must equal the resolution set on the writer, so that the printable
        // rectangle is measured in the same pixels the writer uses.
        documento.setPageSize(escritor.pageLayout().paintRectPixels(300).size());
        documento.print(&escritor);
    }
    // A file that exists but has zero bytes also counts as a failure, and the confirmation stays
    // locked.
    if (!QFile::exists(caminho) || QFileInfo(caminho).size() == 0) {
        Caixas::alertar(folha, QStringLiteral("Folha de recuperação"),
            QStringLiteral("Não foi possível gerar o PDF."), Caixas::Formato::Simples);
        return;
    }
    // Opens the PDF in the system viewer so it can be printed. The box is unlocked whether or not
    // a viewer opens, since the file is already on disk.
    QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    guardei->setEnabled(true);
    guardei->setToolTip(QString());
}
