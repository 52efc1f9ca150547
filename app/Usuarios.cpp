#include "Usuarios.h"

#include <QHash>

namespace Usuarios {

namespace {

Usuario& corrente()
{
    static Usuario u;
    return u;
}

} // namespace

const Usuario& atual()
{
    return corrente();
}

void definirAtual(const Usuario& usuario)
{
    corrente() = usuario;
}

void sair()
{
    corrente() = Usuario();
}

int nivel(const QString& codigo)
{
    const Usuario& u = corrente();
    if (u.id == 0 || u.administrador || codigo.isEmpty())
        return 3;
    return u.permissoes.value(codigo, 0);
}

bool ehAdministrador()
{
    return corrente().id == 0 || corrente().administrador;
}

bool podePublicarAnuncios()
{
    const Usuario& u = corrente();
    if (u.id == 0 || u.administrador)
        return true;
    if (!u.publicar_anuncios)
        return false;
    return nivel(QStringLiteral("anuncios")) >= 2;
}

QString telaDoMenu(const QString& nomeMenu)
{
    static const QHash<QString, QString> mapa = {
        {QStringLiteral("Imóveis"), QStringLiteral("imoveis")},
        {QStringLiteral("Pessoas"), QStringLiteral("pessoas")},
        {QStringLiteral("Contratos"), QStringLiteral("contratos")},
        {QStringLiteral("Lançamentos do mês"), QStringLiteral("lancamentos")},
        {QStringLiteral("Cobranças"), QStringLiteral("cobrancas")},
        {QStringLiteral("Repasses"), QStringLiteral("repasses")},
        {QStringLiteral("Financeiro"), QStringLiteral("contas_pagar")},
        {QStringLiteral("Interessados"), QStringLiteral("crm")},
        {QStringLiteral("Chamados"), QStringLiteral("chamados")},
        {QStringLiteral("Vendas"), QStringLiteral("vendas")},
        {QStringLiteral("Anúncios"), QStringLiteral("anuncios")},
        {QStringLiteral("Nota fiscal"), QStringLiteral("nfse")},
        {QStringLiteral("Documentos"), QStringLiteral("documentos")},
        {QStringLiteral("Informe para o IR"), QStringLiteral("informe_ir")},
        {QStringLiteral("Configurações"), QStringLiteral("configuracoes")},
    };
    return mapa.value(nomeMenu);
}

} // namespace Usuarios
