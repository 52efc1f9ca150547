// O portal: os eventos que chegam de lá, página por página, com as fotos.
#include "Chamados.h"

#include "ApiHttp.h"
#include "CfgApp.h"
#include "DoServico.h"
#include "LeitorImagem.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSqlRecord>
#include <memory>

namespace Chamados {

namespace {

const QString kSeq = QStringLiteral("portal_seq");
constexpr int kPorPagina = 100;

bool& ocupado()
{
    static bool b = false;
    return b;
}

// O estado de uma busca, dividido pelas respostas da corrente.
struct Busca
{
    int novos = 0;
    // Os eventos recusados, já no texto da lista que o usuário lê.
    QStringList recusados;
    FimEventos fim;
};

// De onde o chamado novo veio: o imóvel, o contrato e a pessoa de um acesso
// que o escritório deu. Vazio (com o motivo) quando o evento não bate com
// nenhum; `lido` false quando a consulta falhou.
struct Origem
{
    qint64 imovel = 0;
    qint64 contrato = 0;
    qint64 pessoa = 0;
};

// Por que o acesso não dá mais nada: revogado, vencido ou de um contrato que
// terminou (o que vale aqui, saiba o portal disso ou não). Vazio quando vale.
QString acessoSemValor(bool revogado, const QString& expiraEm, const QString& situacaoContrato)
{
    if (revogado)
        return QStringLiteral("o acesso foi revogado");
    if (!expiraEm.isEmpty()) {
        QDateTime ate = QDateTime::fromString(expiraEm, Qt::ISODateWithMs);
        if (!ate.isValid())
            ate = QDateTime::fromString(expiraEm, Qt::ISODate);
        if (!ate.isValid())
            return QStringLiteral("a validade do acesso não se lê");
        if (ate <= Relogio::agora())
            return QStringLiteral("o acesso venceu em %1")
                .arg(ate.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
    }
    if (!situacaoContrato.isNull() && situacaoContrato != QLatin1String("ativo"))
        return QStringLiteral("o contrato do acesso já terminou");
    return {};
}

Origem origemDoChamado(const EventoDoPortal& ev, QString* motivo, bool* lido)
{
    const qint64 pessoa = ev.idPessoa;
    const qint64 imovel = ev.idImovel;
    const qint64 contrato = ev.idContrato;
    const QString& acesso = ev.idAcesso;
    const QString base = QStringLiteral("SELECT a.id_pessoa, c.id_imovel, a.id_contrato, "
                                        "a.revogado, a.expira_em, c.situacao FROM portal_acessos "
                                        "a JOIN contratos c ON c.id = a.id_contrato WHERE a.papel "
                                        "= 'inquilino' AND ");
    const auto linhas = acesso.isEmpty()
        ? Sql::linhas(base
                + QStringLiteral("a.id_pessoa = ? AND a.id_pessoa > 0 ORDER BY "
                                 "a.criado_em DESC"),
            {pessoa}, lido)
        : Sql::linhas(base + QStringLiteral("a.id_acesso = ?"), {acesso}, lido);
    if (!*lido)
        return {};
    // O chamado fica com o contrato do acesso que o mandou; entre os acessos da
    // pessoa, vale o primeiro que ainda dá direito.
    QString semValor;
    bool outroContrato = false;
    for (const QSqlRecord& l : linhas) {
        const qint64 p = l.value(0).toLongLong();
        const qint64 i = l.value(1).toLongLong();
        const qint64 c = l.value(2).toLongLong();
        if (p <= 0 || i <= 0 || (pessoa > 0 && p != pessoa) || (imovel > 0 && i != imovel))
            continue;
        if (contrato > 0 && c != contrato) {
            outroContrato = true;
            continue;
        }
        const QString porque
            = acessoSemValor(l.value(3).toInt() != 0, l.value(4).toString(), l.value(5).toString());
        if (porque.isEmpty())
            return {i, c, p};
        if (semValor.isEmpty())
            semValor = porque;
    }
    *motivo = !semValor.isEmpty() ? semValor
        : outroContrato           ? QStringLiteral("o contrato não é o do acesso")
        : linhas.isEmpty()        ? QStringLiteral("nenhum acesso de inquilino dado aqui")
                                  : QStringLiteral("o imóvel ou a pessoa não são os do acesso");
    return {};
}

void terminar(const std::shared_ptr<Busca>& b, bool ok, const QString& texto)
{
    ocupado() = false;
    const FimEventos fim = std::move(b->fim);
    b->fim = nullptr;
    if (fim)
        fim(ok, b->novos, texto);
}

void pararSemPosicao(const std::shared_ptr<Busca>& b, const QString& erro)
{
    qWarning().noquote() << "[Chamados] a busca parou: a posição não foi lida:" << erro;
    terminar(b, false,
        QStringLiteral("Não foi possível ler até onde os eventos do portal já vieram: ") + erro);
}

// O chamado novo, a linha do portal e a anotação, dentro da transação do evento.
bool criarChamado(const EventoDoPortal& ev, const Origem& origem, const QString& idPortal,
    const QStringList& fotos, qint64* idNovo, QString* erro)
{
    Chamado c;
    c.id_imovel = origem.imovel;
    c.id_contrato = origem.contrato;
    c.id_solicitante = origem.pessoa;
    c.aberto_em = Relogio::hoje();
    c.categoria = categoriaDoPortal(ev.categoria);
    c.prioridade = ev.urgente ? QStringLiteral("urgente") : QStringLiteral("normal");
    c.descricao = ev.descricao;
    const QString& horarios = ev.horarios;
    if (!horarios.isEmpty())
        c.descricao
            += QStringLiteral("\n(Melhores horários para a visita: ") + horarios + QLatin1Char(')');
    const bool ok = salvar(c, erro) && c.id > 0
        && Sql::executar(QStringLiteral("INSERT OR REPLACE INTO chamados_portal (id_chamado, "
                                        "id_portal, fotos, ultima_situacao) VALUES (?, ?, ?, "
                                        "'recebido')"),
            {c.id, idPortal, fotos.join(QLatin1Char(','))}, erro)
        && anotar(c.id,
            QStringLiteral("Aberto pelo inquilino no portal")
                + (fotos.isEmpty() ? QStringLiteral(".")
                                   : QStringLiteral(", com %1 foto(s).").arg(fotos.size())),
            erro);
    if (ok)
        *idNovo = c.id;
    return ok;
}

// Quem responde pelo locador: um dono do imóvel do chamado, pela pessoa ou
// pelo acesso de locador dela (que ainda vale). Vazio quando é um dono, com
// `idPessoa`; senão o motivo. `lido` false quando a consulta falhou.
QString quemResponde(const EventoDoPortal& ev, qint64 idChamado, qint64* idPessoa, bool* lido)
{
    *idPessoa = ev.idPessoa;
    if (!ev.idAcesso.isEmpty()) {
        const auto l = Sql::linhas(QStringLiteral("SELECT id_pessoa, revogado, expira_em FROM "
                                                  "portal_acessos WHERE id_acesso = ? AND papel = "
                                                  "'locador'"),
            {ev.idAcesso}, lido);
        if (!*lido)
            return {};
        if (l.isEmpty())
            return QStringLiteral("nenhum acesso de locador dado aqui");
        const qint64 doAcesso = l.first().value(0).toLongLong();
        if (ev.idPessoa > 0 && ev.idPessoa != doAcesso)
            return QStringLiteral("a pessoa não é a do acesso");
        const QString porque = acessoSemValor(
            l.first().value(1).toInt() != 0, l.first().value(2).toString(), QString());
        if (!porque.isEmpty())
            return porque;
        *idPessoa = doAcesso;
    }
    if (*idPessoa <= 0) {
        *lido = true;
        return QStringLiteral("a resposta não diz quem é o locador");
    }
    const qint64 dono = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios p "
                                                   "JOIN chamados c ON c.id_imovel = p.id_imovel "
                                                   "WHERE c.id = ? AND p.id_pessoa = ?"),
        {idChamado, *idPessoa}, lido);
    if (!*lido)
        return {};
    return dono > 0 ? QString() : QStringLiteral("quem respondeu não é dono do imóvel");
}

// A resposta do locador entra só para um pedido que espera resposta: a mesma
// resposta servida de novo não desfaz a que veio depois. Vazio quando entrou,
// senão o motivo; `erro` na falha do banco.
QString responderAutorizacao(const EventoDoPortal& ev, qint64 idChamado, QString* erro)
{
    const QString& resposta = ev.resposta;
    const QString& comentario = ev.comentario;
    if (resposta != QLatin1String("autorizo") && resposta != QLatin1String("nao_autorizo"))
        return QStringLiteral("a resposta \"%1\" não é autorizo nem nao_autorizo")
            .arg(resposta.left(40));
    bool ok = false;
    qint64 idPessoa = 0;
    const QString quem = quemResponde(ev, idChamado, &idPessoa, &ok);
    if (!ok) {
        *erro = QStringLiteral("a resposta do locador não pôde ser conferida.");
        return {};
    }
    if (!quem.isEmpty())
        return quem;
    const QString situacao
        = Sql::valor(QStringLiteral("SELECT autorizacao FROM chamados_portal WHERE id_chamado = ?"),
            {idChamado}, &ok, erro)
              .toString();
    if (!ok) {
        if (erro->isEmpty())
            *erro = QStringLiteral("a resposta do locador não pôde ser conferida.");
        return {};
    }
    if (situacao != QLatin1String("pendente"))
        return QStringLiteral("não havia pedido de autorização esperando resposta");
    QString nome
        = Sql::valor(QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"), {idPessoa}, &ok, erro)
              .toString();
    if (!ok) {
        if (erro->isEmpty())
            *erro = QStringLiteral("a resposta do locador não pôde ser conferida.");
        return {};
    }
    if (nome.isEmpty())
        nome = QStringLiteral("O locador");
    Sql::executar(QStringLiteral("UPDATE chamados_portal SET autorizacao = ?, "
                                 "autorizacao_comentario = ?, autorizacao_em = ? WHERE "
                                 "id_chamado = ?"),
        {resposta, comentario, Relogio::agoraTexto(), idChamado}, erro)
        && anotar(idChamado,
            QStringLiteral("%1 %2 o conserto pelo portal%3")
                .arg(nome,
                    resposta == QLatin1String("autorizo") ? QStringLiteral("AUTORIZOU")
                                                          : QStringLiteral("NÃO autorizou"),
                    comentario.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + comentario),
            erro);
    return {};
}

} // namespace

void buscarEventos(const std::shared_ptr<Busca>& busca);
void baixarFotos(qint64 idChamado, QStringList nomes, std::function<void()> fim);

namespace {

// As fotos dos chamados da página, um chamado depois do outro; depois, `fim`.
void baixarFila(
    const std::shared_ptr<QList<QPair<qint64, QStringList>>>& fila, std::function<void()> fim)
{
    if (fila->isEmpty()) {
        fim();
        return;
    }
    const auto par = fila->takeFirst();
    baixarFotos(par.first, par.second, [fila, fim] { baixarFila(fila, fim); });
}

} // namespace

bool buscando()
{
    return ocupado();
}

namespace {

// Minúsculas e sem acentos: "Hidráulica" e "hidraulica" são o mesmo tipo.
QString semAcento(const QString& texto)
{
    const QString decomposto = texto.normalized(QString::NormalizationForm_D).toLower();
    QString r;
    r.reserve(decomposto.size());
    for (const QChar c : decomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            r += c;
    return r.simplified();
}

} // namespace

QString categoriaDoPortal(const QString& texto)
{
    const QString t = semAcento(texto);
    for (const auto& [codigo, rotulo] : rotulosCategoria())
        if (t == codigo || t == semAcento(rotulo) || t == semAcento(rotulo.section(' ', 0, 0)))
            return codigo;
    static const QList<QPair<const char*, const char*>> pedacos
        = {{"eletrodom", "aparelhos"}, {"aparelho", "aparelhos"}, {"hidr", "hidraulica"},
            {"vazam", "hidraulica"}, {"entup", "hidraulica"}, {"eletr", "eletrica"},
            {"telh", "telhado"}, {"infilt", "telhado"}, {"goteira", "telhado"},
            {"pintur", "pintura"}, {"reboco", "pintura"}, {"vidro", "vidros"}, {"janela", "vidros"},
            {"fechad", "fechadura"}, {"portao", "fechadura"}, {"porta", "fechadura"}};
    for (const auto& [pedaco, categoria] : pedacos)
        if (t.contains(QLatin1String(pedaco)))
            return QLatin1String(categoria);
    return QStringLiteral("outros");
}

void receberDoPortal(FimEventos fim)
{
    if (ocupado()) {
        fim(false, 0, QStringLiteral("Já estou buscando."));
        return;
    }
    // A posição do portal fica em cada computador: só um deles busca, senão
    // cada um traria os mesmos chamados.
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        fim(false, 0, PortaoDaRede::soNoResponsavel(QStringLiteral("Buscar do portal")));
        return;
    }
    ocupado() = true;
    auto busca = std::make_shared<Busca>();
    busca->fim = std::move(fim);
    buscarEventos(busca);
}

namespace {

void recusarEvento(const std::shared_ptr<Busca>& b, const QString& tipo, const QString& idPortal,
    const QString& motivo)
{
    const QString quem = tipo == QLatin1String("chamado_novo") ? QStringLiteral("chamado novo")
        : tipo == QLatin1String("autorizacao")          ? QStringLiteral("resposta do locador")
        : tipo == QLatin1String("comentario_inquilino") ? QStringLiteral("comentário")
                                                        : QStringLiteral("evento");
    const QString texto = idPortal.isEmpty()
        ? QStringLiteral("%1 (%2)").arg(quem, motivo)
        : QStringLiteral("%1 %2 (%3)").arg(quem, idPortal.left(40), motivo);
    qWarning().noquote() << "[Chamados] evento do portal recusado:" << texto;
    b->recusados << texto;
}

// Um evento, dentro da transação dele. `motivo` quando foi recusado; `erro`
// quando o banco falhou (e nada do evento fica).
void aplicarEvento(
    const EventoDoPortal& ev, qint64* novo, QStringList* baixar, QString* motivo, QString* erro)
{
    const QString& tipo = ev.tipo;
    const QString& idPortal = ev.idPortal;
    bool ok = false;
    const qint64 conhecido = chamadoDoPortal(idPortal, &ok);
    if (!ok) {
        *erro = QStringLiteral("o chamado do portal não pôde ser procurado.");
        return;
    }
    if (tipo == QLatin1String("chamado_novo")) {
        if (idPortal.isEmpty()) {
            *motivo = QStringLiteral("sem número do chamado");
            return;
        }
        if (conhecido > 0)
            return;
        const Origem origem = origemDoChamado(ev, motivo, &ok);
        if (!ok) {
            *erro = QStringLiteral("o acesso do inquilino não pôde ser conferido.");
            return;
        }
        if (origem.imovel <= 0)
            return;
        // Só os nomes que podem virar arquivo ficam no chamado.
        for (const QString& n : ev.fotos) {
            if (nomeDeFotoValido(n))
                *baixar << n;
            else
                qWarning().noquote() << "[Chamados] nome de foto recusado:" << n.left(80);
        }
        criarChamado(ev, origem, idPortal, *baixar, novo, erro);
    } else if (tipo == QLatin1String("autorizacao") && conhecido > 0) {
        *motivo = responderAutorizacao(ev, conhecido, erro);
    } else if (tipo == QLatin1String("comentario_inquilino") && conhecido > 0) {
        anotar(conhecido, QStringLiteral("Comentário do inquilino no portal: ") + ev.texto, erro);
    }
}

QString resumoDaBusca(const Busca& b)
{
    QString t = b.novos > 0 ? QStringLiteral("%1 chamado(s) novo(s) pelo portal.").arg(b.novos)
                            : QStringLiteral("Nada novo no portal.");
    if (!b.recusados.isEmpty())
        t += QStringLiteral(" Recusei %1 do portal: %2.")
                 .arg(b.recusados.size() == 1
                         ? QStringLiteral("1 evento")
                         : QStringLiteral("%1 eventos").arg(b.recusados.size()),
                     b.recusados.join(QStringLiteral("; ")));
    return t;
}

} // namespace

void buscarEventos(const std::shared_ptr<Busca>& busca)
{
    bool lida = false;
    QString erroSeq;
    const QString seq = CfgApp::ler(kSeq, QStringLiteral("0"), &lida, &erroSeq);
    // Sem a posição lida, pedir do começo aplicaria de novo o que já entrou.
    if (!lida) {
        pararSemPosicao(busca, erroSeq);
        return;
    }
    ApiHttp::requisitar(rede(), "GET",
        QStringLiteral("/v1/portal/eventos?depois=%1&limite=%2")
            .arg(seq.toLongLong())
            .arg(kPorPagina),
        nullptr, [busca](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                terminar(busca, false, mensagemErro(status, r, erroRede));
                return;
            }
            // Cada evento entra uma vez, na sua transação com a posição: o que
            // vem com número até a posição já entrou e não se aplica de novo.
            bool posicaoLida = false;
            QString erroPosicao;
            const qint64 inicio
                = CfgApp::ler(kSeq, QStringLiteral("0"), &posicaoLida, &erroPosicao).toLongLong();
            if (!posicaoLida) {
                pararSemPosicao(busca, erroPosicao);
                return;
            }
            qint64 posicao = inicio;
            QList<QPair<qint64, QStringList>> fila;
            QString falha;
            const PaginaDoPortal pagina = lerPaginaDoPortal(r);
            for (const EventoDoPortal& ev : pagina.eventos) {
                const QString& tipo = ev.tipo;
                const QString& idPortal = ev.idPortal;
                const qint64 seqEvento = ev.seq;
                if (seqEvento == 0) {
                    recusarEvento(
                        busca, tipo, idPortal, QStringLiteral("número do evento inválido"));
                    continue;
                }
                if (seqEvento <= posicao)
                    continue;
                // Um salto além do que a página pode trazer não vira a posição:
                // guardado, esconderia todos os eventos de verdade depois dele.
                if (!DoServico::seqPlausivel(seqEvento, inicio, kPorPagina)) {
                    recusarEvento(busca, tipo, idPortal,
                        QStringLiteral("número do evento além do que a página traz"));
                    continue;
                }
                Transacao t(Transacao::Imediata);
                if (!t.aberta()) {
                    falha = t.erro();
                    break;
                }
                qint64 novo = 0;
                QStringList baixar;
                QString motivo;
                QString erro;
                if (!ev.apagado)
                    aplicarEvento(ev, &novo, &baixar, &motivo, &erro);
                if (erro.isEmpty())
                    CfgApp::gravar(kSeq, QString::number(seqEvento), &erro);
                if (erro.isEmpty() && !t.confirmar())
                    erro = t.erro();
                if (!erro.isEmpty()) {
                    // Para aqui: a posição fica antes deste evento, que volta
                    // na próxima busca.
                    falha = erro;
                    break;
                }
                posicao = seqEvento;
                if (!motivo.isEmpty())
                    recusarEvento(busca, tipo, idPortal, motivo);
                if (novo > 0) {
                    ++busca->novos;
                    if (!baixar.isEmpty())
                        fila.append({novo, baixar});
                }
            }
            // Sem avanço, pedir "mais" traria a mesma página de novo.
            const bool mais = falha.isEmpty() && posicao > inicio && pagina.mais;
            // As fotos uma por uma, fila abaixo; depois a confirmação.
            auto confirmar = [busca, posicao, mais, falha] {
                const QJsonObject corpo{{QStringLiteral("ate_seq"), posicao}};
                ApiHttp::requisitar(rede(), "POST", QStringLiteral("/v1/portal/eventos/confirmar"),
                    &corpo, [busca, mais, falha](int, const QJsonObject&, const QString&) {
                        if (!falha.isEmpty()) {
                            terminar(busca, false,
                                QStringLiteral(
                                    "Não foi possível gravar um chamado que veio do portal: ")
                                    + falha);
                            return;
                        }
                        if (mais) {
                            buscarEventos(busca);
                            return;
                        }
                        terminar(busca, true, resumoDaBusca(*busca));
                    });
            };
            baixarFila(std::make_shared<QList<QPair<qint64, QStringList>>>(fila), confirmar);
        });
}

void baixarFotos(qint64 idChamado, QStringList nomes, std::function<void()> fim)
{
    if (nomes.isEmpty()) {
        fim();
        return;
    }
    const QString nome = nomes.takeFirst();
    const QString pedaco = nomeDeFotoValido(nome) ? pedacoDoCaminho(nome) : QString();
    if (pedaco.isEmpty()) {
        baixarFotos(idChamado, nomes, std::move(fim));
        return;
    }
    ApiHttp::requisitarBinario(
        rede(), "GET", QStringLiteral("/v1/portal/fotos/") + pedaco, {}, {},
        [idChamado, nome, nomes, fim](
            int status, const QByteArray& corpo, const QJsonObject&, const QString&) {
            if (status == 200 && !corpo.isEmpty()) {
                // Só uma imagem de verdade, no tamanho de uma foto, vira o arquivo.
                const LeitorImagem::Lida lida
                    = LeitorImagem::conferir(corpo, LeitorImagem::kFotoNova);
                const QString pasta = pastaFotos(idChamado);
                QSaveFile f(pasta + QLatin1Char('/') + nome + QStringLiteral(".jpg"));
                if (lida.falha != LeitorImagem::Falha::Nenhuma)
                    qWarning().noquote()
                        << "[Chamados] foto do portal recusada:" << nome << lida.erro;
                else if (!QDir().mkpath(pasta) || !f.open(QIODevice::WriteOnly)
                    || f.write(corpo) != corpo.size() || !f.commit())
                    qWarning().noquote() << "[Chamados] foto não gravada:" << nome;
            }
            baixarFotos(idChamado, nomes, fim);
        },
        120000);
}

} // namespace Chamados
