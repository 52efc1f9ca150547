#include "Loteamentos.h"

#include "Caixas.h"
#include "Sql.h"
#include "Usuarios.h"

#include <algorithm>

namespace Loteamentos {

namespace {

void avisarQueChegaDepois(QWidget* parent)
{
    Caixas::informar(parent, QStringLiteral("Loteamento"),
        QStringLiteral("Esta parte do loteamento chega com o módulo de vendas e loteamentos."));
}

} // namespace

bool temDesenhoOuPlanta(qint64 idGrupo)
{
    if (idGrupo <= 0)
        return false;
    if (!carregarDesenho(idGrupo).contornos.isEmpty())
        return true;
    if (carregar(idGrupo).temPlanta)
        return true;
    const QList<Lote> ls = lotes(idGrupo);
    const bool marcado
        = std::any_of(ls.begin(), ls.end(), [](const Lote& l) { return l.marcado(); });
    return marcado || !lotesSemVinculo(idGrupo).isEmpty();
}

bool podeAlterar(QWidget* parent)
{
    if (Usuarios::nivel(QStringLiteral("imoveis")) >= 2)
        return true;
    Caixas::informar(parent, QStringLiteral("Loteamento"),
        QStringLiteral("Você não tem permissão para mudar os imóveis."));
    return false;
}

bool limparTudo(QWidget* parent, qint64)
{
    if (podeAlterar(parent))
        avisarQueChegaDepois(parent);
    return false;
}

void abrirPlanta(QWidget* parent, qint64)
{
    avisarQueChegaDepois(parent);
}

bool abrirLote(QWidget* parent, qint64 idImovel, qint64, bool)
{
    if (idImovel < 1 && !podeAlterar(parent))
        return false;
    avisarQueChegaDepois(parent);
    return false;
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
