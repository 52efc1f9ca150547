/*
 * Builds the ready-made templates as HTML text with fields between braces, such as {eu_nome}.
 * Small functions produce the recurring pieces (title, party, clause, signature), one function per
 * document joins them in reading order, and three lists at the end pair each result with its name
 * and context. Nothing is escaped along the way, so every text passed to a piece is itself HTML.
 * The fields of a template must exist in the catalogue of the context it is listed under.
 */
#include "DocumentosVindara.h"

// Os quinze modelos que vêm prontos, montados das mesmas peças. O texto das
// cláusulas é de referência: o escritório confere com o seu advogado.
namespace DocumentosVindara {

namespace {

// Most titles use 15 points; the receipt, the two declarations and the debt notice pass 16. The
// text may contain markup: the assembly notice passes a <br> to break its title in two lines.
QString titulo(const QString& texto, int pontos = 15)
{
    // The size is filled in first and the text last, so a percent sign inside the title could not
    // be mistaken for a placeholder.
    return QStringLiteral(
        "<p align=\"center\"><b><span style=\"font-size:%1pt;\">%2</span></b></p>")
        .arg(pontos)
        .arg(texto);
}

// The <br> gives the paragraph a line of its own; an empty paragraph would take no height in HTML.
QString emBranco()
{
    return QStringLiteral("<p><br></p>");
}

// Puts the role in bold and the field after it, and adds the full stop, so `campo` must come
// without one. "LOCADOR(A):" with {locador_qualificacao} ends as "LOCADOR(A):
// {locador_qualificacao}." The role brings its own colon.
QString parte(const QString& papel, const QString& campo)
{
    return QStringLiteral("<p align=\"justify\"><b>") + papel + QStringLiteral("</b> ") + campo
        + QStringLiteral(".</p>");
}

// Adds the full stop after the subject but not after the text, which must bring its own. With 2,
// "DO PRAZO" and a text it gives "CLÁUSULA 2ª - DO PRAZO." in bold, followed by the text. The
// number is given by hand, so whoever joins the clauses keeps the sequence.
QString clausula(int n, const QString& assunto, const QString& texto)
{
    // The number is filled in before the other parts are joined, so the percent signs in clauses
    // such as the one on late payment never pass through `arg`.
    return QStringLiteral("<p align=\"justify\"><b>CLÁUSULA %1ª - ").arg(n) + assunto
        + QStringLiteral(".</b> ") + texto + QStringLiteral("</p>");
}

QString paragrafo(const QString& texto)
{
    return QStringLiteral("<p align=\"justify\">") + texto + QStringLiteral("</p>");
}

// The same as `paragrafo`, with the first line indented; used for the running text of letters,
// declarations and notices.
QString recuado(const QString& texto)
{
    return QStringLiteral("<p align=\"justify\" style=\"text-indent:1.25cm;\">") + texto
        + QStringLiteral("</p>");
}

// Includes the blank line before it, so callers need not add one. The field holds both city and
// date, and the full stop comes from here.
QString localEData()
{
    return emBranco() + QStringLiteral("<p align=\"right\">{cidade_data}.</p>");
}

// The signature line is made of underscores, so its width follows the count and the font, not the
// page.
QString traco(int n)
{
    return QString(n, QLatin1Char('_'));
}

// The two line breaks leave room to sign above the line. `nome` is put in bold here, so callers
// pass it without markup, unlike in `celula`.
QString assinatura(const QString& nome, const QString& embaixo, int tracos = 39)
{
    return QStringLiteral("<p align=\"center\"><br><br>") + traco(tracos)
        + QStringLiteral("<br><b>") + nome + QStringLiteral("</b><br>") + embaixo
        + QStringLiteral("</p>");
}

// One signature as a table cell, with a shorter line than the default of `assinatura` since two
// may sit side by side. The name is used as it comes: callers add <b> where they want bold, and
// the guarantor and the witnesses go without.
QString celula(const QString& nome, const QString& embaixo, const QString& atributos = {})
{
    return QStringLiteral("<td align=\"center\"") + atributos + QStringLiteral("><br><br>")
        + traco(31) + QStringLiteral("<br>") + nome + QStringLiteral("<br>") + embaixo
        + QStringLiteral("</td>");
}

// The leading space matters: `celula` joins the attributes directly to align="center", and without
// it the two would run together. The same holds for the colspan texts.
const QString meiaLargura = QStringLiteral(" width=\"50%\"");

// Three rows over two columns: landlord and tenant, the guarantor across both, and the two
// witnesses. Each row must add up to two columns, either with two cells of half width or with one
// of colspan 2. The contracts, the inspection report and the termination all use it, so a change
// here reaches the four.
QString assinaturasLocacao()
{
    return emBranco() + QStringLiteral("<table width=\"100%\"><tr>")
        + celula(QStringLiteral("<b>{locador_nome}</b>"), QStringLiteral("LOCADOR(A)"), meiaLargura)
        + celula(
            QStringLiteral("<b>{locatario_nome}</b>"), QStringLiteral("LOCATÁRIO(A)"), meiaLargura)
        + QStringLiteral("</tr><tr>")
        + celula(QStringLiteral("{fiador_nome}"), QStringLiteral("FIADOR(A)"),
            QStringLiteral(" colspan=\"2\""))
        // As duas testemunhas de que fala o fecho ("na presença das testemunhas").
        + QStringLiteral("</tr><tr>")
        + celula(QStringLiteral("Testemunha 1"), QStringLiteral("Nome e CPF:"), meiaLargura)
        + celula(QStringLiteral("Testemunha 2"), QStringLiteral("Nome e CPF:"), meiaLargura)
        + QStringLiteral("</tr></table>");
}

// Seller and buyer side by side and the office, with its CRECI, across both columns. It has no
// witnesses, so it doesn't go with `duasVias`, whose text mentions them; the promise of sale
// writes its own closing sentence.
QString assinaturasVenda()
{
    return emBranco() + QStringLiteral("<table width=\"100%\"><tr>")
        + celula(
            QStringLiteral("<b>{vendedor_nome}</b>"), QStringLiteral("VENDEDOR(A)"), meiaLargura)
        + celula(
            QStringLiteral("<b>{comprador_nome}</b>"), QStringLiteral("COMPRADOR(A)"), meiaLargura)
        + QStringLiteral("</tr><tr>")
        + celula(QStringLiteral("<b>{eu_nome}</b>"),
            QStringLiteral("INTERMEDIADORA · CRECI {eu_creci}"), QStringLiteral(" colspan=\"2\""))
        + QStringLiteral("</tr></table>");
}

// The closing mentions witnesses, so it must be followed by a signature block that has them, as
// `assinaturasLocacao` does.
QString duasVias()
{
    return paragrafo(QStringLiteral(
        "E, por estarem assim justas e contratadas, as partes assinam o presente instrumento em "
        "duas vias de igual teor e forma, na presença das testemunhas."));
}

// As oito cláusulas que os dois contratos de locação partilham.
QString clausulasDaLocacao()
{
    // Occupies numbers 1 to 8, and each contract goes on from 9 by itself. A clause added or
    // removed here means renumbering those that follow in both contracts. The percent sign after
    // {contrato_multa} and the "R$" before {contrato_valor} are part of the text, so the values
    // must come without them. The eighth clause is just the field and a full stop, so the
    // guarantee's description has to read as a complete sentence.
    return clausula(1, QStringLiteral("DO IMÓVEL"),
               QStringLiteral("O objeto desta locação é o imóvel <b>{imovel_descricao}</b>, "
                              "situado em {imovel_endereco}, matrícula {imovel_matricula}, "
                              "inscrição imobiliária (IPTU) {imovel_iptu}."))
        + clausula(2, QStringLiteral("DO PRAZO"),
            QStringLiteral("A locação vigora pelo prazo de {contrato_prazo_meses} meses, de "
                           "{contrato_inicio} a {contrato_fim}."))
        + clausula(3, QStringLiteral("DO ALUGUEL"),
            QStringLiteral("O aluguel mensal é de <b>R$ {contrato_valor}</b> "
                           "({contrato_valor_extenso}), a ser pago até o dia "
                           "{contrato_dia_vencimento} de cada mês."))
        + clausula(4, QStringLiteral("DO REAJUSTE"),
            QStringLiteral("O aluguel será reajustado a cada 12 (doze) meses pela variação "
                           "acumulada do {contrato_indice}."))
        + clausula(5, QStringLiteral("DO ATRASO"),
            QStringLiteral("O pagamento em atraso terá multa de {contrato_multa}% e juros de "
                           "{contrato_juros}% ao mês, além da correção monetária."))
        + clausula(6, QStringLiteral("DOS ENCARGOS"),
            QStringLiteral("Cabem ao(à) LOCATÁRIO(A) as contas de consumo (água, luz, gás), o "
                           "IPTU e as despesas ordinárias de condomínio."))
        + clausula(7, QStringLiteral("DA CONSERVAÇÃO"),
            QStringLiteral("O(A) LOCATÁRIO(A) recebe o imóvel em perfeito estado, conforme o "
                           "termo de vistoria, e o devolverá no mesmo estado, salvo o desgaste "
                           "natural do uso; benfeitorias dependem de consentimento por escrito "
                           "do(a) LOCADOR(A)."))
        + clausula(8, QStringLiteral("DA GARANTIA"), QStringLiteral("{contrato_garantia}."));
}

// Order of the parts: parties, purpose, the eight shared clauses, jurisdiction, closing, date and
// signatures. Only the purpose and the last clause are its own. The jurisdiction takes the city of
// the property, not that of the office.
QString locacaoResidencial()
{
    return titulo(QStringLiteral("CONTRATO DE LOCAÇÃO RESIDENCIAL")) + emBranco()
        + parte(QStringLiteral("LOCADOR(A):"), QStringLiteral("{locador_qualificacao}"))
        + parte(QStringLiteral("LOCATÁRIO(A):"), QStringLiteral("{locatario_qualificacao}"))
        + parte(QStringLiteral("FIADOR(A):"), QStringLiteral("{fiador_qualificacao}"))
        + paragrafo(QStringLiteral(
            "As partes acima identificadas têm entre si justo e contratado a locação do imóvel "
            "abaixo descrito, para fins exclusivamente <b>residenciais</b>, nos termos da Lei "
            "8.245/1991 e das cláusulas seguintes."))
        + clausulasDaLocacao()
        + clausula(9, QStringLiteral("DO FORO"),
            QStringLiteral("Fica eleito o foro da comarca de {imovel_cidade} para dirimir "
                           "qualquer dúvida deste contrato."))
        + duasVias() + localEData() + assinaturasLocacao();
}

// Differs from the residential contract in its purpose and in one extra clause on use, which
// pushes the jurisdiction to number 10. The activity stands in square brackets because no field of
// the catalogue covers it: it is a blank for a person to fill in, unlike the names between braces.
QString locacaoComercial()
{
    return titulo(QStringLiteral("CONTRATO DE LOCAÇÃO NÃO RESIDENCIAL (COMERCIAL)")) + emBranco()
        + parte(QStringLiteral("LOCADOR(A):"), QStringLiteral("{locador_qualificacao}"))
        + parte(QStringLiteral("LOCATÁRIO(A):"), QStringLiteral("{locatario_qualificacao}"))
        + parte(QStringLiteral("FIADOR(A):"), QStringLiteral("{fiador_qualificacao}"))
        + paragrafo(QStringLiteral(
            "As partes acima identificadas têm entre si justo e contratado a locação do imóvel "
            "abaixo descrito, para fins <b>comerciais</b>, para o exercício da atividade de "
            "[preencher: a atividade], nos termos da Lei 8.245/1991 e das cláusulas seguintes."))
        + clausulasDaLocacao()
        + clausula(9, QStringLiteral("DO USO"),
            QStringLiteral("O imóvel destina-se somente à atividade acima; cabe ao(à) "
                           "LOCATÁRIO(A) obter os alvarás e licenças de que ela precisar."))
        + clausula(10, QStringLiteral("DO FORO"),
            QStringLiteral("Fica eleito o foro da comarca de {imovel_cidade} para dirimir "
                           "qualquer dúvida deste contrato."))
        + duasVias() + localEData() + assinaturasLocacao();
}

// Uses the amount actually paid, {pagamento_valor}, in the header and in the text, and not
// {lancamento_valor}, the amount of the entry, since the receipt is for what was received. It is
// signed by {recebedor_nome}, which may be the office's owner or the condominium, so {eu_nome}
// would not do here.
QString recibo()
{
    return titulo(QStringLiteral("RECIBO"), 16)
        + QStringLiteral("<p align=\"right\"><b>R$ {pagamento_valor}</b></p>") + emBranco()
        + paragrafo(QStringLiteral(
            "Recebi(emos) de <b>{pessoa_nome}</b>, CPF/CNPJ {pessoa_documento}, a importância "
            "de <b>R$ {pagamento_valor}</b> ({pagamento_valor_extenso}), referente a "
            "{lancamento_descricao} ({lancamento_competencia}) do imóvel {imovel_descricao}, "
            "paga em {pagamento_data} por {pagamento_forma}."))
        + paragrafo(QStringLiteral("Pelo que dou(damos) plena e geral quitação do valor recebido."))
        + localEData()
        + assinatura(QStringLiteral("{recebedor_nome}"), QStringLiteral("{recebedor_documento}"));
}

// Speaks of a person and not of one payment, so it belongs to the "pessoa" context and is signed
// with the office's own data. The date it refers to as "presente data" is the one printed by
// `localEData`.
QString declaracaoQuitacao()
{
    return titulo(QStringLiteral("DECLARAÇÃO DE QUITAÇÃO"), 16) + emBranco() + emBranco()
        + recuado(QStringLiteral(
            "Declaramos, para os devidos fins, que <b>{pessoa_nome}</b>, CPF/CNPJ "
            "{pessoa_documento}, nada deve a título de aluguéis, encargos ou cotas de "
            "condomínio até a presente data."))
        + emBranco() + localEData()
        + assinatura(QStringLiteral("{eu_nome}"), QStringLiteral("{eu_documento}"));
}

// The letter states that the total is without fine or interest, so the value given to
// {pessoa_debitos_total} has to be calculated that way, and the list below it should add up to the
// same total.
QString notificacaoDebito()
{
    return titulo(QStringLiteral("NOTIFICAÇÃO DE DÉBITO"), 16) + emBranco()
        + paragrafo(QStringLiteral(
            "A<br><b>{pessoa_nome}</b>, CPF/CNPJ {pessoa_documento}<br>{pessoa_endereco}"))
        + recuado(QStringLiteral(
            "Comunicamos que constam em aberto os valores abaixo, no total de <b>R$ "
            "{pessoa_debitos_total}</b> ({pessoa_debitos_total_extenso}), sem multa nem "
            "juros:"))
        + paragrafo(QStringLiteral("{pessoa_debitos_lista}"))
        + recuado(QStringLiteral(
            "Pedimos a regularização no prazo de 10 (dez) dias. Caso o pagamento já tenha sido "
            "feito, desconsidere esta notificação."))
        + localEData()
        + assinatura(QStringLiteral("{eu_nome}"), QStringLiteral("{eu_telefone} · {eu_email}"));
}

QString termoVistoria()
{
    // One table row for each room, with the second cell empty for notes. To add a room it is
    // enough to add its name to the list; the rows go in between the header and the closing of the
    // table further down.
    QString linhas;
    // The names are plain UTF-8 literals, so they need fromUtf8 for accents such as the one in
    // "Área de serviço".
    for (const char* comodo : {"Sala", "Cozinha", "Quarto(s)", "Banheiro(s)", "Área de serviço",
             "Garagem / área externa"})
        linhas += QStringLiteral("<tr><td>") + QString::fromUtf8(comodo)
            + QStringLiteral("</td><td></td></tr>");
    // The same form serves for moving in and moving out; the person marks one of the two boxes. It
    // is therefore a contract template, with both parties' names and the contract's dates, and it
    // ends with the same signature table as the contracts. It has no `duasVias`, as its text
    // already says that the parties inspected the property together.
    return titulo(QStringLiteral("TERMO DE VISTORIA DO IMÓVEL"))
        + QStringLiteral("<p align=\"center\">[ ] de entrada &nbsp;&nbsp;&nbsp; [ ] de saída</p>")
        + emBranco()
        + paragrafo(QStringLiteral(
            "<b>Imóvel:</b> {imovel_descricao}, {imovel_endereco}<br><b>Locador(a):</b> "
            "{locador_nome}<br><b>Locatário(a):</b> {locatario_nome}<br><b>Contrato:</b> de "
            "{contrato_inicio} a {contrato_fim}"))
        + paragrafo(QStringLiteral(
            "As partes vistoriaram juntas o imóvel e registram abaixo o estado de cada cômodo "
            "(pintura, piso, portas, janelas, fechaduras, vidros, parte elétrica e hidráulica, "
            "louças e metais); as fotos tiradas fazem parte deste termo."))
        + QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                         "<tr><th width=\"25%\">Cômodo</th><th>Estado e observações</th></tr>")
        + linhas + QStringLiteral("</table>")
        + paragrafo(QStringLiteral(
            "<b>Chaves entregues:</b> [preencher: quantas e de quais portas].<br><b>Medidores:</b> "
            "água [preencher], luz [preencher], gás [preencher]."))
        + localEData() + assinaturasLocacao();
}

// The end date is a blank and not {contrato_fim}, because an early termination ends on the day the
// keys are handed over, not on the date foreseen in the contract. Whether debts remain is likewise
// left for a person to write. The parties' block has no guarantor, though the shared signature
// table still has a place for one.
QString distrato()
{
    return titulo(QStringLiteral("DISTRATO DE CONTRATO DE LOCAÇÃO")) + emBranco()
        + parte(QStringLiteral("LOCADOR(A):"), QStringLiteral("{locador_qualificacao}"))
        + parte(QStringLiteral("LOCATÁRIO(A):"), QStringLiteral("{locatario_qualificacao}"))
        + recuado(QStringLiteral(
            "As partes dão por <b>encerrado</b>, de comum acordo, o contrato de locação do imóvel "
            "{imovel_descricao}, situado em {imovel_endereco}, iniciado em {contrato_inicio}, a "
            "partir de [preencher: a data da entrega das chaves]."))
        + recuado(QStringLiteral(
            "O imóvel e as chaves são devolvidos conforme a vistoria de saída, e as partes "
            "declaram [preencher: que não há débitos pendentes / os débitos que ainda serão "
            "acertados], dando-se mútua quitação quanto ao mais."))
        + duasVias() + localEData() + assinaturasLocacao();
}

// Two indices appear: {contrato_indice}, the one agreed in the contract, and {reajuste_indice},
// the one used in the last adjustment, with its period. The reajuste fields describe an adjustment
// already recorded, so the notice makes sense after the adjustment and not before it. Only the
// office signs.
QString comunicadoReajuste()
{
    return titulo(QStringLiteral("COMUNICADO DE REAJUSTE DO ALUGUEL")) + emBranco()
        + paragrafo(QStringLiteral("A<br><b>{locatario_nome}</b>"))
        + recuado(QStringLiteral(
            "Conforme o contrato de locação do imóvel {imovel_descricao}, o aluguel é "
            "reajustado a cada 12 meses pelo <b>{contrato_indice}</b>."))
        + recuado(QStringLiteral(
            "Assim, o aluguel de <b>R$ {reajuste_valor_anterior}</b> passa a ser de <b>R$ "
            "{reajuste_valor_novo}</b> ({reajuste_valor_novo_extenso}) a partir do próximo "
            "vencimento, com a variação acumulada de <b>{reajuste_percentual}%</b> do "
            "{reajuste_indice} ({reajuste_periodo})."))
        + recuado(QStringLiteral("Ficamos à disposição para qualquer esclarecimento."))
        + localEData()
        + assinatura(QStringLiteral("{eu_nome}"), QStringLiteral("{eu_telefone} · {eu_email}"));
}

// Depends on the person having an active contract as tenant: the address and start date come from
// it, through the two Locação fields of the "pessoa" context.
QString declaracaoResidencia()
{
    return titulo(QStringLiteral("DECLARAÇÃO DE RESIDÊNCIA"), 16) + emBranco() + emBranco()
        + recuado(QStringLiteral(
            "Declaramos, para os devidos fins, que <b>{pessoa_nome}</b>, CPF/CNPJ "
            "{pessoa_documento}, reside no imóvel situado em <b>{pessoa_imovel_endereco}</b>, "
            "que ocupa como locatário(a) por contrato iniciado em {pessoa_contrato_inicio}."))
        + emBranco() + localEData()
        + assinatura(QStringLiteral("{eu_nome}"), QStringLiteral("{eu_documento}"));
}

// The agenda, the place, the date and the two times are blanks in square brackets, since the
// condominium context has fields only for the condominium itself and its manager. The kind of
// assembly is also chosen by hand, inside the title.
QString editalAssembleia()
{
    return titulo(QStringLiteral(
               "EDITAL DE CONVOCAÇÃO<br>ASSEMBLEIA GERAL [preencher: ORDINÁRIA / EXTRAORDINÁRIA]"))
        + QStringLiteral(
            "<p align=\"center\"><b>{condominio_nome}</b><br>CNPJ {condominio_cnpj}</p>")
        + emBranco()
        + recuado(QStringLiteral(
            "O(A) síndico(a) do {condominio_nome} convoca os senhores condôminos para a "
            "assembleia geral a realizar-se no dia [preencher: data], em [preencher: local], às "
            "[preencher: hora] em primeira convocação, com o quórum da convenção, ou às "
            "[preencher: hora] em segunda convocação, com qualquer número de presentes, para "
            "tratar da seguinte"))
        + paragrafo(QStringLiteral("<b>ORDEM DO DIA:</b>"))
        + paragrafo(QStringLiteral("1. [preencher]<br>2. [preencher]<br>3. Assuntos gerais."))
        + recuado(QStringLiteral(
            "O condômino pode fazer-se representar por procuração escrita; só votam os "
            "condôminos em dia com as suas cotas (Código Civil, art. 1.335, III)."))
        + localEData() + assinatura(QStringLiteral("{sindico_nome}"), QStringLiteral("Síndico(a)"));
}

// Little more than a letterhead: title, condominium name, greeting and the manager's signature,
// with the whole message left as a single blank. The name comes right below the title, without the
// blank line other templates put there.
QString comunicadoCondominos()
{
    return titulo(QStringLiteral("COMUNICADO AOS CONDÔMINOS"))
        + QStringLiteral("<p align=\"center\"><b>{condominio_nome}</b></p>") + emBranco()
        + recuado(QStringLiteral("Prezados condôminos,"))
        + recuado(QStringLiteral("[preencher: o comunicado]")) + localEData()
        + assinatura(QStringLiteral("{sindico_nome}"), QStringLiteral("Síndico(a)"));
}

// The owner is the seller of the sale record, so the {vendedor_...} fields appear here under the
// heading PROPRIETÁRIO(A). The paragraphs are numbered by hand with "1." to "3." and don't use
// `clausula`.
QString autorizacaoVenda()
{
    return titulo(QStringLiteral("AUTORIZAÇÃO DE VENDA")) + emBranco()
        + parte(QStringLiteral("PROPRIETÁRIO(A):"), QStringLiteral("{vendedor_qualificacao}"))
        + parte(QStringLiteral("AUTORIZADA:"),
            QStringLiteral("<b>{eu_nome}</b>, CPF/CNPJ {eu_documento}, CRECI {eu_creci}, "
                           "{eu_endereco}"))
        + paragrafo(QStringLiteral(
            "<b>1.</b> O(A) PROPRIETÁRIO(A) autoriza a AUTORIZADA a vender o imóvel "
            "<b>{imovel_descricao}</b>, situado em {imovel_endereco}, matrícula "
            "{imovel_matricula}, IPTU {imovel_iptu}, pelo valor de <b>R$ {venda_valor}</b> "
            "({venda_valor_extenso}), podendo anunciá-lo, mostrá-lo e receber propostas."))
        + paragrafo(QStringLiteral(
            "<b>2.</b> Esta autorização é dada [preencher: COM / SEM] exclusividade, pelo prazo "
            "de [preencher] dias."))
        + paragrafo(QStringLiteral(
            "<b>3.</b> Vendido o imóvel a comprador apresentado pela AUTORIZADA, ainda que "
            "depois do prazo, o(a) PROPRIETÁRIO(A) pagará a comissão de "
            "<b>{venda_comissao_pct}%</b> sobre o valor da venda (Código Civil, arts. 722 a "
            "729)."))
        + localEData()
        + assinatura(QStringLiteral("{vendedor_nome}"), QStringLiteral("PROPRIETÁRIO(A)"), 31)
        + assinatura(QStringLiteral("{eu_nome}"), QStringLiteral("AUTORIZADA"), 31);
}

// Signed by the buyer, who makes the offer, and by the owner, who accepts it on the same sheet.
// The form of payment comes after "com pagamento", and in other sale templates after "pago" or
// "pagável", so its value has to be a phrase that fits all three, such as "à vista".
QString propostaCompra()
{
    return titulo(QStringLiteral("PROPOSTA DE COMPRA DE IMÓVEL")) + emBranco()
        + parte(
            QStringLiteral("PROPONENTE (COMPRADOR):"), QStringLiteral("{comprador_qualificacao}"))
        + parte(QStringLiteral("PROPRIETÁRIO(A) (VENDEDOR):"),
            QStringLiteral("{vendedor_qualificacao}"))
        + paragrafo(QStringLiteral(
            "O PROPONENTE oferece pelo imóvel <b>{imovel_descricao}</b>, situado em "
            "{imovel_endereco}, matrícula {imovel_matricula}, o valor de <b>R$ {venda_valor}</b> "
            "({venda_valor_extenso}), com pagamento <b>{venda_forma_pagamento}</b>, sendo R$ "
            "{venda_sinal} ({venda_sinal_extenso}) de sinal na assinatura do compromisso de "
            "compra e venda."))
        + paragrafo(QStringLiteral(
            "Esta proposta vale por [preencher] dias; aceita, as partes assinarão o compromisso "
            "de compra e venda com a intermediação de <b>{eu_nome}</b> (CRECI {eu_creci})."))
        + localEData()
        + assinatura(QStringLiteral("{comprador_nome}"), QStringLiteral("PROPONENTE"), 31)
        + assinatura(
            QStringLiteral("{vendedor_nome}"), QStringLiteral("DE ACORDO (PROPRIETÁRIO)"), 31);
}

// Only the seller signs, being the one who receives the money. The receipt shows both the deposit
// and the full price, each with its amount in words, so that the deposit isn't read as the whole
// payment.
QString reciboSinal()
{
    return titulo(QStringLiteral("RECIBO DE SINAL (ARRAS)")) + emBranco()
        + recuado(QStringLiteral(
            "Recebi de <b>{comprador_nome}</b> a importância de <b>R$ {venda_sinal}</b> "
            "({venda_sinal_extenso}) como <b>sinal e princípio de pagamento</b> pela compra do "
            "imóvel <b>{imovel_descricao}</b>, situado em {imovel_endereco}, matrícula "
            "{imovel_matricula}, pelo preço total de R$ {venda_valor} ({venda_valor_extenso}), "
            "pagável {venda_forma_pagamento}."))
        + recuado(QStringLiteral(
            "Se o comprador desistir do negócio, perde o sinal; se a desistência for do "
            "vendedor, devolve-o em dobro (Código Civil, art. 418)."))
        + localEData()
        + assinatura(QStringLiteral("{vendedor_nome}"), QStringLiteral("VENDEDOR(A)"), 31);
}

// Writes its own six clauses; those of the rental contracts don't apply. The form of payment
// follows "pago" in clause 2, and {venda_comissao_pagador} follows "paga pelo(a)" in clause 5, so
// the latter's value must be a plain noun, "vendedor" or "comprador".
QString promessaCompraVenda()
{
    return titulo(QStringLiteral("INSTRUMENTO PARTICULAR DE PROMESSA DE COMPRA E VENDA"))
        + emBranco()
        + parte(
            QStringLiteral("PROMITENTE VENDEDOR(A):"), QStringLiteral("{vendedor_qualificacao}"))
        + parte(
            QStringLiteral("PROMITENTE COMPRADOR(A):"), QStringLiteral("{comprador_qualificacao}"))
        + clausula(1, QStringLiteral("DO IMÓVEL"),
            QStringLiteral("O objeto desta promessa é o imóvel <b>{imovel_descricao}</b>, "
                           "situado em {imovel_endereco}, matrícula {imovel_matricula}, IPTU "
                           "{imovel_iptu}, livre e desembaraçado de quaisquer ônus."))
        + clausula(2, QStringLiteral("DO PREÇO"),
            QStringLiteral("O preço é de <b>R$ {venda_valor}</b> ({venda_valor_extenso}), "
                           "pago {venda_forma_pagamento}, sendo R$ {venda_sinal} "
                           "({venda_sinal_extenso}) de sinal nesta data."))
        + clausula(3, QStringLiteral("DA ESCRITURA"),
            QStringLiteral("A escritura será lavrada em até [preencher] dias da quitação do "
                           "preço; as despesas de escritura, ITBI e registro correm por conta "
                           "do(a) PROMITENTE COMPRADOR(A), salvo acordo em contrário."))
        + clausula(4, QStringLiteral("DA POSSE"),
            QStringLiteral("A posse será transmitida [preencher: na assinatura / na escritura]."))
        + clausula(5, QStringLiteral("DA INTERMEDIAÇÃO"),
            QStringLiteral("O negócio foi intermediado por <b>{eu_nome}</b>, CRECI {eu_creci}, "
                           "com comissão de {venda_comissao_pct}% (R$ {venda_comissao_valor}), "
                           "paga pelo(a) {venda_comissao_pagador}."))
        + clausula(6, QStringLiteral("DO FORO"),
            QStringLiteral("Fica eleito o foro da comarca de {imovel_cidade}."))
        + paragrafo(QStringLiteral(
            "E, por estarem assim justas e contratadas, as partes assinam este instrumento em "
            "duas vias de igual teor e forma."))
        + localEData() + assinaturasVenda();
}

} // namespace

// Each item gives the name, the context and the HTML, in that order. All three are texts, so the
// compiler would not notice if two were swapped. The context must be spelled as `catalogo`
// compares it, or the template would be offered the person's fields.
QList<ModeloPadrao> modelosVersao1()
{
    const QString contrato = QStringLiteral("contrato");
    const QString pessoa = QStringLiteral("pessoa");
    return {
        {QStringLiteral("Contrato de locação residencial"), contrato, locacaoResidencial()},
        {QStringLiteral("Contrato de locação comercial"), contrato, locacaoComercial()},
        {QStringLiteral("Recibo de pagamento"), QStringLiteral("lancamento"), recibo()},
        {QStringLiteral("Declaração de quitação"), pessoa, declaracaoQuitacao()},
        {QStringLiteral("Notificação de débito"), pessoa, notificacaoDebito()},
    };
}

// Six more templates, three for contracts, one for a person and two for condominiums. The texts
// are put together again at each call.
QList<ModeloPadrao> modelosVersao2()
{
    const QString contrato = QStringLiteral("contrato");
    const QString condominio = QStringLiteral("condominio");
    return {
        {QStringLiteral("Termo de vistoria"), contrato, termoVistoria()},
        {QStringLiteral("Distrato (fim do contrato)"), contrato, distrato()},
        {QStringLiteral("Comunicado de reajuste do aluguel"), contrato, comunicadoReajuste()},
        {QStringLiteral("Declaração de residência"), QStringLiteral("pessoa"),
            declaracaoResidencia()},
        {QStringLiteral("Edital de convocação de assembleia"), condominio, editalAssembleia()},
        {QStringLiteral("Comunicado aos condôminos"), condominio, comunicadoCondominos()},
    };
}

// The sale templates stand alone in this list. Their context is one that a subsystem can register
// through `registrarContexto`, so the key "venda" has to match the one registered there as well as
// the one in the catalogue.
QList<ModeloPadrao> modelosVersao3()
{
    const QString venda = QStringLiteral("venda");
    return {
        {QStringLiteral("Autorização de venda"), venda, autorizacaoVenda()},
        {QStringLiteral("Proposta de compra"), venda, propostaCompra()},
        {QStringLiteral("Recibo de sinal (arras)"), venda, reciboSinal()},
        {QStringLiteral("Promessa de compra e venda"), venda, promessaCompraVenda()},
    };
}

} // namespace DocumentosVindara
