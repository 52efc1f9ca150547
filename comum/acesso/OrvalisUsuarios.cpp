#include "OrvalisUsuarios.h"

#include <QAbstractButton>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <sodium.h>

namespace OrvalisUsuarios {

namespace {

// Reesconde o botão travado sempre que alguém tenta mostrá-lo.
class Trava : public QObject
{
public:
    explicit Trava(QObject* parent)
        : QObject(parent)
    {
    }

    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Show || ev->type() == QEvent::ShowToParent) {
            if (auto* w = qobject_cast<QWidget*>(obj))
                QTimer::singleShot(0, w, [w] { w->hide(); });
        }
        return false;
    }
};

} // namespace

void apagar(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

SenhaUtf8::SenhaUtf8(const QString& senha)
    : m_bytes(senha.toUtf8())
{
}

SenhaUtf8::~SenhaUtf8()
{
    apagar(m_bytes);
}

QString gerarHash(const QString& senha, QString* erro)
{
    if (sodium_init() < 0) {
        if (erro)
            *erro = QStringLiteral("Não consegui preparar a criptografia.");
        return {};
    }
    SenhaUtf8 bytes(senha);
    char saida[crypto_pwhash_STRBYTES];
    sodium_memzero(saida, sizeof saida);
    if (crypto_pwhash_str(saida, bytes.dados(), bytes.tamanho(), kOpsLimite, kMemLimite) != 0) {
        if (erro)
            *erro = QStringLiteral("Memória insuficiente para gerar o hash da senha.");
        return {};
    }
    const QString hash = QString::fromLatin1(saida, qstrnlen(saida, sizeof saida));
    sodium_memzero(saida, sizeof saida);
    return hash;
}

bool conferirHash(const QString& hash, const QString& senha)
{
    QByteArray h = hash.toLatin1();
    if (h.isEmpty())
        return false;
    if (sodium_init() < 0)
        return false;
    SenhaUtf8 bytes(senha);
    // A libsodium lê o hash como texto terminado em zero; QByteArray sempre termina em zero.
    const bool ok = crypto_pwhash_str_verify(h.constData(), bytes.dados(), bytes.tamanho()) == 0;
    apagar(h);
    return ok;
}

QString nomeDoNivel(int nivel)
{
    switch (nivel) {
    case SemAcesso:
        return QStringLiteral("Sem acesso");
    case SoVer:
        return QStringLiteral("Só ver");
    case Alterar:
        return QStringLiteral("Alterar");
    default:
        return QStringLiteral("Alterar e excluir");
    }
}

QString permissoesParaJson(const QMap<QString, int>& permissoes)
{
    QJsonObject o;
    for (auto it = permissoes.cbegin(); it != permissoes.cend(); ++it)
        o.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QMap<QString, int> permissoesDeJson(const QString& json)
{
    QMap<QString, int> mapa;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Só número inteiro vale; 2.5 ou "2" viram 0.
        const int nivel = it.value().toInt(0);
        mapa.insert(it.key(), nivel);
    }
    return mapa;
}

void travar(QWidget* tela, const std::function<bool(QAbstractButton*)>& esconder)
{
    if (!tela || !esconder)
        return;
    Trava* trava = nullptr;
    const auto botoes = tela->findChildren<QPushButton*>();
    for (QPushButton* b : botoes) {
        if (!esconder(b))
            continue;
        if (!trava)
            trava = new Trava(tela);
        b->hide();
        b->installEventFilter(trava);
    }
}

} // namespace OrvalisUsuarios
