/*
 * Sends issued notes by e-mail through an HTTP service, using the rows of nfse_notas as the queue,
 * so pending notes survive a restart. enfileirar marks a row and asks for a pass; rodar picks one
 * row, checks it, builds the PDF and posts it; aoResponder writes the result and asks for the next
 * pass. m_enviando keeps a single request in flight, esperas() holds the delay before a retry, and
 * email_chave ties an answer to the queueing that caused it. A five-minute timer repeats the pass.
 */
#include "FilaEmail.h"
#include "LeituraHttp.h"

#include "ApiHttp.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "NfseDanfse.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QVariant>

namespace Nfse {

namespace {

// enfileirar writes the deadline in this format and rodar parses it back; rows already stored
// would no longer parse if it changed.
const QString formatoHora = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int diasDePrazo = 3;

// Até quando cada nota espera (ms desde a época); só em memória.
QHash<qint64, qint64>& esperas()
{
    // A restart forgets these delays, so notes still queued become due at once; the deadline is in
    // the row and still holds.
    static QHash<qint64, qint64> mapa;
    return mapa;
}

qint64 agoraMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString tipoNota(qint64 chave)
{
    if (chave < -10)
        return QStringLiteral("aluguel");
    if (chave == -1)
        return QStringLiteral("intermediacao");
    if (chave == 0)
        return QStringLiteral("administracao");
    return QStringLiteral("condominio");
}

// O que a nota cobra: o imóvel do aluguel (pelo primeiro lançamento), senão o
// texto da nota impressa.
bool unidadeDaNota(
    qint64 chave, const QString& lancamentos, const Danfse::Dados& d, QString* texto, QString* erro)
{
    // Rents try the property's description, then d.imovelEndereco; the other keys start at
    // d.referencia, and the last resort is the word "unidade". False means a failed read, not a
    // missing unit.
    QString unidade;
    if (chave < -10) {
        // "812,813" gives 812. An empty or non-numeric list gives 0, which skips the query.
        const qint64 primeiro = lancamentos.section(QLatin1Char(','), 0, 0).trimmed().toLongLong();
        if (primeiro > 0) {
            bool ok = false;
            const qint64 imovel = Sql::valor(QStringLiteral("SELECT CASE WHEN l.id_imovel > 0 "
                                                            "THEN l.id_imovel ELSE c.id_imovel "
                                                            "END FROM lancamentos l LEFT JOIN "
                                                            "contratos c ON c.id = l.id_contrato "
                                                            "WHERE l.id = ?"),
                {primeiro}, &ok, erro)
                                      .toLongLong();
            if (!ok)
                return false;
            if (imovel > 0)
                unidade = Imoveis::descricao(imovel, &ok, erro).trimmed();
            if (!ok)
                return false;
        }
        if (unidade.isEmpty())
            unidade = d.imovelEndereco.trimmed();
    }
    if (unidade.isEmpty())
        unidade = d.referencia.trimmed();
    if (unidade.isEmpty())
        unidade = QStringLiteral("unidade");
    *texto = unidade.left(80);
    return true;
}

// The result is stored in email_mensagem and shown to the user. The order matters: status 0 is
// settled first, from the network error, and the service's own "mensagem" comes before the texts
// by status code.
QString textoDaResposta(
    int status, const QJsonObject& o, const QString& erroRede, bool cortada = false)
{
    // Uma resposta cortada (grande demais, sem fim) teve conexão: diz o corte.
    if (status == 0 && cortada)
        return erroRede + QStringLiteral(" O envio é tentado de novo daqui a pouco.");
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("o servidor do Vindara"));
    const QString mensagem = o.value(QStringLiteral("mensagem")).toString().trimmed();
    if (!mensagem.isEmpty())
        return mensagem;
    if (status == 401)
        return QStringLiteral("O serviço de avisos não aceitou o acesso deste computador "
                              "(confira o token da API nas Configurações).");
    if (status == 413)
        return QStringLiteral("O PDF da nota ficou grande demais para enviar por e-mail.");
    if (status == 429)
        return QStringLiteral(
            "Muitos e-mails em pouco tempo; o envio é tentado de novo daqui a pouco.");
    if (status >= 500)
        return QStringLiteral("O servidor do Vindara está com problema (código %1).").arg(status);
    // A 422 with erro "x" reads "(código 422, x)". Both values go in one arg call, so a percent
    // sign in the server's text isn't taken for a placeholder.
    const QString erro = o.value(QStringLiteral("erro")).toString();
    return QStringLiteral("O servidor recusou o e-mail (código %1%2).")
        .arg(QString::number(status), erro.isEmpty() ? QString() : QStringLiteral(", ") + erro);
}

} // namespace

FilaEmail::FilaEmail(QObject* parent)
    : QObject(parent)
    , m_rede(new QNetworkAccessManager(this))
    , m_relogio(new QTimer(this))
{
    // 300000 ms is five minutes. adiar asks for no pass itself, so this timer is what brings back
    // the notes it put off.
    m_relogio->setInterval(300000);
    connect(m_relogio, &QTimer::timeout, this, &FilaEmail::rodar);
    m_relogio->start();
}

FilaEmail* FilaEmail::instancia()
{
    static FilaEmail* unica = new FilaEmail(nullptr);
    return unica;
}

void FilaEmail::iniciar()
{
    proximaEm(0);
}

void FilaEmail::proximaEm(int ms)
{
    QTimer::singleShot(ms, this, &FilaEmail::rodar);
}

bool FilaEmail::disponivel()
{
    return !ApiHttp::tokenApi().isEmpty();
}

// The time may already be past, since an entry stays until the note is queued again; callers must
// compare it with the clock.
qint64 FilaEmail::proximaTentativa(qint64 idNota)
{
    return esperas().value(idNota, 0);
}

// Calling this again replaces key and deadline, so the answer to a request already in flight no
// longer matches the row and the note goes out again. For a note that isn't "emitida" the UPDATE
// changes nothing. Queued on Monday at 10:00, it expires on Thursday at 10:00.
void FilaEmail::enfileirar(qint64 idNota)
{
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE nfse_notas SET email_situacao = 'fila', "
                                      "email_mensagem = '', email_prazo = ?, email_chave = ? "
                                      "WHERE id = ? AND situacao = 'emitida'"),
            {Relogio::agora().addDays(diasDePrazo).toString(formatoHora),
                QUuid::createUuid().toString(QUuid::WithoutBraces), idNota},
            &erro))
        qWarning().noquote() << "[FilaEmail] pôr na fila:" << erro;
    // Otherwise a delay left by an earlier attempt would hold back this new request.
    esperas().remove(idNota);
    emit mudou();
    proximaEm(0);
}

// Three results, because a failed read mustn't count as a refusal: NaoLida keeps the note waiting,
// while NaoVai ends the matter.
FilaEmail::Decisao FilaEmail::decidir(qint64 idNota, QString* erro)
{
    bool ok = false;
    // Só a nota emitida vai: uma cancelada enquanto esperava sai da espera.
    const QVariant avisar
        = Sql::valor(QStringLiteral("SELECT CASE WHEN n.situacao = 'emitida' THEN p.avisar_email "
                                    "ELSE 0 END FROM nfse_notas n JOIN pessoas p ON p.id = "
                                    "n.id_pessoa WHERE n.id = ?"),
            {idNota}, &ok, erro);
    if (!ok)
        return Decisao::NaoLida;
    if (avisar.toInt() != 1)
        return Decisao::NaoVai;
    // A missing address leaves ok true and gives NaoVai; a failed read sets it false and gives
    // NaoLida.
    if (destinatario(idNota, nullptr, erro, &ok))
        return Decisao::Vai;
    return ok ? Decisao::NaoVai : Decisao::NaoLida;
}

void FilaEmail::enfileirarSeAvisar(qint64 idNota)
{
    if (!disponivel())
        return;
    QString erro;
    const Decisao d = decidir(idNota, &erro);
    if (d == Decisao::Vai) {
        enfileirar(idNota);
    } else if (d == Decisao::NaoLida) {
        // Sem saber se quem paga quer o e-mail, a nota espera a fila decidir.
        qWarning().noquote() << "[FilaEmail] a nota" << idNota
                             << "espera para ver se vai por e-mail:" << erro;
        // No key or deadline is written: rodar decides "decidir" rows before it looks at the
        // deadline, and enfileirar supplies both on a yes.
        marcar(idNota, QStringLiteral("decidir"),
            QStringLiteral("Não foi possível ler se quem paga quer a nota por e-mail; "
                           "tento de novo daqui a pouco."),
            QString());
        esperas().remove(idNota);
    }
}

// Only a failed query leaves `lido` false; a missing row or address is a definite no, which rodar
// turns into "falhou" rather than a retry. `lido` must not be null.
bool FilaEmail::destinatario(qint64 idNota, QString* email, QString* erro, bool* lido)
{
    QSqlQuery q;
    QString erroLido;
    *lido = Sql::executar(q,
        QStringLiteral("SELECT p.nome, p.email FROM nfse_notas n JOIN pessoas p ON p.id = "
                       "n.id_pessoa WHERE n.id = ?"),
        {idNota}, &erroLido);
    if (!*lido) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler quem paga a cota desta nota: ") + erroLido;
        return false;
    }
    if (!q.next()) {
        if (erro)
            *erro = QStringLiteral("Não encontrei quem paga a cota desta nota.");
        return false;
    }
    const QString endereco = q.value(1).toString().trimmed();
    if (endereco.isEmpty() || !endereco.contains(QLatin1Char('@'))
        || !endereco.contains(QLatin1Char('.'))) {
        if (erro)
            *erro
                = q.value(0).toString() + QStringLiteral(" não tem e-mail no cadastro (Pessoas).");
        return false;
    }
    if (email)
        *email = endereco;
    return true;
}

bool FilaEmail::naFila(qint64 idNota)
{
    bool ok = false;
    QString erro;
    const QString situacao = Sql::valor(QStringLiteral("SELECT email_situacao FROM nfse_notas "
                                                       "WHERE id = ?"),
        {idNota}, &ok, &erro)
                                 .toString();
    if (!ok) {
        // Sem saber, conta como na fila: pôr de novo trocaria a chave do envio.
        qWarning().noquote() << "[FilaEmail] situação da nota" << idNota << erro;
        return true;
    }
    return situacao == QLatin1String("fila");
}

void FilaEmail::marcar(
    qint64 idNota, const QString& situacao, const QString& mensagem, const QString& avisoId)
{
    marcarDoEnvio(idNota, QString(), situacao, mensagem, avisoId);
}

// A null chave drops the key test; an empty but non-null one is still compared. The result is true
// when a row was really changed, which aoResponder uses to learn whether its request is still the
// current one.
bool FilaEmail::marcarDoEnvio(qint64 idNota, const QString& chave, const QString& situacao,
    const QString& mensagem, const QString& avisoId)
{
    // The order follows the placeholders: situacao and avisoId appear twice because the SQL both
    // tests and stores them. The key comes last, to match the optional AND.
    QVariantList valores{
        situacao, mensagem, situacao, Relogio::agoraTexto(), avisoId, avisoId, idNota};
    if (!chave.isNull())
        valores << chave;
    int linhas = 0;
    QString erro;
    const bool gravou = Sql::executar(
        QStringLiteral("UPDATE nfse_notas SET email_situacao = ?, email_mensagem = ?, "
                       "email_enviado_em = CASE WHEN ? = 'enviado' THEN ? ELSE "
                       "email_enviado_em END, email_aviso_id = CASE WHEN ? = '' THEN "
                       "email_aviso_id ELSE ? END WHERE id = ?")
            + (chave.isNull() ? QString() : QStringLiteral(" AND email_chave = ?")),
        valores, &erro, &linhas);
    if (!gravou)
        qWarning().noquote() << "[FilaEmail] a situação do e-mail da nota" << idNota
                             << "não foi gravada:" << erro;
    emit mudou();
    return gravou && linhas > 0;
}

QString FilaEmail::situacaoTexto(qint64 idNota, bool* ok)
{
    QSqlQuery q;
    QString erro;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT email_situacao, email_mensagem, email_enviado_em FROM "
                       "nfse_notas WHERE id = ?"),
        {idNota}, &erro);
    if (!*ok) {
        qWarning().noquote() << "[FilaEmail] a situação do e-mail da nota" << idNota
                             << "não foi lida:" << erro;
        return QString();
    }
    if (!q.next())
        return QString();
    const QString situacao = q.value(0).toString();
    const QString mensagem = q.value(1).toString();
    if (situacao == QLatin1String("fila"))
        return QStringLiteral("⏳ Enviando por e-mail...")
            + (mensagem.isEmpty() ? QString() : QLatin1Char('\n') + mensagem);
    if (situacao == QLatin1String("decidir"))
        return QStringLiteral("⏳ ") + mensagem;
    if (situacao == QLatin1String("enviado")) {
        const QDateTime quando = QDateTime::fromString(q.value(2).toString(), formatoHora);
        return QStringLiteral("✅ Enviada por e-mail em ")
            + (quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"))
                                : q.value(2).toString())
            + QLatin1Char('.');
    }
    if (situacao == QLatin1String("falhou"))
        return QStringLiteral("❌ O e-mail não foi: ") + mensagem;
    return QString();
}

// "falhou" takes the note out of the queue until someone queues it again; asking for a pass here
// spares the next note the wait for the timer.
void FilaEmail::falhar(qint64 idNota, const QString& mensagem)
{
    marcar(idNota, QStringLiteral("falhou"), mensagem, QString());
    proximaEm(0);
}

// Each pass handles one note at most, deciding it or sending it. For a queued note, a read that
// failed puts it off, while a definite answer, such as no address or a cancelled note, fails it.
void FilaEmail::rodar()
{
    // O token vem do cofre de senhas, que pode demorar a responder (e segura a
    // tela enquanto isso): só é lido quando há uma nota para mandar.
    if (m_enviando || !PortaoDaRede::ehResponsavelOuSozinho())
        return;
    const qint64 agora = agoraMs();
    QSqlQuery q;
    QString erroLido;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id, email_prazo, email_situacao FROM nfse_notas WHERE "
                           "email_situacao IN ('fila', 'decidir') ORDER BY id"),
            {}, &erroLido)) {
        qWarning().noquote() << "[FilaEmail] fila não lida:" << erroLido;
        return;
    }
    qint64 id = 0;
    QString prazo;
    bool aDecidir = false;
    // A note still waiting doesn't block the ones after it: with 4 put off and 9 due, 9 is taken.
    // A note with no entry counts as 0 and is due.
    while (q.next()) {
        const qint64 candidato = q.value(0).toLongLong();
        if (esperas().value(candidato, 0) <= agora) {
            id = candidato;
            prazo = q.value(1).toString();
            aDecidir = q.value(2).toString() == QLatin1String("decidir");
            break;
        }
    }
    if (id <= 0 || !disponivel())
        return;
    // Uma leitura que falhou não manda nada: a nota fica na fila e volta depois.
    const auto adiar = [id](const QString& motivo) {
        qWarning().noquote() << "[FilaEmail] nota" << id << "fica para depois:" << motivo;
        esperas().insert(id, agoraMs() + 300000);
    };
    if (aDecidir) {
        const Decisao d = decidir(id, &erroLido);
        if (d == Decisao::NaoLida) {
            adiar(erroLido);
        } else if (d == Decisao::Vai) {
            enfileirar(id);
        } else {
            // An empty state takes the note out of the queue without calling it a failure.
            marcar(id, QString(), QString(), QString());
            proximaEm(0);
        }
        return;
    }

    const QDateTime limite = QDateTime::fromString(prazo, formatoHora);
    // A deadline that is missing or doesn't parse sets no limit.
    if (limite.isValid() && Relogio::agora() > limite) {
        bool ok = false;
        const QString ultima
            = Sql::valor(QStringLiteral("SELECT email_mensagem FROM nfse_notas WHERE id = ?"), {id},
                &ok, &erroLido)
                  .toString();
        if (!ok) {
            adiar(erroLido);
            return;
        }
        falhar(id,
            QStringLiteral("não deu para enviar em %1 dias.%2")
                .arg(QString::number(diasDePrazo),
                    ultima.isEmpty() ? QString() : QLatin1Char(' ') + ultima));
        return;
    }
    QString email, erro;
    bool lido = false;
    if (!destinatario(id, &email, &erro, &lido)) {
        if (!lido)
            adiar(erro);
        else
            falhar(id, erro);
        return;
    }
    Danfse::Dados d;
    // Loaded again at each attempt, so that a cancellation made while the note waited is noticed
    // below.
    if (!NfseDanfse::carregar(id, &d, &erro, &lido)) {
        if (!lido)
            adiar(erro);
        else
            falhar(id, erro);
        return;
    }
    if (d.cancelada) {
        falhar(id, QStringLiteral("a nota foi cancelada."));
        return;
    }
    const QByteArray pdf = Danfse::pdf(d);
    if (pdf.isEmpty()) {
        falhar(id, QStringLiteral("não foi possível montar o PDF da nota."));
        return;
    }
    QSqlQuery n;
    if (!Sql::executar(n,
            QStringLiteral("SELECT n.valor, p.nome, n.email_chave, n.id_grupo, n.lancamentos FROM "
                           "nfse_notas n LEFT JOIN pessoas p ON p.id = n.id_pessoa WHERE n.id = ?"),
            {id}, &erroLido)) {
        adiar(erroLido);
        return;
    }
    if (!n.next()) {
        falhar(id, QStringLiteral("Nota não encontrada."));
        return;
    }
    // id_grupo holds the issuer key: a condominium id, 0, -1, or -10 minus the person's id for
    // rents.
    const qint64 chaveEmissor = n.value(3).toLongLong();
    const QString chave = n.value(2).toString();
    QJsonObject dados;
    dados.insert(QStringLiteral("nome"), n.value(1).toString().left(120));
    QString unidade;
    if (!unidadeDaNota(chaveEmissor, n.value(4).toString(), d, &unidade, &erroLido)) {
        adiar(erroLido);
        return;
    }
    dados.insert(QStringLiteral("unidade"), unidade);
    dados.insert(QStringLiteral("tipo_nota"), tipoNota(chaveEmissor));
    if (chaveEmissor < -10 && !d.prestadorNome.trimmed().isEmpty())
        dados.insert(QStringLiteral("emitente"), d.prestadorNome.trimmed().left(120));
    dados.insert(QStringLiteral("competencia"), d.competencia);
    // valorServico is in reais; up to 0.004, less than half a cent, it counts as absent and the
    // row's value is used.
    dados.insert(QStringLiteral("valor_centavos"),
        d.valorServico > 0.004 ? Dinheiro::deReais(d.valorServico) : Dinheiro::deSql(n.value(0)));
    dados.insert(QStringLiteral("numero_nfse"), d.numeroNfse);
    dados.insert(QStringLiteral("chave_acesso"), d.chaveAcesso);
    dados.insert(QStringLiteral("nota_teste"), d.teste);
    QJsonObject anexo;
    anexo.insert(QStringLiteral("nome"), Danfse::nomeArquivo(d));
    anexo.insert(QStringLiteral("tipo"), QStringLiteral("application/pdf"));
    anexo.insert(QStringLiteral("conteudo_base64"), QString::fromLatin1(pdf.toBase64()));
    QJsonObject corpo;
    corpo.insert(QStringLiteral("tipo"), QStringLiteral("nota_fiscal"));
    corpo.insert(QStringLiteral("destino"), email);
    corpo.insert(QStringLiteral("dados"), dados);
    corpo.insert(QStringLiteral("anexo"), anexo);
    // Retries of the same queueing repeat the same key; enfileirar is what makes a new one.
    if (!chave.isEmpty())
        corpo.insert(QStringLiteral("chave_envio"), chave);

    QNetworkRequest pedido(QUrl(ApiHttp::urlBase() + QStringLiteral("/v1/avisos/email")));
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    pedido.setRawHeader(
        "Authorization", (QStringLiteral("Bearer ") + ApiHttp::tokenApi()).toUtf8());
    pedido.setTransferTimeout(60000);
    // Set before the post and cleared in aoResponder alone; an early return added between here and
    // the connect would stop the queue.
    m_enviando = true;
    QNetworkReply* r = m_rede->post(pedido, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    LeituraHttp::limitar(r, {qint64(1) << 20, 5 * 60 * 1000});
    // chave is captured as it was sent, since the row may have a new one by the time of the
    // answer. finished also comes after errors and the timeout, so m_enviando is released in those
    // cases too.
    connect(r, &QNetworkReply::finished, this, [this, r, id, chave] { aoResponder(r, id, chave); });
}

void FilaEmail::aoResponder(QNetworkReply* resposta, qint64 idNota, const QString& chave)
{
    resposta->deleteLater();
    m_enviando = false;
    const int status = LeituraHttp::status(resposta);
    const QJsonObject o = QJsonDocument::fromJson(LeituraHttp::corpo(resposta)).object();
    const QJsonValue aviso = o.value(QStringLiteral("aviso_id"));
    const QString avisoId = aviso.isDouble() ? QString::number(aviso.toInteger())
        : aviso.isString()                   ? aviso.toString()
                                             : QString();
    // The service answers that this key is still in progress. The note waits 30 seconds and the
    // pass comes after 31, so that the wait is over by then.
    if (status == 409
        && o.value(QStringLiteral("erro")).toString() == QLatin1String("chave_em_processamento")) {
        if (marcarDoEnvio(idNota, chave, QStringLiteral("fila"),
                QStringLiteral("o servidor ainda está terminando o envio anterior."), avisoId))
            esperas().insert(idNota, agoraMs() + 30000);
        proximaEm(31000);
        return;
    }
    // Both conditions are needed: a 200 without ok true goes on to the rules below.
    if (status == 200 && o.value(QStringLiteral("ok")).toBool()) {
        // If the note was queued again meanwhile, the key no longer matches, so it stays in "fila"
        // and goes out once more.
        marcarDoEnvio(idNota, chave, QStringLiteral("enviado"), QString(), avisoId);
        proximaEm(500);
        return;
    }
    // The service's own "tentar_de_novo" wins. Without it, 0, 429 and 5xx retry, so 503 gives
    // "minutos" and 400 gives "nao".
    QString decisao = o.value(QStringLiteral("tentar_de_novo")).toString();
    if (decisao.isEmpty())
        decisao = status == 0 || status == 429 || status >= 500 ? QStringLiteral("minutos")
                                                                : QStringLiteral("nao");
    const QString texto = textoDaResposta(status, o, LeituraHttp::erro(resposta),
        LeituraHttp::corte(resposta) != LeituraHttp::Corte::Nenhum);
    if (decisao != QLatin1String("nao")) {
        // "horas" waits one hour and any other value but "nao" five minutes. The wait is recorded
        // only if the row took the result, so a note queued again in flight isn't delayed.
        if (marcarDoEnvio(idNota, chave, QStringLiteral("fila"), texto, avisoId))
            esperas().insert(
                idNota, agoraMs() + (decisao == QLatin1String("horas") ? 3600000 : 300000));
    } else {
        marcarDoEnvio(idNota, chave, QStringLiteral("falhou"), texto, avisoId);
    }
    proximaEm(500);
}

} // namespace Nfse
