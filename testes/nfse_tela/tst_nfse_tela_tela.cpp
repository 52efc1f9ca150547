// A tela "Nota fiscal" sem rede: a lista de emissores, os meses, os títulos e
// textos por tipo de emissor, as linhas da tabela e os botões.
#include "Apoio.h"
#include "Caixas.h"
#include "DanfseDialog.h"
#include "Lancamentos.h"
#include "Modais.h"
#include "NfseCore.h"
#include "NfseView.h"
#include "TabelaTeste.h"
#include "Temas.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

using Apoio::sql;

namespace {

// Gives the month in the form stored in the competencia columns. The data is dated by today's
// month because the screen opens on it, so fixed dates would leave the tables empty.
QString mesAtual()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

// SQL com ?1, ?2...: cada um vira um ? ligado ao valor do número.
bool sqlNumerado(QString comando, const QVariantList& valores)
{
    // Each pass takes the first numbered mark left, appends its value and puts a bare ? in its
    // place, so a repeated number binds its value again. "?1, ?2, ?1" with {a, b} becomes "?, ?,
    // ?" bound to a, b, a. The loop ends because a bare ? has no digit after it. Numbers start at
    // 1 and have one digit: ?10 would be read as ?1 followed by a 0.
    QVariantList ligados;
    static const QRegularExpression marca(QStringLiteral("\\?(\\d)"));
    QRegularExpressionMatch m;
    while ((m = marca.match(comando)).hasMatch()) {
        ligados << valores.at(m.captured(1).toInt() - 1);
        comando.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("?"));
    }
    return sql(comando, ligados);
}

// Condomínio 5 com cotas de 101 a 106 no mês atual: 101 emitida, 102
// cancelada, 103 recusada, 104 com documento de 13 dígitos e uma recusa
// anterior, 105 de um CNPJ e 106 sem resposta. Mais o condomínio inativo 6 e
// o "Alvorada" (7), e a proprietária Álvaro Lima (CNPJ) com imóvel.
bool montar()
{
    // The && chain stops at the first insert that fails and returns false, so callers wrap it in
    // QVERIFY. Several tests lean on exact figures here: the six units add up to 330 + 310 + 320 +
    // 1234.50 + 50 + 10 = 2254.50, and condominium 7 has no units, which makes it the empty table
    // to switch to.
    const QString mes = mesAtual();
    return sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego Alves', "
               "'529.982.247-25'), (2, 'Carla Dias', '111.444.777-35'), (3, 'Érica Nunes', "
               "'52998224725'), (4, 'Beto Treze', '1122233300018'), (5, 'Loja Ltda', "
               "'11.222.333/0001-81'), (6, 'Fábio Reis', '111.444.777-35'), (60, 'Álvaro "
               "Lima', '11.222.333/0001-81')")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro, ativo) "
               "VALUES (5, 'Residencial Ipê', 'condominio', '11222333000181', '13010-000', "
               "'Alameda', '100', 'Jardim', 1), (6, 'Antigo', 'condominio', '', '', '', '', '', "
               "0), (7, 'Alvorada', 'condominio', '', '', '', '', '', 1)")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, 'casa', "
               "'Casa 1'), (52, 5, 'casa', 'Casa 2'), (53, 5, 'casa', 'Casa 3'), (54, 5, 'casa', "
               "'Casa 4'), (55, 5, 'casa', 'Casa 5'), (56, 5, 'casa', 'Casa 6')")
        && sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (51, 60)")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, 52, "
               "2), (103, 53, 3), (104, 54, 4), (105, 55, 5), (106, 56, 6)")
        && sqlNumerado(
            QStringLiteral(
                "INSERT INTO lancamentos (id, competencia, id_pessoa, id_cota, tipo, valor, "
                "vencimento, descricao) VALUES (1, ?1, 1, 101, 'condominio', 300, ?2, ''), (2, "
                "?1, 1, 101, 'fundo_reserva', 30, ?2, ''), (3, ?1, 2, 102, 'condominio', 310, ?2, "
                "''), (4, ?1, 3, 103, 'condominio', 320, ?2, ''), (5, ?1, 4, 104, 'condominio', "
                "1234.5, ?2, ''), (6, ?1, 5, 105, 'outro', 50, ?2, 'Multa'), (7, ?1, 6, 106, "
                "'condominio', 10, ?2, '')"),
            {mes, mes + QStringLiteral("-10")})
        && sqlNumerado(
            QStringLiteral(
                "INSERT INTO nfse_notas (id, id_grupo, id_cota, id_pessoa, competencia, ambiente, "
                "situacao, valor, chave_acesso, mensagens) VALUES (1, 5, 101, 1, ?1, '2', "
                "'emitida', 330, ?2, 'Emitida.'), (2, 5, 102, 2, ?1, '2', 'cancelada', 310, ?2, "
                "''), (3, 5, 103, 3, ?1, '2', 'rejeitada', 320, '', 'E999 Falha'), (4, 5, 104, "
                "4, ?1, '2', 'rejeitada', 1234.5, '', 'Recusa anterior'), (5, 5, 106, 6, ?1, "
                "'2', 'pendente', 10, '', 'Sem resposta da Sefin')"),
            {mes, QString(50, QLatin1Char('7'))});
}

// The labels may hold HTML, so the text passes through a QTextDocument, which drops the tags and
// resolves the entities. Expected sentences can then be written as plain text.
QString lido(const QLabel* rotulo)
{
    QTextDocument d;
    d.setHtml(rotulo->text());
    return d.toPlainText();
}

// Opens the screen and keeps handles to its widgets, found by object name. Members are initialised
// in the order declared, so tela must stay first: the findChild calls below it need it built. The
// pointers belong to tela and die with it. Renaming a widget in the screen leaves a null pointer
// here.
struct Tela
{
    NfseView tela{nullptr};
    QComboBox* chaves = tela.findChild<QComboBox*>(QStringLiteral("comboChaves"));
    QComboBox* meses = tela.findChild<QComboBox*>(QStringLiteral("comboMeses"));
    QTableView* tabela = tela.findChild<QTableView*>(QStringLiteral("tabelaNotas"));
    QLabel* resumo = tela.findChild<QLabel*>(QStringLiteral("rotuloResumo"));
    QLabel* explicacao = tela.findChild<QLabel*>(QStringLiteral("rotuloExplicacao"));
    QLabel* ambiente = tela.findChild<QLabel*>(QStringLiteral("rotuloAmbiente"));

    // Found by its visible label, so changing the wording of a button in the screen also means
    // changing it in these tests.
    QPushButton* botao(const QString& texto) { return Modais::botao(&tela, texto); }
    int linhas() const { return tabela->model()->rowCount(); }
    QModelIndex celula(int r, int c) const { return tabela->model()->index(r, c); }
    QString texto(int r, int c) const { return Apoio::textoDaCelula(tabela, r, c); }
    // Rows are looked up by cota id, not by position, so the tests do not depend on how the table
    // is sorted.
    int linhaDaCota(qint64 id) const { return Apoio::linhaDoId(tabela, id); }
    // A marca da linha: a caixa da célula da coluna 0, lida e mudada como a
    // pessoa a vê (ligada, com a dica, marcada).
    struct Marca
    {
        // Holds a plain model index, which stops being valid when the table is filled again. Ask
        // marca() for a new one after changing issuer instead of keeping this one.
        QAbstractItemModel* modelo;
        QModelIndex i;
        bool isEnabled() const { return i.flags().testFlag(Qt::ItemIsEnabled); }
        QString toolTip() const { return i.data(Qt::ToolTipRole).toString(); }
        bool isChecked() const { return i.data(Qt::CheckStateRole).toInt() == Qt::Checked; }
        void setChecked(bool sim) const
        {
            // Writes to the model directly, without the mouse or the view. The path of a real
            // click is covered by marcaPeloClique.
            modelo->setData(i, sim ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
    };
    Marca marca(int r) const
    {
        // Aborts the whole run instead of failing one check, since a row that was not found or has
        // no box means the test itself is pointed at the wrong place. A box that is merely
        // disabled passes, because only the checkable flag is required; that is how the issued row
        // can be inspected.
        const QModelIndex i = celula(r, 0);
        if (!i.isValid() || !i.flags().testFlag(Qt::ItemIsUserCheckable))
            qFatal("a linha %d não tem marca", r);
        return {tabela->model(), i};
    }
    QStringList titulos() const
    {
        // Includes the mark column, whose title is empty, so the expected lists start with "".
        QStringList t;
        for (int c = 0; c < tabela->model()->columnCount(); ++c)
            t << Apoio::tituloDaColuna(tabela, c);
        return t;
    }
    // Os seis botões, na ordem do Configurar ao Emitir, como "1"/"0".
    QString habilitados()
    {
        // The position in the string is what the tests rely on: index 3 is the issue button, read
        // alone with mid(3, 1), and the last two are view and cancel. "100010" means that only
        // configuring and viewing are enabled.
        QString r;
        for (const char* t : {"Configurar a nota...", "Testar o certificado", "Marcar todas",
                 "Emitir as marcadas...", "Ver a nota", "Cancelar a nota..."})
            r += botao(QString::fromUtf8(t))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return r;
    }
};

} // namespace

// Runs the screen against a database of its own for each test function and each data row. The
// usual order is to insert the data, build a Tela, choose an issuer by key and then read the
// widgets; rows inserted after the Tela exists are used on purpose to test reloading.
class TstNfseTelaTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Set before any screen exists, because a default QLocale takes the value in force when it is
    // created. The expected texts use Brazilian formats, such as 1234.5 shown as 1.234,50.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        // Qt Test calls this before every data row too, so renamed tables or updated names in one
        // row do not reach the next.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }
    void cleanup()
    {
        // The responders set by the tests may capture local variables by reference, and those are
        // gone by now. Clearing the responder keeps a later box from writing to them; this runs
        // even when the test failed halfway.
        Caixas::definirRespondedor({});
        Modais::cancelarTodos();
        // The database goes last, after the dialogs that may still be reading from it have been
        // cancelled.
        m_banco.reset();
    }

    // With an empty database the list still holds the two entries of the agency itself, under the
    // fixed keys 0 and -1. Condominiums use their own positive id as the key.
    void semCondominioNemProprietario()
    {
        Tela t;
        QCOMPARE(t.chaves->count(), 2);
        QCOMPARE(t.chaves->currentIndex(), 0);
        QCOMPARE(t.chaves->itemText(0), QStringLiteral("Imobiliária: taxa de administração"));
        QCOMPARE(t.chaves->itemData(0).toLongLong(), 0);
        QCOMPARE(t.chaves->itemText(1), QStringLiteral("Imobiliária: intermediação"));
        QCOMPARE(t.chaves->itemData(1).toLongLong(), -1);
        QCOMPARE(lido(t.resumo),
            QStringLiteral("Nenhum repasse com taxa de administração feito neste mês (menu "
                           "Repasses: marque o repasse como feito)."));
    }

    // Expects active condominiums by name, then the two agency entries, then the owners. Alvorada
    // (7) comes before Residencial Ipê (5) although it was inserted later, and the inactive 6 is
    // left out.
    void ordemDosEmissoresEMeses()
    {
        QVERIFY(montar());
        Tela t;
        QStringList textos;
        QList<qint64> chaves;
        for (int i = 0; i < t.chaves->count(); ++i) {
            textos << t.chaves->itemText(i);
            chaves << t.chaves->itemData(i).toLongLong();
        }
        QCOMPARE(textos,
            QStringList({"Alvorada", "Residencial Ipê", "Imobiliária: taxa de administração",
                "Imobiliária: intermediação", "Aluguel: Álvaro Lima"}));
        // Owners are expected under negative keys offset by ten, which keeps them clear of 0 and
        // -1: person 60 appears as -70.
        QCOMPARE(chaves, QList<qint64>({7, 5, 0, -1, -70}));
        QCOMPARE(t.chaves->currentIndex(), 0);

        // Five months with the current one at index 3, so the list reaches three months back and
        // one ahead. Seen from March 2026 it runs from 2025-12 to 2026-04.
        QCOMPARE(t.meses->count(), 5);
        QCOMPARE(t.meses->currentIndex(), 3);
        const QDate primeiro(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        for (int i = 0; i < 5; ++i) {
            const QString mes = primeiro.addMonths(i - 3).toString(QStringLiteral("yyyy-MM"));
            QCOMPARE(t.meses->itemData(i).toString(), mes);
            QCOMPARE(t.meses->itemText(i), Lancamentos::competenciaPorExtenso(mes));
        }
    }

    // The issuers chosen here have nothing to bill in the month, so the summary shows its
    // empty-table sentence, which is one of the texts under test.
    void textosPorTipo_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<QString>("dicaMarcar");
        QTest::addColumn<QString>("inicioExplicacao"); // vazio: escondida
        QTest::addColumn<QString>("semLinhas");
        const QString dicaDono
            = QStringLiteral("Marca os proprietários que ainda não têm nota emitida");
        QTest::newRow("condomínio")
            << qint64(7)
            << QStringList(
                   {"", "Unidade", "Quem paga", "CPF/CNPJ", "Cobranças", "Valor", "Situação"})
            << "Marca as unidades que ainda não têm nota emitida"
            << ""
            << "Nenhuma cobrança de condomínio neste mês. Gere o mês em Lançamentos do mês.";
        QTest::newRow("administração")
            << qint64(0)
            << QStringList({"", "Imóveis", "Proprietário", "CPF/CNPJ", "Taxa por imóvel", "Valor",
                   "Situação"})
            << dicaDono << "A nota da imobiliária é pela taxa de administração"
            << "Nenhum repasse com taxa de administração feito neste mês (menu Repasses: marque o "
               "repasse como feito).";
        // Differs from the administration row only in the key and the explanation; titles, tip and
        // empty-table sentence are expected to be the same.
        QTest::newRow("intermediação")
            << qint64(-1)
            << QStringList({"", "Imóveis", "Proprietário", "CPF/CNPJ", "Taxa por imóvel", "Valor",
                   "Situação"})
            << dicaDono << "A nota da imobiliária pela taxa de intermediação"
            << "Nenhum repasse com taxa de administração feito neste mês (menu Repasses: marque o "
               "repasse como feito).";
        QTest::newRow("aluguel")
            << qint64(-70)
            << QStringList({"", "Imóveis", "Inquilino", "CPF/CNPJ", "Aluguel por imóvel", "Valor",
                   "Situação"})
            << dicaDono << "A nota do aluguel em nome do proprietário pessoa jurídica"
            << "Nenhum aluguel dos imóveis deste proprietário recebido neste mês (Cobranças).";
    }

    void textosPorTipo()
    {
        QFETCH(qint64, chave);
        QFETCH(QStringList, titulos);
        QFETCH(QString, dicaMarcar);
        QFETCH(QString, inicioExplicacao);
        QFETCH(QString, semLinhas);
        QVERIFY(montar());
        Tela t;
        // A child of a window that was not shown reports isVisible() as false, so without this the
        // checks on the explanation label would mean nothing.
        t.tela.show();
        QVERIFY(t.tela.selecionarChave(chave));
        QCOMPARE(t.titulos(), titulos);
        QCOMPARE(t.botao(QStringLiteral("Marcar todas"))->toolTip(), dicaMarcar);
        // Zero and below covers the agency keys and the owners, which share the per-owner wording.
        // Only positive keys speak of units and of the condominium's certificate.
        const bool dono = chave <= 0;
        QCOMPARE(t.botao(QStringLiteral("Configurar a nota..."))
                     ->toolTip()
                     .startsWith(dono ? QStringLiteral("Certificado da imobiliária")
                                      : QStringLiteral("Certificado do condomínio")),
            true);
        QCOMPARE(t.botao(QStringLiteral("Emitir as marcadas..."))
                     ->toolTip()
                     .endsWith(dono ? QStringLiteral("por proprietário marcado")
                                    : QStringLiteral("por unidade marcada")),
            true);
        QCOMPARE(t.botao(QStringLiteral("Cancelar a nota..."))
                     ->toolTip()
                     .endsWith(dono ? QStringLiteral("para este proprietário")
                                    : QStringLiteral("desta unidade")),
            true);
        // When NfseCore is not available the label must be visible for every kind of issuer, even
        // for the condominium that otherwise hides it. Its wording is not compared in that case.
        if (!NfseCore::disponivel()) {
            QVERIFY(t.explicacao->isVisible());
        } else if (inicioExplicacao.isEmpty()) {
            QVERIFY(!t.explicacao->isVisible());
        } else {
            QVERIFY(t.explicacao->isVisible());
            QVERIFY2(
                lido(t.explicacao).startsWith(inicioExplicacao), qPrintable(lido(t.explicacao)));
        }
        QCOMPARE(t.linhas(), 0);
        QCOMPARE(lido(t.resumo), semLinhas);
        QVERIFY(lido(t.ambiente).startsWith(QStringLiteral("Ambiente: TESTE")));
    }

    // Uma leitura do mês que falha não vira "nenhuma cobrança": o resumo diz que
    // não leu, e a tabela fica vazia.
    void leituraQueFalha_data()
    {
        // Each row names one table to take away and the message expected when the screen can no
        // longer read it. The key picks an issuer whose reading needs that table.
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("dito");
        const QString mes
            = QStringLiteral("Não foi possível ler as cobranças e as notas deste mês. Tente de "
                             "novo; se continuar, feche e abra o programa.");
        QTest::newRow("cotas do condomínio") << qint64(5) << "cotas" << mes;
        QTest::newRow("lançamentos do condomínio") << qint64(5) << "lancamentos" << mes;
        QTest::newRow("notas do condomínio") << qint64(5) << "nfse_notas" << mes;
        QTest::newRow("repasses da administração") << qint64(0) << "repasses" << mes;
        QTest::newRow("pessoas da administração") << qint64(0) << "pessoas" << mes;
        QTest::newRow("repasses da intermediação") << qint64(-1) << "repasses" << mes;
        // This table feeds the list of issuers, not the month, so the message is a different one.
        // The condominiums and the agency entries must still be selectable, since the test goes
        // through 7 and back to 0.
        QTest::newRow("proprietários que emitem")
            << qint64(0) << "imovel_proprietarios"
            << "Não foi possível ler a lista dos condomínios e dos proprietários que emitem nota. "
               "Feche e abra a tela.";
    }

    void leituraQueFalha()
    {
        QFETCH(qint64, chave);
        QFETCH(QString, tabela);
        QFETCH(QString, dito);
        QVERIFY(montar());
        // Renaming makes every query that names the table fail while the rest of the database
        // still answers. It is done after montar(), which needs the table, and before the screen
        // is built, so its first reading already meets the failure.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        Tela t;
        t.tela.show();
        // Outra chave e volta: a tela relê o mês.
        QVERIFY(t.tela.selecionarChave(chave == 7 ? 5 : 7));
        QVERIFY(t.tela.selecionarChave(chave));
        // QTRY_COMPARE keeps processing events until the text matches or the time runs out, so the
        // message may also arrive after selecionarChave has returned.
        QTRY_COMPARE(lido(t.resumo), dito);
        // Rows left from an earlier reading next to an error message could be taken for the
        // current month.
        QCOMPARE(t.linhas(), 0);
    }

    // One row per situation of montar(), all in condominium 5. Whether a unit can be marked is
    // stated apart from its text, since a cancelled, refused or unanswered note can be sent again
    // while an issued one cannot.
    void linhas_data()
    {
        QTest::addColumn<qint64>("cota");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("cobrancas");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("cor"); // vazio: sem cor
        QTest::addColumn<bool>("marcavel");
        QTest::addColumn<QString>("dicaMarca");
        QTest::addColumn<QString>("dicaSituacao");
        QTest::newRow("emitida") << qint64(101) << "529.982.247-25"
                                 << "Cota ordinária R$ 300,00; Fundo de reserva R$ 30,00"
                                 << "R$ 330,00"
                                 << "✅ Emitida"
                                 << "#2f9e44" << false << "Já emitida"
                                 << "Emitida.";
        // The cancelled note has no stored message, so the tip is expected empty, and the unit is
        // open to a new note.
        QTest::newRow("cancelada") << qint64(102) << "111.444.777-35"
                                   << "Cota ordinária R$ 310,00"
                                   << "R$ 310,00"
                                   << "Cancelada"
                                   << "#888888" << true << "Marque para emitir"
                                   << "";
        QTest::newRow("recusada") << qint64(103) << "529.982.247-25"
                                  << "Cota ordinária R$ 320,00"
                                  << "R$ 320,00"
                                  << "❌ Recusada"
                                  << "#d64545" << true << "Marque para emitir"
                                  << "E999 Falha";
        // A document with 13 digits fits neither CPF nor CNPJ, so it is shown as typed. The
        // missing data wins over the earlier refusal in the situation text, and the refusal moves
        // to the tip. The asterisk stands for the problem text, which linhas() reads from the mark
        // at run time.
        QTest::newRow("13 dígitos, falta dado") << qint64(104) << "1122233300018"
                                                << "Cota ordinária R$ 1.234,50"
                                                << "R$ 1.234,50"
                                                << "⚠ Falta dado"
                                                << "#b08900" << false << "*"
                                                << "*\n\nÚltima tentativa:\nRecusa anterior";
        // The unit has no note row at all, which is what "A emitir" means here. It is the one case
        // without a colour.
        QTest::newRow("CNPJ, a emitir") << qint64(105) << "11.222.333/0001-81"
                                        << "Multa R$ 50,00"
                                        << "R$ 50,00"
                                        << "A emitir"
                                        << "" << true << "Marque para emitir"
                                        << "";
        QTest::newRow("sem resposta") << qint64(106) << "111.444.777-35"
                                      << "Cota ordinária R$ 10,00"
                                      << "R$ 10,00"
                                      << "⏳ Sem resposta"
                                      << "#b08900" << true << "Marque para emitir"
                                      << "Sem resposta da Sefin";
    }

    void linhas()
    {
        QFETCH(qint64, cota);
        QFETCH(QString, documento);
        QFETCH(QString, cobrancas);
        QFETCH(QString, valor);
        QFETCH(QString, situacao);
        QFETCH(QString, cor);
        QFETCH(bool, marcavel);
        QFETCH(QString, dicaMarca);
        QFETCH(QString, dicaSituacao);
        QVERIFY(montar());
        Tela t;
        QVERIFY(t.tela.selecionarChave(5));
        // All six units are listed whatever the state of their notes, including the one that has
        // no note.
        QCOMPARE(t.linhas(), 6);
        const int r = t.linhaDaCota(cota);
        QVERIFY(r >= 0);
        QCOMPARE(t.texto(r, 3), documento);
        QCOMPARE(t.texto(r, 4), cobrancas);
        QCOMPARE(t.texto(r, 5), valor);
        QCOMPARE(
            Apoio::alinhamentoDaCelula(t.tabela, r, 5), int(Qt::AlignRight | Qt::AlignVCenter));
        const QModelIndex s = t.celula(r, 6);
        QCOMPARE(s.data().toString(), situacao);
        if (cor.isEmpty()) {
            // The roles must be absent, not merely set to a default colour, so that the cell keeps
            // following the theme.
            QVERIFY(!s.data(Qt::ForegroundRole).isValid());
            QVERIFY(!s.data(Qt::BackgroundRole).isValid());
        } else {
            // The expected colour goes through Temas::legivel as well, so the comparison does not
            // depend on the raw hex value being the one shown.
            QCOMPARE(
                s.data(Qt::ForegroundRole).value<QBrush>().color(), Temas::legivel(QColor(cor)));
        }
        QCOMPARE(t.marca(r).isEnabled(), marcavel);
        // A dica de quem tem problema é o problema do documento.
        const QString problema = t.marca(r).toolTip();
        // The wording of the problem is not fixed by this test; it must only exist and be the same
        // in both places. If the mark says P, the situation tip must read P, a blank line, "Última
        // tentativa:" and the old refusal.
        if (dicaMarca == QLatin1String("*")) {
            QVERIFY(!problema.isEmpty());
            QCOMPARE(s.data(Qt::ToolTipRole).toString(),
                QString(dicaSituacao).replace(QLatin1Char('*'), problema));
        } else {
            QCOMPARE(problema, dicaMarca);
            QCOMPARE(s.data(Qt::ToolTipRole).toString(), dicaSituacao);
        }
        // The total takes in every unit, the cancelled one too, while the issued part counts only
        // cota 101 with its 330.00. The unit with data missing is 104. The text is the same for
        // each data row because montar() does not vary.
        QCOMPARE(lido(t.resumo),
            QStringLiteral("6 unidades, total R$ 2.254,50. Emitidas: 1 (R$ 330,00). 1 com dado "
                           "faltando (passe o mouse na situação)."));

        // Marcar todas só marca as que podem ir.
        t.botao(QStringLiteral("Marcar todas"))->click();
        // The expected result of marking all is the same flag as before: 102, 103, 105 and 106 end
        // up checked, 101 and 104 do not.
        QCOMPARE(t.marca(r).isChecked(), marcavel);
    }

    // Checks the singular and the plural of the unit count, which the fixed six units of montar()
    // cannot show.
    void contagensDoResumo_data()
    {
        QTest::addColumn<int>("cotas");
        QTest::addColumn<QString>("resumo");
        QTest::newRow("uma") << 1 << "1 unidade, total R$ 10,00. Emitidas: 0 (R$ 0,00).";
        QTest::newRow("duas") << 2 << "2 unidades, total R$ 20,00. Emitidas: 0 (R$ 0,00).";
    }

    void contagensDoResumo()
    {
        QFETCH(int, cotas);
        QFETCH(QString, resumo);
        const QString mes = mesAtual();
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego', '52998224725')"));
        QVERIFY(sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, ativo) VALUES "
                    "(5, 'Ipê', 'condominio', '11222333000181', '13010000', 'Rua', '1', 1)"));
        // Builds n units billed at 10.00 each, with cota ids 101 onwards. All of them belong to
        // person 1, so two cotas giving "2 unidades" shows that units are counted, not people.
        for (int i = 1; i <= cotas; ++i) {
            QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (?, 5, "
                        "'casa', ?)",
                {i, QStringLiteral("Casa %1").arg(i)}));
            QVERIFY(sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, ?, 1)",
                {100 + i, i}));
            QVERIFY(sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_cota, tipo, "
                        "valor, vencimento) VALUES (?, ?, 1, ?, 'condominio', 10, ?)",
                {i, mes, 100 + i, mes + QStringLiteral("-10")}));
        }
        Tela t;
        QVERIFY(t.tela.selecionarChave(5));
        QCOMPARE(lido(t.resumo), resumo);
    }

    // Two separate states drive the buttons: the selected row decides view and cancel, the marks
    // decide issue. The expected strings change one of them at a time.
    void botoesSemEnvio()
    {
        QVERIFY(montar());
        Tela t;
        QVERIFY(t.tela.selecionarChave(5));
        // Testing the certificate, marking, issuing and cancelling depend on NfseCore being
        // available; configuring and viewing do not. Using this value in the strings lets the same
        // test run in both cases.
        const QString pronta = NfseCore::disponivel() ? QStringLiteral("1") : QStringLiteral("0");
        // Sem seleção nem marca.
        QCOMPARE(t.habilitados(), QStringLiteral("1") + pronta + pronta + QStringLiteral("000"));
        // A emitida: ver e cancelar.
        t.tabela->selectRow(t.linhaDaCota(101));
        QCOMPARE(
            t.habilitados(), QStringLiteral("1") + pronta + pronta + QStringLiteral("01") + pronta);
        // A cancelada: só ver.
        t.tabela->selectRow(t.linhaDaCota(102));
        QCOMPARE(t.habilitados(), QStringLiteral("1") + pronta + pronta + QStringLiteral("010"));
        // A recusada, sem chave de acesso: nenhum dos dois; marcada, emitir.
        t.tabela->selectRow(t.linhaDaCota(103));
        t.marca(t.linhaDaCota(103)).setChecked(true);
        QCOMPARE(
            t.habilitados(), QStringLiteral("1") + pronta + pronta + pronta + QStringLiteral("00"));
        t.marca(t.linhaDaCota(103)).setChecked(false);
        // Removing the last mark must disable the issue button again, even though row 103 is still
        // selected.
        QCOMPARE(t.habilitados().mid(3, 1), QStringLiteral("0"));
    }

    // A caixa da coluna 0 clicada com o mouse: marca e desmarca a que pode ir;
    // a já emitida não muda.
    void marcaPeloClique()
    {
        QVERIFY(montar());
        Tela t;
        // The click needs real positions, so the window must have a size and be exposed before any
        // rectangle is asked for.
        t.tela.resize(1200, 600);
        t.tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.tela));
        QVERIFY(t.tela.selecionarChave(5));
        const QString pronta = NfseCore::disponivel() ? QStringLiteral("1") : QStringLiteral("0");
        const auto clicar = [&t](qint64 cota) {
            const QModelIndex i = t.celula(t.linhaDaCota(cota), 0);
            // Brings the cell into the visible area first; a rectangle outside it would send the
            // click to nothing.
            t.tabela->scrollTo(i);
            QStyleOptionViewItem opcao;
            opcao.initFrom(t.tabela);
            opcao.rect = t.tabela->visualRect(i);
            // Without this feature flag the style assumes the cell has no check box and gives no
            // useful rectangle for it.
            opcao.features = QStyleOptionViewItem::HasCheckIndicator;
            const QRect caixa = t.tabela->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &opcao, t.tabela);
            // The event goes to the viewport because visualRect gives coordinates of the viewport,
            // and that is the widget that receives the mouse in an item view.
            QTest::mouseClick(t.tabela->viewport(), Qt::LeftButton, {}, caixa.center());
        };
        clicar(103);
        QVERIFY(t.marca(t.linhaDaCota(103)).isChecked());
        QCOMPARE(t.habilitados().mid(3, 1), pronta);
        clicar(103);
        QVERIFY(!t.marca(t.linhaDaCota(103)).isChecked());
        QCOMPARE(t.habilitados().mid(3, 1), QStringLiteral("0"));
        // The box of an issued unit is drawn but disabled, so the click must leave both the mark
        // and the issue button as they were.
        clicar(101);
        QVERIFY(!t.marca(t.linhaDaCota(101)).isChecked());
        QCOMPARE(t.habilitados().mid(3, 1), QStringLiteral("0"));
    }

    // Trocar de emissor e voltar: as linhas são as do emissor, sem a marca nem
    // a seleção de antes (emitir não leva marcas de outra tabela).
    void trocarDeEmissorRecomeca()
    {
        QVERIFY(montar());
        Tela t;
        QVERIFY(t.tela.selecionarChave(5));
        const QString pronta = NfseCore::disponivel() ? QStringLiteral("1") : QStringLiteral("0");
        // The mark and the selection are put on different rows on purpose, so that each one has
        // its own trace to lose when the issuer changes.
        t.marca(t.linhaDaCota(103)).setChecked(true);
        t.tabela->selectRow(t.linhaDaCota(101));
        QCOMPARE(t.habilitados(),
            QStringLiteral("1") + pronta + pronta + pronta + QStringLiteral("1") + pronta);

        QVERIFY(t.tela.selecionarChave(7));
        QCOMPARE(t.linhas(), 0);
        // With an empty table there is nothing to mark either, so the third button goes off too,
        // unlike in condominium 5 without a selection.
        QCOMPARE(t.habilitados(), QStringLiteral("1") + pronta + QStringLiteral("0000"));

        QVERIFY(t.tela.selecionarChave(5));
        QCOMPARE(t.linhas(), 6);
        for (qint64 cota = 101; cota <= 106; ++cota)
            QVERIFY(!t.marca(t.linhaDaCota(cota)).isChecked());
        // Qt keeps the current index apart from the selection, and either could survive a refill
        // without the other, so both are checked.
        QVERIFY(!t.tabela->currentIndex().isValid());
        QVERIFY(!t.tabela->selectionModel()->hasSelection());
        QCOMPARE(t.habilitados(), QStringLiteral("1") + pronta + pronta + QStringLiteral("000"));
        QCOMPARE(t.texto(t.linhaDaCota(105), 5), QStringLiteral("R$ 50,00"));
    }

    void verNotaSoDaEmitidaOuCancelada()
    {
        QVERIFY(montar());
        Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; });
        Tela t;
        QVERIFY(t.tela.selecionarChave(5));
        // Pairs the cota with whether the note window must open. A cancelled note can still be
        // viewed; a refused or unanswered one has no access key and nothing to show.
        const QList<QPair<qint64, bool>> casos{
            {101, true}, {102, true}, {103, false}, {106, false}};
        for (const auto& [id, abre] : casos) {
            const int r = t.linhaDaCota(id);
            t.tabela->selectRow(r);
            // The watcher is set before the double click because a modal dialog would hold the
            // next line until it is closed. It closes only a DanfseDialog, and vista tells
            // afterwards whether one appeared.
            auto caixa = Modais::quandoAbrir(
                [](QWidget* w) { w->close(); }, nullptr, 5000, &DanfseDialog::staticMetaObject);
            // Emits the signal directly instead of moving the mouse, so the window does not have
            // to be shown.
            emit t.tabela->doubleClicked(t.celula(r, 2));
            QVERIFY2(caixa->vista == abre, qPrintable(QString::number(id)));
            Modais::cancelarTodos();
        }
    }

    void selecionarChaveRecarrega()
    {
        // Built on an empty database, so the list starts without the issuers inserted below.
        // Asking for an unknown key must make the screen read the list again before giving up.
        Tela t;
        QCOMPARE(t.chaves->count(), 2);
        // Um condomínio e um proprietário com CNPJ que chegaram depois.
        QVERIFY(
            sql("INSERT INTO grupos (id, nome, tipo, ativo) VALUES (9, 'Novo', 'condominio', 1)"));
        QVERIFY(t.tela.selecionarChave(9));
        QCOMPARE(t.chaves->currentText(), QStringLiteral("Novo"));
        // Person 60 has a CNPJ and person 61 only a CPF, and both own the same property. The
        // document alone must decide who is listed.
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (60, 'Álvaro', "
                    "'11222333000181'), (61, 'Sem CNPJ', '52998224725')"));
        QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (1, 9, "
                    "'casa', 'C1')"));
        QVERIFY(
            sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 60), (1, 61)"));
        QVERIFY(t.tela.selecionarChave(-70));
        QCOMPARE(t.chaves->currentText(), QStringLiteral("Aluguel: Álvaro"));
        QVERIFY(!t.tela.selecionarChave(-71));
        // No group 6 exists here, so reloading finds nothing and the answer must be false, the
        // same as for the owner without a CNPJ.
        QVERIFY(!t.tela.selecionarChave(6));
    }

    // O nome e as cobranças longas quebram em linhas, sem cortar; a linha
    // que cabe fica na altura de uma linha, e alargar a tabela remede.
    void textoLongoQuebraSemCortar()
    {
        QVERIFY(montar());
        // Persons 1 and 4 pay for cotas 101 and 104, so those rows wrap because of the name. Cota
        // 105 wraps because of its charge, changed next, and 102 stays short for comparison.
        QVERIFY(sql("UPDATE pessoas SET nome = 'Loja de Materiais de Construção e Acabamentos "
                    "Finos do Interior Paulista Ltda' WHERE id IN (1, 4)"));
        QVERIFY(sql("UPDATE lancamentos SET descricao = 'Multa por atraso na entrega das chaves "
                    "do salão de festas, com a limpeza e o conserto da porta de vidro do hall "
                    "e a troca das lâmpadas queimadas' WHERE id = 6"));
        Tela t;
        t.tela.resize(900, 600);
        t.tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.tela));
        QVERIFY(t.tela.selecionarChave(5));
        QCOMPARE(t.linhas(), 6);
        // QTableView narrows sizeHintForRow to protected, while the base class has it public, so
        // the call goes through a base pointer.
        auto* vista = static_cast<QAbstractItemView*>(t.tabela);
        const int umaLinha = t.tabela->verticalHeader()->defaultSectionSize();
        const int longa = t.linhaDaCota(105);
        const int nomeLongo = t.linhaDaCota(104);
        // Nada cortado, e no máximo uma linha de sobra.
        const int entrelinha = t.tabela->fontMetrics().lineSpacing();
        QVERIFY(umaLinha < 2 * entrelinha); // a primeira linha quebrada não vale para todas
        // A row passes when it is at least as tall as its content needs and at most one text line
        // taller than that, or than the default height if that is greater. With a default of 30
        // and a line spacing of 16, a row needing 60 may measure from 60 to 76.
        const auto nadaCortado = [&] {
            for (int r = 0; r < t.linhas(); ++r) {
                const int precisa = vista->sizeHintForRow(r);
                if (precisa > t.tabela->rowHeight(r)
                    || t.tabela->rowHeight(r) > std::max(precisa, umaLinha) + entrelinha)
                    return false;
            }
            return true;
        };
        // The heights may be settled only after some events have run, so this first check waits;
        // the ones after it read the result at once.
        QTRY_VERIFY(t.tabela->rowHeight(longa) >= 2 * umaLinha - 4);
        QVERIFY(t.tabela->rowHeight(nomeLongo) >= 2 * umaLinha - 4);
        QVERIFY(nadaCortado());
        // Wrapping one row must not raise the others: a row that fits keeps exactly the default
        // height.
        QCOMPARE(t.tabela->rowHeight(t.linhaDaCota(102)), umaLinha);
        QVERIFY(t.tabela->rowHeight(t.linhaDaCota(101)) > umaLinha);

        const int antes = t.tabela->rowHeight(longa);
        t.tela.resize(1900, 600);
        // Widening gives the charges more room, so row 105 must get lower without the table being
        // filled again. A height measured once and kept would fail here.
        QTRY_VERIFY(t.tabela->rowHeight(longa) < antes);
        QVERIFY(t.tabela->rowHeight(nomeLongo) > umaLinha); // o nome não alarga
        QVERIFY(nadaCortado());
    }

    // With nothing being sent, leaving must be allowed at once. The responder records any
    // question, so a box that was asked and answered in the background would still be noticed.
    void naoSaiSemPerguntarQuandoLivre()
    {
        Tela t;
        bool perguntou = false;
        Caixas::definirRespondedor([&perguntou](const Caixas::Pedido&) {
            perguntou = true;
            return 0;
        });
        QVERIFY(t.tela.podeSair());
        QVERIFY(!perguntou);
    }
};

// Supplies main() with the application object that the widgets need. The .moc include below has to
// stay, because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TstNfseTelaTela)
#include "tst_nfse_tela_tela.moc"
