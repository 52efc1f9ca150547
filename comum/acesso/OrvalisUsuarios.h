#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>

// Módulo de usuários compartilhado entre os programas da Orvalis: hash das
// senhas (Argon2id pela libsodium), nomes dos níveis, permissões em JSON e a
// trava que mantém escondidos os botões que o usuário não pode usar.
namespace OrvalisUsuarios {

enum Nivel { SemAcesso = 0, SoVer = 1, Alterar = 2, AlterarEExcluir = 3 };

// Limites do Argon2id (os "interativos" da libsodium: 2 passadas, 64 MiB).
inline constexpr unsigned long long kOpsLimite = 2;
inline constexpr size_t kMemLimite = 67108864;

// O que um hash guardado pode pedir: a tabela de usuários vem da rede, e um
// custo sem teto travaria o login por horas. Memória em KiB.
inline constexpr quint32 kMemMinimaKib = 8;
inline constexpr quint32 kMemMaximaKib = 262144; // 256 MiB
inline constexpr quint32 kOpsMaximo = 8;
inline constexpr quint32 kParalelismoMaximo = 4;

// Uma senha nova precisa de pelo menos tantos caracteres.
inline constexpr int kSenhaMinima = 8;
// Vazio quando a senha nova serve; senão, o motivo para mostrar.
QString conferirSenhaNova(const QString& senha);

// Hash da senha; texto vazio na falha, com o motivo em `erro`.
QString gerarHash(const QString& senha, QString* erro = nullptr);
// A senha confere com o hash? Hash vazio, malformado, de outro tipo que não
// Argon2id ou com custo fora dos limites: não (o motivo vai para o log).
bool conferirHash(const QString& hash, const QString& senha);
// Um hash aceito por conferirHash, mas com memória ou passadas abaixo das de
// gerarHash: depois de um login certo, vale gerar um novo.
bool hashFraco(const QString& hash);

QString nomeDoNivel(int nivel);

QString permissoesParaJson(const QMap<QString, int>& permissoes);
QMap<QString, int> permissoesDeJson(const QString& json);

// Apaga da memória uma cópia de bytes sensível (senha em UTF-8, hash em buffer).
void apagar(QByteArray& bytes);

// Cópia UTF-8 de uma senha que se apaga sozinha ao sair do escopo.
class SenhaUtf8
{
public:
    explicit SenhaUtf8(const QString& senha);
    ~SenhaUtf8();
    SenhaUtf8(const SenhaUtf8&) = delete;
    SenhaUtf8& operator=(const SenhaUtf8&) = delete;
    const char* dados() const { return m_bytes.constData(); }
    unsigned long long tamanho() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace OrvalisUsuarios
