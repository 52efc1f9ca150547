// A planta do loteamento, as marcas dos lotes nela e a limpeza de tudo.
#include "Loteamentos.h"

#include "LeitorImagem.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QBuffer>
#include <QTransform>
#include <QVariant>

namespace Loteamentos {

namespace {

// Limit in bytes of the JPEG before base64, which grows it by a third: 2,560,000 bytes become
// 3,413,336 characters in imagem_b64.
constexpr qsizetype maximoJpeg = 2560000;

// The bytes are collected in memory; when the encoder writes nothing the array stays empty, and
// gravarPlanta refuses an empty result.
QByteArray jpeg(const QImage& imagem, int qualidade)
{
    QByteArray dados;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "JPG", qualidade);
    return dados;
}

// Only shrinks, keeping the proportions: with lado 4000, an 8000 x 3000 image becomes 4000 x 1500
// and a 1200 x 900 one comes back as it was.
QImage caber(const QImage& imagem, int lado)
{
    if (qMax(imagem.width(), imagem.height()) <= lado)
        return imagem;
    return imagem.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// A null image has two meanings, so the caller must look at ok first: false is a failed read, true
// is a subdivision without a plan.
QImage planta(qint64 idGrupo, bool* ok, QString* erro)
{
    const QString b64
        = Sql::valor(QStringLiteral("SELECT imagem_b64 FROM loteamento_planta WHERE id_grupo = ?"),
            {idGrupo}, ok, erro)
              .toString();
    // apagarTudo leaves an empty string in the row, so empty text counts as "no plan" and not as
    // an error.
    if (!*ok || b64.isEmpty())
        return {};
    return LeitorImagem::lerBytes(
        QByteArray::fromBase64(b64.toLatin1()), LeitorImagem::kPlantaGuardada, false)
        .imagem;
}

bool gravarPlanta(qint64 idGrupo, const QImage& imagem, QString* erro)
{
    if (imagem.isNull()) {
        *erro = QStringLiteral("A imagem da planta está vazia.");
        return false;
    }
    // JPEG has no transparency, so the alpha channel is dropped here, before encoding.
    QImage copia = caber(imagem, 4000).convertToFormat(QImage::Format_RGB32);
    QByteArray dados;
    // The first quality that fits wins: if 80 gives 3.1 million bytes and 70 gives 2.4 million, 70
    // is what gets stored.
    for (const int qualidade : {80, 70, 60, 50}) {
        dados = jpeg(copia, qualidade);
        if (dados.size() <= maximoJpeg)
            break;
    }
    // Even quality 50 was too large, so pixels are cut instead: 4000 x 2000 falls to 3000 x 1500,
    // about 56% of the pixels.
    if (dados.size() > maximoJpeg) {
        copia = caber(copia, 3000);
        dados = jpeg(copia, 60);
    }
    if (dados.isEmpty()) {
        *erro = QStringLiteral("Não foi possível gravar a planta: a imagem não virou JPEG.");
        return false;
    }
    QString erroBanco;
    // One row per subdivision: a second plan replaces the first. The width and height stored are
    // those of the reduced copy, not of the image received.
    if (!Sql::executar(QStringLiteral("INSERT INTO loteamento_planta (id_grupo, imagem_b64, "
                                      "largura, altura, alterado_em) VALUES (?, ?, ?, ?, ?) ON "
                                      "CONFLICT(id_grupo) DO UPDATE SET imagem_b64 = "
                                      "excluded.imagem_b64, largura = excluded.largura, altura = "
                                      "excluded.altura, alterado_em = excluded.alterado_em"),
            {idGrupo, QString::fromLatin1(dados.toBase64()), copia.width(), copia.height(),
                Relogio::agoraTexto()},
            &erroBanco)) {
        *erro = QStringLiteral("Não foi possível gravar a planta: ") + erroBanco;
        return false;
    }
    return true;
}

// The position is a fraction of the plan's width and height, so it survives a change of image
// size. A negative value removes the mark, which is how apagarTudo calls it; 1.02 is stored as 1.
bool marcarNaPlanta(qint64 idImovel, double x, double y, QString* erro)
{
    const auto coordenada = [](double v) {
        // A typed QVariant without a value is bound as SQL NULL, and girarMarcas skips the rows
        // where mapa_x is NULL.
        return v < 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(qBound(0.0, v, 1.0));
    };
    return Sql::executar(QStringLiteral("INSERT INTO lote_dados (id_imovel, mapa_x, mapa_y) VALUES "
                                        "(?, ?, ?) ON CONFLICT(id_imovel) DO UPDATE SET mapa_x = "
                                        "excluded.mapa_x, mapa_y = excluded.mapa_y"),
        {idImovel, coordenada(x), coordenada(y)}, erro);
}

// Turns the image and the marks together. Both writes sit between opening the transaction and
// confirmar, because a turned plan with unturned marks would show the lots in the wrong places.
bool girarMarcas(qint64 idGrupo, QString* erro)
{
    bool lida = false;
    QString erroLeitura;
    const QImage atual = planta(idGrupo, &lida, &erroLeitura);
    if (!lida) {
        *erro = QStringLiteral("Não foi possível ler a planta: ") + erroLeitura;
        return false;
    }
    if (atual.isNull()) {
        *erro = QStringLiteral("O loteamento ainda não tem planta.");
        return false;
    }
    Transacao t;
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    // A clockwise quarter turn makes a 4000 x 3000 plan 3000 x 4000, and a mark at (0.2, 0.1) has
    // to go to (0.9, 0.2), which the UPDATE below does.
    if (!gravarPlanta(idGrupo, atual.transformed(QTransform().rotate(90)), erro))
        return false;
    // Os dois lados da direita leem os valores de antes: (x, y) vira (1 - y, x).
    if (!Sql::executar(QStringLiteral("UPDATE lote_dados SET mapa_x = 1 - mapa_y, mapa_y = mapa_x "
                                      "WHERE mapa_x IS NOT NULL AND id_imovel IN (SELECT id FROM "
                                      "imoveis WHERE id_grupo = ?)"),
            {idGrupo}, erro))
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return true;
}

// Goes from the drawing to the lots, the remaining marks and the plan, and stops at the first
// failure. resultado is reset first, so it counts just this run, including what was done before a
// failure.
bool apagarTudo(qint64 idGrupo, ResultadoLimpeza& resultado, QString* erro)
{
    resultado = ResultadoLimpeza();
    bool ok = false;
    const bool comContornos = !carregarDesenho(idGrupo, &ok).contornos.isEmpty();
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ler o desenho do loteamento.");
        return false;
    }
    if (comContornos && !apagarDesenho(idGrupo, &resultado.contornosApagados, erro))
        return false;
    const QList<qint64> livres = lotesSemVinculo(idGrupo, &ok);
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ver quais lotes estão livres para apagar.");
        return false;
    }
    if (!excluirLote(livres, &resultado.lotesApagados, erro))
        return false;
    // Read again after the deletion, so only the lots that stayed are counted and lose their
    // marks.
    const QList<Lote> restantes = lotes(idGrupo, &ok);
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ler os lotes que ficaram.");
        return false;
    }
    for (const Lote& l : restantes) {
        ++resultado.lotesRestantes;
        if (l.marcado() && !marcarNaPlanta(l.idImovel, -1, -1, erro))
            return false;
    }
    // A row whose image was already emptied does not count, so plantaApagada becomes true only
    // when there was an image to erase.
    const qint64 comPlanta = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta "
                                                        "WHERE id_grupo = ? AND imagem_b64 <> ''"),
        {idGrupo}, &ok);
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ver se o loteamento tem planta.");
        return false;
    }
    if (comPlanta > 0) {
        QString erroBanco;
        if (!Sql::executar(QStringLiteral("UPDATE loteamento_planta SET imagem_b64 = '', largura = "
                                          "0, altura = 0, alterado_em = ? WHERE id_grupo = ?"),
                {Relogio::agoraTexto(), idGrupo}, &erroBanco)) {
            *erro = QStringLiteral("Não foi possível apagar a planta: ") + erroBanco;
            return false;
        }
        resultado.plantaApagada = true;
    }
    return true;
}

} // namespace Loteamentos
