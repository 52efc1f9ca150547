#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Sql.h"
#include "Transacao.h"
#include "Vistorias.h"
#include "VistoriasLaudoAcoes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>

// As vistorias: a saída copiada de uma entrada de 150 itens contra um laço de
// INSERT preparado com as mesmas linhas; a comparação (150 itens, 60 pontos)
// contra uma consulta só; a semelhança de duas fotos contra decodificá-las e
// reduzi-las a cinza; o HTML do laudo com 200 fotos contra uma consulta e a
// leitura dos arquivos; e o PDF desse laudo contra desenhar as mesmas fotos
// num QPdfWriter.
namespace {

constexpr qint64 kContrato = 7;
qint64 g_entrada = 0, g_saida = 0;
QString g_a, g_b;

// As linhas de uma leitura do piso; a que falha fica dita, porque o piso
// mediria menos trabalho que a operação.
QList<QSqlRecord> linhasDoPiso(const QString& sql, const QVariantList& valores)
{
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> r = Sql::linhas(sql, valores, &ok, &erro);
    if (!ok)
        qWarning() << "[Bench] leitura do piso falhou:" << erro;
    return r;
}

QImage quadro(int semente)
{
    QImage im(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int v = (x * (3 + semente) / 7 + y * (5 + semente) / 11 + (x * y) % 31) % 256;
            im.setPixel(x, y, qRgb(v, (v * 7) % 256, 255 - v));
        }
    return im;
}

// Uma entrada de 15 cômodos × 10 itens, com 4 fotos nos 15 cômodos (60 pontos)
// e a saída copiada dela, com uma foto solta por cômodo.
bool montar(QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO imoveis (id, tipo) VALUES (70, 'casa')"), {}, erro))
        return false;
    if (!Sql::executar(QStringLiteral("INSERT INTO contratos (id, id_imovel) VALUES (?, 70)"),
            {kContrato}, erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (1, ?, "
                           "'entrada', '2024-01-01')"),
            {kContrato}, erro))
        return false;
    g_entrada = 1;
    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/origem");
    QDir().mkpath(pasta);
    QStringList origens;
    for (int i = 0; i < 4; ++i) {
        origens << pasta + QStringLiteral("/f%1.png").arg(i);
        if (!quadro(i).save(origens.last()))
            return false;
    }
    for (int c = 0; c < 15; ++c) {
        const qint64 idc
            = Vistorias::adicionarComodo(g_entrada, QStringLiteral("Cômodo %1").arg(c + 1), false);
        for (int i = 0; i < 10; ++i) {
            Vistorias::Item it{Vistorias::adicionarItem(idc, QStringLiteral("Item %1").arg(i + 1)),
                QStringLiteral("Item %1").arg(i + 1), QStringLiteral("bom"), QStringLiteral("ok"),
                0};
            Vistorias::salvarItem(it);
        }
        // Os mesmos quatro quadros em cômodos diferentes dariam o mesmo id:
        // as linhas apontam para os arquivos do primeiro cômodo.
        for (int f = 0; f < 4; ++f) {
            if (c == 0) {
                if (Vistorias::adicionarFoto(g_entrada, idc, origens[f], erro).isEmpty())
                    return false;
            } else {
                const QString id = QStringLiteral("%1").arg(c * 16 + f, 16, 16, QLatin1Char('0'));
                if (!Sql::executar(
                        QStringLiteral("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, "
                                       "ordem) VALUES (?, ?, ?, ?)"),
                        {g_entrada, id, idc, f + 1}, erro))
                    return false;
            }
        }
    }
    g_saida = Vistorias::criar(kContrato, QStringLiteral("saida"), erro);
    if (g_saida <= 0)
        return false;
    for (const Vistorias::Comodo& c : Vistorias::comodos(g_saida, OkExigido(), nullptr))
        if (!Sql::executar(
                QStringLiteral("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) "
                               "VALUES (?, ?, ?, 1)"),
                {g_saida, QStringLiteral("%1").arg(c.id, 16, 16, QLatin1Char('0')), c.id}, erro))
            return false;
    const QStringList fotos = Vistorias::fotosDoComodo(
        g_entrada, Vistorias::comodos(g_entrada, OkExigido(), nullptr).first().id, OkExigido());
    g_a = Vistorias::caminhoFoto(g_entrada, fotos.value(0), false);
    g_b = Vistorias::caminhoFoto(g_entrada, fotos.value(1), false);
    return true;
}

void copiar()
{
    const qint64 id = Vistorias::criar(kContrato, QStringLiteral("saida"));
    Vistorias::excluir(id);
}

// O piso: as mesmas linhas (cabeçalho, 15 cômodos, 150 itens) num laço preparado.
void copiarCru()
{
    Transacao t(Transacao::Imediata);
    const auto linhas
        = linhasDoPiso(QStringLiteral("SELECT c.id, c.nome, i.nome, i.estado, i.observacao "
                                      "FROM vistoria_comodos c JOIN vistoria_itens i ON "
                                      "i.id_comodo = c.id WHERE c.id_vistoria = ? ORDER BY "
                                      "c.ordem, c.id, i.ordem, i.id"),
            {g_entrada});
    const qint64 idv = DbLocal::novoId(QStringLiteral("vistorias"));
    if (!Sql::executar(
            QStringLiteral("INSERT INTO vistorias (id, id_contrato, tipo, id_base) VALUES (?, ?, "
                           "'saida', ?)"),
            {idv, kContrato, g_entrada}))
        qWarning() << "[Bench] vistoria de saída não criada";
    QSqlQuery qc, qi;
    qc.prepare(QStringLiteral(
        "INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (?, ?, ?, ?)"));
    qi.prepare(QStringLiteral("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, "
                              "observacao) VALUES (?, ?, ?, ?, ?, ?)"));
    qint64 anterior = 0, comodo = 0;
    int ordemC = 0, ordemI = 0;
    for (const QSqlRecord& l : linhas) {
        if (l.value(0).toLongLong() != anterior) {
            anterior = l.value(0).toLongLong();
            comodo = DbLocal::novoId(QStringLiteral("vistoria_comodos"));
            qc.addBindValue(comodo);
            qc.addBindValue(idv);
            qc.addBindValue(++ordemC);
            qc.addBindValue(l.value(1));
            qc.exec();
            ordemI = 0;
        }
        qi.addBindValue(DbLocal::novoId(QStringLiteral("vistoria_itens")));
        qi.addBindValue(comodo);
        qi.addBindValue(++ordemI);
        qi.addBindValue(l.value(2));
        qi.addBindValue(l.value(3));
        qi.addBindValue(l.value(4));
        qi.exec();
    }
    t.confirmar();
    Vistorias::excluir(idv);
}

void comparar()
{
    bool ok = false;
    QString erro;
    Vistorias::comparar(g_saida, &ok, &erro);
    if (!ok)
        qWarning() << "[Bench] comparação falhou:" << erro;
}

// O piso: as contagens numa consulta (pontos e itens piores).
void compararCru()
{
    linhasDoPiso(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM vistoria_fotos WHERE id_vistoria = ?1), (SELECT "
            "COUNT(*) FROM vistoria_itens s JOIN vistoria_comodos cs ON cs.id = s.id_comodo "
            "JOIN vistoria_comodos ce ON ce.nome = cs.nome AND ce.id_vistoria = ?2 JOIN "
            "vistoria_itens e ON e.id_comodo = ce.id AND e.nome = s.nome WHERE "
            "cs.id_vistoria = ?3 AND s.estado <> e.estado)"),
        {g_entrada, g_entrada, g_saida});
}

void semelhanca()
{
    Vistorias::semelhanca(g_a, g_b);
}

// O piso: o que a digital de cada foto é feita (decodificar, passar a cinza e
// reduzir a 72 × 54 como ela), sem a correlação dos deslocamentos.
volatile qsizetype g_bytesReduzidos = 0;

void decodificar()
{
    for (const QString& caminho : {g_a, g_b})
        g_bytesReduzidos = QImageReader(caminho)
                               .read()
                               .convertToFormat(QImage::Format_Grayscale8)
                               .scaled(72, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .sizeInBytes();
}

bool montarLaudo(QString* erro)
{
    if (!montar(erro))
        return false;
    // 200 fotos num cômodo da entrada, todas lendo o arquivo de verdade.
    const qint64 idc = Vistorias::comodos(g_entrada, OkExigido(), nullptr).first().id;
    const QString origem = Vistorias::caminhoFoto(
        g_entrada, Vistorias::fotosDoComodo(g_entrada, idc, OkExigido()).value(0), false);
    for (int f = 0; f < 196; ++f) {
        const QString id = QStringLiteral("f%1").arg(f, 15, 16, QLatin1Char('0'));
        if (!QFile::copy(origem, Vistorias::caminhoFoto(g_entrada, id, false)))
            return false;
        if (!Sql::executar(
                QStringLiteral("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) "
                               "VALUES (?, ?, ?, ?)"),
                {g_entrada, id, idc, 10 + f}, erro))
            return false;
    }
    return true;
}

void laudo()
{
    QString erro;
    QHash<QString, QByteArray> fotos;
    Vistorias::laudoHtml(g_entrada, &erro, &fotos);
}

// O piso: as mesmas linhas cruas (a vistoria, os cômodos com os itens, as
// fotos, as partes e o imóvel) e os bytes dos arquivos das fotos, guardados
// como o laudo os entrega ao PDF.
void laudoCru()
{
    QHash<QString, QByteArray> bytes;
    linhasDoPiso(QStringLiteral("SELECT * FROM vistorias WHERE id = ?"), {g_entrada});
    linhasDoPiso(QStringLiteral("SELECT c.id, c.nome, i.nome, i.estado, i.observacao, "
                                "i.valor_reparo FROM vistoria_comodos c LEFT JOIN vistoria_itens i "
                                "ON i.id_comodo = c.id WHERE c.id_vistoria = ? ORDER BY c.ordem, "
                                "c.id, i.ordem, i.id"),
        {g_entrada});
    linhasDoPiso(QStringLiteral("SELECT p.nome, p.cpf_cnpj FROM contrato_pessoas cp JOIN pessoas "
                                "p ON p.id = cp.id_pessoa WHERE cp.id_contrato = ?"),
        {kContrato});
    linhasDoPiso(QStringLiteral("SELECT i.* FROM imoveis i JOIN contratos c ON c.id_imovel = i.id "
                                "WHERE c.id = ?"),
        {kContrato});
    for (const QSqlRecord& l :
        linhasDoPiso(QStringLiteral("SELECT id FROM vistoria_fotos WHERE id_vistoria = ? ORDER BY "
                                    "id_comodo, ordem"),
            {g_entrada})) {
        QFile f(Vistorias::caminhoFoto(g_entrada, l.value(0).toString(), false));
        if (f.open(QIODevice::ReadOnly))
            bytes.insert(l.value(0).toString(), f.readAll());
    }
}

bool montarLaudoPdf(QString* erro)
{
    ModelosDocumento::Config c;
    c.abrirArquivo = [](const QString&) { return true; };
    ModelosDocumento::configurar(c);
    return montarLaudo(erro);
}

// O que o usuário espera: o PDF do laudo guardado nos documentos.
void laudoPdf()
{
    VistoriasLaudoAcoes::emitirLaudo(nullptr, g_entrada);
}

// O piso: decodificar as mesmas fotos e desenhá-las, quatro por linha na
// largura do laudo, página a página num QPdfWriter.
void laudoPdfCru()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QPainter p(&pdf);
    const double escala = pdf.logicalDpiX() / 96.0;
    const double lado = 150 * escala;
    double x = 0, y = 0;
    for (const QSqlRecord& l : linhasDoPiso(
             QStringLiteral("SELECT f.id FROM vistoria_fotos f JOIN vistoria_comodos c ON c.id = "
                            "f.id_comodo WHERE f.id_vistoria = ? ORDER BY c.ordem, f.ordem"),
             {g_entrada})) {
        const QImage img
            = QImageReader(Vistorias::caminhoFoto(g_entrada, l.value(0).toString(), false)).read();
        if (img.isNull())
            continue;
        const double alto = lado * img.height() / std::max(1, img.width());
        if (x + lado > pdf.width()) {
            x = 0;
            y += alto;
        }
        if (y + alto > pdf.height()) {
            pdf.newPage();
            y = 0;
        }
        p.drawImage(QRectF(x, y, lado, alto), img);
        x += lado;
    }
    p.end();
}

const bool registrado
    = Bench::registrar({QStringLiteral("vistorias: criar a saída copiando 150 itens"),
          [](const Bench::Parametros&, QString* erro) { return montar(erro); }, copiar, copiarCru,
          {}, EscritorioSintetico::fecharPadrao,
          QStringLiteral("< 100 ms, até 2× o laço preparado")})
    && Bench::registrar({QStringLiteral("vistorias: comparar (150 itens, 60 pontos)"),
        [](const Bench::Parametros&, QString* erro) { return montar(erro); }, comparar, compararCru,
        {}, EscritorioSintetico::fecharPadrao, QStringLiteral("< 20 ms, até 3× uma consulta")})
    && Bench::registrar({QStringLiteral("vistorias: semelhança de duas fotos"),
        [](const Bench::Parametros&, QString* erro) { return montar(erro); }, semelhanca,
        decodificar, {}, EscritorioSintetico::fecharPadrao,
        QStringLiteral("< 20 ms, até 1,3× decodificar as duas, passá-las a cinza e reduzi-las")})
    && Bench::registrar({QStringLiteral("vistorias: laudoHtml com 200 fotos"),
        [](const Bench::Parametros&, QString* erro) { return montarLaudo(erro); }, laudo, laudoCru,
        {}, EscritorioSintetico::fecharPadrao,
        QStringLiteral("até 1,5× as mesmas linhas cruas e os bytes das fotos guardados")})
    && Bench::registrar({QStringLiteral("vistorias: laudo em PDF com 200 fotos"),
        [](const Bench::Parametros&, QString* erro) { return montarLaudoPdf(erro); }, laudoPdf,
        laudoPdfCru, {},
        [] {
            ModelosDocumento::configurar({});
            EscritorioSintetico::fecharPadrao();
        },
        QStringLiteral("até 3× decodificar as fotos e desenhá-las num QPdfWriter")});

} // namespace
