/*
 * Shows a property's listing as a form, lets the user edit it, saves it locally and sends it to
 * the site. carregar picks the property and preencher copies the stored record into the widgets
 * and ends in view mode; definirEdicao then opens the fields. The form's own saves go through
 * salvar, which lays the widgets' values over the last record read, writes the result and fills
 * the form again. publicar saves first when needed, marks the form busy and sends in the
 * background, reloading when the answer arrives. A record that was read only in part, signalled by
 * a non-empty naoLido, blocks both saving and publishing.
 */
#include "AnuncioFicha.h"

#include "AnuncioFotosWidget.h"
#include "Caixas.h"
#include "CampoAVista.h"
#include "CampoValor.h"
#include "Imoveis.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Telas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kArea = QStringLiteral("Anúncios");

// The reason is escaped because the result goes into a rich text label, while the fixed part
// carries its own bold tags.
QString naoLido(const Anuncios::Anuncio& a)
{
    return QStringLiteral("<b>Não foi possível ler o anúncio inteiro</b> (%1): o que aparece "
                          "pode não ser o gravado, e nada é salvo nem publicado daqui.")
        .arg(a.naoLido.toHtmlEscaped());
}

// Iguais pelo teste relativo sobre 1 + x: as medidas lidas do banco podem
// voltar com um arredondamento diferente do campo.
bool quaseIguais(double a, double b)
{
    // The shift by 1 keeps the test usable near zero, where a purely relative one would demand
    // exact equality. With a = 70 and b = 70.00000000001 the difference scaled by 1e12 is about
    // 10, below 71, so they are equal; with b = 70.01 it is about 1e10, so they differ.
    const double x = 1 + a, y = 1 + b;
    return std::abs(x - y) * 1e12 <= std::min(std::abs(x), std::abs(y));
}

// Selects by the stored code, not by the visible label. A code that is not in the combo falls back
// to the first item, so currentData still has something to return when the form is read.
void escolherDado(QComboBox* combo, const QString& dado)
{
    const int i = combo->findData(dado);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// Turns a reason code into a phrase for the user; a code without a phrase here comes back
// unchanged. The result is plain text, and the caller escapes it.
QString motivoFora(const QString& codigo)
{
    if (codigo == QLatin1String("aparecer_no_portal_desligado"))
        return QStringLiteral("você desligou \"aparecer no portal\" na Vitrine");
    return codigo;
}

} // namespace

// montar has to run first, because definirEdicao touches nearly every widget and the photo grid
// through these pointers.
AnuncioFicha::AnuncioFicha(QNetworkAccessManager* rede_, QWidget* parent)
    : TelaBase(parent)
    , rede(rede_)
{
    montar();
    definirEdicao(false);
}

AnuncioFicha::~AnuncioFicha()
{
    // The override cursor belongs to the whole application. If the form is closed during a send,
    // the reply finds it gone and does not undo the cursor, so it is undone here.
    if (estaOcupado)
        QApplication::restoreOverrideCursor();
}

// Static so that the photo grid can size its own buttons by the same rule without needing a form
// object.
void AnuncioFicha::medir(QPushButton* botao)
{
    Telas::ajustarLargura(botao);
}

// O título, o tipo, o negócio e os preços do anúncio.
void AnuncioFicha::montarAnuncio(QFormLayout* form, QWidget* conteudo)
{
    titulo = new QLineEdit(conteudo);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setMaxLength(120);
    titulo->setPlaceholderText(QStringLiteral("Ex.: Apartamento 2 quartos no Centro, com sacada"));
    form->addRow(QStringLiteral("Título:"), titulo);
    // Each item shows the pair's second value and keeps the first as its data. Filling, reading
    // and comparing the form use that data, so a label can be reworded without touching stored
    // records.
    const auto combo = [conteudo](const QString& nome, const QList<Anuncios::Par>& itens) {
        auto* c = new QComboBox(conteudo);
        c->setObjectName(nome);
        c->setMinimumWidth(200);
        for (const Anuncios::Par& p : itens)
            c->addItem(p.second, p.first);
        return c;
    };
    tipo = combo(QStringLiteral("tipo"), Anuncios::rotulosTipo());
    form->addRow(QStringLiteral("Tipo do imóvel:"), tipo);
    finalidade = combo(QStringLiteral("finalidade"),
        {{QStringLiteral("residencial"), QStringLiteral("Residencial")},
            {QStringLiteral("comercial"), QStringLiteral("Comercial")}});
    form->addRow(QStringLiteral("Finalidade:"), finalidade);
    negocio = combo(QStringLiteral("negocio"), Anuncios::rotulosNegocio());
    negocio->setToolTip(QStringLiteral("Aluguel, venda ou os dois. O de venda aparece em ")
        + Anuncios::urlDoSite() + QStringLiteral("/comprar")
        + QStringLiteral(" e no filtro \"Comprar\" da vitrine."));
    form->addRow(QStringLiteral("Negócio:"), negocio);
    venda = new CampoValor(conteudo);
    venda->setObjectName(QStringLiteral("venda"));
    venda->setToolTip(QStringLiteral("O preço de venda. Zero = \"Consulte\" no site."));
    // This label, rotuloPacote and rotuloAluguel are kept as members because mostrarPrecos hides
    // them along with their fields; a label created by addRow from a text would have no pointer
    // here to hide it by.
    rotuloVenda = new QLabel(QStringLiteral("Preço de venda:"), conteudo);
    form->addRow(rotuloVenda, venda);
    pacote = new QLineEdit(conteudo);
    pacote->setObjectName(QStringLiteral("pacote"));
    pacote->setMaxLength(120);
    pacote->setPlaceholderText(
        QStringLiteral("Ex.: valor já inclui condomínio e IPTU; aceita imóvel de menor valor"));
    rotuloPacote = new QLabel(QStringLiteral("O preço inclui:"), conteudo);
    form->addRow(rotuloPacote, pacote);
    aluguel = new CampoValor(conteudo);
    aluguel->setObjectName(QStringLiteral("aluguel"));
    rotuloAluguel = new QLabel(QStringLiteral("Aluguel:"), conteudo);
    form->addRow(rotuloAluguel, aluguel);
    condominio = new CampoValor(conteudo);
    condominio->setObjectName(QStringLiteral("condominio"));
    condominio->setToolTip(QStringLiteral("Zero = não mostra"));
    form->addRow(QStringLiteral("Condomínio:"), condominio);
    iptu = new CampoValor(conteudo);
    iptu->setObjectName(QStringLiteral("iptu"));
    iptu->setToolTip(QStringLiteral("O IPTU por mês (zero = não mostra)"));
    form->addRow(QStringLiteral("IPTU (mês):"), iptu);
}

// Os cômodos, a área e o resumo, que são do cadastro do imóvel.
void AnuncioFicha::montarDoImovel(QFormLayout* form, QWidget* conteudo)
{
    auto* doImovel
        = new QLabel(Temas::legivelNoHtml(QStringLiteral(
                         "<b>Do imóvel</b> <span style='color:gray'>(as mesmas do cadastro em "
                         "Imóveis: mudar aqui muda lá)</span>")),
            conteudo);
    form->addRow(doImovel);
    auto* comodos = new QHBoxLayout;
    // The name serves twice: with a colon as the visible label and in lower case as the object
    // name, so "Quartos" gives "Quartos:" and "quartos". The spin box clamps to its range, so the
    // maximum is also the largest value the form can hold.
    const auto contador = [&](const QString& nome, int maximo) {
        auto* s = new QSpinBox(conteudo);
        s->setObjectName(nome.toLower());
        s->setRange(0, maximo);
        comodos->addWidget(new QLabel(nome + QLatin1Char(':'), conteudo));
        comodos->addWidget(s);
        return s;
    };
    quartos = contador(QStringLiteral("Quartos"), 20);
    suites = contador(QStringLiteral("Suítes"), 20);
    banheiros = contador(QStringLiteral("Banheiros"), 20);
    vagas = contador(QStringLiteral("Vagas"), 50);
    comodos->addStretch();
    form->addRow(comodos);
    auto* linhaArea = new QHBoxLayout;
    area = new QDoubleSpinBox(conteudo);
    area->setObjectName(QStringLiteral("area"));
    area->setRange(0, 1000000);
    // The spin box rounds to two places, and the result is a double that may differ in its last
    // bits from the stored one. That is why temMudancas compares the area with quaseIguais while
    // the other fields use !=.
    area->setDecimals(2);
    area->setSuffix(QStringLiteral(" m²"));
    area->setMaximumWidth(180);
    mobiliado = new QCheckBox(QStringLiteral("Mobiliado"), conteudo);
    linhaArea->addWidget(area);
    linhaArea->addSpacing(16);
    linhaArea->addWidget(mobiliado);
    linhaArea->addStretch();
    form->addRow(QStringLiteral("Área:"), linhaArea);
    animais = new QCheckBox(QStringLiteral("Aceita animais"), conteudo);
    form->addRow(animais);
    resumo = new QLabel(conteudo);
    resumo->setObjectName(QStringLiteral("resumo"));
    resumo->setWordWrap(true);
    // Rich text is needed because resumoDoImovel returns a coloured span.
    resumo->setTextFormat(Qt::RichText);
    resumo->setToolTip(QStringLiteral(
        "Áreas, situação da obra, o que aceita no pagamento, características e mapa: vêm do "
        "cadastro do imóvel (Imóveis → \"Venda e anúncio\") e vão juntos ao site."));
    form->addRow(resumo);
}

// O corretor, o destaque, o endereço e a descrição.
void AnuncioFicha::montarCorretorEDescricao(QFormLayout* form, QWidget* conteudo)
{
    auto* linhaCorretor = new QHBoxLayout;
    // The label only displays the broker. The choice itself lives in idCorretor, which changes
    // through the two buttons or through preencher, and mostrarCorretor has to follow each change
    // to keep the row in step.
    corretor = new QLabel(conteudo);
    corretor->setObjectName(QStringLiteral("corretor"));
    creci = new QLineEdit(conteudo);
    creci->setObjectName(QStringLiteral("creci"));
    creci->setMaxLength(20);
    creci->setPlaceholderText(QStringLiteral("CRECI"));
    creci->setMaximumWidth(110);
    botaoCorretor = new QPushButton(QStringLiteral("Escolher..."), conteudo);
    botaoSemCorretor = new QPushButton(QStringLiteral("Sem corretor"), conteudo);
    linhaCorretor->addWidget(corretor, 1);
    linhaCorretor->addWidget(creci);
    linhaCorretor->addWidget(botaoCorretor);
    linhaCorretor->addWidget(botaoSemCorretor);
    auto* rotuloCorretor = new QLabel(QStringLiteral("Corretor:"), conteudo);
    rotuloCorretor->setToolTip(QStringLiteral(
        "Opcional. Com ele, a página do imóvel mostra o nome e o CRECI, e o botão do WhatsApp "
        "vai para o celular dele (do cadastro em Pessoas). Sem ele, para a imobiliária."));
    form->addRow(rotuloCorretor, linhaCorretor);
    destaque = new QCheckBox(
        QStringLiteral("Destaque na vitrine (aparece primeiro, com o selo \"Destaque\"; até 6)"),
        conteudo);
    form->addRow(destaque);
    endereco = new QCheckBox(
        QStringLiteral("Mostrar o endereço (rua e número); sem marcar, só o bairro e a cidade"),
        conteudo);
    endereco->setToolTip(QStringLiteral(
        "Imóvel vazio com o endereço na internet é um risco: o normal é mostrar só o bairro"));
    form->addRow(endereco);
    descricao = new QPlainTextEdit(conteudo);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setMinimumHeight(70);
    descricao->setMaximumHeight(110);
    descricao->setPlaceholderText(
        QStringLiteral("O que o imóvel tem de bom: sol, vista, sacada, perto de quê..."));
    form->addRow(QStringLiteral("Descrição:"), descricao);
}

void AnuncioFicha::montar()
{
    // The form scrolls inside the scroll area, while the button bar is added to the outer layout,
    // so Save and Publish stay in view however long the form gets.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(rolagem);
    rolagem->setWidget(conteudo);
    layout->addWidget(rolagem, 1);
    auto* corpo = new QVBoxLayout(conteudo);

    cabecalho = new QLabel(conteudo);
    cabecalho->setObjectName(QStringLiteral("cabecalho"));
    cabecalho->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    cabecalho->setWordWrap(true);
    corpo->addWidget(cabecalho);
    situacao = new QLabel(conteudo);
    situacao->setObjectName(QStringLiteral("situacao"));
    situacao->setWordWrap(true);
    situacao->setTextFormat(Qt::RichText);
    // With external links off, QLabel emits linkActivated instead of opening the address itself,
    // which lets the click go through Anuncios::abrirEndereco.
    situacao->setOpenExternalLinks(false);
    connect(situacao, &QLabel::linkActivated, this,
        [](const QString& link) { Anuncios::abrirEndereco(link); });
    corpo->addWidget(situacao);

    auto* form = new QFormLayout;
    corpo->addLayout(form);
    montarAnuncio(form, conteudo);

    montarDoImovel(form, conteudo);

    montarCorretorEDescricao(form, conteudo);

    // The grid gets the form as its working partner and conteudo as its Qt parent. It asks the
    // form for the property id and the network manager, and the form refreshes the grid's buttons.
    fotos = new AnuncioFotosWidget(this, conteudo);
    corpo->addWidget(fotos);
    corpo->addStretch();

    barra = new QHBoxLayout;
    botaoAlterar = new QPushButton(QStringLiteral("Alterar"), this);
    botaoCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    botaoSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    botaoPublicar = new QPushButton(QStringLiteral("Publicar"), this);
    botaoPublicar->setToolTip(
        QStringLiteral("Salva e manda ao site: a vitrine, as fotos e o anúncio"));
    barra->addStretch();
    for (QPushButton* b : {botaoAlterar, botaoCancelar, botaoSalvar, botaoPublicar}) {
        medir(b);
        barra->addWidget(b);
    }
    barra->addStretch();
    layout->addLayout(barra);

    // Connected after the combo was filled, so adding the items does not run this while widgets
    // are still missing. Later it also fires from preencher, whenever the loaded listing has
    // another kind of deal than the one on screen.
    connect(negocio, &QComboBox::currentIndexChanged, this, [this] {
        mostrarPrecos();
        atualizarBotoes();
    });
    connect(botaoCorretor, &QPushButton::clicked, this, [this] { escolherCorretor(); });
    // Clears just the id. The CRECI text stays in the hidden field, but anuncioDaFicha writes it
    // as empty while there is no broker. Nothing reaches the store until the form is saved.
    connect(botaoSemCorretor, &QPushButton::clicked, this, [this] {
        idCorretor = 0;
        mostrarCorretor();
    });
    connect(botaoAlterar, &QPushButton::clicked, this, [this] {
        definirEdicao(true);
        titulo->setFocus();
    });
    connect(botaoCancelar, &QPushButton::clicked, this, [this] { cancelar(); });
    connect(botaoSalvar, &QPushButton::clicked, this, [this] { salvarEAtualizar(); });
    // clicked passes the checked state, which is false for a button that is not checkable. A click
    // therefore runs publicar(false), the path that may ask about a rented property, even when the
    // button reads "Atualizar no site".
    connect(botaoPublicar, &QPushButton::clicked, this, [this](bool b) { publicar(b); });
}

QBoxLayout* AnuncioFicha::barraDeBotoes()
{
    return barra;
}

// Editing is switched on after preencher because preencher itself ends by returning the form to
// view mode.
void AnuncioFicha::carregar(qint64 id, bool editar)
{
    idImovel = id;
    preencher();
    if (editar) {
        definirEdicao(true);
        titulo->setFocus();
    }
}

// The early returns go from least to most known: a partly read record, one not stored yet, then a
// draft. Past them the text is assembled piece by piece, and values from the record are escaped
// because the label renders HTML.
QString AnuncioFicha::textoDaSituacao() const
{
    const Anuncios::Anuncio& a = anuncio;
    if (!a.naoLido.isEmpty())
        return naoLido(a);
    if (!a.existe)
        return QStringLiteral("Anúncio novo: os dados vieram do cadastro do imóvel. Confira, "
                              "complete, ponha as fotos e clique em <b>Publicar</b>.");
    if (a.situacao == QLatin1String("rascunho"))
        return QStringLiteral(
            "Rascunho: só neste computador. Clique em <b>Publicar</b> para pôr no site.");
    // Anything other than "pausado" that gets this far reads as being on the air, so a new status
    // value would need its own case above.
    QString t = a.situacao == QLatin1String("pausado")
        ? QStringLiteral("<b>Pausado</b> (fora das vitrines).")
        : QStringLiteral("<b>No ar</b>.");
    if (!a.codigo.isEmpty())
        t += QStringLiteral(" Código ") + a.codigo.toHtmlEscaped();
    if (!a.url.isEmpty())
        t += QStringLiteral(" · <a href=\"%1\">%1</a>").arg(a.url.toHtmlEscaped());
    // Where the listing appears is stated just when the local status and the server's agree that
    // it is up. Otherwise the line is left out, since the portal flag would describe a listing
    // that is not showing.
    if (a.situacao == QLatin1String("publicado") && a.situacao_servidor == QLatin1String("no_ar"))
        t += a.no_portal ? QStringLiteral("<br>Na sua vitrine e no portal por cidade.")
                         : QStringLiteral("<br>Na sua vitrine; fora do portal por cidade: ")
                + motivoFora(a.motivo_fora_do_portal).toHtmlEscaped() + QLatin1Char('.');
    // Tested apart from the local status, so a listing that is "publicado" here still shows the
    // removal. The two-argument form of arg fills both places in one pass, so a "%1" inside the
    // reason is left as text.
    if (a.situacao_servidor == QLatin1String("retirado_equipe"))
        t += QStringLiteral("<br><span style='color:%1'>Tirado do ar pela equipe Orvalis%2. "
                            "Corrija o anúncio e fale com o suporte.</span>")
                 .arg(Temas::tomNome(Temas::Tom::Vermelho),
                     a.motivo_fora_do_portal.isEmpty()
                         ? QString()
                         : QStringLiteral(": ") + a.motivo_fora_do_portal.toHtmlEscaped());
    if (Anuncios::mudouDepoisDeEnviado(a))
        t += QStringLiteral("<br><span style='color:%1'>Mudou depois de publicado: clique em "
                            "<b>Atualizar no site</b>.</span>")
                 .arg(Temas::tomNome(Temas::Tom::Ambar));
    return t;
}

QString AnuncioFicha::resumoDoImovel() const
{
    bool leu = false;
    QString erro;
    const QStringList partes = Anuncios::resumoDoCadastro(idImovel, &leu, &erro);
    // Three outcomes: a failed read shows the error, an empty list says there is nothing more, and
    // otherwise the parts are joined, so "a" and "b" become "a, b.". A failed read is tested first
    // so that it is not mistaken for an empty registration.
    const QString texto = !leu ? (Imoveis::naoLido(QStringLiteral("o resto do cadastro do imóvel"))
                              + QStringLiteral(": ") + erro)
                                     .toHtmlEscaped()
        : partes.isEmpty() ? QStringLiteral("nada além dos cômodos e da área.")
                           : (partes.join(QStringLiteral(", ")) + QLatin1Char('.')).toHtmlEscaped();
    return Temas::legivelNoHtml(
               QStringLiteral("<span style='color:gray'>Do cadastro do imóvel (mude em Imóveis): "))
        + texto + QStringLiteral("</span>");
}

// Replaces everything on screen with the stored record, so unsaved edits are lost; cancelar relies
// on this. Callers that want to go on editing must switch it back on afterwards.
void AnuncioFicha::preencher()
{
    // The member is replaced before anything else because textoDaSituacao reads it, and a is a
    // reference to it, not a second copy.
    anuncio = Anuncios::carregar(idImovel);
    const Anuncios::Anuncio& a = anuncio;
    bool leuSituacao = false;
    const QString locacao = Imoveis::situacaoLocacao(idImovel, &leuSituacao);
    // If the rental status could not be read, the header says so instead of showing an empty or
    // stale value.
    cabecalho->setText(Imoveis::descricaoNaTela(idImovel) + QStringLiteral(" · ")
        + (leuSituacao ? locacao : Imoveis::naoLido(QStringLiteral("se está alugado"))));
    situacao->setText(textoDaSituacao());
    titulo->setText(a.titulo);
    escolherDado(tipo, a.tipo);
    escolherDado(finalidade, a.finalidade);
    escolherDado(negocio, a.negocio);
    venda->setCentavos(a.valor_venda);
    pacote->setText(a.pacote_venda);
    // Set before mostrarCorretor, which takes the name to show and the visibility of the CRECI
    // field from it.
    idCorretor = a.id_corretor;
    creci->setText(a.corretor_creci);
    mostrarCorretor();
    destaque->setChecked(a.destaque);
    resumo->setText(resumoDoImovel());
    aluguel->setCentavos(a.valor_aluguel);
    condominio->setCentavos(a.valor_condominio);
    iptu->setCentavos(a.valor_iptu);
    quartos->setValue(a.quartos);
    suites->setValue(a.suites);
    banheiros->setValue(a.banheiros);
    vagas->setValue(a.vagas);
    area->setValue(a.area_m2);
    animais->setChecked(a.aceita_animais);
    mobiliado->setChecked(a.mobiliado);
    endereco->setChecked(a.mostrar_endereco);
    descricao->setPlainText(a.descricao);
    // The grid reads the record again and hands its photo list back through definirFotosLidas, so
    // anuncio.fotos matches the grid from here on.
    fotos->carregarFotos();
    definirEdicao(false);
}

// The photo grid is left out of the list because its changes are stored at once in either mode. A
// new editable field has to be added to the list, or it stays open in view mode.
void AnuncioFicha::definirEdicao(bool editar)
{
    emEdicao = editar;
    const QList<QWidget*> campos = {titulo, tipo, finalidade, aluguel, condominio, iptu, quartos,
        suites, banheiros, vagas, area, animais, mobiliado, endereco, negocio, venda, pacote,
        botaoCorretor, botaoSemCorretor, creci, destaque};
    for (QWidget* w : campos)
        w->setEnabled(editar);
    // The description is made read-only instead of disabled, so a long text can still be scrolled,
    // selected and copied in view mode.
    descricao->setEnabled(true);
    descricao->setReadOnly(!editar);
    mostrarPrecos();
    atualizarBotoes();
}

void AnuncioFicha::atualizarBotoes()
{
    // Read from the store on each call, not taken from anuncio, because the photo grid writes to
    // the record without refilling the form. Both copies must have been read whole before any
    // button that writes is enabled.
    const Anuncios::Anuncio gravado = Anuncios::carregar(idImovel);
    // Lido em parte, nada se grava nem se publica daqui (a situação diz o porquê).
    const bool lido = gravado.naoLido.isEmpty() && anuncio.naoLido.isEmpty();
    botaoAlterar->setVisible(!emEdicao);
    botaoCancelar->setVisible(emEdicao);
    botaoSalvar->setVisible(emEdicao);
    botaoAlterar->setEnabled(!estaOcupado && lido);
    botaoSalvar->setEnabled(!estaOcupado && lido);
    botaoPublicar->setEnabled(!estaOcupado && lido);
    // Cancelling stays possible even while a send is running or when the record could not be read,
    // so the user is not held in edit mode.
    botaoCancelar->setEnabled(true);
    botaoPublicar->setText(gravado.situacao == QLatin1String("publicado")
            ? QStringLiteral("Atualizar no site")
            : QStringLiteral("Publicar"));
    // The text has just changed between a short and a longer label, so the width must be worked
    // out again.
    medir(botaoPublicar);
    fotos->atualizarBotoes(gravado, estaOcupado);
}

// "venda" hides the rent, "aluguel" hides the sale price and what it includes, and any other value
// shows both. Hidden fields keep their contents, and anuncioDaFicha still reads them, so switching
// the deal back and forth loses nothing.
void AnuncioFicha::mostrarPrecos()
{
    const QString n = negocio->currentData().toString();
    const bool comAluguel = n != QLatin1String("venda");
    const bool comVenda = n != QLatin1String("aluguel");
    rotuloAluguel->setVisible(comAluguel);
    aluguel->setVisible(comAluguel);
    // The casts give the braced list one element type; a list mixing QLabel, CampoValor and
    // QLineEdit pointers could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(rotuloVenda), static_cast<QWidget*>(venda),
             static_cast<QWidget*>(rotuloPacote), static_cast<QWidget*>(pacote)})
        w->setVisible(comVenda);
}

void AnuncioFicha::mostrarCorretor()
{
    corretor->setText(Pessoas::descricaoNaTela(
        idCorretor, QStringLiteral("(nenhum: o contato é a imobiliária)")));
    botaoSemCorretor->setVisible(idCorretor > 0);
    creci->setVisible(idCorretor > 0);
    atualizarBotoes();
}

void AnuncioFicha::escolherCorretor()
{
    const qint64 id
        = Pessoas::escolher(this, QStringLiteral("Escolher o corretor responsável pelo anúncio"), 0,
            QStringLiteral("corretor"));
    // Zero or less means no person was picked, so the current broker stays as it is.
    if (id <= 0)
        return;
    bool leu = false;
    QString erro;
    const QString registro = Pessoas::registroDoPapel(id, QStringLiteral("corretor"), &leu, &erro);
    // Sem o CRECI do cadastro, o do anúncio não fica em branco nem passa a outro corretor.
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Corretor"),
            QStringLiteral("Não foi possível ler o CRECI do corretor no cadastro; o corretor e o "
                           "CRECI do anúncio ficaram como estavam. Tente de novo.\n\n")
                + erro);
        return;
    }
    // Must run before idCorretor is updated, since it compares with the old one. Another broker
    // brings their own registration, even an empty one, so the previous number does not carry
    // over. Picking the same broker again fills the field just when it is blank, so a number typed
    // for this listing is kept.
    if (id != idCorretor)
        creci->setText(registro);
    else if (!registro.isEmpty() && creci->text().trimmed().isEmpty())
        creci->setText(registro);
    idCorretor = id;
    mostrarCorretor();
}

// Override cursors stack, so one is pushed or popped only when the state really changes: two calls
// with true push one cursor, and a single false removes it. The message takes over the photo label
// until carregarFotos writes there again.
void AnuncioFicha::definirOcupado(bool ocupado, const QString& mensagem)
{
    if (ocupado && !estaOcupado)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!ocupado && estaOcupado)
        QApplication::restoreOverrideCursor();
    // Set before atualizarBotoes, which reads it to decide what to disable.
    estaOcupado = ocupado;
    if (ocupado && !mensagem.isEmpty())
        fotos->mostrarMensagem(mensagem);
    atualizarBotoes();
}

Anuncios::Anuncio AnuncioFicha::anuncioDaFicha() const
{
    // Starts from the last record read so that what has no widget here, such as the code, the
    // address and the status, passes through unchanged.
    Anuncios::Anuncio a = anuncio;
    a.titulo = titulo->text().trimmed();
    a.descricao = descricao->toPlainText().trimmed();
    a.tipo = tipo->currentData().toString();
    a.finalidade = finalidade->currentData().toString();
    a.negocio = negocio->currentData().toString();
    a.valor_aluguel = aluguel->centavos;
    a.valor_condominio = condominio->centavos;
    a.valor_iptu = iptu->centavos;
    a.valor_venda = venda->centavos;
    a.quartos = quartos->value();
    a.suites = suites->value();
    a.banheiros = banheiros->value();
    a.vagas = vagas->value();
    a.area_m2 = area->value();
    a.aceita_animais = animais->isChecked();
    a.mobiliado = mobiliado->isChecked();
    a.mostrar_endereco = endereco->isChecked();
    a.destaque = destaque->isChecked();
    a.pacote_venda = pacote->text().trimmed();
    a.id_corretor = idCorretor;
    // Without a broker the CRECI is dropped, whatever the hidden field still holds.
    a.corretor_creci = idCorretor > 0 ? creci->text().trimmed() : QString();
    return a;
}

bool AnuncioFicha::temMudancas() const
{
    // A listing not stored yet counts as changed, even if nobody typed anything, because its
    // values came from the property's registration and leaving would lose them.
    if (!anuncio.existe)
        return true;
    const Anuncios::Anuncio f = anuncioDaFicha();
    const Anuncios::Anuncio& a = anuncio;
    // Photos are not compared, since the grid stores them itself. A new field needs a place here
    // as well as in preencher and anuncioDaFicha; left out here, an edit to it would be dropped on
    // leaving without a question.
    return f.titulo != a.titulo || f.descricao != a.descricao || f.tipo != a.tipo
        || f.finalidade != a.finalidade || f.valor_aluguel != a.valor_aluguel
        || f.valor_condominio != a.valor_condominio || f.valor_iptu != a.valor_iptu
        || f.quartos != a.quartos || f.suites != a.suites || f.banheiros != a.banheiros
        || f.vagas != a.vagas || !quaseIguais(f.area_m2, a.area_m2)
        || f.aceita_animais != a.aceita_animais || f.mobiliado != a.mobiliado
        || f.mostrar_endereco != a.mostrar_endereco || f.negocio != a.negocio
        || f.valor_venda != a.valor_venda || f.pacote_venda != a.pacote_venda
        || f.id_corretor != a.id_corretor || f.corretor_creci != a.corretor_creci
        || f.destaque != a.destaque;
}

// silencioso skips the missing title message and, after a successful save, puts the form back in
// edit mode if it was there. Read and write failures are reported either way. True means the
// record was written and the form refilled.
bool AnuncioFicha::salvar(bool silencioso)
{
    Anuncios::Anuncio rec = anuncioDaFicha();
    if (rec.titulo.isEmpty()) {
        if (!silencioso)
            Caixas::informar(this, kArea, QStringLiteral("Escreva o título do anúncio."),
                Caixas::Formato::Simples);
        // The title field is disabled in view mode and could not take the focus, so editing is
        // opened first.
        if (!emEdicao)
            definirEdicao(true);
        CampoAVista::focar(titulo);
        return false;
    }
    // As fotos como estão gravadas: as mudanças da grade desde o preencher ficam.
    const Anuncios::Anuncio gravado = Anuncios::carregar(idImovel);
    // O que não foi lido viria dos padrões e apagaria o gravado.
    const QString naoLeu = anuncio.naoLido.isEmpty() ? gravado.naoLido : anuncio.naoLido;
    if (!naoLeu.isEmpty()) {
        Caixas::alertar(this, kArea,
            Anuncios::naoLidoNaFrase(
                QStringLiteral(
                    "Não foi possível ler o anúncio inteiro; nada foi salvo. Feche e abra "
                    "de novo."),
                naoLeu),
            Caixas::Formato::Simples);
        return false;
    }
    rec.fotos = gravado.fotos;
    QString erro;
    if (!Anuncios::salvar(rec, &erro)) {
        Caixas::alertar(this, kArea, QStringLiteral("Não foi possível salvar:\n") + erro,
            Caixas::Formato::Simples);
        return false;
    }
    // Remembered now because preencher resets emEdicao.
    const bool estavaEditando = emEdicao;
    preencher();
    if (silencioso && estavaEditando)
        definirEdicao(true);
    emit mudou();
    return true;
}

// Saves, then brings the site up to date if the listing is published and differs from what was
// last sent. Drafts and paused listings stop at the local save.
void AnuncioFicha::salvarEAtualizar()
{
    if (!salvar(false))
        return;
    // With editing off and the record stored, the publicar call below goes straight to sending
    // instead of saving a second time.
    definirEdicao(false);
    const Anuncios::Anuncio a = Anuncios::carregar(idImovel);
    if (!a.naoLido.isEmpty()) {
        Caixas::alertar(this, kArea,
            Anuncios::naoLidoNaFrase(
                QStringLiteral("Salvo aqui, mas não foi possível ler se o anúncio está no site; se "
                               "estiver, use Atualizar no site."),
                a.naoLido),
            Caixas::Formato::Simples);
        return;
    }
    if (a.situacao != QLatin1String("publicado") || !Anuncios::mudouDepoisDeEnviado(a))
        return;
    // Saving and publishing are separate permissions. Without the second one the change stays
    // local and the user is told that the site still shows the earlier content.
    if (Usuarios::podePublicarAnuncios())
        publicar(true);
    else
        Caixas::informar(this, QStringLiteral("Anúncio"),
            QStringLiteral("Salvo aqui. O anúncio no site continua como estava até alguém que "
                           "pode publicar anúncios clicar em Publicar (ele aparece como "
                           "\"mudou\")."),
            Caixas::Formato::Simples);
}

bool AnuncioFicha::confirmarSeAlugado(QWidget* pai, qint64 idImovel)
{
    bool leu = false;
    QString erro;
    const QString locacao = Imoveis::situacaoLocacao(idImovel, &leu, &erro);
    // An unknown rental status counts as a refusal: the listing is not sent until the status can
    // be read.
    if (!leu) {
        Caixas::alertar(pai, QStringLiteral("Publicar"),
            QStringLiteral("Não foi possível ver se o imóvel está alugado; o anúncio não foi "
                           "publicado. Tente de novo.\n\n")
                + erro);
        return false;
    }
    // An available property returns true without any dialog, because the second half of the || is
    // then not evaluated.
    return locacao == Imoveis::disponivel
        || Caixas::confirmar(pai, QStringLiteral("Publicar"),
            QStringLiteral("Este imóvel está alugado (") + locacao
                + QStringLiteral(").\n\nPublicar mesmo assim (ex.: o contrato termina em breve)?"),
            false, Caixas::Formato::Simples);
}

// atualizar is true when the call follows a save of a published listing: it skips the rental
// question and changes the final message. In view mode a stored listing is sent as it is; while
// editing, or if nothing is stored, a failed save stops everything.
void AnuncioFicha::publicar(bool atualizar)
{
    if ((emEdicao || !Anuncios::carregar(idImovel).existe) && !salvar(false))
        return;
    QString mensagem = QStringLiteral("Atualizando o anúncio no site...");
    if (!atualizar) {
        const Anuncios::Anuncio a = Anuncios::carregar(idImovel);
        // Só a primeira publicação pergunta pelo alugado.
        if (a.situacao != QLatin1String("publicado") && !confirmarSeAlugado(this, idImovel))
            return;
        mensagem = QStringLiteral("Enviando o anúncio e as fotos...");
    }
    definirOcupado(true, mensagem);
    // The answer may arrive after the form was closed. QPointer turns null when the form is
    // destroyed, so the callback can tell and leave.
    QPointer<AnuncioFicha> ficha(this);
    // Receives the property id and the target status, not the form's values, which is why the
    // edits had to be saved before this point.
    Anuncios::enviar(rede, idImovel, QStringLiteral("publicado"),
        [ficha, atualizar](bool ok, const QString& texto) {
            if (!ficha)
                return;
            // Busy is cleared first, so that the reload leaves the buttons enabled. Reloading also
            // replaces the progress message in the photo label, and it runs on failure too, so the
            // form shows what is really stored. The modal message comes last, over a form already
            // up to date.
            ficha->definirOcupado(false, QString());
            ficha->preencher();
            emit ficha->mudou();
            if (ok)
                Caixas::informar(ficha, kArea,
                    atualizar ? QStringLiteral("Salvo e atualizado no site.") : texto,
                    Caixas::Formato::Simples);
            else
                Caixas::alertar(ficha, kArea,
                    atualizar ? QStringLiteral("Salvo aqui, mas o site NÃO foi atualizado (ele "
                                               "fica marcado \"mudou, atualize\"; tente "
                                               "Atualizar no site):\n\n")
                            + texto
                              : texto,
                    Caixas::Formato::Simples);
        });
}

void AnuncioFicha::cancelar()
{
    if (anuncio.existe) {
        preencher();
        return;
    }
    // A listing without a stored record has nothing to go back to, so the screen is closed
    // instead. Clearing emEdicao before the signal makes podeSair return true without asking about
    // the discarded data.
    emEdicao = false;
    atualizarBotoes();
    emit terminou();
}

bool AnuncioFicha::podeSair()
{
    if (!emEdicao || !temMudancas())
        return true;
    Caixas::Pedido p;
    p.icone = QMessageBox::Question;
    p.titulo = kArea;
    p.texto = anuncio.existe ? QStringLiteral("O anúncio tem mudanças que não foram salvas.")
                             : QStringLiteral("O anúncio novo ainda não foi salvo.");
    p.botoes = {QStringLiteral("Salvar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")};
    p.papeis = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    // Positions in the button list above: Enter takes 0, Salvar, and Escape takes 2, Cancelar,
    // which stays on the form. The same positions come back as the cases below, so the lists and
    // the switch must change together.
    p.padrao = 0;
    p.escape = 2;
    switch (Caixas::mostrar(this, p)) {
    case 0:
        // If the save fails, false keeps the user on the form with the edits still there.
        return salvar(false);
    case 1:
        // Leaves edit mode so that a second call does not ask again. The widgets are not restored,
        // since the form is about to be left.
        emEdicao = false;
        return true;
    default:
        return false;
    }
}
