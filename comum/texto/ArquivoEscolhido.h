#pragma once

#include <QByteArray>
#include <QString>

// Todo arquivo que a pessoa escolhe para o programa ler inteiro (uma planilha,
// um certificado, um desenho, um comprovante) passa por aqui: o tamanho é
// conferido antes de ler, e a leitura para no teto, para um arquivo que cresça
// no meio.
namespace ArquivoEscolhido {

enum class Falha { Nenhuma, NaoAbriu, GrandeDemais, NaoLeu };

struct Lido
{
    Falha falha = Falha::Nenhuma;
    QByteArray bytes;
    // Para a pessoa: na recusa pelo tamanho, o tamanho do arquivo e o teto.
    QString erro;
    bool ok() const { return falha == Falha::Nenhuma; }
};

// Lê `caminho` se ele não passa de `teto` bytes. `oQue` diz o que o arquivo
// devia ser, com o artigo ("uma planilha de lotes"), para o texto da recusa.
Lido ler(const QString& caminho, qint64 teto, const QString& oQue);

} // namespace ArquivoEscolhido
