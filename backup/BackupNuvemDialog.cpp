/*
 * Runs the cloud backup window: current state, storage plan, stored versions, manual upload and
 * restore. The method atualizarSituacao is the hub; it picks one of several layouts and, when the
 * backup is active, starts two independent requests for the plan and for the versions. Network
 * work goes through BackupNuvem with the shared rede object and comes back in callbacks, which
 * hold a QPointer because the window may be gone by then. The same pointer is tested again after a
 * message box before the window is used further. State kept between calls is small: planoAtual,
 * and the data stored in the combo box and list rows.
 */
#include "BackupNuvemDialog.h"

#include "ApiHttp.h"
#include "BackupNuvem.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "PortaoDaRede.h"
#include "Texto.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Backup na nuvem");
const QString kRestaurar = QStringLiteral("Restaurar backup");
const QString kConferindo = QStringLiteral("Conferindo a cópia restaurada...");
const QString kTrocar = QStringLiteral("Trocar plano");

// Converts a decimal string from the server into currency text. If it cannot be parsed as money,
// the raw text is still shown with a comma: an unread "12.50" appears as "R$ 12,50" instead of as
// zero.
QString textoPreco(const QString& decimal)
{
    bool lido = false;
    const qint64 centavos = Dinheiro::deSql(decimal, &lido);
    return lido
        ? Texto::dinheiro(centavos)
        : QStringLiteral("R$ ") + QString(decimal).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Describes an announced price change, or returns an empty string when the plan has none. Callers
// use that emptiness to leave the sentence out.
QString textoProximoPreco(const QJsonObject& plano)
{
    const QJsonObject proximo = plano.value(QStringLiteral("proximo_preco")).toObject();
    if (proximo.isEmpty())
        return QString();
    const QString preco = proximo.value(QStringLiteral("preco")).toString();
    // The free price is recognised by the exact text "0.00", the same test carregarPlano uses;
    // another spelling of zero would be formatted as an amount.
    const QString valor = preco == QLatin1String("0.00")
        ? QStringLiteral("grátis")
        : textoPreco(preco) + QStringLiteral(" por mês");
    const QString aPartir = proximo.value(QStringLiteral("a_partir")).toString();
    // The server sends only year and month, so a first day is appended to make a full date that
    // QDate can parse. When that fails, the received text is shown unchanged.
    const QDate mes
        = QDate::fromString(aPartir + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QString quando = mes.isValid()
        ? Texto::nomeDoMes(mes.month()) + QLatin1Char('/') + QString::number(mes.year())
        : aPartir;
    return QStringLiteral("a partir de %1: %2").arg(quando, valor);
}

// Parses a server timestamp and moves it to the computer's time zone. Text that does not parse
// gives an invalid QDateTime, which callers can detect with isValid.
QDateTime momento(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

} // namespace

// Builds the widgets once, with the plan box, list and restore button hidden, and leaves it to
// atualizarSituacao to reveal what fits. The network manager is a child of the dialog and is
// destroyed with it.
BackupNuvemDialog::BackupNuvemDialog(QWidget* parent)
    : QDialog(parent)
    , rede(new QNetworkAccessManager(this))
{
    setWindowTitle(kTitulo);
    resize(640, 680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* titulo = new QLabel(QStringLiteral("☁️ Backup na nuvem"), this);
    QFont fonte = titulo->font();
    fonte.setWeight(QFont::Bold);
    fonte.setPointSizeF(fonte.pointSizeF() + 4);
    titulo->setFont(fonte);
    layout->addWidget(titulo);
    rotuloSituacao = new QLabel(this);
    rotuloSituacao->setObjectName(QStringLiteral("situacao"));
    rotuloSituacao->setTextFormat(Qt::RichText);
    rotuloSituacao->setWordWrap(true);
    layout->addWidget(rotuloSituacao);
    auto* nota = new QLabel(
        QStringLiteral(
            "<b>O usuário é o responsável pela cópia dos dados.</b><br>Mesmo com o backup "
            "na nuvem ativado, confira de tempos em tempos que as cópias estão sendo "
            "feitas: a situação e a data da última cópia aparecem nesta tela."),
        this);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(230, 170, 0, 0.14); border: 1px solid rgba(230, 170, 0, 0.5); "
        "border-radius: 4px; padding: 6px; }"));
    layout->addWidget(nota);

    grupoPlano = new QGroupBox(QStringLiteral("Plano do backup"), this);
    auto* layoutPlano = new QVBoxLayout(grupoPlano);
    rotuloPlano = new QLabel(QStringLiteral("Carregando..."), grupoPlano);
    rotuloPlano->setObjectName(QStringLiteral("plano"));
    rotuloPlano->setTextFormat(Qt::RichText);
    rotuloPlano->setWordWrap(true);
    layoutPlano->addWidget(rotuloPlano);
    auto* linhaPlano = new QHBoxLayout;
    caixaPlanos = new QComboBox(grupoPlano);
    botaoTrocar = new QPushButton(QStringLiteral("Trocar plano"), grupoPlano);
    linhaPlano->addWidget(caixaPlanos, 1);
    linhaPlano->addWidget(botaoTrocar);
    layoutPlano->addLayout(linhaPlano);
    grupoPlano->hide();
    layout->addWidget(grupoPlano);

    listaVersoes = new QListWidget(this);
    listaVersoes->hide();
    // The stretch factor gives the list the spare height when the window grows, while the labels
    // and buttons keep theirs.
    layout->addWidget(listaVersoes, 1);
    botaoRestaurar = new QPushButton(QStringLiteral("Restaurar a versão selecionada"), this);
    botaoRestaurar->hide();
    layout->addWidget(botaoRestaurar);

    auto* linha = new QHBoxLayout;
    botaoAtivar = new QPushButton(QStringLiteral("Ativar backup na nuvem"), this);
    botaoAgora = new QPushButton(QStringLiteral("Fazer backup agora"), this);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    linha->addWidget(botaoAtivar);
    linha->addWidget(botaoAgora);
    linha->addStretch();
    linha->addWidget(fechar);
    layout->addLayout(linha);

    connect(botaoTrocar, &QPushButton::clicked, this, &BackupNuvemDialog::trocarPlanoSelecionado);
    connect(botaoRestaurar, &QPushButton::clicked, this, &BackupNuvemDialog::restaurarSelecionada);
    connect(botaoAtivar, &QPushButton::clicked, this, &BackupNuvemDialog::ativar);
    connect(botaoAgora, &QPushButton::clicked, this, &BackupNuvemDialog::fazerBackupAgora);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    // Selecting the plan already in use disables the button, so a change can only be requested
    // towards a different one.
    connect(caixaPlanos, &QComboBox::currentIndexChanged, this,
        [this] { botaoTrocar->setEnabled(caixaPlanos->currentData().toString() != planoAtual); });
    // Comes last because it touches nearly all the widgets created above and may start requests
    // whose callbacks use them.
    atualizarSituacao();
}

// Chooses the layout by elimination: access token, role in the network, readable configuration,
// then on or off. The order matters, because each test assumes the earlier ones passed. It is
// called again after activation and after each upload.
void BackupNuvemDialog::atualizarSituacao()
{
    // Without a token there is nothing to ask the service, so both action buttons go away and the
    // text says how to obtain access.
    if (ApiHttp::tokenApi().isEmpty()) {
        rotuloSituacao->setText(
            QStringLiteral("O backup na nuvem precisa do acesso da imobiliária ao serviço do "
                           "Vindara, e este computador ainda não o tem. ")
            + CofreToken::ondeObterAcesso());
        botaoAtivar->hide();
        botaoAgora->hide();
        ajustarTamanho(false);
        return;
    }
    // Num computador da rede que não é o responsável, o backup é do responsável:
    // ligar aqui tiraria este computador do lugar dele na rede.
    if (PortaoDaRede::emRede() && !PortaoDaRede::ehResponsavel()) {
        rotuloSituacao->setText(
            PortaoDaRede::soNoResponsavel(QStringLiteral("O backup na nuvem")).toHtmlEscaped());
        botaoAtivar->hide();
        botaoAgora->hide();
        ajustarTamanho(false);
        return;
    }
    bool lido = false;
    QString erro;
    // The return value alone is ambiguous: false can mean "off" or "not read". Only lido separates
    // the two, so it is tested before ligado.
    const bool ligado = BackupNuvem::ativo(&lido, &erro);
    // Sem a configuração lida não se sabe se o backup está ligado: a janela não
    // oferece ativar (de novo) nem enviar.
    if (!lido) {
        rotuloSituacao->setText(
            QStringLiteral("Não foi possível ler a configuração do backup neste computador: ")
            + erro.toHtmlEscaped());
        botaoAtivar->hide();
        botaoAgora->hide();
        ajustarTamanho(false);
        return;
    }
    if (ligado) {
        const QString ultimo = BackupNuvem::ultimoEnvio(&lido, &erro);
        QString quando = QStringLiteral("ainda nenhum");
        QString nota;
        // Failing to read the last upload date does not undo the active state. The layout stays
        // complete and the error is added as a note beside "não lido".
        if (!lido) {
            quando = QStringLiteral("não lido");
            nota = QStringLiteral("<br>Não foi possível ler a data do último envio: ")
                + erro.toHtmlEscaped();
        } else if (!ultimo.isEmpty()) {
            const QDateTime t = momento(ultimo);
            quando = t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ")
                    + t.toString(QStringLiteral("HH'h'mm"))
                                 : QString();
        }
        // Both values go into one arg call, so a percent sign inside the error text is not taken
        // for a placeholder.
        rotuloSituacao->setText(QStringLiteral(
            "✅ <b>Backup na nuvem ativo.</b><br><br>Último envio: <b>%1</b>%2<br><br>O backup "
            "é enviado automaticamente ao fechar o sistema (e de madrugada, se ele "
            "ficar aberto), sempre que algo mudou.")
                                    .arg(quando, nota));
        botaoAtivar->hide();
        botaoAgora->show();
        listaVersoes->show();
        // The resize is only scheduled here and runs from the event loop, after the show calls
        // that follow have taken effect.
        ajustarTamanho(true);
        botaoRestaurar->show();
        grupoPlano->show();
        carregarPlano();
        carregarVersoes();
        return;
    }
    rotuloSituacao->setText(QStringLiteral(
        "Guarde uma cópia do banco do Vindara <b>fora deste computador</b>. Se o computador "
        "estragar, "
        "for roubado ou for atingido por um vírus, você recupera tudo num computador "
        "novo.<br><br>• "
        "Os backups são <b>cifrados aqui, antes de sair</b>: nem a equipe do Vindara consegue "
        "abri-los.<br>• O envio é <b>automático</b>, ao fechar o sistema (e de madrugada, se ele "
        "ficar aberto), sempre que algo mudou.<br>• Você cria uma <b>senha de backup</b> e recebe "
        "uma <b>folha de recuperação</b> para imprimir e guardar.<br><br>O plano grátis guarda os "
        "backups dos <b>últimos 7 dias</b>. Depois de ativar, você pode escolher um plano que "
        "guarda "
        "por mais tempo."));
    // Activation is offered only on this path, where the configuration was read and says the
    // backup is off.
    botaoAtivar->show();
    botaoAgora->hide();
    ajustarTamanho(false);
}

// Fits the window to its current layout. The zero timer delays the work until pending show, hide
// and text changes are processed, and passing this as context drops the call if the dialog is
// destroyed first.
void BackupNuvemDialog::ajustarTamanho(bool grande)
{
    QTimer::singleShot(0, this, [this, grande] {
        if (grande) {
            // Enlarges only a window that is still low, so a size the user chose is kept when the
            // state is refreshed after an upload.
            if (height() < 600)
                resize(640, 680);
            return;
        }
        // Makes the layout recompute now; otherwise the height below could come from the widgets
        // visible before.
        layout()->activate();
        // Wrapped labels need more height the narrower they are, so the height is asked for the
        // final width of 640 and not taken from the general size hint.
        const int altura = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(640)
                                                         : layout()->sizeHint().height();
        // Drops the minimum left by the larger layout, which would stop the window from shrinking.
        // The height then has a floor of 200: a computed 150 becomes 200, and 430 stays 430.
        setMinimumSize(0, 0);
        resize(640, qMax(200, altura));
    });
}

// Makes the visible row for one stored version. Nothing is read back from this text; the
// identifiers travel separately as item data.
QString BackupNuvemDialog::textoDaVersao(const QJsonObject& versao)
{
    const QDateTime criado = momento(versao.value(QStringLiteral("criado_em")).toString());
    // JSON numbers arrive as doubles, which hold whole byte counts exactly up to 2^53.
    const qint64 bytes = qint64(versao.value(QStringLiteral("tamanho")).toDouble());
    // Integer division rounds down and small sizes show as 1 KB, so no row says 0: 500 and 2047
    // bytes give 1, 2048 gives 2 and 3000 gives 2.
    const qint64 kb = bytes < 2048 ? 1 : bytes / 1024;
    // Two known codes get readable Portuguese; other values are shown as received, so a new kind
    // still appears in the list.
    QString mantida = versao.value(QStringLiteral("mantida_como")).toString();
    if (mantida == QLatin1String("diaria"))
        mantida = QStringLiteral("diária");
    else if (mantida == QLatin1String("mais_recente"))
        mantida = QStringLiteral("a mais recente");
    return QStringLiteral("%1 às %2  ·  %3 KB  ·  %4")
        .arg(criado.toString(QStringLiteral("dd/MM/yyyy")),
            criado.toString(QStringLiteral("HH'h'mm")), QString::number(kb), mantida);
}

// Fetches the current plan and the options, and rebuilds the combo box from the answer. It also
// serves to reset the selection after a plan change was refused or failed.
void BackupNuvemDialog::carregarPlano()
{
    botaoTrocar->setEnabled(false);
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::obterPlano(rede, [eu](const QJsonObject& resposta, const QString& erro) {
        if (!eu)
            return;
        // The combo box keeps its earlier contents on error, and the button remains disabled until
        // the selection changes.
        if (!erro.isEmpty()) {
            eu->rotuloPlano->setText(
                QStringLiteral("Não foi possível carregar o plano: ") + erro.toHtmlEscaped());
            return;
        }
        const QJsonObject atual = resposta.value(QStringLiteral("plano_atual")).toObject();
        const bool isento = resposta.value(QStringLiteral("isento")).toBool(false);
        // Must be set before the loop below, which compares each option with it to mark the
        // current one.
        eu->planoAtual = atual.value(QStringLiteral("codigo")).toString();
        QString texto
            = QStringLiteral("Plano atual: <b>%1</b> — dá para voltar até <b>%2 dias</b>.")
                  .arg(atual.value(QStringLiteral("nome")).toString().toHtmlEscaped())
                  .arg(atual.value(QStringLiteral("dias_retencao")).toInt());
        // An exempt account pays nothing, so the announcement of a future price is left out here
        // and in the options.
        if (isento)
            texto += QStringLiteral("<br>Cadastro isento: qualquer plano <b>sem cobrança</b>.");
        else if (const QString proximo = textoProximoPreco(atual); !proximo.isEmpty())
            texto += QStringLiteral("<br>Preço do seu plano %1.").arg(proximo.toHtmlEscaped());
        eu->rotuloPlano->setText(texto);

        // Clearing and filling the combo box would fire currentIndexChanged for intermediate
        // selections. The blocker lasts until the callback ends, which is why the button is set by
        // hand on the last line.
        const QSignalBlocker bloqueio(eu->caixaPlanos);
        eu->caixaPlanos->clear();
        for (const QJsonValue& v : resposta.value(QStringLiteral("opcoes")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString codigo = o.value(QStringLiteral("codigo")).toString();
            const QString preco = o.value(QStringLiteral("preco")).toString();
            // The price text is chosen in order: a plan at "0.00" is free for everyone, an exempt
            // account sees "sem cobrança" for the others, and only then is an amount shown.
            QString linha = QStringLiteral("%1 — volta até %2 dias — %3")
                                .arg(o.value(QStringLiteral("nome")).toString())
                                .arg(o.value(QStringLiteral("dias_retencao")).toInt())
                                .arg(preco == QLatin1String("0.00") ? QStringLiteral("grátis")
                                        : isento ? QStringLiteral("sem cobrança")
                                                 : textoPreco(preco) + QStringLiteral(" por mês"));
            if (const QString proximo = textoProximoPreco(o); !isento && !proximo.isEmpty())
                linha += QStringLiteral(" (") + proximo + QLatin1Char(')');
            if (codigo == eu->planoAtual)
                linha += QStringLiteral("  (atual)");
            // The code is stored as item data; the text is for display and for recovering the plan
            // name.
            eu->caixaPlanos->addItem(linha, codigo);
        }
        // findData gives -1 when the current plan is not among the options; the first row is then
        // selected instead of leaving the box blank.
        const int i = eu->caixaPlanos->findData(eu->planoAtual);
        eu->caixaPlanos->setCurrentIndex(i >= 0 ? i : 0);
        eu->botaoTrocar->setEnabled(false);
    });
}

// Checks the selection again even though the button is normally disabled for the current plan. An
// empty code means the options have not been loaded.
void BackupNuvemDialog::trocarPlanoSelecionado()
{
    const QString codigo = caixaPlanos->currentData().toString();
    if (codigo.isEmpty() || codigo == planoAtual)
        return;
    const QString texto = caixaPlanos->currentText();
    // Takes the name back from the row: "Plano X — volta até 30 dias — grátis" becomes "Plano X".
    // The separator must stay the same as in carregarPlano.
    const qsizetype fim = texto.indexOf(QStringLiteral(" — "));
    // The -1 says that no deletion has been confirmed yet.
    executarTroca(codigo, fim >= 0 ? texto.left(fim) : texto, -1);
}

// Requests the change and, if it would delete versions, asks the user and calls itself with the
// number that was accepted. If the next answer asks for confirmation again, the question is
// repeated with its new number.
void BackupNuvemDialog::executarTroca(
    const QString& codigo, const QString& nome, int confirmarApagar)
{
    botaoTrocar->setEnabled(false);
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::trocarPlano(
        rede, codigo, confirmarApagar, [eu, codigo, nome](const BackupNuvem::ResultadoTroca& r) {
            if (!eu)
                return;
            if (r.precisaConfirmar) {
                const int n = r.versoesAApagar;
                // The count shown is exactly the one sent back as confirmarApagar, so the consent
                // covers that number and not a general permission to delete.
                if (Caixas::confirmar(eu, kTrocar,
                        QStringLiteral("Isto vai apagar %1 %2 de backup. Continuar?")
                            .arg(n)
                            .arg(n == 1 ? QStringLiteral("versão") : QStringLiteral("versões")),
                        false, Caixas::Formato::Simples)) {
                    if (eu)
                        eu->executarTroca(codigo, nome, n);
                } else if (eu) {
                    // Refusing reloads the plan, which puts the combo box back on the current one
                    // and shows that nothing changed.
                    eu->carregarPlano();
                }
                return;
            }
            if (r.ok) {
                QString texto = QStringLiteral("Plano trocado para %1.").arg(nome);
                // With zero deleted versions no line is added; one and several need different
                // wording in Portuguese.
                if (r.versoesApagadas == 1)
                    texto += QStringLiteral("\n1 versão antiga foi apagada.");
                else if (r.versoesApagadas > 1)
                    texto += QStringLiteral("\n%1 versões antigas foram apagadas.")
                                 .arg(r.versoesApagadas);
                Caixas::informar(eu, kTrocar, texto, Caixas::Formato::Simples);
                if (eu) {
                    // Both parts are reloaded, because a shorter retention may have removed rows
                    // that the list still shows.
                    eu->carregarPlano();
                    eu->carregarVersoes();
                }
                return;
            }
            Caixas::alertar(eu, kTrocar, r.erro, Caixas::Formato::Simples);
            if (eu)
                eu->carregarPlano();
        });
}

// Refills the list from the server. The loading, error and empty messages are ordinary rows
// without an ID, which is how restaurarSelecionada knows to ignore them.
void BackupNuvemDialog::carregarVersoes()
{
    listaVersoes->clear();
    listaVersoes->addItem(QStringLiteral("Carregando..."));
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::listarVersoes(
        rede, QString(), [eu](const QJsonArray& versoes, const QString& erro) {
            if (!eu)
                return;
            eu->listaVersoes->clear();
            if (!erro.isEmpty()) {
                eu->listaVersoes->addItem(
                    QStringLiteral("Não foi possível carregar as versões: ") + erro);
                return;
            }
            if (versoes.isEmpty()) {
                eu->listaVersoes->addItem(QStringLiteral("Nenhuma versão guardada ainda."));
                return;
            }
            for (const QJsonValue& v : versoes) {
                const QJsonObject o = v.toObject();
                // Passing the list to the constructor appends the item and gives the list
                // ownership, so clear deletes it later.
                auto* item = new QListWidgetItem(textoDaVersao(o), eu->listaVersoes);
                // These two roles are what a restore needs: the version's ID and the number used
                // to obtain its key.
                item->setData(Qt::UserRole, o.value(QStringLiteral("id")).toString());
                item->setData(Qt::UserRole + 1, o.value(QStringLiteral("chaveiro_versao")).toInt());
            }
            // With the first row selected, the restore button works without a click on the list.
            eu->listaVersoes->setCurrentRow(0);
        });
}

// Starts an upload from the button or right after activation. The disabled button blocks a second
// click and also marks the upload as running for the progress callback.
void BackupNuvemDialog::fazerBackupAgora()
{
    botaoAgora->setEnabled(false);
    botaoAgora->setText(QStringLiteral("Enviando..."));
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::enviar(
        rede, true,
        [eu](BackupNuvem::ResultadoEnvio resultado, const QString& texto) {
            if (!eu)
                return;
            // The button is restored before the message appears, so it does not remain at a
            // percentage while the box is open.
            eu->botaoAgora->setEnabled(true);
            eu->botaoAgora->setText(QStringLiteral("Fazer backup agora"));
            // Only a failure is shown as an alert. Any other result is presented with the text
            // that came along with it.
            if (resultado == BackupNuvem::ResultadoEnvio::Falhou)
                Caixas::alertar(eu, kTitulo, QStringLiteral("O backup não foi enviado:\n") + texto,
                    Caixas::Formato::Simples);
            else
                Caixas::informar(eu, kTitulo, texto, Caixas::Formato::Simples);
            if (eu)
                eu->atualizarSituacao();
        },
        [eu](int porcento) {
            // A progress report arriving after the end finds the button enabled and is ignored;
            // otherwise it would put "Enviando..." back over the normal caption.
            if (eu && !eu->botaoAgora->isEnabled())
                eu->botaoAgora->setText(QStringLiteral("Enviando... %1%").arg(porcento));
        });
}

// Undoes the three changes made when a restore begins. Qt stacks override cursors, so this must
// run exactly once for each setOverrideCursor call.
void BackupNuvemDialog::voltarBotaoRestaurar()
{
    QApplication::restoreOverrideCursor();
    botaoRestaurar->setEnabled(true);
    botaoRestaurar->setText(QStringLiteral("Restaurar a versão selecionada"));
}

// Leads a restore through confirmation, password, key, download and restart. Each stage starts in
// the callback of the one before it, so a failure at any point simply ends the chain.
void BackupNuvemDialog::restaurarSelecionada()
{
    const QListWidgetItem* item = listaVersoes->currentItem();
    // Covers both an empty selection and the message rows.
    if (!item || item->data(Qt::UserRole).toString().isEmpty())
        return;
    // Os dados da linha antes das perguntas: a lista pode ser refeita enquanto elas estão abertas.
    const QString id = item->data(Qt::UserRole).toString();
    const int versao = item->data(Qt::UserRole + 1).toInt();
    const QString texto = item->text();
    if (!Caixas::confirmar(this, kRestaurar,
            QStringLiteral("Restaurar esta versão?\n\n") + texto
                + QStringLiteral(
                    "\n\nTudo o que foi feito depois dela será substituído por ela. O banco "
                    "atual fica guardado na pasta db-backup, e o sistema será reiniciado."),
            false, Caixas::Formato::Simples))
        return;
    bool ok = false;
    const QString senha = QInputDialog::getText(
        this, kRestaurar, QStringLiteral("Senha de backup:"), QLineEdit::Password, QString(), &ok);
    // An empty password is treated like a cancel, without an error box.
    if (!ok || senha.isEmpty())
        return;

    // The waiting state begins after the questions, so the earlier returns have nothing to undo.
    // From here on each way out must restore the cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    botaoRestaurar->setEnabled(false);
    botaoRestaurar->setText(QStringLiteral("Restaurando..."));
    QPointer<BackupNuvemDialog> eu(this);
    BackupNuvem::chaveDaVersao(
        rede, QString(), QString(), versao, true, senha,
        [eu, id, versao](const QByteArray& chave, const QString& erro) {
            // With the dialog gone there is no button to reset, but the cursor is application-wide
            // and still has to be put back.
            if (!eu) {
                QApplication::restoreOverrideCursor();
                return;
            }
            // An empty key stops the restore before any download. A message is shown only if there
            // is one; an empty erro ends it silently.
            if (chave.isEmpty()) {
                eu->voltarBotaoRestaurar();
                if (!erro.isEmpty())
                    Caixas::alertar(eu, kRestaurar, erro, Caixas::Formato::Simples);
                return;
            }
            BackupNuvem::restaurarVersao(
                eu->rede, QString(), id, chave, versao,
                [eu](qint64 recebidos, qint64 total) {
                    // A total that is unknown or zero would cause a division by zero, so the
                    // caption then stays as it is. With 512 of 2048 bytes received it shows 25%.
                    if (eu && total > 0)
                        eu->botaoRestaurar->setText(
                            QStringLiteral("Restaurando... %1%").arg(int(recebidos * 100 / total)));
                },
                [eu](bool pronto, const QString& erroRestauracao) {
                    if (!eu) {
                        QApplication::restoreOverrideCursor();
                        return;
                    }
                    // The cursor and button return to normal before any of the boxes below, so the
                    // user does not answer them under a wait cursor.
                    eu->voltarBotaoRestaurar();
                    if (!pronto) {
                        if (!erroRestauracao.isEmpty())
                            Caixas::alertar(
                                eu, kRestaurar, erroRestauracao, Caixas::Formato::Simples);
                        return;
                    }
                    // This question is asked once the copy is ready and before the restart. The
                    // confirmation box opens only if the restore would take the computer off the
                    // network.
                    if (BackupNuvem::restauracaoTiraDaRede()
                        && !Caixas::confirmar(eu, kRestaurar,
                            DbLocal::textoAntesDaRede()
                                + QStringLiteral("\n\nRestaurar esta cópia mesmo assim?"),
                            false, Caixas::Formato::Simples)) {
                        // A refusal has to discard the prepared restore as well; returning alone
                        // would leave it pending.
                        BackupNuvem::descartarRestauracao();
                        return;
                    }
                    Caixas::informar(eu, kRestaurar,
                        QStringLiteral(
                            "Backup pronto para restaurar. O sistema vai reiniciar agora."),
                        Caixas::Formato::Simples);
                    // Restarts only after the notice is closed. The dialog is not used past this
                    // point, so eu needs no further test.
                    BackupNuvem::reiniciar();
                },
                [eu] {
                    // Replaces the percentage while the downloaded copy is being checked, so that
                    // the button does not seem stuck at the last figure.
                    if (eu)
                        eu->botaoRestaurar->setText(kConferindo);
                });
        },
        true);
}
