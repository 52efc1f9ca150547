/*
 * Builds the about box: a rich-text header with version, database version and site links, a list
 * of the bundled libraries with their licences, and a row of buttons. The constructor does all the
 * work, with the helpers above it turning addresses and library entries into HTML. The site
 * addresses come from the configuration, with built-in defaults to fall back on. The licence
 * folder is computed in one place, so the links in the list and the button that opens the folder
 * point to the same path.
 */
#include "SobreDialog.h"

#include "Caixas.h"
#include "CfgApp.h"
#include "DbLocal.h"
#include "Relogio.h"
#include "Versao.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One entry of the licence list. The fields hold plain text, not HTML: listaDeBibliotecas escapes
// them when it builds each paragraph.
struct Biblioteca
{
    QString nome;
    QString papel;
    QString licenca;
    QString arquivo; // em licencas/
};

// Gives the short text shown for a link. An address without a scheme, such as "site/pagina",
// parses as a path with an empty host, so the whole text is shown instead of a blank link.
QString dominio(const QString& endereco)
{
    const QString host = QUrl(endereco).host();
    return host.isEmpty() ? endereco : host;
}

QString link(const QString& endereco, const QString& texto)
{
    // Both values are escaped, so a quote in the address cannot end the href early. They go in
    // through a single arg call, which fills both markers in one pass: a "%2" inside the address
    // stays as it is.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(endereco.toHtmlEscaped(), texto.toHtmlEscaped());
}

QString listaDeBibliotecas()
{
    const QString pasta = SobreDialog::pastaLicencas();
    // qVersion() gives the version of the Qt loaded at run time, which can differ from the one the
    // program was built with when the libraries are exchanged.
    const QList<Biblioteca> bibliotecas = {
        {QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
            QStringLiteral("interface, rede e banco de dados local"),
            QStringLiteral(
                "Licença: GNU LGPL versão 3 (texto completo da LGPL-3.0 e da GPL-3.0 na "
                "pasta licencas). O Vindara usa o Qt em bibliotecas separadas, que podem "
                "ser trocadas por outras versões compatíveis."),
            QStringLiteral("Qt.txt")},
        {QStringLiteral("SQLite"), QStringLiteral("banco de dados local (incluído no Qt)"),
            QStringLiteral("Domínio público."), QStringLiteral("SQLite.txt")},
        {QStringLiteral("libsodium"), QStringLiteral("senha de acesso e criptografia do backup"),
            QStringLiteral("Licença: ISC."), QStringLiteral("libsodium.txt")},
        {QStringLiteral("QR Code generator library"),
            QStringLiteral("QR Code da nota fiscal e do PIX"), QStringLiteral("Licença: MIT."),
            QStringLiteral("qrcodegen.txt")},
        {QStringLiteral("OpenSSL"),
            QStringLiteral("assinatura da nota fiscal com o certificado digital"),
            QStringLiteral("Licença: Apache 2.0."), QStringLiteral("OpenSSL.txt")},
        {QStringLiteral("zlib"), QStringLiteral("compressão do backup"),
            QStringLiteral("Licença: zlib."), QStringLiteral("zlib.txt")},
        {QStringLiteral("QtKeychain"), QStringLiteral("guarda do token no chaveiro do sistema"),
            QStringLiteral("Licença: BSD (3 cláusulas)."), QStringLiteral("QtKeychain.txt")},
    };
    QString html = QStringLiteral(
        "<p>O Vindara usa os componentes abaixo. Os textos completos das suas licenças estão na "
        "pasta <b>licencas</b>, junto do programa (botão \"Ver licenças\").</p>");
    for (const Biblioteca& b : bibliotecas) {
        // The fourth value is already HTML made by link(), so it must not be escaped again, or the
        // tag would show up as text.
        html += QStringLiteral("<p><b>%1</b> — %2<br>%3 %4</p>")
                    .arg(b.nome.toHtmlEscaped(), b.papel.toHtmlEscaped(), b.licenca.toHtmlEscaped(),
                        link(QUrl::fromLocalFile(pasta + QLatin1Char('/') + b.arquivo).toString(),
                            QStringLiteral("texto da licença")));
    }
    return html;
}

} // namespace

SobreDialog::SobreDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sobre o Vindara"));
    setMinimumSize(560, 520);
    // The layout is installed on the dialog, and the widgets below have the dialog as parent, so
    // they are all destroyed with it and need no delete.
    auto* layout = new QVBoxLayout(this);

    // Os endereços só vão nos links da caixa: sem eles lidos, ficam os de sempre.
    const QString padraoFabricante = QStringLiteral("https://orvalis.invalid");
    const QString padraoProduto = QStringLiteral("https://vindara.invalid");
    CfgApp::Leitura cfg;
    QString siteFabricante = cfg.ler(QStringLiteral("site_fabricante"), padraoFabricante);
    QString siteProduto = cfg.ler(QStringLiteral("site_produto"), padraoProduto);
    // Checked once after both reads: if it reports a failure, both addresses return to their
    // defaults, even if one of them had been read, so the box never mixes a read value with a
    // failed one.
    if (!cfg.ok()) {
        qWarning().noquote() << "[Sobre] os endereços dos sites não foram lidos:" << cfg.erro();
        siteFabricante = padraoFabricante;
        siteProduto = padraoProduto;
    }
    // Cada linha com o seu valor: um endereço com "%20" não vira marcador.
    const QStringList linhas = {
        QStringLiteral("<h2>Vindara</h2>Locação, venda e condomínio"),
        QStringLiteral("Versão %1 · banco de dados v%2")
            .arg(Versao::texto())
            .arg(DbLocal::versaoAtual()),
        QStringLiteral(" ") + link(siteFabricante, dominio(siteFabricante)),
        QStringLiteral("© %1 Orvalis. Todos os direitos reservados.").arg(Relogio::hoje().year()),
        link(siteProduto, dominio(siteProduto)),
    };
    auto* cabecalho = new QLabel(linhas.join(QStringLiteral("<br>")), this);
    cabecalho->setObjectName(QStringLiteral("cabecalhoSobre"));
    // Set explicitly so that the label doesn't have to guess the format from the text.
    cabecalho->setTextFormat(Qt::RichText);
    cabecalho->setOpenExternalLinks(true);
    layout->addWidget(cabecalho);

    auto* lista = new QTextBrowser(this);
    lista->setObjectName(QStringLiteral("bibliotecas"));
    lista->setOpenExternalLinks(true);
    lista->setHtml(listaDeBibliotecas());
    // The stretch of 1 gives the list the extra height when the dialog grows.
    layout->addWidget(lista, 1);

    // Created without a parent; addLayout below hands it over to the main layout.
    auto* botoes = new QHBoxLayout;
    auto* sobreQt = new QPushButton(QStringLiteral("Sobre o Qt"), this);
    sobreQt->setToolTip(QStringLiteral("Informações oficiais do Qt e da licença dele"));
    auto* licencas = new QPushButton(QStringLiteral("Ver licenças"), this);
    licencas->setToolTip(QStringLiteral("Abre a pasta com os textos completos das licenças"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addStretch();
    botoes->addWidget(sobreQt);
    botoes->addWidget(licencas);
    botoes->addSpacing(20);
    botoes->addWidget(fechar);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(sobreQt, &QPushButton::clicked, this,
        [this] { QMessageBox::aboutQt(this, QStringLiteral("Sobre o Qt")); });
    connect(licencas, &QPushButton::clicked, this, &SobreDialog::abrirPasta);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
}

QString SobreDialog::pastaLicencas()
{
    // Relative to the executable, not to the working directory, so it doesn't depend on where the
    // program was started from. It needs the QApplication to exist already.
    return QApplication::applicationDirPath() + QStringLiteral("/licencas");
}

void SobreDialog::abrirPasta()
{
    const QString pasta = pastaLicencas();
    // Without the folder, the message shows the full path that was tried, so the user can see
    // where it was expected.
    if (QDir(pasta).exists()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(pasta));
        return;
    }
    Caixas::informar(this, QStringLiteral("Licenças"),
        QStringLiteral("A pasta \"licencas\" não foi encontrada junto do programa:\n") + pasta);
}
