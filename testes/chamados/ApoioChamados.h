#pragma once

#include "Apoio.h"
#include "Chamados.h"
#include "CofreToken.h"

#include <QDate>
#include <QString>

// O escritório pequeno dos testes dos chamados: pessoas, imóveis com dono,
// contratos com o locatário e chamados gravados direto no banco.
namespace ApoioChamados {

inline bool pessoa(qint64 id, const QString& nome, const QString& email = QString(),
    const QString& celular = QString())
{
    return Apoio::sql(
        QStringLiteral("INSERT INTO pessoas (id, nome, email, celular) VALUES (?, ?, ?, ?)"),
        {id, nome, email, celular});
}

// Com dono > 0, ele tem 100% (ou o percentual dado).
inline bool imovel(qint64 id, const QString& identificacao, qint64 dono = 0,
    const QString& percentual = QStringLiteral("100"))
{
    return Apoio::sql(QStringLiteral(
                          "INSERT INTO imoveis (id, identificacao, tipo) VALUES (?, ?, 'casa')"),
               {id, identificacao})
        && (dono <= 0
            || Apoio::sql(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                         "percentual) VALUES (?, ?, ?)"),
                {id, dono, percentual}));
}

// Contrato com o locatário (0: sem locatário).
inline bool contrato(qint64 id, qint64 idImovel, qint64 inquilino,
    const QString& inicio = QStringLiteral("2024-01-01"), int dia = 10,
    const QString& forma = QStringLiteral("vencido"),
    const QString& situacao = QStringLiteral("ativo"))
{
    return Apoio::sql(QStringLiteral("INSERT INTO contratos (id, id_imovel, inicio, "
                                     "dia_vencimento, forma_aluguel, situacao) VALUES (?, ?, ?, ?, "
                                     "?, ?)"),
               {id, idImovel, inicio, dia, forma, situacao})
        && (inquilino <= 0
            || Apoio::sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, "
                                         "papel) VALUES (?, ?, 'locatario')"),
                {id, inquilino}));
}

// Um chamado gravado pelo modelo; devolve o id (0 na falha).
inline qint64 chamado(qint64 idImovel, qint64 idContrato = 0,
    const QString& descricao = QStringLiteral("Vazamento na pia"),
    const QString& situacao = QStringLiteral("aberto"),
    const QString& prioridade = QStringLiteral("normal"))
{
    Chamados::Chamado c;
    c.id_imovel = idImovel;
    c.id_contrato = idContrato;
    c.descricao = descricao;
    c.situacao = situacao;
    c.prioridade = prioridade;
    QString erro;
    if (!Chamados::salvar(c, &erro)) {
        qWarning().noquote() << "chamado não gravado:" << erro;
        return 0;
    }
    return c.id;
}

// O chamado que veio do portal com este número; -1 quando a leitura falhou.
inline qint64 doPortal(const QString& idPortal)
{
    bool ok = false;
    const qint64 id = Chamados::chamadoDoPortal(idPortal, &ok);
    return ok ? id : -1;
}

// O portal no simulador: token da API, endereço e nada de antes.
inline void apontar(const Apoio::BancoTeste& banco, Simulador& sim)
{
    sim.limparPedidos();
    sim.limparRoteiro();
    for (const QString& k : sim.estado().keys())
        if (k.startsWith(QLatin1String("portal.")))
            sim.estado().remove(k);
    qputenv("VINDARA_API", sim.url().toUtf8());
    qputenv("VINDARA_PORTAL_URL", (sim.url() + QStringLiteral("/portal")).toUtf8());
    CofreToken::configurar(
        QStringLiteral("Vindara"), banco.pasta().raiz(), [] { return QStringLiteral("tk-portal"); },
        [](const QString&) {});
}

} // namespace ApoioChamados
