// Registro da ficha da pessoa: carregar, conferir, salvar, descartar, sair,
// busca do CEP, foto do corretor e documento.
#include "PessoasView.h"

#include "DocumentosEmissao.h"
#include "EnderecoWidget.h"
#include "Fmt.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kTituloPessoas = QStringLiteral("Pessoas");

bool perguntarSimNao(QWidget* pai, const QString& titulo, const QString& texto)
{
    return QMessageBox::question(
               pai, titulo, texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

void PessoasView::carregar(qint64 id)
{
    QSqlQuery q;
    if (!q.prepare(QStringLiteral("SELECT * FROM pessoas WHERE id = ?")))
        return;
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return;
    m_id = id;
    m_editando = false;
    const auto texto
        = [&q](const char* coluna) { return q.value(QString::fromLatin1(coluna)).toString(); };

    {
        const QSignalBlocker b(m_tipo);
        m_tipo->setCurrentIndex(texto("tipo_pessoa") == QLatin1String("PJ") ? 1 : 0);
    }
    aplicarTipoPessoa();

    m_nome->setText(texto("nome"));
    m_documento->setText(texto("cpf_cnpj"));
    m_rg->setText(texto("rg_ie"));
    m_nascimento->setText(Fmt::dataBr(texto("nascimento")));
    m_estadoCivil->setCurrentIndex(std::max(0, m_estadoCivil->findText(texto("estado_civil"))));
    m_profissao->setText(texto("profissao"));
    m_nacionalidade->setText(texto("nacionalidade"));
    m_cep->setText(texto("cep"));
    m_endereco->setText(texto("endereco"));
    m_nr->setText(texto("nr"));
    m_complemento->setText(texto("complemento"));
    m_bairro->setText(texto("bairro"));
    m_cidade->setText(texto("cidade"));
    m_uf->setText(texto("uf"));
    m_telefone->setText(texto("telefone"));
    m_celular->setText(texto("celular"));
    m_email->setText(texto("email"));
    m_avisarEmail->setChecked(q.value(QStringLiteral("avisar_email")).toInt() == 1);
    m_avisarWhats->setChecked(q.value(QStringLiteral("avisar_whats")).toInt() == 1);
    m_observacoes->setPlainText(texto("observacoes"));
    m_ativo = q.value(QStringLiteral("ativo")).toInt() == 1;

    QSqlQuery pg;
    bool temPagamento = false;
    if (pg.prepare(
            QStringLiteral("SELECT fornecedor, servico, pix_tipo, pix_chave, banco, agencia, "
                           "conta, titular, titular_doc FROM pessoas_pagamento WHERE "
                           "id_pessoa = ?"))) {
        pg.addBindValue(id);
        temPagamento = pg.exec() && pg.next();
    }
    m_fornecedor->setChecked(temPagamento && pg.value(0).toInt() == 1);
    m_servico->setCurrentText(temPagamento ? pg.value(1).toString() : QString());
    const int indicePix = temPagamento ? m_tipoPix->findData(pg.value(2).toString()) : 0;
    m_tipoPix->setCurrentIndex(std::max(0, indicePix));
    const QList<QLineEdit*> pagamento = camposDePagamento();
    for (int i = 0; i < pagamento.size(); ++i)
        pagamento.at(i)->setText(temPagamento ? pg.value(3 + i).toString() : QString());

    for (QCheckBox* c : std::as_const(m_caixasManuais)) {
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    m_creci->clear();
    m_oab->clear();
    QSet<QString> marcas;
    QSqlQuery pp;
    if (pp.prepare(
            QStringLiteral("SELECT papel, registro FROM pessoa_papeis WHERE id_pessoa = ?"))) {
        pp.addBindValue(id);
        if (pp.exec()) {
            while (pp.next()) {
                const QString papel = pp.value(0).toString();
                marcas.insert(papel);
                if (QCheckBox* c = m_caixasManuais.value(papel)) {
                    const QSignalBlocker b(c);
                    c->setChecked(true);
                }
                if (papel == QLatin1String("corretor"))
                    m_creci->setText(pp.value(1).toString());
                else if (papel == QLatin1String("advogado"))
                    m_oab->setText(pp.value(1).toString());
            }
        }
    }

    QSqlQuery ft;
    bool temFoto = false;
    if (ft.prepare(QStringLiteral(
            "SELECT foto_b64, mostrar_no_site FROM pessoa_foto WHERE id_pessoa = ?"))) {
        ft.addBindValue(id);
        temFoto = ft.exec() && ft.next();
    }
    m_foto = temFoto ? ft.value(0).toString() : QString();
    m_fotoNoSite->setChecked(temFoto && ft.value(1).toInt() == 1);
    mostrarFoto();
    mostrarCamposDoPapel();

    atualizarPainelSituacao();

    m_estadosAutomaticos.clear();
    for (const QString& codigo : Pessoas::papeisAutomaticos()) {
        QSqlQuery d;
        bool tem = false;
        if (d.prepare(QStringLiteral("SELECT 1 FROM pessoas WHERE id = ? AND ")
                + Pessoas::filtroPorPapel(codigo, false))) {
            d.addBindValue(id);
            tem = d.exec() && d.next();
        }
        m_estadosAutomaticos.append(tem);
    }
    const bool manual = marcas.contains(Pessoas::marcaCadastroManual);
    {
        const QSignalBlocker b(m_automatico);
        m_automatico->setChecked(!manual);
    }
    for (int i = 0; i < m_caixasAutomaticas.size(); ++i) {
        QCheckBox* c = m_caixasAutomaticas.at(i);
        const QSignalBlocker b(c);
        c->setChecked(manual ? marcas.contains(Pessoas::papeisAutomaticos().at(i))
                             : m_estadosAutomaticos.value(i));
    }
    aplicarMarcacaoAutomatica();

    m_cabecalho->setText(m_nome->text() + (m_ativo ? QString() : QStringLiteral("  (inativa)")));
    const QString vinculos = Pessoas::vinculos(id);
    m_rotuloVinculos->setText(vinculos.isEmpty()
            ? QStringLiteral("Sem vínculos ainda (imóveis, contratos ou cotas).")
            : QStringLiteral("Vínculos: ") + vinculos + QLatin1Char('.'));
    travar(true);
    atualizarBotoes();
}

bool PessoasView::validar(QString* mensagem, QWidget** campo) const
{
    QString texto;
    const QString chave = Pessoas::conferir(valoresDoFormulario(), &texto);
    if (chave.isEmpty())
        return true;
    if (mensagem)
        *mensagem = texto;
    if (campo)
        *campo = campoDaChave(chave);
    return false;
}

bool PessoasView::salvar()
{
    QString mensagem;
    QWidget* campo = nullptr;
    if (!validar(&mensagem, &campo)) {
        QMessageBox::warning(this, kTituloPessoas, mensagem);
        if (campo)
            campo->setFocus();
        return false;
    }
    const QString documento = m_documento->text().trimmed();
    if (!documento.isEmpty()) {
        const QString outro = Pessoas::nomeComDocumento(documento, m_id);
        if (!outro.isEmpty()) {
            const bool pj = m_tipo->currentData().toString() == QLatin1String("PJ");
            const QString pergunta = QStringLiteral(
                "O %1 %2 já está no cadastro de <b>%3</b>.<br><br>Salvar assim mesmo?")
                                         .arg(pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"),
                                             documento.toHtmlEscaped(), outro.toHtmlEscaped());
            if (!perguntarSimNao(this, kTituloPessoas, pergunta))
                return false;
        }
    }

    const Pessoas::Gravacao g = Pessoas::gravar(m_id, valoresDoFormulario());
    if (!g.gravou()) {
        QMessageBox::critical(
            this, kTituloPessoas, QStringLiteral("Não foi possível gravar:\n") + g.erroPessoa);
        return false;
    }
    m_id = g.id;
    if (!g.erroPagamento.isEmpty()) {
        QMessageBox::warning(this, kTituloPessoas,
            QStringLiteral("A pessoa foi gravada, mas os dados para pagar não:\n")
                + g.erroPagamento);
    }
    if (!g.erroPapeis.isEmpty()) {
        QMessageBox::warning(this, kTituloPessoas,
            QStringLiteral("A pessoa foi gravada, mas os papéis ou a foto não:\n") + g.erroPapeis);
    }
    m_editando = false;
    recarregarLista(m_id);
    carregar(m_id);
    emit mudou();
    return true;
}

void PessoasView::descartar()
{
    m_editando = false;
    if (m_id <= 0) {
        limparFicha();
        travar(true);
    } else {
        carregar(m_id);
    }
    atualizarBotoes();
}

bool PessoasView::podeSair()
{
    if (!temMudancas())
        return true;
    QMessageBox caixa(QMessageBox::Question, kTituloPessoas,
        QStringLiteral("A ficha tem mudanças que não foram salvas."), QMessageBox::NoButton, this);
    QPushButton* salvarAgora = caixa.addButton(QStringLiteral("Salvar"), QMessageBox::AcceptRole);
    QPushButton* descartarAgora
        = caixa.addButton(QStringLiteral("Descartar"), QMessageBox::DestructiveRole);
    caixa.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    caixa.exec();
    if (caixa.clickedButton() == salvarAgora)
        return salvar();
    if (caixa.clickedButton() == descartarAgora) {
        descartar();
        return true;
    }
    return false;
}

void PessoasView::abrirPessoa(qint64 id, bool editar)
{
    carregar(id);
    if (editar && m_id == id)
        alterar();
}

void PessoasView::buscarCep()
{
    EnderecoWidget::buscarNosCampos(this, m_rede,
        {m_cep, m_botaoCep, m_endereco, m_nr, m_bairro, m_cidade, m_uf},
        [this] { return m_editando; });
}

void PessoasView::escolherFoto()
{
    const QString arquivo = QFileDialog::getOpenFileName(this, QStringLiteral("Foto do corretor"),
        QDir::homePath(), QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp *.bmp)"));
    if (!arquivo.isEmpty())
        usarFoto(arquivo);
}

bool PessoasView::usarFoto(const QString& arquivo)
{
    QImageReader leitor(arquivo);
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Foto"),
            QStringLiteral("Não consegui abrir esta imagem. Tente outra (JPG ou PNG)."));
        return false;
    }
    const int lado = std::min(imagem.width(), imagem.height());
    const QImage quadrada
        = imagem.copy((imagem.width() - lado) / 2, (imagem.height() - lado) / 2, lado, lado)
              .scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !quadrada.save(&buffer, "JPEG", 85)) {
        QMessageBox::warning(this, QStringLiteral("Foto"),
            QStringLiteral("Não consegui preparar a foto. Tente outra."));
        return false;
    }
    m_foto = QString::fromLatin1(jpeg.toBase64());
    mostrarFoto();
    atualizarBotoes();
    return true;
}

void PessoasView::emitirDocumento()
{
    if (m_id > 0)
        DocumentosVindara::emitir(this, QStringLiteral("pessoa"), m_id, m_nome->text().trimmed());
}
