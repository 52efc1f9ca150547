#include "ApiHttp.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "BackupNuvemInterno.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "LinhaDoEscritorio.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QQueue>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWaitCondition>
#include <cstdio>
#include <future>
#include <memory>
#include <unistd.h>

// Versões, plano, download de uma versão e o preparo da restauração, que só
// deixa <banco>.restaurar: a troca é feita no próximo início.
namespace BackupNuvem {

namespace {

bool reiniciou = false;
std::function<void()> reinicioDeTeste;

QString tokenOuDoEscritorio(const QString& token)
{
    return token.isEmpty() ? ApiHttp::tokenApi() : token;
}

bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

bool sincronizar(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) && ::fsync(f.handle()) == 0;
}

// Põe no banco decifrado os valores deste computador, confere o arquivo
// inteiro e o manda ao disco. Texto vazio: deu certo.
QString ajustarEConferir(
    const QString& arquivo, const QByteArray& chave, const QString& token, int chaveiroVersao)
{
    const QString nome = QStringLiteral("restauracao_backup");
    QString erro;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo);
        if (!db.open()) {
            erro = QStringLiteral("O banco restaurado não abriu: ") + db.lastError().text();
        } else {
            // Os valores vão antes da conferência, que assim lê o arquivo como
            // ele fica, e a sincronização corre ao lado dela. Num banco
            // danificado, a conferência é que dá o motivo.
            // Um arquivo só, sem -wal ao lado, para a troca do início.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            // O arquivo ainda não tem o nome que o início procura: a
            // sincronização de baixo grava tudo de uma vez.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
            QString erroAjuste;
            {
                Transacao t(db);
                QSqlQuery u(db);
                bool ok = t.aberta();
                if (ok && !token.isEmpty()) {
                    ok = u.prepare(LinhaDoEscritorio::sqlGravar(QStringLiteral("token_api = ?")));
                    u.addBindValue(token);
                    ok = ok && u.exec();
                }
                if (ok) {
                    ok = u.prepare(LinhaDoEscritorio::sqlGravar(
                        QStringLiteral("backup_nuvem_ativo = 1, backup_chave_dados = ?, "
                                       "backup_chaveiro_versao = ?, backup_ultimo_hash = ''")));
                    u.addBindValue(QString::fromLatin1(chave.toBase64()));
                    u.addBindValue(chaveiroVersao);
                    ok = ok && u.exec();
                }
                if (!ok || !t.confirmar())
                    erroAjuste = QStringLiteral("Não foi possível preparar o banco restaurado: ")
                        + (u.lastError().isValid() ? u.lastError().text() : t.erro());
            }
            // Só com os valores gravados: senão a sincronização não vale.
            std::future<bool> noDisco;
            if (erroAjuste.isEmpty())
                noDisco
                    = std::async(std::launch::async, [arquivo] { return sincronizar(arquivo); });
            QSqlQuery q(db);
            // Um banco cortado ou danificado não fica esperando o próximo início.
            if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
                erro = QStringLiteral("O banco restaurado não abriu: ") + q.lastError().text();
            } else if (q.value(0).toString() != QLatin1String("ok")) {
                erro = QStringLiteral("O banco restaurado está danificado (%1).")
                           .arg(q.value(0).toString());
            } else if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM meu_cadastro")) || !q.next()) {
                erro = QStringLiteral("O arquivo restaurado não parece um banco do Vindara.");
            } else if (!erroAjuste.isEmpty()) {
                erro = erroAjuste;
            }
            q.finish();
            if (noDisco.valid() && !noDisco.get() && erro.isEmpty())
                erro = QStringLiteral("Não foi possível preparar o banco restaurado.");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return erro;
}

QString temporarioDaRestauracao()
{
    return DbLocal::caminhoBanco() + QStringLiteral(".restaurar.tmp");
}

void limparTemporario()
{
    for (const char* s : {"", "-journal", "-wal", "-shm"})
        QFile::remove(temporarioDaRestauracao() + QLatin1String(s));
}

// O banco já decifrado no temporário: ajustado, conferido, no disco e só
// então posto como <banco>.restaurar.
bool concluirPreparo(
    const QByteArray& chave, const QString& token, int chaveiroVersao, QString* erro)
{
    const QString temporario = temporarioDaRestauracao();
    const QString destino = DbLocal::caminhoBanco() + QStringLiteral(".restaurar");
    const QString texto = ajustarEConferir(temporario, chave, token, chaveiroVersao);
    if (!texto.isEmpty()) {
        limparTemporario();
        return falhar(erro, texto);
    }
    Interno::pontoDeParada("antes_de_renomear");
    // rename() troca o .restaurar anterior de uma vez: não há um instante sem
    // nenhum dos dois nem com um pela metade.
    if (std::rename(
            QFile::encodeName(temporario).constData(), QFile::encodeName(destino).constData())
        != 0) {
        limparTemporario();
        return falhar(erro, QStringLiteral("Não foi possível preparar o banco restaurado."));
    }
    Interno::pontoDeParada("depois_de_renomear");
    DbLocal::tornarArquivoPrivado(destino);
    return true;
}

// O que o download faz com o corpo: cada parte vai para `receber`, e
// `concluir` é chamada só com ele inteiro e conferido, devolvendo o texto do
// erro (vazio: deu certo). Sem `concluir`, o que foi recebido some com ela.
struct Recepcao
{
    std::function<void(const char* dados, qint64 n)> receber;
    std::function<QString()> concluir;
    // `receber` e `concluir` rodam numa thread própria (sem a conexão padrão
    // do banco), com as partes passadas pela Fila.
    bool noTrabalho = false;
    // Avisada na janela quando `concluir` começa, no trabalho.
    AoConferir aoConferir;
};

std::function<void(const std::atomic<bool>& parar)> passoDeTeste;
std::function<void(const std::atomic<bool>& parar)> passoDaConferencia;

// No trabalho: avisa a janela de `contexto` que o último passo começou.
void avisarConferencia(
    QObject* contexto, const AoConferir& aoConferir, const std::atomic<bool>& parar)
{
    if (aoConferir)
        QMetaObject::invokeMethod(contexto, aoConferir, Qt::QueuedConnection);
    if (passoDaConferencia)
        passoDaConferencia(parar);
}
std::function<void(qint64 naFila)> pausaDeTeste;

// As partes do download entre a leitura (na janela) e quem as decifra (numa
// thread própria), em ordem. Com `limiteDaFila` bytes esperando, a leitura
// para, e só volta quando a decifração baixou a fila à metade: a memória do
// download fica presa ao limite, por mais rápida que seja a rede.
class Fila
{
public:
    static constexpr qint64 limiteDaFila = qint64(8) << 20;

    // Na janela: false quando está cheia (a leitura espera o aviso de retomar).
    bool cabe()
    {
        QMutexLocker trava(&m_mutex);
        if (m_esperando < limiteDaFila)
            return true;
        m_parada = true;
        if (pausaDeTeste)
            pausaDeTeste(m_esperando);
        return false;
    }

    void por(const char* dados, qint64 n)
    {
        QMutexLocker trava(&m_mutex);
        m_partes.enqueue(QByteArray(dados, qsizetype(n)));
        m_esperando += n;
        m_condicao.wakeOne();
    }

    // Na janela: não vem mais nada. Com `erro`, quem decifra desiste já.
    void fechar(const QString& erro)
    {
        QMutexLocker trava(&m_mutex);
        m_fechada = true;
        m_erro = erro;
        m_condicao.wakeOne();
    }

    // Na thread: a próxima parte; false no fim, na desistência ou com
    // `parar`. `retomar` diz que a leitura parada pode voltar.
    bool tirar(QByteArray* parte, bool* retomar, const std::atomic<bool>& parar)
    {
        QMutexLocker trava(&m_mutex);
        // A espera acorda de tempos em tempos: `parar` não avisa.
        while (m_partes.isEmpty() && !m_fechada && !parar)
            m_condicao.wait(&m_mutex, QDeadlineTimer(100));
        if (parar || !m_erro.isEmpty() || m_partes.isEmpty())
            return false;
        *parte = m_partes.dequeue();
        m_esperando -= parte->size();
        *retomar = m_parada && m_esperando <= limiteDaFila / 2;
        if (*retomar)
            m_parada = false;
        return true;
    }

    QString erro()
    {
        QMutexLocker trava(&m_mutex);
        return m_erro;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_condicao;
    QQueue<QByteArray> m_partes;
    qint64 m_esperando = 0;
    bool m_parada = false;
    bool m_fechada = false;
    QString m_erro;
};

// Na thread: decifra as partes da fila na ordem e, com o download inteiro e
// conferido, conclui. O que sobra (o temporário) some com a recepção, antes
// da resposta.
QString decifrarDaFila(QObject* contexto, Fila& fila, Recepcao& recepcao,
    const std::function<void()>& retomar, const std::atomic<bool>& parar)
{
    QByteArray parte;
    bool avisar = false;
    bool primeira = true;
    while (fila.tirar(&parte, &avisar, parar)) {
        if (std::exchange(primeira, false) && passoDeTeste)
            passoDeTeste(parar);
        recepcao.receber(parte.constData(), parte.size());
        if (avisar)
            retomar();
    }
    QString erro = fila.erro();
    if (!parar && erro.isEmpty()) {
        avisarConferencia(contexto, recepcao.aoConferir, parar);
        erro = recepcao.concluir();
    }
    recepcao = Recepcao();
    return erro;
}

void baixar(QNetworkAccessManager* rede, const QString& token, const QString& id, Recepcao recepcao,
    std::function<void(qint64 recebidos, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar)
{
    auto responder = [aoTerminar](bool ok, const QString& erro) {
        if (aoTerminar)
            aoTerminar(ok, erro);
    };
    if (!rede) {
        responder(
            false, mensagemDeErro(0, QJsonObject(), QStringLiteral("sem gerenciador de rede")));
        return;
    }
    QNetworkRequest req = Interno::pedido(
        QStringLiteral("/v1/backup/versoes/") + QString::fromLatin1(QUrl::toPercentEncoding(id)),
        tokenOuDoEscritorio(token));
    req.setTransferTimeout(Interno::limiteArquivoMs);

    struct Estado
    {
        Recepcao recepcao;
        std::shared_ptr<Fila> fila; // com a recepção no trabalho
        BackupCripto::Sha256 hash;
        QByteArray corpoDeErro;
        QByteArray bloco = QByteArray(1 << 20, Qt::Uninitialized);
        qint64 recebidos = 0;
    };
    auto estado = std::make_shared<Estado>();
    estado->recepcao = std::move(recepcao);

    QNetworkReply* r = rede->get(req);
    r->setReadBufferSize(1 << 20);
    // O tempo sem bytes recomeça a cada byte: o prazo total é o que segura um
    // servidor que goteja.
    LeituraHttp::acompanhar(r, Interno::limitesDownload);
    // O progresso sai a cada parte recebida: o sinal de progresso do Qt é
    // espaçado e pode calar justo quando a conexão para no meio.
    // Lido sempre no mesmo bloco: um QByteArray novo por parte custaria
    // memória nova (e as faltas de página dela) a cada MiB. Com a fila cheia,
    // para (o que não foi lido segura a conexão) até `ateOFim` ou o aviso de
    // quem decifra.
    auto ler = [r, estado, progresso](bool ateOFim) {
        const bool corpo = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        for (;;) {
            if (corpo && estado->fila && !ateOFim && !estado->fila->cabe())
                return;
            const qint64 n = r->read(estado->bloco.data(), estado->bloco.size());
            if (n <= 0)
                return;
            if (!corpo) {
                if (estado->corpoDeErro.size() < (1 << 16))
                    estado->corpoDeErro.append(estado->bloco.constData(), n);
                continue;
            }
            estado->hash.adicionar(estado->bloco.constData(), n);
            estado->recebidos += n;
            if (estado->fila)
                estado->fila->por(estado->bloco.constData(), n);
            else
                estado->recepcao.receber(estado->bloco.constData(), n);
            if (progresso) {
                const QVariant total = r->header(QNetworkRequest::ContentLengthHeader);
                progresso(estado->recebidos, total.isValid() ? total.toLongLong() : -1);
            }
        }
    };
    if (estado->recepcao.noTrabalho) {
        // A decifração, a conferência do banco inteiro e a gravação no disco
        // não prendem a janela; a resposta vem de lá, depois das sobras limpas.
        estado->fila = std::make_shared<Fila>();
        auto erro = std::make_shared<QString>();
        QPointer<QNetworkReply> viva(r);
        const std::function<void()> retomar = [rede, viva, ler] {
            QMetaObject::invokeMethod(
                rede,
                [viva, ler] {
                    if (viva)
                        ler(false);
                },
                Qt::QueuedConnection);
        };
        Interno::emSegundoPlano(
            rede,
            [rede, fila = estado->fila, recepcao = std::exchange(estado->recepcao, Recepcao()),
                retomar, erro](const std::atomic<bool>& parar) mutable {
                *erro = decifrarDaFila(rede, *fila, recepcao, retomar, parar);
            },
            [erro, responder] { responder(erro->isEmpty(), *erro); });
    }
    // Com a fila, quem responde é o trabalho, quando acabar com ela.
    auto terminar = [estado, responder](const QString& erro) {
        if (estado->fila)
            estado->fila->fechar(erro);
        else if (!erro.isEmpty())
            responder(false, erro);
        else {
            const QString falha = estado->recepcao.concluir();
            responder(falha.isEmpty(), falha);
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, [ler] { ler(false); });
    QObject::connect(r, &QNetworkReply::finished, r, [r, estado, ler, terminar] {
        r->deleteLater();
        const int status = Interno::statusDe(r);
        if (LeituraHttp::corte(r) != LeituraHttp::Corte::Nenhum) {
            terminar(QStringLiteral("O download do backup foi interrompido: ")
                + LeituraHttp::erro(r) + QStringLiteral(" Nada foi restaurado; tente de novo."));
            return;
        }
        if (status != 200) {
            ler(true);
            const QJsonObject obj
                = status ? QJsonDocument::fromJson(estado->corpoDeErro).object() : QJsonObject();
            terminar(mensagemDeErro(status, obj, r->errorString()));
            return;
        }
        ler(true);
        const QByteArray esperado = r->rawHeader("X-Backup-Sha256").trimmed().toLower();
        if (esperado.isEmpty() || estado->hash.hex().toLatin1() != esperado) {
            terminar(QStringLiteral("O arquivo baixado não confere (download incompleto ou "
                                    "corrompido). Tente de novo."));
            return;
        }
        terminar(QString());
    });
}

} // namespace

void listarVersoes(QNetworkAccessManager* rede, const QString& token,
    std::function<void(const QJsonArray& versoes, const QString& erro)> aoTerminar)
{
    requisitar(rede, "GET", QStringLiteral("/v1/backup/versoes"), tokenOuDoEscritorio(token),
        nullptr, [aoTerminar](int status, const QJsonObject& resposta, const QString& erroDeRede) {
            if (!aoTerminar)
                return;
            if (status == 200)
                aoTerminar(resposta.value(QStringLiteral("versoes")).toArray(), QString());
            else
                aoTerminar(QJsonArray(), mensagemDeErro(status, resposta, erroDeRede));
        });
}

void obterPlano(QNetworkAccessManager* rede,
    std::function<void(const QJsonObject& plano, const QString& erro)> aoTerminar)
{
    requisitar(rede, "GET", QStringLiteral("/v1/backup/plano"), ApiHttp::tokenApi(), nullptr,
        [aoTerminar](int status, const QJsonObject& resposta, const QString& erroDeRede) {
            if (!aoTerminar)
                return;
            if (status == 200)
                aoTerminar(resposta, QString());
            else
                aoTerminar(QJsonObject(), mensagemDeErro(status, resposta, erroDeRede));
        });
}

void trocarPlano(QNetworkAccessManager* rede, const QString& plano, int confirmarApagar,
    std::function<void(const ResultadoTroca& resultado)> aoTerminar)
{
    const QJsonObject corpo{
        {QStringLiteral("plano"), plano},
        {QStringLiteral("confirmar_apagar"),
            confirmarApagar < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(confirmarApagar)},
    };
    requisitar(rede, "PUT", QStringLiteral("/v1/backup/plano"), ApiHttp::tokenApi(), &corpo,
        [aoTerminar](int status, const QJsonObject& resposta, const QString& erroDeRede) {
            ResultadoTroca r;
            const QString erro = resposta.value(QStringLiteral("erro")).toString();
            if (status == 200) {
                r.ok = true;
                r.versoesApagadas = resposta.value(QStringLiteral("versoes_apagadas")).toInt();
            } else if (status == 409
                && (erro == QLatin1String("confirmacao_necessaria")
                    || erro == QLatin1String("previa_desatualizada"))) {
                r.precisaConfirmar = true;
                r.versoesAApagar = resposta.value(QStringLiteral("versoes_a_apagar")).toInt();
                r.bytesALiberar = resposta.value(QStringLiteral("bytes_a_liberar")).toInteger();
            } else if (erro == QLatin1String("plano_indisponivel")) {
                r.erro = QStringLiteral("Este plano não está mais disponível para contratação.");
            } else if (erro == QLatin1String("plano_inexistente")) {
                r.erro = QStringLiteral("Plano desconhecido.");
            } else {
                r.erro = mensagemDeErro(status, resposta, erroDeRede);
            }
            if (aoTerminar)
                aoTerminar(r);
        });
}

void baixarVersao(QNetworkAccessManager* rede, const QString& token, const QString& id,
    const QString& destino, std::function<void(qint64 recebidos, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar)
{
    // O corpo vai direto para um arquivo temporário; o destino só aparece
    // inteiro e conferido.
    struct Arquivo
    {
        QSaveFile arquivo;
        bool abriu = false;
        bool gravou = true;
    };
    auto a = std::make_shared<Arquivo>();
    a->arquivo.setFileName(destino);
    a->abriu = a->arquivo.open(QIODevice::WriteOnly);
    Recepcao recepcao;
    recepcao.receber = [a](const char* dados, qint64 n) {
        if (a->abriu && a->gravou)
            a->gravou = a->arquivo.write(dados, n) == n;
    };
    recepcao.concluir = [a] {
        if (!a->abriu || !a->gravou || !a->arquivo.commit()) {
            a->arquivo.cancelWriting();
            return QStringLiteral("Não foi possível gravar o arquivo baixado.");
        }
        return QString();
    };
    baixar(rede, token, id, std::move(recepcao), std::move(progresso), std::move(aoTerminar));
}

void restaurarVersao(QNetworkAccessManager* rede, const QString& token, const QString& id,
    const QByteArray& chave, int chaveiroVersao,
    std::function<void(qint64 recebidos, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar, AoConferir aoConferir)
{
    limparTemporario();
    // Decifrado e descompactado enquanto chega: o arquivo cifrado não passa
    // pelo disco, e o banco só ganha nome quando o download confere.
    auto decifracao
        = std::make_shared<BackupCripto::DecifracaoEmArquivo>(temporarioDaRestauracao(), chave);
    Recepcao recepcao;
    recepcao.receber
        = [decifracao](const char* dados, qint64 n) { decifracao->acrescentar(dados, n); };
    recepcao.concluir = [decifracao, chave, token, chaveiroVersao] {
        QString erro;
        if (!decifracao->concluir(&erro)) {
            limparTemporario();
            return erro;
        }
        return concluirPreparo(chave, token, chaveiroVersao, &erro) ? QString() : erro;
    };
    recepcao.noTrabalho = true;
    recepcao.aoConferir = std::move(aoConferir);
    baixar(rede, token, id, std::move(recepcao), std::move(progresso), std::move(aoTerminar));
}

bool restauracaoTiraDaRede()
{
    return DbLocal::copiaDeAntesDaRede(
        DbLocal::caminhoBanco() + QStringLiteral(".restaurar"), DbLocal::caminhoBanco());
}

void descartarRestauracao()
{
    QFile::remove(DbLocal::caminhoBanco() + QStringLiteral(".restaurar"));
}

bool prepararRestauracao(const QString& arquivo, const QByteArray& chave, const QString& token,
    int chaveiroVersao, QString* erro)
{
    limparTemporario();
    QString texto;
    if (!BackupCripto::decifrarSemSincronizar(arquivo, temporarioDaRestauracao(), chave, &texto)) {
        limparTemporario();
        return falhar(erro, texto);
    }
    return concluirPreparo(chave, token, chaveiroVersao, erro);
}

void prepararRestauracaoAoFundo(QObject* contexto, const QString& arquivo, const QByteArray& chave,
    const QString& token, int chaveiroVersao,
    std::function<void(qint64 feito, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar, AoConferir aoConferir)
{
    auto erro = std::make_shared<QString>();
    // O último número mandado: a janela não recebe um aviso por MiB lido.
    auto ultimo = std::make_shared<std::atomic<int>>(-1);
    Interno::emSegundoPlano(
        contexto,
        [=](const std::atomic<bool>& parar) {
            if (passoDeTeste)
                passoDeTeste(parar);
            const BackupCripto::Progresso aviso = [&](qint64 feito, qint64 total) {
                const int porMil = int(feito * 1000 / qMax<qint64>(1, total));
                if (progresso && ultimo->exchange(porMil) != porMil)
                    QMetaObject::invokeMethod(
                        contexto, [progresso, feito, total] { progresso(feito, total); },
                        Qt::QueuedConnection);
                // O último bloco lido: daqui ao fim, é o passo que confere.
                if (feito >= total && !parar)
                    avisarConferencia(contexto, aoConferir, parar);
                return !parar.load();
            };
            limparTemporario();
            if (!BackupCripto::decifrarSemSincronizar(
                    arquivo, temporarioDaRestauracao(), chave, erro.get(), aviso)) {
                limparTemporario();
                return;
            }
            if (parar) {
                limparTemporario();
                *erro = QStringLiteral("O trabalho foi interrompido.");
                return;
            }
            erro->clear();
            concluirPreparo(chave, token, chaveiroVersao, erro.get());
        },
        [erro, aoTerminar] {
            if (aoTerminar)
                aoTerminar(erro->isEmpty(), *erro);
        });
}

void definirPassoNaRestauracao(std::function<void(const std::atomic<bool>& parar)> passo)
{
    passoDeTeste = std::move(passo);
}

void definirPassoNaConferencia(std::function<void(const std::atomic<bool>& parar)> passo)
{
    passoDaConferencia = std::move(passo);
}

void definirPausaDaRestauracao(std::function<void(qint64 naFila)> pausa)
{
    pausaDeTeste = std::move(pausa);
}

void definirReinicio(std::function<void()> reinicio)
{
    reinicioDeTeste = std::move(reinicio);
}

void reiniciar()
{
    reiniciou = true;
    if (reinicioDeTeste) {
        reinicioDeTeste();
        return;
    }
    QStringList argumentos = QCoreApplication::arguments().mid(1);
    argumentos.removeAll(QStringLiteral("--reiniciando"));
    argumentos << QStringLiteral("--reiniciando");
    // Fecha as conexões antes: o último fechamento deste processo apagaria o
    // -wal e o -shm que o novo já estaria usando.
    for (const QString& nome : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        if (db.isOpen())
            db.close();
    }
    QProcess::startDetached(DbLocal::caminhoDoPrograma(), argumentos, QDir::currentPath());
    QCoreApplication::exit(0);
}

bool reiniciando()
{
    return reiniciou;
}

} // namespace BackupNuvem
