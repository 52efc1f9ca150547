#pragma once

#include <QList>
#include <QString>
#include <QTableWidget>

namespace Nfse {
struct Linha;
}

// A tabela das notas do mês da tela "Nota fiscal": uma linha por nota, com a
// marca para emitir, as cobranças e a situação; o nome e as cobranças quebram
// em mais linhas, com a altura medida só onde o texto não cabe numa.
class NfseTabelaWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit NfseTabelaWidget(QWidget* parent);

    // Papéis do item da coluna 1.
    enum Papel {
        PapelId = Qt::UserRole,
        PapelNota = Qt::UserRole + 1,
        PapelSituacao = Qt::UserRole + 2,
        PapelChaveAcesso = Qt::UserRole + 3,
    };

    // As somas das linhas postas, para o resumo da tela.
    struct Totais
    {
        qint64 total = 0;
        qint64 totalEmitido = 0;
        int emitidas = 0;
        int comProblema = 0;
    };
    // Põe uma linha por nota (sem avisar célula a célula) e acerta as alturas.
    Totais preencher(const QList<Nfse::Linha>& linhas);
    // A altura de cada linha pelo texto quebrado do nome e das cobranças.
    void acertarAlturas();
    qint64 notaSelecionada(QString* situacao, QString* chaveAcesso) const;
    // A marca da linha é a caixa do item da coluna 0; sem ItemIsEnabled, a
    // linha não pode ir.
    bool marcada(int linha) const;
    QList<qint64> marcadas() const;

    // Texto e cores da célula de situação.
    static void situacaoCelula(QTableWidgetItem* item, const QString& situacao);
    // 11 e 14 caracteres com a pontuação do CPF e do CNPJ; os outros como vêm.
    static QString documentoFormatado(const QString& documento);

private:
    // Larguras do nome e das cobranças da última medida das alturas.
    int m_larguraMedida[2] = {-1, -1};
};
