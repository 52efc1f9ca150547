/*
 * Keeps the office's list of property features in the table imovel_caracteristicas, where a row
 * has a stable code, a display name, a position and an active flag. Both read functions first seed
 * an empty table with the built-in list and then read by position. Saving runs in one transaction,
 * making codes for entries that arrive without one and updating the others by code. No function
 * here deletes a row: taking a feature out of use means setting ativo to 0. Read failures are
 * reported through ok, which callers must check before trusting an empty list.
 */
#include "Imoveis.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Imoveis {

QList<Par> caracteristicasPadrao()
{
    static const char* const pares[][2] = {
        {"sacada", "Sacada / varanda"},
        {"churrasqueira", "Churrasqueira"},
        {"lavabo", "Lavabo"},
        {"closet", "Closet"},
        {"escritorio", "Escritório"},
        {"despensa", "Despensa"},
        {"area_servico", "Área de serviço"},
        {"quintal", "Quintal"},
        {"jardim", "Jardim"},
        {"piscina", "Piscina"},
        {"ar_condicionado", "Ar-condicionado"},
        {"aquecimento", "Aquecimento a gás"},
        {"energia_solar", "Energia solar"},
        {"portao_eletronico", "Portão eletrônico"},
        {"alarme", "Alarme / cerca elétrica"},
        {"elevador", "Elevador"},
        {"portaria", "Portaria 24 h"},
        {"salao_festas", "Salão de festas"},
        {"playground", "Playground"},
        {"academia", "Academia"},
        {"pavimentacao", "Rua pavimentada"},
        {"agua", "Água encanada"},
        {"esgoto", "Rede de esgoto"},
        {"energia", "Energia elétrica"},
    };
    QList<Par> r;
    // The literals are UTF-8 and several carry accents, hence fromUtf8. The array order becomes
    // the initial ordem when the table is seeded.
    for (const auto& p : pares)
        r.append({QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
    return r;
}

void semearCaracteristicas()
{
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM imovel_caracteristicas")) || !q.next())
        return;
    // One row is enough to skip seeding, even an inactive one, so an office that hid everything
    // does not get the defaults written back.
    if (q.value(0).toInt() > 0)
        return;
    QSqlQuery ins;
    // OR IGNORE leaves alone a code that is already there, for instance when another computer
    // seeds between the count and this insert.
    ins.prepare(QStringLiteral("INSERT OR IGNORE INTO imovel_caracteristicas "
                               "(codigo, nome, ordem, ativo) VALUES (?, ?, ?, 1)"));
    int ordem = 0;
    for (const Par& p : caracteristicasPadrao()) {
        ins.addBindValue(p.first);
        ins.addBindValue(p.second);
        ins.addBindValue(++ordem);
        if (!ins.exec())
            qWarning() << "[Imoveis] características padrão:" << ins.lastError().text();
    }
}

QList<Par> caracteristicas(bool todas, bool* ok)
{
    *ok = false;
    semearCaracteristicas();
    QList<Par> r;
    QSqlQuery q;
    const QString sql = todas ? QStringLiteral("SELECT codigo, nome FROM imovel_caracteristicas "
                                               "ORDER BY ordem, nome")
                              : QStringLiteral("SELECT codigo, nome FROM imovel_caracteristicas "
                                               "WHERE ativo = 1 ORDER BY ordem, nome");
    if (!q.exec(sql)) {
        qWarning() << "[Imoveis] características não lidas:" << q.lastError().text();
        return {};
    }
    while (q.next())
        r.append({q.value(0).toString(), q.value(1).toString()});
    *ok = true;
    // Todas escondidas: as padrão, para a ficha não ficar sem nenhuma.
    return r.isEmpty() ? caracteristicasPadrao() : r;
}

// Unlike caracteristicas(), this returns inactive rows with their flag and does not fall back to
// the defaults, so an editor shows what is really stored.
QList<Caracteristica> carregarCaracteristicas(bool* ok)
{
    *ok = false;
    semearCaracteristicas();
    QList<Caracteristica> r;
    QSqlQuery q;
    if (!q.exec(QStringLiteral(
            "SELECT codigo, nome, ativo FROM imovel_caracteristicas ORDER BY ordem, nome"))) {
        qWarning() << "[Imoveis] lista de características não lida:" << q.lastError().text();
        return {};
    }
    while (q.next())
        r.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1});
    *ok = true;
    return r;
}

QString nomeDeCaracteristica(const QString& texto)
{
    return texto.simplified().left(tamanhoNomeCaracteristica);
}

// Decomposition splits an accented letter into base and mark, and the mark is dropped; a run of
// other characters, digits included, becomes a single underscore. "Área de serviço" gives
// area_de_servico, while "Sala 1" and "Sala 2" both give sala, so the second one gets sala_b.
QString codigoDaCaracteristica(const QString& nome, QSet<QString>& usados)
{
    QString codigo;
    for (const QChar ch : nome.normalized(QString::NormalizationForm_D)) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue;
        const QChar c = ch.toLower();
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            codigo += c;
        else if (!codigo.isEmpty() && !codigo.endsWith(QLatin1Char('_')))
            codigo += QLatin1Char('_');
    }
    while (codigo.endsWith(QLatin1Char('_')))
        codigo.chop(1);
    // A name with almost no plain letters needs a longer code: "24 h" leaves just h and becomes
    // carac_h.
    if (codigo.size() < 2)
        codigo.prepend(QStringLiteral("carac_"));
    // Cutting at 26 leaves room for a two-character suffix such as _b within the 30 allowed.
    codigo.truncate(26);

    QString escolhido = codigo;
    for (char s = 'b'; usados.contains(escolhido) && s <= 'z'; ++s)
        escolhido = codigo + QLatin1Char('_') + QLatin1Char(s);
    // Com o código e os 25 sufixos tomados, um número: sempre livre e até 30 letras.
    for (int n = 2; usados.contains(escolhido); ++n) {
        const QString sufixo = QLatin1Char('_') + QString::number(n);
        escolhido = codigo.left(tamanhoCodigoCaracteristica - sufixo.size()) + sufixo;
    }
    usados.insert(escolhido);
    return escolhido;
}

// Position in the list becomes ordem, counted from 1. Rows that are in the table but not in the
// list stay as they were.
bool salvarCaracteristicas(const QList<Caracteristica>& lista, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    QSet<QString> usados;
    for (const Caracteristica& c : lista)
        if (!c.codigo.isEmpty())
            usados.insert(c.codigo);
    // Os códigos do banco também contam: outro computador pode ter criado
    // uma característica que este diálogo não mostrou.
    QSqlQuery codigos;
    if (!codigos.exec(QStringLiteral("SELECT codigo FROM imovel_caracteristicas"))) {
        if (erro)
            *erro = codigos.lastError().text();
        return false;
    }
    while (codigos.next())
        usados.insert(codigos.value(0).toString());

    QSqlQuery q;
    // A feature that has a code keeps it, so a rename changes nome on the same row; a code not yet
    // in the table is inserted.
    q.prepare(
        QStringLiteral("INSERT INTO imovel_caracteristicas (codigo, nome, ordem, ativo) "
                       "VALUES (?, ?, ?, ?) ON CONFLICT(codigo) DO UPDATE SET "
                       "nome = excluded.nome, ordem = excluded.ordem, ativo = excluded.ativo"));
    for (int i = 0; i < lista.size(); ++i) {
        const Caracteristica& c = lista[i];
        // usados grows with each code made here, so two new entries in the same save cannot
        // collide.
        const QString codigo
            = c.codigo.isEmpty() ? codigoDaCaracteristica(c.nome, usados) : c.codigo;
        q.addBindValue(codigo);
        q.addBindValue(nomeDeCaracteristica(c.nome));
        q.addBindValue(i + 1);
        q.addBindValue(c.ativo ? 1 : 0);
        if (!q.exec()) {
            if (erro)
                *erro = q.lastError().text();
            return false;
        }
    }
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

} // namespace Imoveis
