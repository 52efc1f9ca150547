#include "DimobDialog.h"
#include "AbrirArquivo.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "Fmt.h"
#include "FmtTela.h"
#include "Relogio.h"
#include "Telas.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString titulo = QStringLiteral("DIMOB");
// A partir de quantos contratos no ano o andamento aparece, ou de quanto tempo
// de leitura (quando ainda não se sabe quantos são).
constexpr qint64 contratosComAndamento = 2 * Dimob::parteDosContratos;
constexpr qint64 leituraComAndamentoMs = 400;

// O resumo em linhas: as poucas do topo e uma por erro ou aviso, com o
// marcador. Os itens são a lista do resultado (partilhada, sem cópia) e cada
// parte se monta na hora de entrar: um ano grande tem centenas de milhares.
struct Resumo
{
    QStringList topo;
    QStringList itens;

    qsizetype linhas() const { return topo.size() + itens.size(); }
    QString linhas(qsizetype de, qsizetype quantas) const
    {
        const QString marcador = QStringLiteral("  • ");
        const qsizetype ate = std::min(de + quantas, linhas());
        QString texto;
        for (qsizetype i = de; i < ate; ++i) {
            if (i > de)
                texto += QLatin1Char('\n');
            if (i < topo.size()) {
                texto += topo.at(i);
            } else {
                texto += marcador;
                texto += itens.at(i - topo.size());
            }
        }
        return texto;
    }
};

Resumo resumoDe(const Dimob::Resultado& r, int ano)
{
    if (r.interrompida)
        return {{QStringLiteral("Conferência interrompida: confira de novo para gerar o arquivo.")},
            {}};
    if (!r.erros.isEmpty())
        return {{QStringLiteral("❌ Falta isto para gerar o arquivo:")}, r.erros};
    Resumo resumo;
    const QString quantas = r.locacoes == 1 ? QStringLiteral("1 locação")
                                            : QStringLiteral("%1 locações").arg(r.locacoes);
    resumo.topo << QStringLiteral("✅ %1 no arquivo de %2.").arg(quantas).arg(ano);
    if (r.locacoes == 0)
        resumo.topo << QStringLiteral("Nenhum aluguel recebido no ano: a DIMOB sai sem locações.");
    if (!r.avisos.isEmpty()) {
        resumo.topo << QString()
                    << QStringLiteral("⚠ Confira antes (o programa da Receita vai apontar):");
        resumo.itens = r.avisos;
    }
    return resumo;
}

// Um documento vazio no lugar do resumo; o anterior se apaga já solto da
// caixa (preso a ela, apagar um resumo longo leva o dobro). Sem histórico
// de desfazer: o resumo só recebe texto do programa.
void trocarDocumento(QPlainTextEdit* resumo)
{
    QTextDocument* anterior = resumo->document();
    auto* novo = new QTextDocument(resumo);
    novo->setDocumentLayout(new QPlainTextDocumentLayout(novo));
    novo->setUndoRedoEnabled(false);
    anterior->setParent(nullptr);
    resumo->setDocument(novo);
    delete anterior;
}

// Os avisos de um ano grande são centenas de milhares de textos: liberar o
// resultado que sai fica para uma thread do pool, fora da janela.
void descartar(Dimob::Resultado&& resultado)
{
    auto* resto = new Dimob::Resultado(std::move(resultado));
    QThreadPool::globalInstance()->start([resto] { delete resto; });
}

// Muitos avisos (um ano de milhares de contratos) entram no resumo em partes,
// com a janela pintando entre elas.
void mostrarResumo(QPlainTextEdit* caixa, const Resumo& resumo)
{
    constexpr qsizetype parte = 500;
    trocarDocumento(caixa);
    for (qsizetype i = 0; i < resumo.linhas(); i += parte) {
        if (i > 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        caixa->appendPlainText(resumo.linhas(i, parte));
    }
}

} // namespace

DimobDialog::DimobDialog(QWidget* parent, int ano)
    : QDialog(parent)
{
    setWindowTitle(titulo);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto* explicacao = new QLabel(
        QStringLiteral(
            "A <b>DIMOB</b> é a declaração anual das <b>imobiliárias e administradoras (pessoa "
            "jurídica)</b> à Receita, com os aluguéis que passaram por elas. O Vindara gera o "
            "<b>arquivo para importar</b> no programa da Receita (PGD DIMOB, menu Declaração → "
            "Importar); lá você confere, completa se precisar e transmite pelo Receitanet até o "
            "último dia útil de fevereiro.<br><br>Vai o aluguel pago em cada mês (com a multa e "
            "os juros) e a taxa de administração, um registro por proprietário. O <b>imposto "
            "retido</b> (inquilino pessoa jurídica) não é controlado aqui: vai zero."),
        this);
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    explicacao->setMinimumWidth(560);
    layout->addWidget(explicacao);

    auto* form = new QFormLayout;
    m_ano = new QSpinBox(this);
    m_ano->setObjectName(QStringLiteral("ano"));
    m_ano->setRange(2005, Relogio::hoje().year());
    m_ano->setValue(ano);
    form->addRow(QStringLiteral("Ano-calendário:"), m_ano);
    QString erroCpf;
    m_cpf = new QLineEdit(
        CfgApp::ler(Dimob::chaveCpfResponsavel, QString(), &m_cpfLido, &erroCpf), this);
    m_cpf->setObjectName(QStringLiteral("cpf"));
    m_cpf->setPlaceholderText(m_cpfLido ? QStringLiteral("000.000.000-00")
                                        : QStringLiteral("o CPF guardado não foi lido"));
    if (!m_cpfLido)
        qWarning().noquote() << "[Dimob] o CPF do responsável não foi lido:" << erroCpf;
    m_cpf->setToolTip(
        QStringLiteral("O CPF de quem responde pela empresa perante a Receita (o do cartão CNPJ)"));
    form->addRow(QStringLiteral("CPF do responsável:"), m_cpf);
    // O CPF toma a forma 000.000.000-00 ao digitar, como nos cadastros.
    Fmt::mascaraCpf(m_cpf);
    connect(m_cpf, &QLineEdit::textEdited, m_cpf, [this] { Fmt::mascaraCpf(m_cpf); });
    m_retificadora
        = new QCheckBox(QStringLiteral("É retificadora (corrige uma DIMOB já entregue)"), this);
    form->addRow(m_retificadora);
    m_recibo = new QLineEdit(this);
    m_recibo->setObjectName(QStringLiteral("recibo"));
    m_recibo->setPlaceholderText(QStringLiteral("número do recibo da entregue"));
    m_recibo->setEnabled(false);
    form->addRow(QStringLiteral("Recibo:"), m_recibo);
    layout->addLayout(form);

    m_resumo = new QPlainTextEdit(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setReadOnly(true);
    m_resumo->setMinimumHeight(170);
    layout->addWidget(m_resumo);

    auto* botoes = new QHBoxLayout;
    auto* conferirBotao = new QPushButton(QStringLiteral("Conferir"), this);
    m_salvar = new QPushButton(QStringLiteral("Salvar o arquivo..."), this);
    m_salvar->setEnabled(false);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addWidget(conferirBotao);
    botoes->addStretch();
    botoes->addWidget(m_salvar);
    botoes->addWidget(fechar);
    layout->addLayout(botoes);

    connect(m_retificadora, &QCheckBox::toggled, m_recibo, &QWidget::setEnabled);
    connect(conferirBotao, &QPushButton::clicked, this, &DimobDialog::conferir);
    connect(m_ano, &QSpinBox::valueChanged, this, &DimobDialog::conferir);
    connect(m_salvar, &QPushButton::clicked, this, &DimobDialog::salvarArquivo);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);

    conferir();
}

DimobDialog::~DimobDialog()
{
    trocarDocumento(m_resumo);
    descartar(std::move(m_resultado));
}

void DimobDialog::conferir()
{
    if (m_conferindo)
        return;
    m_conferindo = true;
    // A geração roda numa thread com a sua conexão: a janela pinta e atende o
    // "Cancelar" também durante as leituras do ano. Um ano de muitos contratos
    // (ou de leitura demorada) mostra o andamento.
    const int ano = m_ano->value();
    const QString cpf = m_cpf->text();
    const bool retificadora = m_retificadora->isChecked();
    const QString recibo = m_recibo->text();
    const auto andamento
        = Telas::andamento(this, titulo, QStringLiteral("Conferindo a DIMOB de %1...").arg(ano));
    auto* barra = andamento->findChild<QProgressBar*>();
    QElapsedTimer relogio;
    relogio.start();
    descartar(std::move(m_resultado));
    m_resultado = Dimob::gerarEmSegundoPlano(
        ano, cpf, retificadora, recibo, [&](qint64 feitos, qint64 total) {
            if (andamento->wasCanceled())
                return false;
            if (!andamento->isVisible()
                && (total >= contratosComAndamento || relogio.elapsed() >= leituraComAndamentoMs))
                andamento->show();
            if (andamento->isVisible() && total > 0) {
                barra->setRange(0, int(total));
                barra->setValue(int(std::min(feitos, total)));
            }
            return true;
        });
    andamento->hide();
    m_conferindo = false;
    mostrarResumo(m_resumo, resumoDe(m_resultado, m_ano->value()));
    m_salvar->setEnabled(m_resultado.erros.isEmpty() && !m_resultado.interrompida);
}

void DimobDialog::salvarArquivo()
{
    conferir();
    if (!m_resultado.erros.isEmpty() || m_resultado.interrompida)
        return;
    // Guardado antes de perguntar o nome: fica também quando a pessoa desiste.
    // Um CPF guardado que não foi lido não é trocado por vazio.
    QString erro;
    if ((m_cpfLido || !m_cpf->text().trimmed().isEmpty())
        && !CfgApp::gravar(Dimob::chaveCpfResponsavel, m_cpf->text().trimmed(), &erro))
        qWarning() << "[Dimob] o CPF do responsável não foi guardado:" << erro;

    const QString proposto
        = AbrirArquivo::propostoEmDocumentos(QStringLiteral("DIMOB-%1.txt").arg(m_ano->value()));
    const QString caminho
        = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar o arquivo da DIMOB"), proposto,
            QStringLiteral("Arquivo de texto (*.txt)"));
    if (caminho.isEmpty())
        return;

    // Grava ao lado e troca no fim: um arquivo anterior de mesmo nome só some
    // quando o novo está inteiro. Sem buffer, a gravação curta aparece na conta
    // de bytes (com buffer, o commit() a deixa passar).
    const QByteArray& conteudo = m_resultado.conteudo;
    QSaveFile arquivo(caminho);
    qint64 gravados = -1;
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        gravados = arquivo.write(conteudo);
    if (gravados == conteudo.size() && arquivo.commit()) {
        Caixas::informar(this, titulo,
            QStringLiteral("✅ Arquivo gravado:\n") + QDir::toNativeSeparators(caminho)
                + QStringLiteral(
                    "\n\nAgora, no programa da Receita (PGD DIMOB): Declaração → Importar, e "
                    "escolha este arquivo. Ele mostra o que precisar de correção.\n\n⚠ Depois de "
                    "importar, abra a Ficha Dados Iniciais e marque a declaração de que as "
                    "informações são verdadeiras: ela não vai no arquivo, e sem ela a Receita não "
                    "deixa gravar a declaração para entrega."));
        return;
    }
    const QString motivo = gravados >= 0 && arquivo.error() == QFileDevice::NoError
        ? QStringLiteral("só %1 de %2 bytes foram gravados").arg(gravados).arg(conteudo.size())
        : arquivo.errorString();
    Caixas::avisar(this, QMessageBox::Critical, titulo,
        QStringLiteral("Não foi possível gravar o arquivo:\n") + motivo);
}

namespace Dimob {

void abrirDialogo(QWidget* pai, int ano)
{
    DimobDialog dialogo(pai, ano);
    dialogo.exec();
}

} // namespace Dimob
