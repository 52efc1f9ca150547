// O pacote que vai ao celular: o cabeçalho, os estados, os cômodos com os
// itens e, na saída com base, o estado na entrada e os pontos a fotografar.
#include "VistoriaCampo.h"

#include "ApiHttp.h"
#include "Imoveis.h"
#include "LeitorImagem.h"
#include "Vistorias.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>

namespace VistoriaCampo {

namespace {

// Builds the JSON package for the phone from the inspection data, encrypts it and sends it to the
// service. montarPacote gathers the header, the states and the rooms, with imovelDaVistoria and
// miniatura supplying the property text and the thumbnails; enviarPacote seals the result and
// makes the request. A failed database read stops the whole package, and an empty array carries
// that failure up to enviarPacote. A thumbnail that cannot be made is only left blank.
constexpr int limiteMs = 120000;
// The longest side in pixels, keeping proportions: a 4000 x 3000 photo becomes 320 x 240.
constexpr int ladoMiniatura = 320;

QString miniatura(const QString& caminho)
{
    if (caminho.isEmpty())
        return {};
    const QImage im = LeitorImagem::ler(caminho, LeitorImagem::kFotoGuardada, false).imagem;
    if (im.isNull())
        return {};
    // The JPEG is encoded in memory and returned as a data URI, so the phone needs no second
    // request for it.
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    if (!im.scaled(ladoMiniatura, ladoMiniatura, Qt::KeepAspectRatio, Qt::SmoothTransformation)
             .save(&buf, "JPEG", 60))
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

// O imóvel como o celular mostra; false (e o motivo em `erro`) quando o
// imóvel ou o endereço não foram lidos: o pacote não sai sem eles.
bool imovelDaVistoria(const Vistorias::Vistoria& v, QString* texto, QString* erro)
{
    bool lido = false;
    const qint64 idImovel = Vistorias::imovelDoContrato(v.id_contrato, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o imóvel do contrato para o pacote.");
        return false;
    }
    // No property on the contract is not a failure: the text stays empty and the package still
    // goes.
    if (idImovel <= 0)
        return true;
    const QString t = Imoveis::descricao(idImovel, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o imóvel da vistoria.");
        return false;
    }
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o endereço do imóvel para o pacote.");
        return false;
    }
    *texto = t;
    // The description may already hold the whole address; then it stays as it is.
    if (endereco.isEmpty() || t.contains(endereco))
        return true;
    // A descrição já termina com a rua e o número: o endereço completo entra
    // no lugar deles, sem repetir.
    const QString rua = endereco.section(QStringLiteral(" - "), 0, 0);
    // For "Casa - Rua A, 10" and the address "Rua A, 10 - Centro", the street part "Rua A, 10" is
    // cut from the end and the address appended, giving "Casa - Rua A, 10 - Centro". Without that
    // ending, the address is joined with " - ".
    if (!rua.isEmpty() && t.endsWith(rua))
        *texto = t.chopped(rua.size()) + endereco;
    else
        *texto = t.isEmpty() ? endereco : t + QStringLiteral(" - ") + endereco;
    return true;
}

} // namespace

QByteArray montarPacote(qint64 idVistoria, QString* erro)
{
    bool lido = false;
    const Vistorias::Vistoria v = Vistorias::carregar(idVistoria, &lido, erro);
    if (!lido)
        return {};
    QString imovel;
    // imovelDaVistoria writes to its error pointer without testing it, while erro here may be
    // null, so a local string stands between them.
    QString motivo;
    if (!imovelDaVistoria(v, &imovel, &motivo)) {
        if (erro)
            *erro = motivo;
        return {};
    }
    const QJsonObject cabecalho{{QStringLiteral("tipo"), v.tipo},
        {QStringLiteral("data"),
            v.data.isValid() ? v.data.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
        {QStringLiteral("imovel"), imovel}, {QStringLiteral("vistoriador"), v.vistoriador},
        {QStringLiteral("leitura_agua"), v.leitura_agua},
        {QStringLiteral("leitura_luz"), v.leitura_luz},
        {QStringLiteral("leitura_gas"), v.leitura_gas}, {QStringLiteral("chaves"), v.chaves},
        {QStringLiteral("observacoes"), v.observacoes}};

    QJsonArray estados;
    for (const auto& [codigo, nome] : Vistorias::estados())
        if (!codigo.isEmpty())
            estados.append(
                QJsonObject{{QStringLiteral("codigo"), codigo}, {QStringLiteral("nome"), nome}});

    // The comparison with the entry inspection exists only for an exit inspection that points to a
    // base.
    const bool comBase = v.tipo == QLatin1String("saida") && v.id_base > 0;
    // The key is the room name plus the item name, not the ids, because the two inspections have
    // separate rows. An item renamed in one of them finds no match and gets an empty entry state.
    QHash<QPair<QString, QString>, QString> naEntrada;
    QMultiHash<qint64, Vistorias::Par> paresPorComodo;
    if (comBase) {
        // Sem o estado na entrada o celular mostraria a base em branco: nada vai.
        naEntrada = Vistorias::estadosNaBase(v.id_base, &lido, erro);
        // The pairs are read only if the states were: a second successful read would set lido back
        // to true and hide the first failure.
        const QList<Vistorias::Par> pares
            = lido ? Vistorias::pares(idVistoria, &lido, erro) : QList<Vistorias::Par>();
        if (!lido)
            return {};
        // Na ordem da lista: o QMultiHash devolve do último para o primeiro.
        for (auto it = pares.crbegin(); it != pares.crend(); ++it)
            paresPorComodo.insert(it->id_comodo_saida, *it);
    }

    const QList<Vistorias::Comodo> cs = Vistorias::comodos(idVistoria, &lido, erro);
    if (!lido)
        return {};
    QJsonArray comodos;
    for (const Vistorias::Comodo& c : cs) {
        QJsonArray itens;
        for (const Vistorias::Item& i : c.itens) {
            QJsonObject o{{QStringLiteral("id"), i.id}, {QStringLiteral("nome"), i.nome},
                {QStringLiteral("estado"), i.estado}, {QStringLiteral("observacao"), i.observacao}};
            if (comBase)
                o.insert(QStringLiteral("estado_entrada"), naEntrada.value({c.nome, i.nome}));
            itens.append(o);
        }
        // Only the count goes to the phone, yet a failed read still stops the package, since 0
        // would wrongly say that the room has no photos.
        const int fotos = int(Vistorias::fotosDoComodo(idVistoria, c.id, &lido).size());
        if (!lido) {
            if (erro)
                *erro = QStringLiteral("Não foi possível ler as fotos do cômodo %1.").arg(c.nome);
            return {};
        }
        QJsonObject comodo{{QStringLiteral("id"), c.id}, {QStringLiteral("nome"), c.nome},
            {QStringLiteral("fotos"), fotos}, {QStringLiteral("itens"), itens}};
        // The points field is left out when the room has no pairs. Pairs 1, 2, 3 were inserted as
        // 3, 2, 1, so values() gives them back as 1, 2, 3.
        if (comBase && paresPorComodo.contains(c.id)) {
            QJsonArray pontos;
            for (const Vistorias::Par& p : paresPorComodo.values(c.id))
                pontos.append(QJsonObject{{QStringLiteral("ponto"), p.numero},
                    {QStringLiteral("foto_entrada"), p.foto_entrada},
                    {QStringLiteral("miniatura"),
                        miniatura(Vistorias::caminhoFoto(v.id_base, p.foto_entrada, false))},
                    {QStringLiteral("tem_foto_saida"), !p.foto_saida.isEmpty()}});
            comodo.insert(QStringLiteral("pontos"), pontos);
        }
        comodos.append(comodo);
    }
    // A successful package is never empty, as it has at least these four fields; that is why
    // callers can read an empty array as failure.
    return QJsonDocument(
        QJsonObject{{QStringLiteral("formato"), 1}, {QStringLiteral("vistoria"), cabecalho},
            {QStringLiteral("estados"), estados}, {QStringLiteral("comodos"), comodos}})
        .toJson(QJsonDocument::Compact);
}

// The -1 failures call resposta before this function returns, so a caller must be ready to be
// answered at once.
void enviarPacote(const QByteArray& verbo, const QString& caminho, const QByteArray& chave,
    qint64 idVistoria, int dias, const RespostaHttp& resposta)
{
    QString naoLido;
    const QByteArray pacote = montarPacote(idVistoria, &naoLido);
    if (pacote.isEmpty())
        return resposta(-1, {}, naoLido);
    const QByteArray envelope = cifrar(chave, rotuloPacote(), pacote);
    if (envelope.isEmpty())
        return resposta(-1, {}, QStringLiteral("Não consegui cifrar o pacote."));
    // The hash covers the encrypted envelope, the same bytes that travel, not the JSON inside it.
    ApiHttp::Cabecalhos cabecalhos{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")},
        {QByteArrayLiteral("X-Conteudo-Sha256"), sha256Hex(envelope).toLatin1()}};
    // Zero or negative days send no expiry header, and larger values are capped: 45 goes out as
    // 30.
    if (dias > 0)
        cabecalhos.append({QByteArrayLiteral("X-Expira-Dias"), QByteArray::number(qMin(dias, 30))});
    // The callback keeps its own copy of resposta, because the reference received here may be gone
    // when the reply arrives.
    ApiHttp::requisitarBinario(
        rede(), verbo, caminho, envelope, cabecalhos,
        [resposta](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            resposta(status, json, erro);
        },
        limiteMs);
}

} // namespace VistoriaCampo
