#pragma once

#include <QString>
#include <functional>

class QWidget;

// O que as cobranças pedem a módulos que ficam por cima dos lançamentos (os
// recebimentos por PIX e os documentos emitidos, que leem e escrevem os
// lançamentos pela lógica daqui). Cada módulo registra a sua função no início do
// programa; sem registro vale o substituto deste arquivo.
namespace LancamentosServicos {

// RecebimentosLocal::cancelarAbertas: pede o cancelamento das cobranças por PIX
// ativas da referência ("C-<contrato>" ou "U-<cota>") na competência, menos a
// `manter` (vazio: nenhuma); devolve quantas pediu, -1 quando não pôde ler as
// ativas.
using CancelarAbertas = std::function<int(
    const QString& referencia, const QString& competencia, const QString& manter)>;
// ContasRecebimento::pixCopiaECola: o copia e cola do PIX do valor (centavos)
// para a conta que recebe a referência; vazio sem conta, chave ou valor; `ok`
// false se a conta não foi lida.
using PixCopiaECola = std::function<QString(
    const QString& referencia, const QString& competencia, qint64 centavos, bool* ok)>;
// DocumentosVindara::emitir: o diálogo que emite um documento do registro.
using Emitir = std::function<void(
    QWidget* pai, const QString& contexto, qint64 idRegistro, const QString& rotulo)>;

void registrarCancelarAbertas(const CancelarAbertas& f);
void registrarPixCopiaECola(const PixCopiaECola& f);
void registrarEmitir(const Emitir& f);

// Sem registro: só registra no log e devolve 0 (ainda não há cobrança por PIX).
int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter);
// Sem registro: vazio e ok (a fatura sai sem o bloco do PIX).
QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 centavos, bool* ok);
// Chama o diálogo registrado; false sem registro (a tela avisa que a emissão de
// documentos não está disponível).
bool emitir(QWidget* pai, const QString& contexto, qint64 idRegistro, const QString& rotulo);

} // namespace LancamentosServicos
