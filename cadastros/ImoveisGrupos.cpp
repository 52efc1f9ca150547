/*
 * Writes a group of properties (building, condominium or subdivision) and, with it, the parts that
 * other subsystems registered through ImoveisExtensoes. gravarGrupo sends the known columns to the
 * grupos table and refuses a key that no part claims; then it runs each part inside its own nested
 * transaction, so that one can fail alone while the group still goes in. The GravacaoGrupo it
 * returns tells the outcomes apart: erroGrupo for a group not saved, partesQueFalharam for a saved
 * one with parts left out, which falhouParte looks up by name.
 */
#include "DbLocal.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "ImoveisExtensoes.h"
#include "Sql.h"
#include "Transacao.h"

#include <algorithm>

namespace Imoveis {

namespace {

const QSet<QString>& colunasDoGrupo()
{
    static const QSet<QString> c = {QStringLiteral("bairro"), QStringLiteral("cep"),
        QStringLiteral("cidade"), QStringLiteral("cnpj"), QStringLiteral("complemento"),
        QStringLiteral("dia_vencimento"), QStringLiteral("endereco"), QStringLiteral("id_sindico"),
        QStringLiteral("nome"), QStringLiteral("nr"), QStringLiteral("observacoes"),
        QStringLiteral("tipo"), QStringLiteral("uf")};
    return c;
}

} // namespace

int diaDeVencimento(int dia)
{
    // 28 is the last day found in every month, February included: 0 becomes 1 and 31 becomes 28.
    return std::clamp(dia, 1, 28);
}

bool multaPassaDoLimite(double multaPct)
{
    return multaPct > 2;
}

QString nomeDoTipoDeGrupo(const QString& tipo)
{
    if (tipo == QLatin1String("condominio"))
        return QStringLiteral("Condomínio");
    if (tipo == QLatin1String("loteamento"))
        return QStringLiteral("Loteamento");
    return QStringLiteral("Prédio");
}

QString cnpjMascarado(const QString& texto)
{
    return Fmt::cnpjMascarado(texto);
}

bool GravacaoGrupo::falhouParte(const QString& nome) const
{
    for (const QPair<QString, QString>& p : partesQueFalharam)
        if (p.first == nome)
            return true;
    return false;
}

GravacaoGrupo gravarGrupo(qint64 id, const QMap<QString, QString>& valores)
{
    GravacaoGrupo r;
    const QList<ImoveisExtensoes::GravacaoDoGrupo> partes = ImoveisExtensoes::gravacoesDoGrupo();
    auto daParte = [&partes](const QString& chave) {
        // A one-character key works as a prefix, so "@" takes "@multa"; a longer one must match
        // the whole key.
        for (const ImoveisExtensoes::GravacaoDoGrupo& p : partes)
            for (const QString& c : p.chaves)
                if (chave == c || (c.size() == 1 && chave.startsWith(c)))
                    return true;
        return false;
    };

    QMap<QString, QString> colunas;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        if (colunasDoGrupo().contains(it.key()))
            colunas.insert(it.key(), it.value());
        else if (!daParte(it.key())) {
            r.erroGrupo = QStringLiteral("coluna desconhecida: ") + it.key();
            return r;
        }
    }
    // Without a "tipo" key this is empty and counts as neither type, so a cnpj or id_sindico in
    // the same map is blanked; the type has to come along with them.
    const QString tipo = colunas.value(QStringLiteral("tipo"));
    // CNPJ só de condomínio ou loteamento; síndico só de condomínio.
    if (tipo != QLatin1String("condominio") && tipo != QLatin1String("loteamento")
        && colunas.contains(QStringLiteral("cnpj")))
        colunas[QStringLiteral("cnpj")].clear();
    if (tipo != QLatin1String("condominio") && colunas.contains(QStringLiteral("id_sindico")))
        colunas[QStringLiteral("id_sindico")] = QStringLiteral("0");
    if (colunas.contains(QStringLiteral("dia_vencimento")))
        colunas[QStringLiteral("dia_vencimento")] = QString::number(
            diaDeVencimento(colunas.value(QStringLiteral("dia_vencimento")).toInt()));
    if (colunas.isEmpty()) {
        r.erroGrupo = QStringLiteral("nada para gravar");
        return r;
    }

    // Uma transação para tudo; cada parte num SAVEPOINT: a que falha é
    // desfeita inteira e dita, sem desfazer o grupo.
    Transacao t;
    if (!t.aberta()) {
        r.erroGrupo = t.erro();
        return r;
    }
    QVariantList dados;
    // QMap walks in key order, here and where the names are written, so each value meets its own
    // placeholder.
    for (const QString& v : colunas)
        dados << v;
    qint64 idFinal = id;
    if (id > 0) {
        QStringList sets;
        for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
            sets << it.key() + QStringLiteral(" = ?");
        dados << id;
        int linhas = 0;
        if (!Sql::executar(QStringLiteral("UPDATE grupos SET %1 WHERE id = ?")
                               .arg(sets.join(QStringLiteral(", "))),
                dados, &r.erroGrupo, &linhas))
            return r;
        // An UPDATE that finds no row is not an SQL error, so the count is what reveals it.
        if (linhas < 1) {
            r.erroGrupo = QStringLiteral(
                "o grupo não está mais no banco (foi apagado em outro computador?)");
            return r;
        }
    } else {
        const qint64 novo = DbLocal::novoId(QStringLiteral("grupos"), &r.erroGrupo);
        if (novo <= 0) {
            if (r.erroGrupo.isEmpty())
                r.erroGrupo = QStringLiteral("sem id para o grupo novo");
            return r;
        }
        dados.prepend(novo);
        const QStringList marcas(colunas.size(), QStringLiteral("?"));
        if (!Sql::executar(QStringLiteral("INSERT INTO grupos (id, %1) VALUES (?, %2)")
                               .arg(colunas.keys().join(QStringLiteral(", ")),
                                   marcas.join(QStringLiteral(", "))),
                dados, &r.erroGrupo))
            return r;
        idFinal = novo;
    }

    // The parts run after the group's row is written, so a new group already has its id. Each one
    // is called, whether or not its keys came, and gets the original valores: a due day of 31 is
    // still 31 there.
    for (const ImoveisExtensoes::GravacaoDoGrupo& p : partes) {
        Transacao parte(Transacao::Aninhada);
        if (!parte.aberta()) {
            r.erroGrupo = parte.erro();
            return r;
        }
        QString erro;
        if (p.gravar(idFinal, tipo, valores, &erro)) {
            if (!parte.confirmar()) {
                r.erroGrupo = parte.erro();
                return r;
            }
            continue;
        }
        // If the part cannot be undone, its half-done changes could go in with the group, so the
        // saving stops with the outer transaction unconfirmed.
        if (!parte.desfazer()) {
            r.erroGrupo = parte.erro();
            return r;
        }
        qWarning() << "[Imoveis] parte do grupo não gravada:" << p.nome << erro;
        r.partesQueFalharam.append({p.nome, erro.isEmpty() ? QStringLiteral("falhou") : erro});
    }
    if (!t.confirmar()) {
        r.erroGrupo = t.erro();
        // Nothing was saved, so a list of failed parts would suggest a group that went in without
        // them.
        r.partesQueFalharam.clear();
        return r;
    }
    r.id = idFinal;
    return r;
}

} // namespace Imoveis
