#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// O que os subsistemas de cima acrescentam ao cadastro de imóveis: painéis da
// ficha do grupo, o que gravar junto com o grupo, outro jeito de abrir um
// imóvel (o lote), o que fazer depois de gravar um imóvel e a situação dos
// lotes na lista. A partida preenche; o cadastro só chama. As verificações e
// cascatas da exclusão ficam em Referencias ("imovel", "grupo").
namespace ImoveisExtensoes {

// Em que pé está a ficha do grupo quando um painel é atualizado.
struct EstadoDoGrupo
{
    qint64 idGrupo = 0; // 0: grupo novo, ainda não gravado
    QString tipo; // "predio", "condominio", "loteamento"
    QString nome;
    bool travado = true; // a ficha está só para ver
    bool editando = false;
};

// Um painel (uma aba) da ficha do grupo.
class PainelDoGrupo : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Lê do banco o que é do painel (0: grupo novo, os padrões); `grupo` são
    // as colunas do grupo, como Imoveis::carregarGrupo as leu.
    virtual void carregar(qint64 idGrupo, const QMap<QString, QString>& grupo)
    {
        Q_UNUSED(idGrupo)
        Q_UNUSED(grupo)
    }
    // A ficha abriu, mudou de trava ou foi gravada: resumos e botões.
    virtual void atualizar(const EstadoDoGrupo& estado) = 0;
    // As chaves do painel na ficha ("@...", ou colunas do grupo que ele mostra):
    // para saber se mudou e para gravar.
    virtual QMap<QString, QString> valores(const QString& tipo) const
    {
        Q_UNUSED(tipo)
        return {};
    }
    // Antes de gravar: false quando a pessoa desistiu.
    virtual bool conferir(const QMap<QString, QString>& valores)
    {
        Q_UNUSED(valores)
        return true;
    }

signals:
    // Um campo do painel mudou.
    void mudou();
    // Uma ação do painel já gravou no banco.
    void gravouNaHora();
    // O painel pede uma unidade nova no grupo.
    void pediuNovoImovel();
};

struct Painel
{
    QString titulo; // o rótulo da aba
    QStringList tipos; // os tipos de grupo em que a aba aparece
    int ordem = 0; // a ordem das abas, depois de "Dados"
    std::function<PainelDoGrupo*(QWidget* pai)> criar;
};
// Registrar de novo com o mesmo título troca o anterior.
void registrarPainelDoGrupo(const Painel& painel);
// Na ordem.
QList<Painel> paineisDoGrupo();

// O que grava as chaves de um painel, dentro da transação do grupo (num
// SAVEPOINT próprio: a falha desfaz só esta parte).
struct GravacaoDoGrupo
{
    QString nome; // na mensagem: "a cobrança das cotas"
    QStringList chaves; // as chaves (ou os começos, "@") que esta gravação leva
    std::function<bool(
        qint64 idGrupo, const QString& tipo, const QMap<QString, QString>& valores, QString* erro)>
        gravar;
};
void registrarGravacaoDoGrupo(const GravacaoDoGrupo& g);
QList<GravacaoDoGrupo> gravacoesDoGrupo();

// Abrir um imóvel de outro jeito (o lote abre na ficha do lote). `idImovel` 0:
// um novo no grupo. Devolve false quando não é com ela (segue a ficha do
// imóvel); `mudou` diz se algo foi gravado.
using AberturaDoImovel
    = std::function<bool(QWidget* pai, qint64 idImovel, qint64 idGrupo, bool editar, bool* mudou)>;
void registrarAberturaDoImovel(const AberturaDoImovel& a);
// Tenta as aberturas registradas; false quando nenhuma abriu.
bool abrirDeOutroJeito(QWidget* pai, qint64 idImovel, qint64 idGrupo, bool editar, bool* mudou);

// Depois de gravar um imóvel na ficha (o anúncio vai de novo ao site, ...).
using AposGravarImovel = std::function<void(QWidget* pai, qint64 idImovel)>;
void registrarAposGravarImovel(const QString& nome, const AposGravarImovel& a);
void aposGravarImovel(QWidget* pai, qint64 idImovel);

// Os lotes de um loteamento na lista: (id do imóvel, código da situação), na
// ordem dos lotes, e o rótulo e a cor de cada código.
struct SituacaoDoLote
{
    QString rotulo;
    QColor cor;
};
struct Lotes
{
    // `ok` false: os lotes não foram lidos.
    std::function<QList<QPair<qint64, QString>>(qint64 idGrupo, bool* ok)> doGrupo;
    std::function<SituacaoDoLote(const QString& codigo)> descrever;
    bool registrados() const { return doGrupo && descrever; }
};
void registrarLotes(const Lotes& l);
Lotes lotes();

// Esquece tudo (testes).
void limparRegistros();

} // namespace ImoveisExtensoes
