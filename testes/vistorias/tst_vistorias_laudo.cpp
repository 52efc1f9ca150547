/*
 * Checks the inspection reports from stored data to finished PDF. init() prepares contract 57 with
 * an owner, a tenant, an entrance and an exit based on it, both with fixed dates. Part of the
 * tests read the HTML returned by Vistorias; others emit through VistoriasLaudoAcoes and read the
 * stored PDF back with external tools. A third group damages one table or column and expects an
 * empty result with a stated reason, not a report with a gap. As in a real emission, messages and
 * opened files pass through replaceable handlers, which record here into m_caixas and m_abertos.
 */
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "ImovelNaoLido.h"
#include "LerPdf.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "VistoriaCampo.h"
#include "Vistorias.h"
#include "VistoriasLaudoAcoes.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using Apoio::sql;
using Apoio::valor;

// Os laudos: o HTML de cada caso e o PDF guardado, lido pelo pdftotext.
class TstVistoriasLaudo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<QTemporaryDir> m_origem;
    QList<Caixas::Pedido> m_caixas;
    QStringList m_abertos;
    // The exit is created after the entrance and takes it as its base; the tests set id_base to 0
    // by SQL when they need an exit that stands alone.
    qint64 m_entrada = 0, m_saida = 0;

    // Takes the PDF from the database, not from a file, so the text checked is that of the stored
    // document. The "-" argument makes pdftotext write to standard output. Failure gives an empty
    // string and a logged reason.
    QString textoDoPdf(qint64 idDoc)
    {
        const QByteArray pdf
            = valor("SELECT conteudo FROM documentos_emitidos WHERE id = ?", {idDoc}).toByteArray();
        QString erro;
        const QString t = LerPdf::poppler(m_banco->pasta().raiz(), QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf, {QStringLiteral("-")}, &erro);
        if (t.isEmpty())
            qWarning() << erro;
        return t;
    }

    // Searches by room name and then item name, since "Piso" exists in more than one room. A miss
    // returns a default Item, which estado() detects by its id.
    Vistorias::Item item(qint64 idVistoria, const char* comodo, const char* nome)
    {
        for (const Vistorias::Comodo& c : Vistorias::comodos(idVistoria, OkExigido(), nullptr))
            if (c.nome == QString::fromUtf8(comodo))
                for (const Vistorias::Item& i : c.itens)
                    if (i.nome == QString::fromUtf8(nome))
                        return i;
        return {};
    }

    // Loads the item, sets three fields and saves it. Leaving out reparo or obs clears what was
    // stored, because the defaults are written too. reparo is in cents: 15000 is R$ 150.00.
    bool estado(qint64 idVistoria, const char* comodo, const char* nome, const char* e,
        qint64 reparo = 0, const QString& obs = {})
    {
        Vistorias::Item i = item(idVistoria, comodo, nome);
        i.estado = QString::fromLatin1(e);
        i.valor_reparo = reparo;
        i.observacao = obs;
        return i.id > 0 && Vistorias::salvarItem(i);
    }

    // The source file is named after semente, and an unknown room gives an empty id, the same
    // result as a refused photo.
    QString foto(qint64 idVistoria, const char* comodo, int semente)
    {
        const QString c = m_origem->filePath(QStringLiteral("%1.png").arg(semente));
        if (!ApoioVistorias::imagem(semente).save(c, "png"))
            return {};
        for (const Vistorias::Comodo& x : Vistorias::comodos(idVistoria, OkExigido(), nullptr))
            if (x.nome == QString::fromUtf8(comodo))
                return Vistorias::adicionarFoto(idVistoria, x.id, c);
        return {};
    }

    // `n` fotos pequenas (cores diferentes, poucos bytes) no cômodo, gravadas
    // direto na pasta da vistoria: o que conta é o caminho até o PDF, não o tamanho.
    bool fotosPequenas(qint64 idVistoria, const char* comodo, int n, int semente)
    {
        qint64 idComodo = 0;
        for (const Vistorias::Comodo& x : Vistorias::comodos(idVistoria, OkExigido(), nullptr))
            if (x.nome == QString::fromUtf8(comodo))
                idComodo = x.id;
        // The folder is created here because this helper bypasses adicionarFoto(). Stopping on an
        // unknown room avoids rows that belong to room 0.
        if (idComodo <= 0 || !QDir().mkpath(Vistorias::pastaFotos(idVistoria)))
            return false;
        for (int i = 0; i < n; ++i) {
            // Sixteen hexadecimal digits padded with zeros: semente 1 with i = 0 gives 1000, or
            // 00000000000003e8. With up to 1000 photos per call, different seeds can't produce the
            // same id.
            const QString id
                = QStringLiteral("%1").arg(semente * 1000 + i, 16, 16, QLatin1Char('0'));
            QImage img(8, 6, QImage::Format_RGB32);
            // Hue and brightness both vary so that no two pictures in a test are the same. Seed 1
            // with i = 37 and seed 2 with i = 0 share hue 74, but their brightness is 139 and 60.
            img.fill(QColor::fromHsv((semente * 37 + i) % 360, 220, 60 + (i * 7) % 180));
            if (!img.save(Vistorias::caminhoFoto(idVistoria, id, false), "JPEG", 90)
                || !sql("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) VALUES (?, "
                        "?, ?, ?)",
                    {idVistoria, id, idComodo, i + 1}))
                return false;
        }
        return true;
    }

    // As imagens do PDF guardado, pelo pdfimages (uma linha por desenho).
    QStringList imagensDoPdf(qint64 idDoc)
    {
        // Works on the stored bytes, like textoDoPdf(). An error is only logged, so the caller's
        // count check is what fails.
        const QByteArray pdf
            = valor("SELECT conteudo FROM documentos_emitidos WHERE id = ?", {idDoc}).toByteArray();
        QString erro;
        const QStringList ids = LerPdf::objetosDeImagem(m_banco->pasta().raiz(), pdf, &erro);
        if (!erro.isEmpty())
            qWarning() << erro;
        return ids;
    }

    // Shortcut for tests that expect a report: the reason for an empty result goes to the log, and
    // the caller's check then fails. Tests about refusals call laudoHtml() directly to see the
    // message.
    static QString laudo(qint64 id)
    {
        QString erro;
        const QString h = Vistorias::laudoHtml(id, &erro);
        if (h.isEmpty())
            qWarning() << erro;
        return h;
    }

    static QString comparativo(qint64 id)
    {
        QString erro;
        const QString h = Vistorias::laudoComparativoHtml(id, &erro);
        if (h.isEmpty())
            qWarning() << erro;
        return h;
    }

private slots:
    // The expected texts use Brazilian number and date formats, such as 1.234,50 and 05/03/2024,
    // so the default locale is set once for the run, before init().
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_origem = std::make_unique<QTemporaryDir>();
        m_caixas.clear();
        m_abertos.clear();
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
        ModelosDocumento::Config c;
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return true;
        };
        ModelosDocumento::configurar(c);
        QVERIFY(ApoioVistorias::contrato(57, 50, QStringLiteral("apartamento"), 1, 0, 1, 0));
        // The tenant's name contains & and < > so that unescaped HTML would show up in the report.
        // The document number is left empty to check that no empty parentheses are printed after
        // the name.
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Olga Dona', "
                    "'529.982.247-25'), (2, 'Teo & Lia <Inquilinos>', '')"));
        QVERIFY(
            sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (50, "
                "1, 100)"));
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (57, 2, "
                    "'locatario')"));
        m_entrada = Vistorias::criar(57, QStringLiteral("entrada"));
        QVERIFY(m_entrada > 0);
        QVERIFY(estado(m_entrada, "Sala", "Piso", "bom"));
        QVERIFY(estado(m_entrada, "Sala", "Teto", "bom"));
        QVERIFY(estado(m_entrada, "Cozinha", "Armários", "regular"));
        // Created once the entrance has its item states, which are what the exit report compares
        // against.
        m_saida = Vistorias::criar(57, QStringLiteral("saida"));
        QVERIFY(m_saida > 0);
        // Fixed dates, since they appear in the comparative heading and in the PDF file names,
        // where today's date would change the expected text daily.
        QVERIFY(sql("UPDATE vistorias SET data = '2024-03-05' WHERE id = ?", {m_saida}));
        QVERIFY(sql("UPDATE vistorias SET data = '2024-01-02' WHERE id = ?", {m_entrada}));
    }
    void cleanup()
    {
        Caixas::definirRespondedor({});
        ModelosDocumento::configurar({});
        m_origem.reset();
        m_banco.reset();
    }

    void entradaSemComparacao()
    {
        Vistorias::Vistoria v = Vistorias::carregar(m_entrada, OkExigido(), nullptr);
        v.leitura_agua = QStringLiteral("123");
        v.leitura_gas = QStringLiteral("45");
        // The line break is deliberate: the report must turn it into <br>, or both lines would run
        // together in HTML.
        v.chaves = QStringLiteral("2 da porta\n1 do portão");
        QVERIFY(Vistorias::salvar(v));
        const QString h = laudo(m_entrada);
        QVERIFY(h.startsWith(QStringLiteral("<style>body { font-size: 10pt; }")));
        QVERIFY(h.contains(QStringLiteral("<h2>Laudo de vistoria de entrada</h2>")));
        QVERIFY(h.contains(QStringLiteral("<th width='13%'>Estado</th><th>Observação</th></tr>")));
        QVERIFY(!h.contains(QStringLiteral(">Reparo<")));
        QVERIFY(!h.contains(QStringLiteral("Resumo da saída")));
        QVERIFY(h.contains(QStringLiteral("<b>Leitura dos medidores:</b> água 123 · gás 45</p>")));
        QVERIFY(h.contains(QStringLiteral("<b>Chaves:</b> 2 da porta<br>1 do portão</p>")));
        QVERIFY(h.contains(QStringLiteral("<b>Locador(a):</b> Olga Dona (529.982.247-25)<br>")));
        QVERIFY(h.contains(
            QStringLiteral("<b>Locatário(a):</b> Teo &amp; Lia &lt;Inquilinos&gt;<br>")));
        QVERIFY(h.contains(QStringLiteral("estado descrito neste laudo.</p>")));
    }

    // Sem os itens, o laudo e o pacote do celular não saem com cômodos vazios.
    void itensQueNaoSeLeem()
    {
        // A report that works first proves that the refusals below come from the renamed table and
        // not from the setup. The other damage tests start the same way.
        QVERIFY(!laudo(m_entrada).isEmpty());
        QVERIFY(sql("ALTER TABLE vistoria_itens RENAME TO fora"));
        const QString motivo = QStringLiteral("Não consegui ler os itens da vistoria: ");

        // Starts as true so that the check for false proves the call wrote to it.
        bool ok = true;
        QString erro;
        QVERIFY(Vistorias::comodos(m_entrada, &ok, &erro).isEmpty());
        QVERIFY(!ok);
        // The longer size shows that the database's own explanation follows the fixed phrase.
        QVERIFY2(erro.startsWith(motivo) && erro.size() > motivo.size(), qPrintable(erro));

        erro.clear();
        QVERIFY(Vistorias::laudoHtml(m_entrada, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));

        // Cleared between calls, or the message left by the report would satisfy the check on the
        // package.
        erro.clear();
        QVERIFY(VistoriaCampo::montarPacote(m_entrada, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
    }

    // Sem locadores ou locatários lidos, o laudo não sai sem as partes.
    void partesQueNaoSeLeem_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::newRow("locadores") << "imovel_proprietarios";
        QTest::newRow("locatários") << "contrato_pessoas";
    }
    void partesQueNaoSeLeem()
    {
        QFETCH(QString, tabela);
        QVERIFY(!laudo(m_entrada).isEmpty());
        // arg() fills both places marked %1, giving for example ALTER TABLE contrato_pessoas
        // RENAME TO contrato_pessoas_fora.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QString erro;
        QVERIFY(Vistorias::laudoHtml(m_entrada, &erro).isEmpty());
        QCOMPARE(
            erro, QStringLiteral("Não foi possível ler os locadores e locatários para o laudo."));
    }

    // Sem o logotipo lido, nem o laudo nem o comparativo saem sem ele.
    void semOLogotipo()
    {
        QVERIFY(!laudo(m_entrada).isEmpty());
        QVERIFY(!comparativo(m_saida).isEmpty());
        // The whole column goes, so the logo query itself fails. That is different from an office
        // without a logo, for which the reports above are produced normally.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        const QString motivo
            = QStringLiteral("Não foi possível ler o logotipo do escritório para o laudo: ");
        QString erro;
        QVERIFY(Vistorias::laudoHtml(m_entrada, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
        erro.clear();
        QVERIFY(Vistorias::laudoComparativoHtml(m_saida, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
    }

    // Sem o endereço do imóvel, nem o laudo nem o pacote do celular saem sem ele.
    void enderecoQueNaoSeLe()
    {
        QVERIFY(!laudo(m_entrada).isEmpty());
        // One missing column is enough to make the address unreadable, and the message must name
        // the address, unlike the one in imovelQueNaoSeLe().
        QVERIFY(sql("ALTER TABLE grupos RENAME COLUMN complemento TO complemento_fora"));
        QString erro;
        QVERIFY(Vistorias::laudoHtml(m_entrada, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Não foi possível ler o endereço do imóvel para o laudo."));
        erro.clear();
        QVERIFY(VistoriaCampo::montarPacote(m_entrada, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Não foi possível ler o endereço do imóvel para o pacote."));
    }

    // Sem o imóvel lido, nem o laudo nem o pacote do celular saem com o imóvel
    // em branco.
    void imovelQueNaoSeLe_data()
    {
        QTest::addColumn<bool>("pacote");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("laudo") << false << "Não foi possível ler o imóvel para o laudo.";
        QTest::newRow("pacote do celular") << true << "Não foi possível ler o imóvel da vistoria.";
    }
    void imovelQueNaoSeLe()
    {
        QFETCH(bool, pacote);
        QFETCH(QString, motivo);
        // Brings the report and the phone package to one return type, so both data rows share the
        // same steps: produce, damage, and produce again expecting nothing.
        const auto produzir = [this, pacote](QString* erro) {
            return pacote ? QString::fromUtf8(VistoriaCampo::montarPacote(m_entrada, erro))
                          : Vistorias::laudoHtml(m_entrada, erro);
        };
        QString erro;
        QVERIFY2(!produzir(&erro).isEmpty(), qPrintable(erro));
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        QVERIFY(produzir(&erro).isEmpty());
        QCOMPARE(erro, motivo);
    }

    void saidaComparativa()
    {
        // Four cases for the comparison: bom to ruim with a repair, bom to no state, regular to
        // nao_tem, and an item with no state on the entrance. The first and the third count as
        // worse, which gives the 2 items in the summary; the one repair, 123450 cents, gives the
        // total of R$ 1.234,50.
        QVERIFY(estado(
            m_saida, "Sala", "Piso", "ruim", 123450, QStringLiteral("riscos < 1 cm & manchas")));
        QVERIFY(estado(m_saida, "Sala", "Teto", ""));
        QVERIFY(estado(m_saida, "Cozinha", "Armários", "nao_tem"));
        QVERIFY(estado(m_saida, "Cozinha", "Piso", "bom", 0));
        // With no tenant the label must stay in the report with nothing after it. An empty table
        // is a valid answer, whereas an unreadable one stops the report in partesQueNaoSeLeem().
        QVERIFY(sql("DELETE FROM contrato_pessoas"));
        const QString h = laudo(m_saida);
        QVERIFY(h.contains(QStringLiteral("<h2>Laudo de vistoria de saída</h2>")));
        QVERIFY(
            h.contains(QStringLiteral("<th width='13%'>Entrada</th><th width='13%'>Saída</th>")));
        QVERIFY(
            h.contains(QStringLiteral("<tr><td>Piso</td><td>Bom</td><td class='pior'>Ruim</td><td>"
                                      "riscos &lt; 1 cm &amp; manchas</td><td "
                                      "class='v'>R$\u00a01.234,50</td></tr>")));
        // An item without a state on the exit shows a dash and is not marked as worse.
        QVERIFY(h.contains(QStringLiteral("<tr><td>Teto</td><td>Bom</td><td>—</td>")));
        QVERIFY(h.contains(QStringLiteral("<td>Regular</td><td class='pior'>Não tem</td>")));
        QVERIFY(h.contains(QStringLiteral("<b>Locatário(a):</b> <br><b>Imóvel:</b> ")));
        QVERIFY(h.contains(QStringLiteral("<h3>Resumo da saída</h3><p>2 item(ns) pior(es) que na "
                                          "entrada ou com reparo. Total dos reparos: <b>R$\u00a0"
                                          "1.234,50</b>.</p>")));
        QVERIFY(h.contains(QStringLiteral(", comparado com a vistoria de entrada.</p>")));

        // Sem base, a saída sai como a entrada.
        QVERIFY(sql("UPDATE vistorias SET id_base = 0 WHERE id = ?", {m_saida}));
        const QString s = laudo(m_saida);
        QVERIFY(s.contains(QStringLiteral(">Estado</th>")));
        QVERIFY(!s.contains(QStringLiteral("Resumo da saída")));
    }

    // Nove fotos, a quinta sem arquivo: a primeira linha leva sete, a nona abre a segunda.
    void noveFotosComAQuintaFaltando()
    {
        QStringList ids;
        for (int i = 0; i < 9; ++i)
            ids << foto(m_entrada, "Sala", 10 + i);
        // A failed addition returns an empty id, so this one check covers all nine.
        QVERIFY(!ids.contains(QString()));
        // Index 4 is the fifth photo. The file goes but its row stays, so the report still finds
        // nine photos listed.
        QVERIFY(QFile::remove(Vistorias::caminhoFoto(m_entrada, ids[4], false)));
        const QString h = laudo(m_entrada);
        const qsizetype inicio = h.indexOf(QStringLiteral("<table><tr>"));
        QVERIFY(inicio > 0);
        const QString tabela
            = h.mid(inicio, h.indexOf(QStringLiteral("</tr></table>"), inicio) - inicio);
        // The outer table tags are already cut off, so splitting at the row boundary gives one
        // string per row.
        const QStringList linhas = tabela.split(QStringLiteral("</tr><tr>"));
        QCOMPARE(linhas.size(), 2);
        // A row has eight places and the missing photo keeps its own: places 1 to 8 without the
        // fifth give seven images, and the ninth opens the next row. If the gap were closed up,
        // all eight images would fit in one row.
        QCOMPARE(linhas[0].count(QStringLiteral("<img ")), 7);
        QCOMPARE(linhas[1].count(QStringLiteral("<img ")), 1);
    }

    void emitirDuasVezes()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QVERIFY(estado(m_saida, "Sala", "Piso", "ruim", 15000));
        const qint64 a = VistoriasLaudoAcoes::emitirLaudo(nullptr, m_saida);
        const qint64 b = VistoriasLaudoAcoes::emitirLaudo(nullptr, m_saida);
        // Emitting again adds a second document with a higher id and leaves the first one in
        // place.
        QVERIFY(a > 0 && b > a);
        QVERIFY(m_caixas.isEmpty());
        // The document is filed under the contract, 57, not under the inspection id, and its name
        // carries the exit date set in init().
        QCOMPARE(Apoio::texto("SELECT contexto, id_registro, nome_arquivo FROM documentos_emitidos "
                              "WHERE id = ?",
                     {b}),
            QStringLiteral("contrato|57|Vistoria de saída - contrato 57 - 05-03-2024.pdf"));
        QCOMPARE(m_abertos.size(), 2);
        const QString t = textoDoPdf(b);
        QVERIFY2(t.contains(QStringLiteral("Laudo de vistoria de saída")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Resumo da saída")));
        // The extracted text may have either kind of space after R$, so both are accepted.
        QVERIFY(t.contains(QStringLiteral("R$ 150,00"))
            || t.contains(QStringLiteral("R$\u00a0150,00")));
        QVERIFY(t.contains(QStringLiteral("Vistoriador(a)")));
    }

    // Duzentas fotos passam muito do que um modelo aceita embutido: o laudo as
    // leva como recursos e sai com todas.
    void duzentasFotosFazemOPdf()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdfimages"));
        // 120 and 80 photos in two rooms add up to the 200 expected in the HTML and in the PDF.
        QVERIFY(fotosPequenas(m_entrada, "Sala", 120, 1));
        QVERIFY(fotosPequenas(m_entrada, "Cozinha", 80, 2));
        const QString h = laudo(m_entrada);
        QCOMPARE(h.count(QStringLiteral("<img ")), 200);
        QVERIFY(!h.contains(QStringLiteral("base64")));
        const qint64 doc = VistoriasLaudoAcoes::emitirLaudo(nullptr, m_entrada);
        // On failure the text of the first message box becomes the test's message, which shows why
        // nothing was emitted.
        QVERIFY2(doc > 0, m_caixas.isEmpty() ? "" : qPrintable(m_caixas.first().texto));
        QVERIFY(m_caixas.isEmpty());
        const QStringList ids = imagensDoPdf(doc);
        QCOMPARE(ids.size(), 200);
        // The set removes repeats: 200 distinct objects prove that no photo was drawn in the place
        // of another, which the count alone would miss.
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 200);
        QVERIFY(textoDoPdf(doc).contains(QStringLiteral("Vistoriador(a)")));
    }

    // O comparativo de cem pontos, cada um com a foto da entrada e a da saída.
    void comparativoComDuzentasFotos()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdfimages"));
        QVERIFY(fotosPequenas(m_entrada, "Sala", 100, 3));
        QVERIFY(fotosPequenas(m_saida, "Sala", 100, 4));
        // The two sides are added without explicit links, so this confirms that they were matched
        // into 100 points, two images each, before the slow PDF step.
        QCOMPARE(ApoioVistorias::pares(m_saida).size(), 100);
        QCOMPARE(comparativo(m_saida).count(QStringLiteral("<img ")), 200);
        const qint64 doc = VistoriasLaudoAcoes::emitirLaudoComparativo(nullptr, m_saida);
        QVERIFY2(doc > 0, m_caixas.isEmpty() ? "" : qPrintable(m_caixas.first().texto));
        // Emitting must also store the new document's id on the exit inspection.
        QCOMPARE(Vistorias::carregar(m_saida, OkExigido(), nullptr).id_doc_comparativo, doc);
        const QStringList ids = imagensDoPdf(doc);
        QCOMPARE(ids.size(), 200);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 200);
    }

    void comparativoHtml()
    {
        const QString a = foto(m_entrada, "Sala", 1);
        const QString b = foto(m_entrada, "Sala", 2);
        const QString x = foto(m_saida, "Sala", 3);
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !x.isEmpty());
        // Point 1 is judged by hand, with 125000 cents shown as R$ 1.250,00. Entrance photo b gets
        // no partner, so point 2 must show "(sem foto)" and "Não avaliado".
        Vistorias::Par p;
        p.foto_entrada = a;
        p.foto_saida = x;
        p.resultado = QStringLiteral("mudou");
        p.observacao = QStringLiteral("furo < 2 cm & sujeira");
        p.valor_reparo = 125000;
        QVERIFY(Vistorias::gravarPar(m_saida, p));
        const QString h = comparativo(m_saida);
        QVERIFY(h.contains(QStringLiteral(".ok { color: #2f7d32; font-weight: bold; }</style>")));
        QVERIFY(h.contains(QStringLiteral("entrada em 02/01/2024 · saída em 05/03/2024")));
        QVERIFY(h.contains(QStringLiteral("<span class='pior'>Mudou</span><br>furo &lt; 2 cm &amp; "
                                          "sujeira<br>Reparo: R$\u00a01.250,00</td>")));
        QVERIFY(
            h.contains(QStringLiteral("<td>2<br><span class='cinza'>Sala</span></td><td><img")));
        QVERIFY(h.contains(QStringLiteral("<td><span class='cinza'>(sem foto)</span></td><td><span "
                                          "class='cinza'>Não avaliado</span>")));
        QVERIFY(h.contains(QStringLiteral("<p><b>Total dos reparos: R$\u00a01.250,00</b>")));
        QVERIFY(
            h.contains(QStringLiteral("com as diferenças e os reparos descritos neste laudo.")));
        // The photo verdict "Mudou" doesn't affect the item section: no item got a worse state, so
        // it still reports none.
        QVERIFY(h.contains(QStringLiteral("<p>Nenhum item pior que na vistoria de entrada.</p>")));

        // Sem base: sem fotos e com o resumo de quando não há o que comparar.
        QVERIFY(sql("UPDATE vistorias SET id_base = 0 WHERE id = ?", {m_saida}));
        const QString s = comparativo(m_saida);
        QVERIFY(!s.contains(QStringLiteral("Fotos do mesmo ponto")));
        // Without a base there is no entrance date, which leaves two spaces before the dot.
        QVERIFY(s.contains(QStringLiteral("entrada em  · saída")));
        QVERIFY(s.contains(QStringLiteral("nenhum item piorou.")));
        QVERIFY(s.contains(QStringLiteral("no mesmo estado em que foi recebido.")));
    }

    void comparativoEmitido()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QVERIFY(!foto(m_entrada, "Sala", 1).isEmpty());
        QVERIFY(estado(m_saida, "Sala", "Piso", "ruim", 5000));
        const qint64 a = VistoriasLaudoAcoes::emitirLaudoComparativo(nullptr, m_saida);
        const qint64 b = VistoriasLaudoAcoes::emitirLaudoComparativo(nullptr, m_saida);
        QVERIFY(a > 0 && b > a);
        QCOMPARE(Vistorias::carregar(m_saida, OkExigido(), nullptr).id_doc_comparativo, b);
        QCOMPARE(valor("SELECT nome_arquivo FROM documentos_emitidos WHERE id = ?", {b}).toString(),
            QStringLiteral("Laudo comparativo - entrada x saída - contrato 57 - 05-03-2024.pdf"));
        const QString t = textoDoPdf(b);
        for (const char* trecho : {"Laudo comparativo de vistoria", "Nº", "Entrada", "Saída",
                 "Resultado", "(sem foto)", "Itens que mudaram", "Cômodo", "Total dos reparos"})
            QVERIFY2(t.contains(QString::fromUtf8(trecho)), trecho);

        // A vistoria não aceita o apontamento: nem a linha nova fica, e o
        // comparativo continua sendo o anterior.
        QVERIFY(sql("CREATE TRIGGER recusa BEFORE UPDATE OF id_doc_comparativo ON vistorias BEGIN "
                    "SELECT RAISE(ABORT, 'vistoria travada'); END"));
        const int docs = valor("SELECT COUNT(*) FROM documentos_emitidos").toInt();
        // Returns 0 on failure. The unchanged document count below shows that the insert was
        // undone along with the refused update.
        QCOMPARE(VistoriasLaudoAcoes::emitirLaudoComparativo(nullptr, m_saida), 0);
        QCOMPARE(valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), docs);
        QCOMPARE(Vistorias::carregar(m_saida, OkExigido(), nullptr).id_doc_comparativo, b);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(m_caixas.first().texto.startsWith(
            QStringLiteral("Não foi possível guardar o laudo em Documentos:\n")));
        // The text given to RAISE must reach the person, after the fixed sentence.
        QVERIFY(m_caixas.first().texto.contains(QStringLiteral("vistoria travada")));
    }
};

QTEST_MAIN(TstVistoriasLaudo)
#include "tst_vistorias_laudo.moc"
