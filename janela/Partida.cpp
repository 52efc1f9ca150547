#include "Partida.h"

#include "AbrirArquivo.h"
#include "Anuncios.h"
#include "Atividades.h"
#include "AuthSistema.h"
#include "BackupNuvem.h"
#include "Caixas.h"
#include "ChamadosPortal.h"
#include "CofreToken.h"
#include "CondominioConfig.h"
#include "ContasRecebimento.h"
#include "Credito.h"
#include "DbLocal.h"
#include "DocumentosEmissao.h"
#include "DocumentosVindara.h"
#include "LancamentosServicos.h"
#include "LinhaDoEscritorio.h"
#include "LoginDialog.h"
#include "Loteamentos.h"
#include "MeuCadastro.h"
#include "MeuCadastroPaginas.h"
#include "ModelosDocumento.h"
#include "NfseCadastros.h"
#include "RecebimentosLocal.h"
#include "RecebimentosVindara.h"
#include "RedeNoPortao.h"
#include "RodaDoMouse.h"
#include "Temas.h"
#include "TextoCortado.h"
#include "UsuariosAba.h"
#include "Vendas.h"
#include "Versao.h"
#include "Vistorias.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <functional>

namespace Partida {

void prepararAplicacao(QApplication& app, QTranslator& tradutor)
{
    QApplication::setApplicationName(QStringLiteral("Vindara"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // As cores do tema padrão já no login e no primeiro acesso (dicas legíveis).
    QApplication::setPalette(Temas::paleta(Temas::padrao()));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/images/app_icon.png")));

    app.installEventFilter(new RodaDoMouse(&app));
    app.installEventFilter(new TextoCortado(&app));

    const QString fonteEmoji
        = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/NotoColorEmoji.ttf");
    if (QFile::exists(fonteEmoji) && QFontDatabase::addApplicationFont(fonteEmoji) < 0)
        qWarning() << "[Partida] não foi possível carregar a fonte de emoji:" << fonteEmoji;

    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (carregarTraducao(tradutor, pastasDeTraducao()))
        app.installTranslator(&tradutor);
}

void registrarExtensoes()
{
    RedeNoPortao::registrar();
    Nfse::registrarNosCadastros();
    Chamados::registrarNosCadastros();
    Chamados::registrarLogin(&AuthSistema::loginAtual);
    Credito::registrarNosCadastros();
    DocumentosVindara::registrarNosCadastros();
    Condominio::registrarNosCadastros();
    ContasRecebimento::registrarNosCadastros();
    RecebimentosLocal::registrarNosLancamentos();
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

QStringList pastasDeTraducao()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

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

OrvalisNfse::Textos textosNfse(const QString& versao)
{
    OrvalisNfse::Textos t;
    t.programa = QStringLiteral("Vindara");
    t.ondeConfigurar = QStringLiteral("na configuração da nota");
    t.dicaArquivo = QString();
    t.deQuemEmite = QStringLiteral("de quem emite a nota (o condomínio ou a imobiliária).");
    t.versaoAplicativo = (QStringLiteral("Vindara ") + versao).left(20).trimmed();
    return t;
}

QString carregarTokenDoBanco()
{
    QSqlQuery q;
    if (q.exec(LinhaDoEscritorio::sqlLer(QStringLiteral("token_api"))) && q.next())
        return q.value(0).toString();
    return QString();
}

void salvarTokenNoBanco(const QString& token)
{
    QSqlQuery q;
    q.prepare(LinhaDoEscritorio::sqlGravar(QStringLiteral("token_api = ?")));
    q.addBindValue(token);
    q.exec();
}

int abrirBancoEEntrar()
{
    QString mensagem;
    bool restaurou = DbLocal::aplicarRestauracaoPendente(&mensagem);
    if (!restaurou && !mensagem.isEmpty())
        Caixas::alertar(
            nullptr, QStringLiteral("Restauração do backup"), mensagem, Caixas::Formato::Simples);
    // Uma troca terminada num início que caiu antes do aviso: o aviso vem agora.
    if (!restaurou && mensagem.isEmpty()) {
        mensagem = DbLocal::avisoDaTroca();
        restaurou = !mensagem.isEmpty();
    }

    if (const Conferencia c = conferirBancoAoAbrir(); c != Conferencia::Seguir)
        return c == Conferencia::Sair ? 0 : 1;

    QString erro;
    if (!DbLocal::abrir(&erro)) {
        Caixas::avisar(nullptr, QMessageBox::Critical, QStringLiteral("Vindara"),
            QStringLiteral("Não foi possível abrir o banco de dados:\n\n") + erro,
            Caixas::Formato::Simples);
        return 1;
    }

    CofreToken::configurar(
        QStringLiteral("Vindara"), DbLocal::pastaDados(), carregarTokenDoBanco, salvarTokenNoBanco);
    if (!MeuCadastro::receberEscritorioDoSimulador(&erro))
        qWarning().noquote() << "[Partida] escritório de teste do simulador:" << erro;
    RecebimentosVindara::configurar();
    DocumentosVindara::configurar();
    // Um arquivo que nenhum programa deste computador abre é dito, com o lugar dele.
    ModelosDocumento::Config documentos = ModelosDocumento::config();
    documentos.abrirArquivo = [](const QString& caminho) {
        AbrirArquivo::abrir(
            QApplication::activeWindow(), QStringLiteral("Abrir o arquivo"), caminho);
        return true;
    };
    ModelosDocumento::configurar(documentos);
    if (restaurou) {
        Caixas::informar(nullptr, QStringLiteral("Restauração do backup"),
            mensagem
                + QStringLiteral("\n\nPara entrar, use o login e a senha do "
                                 "Vindara que eram usados quando o backup "
                                 "foi feito."),
            Caixas::Formato::Simples);
        DbLocal::esquecerAvisoDaTroca();
    }
    AuthSistema::configurarModuloAcesso();
    OrvalisNfse::configurar(textosNfse(Versao::texto()));

    if (!LoginDialog::entrar(nullptr))
        return 0;
    const QString login = AuthSistema::loginAtual();
    Atividades::entrou(login, login);
    return -1;
}

namespace {

// VINDARA_TESTE_LOGIN: "cancelar" desiste do login; "login:senha" preenche e
// confirma uma vez (a senha passa pela conferência de sempre).
bool preencherLoginNosTestes(LoginDialog* dlg)
{
    const QString pedido = qEnvironmentVariable("VINDARA_TESTE_LOGIN");
    if (pedido == QLatin1String("cancelar")) {
        dlg->reject();
        return true;
    }
    const qsizetype dois = pedido.indexOf(QLatin1Char(':'));
    if (dois <= 0)
        return false;
    // Já preenchido: até a confirmação rodar o diálogo fica como está (o relógio de
    // garantia pode chegar antes dela); confirmado e ainda aberto, o login foi recusado.
    if (dlg->property("preenchidoNoTeste").toBool())
        return !dlg->property("confirmadoNoTeste").toBool();
    dlg->setProperty("preenchidoNoTeste", true);
    for (const char* nome : {"login", "senha", "confirmacao"}) {
        if (auto* campo = dlg->findChild<QLineEdit*>(QString::fromLatin1(nome)))
            campo->setText(qstrcmp(nome, "login") == 0 ? pedido.left(dois) : pedido.mid(dois + 1));
    }
    // Fora deste tique, para que uma caixa de aviso do login também seja respondida.
    QTimer::singleShot(0, dlg, [dlg] {
        dlg->setProperty("confirmadoNoTeste", true);
        dlg->aceitar();
    });
    return true;
}

// Chama `responder` no tique seguinte ao aparecimento de uma janela de diálogo.
class RespostaAoMostrar : public QObject
{
public:
    RespostaAoMostrar(std::function<void()> responder, QObject* pai)
        : QObject(pai)
        , m_responder(std::move(responder))
    {
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::Show && qobject_cast<QDialog*>(alvo))
            QTimer::singleShot(0, this, m_responder);
        return false;
    }

private:
    std::function<void()> m_responder;
};

} // namespace

void responderCaixasNosTestes(QApplication& app)
{
    if (qEnvironmentVariable("VINDARA_TESTE") != QLatin1String("1"))
        return;
    auto responder = [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* login = qobject_cast<LoginDialog*>(modal);
            login && preencherLoginNosTestes(login))
            return;
        const auto* caixa = qobject_cast<QMessageBox*>(modal);
        qInfo().noquote() << "[Partida] caixa:" << modal->windowTitle() << "|"
                          << (caixa ? caixa->text() : QString());
        modal->close();
    };
    // Responde logo que um diálogo aparece e, por garantia, a cada 100 ms.
    auto* filtro = new RespostaAoMostrar(responder, &app);
    app.installEventFilter(filtro);
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, responder);
    timer->start(100);
}

void sairAoMostrarNosTestes(QApplication& app)
{
    if (qEnvironmentVariable("VINDARA_TESTE") == QLatin1String("1")
        && qEnvironmentVariable("VINDARA_TESTE_SAIR_AO_MOSTRAR") == QLatin1String("1"))
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); }); // sem fechar a janela
}

} // namespace Partida
