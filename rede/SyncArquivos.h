#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Os arquivos que a rede do escritório leva à parte dos lotes: os dois JPEG de
// cada foto de anúncio e de vistoria e o PDF de cada documento emitido. Cada um
// vai cifrado com a chave dos dados, guardado no serviço sob a chave do seu
// caminho. Aqui ficam as listas das duas pernas e os livros (sync_arquivos_ok,
// sync_arquivos_espera); as pernas em si são do SyncRede.
namespace SyncArquivos {

// Conteúdo claro de um arquivo que viaja: até 20 MiB.
inline constexpr qint64 tamanhoMaximo = 20971520;
inline constexpr int porPerna = 20;
inline constexpr int esperaSegundos = 600;

struct Arquivo
{
    QString chave; // SHA-256 de "vindara-arquivo:" + caminho, 64 dígitos hexadecimais
    QString caminho; // relativo à pasta de dados, com "/"; vazio num documento
    qint64 idDocumento = 0; // documentos_emitidos.id; 0 num arquivo do disco
};

QString chaveDoCaminho(const QString& caminho);
QString caminhoCompleto(const Arquivo& arquivo);
QString descricao(const Arquivo& arquivo);
Arquivo documento(qint64 id);

// Os arquivos das linhas de fotos: grande ("-g.jpg") e pequeno ("-m.jpg").
// Linhas com id de foto que não seja de 16 dígitos hexadecimais, ou pai que não
// seja um número positivo, ficam de fora (com um aviso no log).
QList<Arquivo> fotos();
bool idDeFotoValido(const QString& id);
bool idDePaiValido(const QString& id);

QList<Arquivo> arquivosParaEnviar(int limite);
QList<Arquivo> arquivosParaBaixar(int limite);

bool jaEnviado(const QString& chave);
bool emEspera(const QString& chave);
void marcarOk(const QString& chave);
void adiar(const QString& chave);

// O conteúdo a mandar; vazio quando não há (a linha ou o arquivo sumiu). `ok`
// false (e `erro`) quando o banco ou o arquivo no disco não pôde ser lido.
QByteArray lerConteudo(const Arquivo& arquivo, bool* ok, QString* erro);
// Grava o conteúdo recebido: o arquivo primeiro como ".parcial", depois no
// lugar; o documento na coluna conteudo.
bool gravar(const Arquivo& arquivo, const QByteArray& dados, QString* erro);

// Os dois arquivos de uma linha de foto apagada por um lote recebido (vazio
// para outra tabela). Quem aplica o lote os remove só depois de confirmá-lo:
// um lote que volta atrás devolve a linha, e a foto tem que estar lá.
QStringList arquivosDoRegistro(const QString& tabela, const QJsonObject& chave);

} // namespace SyncArquivos
