// Os dados do grupo na ficha: carregar, ler, salvar, as regras por tipo e os
// painéis do condomínio e do loteamento.
#include "ImoveisView.h"

#include "CampoValor.h"
#include "CondominioConfig.h"
#include "ContasRecebimento.h"
#include "ContasRecebimentoWidget.h"
#include "EnderecoWidget.h"
#include "Fmt.h"
#include "Loteamentos.h"
#include "NfseConfig.h"
#include "NfseView.h"
#include "Pessoas.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString tituloTela = QStringLiteral("Imóveis");
const QString dicaComplemento = QStringLiteral("ex.: apto 201, bloco B, sala 3");
const QString paraAlterar = QStringLiteral("Para usar, clique em \"Alterar\".");
// Tab positions in m_abasGrupo, in the order montarFichaGrupo adds them.
enum Aba { AbaDados = 0, AbaCobranca = 1, AbaRecebimento = 2, AbaNota = 3, AbaLotes = 4 };

// Selects the item holding this data, or the first one when findData returns -1. A group with an
// empty or unknown type therefore opens as "predio" instead of leaving the combo blank.
void escolherPorDado(QComboBox* combo, const QVariant& dado)
{
    const int i = combo->findData(dado);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

QString porcento(double v)
{
    // Four significant digits are enough for two decimals below 100, and trailing zeros drop out:
    // 2.00 becomes "2", and 2.5 becomes "2,5" in a Portuguese locale. This is for messages only;
    // values to be saved go through QString::number.
    return QLocale().toString(v, 'g', 4);
}

// Os seis controles da cobrança, com os sinais parados.
struct SemSinais
{
    // Blocks the signals for as long as the object lives, so it must be a named variable inside a
    // block; a temporary would restore them at once. blockSignals returns the previous state, and
    // m_antes keeps it in the same order as m_objetos.
    explicit SemSinais(const QList<QObject*>& objetos)
        : m_objetos(objetos)
    {
        for (QObject* o : m_objetos)
            m_antes << o->blockSignals(true);
    }
    // Restores the earlier state rather than simply unblocking, so an object that was already
    // silent before stays silent.
    ~SemSinais()
    {
        for (int i = 0; i < m_objetos.size(); ++i)
            m_objetos[i]->blockSignals(m_antes[i]);
    }
    QList<QObject*> m_objetos;
    QList<bool> m_antes;
};

} // namespace

QString ImoveisView::tipoGrupoEscolhido() const
{
    return m_tipoGrupo->currentData().toString();
}

// Fills the form from the database and leaves it locked. The row is read before any member
// changes, so a failed query or a missing id leaves the current form as it was. Unsaved edits are
// overwritten without asking: m_editando is cleared and every field replaced, which is why
// aposMudarLotes avoids this call during editing.
void ImoveisView::carregarGrupo(qint64 id)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT * FROM grupos WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return;
    const QSqlRecord r = q.record();
    auto texto = [&r](const char* c) { return r.value(QLatin1String(c)).toString(); };

    // Set before the fields, because atualizarRecebimento, atualizarResumoGrupo and the locking
    // code all look at the record type and id to decide whether this is a saved group.
    m_tipoRegistro = Grupo;
    m_id = id;
    m_editando = false;
    {
        // With signals on, changing the type would run aplicarTipoGrupo and atualizarBotoes while
        // the rest of the form still belonged to the previous group. The braces end the silence
        // right after the selection.
        const SemSinais parados({m_tipoGrupo});
        escolherPorDado(m_tipoGrupo, texto("tipo"));
    }
    m_nomeGrupo->setText(texto("nome"));
    m_cnpj->setText(texto("cnpj"));
    m_sindico = r.value(QStringLiteral("id_sindico")).toLongLong();
    m_sindicoRotulo->setText(
        m_sindico < 1 ? QStringLiteral("(nenhum)") : Pessoas::descricao(m_sindico));
    m_vencimento->setValue(
        Imoveis::diaDeVencimento(r.value(QStringLiteral("dia_vencimento")).toInt()));

    const Condominio::Config c = Condominio::config(static_cast<int>(id));
    {
        const SemSinais parados(
            {m_modoCobranca, m_divisao, m_cotaPadrao, m_fundo, m_multa, m_juros});
        // Anything other than "rateio" falls back to the fixed quota, and below anything other
        // than "igual" falls back to fração ideal. The indexes follow the item order in
        // montarAbaCobranca.
        m_modoCobranca->setCurrentIndex(c.modo == QLatin1String("rateio") ? 1 : 0);
        m_divisao->setCurrentIndex(c.divisao == QLatin1String("igual") ? 1 : 0);
        // The configuration holds reais while the field works in cents, so 350.00 goes in as
        // 35000. Zero or a negative value is shown as 0.
        m_cotaPadrao->setCentavos(c.cotaPadrao > 0 ? Fmt::centavosDeReais(c.cotaPadrao) : 0);
        m_fundo->setValue(c.fundoReservaPct);
        m_multa->setValue(c.multaPct);
        m_juros->setValue(c.jurosMesPct);
    }
    atualizarRecebimento();

    QMap<QString, QString> e;
    for (const char* k : {"cep", "endereco", "nr", "complemento", "bairro", "cidade", "uf"})
        e.insert(QLatin1String(k), texto(k));
    m_enderecoGrupo->definirValores(e);
    m_observacoesGrupo->setPlainText(texto("observacoes"));

    // The registration number lives in loteamento_planta, not in grupos. Without a row there the
    // field is emptied, so the number of the group shown before does not linger.
    QSqlQuery m;
    m.prepare(QStringLiteral("SELECT matricula FROM loteamento_planta WHERE id_grupo = ?"));
    m.addBindValue(id);
    m_matriculaGrupo->setText(m.exec() && m.next() ? m.value(0).toString() : QString());
    m_ativo = r.value(QStringLiteral("ativo")).toInt() == 1;

    // The combos were filled silently, so their handlers did not run and the rows and tabs are
    // adjusted here. It has to come after both combos are set, since it reads the type and the
    // billing mode.
    aplicarTipoGrupo();
    atualizarResumoGrupo();

    int quantos = 0;
    QSqlQuery n;
    // Counts active properties only; if the query fails the title shows 0 and loading goes on.
    n.prepare(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ? AND ativo = 1"));
    n.addBindValue(id);
    if (n.exec() && n.next())
        quantos = n.value(0).toInt();

    m_paginas->setCurrentIndex(2);
    definirTitulo(m_nomeGrupo->text() + (m_ativo ? QString() : QStringLiteral("  (inativo)")),
        Imoveis::nomeDoTipoDeGrupo(texto("tipo"))
            + QStringLiteral(" · %1 imóvel(is) cadastrado(s)").arg(quantos));
    // Locking comes last because it decides which buttons to enable from m_id and m_tipoRegistro,
    // already set above.
    definirSomenteLeitura(true);
    atualizarBotoes();
}

// Resets every field for a group that does not exist yet. An edit in progress gets a chance to
// stop it through podeSair, before anything is touched. Id 0 marks the record as unsaved: the
// panels then ask the user to save first, and salvarGrupo passes that 0 on to gravarGrupo.
void ImoveisView::novoGrupo()
{
    if (m_editando && !podeSair())
        return;
    m_tipoRegistro = Grupo;
    m_id = 0;
    m_editando = false;
    {
        const SemSinais parados({m_tipoGrupo});
        m_tipoGrupo->setCurrentIndex(0);
    }
    m_nomeGrupo->clear();
    m_cnpj->clear();
    m_sindico = 0;
    m_sindicoRotulo->setText(QStringLiteral("(nenhum)"));
    m_vencimento->setValue(10);
    // Called after m_id is zeroed; otherwise it would still show the account of the previous
    // group.
    atualizarRecebimento();
    m_enderecoGrupo->limpar();
    m_observacoesGrupo->clear();
    m_matriculaGrupo->clear();
    {
        // The percentages come from a default-constructed Config, so the starting values are
        // defined in one place instead of being repeated here.
        const Condominio::Config padrao;
        const SemSinais parados(
            {m_modoCobranca, m_divisao, m_cotaPadrao, m_fundo, m_multa, m_juros});
        m_modoCobranca->setCurrentIndex(0);
        m_divisao->setCurrentIndex(0);
        m_cotaPadrao->setCentavos(0);
        m_fundo->setValue(padrao.fundoReservaPct);
        m_multa->setValue(padrao.multaPct);
        m_juros->setValue(padrao.jurosMesPct);
    }
    // Goes back to the first tab, as the one left open may not exist for a prédio, the type a new
    // group starts with.
    m_abasGrupo->setCurrentIndex(AbaDados);
    m_ativo = true;
    aplicarTipoGrupo();
    atualizarResumoGrupo();

    m_paginas->setCurrentIndex(2);
    definirTitulo(QStringLiteral("Novo prédio / condomínio / loteamento"),
        QStringLiteral("Prédio: só agrupa os imóveis do mesmo endereço. Condomínio: tem CNPJ, "
                       "síndico e cotas. Loteamento: os lotes à venda, com a planta."));
    comecarNovo(m_nomeGrupo);
}

// Collects the form as text, keyed by destination: plain names are columns of grupos, "@" marks
// the quota billing settings and "#" the registration number kept with the lot plan. Fields the
// type does not use are blanked here, because aplicarTipoGrupo only hides them. Switching a
// condomínio to prédio, for example, leaves the CNPJ text in the widget but sends an empty cnpj
// and id_sindico "0".
QMap<QString, QString> ImoveisView::valoresDoGrupo() const
{
    QMap<QString, QString> v;
    const QMap<QString, QString> e = m_enderecoGrupo->valores();
    for (const char* k : {"cep", "endereco", "nr", "complemento", "bairro", "cidade", "uf"})
        v.insert(QLatin1String(k), e.value(QLatin1String(k)).trimmed());
    const QString tipo = tipoGrupoEscolhido();
    const bool condominio = tipo == QLatin1String("condominio");
    const bool loteamento = tipo == QLatin1String("loteamento");
    v.insert(QStringLiteral("tipo"), tipo);
    // simplified also collapses inner spaces, so "  Edifício   Aurora " is saved as "Edifício
    // Aurora".
    v.insert(QStringLiteral("nome"), m_nomeGrupo->text().simplified());
    v.insert(
        QStringLiteral("cnpj"), condominio || loteamento ? m_cnpj->text().trimmed() : QString());
    v.insert(QStringLiteral("id_sindico"),
        condominio ? QString::number(m_sindico) : QStringLiteral("0"));
    v.insert(QStringLiteral("dia_vencimento"), QString::number(m_vencimento->value()));
    v.insert(QStringLiteral("observacoes"), m_observacoesGrupo->toPlainText().trimmed());
    // For other types the "@" keys are left out altogether, not sent empty. salvarGrupo relies on
    // this when it tests for "@multa" before checking the fine.
    if (condominio) {
        auto numero = [](double x) { return QString::number(x, 'f', 2); };
        v.insert(QStringLiteral("@modo"), m_modoCobranca->currentData().toString());
        v.insert(QStringLiteral("@divisao"), m_divisao->currentData().toString());
        v.insert(QStringLiteral("@cota_padrao"),
            numero(qMax<qint64>(0, m_cotaPadrao->centavos) / 100.0));
        v.insert(QStringLiteral("@fundo"), numero(m_fundo->value()));
        v.insert(QStringLiteral("@multa"), numero(m_multa->value()));
        v.insert(QStringLiteral("@juros"), numero(m_juros->value()));
    }
    // Unlike the "@" keys, this one is always present, and empty unless the group is a loteamento.
    v.insert(
        QStringLiteral("#matricula"), loteamento ? m_matriculaGrupo->text().trimmed() : QString());
    return v;
}

// Validates, asks for confirmation if needed, writes and then reloads. Returning false means
// nothing was saved here and the form stays in editing with the typed values; true means the group
// was written, even if its billing settings failed.
bool ImoveisView::salvarGrupo()
{
    // Shows the message, moves the focus to the field at fault and returns false, so each check
    // can end with a single return.
    auto recusar = [this](const QString& texto, QWidget* foco) {
        avisar(QMessageBox::Warning, tituloTela, texto);
        if (foco)
            foco->setFocus();
        return false;
    };
    if (m_nomeGrupo->text().trimmed().isEmpty())
        return recusar(
            QStringLiteral("Preencha o nome do prédio / condomínio / loteamento."), m_nomeGrupo);
    const QString tipo = tipoGrupoEscolhido();
    const QString cnpj = m_cnpj->text().trimmed();
    // An empty CNPJ is accepted; only a filled one must be valid. A prédio is not checked, since
    // its hidden CNPJ is discarded by valoresDoGrupo and an error would point to a field the user
    // cannot see.
    if ((tipo == QLatin1String("condominio") || tipo == QLatin1String("loteamento"))
        && !cnpj.isEmpty() && !Fmt::cnpjValido(cnpj))
        return recusar(QStringLiteral("O CNPJ não confere. Confira os números."), m_cnpj);
    QString erro;
    if (QLineEdit* campo = m_enderecoGrupo->validar(&erro))
        return recusar(erro, campo);

    const QMap<QString, QString> valores = valoresDaFicha();
    if (valores.contains(QStringLiteral("@multa"))) {
        const double multa = valores.value(QStringLiteral("@multa")).toDouble();
        // The fine is a warning, not a refusal: with 2.5% the user is asked and may save anyway.
        // Answering no opens the billing tab, where the value can be corrected.
        if (Imoveis::multaPassaDoLimite(multa)
            && !confirmar(tituloTela,
                QStringLiteral("A multa de %1% passa do limite do Código Civil para condomínio "
                               "(2%, art. 1.336, § 1º).\n\nGravar assim mesmo?")
                    .arg(porcento(multa)))) {
            m_abasGrupo->setCurrentIndex(AbaCobranca);
            return false;
        }
    }
    qint64 idSalvo = 0;
    Imoveis::FalhaGrupo falha = Imoveis::FalhaGrupo::Nenhuma;
    // There are two outcomes to tell apart. A false return means the group was not written, and
    // erro says why; a true return with falha set to Cobranca means the group exists but its
    // billing settings were not saved.
    if (!Imoveis::gravarGrupo(m_id, valores, &idSalvo, &erro, &falha)) {
        avisar(
            QMessageBox::Critical, tituloTela, QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    if (falha == Imoveis::FalhaGrupo::Cobranca)
        avisar(QMessageBox::Warning, tituloTela,
            QStringLiteral("O condomínio foi gravado, mas a cobrança das cotas não."));
    // The form must point to the stored record before the list is refreshed: a group that was new
    // still had id 0 until here. Reloading then shows what is really in the database and locks the
    // form.
    m_editando = false;
    m_tipoRegistro = Grupo;
    m_id = idSalvo;
    atualizarLista();
    carregarGrupo(idSalvo);
    return true;
}

// Shows only the rows and tabs that belong to the chosen type and billing mode. It changes no
// values, so switching the type back and forth while editing loses nothing. Since it reads the
// combos alone, it can be called at any time after the page is built.
void ImoveisView::aplicarTipoGrupo()
{
    const QString tipo = tipoGrupoEscolhido();
    const bool condominio = tipo == QLatin1String("condominio");
    const bool loteamento = tipo == QLatin1String("loteamento");
    m_formDados->setRowVisible(m_linhaSindico, condominio);
    m_formDados->setRowVisible(m_cnpj, condominio || loteamento);
    m_formDados->setRowVisible(m_matriculaGrupo, loteamento);
    for (int aba : {AbaCobranca, AbaRecebimento, AbaNota})
        m_abasGrupo->setTabVisible(aba, condominio);
    m_abasGrupo->setTabVisible(AbaLotes, loteamento);
    m_importarLotes->setVisible(loteamento);
    m_plantaLotes->setVisible(loteamento);
    m_enderecoGrupo->setDicaComplemento(loteamento ? QString() : dicaComplemento);
    m_botaoUnidade->setText(condominio ? QStringLiteral("Cadastrar uma unidade neste condomínio")
            : loteamento               ? QStringLiteral("Cadastrar um lote neste loteamento")
                                       : QStringLiteral("Cadastrar um imóvel neste prédio"));
    const bool rateio = m_modoCobranca->currentData().toString() == QLatin1String("rateio");
    // The two modes need opposite fields: rateio asks how to divide the expenses, a fixed quota
    // asks for its amount.
    m_formCobranca->setRowVisible(m_divisao, rateio);
    m_formCobranca->setRowVisible(m_cotaPadrao, !rateio);
}

// Rewrites the panels of the current type, using the values on screen for billing and the stored
// data for invoices and lots. A prédio matches neither branch, as its summary tabs are hidden.
// Stored data is looked up by id, so an unsaved group gets a request to save first.
void ImoveisView::atualizarResumoGrupo()
{
    const QString tipo = tipoGrupoEscolhido();
    const bool salvo = m_tipoRegistro == Grupo && m_id > 0;
    if (tipo == QLatin1String("condominio")) {
        QString cobranca;
        if (m_modoCobranca->currentData().toString() != QLatin1String("rateio"))
            cobranca
                = QStringLiteral("Cada unidade paga a <b>cota padrão</b>, a menos que tenha um "
                                 "valor próprio (em Condomínio → Cotas, coluna \"Cota do mês\").");
        else
            cobranca
                = QStringLiteral("A cota de cada mês é o total das <b>despesas rateáveis do mês "
                                 "anterior</b> (menu Condomínio → Despesas), dividido %1.")
                      .arg(m_divisao->currentData().toString() == QLatin1String("igual")
                              ? QStringLiteral("em partes iguais")
                              : QStringLiteral("pela fração ideal"));
        if (m_fundo->value() > 0)
            cobranca += QStringLiteral(" O <b>fundo de reserva</b> (%1%) sai separado na cobrança, "
                                       "sobre a cota.")
                            .arg(porcento(m_fundo->value()));
        m_resumoCobranca->setText(cobranca);

        if (!salvo) {
            m_resumoNota->setText(
                QStringLiteral("Salve o condomínio primeiro; depois, configure a nota aqui."));
        } else {
            const Nfse::Config n = Nfse::carregarConfig(static_cast<int>(m_id));
            QString t = QStringLiteral("<b>Ambiente:</b> ")
                + Nfse::nomeAmbiente(n.ambiente).toHtmlEscaped();
            t += QStringLiteral("<br><b>Certificado:</b> ");
            if (n.certificado_arquivo.isEmpty())
                t += QStringLiteral("<span style='color:#d64545'>ainda não escolhido</span>");
            else
                t += QFileInfo(n.certificado_arquivo).fileName().toHtmlEscaped()
                    + QStringLiteral(" (a senha é pedida na hora; nunca é guardada)");
            // O código do município vem de fora como os outros campos: escapado também.
            t += QStringLiteral("<br><b>Município (IBGE):</b> ")
                + (n.cod_municipio.isEmpty() ? QStringLiteral("—")
                                             : n.cod_municipio.toHtmlEscaped());
            // Each environment has its own numbering: "1" shows the next production number, any
            // other value shows the test one.
            t += QStringLiteral("<br><b>Série:</b> %1 · <b>próximo número:</b> %2")
                     .arg(n.serie.toHtmlEscaped())
                     .arg(n.ambiente == QLatin1String("1") ? n.proximo_producao : n.proximo_teste);
            t += QStringLiteral("<br><br>As notas do mês são emitidas no menu <b>Nota fiscal</b>.");
            m_resumoNota->setText(t);
        }
    } else if (tipo == QLatin1String("loteamento")) {
        if (!salvo) {
            m_resumoLotes->setText(QStringLiteral(
                "Salve o loteamento primeiro; depois, ponha os lotes e a planta aqui."));
            return;
        }
        const int id = static_cast<int>(m_id);
        const QList<Loteamentos::Lote> lotes = Loteamentos::lotes(id);
        if (lotes.isEmpty()) {
            m_resumoLotes->setText(QStringLiteral(
                "Nenhum lote ainda: \"Importar lotes...\" (da planilha) ou \"Cadastrar um lote "
                "neste loteamento\" (na aba Dados)."));
            return;
        }
        // Counts lots by situation code. A code with no lots is missing from the hash, and value()
        // then gives 0, so every situation in the list still appears in the summary.
        QHash<QString, int> porSituacao;
        int marcados = 0;
        for (const Loteamentos::Lote& l : lotes) {
            ++porSituacao[Loteamentos::situacaoDoLote(l)];
            // A lot counts as marked on the plan only when both coordinates are zero or more; a
            // negative one means it has no marker.
            if (l.mapaX >= 0 && l.mapaY >= 0)
                ++marcados;
        }
        QStringList pecas;
        for (const Loteamentos::Situacao& s : Loteamentos::situacoes())
            pecas << QStringLiteral("<span style='color:%1'>●</span> %2 %3")
                         .arg(s.cor.name())
                         .arg(porSituacao.value(s.codigo))
                         .arg(s.rotulo.toLower());
        const bool planta = Loteamentos::carregar(id).temPlanta;
        const Loteamentos::Desenho desenho = Loteamentos::carregarDesenho(id);
        int comContorno = 0;
        // Goes through the lots, not the outlines, so an outline whose property is not in this
        // group's list is not counted and the figure cannot exceed the total.
        for (const Loteamentos::Lote& l : lotes)
            if (desenho.contornos.contains(l.idImovel))
                ++comContorno;
        const int total = static_cast<int>(lotes.size());
        // The three-argument arg fills %2, %3 and %4 in a single pass, so the pieces are not
        // searched again for markers. With 40 lots, 25 of them marked, and a plan, it ends in
        // "Planta: sim · 25 de 40 lotes marcados nela".
        QString t = QStringLiteral("<b>%1 lotes</b>: %2<br>Planta: %3%4")
                        .arg(total)
                        .arg(pecas.join(QStringLiteral(" · ")),
                            planta ? QStringLiteral("sim")
                                   : QStringLiteral("ainda não (\"Planta e lotes...\")"),
                            planta ? QStringLiteral(" · %1 de %2 lotes marcados nela")
                                         .arg(marcados)
                                         .arg(total)
                                   : QString());
        if (comContorno > 0)
            t += QStringLiteral("<br>Desenho dos lotes: %1 de %2 com o contorno")
                     .arg(comContorno)
                     .arg(total);
        else
            t += QStringLiteral("<br>Desenho dos lotes: ainda não (\"Importar o desenho dos lotes "
                                "(DWG ou DXF)...\")");
        m_resumoLotes->setText(t);
    }
}

// Depends on m_tipoRegistro and m_id being current, so carregarGrupo and novoGrupo call it after
// setting them. abrirContasRecebimento calls it again because the default account may have
// changed.
void ImoveisView::atualizarRecebimento()
{
    const bool salvo = m_tipoRegistro == Grupo && m_id > 0;
    m_recebeEm->setText(salvo
            ? ContasRecebimento::resumo(ContasRecebimento::contaPadrao(static_cast<int>(m_id)))
            : QStringLiteral("salve o condomínio para cadastrar as contas"));
    m_contas->setEnabled(salvo);
}

void ImoveisView::abrirContasRecebimento()
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return;
    // The dialog lives on the stack and owns its widgets through the layout, so all of it is
    // destroyed on return. exec blocks until it closes, and the account line is refreshed however
    // it was closed.
    QDialog dialogo(this);
    dialogo.setWindowTitle(QStringLiteral("Contas de recebimento - ") + m_nomeGrupo->text());
    dialogo.resize(760, 420);
    auto* v = new QVBoxLayout(&dialogo);
    v->addWidget(new ContasRecebimentoWidget(static_cast<int>(m_id), &dialogo), 1);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    connect(fechar, &QPushButton::clicked, &dialogo, &QDialog::accept);
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    linha->addWidget(fechar);
    v->addLayout(linha);
    dialogo.exec();
    atualizarRecebimento();
}

// Returns the invoice view already pointed at this group, or null if the caller should do nothing.
// One hidden NfseView is created on first use, owned by this widget, and shared by all groups.
NfseView* ImoveisView::nfseDoGrupo()
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return nullptr;
    if (!m_nfse) {
        m_nfse = new NfseView(this);
        m_nfse->hide();
    }
    // Selected on every call, because the shared view may still be on the group used last time. On
    // failure the user has already been told, so callers just stop.
    if (!Nfse::selecionarChave(m_nfse, static_cast<int>(m_id))) {
        avisar(QMessageBox::Information, QStringLiteral("Nota fiscal"),
            QStringLiteral("Este condomínio não está na lista da nota fiscal (está inativo?)."));
        return nullptr;
    }
    return m_nfse;
}

void ImoveisView::escolherSindico()
{
    // An id of zero or less means no one was chosen, and the current síndico stays. A choice
    // changes only the form; salvarGrupo writes it.
    const qint64 id = escolherPessoa(this, QStringLiteral("Escolher o síndico"));
    if (id <= 0)
        return;
    m_sindico = id;
    m_sindicoRotulo->setText(Pessoas::descricao(id));
    atualizarBotoes();
}

void ImoveisView::acaoDaUnidade()
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return;
    // A lot is registered in its own window, and mudou is emitted only if that returns true. For
    // the other types this same view switches to a new property, linked to the group through its
    // id.
    if (tipoGrupoEscolhido() == QLatin1String("loteamento")) {
        if (Loteamentos::abrirLote(this, 0, static_cast<int>(m_id), false))
            emit mudou();
        return;
    }
    novoImovel(m_id);
}

// Enables each lot action according to what is stored, and explains in the tooltip why one is off.
// Whether this is a loteamento is asked by id, not read from the type combo, so an unsaved change
// of type does not unlock anything. The plan button ignores travado, since it can be opened
// without editing.
void ImoveisView::atualizarBotoesLotes(bool travado)
{
    const bool loteamento
        = m_tipoRegistro == Grupo && m_id > 0 && Loteamentos::ehLoteamento(static_cast<int>(m_id));
    m_plantaLotes->setEnabled(loteamento);
    const QList<QPushButton*> acoes
        = {m_importarLotes, m_importarDesenho, m_limparDesenho, m_limparTudo};
    if (!loteamento || travado) {
        for (QPushButton* b : acoes) {
            b->setEnabled(false);
            b->setToolTip(paraAlterar);
        }
        m_ajudaLotes->setText(loteamento
                ? QStringLiteral("Para importar ou limpar, clique em <b>Alterar</b>. A planta e a "
                                 "ficha de cada lote abrem sem ele.")
                : QString());
        return;
    }
    const int id = static_cast<int>(m_id);
    const qsizetype n = Loteamentos::lotes(id).size();
    const qsizetype livres = Loteamentos::lotesSemVinculo(id).size();
    const bool contorno = !Loteamentos::carregarDesenho(id).contornos.isEmpty();

    // The spreadsheet import is open when there are no lots, or when none of them is free of
    // links. With 30 lots, 12 of them unlinked, it is off and the tooltip points to the clearing
    // actions; with all 30 linked it is on.
    m_importarLotes->setEnabled(n == 0 || livres == 0);
    m_importarLotes->setToolTip(livres > 0
            ? QStringLiteral("O loteamento já tem lotes. Para importar a planilha de novo, use "
                             "\"Limpar tudo...\" (ou \"Limpar o desenho...\" marcando \"apagar os "
                             "lotes sem venda\"). Para um lote a mais: \"Cadastrar um lote neste "
                             "loteamento\" (aba Dados).")
            : QStringLiteral("Cadastra os lotes de uma planilha (CSV): quadra; lote; área; "
                             "declividade [; frente; fundos; valor]"));
    // A drawing must be cleared before another is imported; one stored outline is enough to turn
    // this off.
    m_importarDesenho->setEnabled(!contorno);
    m_importarDesenho->setToolTip(contorno
            ? QStringLiteral("O loteamento já tem o desenho. Para importar de novo, use \"Limpar o "
                             "desenho...\" antes.")
            : QStringLiteral("O desenho do topógrafo, em DWG ou DXF: cada lote pintado inteiro na "
                             "planta, e a localização (latitude e longitude) de cada lote"));
    // Clearing the drawing can also remove unsold lots, so it is available even without outlines
    // while such lots exist.
    m_limparDesenho->setEnabled(livres > 0 || contorno);
    m_limparDesenho->setToolTip(QStringLiteral(
        "Apaga o desenho importado (os contornos dos lotes e o fundo) e, se quiser, os lotes sem "
        "venda, para importar de novo do zero"));
    m_limparTudo->setEnabled(Loteamentos::temDesenhoOuPlanta(id));
    m_limparTudo->setToolTip(QStringLiteral(
        "Para começar de novo: apaga o desenho, a planta e os lotes sem venda. Ficam o nome, o "
        "endereço, o CNPJ, a matrícula e os lotes com venda ou registro ligado."));
    m_ajudaLotes->setText(QStringLiteral("Importar e limpar gravam na hora (cada um pede "
                                         "confirmação antes): o <b>Cancelar</b> não desfaz."));
}

// Runs an operation that writes straight to the database, outside the form's save and cancel. Only
// a true result counts as a change; then the rest of the program is notified and the form is
// brought up to date.
void ImoveisView::acaoDeLotes(const std::function<bool(QWidget*, int)>& acao)
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return;
    if (acao(this, static_cast<int>(m_id))) {
        emit mudou();
        aposMudarLotes();
    }
}

void ImoveisView::abrirPlanta()
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return;
    // The plan window returns no result here, so a change is assumed every time it closes.
    Loteamentos::abrirPlanta(this, static_cast<int>(m_id));
    emit mudou();
    aposMudarLotes();
}

// A locked form can simply be reloaded. During editing that would discard what the user has typed
// and end the edit, so only the lot summary and buttons are refreshed, with false because the form
// is unlocked.
void ImoveisView::aposMudarLotes()
{
    if (!m_editando) {
        carregarGrupo(m_id);
        return;
    }
    atualizarResumoGrupo();
    atualizarBotoesLotes(false);
}
