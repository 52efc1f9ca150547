#pragma once

#include "Anuncios.h"

#include <QWidget>

class AnuncioFicha;
class QLabel;
class QListWidget;
class QPushButton;

// As fotos da ficha do anúncio: a grade na ordem gravada, com a capa marcada
// e as que não têm o arquivo aqui; arrastar muda a ordem, os botões põem,
// tiram, escolhem a capa e baixam do site as que faltam.
class AnuncioFotosWidget : public QWidget
{
    Q_OBJECT

public:
    AnuncioFotosWidget(AnuncioFicha* ficha, QWidget* parent);

    void carregarFotos();
    void gravarOrdemFotos();
    void porFotos();
    void tirarFoto();
    void usarComoCapa();
    void baixarFotos();
    void atualizarBotoes(const Anuncios::Anuncio& gravado, bool ocupado);
    void mostrarMensagem(const QString& texto);

    QListWidget* grade() const { return lista; }

private:
    QString idSelecionado() const;
    // Depois de uma gravação que falhou: o aviso com o texto do banco e a
    // grade de novo como está gravada.
    void falhou(const QString& erro);
    bool podeMudar() const;

    AnuncioFicha* ficha = nullptr;
    QLabel* rotulo = nullptr;
    QListWidget* lista = nullptr;
    QPushButton* botaoPor = nullptr;
    QPushButton* botaoTirar = nullptr;
    QPushButton* botaoCapa = nullptr;
    QPushButton* botaoBaixar = nullptr;
};
