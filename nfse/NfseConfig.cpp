#include "NfseConfig.h"

#include "DbLocal.h"
#include "NfseView.h"
#include "Texto.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

Config carregarConfig(int chave)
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
        if (Texto::soDigitos(q.value(2).toString()).size() == 14)
            lista.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return lista;
}

bool selecionarChave(NfseView* tela, int chave)
{
    if (!tela)
        return false;
    bool existe = false;
    if (chave <= -10) {
        const qint64 idPessoa = -10 - static_cast<qint64>(chave);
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
    QMessageBox::information(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("A configuração da nota fiscal chega com o módulo de NFS-e."));
}

void testarCertificado(NfseView* tela)
{
    QMessageBox::information(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("O teste do certificado chega com o módulo de NFS-e."));
}

} // namespace Nfse
