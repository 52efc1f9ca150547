#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

// Responde às janelas modais que o código em teste abre (caixas de mensagem,
// escolhas, arquivos), para o teste nunca ficar parado esperando alguém.
namespace DirigirModais {

struct Caixa
{
    QString titulo;
    QString texto;
    bool vista = false;
};

inline QList<QPointer<QTimer>>& pendentes()
{
    static QList<QPointer<QTimer>> lista;
    return lista;
}

// Desiste das respostas que ainda esperam janela: uma sobra não pode responder
// à caixa do teste seguinte. Chamar no cleanup().
inline void cancelarTodos()
{
    for (const QPointer<QTimer>& t : pendentes()) {
        if (t)
            t->deleteLater();
    }
    pendentes().clear();
}

// Na próxima janela modal que não seja `exceto` (e, com `tipo`, seja desse tipo),
// guarda título e texto e roda `acao`.
inline std::shared_ptr<Caixa> quandoAbrir(std::function<void(QWidget*)> acao,
    QWidget* exceto = nullptr, int limiteMs = 5000, const QMetaObject* tipo = nullptr)
{
    auto caixa = std::make_shared<Caixa>();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QPointer<QWidget> ignorar(exceto);
    const QDeadlineTimer prazo(limiteMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (prazo.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!w || w == ignorar.data() || !w->isVisible())
            return;
        if (tipo && !w->metaObject()->inherits(tipo))
            return;
        timer->stop();
        timer->deleteLater();
        caixa->titulo = w->windowTitle();
        if (auto* m = qobject_cast<QMessageBox*>(w))
            caixa->texto = m->text();
        else if (auto* d = qobject_cast<QInputDialog*>(w))
            caixa->texto = d->labelText();
        caixa->vista = true;
        acao(w);
    });
    pendentes().append(timer);
    timer->start();
    return caixa;
}

// Clica o botão padrão `b` da próxima caixa de mensagem.
inline std::shared_ptr<Caixa> clicar(QMessageBox::StandardButton b, QWidget* exceto = nullptr)
{
    return quandoAbrir(
        [b](QWidget* w) {
            if (auto* m = qobject_cast<QMessageBox*>(w)) {
                if (QAbstractButton* botao = m->button(b)) {
                    botao->click();
                    return;
                }
            }
            w->close();
        },
        exceto, 5000, &QMessageBox::staticMetaObject);
}

// Clica o botão de texto `texto` da próxima caixa de mensagem.
inline std::shared_ptr<Caixa> clicarTexto(const QString& texto, QWidget* exceto = nullptr)
{
    return quandoAbrir(
        [texto](QWidget* w) {
            if (auto* m = qobject_cast<QMessageBox*>(w)) {
                for (QAbstractButton* botao : m->buttons()) {
                    if (botao->text() == texto) {
                        botao->click();
                        return;
                    }
                }
            }
            w->close();
        },
        exceto, 5000, &QMessageBox::staticMetaObject);
}

// Escolhe `item` na próxima QInputDialog (ou cancela, com item vazio).
inline std::shared_ptr<Caixa> escolher(const QString& item, QWidget* exceto = nullptr)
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

// Escolhe o arquivo `caminho` na próxima QFileDialog (ou cancela, vazio).
inline std::shared_ptr<Caixa> escolherArquivo(const QString& caminho, QWidget* exceto = nullptr)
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

// O botão de `janela` com o texto dado (também no editor usado dentro da caixa).
inline QPushButton* botao(QWidget* janela, const QString& texto)
{
    for (QPushButton* b : janela->findChildren<QPushButton*>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

} // namespace DirigirModais
