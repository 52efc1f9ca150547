#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

namespace OrvalisAcesso {

// Bloqueia o programa depois de alguns minutos sem uso: cobre cada janela
// visível com a imagem borrada e escurecida dela e pede a senha de quem estava
// usando. Nada é fechado por baixo.
class BloqueioInatividade : public QObject
{
    Q_OBJECT

public:
    static BloqueioInatividade* instancia();
    ~BloqueioInatividade() override;

    void instalar(QWidget* janelaPrincipal);
    void aplicarConfiguracao();
    int minutos() const;
    void bloquearAgora();
    void bloquear();
    bool bloqueado() const { return m_bloqueado; }

    bool eventFilter(QObject* obj, QEvent* ev) override;

    // Relógio da pausa depois de cinco senhas erradas: o da casa.
    static QDateTime agora();

private:
    BloqueioInatividade();

    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_janela;
    bool m_bloqueado = false;
    bool m_rodando = false;
    bool m_imediato = false;
};

} // namespace OrvalisAcesso
