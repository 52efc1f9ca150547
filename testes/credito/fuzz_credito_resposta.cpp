// Respostas estragadas do birô contra a leitura e o relatório, compilados com os
// sanitizadores: primeiro cada arquivo do corpus como está, depois rodadas de
// estragos em cima deles. Nenhuma entrada pode dar erro de memória, e um número
// lido nunca sai negativo nem passa da faixa.
#include "ConsultaCredito.h"
#include "Estragos.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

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

// Uso: fuzz_credito_resposta PASTA_DO_CORPUS [RODADAS]
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s PASTA_DO_CORPUS [RODADAS]\n", argv[0]);
        return 2;
    }
    const long rodadas = argc > 2 ? std::atol(argv[2]) : 20000;
    QList<QByteArray> sementes;
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    for (const QString& nome : pasta.entryList(QDir::Files, QDir::Name)) {
        QFile f(pasta.filePath(nome));
        if (f.open(QIODevice::ReadOnly))
            sementes << f.readAll();
    }
    if (sementes.isEmpty()) {
        std::fprintf(stderr, "corpus vazio em %s\n", argv[1]);
        return 1;
    }
    for (qsizetype i = 0; i < sementes.size(); ++i)
        if (!conferir(sementes.at(i), -1 - long(i)))
            return 1;
    std::mt19937 gerador(66);
    for (long r = 0; r < rodadas; ++r) {
        QByteArray d = sementes.at(r % sementes.size());
        Apoio::estragar(d, gerador);
        if (!conferir(d, r))
            return 1;
    }
    std::printf("%lld sementes, %ld rodadas\n", static_cast<long long>(sementes.size()), rodadas);
    return 0;
}
