#include "Loteamentos.h"

#include "Sql.h"

#include <QSqlRecord>

namespace Loteamentos {

bool temDesenhoOuPlanta(qint64 idGrupo)
{
    if (idGrupo <= 0)
        return false;
    // O contorno conta como o desenho o lê: um array de 3 pontos ou mais, cada
    // ponto um array de 2 números ou mais.
    bool ok = false;
    const bool algo
        = Sql::valor(
              QStringLiteral(
                  "SELECT EXISTS (SELECT 1 FROM lote_contorno c JOIN imoveis i ON i.id = "
                  "c.id_imovel "
                  "WHERE i.id_grupo = ? AND i.ativo = 1 AND c.pontos <> '' AND "
                  "json_valid(c.pontos) AND "
                  "json_type(c.pontos) = 'array' AND (SELECT COUNT(*) FROM json_each(c.pontos) p "
                  "WHERE "
                  "p.type = 'array' AND json_array_length(p.value) >= 2) >= 3) "
                  "OR EXISTS (SELECT 1 FROM loteamento_planta p JOIN grupos g ON g.id = p.id_grupo "
                  "WHERE p.id_grupo = ? AND g.tipo = 'loteamento' AND g.ativo = 1 AND "
                  "COALESCE(p.imagem_b64, '') <> '') "
                  "OR EXISTS (SELECT 1 FROM lote_dados d JOIN imoveis i ON i.id = d.id_imovel "
                  "WHERE i.id_grupo = ? AND i.ativo = 1 AND d.mapa_x >= 0 AND d.mapa_y >= 0)"),
              {idGrupo, idGrupo, idGrupo}, &ok)
              .toInt()
        != 0;
    if (ok && algo)
        return true;
    // Na dúvida (a leitura falhou), conta que tem: quem pergunta não apaga.
    bool leu = false;
    const bool livres = !lotesSemVinculo(idGrupo, &leu).isEmpty();
    return !ok || !leu || livres;
}

QHash<qint64, QString> nomesInteressados(const QList<qint64>& ids, bool* ok)
{
    QHash<qint64, QString> r;
    *ok = true;
    if (ids.isEmpty())
        return r;
    for (const QSqlRecord& l : Sql::linhas(QStringLiteral("SELECT id, nome FROM crm_interessados "
                                                          "WHERE id IN (SELECT value FROM "
                                                          "json_each(?))"),
             {Sql::idsJson(ids)}, ok))
        r.insert(l.value(0).toLongLong(), l.value(1).toString());
    return r;
}

bool apagarDoImovel(qint64 idImovel, QString* erro)
{
    // O contorno do lote no desenho vai junto: nada fica apontando para ele.
    return Sql::executar(
               QStringLiteral("DELETE FROM lote_dados WHERE id_imovel = ?"), {idImovel}, erro)
        && Sql::executar(
            QStringLiteral("DELETE FROM lote_contorno WHERE id_imovel = ?"), {idImovel}, erro);
}

bool apagarDoGrupo(qint64 idGrupo, QString* erro)
{
    // O desenho do loteamento vai junto com a planta.
    return Sql::executar(
               QStringLiteral("DELETE FROM loteamento_planta WHERE id_grupo = ?"), {idGrupo}, erro)
        && Sql::executar(
            QStringLiteral("DELETE FROM loteamento_desenho WHERE id_grupo = ?"), {idGrupo}, erro);
}

} // namespace Loteamentos
