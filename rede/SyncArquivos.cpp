#include "SyncArquivos.h"

#include "DbLocal.h"
#include "Relogio.h"
#include "SegundoPlano.h"
#include "Sql.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

struct TabelaDeFotos
{
    const char* tabela;
    const char* pai;
    const char* pasta;
};

constexpr TabelaDeFotos tabelasDeFotos[] = {
    {"anuncio_fotos", "id_imovel", "anuncios"},
    {"vistoria_fotos", "id_vistoria", "vistorias"},
};

QString agoraTexto(int somarSegundos = 0)
{
    const QDateTime agora = Relogio::agora();
    return agora.addSecs(somarSegundos).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Uma linha de fotos ruim é avisada uma vez por execução, não a cada passada.
void avisarLinhaRecusada(const QString& tabela, const QString& pai, const QString& id)
{
    static QSet<QString> avisadas;
    const QString chave = tabela + QLatin1Char('|') + pai + QLatin1Char('|') + id;
    if (avisadas.contains(chave))
        return;
    avisadas.insert(chave);
    qWarning().noquote() << "[SyncArquivos] foto ignorada em" << tabela << "(pai" << pai << ", id"
                         << id << "): identificação fora do formato";
}

constexpr const char* sufixos[2] = {"-g.jpg", "-m.jpg"};

// Uma chave em binário, os 32 bytes do SHA-256: nas centenas de milhares de
// arquivos, nem texto nem alocação por chave.
struct Chave
{
    std::array<unsigned char, 32> b{};
    quint64 parte(int i) const
    {
        quint64 v = 0;
        std::memcpy(&v, b.data() + 8 * i, sizeof v);
        return v;
    }
    bool operator==(const Chave& o) const
    {
        return parte(0) == o.parte(0) && parte(1) == o.parte(1) && parte(2) == o.parte(2)
            && parte(3) == o.parte(3);
    }
};

// Um conjunto de chaves: as chaves em fila, na ordem em que entram, e uma
// tabela de endereço aberto de 8 bytes por casa (parte de outra fatia da chave
// e a posição dela na fila). Nas centenas de milhares de chaves da primeira
// passada, a tabela é um quarto da de chaves inteiras: menos memória a zerar
// e a buscar. O começo de um SHA-256 já é espalhado e serve de posição.
class ConjuntoDeChaves
{
public:
    void reservar(qsizetype n)
    {
        if (n <= 0)
            return;
        m_chaves.reserve(size_t(n));
        if (2 * n > qsizetype(m_casas.size()))
            refazer(n);
    }
    void inserir(const Chave& c)
    {
        if (2 * (qsizetype(m_chaves.size()) + 1) > qsizetype(m_casas.size()))
            refazer(std::max<qsizetype>(8, 2 * qsizetype(m_chaves.size())));
        quint64& casa = m_casas[achar(c)];
        if (casa == 0) {
            m_chaves.push_back(c);
            casa = marca(c) | quint64(m_chaves.size());
        }
    }
    // Várias de uma vez: as casas de todas são pedidas à memória antes de a
    // primeira entrar. A tabela não cabe no cache, e uma a uma cada chave
    // esperaria a sua casa chegar.
    void inserir(const Chave* c, size_t n)
    {
        if (2 * (m_chaves.size() + n) > m_casas.size())
            refazer(std::max<qsizetype>(
                2 * qsizetype(m_chaves.size()), qsizetype(m_chaves.size() + n)));
        const size_t mascara = m_casas.size() - 1;
        for (size_t i = 0; i < n; ++i)
            __builtin_prefetch(&m_casas[size_t(c[i].parte(0)) & mascara], 1);
        for (size_t i = 0; i < n; ++i)
            inserir(c[i]);
    }
    bool contem(const Chave& c) const { return !m_casas.empty() && m_casas[achar(c)] != 0; }
    qsizetype tamanho() const { return qsizetype(m_chaves.size()); }
    bool vazio() const { return m_chaves.empty(); }

private:
    // Os 32 bits de cima da casa: uma fatia da chave que não é a da posição,
    // para quase nunca ir à fila por uma chave que não é a buscada.
    static quint64 marca(const Chave& c) { return c.parte(1) & 0xffffffff00000000ULL; }
    // A casa de `c`, ou a vazia onde ela entraria.
    size_t achar(const Chave& c) const
    {
        const size_t mascara = m_casas.size() - 1;
        const quint64 m = marca(c);
        for (size_t i = size_t(c.parte(0)) & mascara;; i = (i + 1) & mascara) {
            const quint64 casa = m_casas[i];
            if (casa == 0
                || ((casa & 0xffffffff00000000ULL) == m && m_chaves[(casa & 0xffffffffU) - 1] == c))
                return i;
        }
    }
    // Casas para `n` chaves com a tabela no máximo meio cheia.
    void refazer(qsizetype n)
    {
        size_t tamanho = 16;
        while (tamanho < size_t(2 * n))
            tamanho *= 2;
        m_casas.assign(tamanho, 0);
        for (size_t k = 0; k < m_chaves.size(); ++k)
            m_casas[achar(m_chaves[k])] = marca(m_chaves[k]) | quint64(k + 1);
    }
    std::vector<Chave> m_chaves;
    std::vector<quint64> m_casas; // 0: vazia
};

QByteArray hex(const Chave& c)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(c.b.data()), int(c.b.size()))
        .toHex();
}

// A chave escrita como as do programa (64 dígitos hexadecimais minúsculos).
// Outro texto não é chave de arquivo nenhum daqui: false.
bool deHex(QByteArrayView texto, Chave* c)
{
    // O valor de cada caractere (-1 fora de 0-9a-f), montado uma vez.
    static const std::array<signed char, 256> valor = [] {
        std::array<signed char, 256> v;
        v.fill(-1);
        for (int i = 0; i < 10; ++i)
            v[size_t('0' + i)] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i)
            v[size_t('a' + i)] = static_cast<signed char>(10 + i);
        return v;
    }();
    if (texto.size() != 64)
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(texto.data());
    for (size_t i = 0; i < 32; ++i) {
        const int alto = valor[t[2 * i]], baixo = valor[t[2 * i + 1]];
        if ((alto | baixo) < 0)
            return false;
        c->b[i] = static_cast<unsigned char>(alto << 4 | baixo);
    }
    return true;
}

// A chave de um caminho: o SHA-256 de "vindara-arquivo:" e o caminho. Pelo
// OpenSSL, que usa as instruções do processador: a primeira passada calcula
// uma por arquivo de foto, às centenas de milhares num escritório grande. O
// texto curto vai montado de uma vez: cada parte a mais custa tanto quanto o
// próprio bloco.
Chave chaveDe(QByteArrayView caminhoUtf8, const char* fim = "")
{
    static constexpr char prefixo[] = "vindara-arquivo:";
    constexpr size_t tamanhoDoPrefixo = sizeof prefixo - 1;
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(
        EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const size_t tamanhoDoFim = std::strlen(fim);
    const size_t total = tamanhoDoPrefixo + size_t(caminhoUtf8.size()) + tamanhoDoFim;
    std::array<char, 128> junto;
    const bool curto = total <= junto.size();
    if (curto) {
        std::memcpy(junto.data(), prefixo, tamanhoDoPrefixo);
        std::memcpy(
            junto.data() + tamanhoDoPrefixo, caminhoUtf8.data(), size_t(caminhoUtf8.size()));
        std::memcpy(junto.data() + total - tamanhoDoFim, fim, tamanhoDoFim);
    }
    Chave c;
    unsigned int tamanho = 0;
    const bool passou = md && ctx && EVP_DigestInit_ex2(ctx.get(), md, nullptr) == 1
        && (curto ? EVP_DigestUpdate(ctx.get(), junto.data(), total) == 1
                  : EVP_DigestUpdate(ctx.get(), prefixo, tamanhoDoPrefixo) == 1
                    && EVP_DigestUpdate(ctx.get(), caminhoUtf8.data(), size_t(caminhoUtf8.size()))
                        == 1
                    && EVP_DigestUpdate(ctx.get(), fim, tamanhoDoFim) == 1)
        && EVP_DigestFinal_ex(ctx.get(), c.b.data(), &tamanho) == 1 && tamanho == 32;
    if (!passou) {
        const QByteArray r = QCryptographicHash::hash(
            QByteArray(prefixo) + caminhoUtf8.toByteArray() + fim, QCryptographicHash::Sha256);
        std::memcpy(c.b.data(), r.constData(), c.b.size());
    }
    return c;
}

// Uma linha de fotos com as chaves dos seus dois arquivos: a chave é função
// só do caminho, e cada passada varre as mesmas linhas na mesma ordem. O
// caminho é montado quando pedido, sem um texto guardado por linha (na
// primeira passada são dezenas de milhares); as chaves só são calculadas
// quando alguém as pede.
struct Foto
{
    qint64 pai = 0; // 0: linha recusada
    std::array<char, 16> id{}; // os 16 dígitos hexadecimais, como gravados
    const char* pasta = ""; // a pasta da tabela ("anuncios", "vistorias")

    // O maior caminho: "db/", a pasta, o pai (até 19 algarismos), o id e o fim.
    static constexpr size_t tamanhoMaximo = 64;
    // "db/<pasta>/<pai>/<id>" e o fim do lado (-1: sem fim) em `destino`, em
    // ASCII (pasta, algarismos e o id conferido); devolve o tamanho.
    size_t escrever(char* destino, int lado = -1) const
    {
        char* p = destino;
        const auto juntar = [&p](const char* texto, size_t n) {
            std::memcpy(p, texto, n);
            p += n;
        };
        juntar("db/", 3);
        juntar(pasta, std::strlen(pasta));
        *p++ = '/';
        p = std::to_chars(p, destino + tamanhoMaximo, pai).ptr;
        *p++ = '/';
        juntar(id.data(), id.size());
        if (lado >= 0)
            juntar(sufixos[lado], std::strlen(sufixos[lado]));
        return size_t(p - destino);
    }
    QString caminho(int lado) const
    {
        std::array<char, tamanhoMaximo> texto;
        return QString::fromLatin1(texto.data(), qsizetype(escrever(texto.data(), lado)));
    }
    const Chave& chave(int lado)
    {
        if (!comChaves) {
            std::array<char, tamanhoMaximo> texto;
            const QByteArrayView semFim(texto.data(), qsizetype(escrever(texto.data())));
            for (int l = 0; l < 2; ++l)
                chaves[l] = chaveDe(semFim, sufixos[l]);
            comChaves = true;
        }
        return chaves[lado];
    }

    bool temChaves() const { return comChaves; }

private:
    Chave chaves[2];
    bool comChaves = false;
};

// Os 16 dígitos hexadecimais de um id de foto, em ASCII.
bool idCruValido(QByteArrayView id)
{
    if (id.size() != 16)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// O id de foto de uma linha, em `id` quando tem o formato (16 dígitos
// hexadecimais). Os bytes direto do comando quando já são os 16 dígitos; o
// resto pelo texto da coluna, que decide como sempre.
bool lerIdDeFoto(const Sql::Colunas& linha, int coluna, std::array<char, 16>* id)
{
    QByteArrayView crus;
    if (linha.bytes(coluna, &crus) && idCruValido(crus)) {
        std::memcpy(id->data(), crus.data(), id->size());
        return true;
    }
    const QString texto = linha.texto(coluna);
    if (!SyncArquivos::idDeFotoValido(texto))
        return false;
    for (size_t i = 0; i < id->size(); ++i)
        (*id)[i] = char(texto.at(qsizetype(i)).unicode());
    return true;
}

// As linhas da última passada de cada tabela, na ordem do banco: a linha de
// mesma posição, pai e id é reaproveitada sem busca; outra é montada de novo.
QList<Foto>& fotosLidas(int tabela)
{
    static QList<Foto> lidas[std::size(tabelasDeFotos)];
    return lidas[tabela];
}

// Percorre as linhas de fotos na ordem do banco; `tomar` recebe cada foto e
// cada lado (0 grande, 1 pequena) e devolve false para parar. Em `vistas`
// (quando dado), quantas linhas de cada tabela passaram: as primeiras de
// fotosLidas().
void percorrerFotos(
    const std::function<bool(Foto& foto, int lado)>& tomar, qsizetype* vistas = nullptr)
{
    bool parou = false;
    for (int t = 0; t < int(std::size(tabelasDeFotos)) && !parou; ++t) {
        const TabelaDeFotos& tabela = tabelasDeFotos[t];
        QList<Foto>& lidas = fotosLidas(t);
        // Na primeira passada a lista nasce do tamanho da tabela, sem crescer aos poucos.
        if (lidas.isEmpty()) {
            bool contou = false;
            const qint64 n = Sql::contar(
                QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela.tabela)), {},
                &contou);
            if (contou && n > 0)
                lidas.reserve(qsizetype(n));
        }
        qsizetype posicao = 0;
        QString erro;
        const bool leu = Sql::varrer(
            QStringLiteral("SELECT %1, id FROM %2")
                .arg(QLatin1String(tabela.pai), QLatin1String(tabela.tabela)),
            {},
            [&](const Sql::Colunas& linha) {
                if (parou)
                    return; // o resto da consulta passa sem trabalho
                const qsizetype aqui = posicao++;
                if (aqui == lidas.size())
                    lidas.append(Foto());
                Foto& lida = lidas[aqui];
                const QVariant pai = linha.valor(0);
                std::array<char, 16> id;
                const int tipo = pai.typeId();
                const bool inteiro = tipo == QMetaType::LongLong || tipo == QMetaType::Int
                    || tipo == QMetaType::ULongLong || tipo == QMetaType::UInt;
                if (!inteiro || pai.toLongLong() <= 0 || !lerIdDeFoto(linha, 1, &id)) {
                    lida = Foto();
                    avisarLinhaRecusada(
                        QLatin1String(tabela.tabela), pai.toString(), linha.texto(1));
                    return;
                }
                if (lida.pai != pai.toLongLong() || lida.id != id || lida.pasta != tabela.pasta) {
                    lida = Foto();
                    lida.pai = pai.toLongLong();
                    lida.id = id;
                    lida.pasta = tabela.pasta;
                }
                for (int lado = 0; lado < 2 && !parou; ++lado)
                    parou = !tomar(lida, lado);
            },
            &erro);
        if (!leu)
            qWarning().noquote() << "[SyncArquivos]" << erro;
        if (vistas)
            vistas[t] = std::min(posicao, lidas.size());
        // A tabela encolheu: as linhas de depois do fim não voltam a servir.
        if (leu && !parou && posicao < lidas.size())
            lidas.resize(posicao);
    }
}

// Calcula as chaves das primeiras `vistas` linhas lidas de cada tabela que
// ainda não as têm, repartidas entre algumas threads quando são muitas: na
// primeira passada são centenas de milhares de SHA-256.
void calcularChaves(const qsizetype* vistas)
{
    std::vector<Foto*> sem;
    for (int t = 0; t < int(std::size(tabelasDeFotos)); ++t) {
        QList<Foto>& lidas = fotosLidas(t);
        for (qsizetype i = 0; i < vistas[t]; ++i)
            if (lidas[i].pai != 0 && !lidas[i].temChaves())
                sem.push_back(&lidas[i]);
    }
    constexpr size_t porThread = 8192;
    const size_t threads = std::min<size_t>({4, std::max(1U, std::thread::hardware_concurrency()),
        (sem.size() + porThread - 1) / porThread});
    const auto calcular = [&](size_t parte) {
        for (size_t i = parte * sem.size() / threads; i < (parte + 1) * sem.size() / threads; ++i)
            sem[i]->chave(0);
    };
    std::vector<std::thread> ajudantes;
    for (size_t parte = 1; parte < threads; ++parte)
        ajudantes.emplace_back(calcular, parte);
    if (threads > 0)
        calcular(0);
    for (std::thread& a : ajudantes)
        a.join();
}

// O caminho completo de um arquivo de foto, montado sempre no mesmo texto:
// para os testes de existência de cada arquivo, sem um texto novo por arquivo.
class NoDisco
{
public:
    NoDisco()
        : m_texto(DbLocal::pastaDados() + QLatin1Char('/'))
        , m_pasta(m_texto.size())
    {
        m_texto.reserve(m_pasta + qsizetype(Foto::tamanhoMaximo));
    }
    bool existe(const Foto& foto, int lado)
    {
        std::array<char, Foto::tamanhoMaximo> texto;
        const size_t n = foto.escrever(texto.data(), lado);
        m_texto.truncate(m_pasta);
        m_texto.append(QLatin1StringView(texto.data(), qsizetype(n)));
        return QFileInfo::exists(m_texto);
    }

private:
    QString m_texto;
    qsizetype m_pasta;
};

SyncArquivos::Arquivo arquivoDaFoto(Foto& foto, int lado)
{
    SyncArquivos::Arquivo a;
    a.chave = QString::fromLatin1(hex(foto.chave(lado)));
    a.caminho = foto.caminho(lado);
    return a;
}

// Um conjunto de chaves lidas do banco: as do programa em binário; outro
// texto (que nenhum arquivo daqui tem) só entra na conta.
struct Chaves
{
    ConjuntoDeChaves binarias;
    QSet<QByteArray> outras;
    void inserir(QByteArrayView texto)
    {
        Chave c;
        if (deHex(texto, &c))
            binarias.inserir(c);
        else
            outras.insert(texto.toByteArray());
    }
    bool contem(const Chave& c) const { return binarias.contem(c); }
    bool contem(const QString& texto) const
    {
        Chave c;
        return deHex(texto.toLatin1(), &c) ? binarias.contem(c) : outras.contains(texto.toUtf8());
    }
    bool vazio() const { return binarias.vazio() && outras.isEmpty(); }
    qsizetype tamanho() const { return binarias.tamanho() + outras.size(); }
};

// Para as leituras de milhares de chaves: as do programa entram na tabela de
// lote em lote (ConjuntoDeChaves::inserir de várias), as outras na hora.
class EntradaEmLotes
{
public:
    explicit EntradaEmLotes(Chaves& destino)
        : m_destino(destino)
    {
    }
    ~EntradaEmLotes() { esvaziar(); }
    EntradaEmLotes(const EntradaEmLotes&) = delete;
    EntradaEmLotes& operator=(const EntradaEmLotes&) = delete;
    void inserir(QByteArrayView texto)
    {
        if (!deHex(texto, &m_lote[m_cheias])) {
            m_destino.outras.insert(texto.toByteArray());
            return;
        }
        if (++m_cheias == m_lote.size())
            esvaziar();
    }
    void esvaziar()
    {
        m_destino.binarias.inserir(m_lote.data(), m_cheias);
        m_cheias = 0;
    }

private:
    Chaves& m_destino;
    std::array<Chave, 32> m_lote;
    size_t m_cheias = 0;
};

// Completa a lista com os documentos da consulta (ids em ordem) cuja chave não
// está em `fora`.
void juntarDocumentos(
    QList<SyncArquivos::Arquivo>& lista, int limite, const QString& sql, const Chaves& fora)
{
    if (lista.size() >= limite)
        return;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        qWarning().noquote() << "[SyncArquivos]" << q.lastError().text();
        return;
    }
    while (lista.size() < limite && q.next()) {
        const SyncArquivos::Arquivo d = SyncArquivos::documento(q.value(0).toLongLong());
        if (!fora.contem(d.chave))
            lista << d;
    }
}

Chaves chavesDe(const QString& sql, const QVariantList& valores)
{
    Chaves chaves;
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        return chaves;
    while (q.next())
        chaves.inserir(q.value(0).toByteArray());
    return chaves;
}

// As chaves resolvidas, guardadas entre as passadas: a tabela só cresce (nada
// a apaga), então basta ler o que entrou acima do maior rowid visto. Outro
// banco, outra última chave ou uma contagem diferente fazem reler tudo.
struct ResolvidosGuardados
{
    QString banco;
    qint64 ultimo = 0;
    QByteArray ultimaChave;
    Chaves chaves;
};

// Lê para `c` as chaves com rowid acima de c.ultimo até `ate`, na conexão da
// thread. Reler o mesmo trecho não muda o conjunto.
bool lerResolvidos(ResolvidosGuardados& c, qint64 ate, qint64 total, QString* erro)
{
    c.chaves.binarias.reservar(qsizetype(total));
    EntradaEmLotes entrada(c.chaves);
    return Sql::varrer(
        QStringLiteral("SELECT CAST(chave AS BLOB) FROM sync_arquivos_ok "
                       "WHERE rowid > ? AND rowid <= ?"),
        {c.ultimo, ate},
        [&](const Sql::Colunas& linha) {
            // Direto do comando: nem QVariant nem cópia por chave.
            QByteArrayView crus;
            if (linha.bytes(0, &crus))
                entrada.inserir(crus);
            else
                entrada.inserir(linha.valor(0).toByteArray());
        },
        erro);
}

// As chaves resolvidas de uma lista. A conferência da tabela roda na conexão
// de quem chama; o que entrou desde a última passada (na primeira, a tabela
// toda) é lido numa thread com a sua conexão ao mesmo arquivo, enquanto quem
// chama lê as linhas de fotos e calcula as chaves delas. Sem como (banco em
// memória, transação aberta na conexão de quem chama, que a outra não veria,
// conexão que não abre, leitura que falha lá), o trecho é lido em chaves(), na
// conexão de quem chama.
class LeituraDosResolvidos
{
public:
    LeituraDosResolvidos()
    {
        ResolvidosGuardados& c = guardados();
        const QSqlDatabase db = Sql::conexao();
        const QString banco = db.databaseName();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(rowid), 0), COUNT(*), (SELECT CAST(chave "
                                   "AS BLOB) FROM sync_arquivos_ok ORDER BY rowid DESC LIMIT 1) "
                                   "FROM sync_arquivos_ok"))
            || !q.next()) {
            c = {};
            m_pronto = true;
            return;
        }
        m_ultimo = q.value(0).toLongLong();
        m_total = q.value(1).toLongLong();
        m_ultimaChave = q.value(2).toByteArray();
        q.finish();
        if (banco != c.banco || m_ultimo < c.ultimo
            || (m_ultimo == c.ultimo && m_ultimaChave != c.ultimaChave)) {
            c = {};
            c.banco = banco;
        }
        if (m_ultimo <= c.ultimo)
            return;
        m_falta = true;
        sqlite3* alca = Sql::alca(db);
        if (!alca || sqlite3_get_autocommit(alca) == 0 || banco.isEmpty()
            || banco == QLatin1String(":memory:") || banco.startsWith(QLatin1String("file:")))
            return;
        m_thread = std::thread([this, banco] {
            QString erro;
            const bool abriu = SegundoPlano::nestaThread(
                banco, true,
                [&] { m_falta = !lerResolvidos(guardados(), m_ultimo, m_total, &erro); }, &erro);
            if (!abriu || m_falta)
                qWarning().noquote() << "[SyncArquivos] resolvidos em outra conexão:" << erro;
        });
    }
    ~LeituraDosResolvidos()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    LeituraDosResolvidos(const LeituraDosResolvidos&) = delete;
    LeituraDosResolvidos& operator=(const LeituraDosResolvidos&) = delete;

    const Chaves& chaves()
    {
        if (m_thread.joinable())
            m_thread.join();
        ResolvidosGuardados& c = guardados();
        if (m_pronto)
            return c.chaves;
        m_pronto = true;
        for (int vez = 0; vez < 2; ++vez) {
            if (vez == 1) {
                c = {};
                c.banco = Sql::conexao().databaseName();
                m_falta = m_ultimo > 0;
            }
            QString erro;
            if (m_falta && !lerResolvidos(c, m_ultimo, m_total, &erro)) {
                qWarning().noquote() << "[SyncArquivos] resolvidos:" << erro;
                c = {};
                return c.chaves;
            }
            c.ultimo = m_ultimo;
            c.ultimaChave = m_ultimaChave;
            if (c.chaves.tamanho() == m_total)
                break;
        }
        return c.chaves;
    }

private:
    static ResolvidosGuardados& guardados()
    {
        static ResolvidosGuardados c;
        return c;
    }
    qint64 m_ultimo = 0;
    qint64 m_total = 0;
    QByteArray m_ultimaChave;
    std::atomic_bool m_falta{false}; // o trecho novo ainda por ler aqui
    bool m_pronto = false;
    std::thread m_thread;
};

// Só os caminhos que as fotos formam chegam ao disco.
bool caminhoDeFoto(const QString& caminho)
{
    const QStringList partes = caminho.split(QLatin1Char('/'));
    if (partes.size() != 4 || partes[0] != QLatin1String("db")
        || (partes[1] != QLatin1String("anuncios") && partes[1] != QLatin1String("vistorias"))
        || !SyncArquivos::idDePaiValido(partes[2]))
        return false;
    const QString& nome = partes[3];
    return nome.size() == 22
        && (nome.endsWith(QLatin1String("-g.jpg")) || nome.endsWith(QLatin1String("-m.jpg")))
        && SyncArquivos::idDeFotoValido(nome.left(16));
}

} // namespace

namespace SyncArquivos {

QString chaveDoCaminho(const QString& caminho)
{
    return QString::fromLatin1(hex(chaveDe(caminho.toUtf8())));
}

QString caminhoCompleto(const Arquivo& arquivo)
{
    return DbLocal::pastaDados() + QLatin1Char('/') + arquivo.caminho;
}

QString descricao(const Arquivo& arquivo)
{
    if (!arquivo.caminho.isEmpty())
        return arquivo.caminho;
    return QStringLiteral("documento %1").arg(arquivo.idDocumento);
}

Arquivo documento(qint64 id)
{
    Arquivo a;
    a.idDocumento = id;
    a.chave = chaveDoCaminho(QStringLiteral("documentos_emitidos/") + QString::number(id));
    return a;
}

bool idDeFotoValido(const QString& id)
{
    if (id.size() != 16)
        return false;
    for (const QChar c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

bool idDePaiValido(const QString& id)
{
    if (id.isEmpty() || id.size() > 18 || id.front() == u'0')
        return false;
    for (const QChar c : id)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QList<Arquivo> fotos()
{
    QList<Arquivo> lista;
    percorrerFotos([&](Foto& foto, int lado) {
        lista << arquivoDaFoto(foto, lado);
        return true;
    });
    return lista;
}

QList<Arquivo> arquivosParaEnviar(int limite)
{
    QList<Arquivo> lista;
    if (limite <= 0)
        return lista;
    // Os já resolvidos, num conjunto só para a lista inteira, chegam de outra
    // thread enquanto esta lê as fotos e calcula as suas chaves; a lista sai
    // depois, das linhas já lidas.
    LeituraDosResolvidos resolvidas;
    qsizetype vistas[std::size(tabelasDeFotos)] = {};
    percorrerFotos([](Foto&, int) { return true; }, vistas);
    calcularChaves(vistas);
    const Chaves& ok = resolvidas.chaves();
    NoDisco disco;
    for (int t = 0; t < int(std::size(tabelasDeFotos)) && lista.size() < limite; ++t) {
        QList<Foto>& lidas = fotosLidas(t);
        for (qsizetype i = 0; i < vistas[t] && lista.size() < limite; ++i) {
            Foto& foto = lidas[i];
            if (foto.pai == 0)
                continue; // linha recusada
            for (int lado = 0; lado < 2 && lista.size() < limite; ++lado)
                if (!ok.contem(foto.chave(lado)) && disco.existe(foto, lado))
                    lista << arquivoDaFoto(foto, lado);
        }
    }
    juntarDocumentos(lista, limite,
        QStringLiteral("SELECT id FROM documentos_emitidos WHERE conteudo IS NOT NULL ORDER BY id"),
        ok);
    return lista;
}

QList<Arquivo> arquivosParaBaixar(int limite)
{
    QList<Arquivo> lista;
    if (limite <= 0)
        return lista;
    const Chaves espera = chavesDe(
        QStringLiteral("SELECT CAST(chave AS BLOB) FROM sync_arquivos_espera WHERE ate > ?"),
        {agoraTexto()});
    NoDisco disco;
    // Sem nada em espera, a chave só é calculada para o arquivo que falta.
    percorrerFotos([&](Foto& foto, int lado) {
        if (!disco.existe(foto, lado) && (espera.vazio() || !espera.contem(foto.chave(lado))))
            lista << arquivoDaFoto(foto, lado);
        return lista.size() < limite;
    });
    juntarDocumentos(lista, limite,
        QStringLiteral("SELECT id FROM documentos_emitidos WHERE conteudo IS NULL AND tamanho > 0 "
                       "ORDER BY id"),
        espera);
    return lista;
}

bool jaEnviado(const QString& chave)
{
    bool ok = false;
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT 1 FROM sync_arquivos_ok WHERE chave = ?"), {chave}, &ok);
    return ok && v.isValid() && !v.isNull();
}

bool emEspera(const QString& chave)
{
    bool ok = false;
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT 1 FROM sync_arquivos_espera WHERE chave = ? AND ate > ?"),
        {chave, agoraTexto()}, &ok);
    return ok && v.isValid() && !v.isNull();
}

void marcarOk(const QString& chave)
{
    QString erro;
    if (!Sql::executar(
            QStringLiteral("INSERT OR REPLACE INTO sync_arquivos_ok (chave, em) VALUES (?, ?)"),
            {chave, agoraTexto()}, &erro)
        || !Sql::executar(
            QStringLiteral("DELETE FROM sync_arquivos_espera WHERE chave = ?"), {chave}, &erro))
        qWarning().noquote() << "[SyncArquivos] arquivo" << chave
                             << "não marcado como enviado:" << erro;
}

void adiar(const QString& chave)
{
    QString erro;
    if (!Sql::executar(
            QStringLiteral(
                "INSERT OR REPLACE INTO sync_arquivos_espera (chave, ate) VALUES (?, ?)"),
            {chave, agoraTexto(esperaSegundos)}, &erro))
        qWarning().noquote() << "[SyncArquivos] arquivo" << chave << "não adiado:" << erro;
}

QByteArray lerConteudo(const Arquivo& arquivo, bool* ok, QString* erro)
{
    *ok = true;
    if (arquivo.caminho.isEmpty()) {
        const QVariant v
            = Sql::valor(QStringLiteral("SELECT conteudo FROM documentos_emitidos WHERE id = ?"),
                {arquivo.idDocumento}, ok, erro);
        return *ok && !v.isNull() ? v.toByteArray() : QByteArray();
    }
    if (!caminhoDeFoto(arquivo.caminho))
        return QByteArray();
    QFile f(caminhoCompleto(arquivo));
    // O arquivo que sumiu do disco não tem o que mandar; o que está lá e não
    // abre não foi lido.
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        if (erro)
            *erro = f.errorString();
        return QByteArray();
    }
    return f.readAll();
}

bool gravar(const Arquivo& arquivo, const QByteArray& dados, QString* erro)
{
    auto falhar = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    if (arquivo.caminho.isEmpty()) {
        QString e;
        if (!Sql::executar(
                QStringLiteral("UPDATE documentos_emitidos SET conteudo = ? WHERE id = ?"),
                {dados, arquivo.idDocumento}, &e))
            return falhar(e);
        return true;
    }
    if (!caminhoDeFoto(arquivo.caminho))
        return falhar(QStringLiteral("caminho fora das pastas de fotos: ") + arquivo.caminho);
    const QString alvo = caminhoCompleto(arquivo);
    if (!QDir().mkpath(QFileInfo(alvo).absolutePath()))
        return falhar(
            QStringLiteral("não consegui criar a pasta de ") + QDir::toNativeSeparators(alvo));
    const QString parcial = alvo + QStringLiteral(".parcial");
    {
        QFile f(parcial);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return falhar(f.errorString());
        if (f.write(dados) != dados.size() || !f.flush())
            return falhar(f.errorString());
    }
    if (QFile::exists(alvo))
        QFile::remove(alvo);
    if (!QFile::rename(parcial, alvo))
        return falhar(QStringLiteral("não consegui gravar ") + QDir::toNativeSeparators(alvo));
    return true;
}

QStringList arquivosDoRegistro(const QString& tabela, const QJsonObject& chave)
{
    for (const TabelaDeFotos& t : tabelasDeFotos) {
        if (tabela != QLatin1String(t.tabela))
            continue;
        const QString id = chave.value(QStringLiteral("id")).toVariant().toString();
        const QString pai = chave.value(QLatin1String(t.pai)).toVariant().toString();
        if (!idDePaiValido(pai) || !idDeFotoValido(id)) {
            avisarLinhaRecusada(tabela, pai, id);
            return {};
        }
        const QString base = DbLocal::pastaDados() + QStringLiteral("/db/") + QLatin1String(t.pasta)
            + QLatin1Char('/') + pai + QLatin1Char('/') + id;
        return {base + QStringLiteral("-g.jpg"), base + QStringLiteral("-m.jpg")};
    }
    return {};
}

} // namespace SyncArquivos
