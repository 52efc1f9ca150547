/*
 * Checks how credit settings, query records and bureau answers go into the database and come back,
 * and how a registered person becomes the target of a query. Tests that need storage open their
 * own BancoTeste and no state passes between them, so they can run in any order. Several compare
 * raw columns as well as the values read back, which pins the stored format and not just the round
 * trip. Failures are provoked by dropping or renaming a table, to see that they are reported and
 * not mistaken for empty data.
 */
#include "Apoio.h"
#include "Credito.h"
#include "OkExigido.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

using Apoio::sql;
using Apoio::valor;

namespace {

// Alguns KB de JSON com acentos e bytes que o Base64 e o zlib têm de guardar iguais.
QByteArray respostaGrande()
{
    // Sixty indented records exceed the 4000 bytes the round-trip test demands, and bring line
    // breaks and multi-byte UTF-8 into the body.
    QJsonArray registros;
    for (int i = 0; i < 60; ++i)
        registros.append(QJsonObject{
            {QStringLiteral("nomeAssociado"), QStringLiteral("Associação Nº %1 — ç/ã").arg(i)},
            {QStringLiteral("valor"), i * 10.25}});
    return QJsonDocument(QJsonObject{{QStringLiteral("resultado"),
                             QJsonObject{{QStringLiteral("spc"),
                                 QJsonObject{{QStringLiteral("detalheSpc"), registros}}}}}})
        .toJson(QJsonDocument::Indented);
}

// Builds a record with a recognisable value in nearly every field. Two are traps: the name must
// not be stored, and the protocol has spaces around it that must survive. The id is left unset
// because gravarConsulta() returns the one assigned.
ConsultaCredito::Consulta consulta(qint64 idPessoa, const QString& quando)
{
    ConsultaCredito::Consulta c;
    c.id_pessoa = idPessoa;
    c.nome = QStringLiteral("não vai ao banco");
    c.documento = QStringLiteral("52998224725");
    c.tipo = QStringLiteral("F");
    c.produto = QStringLiteral("325");
    c.ambiente = QStringLiteral("treinamento");
    c.protocolo = QStringLiteral(" P-1 ");
    c.restricao = true;
    c.autorizacao_data = QStringLiteral("2025-03-01");
    c.autorizacao_forma = QStringLiteral("email");
    c.usuario = QStringLiteral("Bia");
    c.consultado_em = quando;
    return c;
}

} // namespace

class TesteCreditoArmazem : public QObject
{
    Q_OBJECT

private slots:
    void configuracao_data();
    void configuracao();
    void salvarAparaOsCodigos();
    void respostaIdaEVolta();
    void respostaEstragada();
    void historicoEmOrdem();
    void restricaoSoComUm();
    void alvo_data();
    void alvo();
};

void TesteCreditoArmazem::configuracao_data()
{
    // Qt Test runs this function first and then calls configuracao() once per row, with a new
    // database each time.
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("lido");
    // Só a produção escolhida é produção; o resto é o treinamento.
    QTest::newRow("nunca salvo") << QString() << QStringLiteral("treinamento");
    QTest::newRow("treinamento") << QStringLiteral("treinamento") << QStringLiteral("treinamento");
    QTest::newRow("outra caixa") << QStringLiteral("Treinamento") << QStringLiteral("treinamento");
    QTest::newRow("vazio") << QStringLiteral("") << QStringLiteral("treinamento");
    QTest::newRow("qualquer") << QStringLiteral("teste") << QStringLiteral("treinamento");
}

void TesteCreditoArmazem::configuracao()
{
    QFETCH(QString, guardado);
    QFETCH(QString, lido);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // A null text stands for settings never saved: no row is inserted. An empty text is not null,
    // so that case does insert a row.
    if (!guardado.isNull())
        QVERIFY(sql(QStringLiteral("INSERT INTO credito_config (id, operador, ambiente) VALUES (1, "
                                   "' 77 ', ?)"),
            {guardado}));
    const ConsultaCredito::Config c = Credito::carregarConfigCredito(OkExigido(), nullptr);
    QCOMPARE(c.ambiente, lido);
    // Reading returns the code as stored, spaces included; trimming belongs to
    // salvarConfigCredito().
    QCOMPARE(c.operador, guardado.isNull() ? QString() : QStringLiteral(" 77 "));
    QVERIFY(c.produto_pf.isEmpty() && c.produto_pj.isEmpty());
}

void TesteCreditoArmazem::salvarAparaOsCodigos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    ConsultaCredito::Config c;
    c.operador = QStringLiteral("  100200 ");
    c.produto_pf = QStringLiteral(" 325");
    c.produto_pj = QStringLiteral("326 ");
    c.ambiente = QStringLiteral("treinamento");
    QString erro;
    QVERIFY2(Credito::salvarConfigCredito(c, &erro), qPrintable(erro));
    // The second save must replace the first: the result below shows id 1 with the new operator.
    c.operador = QStringLiteral("100201");
    QVERIFY(Credito::salvarConfigCredito(c, &erro));
    // The product codes went in as " 325" and "326 " and are stored without spaces. The change
    // time varies, so the query just asks whether it was filled in, which gives 1.
    QCOMPARE(Apoio::texto(QStringLiteral("SELECT id, operador, produto_pf, produto_pj, ambiente, "
                                         "alterado_em <> '' FROM credito_config")),
        QStringLiteral("1|100201|325|326|treinamento|1"));

    // With the table gone, saving must return false and pass on a message that names it.
    QVERIFY(sql(QStringLiteral("DROP TABLE credito_config")));
    QVERIFY(!Credito::salvarConfigCredito(c, &erro));
    QVERIFY(erro.contains(QStringLiteral("credito_config")));
    // Sem a tabela, a leitura diz que falhou (e o ambiente é o que não cobra).
    bool ok = true;
    QCOMPARE(Credito::carregarConfigCredito(&ok, &erro).ambiente, QStringLiteral("treinamento"));
    QVERIFY(!ok);
    QVERIFY2(erro.contains(QStringLiteral("credito_config")), qPrintable(erro));
}

void TesteCreditoArmazem::respostaIdaEVolta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const QByteArray resposta = respostaGrande();
    // Guards the test itself: a short answer would say little about compression and long Base64
    // text.
    QVERIFY(resposta.size() > 4000);
    QString erro;
    const qint64 id = Credito::gravarConsulta(
        consulta(5, QStringLiteral("2025-03-05 14:07:00")), resposta, &erro);
    QVERIFY2(id > 0, qPrintable(erro));

    // Na coluna: Base64 de 4 bytes do tamanho (big-endian) e o zlib.
    const QString guardado
        = valor(QStringLiteral("SELECT resposta_gz_b64 FROM credito_consultas WHERE id = ?"), {id})
              .toString();
    QVERIFY(!guardado.contains(QLatin1Char('\n')));
    // This is the layout of qCompress(): the uncompressed size in four big-endian bytes, then the
    // zlib stream, whose first byte is at index 4. Changing it would leave answers already stored
    // unreadable.
    const QByteArray cru = QByteArray::fromBase64(guardado.toLatin1());
    QCOMPARE(qFromBigEndian<quint32>(cru.constData()), quint32(resposta.size()));
    QCOMPARE(quint8(cru.at(4)), quint8(0x78)); // cabeçalho zlib

    QByteArray lida;
    const ConsultaCredito::Consulta c = Credito::consultaPorId(id, &lida, OkExigido(), nullptr);
    QCOMPARE(lida, resposta);
    QCOMPARE(c.id, id);
    QCOMPARE(c.id_pessoa, qint64(5));
    QCOMPARE(c.protocolo, QStringLiteral(" P-1 ")); // como veio
    // The name was filled in by consulta(), so finding it empty proves that it was not written.
    QVERIFY(c.nome.isEmpty());
    QCOMPARE(c.autorizacao_forma, QStringLiteral("email"));
    QCOMPARE(c.consultado_em, QStringLiteral("2025-03-05 14:07:00"));
    QVERIFY(c.restricao);

    // Sem ponteiro, sem decodificar; id que não existe: vazio e a resposta intocada.
    QCOMPARE(
        Credito::consultaPorId(id, nullptr, OkExigido(), nullptr).usuario, QStringLiteral("Bia"));
    // Starts with known content so that a call that clears or overwrites the buffer is noticed.
    QByteArray intocada("antes");
    const ConsultaCredito::Consulta nada
        = Credito::consultaPorId(id + 1000, &intocada, OkExigido(), nullptr);
    // An id of 0 is how a caller recognises that nothing was found; the other fields keep their
    // defaults.
    QCOMPARE(nada.id, qint64(0));
    QCOMPARE(nada.fonte, QStringLiteral("spc"));
    QCOMPARE(intocada, QByteArray("antes"));
}

void TesteCreditoArmazem::respostaEstragada()
{
    // Damaged or absent text gives an empty array, so a bad stored answer does not stop the record
    // from being used.
    QVERIFY(Credito::decodificarResposta(QStringLiteral("@@não é base64@@")).isEmpty());
    QVERIFY(Credito::decodificarResposta(QStringLiteral("AAAAEHh4eHg=")).isEmpty());
    QVERIFY(Credito::decodificarResposta(QString()).isEmpty());
    const QByteArray corpo("{\"a\":1}");
    // Without a good answer that decodes, the checks above would also pass for a decoder that
    // returned nothing every time.
    QCOMPARE(Credito::decodificarResposta(Credito::codificarResposta(corpo)), corpo);
}

void TesteCreditoArmazem::historicoEmOrdem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const qint64 a
        = Credito::gravarConsulta(consulta(3, QStringLiteral("2025-01-01 10:00:00")), {});
    // This query and the next share the same time on purpose, so their order can only be settled
    // by the id.
    const qint64 b
        = Credito::gravarConsulta(consulta(3, QStringLiteral("2025-02-01 10:00:00")), {});
    const qint64 c
        = Credito::gravarConsulta(consulta(3, QStringLiteral("2025-02-01 10:00:00")), {});
    // Belongs to another person and must stay out of the list.
    Credito::gravarConsulta(consulta(4, QStringLiteral("2025-03-01 10:00:00")), {});
    QVERIFY(a > 0 && b > a && c > b);
    bool ok = false;
    QList<qint64> ids;
    for (const auto& x : Credito::consultasDaPessoa(3, &ok))
        ids << x.id;
    QVERIFY(ok);
    // Newest first, and the higher id first when times are equal: c and b are both from February,
    // then a from January.
    QCOMPARE(ids, QList<qint64>({c, b, a}));

    QVERIFY(sql(QStringLiteral("ALTER TABLE credito_consultas RENAME TO x")));
    // A failed query and a person without history both give an empty list; ok, still true from the
    // call above, must turn false to tell them apart.
    QVERIFY(Credito::consultasDaPessoa(3, &ok).isEmpty());
    QVERIFY(!ok);
}

void TesteCreditoArmazem::restricaoSoComUm()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Written directly in SQL because a bool in Consulta could not produce the 2. Any value other
    // than 1 tried here reads as no restriction.
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa, restricao) VALUES "
                               "(10, 1, 2), (11, 1, 1), (12, 1, 0)")));
    QCOMPARE(Credito::consultaPorId(10, nullptr, OkExigido(), nullptr).restricao, false);
    QCOMPARE(Credito::consultaPorId(11, nullptr, OkExigido(), nullptr).restricao, true);
    QCOMPARE(Credito::consultaPorId(12, nullptr, OkExigido(), nullptr).restricao, false);
}

void TesteCreditoArmazem::alvo_data()
{
    QTest::addColumn<QString>("cpfCnpj");
    QTest::addColumn<QString>("tipoPessoa");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("tipo");
    // The masks are stripped and the type follows from the digits. Fourteen digits mean J even for
    // someone registered as PF. With eleven, an exact "PJ" gives J, while "pj" gives F. A short
    // number is passed on as it is, with type F.
    QTest::newRow("CPF com máscara") << "529.982.247-25"
                                     << "PF"
                                     << "52998224725"
                                     << "F";
    QTest::newRow("CNPJ com máscara, cadastrado PF") << "11.222.333/0001-81"
                                                     << "PF"
                                                     << "11222333000181"
                                                     << "J";
    QTest::newRow("11 dígitos PJ") << "52998224725"
                                   << "PJ"
                                   << "52998224725"
                                   << "J";
    QTest::newRow("11 dígitos pj") << "52998224725"
                                   << "pj"
                                   << "52998224725"
                                   << "F";
    QTest::newRow("curto") << "123"
                           << ""
                           << "123"
                           << "F";
}

void TesteCreditoArmazem::alvo()
{
    QFETCH(QString, cpfCnpj);
    QFETCH(QString, tipoPessoa);
    QFETCH(QString, documento);
    QFETCH(QString, tipo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(
        sql(QStringLiteral(
                "INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES (8, 'Ana', ?, ?)"),
            {cpfCnpj, tipoPessoa}));
    const ConsultaCreditoTelas::Alvo a = Credito::alvoDaPessoa(8, OkExigido(), nullptr);
    QCOMPARE(a.nome, QStringLiteral("Ana"));
    QCOMPARE(a.documento, documento);
    QCOMPARE(a.tipo, tipo);
    // A person that does not exist gives a target with all three fields empty, without an error.
    const ConsultaCreditoTelas::Alvo ninguem = Credito::alvoDaPessoa(9, OkExigido(), nullptr);
    QVERIFY(ninguem.nome.isEmpty() && ninguem.documento.isEmpty() && ninguem.tipo.isEmpty());
}

QTEST_GUILESS_MAIN(TesteCreditoArmazem)
#include "tst_credito_armazem.moc"
