/*
 * Stores credit consultations in the local database, along with the settings of the credit
 * service. Texts come in from the consultation code, the service's raw answer is packed by
 * codificarResposta on the way to the table, and decodificarResposta opens it again when a single
 * consultation is read. The readers share one column list and turn rows into objects by position.
 * alvoDaPessoa prepares the person to be consulted, and configurarServico passes stored addresses
 * on to ConsultaCredito.
 */
#include "Credito.h"

#include "CfgApp.h"
#include "DbLocal.h"
#include "Sql.h"
#include "Transacao.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace Credito {

namespace {

// The order matters: daLinha reads these 13 columns by position, 0 to 12. consultaPorId appends
// the packed answer after them, so it sits at index 13; a new column here shifts all of these.
const QString kColunas = QStringLiteral(
    "id, id_pessoa, fonte, documento, tipo, produto, ambiente, protocolo, restricao, "
    "autorizacao_data, autorizacao_forma, usuario, consultado_em");

ConsultaCredito::Consulta daLinha(const QSqlRecord& r)
{
    ConsultaCredito::Consulta c;
    c.id = r.value(0).toLongLong();
    c.id_pessoa = r.value(1).toLongLong();
    c.fonte = r.value(2).toString();
    c.documento = r.value(3).toString();
    c.tipo = r.value(4).toString();
    c.produto = r.value(5).toString();
    c.ambiente = r.value(6).toString();
    c.protocolo = r.value(7).toString();
    c.restricao = r.value(8).toLongLong() == 1;
    c.autorizacao_data = r.value(9).toString();
    c.autorizacao_forma = r.value(10).toString();
    c.usuario = r.value(11).toString();
    c.consultado_em = r.value(12).toString();
    return c;
}

} // namespace

// qCompress puts the uncompressed length in four bytes ahead of the data, and decodificarResposta
// depends on that prefix. Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
QString codificarResposta(const QByteArray& resposta)
{
    return QString::fromLatin1(qCompress(resposta, 9).toBase64());
}

QByteArray decodificarResposta(const QString& texto)
{
    const auto b64 = QByteArray::fromBase64Encoding(
        texto.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter than the four length bytes cannot be qCompress output. Exactly four is let
    // through because that is how an empty answer is packed. Damaged text and an empty answer both
    // come back as an empty array.
    if (!b64 || b64.decoded.size() < 4)
        return QByteArray();
    return qUncompress(b64.decoded);
}

// `ok` must point to a bool, since it is read without a null check. With no saved row the defaults
// return with `ok` true; a failed read returns the same defaults with `ok` false.
ConsultaCredito::Config carregarConfigCredito(bool* ok, QString* erro)
{
    ConsultaCredito::Config c;
    const QList<QSqlRecord> l = Sql::linhas(
        QStringLiteral(
            "SELECT operador, produto_pf, produto_pj, ambiente FROM credito_config WHERE id = 1"),
        {}, ok, erro);
    if (!*ok || l.isEmpty())
        return c;
    c.operador = l.first().value(0).toString();
    c.produto_pf = l.first().value(1).toString();
    c.produto_pj = l.first().value(2).toString();
    // Só a produção escolhida é produção: o resto (vazio também) é o treinamento.
    c.ambiente = l.first().value(3).toString() == QLatin1String("producao")
        ? QStringLiteral("producao")
        : QStringLiteral("treinamento");
    return c;
}

// The table holds a single row, id 1: the first save inserts it and later ones update it in place.
// ambiente is written as given, and carregarConfigCredito reads whatever is not "producao" as
// training.
bool salvarConfigCredito(const ConsultaCredito::Config& c, QString* erro)
{
    return Sql::executar(
        QStringLiteral(
            "INSERT INTO credito_config (id, operador, produto_pf, produto_pj, ambiente, "
            "alterado_em) VALUES (1, ?, ?, ?, ?, datetime('now','localtime')) ON "
            "CONFLICT(id) DO UPDATE SET operador = excluded.operador, produto_pf = "
            "excluded.produto_pf, produto_pj = excluded.produto_pj, ambiente = "
            "excluded.ambiente, alterado_em = excluded.alterado_em"),
        {c.operador.trimmed(), c.produto_pf.trimmed(), c.produto_pj.trimmed(), c.ambiente}, erro);
}

// Returns the new id, or 0 with the reason in `erro` when it was given.
qint64 gravarConsulta(const ConsultaCredito::Consulta& c, const QByteArray& resposta, QString* erro)
{
    auto falhou = [erro](const QString& e) {
        if (erro)
            *erro = e;
        return qint64(0);
    };
    // Comprime fora da transação: a escrita fica reservada só pelo id e pela linha.
    const QString codificada = codificarResposta(resposta);
    // The new id and the insert share one transaction, so the id is taken and used under the same
    // write reservation. A return before confirmar leaves nothing committed.
    Transacao t(Transacao::Imediata);
    if (!t.aberta())
        return falhou(t.erro());
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("credito_consultas"), &e);
    if (id <= 0)
        return falhou(e);
    if (!Sql::executar(
            QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa, fonte, documento, tipo, "
                           "produto, ambiente, protocolo, restricao, autorizacao_data, "
                           "autorizacao_forma, usuario, consultado_em, resposta_gz_b64) VALUES (?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, c.id_pessoa, c.fonte, c.documento, c.tipo, c.produto, c.ambiente, c.protocolo,
                c.restricao ? 1 : 0, c.autorizacao_data, c.autorizacao_forma, c.usuario,
                c.consultado_em, codificada},
            &e))
        return falhou(e);
    if (!t.confirmar())
        return falhou(t.erro());
    return id;
}

ConsultaCredito::Consulta consultaPorId(qint64 id, QByteArray* resposta, bool* ok, QString* erro)
{
    const QList<QSqlRecord> l = Sql::linhas(
        QStringLiteral("SELECT %1, resposta_gz_b64 FROM credito_consultas WHERE id = ?")
            .arg(kColunas),
        {id}, ok, erro);
    // When the read fails or the id does not exist, `resposta` is left untouched.
    if (!*ok || l.isEmpty())
        return ConsultaCredito::Consulta();
    if (resposta)
        *resposta = decodificarResposta(l.first().value(13).toString());
    return daLinha(l.first());
}

// Newest first, with the higher id first on equal times. The packed answers are not selected,
// which keeps a long history light to list.
QList<ConsultaCredito::Consulta> consultasDaPessoa(qint64 idPessoa, bool* ok)
{
    bool lido = false;
    const QList<QSqlRecord> l = Sql::linhas(
        QStringLiteral("SELECT %1 FROM credito_consultas WHERE id_pessoa = ? ORDER BY "
                       "consultado_em DESC, id DESC")
            .arg(kColunas),
        {idPessoa}, &lido);
    if (ok)
        *ok = lido;
    QList<ConsultaCredito::Consulta> lista;
    for (const QSqlRecord& r : l)
        lista << daLinha(r);
    return lista;
}

ConsultaCreditoTelas::Alvo alvoDaPessoa(qint64 idPessoa, bool* ok, QString* erro)
{
    ConsultaCreditoTelas::Alvo a;
    const QList<QSqlRecord> l = Sql::linhas(
        QStringLiteral("SELECT nome, cpf_cnpj, tipo_pessoa FROM pessoas WHERE id = ?"), {idPessoa},
        ok, erro);
    if (!*ok || l.isEmpty())
        return a;
    static const QRegularExpression naoDigito(QStringLiteral("\\D"));
    a.nome = l.first().value(0).toString();
    a.documento = l.first().value(1).toString().remove(naoDigito);
    // Fourteen digits decide for a company whatever tipo_pessoa says: "12.345.678/0001-95" becomes
    // "12345678000195", so "J". With another length, only a stored "PJ" gives "J".
    a.tipo = a.documento.size() == 14 || l.first().value(2).toString() == QLatin1String("PJ")
        ? QStringLiteral("J")
        : QStringLiteral("F");
    return a;
}

bool configurarServico(QString* erro)
{
    const ConsultaCredito::Servico padrao;
    CfgApp::Leitura cfg;
    ConsultaCredito::Servico s;
    s.urlBaseProducao = cfg.ler(QStringLiteral("credito_url_producao"), padrao.urlBaseProducao);
    s.urlBaseTreinamento
        = cfg.ler(QStringLiteral("credito_url_treinamento"), padrao.urlBaseTreinamento);
    s.namespaceServicoSpc
        = cfg.ler(QStringLiteral("credito_namespace_spc"), padrao.namespaceServicoSpc);
    // Checked after the three reads and before anything is applied, so a failed read leaves the
    // service configured as it was.
    if (!cfg.ok()) {
        if (erro)
            *erro = cfg.erro();
        return false;
    }
    ConsultaCredito::configurarServico(s);
    return true;
}

} // namespace Credito
