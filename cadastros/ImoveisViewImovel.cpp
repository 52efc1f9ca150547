// Os dados do imóvel na ficha: carregar, ler, salvar e começar um novo.
#include "ImoveisView.h"

#include "Anuncios.h"
#include "EnderecoWidget.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

const QString tituloTela = QStringLiteral("Imóveis");

// An unknown or missing code makes findData answer -1, and the combo then shows its first entry
// instead of being left without a choice.
void escolherPorDado(QComboBox* combo, const QVariant& dado)
{
    const int i = combo->findData(dado);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// The dot is used as decimal mark whatever the system language, and the number of decimals is
// fixed: comCasas(12.5, 2) gives "12.50". Equal numbers thus give equal text, which temMudancas
// needs when it compares the maps.
QString comCasas(double v, int casas)
{
    return QString::number(v, 'f', casas);
}

} // namespace

// Reads the row by id, spreads it over the fields and leaves the form read-only. When the query
// fails or no row has that id, it returns before touching anything, so the record shown before
// stays on screen with its m_id.
void ImoveisView::carregarImovel(qint64 id)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT * FROM imoveis WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return;
    // The three lambdas read columns by name from this copy of the row. A NULL column comes out as
    // empty text or zero, so an unfilled value needs no branch of its own.
    const QSqlRecord r = q.record();
    auto texto = [&r](const char* c) { return r.value(QLatin1String(c)).toString(); };
    auto real = [&r](const char* c) { return r.value(QLatin1String(c)).toDouble(); };
    auto numeroInt = [&r](const char* c) { return r.value(QLatin1String(c)).toInt(); };

    // The record type, id and edit flag change before the fields do. With m_editando already
    // false, temMudancas answers false while the widgets are being overwritten.
    m_tipoRegistro = Imovel;
    m_id = id;
    m_editando = false;
    const qint64 idGrupo = r.value(QStringLiteral("id_grupo")).toLongLong();
    // Must come before escolherPorDado on m_grupo, which can only find an entry that is already in
    // the combo.
    preencherGrupos(idGrupo);

    // The type is set with signals blocked, so nothing connected to the combo reacts while the
    // other fields still hold the previous record. The earlier blocking state is put back, rather
    // than simply switched off, in case a caller had already blocked it.
    const bool antesTipo = m_tipo->blockSignals(true);
    escolherPorDado(m_tipo, texto("tipo"));
    m_tipo->blockSignals(antesTipo);
    m_identificacao->setText(texto("identificacao"));
    escolherPorDado(m_grupo, idGrupo);

    // No column says that the address is the group's: it is deduced. With id_grupo 4 and an empty
    // endereco the box is ticked; with id_grupo 4 and "Rua A", or with id_grupo 0, the property
    // has its own address.
    const bool mesmo = idGrupo > 0 && texto("endereco").isEmpty();
    m_mesmoEndereco->setChecked(mesmo);
    if (mesmo) {
        m_endereco->limpar();
        // The complement still belongs to the unit when the rest comes from the group, so it goes
        // to a field of its own. The field not in use is emptied in both branches, to keep no text
        // from the previous record.
        m_complemento->setText(texto("complemento"));
    } else {
        QMap<QString, QString> e;
        for (const char* c : {"cep", "endereco", "nr", "complemento", "bairro", "cidade", "uf"})
            e.insert(QLatin1String(c), texto(c));
        m_endereco->definirValores(e);
        m_complemento->clear();
    }

    m_area->setValue(real("area_m2"));
    m_areaTotal->setValue(real("area_total_m2"));
    m_areaTerreno->setValue(real("area_terreno_m2"));
    m_frente->setValue(real("frente_m"));
    m_quartos->setValue(numeroInt("quartos"));
    m_suites->setValue(numeroInt("suites"));
    m_banheiros->setValue(numeroInt("banheiros"));
    m_salas->setValue(numeroInt("salas"));
    m_vagas->setValue(numeroInt("vagas"));
    m_mobiliado->setChecked(numeroInt("mobiliado") != 0);

    escolherPorDado(m_situacaoObra, texto("situacao_obra"));
    m_obraPct->setValue(numeroInt("obra_pct"));
    const QString entrega = texto("entrega");
    // Year and month are stored as seven characters and shown the other way round: "2027-06" gives
    // mid(5, 2) = "06" and left(4) = "2027", hence "06/2027". Text of another length clears the
    // field.
    if (entrega.size() == 7)
        m_entrega->setText(entrega.mid(5, 2) + QLatin1Char('/') + entrega.left(4));
    else
        m_entrega->clear();

    const QStringList aceita = texto("aceita").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<Imoveis::Par> condicoes = Imoveis::condicoesAceitas();
    // Checkbox i stands for entry i of condicoesAceitas(), so both must keep the same order. The
    // double limit stops at the shorter of the two lists.
    for (int i = 0; i < m_aceita.size() && i < condicoes.size(); ++i)
        m_aceita[i]->setChecked(aceita.contains(condicoes[i].first));
    montarCaracteristicas(texto("caracteristicas").split(QLatin1Char(','), Qt::SkipEmptyParts));

    // Zero in both columns means that no position was given, the same pair that valoresDoImovel
    // writes for an empty field. Seven decimals are used both here and there, so loading and
    // reading back give the same text.
    const double lat = real("latitude"), lon = real("longitude");
    m_mapa->setText(lat == 0 && lon == 0
            ? QString()
            : comCasas(lat, 7) + QStringLiteral(", ") + comCasas(lon, 7));

    m_captador = r.value(QStringLiteral("id_captador")).toLongLong();
    atualizarCaptador();
    // The date alone decides the checkbox: a text that is not an ISO date means no exclusivity.
    // The date field still needs some value, so it gets six months from today as a starting point.
    const QDate exclusiva = QDate::fromString(texto("exclusividade_ate"), Qt::ISODate);
    m_exclusividade->setChecked(exclusiva.isValid());
    m_exclusividadeAte->setDate(
        exclusiva.isValid() ? exclusiva : QDate::currentDate().addMonths(6));
    m_comissao->setValue(real("comissao_venda_pct"));
    atualizarObra();

    m_matricula->setText(texto("matricula"));
    m_inscricao->setText(texto("inscricao_iptu"));
    m_fracao->setValue(real("fracao_ideal"));
    m_observacoes->setPlainText(texto("observacoes"));
    m_ativo = numeroInt("ativo") == 1;

    // The join is there for the name order; only the person's id and the share go into the list.
    QList<Proprietario> donos;
    QSqlQuery d;
    d.prepare(QStringLiteral("SELECT ip.id_pessoa, ip.percentual FROM imovel_proprietarios ip "
                             "JOIN pessoas p ON p.id = ip.id_pessoa WHERE ip.id_imovel = ? "
                             "ORDER BY p.nome"));
    d.addBindValue(id);
    if (d.exec())
        while (d.next())
            donos.append({d.value(0).toLongLong(), d.value(1).toDouble()});
    mostrarProprietarios(donos);

    // Depends on the group and the same-address box, so it waits until both are set.
    atualizarEnderecoPorGrupo();
    m_paginas->setCurrentIndex(1);
    // The heading is asked for by id, not put together from the fields, apart from the type name
    // and the inactive mark.
    definirTitulo(Imoveis::descricao(id) + (m_ativo ? QString() : QStringLiteral("  (inativo)")),
        Imoveis::nomeDoTipo(texto("tipo")) + QStringLiteral(" · ") + Imoveis::situacaoLocacao(id)
            + QStringLiteral(" · ") + Imoveis::enderecoCompleto(id));
    definirSomenteLeitura(true);
    atualizarBotoes();
}

// Picks the reader that fits the open record. Any other record type gives an empty map.
QMap<QString, QString> ImoveisView::valoresDaFicha() const
{
    if (m_tipoRegistro == Imovel)
        return valoresDoImovel();
    if (m_tipoRegistro == Grupo)
        return valoresDoGrupo();
    return {};
}

// Builds the column-to-text map that serves two purposes: salvarImovel writes it and temMudancas
// compares it with the snapshot. Each value therefore needs one fixed spelling (trimmed text, set
// decimals, "0" or "1"), or an untouched form would look changed.
QMap<QString, QString> ImoveisView::valoresDoImovel() const
{
    QMap<QString, QString> v;
    const qint64 idGrupo = m_grupo->currentData().toLongLong();
    // The ticked box counts only when a group is chosen; without one, the property's own address
    // is read.
    const bool mesmo = idGrupo > 0 && m_mesmoEndereco->isChecked();
    const QMap<QString, QString> e = m_endereco->valores();
    for (const char* c : {"cep", "endereco", "nr", "bairro", "cidade", "uf"}) {
        const QString k = QLatin1String(c);
        // The address columns go out empty when the group's address applies. That emptiness is
        // what carregarImovel later reads as "same address".
        v.insert(k, mesmo ? QString() : e.value(k).trimmed());
    }
    v.insert(QStringLiteral("complemento"),
        mesmo ? m_complemento->text().trimmed() : e.value(QStringLiteral("complemento")).trimmed());
    v.insert(QStringLiteral("tipo"), m_tipo->currentData().toString());
    // Unlike trimmed(), simplified() also reduces inner runs of spaces: " Sala   3 " becomes "Sala
    // 3".
    v.insert(QStringLiteral("identificacao"), m_identificacao->text().simplified());
    v.insert(QStringLiteral("id_grupo"), QString::number(idGrupo));
    v.insert(QStringLiteral("area_m2"), comCasas(m_area->value(), 2));
    v.insert(QStringLiteral("area_total_m2"), comCasas(m_areaTotal->value(), 2));
    v.insert(QStringLiteral("area_terreno_m2"), comCasas(m_areaTerreno->value(), 2));
    v.insert(QStringLiteral("frente_m"), comCasas(m_frente->value(), 2));
    v.insert(QStringLiteral("quartos"), QString::number(m_quartos->value()));
    v.insert(QStringLiteral("suites"), QString::number(m_suites->value()));
    v.insert(QStringLiteral("banheiros"), QString::number(m_banheiros->value()));
    v.insert(QStringLiteral("vagas"), QString::number(m_vagas->value()));
    v.insert(QStringLiteral("salas"), QString::number(m_salas->value()));
    v.insert(QStringLiteral("mobiliado"),
        m_mobiliado->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const QString obra = m_situacaoObra->currentData().toString();
    // Progress and delivery month only mean something during construction. In any other stage they
    // are written as "0" and empty, even if the widgets still hold old values.
    const bool emObra = obra == QLatin1String("em_obra");
    v.insert(QStringLiteral("situacao_obra"), obra);
    v.insert(QStringLiteral("obra_pct"),
        emObra ? QString::number(m_obraPct->value()) : QStringLiteral("0"));
    v.insert(
        QStringLiteral("entrega"), emObra ? Imoveis::mesDeEntrega(m_entrega->text()) : QString());

    QStringList aceita;
    const QList<Imoveis::Par> condicoes = Imoveis::condicoesAceitas();
    // Codes follow the order of the vocabulary, not the order of clicking, so ticking the first
    // and third boxes gives "financiamento,permuta" every time.
    for (int i = 0; i < m_aceita.size() && i < condicoes.size(); ++i)
        if (m_aceita[i]->isChecked())
            aceita << condicoes[i].first;
    v.insert(QStringLiteral("aceita"), aceita.join(QLatin1Char(',')));
    v.insert(QStringLiteral("caracteristicas"), caracteristicasMarcadas().join(QLatin1Char(',')));

    const QString mapa = m_mapa->text().trimmed();
    double lat = 0, lon = 0;
    // An empty field leaves lat and lon at 0, which is how "no position" is stored.
    if (mapa.isEmpty() || Imoveis::lerCoordenadas(mapa, lat, lon)) {
        v.insert(QStringLiteral("latitude"), comCasas(lat, 7));
        v.insert(QStringLiteral("longitude"), comCasas(lon, 7));
    } else {
        // Text that cannot be read as coordinates is kept behind a question mark, so that typing
        // "abc" still counts as a change. These values don't reach the database through
        // salvarImovel, which refuses such text before it asks for the map.
        v.insert(QStringLiteral("latitude"), QLatin1Char('?') + mapa);
        v.insert(QStringLiteral("longitude"), QLatin1Char('?') + mapa);
    }
    v.insert(QStringLiteral("id_captador"), QString::number(m_captador));
    v.insert(QStringLiteral("exclusividade_ate"),
        m_exclusividade->isChecked() ? m_exclusividadeAte->date().toString(Qt::ISODate)
                                     : QString());
    v.insert(QStringLiteral("comissao_venda_pct"), comCasas(m_comissao->value(), 2));
    v.insert(QStringLiteral("matricula"), m_matricula->text().trimmed());
    v.insert(QStringLiteral("inscricao_iptu"), m_inscricao->text().trimmed());
    // A hidden fraction field counts as zero, whatever number it still holds. isHidden() is true
    // only when the field itself was hidden, not when it is merely out of sight because a parent
    // is not showing.
    v.insert(
        QStringLiteral("fracao_ideal"), comCasas(m_fracao->isHidden() ? 0 : m_fracao->value(), 4));
    v.insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());
    // Not a column: the owners are added as text so that a changed owner or share is noticed by
    // temMudancas. salvarImovel has to take this key out before writing.
    v.insert(
        QStringLiteral("#proprietarios"), Imoveis::textoDosProprietarios(proprietariosDaTabela()));
    return v;
}

// Outside editing the answer is false without reading the fields. During editing, putting a value
// back to what it was makes the form count as unchanged again, since contents are compared and not
// keystrokes.
bool ImoveisView::temMudancas() const
{
    return m_editando && valoresDaFicha() != m_instantaneo;
}

// The table itself holds the owners being edited: the person's id sits in the name cell under
// Qt::UserRole and the share in the spin box beside it. A row lacking either is passed over.
QList<ImoveisView::Proprietario> ImoveisView::proprietariosDaTabela() const
{
    QList<Proprietario> r;
    for (int i = 0; i < m_donos->rowCount(); ++i) {
        const QTableWidgetItem* nome = m_donos->item(i, 0);
        const auto* parte = qobject_cast<const QDoubleSpinBox*>(m_donos->cellWidget(i, 1));
        if (nome && parte)
            r.append({nome->data(Qt::UserRole).toLongLong(), parte->value()});
    }
    return r;
}

void ImoveisView::adicionarProprietario()
{
    const qint64 id = escolherPessoa(this, QStringLiteral("Escolher o proprietário"));
    // Read from the table and not from the database, so shares already typed but not yet saved
    // survive the redraw. If the list refuses the new id, nothing is redrawn.
    QList<Proprietario> donos = proprietariosDaTabela();
    if (!Imoveis::adicionarProprietario(donos, id))
        return;
    mostrarProprietarios(donos);
    atualizarBotoes();
}

void ImoveisView::retirarProprietario()
{
    // Without a current row Qt answers -1, and there is nothing to remove.
    const int linha = m_donos->currentRow();
    if (linha < 0)
        return;
    QList<Proprietario> donos = proprietariosDaTabela();
    Imoveis::retirarProprietario(donos, linha);
    mostrarProprietarios(donos);
    atualizarBotoes();
}

// Checks the form from top to bottom and stops at the first problem, with nothing written and the
// edit still open. After a successful write it handles the ad and then loads the record again from
// the database.
bool ImoveisView::salvarImovel()
{
    // Answers false in every case, so "return recusar(...)" both warns and leaves the method. The
    // field may be null, as with the owners, where no single field is to blame.
    auto recusar = [this](const QString& texto, QWidget* foco) {
        avisar(QMessageBox::Warning, tituloTela, texto);
        if (foco)
            foco->setFocus();
        return false;
    };
    if (m_identificacao->text().trimmed().isEmpty())
        return recusar(
            QStringLiteral("Preencha a identificação (ex.: Sala 3, Casa da Rua das Flores)."),
            m_identificacao);
    // An address block that is hidden is not checked, because the user could not see or correct
    // it.
    if (!m_endereco->isHidden()) {
        QString erro;
        // validar hands back the field at fault, or null when all is well, so the result serves as
        // both test and focus target.
        if (QLineEdit* campo = m_endereco->validar(&erro))
            return recusar(erro, campo);
    }
    // Only the verdict matters here; valoresDoImovel reads the numbers again later.
    double lat = 0, lon = 0;
    const QString mapa = m_mapa->text().trimmed();
    if (!mapa.isEmpty() && !Imoveis::lerCoordenadas(mapa, lat, lon))
        return recusar(QStringLiteral("A posição no mapa precisa estar no formato "
                                      "\"-27.217210, -52.031083\" (latitude, longitude), como o "
                                      "Google Maps copia. Ou deixe em branco."),
            m_mapa);
    if (m_situacaoObra->currentData().toString() == QLatin1String("em_obra")) {
        QString digitos = m_entrega->text();
        // Slashes and underscores alone count as an empty delivery date and are accepted.
        // "06/20__" leaves "0620", which is not empty, so mesDeEntrega must then be able to read
        // the text.
        digitos.remove(QLatin1Char('/')).remove(QLatin1Char('_'));
        if (!digitos.trimmed().isEmpty() && Imoveis::mesDeEntrega(m_entrega->text()).isEmpty())
            return recusar(QStringLiteral("Preencha a entrega com o mês e o ano (ex.: 06/2027), "
                                          "ou deixe em branco."),
                m_entrega);
    }
    // Shares that don't add up stop the save, and the message shows the sum in the user's number
    // format.
    const QList<Proprietario> donos = proprietariosDaTabela();
    double soma = 0;
    if (!Imoveis::partesConferem(donos, &soma))
        return recusar(
            QStringLiteral("As partes dos proprietários somam %1%. Elas precisam somar 100%.")
                .arg(QLocale().toString(soma, 'f', 2)),
            nullptr);

    QMap<QString, QString> valores = valoresDaFicha();
    valores.remove(QStringLiteral("#proprietarios"));
    qint64 idSalvo = 0;
    QString erro;
    Imoveis::FalhaGravacao falha = Imoveis::FalhaGravacao::Nenhuma;
    // m_id is 0 for a record begun by novoImovel. The id to go on with is therefore the one
    // returned in idSalvo, not m_id.
    if (!Imoveis::gravarImovel(m_id, valores, donos, &idSalvo, &erro, &falha)) {
        avisar(QMessageBox::Critical, tituloTela,
            falha == Imoveis::FalhaGravacao::Proprietarios
                ? QStringLiteral("Não foi possível gravar os proprietários.")
                : QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    Imoveis::marcarAnuncioAlterado(idSalvo);
    republicarAnuncio(idSalvo);

    // Editing ends before the list and the form are refreshed, so temMudancas no longer reports
    // the saved values as pending. Reloading then shows what the database holds, not what was
    // typed.
    m_editando = false;
    m_tipoRegistro = Imovel;
    m_id = idSalvo;
    atualizarLista();
    carregarImovel(idSalvo);
    return true;
}

// Sends the ad again only if it is already published and the user may publish. The property is
// saved by this point, so a failure here gives a warning and undoes nothing.
void ImoveisView::republicarAnuncio(qint64 id)
{
    if (Anuncios::carregar(static_cast<int>(id)).situacao != QLatin1String("publicado")
        || !Usuarios::podePublicarAnuncios())
        return;
    // Created on first use, then kept for later sends; the view is its parent and destroys it.
    if (!m_rede)
        m_rede = new QNetworkAccessManager(this);
    // The answer may arrive after the view is gone. QPointer turns null in that case and the
    // callback leaves quietly, where a captured "this" would dangle.
    QPointer<ImoveisView> eu(this);
    enviarAnuncio(m_rede, id, QStringLiteral("publicado"), [eu](bool ok, const QString& erro) {
        if (ok || !eu)
            return;
        eu->avisar(QMessageBox::Warning, QStringLiteral("Anúncio"),
            QStringLiteral("O imóvel foi salvo, mas o anúncio dele no site NÃO foi atualizado "
                           "(faça em Anúncios → Atualizar no site):\n\n")
                + erro);
    });
}

// Sets the fields to their blank state but leaves m_id, the record type and the edit flag to
// novoImovel. A group id above zero preselects that group and its address.
void ImoveisView::limparFichaImovel(qint64 idGrupo)
{
    m_tipo->setCurrentIndex(0);
    m_identificacao->clear();
    escolherPorDado(m_grupo, idGrupo);
    m_mesmoEndereco->setChecked(idGrupo > 0);
    m_endereco->limpar();
    m_complemento->clear();
    for (QDoubleSpinBox* s : {m_area, m_areaTotal, m_areaTerreno, m_frente, m_fracao, m_comissao})
        s->setValue(0);
    for (QSpinBox* s : {m_quartos, m_suites, m_banheiros, m_salas, m_vagas, m_obraPct})
        s->setValue(0);
    m_mobiliado->setChecked(false);
    m_situacaoObra->setCurrentIndex(0);
    m_entrega->clear();
    for (QCheckBox* c : std::as_const(m_aceita))
        c->setChecked(false);
    montarCaracteristicas({});
    m_mapa->clear();
    // The broker is kept as an id outside the widgets, so it has to be reset by hand before its
    // display is refreshed.
    m_captador = 0;
    atualizarCaptador();
    m_exclusividade->setChecked(false);
    m_exclusividadeAte->setDate(QDate::currentDate().addMonths(6));
    m_matricula->clear();
    m_inscricao->clear();
    m_observacoes->clear();
    m_ativo = true;
    mostrarProprietarios({});
}

// Asks before dropping an edit in progress, and a refusal leaves everything as it was. The group
// list is filled before limparFichaImovel, which selects from it, and comecarNovo runs last, once
// the fields are blank.
void ImoveisView::novoImovel(qint64 idGrupo)
{
    if (m_editando && !podeSair())
        return;
    m_tipoRegistro = Imovel;
    // Zero marks a property not yet in the database; salvarImovel passes it on to gravarImovel.
    m_id = 0;
    m_editando = false;
    preencherGrupos();
    definirSomenteLeitura(false);
    limparFichaImovel(idGrupo);
    atualizarObra();
    atualizarEnderecoPorGrupo();
    m_paginas->setCurrentIndex(1);
    definirTitulo(QStringLiteral("Novo imóvel"), QStringLiteral("Preencha e clique em Salvar."));
    comecarNovo(m_identificacao);
}
