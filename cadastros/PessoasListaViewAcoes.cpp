// Ações da lista de pessoas: abrir a ficha, inativar, excluir e documento.
#include "PessoasListaView.h"

#include "FichaDialog.h"
#include "PermissoesTela.h"
#include "PessoasExtensoes.h"
#include "PessoasListaModelo.h"
#include "PessoasView.h"

#include <QScrollArea>
#include <QTableView>

// An id of zero or less opens a blank form for a new person. The list is read again only when the
// form emitted mudou while the dialog was open.
void PessoasListaView::abrirFicha(qint64 id, bool editar)
{
    auto* ficha = new PessoasView(nullptr);
    ficha->modoEmbutido();
    FichaDialog dialogo(this, ficha, QSize(820, 760));
    PermissoesTela::aplicar(ficha, QStringLiteral("pessoas"));
    bool mudou = false;
    // The flag is a local captured by reference; exec() blocks until the dialog closes, so edits
    // made meanwhile find it alive.
    connect(ficha, &PessoasView::mudou, this, [&mudou] { mudou = true; });
    if (id <= 0)
        ficha->novaPessoa();
    else
        ficha->abrirPessoa(id, editar);
    dialogo.ajustarAoConteudo(true);
    for (QScrollArea* area : dialogo.findChildren<QScrollArea*>()) {
        if (area->widget())
            area->widget()->installEventFilter(&dialogo);
    }
    dialogo.setWindowTitle(ficha->titulo().isEmpty() ? QStringLiteral("Pessoa") : ficha->titulo());
    dialogo.exec();
    if (mudou) {
        atualizar();
        // The id is asked from the form because a new person started with no id to select.
        if (ficha->idAtual() > 0)
            selecionarId(ficha->idAtual());
    }
}

void PessoasListaView::inativarSelecionado()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    {
        // A form that is not shown lends its questions and messages to the list. Its side list
        // stays unread, since recarregarLista() only notes the request while invisible.
        PessoasView oculta(this);
        oculta.hide();
        oculta.mudarAtivoRegistro(id);
    }
    atualizar();
    selecionarId(id);
}

void PessoasListaView::excluirSelecionado()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    {
        PessoasView oculta(this);
        oculta.hide();
        oculta.excluirRegistro(id);
    }
    atualizar();
}

void PessoasListaView::emitirDocumento()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    QString rotulo = m_modelo->index(m_tabela->currentIndex().row(), 0).data().toString();
    // Removes the mark of inactive rows: "Ana (inativa)" is passed on as "Ana".
    rotulo.remove(QStringLiteral(" (inativa)"));
    PessoasExtensoes::executar(PessoasExtensoes::acaoDocumento, this, id, rotulo);
    atualizarBotoes();
}
