#include "CampoValor.h"

#include "Dinheiro.h"
#include "Texto.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr int kMaxDigitos = 11;
constexpr qint64 kMaximo = 99999999999;

bool ehDigito(char32_t u)
{
    return (u >= U'0' && u <= U'9')
        || (u > 127 && QChar::category(u) == QChar::Number_DecimalDigit);
}

// A ação do menu padrão: pelo nome (Qt mais novo) ou pelo atalho no texto.
bool ehAcao(const QAction* a, QKeySequence::StandardKey tecla, QLatin1String nome)
{
    if (a->objectName() == nome)
        return true;
    const QString atalho = QKeySequence(tecla).toString(QKeySequence::NativeText);
    return !atalho.isEmpty() && a->text().endsWith(QLatin1Char('\t') + atalho);
}

} // namespace

CampoValor::CampoValor(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMinimumWidth(130);
    setMaximumWidth(180);
    setAcceptDrops(false);
    setValor(0);
    // O que ainda passar pelo texto (um caminho de edição não previsto) não
    // muda o valor: o campo volta a mostrar o que guarda.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (centavos >= 0 && text() != textoDe(centavos))
            setCentavos(centavos);
    });
}

QString CampoValor::textoDe(qint64 c)
{
    return Texto::dinheiro(c);
}

void CampoValor::setCentavos(qint64 c)
{
    // Nunca negativo: o campo só sabe mostrar e digitar valores positivos.
    centavos = qMax<qint64>(c, 0);
    const QString texto = textoDe(centavos);
    const bool antes = blockSignals(true);
    setText(texto);
    setCursorPosition(int(texto.size()));
    blockSignals(antes);
}

void CampoValor::setValor(double v)
{
    const qint64 antigo = centavos;
    setCentavos(v > 0 ? Dinheiro::deReais(v) : 0);
    if (centavos != antigo)
        emit valueChanged(valor());
}

double CampoValor::valor() const
{
    return centavos / 100.0;
}

qint64 CampoValor::lerColado(const QString& texto)
{
    // Só dígitos e separadores contam; o último separador seguido de um ou dois
    // dígitos separa os centavos, os outros são de milhar.
    QString limpo;
    for (const char32_t u : texto.toUcs4()) {
        if (ehDigito(u))
            limpo += QChar(u'0' + QChar::digitValue(u));
        else if (u == U',' || u == U'.')
            limpo += QChar(u);
    }
    const qsizetype sep = qMax(limpo.lastIndexOf(u','), limpo.lastIndexOf(u'.'));
    QString reais = limpo;
    QString cents;
    if (sep >= 0 && limpo.size() - sep - 1 >= 1 && limpo.size() - sep - 1 <= 2) {
        reais = limpo.left(sep);
        cents = limpo.mid(sep + 1).leftJustified(2, u'0');
    }
    reais.remove(u',');
    reais.remove(u'.');
    if (reais.isEmpty() && cents.isEmpty())
        return -1;
    while (reais.size() > 1 && reais.startsWith(u'0'))
        reais.remove(0, 1);
    if (reais.size() + 2 > kMaxDigitos)
        return -1;
    const qint64 c = reais.toLongLong() * 100 + cents.toLongLong();
    return c <= kMaximo ? c : -1;
}

void CampoValor::mudar(qint64 c)
{
    const qint64 antigo = centavos;
    setCentavos(c);
    // Quem acompanha o que a pessoa digita (e não o que o programa põe) ouve
    // textEdited, mesmo quando o valor não muda (um "0" digitado sobre R$ 0,00).
    emit textEdited(text());
    if (centavos != antigo)
        emit valueChanged(valor());
}

bool CampoValor::tudoMarcado() const
{
    return hasSelectedText() && selectedText() == text();
}

void CampoValor::irParaOFim()
{
    deselect();
    setCursorPosition(int(text().size()));
}

void CampoValor::digitar(const QString& texto)
{
    qint64 c = tudoMarcado() ? 0 : centavos;
    bool algum = false;
    for (const char32_t u : texto.toUcs4()) {
        if (!ehDigito(u))
            continue;
        algum = true;
        const qint64 novo = c * 10 + QChar::digitValue(u);
        if (novo > kMaximo)
            break;
        c = novo;
    }
    if (!algum)
        return;
    mudar(c);
}

void CampoValor::apagar()
{
    mudar(tudoMarcado() ? 0 : centavos / 10);
}

void CampoValor::colar(QClipboard::Mode modo)
{
    const qint64 c = lerColado(QApplication::clipboard()->text(modo));
    if (c < 0) {
        irParaOFim();
        return;
    }
    mudar(c);
}

void CampoValor::keyPressEvent(QKeyEvent* evento)
{
    if (evento == QKeySequence::Paste) {
        colar(QClipboard::Clipboard);
        return;
    }
    if (evento == QKeySequence::Cut) {
        if (hasSelectedText())
            copy();
        mudar(0);
        return;
    }
    if (evento == QKeySequence::Copy || evento == QKeySequence::SelectAll) {
        QLineEdit::keyPressEvent(evento);
        return;
    }
    if (evento == QKeySequence::Undo || evento == QKeySequence::Redo)
        return;
    switch (evento->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        apagar();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        irParaOFim();
        return;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods
        = evento->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!evento->text().isEmpty() && evento->text().at(0).isPrint() && mods == Qt::NoModifier) {
        digitar(evento->text());
        return;
    }
    // Enter, Tab, Esc e atalhos seguem o caminho de sempre.
    QLineEdit::keyPressEvent(evento);
}

void CampoValor::inputMethodEvent(QInputMethodEvent* evento)
{
    if (!evento->commitString().isEmpty())
        digitar(evento->commitString());
    evento->accept();
}

void CampoValor::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::MiddleButton) {
        setFocus(Qt::MouseFocusReason);
        colar(QClipboard::Selection);
        evento->accept();
        return;
    }
    if (evento->button() == Qt::RightButton) {
        QLineEdit::mousePressEvent(evento);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    irParaOFim();
    evento->accept();
}

void CampoValor::mouseMoveEvent(QMouseEvent* evento)
{
    evento->accept();
}

void CampoValor::mouseDoubleClickEvent(QMouseEvent* evento)
{
    selectAll();
    evento->accept();
}

void CampoValor::focusInEvent(QFocusEvent* evento)
{
    QLineEdit::focusInEvent(evento);
    // Tab marca tudo (o próximo dígito começa de novo); qualquer outro jeito
    // de chegar deixa o cursor no fim.
    if (!tudoMarcado())
        irParaOFim();
}

void CampoValor::contextMenuEvent(QContextMenuEvent* evento)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Colar, recortar e apagar do menu passam pelas mesmas regras do teclado.
    const auto acoes = menu->actions();
    for (QAction* a : acoes) {
        if (ehAcao(a, QKeySequence::Paste, QLatin1String("edit-paste"))) {
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] { colar(QClipboard::Clipboard); });
        } else if (ehAcao(a, QKeySequence::Cut, QLatin1String("edit-cut"))) {
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] {
                copy();
                mudar(0);
            });
        } else if (ehAcao(a, QKeySequence::Delete, QLatin1String("edit-delete"))) {
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] { apagar(); });
        } else if (ehAcao(a, QKeySequence::Undo, QLatin1String("edit-undo"))
            || ehAcao(a, QKeySequence::Redo, QLatin1String("edit-redo"))) {
            a->setEnabled(false);
        }
    }
    menu->popup(evento->globalPos());
}
