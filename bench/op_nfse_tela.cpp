#include "Bench.h"
#include "Dinheiro.h"
#include "EscritorioSintetico.h"
#include "Nfse.h"
#include "NfseView.h"
#include "OkExigido.h"
#include "Transacao.h"

#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVariant>

#include <algorithm>
#include <memory>

// A tela "Nota fiscal" montando a tabela de um emissor no escritório sintético
// (20.000 pessoas, 36 meses lançados): o condomínio de 600 unidades e a taxa de
// administração com 5.000 repasses no mês. Duas bases para cada uma: a consulta
// de conjunto com as mesmas linhas (id, valor e última nota) e só as linhas do
// mês com a conferência de cada uma, sem a tabela. E a troca da tabela grande
// para a do condomínio, como quem escolhe outro emissor no combo.
class MedidaNfseView
{
public:
    // Uma montagem da tabela daquela chave: trocar a chave já monta (a troca
    // no combo), senão monta de novo.
    static void montar(NfseView& t, qint64 chave)
    {
        if (t.chaveAtual() != chave)
            t.selecionarChave(chave);
        else
            t.atualizar();
    }
    // Fora do tempo: a tela volta para a tabela grande, a da taxa de
    // administração, sem montá-la de novo quando já está nela.
    static void voltarPara(NfseView& t, qint64 chave)
    {
        if (t.chaveAtual() != chave)
            t.selecionarChave(chave);
    }
};

namespace {

using EscritorioSintetico::fecharPadrao;

const QString ambiente = QStringLiteral("2");
qint64 grupoGrande = 0;
std::unique_ptr<NfseView> tela;

// A tela abre no mês corrente: é nele que ficam as cotas e os repasses.
QString mesCorrente()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

bool executar(QSqlQuery& q, const QString& sql, const QVariantList& valores, QString* erro)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *erro = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    *erro = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

qint64 maiorId(const char* tabela)
{
    QSqlQuery q;
    // O nome da tabela é uma constante deste arquivo.
    return q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + QLatin1String(tabela))
            && q.next()
        ? q.value(0).toLongLong()
        : 0;
}

// O condomínio de 600 unidades (36 meses de cotas, metade com nota no mês) e um
// repasse por contrato no mês corrente, um terço com a nota da taxa.
bool acrescentar(QString* erro)
{
    Transacao t;
    QSqlQuery q;
    const QString mes = mesCorrente();
    grupoGrande = maiorId("grupos") + 1;
    if (!executar(q,
            QStringLiteral("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro, "
                           "ativo) VALUES (?, 'Condomínio Seiscentos', 'condominio', "
                           "'11222333000181', '13010000', 'Avenida', '600', 'Centro', 1)"),
            {grupoGrande}, erro))
        return false;
    const qint64 pessoas = maiorId("pessoas");
    qint64 imovel = maiorId("imoveis"), cota = maiorId("cotas"),
           lancamento = maiorId("lancamentos");
    QSqlQuery qi, qc, ql, qn;
    const bool preparados
        = qi.prepare(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) "
                                    "VALUES (?, ?, 'apartamento', ?)"))
        && qc.prepare(
            QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, ?, ?)"))
        && ql.prepare(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                     "id_imovel, id_cota, tipo, valor, vencimento, situacao) "
                                     "VALUES (?, ?, ?, ?, ?, 'condominio', '515.00', ?, 'aberto')"))
        && qn.prepare(QStringLiteral("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, "
                                     "competencia, ambiente, situacao, n_dps, valor) VALUES (?, ?, "
                                     "?, ?, ?, ?, ?, '515.00')"));
    if (!preparados) {
        *erro = QStringLiteral("preparar as gravações do condomínio");
        return false;
    }
    bool ok = true;
    const auto rodar = [&ok](QSqlQuery& c, const QVariantList& v) {
        for (int i = 0; i < v.size(); ++i)
            c.bindValue(i, v.at(i));
        ok = c.exec() && ok;
    };
    const QDate inicio = QDate::currentDate().addMonths(-35);
    for (int u = 0; u < 600; ++u) {
        ++imovel;
        ++cota;
        const qint64 pagador = 1 + (u * 53) % pessoas;
        rodar(qi, {imovel, grupoGrande, QStringLiteral("Bloco %1").arg(u + 1, 3, 10, QChar('0'))});
        rodar(qc, {cota, imovel, pagador});
        for (int m = 0; m < 36; ++m) {
            const QDate vence(inicio.addMonths(m).year(), inicio.addMonths(m).month(), 10);
            rodar(ql,
                {++lancamento, vence.toString(QStringLiteral("yyyy-MM")), pagador, imovel, cota,
                    vence.toString(Qt::ISODate)});
        }
        if (u % 2 == 0)
            rodar(qn,
                {grupoGrande, cota, pagador, mes, ambiente,
                    u % 4 == 0 ? QStringLiteral("emitida") : QStringLiteral("pendente"),
                    QString::number(u + 1)});
    }
    if (!ok) {
        *erro = QStringLiteral("gravar o condomínio de 600 unidades");
        return false;
    }
    if (!executar(q,
            QStringLiteral("INSERT INTO repasses (competencia, id_contrato, id_pessoa, "
                           "percentual, taxa_valor) SELECT ?, c.id, p.id_pessoa, p.percentual, "
                           "60 + c.id % 70 FROM contratos c JOIN imovel_proprietarios p ON "
                           "p.id_imovel = c.id_imovel"),
            {mes}, erro)
        || !executar(q,
            QStringLiteral("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, "
                           "ambiente, situacao, n_dps, valor) SELECT 0, 0, id_pessoa, ?, ?, "
                           "'emitida', id, taxa_valor FROM repasses WHERE competencia = ? AND id "
                           "% 3 = 1"),
            {mes, ambiente, mes}, erro))
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return true;
}

// As linhas como "id valor nota", da consulta de conjunto.
QStringList daConsulta(const QString& sql, const QVariantList& valores)
{
    QStringList r;
    QSqlQuery q;
    QString erro;
    if (!executar(q, sql, valores, &erro)) {
        qWarning().noquote() << "[Bench]" << erro;
        return r;
    }
    while (q.next())
        r << QStringLiteral("%1 %2 %3")
                 .arg(q.value(0).toLongLong())
                 .arg(Dinheiro::deSql(q.value(1)))
                 .arg(q.value(2).toLongLong());
    return r;
}

QStringList consultaCondominio()
{
    const QString mes = mesCorrente();
    return daConsulta(
        QStringLiteral("SELECT c.id, SUM(l.valor), COALESCE((SELECT MAX(n.id) FROM nfse_notas n "
                       "WHERE n.id_cota = c.id AND n.competencia = ? AND n.ambiente = ?), 0) FROM "
                       "cotas c JOIN imoveis i ON i.id = c.id_imovel JOIN lancamentos l ON "
                       "l.id_cota = c.id AND l.competencia = ? AND l.situacao <> 'cancelado' AND "
                       "l.valor >= 0.005 WHERE i.id_grupo = ? GROUP BY c.id ORDER BY "
                       "i.identificacao"),
        {mes, ambiente, mes, grupoGrande});
}

QStringList consultaAdministracao()
{
    const QString mes = mesCorrente();
    return daConsulta(
        QStringLiteral("WITH n AS (SELECT id_pessoa, MAX(id) AS m FROM nfse_notas WHERE "
                       "id_grupo = 0 AND competencia = ? AND ambiente = ? GROUP BY id_pessoa) "
                       "SELECT r.id_pessoa, SUM(r.taxa_valor), COALESCE(MAX(n.m), 0) FROM "
                       "repasses r LEFT JOIN n ON n.id_pessoa = r.id_pessoa WHERE r.competencia "
                       "= ? AND r.taxa_valor > 0 GROUP BY r.id_pessoa"),
        {mes, ambiente, mes});
}

// O que a tela mostra, no mesmo formato: o id e a nota da coluna 1, o valor da 5.
QStringList daTela()
{
    QStringList r;
    const QAbstractItemModel* m
        = tela->findChild<QTableView*>(QStringLiteral("tabelaNotas"))->model();
    const QLocale local;
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex item = m->index(i, 1);
        const qint64 centavos
            = qRound64(local.toDouble(m->index(i, 5).data().toString().mid(3)) * 100);
        r << QStringLiteral("%1 %2 %3")
                 .arg(item.data(NfseView::PapelId).toLongLong())
                 .arg(centavos)
                 .arg(item.data(NfseView::PapelNota).toLongLong());
    }
    return r;
}

void soAsLinhas(qint64 chave)
{
    int problemas = 0;
    for (const Nfse::Linha& l : Nfse::linhasDoMes(chave, mesCorrente(), ambiente, OkExigido()))
        problemas += !Nfse::validarLinha(l).isEmpty();
    Q_UNUSED(problemas);
}

bool mesmas(QStringList tabela, QStringList consulta, const QString& nome, QString* erro)
{
    tabela.sort();
    consulta.sort();
    if (tabela == consulta && !tabela.isEmpty())
        return true;
    *erro = QStringLiteral("%1: a consulta não devolve as linhas da tela (%2 contra %3)")
                .arg(nome)
                .arg(consulta.size())
                .arg(tabela.size());
    return false;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Bench::Parametros grande = p;
    grande.pessoas = 20000;
    grande.meses = std::max(p.meses, 36);
    if (!EscritorioSintetico::abrirEMontar(grande, erro)
        || !EscritorioSintetico::montarCobranca(grande, erro) || !acrescentar(erro))
        return false;
    tela = std::make_unique<NfseView>(nullptr);
    if (!tela->selecionarChave(grupoGrande)
        || !mesmas(daTela(), consultaCondominio(), QStringLiteral("condomínio"), erro))
        return false;
    if (!tela->selecionarChave(0)
        || !mesmas(daTela(), consultaAdministracao(), QStringLiteral("administração"), erro))
        return false;
    return true;
}

void limpar()
{
    tela.reset();
    fecharPadrao();
}

Bench::Operacao medida(const QString& nome, qint64 (*chave)(), std::function<void()> base,
    const QString& meta, std::function<void()> antes = {})
{
    return {QStringLiteral("nfse tela: ") + nome, preparar,
        [chave] { MedidaNfseView::montar(*tela, chave()); }, std::move(base), std::move(antes),
        limpar, meta};
}

const QString metaConsulta = QStringLiteral("abaixo de 300 ms e até 10× a consulta");
const QString metaLinhas = QStringLiteral("até 2× as linhas com a conferência");

const bool condominioConsulta = Bench::registrar(medida(
    QStringLiteral("tabela do condomínio de 600 unidades"), [] { return grupoGrande; },
    [] { consultaCondominio(); }, metaConsulta));
const bool condominioLinhas = Bench::registrar(medida(
    QStringLiteral("tabela do condomínio de 600 unidades (contra as linhas)"),
    [] { return grupoGrande; }, [] { soAsLinhas(grupoGrande); }, metaLinhas));
// Quem troca de emissor espera a tabela grande sair e a nova ficar pronta.
const bool trocaParaCondominio = Bench::registrar(medida(
    QStringLiteral("trocar da taxa de administração para o condomínio de 600 unidades"),
    [] { return grupoGrande; }, [] { soAsLinhas(grupoGrande); }, metaLinhas,
    [] { MedidaNfseView::voltarPara(*tela, 0); }));
const bool administracaoConsulta = Bench::registrar(medida(
    QStringLiteral("tabela da taxa de administração (5.000 repasses)"), [] { return qint64(0); },
    [] { consultaAdministracao(); }, metaConsulta));
const bool administracaoLinhas = Bench::registrar(medida(
    QStringLiteral("tabela da taxa de administração (contra as linhas)"), [] { return qint64(0); },
    [] { soAsLinhas(0); }, metaLinhas));

} // namespace
