// Os imóveis que combinam com o perfil de um interessado e a mensagem que os
// oferece pelo WhatsApp.
#include "Crm.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Texto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace Crm {

namespace {

// Fora do valor: acima de 110% do máximo ou abaixo de 90% do mínimo, em
// inteiros (valor × 10 contra limite × 11 ou × 9).
bool foraDoValor(qint64 valor, qint64 minimo, qint64 maximo)
{
    // A value of zero or less counts as unknown and isn't excluded.
    if (valor <= 0)
        return false;
    // With a maximum of 200000, 220000 still passes (2200000 is not above 2200000) and 220001 is
    // out. A zero maximum means no upper limit.
    if (maximo > 0 && valor * 10 > maximo * 11)
        return true;
    // With a minimum of 100000, 90000 still passes (900000 is not above 900000) and 89999 is out.
    return minimo > 0 && minimo * 9 > valor * 10;
}

// Cidades e bairros se repetem por milhares de imóveis: cada texto diferente é
// normalizado uma vez.
struct Normalizados
{
    QHash<QString, QString> vistos;
    QString operator()(const QString& texto)
    {
        // The key is the text exactly as stored, so "Centro" and "CENTRO" are normalised
        // separately even if both give the same result.
        auto it = vistos.constFind(texto);
        if (it == vistos.cend())
            it = vistos.insert(texto, normalizar(texto));
        return *it;
    }
};

QString listaJson(const QStringList& valores)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(valores)).toJson(QJsonDocument::Compact));
}

// Os textos gravados das cidades e dos bairros dos imóveis ativos que, sem acento nem
// caixa, são a cidade e os bairros do perfil: o banco compara os textos como estão
// gravados e só traz os imóveis do lugar.
bool lugaresGravados(const QString& cidade, const QSet<QString>& bairros, QStringList* cidades,
    QStringList* bairrosGravados, QString* erro)
{
    // With no place in the profile both lists stay empty and the caller's flags switch the place
    // filters off. cidade and bairros must arrive already normalised.
    if (cidade.isEmpty() && bairros.isEmpty())
        return true;
    QSqlQuery q;
    q.setForwardOnly(true);
    // When only one of the two is wanted, only its column is read, which gives fewer distinct
    // rows. The NULL keeps two columns in both queries.
    const QString coluna = cidade.isEmpty() ? QStringLiteral("bairro") : QStringLiteral("cidade");
    if (!Sql::executar(q,
            cidade.isEmpty() || bairros.isEmpty()
                ? QStringLiteral("SELECT DISTINCT %1, NULL FROM imoveis WHERE ativo = 1")
                      .arg(coluna)
                : QStringLiteral("SELECT DISTINCT cidade, bairro FROM imoveis WHERE ativo = 1"),
            {}, erro))
        return false;
    Normalizados normalizado;
    QSet<QString> vistasCidades, vistosBairros;
    while (q.next()) {
        const QString primeiro = q.value(0).toString();
        const QString bairro = cidade.isEmpty() ? primeiro : q.value(1).toString();
        // DISTINCT works on the pair, so a city comes back once for each of its neighbourhoods;
        // the set lets each spelling be tested and added once.
        if (!cidade.isEmpty() && !vistasCidades.contains(primeiro)) {
            vistasCidades.insert(primeiro);
            if (normalizado(primeiro) == cidade)
                *cidades << primeiro;
        }
        if (!bairros.isEmpty() && !vistosBairros.contains(bairro)) {
            vistosBairros.insert(bairro);
            if (bairros.contains(normalizado(bairro)))
                *bairrosGravados << bairro;
        }
    }
    return true;
}

} // namespace

// Runs in stages: find the stored spellings of the places, let SQL narrow the properties, check
// each row again here, then score, describe and sort the offers. An empty list can mean no match
// or a failed read, and only ok tells them apart; ok may be null.
QList<ImovelCompativel> imoveisCompativeis(const Interessado& p, bool* ok)
{
    QSet<QString> bairros;
    for (const QString& b : p.bairros.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Pieces that normalise to nothing are dropped; an empty key would switch the
        // neighbourhood filter on without naming one.
        const QString chave = normalizar(b);
        if (!chave.isEmpty())
            bairros.insert(chave);
    }
    const QString cidade = normalizar(p.cidade);
    const bool querAluguel
        = p.negocio == QLatin1String("aluguel") || p.negocio == QLatin1String("ambos");
    const bool querVenda
        = p.negocio == QLatin1String("venda") || p.negocio == QLatin1String("ambos");

    // O banco já deixa de fora os tipos, quartos e vagas que não servem (os
    // tipos do perfil e os que têm um deles por base; quartos e vagas só
    // quando são inteiros, o resto fica para a conferência abaixo).
    QStringList tipos = p.tipos;
    // p.tipos itself stays as it was, because the score below favours a type chosen by name over
    // one matched through its base.
    if (!p.tipos.isEmpty())
        for (const auto& [codigo, rotulo] : Imoveis::tipos())
            if (p.tipos.contains(Imoveis::tipoBase(codigo)) && !tipos.contains(codigo))
                tipos << codigo;
    QString erro;
    QStringList cidades, bairrosGravados;
    if (!lugaresGravados(cidade, bairros, &cidades, &bairrosGravados, &erro)) {
        if (ok)
            *ok = false;
        qWarning().noquote() << "[Crm] imóveis que combinam:" << erro;
        return {};
    }
    // Each "? = 0 OR" pair is a switch and its list. The place switches follow the profile, not
    // the spellings found: a city with no stored match gives an empty list and no rows, rather
    // than properties from everywhere.
    QSqlQuery r;
    r.setForwardOnly(true);
    const bool rodou = Sql::executar(r,
        QStringLiteral(
            "SELECT i.id, i.tipo, i.bairro, i.cidade, i.quartos, i.vagas, a.situacao, "
            "a.negocio, a.valor_aluguel, a.valor_venda, a.url, EXISTS (SELECT 1 FROM "
            "contratos c JOIN contrato_pessoas cp ON cp.id_contrato = c.id AND "
            "cp.papel = 'locatario' JOIN pessoas p ON p.id = cp.id_pessoa WHERE "
            "c.situacao = 'ativo' AND c.id_imovel = i.id) FROM imoveis i LEFT "
            "JOIN anuncios a ON a.id_imovel = i.id WHERE i.ativo = 1 AND (? = 0 OR "
            "i.tipo IN (SELECT value FROM json_each(?))) AND (typeof(i.quartos) <> "
            "'integer' OR MAX(i.quartos, 0) >= ?) AND (typeof(i.vagas) <> 'integer' OR "
            "MAX(i.vagas, 0) >= ?) AND (? = 0 OR i.cidade IN (SELECT value FROM json_each(?))) "
            "AND (? = 0 OR i.bairro IN (SELECT value FROM json_each(?)))"),
        {tipos.isEmpty() ? 0 : 1, listaJson(tipos), p.quartos, p.vagas, cidade.isEmpty() ? 0 : 1,
            listaJson(cidades), bairros.isEmpty() ? 0 : 1, listaJson(bairrosGravados)},
        &erro);
    if (ok)
        *ok = rodou;
    if (!rodou) {
        qWarning().noquote() << "[Crm] imóveis que combinam:" << erro;
        return {};
    }

    QHash<QString, QString> rotulos;
    for (const auto& [codigo, rotulo] : Imoveis::tipos())
        rotulos.insert(codigo, rotulo);
    Normalizados normalizado;
    QList<ImovelCompativel> lista;
    while (r.next()) {
        const qint64 id = r.value(0).toLongLong();
        const QString situacao = r.value(6).toString();
        // The LEFT JOIN keeps properties without an advert, and their advert columns come back
        // null.
        const bool temAnuncio = !situacao.isEmpty();
        const bool publicado = situacao == QLatin1String("publicado");
        QString negocioAnuncio = r.value(7).toString();
        if (negocioAnuncio.isEmpty())
            negocioAnuncio = QStringLiteral("aluguel");
        // Alugado: um contrato ativo com locatário.
        const bool aluguel = querAluguel && !r.value(11).toBool()
            && !(temAnuncio && negocioAnuncio == QLatin1String("venda"));
        // A sale needs an advert that says so. An advert with a deal other than "aluguel" or
        // "venda" passes both tests and can yield two offers for one property.
        const bool venda = querVenda && temAnuncio && negocioAnuncio != QLatin1String("aluguel");
        if (!aluguel && !venda)
            continue;
        const QString tipo = r.value(1).toString();
        if (!p.tipos.isEmpty() && !p.tipos.contains(tipo)
            && !p.tipos.contains(Imoveis::tipoBase(tipo)))
            continue;
        if (!cidade.isEmpty() && normalizado(r.value(3).toString()) != cidade)
            continue;
        // Kept in a variable because it filters here and also earns points below.
        const bool noBairro
            = !bairros.isEmpty() && bairros.contains(normalizado(r.value(2).toString()));
        if (!bairros.isEmpty() && !noBairro)
            continue;
        const int quartos = r.value(4).toInt();
        const int vagas = r.value(5).toInt();
        // Negative counts are taken as 0, as in the SQL. This also settles the values SQL let
        // through for not being integers: a null becomes 0 and fails if the profile asks for 1.
        if (qMax(quartos, 0) < p.quartos || qMax(vagas, 0) < p.vagas)
            continue;

        // Called once per deal, so rent and sale are each held against the same price range with
        // their own value.
        const auto ofertar = [&](const QString& negocio, qint64 valor) {
            if (foraDoValor(valor, p.valorMin, p.valorMax))
                return;
            ImovelCompativel c;
            c.idImovel = id;
            c.bairro = r.value(2).toString();
            c.cidade = r.value(3).toString();
            c.tipo = rotulos.value(tipo, tipo);
            c.negocio = negocio;
            c.valor = valor;
            c.quartos = quartos;
            c.vagas = vagas;
            // Only a published advert passes on its address, so the message doesn't link to a
            // draft.
            c.url = publicado ? r.value(10).toString() : QString();
            // The best total is 8. A published advert (2) in a wanted neighbourhood (3), priced
            // within the maximum (2), whose type matches only through its base (0) gets 7. A price
            // in the 10% tolerance above the maximum is listed but misses its 2 points.
            c.pontos = (publicado ? 2 : 0) + (noBairro ? 3 : 0)
                + (p.valorMax > 0 && valor > 0 && valor <= p.valorMax ? 2 : 0)
                + (p.tipos.contains(tipo) ? 1 : 0);
            lista << c;
        };
        if (aluguel)
            ofertar(QStringLiteral("aluguel"), Dinheiro::deSql(r.value(8)));
        if (venda)
            ofertar(QStringLiteral("venda"), Dinheiro::deSql(r.value(9)));
    }

    // As descrições só dos que ficaram, de uma vez.
    QList<qint64> ids;
    ids.reserve(lista.size());
    for (const ImovelCompativel& c : lista)
        ids << c.idImovel;
    bool leuImoveis = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(ids, &leuImoveis, &erro);
    // The query had already set ok to true, so it is turned back here; the list is dropped rather
    // than returned without descriptions.
    if (!leuImoveis) {
        if (ok)
            *ok = false;
        qWarning().noquote() << "[Crm] imóveis que combinam: as descrições não foram lidas:"
                             << erro;
        return {};
    }
    for (ImovelCompativel& c : lista)
        c.descricao = descricoes.value(c.idImovel);

    // Best score first, then the cheapest. Id and deal settle the remaining ties, since std::sort
    // doesn't keep the order of equal items; the two offers of one property come out "aluguel"
    // before "venda".
    std::sort(lista.begin(), lista.end(), [](const ImovelCompativel& a, const ImovelCompativel& b) {
        if (a.pontos != b.pontos)
            return a.pontos > b.pontos;
        if (a.valor != b.valor)
            return a.valor < b.valor;
        if (a.idImovel != b.idImovel)
            return a.idImovel < b.idImovel;
        return a.negocio < b.negocio;
    });
    return lista;
}

QString mensagemImoveis(const Interessado& p, const QList<ImovelCompativel>& itens)
{
    // Trimmed before the first name is cut out: with a leading space, section would return an
    // empty piece. "Ana Maria" becomes "Ana".
    const QString nome = p.nome.trimmed();
    QStringList linhas;
    linhas << QStringLiteral("Olá, %1! Separei imóveis que combinam com o que você procura:")
                  .arg(nome.section(QLatin1Char(' '), 0, 0));
    for (const ImovelCompativel& c : itens) {
        QString l = QStringLiteral("• ") + c.tipo;
        if (!c.bairro.isEmpty())
            l += QStringLiteral(" no ") + c.bairro;
        if (c.quartos > 0)
            l += QStringLiteral(", %1 quarto(s)").arg(c.quartos);
        // An unknown price is left out instead of being shown as zero.
        if (c.valor > 0)
            l += (c.negocio == QLatin1String("venda") ? QStringLiteral(" — R$ ")
                                                      : QStringLiteral(" — aluguel R$ "))
                + Texto::reais(c.valor);
        if (!c.url.isEmpty())
            l += QStringLiteral("\n  ") + c.url;
        linhas << l;
    }
    linhas << QStringLiteral("Quer agendar uma visita?");
    return linhas.join(QLatin1Char('\n'));
}

} // namespace Crm
