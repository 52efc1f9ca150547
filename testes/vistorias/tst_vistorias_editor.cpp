/*
 * Drives the inspection list window and the editor of one inspection through their widgets, over a
 * throwaway database. Before a test, init() opens that database, sets a level 3 user and creates
 * contract 5 with an entry inspection, whose id stays in m_entrada. Message boxes go to a scripted
 * responder, which takes answers from m_respostas and leaves what was asked in m_caixas. Modal
 * windows block the click that opens them, so the hook that will fill in or close them is armed
 * first. The checks then compare the widgets with the database rows and the photo files on disk.
 */
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VistoriaDialog.h"
#include "VistoriasDialog.h"
#include "VistoriasTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;
using ApoioVistorias::usuario;

namespace {

QStringList nomesDaLista(QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// Reads column 0, the item's name in the editor's table. Each row must already have an item there,
// since the pointer is used without a test.
QStringList itensDaTabela(QTableWidget* t)
{
    QStringList r;
    for (int i = 0; i < t->rowCount(); ++i)
        r << t->item(i, 0)->text();
    return r;
}

} // namespace

// A lista das vistorias e o editor de uma, pelos widgets (a conclusão com o
// link do celular está com os testes da janela do celular).
class TstVistoriasEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Boxes asked so far, in order. Tests compare absolute sizes, so each run counts on this list
    // starting empty.
    QList<Caixas::Pedido> m_caixas;
    // Answers for the boxes to come: 0 is Sim and 1 is Não. Tests append to it after init() has
    // handed it to the responder, just before the click that asks.
    QList<int> m_respostas;
    qint64 m_entrada = 0;

    // Writes a generated picture into the test database's folder and gives back its path, or an
    // empty string if saving failed. The same seed under two names stands for one image in two
    // files, which is what fotos() relies on.
    QString origem(const QString& nome, int semente)
    {
        const QString c = QDir(m_banco->pasta().raiz()).filePath(nome);
        return ApoioVistorias::imagem(semente).save(c, "png") ? c : QString();
    }

    // A saída com base, a entrada tendo "Bom" em todos os itens da sala.
    qint64 saidaComBase()
    {
        // The list is kept in a local because the loop walks a part of it: ranging straight over
        // comodos(...).first().itens would, before C++23, iterate data of a temporary already
        // destroyed. A 0 returned from the loop means a save failed, so callers check for an id
        // above 0.
        const QList<Vistorias::Comodo> cs = Vistorias::comodos(m_entrada, OkExigido(), nullptr);
        for (const Vistorias::Item& i : cs.first().itens)
            if (!Vistorias::salvarItem({i.id, i.nome, QStringLiteral("bom"), {}, 0}))
                return 0;
        return Vistorias::criar(5, QStringLiteral("saida"));
    }

private slots:
    // Sets the Brazilian locale whatever the machine uses, so text that goes through the default
    // locale comes out the same everywhere.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // what another one changed. A QVERIFY that fails here also keeps the test body from running.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Installed before any window exists, so a message box gets a scripted answer instead of
        // waiting for a person.
        ApoioVistorias::responderCaixas(m_caixas, m_respostas);
        Usuarios::definirAtual(usuario(3));
        QVERIFY(ApoioVistorias::contrato(5, 50, QStringLiteral("apartamento"), 1, 0, 1, 0));
        // The inspection comes with rooms and their items already in place; the tests open the
        // first room without creating any.
        m_entrada = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_entrada > 0);
    }
    // Runs after a failed test too, so it undoes everything that outlives the test object's
    // members. Windows still open are cancelled first and the database goes last. The
    // ModelosDocumento settings must be cleared because fotos() installs a callback holding a
    // reference to a local list, which is gone once that test returns.
    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        ModelosDocumento::configurar({});
        Usuarios::sair();
        m_banco.reset();
    }

    // --- A lista ---

    void listaMostraAsColunas()
    {
        // Written by SQL to get a fixed date and the finished state without going through the
        // editor. The other inspection gets a later date, so the expected order of the rows is
        // known.
        QVERIFY(sql(
            "UPDATE vistorias SET data = '2024-02-03', concluida = 1 WHERE id = ?", {m_entrada}));
        const qint64 outra = Vistorias::criar(5, QStringLiteral("intermediaria"));
        QVERIFY(sql("UPDATE vistorias SET data = '2024-05-06' WHERE id = ?", {outra}));
        VistoriasDialog d(nullptr, 5);
        QCOMPARE(d.windowTitle(), QStringLiteral("Vistorias · Casa do teste"));
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("vistorias"));
        QStringList cabecalhos;
        for (int c = 0; c < t->columnCount(); ++c)
            cabecalhos << t->horizontalHeaderItem(c)->text();
        QCOMPARE(cabecalhos, QStringList({"Vistoria", "Data", "Cômodos", "Situação"}));
        // The room count is read rather than fixed, and the same number is expected in both rows.
        // Asking for more than two keeps an empty result from passing as a match.
        const int comodos = Vistorias::comodos(m_entrada, OkExigido(), nullptr).size();
        QVERIFY(comodos > 2);
        QCOMPARE(t->rowCount(), 2);
        QStringList linhas;
        // Joins the four cells of a row with "|", so one comparison covers the whole table and a
        // failure shows the full row.
        for (int r = 0; r < 2; ++r)
            linhas << QStringLiteral("%1|%2|%3|%4")
                          .arg(t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text(),
                              t->item(r, 3)->text());
        QCOMPARE(linhas,
            QStringList({QStringLiteral("Entrada|03/02/2024|%1|Concluída").arg(comodos),
                QStringLiteral("Intermediária|06/05/2024|%1|Em andamento").arg(comodos)}));
        // Column 0 carries the inspection's id in Qt::UserRole, which ties a row to its record
        // whatever the order.
        QCOMPARE(t->item(1, 0)->data(Qt::UserRole).toLongLong(), outra);
    }

    // A saída só pergunta sem entrada no contrato; o "Não" não cria nada.
    void saidaPerguntaSemEntrada_data()
    {
        // "outra" is the type given to the one inspection that exists; "resposta" is the queued
        // answer. In the row with an entry the queued 1 (Não) should stay unused: if the question
        // were asked by mistake, the refusal would stop the creation and the test would fail.
        QTest::addColumn<QString>("outra");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<bool>("cria");
        QTest::newRow("com entrada") << "entrada" << 1 << false << true;
        QTest::newRow("só intermediária, Sim") << "intermediaria" << 0 << true << true;
        QTest::newRow("só intermediária, Não") << "intermediaria" << 1 << true << false;
    }
    void saidaPerguntaSemEntrada()
    {
        QFETCH(QString, outra);
        QFETCH(int, resposta);
        QFETCH(bool, pergunta);
        QFETCH(bool, cria);
        // No WHERE is needed, as init() leaves a single inspection. Turning it into
        // "intermediaria" is how the contract loses its entry.
        QVERIFY(sql("UPDATE vistorias SET tipo = ?", {outra}));
        VistoriasDialog d(nullptr, 5);
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("vistorias"));
        m_respostas << resposta;
        // O editor da nova abre por cima; fecha-se com Esc.
        auto editor = Modais::quandoAbrir(
            [](QWidget* w) { w->close(); }, &d, 5000, &VistoriaDialog::staticMetaObject);
        // Returns after the new inspection's editor has been closed by the hook above, or at once
        // if the question was refused. The checks below therefore see the final state.
        Modais::botao(&d, QStringLiteral("Nova de saída"))->click();
        QCOMPARE(m_caixas.size(), pergunta ? 1 : 0);
        if (pergunta) {
            QCOMPARE(m_caixas.first().titulo, QStringLiteral("Vistoria de saída"));
            // Enter falls on answer 0, Sim, unlike the removal questions, where it falls on Não.
            QCOMPARE(m_caixas.first().padrao, 0);
        }
        QCOMPARE(editor->vista, cria);
        // The flag is compared as a number: true stands for one exit created, false for none. The
        // table below then shows 1 + 1 = 2 rows, or just the original one.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistorias WHERE tipo = 'saida'").toInt(), cria);
        QCOMPARE(t->rowCount(), cria ? 2 : 1);
        // The list must leave the new inspection chosen, not the row that was there before.
        if (cria)
            QCOMPARE(d.idSelecionada(),
                valor("SELECT id FROM vistorias WHERE tipo = 'saida'").toLongLong());
    }

    // Fechado o editor, a mesma vistoria volta escolhida, mesmo noutra linha.
    void aoFecharReescolhe()
    {
        // The two dates put the entry in row 0 and the other in row 1. The editor then moves the
        // entry to 1 December, past 1 June, so it has to come back in row 1; keeping the row
        // number instead of the id would choose the wrong one.
        QVERIFY(sql("UPDATE vistorias SET data = '2024-01-01' WHERE id = ?", {m_entrada}));
        const qint64 outra = Vistorias::criar(5, QStringLiteral("intermediaria"));
        QVERIFY(sql("UPDATE vistorias SET data = '2024-06-01' WHERE id = ?", {outra}));
        VistoriasDialog d(nullptr, 5);
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("vistorias"));
        t->selectRow(0);
        QCOMPARE(d.idSelecionada(), m_entrada);
        Modais::quandoAbrir(
            [](QWidget* w) {
                // Changes the date and leaves with Esc, so this also checks that closing that way
                // stores the change.
                w->findChild<QDateEdit*>()->setDate(QDate(2024, 12, 1));
                QTest::keyClick(w, Qt::Key_Escape);
            },
            &d, 5000, &VistoriaDialog::staticMetaObject);
        // Dois cliques em qualquer célula abrem a vistoria da linha.
        emit t->cellDoubleClicked(0, 2);
        // The emit above comes back after the editor is closed, so the table is already reloaded
        // and sorted by the new date.
        QCOMPARE(t->item(1, 0)->data(Qt::UserRole).toLongLong(), m_entrada);
        QCOMPARE(d.idSelecionada(), m_entrada);
        QCOMPARE(t->item(1, 1)->text(), QStringLiteral("01/12/2024"));
    }

    // Excluir pede o nível 3 em "contratos", também chamado por fora do botão.
    void excluirPeloNivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("apaga");
        QTest::newRow("nível 2") << 2 << false;
        QTest::newRow("nível 3") << 3 << true;
    }
    void excluirPeloNivel()
    {
        QFETCH(int, nivel);
        QFETCH(bool, apaga);
        Usuarios::definirAtual(usuario(nivel));
        // A real photo is attached so the deletion can be checked on disk as well as in the table.
        const QString foto = Vistorias::adicionarFoto(m_entrada,
            Vistorias::comodos(m_entrada, OkExigido(), nullptr).first().id, origem("a.png", 1));
        QVERIFY(!foto.isEmpty());
        VistoriasDialog d(nullptr, 5);
        d.findChild<QTableWidget*>(QStringLiteral("vistorias"))->selectRow(0);
        QPushButton* excluir = Modais::botao(&d, QStringLiteral("Excluir"));
        // isVisibleTo() asks whether the button would show with its window. The dialog is never
        // shown here, so isVisible() would be false for both levels.
        QCOMPARE(excluir->isVisibleTo(&d), apaga);
        // click() works on a hidden button as long as it is enabled. At level 2 this gets past the
        // missing button and checks that the action itself refuses, without even asking. At level
        // 3 no answer was queued, and the deletion is expected to go ahead.
        excluir->click();
        QCOMPARE(m_caixas.size(), apaga ? 1 : 0);
        QCOMPARE(valor("SELECT COUNT(*) FROM vistorias").toInt(), apaga ? 0 : 1);
        // The large file must follow the record: gone with it at level 3, still there at level 2.
        QCOMPARE(QFile::exists(Vistorias::caminhoFoto(m_entrada, foto, true)), !apaga);
        if (apaga) {
            QCOMPARE(m_caixas.first().titulo, QStringLiteral("Excluir"));
            QCOMPARE(m_caixas.first().padrao, 1); // o Enter fica no Não
        }
    }

    // --- O editor ---

    void colunasPeloTipo_data()
    {
        // "comBase" tells whether the entry from init() is kept for the exit to be compared with.
        // That comparison is what brings the "Na entrada" and "Reparo (R$)" columns, which shifts
        // the state column from 1 to 2.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("comBase");
        QTest::addColumn<QStringList>("colunas");
        const QStringList tres{"Item", "Estado", "Observação"};
        QTest::newRow("entrada") << "entrada" << false << tres;
        QTest::newRow("intermediária") << "intermediaria" << false << tres;
        QTest::newRow("saída sem base") << "saida" << false << tres;
        QTest::newRow("saída com base")
            << "saida" << true
            << QStringList{"Item", "Na entrada", "Estado", "Observação", "Reparo (R$)"};
    }
    void colunasPeloTipo()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, comBase);
        QFETCH(QStringList, colunas);
        // Removes the entry before the new inspection is created, so an exit has nothing to
        // compare with. m_entrada is no longer a valid id after this.
        if (!comBase)
            QVERIFY(sql("DELETE FROM vistorias"));
        const qint64 id = Vistorias::criar(5, tipo);
        VistoriaDialog d(nullptr, id);
        auto* itens = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        QStringList vistas;
        for (int c = 0; c < itens->columnCount(); ++c)
            vistas << itens->horizontalHeaderItem(c)->text();
        QCOMPARE(vistas, colunas);
        // The two buttons exclude each other: the comparison report shows when there is a base,
        // the signing of a single report when there is none.
        QCOMPARE(Modais::botao(&d, QStringLiteral("Entrada × Saída..."))->isVisibleTo(&d), comBase);
        QCOMPARE(
            Modais::botao(&d, QStringLiteral("Assinar o laudo..."))->isVisibleTo(&d), !comBase);
        // Without a base the notice is a grey hint. The expected prefix goes through the same
        // Temas function, so the test does not depend on the exact colour it gives.
        const QString aviso = d.findChild<QLabel*>(QStringLiteral("aviso"))->text();
        QCOMPARE(
            aviso.startsWith(Temas::legivelNoHtml(QStringLiteral("<span style='color:gray'>"))),
            !comBase);
        if (comBase)
            QCOMPARE(aviso, QStringLiteral("Comparada com a entrada: nada pior até agora."));
        QCOMPARE(d.windowTitle(),
            QStringLiteral("Vistoria de %1 · Casa do teste")
                .arg(Vistorias::rotuloTipo(tipo).toLower()));
    }

    // Vermelho só o que piorou diante de uma entrada com estado; o que a
    // entrada não tem fica "—" e nunca vermelho.
    void marcasVermelhas()
    {
        // Against an entry at "bom" in the whole room, an exit item is worse when it is "regular",
        // "ruim" or "nao_tem".
        const qint64 saida = saidaComBase();
        QVERIFY(saida > 0);
        const qint64 sala = Vistorias::comodos(saida, OkExigido(), nullptr).first().id;
        const QList<Vistorias::Item> itens
            = Vistorias::comodos(saida, OkExigido(), nullptr).first().itens;
        // Each of the six states below takes an item of its own, so fewer than six would read past
        // the end of the list.
        QVERIFY(itens.size() >= 6);
        // With "bom" on the other side: "novo" and "bom" are not worse, "regular", "ruim" and
        // "nao_tem" are, and the empty state is not judged. That gives items 2, 3 and 4, hence the
        // count of 3 in the notice.
        const QStringList estados{"novo", "bom", "regular", "ruim", "nao_tem", ""};
        for (int k = 0; k < estados.size(); ++k)
            QVERIFY(Vistorias::salvarItem({itens[k].id, itens[k].nome, estados[k], {}, 0}));
        // An item created in the exit has no counterpart in the entry. It is saved as "ruim" on
        // purpose: a bad state with nothing to compare with must not turn red.
        const qint64 novo = Vistorias::adicionarItem(sala, QStringLiteral("Cortina"));
        QVERIFY(Vistorias::salvarItem(
            {novo, QStringLiteral("Cortina"), QStringLiteral("ruim"), {}, 0}));

        VistoriaDialog d(nullptr, saida);
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        QStringList vermelhos, naEntrada;
        // With a base, column 1 is the state at the entry as plain text and column 2 holds a combo
        // box. Red is recognised by the theme's colour name in the combo's style sheet.
        for (int r = 0; r < t->rowCount(); ++r) {
            naEntrada << t->item(r, 1)->text();
            if (qobject_cast<QComboBox*>(t->cellWidget(r, 2))
                    ->styleSheet()
                    .contains(Temas::tomNome(Temas::Tom::Vermelho)))
                vermelhos << t->item(r, 0)->text();
        }
        QCOMPARE(vermelhos, QStringList({itens[2].nome, itens[3].nome, itens[4].nome}));
        // "Cortina" was added last, so its row is the last one.
        QCOMPARE(naEntrada.last(), QStringLiteral("—"));
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("Bom"));
        QCOMPARE(t->item(0, 1)->foreground().color(), Temas::tom(Temas::Tom::Cinza));
        // The entry's state is there for reference and must not be editable from the exit.
        QVERIFY(!(t->item(0, 1)->flags() & Qt::ItemIsEditable));
        auto* aviso = d.findChild<QLabel*>(QStringLiteral("aviso"));
        QVERIFY2(aviso->text().contains(QStringLiteral("<b>3 item(ns) pior(es)</b>")),
            qPrintable(aviso->text()));

        // Mudar o estado refaz as marcas e a contagem depois do sinal.
        auto* combo = qobject_cast<QComboBox*>(t->cellWidget(0, 2));
        // The choice is made by the stored value, not by the label shown. Item 0 goes from "novo"
        // to "regular", worse than "bom", so the count becomes 3 + 1 = 4.
        combo->setCurrentIndex(combo->findData(QStringLiteral("regular")));
        // Waits in the event loop because the marks are redone after the signal, not during it; a
        // plain check could still read 3.
        QTRY_VERIFY(aviso->text().contains(QStringLiteral("<b>4 item(ns) pior(es)</b>")));
        QVERIFY(qobject_cast<QComboBox*>(t->cellWidget(0, 2))
                    ->styleSheet()
                    .contains(Temas::tomNome(Temas::Tom::Vermelho)));

        // Só o reparo: a linha dos reparos no lugar da contagem.
        QTest::keyClicks(qobject_cast<CampoValor*>(t->cellWidget(0, 4)), QStringLiteral("4550"));
        // Digits enter as cents, so typing 4550 gives R$ 45,50. The total takes the notice over at
        // once, with no wait.
        QCOMPARE(aviso->text(),
            QStringLiteral(
                "Reparos desta saída: <b>R$ 45,50</b> (vão para o acerto da rescisão)."));
        // The column holds reais while the field holds cents: 4550 becomes 45.5. The window is
        // still open, so the value was stored while typing.
        QCOMPARE(
            valor("SELECT valor_reparo FROM vistoria_itens WHERE id = ?", {itens[0].id}).toDouble(),
            45.5);
    }

    // O reparo mais largo que se digita ("R$ 99.999,99") cabe inteiro no
    // campo, na janela no tamanho dela.
    void reparoCabeNoCampo()
    {
        const qint64 saida = saidaComBase();
        QVERIFY(saida > 0);
        Vistorias::Item i = Vistorias::comodos(saida, OkExigido(), nullptr).first().itens.first();
        // In cents: 9999999 is R$ 99.999,99.
        i.valor_reparo = 9999999;
        QVERIFY(Vistorias::salvarItem(i));
        VistoriaDialog d(nullptr, saida);
        // Shown for real, because the widths measured below exist once the layout has run.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        auto* reparo = qobject_cast<CampoValor*>(t->cellWidget(0, 4));
        QVERIFY(reparo);
        // The amount went to the database and came back, so this also checks that no cent is lost
        // in the conversion.
        QCOMPARE(reparo->centavos, qint64(9999999));
        QTRY_VERIFY(reparo->isVisible());
        const QMargins m = reparo->textMargins();
        // Dentro do campo: a moldura e 2 px de cada lado antes do texto.
        const int cabe = reparo->contentsRect().width() - m.left() - m.right() - 4;
        // Compares the room left for text with the width of the text in the field's own font. If
        // it were short, the start or end of the amount would be cut off.
        QVERIFY2(cabe >= reparo->fontMetrics().horizontalAdvance(reparo->text()),
            qPrintable(QStringLiteral("%1 px para \"%2\"").arg(cabe).arg(reparo->text())));
        // The column must also be as wide as the field inside it, or the cell would clip it.
        QVERIFY(t->columnWidth(4) >= reparo->width());
    }

    // As fileiras de botões da lista cabem na janela, no tamanho dela e no
    // mínimo: nenhum sai da borda nem passa por cima de outro.
    void botoesDaListaCabem_data()
    {
        QTest::addColumn<bool>("minimo");
        QTest::newRow("tamanho da janela") << false;
        QTest::newRow("tamanho mínimo") << true;
    }
    void botoesDaListaCabem()
    {
        QFETCH(bool, minimo);
        VistoriasDialog d(nullptr, 5);
        // Resized before show(), so the first layout is already the smallest one allowed.
        if (minimo)
            d.resize(d.minimumSize());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Rectangles of the buttons already checked, in window coordinates. Comparing a new one
        // with those before it covers each pair once.
        QList<QRect> ocupados;
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            // A hidden button takes no space in the layout, and its stale rectangle could give a
            // false overlap.
            if (!b->isVisible())
                continue;
            // Buttons may sit inside nested containers, so their positions are mapped to the
            // window before being compared.
            const QRect r(b->mapTo(&d, QPoint(0, 0)), b->size());
            QVERIFY2(d.rect().contains(r), qPrintable(b->text()));
            QVERIFY2(
                b->width() >= b->fontMetrics().horizontalAdvance(b->text()), qPrintable(b->text()));
            for (const QRect& o : std::as_const(ocupados))
                QVERIFY2(!o.intersects(r), qPrintable(b->text()));
            ocupados << r;
        }
        // Keeps the loop from passing with buttons missing: a level 3 user must see all seven.
        QCOMPARE(ocupados.size(), 7);
    }

    // Um estado fora dos seis mostra "—" e só muda quando a linha se grava.
    void estadoDesconhecido()
    {
        // The first item of the first room, which is row 0 in the editor. An entry has three
        // columns, so the state is in column 1 and the note in column 2.
        const Vistorias::Item i
            = Vistorias::comodos(m_entrada, OkExigido(), nullptr).first().itens.first();
        QVERIFY(Vistorias::salvarItem({i.id, i.nome, QStringLiteral("otimo"), {}, 0}));
        VistoriaDialog d(nullptr, m_entrada);
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        QCOMPARE(qobject_cast<QComboBox*>(t->cellWidget(0, 1))->currentText(), QStringLiteral("—"));
        // Opening the editor must not rewrite a state it does not know, even though the combo
        // shows "—".
        QCOMPARE(texto("SELECT estado FROM vistoria_itens WHERE id = ?", {i.id}),
            QStringLiteral("otimo"));
        // Editing the note saves the whole row, state included. The combo stands at "—", so the
        // unknown value is replaced by an empty one.
        t->item(0, 2)->setText(QStringLiteral("riscado"));
        // The two columns come back joined by "|", so "|riscado" reads as an empty state followed
        // by the note.
        QCOMPARE(texto("SELECT estado, observacao FROM vistoria_itens WHERE id = ?", {i.id}),
            QStringLiteral("|riscado"));
    }

    // Concluída trava o cabeçalho, os nove botões e as linhas; desmarcar
    // destrava e grava na hora.
    void travaAoConcluir()
    {
        VistoriaDialog d(nullptr, m_entrada);
        const QStringList nove{"+ Cômodo", "Renomear", "Tirar", "▲", "▼", "+ Item", "Tirar o item",
            "Pôr fotos...", "Tirar a foto"};
        // Found by type, without a name, so a second check box in the editor could make this pick
        // the wrong one.
        auto* caixa = d.findChild<QCheckBox*>();
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        caixa->setChecked(true);
        QCOMPARE(m_caixas.size(), 0); // sem link, não pergunta
        // Ticking the box stores the state immediately, with the window still open.
        QCOMPARE(valor("SELECT concluida FROM vistorias WHERE id = ?", {m_entrada}).toInt(), 1);
        for (const QString& b : nove)
            QVERIFY2(!Modais::botao(&d, b)->isEnabled(), qPrintable(b));
        QVERIFY(d.findChild<QLineEdit*>(QStringLiteral("vistoriador"))->isReadOnly());
        QVERIFY(d.findChild<QPlainTextEdit*>(QStringLiteral("chaves"))->isReadOnly());
        QVERIFY(!d.findChild<QDateEdit*>()->isEnabled());
        // Locking has to cover both kinds of cell: the combo is a widget that is disabled, while
        // name and note are items that lose their editable flag.
        QVERIFY(!qobject_cast<QComboBox*>(t->cellWidget(0, 1))->isEnabled());
        QVERIFY(!(t->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(t->item(0, 2)->flags() & Qt::ItemIsEditable));
        // As listas e os laudos seguem livres.
        QVERIFY(Modais::botao(&d, QStringLiteral("Laudo (PDF)"))->isEnabled());
        // Locked means no changes, but a finished inspection can still be browsed room by room and
        // printed.
        QVERIFY(d.findChild<QListWidget*>(QStringLiteral("comodos"))->isEnabled());

        caixa->setChecked(false);
        QCOMPARE(valor("SELECT concluida FROM vistorias WHERE id = ?", {m_entrada}).toInt(), 0);
        for (const QString& b : nove)
            QVERIFY2(Modais::botao(&d, b)->isEnabled(), qPrintable(b));
        QVERIFY(qobject_cast<QComboBox*>(t->cellWidget(0, 1))->isEnabled());
        QVERIFY(t->item(0, 2)->flags() & Qt::ItemIsEditable);
    }

    void comodos()
    {
        VistoriaDialog d(nullptr, m_entrada);
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("comodos"));
        auto* titulo = d.findChild<QLabel*>(QStringLiteral("tituloComodo"));
        // Names before any change; the expected lists below are built from it. The editor opens
        // with the first room chosen, as the title shows.
        const QStringList antes = nomesDaLista(lista);
        QCOMPARE(titulo->text(), antes.first());

        // Vazio, só espaços ou cancelado: nada muda.
        for (const QString& resposta : {QStringLiteral("   "), QString()}) {
            // Two ways of giving no name: a text of spaces that is accepted, and a null string,
            // which stands for cancelling. Both still open the box, so "vista" is checked too.
            auto caixa = Modais::escolher(resposta, &d);
            Modais::botao(&d, QStringLiteral("+ Cômodo"))->click();
            QVERIFY(caixa->vista);
            QCOMPARE(caixa->titulo, QStringLiteral("Novo cômodo"));
            QCOMPARE(nomesDaLista(lista), antes);
        }
        // The spaces around the name are there to check that it is trimmed before being stored.
        auto caixa = Modais::escolher(QStringLiteral("  Varanda "), &d);
        Modais::botao(&d, QStringLiteral("+ Cômodo"))->click();
        QCOMPARE(caixa->texto, QStringLiteral("Nome do cômodo (ex.: Quarto 3, Varanda):"));
        QCOMPARE(nomesDaLista(lista), antes + QStringList{"Varanda"});
        QCOMPARE(d.nomeComodoAtual(), QStringLiteral("Varanda"));
        // A new room comes filled with the standard items for its name, not empty.
        QCOMPARE(itensDaTabela(d.findChild<QTableWidget*>(QStringLiteral("itens"))),
            Vistorias::itensPadrao(QStringLiteral("Varanda")));

        // A primeira não sobe; a última desce nada; subir troca com a de cima.
        Modais::botao(&d, QStringLiteral("▼"))->click();
        // "Varanda" is already last, so moving it down must change nothing.
        QCOMPARE(nomesDaLista(lista).last(), QStringLiteral("Varanda"));
        Modais::botao(&d, QStringLiteral("▲"))->click();
        // With n rooms before, "Varanda" was at index n and one step up puts it at n - 1. The
        // selection goes with it, and the new order is read back from the database, not just from
        // the list.
        QCOMPARE(nomesDaLista(lista).at(antes.size() - 1), QStringLiteral("Varanda"));
        QCOMPARE(d.nomeComodoAtual(), QStringLiteral("Varanda"));
        QCOMPARE(Vistorias::comodos(m_entrada, OkExigido(), nullptr).at(antes.size() - 1).nome,
            QStringLiteral("Varanda"));
        lista->setCurrentRow(0);
        Modais::botao(&d, QStringLiteral("▲"))->click();
        QCOMPARE(nomesDaLista(lista).first(), antes.first());

        caixa = Modais::escolher(QStringLiteral("Sala de estar"), &d);
        Modais::botao(&d, QStringLiteral("Renomear"))->click();
        QCOMPARE(caixa->titulo, QStringLiteral("Renomear"));
        QCOMPARE(nomesDaLista(lista).first(), QStringLiteral("Sala de estar"));
        QCOMPARE(titulo->text(), QStringLiteral("Sala de estar"));

        // Tirar pergunta com o Não no Enter; o Não deixa, o Sim tira.
        const qint64 sala = d.comodoAtual();
        // The refusal comes first, and the room must still be the current one; the second click
        // then answers Sim.
        m_respostas << 1;
        Modais::botao(&d, QStringLiteral("Tirar"))->click();
        QCOMPARE(m_caixas.last().texto,
            QStringLiteral("Tirar o cômodo \"Sala de estar\" da vistoria, com os itens e as fotos "
                           "dele?"));
        QCOMPARE(m_caixas.last().padrao, 1);
        QCOMPARE(d.comodoAtual(), sala);
        m_respostas << 0;
        Modais::botao(&d, QStringLiteral("Tirar"))->click();
        QVERIFY(!nomesDaLista(lista).contains(QStringLiteral("Sala de estar")));
        // After the removal the selection falls on the room now in first place, leaving the editor
        // with a current room.
        QCOMPARE(lista->currentRow(), 0);
        // The items must leave with their room, or they would stay behind pointing at an id that
        // no longer exists.
        QCOMPARE(
            valor("SELECT COUNT(*) FROM vistoria_itens WHERE id_comodo = ?", {sala}).toInt(), 0);
    }

    void itens()
    {
        VistoriaDialog d(nullptr, m_entrada);
        auto* t = d.findChild<QTableWidget*>(QStringLiteral("itens"));
        const QStringList antes = itensDaTabela(t);
        // As with rooms, the name is trimmed, and the new item goes to the end of the table.
        auto caixa = Modais::escolher(QStringLiteral(" Ar-condicionado "), &d);
        Modais::botao(&d, QStringLiteral("+ Item"))->click();
        QCOMPARE(caixa->titulo, QStringLiteral("Novo item"));
        QCOMPARE(itensDaTabela(t), antes + QStringList{"Ar-condicionado"});
        // Tirar o item não pergunta.
        t->setCurrentCell(0, 0);
        Modais::botao(&d, QStringLiteral("Tirar o item"))->click();
        QCOMPARE(m_caixas.size(), 0);
        // The first item leaves and the new one stays: n + 1 - 1 = n rows, the same number
        // expected at the end.
        QCOMPARE(itensDaTabela(t), antes.mid(1) + QStringList{"Ar-condicionado"});
        // Filtered by room, because the same item name may exist in other rooms, where it must
        // stay.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_itens WHERE nome = ? AND id_comodo = ?",
                     {antes.first(), d.comodoAtual()})
                     .toInt(),
            0);
        // Sem linha atual, nada sai.
        t->setCurrentCell(-1, -1);
        Modais::botao(&d, QStringLiteral("Tirar o item"))->click();
        QCOMPARE(t->rowCount(), antes.size());
    }

    // A mesma foto duas vezes entra uma vez e a outra diz por quê.
    void fotos()
    {
        // Both files are checked beforehand, since a failed save would make the file dialog refuse
        // the names and hide the real cause.
        QVERIFY(!origem("a.png", 1).isEmpty());
        QVERIFY(!origem("b.png", 1).isEmpty()); // a mesma imagem noutro arquivo
        VistoriaDialog d(nullptr, m_entrada);
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("comodos"));
        auto* fotos = d.findChild<QListWidget*>(QStringLiteral("fotos"));
        // Kept without the photo counter that the list appends, so the expected label can be built
        // with and without it.
        const QString nome = d.nomeComodoAtual();
        auto arquivos = Modais::quandoAbrir(
            [this](QWidget* w) {
                // Fills in Qt's own file dialog: the folder first, then several names in quotes,
                // the form it accepts for a multiple choice. The field is found by the object name
                // Qt gives it.
                auto* f = qobject_cast<QFileDialog*>(w);
                f->setDirectory(m_banco->pasta().raiz());
                f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("\"a.png\" \"b.png\""));
                // The cast is needed because accept() is public in QDialog and protected in
                // QFileDialog. The call is virtual, so the file dialog's own version still runs
                // and checks the names.
                static_cast<QDialog*>(f)->accept();
            },
            &d, 5000, &QFileDialog::staticMetaObject);
        Modais::botao(&d, QStringLiteral("Pôr fotos..."))->click();
        QVERIFY(arquivos->vista);
        QCOMPARE(arquivos->titulo, QStringLiteral("Fotos do cômodo"));
        QCOMPARE(fotos->count(), 1);
        QVERIFY(!fotos->item(0)->icon().isNull());
        QCOMPARE(lista->item(0)->text(), nome + QStringLiteral("  📷 1"));
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Fotos"));
        // The refusal does not undo the first photo: one stays in the list and the other is named
        // with its reason, in a single box.
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Não entraram:\nb.png: Esta foto já está na vistoria."));

        // Dois cliques abrem a grande, não a miniatura.
        const QString id = fotos->item(0)->data(Qt::UserRole).toString();
        QStringList abertos;
        // Takes the place of the system's viewer, so the test records the path instead of starting
        // a program. It captures a local list by reference, which is why cleanup() resets the
        // settings.
        ModelosDocumento::Config c;
        c.abrirArquivo = [&abertos](const QString& f) {
            abertos << f;
            return true;
        };
        ModelosDocumento::configurar(c);
        emit fotos->itemDoubleClicked(fotos->item(0));
        QCOMPARE(abertos, QStringList{Vistorias::caminhoFoto(m_entrada, id, true)});
        QVERIFY(abertos.first().endsWith(QStringLiteral("-g.jpg")));

        // Tirar pergunta (Não no Enter) e leva a linha e os dois arquivos.
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(m_entrada, id, false)));
        Modais::botao(&d, QStringLiteral("Tirar a foto"))->click();
        // Still the one box from the rejected photo: with nothing selected, the button does not
        // ask.
        QCOMPARE(m_caixas.size(), 1); // sem foto escolhida, nada
        fotos->item(0)->setSelected(true);
        m_respostas << 1;
        Modais::botao(&d, QStringLiteral("Tirar a foto"))->click();
        QCOMPARE(m_caixas.last().texto, QStringLiteral("Tirar a foto da vistoria?"));
        QCOMPARE(m_caixas.last().padrao, 1);
        QCOMPARE(fotos->count(), 1);
        // Selected again after the refusal, so the second click does not depend on the list having
        // kept the choice.
        fotos->item(0)->setSelected(true);
        m_respostas << 0;
        Modais::botao(&d, QStringLiteral("Tirar a foto"))->click();
        QCOMPARE(fotos->count(), 0);
        // With no photos left, the counter disappears from the label instead of showing zero.
        QCOMPARE(lista->item(0)->text(), nome);
        QVERIFY(!QFile::exists(Vistorias::caminhoFoto(m_entrada, id, false)));
        QVERIFY(!QFile::exists(Vistorias::caminhoFoto(m_entrada, id, true)));
    }

    // Uma data guardada que não vale aparece como hoje e se grava assim ao fechar.
    void dataInvalidaViraHoje()
    {
        // Wrong on two counts: it is not in ISO form, and February has no day 31.
        QVERIFY(sql("UPDATE vistorias SET data = '31/02/2024' WHERE id = ?", {m_entrada}));
        VistoriaDialog d(nullptr, m_entrada);
        QCOMPARE(d.findChild<QDateEdit*>()->date(), QDate::currentDate());
        // Nothing was edited, yet closing writes the date shown. The bad text is replaced without
        // any action on the field.
        Modais::botao(&d, QStringLiteral("Fechar"))->click();
        QCOMPARE(texto("SELECT data FROM vistorias WHERE id = ?", {m_entrada}),
            QDate::currentDate().toString(Qt::ISODate));
    }

    // Sem cômodos, os botões do cômodo não abrem nada.
    void semComodos()
    {
        // Items first, as they point at their rooms through id_comodo.
        QVERIFY(sql("DELETE FROM vistoria_itens"));
        QVERIFY(sql("DELETE FROM vistoria_comodos"));
        VistoriaDialog d(nullptr, m_entrada);
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("tituloComodo"))->text(),
            QStringLiteral("Escolha um cômodo"));
        // Stays alive during the clicks to catch any window they open; the list of windows seen
        // must end up empty.
        Modais::FechaCaixas fecha;
        // The labels go through fromUtf8() because the arrows and accents are not ASCII.
        for (const char* b : {"Renomear", "Tirar", "▲", "▼", "+ Item", "Pôr fotos..."})
            Modais::botao(&d, QString::fromUtf8(b))->click();
        QVERIFY(fecha.vistas.isEmpty());
        QVERIFY(m_caixas.isEmpty());
        QCOMPARE(d.findChild<QTableWidget*>(QStringLiteral("itens"))->rowCount(), 0);
    }

    // Quem altera não tira; quem só consulta não muda nem grava nada.
    void direitosNoEditor()
    {
        // Level 2 may change things but not remove them.
        Usuarios::definirAtual(usuario(2));
        {
            // The inner block destroys this editor before the user is switched to level 1, so
            // closing it happens under the rights it was opened with.
            VistoriaDialog d(nullptr, m_entrada);
            for (const char* b : {"Tirar", "Tirar o item", "Tirar a foto"})
                QVERIFY2(!Modais::botao(&d, QString::fromUtf8(b))->isVisibleTo(&d), b);
            QVERIFY(Modais::botao(&d, QStringLiteral("+ Item"))->isVisibleTo(&d));
            const int antes = d.findChild<QTableWidget*>(QStringLiteral("itens"))->rowCount();
            // A row is made current so that the missing right is the one thing that can stop the
            // removal; without a row nothing would leave anyway.
            d.findChild<QTableWidget*>(QStringLiteral("itens"))->setCurrentCell(0, 0);
            // Called directly, past the hidden button, to check that the method itself refuses.
            d.tirarItem();
            QCOMPARE(d.findChild<QTableWidget*>(QStringLiteral("itens"))->rowCount(), antes);
        }
        Usuarios::definirAtual(usuario(1));
        VistoriaDialog d(nullptr, m_entrada);
        QVERIFY(!Modais::botao(&d, QStringLiteral("+ Cômodo"))->isVisibleTo(&d));
        QVERIFY(!d.findChild<QCheckBox*>()->isEnabled());
        auto* feitaPor = d.findChild<QLineEdit*>(QStringLiteral("vistoriador"));
        QVERIFY(feitaPor->isReadOnly());
        // Read-only stops typing, not setText(), so this plants a change in the field. Closing
        // with reject() must still leave the stored name empty.
        feitaPor->setText(QStringLiteral("Alguém"));
        d.reject();
        QCOMPARE(texto("SELECT vistoriador FROM vistorias WHERE id = ?", {m_entrada}), QString());
    }

    // The window takes 90% of the screen, up to 1180 × 820, and is centred: on 1280 × 720 that is
    // 1152 × 648. QRect's integer centre is (639, 359), so the corner is 639 - 576 = 63 and 359 -
    // 324 = 35. On the large screen the cap applies. On the 800 × 500 one, the size is 720 × 450
    // and the minimum shrinks to match, or it would not fit. A null screen counts as 1280 × 720.
    void medidasDaJanela_data()
    {
        QTest::addColumn<QRect>("tela");
        QTest::addColumn<QRect>("janela");
        QTest::addColumn<QSize>("minimo");
        QTest::newRow("1280 × 720")
            << QRect(0, 0, 1280, 720) << QRect(63, 35, 1152, 648) << QSize(760, 480);
        QTest::newRow("grande") << QRect(0, 0, 2560, 1440) << QRect(689, 309, 1180, 820)
                                << QSize(760, 480);
        QTest::newRow("pequena") << QRect(100, 0, 800, 500) << QRect(139, 24, 720, 450)
                                 << QSize(720, 450);
        QTest::newRow("sem tela") << QRect() << QRect(63, 35, 1152, 648) << QSize(760, 480);
    }
    void medidasDaJanela()
    {
        QFETCH(QRect, tela);
        QFETCH(QRect, janela);
        QFETCH(QSize, minimo);
        const VistoriasTela::Medidas m
            = VistoriasTela::medidasDaJanela(tela, QSize(1180, 820), QSize(760, 480));
        QCOMPARE(m.geometria, janela);
        QCOMPARE(m.minimo, minimo);
    }
};

// Supplies main() with a QApplication, needed for the widgets. The .moc is included here because
// the Q_OBJECT class is declared in a .cpp, and its generated code needs that declaration in view.
QTEST_MAIN(TstVistoriasEditor)
#include "tst_vistorias_editor.moc"
