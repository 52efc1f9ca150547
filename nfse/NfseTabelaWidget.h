#pragma once

#include <QList>
#include <QString>
#include <QTableView>

namespace Nfse {
struct Linha;
}
class NfseTabelaModelo;

// A tabela das notas do mês da tela "Nota fiscal": uma linha por nota, com a
// marca para emitir, as cobranças e a situação; o nome e as cobranças quebram
// em mais linhas, com a altura medida só onde o texto não cabe numa. As
// células saem de um modelo com uma fileira curta por nota: trocar de emissor
// é um reset do modelo, sem um item por célula para montar e desmontar.
class NfseTabelaWidget : public QTableView
{
    Q_OBJECT

public:
    explicit NfseTabelaWidget(QWidget* parent);

    // Papéis das células, os mesmos em todas as colunas da linha.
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
    // Os títulos das sete colunas.
    void definirTitulos(const QStringList& titulos);
    // Tira todas as linhas de uma vez.
    void limpar();
    // Põe uma linha por nota (num reset só) e acerta as larguras e as alturas.
    Totais preencher(const QList<Nfse::Linha>& linhas);
    // A altura de cada linha pelo texto quebrado do nome e das cobranças.
    void acertarAlturas();

    int linhas() const;
    // O texto que a célula mostra.
    QString texto(int linha, int coluna) const;
    // A linha do id, -1 quando não está na tabela.
    int linhaDoId(qint64 id) const;
    qint64 valorDaLinha(int linha) const;
    qint64 notaSelecionada(QString* situacao, QString* chaveAcesso) const;
    // A marca da linha é a caixa da coluna 0; sem ItemIsEnabled, a linha não
    // pode ir.
    bool marcada(int linha) const;
    QList<qint64> marcadas() const;
    // Marca todas as que podem ir, com um aviso só.
    void marcarTodas();
    // A célula de situação da linha passa a mostrar `situacao`, com a dica.
    void mostrarSituacao(int linha, const QString& situacao, const QString& dica);

    // 11 e 14 caracteres com a pontuação do CPF e do CNPJ; os outros como vêm.
    static QString documentoFormatado(const QString& documento);

signals:
    // Uma marca mudou (clique, espaço ou marcarTodas).
    void marcasMudaram();

private:
    NfseTabelaModelo* m_modelo = nullptr;
    // Larguras do nome e das cobranças da última medida das alturas.
    int m_larguraMedida[2] = {-1, -1};
};
