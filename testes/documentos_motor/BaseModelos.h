#pragma once

#include "Apoio.h"
#include "ModelosDocumento.h"

#include <QSqlQuery>
#include <QString>

// Banco novo de teste (DbLocal::abrir numa pasta de dados temporária); no fim
// a configuração do motor volta a ficar vazia.
namespace ApoioModelos {

class Banco
{
public:
    Banco() = default;
    ~Banco() { ModelosDocumento::configurar({}); }
    bool aberto() const { return m_banco.aberto(); }
    QString erro() const { return m_banco.erro(); }

private:
    Apoio::BancoTeste m_banco;
};

inline qint64 contar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

inline void criarCadastro(const QString& logotipo = {})
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO meu_cadastro (nome, logotipo) VALUES ('Escritório', ?)"));
    q.addBindValue(logotipo);
    q.exec();
}

} // namespace ApoioModelos
