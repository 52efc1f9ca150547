// Desenha um modelo de documento num processo à parte, para o teste dos
// modelos hostis medir com limite de memória e de tempo:
//   vindara-desenhar-modelo pdf|editor|previa <modelo.html> <saida>
// pdf: grava o PDF em <saida>. editor e previa: abrem a tela de verdade e
// gravam em <saida> o tamanho de cada imagem que o texto carregou, uma por
// linha ("LxA"). Sai com 0 (desenhado), 3 (modelo recusado) ou 1 (falha).
#include "Caixas.h"
#include "EmitirDocumentoDialog.h"
#include "ModelosDocumento.h"
#include "ModelosDocumentoDialog.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextStream>

#include <memory>

namespace {

// Os tamanhos das imagens que o documento tem, como o texto as desenharia.
QByteArray imagensCarregadas(QTextDocument* doc)
{
    QByteArray r;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QVariant v
                = doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            const QImage img = v.value<QImage>();
            r += QByteArray::number(img.width()) + 'x' + QByteArray::number(img.height()) + '\n';
        }
    }
    return r;
}

bool gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int desenharNaTela(const QString& modo, const QString& html, const QString& saida)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return 1;
    ModelosDocumento::Config c;
    c.nomeAplicacao = QStringLiteral("Teste");
    c.contextos = {QStringLiteral("pessoa")};
    c.modelosPadrao = [] {};
    c.podeEditarModelos = [] { return true; };
    ModelosDocumento::configurar(c);
    ModelosDocumento::garantirTabela();
    ModelosDocumento::criarModelo(QStringLiteral("Hostil"), QStringLiteral("pessoa"), html);
    // Nenhuma caixa fica esperando alguém: responde o padrão.
    Caixas::definirRespondedor([](const Caixas::Pedido& p) { return p.padrao; });

    std::unique_ptr<QDialog> tela;
    if (modo == QLatin1String("editor"))
        tela = std::make_unique<ModelosDocumentoDialog>();
    else
        tela = std::make_unique<EmitirDocumentoDialog>(
            QStringLiteral("pessoa"), 1, QStringLiteral("Teste"),
            [saida](const QString&, const QByteArray& pdf, QString*) {
                return gravar(saida + QStringLiteral(".pdf"), pdf);
            },
            QString());
    tela->show();
    tela->grab(); // desenha de verdade, com as imagens
    QTextEdit* texto = tela->findChild<QTextEdit*>(modo == QLatin1String("editor")
            ? QStringLiteral("editorModelo")
            : QStringLiteral("previa"));
    if (!texto)
        return 1;
    if (modo == QLatin1String("previa")) {
        for (QPushButton* b : tela->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Gerar PDF") && b->isEnabled())
                b->click();
    }
    if (!gravar(saida, imagensCarregadas(texto->document())))
        return 1;
    return ModelosDocumento::modeloAceitavel(html) ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 1;
    const QString modo = args.at(1);
    QFile arquivo(args.at(2));
    if (!arquivo.open(QIODevice::ReadOnly))
        return 1;
    const QString html = QString::fromUtf8(arquivo.readAll());
    if (modo == QLatin1String("pdf")) {
        QString erro;
        const QByteArray pdf = ModelosDocumento::modeloParaPdf(html, &erro);
        if (pdf.isEmpty()) {
            QTextStream(stdout) << erro << '\n';
            return erro.isEmpty() ? 1 : 3;
        }
        return gravar(args.at(3), pdf) ? 0 : 1;
    }
    if (modo == QLatin1String("editor") || modo == QLatin1String("previa"))
        return desenharNaTela(modo, html, args.at(3));
    return 1;
}
