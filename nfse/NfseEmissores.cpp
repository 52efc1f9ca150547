/*
 * Reads the active condominiums for a list of issuers and the postal code behind an issuer key. On
 * failure both functions log the database message, set ok to false and return an empty result, so
 * a caller must test ok before taking empty to mean "none". Both write through ok unconditionally,
 * so it can't be null.
 */
#include "NfseEmissores.h"

#include "LinhaDoEscritorio.h"
#include "Nfse.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace NfseEmissores {

QList<QPair<qint64, QString>> condominiosAtivos(bool* ok)
{
    QList<QPair<qint64, QString>> lista;
    QSqlQuery q;
    QString erro;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT id, nome FROM grupos WHERE tipo = 'condominio' AND ativo = 1 "
                       "ORDER BY nome"),
        {}, &erro);
    if (!*ok) {
        qWarning().noquote() << "[Nfse] ler os condomínios:" << erro;
        return lista;
    }
    while (q.next())
        lista.append({q.value(0).toLongLong(), q.value(1).toString()});
    return lista;
}

QString cepDoEmissor(qint64 chave, bool* ok, QString* erro)
{
    QVariant cep;
    *ok = false;
    QString e;
    // The kind of key picks the table; for a condominium the key itself is the grupos id, while an
    // owner's id has to be derived from it.
    switch (Nfse::tipoDaChave(chave)) {
    case Nfse::TipoChave::Aluguel:
        cep = Sql::valor(QStringLiteral("SELECT cep FROM pessoas WHERE id = ?"),
            {Nfse::idProprietario(chave)}, ok, &e);
        break;
    case Nfse::TipoChave::Administracao:
    case Nfse::TipoChave::Intermediacao:
        cep = Sql::valor(LinhaDoEscritorio::sqlLer(QStringLiteral("cep")), {}, ok, &e);
        break;
    case Nfse::TipoChave::Condominio:
        cep = Sql::valor(QStringLiteral("SELECT cep FROM grupos WHERE id = ?"), {chave}, ok, &e);
        break;
    }
    if (!*ok) {
        qWarning().noquote() << "[Nfse] ler o CEP de quem emite pela chave" << chave << e;
        if (erro)
            *erro = e;
        return {};
    }
    return cep.toString().trimmed();
}

} // namespace NfseEmissores
