/*
 * Prepares what a simulator running on its own needs and describes it to the program that will use
 * it. preparar fills a Montagem from a folder, creating certificates, passwords and the office
 * identity only where they are missing or incomplete, so later runs keep the same values.
 * provisionar and provisionarCredito then copy those values into the in-memory state of the
 * simulators. ambiente comes last, because its addresses contain the ports of listeners that must
 * already be open.
 */
#include "SimuladorSozinho.h"

#include "CertificadosTeste.h"
#include "Simulador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSslSocket>

namespace SimuladorSozinho {

namespace {

// Draws from the operating system's generator. bounded excludes its upper limit, so each index is
// valid as long as letras is not empty.
QString aleatorio(const QString& letras, int tamanho)
{
    QString r;
    for (int i = 0; i < tamanho; ++i)
        r += letras.at(QRandomGenerator::system()->bounded(int(letras.size())));
    return r;
}

bool gravarPrivado(const QString& caminho, const QByteArray& conteudo, QString* erro)
{
    QSaveFile f(caminho);
    // The order matters: permissions are narrowed before any content is written, and commit
    // replaces the target only after a full write. If a step fails, the chain stops and an earlier
    // file stays as it was.
    if (!f.open(QIODevice::WriteOnly)
        || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(conteudo) != conteudo.size() || !f.commit()) {
        *erro = QStringLiteral("não gravou ") + caminho + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

// A missing file and a blank first line both give an empty string, which preparar treats as no
// password.
QString lerLinha(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

// escritorio.txt: "id_sistema=..." e "token=...".
bool escritorio(const QString& pasta, Montagem* m, QString* erro)
{
    const QString arquivo = pasta + QStringLiteral("/escritorio.txt");
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QString linha = QString::fromUtf8(f.readLine()).trimmed();
            if (linha.startsWith(QLatin1String("id_sistema=")))
                m->idSistema = linha.mid(11);
            else if (linha.startsWith(QLatin1String("token=")))
                m->token = linha.mid(6);
        }
        // Both values must be present. If either is missing, both are drawn again, so the saved
        // pair comes from one run.
        if (!m->idSistema.isEmpty() && !m->token.isEmpty())
            return true;
    }
    // This alphabet leaves out I, O, 0 and 1, which are easy to confuse when read or typed.
    m->idSistema = aleatorio(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), 12);
    m->token = QStringLiteral("tk_") + aleatorio(QStringLiteral("0123456789abcdef"), 32);
    return gravarPrivado(
        arquivo, ("id_sistema=" + m->idSistema + "\ntoken=" + m->token + "\n").toUtf8(), erro);
}

// Uma senha por operador do birô de crédito, feita na primeira vez.
bool senhasCredito(Montagem* m, QString* erro)
{
    m->arquivoSenhasCredito = m->pasta + QStringLiteral("/credito-senhas.txt");
    // size() is 0 for a missing file, so missing and empty are handled alike. A file with content
    // is kept as it is.
    if (QFileInfo(m->arquivoSenhasCredito).size() > 0)
        return true;
    QByteArray texto;
    for (const char* operador : {"100200", "900100", "100300"})
        texto += QByteArray(operador) + '='
            + aleatorio(QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789"), 12).toUtf8() + '\n';
    return gravarPrivado(m->arquivoSenhasCredito, texto, erro);
}

} // namespace

bool preparar(const QString& pasta, Montagem* m, QString* erro)
{
    if (!QDir().mkpath(pasta)) {
        *erro = QStringLiteral("não criou a pasta ") + pasta;
        return false;
    }
    // Made absolute so that the paths derived from it still hold if the working directory changes.
    m->pasta = QDir(pasta).absolutePath();
    m->tls = CertificadosTeste::configuracaoServidor(m->pasta, erro, 3650);
    if (m->tls.localCertificate().isNull())
        return false;
    m->ac = m->pasta + QStringLiteral("/ac.pem");
    m->clientePfx = m->pasta + QStringLiteral("/cliente.pfx");
    m->arquivoSenha = m->pasta + QStringLiteral("/cliente-senha.txt");
    // The PFX is of no use without its password, so losing either one causes both to be made
    // again.
    if (!QFile::exists(m->clientePfx) || lerLinha(m->arquivoSenha).isEmpty()) {
        CertificadosTeste::Pedido p;
        // cnpjCliente goes into the certificate twice, in the common name and in outrosNomes, and
        // the two must agree.
        p.nomeComum = QStringLiteral("IMOBILIARIA SIMULADA LTDA:") + cnpjCliente;
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:") + cnpjCliente;
        p.dias = 3650;
        p.senha = aleatorio(QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789"), 12);
        // The password is saved first, so a failed save stops before a PFX is made with a password
        // that was not kept.
        if (!gravarPrivado(m->arquivoSenha, p.senha.toUtf8() + '\n', erro)
            || CertificadosTeste::criarPfx(m->pasta, QStringLiteral("cliente"), p, erro).isEmpty())
            return false;
    }
    if (!senhasCredito(m, erro))
        return false;
    // The credit listener has the same server certificate and CAs but does not ask the client for
    // a certificate, so it needs its own copy of the configuration.
    m->tlsCredito = m->tls;
    m->tlsCredito.setPeerVerifyMode(QSslSocket::VerifyNone);
    return escritorio(m->pasta, m, erro);
}

void provisionar(Simulador& s, const QString& idSistema, const QString& token)
{
    // toMap returns a copy, so the changed map has to be inserted again. Other offices are kept,
    // and the same id replaces its entry. The "token" key is the one Simulador::escritorioDoToken
    // compares.
    QVariantMap escritorios = s.estado().value(QStringLiteral("consultorios")).toMap();
    escritorios.insert(idSistema,
        QVariantMap{{QStringLiteral("token"), token},
            {QStringLiteral("nome"), QStringLiteral("Imobiliária de teste")}});
    s.estado().insert(QStringLiteral("consultorios"), escritorios);
    s.estado().insert(QStringLiteral("recebimentos/token"), token);
}

void provisionarCredito(Simulador& credito, const Montagem& m)
{
    // The operators must already be in the state, because this only adds passwords to known ones.
    // If the file cannot be opened, the state is left unchanged.
    QVariantMap operadores = credito.estado().value(QStringLiteral("credito/operadores")).toMap();
    QFile f(m.arquivoSenhasCredito);
    if (!f.open(QIODevice::ReadOnly))
        return;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype i = linha.indexOf(QLatin1Char('='));
        // Skips blank lines, lines without "=" or without a name, and unknown operators. Only the
        // first "=" splits, so "100200=a=b" gives the password "a=b".
        if (i <= 0 || !operadores.contains(linha.left(i)))
            continue;
        QVariantMap o = operadores.value(linha.left(i)).toMap();
        o.insert(QStringLiteral("senha"), linha.mid(i + 1));
        operadores.insert(linha.left(i), o);
    }
    credito.estado().insert(QStringLiteral("credito/operadores"), operadores);
}

// Credit addresses use the TLS port of the second simulator, and the rest use s. Values are
// written without quotes or escaping, one NAME=value per line, so a value must not contain a line
// break.
QString ambiente(const Simulador& s, const Simulador& credito, const Montagem& m)
{
    const QString base = s.url();
    const QList<QPair<QString, QString>> v{{QStringLiteral("VINDARA_API"), base},
        {QStringLiteral("VINDARA_CEP_URL"), base + QStringLiteral("/cep")},
        {QStringLiteral("VINDARA_BCB_URL"), base + QStringLiteral("/bcb")},
        {QStringLiteral("VINDARA_ASSINATURA_URL"), base + QStringLiteral("/assinatura")},
        {QStringLiteral("VINDARA_CREDITO_URL"), credito.urlTls() + QStringLiteral("/credito")},
        {QStringLiteral("VINDARA_CREDITO_AC"), m.ac},
        {QStringLiteral("VINDARA_NFSE_URL"), s.urlTls() + QStringLiteral("/nfse-nacional")},
        {QStringLiteral("VINDARA_SITE_URL"), base + QStringLiteral("/site")},
        {QStringLiteral("VINDARA_PORTAL_URL"), base + QStringLiteral("/portal")},
        {QStringLiteral("VINDARA_CELULAR_URL"), base},
        {QStringLiteral("VINDARA_WHATSAPP_URL"), base + QStringLiteral("/site/whatsapp/")},
        {QStringLiteral("VINDARA_DOWNLOAD_URL"), base + QStringLiteral("/baixar/")},
        {QStringLiteral("VINDARA_NFSE_AC"), m.ac},
        {QStringLiteral("VINDARA_SIMULADOR_ID_SISTEMA"), m.idSistema},
        {QStringLiteral("VINDARA_SIMULADOR_TOKEN"), m.token},
        // A rede de vários computadores aparece em Configurações → Usuários e
        // rede e na tela de entrada ("Entrar na rede da imobiliária").
        {QStringLiteral("VINDARA_REDE_TESTE"), QStringLiteral("1")}};
    QString r;
    for (const auto& [nome, valor] : v)
        r += nome + QLatin1Char('=') + valor + QLatin1Char('\n');
    return r;
}

} // namespace SimuladorSozinho
