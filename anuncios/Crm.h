#pragma once
// Os interessados (leads) e as suas atividades.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlRecord;

// Quem procura um imóvel para alugar ou comprar: o cadastro, a etapa, o perfil
// do que procura e o histórico de atividades (tabelas crm_interessados e
// crm_atividades), a vinda dos formulários do site e os imóveis que combinam.
// Tudo na conexão padrão e na thread da interface, sem janelas: as telas
// mostram os textos de erro que as funções devolvem. Dinheiro em centavos.
namespace Crm {

using Par = QPair<QString, QString>; // (código, rótulo)

// Um interessado.
struct Interessado
{
    qint64 id = 0; // 0: ainda não gravado
    QString nome;
    QString celular; // como digitado
    QString email;
    QString contatoPreferido = QStringLiteral("whatsapp");
    QString origem = QStringLiteral("balcao");
    QString negocio = QStringLiteral("aluguel"); // "aluguel", "venda", "ambos"
    QString etapa = QStringLiteral("novo");
    qint64 idCorretor = 0;
    qint64 idPessoa = 0;
    qint64 idImovelInteresse = 0;
    QStringList tipos; // códigos de tipo de imóvel
    QString cidade;
    QString uf;
    QString bairros; // separados por vírgula
    qint64 valorMin = 0; // centavos; 0: sem limite
    qint64 valorMax = 0;
    int quartos = 0;
    int vagas = 0;
    QString observacoes;
    QString motivoPerda;
    QDateTime consentimentoEm;
    QString consentimentoTexto;
    QString idServidor; // o id do site; vazio para quem foi digitado aqui
    QDateTime criadoEm;
    QDateTime atualizadoEm;
    QDateTime ultimoContato; // só listar: a última atividade feita
    QDateTime proximaAtividade; // só listar: a próxima marcada, de agora em diante
};

// Uma atividade de um interessado: nota, ligação, visita... feita ou marcada.
struct Atividade
{
    qint64 id = 0;
    qint64 idInteressado = 0;
    QDateTime em;
    QString tipo = QStringLiteral("nota");
    QString descricao;
    qint64 idImovel = 0; // 0: nenhum
    QDateTime agendadoPara; // nulo: não marcada
    bool feito = true;
    QString login;
};

// Uma atividade da agenda, com o nome do interessado.
struct ItemAgenda : Atividade
{
    QString nomeInteressado;
};

// --- Textos, horas e vocabulários (Crm.cpp) ---

// A chave de busca: sem acentos, minúsculas, espaços simplificados.
QString normalizar(const QString& texto);
// "yyyy-MM-dd HH:mm:ss" (vazio para nulo ou inválido).
QString textoDataHora(const QDateTime& dataHora);
// O inverso; vazio dá nulo, e o que não se lê nem como ISO dá inválido.
QDateTime lerDataHora(const QString& valor);

QList<Par> etapas();
QList<Par> negocios();
QList<Par> tiposAtividade();
QList<Par> origens();
QList<Par> contatos();
QString nomeDaEtapa(const QString& codigo); // o próprio código quando não conhece
QString nomeDoTipoAtividade(const QString& codigo);
// O rótulo do código na lista, ou o próprio código.
QString rotulo(const QList<Par>& lista, const QString& codigo);
bool etapaFechada(const QString& codigo); // "fechado" ou "perdido"

// O texto do consentimento guardado quando não veio outro.
inline const QString consentimentoNoBalcao = QStringLiteral("Registrado à mão no Vindara.");
inline const QString consentimentoDoSite
    = QStringLiteral("Autorizado no formulário de contato do site.");

// --- Interessados e atividades (CrmRegistro.cpp) ---

// O interessado da linha de um "SELECT * FROM crm_interessados".
Interessado lerInteressado(const QSqlRecord& linha);
// O gravado, ou um interessado com os padrões e id 0 quando não existe. `ok`
// false (com o motivo em `erro`) só quando o banco não foi lido: então o
// interessado vazio não é a resposta, e quem chama diz que não leu.
Interessado carregar(qint64 id, bool* ok, QString* erro);
// Insere (id 0 ou menos) ou atualiza; o id gravado, ou 0 com o motivo em `erro`.
// O registro passado não muda: quem inseriu pega o id novo no retorno.
qint64 salvar(const Interessado& interessado, QString* erro = nullptr);
// Apaga o interessado e todas as atividades dele, tudo ou nada.
bool excluir(qint64 id, QString* erro = nullptr);
// Os interessados da etapa (vazia: qualquer; soAbertos: só as abertas) que a
// busca acha (nome, e-mail, dígitos do celular, bairros), o mais mexido
// primeiro, com o último contato e a próxima atividade. Vazia se a consulta falhar.
QList<Interessado> listar(const QString& etapa, const QString& busca, bool soAbertos, bool* ok);
// A pessoa do cadastro que é o interessado: a ligada, uma com o mesmo celular
// ou e-mail, ou uma nova. 0 na falha (também quando o interessado não foi
// lido), e então nada fica gravado.
qint64 cadastrarComoPessoa(qint64 idInteressado, QString* erro = nullptr);

// Insere a atividade (carimbada com a hora de agora e o login) e sobe o
// interessado na lista, numa transação; o id novo, ou 0 com o motivo.
qint64 registrarAtividade(const Atividade& atividade, QString* erro = nullptr);
// O mesmo sem transação própria, para quem já tem a sua (a página do site);
// sem `subir`, atualizado_em fica (o interessado acabou de ser gravado).
qint64 inserirAtividade(const Atividade& atividade, QString* erro = nullptr, bool subir = true);
// false, com o motivo em `erro`, quando o banco recusou.
bool marcarFeito(qint64 idAtividade, bool feito, QString* erro = nullptr);
bool excluirAtividade(qint64 idAtividade, QString* erro = nullptr);
// As atividades do interessado, a mais recente primeiro (a hora marcada vale
// quando há); `ok` false (e a lista vazia) se a leitura falhou.
QList<Atividade> historico(qint64 idInteressado, bool* ok);
// As atividades abertas marcadas entre `de` e `ate` (inclusive), de todos os
// interessados, pela hora marcada; `ok` false (e a lista vazia) se a leitura falhou.
QList<ItemAgenda> agenda(const QDateTime& de, const QDateTime& ate, bool* ok);

// O endereço do WhatsApp (VINDARA_WHATSAPP_URL) que abre a conversa com o
// número e o texto já escrito.
QString linkWhatsApp(const QString& celular, const QString& texto);

// --- A vinda dos formulários do site (CrmImportacao.cpp) ---

using FimImportacao = std::function<void(bool ok, int novos, const QString& mensagem)>;
// Traz do site, página por página, os interessados novos. Volta na hora e
// chama `aoTerminar` uma vez só. Cada página é gravada numa transação: se um
// interessado não grava, nada da página fica, nada é confirmado e a próxima
// busca pede a página de novo.
void importarDoSite(FimImportacao aoTerminar);
// true enquanto uma busca corre.
bool importando();

// --- Imóveis que combinam (CrmCompativeis.cpp) ---

// Uma oferta (aluguel ou venda) de um imóvel que serve ao perfil.
struct ImovelCompativel
{
    qint64 idImovel = 0;
    QString descricao;
    QString bairro;
    QString cidade;
    QString tipo; // o rótulo do tipo
    QString negocio; // "aluguel" ou "venda"
    qint64 valor = 0; // centavos; 0: sem valor
    int quartos = 0;
    int vagas = 0;
    QString url; // só do anúncio publicado
    int pontos = 0; // 0 a 8
};

// As ofertas que servem ao perfil, as que mais combinam primeiro e, entre
// iguais, a mais barata. Vazia se a consulta falhar.
QList<ImovelCompativel> imoveisCompativeis(const Interessado& interessado, bool* ok);
// A mensagem do WhatsApp com as ofertas na ordem dada.
QString mensagemImoveis(const Interessado& interessado, const QList<ImovelCompativel>& itens);

} // namespace Crm
