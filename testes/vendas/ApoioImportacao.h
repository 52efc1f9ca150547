#pragma once

#include "EscritorDxf.h"
#include "Loteamentos.h"
#include "Usuarios.h"

#include "Apoio.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// O que os testes da importação do desenho dividem: o loteamento com lotes, o
// usuário que pode mudar os imóveis e uma quadra desenhada em UTM.
namespace ApoioImportacao {

inline void usuarioQueAltera(int nivel = 2)
{
    Usuarios::Usuario u;
    u.id = 2;
    u.login = QStringLiteral("corretor");
    u.permissoes.insert(QStringLiteral("imoveis"), nivel);
    Usuarios::definirAtual(u);
}

// O loteamento "Vale Verde" com os lotes "quadra/número/área" dados.
inline qint64 loteamento(const QStringList& lotes, QString* erro)
{
    const qint64 grupo = Loteamentos::criar(QStringLiteral("Vale Verde"), {}, {}, {}, erro);
    if (grupo <= 0)
        return 0;
    for (const QString& s : lotes) {
        const QStringList p = s.split(QLatin1Char('/'));
        Loteamentos::Lote l;
        l.idGrupo = grupo;
        l.quadra = p.value(0);
        l.lote = p.value(1);
        l.areaTerrenoM2 = p.value(2).toDouble();
        if (!Loteamentos::gravarLote(l, erro))
            return 0;
    }
    return grupo;
}

// Uma fileira de `n` lotes de 12 × 25 (300 m²) em UTM, encostados, com o número
// no meio de cada um, a rua embaixo (o eixo a 6 m da frente) e as divisas no fundo.
// Com `unidade` e `porMetro`, o mesmo desenho em outra unidade ($INSUNITS).
inline QString quadraEmUtm(int n, int unidade = 6, double porMetro = 1)
{
    Apoio::EscritorDxf e;
    e.unidade(unidade);
    const double x0 = 500000;
    const double y0 = 7000000;
    const auto ponto
        = [porMetro](double x, double y) { return QPointF(x * porMetro, y * porMetro); };
    for (int i = 0; i < n; ++i) {
        const double x = x0 + 12 * i;
        e.lwpolilinha(QStringLiteral("LOTES"),
            QPolygonF({ponto(x, y0), ponto(x + 12, y0), ponto(x + 12, y0 + 25), ponto(x, y0 + 25)}),
            true);
        e.texto(QStringLiteral("NUM"), QString::number(i + 1), ponto(x + 6, y0 + 12));
    }
    e.lwpolilinha(QStringLiteral("EIXO RUA"),
        QPolygonF({ponto(x0 - 20, y0 - 6), ponto(x0 + 12 * n + 20, y0 - 6)}), false);
    e.lwpolilinha(QStringLiteral("DIVISAS"),
        QPolygonF({ponto(x0, y0 + 25), ponto(x0 + 12 * n, y0 + 25)}), false);
    return e.texto();
}

// Banco e pasta novos, o usuário que altera e o loteamento com A1, A2 e A3 de 300 m².
inline bool preparar(std::unique_ptr<Apoio::BancoTeste>& banco,
    std::unique_ptr<QTemporaryDir>& pasta, qint64* grupo, QString* erro)
{
    banco = std::make_unique<Apoio::BancoTeste>();
    pasta = std::make_unique<QTemporaryDir>();
    if (!banco->aberto() || !pasta->isValid()) {
        *erro = banco->erro();
        return false;
    }
    usuarioQueAltera();
    *grupo = loteamento({"A/1/300", "A/2/300", "A/3/300"}, erro);
    return *grupo > 0;
}

inline bool gravarArquivo(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace ApoioImportacao
