/*
 * Keeps document templates in a database table and fills their {campo} fields with a record's
 * values. What depends on the program, such as labels, fields, permissions, ids and default
 * templates, comes from functions in one shared Config, so configurar has to run before the rest;
 * a function left out has a plain fallback. garantirTabela prepares the table that criarModelo
 * writes and listar reads, and preencher turns a template into the final HTML. The remaining
 * functions format dates, joined text and file names.
 */
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Texto.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ModelosDocumento {

namespace {

Config& configuracao()
{
    // Built on first use, so it is ready whoever asks first, and every function here sees the same
    // object.
    static Config c;
    return c;
}

const char* const sqlCriarTabela
    = "CREATE TABLE IF NOT EXISTS documento_modelos ( id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "nome VARCHAR NOT NULL, contexto VARCHAR(12) NOT NULL DEFAULT '', html TEXT NOT NULL "
      "DEFAULT '', criado_em DATETIME DEFAULT '', atualizado_em DATETIME DEFAULT '')";

// QString() iria como NULL e as colunas são NOT NULL.
QString naoNulo(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QString escaparHtml(const QString& texto)
{
    // Goes through the input once, so the & of an entity just written is not escaped again, as
    // chained replacements could do: "a<b&c" gives "a&lt;b&amp;c".
    QString r;
    r.reserve(texto.size() + 16);
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '"':
            r += QLatin1String("&quot;");
            break;
        case '\'':
            // Também o apóstrofo: o valor não sai de um atributo entre aspas simples.
            r += QLatin1String("&#39;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

} // namespace

// --- Configuração e armazém ---

void configurar(const Config& config)
{
    // Replaces the whole Config: a function left empty in the new one goes back to its fallback,
    // even if it was set before.
    configuracao() = config;
}

const Config& config()
{
    return configuracao();
}

QVariant novoId(const QString& tabela)
{
    if (configuracao().gerarId)
        return QVariant::fromValue<qint64>(configuracao().gerarId(tabela));
    // Nulo do tipo certo: o AUTOINCREMENT da tabela escolhe o id.
    return QVariant(QMetaType::fromType<qint64>());
}

QString rotuloContexto(const QString& contexto)
{
    return configuracao().rotulo ? configuracao().rotulo(contexto) : contexto;
}

QList<Campo> camposDoContexto(const QString& contexto)
{
    return configuracao().campos ? configuracao().campos(contexto) : QList<Campo>{};
}

bool podeEditarModelos()
{
    // Without a function to ask, the answer is no: editing templates has to be granted explicitly.
    return configuracao().podeEditarModelos && configuracao().podeEditarModelos();
}

void garantirTabela()
{
    // Uses the default database connection, which must already be open.
    QSqlQuery q;
    if (!q.exec(QLatin1String(sqlCriarTabela))) {
        qWarning().noquote() << "[Modelos] a tabela dos modelos não foi criada:"
                             << q.lastError().text();
        return;
    }
    // One remaining row is enough to skip the defaults, so a default template the user deleted
    // does not come back while others exist. Once the table is empty, the next call asks for them
    // again.
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM documento_modelos")) && q.next()
        && q.value(0).toLongLong() > 0)
        return;
    if (configuracao().modelosPadrao)
        configuracao().modelosPadrao();
}

void criarModelo(const QString& nome, const QString& contexto, const QString& html)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO documento_modelos (id, nome, contexto, html, criado_em, "
                             "atualizado_em) VALUES (?, ?, ?, ?, ?, ?)"));
    const QString em = Relogio::agoraTexto();
    // Nulo deixa o AUTOINCREMENT escolher; um id de fora do bloco não entra.
    const QVariant id = novoId(QStringLiteral("documento_modelos"));
    // Null and below 1 are different cases: null goes on and SQLite numbers the row, while a 0
    // from gerarId means no number was available and the template is not written. The caller
    // learns of neither this nor a failed INSERT except through the log.
    if (!id.isNull() && id.toLongLong() < 1) {
        qWarning() << "[ModelosDocumento] sem número para o modelo padrão" << nome;
        return;
    }
    q.addBindValue(id);
    q.addBindValue(naoNulo(nome));
    q.addBindValue(naoNulo(contexto));
    q.addBindValue(naoNulo(html));
    q.addBindValue(em);
    q.addBindValue(em);
    if (!q.exec())
        qWarning() << "[ModelosDocumento] ModelosDocumento: erro ao criar o modelo padrão" << nome
                   << q.lastError().text();
}

// `ok` must point to a bool, since it is written without a test. An empty list with `ok` true
// means there are no templates; with `ok` false, that they could not be read. An empty context
// lists the templates of all contexts.
QList<Modelo> listar(const QString& contexto, bool* ok)
{
    *ok = false;
    QSqlQuery q;
    if (contexto.isEmpty()) {
        q.prepare(
            QStringLiteral("SELECT id, nome, contexto, html FROM documento_modelos ORDER BY nome"));
    } else {
        q.prepare(QStringLiteral("SELECT id, nome, contexto, html FROM documento_modelos WHERE "
                                 "contexto = ? ORDER BY nome"));
        q.addBindValue(contexto);
    }
    QList<Modelo> lista;
    if (!q.exec()) {
        qWarning() << "[ModelosDocumento] modelos:" << q.lastError().text();
        return lista;
    }
    while (q.next())
        lista.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString()});
    *ok = true;
    return lista;
}

// --- Preenchimento e textos ---

namespace {

// Tira cada bloco <p> que leva a marca de ausente e esvazia cada <td> que a
// leva (a tabela das assinaturas não perde a forma); sobra nenhuma marca.
QString tirarAusentes(QString html)
{
    // The control character that preencher writes in place of an absent value; most documents have
    // none and leave here unchanged.
    const QChar marca(0x1);
    if (!html.contains(marca))
        return html;
    static const QRegularExpression paragrafo(
        QStringLiteral("<p\\b[^>]*>[\\s\\S]*?</p>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression celula(
        QStringLiteral("(<td\\b[^>]*>)[\\s\\S]*?</td>"), QRegularExpression::CaseInsensitiveOption);
    const auto tirar
        = [&marca](const QString& texto, const QRegularExpression& bloco, bool manterAbertura) {
              QString r;
              qsizetype fim = 0;
              auto it = bloco.globalMatch(texto);
              while (it.hasNext()) {
                  const QRegularExpressionMatch m = it.next();
                  // fim does not move for a block without the mark, so that block is copied whole
                  // along with the next stretch of text.
                  if (!m.captured(0).contains(marca))
                      continue;
                  r += QStringView(texto).mid(fim, m.capturedStart() - fim);
                  if (manterAbertura)
                      r += m.captured(1) + QStringLiteral("</td>");
                  fim = m.capturedEnd();
              }
              r += QStringView(texto).mid(fim);
              return r;
          };
    // Paragraphs go first so that a cell loses only the marked one: a cell with the paragraph "A"
    // and a marked paragraph keeps "A". With the cells first, it would be emptied entirely. A cell
    // is emptied only when the mark stands in it outside a paragraph.
    html = tirar(html, paragrafo, false);
    html = tirar(html, celula, true);
    // Marks outside paragraphs and cells, for instance in a heading, are simply removed and the
    // text around them stays.
    html.remove(marca);
    return html;
}

} // namespace

QString preencher(const QString& modelo, const Valores& valores)
{
    // Only lowercase letters and underscores make a field: {Nome} or {campo1} stays in the
    // document as written.
    static const QRegularExpression campo(QStringLiteral("\\{([a-z_]+)\\}"));
    // O "R$ " que o modelo escreve antes de um valor não pode ficar no fim da
    // linha, longe do número.
    static const QRegularExpression reais(
        QStringLiteral("R\\$(?:\\s|&nbsp;|\\x{00A0})+(?=\\{[a-z_]+\\})"));
    QString html = modelo;
    // "R$ {valor}" becomes "R$&nbsp;{valor}": the lookahead leaves the field itself for the loop
    // below. It has to happen before the fields are replaced, while the braces are still there.
    html.replace(reais, QStringLiteral("R$&nbsp;"));
    const QStringList& chavesHtml = configuracao().chavesHtml;
    QString r;
    r.reserve(html.size() + html.size() / 4);
    qsizetype fim = 0;
    bool algumAusente = false;
    auto it = campo.globalMatch(html);
    // The result is built in a single pass over the template, so a value that itself contains
    // {nome} is inserted as text and not filled again.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        r += QStringView(html).mid(fim, m.capturedStart() - fim);
        fim = m.capturedEnd();
        const QString chave = m.captured(1);
        const QString valor = valores.value(chave).trimmed();
        // The order of the cases decides: an absent value leaves the mark that later removes its
        // paragraph; a missing key or one with only spaces gives the fill-in marker; the
        // chavesHtml keys enter as HTML; the rest is escaped, so "Silva & Filhos" becomes "Silva
        // &amp; Filhos".
        if (valores.value(chave) == QLatin1String(ausente)) {
            r += QChar(0x1);
            algumAusente = true;
        } else if (valor.isEmpty()) {
            r += QLatin1String(marcador);
        } else if (chavesHtml.contains(chave)) {
            r += valor;
        } else {
            r += escaparHtml(valor);
        }
    }
    r += QStringView(html).mid(fim);
    return algumAusente ? tirarAusentes(r) : r;
}

QString dataCurta(const QString& texto)
{
    // O Qt aceita um ano negativo ("-2026-10-02"); aqui só os dez caracteres.
    if (texto.size() != 10)
        return {};
    // "2030-10-02" gives "02/10/2030". A day that does not exist, such as "2030-02-30", gives an
    // empty text, as does a date followed by a time, stopped by the length test.
    const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString dataPorExtenso(const QDate& data)
{
    if (!data.isValid())
        return {};
    // The locale is fixed so the month is in Portuguese whatever the system's language: 2 October
    // 2030 gives "2 de outubro de 2030". The quotes in the format keep the d of "de" from being
    // read as the day.
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br.toString(data, QStringLiteral("d 'de' MMMM 'de' yyyy"));
}

QString juntar(const QStringList& textos, const QString& separador)
{
    QStringList ficam;
    for (const QString& t : textos) {
        // Blank parts take no separator: "Rua A ", "" and "12" joined with ", " give "Rua A, 12".
        const QString limpo = t.trimmed();
        if (!limpo.isEmpty())
            ficam.append(limpo);
    }
    return ficam.join(separador);
}

QString nomeDeArquivo(const QString& texto)
{
    static const QString proibidos = QStringLiteral("\\/:*?\"<>|");
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        // Forbidden characters are dropped, not replaced: "Contrato 12/2030" becomes "Contrato
        // 122030".
        if (!proibidos.contains(c))
            r += c;
    }
    // Um nome de arquivo cabe em 255 bytes; a folga fica para a extensão.
    constexpr int maiorNome = 200;
    r = r.simplified().left(maiorNome);
    // left counted characters, but the limit is in bytes and an accented letter takes two in
    // UTF-8: 200 times "ã" are 400 bytes, and the loop cuts them to 100 letters.
    while (r.toUtf8().size() > maiorNome)
        r.chop(1);
    // Trimmed again because the cut may have fallen right after a space.
    return r.trimmed();
}

} // namespace ModelosDocumento
