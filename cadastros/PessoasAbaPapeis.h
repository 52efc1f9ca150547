#pragma once

#include "Pessoas.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// A aba "Papéis" da ficha da pessoa: os papéis pelo cadastro (automáticos ou
// à mão), os marcados à mão, fornecedor, CRECI, OAB e a foto do corretor.
class PessoasAbaPapeis : public QWidget
{
    Q_OBJECT

public:
    explicit PessoasAbaPapeis(QWidget* parent = nullptr);

    // Os valores "@..." e "#fornecedor"; `peloCadastro`: cada papel automático
    // segundo os imóveis, contratos e cotas.
    void preencher(const Pessoas::Valores& valores, const QList<bool>& peloCadastro);
    void juntarValores(Pessoas::Valores* valores) const;
    void limpar();
    void travar(bool travada);

    void escolherFoto();
    // Usa a imagem do arquivo como foto (recorte quadrado, 400 × 400, JPEG 85).
    bool usarFoto(const QString& arquivo);

signals:
    void mudou();

private:
    void montar();
    void montarFoto();
    void conectar();
    void aplicarMarcacaoAutomatica();
    void marcacaoAutomaticaMudou();
    void mostrarCamposDoPapel();
    void mostrarFoto();
    void removerFoto();

    bool m_travada = true;
    QString m_foto;
    QList<bool> m_estadosAutomaticos;
    QCheckBox* m_automatico = nullptr;
    QList<QCheckBox*> m_caixasAutomaticas;
    QMap<QString, QCheckBox*> m_caixasManuais;
    QCheckBox* m_fornecedor = nullptr;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_creci = nullptr;
    QLineEdit* m_oab = nullptr;
    QLabel* m_imagemFoto = nullptr;
    QPushButton* m_botaoFoto = nullptr;
    QPushButton* m_botaoRemoverFoto = nullptr;
    QCheckBox* m_fotoNoSite = nullptr;
};
