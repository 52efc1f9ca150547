#pragma once

#include "Danfse.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextBrowser;

// A nota fiscal para imprimir (DANFSE) de uma linha de nfse_notas: abrir no
// leitor de PDF, salvar o PDF, mandar por e-mail a quem paga (pela fila) e
// abrir a consulta pública da nota.
class DanfseDialog : public QDialog
{
    Q_OBJECT

public:
    DanfseDialog(qint64 idNota, QWidget* parent);

    void atualizarEmail();
    void enviarPorEmail();
    void abrirPdf();
    void salvarPdf();

private:
    bool garantirPdf();

    Danfse::Dados m_dados;
    QByteArray m_pdf;
    QTextBrowser* m_pagina = nullptr;
    QLabel* m_situacao = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_consulta = nullptr;
};
