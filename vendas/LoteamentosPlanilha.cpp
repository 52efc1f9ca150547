// A planilha de lotes do loteador (CSV ou texto com ";", TAB ou ",").
#include "Loteamentos.h"
#include "LoteamentosGravador.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace Loteamentos {

namespace {

QStringList celulas(const QString& linha)
{
    QChar separador = QLatin1Char(',');
    if (linha.contains(QLatin1Char(';')))
        separador = QLatin1Char(';');
    else if (linha.contains(QLatin1Char('\t')))
        separador = QLatin1Char('\t');
    QStringList r = linha.split(separador);
    for (QString& c : r)
        c = c.trimmed().remove(QLatin1Char('"'));
    return r;
}

// O SAVEPOINT de cada linha: a falha desfaz só a linha. Os três comandos
// são preparados uma vez para a planilha toda (centenas de linhas).
class PontoDaLinha
{
public:
    PontoDaLinha()
    {
        m_abrir.prepare(QStringLiteral("SAVEPOINT linha_da_planilha"));
        m_soltar.prepare(QStringLiteral("RELEASE linha_da_planilha"));
        m_voltar.prepare(QStringLiteral("ROLLBACK TO linha_da_planilha"));
    }
    bool abrir(QString* erro) { return rodar(m_abrir, erro); }
    bool confirmar(QString* erro) { return rodar(m_soltar, erro); }
    // false: a linha pode ter ficado pela metade na transação, que não serve mais.
    bool desfazer(QString* erro) { return rodar(m_voltar, erro) && rodar(m_soltar, erro); }

private:
    static bool rodar(QSqlQuery& q, QString* erro)
    {
        if (q.exec())
            return true;
        *erro = Sql::textoDoErro(q);
        return false;
    }

    QSqlQuery m_abrir;
    QSqlQuery m_soltar;
    QSqlQuery m_voltar;
};

// O maior preço que a ficha do lote guarda: R$ 999.999.999,99.
constexpr double maiorPreco = 999999999.99;

// "linha 3, coluna 7 (preço)": a célula de um problema (coluna de 0).
QString celulaDa(int linha, int coluna)
{
    static const char* const nomes[]
        = {"quadra", "lote", "área", "declividade", "frente", "fundos", "preço"};
    return QStringLiteral("linha %1, coluna %2 (%3)")
        .arg(linha)
        .arg(coluna + 1)
        .arg(QString::fromUtf8(nomes[coluna]));
}

// O número que não se lê com certeza, com a linha e a coluna (de 0).
QString numeroIlegivel(int linha, int coluna, const QString& celula)
{
    return celulaDa(linha, coluna)
        + QStringLiteral(": não sei ler \"%1\" com certeza (escreva como 1.250,50 ou 1250,5)")
              .arg(celula.left(30));
}

bool temAlgarismo(const QString& celula)
{
    return std::any_of(celula.cbegin(), celula.cend(), [](QChar ch) { return ch.isDigit(); });
}

QString chave(const QString& quadra, const QString& lote)
{
    return quadra + QLatin1Char('|') + lote;
}

} // namespace

double lerNumero(const QString& texto, bool* legivel)
{
    // Como o escritório escreve: "1.250.000,00", "R$ 1.250.000", "155.000" e
    // "1.080" são milhares; um ponto seguido de outra coisa que não três
    // algarismos ("12.5", "360.75") é decimal. O que não dá para ler com
    // certeza ("0.500", "1234.567", "1,250.00") fica de fora, com `legivel` falso.
    *legivel = true;
    QString limpo = texto;
    limpo.remove(QLatin1Char('%'));
    limpo.remove(QStringLiteral("R$"), Qt::CaseInsensitive);
    limpo.remove(QLatin1Char(' '));
    limpo.remove(QChar(0x00A0));
    if (limpo.isEmpty() || limpo == QLatin1String("-"))
        return -1;
    // Vírgula e três algarismos depois de um a três ("155,000", "1,080") tanto
    // é decimal quanto milhar escrito à americana: não se lê com certeza.
    static const QRegularExpression virgulaDeMilhar(QStringLiteral("^-?[1-9]\\d{0,2},\\d{3}$"));
    if (virgulaDeMilhar.match(limpo).hasMatch()) {
        *legivel = false;
        return -1;
    }
    static const QRegularExpression comVirgula(
        QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})+|\\d+),(\\d+)$"));
    static const QRegularExpression milhares(QStringLiteral("^(-?)([1-9]\\d{0,2}(?:\\.\\d{3})+)$"));
    static const QRegularExpression decimal(
        QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,2}|\\d{4,}))?$"));
    QString numero;
    if (const auto m = comVirgula.match(limpo); m.hasMatch())
        numero = m.captured(1) + m.captured(2).remove(QLatin1Char('.')) + QLatin1Char('.')
            + m.captured(3);
    else if (const auto mm = milhares.match(limpo); mm.hasMatch())
        numero = mm.captured(1) + mm.captured(2).remove(QLatin1Char('.'));
    else if (decimal.match(limpo).hasMatch())
        numero = limpo;
    bool ok = false;
    const double v = numero.toDouble(&ok); // QString::toDouble lê sempre no local C
    if (!ok) {
        *legivel = false;
        return -1;
    }
    return v;
}

bool lerPlanilha(qint64 idGrupo, const QString& texto, qint64 idProprietario, int* novos,
    int* atualizados, QString* mensagem)
{
    *novos = 0;
    *atualizados = 0;
    bool lido = false;
    QHash<QString, Lote> indice;
    for (const Lote& l : lotes(idGrupo, &lido))
        indice.insert(chave(l.quadra, l.lote), l);
    if (!lido) {
        *mensagem = QStringLiteral("Não foi possível ler os lotes do loteamento.");
        return false;
    }
    static const QRegularExpression quebras(QStringLiteral("[\\r\\n]+"));
    const QStringList linhas = texto.split(quebras, Qt::SkipEmptyParts);

    QStringList problemas;
    QSet<int> linhasComProblema;
    Transacao t;
    if (!t.aberta()) {
        *mensagem = QStringLiteral("Não foi possível gravar os lotes: ") + t.erro();
        return false;
    }
    // Os ids dos lotes novos de uma vez (no máximo um por linha), e os comandos
    // preparados uma vez para a planilha toda.
    QString erroIds;
    qint64 proximoId = linhas.isEmpty()
        ? 0
        : DbLocal::novosIds(QStringLiteral("imoveis"), linhas.size(), &erroIds);
    if (!linhas.isEmpty() && proximoId <= 0) {
        *mensagem = QStringLiteral("Não foi possível gravar os lotes: ") + erroIds;
        return false;
    }
    GravadorDeLotes gravador;
    PontoDaLinha ponto;
    for (int i = 0; i < linhas.size(); ++i) {
        const int n = i + 1;
        const QString linha = linhas.at(i).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = celulas(linha);
        if (c.size() < 3) {
            problemas << QStringLiteral("linha %1: faltam colunas").arg(n);
            linhasComProblema.insert(n);
            continue;
        }
        bool legivel = true;
        const double area = lerNumero(c.at(2), &legivel);
        if (area <= 0) {
            // A primeira pode ser o cabeçalho: a área escrita em letras.
            const bool cabecalho
                = n == 1 && (std::any_of(c.at(2).cbegin(), c.at(2).cend(), [](QChar ch) {
                      return ch.isLetter();
                  }) || c.at(2).isEmpty());
            if (cabecalho)
                continue;
            // Sem algarismo nenhum, não é um número; com algarismos, é um que não
            // se lê, ou zero ou negativo, que não é a área de um lote.
            if (!temAlgarismo(c.at(2)))
                problemas << QStringLiteral("linha %1: a área não é um número").arg(n);
            else if (!legivel)
                problemas << numeroIlegivel(n, 2, c.at(2));
            else
                problemas << celulaDa(n, 2)
                        + QStringLiteral(": \"%1\" não é a área de um lote (tem de ser maior "
                                         "que zero)")
                              .arg(c.at(2).left(30));
            linhasComProblema.insert(n);
            continue;
        }
        const QString quadra = normalizarQuadra(c.at(0));
        const QString numero = normalizarLote(c.at(1));
        if (quadra.isEmpty() || numero.isEmpty()) {
            problemas << QStringLiteral("linha %1: falta a quadra ou o lote").arg(n);
            linhasComProblema.insert(n);
            continue;
        }
        const QString k = chave(quadra, numero);
        Lote lote = indice.value(k);
        lote.idGrupo = idGrupo;
        lote.quadra = quadra;
        lote.lote = numero;
        lote.areaTerrenoM2 = area;
        // Uma célula opcional que não se lê com certeza, negativa ou (o preço)
        // grande demais não é gravada, e é dita com a linha e a coluna.
        const auto numeroDa = [&](int coluna) {
            if (coluna >= c.size())
                return -1.0;
            bool celulaLida = true;
            const double v = lerNumero(c.at(coluna), &celulaLida);
            QString problema;
            if (!celulaLida)
                problema = numeroIlegivel(n, coluna, c.at(coluna));
            else if (v < 0 && temAlgarismo(c.at(coluna)))
                problema = celulaDa(n, coluna)
                    + QStringLiteral(": \"%1\" é negativo").arg(c.at(coluna).left(30));
            else if (coluna == 6 && v > maiorPreco)
                problema = celulaDa(n, coluna)
                    + QStringLiteral(": \"%1\" passa do maior preço que o lote guarda (%2)")
                          .arg(c.at(coluna).left(30), Texto::dinheiro(99999999999));
            if (problema.isEmpty())
                return v;
            problemas << problema;
            linhasComProblema.insert(n);
            return -1.0;
        };
        if (const double v = numeroDa(3); v >= 0)
            lote.declividadePct = v;
        if (const double v = numeroDa(4); v > 0)
            lote.frenteM = v;
        if (const double v = numeroDa(5); v > 0)
            lote.fundosM = v;
        if (const double v = numeroDa(6); v > 0)
            lote.valor = Dinheiro::deReais(v);
        const bool novo = lote.idImovel <= 0;

        // Cada linha inteira ou nada: a falha desfaz só a sua parte.
        QString erro;
        if (!ponto.abrir(&erro)) {
            problemas << QStringLiteral("linha %1: %2").arg(n).arg(erro);
            linhasComProblema.insert(n);
            continue;
        }
        bool feito = gravador.salvar(lote, novo ? proximoId : 0, &erro);
        if (feito && novo)
            ++proximoId;
        if (feito && novo && idProprietario > 0)
            feito = Sql::executar(QStringLiteral("INSERT OR IGNORE INTO imovel_proprietarios "
                                                 "(id_imovel, id_pessoa, percentual) VALUES "
                                                 "(?, ?, 100)"),
                {lote.idImovel, idProprietario}, &erro);
        feito = feito && ponto.confirmar(&erro);
        if (!feito) {
            QString erroDesfazer;
            if (!ponto.desfazer(&erroDesfazer)) {
                *novos = 0;
                *atualizados = 0;
                *mensagem = QStringLiteral("Linha %1: %2\nNão foi possível desfazer a linha, e "
                                           "nenhum lote foi gravado: ")
                                .arg(n)
                                .arg(erro)
                    + erroDesfazer;
                return false;
            }
            problemas << QStringLiteral("linha %1: %2").arg(n).arg(erro);
            linhasComProblema.insert(n);
            continue;
        }
        indice.insert(k, lote);
        ++(novo ? *novos : *atualizados);
    }
    if (!t.confirmar()) {
        *novos = 0;
        *atualizados = 0;
        *mensagem = QStringLiteral("Não foi possível gravar os lotes: ") + t.erro();
        return false;
    }
    const QString lista = QStringList(problemas.mid(0, 10)).join(QLatin1Char('\n'));
    if (*novos + *atualizados > 0) {
        if (!problemas.isEmpty())
            *mensagem = QStringLiteral("%1 linha(s) com problema:\n").arg(linhasComProblema.size())
                + lista;
        return true;
    }
    *mensagem = problemas.isEmpty() ? QStringLiteral("Não achei nenhum lote no arquivo.")
                                    : QStringLiteral("Nenhum lote foi lido:\n") + lista;
    return false;
}

} // namespace Loteamentos
