// O serviço do fornecedor que leva uma vistoria ao celular do vistoriador
// (/v1/vistorias/campo). Guarda só o código, a validade, o pacote cifrado e os
// envios do celular: nada da vistoria em claro. Estado em
// Simulador::estado()["vistoria_campo/<código>"] (validade, pacote, aberto_em,
// lançamentos [{seq, id, tipo}]); os testes põem aberto_em e lançamentos à
// mão. Falhas (404, 413, sem resposta, demora) por roteirizar.
#include "Simulador.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

using Resposta = Simulador::Resposta;
using Pedido = Simulador::Pedido;

QString chave(const QString& codigo)
{
    return QStringLiteral("vistoria_campo/") + codigo;
}

Resposta naoExiste()
{
    return Resposta::json(
        {{QStringLiteral("erro"), QStringLiteral("link_inexistente")},
            {QStringLiteral("mensagem"), QStringLiteral("Este link não existe mais.")}},
        404);
}

bool semToken(const Pedido& p)
{
    const QByteArray a = p.cabecalho("Authorization");
    return !a.startsWith("Bearer ") || a.mid(7).trimmed().isEmpty();
}

const bool registrado
    = Simulador::registrarServico(QStringLiteral("vistoria_campo"), [](Simulador& s) {
          Simulador* sim = &s;
          const auto api = [sim](const QByteArray& metodo, const QString& padrao,
                               std::function<Resposta(const Pedido&, const QStringList&)> rota) {
              sim->rota(metodo, padrao, [rota](const Pedido& p, const QStringList& c) {
                  if (semToken(p))
                      return Resposta::json(
                          {{QStringLiteral("erro"), QStringLiteral("token_invalido")}}, 401);
                  return rota(p, c);
              });
          };

          api("POST", QStringLiteral("/v1/vistorias/campo"),
              [sim](const Pedido& p, const QStringList&) {
                  const QJsonObject pedido = QJsonDocument::fromJson(p.corpo).object();
                  const int dias = qBound(1, pedido.value(QStringLiteral("dias")).toInt(7), 60);
                  const QString codigo = QUuid::createUuid().toString(QUuid::Id128).left(12);
                  const QString expira
                      = QDateTime::currentDateTimeUtc().addDays(dias).toString(Qt::ISODateWithMs);
                  sim->estado().insert(
                      chave(codigo), QVariantMap{{QStringLiteral("expira_em"), expira}});
                  return Resposta::json({{QStringLiteral("codigo"), codigo},
                                            {QStringLiteral("link_base"),
                                                sim->url() + QStringLiteral("/campo/") + codigo},
                                            {QStringLiteral("expira_em"), expira}},
                      201);
              });
          api("PUT", QStringLiteral("/v1/vistorias/campo/([^/]+)/pacote"),
              [sim](const Pedido& p, const QStringList& c) {
                  QVariantMap e = sim->estado().value(chave(c.value(0))).toMap();
                  if (e.isEmpty())
                      return naoExiste();
                  e.insert(QStringLiteral("pacote"), p.corpo);
                  sim->estado().insert(chave(c.value(0)), e);
                  return Resposta::texto(QByteArray(), 204);
              });
          api("GET", QStringLiteral("/v1/vistorias/campo/([^/]+)/lancamentos"),
              [sim](const Pedido& p, const QStringList& c) {
                  const QVariantMap e = sim->estado().value(chave(c.value(0))).toMap();
                  if (e.isEmpty())
                      return naoExiste();
                  const qint64 depois
                      = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
                  const int limite
                      = qMax(1, p.consulta.queryItemValue(QStringLiteral("limite")).toInt());
                  QVariantList saem;
                  bool mais = false;
                  for (const QVariant& l : e.value(QStringLiteral("lancamentos")).toList()) {
                      if (l.toMap().value(QStringLiteral("seq")).toLongLong() <= depois)
                          continue;
                      if (saem.size() == limite) {
                          mais = true;
                          break;
                      }
                      saem << l;
                  }
                  return Resposta::json(
                      {{QStringLiteral("lancamentos"), saem}, {QStringLiteral("mais"), mais}});
              });
          api("GET", QStringLiteral("/v1/vistorias/campo/([^/]+)"),
              [sim](const Pedido&, const QStringList& c) {
                  const QVariantMap e = sim->estado().value(chave(c.value(0))).toMap();
                  if (e.isEmpty())
                      return naoExiste();
                  return Resposta::json(
                      {{QStringLiteral("expira_em"), e.value(QStringLiteral("expira_em"))},
                          {QStringLiteral("pendentes"),
                              e.value(QStringLiteral("lancamentos")).toList().size()},
                          {QStringLiteral("aberto_em"),
                              e.value(QStringLiteral("aberto_em")).toString()}});
              });
          api("DELETE", QStringLiteral("/v1/vistorias/campo/([^/]+)"),
              [sim](const Pedido&, const QStringList& c) {
                  if (!sim->estado().contains(chave(c.value(0))))
                      return naoExiste();
                  sim->estado().remove(chave(c.value(0)));
                  return Resposta::texto(QByteArray(), 204);
              });
      });

} // namespace
