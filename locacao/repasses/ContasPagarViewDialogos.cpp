#include "ContasPagarView.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "Pessoas.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Texto.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QDialogButtonBox* botoesDoDialogo(QDialog* d, const QString& aceitar, bool aceitarSozinho = true)
{
    auto* caixa = new QDialogButtonBox(d);
    QPushButton* ok = caixa->addButton(aceitar, QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    if (aceitarSozinho)
        QObject::connect(caixa, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(caixa, &QDialogButtonBox::rejected, d, &QDialog::reject);
    ok->setDefault(true);
    return caixa;
}

} // namespace

void ContasPagarView::editarConta(qint64 id)
{
    const QString titulo = QStringLiteral("Contas a pagar");
    ContasPagar::Conta c;
    if (id >= 1) {
        if (!lerConta(id, &c, titulo))
            return;
        if (c.pago_em.isValid()) {
            Caixas::informar(this, titulo,
                QStringLiteral("Esta conta já foi paga. Para mudar, desfaça o pagamento antes."));
            return;
        }
        if (recusarSemDireitoNosRepasses(c, titulo))
            return;
    } else {
        c.vencimento = Relogio::hoje();
    }
    const bool doRepasse = !c.chave_repasse.isEmpty();
    const qint64 imovelAntes = c.id_imovel;

    QDialog d(this);
    d.setObjectName(QStringLiteral("fichaConta"));
    d.setWindowTitle(
        id < 1 ? QStringLiteral("Nova conta a pagar") : QStringLiteral("Alterar a conta"));
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* form = new QFormLayout;
    v->addLayout(form);

    auto* favorecido = new QLabel(&d);
    auto* escolherFavorecido = new QPushButton(QStringLiteral("Escolher..."), &d);
    auto* linhaFav = new QHBoxLayout;
    linhaFav->addWidget(favorecido, 1);
    linhaFav->addWidget(escolherFavorecido);
    form->addRow(QStringLiteral("Favorecido:"), linhaFav);
    auto* dados = new QLabel(&d);
    dados->setStyleSheet(QStringLiteral("color: palette(mid);"));
    dados->setWordWrap(true);
    dados->setTextFormat(Qt::PlainText);
    form->addRow(QString(), dados);
    auto* descricao = new QLineEdit(c.descricao, &d);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setMaxLength(120);
    descricao->setPlaceholderText(
        QStringLiteral("ex.: Conserto do chuveiro - Apto 201; Aluguel do escritório"));
    form->addRow(QStringLiteral("Descrição:"), descricao);
    auto* categoria = new QComboBox(&d);
    for (const ContasPagar::Par& p : ContasPagar::categorias())
        if (doRepasse || p.first != QLatin1String("repasse"))
            categoria->addItem(p.second, p.first);
    categoria->setCurrentIndex(qMax(0, categoria->findData(c.categoria)));
    form->addRow(QStringLiteral("Categoria:"), categoria);
    auto* valor = new CampoValor(&d);
    valor->setCentavos(c.valor);
    form->addRow(QStringLiteral("Valor:"), valor);
    auto* vencimento = new CampoData(c.vencimento.isValid() ? c.vencimento : Relogio::hoje(), &d);
    vencimento->setCalendarPopup(true);
    vencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Vencimento:"), vencimento);
    auto* imovel = new QLabel(&d);
    auto* escolherImovel = new QPushButton(QStringLiteral("Escolher..."), &d);
    auto* nenhum = new QPushButton(QStringLiteral("Nenhum"), &d);
    auto* linhaImovel = new QHBoxLayout;
    linhaImovel->addWidget(imovel, 1);
    linhaImovel->addWidget(escolherImovel);
    linhaImovel->addWidget(nenhum);
    form->addRow(QStringLiteral("Imóvel:"), linhaImovel);
    auto* descontar = new QCheckBox(
        QStringLiteral(
            "Descontar do repasse do proprietário (a imobiliária pagou pelo proprietário)"),
        &d);
    descontar->setChecked(c.descontar_repasse);
    form->addRow(QString(), descontar);
    auto* tipo = new QComboBox(&d);
    for (const Repasses::Par& p : Repasses::tiposDesconto())
        tipo->addItem(p.second, p.first);
    tipo->setCurrentIndex(qMax(0, tipo->findData(c.tipoDesconto)));
    tipo->setToolTip(QStringLiteral("O IPTU e o condomínio pagos pelo proprietário reduzem o "
                                    "carnê-leão dele; conserto e reforma não."));
    form->addRow(QStringLiteral("Tipo do desconto:"), tipo);
    auto* obs = new QPlainTextEdit(c.observacoes, &d);
    obs->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observações:"), obs);
    if (doRepasse) {
        auto* nota = new QLabel(QStringLiteral("Conta de um repasse (tela Repasses): o favorecido, "
                                               "o imóvel e o valor vêm de lá."),
            &d);
        nota->setWordWrap(true);
        v->addWidget(nota);
        for (QWidget* w : {static_cast<QWidget*>(escolherFavorecido),
                 static_cast<QWidget*>(escolherImovel), static_cast<QWidget*>(nenhum),
                 static_cast<QWidget*>(valor), static_cast<QWidget*>(categoria)})
            w->setEnabled(false);
    }
    auto* caixa = botoesDoDialogo(&d, QStringLiteral("Salvar"), false);
    v->addWidget(caixa);

    auto idPessoa = std::make_shared<qint64>(c.id_pessoa);
    auto idImovel = std::make_shared<qint64>(c.id_imovel);
    auto mostrarFavorecido = [=] {
        favorecido->setText(
            *idPessoa > 0 ? Pessoas::descricao(*idPessoa) : QStringLiteral("(nenhum)"));
        if (*idPessoa <= 0) {
            dados->clear();
            return;
        }
        const QString texto = ContasPagar::dadosParaPagar(*idPessoa);
        dados->setText(texto.isEmpty() ? QStringLiteral(
                           "Sem dados para pagar (Pessoas → \"Fornecedor e dados para pagar\").")
                                       : texto);
    };
    auto mostrarTipo = [=] { tipo->setEnabled(descontar->isEnabled() && descontar->isChecked()); };
    // O contrato que o desconto usaria: o da conta enquanto o imóvel é o mesmo;
    // trocado o imóvel, o contrato ativo do imóvel novo.
    auto contratoDoDesconto = [=, this]() -> qint64 {
        if (*idImovel == imovelAntes && c.id_contrato > 0)
            return c.id_contrato;
        return *idImovel > 0 ? contratoAtivo(*idImovel) : 0;
    };
    auto mostrarImovel = [=] {
        imovel->setText(*idImovel > 0 ? Imoveis::descricao(*idImovel) : QStringLiteral("(nenhum)"));
        if (*idImovel <= 0 || (!doRepasse && contratoDoDesconto() <= 0)) {
            descontar->setEnabled(false);
            descontar->setChecked(false);
            descontar->setToolTip(QStringLiteral("Só para um imóvel com contrato ativo."));
        } else {
            descontar->setEnabled(!doRepasse && podeMexerNosRepasses());
            descontar->setToolTip(!podeMexerNosRepasses()
                    ? QStringLiteral("Descontar no repasse pede o direito de alterar em Repasses.")
                    : QStringLiteral("Entra nos descontos do repasse do mês do "
                                     "vencimento (tela Repasses), dividido entre os "
                                     "proprietários."));
        }
        mostrarTipo();
    };
    mostrarFavorecido();
    mostrarImovel();
    connect(descontar, &QCheckBox::toggled, &d, mostrarTipo);
    connect(escolherFavorecido, &QPushButton::clicked, &d, [=, &d] {
        const qint64 escolhido = Pessoas::escolher(
            &d, QStringLiteral("Escolher o favorecido (o fornecedor, o proprietário...)"));
        if (escolhido > 0) {
            *idPessoa = escolhido;
            mostrarFavorecido();
        }
    });
    connect(escolherImovel, &QPushButton::clicked, &d, [=, &d] {
        const qint64 escolhido = Imoveis::escolher(
            &d, QStringLiteral("O imóvel desta conta (um conserto, um IPTU...)"));
        if (escolhido > 0)
            *idImovel = escolhido;
        mostrarImovel();
    });
    connect(nenhum, &QPushButton::clicked, &d, [=] {
        *idImovel = 0;
        mostrarImovel();
    });
    connect(caixa, &QDialogButtonBox::accepted, &d, [=, &d] {
        if (descricao->text().trimmed().isEmpty()) {
            Caixas::informar(&d, titulo, QStringLiteral("Escreva a descrição da conta."));
            descricao->setFocus();
            return;
        }
        if (valor->centavos <= 0) {
            Caixas::informar(&d, titulo, QStringLiteral("Preencha o valor da conta."));
            valor->setFocus();
            return;
        }
        d.accept();
    });
    if (d.exec() != QDialog::Accepted)
        return;

    c.descricao = descricao->text().trimmed();
    c.id_pessoa = *idPessoa;
    c.categoria = categoria->currentData().toString();
    c.valor = valor->centavos;
    c.vencimento = vencimento->date();
    c.id_imovel = *idImovel;
    c.descontar_repasse = descontar->isChecked();
    c.tipoDesconto = tipo->currentData().toString();
    c.observacoes = obs->toPlainText();
    if (!doRepasse) {
        if (c.descontar_repasse) {
            c.id_contrato = contratoDoDesconto();
            c.descontar_repasse = c.id_contrato > 0;
            if (c.id_recorrente <= 0)
                c.competencia = c.vencimento.toString(QStringLiteral("yyyy-MM"));
        } else {
            c.id_contrato = 0;
        }
    }
    QString erro;
    if (ContasPagar::salvar(c, &erro) > 0)
        carregar();
    else
        Caixas::alertar(this, titulo, QStringLiteral("Não foi possível gravar:\n") + erro);
}

void ContasPagarView::pagar()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    ContasPagar::Conta c;
    if (!lerConta(id, &c, QStringLiteral("Pagar")) || c.id == 0
        || recusarSemDireitoNosRepasses(c, QStringLiteral("Pagar")))
        return;
    QString chavePix, dados;
    if (c.id_pessoa > 0)
        dados = ContasPagar::dadosParaPagar(c.id_pessoa, &chavePix);
    QDialog d(this);
    d.setObjectName(QStringLiteral("pagarConta"));
    d.setWindowTitle(QStringLiteral("Pagar a conta"));
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* cabeca = new QLabel(
        QStringLiteral("<b>%1</b><br>%2 · vence em %3 · %4")
            .arg(c.descricao.toHtmlEscaped(),
                (c.nomePessoa.isEmpty() ? QStringLiteral("sem favorecido") : c.nomePessoa)
                    .toHtmlEscaped(),
                c.vencimento.toString(QStringLiteral("dd/MM/yyyy")), Texto::dinheiro(c.valor)),
        &d);
    cabeca->setTextFormat(Qt::RichText);
    cabeca->setWordWrap(true);
    cabeca->setMinimumWidth(440);
    v->addWidget(cabeca);
    auto* linhaDados = new QLabel(dados.isEmpty()
            ? QStringLiteral("1) Pague no seu banco: Sem chave PIX nem banco no cadastro do "
                             "favorecido (Pessoas → \"Fornecedor e dados para pagar\").")
            : QStringLiteral("1) Pague no seu banco: ") + dados,
        &d);
    linhaDados->setObjectName(QStringLiteral("dadosParaPagar"));
    linhaDados->setTextFormat(Qt::PlainText);
    linhaDados->setWordWrap(true);
    v->addWidget(linhaDados);
    if (!chavePix.isEmpty()) {
        auto* copiar = new QPushButton(QStringLiteral("Copiar a chave PIX"), &d);
        v->addWidget(copiar, 0, Qt::AlignLeft);
        connect(copiar, &QPushButton::clicked, copiar, [copiar, chavePix] {
            QGuiApplication::clipboard()->setText(chavePix);
            copiar->setText(QStringLiteral("✅ Copiada"));
            QTimer::singleShot(
                2000, copiar, [copiar] { copiar->setText(QStringLiteral("Copiar a chave PIX")); });
        });
    }
    v->addWidget(new QLabel(QStringLiteral("2) Depois de pagar, dê a baixa:"), &d));
    auto* form = new QFormLayout;
    auto* quando = new CampoData(Relogio::hoje(), &d);
    quando->setCalendarPopup(true);
    quando->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* valor = new CampoValor(&d);
    valor->setCentavos(c.valor);
    auto* forma = new QComboBox(&d);
    for (const ContasPagar::Par& p : ContasPagar::formas())
        forma->addItem(p.second, p.first);
    form->addRow(QStringLiteral("Pago em:"), quando);
    form->addRow(QStringLiteral("Valor pago:"), valor);
    form->addRow(QStringLiteral("Forma:"), forma);
    v->addLayout(form);
    if (!c.chave_repasse.isEmpty()) {
        auto* nota = new QLabel(QStringLiteral("É um repasse: a baixa também marca \"Repassado\" "
                                               "na tela Repasses (com o valor de agora)."),
            &d);
        nota->setWordWrap(true);
        v->addWidget(nota);
    }
    v->addWidget(botoesDoDialogo(&d, QStringLiteral("Dar a baixa")));
    if (d.exec() != QDialog::Accepted)
        return;
    const QString titulo = QStringLiteral("Contas a pagar");
    QString erro;
    if (!ContasPagar::pagar(
            id, quando->date(), valor->centavos, forma->currentData().toString(), &erro)) {
        Caixas::alertar(this, titulo, QStringLiteral("Não foi possível dar a baixa:\n") + erro);
        return;
    }
    carregar();
    if (Caixas::confirmar(this, titulo,
            QStringLiteral("✅ Baixa feita.\n\nGuardar agora o comprovante do pagamento?"))) {
        ContasPagar::anexarComprovante(this, id);
        carregar();
    }
}

void ContasPagarView::criarContasDosRepasses()
{
    const QString titulo = QStringLiteral("Repasses do mês");
    if (!podeAlterar() || !podeMexerNosRepasses()) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Criar as contas dos repasses muda a tela Repasses, e o seu usuário "
                           "não pode alterar os repasses.\n\nPeça ao administrador o direito "
                           "de alterar em Repasses."));
        return;
    }
    if (!PortaoDaRede::ehResponsavelOuSozinho()) {
        Caixas::informar(this, titulo,
            PortaoDaRede::soNoResponsavel(QStringLiteral("Criar as contas dos repasses")));
        return;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("repassesDoMes"));
    d.setWindowTitle(titulo);
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* texto = new QLabel(
        QStringLiteral("Cria as contas a pagar dos repasses aos proprietários: o que foi "
                       "<b>recebido</b> no mês escolhido e ainda não foi repassado (tela "
                       "Repasses). Pagar a conta marca o repasse como feito, e vice-versa."),
        &d);
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    texto->setMinimumWidth(420);
    v->addWidget(texto);
    auto* form = new QFormLayout;
    auto* mesEscolhido = new QComboBox(&d);
    const QDate atual(Relogio::hoje().year(), Relogio::hoje().month(), 1);
    for (int i = 0; i < 6; ++i) {
        const QString comp = atual.addMonths(-i).toString(QStringLiteral("yyyy-MM"));
        mesEscolhido->addItem(Lancamentos::competenciaPorExtenso(comp), comp);
    }
    mesEscolhido->setCurrentIndex(1);
    auto* dia = new QSpinBox(&d);
    dia->setRange(1, 28);
    dia->setValue(ContasPagar::diaRepasse());
    dia->setToolTip(QStringLiteral("O repasse do que foi recebido num mês vence neste dia do mês "
                                   "seguinte (fica guardado)"));
    form->addRow(QStringLiteral("Recebido em:"), mesEscolhido);
    form->addRow(QStringLiteral("Vence no dia (do mês seguinte):"), dia);
    v->addLayout(form);
    v->addWidget(botoesDoDialogo(&d, QStringLiteral("Criar as contas")));
    if (d.exec() != QDialog::Accepted)
        return;
    ContasPagar::setDiaRepasse(dia->value());
    const QString comp = mesEscolhido->currentData().toString();
    QString erro;
    const int n = ContasPagar::criarDosRepasses(comp, &erro);
    if (n < 0)
        Caixas::alertar(this, titulo, erro);
    else if (n == 0)
        Caixas::informar(this, titulo,
            QStringLiteral("Nenhuma conta nova: os repasses desse mês já têm conta, já foram "
                           "feitos ou não há o que repassar."));
    else
        Caixas::informar(
            this, titulo, QStringLiteral("✅ %1 conta(s) de repasse criada(s).").arg(n));
    mes = QDate::fromString(comp + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
              .addMonths(1);
    if (auto* situacao = findChild<QComboBox*>(QStringLiteral("situacao")))
        situacao->setCurrentIndex(0);
    carregar();
}
