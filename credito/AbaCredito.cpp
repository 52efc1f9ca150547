/*
 * The credit tab of a person's record: it lists past queries, runs a new one and opens a stored
 * result. mostrarPessoa checks the user's right and sets the person, and recarregar then rebuilds
 * the table, the explanatory text and the button states from the database. consultar reads the
 * configuration and the person again, stops at the first problem with a message, and otherwise
 * hands the work to ConsultaCreditoTelas with a callback that saves the answer. A saved query is
 * reloaded into the list and opened through mostrarConsulta, which verResultado uses as well.
 */
#include "AbaCredito.h"

#include "Caixas.h"
#include "CampoData.h"
#include "Colunas.h"
#include "Credito.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Consulta de crédito");
const QString kAmbar = QStringLiteral("#b08900");

// Looks at the length alone: 11 characters for a CPF, 14 for a CNPJ. Check digits are not verified
// here.
bool documentoCompleto(const QString& d)
{
    return d.size() == 11 || d.size() == 14;
}

// O que falta na configuração para consultar esta pessoa (vazio: nada). Cada
// consulta usa só o produto do seu tipo: o de CPF ou o de CNPJ.
QString faltaNaConfiguracao(
    const ConsultaCredito::Config& c, const ConsultaCreditoTelas::Alvo& alvo)
{
    if (c.operador.isEmpty())
        return QStringLiteral("o código do operador");
    // Type "J" selects the CNPJ product; any other type, including an empty one, falls to the CPF
    // product.
    const bool pj = alvo.tipo == QLatin1String("J");
    if ((pj ? c.produto_pj : c.produto_pf).isEmpty())
        return pj ? QStringLiteral("o produto para CNPJ") : QStringLiteral("o produto para CPF");
    return {};
}

// The name stored with the query as its author: the user's name, else the login, else a fixed
// label, so the field is not left empty.
QString quemConsulta()
{
    const Usuarios::Usuario& u = Usuarios::atual();
    if (!u.nome.isEmpty())
        return u.nome;
    if (!u.login.isEmpty())
        return u.login;
    return QStringLiteral("Administrador");
}

} // namespace

AbaCredito::AbaCredito(QWidget* parent)
    : PessoasExtensoes::Aba(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("infoCredito"));
    m_info->setWordWrap(true);
    m_info->setTextFormat(Qt::RichText);
    layout->addWidget(m_info);
    m_historico = new QTableWidget(0, 5, this);
    m_historico->setObjectName(QStringLiteral("historicoCredito"));
    m_historico->setHorizontalHeaderLabels(
        {QStringLiteral("Consultado em"), QStringLiteral("Resultado"), QStringLiteral("Protocolo"),
            QStringLiteral("Por"), QStringLiteral("Ambiente")});
    m_historico->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historico->setSelectionMode(QAbstractItemView::SingleSelection);
    m_historico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_historico->verticalHeader()->hide();
    m_historico->horizontalHeader()->setStretchLastSection(true);
    m_historico->setMinimumHeight(140);
    layout->addWidget(m_historico, 1);
    auto* botoes = new QHBoxLayout;
    m_consultar = new QPushButton(QStringLiteral("Consultar crédito (SPC)..."), this);
    m_consultar->setToolTip(QStringLiteral("Consulta o CPF/CNPJ desta pessoa no SPC Brasil (com a "
                                           "autorização dela; cobrada pela CDL)"));
    m_ver = new QPushButton(QStringLiteral("Ver o resultado..."), this);
    m_ver->setToolTip(QStringLiteral("Abre a consulta escolhida na lista (com Salvar PDF)"));
    botoes->addWidget(m_consultar);
    botoes->addWidget(m_ver);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(m_consultar, &QPushButton::clicked, this, &AbaCredito::consultar);
    connect(m_ver, &QPushButton::clicked, this, &AbaCredito::verResultado);
    // The signal carries row and column, but the slot takes neither: verResultado works from the
    // table's current row.
    connect(m_historico, &QTableWidget::cellDoubleClicked, this, &AbaCredito::verResultado);
    connect(m_historico, &QTableWidget::itemSelectionChanged, this,
        [this] { m_ver->setEnabled(m_historico->currentRow() >= 0); });
    m_consultar->setEnabled(false);
    m_ver->setEnabled(false);
}

// The return value says whether the tab applies to this user. Any level above 0 in "credito" is
// enough to see the history, while a new query needs level 2, which recarregar applies to the
// button.
bool AbaCredito::mostrarPessoa(qint64 idPessoa)
{
    const bool pode = Usuarios::nivel(QStringLiteral("credito")) > 0;
    if (pode)
        setPessoa(idPessoa);
    return pode;
}

void AbaCredito::setPessoa(qint64 idPessoa)
{
    m_idPessoa = idPessoa;
    recarregar();
}

int AbaCredito::consultasMostradas() const
{
    return m_historico->rowCount();
}

// Rebuilds the whole tab from the database. The rows are cleared first, so calling it again does
// not duplicate them, and a person id of 0 or less leaves everything empty and disabled.
void AbaCredito::recarregar()
{
    m_historico->setRowCount(0);
    if (m_idPessoa <= 0) {
        m_info->clear();
        m_consultar->setEnabled(false);
        m_ver->setEnabled(false);
        return;
    }
    bool ok = false;
    const QList<ConsultaCredito::Consulta> consultas = Credito::consultasDaPessoa(m_idPessoa, &ok);
    for (const ConsultaCredito::Consulta& c : consultas) {
        // Appending at the current row count keeps the order of the list received, newest first.
        const int linha = m_historico->rowCount();
        m_historico->insertRow(linha);
        // The stored text "2024-03-05 14:07:00" is shown as "05/03/2024 14h07"; the quotes around
        // h in the format make it a literal letter. Text that does not parse gives an empty cell,
        // but the row still appears.
        const QDateTime quando
            = QDateTime::fromString(c.consultado_em, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto* celula = new QTableWidgetItem(
            quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH'h'mm")) : QString());
        // The query id travels hidden in column 0. verResultado reads it from there, so this cell
        // must exist and keep this role even if the columns change.
        celula->setData(Qt::UserRole, c.id);
        m_historico->setItem(linha, 0, celula);
        const QColor cor(
            c.restricao ? Temas::tomNome(Temas::Tom::Vermelho) : Temas::tomNome(Temas::Tom::Verde));
        auto* resultado = new QTableWidgetItem(
            c.restricao ? QStringLiteral("Com restrições") : QStringLiteral("Sem restrições"));
        resultado->setForeground(cor);
        QColor fundo = cor;
        // Alpha 40 out of 255, about 16%, gives a pale tint of the same colour used for the text.
        fundo.setAlpha(40);
        resultado->setBackground(fundo);
        resultado->setToolTip(c.restricao
                ? QStringLiteral(
                    "O SPC tem alguma restrição (dívida, protesto, cheque...): abra para ver")
                : QStringLiteral("Nada que conte como restrição no SPC"));
        m_historico->setItem(linha, 1, resultado);
        m_historico->setItem(linha, 2, new QTableWidgetItem(c.protocolo));
        m_historico->setItem(linha, 3, new QTableWidgetItem(c.usuario));
        // Anything other than "producao" is shown as a test, matching the ambiente check made for
        // the text below.
        m_historico->setItem(linha, 4,
            new QTableWidgetItem(c.ambiente == QLatin1String("producao")
                    ? QStringLiteral("Produção")
                    : QStringLiteral("Teste")));
    }
    Colunas::restaurar(m_historico);

    bool configLida = false;
    bool alvoLido = false;
    // The error texts are dropped here because the tab only says which read failed; consultar asks
    // for them and shows the details.
    const ConsultaCredito::Config config = Credito::carregarConfigCredito(&configLida, nullptr);
    const ConsultaCreditoTelas::Alvo alvo = Credito::alvoDaPessoa(m_idPessoa, &alvoLido, nullptr);
    QString info = QStringLiteral(
        "A consulta ao <b>SPC Brasil</b> mostra dívidas em atraso, protestos, cheques sem fundo e "
        "ações judiciais do CPF/CNPJ. Só com a <b>autorização da pessoa</b>; cada consulta é "
        "cobrada pela CDL.");
    const QString nota = QStringLiteral("<br><span style='color:%1'>%2</span>");
    // Computed even when a read failed, but used only after both flags are checked, so empty
    // defaults are not reported as missing settings.
    const QString falta = faltaNaConfiguracao(config, alvo);
    // O que não se leu não é o que falta configurar nem o CPF que falta.
    if (!configLida || !alvoLido)
        info += Temas::legivelNoHtml(
            QStringLiteral("<br><span style='color:#d64545'>Não foi possível ler %1.</span>")
                .arg(!configLida ? QStringLiteral("a configuração da consulta de crédito")
                                 : QStringLiteral("o CPF/CNPJ desta pessoa")));
    else if (!falta.isEmpty())
        info += nota.arg(Temas::legivel(QColor(kAmbar)).name(),
            QStringLiteral("Falta configurar %1: Configurações → Consulta de crédito (SPC).")
                .arg(falta));
    else if (config.ambiente != QLatin1String("producao"))
        info += nota.arg(Temas::legivel(QColor(kAmbar)).name(),
            QStringLiteral("Ambiente de <b>teste</b> (treinamento do SPC)."));
    // Stands outside the chain above, so a missing document is reported together with a missing
    // setting or the test environment. The flags are checked again because a document that was not
    // read would also look incomplete.
    if (configLida && alvoLido && !documentoCompleto(alvo.documento))
        info += nota.arg(Temas::legivel(QColor(kAmbar)).name(),
            QStringLiteral("Esta pessoa ainda não tem CPF/CNPJ completo no cadastro."));
    if (!ok)
        info += Temas::legivelNoHtml(
            QStringLiteral("<br><span style='color:#d64545'>Não foi possível ler o histórico "
                           "das consultas.</span>"));
    m_info->setText(info);
    // Depends on the right alone. With settings or document missing the button still works, and
    // consultar explains what has to be filled in.
    m_consultar->setEnabled(Usuarios::nivel(QStringLiteral("credito")) >= 2);
    // Clearing the rows also dropped the selection, so the state is worked out again from the
    // current row.
    m_ver->setEnabled(m_historico->currentRow() >= 0);
}

// The checks run from the local reads to the service addresses, and each failure returns before
// the query screen opens, so no charged query starts with incomplete data.
void AbaCredito::consultar()
{
    // Both are read again instead of reusing what recarregar saw, since the settings or the
    // document may have changed while the tab was open.
    bool configLida = false;
    bool alvoLido = false;
    QString erroLido;
    const ConsultaCredito::Config config = Credito::carregarConfigCredito(&configLida, &erroLido);
    // The person is read only if the configuration was, so erroLido belongs to the read named in
    // the message.
    const ConsultaCreditoTelas::Alvo alvo = configLida
        ? Credito::alvoDaPessoa(m_idPessoa, &alvoLido, &erroLido)
        : ConsultaCreditoTelas::Alvo();
    if (!configLida || !alvoLido) {
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Não foi possível ler %1; nada foi consultado.\n")
                    .arg(!configLida ? QStringLiteral("a configuração da consulta de crédito")
                                     : QStringLiteral("o CPF/CNPJ desta pessoa"))
                + erroLido,
            Caixas::Formato::Simples);
        return;
    }
    const QString falta = faltaNaConfiguracao(config, alvo);
    if (!falta.isEmpty()) {
        Caixas::informar(this, kTitulo,
            QStringLiteral("Falta configurar a consulta: em Configurações → Consulta de crédito "
                           "(SPC), preencha %1.")
                .arg(falta),
            Caixas::Formato::Simples);
        return;
    }
    if (!documentoCompleto(alvo.documento)) {
        Caixas::informar(this, kTitulo,
            QStringLiteral("Esta pessoa não tem CPF ou CNPJ completo no cadastro. Preencha na aba "
                           "Dados e salve antes de consultar."),
            Caixas::Formato::Simples);
        return;
    }
    // The fields this tab already knows. The callback below receives the complete query and stores
    // it along with the raw answer.
    ConsultaCredito::Consulta base;
    base.id_pessoa = m_idPessoa;
    base.nome = alvo.nome;
    base.fonte = QStringLiteral("spc");
    base.usuario = quemConsulta();
    QString erroServico;
    // Sem o endereço guardado lido, a consulta (cobrada) não vai a outro.
    if (!Credito::configurarServico(&erroServico)) {
        qWarning().noquote()
            << "[Credito] a consulta parou: os endereços do serviço não foram lidos:"
            << erroServico;
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Não foi possível ler o endereço do serviço de crédito:\n")
                + erroServico);
        return;
    }
    // Must come before consultar, which opens the screens that use the date field. Repeating it on
    // every query just registers the same factory again.
    ConsultaCreditoTelas::definirCampoData(
        [](QWidget* pai) -> QDateEdit* { return new CampoData(pai); });
    // The callback passes on the result of gravarConsulta: the new id, or 0 with the database
    // error in erro.
    const qint64 id = ConsultaCreditoTelas::consultar(this, config, alvo, base,
        [](const ConsultaCredito::Consulta& c, const QByteArray& resposta, QString* erro) {
            return Credito::gravarConsulta(c, resposta, erro);
        });
    // Only a positive id refers to a stored row. Otherwise the list has nothing new and there is
    // no result to open.
    if (id > 0) {
        recarregar();
        mostrarConsulta(this, id);
    }
}

void AbaCredito::verResultado()
{
    const int linha = m_historico->currentRow();
    // With no current row, currentRow() is -1. The item check covers a row whose first cell was
    // not set, which would be dereferenced below.
    if (linha < 0 || !m_historico->item(linha, 0))
        return;
    mostrarConsulta(this, m_historico->item(linha, 0)->data(Qt::UserRole).toLongLong());
}

// Reads the stored answer by id instead of contacting the bureau, so opening an old result does
// not make a new query. A failed read and an id that does not exist get separate messages.
void mostrarConsulta(QWidget* pai, qint64 idConsulta)
{
    QByteArray resposta;
    bool lida = false;
    QString erro;
    const ConsultaCredito::Consulta c = Credito::consultaPorId(idConsulta, &resposta, &lida, &erro);
    if (!lida) {
        Caixas::alertar(pai, kTitulo,
            QStringLiteral("Não foi possível ler esta consulta.\n") + erro,
            Caixas::Formato::Simples);
        return;
    }
    // The read itself worked but no row matched; an id of 0 is how consultaPorId reports that.
    if (c.id == 0) {
        Caixas::alertar(pai, kTitulo, QStringLiteral("Esta consulta não foi encontrada."),
            Caixas::Formato::Simples);
        return;
    }
    bool alvoLido = false;
    // The name shown comes from the person's current record, not from the copy stored in the
    // query. If that read fails the result still opens, with a placeholder in place of the name.
    const QString nome = Credito::alvoDaPessoa(c.id_pessoa, &alvoLido, nullptr).nome;
    ConsultaCreditoTelas::mostrarResultado(
        pai, c, resposta, alvoLido ? nome : QStringLiteral("(nome não lido)"));
}
