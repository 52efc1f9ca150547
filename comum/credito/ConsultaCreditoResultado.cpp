/*
 * Reads the SPC's JSON response into a Resultado, or into an error text for the user. lerResultado
 * is the way in: acharResultado finds the result object at whatever depth it sits, then lerDados
 * fills the header fields and calls lerSecao for each table row present, which in turn calls
 * linhaDetalhe for each record. When the status is not 200 or no result is found, erroDaResposta
 * writes the message instead. Numbers go through inteiroDe or centavosDe, which refuse what cannot
 * be held exactly or is out of range; a refused field does not stop the reading, but its name goes
 * to the ilegiveis list.
 */
#include "ConsultaCredito.h"
#include "Dinheiro.h"
#include "LeituraHttp.h"
#include "Texto.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace ConsultaCredito {

namespace {

// Inteiros e centavos só até 2^53: daí em diante o double já não é exato.
constexpr qint64 kMaiorExato = qint64(1) << 53;
// As datas em milissegundos que se aceitam: de 1900 até o fim de 2199.
constexpr qint64 kPrimeiraDataMs = -2208988800000;
constexpr qint64 kUltimaDataMs = 7258118399999;

// Uma contagem (quantidade, dias): inteiro de 0 a 2^31-1; fora disso, -1.
int contagem(const QJsonValue& v)
{
    qint64 n = 0;
    // The -1 keeps an unreadable count apart from a real zero: 3 gives 3, while 2.5, -4 or a text
    // give -1.
    return inteiroDe(v, 0, 2147483647, &n) ? int(n) : -1;
}

// Shared by the date of the response and the dates of the records, so both accept the same range.
// On failure *ms keeps its value.
bool dataMsDe(const QJsonValue& v, qint64* ms)
{
    return inteiroDe(v, kPrimeiraDataMs, kUltimaDataMs, ms);
}

// Turns a known SPC message into advice, or returns empty when none fits. The text must already be
// in lower case. The first match wins, so a message that speaks of both a blocked operator and a
// wrong password gets the blocked advice, which tells the user not to try again.
QString explicacao(const QString& minusculas)
{
    // True when at least one of the pieces occurs. Accents are not folded, which is why the lists
    // carry both spellings.
    auto tem = [&minusculas](std::initializer_list<const char*> palavras) {
        for (const char* p : palavras)
            if (minusculas.contains(QString::fromUtf8(p)))
                return true;
        return false;
    };
    if (tem({"bloquead"}))
        return QStringLiteral(
            "O operador está BLOQUEADO no SPC. Em geral é por tentativas com a senha errada (por "
            "exemplo, a senha do site no lugar da senha de WebService). Peça à CDL para "
            "desbloquear o operador e, se ainda não tem, para criar a senha de WebService. Não "
            "tente de novo antes disso.");
    // Needs both a password word and an invalid word; "senha" alone could be about something else.
    if (tem({"senha"}) && tem({"invalid", "inválid"}))
        return QStringLiteral(
            "O código do operador ou a senha de WebService não conferem. Lembre: a senha de "
            "WebService é diferente da senha do site do SPC (peça à CDL, se ainda não tem).");
    if (tem({"nao possui acesso ao produto", "não possui acesso ao produto", "produto invalido",
            "produto inválido"}))
        return QStringLiteral("Este operador não tem acesso ao produto configurado. Confira o "
                              "código do produto com a CDL (")
            + textos().caminhoConfiguracao + QStringLiteral(").");
    if (tem({"dispositivo"}))
        return QStringLiteral("Este operador não tem acesso pelo WebService. Peça à CDL para "
                              "liberar o acesso por WebService.");
    if (tem({"nao possui acesso ao sistema", "não possui acesso ao sistema", "nao existe",
            "não existe"}))
        return QStringLiteral(
            "O operador não tem acesso ao SPC ou não existe neste ambiente. Confira o código e o "
            "ambiente (teste ou produção) nas Configurações; o operador de teste é diferente do de "
            "produção.");
    return QString();
}

// Chooses the error text from the most specific to the most general: advice from explicacao, then
// the SPC's own message, then a text based on the status code. The order of the tests matters,
// since each one returns.
QString erroDaResposta(int status, const QJsonObject& topo)
{
    const QString mensagem = mensagemDoErro(topo);
    QString completa = explicacao(mensagem.toLower());
    // The original message goes along, so that the user can repeat it to the CDL.
    if (!completa.isEmpty())
        completa += QStringLiteral("\n\n(O SPC respondeu: \"") + mensagem.trimmed()
            + QStringLiteral("\")");
    // With status 0 there is no HTTP answer to explain, so the general connection failure text is
    // used.
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, QString(), QStringLiteral("o SPC"));
    if (status == 401 || status == 403) {
        if (!completa.isEmpty())
            return completa;
        return QStringLiteral(
            "O SPC recusou o acesso (código %1): o código do operador ou a senha de WebService não "
            "conferem, ou o operador não tem acesso por WebService. A senha de WebService é "
            "diferente da senha do site; peça à CDL, se ainda não tem.")
            .arg(status);
    }
    if (!completa.isEmpty())
        return completa;
    if (!mensagem.isEmpty())
        return QStringLiteral("O SPC respondeu: %1 (código %2).")
            .arg(mensagem, QString::number(status));
    // Also reached with status 200 when the body had neither a result nor a message.
    if (status < 500)
        return QStringLiteral("O SPC não respondeu como esperado (código %1).").arg(status);
    return QStringLiteral("O SPC está fora do ar ou com problema (código %1). Tente de novo em "
                          "alguns minutos.")
        .arg(status);
}

// Reads one section: count, total and up to 30 record lines. Problems in any of its fields are
// joined in a single flag, so the section enters ilegiveis at most once.
Secao lerSecao(const LinhaSecao& linha, const QJsonObject& s, QStringList* ilegiveis)
{
    Secao secao;
    secao.titulo = QString::fromUtf8(linha.titulo);
    secao.destaque = linha.destaque;
    bool ilegivel = false;
    const QJsonObject resumo = s.value(QLatin1String("resumo")).toObject();
    const QJsonValue quantidade = resumo.value(QLatin1String("quantidadeTotal"));
    // A missing count gives -1 and becomes 0 without complaint. The test below marks the section
    // as unreadable only when a number was there and was refused, such as 2.5.
    secao.quantidade = qMax(0, contagem(quantidade));
    if (quantidade.isDouble() && contagem(quantidade) < 0)
        ilegivel = true;
    const QJsonValue total = resumo.value(QLatin1String("valorTotal"));
    // Absent or null means no total was given. Anything else that centavosDe refuses, a text or a
    // negative number for instance, is marked as unreadable.
    if (!total.isUndefined() && !total.isNull() && !centavosDe(total, &secao.centavosTotal)) {
        secao.centavosTotal = 0;
        ilegivel = true;
    }
    QJsonArray detalhes;
    // The records sit under a key that starts with "detalhe". If several such arrays exist, the
    // last in key order replaces the others; they are not joined.
    for (const QString& chave : s.keys()) // keys() vem em ordem crescente
        if (chave.startsWith(QLatin1String("detalhe")) && s.value(chave).isArray())
            detalhes = s.value(chave).toArray();
    // Without a usable count in the summary, the number of records serves, so that a section with
    // records does not land among those where nothing was found.
    if (secao.quantidade == 0)
        secao.quantidade = int(detalhes.size());
    const qsizetype limite = qMin<qsizetype>(30, detalhes.size());
    for (qsizetype i = 0; i < limite; ++i) {
        const QString l = linhaDetalhe(detalhes.at(i).toObject(), &ilegivel);
        if (!l.isEmpty())
            secao.linhas << l;
    }
    // With 45 records, 30 are read and this line says "... e mais 15".
    if (detalhes.size() > 30)
        secao.linhas << QStringLiteral("... e mais %1 (o total está no resumo do quadro)")
                            .arg(detalhes.size() - 30);
    const QJsonValue dias = s.value(QLatin1String("quantidadeDiasConsultados"));
    // qstrcmp compares the characters; == on two const char* would compare addresses. The suffix
    // added here is why the report looks titles up by prefix.
    if (qstrcmp(linha.chave, "consultaRealizada") == 0 && dias.isDouble()) {
        if (contagem(dias) >= 0)
            secao.titulo += QStringLiteral(" (últimos %1 dias)").arg(contagem(dias));
        else
            ilegivel = true;
    }
    // Uses the title from the table, without the suffix of days.
    if (ilegivel && ilegiveis)
        *ilegiveis << QString::fromUtf8(linha.titulo);
    return secao;
}

// Expects the object found by acharResultado. ok is set at once because a field that fails is
// listed in ilegiveis and does not invalidate the rest.
void lerDados(const QJsonObject& r, Resultado* res)
{
    res->ok = true;
    const QJsonValue restricao = r.value(QLatin1String("restricao"));
    res->restricao = restricao.isBool() && restricao.toBool();

    const QJsonObject p = r.value(QLatin1String("protocolo")).toObject();
    res->protocolo = p.value(QLatin1String("protocoloFormatado")).toString();
    // Without the formatted text, the protocol is put together from its parts: numero 12345 and
    // digito 6 give "12345-6". A missing digit counts as 0, but one that is present and unreadable
    // rejects the whole protocol.
    if (res->protocolo.isEmpty() && p.contains(QLatin1String("numero"))) {
        qint64 numero = 0, digito = 0;
        const QJsonValue d = p.value(QLatin1String("digito"));
        // Um número com casas decimais vale a parte inteira; fora da faixa, nada.
        const QJsonValue n = p.value(QLatin1String("numero"));
        // The cut comes before inteiroDe, which refuses fractions: 12345.7 is read as 12345.
        if (n.isDouble() && inteiroDe(QJsonValue(std::trunc(n.toDouble())), 0, kMaiorExato, &numero)
            && (d.isUndefined() || inteiroDe(d, 0, 2147483647, &digito)))
            res->protocolo = QStringLiteral("%1-%2").arg(numero).arg(digito);
        else
            res->ilegiveis << QStringLiteral("o protocolo");
    }

    const QJsonValue data = r.value(QLatin1String("data"));
    qint64 ms = 0;
    // An absent or null date stays invalid without a warning; any other value that is not an
    // accepted number of milliseconds is reported.
    if (dataMsDe(data, &ms))
        res->data = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    else if (!data.isUndefined() && !data.isNull())
        res->ilegiveis << QStringLiteral("a data da consulta");

    const QJsonObject c = r.value(QLatin1String("consumidor")).toObject();
    if (c.contains(QLatin1String("consumidorPessoaFisica"))) {
        const QJsonObject f = c.value(QLatin1String("consumidorPessoaFisica")).toObject();
        res->nome = f.value(QLatin1String("nome")).toString();
        res->documento = textoDe(f.value(QLatin1String("cpf")));
        res->situacao = textoDe(f.value(QLatin1String("situacaoCpf")));
    } else if (c.contains(QLatin1String("consumidorPessoaJuridica"))) {
        const QJsonObject j = c.value(QLatin1String("consumidorPessoaJuridica")).toObject();
        res->nome = j.value(QLatin1String("razaoSocial")).toString();
        // The trade name is used only when the registered name is empty.
        if (res->nome.isEmpty())
            res->nome = j.value(QLatin1String("nomeComercial")).toString();
        res->documento = textoDe(j.value(QLatin1String("cnpj")));
        res->situacao = textoDe(j.value(QLatin1String("situacaoCnpj")));
    }

    // Both keys feed the same list, which the report uses for its warning and to separate sections
    // not consulted. A value that is not an array adds nothing.
    for (const char* chave : {"baseInoperante", "mensagemBaseExterna"})
        for (const QJsonValue& v : r.value(QLatin1String(chave)).toArray()) {
            const QString t = textoDe(v);
            if (!t.isEmpty())
                res->basesInoperantes << t;
        }

    // Going through the table, not the response, fixes the order of the sections and ignores
    // unknown keys. A key absent from the response creates no section, so the report does not
    // claim that nothing was found there.
    for (const LinhaSecao& linha : tabelaSecoes()) {
        const QString chave = QString::fromUtf8(linha.chave);
        if (r.contains(chave))
            res->secoes << lerSecao(linha, r.value(chave).toObject(), &res->ilegiveis);
    }
}

} // namespace

// The sections known to the reader: JSON key, title and whether it is highlighted. The order here
// is the order in the report. Titles also serve to find the key again by prefix with the last
// match winning, so a title that begins with another one must come after it, as "Cheques sustados
// repetidamente" does.
const QList<LinhaSecao>& tabelaSecoes()
{
    static const QList<LinhaSecao> tabela{
        {"spc", "Registros no SPC (dívidas em atraso)", true},
        {"pendenciaFinanceira", "Pendências financeiras (outras fontes)", true},
        {"restricaoFinanceira", "Restrições de instituições financeiras", true},
        {"protesto", "Protestos em cartório", true},
        {"acao", "Ações judiciais", true},
        {"informacaoPoderJudiciario", "Informações do Poder Judiciário", true},
        {"ccf", "Cheques sem fundo (CCF do Banco Central)", true},
        {"chequeLojista", "Cheques devolvidos a lojistas", true},
        {"chequeSemFundoVarejo", "Cheques sem fundo no varejo", true},
        {"chequeSemFundoAchei", "Cheques sem fundo (antes do CCF)", true},
        {"chequeSemFundoAcheiCcf", "Cheques sem fundo (base CCF)", true},
        {"contraOrdem", "Cheques sustados", true},
        {"contumacia", "Cheques sustados repetidamente", true},
        {"participacaoFalencia", "Participação em empresas falidas", true},
        {"alertaDocumento", "Alertas de documento (perda, roubo, fraude)", true},
        {"consultaRealizada", "Consultas feitas por outras empresas", false},
    };
    return tabela;
}

// A body that is not a JSON object becomes an empty object, finds no result and takes the error
// path, even with status 200.
Resultado lerResultado(int status, const QByteArray& corpo)
{
    Resultado res;
    const QJsonObject topo = QJsonDocument::fromJson(corpo).object();
    const QJsonObject r = acharResultado(topo);
    if (status != 200 || r.isEmpty())
        res.erro = erroDaResposta(status, topo);
    else
        lerDados(r, &res);
    return res;
}

// Searches depth first and returns an empty object when nothing fits. An object counts as the
// result if it has both "protocolo" and "consumidor", whatever wraps it.
QJsonObject acharResultado(const QJsonObject& o)
{
    if (o.contains(QLatin1String("protocolo")) && o.contains(QLatin1String("consumidor")))
        return o;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        // An object under this name is accepted without checking its keys. If it is empty, the
        // caller sees it as not found.
        if (it.key() == QLatin1String("resultado"))
            return it.value().toObject();
        const QJsonObject achado = acharResultado(it.value().toObject());
        if (!achado.isEmpty())
            return achado;
    }
    return QJsonObject();
}

// Finds the first useful message in an error body of unknown shape. The known keys of an object
// are tried in the listed order before going down into its values. A bare text returns nothing, so
// a text under an unknown key is not taken for the message.
QString mensagemDoErro(const QJsonValue& v)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (const char* chave :
            {"mensagem", "message", "descricao", "erro", "error", "detail", "faultstring"}) {
            const QJsonValue m = o.value(QLatin1String(chave));
            // A known key that holds an object, such as "error" with a "message" inside, is
            // skipped here and reached by the recursion below.
            if (m.isString() && !m.toString().trimmed().isEmpty())
                return m.toString().trimmed();
        }
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const QString m = mensagemDoErro(it.value());
            if (!m.isEmpty())
                return m;
        }
    } else if (v.isArray()) {
        for (const QJsonValue& e : v.toArray()) {
            const QString m = mensagemDoErro(e);
            if (!m.isEmpty())
                return m;
        }
    }
    return QString();
}

// Gives a readable text for a field that may come as a text, a number or an object with a
// description. Null, booleans and arrays give an empty text.
QString textoDe(const QJsonValue& v)
{
    if (v.isString())
        return v.toString().trimmed();
    // Format 'f' with no decimals writes long numbers in full: 12345678901 would otherwise come
    // out as 1.23457e+10.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 0);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (const char* chave : {"descricao", "descricaoSituacao", "nome", "numero"}) {
            if (!o.contains(QLatin1String(chave)))
                continue;
            // The recursion handles a description that is itself an object; an empty one passes
            // the turn to the next key.
            const QString t = textoDe(o.value(QLatin1String(chave)));
            if (!t.isEmpty())
                return t;
        }
    }
    return QString();
}

// Accepts a JSON number that is whole and within the limits, both included. On failure it returns
// false and leaves *inteiro untouched. A number written as text is refused.
bool inteiroDe(const QJsonValue& v, qint64 minimo, qint64 maximo, qint64* inteiro)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // A comparação em double antes da conversão: fora da faixa, o cast não vale.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(minimo) || d > double(maximo))
        return false;
    const qint64 n = qint64(d);
    // Repeats the test in integers because a limit above 2^53 may be rounded when turned into a
    // double: a minimum of 2^53+1 becomes 2^53 and would let 2^53 through.
    if (n < minimo || n > maximo)
        return false;
    *inteiro = n;
    return true;
}

// Converts an amount in reais to cents, refusing negatives and whatever exceeds 2^53 cents. On
// failure *centavos is not written.
bool centavosDe(const QJsonValue& v, qint64* centavos)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble() * 100.0;
    // The range is tested on the amount in cents, before the conversion: 10^14 reais would be
    // 10^16 cents, above the limit of about 9.007 × 10^15.
    if (!std::isfinite(d) || d < 0 || d > double(kMaiorExato))
        return false;
    *centavos = Dinheiro::deReais(v.toDouble());
    return true;
}

// Accepts a date as milliseconds or as text and returns it as dd/MM/yyyy. A refused number returns
// a visible notice and sets the flag, which may be null when the caller does not need it.
QString dataDe(const QJsonValue& v, bool* ilegivel)
{
    if (v.isDouble()) {
        qint64 ms = 0;
        if (!dataMsDe(v, &ms)) {
            if (ilegivel)
                *ilegivel = true;
            return QStringLiteral("data ilegível");
        }
        const QDateTime d = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    const QString t = v.toString();
    // The first ten characters are enough, so a time after the date is ignored. Text in another
    // format is returned as it came, and null gives an empty text.
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
}

// Joins whatever fields a record has into one line, the same way for every kind of section. The
// order of the steps is the order of the parts. The flag is only ever set to true, so lerSecao can
// pass the same one for all records.
QString linhaDetalhe(const QJsonObject& d, bool* ilegivel)
{
    QStringList partes;
    static const QList<QPair<const char*, const char*>> datas{{"dataInclusao", "incluído em"},
        {"dataOcorrencia", "em"}, {"dataVencimento", "venceu em"},
        {"dataProtesto", "protestado em"}, {"dataAcao", "em"}, {"dataConsulta", "consultado em"},
        {"dataUltimoCheque", "último em"}};
    for (const auto& [chave, rotulo] : datas) {
        if (!d.contains(QLatin1String(chave)))
            continue;
        const QString data = dataDe(d.value(QLatin1String(chave)), ilegivel);
        if (!data.isEmpty())
            partes << QString::fromUtf8(rotulo) + QLatin1Char(' ') + data;
    }
    for (const char* chave : {"valor", "valorAcao"}) {
        const QJsonValue v = d.value(QLatin1String(chave));
        if (!v.isDouble())
            continue;
        qint64 centavos = 0;
        // A refused amount stays visible in the line, while a zero is left out.
        if (!centavosDe(v, &centavos)) {
            partes << QStringLiteral("valor ilegível");
            if (ilegivel)
                *ilegivel = true;
        } else if (centavos > 0) {
            partes << Texto::dinheiro(centavos);
        }
    }
    const QJsonValue quantidade = d.value(QLatin1String("quantidade"));
    if (quantidade.isDouble()) {
        if (contagem(quantidade) >= 0) {
            partes << QStringLiteral("%1 cheque(s)").arg(contagem(quantidade));
        } else {
            partes << QStringLiteral("quantidade ilegível");
            if (ilegivel)
                *ilegivel = true;
        }
    }
    static const QList<QPair<const char*, const char*>> nomes{{"nomeAssociado", ""},
        {"requerenteCredor", "credor: "}, {"nomeAutor", "autor: "}, {"tipoAcao", ""}, {"vara", ""},
        {"motivo", "motivo: "}, {"alinea", "alínea: "}, {"compradorFiadorAvalista", "como "},
        {"origem", "origem: "}, {"nomeEntidadeOrigem", ""}, {"nomeEntidade", ""}};
    for (const auto& [chave, prefixo] : nomes) {
        const QString t = textoDe(d.value(QLatin1String(chave)));
        // Compares the bare text with the parts already added, so a name that comes in both
        // nomeEntidadeOrigem and nomeEntidade appears once. Parts with a prefix are stored with it
        // and do not match the bare text.
        if (!t.isEmpty() && !partes.contains(t))
            partes << QString::fromUtf8(prefixo) + t;
    }
    for (const char* chave : {"cidadeAssociado", "origemAssociado"}) {
        const QJsonValue v = d.value(QLatin1String(chave));
        const QString t = textoDe(v);
        if (t.isEmpty())
            continue;
        // The state exists only when the field is an object; for plain text the chain ends in an
        // empty text. Recife with siglaUf PE gives "Recife/PE".
        const QString uf = v.toObject()
                               .value(QLatin1String("estado"))
                               .toObject()
                               .value(QLatin1String("siglaUf"))
                               .toString();
        partes << (uf.isEmpty() ? t : t + QLatin1Char('/') + uf);
    }
    const QJsonValue cartorio = d.value(QLatin1String("cartorio"));
    if (cartorio.isObject()) {
        const QJsonObject k = cartorio.toObject();
        QString parte = QStringLiteral("cartório ") + textoDe(k.value(QLatin1String("nome")));
        const QString cidade = textoDe(k.value(QLatin1String("cidade")));
        if (!cidade.isEmpty())
            parte += QStringLiteral(" (") + cidade + QLatin1Char(')');
        partes << parte;
    }
    const QString contrato = textoDe(d.value(QLatin1String("contrato")));
    if (!contrato.isEmpty())
        partes << QStringLiteral("contrato ") + contrato;
    // With no known field the result is empty, and lerSecao then adds no line.
    return partes.join(QStringLiteral(" · "));
}

} // namespace ConsultaCredito
