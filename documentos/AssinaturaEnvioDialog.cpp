/*
 * Lets the user review who signs a document, sees to the invitation details and sends it,
 * returning whether it was sent. enviarDialogo first makes sure there is a key and that the
 * document and its signers can be read, then opens the dialog. Inside, m_lista holds the signers
 * and the table is the editable view of it: preencher writes the list to the table and lerTabela
 * reads it back, which has to happen before the list is used. While a sending is pending, the
 * dialog refuses to close.
 */
#include "AssinaturaEnvioDialog.h"

#include "Assinatura.h"
#include "AssinaturaConfigDialog.h"

#include "Caixas.h"
#include "Colunas.h"
#include "DocumentosEmissao.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// O diálogo "Enviar para assinar": quem assina e por onde recebe o convite, o
// custo, a mensagem e o envio.
namespace Assinatura {

namespace {

const QString tituloEnvio = QStringLiteral("Enviar para assinar");

// O custo por assinatura tem três casas ("0,073"), sempre em português.
QString custoTexto(double custo)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(custo, 'f', 3);
}

// Do "Sim" até a resposta ser anotada, o diálogo não fecha: um documento
// aceito pelo serviço sempre ganha a sua linha (ou o aviso de que não deu).
class DialogoEnvio : public QDialog
{
public:
    // Builds the widgets first and fills them last, because preencher uses both the table and the
    // cost label.
    DialogoEnvio(
        QWidget* pai, qint64 idDocumento, const QString& nomeArquivo, QList<Signatario> signatarios)
        : QDialog(pai)
        , m_idDocumento(idDocumento)
        , m_nomeArquivo(nomeArquivo)
        , m_lista(std::move(signatarios))
    {
        setObjectName(QStringLiteral("enviarParaAssinar"));
        setWindowTitle(tituloEnvio);
        resize(860, 520);
        auto* raiz = new QVBoxLayout(this);
        auto* explicacao = new QLabel(QStringLiteral("<b>") + nomeArquivo.toHtmlEscaped()
                + QStringLiteral(
                    "</b><br>Quem assina e por onde recebe o convite (com o link para assinar). "
                    "Desmarque quem não assina; inclua outras pessoas (uma testemunha, por "
                    "exemplo). Com a assinatura eletrônica, a lei dispensa as testemunhas no "
                    "contrato (CPC, art. 784, § 4º)."),
            this);
        explicacao->setTextFormat(Qt::RichText);
        explicacao->setWordWrap(true);
        raiz->addWidget(explicacao);

        m_tabela = new QTableWidget(0, 6, this);
        m_tabela->setObjectName(QStringLiteral("signatarios"));
        m_tabela->setHorizontalHeaderLabels({QStringLiteral("Assina"), QStringLiteral("Como"),
            QStringLiteral("Nome"), QStringLiteral("E-mail"), QStringLiteral("Celular"),
            QStringLiteral("Convite por")});
        m_tabela->verticalHeader()->hide();
        raiz->addWidget(m_tabela, 1);

        m_custo = new QLabel(this);
        m_custo->setObjectName(QStringLiteral("custo"));
        m_custo->setTextFormat(Qt::RichText);
        raiz->addWidget(m_custo);

        m_mensagem = new QPlainTextEdit(this);
        m_mensagem->setObjectName(QStringLiteral("mensagem"));
        m_mensagem->setMaximumHeight(60);
        m_mensagem->setPlaceholderText(QStringLiteral("Mensagem no convite (opcional)"));
        raiz->addWidget(m_mensagem);

        auto* botoes = new QHBoxLayout;
        auto* pessoa = new QPushButton(QStringLiteral("Incluir pessoa..."), this);
        pessoa->setToolTip(QStringLiteral("Mais alguém que assina (do cadastro de Pessoas)"));
        auto* testemunha = new QPushButton(QStringLiteral("Incluir testemunha..."), this);
        m_enviar = new QPushButton(tituloEnvio, this);
        auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
        // In a QDialog, push buttons are auto-default and Enter can press one of them; turning
        // this off keeps Enter while editing from opening the people list or starting the sending.
        for (QPushButton* b : {pessoa, testemunha, m_enviar, cancelar})
            b->setAutoDefault(false);
        botoes->addWidget(pessoa);
        botoes->addWidget(testemunha);
        botoes->addStretch();
        botoes->addWidget(m_enviar);
        botoes->addWidget(cancelar);
        raiz->addLayout(botoes);

        m_cliente = new Cliente(this);
        connect(pessoa, &QPushButton::clicked, this,
            [this] { incluirPessoa(QStringLiteral("Parte")); });
        connect(testemunha, &QPushButton::clicked, this,
            [this] { incluirPessoa(QStringLiteral("Testemunha")); });
        connect(m_enviar, &QPushButton::clicked, this, [this] { enviar(); });
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        // Covers ticks and edited text; the channel combos are cell widgets, not items, so
        // preencher connects each one separately.
        connect(m_tabela, &QTableWidget::itemChanged, this, [this] { atualizarCusto(); });
        preencher();
    }

    bool enviado() const { return m_enviado; }

    // Cancel and Esc both come through here, so both are ignored while a sending is pending.
    void reject() override
    {
        if (!m_enviando)
            QDialog::reject();
    }

protected:
    // Ignoring the event keeps the window open when its close button is used during a sending.
    void closeEvent(QCloseEvent* e) override
    {
        if (m_enviando)
            e->ignore();
        else
            QDialog::closeEvent(e);
    }

private:
    void preencher()
    {
        // Without the block, the first setItem would raise itemChanged and lerTabela would read
        // cells of the row that do not exist yet.
        const QSignalBlocker bloqueio(m_tabela);
        // Passing through zero rows drops the items and combos of the previous fill before the new
        // ones are created.
        m_tabela->setRowCount(0);
        m_tabela->setRowCount(int(m_lista.size()));
        for (int i = 0; i < m_lista.size(); ++i) {
            const Signatario& s = m_lista.at(i);
            auto* assina = new QTableWidgetItem;
            assina->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            assina->setCheckState(s.marcado ? Qt::Checked : Qt::Unchecked);
            m_tabela->setItem(i, 0, assina);
            auto* como = new QTableWidgetItem(s.papel);
            // The role is read-only, and lerTabela does not read it back; it stays as it is in
            // m_lista.
            como->setFlags(como->flags() & ~Qt::ItemIsEditable);
            m_tabela->setItem(i, 1, como);
            m_tabela->setItem(i, 2, new QTableWidgetItem(s.nome));
            m_tabela->setItem(i, 3, new QTableWidgetItem(s.email));
            m_tabela->setItem(i, 4, new QTableWidgetItem(s.celular));
            auto* por = new QComboBox(m_tabela);
            por->addItems({QStringLiteral("E-mail"), QStringLiteral("WhatsApp")});
            por->setCurrentIndex(s.whatsapp ? 1 : 0);
            // Connected after the initial index is set, since that change would call lerTabela
            // before this combo is in its cell.
            connect(por, &QComboBox::currentIndexChanged, this, [this] { atualizarCusto(); });
            m_tabela->setCellWidget(i, 5, por);
        }
        Colunas::restaurar(m_tabela);
        m_tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        atualizarCusto();
    }

    void lerTabela()
    {
        // The smaller of the two sizes keeps the loop inside both the table and the list.
        const int n = int(qMin<qsizetype>(m_tabela->rowCount(), m_lista.size()));
        for (int i = 0; i < n; ++i) {
            // A reference, so the edits land in m_lista; the person's id and the role are left
            // untouched. The edited contacts serve this sending and are not written to the
            // person's record here.
            Signatario& s = m_lista[i];
            s.marcado = m_tabela->item(i, 0)->checkState() == Qt::Checked;
            s.nome = m_tabela->item(i, 2)->text().trimmed();
            s.email = m_tabela->item(i, 3)->text().trimmed();
            s.celular = m_tabela->item(i, 4)->text().trimmed();
            s.whatsapp = static_cast<QComboBox*>(m_tabela->cellWidget(i, 5))->currentIndex() == 1;
        }
    }

    int marcados() const
    {
        int n = 0;
        for (const Signatario& s : m_lista)
            n += s.marcado ? 1 : 0;
        return n;
    }

    void atualizarCusto()
    {
        // The table is read first, so the count and the cost reflect the edit that triggered the
        // update.
        lerTabela();
        const int n = marcados();
        const QString palavra = n == 1 ? QStringLiteral("pessoa") : QStringLiteral("pessoas");
        // With two people marked, both by e-mail, the label shows "2 pessoas" and R$ 0,086 (0.06 +
        // 2 × 0.013). In test mode the estimate is left out.
        m_custo->setText(modoTeste()
                ? QStringLiteral("%1 %2 · <b>modo de teste: sem custo</b> (o documento não vale)")
                      .arg(n)
                      .arg(palavra)
                : QStringLiteral("%1 %2 · custo estimado na Autentique: <b>R$ %3</b>")
                      .arg(n)
                      .arg(palavra, custoTexto(custoEstimado(m_lista))));
    }

    void incluirPessoa(const QString& papel)
    {
        // preencher rebuilds the table from m_lista, so edits not read back now would be lost when
        // the new person is added.
        lerTabela();
        const qint64 id = Pessoas::escolher(this,
            papel == QLatin1String("Testemunha") ? QStringLiteral("Escolher a testemunha")
                                                 : QStringLiteral("Quem mais assina"),
            0, QString());
        // Nobody was chosen; the list stays as it was.
        if (id <= 0)
            return;
        bool leu = false;
        const Signatario s = signatarioDaPessoa(id, papel, &leu);
        // A failed read must not add a signer with blank data, so the list is left alone.
        if (!leu) {
            Caixas::alertar(this, tituloEnvio,
                QStringLiteral("Não foi possível ler o cadastro da pessoa. Tente de novo."));
            return;
        }
        m_lista.append(s);
        preencher();
    }

    // Collects all the problems before showing them, so the user can correct them in one go. Only
    // a list without problems reaches the confirmation, and only a confirmed one is sent.
    void enviar()
    {
        lerTabela();
        QStringList problemas, linhas;
        for (const Signatario& s : std::as_const(m_lista)) {
            if (!s.marcado)
                continue;
            if (s.whatsapp) {
                // The number is measured after formatting: 11 characters or fewer are refused, 12
                // pass.
                if (telefoneWhatsApp(s.celular).size() <= 11)
                    problemas << s.nome + QStringLiteral(": falta o celular (para o WhatsApp).");
                // The name is required only on this channel, because paraOServico sends it only
                // with the WhatsApp invitation.
                if (s.nome.trimmed().isEmpty())
                    problemas << QStringLiteral("Falta o nome de quem recebe pelo WhatsApp.");
                linhas << QStringLiteral("%1 (%2) — WhatsApp %3").arg(s.nome, s.papel, s.celular);
            } else {
                // Only the presence of "@" is tested; an empty address fails here too.
                if (!s.email.contains(QLatin1Char('@')))
                    problemas << s.nome
                            + QStringLiteral(": falta o e-mail (ou mande pelo WhatsApp).");
                linhas << QStringLiteral("%1 (%2) — %3").arg(s.nome, s.papel, s.email);
            }
        }
        // Each marked person adds a line even when something is missing, so no lines means that
        // nobody is marked.
        if (linhas.isEmpty())
            problemas << QStringLiteral("Marque pelo menos uma pessoa.");
        if (!problemas.isEmpty()) {
            Caixas::informar(
                this, tituloEnvio, problemas.join(QLatin1Char('\n')), Caixas::Formato::Simples);
            return;
        }
        const QString custo = modoTeste()
            ? QStringLiteral("MODO DE TESTE: sem custo, o documento não vale.")
            : QStringLiteral("Custo estimado: R$ ") + custoTexto(custoEstimado(m_lista));
        // The three values are replaced in a single arg call, so a "%2" inside a file name stays
        // as text instead of being taken for a placeholder.
        if (!Caixas::confirmar(this, QStringLiteral("Conferir antes de enviar"),
                QStringLiteral("Enviar \"%1\" para assinar?\n\n%2\n\n%3")
                    .arg(m_nomeArquivo, linhas.join(QLatin1Char('\n')), custo),
                false, Caixas::Formato::Simples))
            return;
        // Must come before enviarDocumento: without the PDF the callback runs at once and clears
        // the flag, and setting it afterwards would leave the dialog locked.
        m_enviando = true;
        m_enviar->setEnabled(false);
        m_enviar->setText(QStringLiteral("Enviando..."));
        // The reply can arrive after the dialog is gone; the guarded pointer lets the callback
        // notice and stop.
        QPointer<DialogoEnvio> eu(this);
        enviarDocumento(m_cliente, m_idDocumento, m_lista, m_mensagem->toPlainText(),
            [eu](bool ok, const QString& mensagem) {
                if (!eu)
                    return;
                // The answer is in, so the dialog may close again whatever the result was.
                eu->m_enviando = false;
                if (ok) {
                    // Recorded before the message and accept(), because enviarDialogo reads it
                    // once exec() returns.
                    eu->m_enviado = true;
                    Caixas::informar(eu, tituloEnvio, mensagem, Caixas::Formato::Simples);
                    eu->accept();
                    return;
                }
                // After a failure the dialog stays open with the signers and the message as they
                // were, and the button is ready for another attempt.
                eu->m_enviar->setEnabled(true);
                eu->m_enviar->setText(tituloEnvio);
                Caixas::avisar(
                    eu, QMessageBox::Warning, tituloEnvio, mensagem, Caixas::Formato::Simples);
            });
    }

    qint64 m_idDocumento = 0;
    QString m_nomeArquivo;
    // The order matches the table rows: row i shows and edits element i.
    QList<Signatario> m_lista;
    // True from the confirmation until the answer; reject and closeEvent test it.
    bool m_enviando = false;
    bool m_enviado = false;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_custo = nullptr;
    QPlainTextEdit* m_mensagem = nullptr;
    QPushButton* m_enviar = nullptr;
    Cliente* m_cliente = nullptr;
};

} // namespace

// Returns true only when enviarDocumento reported success; cancelling, a missing key and a failed
// read all return false.
bool enviarDialogo(QWidget* parent, qint64 idDocumento)
{
    if (!configurado()) {
        Caixas::informar(parent, QStringLiteral("Assinatura digital"),
            QStringLiteral("Configure antes a chave da Autentique (botão \"Assinatura "
                           "digital...\")."),
            Caixas::Formato::Simples);
        configurar(parent);
        // Tested again because the user may have cancelled the configuration or saved an empty
        // key.
        if (!configurado())
            return false;
    }
    QString erro;
    // Used here for the file name and the record behind the document; enviarDocumento loads it
    // again and checks there that the PDF is present.
    const DocumentosVindara::DocumentoEmitido doc = DocumentosVindara::carregar(idDocumento, &erro);
    if (doc.id <= 0) {
        // An empty erro means the read worked but found no document, so the two cases get
        // different messages.
        Caixas::alertar(parent, tituloEnvio,
            erro.isEmpty() ? QStringLiteral("O documento não está mais guardado aqui.")
                           : QStringLiteral("Não foi possível ler o documento: ") + erro);
        return false;
    }
    // Sem saber quem assina, nada vai: uma lista curta deixaria uma parte de fora.
    bool lidos = false;
    const QList<Signatario> sugeridos = signatariosSugeridos(doc.contexto, doc.idRegistro, &lidos);
    if (!lidos) {
        Caixas::alertar(parent, tituloEnvio,
            QStringLiteral("Não foi possível ler quem assina este documento. Nada foi enviado."));
        return false;
    }
    DialogoEnvio dialogo(parent, idDocumento, doc.nomeArquivo, sugeridos);
    dialogo.exec();
    return dialogo.enviado();
}

} // namespace Assinatura
