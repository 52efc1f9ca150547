/*
 * Asks the user of a computer in the network whether another one may enter, and passes the choice
 * to SyncRede. The result of that call comes back later and is shown in a second box.
 */
#include "PedidoEntradaDialog.h"

#include "Caixas.h"
#include "SyncRede.h"

#include <QPointer>
#include <QWidget>

namespace PedidoEntradaDialog {

void perguntar(QWidget* pai, const QString& pedidoId, const QString& nome,
    const QByteArray& chavePublica, const QString& avisoCobranca)
{
    // Computed here from the key and the request id, so comparing the codes checks the same key
    // that is approved below.
    const QString codigo = SyncRede::codigoVerificacao(chavePublica, pedidoId);
    // Both values go in a single arg() call: a computer named "%2" keeps its name instead of
    // receiving the code. The name is escaped because the text is HTML.
    QString texto = QStringLiteral(
        "<b>\"%1\"</b> quer entrar na rede da imobiliária.<br><br>Confira se o código que "
        "aparece no outro computador é:<br><span style='font-size: 26px; font-weight: 700; "
        "letter-spacing: 3px;'>%2</span><br><br>Se o código for diferente, ou se você não "
        "reconhece esse computador, clique em <b>Recusar</b>.<br>Ao permitir, ele passa a "
        "ver e a alterar todos os dados da imobiliária.")
                        .arg(nome.toHtmlEscaped(), codigo);
    // Escaping comes before the line breaks are turned into tags; in the other order the tags
    // would appear as text.
    if (!avisoCobranca.isEmpty())
        texto += QStringLiteral("<br><br>")
            + avisoCobranca.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    Caixas::Pedido p{QMessageBox::Question, QStringLiteral("Pedido para entrar na rede"), texto,
        {QStringLiteral("Permitir"), QStringLiteral("Recusar"), QStringLiteral("Decidir depois")},
        {}, 1, 2};
    // One role for each button text, in the same order.
    p.papeis = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    p.formato = Caixas::Formato::Rico; // o nome e o aviso já vão escapados
    const int escolha = Caixas::mostrar(pai, p);

    // The answer may arrive after the window is gone. The message is not dropped then: the box is
    // called with a null parent.
    QPointer<QWidget> janela(pai);
    const SyncRede::Fim responder = [janela](bool ok, const QString& mensagem) {
        if (ok)
            Caixas::informar(janela, QStringLiteral("Rede"), mensagem, Caixas::Formato::Simples);
        else
            Caixas::alertar(janela, QStringLiteral("Rede"), mensagem, Caixas::Formato::Simples);
    };
    SyncRede* rede = SyncRede::instancia();
    if (escolha == 0)
        rede->aprovarPedido(pedidoId, chavePublica, responder);
    else if (escolha == 1)
        rede->recusarPedido(pedidoId, responder);
    else // "Decidir depois", Esc ou fechar: volta a ser anunciado na próxima conferência.
        rede->esquecerPedidoAnunciado(pedidoId);
}

} // namespace PedidoEntradaDialog
