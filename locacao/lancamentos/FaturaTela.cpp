/*
 * Takes one entry from its id to an opened invoice PDF, telling the user about the outcomes that
 * need a message. Only a ready invoice goes past the switch to be drawn, stored and opened.
 * Storing and opening do not depend on each other: a failure in the first does not prevent the
 * second, and the closing message combines both results. When both succeed, no message is shown.
 */
#include "FaturaTela.h"

#include "Caixas.h"
#include "Fatura.h"
#include "ModelosDocumento.h"

namespace FaturaTela {

void gerar(QWidget* pai, qint64 idLancamento)
{
    const QString titulo = QStringLiteral("Fatura");
    Fatura::Pronta pronta;
    QString erroLido;
    switch (Fatura::montar(idLancamento, &pronta, &erroLido)) {
    // The entry is no longer in the database, so there is nothing to explain or draw.
    case Fatura::Montagem::NaoExiste:
        return;
    case Fatura::Montagem::NaoLida:
        Caixas::alertar(pai, titulo, erroLido);
        return;
    case Fatura::Montagem::Avulso:
        Caixas::informar(pai, titulo,
            QStringLiteral("A fatura é do mês de um contrato ou de uma cota de condomínio. Para "
                           "um lançamento avulso, use o recibo."));
        return;
    case Fatura::Montagem::SemLancamentos:
        Caixas::informar(pai, titulo, QStringLiteral("Não há lançamentos deste contrato no mês."));
        return;
    case Fatura::Montagem::Pronta:
        break;
    }
    const QByteArray pdf = ModelosDocumento::htmlParaPdf(pronta.html);
    // Stopping here keeps an empty document from being stored or opened.
    if (pdf.isEmpty()) {
        Caixas::alertar(pai, titulo, QStringLiteral("Não foi possível gerar o PDF da fatura."));
        return;
    }
    QString erroGuardar;
    const bool guardada = Fatura::guardar(pronta, pdf, &erroGuardar);
    // A separate error text from the storing step, because the final message may need to show
    // both.
    QString erro, caminho;
    const bool abriu = ModelosDocumento::salvarEAbrir(pronta.nomeArquivo, pdf, &erro, &caminho);
    // Só se diz "guardada em Documentos" quando a linha foi mesmo gravada.
    if (!guardada)
        Caixas::alertarArquivo(pai, titulo,
            (abriu ? QStringLiteral("A fatura abriu, mas não foi guardada em Documentos:\n")
                   : QStringLiteral("A fatura não foi guardada em Documentos nem abriu:\n"))
                + erroGuardar + (abriu ? QString() : QStringLiteral("\n") + erro),
            abriu ? QString() : caminho);
    else if (!abriu)
        Caixas::alertarArquivo(pai, titulo,
            QStringLiteral("A fatura foi guardada em Documentos, mas não abriu:\n") + erro,
            caminho);
}

} // namespace FaturaTela
