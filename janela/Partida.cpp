/*
 * Ties the subsystems to the screens they extend, finds Qt's Portuguese translation and fills its
 * gaps, and moves the API token between the database and whoever asks for it. Nothing changeable
 * is kept between calls, so the order is up to the caller: PartidaTela.cpp loads and installs the
 * translation first and the gap filler after it. The two token functions are handed to CofreToken
 * as callbacks there, and both report failures to the log without showing any box.
 */
#include "Partida.h"

#include "Anuncios.h"
#include "AuthSistema.h"
#include "BackupNuvem.h"
#include "ChamadosPortal.h"
#include "CondominioConfig.h"
#include "ContasRecebimento.h"
#include "Credito.h"
#include "DocumentosEmissao.h"
#include "DocumentosEmissaoDialog.h"
#include "DocumentosVindara.h"
#include "LancamentosServicos.h"
#include "LinhaDoEscritorio.h"
#include "LoginDialog.h"
#include "Loteamentos.h"
#include "MeuCadastroPaginas.h"
#include "NfseCadastros.h"
#include "PixJaPagoBox.h"
#include "RecebimentosLocal.h"
#include "RedeNoPortao.h"
#include "Sql.h"
#include "UsuariosAba.h"
#include "Vendas.h"
#include "Vistorias.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QTranslator>

namespace Partida {

void registrarExtensoes()
{
    RedeNoPortao::registrar();
    Nfse::registrarNosCadastros();
    Chamados::registrarNosCadastros();
    Chamados::registrarNosContratos();
    // The address is passed, not a result, so the login is read only when the callback runs and
    // this registration can come before anyone has logged in.
    Chamados::registrarLogin(&AuthSistema::loginAtual);
    Credito::registrarNosCadastros();
    DocumentosVindara::registrarNosCadastros();
    Condominio::registrarNosCadastros();
    ContasRecebimento::registrarNosCadastros();
    RecebimentosLocal::registrarNosLancamentos(&PixJaPagoBox::avisar);
    Loteamentos::registrarNosCadastros();
    Anuncios::registrarNosCadastros();
    Anuncios::registrarNosContratos();
    Anuncios::registrarVerificacoes();
    DocumentosVindara::registrarNosContratos();
    Vistorias::registrarNosContratos();
    LancamentosServicos::registrarEmitir(&DocumentosVindara::emitir);
    BackupNuvem::registrarNaRede();
    Vendas::registrarExtensoes();
    // A tela de configurações mostra a aba dos usuários e o acesso, que moram aqui.
    MeuCadastroPaginas::definirGanchos({
        [](QWidget* pai) -> QWidget* { return new UsuariosAba(pai); },
        &LoginDialog::alterarLoginESenha,
        &AuthSistema::minutosBloqueio,
        &AuthSistema::definirMinutosBloqueio,
    });
}

// The order is a priority: carregarTraducao stops at the first match, so a translation beside the
// executable wins over the one in Qt's own folder.
QStringList pastasDeTraducao()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

// For the name "qt" Qt tries qt_pt_BR.qm and then shorter forms such as qt_pt.qm. The folder is
// the outer loop, so "qtbase" in the first folder beats "qt" in the second. The caller installs
// the translator and must keep it alive while installed.
bool carregarTraducao(QTranslator& tradutor, const QStringList& pastas)
{
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    for (const QString& pasta : pastas) {
        for (const QString& nome : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
            if (tradutor.load(ptBr, nome, QStringLiteral("_"), pasta))
                return true;
        }
    }
    return false;
}

namespace {

// Qt asks the most recently installed translator first and moves on to the next when the answer is
// a null string. That lets this one answer a handful of texts and leave the others to the
// translation loaded from file.
class TextosQueFaltam : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No file is loaded here, so the base class would say it is empty, and installTranslator would
    // then skip the language change event.
    bool isEmpty() const override { return false; }

    QString translate(const char* contexto, const char* texto, const char* /*desambiguacao*/,
        int /*n*/) const override
    {
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0)
            return QString();
        static const QHash<QByteArray, QString> textos{{"Folder", QStringLiteral("Pasta")},
            {"File Folder", QStringLiteral("Pasta")}, {"File", QStringLiteral("Arquivo")},
            {"%1 File", QStringLiteral("Arquivo %1")}, {"Drive", QStringLiteral("Unidade")},
            {"Alias", QStringLiteral("Atalho")}, {"Shortcut", QStringLiteral("Atalho")}};
        // A text outside the table gives a null QString, which also passes the question on. "%1"
        // stays in the answer for the caller to fill: with PDF it becomes "Arquivo PDF".
        return textos.value(QByteArray(texto));
    }
};

} // namespace

// `dono` becomes the QObject parent and deletes the translator.
QTranslator* textosQueFaltamNoQt(QObject* dono)
{
    return new TextosQueFaltam(dono);
}

OrvalisNfse::Textos textosNfse(const QString& versao)
{
    OrvalisNfse::Textos t;
    t.programa = QStringLiteral("Vindara");
    t.ondeConfigurar = QStringLiteral("na configuração da nota");
    t.dicaArquivo = QString();
    t.deQuemEmite = QStringLiteral("de quem emite a nota (o condomínio ou a imobiliária).");
    // The cut comes before the trim, so a cut that falls on a space leaves no blank at the end.
    // "Vindara " takes 8 of the 20 characters, which leaves 12 for the version.
    t.versaoAplicativo = (QStringLiteral("Vindara ") + versao).left(20).trimmed();
    return t;
}

// An empty return can mean a failed read, no row or an empty value; `ok` separates the failure
// from the other two. The pointer is written without a check, so it can't be null.
QString carregarTokenDoBanco(bool* ok)
{
    QSqlQuery q;
    QString erro;
    *ok = Sql::executar(q, LinhaDoEscritorio::sqlLer(QStringLiteral("token_api")), {}, &erro);
    if (!*ok) {
        qWarning().noquote() << "[Partida] o token não foi lido do banco:" << erro;
        return QString();
    }
    return q.next() ? q.value(0).toString() : QString();
}

void salvarTokenNoBanco(const QString& token)
{
    QSqlQuery q;
    // Quem guardou confere lendo de volta; aqui fica o porquê de não ter ficado
    // (ou de a cópia do banco não ter saído depois de o cofre aceitar).
    if (!q.prepare(LinhaDoEscritorio::sqlGravar(QStringLiteral("token_api = ?")))) {
        qWarning().noquote() << "[Partida] o token não foi gravado no banco:"
                             << Sql::textoDoErro(q);
        return;
    }
    // Bound to the "?" of the statement, so quotes in the token can't change the SQL.
    q.addBindValue(token);
    if (!q.exec())
        qWarning().noquote() << "[Partida] o token não foi gravado no banco:"
                             << Sql::textoDoErro(q);
}

} // namespace Partida
