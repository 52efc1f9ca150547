#include "PartidaTela.h"

#include "AbrirArquivo.h"
#include "Atividades.h"
#include "AuthSistema.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "ConferenciaDoBanco.h"
#include "DbLocal.h"
#include "DocumentosVindara.h"
#include "LoginDialog.h"
#include "MenuLateralPainel.h"
#include "MeuCadastro.h"
#include "ModelosDocumento.h"
#include "OrvalisNfse.h"
#include "Partida.h"
#include "RecebimentosVindara.h"
#include "RodaDoMouse.h"
#include "Temas.h"
#include "TextoCortado.h"
#include "Usuarios.h"
#include "Versao.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <functional>

namespace PartidaTela {

void prepararAplicacao(QApplication& app, QTranslator& tradutor)
{
    QApplication::setApplicationName(QStringLiteral("Vindara"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // As cores do tema padrão já no login e no primeiro acesso (dicas legíveis).
    QApplication::setPalette(Temas::paleta(Temas::padrao()));
    app.setStyleSheet(Temas::folha(Temas::padrao()));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/images/app_icon.png")));

    app.installEventFilter(new RodaDoMouse(&app));
    app.installEventFilter(new TextoCortado(&app));

    const QString fonteEmoji
        = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/NotoColorEmoji.ttf");
    if (QFile::exists(fonteEmoji) && QFontDatabase::addApplicationFont(fonteEmoji) < 0)
        qWarning() << "[Partida] não foi possível carregar a fonte de emoji:" << fonteEmoji;

    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (Partida::carregarTraducao(tradutor, Partida::pastasDeTraducao()))
        app.installTranslator(&tradutor);
    app.installTranslator(Partida::textosQueFaltamNoQt(&app));
}

int abrirBancoEEntrar(const Adiantamento& adiantar)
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

    auto naoAbriu = [](const QString& erro) {
        Caixas::avisar(nullptr, QMessageBox::Critical, QStringLiteral("Vindara"),
            QStringLiteral("Não foi possível abrir o banco de dados:\n\n") + erro,
            Caixas::Formato::Simples);
        return 1;
    };
    // A conferência do arquivo inteiro roda na sua thread enquanto o login
    // espera a senha; a resposta vale antes da janela principal. Até ela dizer
    // que o arquivo está bom, a conexão só lê: nada grava nele.
    ConferenciaDoBanco conferencia;
    bool conferido = false;
    bool trocou = false;
    bool aberto = false;
    QString erro;
    QString erroAoConcluir;
    // A cópia boa posta no lugar abre de novo; senão a conexão aberta só para
    // ler passa a gravar (migra e instala o de cada início).
    auto concluir = [&] {
        if (trocou)
            return DbLocal::abrir(&erro);
        return DbLocal::concluirAbertura(&erro);
    };
    // -1 para seguir; senão o código de saída.
    auto esperarEAgir = [&] {
        if (!esperarConferencia(conferencia))
            return 0;
        conferido = true;
        if (adiantar.descartar && conferencia.resultado() == DbLocal::Integridade::Danificado)
            adiantar.descartar();
        const Conferencia c = agirSobreAConferencia(conferencia, &trocou);
        return c == Conferencia::Seguir ? -1 : c == Conferencia::Sair ? 0 : 1;
    };
    // A resposta boa durante o login já libera a escrita (uma senha a refazer
    // com os custos de agora, o login que cria o acesso).
    QObject::connect(&conferencia, &ConferenciaDoBanco::terminou, &conferencia, [&] {
        if (aberto && conferencia.resultado() != DbLocal::Integridade::Danificado
            && !DbLocal::concluirAbertura(&erroAoConcluir))
            qWarning().noquote() << "[Partida] abertura do banco:" << erroAoConcluir;
    });
    if (!DbLocal::abrirSemGravar(&erro)) {
        // Um arquivo danificado pode ser o motivo: a conferência responde primeiro.
        conferencia.iniciar(DbLocal::caminhoBanco());
        if (const int saida = esperarEAgir(); saida >= 0)
            return saida;
        if (!trocou || !concluir())
            return naoAbriu(erro);
    } else {
        conferencia.iniciar(DbLocal::caminhoBanco());
        // Um banco a migrar ou a instalar grava antes de o login poder lê-lo.
        if (!DbLocal::aberturaEmDia()) {
            if (const int saida = esperarEAgir(); saida >= 0)
                return saida;
            if (!concluir())
                return naoAbriu(erro);
        }
        aberto = true;
    }

    // Os ícones coloridos do menu se desenham enquanto o login espera a senha.
    MenuLateralPainel::IconesAoFundo icones;

    CofreToken::configurar(QStringLiteral("Vindara"), DbLocal::pastaDados(),
        Partida::carregarTokenDoBanco, Partida::salvarTokenNoBanco);
    RecebimentosVindara::configurar();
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
    OrvalisNfse::configurar(Partida::textosNfse(Versao::texto()));

    // O login que vai gravar espera a resposta; com o banco danificado, ele
    // fecha e a caixa vem antes de qualquer escrita.
    bool danificadoNoLogin = false;
    LoginDialog::definirAntesDeGravar([&] {
        if (!conferido) {
            // Sair durante a espera é desistir do login.
            if (!esperarConferencia(conferencia))
                return false;
            if (conferencia.resultado() == DbLocal::Integridade::Danificado) {
                danificadoNoLogin = true;
                return false;
            }
        }
        return erroAoConcluir.isEmpty();
    });
    const auto semGancho = qScopeGuard([] { LoginDialog::definirAntesDeGravar({}); });
    for (;;) {
        danificadoNoLogin = false;
        const bool entrou = LoginDialog::entrar(nullptr);
        if (!erroAoConcluir.isEmpty())
            return naoAbriu(erroAoConcluir);
        // Desistir do login sai logo, sem caixa e sem ter gravado nada.
        if (!entrou && !danificadoNoLogin)
            return 0;
        if (entrou && conferido)
            break;
        // A senha digitada de uma vez chega antes do fim da conferência: a
        // janela principal se monta enquanto ela termina.
        if (entrou && adiantar.montar && !conferencia.pronta())
            adiantar.montar();
        if (const int saida = esperarEAgir(); saida >= 0)
            return saida;
        // O login recusou gravar no banco danificado: ele volta, no banco que ficou.
        const bool deNovo = trocou || !entrou;
        if (trocou) {
            // A cópia tem os usuários e as senhas da época dela: entra-se de novo.
            Usuarios::sair();
        }
        if (!concluir())
            return naoAbriu(erro);
        trocou = false;
        if (!deNovo)
            break;
    }
    if (!DbLocal::concluirAbertura(&erro))
        return naoAbriu(erro);

    // O que cada início grava, só agora que o arquivo foi conferido.
    Usuarios::criarPrimeiroAdministrador();
    if (!MeuCadastro::receberEscritorioDoSimulador(&erro))
        qWarning().noquote() << "[Partida] escritório de teste do simulador:" << erro;
    DocumentosVindara::configurar();
    // Um arquivo que nenhum programa deste computador abre é dito, com o lugar dele.
    ModelosDocumento::Config documentos = ModelosDocumento::config();
    documentos.abrirArquivo = [](const QString& caminho) {
        AbrirArquivo::abrir(
            QApplication::activeWindow(), QStringLiteral("Abrir o arquivo"), caminho);
        return true;
    };
    ModelosDocumento::configurar(documentos);
    bool loginLido = false;
    const QString login = AuthSistema::loginAtual(&loginLido);
    if (loginLido)
        Atividades::entrou(login, login);
    else
        qWarning() << "[Partida] a entrada não foi registrada: o login não foi lido.";
    icones.guardar();
    return -1;
}

namespace {

// VINDARA_TESTE_LOGIN: "cancelar" desiste do login; "login:senha" preenche e
// confirma uma vez (a senha passa pela conferência de sempre).
bool preencherLoginNosTestes(LoginDialog* dlg)
{
    const QString pedido = qEnvironmentVariable("VINDARA_TESTE_LOGIN");
    if (pedido == QLatin1String("cancelar")) {
        // A medida da saída começa aqui.
        std::fputs("login cancelado\n", stdout);
        std::fflush(stdout);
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

// VINDARA_TESTE_CONFERENCIA=sair: "Sair" na espera "Conferindo o banco…" assim
// que ela aparece, como a pessoa clicaria. A medida da saída começa aqui.
bool sairDaConferenciaNosTestes()
{
    if (qEnvironmentVariable("VINDARA_TESTE_CONFERENCIA") != QLatin1String("sair"))
        return false;
    const QList<QWidget*> janelas = QApplication::topLevelWidgets();
    for (QWidget* janela : janelas) {
        auto* espera = qobject_cast<QProgressDialog*>(janela);
        if (!espera || !espera->isVisible()
            || espera->objectName() != QLatin1String("conferindoOBanco"))
            continue;
        auto* sair = espera->findChild<QPushButton*>();
        if (!sair)
            return false;
        std::fputs("sair na conferência\n", stdout);
        std::fflush(stdout);
        sair->click();
        return true;
    }
    return false;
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
        if (sairDaConferenciaNosTestes())
            return;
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

namespace {

// Na primeira pintura da janela: o tique seguinte vem depois das filhas pintadas.
class SaidaAoPintar : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (alvo == parent() && evento->type() == QEvent::Paint) {
            alvo->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                std::fputs("janela pintada\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0); // sem fechar a janela
            });
        }
        return false;
    }
};

} // namespace

void sairAoMostrarNosTestes(QWidget& janela)
{
    if (qEnvironmentVariable("VINDARA_TESTE") == QLatin1String("1")
        && qEnvironmentVariable("VINDARA_TESTE_SAIR_AO_MOSTRAR") == QLatin1String("1"))
        janela.installEventFilter(new SaidaAoPintar(&janela));
}

} // namespace PartidaTela
