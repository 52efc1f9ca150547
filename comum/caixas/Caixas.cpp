#include "Caixas.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace Caixas {

namespace {

Respondedor& respondedor()
{
    static Respondedor r;
    return r;
}

} // namespace

void definirRespondedor(const Respondedor& r)
{
    respondedor() = r;
}

int mostrar(QWidget* pai, const Pedido& p)
{
    if (p.marcada)
        *p.marcada = false;
    if (respondedor())
        return respondedor()(p);

    QMessageBox caixa(p.icone, p.titulo, p.texto, QMessageBox::NoButton, pai);
    caixa.setObjectName(QStringLiteral("caixa"));
    if (!p.informativo.isEmpty())
        caixa.setInformativeText(p.informativo);
    QCheckBox* marca = nullptr;
    if (!p.marcar.isEmpty()) {
        marca = new QCheckBox(p.marcar, &caixa);
        caixa.setCheckBox(marca);
    }
    QList<QPushButton*> botoes;
    for (int i = 0; i < p.botoes.size(); ++i) {
        if (i < p.padroes.size()) {
            botoes << caixa.addButton(p.padroes.at(i));
            continue;
        }
        const QMessageBox::ButtonRole papel = i < p.papeis.size() ? p.papeis.at(i)
            : i == p.escape                                       ? QMessageBox::RejectRole
            : i == 0                                              ? QMessageBox::AcceptRole
                                                                  : QMessageBox::ActionRole;
        botoes << caixa.addButton(p.botoes.at(i), papel);
    }
    if (p.padrao >= 0 && p.padrao < botoes.size())
        caixa.setDefaultButton(botoes.at(p.padrao));
    if (p.escape >= 0 && p.escape < botoes.size())
        caixa.setEscapeButton(botoes.at(p.escape));
    caixa.exec();
    if (marca && p.marcada)
        *p.marcada = marca->isChecked();
    return static_cast<int>(botoes.indexOf(qobject_cast<QPushButton*>(caixa.clickedButton())));
}

void avisar(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto)
{
    mostrar(pai, {icone, titulo, texto, {QStringLiteral("OK")}, {QMessageBox::Ok}, 0, 0});
}

void abrirAviso(
    QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto, bool modal)
{
    if (respondedor()) {
        respondedor()({icone, titulo, texto, {QStringLiteral("OK")}, {QMessageBox::Ok}, 0, 0});
        return;
    }
    auto* caixa = new QMessageBox(icone, titulo, texto, QMessageBox::Ok, pai);
    caixa->setObjectName(QStringLiteral("caixa"));
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) {
        caixa->open();
    } else {
        caixa->setModal(false);
        caixa->show();
    }
}

void informar(QWidget* pai, const QString& titulo, const QString& texto)
{
    avisar(pai, QMessageBox::Information, titulo, texto);
}

void alertar(QWidget* pai, const QString& titulo, const QString& texto)
{
    avisar(pai, QMessageBox::Warning, titulo, texto);
}

void alertarArquivo(
    QWidget* pai, const QString& titulo, const QString& texto, const QString& caminho)
{
    if (caminho.isEmpty()) {
        alertar(pai, titulo, texto);
        return;
    }
    const int r = mostrar(pai,
        {QMessageBox::Warning, titulo, texto,
            {QStringLiteral("OK"), QStringLiteral("Abrir a pasta")}, {}, 0, 0,
            {QMessageBox::AcceptRole, QMessageBox::ActionRole}});
    if (r == 1)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(caminho).absolutePath()));
}

bool confirmar(QWidget* pai, const QString& titulo, const QString& texto, bool padraoSim)
{
    return mostrar(pai,
               {QMessageBox::Question, titulo, texto,
                   {QStringLiteral("Sim"), QStringLiteral("Não")},
                   {QMessageBox::Yes, QMessageBox::No}, padraoSim ? 0 : 1, 1})
        == 0;
}

Saida perguntarSaida(QWidget* pai, const QString& titulo, const QString& texto, bool botoesDoQt)
{
    QList<QMessageBox::StandardButton> padroes;
    if (botoesDoQt)
        padroes = {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel};
    const int r = mostrar(pai,
        {QMessageBox::Question, titulo, texto,
            {QStringLiteral("Salvar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")},
            padroes, 0, 2});
    return r == 0 ? Saida::Salvar : r == 1 ? Saida::Descartar : Saida::Cancelar;
}

bool podeSairDaFicha(QWidget* pai, const QString& titulo, bool temMudancas,
    const std::function<bool()>& salvar, const std::function<void()>& descartar)
{
    if (!temMudancas)
        return true;
    switch (
        perguntarSaida(pai, titulo, QStringLiteral("A ficha tem mudanças que não foram salvas."))) {
    case Saida::Salvar:
        return salvar();
    case Saida::Descartar:
        descartar();
        return true;
    case Saida::Cancelar:
        break;
    }
    return false;
}

} // namespace Caixas
