/*
 * Drives the inspection dialogs through their widgets and checks what reaches the screen and the
 * database. Before each test and each data row, init opens a fresh test database, hooks the
 * message boxes to two lists, and creates contract 5 with one "entrada" inspection; cleanup undoes
 * this. A typical test builds a dialog, edits widgets or alters tables with raw SQL, calls the
 * dialog's methods, and then compares labels, cells, recorded boxes and stored rows. Failed reads
 * are simulated by renaming or spoiling tables, and the tests expect a stated reason on screen
 * instead of an empty or reassuring result.
 */
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "Imoveis.h"
#include "ImovelNaoLido.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Temas.h"
#include "VistoriaDialog.h"
#include "VistoriaDialogComparacao.h"
#include "VistoriasDialog.h"
#include "VistoriasLaudoAcoes.h"
#include "VistoriasTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;

namespace {

// Finds a button by its visible text, which must match exactly, accents and parentheses included.
// Returns null when there is no match, and the callers below use the result directly, so a changed
// label has to be changed here too.
QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

// Os diálogos das vistorias pelos seus widgets.
class TstVistoriasDialogos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Receives each box the dialogs ask for, so that tests can check title, text, icon and how
    // many were opened. Some tests expect a size of exactly 1, so the list has to be empty when a
    // test starts.
    QList<Caixas::Pedido> m_caixas;
    // Answers queued in advance for the boxes, as button indexes: 0 is "Sim" and 1 is "Não" in the
    // questions used here. Push the answer before the call that opens the box, because the call
    // does not return to the test in between.
    QList<int> m_respostas;
    // Id of the "entrada" inspection of contract 5, set again by init for each test. It is also
    // the base against which a "saida" created on the same contract is compared.
    qint64 m_entrada = 0;

private slots:
    // Runs once, before any widget exists, so that texts and numbers formatted with the default
    // locale do not depend on the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The box responder has to be in place before any dialog is used: a real modal box would
        // wait for a user and stall the run.
        ApoioVistorias::responderCaixas(m_caixas, m_respostas);
        QVERIFY(ApoioVistorias::contrato(5, 50, QStringLiteral("apartamento"), 1, 0, 1, 0));
        m_entrada = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_entrada > 0);
    }
    void cleanup()
    {
        // Qt Test calls cleanup even after a failed test, so the responder and the document
        // settings, which live outside this object, do not leak into the next one.
        Caixas::definirRespondedor({});
        ModelosDocumento::configurar({});
        // Releasing the database here means the old one is gone before init builds the next. The
        // assignment in init alone would construct the new one first and destroy the old one
        // afterwards.
        m_banco.reset();
    }

    void escGravaOCabecalho()
    {
        VistoriaDialog d(nullptr, m_entrada);
        d.show();
        // The dialog must really be on screen here; otherwise the later check that Esc hid it
        // would pass without proving anything.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* feitaPor = d.findChild<QLineEdit*>(QStringLiteral("vistoriador"));
        QVERIFY(feitaPor);
        feitaPor->setText(QStringLiteral("  Ana Vistora "));
        // The checkbox is looked up without an object name, so this takes the first one found. A
        // second checkbox in the dialog would need a name here.
        d.findChild<QCheckBox*>()->setChecked(true);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        // Esc ends the dialog as Rejected, yet the header is still saved: closing this way does
        // not discard edits. The stored name has lost its outer spaces, and the ticked box is
        // stored as 1.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(texto("SELECT vistoriador, concluida FROM vistorias WHERE id = ?", {m_entrada}),
            QStringLiteral("Ana Vistora|1"));
    }

    // Do banco, só as leituras, as chaves e as observações voltam à tela.
    void recarregarCabecalho()
    {
        VistoriaDialog d(nullptr, m_entrada);
        // Typed but not saved. The update below writes another name to the same row, so the last
        // comparison shows that the reload leaves this field alone.
        d.findChild<QLineEdit*>(QStringLiteral("vistoriador"))->setText(QStringLiteral("Na tela"));
        QVERIFY(
            sql("UPDATE vistorias SET leitura_agua = '77', chaves = 'duas', vistoriador = 'Banco' "
                "WHERE id = ?",
                {m_entrada}));
        d.recarregarCabecalho();
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("agua"))->text(), QStringLiteral("77"));
        QCOMPARE(d.findChild<QPlainTextEdit*>(QStringLiteral("chaves"))->toPlainText(),
            QStringLiteral("duas"));
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("vistoriador"))->text(),
            QStringLiteral("Na tela"));
    }

    // Redesenhar o cômodo não grava nada; mudar o estado depois grava a linha
    // inteira, com a observação e o reparo.
    void estadoGravaALinha()
    {
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        VistoriaDialog d(nullptr, saida);
        auto* itens = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        // Five columns because contract 5 already has an "entrada" to compare with. The test uses
        // column 0 for the name, with the item id in Qt::UserRole, 2 for the state, 3 for the note
        // and 4 for the repair value.
        QCOMPARE(itens->columnCount(), 5);
        QVERIFY(sql("CREATE TABLE gravacoes (n INTEGER)"));
        // The trigger counts every updated row, so it also reveals a write that stores the same
        // values again, which comparing the contents before and after would miss.
        QVERIFY(
            sql("CREATE TRIGGER conta AFTER UPDATE ON vistoria_itens BEGIN INSERT INTO gravacoes "
                "VALUES (1); END"));
        d.preencherItens();
        QCOMPARE(valor("SELECT COUNT(*) FROM gravacoes").toInt(), 0);
        // Rooms start at "Sala", whose first item is "Piso"; the row indexes used below rely on
        // that order.
        QCOMPARE(d.nomeComodoAtual(), QStringLiteral("Sala"));
        itens->item(0, 3)->setText(QStringLiteral("riscos"));
        // The field works in cents while the table stores the amount in reais: 4550 becomes 45.5
        // in the row read back below.
        qobject_cast<CampoValor*>(itens->cellWidget(0, 4))->setCentavos(4550);
        auto* estado = qobject_cast<QComboBox*>(itens->cellWidget(0, 2));
        // Changing the state is what triggers the save, and it takes the note and the repair value
        // from the same row with it. Do not use the combo pointer once events have run, since the
        // redraw may replace the widget.
        estado->setCurrentIndex(estado->findData(QStringLiteral("ruim")));
        QCOMPARE(
            texto("SELECT nome, estado, observacao, valor_reparo FROM vistoria_itens WHERE id = ?",
                {itens->item(0, 0)->data(Qt::UserRole)}),
            QStringLiteral("Piso|ruim|riscos|45.5"));
        // O redesenho vem depois do evento, com o que foi gravado.
        QTRY_COMPARE(qobject_cast<QComboBox*>(itens->cellWidget(0, 2))->currentData().toString(),
            QStringLiteral("ruim"));
    }

    // A comparação com a entrada que não se lê: o aviso diz o motivo, nunca
    // "nada pior até agora".
    void comparadaSemLeitura_data() { ApoioVistorias::estragosDosItens(); }
    void comparadaSemLeitura()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, motivo);
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        VistoriaDialog d(nullptr, saida);
        // Looks the label up again on each call, so it gives the text as it stands before and
        // after the damage.
        const auto aviso = [&d] { return d.findChild<QLabel*>(QStringLiteral("aviso"))->text(); };
        // Establishes that the reassuring text is really shown while the base can be read; without
        // this, its absence later would prove little.
        QCOMPARE(aviso(), QStringLiteral("Comparada com a entrada: nada pior até agora."));
        QVERIFY(sql(estrago));
        d.preencherItens();
        QVERIFY2(aviso().startsWith(motivo), qPrintable(aviso()));
        QCOMPARE(d.findChild<QTableWidget*>(QStringLiteral("itens"))->rowCount(), 0);
    }

    // Cômodos ou itens que não se leem não deixam a vistoria vazia: a lista diz
    // que não leu e o aviso, o motivo; a tabela não mostra itens de ninguém.
    void comodosQueNaoLeem_data()
    {
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<int>("linhasDaLista");
        QTest::newRow("cômodos") << "ALTER TABLE vistoria_comodos RENAME TO vistoria_comodos_fora"
                                 << "Não consegui ler os cômodos da vistoria: " << 1;
        QTest::newRow("itens") << "ALTER TABLE vistoria_itens RENAME TO vistoria_itens_fora"
                               << "Não consegui ler os itens da vistoria: " << 1;
    }

    void comodosQueNaoLeem()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, motivo);
        QFETCH(int, linhasDaLista);
        VistoriaDialog d(nullptr, m_entrada);
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("comodos"));
        auto* itens = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        QVERIFY(lista->count() > 0);
        QVERIFY(itens->rowCount() > 0);
        QVERIFY(sql(estrago));
        // The dialog was opened while the tables were intact, so this refill has to remove rooms
        // and items already on screen, not merely avoid adding them.
        d.preencherComodos(0);
        const QString aviso = d.findChild<QLabel*>(QStringLiteral("aviso"))->text();
        QVERIFY2(aviso.startsWith(motivo), qPrintable(aviso));
        // One row is expected in both cases, even when the rooms table is intact and only the
        // items fail: the placeholder takes the place of the whole list.
        QCOMPARE(lista->count(), linhasDaLista);
        QCOMPARE(lista->item(0)->text(), QStringLiteral("Não foi possível ler os cômodos."));
        // Without flags the placeholder can be neither selected nor enabled, so it cannot be taken
        // for a room.
        QCOMPARE(lista->item(0)->flags(), Qt::NoItemFlags);
        QCOMPARE(itens->rowCount(), 0);
    }

    // A saída sem base tem as três colunas da entrada e grava o estado e a
    // observação nelas; a entrada grava sempre reparo 0.
    void saidaSemBaseTresColunas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("saída sem base") << "saida";
        QTest::newRow("entrada") << "entrada";
    }
    void saidaSemBaseTresColunas()
    {
        QFETCH(QString, tipo);
        // Contract 6 shares property 50 but has no inspection yet, so a "saida" created on it
        // finds no base and id_base stays 0.
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel) VALUES (6, 50)"));
        const qint64 id = Vistorias::criar(6, tipo);
        QCOMPARE(Vistorias::carregar(id, OkExigido(), nullptr).id_base, 0);
        // Seeds a repair value of 99 so that the 0 read at the end must come from the save and not
        // from a default.
        QVERIFY(
            sql("UPDATE vistoria_itens SET valor_reparo = 99 WHERE id_comodo IN (SELECT id FROM "
                "vistoria_comodos WHERE id_vistoria = ?)",
                {id}));
        VistoriaDialog d(nullptr, id);
        auto* itens = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        // Without a base the columns shift: the state is in column 1 and the note in column 2,
        // against 2 and 3 in the compared table. Code that addresses cells by number has to take
        // this into account.
        QCOMPARE(itens->columnCount(), 3);
        itens->item(1, 2)->setText(QStringLiteral("mancha"));
        auto* estado = qobject_cast<QComboBox*>(itens->cellWidget(1, 1));
        estado->setCurrentIndex(estado->findData(QStringLiteral("bom")));
        QCOMPARE(
            texto("SELECT nome, estado, observacao, valor_reparo FROM vistoria_itens WHERE id = ?",
                {itens->item(1, 0)->data(Qt::UserRole)}),
            QStringLiteral("Paredes e pintura|bom|mancha|0"));
    }

    void listaSemEscolhaNaoFazNada()
    {
        VistoriasDialog d(nullptr, 5);
        auto* tabela = d.findChild<QTableWidget*>(QStringLiteral("vistorias"));
        QCOMPARE(tabela->rowCount(), 1);
        // Clears both the current cell and the selection, which Qt tracks separately, so that the
        // dialog has no row left to fall back on.
        tabela->setCurrentCell(-1, -1);
        tabela->clearSelection();
        QCOMPARE(d.idSelecionada(), 0);
        for (const char* t : {"Abrir", "Laudo (PDF)", "Excluir"})
            QVERIFY(!botao(&d, QString::fromUtf8(t))->isEnabled());
        // Qt ignores click() on a disabled button, so no document is issued. The same click after
        // selecting the row issues one.
        botao(&d, QStringLiteral("Laudo (PDF)"))->click();
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
        tabela->selectRow(0);
        QCOMPARE(d.idSelecionada(), m_entrada);
        QVERIFY(botao(&d, QStringLiteral("Laudo (PDF)"))->isEnabled());
        botao(&d, QStringLiteral("Laudo (PDF)"))->click();
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 1);
        // Excluir pergunta; "Sim" apaga.
        m_respostas << 0;
        botao(&d, QStringLiteral("Excluir"))->click();
        QCOMPARE(tabela->rowCount(), 0);
        QCOMPARE(valor("SELECT COUNT(*) FROM vistorias").toInt(), 0);
    }

    // As leituras que falham: a lista diz que não leu (nunca mais curta em
    // silêncio), o laudo não sai sem o imóvel e a de saída não é criada às cegas.
    void leiturasQueFalham()
    {
        QVERIFY(Apoio::sql("ALTER TABLE vistoria_comodos RENAME TO vistoria_comodos_fora"));
        {
            VistoriasDialog d(nullptr, 5);
            auto* falha = d.findChild<QLabel*>(QStringLiteral("falhaDaLista"));
            // isHidden is used because the dialog is never shown: isVisible would be false for any
            // child here, while isHidden tells whether the label itself was hidden.
            QVERIFY(!falha->isHidden());
            QCOMPARE(
                falha->text(), QStringLiteral("Não foi possível contar os cômodos das vistorias."));
            auto* tabela = d.findChild<QTableWidget*>(QStringLiteral("vistorias"));
            QCOMPARE(tabela->rowCount(), 1);
            // The inspection keeps its row when its rooms cannot be counted; "?" stands where a 0
            // would read as a real count.
            QCOMPARE(tabela->item(0, 2)->text(), QStringLiteral("?"));
        }
        QVERIFY(Apoio::sql("ALTER TABLE vistoria_comodos_fora RENAME TO vistoria_comodos"));

        QVERIFY(Apoio::sql("ALTER TABLE vistorias RENAME TO vistorias_fora"));
        {
            VistoriasDialog d(nullptr, 5);
            auto* falha = d.findChild<QLabel*>(QStringLiteral("falhaDaLista"));
            QVERIFY(!falha->isHidden());
            QCOMPARE(falha->text(),
                QStringLiteral("Não foi possível ler as vistorias do contrato. Feche e abra de "
                               "novo."));
            // A "Sim" is waiting in case creation asks something, so a refusal cannot be put down
            // to the answer. The single recorded box below is the failure message.
            m_respostas << 0;
            d.criar(QStringLiteral("saida"));
            QCOMPARE(m_caixas.size(), 1);
            QCOMPARE(m_caixas.last().texto,
                QStringLiteral("Não foi possível ler as vistorias do contrato; nada foi criado. "
                               "Tente de novo."));
        }
        QVERIFY(Apoio::sql("ALTER TABLE vistorias_fora RENAME TO vistorias"));
        // Still just the "entrada" made by init: the refused creation left no row behind once the
        // table is back under its name.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistorias").toInt(), 1);

        QVERIFY(Apoio::sql("ALTER TABLE contratos RENAME TO contratos_fora"));
        // Zero is the result when no document was issued; the box gives the reason, and the count
        // below confirms that no record was left.
        QCOMPARE(VistoriasLaudoAcoes::emitirLaudo(nullptr, m_entrada), 0);
        QCOMPARE(m_caixas.last().texto,
            QStringLiteral("Não foi possível ler o imóvel do contrato para o laudo."));
        QVERIFY(Apoio::sql("ALTER TABLE contratos_fora RENAME TO contratos"));
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
    }

    // O imóvel que não se lê não some do título: ele diz que não o leu.
    void imovelQueNaoSeLeNoTitulo_data()
    {
        QTest::addColumn<bool>("daVistoria");
        QTest::addColumn<QString>("antes");
        QTest::newRow("vistorias do contrato") << false << "Vistorias · ";
        QTest::newRow("a vistoria") << true << "Vistoria de entrada · ";
    }
    void imovelQueNaoSeLeNoTitulo()
    {
        QFETCH(bool, daVistoria);
        QFETCH(QString, antes);
        // Builds a new dialog on each call, so the title is worked out again from the database.
        // The same lambda therefore serves before and after the property becomes unreadable.
        const auto titulo = [this, daVistoria] {
            if (daVistoria)
                return VistoriaDialog(nullptr, m_entrada).windowTitle();
            return VistoriasDialog(nullptr, 5).windowTitle();
        };
        const QString lido = titulo();
        // The size check requires something after the prefix, so that a title with an empty
        // property does not pass as a good reading.
        QVERIFY2(lido.startsWith(antes) && lido.size() > antes.size(), qPrintable(lido));
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        // Must be registered before the title is built. Qt Test also fails the test if the
        // expected warning never arrives, so this checks the log as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Imoveis\\] imóvel \\d+ não lido: ")));
        QCOMPARE(titulo(), antes + Imoveis::naoLido(QStringLiteral("o imóvel")));
    }

    void marcaDoPar_data()
    {
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<double>("semelhanca");
        QTest::addColumn<QString>("marca");
        // The rows fix the precedence. A missing exit photo wins even over "igual" with similarity
        // 1.0; then the verdict wins over the similarity, as "igual" at 0.1 and "mudou" at 0.9
        // show. Without a verdict the similarity decides: 0.8 is already green, 0.79 is yellow,
        // and -1 means there is none.
        QTest::newRow("igual sem foto") << ""
                                        << "igual" << 1.0 << "⚪";
        QTest::newRow("igual") << "x"
                               << "igual" << 0.1 << "✅";
        QTest::newRow("mudou") << "x"
                               << "mudou" << 0.9 << "\u2757";
        QTest::newRow("0,8") << "x"
                             << "" << 0.8 << "🟢";
        QTest::newRow("0,79") << "x"
                              << "" << 0.79 << "🟡";
        QTest::newRow("sem semelhança") << "x"
                                        << "" << -1.0 << "·";
    }
    void marcaDoPar()
    {
        QFETCH(QString, saida);
        QFETCH(QString, resultado);
        QFETCH(double, semelhanca);
        QFETCH(QString, marca);
        Vistorias::Par p;
        p.foto_saida = saida;
        p.resultado = resultado;
        p.semelhanca = semelhanca;
        QCOMPARE(VistoriasTela::marcaDoPar(p), marca);
    }

    void fotoComDestaque()
    {
        QTemporaryDir pasta;
        const QString c = pasta.filePath(QStringLiteral("f.png"));
        QImage branca(400, 300, QImage::Format_RGB32);
        branca.fill(Qt::white);
        QVERIFY(branca.save(c, "png"));
        // Counts pixels with high red and low blue. The photo is pure white, with blue at 255, so
        // anything counted was drawn by the highlight.
        const auto ambar = [](const QPixmap& p) {
            const QImage im = p.toImage();
            int n = 0;
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x < im.width(); ++x)
                    n += qBlue(im.pixel(x, y)) < 100 && qRed(im.pixel(x, y)) > 200;
            return n;
        };
        const QPixmap sem = VistoriasTela::carregarFotoComDestaque(c, QSize(200, 200), QRectF());
        // The size given is a limit and the proportion is kept: 400x300 within 200x200 is halved
        // to 200x150. An empty rectangle draws no highlight.
        QCOMPARE(sem.size(), QSize(200, 150));
        QCOMPARE(ambar(sem), 0);
        // The rectangle is in fractions of the photo. On the 200x150 result it starts at x = 175
        // and y = 125 and measures 25x25, touching the lower right corner. Asking for more than 50
        // amber pixels does not require the area to be filled.
        QVERIFY(ambar(VistoriasTela::carregarFotoComDestaque(
                    c, QSize(200, 200), QRectF(0.875, 5.0 / 6, 0.125, 1.0 / 6)))
            > 50);
        QVERIFY(VistoriasTela::carregarFotoComDestaque(pasta.filePath("nada.png"), QSize(9, 9), {})
                    .isNull());
    }

    // Só pergunta com pontos em aberto; sem a assinatura configurada, o laudo
    // ainda fica em Documentos.
    void aprovacaoPerguntaSoComPontosAbertos()
    {
        const QString orig = QDir(m_banco->pasta().raiz()).filePath(QStringLiteral("a.png"));
        QVERIFY(ApoioVistorias::imagem(1).save(orig, "png"));
        const QString fa = Vistorias::adicionarFoto(
            m_entrada, Vistorias::comodos(m_entrada, OkExigido(), nullptr).first().id, orig);
        QVERIFY(!fa.isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        ComparacaoDialog d(nullptr, saida);
        // The "entrada" photo alone makes one comparison point, which stays open because the exit
        // has no matching photo.
        QCOMPARE(d.findChild<QListWidget*>(QStringLiteral("pontos"))->count(), 1);
        QVERIFY(d.findChild<QLabel*>(QStringLiteral("resumo"))
                    ->text()
                    .contains(QStringLiteral("Falta: 1 ponto(s) sem a foto da saída.")));
        m_respostas << 1; // Não
        d.mandarParaAprovacao();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Mandar para aprovação"));
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);

        // Com a foto da saída julgada, não pergunta.
        QVERIFY(ApoioVistorias::imagem(2).save(orig, "png"));
        const QString fs = Vistorias::adicionarFoto(
            saida, Vistorias::comodos(saida, OkExigido(), nullptr).first().id, orig);
        // The new photo was paired with the existing point by the code under test; the verdict is
        // then stored on that same pair, which closes it.
        Vistorias::Par p = ApoioVistorias::pares(saida).first();
        QCOMPARE(p.foto_saida, fs);
        p.resultado = QStringLiteral("igual");
        QVERIFY(Vistorias::gravarPar(saida, p));
        m_caixas.clear();
        // The dialog was opened before the photo and the verdict were stored and is not told about
        // them, so the call has to look at the current data to decide whether to ask.
        d.mandarParaAprovacao();
        // The list was cleared just before, so one Information box means the question was not
        // asked again.
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().icone, QMessageBox::Information);
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 1);
        QVERIFY(Vistorias::carregar(saida, OkExigido(), nullptr).id_doc_comparativo > 0);
    }

    void rotulosDaAssinatura()
    {
        QVERIFY(sql("INSERT INTO assinaturas (id, id_documento, total, assinados, situacao) VALUES "
                    "(1, 70, 3, 1, 'aguardando')"));
        // The label shows what is missing, not what is done: 3 in total minus 1 signed gives 2 of
        // 3. The expected text goes through the same Temas function as the label, so the test does
        // not depend on the colour it returns.
        QCOMPARE(VistoriasTela::rotuloAprovacao(70),
            Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:#b08900'>⏳ Aguardando a aprovação: 2 de 3</span>")));
        QCOMPARE(VistoriasTela::rotuloAssinatura(70),
            Temas::legivelNoHtml(
                QStringLiteral("<span style='color:#b08900'>⏳ Aprovação: falta(m) 2 de 3</span>")));
        QVERIFY(VistoriasTela::rotuloAssinatura(0).isEmpty());
        QVERIFY(sql("UPDATE assinaturas SET situacao = 'recusado'"));
        QString dica;
        // The tooltip comes back through an optional pointer; the other calls leave it out and get
        // just the label.
        QVERIFY(VistoriasTela::rotuloAssinatura(70, &dica).contains(QStringLiteral("contestado")));
        QVERIFY(dica.contains(QStringLiteral("serviço de assinatura")));

        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(sql("UPDATE vistorias SET id_doc_comparativo = 70 WHERE id = ?", {saida}));
        // The counters stay at 1 of 3 while the status changes to "assinado", and the dialog still
        // shows the report as approved: the status outweighs the counts.
        QVERIFY(sql("UPDATE assinaturas SET situacao = 'assinado'"));
        VistoriaDialog d(nullptr, saida);
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("assinaturaComparativo"))->text(),
            Temas::legivelNoHtml(
                QStringLiteral("<span style='color:#2f9e44'>✅ Laudo comparativo aprovado</span>")));
    }
};

QTEST_MAIN(TstVistoriasDialogos)
#include "tst_vistorias_dialogos.moc"
