/*
 * Matches the closed outlines of a DXF drawing to the registered lots of a development, lets the
 * user check the matches in a table and stores the result. importar reads the drawing, builds the
 * dialog and runs it modally. The layer choices feed reconhecer, which fills reconhecimento and
 * the lists escolha and aMao; the table model holds pointers to these and sends manual picks back
 * to escolherContorno. Front and back measurements are made on demand and cached until the axes or
 * the recognition change. gravar turns this state into a document for Loteamentos, and the dialog
 * is accepted only when that succeeds.
 */
#include "ImportarDesenhoDialog.h"

#include "Caixas.h"
#include "Colunas.h"
#include "Loteamentos.h"
#include "RevisaoDesenhoModelo.h"
#include "RevisaoDesenhoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Desenho dos lotes");

// O cursor de espera enquanto o objeto existe.
struct Espera
{
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. The destructor
    // pops on every way out of the scope, including an early return.
    Espera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Espera() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time when destroyed.
    Espera(const Espera&) = delete;
    Espera& operator=(const Espera&) = delete;
};

// Selects the entry whose data is the given layer, or the first entry when the layer is not
// listed. In the background and axes lists the first entry is the "none" choice, so an unlisted
// suggestion there means no layer.
void escolherPorDado(QComboBox* escolha, const QString& camada)
{
    const int i = escolha->findData(camada);
    escolha->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

bool ImportarDesenhoDialog::importar(
    QWidget* pai, qint64 idGrupo, const QString& caminho, const QString& nomeArquivo)
{
    Dxf::Desenho desenho;
    QString erro;
    bool lido = false;
    {
        // The inner block ends before any alert, so the message box appears with the normal
        // cursor.
        Espera espera;
        lido = Dxf::ler(caminho, &desenho, &erro);
    }
    if (!lido) {
        Caixas::alertar(pai, titulo, erro);
        return false;
    }
    const QString nome = nomeArquivo.isEmpty() ? QFileInfo(caminho).fileName() : nomeArquivo;
    ImportarDesenhoDialog dialogo(pai, idGrupo, caminho, nome, desenho);
    // Must come before temLotes: a failed read can also leave the list empty, and would then be
    // reported as a development without lots.
    if (!dialogo.lotesLidos) {
        Caixas::alertar(pai, titulo,
            QStringLiteral("Não foi possível ler os lotes e o desenho do loteamento."));
        return false;
    }
    if (!dialogo.temLotes()) {
        Caixas::informar(pai, titulo,
            QStringLiteral("Este loteamento ainda não tem lotes cadastrados. Cadastre os lotes "
                           "primeiro (\"Importar lotes...\", da planilha com a quadra, o lote e a "
                           "área): o desenho é ligado a eles pelo número e pela área."));
        return false;
    }
    // Accepted comes only from the save button, after gravar returned true; closing or cancelling
    // gives false.
    return dialogo.exec() == QDialog::Accepted;
}

// O arquivo, os avisos do desenho, as camadas, a frente e os fundos e o fuso.
void ImportarDesenhoDialog::montarEscolhas(QFormLayout* form)
{
    auto* rotuloArquivo = new QLabel(nomeArquivo, this);
    rotuloArquivo->setObjectName(QStringLiteral("arquivo"));
    // The name comes from outside, so characters that look like markup are shown as they are.
    rotuloArquivo->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Arquivo:"), rotuloArquivo);
    // A unidade convertida e os contornos que ficaram dentro de blocos.
    QStringList avisos;
    if (!desenho.unidadeConvertida.isEmpty())
        avisos << QStringLiteral("O desenho estava em %1: as medidas foram convertidas para "
                                 "metros.")
                      .arg(desenho.unidadeConvertida);
    if (desenho.blocosComContornos > 0)
        avisos << QStringLiteral("⚠ %1 bloco(s) inserido(s) no desenho têm contornos fechados "
                                 "dentro, e o que está dentro de um bloco não é lido: os lotes "
                                 "deles não aparecem aqui. No programa do topógrafo, exploda os "
                                 "blocos (comando \"explodir\") e salve de novo como DXF.")
                      .arg(desenho.blocosComContornos);
    auto* rotuloAvisos = new QLabel(avisos.join(QLatin1Char('\n')), this);
    rotuloAvisos->setObjectName(QStringLiteral("avisosDoDesenho"));
    rotuloAvisos->setTextFormat(Qt::PlainText);
    rotuloAvisos->setWordWrap(true);
    rotuloAvisos->setVisible(!avisos.isEmpty());
    form->addRow(rotuloAvisos);
    // Builds an empty list with its object name and hint; preencherCamadas adds the entries later,
    // once all four exist.
    auto novaEscolha = [this](const char* nome, const QString& dica) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setToolTip(dica);
        return c;
    };
    escolhaLotes = novaEscolha("camadaLotes",
        QStringLiteral("A camada (layer) do desenho com o contorno fechado de cada lote"));
    escolhaNumeros = novaEscolha("camadaNumeros",
        QStringLiteral("A camada com os números dos lotes, escritos dentro de cada contorno"));
    escolhaFundo = novaEscolha("camadaFundo",
        QStringLiteral(
            "As linhas desenhadas por baixo dos lotes na planta (ruas, divisas, quadras)"));
    escolhaEixos = novaEscolha("camadaEixos",
        QStringLiteral("A camada com o EIXO (a linha do meio) das ruas: serve para saber qual lado "
                       "do lote dá para a rua (a frente)"));
    form->addRow(QStringLiteral("Camada dos lotes:"), escolhaLotes);
    form->addRow(QStringLiteral("Camada dos números:"), escolhaNumeros);
    form->addRow(QStringLiteral("Camada do fundo:"), escolhaFundo);
    form->addRow(QStringLiteral("Eixos das ruas:"), escolhaEixos);
    caixaFrenteFundos = new QCheckBox(
        QStringLiteral(
            "Gravar a frente e os fundos dos lotes do meio da quadra (nas esquinas e nos "
            "lotes irregulares, preencha na ficha do lote)"),
        this);
    caixaFrenteFundos->setObjectName(QStringLiteral("frenteFundos"));
    caixaFrenteFundos->setChecked(true);
    form->addRow(caixaFrenteFundos);
    campoFuso = new QSpinBox(this);
    campoFuso->setObjectName(QStringLiteral("fusoUtm"));
    // Only gravar reads the zone, so changing it triggers no new recognition. A UTM zone is 6
    // degrees wide: each step away from the right one moves the longitudes by 6 degrees.
    campoFuso->setRange(18, 25);
    campoFuso->setValue(22);
    campoFuso->setSuffix(QStringLiteral(" Sul"));
    campoFuso->setToolTip(QStringLiteral("O fuso UTM das coordenadas do topógrafo (Santa Catarina "
                                         "inteira: 22). Serve para a latitude e a longitude de "
                                         "cada lote."));
    form->addRow(QStringLiteral("Fuso UTM:"), campoFuso);
}

// As camadas do desenho em cada escolha, com o que cada uma tem, e as sugeridas.
void ImportarDesenhoDialog::preencherCamadas()
{
    // The two "none" entries go in first, so that they hold index 0, the fallback of
    // escolherPorDado. Their null QString is what comEixos and gravar read as no layer.
    escolhaFundo->addItem(QStringLiteral("(nenhuma)"), QString());
    escolhaEixos->addItem(QStringLiteral("(nenhuma: sem a frente e os fundos)"), QString());
    // A layer is offered only where its content fits. One with 40 closed outlines, 3 open lines
    // and no text appears in the lots list with 40, in the background list with 43 and in the axes
    // list with 3, but not in the numbers list.
    for (const QString& camada : desenho.camadas) {
        int fechadas = 0;
        int abertas = 0;
        int textos = 0;
        for (const Dxf::Polilinha& p : desenho.polilinhas)
            if (p.camada == camada)
                ++(p.fechada ? fechadas : abertas);
        for (const Dxf::Texto& t : desenho.textos)
            if (t.camada == camada)
                ++textos;
        if (fechadas > 0)
            escolhaLotes->addItem(
                QStringLiteral("%1  (%2 contornos fechados)").arg(camada).arg(fechadas), camada);
        if (textos > 0)
            escolhaNumeros->addItem(
                QStringLiteral("%1  (%2 textos)").arg(camada).arg(textos), camada);
        if (fechadas + abertas > 0)
            escolhaFundo->addItem(
                QStringLiteral("%1  (%2 linhas)").arg(camada).arg(fechadas + abertas), camada);
        if (abertas > 0)
            escolhaEixos->addItem(
                QStringLiteral("%1  (%2 linhas)").arg(camada).arg(abertas), camada);
    }
    // The lots layer is chosen first because the numbers suggestion depends on it and the
    // background starts on the same layer. That layer has closed outlines, so it is also in the
    // background list.
    escolherPorDado(escolhaLotes, DesenhoLotes::sugerirCamadaLotes(desenho));
    escolherPorDado(
        escolhaNumeros, DesenhoLotes::sugerirCamadaNumeros(desenho, camadaEscolhida(escolhaLotes)));
    escolherPorDado(escolhaFundo, camadaEscolhida(escolhaLotes));
    escolherPorDado(escolhaEixos, DesenhoLotes::camadaDosEixos(desenho));
}

// Keeps its own copy of the drawing, then works in a fixed order: registered lots and earlier
// drawing, widgets, layer lists, connections and, last, the first recognition. A failed read does
// not stop the construction; it is left in lotesLidos for importar to test.
ImportarDesenhoDialog::ImportarDesenhoDialog(QWidget* pai, qint64 idGrupo_, const QString& caminho_,
    const QString& nomeArquivo_, const Dxf::Desenho& desenho_)
    : QDialog(pai)
    , idGrupo(idGrupo_)
    , caminho(caminho_)
    , nomeArquivo(nomeArquivo_)
    , desenho(desenho_)
{
    setObjectName(QStringLiteral("importarDesenho"));
    for (const Loteamentos::Lote& l : Loteamentos::lotes(idGrupo, &lotesLidos))
        lotesCadastrados.append({l.idImovel, l.quadra, l.lote, l.areaTerrenoM2});
    DesenhoLotes::ordenarLotes(lotesCadastrados);
    bool desenhoLido = false;
    const Loteamentos::Desenho anterior = Loteamentos::carregarDesenho(idGrupo, &desenhoLido);
    // Sem o desenho de antes, a revisão não saberia o que troca.
    lotesLidos = lotesLidos && desenhoLido;
    // Only the property ids are kept, enough to tell which lots already have an outline.
    for (auto it = anterior.contornos.cbegin(); it != anterior.contornos.cend(); ++it)
        comContornoAnterior.insert(it.key());

    bool lido = false;
    // This flag is local on purpose of the title alone: failing to read the name changes the title
    // but does not block the import as lotesLidos does.
    const QString nome = Loteamentos::carregar(idGrupo, &lido).nome;
    setWindowTitle(QStringLiteral("Desenho dos lotes - ")
        + (lido ? nome : QStringLiteral("(não foi possível ler o nome)")));

    auto* caixa = new QVBoxLayout(this);
    auto* explicacao = new QLabel(
        QStringLiteral("O Vindara procura os <b>lotes</b> no desenho do topógrafo: cada lote é um "
                       "<b>contorno fechado</b>, com o <b>número</b> escrito dentro. A quadra vem "
                       "do cadastro, pelo número e pela <b>área</b>. Confira a tabela antes de "
                       "gravar: as linhas com ⚠ ou sem contorno aparecem primeiro, e dá para "
                       "escolher o contorno à mão."),
        this);
    explicacao->setWordWrap(true);
    explicacao->setTextFormat(Qt::RichText);
    caixa->addWidget(explicacao);

    auto* form = new QFormLayout;
    montarEscolhas(form);
    caixa->addLayout(form);

    rotuloResumo = new QLabel(this);
    rotuloResumo->setObjectName(QStringLiteral("resumo"));
    rotuloResumo->setWordWrap(true);
    rotuloResumo->setTextFormat(Qt::RichText);
    caixa->addWidget(rotuloResumo);

    // The model gets the addresses of members, not copies. reconhecer refills those same members,
    // so the pointers stay valid, but montarTabela has to run afterwards for the table to follow.
    RevisaoDesenhoModelo::Fonte fonte;
    fonte.reconhecimento = &reconhecimento;
    fonte.escolha = &escolha;
    fonte.aMao = &aMao;
    fonte.comContornoAnterior = &comContornoAnterior;
    fonte.frenteFundos = [this](int c) { return frenteFundosDoContorno(c); };
    fonte.escolher = [this](int r, int c) { escolherContorno(r, c); };
    modelo = new RevisaoDesenhoModelo(fonte, this);
    tabela = new RevisaoDesenhoView(this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setModel(modelo);
    for (int c = 0; c < RevisaoDesenhoModelo::Como; ++c)
        tabela->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    tabela->horizontalHeader()->setSectionResizeMode(
        RevisaoDesenhoModelo::Como, QHeaderView::Stretch);
    Colunas::ajustarAoCarregar(tabela);
    caixa->addWidget(tabela, 1);

    auto* botoes = new QDialogButtonBox(this);
    botaoGravar
        = botoes->addButton(QStringLiteral("Gravar o desenho"), QDialogButtonBox::AcceptRole);
    botaoGravar->setObjectName(QStringLiteral("gravar"));
    botoes->addButton(QDialogButtonBox::Cancel);
    caixa->addWidget(botoes);

    preencherCamadas();

    // Só agora: as escolhas de partida não disparam nada.
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Tied to the click and not to the accepted signal of the button box, so a failed save leaves
    // the dialog open with its choices intact.
    connect(botaoGravar, &QPushButton::clicked, this, [this] {
        if (gravar())
            accept();
    });
    // A new lots layer brings its own suggestion for the numbers. If the suggestion is not in the
    // list, the current numbers layer stays.
    connect(escolhaLotes, &QComboBox::currentIndexChanged, this, [this] {
        const int i = escolhaNumeros->findData(
            DesenhoLotes::sugerirCamadaNumeros(desenho, camadaEscolhida(escolhaLotes)));
        if (i >= 0) {
            // Without the block, changing the index would run reconhecer through the numbers
            // connection, and it would run again just below.
            const QSignalBlocker bloqueio(escolhaNumeros);
            escolhaNumeros->setCurrentIndex(i);
        }
        reconhecer();
    });
    connect(escolhaNumeros, &QComboBox::currentIndexChanged, this, [this] { reconhecer(); });
    // The axes affect only front and back, not which outline belongs to which lot. So the
    // measurements are dropped and the table rebuilt without a new recognition, and manual picks
    // survive.
    connect(escolhaEixos, &QComboBox::currentIndexChanged, this, [this] {
        frenteFundosCache.clear();
        geometriaPronta = false;
        montarTabela();
    });
    connect(caixaFrenteFundos, &QCheckBox::toggled, this, [this] { atualizarResumo(); });

    QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (tela) {
        const QRect livre = tela->availableGeometry();
        const int w = livre.width();
        const int h = livre.height();
        // Integer percentages keep the window within 90% of the free area. With 1920 x 1040 free,
        // 1728 x 936 is capped to 900 x 720; with 800 x 600 free, the size is 720 x 540.
        setMinimumSize(std::min(w * 90 / 100, 480), std::min(h * 90 / 100, 360));
        resize(std::min(w * 90 / 100, 900), std::min(h * 90 / 100, 720));
        move(livre.center() - rect().center());
    } else {
        setMinimumSize(480, 360);
        resize(900, 648);
        move(QPoint(640, 360) - rect().center());
    }

    // Runs last because it needs modelo, rotuloResumo and botaoGravar to exist.
    reconhecer();
}

// A list without entries has no current data, which becomes an empty string.
QString ImportarDesenhoDialog::camadaEscolhida(const QComboBox* lista) const
{
    return lista->currentData().toString();
}

bool ImportarDesenhoDialog::comEixos() const
{
    return !camadaEscolhida(escolhaEixos).isEmpty();
}

// The result goes into a local first. The members are replaced only after the cancel test, so a
// cancelled run leaves the table, the manual picks and the caches untouched.
void ImportarDesenhoDialog::reconhecer()
{
    DesenhoLotes::Reconhecimento novo;
    {
        // Num desenho grande a barra aparece, e o Cancelar deixa tudo como estava.
        Espera espera;
        QProgressDialog progresso(QStringLiteral("Reconhecendo os lotes no desenho..."),
            QStringLiteral("Cancelar"), 0, 1000, this);
        progresso.setWindowTitle(windowTitle());
        progresso.setWindowModality(Qt::WindowModal);
        progresso.setAutoClose(false);
        progresso.setAutoReset(false);
        progresso.setMinimumDuration(400);
        novo = DesenhoLotes::reconhecerLotes(desenho, camadaEscolhida(escolhaLotes),
            camadaEscolhida(escolhaNumeros), lotesCadastrados,
            [&progresso](qint64 feitos, qint64 total) {
                // Scales to the 0 to 1000 bar: 250 of 2000 gives 125, and 2000 of 2000 is held at
                // 999. A zero total gives 0 instead of a division by zero. On a modal progress
                // dialog setValue also processes events, which is how a click on Cancel is
                // noticed.
                progresso.setValue(
                    total > 0 ? int(std::min<qint64>(feitos * 1000 / total, 999)) : 0);
                return !progresso.wasCanceled();
            });
    }
    if (novo.cancelado) {
        rotuloResumo->setText(QStringLiteral("Reconhecimento cancelado: a tabela ficou como "
                                             "estava. Troque uma camada para reconhecer de novo."));
        return;
    }
    reconhecimento = std::move(novo);
    // escolha and aMao run parallel to reconhecimento.lotes: index r is the same lot in all three.
    // Old manual picks cannot be carried over, since they are indices into the previous list of
    // outlines.
    escolha.clear();
    aMao.clear();
    for (const DesenhoLotes::LoteNoDesenho& l : reconhecimento.lotes) {
        escolha.append(l.contorno);
        aMao.append(false);
    }
    // The cache is keyed by outline index, and the same index may now be another outline.
    frenteFundosCache.clear();
    geometriaPronta = false;
    montarTabela();
}

void ImportarDesenhoDialog::montarTabela()
{
    modelo->montar();
    atualizarResumo();
}

// Marks the row as manual even when `c` is -1 or equals the automatic match. An `r` outside the
// list is ignored; `c` is not checked here, and frenteFundosDoContorno answers an out-of-range
// index with an empty result.
void ImportarDesenhoDialog::escolherContorno(int r, int c)
{
    if (r < 0 || r >= escolha.size())
        return;
    escolha[r] = c;
    aMao[r] = true;
    atualizarResumo();
}

// Looks in the cache first and measures only on a miss. Whoever changes the axes or the outlines
// must clear frenteFundosCache and reset geometriaPronta together, or old measurements would be
// mixed with new geometry.
DesenhoLotes::FrenteFundos ImportarDesenhoDialog::frenteFundosDoContorno(int indice)
{
    if (indice < 0 || indice >= reconhecimento.contornos.size())
        return {};
    const auto achado = frenteFundosCache.constFind(indice);
    if (achado != frenteFundosCache.cend())
        return achado.value();
    // Os eixos e os contornos vizinhos uma vez por reconhecimento, não por lote.
    if (!geometriaPronta) {
        eixosCache.clear();
        vizinhosCache.clear();
        const QString camada = camadaEscolhida(escolhaEixos);
        if (!camada.isEmpty())
            for (const Dxf::Polilinha& p : desenho.polilinhas)
                if (p.camada == camada && !p.fechada)
                    eixosCache.append(p.pontos);
        // Without axes the outlines are not copied, and the measurement gets two empty lists. With
        // axes, vizinhosCache holds every outline, including the one being measured.
        if (!eixosCache.isEmpty()) {
            vizinhosCache.reserve(reconhecimento.contornos.size());
            for (const DesenhoLotes::Contorno& c : reconhecimento.contornos)
                vizinhosCache.append(c.pontos);
        }
        geometriaPronta = true;
    }
    const DesenhoLotes::FrenteFundos ff = DesenhoLotes::frenteFundos(
        reconhecimento.contornos[indice].pontos, vizinhosCache, eixosCache);
    // Stored even when the measurement was not ok, so a lot that cannot be measured is not tried
    // again at each refresh.
    frenteFundosCache.insert(indice, ff);
    return ff;
}

// Recounts from the current choices and enables the save button accordingly. The count may ask for
// the front and back of outlines, so the first refresh after the caches are cleared can do the
// measuring that later ones reuse.
void ImportarDesenhoDialog::atualizarResumo()
{
    const bool eixos = comEixos();
    const DesenhoLotes::Resumo resumo = DesenhoLotes::contarResumo(reconhecimento, escolha, aMao,
        eixos, [this](int c) { return frenteFundosDoContorno(c).ok; });
    rotuloResumo->setText(
        DesenhoLotes::textoResumo(resumo, reconhecimento, eixos, caixaFrenteFundos->isChecked()));
    botaoGravar->setEnabled(DesenhoLotes::podeGravar(resumo));
}

// The request points to members and calls back into this dialog, so front and back come from the
// same cache that the summary uses.
bool ImportarDesenhoDialog::gravar()
{
    DesenhoLotes::PedidoDocumento pedido;
    pedido.desenho = &desenho;
    pedido.reconhecimento = &reconhecimento;
    pedido.escolha = escolha;
    pedido.zona = campoFuso->value();
    pedido.nomeArquivo = nomeArquivo;
    pedido.camadaLotes = camadaEscolhida(escolhaLotes);
    pedido.camadaFundo = camadaEscolhida(escolhaFundo);
    // The ticked box is not enough: without an axes layer there is nothing to tell the front by,
    // so none is requested.
    pedido.comFrenteFundos = caixaFrenteFundos->isChecked() && comEixos();
    pedido.frenteFundosDe = [this](int c) { return frenteFundosDoContorno(c); };
    const DesenhoLotes::Documento documento = DesenhoLotes::montarDocumento(pedido);

    int comContorno = 0;
    QStringList naoCadastrados;
    QStringList semContorno;
    QString erro;
    bool gravado = false;
    {
        Espera espera;
        gravado = Loteamentos::gravarDesenho(
            idGrupo, documento.json, &comContorno, &naoCadastrados, &semContorno, &erro);
    }
    if (!gravado) {
        Caixas::alertar(this, titulo, erro);
        return false;
    }
    QString texto = QStringLiteral("✅ %1 lote(s) com o contorno do desenho. Na planta, cada lote "
                                   "aparece pintado inteiro na cor da situação.")
                        .arg(comContorno);
    if (documento.semPosicao > 0)
        texto += QStringLiteral("\n\n%1 lote(s) sem latitude/longitude: as coordenadas do desenho "
                                "não parecem UTM.")
                     .arg(documento.semPosicao);
    if (!semContorno.isEmpty())
        texto += QStringLiteral("\n\nSem contorno novo (fica o de antes, se havia): ")
            + semContorno.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Shown before returning, while the dialog is still open to be its parent; the caller accepts
    // only afterwards.
    Caixas::informar(this, titulo, texto);
    return true;
}
