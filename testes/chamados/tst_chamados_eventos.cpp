#include "ApoioChamados.h"

#include "CfgApp.h"
#include "PortaoDaRede.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ApoioChamados;

namespace {

struct Desfecho
{
    int vezes = 0;
    bool ok = false;
    int novos = -1;
    QString texto;
};

QVariantMap novo(qint64 seq, const QVariant& idPortal, const QVariantList& fotos = {},
    const QString& categoria = QStringLiteral("hidraulica"))
{
    return {{QStringLiteral("seq"), seq}, {QStringLiteral("tipo"), QStringLiteral("chamado_novo")},
        {QStringLiteral("id_chamado"), idPortal}, {QStringLiteral("id_imovel"), 1},
        {QStringLiteral("id_contrato"), 0}, {QStringLiteral("id_pessoa"), QStringLiteral("11")},
        {QStringLiteral("categoria"), categoria},
        {QStringLiteral("urgencia"), QStringLiteral("urgente")},
        {QStringLiteral("descricao"), QStringLiteral("Pia vazando")},
        {QStringLiteral("horarios"), QStringLiteral("de manhã")}, {QStringLiteral("fotos"), fotos}};
}

QVariantMap foto(const QVariant& id)
{
    return {{QStringLiteral("id"), id}};
}

} // namespace

// Os eventos do portal, página por página: os chamados novos com as fotos, as
// respostas do locador, os comentários, a posição guardada e a confirmação.
class TstChamadosEventos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    void feed(const QVariantList& eventos)
    {
        m_sim->estado().insert(QStringLiteral("portal.eventos"), eventos);
    }
    std::shared_ptr<Desfecho> comecar()
    {
        auto d = std::make_shared<Desfecho>();
        Chamados::receberDoPortal([d](bool ok, int novos, const QString& texto) {
            ++d->vezes;
            d->ok = ok;
            d->novos = novos;
            d->texto = texto;
        });
        return d;
    }
    Desfecho receber()
    {
        const auto d = comecar();
        Apoio::esperar([d] { return d->vezes > 0; }, 30000);
        return *d;
    }
    static qint64 posicao() { return CfgApp::ler(QStringLiteral("portal_seq"), "0").toLongLong(); }
    QStringList caminhos() const
    {
        QStringList r;
        for (const auto& p : m_sim->pedidos())
            r << QString::fromLatin1(p.metodo) + QLatin1Char(' ') + p.caminhoCodificado;
        return r;
    }
    QList<qint64> confirmados() const
    {
        QList<qint64> r;
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos/confirmar")))
            r << QJsonDocument::fromJson(p.corpo).object().value("ate_seq").toInteger();
        return r;
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona")));
        QVERIFY(pessoa(11, QStringLiteral("Carla Inquilina")));
        QVERIFY(imovel(1, QStringLiteral("Casa 1"), 10));
        QVERIFY(imovel(2, QStringLiteral("Casa 2"), 10));
        QVERIFY(contrato(5, 1, 11));
    }
    void cleanup()
    {
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco.reset();
    }

    void chamadoNovoComFotosUmaDepoisDaOutra()
    {
        feed({novo(1, QStringLiteral("pc1")),
            novo(2, 900, {foto(QStringLiteral("f1")), foto(QStringLiteral("f2"))}),
            novo(3, QStringLiteral("pc3"), {}, QStringLiteral("porta emperrada"))});
        m_sim->estado().insert(QStringLiteral("portal.fotos"),
            QVariantMap{{QStringLiteral("f1"), QByteArray("\xff\xd8um")},
                {QStringLiteral("f2"),
                    QByteArray("\xff\xd8"
                               "dois")}});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(d.novos, 3);
        QCOMPARE(d.texto, QStringLiteral("3 chamado(s) novo(s) pelo portal."));
        QCOMPARE(caminhos(),
            (QStringList{QStringLiteral("GET /v1/portal/eventos"),
                QStringLiteral("GET /v1/portal/fotos/f1"),
                QStringLiteral("GET /v1/portal/fotos/f2"),
                QStringLiteral("POST /v1/portal/eventos/confirmar")}));
        QCOMPARE(m_sim->pedidos().first().consulta.query(), QStringLiteral("depois=0&limite=100"));
        QCOMPARE(confirmados(), QList<qint64>{3});
        QCOMPARE(posicao(), qint64(3));

        const qint64 id = Chamados::chamadoDoPortal(QStringLiteral("900"));
        QVERIFY(id > 0);
        const Chamados::Chamado c = Chamados::carregar(id);
        QCOMPARE(c.id_contrato, qint64(5)); // o evento veio sem contrato: o ativo do imóvel
        QCOMPARE(c.id_solicitante, qint64(11));
        QCOMPARE(c.prioridade, QStringLiteral("urgente"));
        QCOMPARE(c.categoria, QStringLiteral("hidraulica"));
        QCOMPARE(c.aberto_em, QDate::currentDate());
        QCOMPARE(c.descricao,
            QStringLiteral("Pia vazando\n(Melhores horários para a visita: de manhã)"));
        QCOMPARE(Chamados::portalDoChamado(id).fotos, (QStringList{"f1", "f2"}));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT ultima_situacao FROM chamados_portal WHERE "
                                             "id_chamado = ?"),
                     {id})
                     .toString(),
            QStringLiteral("recebido"));
        QCOMPARE(Chamados::andamento(id).first().texto,
            QStringLiteral("Aberto pelo inquilino no portal, com 2 foto(s)."));
        QFile f1(Chamados::pastaFotos(id) + QStringLiteral("/f1.jpg"));
        QVERIFY(f1.open(QIODevice::ReadOnly));
        QCOMPARE(f1.readAll(), QByteArray("\xff\xd8um"));
        QVERIFY(QFile::exists(Chamados::pastaFotos(id) + QStringLiteral("/f2.jpg")));
        const qint64 semFoto = Chamados::chamadoDoPortal(QStringLiteral("pc3"));
        QCOMPARE(Chamados::carregar(semFoto).categoria, QStringLiteral("fechadura"));
        QCOMPARE(Chamados::andamento(semFoto).first().texto,
            QStringLiteral("Aberto pelo inquilino no portal."));
    }

    void repetidoEApagadoNaoCriam()
    {
        QVariantMap apagado = novo(7, QStringLiteral("pc9"));
        apagado.insert(QStringLiteral("apagado"), true);
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc1")), apagado});
        Desfecho d = receber();
        QCOMPARE(d.novos, 1);
        QCOMPARE(posicao(), qint64(7));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        // Na busca seguinte o mesmo chamado de novo (o portal reenviou) não duplica.
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc1")), apagado,
            novo(8, QStringLiteral("pc1"))});
        d = receber();
        QVERIFY(d.ok);
        QCOMPARE(d.novos, 0);
        QCOMPARE(d.texto, QStringLiteral("Nada novo no portal."));
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos"))
                     .at(2)
                     .consulta.queryItemValue(QStringLiteral("depois")),
            QStringLiteral("7"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        QCOMPARE(posicao(), qint64(8));
    }

    void posicaoPelaUltimaSeq_data()
    {
        QTest::addColumn<qint64>("antes");
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<qint64>("depois");
        QTest::newRow("evento depois da ultima_seq")
            << qint64(0) << R"({"eventos":[{"seq":45,"tipo":"outro"}],"ultima_seq":40})"
            << qint64(45);
        QTest::newRow("sem eventos")
            << qint64(0) << R"({"eventos":[],"ultima_seq":12})" << qint64(12);
        QTest::newRow("nunca volta")
            << qint64(20) << R"({"eventos":[],"ultima_seq":12})" << qint64(20);
    }
    void posicaoPelaUltimaSeq()
    {
        QFETCH(qint64, antes);
        QFETCH(QString, pagina);
        QFETCH(qint64, depois);
        QVERIFY(CfgApp::gravar(QStringLiteral("portal_seq"), QString::number(antes)));
        m_sim->roteirizar(QStringLiteral("/v1/portal/eventos"),
            Simulador::Resposta::texto(pagina.toUtf8(), 200, "application/json"));
        const Desfecho d = receber();
        QVERIFY(d.ok);
        QCOMPARE(posicao(), depois);
        QCOMPARE(confirmados(), QList<qint64>{depois});
    }

    void respostaDoLocadorEComentario()
    {
        feed({novo(1, QStringLiteral("pc1")),
            QVariantMap{{"seq", 2}, {"tipo", "autorizacao"}, {"id_chamado", "pc1"},
                {"id_pessoa", 10}, {"resposta", "autorizo"}, {"comentario", "pode fazer <já>"}},
            QVariantMap{{"seq", 3}, {"tipo", "autorizacao"}, {"id_chamado", "pc1"},
                {"id_pessoa", 999}, {"resposta", "nao_autorizo"}, {"comentario", ""}},
            QVariantMap{{"seq", 4}, {"tipo", "comentario_inquilino"}, {"id_chamado", "pc1"},
                {"texto", "continua pingando"}},
            QVariantMap{{"seq", 5}, {"tipo", "comentario_inquilino"}, {"id_chamado", "nao_existe"},
                {"texto", "perdido"}},
            QVariantMap{{"seq", 6}, {"tipo", "autorizacao"}, {"id_chamado", "nao_existe"},
                {"resposta", "autorizo"}}});
        const Desfecho d = receber();
        QVERIFY(d.ok);
        QCOMPARE(d.novos, 1);
        const qint64 id = Chamados::chamadoDoPortal(QStringLiteral("pc1"));
        QStringList notas;
        for (const auto& n : Chamados::andamento(id))
            notas << n.texto;
        QCOMPARE(notas,
            (QStringList{QStringLiteral("Aberto pelo inquilino no portal."),
                QStringLiteral("Ana Dona AUTORIZOU o conserto pelo portal: pode fazer <já>"),
                QStringLiteral("O locador NÃO autorizou o conserto pelo portal."),
                QStringLiteral("Comentário do inquilino no portal: continua pingando")}));
        QCOMPARE(Chamados::portalDoChamado(id).autorizacao, QStringLiteral("nao_autorizo"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamado_andamento")).toInt(), 4);
        QCOMPARE(posicao(), qint64(6));
    }

    void categoriaDoPortal_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("categoria");
        QTest::newRow("código") << "hidraulica"
                                << "hidraulica";
        QTest::newRow("janela") << "janela quebrada"
                                << "vidros";
        QTest::newRow("porta") << "porta emperrada"
                               << "fechadura";
        QTest::newRow("hidráulico") << "vazamento hidráulico"
                                    << "hidraulica";
        QTest::newRow("infiltração") << "infiltração na laje"
                                     << "telhado";
        QTest::newRow("eletrodoméstico") << "eletrodoméstico queimou"
                                         << "aparelhos";
        QTest::newRow("eletrico") << "fio eletrico solto"
                                  << "eletrica";
        QTest::newRow("com acento") << "parte elétrica"
                                    << "eletrica";
        QTest::newRow("maiúscula") << "Janela quebrada"
                                   << "vidros";
        QTest::newRow("vidro") << "Vidro quebrado"
                               << "vidros";
        QTest::newRow("escolhido no portal") << "Hidráulica"
                                             << "hidraulica";
        QTest::newRow("rótulo do programa") << "Telhado e infiltração"
                                            << "telhado";
        QTest::newRow("pintura") << "Pintura"
                                 << "pintura";
        QTest::newRow("outro assunto") << "Barulho do vizinho"
                                       << "outros";
    }
    void categoriaDoPortal()
    {
        QFETCH(QString, texto);
        QFETCH(QString, categoria);
        QCOMPARE(Chamados::categoriaDoPortal(texto), categoria);
    }

    void segundaPaginaFalha()
    {
        m_sim->estado().insert(QStringLiteral("portal.pagina"), 2);
        m_sim->estado().insert(QStringLiteral("portal.falha_na_pagina"), 2);
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc2")),
            novo(3, QStringLiteral("pc3"))});
        const Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 2);
        QCOMPARE(d.texto, QStringLiteral("O servidor respondeu 500 (erro_interno)."));
        QCOMPARE(posicao(), qint64(2));
        QVERIFY(!Chamados::buscando());
        // A próxima busca continua de onde parou.
        const Desfecho depois = receber();
        QVERIFY(depois.ok);
        QCOMPARE(depois.novos, 1);
        QCOMPARE(posicao(), qint64(3));
    }

    void nomesDeFotoInsegurosNuncaSaoPedidos()
    {
        feed({novo(1, QStringLiteral("pc1"),
            {foto(QStringLiteral("..")), foto(QStringLiteral("../../segredo")),
                foto(QStringLiteral("a\\b")), foto(QString()), foto(QStringLiteral("boa")),
                foto(QStringLiteral("sumiu"))})});
        m_sim->estado().insert(QStringLiteral("portal.fotos"),
            QVariantMap{{QStringLiteral("boa"), QByteArray("\xff\xd8")}});
        const Desfecho d = receber();
        QVERIFY(d.ok);
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/portal/fotos/")).size(), 2);
        const QString pasta
            = Chamados::pastaFotos(Chamados::chamadoDoPortal(QStringLiteral("pc1")));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("boa.jpg")});
        QVERIFY(!QFile::exists(Chamados::pastaFotos(0) + QStringLiteral("/segredo.jpg")));
    }

    void chamadoQueNaoGravaParaAPagina()
    {
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON chamados_portal "
                                          "WHEN NEW.id_portal = 'pc2' BEGIN SELECT RAISE(ABORT, "
                                          "'sem espaço'); END")));
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc2")),
            novo(3, QStringLiteral("pc3"))});
        Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 1);
        QVERIFY2(d.texto.contains(QStringLiteral("sem espaço")), qPrintable(d.texto));
        // Nada do chamado que falhou ficou pela metade, e nada depois dele foi confirmado.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamado_andamento")).toInt(), 1);
        QCOMPARE(posicao(), qint64(1));
        QCOMPARE(confirmados(), QList<qint64>{1});

        QVERIFY(Apoio::sql(QStringLiteral("DROP TRIGGER recusa")));
        d = receber();
        QVERIFY(d.ok);
        QCOMPARE(d.novos, 2);
        QVERIFY(Chamados::chamadoDoPortal(QStringLiteral("pc2")) > 0);
        QCOMPARE(posicao(), qint64(3));
    }

    void umaBuscaPorVezESoNoResponsavel()
    {
        feed({novo(1, QStringLiteral("pc1"))});
        const auto primeira = comecar();
        const Desfecho segunda = receber();
        QCOMPARE(segunda.vezes, 1);
        QVERIFY(!segunda.ok);
        QCOMPARE(segunda.texto, QStringLiteral("Já estou buscando."));
        QVERIFY(Apoio::esperar([primeira] { return primeira->vezes > 0; }));
        QVERIFY(primeira->ok);
        QCOMPARE(primeira->novos, 1);

        m_sim->limparPedidos();
        qputenv("VINDARA_TESTE_REDE", "outro");
        const Desfecho fora = receber();
        QVERIFY(!fora.ok);
        QCOMPARE(fora.texto, PortaoDaRede::soNoResponsavel(QStringLiteral("Buscar do portal")));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void paginaQueFalhaNaoGuardaNada()
    {
        feed({novo(1, QStringLiteral("pc1"))});
        m_sim->roteirizar(QStringLiteral("/v1/portal/eventos"),
            Simulador::Resposta::json({{QStringLiteral("erro"), QStringLiteral("x")}}, 503));
        const Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 0);
        QVERIFY(d.texto.startsWith(QStringLiteral("O portal ainda não está pronto no servidor")));
        QCOMPARE(posicao(), qint64(0));
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos/confirmar")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstChamadosEventos)
#include "tst_chamados_eventos.moc"
