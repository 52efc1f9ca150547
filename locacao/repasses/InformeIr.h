#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Informe para o Imposto de Renda: os aluguéis do ano-calendário pela data do
// pagamento, um registro por proprietário (recebido, taxa de administração e
// líquido) ou por inquilino (pago), e o PDF de uma pessoa. A conta sai dos
// lançamentos pagos, não dos repasses. Dinheiro em centavos.
namespace InformeIr {

// Um mês de pagamento de um contrato.
struct Mes
{
    int mes = 0; // 1 a 12
    qint64 aluguel = 0; // no registro do proprietário, a parte dele
    qint64 taxa = 0; // as taxas retidas (administração e intermediação); 0 no do inquilino
    qint64 intermediacao = 0; // a parte de `taxa` que é a intermediação retida no mês
};

// Um contrato de uma pessoa no ano.
struct Contrato
{
    qint64 idContrato = 0;
    QString imovel; // Imoveis::descricao
    // Do proprietário: quem pagou, na ordem do primeiro pagamento; do
    // inquilino: os proprietários, com a parte quando não é o imóvel todo.
    QString contraparte;
    QString documentos; // os CPF/CNPJ das mesmas pessoas, por "; "
    double percentual = 100; // a parte do proprietário no imóvel
    QList<Mes> meses;

    void somarMes(int mes, qint64 aluguel, qint64 taxa, qint64 intermediacao = 0);
    qint64 totalAluguel() const;
    qint64 totalTaxa() const;
};

// Um proprietário ou um inquilino.
struct Pessoa
{
    qint64 id = 0;
    QString nome; // vazio quando a pessoa não existe mais
    QString cpfCnpj;
    QList<Contrato> contratos; // na ordem em que a conta os encontrou
    qint64 totalAluguel = 0;
    qint64 totalTaxa = 0;

    // A entrada do contrato, acrescentada quando ainda não há.
    Contrato& contrato(qint64 idContrato);
};

struct DadosPessoa
{
    QString nome;
    QString cpfCnpj;
};

struct Proprietario
{
    qint64 idPessoa = 0;
    double percentual = 100;
};

// --- A conta do ano (InformeIrAno.cpp) ---
// Os registros do ano, por proprietário ou por inquilino, em ordem de nome.
// Uma consulta que falha dá lista vazia com o texto do banco em `erro`.
QList<Pessoa> calcularAno(int ano, bool proprietarios, QString* erro = nullptr);
// Os donos do imóvel; uma parte que não passa de 0 vale o imóvel todo. `ok`
// false (e a lista vazia) se a leitura falhou.
QList<Proprietario> proprietarios(qint64 idImovel, bool* ok);
// Nome e documento, guardados até a próxima conta do ano (ou esquecerPessoas).
// A pessoa que não existe dá nome vazio (e fica guardada); `ok` false (e o
// texto do banco em `erro`) quando a leitura falhou, que não fica guardada.
DadosPessoa dadosPessoa(qint64 id, bool* ok, QString* erro = nullptr);
void esquecerPessoas();

QString informeHtml(const Pessoa& pessoa, int ano, bool proprietario);
// Vazio, com o motivo em `erro`, quando a leitura do escritório falhou.
QString informeHtml(
    const Pessoa& pessoa, int ano, bool proprietario, const QDate& hoje, QString* erro = nullptr);
// "Informe de aluguéis 2024 - Ana.pdf" ou "Aluguéis pagos 2024 - Ana.pdf".
QString nomeDoArquivo(const Pessoa& pessoa, int ano, bool proprietario);
// Uma linha em documentos_emitidos com o id deste computador; false com o motivo.
bool guardar(qint64 idPessoa, const QString& nome, const QByteArray& pdf, QString* erro);

} // namespace InformeIr
