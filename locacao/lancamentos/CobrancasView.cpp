#include "CobrancasView.h"

#include "AvisoDeDados.h"
#include "BotaoSeta.h"
#include "Colunas.h"
#include "Fatura.h"
#include "Fmt.h"
#include "LancamentosServicos.h"
#include "Recebimento.h"
#include "Recibo.h"
#include "TelasLancamentos.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using TelasLancamentos::ItemOrdenavel;

CobrancasView::CobrancasView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(TelasLancamentos::titulo(QStringLiteral("Cobranças"), this));
    auto* dica = new QLabel(
        QStringLiteral("O que está <b>em aberto</b> no mês (use as setas para trocar o mês, ou "
                       "<b>Todos em aberto</b>), com os dias de atraso e a <b>multa e os juros de "
                       "hoje</b> (as taxas do contrato). Quando a pessoa pagar, escolha a linha e "
                       "clique em <b>Receber</b>; o recibo sai em PDF."),
        this);
    dica->setTextFormat(Qt::RichText);
    dica->setWordWrap(true);
    layout->addWidget(dica);

    auto* linha = new QHBoxLayout;
    m_modo = new QComboBox(this);
    m_modo->setObjectName(QStringLiteral("modo"));
    m_modo->addItem(QStringLiteral("Em aberto"), QStringLiteral("aberto"));
    m_modo->addItem(QStringLiteral("Recebidos"), QStringLiteral("pago"));
    m_modo->setToolTip(QStringLiteral("Em aberto: o que falta receber. Recebidos: o que entrou no "
                                      "mês (a data do pagamento)."));
    linha->addWidget(m_modo);
    linha->addSpacing(12);
    linha->addWidget(new QLabel(QStringLiteral("Mês:"), this));
    auto* anterior = new BotaoSeta(false, this);
    anterior->setObjectName(QStringLiteral("mesAnterior"));
    anterior->setFixedWidth(34);
    anterior->setToolTip(QStringLiteral("Mês anterior"));
    m_rotuloMes = new QLabel(this);
    m_rotuloMes->setObjectName(QStringLiteral("rotuloMes"));
    m_rotuloMes->setAlignment(Qt::AlignCenter);
    m_rotuloMes->setMinimumWidth(150);
    m_rotuloMes->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* proximo = new BotaoSeta(true, this);
    proximo->setObjectName(QStringLiteral("proximoMes"));
    proximo->setFixedWidth(34);
    proximo->setToolTip(QStringLiteral("Próximo mês"));
    linha->addWidget(anterior);
    linha->addWidget(m_rotuloMes);
    linha->addWidget(proximo);
    linha->addSpacing(6);
    m_todos = new QPushButton(QStringLiteral("Todos em aberto"), this);
    m_todos->setObjectName(QStringLiteral("todos"));
    m_todos->setCheckable(true);
    m_todos->setToolTip(QStringLiteral("Mostra tudo o que está em aberto, de qualquer mês.\nAs "
                                       "setas voltam a mostrar um mês só."));
    linha->addWidget(m_todos);
    linha->addSpacing(12);
    m_soAtraso = new QCheckBox(QStringLiteral("Só os em atraso"), this);
    m_soAtraso->setObjectName(QStringLiteral("soAtraso"));
    linha->addWidget(m_soAtraso);
    m_busca = new QLineEdit(this);
    m_busca->setObjectName(QStringLiteral("busca"));
    m_busca->setPlaceholderText(QStringLiteral("Buscar por pessoa ou imóvel"));
    m_busca->setClearButtonEnabled(true);
    linha->addWidget(m_busca, 1);
    layout->addLayout(linha);

    m_tabela = TelasLancamentos::tabela(
        {QStringLiteral("Quem paga"), QStringLiteral("Imóvel"), QStringLiteral("Descrição"),
            QStringLiteral("Vencimento"), QStringLiteral("Atraso"), QStringLiteral("Valor"),
            QStringLiteral("Multa + juros"), QStringLiteral("Total"), QStringLiteral("Situação")},
        this);
    layout->addWidget(m_tabela, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setTextFormat(Qt::RichText);
    layout->addWidget(m_resumo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_receber = TelasLancamentos::botaoAcao(QStringLiteral("Receber..."),
        QStringLiteral("Dá a baixa: data, valor recebido e forma de pagamento"), this);
    m_recibo = TelasLancamentos::botaoAcao(
        QStringLiteral("Recibo (PDF)"), QStringLiteral("Gera o recibo do pagamento em PDF"), this);
    m_fatura = TelasLancamentos::botaoAcao(QStringLiteral("Fatura do mês (PDF)"),
        QStringLiteral("A fatura do mês do contrato (ou da cota) deste lançamento: tudo "
                       "discriminado (aluguel, IPTU, seguros, despesas...), o total, o vencimento "
                       "e o PIX com QR Code. Fica em Documentos."),
        this);
    m_documento = TelasLancamentos::botaoAcao(QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento deste pagamento a partir de um modelo (o recibo com a "
                       "sua logomarca, por exemplo)"),
        this);
    m_desfazer = TelasLancamentos::botaoAcao(QStringLiteral("Desfazer o recebimento"),
        QStringLiteral("Volta o lançamento para \"em aberto\" (recebimento lançado errado)"), this);
    for (QPushButton* b : {m_receber, m_recibo, m_fatura, m_documento, m_desfazer})
        botoes->addWidget(b);
    botoes->addStretch();
    layout->addLayout(botoes);

    const QDate hoje = QDate::currentDate();
    m_mes = QDate(hoje.year(), hoje.month(), 1);

    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &CobrancasView::carregar);
    connect(m_modo, &QComboBox::currentIndexChanged, this, &CobrancasView::carregar);
    connect(anterior, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(proximo, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_todos, &QPushButton::toggled, this, &CobrancasView::carregar);
    connect(m_soAtraso, &QCheckBox::toggled, this, &CobrancasView::carregar);
    // Cada tecla filtra as linhas já lidas, sem voltar ao banco.
    connect(m_busca, &QLineEdit::textChanged, this, &CobrancasView::filtrar);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &CobrancasView::atualizarBotoes);
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!modoAberto())
            gerarRecibo();
        else if (Usuarios::nivel(QStringLiteral("cobrancas")) >= 2)
            receber();
    });
    connect(m_receber, &QPushButton::clicked, this, &CobrancasView::receber);
    connect(m_recibo, &QPushButton::clicked, this, &CobrancasView::gerarRecibo);
    connect(m_fatura, &QPushButton::clicked, this, &CobrancasView::gerarFatura);
    connect(m_documento, &QPushButton::clicked, this, &CobrancasView::emitirDocumento);
    connect(m_desfazer, &QPushButton::clicked, this, &CobrancasView::desfazerRecebimento);
    carregar();
}

bool CobrancasView::modoAberto() const
{
    return m_modo->currentData().toString() == QLatin1String("aberto");
}

bool CobrancasView::porMes() const
{
    return !modoAberto() || !m_todos->isChecked();
}

void CobrancasView::carregar()
{
    const bool aberto = modoAberto();
    const bool mes = porMes();
    m_rotuloMes->setText(CobrancasLista::textoMes(m_mes));
    m_rotuloMes->setEnabled(mes);
    m_todos->setVisible(aberto);
    m_soAtraso->setVisible(aberto);
    m_tabela->setColumnHidden(4, !aberto);
    const QStringList titulos = aberto
        ? QStringList{QStringLiteral("Vencimento"), QStringLiteral("Multa + juros"),
            QStringLiteral("Total hoje")}
        : QStringList{QStringLiteral("Pago em"), QStringLiteral("Encargos pagos"),
            QStringLiteral("Recebido")};
    const int colunas[] = {3, 6, 7};
    for (int i = 0; i < 3; ++i)
        m_tabela->horizontalHeaderItem(colunas[i])->setText(titulos.at(i));

    m_hoje = QDate::currentDate();
    const QDate ultimo = m_mes.addMonths(1).addDays(-1);
    m_linhas
        = CobrancasLista::carregar(!aberto, mes ? m_mes : QDate(), mes ? ultimo : QDate(), m_hoje);
    m_anteriores.clear();
    CobrancasLista::Anteriores ant;
    if (aberto && mes && CobrancasLista::anteriores(m_mes, m_hoje, &ant))
        m_anteriores = CobrancasLista::linhaAnteriores(ant);
    preencher();
}

void CobrancasView::preencher()
{
    const bool aberto = modoAberto();
    const bool antes = m_tabela->blockSignals(true);
    m_tabela->setSortingEnabled(false);
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(int(m_linhas.size()));
    // As linhas já existem: os avisos de cada célula nova não servem à vista,
    // que é redesenhada uma vez no fim.
    auto* modelo = m_tabela->model();
    const bool modeloAntes = modelo->blockSignals(true);
    auto dinheiro = [](qint64 c) {
        auto* i = new ItemOrdenavel(Recibo::textoValor(c), double(c) / 100.0);
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return i;
    };
    const QBrush verde(QColor(QStringLiteral("#2f9e44")));
    const QBrush vermelho(QColor(QStringLiteral("#d64545")));
    const QBrush amarelo(QColor(QStringLiteral("#b08900")));
    QHash<QString, QString> datas;
    qint64 maiores[3] = {0, 0, 0};
    for (int r = 0; r < m_linhas.size(); ++r) {
        const CobrancasLista::Linha& l = m_linhas.at(r);
        const int dias = aberto ? l.atraso.dias : 0;
        auto* quem = new QTableWidgetItem(l.pagador);
        quem->setToolTip(l.pagador);
        quem->setData(Qt::UserRole, l.id);
        quem->setData(TelasLancamentos::kChave, r); // a linha lida, para o filtro
        m_tabela->setItem(r, 0, quem);
        m_tabela->setItem(r, 1, new QTableWidgetItem(l.imovel));
        m_tabela->setItem(r, 2, new QTableWidgetItem(l.descricao));
        auto dataBr = datas.find(l.data);
        if (dataBr == datas.end())
            dataBr = datas.insert(l.data, Fmt::dataBr(l.data));
        m_tabela->setItem(r, 3, new ItemOrdenavel(*dataBr, l.data));
        m_tabela->setItem(r, 4,
            new ItemOrdenavel(dias > 0 ? Recebimento::textoDias(dias) : QString(), qint64(dias)));
        m_tabela->setItem(r, 5, dinheiro(l.valor));
        const qint64 encargos
            = aberto ? l.atraso.multa + l.atraso.juros : std::max<qint64>(l.valorPago - l.valor, 0);
        m_tabela->setItem(r, 6, dinheiro(encargos));
        m_tabela->setItem(r, 7, dinheiro(l.atraso.total));
        maiores[0] = std::max(maiores[0], l.valor);
        maiores[1] = std::max(maiores[1], encargos);
        maiores[2] = std::max(maiores[2], l.atraso.total);
        QTableWidgetItem* situacao = nullptr;
        if (!aberto) {
            situacao = new QTableWidgetItem(QStringLiteral("✅ ") + Cobranca::rotuloForma(l.forma));
            situacao->setForeground(verde);
        } else {
            situacao = new QTableWidgetItem(CobrancasLista::situacaoAberta(l, m_hoje));
            situacao->setForeground(dias >= 1 ? vermelho : amarelo);
        }
        m_tabela->setItem(r, 8, situacao);
    }
    modelo->blockSignals(modeloAntes);
    m_tabela->viewport()->update();
    m_tabela->setSortingEnabled(true);
    Colunas::restaurar(m_tabela);
    for (int i = 0; i < 3; ++i)
        TelasLancamentos::caber(m_tabela, 5 + i, Recibo::textoValor(maiores[i]));
    m_tabela->blockSignals(antes);
    filtrar();
}

void CobrancasView::filtrar()
{
    const bool aberto = modoAberto();
    const bool soAtraso = aberto && m_soAtraso->isChecked();
    const QString busca = m_busca->text().trimmed();
    const bool antes = m_tabela->blockSignals(true);
    m_tabela->clearSelection();
    int n = 0;
    qint64 soma = 0;
    int atrasados = 0;
    qint64 somaAtrasados = 0;
    for (int r = 0; r < m_tabela->rowCount(); ++r) {
        const int i = m_tabela->item(r, 0)->data(TelasLancamentos::kChave).toInt();
        const CobrancasLista::Linha& l = m_linhas.at(i);
        const int dias = aberto ? l.atraso.dias : 0;
        const bool mostra = CobrancasLista::casa(l, busca) && !(soAtraso && dias < 1);
        m_tabela->setRowHidden(r, !mostra);
        if (!mostra)
            continue;
        ++n;
        soma += l.atraso.total;
        if (dias >= 1) {
            ++atrasados;
            somaAtrasados += l.atraso.total;
        }
    }
    const QString mes = porMes() ? m_rotuloMes->text() : QString();
    m_resumo->setText(aberto
            ? CobrancasLista::resumoAbertos(n, mes, soma, atrasados, somaAtrasados) + m_anteriores
            : CobrancasLista::resumoRecebidos(n, m_rotuloMes->text(), soma));
    atualizarBotoes();
    m_tabela->blockSignals(antes);
}

void CobrancasView::mostrarEmAtraso()
{
    const bool a = m_modo->blockSignals(true);
    const bool b = m_todos->blockSignals(true);
    const bool c = m_soAtraso->blockSignals(true);
    m_modo->setCurrentIndex(0);
    m_todos->setChecked(true);
    m_soAtraso->setChecked(true);
    carregar();
    m_modo->blockSignals(a);
    m_todos->blockSignals(b);
    m_soAtraso->blockSignals(c);
}

qint64 CobrancasView::idSelecionado() const
{
    return TelasLancamentos::idDaLinha(m_tabela);
}

void CobrancasView::mudarMes(int meses)
{
    m_mes = m_mes.addMonths(meses);
    const bool antes = m_todos->blockSignals(true);
    m_todos->setChecked(false);
    m_todos->blockSignals(antes);
    carregar();
}

void CobrancasView::atualizarBotoes()
{
    const bool aberto = modoAberto();
    m_receber->setVisible(aberto);
    m_recibo->setVisible(!aberto);
    m_documento->setVisible(!aberto);
    m_desfazer->setVisible(!aberto);
    const bool escolhido = idSelecionado() > 0;
    for (QPushButton* b : {m_receber, m_recibo, m_fatura, m_documento, m_desfazer})
        b->setEnabled(escolhido);
}

void CobrancasView::gerarRecibo()
{
    if (const qint64 id = idSelecionado())
        Recibo::gerar(this, id);
}

void CobrancasView::gerarFatura()
{
    if (const qint64 id = idSelecionado())
        Fatura::gerar(this, id);
}

void CobrancasView::emitirDocumento()
{
    if (const qint64 id = idSelecionado())
        LancamentosServicos::emitir(
            this, QStringLiteral("lancamento"), id, LancamentosServicos::rotuloLancamento(id));
}
