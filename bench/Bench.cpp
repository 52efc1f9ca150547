/*
 * Times the registered operations, watches how long the event loop is held up meanwhile, and
 * prints one result line per operation. Operations enter the list through registrar() and main()
 * walks it: preparar, the timed runs, the checks against the targets, limpar. Both medir() and
 * medirAlternadas() go through medirParada(), and resumir() reduces their samples to a median and
 * a first run. Code inside a timed run talks back through two pieces of static state: falhar()
 * sets the reason that main() clears before each operation, and esperaAcabou() stops the clock of
 * the measure that emMedida points to.
 */
#include "Bench.h"

#include "Apoio.h"
#include "Vendas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

QList<Bench::Operacao>& operacoes()
{
    // Local static, built on first use: registrar() runs from static initialisers of other source
    // files, whose order is unspecified, and a plain global could still be unconstructed then.
    static QList<Bench::Operacao> lista;
    return lista;
}

// O primeiro motivo de falha da linha que está sendo medida.
QString& falhaDaLinha()
{
    static QString f;
    return f;
}

} // namespace

namespace Bench {

bool registrar(const Operacao& op)
{
    operacoes().append(op);
    return true;
}

struct Parada::Dados
{
    QElapsedTimer relogio;
    QTimer pulso;
    qint64 ultima = 0; // ns
    qint64 maior = 0;
};

Parada::Parada()
    : d(new Dados)
{
    d->pulso.setTimerType(Qt::PreciseTimer);
    // Each tick closes the gap since the previous one: ticks at 5, 10 and 130 ms leave maior at
    // 120 ms.
    QObject::connect(&d->pulso, &QTimer::timeout, [this] {
        const qint64 agora = d->relogio.nsecsElapsed();
        d->maior = std::max(d->maior, agora - d->ultima);
        d->ultima = agora;
    });
    // The handler can only run once the event loop does, so the clock started on the next line is
    // already valid at the first tick.
    d->pulso.start(5);
    d->relogio.start();
}

Parada::~Parada()
{
    delete d;
}

// Counts the gap still open since the last tick. Without it, a call that blocks for 80 ms and
// never returns to the event loop would read 0, because no tick ran.
double Parada::maiorMs() const
{
    return std::max(d->maior, d->relogio.nsecsElapsed() - d->ultima) / 1e6;
}

// Keeps the first reason and ignores later ones until main() clears it. An empty motivo doesn't
// mark the line as failed.
void falhar(const QString& motivo)
{
    if (falhaDaLinha().isEmpty())
        falhaDaLinha() = motivo;
}

namespace {

// A chamada em medida, para esperaAcabou().
struct EmMedida
{
    const Parada* parada = nullptr;
    const QElapsedTimer* relogio = nullptr;
    Chamada ate; // até o fim da espera
    bool acabou = false;
};
EmMedida* emMedida = nullptr;

} // namespace

void esperaAcabou()
{
    if (!emMedida || emMedida->acabou)
        return;
    emMedida->ate.ms = emMedida->relogio->nsecsElapsed() / 1e6;
    emMedida->ate.paradaMs = emMedida->parada->maiorMs();
    emMedida->acabou = true;
}

Chamada medirParada(const std::function<void()>& f)
{
    Parada parada;
    QElapsedTimer t;
    EmMedida medida;
    medida.parada = &parada;
    medida.relogio = &t;
    // Saves the enclosing measure, so that a medirParada() called inside f doesn't leave the outer
    // one without its esperaAcabou() target.
    EmMedida* antes = std::exchange(emMedida, &medida);
    t.start();
    f();
    emMedida = antes;
    if (medida.acabou)
        return medida.ate;
    Chamada c;
    c.ms = t.nsecsElapsed() / 1e6;
    c.paradaMs = parada.maiorMs();
    return c;
}

// campo is matched as a line prefix and must include the colon: for "VmRSS:" the rest, trimmed and
// cut at the first space, is the bare number.
qint64 memoriaKb(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Tests pronto() before the deadline, so a condition already met returns true even with prazoMs at
// 0. A slow event handler can overrun the deadline, which is looked at between rounds.
bool esperar(const std::function<bool()>& pronto, int prazoMs)
{
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > prazoMs)
            return false;
        // Each round blocks in a local loop for about 1 ms, which lets timers, sockets and
        // Parada's pulse run without spinning the CPU.
        QEventLoop laco;
        QTimer::singleShot(1, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return true;
}

namespace {

// tempos comes by value because the sort reorders it, and the first run has to be read before
// that. With 7 samples the median is index 3; with 8 it's index 4, the upper of the two middle
// ones.
Medida resumir(QList<double> tempos, const QList<double>& paradas = {})
{
    Medida m;
    m.primeira = tempos.value(0);
    m.paradaPrimeira = paradas.value(0);
    for (double p : paradas)
        m.paradaMaior = std::max(m.paradaMaior, p);
    std::sort(tempos.begin(), tempos.end());
    m.mediana = tempos.value(tempos.size() / 2);
    return m;
}

} // namespace

// antes runs outside medirParada(), so its cost stays out of the sample. A vezes of 0 still runs f
// once.
Medida medir(const std::function<void()>& f, int vezes, const std::function<void()>& antes)
{
    QList<double> tempos, paradas;
    for (int i = 0; i < std::max(1, vezes); ++i) {
        if (antes)
            antes();
        const Chamada c = medirParada(f);
        tempos.append(c.ms);
        paradas.append(c.paradaMs);
    }
    return resumir(tempos, paradas);
}

QPair<Medida, Medida> medirAlternadas(const std::function<void()>& f,
    const std::function<void()>& base, int vezes, const std::function<void()>& antes)
{
    QList<double> tempos[2], paradas;
    for (int i = 0; i < std::max(1, vezes); ++i)
        // Uma vez cada um na frente: a carga da máquina e o que um deixa no
        // cache caem igual sobre os dois.
        for (int k = 0; k < 2; ++k) {
            // qual 0 is f and 1 is base: round 0 runs f then base, round 1 base then f.
            const int qual = (i + k) % 2;
            if (antes)
                antes();
            const Chamada c = medirParada(qual == 0 ? f : base);
            tempos[qual].append(c.ms);
            // Stalls are kept for f alone, so the base's Medida carries 0 in both stall fields.
            if (qual == 0)
                paradas.append(c.paradaMs);
        }
    return {resumir(tempos[0], paradas), resumir(tempos[1])};
}

} // namespace Bench

// Exit status: 0 when all went well or for --help, 1 when some operation failed or missed a
// target, 2 for a bad command line.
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
    // Os tamanhos pelo nome da opção, com o texto do --help.
    struct Opcao
    {
        const char* nome;
        int* valor;
        const char* ajuda;
    };
    // Each row points into p, so parsing writes straight to the parameter and --help prints its
    // value; a new row is enough for both.
    const Opcao opcoes[] = {
        {"--pessoas", &p.pessoas, "pessoas do escritório sintético"},
        {"--imoveis", &p.imoveis, "imóveis"},
        {"--grupos", &p.grupos, "grupos (prédios e loteamentos)"},
        {"--contratos", &p.contratos, "contratos"},
        {"--meses", &p.meses, "meses de lançamentos"},
        {"--vezes", &p.vezes, "vezes de cada medida (a mediana e a primeira)"},
        {"--backup-mb", &p.backupMb, "tamanho do banco das medidas do backup, em MiB"},
        {"--novas", &p.novas, "pessoas novas da primeira sincronização"},
        {"--lotes", &p.lotes, "lotes do desenho do loteamento"},
        {"--lotes-grande", &p.lotesGrande, "lotes do loteamento grande"},
        {"--banco-grande-mb", &p.bancoGrandeMb,
            "arquivo das medidas de sair na conferência, em MiB"},
    };
    const QStringList a = app.arguments();
    QTextStream saida(stdout);
    if (a.contains(QStringLiteral("--help")) || a.contains(QStringLiteral("-h"))) {
        saida << "uso: vindara-bench [--so TRECHO] [opção N]...\n\nopções (padrão):\n";
        for (const Opcao& o : opcoes)
            saida << QStringLiteral("  %1 N  %2 (%3)\n")
                         .arg(QString::fromLatin1(o.nome).leftJustified(15),
                             QString::fromUtf8(o.ajuda))
                         .arg(*o.valor);
        saida << "  --so TRECHO  só as medidas com o trecho no nome\n\nmedidas:\n";
        for (const Bench::Operacao& op : operacoes())
            saida << "  " << op.nome
                  << (op.meta.isEmpty() ? QString() : "  (meta: " + op.meta + ")") << "\n";
        return 0;
    }
    for (int i = 1; i < a.size(); ++i) {
        const QString k = a.at(i);
        // A trailing --so with no value fails this test and ends up reported as an unknown option,
        // as do the numeric options below.
        if (k == "--so" && i + 1 < a.size()) {
            so = a.at(++i);
            continue;
        }
        bool achou = false;
        for (const Opcao& o : opcoes)
            if (k == QLatin1String(o.nome) && i + 1 < a.size()) {
                bool ok = false;
                const int v = a.at(++i).toInt(&ok);
                if (!ok || v < 0) {
                    saida << "valor inválido para " << k << "\n";
                    return 2;
                }
                *o.valor = v;
                achou = true;
                break;
            }
        if (!achou) {
            saida << "opção desconhecida: " << k << " (veja --help)\n";
            return 2;
        }
    }
    QTextStream& out = saida;
    out << QStringLiteral("vindara-bench: %1 pessoas, %2 imóveis em %3 grupos, %4 contratos, %5 "
                          "meses, %6 pessoas novas, %7 e %8 lotes; mediana de %9 e a primeira "
                          "vez\n")
               .arg(p.pessoas)
               .arg(p.imoveis)
               .arg(p.grupos)
               .arg(p.contratos)
               .arg(p.meses)
               .arg(p.novas)
               .arg(p.lotes)
               .arg(p.lotesGrande)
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
        // Wipes the previous operation's reason and anything preparar reported through falhar().
        falhaDaLinha().clear();
        // Com base, a operação e a base rodam alternadas.
        const QPair<Bench::Medida, Bench::Medida> medidas = op.base
            ? Bench::medirAlternadas(op.medir, op.base, p.vezes, op.antesDeCada)
            : QPair<Bench::Medida, Bench::Medida>(
                Bench::medir(op.medir, p.vezes, op.antesDeCada), {});
        const Bench::Medida& t = medidas.first;
        // Uma chamada que não fez o trabalho mediria outra coisa: sem razão.
        if (!falhaDaLinha().isEmpty()) {
            out << op.nome << ": falhou: " << falhaDaLinha() << "\n";
            out.flush();
            ++falhas;
            if (op.limpar)
                op.limpar();
            continue;
        }
        out << QStringLiteral("%1: %2 ms (primeira %3 ms)")
                   .arg(op.nome)
                   .arg(t.mediana, 0, 'f', 2)
                   .arg(t.primeira, 0, 'f', 2);
        // The ratio is operation over base: 12 ms against 8 ms prints 1.50, and a base of 0 prints
        // 0 instead of dividing by it.
        if (op.base) {
            const Bench::Medida& b = medidas.second;
            out << QStringLiteral("; base %1 ms (primeira %2 ms); razão %3 (primeira %4)")
                       .arg(b.mediana, 0, 'f', 2)
                       .arg(b.primeira, 0, 'f', 2)
                       .arg(b.mediana > 0 ? t.mediana / b.mediana : 0, 0, 'f', 2)
                       .arg(b.primeira > 0 ? t.primeira / b.primeira : 0, 0, 'f', 2);
        }
        // As metas que o próprio bench julga: a tela parada e a primeira vez.
        QStringList fora;
        if (op.paradaMaxMs > 0) {
            out << QStringLiteral("; tela parada até %1 ms (primeira %2 ms)")
                       .arg(t.paradaMaior, 0, 'f', 0)
                       .arg(t.paradaPrimeira, 0, 'f', 0);
            if (t.paradaMaior > op.paradaMaxMs)
                fora << QStringLiteral("parada acima de %1 ms").arg(op.paradaMaxMs);
        }
        if (op.primeiraMaxMs > 0 && t.primeira > op.primeiraMaxMs)
            fora << QStringLiteral("primeira acima de %1 ms").arg(op.primeiraMaxMs);
        if (op.julgar) {
            QString medido;
            const QString falta = op.julgar(&medido);
            if (!medido.isEmpty())
                out << "; " << medido;
            if (!falta.isEmpty())
                fora << falta;
        }
        if (!op.meta.isEmpty())
            out << "  (meta: " << op.meta << ")";
        if (op.discordancia) {
            const QString diferenca = op.discordancia();
            if (!diferenca.isEmpty()) {
                out << "  FALHOU: a operação e a base discordam: " << diferenca;
                ++falhas;
            }
        }
        if (!fora.isEmpty()) {
            out << "  FORA DA META: " << fora.join(QStringLiteral(", "));
            // One operation can raise falhas twice, here and for a disagreement; the exit status
            // only asks whether it is zero.
            ++falhas;
        }
        out << "\n";
        out.flush();
        if (op.limpar)
            op.limpar();
    }
    return falhas == 0 ? 0 : 1;
}
