/*
 * Loads and saves the note settings of each issuer, and gives the default texts, codes and
 * percentage formats that go with them. An issuer is known by a signed key, which tipoDaChave
 * sorts into condominium, rent, intermediation or administration. The settings are spread over
 * nfse_config, nfse_prestador and, for keys up to 0, cfg_app entries with a prefix for each kind.
 * Intermediation shares the administration's rows in the two tables, so loading and saving it both
 * pass through key 0. salvarConfig wraps the writes in one transaction, and carregarConfig sets ok
 * only when every read worked.
 */
#include "CfgApp.h"
#include "Fmt.h"
#include "Nfse.h"
#include "OrvalisNfse.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace Nfse {

// Turns a typed percentage into a point and two decimals: "2,5" becomes "2.50", "05" becomes
// "5.00" and "2," becomes "2.00". Text that isn't such a number, including empty text, comes back
// trimmed and with points for commas, without an error.
QString percentualDoLeiaute(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^[0-9]+(\\.[0-9]{0,2})?$"));
    if (!numero.match(t).hasMatch())
        return t;
    // Os zeros da frente não são do leiaute ("05" é 5).
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')) && t.at(1) != QLatin1Char('.'))
        t.remove(0, 1);
    const qsizetype ponto = t.indexOf(QLatin1Char('.'));
    if (ponto < 0)
        return t + QStringLiteral(".00");
    // Completes the decimals: "2.5" has size 3 and the point at 1, so 3 - 1 - 1 = 1 decimal and
    // one zero is missing. The pattern above allows at most two decimals, so the count is never
    // negative.
    return t + QString(2 - (t.size() - ponto - 1), QLatin1Char('0'));
}

// Goes through the layout format first, so "2.5" and "2,5" both show as "2,50".
QString percentualNaTela(const QString& texto)
{
    return percentualDoLeiaute(texto).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Accepts a single digit before the comma or point, which is what limits the rate to 9,99; "10",
// "05" and "2," are refused. Empty passes, as a rate not filled in.
bool aliquotaIssValida(const QString& texto)
{
    static const QRegularExpression aliquota(QStringLiteral("^[0-9]([.,][0-9]{1,2})?$"));
    const QString t = texto.trimmed();
    return t.isEmpty() || aliquota.match(t).hasMatch();
}

// An empty result means there is no problem. The message quotes at most 20 characters of what was
// typed.
QString problemaDaAliquotaIss(const QString& texto)
{
    if (aliquotaIssValida(texto))
        return QString();
    return QStringLiteral("A alíquota do ISS vai de 0 a 9,99, com até duas casas depois da "
                          "vírgula (ex.: 2 ou 2,5 ou 2,75). \"%1\" a nota nacional recusa.")
        .arg(texto.trimmed().left(20));
}

namespace {

// O prefixo das configurações em cfg_app do tipo da chave (vazio no condomínio).
QString prefixo(qint64 chave)
{
    switch (tipoDaChave(chave)) {
    case TipoChave::Aluguel:
        return QStringLiteral("nfse_alu_");
    case TipoChave::Intermediacao:
        return QStringLiteral("nfse_int_");
    case TipoChave::Administracao:
        return QStringLiteral("nfse_adm_");
    case TipoChave::Condominio:
        break;
    }
    // Reached only by the condominium, which has no cfg_app entries; gravar and carregarConfig use
    // the prefix only for keys up to 0.
    return QString();
}

// Os padrões das seis configurações de cada prefixo.
struct PadroesImposto
{
    const char* nbsRes;
    const char* cIndOp;
    const char* cClassTrib;
};

PadroesImposto padroesImposto(qint64 chave)
{
    switch (tipoDaChave(chave)) {
    case TipoChave::Aluguel:
        return {"110021000", "020201", "200027"};
    case TipoChave::Intermediacao:
        return {"110012100", "020301", "200046"};
    // In practice this is the administration, because carregarConfig asks for these defaults only
    // when the key is not a condominium's.
    default:
        return {"110011100", "020301", "200046"};
    }
}

// Intermediation keeps its service code here because the ctrib_nac of the nfse_config row it
// shares belongs to the administration.
const QString chaveCtribIntermediacao = QStringLiteral("nfse_ctrib_intermediacao");
const QString ctribIntermediacaoPadrao = QStringLiteral("100501");

// NULL and empty text both give the default, so a blank column doesn't erase it.
QString naoVazio(const QVariant& v, const QString& padrao)
{
    const QString texto = v.toString();
    return texto.isEmpty() ? padrao : texto;
}

// Próximo número: abaixo de 1, NULL ou texto que não é número vira 1.
qint64 proximoNumero(const QVariant& v)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= 1 ? n : 1;
}

// As gravações, sem a transação (quem chama abre uma). `erro` diz o que falhou.
bool gravar(const Config& c, QString* erro)
{
    if (c.chave <= 0) {
        QList<QPair<QString, QString>> valores;
        // These two settings exist only for rent, so they are not written under the other
        // prefixes.
        if (tipoDaChave(c.chave) == TipoChave::Aluguel) {
            valores << qMakePair(QStringLiteral("nfse_alu_trib_issqn"), c.tribIssqn)
                    << qMakePair(QStringLiteral("nfse_alu_piscofins"),
                           c.pisCofins ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const QString p = prefixo(c.chave);
        valores << qMakePair(
            p + QStringLiteral("ibscbs"), c.ibsCbs ? QStringLiteral("1") : QStringLiteral("0"))
                << qMakePair(p + QStringLiteral("nbs_res"), c.nbsRes)
                << qMakePair(p + QStringLiteral("nbs_nres"), c.nbsNres)
                << qMakePair(p + QStringLiteral("cindop"), c.cIndOp)
                << qMakePair(p + QStringLiteral("cst"), c.cstIbsCbs)
                << qMakePair(p + QStringLiteral("cclass"), c.cClassTribIbsCbs);
        for (const auto& [chave, valor] : valores) {
            if (!CfgApp::gravar(chave, valor, erro)) {
                qWarning().noquote() << "[Nfse] salvar a configuração:" << *erro;
                return false;
            }
        }
    }
    if (c.chave == -1) {
        if (!CfgApp::gravar(chaveCtribIntermediacao,
                c.cTribNac.isEmpty() ? ctribIntermediacaoPadrao : c.cTribNac, erro)) {
            qWarning().noquote() << "[Nfse] salvar a configuração:" << *erro;
            return false;
        }
        // A intermediação emite com a linha da administração: ambiente,
        // certificado, município, série, numeração e dados do prestador.
        bool leu = false;
        // Loads the administration's configuration so that its own service code, description and
        // tax settings survive; only the fields copied below come from the intermediation screen.
        // Without a good read, defaults would be written over the real row.
        Config adm = carregarConfig(0, &leu);
        if (!leu) {
            *erro = QStringLiteral("não foi possível ler a configuração da administração.");
            return false;
        }
        adm.ambiente = c.ambiente;
        adm.certificadoArquivo = c.certificadoArquivo;
        adm.codMunicipio = c.codMunicipio;
        adm.serie = c.serie;
        adm.proximoTeste = c.proximoTeste;
        adm.proximoProducao = c.proximoProducao;
        adm.inscricaoMunicipal = c.inscricaoMunicipal;
        adm.opSimpNac = c.opSimpNac;
        adm.regApTribSN = c.regApTribSN;
        adm.regEspTrib = c.regEspTrib;
        adm.aliquotaIss = c.aliquotaIss;
        adm.pTotTribSN = c.pTotTribSN;
        // Calls itself just once more: adm has key 0, so this branch is not taken again and the
        // rows are written under id 0.
        return gravar(adm, erro);
    }
    // A description equal to the default is stored as NULL, and carregarConfig fills it in again.
    // If the default text changes some day, those who never customized it follow the new one.
    const QVariant modelo = c.descricaoModelo == descricaoPadrao(c.chave)
        ? QVariant(QMetaType(QMetaType::QString))
        : QVariant(c.descricaoModelo);
    // OR REPLACE swaps the whole row in SQLite, so a column left out of this list would lose its
    // saved value.
    if (!Sql::executar(QStringLiteral("INSERT OR REPLACE INTO nfse_config (id_grupo, ambiente, "
                                      "certificado_arquivo, cod_municipio, serie, proximo_teste, "
                                      "proximo_producao, descricao_modelo, ctrib_nac, cst, "
                                      "c_class_trib) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {c.chave, c.ambiente, c.certificadoArquivo, Texto::soDigitos(c.codMunicipio), c.serie,
                c.proximoTeste, c.proximoProducao, modelo, c.cTribNac, c.cst, c.cClassTrib},
            erro)) {
        qWarning().noquote() << "[Nfse] salvar a configuração:" << *erro;
        return false;
    }
    // The provider's data below is saved only for the other kinds of issuer; a condominium ends
    // here.
    if (c.chave > 0)
        return true;
    if (!Sql::executar(QStringLiteral("INSERT OR REPLACE INTO nfse_prestador (id_grupo, "
                                      "inscricao_municipal, op_simp_nac, reg_ap_trib_sn, "
                                      "reg_esp_trib, aliquota_iss, p_tot_trib_sn) VALUES (?, ?, ?, "
                                      "?, ?, ?, ?)"),
            {c.chave, c.inscricaoMunicipal.trimmed(), c.opSimpNac, c.regApTribSN, c.regEspTrib,
                c.aliquotaIss.trimmed(), c.pTotTribSN.trimmed()},
            erro)) {
        qWarning().noquote() << "[Nfse] salvar os dados do prestador:" << *erro;
        return false;
    }
    return true;
}

} // namespace

// Positive keys are condominiums, with the group's id as key; below -10 are rent owners; -1 is
// intermediation. What remains, 0 and -2 to -10, is treated as administration.
TipoChave tipoDaChave(qint64 chave)
{
    if (chave > 0)
        return TipoChave::Condominio;
    if (chave < -10)
        return TipoChave::Aluguel;
    return chave == -1 ? TipoChave::Intermediacao : TipoChave::Administracao;
}

// Undoes the shift of 10 in the owner's key: -17 gives person 7. Other kinds of key give 0, which
// is no person.
qint64 idProprietario(qint64 chave)
{
    return chave < -10 ? -10 - chave : 0;
}

// Only intermediation changes rows, from -1 to the administration's 0.
qint64 chaveDaConfiguracao(qint64 chave)
{
    return chave == -1 ? 0 : chave;
}

// A line from a condominium charge is identified by the charge; one without it, as in rent, by the
// person.
qint64 idDaLinha(const Linha& linha)
{
    return linha.idCota >= 1 ? linha.idCota : linha.idPessoa;
}

// Expects the document without punctuation, since only the length decides. Everything that doesn't
// have 14 characters, even empty text, comes out as CPF.
QString tipoDoDocumento(const QString& documento)
{
    return documento.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
}

// Needs a valid CNPJ with at least one letter, so one made only of digits gives false. Pass the
// registered text, not the digits alone.
bool ehCnpjAlfanumerico(const QString& cadastro)
{
    const QString c = Fmt::soLetrasENumeros(cadastro);
    return Fmt::cnpjValido(c)
        && std::any_of(c.cbegin(), c.cend(), [](QChar x) { return x.isLetter(); });
}

// When ok comes back false the returned Config may be half filled, with defaults mixed with saved
// values, and must not be used or saved.
Config carregarConfig(qint64 chave, bool* ok)
{
    *ok = false;
    Config c;
    c.chave = chave;
    const TipoChave tipo = tipoDaChave(chave);
    // Service code used when the row is missing or blank. Intermediation gets its own further
    // down, and the condominium keeps the one Config starts with.
    if (tipo == TipoChave::Administracao)
        c.cTribNac = QStringLiteral("171201");
    else if (tipo == TipoChave::Aluguel)
        c.cTribNac = QStringLiteral("990301");
    const qint64 linha = chaveDaConfiguracao(chave);

    QSqlQuery q;
    // Sem a linha lida, os padrões (numeração 1, sem certificado) não valem por ela.
    if (!Sql::executar(q,
            QStringLiteral("SELECT ambiente, certificado_arquivo, cod_municipio, serie, "
                           "proximo_teste, proximo_producao, descricao_modelo, ctrib_nac, cst, "
                           "c_class_trib FROM nfse_config WHERE id_grupo = ?"),
            {linha}))
        return c;
    if (q.next()) {
        // Whatever is not exactly "1", including NULL, becomes "2".
        c.ambiente = q.value(0).toString() == QLatin1String("1") ? QStringLiteral("1")
                                                                 : QStringLiteral("2");
        c.certificadoArquivo = q.value(1).toString();
        c.codMunicipio = q.value(2).toString();
        c.serie = naoVazio(q.value(3), c.serie);
        c.proximoTeste = proximoNumero(q.value(4));
        c.proximoProducao = proximoNumero(q.value(5));
        c.descricaoModelo = q.value(6).toString();
        c.cTribNac = naoVazio(q.value(7), c.cTribNac);
        c.cst = naoVazio(q.value(8), c.cst);
        c.cClassTrib = naoVazio(q.value(9), c.cClassTrib);
    }
    // Counterpart of the NULL written by gravar: a blank model means the default of this key.
    if (c.descricaoModelo.trimmed().isEmpty())
        c.descricaoModelo = descricaoPadrao(chave);
    CfgApp::Leitura cfg;
    // The row just read is the administration's, so its service code and description are replaced
    // here by the intermediation's.
    if (tipo == TipoChave::Intermediacao) {
        c.cTribNac = cfg.ler(chaveCtribIntermediacao, ctribIntermediacaoPadrao);
        c.descricaoModelo = descricaoPadraoIntermediacao();
    }
    if (chave <= 0) {
        const QString p = prefixo(chave);
        const PadroesImposto padrao = padroesImposto(chave);
        c.ibsCbs = cfg.ler(p + QStringLiteral("ibscbs"), QStringLiteral("1")) == QLatin1String("1");
        c.nbsRes = cfg.ler(p + QStringLiteral("nbs_res"), QLatin1String(padrao.nbsRes));
        // The only one of these settings with no default: when not saved, nothing is supplied for
        // it.
        c.nbsNres = cfg.ler(p + QStringLiteral("nbs_nres"));
        c.cIndOp = cfg.ler(p + QStringLiteral("cindop"), QLatin1String(padrao.cIndOp));
        c.cstIbsCbs = cfg.ler(p + QStringLiteral("cst"), QStringLiteral("200"));
        c.cClassTribIbsCbs
            = cfg.ler(p + QStringLiteral("cclass"), QLatin1String(padrao.cClassTrib));
        if (tipo == TipoChave::Aluguel) {
            c.tribIssqn = cfg.ler(QStringLiteral("nfse_alu_trib_issqn"), QStringLiteral("4"));
            c.pisCofins = cfg.ler(QStringLiteral("nfse_alu_piscofins"), QStringLiteral("0"))
                == QLatin1String("1");
        }
    }
    // Sem as chaves do imposto lidas, a configuração não vale (ok fica false).
    if (!cfg.ok()) {
        qWarning().noquote() << "[Nfse] a configuração do imposto não foi lida:" << cfg.erro();
        return c;
    }

    QSqlQuery p;
    if (!Sql::executar(p,
            QStringLiteral("SELECT inscricao_municipal, op_simp_nac, reg_ap_trib_sn, "
                           "reg_esp_trib, aliquota_iss, p_tot_trib_sn FROM nfse_prestador WHERE "
                           "id_grupo = ?"),
            {linha}))
        return c;
    // A missing row is not an error: the values Config starts with stay and ok still turns true.
    if (p.next()) {
        c.inscricaoMunicipal = p.value(0).toString();
        c.opSimpNac = naoVazio(p.value(1), c.opSimpNac);
        c.regApTribSN = naoVazio(p.value(2), c.regApTribSN);
        c.regEspTrib = naoVazio(p.value(3), c.regEspTrib);
        c.aliquotaIss = p.value(4).toString();
        c.pTotTribSN = p.value(5).toString();
    }
    *ok = true;
    return c;
}

// Returns true only after confirmar succeeds. Any other path copies the reason to erro, which may
// be null; on success erro is left untouched.
bool salvarConfig(const Config& config, QString* erro)
{
    // Tudo ou nada: uma falha no meio não deixa configurações de um lado e
    // a linha antiga do outro.
    QString texto;
    Transacao t;
    if (!t.aberta()) {
        texto = t.erro();
        qWarning().noquote() << "[Nfse] salvar a configuração:" << texto;
    } else if (gravar(config, &texto)) {
        if (t.confirmar())
            return true;
        texto = t.erro();
        qWarning().noquote() << "[Nfse] salvar a configuração:" << texto;
    }
    if (erro)
        *erro = texto;
    return false;
}

// The names in braces are returned as they are; nothing is filled in here.
QString descricaoPadraoCondominio()
{
    return QStringLiteral("Cota condominial de {competencia} - {unidade} - {condominio}");
}

QString descricaoPadraoTaxaAdministracao()
{
    return QStringLiteral("Taxa de administração de imóveis - {imoveis}");
}

QString descricaoPadraoIntermediacao()
{
    return QStringLiteral("Taxa de intermediação de locação de {competencia} - {imoveis}");
}

QString descricaoPadraoAluguel()
{
    return QStringLiteral("Aluguel de {competencia} - {imoveis}");
}

QString descricaoPadrao(qint64 chave)
{
    switch (tipoDaChave(chave)) {
    case TipoChave::Aluguel:
        return descricaoPadraoAluguel();
    case TipoChave::Intermediacao:
        return descricaoPadraoIntermediacao();
    case TipoChave::Administracao:
        return descricaoPadraoTaxaAdministracao();
    case TipoChave::Condominio:
        break;
    }
    return descricaoPadraoCondominio();
}

// Types without a code of their own fall into "99", the same code alugueis uses for its charges.
QString tipoCobranca(const QString& tipo)
{
    if (tipo == QLatin1String("condominio"))
        return QStringLiteral("01");
    if (tipo == QLatin1String("iptu"))
        return QStringLiteral("04");
    if (tipo == QLatin1String("fundo_reserva"))
        return QStringLiteral("05");
    return QStringLiteral("99");
}

// Codes outside the list, "99" among them, are shown as "Outra".
QString nomeTipoCobranca(const QString& codigo)
{
    static const QList<QPair<QString, QString>> nomes = {
        {QStringLiteral("01"), QStringLiteral("Cota ordinária")},
        {QStringLiteral("02"), QStringLiteral("Despesa privativa")},
        {QStringLiteral("03"), QStringLiteral("Fundo de obras")},
        {QStringLiteral("04"), QStringLiteral("Impostos e taxas")},
        {QStringLiteral("05"), QStringLiteral("Fundo de reserva")},
    };
    for (const auto& [c, nome] : nomes) {
        if (c == codigo)
            return nome;
    }
    return QStringLiteral("Outra");
}

QString nomeAmbiente(const QString& ambiente)
{
    return OrvalisNfse::nomeAmbiente(ambiente);
}

QString linkConsultaPublica(const QString& chaveAcesso)
{
    return OrvalisNfse::linkConsultaPublica(chaveAcesso);
}

// The inner call needs a real string for the error, while here erro is optional. When given, it is
// overwritten even if the certificate opens.
std::shared_ptr<NfseCore::Certificado> abrirCertificado(
    const QString& arquivo, const QString& senha, QString* erro)
{
    QString texto;
    auto certificado = OrvalisNfse::abrirCertificado(arquivo, senha, texto);
    if (erro)
        *erro = texto;
    return certificado;
}

} // namespace Nfse
