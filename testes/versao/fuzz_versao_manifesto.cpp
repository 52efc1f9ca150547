// Manifestos estragados contra a leitura do manifesto de versão nova, compilada
// com os sanitizadores: o corpus como está, depois rodadas de estragos. Um
// manifesto aceito tem sempre a versão só com dígitos e pontos.
#include "OrvalisVersaoManifesto.h"
#include "RodadaCorpus.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

bool conferir(const QByteArray& d, long rodada)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const OrvalisVersao::Manifesto m = OrvalisVersao::lerManifesto(d, QStringLiteral("Vindara"));
    if (m.ok && (!forma.match(m.versao).hasMatch() || m.versao.size() > 64)) {
        std::fprintf(stderr, "rodada %ld: versão aceita fora da forma\n", rodada);
        return false;
    }
    if (!m.ok && m.motivo.isEmpty()) {
        std::fprintf(stderr, "rodada %ld: manifesto recusado sem motivo\n", rodada);
        return false;
    }
    OrvalisVersao::maisNova(m.versao, QStringLiteral("0.0.24"));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return Apoio::rodarCorpus(argc, argv, 24, conferir);
}
