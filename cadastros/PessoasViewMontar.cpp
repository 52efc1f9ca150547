// Montagem da tela de pessoas: lista, abas da ficha, botões e ligações.
#include "PessoasView.h"

#include "AbaCredito.h"
#include "Fmt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kExplicacao = QStringLiteral(
    "Um cadastro só para todo mundo: <b>proprietários, inquilinos, fiadores, condôminos e "
    "síndicos</b>. A mesma pessoa pode ser dona de um imóvel e inquilina de outro. Os dados de "
    "contato servem para os avisos de cobrança (WhatsApp e e-mail) e para os contratos.");

// The object name lets code and style sheets find the field; it is read as Latin-1. The parent
// owns the field, so nobody deletes the pointer by hand.
QLineEdit* campo(const char* nome, QWidget* pai)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    return b;
}

// Builds a row from pairs whose number changes meaning: with a widget it is the stretch factor,
// with nullptr a gap in pixels. {m_documento, 1}, {nullptr, 16} gives a field that grows followed
// by 16 pixels of space. The layout returned has no parent; adding it to a form or layout passes
// on ownership.
QHBoxLayout* linha(std::initializer_list<QPair<QWidget*, int>> itens)
{
    auto* l = new QHBoxLayout;
    for (const auto& [w, fator] : itens) {
        if (w)
            l->addWidget(w, fator);
        else
            l->addSpacing(fator);
    }
    return l;
}

} // namespace

// Widgets have to exist before the other calls touch them. The list is not filled here: the screen
// is not visible yet, so recarregarLista only notes the request for showEvent. The sheet starts
// locked, with nobody chosen.
PessoasView::PessoasView(QWidget* parent)
    : TelaBase(parent)
    , m_rede(new QNetworkAccessManager(this))
{
    montarTela();
    recarregarLista(0);
    travar(true);
    atualizarBotoes();
}

// Builds the screen from top to bottom: title, explanation, then a splitter with the list on the
// left and the scrolling sheet on the right. Creating the widgets comes first, connecting them
// next, and filling in the defaults last.
void PessoasView::montarTela()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 14, 18, 14);

    m_titulo = new QLabel(QStringLiteral("Pessoas"), this);
    m_titulo->setObjectName(QStringLiteral("tituloTela"));
    m_titulo->setTextFormat(Qt::PlainText);
    m_titulo->setAlignment(Qt::AlignCenter);
    m_titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: "
                                           "palette(window-text); margin-bottom: 14px;"));
    m_titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_titulo);

    m_subtitulo = new QLabel(kExplicacao, this);
    m_subtitulo->setTextFormat(Qt::RichText);
    m_subtitulo->setWordWrap(true);
    m_layout->addWidget(m_subtitulo);

    m_divisor = new QSplitter(Qt::Horizontal, this);
    m_layout->addWidget(m_divisor, 1);
    m_painelLista = montarLista();
    m_divisor->addWidget(m_painelLista);

    m_rolagem = new QScrollArea(m_divisor);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setWidgetResizable(true);
    auto* conteudo = new QWidget(m_rolagem);
    auto* ficha = new QVBoxLayout(conteudo);
    ficha->setContentsMargins(8, 8, 0, 0);
    m_cabecalho = new QLabel(conteudo);
    m_cabecalho->setObjectName(QStringLiteral("cabecalhoPessoa"));
    m_cabecalho->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    ficha->addWidget(m_cabecalho);
    m_rotuloVinculos = new QLabel(conteudo);
    m_rotuloVinculos->setObjectName(QStringLiteral("vinculosPessoa"));
    m_rotuloVinculos->setWordWrap(true);
    m_rotuloVinculos->setStyleSheet(QStringLiteral("color: palette(mid);"));
    ficha->addWidget(m_rotuloVinculos);

    // The montarAba methods return pages without a parent; addTab takes ownership of them.
    m_abas = new QTabWidget(conteudo);
    m_abas->addTab(montarAbaDados(), QStringLiteral("Dados"));
    m_abas->addTab(montarAbaPapeis(), QStringLiteral("Papéis"));
    m_abas->addTab(montarAbaPagar(), QStringLiteral("Dados para pagar"));
    // The index is kept for setTabVisible and counts from zero: Nota fiscal is 3 and Crédito 5.
    // Inserting a tab in front of them after this point would leave the numbers wrong; reordering
    // these calls does not, since addTab returns the position.
    m_indiceNota = m_abas->addTab(montarAbaNota(), QStringLiteral("Nota fiscal"));
    m_abas->addTab(montarAbaPortal(), QStringLiteral("Portal"));
    m_abaCredito = new AbaCredito(m_abas);
    m_indiceCredito = m_abas->addTab(m_abaCredito, QStringLiteral("Crédito"));
    ficha->addWidget(m_abas);

    // Must come before conectar and limparFicha: the defaults change fields, their signals call
    // atualizarBotoes, and that uses the buttons made here.
    montarBotoes();
    ficha->addLayout(m_barra);
    ficha->addStretch();
    // QScrollArea wants the content's layout in place before setWidget, and from then on it owns
    // the content.
    m_rolagem->setWidget(conteudo);
    m_divisor->addWidget(m_rolagem);
    // Shares the width gained on a resize at about 3 to 4: of 70 more pixels, roughly 30 go to the
    // list and 40 to the sheet.
    m_divisor->setStretchFactor(0, 3);
    m_divisor->setStretchFactor(1, 4);

    conectar();
    limparFicha();
    aplicarTipoPessoa();
}

// Only builds the filters and the empty table; the rows come from preencherLista, which reads the
// three filters on each refill.
QWidget* PessoasView::montarLista()
{
    auto* painel = new QWidget(this);
    auto* layout = new QVBoxLayout(painel);
    layout->setContentsMargins(0, 8, 8, 0);

    m_filtroPapel = new QComboBox(painel);
    m_filtroPapel->setObjectName(QStringLiteral("filtroPapel"));
    // The label is shown and the code goes in as item data, which preencherLista reads. No signal
    // is connected yet, so adding items does not trigger a reload.
    for (const auto& [rotulo, codigo] : Pessoas::opcoesFiltroPapel())
        m_filtroPapel->addItem(rotulo, codigo);
    m_filtroPapel->setToolTip(QStringLiteral(
        "Mostrar só um tipo de pessoa (inquilinos e fiadores: de contratos ativos)"));
    m_busca = campo("buscaPessoas", painel);
    m_busca->setPlaceholderText(QStringLiteral("Buscar por nome, CPF/CNPJ, celular ou e-mail"));
    m_busca->setClearButtonEnabled(true);
    layout->addLayout(linha(
        {{new QLabel(QStringLiteral("Mostrar:"), painel), 0}, {m_filtroPapel, 0}, {m_busca, 1}}));

    m_mostrarInativas = new QCheckBox(QStringLiteral("Mostrar também as inativas"), painel);
    layout->addWidget(m_mostrarInativas);

    // The column order is a contract with preencherLista: name (with the id) in 0, document in 1,
    // mobile in 2, links in 3.
    m_tabela = new QTableWidget(0, 4, painel);
    m_tabela->setObjectName(QStringLiteral("tabelaPessoas"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"),
        QStringLiteral("Celular"), QStringLiteral("Vínculos")});
    // Whole rows and one at a time, so selecaoMudou deals with a single person.
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    // Set before sorting is turned on, because setSortingEnabled sorts at once by whatever the
    // header indicates. Refills turn sorting off and on again and so follow the indicator too.
    m_tabela->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); // começa pelo nome
    m_tabela->setSortingEnabled(true);
    layout->addWidget(m_tabela, 1);

    m_botaoNova
        = botao(QStringLiteral("Nova pessoa"), QStringLiteral("Cadastrar uma pessoa nova"), painel);
    layout->addWidget(m_botaoNova);
    return painel;
}

// Builds the tab as a form where several inputs may share a row. The order of the addRow calls
// matters: kLinhaNascimento and kLinhaProfissao are positions in it, 3 and 4, so a new row belongs
// after the profession, or those constants must change too.
QWidget* PessoasView::montarAbaDados()
{
    auto* aba = new QWidget;
    auto* externo = new QVBoxLayout(aba);
    m_formDados = new QFormLayout;
    m_formDados->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    externo->addLayout(m_formDados);
    externo->addStretch();

    m_tipo = new QComboBox(aba);
    m_tipo->setObjectName(QStringLiteral("tipoPessoa"));
    // The codes PF and PJ are what the class compares and puts in the map, so the labels can be
    // reworded freely. PF is index 0, the one limparFicha selects.
    m_tipo->addItem(QStringLiteral("Pessoa física"), QStringLiteral("PF"));
    m_tipo->addItem(QStringLiteral("Pessoa jurídica (empresa)"), QStringLiteral("PJ"));
    m_formDados->addRow(QStringLiteral("Tipo:"), m_tipo);

    // Kept as a member because aplicarTipoPessoa rewrites it to "Razão social:" for a company; the
    // document and RG labels change the same way.
    m_rotuloNome = new QLabel(QStringLiteral("Nome:"), aba);
    m_nome = campo("campoNome", aba);
    m_formDados->addRow(m_rotuloNome, m_nome);

    m_rotuloDocumento = new QLabel(QStringLiteral("CPF:"), aba);
    m_documento = campo("campoDocumento", aba);
    m_rotuloRg = new QLabel(QStringLiteral("RG:"), aba);
    m_rg = campo("campoRg", aba);
    m_formDados->addRow(
        m_rotuloDocumento, linha({{m_documento, 1}, {nullptr, 16}, {m_rotuloRg, 0}, {m_rg, 1}}));

    auto* rotuloNascimento = new QLabel(QStringLiteral("Nascimento:"), aba);
    m_nascimento = campo("campoNascimento", aba);
    m_nascimento->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    auto* rotuloEstadoCivil = new QLabel(QStringLiteral("Estado civil:"), aba);
    m_estadoCivil = new QComboBox(aba);
    m_estadoCivil->setObjectName(QStringLiteral("estadoCivil"));
    // The blank first item stands for no answer. These texts are themselves the value of
    // "estado_civil", so rewording one changes the data and not just the screen.
    m_estadoCivil->addItems({QString(), QStringLiteral("solteiro(a)"), QStringLiteral("casado(a)"),
        QStringLiteral("união estável"), QStringLiteral("divorciado(a)"),
        QStringLiteral("separado(a)"), QStringLiteral("viúvo(a)")});
    m_formDados->addRow(rotuloNascimento,
        linha({{m_nascimento, 1}, {nullptr, 16}, {rotuloEstadoCivil, 0}, {m_estadoCivil, 1}}));

    auto* rotuloProfissao = new QLabel(QStringLiteral("Profissão:"), aba);
    m_profissao = campo("campoProfissao", aba);
    auto* rotuloNacionalidade = new QLabel(QStringLiteral("Nacionalidade:"), aba);
    m_nacionalidade = campo("campoNacionalidade", aba);
    m_formDados->addRow(rotuloProfissao,
        linha({{m_profissao, 1}, {nullptr, 16}, {rotuloNacionalidade, 0}, {m_nacionalidade, 1}}));
    // Inputs and labels meant for a natural person only; aplicarTipoPessoa hides them along with
    // the two form rows.
    m_soPessoaFisica = {m_nascimento, m_estadoCivil, m_profissao, m_nacionalidade, rotuloNascimento,
        rotuloEstadoCivil, rotuloProfissao, rotuloNacionalidade};

    m_cep = campo("campoCep", aba);
    m_cep->setMaximumWidth(120);
    m_botaoCep = botao(QStringLiteral("Buscar endereço"),
        QStringLiteral("Preenche rua, bairro, cidade e UF pelo CEP (Correios)"), aba);
    auto* linhaCep = linha({{m_cep, 0}, {m_botaoCep, 0}});
    linhaCep->addStretch();
    m_formDados->addRow(QStringLiteral("CEP:"), linhaCep);

    m_endereco = campo("campoEndereco", aba);
    m_formDados->addRow(QStringLiteral("Endereço:"), m_endereco);
    m_nr = campo("campoNumero", aba);
    m_nr->setMaximumWidth(90);
    m_complemento = campo("campoComplemento", aba);
    m_complemento->setPlaceholderText(QStringLiteral("complemento"));
    m_formDados->addRow(QStringLiteral("Número:"), linha({{m_nr, 0}, {m_complemento, 1}}));

    m_bairro = campo("campoBairro", aba);
    m_cidade = campo("campoCidade", aba);
    m_uf = campo("campoUf", aba);
    m_uf->setMaximumWidth(50);
    // The limit also cuts text set by code, not only what is typed; conectar turns typed letters
    // into capitals.
    m_uf->setMaxLength(2);
    m_uf->setPlaceholderText(QStringLiteral("UF"));
    m_formDados->addRow(QStringLiteral("Bairro:"),
        linha({{m_bairro, 1}, {nullptr, 16}, {new QLabel(QStringLiteral("Cidade:"), aba), 0},
            {m_cidade, 1}, {m_uf, 0}}));

    m_telefone = campo("campoTelefone", aba);
    m_celular = campo("campoCelular", aba);
    m_celular->setToolTip(
        QStringLiteral("Celular com DDD. É para ele que vão os avisos pelo WhatsApp."));
    m_formDados->addRow(QStringLiteral("Telefone:"),
        linha({{m_telefone, 1}, {nullptr, 16},
            {new QLabel(QStringLiteral("Celular (WhatsApp):"), aba), 0}, {m_celular, 1}}));

    m_email = campo("campoEmail", aba);
    m_formDados->addRow(QStringLiteral("E-mail:"), m_email);

    m_avisarWhats = new QCheckBox(QStringLiteral("pelo WhatsApp"), aba);
    m_avisarEmail = new QCheckBox(QStringLiteral("por e-mail"), aba);
    auto* linhaAvisos = linha({{m_avisarWhats, 0}, {m_avisarEmail, 0}});
    linhaAvisos->addStretch();
    m_formDados->addRow(QStringLiteral("Receber avisos:"), linhaAvisos);

    m_observacoes = new QPlainTextEdit(aba);
    m_observacoes->setObjectName(QStringLiteral("campoObservacoes"));
    m_observacoes->setMaximumHeight(80);
    m_formDados->addRow(QStringLiteral("Observações:"), m_observacoes);
    return aba;
}

// Builds two groups of boxes and the form for brokers and lawyers. The first group follows the
// records or, with m_automatico off, the user; the second is marked by hand.
// aplicarMarcacaoAutomatica and mostrarCamposDoPapel decide later what is enabled and which rows
// appear.
QWidget* PessoasView::montarAbaPapeis()
{
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);

    auto* rotulo = new QLabel(QStringLiteral("<b>Pelo cadastro:</b>"), aba);
    rotulo->setTextFormat(Qt::RichText);
    m_automatico = new QCheckBox(QStringLiteral("o Vindara marca sozinho"), aba);
    m_automatico->setChecked(true);
    m_automatico->setToolTip(QStringLiteral(
        "Marcada: proprietário, inquilino, fiador, condômino e síndico seguem os imóveis, "
        "contratos e cotas (em cinza).\nDesmarcada: você marca à mão (ex.: um inquilino que ainda "
        "vai assinar o contrato)."));
    auto* linhaAuto = linha({{rotulo, 0}, {m_automatico, 0}});
    linhaAuto->addStretch();
    layout->addLayout(linhaAuto);

    // Order matters: box i takes its code from Pessoas::papeisAutomaticos().at(i), so both lists
    // need the same roles in the same sequence, with at least five codes there. The digits after
    // "M" in "@cadastro" follow this order as well.
    static const QList<QPair<QString, QString>> automaticas = {
        {QStringLiteral("Proprietário(a)"),
            QStringLiteral(
                "Fica marcado quando ela é dona de algum imóvel (Imóveis → proprietários)")},
        {QStringLiteral("Inquilino(a)"),
            QStringLiteral("Fica marcado quando ela é inquilina num contrato ativo (Contratos)")},
        {QStringLiteral("Fiador(a)"),
            QStringLiteral("Fica marcado quando ela é fiadora num contrato ativo (Contratos)")},
        {QStringLiteral("Condômino(a)"),
            QStringLiteral(
                "Fica marcado quando ela paga a cota de alguma unidade (Condomínio → Cotas)")},
        {QStringLiteral("Síndico(a)"),
            QStringLiteral("Fica marcado quando ela é a síndica de um condomínio (Imóveis → ficha "
                           "do condomínio)")},
    };
    auto* gradeAuto = new QGridLayout;
    for (int i = 0; i < automaticas.size(); ++i) {
        auto* caixa = new QCheckBox(automaticas.at(i).first, aba);
        caixa->setObjectName(QStringLiteral("papel_") + Pessoas::papeisAutomaticos().at(i));
        caixa->setToolTip(automaticas.at(i).second);
        // Starts off; aplicarMarcacaoAutomatica enables it only while editing with the automatic
        // mode off.
        caixa->setEnabled(false);
        m_caixasAutomaticas.append(caixa);
        gradeAuto->addWidget(caixa, i / 3, i % 3);
    }
    layout->addLayout(gradeAuto);

    layout->addSpacing(8);
    auto* rotuloManual = new QLabel(QStringLiteral("<b>Marque o que mais ela é:</b>"), aba);
    rotuloManual->setTextFormat(Qt::RichText);
    layout->addWidget(rotuloManual);
    auto* gradeManual = new QGridLayout;
    int n = 0;
    for (const Pessoas::PapelManual& p : Pessoas::papeisManuais()) {
        auto* caixa = new QCheckBox(p.rotulo, aba);
        caixa->setObjectName(QStringLiteral("papel_") + p.codigo);
        if (p.codigo == QLatin1String("corretor"))
            caixa->setToolTip(
                QStringLiteral("Aparece primeiro na escolha do corretor (contratos, "
                               "vendas, anúncios, interessados). Com o CRECI e a foto."));
        else if (p.codigo == QLatin1String("advogado"))
            caixa->setToolTip(QStringLiteral("Com o número da OAB."));
        // The code is the key used by mostrarCamposDoPapel and, with '@' in front, by
        // valoresDoFormulario.
        m_caixasManuais.insert(p.codigo, caixa);
        gradeManual->addWidget(caixa, n / 3, n % 3);
        ++n;
    }
    // Looks like the manual roles but stays out of m_caixasManuais: it has its own key,
    // "#fornecedor", so travar, limparFicha and conectar each name it separately.
    m_fornecedor = new QCheckBox(QStringLiteral("Fornecedor(a)"), aba);
    m_fornecedor->setObjectName(QStringLiteral("papel_fornecedor"));
    m_fornecedor->setToolTip(QStringLiteral(
        "Presta serviço ou vende para a imobiliária ou os imóveis (contas a pagar). O serviço e os "
        "dados para pagar ficam no quadro abaixo."));
    gradeManual->addWidget(m_fornecedor, n / 3, n % 3);
    layout->addLayout(gradeManual);

    // Row order is fixed by kLinhaCreci, kLinhaOab and kLinhaFoto: 0, 1 and 2.
    m_formPapeis = new QFormLayout;
    m_formPapeis->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_creci = campo("campoCreci", aba);
    m_creci->setMaxLength(20);
    m_creci->setMaximumWidth(160);
    m_creci->setPlaceholderText(QStringLiteral("ex.: 12345-F"));
    m_creci->setToolTip(QStringLiteral(
        "O CRECI do corretor. Vai para o anúncio quando ele for o corretor (dá para trocar lá)."));
    m_formPapeis->addRow(QStringLiteral("CRECI:"), m_creci);
    m_oab = campo("campoOab", aba);
    m_oab->setMaxLength(20);
    m_oab->setMaximumWidth(160);
    m_oab->setPlaceholderText(QStringLiteral("ex.: SC 12345"));
    m_formPapeis->addRow(QStringLiteral("OAB:"), m_oab);

    // One container for the picture, the buttons and the site box, so the Foto row is shown or
    // hidden as a unit.
    auto* caixaFoto = new QWidget(aba);
    auto* linhaFoto = new QHBoxLayout(caixaFoto);
    linhaFoto->setContentsMargins(0, 0, 0, 0);
    m_imagemFoto = new QLabel(caixaFoto);
    m_imagemFoto->setObjectName(QStringLiteral("imagemFoto"));
    // The fixed size matters to mostrarFoto, which scales to this label's size even before the tab
    // has been laid out.
    m_imagemFoto->setFixedSize(110, 110);
    m_imagemFoto->setAlignment(Qt::AlignCenter);
    m_imagemFoto->setFrameShape(QFrame::StyledPanel);
    linhaFoto->addWidget(m_imagemFoto);
    auto* coluna = new QVBoxLayout;
    m_botaoFoto = botao(QStringLiteral("Escolher foto..."),
        QStringLiteral("Uma foto do rosto (JPG ou PNG). O Vindara recorta no quadrado e diminui."),
        caixaFoto);
    m_botaoRemoverFoto = botao(QStringLiteral("Remover"),
        QStringLiteral("Tira a foto da ficha (e do site, no próximo envio dos anúncios)."),
        caixaFoto);
    auto* linhaBotoes = linha({{m_botaoFoto, 0}, {m_botaoRemoverFoto, 0}});
    linhaBotoes->addStretch();
    coluna->addLayout(linhaBotoes);
    // Permission is a value of its own, "@foto_no_site", apart from the image; limparFicha and
    // removerFoto both clear it so that it does not carry over to another photo.
    m_fotoNoSite = new QCheckBox(
        QStringLiteral("O corretor concordou em mostrar a foto no site"), caixaFoto);
    coluna->addWidget(m_fotoNoSite);
    auto* nota
        = new QLabel(QStringLiteral("🔒 A foto é dado pessoal (LGPD). Ela só vai para o site com "
                                    "esta marquinha, e o corretor pode pedir para tirar a "
                                    "qualquer hora."),
            caixaFoto);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("background: rgba(47, 158, 68, 0.15); border: 1px solid "
                                       "#2f9e44; border-radius: 4px; padding: 4px 6px;"));
    coluna->addWidget(nota);
    coluna->addStretch();
    linhaFoto->addLayout(coluna, 1);
    m_formPapeis->addRow(QStringLiteral("Foto:"), caixaFoto);
    layout->addLayout(m_formPapeis);
    layout->addStretch();
    return aba;
}

// The inputs here feed the '#' keys. The line edits are listed in camposDePagamento; m_servico and
// m_tipoPix are combos, so travar, limparFicha and conectar treat them by name.
QWidget* PessoasView::montarAbaPagar()
{
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);
    const QString explicacao = QStringLiteral(
        "Para pagar esta pessoa: o repasse ao proprietário e as contas a pagar a fornecedores "
        "mostram a chave PIX (com o botão Copiar) ou o banco. O Vindara NÃO paga sozinho: quem "
        "paga "
        "é a imobiliária, no banco dela.");
    auto* nota = new QLabel(explicacao, aba);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(nota);
    aba->setToolTip(explicacao);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_servico = new QComboBox(aba);
    m_servico->setObjectName(QStringLiteral("servico"));
    // The list is only a set of suggestions, and other text is accepted. That is why
    // valoresDoFormulario reads currentText and conectar listens to currentTextChanged, which also
    // fires on typing.
    m_servico->setEditable(true);
    m_servico->addItems({QString(), QStringLiteral("Encanador"), QStringLiteral("Eletricista"),
        QStringLiteral("Pedreiro"), QStringLiteral("Pintor"), QStringLiteral("Chaveiro"),
        QStringLiteral("Marceneiro"), QStringLiteral("Vidraceiro"), QStringLiteral("Jardineiro"),
        QStringLiteral("Limpeza"), QStringLiteral("Dedetização"),
        QStringLiteral("Material de construção"), QStringLiteral("Contador"),
        QStringLiteral("Advogado"), QStringLiteral("Administradora de condomínio"),
        QStringLiteral("Seguradora"), QStringLiteral("Concessionária (água, luz, gás)"),
        QStringLiteral("Outro")});
    form->addRow(QStringLiteral("Serviço:"), m_servico);

    m_tipoPix = new QComboBox(aba);
    m_tipoPix->setObjectName(QStringLiteral("tipoPix"));
    // The dash carries an empty code, so "#pix_tipo" is empty when no kind was picked; limparFicha
    // returns to it by index 0.
    m_tipoPix->addItem(QStringLiteral("—"), QString());
    m_tipoPix->addItem(QStringLiteral("CPF/CNPJ"), QStringLiteral("cpf_cnpj"));
    m_tipoPix->addItem(QStringLiteral("Celular"), QStringLiteral("celular"));
    m_tipoPix->addItem(QStringLiteral("E-mail"), QStringLiteral("email"));
    m_tipoPix->addItem(QStringLiteral("Chave aleatória"), QStringLiteral("aleatoria"));
    m_chavePix = campo("campoChavePix", aba);
    m_chavePix->setMaxLength(80);
    form->addRow(QStringLiteral("Chave PIX:"), linha({{m_tipoPix, 0}, {m_chavePix, 1}}));

    m_banco = campo("campoBanco", aba);
    m_banco->setPlaceholderText(QStringLiteral("ex.: Banco do Brasil, 001"));
    m_agencia = campo("campoAgencia", aba);
    m_agencia->setMaximumWidth(90);
    m_conta = campo("campoConta", aba);
    m_conta->setMaximumWidth(140);
    form->addRow(QStringLiteral("Banco:"),
        linha({{m_banco, 1}, {new QLabel(QStringLiteral("Agência:"), aba), 0}, {m_agencia, 0},
            {new QLabel(QStringLiteral("Conta:"), aba), 0}, {m_conta, 0}}));

    m_titular = campo("campoTitular", aba);
    m_titular->setPlaceholderText(
        QStringLiteral("se a conta for de outra pessoa (vazio = a própria)"));
    m_docTitular = campo("campoDocTitular", aba);
    m_docTitular->setPlaceholderText(QStringLiteral("CPF/CNPJ do titular"));
    m_docTitular->setMaximumWidth(170);
    form->addRow(QStringLiteral("Titular:"), linha({{m_titular, 1}, {m_docTitular, 0}}));
    layout->addLayout(form);
    layout->addStretch();
    return aba;
}

// The label is created blank and its text is read as HTML. limparFicha hides the tab, and travar
// lets the two buttons work only for a saved person outside editing.
QWidget* PessoasView::montarAbaNota()
{
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);
    m_rotuloNota = new QLabel(aba);
    m_rotuloNota->setObjectName(QStringLiteral("rotuloNota"));
    m_rotuloNota->setTextFormat(Qt::RichText);
    m_rotuloNota->setWordWrap(true);
    layout->addWidget(m_rotuloNota);
    m_botaoConfigurarNota = botao(QStringLiteral("Configurar a nota..."),
        QStringLiteral("O certificado A1 do proprietário, o ambiente (teste ou produção), o "
                       "município, a série e o número (os mesmos de Nota fiscal → \"Aluguel: "
                       "...\")"),
        aba);
    m_botaoTestarCertificado = botao(QStringLiteral("Testar o certificado"),
        QStringLiteral("Abre o certificado (pede a senha) e confere a conexão com a Sefin"), aba);
    auto* l = linha({{m_botaoConfigurarNota, 0}, {m_botaoTestarCertificado, 0}});
    l->addStretch();
    layout->addLayout(l);
    layout->addStretch();
    return aba;
}

// Two conditions govern the button: atualizarBotoes shows it only from level 2 of the "pessoas"
// right, while travar and limparFicha switch it on or off according to whether a saved person is
// open and locked.
QWidget* PessoasView::montarAbaPortal()
{
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);
    m_rotuloPortal = new QLabel(aba);
    m_rotuloPortal->setObjectName(QStringLiteral("rotuloPortal"));
    m_rotuloPortal->setTextFormat(Qt::RichText);
    m_rotuloPortal->setWordWrap(true);
    layout->addWidget(m_rotuloPortal);
    m_botaoPortal = botao(QStringLiteral("Dar acesso ao portal..."),
        QStringLiteral(
            "Manda (ou troca) o link pessoal do portal, por e-mail ou WhatsApp; também revoga"),
        aba);
    auto* l = linha({{m_botaoPortal, 0}});
    l->addStretch();
    layout->addLayout(l);
    layout->addStretch();
    return aba;
}

// The bar is kept in m_barra because barraDeBotoes hands it out in embedded mode; montarTela puts
// it under the tabs. Alterar and Cancelar both exist from the start, and atualizarBotoes shows one
// or the other.
void PessoasView::montarBotoes()
{
    m_barra = new QHBoxLayout;
    m_botaoAlterar = botao(
        QStringLiteral("Alterar"), QStringLiteral("Libera a ficha para mudar os dados"), this);
    m_botaoCancelar = botao(QStringLiteral("Cancelar"),
        QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"), this);
    m_botaoSalvar = botao(QStringLiteral("Salvar"),
        QStringLiteral("Grava as mudanças (só acende quando algo ficou diferente)"), this);
    m_botaoDocumento = botao(QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento para esta pessoa a partir de um modelo (declaração de "
                       "quitação, notificação de débito...)"),
        this);
    // No tooltip here, as atualizarBotoes writes both text and tooltip according to m_ativo.
    m_botaoInativar = botao(QStringLiteral("Inativar"), QString(), this);
    m_botaoExcluir = botao(QStringLiteral("Excluir"),
        QStringLiteral("Apaga a pessoa. Só é possível sem vínculos (imóveis, contratos, cotas, "
                       "lançamentos)."),
        this);
    m_barra->addWidget(m_botaoAlterar);
    m_barra->addWidget(m_botaoCancelar);
    m_barra->addWidget(m_botaoSalvar);
    m_barra->addStretch();
    m_barra->addWidget(m_botaoDocumento);
    m_barra->addWidget(m_botaoInativar);
    m_barra->addWidget(m_botaoExcluir);
}

// Save depends on atualizarBotoes running after each change, so an input that valoresDoFormulario
// reads needs a connection here too. Called once, after the widgets exist; a second call would
// double the connections.
void PessoasView::conectar()
{
    // Passing m_id keeps the open person selected in the refilled table. While the list is
    // visible, each keystroke in the search queries again.
    const auto recarregar = [this] { recarregarLista(m_id); };
    connect(m_busca, &QLineEdit::textChanged, this, recarregar);
    connect(m_mostrarInativas, &QCheckBox::toggled, this, recarregar);
    connect(m_filtroPapel, &QComboBox::currentIndexChanged, this, recarregar);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &PessoasView::selecaoMudou);
    connect(m_botaoNova, &QPushButton::clicked, this, &PessoasView::novaPessoa);
    connect(m_automatico, &QCheckBox::toggled, this, &PessoasView::marcacaoAutomaticaMudou);
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas))
        connect(c, &QCheckBox::toggled, this, &PessoasView::atualizarBotoes);
    for (QCheckBox* c : std::as_const(m_caixasManuais)) {
        connect(c, &QCheckBox::toggled, this, [this] {
            mostrarCamposDoPapel();
            atualizarBotoes();
        });
    }
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        aplicarTipoPessoa();
        atualizarBotoes();
    });
    // textEdited comes only from the user's editing, not from setText, so a mask that rewrites the
    // field does not call itself, and values filled in by code are not masked here.
    connect(m_documento, &QLineEdit::textEdited, this, &PessoasView::mascararDocumento);
    connect(m_nascimento, &QLineEdit::textEdited, this, [this] { Fmt::mascaraData(m_nascimento); });
    connect(m_cep, &QLineEdit::textEdited, this, [this] { Fmt::mascaraCep(m_cep); });
    connect(m_telefone, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_telefone); });
    connect(m_celular, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_celular); });
    connect(m_uf, &QLineEdit::textEdited, this, [this] {
        // setText throws the cursor to the end, so its place is saved: typing "s" before "C" gives
        // "sC", then "SC" with the cursor back at 1.
        const int cursor = m_uf->cursorPosition();
        const QString maior = m_uf->text().toUpper();
        if (maior != m_uf->text()) {
            m_uf->setText(maior);
            m_uf->setCursorPosition(cursor);
        }
    });
    connect(m_botaoCep, &QPushButton::clicked, this, &PessoasView::buscarCep);
    connect(m_botaoDocumento, &QPushButton::clicked, this, &PessoasView::emitirDocumento);
    connect(m_botaoFoto, &QPushButton::clicked, this, &PessoasView::escolherFoto);
    connect(m_botaoConfigurarNota, &QPushButton::clicked, this, &PessoasView::configurarNota);
    connect(m_botaoTestarCertificado, &QPushButton::clicked, this, &PessoasView::testarCertificado);
    connect(m_botaoPortal, &QPushButton::clicked, this, &PessoasView::darAcessoAoPortal);
    // m_creci and m_oab are in neither list and are added by hand. textChanged, unlike textEdited,
    // also reports text set by code.
    const QList<QLineEdit*> campos
        = camposDeDados() + camposDePagamento() + QList<QLineEdit*>{m_creci, m_oab};
    for (QLineEdit* c : campos)
        connect(c, &QLineEdit::textChanged, this, &PessoasView::atualizarBotoes);
    connect(m_estadoCivil, &QComboBox::currentIndexChanged, this, &PessoasView::atualizarBotoes);
    for (QCheckBox* c : {m_avisarWhats, m_avisarEmail, m_fornecedor, m_fotoNoSite})
        connect(c, &QCheckBox::toggled, this, &PessoasView::atualizarBotoes);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, &PessoasView::atualizarBotoes);
    connect(m_servico, &QComboBox::currentTextChanged, this, &PessoasView::atualizarBotoes);
    connect(m_tipoPix, &QComboBox::currentIndexChanged, this, &PessoasView::atualizarBotoes);
    connect(m_botaoRemoverFoto, &QPushButton::clicked, this, &PessoasView::removerFoto);
    connect(m_botaoAlterar, &QPushButton::clicked, this, &PessoasView::alterar);
    connect(m_botaoCancelar, &QPushButton::clicked, this, &PessoasView::descartar);
    connect(m_botaoSalvar, &QPushButton::clicked, this, &PessoasView::salvar);
    connect(m_botaoInativar, &QPushButton::clicked, this, &PessoasView::mudarAtivo);
    connect(m_botaoExcluir, &QPushButton::clicked, this, &PessoasView::excluir);
}

// One list for three jobs: travar locks these, limparFicha empties them and conectar watches them.
// A field added here gets all three, but valoresDoFormulario still needs its own line to compare
// the value.
QList<QLineEdit*> PessoasView::camposDeDados() const
{
    return {m_nome, m_documento, m_rg, m_nascimento, m_profissao, m_nacionalidade, m_cep,
        m_endereco, m_nr, m_complemento, m_bairro, m_cidade, m_uf, m_telefone, m_celular, m_email};
}

// Used in the same three places as camposDeDados.
QList<QLineEdit*> PessoasView::camposDePagamento() const
{
    return {m_chavePix, m_banco, m_agencia, m_conta, m_titular, m_docTitular};
}

// Prepares the screen to sit inside another: the list, the titles and the buttons to inactivate
// and delete disappear, and the margins shrink. The flag also keeps recarregarLista and showEvent
// from filling a list that nobody sees.
void PessoasView::modoEmbutido()
{
    m_painelLista->hide();
    m_titulo->hide();
    m_subtitulo->hide();
    m_botaoInativar->hide();
    m_botaoExcluir->hide();
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_embutido = true;
}

// Gives the bar only in embedded mode and null otherwise, which callers have to check. The layout
// still belongs to the sheet and must not be deleted by the caller.
QBoxLayout* PessoasView::barraDeBotoes()
{
    return m_embutido ? m_barra : nullptr;
}

// Follows the sheet's heading, so it changes along with it and reads "Nova pessoa" for a new one.
QString PessoasView::titulo() const
{
    return m_cabecalho->text();
}
