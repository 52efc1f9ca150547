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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("DIMOB");
// A partir de quantos contratos no ano o andamento aparece, ou de quanto tempo
// de leitura (quando ainda não se sabe quantos são).
constexpr qint64 contratosComAndamento = 2 * Dimob::parteDosContratos;
constexpr qint64 leituraComAndamentoMs = 400;

QStringList linhasDoResumo(const Dimob::Resultado& r, int ano)
{
    QStringList linhas;
    if (!r.erros.isEmpty()) {
        linhas << QStringLiteral("❌ Falta isto para gerar o arquivo:");
        for (const QString& e : r.erros)
            linhas << QStringLiteral("  • ") + e;
        return linhas;
    }
    const QString quantas = r.locacoes == 1 ? QStringLiteral("1 locação")
                                            : QStringLiteral("%1 locações").arg(r.locacoes);
    linhas << QStringLiteral("✅ %1 no arquivo de %2.").arg(quantas).arg(ano);
    if (r.locacoes == 0)
        linhas << QStringLiteral("Nenhum aluguel recebido no ano: a DIMOB sai sem locações.");
    if (!r.avisos.isEmpty()) {
        linhas << QString()
               << QStringLiteral("⚠ Confira antes (o programa da Receita vai apontar):");
        for (const QString& a : r.avisos)
            linhas << QStringLiteral("  • ") + a;
    }
    return linhas;
}

// Muitos avisos (um ano de milhares de contratos) entram no resumo em partes,
// com a janela pintando entre elas.
void mostrarResumo(QPlainTextEdit* resumo, const QStringList& linhas)
{
    constexpr qsizetype parte = 500;
    resumo->clear();
    for (qsizetype i = 0; i < linhas.size(); i += parte) {
        if (i > 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        resumo->appendPlainText(linhas.mid(i, parte).join(QLatin1Char('\n')));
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
    m_cpf = new QLineEdit(CfgApp::ler(Dimob::chaveCpfResponsavel, QString()), this);
    m_cpf->setObjectName(QStringLiteral("cpf"));
    m_cpf->setPlaceholderText(QStringLiteral("000.000.000-00"));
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
    mostrarResumo(m_resumo,
        m_resultado.interrompida ? QStringList{QStringLiteral(
            "Conferência interrompida: confira de novo para gerar o arquivo.")}
                                 : linhasDoResumo(m_resultado, m_ano->value()));
    m_salvar->setEnabled(m_resultado.erros.isEmpty() && !m_resultado.interrompida);
}

void DimobDialog::salvarArquivo()
{
    conferir();
    if (!m_resultado.erros.isEmpty() || m_resultado.interrompida)
        return;
    // Guardado antes de perguntar o nome: fica também quando a pessoa desiste.
    QString erro;
    if (!CfgApp::gravar(Dimob::chaveCpfResponsavel, m_cpf->text().trimmed(), &erro))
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
