/*
 * Builds and runs the editor window of one inspection. The constructor loads the record into m_v,
 * builds the widgets from it, then fills the rooms and applies the lock. From there m_v is both
 * the record to write and the copy of what was last on record: salvar() copies the widgets into it
 * before writing, and recarregarCabecalho() compares the widgets with it to tell what the user
 * typed since. Reports, closing and phone exchanges call salvar() first, so they start from what
 * is on screen. A one-minute timer drives receberDoCelular(), whose answer may come after the
 * window is gone. Failures of background reads go to labels instead of message boxes.
 */
#include "VistoriaDialog.h"

#include "Assinatura.h"
#include "AssinaturaEnvioDialog.h"
#include "Caixas.h"
#include "CampoData.h"
#include "Imoveis.h"
#include "Relogio.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaCelularDialog.h"
#include "VistoriasLaudoAcoes.h"
#include "VistoriasTela.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using VistoriasTela::botao;

QLineEdit* campo(QWidget* pai, const char* nome, const QString& dica = {})
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QLatin1String(nome));
    c->setPlaceholderText(dica);
    return c;
}

QPlainTextEdit* texto(QWidget* pai, const char* nome, const QString& dica)
{
    auto* t = new QPlainTextEdit(pai);
    t->setObjectName(QLatin1String(nome));
    t->setPlaceholderText(dica);
    // Keeps these boxes from taking height from the rooms and items below; longer text scrolls
    // inside.
    t->setMaximumHeight(52);
    return t;
}

} // namespace

// The load in the initializer list fills m_lida and m_erroLeitura through pointers, which works
// because the header declares both before m_v; declared after it, their own default initialization
// would wipe the result. m_nivel comes later still, so it can rely on m_lida. A failed load forces
// level 0, which makes travada() true and stops salvar() from writing the blank record.
VistoriaDialog::VistoriaDialog(QWidget* parent, qint64 idVistoria)
    : QDialog(parent)
    , m_v(Vistorias::carregar(idVistoria, &m_lida, &m_erroLeitura))
    , m_nivel(m_lida ? Usuarios::nivel(QStringLiteral("contratos")) : 0)
{
    // Must be set before the panels are built: the column count of the items table and the
    // visibility of the footer buttons are decided once, from this flag.
    m_comparar = m_v.tipo == QLatin1String("saida") && m_v.id_base > 0;
    bool imovelLido = false;
    const qint64 idImovel = Vistorias::imovelDoContrato(m_v.id_contrato, &imovelLido);
    setWindowTitle(QStringLiteral("Vistoria de %1 · %2")
                       .arg(Vistorias::rotuloTipo(m_v.tipo).toLower(),
                           imovelLido ? Imoveis::descricaoNaTela(idImovel)
                                      : QStringLiteral("contrato nº %1").arg(m_v.id_contrato)));
    VistoriasTela::dimensionarJanela(this, QSize(1180, 820), QSize(760, 480));
    auto* layout = new QVBoxLayout(this);
    montarCabecalho(layout);
    auto* divisao = new QSplitter(Qt::Horizontal, this);
    // The rooms panel goes first because montarItensEFotos() walks m_edicao to set visibility, and
    // by then the list must already hold the buttons of both panels.
    divisao->addWidget(montarComodos());
    divisao->addWidget(montarItensEFotos());
    divisao->setStretchFactor(0, 1);
    divisao->setStretchFactor(1, 4);
    layout->addWidget(divisao, 1);
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("aviso"));
    m_aviso->setWordWrap(true);
    // Rich text is forced, so plain text such as a database error has to be escaped before it is
    // put here, or a "<" in it would be read as markup.
    m_aviso->setTextFormat(Qt::RichText);
    layout->addWidget(m_aviso);
    montarRodape(layout);

    atualizarAssinaturaComparativo();
    auto* minuto = new QTimer(this);
    connect(minuto, &QTimer::timeout, this, [this] { receberDoCelular(false); });
    minuto->start(60000);

    // Nothing may fill the rooms before this point: filling them ends in preencherItens(), which
    // reads m_concluida through travada() and writes to m_aviso, and both are created above. The
    // id 0 matches no room, so the first one is chosen.
    preencherComodos(0);
    aplicarTrava();
    atualizarCelular();
    // Comes after the fills, since preencherItens() writes its own text to m_aviso and would
    // replace the reason the load failed.
    if (!m_lida)
        m_aviso->setText(m_erroLeitura.toHtmlEscaped());
    // A marca só se liga depois de preenchida, para a carga não concluir nada.
    connect(m_concluida, &QCheckBox::toggled, this, &VistoriaDialog::concluir);
    // Sem a linha lida, atualizarCelular() já disse; a busca de cada minuto tenta de novo.
    bool leuCelular = false;
    // The first fetch waits for the event loop, so the constructor finishes before any network
    // work starts. With this as the context object, the call is dropped if the window is destroyed
    // within the 300 ms.
    if (VistoriaCampo::carregarSessao(m_v.id, &leuCelular).existe && leuCelular)
        QTimer::singleShot(300, this, [this] { receberDoCelular(false); });
}

void VistoriaDialog::montarCabecalho(QBoxLayout* layout)
{
    auto* grade = new QGridLayout;
    grade->setColumnStretch(3, 1);
    grade->setColumnStretch(5, 1);
    m_data = new CampoData(this);
    // A record without a valid date shows today, and the next salvar() of a user who may edit
    // stores that date.
    m_data->setDate(m_v.data.isValid() ? m_v.data : Relogio::hoje());
    m_vistoriador = campo(this, "vistoriador", QStringLiteral("quem fez a vistoria"));
    m_vistoriador->setText(m_v.vistoriador);
    m_acompanhante = campo(this, "acompanhante", QStringLiteral("o inquilino ou quem acompanhou"));
    m_acompanhante->setText(m_v.acompanhante);
    grade->addWidget(new QLabel(QStringLiteral("Data:"), this), 0, 0);
    grade->addWidget(m_data, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Feita por:"), this), 0, 2);
    grade->addWidget(m_vistoriador, 0, 3);
    grade->addWidget(new QLabel(QStringLiteral("Acompanhada por:"), this), 0, 4);
    grade->addWidget(m_acompanhante, 0, 5);

    auto* medidores = new QHBoxLayout;
    m_agua = campo(this, "agua");
    m_luz = campo(this, "luz");
    m_gas = campo(this, "gas");
    for (const auto& [rotulo, edit] : {std::pair{QStringLiteral("Água:"), m_agua},
             std::pair{QStringLiteral("Luz:"), m_luz}, std::pair{QStringLiteral("Gás:"), m_gas}}) {
        edit->setMaximumWidth(130);
        medidores->addWidget(new QLabel(rotulo, this));
        medidores->addWidget(edit);
    }
    medidores->addStretch();
    grade->addWidget(new QLabel(QStringLiteral("Medidores:"), this), 1, 0);
    // The meters share one cell that spans columns 1 to 5, so their short fields don't disturb the
    // column widths set by the row above.
    grade->addLayout(medidores, 1, 1, 1, 5);

    m_chaves = texto(this, "chaves",
        QStringLiteral("Ex.: 2 chaves da porta da frente, 1 do portão, 1 controle da garagem"));
    m_observacoes = texto(this, "observacoes", QStringLiteral("Observações gerais"));
    grade->addWidget(new QLabel(QStringLiteral("Chaves:"), this), 2, 0);
    grade->addWidget(m_chaves, 2, 1, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Observações:"), this), 2, 3);
    grade->addWidget(m_observacoes, 2, 4, 1, 2);
    m_agua->setText(m_v.leitura_agua);
    m_luz->setText(m_v.leitura_luz);
    m_gas->setText(m_v.leitura_gas);
    m_chaves->setPlainText(m_v.chaves);
    m_observacoes->setPlainText(m_v.observacoes);
    layout->addLayout(grade);
}

void VistoriaDialog::montarRodape(QBoxLayout* layout)
{
    auto* rodape = new QHBoxLayout;
    m_concluida = new QCheckBox(QStringLiteral("Vistoria concluída (trava as mudanças)"), this);
    m_concluida->setChecked(m_v.concluida);
    // Depends on the level alone and not on travada(): a concluded inspection must still let this
    // box be unticked, as that is how the editing is opened again.
    m_concluida->setEnabled(m_nivel >= 2);
    rodape->addWidget(m_concluida);
    rodape->addSpacing(12);
    m_celular = new QLabel(this);
    m_celular->setObjectName(QStringLiteral("celular"));
    m_celular->setTextFormat(Qt::RichText);
    rodape->addWidget(m_celular);
    m_assinatura = new QLabel(this);
    m_assinatura->setObjectName(QStringLiteral("assinaturaComparativo"));
    m_assinatura->setTextFormat(Qt::RichText);
    rodape->addWidget(m_assinatura);
    rodape->addStretch();
    auto* comparacao = botao(this, rodape, QStringLiteral("Entrada × Saída..."));
    comparacao->setToolTip(QStringLiteral(
        "As fotos da entrada e da saída do mesmo ponto, lado a lado: diga se cada ponto ficou "
        "igual ou mudou, e mande o laudo comparativo para o locador e o inquilino aprovarem."));
    comparacao->setVisible(m_comparar);
    m_fazerNoCelular = botao(this, rodape, QStringLiteral("📱 Fazer pelo celular..."));
    m_fazerNoCelular->setToolTip(QStringLiteral(
        "O vistoriador abre esta vistoria no navegador do celular (por um QR "
        "Code), lança os itens e tira as fotos no imóvel; tudo chega aqui sozinho."));
    auto* laudo = botao(this, rodape, QStringLiteral("Laudo (PDF)"));
    auto* assinar = botao(this, rodape, QStringLiteral("Assinar o laudo..."));
    assinar->setToolTip(QStringLiteral(
        "Gera o laudo desta vistoria (com as fotos) e manda para o locador e o inquilino "
        "assinarem pelo serviço de assinatura. Na entrada, junto com o contrato (o contrato se "
        "manda em Documentos, como hoje)."));
    // The opposite condition of the comparison button above: an exit with a base offers the
    // comparison, any other inspection offers signing its own report.
    assinar->setVisible(!m_comparar);
    auto* fechar = botao(this, rodape, QStringLiteral("Fechar"));
    layout->addLayout(rodape);

    connect(comparacao, &QPushButton::clicked, this, &VistoriaDialog::abrirComparacao);
    connect(m_fazerNoCelular, &QPushButton::clicked, this, &VistoriaDialog::abrirCelular);
    connect(laudo, &QPushButton::clicked, this, &VistoriaDialog::laudo);
    connect(assinar, &QPushButton::clicked, this, &VistoriaDialog::assinarLaudo);
    connect(fechar, &QPushButton::clicked, this, &VistoriaDialog::reject);
}

// Looks at the checkbox and not at m_v.concluida, so a click counts at once, before anything is
// saved. Needs montarRodape() to have run.
bool VistoriaDialog::travada() const
{
    return m_concluida->isChecked() || m_nivel < 2;
}

// Text fields become read-only instead of disabled, so their content can still be selected and
// copied. The table is rebuilt at the end because its cells and combos get their lock state only
// when preencherItens() creates them.
void VistoriaDialog::aplicarTrava()
{
    const bool t = travada();
    for (QLineEdit* e : {m_vistoriador, m_acompanhante, m_agua, m_luz, m_gas})
        e->setReadOnly(t);
    m_chaves->setReadOnly(t);
    m_observacoes->setReadOnly(t);
    m_data->setEnabled(!t);
    for (QPushButton* b : m_edicao)
        b->setEnabled(!t);
    preencherItens();
}

// Copies the widgets into m_v and writes it as a whole; what has no widget here, such as the type
// and the base, keeps the loaded value. For a user below level 2 the answer is true, meaning there
// was nothing to save, not that something was written.
bool VistoriaDialog::salvar()
{
    // Quem só consulta não grava: os campos estão travados para ele.
    if (m_nivel < 2)
        return true;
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

// The Close button, Esc and the window's own close button all end up here in a QDialog, so this
// one override covers the saving of the header on every one of those ways out.
void VistoriaDialog::reject()
{
    salvar();
    QDialog::reject();
}

// Merges what is in the database into the open window, field by field. Say the last saved water
// reading was "120" and the database now has "135": a box still showing "120" changes to "135",
// while a box where the user typed "121" stays, and the next salvar() writes "121". The date and
// the two names are not touched.
void VistoriaDialog::recarregarCabecalho()
{
    bool lida = false;
    QString erro;
    const Vistorias::Vistoria v = Vistorias::carregar(m_v.id, &lida, &erro);
    if (!lida) {
        m_aviso->setText(erro.toHtmlEscaped());
        return;
    }
    // A read that worked but brought no record must not blank the fields on screen.
    if (v.id <= 0)
        return;
    // Só troca o campo que ainda mostra o que se gravou por último: o que se
    // digitou enquanto o celular respondia fica.
    const auto linha = [](QLineEdit* campo, QString& gravado, const QString& novo) {
        // The saved copy changes together with the box. If only the box changed, the next
        // comparison would take the new value for something the user typed and stop refreshing it.
        if (campo->text() == gravado)
            campo->setText(gravado = novo);
    };
    const auto texto = [](QPlainTextEdit* campo, QString& gravado, const QString& novo) {
        if (campo->toPlainText() == gravado)
            campo->setPlainText(gravado = novo);
    };
    linha(m_agua, m_v.leitura_agua, v.leitura_agua);
    linha(m_luz, m_v.leitura_luz, v.leitura_luz);
    linha(m_gas, m_v.leitura_gas, v.leitura_gas);
    texto(m_chaves, m_v.chaves, v.chaves);
    texto(m_observacoes, m_v.observacoes, v.observacoes);
}

// Runs on both ticking and unticking. Unticking skips the phone question, saves the record as not
// concluded and lets aplicarTrava() open the fields again.
void VistoriaDialog::concluir(bool marcada)
{
    // Com o link aberto, pergunta; no Sim, busca o que veio e encerra o link.
    if (marcada)
        VistoriaCelular::encerrarAoConcluir(this, m_v.id);
    // Conclui e trava sem esperar o celular.
    salvar();
    aplicarTrava();
    // The phone button depends on the checkbox, so it is worked out again after each change.
    atualizarCelular();
}

void VistoriaDialog::abrirFoto(QListWidgetItem* item)
{
    // The item carries the photo's id; the last argument asks for the large picture, where
    // preencherFotos() passes false for the thumbnail.
    VistoriasTela::abrirNoVisualizador(
        Vistorias::caminhoFoto(m_v.id, item->data(Qt::UserRole).toString(), true));
}

void VistoriaDialog::laudo()
{
    // The report call gets the id and not m_v, so what is on screen has to be in the database
    // before it runs.
    salvar();
    VistoriasLaudoAcoes::emitirLaudo(this, m_v.id);
}

// The report is issued with or without the signature service; the setup only decides whether it is
// also sent.
void VistoriaDialog::assinarLaudo()
{
    salvar();
    if (!Assinatura::configurado()) {
        Caixas::informar(this, QStringLiteral("Assinar o laudo"),
            QStringLiteral(
                "A assinatura digital ainda não está configurada (Documentos → "
                "Assinatura digital...).\n\nO laudo vai ser gerado e guardado em Documentos; "
                "dá para imprimir e assinar no papel."));
        VistoriasLaudoAcoes::emitirLaudo(this, m_v.id);
        return;
    }
    const qint64 doc = VistoriasLaudoAcoes::emitirLaudo(this, m_v.id);
    // No document id means there is nothing to send, so the sending window stays closed.
    if (doc > 0)
        Assinatura::enviarDialogo(this, doc);
}

void VistoriaDialog::atualizarAssinaturaComparativo()
{
    if (!m_comparar) {
        m_assinatura->clear();
        return;
    }
    QString dica;
    bool lida = false;
    QString erro;
    // Reads the record again instead of using m_v, whose document id dates from when the window
    // opened.
    const Vistorias::Vistoria v = Vistorias::carregar(m_v.id, &lida, &erro);
    m_assinatura->setText(
        lida ? VistoriasTela::rotuloAssinatura(v.id_doc_comparativo, &dica) : erro);
    // The text for the tip is filled by rotuloAssinatura() above, so this has to come second;
    // after a failed read it is empty and clears the old tip.
    m_assinatura->setToolTip(dica);
}

void VistoriaDialog::atualizarCelular()
{
    bool leu = false;
    const bool existe = VistoriaCampo::carregarSessao(m_v.id, &leu).existe;
    if (!leu)
        m_celular->setText(Temas::legivelNoHtml(QStringLiteral("<span style='color:#b08900'>📱 "))
            + VistoriaCampo::sessaoNaoLida().toHtmlEscaped() + QStringLiteral("</span>"));
    else
        m_celular->setText(existe ? Temas::legivelNoHtml(QStringLiteral(
                               "<span style='color:#2f9e44'>📱 aberta no celular</span>"))
                                  : QString());
    m_celular->setToolTip(existe ? QStringLiteral("O que o vistoriador lançar chega aqui a cada "
                                                  "minuto, com esta janela aberta.")
                                 : QString());
    // An open link keeps the button on for everybody, even in a concluded inspection, so it can be
    // looked at or ended. Without one, the button would create a link, which takes level 2 and an
    // inspection still open. The level is asked again here instead of taken from m_nivel.
    m_fazerNoCelular->setEnabled(
        existe || (Usuarios::nivel(QStringLiteral("contratos")) > 1 && !m_concluida->isChecked()));
}

void VistoriaDialog::receberDoCelular(bool comMensagem)
{
    bool leu = false;
    const bool existe = VistoriaCampo::carregarSessao(m_v.id, &leu).existe;
    // The timer passes false and gets only the amber text on the label; a message box each minute
    // would be unbearable.
    if (!leu) {
        atualizarCelular();
        if (comMensagem)
            Caixas::alertar(this, QStringLiteral("Celular"), VistoriaCampo::sessaoNaoLida());
        return;
    }
    // One fetch at a time: a tick that finds another still running does nothing, and the next
    // minute tries again.
    if (!existe || VistoriaCampo::recebendo())
        return;
    // Brings m_v level with the screen before the request leaves, so that recarregarCabecalho()
    // later counts as typed only what changed while the phone was answering.
    salvar();
    // The answer may arrive after the window was closed and destroyed. The guarded pointer turns
    // null then, where a captured this would dangle.
    QPointer<VistoriaDialog> eu(this);
    VistoriaCampo::receber(
        m_v.id, [eu, comMensagem](bool ok, const VistoriaCampo::Recebido& r, const QString& erro) {
            VistoriaCelular::aoReceberDoCelular(eu, ok, r, erro, comMensagem);
        });
}

// Takes ready HTML: the label is rich text, so the caller escapes any plain text it passes.
void VistoriaDialog::mostrarNoCelular(const QString& html)
{
    m_celular->setText(html);
}

// The text lasts until the next preencherItens(), which writes its own summary on the same label.
void VistoriaDialog::mostrarAviso(const QString& html)
{
    m_aviso->setText(html);
}

void VistoriaDialog::abrirCelular()
{
    salvar();
    if (!VistoriaCampo::disponivel()) {
        Caixas::alertar(this, QStringLiteral("Celular"),
            QStringLiteral("Esta cópia do Vindara foi compilada sem o OpenSSL: a vistoria pelo "
                           "celular não funciona nela."));
        return;
    }
    VistoriaCelularDialog d(this, m_v.id);
    // exec() runs its own event loop, so the minute timer goes on and a fetch can finish while
    // this window is open.
    d.exec();
    // The link may have been created or ended in there, which changes both the label and the
    // button.
    atualizarCelular();
}
