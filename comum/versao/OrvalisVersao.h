#pragma once

#include "OrvalisVersaoManifesto.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// A versão nova: o manifesto da última versão para Linux no site de downloads
// do fornecedor e a entrega ao atualizador (instalador/instalador) num
// terminal, enquanto o programa fecha; o botão da barra de status fica em
// OrvalisVersaoWidget.h. Nada da aplicação aqui: ela dá os textos na Config.
namespace OrvalisVersao {

struct Config
{
    QString programa; // o id no site de downloads; vazio desliga a busca
    QString nome; // como aparece nas mensagens
    QString versaoAtual; // números com pontos
    // A pasta do programa, onde fica instalador/; vazia: a do executável.
    QString pastaPrograma = {};
};

// O endereço do site de downloads, terminado em "/baixar/": VINDARA_DOWNLOAD_URL
// quando definida, senão o do fornecedor.
QString baseDownload();
// O endereço do manifesto de `programa`.
QString enderecoManifesto(const QString& programa);

// Um terminal que sabe rodar o atualizador: o programa e os argumentos, o
// último sendo o caminho do atualizador.
struct Terminal
{
    QString programa;
    QStringList argumentos;
};
// Os terminais na ordem em que são tentados, para o atualizador em `caminho`.
QList<Terminal> terminais(const QString& caminho);
// O caminho absoluto de instalador/instalador na pasta do programa; vazio
// quando o arquivo não existe.
QString caminhoDoInstalador(const Config& config);

// Quem faz o programa sair depois de entregar ao atualizador (padrão:
// QCoreApplication::quit). Os testes trocam para ver sem sair.
void definirSaida(const std::function<void()>& sair);
void sair();
// Abre o atualizador num terminal, sem esperar. false com `erro` no texto para
// o usuário: sem o atualizador na pasta, ou nenhum terminal abriu.
bool abrirAtualizador(const Config& config, QString* erro);

class VersaoNova : public QObject
{
    Q_OBJECT

public:
    VersaoNova(QNetworkAccessManager* rede, Config config, QObject* parent);

    // Uma busca; nada enquanto outra espera a resposta.
    void verificar();
    bool verificando() const { return m_verificando; }

signals:
    // Há versão mais nova: `versao` aparada, `notas` as novidades.
    void disponivel(const QString& versao, const QString& notas);

private:
    void tratarResposta(QNetworkReply* resposta);

    QPointer<QNetworkAccessManager> m_rede;
    Config m_config;
    bool m_verificando = false;
};

} // namespace OrvalisVersao
