#pragma once

#include "Estragos.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

// As rodadas de entradas estragadas a partir de um corpus pequeno: cada corte de
// cada amostra, as amostras com números e textos hostis no lugar dos valores e
// bytes trocados ao acaso. `conferir` diz se a entrada passou (e por que não).
namespace CorpusEstragado {

inline QList<QByteArray> ler(const QString& pasta)
{
    QList<QByteArray> r;
    const QDir d(pasta);
    for (const QString& nome : d.entryList(QDir::Files, QDir::Name)) {
        QFile f(d.filePath(nome));
        if (f.open(QIODevice::ReadOnly))
            r << f.readAll();
    }
    return r;
}

// Troca um valor (o que vem depois de um ':') de um JSON por um hostil.
inline QByteArray comValorHostil(const QByteArray& json, std::mt19937& gerador)
{
    static const char* hostis[]
        = {"1e300", "-1e300", "9007199254740993", "-9223372036854775809", "18446744073709551616",
            "1.5", "-0", "0", "null", "true", "\"\"", "\"..\"", "\"../../x\"", "\"a\\\\b\"",
            "\"\\u0000\"", "[]", "{}", "[{}]", "\"9223372036854775807\"", "\"-1\"", "\" 12 \""};
    QList<qsizetype> doisPontos;
    for (qsizetype i = 0; i < json.size(); ++i)
        if (json.at(i) == ':')
            doisPontos << i;
    if (doisPontos.isEmpty())
        return json;
    const qsizetype i = doisPontos.at(qsizetype(gerador() % doisPontos.size())) + 1;
    qsizetype fim = i;
    int nivel = 0;
    bool aspas = false;
    for (; fim < json.size(); ++fim) {
        const char c = json.at(fim);
        if (aspas) {
            if (c == '\\')
                ++fim;
            else if (c == '"')
                aspas = false;
            continue;
        }
        if (c == '"')
            aspas = true;
        else if (c == '[' || c == '{')
            ++nivel;
        else if ((c == ']' || c == '}') && nivel-- == 0)
            break;
        else if (c == ',' && nivel == 0)
            break;
    }
    QByteArray r = json;
    r.replace(i, fim - i, hostis[gerador() % std::size(hostis)]);
    return r;
}

// Roda tudo (argumentos: rodadas e a pasta do corpus); 0 quando todas passaram,
// 1 (com a rodada no stderr) na primeira que não.
inline int rodar(int argc, char** argv, unsigned semente, qint64 limiteMs,
    const std::function<const char*(const QByteArray&)>& conferir)
{
    const long rodadas = argc > 1 ? std::atol(argv[1]) : 20000;
    const QString pasta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QList<QByteArray> corpus = ler(pasta);
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "corpus vazio em %s\n", qPrintable(pasta));
        return 1;
    }
    std::mt19937 gerador(semente);
    long r = 0;
    qint64 maiorMs = 0;
    auto uma = [&](const QByteArray& d) {
        QElapsedTimer relogio;
        relogio.start();
        const char* falha = conferir(d);
        maiorMs = std::max(maiorMs, relogio.elapsed());
        if (!falha && relogio.elapsed() > limiteMs)
            falha = "demorou demais";
        if (falha)
            std::fprintf(stderr, "rodada %ld: %s\n%s\n", r, falha, d.left(400).constData());
        ++r;
        return falha == nullptr;
    };
    for (const QByteArray& amostra : corpus)
        for (qsizetype n = 0; n <= amostra.size(); ++n)
            if (!uma(amostra.left(n)))
                return 1;
    for (long k = 0; k < rodadas; ++k) {
        QByteArray d = corpus.at(qsizetype(gerador() % corpus.size()));
        if (k % 2 == 0) {
            Apoio::estragar(d, gerador);
        } else {
            const int vezes = 1 + int(gerador() % 4);
            for (int v = 0; v < vezes; ++v)
                d = comValorHostil(d, gerador);
        }
        if (!uma(d))
            return 1;
    }
    std::printf("%ld entradas (%lld amostras), a mais lenta em %lld ms\n", r,
        static_cast<long long>(corpus.size()), static_cast<long long>(maiorMs));
    return 0;
}

} // namespace CorpusEstragado
