/*
 * Reformats text fields while the user types, paints a red border on bad content, and warns when
 * the user leaves a field that still holds it. A mask strips the field's text to digits, rebuilds
 * it from a model or in groups of three, and writes it back with signals blocked. The warnings
 * come from an event filter that is a child of its field and works from two tests, one for empty
 * and one for valid. The date mask also reads a property that a second filter fills before each
 * key, so ligarMascaraData has to set up the field for typing over a whole date to work.
 */
#include "FmtTela.h"

#include "Caixas.h"
#include "Fmt.h"
#include "Texto.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Fmt {

namespace {

const QString kMarcaVermelha = QStringLiteral("QLineEdit { border: 1px solid #E24B4A; }");

// A negative maximum means no limit. Otherwise the first digits stay and the surplus at the end is
// dropped.
QString digitosDe(const QString& texto, int maximo = -1)
{
    QString d = Texto::soDigitos(texto);
    if (maximo >= 0 && d.size() > maximo)
        d.truncate(maximo);
    return d;
}

// "#" recebe o próximo dígito; o resto é copiado. Para no último dígito, então
// separadores depois dele não aparecem.
QString preencher(const QString& modelo, const QString& digitos)
{
    QString r;
    qsizetype k = 0;
    for (const QChar c : modelo) {
        // With "##/##/####", "123" gives "12/3", but "12" gives just "12", because the loop ends
        // before copying the slash. The date masks add that slash themselves.
        if (k >= digitos.size())
            break;
        if (c == QLatin1Char('#'))
            r += digitos.at(k++);
        else
            r += c;
    }
    return r;
}

// Troca o texto sem disparar sinais e deixa o cursor no fim.
void escrever(QLineEdit* campo, const QString& texto)
{
    // Restoring the earlier state, rather than passing false, keeps a block that the caller had
    // already set.
    const bool antes = campo->blockSignals(true);
    campo->setText(texto);
    campo->setCursorPosition(int(texto.size()));
    campo->blockSignals(antes);
}

void aplicarModelo(QLineEdit* campo, int maximo, const QString& modelo)
{
    escrever(campo, preencher(modelo, digitosDe(campo->text(), maximo)));
}

// The last digit stays even when it is zero: "007" becomes "7", "000" becomes "0", and empty stays
// empty.
QString semZerosNaFrente(QString d)
{
    while (d.size() > 1 && d.at(0) == QLatin1Char('0'))
        d.remove(0, 1);
    return d;
}

// Separa os dígitos em grupos de três da direita para a esquerda.
QString agrupar(const QString& d)
{
    QString r;
    const qsizetype n = d.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes in where the digits still to come are a multiple of three. For "1234567" that
        // is at i = 1 and i = 4, giving "1.234.567"; i > 0 avoids a dot at the start of "123".
        if (i > 0 && (n - i) % 3 == 0)
            r += QLatin1Char('.');
        r += d.at(i);
    }
    return r;
}

// Replaces the field's whole style sheet, and clearing leaves it empty, so a style set directly on
// the field elsewhere does not survive.
void marcar(QLineEdit* campo, bool invalido)
{
    campo->setStyleSheet(invalido ? kMarcaVermelha : QString());
}

// marcarCpfInvalido and marcarDataInvalida take an underscore as typing still in progress and show
// no border, while the exit tests for CPF and date refuse it.
bool temSublinhado(const QString& t)
{
    return t.contains(QLatin1Char('_'));
}

} // namespace

// Observa a saída do campo: conteúdo inválido avisa e devolve o foco.
class FocoAvisoFilter : public QObject
{
public:
    using Teste = std::function<bool(const QString&)>;

    // The field becomes the parent, so the filter is destroyed with it and needs no other owner.
    FocoAvisoFilter(QLineEdit* c, Teste v, Teste ok, const QString& m)
        : QObject(c)
        , campo(c)
        , vazio(std::move(v))
        , valido(std::move(ok))
        , mensagem(m)
    {
    }
    ~FocoAvisoFilter() override = default;

    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj != campo)
            return QObject::eventFilter(obj, ev);
        if (ev->type() == QEvent::FocusOut) {
            // Trocar de janela ou abrir o menu do campo não é sair dele.
            const Qt::FocusReason motivo = static_cast<QFocusEvent*>(ev)->reason();
            if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason)
                return false;
            const QString t = campo->text();
            // Empty content may leave without a warning. The invalid branch does not paint the
            // border; that is up to the marcar functions.
            if (vazio(t) || valido(t)) {
                marcar(campo, false);
            } else {
                // The filter is a child of the field and dies with it, so once the warning returns
                // only this guard may be used, not campo or another member.
                QPointer<QLineEdit> guarda(campo);
                Caixas::alertar(campo->window(), mensagem, mensagem);
                // Depois que o próprio campo tratar a saída (que desfaz a seleção);
                // a janela pode ter sido fechada enquanto o aviso estava aberto.
                if (guarda) {
                    QTimer::singleShot(0, guarda, [guarda] {
                        guarda->setFocus(Qt::OtherFocusReason);
                        guarda->selectAll();
                    });
                }
            }
        } else if (ev->type() == QEvent::FocusIn) {
            const QString t = campo->text();
            // Coming back to a field clears the mark only if it is empty or unfinished; a complete
            // invalid value keeps its border.
            if (vazio(t) || temSublinhado(t))
                marcar(campo, false);
        }
        // The event has to go on to the field, which still needs it for its own cursor and
        // selection.
        return false;
    }

private:
    QLineEdit* campo;
    Teste vazio;
    Teste valido;
    QString mensagem;
};

// ---- Máscaras ----

void mascaraTelefone(QLineEdit* campo)
{
    // The digit count picks the model: ten digits give "(49) 9999-0000" and eleven give "(49)
    // 99999-0000". Up to two digits are shown bare.
    const QString d = digitosDe(campo->text(), 11);
    QString modelo;
    if (d.size() <= 2)
        modelo = QStringLiteral("##");
    else if (d.size() <= 6)
        modelo = QStringLiteral("(##) ####");
    else if (d.size() <= 10)
        modelo = QStringLiteral("(##) ####-####");
    else
        modelo = QStringLiteral("(##) #####-####");
    escrever(campo, preencher(modelo, d));
}

void mascaraCpf(QLineEdit* campo)
{
    aplicarModelo(campo, 11, QStringLiteral("###.###.###-##"));
}

void mascaraCep(QLineEdit* campo)
{
    aplicarModelo(campo, 8, QStringLiteral("##.###-###"));
}

void mascaraCrp(QLineEdit* campo)
{
    aplicarModelo(campo, 9, QStringLiteral("##/#######"));
}

namespace {

// Name of the dynamic property through which AntesDaTecla hands the earlier text to mascaraData;
// both sides must use this constant.
const char* const kAntesDaTecla = "mascaraAntesDaTecla";

// Guarda o texto de antes de cada tecla: a máscara da data sabe se a pessoa
// digitou sobre uma data inteira.
class AntesDaTecla : public QObject
{
public:
    using QObject::QObject;

protected:
    // A filter runs before the field handles the key, so text() is still the old content here.
    // Returning false lets the key be typed.
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::KeyPress)
            if (auto* campo = qobject_cast<QLineEdit*>(alvo))
                campo->setProperty(kAntesDaTecla, campo->text());
        return false;
    }
};

} // namespace

// Call it once per field: each call adds another filter and another connection. Both end with the
// field.
void ligarMascaraData(QLineEdit* campo)
{
    campo->installEventFilter(new AntesDaTecla(campo));
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo] { mascaraData(campo); });
}

void mascaraData(QLineEdit* campo)
{
    const QString texto = campo->text();
    QString d = digitosDe(texto);
    // The cursor is kept as a count of digits, not of characters, so it stays right when slashes
    // move.
    qsizetype antesDoCursor = digitosDe(texto.left(campo->cursorPosition())).size();
    // Without the filter the property is empty, this is false, and extra digits are simply cut at
    // eight.
    const bool sobreUmaData = digitosDe(campo->property(kAntesDaTecla).toString()).size() == 8;
    // Typing 5 at the start of "12/03/2024" gives the digits 512032024; the one after the cursor
    // is removed and the field shows "52/03/2024".
    if (d.size() > 8 && sobreUmaData) {
        // Digitando sobre uma data inteira: o dígito novo toma o lugar do que
        // vinha depois dele; depois do fim dela, começa outra.
        const qsizetype novos = d.size() - 8;
        // The cursor was already past the eighth digit, so only the new digits stay: 5 typed after
        // "12/03/2024" leaves "5".
        if (antesDoCursor - novos >= 8) {
            d = d.mid(antesDoCursor - novos, novos);
            antesDoCursor = novos;
        } else {
            // When more digits came in than there are after the cursor, the minimum stops at the
            // end of the text and truncate(8) cuts the rest.
            d.remove(antesDoCursor, std::min(novos, d.size() - antesDoCursor));
        }
        antesDoCursor = std::min(antesDoCursor, qsizetype(8));
    }
    d.truncate(8);
    antesDoCursor = std::min(antesDoCursor, d.size());
    QString t = preencher(QStringLiteral("##/##/####"), d);
    if (d.size() == 2 || d.size() == 4)
        t += QLatin1Char('/');
    // O cursor fica depois dos mesmos dígitos e pula a barra que vem a seguir.
    qsizetype pos = 0;
    for (qsizetype vistos = 0; pos < t.size() && vistos < antesDoCursor; ++pos)
        if (t.at(pos).isDigit())
            ++vistos;
    while (pos < t.size() && !t.at(pos).isDigit())
        ++pos;
    escrever(campo, t);
    // Must come after escrever, which leaves the cursor at the end.
    campo->setCursorPosition(int(pos));
}

void mascaraDiaMes(QLineEdit* campo)
{
    const QString d = digitosDe(campo->text(), 4);
    QString t = preencher(QStringLiteral("##/##"), d);
    if (d.size() == 2)
        t += QLatin1Char('/');
    escrever(campo, t);
}

void mascaraDinheiro(QLineEdit* campo, int maximoDigitos)
{
    // The digits are read as cents. Typing 1 after "0,05" gives 0051, which without its leading
    // zeros is 51 and shows as "0,51"; 1234567 becomes "12.345,67". Above eleven digits the number
    // is written with no separators.
    const QString d = semZerosNaFrente(digitosDe(campo->text(), maximoDigitos));
    const qsizetype n = d.size();
    QString t;
    if (n == 0)
        t = QStringLiteral("0,00");
    else if (n == 1)
        t = QStringLiteral("0,0") + d;
    else if (n == 2)
        t = QStringLiteral("0,") + d;
    else if (n <= 11)
        t = agrupar(d.left(n - 2)) + QLatin1Char(',') + d.right(2);
    else
        t = d;
    escrever(campo, t);
}

// Leading zeros stay here, unlike in mascaraDinheiro and mascaraDigitos, and an empty field stays
// empty. Above twelve digits there is no grouping.
void mascaraMilhar(QLineEdit* campo, int maximoDigitos)
{
    const QString d = digitosDe(campo->text(), maximoDigitos);
    escrever(campo, d.size() <= 12 ? agrupar(d) : d);
}

void mascaraDigitos(QLineEdit* campo, int maximoDigitos)
{
    escrever(campo, semZerosNaFrente(digitosDe(campo->text(), maximoDigitos)));
}

// ---- Marcas ----

void marcarCpfInvalido(QLineEdit* campo)
{
    const QString t = campo->text();
    if (temSublinhado(t)) {
        marcar(campo, false);
        return;
    }
    const QString d = digitosDe(t);
    // An incomplete CPF fails cpfValido, so the border shows from the first digit until the number
    // is complete and right.
    marcar(campo, !d.isEmpty() && !cpfValido(d));
}

void marcarCnpjInvalido(QLineEdit* campo)
{
    const QString c = soLetrasENumeros(campo->text());
    // Fewer than 14 characters count as still being typed. More than 14 are marked, because
    // cnpjValido wants exactly 14.
    marcar(campo, c.size() >= 14 && !cnpjValido(c));
}

void marcarCrpInvalido(QLineEdit* campo)
{
    const QString t = campo->text();
    const qsizetype barra = t.indexOf(QLatin1Char('/'));
    if (t.isEmpty() || barra < 0) {
        marcar(campo, false);
        return;
    }
    bool ok = false;
    // Only the part before the slash is judged: "25/1" is marked and "06/1" is not. The length of
    // the number is left to the exit test.
    const int regiao = t.left(barra).toInt(&ok);
    marcar(campo, !(ok && regiao >= 1 && regiao <= 24));
}

void marcarDataInvalida(QLineEdit* campo)
{
    const QString t = campo->text();
    // Whatever dataValida refuses is marked when there is no underscore, an empty field included.
    marcar(campo, !temSublinhado(t) && !dataValida(t));
}

// ---- Avisos ao sair do campo ----

namespace {

// One call per field is enough; with two filters installed, both would check the same exit.
void instalarAviso(QLineEdit* campo, FocoAvisoFilter::Teste vazio, FocoAvisoFilter::Teste valido,
    const QString& mensagem)
{
    campo->installEventFilter(
        new FocoAvisoFilter(campo, std::move(vazio), std::move(valido), mensagem));
}

} // namespace

void conectarAvisoCpfInvalido(QLineEdit* campo)
{
    instalarAviso(
        campo, [](const QString& t) { return digitosDe(t).isEmpty(); },
        [](const QString& t) { return !temSublinhado(t) && cpfValido(digitosDe(t)); },
        QStringLiteral("CPF Inválido !"));
}

void conectarAvisoCnpjInvalido(QLineEdit* campo)
{
    instalarAviso(
        campo, [](const QString& t) { return soLetrasENumeros(t).isEmpty(); },
        [](const QString& t) {
            const QString c = soLetrasENumeros(t);
            return c.size() == 14 && cnpjValido(c);
        },
        QStringLiteral("CNPJ Inválido !"));
}

void conectarAvisoCrpInvalido(QLineEdit* campo)
{
    instalarAviso(
        campo, [](const QString& t) { return t.trimmed().isEmpty(); },
        [](const QString& t) { return crpValido(t.trimmed()); }, QStringLiteral("CRP Inválido !"));
}

void conectarAvisoDataInvalida(QLineEdit* campo)
{
    instalarAviso(
        campo,
        [](const QString& t) {
            // With the slashes and underscores gone, an untouched "__/__/____" counts as empty and
            // raises no warning.
            QString r = t;
            r.remove(QLatin1Char('_')).remove(QLatin1Char('/'));
            return r.isEmpty();
        },
        [](const QString& t) { return !temSublinhado(t) && dataValida(t); },
        QStringLiteral("Data Inválida !"));
}

} // namespace Fmt
