/*
 * Turns each request for a box into one Pedido and one index. The helpers here fill a Pedido,
 * mostrar shows it and blocks until it closes, and the helpers translate the index of the clicked
 * button into a bool, a Saida or a follow-up action. abrirAviso is the exception: it builds its
 * own box and returns at once. Both paths first consult the respondedor held in a single static,
 * so when one is set no widget is created.
 */
#include "Caixas.h"

#include "AbrirArquivo.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace Caixas {

namespace {

Respondedor& respondedor()
{
    static Respondedor r;
    return r;
}

Pedido aviso(QMessageBox::Icon icone, const QString& titulo, const QString& texto, Formato formato)
{
    // Positional initialisation: it depends on the field order of Pedido. The two zeros put both
    // Enter and Esc on the OK button.
    Pedido p{icone, titulo, texto, {QStringLiteral("OK")}, {QMessageBox::Ok}, 0, 0};
    p.formato = formato;
    return p;
}

// Marcação num texto simples é texto de fora que tentou virar HTML, ou uma
// caixa do programa que esqueceu de pedir Rico: as duas valem um registro.
void conferirMarcacao(const QString& titulo, const QString& texto, Formato formato)
{
    if (formato == Formato::Simples && Qt::mightBeRichText(texto))
        qWarning().noquote() << "[Caixas] marcação mostrada como texto na caixa" << titulo;
}

// O texto e o informativo da caixa no formato pedido.
void aplicarFormato(QMessageBox& caixa, Formato formato)
{
    // The format is set explicitly because QMessageBox otherwise guesses from the text whether it
    // is HTML. The informative label has no setter of its own, so it is looked up by Qt's internal
    // object name; if it doesn't exist yet the loop does nothing.
    const Qt::TextFormat f = formato == Formato::Rico ? Qt::RichText : Qt::PlainText;
    caixa.setTextFormat(f);
    for (QLabel* l : caixa.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        l->setTextFormat(f);
}

} // namespace

void definirRespondedor(const Respondedor& r)
{
    respondedor() = r;
}

int mostrar(QWidget* pai, const Pedido& p)
{
    // Cleared before anything else, so a respondedor that doesn't write to it leaves false.
    if (p.marcada)
        *p.marcada = false;
    conferirMarcacao(p.titulo, p.texto, p.formato);
    conferirMarcacao(p.titulo, p.informativo, p.formato);
    if (respondedor())
        return respondedor()(p);

    QMessageBox caixa(p.icone, p.titulo, QString(), QMessageBox::NoButton, pai);
    caixa.setObjectName(QStringLiteral("caixa"));
    aplicarFormato(caixa, p.formato);
    caixa.setText(p.texto);
    if (!p.informativo.isEmpty())
        caixa.setInformativeText(p.informativo);
    // Repeated on purpose: the informative label only exists after setInformativeText, so the
    // first call could not reach it.
    aplicarFormato(caixa, p.formato);
    QCheckBox* marca = nullptr;
    if (!p.marcar.isEmpty()) {
        marca = new QCheckBox(p.marcar, &caixa);
        caixa.setCheckBox(marca);
    }
    QList<QPushButton*> botoes;
    for (int i = 0; i < p.botoes.size(); ++i) {
        if (i < p.padroes.size()) {
            botoes << caixa.addButton(p.padroes.at(i));
            continue;
        }
        // The Esc test comes before the first-button test. With three texts, escape 2 and no
        // papeis, the roles are Accept, Action, Reject; with escape 0 the first button would
        // become Reject.
        const QMessageBox::ButtonRole papel = i < p.papeis.size() ? p.papeis.at(i)
            : i == p.escape                                       ? QMessageBox::RejectRole
            : i == 0                                              ? QMessageBox::AcceptRole
                                                                  : QMessageBox::ActionRole;
        botoes << caixa.addButton(p.botoes.at(i), papel);
    }
    if (p.padrao >= 0 && p.padrao < botoes.size())
        caixa.setDefaultButton(botoes.at(p.padrao));
    if (p.escape >= 0 && p.escape < botoes.size())
        caixa.setEscapeButton(botoes.at(p.escape));
    caixa.exec();
    if (marca && p.marcada)
        *p.marcada = marca->isChecked();
    // With no clicked button the cast gives null, which is not in the list, so the result is -1.
    return static_cast<int>(botoes.indexOf(qobject_cast<QPushButton*>(caixa.clickedButton())));
}

void avisar(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto,
    Formato formato)
{
    mostrar(pai, aviso(icone, titulo, texto, formato));
}

void abrirAviso(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto,
    bool modal, Formato formato)
{
    conferirMarcacao(titulo, texto, formato);
    if (respondedor()) {
        respondedor()(aviso(icone, titulo, texto, formato));
        return;
    }
    auto* caixa = new QMessageBox(icone, titulo, QString(), QMessageBox::Ok, pai);
    caixa->setObjectName(QStringLiteral("caixa"));
    aplicarFormato(*caixa, formato);
    caixa->setText(texto);
    // Nobody keeps the pointer, so the box must free itself on closing; otherwise it would stay
    // until its parent is destroyed.
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) {
        caixa->open();
    } else {
        caixa->setModal(false);
        caixa->show();
    }
}

void informar(QWidget* pai, const QString& titulo, const QString& texto, Formato formato)
{
    avisar(pai, QMessageBox::Information, titulo, texto, formato);
}

void alertar(QWidget* pai, const QString& titulo, const QString& texto, Formato formato)
{
    avisar(pai, QMessageBox::Warning, titulo, texto, formato);
}

void alertarArquivo(QWidget* pai, const QString& titulo, const QString& texto,
    const QString& caminho, Formato formato)
{
    if (caminho.isEmpty()) {
        alertar(pai, titulo, texto, formato);
        return;
    }
    // The roles are spelled out because Esc is on index 0, which mostrar would otherwise make a
    // Reject button. Closing with Esc counts as OK and opens nothing.
    Pedido p{QMessageBox::Warning, titulo, texto,
        {QStringLiteral("OK"), QStringLiteral("Abrir a pasta")}, {}, 0, 0,
        {QMessageBox::AcceptRole, QMessageBox::ActionRole}};
    p.formato = formato;
    const int r = mostrar(pai, p);
    if (r == 1)
        AbrirArquivo::abrirPasta(pai, titulo, QFileInfo(caminho).absolutePath());
}

bool confirmar(
    QWidget* pai, const QString& titulo, const QString& texto, bool padraoSim, Formato formato)
{
    // Esc is fixed on index 1, "Não", whatever padraoSim says; -1 also yields false.
    Pedido p{QMessageBox::Question, titulo, texto, {QStringLiteral("Sim"), QStringLiteral("Não")},
        {QMessageBox::Yes, QMessageBox::No}, padraoSim ? 0 : 1, 1};
    p.formato = formato;
    return mostrar(pai, p) == 0;
}

Saida perguntarSaida(QWidget* pai, const QString& titulo, const QString& texto, bool botoesDoQt)
{
    QList<QMessageBox::StandardButton> padroes;
    if (botoesDoQt)
        padroes = {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel};
    const int r = mostrar(pai,
        {QMessageBox::Question, titulo, texto,
            {QStringLiteral("Salvar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")},
            padroes, 0, 2});
    // Anything but 0 or 1, including -1, is Cancelar, so closing the box never discards changes.
    return r == 0 ? Saida::Salvar : r == 1 ? Saida::Descartar : Saida::Cancelar;
}

bool podeSairDaFicha(QWidget* pai, const QString& titulo, bool temMudancas,
    const std::function<bool()>& salvar, const std::function<void()>& descartar)
{
    if (!temMudancas)
        return true;
    switch (
        perguntarSaida(pai, titulo, QStringLiteral("A ficha tem mudanças que não foram salvas."))) {
    case Saida::Salvar:
        // A failed save returns false and keeps the person on the ficha.
        return salvar();
    case Saida::Descartar:
        descartar();
        return true;
    case Saida::Cancelar:
        break;
    }
    return false;
}

} // namespace Caixas
