// A vinda dos interessados que os formulários do site juntaram
// (/v1/interessados), página por página, cada página numa transação.
#include "Crm.h"

#include "ApiHttp.h"
#include "CfgApp.h"
#include "Dinheiro.h"
#include "DoServico.h"
#include "LeituraHttp.h"
#include "Sql.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSqlRecord>

#include <cmath>
#include <memory>

namespace Crm {

namespace {

const QString chaveSeq = QStringLiteral("crm_site_seq");
constexpr int kPorPagina = 100;

// Uma busca corre por vez no programa todo (também depois que a tela fechou).
bool g_importando = false;

struct Importacao
{
    int novos = 0;
    int semId = 0; // sem identificação (ou uma que não cabe): não gravados
    // Com o id de um interessado que já está aqui, vindos depois da posição
    // guardada: outro pedido com o mesmo id, que fica de fora.
    int repetidos = 0;
    int foraDeOrdem = 0; // número de ordem além do que a página traz: não gravados
    int cortados = 0; // gravados com algum campo cortado ao tamanho da coluna
    FimImportacao aoTerminar;
};
using Ptr = std::shared_ptr<Importacao>;

QNetworkAccessManager* rede()
{
    static QPointer<QNetworkAccessManager> r;
    if (!r)
        r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

void terminar(const Ptr& imp, bool ok, const QString& mensagem)
{
    g_importando = false;
    if (imp->aoTerminar)
        imp->aoTerminar(ok, imp->novos, mensagem);
}

// A posição na fila do site; -1 (com o motivo em `erro`) quando não foi lida.
qint64 seqGuardada(QString* erro)
{
    bool lida = false;
    const QString texto = CfgApp::ler(chaveSeq, QStringLiteral("0"), &lida, erro);
    if (!lida)
        return -1;
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

QString textoSemPosicao(const QString& erro)
{
    qWarning().noquote() << "[Crm] a busca parou: a posição na fila não foi lida:" << erro;
    return QStringLiteral("Não foi possível ler até onde os interessados do site já vieram:\n")
        + erro;
}

// O tamanho de `id_servidor`.
constexpr int kTamanhoDoId = 40;

// O id do site pelo tipo e pelo valor: o texto "7" fica "7", o número 7 fica
// "#7" e o texto "#7" fica "##7" (um texto que começa com "#" ganha outro), três
// interessados diferentes. Vazio quando não há um id que caiba na coluna.
QString textoDoId(const QJsonValue& v)
{
    QString id;
    if (v.isString()) {
        id = v.toString().trimmed();
        if (id.startsWith(QLatin1Char('#')))
            id.prepend(QLatin1Char('#'));
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            id = QLatin1Char('#') + QString::number(qint64(d));
        else
            id = QLatin1Char('#') + QString::number(d, 'g', 17);
    }
    return id.size() <= kTamanhoDoId ? id : QString();
}

// Um texto do site no tamanho da sua coluna; `cortado` marca quando não cabia.
QString caber(const QString& texto, int tamanho, bool* cortado)
{
    if (texto.size() <= tamanho)
        return texto;
    *cortado = true;
    return texto.left(tamanho);
}

qint64 inteiro(const QJsonValue& v)
{
    if (v.isString())
        return v.toString().trimmed().toLongLong();
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return qint64(v.toDouble());
    return 0;
}

qint64 centavos(const QJsonValue& v)
{
    bool ok = true;
    const double reais = v.isString() ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
    return ok && reais > 0 ? Dinheiro::deReais(reais) : 0;
}

QStringList textos(const QJsonValue& v)
{
    QStringList r;
    for (const QJsonValue& x : v.toArray()) {
        if (x.isString())
            r << x.toString();
    }
    return r;
}

QDateTime momentoIso(const QString& s)
{
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    return d.isValid() ? d.toLocalTime() : QDateTime();
}

// O perfil do anúncio do imóvel que a pessoa viu; false só se a leitura falhou.
bool perfilDoAnuncio(Interessado& i, QString* erro)
{
    bool ok = false;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT a.negocio, i.tipo, i.bairro, i.cidade, i.uf FROM anuncios a JOIN "
                       "imoveis i ON i.id = a.id_imovel WHERE a.id_imovel = ?"),
        {i.idImovelInteresse}, &ok, erro);
    if (!ok)
        return false;
    if (linhas.isEmpty())
        return true;
    const QSqlRecord& r = linhas.first();
    const QString negocio = r.value(0).toString();
    i.negocio = negocio == QLatin1String("venda")   ? QStringLiteral("venda")
        : negocio == QLatin1String("aluguel_venda") ? QStringLiteral("ambos")
                                                    : QStringLiteral("aluguel");
    const QString tipo = r.value(1).toString();
    i.tipos = tipo.isEmpty() ? QStringList() : QStringList{tipo};
    i.bairros = r.value(2).toString();
    i.cidade = r.value(3).toString();
    i.uf = r.value(4).toString();
    return true;
}

QString primeiraNota(const QJsonObject& e)
{
    const QString mensagem = e.value(QStringLiteral("mensagem")).toString();
    const QString sufixo
        = mensagem.isEmpty() ? QString() : QStringLiteral("\nMensagem: ") + mensagem;
    if (e.value(QStringLiteral("tipo")).toString() == QLatin1String("procura"))
        return QStringLiteral("Pelo site: \"Procuro um imóvel\".") + sufixo;
    const QString codigo = e.value(QStringLiteral("codigo_anuncio")).toString();
    return QStringLiteral("Pelo site: \"Tenho interesse\"%1.")
               .arg(codigo.isEmpty() ? QString() : QStringLiteral(" no ") + codigo)
        + sufixo;
}

// Grava um interessado novo da página com a primeira nota. false: a página
// inteira volta atrás.
bool gravarUm(const QJsonObject& e, const QString& id, bool* cortado, QString* erro)
{
    // Cada texto no tamanho da coluna (as sem tamanho, num limite de bom senso).
    const auto texto = [&e, cortado](const char* chave, int tamanho) {
        return caber(e.value(QLatin1String(chave)).toString(), tamanho, cortado);
    };
    Interessado i;
    i.nome = texto("nome", 120);
    i.celular = texto("celular", 25);
    // Um e-mail cortado seria o de outra pessoa: o que não cabe não fica.
    i.email = e.value(QStringLiteral("email")).toString();
    if (i.email.size() > 254) {
        i.email.clear();
        *cortado = true;
    }
    const QJsonValue contato = e.value(QStringLiteral("contato_preferido"));
    i.contatoPreferido = contato.isString() ? contato.toString() : QStringLiteral("whatsapp");
    // Só um dos códigos; outro texto fica sem preferência.
    bool conhecido = i.contatoPreferido.isEmpty();
    for (const Par& c : contatos())
        conhecido = conhecido || c.first == i.contatoPreferido;
    if (!conhecido) {
        i.contatoPreferido.clear();
        *cortado = true;
    }
    i.origem = QStringLiteral("site");
    i.idServidor = id;
    i.consentimentoEm = momentoIso(e.value(QStringLiteral("consentimento_em")).toString());
    i.consentimentoTexto = texto("consentimento_texto", 2000);
    i.idImovelInteresse = inteiro(e.value(QStringLiteral("id_imovel")));
    if (i.idImovelInteresse < 0)
        i.idImovelInteresse = 0;
    const QJsonObject perfil = e.value(QStringLiteral("perfil")).toObject();
    if (!perfil.isEmpty()) {
        i.negocio = perfil.value(QStringLiteral("negocio")).toString() == QLatin1String("venda")
            ? QStringLiteral("venda")
            : QStringLiteral("aluguel");
        i.tipos = textos(perfil.value(QStringLiteral("tipos")));
        if (i.tipos.size() > 20) {
            i.tipos = i.tipos.mid(0, 20);
            *cortado = true;
        }
        for (QString& t : i.tipos)
            t = caber(t, 20, cortado);
        i.cidade = caber(perfil.value(QStringLiteral("cidade")).toString(), 120, cortado);
        i.uf = caber(perfil.value(QStringLiteral("uf")).toString(), 2, cortado);
        i.bairros
            = caber(textos(perfil.value(QStringLiteral("bairros"))).join(QStringLiteral(", ")), 500,
                cortado);
        i.valorMin = centavos(perfil.value(QStringLiteral("valor_min")));
        i.valorMax = centavos(perfil.value(QStringLiteral("valor_max")));
        i.quartos
            = int(qBound(qint64(0), inteiro(perfil.value(QStringLiteral("quartos"))), qint64(99)));
        i.vagas
            = int(qBound(qint64(0), inteiro(perfil.value(QStringLiteral("vagas"))), qint64(99)));
    } else if (i.idImovelInteresse > 0 && !perfilDoAnuncio(i, erro)) {
        return false;
    }
    const qint64 novo = salvar(i, erro);
    if (novo <= 0)
        return false;
    Atividade a;
    a.idInteressado = novo;
    a.tipo = QStringLiteral("nota");
    a.feito = true;
    a.idImovel = i.idImovelInteresse;
    a.descricao = caber(primeiraNota(e), 4000, cortado);
    return inserirAtividade(a, erro, false) > 0;
}

// Os interessados novos da página, a primeira nota de cada um e a sequência,
// numa transação. `maior` entra com a posição pedida e sai com a gravada: só
// os números que vieram nos interessados a movem, nunca o "ultima_seq" da resposta.
bool gravarPagina(const QJsonObject& pagina, qint64* maior, Importacao* imp, QString* erro)
{
    const qint64 depois = *maior;
    // O índice que a procura pelo id do site usa; criado no primeiro uso. Sem ele
    // a procura só fica mais lenta: a falha não muda o que se grava.
    (void)Sql::executar(QStringLiteral("CREATE INDEX IF NOT EXISTS crm_interessados_servidor ON "
                                       "crm_interessados(id_servidor)"));
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    int daPagina = 0;
    int semId = 0;
    int repetidos = 0;
    int foraDeOrdem = 0;
    int cortados = 0;
    for (const QJsonValue& v : pagina.value(QStringLiteral("interessados")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString id = textoDoId(e.value(QStringLiteral("id")));
        const qint64 seq = DoServico::inteiro(e.value(QStringLiteral("seq")));
        // Um salto além do que a página pode trazer não se grava nem vira a
        // posição: esconderia todos os interessados de verdade depois dele.
        if (seq > depois && !DoServico::seqPlausivel(seq, depois, kPorPagina)) {
            qWarning() << "[Crm] interessado do site recusado pelo número de ordem:" << seq;
            ++foraDeOrdem;
            continue;
        }
        if (id.isEmpty())
            ++semId;
        if (!id.isEmpty()) {
            bool ok = false;
            const QVariant conhecido = Sql::valorPreparado(
                QStringLiteral("SELECT 1 FROM crm_interessados WHERE id_servidor = ? LIMIT 1"),
                {id}, &ok, erro);
            if (!ok)
                return false;
            if (conhecido.isNull()) {
                bool cortado = false;
                if (!gravarUm(e, id, &cortado, erro))
                    return false;
                ++daPagina;
                cortados += cortado ? 1 : 0;
            } else if (seq > depois) {
                // O que já passou da posição volta em silêncio (a confirmação
                // se perdeu); um pedido novo com o id de outro é dito.
                ++repetidos;
            }
        }
        *maior = qMax(*maior, seq);
    }
    if (!CfgApp::gravar(chaveSeq, QString::number(*maior), erro))
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    imp->novos += daPagina;
    imp->semId += semId;
    imp->repetidos += repetidos;
    imp->foraDeOrdem += foraDeOrdem;
    imp->cortados += cortados;
    return true;
}

QString mensagemDeFalha(int status, const QJsonObject& resposta, const QString& erroTexto)
{
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, erroTexto, QStringLiteral("o servidor do Vindara"));
    if (status == 404)
        return QStringLiteral("O servidor ainda não tem os interessados do site.");
    const QJsonValue codigo = resposta.value(QStringLiteral("erro"));
    return QStringLiteral("O servidor respondeu %1 (%2).")
        .arg(status)
        .arg(codigo.isString() ? codigo.toString() : erroTexto);
}

QString mensagemFinal(const Importacao& imp)
{
    QString m = imp.novos > 0 ? QStringLiteral("%1 interessado(s) novo(s) do site.").arg(imp.novos)
                              : QStringLiteral("Nenhum interessado novo do site.");
    if (imp.semId > 0)
        m += QStringLiteral(" %1 chegaram sem identificação (ou com uma que não cabe) e não foram "
                            "gravados.")
                 .arg(imp.semId);
    if (imp.repetidos > 0)
        m += QStringLiteral(" %1 chegaram com a identificação de um interessado que já está aqui "
                            "e ficaram de fora.")
                 .arg(imp.repetidos);
    if (imp.foraDeOrdem > 0)
        m += QStringLiteral(" %1 chegaram com um número de ordem além do que a página traz e "
                            "foram recusados.")
                 .arg(imp.foraDeOrdem);
    if (imp.cortados > 0)
        m += QStringLiteral(" Em %1, algum campo veio maior que o espaço dele (ou fora dos "
                            "valores) e ficou cortado ou de fora.")
                 .arg(imp.cortados);
    return m;
}

void buscarPagina(const Ptr& imp)
{
    QString erroSeq;
    const qint64 depois = seqGuardada(&erroSeq);
    // Sem a posição lida, pedir do começo traria de novo quem já veio.
    if (depois < 0) {
        terminar(imp, false, textoSemPosicao(erroSeq));
        return;
    }
    ApiHttp::requisitar(rede(), "GET",
        QStringLiteral("/v1/interessados?depois=%1&limite=%2").arg(depois).arg(kPorPagina), nullptr,
        [imp](int status, const QJsonObject& resposta, const QString& erroTexto) {
            if (status != 200) {
                terminar(imp, false, mensagemDeFalha(status, resposta, erroTexto));
                return;
            }
            QString erro;
            const qint64 antes = seqGuardada(&erro);
            if (antes < 0) {
                terminar(imp, false, textoSemPosicao(erro));
                return;
            }
            qint64 maior = antes;
            if (!gravarPagina(resposta, &maior, imp.get(), &erro)) {
                qWarning().noquote() << "[Crm] página do site não gravada:" << erro;
                terminar(imp, false,
                    QStringLiteral("Não foi possível gravar os interessados do site (a página "
                                   "fica no site e vem de novo na próxima busca):\n")
                        + erro);
                return;
            }
            const bool mais = resposta.value(QStringLiteral("mais")).toBool();
            // Mais páginas sem a fila andar: pedir de novo daria a mesma página.
            const bool parada = mais && maior <= antes;
            const QJsonObject corpo{{QStringLiteral("ate_seq"), maior}};
            ApiHttp::requisitar(rede(), "POST", QStringLiteral("/v1/interessados/confirmar"),
                &corpo, [imp, mais, parada](int, const QJsonObject&, const QString&) {
                    if (parada) {
                        terminar(imp, false,
                            mensagemFinal(*imp)
                                + QStringLiteral(" O site diz que há mais, mas a fila não "
                                                 "andou; tente de novo mais tarde."));
                    } else if (mais) {
                        buscarPagina(imp);
                    } else {
                        terminar(imp, true, mensagemFinal(*imp));
                    }
                });
        });
}

} // namespace

bool importando()
{
    return g_importando;
}

void importarDoSite(FimImportacao aoTerminar)
{
    if (g_importando) {
        if (aoTerminar)
            aoTerminar(false, 0, QStringLiteral("Já estou buscando."));
        return;
    }
    g_importando = true;
    auto imp = std::make_shared<Importacao>();
    imp->aoTerminar = std::move(aoTerminar);
    buscarPagina(imp);
}

} // namespace Crm
