#include "Bench.h"
#include "CandidatosCrus.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Lancamentos.h"
#include "LancamentosView.h"
#include "RelogioDeTeste.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <memory>

// A geração do mês no escritório grande (5.000 contratos, um quinto com uma
// cobrança mensal, cerca de 2.000 unidades de condomínio, 36 meses lançados):
// os candidatos do mês novo contra uma consulta de conjunto que devolve as
// mesmas linhas; o lançamento deles contra um laço de INSERT preparado numa
// transação; e o mês inteiro (candidatos e lançamento).
namespace {

using EscritorioSintetico::fecharPadrao;

QString mesNovo;
QList<Lancamentos::Candidato> lista;
qint64 maiorCota = 0;

// O histórico entra com os índices de lançamentos feitos uma vez no fim (uma
// ordenação cada), e não linha a linha: as mesmas linhas e os mesmos índices,
// em minutos a menos no escritório grande.
bool montarComIndicesNoFim(const Bench::Parametros& p, QString* erro)
{
    QStringList indices;
    {
        QSqlQuery q;
        if (!q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = 'lancamentos' AND sql IS NOT NULL"))) {
            *erro = q.lastError().text();
            return false;
        }
        QStringList nomes;
        while (q.next()) {
            nomes << q.value(0).toString();
            indices << q.value(1).toString();
        }
        q.finish();
        for (const QString& nome : std::as_const(nomes))
            if (!q.exec(QStringLiteral("DROP INDEX \"%1\"").arg(nome))) {
                *erro = q.lastError().text();
                return false;
            }
    }
    if (!EscritorioSintetico::montar(p, erro) || !EscritorioSintetico::montarCobranca(p, erro))
        return false;
    QSqlQuery q;
    for (const QString& sql : std::as_const(indices))
        if (!q.exec(sql)) {
            *erro = q.lastError().text();
            return false;
        }
    return true;
}

// O escritório com `meses` meses já lançados e a lista do mês seguinte.
bool prepararComMeses(const Bench::Parametros& p, int meses, QString* erro)
{
    Bench::Parametros grande = p;
    grande.meses = meses;
    if (!DbLocal::abrir(erro) || !montarComIndicesNoFim(grande, erro))
        return false;
    mesNovo = QDate(2024, 1, 1).addMonths(grande.meses).toString("yyyy-MM");
    // A consulta de conjunto, com quem paga buscado um por um, tem de devolver
    // as mesmas linhas.
    if (!Lancamentos::candidatosDoMes(mesNovo, &lista, erro)
        || !CandidatosCrus::conferir(mesNovo, lista, erro))
        return false;
    QSqlQuery q;
    maiorCota = q.exec("SELECT COALESCE(MAX(id), 0) FROM cotas") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    qInfo().noquote() << QStringLiteral("[Bench] %1: %2 candidatos").arg(mesNovo).arg(lista.size());
    return true;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    return prepararComMeses(p, std::max(p.meses, 36), erro);
}

// Fora do tempo: o mês novo volta a não ter nada lançado.
void desfazerMes()
{
    QSqlQuery q;
    q.prepare("DELETE FROM lancamentos WHERE competencia = ?");
    q.addBindValue(mesNovo);
    q.exec();
    q.prepare("DELETE FROM cotas WHERE id > ?");
    q.addBindValue(maiorCota);
    q.exec();
}

void limpar()
{
    lista.clear();
    fecharPadrao();
}

// O laço mínimo: um INSERT preparado por linha, numa transação, ids em sequência.
void insercaoCrua()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q;
    qint64 id = q.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM lancamentos") && q.next()
        ? q.value(0).toLongLong()
        : 1;
    q.prepare("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
              "id_cota, tipo, descricao, valor, vencimento, situacao, criado_em, id_encargo, "
              "repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?, ?)");
    for (const Lancamentos::Candidato& c : std::as_const(lista)) {
        q.bindValue(0, id++);
        q.bindValue(1, c.competencia);
        q.bindValue(2, c.idPessoa);
        q.bindValue(3, c.idImovel);
        q.bindValue(4, c.idContrato);
        q.bindValue(5, c.idCota);
        q.bindValue(6, c.tipo);
        q.bindValue(7, c.descricao);
        q.bindValue(8, QString::number(c.valor / 100.0, 'f', 2));
        q.bindValue(9, c.vencimento.toString(Qt::ISODate));
        q.bindValue(10, QStringLiteral("2027-01-01 08:00:00"));
        q.bindValue(11, c.idEncargo);
        q.bindValue(12, c.repassar ? 1 : 0);
        if (!q.exec())
            qWarning() << "[Bench] inclusão crua falhou:" << q.lastError().text();
    }
    db.commit();
}

// Como na tela: a janela roda entre as partes.
bool deixarRodar(qint64, qint64)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return true;
}

void lancarLista()
{
    QString erro;
    if (Lancamentos::lancar(lista, &erro, deixarRodar) != lista.size())
        qWarning() << "[Bench] lancar falhou:" << erro;
}

const bool candidatos = Bench::registrar({
    QStringLiteral("lancamentos: candidatos do mês novo"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro))
            qWarning() << "[Bench] candidatos falhou:" << erro;
    },
    [] { CandidatosCrus::linhas(mesNovo, false); },
    {},
    limpar,
    QStringLiteral("abaixo de 250 ms e até 5× a consulta de conjunto"),
});

const bool lancamento = Bench::registrar({
    QStringLiteral("lancamentos: lançar o mês novo"),
    preparar,
    lancarLista,
    insercaoCrua,
    desfazerMes,
    limpar,
    QStringLiteral("até 3× o laço de INSERT preparado"),
});

// Como na tela: o mês numa thread com a sua conexão, até o COMMIT, e a janela
// rodando; a tela parada no máximo 100 ms.
const bool lancamentoNaTela = Bench::registrar({
    QStringLiteral("lancamentos: lançar o mês novo como a tela (até o COMMIT)"),
    preparar,
    [] {
        QString erro;
        if (Lancamentos::lancarEmSegundoPlano(lista, &erro, [](qint64, qint64) { return true; })
            != lista.size())
            qWarning() << "[Bench] lancar na tela falhou:" << erro;
    },
    insercaoCrua,
    desfazerMes,
    limpar,
    QStringLiteral("até 3× o laço de INSERT preparado e a tela parada no máximo 100 ms"),
    100,
});

const bool mes = Bench::registrar({
    QStringLiteral("lancamentos: gerar o mês (candidatos e lançar)"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro)
            || Lancamentos::lancar(l, &erro, deixarRodar) < 0)
            qWarning() << "[Bench] gerar o mês falhou:" << erro;
    },
    [] {
        CandidatosCrus::linhas(mesNovo, false);
        insercaoCrua();
    },
    desfazerMes,
    limpar,
    QStringLiteral("abaixo de 1 s"),
});

// Depois do COMMIT a tela relê a lista do mês: o mês novo inteiro, com quem
// paga e o imóvel de cada linha. A janela parada no máximo 100 ms.
std::unique_ptr<LancamentosView> tela;

bool prepararTela(const Bench::Parametros& p, QString* erro)
{
    // A leitura de um mês não depende dos meses de antes: os pedidos bastam.
    if (!prepararComMeses(p, p.meses, erro))
        return false;
    if (Lancamentos::lancar(lista, erro) != lista.size())
        return false;
    // A tela abre num mês sem lançamentos, qualquer que seja a data de hoje (com
    // 36 meses, o de hoje já viria cheio): as colunas se medem na primeira
    // lista, a medida.
    const QDate d = QDate::fromString(mesNovo, QStringLiteral("yyyy-MM"));
    RelogioDeTeste::fixar(QDateTime(d.addMonths(1), QTime(10, 0)));
    tela = std::make_unique<LancamentosView>(nullptr);
    RelogioDeTeste::soltar();
    tela->resize(1200, 800);
    tela->show();
    // O mês novo nos campos, sem reler a cada troca.
    auto* ano = tela->findChild<QSpinBox*>(QStringLiteral("ano"));
    auto* campoMes = tela->findChild<QComboBox*>(QStringLiteral("mes"));
    const bool a = ano->blockSignals(true), m = campoMes->blockSignals(true);
    ano->setValue(d.year());
    campoMes->setCurrentIndex(d.month() - 1);
    ano->blockSignals(a);
    campoMes->blockSignals(m);
    // A tela já está à vista e pintada quando o usuário gera o mês.
    if (!Bench::esperar(
            [] { return tela->windowHandle() && tela->windowHandle()->isExposed(); }, 10000)) {
        *erro = QStringLiteral("a tela não apareceu");
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

const bool listaNaTela = Bench::registrar({
    QStringLiteral("lancamentos: a lista do mês novo depois de lançar (a tela)"),
    prepararTela,
    [] {
        tela->carregar();
        auto* tabela = tela->findChild<QTableView*>();
        if (tabela->model()->rowCount() != lista.size())
            Bench::falhar(QStringLiteral("a lista veio com %1 de %2 linhas")
                              .arg(tabela->model()->rowCount())
                              .arg(lista.size()));
    },
    {},
    {},
    [] {
        tela.reset();
        limpar();
    },
    QStringLiteral("a tela parada no máximo 100 ms"),
    100,
});

// Uma queda de verdade no meio do mês: o processo filho dos testes de queda
// gera o mês como a tela (numa thread com a sua conexão, até o COMMIT) e morre
// num ponto diferente a cada vez: pelo andamento, logo depois do COMMIT ou
// morto de fora a uma fração do tempo de um mês inteiro (a primeira vez, sem
// queda). Depois de cada uma, o mês tem nenhum ou todos os lançamentos.
struct Queda
{
    QString passo; // o do filho: "-", "depois" ou quantos feitos
    double fracao = 0; // > 0: morto de fora a essa fração do mês inteiro
};
QList<Queda> quedas;
int vezDaQueda = 0;
double msDoMesInteiro = 0;
QStringList contagens;
bool soNadaOuTudo = true;

bool prepararQuedas(const Bench::Parametros& p, QString* erro)
{
    // Os meses de antes como pedidos: no mês grande, 36 deles só alongam o preparo.
    if (!prepararComMeses(p, p.meses, erro))
        return false;
    const QString total = QString::number(lista.size());
    const QString metade = QString::number(lista.size() / 2);
    quedas = {{"-"}, {"0"}, {metade}, {total}, {"depois"}};
    for (double f : {0.2, 0.5, 0.8, 0.9, 0.95, 0.98, 1.0, 1.02})
        quedas.append({"-", f});
    vezDaQueda = 0;
    msDoMesInteiro = 0;
    contagens.clear();
    soNadaOuTudo = true;
    return true;
}

void cairNoMes()
{
    const Queda q = quedas.at(vezDaQueda++ % quedas.size());
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QStringLiteral(LANCAMENTOS_FILHO), {mesNovo, q.passo});
    QByteArray lido;
    while (!lido.contains("lancando") && filho.waitForReadyRead(600000))
        lido += filho.readAllStandardOutput();
    if (!lido.contains("lancando")) {
        Bench::falhar(QStringLiteral("o filho não começou a lançar: ") + QString::fromUtf8(lido));
        return;
    }
    QElapsedTimer desde;
    desde.start();
    QString como = q.passo;
    if (q.fracao > 0) {
        const int prazo = int(q.fracao * msDoMesInteiro);
        if (!filho.waitForFinished(prazo)) {
            filho.kill();
            como = QStringLiteral("morto aos %1 ms").arg(prazo);
        } else {
            como = QStringLiteral("terminou antes dos %1 ms").arg(prazo);
        }
    }
    filho.waitForFinished(600000);
    lido += filho.readAllStandardOutput();
    // O mês que chegou ao fim (ou caiu logo depois do COMMIT) diz quanto ele leva
    // agora: as frações seguintes caem em volta do COMMIT, não depois dele.
    if (lido.contains("ok ") || q.passo == QLatin1String("depois"))
        msDoMesInteiro = double(desde.elapsed());
    if (q.passo == QLatin1String("-") && q.fracao == 0) {
        como = QStringLiteral("sem queda, %1 ms").arg(msDoMesInteiro, 0, 'f', 0);
        if (!lido.contains("ok ")) {
            Bench::falhar(QStringLiteral("o mês sem queda falhou: ") + QString::fromUtf8(lido));
            return;
        }
    }
    QSqlQuery contagem;
    contagem.prepare("SELECT COUNT(*) FROM lancamentos WHERE competencia = ?");
    contagem.addBindValue(mesNovo);
    if (!contagem.exec() || !contagem.next()) {
        Bench::falhar(QStringLiteral("não contei o mês: ") + contagem.lastError().text());
        return;
    }
    const qint64 n = contagem.value(0).toLongLong();
    if (n != 0 && n != lista.size())
        soNadaOuTudo = false;
    contagens << QStringLiteral("%1: %2").arg(como).arg(n);
}

const bool queda = Bench::registrar({
    QStringLiteral("lancamentos: queda no meio do mês (nenhum ou todos)"),
    prepararQuedas,
    cairNoMes,
    {},
    desfazerMes,
    limpar,
    QStringLiteral("cada queda deixa nenhum ou todos os lançamentos do mês"),
    0,
    0,
    [](QString* medido) {
        QSqlQuery q;
        const QString conferencia
            = q.exec("PRAGMA quick_check") && q.next() ? q.value(0).toString() : QString();
        *medido = QStringLiteral("%1 lançamentos no mês; %2; quick_check %3")
                      .arg(lista.size())
                      .arg(contagens.join(QStringLiteral(", ")), conferencia);
        if (!soNadaOuTudo)
            return QStringLiteral("um mês pela metade");
        return conferencia == QLatin1String("ok")
            ? QString()
            : QStringLiteral("o banco não passou no quick_check");
    },
});

} // namespace

namespace {

// "Gerar o mês" como o usuário abre: o clique no botão da tela até a lista dos
// candidatos à vista, pintada e pronta para desmarcar. O diálogo fecha depois,
// fora do tempo. A janela parada no máximo 100 ms.
std::unique_ptr<LancamentosView> telaDaGeracao;

bool prepararGeracao(const Bench::Parametros& p, QString* erro)
{
    if (!preparar(p, erro))
        return false;
    telaDaGeracao = std::make_unique<LancamentosView>(nullptr);
    telaDaGeracao->resize(1200, 800);
    telaDaGeracao->show();
    // O mês novo, ainda sem nada lançado, como o usuário o escolhe.
    const QDate d = QDate::fromString(mesNovo, QStringLiteral("yyyy-MM"));
    telaDaGeracao->findChild<QSpinBox*>(QStringLiteral("ano"))->setValue(d.year());
    telaDaGeracao->findChild<QComboBox*>(QStringLiteral("mes"))->setCurrentIndex(d.month() - 1);
    if (telaDaGeracao->competenciaAtual() != mesNovo) {
        *erro = QStringLiteral("a tela ficou em %1").arg(telaDaGeracao->competenciaAtual());
        return false;
    }
    if (!Bench::esperar(
            [] {
                return telaDaGeracao->windowHandle() && telaDaGeracao->windowHandle()->isExposed();
            },
            10000)) {
        *erro = QStringLiteral("a tela não apareceu");
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void abrirAGeracao()
{
    QPushButton* gerar = nullptr;
    for (QPushButton* b : telaDaGeracao->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Gerar o mês..."))
            gerar = b;
    if (!gerar) {
        Bench::falhar(QStringLiteral("o botão \"Gerar o mês...\" não está na tela"));
        return;
    }
    // A lista está pronta quando o diálogo é o modal à vista com as linhas dela.
    QTimer olhar;
    QObject::connect(&olhar, &QTimer::timeout, [&olhar] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            Bench::falhar(QStringLiteral("em vez da lista: ") + caixa->text());
            caixa->close();
            return;
        }
        auto* dialogo = qobject_cast<QDialog*>(w);
        auto* tabela
            = dialogo ? dialogo->findChild<QTableView*>(QStringLiteral("candidatos")) : nullptr;
        if (!tabela || !dialogo->isVisible() || !tabela->isEnabled()
            || tabela->model()->rowCount() == 0)
            return;
        olhar.stop();
        dialogo->grab();
        if (tabela->model()->rowCount() != lista.size())
            Bench::falhar(QStringLiteral("a lista veio com %1 de %2 linhas")
                              .arg(tabela->model()->rowCount())
                              .arg(lista.size()));
        Bench::esperaAcabou();
        dialogo->reject();
    });
    olhar.start(5);
    gerar->click();
}

// O piso: a consulta de conjunto dos mesmos candidatos numa tabela simples
// num diálogo do mesmo tamanho, pintado uma vez.
void geracaoCrua()
{
    QStringListModel modelo(CandidatosCrus::linhas(mesNovo, true));
    QDialog d(telaDaGeracao.get());
    d.resize(820, 520);
    auto* layout = new QVBoxLayout(&d);
    auto* tabela = new QTableView(&d);
    tabela->setModel(&modelo);
    layout->addWidget(tabela);
    d.show();
    d.grab();
    if (modelo.rowCount() != lista.size())
        Bench::falhar(QStringLiteral("a base veio com %1 de %2 linhas")
                          .arg(modelo.rowCount())
                          .arg(lista.size()));
    Bench::esperaAcabou();
}

const bool geracaoNaTela = Bench::registrar({
    QStringLiteral("lancamentos: abrir a geração do mês (a tela)"),
    prepararGeracao,
    abrirAGeracao,
    geracaoCrua,
    {},
    [] {
        telaDaGeracao.reset();
        limpar();
    },
    QStringLiteral("a tela parada no máximo 100 ms e a primeira vez até 3× a base"),
    100,
});

} // namespace
