#include "Escritorio.h"

#include <QSqlError>
#include <QVariant>

namespace {

QVariant reais(qint64 centavos)
{
    return double(centavos) / 100.0;
}

QString dataIso(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString(QLatin1String(""));
}

} // namespace

namespace Apoio::Escritorio {

Gravador::Gravador()
    : Gravador(QSqlDatabase::database())
{
}

Gravador::Gravador(const QSqlDatabase& db)
    : m_db(db)
    , m_pessoa(db)
    , m_grupo(db)
    , m_imovel(db)
    , m_dono(db)
    , m_contrato(db)
    , m_locatario(db)
    , m_lancamento(db)
{
    m_pessoa.prepare(QStringLiteral("INSERT INTO pessoas (id, tipo_pessoa, nome, cpf_cnpj, "
                                    "criado_em) VALUES (?, ?, ?, ?, ?)"));
    m_grupo.prepare(QStringLiteral("INSERT INTO grupos (id, tipo, nome) VALUES (?, ?, ?)"));
    m_imovel.prepare(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) "
                                    "VALUES (?, ?, ?, ?)"));
    m_dono.prepare(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                  "percentual) VALUES (?, ?, 100)"));
    m_contrato.prepare(
        QStringLiteral("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, "
                       "dia_vencimento) VALUES (?, ?, ?, ?, ?)"));
    m_locatario.prepare(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, "
                                       "papel) VALUES (?, ?, 'locatario')"));
    m_lancamento.prepare(QStringLiteral(
        "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, "
        "descricao, valor, vencimento, situacao, pago_em, valor_pago, forma_pagamento) "
        "VALUES (?, ?, ?, ?, ?, 'aluguel', 'Aluguel', ?, ?, ?, ?, ?, ?)"));
    m_idPessoa = proximo(QStringLiteral("pessoas"));
    m_idGrupo = proximo(QStringLiteral("grupos"));
    m_idImovel = proximo(QStringLiteral("imoveis"));
    m_idContrato = proximo(QStringLiteral("contratos"));
    m_idLancamento = proximo(QStringLiteral("lancamentos"));
}

qint64 Gravador::proximo(const QString& tabela)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM ") + tabela) || !q.next()) {
        if (m_erro.isEmpty())
            m_erro = tabela + QStringLiteral(": ") + q.lastError().text();
        return 0;
    }
    return q.value(0).toLongLong();
}

qint64 Gravador::gravar(QSqlQuery& q, const QVariantList& valores)
{
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return valores.value(0).toLongLong();
    if (m_erro.isEmpty())
        m_erro = q.lastQuery() + QStringLiteral(": ") + q.lastError().text();
    return 0;
}

qint64 Gravador::pessoa(const QString& nome, const QString& cpfCnpj, const QString& tipoPessoa)
{
    return gravar(m_pessoa,
        {m_idPessoa++, tipoPessoa, nome, cpfCnpj.isNull() ? QStringLiteral("") : cpfCnpj,
            QStringLiteral("2024-01-01 09:00:00")});
}

qint64 Gravador::grupo(const QString& nome, const QString& tipo)
{
    return gravar(m_grupo, {m_idGrupo++, tipo, nome});
}

qint64 Gravador::imovel(
    qint64 idGrupo, const QString& identificacao, qint64 idProprietario, const QString& tipo)
{
    const qint64 id = gravar(m_imovel, {m_idImovel++, idGrupo, tipo, identificacao});
    if (id > 0 && idProprietario > 0 && gravar(m_dono, {id, idProprietario}) == 0)
        return 0;
    return id;
}

qint64 Gravador::contrato(qint64 idImovel, qint64 idLocatario, qint64 aluguelCentavos,
    const QDate& inicio, int diaVencimento)
{
    const qint64 id = gravar(m_contrato,
        {m_idContrato++, idImovel, dataIso(inicio), reais(aluguelCentavos), diaVencimento});
    if (id > 0 && idLocatario > 0 && gravar(m_locatario, {id, idLocatario}) == 0)
        return 0;
    return id;
}

qint64 Gravador::lancamento(qint64 idContrato, qint64 idPessoa, qint64 idImovel,
    const QString& competencia, qint64 valorCentavos, const QDate& vencimento, bool pago)
{
    return gravar(m_lancamento,
        {m_idLancamento++, competencia, idPessoa, idImovel, idContrato, reais(valorCentavos),
            dataIso(vencimento), pago ? QStringLiteral("pago") : QStringLiteral("aberto"),
            pago ? dataIso(vencimento) : QStringLiteral(""),
            pago ? reais(valorCentavos) : QVariant(0.0),
            pago ? QStringLiteral("pix") : QStringLiteral("")});
}

bool montarPequeno(Pequeno* e, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        if (erro)
            *erro = db.lastError().text();
        return false;
    }
    Pequeno r;
    {
        Gravador g(db);
        for (const char* nome :
            {"Ana Souza", "Bruno Lima", "Carla Dias", "Diego Alves", "Érica Nunes"})
            r.pessoas.append(g.pessoa(QString::fromUtf8(nome)));
        r.grupos = {g.grupo(QStringLiteral("Edifício Aurora")),
            g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"))};
        r.imoveis = {g.imovel(r.grupos[0], QStringLiteral("Apto 101"), r.pessoas[0]),
            g.imovel(r.grupos[0], QStringLiteral("Apto 102"), r.pessoas[0]),
            g.imovel(r.grupos[1], QStringLiteral("Casa 1"), r.pessoas[1], QStringLiteral("casa")),
            g.imovel(r.grupos[1], QStringLiteral("Casa 2"), r.pessoas[1], QStringLiteral("casa"))};
        const QDate inicio(2024, 1, 1);
        struct Locacao
        {
            int imovel, locatario;
            qint64 aluguel;
        };
        for (const Locacao& l :
            {Locacao{0, 2, 150000}, Locacao{2, 3, 220000}, Locacao{1, 4, 123456}}) {
            const qint64 c
                = g.contrato(r.imoveis[l.imovel], r.pessoas[l.locatario], l.aluguel, inicio);
            r.contratos.append(c);
            for (int mes = 1; mes <= 3; ++mes)
                r.lancamentos.append(g.lancamento(c, r.pessoas[l.locatario], r.imoveis[l.imovel],
                    QStringLiteral("2024-%1").arg(mes, 2, 10, QLatin1Char('0')), l.aluguel,
                    QDate(2024, mes, 10), mes < 3));
        }
        if (!g.ok()) {
            db.rollback();
            if (erro)
                *erro = g.erro();
            return false;
        }
    }
    if (!db.commit()) {
        if (erro)
            *erro = db.lastError().text();
        db.rollback();
        return false;
    }
    if (e)
        *e = r;
    return true;
}

bool alongarNomes(QString* erro)
{
    QSqlQuery q;
    for (const QString& comando :
        {QStringLiteral(
             "UPDATE pessoas SET nome = nome || ' de Albuquerque Cavalcanti Figueiredo'"),
            QStringLiteral("UPDATE imoveis SET identificacao = identificacao || ' - Rua Doutor "
                           "Francisco de Paula Rodrigues Alves, 1234'")})
        if (!q.exec(comando)) {
            *erro = q.lastError().text();
            return false;
        }
    return true;
}

} // namespace Apoio::Escritorio
