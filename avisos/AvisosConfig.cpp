/*
 * Reads and writes the notice settings, decides whether notices may leave now and holds the flag
 * of a running round. The gate asks for the settings again on each call, and checks the computer's
 * role first, then the switch, then the hour. The flag lives in this process only: the sending
 * code sets it through Interno::marcarRodando and consults rodando before it starts a round.
 */
#include "AvisosInterno.h"

#include "CfgApp.h"
#include "LinhaDoEscritorio.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlQuery>

namespace Avisos {

namespace {

int numero(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool g_rodando = false;

} // namespace

void Interno::marcarRodando(bool r)
{
    g_rodando = r;
}

// Zero-padded text from year to second sorts in time order, so SQL can compare it as plain text.
QString Interno::horasAtras(int horas)
{
    return agora().addSecs(-3600LL * horas).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime agora()
{
    return Relogio::agora();
}

Config configuracao(bool* ok, QString* erro)
{
    CfgApp::Leitura cfg;
    Config c;
    c.ativo = cfg.ler(QStringLiteral("avisos_ativo")) == QLatin1String("1");
    c.diasLembrete = numero(cfg.ler(QStringLiteral("avisos_dias_lembrete"), QStringLiteral("3")));
    c.diasCobranca = numero(cfg.ler(QStringLiteral("avisos_dias_cobranca"), QStringLiteral("7")));
    *ok = cfg.ok();
    // One check after the three reads discards them together. The zeros and the false switch keep
    // notices off even for a caller that looks only at ativo.
    if (!cfg.ok()) {
        if (erro)
            *erro = cfg.erro();
        return Config{false, 0, 0};
    }
    return c;
}

void salvarConfiguracao(const Config& c)
{
    CfgApp::gravar(
        QStringLiteral("avisos_ativo"), c.ativo ? QStringLiteral("1") : QStringLiteral("0"));
    CfgApp::gravar(
        QStringLiteral("avisos_dias_lembrete"), QString::number(qBound(0, c.diasLembrete, 15)));
    CfgApp::gravar(
        QStringLiteral("avisos_dias_cobranca"), QString::number(qBound(0, c.diasCobranca, 30)));
}

QString motivoBloqueio(bool ignorarHorario)
{
    if (!PortaoDaRede::ehResponsavelOuSozinho())
        return QStringLiteral("Em rede, os avisos saem só do computador responsável "
                              "(Configurações → Usuários e rede).");
    bool lida = false;
    QString erro;
    // A failed read also comes back as switched off, so lida has to tell the two cases apart.
    if (!configuracao(&lida, &erro).ativo) {
        if (!lida) {
            qWarning().noquote() << "[Avisos] a configuração dos avisos não foi lida:" << erro;
            return QStringLiteral("Não foi possível ler a configuração dos avisos: %1").arg(erro);
        }
        return QStringLiteral("Os avisos estão desligados (Configurações).");
    }
    if (!ignorarHorario) {
        const int hora = agora().time().hour();
        // Only the whole hour counts: 20:59 still passes and 21:00 is blocked.
        if (hora < 7 || hora > 20)
            return QStringLiteral("Os avisos só saem das 7h às 21h.");
    }
    return {};
}

bool contatoDoEscritorio(QString& celular, QString& email, QString* erro)
{
    // Cleared first, so a failed read or a missing row never leaves the caller's old texts in
    // place.
    celular.clear();
    email.clear();
    QSqlQuery q;
    if (!Sql::executar(q, LinhaDoEscritorio::sqlLer(QStringLiteral("celular, email")), {}, erro))
        return false;
    if (q.next()) {
        celular = q.value(0).toString();
        email = q.value(1).toString();
    }
    return true;
}

bool rodando()
{
    return g_rodando;
}

} // namespace Avisos
