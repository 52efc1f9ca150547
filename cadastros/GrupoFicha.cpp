// A ficha do grupo (prédio, condomínio, loteamento): a aba "Dados", as abas
// registradas pelos subsistemas de cima, ler, conferir e gravar.
#include "GrupoFicha.h"

#include "Caixas.h"
#include "CampoAVista.h"
#include "EnderecoWidget.h"
#include "Fmt.h"
#include "Pessoas.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString tituloTela = QStringLiteral("Imóveis");
// Kept here because aplicarTipo removes the hint for a loteamento and has to put it back for the
// other types.
const QString dicaComplemento = QStringLiteral("ex.: apto 201, bloco B, sala 3");
// Keys shared with EnderecoWidget. mostrar uses them to pick the address out of the record and
// valores to merge it back, so a key missing here would be neither loaded nor saved.
const QStringList partesDoEndereco = {QStringLiteral("cep"), QStringLiteral("endereco"),
    QStringLiteral("nr"), QStringLiteral("complemento"), QStringLiteral("bairro"),
    QStringLiteral("cidade"), QStringLiteral("uf")};

// Data not found in the combo selects the first entry. For the type combo, an empty or unknown
// type therefore shows as "predio".
void escolherPorDado(QComboBox* combo, const QVariant& dado)
{
    const int i = combo->findData(dado);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

// The tabs are built before conectar, which needs the widgets of the "Dados" tab and the complete
// list of panels.
GrupoFicha::GrupoFicha(QWidget* parent)
    : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_abas = new QTabWidget;
    m_abas->setObjectName(QStringLiteral("abasGrupo"));
    m_abas->addTab(montarAbaDados(), QStringLiteral("Dados"));
    for (const ImoveisExtensoes::Painel& p : ImoveisExtensoes::paineisDoGrupo()) {
        // A registration without a factory, or whose factory returns null, gets no tab and stays
        // out of m_paineis, so later loops need no null check.
        ImoveisExtensoes::PainelDoGrupo* painel = p.criar ? p.criar(m_abas) : nullptr;
        if (!painel)
            continue;
        Aba aba{p, painel, 0};
        // The index is kept because aplicarTipo and salvar address the tab by it. "Dados" holds
        // index 0, so the first panel gets 1. Inserting or removing tabs later would make these
        // numbers wrong.
        aba.indice = m_abas->addTab(aba.widget, p.titulo);
        m_paineis.append(aba);
    }
    v->addWidget(m_abas);
    conectar();
}

QWidget* GrupoFicha::montarAbaDados()
{
    auto* aba = new QWidget;
    auto* v = new QVBoxLayout(aba);
    v->setContentsMargins(6, 6, 6, 6);
    m_formDados = new QFormLayout;
    m_formDados->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_tipo = new QComboBox;
    m_tipo->setObjectName(QStringLiteral("tipoGrupo"));
    // The second argument is the value saved as "tipo" and compared as text throughout this class.
    // The visible label can change freely; the data cannot.
    m_tipo->addItem(
        QStringLiteral("Prédio (só para agrupar os imóveis)"), QStringLiteral("predio"));
    m_tipo->addItem(
        QStringLiteral("Condomínio (com CNPJ, síndico e cotas)"), QStringLiteral("condominio"));
    m_tipo->addItem(
        QStringLiteral("Loteamento (lotes à venda, com a planta)"), QStringLiteral("loteamento"));
    m_formDados->addRow(QStringLiteral("Tipo:"), m_tipo);

    m_nome = new QLineEdit;
    m_nome->setObjectName(QStringLiteral("nomeGrupo"));
    m_nome->setPlaceholderText(
        QStringLiteral("ex.: Edifício Aurora, Condomínio Residencial Solar, Loteamento Pirâmides"));
    m_formDados->addRow(QStringLiteral("Nome:"), m_nome);

    m_matricula = new QLineEdit;
    m_matricula->setObjectName(QStringLiteral("matriculaGrupo"));
    m_matricula->setMaximumWidth(200);
    m_matricula->setToolTip(QStringLiteral("A matrícula do loteamento no registro de imóveis"));
    m_formDados->addRow(QStringLiteral("Matrícula:"), m_matricula);

    m_cnpj = new QLineEdit;
    m_cnpj->setObjectName(QStringLiteral("cnpjGrupo"));
    m_cnpj->setMaximumWidth(200);
    m_formDados->addRow(QStringLiteral("CNPJ:"), m_cnpj);

    // The label and both buttons share one container, so aplicarTipo can hide the whole row
    // through a single widget.
    m_linhaSindico = new QWidget;
    auto* sindico = new QHBoxLayout(m_linhaSindico);
    sindico->setContentsMargins(0, 0, 0, 0);
    m_sindicoRotulo = new QLabel(QStringLiteral("(nenhum)"));
    m_escolherSindico = new QPushButton(QStringLiteral("Escolher..."));
    m_escolherSindico->setObjectName(QStringLiteral("escolherSindico"));
    m_tirarSindico = new QPushButton(QStringLiteral("Tirar"));
    sindico->addWidget(m_sindicoRotulo, 1);
    sindico->addWidget(m_escolherSindico);
    sindico->addWidget(m_tirarSindico);
    m_formDados->addRow(QStringLiteral("Síndico:"), m_linhaSindico);

    m_endereco = new EnderecoWidget(true, aba);
    m_endereco->setObjectName(QStringLiteral("enderecoGrupo"));
    m_formDados->addRow(m_endereco);

    m_observacoes = new QPlainTextEdit;
    m_observacoes->setMaximumHeight(80);
    m_formDados->addRow(QStringLiteral("Observações:"), m_observacoes);
    v->addLayout(m_formDados);

    m_botaoUnidade
        = new QPushButton(QStringLiteral("Cadastrar um imóvel neste prédio / condomínio"));
    m_botaoUnidade->setObjectName(QStringLiteral("botaoUnidade"));
    v->addWidget(m_botaoUnidade, 0, Qt::AlignLeft);
    v->addStretch();
    return aba;
}

// Runs once, at the end of the constructor. Edits from the fields and from the panels all end in
// alterado.
void GrupoFicha::conectar()
{
    auto alterou = [this] { emit alterado(); };
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        // The form is adjusted first, so whoever receives alterado already sees the rows and tabs
        // of the new type.
        aplicarTipo();
        emit alterado();
    });
    for (QLineEdit* l : {m_nome, m_cnpj, m_matricula})
        connect(l, &QLineEdit::textChanged, this, alterou);
    // Connected to textEdited, so the mask applies to typing; a number loaded by mostrar is shown
    // as stored.
    connect(m_cnpj, &QLineEdit::textEdited, this, &GrupoFicha::mascararCnpj);
    connect(m_endereco, &EnderecoWidget::mudou, this, alterou);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, alterou);
    connect(m_escolherSindico, &QPushButton::clicked, this, &GrupoFicha::escolherSindico);
    connect(m_tirarSindico, &QPushButton::clicked, this, [this] {
        // Zero stands for no síndico, here and in the saved value.
        m_sindico = 0;
        m_sindicoRotulo->setText(QStringLiteral("(nenhum)"));
        emit alterado();
    });
    connect(m_botaoUnidade, &QPushButton::clicked, this, &GrupoFicha::acaoDaUnidade);
    for (const Aba& a : std::as_const(m_paineis)) {
        connect(a.widget, &ImoveisExtensoes::PainelDoGrupo::mudou, this, alterou);
        connect(a.widget, &ImoveisExtensoes::PainelDoGrupo::gravouNaHora, this,
            &GrupoFicha::gravouNaHora);
        // m_id is read when the signal fires, not when it is connected, so the request carries the
        // group on screen at that moment.
        connect(a.widget, &ImoveisExtensoes::PainelDoGrupo::pediuNovoImovel, this,
            [this] { emit pediuNovoImovel(m_id); });
    }
}

QString GrupoFicha::tipoEscolhido() const
{
    return m_tipo->currentData().toString();
}

QWidget* GrupoFicha::primeiroCampo() const
{
    return m_nome;
}

// A snapshot for the panels. The name and type come from the fields, so they include edits not yet
// saved.
ImoveisExtensoes::EstadoDoGrupo GrupoFicha::estado() const
{
    return {m_id, tipoEscolhido(), m_nome->text(), m_travado, m_editando};
}

// Must be called after the id, the lock or the editing flag changes, since panels receive a copy
// and do not see later changes.
void GrupoFicha::atualizarPaineis()
{
    const ImoveisExtensoes::EstadoDoGrupo e = estado();
    for (const Aba& a : std::as_const(m_paineis))
        a.widget->atualizar(e);
}

// Loads a record into the fields and panels, then adjusts the form to its type and tells the
// panels the new state. The title and subtitle are computed last and stored.
void GrupoFicha::mostrar(qint64 id, const Imoveis::FichaGrupo& ficha)
{
    const QMap<QString, QString>& r = ficha.valores;
    m_id = id;
    m_editando = false;
    {
        // Without the block, changing the combo would run aplicarTipo and emit alterado with the
        // other fields still holding the previous group. The earlier block state is restored
        // rather than assumed to be off.
        const bool antes = m_tipo->blockSignals(true);
        escolherPorDado(m_tipo, r.value(QStringLiteral("tipo")));
        m_tipo->blockSignals(antes);
    }
    m_nome->setText(r.value(QStringLiteral("nome")));
    m_cnpj->setText(r.value(QStringLiteral("cnpj")));
    // A missing or non-numeric id converts to 0, which means no síndico.
    m_sindico = r.value(QStringLiteral("id_sindico")).toLongLong();
    m_sindicoRotulo->setText(Pessoas::descricaoNaTela(m_sindico, QStringLiteral("(nenhum)")));
    for (const Aba& a : std::as_const(m_paineis))
        a.widget->carregar(id, r);

    QMap<QString, QString> e;
    for (const QString& k : partesDoEndereco)
        e.insert(k, r.value(k));
    m_endereco->definirValores(e);
    m_observacoes->setPlainText(r.value(QStringLiteral("observacoes")));
    m_matricula->setText(r.value(QStringLiteral("#matricula")));
    m_ativo = ficha.ativo;

    // Called by hand because the blocked combo did not trigger it.
    aplicarTipo();
    atualizarPaineis();
    // The title is fixed here from the loaded name; typing in the field does not update it. An
    // inactive "Aurora" becomes "Aurora  (inativo)".
    m_titulo = m_nome->text() + (m_ativo ? QString() : QStringLiteral("  (inativo)"));
    m_subtitulo = subtituloDe(r.value(QStringLiteral("tipo")), ficha.imoveisAtivos);
}

// With 3 active properties the text is the type name followed by " · 3 imóvel(is) cadastrado(s)".
QString GrupoFicha::subtituloDe(const QString& tipo, int imoveisAtivos)
{
    return Imoveis::nomeDoTipoDeGrupo(tipo)
        + QStringLiteral(" · %1 imóvel(is) cadastrado(s)").arg(imoveisAtivos);
}

void GrupoFicha::recontar()
{
    // Uma ação de painel (os lotes importados) mudou os imóveis do grupo: a contagem acompanha.
    Imoveis::FichaGrupo f;
    QString erro;
    // The record is read into a local copy and used just for the subtitle, so edits in progress in
    // the fields are kept. Without a saved group, or if the read fails, the old subtitle stays and
    // a warning is logged.
    if (m_id <= 0 || !Imoveis::carregarGrupo(m_id, &f, &erro)) {
        qWarning().noquote() << "[Imoveis] contagem do grupo não relida:" << erro;
        return;
    }
    m_subtitulo = subtituloDe(f.valores.value(QStringLiteral("tipo")), f.imoveisAtivos);
}

// Prepares the form for a new group, with id 0 and the first type. It follows the same order as
// mostrar, with the combo blocked and aplicarTipo called at the end.
void GrupoFicha::limpar()
{
    m_id = 0;
    m_editando = false;
    {
        const bool antes = m_tipo->blockSignals(true);
        m_tipo->setCurrentIndex(0);
        m_tipo->blockSignals(antes);
    }
    m_nome->clear();
    m_cnpj->clear();
    m_sindico = 0;
    m_sindicoRotulo->setText(QStringLiteral("(nenhum)"));
    // Id 0 with an empty map tells each panel that there is no group to load.
    for (const Aba& a : std::as_const(m_paineis))
        a.widget->carregar(0, {});
    m_endereco->limpar();
    m_observacoes->clear();
    m_matricula->clear();
    // Back to "Dados" before aplicarTipo, which may hide the tab that was open.
    m_abas->setCurrentIndex(0);
    m_ativo = true;
    aplicarTipo();
    atualizarPaineis();
    m_titulo = QStringLiteral("Novo prédio / condomínio / loteamento");
    m_subtitulo
        = QStringLiteral("Prédio: só agrupa os imóveis do mesmo endereço. Condomínio: tem CNPJ, "
                         "síndico e cotas. Loteamento: os lotes à venda, com a planta.");
}

// Fields that do not belong to the chosen type come out empty, though their text stays in the
// form. Changing a condominium to a prédio thus yields an empty CNPJ and síndico "0", while
// switching back before saving recovers both.
QMap<QString, QString> GrupoFicha::valores() const
{
    QMap<QString, QString> v;
    const QMap<QString, QString> e = m_endereco->valores();
    for (const QString& k : partesDoEndereco)
        v.insert(k, e.value(k).trimmed());
    const QString tipo = tipoEscolhido();
    const bool condominio = tipo == QLatin1String("condominio");
    const bool loteamento = tipo == QLatin1String("loteamento");
    v.insert(QStringLiteral("tipo"), tipo);
    // Also collapses inner spaces: "  Edifício   Aurora " becomes "Edifício Aurora".
    v.insert(QStringLiteral("nome"), m_nome->text().simplified());
    v.insert(
        QStringLiteral("cnpj"), condominio || loteamento ? m_cnpj->text().trimmed() : QString());
    v.insert(QStringLiteral("id_sindico"),
        condominio ? QString::number(m_sindico) : QStringLiteral("0"));
    v.insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());
    for (const Aba& a : m_paineis) {
        const QMap<QString, QString> doPainel = a.widget->valores(tipo);
        // A panel key equal to one already in the map replaces it, and between panels the later
        // one wins. The matrícula is inserted after this loop, so a panel cannot override it.
        for (auto it = doPainel.cbegin(); it != doPainel.cend(); ++it)
            v.insert(it.key(), it.value());
    }
    v.insert(QStringLiteral("#matricula"), loteamento ? m_matricula->text().trimmed() : QString());
    return v;
}

// Checks run from the form to the panels, and the first refusal ends the save before anything is
// written. True means the group itself was saved, even if some of its parts failed.
bool GrupoFicha::salvar(qint64 id, qint64* idGravado)
{
    // Returns false so that each check can warn, move the focus and leave in one statement.
    auto recusar = [this](const QString& texto, QWidget* foco) {
        Caixas::alertar(this, tituloTela, texto);
        CampoAVista::focar(foco);
        return false;
    };
    if (m_nome->text().trimmed().isEmpty())
        return recusar(
            QStringLiteral("Preencha o nome do prédio / condomínio / loteamento."), m_nome);
    const QString tipo = tipoEscolhido();
    const QString cnpj = m_cnpj->text().trimmed();
    // An empty CNPJ is accepted. For a prédio the field is hidden and valores drops it, so a wrong
    // number left there does not block the save.
    if ((tipo == QLatin1String("condominio") || tipo == QLatin1String("loteamento"))
        && !cnpj.isEmpty() && !Fmt::cnpjValido(cnpj))
        return recusar(QStringLiteral("O CNPJ não confere. Confira os números."), m_cnpj);
    QString erro;
    if (QLineEdit* campo = m_endereco->validar(&erro))
        return recusar(erro, campo);

    // Built once, so the panels check exactly the map that is then saved.
    const QMap<QString, QString> v = valores();
    for (const Aba& a : std::as_const(m_paineis)) {
        if (!a.widget->conferir(v)) {
            // Opens the tab of the panel that refused, so the user sees where the problem is. No
            // message is shown from here.
            m_abas->setCurrentIndex(a.indice);
            return false;
        }
    }
    const Imoveis::GravacaoGrupo g = Imoveis::gravarGrupo(id, v);
    if (!g.gravou()) {
        Caixas::avisar(this, QMessageBox::Critical, tituloTela,
            QStringLiteral("Não foi possível gravar:\n") + g.erroGrupo);
        return false;
    }
    // O grupo ficou; cada parte que não foi é dita, com o motivo.
    const QString sujeito = tipo == QLatin1String("condominio") ? QStringLiteral("O condomínio")
        : tipo == QLatin1String("loteamento")                   ? QStringLiteral("O loteamento")
                                                                : QStringLiteral("O prédio");
    for (const QPair<QString, QString>& parte : g.partesQueFalharam)
        Caixas::alertar(this, tituloTela,
            QStringLiteral("%1 foi gravado, mas %2 não:\n").arg(sujeito, parte.first)
                + parte.second);
    // Filled even when parts failed, because the group exists by then and the caller needs its id.
    if (idGravado)
        *idGravado = g.id;
    return true;
}

// Adapts rows, tabs and texts to the selected type. It only hides; contents are kept, and valores
// decides what is saved.
void GrupoFicha::aplicarTipo()
{
    const QString tipo = tipoEscolhido();
    const bool condominio = tipo == QLatin1String("condominio");
    const bool loteamento = tipo == QLatin1String("loteamento");
    m_formDados->setRowVisible(m_linhaSindico, condominio);
    m_formDados->setRowVisible(m_cnpj, condominio || loteamento);
    m_formDados->setRowVisible(m_matricula, loteamento);
    // A panel tab shows only if its registration lists the current type.
    for (const Aba& a : std::as_const(m_paineis))
        m_abas->setTabVisible(a.indice, a.painel.tipos.contains(tipo));
    m_endereco->setDicaComplemento(loteamento ? QString() : dicaComplemento);
    m_botaoUnidade->setText(condominio ? QStringLiteral("Cadastrar uma unidade neste condomínio")
            : loteamento               ? QStringLiteral("Cadastrar um lote neste loteamento")
                                       : QStringLiteral("Cadastrar um imóvel neste prédio"));
}

void GrupoFicha::mascararCnpj()
{
    const QString novo = Imoveis::cnpjMascarado(m_cnpj->text());
    // setText emits textChanged but not textEdited, so this does not call itself again. Skipping
    // equal text also avoids moving the cursor for nothing.
    if (novo != m_cnpj->text())
        m_cnpj->setText(novo);
}

// Sets the lock together with the saved id, so a newly saved group gets its id here without being
// reloaded. The panels are told last, once all three values are in place.
void GrupoFicha::definirSomenteLeitura(bool somenteLeitura, qint64 idSalvo, bool editando)
{
    m_id = idSalvo;
    m_travado = somenteLeitura;
    m_editando = editando;
    const bool livre = !somenteLeitura;
    // Text fields become read-only instead of disabled, so their content can still be selected and
    // copied. The combo and the buttons have no such mode and are disabled.
    for (QLineEdit* l : {m_nome, m_cnpj, m_matricula})
        l->setReadOnly(somenteLeitura);
    m_endereco->setSomenteLeitura(somenteLeitura);
    m_observacoes->setReadOnly(somenteLeitura);
    for (QWidget* w : std::initializer_list<QWidget*>{m_tipo, m_escolherSindico, m_tirarSindico})
        w->setEnabled(livre);
    // Works the other way round: adding a property requires a saved group and a locked form. With
    // id 0, or while the fields are editable, it stays off.
    m_botaoUnidade->setEnabled(somenteLeitura && idSalvo > 0);
    atualizarPaineis();
}

void GrupoFicha::mostrarAba(int indice)
{
    // An index out of range or of a tab hidden for this type is ignored, and the current tab
    // stays.
    if (indice >= 0 && indice < m_abas->count() && m_abas->isTabVisible(indice))
        m_abas->setCurrentIndex(indice);
}

void GrupoFicha::escolherSindico()
{
    const qint64 id = escolherPessoa(this, QStringLiteral("Escolher o síndico"));
    // Zero or less means nobody was chosen, and the current síndico is kept.
    if (id <= 0)
        return;
    m_sindico = id;
    m_sindicoRotulo->setText(Pessoas::descricaoNaTela(id));
    emit alterado();
}

void GrupoFicha::acaoDaUnidade()
{
    if (m_id <= 0)
        return;
    // O lote abre na ficha do lote, de quem cuida dos loteamentos.
    bool mudou = false;
    // For a loteamento another subsystem gets the first chance. A true result means it handled the
    // request, so the ordinary new property is not asked for; on false the flow continues to the
    // signal below.
    if (tipoEscolhido() == QLatin1String("loteamento")
        && ImoveisExtensoes::abrirDeOutroJeito(this, 0, m_id, false, &mudou)) {
        // Signalled only when the other form reports a change, so closing it without saving causes
        // no reload.
        if (mudou)
            emit registroMudou();
        return;
    }
    emit pediuNovoImovel(m_id);
}
