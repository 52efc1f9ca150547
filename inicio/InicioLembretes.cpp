/*
 * Builds the HTML lines of the reminders card. lembretes passes one list through a series of
 * helpers; each checks the user's level in its area, reads its data and appends zero or more
 * lines, so the order of the calls is the order on the card. A read that fails adds a line saying
 * what could not be read, so it is not mistaken for having nothing to report. The state kept
 * between calls is the count in contarParaGerar, reused while the database and the month stay the
 * same.
 */
#include "Avisos.h"
#include "Chamados.h"
#include "Crm.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "Inicio.h"
#include "Lancamentos.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "PortaoDaRede.h"
#include "Sql.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>

namespace Inicio {

namespace {

// Names and descriptions pass through here before joining the HTML, so a "<" or "&" in them shows
// as itself instead of becoming markup.
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

QString plural(int n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

// O lembrete que diz o que não foi lido, no lugar do que ele contaria.
QString naoLido(const QString& oque)
{
    return QStringLiteral("⚠️ Não foi possível ler %1.").arg(oque);
}

// Quantos lançamentos o mês tem para gerar. Contar é montar os candidatos de
// todos os contratos e condomínios, então a conta fica guardada enquanto o banco
// é o mesmo: a mesma conexão, sem linha mudada por ela (total_changes), sem
// nada gravado por outra (data_version) e com o mesmo esquema.
struct ParaGerar
{
    // QPointer turns null when the driver is destroyed, so a new connection that happens to get
    // the same address is not taken for the old one.
    QPointer<QSqlDriver> conexao;
    QString marca;
    int quantidade = 0;
};

// A marca do estado do banco e do mês; vazia se não deu para ler.
QString marcaDoBanco(const QString& competencia)
{
    // The month is part of the mark, so a new month forces a new count even if nothing was
    // written. The parts are joined by spaces, as in "2024-05 120 7 31".
    QStringList partes{competencia};
    for (const char* sql :
        {"SELECT total_changes()", "PRAGMA data_version", "PRAGMA schema_version"}) {
        bool ok = false;
        const QVariant v = Sql::valor(QString::fromLatin1(sql), {}, &ok);
        // One part that cannot be read voids the whole mark. With an empty mark contarParaGerar
        // counts again, and a count stored under it is not reused.
        if (!ok || v.isNull())
            return QString();
        partes << v.toString();
    }
    return partes.join(QLatin1Char(' '));
}

bool contarParaGerar(const QString& competencia, int* quantidade)
{
    static ParaGerar guardado;
    QSqlDriver* conexao = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).driver();
    // Taken before counting: if another connection writes in the meantime, the stored mark is
    // already out of date and the next call counts again. Taken afterwards, it would vouch for a
    // stale count.
    const QString marca = marcaDoBanco(competencia);
    if (!marca.isEmpty() && guardado.conexao == conexao && guardado.marca == marca) {
        *quantidade = guardado.quantidade;
        return true;
    }
    QList<Lancamentos::Candidato> candidatos;
    QString erro;
    if (!Lancamentos::candidatosDoMes(competencia, &candidatos, &erro)) {
        qWarning().noquote() << "[Inicio] lançamentos para gerar não contados:" << erro;
        return false;
    }
    *quantidade = int(candidatos.size());
    // Montar os candidatos só lê: a marca de antes vale para o que foi contado.
    guardado = {conexao, marca, *quantidade};
    return true;
}

void doMesParaGerar(const QString& competencia, QStringList* r)
{
    // The level is tested first because the count is the costly part.
    if (Usuarios::nivel(QStringLiteral("lancamentos")) < 2)
        return;
    int quantidade = 0;
    if (!contarParaGerar(competencia, &quantidade)) {
        *r << naoLido(QStringLiteral("os lançamentos para gerar"));
        return;
    }
    if (quantidade == 0)
        return;
    *r << QStringLiteral("📅 %1 para gerar em <b>%2</b> (Lançamentos do mês → Gerar o mês).")
              .arg(
                  contagem(quantidade, QStringLiteral("lançamento"), QStringLiteral("lançamentos")),
                  esc(Lancamentos::competenciaCurta(competencia)));
}

void dosAvisos(QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("configuracoes")) < 2)
        return;
    bool lida = false;
    QString erro;
    const Avisos::Config c = Avisos::configuracao(&lida, &erro);
    // Unread and switched off are different answers: a failed read must not be shown as
    // "desligados".
    if (!lida) {
        qWarning().noquote() << "[Inicio] a configuração dos avisos não foi lida:" << erro;
        *r << QStringLiteral(
            "✉️ Não foi possível ler se os avisos aos inquilinos e condôminos "
            "estão ligados.");
        return;
    }
    if (c.ativo)
        return;
    *r << QStringLiteral("✉️ Os avisos aos inquilinos e condôminos estão <b>desligados</b> "
                         "(Configurações → Cobrança e avisos).");
}

void dasNotas(const QString& competencia, QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("nfse")) < 2 || !NfseCore::disponivel())
        return;
    int total = 0;
    bool leu = false;
    const QList<qint64> grupos = condominiosAtivos(&leu);
    // One flag follows the three kinds of read. The first failure ends the loop, and the partial
    // total is dropped in favour of the line that says the notes were not read.
    for (const qint64 grupo : grupos) {
        if (!leu)
            break;
        const Nfse::Config config = Nfse::carregarConfig(grupo, &leu);
        if (!leu)
            break;
        // The call finishes before the body runs. If it failed, the top of the next turn sees leu
        // false; when this was the last group, the test after the loop does.
        for (const Nfse::Linha& l : Nfse::linhasDoMes(grupo, competencia, config.ambiente, &leu)) {
            if (l.situacao != QLatin1String("emitida"))
                ++total;
        }
    }
    if (!leu) {
        *r << naoLido(QStringLiteral("as notas fiscais do condomínio"));
        return;
    }
    if (total > 0)
        *r << QStringLiteral("🧾 %1 do condomínio sem nota fiscal em %2 (Nota fiscal).")
                  .arg(contagem(total, QStringLiteral("unidade"), QStringLiteral("unidades")),
                      esc(Lancamentos::competenciaCurta(competencia)));
}

void dosChamados(QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("chamados")) < 1)
        return;
    bool contou = false;
    const qint64 contagens = Chamados::contarAbertos(&contou);
    if (!contou) {
        *r << naoLido(QStringLiteral("os chamados abertos"));
        return;
    }
    // Two counts travel in one 64-bit number: open calls in the low 32 bits, urgent ones in the
    // high 32. With 7 open and 3 urgent it is 12884901895; the mask gives 7 and the shift gives 3.
    const int abertos = int(contagens & 0xffffffffLL);
    const int urgentes = int(contagens >> 32);
    if (abertos <= 0)
        return;
    const QString urgencia = urgentes > 0
        ? Temas::legivelNoHtml(
            QStringLiteral(", <span style='color:#d64545'><b>%1 urgente%2</b></span>"))
              .arg(QString::number(urgentes), plural(urgentes))
        : QString();
    *r << QStringLiteral("🔧 %1 de conserto aberto%2%3 (Chamados).")
              .arg(contagem(abertos, QStringLiteral("chamado"), QStringLiteral("chamados")),
                  plural(abertos), urgencia);
}

void dasGarantias(const QDate& hoje, QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("contratos")) < 1)
        return;
    struct Vencendo
    {
        QString tipo;
        qint64 idContrato;
        qint64 idImovel;
        QDate vence;
    };
    QList<Vencendo> vencendo;
    // Gathered first so that the property descriptions come from a single call instead of one per
    // contract.
    QList<qint64> imoveis;
    bool leuGarantias = false;
    const QList<Contrato> comData = comGarantiaComData(&leuGarantias);
    // A failed read leaves comData empty, so the loop adds nothing and the function goes on to the
    // contracts without guarantee, which are read separately.
    if (!leuGarantias)
        *r << naoLido(QStringLiteral("as garantias dos contratos"));
    for (const Contrato& c : comData) {
        QDate vence;
        // The query just asks for a non-empty date; text that is not a valid date, or a date more
        // than 45 days ahead, is dropped here.
        if (!garantiaParaRenovar(c, hoje, &vence))
            continue;
        vencendo.append({c.garantiaTipo, c.id, c.idImovel, vence});
        imoveis << c.idImovel;
    }
    bool lidas = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &lidas);
    // garantiaParaRenovar lets through just "seguro" and "titulo", so below whatever is not
    // "seguro" is a "titulo". A guarantee that ends today still says "vence"; the day after, it
    // says "venceu".
    for (const Vencendo& v : vencendo) {
        // Sem o imóvel (apagado, ou a leitura falhou), o contrato dá o nome.
        const auto d = descricoes.constFind(v.idImovel);
        const QString deQuem = lidas && d != descricoes.cend()
            ? QStringLiteral("de <b>%1</b>").arg(esc(*d))
            : QStringLiteral("do <b>contrato %1</b>").arg(DbLocal::textoId(v.idContrato));
        *r << QStringLiteral("🛡️ O %1 %2 %3 em %4: peça a renovação (Contratos).")
                  .arg(v.tipo == QLatin1String("seguro")
                          ? QStringLiteral("seguro-fiança")
                          : QStringLiteral("título de capitalização"),
                      deQuem, v.vence < hoje ? QStringLiteral("venceu") : QStringLiteral("vence"),
                      v.vence.toString(QStringLiteral("dd/MM/yyyy")));
    }
    bool leuSem = false;
    const int sem = semGarantia(&leuSem);
    if (!leuSem)
        *r << naoLido(QStringLiteral("os contratos sem garantia"));
    else if (sem >= 1)
        *r << QStringLiteral("🛡️ %1 sem garantia (Contratos).")
                  .arg(contagem(
                      sem, QStringLiteral("contrato ativo"), QStringLiteral("contratos ativos")));
}

void dosInteressados(const QDate& hoje, QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("crm")) < 1)
        return;
    // Limits the visits spelled out, not the count: with 8 in the agenda the line says "8 visitas
    // marcadas" and details the first 5.
    constexpr int kLinhas = 5;
    bool leuAgenda = false;
    // The window covers today and tomorrow in full, which is why the text below can call any day
    // other than hoje "amanhã".
    const QList<Crm::ItemAgenda> agenda = Crm::agenda(
        QDateTime(hoje, QTime(0, 0, 0)), QDateTime(hoje.addDays(1), QTime(23, 59, 59)), &leuAgenda);
    if (!leuAgenda)
        *r << naoLido(QStringLiteral("as visitas marcadas"));
    if (!agenda.isEmpty()) {
        QList<qint64> imoveis;
        for (qsizetype i = 0; i < std::min<qsizetype>(kLinhas, agenda.size()); ++i)
            if (agenda[i].idImovel > 0)
                imoveis << agenda[i].idImovel;
        bool leuImoveis = false;
        const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &leuImoveis);
        // Stands in for a property without a description: empty when the read worked, the not-read
        // text when it failed.
        const QString semImovel
            = leuImoveis ? QString() : Imoveis::naoLido(QStringLiteral("o imóvel"));
        QStringList linhas;
        for (qsizetype i = 0; i < std::min<qsizetype>(kLinhas, agenda.size()); ++i) {
            const Crm::ItemAgenda& a = agenda[i];
            const QString imovel = a.idImovel > 0
                ? QStringLiteral(" · ") + esc(descricoes.value(a.idImovel, semImovel))
                : QString();
            // A single arg call with four values fills the markers in one pass, so a "%1" inside a
            // person's name is left alone. Chained calls would replace it.
            linhas << QStringLiteral("%1 %2 · <b>%3</b>%4")
                          .arg(a.agendadoPara.date() == hoje ? QStringLiteral("hoje")
                                                             : QStringLiteral("amanhã"),
                              a.agendadoPara.time().toString(QStringLiteral("HH'h'mm")),
                              esc(a.nomeInteressado), imovel);
        }
        *r << QStringLiteral("🎯 %1 (Interessados): %2")
                  .arg(contagem(int(agenda.size()), QStringLiteral("visita marcada"),
                           QStringLiteral("visitas marcadas")),
                      linhas.join(QStringLiteral("; ")));
    }
    bool leuVisitas = false;
    // Read apart from the agenda, so either can fail alone. The limit is midnight: a visit marked
    // for 00:00 today is not late yet.
    const int atrasadas = visitasAtrasadas(hoje, &leuVisitas);
    if (!leuVisitas)
        *r << naoLido(QStringLiteral("as visitas atrasadas"));
    else if (atrasadas >= 1)
        *r << QStringLiteral("🎯 %1 de antes de hoje sem marcar como feita (Interessados).")
                  .arg(contagem(atrasadas, QStringLiteral("visita"), QStringLiteral("visitas")));
}

void dasContas(const QDate& hoje, QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("contas_pagar")) < 1)
        return;
    const Contas c = contasAPagar(hoje);
    if (!c.ok) {
        *r << naoLido(QStringLiteral("as contas a pagar"));
        return;
    }
    if (c.vencidas > 0)
        *r << Temas::legivelNoHtml(
            QStringLiteral("💰 <span style='color:#d64545'><b>%1 vencida%2</b></span>: %3 "
                           "(Financeiro → Contas a pagar)."))
                  .arg(contagem(c.vencidas, QStringLiteral("conta"), QStringLiteral("contas")),
                      plural(c.vencidas), Texto::dinheiro(c.somaVencidas));
    // Independent of the overdue line, so both can appear. A bill due today is counted here, not
    // as overdue.
    if (c.proximas > 0)
        *r << QStringLiteral("💰 %1 a pagar nos próximos 7 dias: %2 (Financeiro → Contas a pagar).")
                  .arg(contagem(c.proximas, QStringLiteral("conta"), QStringLiteral("contas")),
                      Texto::dinheiro(c.somaProximas));
}

void doPortal(QStringList* r)
{
    if (Usuarios::nivel(QStringLiteral("chamados")) < 1)
        return;
    const Portal p = pedidosDoPortal();
    if (!p.ok) {
        *r << naoLido(QStringLiteral("os pedidos do portal"));
        return;
    }
    // Two separate counts, so the portal can add two lines: requests still pending, and calls
    // already answered but not finished.
    if (p.esperando > 0)
        *r << QStringLiteral("🌐 %1 esperando a autorização do locador (Chamados).")
                  .arg(contagem(
                      p.esperando, QStringLiteral("conserto"), QStringLiteral("consertos")));
    if (p.respondidos > 0)
        *r << QStringLiteral("🌐 %1 com a resposta do locador, ainda em aberto (Chamados).")
                  .arg(contagem(
                      p.respondidos, QStringLiteral("chamado"), QStringLiteral("chamados")));
}

} // namespace

QString contagem(int n, const QString& singular, const QString& plural)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

QStringList lembretes(const QDate& hoje)
{
    QStringList r;
    // The month comes from the same hoje that the other reminders use, so the card stays
    // consistent if midnight passes while it is being built.
    const QString competencia = hoje.toString(QStringLiteral("yyyy-MM"));
    if (PortaoDaRede::ehResponsavelOuSozinho()) {
        doMesParaGerar(competencia, &r);
        dosAvisos(&r);
        dasNotas(competencia, &r);
    }
    dosChamados(&r);
    dasGarantias(hoje, &r);
    dosInteressados(hoje, &r);
    dasContas(hoje, &r);
    doPortal(&r);
    return r;
}

} // namespace Inicio
