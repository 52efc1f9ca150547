#pragma once
// Os chamados de manutenção: o chamado e as suas anotações, a conclusão com o
// custo lançado para quem paga, e o portal (acessos, andamento, autorização do
// locador e os eventos que chegam de lá). Ids de 64 bits; dinheiro em centavos.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QJsonObject;
class QJsonValue;
class QNetworkAccessManager;

namespace Chamados {

struct Chamado
{
    qint64 id = 0; // 0: ainda não gravado
    qint64 id_imovel = 0;
    qint64 id_contrato = 0;
    qint64 id_solicitante = 0;
    QDate aberto_em;
    QString categoria = QStringLiteral("outros");
    QString prioridade = QStringLiteral("normal");
    QString descricao;
    QString situacao = QStringLiteral("aberto");
    QDate agendado_para;
    QString prestador;
    QDate concluido_em;
    qint64 custo = 0; // centavos
    QString quem_paga = QStringLiteral("proprietario");
    qint64 id_lancamento = 0;
    qint64 id_desconto = 0;
    QString competencia_desconto; // "yyyy-MM"
};

struct NotaAndamento
{
    QString em; // "yyyy-MM-dd HH:mm:ss"
    QString login;
    QString texto;
};

struct AcessoPortal
{
    QString id_acesso;
    QString papel; // "inquilino" ou "locador"
    QString link;
    QString expira_em; // ISO 8601
    qint64 id_pessoa = 0;
    qint64 id_contrato = 0;
    bool revogado = false;
};

struct ChamadoPortal
{
    QString id_portal; // vazio: o chamado não veio do portal
    QStringList fotos;
    QString id_autorizacao;
    QString autorizacao; // "", "pendente", "autorizo", "nao_autorizo"
    QString autorizacao_comentario;
    QString autorizacao_em;
};

// --- O chamado (ChamadosModelo.cpp) ---
// Sem linha com o id, o chamado novo (id 0). `ok` false (e `erro`) quando a
// leitura falhou: o chamado vazio então não é um chamado novo.
Chamado carregar(qint64 id, bool* ok, QString* erro);
// Grava (novo: id e dia de abertura voltam no próprio chamado). Conclusão,
// custo e lançamentos só mudam por concluir e reabrir.
bool salvar(Chamado& chamado, QString* erro = nullptr);
// Anotação com a hora e o login de agora; texto aparado, até 1000 letras.
bool anotar(qint64 idChamado, const QString& texto, QString* erro = nullptr);
// As anotações do chamado, da mais velha à mais nova. `ok` false (e `erro`)
// quando a leitura falhou.
QList<NotaAndamento> andamento(qint64 idChamado, bool* ok, QString* erro);
// O login que assina as anotações; a janela registra o dela na partida.
// `ok` false quando o login não pôde ser lido: a anotação não é gravada.
void registrarLogin(std::function<QString(bool* ok)> login);
QString loginAtual(bool* ok);

QString rotuloSituacao(const QString& codigo);
QString rotuloQuemPaga(const QString& codigo);
QString rotuloCategoria(const QString& codigo);
const QList<QPair<QString, QString>>& rotulosCategoria();

// O contrato ativo do imóvel (o de início mais recente); 0 se não há. `ok`
// false (e 0) quando a leitura falhou.
qint64 contratoAtivo(qint64 idImovel, bool* ok);
// O primeiro locatário do contrato; 0 se não há. `ok` false (e 0) quando a
// leitura falhou.
qint64 inquilinoDoContrato(qint64 idContrato, bool* ok);
// Os chamados abertos ou agendados: os urgentes nos 32 bits de cima, todos nos
// de baixo; 0 sem linha. `ok` false (e 0) se a consulta falhar.
qint64 contarAbertos(bool* ok);
QString pastaFotos(qint64 idChamado);

// Os acessos da pessoa, do mais novo ao mais velho. `ok` false (e `erro`)
// quando a leitura falhou.
QList<AcessoPortal> acessosDaPessoa(qint64 idPessoa, bool* ok, QString* erro);
// Se há algum acesso ao portal não revogado; `ok` false quando não leu.
bool temAcessoAoPortal(bool* ok);
// O que o chamado tem do portal; vazio quando não veio de lá. `ok` false (e
// `erro`) quando a leitura falhou.
ChamadoPortal portalDoChamado(qint64 idChamado, bool* ok, QString* erro);
// `ok` false quando a leitura falhou (e o chamado não pode ser dado como novo).
qint64 chamadoDoPortal(const QString& idPortal, bool* ok);
// Os donos do imóvel, da maior parte para a menor: (id da pessoa, nome).
QList<QPair<qint64, QString>> proprietariosDoImovel(qint64 idImovel, bool* ok);

QString descricaoConserto(const Chamado& chamado);
// A frase do que a conclusão vai fazer; vazio (com o motivo) se seria recusada.
QString previaConclusao(
    const Chamado& chamado, qint64 custo, const QString& quemPaga, QString* erro = nullptr);
// Conclui e lança o custo numa transação só; dia nulo é hoje.
bool concluir(qint64 idChamado, const QDate& concluidoEm, qint64 custo, const QString& quemPaga,
    QString* erro = nullptr);
// Volta o concluído para aberto e desfaz o que a conclusão lançou, se o
// dinheiro ainda não andou.
bool reabrir(qint64 idChamado, QString* erro = nullptr);

// --- O portal: pedidos que o usuário começa (ChamadosCliente.cpp) ---
using Fim = std::function<void(bool ok, const QString& mensagem)>;
using FimAcesso = std::function<void(bool ok, const QString& mensagem, const QString& link)>;
using FimEventos = std::function<void(bool ok, int novos, const QString& texto)>;

QNetworkAccessManager* rede();
// O endereço das páginas do portal (VINDARA_PORTAL_URL).
QString enderecoDoPortal();
void criarAcesso(const QString& papel, qint64 idPessoa, qint64 idContrato,
    const QString& enviarLink, FimAcesso fim);
void revogarAcesso(const QString& idAcesso, Fim fim);
void enviarAndamento(qint64 idChamado, const QString& mensagem, Fim fim);
void pedirAutorizacao(qint64 idChamado, qint64 idPessoaLocador, const QString& descricao,
    qint64 valorCentavos, const QString& prestador, const QString& quemPaga, const QString& enviar,
    Fim fim);
QString mensagemErro(int status, const QJsonObject& resposta, const QString& erro);
QString textoEntregaWhatsApp(const QJsonValue& valor);
// O texto como um só pedaço do caminho (nada dele vira "/" nem "..").
QString pedacoDoCaminho(const QString& texto);

// --- O portal: os eventos que chegam de lá (ChamadosEventos.cpp) ---
void receberDoPortal(FimEventos fim);
bool buscando();
// A categoria do chamado que veio do portal.
QString categoriaDoPortal(const QString& texto);
// Se o nome da foto serve de nome de arquivo e de pedaço do caminho, e se
// guarda na lista do chamado (sem vírgula).
bool nomeDeFotoValido(const QString& nome);

// Uma página de eventos do portal como chegou, lida sem banco nem rede
// (ChamadosEventosLeitura.cpp). Números fora do que o JSON guarda sem perda
// (inteiros até 2^53) valem 0; `seq` só vale como inteiro do JSON, de 1 em diante.
struct EventoDoPortal
{
    QString tipo;
    QString idPortal;
    qint64 seq = 0;
    bool apagado = false;
    QStringList fotos;
    qint64 idImovel = 0;
    qint64 idContrato = 0;
    qint64 idPessoa = 0;
    QString idAcesso;
    QString categoria;
    bool urgente = false;
    QString descricao;
    QString horarios;
    QString resposta;
    QString comentario;
    QString texto;
};
struct PaginaDoPortal
{
    QList<EventoDoPortal> eventos;
    qint64 ultimaSeq = 0;
    bool mais = false;
};
PaginaDoPortal lerPaginaDoPortal(const QJsonObject& resposta);

} // namespace Chamados
