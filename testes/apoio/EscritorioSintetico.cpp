#include "EscritorioSintetico.h"

#include "DbLocal.h"
#include "Escritorio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace {

const QStringList& prenomes()
{
    static const QStringList l = {
        QStringLiteral("Ana"),
        QStringLiteral("Álvaro"),
        QStringLiteral("Bruno"),
        QStringLiteral("Beatriz"),
        QStringLiteral("Cássio"),
        QStringLiteral("Çarina"),
        QStringLiteral("Diego"),
        QStringLiteral("Érica"),
        QStringLiteral("eduardo"),
        QStringLiteral("Fábio"),
        QStringLiteral("Gustavo"),
        QStringLiteral("Hélio"),
        QStringLiteral("Íris"),
        QStringLiteral("João"),
        QStringLiteral("Lúcia"),
        QStringLiteral("Márcia"),
        QStringLiteral("Nélson"),
        QStringLiteral("Óscar"),
        QStringLiteral("Otávio"),
        QStringLiteral("Paula"),
        QStringLiteral("Rogério"),
        QStringLiteral("Sônia"),
        QStringLiteral("Tânia"),
        QStringLiteral("Úrsula"),
        QStringLiteral("Vânia"),
        QStringLiteral("Wagner"),
        QStringLiteral("ZÉLIA"),
    };
    return l;
}

const QStringList& sobrenomes()
{
    static const QStringList l = {
        QStringLiteral("Souza"),
        QStringLiteral("Lima"),
        QStringLiteral("Araújo"),
        QStringLiteral("Conceição"),
        QStringLiteral("Gonçalves"),
        QStringLiteral("Simões"),
        QStringLiteral("Magalhães"),
        QStringLiteral("Brandão"),
        QStringLiteral("Nunes"),
        QStringLiteral("Ribeiro"),
        QStringLiteral("Antunes"),
        QStringLiteral("Falcão"),
        QStringLiteral("Teixeira"),
        QStringLiteral("Pereira"),
        QStringLiteral("Ávila"),
        QStringLiteral("Xavier"),
        QStringLiteral("Guimarães"),
        QStringLiteral("Estêvão"),
    };
    return l;
}

QString nomeDaPessoa(int i)
{
    const QStringList& a = prenomes();
    const QStringList& b = sobrenomes();
    QString nome = a.at(i % a.size()) + QLatin1Char(' ') + b.at((i / a.size()) % b.size())
        + QLatin1Char(' ') + b.at((i / 7) % b.size());
    if (i % 50 == 0)
        nome.prepend(QLatin1Char(' '));
    if (i % 97 == 0)
        nome = nome.toUpper();
    return nome;
}

QString cpfSintetico(int i)
{
    return QStringLiteral("%1").arg(10000000000LL + i, 11, 10, QLatin1Char('0'));
}

} // namespace

namespace EscritorioSintetico {

bool montar(const Tamanho& p, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    Transacao transacao(db);
    if (!transacao.aberta()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    bool ok = true;
    {
        Apoio::Escritorio::Gravador g(db);
        QList<qint64> pessoas;
        pessoas.reserve(p.pessoas);
        for (int i = 0; i < p.pessoas; ++i)
            pessoas.append(g.pessoa(nomeDaPessoa(i), cpfSintetico(i)));

        QList<qint64> grupos;
        for (int i = 0; i < p.grupos; ++i)
            grupos.append(g.grupo(QStringLiteral("Grupo %1").arg(i + 1),
                i % 4 == 0 ? QStringLiteral("condominio") : QStringLiteral("predio")));

        QList<qint64> imoveis;
        for (int i = 0; i < p.imoveis && !pessoas.isEmpty(); ++i)
            imoveis.append(g.imovel(grupos.isEmpty() ? 0 : grupos.at(i % grupos.size()),
                QStringLiteral("Unidade %1").arg(i + 1), pessoas.at(i % pessoas.size())));

        const int contratos = std::min(p.contratos, int(imoveis.size()));
        const QDate inicio(2024, 1, 1);
        for (int i = 0; i < contratos; ++i) {
            const qint64 locatario = pessoas.at((pessoas.size() - 1 - i) % pessoas.size());
            const qint64 aluguel = 80000 + (i % 300) * 1000 + (i % 7) * 13;
            const qint64 c = g.contrato(imoveis.at(i), locatario, aluguel, inicio);
            for (int m = 0; m < p.meses; ++m) {
                const QDate venc = inicio.addMonths(m).addDays(9);
                g.lancamento(c, locatario, imoveis.at(i), venc.toString(QStringLiteral("yyyy-MM")),
                    aluguel, venc, m + 1 < p.meses);
            }
        }
        ok = g.ok();
        if (!ok && erro)
            *erro = g.erro();
    }
    if (!ok)
        return false;
    if (!transacao.confirmar()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    return true;
}

namespace {

// Um comando preparado uma vez e rodado muitas; guarda o primeiro erro.
class Comando
{
public:
    Comando(const QString& sql, QString* erro)
        : m_erro(erro)
    {
        if (!m_q.prepare(sql))
            falhou();
    }
    bool rodar(const QVariantList& valores)
    {
        for (int i = 0; i < valores.size(); ++i)
            m_q.bindValue(i, valores.at(i));
        if (m_q.exec())
            return true;
        falhou();
        return false;
    }

private:
    void falhou()
    {
        if (m_erro && m_erro->isEmpty())
            *m_erro = m_q.lastQuery() + QStringLiteral(": ") + m_q.lastError().text();
    }
    QSqlQuery m_q;
    QString* m_erro;
};

QList<qint64> ids(const QString& sql)
{
    QList<qint64> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (q.exec(sql))
        while (q.next())
            r.append(q.value(0).toLongLong());
    return r;
}

QString competencia(int mes)
{
    return QDate(2024, 1, 1).addMonths(mes).toString(QStringLiteral("yyyy-MM"));
}

} // namespace

bool montarCobranca(const Tamanho& p, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    Transacao transacao(db);
    if (!transacao.aberta()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    QString falha;
    const QList<qint64> condominios
        = ids(QStringLiteral("SELECT id FROM grupos WHERE tipo = 'condominio' ORDER BY id"));
    const QList<qint64> pessoas
        = ids(QStringLiteral("SELECT id FROM pessoas ORDER BY id LIMIT 500"));
    {
        Comando config(QStringLiteral("INSERT INTO condominio_config (id_grupo, modo, divisao, "
                                      "fundo_reserva_pct, cota_padrao) VALUES (?, ?, ?, ?, ?)"),
            &falha);
        Comando despesa(QStringLiteral("INSERT INTO condominio_despesas (id_grupo, competencia, "
                                       "descricao, valor, rateavel) VALUES (?, ?, ?, ?, ?)"),
            &falha);
        for (int k = 0; k < condominios.size(); ++k) {
            const bool rateio = k % 2 == 1;
            config.rodar({condominios.at(k), rateio ? "rateio" : "fixa",
                k % 4 == 3 ? "igual" : "fracao", rateio ? 5 : 10,
                rateio ? QStringLiteral("0") : QStringLiteral("%1.00").arg(350 + (k % 5) * 10)});
            if (!rateio)
                continue;
            for (int m = 0; m <= p.meses; ++m) {
                despesa.rodar({condominios.at(k), competencia(m), "Limpeza",
                    QStringLiteral("%1.37").arg(4000 + k * 3), 1});
                despesa.rodar({condominios.at(k), competencia(m), "Obra", "900.00", 0});
            }
        }
    }

    // Unidades: fração ideal, e uma linha de cota em nove de cada dez.
    struct Cota
    {
        qint64 id, imovel;
    };
    QList<Cota> cotas;
    {
        const QList<qint64> unidades
            = ids(QStringLiteral("SELECT i.id FROM imoveis i JOIN grupos g ON g.id = i.id_grupo "
                                 "WHERE g.tipo = 'condominio' ORDER BY i.id"));
        Comando fracao(QStringLiteral("UPDATE imoveis SET fracao_ideal = ? WHERE id = ?"), &falha);
        Comando cota(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo) "
                                    "VALUES (?, ?, ?, ?)"),
            &falha);
        qint64 id = 1;
        for (int u = 0; u < unidades.size(); ++u) {
            fracao.rodar({QStringLiteral("0.0%1").arg(10 + u % 7 * 3), unidades.at(u)});
            if (u % 10 == 0)
                continue;
            const qint64 responsavel
                = u % 3 == 0 && !pessoas.isEmpty() ? pessoas.at(u % pessoas.size()) : 0;
            cota.rodar({id, unidades.at(u), responsavel, u % 6 == 0 ? "420.00" : "0"});
            cotas.append({id++, unidades.at(u)});
        }
    }

    // Cobranças mensais: IPTU de 10 parcelas desde 2026-06 ou seguro sem fim.
    struct Cobranca
    {
        qint64 id, contrato, imovel;
        bool iptu;
    };
    QList<Cobranca> cobrancas;
    {
        QSqlQuery q;
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT id, id_imovel FROM contratos ORDER BY id"));
        Comando encargo(QStringLiteral("INSERT INTO contrato_encargos (id, id_contrato, tipo, "
                                       "descricao, valor, inicio, parcelas, repassar) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            &falha);
        qint64 id = 1;
        for (int c = 0; q.next(); ++c) {
            if (c % 5 != 0)
                continue;
            const bool iptu = c % 10 == 0;
            encargo.rodar({id, q.value(0), iptu ? "iptu" : "seguro", iptu ? "IPTU" : "",
                iptu ? "150.00" : "40.00", iptu ? "2026-06" : "2024-01", iptu ? 10 : 0,
                iptu ? 1 : 0});
            cobrancas.append({id++, q.value(0).toLongLong(), q.value(1).toLongLong(), iptu});
        }
    }

    // O que já foi lançado (e pago) nos meses de montar().
    {
        QSqlQuery q;
        qint64 id
            = q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM lancamentos")) && q.next()
            ? q.value(0).toLongLong()
            : 1;
        Comando lanc(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                    "id_imovel, id_contrato, id_cota, tipo, descricao, valor, "
                                    "vencimento, situacao, pago_em, valor_pago, forma_pagamento, "
                                    "id_encargo) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, 'pago', "
                                    "?, ?, 'pix', ?)"),
            &falha);
        const qint64 pagador = pessoas.isEmpty() ? 1 : pessoas.first();
        for (int m = 0; m < p.meses; ++m) {
            const QString comp = competencia(m);
            const QString venc = QDate(2024, 1, 10).addMonths(m + 1).toString(Qt::ISODate);
            for (const Cota& c : std::as_const(cotas)) {
                lanc.rodar({id++, comp, pagador, c.imovel, 0, c.id, "condominio", "350.00", venc,
                    venc, "350.00", 0});
                lanc.rodar({id++, comp, pagador, c.imovel, 0, c.id, "fundo_reserva", "35.00", venc,
                    venc, "35.00", 0});
            }
            for (const Cobranca& e : std::as_const(cobrancas)) {
                const bool devida = !e.iptu
                    || (comp >= QLatin1String("2026-06") && comp <= QLatin1String("2027-03"));
                if (devida)
                    lanc.rodar({id++, comp, pagador, e.imovel, e.contrato, 0,
                        e.iptu ? "iptu" : "seguro", "40.00", venc, venc, "40.00", e.id});
            }
        }
    }
    if (!falha.isEmpty()) {
        if (erro)
            *erro = falha;
        return false;
    }
    if (!transacao.confirmar()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    return true;
}

bool abrirEMontar(const Tamanho& p, QString* erro)
{
    return DbLocal::abrir(erro) && montar(p, erro);
}

bool executarEmTransacao(const QList<QVariantList>& comandos, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    for (const QVariantList& c : comandos)
        if (!Sql::executar(c.first().toString(), c.mid(1), erro))
            return false;
    return t.confirmar() || (*erro = t.erro(), false);
}

void fecharPadrao()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

} // namespace EscritorioSintetico
