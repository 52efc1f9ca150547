#include "CampoDataHora.h"

#include <QApplication>
#include <QKeyEvent>

#include <array>

namespace {

// Dia, mês, ano, hora e minuto: onde cada parte começa entre os dígitos e quantos tem.
struct Parte
{
    int inicio;
    int tamanho;
    QDateTimeEdit::Section secao;
};
constexpr std::array<Parte, 5> kPartes{{
    {0, 2, QDateTimeEdit::DaySection},
    {2, 2, QDateTimeEdit::MonthSection},
    {4, 4, QDateTimeEdit::YearSection},
    {8, 2, QDateTimeEdit::HourSection},
    {10, 2, QDateTimeEdit::MinuteSection},
}};
constexpr int kTotal = 12;
constexpr int kAno = 2;

bool ehDigito(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier && e->text().size() == 1 && e->text().at(0).isDigit()
        && e->text().at(0).unicode() < 128;
}

bool ehSeparador(int tecla)
{
    return tecla == Qt::Key_Slash || tecla == Qt::Key_Period || tecla == Qt::Key_Minus
        || tecla == Qt::Key_Colon || tecla == Qt::Key_Space;
}

// Uma tecla que só modifica a seguinte (o Shift dos dois-pontos, o AltGr da barra).
bool soModificador(int tecla)
{
    return tecla == Qt::Key_Shift || tecla == Qt::Key_Control || tecla == Qt::Key_Alt
        || tecla == Qt::Key_AltGr || tecla == Qt::Key_Meta || tecla == Qt::Key_CapsLock
        || tecla == Qt::Key_NumLock;
}

} // namespace

CampoDataHora::CampoDataHora(QWidget* parent)
    : QDateTimeEdit(parent)
{
    preparar();
}

CampoDataHora::CampoDataHora(const QDateTime& valor, QWidget* parent)
    : QDateTimeEdit(valor, parent)
{
    preparar();
}

void CampoDataHora::preparar()
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    setCalendarPopup(true);
}

void CampoDataHora::recomecar()
{
    m_digitos.clear();
    m_base = dateTime();
    m_saltou = false;
}

int CampoDataHora::parteAtual() const
{
    const int n = int(m_digitos.size());
    for (int i = int(kPartes.size()) - 1; i >= 0; --i) {
        if (n >= kPartes[size_t(i)].inicio)
            return i;
    }
    return 0;
}

void CampoDataHora::mostrarDigitos()
{
    const int n = int(m_digitos.size());
    std::array<int, 5> valor{m_base.date().day(), m_base.date().month(), m_base.date().year(),
        m_base.time().hour(), m_base.time().minute()};
    for (size_t i = 0; i < kPartes.size(); ++i) {
        const int tem = qBound(0, n - kPartes[i].inicio, kPartes[i].tamanho);
        const int lido = m_digitos.mid(kPartes[i].inicio, tem).toInt();
        if (int(i) != kAno) {
            if (tem > 0)
                valor[i] = lido;
        } else if (tem == 4) {
            valor[i] = lido;
        } else if (tem >= 2) {
            // Dois dígitos já dão o ano (27 é 2027); o quarto, se vier, o corrige.
            valor[i] = 2000 + m_digitos.mid(kPartes[i].inicio, 2).toInt();
        }
    }
    const QDate dia(valor[2], valor[1], valor[0]);
    const QTime hora(valor[3], valor[4]);
    // Uma hora impossível não vira meia-noite: a data e a hora têm de valer as duas.
    const QDateTime dh(dia, hora);
    const bool valida
        = dia.isValid() && hora.isValid() && dh >= minimumDateTime() && dh <= maximumDateTime();
    if (valida && dh != dateTime())
        setDateTime(dh);
    if (n == kTotal || (n == kPartes[3].inicio && !valida)) {
        // Data ou hora impossível: volta à de antes de digitar.
        if (!valida) {
            setDateTime(m_base);
            QApplication::beep();
        }
        recomecar();
    }
    setSelectedSection(kPartes[size_t(parteAtual())].secao);
}

void CampoDataHora::fecharParte()
{
    const Parte& p = kPartes[size_t(parteAtual())];
    const int tem = int(m_digitos.size()) - p.inicio;
    if (tem <= 0 || tem >= p.tamanho)
        return;
    if (p.secao != YearSection)
        m_digitos.insert(p.inicio, u'0');
    else if (tem == 2)
        m_digitos.insert(p.inicio, QStringLiteral("20"));
    else
        m_digitos = m_digitos.left(p.inicio) + QString::number(m_base.date().year());
    mostrarDigitos();
}

bool CampoDataHora::event(QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        const bool comando = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const bool tab = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
        if (!comando && tab && !m_digitos.isEmpty()) {
            // Pela metade: o Tab fica no campo e passa à parte seguinte.
            if (m_saltou) {
                m_saltou = false;
                return true;
            }
            const int atual = parteAtual();
            const int tem = int(m_digitos.size()) - kPartes[size_t(atual)].inicio;
            const bool pelaMetade = tem > 0 && tem < kPartes[size_t(atual)].tamanho;
            if (pelaMetade && atual + 1 < int(kPartes.size())) {
                fecharParte();
                return true;
            }
            // Minuto pela metade, ou segundo Tab seguido: fica como está e o Tab sai.
            fecharParte();
            recomecar();
        }
    }
    return QDateTimeEdit::event(evento);
}

bool CampoDataHora::focusNextPrevChild(bool proximo)
{
    // Tab sai do campo: andar entre as partes é com os dígitos.
    return QWidget::focusNextPrevChild(proximo);
}

void CampoDataHora::keyPressEvent(QKeyEvent* evento)
{
    // Só o Shift (dos dois-pontos), o Ctrl, o Alt: a digitação segue de onde estava.
    if (soModificador(evento->key())) {
        QDateTimeEdit::keyPressEvent(evento);
        return;
    }
    if (ehDigito(evento)) {
        if (m_digitos.size() >= kTotal)
            recomecar();
        m_digitos += evento->text();
        const int n = int(m_digitos.size());
        m_saltou = n == 2 || n == 4 || n == 8 || n == 10;
        mostrarDigitos();
        return;
    }
    const int k = evento->key();
    if (ehSeparador(k)) {
        if (!m_digitos.isEmpty() && !m_saltou)
            fecharParte();
        m_saltou = false;
        return;
    }
    if (k == Qt::Key_Backspace && !m_digitos.isEmpty()) {
        m_digitos.chop(1);
        m_saltou = false;
        setDateTime(m_base);
        mostrarDigitos();
        return;
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !m_digitos.isEmpty())
        fecharParte();
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
        recomecar();
    QDateTimeEdit::keyPressEvent(evento);
}

void CampoDataHora::focusInEvent(QFocusEvent* evento)
{
    QDateTimeEdit::focusInEvent(evento);
    recomecar();
    setSelectedSection(DaySection);
}

void CampoDataHora::mousePressEvent(QMouseEvent* evento)
{
    const auto antes = dateTime();
    QDateTimeEdit::mousePressEvent(evento);
    // Um clique no texto não muda o valor (o estilo o toma pela seta de descer).
    if (!QApplication::activePopupWidget() && dateTime() != antes)
        setDateTime(antes);
    // Onde quer que caia o clique, o primeiro dígito é do dia.
    recomecar();
    setSelectedSection(DaySection);
}
