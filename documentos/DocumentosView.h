#pragma once

#include "DocumentosEmissao.h"
#include "TelaBase.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class DocumentosListaModelo;
class QTableView;

// A tela "Documentos": os PDFs guardados, do mais novo para o mais antigo, com
// filtro por contexto; abrir, salvar cópia, excluir, enviar para assinar e
// conferir assinaturas; a emissão de um documento para um registro escolhido
// na hora, o editor de modelos e a configuração da assinatura digital.
class DocumentosView : public TelaBase
{
    Q_OBJECT

public:
    explicit DocumentosView(QWidget* parent);

    // Uma linha oferecida na escolha de um registro.
    using Linha = DocumentosVindara::Candidato;

    void carregar();
    qint64 idSelecionado() const;
    void atualizarBotoes();

    // A escolha de um registro: o id da linha escolhida, ou 0.
    static qint64 escolherRegistro(QWidget* parent, const QString& titulo, const QString& instrucao,
        const QStringList& cabecalhos, const QList<Linha>& linhas);
    // Escolhem o registro e emitem o documento dele; o id escolhido, ou 0.
    static qint64 escolherContrato(QWidget* parent);
    static qint64 escolherLancamentoPago(QWidget* parent);
    static qint64 escolherPessoa(QWidget* parent);
    static qint64 escolherCondominio(QWidget* parent);
    // A de um contexto registrado por um subsistema de cima (a venda).
    static qint64 escolherRegistrado(QWidget* parent, const QString& contexto);

private:
    // O documento da linha atual, com o conteúdo; id 0 sem linha ou sem documento.
    DocumentosVindara::DocumentoEmitido documentoSelecionado() const;
    void abrir();
    void salvarCopia();
    void excluir();
    void enviar();
    void conferir();

    QComboBox* filtro = nullptr;
    DocumentosListaModelo* modelo = nullptr;
    QTableView* tabela = nullptr;
    QLabel* naoLido = nullptr; // o que a lista não conseguiu ler
    QPushButton* botaoAbrir = nullptr;
    QPushButton* botaoSalvarCopia = nullptr;
    QPushButton* botaoExcluir = nullptr;
    QPushButton* botaoEnviar = nullptr;
    QPushButton* botaoConferir = nullptr;
};
