#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// A rescisão de um contrato: o acerto da saída (aluguel proporcional do mês,
// multa por devolver antes do prazo, cobranças em aberto, outros débitos e
// créditos), a gravação numa transação, o encerramento sem acerto, o termo em
// HTML. Dinheiro em centavos; ids de 64 bits.
namespace Rescisao {

// Um débito ou crédito do inquilino; só conta com valor acima de zero.
struct Linha
{
    QString descricao;
    qint64 valor = 0; // centavos
    bool credito = false;

    bool operator==(const Linha&) const = default;
};

// O acerto de um contrato, do jeito que o diálogo o preenche e calcular() o
// completa.
struct Acerto
{
    qint64 idContrato = 0;
    QDate saida; // entrega das chaves
    QDate vencimento; // do que o acerto lança ou muda
    qint64 aluguel = 0; // o aluguel do contrato
    int diasUsados = 0;
    int diasDoMes = 0;
    qint64 proporcional = 0; // o aluguel dos dias usados (a pessoa pode mudar)
    qint64 idAluguelMes = 0; // o aluguel do mês da saída, 0 se não lançado
    bool aluguelPago = false;
    qint64 valorPago = 0;
    QDate fimPrazo; // nula: contrato sem prazo
    int diasPrazo = 0;
    int diasFaltam = 0;
    double multaAlugueis = 0; // a multa do contrato, em aluguéis
    bool dispensarMulta = false;
    qint64 multa = 0; // a pessoa pode mudar
    QList<Linha> emAberto; // cobranças em aberto do mês da saída e de antes
    qint64 totalEmAberto = 0;
    QList<qint64> aCancelar; // em aberto, de depois do mês da saída
    QString descricaoCancelados;
    QList<Linha> outros; // vistoria, caução, o que a pessoa escreveu

    qint64 totalDebitos() const;
    qint64 totalCreditos() const;
    qint64 saldo() const { return totalDebitos() - totalCreditos(); }
};

// Preenche os campos calculados pelo banco (contrato, aluguel do mês, cobranças
// em aberto). Uma leitura que falha, o contrato que sumiu ou a saída inválida:
// false com o motivo em `erro`, e o acerto não vale (nada se grava com ele).
bool calcular(Acerto& acerto, QString* erro);

// Grava o acerto numa transação, só sobre o que calcular() viu: o contrato
// ainda ativo e o aluguel do mês da saída ainda como estava (ausente, em
// aberto ou pago), conferidos lá dentro. Na falha nada muda e `erro` diz por
// quê; `desatualizado` true quando foi porque algo mudou desde o cálculo (o
// diálogo calcula de novo).
bool aplicar(const Acerto& acerto, QString* erro, bool* desatualizado = nullptr);

// Encerra o contrato na data da saída sem lançar nada. Só o contrato ainda
// ativo: o que já foi encerrado em outro lugar guarda a sua data e dá false,
// com o motivo em `erro`.
bool encerrar(qint64 idContrato, QDate saida, QString* erro);

// A garantia gravada no contrato; vazia sem contrato, `ok` false se a leitura falhou.
struct Garantia
{
    QString tipo;
    qint64 valor = 0; // centavos
};
Garantia garantia(qint64 idContrato, bool* ok);

// "dd/MM/yyyy"; vazio para data inválida.
QString textoData(const QDate& data);
// O imóvel do contrato; 0 sem contrato, `ok` false se a leitura falhou.
qint64 imovelDoContrato(qint64 idContrato, bool* ok);
// Roda `sql` (nome e CPF/CNPJ nas duas primeiras colunas) com `id` e dá
// "nome (documento)", ou só o nome, por linha; `ok` falso (e o motivo em
// `erro`) quando a leitura falhou.
QStringList nomesComDocumento(const QString& sql, qint64 id, bool* ok, QString* erro = nullptr);
// Os locatários do contrato, na ordem gravada (o principal primeiro).
QStringList locatarios(qint64 idContrato, bool* ok, QString* erro = nullptr);

// O HTML do "Termo de rescisão e acerto de contas" (RescisaoTermo.cpp); vazio,
// com o motivo em `erro`, quando uma leitura falhou (nada de termo pela metade).
QString termoHtml(const Acerto& acerto, QString* erro = nullptr);

// Guarda o PDF do termo entre os documentos do contrato; false com o motivo.
bool guardarTermo(
    qint64 idContrato, const QString& nomeArquivo, const QByteArray& pdf, QString* erro);

} // namespace Rescisao
