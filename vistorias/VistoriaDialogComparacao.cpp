// A janela "Entrada × Saída" que o editor abre numa saída com base.
#include "VistoriaDialog.h"

#include "Assinatura.h"
#include "Caixas.h"
#include "VistoriasTela.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using VistoriasTela::botao;

void VistoriaDialog::abrirComparacao()
{
    salvar();
    ComparacaoDialog d(this, m_v.id);
    connect(&d, &ComparacaoDialog::aprovacaoMandada, this,
        &VistoriaDialog::atualizarAssinaturaComparativo);
    d.exec();
    atualizarAssinaturaComparativo();
}

ComparacaoDialog::ComparacaoDialog(QWidget* parent, qint64 idSaida)
    : QDialog(parent)
    , m_idSaida(idSaida)
{
    setWindowTitle(QStringLiteral("Entrada × Saída"));
    auto* layout = new QVBoxLayout(this);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setWordWrap(true);
    m_aprovacao = new QLabel(this);
    m_aprovacao->setObjectName(QStringLiteral("aprovacao"));
    layout->addWidget(m_resumo);
    layout->addWidget(m_aprovacao);
    m_pontos = new QListWidget(this);
    m_pontos->setObjectName(QStringLiteral("pontos"));
    layout->addWidget(m_pontos, 1);
    auto* botoes = new QHBoxLayout;
    connect(botao(this, botoes, QStringLiteral("◀ Anterior")), &QPushButton::clicked, this,
        [this] { andar(-1); });
    connect(botao(this, botoes, QStringLiteral("Próximo ▶")), &QPushButton::clicked, this,
        [this] { andar(+1); });
    botoes->addStretch();
    connect(botao(this, botoes, QStringLiteral("Laudo comparativo (PDF)")), &QPushButton::clicked,
        this, &ComparacaoDialog::laudoComparativo);
    connect(botao(this, botoes, QStringLiteral("Mandar para aprovação...")), &QPushButton::clicked,
        this, &ComparacaoDialog::mandarParaAprovacao);
    connect(botao(this, botoes, QStringLiteral("Fechar")), &QPushButton::clicked, this,
        &QDialog::reject);
    layout->addLayout(botoes);
    recarregarPontos();
    atualizarResumoComparacao();
    resize(640, 480);
}

void ComparacaoDialog::recarregarPontos()
{
    m_pontos->clear();
    for (const Vistorias::Par& p : Vistorias::pares(m_idSaida)) {
        auto* i = new QListWidgetItem(QStringLiteral("%1 %2. %3")
                                          .arg(VistoriasTela::marcaDoPar(p))
                                          .arg(p.numero)
                                          .arg(p.comodo),
            m_pontos);
        i->setData(Qt::UserRole, p.foto_entrada);
    }
    if (m_pontos->count() > 0)
        m_pontos->setCurrentRow(0);
}

void ComparacaoDialog::andar(int passo)
{
    const int alvo = m_pontos->currentRow() + passo;
    if (alvo >= 0 && alvo < m_pontos->count())
        m_pontos->setCurrentRow(alvo);
}

void ComparacaoDialog::atualizarResumoComparacao()
{
    m_resumo->setText(QStringLiteral("<b>")
        + Vistorias::resumoComparacao(Vistorias::comparar(m_idSaida)).toHtmlEscaped()
        + QStringLiteral("</b>"));
    m_aprovacao->setText(
        VistoriasTela::rotuloAprovacao(Vistorias::carregar(m_idSaida).id_doc_comparativo));
}

void ComparacaoDialog::laudoComparativo()
{
    Vistorias::emitirLaudoComparativo(this, m_idSaida);
    atualizarResumoComparacao();
}

void ComparacaoDialog::mandarParaAprovacao()
{
    const Vistorias::Comparacao c = Vistorias::comparar(m_idSaida);
    if ((c.semAvaliar != 0 || c.semFotoSaida != 0)
        && !Caixas::confirmar(this, QStringLiteral("Mandar para aprovação"),
            Vistorias::resumoComparacao(c)
                + QStringLiteral("\n\nMandar assim mesmo? O laudo mostra os pontos sem foto ou sem "
                                 "avaliar.")))
        return;
    if (!Assinatura::configurado()) {
        Caixas::informar(this, QStringLiteral("Mandar para aprovação"),
            QStringLiteral("A assinatura digital ainda não está configurada (Configurações → "
                           "Assinatura digital).\n\nO laudo comparativo vai ser gerado e guardado "
                           "em Documentos; dá para imprimir e assinar no papel."));
        Vistorias::emitirLaudoComparativo(this, m_idSaida);
        return;
    }
    const qint64 doc = Vistorias::emitirLaudoComparativo(this, m_idSaida);
    if (doc > 0)
        Assinatura::enviarDialogo(this, doc);
    atualizarResumoComparacao();
    emit aprovacaoMandada();
}
