/*
 * Shows which roles a person has and edits the registration numbers and the photo that go with
 * some of them. Automatic roles follow the states given to preencher while m_automatico is ticked,
 * and become free check boxes when it is not. Manual roles decide which rows of the form are
 * visible. The photo lives in m_foto as Base64 text: usarFoto, removerFoto, preencher and limpar
 * change it, and mostrarFoto redraws it. preencher and juntarValores translate between the widgets
 * and the value map, and must agree on its format.
 */
#include "PessoasAbaPapeis.h"

#include "Caixas.h"
#include "LeitorImagem.h"
#include "PessoasCamposTela.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using PessoasCampos::botao;
using PessoasCampos::campo;
using PessoasCampos::linha;
using PessoasCampos::um;

namespace {

// Linhas do formulário que aparecem conforme os papéis.
constexpr int kLinhaCreci = 0;
// These indexes follow the order of the addRow calls: CRECI and OAB in montar, then the photo in
// montarFoto. A row inserted before or between them shifts the numbers, and mostrarCamposDoPapel
// would hide the wrong one.
constexpr int kLinhaOab = 1;
constexpr int kLinhaFoto = 2;

} // namespace

PessoasAbaPapeis::PessoasAbaPapeis(QWidget* parent)
    : QWidget(parent)
{
    // The widgets must exist before conectar uses their pointers. This order also keeps the first
    // setChecked on m_automatico from reaching marcacaoAutomaticaMudou.
    montar();
    conectar();
}

void PessoasAbaPapeis::montar()
{
    auto* layout = new QVBoxLayout(this);

    auto* rotulo = new QLabel(QStringLiteral("<b>Pelo cadastro:</b>"), this);
    rotulo->setTextFormat(Qt::RichText);
    m_automatico = new QCheckBox(QStringLiteral("o Vindara marca sozinho"), this);
    m_automatico->setChecked(true);
    m_automatico->setToolTip(QStringLiteral(
        "Marcada: proprietário, inquilino, fiador, condômino e síndico seguem os imóveis, "
        "contratos e cotas (em cinza).\nDesmarcada: você marca à mão (ex.: um inquilino que ainda "
        "vai assinar o contrato)."));
    auto* linhaAuto = linha({{rotulo, 0}, {m_automatico, 0}});
    linhaAuto->addStretch();
    layout->addLayout(linhaAuto);

    // The order has to match Pessoas::papeisAutomaticos(), since the same index picks the label
    // here, the code for the object name, the stored state and the digit in "@cadastro".
    static const QList<QPair<QString, QString>> automaticas = {
        {QStringLiteral("Proprietário(a)"),
            QStringLiteral("Fica marcado quando a pessoa tem parte em algum imóvel (Imóveis → "
                           "proprietários)")},
        {QStringLiteral("Inquilino(a)"),
            QStringLiteral("Fica marcado quando a pessoa aluga num contrato ativo (Contratos)")},
        {QStringLiteral("Fiador(a)"),
            QStringLiteral(
                "Fica marcado quando a pessoa é fiador(a) num contrato ativo (Contratos)")},
        {QStringLiteral("Condômino(a)"),
            QStringLiteral(
                "Fica marcado quando a pessoa paga a cota de alguma unidade (Condomínio → Cotas)")},
        {QStringLiteral("Síndico(a)"),
            QStringLiteral(
                "Fica marcado quando a pessoa é síndico(a) de um condomínio (Imóveis → ficha "
                "do condomínio)")},
    };
    auto* gradeAuto = new QGridLayout;
    for (int i = 0; i < automaticas.size(); ++i) {
        auto* caixa = new QCheckBox(automaticas.at(i).first, this);
        caixa->setObjectName(QStringLiteral("papel_") + Pessoas::papeisAutomaticos().at(i));
        caixa->setToolTip(automaticas.at(i).second);
        // Starts disabled; aplicarMarcacaoAutomatica is what enables these boxes later.
        caixa->setEnabled(false);
        m_caixasAutomaticas.append(caixa);
        // Three boxes per row: box 4 goes to row 1, column 1.
        gradeAuto->addWidget(caixa, i / 3, i % 3);
    }
    layout->addLayout(gradeAuto);

    layout->addSpacing(8);
    auto* rotuloManual = new QLabel(QStringLiteral("<b>Marque o que mais ela é:</b>"), this);
    rotuloManual->setTextFormat(Qt::RichText);
    layout->addWidget(rotuloManual);
    auto* gradeManual = new QGridLayout;
    int n = 0;
    for (const Pessoas::PapelManual& p : Pessoas::papeisManuais()) {
        auto* caixa = new QCheckBox(p.rotulo, this);
        caixa->setObjectName(QStringLiteral("papel_") + p.codigo);
        if (p.codigo == QLatin1String("corretor"))
            caixa->setToolTip(
                QStringLiteral("Aparece primeiro na escolha do corretor (contratos, "
                               "vendas, anúncios, interessados). Com o CRECI e a foto."));
        else if (p.codigo == QLatin1String("advogado"))
            caixa->setToolTip(QStringLiteral("Com o número da OAB."));
        // The role code is the map key, and with "@" in front it is also the key used in the value
        // map.
        m_caixasManuais.insert(p.codigo, caixa);
        gradeManual->addWidget(caixa, n / 3, n % 3);
        ++n;
    }
    m_fornecedor = new QCheckBox(QStringLiteral("Fornecedor(a)"), this);
    m_fornecedor->setObjectName(QStringLiteral("papel_fornecedor"));
    m_fornecedor->setToolTip(QStringLiteral(
        "Presta serviço ou vende para a imobiliária ou os imóveis (contas a pagar). O serviço e os "
        "dados para pagar ficam no quadro abaixo."));
    // n now equals the number of manual roles, so this box takes the next free cell. It stays out
    // of m_caixasManuais because its value uses the prefix "#" instead of "@".
    gradeManual->addWidget(m_fornecedor, n / 3, n % 3);
    layout->addLayout(gradeManual);

    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_creci = campo("campoCreci", this);
    m_creci->setMaxLength(20);
    m_creci->setMaximumWidth(160);
    m_creci->setPlaceholderText(QStringLiteral("ex.: 12345-F"));
    m_creci->setToolTip(QStringLiteral(
        "O CRECI do corretor. Vai para o anúncio quando ele for o corretor (dá para trocar lá)."));
    m_form->addRow(QStringLiteral("CRECI:"), m_creci);
    m_oab = campo("campoOab", this);
    m_oab->setMaxLength(20);
    m_oab->setMaximumWidth(160);
    m_oab->setPlaceholderText(QStringLiteral("ex.: SC 12345"));
    m_form->addRow(QStringLiteral("OAB:"), m_oab);
    // Adds the third row to m_form, so it must come after the CRECI and OAB rows.
    montarFoto();
    layout->addLayout(m_form);
    layout->addStretch();
}

void PessoasAbaPapeis::montarFoto()
{
    auto* caixaFoto = new QWidget(this);
    auto* linhaFoto = new QHBoxLayout(caixaFoto);
    linhaFoto->setContentsMargins(0, 0, 0, 0);
    m_imagemFoto = new QLabel(caixaFoto);
    m_imagemFoto->setObjectName(QStringLiteral("imagemFoto"));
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
    m_form->addRow(QStringLiteral("Foto:"), caixaFoto);
}

void PessoasAbaPapeis::conectar()
{
    connect(m_automatico, &QCheckBox::toggled, this, &PessoasAbaPapeis::marcacaoAutomaticaMudou);
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas))
        connect(c, &QCheckBox::toggled, this, &PessoasAbaPapeis::mudou);
    for (QCheckBox* c : std::as_const(m_caixasManuais)) {
        // The rows are updated before mudou goes out, so a listener already finds the right fields
        // visible.
        connect(c, &QCheckBox::toggled, this, [this] {
            mostrarCamposDoPapel();
            emit mudou();
        });
    }
    connect(m_botaoFoto, &QPushButton::clicked, this, &PessoasAbaPapeis::escolherFoto);
    connect(m_botaoRemoverFoto, &QPushButton::clicked, this, &PessoasAbaPapeis::removerFoto);
    for (QLineEdit* c : {m_creci, m_oab})
        connect(c, &QLineEdit::textChanged, this, &PessoasAbaPapeis::mudou);
    for (QCheckBox* c : {m_fornecedor, m_fotoNoSite})
        connect(c, &QCheckBox::toggled, this, &PessoasAbaPapeis::mudou);
}

void PessoasAbaPapeis::preencher(const Pessoas::Valores& v, const QList<bool>& peloCadastro)
{
    m_fornecedor->setChecked(v.value(QStringLiteral("#fornecedor")) == QLatin1String("1"));
    for (auto it = m_caixasManuais.cbegin(); it != m_caixasManuais.cend(); ++it) {
        // With the signal blocked, loading a role emits no mudou, but the rows are not updated
        // either; the call to mostrarCamposDoPapel below does that once for all the roles.
        const QSignalBlocker b(it.value());
        it.value()->setChecked(v.value(QLatin1Char('@') + it.key()) == QLatin1String("1"));
    }
    m_creci->setText(v.value(QStringLiteral("@creci")));
    m_oab->setText(v.value(QStringLiteral("@oab")));
    m_foto = v.value(QStringLiteral("@foto"));
    m_fotoNoSite->setChecked(v.value(QStringLiteral("@foto_no_site")) == QLatin1String("1"));
    mostrarFoto();
    mostrarCamposDoPapel();

    // Kept even when the person is in manual mode, because marcacaoAutomaticaMudou restores these
    // states if the user ticks the automatic box again.
    m_estadosAutomaticos = peloCadastro;
    const QString cadastro = v.value(QStringLiteral("@cadastro"));
    // "M" is followed by one digit per automatic role, in list order. Any other value, including
    // "1" and empty text, means automatic.
    const bool manual = cadastro.startsWith(QLatin1Char('M'));
    {
        // Without the blocker, this change would run marcacaoAutomaticaMudou, which emits mudou
        // and may rewrite the boxes in the middle of the loading.
        const QSignalBlocker b(m_automatico);
        m_automatico->setChecked(!manual);
    }
    for (int i = 0; i < m_caixasAutomaticas.size(); ++i) {
        QCheckBox* c = m_caixasAutomaticas.at(i);
        const QSignalBlocker b(c);
        // In "M01000" the digit of box 1 is at position 2, so only the second box is ticked.
        // Missing digits and missing states both count as unticked.
        c->setChecked(
            manual ? cadastro.mid(i + 1, 1) == QLatin1String("1") : m_estadosAutomaticos.value(i));
    }
    // The blocked signal did not reach the slot that enables or disables the boxes, so that is
    // done here.
    aplicarMarcacaoAutomatica();
}

void PessoasAbaPapeis::juntarValores(Pessoas::Valores* valores) const
{
    Pessoas::Valores& v = *valores;
    v.insert(QStringLiteral("#fornecedor"), um(m_fornecedor->isChecked()));
    for (auto it = m_caixasManuais.cbegin(); it != m_caixasManuais.cend(); ++it)
        v.insert(QLatin1Char('@') + it.key(), um(it.value()->isChecked()));
    v.insert(QStringLiteral("@creci"), m_creci->text().trimmed());
    v.insert(QStringLiteral("@oab"), m_oab->text().trimmed());
    v.insert(QStringLiteral("@foto"), m_foto);
    v.insert(QStringLiteral("@foto_no_site"), um(m_fotoNoSite->isChecked()));
    // In automatic mode only "1" is stored, without the boxes. In manual mode, five boxes with the
    // first and third ticked give "M10100", the format that preencher reads.
    QString cadastro = QStringLiteral("1");
    if (!m_automatico->isChecked()) {
        cadastro = QStringLiteral("M");
        for (QCheckBox* c : m_caixasAutomaticas)
            cadastro += um(c->isChecked());
    }
    v.insert(QStringLiteral("@cadastro"), cadastro);
}

void PessoasAbaPapeis::limpar()
{
    m_fornecedor->setChecked(false);
    {
        const QSignalBlocker b(m_automatico);
        m_automatico->setChecked(true);
    }
    // The list is rebuilt with one false per box, so that ticking the automatic box later does not
    // bring back the previous person's roles.
    m_estadosAutomaticos.clear();
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas)) {
        const QSignalBlocker b(c);
        c->setChecked(false);
        m_estadosAutomaticos.append(false);
    }
    for (QCheckBox* c : std::as_const(m_caixasManuais)) {
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    m_creci->clear();
    m_oab->clear();
    m_foto.clear();
    m_fotoNoSite->setChecked(false);
    mostrarFoto();
    mostrarCamposDoPapel();
}

void PessoasAbaPapeis::travar(bool travada)
{
    // Has to be set before aplicarMarcacaoAutomatica below, which reads it.
    m_travada = travada;
    QList<QWidget*> controles
        = {m_fornecedor, m_botaoFoto, m_botaoRemoverFoto, m_fotoNoSite, m_automatico};
    for (QCheckBox* c : std::as_const(m_caixasManuais))
        controles << c;
    for (QWidget* w : std::as_const(controles))
        w->setEnabled(!travada);
    // The automatic boxes are not in the list above because they depend on m_automatico as well as
    // on the lock.
    aplicarMarcacaoAutomatica();
    // The loop enabled the remove button along with the others; with no photo it must go back to
    // disabled.
    if (!travada)
        m_botaoRemoverFoto->setEnabled(!m_foto.isEmpty());
    m_creci->setReadOnly(travada);
    m_oab->setReadOnly(travada);
}

void PessoasAbaPapeis::aplicarMarcacaoAutomatica()
{
    const bool automatico = m_automatico->isChecked();
    // A box can be clicked only in manual mode and with the form unlocked; either condition alone
    // is not enough.
    for (QCheckBox* c : std::as_const(m_caixasAutomaticas))
        c->setEnabled(!automatico && !m_travada);
}

void PessoasAbaPapeis::marcacaoAutomaticaMudou()
{
    // Going back to automatic replaces the manual marks with the stored states. Going to manual
    // changes no mark, so the user starts from what was on screen. Each box that changes also
    // emits mudou through its own connection, so one click can emit it several times.
    if (m_automatico->isChecked()) {
        for (int i = 0; i < m_caixasAutomaticas.size(); ++i)
            m_caixasAutomaticas.at(i)->setChecked(m_estadosAutomaticos.value(i, false));
    }
    aplicarMarcacaoAutomatica();
    emit mudou();
}

void PessoasAbaPapeis::mostrarCamposDoPapel()
{
    // value() gives null for a missing key, so Pessoas::papeisManuais() must contain both
    // "corretor" and "advogado".
    const bool corretor = m_caixasManuais.value(QStringLiteral("corretor"))->isChecked();
    const bool advogado = m_caixasManuais.value(QStringLiteral("advogado"))->isChecked();
    // Hiding a row does not clear its field: the text comes back when the role is ticked again,
    // and juntarValores collects it in the meantime.
    m_form->setRowVisible(kLinhaCreci, corretor);
    m_form->setRowVisible(kLinhaFoto, corretor);
    m_form->setRowVisible(kLinhaOab, advogado);
}

void PessoasAbaPapeis::mostrarFoto()
{
    // A foto guardada também passa pelo leitor com limite: ela pode ter vindo
    // de outro computador do escritório.
    const QImage imagem = m_foto.isEmpty()
        ? QImage()
        : LeitorImagem::lerBytes(
            QByteArray::fromBase64(m_foto.toLatin1()), LeitorImagem::kFotoGuardada, false)
              .imagem;
    // An empty m_foto and one that cannot be decoded both give a null image; the text tells them
    // apart. The stored text is not touched, so an unreadable photo is still returned by
    // juntarValores as it came.
    if (imagem.isNull()) {
        m_imagemFoto->setPixmap(QPixmap());
        m_imagemFoto->setText(
            m_foto.isEmpty() ? QStringLiteral("sem foto") : QStringLiteral("foto ilegível"));
    } else {
        // A QLabel shows either text or a pixmap, and setting one clears the other, so what should
        // be seen is set last.
        m_imagemFoto->setText(QString());
        m_imagemFoto->setPixmap(QPixmap::fromImage(
            imagem.scaled(m_imagemFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // While locked, the button stays disabled; travar applies the same test when it unlocks.
    if (!m_travada)
        m_botaoRemoverFoto->setEnabled(!m_foto.isEmpty());
}

void PessoasAbaPapeis::removerFoto()
{
    m_foto.clear();
    // The consent goes away with the photo, so it does not carry over to a photo chosen later.
    m_fotoNoSite->setChecked(false);
    mostrarFoto();
    // Needed even though the check box is connected to mudou: if it was already unticked, the line
    // above emits nothing.
    emit mudou();
}

void PessoasAbaPapeis::escolherFoto()
{
    const QString arquivo = QFileDialog::getOpenFileName(this, QStringLiteral("Foto do corretor"),
        QDir::homePath(), QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp *.bmp)"));
    // The path is empty when the user cancels the dialog, and the current photo stays.
    if (!arquivo.isEmpty())
        usarFoto(arquivo);
}

bool PessoasAbaPapeis::usarFoto(const QString& arquivo)
{
    const LeitorImagem::Lida lida = LeitorImagem::ler(arquivo, LeitorImagem::kFotoNova);
    const QImage& imagem = lida.imagem;
    // On this failure and on the one below, the method returns before touching m_foto, so the
    // previous photo is kept.
    if (imagem.isNull()) {
        Caixas::alertar(this, QStringLiteral("Foto"),
            lida.erro.isEmpty()
                ? QStringLiteral("Não consegui abrir esta imagem. Tente outra (JPG ou PNG).")
                : lida.erro);
        return false;
    }
    // The largest centred square is cut out: an 800 × 600 image gives a side of 600, starting at x
    // = 100 and y = 0. It is then scaled to 400 × 400, which enlarges smaller images. RGB32 drops
    // the alpha channel, which JPEG cannot store.
    const int lado = std::min(imagem.width(), imagem.height());
    const QImage quadrada
        = imagem.copy((imagem.width() - lado) / 2, (imagem.height() - lado) / 2, lado, lado)
              .scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // QImage::save needs a device that is open for writing; the bytes end up in jpeg through the
    // buffer.
    if (!buffer.open(QIODevice::WriteOnly) || !quadrada.save(&buffer, "JPEG", 85)) {
        Caixas::alertar(this, QStringLiteral("Foto"),
            QStringLiteral("Não consegui preparar a foto. Tente outra."));
        return false;
    }
    // Base64 keeps the JPEG as plain text inside the value map; mostrarFoto decodes it the same
    // way.
    m_foto = QString::fromLatin1(jpeg.toBase64());
    mostrarFoto();
    emit mudou();
    return true;
}
