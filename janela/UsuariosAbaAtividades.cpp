// Histórico de um usuário e lixeira: o mesmo diálogo sobre o registro de atividades.
#include "Caixas.h"
#include "UsuariosAba.h"

#include "Colunas.h"
#include "Telas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// An invalid colour means "keep the table's default"; the caller must test isValid() before using
// it.
QColor corDaAcao(const QString& acao)
{
    if (acao == QLatin1String("excluiu"))
        return Temas::tom(Temas::Tom::Vermelho);
    if (acao == QLatin1String("entrou") || acao == QLatin1String("saiu"))
        return Temas::tom(Temas::Tom::Cinza);
    if (acao == QLatin1String("restaurou"))
        return Temas::tom(Temas::Tom::Verde);
    return QColor();
}

// Turns "2024-03-05 14:07:09" into "05/03/2024 14:07". Text that doesn't fit the expected format
// is shown as it came, so the moment isn't lost.
QString quando(const QString& em)
{
    const QDateTime d = QDateTime::fromString(em, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : em;
}

} // namespace

void UsuariosAba::mostrarHistorico()
{
    bool lido = false;
    QString erro;
    const Usuarios::Usuario u = Usuarios::carregar(idSelecionado(), &lido, &erro);
    if (!lido) {
        Caixas::alertar(this, QStringLiteral("Usuários"),
            QStringLiteral("Não foi possível ler o usuário; o histórico não foi aberto.\n") + erro);
        return;
    }
    // The reading worked but brought no user, so there is no history to open.
    if (u.id == 0)
        return;
    // O "%" do login vira entidade para não ser tomado pelo "%1" da contagem.
    const QString login
        = u.login.toHtmlEscaped().replace(QLatin1Char('%'), QStringLiteral("&#37;"));
    // The text is filled in two steps. Here %1 receives the login and %2 becomes a new "%1", which
    // abrirAtividades() replaces with the count. The login is escaped before its "%" is swapped,
    // because the other order would also escape the "&" of the entity.
    const QString cabecalho
        = QStringLiteral("O que <b>%1</b> fez no Vindara, o mais novo em cima (as últimas %2 "
                         "atividades, de todos os computadores da rede).")
              .arg(login, QStringLiteral("%1"));
    // The search needs the login as stored, not the version escaped for the header.
    const QString loginBusca = u.login;
    abrirAtividades(
        this, QStringLiteral("Histórico: ") + (u.nome.isEmpty() ? u.login : u.nome), cabecalho,
        [loginBusca](
            bool* ok, QString* erro) { return Atividades::doUsuario(loginBusca, 1000, ok, erro); },
        false);
}

void UsuariosAba::mostrarLixeira()
{
    abrirAtividades(
        this, QStringLiteral("Lixeira"),
        QStringLiteral("O que foi <b>excluído</b> e ainda pode voltar (%1), de todos os "
                       "usuários e computadores. Escolha e clique em <b>Restaurar</b>. "
                       "Contratos ainda não voltam por aqui."),
        [](bool* ok, QString* erro) { return Atividades::lixeira(500, ok, erro); }, true);
}

// Shows what `fonte` returns in a modal dialog and calls it again on each refresh.
// `textoCabecalho` is rich text and must have a %1 for the number of activities; text from data
// has to arrive already escaped.
void UsuariosAba::abrirAtividades(QWidget* pai, const QString& titulo,
    const QString& textoCabecalho,
    const std::function<QList<Atividades::Atividade>(bool* ok, QString* erro)>& fonte,
    bool mostrarQuem)
{
    QDialog dlg(pai);
    dlg.setWindowTitle(titulo);
    auto* v = new QVBoxLayout(&dlg);
    auto* cabecalho = new QLabel(&dlg);
    cabecalho->setWordWrap(true);
    cabecalho->setTextFormat(Qt::RichText);
    v->addWidget(cabecalho);

    QStringList titulos = {QStringLiteral("Quando")};
    if (mostrarQuem)
        titulos << QStringLiteral("Quem");
    titulos << QStringLiteral("O que fez");
    // There are three columns with "Quem" and two without it, so the description goes at index 2
    // or 1, always colunas - 1.
    const int colunas = static_cast<int>(titulos.size());
    auto* tabela = new QTableWidget(0, colunas, &dlg);
    tabela->setHorizontalHeaderLabels(titulos);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->verticalHeader()->hide();
    v->addWidget(tabela, 1);

    auto* caixa = new QDialogButtonBox(&dlg);
    // ActionRole buttons don't close the dialog, so it stays open for further restores; only the
    // RejectRole one triggers rejected().
    QPushButton* restaurar
        = caixa->addButton(QStringLiteral("Restaurar"), QDialogButtonBox::ActionRole);
    restaurar->setToolTip(
        QStringLiteral("Traz de volta o que foi excluído (em todos os computadores da rede)"));
    restaurar->setEnabled(false);
    QPushButton* atualizar
        = caixa->addButton(QStringLiteral("Atualizar"), QDialogButtonBox::ActionRole);
    caixa->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    v->addWidget(caixa);
    connect(caixa, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);

    // The lambdas copy the pointer, not the list, so all of them see the latest reading. Row i of
    // the table corresponds to item i of this list.
    auto lista = std::make_shared<QList<Atividades::Atividade>>();
    // Copying the captures gives the lambda its own `fonte` and header template, while the widgets
    // are captured as pointers and belong to the dialog.
    auto preencher = [=] {
        bool lidas = false;
        QString erro;
        *lista = fonte(&lidas, &erro);
        // Sem ler, nada de "0 atividades" nem de lixeira vazia: a tabela diz o que houve.
        if (!lidas) {
            // With the list empty, atual() returns null and the row showing the failure can't be
            // restored.
            lista->clear();
            cabecalho->setText(
                QStringLiteral("Não foi possível ler as atividades: ") + erro.toHtmlEscaped());
            Telas::naoLida(tabela, QStringLiteral("Não foi possível ler as atividades."));
            restaurar->setEnabled(false);
            return;
        }
        tabela->clearSpans();
        // The count goes into a copy, so the template keeps its %1 for the next refresh.
        cabecalho->setText(QString(textoCabecalho).arg(lista->size()));
        tabela->setRowCount(static_cast<int>(lista->size()));
        for (int i = 0; i < lista->size(); ++i) {
            const Atividades::Atividade& a = lista->at(i);
            tabela->setItem(i, 0, new QTableWidgetItem(quando(a.em)));
            QString descricao = a.descricao;
            // With the "Quem" column each row names its user; without it, the description itself
            // tells which entries can be restored.
            if (mostrarQuem)
                tabela->setItem(i, 1, new QTableWidgetItem(a.login));
            else if (a.podeRestaurar)
                descricao += QStringLiteral("  ↩ pode restaurar");
            auto* item = new QTableWidgetItem(descricao);
            const QColor cor = corDaAcao(a.acao);
            if (cor.isValid())
                item->setForeground(cor);
            tabela->setItem(i, colunas - 1, item);
        }
        Colunas::restaurar(tabela);
        tabela->horizontalHeader()->setStretchLastSection(true);
    };
    // The pointer leads into the shared list and is only good until the next filling replaces it,
    // so it is fetched anew for each use.
    auto atual = [=]() -> const Atividades::Atividade* {
        const int linha = tabela->currentRow();
        if (linha < 0 || linha >= lista->size())
            return nullptr;
        return &lista->at(linha);
    };
    connect(tabela, &QTableWidget::itemSelectionChanged, &dlg, [=] {
        const Atividades::Atividade* a = atual();
        restaurar->setEnabled(a && a->podeRestaurar);
    });
    connect(atualizar, &QPushButton::clicked, &dlg, preencher);
    connect(restaurar, &QPushButton::clicked, &dlg, [=, &dlg] {
        const Atividades::Atividade* a = atual();
        if (!a || !a->podeRestaurar)
            return;
        if (!Caixas::confirmar(&dlg, QStringLiteral("Restaurar"),
                QStringLiteral("Trazer de volta?\n\n") + a->descricao, true,
                Caixas::Formato::Simples))
            return;
        QString mensagem;
        if (Atividades::restaurar(a->id, &mensagem))
            Caixas::informar(&dlg, QStringLiteral("Restaurar"), mensagem, Caixas::Formato::Simples);
        else
            Caixas::alertar(&dlg, QStringLiteral("Restaurar"), mensagem, Caixas::Formato::Simples);
        // Refills after success and failure alike, since the record may have changed either way.
        // From here on `a` must not be used.
        preencher();
        // The same row may now hold another activity, so restoring asks for a new selection.
        restaurar->setEnabled(false);
    });

    dlg.resize(860, 520);
    preencher();
    dlg.exec();
}
