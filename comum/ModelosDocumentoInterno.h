#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPdfWriter;
class QTextDocument;

namespace ModelosDocumento {
class DocumentoSeguro;
}

// O que os arquivos do motor de documentos partilham entre si.
namespace ModelosDocumento::Interno {

// A frase do fim das recusas: o que fazer com um modelo que não abre.
QString danificado();
// Anota a recusa no registro e em `erro`; sempre false.
bool recusar(QString* erro, const QString& texto);
// A leitura linear do texto: tamanho, elementos, fundura e tabelas.
bool conferirTexto(const QString& html, QString* erro);
// O documento que o Qt montou: tabelas, quadros e células.
bool conferirDocumento(QTextDocument* doc, QString* erro);
// Todo PDF do programa: A4, margens de 20 mm, título e autor, e um documento com a
// fonte da casa já medido na página. `desenhar` monta e desenha; se devolve false
// (com `erro` dito), não sai nada.
using Desenho = std::function<bool(QPdfWriter& pdf, DocumentoSeguro& doc, QString* erro)>;
QByteArray escreverPdf(const Desenho& desenhar, QString* erro);
// O PDF neste processo; com `conferir`, o documento montado passa por
// conferirDocumento antes de ser desenhado.
QByteArray pdfAqui(const QString& html, bool conferir, QString* erro);
// O ajudante num processo à parte, com prazo e memória: "conferir" ou "pdf"
// (os bytes do PDF em `saida`). false com a mensagem em `erro`.
bool noAjudante(const QString& modo, const QString& html, QByteArray* saida, QString* erro);

} // namespace ModelosDocumento::Interno
