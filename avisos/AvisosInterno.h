#pragma once

#include "Avisos.h"

#include <QSqlQuery>

// Peças dos avisos partilhadas entre os seus arquivos; não saem de avisos/.
namespace Avisos::Interno {

void marcarRodando(bool rodando);
// As colunas nome, email, celular, avisar_email e avisar_whats da pessoa.
struct Contato
{
    QString nome, email, celular;
    int avisarEmail = 0;
    int avisarWhats = 0;
};
// Lê o contato da coluna `primeira` em diante de `q`.
Contato contatoDaConsulta(const QSqlQuery& q, int primeira);
void contatoDe(const Contato& c, Pendente& p);
// true com a pessoa achada; `ok` false (com o motivo no registro) quando não foi lida.
bool lerContato(qint64 idPessoa, Contato& c, bool* ok);
// "yyyy-MM-dd HH:mm:ss" de `horas` horas atrás.
QString horasAtras(int horas);

// O que está em aberto de uma cobrança, mês e pessoa.
struct Aberto
{
    QDate vencimento;
    double soma = 0;
    qint64 centavos = 0;
    qint64 imovel = 0;
    qint64 linhas = 0;
};
// MIN(vencimento), SUM(valor), MAX(id_imovel), COUNT(*) a partir da coluna `primeira`.
Aberto abertoDe(const QSqlQuery& g, int primeira);
// "C-"/"U-" e o id da linha; false com o texto para a pessoa.
bool referenciaDaLinha(const Registro& r, bool& cota, qint64& id, QString& erro);
// As regras de pendenteDe sobre o que já foi lido (contato nulo: a pessoa sumiu).
bool montarPendente(const Registro& r, const Aberto& aberto, const Contato* contato,
    const QString& descricao, Pendente& p, QString& erro);

} // namespace Avisos::Interno
