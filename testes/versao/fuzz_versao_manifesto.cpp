// Manifestos estragados contra a leitura do manifesto de versão nova, compilada
// com os sanitizadores: o corpus como está, depois rodadas de estragos. Um
// manifesto aceito tem sempre a versão só com dígitos e pontos.
#include "Estragos.h"
#include "OrvalisVersaoManifesto.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <random>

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

// Uso: fuzz_versao_manifesto PASTA_DO_CORPUS [RODADAS]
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
    std::mt19937 gerador(24);
    for (long r = 0; r < rodadas; ++r) {
        QByteArray d = sementes.at(r % sementes.size());
        Apoio::estragar(d, gerador);
        if (!conferir(d, r))
            return 1;
    }
    std::printf("%lld sementes, %ld rodadas\n", static_cast<long long>(sementes.size()), rodadas);
    return 0;
}
