#include "Dimob.h"
#include "Texto.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <set>
#include <utility>

namespace Dimob {

namespace {

// A tabela e os seus índices: a busca por CEP não percorre as linhas a cada
// contrato, mas dá a mesma resposta da regra "a primeira linha da faixa vence".
struct Tabela
{
    QList<Municipio> linhas;
    // Pontos onde muda a linha vencedora, crescentes; `vencedor[k]` vale de
    // `inicios[k]` até antes de `inicios[k + 1]` (-1: nenhuma linha).
    QList<qint64> inicios;
    QList<int> vencedor;
    QHash<QString, int> porNome; // "UF|NOME SEM ACENTO" -> a primeira linha
    bool carregada = false;
};

Tabela& tabela()
{
    static Tabela t;
    return t;
}

QString& caminhoDaTabela()
{
    static QString caminho;
    return caminho;
}

QString chaveDoNome(const QString& uf, const QString& nome)
{
    return uf.toUpper() + QLatin1Char('|') + semAcento(nome).toUpper();
}

// Varre as faixas em ordem de CEP guardando as linhas abertas; em cada trecho
// vence a de menor posição no arquivo. Uma linha sem faixa (até 00000000: o
// exterior, um município novo) só se acha pelo nome: o CEP de zeros não é de
// ninguém.
void indexar(Tabela& t)
{
    QList<std::pair<qint64, int>> eventos; // (CEP, +linha+1 abre / -(linha+1) fecha)
    for (int i = 0; i < t.linhas.size(); ++i) {
        const Municipio& m = t.linhas.at(i);
        if (m.cepFinal > 0 && m.cepInicial <= m.cepFinal) {
            eventos.append({m.cepInicial, i + 1});
            eventos.append({m.cepFinal + 1, -(i + 1)});
        }
        const QString chave = chaveDoNome(m.uf, m.nome);
        if (!t.porNome.contains(chave)) // a primeira linha do nome vence
            t.porNome.insert(chave, i);
    }
    std::sort(eventos.begin(), eventos.end());
    std::set<int> abertas;
    for (qsizetype e = 0; e < eventos.size();) {
        const qint64 ponto = eventos.at(e).first;
        for (; e < eventos.size() && eventos.at(e).first == ponto; ++e) {
            const int ev = eventos.at(e).second;
            if (ev > 0)
                abertas.insert(ev - 1);
            else
                abertas.erase(-ev - 1);
        }
        t.inicios.append(ponto);
        t.vencedor.append(abertas.empty() ? -1 : *abertas.begin());
    }
}

bool carregar(Tabela& t)
{
    const QString caminho = caminhoDaTabela().isEmpty()
        ? QStringLiteral(":/resources/dimob_municipios.txt")
        : caminhoDaTabela();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "[Dimob] tabela de municípios não abriu:" << caminho << f.errorString();
        return false;
    }
    QTextStream entrada(&f);
    entrada.setEncoding(QStringConverter::Utf8);
    QString linha;
    while (entrada.readLineInto(&linha)) {
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = linha.split(QLatin1Char(';'));
        if (c.size() < 5)
            continue;
        Municipio m;
        m.uf = c.at(0);
        m.codigo = c.at(1);
        m.cepInicial = c.at(2).toLongLong(); // não número: 0
        m.cepFinal = c.at(3).toLongLong();
        m.nome = c.at(4);
        t.linhas.append(m);
    }
    indexar(t);
    t.carregada = true;
    return true;
}

const Tabela& carregada()
{
    Tabela& t = tabela();
    if (!t.carregada && !carregar(t))
        t = Tabela{};
    return t;
}

} // namespace

const QList<Municipio>& municipios()
{
    return carregada().linhas;
}

void usarTabelaMunicipios(const QString& caminho)
{
    caminhoDaTabela() = caminho;
    tabela() = Tabela{};
}

QString codigoMunicipio(const QString& cep, const QString& cidade, const QString& uf)
{
    const Tabela& t = carregada();
    const QString d = Texto::soDigitos(cep);
    if (d.size() == 8) {
        const qint64 n = d.toLongLong();
        const auto depois = std::upper_bound(t.inicios.cbegin(), t.inicios.cend(), n);
        if (depois != t.inicios.cbegin()) {
            const int linha = t.vencedor.at(std::distance(t.inicios.cbegin(), depois) - 1);
            if (linha >= 0)
                return t.linhas.at(linha).codigo;
        }
    }
    const auto achou = t.porNome.constFind(chaveDoNome(uf, cidade));
    return achou == t.porNome.cend() ? QString() : t.linhas.at(*achou).codigo;
}

} // namespace Dimob
