#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QColor;
class QImage;
class QNetworkAccessManager;

// Os anúncios dos imóveis na vitrine do escritório: o registro (tabelas
// anuncios e anuncio_fotos, a pasta das fotos), as fotos em par grande e
// pequena, a vitrine e a conversa com o serviço do fornecedor (/v1/anuncios).
// Tudo na conexão padrão, na thread da interface e sem janelas: as telas
// mostram as mensagens que as funções devolvem.
namespace Anuncios {

struct Foto
{
    QString id; // 16 dígitos hexadecimais do SHA-256 do JPEG grande
    int ordem = 0;
    bool capa = false;
};

// O anúncio de um imóvel. Dinheiro em centavos; as seis medidas (área,
// quartos, suítes, banheiros, vagas, mobiliado) são do imóvel: lidas de
// imoveis e gravadas de volta lá.
struct Anuncio
{
    qint64 idImovel = 0;
    bool existe = false; // há linha em anuncios
    QString situacao = QStringLiteral("rascunho"); // "rascunho", "publicado", "pausado"
    QString titulo;
    QString descricao;
    QString tipo;
    QString finalidade = QStringLiteral("residencial");
    qint64 valor_aluguel = 0;
    qint64 valor_condominio = 0;
    qint64 valor_iptu = 0;
    bool aceita_animais = false;
    bool mostrar_endereco = false;
    QString negocio = QStringLiteral("aluguel"); // "aluguel", "venda", "aluguel_venda"
    qint64 valor_venda = 0;
    QString pacote_venda;
    qint64 id_corretor = 0;
    QString corretor_creci;
    bool destaque = false;
    double area_m2 = 0;
    int quartos = 0;
    int suites = 0;
    int banheiros = 0;
    int vagas = 0;
    bool mobiliado = false;
    QString codigo_ibge;
    QString codigo; // o código do anúncio no site
    QString url;
    QString situacao_servidor;
    QString motivo_fora_do_portal;
    bool no_portal = false;
    QString alterado_em;
    QString enviado_em;
    QList<Foto> fotos; // por ordem, depois criado_em
    // Não vazio: o que não foi lido e o texto do banco; o resto ficou nos padrões
    // e não serve para gravar nem para publicar.
    QString naoLido;
};

// O que a publicação precisa do imóvel; vazio sem o imóvel.
struct ImovelResumo
{
    QString tipo, identificacao, endereco, nr, complemento, bairro, cep, cidade, uf;
    double area_m2 = 0;
};

using Par = QPair<QString, QString>; // (código, rótulo)
using Resposta = std::function<void(bool ok, const QString& mensagem)>;

// --- O registro (AnunciosRegistro.cpp) ---

// A frase para o usuário com o que não foi lido, entre parênteses, embaixo.
QString naoLidoNaFrase(const QString& frase, const QString& naoLido);
// O anúncio gravado, ou os padrões tirados do imóvel, do último contrato e da
// venda em aberto (existe = false). Uma leitura que falha fica em `naoLido`.
Anuncio carregar(qint64 idImovel);
// Vazio sem o imóvel; `ok` false (e o texto do banco em `erro`) se não leu.
ImovelResumo lerImovel(qint64 idImovel, bool* ok, QString* erro = nullptr);
// Grava numa transação o anúncio, as medidas do imóvel e a ordem das fotos.
// Um anúncio com `naoLido` é recusado: gravaria os padrões sobre o guardado.
// Num anúncio já gravado a situação e o código do IBGE guardados ficam: só a
// publicação e a retirada do site mudam a situação.
bool salvar(const Anuncio& a, QString* erro = nullptr);
// Só um rascunho: apaga a linha e as fotos numa transação, os arquivos depois.
bool excluir(qint64 idImovel, QString* erro = nullptr);
bool excluirFoto(qint64 idImovel, const QString& idFoto, QString* erro = nullptr);
QString pastaFotos(qint64 idImovel);
// Vazio quando o id não é de 16 dígitos hexadecimais (linhas vêm de outros
// computadores): a foto conta como faltando.
QString caminhoFoto(qint64 idImovel, const QString& idFoto, bool grande);
QList<Par> rotulosTipo();
QList<Par> rotulosNegocio();
QString textoPreco(const Anuncio& a);
// O imóvel mudou: alterado_em do anúncio (o cadastro de imóveis chama).
void marcarAlterado(qint64 idImovel);

// --- As fotos (AnunciosFotos.cpp) ---

inline constexpr int maximoFotos = 20;
inline constexpr int ladoGrande = 1600;
inline constexpr int bytesGrande = 614400;
inline constexpr int ladoPequena = 480;
inline constexpr int bytesPequena = 81920;

// A imagem no quadrado de `lado` (sem aumentar), pintada sobre `fundo` (branco
// dá RGB sem transparência; transparente guarda o alfa).
QImage encaixar(const QImage& imagem, int lado, const QColor& fundo);
// A imagem no formato ("jpg", "png") e qualidade dados; vazio se não deu.
QByteArray codificar(const QImage& imagem, const char* formato, int qualidade = -1);
// JPEG sem transparência (fundo branco), no máximo ladoMax de lado e maxBytes,
// na primeira qualidade de 85 a 40 que cabe; vazio se nenhuma coube.
QByteArray gerarJpeg(const QImage& imagem, int ladoMax, int maxBytes);
// true quando não é um JPEG limpo (sem APP1 antes do início da imagem).
bool temMetadados(const QByteArray& bytes);
// O id da foto nova do anúncio (vazio na falha, com o motivo em `erro`).
QString importarFoto(
    qint64 idImovel, const QString& caminho, QString* erro = nullptr, int* ladoMaior = nullptr);
// O id de um par: os 16 primeiros dígitos do SHA-256 do JPEG grande.
QString idDaFoto(const QByteArray& jpegGrande);
// Grava os bytes por inteiro no caminho, sem deixar pela metade o que já estava lá.
bool gravarArquivo(const QString& caminho, const QByteArray& bytes);
// Uma foto nova que vem de fora (anúncio, vistoria), lida com o limite do
// leitor de imagens e preparada em par.
struct FotoEmPar
{
    QByteArray grande;
    QByteArray pequena;
    QString id;
    int ladoMaior = 0;
    // O motivo para o usuário; vazio quando deu.
    QString erro;
};
// `ladoMinimo`: recusa a foto cujo lado menor fica abaixo dele.
FotoEmPar prepararFoto(const QString& caminho, int ladoMinimo = 0);
// Grava o par (o grande primeiro); na falha, `erro` diz qual arquivo.
bool gravarPar(const FotoEmPar& par, const QString& arquivoGrande, const QString& arquivoPequeno,
    QString* erro);

// --- A vitrine (AnunciosVitrine.cpp) ---

struct Vitrine
{
    QString nome, creci, whatsapp, email;
    bool portal = true;
    QString modelo = QStringLiteral("classico");
    QString dominio;
    bool formularios = false;
    QString slug, url_vitrine, dominio_url;
};

// `ok` false (com o motivo em `erro`) quando as configurações não foram lidas.
Vitrine carregarVitrine(bool* ok, QString* erro);
// Grava as chaves da vitrine numa transação; false (e `erro`) se não gravou.
bool salvarVitrine(const Vitrine& v, QString* erro = nullptr);
// O domínio próprio normalizado; `valido` diz se serve (vazio serve).
QString validarDominio(const QString& entrada, bool* valido = nullptr);
// Os domínios do fornecedor, que não servem de domínio próprio (cfg_app
// "anuncio_dominios_fornecedor", separados por vírgula; padrão: o do site).
QStringList dominiosDoFornecedor(bool* ok, QString* erro);
// O endereço do site do fornecedor (VINDARA_SITE_URL), sem "/" no fim.
QString urlDoSite();
QJsonObject payloadVitrine(const Vitrine& v);
// Guarda o que a resposta do envio da vitrine traz (slug, endereços, domínio).
void anotarVitrine(const QJsonObject& resposta);
void enviarVitrine(QNetworkAccessManager* rede, Resposta callback);
void enviarLogotipoSeMudou(QNetworkAccessManager* rede, Resposta callback);

// --- A publicação (AnunciosEnvio.cpp) ---

// Publica ("publicado") ou pausa ("pausado") o anúncio. O callback roda uma
// vez só, sempre depois que enviar voltou, também quando a rede some no meio
// ("Cancelado.", ou (true, "") se o site já tinha aceitado e o computador já
// tinha anotado).
void enviar(
    QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao, Resposta callback);
// O que falta para publicar, já em frase ("Falta ..."); vazio: nada falta.
QString oQueFalta(const Anuncio& a, const Vitrine& v, const ImovelResumo& imovel);
// O corpo do anúncio para o serviço, com a situação pedida. `ok` false (e o
// motivo em `erro`) quando algo do imóvel ou do corretor não foi lido: um
// anúncio não vai ao site com os dados em branco.
QJsonObject payloadAnuncio(
    const Anuncio& a, const QString& situacao, bool* ok, QString* erro = nullptr);
// A foto do corretor para o site (JPEG de até 200 KiB); vazia sem foto marcada.
// `ok` false (e o texto do banco em `erro`) quando a foto não foi lida.
QByteArray fotoDoCorretor(qint64 idCorretor, bool* ok, QString* erro = nullptr);

// --- O site: estado, retirada, modelos, fotos e mensagens (AnunciosServidor.cpp) ---

using RespostaConferir
    = std::function<void(bool ok, bool clienteLiberado, const QString& mensagem)>;
// Copia o estado dos anúncios no site para anuncios, numa transação.
void conferir(QNetworkAccessManager* rede, RespostaConferir callback = {});
// O mesmo com a resposta de GET /v1/anuncios já em mãos.
bool gravarEstado(const QJsonObject& resposta, QString* erro = nullptr);
void tirarDoAr(QNetworkAccessManager* rede, qint64 idImovel, Resposta callback);
void atualizarModelos(QNetworkAccessManager* rede, Resposta callback);
void baixarFotos(QNetworkAccessManager* rede, qint64 idImovel, Resposta callback);
QString mensagemErro(int status, const QString& codigo, const QString& erroRede);

// --- A lista da tela dos anúncios (AnunciosLista.cpp) ---

// Uma linha da lista: o anúncio (sem as medidas e as fotos), a descrição do
// imóvel, quantas fotos tem e a locação ("Disponível" ou "Alugado para ...").
struct LinhaDaLista
{
    Anuncio anuncio;
    QString descricao;
    int fotos = 0;
    QString locacao;
    bool alugado() const;
};
// Os anúncios de imóveis cadastrados, o mudado por último primeiro, em poucas
// consultas para a lista toda. `ok` false (e o texto em `erro`): não serve.
QList<LinhaDaLista> linhasDaLista(bool* ok, QString* erro = nullptr);
// A busca (já sem os espaços das pontas) na descrição, no título ou no código,
// sem diferenciar maiúsculas; vazia casa com tudo.
bool casaComBusca(const LinhaDaLista& linha, const QString& busca);
// O texto da coluna "Anúncio" e a cor dele (vazia: a da lista).
QPair<QString, QString> situacaoNaLista(const Anuncio& a, bool alugado);
// Mudou depois do último envio (textos de data comparados; vazio é o menor).
bool mudouDepoisDeEnviado(const Anuncio& a);
// O que a ficha do anúncio mostra do cadastro do imóvel ("2 sala(s)", "área
// total 1.200 m²", "mapa"...), na ordem; vazio sem nada (ou sem o imóvel).
// `ok` false (e o texto do banco em `erro`) quando o cadastro não foi lido.
QStringList resumoDoCadastro(qint64 idImovel, bool* ok, QString* erro = nullptr);

// --- Endereços da internet (AnunciosEndereco.cpp) ---

// Abre no navegador um endereço http ou https; qualquer outro é recusado
// (false), sem abrir nada.
bool abrirEndereco(const QString& endereco);

// --- Depois que as fichas de baixo gravam (AnunciosAposGravarAcoes.cpp) ---

// O anúncio é marcado como alterado e, se publicado e a pessoa pode publicar,
// vai de novo ao site por `envio`.
using Envio = std::function<void(
    QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao, Resposta resposta)>;
void registrarNosCadastros(const Envio& envio = enviar);
// O que os anúncios põem nos contratos: gravado um contrato novo de imóvel
// publicado, pergunta se pausa o anúncio e o manda por `envio`.
void registrarNosContratos(const Envio& envio = enviar);
// O que impede apagar uma pessoa ou um imóvel: os anúncios e os interessados
// (AnunciosVerificacoes.cpp).
void registrarVerificacoes();

} // namespace Anuncios
