/*
 * Adds the "Nota fiscal" tab to the person's record, for owners with a CNPJ. registrarNosCadastros
 * hands over a factory, and each tab it creates wraps an NfsePainel set up with the owner's texts.
 * mostrarPessoa picks the person and tells whether the tab applies; fichaTravada then enables the
 * panel using the id kept by that call.
 */
#include "NfseCadastros.h"

#include "NfseConfig.h"
#include "NfsePainel.h"
#include "PessoasExtensoes.h"

#include <QVBoxLayout>

namespace {

// A aba "Nota fiscal" da ficha: só para o proprietário com CNPJ, que emite a
// nota do aluguel em nome dele.
class AbaNotaDaPessoa : public PessoasExtensoes::Aba
{
public:
    // The panel and layout are created with this tab as parent, so Qt deletes them along with it.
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
        // Kept even when the person is not an owner, because fichaTravada reads it later.
        m_idPessoa = idPessoa;
        const bool dono = idPessoa > 0 && Nfse::proprietarioComCnpj(idPessoa);
        if (dono) // fora da lista a aba some e o resumo fica como estava
            m_painel->mostrar(Nfse::chaveDaPessoa(idPessoa));
        return dono;
    }

    // The panel works while the record is locked, not while it is being edited, and needs a
    // positive person id; before the first mostrarPessoa the id is 0 and it stays disabled.
    void fichaTravada(bool travada) override { m_painel->habilitar(travada && m_idPessoa > 0); }

private:
    qint64 m_idPessoa = 0;
    NfsePainel* m_painel = nullptr;
};

} // namespace

namespace Nfse {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("nfse"),
        {QStringLiteral("Nota fiscal"), 10,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new AbaNotaDaPessoa(pai); }});
}

} // namespace Nfse
