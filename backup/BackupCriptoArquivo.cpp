/*
 * Encrypts a file into a backup and reads it back, and computes SHA-256 sums along the way. Going
 * out, cifrarArquivo hashes and compresses each block and Empurrador cuts the result into
 * encrypted pieces. Coming back, Decifrador rebuilds those pieces from input of any length,
 * authenticates them and feeds Inflador, which hands the plain bytes to a Destino that writes or
 * hashes them. Decifrador keeps the first error text, and the public functions copy it to erro. A
 * restored file gets its final name after the last piece and the recorded size have been checked.
 */
#include "BackupCripto.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <fcntl.h>
#include <functional>
#include <openssl/evp.h>
#include <sodium.h>
#include <utility>
#include <zlib.h>

// O arquivo cifrado é feito e lido aos pedaços: o banco passa pelo zlib e pelo
// secretstream sem estar inteiro na memória. O resultado é o mesmo de
// comprimir tudo de uma vez com qCompress(dados, 9) e cifrar em pedaços.
namespace BackupCripto {

namespace {

constexpr qint64 blocoLeitura = 1 << 20;
// Each piece grows by the 17 bytes that secretstream adds, so a full one takes 65553 bytes in the
// file.
constexpr int pedacoCifrado = tamanhoPedaco + int(crypto_secretstream_xchacha20poly1305_ABYTES);
constexpr int tamanhoMagica = 8;
// The 8 bytes of the mark and the 24 of the secretstream header make 32 bytes before the first
// piece.
constexpr int tamanhoInicio
    = tamanhoMagica + int(crypto_secretstream_xchacha20poly1305_HEADERBYTES);

const QString txtChaveInvalida = QStringLiteral("Chave de backup inválida.");
const QString txtLerBanco = QStringLiteral("Não foi possível ler o banco para o backup.");
const QString txtCriar = QStringLiteral("Não foi possível criar o arquivo do backup.");
const QString txtLerArquivo = QStringLiteral("Não foi possível ler o arquivo do backup.");
const QString txtNaoEhBackup = QStringLiteral("O arquivo não é um backup do Vindara.");
const QString txtCabecalho = QStringLiteral("Cabeçalho do backup inválido.");
const QString txtCorrompido
    = QStringLiteral("O backup está corrompido ou a chave não corresponde.");
const QString txtIncompleto = QStringLiteral("O backup está incompleto.");
const QString txtDescompactar = QStringLiteral("Não foi possível descompactar o backup.");
const QString txtGravar = QStringLiteral("Não foi possível gravar o banco restaurado.");
const QString txtInterrompido = QStringLiteral("O trabalho foi interrompido.");

// Returns false in every case, so a caller can set the message and leave in one expression; erro
// may be null.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

bool chaveUsavel(const QByteArray& chave)
{
    return chave.size() == int(crypto_secretstream_xchacha20poly1305_KEYBYTES)
        && sodium_init() >= 0;
}

const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

unsigned char* u(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Sem buffer (o arquivo é aberto Unbuffered): cada gravação curta de um disco
// cheio aparece aqui, na conta de bytes, e não some dentro do commit().
bool gravar(QSaveFile& f, const char* dados, qint64 n)
{
    return f.write(dados, n) == n;
}

bool abrirSemBuffer(QSaveFile& f)
{
    return f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Para onde vai o texto claro descompactado: o arquivo restaurado, ou só a
// conta do resumo na conferência.
using Destino = std::function<bool(const char* dados, qint64 n)>;

// Cifra o que chega em pedaços de 64 KiB; o último só sai no fim, com a marca final.
class Empurrador
{
public:
    Empurrador(QSaveFile& saida, crypto_secretstream_xchacha20poly1305_state& estado)
        : m_saida(saida)
        , m_estado(estado)
        , m_cifrado(pedacoCifrado, Qt::Uninitialized)
    {
    }

    bool acrescentar(const char* dados, qint64 n)
    {
        m_pendente.append(dados, n);
        qsizetype inicio = 0;
        // The comparison is strict because a full piece may turn out to be the last, which needs
        // the final mark. Of 131072 pending bytes, one piece goes out and 65536 stay for
        // terminar().
        while (m_pendente.size() - inicio > tamanhoPedaco) {
            if (!empurrar(m_pendente.constData() + inicio, tamanhoPedaco, 0))
                return false;
            inicio += tamanhoPedaco;
        }
        m_pendente.remove(0, inicio);
        return true;
    }

    bool terminar()
    {
        return empurrar(m_pendente.constData(), m_pendente.size(),
            crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    }

private:
    // Each push advances the stream state, so pieces must go out in file order. m_cifrado has room
    // for one full piece, and acrescentar() leaves no more than that for terminar().
    bool empurrar(const char* dados, qsizetype n, unsigned char marca)
    {
        unsigned long long tamanho = 0;
        crypto_secretstream_xchacha20poly1305_push(&m_estado, u(m_cifrado), &tamanho,
            reinterpret_cast<const unsigned char*>(dados), quint64(n), nullptr, 0, marca);
        return gravar(m_saida, m_cifrado.constData(), qint64(tamanho));
    }

    QSaveFile& m_saida;
    crypto_secretstream_xchacha20poly1305_state& m_estado;
    QByteArray m_cifrado;
    QByteArray m_pendente;
};

// Descompacta o texto claro (4 bytes do tamanho + zlib) direto no destino.
class Inflador
{
public:
    explicit Inflador(Destino saida)
        : m_saida(std::move(saida))
        , m_buffer(blocoLeitura, Qt::Uninitialized)
    {
        m_ok = inflateInit(&m_z) == Z_OK;
        // Kept apart from m_ok, which turns false on later errors too: the destructor must call
        // inflateEnd exactly when inflateInit succeeded.
        m_iniciado = m_ok;
    }
    ~Inflador()
    {
        if (m_iniciado)
            inflateEnd(&m_z);
    }

    // false: dados que não descompactam (`gravacao` diz se foi o disco).
    bool acrescentar(const char* dados, qsizetype n)
    {
        // The 4 size bytes may be split between calls, so the count lives in the object. The bytes
        // 00 01 00 00 build up to 65536.
        while (m_ok && n > 0 && m_lidosTamanho < 4) {
            m_tamanho = (m_tamanho << 8) | quint8(*dados);
            ++m_lidosTamanho;
            ++dados;
            --n;
        }
        if (!m_ok || n == 0)
            return m_ok;
        if (m_fim)
            return m_ok = false; // sobra depois do fim do zlib
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados));
        m_z.avail_in = uInt(n);
        while (m_z.avail_in > 0 && !m_fim) {
            m_z.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
            m_z.avail_out = uInt(m_buffer.size());
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                return m_ok = false;
            const qint64 saiu = m_buffer.size() - qint64(m_z.avail_out);
            if (saiu > 0 && !m_saida(m_buffer.constData(), saiu)) {
                // Tells a destination that refused the bytes from data that would not decompress,
                // so that Decifrador can pick the right message.
                m_gravacao = true;
                return m_ok = false;
            }
            m_total += saiu;
            m_fim = r == Z_STREAM_END;
        }
        if (m_fim && m_z.avail_in > 0)
            return m_ok = false;
        // Saída cheia sem consumir entrada é tratada pelo laço; nada a fazer aqui.
        return m_ok;
    }

    // The size field has 4 bytes, so the total is compared modulo 2^32: 5 GiB is recorded as
    // 1073741824 and the count is cut down the same way. An empty result is refused even when the
    // recorded size is 0.
    bool completo() const { return m_ok && m_fim && m_total > 0 && quint32(m_total) == m_tamanho; }
    bool falhouNaGravacao() const { return m_gravacao; }

private:
    Destino m_saida;
    QByteArray m_buffer;
    z_stream m_z{};
    bool m_ok = false;
    bool m_iniciado = false;
    bool m_fim = false;
    bool m_gravacao = false;
    int m_lidosTamanho = 0;
    quint32 m_tamanho = 0;
    qint64 m_total = 0;
};

// Decifra o arquivo cifrado que chega aos pedaços, de qualquer tamanho, e
// descompacta no caminho. O último pedaço do secretstream só é descompactado
// quando se sabe que nada vem depois dele: sobra depois do fim é "incompleto",
// como na leitura do arquivo inteiro.
class Decifrador
{
public:
    Decifrador(const QByteArray& chave, Destino saida)
        : m_chave(chave)
        , m_inflador(std::move(saida))
        , m_claro(tamanhoPedaco, Qt::Uninitialized)
    {
    }

    bool acrescentar(const char* dados, qint64 n)
    {
        // After the first error all further input is refused, so m_erro keeps the original cause.
        if (!m_erro.isEmpty())
            return false;
        if (m_final)
            return n == 0 || falha(txtIncompleto);
        if (!m_iniciado) {
            // Until the 32 starting bytes have arrived the input is only stored, and that counts
            // as success.
            const char* inicio = juntar(dados, n, tamanhoInicio);
            if (!inicio)
                return true;
            if (QByteArrayView(inicio, tamanhoMagica) != QByteArrayView(magica, tamanhoMagica))
                return falha(txtNaoEhBackup);
            // A wrong key is not noticed here; it shows when the first piece fails to
            // authenticate, as txtCorrompido.
            if (crypto_secretstream_xchacha20poly1305_init_pull(&m_estado,
                    reinterpret_cast<const unsigned char*>(inicio) + tamanhoMagica, u(m_chave))
                != 0)
                return falha(txtCabecalho);
            m_iniciado = true;
        }
        // juntar() moves dados and n forward by reference. The loop ends when less than a full
        // piece is left, and that rest waits in m_pendente.
        while (const char* pedaco = juntar(dados, n, pedacoCifrado)) {
            if (!abrir(pedaco, pedacoCifrado))
                return false;
            // A final piece of full size is opened in this loop and not in terminar(), so bytes
            // after it in the same block are caught here.
            if (m_final && n > 0)
                return falha(txtIncompleto);
        }
        return true;
    }

    // Fim da entrada: o que sobrou é o último pedaço (mais curto).
    bool terminar()
    {
        if (!m_erro.isEmpty())
            return false;
        if (!m_iniciado)
            return falha(txtNaoEhBackup);
        if (!m_final) {
            // A file cut exactly between two pieces leaves nothing pending and is reported as
            // incomplete. One cut inside a piece fails authentication below and is reported as
            // corrupted.
            if (m_pendente.isEmpty())
                return falha(txtIncompleto);
            const QByteArray resto = std::exchange(m_pendente, QByteArray());
            if (!abrir(resto.constData(), resto.size()))
                return false;
            if (!m_final)
                return falha(txtIncompleto);
        }
        // The text of the final piece has waited in m_claro since abrir(), and no other piece is
        // opened after it. Writing errors can therefore still appear at this point.
        if (!m_inflador.acrescentar(m_claro.constData(), m_tamanhoFinal))
            return falha(m_inflador.falhouNaGravacao() ? txtGravar : txtDescompactar);
        return m_inflador.completo() || falha(txtDescompactar);
    }

    QString erro() const { return m_erro; }

private:
    bool falha(const QString& texto)
    {
        m_erro = texto;
        return false;
    }

    // Um bloco de `quero` bytes da entrada: direto dela quando não há nada
    // guardado, senão completando o guardado. Nulo: falta entrada (o que
    // havia fica guardado).
    const char* juntar(const char*& dados, qint64& n, qsizetype quero)
    {
        // The returned pointer leads into the caller's buffer here and into m_bloco below, so it
        // must be used before the next call. With 20000 bytes stored and 50000 arriving, a full
        // piece takes 45553 and leaves 4447 in dados.
        if (m_pendente.isEmpty() && n >= quero) {
            const char* bloco = dados;
            dados += quero;
            n -= quero;
            return bloco;
        }
        const qint64 falta = qMin<qint64>(quero - m_pendente.size(), n);
        m_pendente.append(dados, qsizetype(falta));
        dados += falta;
        n -= falta;
        if (m_pendente.size() < quero)
            return nullptr;
        m_bloco = std::exchange(m_pendente, QByteArray());
        return m_bloco.constData();
    }

    bool abrir(const char* pedaco, qsizetype tamanho)
    {
        unsigned long long claro = 0;
        unsigned char marca = 0;
        // The stream state ties every piece to those before it, so a piece that was altered, moved
        // or removed makes this call fail. The text reaches the inflater only after it has been
        // authenticated.
        if (crypto_secretstream_xchacha20poly1305_pull(&m_estado, u(m_claro), &claro, &marca,
                reinterpret_cast<const unsigned char*>(pedaco), quint64(tamanho), nullptr, 0)
            != 0)
            return falha(txtCorrompido);
        m_final = marca == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // The text is held back, and only its length is noted, until terminar() confirms that the
        // input has ended.
        if (m_final) {
            m_tamanhoFinal = qsizetype(claro);
            return true;
        }
        if (!m_inflador.acrescentar(m_claro.constData(), qsizetype(claro)))
            return falha(m_inflador.falhouNaGravacao() ? txtGravar : txtDescompactar);
        return true;
    }

    QByteArray m_chave;
    Inflador m_inflador;
    QByteArray m_claro;
    QByteArray m_pendente;
    QByteArray m_bloco;
    crypto_secretstream_xchacha20poly1305_state m_estado{};
    bool m_iniciado = false;
    bool m_final = false;
    qsizetype m_tamanhoFinal = 0;
    QString m_erro;
};

// Lê `entrada` aos blocos até o fim ou até `receber` recusar; false só
// quando a leitura falhou.
bool lerAosBlocos(QFile& entrada, const std::function<bool(const char* dados, qint64 n)>& receber)
{
    QByteArray bloco(blocoLeitura, Qt::Uninitialized);
    for (;;) {
        const qint64 n = entrada.read(bloco.data(), bloco.size());
        if (n < 0)
            return false;
        // A refusal by receber also returns true, because reading itself worked. The caller has to
        // find the refusal in its own state.
        if (n == 0 || !receber(bloco.constData(), n))
            return true;
    }
}

// Como lerAosBlocos, com o progresso dos bytes lidos; false com o motivo
// quando a leitura falhou ou o progresso desistiu.
bool lerComProgresso(QFile& entrada, const Progresso& progresso,
    const std::function<bool(const char* dados, qint64 n)>& receber, QString* erro)
{
    const qint64 total = entrada.size();
    qint64 lidos = 0;
    bool interrompido = false;
    if (!lerAosBlocos(entrada, [&](const char* dados, qint64 n) {
            lidos += n;
            // Progress is reported before the block is processed, so it can reach the total while
            // the last block is still to be handled.
            if (progresso && !progresso(lidos, total)) {
                interrompido = true;
                return false;
            }
            return receber(dados, n);
        }))
        return falhar(erro, txtLerArquivo);
    return !interrompido || falhar(erro, txtInterrompido);
}

// O que se confere antes de criar o destino de uma decifração.
bool podeDecifrar(const QString& origem, const QByteArray& chave, QString* erro)
{
    // Checked before the destination is created, so a bad key or a missing source leaves no
    // temporary file behind.
    if (!chaveUsavel(chave))
        return falhar(erro, txtChaveInvalida);
    return QFile::exists(origem) || falhar(erro, txtLerArquivo);
}

// Abre, decifra e descompacta `origem` aos blocos, entregando o claro a `saida`.
bool lerCifrado(const QString& origem, const QByteArray& chave, const Destino& saida, QString* erro,
    const Progresso& progresso)
{
    // conferirArquivo comes here without passing through podeDecifrar, so the key is checked here
    // as well.
    if (!chaveUsavel(chave))
        return falhar(erro, txtChaveInvalida);
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return falhar(erro, txtLerArquivo);
    Decifrador decifrador(chave, saida);
    if (!lerComProgresso(
            entrada, progresso,
            [&](const char* dados, qint64 n) { return decifrador.acrescentar(dados, n); }, erro))
        return false;
    // If the decoder refused a block, reading still ended as success; terminar() then returns
    // false and erro() holds the reason.
    return decifrador.terminar() || falhar(erro, decifrador.erro());
}

// Grava o claro e, a cada poucos MiB, já manda o escrito ao disco sem esperar:
// a sincronização que vem depois da conferência encontra quase tudo gravado.
class GravacaoAdiantada
{
public:
    explicit GravacaoAdiantada(QFileDevice& arquivo)
        : m_arquivo(arquivo)
    {
    }

    bool operator()(const char* dados, qint64 n)
    {
        // A short write is returned as false, which Inflador records as a writing failure.
        if (m_arquivo.write(dados, n) != n)
            return false;
        m_escrito += n;
#ifdef Q_OS_LINUX
        constexpr qint64 passo = qint64(8) << 20;
        // flush() comes first because sync_file_range sees only what has left Qt's buffer. The
        // call starts the writing and guarantees nothing about its end, so its result is not used
        // and a real synchronisation is still needed later.
        if (m_escrito - m_mandado >= passo && m_arquivo.flush()) {
            ::sync_file_range(
                m_arquivo.handle(), m_mandado, m_escrito - m_mandado, SYNC_FILE_RANGE_WRITE);
            m_mandado = m_escrito;
        }
#endif
        return true;
    }

private:
    QFileDevice& m_arquivo;
    qint64 m_escrito = 0;
    qint64 m_mandado = 0;
};

} // namespace

bool cifrarArquivo(const QString& origem, const QString& destino, const QByteArray& chave,
    QString* erro, QString* resumoOrigem, const Progresso& progresso)
{
    if (!chaveUsavel(chave))
        return falhar(erro, txtChaveInvalida);
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return falhar(erro, txtLerBanco);
    // QSaveFile writes to a temporary file, so each return before commit() drops it and leaves an
    // existing destination as it was.
    QSaveFile saida(destino);
    if (!abrirSemBuffer(saida))
        return falhar(erro, txtCriar);
    Sha256 lido;

    crypto_secretstream_xchacha20poly1305_state estado;
    QByteArray cabecalho(crypto_secretstream_xchacha20poly1305_HEADERBYTES, Qt::Uninitialized);
    // init_push creates a random header, which is written in the clear: Decifrador needs it before
    // it can open any piece.
    crypto_secretstream_xchacha20poly1305_init_push(&estado, u(cabecalho), u(chave));
    if (!gravar(saida, magica, tamanhoMagica)
        || !gravar(saida, cabecalho.constData(), cabecalho.size()))
        return falhar(erro, txtCriar);

    Empurrador empurrador(saida, estado);
    // O tamanho vai na frente, em 4 bytes big-endian, como faz o qCompress.
    const quint32 tamanho = quint32(entrada.size());
    const char frente[4]
        = {char(tamanho >> 24), char(tamanho >> 16), char(tamanho >> 8), char(tamanho)};
    // The size goes through the cipher as the first 4 bytes of the plain text, where Inflador
    // expects it.
    if (!empurrador.acrescentar(frente, 4))
        return falhar(erro, txtCriar);

    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return falhar(erro, txtCriar);
    QByteArray bloco(blocoLeitura, Qt::Uninitialized);
    QByteArray comprimido(blocoLeitura, Qt::Uninitialized);
    bool ok = true;
    bool leuTudo = false;
    const qint64 total = entrada.size();
    qint64 lidos = 0;
    while (ok && !leuTudo) {
        const qint64 n = entrada.read(bloco.data(), bloco.size());
        if (n < 0) {
            ok = false;
            if (erro)
                *erro = txtLerBanco;
            break;
        }
        // The hash covers the bytes as read, before compression, so it can be compared with the
        // one conferirArquivo gets from the restored text.
        lido.adicionar(bloco.constData(), n);
        lidos += n;
        if (progresso && !progresso(lidos, total)) {
            ok = false;
            if (erro)
                *erro = txtInterrompido;
            break;
        }
        // A source whose size is an exact multiple of the block does not end on a short read. With
        // 2 MiB the reads give 1 MiB, 1 MiB and 0, and the empty one closes the stream with
        // Z_FINISH.
        leuTudo = n < bloco.size() && entrada.atEnd();
        if (n == 0)
            leuTudo = true;
        z.next_in = reinterpret_cast<Bytef*>(bloco.data());
        z.avail_in = uInt(n);
        const int modo = leuTudo ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        // A full output buffer means that deflate may have more to deliver for the same input. In
        // the last round it must be called until Z_STREAM_END, or the end of the zlib stream would
        // be missing.
        do {
            z.next_out = reinterpret_cast<Bytef*>(comprimido.data());
            z.avail_out = uInt(comprimido.size());
            r = deflate(&z, modo);
            const qint64 saiu = comprimido.size() - qint64(z.avail_out);
            if (!empurrador.acrescentar(comprimido.constData(), saiu)) {
                ok = false;
                if (erro)
                    *erro = txtCriar;
                break;
            }
        } while (z.avail_out == 0 || (modo == Z_FINISH && r != Z_STREAM_END));
    }
    // Reached after every error in the loop, which is why those errors leave by break and not by
    // return.
    deflateEnd(&z);
    if (!ok)
        return false;
    // terminar() sends the piece with the final mark, without which the file would read as
    // incomplete, so it has to come before commit().
    if (!empurrador.terminar() || !saida.commit())
        return falhar(erro, txtCriar);
    if (resumoOrigem)
        *resumoOrigem = lido.hex();
    return true;
}

bool decifrarArquivo(
    const QString& origem, const QString& destino, const QByteArray& chave, QString* erro)
{
    if (!podeDecifrar(origem, chave, erro))
        return false;
    QSaveFile saida(destino);
    if (!abrirSemBuffer(saida))
        return falhar(erro, txtGravar);
    const Destino noArquivo
        = [&saida](const char* dados, qint64 n) { return gravar(saida, dados, n); };
    // Returning without commit() discards what was written, so bytes delivered before an error was
    // found do not reach destino.
    if (!lerCifrado(origem, chave, noArquivo, erro, {}))
        return false;
    if (!saida.commit())
        return falhar(erro, txtGravar);
    return true;
}

// The order of the members matters: decifrador writes through a reference to arquivo, so arquivo
// must be built before it and destroyed after it. chaveBoa keeps the key check for concluir(),
// which has to tell a bad key from a file that could not be created.
struct DecifracaoEmArquivo::Estado
{
    Estado(const QString& nome, const QByteArray& chave)
        : destino(nome)
        , chaveBoa(chaveUsavel(chave))
        , decifrador(chave, GravacaoAdiantada(arquivo))
    {
        // The temporary file is placed in the folder of destino, so the rename at the end stays
        // within one file system.
        arquivo.setFileTemplate(nome + QStringLiteral(".XXXXXX"));
        abriu = chaveBoa && arquivo.open();
    }

    QString destino;
    QTemporaryFile arquivo;
    bool chaveBoa;
    bool abriu = false;
    Decifrador decifrador;
};

DecifracaoEmArquivo::DecifracaoEmArquivo(const QString& destino, const QByteArray& chave)
    : m(std::make_unique<Estado>(destino, chave))
{
}

// Defined here because unique_ptr needs the complete Estado to delete it, and the header only
// declares that type.
DecifracaoEmArquivo::~DecifracaoEmArquivo() = default;

void DecifracaoEmArquivo::acrescentar(const char* dados, qint64 n)
{
    // The result can be ignored because the decoder keeps its error, which falhou() and concluir()
    // read.
    if (!falhou())
        m->decifrador.acrescentar(dados, n);
}

bool DecifracaoEmArquivo::falhou() const
{
    return !m->abriu || !m->decifrador.erro().isEmpty();
}

bool DecifracaoEmArquivo::concluir(QString* erro)
{
    // The key comes first: a bad key also leaves abriu false and would otherwise be reported as a
    // writing error.
    if (!m->chaveBoa)
        return falhar(erro, txtChaveInvalida);
    if (!m->abriu)
        return falhar(erro, txtGravar);
    if (!m->decifrador.terminar())
        return falhar(erro, m->decifrador.erro());
    // terminar() may just have written the last bytes, so the buffer is emptied after it and
    // before the file gets its name.
    if (!m->arquivo.flush())
        return falhar(erro, txtGravar);
    // O nome só aparece agora, com o banco inteiro dentro; sem ele, o arquivo
    // some com o objeto (ou com o processo).
    m->arquivo.setAutoRemove(false);
    // Automatic removal is already off at this point, so a failed rename has to delete the
    // temporary file itself.
    if (!m->arquivo.rename(m->destino)) {
        m->arquivo.remove();
        return falhar(erro, txtGravar);
    }
    return true;
}

bool decifrarSemSincronizar(const QString& origem, const QString& destino, const QByteArray& chave,
    QString* erro, const Progresso& progresso)
{
    if (!podeDecifrar(origem, chave, erro))
        return false;
    DecifracaoEmArquivo decifracao(destino, chave);
    QFile entrada(origem);
    if (!decifracao.falhou() && !entrada.open(QIODevice::ReadOnly))
        return falhar(erro, txtLerArquivo);
    if (!lerComProgresso(
            entrada, progresso,
            [&decifracao](const char* dados, qint64 n) {
                // A failure stops the reading without an error from lerComProgresso; concluir()
                // below then returns false with the stored reason.
                decifracao.acrescentar(dados, n);
                return !decifracao.falhou();
            },
            erro))
        return false;
    return decifracao.concluir(erro);
}

bool conferirArquivo(const QString& arquivo, const QByteArray& chave, QString* resumoClaro,
    QString* erro, const Progresso& progresso)
{
    Sha256 h;
    // This destination accepts everything, so the check fails only on reading, interruption, a bad
    // key or bad content.
    const Destino naConta = [&h](const char* dados, qint64 n) {
        h.adicionar(dados, n);
        return true;
    };
    if (!lerCifrado(arquivo, chave, naConta, erro, progresso))
        return false;
    // Filled in only after the whole file has been confirmed, so a failed check leaves resumoClaro
    // untouched.
    if (resumoClaro)
        *resumoClaro = h.hex();
    return true;
}

Sha256::Sha256()
    : m_ctx(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_ctx);
}

void Sha256::adicionar(const char* dados, qsizetype n)
{
    if (n > 0)
        EVP_DigestUpdate(m_ctx, dados, size_t(n));
}

QString Sha256::hex()
{
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    // Finishing closes the context, so hex() is called once, after the last adicionar().
    EVP_DigestFinal_ex(m_ctx, resumo, &tamanho);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(resumo), int(tamanho)).toHex());
}

QString sha256Arquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    Sha256 h;
    const bool leu = lerAosBlocos(f, [&h](const char* dados, qint64 n) {
        h.adicionar(dados, n);
        return true;
    });
    // An empty string means that the file could not be read; an empty file still gives the 64
    // digits of the hash of no bytes.
    return leu ? h.hex() : QString();
}

} // namespace BackupCripto
