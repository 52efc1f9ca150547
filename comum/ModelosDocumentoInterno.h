#pragma once

#include <QByteArray>
#include <QString>

class QPdfWriter;
class QTextDocument;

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
// A4, margens de 20 mm, título e autor: a página de todo PDF do programa.
void prepararPagina(QPdfWriter& pdf);
// O PDF neste processo; com `conferir`, o documento montado passa por
// conferirDocumento antes de ser desenhado.
QByteArray pdfAqui(const QString& html, bool conferir, QString* erro);
// O ajudante num processo à parte, com prazo e memória: "conferir" ou "pdf"
// (os bytes do PDF em `saida`). false com a mensagem em `erro`.
bool noAjudante(const QString& modo, const QString& html, QByteArray* saida, QString* erro);

} // namespace ModelosDocumento::Interno
