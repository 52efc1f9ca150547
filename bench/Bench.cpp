#include "Bench.h"

#include "Apoio.h"
#include "Vendas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

QList<Bench::Operacao>& operacoes()
{
    static QList<Bench::Operacao> lista;
    return lista;
}

} // namespace

namespace Bench {

bool registrar(const Operacao& op)
{
    operacoes().append(op);
    return true;
}

double medianaMs(const std::function<void()>& f, int vezes, const std::function<void()>& antes)
{
    QList<double> tempos;
    for (int i = 0; i < std::max(1, vezes); ++i) {
        if (antes)
            antes();
        QElapsedTimer t;
        t.start();
        f();
        tempos.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(tempos.begin(), tempos.end());
    return tempos.at(tempos.size() / 2);
}

QPair<double, double> medianasAlternadas(const std::function<void()>& f,
    const std::function<void()>& base, int vezes, const std::function<void()>& antes)
{
    QList<double> tempos[2];
    for (int i = 0; i < std::max(1, vezes); ++i)
        // Uma vez cada um na frente: a carga da máquina e o que um deixa no
        // cache caem igual sobre os dois.
        for (int k = 0; k < 2; ++k) {
            const int qual = (i + k) % 2;
            if (antes)
                antes();
            QElapsedTimer t;
            t.start();
            (qual == 0 ? f : base)();
            tempos[qual].append(t.nsecsElapsed() / 1e6);
        }
    for (QList<double>& l : tempos)
        std::sort(l.begin(), l.end());
    return {tempos[0].at(tempos[0].size() / 2), tempos[1].at(tempos[1].size() / 2)};
}

} // namespace Bench

int main(int argc, char** argv)
{
    // Medidas de PDF e de telas precisam de fontes e widgets: sem tela, usa offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As comissões de venda das notas chegam pelas vendas, como na partida.
    Vendas::registrarExtensoes();
    Bench::Parametros p;
    QString so;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); i += 2) {
        const QString k = a.at(i);
        const int v = a.at(i + 1).toInt();
        if (k == "--pessoas")
            p.pessoas = v;
        else if (k == "--imoveis")
            p.imoveis = v;
        else if (k == "--grupos")
            p.grupos = v;
        else if (k == "--contratos")
            p.contratos = v;
        else if (k == "--meses")
            p.meses = v;
        else if (k == "--vezes")
            p.vezes = v;
        else if (k == "--backup-mb")
            p.backupMb = v;
        else if (k == "--so")
            so = a.at(i + 1);
    }
    QTextStream out(stdout);
    out << QStringLiteral("vindara-bench: %1 pessoas, %2 imóveis em %3 grupos, %4 contratos, %5 "
                          "meses; mediana de %6\n")
               .arg(p.pessoas)
               .arg(p.imoveis)
               .arg(p.grupos)
               .arg(p.contratos)
               .arg(p.meses)
               .arg(p.vezes);
    out.flush();
    int falhas = 0;
    for (const Bench::Operacao& op : operacoes()) {
        if (!so.isEmpty() && !op.nome.contains(so))
            continue;
        Apoio::PastaTeste pasta;
        QString erro;
        if (op.preparar && !op.preparar(p, &erro)) {
            out << op.nome << ": preparo falhou: " << erro << "\n";
            ++falhas;
            continue;
        }
        // Com base, a operação e a base rodam alternadas.
        const QPair<double, double> medidas = op.base
            ? Bench::medianasAlternadas(op.medir, op.base, p.vezes, op.antesDeCada)
            : QPair<double, double>(Bench::medianaMs(op.medir, p.vezes, op.antesDeCada), 0);
        const double t = medidas.first;
        out << QStringLiteral("%1: %2 ms").arg(op.nome).arg(t, 0, 'f', 2);
        if (op.base) {
            const double b = medidas.second;
            out << QStringLiteral("; base %1 ms; razão %2")
                       .arg(b, 0, 'f', 2)
                       .arg(b > 0 ? t / b : 0, 0, 'f', 2);
        }
        if (!op.meta.isEmpty())
            out << "  (meta: " << op.meta << ")";
        out << "\n";
        out.flush();
        if (op.limpar)
            op.limpar();
    }
    return falhas == 0 ? 0 : 1;
}
