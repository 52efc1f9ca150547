#include "CondominioConfig.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "ImoveisSql.h"

#include <QSqlQuery>
#include <algorithm>

namespace Imoveis {

namespace {

const QSet<QString>& colunasDoGrupo()
{
    static const QSet<QString> c = {QStringLiteral("bairro"), QStringLiteral("cep"),
        QStringLiteral("cidade"), QStringLiteral("cnpj"), QStringLiteral("complemento"),
        QStringLiteral("dia_vencimento"), QStringLiteral("endereco"), QStringLiteral("id_sindico"),
        QStringLiteral("nome"), QStringLiteral("nr"), QStringLiteral("observacoes"),
        QStringLiteral("tipo"), QStringLiteral("uf")};
    return c;
}

} // namespace

int diaDeVencimento(int dia)
{
    return std::clamp(dia, 1, 28);
}

bool multaPassaDoLimite(double multaPct)
{
    return multaPct > 2;
}

QString nomeDoTipoDeGrupo(const QString& tipo)
{
    if (tipo == QLatin1String("condominio"))
        return QStringLiteral("Condomínio");
    if (tipo == QLatin1String("loteamento"))
        return QStringLiteral("Loteamento");
    return QStringLiteral("Prédio");
}

QString cnpjMascarado(const QString& texto)
{
    QString limpo;
    for (const QChar c : texto.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            limpo += c;
    limpo.truncate(14);
    QString r;
    for (int i = 0; i < limpo.size(); ++i) {
        if (i == 2 || i == 5)
            r += QLatin1Char('.');
        else if (i == 8)
            r += QLatin1Char('/');
        else if (i == 12)
            r += QLatin1Char('-');
        r += limpo[i];
    }
    return r;
}

bool gravarGrupo(qint64 id, const QMap<QString, QString>& valores, qint64* idGravado, QString* erro,
    FalhaGrupo* falha)
{
    auto falhar = [&](const QString& texto) {
        if (falha)
            *falha = FalhaGrupo::Registro;
        if (erro)
            *erro = texto;
        return false;
    };
    if (falha)
        *falha = FalhaGrupo::Nenhuma;

    QMap<QString, QString> colunas;
    QMap<QString, QString> cobranca;
    QString matricula;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        if (it.key() == QLatin1String("#matricula"))
            matricula = it.value();
        else if (it.key().startsWith(QLatin1Char('@')))
            cobranca.insert(it.key().mid(1), it.value());
        else if (colunasDoGrupo().contains(it.key()))
            colunas.insert(it.key(), it.value());
        else
            return falhar(QStringLiteral("coluna desconhecida: ") + it.key());
    }
    const QString tipo = colunas.value(QStringLiteral("tipo"));
    // CNPJ só de condomínio ou loteamento; síndico só de condomínio.
    if (tipo != QLatin1String("condominio") && tipo != QLatin1String("loteamento")
        && colunas.contains(QStringLiteral("cnpj")))
        colunas[QStringLiteral("cnpj")].clear();
    if (tipo != QLatin1String("condominio") && colunas.contains(QStringLiteral("id_sindico")))
        colunas[QStringLiteral("id_sindico")] = QStringLiteral("0");
    if (colunas.contains(QStringLiteral("dia_vencimento")))
        colunas[QStringLiteral("dia_vencimento")] = QString::number(
            diaDeVencimento(colunas.value(QStringLiteral("dia_vencimento")).toInt()));
    if (colunas.isEmpty())
        return falhar(QStringLiteral("nada para gravar"));

    QVariantList dados;
    for (const QString& v : colunas)
        dados << v;
    QString texto;
    QSqlQuery q;
    qint64 idFinal = id;
    if (id > 0) {
        QStringList sets;
        for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
            sets << it.key() + QStringLiteral(" = ?");
        dados << id;
        if (!ImoveisSql::executar(q,
                QStringLiteral("UPDATE grupos SET %1 WHERE id = ?")
                    .arg(sets.join(QStringLiteral(", "))),
                dados, &texto))
            return falhar(texto);
        if (q.numRowsAffected() < 1)
            return falhar(QStringLiteral(
                "o grupo não está mais no banco (foi apagado em outro computador?)"));
    } else {
        const qint64 novo = DbLocal::novoId(QStringLiteral("grupos"), &texto);
        if (novo <= 0)
            return falhar(texto);
        dados.prepend(novo);
        const QStringList marcas(colunas.size(), QStringLiteral("?"));
        if (!ImoveisSql::executar(q,
                QStringLiteral("INSERT INTO grupos (id, %1) VALUES (?, %2)")
                    .arg(colunas.keys().join(QStringLiteral(", ")),
                        marcas.join(QStringLiteral(", "))),
                dados, &texto))
            return falhar(texto);
        idFinal = novo;
    }
    if (idGravado)
        *idGravado = idFinal;

    if (!cobranca.isEmpty()) {
        Condominio::Config c;
        c.modo = cobranca.value(QStringLiteral("modo"), QStringLiteral("fixa"));
        c.divisao = cobranca.value(QStringLiteral("divisao"), QStringLiteral("fracao"));
        c.cotaPadrao = cobranca.value(QStringLiteral("cota_padrao")).toDouble();
        c.fundoReservaPct = cobranca.value(QStringLiteral("fundo")).toDouble();
        c.multaPct = cobranca.value(QStringLiteral("multa")).toDouble();
        c.jurosMesPct = cobranca.value(QStringLiteral("juros")).toDouble();
        if (!Condominio::salvarConfig(idFinal, c) && falha)
            *falha = FalhaGrupo::Cobranca;
    }
    if (tipo == QLatin1String("loteamento"))
        ImoveisSql::executar(QStringLiteral("INSERT INTO loteamento_planta (id_grupo, matricula) "
                                            "VALUES (?, ?) ON CONFLICT(id_grupo) DO UPDATE SET "
                                            "matricula = excluded.matricula"),
            {idFinal, matricula}, nullptr);
    return true;
}

} // namespace Imoveis
