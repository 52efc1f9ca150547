// Birô de crédito (SPC pela CDL), feito para uma escuta TLS sem certificado do
// cliente (Simulador::iniciarTls com VerifyNone no servidor). Base
// "/credito/<producao|treinamento>":
//   POST /spcconsulta/recurso/consulta/padrao (REST, JSON): confere Content-Type,
//     Accept, o Basic contra os operadores do ambiente e o corpo compacto
//     {codigoInsumoOpcional: [], codigoProduto, documentoConsumidor,
//     tipoConsumidor}; 200 com o resultado guardado para o documento (no topo,
//     sob "resultado" ou mais fundo, conforme o documento) ou um erro com a
//     mensagem sob "mensagem", "message" ou "faultstring", em qualquer fundura.
//   POST /spc/remoting/ws/consulta/consultaWebService (SOAP, SOAPAction ""):
//     os produtos liberados (ns2:produto {codigo, nome}) ou um soap:Fault.
// Operadores em estado()["credito/operadores"] (operador -> {senha, ambiente,
// bloqueado, produtos, erradas}); sem senha ninguém entra: os testes e o
// simulador de pé sozinho põem as suas. Três senhas erradas bloqueiam. Os
// documentos conhecidos em estado()["credito/documentos"] (dígitos -> o corpo
// da resposta, JSON); outro documento responde "nada consta". As falhas de
// transporte (401/403/404/502 com HTML, 500, 200 sem resultado, demora) por
// roteirizar.
#include "Simulador.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

using Resposta = Simulador::Resposta;

// These two keys are defined above registrado on purpose: constants in one source file are
// initialised in the order they are written, so both strings exist before the registration at the
// end of the file can use them.
const QString kOperadores = QStringLiteral("credito/operadores");
const QString kDocumentos = QStringLiteral("credito/documentos");

Resposta json(const QJsonObject& o, int status)
{
    return Resposta::texto(
        QJsonDocument(o).toJson(QJsonDocument::Compact), status, "application/json");
}

// The body goes in as raw XML, so callers must escape any text they put in it; falhaSoap and
// produtos do so with toHtmlEscaped.
Resposta soap(const QByteArray& corpo, int status)
{
    return Resposta::texto(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body>"
            + corpo + "</soap:Body></soap:Envelope>",
        status, "text/xml;charset=UTF-8");
}

// A fault goes out with status 500, even when the cause is a bad request such as a wrong header or
// an unknown operation.
Resposta falhaSoap(const QString& texto)
{
    return soap("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>"
            + texto.toHtmlEscaped().toUtf8() + "</faultstring></soap:Fault>",
        500);
}

// The strings passed here have no offset, so Qt reads them as local time. The number therefore
// changes with the machine's time zone, but turned back into local time it gives the same hour,
// such as 14:07.
qint64 ms(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
}

// The totals sit one level down, under "resumo", so a caller can add detail lists beside them in
// the same object, as comRestricoes does.
QJsonObject resumo(int quantidade, double total)
{
    return {{QStringLiteral("resumo"),
        QJsonObject{{QStringLiteral("quantidadeTotal"), quantidade},
            {QStringLiteral("valorTotal"), total}}}};
}

QJsonObject pessoaFisica(const QString& cpf, const QString& nome)
{
    return {{QStringLiteral("consumidorPessoaFisica"),
        QJsonObject{{QStringLiteral("nome"), nome},
            {QStringLiteral("cpf"), QJsonObject{{QStringLiteral("numero"), cpf}}},
            {QStringLiteral("situacaoCpf"),
                QJsonObject{{QStringLiteral("descricaoSituacao"), QStringLiteral("REGULAR")}}}}}};
}

// Nada consta: o resultado no topo, protocolo formatado.
QJsonObject limpo(const QString& documento, bool pj)
{
    // The protocol comes from the last six digits, so it is the same on each query: 12345678901
    // gives SIM-678901. The date is fixed too, which keeps the answer repeatable.
    QJsonObject r{{QStringLiteral("restricao"), false},
        {QStringLiteral("protocolo"),
            QJsonObject{{QStringLiteral("protocoloFormatado"),
                QStringLiteral("SIM-%1").arg(documento.right(6))}}},
        {QStringLiteral("data"), double(ms(QStringLiteral("2025-03-05T14:07:00")))},
        {QStringLiteral("spc"), resumo(0, 0)}, {QStringLiteral("protesto"), resumo(0, 0)},
        {QStringLiteral("ccf"), resumo(0, 0)}, {QStringLiteral("acao"), resumo(0, 0)}};
    // The key inside "consumidor" tells the client which kind of person it got. Here the cnpj is
    // an object with "numero", while empresaAninhada gives it as plain text.
    if (pj)
        r.insert(QStringLiteral("consumidor"),
            QJsonObject{{QStringLiteral("consumidorPessoaJuridica"),
                QJsonObject{
                    {QStringLiteral("razaoSocial"), QStringLiteral("EMPRESA DE TESTE LTDA")},
                    {QStringLiteral("cnpj"), QJsonObject{{QStringLiteral("numero"), documento}}},
                    {QStringLiteral("situacaoCnpj"),
                        QJsonObject{
                            {QStringLiteral("descricaoSituacao"), QStringLiteral("ATIVA")}}}}}});
    else
        r.insert(QStringLiteral("consumidor"),
            pessoaFisica(documento, QStringLiteral("CONSUMIDOR DE TESTE")));
    return r;
}

// Com restrições, sob "resultado": dívidas, um protesto e consultas de outros.
QJsonObject comRestricoes()
{
    // Count and total must agree with the two debts listed below: 1000.0 + 234.5 = 1234.5. Change
    // them together.
    QJsonObject spc = resumo(2, 1234.5);
    // The two debts differ in shape so that a client meets each variant: a date with time and
    // offset, a date in milliseconds and a bare date. The second has no due date, city or
    // contract. The first creditor name contains & and <, which must be escaped when shown in
    // HTML.
    spc.insert(QStringLiteral("detalheSpc"),
        QJsonArray{
            QJsonObject{
                {QStringLiteral("dataInclusao"), QStringLiteral("2023-05-10T00:00:00.000-03:00")},
                {QStringLiteral("dataVencimento"),
                    double(ms(QStringLiteral("2023-04-01T12:00:00")))},
                {QStringLiteral("valor"), 1000.0},
                {QStringLiteral("nomeAssociado"), QStringLiteral("LOJA & CIA <CENTRO>")},
                {QStringLiteral("cidadeAssociado"),
                    QJsonObject{{QStringLiteral("nome"), QStringLiteral("FLORIANOPOLIS")},
                        {QStringLiteral("estado"),
                            QJsonObject{{QStringLiteral("siglaUf"), QStringLiteral("SC")}}}}},
                {QStringLiteral("contrato"), QStringLiteral("CT-77")}},
            QJsonObject{{QStringLiteral("dataInclusao"), QStringLiteral("2024-01-15")},
                {QStringLiteral("valor"), 234.5},
                {QStringLiteral("nomeAssociado"), QStringLiteral("BANCO TESTE")},
                {QStringLiteral("requerenteCredor"), QStringLiteral("BANCO TESTE")}}});
    QJsonObject protesto = resumo(1, 500.0);
    protesto.insert(QStringLiteral("detalheProtesto"),
        QJsonArray{QJsonObject{{QStringLiteral("dataProtesto"), QStringLiteral("2024-02-20")},
            {QStringLiteral("valor"), 500.0},
            {QStringLiteral("cartorio"),
                QJsonObject{{QStringLiteral("nome"), QStringLiteral("2º TABELIONATO")},
                    {QStringLiteral("cidade"), QStringLiteral("JOINVILLE")}}}}});
    // The number of days and the list stay outside "resumo", at the same level, as with the
    // details of the debts and the protest.
    QJsonObject consultas = resumo(0, 0);
    consultas.insert(QStringLiteral("quantidadeDiasConsultados"), 90);
    consultas.insert(QStringLiteral("detalheConsultaRealizada"),
        QJsonArray{QJsonObject{{QStringLiteral("dataConsulta"), QStringLiteral("2025-02-01")},
            {QStringLiteral("nomeAssociado"), QStringLiteral("IMOBILIARIA VIZINHA")}}});
    // This result has no "acao" block, unlike the one from limpo, and it names CCF in
    // "baseInoperante" while the ccf totals are zero.
    const QJsonObject r{{QStringLiteral("restricao"), true},
        {QStringLiteral("protocolo"),
            QJsonObject{{QStringLiteral("protocoloFormatado"), QStringLiteral("123.456.789-0")}}},
        {QStringLiteral("data"), double(ms(QStringLiteral("2025-03-05T14:07:00")))},
        {QStringLiteral("consumidor"),
            pessoaFisica(QStringLiteral("52998224725"), QStringLiteral("MARIA DEVEDORA"))},
        {QStringLiteral("baseInoperante"), QJsonArray{QStringLiteral("CCF")}},
        {QStringLiteral("spc"), spc}, {QStringLiteral("protesto"), protesto},
        {QStringLiteral("ccf"), resumo(0, 0)}, {QStringLiteral("consultaRealizada"), consultas}};
    return {{QStringLiteral("resultado"), r}};
}

// Uma empresa sem razão social, com o resultado fundo e o protocolo em números.
QJsonObject empresaAninhada()
{
    // Only the spc block is present, and there is no date, so a client has to cope with absent
    // sections as well as with the depth.
    const QJsonObject r{{QStringLiteral("restricao"), false},
        {QStringLiteral("protocolo"),
            QJsonObject{{QStringLiteral("numero"), 123456}, {QStringLiteral("digito"), 7}}},
        {QStringLiteral("consumidor"),
            QJsonObject{{QStringLiteral("consumidorPessoaJuridica"),
                QJsonObject{{QStringLiteral("razaoSocial"), QString()},
                    {QStringLiteral("nomeComercial"), QStringLiteral("PADARIA DO TESTE")},
                    {QStringLiteral("cnpj"), QStringLiteral("11222333000181")}}}}},
        {QStringLiteral("spc"), resumo(0, 0)}};
    return {{QStringLiteral("retorno"), QJsonObject{{QStringLiteral("dados"), r}}}};
}

// The keys are bare digits, 11 for a person and 14 for a company, because consulta looks them up
// with the text of the request after checking that length.
QJsonObject documentosConhecidos()
{
    return {{QStringLiteral("52998224725"), comRestricoes()},
        {QStringLiteral("11222333000181"), empresaAninhada()}};
}

// What conferir hands back. On success dados holds the operator's record, from which the callers
// read the products and their names.
struct Acesso
{
    QString operador;
    QVariantMap dados;
    int status = 0; // 0: entrou
    // Empty on a 401 means that no Basic header came; both callers then answer with an empty body.
    QString mensagem;
};

// Confere o Basic contra os operadores do ambiente; conta as senhas erradas.
Acesso conferir(Simulador* sim, const Simulador::Pedido& p, const QString& ambiente)
{
    Acesso a;
    const QByteArray cab = p.cabecalho("Authorization");
    // This is a copy of the table. A change to the counter or the block takes effect only once the
    // map is inserted into the state again, as done below.
    QVariantMap operadores = sim->estado().value(kOperadores).toMap();
    if (!cab.startsWith("Basic ")) {
        a.status = 401;
        return a;
    }
    const QByteArray par = QByteArray::fromBase64(cab.mid(6));
    // The split is at the first colon, so a password may itself contain colons. Without a colon i
    // is -1, and the test below refuses the request.
    const qsizetype i = par.indexOf(':');
    a.operador = QString::fromUtf8(par.left(i));
    const QString senha = QString::fromUtf8(par.mid(i + 1));
    a.dados = operadores.value(a.operador).toMap();
    // An unknown operator and one from the other environment get the same answer, and no wrong
    // attempt is counted. For example, 900100 belongs to treinamento and does not exist for
    // producao.
    if (i < 0 || a.dados.isEmpty()
        || a.dados.value(QStringLiteral("ambiente")).toString() != ambiente) {
        a.status = 401;
        a.mensagem = QStringLiteral("Operador nao existe");
        return a;
    }
    // Tested before the password, so a blocked operator is refused even with the right one.
    // Nothing in this method lifts the block.
    if (a.dados.value(QStringLiteral("bloqueado")).toBool()) {
        a.status = 401;
        a.mensagem = QStringLiteral("Operador BLOQUEADO por excesso de tentativas");
        return a;
    }
    const QString certa = a.dados.value(QStringLiteral("senha")).toString();
    // The test for an empty stored password is what keeps out an operator that has none: without
    // it, an empty password in the request would match. Such attempts count as wrong too.
    if (certa.isEmpty() || senha != certa) {
        const int erradas = a.dados.value(QStringLiteral("erradas")).toInt() + 1;
        a.dados.insert(QStringLiteral("erradas"), erradas);
        // A missing counter reads as 0, so the attempts give 1, 2 and 3. The third still gets the
        // wrong password message below; the blocked message first appears on the fourth.
        if (erradas >= 3)
            a.dados.insert(QStringLiteral("bloqueado"), true);
        operadores.insert(a.operador, a.dados);
        sim->estado().insert(kOperadores, operadores);
        a.status = 401;
        a.mensagem = QStringLiteral("Usuario ou senha inválida");
        return a;
    }
    // A success clears the counter, so only consecutive errors block: two wrong, one right and two
    // wrong again leave it at 2.
    a.dados.insert(QStringLiteral("erradas"), 0);
    operadores.insert(a.operador, a.dados);
    sim->estado().insert(kOperadores, operadores);
    return a;
}

// Accepts only the exact bytes that Qt itself would write for the four fields. On a parse failure
// *o is left untouched, but a later refusal leaves it filled, so use it only when the result is
// true.
bool corpoCompacto(const QByteArray& corpo, QJsonObject* o)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corpo, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject())
        return false;
    *o = d.object();
    // Must stay in alphabetical order, because QJsonObject::keys() returns the keys sorted and the
    // lists are compared in order.
    static const QStringList chaves{QStringLiteral("codigoInsumoOpcional"),
        QStringLiteral("codigoProduto"), QStringLiteral("documentoConsumidor"),
        QStringLiteral("tipoConsumidor")};
    // The last comparison writes the object again and requires the same bytes. It refuses spaces,
    // line breaks, repeated keys and fields out of alphabetical order, as in
    // {"codigoProduto":"325","codigoInsumoOpcional":[],...}.
    return o->keys() == chaves && o->value(chaves.at(0)).isArray()
        && o->value(chaves.at(0)).toArray().isEmpty() && o->value(chaves.at(1)).isString()
        && o->value(chaves.at(2)).isString() && o->value(chaves.at(3)).isString()
        && QJsonDocument(*o).toJson(QJsonDocument::Compact) == corpo;
}

// The checks run in a fixed order: headers, access, body, product, document. A request refused for
// its headers thus never touches the password counter, while a malformed body with a wrong
// password still counts as a wrong attempt.
Resposta consulta(Simulador* sim, const Simulador::Pedido& p, const QString& ambiente)
{
    // Comparing only the start lets through a suffix such as "; charset=utf-8".
    if (!p.cabecalho("Content-Type").startsWith("application/json"))
        return json(
            {{QStringLiteral("mensagem"), QStringLiteral("Content-Type nao suportado")}}, 415);
    if (!p.cabecalho("Accept").contains("application/json"))
        return json({{QStringLiteral("mensagem"), QStringLiteral("Accept nao suportado")}}, 406);
    const Acesso a = conferir(sim, p, ambiente);
    if (a.status != 0) {
        if (a.mensagem.isEmpty())
            return Resposta::texto(QByteArray(), a.status, QByteArray());
        // O erro vem em lugares diferentes conforme o caso, como no serviço de verdade.
        if (a.mensagem.contains(QLatin1String("BLOQUEADO")))
            return json(
                {{QStringLiteral("erro"), QJsonObject{{QStringLiteral("message"), a.mensagem}}}},
                a.status);
        return json({{QStringLiteral("mensagem"), a.mensagem}}, a.status);
    }
    QJsonObject pedido;
    if (!corpoCompacto(p.corpo, &pedido))
        return json({{QStringLiteral("mensagem"), QStringLiteral("Requisicao mal formada")}}, 400);
    const QString produto = pedido.value(QStringLiteral("codigoProduto")).toString();
    const QString tipo = pedido.value(QStringLiteral("tipoConsumidor")).toString();
    const QString documento = pedido.value(QStringLiteral("documentoConsumidor")).toString();
    const QStringList produtos = a.dados.value(QStringLiteral("produtos")).toStringList();
    // Checked before the document, so a product outside the operator's list gives this error even
    // if the document is invalid too. The message lies inside an array, the deepest place used for
    // an error here.
    if (!produtos.contains(produto))
        return json({{QStringLiteral("detalhes"),
                        QJsonArray{QJsonObject{{QStringLiteral("faultstring"),
                            QStringLiteral("Operador nao possui acesso ao produto ") + produto}}}}},
            400);
    static const QRegularExpression digitos(QStringLiteral("^\\d+$"));
    // Only the digits and the length are checked: 11 for F, 14 for J. Check digits are not
    // calculated, so 11111111111 passes as a person and gets the answer from limpo.
    if ((tipo != QLatin1String("F") && tipo != QLatin1String("J"))
        || !digitos.match(documento).hasMatch()
        || documento.size() != (tipo == QLatin1String("J") ? 14 : 11))
        return json(
            {{QStringLiteral("mensagem"), QStringLiteral("Documento do consumidor invalido")}},
            400);
    // The table is read on each request, so a document added to the state while the simulator runs
    // counts from the next query. A known document gives the same body for whichever allowed
    // product is asked.
    const QJsonObject conhecidos = sim->estado().value(kDocumentos).toJsonObject();
    if (conhecidos.contains(documento))
        return json(conhecidos.value(documento).toObject(), 200);
    return json(limpo(documento, tipo == QLatin1String("J")), 200);
}

// Unlike in consulta, the whole request is validated before the access check, so a malformed
// envelope never counts as a wrong password.
Resposta produtos(Simulador* sim, const Simulador::Pedido& p, const QString& ambiente)
{
    // The header value must be the two quote characters themselves; an empty or absent SOAPAction
    // is refused.
    if (p.cabecalho("SOAPAction") != "\"\"" || !p.cabecalho("Content-Type").startsWith("text/xml"))
        return falhaSoap(QStringLiteral("Cabecalhos SOAP invalidos"));
    QString acao;
    QXmlStreamReader xml(p.corpo);
    // name() leaves out the prefix, so wsa:Action and Action both match. If there are several, the
    // last one counts. Reading to the end also lets hasError() catch malformed XML after the
    // action.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.name() == QLatin1String("Action"))
            acao = xml.readElementText();
    // Only the end of the action is compared, so the namespace address before it may vary.
    if (xml.hasError()
        || !acao.endsWith(QLatin1String("/consultaWebService/listarProdutosRequest")))
        return falhaSoap(QStringLiteral("Operacao desconhecida"));
    const Acesso a = conferir(sim, p, ambiente);
    if (a.status != 0) {
        // A blocked operator gets a fault with status 500, while the other refusals give an empty
        // 401 without the message that consulta would send.
        if (a.mensagem.contains(QLatin1String("BLOQUEADO")))
            return falhaSoap(QStringLiteral("Operador bloqueado"));
        return Resposta::texto(QByteArray(), 401, QByteArray());
    }
    // Comes after the access check, so a treinamento operator sees this fault only with the right
    // password, and a wrong one still adds to its counter.
    if (ambiente != QLatin1String("producao"))
        return falhaSoap(QStringLiteral("Servico disponivel apenas em producao"));
    QByteArray lista;
    const QVariantMap nomes = a.dados.value(QStringLiteral("nomes")).toMap();
    // The names come from a separate map, code to name; a code missing from it goes out with an
    // empty name.
    for (const QString& c : a.dados.value(QStringLiteral("produtos")).toStringList())
        lista += "<ns2:produto><codigo>" + c.toHtmlEscaped().toUtf8() + "</codigo><nome>"
            + nomes.value(c).toString().toHtmlEscaped().toUtf8() + "</nome></ns2:produto>";
    // Um item sem código, como o serviço às vezes manda: o cliente descarta.
    lista += "<ns2:produto><codigo> </codigo><nome>SEM CODIGO</nome></ns2:produto>";
    // The explicit QByteArray is needed because C++ cannot join two string literals with +; one
    // side has to be an object.
    return soap("<ns2:listarProdutosResponse xmlns:ns2=\""
            + QByteArray("https://ws.spc.invalid/consulta") + "\">" + lista
            + "</ns2:listarProdutosResponse>",
        200);
}

// Initialising this constant is what registers the service; the value itself is not read in this
// file.
const bool registrado = Simulador::registrarServico(QStringLiteral("credito"), [](Simulador& s) {
    // Sem senha: quem usa o simulador põe a sua (SimuladorSozinho, os testes).
    const QVariantMap nomes{{QStringLiteral("325"), QStringLiteral("SPC MIX MAIS")},
        {QStringLiteral("326"), QStringLiteral("SPC EMPRESA")}};
    // Whoever adds a password must keep the rest of the record. An entry with only "senha" has no
    // "ambiente" and is answered as an unknown operator.
    s.estado().insert(kOperadores,
        QVariantMap{{QStringLiteral("100200"),
                        QVariantMap{{QStringLiteral("ambiente"), QStringLiteral("producao")},
                            {QStringLiteral("produtos"),
                                QStringList{QStringLiteral("325"), QStringLiteral("326")}},
                            {QStringLiteral("nomes"), nomes}}},
            {QStringLiteral("900100"),
                QVariantMap{{QStringLiteral("ambiente"), QStringLiteral("treinamento")},
                    {QStringLiteral("produtos"), QStringList{QStringLiteral("325")}},
                    {QStringLiteral("nomes"), nomes}}},
            {QStringLiteral("100300"),
                QVariantMap{{QStringLiteral("ambiente"), QStringLiteral("producao")},
                    {QStringLiteral("produtos"), QStringList{QStringLiteral("325")}},
                    {QStringLiteral("bloqueado"), true}}}});
    // Stored as a QJsonObject, the type that consulta takes back with toJsonObject().
    s.estado().insert(kDocumentos, QVariant(documentosConhecidos()));
    // The handlers run later and keep this pointer, so the simulator must live as long as its
    // routes.
    Simulador* sim = &s;
    // The handler tests the method itself, so that another one gets a 405 with a JSON message. The
    // first capture is the environment, which conferir compares with the operator's.
    s.rota("*",
        QStringLiteral("/credito/(producao|treinamento)/spcconsulta/recurso/consulta/padrao"),
        [sim](const Simulador::Pedido& p, const QStringList& c) {
            if (p.metodo != "POST")
                return json(
                    {{QStringLiteral("mensagem"), QStringLiteral("Metodo nao permitido")}}, 405);
            return consulta(sim, p, c.value(0));
        });
    s.rota("*",
        QStringLiteral(
            "/credito/(producao|treinamento)/spc/remoting/ws/consulta/consultaWebService"),
        [sim](const Simulador::Pedido& p, const QStringList& c) {
            // Here a wrong method gives a SOAP fault, and so status 500 instead of the 405 of the
            // REST route.
            if (p.metodo != "POST")
                return falhaSoap(QStringLiteral("Metodo nao permitido"));
            return produtos(sim, p, c.value(0));
        });
});

} // namespace
