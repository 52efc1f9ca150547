#include "ConversoesGuardadas.h"
#include "DbLocal.h"
#include "Dimob.h"
#include "Dinheiro.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "InformeIrSql.h"
#include "LinhaDoEscritorio.h"
#include "Repasses.h"
#include "Sql.h"
#include "Texto.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

namespace Dimob {

namespace {

const QString crlf = QStringLiteral("\r\n");

struct Pessoa
{
    QString nome, documento;
    double percentual = 100;
    qint64 id = 0;
};

struct ContratoDoAno
{
    QString inicio;
    double taxa = 0;
    qint64 idImovel = 0;
    QString endereco, cep, cidade, uf;
};

// O que o arquivo lê do ano.
struct Ano
{
    Repasses::RecebidoNoAno valores; // contrato -> mês -> centavos
    QHash<qint64, ContratoDoAno> contratos;
    QHash<qint64, Pessoa> inquilinos; // o primeiro pelo nome
    QHash<qint64, QList<Pessoa>> donos; // por imóvel, na ordem do nome
    // A comissão de cada mês é o que o repasse reteve (administração e
    // intermediação), como no repasse e no informe do IR.
    Repasses::Retido retido;
};

QString brancos(int n)
{
    return QString(n, QLatin1Char(' '));
}

// O número do contrato no arquivo: o que sai impresso nele (DbLocal::textoId)
// quando cabe nos seis, senão os seis da direita, que mudam de um para outro.
QString numeroDoContrato(qint64 id)
{
    const QString t = DbLocal::textoId(id);
    return t.size() <= 6 ? t : t.right(6);
}

QString enderecoDoEscritorio(const QSqlRecord& r)
{
    auto campo
        = [&r](const char* nome) { return r.value(QLatin1String(nome)).toString().trimmed(); };
    QString e = campo("endereco");
    if (!campo("nr").isEmpty())
        e += QStringLiteral(", ") + campo("nr");
    for (const char* nome : {"complemento", "bairro", "cidade"}) {
        if (!campo(nome).isEmpty())
            e += QStringLiteral(" - ") + campo(nome);
    }
    return e;
}

// Os valores do ano por contrato e mês (agrupados) com o retido, numa passada
// pelos lançamentos, e os contratos, imóveis, inquilinos e proprietários deles,
// de uma vez cada.
bool lerAno(int ano, Ano* a, QString* erro)
{
    auto& [valores, contratos, inquilinos, donos, retido] = *a;
    bool leu = false;
    retido = Repasses::retidoERecebidoNoAno(ano, &valores, &leu, erro);
    if (!leu)
        return false;

    QSqlQuery q;
    q.setForwardOnly(true);
    const QString idsContratos = InformeIr::idsEmJson(valores.keys());
    if (!Sql::executar(q,
            QStringLiteral("SELECT c.id, c.inicio, c.taxa_adm_pct, i.id, i.endereco, i.nr, "
                           "i.complemento, i.bairro, i.cep, i.cidade, i.uf FROM contratos c "
                           "JOIN imoveis i ON i.id = c.id_imovel WHERE c.id IN (SELECT value "
                           "FROM json_each(?))"),
            {idsContratos}, erro))
        return false;
    // As partes do endereço de cada contrato ficam guardadas; o texto só é
    // montado para o imóvel que enderecos() não resolver.
    QHash<qint64, Imoveis::Endereco> proprios;
    while (q.next()) {
        ContratoDoAno c;
        c.inicio = q.value(1).toString();
        c.taxa = q.value(2).toDouble();
        c.idImovel = q.value(3).toLongLong();
        Imoveis::Endereco e;
        e.endereco = q.value(4).toString();
        e.nr = q.value(5).toString();
        e.complemento = q.value(6).toString();
        e.bairro = q.value(7).toString();
        c.cep = q.value(8).toString();
        c.cidade = q.value(9).toString();
        c.uf = q.value(10).toString().toUpper();
        const qint64 id = q.value(0).toLongLong();
        contratos.insert(id, c);
        proprios.insert(id, e);
    }
    // O endereço resolvido como nos documentos: a unidade com o "mesmo endereço
    // do prédio" sai com a rua, o CEP, a cidade e a UF do condomínio.
    QList<qint64> idsImoveis;
    for (const ContratoDoAno& c : std::as_const(contratos))
        idsImoveis << c.idImovel;
    bool lidos = false;
    const QHash<qint64, Imoveis::Endereco> resolvidos
        = Imoveis::enderecos(idsImoveis, &lidos, erro);
    if (!lidos)
        return false;
    for (auto it = contratos.begin(); it != contratos.end(); ++it) {
        ContratoDoAno& c = *it;
        const auto e = resolvidos.constFind(c.idImovel);
        if (e == resolvidos.cend()) {
            c.endereco = enderecoDoImovel(proprios.value(it.key()));
            continue;
        }
        c.endereco = enderecoDoImovel(*e);
        c.cep = e->cep;
        c.cidade = e->cidade;
        c.uf = e->uf.toUpper();
    }

    if (!Sql::executar(q,
            QStringLiteral("SELECT cp.id_contrato, p.nome, p.cpf_cnpj FROM contrato_pessoas cp "
                           "JOIN pessoas p ON p.id = cp.id_pessoa WHERE cp.papel = 'locatario' "
                           "AND cp.id_contrato IN (SELECT value FROM json_each(?)) ORDER BY "
                           "cp.id_contrato, p.nome"),
            {idsContratos}, erro))
        return false;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (!inquilinos.contains(id))
            inquilinos.insert(id, {q.value(1).toString(), q.value(2).toString()});
    }

    QSet<qint64> imoveis;
    for (const ContratoDoAno& c : std::as_const(contratos))
        imoveis.insert(c.idImovel);
    if (!Sql::executar(q,
            QStringLiteral("SELECT ip.id_imovel, p.nome, p.cpf_cnpj, ip.percentual, p.id FROM "
                           "imovel_proprietarios ip JOIN pessoas p ON p.id = ip.id_pessoa WHERE "
                           "ip.id_imovel IN (SELECT value FROM json_each(?)) ORDER BY "
                           "ip.id_imovel, p.nome"),
            {InformeIr::idsEmJson(imoveis.values())}, erro))
        return false;
    while (q.next()) {
        const double pct = q.value(3).toDouble();
        donos[q.value(0).toLongLong()].append({q.value(1).toString(), q.value(2).toString(),
            pct > 0 ? pct : 100, q.value(4).toLongLong()});
    }

    return true;
}

} // namespace

qint64 parte(qint64 centavos, double percentual)
{
    return Dinheiro::percentual(centavos, percentual);
}

QString enderecoDoImovel(const QSqlRecord& linha)
{
    auto campo = [&linha](const char* nome) { return linha.value(QLatin1String(nome)).toString(); };
    Imoveis::Endereco e;
    e.endereco = campo("endereco");
    e.nr = campo("nr");
    e.complemento = campo("complemento");
    e.bairro = campo("bairro");
    return enderecoDoImovel(e);
}

QString enderecoDoImovel(const Imoveis::Endereco& e)
{
    QString rua = e.endereco.trimmed();
    const QString nr = e.nr.trimmed();
    if (!nr.isEmpty())
        rua += QStringLiteral(", ") + nr;
    QStringList partes{rua};
    for (const QString& parte : {e.complemento.trimmed(), e.bairro.trimmed()}) {
        if (!parte.isEmpty())
            partes << parte;
    }
    return partes.join(QStringLiteral(" - "));
}

Resultado gerarArquivo(
    int ano, const QString& cpfResponsavel, bool retificadora, const QString& recibo)
{
    Resultado r;
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> cadastro = Sql::linhas(
        LinhaDoEscritorio::sqlLer(QStringLiteral("tipo_pessoa, nome, cpf_cnpj, endereco, nr, "
                                                 "complemento, bairro, cep, cidade, uf")),
        {}, &ok, &erro);
    if (!ok) {
        r.erros << QStringLiteral("Não foi possível ler o Meu Cadastro: ") + erro;
        return r;
    }
    if (cadastro.isEmpty()) {
        r.erros << QStringLiteral("Preencha o Meu Cadastro (Configurações).");
        return r;
    }
    const QSqlRecord& eu = cadastro.first();
    const QString cnpj = Fmt::soLetrasENumeros(eu.value(QStringLiteral("cpf_cnpj")).toString());
    const QString uf = eu.value(QStringLiteral("uf")).toString().toUpper();
    const QString codigo = codigoMunicipio(eu.value(QStringLiteral("cep")).toString(),
        eu.value(QStringLiteral("cidade")).toString(), uf);
    if (eu.value(QStringLiteral("tipo_pessoa")).toString() != QStringLiteral("PJ")
        || cnpj.size() != 14)
        r.erros << QStringLiteral("A DIMOB é da pessoa jurídica: o Meu Cadastro precisa ser de "
                                  "pessoa jurídica, com o CNPJ.");
    if (!Fmt::cpfValido(digitos(cpfResponsavel)))
        r.erros << QStringLiteral(
            "Informe o CPF do responsável pela empresa perante a Receita (um CPF válido).");
    if (retificadora && digitos(recibo).isEmpty())
        r.erros << QStringLiteral(
            "Na retificadora, informe o número do recibo da declaração que está sendo corrigida.");
    if (codigo.isEmpty() || uf.size() != 2)
        r.erros << QStringLiteral("Confira o CEP, a cidade e a UF do Meu Cadastro (o município "
                                  "não foi achado na tabela da Receita).");
    if (!r.erros.isEmpty())
        return r;

    const QString textoAno = numero(QString::number(ano), 4);
    const QString cnpjCampo = numero(cnpj, 14);
    QString saida;
    saida += QStringLiteral("DIMOB") + brancos(369) + crlf;
    saida += QStringLiteral("R01") + cnpjCampo + textoAno
        + (retificadora ? QStringLiteral("1") : QStringLiteral("0"))
        + numero(retificadora ? digitos(recibo) : QString(), 10) + QStringLiteral("0")
        + QStringLiteral("00000000") + QStringLiteral("00")
        + texto(eu.value(QStringLiteral("nome")).toString(), 60)
        + numero(digitos(cpfResponsavel), 11) + texto(enderecoDoEscritorio(eu), 120) + texto(uf, 2)
        + numero(codigo, 4) + brancos(20) + brancos(10) + crlf;

    Ano dados;
    QString motivo;
    if (!lerAno(ano, &dados, &motivo)) {
        Resultado f;
        f.erros << QStringLiteral("Não foi possível ler os recebimentos do ano: ") + motivo;
        return f;
    }
    const auto& [valores, contratos, inquilinos, donos, retido] = dados;

    QHash<QString, qint64> numerosUsados; // número no arquivo -> primeiro contrato
    int sequencia = 0;
    const QString zero = valor(0);
    const QString brancos10 = brancos(10), brancos20 = brancos(20);
    // Cada registro é escrito direto no fim do arquivo, sem textos de passagem.
    saida.reserve(saida.size() + (valores.size() + 1) * 376);
    // O percentual de cada dono em centésimos, convertido uma vez por valor.
    ConversoesGuardadas::Centesimos centesimosDe;
    // As datas de início se repetem: cada texto lido uma vez.
    QHash<QString, std::pair<bool, QString>> datas;
    auto dataDoInicio = [&datas](const QString& texto) {
        auto it = datas.constFind(texto);
        if (it == datas.cend()) {
            const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
            it = datas.insert(texto,
                {d.isValid(),
                    d.isValid() ? d.toString(QStringLiteral("ddMMyyyy"))
                                : QStringLiteral("00000000")});
        }
        return *it;
    };
    // Os nomes se repetem (o inquilino em cada dono, homônimos): cada um sem
    // acento uma vez.
    QHash<QString, QString> nomes;
    auto nome = [&nomes](const QString& n) {
        auto it = nomes.constFind(n);
        if (it == nomes.cend())
            it = nomes.insert(n, texto(n, 60));
        return *it;
    };
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        const qint64 idContrato = it.key();
        const auto achou = contratos.constFind(idContrato);
        if (achou == contratos.cend())
            continue;
        const ContratoDoAno& c = *achou;
        const QString rotulo
            = QStringLiteral("Contrato %1 (%2)").arg(DbLocal::textoId(idContrato), c.endereco);

        const auto [inicioValido, dataInicio] = dataDoInicio(c.inicio);
        if (!inicioValido)
            r.avisos << rotulo + QStringLiteral(": falta a data de início do contrato.");
        const QString cep = digitos(c.cep);
        const QString codigoImovel = codigoMunicipio(c.cep, c.cidade, c.uf);
        // O CEP de zeros só vale para o exterior.
        const bool cepDeZeros
            = cep == QLatin1String("00000000") && c.uf.toUpper() != QLatin1String("EX");
        if (cep.size() != 8 || cepDeZeros || codigoImovel.isEmpty() || c.uf.size() != 2)
            r.avisos << rotulo + QStringLiteral(": confira o CEP, a cidade e a UF do imóvel.");

        const Pessoa inquilino = inquilinos.value(idContrato);
        if (inquilino.nome.isEmpty())
            r.avisos << rotulo + QStringLiteral(": o contrato não tem inquilino.");
        else if (!documentoValido(inquilino.documento))
            r.avisos << rotulo + QStringLiteral(": confira o CPF/CNPJ do inquilino ")
                    + inquilino.nome + QLatin1Char('.');
        const Pessoa semInquilino;
        const Pessoa& locatario = inquilino.nome.isEmpty() ? semInquilino : inquilino;

        const QList<Pessoa> proprietarios = donos.value(c.idImovel);
        if (proprietarios.isEmpty()) {
            r.avisos << rotulo
                    + QStringLiteral(": o imóvel não tem proprietário cadastrado (ficou de fora).");
            continue;
        }
        // Em centésimos inteiros, com a folga de 0,01 para cima ou para baixo.
        qint64 soma = 0;
        for (const Pessoa& p : proprietarios)
            soma += centesimosDe(p.percentual);
        if (std::abs(soma - 10000) > 1)
            r.avisos << rotulo
                    + QStringLiteral(": as partes dos proprietários somam %1%.")
                          .arg(Texto::percentual(double(soma) / 100));

        const QString numeroContrato = numeroDoContrato(idContrato);
        const auto repetido = numerosUsados.constFind(numeroContrato);
        if (repetido != numerosUsados.cend())
            r.avisos << rotulo
                    + QStringLiteral(": sai no arquivo com o número %1, o mesmo do contrato %2.")
                          .arg(numeroContrato, DbLocal::textoId(*repetido));
        else
            numerosUsados.insert(numeroContrato, idContrato);

        // O que todo registro do contrato repete, montado uma vez.
        const QString doContrato = documento(locatario.documento) + nome(locatario.nome)
            + texto(numeroContrato, 6) + dataInicio;
        const QString fimDoContrato = QStringLiteral("U") + texto(c.endereco, 60) + numero(cep, 8)
            + numero(codigoImovel, 4) + brancos20 + texto(c.uf, 2) + brancos10 + crlf;
        for (const Pessoa& dono : proprietarios) {
            if (!documentoValido(dono.documento))
                r.avisos << rotulo + QStringLiteral(": confira o CPF/CNPJ do proprietário ")
                        + dono.nome + QLatin1Char('.');
            const qsizetype comeco = saida.size();
            saida += QLatin1StringView("R02");
            saida += cnpjCampo;
            saida += textoAno;
            saida += numero(QString::number(sequencia + 1), 7);
            saida += documento(dono.documento);
            saida += nome(dono.nome);
            saida += doContrato;
            bool cabe = true;
            const qint64 centesimos = centesimosDe(dono.percentual);
            for (int m = 1; m <= 12; ++m) {
                // parte(), com o percentual convertido uma vez por dono.
                const qint64 aluguel = Dinheiro::proporcional(it.value()[m], centesimos, 10000);
                cabe = acrescentarValor(saida, aluguel) && cabe;
                cabe = acrescentarValor(saida, retido.value({idContrato, dono.id, m})) && cabe;
                saida += zero;
            }
            if (!cabe) {
                saida.truncate(comeco);
                r.erros << rotulo
                        + QStringLiteral(": um valor do ano não cabe nos 14 algarismos do "
                                         "arquivo (até R$ 999.999.999.999,99). Confira os "
                                         "recebimentos do contrato.");
                continue;
            }
            ++sequencia;
            saida += fimDoContrato;
        }
    }
    r.locacoes = sequencia;
    saida += QStringLiteral("T9") + brancos(100) + crlf;
    if (r.erros.isEmpty())
        r.conteudo = saida.toLatin1();
    return r;
}

} // namespace Dimob
