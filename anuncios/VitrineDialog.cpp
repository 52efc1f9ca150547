/*
 * Edits the stored storefront settings in a dialog, then saves and sends them from
 * AnunciosView::configurarVitrine(). The constructor loads the record once into inicial; the
 * widgets and modelo hold the edits, and vitrine() lays them over that copy. salvar() only checks
 * the domain and accepts, so writing the record is up to the caller, which tests lida() before
 * exec() and reads the record again before saving. The logo takes another path: its two buttons
 * write it themselves and mostrarLogotipo() redraws it from storage, so Cancel does not undo it.
 */
#include "VitrineDialog.h"

#include "AnunciosView.h"
#include "Caixas.h"
#include "LeitorImagem.h"
#include "ModeloVitrineDialog.h"
#include "ModelosDocumento.h"
#include "ModelosVitrine.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Members are built in the order the header declares them, so m_lida and m_erroLeitura must stay
// above inicial: its initializer fills both through pointers, and if they were declared below it
// their own defaults would then overwrite the result. modelo is copied from inicial, so it has to
// come after it.
VitrineDialog::VitrineDialog(QWidget* pai)
    : QDialog(pai)
    , inicial(Anuncios::carregarVitrine(&m_lida, &m_erroLeitura))
    , modelo(inicial.modelo)
{
    setWindowTitle(QStringLiteral("Vitrine da imobiliária"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Como a sua imobiliária aparece nos anúncios e o modelo do site da sua "
                       "vitrine. O WhatsApp é o do botão \"Falar no WhatsApp\" de cada anúncio. "
                       "Vale a partir da próxima publicação."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The dialog is the parent, so Qt deletes the fields with it. The object name lets a field be
    // found with findChild().
    const auto campo = [this](const QString& nomeObjeto, const QString& valor) {
        auto* c = new QLineEdit(valor, this);
        c->setObjectName(nomeObjeto);
        return c;
    };
    nome = campo(QStringLiteral("nome"), inicial.nome);
    form->addRow(QStringLiteral("Nome:"), nome);

    auto* linhaLogo = new QHBoxLayout;
    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logotipo"));
    logo->setFixedSize(160, 60);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("border: 1px dashed palette(mid);"));
    // Needs the fixed size set above, because the picture is scaled to the label's size at the
    // time of the call.
    AnunciosView::mostrarLogotipo(logo);
    auto* escolherLogo = new QPushButton(QStringLiteral("Escolher..."), this);
    escolherLogo->setObjectName(QStringLiteral("escolherLogotipo"));
    escolherLogo->setToolTip(QStringLiteral(
        "Uma imagem (PNG ou JPG) com a sua logomarca: vai no topo da vitrine e no cabeçalho dos "
        "documentos (é a mesma da Imobiliária, em Configurações)"));
    auto* tirar = new QPushButton(QStringLiteral("Tirar"), this);
    tirar->setObjectName(QStringLiteral("tirarLogotipo"));
    linhaLogo->addWidget(logo);
    linhaLogo->addWidget(escolherLogo);
    linhaLogo->addWidget(tirar);
    linhaLogo->addStretch();
    form->addRow(QStringLiteral("Logotipo:"), linhaLogo);

    creci = campo(QStringLiteral("creci"), inicial.creci);
    form->addRow(QStringLiteral("CRECI:"), creci);
    whatsapp = campo(QStringLiteral("whatsapp"), inicial.whatsapp);
    whatsapp->setPlaceholderText(QStringLiteral("(49) 99999-0000"));
    form->addRow(QStringLiteral("WhatsApp:"), whatsapp);
    email = campo(QStringLiteral("email"), inicial.email);
    form->addRow(QStringLiteral("E-mail:"), email);
    portal = new QCheckBox(QStringLiteral("Aparecer também no portal por cidade do Vindara (com "
                                          "as outras imobiliárias)"),
        this);
    portal->setChecked(inicial.portal);
    form->addRow(portal);
    formularios = new QCheckBox(QStringLiteral("Formulários no site: \"Tenho interesse\" (no "
                                               "imóvel) e \"Procuro um imóvel\" (na vitrine)"),
        this);
    formularios->setToolTip(QStringLiteral("Quem preencher (com o consentimento) aparece em "
                                           "Interessados (CRM). O site guarda os dados só até o "
                                           "Vindara buscar."));
    formularios->setChecked(inicial.formularios);
    form->addRow(formularios);

    auto* linhaModelo = new QHBoxLayout;
    previa = new QLabel(this);
    previa->setObjectName(QStringLiteral("previaModelo"));
    auto* colunaModelo = new QVBoxLayout;
    resumoModelo = new QLabel(this);
    resumoModelo->setObjectName(QStringLiteral("resumoModelo"));
    resumoModelo->setWordWrap(true);
    resumoModelo->setTextFormat(Qt::RichText);
    auto* escolherModeloBotao = new QPushButton(QStringLiteral("Escolher..."), this);
    escolherModeloBotao->setObjectName(QStringLiteral("escolherModelo"));
    colunaModelo->addWidget(resumoModelo);
    colunaModelo->addWidget(escolherModeloBotao, 0, Qt::AlignLeft);
    colunaModelo->addStretch();
    linhaModelo->addWidget(previa);
    linhaModelo->addLayout(colunaModelo, 1);
    form->addRow(QStringLiteral("Modelo do site:"), linhaModelo);

    dominio = campo(QStringLiteral("dominio"), inicial.dominio);
    dominio->setPlaceholderText(QStringLiteral("opcional, ex.: ") + exemploDeDominio());
    dominio->setToolTip(QStringLiteral(
        "O endereço da própria imobiliária: a vitrine passa a abrir nele (a página inicial e a "
        "de cada imóvel). Deixe em branco para usar só o endereço no Vindara."));
    form->addRow(QStringLiteral("Domínio próprio:"), dominio);
    auto* aviso = new QLabel(
        QStringLiteral(
            "⚠️ O domínio próprio só passa a valer depois que o DNS dele apontar para "
            "o Vindara e a Orvalis instalar o certificado (fale com o suporte). No DNS, "
            "mude <b>só</b> os registros A/AAAA do domínio (@) e do www; <b>nunca</b> "
            "os MX, senão o e-mail da imobiliária para."),
        this);
    aviso->setWordWrap(true);
    aviso->setTextFormat(Qt::RichText);
    form->addRow(aviso);

    // With no storefront address the whole block is left out, even if dominio_url has a value.
    if (!inicial.url_vitrine.isEmpty()) {
        QString texto = QStringLiteral("Endereço da vitrine: ") + inicial.url_vitrine;
        if (!inicial.dominio_url.isEmpty())
            texto += QStringLiteral("\nNo domínio próprio: ") + inicial.dominio_url;
        auto* enderecos = new QLabel(texto, this);
        enderecos->setObjectName(QStringLiteral("enderecos"));
        // Plain text keeps the "\n" as a line break and shows the addresses literally instead of
        // letting the label detect markup in them.
        enderecos->setTextFormat(Qt::PlainText);
        enderecos->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(enderecos);
    }

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // Changing the text does not change the button's role: Save still emits accepted and Cancel
    // still emits rejected.
    botoes->button(QDialogButtonBox::Save)->setText(QStringLiteral("Salvar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(botoes);

    // Goes through salvar() rather than straight to accept(), so a refused domain leaves the
    // dialog open with everything typed.
    connect(botoes, &QDialogButtonBox::accepted, this, [this] { salvar(); });
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(escolherLogo, &QPushButton::clicked, this, [this] { escolherLogotipo(); });
    connect(tirar, &QPushButton::clicked, this, [this] { tirarLogotipo(); });
    connect(escolherModeloBotao, &QPushButton::clicked, this, [this] { escolherModelo(); });
    // Comes last because it writes to previa and resumoModelo, which must already exist.
    mostrarModelo();
}

// Shared by the placeholder and the warning in salvar(), so both show the same example.
QString VitrineDialog::exemploDeDominio()
{
    return QStringLiteral("imobiliariasol.example");
}

void VitrineDialog::mostrarModelo()
{
    const QList<ModelosVitrine::Modelo> modelos = ModelosVitrine::lista();
    // first() needs a list with at least one item, which lista() promises. It is the fallback when
    // modelo matches no code in the catalogue; only the preview falls back, since modelo itself is
    // left alone and would be saved unchanged.
    ModelosVitrine::Modelo m = modelos.first();
    for (const ModelosVitrine::Modelo& candidato : modelos)
        if (candidato.codigo == modelo) {
            m = candidato;
            break;
        }
    previa->setPixmap(ModelosVitrine::desenharPrevia(m, QSize(144, 102)));
    // The label is set to rich text, so name and description are escaped: a name such as "A<B"
    // would otherwise be read as the start of a tag.
    resumoModelo->setText(QStringLiteral("<b>") + m.nome.toHtmlEscaped()
        + QStringLiteral("</b><br>") + m.descricao.toHtmlEscaped());
}

void VitrineDialog::escolherModelo()
{
    const QString codigo = ModeloVitrineDialog::escolher(this, modelo);
    // An empty code means no choice was made, so the current model and its preview stay. A new
    // code lives only in modelo until the dialog is accepted.
    if (codigo.isEmpty())
        return;
    modelo = codigo;
    mostrarModelo();
}

void VitrineDialog::escolherLogotipo()
{
    const QString arquivo = QFileDialog::getOpenFileName(
        this, QStringLiteral("Escolher o logotipo"), QString(), ModelosDocumento::filtroImagens());
    if (arquivo.isEmpty())
        return;
    QString erro;
    const QImage imagem = ModelosDocumento::prepararLogotipo(arquivo, &erro);
    // A null image is the failure signal, and erro carries the reason. Returning here leaves the
    // stored logo untouched.
    if (imagem.isNull()) {
        Caixas::alertar(this, QStringLiteral("Logotipo"), erro, Caixas::Formato::Simples);
        return;
    }
    // The image is stored as a data URI, the form mostrarLogotipo() takes apart. A failed write
    // does not return early: the label is redrawn from storage either way, so it shows what is
    // really kept and not the picture just chosen.
    if (!ModelosDocumento::gravarLogotipo(ModelosDocumento::imagemParaDataUri(imagem)))
        Caixas::alertar(this, QStringLiteral("Logotipo"),
            QStringLiteral("Não consegui guardar o logotipo."), Caixas::Formato::Simples);
    AnunciosView::mostrarLogotipo(logo);
}

void VitrineDialog::tirarLogotipo()
{
    // Removing is writing an empty string; it has no comma, so the redraw below ends in "sem
    // logotipo".
    if (!ModelosDocumento::gravarLogotipo(QString()))
        Caixas::alertar(this, QStringLiteral("Logotipo"),
            QStringLiteral("Não consegui tirar o logotipo."), Caixas::Formato::Simples);
    AnunciosView::mostrarLogotipo(logo);
}

void VitrineDialog::salvar()
{
    bool valido = false;
    const QString normal = Anuncios::validarDominio(dominio->text(), &valido);
    if (!valido) {
        Caixas::alertar(this, QStringLiteral("Domínio próprio"),
            QLatin1Char('"') + dominio->text().trimmed()
                + QStringLiteral("\" não parece um domínio (ex.: ") + exemploDeDominio()
                + QStringLiteral("), ou é um endereço do próprio Vindara. Confira, ou deixe em "
                                 "branco."),
            Caixas::Formato::Simples);
        dominio->setFocus();
        return;
    }
    // The normalized domain goes back into the field because vitrine() reads it from there. Before
    // this point the field holds whatever was typed.
    dominio->setText(normal);
    accept();
}

Anuncios::Vitrine VitrineDialog::vitrine() const
{
    // Starting from inicial carries over what has no widget here, such as slug and url_vitrine.
    // The text fields other than the domain are taken exactly as typed.
    Anuncios::Vitrine v = inicial;
    v.dominio = dominio->text();
    v.nome = nome->text();
    v.creci = creci->text();
    v.whatsapp = whatsapp->text();
    v.email = email->text();
    v.portal = portal->isChecked();
    v.formularios = formularios->isChecked();
    v.modelo = modelo;
    return v;
}

// Tells a failed read apart from having no logo, so a storage error is not presented as an empty
// logo.
void AnunciosView::mostrarLogotipo(QLabel* rotulo)
{
    bool leu = false;
    const QString uri = ModelosDocumento::logotipo(&leu);
    if (!leu) {
        rotulo->setPixmap(QPixmap());
        rotulo->setText(QStringLiteral("não foi possível ler o logotipo"));
        return;
    }
    // Only what follows the first comma is Base64: in "data:image/png;base64,QUJD" the comma is at
    // index 21 and the data starts at 22. With no comma the image stays null, and data that cannot
    // be decoded ends in the same "sem logotipo" text.
    const qsizetype virgula = uri.indexOf(QLatin1Char(','));
    const QImage imagem = virgula >= 0
        ? LeitorImagem::lerBytes(QByteArray::fromBase64(uri.mid(virgula + 1).toLatin1()),
            LeitorImagem::kFotoGuardada, false)
              .imagem
        : QImage();
    if (imagem.isNull()) {
        rotulo->setPixmap(QPixmap());
        rotulo->setText(QStringLiteral("sem logotipo"));
        return;
    }
    // The 6 pixels taken off each dimension leave room for the border. In the 160x60 label the box
    // is 154x54, so a 300x100 image becomes 154x51; smaller images are enlarged to fit.
    rotulo->setPixmap(QPixmap::fromImage(imagem).scaled(
        rotulo->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void AnunciosView::configurarVitrine()
{
    VitrineDialog dialogo(this);
    // The check comes before exec(), so default values are not offered for editing as if they were
    // the stored ones.
    if (!dialogo.lida()) {
        Caixas::alertar(this, QStringLiteral("Vitrine"),
            QStringLiteral("Não consegui ler a vitrine guardada:\n") + dialogo.erroLeitura(),
            Caixas::Formato::Simples);
        return;
    }
    QPointer<AnunciosView> tela(this);
    if (dialogo.exec() != QDialog::Accepted || !tela)
        return;
    // Gravar de novo: o que o site respondeu enquanto o diálogo estava aberto fica.
    bool lida = false;
    QString erroLido;
    Anuncios::Vitrine v = Anuncios::carregarVitrine(&lida, &erroLido);
    // Without a fresh record there is nothing to merge the edits into, and saving the dialog's
    // older copy could undo what changed meanwhile.
    if (!lida) {
        Caixas::alertar(this, QStringLiteral("Vitrine"),
            QStringLiteral("Não consegui ler a vitrine guardada; nada foi gravado:\n") + erroLido,
            Caixas::Formato::Simples);
        return;
    }
    const Anuncios::Vitrine escolhida = dialogo.vitrine();
    // Copies just the fields the user can edit, the same ones vitrine() fills; the others keep the
    // values just read. A new field in the dialog must be added in both places, or its edit is
    // lost here.
    v.dominio = escolhida.dominio;
    v.nome = escolhida.nome;
    v.creci = escolhida.creci;
    v.whatsapp = escolhida.whatsapp;
    v.email = escolhida.email;
    v.portal = escolhida.portal;
    v.formularios = escolhida.formularios;
    v.modelo = escolhida.modelo;
    QString erro;
    if (!Anuncios::salvarVitrine(v, &erro)) {
        Caixas::alertar(this, QStringLiteral("Vitrine"),
            QStringLiteral("Não consegui guardar a vitrine:\n") + erro, Caixas::Formato::Simples);
        return;
    }
    // Runs before the slug test, so the label is also refreshed when nothing is sent.
    atualizarRotuloVitrine();
    // Without a slug the work ends with the local save.
    if (v.slug.isEmpty())
        return;
    definirOcupado(true);
    // The callback holds the guarded pointer and not this: if the view is destroyed before the
    // reply, tela becomes null and nothing is touched.
    Anuncios::enviarVitrine(redeDaTela(), [tela](bool ok, const QString& mensagem) {
        if (!tela)
            return;
        // The busy state set before sending is cleared on success and failure alike, and ahead of
        // the message box, so the screen is not left busy behind it.
        tela->definirOcupado(false);
        tela->atualizarRotuloVitrine();
        if (ok)
            Caixas::informar(tela, QStringLiteral("Vitrine"), mensagem, Caixas::Formato::Simples);
        else
            Caixas::alertar(tela, QStringLiteral("Vitrine"),
                QStringLiteral("Guardei aqui, mas não consegui mandar ao site agora:\n\n")
                    + mensagem + QStringLiteral("\n\nVai junto na próxima publicação."),
                Caixas::Formato::Simples);
    });
}
