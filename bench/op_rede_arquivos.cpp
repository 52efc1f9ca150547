/*
 * Measures how long SyncArquivos takes to list the files still to send and to fetch when nothing
 * is pending. The setup fills the default database and the data folder with photo rows, their
 * files and one sync_arquivos_ok row per file. The timed function and its baseline both read that
 * state, so they can't run before it. Either one ends the process through qFatal if its list isn't
 * empty.
 */
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "SyncArquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// As listas das duas pernas dos arquivos numa passada com tudo em dia: 8.000
// imóveis com 10 fotos de anúncio cada (160.000 arquivos, todos resolvidos).
// Base: uma consulta das linhas de fotos e o teste de existência dos arquivos,
// que devolve a mesma lista vazia dos que faltam.
namespace {

// Each photo has two files, so 8,000 properties × 10 × 2 gives the 160,000 stated in the
// registered name.
constexpr int fotosPorImovel = 10;

bool preparar(const Bench::Parametros& p, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction spans every insert; without it each row would be committed separately.
    db.transaction();
    QSqlQuery foto(db);
    foto.prepare("INSERT INTO anuncio_fotos (id_imovel, id, ordem) VALUES (?, ?, ?)");
    QSqlQuery ok(db);
    ok.prepare("INSERT INTO sync_arquivos_ok (chave, em) VALUES (?, '2026-12-01 10:00:00')");
    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/db/anuncios/");
    for (int imovel = 1; imovel <= p.imoveis; ++imovel) {
        const QString dir = pasta + QString::number(imovel);
        if (!QDir().mkpath(dir)) {
            *erro = "não criei " + dir;
            return false;
        }
        for (int n = 0; n < fotosPorImovel; ++n) {
            // The id is 16 hex digits, padded with zeros: property 3, photo 7 gives 307, so
            // 0000000000000133. The factor 100 keeps ids distinct as long as a property has at
            // most 100 photos.
            const QString id
                = QStringLiteral("%1").arg(qint64(imovel) * 100 + n, 16, 16, QLatin1Char('0'));
            foto.addBindValue(imovel);
            foto.addBindValue(id);
            foto.addBindValue(n);
            if (!foto.exec()) {
                *erro = foto.lastError().text();
                return false;
            }
            for (const char* fim : {"-g.jpg", "-m.jpg"}) {
                const QString relativo
                    = QStringLiteral("db/anuncios/%1/%2%3").arg(imovel).arg(id, QLatin1String(fim));
                QFile f(DbLocal::pastaDados() + QLatin1Char('/') + relativo);
                // Vazio: para as listas só conta existir.
                if (!f.open(QIODevice::WriteOnly)) {
                    *erro = f.errorString();
                    return false;
                }
                // The key is built from the path relative to the data folder, the same text used
                // to create the file.
                ok.addBindValue(SyncArquivos::chaveDoCaminho(relativo));
                if (!ok.exec()) {
                    *erro = ok.lastError().text();
                    return false;
                }
            }
        }
    }
    return db.commit();
}

void medir()
{
    const auto enviar = SyncArquivos::arquivosParaEnviar(SyncArquivos::porPerna);
    const auto baixar = SyncArquivos::arquivosParaBaixar(SyncArquivos::porPerna);
    if (!enviar.isEmpty() || !baixar.isEmpty())
        qFatal("sobrou arquivo a mandar ou a trazer");
}

void base()
{
    const QString pasta = DbLocal::pastaDados() + QLatin1Char('/');
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec("SELECT id_imovel, id FROM anuncio_fotos"))
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList faltam;
    while (q.next()) {
        // The path stays relative and without suffix; the data folder is added only for the
        // existence test.
        const QString c = QStringLiteral("db/anuncios/") + q.value(0).toString() + QLatin1Char('/')
            + q.value(1).toString();
        for (const char* fim : {"-g.jpg", "-m.jpg"})
            if (!QFileInfo::exists(pasta + c + QLatin1String(fim)))
                faltam << c + QLatin1String(fim);
    }
    if (!faltam.isEmpty())
        qFatal("faltou arquivo");
}

// The bool exists so that registrar runs during static initialization.
const bool listas = Bench::registrar({
    QStringLiteral("rede: listas das duas pernas dos arquivos, 160.000 arquivos em dia"),
    preparar,
    medir,
    base,
    {},
    EscritorioSintetico::fecharPadrao,
    QStringLiteral("até 1,5x a base"),
});

} // namespace
