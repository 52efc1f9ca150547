// O que os loteamentos põem no cadastro de imóveis.
#include "ImoveisExtensoes.h"
#include "Loteamentos.h"
#include "LoteamentosAcoes.h"
#include "LotesPainel.h"
#include "Referencias.h"

namespace Loteamentos {

namespace {

// Must match the value of grupos.tipo that criar writes and that listar and ehLoteamento look for.
const QString loteamento = QStringLiteral("loteamento");

} // namespace

// Only hands over functions; none of the work is done at this point. The property register reaches
// the lots through these registrations.
void registrarNosCadastros()
{
    ImoveisExtensoes::registrarPainelDoGrupo(
        {QStringLiteral("Lotes"), {loteamento}, 40, &LotesPainel::criar});
    ImoveisExtensoes::registrarGravacaoDoGrupo(
        {QStringLiteral("a matrícula e a planta"), {QStringLiteral("#matricula")},
            [](qint64 id, const QString& tipo, const QMap<QString, QString>& v, QString* erro) {
                // Groups of other types have no matrícula to record, so this answers success
                // instead of an error.
                if (tipo != loteamento)
                    return true;
                return gravarMatricula(id, v.value(QStringLiteral("#matricula")), erro);
            }});
    ImoveisExtensoes::registrarAberturaDoImovel(&LoteamentosAcoes::abrirDoCadastro);
    // The first function gives each lot's situation already derived from sales and reservations;
    // the second turns that code into a label and colour, with unknown codes shown as available.
    ImoveisExtensoes::registrarLotes({[](qint64 idGrupo, bool* ok) {
                                          QList<QPair<qint64, QString>> r;
                                          for (const Lote& l : lotes(idGrupo, ok))
                                              r.append({l.idImovel, situacaoDoLote(l)});
                                          return r;
                                      },
        [](const QString& codigo) {
            const Situacao s = situacao(codigo);
            return ImoveisExtensoes::SituacaoDoLote{s.rotulo, s.cor};
        }});
    // Ties the lot's own data to the deletion of a property, and the plant and drawing to the
    // deletion of a group.
    Referencias::registrarCascata(QStringLiteral("imovel"), QStringLiteral("lotes"),
        [](qint64 id, QString* erro) { return apagarDoImovel(id, erro); });
    Referencias::registrarCascata(QStringLiteral("grupo"), QStringLiteral("planta e desenho"),
        [](qint64 id, QString* erro) { return apagarDoGrupo(id, erro); });
}

} // namespace Loteamentos
