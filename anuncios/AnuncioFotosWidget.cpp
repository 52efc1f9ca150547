/*
 * Shows a listing's photos as a grid and lets the user reorder, add, remove, pick a cover or
 * download them. The stored record rules: an operation reads it afresh, writes the change at once
 * without waiting for the form's Save, and then refills the grid or hands the new list to the
 * form. Changes are announced through the form's own mudou signal. Button states come from the
 * form, which calls atualizarBotoes with the stored record and its busy flag. A failed write goes
 * through falhou, which puts the stored state back on screen.
 */
#include "AnuncioFotosWidget.h"

#include "AnuncioFicha.h"
#include "Caixas.h"
#include "LeitorImagem.h"
#include "Usuarios.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QString kFotos = QStringLiteral("Fotos");
// Photos below this many pixels are still accepted, but porFotos lists them as small. The same
// number is written in that message's text, so both have to change together.
constexpr int kLadoBom = 1280;

} // namespace

AnuncioFotosWidget::AnuncioFotosWidget(AnuncioFicha* ficha_, QWidget* parent)
    : QWidget(parent)
    , ficha(ficha_)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("<b>Fotos</b>"), this));
    rotulo = new QLabel(this);
    rotulo->setObjectName(QStringLiteral("rotuloFotos"));
    rotulo->setStyleSheet(QStringLiteral("color: palette(mid);"));
    rotulo->setWordWrap(true);
    // Plain text, because read errors and progress messages are shown here and any tags in them
    // should appear as typed.
    rotulo->setTextFormat(Qt::PlainText);
    layout->addWidget(rotulo);

    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("gradeFotos"));
    lista->setViewMode(QListView::IconMode);
    lista->setIconSize(QSize(150, 112));
    lista->setGridSize(QSize(170, 145));
    lista->setResizeMode(QListView::Adjust);
    lista->setMovement(QListView::Snap);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setMinimumHeight(170);
    // Mudar a ordem é alterar o anúncio: quem só vê não arrasta.
    if (podeMudar()) {
        // The permission is looked at once, when the grid is built; gravarOrdemFotos checks it
        // again before writing.
        lista->setDragDropMode(QAbstractItemView::InternalMove);
        lista->setDefaultDropAction(Qt::MoveAction);
    } else {
        lista->setDragDropMode(QAbstractItemView::NoDragDrop);
        lista->setDragEnabled(false);
    }
    layout->addWidget(lista);

    auto* linha = new QHBoxLayout;
    botaoPor = new QPushButton(QStringLiteral("Pôr fotos..."), this);
    botaoTirar = new QPushButton(QStringLiteral("Tirar a foto"), this);
    botaoCapa = new QPushButton(QStringLiteral("Usar como capa"), this);
    botaoBaixar = new QPushButton(QStringLiteral("Baixar as fotos do site"), this);
    botaoBaixar->setToolTip(QStringLiteral(
        "Traz de volta as fotos publicadas que não estão neste computador (computador novo...)"));
    linha->addStretch();
    for (QPushButton* b : {botaoPor, botaoTirar, botaoCapa, botaoBaixar}) {
        AnuncioFicha::medir(b);
        linha->addWidget(b);
    }
    linha->addStretch();
    layout->addLayout(linha);

    // rowsMoved is emitted for moves, not for inserting or clearing rows, so filling the grid in
    // carregarFotos does not trigger a save of the order.
    connect(lista->model(), &QAbstractItemModel::rowsMoved, this, [this] { gravarOrdemFotos(); });
    // Removing and choosing the cover depend on the selection, but the refresh goes through the
    // form because it holds the busy flag and reads the record.
    connect(lista, &QListWidget::itemSelectionChanged, ficha, [this] { ficha->atualizarBotoes(); });
    connect(botaoPor, &QPushButton::clicked, this, [this] { porFotos(); });
    connect(botaoTirar, &QPushButton::clicked, this, [this] { tirarFoto(); });
    connect(botaoCapa, &QPushButton::clicked, this, [this] { usarComoCapa(); });
    connect(botaoBaixar, &QPushButton::clicked, this, [this] { baixarFotos(); });
}

bool AnuncioFotosWidget::podeMudar() const
{
    return Usuarios::nivel(QStringLiteral("anuncios")) >= 2;
}

void AnuncioFotosWidget::carregarFotos()
{
    lista->clear();
    const Anuncios::Anuncio a = Anuncios::carregar(ficha->idDoImovel());
    // Keeps the form's copy of the photos equal to the grid without refilling the other fields,
    // which may hold unsaved edits.
    ficha->definirFotosLidas(a.fotos);
    int faltando = 0;
    for (const Anuncios::Foto& f : a.fotos) {
        const QImage imagem
            = LeitorImagem::ler(Anuncios::caminhoFoto(ficha->idDoImovel(), f.id, false),
                LeitorImagem::kFotoGuardada, false)
                  .imagem;
        auto* item = new QListWidgetItem(lista);
        // A missing or unreadable file still gets an item, so the grid keeps one entry per stored
        // photo and reordering does not lose the ones whose file is elsewhere.
        if (imagem.isNull()) {
            ++faltando;
            item->setToolTip(QStringLiteral("O arquivo desta foto não está neste computador"));
        } else {
            item->setIcon(QIcon(QPixmap::fromImage(imagem)));
        }
        item->setText(f.capa ? QStringLiteral("★ capa") : QString());
        // The id ties the item to its photo in the record; positions cannot do that, since
        // dragging changes them.
        item->setData(Qt::UserRole, f.id);
    }
    QString texto = QStringLiteral("%1 de %2 fotos. Arraste para mudar a ordem; a capa é a "
                                   "primeira que aparece na vitrine.")
                        .arg(a.fotos.size())
                        .arg(Anuncios::maximoFotos);
    // A partly read record takes precedence over missing files, because the list itself may then
    // be wrong and downloading would not be the answer.
    if (!a.naoLido.isEmpty())
        texto = QStringLiteral("Não foi possível ler o anúncio inteiro (%1): as fotos podem não "
                               "ser as gravadas e não mudam daqui.")
                    .arg(a.naoLido);
    else if (faltando > 0)
        texto += QStringLiteral(" %1 foto(s) sem o arquivo neste computador: use \"Baixar as "
                                "fotos do site\".")
                     .arg(faltando);
    rotulo->setText(texto);
    ficha->atualizarBotoes();
}

void AnuncioFotosWidget::atualizarBotoes(const Anuncios::Anuncio& gravado, bool ocupado)
{
    const bool selecionada = !lista->selectedItems().isEmpty();
    const bool livre = !ocupado && gravado.naoLido.isEmpty();
    // Adding stops at the limit counted on the stored record, not on the items in the grid.
    botaoPor->setEnabled(livre && gravado.fotos.size() < Anuncios::maximoFotos);
    botaoTirar->setEnabled(livre && selecionada);
    botaoCapa->setEnabled(livre && selecionada);
    // Downloading needs a listing code, so a listing that has none yet has nothing to bring back.
    botaoBaixar->setEnabled(livre && !gravado.codigo.isEmpty());
}

void AnuncioFotosWidget::mostrarMensagem(const QString& texto)
{
    rotulo->setText(texto);
}

// Returns an empty string when nothing is selected, and callers must test for it before acting.
QString AnuncioFotosWidget::idSelecionado() const
{
    const QList<QListWidgetItem*> itens = lista->selectedItems();
    return itens.isEmpty() ? QString() : itens.first()->data(Qt::UserRole).toString();
}

// The reload undoes on screen what could not be stored, such as a photo dragged to a new place.
void AnuncioFotosWidget::falhou(const QString& erro)
{
    Caixas::alertar(this, kFotos, erro, Caixas::Formato::Simples);
    carregarFotos();
}

// Rebuilds the photo list in the grid's order from the stored photos. With A, B, C stored and the
// grid showing C, A, B, nova becomes C, A, B. If D was added elsewhere, nova has 3 against 4
// stored, so nothing is written and the grid is reloaded.
void AnuncioFotosWidget::gravarOrdemFotos()
{
    if (!podeMudar()) {
        carregarFotos();
        return;
    }
    Anuncios::Anuncio a = Anuncios::carregar(ficha->idDoImovel());
    QList<Anuncios::Foto> nova;
    for (int i = 0; i < lista->count(); ++i) {
        const QString id = lista->item(i)->data(Qt::UserRole).toString();
        for (const Anuncios::Foto& f : std::as_const(a.fotos))
            if (f.id == id)
                nova.append(f);
    }
    if (!a.existe || nova.size() != a.fotos.size()) {
        // As fotos gravadas mudaram desde que a grade foi cheia: vale o que está gravado.
        carregarFotos();
        return;
    }
    a.fotos = nova;
    QString erro;
    if (!Anuncios::salvar(a, &erro)) {
        falhou(QStringLiteral("Não consegui guardar a nova ordem das fotos:\n") + erro);
        return;
    }
    // The grid already shows this order, so updating the form's copy is enough and the images need
    // not be read again.
    ficha->definirFotosLidas(nova);
    // Uma foto que outro computador já tirou não fica na grade.
    if (lista->count() != nova.size())
        carregarFotos();
    emit ficha->mudou();
}

void AnuncioFotosWidget::porFotos()
{
    // Photos need a stored listing to belong to, so a new one is saved first in silent mode, which
    // keeps the form editing. If that fails, for instance without a title, the file dialog does
    // not open.
    if (!Anuncios::carregar(ficha->idDoImovel()).existe && !ficha->salvar(true))
        return;
    const QStringList arquivos
        = QFileDialog::getOpenFileNames(this, QStringLiteral("Fotos do imóvel"),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp *.heic *.bmp)"));
    if (arquivos.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int entraram = 0;
    QStringList falhas, pequenas;
    for (const QString& caminho : arquivos) {
        QString erro;
        int lado = 0;
        const QString nome = QFileInfo(caminho).fileName();
        // An empty result means this file was refused. Its reason is noted and the loop goes on,
        // so one bad file does not stop the rest.
        if (Anuncios::importarFoto(ficha->idDoImovel(), caminho, &erro, &lado).isEmpty()) {
            falhas << nome + QStringLiteral(": ") + erro;
            continue;
        }
        ++entraram;
        // A photo of 1024 pixels is listed as small; one of exactly 1280 is not.
        if (lado < kLadoBom)
            pequenas << QStringLiteral("%1 (%2 pixels)").arg(nome).arg(lado);
    }
    // Restored before the reload and the report, so the wait cursor does not cover the dialog.
    QApplication::restoreOverrideCursor();
    carregarFotos();
    emit ficha->mudou();
    // Failures and small photos are separate parts, and either may be missing. When every file
    // entered at a good size the text stays empty and no dialog appears.
    QString relatorio;
    if (!falhas.isEmpty())
        relatorio = QStringLiteral("%1 foto(s) entraram.\n\nNão entraram:\n").arg(entraram)
            + falhas.join(QLatin1Char('\n'));
    if (!pequenas.isEmpty()) {
        if (!relatorio.isEmpty())
            relatorio += QStringLiteral("\n\n");
        relatorio += QStringLiteral("Estas fotos entraram, mas são pequenas e ficam sem nitidez "
                                    "na página do anúncio e no topo da vitrine (o bom é ter pelo "
                                    "menos 1280 pixels no lado maior, como sai do celular):\n")
            + pequenas.join(QLatin1Char('\n'));
    }
    if (!relatorio.isEmpty())
        Caixas::informar(this, kFotos, relatorio, Caixas::Formato::Simples);
}

void AnuncioFotosWidget::tirarFoto()
{
    const QString id = idSelecionado();
    if (id.isEmpty()
        || !Caixas::confirmar(this, kFotos, QStringLiteral("Tirar a foto do anúncio?"), false,
            Caixas::Formato::Simples))
        return;
    const qint64 imovel = ficha->idDoImovel();
    QString erro;
    // Removal and renumbering are two writes, so the second can fail after the first has worked;
    // each failure has its own message.
    if (!Anuncios::excluirFoto(imovel, id, &erro)) {
        falhou(QStringLiteral("Não consegui tirar a foto:\n") + erro);
        return;
    }
    // Gravar de novo numera as que ficaram e põe a capa na primeira, se foi a capa que saiu.
    if (!Anuncios::salvar(Anuncios::carregar(imovel), &erro)) {
        // The photo is already gone at this point, so the change is announced even though the
        // renumbering failed.
        emit ficha->mudou();
        falhou(QStringLiteral("A foto saiu, mas não consegui renumerar as outras:\n") + erro);
        return;
    }
    carregarFotos();
    emit ficha->mudou();
}

void AnuncioFotosWidget::usarComoCapa()
{
    const QString id = idSelecionado();
    if (id.isEmpty())
        return;
    Anuncios::Anuncio a = Anuncios::carregar(ficha->idDoImovel());
    // Sets the mark on the chosen photo and clears it on the others in the same pass, so the old
    // cover does not keep it. The order of the photos stays the same.
    for (Anuncios::Foto& f : a.fotos)
        f.capa = f.id == id;
    QString erro;
    if (!Anuncios::salvar(a, &erro)) {
        falhou(QStringLiteral("Não consegui mudar a capa:\n") + erro);
        return;
    }
    carregarFotos();
    emit ficha->mudou();
}

void AnuncioFotosWidget::baixarFotos()
{
    // Busy from here until the answer, which disables the photo buttons and the form's saving and
    // publishing while files arrive.
    ficha->definirOcupado(true, QStringLiteral("Baixando as fotos do site..."));
    QPointer<AnuncioFotosWidget> grade(this);
    Anuncios::baixarFotos(
        ficha->redeDaFicha(), ficha->idDoImovel(), [grade](bool ok, const QString& texto) {
            // The grid is destroyed with the form, so a null pointer means the screen was closed;
            // the form's destructor has then already restored the cursor.
            if (!grade)
                return;
            // The form is released before the reload so that the buttons come back enabled. The
            // reload runs on failure too, showing the files that did arrive and replacing the
            // progress text.
            grade->ficha->definirOcupado(false, QString());
            grade->carregarFotos();
            Caixas::avisar(grade, ok ? QMessageBox::Information : QMessageBox::Warning, kFotos,
                texto, Caixas::Formato::Simples);
        });
}
