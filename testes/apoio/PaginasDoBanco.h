#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// As páginas de um arquivo do SQLite, para os testes que o danificam.
namespace Apoio {

// Cobre com lixo `quantas` páginas a partir de `primeira`; negativa, contada do
// fim; menor que zero em `quantas`: as do meio, `-quantas` delas.
inline bool estragarPaginas(const QString& arquivo, qint64 primeira, int quantas, QString* erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite)) {
        *erro = f.errorString();
        return false;
    }
    const QByteArray cabecalho = f.read(100);
    if (cabecalho.size() < 100) {
        *erro = QStringLiteral("sem cabeçalho");
        return false;
    }
    int tamanho = (quint8(cabecalho[16]) << 8) | quint8(cabecalho[17]);
    if (tamanho == 1)
        tamanho = 65536;
    const qint64 total = f.size() / tamanho;
    if (quantas < 0) {
        quantas = -quantas;
        primeira = (total - quantas) / 2;
    } else if (primeira < 0) {
        primeira += total;
    }
    if (primeira < 1 || primeira + quantas > total) {
        *erro = QStringLiteral("o banco tem só %1 páginas").arg(total);
        return false;
    }
    const QByteArray lixo(tamanho, char(0xA5));
    for (qint64 p = primeira; p < primeira + quantas; ++p)
        if (!f.seek(p * tamanho) || f.write(lixo) != lixo.size()) {
            *erro = f.errorString();
            return false;
        }
    return f.flush();
}

} // namespace Apoio
