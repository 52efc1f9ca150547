#pragma once

// As respostas às janelas modais vêm do apoio comum (Modais.h); as daqui só
// repassam, com o prazo dos testes de pessoas.
#include "Modais.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Apoio dos testes do cadastro de pessoas: SQL curto para montar os dados e
// respostas automáticas às janelas modais (o teste nunca fica esperando).
namespace ApoioPessoas {

// Roda um comando com os valores ligados; false (e o erro no log) se falhar.
inline bool sql(const QString& comando, const QVariantList& valores = {})
{
    QSqlQuery q;
    if (!q.prepare(comando)) {
        qWarning() << "[teste] prepare:" << comando << q.lastError().text();
        return false;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << "[teste] exec:" << comando << q.lastError().text();
        return false;
    }
    return true;
}

// Primeiro valor da consulta (QVariant inválido sem linha).
inline QVariant valor(const QString& consulta, const QVariantList& valores = {})
{
    QSqlQuery q;
    q.prepare(consulta);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

inline int contar(const QString& tabela, const QString& onde, const QVariantList& valores = {})
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, onde), valores)
        .toInt();
}

using Modais::Caixa;
using Modais::cancelarTodos;

// Na próxima janela modal (não `exceto`; com `tipo`, desse tipo) roda `acao`.
inline std::shared_ptr<Caixa> quandoAbrir(std::function<void(QWidget*)> acao,
    QWidget* exceto = nullptr, const QMetaObject* tipo = nullptr)
{
    return Modais::quandoAbrir(std::move(acao), exceto, 8000, tipo);
}

inline QPushButton* botao(QWidget& tela, const QString& texto)
{
    return Modais::botao(&tela, texto);
}

// Clica, na próxima caixa de mensagem, no botão com esse texto.
inline std::shared_ptr<Caixa> responder(const QString& botao, QWidget* exceto = nullptr)
{
    return Modais::clicarTexto(botao, exceto);
}

// Clica no botão padrão dado (Yes, No, Ok) da próxima caixa de mensagem.
inline std::shared_ptr<Caixa> responder(
    QMessageBox::StandardButton botao, QWidget* exceto = nullptr)
{
    return Modais::clicar(botao, exceto);
}

// Responde às próximas caixas, uma depois da outra, com os botões dados na ordem.
// Uma vista devolvida por posição.
inline QList<std::shared_ptr<Caixa>> responderEmSequencia(
    const QList<QMessageBox::StandardButton>& botoes)
{
    return Modais::clicarEmSequencia(botoes, 8000);
}

} // namespace ApoioPessoas
