#pragma once

#include "Nfse.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QSqlQuery;

// Miúdos dos construtores de linhas (não saem da pasta).
namespace Nfse::Interno {

// A última linha de nfse_notas de uma nota.
struct NotaGuardada
{
    qint64 id = 0;
    QString situacao;
    QString chaveAcesso;
    QString mensagens;
    QString nDps;
    qint64 valor = 0;
};

// Lê as linhas de uma consulta com (chave, id, situacao, chave_acesso,
// mensagens, n_dps, valor) em ordem de id: fica a de maior id de cada chave.
QHash<qint64, NotaGuardada> ultimasNotas(QSqlQuery& q);
void aplicarNota(Linha& linha, const NotaGuardada& nota);
// Linhas da imobiliária e do proprietário: a última nota de cada tomador na
// chave, mês e ambiente, numa leitura só. false: as notas não foram lidas.
[[nodiscard]] bool aplicarNotasDoTomador(QList<Linha>& linhas, qint64 chave,
    const QString& competencia, const QString& ambiente, qint64 soPessoa = 0);
// Os construtores das chaves da imobiliária e do proprietário; `soPessoa` > 0
// lê só a linha desse tomador (o mesmo resultado que ela tem na lista do mês).
// `ok` false: uma das leituras falhou e a lista não serve.
QList<Linha> taxas(
    qint64 chave, const QString& competencia, const QString& ambiente, qint64 soPessoa, bool* ok);
QList<Linha> alugueis(
    qint64 chave, const QString& competencia, const QString& ambiente, qint64 soPessoa, bool* ok);

// O percentual (DECIMAL(6,2)) em centésimos; 0, negativo ou nulo contam 100 %.
qint64 percentualCentesimos(const QVariant& valor);
// A parte do proprietário: valor × percentual, ao centavo, metade para longe do zero.
qint64 parte(qint64 centavos, qint64 percentualCentesimos);
// O catálogo dos itens e os meses "MM/yyyy" lidos uma vez por código durante
// uma montagem de linhas (a cópia do catálogo confere o relógio a cada consulta).
class Memoria
{
public:
    // Lê o catálogo do banco; false quando a leitura falhou: sem ele, um item
    // do escritório ficaria fora do valor da nota ou com o código no lugar do nome.
    [[nodiscard]] bool lerCatalogo();
    QString nome(const QString& codigo);
    bool baseTaxa(const QString& codigo);
    bool somaNotaAluguel(const QString& codigo);
    QString mesCurto(const QString& competencia);

private:
    struct Item
    {
        QString nome;
        bool baseTaxa = false;
        bool somaNotaAluguel = false;
    };
    const Item& item(const QString& codigo);
    QHash<QString, Item> m_itens;
    QHash<QString, QString> m_meses;
};

// Acrescenta `texto` às partes de `unidade` separadas por "; ", sem repetir.
void acrescentarUnidade(QString& unidade, const QString& texto);

} // namespace Nfse::Interno
