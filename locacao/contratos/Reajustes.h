#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// O reajuste anual dos aluguéis pelos índices oficiais: quem faz aniversário
// no mês, a série do Banco Central de cada índice, o acumulado de 12 meses, o
// novo aluguel e a gravação do reajuste (contratos e contrato_reajustes).
// Conexão padrão, sem janelas. Dinheiro em centavos; ids de 64 bits.
namespace Reajustes {

// Um contrato que faz aniversário no mês.
struct Candidato
{
    qint64 idContrato = 0;
    QString imovel; // a descrição do imóvel
    QString locatarios; // nomes em ordem alfabética, " e "
    QString indice; // o código como está gravado
    qint64 aluguel = 0; // centavos

    bool operator==(const Candidato&) const = default;
};

// O número da série do Banco Central: 189 (IGP-M), 433 (IPCA), 188 (INPC);
// 0 para qualquer outro código (comparado como está escrito).
int serieSgs(const QString& indice);
bool temSerie(const QString& indice);

// O aluguel × (100 + percentual) ÷ 100, arredondado metade para longe do zero.
qint64 novoAluguel(qint64 aluguel, double percentual);

// Os contratos ativos que fazem aniversário no mês de `mes`, com 12 meses ou
// mais e sem reajuste nos últimos 10 meses, em ordem de id. Só lê; `ok` false
// (e a lista vazia) se alguma consulta não rodou.
QList<Candidato> contratosDoMes(const QDate& mes, bool* ok);

// --- Série do Banco Central (ReajustesSerie.cpp) ---
// (sucesso, percentual acumulado, período "MM/yyyy a MM/yyyy", erro)
using Retorno
    = std::function<void(bool ok, double percentual, const QString& periodo, const QString& erro)>;

// A base do serviço: VINDARA_BCB_URL, ou o serviço público.
QString urlBase();
// O pedido dos 24 meses antes do mês do reajuste.
QUrl enderecoDaSerie(int serie, const QDate& mes);
// O limite de transferência (sem dados andando por esse tempo, desiste).
int limiteMs();
// Testes: encurta o limite; 0 ou menos volta aos 20 s.
void definirLimite(int ms);

// Busca a série do índice; `retorno` roda uma vez, depois (ou já, quando o
// índice não tem série ou não há rede).
void buscarSerie(
    QNetworkAccessManager* rede, const QString& indice, const QDate& mes, Retorno retorno);
// Lê a resposta que terminou e chama `retorno`.
void lerSerie(
    QNetworkReply* resposta, const QString& indice, const QDate& mes, const Retorno& retorno);

// O acumulado dos últimos 12 meses publicados até o mês anterior a `mes`,
// tirado do corpo JSON (lista de {"data": "dd/MM/yyyy", "valor": "0.38"}).
struct Acumulado
{
    bool ok = false;
    double percentual = 0;
    QString periodo;
    QString erro;
};
Acumulado acumular(const QByteArray& corpo, const QString& indice, const QDate& mes);
// O produto dos fatores (1 + v/100), menos 1, em percentual com 4 casas,
// arredondado metade para longe do zero.
double compor(const QList<double>& valores);

// --- Gravação (ReajustesAplicar.cpp) ---
// Novo aluguel (pelo aluguel gravado agora), data do reajuste e a linha do
// histórico, numa transação que confere de novo que o contrato segue ativo e
// não foi reajustado nos últimos 10 meses. false com o motivo em `erro`.
bool aplicar(qint64 idContrato, const QString& indice, double percentual, const QString& periodo,
    const QDate& data, QString* erro);

// --- Textos da tela ---
// "maio de 2024".
QString mesPorExtenso(const QDate& mes);

} // namespace Reajustes
