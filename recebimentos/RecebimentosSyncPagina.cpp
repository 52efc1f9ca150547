// A baixa de uma página em fatias, do laço de eventos, na conexão padrão.
#include "AndamentoDaBaixa.h"
#include "CfgApp.h"
#include "RecebimentosSync.h"
#include "RecebimentosSyncInterno.h"
#include "Transacao.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace RecebimentosSync {

namespace {

const QString chaveCursor = QStringLiteral("recebimentos_desde");

// Bem abaixo do que se sente na tela, mesmo com a máquina carregada. A
// transação não fica aberta entre as fatias: a conexão é de todas as telas, e
// o que outra gravasse no intervalo entraria nela.
constexpr int fatiaPadraoMs = 30;

int& fatiaMs()
{
    static int ms = fatiaPadraoMs;
    return ms;
}

struct Baixa
{
    Pagina pagina;
    Contagem contagem;
    std::function<void(Contagem, FimDaPagina)> fim;
    int proximo = 0;
    bool falhou = false;
    QString marca;
};

QString registradoEm(const Baixa& b, int i)
{
    return b.pagina.pagamentos.at(i).toObject().value(QStringLiteral("registrado_em")).toString();
}

// O primeiro que falha marca o cursor; sem a hora do registro, ele fica onde o
// pedido começou: com a hora de um pagamento seguinte este ficaria para trás.
void marcarFalha(Baixa& b, int i)
{
    if (b.falhou)
        return;
    b.falhou = true;
    b.marca = registradoEm(b, i);
    if (b.marca.isEmpty())
        b.marca = b.pagina.cursor;
}

QString cursorDepois(const Baixa& b)
{
    return b.falhou ? b.marca : b.pagina.proximo;
}

void gravarCursor(const Baixa& b)
{
    const QString novo = cursorDepois(b);
    QString erro;
    if (!novo.isEmpty() && novo != b.pagina.cursor && !CfgApp::gravar(chaveCursor, novo, &erro))
        qWarning() << "[Recebimentos] gravar o cursor dos pagamentos:" << erro;
}

// Os pagamentos que cabem no tempo da fatia, numa transação; true com o COMMIT
// feito. Sem ele nada da fatia ficou, e o primeiro dela marca o cursor.
bool tratarFatia(Baixa& b, Efeitos* efeitos)
{
    QElapsedTimer relogio;
    relogio.start();
    const int primeiro = b.proximo;
    const int total = int(b.pagina.pagamentos.size());
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        qWarning() << "[Recebimentos] falha na baixa dos pagamentos:" << t.erro();
        if (primeiro < total) {
            marcarFalha(b, primeiro);
            ++b.proximo;
        }
        return false;
    }
    while (b.proximo < total) {
        const int i = b.proximo++;
        if (!tratarNaTransacao(b.pagina.pagamentos.at(i).toObject(), efeitos))
            marcarFalha(b, i);
        if (efeitos->transacaoPerdida || relogio.elapsed() >= fatiaMs())
            break;
    }
    if (b.proximo >= total && !efeitos->transacaoPerdida) {
        parar(QStringLiteral("antes_do_cursor"));
        gravarCursor(b);
    }
    parar(QStringLiteral("antes_de_confirmar"));
    if (!efeitos->transacaoPerdida && t.confirmar())
        return true;
    qWarning() << "[Recebimentos] falha na baixa dos pagamentos" << primeiro + 1 << "a" << b.proximo
               << "da página -" << t.erro();
    if (primeiro < total)
        marcarFalha(b, primeiro);
    return false;
}

void fatia(const std::shared_ptr<Baixa>& b)
{
    Efeitos efeitos;
    const bool confirmada = tratarFatia(*b, &efeitos);
    if (confirmada)
        aplicar(efeitos, &b->contagem);
    const int total = int(b->pagina.pagamentos.size());
    if (b->proximo < total) {
        AndamentoDaBaixa::instancia()->informar(b->proximo, total);
        parar(QStringLiteral("entre_fatias"));
        QTimer::singleShot(0, notificador(), [b] { fatia(b); });
        return;
    }
    if (confirmada)
        parar(QStringLiteral("pagina_confirmada"));
    AndamentoDaBaixa::instancia()->encerrar();
    FimDaPagina f;
    f.falhou = b->falhou;
    // Sem o último COMMIT o cursor ficou o do pedido.
    const QString novo = cursorDepois(*b);
    f.cursor = confirmada && !novo.isEmpty() ? novo : b->pagina.cursor;
    b->fim(std::move(b->contagem), f);
}

} // namespace

void definirFatia(int milissegundos)
{
    fatiaMs() = milissegundos < 0 ? fatiaPadraoMs : milissegundos;
}

void baixarPagina(
    const Pagina& pagina, Contagem contagem, std::function<void(Contagem, FimDaPagina)> fim)
{
    auto b = std::make_shared<Baixa>();
    b->pagina = pagina;
    b->contagem = std::move(contagem);
    b->fim = std::move(fim);
    if (!pagina.pagamentos.isEmpty())
        AndamentoDaBaixa::instancia()->informar(0, int(pagina.pagamentos.size()));
    // Já a primeira fatia sai do laço de eventos: quem chama volta na hora.
    QTimer::singleShot(0, notificador(), [b] { fatia(b); });
}

} // namespace RecebimentosSync
