// As ações do loteamento sobre a planilha de lotes, o desenho do topógrafo
// (DWG, DXF ou arquivo de contornos) e a limpeza do desenho importado.
#include "LoteamentosAcoes.h"

#include "ArquivoEscolhido.h"
#include "Caixas.h"
#include "ImportarDesenhoDialog.h"
#include "Loteamentos.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace LoteamentosAcoes {

using namespace Loteamentos;

namespace {

const QString tituloPlanilha = QStringLiteral("Importar lotes");
const QString tituloDesenho = QStringLiteral("Desenho dos lotes");
const QString tituloDwg = QStringLiteral("Desenho dos lotes (DWG)");
const QString tituloLimpar = QStringLiteral("Limpar o desenho");
// Nenhuma planilha de lotes nem arquivo de contornos chega perto destes tamanhos
// (100 mil lotes cabem em uns 15 MB de planilha).
constexpr qint64 maiorPlanilha = 32LL * 1024 * 1024;
constexpr qint64 maiorArquivoDeContornos = 64LL * 1024 * 1024;

// The static holds the conversion limit in milliseconds, and returning a reference lets
// limiteDaConversao read and definirLimiteDaConversao change the same variable. It starts at 5 *
// 60 * 1000 = 300000 ms.
int& limite()
{
    static int ms = 5 * 60 * 1000;
    return ms;
}

// An empty path is refused first, so an unset environment variable simply counts as no converter.
// isFile is needed as well as isExecutable because a folder can also carry the execute permission.
bool executavel(const QString& caminho)
{
    if (caminho.isEmpty())
        return false;
    const QFileInfo f(caminho);
    return f.isFile() && f.isExecutable();
}

// A última linha da saída que não é um aviso ("Warning..."), sem os brancos.
QString detalheDaSaida(const QByteArray& saida)
{
    const QStringList linhas
        = QString::fromLocal8Bit(saida).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Goes from the end because the reason for a failure tends to be the last thing printed. With
    // "Warning: a", "ERROR x", "Warning: b" the result is "ERROR x". When there is nothing but
    // warnings the result is empty, and converterDwg then leaves the detail out of its message.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i)
        if (!linhas[i].startsWith(QLatin1String("Warning")))
            return linhas[i].trimmed();
    return {};
}

// Reads the whole file within the size limit and hands the raw bytes to gravarDesenho, which does
// the matching with the lots. Returns true only after the drawing was recorded; each failure has
// already been shown to the user when false comes back.
bool importarContornos(QWidget* pai, qint64 idGrupo, const QString& caminho)
{
    const ArquivoEscolhido::Lido lido = ArquivoEscolhido::ler(
        caminho, maiorArquivoDeContornos, QStringLiteral("um arquivo de contornos"));
    if (!lido.ok()) {
        Caixas::alertar(pai, tituloDesenho, lido.erro);
        return false;
    }
    const QByteArray& bytes = lido.bytes;
    QString erro;
    int comContorno = 0;
    QStringList naoCadastrados;
    QStringList semContorno;
    // The two lists are opposite mismatches: naoCadastrados has lots drawn but missing from the
    // register, semContorno has registered lots the drawing did not cover. Neither one is a
    // failure; they only add paragraphs to the final message.
    if (!gravarDesenho(idGrupo, bytes, &comContorno, &naoCadastrados, &semContorno, &erro)) {
        Caixas::alertar(pai, tituloDesenho, erro);
        return false;
    }
    QString texto
        = QStringLiteral("✅ %1 lote(s) com o contorno do desenho. Na planta, cada lote "
                         "aparece pintado inteiro na cor da situação; a localização "
                         "(latitude e longitude) de cada um foi para o cadastro do imóvel.")
              .arg(comContorno);
    if (!semContorno.isEmpty())
        texto
            += QStringLiteral("\n\nSem contorno no desenho (continuam com o marcador na imagem da "
                              "planta): ")
            + semContorno.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!naoCadastrados.isEmpty())
        texto
            += QStringLiteral("\n\nNo desenho, mas não cadastrados (Importar lotes / Novo lote): ")
            + naoCadastrados.join(QStringLiteral(", ")) + QLatin1Char('.');
    Caixas::informar(pai, tituloDesenho, texto);
    return true;
}

// Turns the DWG into a DXF inside a temporary folder and then follows the same dialog as a DXF
// picked by the user. The folder is deleted when `pasta` goes out of scope, so the DXF path is of
// no use to anyone after this returns.
bool importarDwg(QWidget* pai, qint64 idGrupo, const QString& dwg)
{
    QString falha;
    QTemporaryDir pasta;
    // If the temporary folder could not be created, `falha` stays empty and the generic text
    // further down takes its place.
    if (pasta.isValid()) {
        const QString conversor = conversorDeDwg();
        if (conversor.isEmpty()) {
            falha = QStringLiteral(
                "O conversor de DWG (dwg2dxf) não está junto do Vindara. Reinstale o Vindara.");
        } else {
            const QString dxf = pasta.path() + QStringLiteral("/desenho.dxf");
            const Conversao c = converterDwg(pai, conversor, dwg, dxf);
            // The converted file is always called desenho.dxf, so the name of the DWG the user
            // chose has to go along as a separate argument.
            if (c.ok)
                return ImportarDesenhoDialog::importar(
                    pai, idGrupo, dxf, QFileInfo(dwg).fileName());
            falha = c.erro;
        }
    }
    if (falha.isEmpty())
        falha = QStringLiteral("Não consegui converter o DWG.");
    Caixas::alertar(pai, tituloDwg,
        falha
            + QStringLiteral("\n\nSe continuar, no programa do topógrafo abra o desenho, use "
                             "\"Salvar como\" → DXF e importe o DXF aqui."));
    return false;
}

} // namespace

int limiteDaConversao()
{
    return limite();
}

// converterDwg reads the limit when it starts its timer, so a new value counts for the next
// conversion and not for one already running.
void definirLimiteDaConversao(int ms)
{
    limite() = ms;
}

// The environment variable wins over the converter beside the application. If it points to
// something that is not an executable file, the search goes on to the second place without a
// message; an empty result means neither was usable, and importarDwg tests for that.
QString conversorDeDwg()
{
    const QString doAmbiente = qEnvironmentVariable("VINDARA_DWG2DXF");
    if (executavel(doAmbiente))
        return doAmbiente;
    const QString junto = QCoreApplication::applicationDirPath() + QStringLiteral("/dwg2dxf");
    return executavel(junto) ? junto : QString();
}

// Looks synchronous to the caller, but waits in a nested event loop so that the progress window
// keeps painting and its Cancel button works. The loop ends when the process finishes or fails,
// the user cancels or the time runs out; the state of the process is then examined to decide the
// result.
Conversao converterDwg(
    QWidget* pai, const QString& conversor, const QString& dwg, const QString& dxf)
{
    QProcess processo;
    // Joins error output to normal output, so the readAll at the end gives detalheDaSaida both.
    processo.setProcessChannelMode(QProcess::MergedChannels);
    QProgressDialog progresso(
        QStringLiteral("Convertendo o DWG em DXF..."), QStringLiteral("Cancelar"), 0, 0, pai);
    progresso.setWindowTitle(tituloDwg);
    // The nested loop keeps delivering events, so the parent window has to be blocked or the user
    // could start another action on it in the middle of the conversion.
    progresso.setWindowModality(Qt::WindowModal);
    // The range is 0 to 0 (a busy bar with no percentage), so value 0 is already the maximum. With
    // automatic reset and close left on, the setValue(0) below would count as the end of the work
    // and hide the window.
    progresso.setAutoClose(false);
    progresso.setAutoReset(false);
    // Só aparece quando a conversão passa de 300 ms.
    progresso.setMinimumDuration(300);
    progresso.setValue(0);

    QEventLoop laco;
    QTimer relogio;
    relogio.setSingleShot(true);
    // Four ways out, all calling the same quit. A quit that arrives before exec has no effect,
    // which is why the state is checked before entering the loop.
    QObject::connect(&processo, &QProcess::finished, &laco, &QEventLoop::quit);
    QObject::connect(&processo, &QProcess::errorOccurred, &laco, &QEventLoop::quit);
    QObject::connect(&progresso, &QProgressDialog::canceled, &laco, &QEventLoop::quit);
    QObject::connect(&relogio, &QTimer::timeout, &laco, &QEventLoop::quit);

    // Uma lista de argumentos, sem shell: o caminho do DWG vai como está.
    processo.start(conversor, {QStringLiteral("-y"), QStringLiteral("-o"), dxf, dwg});
    // The timer starts along with the process, so the time spent in waitForStarted counts towards
    // the limit, although the timeout can only be delivered once the loop runs.
    relogio.start(limiteDaConversao());
    // A very short conversion may be over by the time waitForStarted returns, with its signals
    // already sent. Entering the loop then would leave the user waiting until the timer fired.
    if (processo.waitForStarted(5000) && processo.state() != QProcess::NotRunning)
        laco.exec();

    // Still running here means the wait was given up, by the user or by time. The process is
    // killed and waited for briefly, so that it is not still writing into the temporary folder
    // when importarDwg removes it. wasCanceled chooses between the two messages.
    if (processo.state() != QProcess::NotRunning) {
        processo.kill();
        processo.waitForFinished(3000);
        return {false,
            progresso.wasCanceled()
                ? QStringLiteral("Conversão cancelada.")
                : QStringLiteral("A conversão do DWG demorou demais (mais de 5 minutos).")};
    }
    // Comes after the wasCanceled test above because closing a progress dialog also emits its
    // canceled signal.
    progresso.close();
    const QFileInfo saida(dxf);
    // The exit code alone is not enough: a process that never started also reports code 0 and a
    // normal exit, so error() is checked too. The DXF must also exist and have content, since a
    // converter can end well without producing a usable file.
    if (processo.error() != QProcess::FailedToStart && processo.exitStatus() == QProcess::NormalExit
        && processo.exitCode() == 0 && saida.isFile() && saida.size() > 0)
        return {true, QString()};
    const QString detalhe = detalheDaSaida(processo.readAll());
    return {false,
        QStringLiteral("O conversor não conseguiu ler este DWG")
            + (detalhe.isEmpty() ? QStringLiteral(".")
                                 : QStringLiteral(": ") + detalhe + QLatin1Char('.'))
            + QStringLiteral("\nPode ser uma versão do programa do topógrafo que ele ainda não lê, "
                             "ou o arquivo danificado.")};
}

// Everything that can stop the import (group, permission, file choice, reading) comes before the
// question about the owner, so the user is not asked to choose one for a file that cannot be read.
bool importarPlanilha(QWidget* parent, qint64 idGrupo)
{
    if (idGrupo <= 0 || !podeAlterar(parent))
        return false;
    const QString caminho
        = QFileDialog::getOpenFileName(parent, QStringLiteral("Lotes do loteamento (planilha)"),
            QDir::homePath(), QStringLiteral("Planilha CSV (*.csv *.txt)"));
    if (caminho.isEmpty())
        return false;
    const ArquivoEscolhido::Lido lido
        = ArquivoEscolhido::ler(caminho, maiorPlanilha, QStringLiteral("uma planilha de lotes"));
    if (!lido.ok()) {
        Caixas::alertar(parent, tituloPlanilha, lido.erro);
        return false;
    }
    const QByteArray& bytes = lido.bytes;
    // fromUtf8 puts U+FFFD in place of invalid bytes, and finding one means the text was not
    // UTF-8. In a Latin-1 file "São" has the byte E3 followed by "o", which is invalid UTF-8, so
    // the whole file is decoded again as Latin-1, where every byte is a character.
    QString texto = QString::fromUtf8(bytes);
    if (texto.contains(QChar::ReplacementCharacter))
        texto = QString::fromLatin1(bytes);

    // Remains 0 when the user declines to choose now, and lerPlanilha receives that 0 as the
    // owner.
    qint64 dono = 0;
    if (Caixas::confirmar(parent, tituloPlanilha,
            QStringLiteral("Escolher agora o proprietário dos lotes (a loteadora)?\n\nEle vai como "
                           "vendedor nas vendas. Dá para pôr depois, na ficha de cada lote em "
                           "Imóveis."),
            true))
        dono = Pessoas::escolher(parent, QStringLiteral("Proprietário dos lotes (a loteadora)"));

    int novos = 0;
    int atualizados = 0;
    QString mensagem;
    // `mensagem` has two roles: after a successful import it holds optional remarks added below
    // the counts, and after a failure it holds the reason.
    const bool lidos = lerPlanilha(idGrupo, texto, dono, &novos, &atualizados, &mensagem);
    if (lidos) {
        QString t
            = QStringLiteral("✅ %1 lote(s) novo(s), %2 atualizado(s).").arg(novos).arg(atualizados);
        if (!mensagem.isEmpty())
            t += QStringLiteral("\n\n") + mensagem;
        Caixas::informar(parent, tituloPlanilha, t);
    } else {
        Caixas::alertar(parent, tituloPlanilha, mensagem);
    }
    return lidos;
}

bool importarDesenho(QWidget* parent, qint64 idGrupo)
{
    if (idGrupo <= 0 || !podeAlterar(parent))
        return false;
    const QString caminho = QFileDialog::getOpenFileName(parent,
        QStringLiteral("Desenho dos lotes (DXF)"), QDir::homePath(),
        QStringLiteral("Desenho do topógrafo (*.dwg *.DWG *.dxf *.DXF);;Arquivo de contornos do "
                       "Vindara (*.json)"));
    if (caminho.isEmpty())
        return false;
    // Lower case makes "PLANTA.DWG" and "planta.dwg" take the same path. Anything that is neither
    // dwg nor dxf goes to importarContornos, whatever its suffix.
    const QString sufixo = QFileInfo(caminho).suffix().toLower();
    if (sufixo == QLatin1String("dwg"))
        return importarDwg(parent, idGrupo, caminho);
    if (sufixo == QLatin1String("dxf"))
        return ImportarDesenhoDialog::importar(parent, idGrupo, caminho, QString());
    return importarContornos(parent, idGrupo, caminho);
}

// Reads the drawing and the lots first, asks for confirmation, and only then deletes: the drawing,
// followed by the lots if they were included. A failed read stops it before the question, because
// the counts in the text and the list of lots to delete depend on those reads.
bool limparDesenho(QWidget* parent, qint64 idGrupo)
{
    if (idGrupo <= 0 || !podeAlterar(parent))
        return false;
    bool desenhoLido = false;
    // A drawing that could not be read might look the same as one with no contours. The flag tells
    // them apart; without it a read failure could lead to the "no drawing" question, whose Yes
    // deletes lots.
    const qsizetype contornos = carregarDesenho(idGrupo, &desenhoLido).contornos.size();
    if (!desenhoLido) {
        Caixas::alertar(parent, tituloLimpar,
            QStringLiteral("Não foi possível ler o desenho do loteamento; nada foi apagado."));
        return false;
    }
    bool ok = true;
    const QList<qint64> livres = lotesSemVinculo(idGrupo, &ok);
    bool okLotes = true;
    const qsizetype total = lotes(idGrupo, &okLotes).size();
    if (!ok || !okLotes) {
        Caixas::alertar(
            parent, tituloLimpar, QStringLiteral("Não foi possível ler os lotes do loteamento."));
        return false;
    }
    if (contornos == 0 && livres.isEmpty())
        return false;
    // With 120 lots of which 95 are free, the text says 25 stay. When all of them are free the
    // text is empty and the message has no such paragraph.
    const QString ficam = total > livres.size()
        ? QStringLiteral("\n\nFicam sempre os %1 lote(s) com venda, reserva, interessado ou outro "
                         "registro ligado.")
              .arg(total - livres.size())
        : QString();

    // The answer is the position in these lists, so 0 means Sim in both checks below. Changing the
    // order of the buttons means changing those comparisons.
    Caixas::Pedido pedido{QMessageBox::Question, tituloLimpar, QString(),
        {QStringLiteral("Sim"), QStringLiteral("Não")}, {QMessageBox::Yes, QMessageBox::No}, 1, 1};
    bool apagarLotes = false;
    // With no drawing, the lots are the only thing left to delete, so Yes by itself is the
    // consent. With a drawing, Yes covers only the drawing and the lots need the extra checkbox.
    if (contornos == 0) {
        pedido.texto = QStringLiteral("Este loteamento não tem desenho importado.\n\nApagar os %1 "
                                      "lote(s) sem venda, para importar a planilha de novo? Isso "
                                      "não tem volta.%2")
                           .arg(livres.size())
                           .arg(ficam);
        if (Caixas::mostrar(parent, pedido) != 0)
            return false;
        apagarLotes = true;
    } else {
        pedido.texto
            = QStringLiteral("Apagar o desenho importado deste loteamento (%1 contorno(s) de "
                             "lote e as linhas de fundo)?\n\nA planta (imagem), as marcas "
                             "na planta e a localização dos lotes continuam. Depois, é só "
                             "importar o desenho de novo.")
                  .arg(contornos);
        if (!livres.isEmpty()) {
            pedido.marcar = QStringLiteral("Apagar também os %1 lote(s) sem venda, para importar a "
                                           "planilha de novo (não tem volta)")
                                .arg(livres.size());
            // The checkbox writes its state straight into this local variable, which therefore has
            // to live until mostrar returns. When there are no free lots the box is not offered
            // and the value stays false.
            pedido.marcada = &apagarLotes;
            pedido.informativo = ficam.trimmed();
        }
        if (Caixas::mostrar(parent, pedido) != 0)
            return false;
    }

    QStringList relato;
    QString erro;
    const bool comDesenho = contornos > 0;
    if (comDesenho) {
        int apagados = 0;
        // A failure here returns before any lot is touched. The drawing and the lots are deleted
        // by separate calls, so what this one has done is not undone if the next one fails.
        if (!apagarDesenho(idGrupo, &apagados, &erro)) {
            Caixas::alertar(parent, tituloLimpar, erro);
            return false;
        }
        relato << QStringLiteral("✅ Desenho apagado (%1 contorno(s)). A planta volta a mostrar os "
                                 "marcadores.")
                      .arg(apagados);
    }
    if (apagarLotes) {
        int lotesApagados = 0;
        // excluirLote deletes the whole list or none of it, so on failure the message can say that
        // the lots remain. It also tells the user the drawing is already gone, when there was one.
        if (!excluirLote(livres, &lotesApagados, &erro)) {
            Caixas::alertar(parent, tituloLimpar,
                comDesenho ? QStringLiteral("O desenho foi apagado, mas os lotes não.\n\n") + erro
                           : erro);
            return true;
        }
        relato << QStringLiteral("✅ %1 lote(s) apagado(s). Agora dá para importar a planilha de "
                                 "novo (\"Importar lotes...\").")
                      .arg(lotesApagados);
    }
    Caixas::informar(parent, tituloLimpar, relato.join(QStringLiteral("\n\n")));
    return true;
}

} // namespace LoteamentosAcoes
