#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// Os avisos automáticos a quem paga: o lembrete antes do vencimento e a
// cobrança do que venceu, por e-mail e WhatsApp, pelo serviço do fornecedor.
namespace Avisos {

// ---- Configuração e portão (AvisosConfig.cpp) ----

struct Config
{
    bool ativo = false;
    int diasLembrete = 3;
    int diasCobranca = 7;
};

// Lida sempre de novo das configurações do escritório; não limita os números.
// `ok` false (com o motivo em `erro`) quando não foi lida: nada sai por ela.
Config configuracao(bool* ok, QString* erro);
// Grava ligado, lembrete (0..15) e cobrança (0..30).
void salvarConfiguracao(const Config& config);
// Vazio quando os avisos podem sair agora; senão o motivo, para a pessoa ler.
QString motivoBloqueio(bool ignorarHorario);
// Há uma rodada de avisos saindo neste processo.
bool rodando();

// O celular e o e-mail da primeira linha do cadastro do escritório (vazios sem
// linha): para onde vai o teste dos avisos. false (e `erro`) quando não foram lidos.
bool contatoDoEscritorio(QString& celular, QString& email, QString* erro);

// O relógio dos avisos (hora do portão, datas do registro e das chaves): o da casa.
QDateTime agora();

// ---- Seleção dos avisos devidos (AvisosPendentes.cpp) ----

struct Pendente
{
    QString tipo; // "lembrete" ou "cobranca"
    QString referencia; // "C-<contrato>" ou "U-<cota>"
    QString competencia; // "yyyy-MM"
    qint64 idPessoa = 0;
    QString nome;
    QString email;
    QString celular; // normalizado
    bool avisarEmail = false;
    bool avisarWhats = false;
    QString assunto; // "aluguel" ou "condominio"
    QString imovel;
    QDate vencimento;
    qint64 valorCentavos = 0;
};

// Uma linha de avisos_log lida de volta.
struct Registro
{
    QString dataHora;
    QString tipo;
    QString canal;
    QString referencia;
    QString competencia;
    QString nome;
    QString destino;
    QString detalhe;
    qint64 valorCentavos = 0;
    bool sucesso = false;
    qint64 idPessoa = 0;
};

// Os avisos que estão na vez em `hoje`; `ok` false (e a lista vazia) se
// alguma leitura falhou: nada sai de uma lista pela metade.
QList<Pendente> pendentes(const QDate& hoje, bool* ok);
bool lerContato(Pendente& p);
// ultimo_em de avisos_controle; inválido quando não há linha.
QDateTime ultimoEnvio(const QString& tipo, const QString& referencia, const QString& competencia,
    bool* ok, QString* erro = nullptr);
// O aviso da linha do registro como sairia hoje (pelo canal da linha).
bool pendenteDe(const Registro& r, Pendente& p, QString& erro);

// ---- Envio (AvisosEnvio.cpp) ----

using AoTerminar = std::function<void(int enviados, int falhas)>;

// Uma linha de avisos_log.
void registrar(const Pendente& p, const QString& canal, bool sucesso, const QString& detalhe,
    const QString& avisoId);
// O texto de um pedido que não deu certo.
QString textoDoErro(int status, const QJsonObject& resposta, const QString& erro);
QNetworkAccessManager* rede();

// A rodada automática: a janela principal chama a cada 30 minutos. Sem
// rodada começada, `aoTerminar` (pode ser vazio) recebe (0, 0) na hora.
void rodar(AoTerminar aoTerminar, bool ignorarHorario);
// Uma rodada sobre a lista escolhida pela pessoa (ignora só a hora).
void enviar(const QList<Pendente>& lista, AoTerminar aoTerminar);

// ---- Histórico (AvisosHistorico.cpp) ----

struct Falha
{
    Registro registro;
    bool podeMandar = false;
    Pendente pendente;
    QString motivo;
};

struct FalhaResumida
{
    Pendente pendente;
    QString quando; // "dd/MM/yyyy HH'h'mm"
    QString detalhe;
};

// As últimas `limite` linhas do registro; `ok` false (e vazia) se a leitura falhou.
QList<Registro> historico(int limite, bool* ok);
// As falhas dos últimos `dias` que nenhuma tentativa depois resolveu; `ok`
// false (e vazia) se o registro ou o que está em aberto não foi lido.
QList<Falha> falhasPendentes(int dias, bool* ok);
// As falhas que dá para mandar de novo e que os avisos do dia não cobrem; `ok`
// como em falhasPendentes.
QList<FalhaResumida> resumoFalhas(const QList<Pendente>& doDia, int dias, bool* ok);

} // namespace Avisos
