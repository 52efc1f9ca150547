#include "VistoriaDialog.h"

#include "Assinatura.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "ModelosDocumento.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaCelularDialog.h"
#include "VistoriasTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton* botao(QWidget* pai, QBoxLayout* layout, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

VistoriaDialog::VistoriaDialog(QWidget* parent, qint64 idVistoria)
    : QDialog(parent)
    , m_v(Vistorias::carregar(idVistoria))
{
    m_saida = m_v.tipo == QLatin1String("saida");
    m_comparar = m_saida && m_v.id_base > 0;
    setWindowTitle(QStringLiteral("Vistoria de %1").arg(Vistorias::rotuloTipo(m_v.tipo).toLower()));
    auto* layout = new QVBoxLayout(this);

    auto* cabecalho = new QFormLayout;
    m_data = new QDateEdit(this);
    m_data->setCalendarPopup(true);
    m_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_vistoriador = new QLineEdit(this);
    m_acompanhante = new QLineEdit(this);
    m_agua = new QLineEdit(this);
    m_luz = new QLineEdit(this);
    m_gas = new QLineEdit(this);
    m_chaves = new QPlainTextEdit(this);
    m_observacoes = new QPlainTextEdit(this);
    m_concluida = new QCheckBox(QStringLiteral("Vistoria concluída (trava as mudanças)"), this);
    m_vistoriador->setObjectName(QStringLiteral("vistoriador"));
    m_acompanhante->setObjectName(QStringLiteral("acompanhante"));
    m_agua->setObjectName(QStringLiteral("agua"));
    m_luz->setObjectName(QStringLiteral("luz"));
    m_gas->setObjectName(QStringLiteral("gas"));
    m_chaves->setObjectName(QStringLiteral("chaves"));
    m_observacoes->setObjectName(QStringLiteral("observacoes"));
    cabecalho->addRow(QStringLiteral("Data:"), m_data);
    cabecalho->addRow(QStringLiteral("Feita por:"), m_vistoriador);
    cabecalho->addRow(QStringLiteral("Acompanhada por:"), m_acompanhante);
    cabecalho->addRow(QStringLiteral("Água:"), m_agua);
    cabecalho->addRow(QStringLiteral("Luz:"), m_luz);
    cabecalho->addRow(QStringLiteral("Gás:"), m_gas);
    cabecalho->addRow(QStringLiteral("Chaves:"), m_chaves);
    cabecalho->addRow(QStringLiteral("Observações:"), m_observacoes);
    cabecalho->addRow(QString(), m_concluida);
    layout->addLayout(cabecalho);

    auto* meio = new QHBoxLayout;
    m_comodos = new QListWidget(this);
    m_comodos->setObjectName(QStringLiteral("comodos"));
    m_itens = new QTableWidget(0, m_comparar ? 5 : 3, this);
    m_itens->setObjectName(QStringLiteral("itens"));
    m_itens->setHorizontalHeaderLabels(
        m_comparar ? QStringList{QStringLiteral("Item"), QStringLiteral("Na entrada"),
            QStringLiteral("Estado"), QStringLiteral("Observação"), QStringLiteral("Reparo (R$)")}
                   : QStringList{QStringLiteral("Item"), QStringLiteral("Estado"),
                       QStringLiteral("Observação")});
    m_itens->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_itens->horizontalHeader()->setStretchLastSection(true);
    m_fotos = new QListWidget(this);
    m_fotos->setObjectName(QStringLiteral("fotos"));
    m_fotos->setViewMode(QListView::IconMode);
    m_fotos->setIconSize(QSize(120, 90));
    meio->addWidget(m_comodos, 1);
    meio->addWidget(m_itens, 3);
    meio->addWidget(m_fotos, 2);
    layout->addLayout(meio, 1);
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("aviso"));
    m_aviso->setTextFormat(Qt::RichText);
    layout->addWidget(m_aviso);

    auto* botoes = new QHBoxLayout;
    auto* laudo = botao(this, botoes, QStringLiteral("Laudo (PDF)"));
    auto* assinar = botao(this, botoes, QStringLiteral("Assinar o laudo..."));
    m_assinatura = new QLabel(this);
    m_assinatura->setObjectName(QStringLiteral("assinaturaComparativo"));
    if (m_saida) {
        auto* comparacao = botao(this, botoes, QStringLiteral("Entrada × Saída..."));
        connect(comparacao, &QPushButton::clicked, this, &VistoriaDialog::abrirComparacao);
        botoes->addWidget(m_assinatura);
    } else {
        m_assinatura->hide();
    }
    m_fazerNoCelular = botao(this, botoes, QStringLiteral("📱 Fazer pelo celular..."));
    m_celular = new QLabel(this);
    m_celular->setObjectName(QStringLiteral("celular"));
    botoes->addWidget(m_celular);
    botoes->addStretch();
    auto* fechar = botao(this, botoes, QStringLiteral("Fechar"));
    layout->addLayout(botoes);

    connect(laudo, &QPushButton::clicked, this, &VistoriaDialog::laudo);
    connect(assinar, &QPushButton::clicked, this, &VistoriaDialog::assinarLaudo);
    connect(fechar, &QPushButton::clicked, this, &VistoriaDialog::reject);
    connect(m_comodos, &QListWidget::currentRowChanged, this, &VistoriaDialog::mostrarComodo);
    connect(m_fotos, &QListWidget::itemDoubleClicked, this, &VistoriaDialog::abrirFoto);
    connect(m_itens, &QTableWidget::cellChanged, this, [this](int linha, int) {
        if (m_carregando || !m_itens->item(linha, 0))
            return;
        salvarLinhaItem(linha, m_itens->item(linha, 0)->data(Qt::UserRole).toLongLong());
    });

    connect(m_fazerNoCelular, &QPushButton::clicked, this, &VistoriaDialog::abrirCelular);
    auto* minuto = new QTimer(this);
    connect(minuto, &QTimer::timeout, this, [this] { receberDoCelular(false); });
    minuto->start(60000);

    preencherCabecalho();
    // Depois de preencher: ao abrir uma concluída não se pergunta nada.
    connect(m_concluida, &QCheckBox::toggled, this, [this](bool marcada) {
        if (marcada)
            VistoriaCelular::encerrarAoConcluir(this, m_v.id);
        salvar();
        atualizarCelular();
    });
    preencherComodos(0);
    atualizarAssinaturaComparativo();
    atualizarCelular();
    if (VistoriaCampo::carregarSessao(m_v.id).existe)
        QTimer::singleShot(300, this, [this] { receberDoCelular(false); });
    resize(1000, 720);
}

void VistoriaDialog::preencherCabecalho()
{
    m_data->setDate(m_v.data.isValid() ? m_v.data : QDate::currentDate());
    m_vistoriador->setText(m_v.vistoriador);
    m_acompanhante->setText(m_v.acompanhante);
    m_concluida->setChecked(m_v.concluida);
    m_agua->setText(m_v.leitura_agua);
    m_luz->setText(m_v.leitura_luz);
    m_gas->setText(m_v.leitura_gas);
    m_chaves->setPlainText(m_v.chaves);
    m_observacoes->setPlainText(m_v.observacoes);
}

bool VistoriaDialog::salvar()
{
    m_v.data = m_data->date();
    m_v.vistoriador = m_vistoriador->text();
    m_v.acompanhante = m_acompanhante->text();
    m_v.leitura_agua = m_agua->text();
    m_v.leitura_luz = m_luz->text();
    m_v.leitura_gas = m_gas->text();
    m_v.chaves = m_chaves->toPlainText();
    m_v.observacoes = m_observacoes->toPlainText();
    m_v.concluida = m_concluida->isChecked();
    QString erro;
    if (Vistorias::salvar(m_v, &erro))
        return true;
    Caixas::alertar(
        this, QStringLiteral("Vistoria"), QStringLiteral("Não foi possível gravar:\n") + erro);
    return false;
}

void VistoriaDialog::reject()
{
    salvar();
    QDialog::reject();
}

void VistoriaDialog::recarregarCabecalho()
{
    const Vistorias::Vistoria v = Vistorias::carregar(m_v.id);
    if (v.id <= 0)
        return;
    // Só troca o campo que ainda mostra o que foi gravado: o que se digitou
    // enquanto o celular respondia fica.
    const auto linha = [](QLineEdit* campo, QString& gravado, const QString& novo) {
        if (campo->text() == gravado) {
            gravado = novo;
            campo->setText(novo);
        }
    };
    const auto texto = [](QPlainTextEdit* campo, QString& gravado, const QString& novo) {
        if (campo->toPlainText() == gravado) {
            gravado = novo;
            campo->setPlainText(novo);
        }
    };
    linha(m_agua, m_v.leitura_agua, v.leitura_agua);
    linha(m_luz, m_v.leitura_luz, v.leitura_luz);
    linha(m_gas, m_v.leitura_gas, v.leitura_gas);
    texto(m_chaves, m_v.chaves, v.chaves);
    texto(m_observacoes, m_v.observacoes, v.observacoes);
}

qint64 VistoriaDialog::comodoAtual() const
{
    const QListWidgetItem* i = m_comodos->currentItem();
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

QString VistoriaDialog::nomeComodoAtual() const
{
    const QListWidgetItem* i = m_comodos->currentItem();
    return i ? i->data(Qt::UserRole + 1).toString() : QString();
}

void VistoriaDialog::preencherComodos(qint64 idComodo)
{
    const qint64 antes = idComodo;
    m_comodos->blockSignals(true);
    m_comodos->clear();
    int atual = 0;
    for (const Vistorias::Comodo& c : Vistorias::comodos(m_v.id)) {
        auto* i = new QListWidgetItem(c.nome, m_comodos);
        i->setData(Qt::UserRole, c.id);
        i->setData(Qt::UserRole + 1, c.nome);
        if (c.id == antes)
            atual = m_comodos->count() - 1;
    }
    m_comodos->blockSignals(false);
    if (m_comodos->count() > 0)
        m_comodos->setCurrentRow(atual);
    mostrarComodo();
}

void VistoriaDialog::mostrarComodo()
{
    m_carregando = true;
    m_itens->setRowCount(0);
    m_fotos->clear();
    const qint64 id = comodoAtual();
    Vistorias::Comodo comodo;
    for (const Vistorias::Comodo& c : Vistorias::comodos(m_v.id))
        if (c.id == id)
            comodo = c;
    const int colEstado = m_comparar ? 2 : 1;
    const QHash<QPair<QString, QString>, QString> naBase = m_comparar
        ? Vistorias::estadosNaBase(m_v.id_base)
        : QHash<QPair<QString, QString>, QString>();
    for (const Vistorias::Item& item : comodo.itens) {
        const int r = m_itens->rowCount();
        m_itens->insertRow(r);
        auto* nome = new QTableWidgetItem(item.nome);
        nome->setData(Qt::UserRole, item.id);
        m_itens->setItem(r, 0, nome);
        if (m_comparar) {
            auto* base = new QTableWidgetItem(
                Vistorias::rotuloEstado(naBase.value({comodo.nome, item.nome})));
            base->setFlags(base->flags() & ~Qt::ItemIsEditable);
            m_itens->setItem(r, 1, base);
        }
        auto* estado = new QComboBox(m_itens);
        for (const auto& e : Vistorias::estados())
            estado->addItem(e.second, e.first);
        const int indice = estado->findData(item.estado);
        if (indice < 0)
            estado->addItem(item.estado, item.estado);
        estado->setCurrentIndex(indice >= 0 ? indice : estado->count() - 1);
        m_itens->setCellWidget(r, colEstado, estado);
        m_itens->setItem(r, colEstado + 1, new QTableWidgetItem(item.observacao));
        const qint64 idItem = item.id;
        connect(estado, &QComboBox::currentIndexChanged, this, [this, estado, idItem] {
            if (m_carregando)
                return;
            for (int linha = 0; linha < m_itens->rowCount(); ++linha)
                if (m_itens->cellWidget(linha, m_comparar ? 2 : 1) == estado)
                    salvarLinhaItem(linha, idItem);
            QTimer::singleShot(0, this, &VistoriaDialog::mostrarComodo);
        });
        if (m_comparar) {
            auto* reparo = new CampoValor(m_itens);
            reparo->setCentavos(item.valor_reparo);
            m_itens->setCellWidget(r, 4, reparo);
            connect(reparo, &CampoValor::valueChanged, this, [this, reparo, idItem] {
                for (int linha = 0; linha < m_itens->rowCount(); ++linha)
                    if (m_itens->cellWidget(linha, 4) == reparo)
                        salvarLinhaItem(linha, idItem);
            });
        }
    }
    for (const QString& f : Vistorias::fotosDoComodo(m_v.id, id)) {
        auto* i = new QListWidgetItem(m_fotos);
        i->setData(Qt::UserRole, f);
        i->setIcon(QIcon(VistoriasTela::carregarFotoComDestaque(
            Vistorias::caminhoFoto(m_v.id, f, false), m_fotos->iconSize(), {})));
    }
    m_carregando = false;
}

void VistoriaDialog::salvarLinhaItem(int linha, qint64 idItem)
{
    if (m_carregando || linha < 0 || linha >= m_itens->rowCount())
        return;
    // As colunas pelo modo da tabela: a saída sem base tem as três da entrada.
    const int colEstado = m_comparar ? 2 : 1;
    Vistorias::Item item;
    item.id = idItem;
    item.nome = m_itens->item(linha, 0) ? m_itens->item(linha, 0)->text() : QString();
    if (const auto* e = qobject_cast<QComboBox*>(m_itens->cellWidget(linha, colEstado)))
        item.estado = e->currentData().toString();
    if (const QTableWidgetItem* o = m_itens->item(linha, colEstado + 1))
        item.observacao = o->text();
    if (m_comparar)
        if (const auto* r = qobject_cast<CampoValor*>(m_itens->cellWidget(linha, 4)))
            item.valor_reparo = qMax<qint64>(0, r->centavos);
    if (!Vistorias::salvarItem(item))
        Caixas::alertar(this, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível gravar o item \"%1\".").arg(item.nome));
}

void VistoriaDialog::abrirFoto(QListWidgetItem* item)
{
    VistoriasTela::abrirNoVisualizador(
        Vistorias::caminhoFoto(m_v.id, item->data(Qt::UserRole).toString(), true));
}

void VistoriaDialog::laudo()
{
    salvar();
    Vistorias::emitirLaudo(this, m_v.id);
}

void VistoriaDialog::assinarLaudo()
{
    salvar();
    if (!Assinatura::configurado()) {
        Caixas::informar(this, QStringLiteral("Assinar o laudo"),
            QStringLiteral(
                "A assinatura digital ainda não está configurada (Configurações → "
                "Assinatura digital).\n\nO laudo vai ser gerado e guardado em Documentos; "
                "dá para imprimir e assinar no papel."));
        Vistorias::emitirLaudo(this, m_v.id);
        return;
    }
    const qint64 doc = Vistorias::emitirLaudo(this, m_v.id);
    if (doc > 0)
        Assinatura::enviarDialogo(this, doc);
}

void VistoriaDialog::atualizarAssinaturaComparativo()
{
    if (!m_saida) {
        m_assinatura->clear();
        return;
    }
    QString dica;
    m_assinatura->setText(
        VistoriasTela::rotuloAssinatura(Vistorias::carregar(m_v.id).id_doc_comparativo, &dica));
    m_assinatura->setToolTip(dica);
}

void VistoriaDialog::atualizarCelular()
{
    const bool existe = VistoriaCampo::carregarSessao(m_v.id).existe;
    m_celular->setText(existe
            ? QStringLiteral("<span style='color:#2f9e44'>📱 aberta no celular</span>")
            : QString());
    m_celular->setToolTip(existe ? QStringLiteral("O que o vistoriador lançar chega aqui a cada "
                                                  "minuto, com esta janela aberta.")
                                 : QString());
    m_fazerNoCelular->setEnabled(
        existe || (Usuarios::nivel(QStringLiteral("contratos")) > 1 && !m_concluida->isChecked()));
}

void VistoriaDialog::receberDoCelular(bool comMensagem)
{
    if (!VistoriaCampo::carregarSessao(m_v.id).existe || VistoriaCampo::recebendo())
        return;
    salvar();
    QPointer<VistoriaDialog> eu(this);
    VistoriaCampo::receber(
        m_v.id, [eu, comMensagem](bool ok, const VistoriaCampo::Recebido& r, const QString& erro) {
            VistoriaCelular::aoReceberDoCelular(eu, ok, r, erro, comMensagem);
        });
}

void VistoriaDialog::mostrarNoCelular(const QString& html)
{
    m_celular->setText(html);
}

void VistoriaDialog::mostrarAviso(const QString& html)
{
    m_aviso->setText(html);
}

void VistoriaDialog::abrirCelular()
{
    salvar();
    VistoriaCelularDialog d(this, m_v.id);
    d.exec();
    atualizarCelular();
}
