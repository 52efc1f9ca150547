/*
 * Plugs Vindara into the document engine: fills a ModelosDocumento::Config with contexts, labels,
 * fields, values and header lines, and keeps the ready-made models installed. configurar hands
 * that Config over, has the engine ensure its table, then runs atualizarModelos. Models arrive by
 * two paths: modelosPadrao creates the three versions at once, while atualizarModelos adds the
 * later ones that are missing. Both note the version under the same settings key, and that number
 * keeps one path from repeating the other's work.
 */
#include "DocumentosVindara.h"

#include "DocumentosEmissao.h"

#include "CfgApp.h"
#include "DbLocal.h"
#include "Sql.h"
#include "Usuarios.h"

#include <QDebug>

namespace DocumentosVindara {

namespace {

const QString chaveVersao = QStringLiteral("modelos_padrao_versao");

// A versão anotada; o que não é um inteiro de 32 bits vale 0. -1 (com o motivo
// no registro) quando não foi lida: sem ela, nada se instala.
int versaoAnotada()
{
    bool lido = false;
    QString erro;
    const QString texto = CfgApp::ler(chaveVersao, QStringLiteral("1"), &lido, &erro);
    if (!lido) {
        qWarning().noquote() << "[Documentos] a versão dos modelos não foi lida:" << erro;
        return -1;
    }
    bool ok = false;
    const int v = texto.toInt(&ok, 10);
    return ok ? v : 0;
}

// Cria os modelos da lista que não existem com o mesmo nome (exato). Uma busca
// que falha pula o modelo: melhor faltar um do que duplicar.
void instalarOsQueFaltam(const QList<ModeloPadrao>& modelos)
{
    for (const ModeloPadrao& m : modelos) {
        bool ok = false;
        const QVariant id
            = Sql::valor(QStringLiteral("SELECT id FROM documento_modelos WHERE nome = ? LIMIT 1"),
                {m.nome}, &ok);
        // A null id with ok true means no row has that name; with ok false the null proves
        // nothing, so the model is skipped. The match is by name alone, so a model the user
        // renamed counts as missing.
        if (ok && id.isNull())
            ModelosDocumento::criarModelo(m.nome, m.contexto, m.html);
    }
}

void anotarVersao(const QString& versao)
{
    QString erro;
    if (!CfgApp::gravar(chaveVersao, versao, &erro))
        qWarning() << "[Documentos] não foi possível anotar a versão dos modelos:" << erro;
}

// Quem altera na tela Documentos (onde fica "Modelos de documentos...") também
// altera os modelos pelo diálogo de emissão. Lido a cada pergunta.
bool podeEditarModelos()
{
    return Usuarios::nivel(QStringLiteral("documentos")) >= 2;
}

} // namespace

QString rotuloContexto(const QString& contexto)
{
    static const QList<QPair<QString, QString>> rotulos = {
        {QStringLiteral("contrato"), QStringLiteral("Contrato")},
        {QStringLiteral("lancamento"), QStringLiteral("Lançamento (recibo)")},
        {QStringLiteral("balancete"), QStringLiteral("Balancete do condomínio")},
        {QStringLiteral("repasse"), QStringLiteral("Extrato de repasse")},
        {QStringLiteral("informe_ir"), QStringLiteral("Informe para o IR")},
        {QStringLiteral("condominio"), QStringLiteral("Condomínio")},
    };
    for (const auto& r : rotulos)
        if (r.first == contexto)
            return r.second;
    // The fixed table wins over a registered context with the same key. "pessoa" is not in the
    // table and, unless registered, gets its label from the final return.
    if (const Contexto c = contextoRegistrado(contexto); !c.chave.isEmpty())
        return c.rotulo;
    return QStringLiteral("Pessoa");
}

QStringList contextos()
{
    QStringList lista{QStringLiteral("contrato"), QStringLiteral("lancamento"),
        QStringLiteral("pessoa"), QStringLiteral("condominio")};
    for (const Contexto& c : contextosRegistrados())
        lista << c.chave;
    return lista;
}

QStringList chavesHtml()
{
    return {QStringLiteral("locador_qualificacao"), QStringLiteral("locatario_qualificacao"),
        QStringLiteral("fiador_qualificacao"), QStringLiteral("pessoa_qualificacao"),
        QStringLiteral("pessoa_debitos_lista"), QStringLiteral("vendedor_qualificacao"),
        QStringLiteral("comprador_qualificacao")};
}

QString textoAoExcluir()
{
    return QStringLiteral("Os documentos já emitidos com ele continuam guardados em Documentos.");
}

void modelosPadrao()
{
    // There is no lookup by name here, unlike instalarOsQueFaltam, so the table must be empty.
    // Noting "3" afterwards makes atualizarModelos skip both of its steps.
    for (const auto& lista : {modelosVersao1(), modelosVersao2(), modelosVersao3()})
        for (const ModeloPadrao& m : lista)
            ModelosDocumento::criarModelo(m.nome, m.contexto, m.html);
    anotarVersao(QStringLiteral("3"));
}

void atualizarModelos()
{
    const int versao = versaoAnotada();
    if (versao < 0)
        return;
    if (versao <= 1) {
        instalarOsQueFaltam(modelosVersao2());
        anotarVersao(QStringLiteral("2"));
    }
    // Read again rather than assumed, so a failed read stops here. From 0 or 1 both steps run (2
    // is noted, then 3); from 2, just the second; from 3, neither.
    const int depois = versaoAnotada();
    if (depois >= 0 && depois <= 2) {
        instalarOsQueFaltam(modelosVersao3());
        anotarVersao(QStringLiteral("3"));
    }
}

QString modeloDoRegistro(const QString& contexto, qint64 idRegistro)
{
    if (contexto != QLatin1String("contrato"))
        return {};
    bool ok = false;
    const QString finalidade = Sql::valor(
        QStringLiteral("SELECT finalidade FROM contratos WHERE id = ?"), {idRegistro}, &ok)
                                   .toString();
    if (!ok) {
        qWarning() << "[Documentos] finalidade do contrato não lida:" << idRegistro;
        return {};
    }
    // Any purpose other than "comercial", an empty one included, opens the residential model.
    return finalidade == QLatin1String("comercial")
        ? QStringLiteral("Contrato de locação comercial")
        : QStringLiteral("Contrato de locação residencial");
}

void configurar()
{
    ModelosDocumento::Config c;
    c.nomeAplicacao = QStringLiteral("Vindara");
    c.contextos = contextos();
    c.rotulo = rotuloContexto;
    c.campos = catalogo;
    // valores has two overloads, so its bare name would be ambiguous; the lambda picks the one
    // that takes no date.
    c.valores = [](const QString& contexto, qint64 idRegistro, bool* ok) {
        return valores(contexto, idRegistro, ok);
    };
    c.modelosPadrao = [] { modelosPadrao(); };
    c.chavesHtml = chavesHtml();
    ModelosDocumento::OpcaoCabecalho meusDados;
    meusDados.rotulo = QStringLiteral("Logotipo + meus dados");
    // The lines are delivered through a callback, but here they are read at once and pronto runs
    // before the function returns; lidas tells a failed read from an office without data.
    meusDados.buscarLinhas = [](QWidget*, const ModelosDocumento::OpcaoCabecalho::Pronto& pronto) {
        bool lidas = false;
        const QStringList linhas = cabecalho(&lidas);
        pronto(linhas, lidas);
    };
    c.cabecalhos = {meusDados};
    c.textoExclusao = textoAoExcluir();
    c.gerarId = [](const QString& tabela) { return DbLocal::novoId(tabela); };
    c.podeEditarModelos = podeEditarModelos;
    c.modeloDoRegistro = modeloDoRegistro;
    // The order matters: the engine needs the Config, with modelosPadrao and gerarId, before it
    // fills an empty table, and atualizarModelos needs both the table and the version noted while
    // filling it.
    ModelosDocumento::configurar(c);
    ModelosDocumento::garantirTabela();
    atualizarModelos();
}

} // namespace DocumentosVindara
