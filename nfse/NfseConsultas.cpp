/*
 * Lists an issuer's notes, cancels a note at Sefin, and finds the property owners who have a CNPJ.
 * The queries report a failed read apart from an empty result, so a screen can tell "nothing
 * there" from "could not look". A cancellation first checks the stored row and the certificate,
 * then goes to OrvalisNfse::cancelar, whose answer passes through gravarCancelamento to the
 * caller's callback. The row in nfse_notas changes only after Sefin has accepted the request.
 */
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "OrvalisNfse.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"

#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

namespace {

// Um CNPJ tem 14 dígitos (com ou sem a máscara).
bool ehCnpj(const QString& documento)
{
    // The mask goes before the count: "00.000.000/0000-00" leaves 14 digits, while a CPF leaves 11
    // and an empty text 0. Check digits are not verified.
    return Texto::soDigitos(documento).size() == 14;
}

using AoCancelar = std::function<void(bool, const QString&)>;

// A resposta da Sefin ao cancelamento: no sucesso, o evento vai para a linha.
void gravarCancelamento(qint64 idNota, const QString& codigo, const QString& motivo,
    const AoCancelar& aoResponder, const OrvalisNfse::RespostaCancelamento& r)
{
    // A refusal leaves the row untouched, so the note stays 'emitida' here and cancelarNota will
    // accept another request for it.
    if (!r.ok) {
        aoResponder(false, r.mensagem);
        return;
    }
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE nfse_notas SET situacao = 'cancelada', "
                                      "cancelada_em = ?, cancelamento_motivo = ?, "
                                      "cancelamento_xml_gz_b64 = ? WHERE id = ?"),
            {Relogio::agoraTexto(), OrvalisNfse::descreverMotivo(codigo, motivo),
                r.eventoXmlGZipB64, idNota},
            &erro)) {
        // Cancelada na Sefin, mas o sistema ainda a mostra emitida: quem pediu
        // tem de saber.
        qWarning().noquote() << "[Nfse] gravar o cancelamento:" << erro;
        // The first argument tells what happened at Sefin, so it stays true although the local
        // update failed; false would suggest that the note is still valid there.
        aoResponder(true,
            r.mensagem
                + QStringLiteral("\n\nA Sefin cancelou a nota, mas não foi possível guardar o "
                                 "cancelamento no sistema: ")
                + erro);
        return;
    }
    aoResponder(true, r.mensagem);
}

} // namespace

// The left joins keep notes that have no unit or payer to show; those fields just come out empty.
// An empty list with `ok` true means there are no notes, and with `ok` false that the read failed.
QList<ResumoNota> notasDoGrupo(qint64 chave, const QString& competencia, bool* ok)
{
    *ok = false;
    QList<ResumoNota> lista;
    // Um texto nulo iria como NULL, e NULL não é o '' de "todos os meses".
    const QString mes = competencia.isEmpty() ? QStringLiteral("") : competencia;
    QSqlQuery q;
    // The month is bound twice because each ? takes one value. With '' the first test holds for
    // the whole list and the month no longer filters; otherwise only rows of that exact month
    // pass.
    if (!Sql::executar(q,
            QStringLiteral("SELECT n.id, n.id_cota, n.competencia, n.ambiente, i.identificacao, "
                           "p.nome, n.valor, n.situacao, n.chave_acesso, n.n_dps, n.emitida_em, "
                           "n.mensagens FROM nfse_notas n LEFT JOIN cotas c ON c.id = n.id_cota "
                           "LEFT JOIN imoveis i ON i.id = c.id_imovel LEFT JOIN pessoas p ON p.id "
                           "= n.id_pessoa WHERE n.id_grupo = ? AND (? = '' OR n.competencia = ?) "
                           "ORDER BY n.id DESC"),
            {chave, mes, mes})) {
        qWarning() << "[Nfse] notas do emissor" << chave << ":" << Sql::textoDoErro(q);
        return lista;
    }
    while (q.next()) {
        ResumoNota r;
        // The indexes follow the column order of the SELECT, so a column inserted in the middle
        // shifts the ones after it.
        r.id = q.value(0).toLongLong();
        r.idCota = q.value(1).toLongLong();
        r.competencia = q.value(2).toString();
        r.ambiente = q.value(3).toString();
        r.unidade = q.value(4).toString();
        r.pagador = q.value(5).toString();
        r.valor = Dinheiro::deSql(q.value(6));
        r.situacao = q.value(7).toString();
        r.chaveAcesso = q.value(8).toString();
        r.nDps = q.value(9).toString();
        r.emitidaEm = q.value(10).toString();
        r.mensagens = q.value(11).toString();
        lista.append(r);
    }
    *ok = true;
    return lista;
}

// The decision uses the row as it is in the database now, not what a screen last showed. Refusals
// call aoResponder before this function returns, so the caller must be ready for the callback
// during the call itself.
void cancelarNota(qint64 idNota, std::shared_ptr<NfseCore::Certificado> certificado,
    const QString& codigoMotivo, const QString& motivo, AoCancelar aoResponder)
{
    QSqlQuery q;
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT situacao, chave_acesso, ambiente FROM nfse_notas WHERE id = ?"),
            {idNota}, &erro)) {
        qWarning().noquote() << "[Nfse] nota" << idNota << "não lida para cancelar:" << erro;
        aoResponder(false,
            QStringLiteral("Não foi possível ler a nota; nada foi pedido à Sefin. Tente de "
                           "novo.\n(")
                + erro + QLatin1Char(')'));
        return;
    }
    if (!q.next()) {
        aoResponder(false, QStringLiteral("Nota não encontrada."));
        return;
    }
    const QString chave = q.value(1).toString();
    if (q.value(0).toString() != QLatin1String("emitida") || chave.isEmpty()) {
        aoResponder(false, QStringLiteral("Só dá para cancelar uma nota emitida."));
        return;
    }
    // The null test comes first, so the key is read only from a certificate that exists.
    if (!certificado || certificado->chavePem.empty()) {
        aoResponder(false, QStringLiteral("O certificado não está aberto."));
        return;
    }
    // O ambiente é o da nota, não o da configuração de agora.
    OrvalisNfse::cancelar(
        std::move(certificado), q.value(2).toString(), chave, codigoMotivo, motivo,
        [idNota, codigoMotivo, motivo, aoResponder](const OrvalisNfse::RespostaCancelamento& r) {
            // The captures are copies, so they remain valid even if the answer comes after
            // cancelarNota has returned.
            gravarCancelamento(idNota, codigoMotivo, motivo, aoResponder, r);
        },
        nullptr);
}

// The join gives one row per property, and DISTINCT brings an owner of three properties back to
// one entry. The CNPJ test runs here and not in the SQL because the stored document may carry a
// mask.
QList<QPair<qint64, QString>> proprietariosComCnpj(bool* ok)
{
    QList<QPair<qint64, QString>> lista;
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT DISTINCT p.id, p.nome, p.cpf_cnpj FROM pessoas p JOIN "
                       "imovel_proprietarios ip ON ip.id_pessoa = p.id ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("p.nome")));
    if (!*ok)
        return lista;
    while (q.next()) {
        if (ehCnpj(q.value(2).toString()))
            lista.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return lista;
}

bool proprietarioComCnpj(qint64 idPessoa, bool* ok, QString* erro)
{
    QString e;
    const QString documento = Sql::valor(QStringLiteral("SELECT cpf_cnpj FROM pessoas WHERE id "
                                                        "= ? AND EXISTS (SELECT 1 FROM "
                                                        "imovel_proprietarios ip WHERE "
                                                        "ip.id_pessoa = pessoas.id)"),
        {idPessoa}, ok, &e)
                                  .toString();
    // A false result has two meanings, told apart by `ok`: false for a failed read, true for
    // someone who is not an owner with a CNPJ. `erro` may be null, but `ok` may not.
    if (!*ok) {
        qWarning().noquote() << "[Nfse] proprietário" << idPessoa << "não lido:" << e;
        if (erro)
            *erro = e;
        return false;
    }
    return ehCnpj(documento);
}

} // namespace Nfse
