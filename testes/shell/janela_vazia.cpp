// Base da medida de início: um programa Qt Widgets cru que abre o mesmo banco
// e mostra uma janela vazia do tamanho da principal (maximizada onde ela o
// seria), e termina assim que ela acaba de ser pintada, depois de escrever
// "janela pintada" na saída padrão, como o programa faz no modo de medida. Com
// `--login LOGIN SENHA`, antes da janela ele faz o que o usuário espera entre
// o login e a janela principal quando digita a senha de uma vez: confere a
// senha com o hash Argon2id guardado e, ao mesmo tempo, noutra conexão e noutra
// linha de execução, o banco inteiro (quick_check).
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

bool conferirBanco(const QString& caminho)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
        db.setDatabaseName(caminho);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                && q.value(0).toString() == QLatin1String("ok");
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("c"));
    return ok;
}

// Termina no tique depois da primeira pintura.
class Janela : public QWidget
{
protected:
    bool event(QEvent* evento) override
    {
        const bool r = QWidget::event(evento);
        if (evento->type() == QEvent::Paint && !pintada) {
            pintada = true;
            QTimer::singleShot(0, this, [] {
                std::fputs("janela pintada\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return r;
    }

private:
    bool pintada = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString caminho = QString::fromLocal8Bit(argv[1]);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(caminho);
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    if (argc >= 5 && std::strcmp(argv[2], "--login") == 0) {
        bool bancoBom = false;
        std::thread conferencia([&] { bancoBom = conferirBanco(caminho); });
        q.prepare(QStringLiteral("SELECT senha_hash FROM usuarios WHERE login = ?"));
        q.addBindValue(QString::fromLocal8Bit(argv[3]));
        const QByteArray hash
            = q.exec() && q.next() ? q.value(0).toString().toLatin1() : QByteArray();
        const bool senhaCerta = sodium_init() >= 0 && !hash.isEmpty()
            && crypto_pwhash_str_verify(hash.constData(), argv[4], std::strlen(argv[4])) == 0;
        conferencia.join();
        if (!senhaCerta || !bancoBom)
            return 3;
    }
    Janela janela;
    janela.resize(1200, 760);
    const QRect livre = janela.screen() ? janela.screen()->availableGeometry() : QRect();
    if (livre.isValid() && (livre.width() <= 1366 || livre.height() < 760))
        janela.showMaximized();
    else
        janela.show();
    return app.exec();
}
