/*
 * Gathers what is needed to print one note, and reads its access key. carregar fills a local
 * record from the columns of nfse_notas, lets Danfse::lerNota complete it from the stored XML, and
 * copies it to the caller only when both steps worked.
 */
#include "NfseDanfse.h"

#include "Nfse.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace NfseDanfse {

QString chaveAcesso(qint64 idNota)
{
    bool ok = false;
    QString erro;
    const QString chave = Sql::valor(QStringLiteral("SELECT chave_acesso FROM nfse_notas WHERE "
                                                    "id = ?"),
        {idNota}, &ok, &erro)
                              .toString();
    if (!ok)
        qWarning().noquote() << "[Nfse] chave de acesso da nota" << idNota << erro;
    return chave;
}

bool carregar(qint64 idNota, Danfse::Dados* dados, QString* erro, bool* lido)
{
    QSqlQuery q;
    QString e;
    *lido = Sql::executar(q,
        QStringLiteral("SELECT n.competencia, n.ambiente, n.chave_acesso, n.n_dps, n.serie, "
                       "n.nfse_xml_gz_b64, n.situacao, n.cancelada_em, i.identificacao, "
                       "n.id_grupo FROM nfse_notas n LEFT JOIN cotas c ON c.id = n.id_cota "
                       "LEFT JOIN imoveis i ON i.id = c.id_imovel WHERE n.id = ?"),
        {idNota}, &e);
    if (!*lido) {
        qWarning().noquote() << "[Nfse] nota" << idNota << "não lida:" << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler a nota: ") + e;
        return false;
    }
    if (!q.next()) {
        if (erro)
            *erro = QStringLiteral("Nota não encontrada.");
        return false;
    }
    Danfse::Dados d;
    d.idNota = idNota;
    d.competencia = q.value(0).toString();
    // Anything other than "1" counts as a test note, so an empty environment is not printed as
    // production.
    d.teste = q.value(1).toString() != QLatin1String("1");
    d.chaveAcesso = q.value(2).toString();
    d.numeroDps = q.value(3).toString();
    d.serie = q.value(4).toString();
    d.cancelada = q.value(6).toString() == QLatin1String("cancelada");
    d.canceladaEm = Danfse::dataBr(q.value(7).toString().left(10));
    const qint64 chave = q.value(9).toLongLong();
    // As notas da imobiliária e do aluguel têm ISS: saem no leiaute delas,
    // qualquer que seja o código do serviço.
    d.tributavel = chave <= 0;
    // The key tells the kind of issuer: above 0 a condominium, below -10 an owner's rentals
    // (person 7 has key -17), -1 brokerage, and the remaining values administration.
    if (chave > 0)
        d.referencia = q.value(8).toString();
    else if (chave < -10) {
        d.referencia = QStringLiteral("Aluguel de imóvel");
        d.papelTomador = QStringLiteral("inquilino");
    } else if (chave == -1)
        d.referencia = QStringLiteral("Intermediação de locação");
    else
        d.referencia = QStringLiteral("Administração de imóveis");
    // lerNota receives the record with the row's fields already set, so it has to come after them.
    // nomeTipoCobranca is passed as a function for lerNota to use.
    if (!Danfse::lerNota(q.value(5).toString(), d, erro, &Nfse::nomeTipoCobranca))
        return false;
    *dados = d;
    return true;
}

} // namespace NfseDanfse
