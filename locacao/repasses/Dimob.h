#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlRecord;
namespace Imoveis {
struct Endereco;
}

// DIMOB: o arquivo de texto de largura fixa, em Latin-1 e com CR LF, que o
// programa da Receita importa. Aqui só se gera e confere; quem transmite é o
// programa dela. Tudo na conexão padrão, sem janelas (o diálogo fica em
// DimobDialog.h).
namespace Dimob {

// O resultado de uma geração. Com erros, `conteudo` fica vazio e nada se grava.
struct Resultado
{
    QByteArray conteudo; // o arquivo inteiro, em Latin-1
    QStringList avisos; // por contrato: sai assim mesmo, mas convém conferir
    QStringList erros; // impedem o arquivo
    int locacoes = 0; // registros R02 escritos
    bool interrompida = false; // o progresso desistiu: nada a gravar
};

// Quanto da geração já foi feito (as leituras do ano e depois os contratos, a
// cada `parteDosContratos`); false desiste, e o resultado sai interrompido.
using Progresso = std::function<bool(qint64 feitos, qint64 total)>;
inline constexpr qint64 parteDosContratos = 500;
inline constexpr qint64 passosDaLeitura = 5;

// Uma linha da tabela de municípios da Receita.
struct Municipio
{
    QString uf;
    QString codigo; // quatro algarismos
    qint64 cepInicial = 0;
    qint64 cepFinal = 0;
    QString nome;
};

// cfg_app: o CPF do responsável pela empresa perante a Receita, como digitado.
inline const QString chaveCpfResponsavel = QStringLiteral("dimob_cpf_responsavel");

// --- O arquivo (DimobArquivo.cpp) ---
Resultado gerarArquivo(int ano, const QString& cpfResponsavel, bool retificadora,
    const QString& recibo, const Progresso& progresso = {});
// O mesmo numa thread com a sua conexão, enquanto a thread de quem chama roda
// o laço de eventos: `andamento` recebe ali feitos e total a cada 50 ms e no
// fim (false desiste: o resultado sai interrompido, também se a thread já
// tinha acabado).
Resultado gerarEmSegundoPlano(int ano, const QString& cpfResponsavel, bool retificadora,
    const QString& recibo, const Progresso& andamento);
// A parte de um valor em centavos por um percentual (duas casas), metade para
// longe do zero: a parte do proprietário e a taxa de administração.
qint64 parte(qint64 centavos, double percentual);
// "Rua X, 10 - Apto 2 - Centro": endereco, nr, complemento e bairro da linha.
QString enderecoDoImovel(const QSqlRecord& linha);
QString enderecoDoImovel(const Imoveis::Endereco& partes);

// --- Tipos de campo (DimobCampos.cpp) ---
// N(n): os n caracteres da direita, completados com "0" à esquerda.
QString numero(const QString& texto, int largura);
// A(n): semAcento, cortado em n e completado com brancos à direita.
QString texto(const QString& texto, int largura);
// CPF ou CNPJ em 14: maiúsculas, só 0-9 e A-Z; um CPF ganha três brancos.
QString documento(const QString& texto);
// Dinheiro em 14: os centavos completados com "0"; negativo vira zeros. Um
// valor que não cabe nos 14 algarismos é recusado: vazio e *ok false.
inline constexpr qint64 maiorValor = 99'999'999'999'999;
QString valor(qint64 centavos, bool* ok);
// O mesmo campo escrito no fim de `destino`, sem texto à parte; false, e nada
// escrito, quando não cabe.
bool acrescentarValor(QString& destino, qint64 centavos);
// Só ASCII imprimível: sem os acentos, o resto vira branco, brancos juntados.
QString semAcento(const QString& texto);
// CPF (11) ou CNPJ (14, também alfanumérico) com os dígitos certos.
bool documentoValido(const QString& texto);

// --- Municípios (DimobMunicipios.cpp) ---
// A tabela, lida uma vez; vazia (e tentada de novo na próxima vez) se o
// arquivo não abriu.
const QList<Municipio>& municipios();
// O código de quatro algarismos pelo CEP (a primeira linha cuja faixa o tem)
// ou, sem isso, pela UF e pelo nome da cidade; vazio quando não acha.
QString codigoMunicipio(const QString& cep, const QString& cidade, const QString& uf);
// Testes: lê a tabela deste arquivo em vez do recurso (vazio volta ao recurso)
// e descarta a que estava carregada.
void usarTabelaMunicipios(const QString& caminho);

} // namespace Dimob
