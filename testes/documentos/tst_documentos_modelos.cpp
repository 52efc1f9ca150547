/*
 * Checks the ready-made document models and the engine settings that carry them, without driving a
 * screen. The helpers turn the three version lists into names and texts and read back what the
 * table holds. The database tests start from a prepared table, call configurar() or open an old
 * schema, and compare the result with those lists. Other tests cross three sources that must
 * agree: the keys written in a model, the catalogue of its context and the values read for a
 * record. The engine settings are shared between tests, so init() empties them and a test that
 * needs them calls configurar() itself.
 */
#include "Apoio.h"
#include "BancoAntigo.h"
#include "DocumentosVindara.h"
#include "EscritorioDocumentos.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"

#include "Vendas.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Os contextos no motor, os quinze modelos prontos com a versão que os
// acrescenta, e a conferência cruzada entre modelos, campos e valores.
class TesteModelos : public QObject
{
    Q_OBJECT

    static QStringList nomes(const QList<DocumentosVindara::ModeloPadrao>& lista)
    {
        // Keeps the order of the list, because the installation tests compare these names, joined,
        // with the table rows in id order.
        QStringList r;
        for (const auto& m : lista)
            r << m.nome;
        return r;
    }

    static QStringList todos()
    {
        return nomes(DocumentosVindara::modelosVersao1())
            + nomes(DocumentosVindara::modelosVersao2())
            + nomes(DocumentosVindara::modelosVersao3());
    }

    // O texto de um modelo pronto como a versão anterior o instalava (dados/).
    static QString textoAntigo(const char* arquivo)
    {
        // QFINDTESTDATA searches from the test's source and build folders, so the starting folder
        // doesn't matter. A file that can't be opened gives an empty text, which the endsWith()
        // check in the caller refuses.
        QFile f(QFINDTESTDATA(
            QStringLiteral("dados/modelo_antigo_%1.html").arg(QLatin1String(arquivo))));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Returns the HTML of the first exact name match, searching the versions in order. An unknown
    // name gives an empty text.
    static QString textoDeHoje(const QString& nome)
    {
        for (const auto& lista : {DocumentosVindara::modelosVersao1(),
                 DocumentosVindara::modelosVersao2(), DocumentosVindara::modelosVersao3()})
            for (const auto& m : lista)
                if (m.nome == nome)
                    return m.html;
        return {};
    }

    static QStringList nomesNaTabela()
    {
        // The names come one per line in id order, so older rows stay ahead of the ones added
        // later. Skipping empty parts makes an empty table give an empty list, not a list with one
        // empty name.
        return Apoio::texto(QStringLiteral("SELECT nome FROM documento_modelos ORDER BY id"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    // O contexto "venda", como a partida registra.
    void initTestCase() { Vendas::registrarExtensoes(); }

    // Qt Test runs this before each test and each data row, so what one test configured doesn't
    // reach the next.
    void init() { ModelosDocumento::configurar({}); }

    void rotulos_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("contrato") << "contrato"
                                  << "Contrato";
        QTest::newRow("lancamento") << "lancamento"
                                    << "Lançamento (recibo)";
        QTest::newRow("pessoa") << "pessoa"
                                << "Pessoa";
        QTest::newRow("condominio") << "condominio"
                                    << "Condomínio";
        QTest::newRow("venda") << "venda"
                               << "Venda";
        QTest::newRow("balancete") << "balancete"
                                   << "Balancete do condomínio";
        QTest::newRow("repasse") << "repasse"
                                 << "Extrato de repasse";
        QTest::newRow("informe_ir") << "informe_ir"
                                    << "Informe para o IR";
        // Has no label of its own and takes the fallback, "Pessoa", as the empty key does.
        QTest::newRow("conta_pagar") << "conta_pagar"
                                     << "Pessoa";
        QTest::newRow("vazio") << ""
                               << "Pessoa";
        // Keys are case sensitive: "Contrato" isn't "contrato", so it falls back too.
        QTest::newRow("maiúscula") << "Contrato"
                                   << "Pessoa";
    }

    void rotulos()
    {
        QFETCH(QString, contexto);
        QFETCH(QString, rotulo);
        QCOMPARE(DocumentosVindara::rotuloContexto(contexto), rotulo);
    }

    void configuraOMotor()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        DocumentosVindara::configurar();
        const ModelosDocumento::Config& c = ModelosDocumento::config();
        QCOMPARE(c.nomeAplicacao, QStringLiteral("Vindara"));
        QStringList rotulos;
        for (const QString& k : c.contextos)
            rotulos << ModelosDocumento::rotuloContexto(k);
        // Balancete, repasse and informe_ir have a label in rotulos_data() but aren't among the
        // contexts the engine offers. The order counts, since the lists are compared item by item.
        QCOMPARE(rotulos,
            QStringList({"Contrato", "Lançamento (recibo)", "Pessoa", "Condomínio", "Venda"}));
        QCOMPARE(c.chavesHtml,
            QStringList({"locador_qualificacao", "locatario_qualificacao", "fiador_qualificacao",
                "pessoa_qualificacao", "pessoa_debitos_lista", "vendedor_qualificacao",
                "comprador_qualificacao"}));
        QCOMPARE(c.textoExclusao,
            QStringLiteral("Os documentos já emitidos com ele continuam guardados em Documentos."));
        QCOMPARE(c.cabecalhos.size(), 1);
        QCOMPARE(c.cabecalhos.first().rotulo, QStringLiteral("Logotipo + meus dados"));

        // O cabeçalho chega na hora, com as linhas do cadastro.
        QVERIFY(EscritorioDocumentos::montar());
        QStringList recebidas;
        bool chamou = false;
        // The lambda keeps the success flag, not the mere fact of being called. Both variables are
        // checked right after, with no event loop in between, so the lines must be delivered
        // inside this call.
        c.cabecalhos.first().buscarLinhas(nullptr, [&](const QStringList& l, bool lidas) {
            recebidas = l;
            chamou = lidas;
        });
        QVERIFY(chamou);
        QCOMPARE(recebidas, DocumentosVindara::cabecalho(OkExigido()));
        QCOMPARE(recebidas.size(), 4);

        // Uma tabela de HTML vai inteira só nas chaves de HTML.
        const QString tabela = QStringLiteral("<table><tr><td>x</td></tr></table>");
        // The same table goes into both keys, so the difference comes from the key alone:
        // pessoa_debitos_lista takes it raw, while in pessoa_nome "<td>" becomes "&lt;td&gt;".
        const QString cheio
            = ModelosDocumento::preencher(QStringLiteral("{pessoa_debitos_lista}|{pessoa_nome}"),
                {{"pessoa_debitos_lista", tabela}, {"pessoa_nome", tabela}});
        QCOMPARE(cheio, tabela + QStringLiteral("|") + tabela.toHtmlEscaped());
    }

    void modeloNovoGanhaIdDoGerador()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // The next id has to be in place before configurar(), which draws from it. The fifteen
        // models take 5000 to 5014, so the one created afterwards gets 5015.
        QVERIFY(Apoio::sql("INSERT INTO sync_ids (tabela, proximo) VALUES ('documento_modelos', "
                           "5000)"));
        DocumentosVindara::configurar();
        QCOMPARE(Apoio::valor("SELECT MIN(id) FROM documento_modelos").toLongLong(), 5000);
        ModelosDocumento::criarModelo(
            QStringLiteral("Novo modelo"), QStringLiteral("contrato"), QStringLiteral("<p>x</p>"));
        QCOMPARE(Apoio::valor("SELECT id FROM documento_modelos WHERE nome = 'Novo modelo'")
                     .toLongLong(),
            5015);
    }

    void instalacaoEAtualizacao_data()
    {
        // existentes is what the office already has, versao the stored version of the ready-made
        // models, and novos what a start must add, in order.
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("versao"); // vazio: sem a chave
        QTest::addColumn<QStringList>("novos");

        const QStringList v1 = nomes(DocumentosVindara::modelosVersao1());
        const QStringList v2 = nomes(DocumentosVindara::modelosVersao2());
        const QStringList v3 = nomes(DocumentosVindara::modelosVersao3());
        QTest::newRow("tabela vazia") << QStringList() << "" << v1 + v2 + v3;
        // An empty table gets all fifteen, even though the stored 3 says that nothing is pending.
        QTest::newRow("tabela vazia com a versão 3") << QStringList() << "3" << v1 + v2 + v3;
        QTest::newRow("cinco antigos") << v1 << "" << v2 + v3;
        QTest::newRow("versão 2") << v1 << "2" << v3;
        QTest::newRow("versão 3") << v1 << "3" << QStringList();
        // "abc" counts as version 0, so versions 2 and 3 are due. "Termo de vistoria", the first
        // name of version 2, is already there and isn't repeated, hence mid(1).
        QTest::newRow("versão com letras")
            << v1 + QStringList{"Termo de vistoria", "Venda antiga"} << "abc" << v2.mid(1) + v3;
        // The largest 32-bit value is 2147483647, so this number doesn't fit. It counts as no
        // version, not as one newer than 3.
        QTest::newRow("versão fora dos 32 bits") << v1 << "99999999999" << v2 + v3;
        // Models are recognised by name alone: once renamed, the office's copy no longer stands
        // for the ready-made one, and the original is added beside it.
        QStringList renomeado = v1;
        renomeado << "Vistoria do meu jeito";
        QTest::newRow("vistoria renomeada") << renomeado << "" << v2 + v3;
        // A model deleted after version 2 doesn't come back, because the stored 2 limits the
        // additions to version 3.
        QTest::newRow("vistoria apagada depois da 2") << v1 + v2.mid(1) << "2" << v3;
        // The match respects case: "termo de vistoria" doesn't hold back "Termo de vistoria".
        QStringList minusculas = v1;
        minusculas << "termo de vistoria";
        QTest::newRow("nome em minúsculas") << minusculas << "1" << v2 + v3;
    }

    void instalacaoEAtualizacao()
    {
        QFETCH(QStringList, existentes);
        QFETCH(QString, versao);
        QFETCH(QStringList, novos);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        ModelosDocumento::garantirTabela();
        // The existing rows get ids 1 to n and the same marker text. The checks below use both to
        // tell them from the installed ones.
        for (int i = 0; i < existentes.size(); ++i)
            QVERIFY(Apoio::sql("INSERT INTO documento_modelos (id, nome, contexto, html) VALUES "
                               "(?, ?, 'contrato', '<p>meu</p>')",
                {i + 1, existentes.at(i)}));
        if (!versao.isEmpty())
            QVERIFY(Apoio::sql("INSERT INTO cfg_app (chave, valor) VALUES "
                               "('modelos_padrao_versao', ?)",
                {versao}));

        DocumentosVindara::configurar();
        QCOMPARE(nomesNaTabela(), existentes + novos);
        // toInt() gives 0 for an empty text, for letters and for a number that overflows, so those
        // rows end at 3. A stored 3 stays as it is.
        QCOMPARE(Apoio::valor("SELECT valor FROM cfg_app WHERE chave = 'modelos_padrao_versao'")
                     .toString(),
            versao == QLatin1String("99999999999") || versao.toInt() < 3 ? QStringLiteral("3")
                                                                         : versao);
        // Os criados aqui vêm do gerador de ids, acima dos que já havia.
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM documento_modelos WHERE id > ?", {existentes.size()})
                .toInt(),
            novos.size());
        // Os que já existiam não mudaram.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documento_modelos WHERE html = '<p>meu</p>'")
                     .toInt(),
            existentes.size());

        // Uma segunda partida não muda nada.
        DocumentosVindara::configurar();
        QCOMPARE(nomesNaTabela(), existentes + novos);
    }

    // Um escritório da versão 21 com os modelos prontos de antes: ao abrir, o que
    // ninguém mexeu fica com o texto de hoje (com as testemunhas); o editado, como
    // o escritório deixou, também quando só mudou um espaço.
    void modelosGuardadosGanhamAsTestemunhas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("edicao"); // acrescentado ao texto antigo; vazio: sem mexer
        const QString residencial = QStringLiteral("Contrato de locação residencial");
        const QString comercial = QStringLiteral("Contrato de locação comercial");
        QTest::newRow("residencial sem mexer") << residencial << "locacao_residencial"
                                               << "";
        QTest::newRow("comercial sem mexer") << comercial << "locacao_comercial"
                                             << "";
        QTest::newRow("vistoria sem mexer")
            << QStringLiteral("Termo de vistoria") << "termo_vistoria"
            << "";
        QTest::newRow("distrato sem mexer")
            << QStringLiteral("Distrato (fim do contrato)") << "distrato"
            << "";
        QTest::newRow("residencial com cláusula do escritório")
            << residencial << "locacao_residencial"
            << "<p>CLÁUSULA 10ª - DOS ANIMAIS. Permitidos os de pequeno porte.</p>";
        // One space at the end already counts as an edit, so the old text has to be compared
        // exactly, without trimming.
        QTest::newRow("comercial com um espaço a mais") << comercial << "locacao_comercial"
                                                        << " ";
    }

    void modelosGuardadosGanhamAsTestemunhas()
    {
        QFETCH(QString, nome);
        QFETCH(QString, arquivo);
        QFETCH(QString, edicao);
        const QString antigo = textoAntigo(qPrintable(arquivo));
        // Proves that the file holds the old text, ending at the unnumbered witness with no line
        // break after it. An unreadable file also stops here, since its text is empty.
        QVERIFY(antigo.endsWith(QStringLiteral("<br><br>Testemunha</td></tr></table>")));
        // The receipt is a control: stored with today's text, it must come out of the upgrade
        // unchanged.
        const QString recibo = textoDeHoje(QStringLiteral("Recibo de pagamento"));
        QVERIFY(!recibo.isEmpty());

        Apoio::PastaTeste pasta;
        QString erro;
        const QString guardado = edicao.isEmpty() ? antigo : antigo + edicao;
        // The rows go in while the schema is still at 21, before abrir(), so the upgrade finds
        // them already stored.
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 21, &erro,
                     [&](QSqlDatabase& db) {
                         QSqlQuery q(db);
                         q.prepare(QStringLiteral("INSERT INTO documento_modelos (id, nome, "
                                                  "contexto, html) VALUES (?, ?, ?, ?)"));
                         // Row 1 is the model under test and row 2 the control. The binds follow
                         // the order of the placeholders in the INSERT.
                         for (const auto& [id, n, html] : {std::tuple{1, nome, guardado},
                                  std::tuple{2, QStringLiteral("Recibo de pagamento"), recibo}}) {
                             q.addBindValue(id);
                             q.addBindValue(n);
                             q.addBindValue(QStringLiteral("contrato"));
                             q.addBindValue(html);
                             if (!q.exec())
                                 return false;
                         }
                         return true;
                     }),
            qPrintable(erro));
        BancoAntigo::FecharAoSair fechar;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        // Shows that opening did bring the schema up to the current one. Without this, an edited
        // text that stayed the same would prove nothing about the upgrade.
        QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema);
        const QString depois
            = Apoio::texto(QStringLiteral("SELECT html FROM documento_modelos WHERE id = 1"));
        // An untouched text is replaced whole by today's; an edited one stays exactly as stored,
        // including the part that came from the old model.
        if (edicao.isEmpty()) {
            QCOMPARE(depois, textoDeHoje(nome));
            QVERIFY(depois.contains(QStringLiteral("Testemunha 2<br>Nome e CPF:")));
        } else {
            QCOMPARE(depois, guardado);
        }
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT html FROM documento_modelos WHERE id = 2")),
            recibo);
    }

    void quinzeModelos()
    {
        const QList<int> tamanhos = {int(DocumentosVindara::modelosVersao1().size()),
            int(DocumentosVindara::modelosVersao2().size()),
            int(DocumentosVindara::modelosVersao3().size())};
        QCOMPARE(tamanhos, QList<int>({5, 6, 4}));
        const QStringList nomesTodos = todos();
        // The installation recognises models by name, so names can't repeat. The set drops
        // duplicates: 15 left, out of 5 + 6 + 4, means that all differ.
        QCOMPARE(QSet<QString>(nomesTodos.cbegin(), nomesTodos.cend()).size(), 15);
        // O edital já tem um "[preencher:" no título: emitir sem mexer sempre avisa.
        const auto v2 = DocumentosVindara::modelosVersao2();
        QVERIFY(v2.at(4).html.startsWith(QStringLiteral(
            "<p align=\"center\"><b><span style=\"font-size:15pt;\">EDITAL DE CONVOCAÇÃO<br>"
            "ASSEMBLEIA GERAL [preencher: ORDINÁRIA / EXTRAORDINÁRIA]</span></b></p>")));
        for (const auto& lista : {DocumentosVindara::modelosVersao1(),
                 DocumentosVindara::modelosVersao2(), DocumentosVindara::modelosVersao3()})
            for (const auto& m : lista) {
                QVERIFY2(ModelosDocumento::modeloAceitavel(m.html), qPrintable(m.nome));
                QVERIFY2(m.html.contains(QLatin1String("{cidade_data}")), qPrintable(m.nome));
            }
    }

    void catalogo_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<int>("quantos");
        QTest::addColumn<QStringList>("grupos");
        // These two groups close the catalogue in each context. In the rows below, + binds tighter
        // than <<, so the joined list goes in as a single cell.
        const QStringList fim = {"Meus dados", "Datas"};
        QTest::newRow("contrato") << "contrato" << 39
                                  << QStringList{"Locador", "Locatário", "Fiador", "Imóvel",
                                         "Contrato", "Reajuste"}
                + fim;
        QTest::newRow("lancamento")
            << "lancamento" << 22
            << QStringList{"Pagador", "Lançamento", "Pagamento", "Imóvel", "Recebedor"} + fim;
        QTest::newRow("venda") << "venda" << 28
                               << QStringList{"Vendedor", "Comprador", "Imóvel", "Venda"} + fim;
        QTest::newRow("condominio") << "condominio" << 14 << QStringList{"Condomínio"} + fim;
        QTest::newRow("pessoa") << "pessoa" << 18
                                << QStringList{"Pessoa", "Débitos", "Locação"} + fim;
        // An empty or unknown context gives the catalogue of "pessoa", the same fallback as the
        // label.
        QTest::newRow("vazio") << "" << 18 << QStringList{"Pessoa", "Débitos", "Locação"} + fim;
        QTest::newRow("Contrato") << "Contrato" << 18
                                  << QStringList{"Pessoa", "Débitos", "Locação"} + fim;
    }

    void catalogo()
    {
        QFETCH(QString, contexto);
        QFETCH(int, quantos);
        QFETCH(QStringList, grupos);
        const auto campos = DocumentosVindara::catalogo(contexto);
        QCOMPARE(campos.size(), quantos);
        QStringList vistos;
        QSet<QString> chaves;
        // chavesDosModelosNoCatalogo() looks for fields with this same set of characters. A key
        // with a digit or a capital would go unnoticed there, so it is refused here.
        static const QRegularExpression chave(QStringLiteral("^[a-z_]+$"));
        for (const auto& c : campos) {
            if (!vistos.contains(c.grupo))
                vistos << c.grupo;
            QVERIFY2(chave.match(c.chave).hasMatch(), qPrintable(c.chave));
            chaves.insert(c.chave);
        }
        QCOMPARE(vistos, grupos);
        // As many distinct keys as fields, so no key appears twice in one context.
        QCOMPARE(chaves.size(), quantos);
    }

    void camposPorContexto()
    {
        // Joins label and group so that one comparison covers both. A key outside the catalogue
        // gives an empty text and fails it.
        auto rotulo = [](const QString& contexto, const QString& chave) {
            for (const auto& c : DocumentosVindara::catalogo(contexto))
                if (c.chave == chave)
                    return c.rotulo + QStringLiteral(" / ") + c.grupo;
            return QString();
        };
        QCOMPARE(rotulo("contrato", "imovel_descricao"),
            QStringLiteral("Descrição (identificação e tipo) / Imóvel"));
        QCOMPARE(rotulo("lancamento", "imovel_descricao"), QStringLiteral("Imóvel / Imóvel"));
        QCOMPARE(
            rotulo("lancamento", "pessoa_nome"), QStringLiteral("Nome de quem paga / Pagador"));
        QCOMPARE(rotulo("pessoa", "pessoa_nome"), QStringLiteral("Nome / Pessoa"));
        QCOMPARE(rotulo("venda", "comprador_nome"), QStringLiteral("Nome / Comprador"));
        QCOMPARE(rotulo("venda", "vendedor_nome"), QStringLiteral("Nome(s) / Vendedor"));
    }

    // Toda chave de um modelo pronto está no catálogo do seu contexto.
    void chavesDosModelosNoCatalogo()
    {
        // Finds "{cidade_data}" and captures "cidade_data". The "[preencher: ...]" marks use
        // square brackets and don't match.
        static const QRegularExpression campo(QStringLiteral("\\{([a-z_]+)\\}"));
        for (const auto& lista : {DocumentosVindara::modelosVersao1(),
                 DocumentosVindara::modelosVersao2(), DocumentosVindara::modelosVersao3()})
            for (const auto& m : lista) {
                QSet<QString> doCatalogo;
                for (const auto& c : DocumentosVindara::catalogo(m.contexto))
                    doCatalogo.insert(c.chave);
                auto it = campo.globalMatch(m.html);
                int usados = 0;
                while (it.hasNext()) {
                    const QString k = it.next().captured(1);
                    ++usados;
                    QVERIFY2(doCatalogo.contains(k), qPrintable(m.nome + QStringLiteral(": ") + k));
                }
                // Without this, a model in which no field was found would pass with nothing
                // checked.
                QVERIFY2(usados > 0, qPrintable(m.nome));
            }
    }

    // Para um registro completo, valores() dá exatamente as chaves do catálogo.
    void valoresIguaisAoCatalogo_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        // Qt Test requires each value to have the exact type of its column, which is why the
        // literal 8 further down is converted to qint64.
        QTest::newRow("contrato") << "contrato" << EscritorioDocumentos::idContrato;
        QTest::newRow("lancamento") << "lancamento" << EscritorioDocumentos::idLancamentoPago;
        QTest::newRow("pessoa") << "pessoa" << EscritorioDocumentos::idAna;
        QTest::newRow("condominio") << "condominio" << EscritorioDocumentos::idCondominio;
        QTest::newRow("venda") << "venda" << qint64(8);
    }

    void valoresIguaisAoCatalogo()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(EscritorioDocumentos::montar());
        QStringList doCatalogo;
        for (const auto& c : DocumentosVindara::catalogo(contexto))
            doCatalogo << c.chave;
        // The catalogue comes in its own order and the values in key order, so it is sorted first.
        // Equal lists rule out an extra key on either side.
        doCatalogo.sort();
        const ModelosDocumento::Valores v = DocumentosVindara::valores(contexto, id, OkExigido());
        QCOMPARE(v.keys(), doCatalogo);
        // A key that is present but blank would leave a hole in the document; spaces alone count
        // as blank.
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
    }
};

// Provides main(). The .moc include after it is needed because a class with Q_OBJECT declared in a
// .cpp must have its generated code compiled there too.
QTEST_MAIN(TesteModelos)
#include "tst_documentos_modelos.moc"
