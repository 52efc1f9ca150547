#include "CampoData.h"

#include "Relogio.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

bool digito(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier && e->text().size() == 1 && e->text().at(0).isDigit()
        && e->text().at(0).unicode() < 128;
}

// Uma tecla que só modifica a seguinte (o Shift dos dois-pontos, o AltGr da barra).
bool soModificador(int tecla)
{
    return tecla == Qt::Key_Shift || tecla == Qt::Key_Control || tecla == Qt::Key_Alt
        || tecla == Qt::Key_AltGr || tecla == Qt::Key_Meta || tecla == Qt::Key_CapsLock
        || tecla == Qt::Key_NumLock;
}

} // namespace

CampoData::CampoData(QWidget* parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

CampoData::CampoData(const QDate& valor, QWidget* parent)
    : QDateEdit(valor, parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

void CampoData::recomecar()
{
    m_digitos.clear();
    // "Sem data" (o mínimo com texto especial): o que faltar digitar vem de hoje.
    const bool semData = !specialValueText().isEmpty() && date() == minimumDate();
    m_base = semData ? Relogio::hoje() : date();
    m_acabouDeAvancar = false;
}

void CampoData::marcarParte()
{
    const int n = int(m_digitos.size());
    setSelectedSection(n < 2 ? DaySection : n < 4 ? MonthSection : YearSection);
}

void CampoData::aplicar()
{
    const int n = int(m_digitos.size());
    const int dia = n >= 1 ? m_digitos.left(qMin(n, 2)).toInt() : m_base.day();
    const int mes = n >= 3 ? m_digitos.mid(2, qMin(n - 2, 2)).toInt() : m_base.month();
    // Dois dígitos de ano já são 20aa: o campo mostra o ano digitado, não o de antes.
    const int ano = n == 8 ? m_digitos.mid(4).toInt()
        : n == 6           ? 2000 + m_digitos.mid(4).toInt()
                           : m_base.year();
    const QDate d(ano, mes, dia);
    const bool valida = d.isValid() && d >= minimumDate() && d <= maximumDate();
    if (valida && d != date())
        setDate(d);
    if (n == 8) {
        // Data impossível: volta à de antes de digitar.
        if (!valida) {
            setDate(m_base);
            QApplication::beep();
        }
        recomecar();
    }
    marcarParte();
}

void CampoData::completarParte()
{
    const int n = int(m_digitos.size());
    if (n == 1 || n == 3) {
        m_digitos.insert(n - 1, u'0');
    } else if (n == 6) {
        m_digitos.insert(4, QStringLiteral("20"));
    } else if (n == 5 || n == 7) {
        m_digitos = m_digitos.left(4) + QString::number(m_base.year());
    }
    aplicar();
}

bool CampoData::event(QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        const bool comando = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const bool tab = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
        if (!comando && tab && !m_digitos.isEmpty()) {
            // Data pela metade: o Tab fica nela, para o ano não cair no campo seguinte.
            if (m_acabouDeAvancar) {
                m_acabouDeAvancar = false;
                return true;
            }
            const int n = int(m_digitos.size());
            if (n == 1 || n == 3) {
                completarParte();
                return true;
            }
            // Segundo Tab seguido, ou ano pela metade: a data fica como está e o Tab sai.
            if (n >= 5)
                completarParte();
            recomecar();
        }
    }
    return QDateEdit::event(evento);
}

bool CampoData::focusNextPrevChild(bool proximo)
{
    // Tab sai do campo: andar entre dia, mês e ano é com os dígitos.
    return QWidget::focusNextPrevChild(proximo);
}

void CampoData::keyPressEvent(QKeyEvent* evento)
{
    // Só o Shift (dos dois-pontos), o Ctrl, o Alt: a digitação segue de onde estava.
    if (soModificador(evento->key())) {
        QDateEdit::keyPressEvent(evento);
        return;
    }
    if (digito(evento)) {
        if (m_digitos.size() >= 8)
            recomecar();
        m_digitos += evento->text();
        const int n = int(m_digitos.size());
        m_acabouDeAvancar = n == 2 || n == 4;
        aplicar();
        return;
    }
    const int k = evento->key();
    if (k == Qt::Key_Slash || k == Qt::Key_Period || k == Qt::Key_Minus) {
        if (!m_digitos.isEmpty() && !m_acabouDeAvancar)
            completarParte();
        m_acabouDeAvancar = false;
        return;
    }
    if (k == Qt::Key_Backspace && !m_digitos.isEmpty()) {
        m_digitos.chop(1);
        m_acabouDeAvancar = false;
        setDate(m_base);
        aplicar();
        return;
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !m_digitos.isEmpty())
        completarParte();
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
        recomecar();
    QDateEdit::keyPressEvent(evento);
}

void CampoData::focusInEvent(QFocusEvent* evento)
{
    QDateEdit::focusInEvent(evento);
    recomecar();
    setSelectedSection(DaySection);
}

void CampoData::focusOutEvent(QFocusEvent* evento)
{
    // Sair do campo com a data pela metade vale como o Tab: completa a parte em curso.
    if (!m_digitos.isEmpty() && evento->reason() != Qt::PopupFocusReason) {
        completarParte();
        recomecar();
    }
    QDateEdit::focusOutEvent(evento);
}

void CampoData::mousePressEvent(QMouseEvent* evento)
{
    const auto antes = date();
    QDateEdit::mousePressEvent(evento);
    // Um clique no texto não muda o valor (o estilo o toma pela seta de descer).
    if (!QApplication::activePopupWidget() && date() != antes)
        setDate(antes);
    // Onde quer que caia o clique, o primeiro dígito é do dia.
    recomecar();
    setSelectedSection(DaySection);
}
