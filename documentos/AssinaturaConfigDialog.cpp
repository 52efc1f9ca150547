/*
 * Shows the modal dialog for the service key and the test mode, both filled from the saved
 * configuration when it opens. The typed key can be checked while the dialog is open; the answer
 * arrives later through a callback and goes into the result label. Writing waits until the dialog
 * is accepted: first the test mode, then the key, with a warning if the system vault refuses the
 * key.
 */
#include "AssinaturaConfigDialog.h"

#include "Assinatura.h"
#include "Caixas.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// O diálogo "Assinatura digital (Autentique)": a chave da conta do escritório
// e o modo de teste, só neste computador.
namespace Assinatura {

namespace {

QString enderecoDoSite()
{
    // A variable that is unset and one that is set but empty both read as an empty string, so both
    // fall back to the default site.
    const QString site = qEnvironmentVariable("VINDARA_ASSINATURA_SITE");
    return site.isEmpty() ? QStringLiteral("autentique.com.br") : site;
}

} // namespace

void configurar(QWidget* parent)
{
    QDialog dialogo(parent);
    dialogo.setObjectName(QStringLiteral("assinaturaDigital"));
    dialogo.setWindowTitle(QStringLiteral("Assinatura digital (Autentique)"));
    auto* raiz = new QVBoxLayout(&dialogo);
    // Keeps the window from being shrunk below what the layout needs, so the labels and fields are
    // not squeezed.
    raiz->setSizeConstraint(QLayout::SetMinimumSize);

    // The site name can come from the environment and the label is rich text, so it is escaped;
    // otherwise a "<" or "&" in it would be read as markup.
    auto* ajuda = new QLabel(
        QStringLiteral("A assinatura digital é feita pela <b>Autentique</b>, com a conta da "
                       "imobiliária (o plano grátis tem 10 documentos por mês). Crie a conta em ")
            + enderecoDoSite().toHtmlEscaped()
            + QStringLiteral(
                " e copie a <b>chave da API</b> (Configurações → API, no site deles).<br><br>"
                "<b>Custo (11/2026):</b> R$ 0,06 por documento + R$ 0,013 por convite por "
                "e-mail (R$ 0,12 pelo WhatsApp). No <b>modo de teste</b> não há custo, mas o "
                "documento não vale e é apagado em poucos dias."),
        &dialogo);
    ajuda->setTextFormat(Qt::RichText);
    ajuda->setWordWrap(true);
    ajuda->setMinimumWidth(480);
    raiz->addWidget(ajuda);

    auto* aviso = new QLabel(QStringLiteral("🔒 A chave fica só neste computador, no cofre de "
                                            "senhas do sistema: não vai para o banco, para a rede "
                                            "nem para o backup."),
        &dialogo);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("background: rgba(47,158,68,0.15); border: 1px solid "
                                        "#2f9e44; border-radius: 4px; padding: 6px;"));
    raiz->addWidget(aviso);

    auto* form = new QFormLayout;
    auto* chave = new QLineEdit(token(), &dialogo);
    chave->setObjectName(QStringLiteral("chave"));
    chave->setEchoMode(QLineEdit::Password);
    chave->setPlaceholderText(QStringLiteral("a chave da API da Autentique"));
    form->addRow(QStringLiteral("Chave (token):"), chave);
    auto* teste = new QCheckBox(
        QStringLiteral("Modo de teste (sem custo; o documento não vale)"), &dialogo);
    teste->setChecked(modoTeste());
    form->addRow(QString(), teste);
    raiz->addLayout(form);

    auto* resultado = new QLabel(&dialogo);
    resultado->setObjectName(QStringLiteral("resultado"));
    resultado->setWordWrap(true);
    raiz->addWidget(resultado);

    auto* botoes = new QDialogButtonBox(&dialogo);
    QPushButton* conferir
        = botoes->addButton(QStringLiteral("Conferir a chave"), QDialogButtonBox::ActionRole);
    botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    raiz->addWidget(botoes);

    auto* cliente = new Cliente(&dialogo);
    // The check may answer after the dialog has closed, so the callback holds a guarded pointer
    // that turns null instead of dangling.
    QPointer<QDialog> janela(&dialogo);
    // Um texto de várias linhas no resultado faz o diálogo crescer: a janela não
    // acompanha sozinha a altura de um rótulo que quebra linhas, e ele cobriria o aviso.
    auto mostrar = [janela, resultado](const QString& texto) {
        resultado->setText(texto);
        if (!janela)
            return;
        // The layout is activated first so that the height is computed with the new text. The
        // window only grows: if the text needs 420 at the current width and the window has 380, it
        // becomes 420; a shorter text later leaves it at 420.
        janela->layout()->activate();
        const int altura = janela->layout()->totalHeightForWidth(janela->width());
        if (altura > janela->height())
            janela->resize(janela->width(), altura);
    };
    QObject::connect(
        conferir, &QPushButton::clicked, &dialogo, [chave, resultado, cliente, mostrar] {
            const QString digitada = chave->text().trimmed();
            if (digitada.isEmpty())
                return;
            mostrar(QStringLiteral("Conferindo..."));
            // The label is guarded too, because mostrar writes to it before testing the window.
            QPointer<QLabel> onde(resultado);
            // The typed text is checked, not the saved key, so a new key can be tried before it is
            // saved.
            conferirConta(cliente, digitada, [onde, mostrar](bool ok, const QString& mensagem) {
                if (onde)
                    mostrar(ok ? QStringLiteral("✅ ") + mensagem : mensagem);
            });
        });
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    // The dialog lives on the stack, so its fields can still be read after exec() returns.
    // Cancelling leaves here, before both writes.
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // Written before the key, so a vault failure does not lose the choice of mode.
    gravarModoTeste(teste->isChecked());
    // gravarToken trims the text, and an empty field erases the stored key and counts as success.
    // On false the key is already in memory, which is why the warning says it lasts until the
    // program closes.
    if (!gravarToken(chave->text()))
        Caixas::alertar(parent, QStringLiteral("Assinatura digital"),
            QStringLiteral("Não foi possível guardar a chave no cofre de senhas do sistema. Ela "
                           "vale só até o programa fechar; confira o cofre e salve de novo."),
            Caixas::Formato::Simples);
}

} // namespace Assinatura
