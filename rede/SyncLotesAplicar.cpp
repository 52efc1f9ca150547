#include "SyncLotes.h"

#include "Atividades.h"
#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "Relogio.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

// A aplicação de um lote recebido e as regras de conflito.
namespace SyncLotes {

namespace {

const QString kFormatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Consultas preparadas guardadas pelo texto enquanto um lote é aplicado: um lote
// de milhares de linhas da mesma tabela prepara cada forma de comando uma vez.
struct Cache
{
    QHash<QString, QSqlQuery> consultas;
    bool ligado = false;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// Liga o cache por um lote e o esvazia ao fim, para que nenhuma consulta fique
// presa a um banco já fechado.
class CacheDoLote
{
public:
    CacheDoLote()
    {
        cache().consultas.clear();
        cache().ligado = true;
    }
    ~CacheDoLote() { esvaziar(); }
    static void esvaziar()
    {
        for (QSqlQuery& q : cache().consultas)
            q.finish();
        cache().consultas.clear();
        cache().ligado = false;
    }
};

QSqlQuery* rodar(const QString& sql, const QVariantList& valores, QSqlQuery& local, bool* ok,
    QString* erro = nullptr)
{
    QSqlQuery* q = &local;
    if (cache().ligado) {
        auto it = cache().consultas.find(sql);
        if (it == cache().consultas.end()) {
            QSqlQuery nova(QSqlDatabase::database());
            if (!nova.prepare(sql)) {
                *ok = false;
                if (erro)
                    *erro = Sql::textoDoErro(nova);
                return q;
            }
            it = cache().consultas.insert(sql, nova);
        }
        q = &it.value();
    } else {
        local = QSqlQuery(QSqlDatabase::database());
        if (!local.prepare(sql)) {
            *ok = false;
            if (erro)
                *erro = Sql::textoDoErro(local);
            return q;
        }
    }
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    *ok = q->exec();
    if (!*ok && erro)
        *erro = Sql::textoDoErro(*q);
    return q;
}

bool existeLinha(const QString& sql, const QVariantList& valores)
{
    QSqlQuery local;
    bool ok = false;
    QSqlQuery* q = rodar(sql, valores, local, &ok);
    const bool achou = ok && q->next();
    q->finish();
    return achou;
}

std::function<void(const QString&)>& parada()
{
    static std::function<void(const QString&)> p;
    return p;
}

void parar(const QString& passo)
{
    if (parada())
        parada()(passo);
}

QStringList& avisosPendentes()
{
    static QStringList l;
    return l;
}

QString compacto(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString textoPlano(const QVariant& v)
{
    return v.toString();
}

// Chave, texto da chave, condição e valores de uma linha achada aqui.
struct ChaveLocal
{
    QJsonObject objeto;
    QString texto;
    QString condicao;
    QVariantList valores;
};

ChaveLocal chaveDaLinha(const QStringList& chaves, const QSqlQuery& q)
{
    ChaveLocal c;
    QStringList partes;
    for (int i = 0; i < chaves.size(); ++i) {
        const QVariant v = q.value(i);
        c.objeto.insert(chaves.at(i), QJsonValue::fromVariant(v));
        partes << chaves.at(i) + QStringLiteral(" = ?");
        c.valores << v;
    }
    c.texto = compacto(c.objeto);
    c.condicao = partes.join(QLatin1String(" AND "));
    return c;
}

QString rotuloRemetente(const QJsonObject& lote)
{
    const QString nome = lote.value(QStringLiteral("nome")).toString();
    if (!nome.isEmpty())
        return QStringLiteral("computador \"%1\"").arg(nome);
    return QStringLiteral("computador %1")
        .arg(lote.value(QStringLiteral("computador")).toVariant().toLongLong());
}

} // namespace

void definirParada(std::function<void(const QString& passo)> p)
{
    parada() = std::move(p);
}

QStringList tomarAvisos()
{
    QStringList l;
    l.swap(avisosPendentes());
    return l;
}

bool inserirLinha(
    const QString& tabela, const InfoTabela& info, const QJsonObject& linha, QString* erro)
{
    QStringList colunas, marcas;
    QVariantList valores;
    for (auto it = linha.begin(); it != linha.end(); ++it) {
        if (!info.colunas.contains(it.key()))
            continue;
        colunas << it.key();
        marcas << QStringLiteral("?");
        valores << LinhaCapturada::valor(it.value());
    }
    QSqlQuery local;
    bool ok = false;
    QString texto;
    QSqlQuery* q = rodar(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabela, colunas.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))),
        valores, local, &ok, &texto);
    q->finish();
    if (!ok && erro)
        *erro = texto;
    return ok;
}

namespace {

// Uma linha que o outro computador apagou, com a condição da chave dela aqui.
struct Apagamento
{
    const QString& tabela;
    const InfoTabela& info;
    const QJsonObject& k;
    const QString& condicao;
    const QVariantList& valores;
    const QString& chaveTexto;
    qint64 base;
    bool aqui;
};

// Apaga a linha daqui: as alterações feitas aqui nela viram aviso, o que
// tinha id fica anotado para conferir as ligações e os arquivos dela saem
// depois do COMMIT.
bool aplicarApagamento(const Apagamento& m, qint64 seq, const QString& remetente,
    QStringList& avisos, QList<Apagado>& apagados, QStringList& arquivosApagados, QString* erro)
{
    const QString& tabela = m.tabela;
    const InfoTabela& info = m.info;
    const QJsonObject& k = m.k;
    const QString& condicao = m.condicao;
    const QVariantList& valores = m.valores;
    if (m.aqui) {
        const QString titulo = tituloDoRegistro(tabela, info, condicao, valores);
        if (alteracoesPerdidas(tabela, m.chaveTexto, m.base, seq))
            avisos << QStringLiteral("%1: foi apagado no %2; as alterações feitas aqui "
                                     "nele se perderam (apagar vale mais que alterar).")
                          .arg(titulo, remetente);
        if (k.contains(QStringLiteral("id"))) {
            const QVariant id = LinhaCapturada::valor(k.value(QStringLiteral("id")));
            if (k.size() == 1)
                apagados.append({tabela, id, titulo, {}, {}});
            else
                for (const Referencia& r : referencias())
                    if (r.pai == tabela && !r.junto.isEmpty() && k.size() == 2
                        && k.contains(r.junto)) {
                        apagados.append(
                            {tabela, id, titulo, r.junto, LinhaCapturada::valor(k.value(r.junto))});
                        break;
                    }
        }
    }
    QSqlQuery local;
    bool ok = false;
    QString texto;
    rodar(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, condicao), valores, local, &ok,
        &texto)
        ->finish();
    if (!ok) {
        if (erro)
            *erro = texto;
        return false;
    }
    arquivosApagados << SyncArquivos::arquivosDoRegistro(tabela, k);
    return true;
}

} // namespace

bool aplicar(const QByteArray& json, qint64 seq, QString* erro, bool comoDeOutro)
{
    const QJsonObject lote = QJsonDocument::fromJson(json).object();
    if (lote.value(QStringLiteral("formato")).toVariant().toLongLong() != 1
        || !lote.value(QStringLiteral("formato")).isDouble()) {
        if (erro)
            *erro = QStringLiteral("lote em formato desconhecido (atualize o Vindara)");
        return false;
    }
    if (!comoDeOutro
        && lote.value(QStringLiteral("computador")).toVariant().toLongLong()
            == DbLocal::computador()) {
        gravarUltimaSeq(seq);
        return true;
    }
    const QString remetente = rotuloRemetente(lote);
    const qint64 deQuem = lote.value(QStringLiteral("computador")).toVariant().toLongLong();
    const QString loteId = lote.value(QStringLiteral("lote_id")).toString();
    if (loteJaAplicado(deQuem, loteId)) {
        qWarning().noquote() << "[SyncLotes] lote" << loteId << "do" << remetente
                             << "já aplicado; repetido com o número" << seq << "e ignorado";
        gravarUltimaSeq(seq);
        return true;
    }

    QSqlDatabase db = QSqlDatabase::database();
    const bool capturaAntes = DbLocal::capturaLigada();
    Transacao t(db);
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    CacheDoLote cacheDoLote;
    QStringList avisos;
    QList<Incluida> incluidas;
    QList<Apagado> apagados;
    // Os arquivos das fotos apagadas: saem só depois do COMMIT.
    QStringList arquivosApagados;
    bool lidas = false;
    QString falhaLida;
    QHash<qint64, qint64> mescladas = cotasMescladas(&lidas, &falhaLida);

    auto falhar = [&](const QString& texto) {
        CacheDoLote::esvaziar();
        t.desfazer();
        DbLocal::ligarCaptura(capturaAntes);
        Atividades::pausar(false);
        if (erro)
            *erro = texto;
        return false;
    };

    if (!lidas)
        return falhar(falhaLida);
    DbLocal::ligarCaptura(false);
    Atividades::pausar(true);

    const QStringList& sincronizadas = DbLocal::tabelasSincronizadas();
    const QJsonArray mudancas = lote.value(QStringLiteral("mudancas")).toArray();
    for (const QJsonValue& valor : mudancas) {
        parar(QStringLiteral("mudanca"));
        const QJsonObject m = valor.toObject();
        const QString tabela = m.value(QStringLiteral("t")).toString();
        const QString o = m.value(QStringLiteral("o")).toString();
        const qint64 base = m.contains(QStringLiteral("b"))
            ? m.value(QStringLiteral("b")).toVariant().toLongLong()
            : -1;
        if (!sincronizadas.contains(tabela))
            continue;
        const InfoTabela& info = colunasDaTabela(tabela);
        if (info.colunas.isEmpty())
            continue;
        const QJsonObject k = m.value(QStringLiteral("k")).toObject();
        QStringList condicoes;
        QVariantList valores;
        for (auto it = k.begin(); it != k.end(); ++it) {
            if (it.key() != QLatin1String("rowid") && !info.colunas.contains(it.key()))
                return falhar(QStringLiteral("chave desconhecida em ") + tabela);
            condicoes << it.key() + QStringLiteral(" = ?");
            valores << LinhaCapturada::valor(it.value());
        }
        if (k.isEmpty())
            continue;
        const QString condicao = condicoes.join(QLatin1String(" AND "));
        const QString chaveTexto = compacto(k);
        const bool aqui = existeLinha(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(tabela, condicao), valores);

        if (o == QLatin1String("d")) {
            const Apagamento a{tabela, info, k, condicao, valores, chaveTexto, base, aqui};
            QString texto;
            if (!aplicarApagamento(a, seq, remetente, avisos, apagados, arquivosApagados, &texto))
                return falhar(texto);
            continue;
        }
        QJsonObject c = m.value(QStringLiteral("c")).toObject();
        trocarCotaMesclada(tabela, mescladas, &c);
        if (aqui) {
            const QSet<QString> p = pendenteLocal(tabela, chaveTexto, seq);
            if (p.contains(QStringLiteral("*")))
                continue;
            QString texto;
            if (!aplicarAtualizacao(tabela, info, c, condicao, valores, chaveTexto, base, seq, p,
                    remetente, avisos, &texto))
                return falhar(texto);
            continue;
        }
        if (o != QLatin1String("i"))
            continue;
        QJsonObject linha = c;
        QString texto;
        if (tabela == QLatin1String("cotas")) {
            bool incluida = false;
            if (!incluirCota(info, linha, remetente, &mescladas, avisos, &incluida, &texto))
                return falhar(texto);
            if (incluida)
                incluidas.append({tabela, linha});
            continue;
        }
        if (!inserirLinha(tabela, info, linha, &texto)) {
            if (!texto.contains(QLatin1String("UNIQUE")))
                return falhar(texto);
            if (!aplicarMudanca(tabela, info, linha, seq, remetente, avisos))
                continue;
            if (!inserirLinha(tabela, info, linha, &texto))
                return falhar(texto);
        }
        incluidas.append({tabela, linha});
    }

    conferirCpfDuplicado(incluidas, remetente, avisos);
    conferirLigacoes(apagados, incluidas, remetente, avisos);

    QString erroMarca;
    if (!marcarLoteAplicado(deQuem, loteId, seq, &erroMarca))
        return falhar(erroMarca);
    gravarUltimaSeq(seq);
    DbLocal::ligarCaptura(capturaAntes);
    Atividades::pausar(false);
    parar(QStringLiteral("confirmar"));
    CacheDoLote::esvaziar();
    if (!t.confirmar())
        return falhar(t.erro());
    for (const QString& f : std::as_const(arquivosApagados))
        QFile::remove(f);
    avisosPendentes() << avisos;
    limparFalha(seq);
    return true;
}

// --- Regras de conflito ---

QSet<QString> pendenteLocal(const QString& tabela, const QString& chave, qint64 seq)
{
    QSet<QString> r;
    QSqlQuery local;
    bool ok = false;
    QSqlQuery* q = rodar(QStringLiteral("SELECT operacao, mudaram FROM sync_mudancas WHERE tabela "
                                        "= ? AND chave = json(?) AND (lote_id = '' OR lote_id IN "
                                        "(SELECT lote_id FROM sync_lotes_enviados WHERE seq = 0 "
                                        "OR seq > ?))"),
        {tabela, chave, seq}, local, &ok);
    if (!ok)
        return r;
    while (q->next()) {
        if (q->value(0).toString() == QLatin1String("i")) {
            r.insert(QStringLiteral("*"));
            continue;
        }
        const QStringList nomes
            = q->value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& n : nomes)
            r.insert(n);
    }
    q->finish();
    return r;
}

bool alteradoDepois(
    const QString& tabela, const QString& chave, const QString& coluna, qint64 base, qint64 seq)
{
    const bool comBase = base >= 0;
    const QString extra
        = comBase ? QStringLiteral("l.seq > ?") : QStringLiteral("m.criada_em >= ?");
    // criada_em vem do SQLite, pela hora do sistema: a comparação também.
    const QVariant valorExtra = comBase
        ? QVariant(base)
        : QVariant(QDateTime::currentDateTime().addSecs(-900).toString(kFormatoData));
    return existeLinha(QStringLiteral("SELECT 1 FROM sync_mudancas m JOIN sync_lotes_enviados l "
                                      "ON l.lote_id = m.lote_id WHERE m.tabela = ? AND m.chave = "
                                      "json(?) AND l.seq > 0 AND l.seq < ? AND %1 AND (',' || "
                                      "m.mudaram || ',') LIKE ? LIMIT 1")
                           .arg(extra),
        {tabela, chave, seq, valorExtra, QStringLiteral("%,") + coluna + QStringLiteral(",%")});
}

bool alteracoesPerdidas(const QString& tabela, const QString& chave, qint64 base, qint64 seq)
{
    const qint64 b = base < 0 ? seq : base;
    return existeLinha(
        QStringLiteral("SELECT 1 FROM sync_mudancas m LEFT JOIN sync_lotes_enviados l ON "
                       "l.lote_id = m.lote_id WHERE m.tabela = ? AND m.chave = json(?) AND "
                       "m.operacao = 'u' AND (m.lote_id = '' OR l.seq = 0 OR l.seq > ? OR (l.seq "
                       "< ? AND l.seq > ?)) LIMIT 1"),
        {tabela, chave, seq, seq, b});
}

namespace {

QString m4(
    const QString& titulo, const QString& valor, const QString& remetente, const QString& novo)
{
    return QStringLiteral("%1 — %2: \"%3\" também foi usado no %4, que sincronizou antes. Aqui "
                          "passou a \"%5\" (vale para todos os computadores); troque, se precisar.")
        .arg(titulo, nomeDaColuna(QStringLiteral("login")), valor, remetente, novo);
}

} // namespace

bool aplicarAtualizacao(const QString& tabela, const InfoTabela& info, const QJsonObject& c,
    const QString& condicao, const QVariantList& valores, const QString& chaveTexto, qint64 base,
    qint64 seq, const QSet<QString>& pendentes, const QString& remetente, QStringList& avisos,
    QString* erro)
{
    const QString titulo = tituloDoRegistro(tabela, info, condicao, valores);
    QStringList mantidas, escritas, sets;
    QVariantList valoresSet, novosMantidos;
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (!info.colunas.contains(it.key()) || info.chaves.contains(it.key()))
            continue;
        if (pendentes.contains(it.key())) {
            mantidas << it.key();
            novosMantidos << LinhaCapturada::valor(it.value());
        } else {
            sets << it.key() + QStringLiteral(" = ?");
            valoresSet << LinhaCapturada::valor(it.value());
            escritas << it.key();
        }
    }
    QVariantList atuais;
    const QStringList lidas = escritas + mantidas;
    if (!lidas.isEmpty()) {
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(lidas.join(QLatin1String(", ")), tabela, condicao),
            valores, local, &ok);
        if (ok && q->next())
            for (int i = 0; i < lidas.size(); ++i)
                atuais << q->value(i);
        q->finish();
    }
    auto atual = [&](int i) { return i < atuais.size() ? atuais.at(i) : QVariant(); };
    for (int i = 0; i < mantidas.size(); ++i) {
        const QVariant aqui = atual(int(escritas.size()) + i);
        if (textoPlano(novosMantidos.at(i)) != textoPlano(aqui))
            avisos << QStringLiteral("%1 — %2: ficou o seu \"%3\"; o \"%4\" posto no %5 foi "
                                     "descartado (as duas alterações foram feitas sem uma ver a "
                                     "outra).")
                          .arg(titulo, nomeDaColuna(mantidas.at(i)), textoDoValor(aqui),
                              textoDoValor(novosMantidos.at(i)), remetente);
    }
    if (sets.isEmpty())
        return true;
    for (int i = 0; i < escritas.size(); ++i) {
        if (textoPlano(valoresSet.at(i)) != textoPlano(atual(i))
            && alteradoDepois(tabela, chaveTexto, escritas.at(i), base, seq))
            avisos << QStringLiteral("%1 — %2: o seu \"%3\" foi trocado por \"%4\" (alterado "
                                     "também no %5, que sincronizou depois).")
                          .arg(titulo, nomeDaColuna(escritas.at(i)), textoDoValor(atual(i)),
                              textoDoValor(valoresSet.at(i)), remetente);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(tabela, sets.join(QLatin1String(", ")), condicao);
    auto atualizar = [&](QString* texto) {
        QSqlQuery local;
        bool ok = false;
        rodar(sql, valoresSet + valores, local, &ok, texto)->finish();
        return ok;
    };
    QString texto;
    if (atualizar(&texto))
        return true;
    if (!texto.contains(QLatin1String("UNIQUE"))) {
        if (erro)
            *erro = texto;
        return false;
    }

    // Choque de valor único na alteração.
    bool liberou = false;
    for (int i = 0; i < escritas.size(); ++i) {
        if (escritas.at(i) != QLatin1String("login"))
            continue;
        const QString v = textoPlano(valoresSet.at(i));
        if (v.isEmpty() || info.chaves.isEmpty())
            continue;
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE login = ? AND NOT (%3)")
                                 .arg(info.chaves.join(QLatin1String(", ")), tabela, condicao),
            QVariantList{v} + valores, local, &ok);
        if (!ok || !q->next()) {
            q->finish();
            continue;
        }
        const ChaveLocal outro = chaveDaLinha(info.chaves, *q);
        q->finish();
        const QSet<QString> qq = pendenteLocal(tabela, outro.texto, seq);
        if (qq.contains(QStringLiteral("*")) || qq.contains(QStringLiteral("login"))) {
            const QString novo = valorLivre(tabela, QStringLiteral("login"), v);
            const QString tituloOutro
                = tituloDoRegistro(tabela, info, outro.condicao, outro.valores);
            if (atualizarCampo(
                    tabela, outro.condicao, outro.valores, QStringLiteral("login"), novo)) {
                avisos << m4(tituloOutro, textoDoValor(v), remetente, novo);
                liberou = true;
            }
        }
    }
    if (liberou) {
        if (atualizar(&texto))
            return true;
    }
    if (!texto.contains(QLatin1String("UNIQUE"))) {
        if (erro)
            *erro = texto;
        return false;
    }
    QStringList rotulos;
    for (const QString& e : escritas)
        rotulos << nomeDaColuna(e);
    const bool soLogin = std::all_of(escritas.cbegin(), escritas.cend(),
        [](const QString& e) { return e == QLatin1String("login"); });
    if (soLogin)
        avisos << QStringLiteral("%1 — %2: o %3 também usou um valor que já é usado aqui; lá ele "
                                 "vai ganhar \" (2)\".")
                      .arg(titulo, rotulos.join(QLatin1String(", ")), remetente);
    else
        avisos << QStringLiteral("%1: a alteração feita no %2 (%3) NÃO foi aplicada aqui, porque "
                                 "o valor já é usado em outro registro deste computador. Confira "
                                 "e corrija nos dois computadores.")
                      .arg(titulo, remetente, rotulos.join(QLatin1String(", ")));
    return true;
}

bool aplicarMudanca(const QString& tabela, const InfoTabela& info, QJsonObject& linha, qint64 seq,
    const QString& remetente, QStringList& avisos)
{
    bool recusou = false, resolveu = false;
    for (const QStringList& indice : indicesUnicos(tabela)) {
        QStringList condicoes;
        QVariantList valores;
        bool pular = false;
        for (const QString& coluna : indice) {
            const QVariant v = LinhaCapturada::valor(linha.value(coluna));
            const QString texto = v.toString();
            if (v.isNull() || texto.isEmpty() || texto == QLatin1String("0"))
                pular = true;
            condicoes << coluna + QStringLiteral(" = ?");
            valores << v;
        }
        if (pular || info.chaves.isEmpty())
            continue;
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(info.chaves.join(QLatin1String(", ")), tabela,
                                     condicoes.join(QLatin1String(" AND "))),
            valores, local, &ok);
        if (!ok)
            continue;
        QList<ChaveLocal> achadas;
        while (q->next())
            achadas << chaveDaLinha(info.chaves, *q);
        q->finish();
        const bool ehLogin = indice.size() == 1 && indice.first() == QLatin1String("login");
        for (const ChaveLocal& achada : achadas) {
            const QString titulo = tituloDoRegistro(tabela, info, achada.condicao, achada.valores);
            const QSet<QString> p = pendenteLocal(tabela, achada.texto, seq);
            if (ehLogin) {
                const QString v = valores.first().toString();
                const QString novo = valorLivre(tabela, QStringLiteral("login"), v);
                if (p.contains(QStringLiteral("*")) || p.contains(QStringLiteral("login"))) {
                    if (atualizarCampo(tabela, achada.condicao, achada.valores,
                            QStringLiteral("login"), novo)) {
                        avisos << m4(titulo, textoDoValor(v), remetente, novo);
                        resolveu = true;
                    }
                } else {
                    linha.insert(QStringLiteral("login"), novo);
                    avisos << QStringLiteral("%1 — %2: o %3 também usou \"%4\"; o de lá ficou "
                                             "\"%5\".")
                                  .arg(nomeDaTabela(tabela), nomeDaColuna(QStringLiteral("login")),
                                      remetente, textoDoValor(v), novo);
                    resolveu = true;
                }
                continue;
            }
            if (p.contains(QStringLiteral("*"))) {
                QSqlQuery apaga;
                bool apagou = false;
                rodar(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, achada.condicao),
                    achada.valores, apaga, &apagou)
                    ->finish();
                if (apagou) {
                    avisos << QStringLiteral("%1: foi criado também no %2, que sincronizou antes. "
                                             "Ficou o de lá e o daqui foi descartado: confira se "
                                             "faltou alguma informação.")
                                  .arg(titulo, remetente);
                    resolveu = true;
                }
            } else {
                avisos << QStringLiteral("%1: o %2 criou o mesmo registro sem ver o daqui. Ficou "
                                         "o daqui e o de lá foi descartado.")
                              .arg(titulo, remetente);
                recusou = true;
            }
        }
    }
    return !recusou && resolveu;
}

void conferirCpfDuplicado(
    const QList<Incluida>& incluidas, const QString& remetente, QStringList& avisos)
{
    // Os CPF/CNPJ que chegaram, sem pontuação, e todos procurados numa consulta
    // só: uma passada pela tabela, com os procurados num índice que o SQLite
    // monta para o IN, por maior que seja o lote.
    static const QRegularExpression fora(QStringLiteral("[^A-Za-z0-9]"));
    QList<QPair<const Incluida*, QString>> chegados;
    QSet<QString> vistos;
    QJsonArray procurados;
    for (const Incluida& inc : incluidas) {
        if (inc.tabela != QLatin1String("pessoas"))
            continue;
        QString cpf = LinhaCapturada::valor(inc.linha.value(QStringLiteral("cpf_cnpj"))).toString();
        cpf.remove(fora);
        if (cpf.size() < 11)
            continue;
        chegados.append({&inc, cpf});
        if (!vistos.contains(cpf)) {
            vistos.insert(cpf);
            procurados.append(cpf);
        }
    }
    if (chegados.isEmpty())
        return;
    // Por documento, os que já estão aqui (id e nome), na ordem dos ids.
    QHash<QString, QList<QPair<qint64, QString>>> aqui;
    const QString normal = QStringLiteral("replace(replace(replace(replace(cpf_cnpj, '.', ''), "
                                          "'-', ''), '/', ''), ' ', '')");
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT %1, id, nome FROM pessoas WHERE %1 IN (SELECT value FROM "
                           "json_each(?)) ORDER BY id")
                .arg(normal),
            {QString::fromUtf8(QJsonDocument(procurados).toJson(QJsonDocument::Compact))}, &erro)) {
        qWarning().noquote() << "[Rede] conferência de CPF/CNPJ repetido:" << erro;
        avisos << QStringLiteral("Não foi possível conferir se as pessoas que vieram do %1 já "
                                 "estavam cadastradas com o mesmo CPF/CNPJ: %2")
                      .arg(remetente, erro);
        return;
    }
    while (q.next())
        aqui[q.value(0).toString()].append({q.value(1).toLongLong(), q.value(2).toString()});
    for (const auto& [inc, cpf] : std::as_const(chegados)) {
        const auto achados = aqui.constFind(cpf);
        if (achados == aqui.constEnd())
            continue;
        const qint64 id
            = LinhaCapturada::valor(inc->linha.value(QStringLiteral("id"))).toLongLong();
        for (const auto& [outro, nome] : *achados) {
            if (outro == id)
                continue;
            avisos << QStringLiteral("Possível cadastro duplicado: \"%1\" (veio do %2) e \"%3\" "
                                     "têm o mesmo CPF/CNPJ %4. Se for a mesma pessoa, confira em "
                                     "Pessoas.")
                          .arg(textoDoValor(
                                   LinhaCapturada::valor(inc->linha.value(QStringLiteral("nome")))),
                              remetente, textoDoValor(nome), cpf);
            break;
        }
    }
}

void conferirLigacoes(const QList<Apagado>& apagados, const QList<Incluida>& incluidas,
    const QString& remetente, QStringList& avisos)
{
    for (const Apagado& a : apagados) {
        qint64 total = 0;
        QStringList ligados;
        for (const Referencia& r : referencias()) {
            if (r.pai != a.tabela || r.junto != a.junto
                || colunasDaTabela(r.tabela).colunas.isEmpty())
                continue;
            QSqlQuery local;
            bool ok = false;
            QSqlQuery* q = r.junto.isEmpty()
                ? rodar(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.tabela, r.coluna),
                    {a.id}, local, &ok)
                : rodar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                            .arg(r.tabela, r.coluna, r.junto),
                    {a.id, a.valorJunto}, local, &ok);
            const qint64 n = ok && q->next() ? q->value(0).toLongLong() : 0;
            q->finish();
            total += n;
            if (n > 0 && !ligados.contains(nomeNoPlural(r.tabela)))
                ligados << nomeNoPlural(r.tabela);
        }
        const bool ela = nomeFeminino(a.tabela);
        if (total > 0)
            avisos << QStringLiteral("%1 foi %2 no %3, mas aqui há %4 registro(s) ligados a %5 "
                                     "(%6). Confira esses registros.")
                          .arg(a.titulo,
                              ela ? QStringLiteral("apagada") : QStringLiteral("apagado"),
                              remetente)
                          .arg(total)
                          .arg(ela ? QStringLiteral("ela") : QStringLiteral("ele"),
                              ligados.join(QStringLiteral(", ")));
    }
    for (const Incluida& inc : incluidas) {
        for (const Referencia& r : referencias()) {
            if (r.tabela != inc.tabela || colunasDaTabela(r.pai).colunas.isEmpty())
                continue;
            const QVariant id = LinhaCapturada::valor(inc.linha.value(r.coluna));
            if (id.isNull() || id.toString().isEmpty() || id.toString() == QLatin1String("0"))
                continue;
            QSqlQuery local;
            bool ok = false;
            QSqlQuery* q = r.junto.isEmpty()
                ? rodar(
                    QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(r.pai), {id}, local, &ok)
                : rodar(
                    QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND %2 = ?").arg(r.pai, r.junto),
                    {id, LinhaCapturada::valor(inc.linha.value(r.junto))}, local, &ok);
            const bool achou = ok && q->next();
            q->finish();
            const bool filha = nomeFeminino(inc.tabela), pai = nomeFeminino(r.pai);
            if (ok && !achou)
                avisos << QStringLiteral("%1 que veio do %2 está %3 a %4 %5 que foi %6 aqui. "
                                         "Confira.")
                              .arg(tituloDaLinha(inc.tabela, inc.linha), remetente,
                                  filha ? QStringLiteral("ligada") : QStringLiteral("ligado"),
                                  pai ? QStringLiteral("uma") : QStringLiteral("um"),
                                  nomeDaTabela(r.pai).toLower(),
                                  pai ? QStringLiteral("apagada") : QStringLiteral("apagado"));
        }
    }
}

bool atualizarCampo(const QString& tabela, const QString& condicao, const QVariantList& valores,
    const QString& coluna, const QString& valor)
{
    DbLocal::ligarCaptura(true);
    QSqlQuery local;
    bool ok = false;
    rodar(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(tabela, coluna, condicao),
        QVariantList{valor} + valores, local, &ok)
        ->finish();
    DbLocal::ligarCaptura(false);
    return ok;
}

QString valorLivre(const QString& tabela, const QString& coluna, const QString& valor)
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(tabela, coluna);
    for (int n = 2; n <= 999; ++n) {
        const QString candidato = QStringLiteral("%1 (%2)").arg(valor).arg(n);
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(sql, {candidato}, local, &ok);
        const bool achou = ok && q->next();
        q->finish();
        if (ok && !achou)
            return candidato;
    }
    return valor + QStringLiteral(" (") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)
        + QStringLiteral(")");
}

QString textoDoValor(const QVariant& v)
{
    const QString t = v.toString().simplified();
    if (t.isEmpty())
        return QStringLiteral("(vazio)");
    if (t.size() > 40)
        return t.left(40) + QChar(0x2026);
    return t;
}

QString nomeDaColuna(const QString& coluna)
{
    static const QHash<QString, QString> rotulos{
        {QStringLiteral("email"), QStringLiteral("e-mail")},
        {QStringLiteral("cpf_cnpj"), QStringLiteral("CPF/CNPJ")},
        {QStringLiteral("uf"), QStringLiteral("UF")},
        {QStringLiteral("cep"), QStringLiteral("CEP")},
        {QStringLiteral("nr"), QStringLiteral("número")},
        {QStringLiteral("valor_aluguel"), QStringLiteral("valor do aluguel")},
        {QStringLiteral("obs"), QStringLiteral("observações")}};
    const auto it = rotulos.constFind(coluna);
    if (it != rotulos.constEnd())
        return it.value();
    QString r = coluna;
    return r.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString nomeDaTabela(const QString& tabela)
{
    static const QHash<QString, QString> rotulos{
        {QStringLiteral("pessoas"), QStringLiteral("Pessoa")},
        {QStringLiteral("imoveis"), QStringLiteral("Imóvel")},
        {QStringLiteral("contratos"), QStringLiteral("Contrato")},
        {QStringLiteral("lancamentos"), QStringLiteral("Lançamento")},
        {QStringLiteral("grupos"), QStringLiteral("Prédio/condomínio")},
        {QStringLiteral("cotas"), QStringLiteral("Cota")},
        {QStringLiteral("condominio_despesas"), QStringLiteral("Despesa")},
        {QStringLiteral("anuncios"), QStringLiteral("Anúncio")},
        {QStringLiteral("vistorias"), QStringLiteral("Vistoria")},
        {QStringLiteral("meu_cadastro"), QStringLiteral("Cadastro da imobiliária")},
        {QStringLiteral("contrato_encargos"), QStringLiteral("Cobrança mensal do contrato")},
        {QStringLiteral("chamados"), QStringLiteral("Chamado")},
        {QStringLiteral("vendas"), QStringLiteral("Venda")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("Pessoa do contrato")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("Proprietário do imóvel")},
        {QStringLiteral("usuarios"), QStringLiteral("Usuário")},
        {QStringLiteral("repasses"), QStringLiteral("Repasse")},
        {QStringLiteral("contas_pagar"), QStringLiteral("Conta a pagar")},
        {QStringLiteral("contas_pagar_puladas"), QStringLiteral("Mês pulado de conta recorrente")},
        {QStringLiteral("itens_cobranca"), QStringLiteral("Item de cobrança")},
        {QStringLiteral("contas_pagar_recorrentes"), QStringLiteral("Conta recorrente")},
        {QStringLiteral("crm_interessados"), QStringLiteral("Interessado")},
        {QStringLiteral("crm_atividades"), QStringLiteral("Atividade do interessado")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("Andamento do chamado")},
        {QStringLiteral("chamados_portal"), QStringLiteral("Chamado do portal")},
        {QStringLiteral("portal_acessos"), QStringLiteral("Acesso ao portal")},
        {QStringLiteral("vistoria_comodos"), QStringLiteral("Cômodo da vistoria")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("Item da vistoria")},
        {QStringLiteral("vistoria_fotos"), QStringLiteral("Foto da vistoria")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("Par de fotos da vistoria")},
        {QStringLiteral("venda_andamento"), QStringLiteral("Andamento da venda")},
        {QStringLiteral("anuncio_fotos"), QStringLiteral("Foto do anúncio")},
        {QStringLiteral("lote_dados"), QStringLiteral("Lote")},
        {QStringLiteral("lote_contorno"), QStringLiteral("Contorno do lote")},
        {QStringLiteral("loteamento_planta"), QStringLiteral("Planta do loteamento")},
        {QStringLiteral("loteamento_desenho"), QStringLiteral("Desenho do loteamento")},
        {QStringLiteral("assinaturas"), QStringLiteral("Assinatura")},
        {QStringLiteral("contrato_reajustes"), QStringLiteral("Reajuste do contrato")},
        {QStringLiteral("repasse_descontos"), QStringLiteral("Desconto do repasse")},
        {QStringLiteral("documentos_emitidos"), QStringLiteral("Documento")},
        {QStringLiteral("documento_modelos"), QStringLiteral("Modelo de documento")},
        {QStringLiteral("pessoa_papeis"), QStringLiteral("Papel da pessoa")},
        {QStringLiteral("pessoa_foto"), QStringLiteral("Foto da pessoa")},
        {QStringLiteral("pessoas_pagamento"), QStringLiteral("Pagamento da pessoa")},
        {QStringLiteral("imovel_caracteristicas"), QStringLiteral("Característica do imóvel")},
        {QStringLiteral("nfse_notas"), QStringLiteral("Nota fiscal")},
        {QStringLiteral("contas_recebimento"), QStringLiteral("Conta de recebimento")},
        {QStringLiteral("recebimento_cobrancas"), QStringLiteral("Cobrança do recebimento")},
        {QStringLiteral("recebimento_pagamentos"), QStringLiteral("Pagamento recebido")}};
    // Uma tabela sem rótulo não aparece com o nome de dentro do banco.
    return rotulos.value(tabela, QStringLiteral("Registro"));
}

bool nomeFeminino(const QString& tabela)
{
    static const QSet<QString> femininos{QStringLiteral("pessoas"), QStringLiteral("cotas"),
        QStringLiteral("condominio_despesas"), QStringLiteral("vistorias"),
        QStringLiteral("contrato_encargos"), QStringLiteral("vendas"),
        QStringLiteral("contrato_pessoas"), QStringLiteral("contas_pagar"),
        QStringLiteral("contas_pagar_recorrentes"), QStringLiteral("crm_atividades"),
        QStringLiteral("vistoria_fotos"), QStringLiteral("anuncio_fotos"),
        QStringLiteral("loteamento_planta"), QStringLiteral("assinaturas"),
        QStringLiteral("pessoa_foto"), QStringLiteral("imovel_caracteristicas"),
        QStringLiteral("nfse_notas"), QStringLiteral("contas_recebimento"),
        QStringLiteral("recebimento_cobrancas")};
    return femininos.contains(tabela);
}

QString nomeNoPlural(const QString& tabela)
{
    static const QHash<QString, QString> plurais{
        {QStringLiteral("contratos"), QStringLiteral("contratos")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("pessoas de contratos")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("proprietários")},
        {QStringLiteral("lancamentos"), QStringLiteral("lançamentos")},
        {QStringLiteral("cotas"), QStringLiteral("cotas de condomínio")},
        {QStringLiteral("crm_atividades"), QStringLiteral("atividades")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("andamentos do chamado")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("itens do cômodo")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("pares de fotos")},
        {QStringLiteral("venda_andamento"), QStringLiteral("andamentos da venda")}};
    return plurais.value(tabela, nomeDaTabela(tabela).toLower());
}

QString tituloDaLinha(const QString& tabela, const QJsonObject& linha)
{
    QString titulo = nomeDaTabela(tabela);
    for (const char* coluna : {"nome", "descricao", "identificacao", "login", "titulo", "texto"}) {
        const QVariant v = LinhaCapturada::valor(linha.value(QLatin1String(coluna)));
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return titulo + QStringLiteral(" \"") + textoDoValor(v).left(60) + QLatin1Char('"');
    }
    return titulo;
}

QString tituloDoRegistro(const QString& tabela, const InfoTabela& info, const QString& condicao,
    const QVariantList& valores)
{
    QString titulo = nomeDaTabela(tabela);
    static const QStringList colunasTitulo{QStringLiteral("nome"), QStringLiteral("descricao"),
        QStringLiteral("identificacao"), QStringLiteral("login"), QStringLiteral("titulo"),
        QStringLiteral("endereco")};
    for (const QString& coluna : colunasTitulo) {
        if (!info.colunas.contains(coluna))
            continue;
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q
            = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(coluna, tabela, condicao),
                valores, local, &ok);
        if (ok && q->next() && !q->value(0).toString().trimmed().isEmpty())
            titulo += QStringLiteral(" \"") + textoDoValor(q->value(0)) + QLatin1Char('"');
        q->finish();
        return titulo;
    }
    // Sem coluna de título (uma venda): o imóvel dela.
    if (info.colunas.contains(QStringLiteral("id_imovel"))) {
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT i.identificacao FROM imoveis i WHERE i.id = "
                                            "(SELECT id_imovel FROM %1 WHERE %2)")
                                 .arg(tabela, condicao),
            valores, local, &ok);
        if (ok && q->next() && !q->value(0).toString().trimmed().isEmpty())
            titulo += QStringLiteral(" de \"") + textoDoValor(q->value(0)) + QLatin1Char('"');
        q->finish();
    }
    return titulo;
}

const QList<QStringList>& indicesUnicos(const QString& tabela)
{
    static QHash<QString, QList<QStringList>> mapa;
    auto it = mapa.find(tabela);
    if (it != mapa.end())
        return it.value();
    QList<QStringList> indices;
    QSqlQuery q(QSqlDatabase::database());
    QStringList nomes;
    if (q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(tabela)))
        while (q.next())
            if (q.value(2).toInt() == 1 && q.value(3).toString() != QLatin1String("pk"))
                nomes << q.value(1).toString();
    for (const QString& nome : nomes) {
        QStringList colunas;
        // Nomes de índice vêm do próprio esquema; entre aspas por causa dos automáticos.
        QString citado = nome;
        citado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (q.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(citado)))
            while (q.next())
                colunas << q.value(2).toString();
        if (!colunas.isEmpty())
            indices << colunas;
    }
    return mapa.insert(tabela, indices).value();
}

const QList<Referencia>& referencias()
{
    static const QList<Referencia> lista{
        {QStringLiteral("contratos"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("id_contrato"),
            QStringLiteral("contratos")},
        {QStringLiteral("contrato_pessoas"), QStringLiteral("id_pessoa"),
            QStringLiteral("pessoas")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("id_imovel"),
            QStringLiteral("imoveis")},
        {QStringLiteral("imovel_proprietarios"), QStringLiteral("id_pessoa"),
            QStringLiteral("pessoas")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_pessoa"), QStringLiteral("pessoas")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("lancamentos"), QStringLiteral("id_contrato"), QStringLiteral("contratos")},
        {QStringLiteral("cotas"), QStringLiteral("id_imovel"), QStringLiteral("imoveis")},
        {QStringLiteral("crm_atividades"), QStringLiteral("id_interessado"),
            QStringLiteral("crm_interessados")},
        {QStringLiteral("chamado_andamento"), QStringLiteral("id_chamado"),
            QStringLiteral("chamados")},
        {QStringLiteral("vistoria_itens"), QStringLiteral("id_comodo"),
            QStringLiteral("vistoria_comodos")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("foto_entrada"),
            QStringLiteral("vistoria_fotos"), QStringLiteral("id_vistoria")},
        {QStringLiteral("vistoria_pares"), QStringLiteral("foto_saida"),
            QStringLiteral("vistoria_fotos"), QStringLiteral("id_vistoria")},
        {QStringLiteral("venda_andamento"), QStringLiteral("id_venda"), QStringLiteral("vendas")},
    };
    return lista;
}

} // namespace SyncLotes
