/*
 * Issues notes one at a time from a queue of line ids, reporting by signals. processarProxima
 * rereads the configuration and the line, refuses what cannot go, and settles the number and the
 * row in nfse_notas. enviar hands the note to OrvalisNfse::emitir, which gets the signed XML from
 * montarDps and returns the answer to gravarResultado, and that records it and schedules the next
 * line or a retry. The number is reserved and the XML stored before sending, so a note left
 * without an answer can be looked up later under the same Id.
 */
#include "NfseEmissor.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "FilaEmail.h"
#include "OrvalisNfse.h"
#include "Relogio.h"
#include "Sql.h"

#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

namespace Nfse {

namespace {

QString erroDoBanco(const QString& texto)
{
    return QStringLiteral("Erro ao gravar no banco: ") + texto;
}

// O Id da DPS (45 caracteres) pela regra do núcleo, igual para toda nota.
QString idDaDps(const Config& config, const std::string& documento, const QString& numero)
{
    // The record only carries the fields for idDps, so this type serves the agency's notes too,
    // although their DPS is of the other type.
    NfseCore::DpsCondominio d;
    d.tpAmb = config.ambiente.toStdString();
    d.cLocEmi = config.codMunicipio.toStdString();
    d.tipoPrestador = documento.size() == 11 ? "CPF" : "CNPJ";
    d.docPrestador = documento;
    d.serie = config.serie.toStdString();
    d.nDPS = numero.toStdString();
    return QString::fromStdString(NfseCore::idDps(d));
}

} // namespace

Emissor::Emissor(std::shared_ptr<NfseCore::Certificado> certificado, qint64 chave,
    QString competencia, QObject* parent)
    : QObject(parent)
    , m_certificado(std::move(certificado))
    , m_chave(chave)
    , m_competencia(std::move(competencia))
{
}

// Replaces the queue and restarts the totals that `terminou` reports. The first line is handled
// from the event loop, after this call has returned.
void Emissor::iniciar(const QList<qint64>& ids)
{
    m_fila = ids;
    m_emitidas = 0;
    m_comProblema = 0;
    proximaEm(0);
}

// Both are in milliseconds. The first is the wait after a recorded answer; the second is
// multiplied by the attempt number, so retries get further apart.
void Emissor::definirPausas(int depoisDaResposta, int porTentativa)
{
    m_pausaResposta = depoisDaResposta;
    m_pausaTentativa = porTentativa;
}

void Emissor::proximaEm(int ms)
{
    // With `this` as context, the timer does nothing if the object is destroyed first. Even at 0
    // ms the call goes through the event loop, so a long run of refused lines does not pile up on
    // the stack.
    QTimer::singleShot(ms, this, &Emissor::processarProxima);
}

// Closes the line as a problem and schedules the next one. The caller must return right after it,
// or the same line would go on while another is already scheduled.
void Emissor::recusar(qint64 idLinha, const QString& mensagem)
{
    ++m_comProblema;
    emit progresso(idLinha, QStringLiteral("rejeitada"), mensagem);
    proximaEm(0);
}

// Each way out either schedules the next step or, with the queue empty, emits `terminou`; a new
// exit that does neither would stall the queue. The checks come before a number is taken, so a
// refused line does not use one up.
void Emissor::processarProxima()
{
    if (m_fila.isEmpty()) {
        emit terminou(m_emitidas, m_comProblema);
        return;
    }
    const qint64 id = m_fila.takeFirst();
    bool leuConfig = false;
    m_config = carregarConfig(m_chave, &leuConfig);
    // A numeração e o certificado vêm daqui: com os padrões, a nota sairia com o
    // número 1 e gravá-la apagaria a configuração.
    if (!leuConfig) {
        recusar(id,
            QStringLiteral(
                "Não foi possível ler a configuração da nota fiscal; nada foi enviado."));
        return;
    }

    // Só a linha do id, refeita do banco: a nota não monta o mês todo.
    Linha linha;
    bool leu = false;
    if (!linhaDoMes(m_chave, m_competencia, m_config.ambiente, id, &linha, &leu)) {
        recusar(id,
            !leu ? QStringLiteral("Não foi possível ler a cobrança e a nota desta linha; nada foi "
                                  "enviado.")
                : m_chave > 0 ? QStringLiteral("Nada a cobrar desta unidade neste mês.")
                              : QStringLiteral("Sem valor a cobrar neste mês."));
        return;
    }
    // A line already issued counts as done without contacting Sefin, so running the same ids again
    // does not issue them twice.
    if (linha.situacao == QLatin1String("emitida")) {
        ++m_emitidas;
        emit progresso(id, QStringLiteral("emitida"), QStringLiteral("Já emitida."));
        proximaEm(0);
        return;
    }
    // Clearing the id and the number sends the line down the path of a new note: it gets its own
    // number and row, and the cancelled row stays as it was.
    if (linha.situacao == QLatin1String("cancelada")) {
        linha.idNota = 0;
        linha.nDps.clear();
        linha.situacao.clear();
    }
    const QString problemas = validarLinha(linha);
    if (!problemas.isEmpty()) {
        recusar(id, problemas);
        return;
    }
    bool leuNome = false;
    m_nomePrestador = nomeDoPrestador(m_chave, &leuNome);
    // O nome entra na descrição e, no condomínio, é o emitente da nota.
    if (!leuNome) {
        recusar(id,
            QStringLiteral("Não foi possível ler o nome de quem emite a nota; nada foi "
                           "enviado."));
        return;
    }
    // Uma alíquota gravada antes de a tela conferir o campo vale pela mesma regra.
    if (const QString p = problemaDaAliquotaIss(m_config.aliquotaIss);
        m_config.tribIssqn == QLatin1String("1") && !p.isEmpty()) {
        recusar(id,
            p
                + QStringLiteral(" Corrija a alíquota nas configurações da nota (\"Configurar a "
                                 "nota...\", na tela da NFS-e) e emita de novo."));
        return;
    }
    // 'pendente' means an earlier DPS may have reached Sefin without its answer being recorded, so
    // emitir is told to ask before sending.
    const bool consultarAntes = linha.situacao == QLatin1String("pendente");
    const std::string& documento = m_certificado->documento;

    // This copy may take on the series of an older note, while m_config keeps the current one.
    Config config = m_config;
    qint64 idNota = linha.idNota;
    QString numero = linha.nDps;
    QString idDps;
    // A row with a number is used again. One whose number enviar has cleared goes to the other
    // branch and gets a new number and a new row.
    if (idNota > 0 && !numero.isEmpty()) {
        // Nota pendente já assinada: a pergunta e o reenvio vão com o Id e a série
        // com que ela saiu; outro Id seria outra nota na Sefin.
        QSqlQuery q;
        QString erro;
        // Sem o Id guardado, a consulta iria com o de agora e acharia outra nota.
        if (consultarAntes
            && !Sql::executar(q,
                QStringLiteral("SELECT id_dps, serie FROM nfse_notas WHERE id = ?"), {idNota},
                &erro)) {
            qWarning().noquote() << "[Nfse] o Id da nota" << idNota << "não foi lido:" << erro;
            recusar(id,
                QStringLiteral("Não foi possível ler com que Id esta nota foi enviada à Sefin; "
                               "nada foi enviado."));
            return;
        }
        // A row that is not pending, such as a rejected one, keeps its number but gets its Id from
        // the current configuration further down.
        if (consultarAntes && q.next() && !q.value(0).toString().isEmpty()) {
            const QString guardado = q.value(0).toString();
            // The stored series goes back in before the Id is recomputed, so a series changed in
            // the settings meanwhile does not by itself cause a mismatch.
            if (!q.value(1).toString().isEmpty())
                config.serie = q.value(1).toString();
            idDps = idDaDps(config, documento, numero);
            if (idDps != guardado) {
                recusar(id,
                    QStringLiteral("Esta nota foi enviada à Sefin com o Id %1, e o certificado "
                                   "ou o município de agora dão outro. Volte a configuração de "
                                   "quando ela foi enviada para confirmar se foi emitida.")
                        .arg(guardado));
                return;
            }
        }
    } else {
        // The reference makes the increment change m_config itself, which salvarConfig then
        // writes: with proximoProducao at 41, the note takes "41" and 42 is saved. Test and
        // production count separately.
        qint64& contador = m_config.ambiente == QLatin1String("1") ? m_config.proximoProducao
                                                                   : m_config.proximoTeste;
        numero = QString::number(contador);
        ++contador;
        QString erro;
        // O contador vai ao banco antes da linha: se não foi, nada é inserido
        // (o número seria usado de novo pela próxima nota).
        if (!salvarConfig(m_config, &erro)) {
            // The new count was not stored, and the next line reloads the configuration, so it
            // starts from the same number again.
            recusar(id, erroDoBanco(erro));
            return;
        }
        config = m_config;
        idNota = DbLocal::novoId(QStringLiteral("nfse_notas"), &erro);
        if (idNota <= 0
            || !Sql::executar(QStringLiteral("INSERT INTO nfse_notas (id, id_grupo, id_cota, "
                                             "id_pessoa, competencia, ambiente, valor, serie, "
                                             "n_dps, situacao, criado_em) VALUES (?, ?, ?, ?, ?, "
                                             "?, ?, ?, ?, 'pendente', ?)"),
                {idNota, m_chave, linha.idCota, linha.idPessoa, m_competencia, config.ambiente,
                    Dinheiro::paraSql(linha.valor), config.serie, numero, Relogio::agoraTexto()},
                &erro)) {
            recusar(id, erroDoBanco(erro));
            return;
        }
    }
    if (idDps.isEmpty())
        idDps = idDaDps(config, documento, numero);
    emit progresso(id, QStringLiteral("enviando"), QStringLiteral("Enviando..."));
    enviar(linha, idNota, numero, idDps, consultarAntes, config);
}

void Emissor::enviar(const Linha& linha, qint64 idNota, const QString& nDps, const QString& idDps,
    bool consultarAntes, const Config& config)
{
    // The pointer becomes null when the Emissor is destroyed, so both callbacks test it before
    // touching the object.
    const QPointer<Emissor> eu(this);
    const qint64 idLinha = idDaLinha(linha);
    OrvalisNfse::emitir(
        m_certificado, config.ambiente, idDps, consultarAntes,
        [eu, linha, idNota, nDps, idDps, config](QString* erro) {
            if (!eu) {
                *erro = QStringLiteral("A emissão foi interrompida.");
                return std::string();
            }
            return eu->montarDps(linha, idNota, nDps, idDps, config, erro);
        },
        [eu, idLinha, idNota](const OrvalisNfse::Resposta& r) {
            if (!eu)
                return;
            // Without a number, the row makes processarProxima take a new one the next time it
            // reads this line.
            if (r.numeroJaUsado) {
                QString erro;
                if (!Sql::executar(QStringLiteral("UPDATE nfse_notas SET n_dps = '' WHERE id = ?"),
                        {idNota}, &erro))
                    qWarning().noquote() << "[Nfse] liberar o número usado da DPS:" << erro;
            }
            eu->gravarResultado(idLinha, idNota, r.situacao, r.mensagem, r.chaveAcesso,
                r.nfseXmlGZipB64, r.repetir);
        },
        this);
}

// Returns the signed XML, or an empty string with the reason in `erro`. Validation, signing and
// saving must all succeed for the XML to be returned.
std::string Emissor::montarDps(const Linha& linha, qint64 idNota, const QString& nDps,
    const QString& idDps, const Config& config, QString* erro)
{
    const QString descricao
        = descricaoDaNota(config.descricaoModelo, linha, m_competencia, m_nomePrestador);
    QStringList ids;
    for (qint64 l : linha.lancamentos)
        ids << QString::number(l);
    const QString documento = QString::fromStdString(m_certificado->documento);
    std::string mensagem;
    std::string xml;
    // Both branches sign only when validar has no complaint. A failed validation or signature
    // leaves the XML empty, and the single test below handles both.
    if (config.chave <= 0) {
        bool lido = false;
        const NfseCore::Dps d
            = preencherDps(linha, config, documento, nDps, m_competencia, &lido, erro);
        if (!lido)
            return std::string();
        mensagem = NfseCore::validar(d);
        if (mensagem.empty())
            xml = NfseCore::gerarDps(d, *m_certificado, mensagem);
    } else {
        const NfseCore::DpsCondominio d = preencherDpsCondominio(
            linha, config, documento, nDps, m_competencia, m_nomePrestador);
        mensagem = NfseCore::validar(d);
        if (mensagem.empty())
            xml = NfseCore::gerarDps(d, *m_certificado, mensagem);
    }
    if (xml.empty()) {
        *erro = QString::fromStdString(mensagem);
        return std::string();
    }
    // A DPS só vai depois de o Id e o XML estarem guardados na linha; a série
    // também, para a nota impressa mostrar a que foi enviada.
    QString falha;
    // A rejected row goes back to 'pendente' here, so if the program stops before the answer, the
    // next run asks Sefin before sending again.
    if (!Sql::executar(
            QStringLiteral("UPDATE nfse_notas SET valor = ?, descricao = ?, id_dps = ?, dps_xml "
                           "= ?, lancamentos = ?, id_pessoa = ?, serie = ?, situacao = 'pendente' "
                           "WHERE id = ?"),
            {Dinheiro::paraSql(linha.valor), descricao, idDps, QString::fromStdString(xml),
                ids.join(QLatin1Char(',')), linha.idPessoa, config.serie, idNota},
            &falha)) {
        *erro = erroDoBanco(falha);
        return std::string();
    }
    return xml;
}

// Either schedules another attempt at the same line or records the final answer and moves on. A
// pending answer marked for repeating takes the first path while attempts remain.
void Emissor::gravarResultado(qint64 idLinha, qint64 idNota, const QString& situacao,
    const QString& mensagem, const QString& chaveAcesso, const QString& nfseXml, bool repetir)
{
    if (situacao == QLatin1String("pendente") && repetir) {
        // A line not seen before starts at 0. The first failure makes n 1 and announces attempt 2
        // of 5; the fourth makes n 4 and announces attempt 5; a fifth finds 4 stored and falls
        // through to the final record.
        int& tentativas = m_tentativas[idLinha];
        if (tentativas <= 3) {
            const int n = ++tentativas;
            QString erro;
            if (!Sql::executar(QStringLiteral("UPDATE nfse_notas SET situacao = 'pendente', "
                                              "mensagens = ? WHERE id = ?"),
                    {mensagem, idNota}, &erro))
                qWarning().noquote() << "[Nfse] gravar resultado:" << erro;
            emit progresso(idLinha, QStringLiteral("aguardando"),
                QStringLiteral("A Sefin não respondeu direito; tentando de novo em %1 s "
                               "(tentativa %2 de 5).\n%3")
                    .arg(QString::number(10 * n), QString::number(n + 1), mensagem));
            // The line returns to the front, and nothing else is scheduled meanwhile, so the rest
            // of the queue waits. On the retry the row is read again as 'pendente', which makes
            // emitir ask first.
            QTimer::singleShot(m_pausaTentativa * n, this, [this, idLinha] {
                m_fila.prepend(idLinha);
                processarProxima();
            });
            return;
        }
    }
    QString erro;
    const QString agora = Relogio::agoraTexto();
    // An empty key or XML keeps what the row already has, so a rejection does not erase stored
    // data. Each of these values is bound twice, once for the test and once for the assignment,
    // and the list must follow that order.
    if (!Sql::executar(
            QStringLiteral("UPDATE nfse_notas SET situacao = ?, mensagens = ?, chave_acesso = "
                           "CASE WHEN ? = '' THEN chave_acesso ELSE ? END, nfse_xml_gz_b64 = CASE "
                           "WHEN ? = '' THEN nfse_xml_gz_b64 ELSE ? END, emitida_em = CASE WHEN ? "
                           "= 'emitida' THEN ? ELSE emitida_em END WHERE id = ?"),
            {situacao, mensagem, chaveAcesso, chaveAcesso, nfseXml, nfseXml, situacao, agora,
                idNota},
            &erro))
        qWarning().noquote() << "[Nfse] gravar resultado:" << erro;
    if (situacao == QLatin1String("emitida")) {
        ++m_emitidas;
        // This comes after the row is updated, since the e-mail's PDF is built from what
        // nfse_notas holds.
        FilaEmail::instancia()->enfileirarSeAvisar(idNota);
    } else {
        // A note still pending after the last attempt is counted here as well, not just the
        // rejected ones.
        ++m_comProblema;
    }
    emit progresso(idLinha, situacao, mensagem);
    // This pause applies after Sefin has answered; lines refused before sending move on at once.
    proximaEm(m_pausaResposta);
}

} // namespace Nfse
