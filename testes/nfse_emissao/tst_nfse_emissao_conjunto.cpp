/*
 * Builds one random but repeatable office in a test database and reads its invoice lines in two
 * ways that must agree. The production side is Nfse::linhasDoMes; the reference side is a set of
 * deliberately simple functions here that run one query per cota, transfer or note. The sign and
 * range of the issuer key decide which reference function applies. Every line is then read again
 * alone through linhaDoMes and must match the list. The database is filled once in initTestCase
 * and only read afterwards, so the slots don't depend on each other, and a last check proves the
 * generated data is rich enough.
 */
#include "Apoio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Nfse.h"
#include "OkExigido.h"
#include "OrvalisNfse.h"
#include "Texto.h"
#include "Transacao.h"
#include "Vendas.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// As linhas lidas em conjunto (poucas consultas por emissor) contra as mesmas
// linhas lidas como a regra as descreve, uma consulta por cota, por repasse e
// por nota, num escritório gerado com de tudo um pouco.
namespace {

// Gerador fixo: o mesmo escritório em toda execução.
struct Sorteio
{
    // The whole state of the generator. Being unsigned, the multiplication below wraps modulo 2^32
    // with defined behaviour.
    quint32 x = 12345;
    // Gives a number from 0 to n - 1; n must be above zero because it is used as a divisor. Every
    // call moves the state on, so adding, removing or reordering a draw changes all the data
    // generated after it.
    int operator()(int n)
    {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat in very short cycles, so the lowest 8 are
        // dropped. The first draw turns 12345 into 3554416254; shifted that is 13884438, and with
        // n = 8 the result is 6.
        return static_cast<int>((x >> 8) % static_cast<quint32>(n));
    }
};

// Accents and lower-case initials are mixed in so that the order by DbLocal::chaveOrdenacao
// differs from a plain byte order.
const QStringList nomes = {QStringLiteral("Ana"), QStringLiteral("álvaro"), QStringLiteral("Bruno"),
    QStringLiteral("Érica"), QStringLiteral("eduardo"), QStringLiteral("Íris"),
    QStringLiteral("Otávio"), QStringLiteral("Paula")};
// Covers 11 and 14 digits, with and without punctuation, and no document at all.
const QStringList documentos
    = {QStringLiteral("529.982.247-25"), QStringLiteral("11.222.333/0001-81"), QString(),
        QStringLiteral("98765432000198"), QStringLiteral("111.444.777-35")};
const QStringList tiposImovel
    = {QStringLiteral("casa"), QStringLiteral("loja"), QStringLiteral("sala")};
const QStringList situacoes = {QStringLiteral("pendente"), QStringLiteral("rejeitada"),
    QStringLiteral("emitida"), QStringLiteral("cancelada")};
// Transfers are generated for March only. February and April therefore also test issuers with few
// lines or none.
const QStringList meses
    = {QStringLiteral("2026-02"), QStringLiteral("2026-03"), QStringLiteral("2026-04")};

QString dinheiro(int centavos)
{
    return Dinheiro::textoDecimal(centavos);
}

// Expects erro to point to an empty string, since emptiness is what marks "no failure so far".
// Returns true only after the transaction is confirmed. A single transaction also keeps the more
// than 1500 inserts quick, as SQLite would otherwise commit each one.
bool montar(QString* erro)
{
    Sorteio s;
    Transacao t;
    // After the first failure it does nothing more, so the callers need no checks and erro keeps
    // the command that really failed. Values in the braced lists passed to it are evaluated left
    // to right, which keeps the order of the draws fixed.
    auto x = [&](const QString& comando, const QVariantList& v) {
        if (!erro->isEmpty())
            return;
        QSqlQuery q;
        q.prepare(comando);
        for (const QVariant& a : v)
            q.addBindValue(a);
        if (!q.exec())
            *erro = comando + QStringLiteral(": ") + q.lastError().text();
    };
    x(QStringLiteral("INSERT INTO meu_cadastro (id, nome) VALUES (1, 'Imobiliária')"), {});
    // Eight names with seven suffixes give at most 56 different texts for 60 people, so some share
    // a full name and must still get separate lines.
    for (int p = 1; p <= 60; ++p)
        x(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, ?, ?)"),
            {p, nomes[s(nomes.size())] + QStringLiteral(" %1").arg(p % 7),
                documentos[s(documentos.size())]});
    // Group 5 supplies the address for units that have none of their own; group 6 is a building
    // that some of the rental properties belong to.
    x(QStringLiteral("INSERT INTO grupos (id, nome, tipo, cep, endereco, nr, bairro) VALUES (5, "
                     "'Ipê', 'condominio', '13010-000', 'Alameda', '1', 'Jardim'), (6, 'Aurora', "
                     "'predio', '13020000', 'Rua C', '3', 'Centro')"),
        {});
    // Condomínio: 25 unidades, algumas com endereço próprio, e uma cota cada.
    for (int u = 0; u < 25; ++u) {
        // About one unit in three has its own address; the others must inherit each part from the
        // group.
        const bool proprio = s(3) == 0;
        // The identification uses u % 20, so the last five units repeat "Casa 0" to "Casa 4". The
        // district is left empty in every unit and has to come from the group.
        x(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cep, endereco, "
                         "nr, complemento, bairro) VALUES (?, 5, 'casa', ?, ?, ?, ?, ?, '')"),
            {100 + u, QStringLiteral("Casa %1").arg(u % 20), proprio ? "13.030-000" : "",
                proprio ? "Rua U" : "", proprio ? "9" : "", s(2) ? "" : "Fundos"});
        // About one cota in six has nobody responsible (0) and must still appear, without name or
        // document.
        x(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, ?, ?)"),
            {200 + u, 100 + u, s(6) == 0 ? 0 : 1 + s(60)});
        for (int l = 0; l < 6; ++l) {
            // "extra" is listed twice to be drawn more often, since charges with a free
            // description are the ones that need merging.
            static const QStringList tipos = {QStringLiteral("condominio"),
                QStringLiteral("fundo_reserva"), QStringLiteral("iptu"), QStringLiteral("extra"),
                QStringLiteral("agua"), QStringLiteral("extra")};
            // An empty text falls back to the type's name, " Obra " needs trimming, and "Multa
            // (restante)" has to join "Multa".
            static const QStringList descricoes = {QString(), QStringLiteral("Multa"),
                QStringLiteral("Multa (restante)"), QStringLiteral(" Obra ")};
            // 0.004 and -3 are amounts that must be dropped; 0.01 is the smallest that must be
            // kept.
            static const QStringList valores
                = {QStringLiteral("0.004"), QStringLiteral("-3"), QStringLiteral("12.5"),
                    QStringLiteral("300"), QStringLiteral("0.01"), QStringLiteral("45.67")};
            // One due date in four is not a date at all and must be ignored. The valid days run
            // from 01 to 28, so they exist in any month.
            x(QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, "
                             "descricao, valor, vencimento, situacao) VALUES (?, 1, ?, ?, ?, ?, "
                             "?, ?)"),
                {meses[s(3)], 200 + u, tipos[s(tipos.size())], descricoes[s(descricoes.size())],
                    valores[s(valores.size())],
                    s(4) == 0
                        ? QStringLiteral("lixo")
                        : QStringLiteral("2026-03-%1").arg(1 + s(28), 2, 10, QLatin1Char('0')),
                    s(5) == 0 ? "cancelado" : "aberto"});
        }
    }
    // Imóveis da imobiliária, com um ou dois donos, e um contrato cada.
    for (int i = 0; i < 40; ++i) {
        const int imovel = 300 + i;
        x(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cep, endereco, "
                         "nr, bairro) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {imovel, s(3) == 0 ? 6 : 0, tiposImovel[s(3)],
                s(8) == 0 ? QStringLiteral("") : QStringLiteral("Unidade %1").arg(i % 30),
                s(2) ? "13040-000" : "", s(2) ? "Rua I" : "", s(2) ? "7" : "", "Bairro"});
        const int dono1 = 1 + s(12);
        // Always four places after dono1 on a circle of 12, so the two owners never coincide: 1
        // gives 5, and 9 gives 1.
        const int dono2 = 1 + (dono1 + 3) % 12;
        const bool dois = s(3) == 0;
        // A percentage of 0 is stored here and read as 100 later; 33.33 forces rounding of the
        // shares.
        static const QStringList pct = {QStringLiteral("100"), QStringLiteral("0"),
            QStringLiteral("33.33"), QStringLiteral("50")};
        const QString p1 = dois ? QStringLiteral("50") : pct[s(pct.size())];
        x(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                         "VALUES (?, ?, ?)"),
            {imovel, dono1, p1});
        if (dois)
            x(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                             "VALUES (?, ?, 50)"),
                {imovel, dono2});
        const int contrato = 400 + i;
        // Tenants come from 20 to 54 and owners from 1 to 12, so nobody is both.
        const int inquilino = 20 + s(35);
        x(QStringLiteral("INSERT INTO contratos (id, id_imovel) VALUES (?, ?)"),
            {contrato, imovel});
        // One transfer per owner. The administration fee is 0, 15.25 or 30.50, and intermediation
        // is 200.01 in about one case in four; the zero amounts must produce no charge.
        for (int dono : dois ? QList<int>{dono1, dono2} : QList<int>{dono1})
            x(QStringLiteral("INSERT INTO repasses (competencia, id_contrato, id_pessoa, "
                             "percentual, taxa_valor, intermediacao) VALUES ('2026-03', ?, ?, ?, "
                             "?, ?)"),
                {contrato, dono, dois ? QStringLiteral("50") : p1, dinheiro(s(3) * 1525),
                    dinheiro(s(4) == 0 ? 20001 : 0)});
        for (int l = 0; l < 5; ++l) {
            static const QStringList tipos = {QStringLiteral("aluguel"), QStringLiteral("aluguel"),
                QStringLiteral("multa"), QStringLiteral("iptu"), QStringLiteral("agua")};
            // First and last day of March next to the days just outside it, to catch a month limit
            // that is off by one.
            static const QStringList pagos = {QStringLiteral("2026-03-31"),
                QStringLiteral("2026-04-01"), QStringLiteral("2026-03-01"),
                QStringLiteral("2026-02-28"), QStringLiteral("2026-03-15")};
            // Gives 0.01, 750.14 or 1500.27. A third of one cent rounds to nothing, so that share
            // must vanish from the details.
            const int valor = 1 + s(3) * 75013;
            // Varies every condition the received-amount query tests: open or paid, marked for
            // transfer or not, paid amount zero, and payment date. About one in six names a
            // property of its own, which need not be the contract's.
            x(QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa, id_contrato, "
                             "id_imovel, tipo, descricao, valor, valor_pago, vencimento, "
                             "situacao, pago_em, repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                             "'2026-03-10', ?, ?, ?)"),
                {meses[s(3)], inquilino, contrato, s(6) == 0 ? 300 + s(40) : 0,
                    tipos[s(tipos.size())], s(3) == 0 ? QStringLiteral("Acordo") : QString(),
                    dinheiro(valor), dinheiro(s(4) == 0 ? 0 : valor), s(6) == 0 ? "aberto" : "pago",
                    pagos[s(pagos.size())], s(5) == 0 ? 0 : 1});
        }
    }
    static const QStringList etapas
        = {QStringLiteral("concluida"), QStringLiteral("desistencia"), QStringLiteral("sinal")};
    // Includes withdrawn sales, sales without a buyer and commissions received in April, so each
    // reason to skip a sale can occur.
    for (int v = 0; v < 8; ++v)
        x(QStringLiteral("INSERT INTO vendas (id_imovel, id_comprador, valor, etapa, "
                         "comissao_pct, comissao_paga_por, comissao_recebida_em) VALUES (?, ?, "
                         "?, ?, ?, ?, ?)"),
            {300 + s(40), s(4) == 0 ? 0 : 1 + s(60), dinheiro(1000000 + s(5) * 333333),
                etapas[s(3)], s(2) ? "6" : "5.5", s(2) ? "comprador" : "vendedor",
                s(4) == 0 ? "2026-04-02" : "2026-03-20"});
    // Notas de todos os emissores, dos dois ambientes, várias por linha.
    for (int n = 0; n < 900; ++n) {
        // Owner keys stop at -15 although owners go up to 12, so owners 6 to 12 are read with no
        // notes at all. The loop counter goes into n_dps, so picking the wrong note of a line
        // shows up as a different number.
        static const QList<int> grupos = {5, 0, -1, -11, -12, -13, -14, -15};
        const int grupo = grupos[s(grupos.size())];
        x(QStringLiteral("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, "
                         "ambiente, situacao, n_dps, valor) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {grupo, grupo > 0 ? 200 + s(25) : 0, 1 + s(60), meses[s(3)], s(2) ? "1" : "2",
                situacoes[s(4)], QString::number(n), dinheiro(s(100000))});
    }
    // Leaves before confirmar, so a half-built office is never committed.
    if (!erro->isEmpty())
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return true;
}

// ---- As linhas como a regra as descreve, uma consulta por vez ----

void notaDaLinha(Nfse::Linha& l, const QString& sql, const QVariantList& v)
{
    // The query must return six columns in this order. When it finds nothing or fails, the line is
    // left as it was, which suits a new line but not one that already carries a note.
    QSqlQuery q;
    q.prepare(sql);
    for (const QVariant& a : v)
        q.addBindValue(a);
    if (q.exec() && q.next()) {
        l.idNota = q.value(0).toLongLong();
        l.situacao = q.value(1).toString();
        l.chaveAcesso = q.value(2).toString();
        l.mensagens = q.value(3).toString();
        l.nDps = q.value(4).toString();
        l.valorNota = Dinheiro::deSql(q.value(5));
    }
}

// The highest id wins, so a later note replaces an earlier one whatever its state. Values are
// bound in the order issuer, person, month, environment.
const QString notaPorPessoa
    = QStringLiteral("SELECT id, situacao, chave_acesso, mensagens, n_dps, valor FROM nfse_notas "
                     "WHERE id_grupo = ? AND id_pessoa = ? AND competencia = ? AND ambiente = ? "
                     "ORDER BY id DESC LIMIT 1");

// Compares whole pieces and not substrings, so "Unidade 1" is still added when "Unidade 10" is
// already there. Empty texts and repeats are ignored.
void juntarUnidade(QString& unidade, const QString& texto)
{
    if (texto.isEmpty() || unidade.split(QStringLiteral("; ")).contains(texto))
        return;
    unidade = unidade.isEmpty() ? texto : unidade + QStringLiteral("; ") + texto;
}

// Takes cents: 123456 becomes "1.234,56".
QString br(qint64 centesimos)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(centesimos / 100.0, 'f', 2);
}

// One pass over the cotas of the group, with a query for the charges and another for the note of
// each. A cota whose charges are all cancelled or dropped gives no line.
QList<Nfse::Linha> condominioPorLinha(qint64 grupo, const QString& mes, const QString& ambiente)
{
    QList<Nfse::Linha> r;
    QSqlQuery q;
    // Each address part falls back on its own, so a unit with its own street but no district takes
    // the district of the group. The complement falls back to the unit's identification. The LEFT
    // JOIN keeps cotas that have nobody responsible.
    q.prepare(QStringLiteral(
        "SELECT c.id, i.id, p.id, i.identificacao, p.nome, p.cpf_cnpj,  CASE WHEN i.cep <> '' "
        "THEN i.cep ELSE g.cep END,  CASE WHEN i.endereco <> '' THEN i.endereco ELSE g.endereco "
        "END,  CASE WHEN i.nr <> '' THEN i.nr ELSE g.nr END,  CASE WHEN i.complemento <> '' THEN "
        "i.complemento ELSE i.identificacao END,  CASE WHEN i.bairro <> '' THEN i.bairro ELSE "
        "g.bairro END,  i.inscricao_iptu FROM cotas c JOIN imoveis i ON i.id = c.id_imovel JOIN "
        "grupos g ON g.id = i.id_grupo LEFT JOIN pessoas p ON p.id = c.id_responsavel WHERE g.id "
        "= ? ORDER BY i.identificacao"));
    q.addBindValue(grupo);
    if (!q.exec())
        return r;
    while (q.next()) {
        Nfse::Linha l;
        l.idCota = q.value(0).toLongLong();
        l.idImovel = q.value(1).toLongLong();
        l.idPessoa = q.value(2).toLongLong();
        l.unidade = q.value(3).toString();
        l.nome = q.value(4).toString();
        l.documento = Texto::soDigitos(q.value(5).toString());
        l.tipoDocumento = l.documento.size() == 14 ? "CNPJ" : "CPF";
        l.cep = Texto::soDigitos(q.value(6).toString());
        l.logradouro = q.value(7).toString();
        l.numero = q.value(8).toString();
        l.complemento = q.value(9).toString();
        l.bairro = q.value(10).toString();
        l.inscricaoImobiliaria = q.value(11).toString();
        QSqlQuery e;
        e.prepare(QStringLiteral("SELECT id, tipo, descricao, valor, vencimento FROM lancamentos "
                                 "WHERE id_cota = ? AND competencia = ? AND situacao <> "
                                 "'cancelado' ORDER BY id"));
        e.addBindValue(l.idCota);
        e.addBindValue(mes);
        e.exec();
        while (e.next()) {
            const QString tipo = e.value(1).toString();
            // Only code 99 carries a description. For the other codes it stays empty, and the code
            // alone decides what is merged.
            Nfse::Cobranca c{Nfse::tipoCobranca(tipo), QString(), 0};
            if (c.codigo == "99") {
                c.descricao = e.value(2).toString().trimmed();
                if (c.descricao.isEmpty())
                    c.descricao = ItensCobranca::nome(tipo);
            }
            // Drops negative amounts and those below half a cent before anything is recorded, so
            // neither the id nor the due date of such an entry reaches the line.
            if (e.value(3).toDouble() < 0.005)
                continue;
            const qint64 valor = Dinheiro::deSql(e.value(3));
            l.lancamentos << e.value(0).toLongLong();
            l.valor += valor;
            const QDate venc = QDate::fromString(e.value(4).toString(), "yyyy-MM-dd");
            // A "condominio" charge sets the due date whenever its own is valid; any other type
            // only fills it while still unset. With iptu on the 5th, condominio on the 10th and
            // extra on the 20th, the line ends up with the 10th.
            if (venc.isValid() && (tipo == "condominio" || !l.vencimento.isValid()))
                l.vencimento = venc;
            // Done before the search below, so that "Multa (restante)" of 12.50 and "Multa" of
            // 45.67 become one charge of 58.17.
            c.descricao.remove(" (restante)");
            bool junto = false;
            for (Nfse::Cobranca& j : l.cobrancas) {
                if (!junto && j.codigo == c.codigo
                    && (c.codigo != "99" || j.descricao == c.descricao)) {
                    j.valor += valor;
                    junto = true;
                }
            }
            if (!junto) {
                c.valor = valor;
                l.cobrancas << c;
            }
        }
        if (l.cobrancas.isEmpty())
            continue;
        // Searched by cota and not by person, so the note is still found after the person
        // responsible changes.
        notaDaLinha(l,
            QStringLiteral("SELECT id, situacao, chave_acesso, mensagens, n_dps, valor FROM "
                           "nfse_notas WHERE id_cota = ? AND competencia = ? AND ambiente = ? "
                           "ORDER BY id DESC LIMIT 1"),
            {l.idCota, mes, ambiente});
        r << l;
    }
    return r;
}

// Serves keys 0 and -1, which differ in the amount column, in the details of what was received and
// in the sales. Gives one line per person, in order of first appearance, however many contracts
// that person has.
QList<Nfse::Linha> taxasPorLinha(qint64 chave, const QString& mes, const QString& ambiente)
{
    QList<Nfse::Linha> r;
    // Holds positions and not pointers, because appending to r may move its elements.
    QHash<qint64, int> pos;
    const QString coluna = chave == -1 ? "r.intermediacao" : "r.taxa_valor";
    QSqlQuery q;
    // This order fixes both the sequence of the lines and that of the charges within a line, so it
    // is part of what is compared.
    q.prepare("SELECT r.id_pessoa, p.nome, p.cpf_cnpj, r.id_contrato, " + coluna
        + ", r.id, r.percentual, r.competencia FROM repasses r JOIN pessoas p ON p.id = "
          "r.id_pessoa WHERE r.competencia = ? AND "
        + coluna + " > 0 ORDER BY " + DbLocal::chaveOrdenacao("p.nome") + ", r.id_contrato");
    q.addBindValue(mes);
    if (!q.exec())
        return r;
    // The returned reference is good only until the next append; each loop asks for it again on
    // every turn. Name and document come from the first time a person is seen.
    auto linhaDe = [&](qint64 pessoa, const QString& nome, const QString& doc) -> Nfse::Linha& {
        if (!pos.contains(pessoa)) {
            Nfse::Linha l;
            l.idPessoa = pessoa;
            l.nome = nome;
            l.documento = Texto::soDigitos(doc);
            l.tipoDocumento = l.documento.size() == 14 ? "CNPJ" : "CPF";
            pos.insert(pessoa, r.size());
            r << l;
        }
        return r[pos.value(pessoa)];
    };
    while (q.next()) {
        Nfse::Linha& l
            = linhaDe(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString());
        // Goes from contract to property for the description. Without one, the charge gets a
        // generic label and the unit text stays as it is.
        QSqlQuery c;
        c.prepare("SELECT id_imovel FROM contratos WHERE id = ?");
        c.addBindValue(q.value(3));
        const QString imovel = c.exec() && c.next()
            ? Imoveis::descricao(c.value(0).toLongLong(), OkExigido())
            : QString();
        const qint64 valor = Dinheiro::deSql(q.value(4));
        l.cobrancas << Nfse::Cobranca{"99",
            imovel.isEmpty() ? (chave == -1 ? "Taxa de intermediação" : "Taxa de administração")
                             : imovel,
            valor};
        l.valor += valor;
        l.lancamentos << q.value(5).toLongLong();
        if (chave != -1) {
            l.mostrarRepasse = true;
            // Zero counts as the full share, matching the percentages of 0 that montar stores.
            const double pct = q.value(6).toDouble() > 0 ? q.value(6).toDouble() : 100;
            // Selection goes by the day of payment and not by the month of the entry, so late
            // payments of older months count. The last day is found as one month ahead minus one
            // day: 2026-03-01 gives 2026-03-31.
            const QDate de = QDate::fromString(q.value(7).toString() + "-01", "yyyy-MM-dd");
            QSqlQuery a;
            a.prepare("SELECT tipo, competencia, valor_pago, descricao FROM lancamentos WHERE "
                      "id_contrato = ? AND situacao = 'pago' AND repassar = 1 AND pago_em "
                      "BETWEEN ? AND ? ORDER BY competencia, id");
            a.addBindValue(q.value(3));
            a.addBindValue(de.toString("yyyy-MM-dd"));
            a.addBindValue(de.addMonths(1).addDays(-1).toString("yyyy-MM-dd"));
            a.exec();
            while (a.next()) {
                if (!ItensCobranca::baseTaxa(a.value(0).toString()))
                    continue;
                // The owner's share in cents: 750.14 at 33.33% is 250.0217, which gives 25002.
                // Shares under one cent are left out of both details and total.
                const qint64 parte = Dinheiro::deReais(a.value(2).toDouble() * pct / 100.0);
                if (parte < 1)
                    continue;
                QString nome = ItensCobranca::nome(a.value(0).toString());
                if (!imovel.isEmpty())
                    nome += " " + imovel;
                l.detalhes << nome + " - " + Lancamentos::competenciaCurta(a.value(1).toString())
                        + ": " + br(parte);
                // Adds the rounded shares, so the total equals the sum of the detail lines shown.
                l.totalRecebido += parte;
            }
        }
        juntarUnidade(l.unidade, imovel);
    }
    // Runs after the transfers, so a payer who already has a line gets the sale added to it, and a
    // new payer goes to the end of the list, outside the order by name.
    if (chave == -1) {
        QSqlQuery v;
        v.prepare("SELECT id FROM vendas WHERE etapa <> 'desistencia' AND comissao_recebida_em "
                  "LIKE ? ORDER BY id");
        v.addBindValue(mes + "-%");
        v.exec();
        while (v.next()) {
            const Vendas::Venda venda = Vendas::carregar(v.value(0).toLongLong(), OkExigido());
            const qint64 pagador = venda.idPagadorComissao(OkExigido());
            // The sale value is in cents, hence the first division. A sale of 13333.33 at 5.5%
            // gives 733.33.
            const qint64 comissao
                = Dinheiro::deReais(venda.valor / 100.0 * venda.comissaoPct / 100.0);
            if (pagador <= 0 || comissao < 1)
                continue;
            QSqlQuery p;
            p.prepare("SELECT nome, cpf_cnpj FROM pessoas WHERE id = ?");
            p.addBindValue(pagador);
            // A payer missing from pessoas still gets a line, with empty name and document, so the
            // commission isn't lost.
            const bool achou = p.exec() && p.next();
            Nfse::Linha& l = linhaDe(pagador, achou ? p.value(0).toString() : QString(),
                achou ? p.value(1).toString() : QString());
            const QString imovel = Imoveis::descricao(venda.idImovel, OkExigido());
            // The sale adds a charge and an amount but no id to lancamentos, which here holds
            // transfer ids only.
            l.cobrancas << Nfse::Cobranca{"99", "Venda: " + imovel, comissao};
            l.valor += comissao;
            juntarUnidade(l.unidade, imovel);
        }
    }
    // Comes last, when every line exists, so each person's note is looked up once.
    for (Nfse::Linha& l : r)
        notaDaLinha(l, notaPorPessoa, {chave, l.idPessoa, mes, ambiente});
    return r;
}

QList<Nfse::Linha> alugueisPorLinha(qint64 chave, const QString& mes, const QString& ambiente)
{
    // A consulta dos aluguéis já é uma só; por linha, só a nota de cada pagador.
    QList<Nfse::Linha> r = Nfse::linhasAluguelDoProprietario(chave, mes, ambiente, OkExigido());
    // The lines arrive with their notes already filled in. They are wiped first because
    // notaDaLinha changes nothing when it finds no note, and a wrong one would then compare equal
    // to itself.
    for (Nfse::Linha& l : r) {
        l.idNota = 0;
        l.situacao.clear();
        l.chaveAcesso.clear();
        l.mensagens.clear();
        l.nDps.clear();
        l.valorNota = 0;
        notaDaLinha(l, notaPorPessoa, {chave, l.idPessoa, mes, ambiente});
    }
    return r;
}

// An empty result means equal. Order counts, and only the first difference is reported, with the
// person and cota needed to find it.
QString diferenca(const QList<Nfse::Linha>& a, const QList<Nfse::Linha>& b)
{
    if (a.size() != b.size())
        return QStringLiteral("%1 linhas contra %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return QStringLiteral("linha %1 (pessoa %2, cota %3) difere")
                .arg(i)
                .arg(a[i].idPessoa)
                .arg(a[i].idCota);
    }
    return QString();
}

} // namespace

// One database serves all the data rows, since building it for each would repeat the whole
// generation. A new slot must not write to it, or the later comparisons would run on other data.
class TstNfseEmissaoConjunto : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // The database must be open before montar runs. If this fails, Qt Test skips the remaining
    // tests, so none of them meets an empty office.
    void initTestCase()
    {
        Vendas::registrarExtensoes();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QString erro;
        QVERIFY2(montar(&erro), qPrintable(erro));
    }

    // Three months, two environments and 15 issuers give 90 rows. Owners 1 to 12 are exactly the
    // range montar draws from.
    void mesmasLinhas_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("ambiente");
        for (const QString& mes : meses) {
            for (const QString& amb : {QStringLiteral("1"), QStringLiteral("2")}) {
                const QByteArray sufixo = (" " + mes + " amb " + amb).toUtf8();
                QTest::newRow("condomínio" + sufixo) << qint64(5) << mes << amb;
                QTest::newRow("administração" + sufixo) << qint64(0) << mes << amb;
                QTest::newRow("intermediação" + sufixo) << qint64(-1) << mes << amb;
                for (int p = 1; p <= 12; ++p)
                    QTest::newRow(("proprietário " + QByteArray::number(p) + sufixo).constData())
                        << Nfse::chaveDaPessoa(p) << mes << amb;
            }
        }
    }

    void mesmasLinhas()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, mes);
        QFETCH(QString, ambiente);
        const QList<Nfse::Linha> conjunto = Nfse::linhasDoMes(chave, mes, ambiente, OkExigido());
        // Below -10 are owners; what remains after the positive keys is 0 and -1, which share one
        // function.
        const QList<Nfse::Linha> porLinha = chave > 0 ? condominioPorLinha(chave, mes, ambiente)
            : chave < -10                             ? alugueisPorLinha(chave, mes, ambiente)
                                                      : taxasPorLinha(chave, mes, ambiente);
        const QString d = diferenca(conjunto, porLinha);
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // A linha de um id só, lida sozinha, é a mesma da lista do mês.
        for (const Nfse::Linha& l : conjunto) {
            // The single-line read must agree in every compared field, including the note.
            // Otherwise a line could change between the monthly list and the moment it is handled
            // alone.
            Nfse::Linha sozinha;
            QVERIFY(
                Nfse::linhaDoMes(chave, mes, ambiente, Nfse::idDaLinha(l), &sozinha, OkExigido()));
            QVERIFY2(sozinha == l, qPrintable(QString::number(Nfse::idDaLinha(l))));
        }
        Nfse::Linha nenhuma;
        // No cota or person reaches this id, so the answer must be false and not an empty line
        // reported as found.
        QVERIFY(!Nfse::linhaDoMes(chave, mes, ambiente, 99999, &nenhuma, OkExigido()));
    }

    // O escritório gerado tem de tudo: senão a comparação não prova nada.
    void escritorioTemDeTudo()
    {
        // Looks at March, the one month with transfers, in environment 2. The owners of keys -11
        // and -12 are among those that receive notes.
        int linhas = 0, comNota = 0, detalhes = 0, vendas = 0;
        for (qint64 chave : {qint64(5), qint64(0), qint64(-1), qint64(-11), qint64(-12)}) {
            for (const Nfse::Linha& l :
                Nfse::linhasDoMes(chave, meses[1], QStringLiteral("2"), OkExigido())) {
                ++linhas;
                comNota += l.idNota > 0;
                detalhes += l.detalhes.size();
                // Counts sales by the prefix of their description, the only thing that tells them
                // from transfer charges in the result.
                for (const Nfse::Cobranca& c : l.cobrancas)
                    vendas += c.descricao.startsWith(QLatin1String("Venda: "));
            }
        }
        // The limits guard against changes to the generator: two empty lists also compare equal,
        // so thin data would let mesmasLinhas pass without testing much. The message shows all
        // four counts at once.
        QVERIFY2(linhas > 20 && comNota > 5 && detalhes > 5 && vendas > 0,
            qPrintable(QStringLiteral("%1 linhas, %2 com nota, %3 detalhes, %4 vendas")
                           .arg(linhas)
                           .arg(comNota)
                           .arg(detalhes)
                           .arg(vendas)));
    }

    void cleanupTestCase() { m_banco.reset(); }
};

QTEST_GUILESS_MAIN(TstNfseEmissaoConjunto)
#include "tst_nfse_emissao_conjunto.moc"
