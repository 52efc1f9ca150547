/*
 * Helps form tests act like a user: it presses Enter in line edits, checks that buttons lie within
 * a window, and answers and records message boxes. One simulator outlives the individual tests, so
 * iniciar must succeed before comecar, which uses it unchecked. comecar builds the database and
 * the box recorder and terminar drops both, so caixas() is valid only between the two.
 */
#include "ApoioFichas.h"

#include "CampoAVista.h"
#include "Modais.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ApoioFichas {

CaixasContadas::CaixasContadas()
{
    Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
        vistas.append(p);
        return p.escape >= 0 ? p.escape : 0;
    });
}

CaixasContadas::~CaixasContadas()
{
    Caixas::definirRespondedor({});
}

bool Ambiente::iniciar()
{
    m_sim = Apoio::iniciarSimulador();
    if (!m_sim)
        return false;
    qputenv("VINDARA_CEP_URL", (m_sim->url() + QStringLiteral("/cep")).toUtf8());
    return true;
}

bool Ambiente::comecar()
{
    m_banco = std::make_unique<Apoio::BancoTeste>();
    m_sim->limparRoteiro();
    m_sim->limparPedidos();
    m_caixas = std::make_unique<CaixasContadas>();
    return m_banco->aberto();
}

void Ambiente::terminar()
{
    // Dialogs are cancelled while the database still exists, so code that runs as they close can
    // still reach it. The recorder is already gone, so boxes raised then aren't counted.
    m_caixas.reset();
    Modais::cancelarTodos();
    m_banco.reset();
}

int enterEmCadaCampo(
    QWidget* raiz, QWidget* exceto, const std::function<bool()>& nadaComecou, QString* falha)
{
    int apertados = 0;
    const auto campos = raiz->findChildren<QLineEdit*>();
    for (QLineEdit* e : campos) {
        if (e == exceto)
            continue;
        CampoAVista::focar(e);
        // Tested after focusing, since a field on another tab becomes visible only once brought
        // forward.
        if (!e->isVisible() || !e->isEnabled())
            continue;
        for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(e, tecla, tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            if (!nadaComecou()) {
                if (falha && falha->isEmpty())
                    *falha = e->objectName().isEmpty() ? QStringLiteral("(campo sem nome)")
                                                       : e->objectName();
                return apertados;
            }
        }
        // Reached only when both keys passed: a failure on the third field pressed returns 2.
        ++apertados;
    }
    return apertados;
}

bool botoesDentro(QWidget* janela, const QStringList& textos, QString* falha)
{
    for (const QString& texto : textos) {
        QPushButton* b = Modais::botao(janela, texto);
        const bool dentro = b && b->isVisible()
            && janela->rect().contains(QRect(b->mapTo(janela, QPoint(0, 0)), b->size()));
        if (!dentro) {
            if (falha)
                *falha = texto;
            return false;
        }
    }
    return true;
}

} // namespace ApoioFichas
