#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// Textos compartilhados pelas telas: datas, horas, durações, dinheiro e
// conferência de documentos. As máscaras e os avisos de campo ficam em FmtTela.h.
namespace Fmt {

// ---- Datas e horas ----

// "yyyy-MM-dd" -> "dd/MM/yyyy"; texto vazio quando não é uma data válida.
QString dataBr(const QString& iso);
// "dd/MM/yyyy" -> "yyyy-MM-dd"; texto vazio quando não é uma data válida.
QString dataIso(const QString& br);
// "MM/dd" -> "dd/MM"; texto vazio quando não é uma data válida (ano 1900).
QString diaMes(const QString& mesDia);
// Idade "%1a, %2m e %3d" de uma data de nascimento "yyyy-MM-dd".
QString idade(const QString& nascimento);
QString idade(const QString& nascimento, const QDate& hoje);

// 90 -> "01h30"; as horas não dão a volta (1500 -> "25h00").
QString textoDeMinutos(int minutos);
// textoDeMinutos quando 15..600, senão a mensagem de erro.
QString validarMinutos(int minutos);
QString horasDosMinutos(int minutos);
QString minutosDosMinutos(int minutos);
// "HH:mm" somado de minutos, dando a volta na meia-noite.
QString somarMinutosHora(const QString& hora, int minutos);
// "1h30" ou "01:30" -> 90; 0 quando não lê.
int minutosDoTexto(const QString& duracao);
QString somarDuracoes(const QString& a, const QString& b);
QString subtrairDuracoes(const QString& a, const QString& b);
// Hora "HH:mm" de um valor (930, "0930", "9h30"...); "00:00" quando não dá.
QString textoHora(const QVariant& valor);
bool validarDiaMes(const QString& texto, QString* mensagem = nullptr);

const QStringList& diasDaSemana();
QString nomeDoDia(int indice);
int indiceDoDia(const QString& nome);
QStringList listaHorarios();
QStringList listaHoras();

// ---- Dinheiro ----

// "1.234,5" -> "1234.50"; vazio e *ok false quando não é um número pt_BR.
QString lerDinheiro(const QString& texto, bool* ok);
// "1234.5" -> "1.234,50"; vazio e *ok false quando não é um decimal simples.
QString textoDinheiro(const QString& texto, bool* ok);
// Reais em centavos, metade para longe do zero, pela forma decimal mais curta
// do valor (12.345 vira 1235, não 1234); 0 para valores não finitos.
qint64 centavosDeReais(double reais);

// ---- Conferência de documentos e campos ----

bool emailValido(const QString& texto);
bool dataValida(const QString& texto);
bool crpValido(const QString& texto);
bool cpfValido(const QString& texto);
bool cnpjValido(const QString& texto);
bool ufValida(const QString& texto);
// Maiúsculas, só 0-9 e A-Z.
QString soLetrasENumeros(const QString& texto);
// Os 14 primeiros de soLetrasENumeros no desenho ##.###.###/####-##, até onde vão.
QString cnpjMascarado(const QString& texto);

} // namespace Fmt
