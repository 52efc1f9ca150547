// Ficha da pessoa: a ordem da conferência e o que o salvar grava nas quatro tabelas.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Fmt.h"
#include "ImagensHostis.h"
#include "PessoasView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ApoioPessoas::botao;
using ApoioPessoas::contar;
using ApoioPessoas::responder;
using ApoioPessoas::sql;
using ApoioPessoas::valor;

namespace {

// Both numbers have correct check digits. For the CPF, the weights 10 to 2 over 529982247 add up
// to 295; 295 mod 11 is 9, and 11 - 9 gives the 2. The second digit comes from 347 mod 11 = 6,
// giving 5. The data rows get an invalid number by changing just the last digit.
const QString kCpf = QStringLiteral("529.982.247-25");
const QString kCnpj = QStringLiteral("11.222.333/0001-81");

// Preenche campos pelo nome do objeto: texto nos campos, dado nas listas,
// "1"/"0" nas caixas de marcar.
void preencher(PessoasView& v, const QVariantMap& campos)
{
    // QVariantMap goes through its keys in sorted order, not in the order written in the test:
    // campo... comes first, then papel_..., then tipo.... A test that needs one field set before
    // another has to call preencher twice.
    for (auto it = campos.cbegin(); it != campos.cend(); ++it) {
        // The type of the widget found under the name decides how the value is applied. In a list,
        // findData gives -1 for an unknown value and the selection is cleared without a warning. A
        // name that fits no widget logs a warning and the test goes on, so look at the log when a
        // field seems ignored.
        if (auto* c = v.findChild<QLineEdit*>(it.key()))
            c->setText(it.value().toString());
        else if (auto* combo = v.findChild<QComboBox*>(it.key()))
            combo->setCurrentIndex(combo->findData(it.value()));
        else if (auto* caixa = v.findChild<QCheckBox*>(it.key()))
            caixa->setChecked(it.value().toString() == QLatin1String("1"));
        else
            qWarning() << "campo desconhecido" << it.key();
    }
}

// The picture is 640 × 480, not square, so that fotoMantidaERemovida can tell that the form turned
// it into 400 × 400.
QString fotoDeTeste(const QTemporaryDir& pasta, const QColor& cor)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(cor);
    // The file is named after the colour without its #, so red becomes ff0000.png. Two colours in
    // the same folder give two files and do not overwrite each other.
    const QString arquivo = pasta.filePath(cor.name().mid(1) + QStringLiteral(".png"));
    img.save(arquivo);
    return arquivo;
}

} // namespace

// Drives PessoasView from outside: fills the widgets by object name, calls the view's methods or
// clicks its buttons, and reads the tables back by SQL. Where a message box is expected, responder
// is called before the action that opens it, because the box waits for an answer; the object it
// returns then tells whether the box appeared and with which text.
class TestePessoasFicha : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row too. An answer prepared for a box that did not open must not remain
    // waiting and press a button in the next test.
    void cleanup() { ApoioPessoas::cancelarTodos(); }
    void validarNaOrdem_data();
    void validarNaOrdem();
    void pessoaFisicaSoComNome();
    void empresaGravaNulos();
    void papeisManuais();
    void marcacaoManualDosAutomaticos();
    void fotoMantidaERemovida();
    void fotoQueMenteNoCabecalho();
    void documentoRepetidoRespondidoNao();
    void documentoQueNaoSeConfere();
    void pagamentoQueFalhaAvisaEGuardaAPessoa();
    void pessoaQueNaoGravaFicaEmEdicao();
    void sairComMudancas();
    void leituraQueFalhaAvisaEMantemAFicha_data();
    void leituraQueFalhaAvisaEMantemAFicha();
    void vinculosQueNaoLeem_data();
    void vinculosQueNaoLeem();
};

// An empty mensagem means that the form must be accepted, and then foco is empty too. The number
// at the start of a row's name is the position of that rule in the order of checking.
void TestePessoasFicha::validarNaOrdem_data()
{
    QTest::addColumn<QVariantMap>("campos");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    const QVariantMap pj{{"tipoPessoa", "PJ"}};
    // The base map is received by value, so pj stays unchanged for the next rows. insert replaces
    // a key that already exists, so the additions win over the base.
    const auto com = [](QVariantMap base, const QVariantMap& mais) {
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    // Replaces the good name that validarNaOrdem fills in first. Two spaces count as an empty
    // name.
    QTest::newRow("1 nome") << QVariantMap{{"campoNome", "  "}} << "Preencha o nome."
                            << "campoNome";
    QTest::newRow("1 razão social") << com(pj, {{"campoNome", ""}}) << "Preencha a razão social."
                                    << "campoNome";
    QTest::newRow("2 cnpj") << com(pj, {{"campoDocumento", "11.222.333/0001-80"}})
                            << "O CNPJ não confere. Confira os números."
                            << "campoDocumento";
    QTest::newRow("3 cpf") << QVariantMap{{"campoDocumento", "529.982.247-24"}}
                           << "O CPF não confere. Confira os números."
                           << "campoDocumento";
    // The date has the right shape but does not exist in the calendar, so checking the format
    // alone would let it through.
    QTest::newRow("4 nascimento") << QVariantMap{{"campoNascimento", "31/02/2020"}}
                                  << "A data de nascimento não é válida (dd/mm/aaaa)."
                                  << "campoNascimento";
    // A company has no date of birth: the impossible date is ignored here, and empresaGravaNulos
    // shows that the column is saved as NULL.
    QTest::newRow("4 empresa não confere nascimento")
        << com(pj, {{"campoNascimento", "99/99/9999"}}) << ""
        << "";
    QTest::newRow("5 uf") << QVariantMap{{"campoUf", "XX"}} << "A UF não existe (ex.: SC, PR, RS)."
                          << "campoUf";
    QTest::newRow("6 email") << QVariantMap{{"campoEmail", "fulano@"}}
                             << "O e-mail não parece certo (ex.: nome@provedor.com.br)."
                             << "campoEmail";
    const QString par = QStringLiteral(
        "Escolha o tipo da chave PIX e preencha a chave (ou deixe os dois em branco).");
    // The half-filled pair sends the focus to the key in both directions, even in the next row,
    // where the missing half is the type.
    QTest::newRow("7 tipo sem chave")
        << QVariantMap{{"tipoPix", "email"}} << par << "campoChavePix";
    QTest::newRow("7 chave sem tipo")
        << QVariantMap{{"campoChavePix", "x@y.com"}} << par << "campoChavePix";
    const QString naoConfere
        = QStringLiteral("A chave PIX não confere com o tipo escolhido. Confira.");
    // Digits are what count, without spaces, brackets, hyphen or plus sign. 9999-0000 has 8 and is
    // refused; (49) 99999-0000 has 2 + 9 = 11 and passes; with +55 in front there are 13, which
    // pass too.
    QTest::newRow("8 celular 8 dígitos")
        << QVariantMap{{"tipoPix", "celular"}, {"campoChavePix", "9999-0000"}} << naoConfere
        << "campoChavePix";
    QTest::newRow("8 celular 11 dígitos")
        << QVariantMap{{"tipoPix", "celular"}, {"campoChavePix", "(49) 99999-0000"}} << ""
        << "";
    QTest::newRow("8 celular 13 dígitos")
        << QVariantMap{{"tipoPix", "celular"}, {"campoChavePix", "+55 49 99999-0000"}} << ""
        << "";
    QTest::newRow("8 cpf") << QVariantMap{{"tipoPix", "cpf"}, {"campoChavePix", "123"}}
                           << naoConfere << "campoChavePix";
    // The number is a valid CNPJ, so the refusal comes from the chosen type: the key is checked
    // against that type and not against both kinds of document.
    QTest::newRow("8 cnpj no cpf") << QVariantMap{{"tipoPix", "cpf"}, {"campoChavePix", kCnpj}}
                                   << naoConfere << "campoChavePix";
    QTest::newRow("8 cnpj serve") << QVariantMap{{"tipoPix", "cnpj"}, {"campoChavePix", kCnpj}}
                                  << ""
                                  << "";
    QTest::newRow("8 email") << QVariantMap{{"tipoPix", "email"}, {"campoChavePix", "a@b"}}
                             << naoConfere << "campoChavePix";
    // This type has no format check in the form: a filled key is enough, even a single question
    // mark.
    QTest::newRow("8 aleatória") << QVariantMap{{"tipoPix", "aleatoria"}, {"campoChavePix", "?"}}
                                 << ""
                                 << "";
    // Repeated digits satisfy the check-digit sum: with all ones, the weights 10 to 2 give 54, 54
    // mod 11 is 10, and 11 - 10 = 1; the second digit gives 65 and also ends in 1. Refusing this
    // number therefore needs a rule of its own, and the row protects it.
    QTest::newRow("9 titular") << QVariantMap{{"campoDocTitular", "111.111.111-11"}}
                               << "O CPF/CNPJ do titular da conta não confere."
                               << "campoDocTitular";
    // Two digits of DDD plus 8 make 10, one short of the 11 required. The field differs from the
    // PIX key, where the 13 digits with the country code are also tested.
    QTest::newRow("10 celular") << QVariantMap{{"campoCelular",
        "(49) 9999-0000"}} << "O celular precisa do DDD e dos 9 dígitos (ex.: (49) 99999-0000)."
                                << "campoCelular";
    // Dois campos errados: vale o primeiro da ordem.
    QTest::newRow("ordem: e-mail antes do celular")
        << QVariantMap{{"campoEmail", "x"}, {"campoCelular", "1"}}
        << "O e-mail não parece certo (ex.: nome@provedor.com.br)."
        << "campoEmail";
    // The PIX type without a key is wrong as well, but the UF comes earlier in the order and so
    // gives the message and the focus.
    QTest::newRow("ordem: UF antes do PIX") << QVariantMap{{"campoUf", "ZZ"}, {"tipoPix", "email"}}
                                            << "A UF não existe (ex.: SC, PR, RS)."
                                            << "campoUf";
    // Gathers the accepted borders: UF in lower case, 29 February in 2000 (a leap year, being
    // divisible by 400), and a CNPJ as account holder for a person who is not a company.
    QTest::newRow("tudo certo") << QVariantMap{{"campoDocumento", kCpf}, {"campoUf", "sc"},
        {"campoCelular", "(49) 99999-0000"}, {"campoDocTitular", kCnpj},
        {"campoNascimento", "29/02/2000"}}
                                << ""
                                << "";
}

void TestePessoasFicha::validarNaOrdem()
{
    QFETCH(QVariantMap, campos);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    v.novaPessoa();
    // Starts from a name that passes, so a row needs to carry just the fields it tests. The second
    // call comes later and may overwrite the name, as the first rows do.
    preencher(v, {{"campoNome", "Fulana de Tal"}});
    preencher(v, campos);
    QString texto;
    QWidget* campo = nullptr;
    // The return value and the text have to agree: true exactly when the row expects no message.
    QCOMPARE(v.validar(&texto, &campo), mensagem.isEmpty());
    QCOMPARE(texto, mensagem);
    // campo starts null and has to stay null when the form is accepted; that case becomes an empty
    // name, to match the empty foco.
    QCOMPARE(campo ? campo->objectName() : QString(), foco);
}

void TestePessoasFicha::pessoaFisicaSoComNome()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    // The spy has to exist before salvar, as it records just the signals sent after its creation.
    // One signal is expected for the whole save, although several tables are written.
    QSignalSpy mudou(&v, &PessoasView::mudou);
    v.novaPessoa();
    // The spaces are part of the test: the ends are trimmed and the inner runs become one space,
    // giving Maria da Silva in the table and in the title.
    preencher(v, {{"campoNome", "  Maria   da  Silva "}});
    QVERIFY(v.salvar());
    QCOMPARE(mudou.count(), 1);
    QVERIFY(!v.editando());
    const qint64 id = v.idAtual();
    QVERIFY(id > 0);
    QSqlQuery q;
    QVERIFY(q.exec(
        QStringLiteral("SELECT nome, nascimento, cpf_cnpj, nacionalidade, avisar_email, "
                       "avisar_whats, ativo, criado_em, tipo_pessoa FROM pessoas WHERE id = %1")
            .arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Maria da Silva"));
    // The two empty fields are stored differently: the birth date as NULL and the document as an
    // empty text. toString() gives an empty text for both, so isNull() is what tells them apart.
    QVERIFY(q.value(1).isNull());
    QVERIFY(!q.value(2).isNull());
    QCOMPARE(q.value(2).toString(), QString());
    QCOMPARE(q.value(3).toString(), QStringLiteral("brasileira"));
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 1);
    // The time depends on the clock, so just its format is checked; a text in another format would
    // give an invalid date.
    QVERIFY(QDateTime::fromString(q.value(7).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .isValid());
    QCOMPARE(q.value(8).toString(), QStringLiteral("PF"));
    // In SQLite, joining with NULL gives NULL. Reading exactly 0|| therefore proves that the
    // payment row exists, that fornecedor is 0, and that servico and pix_tipo are empty texts and
    // not NULL.
    QCOMPARE(valor(QStringLiteral("SELECT fornecedor || '|' || servico || '|' || pix_tipo FROM "
                                  "pessoas_pagamento WHERE id_pessoa = ?"),
                 {id})
                 .toString(),
        QStringLiteral("0||"));
    QCOMPARE(contar(QStringLiteral("pessoa_papeis"), QStringLiteral("id_pessoa = ?"), {id}), 0);
    QCOMPARE(contar(QStringLiteral("pessoa_foto"), QStringLiteral("id_pessoa = ?"), {id}), 0);
    QCOMPARE(v.titulo(), QStringLiteral("Maria da Silva"));
}

void TestePessoasFicha::empresaGravaNulos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // The row begins with the four personal columns filled, so the NULLs found at the end were
    // written by the save and were not there from the start.
    QVERIFY(sql(
        QStringLiteral("INSERT INTO pessoas (id, nome, nascimento, estado_civil, profissao, "
                       "nacionalidade) VALUES (5, 'Loja', '1990-05-01', 'casado(a)', 'x', 'y')")));
    PessoasView v;
    v.abrirPessoa(5, true);
    QVERIFY(v.editando());
    // The table keeps 1990-05-01 and the form shows 01/05/1990. A day and month that differ would
    // reveal a swap between the two.
    QCOMPARE(v.findChild<QLineEdit*>("campoNascimento")->text(), QStringLiteral("01/05/1990"));
    preencher(v, {{"tipoPessoa", "PJ"}, {"campoDocumento", kCnpj}});
    QVERIFY(v.salvar());
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT tipo_pessoa, cpf_cnpj, nascimento, estado_civil, "
                                  "profissao, nacionalidade FROM pessoas WHERE id = 5")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("PJ"));
    QCOMPARE(q.value(1).toString(), kCnpj);
    // Columns 2 to 5 of the query are nascimento, estado_civil, profissao and nacionalidade. The
    // number in the message tells which one kept its value.
    for (int i = 2; i < 6; ++i)
        QVERIFY2(q.value(i).isNull(), qPrintable(QString::number(i)));
}

void TestePessoasFicha::papeisManuais()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    PessoasView v;
    v.novaPessoa();
    // The spaces around the CRECI have to be trimmed on saving. papel_fornecedor looks like the
    // other roles but is stored elsewhere: in the fornecedor column of pessoas_pagamento, not in
    // pessoa_papeis.
    preencher(v,
        {{"campoNome", "Corretora"}, {"papel_corretor", "1"}, {"campoCreci", " 123-F "},
            {"papel_advogado", "1"}, {"campoOab", "SC 9"}, {"papel_socio", "1"},
            {"papel_fornecedor", "1"}});
    QVERIFY(v.salvar());
    const qint64 id = v.idAtual();
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT papel, registro FROM pessoa_papeis WHERE id_pessoa = %1 "
                                  "ORDER BY papel")
                       .arg(id)));
    QStringList linhas;
    // NULL is written out by name because an empty registro would otherwise look the same. The
    // partner has no registration number, so socio=NULL is expected and not a lone equals sign.
    while (q.next())
        linhas << q.value(0).toString() + QLatin1Char('=')
                + (q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString());
    QCOMPARE(linhas, QStringList({"advogado=SC 9", "corretor=123-F", "socio=NULL"}));
    QCOMPARE(
        valor(QStringLiteral("SELECT fornecedor FROM pessoas_pagamento WHERE id_pessoa = ?"), {id})
            .toInt(),
        1);

    // The second save starts from three stored roles and unmarks two. One row must remain,
    // advogado, which shows that the save removes what was unmarked and keeps what was not
    // touched.
    v.alterar();
    preencher(v, {{"papel_corretor", "0"}, {"papel_socio", "0"}});
    QVERIFY(v.salvar());
    QVERIFY(q.exec(QStringLiteral("SELECT papel FROM pessoa_papeis WHERE id_pessoa = %1").arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("advogado"));
    QVERIFY(!q.next());
}

void TestePessoasFicha::marcacaoManualDosAutomaticos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (8, 'Inquilina futura')")));
    PessoasView v;
    v.abrirPessoa(8, true);
    QCheckBox* inquilino = v.findChild<QCheckBox*>("papel_inquilino");
    QVERIFY(!inquilino->isEnabled()); // "o Vindara marca sozinho" marcada
    QCheckBox* sozinho = nullptr;
    // The box is found by its label, so a change to that text has to be repeated here; otherwise
    // sozinho stays null and the check after the loop stops the test.
    for (QCheckBox* c : v.findChildren<QCheckBox*>()) {
        if (c->text() == QLatin1String("o Vindara marca sozinho"))
            sozinho = c;
    }
    QVERIFY(sozinho);
    sozinho->setChecked(false);
    QVERIFY(inquilino->isEnabled());
    inquilino->setChecked(true);
    QCOMPARE(v.valoresDoFormulario().value("@cadastro"), QStringLiteral("M01000"));
    QVERIFY(v.salvar());
    QSqlQuery q;
    QVERIFY(q.exec(
        QStringLiteral("SELECT papel FROM pessoa_papeis WHERE id_pessoa = 8 ORDER BY papel")));
    QStringList papeis;
    while (q.next())
        papeis << q.value(0).toString();
    // cadastro_manual is a marker stored beside the real role. It lets the reloaded form respect
    // the hand-made mark: person 8 has no contract, so the automatic rule would leave inquilino
    // unmarked.
    QCOMPARE(papeis, QStringList({"cadastro_manual", "inquilino"}));
    QVERIFY(inquilino->isChecked()); // recarregada, à mão

    v.alterar();
    sozinho->setChecked(true);
    QVERIFY(!inquilino->isChecked()); // volta ao derivado: sem contrato
    QVERIFY(v.salvar());
    // Returning to the automatic marking removes both rows: the hand-made role and the marker. A
    // marker left behind would keep the person in manual mode at the next opening.
    QCOMPARE(contar(QStringLiteral("pessoa_papeis"), QStringLiteral("id_pessoa = 8")), 0);
}

void TestePessoasFicha::fotoMantidaERemovida()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QTemporaryDir pasta;
    PessoasView v;
    v.novaPessoa();
    preencher(v, {{"campoNome", "Corretor"}, {"papel_corretor", "1"}});
    // The photo belongs to the broker's role, marked just before; further down, unmarking that
    // role is enough for the photo to leave the table.
    QVERIFY(v.usarFoto(fotoDeTeste(pasta, Qt::red)));
    QVERIFY(v.salvar());
    const qint64 id = v.idAtual();
    const QString foto
        = valor(QStringLiteral("SELECT foto_b64 FROM pessoa_foto WHERE id_pessoa = ?"), {id})
              .toString();
    QImage lida;
    // The file chosen was a PNG, yet the stored text must decode as JPEG, so the form converts the
    // picture instead of keeping the file's bytes.
    QVERIFY(lida.loadFromData(QByteArray::fromBase64(foto.toLatin1()), "JPEG"));
    QCOMPARE(lida.size(), QSize(400, 400));
    // The base64 text must be a single line, without the breaks that some encoders insert.
    QVERIFY(!foto.contains(QLatin1Char('\n')));

    // Mudar outra coisa não mexe na foto nem na hora dela.
    QVERIFY(
        sql(QStringLiteral(
                "UPDATE pessoa_foto SET alterado_em = '2000-01-01 00:00:00' WHERE id_pessoa = ?"),
            {id}));
    // The date of 2000 set just above works as a mark: a save that wrote the photo row again would
    // lose it. Changing the e-mail makes sure there is something to save.
    v.alterar();
    preencher(v, {{"campoEmail", "c@x.com.br"}});
    QVERIFY(v.salvar());
    QCOMPARE(valor(QStringLiteral("SELECT alterado_em FROM pessoa_foto WHERE id_pessoa = ?"), {id})
                 .toString(),
        QStringLiteral("2000-01-01 00:00:00"));

    // Sem ser corretor, a foto sai do banco.
    v.alterar();
    // The photo itself is not touched here; losing the role is what takes its row out of
    // pessoa_foto.
    preencher(v, {{"papel_corretor", "0"}});
    QVERIFY(v.salvar());
    QCOMPARE(contar(QStringLiteral("pessoa_foto"), QStringLiteral("id_pessoa = ?"), {id}), 0);

    // "Remover" também.
    v.alterar();
    preencher(v, {{"papel_corretor", "1"}});
    // A new photo is stored and counted as 1 before the button is used, so the 0 at the end comes
    // from Remover and not from the removal tested above.
    QVERIFY(v.usarFoto(fotoDeTeste(pasta, Qt::blue)));
    QVERIFY(v.salvar());
    QCOMPARE(contar(QStringLiteral("pessoa_foto"), QStringLiteral("id_pessoa = ?"), {id}), 1);
    v.alterar();
    // The button changes the form at once, as the label shows; the table is compared after salvar.
    botao(v, QStringLiteral("Remover"))->click();
    QCOMPARE(v.findChild<QLabel*>("imagemFoto")->text(), QStringLiteral("sem foto"));
    QVERIFY(v.salvar());
    QCOMPARE(contar(QStringLiteral("pessoa_foto"), QStringLiteral("id_pessoa = ?"), {id}), 0);
}

// A foto do corretor passa pelo leitor com limite: a guardada que diz ter
// 6000 × 6000 pixels não se decodifica, e o arquivo escolhido de 20000 × 20000
// é recusado com o tamanho dele.
void TestePessoasFicha::fotoQueMenteNoCabecalho()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (6, 'Corretor')")));
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel) VALUES (6, "
                               "'corretor')")));
    // Goes in directly by SQL, without passing through usarFoto, to imitate a photo already stored
    // when the form opens. Decoding 6000 × 6000 pixels at 4 bytes each would take 144 MB for a
    // picture that the form shows small.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoa_foto (id_pessoa, foto_b64) VALUES (6, ?)"),
        {QString::fromLatin1(ImagensHostis::jpegQueDizTer(6000, 6000).toBase64())}));
    PessoasView v;
    v.abrirPessoa(6, true);
    const QLabel* imagem = v.findChild<QLabel*>("imagemFoto");
    QVERIFY(imagem);
    // The form still opens and shows a text in place of the picture. An unreadable photo must not
    // prevent the rest of the person from being seen.
    QCOMPARE(imagem->text(), QStringLiteral("foto ilegível"));
    QVERIFY(imagem->pixmap().isNull());

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("enorme.jpg"));
    // At 4 bytes per pixel, 20000 × 20000 would need 1.6 GB. The message quotes the dimensions, so
    // they have to be read from the header without decoding the picture.
    QVERIFY(ImagensHostis::gravar(arquivo, ImagensHostis::jpegQueDizTer(20000, 20000)));
    auto aviso = responder(QMessageBox::Ok);
    QVERIFY(!v.usarFoto(arquivo));
    QVERIFY(aviso->vista);
    QVERIFY2(aviso->texto.startsWith(QStringLiteral("A imagem é grande demais (20000 × 20000")),
        qPrintable(aviso->texto));
}

void TestePessoasFicha::documentoRepetidoRespondidoNao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Protects the test itself: with an invalid CPF, salvar would stop at the validation and the
    // question about the repeated document would not be reached.
    QVERIFY(Fmt::cpfValido(kCpf));
    // The name carries characters with a meaning in HTML. The question uses bold text, so the name
    // must arrive escaped, as &lt;&amp;&gt;, or part of it would be read as markup.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (3, 'Ana <&>', ?)"),
        {kCpf}));
    PessoasView v;
    v.novaPessoa();
    preencher(v, {{"campoNome", "Outra"}, {"campoDocumento", kCpf}});
    auto caixa = responder(QMessageBox::No);
    QVERIFY(!v.salvar());
    QVERIFY(caixa->vista);
    QCOMPARE(caixa->titulo, QStringLiteral("Pessoas"));
    QCOMPARE(caixa->texto,
        QStringLiteral(
            "O CPF %1 já está no cadastro de <b>Ana &lt;&amp;&gt;</b>.<br><br>Salvar assim mesmo?")
            .arg(kCpf));
    QVERIFY(v.editando());
    // The one row is Ana's. Answering No must leave nothing behind, neither a second person nor
    // payment data without an owner.
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("1 = 1")), 1);
    QCOMPARE(contar(QStringLiteral("pessoas_pagamento"), QStringLiteral("1 = 1")), 0);

    // Os mesmos números sem a máscara não perguntam.
    preencher(v, {{"campoDocumento", QStringLiteral("52998224725")}});
    // No answer is prepared this time, since no question is expected. The count goes from 1 to 2,
    // so the second person was really stored.
    QVERIFY(v.salvar());
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("1 = 1")), 2);
}

// A conferência do documento repetido que não roda não vira "nenhum outro":
// a ficha diz que não conferiu e nada é gravado.
void TestePessoasFicha::documentoQueNaoSeConfere()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(
        QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (3, 'Ana', ?)"), {kCpf}));
    PessoasView v;
    v.novaPessoa();
    preencher(v, {{"campoNome", "Outra"}, {"campoDocumento", kCpf}});
    // The rename comes after the form is filled, so the first query to miss the table is the one
    // made while saving. The document really is repeated: treating the failed query as no match
    // would hide that.
    QVERIFY(sql(QStringLiteral("ALTER TABLE pessoas RENAME TO pessoas_fora")));
    auto caixa = responder(QMessageBox::Ok);
    QVERIFY(!v.salvar());
    QVERIFY(caixa->vista);
    QVERIFY2(caixa->texto.startsWith(
                 QStringLiteral("Não foi possível ver se o CPF já está no cadastro; nada foi "
                                "gravado.")),
        qPrintable(caixa->texto));
    QVERIFY(v.editando());
    // The count uses the renamed table, where Ana must still be alone.
    QCOMPARE(contar(QStringLiteral("pessoas_fora"), QStringLiteral("1 = 1")), 1);
}

void TestePessoasFicha::pagamentoQueFalhaAvisaEGuardaAPessoa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Makes just the payment insert fail; the writes to pessoas and pessoa_papeis go on working.
    QVERIFY(sql(QStringLiteral("CREATE TRIGGER teste_pagamento BEFORE INSERT ON pessoas_pagamento "
                               "BEGIN SELECT RAISE(ABORT, 'pagamento recusado'); END")));
    PessoasView v;
    v.novaPessoa();
    preencher(v, {{"campoNome", "Fornecedor"}, {"papel_vistoriador", "1"}});
    auto aviso = responder(QMessageBox::Ok);
    // Returns true although a warning appears: the person was stored, and reporting failure would
    // invite the user to save again and create a duplicate.
    QVERIFY(v.salvar());
    QVERIFY(aviso->vista);
    QCOMPARE(aviso->titulo, QStringLiteral("Pessoas"));
    QVERIFY2(aviso->texto.startsWith(
                 QStringLiteral("A pessoa foi gravada, mas os dados para pagar não:\n")),
        qPrintable(aviso->texto));
    QVERIFY(aviso->texto.contains(QStringLiteral("pagamento recusado")));
    const qint64 id = v.idAtual();
    QVERIFY(id > 0);
    QVERIFY(!v.editando());
    QCOMPARE(contar(QStringLiteral("pessoas"), QStringLiteral("id = ?"), {id}), 1);
    QCOMPARE(contar(QStringLiteral("pessoas_pagamento"), QStringLiteral("1 = 1")), 0);
    // The role is marked to show that the payment failure undoes neither the person nor the roles.
    QCOMPARE(contar(QStringLiteral("pessoa_papeis"),
                 QStringLiteral("id_pessoa = ? AND papel = 'vistoriador'"), {id}),
        1);
}

void TestePessoasFicha::pessoaQueNaoGravaFicaEmEdicao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("CREATE TRIGGER teste_pessoa BEFORE INSERT ON pessoas BEGIN SELECT "
                               "RAISE(ABORT, 'disco cheio'); END")));
    PessoasView v;
    v.novaPessoa();
    preencher(v, {{"campoNome", "Ninguém"}});
    auto erro = responder(QMessageBox::Ok);
    QVERIFY(!v.salvar());
    QVERIFY(erro->vista);
    QVERIFY(erro->texto.startsWith(QStringLiteral("Não foi possível gravar:\n")));
    QVERIFY(v.editando());
    // The id stays 0, as for a person not yet stored. Together with the edit mode and the name
    // still typed, it lets the user solve the problem and try again without losing anything.
    QCOMPARE(v.idAtual(), 0);
    QCOMPARE(v.findChild<QLineEdit*>("campoNome")->text(), QStringLiteral("Ninguém"));
    // The payment row depends on the person's id, so it must not be written when the person was
    // refused.
    QCOMPARE(contar(QStringLiteral("pessoas_pagamento"), QStringLiteral("1 = 1")), 0);
}

void TestePessoasFicha::sairComMudancas()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (4, 'Bia')")));
    PessoasView v;
    v.abrirPessoa(4, true);
    QVERIFY(v.podeSair()); // sem mudança, não pergunta

    preencher(v, {{"campoNome", "Bia Souza"}});
    // This question is answered by the button's text, not by a standard button such as
    // QMessageBox::Ok. Cancelling must keep the edit mode and the typed name.
    auto cancelar = responder(QStringLiteral("Cancelar"));
    QVERIFY(!v.podeSair());
    QVERIFY(cancelar->vista);
    QCOMPARE(cancelar->texto, QStringLiteral("A ficha tem mudanças que não foram salvas."));
    QVERIFY(v.editando());
    QCOMPARE(v.findChild<QLineEdit*>("campoNome")->text(), QStringLiteral("Bia Souza"));

    // "Salvar" com a conferência falhando: avisa e fica.
    preencher(v, {{"campoUf", "QQ"}});
    // Declared outside the callback because the answer to the second box is prepared inside it and
    // examined after podeSair has returned.
    std::shared_ptr<ApoioPessoas::Caixa> aviso;
    // Two boxes appear one inside the other: the question about leaving and, after Salvar, the
    // warning about the UF. The callback acts when the first one opens; the class given at the end
    // restricts it to QMessageBox, which is what makes the static_cast inside correct.
    ApoioPessoas::quandoAbrir(
        [&aviso](QWidget* pergunta) {
            // The answer to the warning must be ready before the click, because the click starts
            // the save that opens it. The question itself is passed along so that this answer is
            // not spent on the box that is already open.
            aviso = responder(QMessageBox::Ok, pergunta);
            for (QAbstractButton* b : static_cast<QMessageBox*>(pergunta)->buttons()) {
                if (b->text() == QLatin1String("Salvar"))
                    b->click();
            }
        },
        nullptr, &QMessageBox::staticMetaObject);
    QVERIFY(!v.podeSair());
    QVERIFY(aviso);
    // Tries again while events are processed, so a warning that is handled a moment after podeSair
    // returns is still noticed.
    QTRY_VERIFY(aviso->vista);
    QCOMPARE(aviso->texto, QStringLiteral("A UF não existe (ex.: SC, PR, RS)."));
    QVERIFY(v.editando());

    // The returned object is not kept, since just the answer matters here. Discarding lets the
    // user leave, ends the editing and brings back the name stored in the table.
    responder(QStringLiteral("Descartar"));
    QVERIFY(v.podeSair());
    QVERIFY(!v.editando());
    QCOMPARE(v.findChild<QLineEdit*>("campoNome")->text(), QStringLiteral("Bia"));
}

// One row for each table read when a person is opened, so that the failure happens at a different
// reading each time.
void TestePessoasFicha::leituraQueFalhaAvisaEMantemAFicha_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::newRow("pessoas") << "pessoas";
    QTest::newRow("dados para pagar") << "pessoas_pagamento";
    QTest::newRow("papéis") << "pessoa_papeis";
    QTest::newRow("foto") << "pessoa_foto";
}

// Uma leitura que falha não mostra uma ficha pela metade (que, salva, apagaria
// o que não foi lido): avisa e deixa a ficha anterior como estava.
void TestePessoasFicha::leituraQueFalhaAvisaEMantemAFicha()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')")));
    // Bia gets a bank so that a half-loaded form would show: if the later reading failed after the
    // payment data had been applied, campoBanco would hold her bank under Ana's name.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas_pagamento (id_pessoa, fornecedor, banco) "
                               "VALUES (2, 1, 'Banco da Bia')")));
    PessoasView v;
    v.carregar(1);
    QCOMPARE(v.idAtual(), 1);
    // Done after Ana is loaded, so that her reading works and Bia's fails. A single arg fills both
    // places marked %1, giving for example pessoas RENAME TO pessoas_fora.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));

    auto aviso = responder(QMessageBox::Ok);
    v.carregar(2);
    QVERIFY(aviso->vista);
    QCOMPARE(aviso->titulo, QStringLiteral("Pessoas"));
    QVERIFY2(aviso->texto.startsWith(QStringLiteral("Não foi possível abrir a pessoa:\n")),
        qPrintable(aviso->texto));
    // The table's name in the text shows that the database's own error was passed on and that the
    // failure came from the reading under test.
    QVERIFY2(aviso->texto.contains(tabela), qPrintable(aviso->texto));
    QCOMPARE(v.idAtual(), 1);
    QCOMPARE(v.findChild<QLineEdit*>("campoNome")->text(), QStringLiteral("Ana"));
    QCOMPARE(v.findChild<QLineEdit*>("campoBanco")->text(), QString());
    QVERIFY(!v.editando());
}

// One row for each source of the links shown in the question about inactivating; losing a single
// one must already produce the warning.
void TestePessoasFicha::vinculosQueNaoLeem_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::newRow("imóveis") << "imovel_proprietarios";
    QTest::newRow("contratos") << "contrato_pessoas";
    QTest::newRow("cotas") << "cotas";
}

// Os vínculos que não leem na hora de inativar não viram "sem vínculos": a
// pergunta avisa que não os leu.
void TestePessoasFicha::vinculosQueNaoLeem()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    PessoasView v;
    v.carregar(1);
    QCOMPARE(v.idAtual(), 1);
    // The person is loaded first, so the missing table is felt when the button reads the links and
    // not when the form opens.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    // Answers No because the test is about the text of the question. The person must therefore
    // still have ativo = 1 at the end.
    auto pergunta = responder(QMessageBox::No);
    // Goes through the button and not through Pessoas::definirAtivo, because the question with the
    // links belongs to the screen.
    botao(v, QStringLiteral("Inativar"))->click();
    QVERIFY(pergunta->vista);
    QVERIFY2(pergunta->texto.contains(
                 QStringLiteral("Atenção: não foi possível ler os vínculos desta pessoa.")),
        qPrintable(pergunta->texto));
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 1")).toInt(), 1);
}

// Creates a QApplication, which the widgets of PessoasView and the message boxes require.
QTEST_MAIN(TestePessoasFicha)
#include "tst_pessoas_ficha.moc"
