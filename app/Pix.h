#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Chaves PIX, o código copia-e-cola (BR Code) e a imagem QR.
namespace Pix {

enum class TipoChave : int { Cpf = 0, Cnpj = 1, Celular = 2, Email = 3, Aleatoria = 4 };

// Os tipos na ordem das listas de escolha (ficha da pessoa, conta de recebimento).
const QList<TipoChave>& tiposNaLista();
// O tipo de uma chave gravada com o código antigo "cpf_cnpj": pelos dígitos.
TipoChave tipoDoDocumento(const QString& chave);

// Rótulo mostrado ao usuário; vazio fora de 0..4.
QString rotuloTipo(TipoChave tipo);
QString rotuloTipo(int tipo);
// Código gravado em pix_tipo; "cpf" fora de 0..4.
QString codigoTipo(TipoChave tipo);
QString codigoTipo(int tipo);
// Tipo do código (comparação exata); Cpf para qualquer outro texto.
TipoChave tipoDoCodigo(const QString& codigo);

// A chave na forma canônica do tipo, ou vazio com o motivo em *mensagem
// (que não pode ser nulo). No sucesso a mensagem não é tocada.
QString normalizarChave(TipoChave tipo, const QString& chave, QString* mensagem);
QString normalizarChave(int tipo, const QString& chave, QString* mensagem);

// A chave como se mostra à pessoa: CPF e CNPJ com pontos, barra e traço; as
// outras como vieram.
QString chaveParaMostrar(TipoChave tipo, const QString& chave);

// Maior valor que cabe no campo de valor do código (9999999999.99).
inline constexpr qint64 kMaiorValorEmCentavos = 999'999'999'999;

// Código copia-e-cola estático. A chave já deve vir de normalizarChave. Vazio
// quando o valor passa de kMaiorValorEmCentavos ou a chave não cabe no código.
QString brCode(const QString& chave, const QString& nome, const QString& cidade, qint64 centavos,
    const QString& txid);
// Referência + "M" + competência, só letras e dígitos ASCII, até 25 caracteres.
QString txid(const QString& referencia, const QString& competencia);
// Nome ou cidade sem acentos, só espaço, dígitos e letras, cortado em n.
QString textoEmv(const QString& texto, int n);
// Identificador, tamanho com dois dígitos e valor.
QString campoEmv(const QString& id, const QString& valor);
// CRC-16/CCITT-FALSE (polinômio 0x1021, início 0xFFFF).
quint16 crc16(const QByteArray& dados);

// QR do texto com margem de quatro módulos; imagem nula quando não cabe.
QImage imagemQr(const QString& texto, unsigned escala);

} // namespace Pix
