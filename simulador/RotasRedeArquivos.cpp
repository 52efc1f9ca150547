// Arquivos da rede do escritório (/v1/sync/arquivos/<chave>): o serviço guarda
// corpos cifrados sob a chave dada, sem entender o que levam. Estado em
// Simulador::estado():
//   "rede/<ID>/arquivos"           chave -> sha256 do corpo guardado
// Chave que os testes ligam:
//   "rede/<ID>/arquivos_maximo"    corpos acima destes bytes voltam 413
// As outras falhas (500, sem resposta) por roteirizar.
#include "RedeSimulada.h"

namespace {

using namespace RedeSimulada;
using Pedido = Simulador::Pedido;
using Resposta = Simulador::Resposta;

QString nomeDoArquivo(const QString& id, const QString& chave)
{
    return QStringLiteral("arquivo-") + id + QLatin1Char('-') + chave;
}

const bool registrado
    = Simulador::registrarServico(QStringLiteral("rede-arquivos"), [](Simulador& s) {
          Simulador* sim = &s;

          s.rota("PUT", QStringLiteral("/v1/sync/arquivos/([0-9a-f]{64})"),
              comComputador(
                  sim, [sim](const QString& id, qint64, const Pedido& p, const QStringList& c) {
                      if (p.corpo.isEmpty()
                          || QString::fromLatin1(p.cabecalho("X-Conteudo-Sha256")).toLower()
                              != sha(p.corpo))
                          return erro(400, QStringLiteral("sha256_divergente"));
                      const qint64 maximo
                          = sim->estado().value(chave(id, "arquivos_maximo")).toLongLong();
                      if (maximo > 0 && p.corpo.size() > maximo)
                          return erro(413, QStringLiteral("arquivo_grande"));
                      if (!gravar(nomeDoArquivo(id, c.value(0)), p.corpo))
                          return erro(500, QStringLiteral("falha_ao_guardar"));
                      QVariantMap arquivos = sim->estado().value(chave(id, "arquivos")).toMap();
                      arquivos.insert(c.value(0), sha(p.corpo));
                      sim->estado().insert(chave(id, "arquivos"), arquivos);
                      return Resposta::json({}, 201);
                  }));

          s.rota("GET", QStringLiteral("/v1/sync/arquivos/([0-9a-f]{64})"),
              comComputador(
                  sim, [sim](const QString& id, qint64, const Pedido&, const QStringList& c) {
                      if (!sim->estado().value(chave(id, "arquivos")).toMap().contains(c.value(0)))
                          return erro(404, QStringLiteral("nao_encontrado"));
                      return Resposta::texto(
                          ler(nomeDoArquivo(id, c.value(0))), 200, "application/octet-stream");
                  }));
      });

} // namespace
