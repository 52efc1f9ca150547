#pragma once

#include "DesenhoLotes.h"
#include "Dxf.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class RevisaoDesenhoModelo;
class RevisaoDesenhoView;

// A importação do desenho do topógrafo num loteamento: as camadas dos lotes,
// dos números, do fundo e dos eixos, o fuso UTM, a tabela para conferir e
// trocar os contornos achados e a gravação do documento dos contornos.
class ImportarDesenhoDialog : public QDialog
{
    Q_OBJECT

public:
    // Lê o DXF e abre o diálogo; true quando o desenho foi gravado. Com
    // `nomeArquivo` vazio, mostra o nome do próprio DXF.
    static bool importar(
        QWidget* pai, qint64 idGrupo, const QString& caminho, const QString& nomeArquivo);

    ImportarDesenhoDialog(QWidget* pai, qint64 idGrupo, const QString& caminho,
        const QString& nomeArquivo, const Dxf::Desenho& desenho);

    bool temLotes() const { return !lotesCadastrados.isEmpty(); }
    // Um reconhecimento com as camadas escolhidas; as escolhas à mão se perdem.
    void reconhecer();
    // Monta o documento e grava; false deixa o diálogo aberto como está.
    bool gravar();

    // A tabela para conferir.
    void montarTabela();
    // A escolha à mão do contorno `c` (-1: nenhum) para a linha `r` do reconhecimento.
    void escolherContorno(int r, int c);
    DesenhoLotes::FrenteFundos frenteFundosDoContorno(int indice);
    void atualizarResumo();

private:
    void montarEscolhas(QFormLayout* form);
    void preencherCamadas();
    QString camadaEscolhida(const QComboBox* lista) const;
    bool comEixos() const;

    qint64 idGrupo = 0;
    QString caminho;
    QString nomeArquivo;
    Dxf::Desenho desenho;
    QList<DesenhoLotes::LoteCadastrado> lotesCadastrados;
    bool lotesLidos = false; // a leitura dos lotes do banco deu certo
    QSet<qint64> comContornoAnterior;
    DesenhoLotes::Reconhecimento reconhecimento;
    QList<int> escolha;
    QList<bool> aMao;
    // Frente e fundos por contorno: cada um é medido uma vez até os eixos mudarem.
    QHash<int, DesenhoLotes::FrenteFundos> frenteFundosCache;
    // Os eixos da camada escolhida e os contornos, para a frente e os fundos.
    QList<QPolygonF> eixosCache, vizinhosCache;
    bool geometriaPronta = false;

    QComboBox* escolhaLotes = nullptr;
    QComboBox* escolhaNumeros = nullptr;
    QComboBox* escolhaFundo = nullptr;
    QComboBox* escolhaEixos = nullptr;
    QCheckBox* caixaFrenteFundos = nullptr;
    QSpinBox* campoFuso = nullptr;
    QLabel* rotuloResumo = nullptr;
    RevisaoDesenhoModelo* modelo = nullptr;
    RevisaoDesenhoView* tabela = nullptr;
    QPushButton* botaoGravar = nullptr;
};
