#pragma once

#include <QDate>
#include <QString>

// Miúdos de texto que toda camada pode usar (só Qt Core).
namespace Texto {

// Só os algarismos de `texto`, na ordem, como 0 a 9 (CPF, CNPJ, CEP, telefone...):
// os de outras escritas viram o seu 0-9. A única regra de "só dígitos".
QString soDigitos(const QString& texto);
// O celular para o WhatsApp em todo o programa: o número internacional só em
// dígitos ("5548999990000", "14155550100" para "+1 415 555 0100"); vazio
// quando não serve.
QString normalizarCelular(const QString& celular);

// Centavos como "1.234,56" ("-1.234,56" quando negativo), sem "R$": exatos em
// qualquer valor, sem passar por double nem pelo local da máquina.
QString reais(qint64 centavos);
// "R$ 1.234,56" ("R$ -1.234,56"): o texto do dinheiro em toda a aplicação.
QString dinheiro(qint64 centavos);

// As formas de um percentual escrito (sem o "%"), cada uma onde já aparece.
enum class Percentual {
    DuasCasas, // "12,50", sempre em português do Brasil
    DuasCasasDoLocal, // duas casas, no local da máquina
    QuatroAlgarismos, // até quatro algarismos significativos, no local da máquina
    QuatroCasas, // "4,5679", no local da máquina
};
QString percentual(double v, Percentual forma = Percentual::DuasCasas);

// Um tamanho de arquivo para a pessoa ler: "300 bytes", "64 KB", "1,5 MB", "3 GB"
// (uma casa abaixo de 10, arredondado).
QString tamanho(qint64 bytes);

// "janeiro" a "dezembro" para 1 a 12; vazio fora disso.
QString nomeDoMes(int mes);
// "maio de 2024"; vazio para data inválida.
QString mesPorExtenso(const QDate& mes);

} // namespace Texto
