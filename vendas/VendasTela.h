#pragma once

#include <QDate>
#include <QString>

class QPushButton;
class QWidget;

// O que a ficha e a tela de vendas usam juntas.
namespace VendasTela {

// Nível de "vendas" acima de 1 segue; senão avisa que o usuário só vê.
bool podeAlterarVendas(QWidget* pai);
// A data de uma etapa ou do recebimento (hoje de saída); nula se cancelar.
QDate perguntarData(QWidget* pai, const QString& titulo, const QString& texto);

} // namespace VendasTela
