#include "Bench.h"
#include "ContratosListaView.h"
#include "EscritorioSintetico.h"
#include "ImoveisListaView.h"
#include "PessoasListaView.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <malloc.h>

#include <memory>

// A memória das listas grandes no escritório do --pessoas, --imoveis e
// --contratos: as telas de pessoas, contratos e imóveis abertas uma vez cada,
// como o menu as abre, e o que cada uma passou a ocupar por linha mostrada;
// o pico do processo ao fim. Meta: cada lista abaixo de 1 KB por linha.
namespace {

using EscritorioSintetico::fecharPadrao;

using Bench::memoriaKb;

qint64 contarLinhas(const QAbstractItemModel* m, const QModelIndex& pai = {})
{
    qint64 n = 0;
    for (int r = 0; r < m->rowCount(pai); ++r)
        n += 1 + contarLinhas(m, m->index(r, 0, pai));
    return n;
}

struct Lista
{
    QString nome;
    qint64 kb = 0;
    qint64 linhas = 0;
};
QList<Lista> listas;
qint64 pico = 0;

// O que abrir a tela acrescentou, por linha da maior tabela dela.
template <typename Tela> Lista medirTela(const QString& nome)
{
    malloc_trim(0);
    const qint64 antes = memoriaKb("VmRSS:");
    auto tela = std::make_unique<Tela>(nullptr);
    qint64 linhas = 0;
    for (const QAbstractItemView* v : tela->template findChildren<QAbstractItemView*>())
        linhas = std::max<qint64>(linhas, v->model() ? contarLinhas(v->model()) : 0);
    const qint64 depois = memoriaKb("VmRSS:");
    pico = std::max(pico, memoriaKb("VmHWM:"));
    return {nome, depois - antes, linhas};
}

const bool memoria = Bench::registrar({
    QStringLiteral("memória: abrir as listas de pessoas, contratos e imóveis"),
    [](const Bench::Parametros& p, QString* erro) {
        return EscritorioSintetico::abrirEMontar(p, erro);
    },
    [] {
        listas = {medirTela<PessoasListaView>(QStringLiteral("pessoas")),
            medirTela<ContratosListaView>(QStringLiteral("contratos")),
            medirTela<ImoveisListaView>(QStringLiteral("imóveis"))};
    },
    {},
    {},
    fecharPadrao,
    QStringLiteral("cada lista abaixo de 1 KB por linha mostrada"),
    0,
    0,
    [](QString* medido) {
        QStringList partes, fora;
        for (const Lista& l : std::as_const(listas)) {
            const double porLinha = l.linhas > 0 ? double(l.kb) * 1024 / double(l.linhas) : 0;
            partes << QStringLiteral("%1 %2 MB em %3 linhas (%4 B por linha)")
                          .arg(l.nome)
                          .arg(double(l.kb) / 1024, 0, 'f', 1)
                          .arg(l.linhas)
                          .arg(porLinha, 0, 'f', 0);
            if (porLinha >= 1024)
                fora << l.nome + QStringLiteral(" acima de 1 KB por linha");
        }
        *medido = partes.join(QStringLiteral(", "))
            + QStringLiteral("; pico do processo %1 MB").arg(double(pico) / 1024, 0, 'f', 0);
        return fora.join(QStringLiteral(", "));
    },
});

} // namespace
