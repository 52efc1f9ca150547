#pragma once

#include "Estragos.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace Apoio {

// A rodada de entradas estragadas a partir de um corpus guardado no repositório:
// `programa PASTA_DO_CORPUS [RODADAS]`. Cada arquivo do corpus vai primeiro como
// está (rodadas -1, -2...), depois `RODADAS` estragos em cima deles. `conferir`
// diz se a entrada passou; a primeira que não passa encerra com 1.
inline int rodarCorpus(int argc, char** argv, unsigned semente,
    const std::function<bool(const QByteArray& entrada, long rodada)>& conferir)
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
    std::mt19937 gerador(semente);
    for (long r = 0; r < rodadas; ++r) {
        QByteArray d = sementes.at(r % sementes.size());
        estragar(d, gerador);
        if (!conferir(d, r))
            return 1;
    }
    std::printf("%lld sementes, %ld rodadas\n", static_cast<long long>(sementes.size()), rodadas);
    return 0;
}

} // namespace Apoio
