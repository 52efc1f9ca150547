/*
 * Drives the entrance-versus-exit comparison window through its widgets and checks what reaches
 * the database after a click or a typed value. Before each test, init() builds a new test database
 * with contract 5 and an entrance inspection that has no photos; the test then adds photos and an
 * exit inspection, builds the dialog, and reads its labels, list rows and table rows. Message
 * boxes and file opening are replaced by lambdas that record into m_caixas and m_abertos, so a
 * refusal or an opened photo can be asserted. Where a test damages the database matters: before
 * the dialog is built it breaks loading, afterwards it breaks saving.
 */
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "VistoriaDialog.h"
#include "VistoriaDialogComparacao.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;

namespace {

using Modais::botao;

// Matches the visible text exactly and returns the first hit. The tests use the result without a
// null check, so the labels they pass must equal the dialog's own.
QRadioButton* radio(QWidget* w, const QString& t)
{
    for (QRadioButton* b : w->findChildren<QRadioButton*>())
        if (b->text() == t)
            return b;
    return nullptr;
}

// Looks the label up by objectName and dereferences it at once, so the name must exist under w.
// fromLatin1 is enough because the names passed here are plain ASCII.
QString rotulo(QWidget* w, const char* nome)
{
    return w->findChild<QLabel*>(QString::fromLatin1(nome))->text();
}

} // namespace

// A janela Entrada × Saída pelos seus widgets: cada mudança vai na hora para o banco.
class TstVistoriasEntradaSaida : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Message box requests in the order they came, filled by the responder that init() installs.
    // An empty list is how the tests prove that nothing was refused.
    QList<Caixas::Pedido> m_caixas;
    // Paths handed to the file opener, in calling order; doisCliquesAbremAsFotos() depends on that
    // order.
    QStringList m_abertos;
    qint64 m_entrada = 0;
    // The first room of the entrance. init() verifies that it is called "Sala", which the expected
    // titles and list rows in the tests rely on.
    qint64 m_salaEntrada = 0;

    // Uma foto feita à mão no cômodo.
    QString foto(qint64 idVistoria, qint64 idComodo, int semente)
    {
        // Calls share the one f.png, so the next call overwrites it. The tests therefore refer to
        // a photo by its returned id and Vistorias::caminhoFoto, not by this path.
        const QString c = QDir(m_banco->pasta().raiz()).filePath(QStringLiteral("f.png"));
        // A picture that can't be written gives an empty id, just like a photo refused below, so
        // callers have a single isEmpty() check to make.
        if (!ApoioVistorias::imagem(semente).save(c, "png"))
            return {};
        QString erro;
        // Within one inspection the tests pass a different semente for each photo, because adding
        // the same picture twice to an inspection is refused. Using the same semente on the
        // entrance and the exit is fine and gives two equal pictures.
        const QString id = Vistorias::adicionarFoto(idVistoria, idComodo, c, &erro);
        if (id.isEmpty())
            qWarning() << erro;
        return id;
    }
    // Takes the first room of the list, so the inspection must already have at least one: first()
    // has no answer for an empty list.
    qint64 sala(qint64 idVistoria)
    {
        return Vistorias::comodos(idVistoria, OkExigido(), nullptr).first().id;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // QtTest calls this before each test function and again for each data row, and skips the test
    // body if a check in here fails. The steps depend on one another: the database must be open
    // before the contract is inserted, and the contract must exist before the inspection is
    // created for it.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_caixas.clear();
        m_abertos.clear();
        // Answers 0 to whatever is asked and keeps the request. The lambda captures this, and
        // cleanup() replaces it with an empty responder once the test is over.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
        ModelosDocumento::Config c;
        // Reports success without starting a viewer, so the code that asked to open the file
        // carries on normally.
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return true;
        };
        ModelosDocumento::configurar(c);
        // Contract 5 on property 50. The row without a base in semPontos() attaches contract 6 to
        // this same property.
        QVERIFY(ApoioVistorias::contrato(5, 50, QStringLiteral("apartamento"), 1, 0, 1, 0));
        // Left without photos on purpose: the second row of semPontos() needs exactly this state,
        // and the other tests add what they need.
        m_entrada = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_entrada > 0);
        m_salaEntrada = sala(m_entrada);
        QCOMPARE(Vistorias::comodos(m_entrada, OkExigido(), nullptr).first().nome,
            QStringLiteral("Sala"));
    }
    // Runs after a failed test as well. Open windows are cancelled first, while the responder and
    // the database are still in place for whatever they do on closing.
    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        ModelosDocumento::configurar({});
        // Released here instead of by the next assignment in init(): make_unique builds the new
        // object before the old one is destroyed, so two test databases would briefly exist
        // together.
        m_banco.reset();
    }

    // Sem base ou sem fotos na entrada: o título diz por quê e nada se edita,
    // mas os laudos continuam.
    void semPontos_data()
    {
        QTest::addColumn<bool>("semBase");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("sem base")
            << true << "Esta vistoria de saída não tem uma vistoria de entrada para comparar.";
        QTest::newRow("entrada sem fotos")
            << false << "A vistoria de entrada não tem fotos: não há pontos para comparar.";
    }
    // Both rows must end in the same locked window with an empty list; what differs is how the
    // exit loses its points, and therefore the title.
    void semPontos()
    {
        QFETCH(bool, semBase);
        QFETCH(QString, titulo);
        qint64 saida = 0;
        if (semBase) {
            // Contract 6 has no entrance inspection, so the exit created for it gets id_base 0.
            // Contract 5 would not do here, since init() gives it an entrance.
            QVERIFY(sql("INSERT INTO contratos (id, id_imovel) VALUES (6, 50)"));
            saida = Vistorias::criar(6, QStringLiteral("saida"));
            QCOMPARE(Vistorias::carregar(saida, OkExigido(), nullptr).id_base, 0);
        } else {
            saida = Vistorias::criar(5, QStringLiteral("saida"));
        }
        ComparacaoDialog d(nullptr, saida);
        d.show();
        QCOMPARE(rotulo(&d, "titulo"), titulo);
        QCOMPARE(d.findChild<QListWidget*>(QStringLiteral("pontos"))->count(), 0);
        // The label doubles as the failure message, so a failing check says which button was still
        // enabled.
        for (const char* t : {"Trocar a foto da saída...", "◀ Anterior", "Próximo ▶"})
            QVERIFY2(!botao(&d, QString::fromUtf8(t))->isEnabled(), t);
        QVERIFY(!radio(&d, QStringLiteral("Igual"))->isEnabled());
        QVERIFY(!radio(&d, QStringLiteral("Mudou"))->isEnabled());
        QVERIFY(!d.findChild<QLineEdit*>(QStringLiteral("observacao"))->isEnabled());
        QVERIFY(!d.findChild<CampoValor*>(QStringLiteral("reparo"))->isEnabled());
        // Com a base sem fotos, o laudo comparativo sai assim mesmo.
        QVERIFY(botao(&d, QStringLiteral("Laudo comparativo (PDF)"))->isEnabled());
        QVERIFY(botao(&d, QStringLiteral("Mandar para aprovação..."))->isEnabled());
        // The click is made just for the row that has a base. It must add exactly one row to
        // documentos_emitidos, even though there is no pair of photos to show.
        if (!semBase) {
            botao(&d, QStringLiteral("Laudo comparativo (PDF)"))->click();
            QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 1);
        }
    }

    // Os pontos que não se leem: o título diz o motivo, nada se edita, e nem o
    // laudo nem a aprovação saem com uma comparação pela metade.
    void pontosQueNaoSeLeem()
    {
        // With a photo on the entrance there is a point to list, so the empty list checked below
        // comes from the failed read and not from a lack of photos.
        QVERIFY(!foto(m_entrada, m_salaEntrada, 1).isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        // Renaming the table makes statements on vistoria_pares fail and leaves the other tables
        // usable. It has to happen before the dialog is built, because the points are to fail on
        // the first load.
        QVERIFY(sql("ALTER TABLE vistoria_pares RENAME TO fora"));
        const QString motivo = QStringLiteral("Não consegui ler os pontos já comparados: ");
        ComparacaoDialog d(nullptr, saida);
        d.show();
        // The constant ends in a colon and the database's own error text follows, hence the prefix
        // comparison. The summary label is only required to contain the phrase.
        QVERIFY2(rotulo(&d, "titulo").startsWith(motivo), qPrintable(rotulo(&d, "titulo")));
        QVERIFY2(rotulo(&d, "resumo").contains(motivo), qPrintable(rotulo(&d, "resumo")));
        QCOMPARE(d.findChild<QListWidget*>(QStringLiteral("pontos"))->count(), 0);
        for (const char* t : {"Trocar a foto da saída...", "◀ Anterior", "Próximo ▶"})
            QVERIFY2(!botao(&d, QString::fromUtf8(t))->isEnabled(), t);
        QVERIFY(!radio(&d, QStringLiteral("Igual"))->isEnabled());
        QVERIFY(!d.findChild<QLineEdit*>(QStringLiteral("observacao"))->isEnabled());

        // click() does nothing on a disabled button, so the two boxes counted below also prove
        // that both buttons stay enabled and answer with the reason.
        botao(&d, QStringLiteral("Laudo comparativo (PDF)"))->click();
        botao(&d, QStringLiteral("Mandar para aprovação..."))->click();
        QCOMPARE(m_caixas.size(), 2);
        for (const Caixas::Pedido& p : std::as_const(m_caixas))
            QVERIFY2(p.texto.startsWith(motivo), qPrintable(p.texto));
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
        QCOMPARE(m_abertos.size(), 0);
    }

    // O veredito, a observação e o reparo vão na hora; "Igual" zera o reparo,
    // digitar depois fica; a marca da lista segue o veredito.
    void vereditoPontoAPonto()
    {
        // Two entrance photos against one exit photo: point 1 has both sides and point 2 lacks the
        // exit, which lets one test cover a judged and an incomplete point.
        const QString e1 = foto(m_entrada, m_salaEntrada, 1);
        const QString e2 = foto(m_entrada, m_salaEntrada, 2);
        QVERIFY(!e1.isEmpty() && !e2.isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        // Same semente as e1, so the two sides of point 1 are equal pictures and the similarity
        // comes out as 1.0.
        const QString s1 = foto(saida, sala(saida), 1);
        QVERIFY(!s1.isEmpty());
        Vistorias::Par p = ApoioVistorias::pares(saida).first();
        QCOMPARE(p.foto_saida, s1);
        // The field counts cents, so this is R$ 12.00. It is stored with no verdict before the
        // dialog opens, giving the click on "Igual" a value to erase.
        p.valor_reparo = 1200;
        QVERIFY(Vistorias::gravarPar(saida, p));

        ComparacaoDialog d(nullptr, saida);
        d.show();
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("pontos"));
        auto* igual = radio(&d, QStringLiteral("Igual"));
        auto* mudou = radio(&d, QStringLiteral("Mudou"));
        auto* reparo = d.findChild<CampoValor*>(QStringLiteral("reparo"));
        // QTRY_COMPARE keeps processing events until the title matches or time runs out. The plain
        // comparisons that follow rely on the point being loaded by then.
        QTRY_COMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 2 · Sala"));
        QVERIFY(!igual->isChecked() && !mudou->isChecked());
        QCOMPARE(reparo->centavos, 1200);
        // A mesma imagem dos dois lados: a semelhança se calcula uma vez e fica.
        QCOMPARE(
            valor("SELECT semelhanca FROM vistoria_pares WHERE foto_entrada = ?", {e1}).toDouble(),
            1.0);
        QCOMPARE(rotulo(&d, "marca"),
            QStringLiteral("🟢 Semelhança de 100%: parece igual (confira assim mesmo)."));
        // Before a verdict the list mark follows the similarity: green for point 1, and white for
        // point 2, which has no exit photo to compare.
        QCOMPARE(lista->item(0)->text(), QStringLiteral("🟢  1 · Sala"));
        QCOMPARE(lista->item(1)->text(), QStringLiteral("⚪  2 · Sala"));
        // On the first point there is nothing to go back to. After moving to point 2, the last
        // one, the two buttons swap states.
        QVERIFY(!botao(&d, QStringLiteral("◀ Anterior"))->isEnabled());
        QVERIFY(botao(&d, QStringLiteral("Próximo ▶"))->isEnabled());

        // texto() joins the columns with a vertical bar, so s1|igual||0 reads as exit photo,
        // verdict, empty note and zero repair.
        const QString linha = QStringLiteral(
            "SELECT foto_saida, resultado, observacao, valor_reparo FROM vistoria_pares WHERE "
            "id_vistoria = ? AND foto_entrada = ?");
        // One click must change three things: the stored verdict, the 1200 cents in the row and in
        // the field, which drop to 0, and the mark in the list, which now shows the verdict
        // instead of the similarity.
        QTest::mouseClick(igual, Qt::LeftButton);
        QCOMPARE(texto(linha, {saida, e1}), s1 + QStringLiteral("|igual||0"));
        QCOMPARE(reparo->centavos, 0);
        QCOMPARE(lista->item(0)->text(), QStringLiteral("✅  1 · Sala"));
        QVERIFY(rotulo(&d, "resumo").startsWith(QStringLiteral("<b>")));
        // A value entered after "Igual" is kept. The column holds reais while the widget counts
        // cents: 7.5 in the row here is the 750 read back from centavos at the end of the test.
        reparo->setValor(7.5);
        QCOMPARE(texto(linha, {saida, e1}), s1 + QStringLiteral("|igual||7.5"));
        // Unlike "Igual", "Mudou" leaves the repair value alone, so 7.5 is still expected.
        QTest::mouseClick(mudou, Qt::LeftButton);
        QCOMPARE(texto(linha, {saida, e1}), s1 + QStringLiteral("|mudou||7.5"));
        QCOMPARE(lista->item(0)->text(), QStringLiteral("\u2757  1 · Sala"));

        // O ponto sem foto da saída, nunca julgado: a nota não inventa um veredito.
        botao(&d, QStringLiteral("Próximo ▶"))->click();
        QCOMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 2 de 2 · Sala"));
        QVERIFY(!igual->isChecked() && !mudou->isChecked());
        QCOMPARE(rotulo(&d, "marca"), QStringLiteral("⚪ Falta a foto da saída deste ponto."));
        QCOMPARE(rotulo(&d, "fotoSaida"),
            QStringLiteral("Sem foto da saída para este ponto.\nTire pelo celular (ou ponha em "
                           "\"Pôr fotos...\" no cômodo) e volte aqui."));
        QVERIFY(botao(&d, QStringLiteral("◀ Anterior"))->isEnabled());
        QVERIFY(!botao(&d, QStringLiteral("Próximo ▶"))->isEnabled());
        auto* nota = d.findChild<QLineEdit*>(QStringLiteral("observacao"));
        QCOMPARE(nota->text(), QString());
        // Focus comes first so that the line edit is being edited like a real field; Return then
        // commits the typed note.
        nota->setFocus();
        QTest::keyClicks(nota, QStringLiteral("risco na porta"));
        QTest::keyClick(nota, Qt::Key_Return);
        // Exit photo and verdict are both empty: saving a note must create the row without
        // choosing "igual" or "mudou" for a point nobody judged.
        QCOMPARE(texto(linha, {saida, e2}), QStringLiteral("||risco na porta|0"));
        // Voltar mostra o que foi gravado, sem gravar de novo.
        botao(&d, QStringLiteral("◀ Anterior"))->click();
        QVERIFY(mudou->isChecked() && !igual->isChecked());
        QCOMPARE(reparo->centavos, 750);
        QCOMPARE(m_caixas.size(), 0);
    }

    // A cor pelo valor de verdade; o número arredondado.
    void textoDaSemelhanca_data()
    {
        QTest::addColumn<double>("semelhanca");
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("linha");
        // 0.8 sits exactly on the limit and must count as green, so the comparison includes the
        // limit itself.
        QTest::newRow("0,8") << 0.8
                             << "🟢 Semelhança de 80%: parece igual (confira assim mesmo)."
                             << "🟢  1 · Sala";
        // 0.7951 is 79.51 %, which is displayed as 80 % but is still below 0.8. Colouring by the
        // rounded number would turn this row green.
        QTest::newRow("0,7951") << 0.7951
                                << "🟡 Semelhança de 80%: olhe com atenção. O quadro amarelo "
                                   "marca onde as fotos mais diferem (pode ser só luz ou ângulo)."
                                << "🟡  1 · Sala";
    }
    void textoDaSemelhanca()
    {
        QFETCH(double, semelhanca);
        QFETCH(QString, marca);
        QFETCH(QString, linha);
        QVERIFY(!foto(m_entrada, m_salaEntrada, 1).isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(!foto(saida, sala(saida), 5).isEmpty());
        Vistorias::Par p = ApoioVistorias::pares(saida).first();
        // The similarity is planted before the dialog opens and has nothing to do with the two
        // pictures, so seeing it in the label shows that the stored number was used.
        p.semelhanca = semelhanca;
        QVERIFY(Vistorias::gravarPar(saida, p));
        ComparacaoDialog d(nullptr, saida);
        d.show();
        QTRY_COMPARE(rotulo(&d, "marca"), marca);
        QCOMPARE(d.findChild<QListWidget*>(QStringLiteral("pontos"))->item(0)->text(), linha);
        // Guardada, não se calcula de novo.
        QCOMPARE(valor("SELECT semelhanca FROM vistoria_pares").toDouble(), semelhanca);
    }

    // Trocar a foto grava a escolhida como do mesmo lugar e calcula a
    // semelhança de novo; fechar a escolha sem clicar não muda nada.
    void trocarAFotoDaSaida()
    {
        // One entrance photo and two exit photos in the same room: the pair starts with a, the
        // first one added, and b is the alternative to choose.
        const QString e1 = foto(m_entrada, m_salaEntrada, 1);
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        const QString a = foto(saida, sala(saida), 3);
        const QString b = foto(saida, sala(saida), 4);
        QVERIFY(!e1.isEmpty() && !a.isEmpty() && !b.isEmpty());
        ComparacaoDialog d(nullptr, saida);
        d.show();
        QTRY_COMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 1 · Sala"));
        QCOMPARE(texto("SELECT foto_saida FROM vistoria_pares"), a);
        auto* trocar = botao(&d, QStringLiteral("Trocar a foto da saída..."));

        // The handler is registered before the click because it has to act on the window while
        // click() is still running; the checks straight after it expect the choice to be over.
        auto visto
            = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, &d);
        trocar->click();
        QVERIFY(visto->vista);
        QCOMPARE(visto->titulo, QStringLiteral("A foto da saída do ponto 1"));
        QCOMPARE(texto("SELECT foto_saida FROM vistoria_pares"), a);

        int fotosNaEscolha = 0;
        visto = Modais::quandoAbrir(
            [&fotosNaEscolha](QWidget* w) {
                auto* lista = w->findChild<QListWidget*>();
                fotosNaEscolha = lista->count();
                // Emits the list's signal directly, which avoids depending on mouse coordinates.
                // Row 1 is b, the second photo added to the room.
                emit lista->itemDoubleClicked(lista->item(1));
                // Se os dois cliques não fecharam a escolha, o teste falha em vez de parar.
                if (w->isVisible())
                    qobject_cast<QDialog*>(w)->reject();
            },
            &d);
        trocar->click();
        QVERIFY(visto->vista);
        // The photo already in use is offered too: a and b make two.
        QCOMPARE(fotosNaEscolha, 2);
        QCOMPARE(texto("SELECT foto_saida FROM vistoria_pares"), b);
        // The choice is also recorded on the exit photo itself: its id_foto_base must now point to
        // e1, besides the change in vistoria_pares.
        QCOMPARE(texto("SELECT id_foto_base FROM vistoria_fotos WHERE id_vistoria = ? AND id = ?",
                     {saida, b}),
            e1);
        // Computes the expected number from the same pair of pictures instead of fixing it in the
        // test. The check for >= 0 matters because semelhanca() returns -1 for a picture it can't
        // read, and two such results would compare as equal.
        const double esperada = Vistorias::semelhanca(
            Vistorias::caminhoFoto(m_entrada, e1, false), Vistorias::caminhoFoto(saida, b, false));
        QVERIFY(esperada >= 0);
        QCOMPARE(valor("SELECT semelhanca FROM vistoria_pares").toDouble(), esperada);
        QCOMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 1 · Sala"));
        QCOMPARE(m_caixas.size(), 0);
    }

    void trocarSemComodoOuSemFotos_data()
    {
        QTest::addColumn<bool>("renomear");
        QTest::addColumn<QString>("aviso");
        // The room is searched by name, so renaming "Sala" in the exit is enough to lose it. The
        // other row keeps the room but adds no photos, and needs its own message.
        QTest::newRow("sem o cômodo") << true << "Na saída não há um cômodo chamado \"Sala\".";
        QTest::newRow("sem fotos") << false << "O cômodo \"Sala\" ainda não tem fotos na saída.";
    }
    void trocarSemComodoOuSemFotos()
    {
        QFETCH(bool, renomear);
        QFETCH(QString, aviso);
        QVERIFY(!foto(m_entrada, m_salaEntrada, 1).isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        if (renomear)
            QVERIFY(Vistorias::renomearComodo(sala(saida), QStringLiteral("Living")));
        ComparacaoDialog d(nullptr, saida);
        d.show();
        QTRY_COMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 1 · Sala"));
        QCOMPARE(d.findChild<QListWidget*>(QStringLiteral("pontos"))->item(0)->text(),
            QStringLiteral("⚪  1 · Sala"));
        // With nothing to choose from, the click must end in one message box, which the responder
        // records.
        botao(&d, QStringLiteral("Trocar a foto da saída..."))->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Trocar a foto"));
        QCOMPARE(m_caixas.first().texto, aviso);
    }

    // Pelo botão do editor, numa saída concluída: mostra os vereditos, não deixa mudar.
    void concluidaSoMostra()
    {
        const QString e1 = foto(m_entrada, m_salaEntrada, 1);
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(!foto(saida, sala(saida), 1).isEmpty());
        Vistorias::Par p = ApoioVistorias::pares(saida).first();
        p.resultado = QStringLiteral("igual");
        // The verdict is stored while the inspection is still open; the SQL below then marks it
        // concluded before the editor loads it.
        QVERIFY(Vistorias::gravarPar(saida, p));
        QVERIFY(sql("UPDATE vistorias SET concluida = 1 WHERE id = ?", {saida}));
        VistoriaDialog editor(nullptr, saida);
        editor.show();
        QStringList travados, soltos;
        bool igualMarcado = false;
        // The class given at the end makes the handler meant for a ComparacaoDialog, since the
        // editor is a window as well. The lambda writes to locals by reference, so they must
        // outlive the click that triggers it.
        auto visto = Modais::quandoAbrir(
            [&](QWidget* w) {
                igualMarcado = radio(w, QStringLiteral("Igual"))->isChecked();
                // Sorts the five editing controls by whether they are enabled. The test then
                // expects all five in travados and none in soltos.
                for (QWidget* c : std::initializer_list<QWidget*>{radio(w, QStringLiteral("Igual")),
                         radio(w, QStringLiteral("Mudou")),
                         w->findChild<QLineEdit*>(QStringLiteral("observacao")),
                         w->findChild<CampoValor*>(QStringLiteral("reparo")),
                         botao(w, QStringLiteral("Trocar a foto da saída..."))})
                    (c->isEnabled() ? soltos : travados) << c->objectName();
                // The test is inverted here: these two must stay enabled, and a disabled one is
                // added to soltos, so the single isEmpty() check covers both kinds of mistake.
                for (const char* t : {"Laudo comparativo (PDF)", "Mandar para aprovação..."})
                    if (!botao(w, QString::fromUtf8(t))->isEnabled())
                        soltos << QString::fromUtf8(t);
                // Closes the comparison so that the click on the editor's button can return and
                // the checks after it can run.
                botao(w, QStringLiteral("Fechar"))->click();
            },
            &editor, 5000, &ComparacaoDialog::staticMetaObject);
        botao(&editor, QStringLiteral("Entrada × Saída..."))->click();
        QVERIFY(visto->vista);
        QCOMPARE(visto->titulo, QStringLiteral("Entrada × Saída"));
        QVERIFY(igualMarcado);
        QCOMPARE(travados.size(), 5);
        QVERIFY2(soltos.isEmpty(), qPrintable(soltos.join(',')));
        QCOMPARE(texto("SELECT resultado FROM vistoria_pares WHERE foto_entrada = ?", {e1}),
            QStringLiteral("igual"));
    }

    // Dois cliques num ponto abrem a foto da entrada e depois a da saída, grandes.
    void doisCliquesAbremAsFotos()
    {
        const QString e1 = foto(m_entrada, m_salaEntrada, 1);
        const QString e2 = foto(m_entrada, m_salaEntrada, 2);
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        const QString s1 = foto(saida, sala(saida), 3);
        ComparacaoDialog d(nullptr, saida);
        d.show();
        // The mouse events below use item positions, which need a window that is really on screen
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("pontos"));
        QTRY_COMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 2 · Sala"));
        // visualItemRect() works in viewport coordinates, so the events go to the viewport and not
        // to the list itself. The single click comes first to select the row before the double
        // click.
        const auto doisCliques = [lista](int linha) {
            const QPoint meio = lista->visualItemRect(lista->item(linha)).center();
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, meio);
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, meio);
        };
        doisCliques(0);
        QCOMPARE(m_abertos,
            QStringList({Vistorias::caminhoFoto(m_entrada, e1, true),
                Vistorias::caminhoFoto(saida, s1, true)}));
        // Emptied so that the next comparison covers point 2 alone. That point has no exit photo,
        // so one path is expected instead of two.
        m_abertos.clear();
        doisCliques(1);
        QCOMPARE(m_abertos, QStringList({Vistorias::caminhoFoto(m_entrada, e2, true)}));
    }

    // Um ponto que não se grava diz isso, e a tela fica como a pessoa deixou.
    void pontoNaoGravadoAvisa()
    {
        QVERIFY(!foto(m_entrada, m_salaEntrada, 1).isEmpty());
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(!foto(saida, sala(saida), 1).isEmpty());
        ComparacaoDialog d(nullptr, saida);
        d.show();
        QTRY_COMPARE(rotulo(&d, "titulo"), QStringLiteral("Ponto 1 de 1 · Sala"));
        // Created after the point has loaded, so that loading isn't disturbed. RAISE(ABORT) makes
        // each later UPDATE on the table fail, while reads still work.
        QVERIFY(sql("CREATE TRIGGER trava BEFORE UPDATE ON vistoria_pares BEGIN SELECT "
                    "RAISE(ABORT, 'travado'); END"));
        auto* mudou = radio(&d, QStringLiteral("Mudou"));
        QTest::mouseClick(mudou, Qt::LeftButton);
        QVERIFY(!m_caixas.isEmpty());
        QCOMPARE(m_caixas.first().icone, QMessageBox::Warning);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral(
                "Não foi possível gravar o ponto 1. O que está na tela ainda não foi guardado."));
        // The screen and the table differ on purpose: the person's choice stays checked, and the
        // row still has no verdict.
        QVERIFY(mudou->isChecked());
        QCOMPARE(texto("SELECT resultado FROM vistoria_pares"), QString());
    }

    // A janela cabe em 90 % da tela e fica no meio dela.
    void cabeNaTela()
    {
        const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
        // Multiplying before dividing keeps whole pixels and truncates. On a 1920 × 1080 area this
        // gives 1728 × 972, so the fixed 1200 × 800 applies; on 800 × 600 it gives 720 × 540, and
        // the window shrinks to that.
        const int w = 9 * g.width() / 10, h = 9 * g.height() / 10;
        // Not shown here: size, minimum size and position must be set by the constructor alone.
        ComparacaoDialog d(nullptr, Vistorias::criar(5, QStringLiteral("saida")));
        QCOMPARE(d.size(), QSize(qMin(1200, w), qMin(800, h)));
        QCOMPARE(d.minimumSize(), QSize(qMin(800, w), qMin(520, h)));
        // QRect::right() is left + width - 1, so the middle of a 1920-wide area starting at 0 is
        // 1919 / 2 = 959, and a 1200-wide window starts at 359. Using the width instead would
        // shift the result by one pixel.
        QCOMPARE(d.pos(),
            QPoint((g.left() + g.right()) / 2 - d.width() / 2,
                (g.top() + g.bottom()) / 2 - d.height() / 2));
    }
};

// Generates main(). The .moc include that follows is needed because a class with Q_OBJECT is
// declared in a .cpp file.
QTEST_MAIN(TstVistoriasEntradaSaida)
#include "tst_vistorias_entrada_saida.moc"
