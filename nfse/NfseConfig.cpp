#include "NfseConfig.h"

#include "Caixas.h"
#include "DbLocal.h"
#include "NfseView.h"
#include "Sql.h"
#include "Texto.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

namespace {

// Um CNPJ tem 14 dígitos (com ou sem a máscara).
bool ehCnpj(const QString& documento)
{
    return Texto::soDigitos(documento).size() == 14;
}

} // namespace

Config carregarConfig(qint64 chave)
{
    Config c;
    QSqlQuery q;
    if (!q.prepare(
            QStringLiteral("SELECT ambiente, certificado_arquivo, cod_municipio, serie, "
                           "proximo_teste, proximo_producao FROM nfse_config WHERE id_grupo = ?")))
        return c;
    q.addBindValue(chave);
    if (!q.exec() || !q.next())
        return c;
    c.ambiente = q.value(0).toString();
    c.certificado_arquivo = q.value(1).toString();
    c.cod_municipio = q.value(2).toString();
    c.serie = q.value(3).toString();
    c.proximo_teste = q.value(4).toLongLong();
    c.proximo_producao = q.value(5).toLongLong();
    QSqlQuery p;
    p.prepare(QStringLiteral("SELECT inscricao_municipal FROM nfse_prestador WHERE id_grupo = ?"));
    p.addBindValue(chave);
    if (p.exec() && p.next())
        c.inscricao_municipal = p.value(0).toString();
    return c;
}

QString nomeAmbiente(const QString& ambiente)
{
    return ambiente == QLatin1String("1") ? QStringLiteral("Produção")
                                          : QStringLiteral("Teste (produção restrita)");
}

QList<QPair<qint64, QString>> proprietariosComCnpj()
{
    QList<QPair<qint64, QString>> lista;
    QSqlQuery q;
    const QString sql = QStringLiteral("SELECT id, nome, cpf_cnpj FROM pessoas WHERE EXISTS "
                                       "(SELECT 1 FROM imovel_proprietarios "
                                       "ip WHERE ip.id_pessoa = pessoas.id) ORDER BY ")
        + DbLocal::chaveOrdenacao(QStringLiteral("nome"));
    if (!q.exec(sql))
        return lista;
    while (q.next()) {
        if (ehCnpj(q.value(2).toString()))
            lista.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return lista;
}

bool proprietarioComCnpj(qint64 idPessoa)
{
    bool ok = false;
    return ehCnpj(Sql::valor(QStringLiteral("SELECT cpf_cnpj FROM pessoas WHERE id = ? AND "
                                            "EXISTS (SELECT 1 FROM imovel_proprietarios ip "
                                            "WHERE ip.id_pessoa = pessoas.id)"),
        {idPessoa}, &ok)
                      .toString());
}

bool selecionarChave(NfseView* tela, qint64 chave)
{
    if (!tela)
        return false;
    bool existe = false;
    if (chave <= -10) {
        const qint64 idPessoa = -10 - chave;
        for (const auto& p : proprietariosComCnpj())
            existe = existe || p.first == idPessoa;
    } else {
        QSqlQuery q;
        if (q.prepare(QStringLiteral(
                "SELECT 1 FROM grupos WHERE id = ? AND tipo = 'condominio' AND ativo = 1"))) {
            q.addBindValue(chave);
            existe = q.exec() && q.next();
        }
    }
    if (existe)
        tela->setProperty("chaveSelecionada", chave);
    return existe;
}

void configurar(NfseView* tela)
{
    Caixas::informar(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("A configuração da nota fiscal chega com o módulo de NFS-e."));
}

void testarCertificado(NfseView* tela)
{
    Caixas::informar(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("O teste do certificado chega com o módulo de NFS-e."));
}

} // namespace Nfse
