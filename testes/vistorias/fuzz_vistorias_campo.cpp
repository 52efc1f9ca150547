// O que o serviço do celular manda, estragado, contra a leitura do programa,
// compilada com os sanitizadores de endereço e de comportamento indefinido: a
// página do registro, os campos de cada lançamento e o envelope cifrado. Cada
// entrada termina logo, sem erro de memória; a página sai em ordem, no tamanho
// pedido e só com números que valem; um envelope mexido nunca abre.
#include "CorpusEstragado.h"
#include "DoServico.h"
#include "VistoriaCampo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMaior = qint64(1) << 53;
constexpr int kPorPagina = 3;
const QByteArray kChave(32, '\x42');

const char* conferirJson(const QByteArray& d)
{
    const QJsonObject o = QJsonDocument::fromJson(d).object();
    bool mais = false;
    const QList<VistoriaCampo::Entrada> entradas
        = VistoriaCampo::lerLancamentos(o, kPorPagina, &mais);
    if (entradas.size() > kPorPagina)
        return "página maior que a pedida";
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        // 0 é a marca do número que não vale (a entrada é recusada).
        if (entradas[i].seq < 0 || entradas[i].seq > kMaior)
            return "seq fora do intervalo";
        if (i > 0 && entradas[i - 1].seq > entradas[i].seq)
            return "entradas fora de ordem";
        const QString& id = entradas[i].id;
        if (DoServico::nomeSimples(id)
            && (id.contains(QLatin1Char('/')) || id == QLatin1String("..") || id.size() > 60))
            return "id que sai da pasta";
    }
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const qint64 n = VistoriaCampo::idNumerico(it.value());
        if (n < 0 || n > kMaior)
            return "id numérico fora do intervalo";
        if (VistoriaCampo::idProvisorio(it.value()).size() > 60)
            return "id provisório comprido demais";
        if (VistoriaCampo::lerTexto(o, it.key(), 80).size() > 80)
            return "texto maior que o limite";
    }
    return nullptr;
}

const char* conferir(const QByteArray& d)
{
    if (const char* falha = conferirJson(d))
        return falha;
    // O mesmo texto num envelope, com um byte trocado: não abre.
    const QByteArray rotulo = VistoriaCampo::rotuloArquivo(QStringLiteral("C0D1G0"), "a");
    const QByteArray envelope = VistoriaCampo::cifrar(kChave, rotulo, d);
    if (envelope.isEmpty())
        return "não cifrou";
    bool ok = false;
    if (VistoriaCampo::decifrar(kChave, rotulo, envelope, &ok) != d || !ok)
        return "o envelope certo não abriu";
    QByteArray mexido = envelope;
    const qsizetype pos = qsizetype(qHash(d) % quint64(mexido.size()));
    mexido[pos] = char(mexido[pos] ^ 0x01);
    ok = true;
    if (!VistoriaCampo::decifrar(kChave, rotulo, mexido, &ok).isEmpty() || ok)
        return "um envelope mexido abriu";
    // E os próprios bytes como se fossem um envelope.
    ok = true;
    VistoriaCampo::decifrar(kChave, rotulo, d, &ok);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return CorpusEstragado::rodar(argc, argv, 66, 2000, conferir);
}
