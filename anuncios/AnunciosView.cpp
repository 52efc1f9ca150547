/*
 * Shows the property ads in a searchable table and runs what the user does with them: open,
 * publish, pause, take down, delete, and check against the site. The rows read from the database
 * stay in linhas; typing in the search refilters them without a new read, and the buttons follow
 * the ad of the selected row, which is loaded again. The property id kept in column 0 links a row
 * to its ad. Requests to the site share one network manager and a counter of pending operations:
 * it goes up before a request, and the reply brings it down and then reloads the list.
 */
#include "AnunciosView.h"

#include "AnuncioFicha.h"
#include "AvisoDeDados.h"
#include "Caixas.h"
#include "Colunas.h"
#include "FichaDialog.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "PermissoesTela.h"
#include "Telas.h"
#include "Temas.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kArea = QStringLiteral("Anúncios");

} // namespace

// montar has to come before the calls below it, since they write to the labels, table and buttons
// it creates. The network manager must exist before conferirNoSite and atualizarModelos, which
// receive it. The opening check runs with false, so it shows no busy cursor and no message.
AnunciosView::AnunciosView(QWidget* parent)
    : TelaBase(parent)
{
    // With this as the context object, Qt drops the connection when the screen is destroyed, so
    // the lambda can't run on a dead view.
    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, [this] { atualizar(); });
    rede = new QNetworkAccessManager(this);
    montar();
    atualizarRotuloVitrine();
    atualizar();
    conferirNoSite(false);
    Anuncios::atualizarModelos(rede, [](bool, const QString&) {});
}

// Override cursors form an application-wide stack, so each pending push needs its own pop: with
// two requests still out, ocupacoes is 2 and the loop runs twice. Replies that come later find a
// null QPointer and return before popping again.
AnunciosView::~AnunciosView()
{
    // As respostas que não chegam mais não podem deixar o cursor preso.
    for (; ocupacoes > 0; --ocupacoes)
        QApplication::restoreOverrideCursor();
}

void AnunciosView::montar()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(TelaBase::rotuloTitulo(QStringLiteral("Anúncios de imóveis"), this));

    auto* intro = new QLabel(
        QStringLiteral(
            "Publique os seus <b>imóveis vagos com fotos</b>, direto do Vindara: na <b>sua "
            "vitrine</b> (que pode ir no seu site) e no <b>portal por cidade</b>, com o botão "
            "\"Falar no WhatsApp\". Em <b>Novo anúncio</b>, escolha um imóvel já cadastrado, "
            "ponha as fotos (até 20) e as informações, e publique. Nada do proprietário nem do "
            "inquilino vai ao ar, e as fotos saem sem a localização. Pausar tira do ar na hora. "
            "Dois cliques abrem o anúncio."),
        this);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);

    auto* cabecalho = new QHBoxLayout;
    rotuloVitrine = new QLabel(this);
    rotuloVitrine->setObjectName(QStringLiteral("rotuloVitrine"));
    rotuloVitrine->setTextFormat(Qt::RichText);
    rotuloVitrine->setWordWrap(true);
    // Só http e https saem daqui, pelo único caminho que abre endereços.
    rotuloVitrine->setOpenExternalLinks(false);
    connect(rotuloVitrine, &QLabel::linkActivated, this,
        [](const QString& endereco) { Anuncios::abrirEndereco(endereco); });
    cabecalho->addWidget(rotuloVitrine, 1);
    auto* botaoVitrine = new QPushButton(QStringLiteral("Vitrine..."), this);
    botaoVitrine->setToolTip(
        QStringLiteral("O nome da imobiliária, o CRECI, o WhatsApp e o "
                       "e-mail de contato, e se aparece no portal por cidade"));
    auto* botaoConferir = new QPushButton(QStringLiteral("Conferir no site"), this);
    botaoConferir->setToolTip(
        QStringLiteral("Confere o que está no ar (e se está no portal por cidade)"));
    cabecalho->addWidget(botaoVitrine);
    cabecalho->addWidget(botaoConferir);
    layout->addLayout(cabecalho);

    busca = new QLineEdit(this);
    busca->setObjectName(QStringLiteral("busca"));
    busca->setPlaceholderText(QStringLiteral("Buscar por imóvel, título ou código"));
    busca->setClearButtonEnabled(true);
    layout->addWidget(busca);

    lista = new QTableWidget(0, 7, this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels({QStringLiteral("Imóvel"), QStringLiteral("Título do anúncio"),
        QStringLiteral("Valor"), QStringLiteral("Fotos"), QStringLiteral("Imóvel está"),
        QStringLiteral("Anúncio"), QStringLiteral("Código")});
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->verticalHeader()->hide();
    // Rows keep the order of linhas: header clicks and sorting are both off. Sorting switched on
    // would also move rows while preencherLista is still filling them by index.
    lista->horizontalHeader()->setSectionsClickable(false);
    lista->setSortingEnabled(false);
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(lista, 1);

    contagem = new QLabel(this);
    contagem->setObjectName(QStringLiteral("contagem"));
    contagem->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(contagem);

    const auto botao = [this](const QString& texto, const QString& dica = QString()) {
        auto* b = new QPushButton(texto, this);
        if (!dica.isEmpty())
            b->setToolTip(dica);
        return b;
    };
    botaoNovo = botao(QStringLiteral("Novo anúncio"),
        QStringLiteral("Escolha um imóvel já cadastrado e monte o anúncio dele"));
    botaoExibir = botao(QStringLiteral("Exibir"));
    botaoAlterar = botao(QStringLiteral("Alterar"));
    botaoExcluir = botao(QStringLiteral("Excluir"),
        QStringLiteral("Apaga o anúncio e as fotos deste computador (só quando não está no site)"));
    botaoPublicar = botao(QStringLiteral("Publicar"));
    botaoPausar = botao(QStringLiteral("Pausar"),
        QStringLiteral("Tira das vitrines na hora, mas guarda no site (ex.: o imóvel foi alugado; "
                       "volta a publicar quando vagar)"));
    botaoTirar = botao(QStringLiteral("Tirar do ar"),
        QStringLiteral("Apaga o anúncio e as fotos do site (aqui eles continuam)"));
    botaoVer = botao(QStringLiteral("Ver no site"));

    // The caption of this button changes at run time, so the width is measured with the longer
    // text and the short one is put back. The eight buttons then share that fixed width, and the
    // two rows line up and don't shift when the caption changes.
    botaoPublicar->setText(QStringLiteral("Atualizar no site"));
    const int largura = Telas::larguraDoBotao(botaoPublicar);
    botaoPublicar->setText(QStringLiteral("Publicar"));
    const QList<QList<QPushButton*>> fileiras
        = {{botaoNovo, botaoExibir, botaoAlterar, botaoExcluir},
            {botaoPublicar, botaoPausar, botaoTirar, botaoVer}};
    for (const QList<QPushButton*>& fileira : fileiras) {
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        for (QPushButton* b : fileira) {
            b->setFixedWidth(largura);
            linha->addWidget(b);
        }
        linha->addStretch();
        layout->addLayout(linha);
    }

    connect(busca, &QLineEdit::textChanged, this, [this] { preencherLista(); });
    // The button states depend on the selected ad, so they are worked out again on a selection
    // change. During a refill this signal is blocked and preencherLista makes the call itself.
    connect(lista, &QTableWidget::itemSelectionChanged, this, [this] { atualizarBotoes(); });
    // Going through click() keeps one path for opening an ad: a disabled Exibir makes the double
    // click do nothing.
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { botaoExibir->click(); });
    connect(botaoVitrine, &QPushButton::clicked, this, [this] { configurarVitrine(); });
    connect(botaoConferir, &QPushButton::clicked, this, [this] { conferirNoSite(true); });
    connect(botaoNovo, &QPushButton::clicked, this, [this] { novoAnuncio(); });
    connect(botaoExibir, &QPushButton::clicked, this, [this] {
        // Zero means no selection, so the click is dropped instead of opening an ad with no
        // property.
        if (const qint64 id = idSelecionado(); id > 0)
            abrirFicha(id, false);
    });
    connect(botaoAlterar, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado(); id > 0)
            abrirFicha(id, true);
    });
    connect(botaoPublicar, &QPushButton::clicked, this,
        [this] { enviar(QStringLiteral("publicado")); });
    connect(
        botaoPausar, &QPushButton::clicked, this, [this] { enviar(QStringLiteral("pausado")); });
    connect(botaoTirar, &QPushButton::clicked, this, [this] { tirarDoAr(); });
    connect(botaoVer, &QPushButton::clicked, this, [this] { verNoSite(); });
    connect(botaoExcluir, &QPushButton::clicked, this, [this] { excluir(); });
}

// Reads into a local list first and replaces linhas after the read has succeeded, so the table and
// the search go on working over the last good rows when the database fails.
void AnunciosView::atualizar()
{
    bool ok = false;
    QString erro;
    QList<Anuncios::LinhaDaLista> lidas = Anuncios::linhasDaLista(&ok, &erro);
    if (!ok) {
        // A lista de antes fica: uma leitura que falhou não a encurta.
        contagem->setText(QStringLiteral("Não consegui ler os anúncios: ") + erro);
        return;
    }
    linhas = std::move(lidas);
    preencherLista();
}

// Rebuilds the table from linhas, keeping the rows that match the search, and then puts the
// selection back by property id, because row numbers change with the filter.
void AnunciosView::preencherLista()
{
    const qint64 lembrado = idSelecionado();
    const QString texto = busca->text().trimmed();
    // Clearing and reselecting would otherwise fire itemSelectionChanged and reload the ad at each
    // step. The block lasts until the method returns, which is why atualizarBotoes is called by
    // hand at the end.
    const QSignalBlocker bloqueio(lista);
    lista->clearContents();
    lista->setRowCount(0);
    int mostrados = 0, noAr = 0;
    for (const Anuncios::LinhaDaLista& l : std::as_const(linhas)) {
        if (!Anuncios::casaComBusca(l, texto))
            continue;
        const Anuncios::Anuncio& a = l.anuncio;
        ++mostrados;
        const int linha = lista->rowCount();
        lista->insertRow(linha);
        auto* imovel = new QTableWidgetItem(l.descricao);
        // idSelecionado and selecionarId depend on this value; without it a row can't be traced
        // back to its ad.
        imovel->setData(Qt::UserRole, a.idImovel);
        lista->setItem(linha, 0, imovel);
        lista->setItem(linha, 1, new QTableWidgetItem(a.titulo));
        auto* valor = new QTableWidgetItem(Anuncios::textoPreco(a));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lista->setItem(linha, 2, valor);
        auto* fotos = new QTableWidgetItem(QString::number(l.fotos));
        fotos->setTextAlignment(Qt::AlignCenter);
        lista->setItem(linha, 3, fotos);
        lista->setItem(linha, 4,
            new QTableWidgetItem(l.alugado() ? QStringLiteral("Alugado") : QStringLiteral("Vago")));
        // The colour comes back as text, and an empty one leaves the default text colour of the
        // theme in place.
        const auto [textoSituacao, cor] = Anuncios::situacaoNaLista(a, l.alugado());
        // A contagem diz o mesmo que a coluna Situação de cada linha.
        if (textoSituacao.startsWith(QLatin1String("No ar")))
            ++noAr;
        auto* situacao = new QTableWidgetItem(textoSituacao);
        if (!cor.isEmpty())
            situacao->setForeground(Temas::legivel(QColor(cor)));
        lista->setItem(linha, 5, situacao);
        lista->setItem(linha, 6, new QTableWidgetItem(a.codigo));
    }
    Colunas::restaurar(lista);
    // Set again after the restore, so the title column still takes the leftover width whatever the
    // restored layout did to it.
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    contagem->setText(mostrados > 0
            ? QStringLiteral("%1 anúncio(s), %2 no ar.").arg(mostrados).arg(noAr)
            : QStringLiteral("Nenhum anúncio ainda: clique em Novo anúncio."));
    // When the search has filtered the remembered ad out, no row matches, the selection stays
    // empty and the buttons below are disabled for it.
    if (lembrado > 0)
        selecionarId(lembrado);
    atualizarBotoes();
}

// Returns the property id of the selected row, or 0 when there is none. The current row alone is
// not enough: Qt can keep a current cell with nothing selected, so the selection is checked too.
qint64 AnunciosView::idSelecionado() const
{
    const int linha = lista->currentRow();
    if (linha < 0 || lista->selectedItems().isEmpty())
        return 0;
    const QTableWidgetItem* item = lista->item(linha, 0);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Looks for the id among the visible rows. If the filter hides it, the selection stays as it was,
// without an error.
void AnunciosView::selecionarId(qint64 idImovel)
{
    for (int i = 0; i < lista->rowCount(); ++i) {
        const QTableWidgetItem* item = lista->item(i, 0);
        if (item && item->data(Qt::UserRole).toLongLong() == idImovel) {
            lista->selectRow(i);
            return;
        }
    }
}

// Counts instead of keeping a flag, because operations can overlap: with a send and a check both
// running the count is 2, and the first reply lowers it to 1, so the screen stays busy until the
// second. Each true needs exactly one matching false; an extra false at zero pops no cursor.
void AnunciosView::definirOcupado(bool ocupado)
{
    if (ocupado) {
        ++ocupacoes;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else if (ocupacoes > 0) {
        --ocupacoes;
        QApplication::restoreOverrideCursor();
    }
    atualizarBotoes();
}

// Loads the selected ad from the database instead of using linhas, so the states follow what is
// stored now. With no selection it works on a default ad, and the id > 0 tests disable everything
// but Novo anúncio.
void AnunciosView::atualizarBotoes()
{
    const qint64 id = idSelecionado();
    const Anuncios::Anuncio a = id > 0 ? Anuncios::carregar(id) : Anuncios::Anuncio();
    // Lido em parte, a situação é a dos padrões: só a ficha abre, e diz o que faltou.
    const bool lido = a.naoLido.isEmpty();
    // Blocks the actions that change the ad or the site while a request is pending or the ad could
    // not be read in full. Exibir, Alterar and Novo anúncio don't depend on it.
    const bool livre = !estaOcupado() && lido;
    // The stored situation decides the rest. With nothing pending, a rascunho can be published or
    // deleted; a publicado can be updated, paused or taken down; a pausado can be published again
    // or taken down. Deleting needs rascunho, so an ad in either of the other two can't be erased
    // here first.
    const bool publicado = a.situacao == QLatin1String("publicado");
    botaoNovo->setEnabled(true);
    botaoExibir->setEnabled(id > 0);
    botaoAlterar->setEnabled(id > 0);
    botaoPublicar->setEnabled(id > 0 && livre);
    botaoPublicar->setText(
        publicado ? QStringLiteral("Atualizar no site") : QStringLiteral("Publicar"));
    botaoPausar->setEnabled(id > 0 && publicado && livre);
    botaoTirar->setEnabled(id > 0 && a.situacao != QLatin1String("rascunho") && livre);
    botaoVer->setEnabled(id > 0 && lido && !a.url.isEmpty());
    botaoExcluir->setEnabled(id > 0 && a.situacao == QLatin1String("rascunho") && livre);
    const QString motivo
        = lido ? QString() : QStringLiteral("Não foi possível ler o anúncio: ") + a.naoLido;
    for (QPushButton* b : {botaoPublicar, botaoPausar, botaoTirar, botaoVer, botaoExcluir})
        b->setToolTip(motivo);
}

// Reads the stored data and shows one of three texts: the read error, a hint that the page does
// not exist yet, or the link to it.
void AnunciosView::atualizarRotuloVitrine()
{
    bool lida = false;
    QString erro;
    const Anuncios::Vitrine v = Anuncios::carregarVitrine(&lida, &erro);
    if (!lida) {
        // An error text may contain characters such as < that rich text would take for markup, so
        // it is shown as plain text. The successful paths must switch the format back, or the link
        // would appear as raw HTML.
        rotuloVitrine->setTextFormat(Qt::PlainText);
        rotuloVitrine->setText(QStringLiteral("Não foi possível ler a vitrine: ") + erro);
        return;
    }
    rotuloVitrine->setTextFormat(Qt::RichText);
    if (v.url_vitrine.isEmpty()) {
        rotuloVitrine->setText(Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:gray'>A sua vitrine é criada no site ao publicar o primeiro "
            "anúncio. Confira antes os dados de contato em <b>Vitrine...</b></span>")));
        return;
    }
    // The address is placed inside both the href attribute and the visible text, since arg
    // replaces both %1 marks, so quotes and angle brackets in it have to be escaped first.
    const QString endereco = v.url_vitrine.toHtmlEscaped();
    rotuloVitrine->setText(QStringLiteral("Sua vitrine: <a href=\"%1\">%1</a>").arg(endereco)
        + (v.portal ? QString() : QStringLiteral(" · fora do portal por cidade")));
}

// Serves both Publicar and Pausar; situacao is the state asked for. The id is taken now and handed
// to the reply, because the user may select another row while the request is running.
void AnunciosView::enviar(const QString& situacao)
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    // The question about a rented property is asked for publishing alone, and before the busy
    // state starts, so a refusal leaves nothing to undo.
    if (situacao == QLatin1String("publicado") && !AnuncioFicha::confirmarSeAlugado(this, id))
        return;
    // Has to come before the request, because the reply handler lowers the count: the pair stays
    // balanced however soon the answer comes.
    definirOcupado(true);
    Anuncios::enviar(rede, id, situacao, respostaDoSite(id, true));
}

// Builds the reply handler that closes what definirOcupado(true) opened, so the caller must have
// made that call exactly once. comVitrine is true for publishing and pausing, whose reply may
// bring a new page address, and false for taking an ad down.
Anuncios::Resposta AnunciosView::respostaDoSite(qint64 id, bool comVitrine)
{
    // The reply can arrive after the screen was closed; the QPointer is null by then and the
    // handler leaves without touching it.
    QPointer<AnunciosView> tela(this);
    return [tela, id, comVitrine](bool ok, const QString& mensagem) {
        if (!tela)
            return;
        tela->definirOcupado(false);
        if (comVitrine)
            tela->atualizarRotuloVitrine();
        tela->atualizar();
        // atualizar keeps whatever is selected at that moment, so this goes back to the ad the
        // message is about, even if the user moved on while waiting. The box comes last, over a
        // list that is already up to date.
        tela->selecionarId(id);
        Caixas::avisar(tela, ok ? QMessageBox::Information : QMessageBox::Warning, kArea, mensagem,
            Caixas::Formato::Simples);
    };
}

// Asks first, then follows the same steps as enviar: mark as busy, send, and let the reply handler
// undo the mark.
void AnunciosView::tirarDoAr()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Tirar do ar"),
            QStringLiteral("Apagar este anúncio e as fotos do site?\n\nAqui no Vindara eles "
                           "continuam, para publicar de novo quando quiser. (Para só esconder por "
                           "um tempo, use Pausar.)"),
            false, Caixas::Formato::Simples))
        return;
    definirOcupado(true);
    Anuncios::tirarDoAr(rede, id, respostaDoSite(id, false));
}

// Works on the local data and sends nothing to the site, so there is no busy state here.
// atualizarBotoes allows it for a rascunho alone.
void AnunciosView::excluir()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    bool leuImovel = false;
    // A description that can't be read does not stop the deletion: the question then says that the
    // property was not read, instead of showing an empty name.
    const QString imovel = Imoveis::descricao(id, &leuImovel);
    if (!Caixas::confirmar(this, QStringLiteral("Excluir"),
            (leuImovel ? QStringLiteral("Apagar o anúncio de ") + imovel
                       : QStringLiteral("Apagar este anúncio ")
                        + Imoveis::naoLido(QStringLiteral("o imóvel")))
                + QStringLiteral(" e as fotos dele deste computador?\n\nO imóvel continua "
                                 "cadastrado. Isso não tem volta."),
            false, Caixas::Formato::Simples))
        return;
    QString erro;
    if (!Anuncios::excluir(id, &erro))
        Caixas::alertar(this, QStringLiteral("Excluir"), erro, Caixas::Formato::Simples);
    // Runs after a failure too, so the table shows what is really stored.
    atualizar();
}

// An ad is looked up by the id of its property, so one property has at most one ad here. The
// chosen id therefore leads to one of three ends: an alert if the read failed, the existing ad in
// view mode, or a new one in edit mode.
void AnunciosView::novoAnuncio()
{
    const qint64 id = Imoveis::escolher(this, QStringLiteral("Novo anúncio: qual imóvel?"));
    if (id <= 0)
        return;
    const Anuncios::Anuncio gravado = Anuncios::carregar(id);
    // Sem saber se já tem, uma ficha nova poria um segundo anúncio sobre o gravado.
    if (!gravado.naoLido.isEmpty()) {
        Caixas::alertar(this, kArea,
            Anuncios::naoLidoNaFrase(
                QStringLiteral("Não foi possível ler o anúncio deste imóvel nem ver se ele já tem "
                               "um; nenhuma ficha foi aberta. Tente de novo."),
                gravado.naoLido),
            Caixas::Formato::Simples);
        return;
    }
    if (gravado.existe) {
        Caixas::informar(this, kArea,
            QStringLiteral("Este imóvel já tem anúncio: abro o anúncio dele."),
            Caixas::Formato::Simples);
        abrirFicha(id, false);
    } else {
        abrirFicha(id, true);
    }
}

// Opens the ad in a modal dialog and refreshes the screen afterwards, however the dialog was
// closed, since the ad may have been saved or published from inside it. editar chooses between
// editing and just viewing.
void AnunciosView::abrirFicha(qint64 idImovel, bool editar)
{
    auto* ficha = new AnuncioFicha(rede, nullptr);
    FichaDialog dialogo(this, ficha, QSize(900, 820));
    PermissoesTela::aplicar(ficha, QStringLiteral("anuncios"));
    ficha->carregar(idImovel, editar);
    // The title is built from the property id held by the form, so it has to wait until carregar
    // has run.
    dialogo.setWindowTitle(tituloDaFicha(ficha));
    dialogo.ajustarAoConteudo(true);
    // Events of a scroll area's content go to that inner widget, so the dialog has to be installed
    // as a filter on it to see them. The search comes after carregar, so that areas created up to
    // then are found.
    for (QScrollArea* area : dialogo.findChildren<QScrollArea*>())
        if (area->widget())
            area->widget()->installEventFilter(&dialogo);
    // exec runs its own event loop, during which this screen may be destroyed; the check after it
    // keeps the refresh from using a dead object.
    QPointer<AnunciosView> tela(this);
    dialogo.exec();
    if (!tela)
        return;
    atualizar();
    atualizarRotuloVitrine();
    selecionarId(idImovel);
}

QString AnunciosView::tituloDaFicha(AnuncioFicha* ficha)
{
    return QStringLiteral("Anúncio · ") + Imoveis::descricaoNaTela(ficha->idDoImovel());
}

// Loads the ad again at the click instead of trusting the button state, so a read that fails now
// gives its own message and is not mistaken for an ad without an address.
void AnunciosView::verNoSite()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    const Anuncios::Anuncio a = Anuncios::carregar(id);
    if (!a.naoLido.isEmpty()) {
        Caixas::alertar(this, kArea,
            Anuncios::naoLidoNaFrase(
                QStringLiteral(
                    "Não foi possível ler o endereço do anúncio no site; nada foi aberto. "
                    "Tente de novo."),
                a.naoLido),
            Caixas::Formato::Simples);
        return;
    }
    const QString url = a.url;
    // The address came from the site, so abrirEndereco may refuse it. The alert then quotes at
    // most its first 200 characters, to keep the box from growing with a very long text.
    if (!url.isEmpty() && !Anuncios::abrirEndereco(url))
        Caixas::alertar(this, kArea,
            QStringLiteral("Não abri a página: o endereço que o site mandou não é de uma página "
                           "(http ou https).\n\n")
                + url.left(200),
            Caixas::Formato::Simples);
}

// Serves the button (true) and the check made when the screen opens (false). In the silent form
// there is no busy cursor, a failure is dropped and the list is simply reloaded when the check
// works.
void AnunciosView::conferirNoSite(bool comMensagem)
{
    if (comMensagem)
        definirOcupado(true);
    QPointer<AnunciosView> tela(this);
    Anuncios::conferir(rede, [tela, comMensagem](bool ok, bool liberado, const QString& erro) {
        if (!tela)
            return;
        // The same captured flag decides both the push and the pop of the busy state, so a silent
        // check never lowers the count of another operation.
        if (comMensagem)
            tela->definirOcupado(false);
        if (!ok) {
            if (comMensagem)
                Caixas::alertar(tela, kArea, erro, Caixas::Formato::Simples);
            return;
        }
        tela->atualizar();
        if (!comMensagem)
            return;
        Caixas::informar(tela, kArea,
            liberado ? QStringLiteral(
                "Conferido. O seu cadastro está liberado para o portal por cidade.")
                     : QStringLiteral("Conferido. Os anúncios estão na sua vitrine; o "
                                      "portal por cidade ainda não liberou o seu cadastro."),
            Caixas::Formato::Simples);
    });
}
