#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// PROVISÓRIO: o link do celular de uma vistoria no serviço do fornecedor. Por
// ora cria, consulta, manda um pacote vazio, conta os envios do celular e
// encerra; o pacote cifrado com os cômodos e a aplicação do que o celular
// mandou chegam com a vistoria pelo celular.
namespace VistoriaCampo {

struct Sessao
{
    bool existe = false;
    qint64 id_vistoria = 0;
    QString codigo;
    QString chave; // 32 bytes em Base64
    QString link_base;
    QString expira_em;
    qint64 ultima_seq = 0;
};

struct Recebido
{
    int itens = 0;
    int fotos = 0;
    int comodos = 0;
    bool cabecalho = false;
    int ilegiveis = 0;

    bool algo() const { return itens || fotos || comodos || cabecalho; }
};

Sessao carregarSessao(qint64 idVistoria);
// Base64 com o alfabeto de URL e sem os "=".
QString base64Url(const QByteArray& bytes);
// link_base + "#" + a chave: a chave vai no fragmento, que não sai do celular.
QString link(const Sessao& s);

bool recebendo();
void receber(qint64 idVistoria,
    const std::function<void(bool ok, const Recebido& r, const QString& erro)>& resposta);
QString resumo(const Recebido& r);
void situacao(qint64 idVistoria,
    const std::function<void(bool ok, const QString& abertoEm, int pendentes, const QString& erro)>&
        resposta);
void encerrar(qint64 idVistoria, const std::function<void(bool ok, const QString& erro)>& resposta);
void criar(
    qint64 idVistoria, int dias, const std::function<void(bool ok, const QString& erro)>& resposta);
void atualizarPacote(
    qint64 idVistoria, const std::function<void(bool ok, const QString& erro)>& resposta);

} // namespace VistoriaCampo
