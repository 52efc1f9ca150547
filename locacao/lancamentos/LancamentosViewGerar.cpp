#include "LancamentosView.h"

#include "Caixas.h"
#include "Colunas.h"
#include "Imoveis.h"
#include "Pessoas.h"
#include "PortaoDaRede.h"
#include "Recibo.h"
#include "Telas.h"
#include "Texto.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

bool descricoesDaLista(const QList<Lancamentos::Candidato>& lista, QHash<qint64, QString>* nomes,
    QHash<qint64, QString>* imoveis, QString* erro)
{
    QSet<qint64> pessoas, lugares;
    for (const Lancamentos::Candidato& c : lista) {
        pessoas.insert(c.idPessoa);
        lugares.insert(c.idImovel);
    }
    bool ok = false;
    *nomes = Pessoas::descricoes(pessoas.values(), &ok, erro);
    if (!ok)
        return false;
    *imoveis = Imoveis::descricoes(lugares.values(), &ok);
    if (!ok && erro)
        *erro = QStringLiteral("a leitura dos imóveis falhou");
    return ok;
}

} // namespace

void LancamentosView::gerarMes()
{
    const QString titulo = QStringLiteral("Gerar o mês");
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        Caixas::informar(this, titulo, PortaoDaRede::soNoResponsavel(titulo));
        return;
    }
    Geracao g;
    g.competencia = competenciaAtual();
    const QString mes = Lancamentos::competenciaPorExtenso(g.competencia);

    QDialog dialogo(this);
    dialogo.setWindowTitle(titulo);
    dialogo.resize(820, 520);
    auto* layout = new QVBoxLayout(&dialogo);
    auto* explica
        = new QLabel(QStringLiteral("Aluguéis e cotas de condomínio de <b>%1</b> que ainda "
                                    "não foram lançados. Desmarque o que não deve ser "
                                    "cobrado e confira os valores.")
                         .arg(mes.toHtmlEscaped()),
            &dialogo);
    explica->setTextFormat(Qt::RichText);
    explica->setWordWrap(true);
    layout->addWidget(explica);

    auto* linhaCotas = new QHBoxLayout;
    auto* rotuloCotas = new QLabel(QStringLiteral("Cotas de condomínio vencem:"), &dialogo);
    rotuloCotas->setToolTip(QStringLiteral(
        "Os aluguéis seguem a \"competência\" de cada contrato (mês anterior à emissão da nota, o "
        "padrão, ou o mês da emissão)"));
    g.seguinte = new QRadioButton(QStringLiteral("no mês seguinte"), &dialogo);
    auto* proprio = new QRadioButton(QStringLiteral("no próprio mês"), &dialogo);
    auto* grupo = new QButtonGroup(&dialogo);
    grupo->addButton(g.seguinte);
    grupo->addButton(proprio);
    bool vencimentoLido = false;
    QString erroVencimento;
    const bool seguinte = Lancamentos::cotaVenceNoMesSeguinte(&vencimentoLido, &erroVencimento);
    if (vencimentoLido)
        (seguinte ? g.seguinte : proprio)->setChecked(true);
    linhaCotas->addWidget(rotuloCotas);
    linhaCotas->addWidget(g.seguinte);
    linhaCotas->addWidget(proprio);
    linhaCotas->addStretch();
    layout->addLayout(linhaCotas);

    g.tabela = new QTableWidget(0, 5, &dialogo);
    g.tabela->setObjectName(QStringLiteral("candidatos"));
    g.tabela->setHorizontalHeaderLabels({QStringLiteral("Quem paga"), QStringLiteral("Imóvel"),
        QStringLiteral("Descrição"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    g.tabela->setSelectionMode(QAbstractItemView::NoSelection);
    g.tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g.tabela->verticalHeader()->hide();
    g.tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(g.tabela, 1);

    g.totais = new QLabel(&dialogo);
    g.totais->setObjectName(QStringLiteral("totais"));
    g.totais->setTextFormat(Qt::RichText);
    layout->addWidget(g.totais);

    auto* caixa = Telas::botoesDoDialogo(&dialogo, QStringLiteral("Lançar os marcados"));
    g.lancar = qobject_cast<QPushButton*>(caixa->buttons().first());
    layout->addWidget(caixa);

    m_geracao = &g;
    connect(g.seguinte, &QRadioButton::toggled, &dialogo, [this] { atualizarCandidatos(); });
    connect(g.tabela, &QTableWidget::itemChanged, &dialogo, [this] { atualizarTotalMarcados(); });
    connect(caixa, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    // Sem a escolha lida, montar o mês gravaria uma das duas por cima dela.
    if (vencimentoLido)
        atualizarCandidatos();
    else
        g.erro = QStringLiteral("não foi possível ler quando vencem as cotas: ") + erroVencimento;

    if (!g.erro.isEmpty()) {
        m_geracao = nullptr;
        // Uma leitura que falhou não é "nada a lançar".
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível montar o mês:\n") + g.erro);
        return;
    }
    if (g.candidatos.isEmpty()) {
        m_geracao = nullptr;
        Caixas::informar(this, titulo,
            QStringLiteral("Não há nada a lançar em %1: todos os contratos ativos e as cotas já "
                           "estão lançados (ou ainda não há contratos).")
                .arg(mes));
        return;
    }
    const int resposta = dialogo.exec();
    QList<Lancamentos::Candidato> marcados;
    for (int i = 0; i < g.tabela->rowCount() && i < g.candidatos.size(); ++i)
        if (g.tabela->item(i, 0)->checkState() == Qt::Checked)
            marcados << g.candidatos.at(i);
    m_geracao = nullptr;
    if (resposta != QDialog::Accepted)
        return;
    QString erro;
    // O mês grava numa thread com a sua conexão, numa transação só (até o
    // COMMIT): a janela pinta e atende o "Cancelar", que desfaz tudo. Uma lista
    // grande mostra o andamento.
    const auto andamento = Telas::andamento(this, titulo,
        QStringLiteral("Lançando %1 lançamento(s) de %2...\nO que mais for gravado neste tempo "
                       "espera o fim.")
            .arg(marcados.size())
            .arg(mes));
    auto* barra = andamento->findChild<QProgressBar*>();
    if (marcados.size() >= 2 * Lancamentos::parteDoLancamento)
        andamento->show();
    const int n = Lancamentos::lancarEmSegundoPlano(
        marcados, &erro, [&andamento, barra](qint64 feitos, qint64 total) {
            if (andamento->isVisible() && total > 0) {
                barra->setRange(0, int(total));
                barra->setValue(int(feitos));
            }
            return !andamento->wasCanceled();
        });
    const bool cancelou = andamento->wasCanceled();
    andamento->hide();
    if (n < 0 && cancelou) {
        Caixas::informar(this, titulo, erro);
        return;
    }
    if (n < 0) {
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível lançar:\n") + erro);
        return;
    }
    carregar();
    Caixas::informar(
        this, titulo, QStringLiteral("✅ %1 lançamento(s) feito(s) em %2.").arg(n).arg(mes));
}

void LancamentosView::atualizarCandidatos()
{
    Geracao* g = m_geracao;
    if (!g || g->montando)
        return;
    g->montando = true;
    g->erro.clear();
    // Sem a escolha gravada, as cotas venceriam pela configuração antiga.
    QString falha;
    if (!Lancamentos::definirCotaVenceNoMesSeguinte(g->seguinte->isChecked(), &falha)) {
        g->erro = QStringLiteral("não foi possível gravar quando vencem as cotas: ") + falha;
        g->candidatos.clear();
    } else if (!Lancamentos::candidatosDoMes(g->competencia, &g->candidatos, &g->erro)) {
        g->candidatos.clear();
    }
    // Quem paga e o imóvel da lista inteira, uma consulta cada.
    QHash<qint64, QString> nomes, imoveis;
    if (!g->candidatos.isEmpty() && !descricoesDaLista(g->candidatos, &nomes, &imoveis, &falha)) {
        g->erro = QStringLiteral("não foi possível ler quem paga e os imóveis da lista: ") + falha;
        g->candidatos.clear();
    }
    const bool antes = g->tabela->blockSignals(true);
    g->tabela->setRowCount(0);
    g->tabela->setRowCount(int(g->candidatos.size()));
    // Uma lista grande enche aos poucos, com o andamento à vista (sem
    // "Cancelar": a lista pela metade não se lança) e a janela pintando.
    const qint64 total = g->candidatos.size();
    std::unique_ptr<QProgressDialog> andamento;
    if (total >= 2 * Lancamentos::parteDoLancamento) {
        andamento = Telas::andamento(g->tabela->window(), QStringLiteral("Gerar o mês"),
            QStringLiteral("Montando a lista de %1 lançamento(s)...").arg(total));
        andamento->setCancelButton(nullptr);
        andamento->show();
    }
    int linha = 0;
    for (const Lancamentos::Candidato& c : g->candidatos) {
        if (andamento && linha % Lancamentos::parteDoLancamento == 0)
            Telas::deixarRodar(andamento.get(), linha, total);
        auto* quem = new QTableWidgetItem(nomes.value(c.idPessoa));
        quem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        quem->setCheckState(Qt::Checked);
        g->tabela->setItem(linha, 0, quem);
        g->tabela->setItem(linha, 1, new QTableWidgetItem(imoveis.value(c.idImovel)));
        auto* descricao = new QTableWidgetItem(c.descricao);
        if (!c.nota.isEmpty())
            descricao->setToolTip(c.nota);
        g->tabela->setItem(linha, 2, descricao);
        g->tabela->setItem(
            linha, 3, new QTableWidgetItem(c.vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        auto* valor = new QTableWidgetItem(Texto::dinheiro(c.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->tabela->setItem(linha, 4, valor);
        ++linha;
    }
    andamento.reset();
    Colunas::restaurar(g->tabela);
    Colunas::caberInteiras(g->tabela, {4});
    // O Valor à vista sem rolar de lado: quem cede são os nomes e a descrição.
    Colunas::caberNaLargura(g->tabela, {0, 1, 2});
    atualizarTotalMarcados();
    g->tabela->blockSignals(antes);
    g->montando = false;
}

void LancamentosView::atualizarTotalMarcados()
{
    Geracao* g = m_geracao;
    if (!g)
        return;
    int n = 0;
    qint64 soma = 0;
    for (int i = 0; i < g->tabela->rowCount() && i < g->candidatos.size(); ++i) {
        if (g->tabela->item(i, 0)->checkState() == Qt::Checked) {
            ++n;
            soma += g->candidatos.at(i).valor;
        }
    }
    g->totais->setText(
        QStringLiteral("%1 marcado(s), total <b>%2</b>").arg(n).arg(Texto::dinheiro(soma)));
    g->lancar->setEnabled(n > 0);
}
