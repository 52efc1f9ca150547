// Respostas estragadas do birô contra a leitura e o relatório, compilados com os
// sanitizadores: primeiro cada arquivo do corpus como está, depois rodadas de
// estragos em cima deles. Nenhuma entrada pode dar erro de memória, e um número
// lido nunca sai negativo nem passa da faixa.
#include "ConsultaCredito.h"
#include "RodadaCorpus.h"

#include <cstdio>

using namespace ConsultaCredito;

namespace {

bool conferir(const QByteArray& d, long rodada)
{
    for (int status : {200, 401, 500, 0}) {
        const Resultado r = lerResultado(status, d);
        if (!r.ok && r.erro.isEmpty()) {
            std::fprintf(stderr, "rodada %ld: falha sem texto\n", rodada);
            return false;
        }
        for (const Secao& s : r.secoes)
            if (s.quantidade < 0 || s.centavosTotal < 0) {
                std::fprintf(stderr, "rodada %ld: número negativo num quadro\n", rodada);
                return false;
            }
        if (r.protocolo.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "rodada %ld: protocolo negativo\n", rodada);
            return false;
        }
        if (r.ok) {
            const QString html = relatorioHtml(r, Consulta(), QStringLiteral("X"));
            if (html.contains(QStringLiteral("R$ -")) || html.contains(QStringLiteral("-2922"))) {
                std::fprintf(stderr, "rodada %ld: valor fora da faixa no relatório\n", rodada);
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return Apoio::rodarCorpus(argc, argv, 66, conferir);
}
