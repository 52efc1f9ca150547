// Diálogo de escolha de uma pessoa ativa, com busca por nome, documento e celular.
#include "Pessoas.h"

#include "Colunas.h"
#include "DbLocal.h"
#include "EscolhaDialog.h"
#include "Texto.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

namespace Pessoas {

QList<Escolha> buscarParaEscolha(
    const QString& busca, qint64 excluir, const QString& papel, bool* ok)
{
    const QString texto = busca.trimmed();
    const QString digitos = Texto::soDigitos(texto);

    QString sql = QStringLiteral(
        "SELECT id, nome, cpf_cnpj, celular, EXISTS (SELECT 1 FROM pessoa_papeis pa WHERE "
        "pa.id_pessoa = pessoas.id AND pa.papel = ?) FROM pessoas WHERE ativo = 1 AND id <> ?");
    if (!texto.isEmpty()) {
        sql += QStringLiteral(
            " AND (nome LIKE ? OR REPLACE(REPLACE(REPLACE(cpf_cnpj,'.',''),'-',''),'/','') LIKE ? "
            "OR REPLACE(REPLACE(REPLACE(REPLACE(celular,'(',''),')',''),'-',''),' ','') LIKE ?)");
    }
    sql += QStringLiteral(" ORDER BY ");
    if (!papel.isEmpty())
        sql += QStringLiteral("5 DESC, ");
    sql += DbLocal::chaveOrdenacao(QStringLiteral("nome"));

    QList<Escolha> linhas;
    QSqlQuery q;
    q.setForwardOnly(true);
    bool certo = q.prepare(sql);
    if (certo) {
        q.addBindValue(papel);
        q.addBindValue(excluir);
        if (!texto.isEmpty()) {
            // Sem dígitos, o padrão é um caractere que nenhum número guardado tem.
            const QString padraoDigitos = digitos.isEmpty()
                ? QString(QChar(0x0001))
                : QLatin1Char('%') + digitos + QLatin1Char('%');
            q.addBindValue(QLatin1Char('%') + texto + QLatin1Char('%'));
            q.addBindValue(padraoDigitos);
            q.addBindValue(padraoDigitos);
        }
        certo = q.exec();
    }
    if (certo) {
        while (q.next()) {
            Escolha e;
            e.id = q.value(0).toLongLong();
            e.nome = q.value(1).toString();
            e.cpfCnpj = q.value(2).toString();
            e.celular = q.value(3).toString();
            e.temPapel = q.value(4).toInt() == 1;
            linhas.append(e);
        }
    }
    if (ok)
        *ok = certo;
    return linhas;
}

void preencherEscolha(QTableWidget* tabela, const QString& busca, qint64 excluir,
    const QString& papel, QPushButton* botaoEscolher)
{
    const QList<Escolha> linhas = buscarParaEscolha(busca, excluir, papel);
    tabela->setRowCount(0);
    tabela->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const Escolha& e = linhas.at(i);
        auto* nome = new QTableWidgetItem(e.nome);
        nome->setData(Qt::UserRole, e.id);
        if (!papel.isEmpty() && e.temPapel) {
            QFont f = nome->font();
            f.setWeight(QFont::Bold);
            nome->setFont(f);
            nome->setText(e.nome + QStringLiteral("  (") + papel + QLatin1Char(')'));
        }
        tabela->setItem(i, 0, nome);
        tabela->setItem(i, 1, new QTableWidgetItem(e.cpfCnpj));
        tabela->setItem(i, 2, new QTableWidgetItem(e.celular));
    }
    Colunas::restaurar(tabela);
    if (botaoEscolher)
        botaoEscolher->setEnabled(false);
}

qint64 escolher(QWidget* parent, const QString& titulo, qint64 excluir, const QString& papel)
{
    return EscolhaDialog::escolher(parent,
        {titulo, QSize(620, 460),
            QStringLiteral("Busque pelo nome, CPF/CNPJ ou celular e dê dois cliques (ou Escolher). "
                           "Quem não estiver na lista é cadastrado antes em <b>Pessoas</b>."),
            QStringLiteral("buscaEscolha"), QStringLiteral("tabelaEscolha"),
            {QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"), QStringLiteral("Celular")}},
        [excluir, papel](QTableWidget* tabela, const QString& texto, QPushButton* botao) {
            preencherEscolha(tabela, texto, excluir, papel, botao);
        });
}

} // namespace Pessoas
