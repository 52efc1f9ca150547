// Tela de pessoas: modos da ficha, papéis, abas de situação e direitos, lista ao
// lado, modo embutido, exclusão e inativação pela ficha.
#include "AbaCredito.h"
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Cep.h"
#include "ChamadosPortal.h"
#include "Credito.h"
#include "DocumentosEmissao.h"
#include "NfseCadastros.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "PessoasExtensoes.h"
#include "PessoasView.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using ApoioPessoas::botao;
using ApoioPessoas::contar;
using ApoioPessoas::responder;
using ApoioPessoas::sql;

namespace {

// Finds a check box by its exact caption, or returns nullptr. The role boxes are found by object
// name instead.
QCheckBox* caixa(QWidget& tela, const QString& texto)
{
    for (QCheckBox* c : tela.findChildren<QCheckBox*>()) {
        if (c->text() == texto)
            return c;
    }
    return nullptr;
}

// Position of the tab with this title, or -1. Hidden tabs keep their position and are found as
// well.
int aba(QWidget& tela, const QString& texto)
{
    auto* abas = tela.findChild<QTabWidget*>();
    for (int i = 0; i < abas->count(); ++i) {
        if (abas->tabText(i) == texto)
            return i;
    }
    return -1;
}

// A title that matches no tab gives -1, which Qt reports as not visible. The checks for a hidden
// tab therefore depend on the exact titles, which abasDosOutrosModulosNaOrdem keeps fixed.
bool abaVisivel(QWidget& tela, const QString& texto)
{
    return tela.findChild<QTabWidget*>()->isTabVisible(aba(tela, texto));
}

// Looks up by object name and not by label, since labels change with the type of person.
QLineEdit* campo(QWidget& tela, const char* nome)
{
    return tela.findChild<QLineEdit*>(QString::fromLatin1(nome));
}

// Signs in a user with the given level for each module. The view must be built after this call, as
// the tests do, and cleanup() signs the user out.
void usuario(const QMap<QString, int>& niveis)
{
    Usuarios::Usuario u;
    u.id = 7;
    u.login = QStringLiteral("teste");
    u.permissoes = niveis;
    Usuarios::definirAtual(u);
}

QStringList nomesDaLista(PessoasView& v)
{
    auto* t = v.findChild<QTableWidget*>("tabelaPessoas");
    QStringList nomes;
    for (int r = 0; r < t->rowCount(); ++r)
        nomes << t->item(r, 0)->text();
    // Sorted here so that the comparisons check who is in the list, whatever order the screen
    // uses.
    nomes.sort();
    return nomes;
}

// Duas donas de imóvel: a Loja (1, com CNPJ) e Ana (2, com CPF).
bool donos()
{
    // No properties are created; the two rows in imovel_proprietarios are enough to make both
    // people owners. What differs is the document, and the invoice tab depends on it.
    return sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES (1, "
                              "'Loja', '11.222.333/0001-81', 'PJ'), (2, 'Ana', '529.982.247-25', "
                              "'PF')"))
        && sql(QStringLiteral(
            "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 1), (2, 2)"));
}

} // namespace

// Each test opens its own database first and builds the view afterwards, so the view is destroyed
// while the database is still open. What the tests share is the module registration, the answers
// waiting for boxes and the signed-in user; cleanup() clears the last two.
class TestePessoasTela : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void salvarSoComMudanca();
    void tipoDePessoa();
    void papeisAutomaticos();
    void linhasDoPapel();
    void abaDeCreditoSemDireito();
    void abaDeCreditoNuncaMostraAAnterior();
    void portalPedeDireitoDeAlterar();
    void notaFiscalDoProprietario();
    void notaFiscalQueNaoLe_data();
    void notaFiscalQueNaoLe();
    void listaAoLado();
    void outraLinhaComMudancasPergunta();
    void modoEmbutido();
    void excluirPelaFicha();
    void verificacaoQueFalhaNaoExclui();
    void inativarEReativarPelaFicha();
    void inativacaoQueFalhaAvisa();
    void cepSemRespostaDevolveOBotao();
    void escolherPessoa();
    void escolhaCancelada();
    void abasDosOutrosModulosNaOrdem();
    void documentoPelaAcaoRegistrada();
};

// As abas de crédito, nota fiscal e portal e o documento vêm dos outros módulos,
// como no início do programa.
void TestePessoasTela::initTestCase()
{
    // Runs once, before the tests. They look inside the view for widgets these modules bring, such
    // as AbaCredito, rotuloNota and rotuloPortal, so the registration has to come before the first
    // view.
    Nfse::registrarNosCadastros();
    Chamados::registrarNosCadastros();
    Credito::registrarNosCadastros();
    DocumentosVindara::registrarNosCadastros();
}

void TestePessoasTela::cleanup()
{
    // An answer left waiting by a test that stopped early would otherwise be given to a box of the
    // next test.
    ApoioPessoas::cancelarTodos();
    Usuarios::sair();
}

void TestePessoasTela::salvarSoComMudanca()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana Lima')")));
    PessoasView v;
    QPushButton* salvar = botao(v, QStringLiteral("Salvar"));
    v.alterar(); // sem pessoa: nada
    QVERIFY(!v.editando());
    v.carregar(1);
    // Save is off while reading and, below, also right after entering edit mode: what turns it on
    // is a difference from the loaded data, not the mode.
    QVERIFY(!salvar->isEnabled());
    v.alterar();
    QVERIFY(!salvar->isEnabled());
    QLineEdit* nome = campo(v, "campoNome");
    nome->setText(QStringLiteral("Ana Limas"));
    QVERIFY(salvar->isEnabled());
    // The text is compared after the spaces are tidied: trimmed at the ends and reduced to one
    // between words, it is again "Ana Lima", the stored name.
    nome->setText(QStringLiteral("  Ana   Lima ")); // espaços não contam
    QVERIFY(!salvar->isEnabled());
    QVERIFY(!v.temMudancas());

    // The form has no pending changes at this point, so the new person opens without a question.
    v.novaPessoa();
    QVERIFY(!salvar->isEnabled());
    // These three act on a saved record, and a new person has none yet.
    QVERIFY(!botao(v, QStringLiteral("Inativar"))->isEnabled());
    QVERIFY(!botao(v, QStringLiteral("Excluir"))->isEnabled());
    QVERIFY(!botao(v, QStringLiteral("Documento..."))->isEnabled());
    // A name made of spaces does not count as filled in, while a single letter is enough.
    nome->setText(QStringLiteral(" "));
    QVERIFY(!salvar->isEnabled());
    nome->setText(QStringLiteral("B"));
    QVERIFY(salvar->isEnabled());
}

void TestePessoasTela::tipoDePessoa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    // isVisible() is false for any widget whose window was not shown, so a test that checks
    // visible fields has to call show() first.
    v.show();
    v.novaPessoa();
    QLineEdit* doc = campo(v, "campoDocumento");
    doc->setText(QStringLiteral("123.456.789-01"));
    auto* tipo = v.findChild<QComboBox*>("tipoPessoa");
    // Index 1 is the company and 0 the individual. Switching keeps the digits and lays them out
    // again: 12345678901 goes from 123.456.789-01 to 12.345.678/901.
    tipo->setCurrentIndex(1);
    QCOMPARE(doc->text(), QStringLiteral("12.345.678/901"));
    QVERIFY(!campo(v, "campoNascimento")->isVisible());
    QVERIFY(!campo(v, "campoProfissao")->isVisible());
    QVERIFY(v.findChildren<QLabel*>().end()
        != std::find_if(
            v.findChildren<QLabel*>().begin(), v.findChildren<QLabel*>().end(), [](QLabel* l) {
                return l->text() == QStringLiteral("Razão social:") && l->isVisible();
            }));
    // A máscara do CNPJ aceita letras nos 12 primeiros.
    doc->clear();
    // Typed key by key, without punctuation, so that the mask does the work. The 14 characters
    // split as 12, abc, 345, 01de and 35, and the letters come out in upper case.
    QTest::keyClicks(doc, QStringLiteral("12abc34501de35"));
    QCOMPARE(doc->text(), QStringLiteral("12.ABC.345/01DE-35"));
    tipo->setCurrentIndex(0);
    QVERIFY(campo(v, "campoNascimento")->isVisible());
    // The way back: 11 digits laid out as a company number must return to the individual's layout
    // without losing any.
    doc->setText(QStringLiteral("12.345.678/901"));
    tipo->setCurrentIndex(1);
    tipo->setCurrentIndex(0);
    QCOMPARE(doc->text(), QStringLiteral("123.456.789-01"));
}

void TestePessoasTela::papeisAutomaticos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Dona')")));
    QVERIFY(sql(
        QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 1)")));
    PessoasView v;
    v.carregar(1);
    // Role boxes are named "papel_" followed by the role code.
    QCheckBox* dono = v.findChild<QCheckBox*>("papel_proprietario");
    QCheckBox* fiador = v.findChild<QCheckBox*>("papel_fiador");
    QCheckBox* sozinho = caixa(v, QStringLiteral("o Vindara marca sozinho"));
    QVERIFY(dono->isChecked());
    // Off because the record is being read. After alterar() the boxes stay off for another reason:
    // the automatic mode is still ticked.
    QVERIFY(!dono->isEnabled());
    QCOMPARE(v.findChild<QLabel*>("vinculosPessoa")->text(),
        QStringLiteral("Vínculos: proprietário(a) de 1 imóvel."));
    v.alterar();
    QVERIFY(!fiador->isEnabled());
    // Leaving the automatic mode hands the boxes to the user, who here chooses the opposite of
    // what the data say.
    sozinho->setChecked(false);
    QVERIFY(fiador->isEnabled());
    fiador->setChecked(true);
    dono->setChecked(false);
    sozinho->setChecked(true); // volta ao que os dados dizem
    // The hand-made choice is thrown away: Dona owns a property, so the owner box is ticked again,
    // and the guarantor box, which has no contract behind it, is cleared.
    QVERIFY(dono->isChecked());
    QVERIFY(!fiador->isChecked());
    QVERIFY(!fiador->isEnabled());
}

void TestePessoasTela::linhasDoPapel()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    v.show();
    v.novaPessoa();
    // Fields on a tab that is not the current one count as not visible, so the tab has to be
    // opened before the checks.
    v.findChild<QTabWidget*>()->setCurrentIndex(aba(v, QStringLiteral("Papéis")));
    QVERIFY(!campo(v, "campoCreci")->isVisible());
    v.findChild<QCheckBox*>("papel_corretor")->setChecked(true);
    QVERIFY(campo(v, "campoCreci")->isVisible());
    // The photo belongs to the broker's lines, together with the CRECI, and not to the lawyer's.
    QVERIFY(v.findChild<QLabel*>("imagemFoto")->isVisible());
    QVERIFY(!campo(v, "campoOab")->isVisible());
    campo(v, "campoCreci")->setText(QStringLiteral("9-F"));
    v.findChild<QCheckBox*>("papel_corretor")->setChecked(false);
    QVERIFY(!campo(v, "campoCreci")->isVisible());
    // Unticking the role hides the line but keeps what was typed, so ticking it again by mistake
    // or on purpose costs nothing. The form still hands the value over, under "@creci".
    QCOMPARE(v.valoresDoFormulario().value("@creci"), QStringLiteral("9-F"));
    v.findChild<QCheckBox*>("papel_advogado")->setChecked(true);
    QVERIFY(campo(v, "campoOab")->isVisible());
}

void TestePessoasTela::abaDeCreditoSemDireito()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    // There is a query to show, so the tab is hidden below for lack of permission and not for lack
    // of data.
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa, consultado_em) "
                               "VALUES (1, 1, '2024-01-01')")));
    // Full access to people does not open the credit tab; its own level, 0 here, decides.
    usuario({{"pessoas", 3}, {"credito", 0}});
    PessoasView v;
    QVERIFY(!abaVisivel(v, QStringLiteral("Crédito")));
    v.carregar(1);
    QVERIFY(!abaVisivel(v, QStringLiteral("Crédito")));
    // The tab's widget exists even when hidden. It must not receive the person either, so that
    // nothing is loaded behind the hidden tab.
    QCOMPARE(v.findChild<AbaCredito*>()->pessoa(), 0);
    v.novaPessoa();
    QVERIFY(!abaVisivel(v, QStringLiteral("Crédito")));
}

void TestePessoasTela::abaDeCreditoNuncaMostraAAnterior()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa, consultado_em) "
                               "VALUES (1, 1, '2024-01-01')")));
    // Level 1 in credit is enough to see the tab.
    usuario({{"pessoas", 3}, {"credito", 1}});
    PessoasView v;
    auto* credito = v.findChild<AbaCredito*>();
    v.carregar(1);
    QVERIFY(abaVisivel(v, QStringLiteral("Crédito")));
    QCOMPARE(credito->pessoa(), 1);
    QCOMPARE(credito->consultasMostradas(), 1);
    v.novaPessoa();
    QVERIFY(abaVisivel(v, QStringLiteral("Crédito")));
    // The tab stays visible for a new person, so it has to be emptied: keeping Ana's id would show
    // her queries on someone else's record.
    QCOMPARE(credito->pessoa(), 0);
    QCOMPARE(credito->consultasMostradas(), 0);
}

void TestePessoasTela::portalPedeDireitoDeAlterar()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    // Access "b" expires later but is revoked, so the text must not show it. Noon UTC keeps the
    // expiry on the same day, 10/05/2030, in Brazilian local time.
    QVERIFY(
        sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, id_pessoa, expira_em, "
                           "criado_em, revogado) VALUES ('a', 'locador', 1, "
                           "'2030-05-10T12:00:00.000Z', '2024-01-02', 0), ('b', 'inquilino', 1, "
                           "'2031-01-01T12:00:00.000Z', '2024-01-01', 1)")));
    // Level 1 reads the state of the access but does not get the button; level 2, further down,
    // does.
    usuario({{"pessoas", 1}});
    {
        // The inner block destroys this view before the user changes, so the next one is built
        // with the new permissions.
        PessoasView v;
        v.show();
        v.carregar(1);
        v.findChild<QTabWidget*>()->setCurrentIndex(aba(v, QStringLiteral("Portal")));
        QVERIFY(!botao(v, QStringLiteral("Dar acesso ao portal..."))->isVisible());
        const QString texto = v.findChild<QLabel*>("rotuloPortal")->text();
        // Checking the end of the text also proves that no line for the revoked access follows.
        // The stored role "locador" is shown as owner.
        QVERIFY2(texto.endsWith(QStringLiteral(
                     "✅ Acesso de proprietário (autoriza os consertos), vale até 10/05/2030")),
            qPrintable(texto));
    }
    usuario({{"pessoas", 2}});
    PessoasView v;
    v.show();
    v.findChild<QTabWidget*>()->setCurrentIndex(aba(v, QStringLiteral("Portal")));
    QPushButton* portal = botao(v, QStringLiteral("Dar acesso ao portal..."));
    v.carregar(1);
    QVERIFY(portal->isVisible());
    QVERIFY(portal->isEnabled());
    v.alterar();
    // Even with permission, the button waits until editing ends. For a new person it is off as
    // well, since there is no id to give access to.
    QVERIFY(!portal->isEnabled());
    v.descartar();
    v.novaPessoa();
    QVERIFY(!portal->isEnabled());
    QCOMPARE(v.findChild<QLabel*>("rotuloPortal")->text(),
        QStringLiteral("Salve a pessoa primeiro; depois, dê o acesso ao portal aqui."));
}

void TestePessoasTela::notaFiscalDoProprietario()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(donos());
    PessoasView v;
    // Ana owns a property too, but with a CPF; the tab is for owners with a CNPJ.
    v.carregar(2);
    QVERIFY(!abaVisivel(v, QStringLiteral("Nota fiscal")));
    v.carregar(1);
    QVERIFY(abaVisivel(v, QStringLiteral("Nota fiscal")));
    QString texto = v.findChild<QLabel*>("rotuloNota")->text();
    // With no settings stored the tab still shows its summary, with a dash in place of the town.
    QVERIFY(texto.contains(QStringLiteral("ainda não escolhido")));
    QVERIFY(texto.contains(QStringLiteral("<b>Município (IBGE):</b> —")));
    // The settings of person 1 are stored under the key -11. The file name contains a tag and an
    // ampersand, to prove that it is escaped before it goes into the label.
    QVERIFY(
        sql(QStringLiteral("INSERT INTO nfse_config (id_grupo, ambiente, certificado_arquivo, "
                           "cod_municipio, serie, proximo_teste, proximo_producao) VALUES (-11, "
                           "'1', '/pasta/a<b>&.pfx', '4205407', '7', 3, 40)")));
    v.carregar(1);
    texto = v.findChild<QLabel*>("rotuloNota")->text();
    QVERIFY2(texto.contains(QStringLiteral("a&lt;b&gt;&amp;.pfx (a senha")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("<b>Ambiente:</b> Produção")));
    // The environment is "1", production, so the number shown is 40 and not the 3 of the tests.
    QVERIFY(texto.endsWith(QStringLiteral("<b>Série:</b> 7 · <b>próximo número:</b> 40")));
    // A série entra como texto: um "%1" nela não é trocado pelo número.
    QVERIFY(sql(QStringLiteral("UPDATE nfse_config SET serie = '%1' WHERE id_grupo = -11")));
    v.carregar(1);
    texto = v.findChild<QLabel*>("rotuloNota")->text();
    QVERIFY2(texto.endsWith(QStringLiteral("<b>Série:</b> %1 · <b>próximo número:</b> 40")),
        qPrintable(texto));
}

// Sem ler se a pessoa é proprietária com CNPJ, a aba da nota não some como se
// não fosse: aparece e diz o que não leu, sem os botões.
void TestePessoasTela::notaFiscalQueNaoLe_data()
{
    QTest::addColumn<qint64>("id");
    // Both rows must show the tab after the failure. The difference between them is whether it was
    // visible before and whether it stays once the table is back.
    QTest::newRow("proprietária com CNPJ") << qint64(1);
    QTest::newRow("pessoa física") << qint64(2);
}

void TestePessoasTela::notaFiscalQueNaoLe()
{
    QFETCH(qint64, id);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(donos());
    PessoasView v;
    v.show();
    v.carregar(id);
    QCOMPARE(abaVisivel(v, QStringLiteral("Nota fiscal")), id == 1);
    // Uma aba pede que a ficha refaça as abas (como depois de configurar a
    // nota), e a leitura falha nessa hora.
    const QList<PessoasExtensoes::Aba*> extras = v.findChildren<PessoasExtensoes::Aba*>();
    // Guards the first() below, which needs a list that is not empty.
    QVERIFY(!extras.isEmpty());
    QVERIFY(sql(QStringLiteral("ALTER TABLE imovel_proprietarios RENAME TO ip_fora")));
    // Any of the extra tabs can ask for the refresh; the test sends the signal in its place. The
    // record is not loaded again, so the failure reaches just the tabs.
    emit extras.first()->pedirAtualizacao();
    // Holds for the individual too: while ownership cannot be read, the view cannot tell that the
    // tab should be hidden.
    QVERIFY(abaVisivel(v, QStringLiteral("Nota fiscal")));
    v.findChild<QTabWidget*>()->setCurrentIndex(aba(v, QStringLiteral("Nota fiscal")));
    const QString texto = v.findChild<QLabel*>("rotuloNota")->text();
    QVERIFY2(texto.startsWith(
                 QStringLiteral("Não foi possível ler se esta pessoa é proprietária com CNPJ: ")),
        qPrintable(texto));
    // No part of the usual summary may appear beside the warning, or it would look as if the
    // settings had been read.
    QVERIFY(!texto.contains(QStringLiteral("Ambiente")));
    QVERIFY(!botao(v, QStringLiteral("Configurar a nota..."))->isEnabled());
    QVERIFY(!botao(v, QStringLiteral("Testar o certificado"))->isEnabled());
    // De volta a tabela, a aba volta a ser a de quem é (ou não é) dono.
    QVERIFY(sql(QStringLiteral("ALTER TABLE ip_fora RENAME TO imovel_proprietarios")));
    // Loading again is enough to recover; the failure must not leave the tab or its buttons stuck.
    v.carregar(id);
    QCOMPARE(abaVisivel(v, QStringLiteral("Nota fiscal")), id == 1);
    if (id == 1) {
        QVERIFY(v.findChild<QLabel*>("rotuloNota")
                    ->text()
                    .contains(QStringLiteral("<b>Ambiente:</b>")));
        QVERIFY(botao(v, QStringLiteral("Configurar a nota..."))->isEnabled());
    }
}

void TestePessoasTela::listaAoLado()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Each person is found in a different way: Ana by mobile, Bia by document, Caio by name or
    // e-mail. Duda is inactive and stays out until the box is ticked.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, email, ativo) VALUES "
        "(1, 'Ana', '', '(49) 99999-0000', '', 1), (2, 'Bia', '999.990.000-00', '', '', 1), "
        "(3, 'Caio', '', '', 'caio@x.com', 1), (4, 'Duda', '', '', '', 0)")));
    PessoasView v;
    v.show();
    QCOMPARE(nomesDaLista(v), QStringList({"Ana", "Bia", "Caio"}));
    campo(v, "buscaPessoas")->setText(QStringLiteral("9999"));
    // The search compares digits alone. In Bia's document the run 9999 exists just after the dot
    // is dropped: 999.990 becomes 999990.
    QCOMPARE(nomesDaLista(v), QStringList({"Ana", "Bia"}));
    campo(v, "buscaPessoas")->setText(QStringLiteral("caio"));
    QCOMPARE(nomesDaLista(v), QStringList({"Caio"}));
    campo(v, "buscaPessoas")->clear();
    caixa(v, QStringLiteral("Mostrar também as inativas"))->setChecked(true);
    // Inactive people carry the suffix in the list text itself, so the expected name includes it.
    QCOMPARE(nomesDaLista(v), QStringList({"Ana", "Bia", "Caio", "Duda (inativa)"}));

    // A seleção carrega a pessoa; a recarga mantém a linha sem carregar de novo.
    auto* tabela = v.findChild<QTableWidget*>("tabelaPessoas");
    tabela->selectRow(1);
    // Each row keeps the person's id in the first cell. Comparing with it avoids assuming who is
    // on row 1.
    QCOMPARE(v.idAtual(), tabela->item(1, 0)->data(Qt::UserRole).toLongLong());
    const qint64 id = v.idAtual();
    v.recarregarLista(id);
    // Reloading rebuilds the rows, so the selection is put back by id and not by row number.
    QCOMPARE(tabela->item(tabela->currentRow(), 0)->data(Qt::UserRole).toLongLong(), id);
}

void TestePessoasTela::outraLinhaComMudancasPergunta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')")));
    PessoasView v;
    v.show();
    auto* tabela = v.findChild<QTableWidget*>("tabelaPessoas");
    tabela->selectRow(0);
    QCOMPARE(v.idAtual(), 1);
    v.alterar();
    campo(v, "campoNome")->setText(QStringLiteral("Ana Maria"));
    // The answer has to be ready before the selection changes, because the question opens during
    // selectRow().
    auto pergunta = responder(QStringLiteral("Cancelar"));
    tabela->selectRow(1);
    QVERIFY(pergunta->vista);
    // Cancelling keeps everything: the person, edit mode and the typed name. The table had already
    // moved to the other row, so its selection must go back to match the form.
    QCOMPARE(v.idAtual(), 1);
    QVERIFY(v.editando());
    QCOMPARE(campo(v, "campoNome")->text(), QStringLiteral("Ana Maria"));
    QCOMPARE(tabela->item(tabela->currentRow(), 0)->data(Qt::UserRole).toLongLong(), 1);

    // "Nova pessoa" com mudanças também pergunta.
    responder(QStringLiteral("Cancelar"));
    // The button goes through the same question; without it the new form would wipe the typed
    // name.
    botao(v, QStringLiteral("Nova pessoa"))->click();
    QCOMPARE(v.idAtual(), 1);
    QCOMPARE(campo(v, "campoNome")->text(), QStringLiteral("Ana Maria"));
}

void TestePessoasTela::modoEmbutido()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView livre;
    QCOMPARE(livre.barraDeBotoes(), nullptr);
    PessoasView v;
    // Set before the view is shown. It gives the host the button bar through barraDeBotoes(),
    // which is null in a free view.
    v.modoEmbutido();
    v.show();
    QVERIFY(v.barraDeBotoes() != nullptr);
    QVERIFY(!v.findChild<QLabel*>("tituloTela")->isVisible());
    QVERIFY(!v.findChild<QTableWidget*>("tabelaPessoas")->isVisible());
    // The actions that remove someone from the register disappear, while editing stays available.
    QVERIFY(!botao(v, QStringLiteral("Inativar"))->isVisible());
    QVERIFY(!botao(v, QStringLiteral("Excluir"))->isVisible());
    QVERIFY(botao(v, QStringLiteral("Alterar"))->isVisible());
}

void TestePessoasTela::excluirPelaFicha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(
        sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia <b>')")));
    // Having been in a contract is enough to block the deletion, even though contract 5 itself is
    // not in the database.
    QVERIFY(sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                               "VALUES (5, 1, 'locatario')")));
    QVERIFY(
        sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel) VALUES (2, 'socio')")));
    PessoasView v;
    QSignalSpy mudou(&v, &PessoasView::mudou);
    auto recusa = responder(QMessageBox::Ok);
    // Refused without a yes-or-no question: the single box explains the reason and offers
    // "Inativar" instead, and nothing is announced by the signal.
    v.excluirRegistro(1);
    QVERIFY(recusa->vista);
    QCOMPARE(recusa->titulo, QStringLiteral("Excluir"));
    QCOMPARE(recusa->texto,
        QStringLiteral(
            "Esta pessoa não pode ser apagada: já esteve num contrato de locação. O "
            "histórico ficaria sem dono.\n\nUse \"Inativar\": ela sai da lista e nada se perde."));
    QCOMPARE(mudou.count(), 0);

    auto nao = responder(QMessageBox::No);
    v.excluirRegistro(2);
    // The name goes into rich text, so the tag in it has to show up escaped.
    QCOMPARE(nao->texto,
        QStringLiteral("Apagar <b>Bia &lt;b&gt;</b> do cadastro?<br><br>Isso não tem volta."));
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = 2")), 1);

    responder(QMessageBox::Yes);
    v.excluirRegistro(2);
    // The spy has been counting since the start, so 1 also confirms that the refusal and the "No"
    // sent nothing.
    QCOMPARE(mudou.count(), 1);
    QCOMPARE(v.idAtual(), 0);
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = 2")), 0);
    // The stored roles go together with the person, so no row is left pointing at an id that no
    // longer exists.
    QCOMPARE(contar(QStringLiteral("pessoa_papeis"), QStringLiteral("id_pessoa = 2")), 0);
    QCOMPARE(
        v.titulo(), QStringLiteral("Escolha uma pessoa na lista, ou clique em \"Nova pessoa\"."));
}

void TestePessoasTela::verificacaoQueFalhaNaoExclui()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    // Breaks one of the tables the link check reads. Ana has no links, but the program cannot know
    // that now, so it must refuse instead of deleting.
    QVERIFY(sql(QStringLiteral("ALTER TABLE portal_acessos RENAME TO portal_fora")));
    PessoasView v;
    auto aviso = responder(QMessageBox::Ok);
    v.excluirRegistro(1);
    QVERIFY(aviso->vista);
    QVERIFY(aviso->texto.startsWith(QStringLiteral("Não foi possível verificar os vínculos: ")));
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = 1")), 1);
}

void TestePessoasTela::inativarEReativarPelaFicha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')")));
    QVERIFY(sql(
        QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 1)")));
    PessoasView v;
    v.show();
    QSignalSpy mudou(&v, &PessoasView::mudou);
    auto pergunta = responder(QMessageBox::Yes);
    v.mudarAtivoRegistro(1);
    QCOMPARE(pergunta->titulo, QStringLiteral("Inativar"));
    // The warning uses the same wording as the links summary. Bia, who has no links, gets the
    // question without it.
    QVERIFY(pergunta->texto.endsWith(QStringLiteral(
        "<br><br>Atenção: esta pessoa ainda tem vínculos (proprietário(a) de 1 imóvel).")));
    QCOMPARE(mudou.count(), 1);
    // The list hides inactive people, so the form lets go of the person as well.
    QCOMPARE(v.idAtual(), 0); // saiu da lista
    QCOMPARE(nomesDaLista(v), QStringList({"Bia"}));

    pergunta = responder(QMessageBox::Yes);
    v.mudarAtivoRegistro(2);
    QVERIFY(!pergunta->texto.contains(QStringLiteral("Atenção")));
    // With the inactive shown, the person can be loaded again and the button reads "Reativar".
    caixa(v, QStringLiteral("Mostrar também as inativas"))->setChecked(true);
    v.carregar(1);
    QCOMPARE(v.titulo(), QStringLiteral("Ana  (inativa)"));
    QCOMPARE(botao(v, QStringLiteral("Reativar")) != nullptr, true);
    // Reactivating takes nothing away, so no answer is prepared here. The person stays open and
    // the suffix leaves the title.
    v.mudarAtivo(); // reativa sem perguntar
    QCOMPARE(v.idAtual(), 1);
    QCOMPARE(v.titulo(), QStringLiteral("Ana"));
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 1")).toInt(), 1);
}

void TestePessoasTela::inativacaoQueFalhaAvisa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    // The trigger aborts any update of ativo while reads keep working, so the failure happens
    // exactly at the write, after the user has said yes.
    QVERIFY(sql(QStringLiteral("CREATE TRIGGER teste BEFORE UPDATE OF ativo ON pessoas BEGIN "
                               "SELECT RAISE(ABORT, 'banco travado'); END")));
    PessoasView v;
    QSignalSpy mudou(&v, &PessoasView::mudou);
    v.carregar(1);
    // Two boxes are expected: the question at 0 and the failure notice at 1.
    const auto caixas = ApoioPessoas::responderEmSequencia({QMessageBox::Yes, QMessageBox::Ok});
    v.mudarAtivo();
    QVERIFY(caixas.at(1)->vista);
    QCOMPARE(caixas.at(1)->titulo, QStringLiteral("Inativar"));
    QVERIFY2(
        caixas.at(1)->texto.startsWith(QStringLiteral("Não foi possível inativar a pessoa:\n")),
        qPrintable(caixas.at(1)->texto));
    QVERIFY(caixas.at(1)->texto.contains(QStringLiteral("banco travado")));
    // A failed change must look like no change: no signal, the same person on screen and ativo
    // still 1 in the database.
    QCOMPARE(mudou.count(), 0);
    QCOMPARE(v.idAtual(), 1);
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 1")).toInt(), 1);
}

void TestePessoasTela::cepSemRespostaDevolveOBotao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    auto sim = Apoio::iniciarSimulador();
    QVERIFY(sim);
    // Points the postcode service at the local simulator, which is scripted below not to answer.
    qputenv("VINDARA_CEP_URL", (sim->url() + QStringLiteral("/cep")).toUtf8());
    Simulador::Resposta mudo;
    mudo.falha = Simulador::Falha::SemResposta;
    sim->roteirizar(QStringLiteral("/cep"), mudo, -1);
    // A short limit, so that the test does not sit through the normal wait for an answer that will
    // not come.
    Cep::definirLimite(300);
    PessoasView v;
    v.novaPessoa();
    campo(v, "campoCep")->setText(QStringLiteral("88010-001"));
    QPushButton* buscar = botao(v, QStringLiteral("Buscar endereço"));
    auto caixa = responder(QMessageBox::Ok);
    buscar->click();
    // The click returns before the query ends, and the caption shows that it is running.
    QCOMPARE(buscar->text(), QStringLiteral("Buscando..."));
    // Waits for the box, which appears when the limit runs out. By then the button must have its
    // caption back and be enabled, so the user can try again.
    QVERIFY(Apoio::esperar([&] { return caixa->vista; }));
    QCOMPARE(caixa->texto,
        QStringLiteral("Não foi possível consultar o serviço de CEP agora (sem resposta). "
                       "Preencha o endereço à mão."));
    QCOMPARE(buscar->text(), QStringLiteral("Buscar endereço"));
    QVERIFY(buscar->isEnabled());
    Cep::definirLimite(0);
}

void TestePessoasTela::escolherPessoa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, ativo) VALUES "
        "(1, 'Ana', '123.456.789-09', '', 1), (2, 'Bruno', '', '(49) 95678-0000', 1), "
        "(3, 'Carla', '', '', 1), (4, 'Ana Velha', '', '', 0)")));
    QVERIFY(
        sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel) VALUES (3, 'corretor')")));
    QStringList nomes;
    bool negrito = false;
    bool ligadoAposSelecionar = false;
    bool desligadoAoDigitar = false;
    QString titulo;
    // Prepared before escolher(), which does not return while the dialog is open. What the dialog
    // shows is copied to the local variables and compared after it closes.
    ApoioPessoas::quandoAbrir(
        [&](QWidget* dialogo) {
            titulo = dialogo->windowTitle();
            auto* tabela = dialogo->findChild<QTableWidget*>("tabelaEscolha");
            for (int r = 0; r < tabela->rowCount(); ++r)
                nomes << tabela->item(r, 0)->text();
            negrito = tabela->item(0, 0)->font().bold();
            QPushButton* escolher = botao(*dialogo, QStringLiteral("Escolher"));
            tabela->selectRow(1);
            ligadoAposSelecionar = escolher->isEnabled();
            // Typing rebuilds the list and drops the selection, so "Escolher" must turn off or it
            // could accept a row that is no longer chosen. The digits 567 are in Ana's document
            // (12345678909) and in Bruno's mobile (49956780000).
            QTest::keyClicks(dialogo->findChild<QLineEdit*>("buscaEscolha"), QStringLiteral("567"));
            desligadoAoDigitar = !escolher->isEnabled();
            QCOMPARE(tabela->rowCount(), 2); // documento e celular
            tabela->selectRow(1); // o primeiro clique do duplo seleciona
            // The signal is sent directly, without a mouse, so the row has to be selected first,
            // as a real first click would do.
            tabela->cellDoubleClicked(1, 0);
        },
        nullptr, &QDialog::staticMetaObject);
    const qint64 id = Pessoas::escolher(
        nullptr, QStringLiteral("Escolha o corretor"), 0, QStringLiteral("corretor"));
    QCOMPARE(titulo, QStringLiteral("Escolha o corretor"));
    // Carla comes first because she has the role, and the label says so. The inactive Ana Velha is
    // not offered.
    QCOMPARE(nomes, QStringList({"Carla  (corretor)", "Ana", "Bruno"}));
    QVERIFY(negrito);
    QVERIFY(ligadoAposSelecionar);
    QVERIFY(desligadoAoDigitar);
    // Bruno can be chosen without being a broker: the role sorts and highlights people, it does
    // not restrict the choice.
    QCOMPARE(id, 2);
}

void TestePessoasTela::escolhaCancelada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    ApoioPessoas::quandoAbrir(
        [](QWidget* dialogo) {
            // A row is selected on purpose: leaving with Esc must return 0 even then.
            dialogo->findChild<QTableWidget*>("tabelaEscolha")->selectRow(0);
            QTest::keyClick(dialogo, Qt::Key_Escape);
        },
        nullptr, &QDialog::staticMetaObject);
    QCOMPARE(Pessoas::escolher(nullptr, QStringLiteral("Pessoa")), 0);
}

void TestePessoasTela::abasDosOutrosModulosNaOrdem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    auto* abas = v.findChild<QTabWidget*>();
    QStringList titulos;
    for (int i = 0; i < abas->count(); ++i)
        titulos << abas->tabText(i);
    // The count includes hidden tabs, so the invoice tab is here although no person is loaded. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(titulos,
        (QStringList{QStringLiteral("Dados"), QStringLiteral("Papéis"),
            QStringLiteral("Dados para pagar"), QStringLiteral("Nota fiscal"),
            QStringLiteral("Portal"), QStringLiteral("Crédito")}));
}

void TestePessoasTela::documentoPelaAcaoRegistrada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (3, ' Ana Lima ')")));
    qint64 idRecebido = 0;
    QString rotuloRecebido;
    // Takes the place of the document action for this test, to see what the button hands over. The
    // name is stored with spaces around it and must arrive trimmed.
    PessoasExtensoes::registrarAcao(
        PessoasExtensoes::acaoDocumento, [&](QWidget*, qint64 id, const QString& rotulo) {
            idRecebido = id;
            rotuloRecebido = rotulo;
        });
    PessoasView v;
    v.carregar(3);
    QPushButton* documento = botao(v, QStringLiteral("Documento..."));
    QVERIFY(documento->isEnabled());
    documento->click();
    QCOMPARE(idRecebido, 3);
    QCOMPARE(rotuloRecebido, QStringLiteral("Ana Lima"));
    // The action registered above refers to local variables of this test, so the module registers
    // its own again before they go away.
    DocumentosVindara::registrarNosCadastros();
}

QTEST_MAIN(TestePessoasTela)
#include "tst_pessoas_tela.moc"
