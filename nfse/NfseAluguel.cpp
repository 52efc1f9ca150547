/*
 * Builds the lines for an owner's rent notes in one month, one line for each person with paid
 * entries. alugueis reads the entries together with their property, cuts each amount down to the
 * owner's percentage, sums the shares by person and drops the people left with nothing to bill.
 * The lines then go through aplicarNotasDoTomador before they are returned. ok turns true only
 * after that last step, so an empty list with ok false must not be taken for a month without rent.
 */
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Nfse.h"
#include "NfseInterno.h"
#include "OrvalisNfse.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

// Passes 0 as soPessoa, which leaves the person filter out of the query and brings everyone.
QList<Linha> linhasAluguelDoProprietario(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok)
{
    return Interno::alugueis(chave, competencia, ambiente, 0, ok);
}

QList<Linha> Interno::alugueis(
    qint64 chave, const QString& competencia, const QString& ambiente, qint64 soPessoa, bool* ok)
{
    *ok = false;
    QList<Linha> linhas;
    const qint64 dono = idProprietario(chave);
    QSqlQuery q;
    QString erro;
    // The month is matched against the payment date, not the entry's own competencia: "2025-03"
    // becomes "2025-03-%", so a February rent paid in March comes out in March. Each address field
    // falls back to the group's on its own, when the property's is empty or NULL. The bound values
    // follow the order of the question marks: the owner in the join, then the month, then the
    // optional person.
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT l.id, l.id_pessoa, p.nome, p.cpf_cnpj, i.id, i.identificacao, "
                "ip.percentual, CASE WHEN l.valor_pago > 0 THEN l.valor_pago ELSE l.valor END, "
                "CASE WHEN i.cep <> '' THEN i.cep ELSE COALESCE(g.cep, '') END, "
                "CASE WHEN i.endereco <> '' THEN i.endereco ELSE COALESCE(g.endereco, '') END, "
                "CASE WHEN i.nr <> '' THEN i.nr ELSE COALESCE(g.nr, '') END, i.complemento, "
                "CASE WHEN i.bairro <> '' THEN i.bairro ELSE COALESCE(g.bairro, '') END, "
                "i.inscricao_iptu, l.competencia, l.tipo, l.descricao FROM lancamentos l "
                "JOIN contratos c ON c.id = l.id_contrato "
                "JOIN imoveis i ON i.id = (CASE WHEN l.id_imovel > 0 THEN l.id_imovel ELSE "
                "c.id_imovel END) LEFT JOIN grupos g ON g.id = i.id_grupo "
                "JOIN imovel_proprietarios ip ON ip.id_imovel = i.id AND ip.id_pessoa = ? "
                "JOIN pessoas p ON p.id = l.id_pessoa WHERE l.situacao = 'pago' AND l.pago_em "
                "LIKE ? AND l.id_contrato > 0")
                + (soPessoa > 0 ? QStringLiteral(" AND l.id_pessoa = ?") : QString())
                + QStringLiteral(" ORDER BY ") + DbLocal::chaveOrdenacao(QStringLiteral("p.nome"))
                + QStringLiteral(", l.id"),
            soPessoa > 0 ? QVariantList{dono, competencia + QStringLiteral("-%"), soPessoa}
                         : QVariantList{dono, competencia + QStringLiteral("-%")},
            &erro)) {
        qWarning().noquote() << "[Nfse] aluguéis do proprietário:" << erro;
        return linhas;
    }
    // Holds each person's index in linhas, not a pointer, because append may move the elements.
    QHash<qint64, qsizetype> posicao;
    Interno::Memoria memoria;
    if (!memoria.lerCatalogo())
        return {};
    while (q.next()) {
        const qint64 idPessoa = q.value(1).toLongLong();
        auto it = posicao.constFind(idPessoa);
        if (it == posicao.cend()) {
            // The first row of a person fixes the property and address of the whole line; later
            // rows, even from another property, only add amounts and texts.
            Linha nova;
            nova.idPessoa = idPessoa;
            nova.nome = q.value(2).toString();
            nova.documento = Texto::soDigitos(q.value(3).toString());
            nova.tipoDocumento = tipoDoDocumento(nova.documento);
            // Tests the text as registered, since soDigitos above has already thrown away the
            // letters this looks for.
            nova.cnpjAlfanumerico = ehCnpjAlfanumerico(q.value(3).toString());
            nova.idImovel = q.value(4).toLongLong();
            nova.cep = Texto::soDigitos(q.value(8).toString());
            nova.logradouro = q.value(9).toString();
            nova.numero = q.value(10).toString();
            nova.complemento = q.value(11).toString();
            nova.bairro = q.value(12).toString();
            nova.inscricaoImobiliaria = q.value(13).toString();
            it = posicao.insert(idPessoa, linhas.size());
            linhas.append(nova);
        }
        // Taken only after the possible append, which would invalidate a reference obtained
        // earlier.
        Linha& l = linhas[*it];
        const qint64 percentual = Interno::percentualCentesimos(q.value(6));
        const qint64 parte = Interno::parte(Dinheiro::deSql(q.value(7)), percentual);
        if (parte < 1)
            continue;
        const QString identificacao = q.value(5).toString();
        const QString comp = q.value(14).toString();
        const QString tipo = q.value(15).toString();
        const bool ehAluguel = tipo == QLatin1String("aluguel");
        // An entry that doesn't count still gets its text in detalhes, marked as a reimbursement,
        // but stays out of cobrancas, valor and lancamentos.
        const bool conta = memoria.somaNotaAluguel(tipo);

        QString texto = q.value(16).toString().trimmed();
        if (texto.isEmpty())
            texto = memoria.nome(tipo);
        if (ehAluguel && !identificacao.isEmpty())
            texto += QLatin1Char(' ') + identificacao;
        if (!comp.isEmpty())
            texto += QStringLiteral(" - ") + memoria.mesCurto(comp);
        texto += QStringLiteral(": ") + Texto::reais(parte);
        if (!conta)
            texto += QStringLiteral(" (reembolso, não compõe o valor da nota)");
        l.detalhes << texto;
        if (!conta)
            continue;

        QString rotulo;
        if (ehAluguel)
            rotulo = identificacao.isEmpty() ? memoria.nome(tipo) : identificacao;
        else
            rotulo = identificacao.isEmpty()
                ? memoria.nome(tipo)
                : memoria.nome(tipo) + QStringLiteral(" - ") + identificacao;
        // The percentage is in hundredths, so 10000 is the whole property and 5000 is half; only a
        // partial share is written on the label.
        if (percentual < 10000)
            rotulo += QStringLiteral(" (") + Texto::reais(percentual) + QStringLiteral("%)");
        l.cobrancas.append({QStringLiteral("99"), rotulo, parte});
        l.valor += parte;
        l.lancamentos.append(q.value(0).toLongLong());
        if (ehAluguel && !comp.isEmpty() && !l.competencias.contains(comp))
            l.competencias << comp;
        Interno::acrescentarUnidade(l.unidade, identificacao);
    }
    // Removes people whose entries were all reimbursements or shares below 1. Going backwards
    // keeps the indexes still to be visited right after each removeAt.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i) {
        if (linhas[i].valor < 1)
            linhas.removeAt(i);
    }

    if (!Interno::aplicarNotasDoTomador(linhas, chave, competencia, ambiente, soPessoa))
        return {};
    *ok = true;
    return linhas;
}

} // namespace Nfse
