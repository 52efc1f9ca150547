#pragma once

#include <QList>
#include <QString>

class QWidget;

// PROVISÓRIO (o que o cadastro de pessoas usa dos chamados): os acessos de uma
// pessoa ao portal e o diálogo que dá o acesso. O portal completo substitui isto.
namespace Chamados {

struct AcessoPortal
{
    QString id_acesso;
    QString papel; // "inquilino" ou "locador"
    QString link;
    QString expira_em; // ISO 8601
    qint64 id_pessoa = 0;
    qint64 id_contrato = 0;
    bool revogado = false;
};

// Os acessos da pessoa, do mais novo ao mais velho; lista vazia na falha.
QList<AcessoPortal> acessosDaPessoa(qint64 idPessoa);
// Um contrato ativo em que a pessoa é a locatária; 0 se não há (ou na falha).
qint64 contratoAtivoComoInquilina(qint64 idPessoa);

// A aba "Portal" da ficha da pessoa. No início do programa.
void registrarNosCadastros();

} // namespace Chamados

namespace ChamadosTela {

// Diálogo modal "Acesso ao portal" da pessoa (como inquilina do contrato ou
// como proprietária); volta quando fecha.
void darAcessoAoPortal(QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino);

} // namespace ChamadosTela
