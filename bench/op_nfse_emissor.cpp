/*
 * Times Nfse::Emissor issuing 60 notes against a simulator, once with 600 units in the condominium
 * and once with 60. preparar sets up the simulator, the certificate and the database rows, then
 * keeps the first 60 lines of the month: their quota ids feed the emitter and the lines themselves
 * feed the baseline. desfazer returns the notes and the numbering to their starting point, so that
 * the same quotas can be issued again. limpar closes the database and drops the state shared by
 * all these functions.
 */
#include "Bench.h"
#include "CertificadoA1.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Nfse.h"
#include "NfseEmissor.h"
#include "OkExigido.h"
#include "OrvalisNfse.h"
#include "Transacao.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// O emissor contra a Sefin do simulador (TLS mútuo, pausas 0): 60 notas de um
// condomínio de 600 unidades e de um de 60. A base de cada nota é uma
// assinatura da mesma DPS e um POST cru com TLS mútuo numa conexão nova; o
// trabalho local por nota (refazer a linha, inserir, preencher, assinar e
// guardar) não pode crescer com o tamanho do condomínio.
namespace {

constexpr int notasPorMedida = 60;
const QString mes = QStringLiteral("2026-03");

struct Estado
{
    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<Simulador> sim;
    std::shared_ptr<NfseCore::Certificado> cert;
    QList<qint64> cotas;
    QList<Nfse::Linha> linhas; // as mesmas notas, para a base
    // Next DPS number for the baseline, which takes one per note. The emitter does not use it;
    // desfazer sets it back to 1 together with the simulator's state.
    int numero = 1;
};
Estado* estado = nullptr;
volatile qsizetype sumidouro = 0;

bool preparar(int unidades, QString* erro)
{
    estado = new Estado;
    estado->pasta = std::make_unique<QTemporaryDir>();
    const QString pasta = estado->pasta->path();
    estado->sim = Apoio::CertificadoA1::simuladorTls(pasta, erro);
    if (!estado->sim)
        return false;
    qputenv(
        "VINDARA_NFSE_URL", (estado->sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
    Apoio::CertificadoA1::Pedido pedido;
    pedido.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
    const QString pfx = Apoio::CertificadoA1::criarPfx(pasta, QStringLiteral("a1"), pedido, erro);
    if (pfx.isEmpty())
        return false;
    estado->cert = Nfse::abrirCertificado(pfx, pedido.senha, erro);
    if (!estado->cert || !DbLocal::abrir(erro))
        return false;
    OrvalisNfse::Textos t;
    t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
    OrvalisNfse::configurar(t);

    Transacao tr;
    QSqlQuery q;
    // Keeps only the first error and lets the remaining calls run. The caller checks erro once,
    // after all the inserts, and returns without confirming the transaction if anything failed.
    auto rodar = [&q, erro](const QString& sql, const QVariantList& v) {
        q.prepare(sql);
        for (int i = 0; i < v.size(); ++i)
            q.bindValue(i, v.at(i));
        if (!q.exec() && erro->isEmpty())
            *erro = sql + QStringLiteral(": ") + q.lastError().text();
    };
    rodar(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego Alves', "
                         "'529.982.247-25')"),
        {});
    rodar(QStringLiteral("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro) "
                         "VALUES (5, 'Residencial Ipê', 'condominio', '11222333000181', "
                         "'13010000', 'Alameda', '100', 'Jardim')"),
        {});
    rodar(QStringLiteral("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio) VALUES (5, "
                         "'2', '3509502')"),
        {});
    // The property and its quota share the number u as id, and the label is padded to three
    // digits, as in "Apto 007". With 600 units this makes 600 * 4 = 2400 inserts, all inside the
    // one transaction.
    for (int u = 1; u <= unidades; ++u) {
        rodar(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (?, "
                             "5, 'apartamento', ?)"),
            {u, QStringLiteral("Apto %1").arg(u, 3, 10, QLatin1Char('0'))});
        rodar(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, ?, 1)"),
            {u, u});
        // Two entries of 420 for each quota, so every unit owes 840 in the month.
        for (const char* tipo : {"condominio", "fundo_reserva"})
            rodar(QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, "
                                 "valor, vencimento) VALUES (?, 1, ?, ?, 420, '2026-03-10')"),
                {mes, u, QString::fromLatin1(tipo)});
    }
    if (!erro->isEmpty() || !tr.confirmar())
        return false;
    const QList<Nfse::Linha> todas = Nfse::linhasDoMes(5, mes, QStringLiteral("2"), OkExigido());
    // Takes the first 60 lines whatever the size of the condominium, so both operations issue the
    // same number of notes. With 60 units each one has to produce a line, otherwise the count
    // checked below falls short and the preparation fails.
    for (int i = 0; i < notasPorMedida && i < todas.size(); ++i) {
        estado->cotas << todas.at(i).idCota;
        estado->linhas << todas.at(i);
    }
    return estado->cotas.size() == notasPorMedida;
}

// Fora do tempo: as notas voltam a não existir, aqui e na Sefin do simulador.
void desfazer()
{
    // The local notes, the next test number and the simulator's memory go back together.
    // Restarting the numbers while either side still held the old notes would make the next run
    // repeat numbers already in use.
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM nfse_notas"));
    q.exec(QStringLiteral("UPDATE nfse_config SET proximo_teste = 1"));
    estado->sim->estado().clear();
    estado->numero = 1;
}

void emitir()
{
    Nfse::Emissor e(estado->cert, 5, mes, nullptr);
    // Both pauses are set to zero before starting, so the time measured is work and not waiting.
    e.definirPausas(0, 0);
    QEventLoop laco;
    int emitidas = 0;
    // The handler is connected before iniciar so that the end signal cannot be missed. Only the
    // first argument, the number of notes issued, is kept.
    QObject::connect(&e, &Nfse::Emissor::terminou, &laco, [&](int n, int) {
        emitidas = n;
        laco.quit();
    });
    e.iniciar(estado->cotas);
    laco.exec();
    // A shortfall only produces a warning: the run goes on and its time still counts, so this
    // message is the sign that a figure covers fewer than 60 notes.
    if (emitidas != notasPorMedida)
        qWarning() << "[Bench] emitidas" << emitidas << "de" << notasPorMedida;
    sumidouro = sumidouro + emitidas;
}

// Por nota: assinar a DPS e um POST cru com TLS mútuo, conexão nova.
void base()
{
    // The configuration is read once for the whole batch, so the baseline's cost per note has no
    // database access in it.
    const Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
    for (const Nfse::Linha& l : std::as_const(estado->linhas)) {
        const NfseCore::DpsCondominio d
            = Nfse::Emissor::preencherDpsCondominio(l, c, QStringLiteral("11222333000181"),
                QString::number(estado->numero++), mes, QStringLiteral("Residencial Ipê"));
        std::string falha;
        const std::string xml = NfseCore::gerarDps(d, *estado->cert, falha);
        QJsonObject corpo;
        corpo.insert(QStringLiteral("dpsXmlGZipB64"),
            QString::fromLatin1(OrvalisNfse::gzip(QByteArray::fromStdString(xml)).toBase64()));
        // The manager lives for a single turn of the loop; one kept across turns could reuse its
        // open connection for the next POST.
        QNetworkAccessManager rede;
        QNetworkRequest req(
            QUrl(OrvalisNfse::urlBase(QStringLiteral("2")) + QStringLiteral("/nfse")));
        req.setSslConfiguration(OrvalisNfse::configuracaoTls(*estado->cert));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* r = rede.post(req, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
        QEventLoop laco;
        QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
        sumidouro = sumidouro + r->readAll().size();
        delete r;
    }
}

void limpar()
{
    // The database is closed while the simulator and the temporary folder still exist; only then
    // does the state go.
    EscritorioSintetico::fecharPadrao();
    delete estado;
    estado = nullptr;
}

// Both operations share these functions and the single estado pointer, so one has to be cleaned up
// before the other is prepared. Only the number of units differs between them.
const bool seiscentas = Bench::registrar({
    QStringLiteral("nfse: emitir 60 notas num condomínio de 600 unidades"),
    [](const Bench::Parametros&, QString* erro) { return preparar(600, erro); },
    emitir,
    base,
    desfazer,
    limpar,
    QStringLiteral("até 3× a base, e até 1,5× o condomínio de 60 unidades"),
});

const bool sessenta = Bench::registrar({
    QStringLiteral("nfse: emitir 60 notas num condomínio de 60 unidades"),
    [](const Bench::Parametros&, QString* erro) { return preparar(60, erro); },
    emitir,
    base,
    desfazer,
    limpar,
    QStringLiteral("até 3× a base"),
});

} // namespace
