#pragma once

#include "OrvalisVersao.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// O botão da barra de status que aparece com a versão nova, pergunta e entrega
// ao atualizador.
namespace OrvalisVersao {

class BotaoVersaoNova : public QPushButton
{
    Q_OBJECT

public:
    // `fecharPrograma` fecha a janela principal e diz se fechou (false: ficou).
    BotaoVersaoNova(QNetworkAccessManager* rede, Config config,
        std::function<bool()> fecharPrograma, QWidget* parent);

    void verificar();
    void mostrarVersao(const QString& versao, const QString& notas);
    void perguntarEAtualizar();
    void aplicarEstilo();
    QString caminhoInstalador() const;
    static bool abrirAtualizador(QWidget* pai, const Config& config);

    VersaoNova* verificador() const { return m_verificador; }
    QString versao() const { return m_versao; }
    QString notas() const { return m_notas; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void vigiarPai();

    Config m_config;
    VersaoNova* m_verificador = nullptr;
    std::function<bool()> m_fechar;
    QString m_versao;
    QString m_notas;
    QString m_corAplicada;
    QPointer<QWidget> m_vigiado;
    bool m_aplicando = false;
};

} // namespace OrvalisVersao
