#include "DocumentosVindara.h"

#include "DbLocal.h"
#include "ModelosDocumento.h"
#include "Usuarios.h"

#include <QSqlQuery>

namespace DocumentosVindara {

namespace {

// Quem altera na tela Documentos (onde fica o botão "Modelos de documentos")
// também altera os modelos.
bool podeEditarModelos()
{
    return Usuarios::nivel(Usuarios::telaDoMenu(QStringLiteral("Documentos"))) >= 2;
}

ModelosDocumento::Valores valores(const QString& contexto, qint64 idRegistro)
{
    ModelosDocumento::Valores v;
    if (contexto != QLatin1String("pessoa"))
        return v;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"));
    q.addBindValue(idRegistro);
    if (q.exec() && q.next())
        v.insert(QStringLiteral("pessoa_nome"), q.value(0).toString().trimmed());
    return v;
}

} // namespace

void configurar()
{
    ModelosDocumento::Config c;
    c.nomeAplicacao = QStringLiteral("Vindara");
    c.contextos = {QStringLiteral("pessoa")};
    c.rotulo = [](const QString& contexto) {
        return contexto == QLatin1String("pessoa") ? QStringLiteral("Pessoa") : contexto;
    };
    c.valores = valores;
    c.gerarId = [](const QString& tabela) { return DbLocal::novoId(tabela); };
    c.podeEditarModelos = podeEditarModelos;
    ModelosDocumento::configurar(c);
    ModelosDocumento::garantirTabela();
}

} // namespace DocumentosVindara
