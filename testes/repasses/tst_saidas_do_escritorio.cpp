/*
 * Turns the office's results into plain text and compares them with reference files: the month's
 * repasses and the screen that shows them, the DIMOB file and the income tax statement. Before
 * each test, init() builds the same synthetic office and adds special cases by SQL, so the texts
 * can be repeated exactly. The textoDas... and textoDa... helpers write one record per line, and
 * comparar() sets that against the stored file, or first rewrites the file when the environment
 * asks for it. Two further tests use no reference: one checks the date in the status text against
 * Qt's own parser, the other the column widths against a full measurement.
 */
#include "Apoio.h"
#include "Colunas.h"
#include "Dimob.h"
#include "EscritorioSintetico.h"
#include "InformeIr.h"
#include "Repasses.h"
#include "RepassesModelo.h"
#include "RepassesView.h"
#include "Sql.h"
#include "Usuarios.h"

#include <QBrush>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// O que o escritório vê dos repasses, da DIMOB e do informe do IR num escritório
// sintético pequeno (o mesmo gerador das medidas, com intermediação, multa,
// repasses gravados e donos repartidos), texto a texto contra a saída guardada
// ao lado. Mudar a forma das leituras não pode mudar um caractere.
class TstSaidasDoEscritorio : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    static QString arquivo(const char* nome)
    {
        // SAIDAS_DADOS has to be a string literal given by the build, as it is joined to the "/"
        // at compile time.
        return QStringLiteral(SAIDAS_DADOS "/") + QLatin1String(nome);
    }
    static QByteArray referencia(const char* nome)
    {
        QFile f(arquivo(nome));
        // A file that cannot be opened reads as empty, and comparar() refuses an empty reference,
        // so a missing file fails the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Com VINDARA_GRAVAR_SAIDAS=1, a saída de agora vira a referência.
    static void gravarSePedido(const char* nome, const QByteArray& conteudo)
    {
        // Only the exact value 1 writes; unset, 0 or a word leaves the references untouched.
        if (qEnvironmentVariableIntValue("VINDARA_GRAVAR_SAIDAS") != 1)
            return;
        QFile f(arquivo(nome));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(conteudo);
    }
    // Linha a linha primeiro, para a falha apontar onde.
    static void comparar(const char* nome, const QByteArray& obtido)
    {
        // Writing comes before reading, so in recording mode the output is compared with itself
        // and the test passes. A run without the variable is the one that checks anything.
        gravarSePedido(nome, obtido);
        const QByteArray esperado = referencia(nome);
        QVERIFY2(!esperado.isEmpty(), nome);
        const QList<QByteArray> a = obtido.split('\n'), b = esperado.split('\n');
        // Stops at the first line that differs. The shorter list sets the limit, so missing or
        // extra lines are caught by the size check that follows.
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            QCOMPARE(a.at(i), b.at(i));
        QCOMPARE(a.size(), b.size());
        QCOMPARE(obtido, esperado);
    }

    // Cents as a bare integer, 45000 for R$ 450,00, so that no rounding or locale can hide a
    // difference of one cent.
    static QString dinheiro(qint64 c) { return QString::number(c); }

    static QString textoDasLinhas(const QList<Repasses::Linha>& linhas)
    {
        QString s;
        for (const Repasses::Linha& l : linhas) {
            // The order of the fields is part of the reference: adding, removing or moving one
            // changes every line and calls for recording the file again. Percentages keep two
            // fixed decimals, so 8.5 is written 8.50.
            s += QStringList{QString::number(l.idContrato), QString::number(l.idPessoa),
                     l.proprietario, l.imovel, l.inquilino, QString::number(l.percentual, 'f', 2),
                     dinheiro(l.recebido), dinheiro(l.baseTaxa), QString::number(l.taxaPct, 'f', 2),
                     dinheiro(l.taxaValor), dinheiro(l.descontos), dinheiro(l.valor),
                     dinheiro(l.intermediacao), QString::number(l.idRepasse), l.repassadoEm,
                     l.forma, l.observacao, dinheiro(l.valorCalculado)}
                     .join(QLatin1Char('|'))
                + QLatin1Char('\n');
            // Entries and discounts follow their row, indented and marked + or -, in the order the
            // calculation returns them, so a change in that order fails too.
            for (const Repasses::Entrada& e : l.entradas)
                s += QStringLiteral("  + %1|%2|%3|%4\n")
                         .arg(e.pagoEm, e.texto, dinheiro(e.valor), e.naBase ? "base" : "-");
            for (const auto& d : l.itensDesconto)
                s += QStringLiteral("  - %1|%2\n").arg(d.first, dinheiro(d.second));
        }
        return s;
    }

    static QString textoDoAno(const QList<InformeIr::Pessoa>& pessoas)
    {
        QString s;
        for (const InformeIr::Pessoa& p : pessoas) {
            // Three levels by indentation: the person with the year's totals, then each contract,
            // then each month with its rent and fee in cents.
            s += QStringLiteral("%1|%2|%3|%4|%5\n")
                     .arg(QString::number(p.id), p.nome, p.cpfCnpj, dinheiro(p.totalAluguel),
                         dinheiro(p.totalTaxa));
            for (const InformeIr::Contrato& c : p.contratos) {
                s += QStringLiteral("  %1|%2|%3|%4|%5\n")
                         .arg(QString::number(c.idContrato), c.imovel, c.contraparte, c.documentos,
                             QString::number(c.percentual, 'f', 2));
                for (const InformeIr::Mes& m : c.meses)
                    s += QStringLiteral("    %1|%2|%3\n")
                             .arg(QString::number(m.mes), dinheiro(m.aluguel), dinheiro(m.taxa));
            }
        }
        return s;
    }

    // As células como a tela as mostra (texto, dica e cor) e a linha dos totais.
    static QString textoDaTela(RepassesView& v)
    {
        QString s;
        // Read from the model and not from painted cells, so the view need not be shown.
        const QAbstractItemModel* m = v.findChild<QTableView*>()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList celulas;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                QString t = i.data().toString();
                const QString dica = i.data(Qt::ToolTipRole).toString();
                // Line breaks inside a tooltip become " / ", since each table row must stay on a
                // single line for the comparison by lines.
                if (!dica.isEmpty())
                    t += QStringLiteral(" {") + QString(dica).replace('\n', " / ") + '}';
                const QVariant cor = i.data(Qt::ForegroundRole);
                // The colour is written only when the model sets one, so a cell that gains or
                // loses its colour also changes the text.
                if (cor.isValid())
                    t += QStringLiteral(" <") + cor.value<QBrush>().color().name() + '>';
                celulas << t;
            }
            s += celulas.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        // Only labels explicitly set to rich text are taken, which brings in the totals line and
        // leaves plain captions out.
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->textFormat() == Qt::RichText && !l->text().isEmpty())
                s += QStringLiteral("= ") + l->text() + QLatin1Char('\n');
        return s;
    }

    static void irPara(RepassesView& v, const QString& competencia)
    {
        const QDate atual = QDate::fromString(v.competencia() + "-01", "yyyy-MM-dd");
        const QDate alvo = QDate::fromString(competencia + "-01", "yyyy-MM-dd");
        // Counts the months from the one on screen, because the view's first month depends on
        // today's date. From 2026-11 to 2024-01 it is -2 * 12 + 1 - 11 = -34.
        v.mudarMes((alvo.year() - atual.year()) * 12 + alvo.month() - atual.month());
    }

    // O que a largura de caberInteiras deve dar: cada texto medido.
    static int larguraMedindoTudo(const QTableView& t, int coluna, int minima)
    {
        int largura = minima;
        const QAbstractItemModel* m = t.model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString texto = m->index(r, coluna).data().toString();
            // The 16 is the room left around the text, plus one pixel when the grid is drawn: a
            // text 60 wide needs 77. Empty texts ask for nothing, so a column of them stays at the
            // minimum.
            if (!texto.isEmpty())
                largura = std::max(largura,
                    t.fontMetrics().horizontalAdvance(texto) + 16 + (t.showGrid() ? 1 : 0));
        }
        return largura;
    }

private slots:
    // The screen texts and the statement hold formatted numbers, so the locale must be the one the
    // references were recorded with.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::sair();
        // The sizes are part of the references: changing any of them gives other people, contracts
        // and amounts. They are small so that the office can be rebuilt for every test.
        EscritorioSintetico::Tamanho p;
        p.pessoas = 90;
        p.imoveis = 40;
        p.grupos = 4;
        p.contratos = 24;
        p.meses = 36;
        QString erro;
        // The generator runs first, because the statements after it only change or extend its
        // rows. Among those, the second owners go in before the recorded repasses, which are made
        // by a join with one row per owner; in the other order a second owner would get none. The
        // made-up CEP always has eight digits: id 1 gives 1000000 + 7919 = 1007919, padded to
        // 01007919.
        QVERIFY2(EscritorioSintetico::montar(p, &erro), qPrintable(erro));
        // Por cima do gerador: um segundo dono em 6 imóveis, um dono com a
        // parte 0, intermediação em um de cada quatro contratos, multas (uma
        // paga no fim do último dia do mês), um aluguel que não se repassa,
        // descontos, repasses gravados (com e sem taxas) e o escritório com
        // endereços de verdade para a DIMOB.
        QVERIFY2(EscritorioSintetico::executarEmTransacao(
                     {
                         {QStringLiteral("UPDATE imovel_proprietarios SET percentual = 50 WHERE "
                                         "id_imovel IN (SELECT id_imovel FROM contratos ORDER BY "
                                         "id LIMIT 6)")},
                         {QStringLiteral("INSERT OR IGNORE INTO imovel_proprietarios (id_imovel, "
                                         "id_pessoa, percentual) SELECT c.id_imovel, (SELECT "
                                         "MAX(id) FROM pessoas) - c.id, 50 FROM contratos c "
                                         "ORDER BY c.id LIMIT 6")},
                         {QStringLiteral("UPDATE imovel_proprietarios SET percentual = 0 WHERE "
                                         "id_imovel = (SELECT id_imovel FROM contratos ORDER BY "
                                         "id LIMIT 1 OFFSET 10)")},
                         {QStringLiteral("UPDATE contratos SET intermediacao_valor = '450.00' "
                                         "WHERE id % 4 = 0")},
                         {QStringLiteral("UPDATE contratos SET taxa_adm_pct = 8.5 WHERE id % 3 "
                                         "= 0")},
                         {QStringLiteral(
                             "INSERT INTO lancamentos (competencia, id_pessoa, id_imovel, "
                             "id_contrato, tipo, descricao, valor, vencimento, situacao, pago_em, "
                             "valor_pago) SELECT '2024-03', l.id_pessoa, l.id_imovel, "
                             "l.id_contrato, 'multa', '', '17.31', '2024-03-10', 'pago', "
                             "CASE WHEN l.id_contrato % 2 = 0 THEN '2024-03-31 18:00:00' ELSE "
                             "'2024-03-20' END, '17.31' FROM lancamentos l WHERE l.competencia = "
                             "'2024-03' AND l.tipo = 'aluguel' AND l.id_contrato % 6 = 0")},
                         {QStringLiteral("UPDATE lancamentos SET repassar = 0 WHERE competencia "
                                         "= '2024-01' AND id_contrato = (SELECT MAX(id) FROM "
                                         "contratos WHERE id % 4 = 0)")},
                         {QStringLiteral("INSERT INTO repasse_descontos (competencia, id_contrato, "
                                         "descricao, valor, tipo) SELECT '2024-01', id, "
                                         "'Conserto', '35.00', 'conserto' FROM contratos WHERE id "
                                         "% 4 = 0")},
                         {QStringLiteral("INSERT INTO repasse_descontos (competencia, id_contrato, "
                                         "descricao, valor, tipo) SELECT '2026-11', id, 'IPTU', "
                                         "'120.40', 'iptu' FROM contratos WHERE id % 5 = 0")},
                         {QStringLiteral("INSERT INTO repasses (competencia, id_contrato, "
                                         "id_pessoa, recebido, base_taxa, taxa_pct, taxa_valor, "
                                         "valor, repassado_em, forma, intermediacao) SELECT "
                                         "'2024-02', c.id, ip.id_pessoa, '900.00', '900.00', 10, "
                                         "'77.70', '822.30', '2024-02-28', 'pix', '12.00' FROM "
                                         "contratos c JOIN imovel_proprietarios ip ON ip.id_imovel "
                                         "= c.id_imovel WHERE c.id % 5 = 2")},
                         {QStringLiteral("INSERT INTO repasses (competencia, id_contrato, "
                                         "id_pessoa, valor, repassado_em, forma) SELECT "
                                         "'2026-11', c.id, ip.id_pessoa, '100.00', '2026-11-28', "
                                         "'pix' FROM contratos c JOIN imovel_proprietarios ip ON "
                                         "ip.id_imovel = c.id_imovel WHERE c.id % 5 = 1")},
                         {QStringLiteral("INSERT INTO meu_cadastro (tipo_pessoa, nome, cpf_cnpj, "
                                         "endereco, cep, cidade, uf) VALUES ('PJ', 'Imobiliária "
                                         "Grande', '11.222.333/0001-81', 'Rua A', '88010-000', "
                                         "'Florianópolis', 'SC')")},
                         {QStringLiteral("UPDATE imoveis SET endereco = 'Rua ' || id, nr = id, cep "
                                         "= printf('%08d', 1000000 + (id * 7919) % 98000000), "
                                         "cidade = 'Cidade', uf = 'SP'")},
                     },
                     &erro),
            qPrintable(erro));
    }

    void cleanup()
    {
        m_banco.reset();
        Usuarios::sair();
    }

    void repasses()
    {
        QString s;
        // The months are chosen for what init() put in them: discounts and a rent not passed on in
        // 2024-01, repasses with fees in 2024-02, fines in 2024-03, discounts and repasses without
        // fees in 2026-11. Nothing is added to 2025-07.
        for (const char* comp : {"2024-01", "2024-02", "2024-03", "2025-07", "2026-11"}) {
            bool ok = false;
            QString erro;
            const QList<Repasses::Linha> linhas = Repasses::calcularMes(comp, &ok, &erro);
            // A month that could not be read stops the test here, so its rows never reach the
            // reference.
            QVERIFY2(ok, qPrintable(erro));
            // The heading names the month, which tells where a differing line belongs.
            s += QStringLiteral("# ") + comp + QLatin1Char('\n') + textoDasLinhas(linhas);
        }
        // A tela: o mês com descontos e repasses feitos, recarregado duas vezes.
        RepassesView v(nullptr);
        irPara(v, QStringLiteral("2026-11"));
        // Loads the month again on purpose: rows or totals left over from the first load would
        // show up in the text.
        v.carregar();
        s += QStringLiteral("# tela 2026-11\n") + textoDaTela(v);
        // Goes back in the same view, so the second text also shows that nothing of 2026-11 stays
        // behind.
        irPara(v, QStringLiteral("2024-01"));
        s += QStringLiteral("# tela 2024-01\n") + textoDaTela(v);
        comparar("saidas_repasses.txt", s.toUtf8());
    }

    void dimob()
    {
        const Dimob::Resultado r
            = Dimob::gerarArquivo(2024, QStringLiteral("529.982.247-25"), false, QString());
        QCOMPARE(r.erros, QStringList());
        // Without this, a file with no rentals could be recorded as the reference and would then
        // match forever.
        QVERIFY(r.locacoes > 0);
        // The content enters as the bytes that were generated, with no conversion, so the encoding
        // is compared as well. The warnings come after it under their own heading.
        comparar("saidas_dimob_2024.txt",
            r.conteudo + "# avisos\n" + r.avisos.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    void informe()
    {
        QString s;
        // Covers both sides of the same contracts, first the owners and then the tenants, for each
        // year.
        for (const int ano : {2024, 2025})
            for (const bool proprietarios : {true, false}) {
                QString erro;
                const QList<InformeIr::Pessoa> pessoas
                    = InformeIr::calcularAno(ano, proprietarios, &erro);
                // The error text is checked apart from the list, so a failed reading is reported
                // with its cause and not just as an empty year.
                QCOMPARE(erro, QString());
                QVERIFY(!pessoas.isEmpty());
                s += QStringLiteral("# %1 %2\n")
                         .arg(ano)
                         .arg(proprietarios ? "proprietarios" : "inquilinos")
                    + textoDoAno(pessoas);
                // One statement for each side is enough to fix the HTML. The issue date is given,
                // not today's, so that the text does not change from day to day.
                if (ano == 2024)
                    s += InformeIr::informeHtml(
                             pessoas.first(), ano, proprietarios, QDate(2025, 2, 15))
                        + QLatin1Char('\n');
            }
        comparar("saidas_informe.txt", s.toUtf8());
    }

    // O dia e o mês do repasse feito saem como o leitor de datas os daria,
    // também para o que não tem a forma gravada pelo sistema.
    void situacaoDoRepasseFeito_data()
    {
        QTest::addColumn<QString>("repassadoEm");
        // Mixes real dates with near misses: 2024 is a leap year, so 2024-02-29 gives 29/02, while
        // 2023-02-29 does not exist. Others have a missing zero, a trailing space, another
        // separator or order, a time after the date, or nothing at all.
        for (const char* d : {"2026-11-28", "2024-02-29", "2023-02-29", "2026-02-30", "2026-13-01",
                 "2026-1-05", "2026-01-5 ", "26-01-2026", "2026/01/05", "", "2026-01-05 10:00",
                 "２０２６-01-05", "0000-01-01"})
            QTest::newRow(d) << QString::fromUtf8(d);
    }
    void situacaoDoRepasseFeito()
    {
        QFETCH(QString, repassadoEm);
        // Only the fields that make it a repasse already done are filled in. The forma stays
        // empty, so no " (PIX)" follows the date.
        Repasses::Linha l;
        l.idPessoa = 1;
        l.idRepasse = 7;
        l.repassadoEm = repassadoEm;
        // The expected text is computed with QDate, not written out. An invalid date formats as an
        // empty text, so the status must then end right after "em ".
        QCOMPARE(RepassesModelo::situacao(l).texto,
            QStringLiteral("✅ Repassado em ")
                + QDate::fromString(repassadoEm, QStringLiteral("yyyy-MM-dd"))
                      .toString(QStringLiteral("dd/MM")));
    }

    // A largura que caberInteiras dá é a de medir todos os textos da coluna,
    // nos valores da tela e em textos de dinheiro de todos os algarismos.
    void larguras()
    {
        RepassesView v(nullptr);
        irPara(v, QStringLiteral("2026-11"));
        QTableView* tela = v.findChild<QTableView*>();
        // A second table on the same model, so that widths can be set without touching the view's
        // own. It is declared after the view and so goes away before it.
        QTableView t;
        t.setModel(tela->model());
        // Starts every column very narrow, so the width found afterwards comes from the texts and
        // not from a default.
        for (int c = 0; c < t.model()->columnCount(); ++c)
            t.setColumnWidth(c, 5);
        const QList<int> colunas = {3, 4, 5, 6, 7};
        // Os textos distintos que o modelo dá são os das linhas.
        for (int c : colunas) {
            // Empty cells count as a text here, so the model has to list them too.
            QSet<QString> dasLinhas;
            for (int r = 0; r < t.model()->rowCount(); ++r)
                dasLinhas.insert(t.model()->index(r, c).data().toString());
            const QStringList doModelo
                = t.model()
                      ->headerData(c, Qt::Horizontal, Colunas::papelTextosDistintos)
                      .toStringList();
            QCOMPARE(QSet<QString>(doModelo.cbegin(), doModelo.cend()), dasLinhas);
            // The sets alone would hide repeats; equal sizes show that the model lists each text
            // once.
            QCOMPARE(doModelo.size(), dasLinhas.size());
        }
        Colunas::caberInteiras(&t, colunas);
        // The minimum of 5 is the width set above, as the function starts from the column's
        // current width.
        for (int c : colunas)
            QCOMPARE(t.columnWidth(c), larguraMedindoTudo(t, c, 5));

        // Textos do mesmo comprimento com algarismos diferentes, sinais,
        // vazios e repetidos.
        QStandardItemModel m(0, 2);
        // Digits may have different widths in a font, so the widest text cannot be told by its
        // length alone: "R$ 1.111,11" and "R$ 8.888,88" have the same number of characters.
        const QStringList valores = {"R$ 1.111,11", "R$ 8.888,88", "R$ 0,00", "-R$ 4.444,44",
            "R$ 1.111,11", "", "R$ 11.111,11", "R$ 77.777,77", "R$ 7,71", "✅ Repassado em 01/11",
            "✅ Repassado em 28/11 (PIX)", "Nada a repassar", "R$ 999,99", "R$ 100,00"};
        // The second column doubles each text, which gives longer texts to measure. This plain
        // model is not given the list of distinct texts that the screen's model offers, so the
        // widths have to come from the rows.
        for (const QString& t1 : valores)
            m.appendRow({new QStandardItem(t1), new QStandardItem(t1 + t1)});
        QTableView t2;
        t2.setModel(&m);
        t2.setColumnWidth(0, 3);
        // Starts wide while the first column starts at 3, so one call covers both a column that
        // must grow and one that must keep at least what it has.
        t2.setColumnWidth(1, 400);
        Colunas::caberInteiras(&t2, {0, 1});
        QCOMPARE(t2.columnWidth(0), larguraMedindoTudo(t2, 0, 3));
        // Nunca estreita.
        QCOMPARE(t2.columnWidth(1), std::max(400, larguraMedindoTudo(t2, 1, 400)));
    }
};

QTEST_MAIN(TstSaidasDoEscritorio)
#include "tst_saidas_do_escritorio.moc"
