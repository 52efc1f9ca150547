// O que o celular lançou: as páginas do registro no serviço, cada arquivo
// decifrado e aplicado à vistoria, e a confirmação de até onde chegou. Uma
// busca por vez no programa inteiro; cada passo parte da resposta do anterior.
#include "VistoriaCampo.h"

#include "ApiHttp.h"
#include "Dinheiro.h"
#include "DoServico.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"
#include "Vistorias.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlRecord>
#include <QUrl>

#include <memory>

namespace VistoriaCampo {

namespace {

// Brings the phone's entries into the inspection through a chain of callbacks. receber starts
// receberPagina; lerPagina loads the entries and processar walks them, asking for files through
// pedir and handing each reply to aplicar, which commits one entry per transaction before proximo
// moves on. At the end of a page processar confirms the highest settled number, and confirmado
// asks for the next page or ends. The shared Recebimento carries the state between replies, and
// terminar closes the run and releases the global flag.
constexpr int limiteMs = 120000;
// The same number is the limit requested, the cut applied by lerLancamentos and the bound given to
// seqPlausivel, so the three have to change together.
constexpr int porPagina = 200;
// O maior arquivo do celular que se baixa (uma foto grande com folga) e a
// maior página do registro.
constexpr qint64 maiorArquivo = qint64(32) << 20;
// 4 MiB, or 4,194,304 bytes, which leaves about 20,900 bytes for each of the 200 entries.
constexpr qint64 maiorPagina = qint64(4) << 20;

// Set by receber and cleared only by terminar, so each path of a started run has to end there;
// otherwise later calls would be refused. It has no lock, so the calls and the network replies
// have to share one thread.
bool g_recebendo = false;

// The state of one run, across its pages. The network callbacks hold shared pointers to it, which
// keep it alive while a reply is pending, even after the run has ended.
struct Recebimento
{
    // A copy taken at the start. confirmado advances its ultimaSeq in memory, and the next page is
    // requested from there.
    Sessao sessao;
    // The totals of the whole run, not of a page. aplicar puts the previous values back when an
    // entry is rolled back.
    Recebido contas;
    RespostaRecebimento resposta;
    QList<Entrada> entradas;
    bool mais = false;
    // The highest order number settled on this page. It starts at the session's ultimaSeq and is
    // sent to the service only when the page ends.
    qint64 ateSeq = 0;
    // Uma gravação ou leitura no banco que falhou: a entrada volta atrás
    // inteira e a busca para sem confirmar nada da página.
    QString falha;
    // Os ids das entradas que já entraram nesta sessão (lidos no começo da
    // página): não se baixam nem se aplicam de novo.
    QSet<QString> aplicadas;
    // Os arquivos campo que saem quando a entrada é confirmada no banco.
    QStringList apagarDepois;
    // As fotos que entraram nesta busca: a metade que volta depois (a página
    // aplicada de novo) não fica esperando a outra.
    QSet<QString> fotosQueEntraram;
    // O arquivo da entrada seguinte já vem pela rede enquanto a atual é
    // aplicada; a resposta que chega antes da vez espera aqui, na ordem.
    struct Chegada
    {
        int status = 0;
        QByteArray corpo;
        QJsonObject json;
        QString erro;
    };
    // The index whose reply may be applied on arrival; -1 until processar reaches an entry that
    // needs its file.
    int atual = -1;
    // Indexes already requested on this page: each entry is asked for first as the next one and
    // again as the current one, and only the first time makes a request.
    QSet<int> pedidas;
    QHash<int, Chegada> chegadas;
    bool terminada = false;
};
using Estado = std::shared_ptr<Recebimento>;

void receberPagina(const Estado& e);
void processar(const Estado& e, int indice);

// The flag is cleared before resposta runs, so the callback can start another receber straight
// away.
void terminar(const Estado& e, bool ok, const QString& erro)
{
    // Um arquivo que ainda vem pela rede é largado quando chegar.
    e->terminada = true;
    e->chegadas.clear();
    g_recebendo = false;
    e->resposta(ok, e->contas, ok ? QString() : erro);
}

// Only the first reason is kept, since later ones tend to follow from it. Noting it does not stop
// anything by itself: the caller returns, and aplicar or proximo then sees falha and ends the run.
void anotarFalha(const Estado& e, const QString& motivo)
{
    if (e->falha.isEmpty())
        e->falha = QStringLiteral("Não consegui gravar o que veio do celular: ") + motivo;
}

void anotarLeitura(const Estado& e, const QString& motivo)
{
    if (e->falha.isEmpty())
        e->falha = QStringLiteral("Não consegui ler a vistoria para aplicar o que veio do "
                                  "celular: ")
            + motivo;
}

// O cômodo é desta vistoria; a leitura que falha para a busca (e vale como não).
bool comodoDaquiLido(const Estado& e, qint64 idComodo)
{
    // ok tells a failed read from a room that belongs elsewhere; the first ends the run, the
    // second only leaves the entry out.
    bool ok = false;
    const bool daqui = comodoDaVistoria(idComodo, e->sessao.idVistoria, &ok);
    if (!ok)
        anotarLeitura(e, QStringLiteral("o cômodo não pôde ser conferido."));
    return ok && daqui;
}

// A entrada que não entra fica anotada com o motivo: o resumo a nomeia e a
// confirmação pode passar por ela sem que se perca em silêncio.
void recusar(const Estado& e, const Entrada& en, const QString& motivo)
{
    // Called from aplicarConteudo, this insert belongs to the entry's transaction; from the other
    // places it is written on its own. If the note cannot be saved the run stops, so the refusal
    // is not confirmed unrecorded.
    ++e->contas.naoLidos;
    const QString id = en.id.left(80);
    e->contas.recusados << QStringLiteral("\"%1\" (%2)").arg(id, motivo);
    QString erro;
    if (!Sql::executar(QStringLiteral("INSERT OR REPLACE INTO vistoria_campo_recusadas (codigo, "
                                      "seq, id_entrada, motivo, recusada_em) VALUES (?, ?, ?, "
                                      "?, ?)"),
            {e->sessao.codigo, en.seq, id, motivo, Relogio::agoraTexto()}, &erro))
        anotarFalha(
            e, QStringLiteral("o envio recusado \"%1\" não foi anotado (%2).").arg(id, erro));
}

void proximo(const Estado& e, int indice)
{
    // A failure noted on the way ends the run here, before the order number counts as settled.
    if (!e->falha.isEmpty())
        return terminar(e, false, e->falha);
    // An entry sent again can have a lower number: with ateSeq at 10, a repeated 9 leaves it at
    // 10.
    e->ateSeq = qMax(e->ateSeq, e->entradas.at(indice).seq);
    processar(e, indice + 1);
}

// A entrada vai ser baixada: número de ordem válido e depois do último, nome
// simples e ainda não aplicada nesta sessão.
bool aBaixar(const Estado& e, int indice)
{
    // These are the tests processar makes before it asks for a file, repeated here because the
    // entry ahead is requested before its turn.
    const Entrada& en = e->entradas.at(indice);
    return DoServico::seqPlausivel(en.seq, e->sessao.ultimaSeq, porPagina)
        && DoServico::nomeSimples(en.id) && !e->aplicadas.contains(en.id);
}

// Turns the room reference of an entry into a room id of this inspection, creating the room when
// needed. A number is an existing id and a text is a provisional one from the phone. The result 0
// means nothing to apply, and falha tells whether that came from a failure. It runs inside the
// transaction opened by aplicar.
qint64 resolverComodo(const Estado& e, const QJsonObject& o)
{
    const qint64 idVistoria = e->sessao.idVistoria;
    const QJsonValue id = o.value(QStringLiteral("id_comodo"));
    if (id.isDouble()) {
        // A numeric id is accepted only if the room belongs to this inspection; it never creates
        // one.
        const qint64 n = idNumerico(id);
        return n > 0 && comodoDaquiLido(e, n) ? n : 0;
    }
    const QString provisorio = idProvisorio(id);
    if (provisorio.isEmpty())
        return 0;
    bool ok = false;
    const qint64 real = idReal(e->sessao.codigo, provisorio, &ok);
    if (!ok) {
        anotarLeitura(e, QStringLiteral("o cômodo do celular não pôde ser achado."));
        return 0;
    }
    if (real > 0) {
        // A mapped room that is no longer in the inspection falls through: a new room is created
        // and the provisional id is pointed at it.
        const bool daqui = comodoDaquiLido(e, real);
        // Without this test a failed read would look like a missing room and create a duplicate.
        if (!e->falha.isEmpty())
            return 0;
        if (daqui)
            return real;
    }
    QString nome = lerTexto(o, QStringLiteral("comodo_nome")).trimmed().left(60);
    if (nome.isEmpty())
        nome = QStringLiteral("Cômodo novo");
    const qint64 novo = Vistorias::adicionarComodo(idVistoria, nome, false);
    if (novo <= 0) {
        anotarFalha(e, QStringLiteral("o cômodo \"%1\" não entrou na vistoria.").arg(nome));
        return 0;
    }
    // Without the mapping, the next entry with the same provisional id would create a second room.
    // The failure noted here makes aplicar roll back the room too.
    if (!gravarIdReal(e->sessao.codigo, provisorio, novo)) {
        anotarFalha(
            e, QStringLiteral("o cômodo \"%1\" entrou, mas o celular não vai achá-lo.").arg(nome));
        return 0;
    }
    ++e->contas.comodosNovos;
    return novo;
}

// Uma das metades da foto: o arquivo (idComodo < 0) ou a descrição.
bool registrarFoto(
    const QString& codigo, const QString& arquivo, qint64 idComodo, const QString& fotoEntrada)
{
    // Each half is an upsert that touches only its own columns, so the order of arrival does not
    // matter. If the description came first with room 7, the file later sets tem_arquivo to 1 and
    // the 7 stays.
    QString erro;
    const bool ok = idComodo < 0
        ? Sql::executar(
            QStringLiteral("INSERT INTO vistoria_campo_fotos (codigo, arquivo, tem_arquivo) "
                           "VALUES (?, ?, 1) ON CONFLICT (codigo, arquivo) DO UPDATE SET "
                           "tem_arquivo = 1"),
            {codigo, arquivo}, &erro)
        : Sql::executar(
            QStringLiteral("INSERT INTO vistoria_campo_fotos (codigo, arquivo, id_comodo, "
                           "foto_entrada) VALUES (?, ?, ?, ?) ON CONFLICT (codigo, arquivo) DO "
                           "UPDATE SET id_comodo = excluded.id_comodo, foto_entrada = "
                           "excluded.foto_entrada"),
            {codigo, arquivo, idComodo, fotoEntrada}, &erro);
    if (!ok)
        qWarning() << "[VistoriaCampo] a foto do celular não foi anotada:" << erro;
    return ok;
}

// Junta as duas metades quando as duas chegaram. false quando a foto não pôde
// ser gravada: a busca para e a foto espera a próxima.
bool tentarFoto(const Estado& e, const QString& arquivo, QString* erro)
{
    const QString& codigo = e->sessao.codigo;
    const qint64 idVistoria = e->sessao.idVistoria;
    bool ok = false;
    const auto l = Sql::linhas(QStringLiteral("SELECT id_comodo, tem_arquivo, foto_entrada FROM "
                                              "vistoria_campo_fotos WHERE codigo = ? AND "
                                              "arquivo = ?"),
        {codigo, arquivo}, &ok);
    // The result is true even here, because falha already carries the problem; false is kept for
    // the case that fills erro.
    if (!ok) {
        anotarLeitura(e, QStringLiteral("a foto que esperava a outra metade não pôde ser lida."));
        return true;
    }
    if (l.isEmpty())
        return true;
    const qint64 idComodo = l.first().value(0).toLongLong();
    const QString fotoEntrada = l.first().value(2).toString();
    // One half is still to come, so the row stays waiting and the other half will call this again.
    if (idComodo <= 0 || l.first().value(1).toInt() != 1)
        return true;
    const QString caminho = caminhoFotoCampo(idVistoria, arquivo);
    const bool daqui = comodoDaquiLido(e, idComodo);
    if (!e->falha.isEmpty())
        return true;
    if (!daqui) {
        qWarning() << "[VistoriaCampo] foto do celular não entrou: o cômodo saiu da vistoria";
    } else {
        // The outcome is chosen by the text of motivo. A photo that "já está" counts as entered
        // but is not added to the total, "Não consegui gravar a foto" stops the run, and any other
        // reason is logged and the wait is dropped. A change in the wording of those messages
        // changes what happens here.
        QString motivo;
        const QString id = Vistorias::adicionarFoto(idVistoria, idComodo, caminho, &motivo);
        if (!id.isEmpty() || motivo.contains(QStringLiteral("já está")))
            e->fotosQueEntraram.insert(arquivo);
        if (!id.isEmpty()) {
            ++e->contas.fotos;
            // The link to the entry photo is optional: if it is not valid or cannot be set, the
            // photo stays in and is still counted.
            if (Vistorias::idFotoValido(fotoEntrada)
                && !Vistorias::definirFotoBase(idVistoria, id, fotoEntrada))
                qWarning() << "[VistoriaCampo] a foto do celular entrou sem o ponto da entrada";
        } else if (motivo.startsWith(QStringLiteral("Não consegui gravar a foto"))) {
            *erro = motivo;
            return false;
        } else if (!motivo.contains(QStringLiteral("já está"))) {
            qWarning().noquote() << "[VistoriaCampo] foto do celular não entrou:" << motivo;
        }
    }
    // O arquivo campo só sai quando a entrada estiver confirmada no banco.
    e->apagarDepois << caminho;
    // Part of the same transaction as the photo, so if this fails both go back and the two halves
    // are still waiting.
    if (!Sql::executar(
            QStringLiteral("DELETE FROM vistoria_campo_fotos WHERE codigo = ? AND arquivo = ?"),
            {codigo, arquivo}))
        anotarFalha(e, QStringLiteral("a foto entrou, mas a espera dela não saiu."));
    return true;
}

// Finds or creates the item, reads its current row, changes what the phone sent and saves it
// whole. It runs inside the transaction of aplicar, so a failure noted at any step also undoes a
// room or item created on the way.
void aplicarItem(const Estado& e, const QJsonObject& o)
{
    // The room comes first because a new item needs its id; an item entry can therefore create its
    // room without a separate room entry.
    const qint64 idComodo = resolverComodo(e, o);
    if (idComodo <= 0)
        return;
    const QJsonValue id = o.value(QStringLiteral("id_item"));
    qint64 idItem = idNumerico(id);
    // Only an id that is not a number is looked up as provisional; a numeric one never creates an
    // item.
    const QString provisorio = id.isDouble() ? QString() : idProvisorio(id);
    if (!provisorio.isEmpty()) {
        bool lido = false;
        idItem = idReal(e->sessao.codigo, provisorio, &lido);
        if (!lido)
            return anotarLeitura(e, QStringLiteral("o item do celular não pôde ser achado."));
        // First time this provisional id appears: the item is created and mapped, so later entries
        // with the same id change this item and do not add another.
        if (idItem <= 0) {
            QString nome = lerTexto(o, QStringLiteral("item_nome")).trimmed().left(80);
            if (nome.isEmpty())
                nome = QStringLiteral("Item novo");
            idItem = Vistorias::adicionarItem(idComodo, nome);
            if (idItem <= 0)
                return anotarFalha(e, QStringLiteral("o item \"%1\" não entrou.").arg(nome));
            if (!gravarIdReal(e->sessao.codigo, provisorio, idItem))
                return anotarFalha(e,
                    QStringLiteral("o item \"%1\" entrou, mas o celular não vai achá-lo.")
                        .arg(nome));
        }
    }
    if (idItem <= 0)
        return;
    bool achou = false;
    Vistorias::Item item;
    // The room is part of the filter, so an item id from another room finds nothing. The repair
    // value is read although the phone does not send it, because salvarItem receives the whole
    // item.
    if (!Sql::percorrerPreparado(QStringLiteral("SELECT nome, estado, observacao, valor_reparo "
                                                "FROM vistoria_itens WHERE id = ? AND "
                                                "id_comodo = ?"),
            {idItem, idComodo}, [&](const QSqlQuery& q) {
                item = {idItem, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    Dinheiro::deSql(q.value(3))};
                achou = true;
            }))
        return anotarLeitura(e, QStringLiteral("o item não pôde ser lido."));
    if (!achou)
        return;
    const QJsonValue estado = o.value(QStringLiteral("estado"));
    // A state that is not in the list is ignored and the current one stays.
    if (estado.isString()) {
        for (const auto& par : Vistorias::estados())
            if (par.first == estado.toString())
                item.estado = par.first;
    }
    // Present but empty clears the note; absent leaves it as it was. The name below differs: a
    // blank name is ignored.
    if (o.contains(QStringLiteral("observacao")))
        item.observacao = lerTexto(o, QStringLiteral("observacao"));
    const QString nome = lerTexto(o, QStringLiteral("item_nome")).trimmed().left(80);
    if (!nome.isEmpty())
        item.nome = nome;
    if (!Vistorias::salvarItem(item))
        return anotarFalha(e, QStringLiteral("o item \"%1\" não foi salvo.").arg(item.nome));
    // Counts applied entries, not distinct items: two changes to the same item add 2.
    ++e->contas.itens;
}

// Loads the inspection, replaces only the fields the phone sent and saves it whole, so the rest of
// the record passes through unchanged.
void aplicarCabecalho(const Estado& e, const QJsonObject& o)
{
    bool lido = false;
    QString erro;
    Vistorias::Vistoria v = Vistorias::carregar(e->sessao.idVistoria, &lido, &erro);
    if (!lido)
        return anotarFalha(e, erro);
    if (v.id <= 0)
        return;
    // Ties each JSON name to a field of v by pointer, so v has to outlive the loop.
    const std::pair<const char*, QString*> campos[] = {{"leitura_agua", &v.leitura_agua},
        {"leitura_luz", &v.leitura_luz}, {"leitura_gas", &v.leitura_gas}, {"chaves", &v.chaves},
        {"observacoes", &v.observacoes}};
    for (const auto& [nome, campo] : campos)
        if (o.contains(QLatin1String(nome)))
            *campo = lerTexto(o, QLatin1String(nome));
    if (!Vistorias::salvar(v, &erro))
        return anotarFalha(e, erro);
    e->contas.cabecalho = true;
}

// The description half of a photo: it names the file, the room and perhaps the entry photo it
// matches. The file half comes as its own entry, whose id is the name used here.
void aplicarDescricaoDeFoto(const Estado& e, const QJsonObject& o, QString* erro)
{
    const QString arquivo = o.value(QStringLiteral("arquivo")).toString();
    const qint64 idComodo = resolverComodo(e, o);
    if (arquivo.isEmpty() || idComodo <= 0 || !DoServico::nomeSimples(arquivo))
        return;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    QString fotoEntrada = o.value(QStringLiteral("foto_entrada")).toString();
    // A value that is not 16 lowercase hex digits is dropped and the photo goes in without an
    // entry point.
    if (!hex.match(fotoEntrada).hasMatch())
        fotoEntrada.clear();
    if (!registrarFoto(e->sessao.codigo, arquivo, idComodo, fotoEntrada))
        return anotarFalha(e, QStringLiteral("a foto não foi anotada."));
    // The return value is not needed: a failure is already in erro or in falha, and aplicar looks
    // at both.
    tentarFoto(e, arquivo, erro);
}

// O conteúdo decifrado de uma entrada, aplicado à vistoria.
void aplicarConteudo(const Estado& e, const Entrada& en, const QByteArray& texto, QString* erro)
{
    if (en.tipo == QLatin1String("foto") && e->fotosQueEntraram.contains(en.id))
        return; // já entrou, juntada com a descrição nesta mesma busca
    // Here the type comes from the entry list and means the image bytes themselves, so it is
    // handled before any JSON parsing. The "foto" found inside the JSON further down is the
    // description.
    if (en.tipo == QLatin1String("foto")) {
        if (!registrarFoto(e->sessao.codigo, en.id, -1, {}))
            return anotarFalha(e, QStringLiteral("a foto não foi anotada."));
        tentarFoto(e, en.id, erro);
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(texto);
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.isEmpty())
        return recusar(e, en, QStringLiteral("não é um envio que eu entenda"));
    const QString tipo = o.value(QStringLiteral("tipo")).toString();
    if (tipo == QLatin1String("comodo"))
        resolverComodo(e, o);
    else if (tipo == QLatin1String("vistoria"))
        aplicarCabecalho(e, o);
    else if (tipo == QLatin1String("foto"))
        aplicarDescricaoDeFoto(e, o, erro);
    else if (tipo == QLatin1String("item"))
        aplicarItem(e, o);
}

// A resposta do arquivo de uma entrada. A entrada entra numa transação com o
// que ela cria, os ids que mapeia e a marca de aplicada: uma queda no meio não
// deixa metade, e a mesma entrada servida de novo não volta a entrar.
void aplicar(const Estado& e, int indice, int status, const QByteArray& corpo,
    const QJsonObject& json, const QString& erroRede)
{
    const Entrada en = e->entradas.at(indice);
    // No answer or a server error may pass, so the run stops without confirming and the entry can
    // be requested again. Other statuses, such as 404, refuse this entry and go on.
    if (status == 0 || status >= 500)
        return terminar(e, false, mensagemErro(status, json, erroRede));
    if (status != 200) {
        recusar(e, en, QStringLiteral("o serviço respondeu %1 ao pedir o arquivo").arg(status));
        return proximo(e, indice);
    }
    // The hash is of the encrypted body, so it is checked before decryption. An entry without a
    // hash skips this test and depends on the envelope's tag.
    if (!en.sha256.isEmpty() && en.sha256 != sha256Hex(corpo)) {
        recusar(e, en, QStringLiteral("o arquivo chegou diferente do que o celular mandou"));
        return proximo(e, indice);
    }
    bool ok = false;
    // The label includes the entry id, so a file served under another id fails here even with the
    // right key.
    const QByteArray texto
        = decifrar(e->sessao.chave, rotuloArquivo(e->sessao.codigo, en.id), corpo, &ok);
    if (!ok) {
        qWarning().noquote() << QStringLiteral(
            "[VistoriaCampo] um arquivo do celular não decifrou (seq %1)")
                                    .arg(en.seq);
        recusar(e, en, QStringLiteral("não abriu com a chave desta vistoria"));
        return proximo(e, indice);
    }

    Transacao t(Transacao::Imediata);
    if (!t.aberta())
        return terminar(
            e, false, QStringLiteral("Não consegui gravar o que veio do celular: ") + t.erro());
    // Conferido de novo já com a escrita reservada: outro computador pode ter
    // aplicado a mesma entrada depois da leitura da página.
    const qint64 jaFoi = Sql::valorPreparado(QStringLiteral("SELECT COUNT(*) FROM "
                                                            "vistoria_campo_aplicadas WHERE "
                                                            "codigo = ? AND id_entrada = ?"),
        {e->sessao.codigo, en.id}, &ok)
                             .toLongLong();
    if (!ok)
        return terminar(e, false,
            QStringLiteral("Não consegui ler o que já entrou do celular. Nada foi gravado."));
    // The transaction is closed before moving on because proximo may apply the next entry at once,
    // if its file has already arrived, and that opens another transaction.
    if (jaFoi > 0) {
        t.desfazer();
        ++e->contas.jaAplicados;
        return proximo(e, indice);
    }
    if (en.tipo == QLatin1String("foto") && !e->fotosQueEntraram.contains(en.id)) {
        const QString caminho = caminhoFotoCampo(e->sessao.idVistoria, en.id);
        QDir().mkpath(Vistorias::pastaFotos(e->sessao.idVistoria));
        // No disco antes da marca desta transação: confirmada a entrada, o
        // celular não a manda de novo, e a foto não pode ficar só na memória.
        QSaveFile f(caminho);
        // QSaveFile writes to a temporary file and swaps it in at commit, so an interrupted write
        // does not leave half a photo under the final name.
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
            return terminar(e, false,
                QStringLiteral("Não consegui gravar a foto do celular em ")
                    + QDir::toNativeSeparators(caminho));
    }
    // The counters live in memory and the rollback does not reach them, so a copy is kept to put
    // back.
    const Recebido antes = e->contas;
    e->apagarDepois.clear();
    QString erro;
    aplicarConteudo(e, en, texto, &erro);
    // The mark goes into the same transaction as the content: either both stay or neither does. It
    // is skipped when something has already failed.
    if (erro.isEmpty() && e->falha.isEmpty()
        && !Sql::executarPreparado(
            QStringLiteral("INSERT INTO vistoria_campo_aplicadas (codigo, "
                           "id_entrada, seq, aplicada_em) VALUES (?, ?, ?, ?)"),
            {e->sessao.codigo, en.id, en.seq, Relogio::agoraTexto()}, &erro))
        erro = QStringLiteral("Não consegui gravar o que veio do celular: ") + erro;
    if (erro.isEmpty() && e->falha.isEmpty() && !t.confirmar())
        erro = QStringLiteral("Não consegui gravar o que veio do celular: ") + t.erro();
    // Two channels report failure: erro for what stops this entry directly and falha for what was
    // noted deeper down. Either one undoes the entry and ends the run.
    if (!erro.isEmpty() || !e->falha.isEmpty()) {
        t.desfazer();
        e->contas = antes;
        e->fotosQueEntraram.clear();
        return terminar(e, false, erro.isEmpty() ? e->falha : erro);
    }
    e->aplicadas.insert(en.id);
    // The files are removed only after the commit; removed earlier, a rollback would bring back a
    // waiting row whose file is gone.
    for (const QString& c : std::as_const(e->apagarDepois))
        QFile::remove(c);
    e->apagarDepois.clear();
    proximo(e, indice);
}

void confirmado(const Estado& e, int status, const QJsonObject& json, const QString& erroRede)
{
    QString erro;
    // The code is part of the filter, so the number is not written to a different session of the
    // same inspection. The update happens whatever the service answered, because the entries up to
    // here are already settled in the database.
    if (!Sql::executar(QStringLiteral("UPDATE vistoria_campo SET ultima_seq = ? WHERE "
                                      "id_vistoria = ? AND codigo = ?"),
            {e->ateSeq, e->sessao.idVistoria, e->sessao.codigo}, &erro))
        qWarning() << "[VistoriaCampo] não consegui anotar até onde o celular chegou:" << erro;
    // receberPagina reads this value, so it has to advance before the next page is requested.
    e->sessao.ultimaSeq = e->ateSeq;
    if (status != 200)
        return terminar(e, false, mensagemErro(status, json, erroRede));
    if (e->mais)
        return receberPagina(e);
    terminar(e, true, {});
}

// Pede o arquivo da entrada `indice` (uma vez); a resposta é aplicada na vez dela.
void pedir(const Estado& e, int indice)
{
    // Quietly does nothing past the end of the page, for an index already requested or for an
    // entry that processar will not download. That lets processar ask for the next index without
    // checking it.
    if (indice >= e->entradas.size() || e->pedidas.contains(indice) || !aBaixar(e, indice))
        return;
    e->pedidas.insert(indice);
    ApiHttp::requisitarBinario(
        rede(), "GET",
        caminhoDaSessao(e->sessao.codigo,
            QStringLiteral("/arquivos/")
                + QString::fromLatin1(QUrl::toPercentEncoding(e->entradas.at(indice).id))),
        {}, {},
        [e, indice](
            int status, const QByteArray& corpo, const QJsonObject& json, const QString& erro) {
            if (e->terminada)
                return;
            // This file came before its turn, so it waits in chegadas until processar reaches its
            // index. Entries are applied in order, as a later one may depend on a room created by
            // an earlier one.
            if (indice != e->atual) {
                e->chegadas.insert(indice, {status, corpo, json, erro});
                return;
            }
            aplicar(e, indice, status, corpo, json, erro);
        },
        limiteMs, maiorArquivo);
}

// Decides what happens to the entry at this index: refuse it, skip it or fetch its file. Past the
// last index it closes the page. It returns after asking for a file, and the reply continues the
// chain through aplicar.
void processar(const Estado& e, int indice)
{
    if (indice < e->entradas.size()) {
        const Entrada& en = e->entradas.at(indice);
        // Um número de ordem que não é um inteiro acima de 0 não se aplica nem se confirma.
        if (en.seq <= 0) {
            // This path does not go through proximo, so ateSeq does not move, and the check for a
            // noted failure has to be made here.
            recusar(e, en, QStringLiteral("número de ordem inválido"));
            if (!e->falha.isEmpty())
                return terminar(e, false, e->falha);
            return processar(e, indice + 1);
        }
        // O serviço mandou de novo o que já entrou: fica de fora.
        if (en.seq <= e->sessao.ultimaSeq || e->aplicadas.contains(en.id)) {
            ++e->contas.jaAplicados;
            return proximo(e, indice);
        }
        // Um salto além do que a página pode trazer também não: guardado, o
        // número esconderia tudo o que vem depois dele.
        if (!DoServico::seqPlausivel(en.seq, e->sessao.ultimaSeq, porPagina)) {
            recusar(e, en, QStringLiteral("número de ordem além do que a página traz"));
            if (!e->falha.isEmpty())
                return terminar(e, false, e->falha);
            return processar(e, indice + 1);
        }
        // Um id que não é um nome simples não vira caminho nem pedido.
        if (!DoServico::nomeSimples(en.id)) {
            // Unlike the two refusals above, the order number is valid, so proximo counts it and
            // the confirmation can pass over this entry.
            recusar(e, en, QStringLiteral("nome de envio inválido"));
            return proximo(e, indice);
        }
        // Set before the requests so that the reply recognises its turn. At index 0 files 0 and 1
        // are requested; at index 1 the first call finds its file already asked for and only file
        // 2 is new.
        e->atual = indice;
        pedir(e, indice);
        pedir(e, indice + 1);
        const auto chegou = e->chegadas.constFind(indice);
        if (chegou != e->chegadas.constEnd()) {
            // Copied before removal because aplicar goes on to later entries and changes this
            // table, which would leave a reference dangling.
            const Recebimento::Chegada c = *chegou;
            e->chegadas.remove(indice);
            aplicar(e, indice, c.status, c.corpo, c.json, c.erro);
        }
        return;
    }
    // Confirms only if something advanced: from 10, with entries 11 and 12 settled, the body is
    // ate_seq 12. If nothing did, the run ends well without a request.
    if (e->sessao.ultimaSeq < e->ateSeq) {
        const QByteArray corpo = QJsonDocument(
            QJsonObject{{QStringLiteral("ate_seq"),
                e->ateSeq}}).toJson(QJsonDocument::Compact);
        ApiHttp::requisitarBinario(
            rede(), "POST", caminhoDaSessao(e->sessao.codigo, QStringLiteral("/confirmar")), corpo,
            {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}},
            [e](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
                confirmado(e, status, json, erro);
            },
            limiteMs);
        return;
    }
    terminar(e, true, {});
}

void lerPagina(const Estado& e, int status, const QJsonObject& json, const QString& erroRede)
{
    if (status == 404) {
        // The service does not have this session, so the local side is handed to limpar before the
        // error is shown.
        limpar(e->sessao.codigo, e->sessao.idVistoria);
        return terminar(e, false, mensagemErro(404, json, erroRede));
    }
    if (status != 200)
        return terminar(e, false, mensagemErro(status, json, erroRede));
    bool ok = false;
    // Read again for each page, so entries applied meanwhile by another computer are skipped
    // without being downloaded.
    const auto feitas = Sql::linhas(
        QStringLiteral("SELECT id_entrada FROM vistoria_campo_aplicadas WHERE codigo = ?"),
        {e->sessao.codigo}, &ok);
    if (!ok)
        return terminar(e, false,
            QStringLiteral("Não consegui ler o que já entrou do celular. Nada foi gravado."));
    e->aplicadas.clear();
    for (const QSqlRecord& r : feitas)
        e->aplicadas.insert(r.value(0).toString());
    e->entradas = lerLancamentos(json, porPagina, &e->mais);
    // Indexes restart at 0 on each page, so what is keyed by index is cleared before processar
    // begins.
    e->atual = -1;
    e->pedidas.clear();
    e->chegadas.clear();
    e->ateSeq = e->sessao.ultimaSeq;
    processar(e, 0);
}

// Asks for what comes after the last settled number. With ultimaSeq at 12 the query is depois=12
// and limite=200.
void receberPagina(const Estado& e)
{
    ApiHttp::requisitarBinario(
        rede(), "GET",
        caminhoDaSessao(e->sessao.codigo,
            QStringLiteral("/lancamentos?depois=%1&limite=%2")
                .arg(e->sessao.ultimaSeq)
                .arg(porPagina)),
        {}, {},
        [e](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            lerPagina(e, status, json, erro);
        },
        limiteMs, maiorPagina);
}

} // namespace

QString caminhoFotoCampo(qint64 idVistoria, const QString& arquivo)
{
    // The name becomes part of a path, so it is checked here too. The id "a1" becomes campo-a1.jpg
    // in the inspection's photo folder.
    if (!DoServico::nomeSimples(arquivo))
        return {};
    return QDir(Vistorias::pastaFotos(idVistoria))
        .filePath(QStringLiteral("campo-") + arquivo + QStringLiteral(".jpg"));
}

qint64 idReal(const QString& codigo, const QString& provisorio, bool* ok)
{
    return Sql::valor(QStringLiteral("SELECT id_real FROM vistoria_campo_ids WHERE codigo = ? "
                                     "AND provisorio = ?"),
        {codigo, provisorio}, ok)
        .toLongLong();
}

bool gravarIdReal(const QString& codigo, const QString& provisorio, qint64 id)
{
    // Replacing lets a provisional id be pointed at a new room when the earlier one has left the
    // inspection.
    return Sql::executar(QStringLiteral("INSERT OR REPLACE INTO vistoria_campo_ids (codigo, "
                                        "provisorio, id_real) VALUES (?, ?, ?)"),
        {codigo, provisorio, id});
}

bool comodoDaVistoria(qint64 idComodo, qint64 idVistoria, bool* ok)
{
    // An unknown room and a room of another inspection both count 0. A failed read also gives
    // false, so the caller has to look at ok before believing the answer.
    return Sql::valorPreparado(QStringLiteral("SELECT COUNT(*) FROM vistoria_comodos WHERE id = "
                                              "? AND id_vistoria = ?"),
               {idComodo, idVistoria}, ok)
               .toLongLong()
        > 0;
}

bool recebendo()
{
    return g_recebendo;
}

void receber(qint64 idVistoria, const RespostaRecebimento& resposta)
{
    // The checks that refuse a run come before the flag is set, so these early returns have
    // nothing to release.
    bool leu = false;
    const Sessao s = carregarSessao(idVistoria, &leu);
    if (!leu)
        return resposta(false, {}, sessaoNaoLida());
    if (!s.existe)
        return resposta(false, {}, QStringLiteral("Esta vistoria não está aberta no celular."));
    if (g_recebendo)
        return resposta(
            false, {}, QStringLiteral("Já estou buscando o que veio do celular. Espere um pouco."));
    // Sem a chave nada se lê: buscar agora confirmaria envios que ninguém abriu.
    if (s.chave.size() != 32)
        return resposta(false, {},
            QStringLiteral("Não consegui ler a chave desta vistoria no cofre de senhas do "
                           "sistema. Confira se o cofre está aberto e tente de novo."));
    // From here on only terminar answers the caller and clears the flag.
    g_recebendo = true;
    auto e = std::make_shared<Recebimento>();
    e->sessao = s;
    e->resposta = resposta;
    receberPagina(e);
}

// Two items and one photo give "Chegaram do celular: 2 itens, 1 foto.", and the sentences about
// refused and repeated entries are added after it.
QString resumo(const Recebido& r)
{
    QStringList partes;
    if (r.itens > 0)
        partes << (r.itens == 1 ? QStringLiteral("1 item")
                                : QStringLiteral("%1 itens").arg(r.itens));
    if (r.fotos > 0)
        partes << (r.fotos == 1 ? QStringLiteral("1 foto")
                                : QStringLiteral("%1 fotos").arg(r.fotos));
    if (r.comodosNovos > 0)
        partes << (r.comodosNovos == 1 ? QStringLiteral("1 cômodo novo")
                                       : QStringLiteral("%1 cômodos novos").arg(r.comodosNovos));
    if (r.cabecalho)
        partes << QStringLiteral("leituras/chaves/observações");
    // The + binds tighter than the ?:, so the list and the final full stop belong only to the
    // second branch.
    QString t = partes.isEmpty() ? QStringLiteral("Nada novo do celular.")
                                 : QStringLiteral("Chegaram do celular: ")
            + partes.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (r.naoLidos > 0) {
        t += QStringLiteral(" %1 envio(s) não puderam ser lidos").arg(r.naoLidos);
        // Names at most five refusals: with seven, the first five are followed by "mais 2".
        QStringList nomes = r.recusados.mid(0, 5);
        if (r.recusados.size() > 5)
            nomes << QStringLiteral("mais %1").arg(r.recusados.size() - 5);
        t += nomes.isEmpty() ? QStringLiteral(".")
                             : QStringLiteral(": ") + nomes.join(QStringLiteral("; ")) + u'.';
    }
    if (r.jaAplicados > 0)
        t += QStringLiteral(" %1 envio(s) já tinham entrado e não foram aplicados de novo.")
                 .arg(r.jaAplicados);
    return t;
}

} // namespace VistoriaCampo
