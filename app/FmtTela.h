#pragma once

class QLineEdit;

// As máscaras de digitação e os avisos dos campos de texto das telas.
namespace Fmt {

// ---- Máscaras (ligar ao textEdited do campo) ----

void mascaraTelefone(QLineEdit* campo);
void mascaraCpf(QLineEdit* campo);
void mascaraCep(QLineEdit* campo);
void mascaraCrp(QLineEdit* campo);
void mascaraData(QLineEdit* campo);
// A máscara da data ligada ao campo, com a digitação sobre uma data inteira
// trocando os dígitos (e, depois do fim dela, começando outra).
void ligarMascaraData(QLineEdit* campo);
void mascaraDiaMes(QLineEdit* campo);
void mascaraDinheiro(QLineEdit* campo, int maximoDigitos);
void mascaraMilhar(QLineEdit* campo, int maximoDigitos);
void mascaraDigitos(QLineEdit* campo, int maximoDigitos);

// ---- Avisos de campo ----

void marcarCpfInvalido(QLineEdit* campo);
void marcarCnpjInvalido(QLineEdit* campo);
void marcarCrpInvalido(QLineEdit* campo);
void marcarDataInvalida(QLineEdit* campo);

// Ao sair do campo com conteúdo inválido: aviso e o foco volta para o campo.
void conectarAvisoCpfInvalido(QLineEdit* campo);
void conectarAvisoCnpjInvalido(QLineEdit* campo);
void conectarAvisoCrpInvalido(QLineEdit* campo);
void conectarAvisoDataInvalida(QLineEdit* campo);

} // namespace Fmt
