// Os dados do imóvel na ficha: mostrar, ler, conferir, gravar e começar um novo.
#include "ImovelFicha.h"

#include "Caixas.h"
#include "CampoAVista.h"
#include "EnderecoWidget.h"
#include "ImoveisExtensoes.h"
#include "ImovelDonosWidget.h"
#include "Relogio.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace {

const QString tituloTela = QStringLiteral("Imóveis");

// A code not in the list selects the first entry, since findData answers -1 for it.
void escolherPorDado(QComboBox* combo, const QVariant& dado)
{
    const int i = combo->findData(dado);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// Always a dot and always the same number of decimals, so 7.5 with two decimals is "7.50" in any
// system language and can be compared as text.
QString comCasas(double v, int casas)
{
    return QString::number(v, 'f', casas);
}

} // namespace

qint64 ImovelFicha::grupoEscolhido() const
{
    return m_grupo->currentData().toLongLong();
}

QWidget* ImovelFicha::primeiroCampo() const
{
    return m_identificacao;
}

// Only hides or shows the button; it must be called again for a changed access level to take
// effect.
void ImovelFicha::atualizarDireitos()
{
    // A lista de características vale para todos os imóveis: pede o direito de mudar.
    m_editarLista->setVisible(Usuarios::nivel(QStringLiteral("imoveis")) >= 2);
}

// Fills the widgets from values already read by the caller; the id is used only for the heading.
// The form ends up read-only, with its title and subtitle ready in m_titulo and m_subtitulo.
void ImovelFicha::mostrar(qint64 id, const Imoveis::FichaImovel& ficha)
{
    const QMap<QString, QString>& r = ficha.valores;
    // A key missing from the map reads as empty text, and so as 0 in the two numeric versions.
    auto texto = [&r](const char* c) { return r.value(QLatin1String(c)); };
    auto real = [&r](const char* c) { return r.value(QLatin1String(c)).toDouble(); };
    auto numeroInt = [&r](const char* c) { return r.value(QLatin1String(c)).toInt(); };

    const qint64 idGrupo = r.value(QStringLiteral("id_grupo")).toLongLong();
    // Has to run before the group is selected, as the combo can only select what it already lists.
    preencherGrupos(idGrupo);

    // Keeps anything connected to the type combo from reacting while the form is half filled, then
    // restores the blocking state found before.
    const bool antesTipo = m_tipo->blockSignals(true);
    escolherPorDado(m_tipo, texto("tipo"));
    m_tipo->blockSignals(antesTipo);
    m_identificacao->setText(texto("identificacao"));
    escolherPorDado(m_grupo, idGrupo);

    // A property in a group with no street of its own uses the group's address. For id_grupo 7, an
    // empty endereco ticks the box and "Rua B" leaves it unticked.
    const bool mesmo = idGrupo > 0 && texto("endereco").isEmpty();
    m_mesmoEndereco->setChecked(mesmo);
    if (mesmo) {
        m_endereco->limpar();
        // The unit's complement is kept even when the address is shared, in the separate field.
        // The branch not taken has its widget cleared, so nothing is left from the property shown
        // before.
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
    // Turns the stored year-month into month/year by position: "2026-11" becomes "11/2026".
    // Anything that isn't seven characters long empties the field.
    if (entrega.size() == 7)
        m_entrega->setText(entrega.mid(5, 2) + QLatin1Char('/') + entrega.left(4));
    else
        m_entrega->clear();

    const QStringList aceita = texto("aceita").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<Imoveis::Par> condicoes = Imoveis::condicoesAceitas();
    // Boxes and conditions are matched by index, so the boxes must be created in the order of
    // condicoesAceitas().
    for (int i = 0; i < m_aceita.size() && i < condicoes.size(); ++i)
        m_aceita[i]->setChecked(aceita.contains(condicoes[i].first));
    montarCaracteristicas(texto("caracteristicas").split(QLatin1Char(','), Qt::SkipEmptyParts));

    // The pair 0, 0 is the stored form of "no position" and shows as an empty field; a zero in
    // only one of them is a real coordinate.
    const double lat = real("latitude"), lon = real("longitude");
    m_mapa->setText(lat == 0 && lon == 0
            ? QString()
            : comCasas(lat, 7) + QStringLiteral(", ") + comCasas(lon, 7));

    m_captador = r.value(QStringLiteral("id_captador")).toLongLong();
    atualizarCaptador();
    // A valid date is what marks the property as exclusive. Otherwise the box is unticked and the
    // date merely proposes six months ahead.
    const QDate exclusiva = QDate::fromString(texto("exclusividade_ate"), Qt::ISODate);
    m_exclusividade->setChecked(exclusiva.isValid());
    m_exclusividadeAte->setDate(exclusiva.isValid() ? exclusiva : Relogio::hoje().addMonths(6));
    m_comissao->setValue(real("comissao_venda_pct"));
    atualizarObra();

    m_matricula->setText(texto("matricula"));
    m_inscricao->setText(texto("inscricao_iptu"));
    m_fracao->setValue(real("fracao_ideal"));
    m_observacoes->setPlainText(texto("observacoes"));
    m_ativo = ficha.ativo;
    // The shares start locked, in line with the read-only state set at the end.
    m_donos->mostrar(ficha.donos, false);

    atualizarEnderecoPorGrupo();
    m_titulo = Imoveis::descricaoNaTela(id) + (m_ativo ? QString() : QStringLiteral("  (inativo)"));
    // Each lookup reports whether it could be read. On failure the subtitle says so, because an
    // empty text could be taken for a fact, such as a property with no address.
    bool leuSituacao = false, leuEndereco = false;
    const QString situacao = Imoveis::situacaoLocacao(id, &leuSituacao);
    const QString endereco = Imoveis::enderecoCompleto(id, &leuEndereco);
    m_subtitulo = Imoveis::nomeDoTipo(texto("tipo")) + QStringLiteral(" · ")
        + (leuSituacao ? situacao : Imoveis::naoLido(QStringLiteral("se está alugado")))
        + QStringLiteral(" · ")
        + (leuEndereco ? endereco : Imoveis::naoLido(QStringLiteral("o endereço")));
    definirSomenteLeitura(true);
}

// Gives every field as text under its column name, in one fixed spelling, so that two readings of
// an untouched form are equal. It also carries "#proprietarios", which is no column and must be
// removed before writing.
QMap<QString, QString> ImovelFicha::valores() const
{
    QMap<QString, QString> v;
    const qint64 idGrupo = m_grupo->currentData().toLongLong();
    // A tick without a chosen group is ignored.
    const bool mesmo = idGrupo > 0 && m_mesmoEndereco->isChecked();
    const QMap<QString, QString> e = m_endereco->valores();
    for (const char* c : {"cep", "endereco", "nr", "bairro", "cidade", "uf"}) {
        const QString k = QLatin1String(c);
        // Blank address columns are the only record that the group's address is used; mostrar
        // relies on this to tick the box again.
        v.insert(k, mesmo ? QString() : e.value(k).trimmed());
    }
    v.insert(QStringLiteral("complemento"),
        mesmo ? m_complemento->text().trimmed() : e.value(QStringLiteral("complemento")).trimmed());
    v.insert(QStringLiteral("tipo"), m_tipo->currentData().toString());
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
    // Leaving the construction stage discards progress and delivery here, although the widgets may
    // still hold them.
    const bool emObra = obra == QLatin1String("em_obra");
    v.insert(QStringLiteral("situacao_obra"), obra);
    v.insert(QStringLiteral("obra_pct"),
        emObra ? QString::number(m_obraPct->value()) : QStringLiteral("0"));
    v.insert(
        QStringLiteral("entrega"), emObra ? Imoveis::mesDeEntrega(m_entrega->text()) : QString());

    QStringList aceita;
    const QList<Imoveis::Par> condicoes = Imoveis::condicoesAceitas();
    // The result follows the vocabulary's order, so ticking boxes in a different order gives the
    // same text.
    for (int i = 0; i < m_aceita.size() && i < condicoes.size(); ++i)
        if (m_aceita[i]->isChecked())
            aceita << condicoes[i].first;
    v.insert(QStringLiteral("aceita"), aceita.join(QLatin1Char(',')));
    v.insert(QStringLiteral("caracteristicas"), caracteristicasMarcadas().join(QLatin1Char(',')));

    const QString mapa = m_mapa->text().trimmed();
    double lat = 0, lon = 0;
    // An empty field is valid and gives zeros. Unreadable text is passed on with a "?" in front,
    // which keeps it different from any real coordinate; salvar refuses such text before it
    // reaches the database.
    if (mapa.isEmpty() || Imoveis::lerCoordenadas(mapa, lat, lon)) {
        v.insert(QStringLiteral("latitude"), comCasas(lat, 7));
        v.insert(QStringLiteral("longitude"), comCasas(lon, 7));
    } else {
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
    // When the fraction field has been hidden, its leftover number is ignored and "0.0000" is
    // written.
    v.insert(
        QStringLiteral("fracao_ideal"), comCasas(m_fracao->isHidden() ? 0 : m_fracao->value(), 4));
    v.insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());
    v.insert(QStringLiteral("#proprietarios"), Imoveis::textoDosProprietarios(m_donos->donos()));
    return v;
}

// Returns true only once the property is written. The checks run first and end at the first
// failure, leaving the fields as typed; valores is called only after they pass.
bool ImovelFicha::salvar(qint64 id, qint64* idGravado)
{
    // Always returns false, so a check can warn, move the focus and leave in one statement.
    auto recusar = [this](const QString& texto, QWidget* foco) {
        Caixas::alertar(this, tituloTela, texto);
        CampoAVista::focar(foco);
        return false;
    };
    if (m_identificacao->text().trimmed().isEmpty())
        return recusar(
            QStringLiteral("Preencha a identificação (ex.: Sala 3, Casa da Rua das Flores)."),
            m_identificacao);
    // While the address block is hidden, its contents are not held against the user.
    if (!m_endereco->isHidden()) {
        QString erro;
        if (QLineEdit* campo = m_endereco->validar(&erro))
            return recusar(erro, campo);
    }
    // The numbers are thrown away here; the call only tells whether the text is readable.
    double lat = 0, lon = 0;
    const QString mapa = m_mapa->text().trimmed();
    if (!mapa.isEmpty() && !Imoveis::lerCoordenadas(mapa, lat, lon))
        return recusar(QStringLiteral("A posição no mapa precisa estar no formato "
                                      "\"-27.217210, -52.031083\" (latitude, longitude), como o "
                                      "Google Maps copia. Ou deixe em branco."),
            m_mapa);
    if (m_situacaoObra->currentData().toString() == QLatin1String("em_obra")) {
        QString digitos = m_entrega->text();
        // Without its separators, an untouched field is empty and passes. One that is partly
        // filled still has digits, and then mesDeEntrega must recognise a month in it.
        digitos.remove(QLatin1Char('/')).remove(QLatin1Char('_'));
        if (!digitos.trimmed().isEmpty() && Imoveis::mesDeEntrega(m_entrega->text()).isEmpty())
            return recusar(QStringLiteral("Preencha a entrega com o mês e o ano (ex.: 06/2027), "
                                          "ou deixe em branco."),
                m_entrega);
    }
    const QList<Proprietario> donos = m_donos->donos();
    double soma = 0;
    // A share that isn't a number makes the sum NaN or infinite, which would be meaningless in the
    // "add up to" message, so that case gets its own text.
    if (!Imoveis::partesConferem(donos, &soma))
        return recusar(std::isfinite(soma)
                ? QStringLiteral("As partes dos proprietários somam %1%. Elas precisam somar 100%.")
                      .arg(Texto::percentual(soma, Texto::Percentual::DuasCasasDoLocal))
                : QStringLiteral("Uma das partes dos proprietários não é um número entre 0 e 100. "
                                 "Confira as partes: elas precisam somar 100%."),
            nullptr);

    // The owners go to gravarImovel as a list of their own, so their text entry is taken out of
    // the columns.
    QMap<QString, QString> colunas = valores();
    colunas.remove(QStringLiteral("#proprietarios"));
    qint64 idSalvo = 0;
    QString erro;
    Imoveis::FalhaGravacao falha = Imoveis::FalhaGravacao::Nenhuma;
    if (!Imoveis::gravarImovel(id, colunas, donos, &idSalvo, &erro, &falha)) {
        Caixas::avisar(this, QMessageBox::Critical, tituloTela,
            falha == Imoveis::FalhaGravacao::Proprietarios
                ? QStringLiteral("Não foi possível gravar os proprietários.")
                : QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    // O que vem depois da gravação (o anúncio no site, ...).
    ImoveisExtensoes::aposGravarImovel(this, idSalvo);
    // The caller may pass null if it doesn't need the id. On any failure the target is left
    // untouched, so it should be read only after true.
    if (idGravado)
        *idGravado = idSalvo;
    return true;
}

// Empties every field for a new property, optionally inside a group. Filling the groups comes
// first because one is selected below, and the two update calls come near the end because they
// depend on the values just set.
void ImovelFicha::limpar(qint64 idGrupo)
{
    preencherGrupos();
    definirSomenteLeitura(false);
    // Unidade nova de um grupo: o tipo das outras unidades dele.
    const int doGrupo = m_tipo->findData(Imoveis::tipoDeUnidadeDoGrupo(idGrupo));
    // When the group suggests no type found in the combo, the first type is chosen.
    m_tipo->setCurrentIndex(doGrupo >= 0 ? doGrupo : 0);
    m_identificacao->clear();
    escolherPorDado(m_grupo, idGrupo);
    // A unit created inside a group starts with the group's address; with idGrupo 0 the box is
    // cleared.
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
    // Lives outside the widgets, so clearing the fields alone would hand the previous broker to
    // the new property.
    m_captador = 0;
    atualizarCaptador();
    m_exclusividade->setChecked(false);
    m_exclusividadeAte->setDate(Relogio::hoje().addMonths(6));
    m_matricula->clear();
    m_inscricao->clear();
    m_observacoes->clear();
    m_ativo = true;
    // With no owners there are no rows, so the editing flag has nothing to act on here.
    m_donos->mostrar({}, false);
    atualizarObra();
    atualizarEnderecoPorGrupo();
    m_titulo = QStringLiteral("Novo imóvel");
    m_subtitulo = QStringLiteral("Preencha e clique em Salvar.");
}
