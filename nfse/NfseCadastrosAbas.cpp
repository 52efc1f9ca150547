/*
 * Puts the same note panel in two records: the person's, for owners with a CNPJ, and the
 * condominium's. Each wrapper gives NfsePainel its own texts and the key of the issuer, and
 * registrarNosCadastros registers a factory for each. In the person's tab, mostrarPessoa records
 * the id and whether the ownership lookup worked, and fichaTravada depends on both. The
 * condominium's gets lock, type and id together in a single atualizar call.
 */
#include "NfseCadastros.h"

#include "ImoveisExtensoes.h"
#include "Nfse.h"
#include "NfsePainel.h"
#include "PessoasExtensoes.h"

#include <QVBoxLayout>

namespace {

// A aba "Nota fiscal" da ficha: só para o proprietário com CNPJ, que emite a
// nota do aluguel em nome dele.
class AbaNotaDaPessoa : public PessoasExtensoes::Aba
{
public:
    explicit AbaNotaDaPessoa(QWidget* parent)
        : PessoasExtensoes::Aba(parent)
    {
        NfsePainel::Textos t;
        t.nomeDoResumo = QStringLiteral("rotuloNota");
        t.antes = QStringLiteral(
            "A <b>NFS-e do aluguel</b> sai em nome deste proprietário (com o certificado A1 dele) "
            "para o inquilino. As notas do mês são emitidas no menu <b>Nota fiscal</b> (\"Aluguel: "
            "...\").<br><br>");
        t.dicaConfigurar = QStringLiteral(
            "O certificado A1 do proprietário, o ambiente (teste ou produção), o município, a "
            "série e o número (os mesmos de Nota fiscal → \"Aluguel: ...\")");
        t.foraDaLista = QStringLiteral(
            "A nota do aluguel em nome do proprietário é só para pessoa jurídica (CNPJ) que seja "
            "proprietária de algum imóvel (Imóveis).");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_painel = new NfsePainel(t, this);
        layout->addWidget(m_painel);
        // A change made in the panel asks the record to refresh itself.
        connect(m_painel, &NfsePainel::configurou, this, &Aba::pedirAtualizacao);
    }

    bool mostrarPessoa(qint64 idPessoa) override
    {
        m_idPessoa = idPessoa;
        // Reset before the early return, so a failed lookup for the previous person doesn't keep
        // the panel disabled for the next.
        m_lido = true;
        if (idPessoa <= 0)
            return false;
        QString erro;
        // m_lido separates "not an owner" from "could not find out"; the returned value alone
        // means nothing while m_lido is false.
        const bool dono = Nfse::proprietarioComCnpj(idPessoa, &m_lido, &erro);
        if (!m_lido) {
            // Sem saber se é dono, a aba fica à vista e diz o que não leu.
            m_painel->naoLido(
                QStringLiteral("Não foi possível ler se esta pessoa é proprietária com CNPJ: ")
                + erro);
            // Configuring is blocked here, and fichaTravada also checks m_lido, so locking the
            // record afterwards doesn't enable the panel again.
            m_painel->habilitar(false);
            return true;
        }
        if (dono) // fora da lista a aba some e o resumo fica como estava
            m_painel->mostrar(Nfse::chaveDaPessoa(idPessoa));
        return dono;
    }

    void fichaTravada(bool travada) override
    {
        // Enabled while the record is locked, for a positive id whose ownership was read.
        m_painel->habilitar(travada && m_idPessoa > 0 && m_lido);
    }

private:
    qint64 m_idPessoa = 0;
    bool m_lido = true;
    NfsePainel* m_painel = nullptr;
};

// A aba "Nota fiscal" da ficha do condomínio: o mesmo painel, com a chave do
// grupo, que emite as notas das cotas.
class NotaDoGrupo : public ImoveisExtensoes::PainelDoGrupo
{
public:
    explicit NotaDoGrupo(QWidget* pai)
        : PainelDoGrupo(pai)
    {
        NfsePainel::Textos t;
        t.nomeDoResumo = QStringLiteral("resumoNota");
        t.depois
            = QStringLiteral("<br><br>As notas do mês são emitidas no menu <b>Nota fiscal</b>.");
        t.semChave = QStringLiteral("Salve o condomínio primeiro; depois, configure a nota aqui.");
        t.dicaConfigurar = QStringLiteral(
            "Certificado do condomínio, ambiente (teste ou produção), município, série e número");
        t.foraDaLista
            = QStringLiteral("Este condomínio não está na lista da nota fiscal (está inativo?).");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_painel = new NfsePainel(t, this);
        layout->addWidget(m_painel);
    }

    void atualizar(const ImoveisExtensoes::EstadoDoGrupo& e) override
    {
        // Runs for whatever type the group has, while the panel's content changes only for a
        // condominium; for other types it keeps what it was showing.
        m_painel->habilitar(e.travado && e.idGrupo > 0);
        // Ids that aren't positive all go in as 0, since negative keys belong to other kinds of
        // issuer (see tipoDaChave) and must not reach the panel from here.
        if (e.tipo == QLatin1String("condominio"))
            m_painel->mostrar(e.idGrupo > 0 ? e.idGrupo : 0);
    }

private:
    NfsePainel* m_painel = nullptr;
};

} // namespace

namespace Nfse {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("nfse"),
        {QStringLiteral("Nota fiscal"), 10,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new AbaNotaDaPessoa(pai); }});
    // The list with "condominio" names the group type this panel is registered for, the same one
    // atualizar tests.
    ImoveisExtensoes::registrarPainelDoGrupo(
        {QStringLiteral("Nota fiscal"), {QStringLiteral("condominio")}, 30,
            [](QWidget* pai) -> ImoveisExtensoes::PainelDoGrupo* { return new NotaDoGrupo(pai); }});
}

} // namespace Nfse
