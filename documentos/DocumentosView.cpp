/*
 * Builds the documents screen and carries out its actions. The constructor sets up the emission
 * menu, the context filter, the table and the buttons, connects them and ends with carregar(),
 * which reloads the model for the chosen context and then refreshes the buttons. Actions on a
 * document start from the id of the current row, and those that change the list call carregar()
 * again. Checking signatures is the asynchronous path: conferir() blocks its own button, and the
 * callback restores it and reloads, provided the screen still exists.
 */
#include "DocumentosView.h"
#include "AbrirArquivo.h"
#include "TeclaEnter.h"
#include "TelaBase.h"

#include "DocumentosListaModelo.h"

#include "Assinatura.h"
#include "AssinaturaConfigDialog.h"
#include "AssinaturaEnvioDialog.h"
#include "Caixas.h"
#include "Colunas.h"
#include "ModelosDocumento.h"
#include "ModelosDocumentoDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// More than a label: atualizarBotoes() compares the button's text with this constant to know
// whether a check is running, so the idle button must carry exactly this text.
const QString textoConferir = QStringLiteral("Conferir assinaturas");
const QString tituloTela = QStringLiteral("Documentos");

} // namespace

DocumentosView::DocumentosView(QWidget* parent)
    : TelaBase(parent)
{
    ModelosDocumento::garantirTabela();

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(18, 14, 18, 14);

    auto* titulo = TelaBase::rotuloTitulo(tituloTela, this);
    raiz->addWidget(titulo);

    auto* explicacao = new QLabel(
        QStringLiteral("Contratos de locação, recibos e declarações a partir de <b>modelos</b>: "
                       "os dados (partes, imóvel, valores) entram sozinhos, e o resultado vira "
                       "PDF. Os documentos emitidos ficam guardados aqui. Os contratos que vêm "
                       "prontos são <b>modelos de referência</b>: confira com o seu advogado "
                       "antes de usar."),
        this);
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    raiz->addWidget(explicacao);

    auto* topo = new QHBoxLayout;
    auto* emitir = new QPushButton(QStringLiteral("Emitir um documento"), this);
    auto* menu = new QMenu(emitir);
    // Pairs a menu text with the chooser it starts. A plain function pointer is enough because the
    // choosers are static and share one signature.
    struct Entrada
    {
        QString texto;
        qint64 (*escolher)(QWidget*);
    };
    const QList<Entrada> entradas = {
        {QStringLiteral("De um contrato (contrato de locação...)"), &escolherContrato},
        {QStringLiteral("De um lançamento pago (recibo...)"), &escolherLancamentoPago},
        {QStringLiteral("Para uma pessoa (declaração, notificação...)"), &escolherPessoa},
        {QStringLiteral("Para um condomínio (convocação de assembleia, comunicado...)"),
            &escolherCondominio},
    };
    for (const Entrada& e : entradas) {
        // Copied out because `e` refers to an element of a local list that is gone when the action
        // is triggered.
        const auto escolher = e.escolher;
        connect(menu->addAction(e.texto), &QAction::triggered, this, [this, escolher] {
            // 0 means nothing was chosen, so the list stays as it is. A positive id says that a
            // record was chosen, not that a document was emitted; the reload shows whatever is
            // stored.
            if (escolher(this) > 0)
                carregar();
        });
    }
    // The menu takes the contexts registered when the screen is built; one registered afterwards
    // doesn't appear in this instance. An empty `entrada` keeps a context out of the menu.
    for (const DocumentosVindara::Contexto& c : DocumentosVindara::contextosRegistrados()) {
        if (c.entrada.isEmpty())
            continue;
        // Only the key is captured, by value; escolherRegistrado() looks the context up again on
        // each click.
        const QString chave = c.chave;
        connect(menu->addAction(c.entrada), &QAction::triggered, this, [this, chave] {
            if (escolherRegistrado(this, chave) > 0)
                carregar();
        });
    }
    emitir->setMenu(menu);
    auto* modelos = new QPushButton(QStringLiteral("Modelos de documentos..."), this);
    modelos->setToolTip(
        QStringLiteral("Criar e alterar os modelos (o texto, os campos, a logomarca)"));
    auto* assinatura = new QPushButton(QStringLiteral("Assinatura digital..."), this);
    assinatura->setToolTip(QStringLiteral("A conta da Autentique (a chave) e o modo de teste"));
    filtro = new QComboBox(this);
    filtro->setObjectName(QStringLiteral("filtro"));
    filtro->addItem(QStringLiteral("Todos"), QString());
    // The item's data holds the context key and its text only the label. carregar() filters by the
    // data, so a label can be reworded without touching the filter.
    for (const QString& contexto : ModelosDocumento::config().contextos)
        filtro->addItem(ModelosDocumento::rotuloContexto(contexto), contexto);
    topo->addWidget(emitir);
    topo->addWidget(modelos);
    topo->addWidget(assinatura);
    topo->addStretch();
    topo->addWidget(new QLabel(QStringLiteral("Mostrar:"), this));
    topo->addWidget(filtro);
    raiz->addLayout(topo);

    // Milhares de documentos: um modelo próprio, lido de uma vez.
    modelo = new DocumentosListaModelo(this);
    tabela = new QTableView(this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setModel(modelo);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    // Column 1 takes the width left over; carregar() fits columns 0, 2 and 3 to their contents.
    tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    raiz->addWidget(tabela, 1);
    naoLido = new QLabel(this);
    naoLido->setObjectName(QStringLiteral("naoLido"));
    naoLido->setWordWrap(true);
    // Stays hidden until carregar() has a failure text to show.
    naoLido->hide();
    raiz->addWidget(naoLido);

    auto* baixo = new QHBoxLayout;
    botaoAbrir = new QPushButton(QStringLiteral("Abrir / imprimir"), this);
    botaoSalvarCopia = new QPushButton(QStringLiteral("Salvar cópia..."), this);
    botaoSalvarCopia->setToolTip(
        QStringLiteral("Salva o PDF numa pasta, por exemplo para assinar no gov.br ou mandar "
                       "por e-mail"));
    botaoExcluir = new QPushButton(QStringLiteral("Excluir"), this);
    botaoEnviar = new QPushButton(QStringLiteral("Enviar para assinar..."), this);
    botaoEnviar->setToolTip(QStringLiteral(
        "Manda o PDF para as partes assinarem pela Autentique (e-mail ou WhatsApp)"));
    botaoConferir = new QPushButton(textoConferir, this);
    botaoConferir->setToolTip(
        QStringLiteral("Pergunta agora à Autentique quem já assinou (o sistema também confere "
                       "sozinho a cada 30 minutos); com todos assinados, o PDF assinado vem para "
                       "cá"));
    baixo->addWidget(botaoAbrir);
    baixo->addWidget(botaoSalvarCopia);
    baixo->addWidget(botaoEnviar);
    baixo->addWidget(botaoConferir);
    baixo->addStretch();
    baixo->addWidget(botaoExcluir);
    raiz->addLayout(baixo);

    // Connected only after the items were added: adding the first one changes the current index,
    // and with an earlier connection carregar() would run while the model and the table were still
    // null.
    connect(filtro, &QComboBox::currentIndexChanged, this, &DocumentosView::carregar);
    // The selection model exists only once setModel() has run, and another setModel() would
    // replace it and lose these two connections. Both signals are needed because the current
    // index, which idSelecionado() uses, and the selection can change separately.
    connect(tabela->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &DocumentosView::atualizarBotoes);
    connect(tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DocumentosView::atualizarBotoes);
    TeclaEnter::abrirComEnter(tabela);
    connect(tabela, &QTableView::doubleClicked, this, &DocumentosView::abrir);
    connect(botaoAbrir, &QPushButton::clicked, this, &DocumentosView::abrir);
    connect(botaoSalvarCopia, &QPushButton::clicked, this, &DocumentosView::salvarCopia);
    connect(botaoExcluir, &QPushButton::clicked, this, &DocumentosView::excluir);
    connect(botaoEnviar, &QPushButton::clicked, this, &DocumentosView::enviar);
    connect(botaoConferir, &QPushButton::clicked, this, &DocumentosView::conferir);
    connect(modelos, &QPushButton::clicked, this, [this] {
        ModelosDocumentoDialog editor(this);
        editor.exec();
    });
    connect(assinatura, &QPushButton::clicked, this, [this] { Assinatura::configurar(this); });

    // Comes last because it uses the filter, the model, the table, the notice and all the lower
    // buttons.
    carregar();
}

void DocumentosView::carregar()
{
    // The text is empty when everything was read, so it also decides whether the notice is
    // visible.
    const QString falha = modelo->carregar(filtro->currentData().toString());
    naoLido->setText(falha);
    naoLido->setVisible(!falha.isEmpty());
    for (int c : {0, 2, 3})
        Colunas::ajustarPelosMaisCompridos(tabela, c);
    // Called directly, not left to the table's signals: a model reset can clear the current index
    // without emitting them, and the number of documents awaiting signature may have changed with
    // no change of row.
    atualizarBotoes();
}

qint64 DocumentosView::idSelecionado() const
{
    const QModelIndex atual = tabela->currentIndex();
    // 0 stands for "no row", which is why callers test for an id above 0.
    return atual.isValid() ? modelo->idDaLinha(atual.row()) : 0;
}

void DocumentosView::atualizarBotoes()
{
    const bool tem = idSelecionado() > 0;
    for (QPushButton* b : {botaoAbrir, botaoSalvarCopia, botaoExcluir, botaoEnviar})
        b->setEnabled(tem);
    // Doesn't depend on the row, since the check covers every pending document. The comparison of
    // the text keeps the button disabled when the user changes rows during a check, which also
    // brings control here.
    botaoConferir->setEnabled(botaoConferir->text() == textoConferir && Assinatura::haAguardando());
}

DocumentosVindara::DocumentoEmitido DocumentosView::documentoSelecionado() const
{
    const qint64 id = idSelecionado();
    // Loaded again at each action and not taken from the list, so a row still on screen whose
    // document is gone is caught by the callers' test of `d.id`.
    return id > 0 ? DocumentosVindara::carregar(id) : DocumentosVindara::DocumentoEmitido{};
}

void DocumentosView::abrir()
{
    const DocumentosVindara::DocumentoEmitido d = documentoSelecionado();
    // Needed even though the button is disabled without a row: a double click gets here without
    // passing through the button.
    if (d.id <= 0)
        return;
    QString erro;
    QString caminho;
    if (!ModelosDocumento::salvarEAbrir(d.nomeArquivo, d.conteudo, &erro, &caminho))
        Caixas::alertarArquivo(
            this, tituloTela, QStringLiteral("Não foi possível abrir o PDF:\n") + erro, caminho);
}

void DocumentosView::salvarCopia()
{
    const DocumentosVindara::DocumentoEmitido d = documentoSelecionado();
    if (d.id <= 0)
        return;
    // Sem os bytes (a rede ainda não trouxe), não há o que salvar: um arquivo
    // vazio com "cópia salva" enganaria.
    if (!d.conteudoPresente()) {
        Caixas::alertar(this, tituloTela,
            QStringLiteral("O PDF deste documento não está guardado aqui (talvez ainda venha pela "
                           "rede)."));
        return;
    }
    const QString inicio
        = AbrirArquivo::propostoEmDocumentos(ModelosDocumento::nomeDeArquivo(d.nomeArquivo));
    const QString caminho = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salvar cópia do PDF"), inicio, QStringLiteral("PDF (*.pdf)"));
    if (caminho.isEmpty())
        return;
    QSaveFile arquivo(caminho);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The tests run
    // in order, so a failed open or a short write never reaches commit() and a file that was
    // already there keeps its old content.
    if (arquivo.open(QIODevice::WriteOnly) && arquivo.write(d.conteudo) == d.conteudo.size()
        && arquivo.commit()) {
        Caixas::informar(this, tituloTela, QStringLiteral("✅ Cópia salva em:\n") + caminho);
        return;
    }
    Caixas::avisar(this, QMessageBox::Critical, tituloTela,
        QStringLiteral("Não foi possível salvar:\n") + arquivo.errorString());
}

void DocumentosView::excluir()
{
    // Taken before the question is asked, so the document deleted is the one named in it, whatever
    // happens to the current row meanwhile.
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    // Column 1 of the current row, whichever cell of that row is the current one.
    const QString nome = tabela->currentIndex().siblingAtColumn(1).data().toString();
    if (!Caixas::confirmar(this, QStringLiteral("Excluir documento"),
            QStringLiteral("Excluir o documento \"") + nome
                + QStringLiteral("\"?\n\nO PDF guardado aqui é apagado (as cópias que você salvou "
                                 "em outras pastas continuam).")))
        return;
    DocumentosVindara::excluir(id);
    carregar();
}

void DocumentosView::enviar()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    bool leu = false;
    const Assinatura::Situacao situacao = Assinatura::situacaoDoDocumento(id, &leu);
    // Sem saber se já foi, não manda de novo (cada envio é um documento pago no serviço).
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Enviar para assinar"),
            QStringLiteral("Não foi possível ler se este documento já foi enviado para assinar. "
                           "Nada foi enviado."));
        return;
    }
    // Only a document still awaiting signature asks for confirmation; in any other situation the
    // sending dialog opens straight away.
    if (situacao.situacao == QLatin1String("aguardando")
        && !Caixas::confirmar(this, QStringLiteral("Enviar para assinar"),
            QStringLiteral("Este documento já foi enviado e ainda aguarda assinatura. Enviar de "
                           "novo (um documento novo na Autentique)?")))
        return;
    // The reload happens only when the dialog reports success; a cancelled sending leaves the list
    // and the current row alone.
    if (Assinatura::enviarDialogo(this, id))
        carregar();
}

void DocumentosView::conferir()
{
    // Disabling alone wouldn't last, because atualizarBotoes() may run during the check; the
    // changed text below is what makes it keep the button disabled.
    botaoConferir->setEnabled(false);
    botaoConferir->setText(QStringLiteral("Conferindo..."));
    // As a child of the screen, the client is destroyed along with it. The two QPointers then turn
    // null, and that is how the callback knows what it may still touch.
    auto* cliente = new Assinatura::Cliente(this);
    QPointer<DocumentosView> tela(this);
    QPointer<Assinatura::Cliente> guardado(cliente);
    Assinatura::conferirPendentes(
        cliente,
        [tela, guardado](int, const QString& mensagens) {
            if (guardado)
                guardado->deleteLater();
            if (!tela)
                return;
            // Must come before carregar(): that ends in atualizarBotoes(), which would leave the
            // button disabled if it still found the "Conferindo..." text.
            tela->botaoConferir->setText(textoConferir);
            tela->carregar();
            Caixas::informar(tela, QStringLiteral("Assinaturas"),
                mensagens.isEmpty()
                    ? QStringLiteral("Ninguém mais assinou desde a última conferência.")
                    : mensagens);
        },
        0);
}
