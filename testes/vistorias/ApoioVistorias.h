#pragma once

#include "Apoio.h"
#include "Caixas.h"
#include "ModelosDocumento.h"
#include "Simulador.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "Vistorias.h"

#include <QList>

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

// O que os testes das vistorias montam: um imóvel com contrato e imagens de
// fotos feitas à mão.
namespace ApoioVistorias {

// As caixas guardadas em `caixas` e respondidas pela frente de `respostas`
// (0 quando acabam); os documentos emitidos não abrem arquivo.
inline void responderCaixas(QList<Caixas::Pedido>& caixas, QList<int>& respostas)
{
    caixas.clear();
    respostas.clear();
    Caixas::definirRespondedor([&caixas, &respostas](const Caixas::Pedido& p) {
        caixas << p;
        return respostas.isEmpty() ? 0 : respostas.takeFirst();
    });
    ModelosDocumento::Config c;
    c.abrirArquivo = [](const QString&) { return true; };
    ModelosDocumento::configurar(c);
}

// Imóvel `idImovel` do tipo e contagens dados, com o contrato `idContrato`.
inline bool contrato(qint64 idContrato, qint64 idImovel,
    const QString& tipo = QStringLiteral("casa"), int quartos = 2, int suites = 0,
    int banheiros = 1, int vagas = 0)
{
    return Apoio::sql(
               QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, quartos, suites, "
                              "banheiros, vagas) VALUES (?, ?, 'Casa do teste', ?, ?, ?, ?)"),
               {idImovel, tipo, quartos, suites, banheiros, vagas})
        && Apoio::sql(
            QStringLiteral(
                "INSERT INTO contratos (id, id_imovel, inicio) VALUES (?, ?, '2024-01-10')"),
            {idContrato, idImovel});
}

// Uma leitura das vistorias que pede `ok` e `erro`; a que falha reprova o teste.
template <typename Ler> auto lido(Ler ler)
{
    bool ok = false;
    QString erro;
    auto r = ler(&ok, &erro);
    if (!ok)
        QTest::qFail(qPrintable(QStringLiteral("a leitura falhou: ") + erro), __FILE__, __LINE__);
    return r;
}

inline QList<Vistorias::Par> pares(qint64 idSaida)
{
    return lido([idSaida](bool* ok, QString* e) { return Vistorias::pares(idSaida, ok, e); });
}

inline Vistorias::Comparacao comparar(qint64 idSaida)
{
    return lido([idSaida](bool* ok, QString* e) { return Vistorias::comparar(idSaida, ok, e); });
}

inline QList<Vistorias::Diferenca> diferencas(qint64 idVistoria)
{
    return lido(
        [idVistoria](bool* ok, QString* e) { return Vistorias::diferencas(idVistoria, ok, e); });
}

inline QList<Vistorias::Reparo> reparosDaSaida(qint64 idContrato)
{
    return lido([idContrato](
                    bool* ok, QString* e) { return Vistorias::reparosDaSaida(idContrato, ok, e); });
}

// As colunas "estrago" (o comando que faz a leitura falhar) e "motivo" (o
// começo do texto que a falha dá), com as duas linhas que estragam os itens:
// a tabela inteira (a leitura da entrada) e a coluna do reparo (a da saída).
inline void estragosDosItens()
{
    QTest::addColumn<QString>("estrago");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("os itens da entrada") << "ALTER TABLE vistoria_itens RENAME TO fora"
                                         << "Não consegui ler os itens da vistoria de entrada: ";
    QTest::newRow("os itens da saída")
        << "ALTER TABLE vistoria_itens RENAME COLUMN valor_reparo TO fora"
        << "Não consegui ler os itens da vistoria: ";
}

// Quem usa, com o nível dado em "contratos".
inline Usuarios::Usuario usuario(int nivel)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("teste");
    u.permissoes = {{QStringLiteral("contratos"), nivel}};
    return u;
}

// O editor aberto com o link busca uma vez logo de saída (300 ms depois): espera
// essa busca acabar. A busca pedida enquanto ela anda não faz nada, calada.
inline bool esperarAPrimeiraBusca(const Simulador& sim, const QString& codigo)
{
    const QString pagina
        = QStringLiteral("/v1/vistorias/campo/") + codigo + QStringLiteral("/lancamentos");
    return Apoio::esperar([&sim, &pagina] {
        bool pediu = false;
        for (const Simulador::Pedido& p : sim.pedidos())
            pediu = pediu || (p.metodo == "GET" && p.caminho == pagina);
        return pediu && !VistoriaCampo::recebendo();
    });
}

// Uma imagem de tons que variam (a semelhança precisa de variância), com a
// semente mudando o desenho.
inline QImage imagem(int semente, int largura = 360, int altura = 270)
{
    QImage im(largura, altura, QImage::Format_RGB32);
    for (int y = 0; y < altura; ++y)
        for (int x = 0; x < largura; ++x) {
            const int v
                = ((x * (3 + semente)) / 7 + (y * (5 + semente)) / 11 + (x * y) % (17 + semente))
                % 256;
            im.setPixel(x, y, qRgb(v, (v * 7 + semente * 31) % 256, 255 - v));
        }
    return im;
}

} // namespace ApoioVistorias
