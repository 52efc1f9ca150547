/*
 * Locks the buttons of a screen that the user has no right to use, going by their captions.
 * aplicar turns the user's level into three rights, and aplicarDireitos gives
 * OrvalisUsuarios::travar a test that looks up the type of each button through tipoDoBotao. A
 * caption found in no set is left alone, so a new or renamed button that changes data needs its
 * caption added to the right set here.
 */
#include "PermissoesTela.h"

#include "OrvalisUsuarios.h"
#include "OrvalisUsuariosTela.h"
#include "Usuarios.h"

#include <QAbstractButton>
#include <QSet>

namespace PermissoesTela {

namespace {

QSet<QString> conjunto(std::initializer_list<const char*> legendas)
{
    QSet<QString> s;
    // The captions have accents, so they must be read as UTF-8 to equal the text of the buttons.
    for (const char* l : legendas)
        s.insert(QString::fromUtf8(l));
    return s;
}

const QSet<QString>& legendasExcluir()
{
    // Captions are compared whole, with case and accents. "Tirar a foto" is here, "Tirar do ar"
    // needs the right to publish, and "Tirar" alone only the right to change.
    static const QSet<QString> s = conjunto({"Excluir", "Inativar", "Cancelar lançamento",
        "Cancelar a nota", "Desfazer o recebimento", "Tirar a foto", "Tirar o item", "Desativar"});
    return s;
}

const QSet<QString>& legendasPublicar()
{
    static const QSet<QString> s = conjunto({"Publicar", "Pausar", "Tirar do ar", "Vitrine"});
    return s;
}

const QSet<QString>& legendasAlterar()
{
    // Write captions here without a final "...", because tipoDoBotao removes it before looking;
    // one stored with the dots would not be found.
    static const QSet<QString> s = conjunto({
        "Alterar",
        "Salvar",
        "Novo prédio / condomínio",
        "Novo prédio / condomínio / loteamento",
        "Novo imóvel",
        "Importar lotes",
        "Novo lote",
        "Limpar o desenho",
        "Importar o desenho dos lotes (DWG ou DXF)",
        "Desenho (DWG ou DXF)",
        "Cadastrar um lote neste loteamento",
        "Marcar na planta",
        "Girar a planta",
        "Novo contrato",
        "Nova pessoa",
        "Novo lançamento",
        "Novo anúncio",
        "Nova despesa",
        "Nova de saída",
        "Nova de entrada",
        "Encerrar contrato",
        "Vistoria",
        "Valor",
        "Usar como capa",
        "Pôr fotos",
        "Repassar",
        "Renomear",
        "Receber",
        "Reajustes",
        "Quem paga",
        "Preencher quem paga",
        "Não cobrar",
        "+ Item",
        "+ Cômodo",
        "Intermediária",
        "Incluir",
        "Gerar o mês",
        "Emitir as marcadas",
        "Descontos",
        "Configurar a nota",
        "Concluir",
        "Calcular as cotas",
        "Cadastrar um imóvel neste prédio / condomínio",
        "Adicionar proprietário",
        "Baixar as fotos do site",
        "Contas de recebimento",
        "Modelos de documentos",
        "▲",
        "▼",
        "Desfazer",
        "Pagar",
        "Emitir um documento",
        "Documento",
        "Escolher",
        "Usar o ícone do Vindara",
        "Tirar",
        "Retirar",
        "Incluir cobrança",
        "Mudar cobrança",
        "Escolher corretor",
        "Sem corretor",
        "Novo chamado",
        "Anotar",
        "Reabrir",
        "Escolher imóvel",
        "Escolher quem pediu",
        "Enviar para assinar",
        "Assinatura digital",
        "Nova venda",
        "Escolher comprador",
        "Registrar desistência",
        "Comissão recebida",
        "Desfazer a comissão recebida",
        "Ligar a rede",
        "Entrar numa rede",
        "Nova conta",
        "Tornar padrão",
        "Baixa automática",
        "Ver o que sai agora",
        "Avisos enviados",
        "Enviar teste",
        "Buscar endereço",
    });
    return s;
}

} // namespace

TipoAcao tipoDoBotao(QString legenda)
{
    legenda = legenda.trimmed();
    // "Importar lotes ..." is found as "Importar lotes": the second trim removes the space left
    // before the dots.
    if (legenda.endsWith(QLatin1String("...")))
        legenda = legenda.chopped(3).trimmed();
    // No caption is in two sets today, so the order of the tests changes nothing; if one were
    // repeated, Excluir would win.
    if (legendasExcluir().contains(legenda))
        return Excluir;
    if (legendasPublicar().contains(legenda))
        return Publicar;
    if (legendasAlterar().contains(legenda))
        return Alterar;
    return Nenhuma;
}

void aplicarDireitos(QWidget* tela, bool podeAlterar, bool podeExcluir, bool podePublicar)
{
    // There is nothing to lock with all three rights. Buttons locked by an earlier call are not
    // released here.
    if (podeAlterar && podeExcluir && podePublicar)
        return;
    // The rights are captured by value, so the test does not depend on this function's variables.
    // It returns true for a button to be locked.
    OrvalisUsuarios::travar(tela, [=](QAbstractButton* botao) {
        switch (tipoDoBotao(botao->text())) {
        case Alterar:
            return !podeAlterar;
        case Excluir:
            return !podeExcluir;
        case Publicar:
            return !podePublicar;
        case Nenhuma:
            break;
        }
        return false;
    });
}

void aplicar(QWidget* tela, const QString& codigo)
{
    const int nivel = Usuarios::nivel(codigo);
    // Level 2 allows changing but not deleting, level 3 allows both, and lower levels neither.
    // Publishing is a separate right that does not come from the level.
    aplicarDireitos(tela, nivel >= 2, nivel == 3, Usuarios::podePublicarAnuncios());
}

} // namespace PermissoesTela
