#include "Apoio.h"

#include "Sql.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "DbLocal.h"

namespace Apoio {

PastaTeste::PastaTeste()
{
    m_tinhaAppimage = qEnvironmentVariableIsSet("APPIMAGE");
    m_tinhaXdgData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_tinhaXdgConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_appimage = qgetenv("APPIMAGE");
    m_xdgData = qgetenv("XDG_DATA_HOME");
    m_xdgConfig = qgetenv("XDG_CONFIG_HOME");

    QDir(m_dir.path()).mkpath(QStringLiteral("share"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    // APPIMAGE só precisa ser não vazio para a pasta de dados ir para o XDG.
    qputenv("APPIMAGE", QByteArray("/nao-existe/Vindara-teste.AppImage"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
    for (auto formato : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(formato, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
}

PastaTeste::~PastaTeste()
{
    auto volta = [](const char* nome, bool tinha, const QByteArray& valor) {
        if (tinha)
            qputenv(nome, valor);
        else
            qunsetenv(nome);
    };
    volta("APPIMAGE", m_tinhaAppimage, m_appimage);
    volta("XDG_DATA_HOME", m_tinhaXdgData, m_xdgData);
    volta("XDG_CONFIG_HOME", m_tinhaXdgConfig, m_xdgConfig);
}

QString PastaTeste::dados() const
{
    return m_dir.path() + QStringLiteral("/share/Vindara");
}

BancoTeste::BancoTeste()
{
    m_aberto = DbLocal::abrir(&m_erro);
}

BancoTeste::~BancoTeste()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

std::unique_ptr<Simulador> iniciarSimulador()
{
    auto s = std::make_unique<Simulador>();
    if (s->iniciar(0) == 0)
        return nullptr;
    return s;
}

bool sql(const QString& comando, const QVariantList& valores)
{
    QString erro;
    if (Sql::executar(comando, valores, &erro))
        return true;
    qWarning() << comando << erro;
    return false;
}

QVariant valor(const QString& comando, const QVariantList& valores)
{
    bool ok = false;
    return Sql::valor(comando, valores, &ok);
}

QString texto(const QString& comando, const QVariantList& valores)
{
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> r = Sql::linhas(comando, valores, &ok, &erro);
    if (!ok)
        return QStringLiteral("erro: ") + erro;
    QStringList linhas;
    for (const QSqlRecord& l : r) {
        QStringList campos;
        for (int i = 0; i < l.count(); ++i)
            campos << l.value(i).toString();
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas.join(QLatin1Char('\n'));
}

bool esperar(const std::function<bool()>& pronto, int limiteMs)
{
    QDeadlineTimer prazo(limiteMs);
    while (!pronto()) {
        if (prazo.hasExpired())
            return pronto();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool partesExigidas()
{
    return qEnvironmentVariableIsSet("CI")
        || qEnvironmentVariableIsSet("VINDARA_EXIGIR_FERRAMENTAS");
}

bool temFerramenta(const QString& programa)
{
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

bool exigir(bool presente, const QString& falta, const char* arquivo, int linha)
{
    if (presente)
        return true;
    if (partesExigidas()) {
        const QByteArray texto
            = (falta + QStringLiteral(" (exigido em scripts/testar e na integração contínua)"))
                  .toUtf8();
        QTest::qFail(texto.constData(), arquivo, linha);
    } else {
        QTest::qSkip(falta.toUtf8().constData(), arquivo, linha);
    }
    return false;
}

bool exigirFerramenta(const QString& programa, const char* arquivo, int linha)
{
    return exigir(temFerramenta(programa),
        QStringLiteral("falta o programa %1 no PATH (scripts/instalar-dependencias o instala)")
            .arg(programa),
        arquivo, linha);
}

} // namespace Apoio
