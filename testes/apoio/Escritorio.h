#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Dados de um escritório para testes e medidas, gravados com SQL ligado.
//
// Gravador: insere pessoas, grupos (prédios, condomínios), imóveis com o
// proprietário, contratos com o locatário e lançamentos. Cada comando é
// preparado uma vez, então serve tanto para poucas linhas quanto para muitas
// (quem grava muitas abre uma transação em volta). Os ids são dados aqui: o
// próximo depois do maior de cada tabela quando o Gravador foi criado; use um
// Gravador por vez. Valores em centavos; datas como QDate.
//
// montarPequeno(): na conexão padrão (ex.: Apoio::BancoTeste), numa transação:
//   pessoas:   Ana Souza e Bruno Lima (proprietários), Carla Dias, Diego Alves
//              e Érica Nunes (locatários);
//   grupos:    Edifício Aurora (predio) e Residencial Ipê (condominio);
//   imóveis:   Apto 101 e Apto 102 no Aurora (de Ana), Casa 1 e Casa 2 no Ipê
//              (de Bruno);
//   contratos: Apto 101 com Carla, R$ 1.500,00; Casa 1 com Diego, R$ 2.200,00;
//              Apto 102 com Érica, R$ 1.234,56; todos de 01/01/2024, dia 10;
//   lançamentos: aluguel de 2024-01, 2024-02 e 2024-03 de cada contrato,
//              vencendo no dia 10; janeiro e fevereiro pagos (pix, no
//              vencimento), março em aberto. Casa 2 fica sem contrato.
namespace Apoio::Escritorio {

class Gravador
{
public:
    Gravador(); // conexão padrão
    explicit Gravador(const QSqlDatabase& db);

    qint64 pessoa(const QString& nome, const QString& cpfCnpj = QString(),
        const QString& tipoPessoa = QStringLiteral("PF"));
    // tipo: "predio", "condominio" ou "loteamento".
    qint64 grupo(const QString& nome, const QString& tipo = QStringLiteral("predio"));
    // Com idProprietario > 0, grava-o como dono de 100%.
    qint64 imovel(qint64 idGrupo, const QString& identificacao, qint64 idProprietario = 0,
        const QString& tipo = QStringLiteral("apartamento"));
    // Contrato ativo com o locatário em contrato_pessoas.
    qint64 contrato(qint64 idImovel, qint64 idLocatario, qint64 aluguelCentavos,
        const QDate& inicio, int diaVencimento = 10);
    // Aluguel do mês `competencia` (yyyy-MM); pago = quitado no vencimento.
    qint64 lancamento(qint64 idContrato, qint64 idPessoa, qint64 idImovel,
        const QString& competencia, qint64 valorCentavos, const QDate& vencimento,
        bool pago = false);

    bool ok() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; } // o primeiro erro, vazio se nenhum

private:
    qint64 gravar(QSqlQuery& q, const QVariantList& valores);
    qint64 proximo(const QString& tabela);

    QSqlDatabase m_db;
    QSqlQuery m_pessoa, m_grupo, m_imovel, m_dono, m_contrato, m_locatario, m_lancamento;
    qint64 m_idPessoa = 0, m_idGrupo = 0, m_idImovel = 0, m_idContrato = 0, m_idLancamento = 0;
    QString m_erro;
};

struct Pequeno
{
    QList<qint64> pessoas; // Ana, Bruno, Carla, Diego, Érica
    QList<qint64> grupos; // Aurora, Ipê
    QList<qint64> imoveis; // Apto 101, Apto 102, Casa 1, Casa 2
    QList<qint64> contratos; // Apto 101/Carla, Casa 1/Diego, Apto 102/Érica
    QList<qint64> lancamentos; // 9: por contrato, jan, fev, mar
};

bool montarPequeno(Pequeno* escritorio, QString* erro);

// Nomes e endereços compridos em todas as pessoas e imóveis (na conexão padrão),
// como os de um escritório de verdade: "… de Albuquerque Cavalcanti Figueiredo",
// "… - Rua Doutor Francisco de Paula Rodrigues Alves, 1234".
bool alongarNomes(QString* erro);

} // namespace Apoio::Escritorio
