// Fotografa a janela principal na tela de início, num escritório pequeno de
// teste com datas em volta de hoje, com a oferta de versão nova na barra de
// status, para quem revisa ver as cores de cada tema:
//   vindara-capturar-inicio <pasta> [tema ...]
// Grava <pasta>/inicio-<tema>.png e <pasta>/barra-<tema>.png. Roda numa tela de
// verdade (xvfb-run -a ...); sem temas, o padrão e o "grafite".
#include "Apoio.h"
#include "CfgApp.h"
#include "Escritorio.h"
#include "MainWindow.h"
#include "OrvalisVersaoWidget.h"
#include "Temas.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <QStatusBar>
#include <QTest>

#include <cstdio>

namespace {

// Dresses the small test office with dates counted from today, so the start screen has overdue,
// due, paid and scheduled items whatever day it runs. Stops at the first statement that fails and
// leaves its SQL text in erro, which must point to a string.
bool montar(QString* erro)
{
    Apoio::Escritorio::Pequeno e;
    if (!Apoio::Escritorio::montarPequeno(&e, erro))
        return false;
    const QDate hoje = QDate::currentDate();
    // Gives an ISO date relative to today: on 2025-03-10, d(-12) is "2025-02-26" and d(3) is
    // "2025-03-13". The month in mes stays "2025-03" for both, so an entry due in the previous
    // month still belongs to the current one.
    const auto d = [&hoje](int dias) { return hoje.addDays(dias).toString(Qt::ISODate); };
    const QString mes = hoje.toString(QStringLiteral("yyyy-MM"));
    // Values bind to the question marks by position, so both must change together. Order matters
    // too: the visit points at person 900001, inserted just before it. The at() indexes require at
    // least nine entries, two contracts and four properties in the office.
    QList<QPair<QString, QVariantList>> comandos{
        {"UPDATE lancamentos SET vencimento = ?, competencia = ? WHERE id = ?",
            {d(-12), mes, e.lancamentos.at(2)}},
        {"UPDATE lancamentos SET vencimento = ?, competencia = ?, descricao = '' WHERE id = ?",
            {d(-4), mes, e.lancamentos.at(5)}},
        {"UPDATE lancamentos SET vencimento = ?, competencia = ? WHERE id = ?",
            {d(3), mes, e.lancamentos.at(8)}},
        {"UPDATE lancamentos SET situacao = 'pago', pago_em = ?, valor_pago = valor, competencia "
         "= ? WHERE id = ?",
            {d(0), mes, e.lancamentos.at(1)}},
        {"UPDATE contratos SET fim = ?, garantia_tipo = 'seguro', garantia_vence = ? WHERE id = ?",
            {d(40), d(20), e.contratos.at(0)}},
        {"UPDATE contratos SET mes_reajuste = ?, indice_reajuste = 'IPCA' WHERE id = ?",
            {hoje.month(), e.contratos.at(1)}},
        {"INSERT INTO crm_interessados (id, nome) VALUES (900001, 'Luísa Prado')", {}},
        {"INSERT INTO crm_atividades (id, id_interessado, tipo, id_imovel, agendado_para, feito) "
         "VALUES (900002, 900001, 'visita', ?, ?, 0)",
            {e.imoveis.at(3),
                QDateTime(hoje.addDays(1), QTime(15, 30))
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}},
        {"INSERT INTO chamados (id, id_imovel, situacao, prioridade) VALUES (900003, ?, 'aberto', "
         "'urgente')",
            {e.imoveis.at(0)}},
        {"INSERT INTO contas_pagar (id, descricao, vencimento, valor) VALUES (900004, 'Luz', ?, "
         "'187.40')",
            {d(2)}},
    };
    for (const auto& [sql, valores] : comandos) {
        if (!Apoio::sql(sql, valores)) {
            *erro = sql;
            return false;
        }
    }
    return true;
}

bool fotografar(const QString& pasta, const QString& tema)
{
    // The theme is stored before the window is constructed, and each call builds a new window, so
    // nothing drawn under one theme carries over to the next.
    if (!CfgApp::gravarTema(tema))
        return false;
    MainWindow w;
    w.resize(1366, 768);
    w.show();
    // Gives up if the window system does not expose the window in time, which is why a real or
    // virtual screen is needed.
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    auto* botao = w.findChild<OrvalisVersao::BotaoVersaoNova*>();
    if (!botao)
        return false;
    // The offer is put up by hand with fixed text, so the picture does not depend on a newer
    // version being found.
    botao->mostrarVersao(QStringLiteral("0.0.25"), QStringLiteral("Resumo do dia no início."));
    QCoreApplication::processEvents(); // o botão entra no leiaute da barra
    // The extension selects the PNG format, and a failed first save skips the second. For
    // "grafite" the names are inicio-grafite.png and barra-grafite.png.
    return w.grab().save(pasta + QStringLiteral("/inicio-") + tema + QStringLiteral(".png"))
        && w.statusBar()->grab().save(
            pasta + QStringLiteral("/barra-") + tema + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object and the database exist, so code that reads the variable
    // later already finds it.
    qputenv("VINDARA_TESTE", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Read from the application rather than argv because Qt has by then removed its own options,
    // such as -platform, which would otherwise shift the folder and the themes.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: vindara-capturar-inicio <pasta> [tema ...]\n");
        return 1;
    }
    const QString emoji = QStringLiteral(VINDARA_FONTE_EMOJI);
    if (QFile::exists(emoji))
        QFontDatabase::addApplicationFont(emoji);
    QDir().mkpath(args.at(1));
    QStringList temas = args.mid(2);
    if (temas.isEmpty())
        temas = {Temas::padrao(), QStringLiteral("grafite")};

    // Declared outside the loop so that the same prepared database stays open behind each window
    // until main returns.
    Apoio::BancoTeste banco;
    QString erro;
    // montar runs only on an open database. Whichever step failed, joining the two error texts
    // prints what it reported.
    if (!banco.aberto() || !montar(&erro)) {
        std::fprintf(stderr, "escritório de teste: %s\n", qPrintable(banco.erro() + erro));
        return 1;
    }
    for (const QString& tema : temas) {
        if (!fotografar(args.at(1), tema)) {
            std::fprintf(stderr, "não fotografei o tema %s\n", qPrintable(tema));
            return 1;
        }
    }
    return 0;
}
