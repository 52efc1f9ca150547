// O registro dos anúncios: leitura com os padrões do imóvel, gravação,
// exclusão, fotos no disco e os textos da lista.
#include "Anuncios.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace Anuncios {

namespace {

// Keeps the ad of a property in the local database and its photos on disk. Reading takes the saved
// row or, when there is none, builds defaults from the property, its latest contract and its open
// sale, then adds measurements and photos. A read that fails is noted in the ad itself and salvar
// refuses such an ad, so the blanks of a failed read don't replace stored data. Deleting commits
// the rows first and removes the files afterwards.
const QString kSelecao = QStringLiteral(
    "SELECT situacao, titulo, descricao, tipo, finalidade, valor_aluguel, valor_condominio, "
    "valor_iptu, aceita_animais, mostrar_endereco, codigo_ibge, codigo, url, situacao_servidor, "
    "no_portal, motivo_fora_do_portal, alterado_em, enviado_em, negocio, valor_venda, "
    "pacote_venda, id_corretor, corretor_creci, destaque FROM anuncios WHERE id_imovel = ?");

// A primeira leitura que falhou fica no anúncio.
void naoLeu(Anuncio& a, const QString& oQue, const QString& erro)
{
    qWarning().noquote() << "[Anuncios]" << a.idImovel << "não leu" << oQue << ":" << erro;
    // A non-empty naoLido is what makes salvar and baixarFotos refuse the ad, so a new read added
    // to carregar has to report its failure through here.
    if (a.naoLido.isEmpty())
        a.naoLido = oQue + QStringLiteral(": ") + erro;
}

// Values are taken by position, so the order here must match kSelecao: situacao is column 0 and
// destaque column 23. A column put in the middle of the SELECT shifts each index after it.
void lerLinha(const QSqlQuery& q, Anuncio& a)
{
    a.existe = true;
    a.situacao = q.value(0).toString();
    a.titulo = q.value(1).toString();
    a.descricao = q.value(2).toString();
    a.tipo = q.value(3).toString();
    a.finalidade = q.value(4).toString();
    a.valor_aluguel = Dinheiro::deSql(q.value(5));
    a.valor_condominio = Dinheiro::deSql(q.value(6));
    a.valor_iptu = Dinheiro::deSql(q.value(7));
    a.aceita_animais = q.value(8).toInt() != 0;
    a.mostrar_endereco = q.value(9).toInt() != 0;
    a.codigo_ibge = q.value(10).toString();
    a.codigo = q.value(11).toString();
    a.url = q.value(12).toString();
    a.situacao_servidor = q.value(13).toString();
    a.no_portal = q.value(14).toInt() != 0;
    a.motivo_fora_do_portal = q.value(15).toString();
    a.alterado_em = q.value(16).toString();
    a.enviado_em = q.value(17).toString();
    a.negocio = q.value(18).toString();
    // Without this, an empty negocio would pass both tests in textoPreco and the ad would show a
    // rent and a sale price.
    if (a.negocio.isEmpty())
        a.negocio = QStringLiteral("aluguel");
    a.valor_venda = Dinheiro::deSql(q.value(19));
    a.pacote_venda = q.value(20).toString();
    a.id_corretor = q.value(21).toLongLong();
    a.corretor_creci = q.value(22).toString();
    a.destaque = q.value(23).toInt() != 0;
}

// A code outside rotulosTipo gives an empty string, which derivarPadroes uses to spot an unknown
// type.
QString rotuloDoTipo(const QString& codigo)
{
    for (const Par& p : rotulosTipo())
        if (p.first == codigo)
            return p.second;
    return QString();
}

// Sem anúncio gravado: o tipo e a finalidade do imóvel, o aluguel do último
// contrato, a venda em aberto.
void derivarPadroes(Anuncio& a)
{
    bool leu = false;
    QString erro;
    // When the read fails or the property doesn't exist, the summary comes back empty and the
    // defaults are still built from it: type "outro" and title "Outro". Only the failed read is
    // noted in naoLido.
    const ImovelResumo imovel = lerImovel(a.idImovel, &leu, &erro);
    if (!leu)
        naoLeu(a, QStringLiteral("o cadastro do imóvel"), erro);
    a.tipo = rotuloDoTipo(imovel.tipo).isEmpty() ? QStringLiteral("outro") : imovel.tipo;
    a.finalidade = Imoveis::tipoComercial(imovel.tipo) ? QStringLiteral("comercial")
                                                       : QStringLiteral("residencial");

    // The latest contract is the one with the newest start; on equal dates the higher id wins. A
    // property that never had a contract keeps the rent it started with.
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT valor_aluguel, finalidade FROM contratos WHERE id_imovel = ? "
                           "ORDER BY inicio DESC, id DESC LIMIT 1"),
            {a.idImovel}, &erro))
        naoLeu(a, QStringLiteral("o último contrato do imóvel"), erro);
    else if (q.next()) {
        a.valor_aluguel = Dinheiro::deSql(q.value(0));
        const QString finalidade = q.value(1).toString();
        // The contract can change the purpose only of a property taken as residential; a
        // commercial type stays "comercial" whatever the contract says.
        if (!finalidade.isEmpty() && a.finalidade == QLatin1String("residencial"))
            a.finalidade = finalidade;
    }

    a.titulo = rotuloDoTipo(a.tipo);
    if (!imovel.bairro.isEmpty())
        a.titulo += QStringLiteral(" no bairro ") + imovel.bairro;

    // Has to run after the contract was read, because the rent found there decides the kind of
    // deal: an open sale with a rent of 1500 gives "aluguel_venda", and with a rent of 0 gives
    // "venda". Sales that are finished or given up don't count.
    if (!Sql::executar(q,
            QStringLiteral("SELECT valor, id_corretor FROM vendas WHERE id_imovel = ? AND etapa "
                           "NOT IN ('concluida', 'desistencia') ORDER BY id DESC LIMIT 1"),
            {a.idImovel}, &erro))
        naoLeu(a, QStringLiteral("a venda em aberto do imóvel"), erro);
    else if (q.next()) {
        a.negocio = a.valor_aluguel > 0 ? QStringLiteral("aluguel_venda") : QStringLiteral("venda");
        a.valor_venda = Dinheiro::deSql(q.value(0));
        a.id_corretor = q.value(1).toLongLong();
    }
}

// Runs for saved and new ads alike, since the measurements belong to the imoveis row and not to
// the ad. A property that isn't found leaves the fields untouched and doesn't count as a failed
// read.
void lerMedidas(Anuncio& a)
{
    QSqlQuery q;
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT area_m2, quartos, suites, banheiros, vagas, mobiliado FROM "
                           "imoveis WHERE id = ?"),
            {a.idImovel}, &erro)) {
        naoLeu(a, QStringLiteral("as medidas do imóvel"), erro);
        return;
    }
    if (!q.next())
        return;
    a.area_m2 = q.value(0).toDouble();
    a.quartos = q.value(1).toInt();
    a.suites = q.value(2).toInt();
    a.banheiros = q.value(3).toInt();
    a.vagas = q.value(4).toInt();
    a.mobiliado = q.value(5).toInt() != 0;
}

// The list order matters beyond display: salvar renumbers the photos by their place in it and may
// take the first one as cover. Photos with the same ordem are settled by criado_em.
void lerFotos(Anuncio& a)
{
    QSqlQuery q;
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id, ordem, capa FROM anuncio_fotos WHERE id_imovel = ? "
                           "ORDER BY ordem, criado_em"),
            {a.idImovel}, &erro)) {
        naoLeu(a, QStringLiteral("as fotos do anúncio"), erro);
        return;
    }
    while (q.next())
        a.fotos.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt() != 0});
}

// Tries both sizes of the photo. An id that caminhoFoto turns down has an empty path and is
// skipped, and a file that isn't there just makes remove return false, which is ignored.
void removerArquivos(qint64 idImovel, const QString& idFoto)
{
    for (const bool grande : {true, false}) {
        const QString caminho = caminhoFoto(idImovel, idFoto, grande);
        if (!caminho.isEmpty())
            QFile::remove(caminho);
    }
}

// A pasta some só quando ficou vazia.
void removerPastaVazia(qint64 idImovel)
{
    QDir().rmdir(pastaFotos(idImovel));
}

} // namespace

QString naoLidoNaFrase(const QString& frase, const QString& naoLido)
{
    return frase + QStringLiteral("\n(") + naoLido + QLatin1Char(')');
}

Anuncio carregar(qint64 idImovel)
{
    Anuncio a;
    a.idImovel = idImovel;
    QSqlQuery q;
    QString erro;
    // A failed query and an absent row are kept apart: only the absent row gets the defaults,
    // because after a failure they would pass for the real ad. Measurements and photos are read in
    // all three cases.
    if (!Sql::executar(q, kSelecao, {idImovel}, &erro))
        naoLeu(a, QStringLiteral("o anúncio"), erro);
    else if (q.next())
        lerLinha(q, a);
    else
        derivarPadroes(a);
    lerMedidas(a);
    lerFotos(a);
    return a;
}

// ok tells whether the query ran, not whether the property exists: an unknown id gives true with
// an empty summary. It is written without a test, so it must point to a bool.
ImovelResumo lerImovel(qint64 idImovel, bool* ok, QString* erro)
{
    ImovelResumo r;
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT tipo, identificacao, endereco, nr, complemento, bairro, cep, "
                       "cidade, uf, area_m2 FROM imoveis WHERE id = ?"),
        {idImovel}, erro);
    if (!*ok || !q.next())
        return r;
    r.tipo = q.value(0).toString();
    r.identificacao = q.value(1).toString();
    r.endereco = q.value(2).toString();
    r.nr = q.value(3).toString();
    r.complemento = q.value(4).toString();
    r.bairro = q.value(5).toString();
    r.cep = q.value(6).toString();
    r.cidade = q.value(7).toString();
    r.uf = q.value(8).toString();
    r.area_m2 = q.value(9).toDouble();
    return r;
}

// Ad, measurements and photo order go in one transaction, confirmed at the end. A failure in the
// ad or in the measurements returns before that point; a failure in the photo order is just
// logged.
bool salvar(const Anuncio& a, QString* erro)
{
    if (!a.naoLido.isEmpty()) {
        qWarning().noquote() << "[Anuncios]" << a.idImovel << "não gravado: lido em parte";
        if (erro)
            *erro = naoLidoNaFrase(
                QStringLiteral("Não foi possível ler o anúncio inteiro; nada foi gravado. "
                               "Feche e abra de novo."),
                a.naoLido);
        return false;
    }
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // Num anúncio já gravado, a situação e o código do IBGE guardados ficam:
    // uma ficha aberta antes de uma publicação não põe "rascunho" de volta.
    const QString upsert = QStringLiteral(
        "INSERT INTO anuncios (id_imovel, situacao, titulo, descricao, tipo, finalidade, "
        "valor_aluguel, valor_condominio, valor_iptu, aceita_animais, mostrar_endereco, "
        "codigo_ibge, alterado_em, negocio, valor_venda, pacote_venda, id_corretor, "
        "corretor_creci, destaque) VALUES (?, 'rascunho', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?) ON CONFLICT(id_imovel) DO UPDATE SET titulo = excluded.titulo, "
        "descricao = excluded.descricao, tipo = excluded.tipo, finalidade = excluded.finalidade, "
        "valor_aluguel = excluded.valor_aluguel, valor_condominio = excluded.valor_condominio, "
        "valor_iptu = excluded.valor_iptu, aceita_animais = excluded.aceita_animais, "
        "mostrar_endereco = excluded.mostrar_endereco, codigo_ibge = CASE WHEN "
        "excluded.codigo_ibge <> '' THEN excluded.codigo_ibge ELSE anuncios.codigo_ibge END, "
        "alterado_em = excluded.alterado_em, negocio = excluded.negocio, "
        "valor_venda = excluded.valor_venda, pacote_venda = excluded.pacote_venda, "
        "id_corretor = excluded.id_corretor, corretor_creci = excluded.corretor_creci, "
        "destaque = excluded.destaque");
    // The values follow the columns of the INSERT, except situacao, which is the literal
    // 'rascunho' there: 19 columns, 18 values. alterado_em gets the present time and not
    // a.alterado_em, so each save marks the ad as changed. pacote_venda is trimmed first and then
    // cut to 120 characters.
    const QVariantList valores = {a.idImovel, a.titulo.trimmed(), a.descricao.trimmed(), a.tipo,
        a.finalidade, Dinheiro::paraSql(a.valor_aluguel), Dinheiro::paraSql(a.valor_condominio),
        Dinheiro::paraSql(a.valor_iptu), a.aceita_animais ? 1 : 0, a.mostrar_endereco ? 1 : 0,
        a.codigo_ibge, Relogio::agoraTexto(), a.negocio, Dinheiro::paraSql(a.valor_venda),
        a.pacote_venda.trimmed().left(120), a.id_corretor, a.corretor_creci.trimmed(),
        a.destaque ? 1 : 0};
    if (!Sql::executar(upsert, valores, erro))
        return false;

    // These fields are stored on the property, so saving an ad also changes the property's own
    // measurements.
    Imoveis::Medidas m;
    m.area_m2 = a.area_m2;
    m.quartos = a.quartos;
    m.suites = a.suites;
    m.banheiros = a.banheiros;
    m.vagas = a.vagas;
    m.mobiliado = a.mobiliado;
    if (!Imoveis::gravarMedidas(a.idImovel, m, erro))
        return false;

    // If no photo is marked as cover, the first in the list becomes it: three unmarked photos are
    // written with capa 1, 0, 0. As soon as one is marked, the marks are written as they stand.
    bool algumaCapa = false;
    for (const Foto& f : a.fotos)
        algumaCapa = algumaCapa || f.capa;
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "UPDATE anuncio_fotos SET ordem = ?, capa = ? WHERE id_imovel = ? AND id = ?"));
    // Positions are renumbered from 1 by place in the list, so photos read with ordem 2, 5 and 9
    // are stored as 1, 2 and 3. The statement is prepared once, and after each exec the binds
    // start again at the first placeholder. Being an UPDATE, it doesn't insert a photo that has no
    // row yet.
    for (int i = 0; i < a.fotos.size(); ++i) {
        const bool capa = a.fotos.at(i).capa || (!algumaCapa && i == 0);
        q.addBindValue(i + 1);
        q.addBindValue(capa ? 1 : 0);
        q.addBindValue(a.idImovel);
        q.addBindValue(a.fotos.at(i).id);
        if (!q.exec()) // a ordem das fotos não desfaz a gravação
            qWarning() << "[Anuncios] não renumerou a foto" << a.fotos.at(i).id
                       << Sql::textoDoErro(q);
    }

    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

// Accepts only a draft or a property whose ad has no situation stored. In any other situation the
// ad must first go through tirarDoAr, which puts it back to 'rascunho'.
bool excluir(qint64 idImovel, QString* erro)
{
    const QString noSite
        = QStringLiteral("O anúncio está no site: use Tirar do ar antes de excluir.");
    // Lives outside the block because the files are removed after the transaction ends. The ids
    // have to be collected before the DELETE, and the files must wait for the commit: removed
    // earlier, they would be lost even if the commit failed and the rows stayed.
    QList<QString> fotos;
    {
        // A situação é conferida de novo com a escrita já reservada.
        Transacao t(Transacao::Imediata);
        if (!t.aberta()) {
            if (erro)
                *erro = t.erro();
            return false;
        }
        bool ok = false;
        const QVariant situacao
            = Sql::valor(QStringLiteral("SELECT situacao FROM anuncios WHERE id_imovel = ?"),
                {idImovel}, &ok, erro);
        if (!ok)
            return false;
        // A null situation passes like a draft, so the photo rows and files of a property can be
        // cleared even then.
        if (!situacao.isNull() && situacao.toString() != QLatin1String("rascunho")) {
            if (erro)
                *erro = noSite;
            return false;
        }
        const QList<QSqlRecord> linhas
            = Sql::linhas(QStringLiteral("SELECT id FROM anuncio_fotos WHERE id_imovel = ?"),
                {idImovel}, &ok, erro);
        if (!ok)
            return false;
        for (const QSqlRecord& r : linhas)
            fotos.append(r.value(0).toString());
        if (!Sql::executar(
                QStringLiteral("DELETE FROM anuncio_fotos WHERE id_imovel = ?"), {idImovel}, erro)
            || !Sql::executar(
                QStringLiteral("DELETE FROM anuncios WHERE id_imovel = ?"), {idImovel}, erro))
            return false;
        if (!t.confirmar()) {
            if (erro)
                *erro = t.erro();
            return false;
        }
    }
    for (const QString& id : fotos)
        removerArquivos(idImovel, id);
    removerPastaVazia(idImovel);
    return true;
}

// The row goes before the files, so a DELETE that fails leaves the photo whole. An id that matches
// no row isn't an error. At the end the ad is stamped as altered; nothing is sent to the site from
// here.
bool excluirFoto(qint64 idImovel, const QString& idFoto, QString* erro)
{
    QString motivo;
    if (!Sql::executar(QStringLiteral("DELETE FROM anuncio_fotos WHERE id_imovel = ? AND id = ?"),
            {idImovel, idFoto}, &motivo)) {
        qWarning() << "[Anuncios] não apagou a foto" << idFoto << motivo;
        if (erro)
            *erro = motivo;
        return false;
    }
    removerArquivos(idImovel, idFoto);
    marcarAlterado(idImovel);
    return true;
}

// One folder per property: id 12 gives a path ending in /db/anuncios/12. It only builds the text;
// baixarFotos creates the folder before downloading.
QString pastaFotos(qint64 idImovel)
{
    return DbLocal::pastaDados() + QStringLiteral("/db/anuncios/") + QString::number(idImovel);
}

// idFoto becomes part of a file name, so an id refused by idDeFotoValido gives an empty path, and
// callers must test for it before using the disk. The endings -g.jpg (large) and -m.jpg (small)
// are the same ones baixarProxima puts in the address on the site.
QString caminhoFoto(qint64 idImovel, const QString& idFoto, bool grande)
{
    if (!SyncArquivos::idDeFotoValido(idFoto))
        return QString();
    return pastaFotos(idImovel) + QLatin1Char('/') + idFoto
        + (grande ? QStringLiteral("-g.jpg") : QStringLiteral("-m.jpg"));
}

// The first item of each pair is compared with the stored type, the second is the label used in
// the default title. If a code were renamed, properties stored with the old one would get "outro"
// in their default ad.
QList<Par> rotulosTipo()
{
    static const QList<Par> tipos = {
        {QStringLiteral("apartamento"), QStringLiteral("Apartamento")},
        {QStringLiteral("cobertura"), QStringLiteral("Apartamento cobertura")},
        {QStringLiteral("kitnet"), QStringLiteral("Kitnet / quitinete")},
        {QStringLiteral("casa"), QStringLiteral("Casa")},
        {QStringLiteral("casa_condominio"), QStringLiteral("Casa em condomínio")},
        {QStringLiteral("sobrado"), QStringLiteral("Sobrado")},
        {QStringLiteral("geminado"), QStringLiteral("Casa geminada")},
        {QStringLiteral("sala"), QStringLiteral("Sala comercial")},
        {QStringLiteral("loja"), QStringLiteral("Loja")},
        {QStringLiteral("barracao"), QStringLiteral("Barracão / galpão")},
        {QStringLiteral("predio"), QStringLiteral("Prédio inteiro")},
        {QStringLiteral("terreno"), QStringLiteral("Terreno / lote")},
        {QStringLiteral("chacara"), QStringLiteral("Chácara / sítio")},
        {QStringLiteral("rural"), QStringLiteral("Fazenda / área rural")},
        {QStringLiteral("outro"), QStringLiteral("Outro")},
    };
    return tipos;
}

// The same codes are written out as literals in lerLinha, derivarPadroes and textoPreco, so a
// change here has to be made there too.
QList<Par> rotulosNegocio()
{
    return {{QStringLiteral("aluguel"), QStringLiteral("Aluguel")},
        {QStringLiteral("venda"), QStringLiteral("Venda")},
        {QStringLiteral("aluguel_venda"), QStringLiteral("Aluguel e venda")}};
}

QString textoPreco(const Anuncio& a)
{
    // Each test excludes one pure kind of deal, so "aluguel_venda" gets both parts: a rent of 1500
    // without a sale price shows the rent with "/mês", a middle dot and "à venda (consulte)".
    QStringList partes;
    if (a.negocio != QLatin1String("venda"))
        partes.append(Texto::dinheiro(a.valor_aluguel) + QStringLiteral("/mês"));
    if (a.negocio != QLatin1String("aluguel"))
        partes.append(QStringLiteral("à venda ")
            + (a.valor_venda > 0 ? Texto::dinheiro(a.valor_venda) : QStringLiteral("(consulte)")));
    return partes.join(QStringLiteral(" \u00b7 "));
}

// Without an ad row the UPDATE matches nothing, so the hook that runs after a property is saved
// can call it for a property that was never advertised. A failure is only logged, since by then
// the caller's own change is already made.
void marcarAlterado(qint64 idImovel)
{
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE anuncios SET alterado_em = ? WHERE id_imovel = ?"),
            {Relogio::agoraTexto(), idImovel}, &erro))
        qWarning() << "[Anuncios] não marcou o anúncio como alterado:" << idImovel << erro;
}

} // namespace Anuncios
