/*
 * Builds the month's invoice lines for one issuer key and checks whether a line can be issued. The
 * range of the key chooses the builder: owner rents, office fees or condominium quotas; the last
 * is built here from quotas, charges and stored notes joined in memory by quota id. The Interno
 * helpers serve to pick the latest note, compute percentages and cache the catalogue. A failed
 * read leaves ok false and the list unusable, which differs from an empty list with ok true.
 */
#include "Condominio.h"
#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseInterno.h"
#include "OrvalisNfse.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

namespace Interno {

// Compares ids instead of trusting the row order, so a query without ORDER BY works too: rows 7, 9
// and 8 for one key leave note 9. The columns are read by position, so each SELECT that feeds this
// must keep the same seven in the same order.
QHash<qint64, NotaGuardada> ultimasNotas(QSqlQuery& q)
{
    QHash<qint64, NotaGuardada> notas;
    while (q.next()) {
        NotaGuardada n;
        n.id = q.value(1).toLongLong();
        n.situacao = q.value(2).toString();
        n.chaveAcesso = q.value(3).toString();
        n.mensagens = q.value(4).toString();
        n.nDps = q.value(5).toString();
        n.valor = Dinheiro::deSql(q.value(6));
        const qint64 chave = q.value(0).toLongLong();
        auto it = notas.find(chave);
        if (it == notas.end())
            notas.insert(chave, n);
        else if (n.id > it->id)
            *it = n;
    }
    return notas;
}

void aplicarNota(Linha& linha, const NotaGuardada& nota)
{
    linha.idNota = nota.id;
    linha.situacao = nota.situacao;
    linha.chaveAcesso = nota.chaveAcesso;
    linha.mensagens = nota.mensagens;
    linha.nDps = nota.nDps;
    linha.valorNota = nota.valor;
}

// Matches notes to lines by idPessoa, after one query for the whole list. A line without a note
// keeps its default fields, and an empty list succeeds without touching the database.
bool aplicarNotasDoTomador(QList<Linha>& linhas, qint64 chave, const QString& competencia,
    const QString& ambiente, qint64 soPessoa)
{
    if (linhas.isEmpty())
        return true;
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_pessoa, id, situacao, chave_acesso, mensagens, n_dps, valor "
                           "FROM nfse_notas WHERE id_grupo = ? AND competencia = ? AND ambiente = "
                           "?")
                + (soPessoa > 0 ? QStringLiteral(" AND id_pessoa = ?") : QString()),
            soPessoa > 0 ? QVariantList{chave, competencia, ambiente, soPessoa}
                         : QVariantList{chave, competencia, ambiente}))
        return false;
    const auto notas = ultimasNotas(q);
    for (Linha& l : linhas) {
        const auto nota = notas.constFind(l.idPessoa);
        if (nota != notas.cend())
            aplicarNota(l, *nota);
    }
    return true;
}

// The money parser also serves here because both scales have two decimals: 50.00 becomes 5000. A
// result of zero or less turns into 10000, the whole amount.
qint64 percentualCentesimos(const QVariant& valor)
{
    const qint64 p = Dinheiro::deSql(valor);
    return p > 0 ? p : 10000;
}

// The divisor 10000 is 100 % in hundredths: 12345 centavos at 5000 give 6172.5, stored as 6173.
qint64 parte(qint64 centavos, qint64 percentualCentesimos)
{
    return Dinheiro::proporcional(centavos, percentualCentesimos, 10000);
}

// Items read are stored even when the result is false, so the caller must drop the whole build on
// failure and not carry on with a partial catalogue.
bool Memoria::lerCatalogo()
{
    bool lido = false;
    const QList<ItemCobranca> catalogo = ItensCobranca::listar(false, &lido);
    for (const ItemCobranca& i : catalogo)
        m_itens.insert(i.codigo, {i.nome, i.baseTaxa, i.somaNotaAluguel});
    return lido;
}

// A code absent from the loaded catalogue is looked up through ItensCobranca once and then cached.
// Use the returned reference at once: a later insertion into the hash may move the entries.
const Memoria::Item& Memoria::item(const QString& codigo)
{
    auto it = m_itens.find(codigo);
    if (it == m_itens.end())
        it = m_itens.insert(codigo,
            {ItensCobranca::nome(codigo), ItensCobranca::baseTaxa(codigo),
                ItensCobranca::somaNotaAluguel(codigo)});
    return *it;
}

QString Memoria::nome(const QString& codigo)
{
    return item(codigo).nome;
}

bool Memoria::baseTaxa(const QString& codigo)
{
    return item(codigo).baseTaxa;
}

bool Memoria::somaNotaAluguel(const QString& codigo)
{
    return item(codigo).somaNotaAluguel;
}

QString Memoria::mesCurto(const QString& competencia)
{
    auto it = m_meses.find(competencia);
    if (it == m_meses.end())
        it = m_meses.insert(competencia, Lancamentos::competenciaCurta(competencia));
    return *it;
}

void acrescentarUnidade(QString& unidade, const QString& texto)
{
    if (texto.isEmpty())
        return;
    if (unidade.isEmpty()) {
        unidade = texto;
        return;
    }
    // Compares whole parts, not substrings: "Ap 1" is still added to "Ap 10; Ap 2", where a plain
    // text search would take it as already present.
    if (!unidade.split(QStringLiteral("; ")).contains(texto))
        unidade += QStringLiteral("; ") + texto;
}

} // namespace Interno

namespace {

using Interno::Memoria;
using Interno::NotaGuardada;

// As unidades do grupo e as suas cotas, na frente da junção (CROSS JOIN fixa a
// ordem): a leitura vai pelos índices do grupo e da cota, não pelo mês inteiro.
const QString cotasDoGrupo
    = QStringLiteral(" FROM imoveis i CROSS JOIN cotas c ON c.id_imovel = i.id CROSS JOIN ");

// One charge row of a quota, with valor in centavos; the due date stays as database text until
// somarLancamento parses it.
struct Lancamento
{
    qint64 id = 0;
    QString tipo;
    QString descricao;
    qint64 valor = 0;
    QString vencimento;
};

// Junta um lançamento da cota na linha: itens pelo código (e pela descrição
// nos "99"), vencimento da cota ordinária por cima dos outros.
void somarLancamento(Linha& linha, const Lancamento& l, Memoria& memoria)
{
    if (l.valor < 1) // abaixo de meio centavo (ou negativo): não entra
        return;
    Cobranca item;
    item.codigo = tipoCobranca(l.tipo);
    // Code "99" gathers charges of different natures, so only the description tells them apart; a
    // blank one falls back to the catalogue name of the original type.
    if (item.codigo == QLatin1String("99")) {
        item.descricao = l.descricao.trimmed();
        if (item.descricao.isEmpty())
            item.descricao = memoria.nome(l.tipo);
    }
    // The id and the total are recorded before the search for an equal item, because that search
    // returns early when it merges; moved below it, merged charges would be missing from both.
    linha.lancamentos.append(l.id);
    linha.valor += l.valor;
    // A "condominio" charge replaces the due date, while others only fill an empty one. A fee due
    // on the 10th followed by the condominium due on the 15th gives the 15th, and so does the
    // reverse order. An unreadable date changes nothing.
    const QDate vencimento = QDate::fromString(l.vencimento, QStringLiteral("yyyy-MM-dd"));
    if (vencimento.isValid()
        && (l.tipo == QLatin1String("condominio") || !linha.vencimento.isValid()))
        linha.vencimento = vencimento;
    // Dropping the suffix before comparing lets the remainder of a split charge join its other
    // part: "Pintura" of 5000 and "Pintura (restante)" of 3000 become one item of 8000.
    item.descricao.remove(QStringLiteral(" (restante)"));
    for (Cobranca& c : linha.cobrancas) {
        if (c.codigo == item.codigo
            && (item.codigo != QLatin1String("99") || c.descricao == item.descricao)) {
            c.valor += l.valor;
            return;
        }
    }
    item.valor = l.valor;
    linha.cobrancas.append(item);
}

// As linhas do condomínio: três leituras (cotas, lançamentos do mês e notas)
// para o grupo todo, em vez de duas por cota.
QList<Linha> linhasDoCondominio(
    qint64 grupo, const QString& competencia, const QString& ambiente, qint64 soCota, bool* ok)
{
    *ok = false;
    // Uma cota só (a emissão, nota a nota): o mesmo filtro nas três leituras.
    const QString filtro = soCota > 0 ? QStringLiteral(" AND c.id = ?") : QString();
    // Appends the quota id last, matching the position of the extra placeholder: in all three
    // queries the filter must come after every other "?".
    auto com = [soCota](QVariantList v) {
        if (soCota > 0)
            v << soCota;
        return v;
    };
    // Quem paga pela mesma regra da tela de cotas e da geração do mês: o
    // responsável escolhido, senão o inquilino, senão o dono.
    QList<Linha> linhas;
    // The LEFT JOIN keeps a quota that has no payer; its idPessoa reads as 0, which validarLinha
    // reports, instead of the quota vanishing from the list. Each address field falls back on its
    // own, so a property with only a street takes the number, district and postal code from the
    // group.
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT c.id, i.id, p.id, i.identificacao, p.nome, p.cpf_cnpj, "
                "CASE WHEN i.cep <> '' THEN i.cep ELSE g.cep END, "
                "CASE WHEN i.endereco <> '' THEN i.endereco ELSE g.endereco END, "
                "CASE WHEN i.nr <> '' THEN i.nr ELSE g.nr END, "
                "CASE WHEN i.complemento <> '' THEN i.complemento ELSE i.identificacao END, "
                "CASE WHEN i.bairro <> '' THEN i.bairro ELSE g.bairro END, "
                "i.inscricao_iptu FROM cotas c JOIN imoveis i ON i.id = c.id_imovel "
                "JOIN grupos g ON g.id = i.id_grupo LEFT JOIN pessoas p ON p.id = %1 "
                "WHERE g.id = ?")
                    .arg(Condominio::sqlPagador(
                        QStringLiteral("i.id"), QStringLiteral("c.id_responsavel")))
                + filtro + QStringLiteral(" ORDER BY i.identificacao"),
            com({grupo})))
        return {};
    QList<Linha> cotas;
    while (q.next()) {
        Linha l;
        l.idCota = q.value(0).toLongLong();
        l.idImovel = q.value(1).toLongLong();
        l.idPessoa = q.value(2).toLongLong();
        l.unidade = q.value(3).toString();
        l.nome = q.value(4).toString();
        l.documento = Texto::soDigitos(q.value(5).toString());
        l.tipoDocumento = tipoDoDocumento(l.documento);
        // Tests the raw column, since soDigitos has already removed from l.documento the letters
        // that this check looks for.
        l.cnpjAlfanumerico = ehCnpjAlfanumerico(q.value(5).toString());
        l.cep = Texto::soDigitos(q.value(6).toString());
        l.logradouro = q.value(7).toString();
        l.numero = q.value(8).toString();
        l.complemento = q.value(9).toString();
        l.bairro = q.value(10).toString();
        l.inscricaoImobiliaria = q.value(11).toString();
        cotas.append(l);
    }
    // A group without quotas, or a quota id outside the group, is a successful empty answer, so ok
    // becomes true before leaving.
    if (cotas.isEmpty()) {
        *ok = true;
        return linhas;
    }

    // Charges are grouped by quota in id order, which fixes the order of the items on the note and
    // which "condominio" due date wins when there are several.
    QHash<qint64, QList<Lancamento>> lancamentos;
    QSqlQuery ql;
    if (!Sql::executar(ql,
            QStringLiteral("SELECT l.id_cota, l.id, l.tipo, l.descricao, l.valor, l.vencimento")
                + cotasDoGrupo
                + QStringLiteral("lancamentos l ON l.id_cota = c.id AND l.competencia = ? WHERE "
                                 "i.id_grupo = ? AND l.situacao <> 'cancelado'")
                + filtro + QStringLiteral(" ORDER BY l.id"),
            com({competencia, grupo})))
        return {};
    while (ql.next()) {
        Lancamento l;
        l.id = ql.value(1).toLongLong();
        l.tipo = ql.value(2).toString();
        l.descricao = ql.value(3).toString();
        l.valor = Dinheiro::deSql(ql.value(4));
        l.vencimento = ql.value(5).toString();
        lancamentos[ql.value(0).toLongLong()].append(l);
    }

    QHash<qint64, NotaGuardada> notas;
    QSqlQuery qn;
    // Sem as notas, uma já emitida pareceria por emitir.
    if (!Sql::executar(qn,
            QStringLiteral("SELECT n.id_cota, n.id, n.situacao, n.chave_acesso, n.mensagens, "
                           "n.n_dps, n.valor")
                + cotasDoGrupo
                + QStringLiteral("nfse_notas n ON n.id_cota = c.id WHERE i.id_grupo = ? AND "
                                 "n.competencia = ? AND n.ambiente = ?")
                + filtro,
            com({grupo, competencia, ambiente})))
        return {};
    notas = Interno::ultimasNotas(qn);

    Memoria memoria;
    if (!memoria.lerCatalogo())
        return {};
    for (Linha& l : cotas) {
        for (const Lancamento& lanc : lancamentos.value(l.idCota))
            somarLancamento(l, lanc, memoria);
        // A quota whose charges were all skipped or absent is left out of the month, even when a
        // note is stored for it. This also means that each returned line has a value of at least
        // one centavo.
        if (l.cobrancas.isEmpty())
            continue;
        const auto nota = notas.constFind(l.idCota);
        if (nota != notas.cend())
            Interno::aplicarNota(l, *nota);
        linhas.append(l);
    }
    *ok = true;
    return linhas;
}

// Any type other than "CPF" is checked as a CNPJ, including an empty type.
bool documentoValido(const Linha& linha)
{
    const std::string documento = linha.documento.toStdString();
    return linha.tipoDocumento == QLatin1String("CPF") ? NfseCore::cpfValido(documento)
                                                       : NfseCore::cnpjValido(documento);
}

QString problemaDoDocumento(const Linha& linha)
{
    if (linha.cnpjAlfanumerico)
        return QStringLiteral("O CNPJ de ") + linha.nome
            + QStringLiteral(" é alfanumérico (com letras), e o leiaute nacional da NFS-e ainda "
                             "não aceita CNPJ alfanumérico: não é erro de digitação.");
    return QStringLiteral("O CPF/CNPJ de ") + linha.nome
        + QStringLiteral(" está vazio ou inválido (cadastro de Pessoas).");
}

} // namespace

// Keys below -10 are owners, -10 to 0 the office and positive ones condominium groups: -11 goes to
// the rents, -10 still to the fees. linhaDoMes repeats these limits, so change both together.
QList<Linha> linhasDoMes(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok)
{
    if (chave < -10)
        return linhasAluguelDoProprietario(chave, competencia, ambiente, ok);
    if (chave <= 0)
        return linhasTaxasDaImobiliaria(chave, competencia, ambiente, ok);
    return linhasDoCondominio(chave, competencia, ambiente, 0, ok);
}

// Rebuilds one line with the same builders as the list. A false return needs ok to be understood:
// true means the line isn't in this month, false that a read failed. The output line is written
// only when found.
bool linhaDoMes(qint64 chave, const QString& competencia, const QString& ambiente, qint64 idLinha,
    Linha* linha, bool* ok)
{
    QList<Linha> linhas;
    if (chave < -10)
        linhas = Interno::alugueis(chave, competencia, ambiente, idLinha, ok);
    else if (chave <= 0)
        linhas = Interno::taxas(chave, competencia, ambiente, idLinha, ok);
    else
        linhas = linhasDoCondominio(chave, competencia, ambiente, idLinha, ok);
    for (const Linha& l : linhas) {
        if (idDaLinha(l) == idLinha) {
            *linha = l;
            return true;
        }
    }
    return false;
}

// Collects every problem, one per line, instead of stopping at the first; an empty string means
// that none was found. Quota lines follow their own rules and return early, so the checks after
// that block concern only the office and owner lines.
QString validarLinha(const Linha& linha)
{
    QStringList problemas;
    if (linha.idCota >= 1) {
        if (linha.idPessoa <= 0)
            problemas << QStringLiteral("A cota não tem quem paga (Condomínio → Cotas).");
        else if (!documentoValido(linha))
            problemas << problemaDoDocumento(linha);
        if (linha.cep.size() != 8)
            problemas << QStringLiteral("Falta o CEP do imóvel ou do condomínio.");
        if (linha.logradouro.trimmed().isEmpty() || linha.numero.trimmed().isEmpty())
            problemas << QStringLiteral(
                "Falta o endereço (rua e número) do imóvel ou do condomínio.");
        if (!linha.vencimento.isValid())
            problemas << QStringLiteral("A cota não tem vencimento.");
        // Counts items after merging, not charges: 25 charges merged into 20 items pass, while 21
        // items don't.
        if (linha.cobrancas.size() > 20)
            problemas << QStringLiteral("Mais de 20 cobranças no mês (o limite da nota).");
        return problemas.join(QLatin1Char('\n'));
    }
    if (!documentoValido(linha))
        problemas << problemaDoDocumento(linha);
    if (linha.valor < 1)
        problemas << QStringLiteral("Sem valor neste mês.");
    // The address is required only when the line refers to a property; with idImovel at 0 the note
    // can go without one.
    if (linha.idImovel > 0
        && (linha.cep.size() != 8 || linha.logradouro.trimmed().isEmpty()
            || linha.numero.trimmed().isEmpty()))
        problemas << QStringLiteral("Falta o endereço (CEP, rua e número) do imóvel.");
    return problemas.join(QLatin1Char('\n'));
}

} // namespace Nfse
