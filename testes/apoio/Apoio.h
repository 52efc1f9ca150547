#pragma once

#include "Simulador.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

// Apoio comum aos testes: uma pasta de dados nova por teste, o simulador dos
// serviços de fora em 127.0.0.1 e pequenas esperas por sinais e callbacks.
namespace Apoio {

// Pasta de dados temporária. Enquanto existir, DbLocal::pastaDados() aponta
// para dentro dela (APPIMAGE ligado + XDG_DATA_HOME na pasta) e os arquivos de
// configuração por usuário (QSettings) também ficam nela.
class PastaTeste
{
public:
    PastaTeste();
    ~PastaTeste();
    bool valida() const { return m_dir.isValid(); }
    QString raiz() const { return m_dir.path(); }
    QString dados() const; // o que DbLocal::pastaDados() devolve

private:
    QTemporaryDir m_dir;
    QByteArray m_appimage, m_xdgData, m_xdgConfig;
    bool m_tinhaAppimage, m_tinhaXdgData, m_tinhaXdgConfig;
};

// Pasta de dados nova com o banco aberto por DbLocal::abrir (conexão padrão).
// Fecha e remove a conexão no destrutor.
class BancoTeste
{
public:
    BancoTeste();
    ~BancoTeste();
    bool aberto() const { return m_aberto; }
    QString erro() const { return m_erro; }
    const PastaTeste& pasta() const { return m_pasta; }

private:
    PastaTeste m_pasta;
    bool m_aberto = false;
    QString m_erro;
};

// Simulador iniciado numa porta livre de 127.0.0.1.
std::unique_ptr<Simulador> iniciarSimulador();

// SQL de preparo e de conferência, na conexão padrão, com os valores ligados;
// uma falha vai para o log com o comando.
bool sql(const QString& comando, const QVariantList& valores = {});
// A primeira coluna da primeira linha; inválido se nada veio, "erro: ..." se falhou.
QVariant valor(const QString& comando, const QVariantList& valores = {});
// Uma configuração do escritório (CfgApp::ler), `padrao` quando não gravada;
// "erro: ..." se a leitura falhou.
QString cfg(const QString& chave, const QString& padrao = QString());
// A tabela das configurações do escritório fora do lugar (renomeada): toda
// leitura e gravação do CfgApp falha até devolverConfiguracao().
bool esconderConfiguracao();
bool devolverConfiguracao();
// As linhas como texto: colunas por "|", linhas por "\n" ("erro: ..." se falhou).
QString texto(const QString& comando, const QVariantList& valores = {});
// Tira uma coluna da tabela (com os gatilhos dela, que a citariam): só a
// leitura que usa a coluna falha, o resto da tabela continua lido.
bool tirarColuna(const QString& tabela, const QString& coluna);

// Cria o banco do teste (DbLocal::abrir) com `pessoas` pessoas e o fecha; com
// `copia`, a cópia diária (db-backup) sai antes de mais `depois` pessoas entrarem.
bool bancoComPessoas(int pessoas, bool copia = false, int depois = 0);
// Quantas pessoas há no arquivo de banco (fechado); -1 se não leu.
int pessoasNoArquivo(const QString& arquivo);
// Estraga `paginas` páginas do meio do arquivo de banco (fechado), deixando a
// primeira (o cabeçalho) como está: o banco abre e o quick_check acha o dano.
bool danificarBanco(const QString& arquivo, int paginas, QString* erro);

// Põe este computador na rede de mentira dos portões ("responsavel" ou
// "outro"). Ela só vale com VINDARA_TESTE, que o CTest dá e o programa do
// teste rodado à mão não tem: liga as duas.
void redeDeTeste(const QByteArray& papel);

// Roda o laço de eventos até `pronto()` ou o limite (ms). Devolve pronto().
bool esperar(const std::function<bool()>& pronto, int limiteMs = 10000);
// Roda o laço até que o que já estava na fila (eventos postados e o que foi posto
// com QTimer::singleShot(0), e o que estes puseram por sua vez, `voltas` vezes)
// tenha rodado: para conferir que uma reação que viria na fila não veio.
bool esvaziarFila(int voltas = 3);

// Partes de verdade que um teste usa (chaveiro, poppler, xmllint, openssl...).
// Em scripts/testar e na integração contínua (CI ou VINDARA_EXIGIR_FERRAMENTAS
// definidos) a falta de uma delas é falha; só na máquina de quem desenvolve
// vira QSKIP. Quem chama volta logo quando recebe false:
//     if (!Apoio::exigirFerramenta(QStringLiteral("xmllint")))
//         return;
bool partesExigidas();
// Só diz se o programa está no PATH.
bool temFerramenta(const QString& programa);
// true com o programa no PATH; senão registra a falha (ou o QSKIP) e devolve false.
bool exigirFerramenta(
    const QString& programa, const char* arquivo = __builtin_FILE(), int linha = __builtin_LINE());
// O mesmo para uma parte que não é um programa: `falta` diz o que faltou.
bool exigir(bool presente, const QString& falta, const char* arquivo = __builtin_FILE(),
    int linha = __builtin_LINE());

// O segredo que o cofre de senhas do teste guarda sob (serviço, chave), lido
// de fora do programa pelo secret-tool; vazio quando não há.
QString segredoNoCofre(const QString& servico, const QString& chave);

} // namespace Apoio

// Na função de teste: volta dela quando o programa falta (falha ou QSKIP, como acima).
#define EXIGIR_FERRAMENTA(programa)                                                                \
    do {                                                                                           \
        if (!Apoio::exigirFerramenta((programa), __FILE__, __LINE__))                              \
            return;                                                                                \
    } while (false)
