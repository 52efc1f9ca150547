// O portal: os eventos que chegam de lá, página por página, com as fotos.
#include "Chamados.h"

#include "ApiHttp.h"
#include "CfgApp.h"
#include "PortaoDaRede.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <memory>

namespace Chamados {

namespace {

const QString kSeq = QStringLiteral("portal_seq");

bool& ocupado()
{
    static bool b = false;
    return b;
}

QString agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// O estado de uma busca, dividido pelas respostas da corrente.
struct Busca
{
    int novos = 0;
    FimEventos fim;
};

void terminar(const std::shared_ptr<Busca>& b, bool ok, const QString& texto)
{
    ocupado() = false;
    const FimEventos fim = std::move(b->fim);
    b->fim = nullptr;
    if (fim)
        fim(ok, b->novos, texto);
}

// O chamado novo, a linha do portal e a anotação juntos: ou tudo, ou nada.
bool criarChamado(const EventoDoPortal& ev, const QStringList& fotos, qint64* idNovo, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    Chamado c;
    c.id_imovel = ev.idImovel;
    c.id_contrato = ev.idContrato;
    if (c.id_contrato < 1)
        c.id_contrato = contratoAtivo(c.id_imovel);
    c.id_solicitante = ev.idPessoa;
    c.aberto_em = QDate::currentDate();
    c.categoria = categoriaDoPortal(ev.categoria);
    c.prioridade = ev.urgente ? QStringLiteral("urgente") : QStringLiteral("normal");
    c.descricao = ev.descricao;
    if (!ev.horarios.isEmpty())
        c.descricao += QStringLiteral("\n(Melhores horários para a visita: ") + ev.horarios
            + QLatin1Char(')');
    const bool ok = salvar(c, erro) && c.id > 0
        && Sql::executar(QStringLiteral("INSERT OR REPLACE INTO chamados_portal (id_chamado, "
                                        "id_portal, fotos, ultima_situacao) VALUES (?, ?, ?, "
                                        "'recebido')"),
            {c.id, ev.idPortal, fotos.join(QLatin1Char(','))}, erro)
        && anotar(c.id,
            QStringLiteral("Aberto pelo inquilino no portal")
                + (fotos.isEmpty() ? QStringLiteral(".")
                                   : QStringLiteral(", com %1 foto(s).").arg(fotos.size())),
            erro);
    if (!ok)
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    *idNovo = c.id;
    return true;
}

void responderAutorizacao(const EventoDoPortal& ev, qint64 idChamado)
{
    const QString& resposta = ev.resposta;
    const QString& comentario = ev.comentario;
    Transacao t;
    QString erro;
    QString nome = Sql::valor(
        QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"), {ev.idPessoa}, nullptr)
                       .toString();
    if (nome.isEmpty())
        nome = QStringLiteral("O locador");
    const bool ok = t.aberta()
        && Sql::executar(QStringLiteral("UPDATE chamados_portal SET autorizacao = ?, "
                                        "autorizacao_comentario = ?, autorizacao_em = ? WHERE "
                                        "id_chamado = ?"),
            {resposta, comentario, agora(), idChamado}, &erro)
        && anotar(idChamado,
            QStringLiteral("%1 %2 o conserto pelo portal%3")
                .arg(nome,
                    resposta == QLatin1String("autorizo") ? QStringLiteral("AUTORIZOU")
                                                          : QStringLiteral("NÃO autorizou"),
                    comentario.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + comentario),
            &erro)
        && t.confirmar();
    if (!ok)
        qWarning().noquote() << "[Chamados] a resposta do locador não foi gravada:"
                             << (erro.isEmpty() ? t.erro() : erro);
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

QString categoriaDoPortal(const QString& texto)
{
    for (const auto& par : rotulosCategoria())
        if (par.first == texto)
            return texto;
    static const QList<QPair<const char*, const char*>> pedacos = {{"porta", "fechadura"},
        {"janela", "fechadura"}, {"eletrodom", "aparelhos"}, {"aparelho", "aparelhos"},
        {"hidr", "hidraulica"}, {"eletr", "eletrica"}, {"telh", "telhado"}, {"infilt", "telhado"}};
    for (const auto& [pedaco, categoria] : pedacos)
        if (texto.contains(QLatin1String(pedaco)))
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

void buscarEventos(const std::shared_ptr<Busca>& busca)
{
    const QString seq = CfgApp::ler(kSeq, QStringLiteral("0"));
    ApiHttp::requisitar(rede(), "GET",
        QStringLiteral("/v1/portal/eventos?depois=%1&limite=100").arg(seq.toLongLong()), nullptr,
        [busca](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                terminar(busca, false, mensagemErro(status, r, erroRede));
                return;
            }
            qint64 maior = CfgApp::ler(kSeq, QStringLiteral("0")).toLongLong();
            const qint64 inicio = maior;
            QList<QPair<qint64, QStringList>> fila;
            QString falha;
            const PaginaDoPortal pagina = lerPaginaDoPortal(r);
            for (const EventoDoPortal& ev : pagina.eventos) {
                const QString& tipo = ev.tipo;
                const QString& idPortal = ev.idPortal;
                const qint64 seqEvento = ev.seq;
                if (!ev.apagado) {
                    const qint64 conhecido = chamadoDoPortal(idPortal);
                    if (tipo == QLatin1String("chamado_novo") && conhecido == 0) {
                        const QStringList& nomes = ev.fotos;
                        qint64 id = 0;
                        QString erro;
                        if (idPortal.isEmpty() || !criarChamado(ev, nomes, &id, &erro)) {
                            // Para aqui: a posição fica antes deste evento, que volta
                            // na próxima busca.
                            falha = idPortal.isEmpty()
                                ? QStringLiteral("o portal mandou um chamado sem número.")
                                : erro;
                            break;
                        }
                        ++busca->novos;
                        QStringList baixar;
                        for (const QString& n : nomes)
                            if (nomeDeFotoValido(n))
                                baixar << n;
                            else
                                qWarning().noquote()
                                    << "[Chamados] nome de foto recusado:" << n.left(80);
                        if (!baixar.isEmpty())
                            fila.append({id, baixar});
                    } else if (tipo == QLatin1String("autorizacao") && conhecido > 0) {
                        responderAutorizacao(ev, conhecido);
                    } else if (tipo == QLatin1String("comentario_inquilino") && conhecido > 0) {
                        QString erro;
                        if (!anotar(conhecido,
                                QStringLiteral("Comentário do inquilino no portal: ") + ev.texto,
                                &erro))
                            qWarning().noquote() << "[Chamados] comentário não gravado:" << erro;
                    }
                }
                maior = qMax(maior, seqEvento);
            }
            const qint64 posicao = falha.isEmpty() ? qMax(pagina.ultimaSeq, maior) : maior;
            const bool mais = falha.isEmpty() && pagina.mais;
            if (posicao != inicio) {
                QString erro;
                if (!CfgApp::gravar(kSeq, QString::number(posicao), &erro))
                    qWarning().noquote() << "[Chamados] posição do portal não gravada:" << erro;
            }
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
                        terminar(busca, true,
                            busca->novos > 0 ? QStringLiteral("%1 chamado(s) novo(s) pelo portal.")
                                                   .arg(busca->novos)
                                             : QStringLiteral("Nada novo no portal."));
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
                const QString pasta = pastaFotos(idChamado);
                QSaveFile f(pasta + QLatin1Char('/') + nome + QStringLiteral(".jpg"));
                if (!QDir().mkpath(pasta) || !f.open(QIODevice::WriteOnly)
                    || f.write(corpo) != corpo.size() || !f.commit())
                    qWarning().noquote() << "[Chamados] foto não gravada:" << nome;
            }
            baixarFotos(idChamado, nomes, fim);
        },
        120000);
}

} // namespace Chamados
