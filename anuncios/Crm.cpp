// Os interessados e as suas atividades.
#include "Crm.h"

#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>

#include <QLoggingCategory>

namespace Crm {

namespace {
// The same pattern serves both writing and reading. Each part has a fixed width and the largest
// unit comes first, so comparing two texts compares their times; the BETWEEN and ORDER BY in
// agenda depend on that.
const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString normalizar(const QString& texto)
{
    // Form D splits an accented letter into the plain letter and a combining mark, and the loop
    // drops the marks. " São  João " becomes "sao joao".
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            r.append(c);
    }
    return r.toLower().simplified();
}

QList<Par> etapas()
{
    // The order matters: CrmAbaDados fills its combos from these lists and falls back to entry 0,
    // which here matches the default etapa of Interessado. The codes are compared literally
    // elsewhere ("fechado" and "perdido" in etapaFechada), so renaming one means changing those
    // places too.
    return {{QStringLiteral("novo"), QStringLiteral("Novo")},
        {QStringLiteral("contato"), QStringLiteral("Em contato")},
        {QStringLiteral("visita"), QStringLiteral("Visita")},
        {QStringLiteral("proposta"), QStringLiteral("Proposta")},
        {QStringLiteral("fechado"), QStringLiteral("Fechado")},
        {QStringLiteral("perdido"), QStringLiteral("Perdido")}};
}

QList<Par> negocios()
{
    return {{QStringLiteral("aluguel"), QStringLiteral("Alugar")},
        {QStringLiteral("venda"), QStringLiteral("Comprar")},
        {QStringLiteral("ambos"), QStringLiteral("Alugar ou comprar")}};
}

QList<Par> tiposAtividade()
{
    return {{QStringLiteral("nota"), QStringLiteral("Anotação")},
        {QStringLiteral("ligacao"), QStringLiteral("Ligação")},
        {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")},
        {QStringLiteral("email"), QStringLiteral("E-mail")},
        {QStringLiteral("visita"), QStringLiteral("Visita")},
        {QStringLiteral("proposta"), QStringLiteral("Proposta")}};
}

QList<Par> origens()
{
    return {{QStringLiteral("balcao"), QStringLiteral("Balcão")},
        {QStringLiteral("telefone"), QStringLiteral("Telefone")},
        {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")},
        {QStringLiteral("site"), QStringLiteral("Site")},
        {QStringLiteral("indicacao"), QStringLiteral("Indicação")},
        {QStringLiteral("outro"), QStringLiteral("Outro")}};
}

QList<Par> contatos()
{
    return {{QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")},
        {QStringLiteral("email"), QStringLiteral("E-mail")},
        {QStringLiteral("telefone"), QStringLiteral("Telefone")}};
}

QString rotulo(const QList<Par>& lista, const QString& codigo)
{
    for (const Par& p : lista) {
        if (p.first == codigo)
            return p.second;
    }
    return codigo;
}

QString nomeDaEtapa(const QString& codigo)
{
    return rotulo(etapas(), codigo);
}

QString nomeDoTipoAtividade(const QString& codigo)
{
    return rotulo(tiposAtividade(), codigo);
}

bool etapaFechada(const QString& codigo)
{
    return codigo == QLatin1String("fechado") || codigo == QLatin1String("perdido");
}

QString textoDataHora(const QDateTime& dataHora)
{
    if (!dataHora.isValid())
        return {};
    return dataHora.toString(formato);
}

QDateTime lerDataHora(const QString& valor)
{
    if (valor.isEmpty())
        return {};
    // "yyyy-MM-dd HH:mm:ss" lido à mão: as listas leem milhares de uma vez,
    // e o leitor de formato do Qt é lento.
    if (valor.size() == 19 && valor.at(4) == u'-' && valor.at(7) == u'-' && valor.at(10) == u' '
        && valor.at(13) == u':' && valor.at(16) == u':') {
        // Reads a fixed slice as a number. A character that is not a digit gives -1, which is out
        // of range for a month, day, hour, minute or second, so the value goes on to the general
        // readers below.
        const auto n = [&valor](int de, int tamanho) {
            int r = 0;
            for (int k = de; k < de + tamanho; ++k) {
                const QChar c = valor.at(k);
                if (c < u'0' || c > u'9')
                    return -1;
                r = r * 10 + (c.unicode() - u'0');
            }
            return r;
        };
        const QDate d(n(0, 4), n(5, 2), n(8, 2));
        const QTime t(n(11, 2), n(14, 2), n(17, 2));
        if (d.isValid() && t.isValid()) {
            // A diferença do fuso local, uma vez por hora do relógio: achá-la
            // consulta o fuso do sistema (um stat de /etc/localtime a cada vez).
            static QHash<QString, int> desvios;
            // The key is the date plus the hour: "2024-03-05 14:30:00" and "2024-03-05 14:59:10"
            // share the entry "2024-03-05 14", whose offset is taken at 14:00.
            const QString hora = valor.left(13);
            auto it = desvios.constFind(hora);
            if (it == desvios.constEnd()) {
                // Bounds the memory: past 50000 hours the whole table is dropped and refills as
                // values are read.
                if (desvios.size() > 50000)
                    desvios.clear();
                it = desvios.insert(hora, QDateTime(d, QTime(t.hour(), 0)).offsetFromUtc());
            }
            // The result carries a fixed UTC offset, not the local time zone. It prints the same
            // digits that were read, but adding days across a daylight saving change keeps the old
            // offset.
            return QDateTime(d, t, Qt::OffsetFromUTC, it.value());
        }
    }
    // Reached when the shape or the numbers did not fit above, as with "2024-03-05T14:30:00",
    // whose "T" fails the separator test and is read by the ISO attempt.
    QDateTime lido = QDateTime::fromString(valor, formato);
    if (!lido.isValid())
        lido = QDateTime::fromString(valor, Qt::ISODate);
    return lido;
}

QList<ItemAgenda> agenda(const QDateTime& de, const QDateTime& ate, bool* ok)
{
    QString erro;
    // The bounds go in as text, in the format the column is compared in, and both ends count:
    // 00:00:00 to 23:59:59 of a date covers that whole day. The inner join leaves out an activity
    // whose interessado does not exist.
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT a.id, a.id_interessado, a.tipo, a.descricao, a.id_imovel, "
                       "a.agendado_para, i.nome FROM crm_atividades a JOIN crm_interessados i "
                       "ON i.id = a.id_interessado WHERE a.feito = 0 AND a.agendado_para <> '' "
                       "AND a.agendado_para BETWEEN ? AND ? ORDER BY a.agendado_para"),
        {textoDataHora(de), textoDataHora(ate)}, ok, &erro);
    // The pointer is read without a null test, so callers must pass a real bool.
    if (!*ok) {
        qWarning().noquote() << "[Crm] agenda:" << erro;
        return {};
    }
    QList<ItemAgenda> itens;
    itens.reserve(linhas.size());
    for (const auto& r : linhas) {
        ItemAgenda item;
        // The positions follow the SELECT above, from a.id at 0 to i.nome at 6; a column added or
        // moved there must be changed here too.
        item.id = r.value(0).toLongLong();
        item.idInteressado = r.value(1).toLongLong();
        item.tipo = r.value(2).toString();
        item.descricao = r.value(3).toString();
        item.idImovel = r.value(4).toLongLong();
        item.agendadoPara = lerDataHora(r.value(5).toString());
        // Atividade starts with feito true, so the open state has to be set by hand. The fields
        // the query does not fetch, em and login, keep their defaults.
        item.feito = false;
        item.nomeInteressado = r.value(6).toString();
        itens << item;
    }
    return itens;
}

} // namespace Crm
