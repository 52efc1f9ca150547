/*
 * Answers modal windows from timers, because the test that opens one is blocked inside its exec()
 * until something closes it. A test arms the wait first and then triggers the window; the timer
 * fires in the dialog's own event loop, fills a shared Caixa and acts on the window. Most of the
 * answering functions are thin layers over quandoAbrir, which has a deadline and can be cancelled,
 * while quando polls without a deadline. The rest look up open windows and buttons, check that a
 * window stays on top, or close whatever modal appears.
 */
#include "Modais.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace Modais {

namespace {

// Timers delete themselves once answered or expired, so entries turn null over time; QPointer
// makes walking the list afterwards possible.
QList<QPointer<QTimer>>& pendentes()
{
    static QList<QPointer<QTimer>> lista;
    return lista;
}

} // namespace

// Reaches the waits registered by quandoAbrir; those started by quando are not in the list.
void cancelarTodos()
{
    for (const QPointer<QTimer>& t : pendentes()) {
        if (t)
            t->deleteLater();
    }
    pendentes().clear();
}

// The Caixa comes back at once, still blank. Its vista turns true when a matching window is found
// and stays false if the deadline passes, which is how a test tells the two apart.
std::shared_ptr<Caixa> quandoAbrir(
    std::function<void(QWidget*)> acao, QWidget* exceto, int limiteMs, const QMetaObject* tipo)
{
    auto caixa = std::make_shared<Caixa>();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // Becomes null if the excluded window is destroyed meanwhile, and then no window is excluded.
    QPointer<QWidget> ignorar(exceto);
    // O prazo conta da primeira olhada, já no laço de eventos: o que o código
    // em teste faz antes de abrir a janela (lento numa máquina ocupada) não o
    // gasta, e a janela que já está aberta é respondida antes de ele ser visto.
    auto prazo = std::make_shared<std::optional<QDeadlineTimer>>();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (!prazo->has_value())
            prazo->emplace(limiteMs);
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == ignorar.data() || !w->isVisible()
            || (tipo && !w->metaObject()->inherits(tipo))) {
            // The deadline is looked at when no window matches, so a match on a late tick is still
            // answered.
            if (prazo->value().hasExpired()) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // Stopped before acao, which may run a nested event loop where this timer would fire again
        // and answer twice.
        timer->stop();
        timer->deleteLater();
        // Title and text are copied before acao, since the action may close and destroy the
        // window.
        caixa->titulo = w->windowTitle();
        if (auto* m = qobject_cast<QMessageBox*>(w))
            caixa->texto = m->text();
        else if (auto* d = qobject_cast<QInputDialog*>(w))
            caixa->texto = d->labelText();
        caixa->vista = true;
        QPointer<QWidget> janela(w);
        acao(w);
        // Uma conferência que falha dentro da ação volta dela com a janela
        // aberta: fechada aqui, o teste termina com a falha em vez de ficar
        // parado no exec() até o prazo do CTest.
        if (QTest::currentTestFailed() && janela && janela->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(janela.data()))
                d->reject();
            else
                janela->close();
        }
    });
    pendentes().append(timer);
    timer->start();
    return caixa;
}

// achar is called every 10 ms until it returns a window, then fazer runs once. The timer has no
// parent and lives until that happens.
void quando(std::function<QWidget*()> achar, std::function<void(QWidget*)> fazer)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, achar, fazer] {
        if (QWidget* w = achar()) {
            t->stop();
            t->deleteLater();
            fazer(w);
        }
    });
    t->start();
}

std::shared_ptr<Caixa> clicar(QMessageBox::StandardButton b, QWidget* exceto, int limiteMs)
{
    return quandoAbrir(
        [b](QWidget* w) {
            if (auto* m = qobject_cast<QMessageBox*>(w)) {
                if (QAbstractButton* botao = m->button(b)) {
                    botao->click();
                    return;
                }
            }
            // A box without the requested button is closed, so exec() still returns.
            w->close();
        },
        exceto, limiteMs, &QMessageBox::staticMetaObject);
}

std::shared_ptr<Caixa> clicarTexto(const QString& texto, QWidget* exceto, int limiteMs)
{
    return quandoAbrir(
        [texto](QWidget* w) {
            if (auto* m = qobject_cast<QMessageBox*>(w)) {
                for (QAbstractButton* botao : m->buttons()) {
                    // The comparison is exact, including case and any & that marks a shortcut.
                    if (botao->text() == texto) {
                        botao->click();
                        return;
                    }
                }
            }
            w->close();
        },
        exceto, limiteMs, &QMessageBox::staticMetaObject);
}

// Answers message boxes one after another. With {Yes, No}, step 0 clicks Yes on the first box and
// arms step 1, which ignores that box and clicks No on the next; step 2 finds no button left and
// ends the chain. Result i belongs to button i, and vista stays false for boxes that never came.
QList<std::shared_ptr<Caixa>> clicarEmSequencia(
    const QList<QMessageBox::StandardButton>& botoes, int limiteMs)
{
    QList<std::shared_ptr<Caixa>> caixas;
    for (int i = 0; i < botoes.size(); ++i)
        caixas.append(std::make_shared<Caixa>());
    // O passo se guarda fraco: quem o mantém vivo é só a espera da caixa
    // seguinte, e ele some com a última (ou com o prazo).
    auto passo = std::make_shared<std::function<void(int, QWidget*)>>();
    // A strong pointer captured here would make the function own itself and never be freed.
    std::weak_ptr<std::function<void(int, QWidget*)>> fraco = passo;
    *passo = [caixas, botoes, fraco, limiteMs](int i, QWidget* anterior) {
        if (i >= botoes.size())
            return;
        quandoAbrir(
            [caixas, botoes, passo = fraco.lock(), i](QWidget* w) {
                auto* mb = static_cast<QMessageBox*>(w);
                caixas[i]->vista = true;
                caixas[i]->titulo = mb->windowTitle();
                caixas[i]->texto = mb->text();
                (*passo)(i + 1, w);
                // The next wait is armed before this click, because the click may open the
                // following box and not return until that one is answered.
                if (QAbstractButton* b = mb->button(botoes.at(i)))
                    b->click();
                else
                    mb->reject();
            },
            anterior, limiteMs, &QMessageBox::staticMetaObject);
    };
    (*passo)(0, nullptr);
    return caixas;
}

// An empty item cancels the dialog.
std::shared_ptr<Caixa> escolher(const QString& item, QWidget* exceto)
{
    return quandoAbrir(
        [item](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            if (!d || item.isEmpty()) {
                if (d)
                    d->reject();
                else
                    w->close();
                return;
            }
            d->setTextValue(item);
            d->accept();
        },
        exceto, 5000, &QInputDialog::staticMetaObject);
}

// An empty path cancels the dialog.
std::shared_ptr<Caixa> escolherArquivo(const QString& caminho, QWidget* exceto)
{
    return quandoAbrir(
        [caminho](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || caminho.isEmpty()) {
                if (d)
                    d->reject();
                else
                    w->close();
                return;
            }
            // Com o campo do nome em foco, selectFile() não escreve nele.
            if (auto* campo = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                campo->setText(caminho);
            else
                d->selectFile(caminho);
            static_cast<QDialog*>(d)->accept(); // o de QFileDialog é protegido
        },
        exceto, 5000, &QFileDialog::staticMetaObject);
}

// Waits without a deadline, so titulo and texto, when given, must outlive the wait.
void responderCaixa(QMessageBox::StandardButton resposta, QString* titulo, QString* texto)
{
    quando([] { return static_cast<QWidget*>(caixaAberta()); },
        [resposta, titulo, texto](QWidget* w) {
            auto* caixa = static_cast<QMessageBox*>(w);
            if (titulo)
                *titulo = caixa->windowTitle();
            if (texto)
                *texto = caixa->text();
            if (QAbstractButton* b = caixa->button(resposta))
                b->click();
            else
                caixa->reject();
        });
}

QWidget* janela(const QString& nomeOuTitulo)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->objectName() == nomeOuTitulo || w->windowTitle() == nomeOuTitulo))
            return w;
    return nullptr;
}

// Samples the active modal window every 20 ms; with ms = 200 that is about ten looks. The first
// mismatch ends the loop early with false and describes the other window in outra, which is left
// untouched on success.
bool ficaPorCima(QWidget* janela, int ms, QString* outra)
{
    // O laço roda o tempo todo: temporizadores (a duração mínima de um
    // andamento, por exemplo) disparam como para a pessoa.
    QEventLoop laco;
    QTimer fim;
    fim.setSingleShot(true);
    QObject::connect(&fim, &QTimer::timeout, &laco, &QEventLoop::quit);
    QTimer olho;
    bool sozinha = true;
    QObject::connect(&olho, &QTimer::timeout, &laco, [&] {
        QWidget* ativa = QApplication::activeModalWidget();
        if (ativa == janela)
            return;
        sozinha = false;
        if (outra)
            *outra = ativa ? QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(ativa->metaObject()->className()),
                                     ativa->windowTitle())
                           : QStringLiteral("nenhuma");
        laco.quit();
    });
    olho.start(20);
    fim.start(ms);
    laco.exec();
    return sozinha;
}

// Null when no modal is active or when the active one is not a message box.
QMessageBox* caixaAberta()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// Keeps closing modals for as long as the object lives, one per tick, recording each in vistas
// before closing it. The text is filled for message boxes and left empty for other windows.
FechaCaixas::FechaCaixas()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        const auto* caixa = qobject_cast<QMessageBox*>(modal);
        vistas.append({modal->windowTitle(), caixa ? caixa->text() : QString(), true});
        modal->close();
    });
    m_timer.start(10);
}

} // namespace Modais
