#pragma once

#include <QDate>
#include <QString>

// Miúdos de texto que toda camada pode usar (só Qt Core).
namespace Texto {

// Só os algarismos de 0 a 9 de `texto`, na ordem (CPF, CNPJ, CEP, telefone...).
QString soDigitos(const QString& texto);
// O celular para o WhatsApp: só dígitos com o 55 do Brasil; "+" e os dígitos de
// um número de fora; vazio quando não serve.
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

// "janeiro" a "dezembro" para 1 a 12; vazio fora disso.
QString nomeDoMes(int mes);
// "maio de 2024"; vazio para data inválida.
QString mesPorExtenso(const QDate& mes);

} // namespace Texto
