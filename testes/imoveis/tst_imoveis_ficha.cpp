// A tela de imóveis dirigida como o usuário: ficha do imóvel (mesmo endereço do
// prédio, entrega, donos, grupo inativo, anúncio), ficha do grupo (multa,
// tipo, vencimento, loteamento, nota fiscal), exclusão e inativação.
// As caixas de mensagem passam pelo respondedor das caixas: nenhuma trava o
// teste. As abas do grupo e o anúncio vêm dos subsistemas, registrados aqui.
#include "Anuncios.h"
#include "Apoio.h"
#include "Caixas.h"
#include "CondominioConfig.h"
#include "ContasRecebimento.h"
#include "EnderecoWidget.h"
#include "Escritorio.h"
#include "ImoveisCaracteristicasDialog.h"
#include "ImoveisEscolhaDialog.h"
#include "ImoveisView.h"
#include "ImovelDonosWidget.h"
#include "Loteamentos.h"
#include "Modais.h"
#include "NfseCadastros.h"
#include "OkExigido.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

using Apoio::sql;
// A primeira coluna da primeira linha, com o id ligado.
QVariant valor(const QString& comando, qint64 id)
{
    return Apoio::valor(comando, {id});
}

// A copy of what a box would have shown, kept after it was answered. The texts are held by value,
// so a test can check them long after the request that carried them is gone.
struct Mensagem
{
    QMessageBox::Icon icone;
    QString titulo, texto;
};

// Uma tela com as caixas respondidas e registradas, e respostas prontas.
struct Tela
{
    // As respostas valem já na montagem da tela (a árvore pode avisar).
    bool responder()
    {
        // The lambda keeps a pointer to this object, so it may stay installed only while the
        // object lives; the destructor takes it out. What it returns is the index of the button
        // that counts as pressed.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            // The three-button box is recognised by its number of buttons, before the icon is
            // looked at. It is counted in saidas and its text is not stored, so a test on leaving
            // the form looks at the count and sets saida beforehand.
            if (p.botoes.size() == 3) { // Salvar, Descartar, Cancelar
                ++saidas;
                return saida == Caixas::Saida::Salvar   ? 0
                    : saida == Caixas::Saida::Descartar ? 1
                                                        : 2;
            }
            // A question with any other number of buttons lands here. With resposta true the first
            // button is pressed, which the tests treat as going ahead; false presses the second,
            // the refusal.
            if (p.icone == QMessageBox::Question) {
                perguntas.append({p.icone, p.titulo, p.texto});
                return resposta ? 0 : 1;
            }
            // Whatever is neither the exit box nor a question counts as a notice. It is stored and
            // closed with its first button, so a notice never changes the course of a test.
            avisos.append({p.icone, p.titulo, p.texto});
            return 0;
        });
        // The value carries no information. It exists so that this call can initialise the member
        // respondendo, which is how the responder gets installed before the view is built.
        return true;
    }
    Tela()
    {
        // Stands in for the person picker: each call takes the next id from the queue, in the
        // order the test filled it. An empty queue gives 0, so a test that forgets to fill it
        // chooses nobody.
        v.escolherPessoa = [this](QWidget*, const QString&) {
            return pessoas.isEmpty() ? 0 : pessoas.takeFirst();
        };
        // Replaces the sending of the listing with one that notes the id and the situation and
        // reports success at once, within the same call. No network is touched, and envios is
        // already up to date when salvar returns.
        Anuncios::registrarNosCadastros(
            [this](QNetworkAccessManager*, qint64 id, const QString& situacao,
                std::function<void(bool, const QString&)> r) {
                envios.append({id, situacao});
                r(true, QString());
            });
    }
    ~Tela()
    {
        // Both registrations outlive this object while their lambdas point into it. They are
        // undone here, before the members are destroyed, or the next box or the next send would
        // write into lists that no longer exist.
        Caixas::definirRespondedor({});
        Anuncios::registrarNosCadastros();
    }
    template <typename T> T* achar(const char* nome)
    {
        // The search goes through the whole tree of children by object name and gives nullptr when
        // the name or the type does not match. Renaming a widget in the view therefore breaks the
        // tests that look for it here.
        return v.findChild<T*>(QLatin1String(nome));
    }
    QPushButton* botao(const QString& texto)
    {
        // Compares the text on the button at this moment and returns the first match. A button
        // whose text follows the record, such as "Inativar" and "Reativar", is found only under
        // the text it shows now.
        for (QPushButton* b : v.findChildren<QPushButton*>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }

    // The order of the members from here down matters, because C++ initialises them as declared.
    // The lists and the ready answers must exist before respondendo installs the responder, which
    // writes to them and reads from them.
    QList<Mensagem> avisos, perguntas;
    bool resposta = true;
    int saidas = 0;
    Caixas::Saida saida = Caixas::Saida::Cancelar;
    QList<qint64> pessoas;
    QList<QPair<qint64, QString>> envios;
    // Must stay after the lists and before v. Below v, a box raised while the view is being built
    // would find no responder; above the lists, the responder could touch members not yet
    // constructed.
    bool respondendo = responder();
    ImoveisView v;
};

qint64 predioComEndereco()
{
    // The writer inserts the group straight into the database, without going through the screen,
    // so the tests that use this start from a stored building and not from one that the form had
    // to save first.
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.grupo(QStringLiteral("Edifício Sol"));
    // With these values a unit that stores no street of its own can still show one: complement
    // "apto 31" gives "Rua B, 20, apto 31 - Joinville/SC", the text checked further down.
    sql(QStringLiteral("UPDATE grupos SET endereco = 'Rua B', nr = '20', cidade = 'Joinville', "
                       "uf = 'SC' WHERE id = ?"),
        {id});
    return id;
}

} // namespace

// Each private slot is a test, run in the order of declaration, and a slot ending in _data
// supplies the rows for the one with the same name. Each test opens its own BancoTeste before
// creating the Tela, so nothing stored carries over to the next test and the view is destroyed
// while its database still exists.
class TesteFicha : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once, before the first test, because the views built later take their group tabs
        // from these registrations. Without them the lookups of the fine, the lots or the invoice
        // summary would give nullptr. The listings are absent here because Tela registers them
        // with its own recorder.
        Condominio::registrarNosCadastros();
        ContasRecebimento::registrarNosCadastros();
        Nfse::registrarNosCadastros();
        Loteamentos::registrarNosCadastros();
    }
    // Runs before each test and each data row. Two tests set a user with limited rights and leave
    // it set; without this the next row or test would inherit those limits.
    void init() { Usuarios::sair(); }
    void novoNoPredioUsaOEnderecoDele();
    void entregaSoComObra();
    void identificacaoEPosicao();
    void donosDivididosIgualmenteSalvam();
    void grupoInativoFicaNoCombo();
    void anuncioSoQuandoPublicadoEPermitido_data();
    void anuncioSoQuandoPublicadoEPermitido();
    void salvarSoAcendeComMudanca();
    void sairComMudancasPergunta();
    void multaAcimaDe2Pergunta();
    void condominioViraPredioPelaFicha();
    void vencimentoGuardadoForaDaFaixa();
    void loteamentoNovoPelaFicha();
    void loteamentoSemLerOsLotes_data();
    void loteamentoSemLerOsLotes();
    void resumoDaNotaEscapaOMunicipio();
    void excluirComMotivoExplica();
    void excluirPerguntaEApaga();
    void inativarAlugadoAvisa();
    void inativarSemLerALocacaoAvisa();
    void subtituloQueNaoLeDiz_data();
    void subtituloQueNaoLeDiz();
    void arvoreComAvulsosEBusca();
    void editarListaPedeDireitoDeMudar();
    void parteDoGrupoQueFalhaEDita_data();
    void parteDoGrupoQueFalhaEDita();
    void leituraQueFalhaEDita_data();
    void leituraQueFalhaEDita();
    void caracteristicasQueNaoLeem();
    void pessoasQueNaoLeem_data();
    void pessoasQueNaoLeem();
    void arvoreQueNaoLeDiz_data();
    void arvoreQueNaoLeDiz();
    void escolhaQueNaoLeDiz();
    void unidadeNovaComOTipoDoGrupo_data();
    void unidadeNovaComOTipoDoGrupo();
    void tipoDoGrupoQueNaoLe();
};

// Checks the link between unit and building from both ends: the unit's own street column stays
// blank and keeps just the complement, while the full address, when read, is put together from the
// two records.
void TesteFicha::novoNoPredioUsaOEnderecoDele()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const qint64 predio = predioComEndereco();
    Tela t;
    t.v.novoImovel(predio);
    auto* mesmo = t.achar<QCheckBox>("mesmoEndereco");
    auto* endereco = t.achar<EnderecoWidget>("enderecoImovel");
    auto* complemento = t.achar<QLineEdit>("complementoSeparado");
    QVERIFY(mesmo->isChecked());
    // The test does not show the window, so isVisible would be false for every widget. isHidden
    // asks whether the widget itself was hidden, which is what the form decides.
    QVERIFY(endereco->isHidden());
    QVERIFY(!complemento->isHidden());
    // Spaces at the ends go and a run in the middle shrinks to one, so this becomes "Apto 31". The
    // complement just below gets spaces at its ends for the same reason.
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("  Apto   31 "));
    complemento->setText(QStringLiteral(" apto 31 "));
    // The field is hidden but still accepts text. It is filled on purpose, to prove that what lies
    // in it is not collected while the unit uses the building's address.
    endereco->campoEndereco()->setText(QStringLiteral("Rua que não vale"));
    const QMap<QString, QString> v = t.v.valoresDaFicha();
    // The map carries one entry per stored field. A field added to the form or taken from it
    // changes this number, which makes whoever does it come back here.
    QCOMPARE(v.size(), 35);
    QCOMPARE(v.value(QStringLiteral("endereco")), QString());
    QCOMPARE(v.value(QStringLiteral("complemento")), QStringLiteral("apto 31"));
    QCOMPARE(v.value(QStringLiteral("identificacao")), QStringLiteral("Apto 31"));
    // No position was typed, and the field still comes filled: zero written with seven decimals
    // and a point, whatever the locale.
    QCOMPARE(v.value(QStringLiteral("latitude")), QStringLiteral("0.0000000"));
    // The message is built only if a notice exists, because first() on an empty list is not
    // allowed. The same guard appears wherever a failed save should show its reason.
    QVERIFY2(t.v.salvar(), t.avisos.isEmpty() ? "" : qPrintable(t.avisos.first().texto));
    const qint64 id = t.v.idMostrado();
    QCOMPARE(valor(QStringLiteral("SELECT endereco FROM imoveis WHERE id = ?"), id).toString(),
        QString());
    QCOMPARE(valor(QStringLiteral("SELECT complemento FROM imoveis WHERE id = ?"), id).toString(),
        QStringLiteral("apto 31"));
    QCOMPARE(Imoveis::enderecoCompleto(id, OkExigido()),
        QStringLiteral("Rua B, 20, apto 31 - Joinville/SC"));
    // Carregado de novo, volta marcado.
    t.v.carregarImovel(id);
    QVERIFY(mesmo->isChecked());
    QCOMPARE(complemento->text(), QStringLiteral("apto 31"));
    // Sem grupo, a caixa some e o bloco de endereço aparece, marcada ou não.
    t.v.comecarEdicao();
    // The combo's first entry is the one without a group. Choosing it has to swap the two blocks
    // back, since there is no longer a building to lend its address.
    t.achar<QComboBox>("grupoDoImovel")->setCurrentIndex(0);
    QVERIFY(mesmo->isHidden());
    QVERIFY(!endereco->isHidden());
    QVERIFY(complemento->isHidden());
}

// The delivery date belongs to a unit under construction. The test follows it through a refused
// value, a stored one and its removal once the situation changes.
void TesteFicha::entregaSoComObra()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Tela t;
    t.v.novoImovel(0);
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Casa 1"));
    auto* obra = t.achar<QComboBox>("situacaoObra");
    auto* entrega = t.achar<QLineEdit>("entrega");
    obra->setCurrentIndex(obra->findData(QStringLiteral("em_obra")));
    // The field puts in the slash by itself, so six digits are enough. These give month 13, which
    // does not exist, and the save has to stop with the notice instead of storing it.
    entrega->setText(QStringLiteral("132027"));
    QVERIFY(!t.v.salvar());
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().texto,
        QStringLiteral("Preencha a entrega com o mês e o ano (ex.: 06/2027), ou deixe em branco."));
    // A refused save leaves the form open for editing, so what was typed can be corrected and
    // saved again, as happens next.
    QVERIFY(t.v.editando());
    entrega->setText(QStringLiteral("062027"));
    QCOMPARE(entrega->text(), QStringLiteral("06/2027"));
    QVERIFY(t.v.salvar());
    const qint64 id = t.v.idMostrado();
    // The screen shows month and year, the database keeps year and month: "06/2027" is stored as
    // "2027-06".
    QCOMPARE(valor(QStringLiteral("SELECT entrega FROM imoveis WHERE id = ?"), id).toString(),
        QStringLiteral("2027-06"));
    // Outra situação: entrega e percentual não ficam.
    t.v.comecarEdicao();
    obra->setCurrentIndex(obra->findData(QStringLiteral("pronto")));
    QVERIFY(t.v.salvar());
    QCOMPARE(valor(QStringLiteral("SELECT entrega FROM imoveis WHERE id = ?"), id).toString(),
        QString());
    QCOMPARE(valor(QStringLiteral("SELECT obra_pct FROM imoveis WHERE id = ?"), id).toInt(), 0);
}

void TesteFicha::identificacaoEPosicao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Tela t;
    t.v.novoImovel(0);
    // Spaces alone count as an empty name. This check comes before the one on the map, so each
    // notice can be tested by itself.
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("   "));
    QVERIFY(!t.v.salvar());
    QCOMPARE(t.avisos.last().texto,
        QStringLiteral("Preencha a identificação (ex.: Sala 3, Casa da Rua das Flores)."));
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Sala 3"));
    // With decimal commas the text splits into four pieces and there is no telling where latitude
    // ends. It is refused rather than guessed.
    t.achar<QLineEdit>("mapa")->setText(QStringLiteral("-23,5, -46,6"));
    QVERIFY(!t.v.salvar());
    QVERIFY(t.avisos.last().texto.startsWith(QStringLiteral("A posição no mapa precisa")));
    // A semicolon is accepted between the two numbers as long as the decimals use a point. When
    // shown again, the pair comes back in the form's own style, with a comma between and seven
    // decimals: -27.217210 becomes -27.2172100.
    t.achar<QLineEdit>("mapa")->setText(QStringLiteral("-27.217210; -52.031083"));
    QVERIFY(t.v.salvar());
    QCOMPARE(valor(QStringLiteral("SELECT latitude FROM imoveis WHERE id = ?"), t.v.idMostrado())
                 .toDouble(),
        -27.21721);
    QCOMPARE(t.achar<QLineEdit>("mapa")->text(), QStringLiteral("-27.2172100, -52.0310830"));
}

// Covers the split in equal parts and the rule that the parts add up to 100. The owners come from
// the queue in Tela, one for each click on the button.
void TesteFicha::donosDivididosIgualmenteSalvam()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 bia = g.pessoa(QStringLiteral("Bia"));
    const qint64 caio = g.pessoa(QStringLiteral("Caio"));
    QVERIFY(g.ok());
    Tela t;
    t.v.novoImovel(0);
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Casa 1"));
    auto* adicionar = t.botao(QStringLiteral("Adicionar proprietário"));
    // Bia is there twice to play the user choosing the same person again. Her second turn uses up
    // a queue entry and adds no row: four clicks, three owners.
    t.pessoas = {ana, bia, bia, caio};
    adicionar->click();
    adicionar->click();
    adicionar->click(); // Bia de novo: ignorada
    adicionar->click();
    auto* tabela = t.achar<QTableWidget>("tabelaDonos");
    QCOMPARE(tabela->rowCount(), 3);
    QList<double> partes;
    for (const auto& d : t.v.findChild<ImovelDonosWidget*>()->donos())
        partes << d.percentual;
    // 100 divided by 3 does not fit in two decimals; three times 33.33 gives 99.99. The missing
    // 0.01 goes to the first owner, so 33.34 + 33.33 + 33.33 closes at exactly 100.
    QCOMPARE(partes, (QList<double>{33.34, 33.33, 33.33}));
    QVERIFY2(t.v.salvar(), t.avisos.isEmpty() ? "" : qPrintable(t.avisos.last().texto));
    QCOMPARE(valor(QStringLiteral(
                       "SELECT SUM(percentual) FROM imovel_proprietarios WHERE id_imovel = ?"),
                 t.v.idMostrado())
                 .toDouble(),
        100.0);
    // Partes que não somam 100: recusa com a soma em português.
    t.v.comecarEdicao();
    // The part is edited through the spin box placed in column 1. Going from 33.34 to 33.31 takes
    // the sum to 99.97, and the expected text is formatted with the current locale so that the
    // decimal sign matches on any machine.
    qobject_cast<QDoubleSpinBox*>(tabela->cellWidget(0, 1))->setValue(33.31);
    QVERIFY(!t.v.salvar());
    QCOMPARE(t.avisos.last().texto,
        QStringLiteral("As partes dos proprietários somam %1%. Elas precisam somar 100%.")
            .arg(QLocale().toString(99.97, 'f', 2)));
}

// A unit that already sits in an inactive group must keep it. If the combo left the group out, the
// form would have no entry to select and saving a mere change of name could detach the unit.
void TesteFicha::grupoInativoFicaNoCombo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const qint64 predio = predioComEndereco();
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(predio, QStringLiteral("Apto 2"));
    // The complement is stored while the street stays blank, the same state that a unit using the
    // building's address is saved in. That is why the box is expected to be checked after loading.
    QVERIFY(sql(QStringLiteral("UPDATE imoveis SET complemento = 'apto 2' WHERE id = ?"), {id}));
    QVERIFY(sql(QStringLiteral("UPDATE grupos SET ativo = 0 WHERE id = ?"), {predio}));
    Tela t;
    t.v.carregarImovel(id);
    auto* combo = t.achar<QComboBox>("grupoDoImovel");
    QCOMPARE(combo->currentData().toLongLong(), predio);
    QVERIFY(combo->currentText().contains(QStringLiteral("(inativo)")));
    QVERIFY(t.achar<QCheckBox>("mesmoEndereco")->isChecked());
    t.v.comecarEdicao();
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Apto 2B"));
    QVERIFY(t.v.salvar());
    QCOMPARE(valor(QStringLiteral("SELECT id_grupo FROM imoveis WHERE id = ?"), id).toLongLong(),
        predio);
    QCOMPARE(valor(QStringLiteral("SELECT complemento FROM imoveis WHERE id = ?"), id).toString(),
        QStringLiteral("apto 2"));
    // Um imóvel novo não é oferecido ao grupo inativo.
    t.v.novoImovel(0);
    // The combo is refilled for each record: the inactive building was listed while its own unit
    // was open and is gone for a new one.
    QCOMPARE(combo->findData(predio), -1);
}

// The rows vary two conditions, the listing's situation and the user's right. A send is expected
// just when it is published and the user may publish; failing either one gives zero.
void TesteFicha::anuncioSoQuandoPublicadoEPermitido_data()
{
    QTest::addColumn<QString>("situacao"); // vazio = sem anúncio
    QTest::addColumn<bool>("podePublicar");
    QTest::addColumn<int>("envios");
    QTest::newRow("publicado e pode") << "publicado" << true << 1;
    QTest::newRow("publicado sem direito") << "publicado" << false << 0;
    QTest::newRow("rascunho") << "rascunho" << true << 0;
    QTest::newRow("sem anúncio") << "" << true << 0;
}

void TesteFicha::anuncioSoQuandoPublicadoEPermitido()
{
    QFETCH(QString, situacao);
    QFETCH(bool, podePublicar);
    QFETCH(int, envios);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    if (!situacao.isEmpty())
        QVERIFY(sql(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao) VALUES (?, ?)"),
            {id, situacao}));
    // This user can still save the unit, so the row separates the right to edit from the right to
    // publish. The other rows run with nobody logged in, which does not hold back the save or the
    // send.
    if (!podePublicar) {
        Usuarios::Usuario u;
        u.id = 5;
        u.login = QStringLiteral("caixa");
        u.permissoes = {{QStringLiteral("imoveis"), 3}, {QStringLiteral("anuncios"), 3}};
        Usuarios::definirAtual(u);
    }
    Tela t;
    t.v.carregarImovel(id);
    t.v.comecarEdicao();
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Sala 1 (fundos)"));
    QVERIFY(t.v.salvar());
    // Counting is enough because the recorder in Tela answers at once; there is no event loop to
    // wait for.
    QCOMPARE(t.envios.size(), envios);
    if (envios)
        QCOMPARE(t.envios.first(), qMakePair(id, QStringLiteral("publicado")));
    // The listing is marked as changed even when nothing was sent, as with a draft or a user
    // without the right, so the change is not lost from sight.
    if (!situacao.isEmpty())
        QVERIFY(!valor(QStringLiteral("SELECT alterado_em FROM anuncios WHERE id_imovel = ?"), id)
                     .toString()
                     .isEmpty());
}

// The button follows a comparison with the loaded values, not a flag saying that something was
// touched. Going from "Sala 1" to "Sala 1A" lights it, and typing "Sala 1" again puts it out.
void TesteFicha::salvarSoAcendeComMudanca()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    Tela t;
    t.v.carregarImovel(id);
    QPushButton* salvar = t.botao(QStringLiteral("Salvar"));
    QPushButton* inativar = t.botao(QStringLiteral("Inativar"));
    QVERIFY(!salvar->isEnabled());
    QVERIFY(inativar->isEnabled());
    t.v.comecarEdicao();
    QVERIFY(!salvar->isEnabled());
    // While a record is being edited, the actions that would remove it, inactivate it or replace
    // it with another are turned off, and they were available just before.
    QVERIFY(!inativar->isEnabled());
    QVERIFY(!t.botao(QStringLiteral("Excluir"))->isEnabled());
    QVERIFY(!t.botao(QStringLiteral("Novo imóvel"))->isEnabled());
    QVERIFY(!t.v.temMudancas());
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Sala 1A"));
    QVERIFY(salvar->isEnabled());
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Sala 1"));
    QVERIFY(!salvar->isEnabled());
    // Um novo acende logo.
    t.v.novoImovel(0);
    // A new record has no stored values to be equal to, so it can be saved before anything is
    // typed. An empty name is caught later, by the save itself.
    QVERIFY(salvar->isEnabled());
}

// Goes through the exits in order: without changes there is no box, Cancel keeps the form open
// with the text, and Discard lets go and brings back the stored values.
void TesteFicha::sairComMudancasPergunta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    Tela t;
    t.v.carregarImovel(id);
    t.v.comecarEdicao();
    QVERIFY(t.v.podeSair());
    // Being in edit mode is not reason enough to ask. The count shows that the box did not appear,
    // which the true result alone would not prove.
    QCOMPARE(t.saidas, 0);
    t.achar<QLineEdit>("identificacao")->setText(QStringLiteral("Sala 9"));
    t.saida = Caixas::Saida::Cancelar;
    QVERIFY(!t.v.podeSair());
    QVERIFY(t.v.editando());
    t.saida = Caixas::Saida::Descartar;
    QVERIFY(t.v.podeSair());
    QVERIFY(!t.v.editando());
    QCOMPARE(t.achar<QLineEdit>("identificacao")->text(), QStringLiteral("Sala 1"));
}

// The limit is inclusive: 2 is saved without a word and 2.5 brings the question. The test answers
// it first with no and then with yes, and looks in the database after each.
void TesteFicha::multaAcimaDe2Pergunta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Tela t;
    t.v.novoGrupo();
    auto* tipo = t.achar<QComboBox>("tipoGrupo");
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("condominio")));
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Residencial Ipê"));
    auto* multa = t.achar<QDoubleSpinBox>("multa");
    auto* abas = t.achar<QTabWidget>("abasGrupo");
    multa->setValue(2);
    QVERIFY(t.v.salvar());
    QCOMPARE(t.perguntas.size(), 0);
    const qint64 id = t.v.idMostrado();
    t.v.comecarEdicao();
    multa->setValue(2.5);
    // Goes to the first tab so that the later check means something: if the form ends on tab 1,
    // where the fine is, it was the save that took the user there.
    abas->setCurrentIndex(0);
    t.resposta = false;
    QVERIFY(!t.v.salvar());
    QCOMPARE(t.perguntas.size(), 1);
    // Four significant digits without trailing zeros, so the text says 2.5 in the locale's style
    // and not 2.50.
    QCOMPARE(t.perguntas.first().texto,
        QStringLiteral("A multa de %1% passa do limite do Código Civil para condomínio (2%, art. "
                       "1.336, § 1º).\n\nGravar assim mesmo?")
            .arg(QLocale().toString(2.5, 'g', 4)));
    QCOMPARE(abas->currentIndex(), 1);
    // Answering no must leave everything as it was. The database still has the earlier 2, and
    // salvar returned false, so the caller knows nothing was saved.
    QCOMPARE(valor(QStringLiteral("SELECT multa_pct FROM condominio_config WHERE id_grupo = ?"), id)
                 .toDouble(),
        2.0);
    t.resposta = true;
    QVERIFY(t.v.salvar());
    QCOMPARE(valor(QStringLiteral("SELECT multa_pct FROM condominio_config WHERE id_grupo = ?"), id)
                 .toDouble(),
        2.5);
}

// A syndic and a CNPJ belong to a condominium. The test saves one with both and then turns it into
// a building, which has to hide the tab and clear the two columns.
void TesteFicha::condominioViraPredioPelaFicha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 sindico = g.pessoa(QStringLiteral("Síndica Ana"));
    Tela t;
    t.v.novoGrupo();
    auto* tipo = t.achar<QComboBox>("tipoGrupo");
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("condominio")));
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Residencial   Ipê"));
    auto* cnpj = t.achar<QLineEdit>("cnpjGrupo");
    // The keys are sent one by one, as a user would type them, so the field's own formatting takes
    // part and adds the points, the slash and the dash.
    QTest::keyClicks(cnpj, QStringLiteral("11222333000182"));
    QCOMPARE(cnpj->text(), QStringLiteral("11.222.333/0001-82"));
    // The last check digit is wrong: the number ends in 82, and for these twelve digits it should
    // end in 81. The corrected number further down is accepted.
    QVERIFY(!t.v.salvar());
    QCOMPARE(t.avisos.last().texto, QStringLiteral("O CNPJ não confere. Confira os números."));
    cnpj->clear();
    QTest::keyClicks(cnpj, QStringLiteral("11222333000181"));
    t.pessoas = {sindico};
    t.achar<QPushButton>("escolherSindico")->click();
    QVERIFY(t.v.salvar());
    const qint64 id = t.v.idMostrado();
    QCOMPARE(valor(QStringLiteral("SELECT nome FROM grupos WHERE id = ?"), id).toString(),
        QStringLiteral("Residencial Ipê"));
    QCOMPARE(valor(QStringLiteral("SELECT id_sindico FROM grupos WHERE id = ?"), id).toLongLong(),
        sindico);
    QVERIFY(t.achar<QTabWidget>("abasGrupo")->isTabVisible(1));
    t.v.comecarEdicao();
    // Changing the type hides the tab right away, before any save. The stored values go only with
    // the save, which is what the last checks look at.
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("predio")));
    QVERIFY(!t.achar<QTabWidget>("abasGrupo")->isTabVisible(1));
    QVERIFY(t.v.salvar());
    QCOMPARE(
        valor(QStringLiteral("SELECT cnpj FROM grupos WHERE id = ?"), id).toString(), QString());
    // toInt gives 0 both for NULL and for a stored 0, so either way of keeping "no syndic" passes.
    QCOMPARE(valor(QStringLiteral("SELECT id_sindico FROM grupos WHERE id = ?"), id).toInt(), 0);
    QCOMPARE(t.v.titulo(), QStringLiteral("Residencial Ipê"));
}

// Old or foreign data can hold values that the form does not offer. Loading brings them to
// something valid and the next save writes the corrected day.
void TesteFicha::vencimentoGuardadoForaDaFaixa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    // Written directly in the table because the form would not let these through: day 31 is above
    // its highest, 28, and the type is one that the combo does not have.
    QVERIFY(sql(
        QStringLiteral("UPDATE grupos SET dia_vencimento = 31, tipo = 'esquisito' WHERE id = ?"),
        {id}));
    Tela t;
    t.v.carregarGrupo(id);
    // The spin box stops at its maximum, so 31 is shown as 28. The unknown type falls back to
    // "predio", and the subtitle agrees with it.
    QCOMPARE(t.achar<QSpinBox>("vencimento")->value(), 28);
    QCOMPARE(t.achar<QComboBox>("tipoGrupo")->currentData().toString(), QStringLiteral("predio"));
    QVERIFY(t.achar<QLabel>("subtituloFicha")
                ->text()
                .startsWith(QStringLiteral("Prédio · 0 imóvel(is)")));
    t.v.comecarEdicao();
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Ipê"));
    QVERIFY(t.v.salvar());
    QCOMPARE(
        valor(QStringLiteral("SELECT dia_vencimento FROM grupos WHERE id = ?"), id).toInt(), 28);
}

// The tab with the lots and the text on the unit button follow the type as soon as it is chosen,
// while the group still does not exist in the database.
void TesteFicha::loteamentoNovoPelaFicha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Tela t;
    t.v.novoGrupo();
    auto* tipo = t.achar<QComboBox>("tipoGrupo");
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("loteamento")));
    QVERIFY(t.achar<QTabWidget>("abasGrupo")->isTabVisible(4));
    QCOMPARE(t.achar<QPushButton>("botaoUnidade")->text(),
        QStringLiteral("Cadastrar um lote neste loteamento"));
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Loteamento Pirâmides"));
    QVERIFY(t.v.salvar());
    const qint64 id = t.v.idMostrado();
    // Saving the new development also creates its row for the plan, although no field of that tab
    // was filled. The count of 1 also rules out a duplicate.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toInt(),
        1);
    QVERIFY(t.achar<QLabel>("resumoLotes")->text().startsWith(QStringLiteral("Nenhum lote ainda")));
}

// Os lotes que não foram lidos não viram "Nenhum lote ainda".
void TesteFicha::loteamentoSemLerOsLotes_data()
{
    // Each row names a table that the lot summary depends on. Taking away either one must lead to
    // the same message.
    QTest::addColumn<QString>("tabela");
    QTest::newRow("dados dos lotes") << "lote_dados";
    QTest::newRow("vendas") << "vendas";
}

void TesteFicha::loteamentoSemLerOsLotes()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Tela t;
    t.v.novoGrupo();
    auto* tipo = t.achar<QComboBox>("tipoGrupo");
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("loteamento")));
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Loteamento Pirâmides"));
    QVERIFY(t.v.salvar());
    const qint64 id = t.v.idMostrado();
    // The table is renamed only after the save, so the development is stored normally and just the
    // next reading fails. Both places in the text receive the same name: "vendas" becomes
    // "vendas_fora".
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    t.v.carregarGrupo(id);
    // Tries again for a few seconds instead of comparing once, since the label may be filled after
    // carregarGrupo has returned.
    QTRY_COMPARE(t.achar<QLabel>("resumoLotes")->text(),
        QStringLiteral("Não foi possível ler os lotes do loteamento."));
}

// The summary is a label with formatting, so text from the database has to be escaped or it would
// be read as markup. The test stores tags in the fields and looks for their escaped form.
void TesteFicha::resumoDaNotaEscapaOMunicipio()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    // The two counters differ on purpose. With environment '1' the summary must say "Produção" and
    // show 9; a 5 would mean that it took the test counter.
    QVERIFY(
        sql(QStringLiteral("INSERT INTO nfse_config (id_grupo, ambiente, certificado_arquivo, "
                           "cod_municipio, serie, proximo_teste, proximo_producao) "
                           "VALUES (?, '1', '/tmp/certs/ipe<1>.pfx', '<img src=x>', '<s>', 5, 9)"),
            {id}));
    Tela t;
    t.v.carregarGrupo(id);
    const QString texto = t.achar<QLabel>("resumoNota")->text();
    QVERIFY2(texto.contains(QStringLiteral("&lt;img src=x&gt;")), qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("<img")));
    // Of the certificate's path just the file name appears, escaped like the rest. The folder
    // stays out of the screen.
    QVERIFY(texto.contains(QStringLiteral("ipe&lt;1&gt;.pfx")));
    QVERIFY(!texto.contains(QStringLiteral("/tmp/certs")));
    QVERIFY(texto.contains(QStringLiteral("<b>próximo número:</b> 9")));
    QVERIFY(texto.contains(QStringLiteral("Produção")));
}

// The refusal comes before the question: nobody is asked to confirm something that cannot be done.
// The single unit inside the building is the reason, and the text points to inactivation instead.
void TesteFicha::excluirComMotivoExplica()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 predio = g.grupo(QStringLiteral("Edifício Sol"));
    g.imovel(predio, QStringLiteral("Apto 1"));
    Tela t;
    // The first argument chooses the kind of record: true for a group, false for a unit. The two
    // tables have their own ids, so the number alone would not tell them apart.
    t.v.excluirRegistro(true, predio);
    QCOMPARE(t.perguntas.size(), 0);
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().texto,
        QStringLiteral(
            "Este prédio / condomínio / loteamento não pode ser apagado: tem imóveis (ou "
            "lotes) dentro dele. O histórico ficaria sem ele.\n\nUse \"Inativar\": sai da "
            "lista e nada se perde."));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?"), predio).toInt(), 1);
}

void TesteFicha::excluirPerguntaEApaga()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    // The question uses formatting for the name and the line breaks, so the signs in the name must
    // appear escaped in it.
    const qint64 id = g.imovel(0, QStringLiteral("Sala <1>"));
    Tela t;
    QSignalSpy mudou(&t.v, &ImoveisView::mudou);
    t.resposta = false;
    t.v.excluirRegistro(false, id);
    QCOMPARE(t.perguntas.size(), 1);
    QCOMPARE(t.perguntas.first().texto,
        QStringLiteral("Apagar <b>Sala &lt;1&gt;</b>?<br><br>Isso não tem volta."));
    // A refused deletion sends no signal, so whoever listens does not reload for nothing, and the
    // record is still in the table.
    QCOMPARE(mudou.count(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"), id).toInt(), 1);
    t.resposta = true;
    // Takes no id and acts on the record being shown. It works here because the earlier call, even
    // when refused, had left this unit on the screen.
    t.v.excluir();
    QCOMPARE(mudou.count(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id = ?"), id).toInt(), 0);
    // With its record gone the form goes back to the empty state, with the invitation to choose
    // something as its title.
    QCOMPARE(t.v.tipoMostrado(), int(ImoveisView::Nada));
    QCOMPARE(t.v.titulo(), QStringLiteral("Escolha um imóvel ou um prédio/condomínio na lista."));
}

// A lease adds a warning to the question and does not block the action: with yes as the ready
// answer, the unit becomes inactive even though its contract is running.
void TesteFicha::inativarAlugadoAvisa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 caio = g.pessoa(QStringLiteral("Caio"));
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    g.contrato(id, caio, 100000, QDate(2024, 1, 1));
    QVERIFY(g.ok());
    Tela t;
    t.v.mudarAtivoRegistro(false, id);
    QCOMPARE(t.perguntas.size(), 1);
    QVERIFY(t.perguntas.first().texto.endsWith(
        QStringLiteral("<br><br>Atenção: o imóvel ainda está <b>alugado</b> (contrato ativo).")));
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id).toInt(), 0);
    // Com os inativos escondidos, a tela fica vazia; mostrando, volta com "Reativar".
    QCOMPARE(t.v.tipoMostrado(), int(ImoveisView::Nada));
    // Without a name, findChild gives the first checkbox it finds, so this depends on the order in
    // which the view creates them.
    t.v.findChild<QCheckBox*>()->setChecked(true); // "Mostrar também os inativos" é a primeira
    t.v.carregarImovel(id);
    QVERIFY(t.v.titulo().endsWith(QStringLiteral("  (inativo)")));
    QVERIFY(t.botao(QStringLiteral("Reativar")));
    // Acts on the unit just loaded and reverses its state. Being inactive, it is brought back, and
    // the unit stays on the screen afterwards.
    t.v.mudarAtivo();
    QCOMPARE(t.perguntas.size(), 1); // reativar não pergunta
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id).toInt(), 1);
    QCOMPARE(t.v.idMostrado(), id);
}

// Sem ler os contratos, a pergunta não cala o aluguel: diz que não pôde ver.
void TesteFicha::inativarSemLerALocacaoAvisa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(0, QStringLiteral("Sala 1"));
    g.contrato(id, g.pessoa(QStringLiteral("Caio")), 100000, QDate(2024, 1, 1));
    QVERIFY(g.ok());
    Tela t;
    // The answer is no, so the last check can show that the unit kept its active state after a
    // question with incomplete information.
    t.resposta = false;
    // Renamed after the view was built, so its first loading of the list is normal and the failure
    // falls on the question alone.
    QVERIFY(sql(QStringLiteral("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora")));
    t.v.mudarAtivoRegistro(false, id);
    QCOMPARE(t.perguntas.size(), 1);
    QVERIFY2(t.perguntas.first().texto.endsWith(
                 QStringLiteral("<br><br>Atenção: não foi possível ver se o imóvel ainda está "
                                "<b>alugado</b>.")),
        qPrintable(t.perguntas.first().texto));
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id).toInt(), 1);
}

// Each row breaks one of the two readings and expects the other part of the subtitle intact:
// without the lease the address still appears, and without the address the unit is still
// "Disponível".
void TesteFicha::subtituloQueNaoLeDiz_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("diz");
    QTest::addColumn<QString>("naoDiz");
    QTest::newRow("locação")
        << "ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora"
        << "Apartamento · (não foi possível ler se está alugado) · Rua B, 20 - Joinville/SC"
        << "Disponível";
    // Taking away one column of the group is enough to make the address query fail while the unit
    // itself can still be read.
    QTest::newRow("endereço") << "ALTER TABLE grupos RENAME COLUMN complemento TO fora"
                              << "Apartamento · Disponível · (não foi possível ler o endereço)"
                              << "Joinville";
}

// O subtítulo da ficha diz o que não leu, em vez de "Disponível" ou nada.
void TesteFicha::subtituloQueNaoLeDiz()
{
    QFETCH(QString, comando);
    QFETCH(QString, diz);
    QFETCH(QString, naoDiz);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.imovel(predioComEndereco(), QStringLiteral("Apto 1"));
    QVERIFY(g.ok());
    Tela t;
    QVERIFY(sql(comando));
    t.v.carregarImovel(id);
    // The failure in a part of the subtitle does not prevent the record from opening.
    QCOMPARE(t.v.idMostrado(), id);
    const QString subtitulo = t.achar<QLabel>("subtituloFicha")->text();
    QCOMPARE(subtitulo, diz);
    QVERIFY(!subtitulo.contains(naoDiz));
}

void TesteFicha::arvoreComAvulsosEBusca()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 sol = g.grupo(QStringLiteral("Edifício Sol"));
    const qint64 lua = g.grupo(QStringLiteral("Condomínio Lua"), QStringLiteral("condominio"));
    g.imovel(sol, QStringLiteral("Apto 1"));
    g.imovel(lua, QStringLiteral("Casa 7"));
    g.imovel(0, QStringLiteral("Galpão"));
    // An inactive group leaves the tree, but its active unit must not vanish with it. The unit
    // moves under the heading of the loose ones, which makes two children there.
    QVERIFY(sql(QStringLiteral("UPDATE grupos SET ativo = 0 WHERE id = ?"), {lua}));
    Tela t;
    auto* arvore = t.achar<QTreeWidget>("arvoreImoveis");
    QCOMPARE(arvore->topLevelItemCount(), 2);
    QCOMPARE(arvore->topLevelItem(0)->text(0), QStringLiteral("🏬 Edifício Sol"));
    QCOMPARE(arvore->topLevelItem(0)->text(1), QStringLiteral("prédio, 1 imóvel(is)"));
    QTreeWidgetItem* avulsos = arvore->topLevelItem(1);
    QCOMPARE(avulsos->text(0), QStringLiteral("🏠 Imóveis avulsos"));
    QCOMPARE(avulsos->childCount(), 2); // o Galpão e a casa do condomínio inativo
    // The heading gathers units and is not a record, so it cannot be chosen and there is no form
    // to load for it.
    QVERIFY(!(avulsos->flags() & Qt::ItemIsSelectable));
    // Busca que só acha o nome do prédio: o prédio sem filhos.
    t.achar<QLineEdit>("buscaArvore")->setText(QStringLiteral("sol"));
    // The search ignores case, since "sol" finds "Edifício Sol". The heading of the loose units
    // disappears because none of them matches.
    QCOMPARE(arvore->topLevelItemCount(), 1);
    QCOMPARE(arvore->topLevelItem(0)->childCount(), 0);
    // The number counts the units that passed the search, not those in the building: "Apto 1" does
    // not contain "sol", so 1 becomes 0.
    QCOMPARE(arvore->topLevelItem(0)->text(1), QStringLiteral("prédio, 0 imóvel(is)"));
    // Escolher na árvore carrega a ficha.
    t.achar<QLineEdit>("buscaArvore")->setText(QStringLiteral("apto"));
    // Changing the current item is what a click does, and the form loads from that. The search for
    // "apto" leaves the building with its unit as the first child.
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(0));
    QCOMPARE(t.v.tipoMostrado(), int(ImoveisView::Imovel));
    QCOMPARE(t.v.titulo(), QStringLiteral("Apto 1 - Edifício Sol"));
}

// The same form is looked at with two levels of permission: with 1 the button for editing the list
// is hidden, with 2 it appears.
void TesteFicha::editarListaPedeDireitoDeMudar()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("consulta");
    u.permissoes = {{QStringLiteral("imoveis"), 1}};
    Usuarios::definirAtual(u);
    Tela t;
    t.v.novoImovel(0);
    QVERIFY(t.botao(QStringLiteral("Editar a lista..."))->isHidden());
    u.permissoes = {{QStringLiteral("imoveis"), 2}};
    Usuarios::definirAtual(u);
    // The buttons are worked out again on request. The user changed while the view was already
    // open, so the test asks for it instead of building another view.
    t.v.atualizarBotoes();
    QVERIFY(!t.botao(QStringLiteral("Editar a lista..."))->isHidden());
}

// The rows pair each kind of group with the table its extra part is saved in and with the start of
// the notice for that part.
void TesteFicha::parteDoGrupoQueFalhaEDita_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("tabela"); // a que recusa a escrita
    QTest::addColumn<QString>("aviso");
    QTest::newRow("cobrança") << "condominio"
                              << "condominio_config"
                              << "O condomínio foi gravado, mas a cobrança das cotas não:\n";
    QTest::newRow("planta") << "loteamento"
                            << "loteamento_planta"
                            << "O loteamento foi gravado, mas a matrícula e a planta não:\n";
}

void TesteFicha::parteDoGrupoQueFalhaEDita()
{
    QFETCH(QString, tipo);
    QFETCH(QString, tabela);
    QFETCH(QString, aviso);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // The trigger makes the insertion into this one table fail with a known text, while the
    // group's own insertion goes through. Being temporary, it belongs to this connection and
    // disappears with it.
    QVERIFY(sql(QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON %1 "
                               "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
                    .arg(tabela)));
    Tela t;
    t.v.novoGrupo();
    auto* combo = t.achar<QComboBox>("tipoGrupo");
    combo->setCurrentIndex(combo->findData(tipo));
    t.achar<QLineEdit>("nomeGrupo")->setText(QStringLiteral("Residencial Ipê"));
    // The save still counts as done, because the group was stored. The form stays on it with a
    // valid id, so saving again does not create a second group.
    QVERIFY(t.v.salvar());
    const qint64 id = t.v.idMostrado();
    QVERIFY(id > 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?"), id).toInt(), 1);
    // The count is zero in the part that failed, and the single notice is how the user learns that
    // the record is incomplete.
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_grupo = ?").arg(tabela), id).toInt(),
        0);
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().icone, QMessageBox::Warning);
    const QString texto = t.avisos.first().texto;
    // O que o banco disse, em português, com o texto técnico (o do gatilho) depois.
    QVERIFY2(texto.startsWith(
                 aviso + QStringLiteral("o banco de dados recusou a operação (disco cheio")),
        qPrintable(texto));
}

// Two kinds of failure for each kind of record. If the record is missing the whole notice is known
// and compared in full; if a table is missing the reason comes from the database, so just the
// beginning is given.
void TesteFicha::leituraQueFalhaEDita_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::addColumn<QString>("tabelaFora"); // vazio: o registro sumiu
    QTest::addColumn<QString>("aviso");
    QTest::newRow("imóvel apagado")
        << false << ""
        << "Não foi possível abrir o imóvel:\no imóvel não está mais no banco (foi apagado em "
           "outro computador?)";
    QTest::newRow("donos que não leem") << false << "imovel_proprietarios"
                                        << "Não foi possível abrir o imóvel:\n";
    QTest::newRow("grupo apagado")
        << true << ""
        << "Não foi possível abrir o prédio / condomínio / loteamento:\no grupo não está mais no "
           "banco (foi apagado em outro computador?)";
    QTest::newRow("planta que não lê")
        << true << "loteamento_planta"
        << "Não foi possível abrir o prédio / condomínio / loteamento:\n";
}

void TesteFicha::leituraQueFalhaEDita()
{
    QFETCH(bool, grupo);
    QFETCH(QString, tabelaFora);
    QFETCH(QString, aviso);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 predio = g.grupo(QStringLiteral("Edifício Sol"));
    const qint64 sala = g.imovel(predio, QStringLiteral("Sala 1"));
    qint64 id = grupo ? predio : sala;
    // The database is new and has one record of each kind, so adding 1000 gives an id that does
    // not exist, as if another computer had deleted it.
    if (tabelaFora.isEmpty())
        id += 1000;
    else
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabelaFora)));
    Tela t;
    if (grupo)
        t.v.carregarGrupo(id);
    else
        t.v.carregarImovel(id);
    // One notice for the whole opening. The tree was loaded with the table already out of place
    // and said nothing, as it does not need these tables.
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().icone, QMessageBox::Warning);
    const QString texto = t.avisos.first().texto;
    if (tabelaFora.isEmpty())
        QCOMPARE(texto, aviso);
    else // com o motivo do banco
        QVERIFY2(texto.startsWith(aviso) && texto.size() > aviso.size(), qPrintable(texto));
    // After a failed opening nothing is left on the screen. A form filled by half could be saved
    // over the stored values.
    QCOMPARE(t.v.tipoMostrado(), int(ImoveisView::Nada));
}

void TesteFicha::pessoasQueNaoLeem_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::newRow("captador e dono do imóvel") << false;
    QTest::newRow("síndico do condomínio") << true;
}

// Sem o nome da pessoa lido, a ficha diz isso onde ele iria, e não um vazio.
void TesteFicha::pessoasQueNaoLeem()
{
    QFETCH(bool, grupo);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 condominio
        = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    // The third argument makes Ana the owner, and below she also becomes the agent, so the unit
    // depends on her name in two different places.
    const qint64 casa = g.imovel(0, QStringLiteral("Casa 1"), ana);
    QVERIFY2(g.ok(), qPrintable(g.erro()));
    QVERIFY(sql(QStringLiteral("UPDATE imoveis SET id_captador = ? WHERE id = ?"), {ana, casa}));
    QVERIFY(
        sql(QStringLiteral("UPDATE grupos SET id_sindico = ? WHERE id = ?"), {ana, condominio}));
    // The link to the person stays intact; what fails is the reading of her record, since the
    // query asks for a column that now has another name.
    QVERIFY(sql(QStringLiteral("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora")));
    Tela t;
    if (grupo)
        t.v.carregarGrupo(condominio);
    else
        t.v.carregarImovel(casa);
    // The record opens without a box, because the missing name is told in the field itself.
    QVERIFY(t.avisos.isEmpty());
    const QString naoLida = QStringLiteral("(não foi possível ler a pessoa)");
    int rotulos = 0;
    // Adds 1 for each label that has the message and would be visible if the view were shown. The
    // labels of the page not in use are hidden and stay out, so either record must give exactly
    // one.
    for (const QLabel* l : t.v.findChildren<QLabel*>())
        rotulos += l->text() == naoLida && l->isVisibleTo(&t.v);
    QCOMPARE(rotulos, 1);
    // The owner's name is in a table cell and not in a label, so the count above does not reach it
    // and it is checked here.
    if (!grupo) {
        auto* donos = t.achar<QTableWidget>("tabelaDonos");
        QCOMPARE(donos->rowCount(), 1);
        QCOMPARE(donos->item(0, 0)->text(), naoLida);
    }
}

// Sem a lista de características, a ficha não mostra as padrão como se fossem
// as do escritório, gravar guarda as do imóvel como estavam e o diálogo da
// lista não abre vazio.
void TesteFicha::caracteristicasQueNaoLeem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 sala = g.imovel(0, QStringLiteral("Sala 1"));
    QVERIFY(
        sql(QStringLiteral("UPDATE imoveis SET caracteristicas = 'piscina,sacada' WHERE id = ?"),
            {sala}));
    // The list is filled before the table is taken away, so the failure tested is a reading that
    // does not work, and not a list that nobody had filled yet.
    Imoveis::semearCaracteristicas();
    QVERIFY(sql(QStringLiteral("ALTER TABLE imovel_caracteristicas RENAME TO fora")));
    Tela t;
    t.v.carregarImovel(sala);
    QCOMPARE(t.avisos.size(), 0);
    auto* aviso = t.achar<QLabel>("caracteristicasNaoLidas");
    QVERIFY(aviso);
    QVERIFY(aviso->isVisibleTo(&t.v));
    QCOMPARE(aviso->text(),
        QStringLiteral("Não foi possível ler as características. As do imóvel ficam como estão."));
    // The checkboxes that stand for a characteristic carry the property "codigo". Those must be
    // hidden; the others, such as the one for the address, are not part of this rule.
    for (const QCheckBox* c : t.v.findChildren<QCheckBox*>())
        QVERIFY2(!c->property("codigo").isValid() || c->isHidden(), qPrintable(c->text()));
    t.v.comecarEdicao();
    QVERIFY2(t.v.salvar(), t.avisos.isEmpty() ? "" : qPrintable(t.avisos.first().texto));
    // With its checkboxes hidden the form has nothing marked. Taking that as the choice would
    // store an empty text over "piscina,sacada", so the save has to leave the column alone.
    QCOMPARE(valor(QStringLiteral("SELECT caracteristicas FROM imoveis WHERE id = ?"), sala),
        QVariant(QStringLiteral("piscina,sacada")));

    // Keeps note of the windows that open from here on. An empty list shows that the dialog did
    // not appear at all, beyond having returned false.
    Modais::FechaCaixas janelas;
    QVERIFY(!Imoveis::gerenciarCaracteristicas(&t.v));
    QCOMPARE(janelas.vistas.size(), 0);
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().texto,
        QStringLiteral("Não foi possível ler a lista de características. Tente de novo."));
}

void TesteFicha::arvoreQueNaoLeDiz_data()
{
    QTest::addColumn<QString>("tabela");
    // Sem os contratos, todos sairiam "Disponível"; sem os grupos, só os avulsos.
    QTest::newRow("contratos") << "contratos";
    QTest::newRow("grupos") << "grupos";
}

void TesteFicha::arvoreQueNaoLeDiz()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 sol = g.grupo(QStringLiteral("Edifício Sol"));
    g.imovel(sol, QStringLiteral("Apto 1"));
    g.imovel(0, QStringLiteral("Galpão"));
    Tela t;
    auto* arvore = t.achar<QTreeWidget>("arvoreImoveis");
    // Loads once with everything in place, so the zero further down is known to come from the
    // failure and not from a tree that was never filled.
    QCOMPARE(arvore->topLevelItemCount(), 2);
    QVERIFY(t.avisos.isEmpty());
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    t.v.atualizarLista();
    // The old items go too. Leaving them would show a state that could no longer be confirmed.
    QCOMPARE(arvore->topLevelItemCount(), 0);
    QCOMPARE(t.avisos.size(), 1);
    QVERIFY2(t.avisos.first().texto.startsWith(
                 QStringLiteral("Não foi possível ler a lista de imóveis:\n")),
        qPrintable(t.avisos.first().texto));
}

void TesteFicha::escolhaQueNaoLeDiz()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    g.imovel(0, QStringLiteral("Galpão"));
    Tela t;
    QVERIFY(sql(QStringLiteral("ALTER TABLE contratos RENAME TO contratos_fora")));
    // The reading gives the error and an empty list together, never part of the units. The picker
    // relies on the error to tell this from an office with no units.
    QVERIFY(!Imoveis::lerEscolha().erro.isEmpty());
    QVERIFY(Imoveis::lerEscolha().imoveis.isEmpty());
    // Sem abrir o diálogo com a lista pela metade: a pessoa sabe por quê.
    QCOMPARE(Imoveis::escolher(&t.v, QStringLiteral("Escolher o imóvel")), qint64(0));
    QCOMPARE(t.avisos.size(), 1);
    QCOMPARE(t.avisos.first().titulo, QStringLiteral("Escolher o imóvel"));
    QVERIFY2(t.avisos.first().texto.startsWith(
                 QStringLiteral("Não foi possível ler a lista de imóveis:\n")),
        qPrintable(t.avisos.first().texto));
}

// A new unit starts with the type its neighbours suggest. With two "sala" and one "loja" it is
// "sala"; with no neighbours, a condominium suggests "apartamento".
void TesteFicha::unidadeNovaComOTipoDoGrupo_data()
{
    QTest::addColumn<QString>("tipoGrupo");
    QTest::addColumn<QStringList>("unidades");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("condomínio vazio") << "condominio" << QStringList{} << "apartamento";
    QTest::newRow("prédio de salas") << "predio" << QStringList{"sala", "sala", "loja"} << "sala";
    QTest::newRow("condomínio de casas")
        << "condominio" << QStringList{"casa_condominio", "casa_condominio"} << "casa_condominio";
}

void TesteFicha::unidadeNovaComOTipoDoGrupo()
{
    QFETCH(QString, tipoGrupo);
    QFETCH(QStringList, unidades);
    QFETCH(QString, esperado);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 grupo = g.grupo(QStringLiteral("Residencial Ipê"), tipoGrupo);
    // The names count from 1 and the 0 leaves the unit without an owner. With an empty list of
    // types the loop does not run and the group stays without units.
    for (int i = 0; i < unidades.size(); ++i)
        g.imovel(grupo, QStringLiteral("Unidade %1").arg(i + 1), 0, unidades.at(i));
    QVERIFY2(g.ok(), qPrintable(g.erro()));
    Tela t;
    t.v.novoImovel(grupo);
    QCOMPARE(t.achar<QComboBox>("tipoImovel")->currentData().toString(), esperado);
}

// O tipo do condomínio que não se lê não esconde a fração da unidade (que a
// ficha gravaria zerada): a ficha diz que não leu e a fração fica como está.
void TesteFicha::tipoDoGrupoQueNaoLe()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 lua = g.grupo(QStringLiteral("Condomínio Lua"), QStringLiteral("condominio"));
    const qint64 id = g.imovel(lua, QStringLiteral("Casa 7"));
    QVERIFY(g.ok());
    // Stored directly so that there is a share to lose: a zero at the end would show that the form
    // had dropped it.
    QVERIFY(sql(QStringLiteral("UPDATE imoveis SET fracao_ideal = '12.5' WHERE id = ?"), {id}));
    Tela t;
    t.v.carregarImovel(id);
    QCOMPARE(t.v.idMostrado(), id);
    auto* fracao = t.achar<QDoubleSpinBox>("fracaoIdeal");
    QVERIFY(fracao);
    // Before the failure, the field must already be visible for a condominium. Without this check
    // the later one could pass for a form that always shows it, or fail for another reason.
    QVERIFY(fracao->isVisibleTo(&t.v));
    QVERIFY(sql(QStringLiteral("ALTER TABLE grupos RENAME COLUMN tipo TO tipo_fora")));
    auto* mesmo = t.achar<QCheckBox>("mesmoEndereco");
    // Changing the checkbox makes the form look at the group again, now without the column. It
    // inverts whatever state it had, so the change happens in either case.
    mesmo->setChecked(!mesmo->isChecked());
    QVERIFY(fracao->isVisibleTo(&t.v));
    auto* aviso = t.achar<QLabel>("avisoTipoGrupo");
    QVERIFY(aviso);
    QVERIFY(aviso->isVisibleTo(&t.v));
    QVERIFY2(aviso->text().startsWith(
                 QStringLiteral("Não foi possível ler o tipo do prédio / condomínio: ")),
        qPrintable(aviso->text()));
    // The value collected for saving is still the stored one, written with four decimals and a
    // point: 12.5 comes out as "12.5000".
    QCOMPARE(t.v.valoresDaFicha().value(QStringLiteral("fracao_ideal")), QStringLiteral("12.5000"));
}

// Creates the application object that the widgets need and runs the slots of the class. As the
// class is declared in this source file, its generated code has to be included at the end, after
// the declaration.
QTEST_MAIN(TesteFicha)
#include "tst_imoveis_ficha.moc"
