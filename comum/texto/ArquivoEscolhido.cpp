/*
 * Loads a whole file into memory under a byte ceiling. The size is checked before opening, then
 * again by the read itself, and both refusals build their text in grandeDemais. Each outcome
 * returns as a Lido whose falha separates success from failure.
 */
#include "ArquivoEscolhido.h"

#include "Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace ArquivoEscolhido {

namespace {

// `tamanho` < 0: o arquivo não diz o tamanho (não é um arquivo comum), e a
// leitura passou do teto.
Lido grandeDemais(qint64 tamanho, qint64 teto, const QString& oQue)
{
    QString tem
        = tamanho < 0 ? QStringLiteral("mais de ") + Texto::tamanho(teto) : Texto::tamanho(tamanho);
    QString limite = Texto::tamanho(teto);
    // Logo acima do teto, os dois arredondados quase não se distinguem: em bytes.
    if (tamanho >= 0 && tamanho - teto <= teto / 10) {
        // With a 10 MB ceiling, a file of 10485761 bytes would show "10 MB" on both sides of the
        // sentence.
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        tem = br.toString(tamanho) + QStringLiteral(" bytes");
        limite = br.toString(teto) + QStringLiteral(" bytes");
    }
    Lido r;
    r.falha = Falha::GrandeDemais;
    r.erro = QStringLiteral("O arquivo escolhido tem %1, e %2 não passa de %3: ele não foi lido. "
                            "Confira se escolheu o arquivo certo.")
                 .arg(tem, oQue, limite);
    return r;
}

} // namespace

Lido ler(const QString& caminho, qint64 teto, const QString& oQue)
{
    const QFileInfo info(caminho);
    // A pipe or device skips this check and depends on the bounded read below.
    if (info.isFile() && info.size() > teto)
        return grandeDemais(info.size(), teto, oQue);
    QFile arquivo(caminho);
    Lido r;
    if (!arquivo.open(QIODevice::ReadOnly)) {
        r.falha = Falha::NaoAbriu;
        r.erro = QStringLiteral("Não consegui abrir o arquivo escolhido (%1).")
                     .arg(arquivo.errorString());
        return r;
    }
    // The extra byte tells a file that exactly fills the ceiling from one that passes it.
    r.bytes = arquivo.read(teto + 1);
    if (r.bytes.size() > teto)
        return grandeDemais(-1, teto, oQue);
    if (arquivo.error() != QFileDevice::NoError) {
        r.falha = Falha::NaoLeu;
        // A partial read is dropped, so a failure never carries half a file.
        r.bytes.clear();
        r.erro = QStringLiteral("Não consegui ler o arquivo escolhido (%1).")
                     .arg(arquivo.errorString());
    }
    return r;
}

} // namespace ArquivoEscolhido
