#include "LancamentosView.h"

#include "Caixas.h"
#include "Colunas.h"
#include "LancamentosCandidatosModelo.h"
#include "PortaoDaRede.h"
#include "Recibo.h"
#include "Telas.h"
#include "Texto.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

// Uma leitura dos candidatos que passa disto mostra o andamento, com "Cancelar".
constexpr int msAteOAndamento = 1000;

} // namespace

void LancamentosView::gerarMes()
{
    const QString titulo = QStringLiteral("Gerar o mês");
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        Caixas::informar(this, titulo, PortaoDaRede::soNoResponsavel(titulo));
        return;
    }
    // Uma leitura da geração já em curso: a janela roda enquanto ela lê.
    if (m_geracao)
        return;
    Geracao g;
    g.competencia = competenciaAtual();
    const QString mes = Lancamentos::competenciaPorExtenso(g.competencia);
    const QPointer<LancamentosView> viva(this);
    const QPointer<QDialog> janela = new QDialog(this);
    QDialog& dialogo = *janela;
    g.dialogo = janela;
    const auto soltar = qScopeGuard([this, &viva, &janela] {
        if (!viva)
            return;
        m_geracao = nullptr;
        delete janela;
    });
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
    g.proprio = new QRadioButton(QStringLiteral("no próprio mês"), &dialogo);
    auto* grupo = new QButtonGroup(&dialogo);
    grupo->addButton(g.seguinte);
    grupo->addButton(g.proprio);
    bool vencimentoLido = false;
    QString erroVencimento;
    const bool seguinte = Lancamentos::cotaVenceNoMesSeguinte(&vencimentoLido, &erroVencimento);
    if (vencimentoLido)
        (seguinte ? g.seguinte : g.proprio)->setChecked(true);
    linhaCotas->addWidget(rotuloCotas);
    linhaCotas->addWidget(g.seguinte);
    linhaCotas->addWidget(g.proprio);
    linhaCotas->addStretch();
    layout->addLayout(linhaCotas);

    // Um modelo sobre a lista lida: nenhum item por célula, mesmo com 170.000 linhas.
    g.modelo = new LancamentosCandidatosModelo(&dialogo);
    g.tabela = new QTableView(&dialogo);
    g.tabela->setObjectName(QStringLiteral("candidatos"));
    g.tabela->setModel(g.modelo);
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
    connect(g.modelo, &LancamentosCandidatosModelo::marcacaoMudou, &dialogo,
        [this] { atualizarTotalMarcados(); });
    connect(caixa, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(&dialogo, &QDialog::finished, &dialogo, [&g] { g.fechado = true; });
    // Sem a escolha lida, montar o mês gravaria uma das duas por cima dela.
    if (vencimentoLido)
        atualizarCandidatos();
    else
        g.erro = QStringLiteral("não foi possível ler quando vencem as cotas: ") + erroVencimento;
    // A tela pode ter sido fechada enquanto a janela rodava.
    if (!viva)
        return;
    if (g.interrompida)
        return;

    if (!g.erro.isEmpty()) {
        m_geracao = nullptr;
        // Uma leitura que falhou não é "nada a lançar".
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível montar o mês:\n") + g.erro);
        return;
    }
    if (g.modelo->rowCount() == 0) {
        m_geracao = nullptr;
        Caixas::informar(this, titulo,
            QStringLiteral("Não há nada a lançar em %1: todos os contratos ativos e as cotas já "
                           "estão lançados (ou ainda não há contratos).")
                .arg(mes));
        return;
    }
    const int resposta = dialogo.exec();
    if (!viva)
        return;
    const QList<Lancamentos::Candidato> marcados = g.modelo->marcados();
    m_geracao = nullptr;
    delete janela;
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
    g->interrompida = false;
    // Sem a escolha gravada, as cotas venceriam pela configuração antiga.
    QString falha;
    if (!Lancamentos::definirCotaVenceNoMesSeguinte(g->seguinte->isChecked(), &falha)) {
        g->erro = QStringLiteral("não foi possível gravar quando vencem as cotas: ") + falha;
        g->montando = false;
        g->modelo->limpar();
        return;
    }
    // A lista de antes não vale mais; nada se lança nem se troca enquanto a nova
    // é lida numa thread com a sua conexão, e a janela pinta.
    g->modelo->limpar();
    g->tabela->setEnabled(false);
    g->seguinte->setEnabled(false);
    g->proprio->setEnabled(false);
    g->lancar->setEnabled(false);
    g->totais->setText(QStringLiteral("Lendo o que falta lançar..."));
    const QPointer<LancamentosView> viva(this);
    QWidget* sobre = g->dialogo->isVisible() ? static_cast<QWidget*>(g->dialogo) : this;
    auto andamento = Telas::andamento(sobre, QStringLiteral("Gerar o mês"),
        QStringLiteral("Lendo o que falta lançar em %1...")
            .arg(Lancamentos::competenciaPorExtenso(g->competencia)));
    QElapsedTimer desde;
    desde.start();
    Lancamentos::CandidatosLidos lidos = Lancamentos::lerCandidatos(
        g->competencia, g->seguinte->isChecked(), [&viva, &andamento, &desde, g] {
            if (!viva)
                return false;
            if (!andamento->isVisible() && desde.elapsed() >= msAteOAndamento)
                andamento->show();
            return !andamento->wasCanceled() && !g->fechado;
        });
    // Fechada a tela, o andamento foi junto com ela.
    if (!viva) {
        (void)andamento.release();
        return;
    }
    andamento->hide();
    const auto liberar = [g] {
        g->montando = false;
        g->tabela->setEnabled(true);
        g->seguinte->setEnabled(true);
        g->proprio->setEnabled(true);
    };
    if (lidos.interrompida) {
        liberar();
        g->interrompida = true;
        g->totais->setText(QStringLiteral("A leitura foi interrompida: nada para lançar."));
        return;
    }
    if (!lidos.ok) {
        liberar();
        g->erro = lidos.erro;
        atualizarTotalMarcados();
        return;
    }
    g->modelo->trocar(std::move(lidos));
    // As colunas se medem uma de cada vez, com a janela rodando; até o fim
    // nada troca a lista por baixo (as escolhas seguem desligadas).
    g->tabela->setEnabled(true);
    const auto deixarRodar = [&viva, g] {
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return !viva.isNull() && !g->fechado;
    };
    if (!Colunas::restaurar(g->tabela, {}, deixarRodar) || !deixarRodar())
        return;
    Colunas::caberInteiras(g->tabela, {4});
    // O Valor à vista sem rolar de lado: quem cede são os nomes e a descrição.
    Colunas::caberNaLargura(g->tabela, {0, 1, 2});
    liberar();
    atualizarTotalMarcados();
}

void LancamentosView::atualizarTotalMarcados()
{
    Geracao* g = m_geracao;
    if (!g || g->montando)
        return;
    const int n = g->modelo->quantosMarcados();
    g->totais->setText(QStringLiteral("%1 marcado(s), total <b>%2</b>")
                           .arg(n)
                           .arg(Texto::dinheiro(g->modelo->totalMarcado())));
    g->lancar->setEnabled(n > 0);
}
